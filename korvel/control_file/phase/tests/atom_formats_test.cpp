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
#include "math/degrees.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/point_sets.hpp"
#include "run/job_state.hpp"
#include "run/tests/recording.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;

struct Test_Job {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Recording_Hooks* hooks = Testing::Record_Messages(*job);
    Job_State& operator*() { return *job; }
    Job_State* operator->() { return job.get(); }
};

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/" + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Report() {
    std::vector<std::string> r;
    for (int k = 0; k < FindFMT_State.report_count; ++k)
        r.emplace_back(LTCX_Text::Trimmed(FindFMT_State.report[std::size_t(k)]));
    return r;
}

// The phases of `text` as READ_KVC_BODY reads them (one pattern, single
// layout); false at the first error.
bool Read_Phases(Job_State& job, const std::string& text, int nph = 1) {
    std::istringstream in(text);
    Kvc_Lines lines(in, "test.kvc");
    FindFMT_State = {};
    job.kvc_frame.Single_Pattern_Layout = true;
    job.kvc.Nph = nph;
    for (int p = 1; p <= nph; ++p) {
        READ_KVC_PHASE(job, lines, p);
        if (FindFMT_State.code != 0) return false;
        const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
        if (jbt != 3 && !(jbt == 2 && job.phase.phase[std::size_t(p - 1)].Nat == 0)) {
            READ_KVC_ATOMS(job, lines, p);
            if (FindFMT_State.code != 0) return false;
        }
    }
    return true;
}

std::string Write_Phases(Job_State& job) {
    std::ostringstream out;
    for (int p = 1; p <= job.kvc.Nph; ++p) WRITE_KVC_PHASE_HEAD(job, out, p);
    return out.str();
}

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
    Test_Job a;
    EXPECT_TRUE(Read_Phases(*a, text)) << ::testing::PrintToString(Report());
    if (radians) Angles_To_Radians(*a);
    const Tables_Copy before(*a);
    const std::string written = Write_Phases(*a);
    EXPECT_TRUE(Tables_Copy(*a) == before) << "the writer changed the tables";
    Test_Job b;
    EXPECT_TRUE(Read_Phases(*b, written)) << written << ::testing::PrintToString(Report());
    if (radians) Angles_To_Radians(*b);
    EXPECT_EQ(Compare_Job_States(*a, *b), std::vector<std::string>{}) << written;
    // Values converted on reading may print a rounded sign differently.
    if (!radians) EXPECT_EQ(Write_Phases(*b), written);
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
    const float r2 = std::sqrt(2.0f), rad = 57.29577951308232f;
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
    Get_Spheric_Coord_Sp({3.0f, 4.0f, 0.0f}, r, theta, phi, "D");
    EXPECT_NEAR(r, 5.0f, 1e-6);
    EXPECT_NEAR(theta, 90.0f, 1e-4);
    EXPECT_NEAR(phi, 53.1301f, 1e-4);
    // Round trips through both representations, degrees and radians.
    for (const LTCX_Math::Vec3<double> x : {LTCX_Math::Vec3<double>{0.3, -0.7, 0.2}, {-1.5, 0.25, -2.0}, {0.0, 2.0, 1.0}})
        for (const char* mode : {"D", ""}) {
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

}  // namespace
}  // namespace Korvel
