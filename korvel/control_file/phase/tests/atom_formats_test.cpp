// The atom formats of rigid bodies, modulated magnetic atoms, nuclear-and-
// magnetic atoms, magnetic atoms and the symmetry-mode blocks: round trips
// on phase fixtures, the state left by the writer, values against
// independent geometry, and the messages of broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "control_file/compare_states.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "control_file/phase/tests/phase_reading.hpp"
#include "math/degrees.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/point_sets.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/message_hooks.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/tests/recording.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;

// Holds one job state with its recorded messages. Members are initialised in declaration order, so
// job has to stay above hooks, whose initialiser dereferences it. The constructor body sets the
// single-pattern layout before a test reads anything, matching the one-pattern phase heads that
// Head builds.
struct Test_Job {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Recording_Hooks* hooks = Testing::Record_Messages(*job);
    Test_Job() { job->kvc_frame.Single_Pattern_Layout = true; }
    Job_State& operator*() { return *job; }
    Job_State* operator->() { return job.get(); }
};

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/" + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using Testing::Read_Phases;
using Testing::Report;
using Testing::Write_Phases;

// What the run set-up does to rigid-body angles after reading: radians.
void Angles_To_Radians(Job_State& job) {
    for (int i = 1; i <= job.phase.phase[0].Nat; ++i) {
        std::array<int, 5> slots{};
        const int n = Rigid_Angle_Slots(job, i, slots);
        for (int k = 0; k < n; ++k) {
            float& x = job.atoms.value[Atom_Tables::Index(i, slots[std::size_t(k)])];
            x = float(double(x) * LTCX_Math_General::To_Rad);
        }
    }
}

// A snapshot by value, held apart from the job so that later changes there do not reach it. The
// defaulted comparison goes member by member; of the phase parameters it covers the values and not
// the codes, and a NaN among them would make two equal snapshots differ.
struct Tables_Copy {
    Atom_Tables atoms;
    Phase_Flags phase;
    Symmetry_Modes modes;
    std::vector<float> params;
    std::array<Multipole_Model_Record, N_MULTIPOLE> multipole;
    std::array<Sash_Description, N_SASH> sash;
    explicit Tables_Copy(const Job_State& j)
        : atoms(j.atoms), phase(j.phase), modes(j.modes), params(j.phase_params.value), multipole(j.formf.Multipole),
          sash(j.formf.Sash) {}
    bool operator==(const Tables_Copy&) const = default;
};

// Reads, writes, reads the written text and compares the two states; the
// writer leaves the tables as it found them, and the written text is
// written again unchanged (but after conversions). `radians` applies the set-up's conversion of
// rigid-body angles after each reading.
std::string Round_Trip(const std::string& text, bool radians = false) {
    // The function returns a string, so it has to use EXPECT: the ASSERT macros leave with a plain
    // return, which compiles only in void functions. After a failed reading the remaining steps
    // therefore still run and can add further failures.
    Test_Job a;
    EXPECT_TRUE(Read_Phases(*a, text)) << ::testing::PrintToString(Report());
    if (radians) Angles_To_Radians(*a);
    // Taken after any change to radians, so the comparison below also shows that the writer puts
    // out degrees without converting the tables in place. An angle of 90 is then 1.5708 here and
    // has to be 1.5708 after writing.
    const Tables_Copy before(*a);
    const std::string written = Write_Phases(*a);
    EXPECT_TRUE(Tables_Copy(*a) == before) << "the writer changed the tables";
    Test_Job b;
    EXPECT_TRUE(Read_Phases(*b, written)) << written << ::testing::PrintToString(Report());
    if (radians) Angles_To_Radians(*b);
    EXPECT_EQ(Compare_Job_States(*a, *b), std::vector<std::string>{}) << written;
    // Values converted on reading may print a rounded sign differently.
    if (!radians) {
        EXPECT_EQ(Write_Phases(*b), written);
    }
    return written;
}

float Value(const Job_State& job, int i, int k) { return job.atoms.value[Atom_Tables::Index(i, k)]; }

// ---- rigid bodies ------------------------------------------------------------------

TEST(RigidBodies, EveryKindAndAngleUnitReadsBack) {
    const std::string written = Round_Trip(Fixture("rigid_phase.kvc"), true);
    EXPECT_NE(written.find("!     dist   Bond-ang"), std::string::npos);   // P1 has P6 = 4
}

