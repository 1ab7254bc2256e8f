// The further profile layouts and plot files: fixed-column profile file,
// profile listing, .calc and IGOR, .pl1/.pl2, Grace, .sgf and the
// anomalous, background and simulated files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/profile_shapes.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "output/tests/output_cases.hpp"
#include "output/pending_writers.hpp"
#include "output/profile_layouts.hpp"
#include "setup/setup.hpp"
#include "state/data_tables.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_point.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/tests/golden_file.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Cycle_Job;
using Testing::Lines;

// The macro has to expand to a string literal, since it is joined to "/layouts/" by literal
// concatenation. The names appended below then give the paths of the golden files.
const std::string kData = KORVEL_TEST_DATA "/layouts/";

// The fixture of layout_golden.py: ten points from 10 to 10.9, two phases
// (two reflections and one, the second phase with one propagation vector),
// one excluded region.
struct Layout_Job {
    // Declared before job on purpose: members are initialised in declaration order, and the
    // reference below is bound by dereferencing cj. With the two lines swapped it would be bound
    // through an object not yet constructed.
    Cycle_Job cj;
    // A reference into cj, so a copied fixture would still point at the job of the one it was
    // copied from. Helpers take the fixture by reference for that reason.
    Job_State& job = *cj;
    // One pattern, npts points and room for 50 reflections. Tests that need other point counts
    // pass npts, and the arrays are sized from it, so the loops over points below must not run
    // past it.
    explicit Layout_Job(int npts = 10) : cj(1, npts, 0, 50) {
        job.kvc.Nph = 2;
        job.kvc.Title = "COMM Si standard";
        auto& cell = job.crystal.phase[0].Cell;
        cell.lengths = {5.43088f, 5.43088f, 5.43088f};
        cell.angles = {90.0f, 90.0f, 90.0f};
        job.phase.phase[0].SpaceGroup_Symbol = "F d -3 m";
        job.setup.pattern[0].SAMPLE_TEMP = 295.5f;
        auto& pf = job.patt.pattern[0];
        pf.Lambda1 = 1.5406f;
        pf.Lambda2 = 1.5444f;
        pf.Nex = 1;
        // With points 0.1 apart from 10, the region 10.45 to 10.55 holds exactly one of them,
        // 10.5. Reflection 2 is placed at the same abscissa, so the region covers a point and a
        // reflection together.
        pf.Exc_Low[0] = 10.45f;
        pf.Exc_High[0] = 10.55f;
        cj.Global(Global_Slot::Zero, 1) = 0.0125f;
        cj.Global(Global_Slot::SyCos, 1) = 0.01f;
        cj.Global(Global_Slot::SySin, 1) = -0.02f;
        // Both curves are straight lines, so a value in a file tells its point. Point 1 has Y
        // 110.5 and YC 108.25; point 10 has Y 205 and YC 198.25, which is why the tests of the
        // default fixture pass 205 as the largest value.
        for (int i = 1; i <= npts; ++i) {
            cj.Y(i, 1) = 100.0f + 10.5f * float(i);
            cj.YC(i, 1) = 98.25f + 10.0f * float(i);
        }
        // Rows 1 and 2 belong to phase 1 and row 3 to phase 2, which makes the counts 2 and 1. The
        // third carries vector index 1, so the propagation vector set just below must exist for
        // phase 2.
        Reflection(1, {1, 1, 1}, 0, 1, 10.234f, 0);
        Reflection(2, {2, 0, 0}, 1, 1, 10.5f, 0);
        Reflection(3, {1, 0, -1}, 0, 2, 10.75f, 1);
        job.phase.phase[1].Nvk = 1;
        job.crystal.phase[1].Kvec = {{0.5f, 0.0f, 0.5f}};
    }
    // Fills row j of pattern 1: the packed indices with code and phase, the position in column 2,
    // and the vector index. It also adds one to the count of the phase, so calling it again for a
    // row already filled counts that row twice unless the counts are first set back to 0, as
    // Pair_Job does.
    void Reflection(int j, std::array<int, 3> hkl, int code, int phase, float x, int ivk) {
        cj.Refl(job.work.refl.IREFS, j, 1) = Reflection_Code(hkl[0], hkl[1], hkl[2], code, phase);
        cj.REFS(j, 2, 1) = x;
        cj.Refl(job.work.refl.IHKL, j, 1) = ivk;
        ++job.data.NREF(phase, 1);
    }
    // Sums over all NPHT phase slots and not just the first Nph, so a count set for a phase beyond
    // the fixture's two is included as well. The writers take this total as their number of
    // reflections.
    int Nr() const {
        int nr = 0;
        for (int ph = 1; ph <= NPHT; ++ph) nr += job.data.NREF(ph, 1);
        return nr;
    }
    // Runs the fixed-column writer into a string, with no file involved. The default of 1 for
    // nvk_total matches the single vector of phase 2; 0 leaves out the vector block.
    std::string Fixed(float ymax, int nvk_total = 1) {
        std::ostringstream out;
        WRITE_PRF_FIXED(job, out, 1, nvk_total, Nr(), cj.Global(Global_Slot::Zero, 1), ymax);
        return out.str();
    }
};

// Binary mode keeps the line ends as written. A file that cannot be opened gives an empty string,
// so a failure shows up in the comparison or line count that follows.
std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- the fixed-column profile file -------------------------------------------------

TEST(FixedProfileFile, MatchesTheLayoutAndReadsBack) {
    Layout_Job l;
    const std::string text = l.Fixed(205.0f);
    Testing::Expect_Golden(kData + "fixed_ymax205.prf", text);
    // Read back: the blocks give the points' Y and YC, the codes as stored
    // and the stored positions.
    std::istringstream in(text);
    std::string skip;
    // The title and four head lines come before the first block. From there on the blocks are read
    // as blank-separated numbers, so the line breaks inside them play no part in the read-back.
    for (int i = 0; i < 5; ++i) std::getline(in, skip);
    for (int i = 1; i <= 10; ++i) {
        double v = 0;
        in >> v;
        // Half a unit of the third decimal: the widest error that rounding to three decimals can
        // cause. The YC and position blocks are held to the same bound.
        EXPECT_NEAR(v, l.cj.Y(i, 1), 5e-4) << i;
    }
    for (int i = 1; i <= 10; ++i) {
        double v = 0;
        in >> v;
        EXPECT_NEAR(v, l.cj.YC(i, 1), 5e-4) << i;
    }
    for (int j = 1; j <= 3; ++j) {
        // The codes are compared exactly, as integers. They pack the indices and the phase into
        // one number, so one wrong digit would name another reflection.
        long long c = 0;
        in >> c;
        EXPECT_EQ(c, l.cj.Refl(l.job.work.refl.IREFS, j, 1));
    }
    for (int j = 1; j <= 3; ++j) {
        double x = 0;
        in >> x;
        EXPECT_NEAR(x, l.cj.REFS(j, 2, 1), 5e-4);
    }
}

TEST(FixedProfileFile, DecimalsFollowTheLargestValue) {
    Layout_Job l;
    // The first value is Y(1) = 110.5 in each case; only the maximum passed in changes. A maximum
    // of 99999.9 leaves one decimal, 100000 leaves none, and there 110.5 must give 111: the half
    // goes up, where rounding to even would give 110.
    struct Case { float ymax; std::string first; };
    // A value beyond the decimals of a maximum given too small keeps its
    // seven columns with fewer decimals, never asterisks.
    for (const Case& c : {Case{99999.9f, "  110.5 "}, Case{100000.0f, "   111. "}, Case{99.0f, "110.500 "}}) {
        const auto lines = Lines(l.Fixed(c.ymax));
        EXPECT_EQ(lines[5].substr(0, c.first.size()), c.first) << c.ymax;
    }
}

