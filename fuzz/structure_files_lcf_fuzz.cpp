// Fuzz target of the LCF structure reader with its job description: the bytes are the file's text.
// A structure it accepts goes on to the distance search with standard
// deviations, as the bond-valence program takes it: every position read is
// one that search can place, and the search ends with tables that hold what
// they say.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crystal/distances.hpp"
#include "formats/lcf_reader.hpp"
#include "fuzz_input.hpp"

using namespace LTCX_Structure_Files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    File_Lines_Type file;
    Get_Text_Lines(std::string_view(reinterpret_cast<const char*>(data), size), file);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Job_Description_Type job;
    Read_LCF_Structure(file, cell, spg, atoms, {.job_info = &job});
    if (ERR_Files || atoms.N_Atoms == 0) return 0;
    for (const Atom_Type& a : atoms.Atom)
        Korvel_Fuzz::Check(LTCX_Distances_Angles::Is_Fractional_Position(a.X), "a position beyond the cells was read");
    namespace D = LTCX_Distances_Angles;
    D::Calc_Distances_Angles_Sigma(3.2f, 0.0f, cell, spg, atoms, nullptr);
    const auto& ct = D::Coord_Tables;
    for (int i = 1; i <= ct.Num_Atoms; ++i) {
        Korvel_Fuzz::Check(ct.Count(i) >= 0 && ct.Count(i) <= ct.Max_Coord, "a count beyond the tables");
        for (int s = 1; s <= ct.Count(i); ++s)
            Korvel_Fuzz::Check(ct.Dist(s, i) >= 0.001f && ct.Dist(s, i) <= 3.2f, "a distance beyond the cutoff");
    }
    return 0;
}
