// Oxidation-state tables, Ewald energy, the valence search and SET_IONWISE.
#include "bond_valence/formal_charges.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "bond_valence/ewald_energy.hpp"
#include "bond_valence/oxid_states.hpp"
#include "math/math_general.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_BVS_Energy_Calc;
using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Cell_Atoms_Type;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
namespace BV = LTCX_BV_Tables;

namespace {

// In these units the per-site energies of the tests come out in eV. For NaCl with a = 5.64 the
// expected value is -14.39964 x 1.747565 / (2 x 2.82), about -4.462.
constexpr double K_Coulomb = 14.39964;  // e^2 / (4 pi eps0), eV A

// One atom of the asymmetric unit with fractional coordinates. Make derives the multiplicity, so a
// case gives only what the chemistry fixes.
struct Site {
    const char* label;
    const char* symbol;
    LTCX_Math::Vec3<float> x;
    float occ = 1.0f;  // site occupancy
};

// A structure as the suite holds it: Mult from the group, Occ = occupancy
// x Mult / Multip.
struct Structure {
    Space_Group_Type g;
    Cell_Type cell;
    Atom_List_Type atoms;
};

// Builds the whole input of a SET_IONWISE call. The setup checks are EXPECT and not ASSERT because
// the gtest ASSERT macros need a function returning void, so after a failed setup the test reports
// it and goes on.
Structure Make(const char* group, LTCX_Math::Vec3<float> lengths, LTCX_Math::Vec3<float> angles,
               std::initializer_list<Site> sites) {
    Structure s;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, s.g);
    EXPECT_GT(s.g.Multiplicity, 0) << group;
    EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell(lengths, angles, s.cell));
    for (const Site& site : sites) {
        LTCX_Atom_Lists::Atom_Type a;
        a.Label = site.label;
        a.Chem_Symbol = site.symbol;
        a.X = site.x;
        // The multiplicity depends on the exact coordinates: an atom on a special position gets
        // fewer images than the group's general multiplicity.
        a.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(site.x, s.g);
        // Occ weights each charge in the neutrality sum. In F m -3 m a full rock-salt site has
        // 4/192 = 0.02083 and an iron site with occupancy 0.75 has 0.015625, so iron balances O2-
        // at 2 / 0.75 = 2.667.
        a.Occ = site.occ * float(a.Mult) / float(s.g.Multiplicity);
        // No case expects 99, so a charge still at this value was left alone, while a zero must
        // have been written by the call.
        a.Charge = 99.0f;  // tells whether a call wrote the charges
        s.atoms.Atom.push_back(a);
    }
    // N_Atoms is a separate count and has to match the vector, so it is set once all atoms are in.
    s.atoms.N_Atoms = int(s.atoms.Atom.size());
    return s;
}

Structure Cubic(const char* group, float a, std::initializer_list<Site> sites) {
    return Make(group, {a, a, a}, {90, 90, 90}, sites);
}

// Runs the calculation in place: charges, atomic numbers and normalised symbols land in s, the
// report is returned, and success or failure is read from the global ERR_Charges and
// ERR_Charges_Mess.
std::string Ionwise(Structure& s, float tol = 0.002f) {
    std::ostringstream out;
    SET_IONWISE(s.g, s.cell, s.atoms, tol, out);
    return out.str();
}

// Collects the charges in atom order, so that a test can compare them all at once and exactly.
std::vector<float> Charges(const Structure& s) {
    std::vector<float> q;
    for (const auto& a : s.atoms.Atom) q.push_back(a.Charge);
    return q;
}

// Every image of the sites in the cell, with its charge.
Cell_Atoms_Type Cell_Sites(const Structure& s, std::initializer_list<float> charges) {
    Cell_Atoms_Type sites;
    // Sized for a general position, the largest orbit the group can make. An atom on a special
    // position fills only the first mult entries, and only those are copied below.
    std::vector<LTCX_Math::Vec3<float>> orbit(std::size_t(s.g.Multiplicity));
    // One charge is used up per atom of the structure, not per image, so the list must hold at
    // least as many charges as there are atoms, in the same order.
    auto q = charges.begin();
    for (const auto& a : s.atoms.Atom) {
        int mult = 0;
        LTCX_Crystallographic_Symmetry::Get_Orbit(a.X, s.g, mult, orbit);
        for (int m = 0; m < mult; ++m) {
            sites.X.push_back(orbit[std::size_t(m)]);
            sites.Charge.push_back(*q);
        }
        ++q;
    }
    sites.N_Atoms = int(sites.X.size());
    return sites;
}

// Energy per site in eV. It starts as NaN because NaN fails both EXPECT_EQ and EXPECT_NEAR, so a
// result that was not written cannot pass as a number.
double Energy(const Structure& s, const Cell_Atoms_Type& sites) {
    double e = NAN;
    EXPECT_TRUE(Calc_Ewald_Energy(s.cell.Cr_Orth_cel, s.cell.volume, sites, e));
    return e;
}

