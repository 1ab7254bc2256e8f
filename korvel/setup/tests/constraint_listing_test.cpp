// The soft-constraint listing of a phase and its operator lines.
#include <gtest/gtest.h>

#include <string>

#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"

namespace Korvel {
namespace {

// Checks the text of the soft constraints on distances, angles and moments. Operator_Line turns a
// signed operator number, a table choice and a translation into one line, and
// WRITE_CONSTRAINT_LISTING uses such lines below each distance or angle. The listing goes to two
// outputs: the full one carries the operators, the summary only points to them. The tests set a
// phase's flags, add entries to its constraint lists, run the listing and compare texts, or read
// the numbers back.
TEST(OperatorLine, EntriesOfBothTablesAndPlaceholders) {
    struct Case { int t; bool hex; const char* line; };
    const std::array<float, 3> tr{0.5f, 0.0f, -0.25f};
    // The translation is expected after every operator, even where the table has no entry.
    const char* const tail = " + {  0.5000  0.0000 -0.2500}";
    // In the first table a negative number adds 24, so -3 prints as 27. The hexagonal table takes
    // 24 off, so 27 prints as 3, and a negative number adds 12 more: -27 gives 3 + 12 = 15. By the
    // same sum -40 would give 28, past the last entry 24, and as given it does not fit two
    // columns, hence the asterisks.
    for (const Case c : {Case{-3, false, "     (27)     ( x,-y, z)"}, Case{5, false, "     ( 5)     ( z, x, y)"},
                         Case{27, true, "     ( 3) (-x+y,-x  , z)"}, Case{-27, true, "     (15) ( x-y, x  ,-z)"},
                         Case{48, true, "     (24) (-x  ,-x+y, z)"},
                         // No entry: the number as given and a mark.
                         Case{0, false, "     ( 0)  (no operator)"}, Case{-40, true, "     (**)  (no operator)"},
                         Case{27, false, "     (27)  (no operator)"}, Case{3, true, "     ( 3)  (no operator)"}})
        EXPECT_EQ(Operator_Line(c.t, c.hex, tr), std::string(c.line) + tail) << c.t;
}

struct Constraint_Listing_Test : ::testing::Test, Testing::Setup_Job {};

TEST_F(Constraint_Listing_Test, AnglesOnlyWithOneTableForBothPartners) {
    // Phase 2 has index 1 in both tables. The flag and the constraint list are set together, and
    // the listing is then asked for by the number 2.
    job.phase.phase[1].Ang = 1;
    Angle_Constraint a;
    a.Label = {"O1", "Fe2", "O3"};
    a.Angle = 109.5f, a.Sigma = 0.1f;
    // Op2 settles the table for the whole constraint: 26 prints as entry 2, while the plain 2 of
    // Op3 is looked up in the same hexagonal table and is not found.
    a.Op2 = 26, a.Op3 = 2;   // hexagonal, then a cubic number: no entry
    job.closing.soft[1].Ang.push_back(a);
    WRITE_CONSTRAINT_LISTING(job, 2);
    EXPECT_EQ(Out(),
              "\n => Constraints on angles for phase  2\n\n"
              "    Angle between atoms O1, Fe2 and O3 is 109.50000 with standard error:   0.10000\n"
              " -> The following operation will be applied to the second and third atoms:\n"
              "    ITnum  Rotation part       Associated Translation\n"
              "     ( 2) (  -y, x-y, z) + {  0.0000  0.0000  0.0000}\n"
              "     ( 2)  (no operator) + {  0.0000  0.0000  0.0000}\n");
    EXPECT_EQ(Sum(),
              " => Constraints on angles for phase  2\n"
              "    Angle between atoms O1, Fe2 and O3 is 109.50000 with standard error:   0.10000\n"
              "    (See output file *.OUT for symmetry details)\n");
}

TEST_F(Constraint_Listing_Test, DistancesAndMoments) {
    job.phase.phase[0].Dis = 1;
    job.phase.phase[0].Mom = 1;
    // The values are the two labels, the operator, its translation, the distance and its sigma.
    // The operator -3 must appear as 27.
    job.closing.soft[0].Dist.push_back({{"Cu1", "O2"}, -3, {0.0f, 1.0f, 0.0f}, 1.95f, 0.01f});
    job.closing.soft[0].Mom.push_back({"Cu1", 0.6f, 0.05f});
    WRITE_CONSTRAINT_LISTING(job, 1);
    const std::string out = Out();
    EXPECT_NE(out.find("    Distance between Cu1 and O2 is   1.95000 with standard error:   0.01000\n"
                       " -> The following operation will be applied to the second atom:\n"
                       "    ITnum  Rotation part       Associated Translation\n"
                       "     (27)     ( x,-y, z) + {  0.0000  1.0000  0.0000}\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("\n => Constraints on magnetic moments for phase  1\n\n"
                       "    Moment of Cu1 is    0.600 with standard error:  0.05000\n\n"),
              std::string::npos) << out;
    // A moment has no symmetry operator, so its summary part ends in a blank line where the
    // distances have the pointer to the output.
    EXPECT_EQ(Sum(),
              " => Constraints on distances for phase  1\n"
              "    Distance between Cu1 and O2 is   1.95000 with standard error:   0.01000\n"
              "    (See output file *.OUT for symmetry details)\n"
              " => Constraints on magnetic moments for phase  1\n"
              "    Moment of Cu1 is    0.600 with standard error:  0.05000\n\n");
}

// The number after `key` in the text (after the first occurrence from `from`).
double After(const std::string& text, const std::string& key, std::size_t from = 0) {
    // strtod skips the blanks after the key and stops at the first character that is not part of a
    // number. A missing key fails the test and returns 0, so nothing is read beyond the text.
    const std::size_t at = text.find(key, from);
    EXPECT_NE(at, std::string::npos) << key << "\n" << text;
    return at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at + key.size(), nullptr);
}

// Values beyond their fields (a translation, distance, angle or moment of
// 1500, -1500 or 1E9) and sigmas below their last decimal are listed with
// their figures: never asterisks, never 0.
TEST_F(Constraint_Listing_Test, ValuesBeyondTheirFieldsAreListedWhole) {
    struct Case { float value, sigma; };
    for (const Case c : {Case{1500.0f, 1.0e-7f}, Case{-1500.0f, 2.5e-6f}, Case{1.0e9f, 1.0e-45f}, Case{1.95f, 0.01f}}) {
        SCOPED_TRACE(c.value);
        // A fresh job for each value keeps the listing of one case out of the searches of the
        // next.
        Testing::Setup_Job s;
        s.job.phase.phase[0].Dis = 1;
        s.job.phase.phase[0].Ang = 1;
        s.job.phase.phase[0].Mom = 1;
        s.job.closing.soft[0].Dist.push_back({{"Cu1", "O2"}, 1, {c.value, -c.value, 0.0f}, c.value, c.sigma});
        Angle_Constraint a;
        a.Label = {"O1", "Cu1", "O3"};
        a.Angle = c.value, a.Sigma = c.sigma, a.Op2 = 1, a.Op3 = 1;
        s.job.closing.soft[0].Ang.push_back(a);
        s.job.closing.soft[0].Mom.push_back({"Cu1", c.value, c.sigma});
        WRITE_CONSTRAINT_LISTING(s.job, 1);
        const std::string out = s.Out();
        EXPECT_EQ(out.find('*'), std::string::npos) << out;
        // The tolerance is relative, as the figures count and not the decimals: 0.075 for 1500 and
        // 50000 for 1E9.
        const double tolerance = 5.0e-5 * std::fabs(double(c.value));
        for (const char* key : {"and O2 is", "and O3 is", "Moment of Cu1 is"})
            EXPECT_NEAR(After(out, key), c.value, tolerance) << key;
        for (const char* key : {"and O2 is", "and O3 is", "Moment of Cu1 is"}) {
            // Starting at the key finds the sigma of that constraint; a search from the top would
            // return the distance's sigma each time.
            const double sigma = After(out, "standard error:", out.find(key));
            EXPECT_NEAR(sigma, c.sigma, 5.0e-5 * c.sigma) << key << "\n" << out;
            EXPECT_GT(sigma, 0.0) << key;
        }
        // The first brace belongs to the distance, whose translation starts with the value; those
        // of the angle are left at their defaults.
        EXPECT_NEAR(After(out, "+ {"), c.value, tolerance) << out;
    }
}

}  // namespace
}  // namespace Korvel