TEST(FixedProfileFile, EmptyBlocksAndNinePhases) {
    Layout_Job l;
    // Points, reflections and regions are all set to nothing, yet each of the four blocks must
    // still take its one line. A reader that counts lines would otherwise lose its place at the
    // region count.
    l.job.setup.pattern[0].NPTS = 0;
    for (int ph = 1; ph <= 2; ++ph) l.job.data.NREF(ph, 1) = 0;
    l.job.patt.pattern[0].Nex = 0;
    const auto empty = Lines(l.Fixed(10.0f, 0));
    // Title, four head lines, four empty blocks, Nex; no vector block.
    ASSERT_EQ(empty.size(), 10u);
    for (int i = 5; i < 9; ++i) EXPECT_EQ(empty[std::size_t(i)], "") << i;
    EXPECT_EQ(empty[9], "       0");

    // Phase 9 is given 4 reflections and 2 vectors to force a second line of counts. The first
    // line holds eight reflection counts (2, 1, then zeros) and after them eight vector counts (0,
    // 1, then zeros); the ninth phase's pair, 4 and 2, follows on its own line.
    Layout_Job nine;
    nine.job.kvc.Nph = 9;
    nine.job.data.NREF(9, 1) = 4;
    nine.job.phase.phase[8].Nvk = 2;
    const auto lines = Lines(nine.Fixed(205.0f, 0));
    EXPECT_EQ(lines[4], "    2    1    0    0    0    0    0    0    0    1    0    0    0    0    0    0");
    EXPECT_EQ(lines[5], "    4    2");
}

TEST(FixedProfileFile, WrittenThroughTheRunFiles) {
    // The two layouts share the name si_job.prf, so the second pass also shows that the IGOR text
    // replaces the earlier file from its first line.
    Testing::Temp_Folder tmp("fixed_prf");
    for (const int prf : {1, 2}) {
        Layout_Job l;
        l.job.shell.CODEFIL[0] = "si_job";
        // The writer takes its maximum from here, and it sets the decimals. It has to equal the
        // 205 given to Fixed below for the two texts to agree.
        l.job.output.YMAX[0] = 205.0f;
        WRITE_OTHER_PROFILE_FILE(l.job, 1, prf);
        const auto lines = Lines(Read("si_job.prf"));
        ASSERT_GT(lines.size(), 2u) << prf;
        if (prf == 1) {
            EXPECT_EQ(lines, Lines(l.Fixed(205.0f)));
        } else {
            EXPECT_EQ(lines[0], "IGOR");
        }
    }
}

// ---- the profile listing -------------------------------------------------------------

void Listing_Fixture(Layout_Job& l, int npts) {
    // Each column rises evenly, and Y less YC is 10.25 at each point, so a shifted or swapped
    // column stands out in the listing. Point 1 is 5.25, 1007.25, 997 and variance 13. The job
    // must have been built with at least npts points.
    for (int i = 1; i <= npts; ++i) {
        l.cj.TXV(i, 1) = 5.0f + 0.25f * float(i);
        l.cj.Y(i, 1) = 1000.25f + 7.0f * float(i);
        l.cj.YC(i, 1) = 990.0f + 7.0f * float(i);
        l.cj.VAR(i, 1) = 10.0f + 3.0f * float(i);
    }
}

// A full page takes 240 points, four groups on each of 60 rows. The 500 points fill two pages and
// leave 20 for a third; the 25 points of the second job stay on one page, with the unit code 2 of
// the energy case.
TEST(ProfileListing, PagesRunDownTheColumns) {
    Layout_Job l(500);
    Listing_Fixture(l, 500);
    std::ostringstream out;
    Write_Profile_Listing(l.job, out, 1);
    Testing::Expect_Golden(kData + "listing_500.txt", out.str());

    Layout_Job e(25);
    Listing_Fixture(e, 25);
    e.job.patt.pattern[0].Uni = 2;
    std::ostringstream energy;
    Write_Profile_Listing(e.job, energy, 1);
    Testing::Expect_Golden(kData + "listing_25_energy.txt", energy.str());
}

TEST(ProfileListing, LastPageShapes) {
    struct Case { int npts; std::size_t lines, row1, row60; std::size_t groups_row1, groups_row60; };
    // 240: one page (heading, 60 rows, empty line); 300: and a last page of
    // one group a row; 370: rows 1 to 10 three groups, the rest two.
    for (const Case c : {Case{240, 62, 1, 60, 4, 4}, Case{300, 124, 64, 123, 1, 1}, Case{370, 124, 64, 123, 3, 2}}) {
        Layout_Job l(c.npts);
        Listing_Fixture(l, c.npts);
        std::ostringstream out;
        Write_Profile_Listing(l.job, out, 1);
        const auto lines = Lines(out.str());
        ASSERT_EQ(lines.size(), c.lines) << c.npts;
        // A group is 32 characters wide, so the line length gives the number of groups.
        EXPECT_EQ(lines[c.row1].size(), 32 * c.groups_row1) << c.npts;
        // The tenth row is the last that holds a third group for 370 points; an error of one in
        // sharing out the remainder shows here.
        EXPECT_EQ(lines[c.row1 + 9].size(), 32 * c.groups_row1) << c.npts;
        EXPECT_EQ(lines[c.row60].size(), 32 * c.groups_row60) << c.npts;
    }
}

// A time of flight of a million microseconds and a variance of 1E9 (a sigma
// of 31623) are read; listed, they widen their fields, never stars.
TEST(ProfileListing, PointsBeyondTheirFieldsWidenThem) {
    Layout_Job l(3);
    Listing_Fixture(l, 3);
    l.job.patt.pattern[0].Uni = 1;
    // Only point 2 is made large, so its neighbours keep their normal fields. The searches below
    // include the leading blank: a widened number must still be separated from the one before it.
    l.cj.TXV(2, 1) = 1.0e6f;
    l.cj.VAR(2, 1) = 1.0e9f;
    std::ostringstream out;
    Write_Profile_Listing(l.job, out, 1);
    EXPECT_EQ(out.str().find('*'), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" 1000000."), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(" 1000000000."), std::string::npos) << out.str();
}

// ---- the calculated-pattern file and the IGOR file ---------------------------------------

TEST(CalcFile, ConstantStepCoversThePlotRangeCutToThePoints) {
    // YC is set to the point number further down, so the values in the file say directly which
    // points were taken. The range from 20 to 30 begins at (20 - 10) / 0.02 + 1 = 501 and ends at
    // 1001: 501 values, eight to a line, which makes 63 lines.
    Layout_Job l(1200);
    auto& pf = l.job.patt.pattern[0];
    pf.Thmin = 10.0f;
    pf.Step = 0.02f;
    pf.Plot_Low = 20.0f;
    pf.Plot_High = 30.0f;
    l.job.output.YMAX[0] = 5000.0f;   // F7.2
    for (int i = 1; i <= 1200; ++i) l.cj.YC(i, 1) = float(i);
    l.job.shell.CODEFIL[1] = "si_data";
    auto lines = Lines(Calc_File_Text(l.job, 1));
    ASSERT_EQ(lines.size(), 3u + 63u);
    EXPECT_EQ(lines[0], "! Calculated Pattern for si_data");
    EXPECT_EQ(lines[1], "! TITLE: COMM Si standard");
    EXPECT_EQ(lines[2], "      20.000000       0.020000      30.000000   TSAMP    295.500");
    // Seven columns and a blank for each value. 1000.00 and 1001.00 fill the seven columns, so the
    // blank is all that keeps them apart in the last line.
    EXPECT_EQ(lines[3].substr(0, 16), " 501.00  502.00 ");
    EXPECT_EQ(lines.back(), " 997.00  998.00  999.00 1000.00 1001.00 ");   // 62 lines of eight, one of five
    // A range past the last point stops at the last point; YMAX of 100,000 writes F9.0.
    pf.Plot_High = 40.0f;
    // At 40 the range would ask for point 1501 of 1200. The last point lies at 33.98, and the file
    // must end there and not read beyond the pattern.
    l.job.output.YMAX[0] = 100000.0f;
    lines = Lines(Calc_File_Text(l.job, 1));
    EXPECT_EQ(lines[3].substr(0, 10), "     501. ");
    EXPECT_EQ(lines.back().substr(lines.back().size() - 10), "    1200. ");
    pf.Plot_Low = 60.0f;   // nothing in range: one empty line
    lines = Lines(Calc_File_Text(l.job, 1));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "");
}