TEST(RigidBodies, KindsConversionsAndDegrees) {
    Test_Job j;
    ASSERT_TRUE(Read_Phases(*j, Fixture("rigid_phase.kvc"))) << ::testing::PrintToString(Report());
    const Atom_Tables& at = j->atoms;
    // Gives the atom's number from 1, or 0 when no atom has the label. Callers subtract 1 to index
    // the per-atom arrays, so a label asked for here must occur in the fixture.
    auto index = [&](const char* label) {
        for (int i = 1; i <= j->phase.phase[0].Nat; ++i)
            if (at.Label[std::size_t(i - 1)] == label) return i;
        return 0;
    };
    // Free atoms: N_t from P6 rounded (1.6 gives 2, with its betas).
    EXPECT_EQ(at.N_t[std::size_t(index("OW") - 1)], 2);
    EXPECT_FLOAT_EQ(Value(*j, index("OW"), 13), 0.002f);
    EXPECT_EQ(at.N_t[std::size_t(index("Fe") - 1)], 4);
    // Further atoms take DEG and KIND of the atom before them; C11 is one.
    EXPECT_EQ(at.KIND[std::size_t(index("C11") - 1)], 0);
    EXPECT_EQ(at.DEG[std::size_t(index("C11") - 1)], 1);
    EXPECT_FLOAT_EQ(Value(*j, index("C11"), 6), 2.0f);
    // Converted representations, checked against trigonometry.
    struct Case { const char* label; int kind; float s9, s10, s11; };
    // Despite its name, rad is the number of degrees in one radian: 0.5f * rad is 28.65, the angle
    // in degrees that S1 must hold for 0.5 radian.
    const float r2 = std::sqrt(2.0f), rad = 57.29577951308232f;
    // KIND 0 is spherical (r, theta, phi), 1 Cartesian and 2 cylindrical (rho, phi, z). For K1,
    // rho = 2 sin 30 = 1, phi stays 45 and z = 2 cos 30 = 1.732; for Q1, r = sqrt(9 + 16) = 5 and
    // theta = atan(3 / 4) = 36.87. U1 and U2 are held with KIND -5 instead of one of these three.
    for (auto c : {Case{"B1", 1, 3.0f, 4.0f, 0.0f},                               // (5, 90, 53.13) spherical
                   Case{"K1", 2, 1.0f, 45.0f, std::sqrt(3.0f)},                     // (2, 30, 45) spherical
                   Case{"L1", 0, 5.0f, 90.0f, 53.130102f},                          // (3, 4, 0) Cartesian
                   Case{"M1", 2, r2, 45.0f, 2.0f},                                  // (1, 1, 2) Cartesian
                   Case{"Q1", 0, 5.0f, 36.869898f, 90.0f},                          // (3, 90, 4) cylindrical
                   Case{"R1", 1, 0.0f, 2.0f, 1.0f}, Case{"R2", 1, 1.0f, 0.0f, 3.0f}, // radians, cylindrical
                   Case{"S1", 2, 2.0f, 0.5f * rad, 1.0f}, Case{"S2", 2, 1.0f, rad, 0.5f},
                   Case{"U1", -5, 1.0f, 2.0f, 3.0f}, Case{"U2", -5, 4.0f, 5.0f, 6.0f}}) {
        const int i = index(c.label);
        EXPECT_EQ(at.KIND[std::size_t(i - 1)], c.kind) << c.label;
        EXPECT_NEAR(Value(*j, i, 9), c.s9, 2e-4) << c.label;
        EXPECT_NEAR(Value(*j, i, 10), c.s10, 2e-4) << c.label;
        EXPECT_NEAR(Value(*j, i, 11), c.s11, 2e-4) << c.label;
        EXPECT_GE(at.DEG[std::size_t(i - 1)], 1) << c.label;
    }
    // DEG -1: the group angles come in radians and are kept in degrees.
    EXPECT_NEAR(Value(*j, index("S1"), 7), 90.0f, 1e-3);
    EXPECT_NEAR(Value(*j, index("S1"), 15), 0.1f * rad, 1e-4);
    EXPECT_NEAR(Value(*j, index("R1"), 8), 0.25f * rad, 1e-4);
    // DEG 0 keeps its values and its unit.
    EXPECT_EQ(at.DEG[std::size_t(index("W1") - 1)], 0);
    EXPECT_FLOAT_EQ(Value(*j, index("W1"), 10), 0.3f);
}

TEST(RigidBodies, SphericalAndCylindricalConversions) {
    using namespace LTCX_Math_3D;
    EXPECT_EQ(LTCX_Math_General::To_Deg, 57.29577951308232);
    float r = 0, theta = 0, phi = 0;
    // theta is measured from the z axis and phi from x towards y: the point lies in the xy plane,
    // so theta = 90, and phi = atan(4 / 3) = 53.13.
    Get_Spheric_Coord_Sp({3.0f, 4.0f, 0.0f}, r, theta, phi, "D");
    EXPECT_NEAR(r, 5.0f, 1e-6);
    EXPECT_NEAR(theta, 90.0f, 1e-4);
    EXPECT_NEAR(phi, 53.1301f, 1e-4);
    // Round trips through both representations, degrees and radians.
    for (const LTCX_Math::Vec3<double> x : {LTCX_Math::Vec3<double>{0.3, -0.7, 0.2}, {-1.5, 0.25, -2.0}, {0.0, 2.0, 1.0}})
        for (const char* mode : {"D", ""}) {
            // The first two points lie in the fourth and second quadrants of the xy plane, where
            // phi depends on the signs of both x and y. The third has x = 0, where a plain atan(y
            // / x) would divide by zero.
            LTCX_Math::Vec3<double> y{};
            double a = 0, b = 0, c = 0;
            Get_Spheric_Coord_Dp(x, a, b, c, mode);
            Get_Cart_From_Spher_Dp(a, b, c, y, mode);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(y[std::size_t(k)], x[std::size_t(k)], 1e-6);
            Get_Cylindr_Coord_Dp(x, a, b, c, mode);
            Get_Cart_From_Cylin_Dp(a, b, c, y, mode);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(y[std::size_t(k)], x[std::size_t(k)], 1e-6);
        }
}

// ---- modulated, nuclear-and-magnetic and magnetic atoms ---------------------------

TEST(MagneticAtoms, EveryFormatReadsBack) {
    Round_Trip(Fixture("modulated_phase.kvc"));
    Round_Trip(Fixture("nucmag_phase.kvc"));
    // The fixture holds two phases and Round_Trip reads without a phase count, so the text is cut
    // at the title of the second phase and each part goes through on its own.
    // MomentMarksAndWarnings reads both together with a count of 2.
    Round_Trip(Fixture("magnetic_phases.kvc").substr(0, Fixture("magnetic_phases.kvc").find("Cone Jbt 5")));
    Round_Trip(Fixture("magnetic_phases.kvc").substr(Fixture("magnetic_phases.kvc").find("Cone Jbt 5")));
}

