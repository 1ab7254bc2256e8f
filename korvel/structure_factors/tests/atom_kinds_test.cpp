// Scattering kinds of the atoms in every pattern: numbering, lookups by kind of
// pattern, special atoms, the stops, the listings, the interpolation and the
// electron factors.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "state/formf_tables.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/fatal.hpp"
#include "structure_factors/scattering_factor.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using namespace Testing;

// Builds a test atom from what the tests here vary: its label, its type and `n_t`. The remaining
// values are the same for every atom. The tests pass `n_t` 1 with the types MFE3 and MPOL, 2 with
// SPHE, and leave it 0 for plain elements.
Test_Atom Atom(const std::string& label, const std::string& typ, int n_t = 0) {
    return {label, typ, 0.1, 0.2, 0.3, 0.5, 1.0, {}, n_t};
}
// Looks up the species entry of an atom in pattern 1; atoms, kinds and patterns count from 1.
// Object atoms carry a negative species number, so the sign is dropped before the lookup. The
// result is a reference into `cj`, valid only while that job lives, and it needs a set-up that
// gave the atom a species.
const Species_Entry& Sp(const Crystal_Job& cj, int atom, int kind = 1) {
    return cj.job.formf.Species(std::abs(cj.job.formf.ISPC(atom, kind, 1)), 1);
}