// The layout fixture with what the IGOR file needs besides: phase names, a Chi2 and a file name.
// YC(5) is raised to 1000 so that the largest value is a round one, far above the 205 of the other
// points.
struct Igor_Job : Layout_Job {
    Igor_Job() {
        cj.YC(5, 1) = 1000.0f;
        job.shell.CODEFIL[0] = "si_job";
        job.phase.phase[0].Name = "Silicon";
        job.phase.phase[1].Name = "Magnetic phase";
        job.setup.agreement[0].A.Chi2 = 1.234f;
    }
    // Date and time are passed as fixed texts, which keeps the output the same on every run and
    // lets it be compared with a golden file.
    std::string Write(int nph = 2) {
        std::ostringstream out;
        Write_Igor_File(job, out, 1, Nr(), nph, job.setup.pattern[0].NPTS, "19/12/2026", "20:30:15.1");
        return out.str();
    }
};

TEST(IgorFile, MatchesTheLayout) {
    Igor_Job g;
    Testing::Expect_Golden(kData + "igor_ymax1000.prf", g.Write());
}

// Both kinds of calculated pattern list a single intensity wave, Icalc. The sign of Job selects
// the abscissa, TwoTheta for 2 and TOF for -2, and the noise line appears in the box once Dum is
// 1.
TEST(IgorFile, TextBoxesByRunKind) {
    Igor_Job g;
    g.job.patt.pattern[0].Job = 2;
    const std::string common = "\\Z09 19/12/2026/ 20:30:15.1\\Z12\\r";
    std::string text = g.Write();
    EXPECT_NE(text.find("X TextBox /F=2/S=3/A=RT \"File:si_job   \\rPattern calculation: " + common +
                        "Silicon\\rMagnetic phase\"\n"), std::string::npos);
    EXPECT_NE(text.find("WAVES     TwoTheta,       Icalc\n"), std::string::npos);
    EXPECT_NE(text.find("X Display Icalc vs TwoTheta\nX Modify wbRGB"), std::string::npos);
    g.job.kvc.Dum = 1;
    g.job.patt.pattern[0].Job = -2;
    text = g.Write();
    EXPECT_NE(text.find("X TextBox /F=2/S=3/A=RT \"File:si_job\\rPattern calculation: " + common +
                        "Randomized with Poisson noise\\rSilicon\\rMagnetic phase\"\n"), std::string::npos);
    EXPECT_NE(text.find("WAVES     TOF,       Icalc\n"), std::string::npos);
    EXPECT_NE(text.find("X Label bottom \"\\Z14 TOF(in micro-seconds)\"\n"), std::string::npos);
}

TEST(IgorFile, TwoDigitNamesAndTheLabelLimit) {
    Igor_Job g;
    // Twelve phases and ten regions make both numbers two digits long, so names such as tik12 and
    // Excrg10 are tested where a one-digit field would fail.
    g.job.kvc.Nph = 12;
    auto& pf = g.job.patt.pattern[0];
    pf.Nex = 10;
    // Regions 0.02 wide, starting every 0.05 from 10, do not touch each other; the tenth runs from
    // 10.45 to 10.47.
    for (int r = 0; r < 10; ++r) {
        pf.Exc_Low[std::size_t(r)] = 10.0f + 0.05f * float(r);
        pf.Exc_High[std::size_t(r)] = 10.02f + 0.05f * float(r);
    }
    // Each name is 30 equal letters and a tail that must not reach the label. Using a different
    // letter for each phase shows where one label ends and the next begins.
    for (int p = 0; p < 12; ++p) g.job.phase.phase[std::size_t(p)].Name = std::string(30, char('A' + p)) + "  tail";
    g.job.data.NREF(1, 1) = 2;   // phase 12 without reflections: one empty line
    const std::string text = g.Write(12);
    EXPECT_NE(text.find("WAVES Excrg10, excl10\n"), std::string::npos);
    EXPECT_NE(text.find("X Append excl10 vs Excrg10\n"), std::string::npos);
    EXPECT_NE(text.find("WAVES     Phase12, tik12\nBEGIN\n\nEND\n"), std::string::npos);
    EXPECT_NE(text.find("X Append tik12 vs Phase12\n"), std::string::npos);
    // Eight 30-character names with their separators make 254 characters, cut to 240.
    const std::size_t at = text.find("\\Z12\\r") + 6;
    // The labels are what stands between the font code and the Chi2 line. The 6 added above is the
    // length of the mark searched for, as it appears in the file with its two backslashes.
    const std::size_t end = text.find("\\rChi2 = ", at);
    const std::string labels = text.substr(at, end - at);
    EXPECT_EQ(labels.size(), 240u);
    EXPECT_EQ(labels.substr(0, 32), std::string(30, 'A') + "\\r");
}

// ---- the .pl1/.pl2 pairs ----------------------------------------------------------------


// 60 points from 29 (step 0.05) and a region from 30 to 31.
struct Pair_Job : Layout_Job {
    // The region takes in points 21 to 41 of the 60, both ends included, with 29.95 the last point
    // before it and 31.05 the first after it. The base fixture's zero and displacements are set to
    // 0 so that the written abscissae are the stored ones.
    Pair_Job() : Layout_Job(60) {
        auto& pf = job.patt.pattern[0];
        pf.Thmin = 29.0f;
        pf.Step = 0.05f;
        pf.Nex = 1;
        pf.Exc_Low[0] = 30.0f;
        pf.Exc_High[0] = 31.0f;
        job.shell.CODEFIL[0] = "pair";
        for (int i = 1; i <= 60; ++i) {
            cj.TXV(i, 1) = 29.0f + 0.05f * float(i - 1);
            cj.BK(i, 1) = 120.0f;
        }
        cj.Global(Global_Slot::Zero, 1) = 0.0f;
        cj.Global(Global_Slot::SyCos, 1) = 0.0f;
        cj.Global(Global_Slot::SySin, 1) = 0.0f;
        // The base constructor has already counted three reflections. The counts go back to 0 so
        // that the tests can fill rows 1 onwards with their own.
        for (int ph = 1; ph <= 2; ++ph) job.data.NREF(ph, 1) = 0;
        job.kvc.Nph = 8;
    }
};