// With the F centring an anion at 1/2 1/2 1/2 also lies at 1/2 0 0, so the nearest cation-anion
// distance is a / 2, for example 2.106 for a = 4.212.
Structure Rock_Salt(const char* cation, const char* anion, float a, float cation_occ = 1.0f) {
    return Cubic("F m -3 m", a, {{"M1", cation, {0, 0, 0}, cation_occ}, {"X1", anion, {0.5f, 0.5f, 0.5f}}});
}

// The sites have multiplicities 8, 16 and 32, which gives 56 atoms in the cell. The parameter u
// moves only the oxygen along the body diagonal.
Structure Spinel(const char* a_site, const char* b_site, float a, float u) {
    return Cubic("F d -3 m:2", a,
                 {{"A1", a_site, {0.125f, 0.125f, 0.125f}},
                  {"B1", b_site, {0.5f, 0.5f, 0.5f}},
                  {"O1", "O", {u, u, u}}});
}

bool Has(const std::string& text, const std::string& snippet) {
    return text.find(snippet) != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------- tables

TEST(OxidStatesTables, ColumnsFollowTheirRules) {
    BV::Set_Usual_Oxid_States_Table();
    BV::Set_Reported_Oxid_States_Table();
    BV::Set_Pauling_Electroneg_Table();
    ASSERT_EQ(BV::Usual_Oxid_States_Table.size(), 108u);
    ASSERT_EQ(BV::Reported_Oxid_States_Table.size(), 108u);
    ASSERT_EQ(BV::Pauling_Electroneg_Table.size(), 108u);
    // Rows are stored from index 0, so element Z is found at Z - 1; index 75 below is osmium, Z =
    // 76.
    for (int z = 1; z <= 108; ++z) {
        const auto& usual = BV::Usual_Oxid_States_Table[std::size_t(z - 1)];
        const auto& reported = BV::Reported_Oxid_States_Table[std::size_t(z - 1)];
        // Zero pads the unused columns of a row, so the first zero ends its states. A full row has
        // no zero; find then returns end() and the padding check passes on an empty range.
        const auto end_r = std::find(reported.begin(), reported.end(), 0);
        EXPECT_TRUE(std::all_of(end_r, reported.end(), [](int v) { return v == 0; })) << z;
        // Only the reported states must be sorted. The usual ones are kept in an order of their
        // own, as beryllium shows below.
        EXPECT_TRUE(std::is_sorted(reported.begin(), end_r)) << z;
        const auto end_u = std::find(usual.begin(), usual.end(), 0);
        EXPECT_TRUE(std::all_of(end_u, usual.end(), [](int v) { return v == 0; })) << z;
        // Usual states must be a subset of the reported ones for the same element.
        for (auto u = usual.begin(); u != end_u; ++u)
            EXPECT_NE(std::find(reported.begin(), end_r, *u), end_r) << "usual state " << *u << " of Z " << z;
        // Zero stands for an element without a value. Comparing the two conditions for equality
        // tests both directions: the listed elements have zero and the others do not.
        const double chi = BV::Pauling_Electroneg_Table[std::size_t(z - 1)];
        EXPECT_EQ(chi == 0.0, z == 2 || z == 10 || z == 18 || z >= 104) << z;
    }
    // Carbon fills the usual column, osmium and iridium the reported one;
    // Xe has reported states but no usual one; Be keeps +2 before +1.
    EXPECT_EQ(BV::Usual_Oxid_States_Table[5][7], 4);
    EXPECT_EQ(BV::Reported_Oxid_States_Table[75][10], 8);
    EXPECT_EQ(BV::Reported_Oxid_States_Table[76][10], 9);
    EXPECT_EQ(BV::Usual_Oxid_States_Table[53][0], 0);
    EXPECT_EQ(BV::Reported_Oxid_States_Table[53][3], 8);
    EXPECT_EQ(BV::Usual_Oxid_States_Table[3][0], 2);
    EXPECT_EQ(BV::Usual_Oxid_States_Table[3][1], 1);
    // A rebuild keeps the same rows.
    const auto* rows = BV::Reported_Oxid_States_Table.data();
    // The address is compared and not the contents: a second call must not reallocate the table,
    // so that references into it stay valid.
    BV::Set_Reported_Oxid_States_Table();
    EXPECT_EQ(BV::Reported_Oxid_States_Table.data(), rows);
}

// ---------------------------------------------------------------- Ewald

TEST(CalcEwaldEnergy, MadelungEnergiesOfCaesiumChlorideAndRockSalt) {
    // E per site = -k M q^2 / (2 r0), r0 the nearest-neighbour distance.
    Structure cscl = Cubic("P m -3 m", 5.0f, {{"Cs1", "Cs", {0, 0, 0}}, {"Cl1", "Cl", {0.5f, 0.5f, 0.5f}}});
    // Here r0 = 2.5 sqrt(3) = 4.330, half the body diagonal of the 5 A cube, and the expected
    // energy is about -2.931 eV per site.
    EXPECT_NEAR(Energy(cscl, Cell_Sites(cscl, {1, -1})), -K_Coulomb * 1.762675 / (2 * 2.5 * std::sqrt(3.0)),
                5e-4);
    Structure nacl = Rock_Salt("Na", "Cl", 5.64f);
    const Cell_Atoms_Type sites = Cell_Sites(nacl, {1, -1});
    // The energy is divided by the number of sites, so the full cell of 4 cations and 4 anions has
    // to be there before the value means anything.
    ASSERT_EQ(sites.N_Atoms, 8);
    EXPECT_NEAR(Energy(nacl, sites), -K_Coulomb * 1.747565 / (2 * 2.82), 5e-4);
}

TEST(CalcEwaldEnergy, ScalesWithTheSquareOfTheChargesAndIgnoresLatticeShifts) {
    Structure nacl = Rock_Salt("Na", "Cl", 5.64f);
    const double e1 = Energy(nacl, Cell_Sites(nacl, {1, -1}));
    // Each pair term is a product of two charges, so doubling all of them multiplies the energy by
    // 4.
    EXPECT_NEAR(Energy(nacl, Cell_Sites(nacl, {2, -2})), 4 * e1, 1e-9 * std::fabs(e1) + 1e-6);
    EXPECT_EQ(Energy(nacl, Cell_Sites(nacl, {0, 0})), 0.0);
    // Sites given outside the cell stand for the same crystal.
    Cell_Atoms_Type shifted = Cell_Sites(nacl, {1, -1});
    // Whole cell lengths are added to single sites, +2 along one axis and -3 along another. The
    // tolerance is wider than for scaling because the float coordinates lose digits when they are
    // shifted.
    shifted.X[0][0] += 2.0f;
    shifted.X[5][2] -= 3.0f;
    EXPECT_NEAR(Energy(nacl, shifted), e1, 1e-4);
    // No site, no energy; an impossible volume is refused.
    EXPECT_EQ(Energy(nacl, Cell_Atoms_Type{}), 0.0);
    // Starting from 1.0 shows that the refused call itself resets the energy to 0 and does not
    // merely leave it alone.
    double e = 1.0;
    EXPECT_FALSE(Calc_Ewald_Energy(nacl.cell.Cr_Orth_cel, 0.0f, Cell_Sites(nacl, {1, -1}), e));
    EXPECT_EQ(e, 0.0);
}

TEST(CalcEwaldEnergy, AgreesWithPymatgenForRutileAndSpinel) {
    // pymatgen EwaldSummation(...).total_energy / number of sites, same sites.
    Structure rutile = Make("P 42/m n m", {4.5937f, 4.5937f, 2.9587f}, {90, 90, 90},
                            {{"Ti1", "Ti", {0, 0, 0}}, {"O1", "O", {0.3048f, 0.3048f, 0}}});
    // The cell is neutral with 2 Ti at +4 and 4 O at -2, 8 - 8 = 0.
    const Cell_Atoms_Type r_sites = Cell_Sites(rutile, {4, -2});
    ASSERT_EQ(r_sites.N_Atoms, 6);
    EXPECT_NEAR(Energy(rutile, r_sites), -47.06088228565972, 1e-3);
    Structure spinel = Spinel("Mg", "Al", 8.0832f, 0.2624f);
    // Neutral as well: 8 x 2 + 16 x 3 - 32 x 2 = 0.
    const Cell_Atoms_Type s_sites = Cell_Sites(spinel, {2, 3, -2});
    ASSERT_EQ(s_sites.N_Atoms, 56);
    EXPECT_NEAR(Energy(spinel, s_sites), -33.78741749944765, 1e-3);
}

// ---------------------------------------------------------- formal charges

TEST(SetIonwise, MagnesiumOxideWithItsReport) {
    Structure mgo = Cubic("F m -3 m", 4.212f, {{"Mg1", "Mg", {0, 0, 0}}, {"O1", "O", {0.5f, 0.5f, 0.5f}}});
    const std::string out = Ionwise(mgo);
    ASSERT_FALSE(ERR_Charges) << ERR_Charges_Mess;
    EXPECT_EQ(Charges(mgo), (std::vector<float>{2.0f, -2.0f}));
    // Make sets no atomic numbers, so these values come from the call, which looks them up from
    // the symbols.
    EXPECT_EQ(mgo.atoms.Atom[0].Atomic_Number, 12);
    EXPECT_EQ(mgo.atoms.Atom[1].Atomic_Number, 8);
    // Each section of the report is looked for on its own, so a failure names the section that
    // changed. Blanks and line breaks are part of the expected layout.
    for (const char* snippet : {
             "\n\n             ============================\n             ====== IONWISE ======\n",
             "    Space Group Number: 225\n    Space Group Symbol: F m -3 m            \n\n",
             " => Number of elements found:  2\n\n",
             "    ----------------\n    Anion candidates\n    ----------------\n"
             "    Mg1           NO\n    O1           YES\n    ----------------\n\n",
             "    First neighbor distance\n    -----------------------\n"
             "    Mg1   O1          2.106\n    O1    Mg1         2.106\n",
             "    Mg1       CATION\n    O1         ANION\n",
             "    Ion, Usual / (Reported) valences\n    ----------------------------------------------\n"
             "      Mg  ( 1)    2 \n      O    -2 \n",
             "             1 solutions found\n             1 solutions with usual formal charges (penalty = "
             "0)\n\n",
             "     ---------------------------------------\n"
             "       Mg       O   Energy (eV/atom) Penalty\n"
             "     ---------------------------------------\n"
             "     2.00    -2.00          -23.898        0\n",
         })
        EXPECT_TRUE(Has(out, snippet)) << "missing:\n" << snippet << "\nin:\n" << out;
    // A single solution needs no averaging and integer valences raise no warning, so neither text
    // may appear.
    EXPECT_FALSE(Has(out, "equivalent solutions"));
    EXPECT_FALSE(Has(out, "WARNING"));
    // The energy of the table is the Madelung energy of rock salt with +-2.
    EXPECT_NEAR(-K_Coulomb * 1.747565 * 4 / (2 * 2.106), -23.898, 5e-4);
}

TEST(SetIonwise, IntegerChargesOfIonicStructures) {
    struct Case {
        const char* name;
        Structure s;
        std::vector<float> charges;
        std::vector<const char*> snippets;
    };
    // The array is not const because each run writes charges and symbols back into its structure.
    // The checks after the loop refer to the lower-case case by its index 2, so new cases belong
    // at the end.
    Case cases[] = {
        // Both are anion candidates; chlorine is the more electronegative.
        {"NaCl",
         Rock_Salt("Na", "Cl", 5.64f),
         {1, -1},
         {"    M1           YES\n    X1           YES\n", "    M1        CATION\n    X1         ANION\n"}},
        {"MgAl2O4", Spinel("Mg", "Al", 8.0832f, 0.2624f), {2, 3, -2}, {"             1 solutions found\n"}},
        // Lower-case and suffixed symbols are normalised.
        {"mgo", Rock_Salt("mg", "O2", 4.212f), {2, -2}, {}},
    };
    for (Case& c : cases) {
        const std::string out = Ionwise(c.s);
        ASSERT_FALSE(ERR_Charges) << c.name << ": " << ERR_Charges_Mess;
        EXPECT_EQ(Charges(c.s), c.charges) << c.name;
        for (const char* snippet : c.snippets)
            EXPECT_TRUE(Has(out, snippet)) << c.name << " missing " << snippet;
    }
    EXPECT_EQ(cases[2].s.atoms.Atom[0].Chem_Symbol, "Mg");
    EXPECT_EQ(cases[2].s.atoms.Atom[1].Chem_Symbol, "O");
}

TEST(SetIonwise, MixedValenceIronAveragesEquivalentSolutions) {
    // Magnetite: Fe on 8a and 16d, 24 Fe for 32 O, so 64/24 for every Fe.
    Structure fe3o4 = Cubic("F d -3 m:2", 8.396f,
                            {{"Fe1", "Fe", {0.125f, 0.125f, 0.125f}},
                             {"Fe2", "Fe", {0.5f, 0.5f, 0.5f}},
                             {"O1", "O", {0.2549f, 0.2549f, 0.2549f}}});
    // Fe(0.75)O: 2 / 0.75 for iron.
    Structure feo = Rock_Salt("Fe", "O", 4.30f, 0.75f);
    // Both structures go through the mixed-valence path and give the same numbers. Six solutions
    // are found because each of the six iron valences serves as a starting point, and all of them
    // end at 8/3 once iron is made to restore neutrality.
    for (Structure* s : {&fe3o4, &feo}) {
        const std::string out = Ionwise(*s);
        ASSERT_FALSE(ERR_Charges) << ERR_Charges_Mess;
        EXPECT_NEAR(s->atoms.Atom[0].Charge, 8.0 / 3.0, 1e-5);
        // Oxygen is the last atom in both lists but has a different index in each, hence back().
        EXPECT_EQ(s->atoms.Atom.back().Charge, -2.0f);
        for (const char* snippet :
             {"    No solution found with integer valences \n"
              "    Trying solutions with non-integer valences (mixed valence)\n\n",
              "             6 solutions found\n             0 solutions with usual formal charges",
              "      6 equivalent solutions found.\n        final solution = average of equivalent "
              "solutions\n\n",
              "     2.67    -2.00    ", " => WARNING: Non-integer valences found\n\n"})
            EXPECT_TRUE(Has(out, snippet)) << "missing:\n" << snippet << "\nin:\n" << out;
    }
    // Outside the loop because only magnetite has a second iron site; in the other structure index
    // 1 is oxygen.
    EXPECT_NEAR(fe3o4.atoms.Atom[1].Charge, 8.0 / 3.0, 1e-5);
}

TEST(SetIonwise, AValenceBeyondAnyIntHasTheLargestPenalty) {
    // Fe(1e-30)O: iron would carry 2e30, no usual state is near it (and
    // no int holds the distance).
    Structure feo = Rock_Salt("Fe", "O", 4.30f, 1.0e-30f);
    const std::string out = Ionwise(feo);
    ASSERT_TRUE(Has(out, "             6 solutions found\n")) << out;
    std::size_t penalties = 0;
    // The line break in the pattern ties the match to the end of a row, where the penalty is
    // printed nine characters wide, so digits of a valence or an energy are not counted.
    for (std::size_t p = out.find("      100\n"); p != std::string::npos; p = out.find("      100\n", p + 1)) ++penalties;
    EXPECT_EQ(penalties, 6u) << out;
}

TEST(SetIonwise, TrivialStructuresGetZeroCharges) {
    Structure cu = Cubic("F m -3 m", 3.615f, {{"Cu1", "Cu", {0, 0, 0}}});
    std::string out = Ionwise(cu);
    EXPECT_FALSE(ERR_Charges);
    // The atom came in with charge 99, so this zero shows that a pure element gets its charges
    // written and not skipped.
    EXPECT_EQ(Charges(cu), std::vector<float>{0.0f});
    EXPECT_TRUE(Has(out, "\n => This is an element. All charges are have been set to zero\n"));
    // An alloy of elements without negative states.
    Structure alloy = Cubic("P m -3 m", 3.0f, {{"Mg1", "Mg", {0, 0, 0}}, {"Li1", "Li", {0.5f, 0.5f, 0.5f}}});
    out = Ionwise(alloy);
    EXPECT_FALSE(ERR_Charges);
    EXPECT_EQ(Charges(alloy), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_TRUE(
        Has(out, "\n => No anions candidates have been found\n    All charges have been set to zero\n"));
}

// The two cation positions differ by 0.00002 of a cell edge across the face, or 0.00006 A. Counted
// as two sites they would put two charges almost on top of each other and ruin the energy.
TEST(SetIonwise, ImagesOnACellFaceAreOneSite) {
    // Mg and Ba share the cube corner, given on either side of the face;
    // they make one site of charge +2, so the energy is that of CsCl-type
    // MO with +-2 (two sites at distance a sqrt(3) / 2 apart).
    Structure s = Cubic("P 1", 3.0f,
                        {{"Mg1", "Mg", {0.99999f, 0, 0}, 0.5f},
                         {"Ba1", "Ba", {0.00001f, 0, 0}, 0.5f},
                         {"O1", "O", {0.5f, 0.5f, 0.5f}}});
    const std::string out = Ionwise(s);
    ASSERT_FALSE(ERR_Charges) << ERR_Charges_Mess;
    EXPECT_EQ(Charges(s), (std::vector<float>{2.0f, 2.0f, -2.0f}));
    // The factor 4 is the square of the charge 2 and r0 = 1.5 sqrt(3) = 2.598, which gives about
    // -19.539 eV per site.
    const double e = -K_Coulomb * 1.762675 * 4 / (2 * 1.5 * std::sqrt(3.0));
    const std::string row = "     2.00     2.00    -2.00    ";
    const std::size_t at = out.find(row);
    ASSERT_NE(at, std::string::npos) << out;
    // The energy follows the three valences in the row, and stod skips the blanks before it. The
    // report prints three decimals, so the tolerance has to leave room for rounding.
    EXPECT_NEAR(std::stod(out.substr(at + row.size())), e, 1.5e-3) << out;
}

TEST(SetIonwise, FailuresKeepChargesAndRestoreTheTolerance) {
    const float caller_eps = 3.0e-5f;
    // An unusual value set before the runs makes it visible if a call changes the tolerance and
    // leaves by an error path without putting it back.
    LTCX_Math_General::Set_Epsg(caller_eps);
    struct Case {
        const char* name;
        Structure s;
        const char* message;
        const char* line;
    };
    Structure bad_mult = Rock_Salt("Mg", "O", 4.212f);
    // Make worked out 4 for this site. Overwriting it makes the stored multiplicity disagree with
    // the one the space group gives.
    bad_mult.atoms.Atom[0].Mult = 1;
    Structure unknown = Rock_Salt("Xx", "O", 4.212f);
    // Each case stops for a different reason. In BaO2 the O-O distance is 0.22 x 6.841 = 1.505 A
    // against 2.668 A for the Ba-O bond along c; in the last case the nearest neighbours are 6 A
    // apart.
    Case cases[] = {
        // BaO2: the O-O bond of the peroxide ion is shorter than Ba-O.
        {"BaO2",
         Make("I 4/m m m", {3.8069f, 3.8069f, 6.8410f}, {90, 90, 90},
              {{"Ba1", "Ba", {0, 0, 0}}, {"O1", "O", {0, 0, 0.39f}}}),
         " => Error in first-neighbor:  Cation-Cation or Anion-Anion first-neighbor pairs have been found",
         " => Error! The pair O1-O1 is an ANION-ANION pair\n"},
        // Nitrogen bonded to hydrogen is an anion, bonded to oxygen a cation.
        {"ammonium and nitrate nitrogen",
         Cubic("P 1", 10.0f,
               {{"N1", "N", {0, 0, 0}},
                {"H1", "H", {0.1f, 0, 0}},
                {"N2", "N", {0.5f, 0.5f, 0.5f}},
                {"O1", "O", {0.62f, 0.5f, 0.5f}}}),
         " => Error in element:  Cations and anions found for an element",
         " => Error! Atom    1 and Atom    3 must be both cations or anions\n"},
        {"multiplicity", bad_mult, "Error in multiplicities. Check space group (or increase epsg)", nullptr},
        {"unknown element", unknown, " => Error! Unknown element \"Xx\" of atom M1: no oxidation states",
         nullptr},
        {"isolated atoms", Rock_Salt("Na", "Cl", 12.0f),
         " => Error! Coordination for atom: Na is zero. Increase Dmax!", nullptr},
    };
    for (Case& c : cases) {
        const std::string out = Ionwise(c.s);
        EXPECT_TRUE(ERR_Charges) << c.name;
        // The expected texts keep their leading blank, so they match only while Trimmed leaves the
        // front of the string as it is.
        EXPECT_TRUE(LTCX_Text::Trimmed(ERR_Charges_Mess).starts_with(c.message))
            << c.name << ": " << ERR_Charges_Mess;
        // Cases without a second text fail with the message alone, and their report is not
        // examined.
        if (c.line) {
            EXPECT_TRUE(Has(out, c.line)) << c.name << "\n" << out;
        }
        // A failed call must leave the caller's charges as they were, hence the value set by Make.
        for (const auto& a : c.s.atoms.Atom) EXPECT_EQ(a.Charge, 99.0f) << c.name;
        EXPECT_EQ(LTCX_Math_General::Epss_Val(), caller_eps) << c.name;
    }
    // The next call starts clean.
    Structure mgo = Rock_Salt("Mg", "O", 4.212f);
    Ionwise(mgo);
    EXPECT_FALSE(ERR_Charges) << ERR_Charges_Mess;
    EXPECT_EQ(Charges(mgo), (std::vector<float>{2.0f, -2.0f}));
    EXPECT_EQ(LTCX_Math_General::Epss_Val(), caller_eps);
    // The tolerance is global and would carry over into later tests. The test uses only EXPECT
    // checks, so a failed check does not skip this line.
    LTCX_Math_General::Set_Epsg_Default();
}

// --------------------------------------------------------- valence search

namespace {

// Calls the search directly with hand-made elements, so its counting and choice of valences can be
// tested without symmetry or neighbour analysis.
struct Search {
    std::vector<Ion_Element_Type> elements;
    std::vector<int> index;
    Atom_List_Type atoms;
    Cell_Atoms_Type sites;
    Cell_Type cell;
    std::string out;
    bool non_integer = false;

    // One atom per element, off the cell (Mult 0): no site, energies 0.
    Search(std::initializer_list<std::tuple<const char*, int, int, float>> el) {
        for (const auto& [symbol, z, kind, occ] : el) {
            // The third value is the role of the element: 1 for a cation, -1 for an anion.
            elements.push_back({symbol, z, kind});
            // Taken after the push, so element numbers start at 1: the first atom refers to
            // element 1, the second to element 2.
            index.push_back(int(elements.size()));
            LTCX_Atom_Lists::Atom_Type a;
            a.Occ = occ;
            a.Mult = 0;
            atoms.Atom.push_back(a);
        }
        atoms.N_Atoms = int(atoms.Atom.size());
        LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cell);
    }
    // Returns the verdict of the search and keeps the report in out. The empty braces pass no site
    // assignment, which fits the empty site list.
    bool Run() {
        std::ostringstream o;
        const bool ok =
            Search_Valence_Combinations(elements, index, atoms, {}, sites, cell, o, non_integer);
        out = o.str();
        return ok;
    }
};

}  // namespace

TEST(SearchValenceCombinations, RefusesTooManyCombinations) {
    // 9 x 8 x 8 x 7 x 7 x 7 x 6 cation valences and one for oxygen.
    Search s({{"Ir", 77, 1, 1},
              {"Os", 76, 1, 1},
              {"Ru", 44, 1, 1},
              {"Mn", 25, 1, 1},
              {"Re", 75, 1, 1},
              {"Tc", 43, 1, 1},
              {"Cr", 24, 1, 1},
              {"O", 8, -1, 1}});
    // The product is 1185408. The message must name this number, so the limit is tested together
    // with the count.
    EXPECT_FALSE(s.Run());
    EXPECT_TRUE(ERR_Charges);
    EXPECT_TRUE(Has(ERR_Charges_Mess, "1185408")) << ERR_Charges_Mess;
}

TEST(SearchValenceCombinations, MixedValenceSkipsAnElementWithoutOccupancy) {
    // Fe has no occupancy: it cannot restore neutrality, Co does with 2 / 0.75.
    Search s({{"Fe", 26, 1, 0.0f}, {"Co", 27, 1, 0.75f}, {"O", 8, -1, 1.0f}});
    // Neutrality needs 0 x q(Fe) + 0.75 x q(Co) = 2, which only cobalt can meet, with 2.667.
    ASSERT_TRUE(s.Run()) << ERR_Charges_Mess;
    EXPECT_NEAR(s.atoms.Atom[1].Charge, 2.0 / 0.75, 1e-5);
    // Solving the balance for iron would divide by its zero occupancy, which in floating point
    // gives infinity or NaN.
    EXPECT_TRUE(std::isfinite(s.atoms.Atom[0].Charge));
    EXPECT_TRUE(s.non_integer);
    // 6 Fe valences x 5 Co valences, made by Co alone.
    EXPECT_TRUE(Has(s.out, "            30 solutions found\n")) << s.out;
}

TEST(SearchValenceCombinations, WithoutMixedValenceElementTheSearchFails) {
    // Li(0.5)F: no integer Li valence is neutral and nothing can take a mixed one.
    Search s({{"Li", 3, 1, 0.5f}, {"F", 9, -1, 1.0f}});
    // Li+ contributes 0.5 x 1 against 1 from fluorine, so -0.5 remains; neutrality would need
    // Li2+.
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Charges_Mess),
              " => No transition / earth-rare ion found. Unable to set charges");
}

