// The pattern block of the set-up listing: the refined-wavelength rule, the
// background, time-of-flight and microabsorption lines, the refined background
// points in excluded regions, the Laue conditions with the histogram file.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "setup/pattern_globals.hpp"
#include "setup/point_columns.hpp"
#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/closing_blocks.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Write_File;

struct Listing_Job : Testing::Setup_Job {
    explicit Listing_Job(int max_point = 10000) : Testing::Setup_Job(max_point) {}
    // Slot and pattern count from 1. Both accessors return references, so the tests use them to
    // set an entry and to read it back after the call.
    float& V(int k, int n = 1) { return job.globals.value[Pattern_Globals::Index(k, n)]; }
    float& C(int k, int n = 1) { return job.globals.code[Pattern_Globals::Index(k, n)]; }
    // A stop of the run becomes its message and a normal return becomes an empty text. Any other
    // exception passes through and fails the test.
    std::string Stop(const std::function<void()>& f) {
        try {
            f();
        } catch (const Run_Stop& e) {
            return e.what();
        }
        return "";
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    // The newline at the end of the text adds no extra entry, while blank lines inside it count.
    // An empty listing gives no lines.
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

TEST(RefinedWavelength, ReplacesTheWavelengthsOnlyWhenRefinedOn2ThetaData) {
    // The wavelengths start at 1.54 and 1.544 in each case. For the doublet the second line is
    // scaled with the first, 1.5406 * 1.544 / 1.54 = 1.5446; with a ratio of 0 both become 1.5406.
    struct Case {
        float value, code, ratio;
        int uni;
        float lambda1, lambda2;
    };
    const Case cases[] = {
        {1.5406f, 81.0f, 0.0f, 0, 1.5406f, 1.5406f},                   // single wavelength: both lines
        {1.5406f, 0.0f, 0.0f, 0, 1.54f, 1.544f},                       // not refined
        {1.5406f, 81.0f, 0.0f, 1, 1.54f, 1.544f},                      // time of flight
        {0.005f, 81.0f, 0.0f, 0, 1.54f, 1.544f},                       // too small to be a wavelength
        {1.5406f, 81.0f, 0.5f, 0, 1.5406f, 1.5406f * 1.544f / 1.54f},  // doublet keeps lambda2/lambda1
    };
    for (const Case& c : cases) {
        Listing_Job t;
        t.P().Lambda1 = 1.54f;
        t.P().Lambda2 = 1.544f;
        t.P().Ratio = c.ratio;
        t.P().Uni = c.uni;
        t.V(Global_Slot::Lambda) = c.value;
        t.C(Global_Slot::Lambda) = c.code;
        APPLY_REFINED_WAVELENGTH(t.job, 1);
        EXPECT_FLOAT_EQ(t.P().Lambda1, c.lambda1) << c.value << " " << c.code << " " << c.uni;
        EXPECT_FLOAT_EQ(t.P().Lambda2, c.lambda2) << c.value << " " << c.code << " " << c.uni;
        // The expected first wavelength tells whether the case counts as refined. It differs from
        // the start value of 1.54 only where the refined one is taken over, and the listing and
        // summary lines must appear in those cases alone.
        const bool refined = c.lambda1 != 1.54f;
        EXPECT_EQ(t.Sum() == " => Wavelength is refined\n", refined);
        if (refined) {
            EXPECT_EQ(t.Out(), " => Refined Wavelength:  1.540600   81.00\n");
        }
    }
}

TEST(PatternGlobals, TimeOfFlightThermalLinesReplaceThePeakShifts) {
    Listing_Job t;
    t.P().Uni = 1;
    t.P().Npr = 10;
    t.P().Nba = 7;  // points: listed elsewhere
    t.P().Bank_2Theta = 145.0f;
    t.V(Global_Slot::Dtt1) = 7300.5f;
    t.C(Global_Slot::Dtt1) = 21.0f;
    t.V(Global_Slot::Dtt2) = -3.25f;
    t.V(Global_Slot::Ztherm) = 12.0f;
    t.V(Global_Slot::Xcross) = 0.55f;
    WRITE_PATTERN_GLOBALS(t.job, 1);
    const auto l = Lines(t.Out());
    // The size check is fatal because the entries up to index 14 are read directly below.
    ASSERT_EQ(l.size(), 15u);
    EXPECT_EQ(l[2], " =>------->  PATTERN number:  1");
    EXPECT_EQ(l[5], " => Zero-point:     0.0000    0.0000");
    EXPECT_EQ(l[6], " => D-spacing to T.O.F. coefficient dtt1 and code:   7300.500    21.000");
    // A coefficient whose code was not set is still listed, with the code 0.000.
    EXPECT_EQ(l[7], " => D-spacing to T.O.F. coefficient dtt2 and code:     -3.250     0.000");
    EXPECT_EQ(l[8], " => T.O.F. 2theta average detector angle      :    145.000");
    EXPECT_EQ(l[9], " => T.O.F. Zero for Thermal spectrum and code :     12.000     0.000");
    EXPECT_EQ(l[12], " => Cross-over position in s=1/d      and code:      0.550     0.000");
    EXPECT_EQ(l[14], "");
    EXPECT_EQ(t.Out().find("Displacement"), std::string::npos);
}

TEST(PatternGlobals, BackgroundLinesByKind) {
    // A count of 0 goes with a null first line, which keeps l[0] from being read. The empty text
    // for code 1 with a positive sign is a different matter: there the first line exists and must
    // be blank.
    struct Case {
        int nba, sign, lines;
        const char* first;
    };
    const Case cases[] = {
        {5, -1, 9, " => Background parameters and codes for Chebychev polynomials ==>"},
        {4, -1, 7, " => Background parameters and codes for cosine Fourier series ==>"},
        {1, -1, 12, " => Background Polynomial parameters and codes ==>"},
        {1, 1, 8, ""},
        {0, 1, 4, " => Background parameters and codes ==>"},
        {3, -1, 6, " => Background parameters and codes ==>"},
        {3, 1, 0, nullptr},
        {2, -1, 1, " => Window for Fourier filtering :   50.00"},
    };
    for (const Case& c : cases) {
        Listing_Job t;
        t.P().Nba = c.nba;
        t.P().Nba_Sign = c.sign;
        t.P().Fourier_Window = 50.0f;
        WRITE_BACKGROUND_PARAMETERS(t.job, 1);
        const auto l = Lines(t.Out());
        ASSERT_EQ(int(l.size()), c.lines) << c.nba << " " << c.sign;
        if (c.first) {
            EXPECT_EQ(l[0], c.first) << c.nba << " " << c.sign;
        }
        if (c.nba == 5) {
            // Coefficients are listed six to a row.
            EXPECT_EQ(l[1], "     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000");
        }
        // The Fourier window is the one background setting here that is repeated in the summary.
        EXPECT_EQ(t.Sum(), c.nba == 2 ? " => Window for Fourier filtering :   50.00\n" : "");
    }
}

TEST(PatternGlobals, MicroabsorptionOnlyForItsGeometries) {
    // The same parameters are set for both values of Ilo, so it alone decides whether the line is
    // written. The summary follows it too: a nonzero code on P0 is not announced as refined when
    // Ilo is 1.
    for (int ilo : {0, 1}) {
        Listing_Job t;
        t.P().MORE = 1;
        t.P().Ilo = ilo;
        t.P().Nba = 7;
        t.V(Global_Slot::P0_Mabs) = 0.5f;
        t.C(Global_Slot::P0_Mabs) = 31.0f;
        WRITE_PATTERN_GLOBALS(t.job, 1);
        const std::string line =
            " => Microabsorption parameters P0,Cp,Tau:   0.5000   31.00  0.0000    0.00  0.0000    0.00";
        EXPECT_EQ(t.Out().find(line) != std::string::npos, ilo == 0);
        EXPECT_EQ(t.Sum(), ilo == 0 ? " => Microabsorption is refined\n" : "");
    }
}

// A refined point inside an excluded region used to be fixed here, after
// the parameters were numbered: the gap then stopped the run with a hole in
// the normal matrix. It now keeps its code while its reach (neighbour to
// neighbour) holds points outside the region, and is refused otherwise.
TEST(BackgroundPoints, RefinedPointsInsideExcludedRegionsKeepTheirCodes) {
    Listing_Job t;
    t.P().Nba = 6;
    t.P().Nex = 2;
    t.P().Bkg_Refined = true;
    const float pos[6] = {5.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f};
    for (int i = 1; i <= 6; ++i) {
        t.P().Bkg_Pos[std::size_t(i - 1)] = pos[i - 1];
        // Point i has its height in the background slot Bck_0 + i - 1 and its position at index i
        // - 1. The heights run from 101 to 106 and the codes from 211 upwards, so point 4 is
        // listed with 104 and 10 * 24 + 1 = 241.
        t.V(Global_Slot::Bck_0 - 1 + i) = 100.0f + i;
        t.C(Global_Slot::Bck_0 - 1 + i) =
            i == 1 ? 0.0f : 10.0f * (20 + i) + 1.0f;  // point 1 (reaching 5..10 only) fixed
    }
    // Both edges belong to a region. Point 2 at 10 reaches from 5 to 20 and so still covers 10 to
    // 20 outside the first region. Point 4 at 30 reaches from 20 to 40 and has points on both
    // sides of the second. Both are reported and keep their codes.
    t.P().Exc_Low = {0.0f, 30.0f};
    t.P().Exc_High = {10.0f, 35.0f};  // 10 and 30 lie on the edges
    EXPECT_EQ(t.Stop([&] { WRITE_BACKGROUND_POINTS(t.job, 1); }), "");
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(t.C(Global_Slot::Bck_0 - 1 + i), i == 1 ? 0.0f : 10.0f * (20 + i) + 1.0f) << i;
    const std::string out = t.Out();
    EXPECT_NE(out.find("       30.00      104.00      241.00\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" => The refined background point   4 at    30.000 of pattern#  1 lies in the excluded region"
                       "    30.000 to    35.000: kept refined\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" => The refined background point   2 at    10.000"), std::string::npos);
    EXPECT_EQ(out.find(" => Background height fixed to"), std::string::npos);
    EXPECT_NE(out.find(" => Excluded regions for Pattern#  1\n    From     to\n      0.0000     10.0000\n    "
                       " 30.0000     35.0000\n\n"),
              std::string::npos);
}

TEST(BackgroundPoints, RefinedPointReachingOnlyTheExcludedRegionIsRefused) {
    // Point 1 at 5 reaches 5..10, all inside the region 0..10.
    for (int first_code : {0, 141}) {
        Listing_Job t;
        t.P().Nba = 3;
        t.P().Nex = 1;
        t.P().Bkg_Refined = true;
        const float pos[3] = {5.0f, 10.0f, 20.0f};
        for (int i = 1; i <= 3; ++i) {
            t.P().Bkg_Pos[std::size_t(i - 1)] = pos[i - 1];
            t.C(Global_Slot::Bck_0 - 1 + i) = i == 1 ? float(first_code) : 10.0f * (14 + i) + 1.0f;
        }
        t.P().Exc_Low = {0.0f};
        t.P().Exc_High = {10.0f};
        const std::string stop = t.Stop([&] { WRITE_BACKGROUND_POINTS(t.job, 1); });
        SCOPED_TRACE(first_code);
        if (first_code == 0) {
            EXPECT_EQ(stop, "");
            continue;
        }
        EXPECT_NE(stop.find("Fix the background point"), std::string::npos) << stop;
        // The reason is written to the listing before the run stops, so it can be read there after
        // the exception.
        EXPECT_NE(t.Out().find(" => The refined background point   1 at     5.000 of pattern#  1 lies in the "
                               "excluded region     0.000 to    10.000 with both its neighbours"),
                  std::string::npos)
            << t.Out();
    }
}

TEST(LinearRestraints, EquationLineOfTheTerms) {
    Listing_Job t;
    t.job.kvc.NLI = 2;
    Linear_Restraint a;
    a.Id = "sum";
    a.N = 2;
    a.Coeff[0] = 1.0f;
    a.Param[0] = 12;
    a.Coeff[1] = -1.0f;
    a.Param[1] = 15;
    a.Sigma = 0.01f;
    Linear_Restraint b = a;
    b.Id = "tied";
    // A Value this large stands for a parameter and not for a target: 1000007 means parameter 7,
    // and the equation then shows its current value of 0.25 from VALX. The sum a float holds here
    // is exact, so the number is not lost to rounding.
    b.Value = 1.0e6f + 7.0f;
    t.job.work.param.VALX(7) = 0.25f;
    t.job.closing.restraints = {a, b};
    WRITE_LINEAR_RESTRAINTS(t.job);
    EXPECT_EQ(t.Out(),
              "\n ==>  GLOBAL LINEAR RESTRAINTS\n\n"
              " =>  A set of  2 linear restraints have been provided:\n"
              "    Restraint named: \"sum\" with   2 coefficients\n"
              "  1.0000 * Par( 12) + -1.0000 * Par( 15) ->   0.00000+/-   0.01000\n"
              "    Restraint named: \"tied\" with   2 coefficients\n"
              "  1.0000 * Par( 12) + -1.0000 * Par( 15) -> Par(   7) =   0.25000+/-   0.01000\n");
}

TEST(LaueConditions, FixedHistogramIsReadIntoTheJobTables) {
    Listing_Job t;
    t.P().Uni = 10;
    t.P().Inc_Spect = 2;
    t.P().Histogram_File = "spectrum.his";
    // The title and the line starting with an exclamation mark must not count as points; 300 are
    // expected from the 302 lines.
    std::string file = "TITLE of the spectrum\n! lambda flux\n";
    for (int i = 0; i < 300; ++i)
        file += std::to_string(0.8 + 0.01 * i) + " " + std::to_string(100 + i) + "\n";
    Write_File("spectrum.his", file);
    WRITE_LAUE_CONDITIONS(t.job, 1);
    const Laue_Histogram& h = t.job.setup.histogram[0];
    EXPECT_EQ(h.NUM_HIST_POINTS, 300);
    ASSERT_EQ(h.HISTOGRAM_LAMBDA.size(), 300u);
    EXPECT_FLOAT_EQ(t.P().Lambda_min, 0.8f);
    EXPECT_FLOAT_EQ(t.P().Lambda_max, 3.79f);
    // The normalising wavelength is the middle of the range, (0.8 + 3.79) / 2 = 2.295, not an
    // entry of the histogram.
    EXPECT_FLOAT_EQ(t.P().Lambda_norm, (0.8f + 3.79f) / 2);
    // The flux goes to the first point column of the work arrays and the wavelengths to the
    // histogram table. The last point, i = 299, has the flux 100 + 299 = 399.
    EXPECT_FLOAT_EQ(Point_Column(t.job.work.point.BK, 1, 300)[299], 399.0f);
    EXPECT_NE(t.Out().find("    It contains   300 points between Lambda_min =   0.80000 and lambda_max =   "
                           "3.79000 angstroms\n"),
              std::string::npos)
        << t.Out();
}

TEST(LaueConditions, MissingOrOversizedHistogramStopsNamingTheFile) {
    // Room for 100 points makes the 101st line the first that does not fit, and the message names
    // that line together with the file.
    Listing_Job small(100);
    small.P().Uni = 10;
    small.P().Inc_Spect = 2;
    small.P().Histogram_File = "long.his";
    std::string file;
    for (int i = 0; i < 101; ++i) file += "1.0 2.0\n";
    Write_File("long.his", file);
    EXPECT_EQ(small.Stop([&] { WRITE_LAUE_CONDITIONS(small.job, 1); }),
              " => Too many points in the histogram file long.his (at most 100), line 101");
    small.P().Histogram_File = "none.his";
    EXPECT_EQ(small.Stop([&] { WRITE_LAUE_CONDITIONS(small.job, 1); }),
              " => The histogram file of the incident spectrum cannot be opened: none.his");
}

TEST(LaueConditions, HistogramOfTheControlFileSetsTheRange) {
    Listing_Job t;
    t.P().Uni = 10;
    t.P().Inc_Spect = 5;
    // With Inc_Spect 5 the range comes from the first and last positions. The normalising
    // wavelength is again the middle, (0.8 + 3.2) / 2 = 2.0, and not the middle entry 1.5.
    t.P().Bkg_Pos = {0.8f, 1.0f, 1.5f, 2.0f, 3.2f};
    WRITE_LAUE_CONDITIONS(t.job, 1);
    EXPECT_FLOAT_EQ(t.P().Lambda_min, 0.8f);
    EXPECT_FLOAT_EQ(t.P().Lambda_max, 3.2f);
    EXPECT_FLOAT_EQ(t.P().Lambda_norm, 2.0f);
    EXPECT_NE(t.Out().find("        3.20000        0.00000           0.00\n"), std::string::npos);
}

}  // namespace
}  // namespace Korvel