// Searches the messages the job's hooks have collected so far. They add up over a test, so a text
// found here may come from an earlier call on the same job.
bool Said(const Cycle_Job& cj, std::string_view part) {
    for (const std::string& m : cj.hooks->messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

// An empty line gives an empty row, so the row numbers stay equal to the line numbers of the file.
std::vector<std::vector<std::string>> Words(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& l : Lines(text)) {
        std::istringstream in(l);
        rows.emplace_back();
        for (std::string w; in >> w;) rows.back().push_back(w);
    }
    return rows;
}

TEST(PlotPairs, FreeLayoutMarksRegionsOnACopy) {
    Testing::Temp_Folder tmp("plot_pairs");
    Pair_Job p;
    p.Reflection(1, {0, 0, 0}, 1, 1, 25.0f, 0);                 // code 159,416,448: phase 1
    // Overwrites the code that Reflection has just packed; the position and the phase count it set
    // remain. The same is done for row 2, so that the tick lines are tested against literal codes.
    p.cj.Refl(p.job.work.refl.IREFS, 1, 1) = 159416448;
    p.Reflection(2, {1, 2, 3}, 0, 8, 29.5f, 0);
    p.cj.Refl(p.job.work.refl.IREFS, 2, 1) = 1098940544;        // phase 8
    p.Reflection(3, {1, 1, 1}, 0, 1, 30.5f, 0);                 // inside the region: not listed
    // Copies taken before the writer runs, to show afterwards that it zeroed the region in its own
    // copy and not in the job's arrays.
    const std::vector<float> y0(&p.cj.Y(1, 1), &p.cj.Y(1, 1) + 60), yc0(&p.cj.YC(1, 1), &p.cj.YC(1, 1) + 60);
    WRITE_PL_FREE(p.job, 1, 3, 100.0f, 1000.0f);
    const auto pl1 = Words(Read("pair.pl1"));
    // After each point, the marker lines it calls for.
    std::vector<std::pair<double, double>> markers;   // (point, marker abscissa)
    // A marker line is known by its form, four words with a bare 0 as second and fourth, and is
    // paired with the row just before it. The loop starts at 1 because a marker needs such a row.
    for (std::size_t i = 1; i < pl1.size(); ++i)
        if (pl1[i][1] == "0" && pl1[i].size() == 4 && pl1[i][3] == "0")
            markers.emplace_back(std::stod(pl1[i - 1][0]), std::stod(pl1[i][0]));
    // The abscissae come back from text, so they are compared within 1e-4, far less than the step
    // of 0.05 between points.
    auto has = [&](double point, double at) {
        for (const auto& m : markers)
            if (std::abs(m.first - point) < 1e-4 && std::abs(m.second - at) < 1e-4) return true;
        return false;
    };
    // The region is closed off on both sides: one marker at the last point before it, one after
    // its last point but already at the next abscissa, and one at the first point beyond it.
    EXPECT_TRUE(has(29.95, 29.95));
    EXPECT_TRUE(has(31.00, 31.05));
    EXPECT_TRUE(has(31.05, 31.05));
    // The points of the region are zeros in the file, unchanged in the run.
    bool zero_drawn = false;
    for (const auto& row : pl1)
        if (row.size() == 4 && std::abs(std::stod(row[0]) - 30.5) < 1e-4)
            zero_drawn = std::stod(row[1]) == 0.0 && std::stod(row[2]) == 0.0;
    EXPECT_TRUE(zero_drawn);
    for (int i = 1; i <= 60; ++i) {
        EXPECT_EQ(p.cj.Y(i, 1), y0[std::size_t(i - 1)]);
        EXPECT_EQ(p.cj.YC(i, 1), yc0[std::size_t(i - 1)]);
    }
    const auto pl2 = Words(Read("pair.pl2"));
    // Three reflections went in and two come out, the one at 30.5 being excluded. The second
    // column is 9 for phase 1 and 2 for phase 8, which fits 10 less the phase number.
    ASSERT_EQ(pl2.size(), 2u);
    EXPECT_EQ(pl2[0][1], "9");
    EXPECT_EQ(pl2[1][1], "2");
    EXPECT_EQ(pl2[1][2], "0.8");
    EXPECT_NEAR(std::stod(pl2[1][0]), 29.5, 1e-5);
    // A shorter pair replaces the longer one whole; no file when YMAX = BMIN.
    p.job.setup.pattern[0].NPTS = 5;
    // The five points left end at 29.2, short of the region, so no marker lines are added and the
    // file has one line for each point.
    WRITE_PL_FREE(p.job, 1, 1, 100.0f, 1000.0f);
    EXPECT_EQ(Lines(Read("pair.pl1")).size(), 5u);
    EXPECT_EQ(Lines(Read("pair.pl2")).size(), 1u);
    // The file of the previous call has to go first; otherwise the check below would find it and
    // say nothing about the call with equal limits.
    std::filesystem::remove("pair.pl1");
    WRITE_PL_FREE(p.job, 1, 1, 500.0f, 500.0f);
    EXPECT_FALSE(std::filesystem::exists("pair.pl1"));
}

TEST(PlotPairs, FixedLayoutsOffsetsTicksAndNames) {
    Testing::Temp_Folder tmp("plot_pairs");
    Pair_Job p;
    p.Reflection(1, {1, 0, 2}, 0, 2, 29.5f, 1);
    p.Reflection(2, {2, 1, 0}, 0, 3, 29.6f, 0);
    // Point 3 gets fractions so that truncation and rounding give different integers: 300.7 must
    // appear as 300.
    p.cj.Y(3, 1) = 300.7f;
    p.cj.YC(3, 1) = 100.2f;
    WRITE_PL_INTEGER(p.job, 1, 2, 100.0f, 1000.0f);
    auto pl1 = Lines(Read("pair.pl1"));
    // int(300.7), int(100.2), int(200.5) - 250, int(120) - 25.
    EXPECT_EQ(pl1[2], "       29.1000      300      100      -50       95");
    auto pl2 = Lines(Read("pair.pl2"));
    // The tick of phase 2 is at -62 and that of phase 3, checked below in the real layout, at
    // -125. Both fit a step of 62.5 for each phase after the first, cut toward zero. The last
    // column is the vector index given to Reflection.
    EXPECT_EQ(pl2[0], "       29.5000     -62 (  1  0  2)   1");
    // Points of a region have a zero difference.
    EXPECT_EQ(pl1[30].substr(0, 14), "       30.5000");
    // Columns 32 to 40 hold the difference, after an abscissa of 14 columns and two integers of 9.
    // Zero difference less the offset of 250 leaves -250.
    EXPECT_EQ(pl1[30].substr(32, 9), "     -250");
    WRITE_PL_REAL(p.job, 1, 2, 100.0f, 1000.0f);
    pl1 = Lines(Read("pair.pl1"));
    EXPECT_EQ(pl1[2], "       29.1000      300.7000      100.2000      -49.5000       95.0000");
    pl2 = Lines(Read("pair.pl2"));
    EXPECT_EQ(pl2[1], "       29.6000    -125 (  2  1  0)   0");
    // Pattern 12 of a run of several patterns.
    Cycle_Job many(12, 5, 0);
    many.job->shell.CODEFIL[0] = "multi";
    WRITE_PL_REAL(*many.job, 12, 0, 0.0f, 100.0f);
    EXPECT_TRUE(std::filesystem::exists("multi_12.pl1"));
    EXPECT_TRUE(std::filesystem::exists("multi_12.pl2"));
}

// ---- the background and simulated-pattern files ----------------------------------------

struct Background_Job : Layout_Job {
    // Twelve points, so the last one lies at 11.1, which Thmax must match. Background, observed
    // and calculated values each get their own slope, so a column taken from the wrong array
    // changes the text.
    Background_Job() : Layout_Job(12) {
        auto& pf = job.patt.pattern[0];
        pf.Thmax = 11.1f;
        job.shell.CODEFIL[0] = "si_job";
        job.shell.CODEFIL[1] = "si_data";
        for (int i = 1; i <= 12; ++i) {
            const float k = float(i - 1);
            cj.BK(i, 1) = 50.25f + 2.0f * k;
            cj.Y(i, 1) = 60.0f + 3.5f * k;
            cj.YC(i, 1) = 12.25f + k;
            cj.VAR(i, 1) = 60.0f + 3.0f * k;
        }
        // At point 4 the background is 56.25 and YC 15.25, so Y becomes 69. The negative half
        // tests the rounding of a difference in the integer layout.
        cj.Y(4, 1) = cj.BK(4, 1) + cj.YC(4, 1) - 2.5f;   // a difference of -2.5
    }
};

TEST(BackgroundFiles, LayoutsByPplAndStep) {
    Background_Job b;
    for (const int ppl : {2, 3, 4})
        for (const bool constant : {true, false}) {
            b.job.patt.pattern[0].Ppl = ppl;
            b.job.setup.pattern[0].CONST_STEP = constant ? 1 : 0;
            const std::string name = "ppl" + std::to_string(ppl) + (constant ? "_constant" : "_variable") + ".bac";
            Testing::Expect_Golden(kData + name, Background_File_Text(b.job, 1, 0.05f));
        }
    b.job.patt.pattern[0].Ppl = 3;
    b.job.setup.pattern[0].CONST_STEP = 1;
    // The fourth field of eight columns is point 4. Its -2.5 must be written as -3, away from
    // zero, where rounding to even would give -2.
    EXPECT_EQ(Lines(Background_File_Text(b.job, 1, 0.05f))[1].substr(24, 8), "      -3");
}

// Backgrounds at the edges of their fields (beyond I8 and F14.4, negative,
// below the last decimal) in the .bac of Ppl 2, read back by kv2k's own
// background-file reader (Nba 1): the nearest integers of the constant-step
// layout, the values to their fifth figure in the other, never asterisks.
TEST(BackgroundFiles, EdgeValuesReadBackByTheBackgroundReader) {
    const float edge[12] = {1.23456789e9f, -1.0e9f, 99999999.5f, 12345678.0f, -2.5f, 0.4f,
                            1.8e-4f,       3.0e-7f, -4.0e-8f,    1.0e-20f,    50.25f, 2998.91431f};
    for (const bool constant : {true, false}) {
        SCOPED_TRACE(constant);
        Testing::Temp_Folder tmp("edge_bac");
        Background_Job b;
        b.job.patt.pattern[0].Ppl = 2;
        b.job.setup.pattern[0].CONST_STEP = constant ? 1 : 0;
        for (int i = 1; i <= 12; ++i) b.cj.BK(i, 1) = edge[i - 1];
        const std::string text = Background_File_Text(b.job, 1, 0.0f);
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        Testing::Write_File("si_job.bac", text);
        // Overwrites the background with a value that is not among the edges, so that what is
        // compared afterwards can only have come from the file.
        for (int i = 1; i <= 12; ++i) b.cj.BK(i, 1) = -7.0f;
        b.job.patt.pattern[0].Nba = 1;
        b.job.setup.pattern[0].BACK_FROM_FILE = true;
        INITIAL_BACKGROUND(b.job, 1);
        for (int i = 1; i <= 12; ++i) {
            // The integer layout is compared with the rounded value: -2.5 becomes -3, and 0.4 and
            // the smaller ones become 0. The tolerance is relative, so for those zeros it is 0 and
            // the value read must be exactly 0.
            const double want = constant ? std::round(double(edge[i - 1])) : double(edge[i - 1]);
            EXPECT_NEAR(b.cj.BK(i, 1), want, 5.0e-5 * std::fabs(want)) << i << "\n" << text;
            if (!constant) {
                // The variable-step layout may not lose a small value: 1.0e-20 has to come back as
                // a number other than 0.
                EXPECT_NE(b.cj.BK(i, 1), 0.0f) << i << "\n" << text;
            }
        }
    }
}

TEST(SimulatedFile, NoisyPatternWithTheTitleFromItsFifthCharacter) {
    Background_Job b;
    b.job.kvc.Title = "COMM Si simulation";
    // The golden comparison comes before any noise is added, because ADD_COUNTING_NOISE overwrites
    // the Y values that the file is made from.
    Testing::Expect_Golden(kData + "simulated.sim", Simulated_File_Text(b.job, 1));
    // A fixed seed gives the same noise twice; Y takes the deviates.
    b.job.output.NOISE_SEED = {17, 4, 0, 0, 0, 0, 0, 0};
    for (int i = 1; i <= 12; ++i) b.cj.Y(i, 1) = 40.0f;
    ADD_COUNTING_NOISE(b.job, 1);
    std::vector<float> first(&b.cj.Y(1, 1), &b.cj.Y(1, 1) + 12);
    // Y is both the mean of the draw and the place for the result, so it must be set to 40 again.
    // Without this the second run would draw around the first run's deviates and could not be
    // expected to repeat them.
    for (int i = 1; i <= 12; ++i) b.cj.Y(i, 1) = 40.0f;
    ADD_COUNTING_NOISE(b.job, 1);
    for (int i = 1; i <= 12; ++i) {
        EXPECT_EQ(b.cj.Y(i, 1), first[std::size_t(i - 1)]);
        // Counts are whole numbers, so a deviate must equal its own rounding.
        EXPECT_EQ(b.cj.Y(i, 1), std::round(b.cj.Y(i, 1)));
    }
    // Dum 0: no noise, Y as it was.
    b.job.kvc.Dum = 0;
    WRITE_SIMULATED_NOISE(b.job, 1);
    // Y still holds the deviates of the second run, which equal those of the first; an unchanged
    // Y(1) shows that with Dum 0 nothing was drawn.
    EXPECT_EQ(b.cj.Y(1, 1), first[0]);
}

TEST(SimulatedFile, PoissonDeviatesHaveTheirMeanAndVariance) {
    // 10,000 draws each side of 30; the mean within three standard errors
    // (sqrt(mu / n)) and the variance within three of its own (about
    // mu sqrt(2 / n) for these means).
    for (const float mu : {4.5f, 25.0f, 80.0f, 1000.0f}) {
        Layout_Job l(10000);
        // The seed is fixed, so the three-error bounds are met or missed in the same way on each
        // run and the test does not fail by chance now and then.
        l.job.output.NOISE_SEED = {12345, 678, 0, 0, 0, 0, 0, 0};
        for (int i = 1; i <= 10000; ++i) l.cj.Y(i, 1) = mu;
        ADD_COUNTING_NOISE(l.job, 1);
        double s = 0, s2 = 0;
        for (int i = 1; i <= 10000; ++i) s += l.cj.Y(i, 1);
        const double mean = s / 10000.0;
        for (int i = 1; i <= 10000; ++i) s2 += (l.cj.Y(i, 1) - mean) * (l.cj.Y(i, 1) - mean);
        // Divided by n - 1 because the mean is taken from the same draws.
        const double var = s2 / 9999.0;
        EXPECT_NEAR(mean, mu, 3.0 * std::sqrt(mu / 10000.0)) << mu;
        // The variance of a Poisson sample's variance is close to (2 mu^2 + mu) / n, from the
        // fourth central moment 3 mu^2 + mu. At 4.5 this is 45 / 10000, a bound of about 0.20; the
        // single mu is then a tenth of the sum and is kept for that reason.
        EXPECT_NEAR(var, mu, 3.0 * std::sqrt((2.0 * mu * mu + mu) / 10000.0)) << mu;
    }
}

// ---- the plot-group file ----------------------------------------------------------------

TEST(SgfFile, MatchesTheLayout) {
    Sgf_Layout g;
    g.date_line = Sgf_Date_Line({2026, 12, 19, 60, 20, 30, 15, 123});
    g.main_legend = "COMM anomalous test     ";
    g.x_legend = "SinTheta/Lambda (1/Angtr.)";
    g.y_legend = "Dif-Intensity (a.u.)";
    g.xmin = 0.25f;
    g.xmax = 0.75f;
    // The limits are given by hand and not worked out from the curves: the second curve goes down
    // to -1.0e6, well below this ymin. Three points from 0.25 in steps of 0.25 end at xmax.
    g.ymin = -12.5f;
    g.ymax = 2.0e7f;
    g.x0 = 0.25f;
    g.dx = 0.25f;
    g.curves = {{" Observed: a minus b", " Delta{Yobs(res)-Yobs(nres)} ", "4", "1.0", "RGB(  0,  0,255)", "0", {1.5f, -2.25f, 2.0e7f}},
                {" Calculated: a minus b", " Delta{Ycal(res)-Ycal(nres)}", "4", "0.0", "RGB(  0,  0,  0) ", "1",
                 {0.0f, -12.5f, -1.0e6f}}};
    Testing::Expect_Golden(kData + "two_curves.sgf", Sgf_File_Text(g));
}

TEST(SgfFile, ResampleTakesTheFirstBracketAndStopsAtTheInput) {
    const std::vector<float> X{1.0f, 2.0f, 4.0f, 5.0f};
    // The results go into Y itself, so it has to hold as many entries as the grid. The two values
    // of 99 are not input, as the count of 4 says, and must be overwritten.
    std::vector<float> Y{10.0f, 20.0f, 0.0f, 5.0f, 99.0f, 99.0f}, scratch;
    // Grid 1, 2, 3, 4, 5, 6: 2 and 4 are input abscissae (the bracket that
    // ends there gives the input value); 6 lies past the input: its last value.
    RESAMPLE_LINEAR(4, X, Y, 1.0f, 1.0f, 6, scratch);
    // Grid point 3 lies halfway between 2 and 4, so it is the mean of 20 and 0.
    EXPECT_EQ(Y, (std::vector<float>{10.0f, 20.0f, 10.0f, 0.0f, 5.0f, 5.0f}));
    std::vector<float> Z{10.0f, 20.0f, 0.0f, 5.0f, 7.0f};
    RESAMPLE_LINEAR(4, X, Z, 1.5f, 1.0f, 2, scratch);   // entries past n become 0
    // 1.5 is halfway from 10 to 20. 2.5 is a quarter of the way from 20 down to 0. Both give 15.
    EXPECT_EQ(Z, (std::vector<float>{15.0f, 15.0f, 0.0f, 0.0f, 0.0f}));   // 1.5 and 2.5
}

// Two 2theta patterns of 200 points from 20 to 119.5 degrees.
struct Anomalous_Job {
    Cycle_Job cj{2, 200, 0, 50};
    Job_State& job = *cj;
    Anomalous_Job() {
        job.shell.CODEFIL[0] = "run";
        job.shell.CODEFIL[1] = "res";
        job.shell.CODEFIL[2] = "nres";
        for (int n = 1; n <= 2; ++n) {
            auto& pf = job.patt.pattern[std::size_t(n - 1)];
            // Different wavelengths give the two patterns different ranges of 2 sin(theta) /
            // lambda from the same angles, so a common grid has to be found before one can be
            // subtracted from the other.
            pf.Lambda1 = n == 1 ? 1.2f : 1.5f;
            pf.Rpolarz = 0.3f;
            for (int i = 1; i <= 200; ++i) {
                cj.TXV(i, n) = 20.0f + 0.5f * float(i - 1);
                cj.BK(i, n) = 10.0f;
                cj.YC(i, n) = 200.0f + float(i);
                // Y is YC plus the background of 10, so the corrected observed and calculated
                // curves must be equal once the background is off.
                cj.Y(i, n) = cj.YC(i, n) + 10.0f;
            }
        }
    }
};

TEST(SgfFile, LorentzPolarisationAndTheCommonGrid) {
    Testing::Temp_Folder tmp("sgf");
    Anomalous_Job a;
    const Lp_Curves c = Lp_Corrected(a.job, 1, true);
    for (const int i : {1, 77, 200}) {
        // th is half the scattering angle, in radians, for point i. The expected factor is written
        // out here in double precision, independently of the routine, with K the Rpolarz of the
        // fixture.
        const double th = (20.0 + 0.5 * (i - 1)) / 2.0 * M_PI / 180.0, K = 0.3;
        const double lp = (1.0 - K + K * std::cos(2 * th) * std::cos(2 * th)) / (2 * std::sin(th) * std::sin(th) * std::cos(th));
        EXPECT_NEAR(c.s[std::size_t(i - 1)], 2.0 * std::sin(th) / 1.2, 1e-6);
        EXPECT_NEAR(c.calc[std::size_t(i - 1)], (200.0 + i) / lp, 1e-4 * (200.0 + i) / lp);
        EXPECT_NEAR(c.obs[std::size_t(i - 1)], (200.0 + i) / lp, 1e-4 * (200.0 + i) / lp);   // background taken off
    }
    WRITE_ANOMALOUS_DIFF_SGF(a.job, 1, 2);
    const auto lines = Lines(Read("run_12.sgf"));
    ASSERT_GT(lines.size(), 40u);
    // The grid spans the overlap: from 2 sin(10)/1.2 to 2 sin(59.75)/1.5.
    std::istringstream x(lines[8].substr(13));
    double xmin = 0, xmax = 0;
    x >> xmin >> xmax;
    // Pattern 1 covers about 0.289 to 1.440 and pattern 2 about 0.232 to 1.152. The grid takes the
    // larger of the two starts and the smaller of the two ends, so neither curve is extended
    // beyond its data.
    EXPECT_NEAR(xmin, 2.0 * std::sin(10.0 * M_PI / 180.0) / 1.2, 2e-6);
    EXPECT_NEAR(xmax, 2.0 * std::sin(59.75 * M_PI / 180.0) / 1.5, 2e-6);
    EXPECT_EQ(lines[24], "# NUMBER OF PATTERNS:            3          ");
    EXPECT_EQ(lines[27], "#        FILE NAME  :  Observed: res minus nres");
}

TEST(SgfFile, RefusedGridsAndNames) {
    Testing::Temp_Folder tmp("sgf");
    Anomalous_Job a;
    // Pattern 1 now starts near 1.74, while pattern 2 ends near 1.15. The refused cases come first
    // in this test, because once the last call has written run_12.sgf its absence can no longer be
    // checked.
    a.job.patt.pattern[0].Lambda1 = 0.2f;   // 2 sin(theta)/lambda of A beyond all of B
    WRITE_ANOMALOUS_DIFF_SGF(a.job, 1, 2);
    EXPECT_FALSE(std::filesystem::exists("run_12.sgf"));
    EXPECT_TRUE(Said(a.cj, "do not overlap"));
    a.job.patt.pattern[0].Lambda1 = 1.2f;
    // One point spans no interval to interpolate in, so this pattern is refused even though the
    // wavelengths overlap again.
    a.job.setup.pattern[1].NPTS = 1;
    WRITE_ANOMALOUS_DIFF_SGF(a.job, 1, 2);
    EXPECT_FALSE(std::filesystem::exists("run_12.sgf"));
    a.job.setup.pattern[1].NPTS = 200;
    for (int i = 1; i <= 200; ++i) a.cj.YC(i, 1) = 0.0f;   // SA = 0: no normalisation, a warning
    WRITE_ANOMALOUS_DIFF_SGF(a.job, 1, 2);
    EXPECT_TRUE(std::filesystem::exists("run_12.sgf"));
    EXPECT_TRUE(Said(a.cj, "sum to 0"));
    EXPECT_EQ(Anomalous_File_Base(a.job, 2, 1), "run_21");
    // Two one-digit numbers are simply joined. With a two-digit one an underscore is needed:
    // patterns 12 and 1 and patterns 1 and 21 would otherwise both give run_121.
    EXPECT_EQ(Anomalous_File_Base(a.job, 12, 1), "run_12_1");
    EXPECT_EQ(Anomalous_File_Base(a.job, 1, 21), "run_1_21");
}

// ---- the Grace project file ---------------------------------------------------------------

TEST(GraceFile, MatchesTheTemplateAndTheSets) {
    for (const float ymax : {1000.0f, 9000.0f}) {
        Layout_Job l;
        const std::string text = Grace_File_Text(l.job, 1, l.Nr(), ymax, 10, "    Date: 19/12/2026  Time: 20:30:15.123   ");
        Testing::Expect_Golden(kData + "grace_ymax" + std::to_string(int(ymax)) + ".agr", text);
        // The point at 10.5 lies in the excluded region: absent from the
        // three profile sets, its -ymax/4 still the lowest value.
        EXPECT_EQ(text.find("    10.50000"), std::string::npos);
        // A quarter of ymax below zero: -250 for the first case and -2250 for the second. The
        // search above covers the whole text, so reflection 2, which also sits at 10.5, may not
        // appear in that form either.
        EXPECT_NE(text.find("@    world ymin " + LTCX_Format::Fmt_F(-0.25 * ymax, 14, 2)), std::string::npos);
    }
}

TEST(GraceFile, NamesAndPatternsWithoutPoints) {
    Testing::Temp_Folder tmp("grace");
    Layout_Job one;
    one.job.shell.CODEFIL[0] = "run";
    WRITE_GRACE_AGR(one.job, 1, one.Nr(), 1000.0f, 10);
    EXPECT_TRUE(std::filesystem::exists("run.agr"));
    // In a job of several patterns the number becomes part of the file name; the single-pattern
    // job above gets the plain name.
    Cycle_Job two(12, 5, 0);
    two.job->shell.CODEFIL[0] = "run";
    WRITE_GRACE_AGR(*two.job, 12, 0, 100.0f, 5);
    EXPECT_TRUE(std::filesystem::exists("run_12.agr"));
    // Zero points are passed for pattern 3: a message takes the place of the file.
    WRITE_GRACE_AGR(*two.job, 3, 0, 100.0f, 0);
    EXPECT_FALSE(std::filesystem::exists("run_3.agr"));
    EXPECT_TRUE(Said(two, "has no points"));
}

// ---- the simulated anomalous-difference files ------------------------------------------------

// A resonant pattern 1 and its reference 2 with the same three reflections
// (pseudo-Voigt, eta 0.4, scale 2); YC of pattern 1 is their profile.
struct Resonant_Job {
    // Each pattern has 200 points, 10 to 29.9 in steps of 0.1. The peaks at 15, 20 and 25 are 5
    // apart and reach 8 x 0.3 = 2.4 to each side, so no point receives intensity from two of them.
    Cycle_Job cj{2, 200, 0, 50};
    Job_State& job = *cj;
    Resonant_Job() {
        job.kvc.Nph = 1;
        job.shell.CODEFIL[0] = "run";
        const float x0[3] = {15.0f, 20.0f, 25.0f}, ff[3] = {100.0f, 50.0f, 80.0f};
        for (int n = 1; n <= 2; ++n) {
            job.patt.pattern[std::size_t(n - 1)].Wdt = 8.0f;
            job.phase.In_Pattern(1, n).Npr = 5;
            job.phase_params.value[Phase_Params::Index(1, Phase_Params::Scale, n)] = 2.0f;
            job.phase_params.value[Phase_Params::Index(1, Phase_Slot::X, n)] =
                0.0f;  // eta = X 2theta + Shape1 = 0.4
            job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Shape1, n)] = 0.4f;
            job.data.NREF(1, n) = 3;
            for (int j = 1; j <= 3; ++j) {
                // The indices are (j, 1, 0), the same in both patterns, so each reflection of
                // pattern 1 finds its partner at the same row of pattern 2 until a test changes a
                // code.
                cj.Refl(job.work.refl.IREFS, j, n) = Reflection_Code(j, 1, 0, 0, 1);
                cj.REFS(j, 1, n) = 0.3f;
                cj.REFS(j, 2, n) = x0[j - 1];
                cj.REFS(j, 3, n) = 1.5f;
                cj.Refl(job.work.refl.CORR, j, n) = 1.0f;
                cj.Refl(job.work.refl.FF, j, n) = ff[j - 1];
            }
        }
        Profile_Shape_Tables shapes(2);
        // The shape tables have to carry the same eta as Shape1 above. If one is changed without
        // the other, YC is no longer the profile that NONRESONANT_PROFILE should reproduce.
        shapes.ETA_CUR[Profile_Shape_Tables::Index(1, 1)] = 0.4f;
        for (int i = 1; i <= 200; ++i) {
            // Every point is given the whole range of reflections, 1 to 3; the cut on distance
            // below decides which of them count.
            job.work.point.KR(std::size_t(i - 1), 0) = Pack_KR(1, 3, job.dims.MaxREFLX);
            cj.BK(i, 1) = 10.0f;
            double yc = 0.0;
            for (int j = 1; j <= 3; ++j) {
                PROFILE_POINT pp;
                pp.FWHM = 0.3f;
                pp.DELTA = cj.TXV(i, 1) - x0[j - 1];
                // The squared distance in units of the width, 0.09 being 0.3 squared. The limit of
                // 64 is the square of Wdt = 8, so the two must be changed together.
                const float x2 = pp.DELTA * pp.DELTA / 0.09f;
                if (x2 > 64.0f) continue;
                float om = 0.0f;
                PROFILE_VALUE(job, pp, shapes, 1, 5, x2, cj.TXV(i, 1), om);
                // Scale 2 times the 1.5 of column 3 times F^2 times the shape; the correction is 1
                // and is left out. For the peak at 20 this is 150 times the shape.
                yc += 2.0 * 1.5 * ff[j - 1] * om;
            }
            cj.YC(i, 1) = float(yc);
            // Less the background of 10, the observed pattern is the calculated one plus 5, so the
            // net intensity is above zero even between the peaks.
            cj.Y(i, 1) = float(yc) + 15.0f;
        }
    }
};