TEST(SearchValenceCombinations, ManySolutionsAreCutToTheMinimumPenalty) {
    // Five cations on equal footing with five oxygens: every set of cation
    // valences summing to 10. Counted here by brute force.
    Search s({{"V", 23, 1, 1},
              {"Cr", 24, 1, 1},
              {"Mn", 25, 1, 1},
              {"Fe", 26, 1, 1},
              {"Co", 27, 1, 1},
              {"O", 8, -1, 5}});
    ASSERT_TRUE(s.Run()) << ERR_Charges_Mess;
    // Penalty of a valence: 0 when usual, else its truncated distance from
    // the nearest usual state.
    auto penalty = [](std::initializer_list<int> us, int v) {
        // 100 is the upper limit of a penalty, the same value the search prints for a valence far
        // from any usual state.
        int p = 100;
        for (int u : us) p = std::min(p, std::abs(v - u));
        return p;
    };
    int total = 0, usual = 0, min_pen = 1000, n_min = 0;
    // The loops run over the reported positive states of each element. The sum must be 10 because
    // oxygen has occupancy 5 and charge -2.
    for (int v = 1; v <= 5; ++v)
        for (int cr = 1; cr <= 6; ++cr)
            for (int mn = 1; mn <= 7; ++mn)
                for (int fe = 1; fe <= 6; ++fe)
                    for (int co = 1; co <= 5; ++co)
                        if (v + cr + mn + fe + co == 10) {
                            ++total;
                            const int p = penalty({5}, v) + penalty({3, 6}, cr) + penalty({2, 4, 7}, mn) +
                                          penalty({2, 3, 6}, fe) + penalty({2, 3}, co);
                            // Usual valences sum to at least 5 + 3 + 2 + 2 + 2 = 14, so none of
                            // the combinations has penalty 0 and this count stays 0.
                            usual += p == 0;
                            // A new minimum restarts the count, and the next line then counts the
                            // combination that set it. The order of the two lines matters.
                            if (p < min_pen) min_pen = p, n_min = 0;
                            n_min += p == min_pen;
                        }
    // Guards the premise of the test: the search has to find enough solutions to cut the list. The
    // loops give 124.
    ASSERT_GT(total, 100);
    std::ostringstream head;
    head << "    " << std::setw(10) << total << " solutions found\n    " << std::setw(10) << usual
         << " solutions with usual formal charges (penalty = 0)\n\n"
         << "    number of solutions too large\n    work only with solutions with the minimum penalty\n\n";
    EXPECT_TRUE(Has(s.out, head.str())) << s.out;
    // Every row of the table carries the one minimum penalty.
    const std::size_t table = s.out.find("Energy (eV/atom) Penalty");
    ASSERT_NE(table, std::string::npos);
    std::istringstream rows(s.out.substr(table));
    std::string line;
    // The text starts in the middle of the column header. The first read drops the rest of that
    // line and the second the rule below it, so the loop starts at the first row.
    std::getline(rows, line);
    std::getline(rows, line);
    std::set<int> penalties;
    int n_rows = 0;
    while (std::getline(rows, line) && line.find("-----") == std::string::npos) {
        // The penalty fills the last nine characters of a row. Cutting from the end keeps this
        // independent of the number of valence columns.
        penalties.insert(std::stoi(line.substr(line.size() - 9)));
        ++n_rows;
    }
    // The set collapses equal values, so one element equal to min_pen means that no other penalty
    // was printed. Here it is 4, with 23 rows.
    EXPECT_EQ(penalties, std::set<int>{min_pen});
    EXPECT_EQ(n_rows, n_min);
}