TEST(MagneticAtoms, ModulatedComponentsAndMarks) {
    Test_Job j;
    ASSERT_TRUE(Read_Phases(*j, Fixture("modulated_phase.kvc"))) << ::testing::PrintToString(Report());
    const Atom_Tables& at = j->atoms;
    EXPECT_EQ(at.Label[0], "Mn1abc");   // six characters read back
    EXPECT_EQ(at.Nki[5], 6);
    // Component j of an atom is in slots 7j+12 to 7j+18: the sixth ends at 60.
    EXPECT_FLOAT_EQ(Value(*j, 6, 54), 6.0f);
    EXPECT_FLOAT_EQ(Value(*j, 6, 60), 6.5f);
    EXPECT_FLOAT_EQ(at.code[Atom_Tables::Index(6, 60)], 101.0f);
    EXPECT_EQ(at.Dvek[Atom_Tables::Component_Index(5, 5)], 2);
    // N_type 3: moment and betas; 5: form factor and betas.
    EXPECT_FLOAT_EQ(Value(*j, 2, 13), 0.001f);
    // Slot 32 is also the last slot of Fourier component 2 (7 * 2 + 18), which is why form-factor
    // lines and Nki > 0 cannot share an atom; EachMessageNamesItsLine checks the refusal. The
    // betas end at slot 18, one below the first component's start at 19.
    EXPECT_FLOAT_EQ(Value(*j, 9, 32), 14.0f);
    EXPECT_FLOAT_EQ(Value(*j, 9, 18), 0.0003f);
    const Phase_Entry& ph = j->phase.phase[0];
    EXPECT_EQ(ph.Vek_In_Use, (std::vector<int>{1, 1}));        // Vek 0 counts as 1
    EXPECT_EQ(ph.Dvek_In_Use, (std::vector<int>{1, 1, 1}));   // 0 for the phase, then Dvek 1 and 2
}