TEST(AnomalousFiles, EqualStructureFactorsGiveNoCalculatedDifference) {
    Resonant_Job r;
    std::vector<float> nr(200);
    NONRESONANT_PROFILE(r.job, 1, 2, nr);
    // Relative on the peaks and absolute between them, where YC is 0 and a purely relative bound
    // would allow no rounding at all.
    for (int i = 1; i <= 200; ++i) EXPECT_NEAR(nr[std::size_t(i - 1)], r.cj.YC(i, 1), 1e-4f * (1.0f + r.cj.YC(i, 1))) << i;
    r.job.output.NOISE_SEED = {99, 7, 0, 0, 0, 0, 0, 0};
    const Anomalous_Curves c = Anomalous_Differences(r.job, 1, 2);
    for (const float d : c.DC) EXPECT_NEAR(d, 0.0f, 1e-4f);
    // A reflection B lacks adds nothing: D_C carries its whole intensity.
    r.cj.Refl(r.job.work.refl.IREFS, 2, 2) = Reflection_Code(9, 9, 9, 0, 1);
    // The map gives, for each reflection of the first pattern, its row in the second, and 0 where
    // there is none. Code 9 9 9 matches nothing in the first pattern, so the middle entry is 0.
    EXPECT_EQ(Anomalous_Reflection_Map(r.job, 1, 2), (std::vector<int>{1, 0, 3}));
    NONRESONANT_PROFILE(r.job, 1, 2, nr);
    EXPECT_NEAR(nr[99], 0.0f, 1e-3f);                             // 19.9 degrees: the peak at 20 only
    // The resonant profile still has the peak here, so the zero of the other profile comes from
    // the missing match and not from a point outside the peak.
    EXPECT_GT(r.cj.YC(100, 1), 10.0f);
}