TEST(SetScattFactors, BuiltInSpeciesFollowTheUserSpecies) {
    // Three user species, none used: the first built-in species is number 4.
    std::vector<Test_Species> user = {{"Xa", {1, 1, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
                                      {"Xb", {2, 1, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
                                      {"Xc", {3, 1, 0, 0, 0, 0, 0, 0, 0}, 0, 0}};
    // The last argument is the kind of pattern: 0 for X-rays, 1 for neutrons, 4 for electrons.
    // Without a trailing `false` the constructor has already set up the species, so the numbers
    // can be checked at once.
    Crystal_Job cj("P 1", {Atom("Fe1", "Fe"), Atom("O1", "O"), Atom("Fe2", "FE")}, user, 0);
    EXPECT_EQ(cj.job.formf.ISPC(1, 1, 1), 4);
    EXPECT_EQ(cj.job.formf.ISPC(2, 1, 1), 5);
    EXPECT_EQ(cj.job.formf.ISPC(3, 1, 1), 4);   // "Fe" and "FE" are one X-ray species
    // Three user species plus iron and oxygen; the second iron atom adds none.
    EXPECT_EQ(cj.job.formf.pattern[0].NSPEC, 5);
    EXPECT_EQ(Sp(cj, 1).SYMB, "fe");
    EXPECT_EQ(Sp(cj, 1).FFV[10], 26.0f);
    // At zero angle each exponential of the X-ray factor is 1, so the factor there is the four
    // amplitudes (slots 0, 2, 4, 6) plus the constant in slot 8. Slot 9 must hold that sum.
    EXPECT_FLOAT_EQ(Sp(cj, 1).FFV[9], Sp(cj, 1).FFV[0] + Sp(cj, 1).FFV[2] + Sp(cj, 1).FFV[4] + Sp(cj, 1).FFV[6] +
                                          Sp(cj, 1).FFV[8]);
}

// The neutron types used to be compared as they stand ("Fe" and "FE" two
// species): a user species "Ti" then missed the atoms typed "TI" without a
// word. Every species label now follows the element tables' key rule.
TEST(SetScattFactors, NeutronSpeciesCompareTheTypeWithoutCase) {
    Crystal_Job cj("P 1", {Atom("Fe1", "Fe"), Atom("Fe2", "FE")}, {}, 1);
    EXPECT_EQ(cj.job.formf.ISPC(1, 1, 1), 1);
    EXPECT_EQ(cj.job.formf.ISPC(2, 1, 1), 1);
    EXPECT_EQ(cj.job.formf.pattern[0].NSPEC, 1);
    // For neutrons `Dfp` holds the scattering length, not an anomalous term.
    EXPECT_NEAR(Sp(cj, 1).Dfp, 0.945, 0.001);   // iron, 1e-12 cm
}

TEST(SetScattFactors, AnomalousTermsAtTheSetUpWavelength) {
    // The trailing `false` postpones the species set-up, so that the next line can run it with a
    // wavelength index of its own.
    Crystal_Job cj("P 1", {Atom("Fe1", "Fe")}, {}, 0, 10, false);
    cj.Set_Up_Species(3);   // Cu Kalpha1: Sasaki's f', f'' of iron (cctbx.eltbx.sasaki at 1.54051 A)
    EXPECT_NEAR(Sp(cj, 1).Dfp, -1.17885, 0.01);
    EXPECT_NEAR(Sp(cj, 1).Dfpp, 3.19737, 0.01);
}

TEST(SetScattFactors, MagneticFormFactorLabelGivesTheChemicalSpecies) {
    for (int job : {0, 1}) {
        Crystal_Job cj("P 1", {Atom("Fe1", "MFE3", 1), Atom("O1", "O")}, {}, job, 10, false);
        // `Jbt` has to be in place before the species are set up, which is why the constructor was
        // told not to do it.
        cj.job.stfac.phase[0].Jbt = 10;
        cj.Set_Up_Species();
        // The type MFE3 is reduced to its element. X-ray labels are kept in lower case and neutron
        // labels in upper case, hence the two spellings.
        EXPECT_EQ(Sp(cj, 1).SYMB, job == 0 ? "fe" : "FE");
        if (job == 1) {
            // In the neutron pattern the magnetic form factor is a second species of the same
            // atom, found under kind 2 beside the nuclear one under kind 1.
            EXPECT_EQ(Sp(cj, 1, 2).SYMB, "MFE3");
            EXPECT_GT(Sp(cj, 1, 2).FFV[0], 0.0f);
        }
    }
}

TEST(SetScattFactors, ObjectAtomTakesItsSpeciesFromTheLabel) {
    for (int job : {0, 1}) {
        Crystal_Job cj("P 1", {Atom("O1", "SPHE", 2)}, {}, job);
        // A negative number marks an object atom; its magnitude is still the species number, here
        // that of the oxygen read from the label "O1".
        EXPECT_LT(cj.job.formf.ISPC(1, 1, 1), 0);
        EXPECT_EQ(Sp(cj, 1).SYMB, job == 0 ? "o" : "O");
        EXPECT_EQ(cj.job.formf.NSPECIAL[0], 1);
    }
}

TEST(SetScattFactors, ObjectWithoutElementIsWarnedOnce) {
    Temp_Folder dir("species");
    Crystal_Job cj("P 1", {Atom("Q1", "SPHE", 2)}, {}, 0, 10, false);
    Recording_Hooks* hooks = cj.Open_Listing();
    cj.Set_Up_Species();
    // An assertion rather than an expectation, because the next line indexes the first message.
    ASSERT_EQ(hooks->messages.size(), 1u);
    EXPECT_NE(hooks->messages[0].find("Q1"), std::string::npos);
    EXPECT_EQ(Sp(cj, 1).Dfp, 1.0f);   // f = 1 for X-rays
}

TEST(SetScattFactors, StopsGoThroughTheFatalPath) {
    Temp_Folder dir("species");
    {
        Crystal_Job cj("P 1", {Atom("X1", "Qq")}, {}, 0, 10, false);
        Recording_Hooks* hooks = cj.Open_Listing();
        EXPECT_THROW(cj.Set_Up_Species(), Run_Stop);
        ASSERT_EQ(hooks->stop_boxes.size(), 1u);
        EXPECT_EQ(hooks->stop_boxes[0], " Some scattering coefficients NOT FOUND");
        // The type is padded with blanks in the listing, so the spaces before the closing star are
        // part of the expected text.
        EXPECT_NE(cj.Listing().find(" => Scattering coefficients NOT FOUND for * Qq   *"), std::string::npos);
    }
    {
        Crystal_Job cj("P 1", {Atom("X1", "Qq")}, {}, 1, 10, false);
        Recording_Hooks* hooks = cj.Open_Listing();
        EXPECT_THROW(cj.Set_Up_Species(), Run_Stop);
        EXPECT_EQ(hooks->stop_boxes.at(0), " Some scattering length NOT FOUND");
    }
    {
        // 31 different elements in one pattern.
        const char* el[] = {"H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na",
                            "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti",
                            "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga"};
        std::vector<Test_Atom> atoms;
        for (const char* e : el) atoms.push_back(Atom(std::string(e) + "1", e));
        // One element more than the limit of 30, all different, so that no two atoms can share a
        // species.
        Crystal_Job cj("P 1", atoms, {}, 0, 10, false);
        Recording_Hooks* hooks = cj.Open_Listing();
        EXPECT_THROW(cj.Set_Up_Species(), Run_Stop);
        EXPECT_EQ(hooks->stop_boxes.at(0), " Too many chemical species");
        EXPECT_EQ(hooks->messages.at(0), " => Maximum number of chemical species: 30");
        EXPECT_EQ(cj.job.formf.ISPC(31, 1, 1), 0);   // nothing stored past 30
    }
}

// Between two points the value is linear: x = 250 lies halfway from 0 to 500, giving 10 + 0.5 (6 -
// 10) = 8. Outside the table the end values hold, so -5 gives 10 and 2000 gives 2.
TEST(InterpFormf, EndsInnerPointsAndBetween) {
    Species_Entry s;
    s.NFF = 3;
    s.SFF = {0, 500, 1000};
    s.FFV = {10, 6, 2};
    struct Case {
        float x, f;
    };
    for (Case c : {Case{-5, 10}, Case{0, 10}, Case{250, 8}, Case{500, 6}, Case{750, 4}, Case{1000, 2}, Case{2000, 2}}) {
        // Starts at a value no case expects, so a call that leaves `f` untouched fails.
        float f = -1;
        Interp_Formf(s, c.x, f);
        EXPECT_FLOAT_EQ(f, c.f) << c.x;
    }
}

TEST(InterpFormf, UserTableOutOfOrderIsRefused) {
    Temp_Folder dir("species");
    Crystal_Job cj("P 1", {Atom("X1", "Xt")}, {}, 0, 10, false);
    Pattern_Entry& p = cj.job.patt.pattern[0];
    // The magnitude of `Nsc` is the number of user species, here one, and `Scatt` must be sized to
    // match before it is filled.
    p.Nsc = -1;
    p.Scatt.assign(1, Scatt_Factor{});
    p.Scatt_Names[0] = "xt";
    p.Scatt[0].N_Pairs = 3;
    // The last abscissa steps back from 600 to 300, which is what the set-up has to refuse.
    p.Scatt[0].X = {0, 600, 300};
    p.Scatt[0].Y = {5, 3, 4};
    Recording_Hooks* hooks = cj.Open_Listing();
    EXPECT_THROW(cj.Set_Up_Species(), Run_Stop);
    ASSERT_FALSE(hooks->messages.empty());
    EXPECT_NE(hooks->messages[0].find("xt"), std::string::npos);
    EXPECT_NE(hooks->messages[0].find("pattern#  1"), std::string::npos);
    // In order the same table gives the tabulated rule.
    p.Scatt[0].X = {0, 300, 600};
    p.Scatt[0].Y = {5, 4, 3};
    cj.Set_Up_Species();
    // The argument 0.0225 is the square of sin(theta)/lambda, so x = 2000 * 0.15 = 300, exactly
    // the middle point of the table, where the value is 4.
    const Species_Factor f = Scattering_Factor(cj.job.formf, 1, 1, -1, false, 0.0225f, false);   // x = 300
    EXPECT_FLOAT_EQ(f.f, 4.0f);
}

TEST(ScatteringFactor, ElectronsByMottBetheAgainstNumpy) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/electron_factor_reference.txt");
    ASSERT_TRUE(in);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    // The second line of the reference file carries the constant from its tenth character on; the
    // first line is skipped.
    EXPECT_NEAR(std::stod(line.substr(9)), MOTT_BETHE, 5e-7);
    Crystal_Job cj("P 1", {Atom("Si1", "Si"), Atom("O1", "O"), Atom("Fe1", "Fe"), Atom("Pb1", "Pb")}, {}, 4);
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string name;
        int z;
        double s2, fe;
        s >> name >> z >> s2 >> fe;
        // Maps the name to the atom's place in the list given to the job above; any name other
        // than Si, O or Fe is taken as lead, so a new element in the file needs a branch here.
        const int atom = name == "Si" ? 1 : name == "O" ? 2 : name == "Fe" ? 3 : 4;
        EXPECT_EQ(Sp(cj, atom).Dfp, 0.0f);
        EXPECT_EQ(Sp(cj, atom).Dfpp, 0.0f);
        const Species_Factor f =
            Scattering_Factor(cj.job.formf, 1, cj.job.formf.ISPC(atom, 1, 1), 0, true, float(s2), false);
        // The tolerance is relative, since the factors differ in size between elements and angles.
        EXPECT_NEAR(f.f, fe, 2e-5 * fe) << line;
        ++n;
    }
    // Guards against a shortened reference file, with which the loop would pass after checking few
    // rows or none.
    EXPECT_EQ(n, 20);
}

// The listing of each kind of pattern, compared byte for byte.
void Expect_Golden(const std::string& text, const std::string& name) {
    const std::string path = std::string(KORVEL_TEST_DATA) + "/" + name;
    // Binary mode keeps the line endings as they are stored. A file that cannot be opened reads as
    // empty text, so the comparison fails for any listing that is not empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(text, s.str()) << name;
}

TEST(SetScattFactors, ListingsOfEveryKindOfPattern) {
    struct Case {
        const char* golden;
        int job, jbt;
        std::vector<Test_Atom> atoms;
    };
    const std::vector<Case> cases = {
        {"listing_xray.txt", 0, 0, {Atom("Si1", "Si"), Atom("O1", "O"), Atom("C1", "SPHE", 2)}},
        {"listing_electrons.txt", 4, 0, {Atom("Si1", "Si"), Atom("O1", "O")}},
        {"listing_neutrons.txt", 1, 0, {Atom("Si1", "Si"), Atom("O1", "O"), Atom("C1", "SPHE", 2)}},
        {"listing_magnetic.txt", 1, 10, {Atom("Fe1", "MFE3", 1), Atom("O1", "O")}},
        {"listing_multipole.txt", 1, 1, {Atom("Ni1", "MPOL", 1), Atom("Ni2", "MPOL", 1), Atom("Ho3", "MPOL", 1),
                                          Atom("Ni1", "MPOL", 1)}},
    };
    for (const Case& c : cases) {
        Temp_Folder dir("species");
        // A fresh folder and job for each case keep one listing out of the next. Set-up is
        // postponed until `Jbt` is set and the listing is open, since the listing is written
        // during set-up.
        Crystal_Job cj("P 1", c.atoms, {}, c.job, 10, false);
        cj.job.stfac.phase[0].Jbt = c.jbt;
        cj.Open_Listing();
        cj.Set_Up_Species(3);
        Expect_Golden(cj.Listing(), c.golden);
    }
}

}  // namespace
}  // namespace Korvel