TEST(MagneticAtoms, NuclearAndMagneticModels) {
    Test_Job j;
    ASSERT_TRUE(Read_Phases(*j, Fixture("nucmag_phase.kvc"))) << ::testing::PrintToString(Report());
    const Formf_Tables& f = j->formf;
    ASSERT_EQ(f.N_Multipole, 5);
    EXPECT_EQ(f.Multipole[0].Radial, (std::array<int, 6>{2, 2, 3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(f.Multipole[0].Angle, 45.0f);
    EXPECT_TRUE(f.Multipole[1].Axes_From_Atoms);
    EXPECT_EQ(f.Multipole[1].Frame, "1   2  Cu1     O1      Fe1     Fe2");
    EXPECT_EQ(f.Multipole[2].Axis, (std::array<float, 3>{0, 0, 1}));   // a zero axis becomes z
    EXPECT_EQ(f.N_Sash, 1);
    // Spc is the record's number.
    EXPECT_EQ(j->atoms.Spc[6], 2);
    EXPECT_EQ(j->atoms.Spc[10], 1);
    EXPECT_EQ(j->atoms.Comment_Text[0], "# CONN O   Fe");
    const std::string written = Round_Trip(Fixture("nucmag_phase.kvc"));
    // N_type -3 is written with its moment line, -5 with its model lines.
    EXPECT_NE(written.find("   4.00000   5.00000   6.00000"), std::string::npos) << written;
    EXPECT_NE(written.find("\n 30.0000    0.0000  0.0000  1.0000\n"), std::string::npos) << written;
    EXPECT_NE(written.find("! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame\n"
                           "1   2  Cu1     O1      Fe1     Fe2\n"),
              std::string::npos);
}

TEST(MagneticAtoms, MomentMarksAndWarnings) {
    const std::string magnetic = Fixture("magnetic_phases.kvc");
    Test_Job j;
    ASSERT_TRUE(Read_Phases(*j, magnetic, 2)) << ::testing::PrintToString(Report());
    EXPECT_EQ(j->phase.phase[0].Vek_In_Use, (std::vector<int>{1, 1}));
    // Without propagation vectors Vek reads as 0 and marks vector 1.
    EXPECT_EQ(j->atoms.Vek[2], 0);
    EXPECT_EQ(j->phase.phase[1].Vek_In_Use, (std::vector<int>{1}));
    EXPECT_EQ(j->atoms.N_t[0], 1);
    EXPECT_FLOAT_EQ(Value(*j, 1, 12), 0.25f);   // MagPh, last on the second line
    EXPECT_FLOAT_EQ(Value(*j, 1, 15), 0.003f);
    EXPECT_TRUE(j.hooks->messages.empty());
    // A component above 14: a warning for Jbt 1 and 15, none for -1 and -15.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string jbt1 = replaced(magnetic.substr(0, magnetic.find("Cone Jbt 5")), "   1.000   2.000   3.000",
                                      "  15.000   2.000   3.000");
    const std::string mod = replaced(Fixture("modulated_phase.kvc"), "   1.00000   2.00000   3.00000   0.50000",
                                     "   1.00000  15.20000   3.00000   0.50000");
    struct Case { std::string text; std::size_t warnings; };
    // Each text runs twice, the second time with the sign of Jbt turned. The moment stays above 14
    // in both, 15 in jbt1 and 15.2 in mod, so the drop from one warning to none is due to the sign
    // alone.
    for (const Case& c : {Case{jbt1, 1}, Case{replaced(jbt1, "0.0 0.0 0.0   1   0", "0.0 0.0 0.0  -1   0"), 0},
                          Case{mod, 1}, Case{replaced(mod, "0.0 0.0 0.0  15   0", "0.0 0.0 0.0 -15   0"), 0}}) {
        Test_Job k;
        ASSERT_TRUE(Read_Phases(*k, c.text)) << c.text << ::testing::PrintToString(Report());
        EXPECT_EQ(k.hooks->messages.size(), c.warnings) << c.text << ::testing::PrintToString(k.hooks->messages);
        for (const std::string& m : k.hooks->messages)
            EXPECT_EQ(m, std::string(" Warning!!, Some magnetic moment component of atom ") +
                             (c.text == mod ? "Mn1abc" : "Fe1   ") + " exceeds 14 muB!");
    }
}

TEST(MagneticAtoms, ValuesWiderThanTheirColumnsReadBack) {
    // Asterisks would not read back: a wide value takes the columns it needs.
    std::string text = Fixture("nucmag_phase.kvc");
    const std::string from = "   8.00000   9.00000  10.00000\n";
    // 123456.50000 takes 12 characters where its neighbours fill columns of 10, so the rest of the
    // line moves right and has to be read by blanks rather than by column. 123456.5 is exact in a
    // float, so it prints with no stray digits.
    text.replace(text.find(from), from.size(), "   8.00000 123456.5  10.00000\n");
    const std::string mag = "O1     O         0  0";
    text.replace(text.find(mag), mag.size(), "O1     O    123456  0");
    const std::string written = Round_Trip(text);
    EXPECT_NE(written.find("   8.00000 123456.50000  10.00000"), std::string::npos) << written;
    EXPECT_NE(written.find("O1     O       123456  0"), std::string::npos) << written;
}

// ---- symmetry modes ----------------------------------------------------------------

// The mode blocks of phase `p` read directly, with the Jbt given; the line
// after them must still be there for the next reader.
bool Read_Modes(Job_State& job, const std::string& text, int jbt, int p = 1) {
    std::istringstream in(text + "NEXT 1\n");
    Kvc_Lines lines(in, "test.kvc");
    // FindFMT_State is shared between readings, so it is cleared first; a code left by an earlier
    // failed case would make this reading look failed.
    FindFMT_State = {};
    job.stfac.phase[std::size_t(p - 1)].Jbt = jbt;
    READ_KVC_MODES(job, lines, p);
    if (FindFMT_State.code != 0) return false;
    std::string word;
    int one = 0;
    // Reached only after a successful reading. The reader looks ahead for optional lines such as
    // OA_MODES, and a line it takes and does not give back would make NEXT disappear.
    EXPECT_TRUE(lines.Items("4i", word, one)) << text;
    EXPECT_EQ(word, "NEXT") << text;
    return true;
}

// a_modes is put straight after the keyword, so it can carry flags and even a further line such as
// Max_Amplitude. n must equal the count that a_modes begins with: fewer amplitude lines would let
// the reader run on into the text that follows.
std::string Modes_Text(const std::string& a_modes, int n, const std::string& between = "") {
    std::string t = "V_MODES    1\n   1  Ti1     GM4-          0.000000  0.000000  1.000000    0.500000\n" + between +
                    "A_MODES " + a_modes + "\n";
    for (int k = 1; k <= n; ++k) t += "      A" + std::to_string(k) + "   0.100000   0.000000\n";
    return t;
}

TEST(SymmetryModes, PhaseWithModesReadsBack) {
    const std::string written = Round_Trip(Fixture("mode_phase.kvc"));
    Test_Job j;
    ASSERT_TRUE(Read_Phases(*j, Fixture("mode_phase.kvc")));
    const Phase_Modes& pm = j->modes.phase[0];
    EXPECT_TRUE(j->modes.Symmetry_Modes_Present);
    EXPECT_EQ(pm.N_scalar_amplitudes, 2);
    // Furth counts the amplitudes of all blocks: 3 from A_MODES and 2 scalar ones make 5.
    // N_phase_params is 97 more, 102 here, and OptionalLinesAndMagneticBlocks has 4 with 101.
    EXPECT_EQ(j->phase.phase[0].Furth, 5);
    EXPECT_EQ(j->phase.phase[0].N_phase_params, 102);
    EXPECT_FLOAT_EQ(j->phase.phase[0].Max_Amplitude, 1.5f);
    EXPECT_TRUE(pm.Scalar_Amplitudes_Refined);
    EXPECT_FLOAT_EQ(j->phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(1), 1)], 0.125f);
    // Amplitude(4) is the first scalar amplitude, following the 3 of A_MODES. Its non-zero code
    // goes with Scalar_Amplitudes_Refined being true, and its label is at index 3, since the
    // labels count from 0.
    EXPECT_FLOAT_EQ(j->phase_params.code[Phase_Params::Index(1, Phase_Slot::Amplitude(4), 1)], 31.0f);
    EXPECT_EQ(pm.Further_Param_Labels[3], "O1");
    EXPECT_EQ((std::vector<int>(pm.Mode_Output_Flags.begin(), pm.Mode_Output_Flags.begin() + 3)), (std::vector<int>{1, 0, 1}));
    EXPECT_NE(written.find("A_MODES    3      1  0  1\nMax_Amplitude    1.5000\n"), std::string::npos) << written;
}

TEST(SymmetryModes, PhaseWithoutAtomsKeepsItsModes) {
    std::string text = Fixture("mode_phase.kvc");
    // Nat changes from 2 to 0 within its four columns, and the atom lines are cut out as well,
    // because a count that disagrees with the lines would leave atom lines where the mode blocks
    // are expected.
    text.replace(text.find("   2   0   0 0.0"), 4, "   0");
    const std::size_t from = text.find("Ti1    TI"), to = text.find("! Polarisation");
    text.erase(from, to - from);
    EXPECT_NE(Round_Trip(text).find("V_MODES    3"), std::string::npos);
}