TEST(AnomalousFiles, SimulatedObservationHasThePoissonMeanAndVariance) {
    Resonant_Job r;
    r.job.output.NOISE_SEED = {4242, 1, 0, 0, 0, 0, 0, 0};
    const Anomalous_Curves c = Anomalous_Differences(r.job, 1, 2);
    // S / f - NR / f = Poisson(NR/f + b) - (NR/f + b): mean 0 and variance NR/f + b at every point.
    double z = 0.0, z2 = 0.0;
    for (std::size_t i = 0; i < 200; ++i) {
        // The draw is made on the scale of counts: f is divided out and the background of 10 is
        // part of the mean. Dividing each deviation by the root of its own mean lets all 200
        // points be summed together.
        const double mu = c.NR[i] / c.f + 10.0, dev = (c.S[i] - c.NR[i]) / c.f;
        z += dev / std::sqrt(mu);
        z2 += dev * dev / mu;
    }
    // For 200 standardised values the mean is allowed about 0.21 and the mean square 0.3, three
    // standard errors in each case.
    EXPECT_NEAR(z / 200.0, 0.0, 3.0 / std::sqrt(200.0));
    EXPECT_NEAR(z2 / 200.0, 1.0, 3.0 * std::sqrt(2.0 / 200.0));
    // The largest net intensity scaled to 100.
    EXPECT_NEAR(*std::max_element(c.O.begin(), c.O.end()), 100.0f, 1e-3f);
}

