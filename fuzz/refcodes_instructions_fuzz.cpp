// Refinement instructions (fix, vary, equa, dfix, afix, tfix, gfix, gvary)
// fed to the readers with a small atom list and a list of non-atomic
// parameters: the first byte picks the crystal text, the rest are the lines.
// Afterwards every code held lies in 1 .. Num_Refined and every entry is
// held; the values back and the listings run on the result.
#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Refcodes;

namespace {

const LTCX_Crystallographic_Symmetry::Space_Group_Type& Group() {
    static const auto g = [] {
        LTCX_Crystallographic_Symmetry::Space_Group_Type s;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 4/m m m", s);
        return s;
    }();
    return g;
}

LTCX_Atom_Lists::Atom_List_Type Atoms() {
    LTCX_Atom_Lists::Atom_List_Type list;
    const std::array<const char*, 4> labels{"O1", "Fe2", "C3", "Oxygen_12"};
    const std::array<LTCX_Math::Vec3<float>, 4> x{{{0.2f, 0.2f, 0.3f}, {0, 0, 0}, {0.1f, 0.25f, 0.4f}, {0.5f, 0.5f, 0.2f}}};
    for (std::size_t k = 0; k < labels.size(); ++k) {
        LTCX_Atom_Lists::Atom_Type a;
        a.Label = labels[k];
        a.X = x[k];
        a.Occ = 1.0f;
        list.Atom.push_back(a);
    }
    list.N_Atoms = int(list.Atom.size());
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    static const std::array<const char*, 5> crystals{"", "Cubic", "Monoclinic b", "Hexagonal", "Triclinic"};
    const char* crystal = crystals[in.Byte() % crystals.size()];
    LTCX_Structure_Files::File_Lines_Type lines;
    lines.line = in.Lines(32);
    lines.nlines = int(lines.line.size());
    lines.name = "fuzz";

    auto atoms = Atoms();
    NonAtomic_Parameter_List_Type list;
    for (const char* n : {"Scalef_01", "Cell-a_01", "Cell-b_01", "Cell-c_01", "C-alpha_01", "C-beta_01",
                          "C-gamma_01", "Up", "bkg1", "bkg2", "eta"})
        list.Par.push_back({1.0f, 0.0f, 0, 0.0f, n});
    list.Num_Parameters = int(list.Par.size());

    Allocate_RefCodes_Vectors(4);
    Allocate_Restraints_Arrays(lines);
    Clear_RefCodes_Objects(&atoms, nullptr, nullptr, nullptr, nullptr, &list);
    Read_RefCodes_Atoms(lines, 1, lines.nlines, atoms, Group());
    Read_RefCodes_NonAtomic(lines, 1, lines.nlines, list, crystal, 1);

    const std::vector<int> codes = Registered_Codes();
    std::set<int> held;
    for (int c : codes) {
        Korvel_Fuzz::Check(c >= 0 && c <= Vectors.Num_Refined, "codes within 1 .. Num_Refined");
        if (c > 0) held.insert(c);
    }
    Korvel_Fuzz::Check(int(held.size()) == Vectors.Num_Refined, "every entry held by a parameter");
    Korvel_Fuzz::Check(Vectors.Num_Refined <= Vectors.Max_Refined, "entries within the vectors");

    Vector_To_Atom_Params(atoms, "V");
    Vector_To_NonAtomic_Params(list);
    std::ostringstream out;
    Write_Refinable_Params(atoms, Group(), &out);
    Write_Restraint_Costs(atoms, &out);
    Write_NonAtomic_Params(list, &out);
    Write_Refined_Count(&out);
    Allocate_RefCodes_Vectors(0);
    Init_Err_Codes();
    return 0;
}