TEST(SymmetryModes, FlagFormsReadAndWriteBack) {
    struct Case { std::string line; int n; std::vector<int> flags; };
    const std::vector<int> all_m1(12, -1), all_1(12, 1), all_0(12, 0);
    // Compact form of 3 -3 5 -7: the 3 tells how many entries follow, and each entry names a mode,
    // with flag 1 if positive and 0 if negative. Modes 3, 5 and 7 thus get 0, 1 and 0, at indices
    // 2, 4 and 6, and the others keep -1.
    std::vector<int> compact(12, -1);
    compact[2] = 0, compact[4] = 1, compact[6] = 0;
    // Plain form: the numbers are the flags themselves and modes without one get 0. The 2 is read
    // as a flag here although two numbers follow it, unlike the 3 of the compact form.
    std::vector<int> plain{2, -3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // No flags at all mean -1 for each mode; a single number equal to the count means 1 for all,
    // and its negative 0 for all, so 12 12 and 12 -12 are not lists. For one mode, 2 differs from
    // the count and is a plain flag.
    for (const Case& c : {Case{"  12", 12, all_m1}, Case{"  12   12", 12, all_1}, Case{"  12  -12", 12, all_0},
                          Case{"  12    2 -3  5", 12, plain}, Case{"  12    3 -3  5 -7", 12, compact},
                          Case{"   3   -3", 3, {0, 0, 0}}, Case{"   3   -1 -1 -1", 3, {-1, -1, -1}},
                          Case{"   3    1  0  1", 3, {1, 0, 1}}, Case{"   2    1  0", 2, {1, 0}},
                          Case{"   1    2", 1, {2}}, Case{"   1", 1, {-1}}}) {
        Test_Job a;
        ASSERT_TRUE(Read_Modes(*a, Modes_Text(c.line, c.n), 6)) << c.line << ::testing::PrintToString(Report());
        const auto& f = a->modes.phase[0].Mode_Output_Flags;
        EXPECT_EQ(std::vector<int>(f.begin(), f.begin() + c.n), c.flags) << c.line;
        std::ostringstream out;
        WRITE_KVC_MODES(*a, out, 1);
        Test_Job b;
        ASSERT_TRUE(Read_Modes(*b, out.str(), 6)) << out.str() << ::testing::PrintToString(Report());
        // States are compared, not text, so the writer may choose any form that reads back to the
        // same flags.
        EXPECT_TRUE(b->modes == a->modes) << c.line << "\n" << out.str();
        EXPECT_TRUE(b->phase_params == a->phase_params) << c.line;
    }
}

TEST(SymmetryModes, OptionalLinesAndMagneticBlocks) {
    // O_MODES without OA_MODES: the line after the amplitudes is the next reader's.
    const std::string occupational = "O_MODES 1\n   1  Ti1     GM1+           0.100000\n";
    Test_Job a;
    ASSERT_TRUE(Read_Modes(*a, Modes_Text("   2", 2, "! comment\n" + occupational), 6)) << ::testing::PrintToString(Report());
    EXPECT_EQ(a->modes.phase[0].N_scalar_modes, 1);
    EXPECT_EQ(a->modes.phase[0].N_scalar_amplitudes, 0);
    std::ostringstream out;
    WRITE_KVC_MODES(*a, out, 1);
    EXPECT_EQ(out.str().find("OA_MODES"), std::string::npos);
    Test_Job b;
    ASSERT_TRUE(Read_Modes(*b, out.str(), 6));
    EXPECT_TRUE(b->modes == a->modes);
    // Without O_MODES, comments before A_MODES; an unreadable Max_Amplitude is 2.
    Test_Job c;
    ASSERT_TRUE(Read_Modes(*c, Modes_Text("   1\nMAX_AMPLITUDE  x", 1, "! comment\n!\n"), 6));
    EXPECT_EQ(c->modes.phase[0].N_scalar_modes, 0);
    EXPECT_TRUE(c->modes.phase[0].Max_Amplitude_Given);
    EXPECT_FLOAT_EQ(c->phase.phase[0].Max_Amplitude, 2.0f);
    // Jbt -6: magnetic vectors and amplitudes after the ordinary ones.
    const std::string magnetic =
        "V_MODES 1\n   1  Ti1     GM4-          0.000000  0.000000  1.000000    0.500000\n"
        "M_MODES 2\n   1  Ti1     mGM1          1.000000  0.000000  0.000000    1.000000\n"
        "   2  Ti1     mGM2          0.000000  1.000000  0.000000    1.000000\n" + occupational +
        "A_MODES 1\n      A1   0.100000   0.000000\n"
        "MA_MODES 2\nMax_Amplitude 3.0\n      M1   2.500000   11.000000\n      M2   0.000000   0.000000\n"
        "OA_MODES 1\n      O1   0.050000   0.000000\n";
    Test_Job m;
    ASSERT_TRUE(Read_Modes(*m, magnetic, -6)) << ::testing::PrintToString(Report());
    const Phase_Modes& pm = m->modes.phase[0];
    // Amplitudes are numbered through the blocks: A1 is 1, M1 and M2 are 2 and 3, O1 is 4. That
    // makes Furth 1 + 2 + 1 = 4 and explains the indices used for the values below.
    EXPECT_EQ(m->phase.phase[0].Furth, 4);
    EXPECT_EQ(m->phase.phase[0].N_phase_params, 101);
    EXPECT_TRUE(pm.Magnetic_Amplitudes_Refined);
    EXPECT_FALSE(pm.Scalar_Amplitudes_Refined);
    EXPECT_FLOAT_EQ(pm.Max_Magnetic_Amplitude, 3.0f);
    EXPECT_FLOAT_EQ(m->phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(2), 1)], 2.5f);
    EXPECT_FLOAT_EQ(m->phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(4), 1)], 0.05f);
    std::ostringstream mo;
    WRITE_KVC_MODES(*m, mo, 1);
    Test_Job n;
    ASSERT_TRUE(Read_Modes(*n, mo.str(), -6)) << mo.str();
    EXPECT_TRUE(n->modes == m->modes) << mo.str();
    EXPECT_TRUE(n->phase_params == m->phase_params);
}