TEST(AnomalousFiles, MapTrailsTheLastMatchByFive) {
    Resonant_Job r;
    r.job.data.NREF(1, 2) = 10;
    // Fillers (5, 5, j) are equal to none of the (j, 1, 0) of the first pattern, so only the rows
    // overwritten below can match.
    for (int j = 1; j <= 10; ++j) r.cj.Refl(r.job.work.refl.IREFS, j, 2) = Reflection_Code(5, 5, j, 0, 1);
    r.cj.Refl(r.job.work.refl.IREFS, 2, 2) = Reflection_Code(1, 1, 0, 0, 1);    // A's first
    r.cj.Refl(r.job.work.refl.IREFS, 10, 2) = Reflection_Code(3, 1, 0, 0, 1);   // A's third
    r.cj.Refl(r.job.work.refl.IREFS, 1, 2) = Reflection_Code(2, 1, 0, 0, 1);    // A's second, before the start
    // First matched at 2, start 1: the second found at 1; then the third at 10.
    EXPECT_EQ(Anomalous_Reflection_Map(r.job, 1, 2), (std::vector<int>{2, 1, 10}));
    r.cj.Refl(r.job.work.refl.IREFS, 9, 2) = Reflection_Code(1, 1, 0, 0, 1);    // first now at 9: start 4
    // Row 2 gets a filler again; left as it was, the first reflection would still match there
    // before row 9. With the match at 9 the search starts at 4, so the partner in row 1 is passed
    // over and the map has 0 for it.
    r.cj.Refl(r.job.work.refl.IREFS, 2, 2) = Reflection_Code(5, 5, 2, 0, 1);
    EXPECT_EQ(Anomalous_Reflection_Map(r.job, 1, 2), (std::vector<int>{9, 0, 10}));
}

