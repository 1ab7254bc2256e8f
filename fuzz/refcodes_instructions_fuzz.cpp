// Refinement instructions (fix, vary, equa, dfix, afix, tfix, gfix, gvary)
// fed to the readers with a small atom list, a list of non-atomic
// parameters, magnetic atoms and domains, one molecule and a molecular
// crystal: the first byte picks the crystal text, the rest are the lines.
// Afterwards every code held lies in 1 .. Num_Refined and every entry is
// held; the values back and the listings run on the result.
#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "magnetic/magnetic_k_structures.hpp"
#include "molecules/molecules.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Refcodes;

namespace {

// The group is built on the first call and the same object serves all later inputs, so callers get
// it read-only.
const LTCX_Crystallographic_Symmetry::Space_Group_Type& Group() {
    static const auto g = [] {
        LTCX_Crystallographic_Symmetry::Space_Group_Type s;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 4/m m m", s);
        return s;
    }();
    return g;
}

// The sites differ in what the tetragonal group leaves free: O1 on x,x,z, Fe2 fixed at the origin,
// C3 in a general position and the last on 1/2,1/2,z. The instructions therefore meet both tied
// and fixed coordinates. N_Atoms has to follow the size of the array.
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

// N_Vk runs 0, 1, 2, so the same instruction meets atoms with none, one and two sets of
// coefficients.
LTCX_Atom_Lists::Magnetic_Atom_List_Type Magnetic_Atoms() {
    LTCX_Atom_Lists::Magnetic_Atom_List_Type list;
    for (int k = 0; k < 3; ++k) {
        LTCX_Atom_Lists::Magnetic_Atom_Type a;
        a.Label = "Fe" + std::to_string(k + 1);
        a.N_Vk = k;  // Fe1 has no Fourier coefficients
        list.Atom.push_back(a);
    }
    list.N_Atoms = 3;
    return list;
}

LTCX_Molecules::Molecule_Type Molecule() {
    LTCX_Molecules::Molecule_Type m;
    LTCX_Molecules::Init_Molecule(m, 2);
    m.Atom_Label = {"C1", "O2"};
    m.Atom_Coords = {{0.1f, 0.2f, 0.3f}, {0.0f, 0.5f, 0.25f}};
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Korvel_Fuzz::Input in(data, size);
    static const std::array<const char*, 5> crystals{"", "Cubic", "Monoclinic b", "Hexagonal", "Triclinic"};
    // The remainder keeps the index inside the table: a byte of 7 gives 2, Monoclinic b.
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

    // The vectors and restraint arrays are shared by the readers below, so they are set up, and
    // old codes cleared, before the first line is read.
    Allocate_RefCodes_Vectors(4);
    Allocate_Restraints_Arrays(lines);
    // Only the atoms and the parameter list exist yet; the other objects are made fresh further
    // down, and null stands in their places here.
    Clear_RefCodes_Objects(&atoms, nullptr, nullptr, nullptr, nullptr, &list);
    // Line numbers count from 1 and the last is included, so an input without lines gives the
    // empty range 1 to 0. Each reader below gets the same lines, and the codes are checked only
    // after the last of them.
    Read_RefCodes_Atoms(lines, 1, lines.nlines, atoms, Group());
    Read_RefCodes_NonAtomic(lines, 1, lines.nlines, list, crystal, 1);
    auto magnetic = Magnetic_Atoms();
    LTCX_Magnetic_Symmetry::Magnetic_Domain_Type domains;
    domains.Num_Domains = 2;
    domains.Chirality = true;
    domains.Domain_Label = {{{"dom1", "dom1b"}, {"dom2", "dom2b"}}};
    Read_RefCodes_Magnetic(lines, 1, lines.nlines, magnetic, domains);
    auto molecule = Molecule();
    Read_RefCodes_Molecule(lines, 1, lines.nlines, molecule, Group());
    LTCX_Molecules::Molecular_Crystal_Type mc;
    mc.Free_Atoms = Atoms().Atom;
    mc.N_Free = int(mc.Free_Atoms.size());
    mc.Crystal_SpG = Group();
    // Both molecules carry the labels C1 and O2, so a label alone does not tell one from the
    // other.
    mc.Molecules = {Molecule(), Molecule()};
    mc.N_Mol = 2;
    Read_RefCodes_MolCrystal(lines, 1, lines.nlines, mc);

    const std::vector<int> codes = Registered_Codes();
    std::set<int> held;
    // Zero marks a parameter without a code and is passed over. The set counts a code shared by
    // several parameters once.
    for (int c : codes) {
        Korvel_Fuzz::Check(c >= 0 && c <= Vectors.Num_Refined, "codes within 1 .. Num_Refined");
        if (c > 0) held.insert(c);
    }
    // As the codes held lie in 1 .. Num_Refined, an equal count means no gap. Codes 0, 1, 2, 2
    // with two refined pass; 0, 1, 3 with three refined leave two in the set and fail.
    Korvel_Fuzz::Check(int(held.size()) == Vectors.Num_Refined, "every entry held by a parameter");
    Korvel_Fuzz::Check(Vectors.Num_Refined <= Vectors.Max_Refined, "entries within the vectors");

    // The values written back and the listings are not compared with anything; these calls only
    // have to run on whatever codes the lines produced.
    Vector_To_Atom_Params(atoms, "V");
    Vector_To_NonAtomic_Params(list);
    std::ostringstream out;
    Write_Refinable_Params(atoms, Group(), &out);
    Write_Restraint_Costs(atoms, &out);
    Write_NonAtomic_Params(list, &out);
    Write_Refined_Count(&out);
    LTCX_Magnetic_Symmetry::MagSymm_k_Type mag;
    // The lowest bit of one more byte picks the frame, so both ways of holding the coefficients
    // are reached.
    mag.Coef_Frame = (in.Byte() & 1) ? "Spherical_Frame" : "Crystal_Frame";
    Vector_To_Magnetic_Params(magnetic, mag, &domains, "V");
    Write_Refinable_Params_Magnetic(magnetic, &domains, mag, &out);
    Vector_To_Molecule_Params(molecule);
    Write_Refinable_Params_Molecule(molecule, &out);
    Vector_To_MolCrystal_Params(mc, "v");
    Write_Refinable_Params_MolCrystal(mc, &out);
    // The vectors and the error state outlive this call, so they are reset here and nothing of
    // this input reaches the next.
    Allocate_RefCodes_Vectors(0);
    Init_Err_Codes();
    return 0;
}