// ---- errors ------------------------------------------------------------------------

// A phase head of one pattern: Nat, Jbt, Nvk, then the space group.
std::string Head(int nat, int jbt, int nvk = 0) {
    char b[160];
    std::snprintf(b, sizeof b, "Name\n%4d   0   0 0.0 0.0 0.0%4d   0   0   0   0          0.000%4d   5   0\nP 1\n", nat, jbt, nvk);
    return b;
}

TEST(AtomFormatErrors, EachMessageNamesItsLine) {
    struct Case { std::string text; std::vector<std::string> lines; };
    const std::string first_atom =
        "C1     C       0.10000  0.20000  0.30000  0.50000  1.00000  0.00000   30.000   45.000  0\n"
        "                 0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    const std::string mod_atom = "Mn1    MMN2      1  1    0.1   0.2   0.3   0.5   1.0    1    1\n";
    const std::string mod_codes = "   0.0 0.0 0.0 0.0 0.0\n";
    const std::string moment = "   1.0 2.0 3.0 0.0 0.0 0.0 0.0\n   0 0 0 0 0 0 0\n";
    std::string multipoles = Head(51, 10);
    for (int k = 1; k <= 51; ++k)
        multipoles += "Co" + std::to_string(k) + "   DIPO  0 0 0.1 0.2 0.3 0.5 1.0 4 1\n 0 0 0 0 0\n" +
                      " 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 2 2\n 30.0 0.0 0.0 1.0\n";
    const std::string place = " => Control file: test.kvc, line ";
    // Line numbers follow from the parts: the head is 1 to 3; a rigid atom has its two lines at 4
    // and 5 and the group line at 6; a modulated atom has 4 and 5, its moment 6 and 7, and its
    // first Fourier component starts at 8.
    const Case cases[] = {
        {Head(1, 4) + first_atom + "    1.5 60.0 30.0 0.25 0.25 0.25 10.0 0.0 1 4\n",
         {" KIND =   4 of the rigid group C1: allowed 0 to 3, or -1, -2, -10, -12, -20, -21 to convert. Phase:   1",
          place + "6"}},
        {Head(1, 4) + first_atom + "    1.5 60.0 30.0 0.25 0.25 0.25 10.0 0.0 1 -22\n",
         {" KIND = -22 of the rigid group C1: allowed 0 to 3, or -1, -2, -10, -12, -20, -21 to convert. Phase:   1",
          place + "6"}},
        {Head(1, 4) + "C2     C       0.1 0.2 0.3 0.5 1.0 1 0 0 0\n",
         {" Atom C2 continues a rigid group, but no group was opened before it (the first atom of a group has the "
          "number 1). Phase:   1",
          place + "4"}},
        {Head(1, 15, 2) + "Mn1    MMN2      1  1    0.1   0.2   0.3   0.5   1.0    1    7\n",
         {" Nki =   7 of atom Mn1: at most 6 further Fourier components. Phase:   1", place + "4"}},
        {Head(1, 15, 2) + "Mn1    MMN2      1  3    0.1   0.2   0.3   0.5   1.0    1    1\n",
         {" Vek =   3 of atom Mn1 is not a propagation vector of phase  1 (Nvk =  2)", place + "4"}},
        {Head(1, 15, 2) + mod_atom + mod_codes + moment + " 0.1 0.2 0.3 0 0 0 0.5 1 5\n 0 0 0 0 0 0 0\n",
         {" Dvek =   5 of atom Mn1 is not a propagation vector of phase  1 (Nvk =  2)", place + "8"}},
        {Head(1, 15, 2) + "Fe1    FE3       1  1    0.1   0.2   0.3   0.5   1.0    4    1\n",
         {" Atom Fe1: N_type  4 (form-factor lines) and Nki > 0 use the same parameters. Phase:   1", place + "4"}},
        {Head(1, 1, 2) + "Fe1    MFE3  1  3  0.1 0.2 0.3 0.5 1.0 1.0 2.0 3.0\n",
         {" Vek =   3 of atom Fe1 is not a propagation vector of phase  1 (Nvk =  2)", place + "4"}},
        // A negative Vek needs both vectors of its pair: v + 1 beyond Nvk 2,
        // v beyond the one vector given as Nvk -1.
        {Head(1, 1, 2) + "Fe1    MFE3  1 -2  0.1 0.2 0.3 0.5 1.0 1.0 2.0 3.0\n",
         {" Vek =  -2 of atom Fe1 is not a propagation vector of phase  1 (Nvk =  2)", place + "4"}},
        {Head(1, 1, -1) + "Fe1    MFE3  1 -2  0.1 0.2 0.3 0.5 1.0 1.0 2.0 3.0\n",
         {" Vek =  -2 of atom Fe1 is not a propagation vector of phase  1 (Nvk = -1)", place + "4"}},
        {Head(1, 15, 2) + mod_atom + mod_codes + moment + " 0.1 0.2 0.3 0 0 0 0.5 1 -1\n 0 0 0 0 0 0 0\n",
         {" Dvek =  -1 of atom Mn1 is not a propagation vector of phase  1 (Nvk =  2)", place + "8"}},
        {multipoles,
         {" Too many multipole form-factor atoms: at most 50 in all phases. Phase:   1", place + "404"}},
    };
    for (const Case& c : cases) {
        Test_Job j;
        EXPECT_FALSE(Read_Phases(*j, c.text));
        EXPECT_EQ(Report(), c.lines) << c.text.substr(0, 300);
    }
}

