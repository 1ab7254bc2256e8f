// Writes the SrTiO3 calculation of one mode for the reference check:
// "xray", "neutron", or "super N R" (an N x N x N supercell, neutrons).
// Lines: "R h k l mult s |F| A B", "P 2theta y", "A symbol x y z occ".
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dunmoor/dunmoor.hpp"
#include "formats/lcf_reader.hpp"
#include "math/tests/process_scratch.hpp"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    Dunmoor::Dunmoor_State st;
    std::vector<std::string> lines = {"TITLE SrTiO3", "SPGR P m -3 m", "CELL 3.905 3.905 3.905 90 90 90",
                                      "ATOM Sr Sr 0.0 0.0 0.0 0.50", "ATOM Ti Ti 0.5 0.5 0.5 0.30",
                                      "ATOM O O 0.5 0.5 0.0 0.60"};
    LTCX_Structure_Files::Read_LCF_Structure(lines, int(lines.size()), st.cell, st.spg, st.atoms);
    if (mode == "xray") {
        st.cond.radiation = 0;
        st.cond.lambda = 1.5406f;
        Dunmoor::Set_Sintl_Max(st.cond);
    } else if (mode == "super" && argc >= 4) {
        int n = std::atoi(argv[2]);
        st.supercell = true;
        st.multipliers = {n, n, n};
        st.distortion = float(std::atof(argv[3]));
        st.seed_set = true;
        st.seed = 11;
    }
    auto dir = LTCX_Testing::Process_Scratch() / ("dunmoor_reference_" + mode);
    std::filesystem::create_directories(dir);
    st.profile_file = (dir / "p.dat").string();
    st.job_code = (dir / "p").string();
    Dunmoor::Calc_Powder_Pattern(st);
    if (st.command_state != 0) {
        std::fprintf(stderr, "%s\n", st.message.c_str());
        return 1;
    }
    std::printf("SCALE %.9g\nLAMBDA %.9g\n", double(st.cond.scale), double(st.cond.lambda));
    for (const auto& r : st.reflections.Ref)
        std::printf("R %d %d %d %d %.9g %.9g %.9g %.9g\n", r.H[0], r.H[1], r.H[2], r.Mult, double(r.SinTh_Lda),
                    double(r.Fc), double(r.A), double(r.B));
    for (int p = 0; p < st.pattern.npts; ++p)
        std::printf("P %.9g %.9g\n", double(st.pattern.x[std::size_t(p)]), double(st.pattern.ycalc[std::size_t(p)]));
    for (const auto& a : st.work_atoms.Atom)
        std::printf("A %s %.9g %.9g %.9g %.9g\n", a.Chem_Symbol.c_str(), double(a.X[0]), double(a.X[1]),
                    double(a.X[2]), double(a.Occ));
    return 0;
}
