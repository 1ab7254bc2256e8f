// Reliability factors of a pattern: the derived indices against numpy on a
// random pattern, the identities between them, the guarded denominators and
// the lines of the listing, summary, .rpa and console.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "single_crystal/profile_agreement.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

// Checks the reliability indices of pattern 1 in two steps: CALC_R_FACTORS derives Rexp, Chi2, nu
// and the other indices, and WRITE_R_FACTORS then prints them. The tests first fill what the
// calculation reads, namely the point count N of the sets A and B, the parameter count, the number
// of patterns and the sums in the agreement row, either by hand or through CALC_SCOR on a random
// pattern. The order matters, since the net values exist only after the writer has run. Results
// are read back from the job, the listing, the summary, the recorded console lines and job.rpa.
struct R_Factors_Test : ::testing::Test, Testing::Setup_Job {
    // Appears in the summary before the word "refinement", as in "L.S. refinement".
    std::vector<std::string> kinds = std::vector<std::string>(4, "L.S.");
    // Covers pattern 1 alone. The first flag turns on the listing and the second the summary; the
    // console lines come even with both off.
    void Write(bool out, bool sum, int cycle = 1) { WRITE_R_FACTORS(job, 1, out, sum, cycle, kinds); }
    bool Console_Has(const std::string& part) const {
        for (const auto& l : hooks->lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// The reference file holds a comment line, four counts, npts rows of five columns, then for each
// set its N and 14 values.
TEST_F(R_Factors_Test, IndicesOfARandomPatternAgreeWithNumpy) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/r_factors_reference.txt");
    std::string comment;
    std::getline(in, comment);
    int npts = 0, params = 0, npatt = 0;
    in >> npts >> job.dims.MaxREFLX >> params >> npatt;
    job.codes.NUM_LSQ_PARAMS = params;
    job.dims.NumPATT = npatt;
    job.profile_agreement.points[0].NPTS = npts;
    auto& pa = job.work.point;
    for (int i = 0; i < npts; ++i) {
        const std::size_t k = std::size_t(i);
        in >> pa.Y.data[k] >> pa.VAR.data[k] >> pa.YC.data[k] >> pa.BK.data[k] >> pa.KR.data[k];
    }
    job.kvc.NCY = 5;
    CALC_SCOR(job, 1, 1, 0);
    struct Expected { int N; double v[14]; };
    Expected e[2];
    for (auto& x : e) {
        in >> x.N;
        for (double& v : x.v) in >> v;
    }
    // A failed read leaves the stream failed, so this single check after the last read covers the
    // whole file, including the point rows read before CALC_SCOR.
    ASSERT_TRUE(bool(in));
    Pattern_Agreement& ag = job.setup.agreement[0];
    // The counts come from the reference and must be in place before CALC_R_FACTORS, which derives
    // nu, and through it Rexp and Chi2, from N.
    ag.A.N = e[0].N;
    ag.B.N = e[1].N;
    CALC_R_FACTORS(job, 1);
    const Profile_Agreement& r = job.profile_agreement.row[0];
    // Set A uses the unsuffixed fields of the row and set B those ending in _B; the remaining
    // indices live in the Agreement_Set itself.
    for (int s = 0; s < 2; ++s) {
        const Agreement_Set& a = s == 0 ? ag.A : ag.B;
        const float Rp = s == 0 ? r.Rp : r.Rp_B, Rwp = s == 0 ? r.Rwp : r.Rwp_B;
        const float D = s == 0 ? r.Deviance : r.Deviance_B, DW = s == 0 ? r.DW_Stat : r.DW_Stat_B;
        const float Residual = s == 0 ? r.Residual : r.Residual_B;
        const double got[] = {Rp, Rwp, a.Rexp, a.Chi2, D, a.DevStar, DW, a.DWexp, a.NSigma, a.nu};
        // Must keep the order of got and names. Places 4 to 7 of the reference are passed over
        // here; place 6 is the net value compared after the writer has run.
        const double want[] = {e[s].v[0], e[s].v[1], e[s].v[2], e[s].v[3], e[s].v[8],
                               e[s].v[9], e[s].v[10], e[s].v[11], e[s].v[12], e[s].v[13]};
        const char* names[] = {"Rp", "Rwp", "Rexp", "Chi2", "D", "Dev*", "DW", "DWexp", "NSigma", "nu"};
        // The relative part leaves room for float rounding, and the small absolute part keeps the
        // tolerance above zero for a reference value near 0.
        for (int k = 0; k < 10; ++k) EXPECT_NEAR(got[k], want[k], 2e-5 * std::abs(want[k]) + 1e-6) << names[k] << s;
        // Chi2 = (Rwp/Rexp)^2 = Residual/nu.
        EXPECT_NEAR(a.Chi2, Residual / a.nu, 1e-5 * a.Chi2);
        EXPECT_TRUE(a.Zeroed.empty());
    }
    Write(true, true);
    // The net values are derived by the writer.
    EXPECT_NEAR(ag.A.Re_net, e[0].v[6], 2e-5 * e[0].v[6]);
    EXPECT_NEAR(ag.B.Re_net, e[1].v[6], 2e-5 * e[1].v[6]);
    // q = 23 / 2 = 11: N - q of each set.
    const std::string out = Out();
    // With q = 11, 589 means N = 600 for set A, and 438 below means N = 449 for set B.
    EXPECT_NE(out.find(" => N-P+C:   589\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" => N-P+C:   438\n"), std::string::npos);
}

// The expected values follow nu = |N - q| with q = params / npatt in whole numbers, and DWexp = 2
// ((N - 1) / nu - 3.0902 / sqrt(N + 2)). For N = 1000, 7 parameters and 2 patterns, q = 3, nu =
// 997 and DWexp = 2 (999/997 - 3.0902/sqrt(1002)) = 1.80877.
TEST_F(R_Factors_Test, ExpectedDurbinWatsonAndDegreesOfFreedom) {
    struct Case { int N, params, npatt; float nu, dwexp; };
    // In the last case q = 12, so N - q = -7 and nu = 7. The 7 under the root is N + 2 and equals
    // nu by coincidence. This case stays in the job for the listing check after the loop, where
    // the signed -7 is printed instead of nu.
    for (const Case c : {Case{1000, 7, 2, 997.0f, 1.80877f}, Case{2, 1, 1, 1.0f, -1.0902f},
                         Case{5, 24, 2, 7.0f, 2.0f * (4.0f / 7.0f - 3.0902f / std::sqrt(7.0f))}}) {
        job.codes.NUM_LSQ_PARAMS = c.params;
        job.dims.NumPATT = c.npatt;
        job.profile_agreement.row[0].SumwYobsSQ = 1.0e4f;
        job.profile_agreement.row[0].Rwp = 3.0f;
        job.setup.agreement[0].A.N = c.N;
        CALC_R_FACTORS(job, 1);
        EXPECT_FLOAT_EQ(job.setup.agreement[0].A.nu, c.nu) << c.N;
        EXPECT_NEAR(job.setup.agreement[0].A.DWexp, c.dwexp, 1e-5f) << c.N;
    }
    // More parameters per pattern than points: N - q printed negative.
    Write(true, false);
    EXPECT_NE(Out().find(" => N-P+C:    -7\n"), std::string::npos);
}

TEST_F(R_Factors_Test, ZeroDenominatorsGiveZeroAndAreNamed) {
    job.codes.NUM_LSQ_PARAMS = 3;
    job.dims.NumPATT = 1;
    job.kvc.Rpa = 1;
    // The results file is opened by the number 4 but closed and queried as channel 2.
    OPEN_RUN_FILE(job, 4, 0, 1);
    job.setup.agreement[0].A.N = 3;   // nu 0
    job.setup.agreement[0].B.N = 0;   // no Bragg points
    job.profile_agreement.row[0].Rwp = 5.0f;
    CALC_R_FACTORS(job, 1);
    const Agreement_Set& a = job.setup.agreement[0].A;
    for (float v : {a.Rexp, a.Chi2, a.DWexp, a.DevStar}) EXPECT_EQ(v, 0.0f);
    // The names stand in the order in which the zeros are met. Chi2 is among them because its
    // denominator Rexp has itself been set to 0.
    EXPECT_EQ(a.Zeroed, "Rexp Dev* DW-exp Chi2");
    // Has to run before the loop below, which also tests Re_net. The references a and b see what
    // the writer stores.
    Write(true, true, 5);
    const auto& b = job.setup.agreement[0].B;
    for (const Agreement_Set* s : {&a, &b})
        for (float v : {s->nu, s->Rexp, s->Chi2, s->DevStar, s->DWexp, s->NSigma, s->Re_net})
            EXPECT_TRUE(std::isfinite(v));
    const std::string out = Out(), sum = Sum();
    // The writer adds its two net values to the four names that CALC_R_FACTORS had already
    // collected.
    EXPECT_NE(out.find(" => Set to 0 (zero denominator): Rexp Dev* DW-exp Chi2 Re(net) Chi2(net)\n"),
              std::string::npos) << out;
    EXPECT_NE(sum.find(" => Set to 0 (zero denominator): "), std::string::npos);
    for (const std::string& text : {out, sum}) {
        EXPECT_EQ(text.find("NaN"), std::string::npos);
        EXPECT_EQ(text.find("Inf"), std::string::npos);
    }
    // The records reach job.rpa when the channel is closed, so the file is read after this. Six
    // records are expected even though set B has no points.
    CLOSE_RUN_FILE(job, 2);
    const std::string rpa = Testing::Read_File("job.rpa");
    for (const char* key : {"RFAR ", "RFAC ", "DEVA ", "RFBR ", "RFBC ", "DEVB "})
        EXPECT_NE(rpa.find(key), std::string::npos) << key;
    EXPECT_EQ(rpa.find("NaN"), std::string::npos);
}

// Sums that are not numbers give indices that are not numbers: never a
// Chi2 of 0 named as a zero denominator.
TEST_F(R_Factors_Test, NonFiniteSumsAreNotShownAsZero) {
    job.codes.NUM_LSQ_PARAMS = 1;
    job.dims.NumPATT = 1;
    job.setup.agreement[0].A.N = 100;
    auto& row = job.profile_agreement.row[0];
    row.Rwp = std::nanf("");
    // With q = 1 and nu = 99, Rexp = 100 sqrt(99/10000) = 9.95. The denominator of Chi2 is thus
    // not zero, and the NaN can come only from Rwp.
    row.SumwYobsSQ = 1.0e4f;
    row.Deviance = std::nanf("");
    CALC_R_FACTORS(job, 1);
    const Agreement_Set& a = job.setup.agreement[0].A;
    EXPECT_TRUE(std::isnan(a.Chi2));
    EXPECT_TRUE(std::isnan(a.DevStar));
    EXPECT_EQ(a.Zeroed.find("Chi2"), std::string::npos) << a.Zeroed;
    Write(true, false);
    const std::string out = Out();
    // Cut to 80 characters so that a NaN further down the listing cannot satisfy the check. NaN
    // stands right-aligned in the ten columns of the number.
    const std::string first = out.substr(out.find(" => R-Factors:"), 80);
    EXPECT_NE(first.find("Chi2:       NaN"), std::string::npos) << first;
}

TEST_F(R_Factors_Test, ListingLinesFollowTheFlags) {
    job.codes.NUM_LSQ_PARAMS = 0;
    job.dims.NumPATT = 1;
    job.setup.agreement[0].A.N = 100;
    Profile_Agreement& r = job.profile_agreement.row[0];
    // Set by hand and not consistent with each other: Residual/nu is 2.25 while Chi2 is 0.093.
    // Each printed value can thus be traced to its own input. Rwp 15.25 is exact in binary and is
    // expected as 15.3, where rounding ties to even would give 15.2.
    r.Rp = 12.5f, r.Rwp = 15.25f, r.SumwYobsSQ = 400.0f, r.Residual = 225.0f, r.DW_Stat = 1.5f;
    CALC_R_FACTORS(job, 1);
    // Short listing, not the last cycle: the console only.
    Write(false, false);
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(Sum(), "");
    // Rexp = 100 sqrt(100/400) = 50; Chi2 = (15.25/50)^2.
    EXPECT_TRUE(Console_Has(" => R-Factors:   12.5      15.3     Chi2: 0.930E-01 DW-Stat.:  1.5000   Patt#:  1"));
    EXPECT_TRUE(Console_Has(" => Expected :            50.0    "));
    EXPECT_TRUE(Console_Has(" Conventional Rietveld R-factors for Pattern:"));
    // Last cycle with JCIL 0: both sets in .sum, nothing in .rpa.
    Write(true, true, 3);
    const std::string sum = Sum();
    EXPECT_NE(sum.find("  => Cycle:  3 => MaxCycle:  1\n"), std::string::npos) << sum;
    EXPECT_NE(sum.find(" ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1"),
              std::string::npos);
    EXPECT_NE(sum.find(" Rexp:   50.00 Chi2: 0.930E-01  L.S. refinement\n"), std::string::npos);
    // sqrt(225/100) = 1.5, from the Residual and N set above and not from Chi2.
    EXPECT_NE(Out().find(" => GoF-index:  1.5         Sqrt(Residual/N)\n"), std::string::npos) << Out();
    // The writer must not open the results file by itself when the job has not done so.
    EXPECT_FALSE(job.run.files.Is_Open(2));
}

// A job may ask for as many cycles as it likes (it stops when it
// converges): a count that fills or outruns the field is written whole.
TEST_F(R_Factors_Test, ALargeCycleCountIsWrittenWhole) {
    job.codes.NUM_LSQ_PARAMS = 0;
    job.dims.NumPATT = 1;
    job.setup.agreement[0].A.N = 100;
    // Eight digits, where a small count takes three columns with its leading blanks. The number
    // must neither be cut nor lose the blank before it.
    job.kvc.NCY = 99999999;
    CALC_R_FACTORS(job, 1);
    Write(true, true, 11);
    EXPECT_NE(Sum().find("  => Cycle: 11 => MaxCycle: 99999999\n"), std::string::npos) << Sum();
}

}  // namespace
}  // namespace Korvel