TEST(SearchValenceCombinations, EqualPenaltiesAreRankedByEnergy) {
    // Fe and Co on two sites of a P1 cell with five fluorines: Fe2+Co3+ and
    // Fe3+Co2+ are both usual; the one of lower Ewald energy wins.
    Search s({{"Fe", 26, 1, 1}, {"Co", 27, 1, 1}, {"F", 9, -1, 5}});
    // One coordinate per site in the order Fe, Co and then five F. The mapping vectors and the
    // charges in the energy lambda below follow the same order.
    const std::vector<LTCX_Math::Vec3<float>> x = {
        {0, 0, 0},    {0.5f, 0.5f, 0.5f}, {0.5f, 0, 0},         {0, 0.5f, 0},
        {0, 0, 0.5f}, {0.5f, 0.5f, 0},    {0.25f, 0.25f, 0.25f}};
    s.atoms.Atom[0].Mult = 1;
    s.atoms.Atom[1].Mult = 1;
    s.atoms.Atom[2].Mult = 5;
    s.atoms.Atom[2].Occ = 5;
    s.sites.X = x;
    s.sites.Charge.assign(x.size(), 0.0f);
    s.sites.N_Atoms = int(x.size());
    // Site numbers start at 1, one for each coordinate. site_occ repeats the occupancy of the atom
    // at each site, so the five fluorine sites carry 5.
    const std::vector<int> entry_site = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<float> site_occ = {1, 1, 5, 5, 5, 5, 5};
    std::ostringstream o;
    // Called directly and not through Run, which passes no site assignment; without sites both
    // solutions would have energy 0 and could not be ranked.
    ASSERT_TRUE(Search_Valence_Combinations(s.elements, s.index, s.atoms, {entry_site, site_occ}, s.sites,
                                            s.cell, o, s.non_integer))
        << ERR_Charges_Mess;
    // Computes the reference energy independently of the search, with fluorine fixed at -1, so the
    // test does not depend on which arrangement wins.
    auto energy = [&](float fe, float co) {
        Cell_Atoms_Type c;
        c.X = x;
        c.Charge = {fe, co, -1, -1, -1, -1, -1};
        c.N_Atoms = 7;
        double e = 0;
        Calc_Ewald_Energy(s.cell.Cr_Orth_cel, s.cell.volume, c, e);
        return e;
    };
    const double e23 = energy(2, 3), e32 = energy(3, 2);
    // With nearly equal energies rounding could decide the winner, so a clear gap is required
    // before the ranking is tested.
    ASSERT_GT(std::fabs(e23 - e32), 0.01);
    const bool fe2 = e23 < e32;
    EXPECT_EQ(s.atoms.Atom[0].Charge, fe2 ? 2.0f : 3.0f);
    EXPECT_EQ(s.atoms.Atom[1].Charge, fe2 ? 3.0f : 2.0f);
    // The table lists the winner first, then the other of penalty 0.
    const std::string out = o.str();
    const std::size_t first = out.find(fe2 ? "     2.00     3.00    -1.00" : "     3.00     2.00    -1.00");
    const std::size_t second = out.find(fe2 ? "     3.00     2.00    -1.00" : "     2.00     3.00    -1.00");
    EXPECT_LT(first, second) << out;
    EXPECT_FALSE(s.non_integer);
}

