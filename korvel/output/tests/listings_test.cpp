// The closing listing sections: inverse matrix, correlations, parameter
// table and array dimensions.
#include "output/listings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/tests/case_file.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "math/fixed_format.hpp"
#include "output/tests/output_cases.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Cycle_Job;

using Testing::Lines;

// Writes the closing listing sections into string streams and compares them with expected text, a
// stored report or figures from numpy. Cycle_Job supplies the matrix RJAC, the shifts VX, the
// parameter values and the names Par_1, Par_2 and so on; a test overwrites the numbers it needs
// and then calls the writer. Correlations wraps the correlation writer for the tests that examine
// matrix output. The numpy comparison depends on case files from an outside script and is skipped
// when none are found.
std::string Correlations(Cycle_Job& cj, int n, int mat) {
    std::ostringstream out;
    Write_Correlations(out, *cj, n, mat);
    return out.str();
}

// Variances 200 on the diagonal, so RJAC(i, j) = 2 c for a correlation of c %
// with every product exact in binary.
TEST(Correlations, PairsBeyondFiftyPerCentInEitherSignAreListed) {
    Cycle_Job cj(1, 10, 5);
    for (int i = 1; i <= 5; ++i) cj.RJAC(i, i) = 200.0f;
    // Sets both triangles, so the matrix is symmetric as a covariance matrix is, and the result
    // does not depend on which half is read.
    auto pair = [&](int i, int j, float v) { cj.RJAC(i, j) = cj.RJAC(j, i) = v; };
    pair(1, 2, 100.8f);    // 50.4 %: rounds to 50, not listed
    pair(1, 3, 101.0f);    // 50.5 %: rounds to 51
    pair(2, 4, -190.0f);   // -95 %
    pair(3, 5, -100.8f);   // -50.4 %: not listed
    pair(4, 5, -101.0f);   // -50.5 %: rounds to -51
    const std::string out = Correlations(cj, 5, 1);
    // The cut applies to the rounded whole number, with halves going away from zero: 50.4 becomes
    // 50 and is left out, 50.5 becomes 51 and is listed. Lines are ordered by the first parameter
    // of the pair, then the second.
    EXPECT_EQ(out,
              "\n\n => Parameters with Correlation greater that 50% ==>\n"
              " -> Correlation of parameter: Par_1                     with: Par_3                 ->   51%\n"
              " -> Correlation of parameter: Par_2                     with: Par_4                 ->  -95%\n"
              " -> Correlation of parameter: Par_4                     with: Par_5                 ->  -51%\n");
}

TEST(Correlations, NothingForFewerThanTwoParametersOrMatZero) {
    Cycle_Job cj(1, 10, 3);
    // A single parameter has no partner, so even the mode that prints the inverse writes nothing,
    // not even a header.
    EXPECT_EQ(Correlations(cj, 1, 3), "");
    EXPECT_EQ(Correlations(cj, 3, 0), "");
    // Zero variances: the header alone, no line and no division by zero.
    EXPECT_EQ(Correlations(cj, 3, 1), "\n\n => Parameters with Correlation greater that 50% ==>\n");
}

TEST(Correlations, Mat3WritesTheInverseInTheBuiltRowFormat) {
    // column_lines holds the expected length of each line of column numbers: 4 characters, then 11
    // for each column, with at most 50 columns to a line. Thus 35 parameters need one line, and 60
    // need two, of 50 and 10 columns.
    struct Case { int n; std::vector<std::size_t> column_lines; };
    for (const auto& c : {Case{35, {4 + 35 * 11}}, Case{60, {4 + 50 * 11, 4 + 10 * 11}}}) {
        Cycle_Job cj(1, 10, c.n);
        for (int i = 1; i <= c.n; ++i) {
            cj.RJAC(i, i) = 1.0f;
            // A different shift for each row; row 1 must end in -0.500.
            cj.VX(i) = -0.5f * float(i);
        }
        cj.RJAC(1, c.n) = 0.125f;
        const auto lines = Lines(Correlations(cj, c.n, 3));
        ASSERT_GE(lines.size(), 3 + c.column_lines.size() + std::size_t(c.n));
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], " ==> Inverse of the LSQ matrix and final list of shifts:");
        EXPECT_EQ(lines[2], "");
        std::size_t k = 3;
        for (std::size_t len : c.column_lines) {
            EXPECT_EQ(lines[k].size(), len) << c.n;
            // The first number sits right-aligned in columns 5 to 15: 1 on the first heading line,
            // 51 on the second.
            EXPECT_EQ(lines[k].substr(0, 15), k == 3 ? "              1" : "             51") << lines[k];
            ++k;
        }
        EXPECT_EQ(lines[3].substr(lines[3].size() - 11), "         " + std::to_string(std::min(c.n, 50)));
        for (int i = 1; i <= c.n; ++i) {
            const std::string& row = lines[k + std::size_t(i - 1)];
            // Unlike the headings, a matrix row is not broken at 50 columns. For 35 parameters it
            // has 4 + 385 + 14 = 403 characters, the last 14 being the shift.
            ASSERT_EQ(row.size(), std::size_t(4 + c.n * 11 + 14)) << i;
            EXPECT_EQ(row.substr(0, 4), (i < 10 ? "   " : "  ") + std::to_string(i));
        }
        // Row 1: 1.00 (G11.3 of 1.0), zeros, 0.125 in the last column, shift -0.500.
        const std::string& r1 = lines[k];
        EXPECT_EQ(r1.substr(4, 11), "   1.00    ");
        EXPECT_EQ(r1.substr(4 + 11, 11), "   0.00    ");
        EXPECT_EQ(r1.substr(4 + (c.n - 1) * 11, 11), "  0.125    ");
        EXPECT_EQ(r1.substr(4 + c.n * 11), "    -0.500    ");
    }
}

