// The readers of the other formats: the values their layouts imply, and
// every fixture cut and damaged.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;
using Pattern_Test::Fixture;
using Pattern_Test::Message;
using Pattern_Test::Write_File;

namespace {

// The table fixes each reader's grid: mode picks the reader, npts must match both the count and
// the length of x, and step both p.step and the first spacing. For free.dat that is 25 points with
// x[0] = 10 and x[1] = 10.05.
struct Fixture_Case { const char* file; const char* mode; int npts; float x_min, step; };
const Fixture_Case Fixtures[] = {
    {"free.dat", "DEFAULT", 25, 10, 0.05f},        {"columns.xy", "XYSIGMA", 30, 5, 0.1f},
    {"xydata.xys", "XYSIGMA", 30, 20, 0.02f},      {"multidet.vr1", "VR1", 20, 10, 0.05f},
    {"oldmulti.dat", "VR1OLD", 21, 10, 0.1f},      {"paired.nls", "NLS", 25, 5, 0.1f},
    {"monitor.tz5", "TZ5", 22, 10, 0.1f},          {"cells.vr2", "VR2", 24, 15, 0.1f},
    {"threeline.dmc", "DMC", 24, 10, 0.05f},       {"bank.gsa", "GSAS", 25, 10, 0.05f},
    {"profile.cif", "CIF", 20, 10, 0.05f},         {"scan.uxd", "SOCABIM", 24, 10, 0.02f},
    {"scan.csv", "PANALYTICAL", 24, 10, 0.02f},    {"scan.udf", "PANALYTICAL", 24, 10, 0.02f},
    {"scan.jcp", "PANALYTICAL", 24, 10, 0.02f},    {"scan.xrdml", "PANALYTICAL", 24, 10, 0.02f},
    {"timevar.dat", "TIMEVARIABLE", 4, 10, 0.1f},
};

// Read_Pattern takes a file, so the text is written out first. Its outcome stays in ERR_Patterns
// and Message(), not in the pattern returned, so a caller must look at these before the next read.
Diffraction_Pattern Read_Text(const std::string& name, const std::string& text, const char* mode) {
    Diffraction_Pattern p;
    Read_Pattern(Write_File(name, text), p, mode);
    return p;
}

}  // namespace

TEST(PatternReaders, EveryFixtureReadsItsGrid) {
    for (const auto& c : Fixtures) {
        Diffraction_Pattern p;
        Read_Pattern(Fixture(c.file), p, c.mode);
        // An ASSERT, since after a failed read p.x may hold no points and x[0] and x[1] below
        // would be out of range.
        ASSERT_FALSE(ERR_Patterns) << c.file << ": " << Message();
        EXPECT_EQ(p.npts, c.npts) << c.file;
        EXPECT_EQ(p.x.size(), std::size_t(c.npts)) << c.file;
        EXPECT_NEAR(p.x[0], c.x_min, 1e-5) << c.file;
        EXPECT_NEAR(p.x[1] - p.x[0], c.step, 1e-5) << c.file;
        EXPECT_NEAR(p.step, c.step, 1e-5) << c.file;
        EXPECT_GT(p.y_max, 0) << c.file;
        EXPECT_EQ(p.file_name, c.file);
    }
}

TEST(PatternReaders, CutAfterEachLineOrDamagedGiveAnErrorNamingTheFile) {
    for (const auto& c : Fixtures) {
        const std::string text = Pattern_Test::Read_File(Fixture(c.file));
        std::vector<std::size_t> ends;
        // Each entry is the offset just past a line end, so substr(0, e) keeps whole lines:
        // "ab\ncd\n" gives 3 and 6.
        for (std::size_t k = 0; k < text.size(); ++k)
            if (text[k] == '\n') ends.push_back(k + 1);
        // Every cut either reads or reports with the file's name; none crashes.
        for (std::size_t e : ends) {
            const std::string name = std::string("cut_") + c.file;
            const auto p = Read_Text(name, text.substr(0, e), c.mode);
            if (ERR_Patterns) {
                EXPECT_NE(Message().find(name), std::string::npos) << c.file << " cut at " << e << ": " << Message();
            } else {
                // npts may fall short of x.size() but not pass it, or a loop up to npts would run
                // off the array.
                EXPECT_LE(p.npts, int(p.x.size())) << c.file << " cut at " << e;
            }
        }
        // A number damaged in each data line.
        for (std::size_t k = 1; k + 1 < ends.size(); ++k) {
            std::string damaged = text;
            // The search starts where line k begins; the loop's bounds leave the first and the
            // last line whole.
            const std::size_t at = damaged.find_first_of("0123456789", ends[k - 1]);
            // A digit at or past ends[k] belongs to a later line. In "t\nab\n10 5\n" the ends are
            // 2, 5 and 10: k = 1 finds the digit at 5, which is not below ends[1], and passes on.
            if (at == std::string::npos || at >= ends[k]) continue;
            damaged[at] = 'x';
            const std::string name = std::string("bad_") + c.file;
            const auto p = Read_Text(name, damaged, c.mode);
            // An error is not demanded, as the digit may stand in text the reader does not take as
            // a number.
            if (ERR_Patterns) {
                EXPECT_NE(Message().find(name), std::string::npos) << c.file << ": " << Message();
            }
            for (int i = 0; i < p.npts && !ERR_Patterns; ++i) EXPECT_TRUE(std::isfinite(p.y[i])) << c.file;
        }
    }
}