TEST(SearchValenceCombinations, ParallelScoringGivesTheSerialResult) {
    // 28224 combinations, none neutral: every one is made neutral by each of
    // the five transition elements in turn, in blocks large enough for a team.
    auto run = [](int threads) {
        omp_set_num_threads(threads);
        // Built anew for each run, so neither charges nor report text from the serial run can
        // reach the parallel one.
        Search s({{"Ir", 77, 1, 1},
                  {"Os", 76, 1, 1},
                  {"Ru", 44, 1, 1},
                  {"Mn", 25, 1, 1},
                  {"Re", 75, 1, 1},
                  {"O", 8, -1, 1}});
        EXPECT_TRUE(s.Run()) << ERR_Charges_Mess;
        std::string charges;
        // The charges are appended to the report so that one string comparison covers both.
        for (const auto& a : s.atoms.Atom) charges += std::to_string(a.Charge) + " ";
        return s.out + charges;
    };
    // The thread count is OpenMP state that outlives the test, so it is saved here and put back
    // after both runs.
    const int threads = omp_get_max_threads();
    const std::string serial = run(1);
    const std::string parallel = run(4);
    omp_set_num_threads(threads);
    // 9 x 8 x 8 x 7 x 7 = 28224 starting combinations, times 5 elements, gives 141120. Only the
    // first 2000 characters are shown on failure because the report is long.
    EXPECT_TRUE(Has(serial, "        141120 solutions found\n")) << serial.substr(0, 2000);
    // Exact equality demands the same order of solutions and the same printed digits, not just the
    // same winner.
    EXPECT_EQ(serial, parallel);
}