TEST(ParameterListing, HeadersOfRefinementAndAnnealing) {
    Cycle_Job cj(1, 10, 2);
    auto& p = cj.job->work.param;
    p.VALX(1) = 1.5f;
    p.SVALX(1) = 0.25f;
    p.VALX(2) = -12.0f;
    // A zero sigma is still printed, so a parameter without one keeps its line.
    p.SVALX(2) = 0.0f;
    // G18.8: F14.7 for 1 <= |x| < 10 and for 0, F14.8 below 1, F14.6 from 10, then four blanks.
    const std::string rows = "      ->  Parameter number    1 : Par_1" + std::string(15, ' ') + "     1.5000000    " +
                             "( +/-" + "    0.25000000    " + " )\n" +
                             "      ->  Parameter number    2 : Par_2" + std::string(15, ' ') + "    -12.000000    " +
                             "( +/-" + "     0.0000000    " + " )\n";
    std::ostringstream refine, anneal, none;
    // The last argument picks the heading: 0 gives final values of a refinement, 3 gives averages
    // of simulated annealing. The rows below are the same for both.
    Write_Parameter_Listing(refine, *cj, 2, 0);
    Write_Parameter_Listing(anneal, *cj, 2, 3);
    Write_Parameter_Listing(none, *cj, 0, 0);
    const std::string d65(65, '-'), d87(87, '-');
    const std::string head0 = "\n     " + d65 + "\n      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:\n     " +
                              d65 + "\n\n";
    EXPECT_EQ(refine.str(), head0 + rows);
    EXPECT_EQ(anneal.str(), "\n     " + d87 +
                                "\n      SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED "
                                "ANNEALING:\n     " +
                                d87 + "\n\n" + rows);
    EXPECT_EQ(none.str(), head0);
}

TEST(ArrayDimensions, StandardDimensionsMatchTheGoldenReport) {
    std::ostringstream out;
    Write_Array_Dimensions(out, Run_Dimensions{}, 13106813);
    // The whole report is compared, so a changed default in Run_Dimensions shows up here as well
    // as a changed layout.
    EXPECT_EQ(out.str(), Testing::Read_File(std::string(KORVEL_TEST_DATA) + "/array_dimensions_standard.txt"));
}

TEST(ArrayDimensions, ATotalBeyondNineDigitsIsWrittenInFull) {
    std::ostringstream out;
    // The total does not fit in 32 bits, hence the LL suffix, and its 11 digits exceed the usual
    // nine. Fortran-style output would fill such a field with asterisks.
    Write_Array_Dimensions(out, Run_Dimensions{}, 12345678901LL);
    EXPECT_NE(out.str().find(" => Total approximate array memory (dynamic + static): 12345678901 bytes\n"),
              std::string::npos);
    EXPECT_EQ(out.str().find('*'), std::string::npos);
}

// ---- against numpy (run through numpy_reference.py) -----------------------

TEST(NumpyReference, CorrelationsMatchCorrcoef) {
    const auto files = Testing::Output_Cases("correlation_");
    if (files.empty()) GTEST_SKIP() << "run through numpy_reference.py";
    for (const auto& file : files) {
        auto c = Testing::Read_Case(file);
        const int n = int(c["n"][0]);
        Cycle_Job cj(1, 10, n);
        // The case file stores the matrix by columns: element (i, j) is at i - 1 + n * (j - 1), so
        // for n = 3 element (1, 2) is at index 3.
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) cj.RJAC(i, j) = float(c["cov"][std::size_t(i - 1 + n * (j - 1))]);
        std::set<std::string> got, want, unsure;
        for (const auto& line : Lines(Correlations(cj, n, 1)))
            if (line.rfind(" -> Correlation", 0) == 0) got.insert(line);
        int listed = 0;
        for (int i = 1; i < n; ++i)
            for (int j = i + 1; j <= n; ++j) {
                const double r = 100.0 * c["corr"][std::size_t(i - 1 + n * (j - 1))];
                const long k = std::lround(r);
                if (std::abs(k) <= 50) continue;
                ++listed;
                // Names are padded to 20 characters: Par_1 takes 15 blanks and Par_10 takes 14.
                // This holds for parameter numbers below 100.
                const std::string line = " -> Correlation of parameter: Par_" + std::to_string(i) +
                                         std::string(i < 10 ? 15 : 14, ' ') + "      with: Par_" + std::to_string(j) +
                                         std::string(j < 10 ? 15 : 14, ' ') + "  -> " +
                                         LTCX_Format::Fmt_I(k, 4) + "%";
                // A value this close to a half may round either way in single precision.
                (std::fabs(std::fabs(r - std::trunc(r)) - 0.5) < 1e-3 ? unsure : want).insert(line);
            }
        // Makes sure the case contains at least one pair above the cut, as otherwise the two loops
        // below could pass on empty sets.
        EXPECT_GT(listed, 0) << file;
        // Checked in both directions: each certain line must have been printed, and each printed
        // line must be expected. A line in unsure is accepted but not demanded.
        for (const auto& l : want) EXPECT_EQ(got.count(l), 1u) << file << "\n" << l;
        for (const auto& l : got) EXPECT_TRUE(want.count(l) || unsure.count(l)) << file << "\n" << l;
    }
}

}  // namespace
}  // namespace Korvel