TEST(AtomFormatErrors, DensityModelsOutsideTheirRadialFunctions) {
    struct Case { std::string typ, values, radial, line; };
    const std::string place = " => Control file: test.kvc, line ";
    // The 0 of the second case is the seventh value, and these values start at slot 19, which
    // gives parameter 25. In the exponent line a negative number is a Slater power, so -6 is n =
    // 6, while 12 is a hydrogen-like n.
    const Case cases[] = {
        {"OCTU", " 1 2 3 4 5 6 7\n", "", " => Atom Co1 (OCTU): no form-factor model is available for OCTU"},
        {"DIPO", " 1 2 3 4 5 6 0\n", " 2 2\n", " => Atom Co1 (DIPO): exponent (Zeff) smaller or equal zero in parameter 25"},
        {"DIPO", " 1 2 3 4 5 6 7\n", " 2 -6\n", " => Atom Co1 (DIPO): Slater power n outside 0..5: 6"},
        {"DIPO", " 1 2 3 4 5 6 7\n", " 2 12\n", " => Atom Co1 (DIPO): hydrogen-like n outside 2..11: 12"},
    };
    for (const Case& c : cases) {
        const std::string text = Head(1, 10) + "Co1   " + c.typ + "  0 0 0.1 0.2 0.3 0.5 1.0 4 1\n 0 0 0 0 0\n" + c.values +
                                 " 0 0 0 0 0 0 0\n 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n" + c.radial +
                                 (c.radial.empty() ? "" : " 30.0 0.0 0.0 1.0\n");
        Test_Job j;
        EXPECT_FALSE(Read_Phases(*j, text));
        EXPECT_EQ(Report(), (std::vector<std::string>{c.line, place + (c.radial.empty() ? "9" : "11")})) << text;
    }
}

// Slater powers too low for the orders a model transforms them at are
// refused; the lowest power each order takes is read. Each group: values,
// then codes; the exponent line; then the frame.
TEST(AtomFormatErrors, SlaterPowersBelowTheOrdersOfTheirTransforms) {
    struct Case { std::string typ; std::vector<std::string> groups; std::string powers, refusal; };
    const std::string v = " 1 2 3 4 5 6 7\n", z = " 0 0 0 0 0 0 0\n";
    const std::string who = " => Atom Co1 (";
    const std::vector<std::string> mult = {v + z, v + z, v + z, v + z, v + z};
    // Zed(4) (slot 50) zero and fixed, then refined; the order-4 populations
    // (slots 41..49) zero and fixed with a positive Zed(4), then one refined.
    std::vector<std::string> mult_off = mult, mult_off_coded = mult, mult_empty = mult, mult_empty_coded = mult;
    // Group 5 starts at slot 19 + 4 * 7 = 47, so its fourth number is slot 50. Zero with code 0,
    // order 4 stays off and n4 may be 0; with code 11 refinement could move the exponent off zero,
    // so n4 is checked.
    mult_off[4] = " 1 2 3 0 5 6 7\n" + z;
    mult_off_coded[4] = " 1 2 3 0 5 6 7\n 0 0 0 11 0 0 0\n";
    // Group 4 starts at slot 40, so its leading 1 lies outside the order-4 populations and slots
    // 41 to 46 are zero; the first three numbers of group 5 are 47 to 49. In the coded variant, 21
    // stands at slot 48 and brings the check back.
    mult_empty[3] = " 1 0 0 0 0 0 0\n" + z;
    mult_empty[4] = " 0 0 0 4 5 6 7\n" + z;
    mult_empty_coded[3] = mult_empty[3];
    mult_empty_coded[4] = " 0 0 0 4 5 6 7\n 0 21 0 0 0 0 0\n";
    // An empty refusal means the text must be read. The cases lie on both sides of the limits:
    // QUAD takes n = 2 at order 4, HXAP 3 at order 6, DISP np 1 at order 2, and MULT takes order
    // minus one, so 1, 2 and 3 for n2, n3 and n4. Positive QUAD numbers are not Slater powers and
    // escape the limit.
    const Case cases[] = {
        {"DIPO", {v + z, v + z}, " 2 -1", ""},
        {"QUAD", {v + z, v + z}, " 2 -1", "QUAD): Slater power n below 2 for the order-4 radial integral: 1"},
        {"QUAD", {v + z, v + z}, " 2 -2", ""},
        {"QUAD", {v + z, v + z}, " 2 1", ""},   // tabulated
        {"QUAD", {v + z, v + z}, " 2 3", ""},   // hydrogen-like 3d
        {"HXAP", {v + z, v + z, v + z}, " 2 -1", "HXAP): Slater power n below 3 for the order-6 radial integral: 1"},
        {"HXAP", {v + z, v + z, v + z}, " 2 -2", "HXAP): Slater power n below 3 for the order-6 radial integral: 2"},
        {"HXAP", {v + z, v + z, v + z}, " 2 -3", ""},
        {"DISP", {v + z, v + z}, " 0 1 -1", "DISP): Slater power np below 1 for the order-2 radial integral: 0"},
        {"DISP", {v + z, v + z}, " 1 0 -1", ""},
        {"DISP", {v + z, v + z}, " 2 2 1", ""},   // hydrogen-like 2p and 2s
        {"MULT", mult, "  0  0  0  0  4  4", "MULT): Slater power n2 below 1 for the order-2 radial integral: 0"},
        {"MULT", mult, "  0  0  0  1  4  4", ""},
        {"MULT", mult, "  0  0  0  1  1  4", "MULT): Slater power n3 below 2 for the order-3 radial integral: 1"},
        {"MULT", mult, "  0  0  0  1  2  4", ""},
        {"MULT", mult, "  0  0  0  1  2  2", "MULT): Slater power n4 below 3 for the order-4 radial integral: 2"},
        {"MULT", mult, "  0  0  0  1  2  3", ""},
        {"MULT", mult_off, "  0  0  0  1  2  0", ""},
        {"MULT", mult_off_coded, "  0  0  0  1  2  0", "MULT): Slater power n4 below 3 for the order-4 radial integral: 0"},
        {"MULT", mult_empty, "  0  0  0  1  2  0", ""},
        {"MULT", mult_empty_coded, "  0  0  0  1  2  0",
         "MULT): Slater power n4 below 3 for the order-4 radial integral: 0"},
    };
    for (const Case& c : cases) {
        std::string text = Head(1, 10) + "Co1   " + c.typ + "  0 0 0.1 0.2 0.3 0.5 1.0 4 1\n 0 0 0 0 0\n";
        for (const std::string& g : c.groups) text += g;
        text += c.powers + "\n 30.0 0.0 0.0 1.0\n";
        Test_Job j;
        if (c.refusal.empty()) {
            EXPECT_TRUE(Read_Phases(*j, text)) << text << ::testing::PrintToString(Report());
            continue;
        }
        EXPECT_FALSE(Read_Phases(*j, text));
        // Head 3, atom 2, two lines per group, exponents and frame: 7 + 2 * 2 = 11 for QUAD and 7
        // + 2 * 5 = 17 for MULT. The refusal thus comes with the atom's last line.
        const std::string line = " => Control file: test.kvc, line " + std::to_string(7 + 2 * int(c.groups.size()));
        EXPECT_EQ(Report(), (std::vector<std::string>{who + c.refusal, line})) << text;
    }
}

