// Chemical formulas by table.
#include <gtest/gtest.h>

#include "pairwell/pairwell_job.hpp"

namespace Pairwell {
namespace {

// Entries stand in the order written and repeats are kept, while the last column counts different
// symbols: CH3COOH gives six entries (C, H, C, O, O, H) but 3 distinct. A group's multiplier goes
// into each of its members, so (NH4)2 yields N 2 and H 8. An empty formula succeeds with no
// entries.
TEST(Formula, TableOfCases) {
    struct Case {
        const char* formula;
        std::vector<std::pair<std::string, float>> entries;
        int distinct;
    } cases[] = {
        {"Ca(OH)2", {{"Ca", 1}, {"O", 2}, {"H", 2}}, 3},
        {"(NH4)2(SO4)", {{"N", 2}, {"H", 8}, {"S", 1}, {"O", 4}}, 4},
        {"(NH4)2SO4", {{"N", 2}, {"H", 8}, {"S", 1}, {"O", 4}}, 4},
        {"CH3COOH", {{"C", 1}, {"H", 3}, {"C", 1}, {"O", 1}, {"O", 1}, {"H", 1}}, 3},
        {"Mg0.5Fe0.5SiO3", {{"Mg", 0.5f}, {"Fe", 0.5f}, {"Si", 1}, {"O", 3}}, 4},
        {"Fe2O3", {{"Fe", 2}, {"O", 3}}, 2},
        {"NACL", {{"N", 1}, {"A", 1}, {"C", 1}, {"L", 1}}, 4},
        {"O0.3333333", {{"O", 0.3333f}}, 1},
        {"CaF2", {{"Ca", 1}, {"F", 2}}, 2},
        {"((Fe999999)999999)", {{"Fe", 999999.0f * 999999.0f}}, 1},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        std::vector<Formula_Entry> e;
        // Starts at -1 so that a parser leaving the count unset fails even for the empty formula,
        // which expects 0.
        int n = -1;
        std::string message;
        ASSERT_TRUE(Parse_Chemical_Formula(c.formula, e, n, message)) << c.formula << message;
        // Stops the test on a length mismatch, because the loop indexes both lists by the same k.
        ASSERT_EQ(e.size(), c.entries.size()) << c.formula;
        for (std::size_t k = 0; k < e.size(); ++k) {
            EXPECT_EQ(e[k].Symbol, c.entries[k].first) << c.formula;
            // Equal to within 4 units in the last place, so O0.3333333 has to come out as 0.3333:
            // the digits past the fourth decimal do not count.
            EXPECT_FLOAT_EQ(e[k].Amount, c.entries[k].second) << c.formula;
        }
        EXPECT_EQ(n, c.distinct) << c.formula;
    }
}

// The last formula multiplies eight factors of 999999, about 1e48, where single precision ends
// near 3.4e38.
TEST(Formula, BadFormulasAreRefused) {
    // Symbols that are no element ("f" is no fluorine), multipliers after a
    // ')' without its '(' (a run of them made an amount infinite), groups
    // never closed, and amounts multiplied beyond single precision.
    for (const char* f : {"2H2O", "Fe1.2.3", "Fe.O", "Na+Cl", "H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H(H", "f",
                          "Ff", "CaFf2", "fe2O3", "H)999999)999999)999999)999999)999999)999999)999999", "Ca(OH)2)3",
                          "Ca(OH", "((((((((H999999)999999)999999)999999)999999)999999)999999)999999)"}) {
        std::vector<Formula_Entry> e;
        int n = 0;
        // Fresh for each formula, so text left by an earlier refusal cannot pass for this one's.
        std::string message;
        EXPECT_FALSE(Parse_Chemical_Formula(f, e, n, message)) << f;
        EXPECT_FALSE(message.empty()) << f;
    }
}

// Each character of the second argument separates fields. A separator at the start leaves an empty
// first field, but one at the end adds none.
TEST(Formula, SplitIntoFields) {
    std::vector<std::string> f;
    Split_Into_Fields("(NH4)2(SO4)", "()", f);
    EXPECT_EQ(f, (std::vector<std::string>{"", "NH4", "2", "SO4"}));
    // The text is a\(b(c: the backslash keeps the first parenthesis within its field and is itself
    // dropped.
    Split_Into_Fields("a\\(b(c", "()", f);
    EXPECT_EQ(f, (std::vector<std::string>{"a(b", "c"}));
    // The vector still holds two fields here, so blank input has to clear it.
    Split_Into_Fields("   ", "()", f);
    EXPECT_TRUE(f.empty());
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

namespace SF = LTCX_Structure_Files;

// Sets three members only; position and Mult keep the defaults of the type.
LTCX_Atom_Lists::Atom_Type Atom(const char* label, const char* symbol, float occ) {
    LTCX_Atom_Lists::Atom_Type a;
    a.Label = label;
    a.Chem_Symbol = symbol;
    a.Occ = occ;
    return a;
}

TEST(Scattering, PowersFormulaAndDensitiesOfAnAtomList) {
    struct Case {
        int radiation;
        const char* label;
        float power;
    } cases[] = {  // neutron lengths in 10^-12 cm
        {0, "Ni1", 28.0f}, {0, "O2-", 8.0f}, {1, "Ni", 1.03f}, {1, "Ti", -0.3438f}, {2, "Ni", 0.0f}};
    // The charge in O2- is not counted: its X-ray power is 8, not 10.
    for (const auto& c : cases) EXPECT_NEAR(Scattering_Power(c.radiation, c.label), c.power, 1e-3) << c.label;
    Atom_List_Type atoms;
    atoms.Atom = {Atom("Fe1", "Fe", 1), Atom("O1", "O", 1), Atom("Fe2", "Fe", 1), Atom("O2", "O", 1), Atom("O3", "O", 1)};
    atoms.N_Atoms = 5;
    std::string formula;
    // Atoms are merged by symbol in order of first appearance, and the second argument multiplies
    // every amount.
    Formula_From_Atoms(atoms, 1, formula);
    EXPECT_EQ(formula, "Fe2.000O3.000");
    Formula_From_Atoms(atoms, 2, formula);
    EXPECT_EQ(formula, "Fe4.000O6.000");
    // 2 Fe and 3 O in 100 A^3: 0.05 atoms/A^3, 1.66058 (2 x 55.845 + 3 x 15.999) / 100 g/cm^3.
    float rho = 0, mass = 0;
    Phase_Densities(atoms, 1, 100.0f, rho, mass);
    EXPECT_NEAR(rho, 0.05, 1e-7);
    EXPECT_NEAR(mass, 1.66058 * (2 * 55.845 + 3 * 15.999) / 100.0, 2e-3);
}

TEST(Scattering, KindsNumberedRowByRowAndAmplitudesSumToOne) {
    SF::File_Lines_Type f;
    // Three atoms: kinds (1,1)=1, (1,2)=2, (1,3)=3, (2,2)=4, (2,3)=5, (3,3)=6; neutrons give Ti a negative length.
    SF::Get_Text_Lines("PATTERN_1\nRADIATION N\nPHASE_1 1.0\nCell 5 5 5 90 90 90\nSpgr P 1\nAtom Ti1 Ti 0 0 0 0.5 1\n"
                       "Atom O1 O 0.5 0 0 0.5 1\nAtom O2 O 0 0.5 0 0.5 1\nEND\n",
                       f, "kinds.lcf");
    Job job;
    std::string message;
    ASSERT_TRUE(Read_LCF_Lines(job, f, message)) << message;
    ASSERT_TRUE(Set_Scattering_Factors(job, message)) << message;
    const Pair_Scatts& t = job.Scatts[0][0];
    ASSERT_EQ(t.Kinds.size(), 6u);
    // Counted from 0, one below the numbers above, and symmetric: (i, j) and (j, i) share a kind.
    const int expect[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(t.Kind[std::size_t(i * 3 + j)], expect[i][j]);
    EXPECT_EQ(t.Kinds[1].Label, "Ti1-O1");
    EXPECT_LT(t.Kinds[1].Amp, 0.0f);
    // The sum over atom pairs of c_i c_j b_i b_j / <b>^2 is 1.
    double sum = 0;
    // Each atom has concentration 1/3, hence the 9. Going over both orders counts each mixed kind
    // twice, as the sum requires.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += t.Kinds[std::size_t(expect[i][j])].Amp / 9.0;
    EXPECT_NEAR(sum, 1.0, 1e-5);
    // Changed in the job after reading, so the refusal comes from Set_Scattering_Factors and not
    // from the reader.
    job.Patterns[0].Radiation = 3;
    EXPECT_FALSE(Set_Scattering_Factors(job, message));
    EXPECT_EQ(message, "Don't understand the radiation type");
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

// Only a dot after the last slash or backslash starts an extension, so the one in dir.v2 stays,
// and a.b.lcf loses just its last part.
TEST(Names, ExtensionOfTheLastComponentOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"data/sample.gr", "data/sample"}, {"sample", "sample"}, {"a.b.lcf", "a.b"}, {"dir.v2/job", "dir.v2/job"},
        {"dir.v2\\job.lcf", "dir.v2\\job"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(Without_Extension(in), out) << in;
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(Names, TimeUnitsByTheNearestWholeSecond) {
    const std::pair<double, const char*> cases[] = {
        {59.4, " seconds"}, {59.6, " minutes"}, {3600.4, " minutes"}, {3600.6, " hours"}, {0.0, " seconds"}};
    for (const auto& [t, unit] : cases) {
        double f = 0;
        std::string u;
        Get_Time_Unit(t, f, u);
        EXPECT_EQ(u, unit) << t;
        // The factor turns seconds into the unit by multiplication.
        EXPECT_DOUBLE_EQ(f, u == " seconds" ? 1.0 : u == " minutes" ? 1.0 / 60 : 1.0 / 3600) << t;
    }
}

}  // namespace
}  // namespace Pairwell