TEST(AnomalousFiles, FilesAndTheUnscaledCase) {
    Testing::Temp_Folder tmp("anomalous");
    Resonant_Job r;
    r.job.kvc.Title = "COMM resonant test";
    r.job.output.NOISE_SEED = {5, 5, 0, 0, 0, 0, 0, 0};
    WRITE_ANOMALOUS_PRF(r.job, 1, 2);
    const auto prf = Lines(Read("run_12.prf"));
    // This heading drops the first four characters of the title, while the legend of the .sgf file
    // below keeps the title whole.
    EXPECT_EQ(prf[0], "Anomalous-Difference patterns for :  resonant test");
    EXPECT_EQ(prf[1].substr(0, 13), "3111   1.0000");
    EXPECT_EQ(prf[4], "    3    0");
    const auto sgf = Lines(Read("run_12.sgf"));
    EXPECT_EQ(sgf[5], "# MAIN LEGEND TEXT:  COMM resonant test");
    EXPECT_EQ(sgf[6], "# X LEGEND TEXT   : 2Theta (degrees)");
    EXPECT_EQ(sgf[24], "# NUMBER OF PATTERNS:            4          ");
    EXPECT_EQ(sgf[36].substr(0, 10), " 10.000000");   // the first point of A
    // No positive net intensity: unscaled, with a warning.
    for (int i = 1; i <= 200; ++i) r.cj.Y(i, 1) = 5.0f;
    const Anomalous_Curves c = Anomalous_Differences(r.job, 1, 2);
    EXPECT_EQ(c.f, 1.0f);
    EXPECT_TRUE(std::isfinite(c.DO[0]));
    EXPECT_TRUE(Said(r.cj, "not positive"));
}

// ---- cases of layout_reference.py (numpy) --------------------------------------------------

std::vector<float> Floats(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }

TEST(LayoutReference, ResampleMatchesInterp) {
    for (const auto& file : Testing::Output_Cases("resample_")) {
        const Testing::Case c = Testing::Read_Case(file);
        const int n = int(c.at("n")[0]);
        const std::vector<float> x = Floats(c.at("x"));
        std::vector<float> y = Floats(c.at("y")), scratch;
        // The routine returns its n results in y, so y is given n entries before the call.
        y.resize(std::size_t(n));
        RESAMPLE_LINEAR(int(x.size()), x, y, float(c.at("x0")[0]), float(c.at("dx")[0]), n, scratch);
        const auto& want = c.at("want");
        for (int j = 0; j < n; ++j)
            EXPECT_NEAR(y[std::size_t(j)], want[std::size_t(j)], 2e-5 * std::max(1.0, std::abs(want[std::size_t(j)])))
                << file << " " << j;
    }
}

TEST(LayoutReference, VariableStepCalcFiles) {
    for (const auto& file : Testing::Output_Cases("calc_")) {
        // The .calc files written below have the same stem as their cases and would match the
        // prefix too; without this test a second run could take its own output for a case.
        if (file.extension() != ".txt") continue;
        const Testing::Case c = Testing::Read_Case(file);
        const auto& x = c.at("x");
        Layout_Job l(int(x.size()));
        // With the step not constant, the points in the plot range have to be picked by their
        // stored abscissae, which is why TXV is filled from the case.
        l.job.setup.pattern[0].CONST_STEP = 0;
        l.job.patt.pattern[0].Plot_Low = float(c.at("low")[0]);
        l.job.patt.pattern[0].Plot_High = float(c.at("high")[0]);
        for (std::size_t i = 0; i < x.size(); ++i) {
            l.cj.TXV(int(i + 1), 1) = float(x[i]);
            l.cj.YC(int(i + 1), 1) = float(c.at("yc")[i]);
        }
        // A copy of the path, so that changing the extension leaves the case's own name as it was.
        // The result is placed beside the case, and this test makes no comparison of its own.
        std::filesystem::path out = file;
        std::ofstream(out.replace_extension(".calc")) << Calc_File_Text(l.job, 1);
    }
}

}  // namespace
}  // namespace Korvel

// The plot file's columns hold the counts of any scale: large ones lowered,
// small ones raised, by powers of ten, to a largest value from 10 to 1E6.
TEST(PrfScaling, CountsOfAnyScaleKeepTheirFigures) {
    // b is the power of ten expected. 2.5089e10 needs 1e-5 to come to 250890, as 1e-4 would leave
    // it above 1E6. 0.025089 needs 1e3 to come to 25.089, as 1e2 would leave it below 10. A
    // maximum of exactly 10 is already in range and keeps 1.
    struct Case { float ymax; double b; };
    for (const Case c : {Case{25089.0f, 1.0}, Case{2.5089e10f, 1.0e-5}, Case{0.025089f, 1.0e3}, Case{5.0f, 10.0},
                         Case{10.0f, 1.0}}) {
        const Korvel::Prf_Scaling s = Korvel::Prf_Scale(c.ymax, 0.0f);
        // The tolerance is relative because the factors run from 1e-5 to 1e3; a fixed one would be
        // too loose for the smallest or too tight for the largest.
        EXPECT_NEAR(s.b, c.b, 1e-9 * c.b) << c.ymax;
        // The lower limit belongs to the range and the upper one does not, which the cases of 5
        // and 10 test from either side of the lower limit.
        EXPECT_GE(s.a, 10.0) << c.ymax;
        EXPECT_LT(s.a, 1.0e6) << c.ymax;
    }
}
