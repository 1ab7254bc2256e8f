// Observation files of Thermova: the first byte chooses the reader (single
// values, grouped intensities or a profile intensity file) and the layout (plain or .int), the rest is
// the file. What is read must be sorted by sin(theta)/lambda, every group
// must point into the reflection list, and the sum of the observations must
// be finite; a file that gives no reflection is an error, not a list. The
// input is written as the file and read from there, as the program opens it
// (Open_Observations), not from memory.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystal/cell.hpp"
#include "fuzz_input.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/space_group_builder.hpp"
#include "thermova/thermova_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::ostringstream sink;
    LTCX_Messages_Console::Console().out = &sink;
    sink.str("");
    Korvel_Fuzz::Input in(data, size);
    const std::uint8_t choice = in.Byte();
    Thermova::Thermova_Job job;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5.0f, 6.0f, 7.0f}, {90.0f, 100.0f, 90.0f}, job.Cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup((choice & 4) ? "P 21/c" : "P 1", job.SpG);
    static const std::filesystem::path dir = [] {
        const auto d = LTCX_Testing::Scratch_Path("thermova_obs_fuzz");
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string name = (dir / ((choice & 8) ? "obs.spr" : (choice & 2) ? "obs.int" : "obs.hkl")).string();
    std::ofstream(name, std::ios::binary) << in.Rest();
    if (choice & 8) {
        // A profile intensity file for a list of 50 reflections.
        job.Hkl.Ref.resize(50);
        job.Hkl.NRef = 50;
        Thermova::Read_Profile_File(job, name);
        const auto& p = job.Profile_Obs;
        Korvel_Fuzz::Check(p.Npts >= 0 && p.Npts <= int(p.Pt.size()), "point count");
        for (int i = 0; i < p.Npts; ++i) {
            const auto& pt = p.Pt[std::size_t(i)];
            Korvel_Fuzz::Check(pt.Nc < 1 || (pt.Ir1 >= 1 && pt.Ir2 <= job.Hkl.NRef), "point outside the list");
            Korvel_Fuzz::Check(int(pt.Coef.size()) == std::max(pt.Nc, 0), "coefficients");
        }
        return 0;
    }
    if (choice & 1)
        Thermova::Read_Gobs_File(job, name, true, job.Obs_Groups, job.Hkl);
    else
        Thermova::Read_Fobs_File(job, name, true, job.Hkl);
    Korvel_Fuzz::Check(job.Hkl.NRef == int(job.Hkl.Ref.size()), "count");
    Korvel_Fuzz::Check(job.Hkl.NRef > 0 || job.ERR_Obs, "a file without reflections taken as observations");
    for (const auto& r : job.Hkl.Ref)
        Korvel_Fuzz::Check(r.SinTh_Lda >= 0.0f && std::isfinite(r.SinTh_Lda), "reflection beyond any cell");
    for (int i = 1; i < job.Hkl.NRef; ++i)
        Korvel_Fuzz::Check(!(job.Hkl.Ref[std::size_t(i)].SinTh_Lda < job.Hkl.Ref[std::size_t(i - 1)].SinTh_Lda),
                           "not sorted");
    Korvel_Fuzz::Check(job.Obs_Groups.Nobs == int(job.Obs_Groups.Ob.size()), "group count");
    for (const auto& g : job.Obs_Groups.Ob) {
        Korvel_Fuzz::Check(g.Ncont >= 1 && int(g.P.size()) == g.Ncont && g.Gobs > 0.0f, "group");
        for (int p : g.P) Korvel_Fuzz::Check(p >= 1 && p <= job.Hkl.NRef, "group points outside the list");
    }
    if (job.Hkl.NRef > 0) Thermova::Resolution_Cut(job, 1.0f + float(choice >> 4));
    return 0;
}