TEST(AtomFormatErrors, ModeBlockMessages) {
    struct Case { std::string text; int jbt; std::vector<std::string> last; };
    std::string many = Modes_Text("1704", 1704);
    const Case cases[] = {
        {"V_MODES 0\n", 6, {" Number of vector modes equal to ZERO !", " => Control file: test.kvc, line 1"}},
        {"V_MODES 2\n   1  Ti1     GM4-   0.0 0.0 1.0 0.5\nA_MODES 1\n", 6,
         {" => Control file: test.kvc, line 3", " Is the number of given polarisation vectors correct? Reading pol.vec. #      2"}},
        {"V_MODES 1\n   1  Ti1     GM4-   0.0 0.0 1.0 0.5\n", 6,
         {" End of the control file while looking for the O_MODES or A_MODES line", " => Control file: test.kvc, line 2"}},
        {"V_MODES 1\n   1  Ti1     GM4-   0.0 0.0 1.0 0.5\nO_MODES x\n", 6,
         {" Error reading he number of scalar modes     0", " => Control file: test.kvc, line 3"}},
        {many, 6, {" Too many amplitudes ! Maximum number:   1703", " => Control file: test.kvc, line 1707"}},
        // A mode that names no atom or no representation (a line cut short)
        // could not be written back in its columns.
        {"V_MODES 1\n   1\nA_MODES 0\n", 6,
         {" A mode line without its atom or its irreducible representation", " => Control file: test.kvc, line 2",
          " Is the number of given polarisation vectors correct? Reading pol.vec. #      1"}},
        {"V_MODES 1\n   1  Ti1     GM4-   0.0 0.0 1.0 0.5\nO_MODES 1\n   1  Ti1\nA_MODES 0\n", 6,
         {" A mode line without its atom or its irreducible representation", " => Control file: test.kvc, line 4",
          " Is the number of given scalar modes correct? Reading scalar mode: #      1"}},
    };
    for (const Case& c : cases) {
        Test_Job j;
        // READ_KVC_MODES is called directly and not through Read_Modes, which appends a NEXT line;
        // the case that looks for the end of the file needs a text that really ends.
        std::istringstream in(c.text);
        Kvc_Lines lines(in, "test.kvc");
        FindFMT_State = {};
        j->stfac.phase[0].Jbt = c.jbt;
        READ_KVC_MODES(*j, lines, 1);
        EXPECT_NE(FindFMT_State.code, 0);
        const std::vector<std::string> r = Report();
        ASSERT_GE(r.size(), c.last.size());
        EXPECT_EQ(std::vector<std::string>(r.end() - std::ptrdiff_t(c.last.size()), r.end()), c.last)
            << c.text.substr(0, 200) << ::testing::PrintToString(r);
    }
    // A later phase may not have more vectors than the phase before it.
    Test_Job two;
    two->modes.phase[0].N_vector_modes = 1;
    EXPECT_FALSE(Read_Modes(*two, Modes_Text("1", 1).replace(0, 12, "V_MODES    2\n   2  O1 X5+ 1.0 0.0 0.0 1.0\n"), 6, 2));
    EXPECT_EQ(Report(), (std::vector<std::string>{
                            " Allocation problem: The first phase must have the highest number of modes!",
                            " Change the order of phases in order to have N_vector_modes(Phase-1) > N_vector_modes(Phase-n)",
                            " => Control file: test.kvc, line 1"}));
}

}  // namespace
}  // namespace Korvel
