// The profile-file reader and the opening of a profile file. The files are
// written here line by line in the refinement program's layouts.
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

#include "math/fixed_format.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace Spectrel2006::Testing {
namespace {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// One reflection as it is written to a file: the position before any correction, and a phase
// counted from 1. The vector number defaults to 0, which stands for no propagation vector.
struct Refl {
    float pos;
    int phase, h, k, l, kvec = 0;
};

// A column-header profile file: Prf 3 (separate reflection lines) or -3
// (reflections beside the points).
struct Prf_Writer {
    // The defaults give a 2theta file without any position correction. Tests change single fields
    // and then call Text, so the counts in the head are derived from the vectors at that moment.
    int nphases = 1;
    bool combined = false;
    // For 2theta, glb1 is the constant part of the position shift, glb8 its cosine part and glb9
    // its sine part. For TOF glb1 stays the zero, and glb8 becomes the conversion constant.
    float glb1 = 0, glb8 = 0, glb9 = 0;
    int uni = 0;
    std::vector<float> x, y, yc, bg;
    std::vector<Refl> refl;
    // Low and high limit of a region, in the uncorrected positions of the file.
    std::vector<std::array<float, 2>> excl;
    std::vector<std::vector<std::array<float, 3>>> kvec;  // per phase
    std::string title = "Title: Test pattern  CELL:    4.75900   4.75900  12.99100   SPGR: R -3 c   TEMP:  295.50";

    // Builds the file as separate lines so that tests can damage one by its index. With up to
    // eight phases, no vectors and one excluded region, the indices are 0 title, 1 numbers, 2
    // counts, 3 region, 4 headings, and from 5 the points followed by the separate reflection
    // lines.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        out.push_back(title);
        // Tests cut and overwrite this record by column. Widths 3 and 7 are followed by five
        // fields of 12, so glb8 starts at 3 + 7 + 36 = 46, and the record without its eighth field
        // is 70 characters long.
        out.push_back(Fmt_I(nphases, 3) + Fmt_I(int(x.size()), 7) + Fmt_F(1.54056, 12, 5) + Fmt_F(1.54439, 12, 5) +
                      Fmt_F(glb1, 12, 5) + Fmt_F(glb8, 12, 5) + Fmt_F(glb9, 12, 5) + Fmt_I(uni, 5));
        const int w = combined ? 5 : 6;
        // Reflections are counted per phase from the list itself. A phase has to lie between 1 and
        // nphases, as it indexes this table directly.
        std::vector<int> ic(std::size_t(nphases), 0);
        for (const Refl& r : refl) ++ic[std::size_t(r.phase - 1)];
        // The outer vector may be shorter than the number of phases; phases past its end count as
        // having no vectors.
        auto nvk = [&](int p) { return std::size_t(p) < kvec.size() ? int(kvec[std::size_t(p)].size()) : 0; };
        std::string c;
        const int first = std::min(nphases, 8);
        for (int p = 0; p < first; ++p) c += Fmt_I(ic[std::size_t(p)], w);
        for (int p = 0; p < first; ++p) c += Fmt_I(nvk(p), w);
        // A record holds the counts of eight phases at most. With nine, the first line carries
        // phases 1 to 8 and the second carries phase 9; the number of excluded regions closes
        // whichever line comes last.
        if (nphases > 8) {
            out.push_back(c);
            c.clear();
            for (int p = 8; p < nphases; ++p) c += Fmt_I(ic[std::size_t(p)], w);
            for (int p = 8; p < nphases; ++p) c += Fmt_I(nvk(p), w);
        }
        out.push_back(c + Fmt_I(int(excl.size()), w));
        // Vectors come before excluded regions, phase after phase, which is how the reader assigns
        // them by the counts above.
        for (const auto& ph : kvec)
            for (const auto& k : ph) out.push_back(Fmt_F(k[0], 10, 5) + Fmt_F(k[1], 10, 5) + Fmt_F(k[2], 10, 5));
        for (const auto& e : excl) out.push_back(Fmt_F(e[0], 14, 5) + Fmt_F(e[1], 14, 5));
        out.push_back(std::string(" 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg") + (combined ? "\tBragg" : "") +
                      "\tPosr\t(hkl)\tK");
        float top = 0;
        for (std::size_t i = 0; i < x.size(); ++i) top = std::max({top, y[i], yc[i]});
        // The tick step is a sixteenth of the highest intensity, cut to an integer. In Two_Phases
        // the top is 900, so the step is 56 and phase 2 is drawn at -56.
        const int tick = int(top / 16.0f);
        // A point fills 48 characters: a position of 12, then four fields of 8, each behind a tab.
        auto point = [&](std::size_t i) {
            return Fmt_F(x[i], 12, 4) + "\t" + Fmt_F(y[i], 8, 2) + "\t" + Fmt_F(yc[i], 8, 2) + "\t" +
                   Fmt_F(y[i] - yc[i], 8, 2) + "\t" + Fmt_F(bg[i], 8, 2);
        };
        // The phase is not written as a number. It shows in the offset (1 - phase) * tick, which
        // is 0 for phase 1 and negative below it, and the reader has to work back from that.
        auto reflection = [&](const Refl& r) {
            return Fmt_F(r.pos, 12, 4) + "\t" + Fmt_I((1 - r.phase) * tick, 8) + "\t(" + Fmt_I(r.h, 3) +
                   Fmt_I(r.k, 3) + Fmt_I(r.l, 3) + ")\t" + Fmt_I(r.kvec, 3) + Fmt_I(1, 3);
        };
        if (!combined) {
            for (std::size_t i = 0; i < x.size(); ++i) out.push_back(point(i));
            for (const Refl& r : refl) {
                std::string l = reflection(r);
                // Four empty columns are put between position and offset, so that the offset falls
                // under its heading. They take 36 characters, which moves the offset field to
                // column 12 + 36 + 1 = 49.
                l.insert(12, "\t        \t        \t        \t        ");
                out.push_back(l);
            }
        } else {
            // Reflection i shares the line of point i although their positions are unrelated. The
            // list must not be longer than the points, since a reflection without a point line is
            // not written.
            for (std::size_t i = 0; i < x.size(); ++i)
                out.push_back(point(i) + (i < refl.size() ? "\t" + reflection(refl[i]) : ""));
        }
        return out;
    }
    std::string Text() const {
        std::string t;
        for (const auto& l : Lines()) t += l + "\n";
        return t;
    }
};

// The common sample: six points from 20.0 to 22.5, two phases with two reflections each and one
// excluded region. Steps of one half are exact in binary, which lets a test compare positions
// without a tolerance when no shift is set.
Prf_Writer Two_Phases(bool combined) {
    Prf_Writer w;
    w.nphases = 2;
    w.combined = combined;
    for (int i = 0; i < 6; ++i) {
        w.x.push_back(20.0f + 0.5f * float(i));
        w.y.push_back(100.0f + 40.0f * float(i));
        w.yc.push_back(98.0f + 40.0f * float(i));
        w.bg.push_back(50.0f);
    }
    w.y[5] = 900;  // on the excluded-region limit: left out of ymax
    // The phases alternate, so a reader that merely kept the previous phase would get the list
    // wrong.
    w.refl = {{20.2f, 1, 1, 0, -1}, {20.7f, 2, 1, 1, 0}, {21.3f, 1, 0, 0, 6}, {22.0f, 2, 2, -1, 3}};
    w.excl = {{22.5f, 30.0f}};
    return w;
}

class Prf_Test : public Spectrel_Test {
  protected:
    // Files go to a data folder under the test's own root, and the full path is returned because
    // messages quote it.
    std::string File(const std::string& name, const std::string& text) {
        const fs::path p = root_ / "data" / name;
        Write(p, text);
        return p.string();
    }
    // data and info are members that are not cleared here. Two reads in one test therefore also
    // show whether something of the first file survives into the second.
    int Read(const std::string& path, std::string& msg) {
        s->config.Sep = "/";
        int status = 0;
        Read_Prf_File(*s, path, data, info, status, msg);
        return status;
    }
    Diffraction_Pattern data;
    Profile_Info info;
};

TEST(Reflection_Code, PackedFieldsAndHighPhases) {
    // h, k and l each take a byte with 128 added: 1, 0 and -1 become 129, 128 and 127. The field
    // of value 1 above them starts at bit 24 and the phase at bit 27.
    const int code = (1 << 27) + (1 << 24) + 129 * 65536 + 128 * 256 + 127;
    EXPECT_EQ(Decode_Reflection_Code(code), (Reflection_Hkl{1, 1, 1, 0, -1}));
    EXPECT_EQ(Reflection_Code(1, 1, 1, 0, -1), code);
    // The phases surround the step at 8, above which the code is negative. Nine times 2^27 is
    // still below 2^31, so the sign is a mark of its own and not an overflow. The index 127 fills
    // its byte to 255.
    for (int p : {1, 2, 8, 9, 12, 16}) {
        const int c = Reflection_Code(p, 1, -3, 5, 127);
        EXPECT_EQ(c < 0, p > 8) << p;
        EXPECT_EQ(Decode_Reflection_Code(c), (Reflection_Hkl{p, 1, -3, 5, 127})) << p;
    }
}

TEST(Prf_Angle_Shift, TwoThetaAndZeroOnly) {
    // The position is 2theta, so the cosine takes half of it: 40 gives cos 20, and the shift is
    // 0.1 + 0.2 * 0.9397 = 0.2879.
    const double expect = 0.1 + 0.2 * std::cos(20.0 * std::numbers::pi / 180.0);
    EXPECT_NEAR(Prf_Angle_Shift(40, 0.1f, 0.2f, 0), expect, 1e-6);
    EXPECT_NEAR(Prf_Angle_Shift(60, 0, 0, 0.3f), 0.3 * 0.5, 1e-6);  // sin 30
    // With the last argument true the angular terms drop out and the zero is returned alone, as a
    // time of flight needs it.
    EXPECT_FLOAT_EQ(Prf_Angle_Shift(40, 0.1f, 0.2f, 0.3f, true), 0.1f);
}

TEST(Count_Columns, WordsAfterABlank) {
    // A word counts when a blank stands before it. One that begins in the first column is
    // therefore missed, and "1 20 1.5" gives 2. A tab is no blank, so " a\tb" is one word.
    const std::pair<const char*, int> cases[] = {
        {"  1   20   1.5", 3}, {"1 20 1.5", 2}, {"", 0}, {"   ", 0}, {" a b  c   ", 3}, {" a\tb", 1}};
    for (const auto& [text, n] : cases) EXPECT_EQ(Count_Columns(text), n) << '"' << text << '"';
}

TEST_F(Prf_Test, BothLayoutsReadTheSameProfile) {
    // The same pattern goes through both layouts against the same expectations, so a difference
    // between them shows as a failure in one pass.
    for (bool combined : {false, true}) {
        Prf_Writer w = Two_Phases(combined);
        // With both constants set, 20.0 becomes 20 - (0.1 + 0.2 * cos 10) = 19.7030. The same
        // correction must reach points, limits and reflections, or they would drift apart in the
        // plot.
        w.glb1 = 0.1f;
        w.glb8 = 0.2f;
        std::string msg;
        ASSERT_EQ(Read(File("two.prf", w.Text()), msg), 0) << msg;
        EXPECT_EQ(data.title, "Test pattern  CELL:    4.75900   4.75900  12.99100   SPGR: R -3 c   TEMP:  295.50");
        EXPECT_FLOAT_EQ(data.temp_sample, 295.5f);
        EXPECT_EQ(data.scattering_variable, "2theta");
        EXPECT_EQ(info.file_name, "two.prf");
        EXPECT_EQ(info.file_dir, (root_ / "data").string());
        EXPECT_EQ(info.profile_kind, "PRF");
        ASSERT_EQ(data.npts, 6);
        EXPECT_FLOAT_EQ(data.conversion[0], 1.54056f);
        // 40 - (0.1 + 0.2 cos 20): the position correction of every x.
        auto corr = [](double v) { return v - (0.1 + 0.2 * std::cos(v / 2 * std::numbers::pi / 180)); };
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(data.x[i], corr(w.x[i]), 2e-5);
            EXPECT_FLOAT_EQ(data.y[i], w.y[i]);
            EXPECT_FLOAT_EQ(data.ycalc[i], w.yc[i]);
            EXPECT_FLOAT_EQ(data.bgr[i], 50);
        }
        EXPECT_NEAR(info.excl_lo[0], corr(22.5), 2e-5);
        EXPECT_EQ(info.nexcl, 1);
        // The point at 22.5 (corrected like the limit) is inside: ymax from the others.
        EXPECT_FLOAT_EQ(data.y_max, 260);
        // The minimum comes from the calculated curve, whose first value is 98 against 100
        // observed.
        EXPECT_FLOAT_EQ(data.y_min, 98);
        ASSERT_EQ(info.nrefl, 4);
        // Both 2s are recovered from offsets of -56.
        EXPECT_EQ(info.refl_phase, (std::vector<int>{1, 2, 1, 2}));
        EXPECT_EQ(Decode_Reflection_Code(info.refl_code[3]), (Reflection_Hkl{2, 1, 2, -1, 3}));
        EXPECT_NEAR(info.refl_pos[1], corr(20.7), 2e-5);
        EXPECT_EQ(info.refl_label[0], " (  1  0 -1) ph: 1  Lambda:  1");
    }
}

// A run's intensities written times a power of ten carry the factor at the
// end of line 1: the curves are shown as the run had them, the phases still
// known by their ticks; a file without the factor is read as written.
TEST_F(Prf_Test, IntensityScaleOfTheTitleGivesTheRunsIntensities) {
    for (bool combined : {false, true}) {
        Prf_Writer w = Two_Phases(combined);
        w.title += "   YSCALE: 1E+03";
        std::string msg;
        ASSERT_EQ(Read(File("scaled.prf", w.Text()), msg), 0) << msg;
        // Observed, calculated and background curves are divided by the same factor, so their
        // differences keep their proportions.
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(data.y[i], w.y[i] / 1000.0f);
            EXPECT_FLOAT_EQ(data.ycalc[i], w.yc[i] / 1000.0f);
            EXPECT_FLOAT_EQ(data.bgr[i], 0.05f);
        }
        EXPECT_FLOAT_EQ(data.y_max, 0.26f);
        // The offsets were written for the unscaled top of 900. Matched against intensities
        // already divided by 1000 they would fit no phase, so this list shows that the scale does
        // not disturb the matching.
        EXPECT_EQ(info.refl_phase, (std::vector<int>{1, 2, 1, 2}));
        // The factor is taken off the title as well; the title is the same as without it.
        EXPECT_EQ(data.title, "Test pattern  CELL:    4.75900   4.75900  12.99100   SPGR: R -3 c   TEMP:  295.50");
    }
    Prf_Writer w = Two_Phases(false);
    w.title += "   YSCALE: none";
    std::string msg;
    EXPECT_NE(Read(File("bad.prf", w.Text()), msg), 0);
    EXPECT_NE(msg.find("YSCALE:"), std::string::npos) << msg;
    EXPECT_NE(msg.find("bad.prf, line 1"), std::string::npos) << msg;
}

TEST_F(Prf_Test, TofZeroOnlyAndRluHeadings) {
    Prf_Writer w = Two_Phases(false);
    // All three constants are set, but only the zero may move the axis: 20 - 5 = 15. glb8 turns up
    // as the conversion constant in place of the wavelength.
    w.glb1 = 5;
    w.glb8 = 6000;  // a TOF constant
    w.glb9 = -2;
    w.uni = 1;  // the eighth column marks TOF
    std::string msg;
    ASSERT_EQ(Read(File("tof.prf", w.Text()), msg), 0) << msg;
    EXPECT_EQ(data.scattering_variable, "TOF");
    EXPECT_FLOAT_EQ(data.conversion[0], 6000);
    EXPECT_FLOAT_EQ(data.x[0], 15);
    auto lines = Two_Phases(false).Lines();
    lines[4] = " r.l.u.\tLog(I)";  // any length with r.l.u.
    std::string t;
    for (auto& l : lines) t += l + "\n";
    ASSERT_EQ(Read(File("rlu.prf", t), msg), 0) << msg;
    EXPECT_EQ(data.scattering_variable, "r.l.u.");
    EXPECT_EQ(data.x_legend, "Reciprocal Lattice Units (r.l.u.)");
    EXPECT_EQ(data.y_legend, "Log(Intensity)(arb. units)");
    // Seven columns: TOF when the second constant is above 10.
    lines = Two_Phases(false).Lines();
    // Cutting at 70 removes the eighth field and leaves the reader nothing but the size of the
    // second constant to tell TOF by.
    lines[1] = lines[1].substr(0, 70);
    // The border itself still counts as 2theta: 10.0 keeps the wavelength as conversion, 10.5 is
    // taken as a TOF constant.
    for (const auto& [glb8, tof] : {std::pair{10.0f, false}, {10.5f, true}}) {
        lines[1].replace(46, 12, Fmt_F(glb8, 12, 5));
        t.clear();
        for (auto& l : lines) t += l + "\n";
        ASSERT_EQ(Read(File("seven.prf", t), msg), 0) << msg;
        EXPECT_EQ(data.scattering_variable, tof ? "TOF" : "2theta") << glb8;
        EXPECT_FLOAT_EQ(data.conversion[0], tof ? 10.5f : 1.54056f);
    }
}

TEST_F(Prf_Test, NinePhasesTwoCountRecordsAndVectorLabels) {
    Prf_Writer w = Two_Phases(false);
    // Nine phases force the second count record. The reflection of phase 9 is drawn at -8 * 56 =
    // -448, so its number depends on the tick step having been found exactly.
    w.nphases = 9;
    w.refl.push_back({23.0f, 9, 1, 1, 1});
    w.refl.push_back({23.5f, 1, 0, 0, 3, 1});
    w.kvec.resize(9);
    // One vector for phase 1. The reflection added last refers to it by number 1, and its label
    // must spell the components out.
    w.kvec[0] = {{0.5f, 0, 0.25f}};
    std::string msg;
    ASSERT_EQ(Read(File("nine.prf", w.Text()), msg), 0) << msg;
    ASSERT_EQ(info.nrefl, 6);
    EXPECT_EQ(info.refl_phase[4], 9);
    // Phases above 8 are recognised by the negative code, as in the test of the packing.
    EXPECT_LT(info.refl_code[4], 0);
    EXPECT_EQ(info.refl_label[5], " (  0  0  3) ph: 1, nvk[ 0.5000 0.0000 0.2500]  Lambda:  1");
    // Without vectors the magnetic part is named.
    w.kvec.clear();
    // Number 2 now points to no vector in the file, so the label gives a kind of scattering where
    // the components stood.
    w.refl.back().kvec = 2;
    ASSERT_EQ(Read(File("nine.prf", w.Text()), msg), 0) << msg;
    EXPECT_EQ(info.refl_label[5], " (  0  0  3) ph: 1 -> Nuc.+Mag.");
}

// A refusal: its text, then the file (and the line where the text does not
// name its line itself); a file of another kind is refused by its kind.
void Expect_Refusal(const std::string& msg, const std::string& text, const std::string& file) {
    // Just the beginning is compared, because the reader appends the file and, for most refusals,
    // the line.
    EXPECT_EQ(msg.substr(0, text.size()), text) << msg;
    if (text.rfind("ERROR: file type", 0) != 0)
        EXPECT_NE(msg.find(" (" + file), std::string::npos) << msg;
    else
        EXPECT_EQ(msg, text);
}

TEST_F(Prf_Test, EachFileCutAtItsLineGivesItsMessage) {
    const auto full = Two_Phases(false).Lines();  // 1 title, 2 numbers, 3 counts, 4 excl, 5 headings
    // The number is how many lines are kept, so the message belongs to the next one. With 5 the
    // headings are the last line and no point follows; with 12 the six points and one of the four
    // reflections remain.
    const std::pair<std::size_t, const char*> cuts[] = {
        {0, "ERROR: Reading line 1"},
        {1, "ERROR: Reading line 2"},
        {2, "Error reading: ic, nvk"},
        {3, "Error reading excluded regions"},
        {4, "Error reading headings of columns"},
        {5, "Error reading profile for Prf=+3"},
        {12, "Error reading reflections for Prf=+3"}};
    for (const auto& [n, message] : cuts) {
        std::string t;
        for (std::size_t i = 0; i < n; ++i) t += full[i] + "\n";
        std::string msg;
        EXPECT_EQ(Read(File("cut.prf", t), msg), -1) << n;
        Expect_Refusal(msg, message, File("cut.prf", t));
    }
    auto with = [&](std::size_t line, const std::string& text) {
        auto l = full;
        l[line] = text;
        std::string t;
        for (auto& x : l) t += x + "\n";
        return t;
    };
    // Each entry changes one line and leaves the rest sound, so the message can come from that
    // line alone. The short head has six numbers, one fewer than the smaller accepted form.
    const std::pair<std::string, const char*> bad[] = {
        {with(0, "IGOR binary"), "ERROR: file type IGOR"},
        {with(1, "  2      6     1.54056     1.54439     0.00000     0.00000"), "Error in number of columns"},
        {with(1, "  2  six     1.54056     1.54439     0.00000     0.00000     0.00000"),
         "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."},
        {with(1, "  2      0     1.54056     1.54439     0.00000     0.00000     0.00000    0"),
         "ERROR Format Special: npts <= 0"},
        {with(2, "     2     x"), "Error reading: ic, nvk"},
        {with(5, "     20.0000\t  abc"), "Error reading profile for Prf=+3"},
        // A head that claims 999,999 points: the file ends before them.
        {with(1, "  2 999999     1.54056     1.54439     0.00000     0.00000     0.00000"),
         "Error reading profile for Prf=+3"}};
    for (const auto& [text, message] : bad) {
        std::string msg;
        const std::string path = File("bad.prf", text);
        EXPECT_EQ(Read(path, msg), -1) << message;
        Expect_Refusal(msg, message, path);
    }
    {
        // The bad Yobs of line 6: the system's text, then the file and that line.
        std::string msg;
        const std::string path = File("abc.prf", with(5, "     20.0000\t  abc"));
        EXPECT_EQ(Read(path, msg), -1);
        EXPECT_EQ(msg, "Error reading profile for Prf=+3 (" + path + ", line 6)");
    }
    std::string msg;
    // The last heading has one letter too many. A heading line must match in full, and the message
    // quotes it without its leading blank.
    const std::string h = File("h.prf", with(4, " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tKK"));
    EXPECT_EQ(Read(h, msg), -1);
    EXPECT_EQ(msg, "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read: 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tKK (" +
                       h + ", line 5)");
    EXPECT_EQ(Read((root_ / "data" / "none.prf").string(), msg), -1);
    EXPECT_EQ(msg, "ERROR 00: File not found: " + (root_ / "data" / "none.prf").string());
}

TEST_F(Prf_Test, TablesOfTheSlotAreNeverOverrun) {
    // The tables hold 16 phases and 100 regions. Counts one above those limits must be refused at
    // the head line that states them, before anything is stored.
    Prf_Writer w = Two_Phases(false);
    w.nphases = 17;
    std::string msg;
    EXPECT_EQ(Read(File("p17.prf", w.Text()), msg), -1);
    EXPECT_NE(msg.find("More than 16 phases"), std::string::npos) << msg;
    EXPECT_NE(msg.find("p17.prf, line 2"), std::string::npos) << msg;
    w = Two_Phases(false);
    w.excl.assign(101, {40.0f, 41.0f});
    EXPECT_EQ(Read(File("x101.prf", w.Text()), msg), -1);
    EXPECT_NE(msg.find("More than 100 excluded regions"), std::string::npos) << msg;
    EXPECT_NE(msg.find("x101.prf, line 3"), std::string::npos) << msg;
}

TEST_F(Prf_Test, UnknownTickOffsetTakesThePreviousPhaseOfThisFileOnly) {
    Prf_Writer w = Two_Phases(false);
    std::string msg;
    ASSERT_EQ(Read(File("a.prf", w.Text()), msg), 0);
    // This leaves a 2 at the end of the reflection list. The second read uses the same members, so
    // a phase carried over from there would be seen.
    EXPECT_EQ(info.refl_phase.back(), 2);  // the last reflection of a file is of phase 2
    auto lines = w.Lines();
    const std::size_t first = 5 + 6;  // the first reflection line
    // Column 49 is where the offset of a separate reflection line starts. With a tick step of 56,
    // -777 is no multiple and matches no phase.
    lines[first].replace(49, 8, Fmt_I(-777, 8));
    std::string t;
    for (auto& l : lines) t += l + "\n";
    ASSERT_EQ(Read(File("b.prf", t), msg), 0) << msg;
    // For the first reflection of a file there is no predecessor, so the fallback starts at phase
    // 1.
    EXPECT_EQ(info.refl_phase[0], 1);  // not the 2 of the file before
    EXPECT_EQ(Decode_Reflection_Code(info.refl_code[0]).phase, 1);
}

TEST_F(Prf_Test, PeakFitFile) {
    // The first point line carries a peak beside its five profile columns: position, intensity,
    // width, mixing value and indices. The other two have profile columns alone, in keeping with
    // the one peak announced.
    const std::string qtf =
        "Peaks of a fit\nqtft\nScattering Variable:Distance\nNumber of points: 3\nNumber of peaks: 1\nheader\n"
        "20.1 100 98 0 10 20.1 0 1500.0 0.12 0.5 (1 1 1)\n20.2 90 91 0 10\n20.3 80 82 0 10\n";
    std::string msg;
    ASSERT_EQ(Read(File("fit.qtf", qtf), msg), 0) << msg;
    EXPECT_EQ(data.scattering_variable, "Distance");
    EXPECT_EQ(data.x_legend, "Distance (Pixels)");
    ASSERT_EQ(info.nrefl, 1);
    EXPECT_FLOAT_EQ(info.refl_pos[0], 20.1f);
    EXPECT_EQ(info.refl_label[0], " (1 1 1) Int.:    1500.0 Fwhm:    0.12 Eta:  0.500");
    EXPECT_FLOAT_EQ(data.y_max, 100);
    EXPECT_FLOAT_EQ(data.y_min, 80);
    const std::pair<std::string, const char*> bad[] = {
        {"t\nx\n", "ERROR: Reading line 3 in QTF file"},
        {"t\nx\nl3\n", "ERROR: Reading line 4 in QTF file containing npts"},
        {"t\nx\nl3\nno colon\n", "ERROR: Reading npts in QTF file, ':' is missing!"},
        {"t\nx\nl3\nn: x\n", "ERROR: Reading npts in QTF file"},
        {"t\nx\nl3\nn: 2\nno colon\n", "ERROR: Reading npeaks in QTF file, ':' is missing!"},
        {"t\nx\nl3\nn: 2\np: z\n", "ERROR: Reading npeaks in QTF file"},
        {"t\nx\nl3\nn: 3\np: 0\nh\n1 2 3 4 5\n2 3 4 5 6\n", "ERROR: Reading numeric line #     3 in QTF file"}};
    for (const auto& [text, message] : bad) {
        const std::string path = File("bad.qtf", text);
        EXPECT_EQ(Read(path, msg), -1) << message;
        Expect_Refusal(msg, message, path);
    }
}

// Adds a started program with default preferences to the reader's tools, so that opening a file
// can be followed through message boxes, store and recent list.
class Open_Prf_Test : public Prf_Test {
  protected:
    void SetUp() override {
        Prf_Test::SetUp();
        Write_Default_Preferences();
        Start();
    }
};

// Damage to the lines of kv2k's profile file, each refused naming the file
// and the line that shows it (the points from line 6): zero and huge
// abscissae, point lines given twice, lines of blanks and tabs, a point cut
// over two lines, numbers run together, a head count wider than its field,
// an empty file. What is refused leaves nothing to export; the file as
// written reads back exactly.
TEST_F(Open_Prf_Test, DamagedLinesAreRefusedAtTheirLine) {
    const auto full = Two_Phases(false).Lines();
    // Puts new lines in place of one or more old ones. The line number counts from 1, as in the
    // messages, and more lines may go in than come out, which moves the rest down.
    auto edited = [&](std::size_t line, std::vector<std::string> with, std::size_t replaced = 1) {
        auto l = full;
        l.erase(l.begin() + long(line - 1), l.begin() + long(line - 1 + replaced));
        l.insert(l.begin() + long(line - 1), with.begin(), with.end());
        std::string t;
        for (auto& x : l) t += x + "\n";
        return t;
    };
    const std::string point8 = full[7];  // "     21.0000\t  180.00\t  178.00\t    2.00\t   50.00"
    struct Case {
        const char* what;
        std::string text;
        const char* message;
        int line;  // 0: the message names no line
    };
    const Case cases[] = {
        {"x of zero", edited(8, {"      0.0000" + point8.substr(12)}), "Error reading profile for Prf=+3", 8},
        {"x of 1E39", edited(8, {"   1.0E+39  " + point8.substr(12)}), "Error reading profile for Prf=+3", 8},
        {"x of -1E39", edited(8, {"  -1.0E+39  " + point8.substr(12)}), "Error reading profile for Prf=+3", 8},
        {"a point line twice", edited(8, {point8, point8}), "Error reading profile for Prf=+3", 9},
        {"two point lines twice", edited(7, {full[6], point8, full[6], point8}, 2),
         "Error reading profile for Prf=+3", 9},
        {"a line of blanks and tabs", edited(8, {" \t  \t   ", point8}), "Error reading profile for Prf=+3", 8},
        {"a point over two lines", edited(8, {point8.substr(0, 21), point8.substr(21)}),
         "Error reading profile for Prf=+3", 8},
        {"x and y run together", edited(8, {"     21.0000180.00" + point8.substr(21)}),
         "Error reading profile for Prf=+3", 8},
        {"x and y in one field", edited(8, {"12.0200244.0" + point8.substr(12)}), "Error reading profile for Prf=+3",
         8},
        {"a count of 2^31 points",
         edited(2, {"  2 2147483648     1.54056     1.54439     0.00000     0.00000     0.00000    0"}),
         "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...", 2},
        {"an empty file", "", "ERROR: Reading line 1", 0},
    };
    // A constant of the head beyond single precision, each of the five in turn.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    std::vector<std::string> heads;
    // The constants start at columns 10, 22, 34, 46 and 58. Both replacement texts are 12
    // characters long, so the neighbouring fields stay in place, and 1E39 lies beyond the largest
    // float, about 3.4E38.
    for (int k = 0; k < 5; ++k)
        for (const char* v : {"   1.000E+39", "  -1.000E+39"})
            heads.push_back(std::string(full[1]).replace(std::size_t(10 + 12 * k), 12, v));
    for (const std::string& h : heads)
        all.push_back({"a head constant of 1E39", edited(2, {h}), "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...", 2});
    const std::string path = File("damaged.prf", "");
    for (const Case& c : all) {
        // The trace shows the first two lines of the text. For the empty file both searches return
        // npos, and npos + 1 wraps to 0, so the substring is simply empty.
        SCOPED_TRACE(std::string(c.what) + ": " + c.text.substr(0, c.text.find('\n', c.text.find('\n') + 1)));
        Write(path, c.text);
        std::string msg;
        EXPECT_EQ(Read(path, msg), -1);
        // An empty file has no line to name, so the message says that instead.
        const std::string where = c.line > 0 ? " (" + path + ", line " + std::to_string(c.line) + ")"
                                             : " (" + path + ": the file is empty)";
        EXPECT_EQ(msg, c.message + where);
        // The program's own road: the box says it, the store stays empty.
        kit.calls.clear();
        // The same file is opened a second time the way a user would do it. The calls are cleared
        // before, so the box found must belong to this case, and the profile must not have been
        // added to the store.
        Open_Prf_File(kit, *s, path);
        EXPECT_TRUE(Box_Shown(c.message + where)) << testing::PrintToString(Boxes());
        EXPECT_EQ(s->store.nperfiles, 0);
    }
    // As written: every point's values, and the export of them has neither
    // NaN nor asterisks.
    Write(path, edited(8, {point8}));
    Open_Prf_File(kit, *s, path);
    ASSERT_EQ(s->store.nperfiles, 1);
    const Diffraction_Pattern& d = s->store.Data(1);
    ASSERT_EQ(d.npts, 6);
    for (int i = 0; i < 6; ++i) {
        // Exact equality is possible here: the shift constants are zero, and halves survive the
        // way through text and float unchanged.
        EXPECT_EQ(d.x[std::size_t(i)], 20.0f + 0.5f * float(i));
        EXPECT_EQ(d.bgr[std::size_t(i)], 50.0f);
    }
    EXPECT_EQ(d.y[2], 180.0f);
    EXPECT_EQ(d.ycalc[2], 178.0f);
    // The file name is queued before the export command, which takes it as the answer to its save
    // dialog.
    kit.save_choices.push_back({true, (root_ / "data" / "shown.dat").string()});
    Command(40208);
    // The qualified name is needed because Prf_Test declares a Read of its own, which hides the
    // one that returns a file's text.
    const std::string dat = Spectrel_Test::Read(root_ / "data" / "shown.dat");
    EXPECT_FALSE(dat.empty());
    EXPECT_EQ(dat.find_first_of("*"), std::string::npos) << dat;
    EXPECT_EQ(dat.find("NaN"), std::string::npos) << dat;
}

TEST_F(Open_Prf_Test, SecondFileReplacesOnYesOnlyAndLeadsTheRecentList) {
    const std::string a = File("a.prf", Two_Phases(false).Text());
    // The second file differs in its space, so a look at XSpace tells which of the two profiles is
    // in force.
    Prf_Writer tof = Two_Phases(true);
    tof.glb8 = 6000;
    tof.uni = 1;
    const std::string b = File("b.prf", tof.Text());
    Open_Prf_File(kit, *s, a);
    Plot_ReMake(kit, *s);
    ASSERT_EQ(s->store.nperfiles, 1);
    EXPECT_TRUE(s->store.PRF_Loaded);
    EXPECT_EQ(s->store.ProfilePRFactive, 1);
    EXPECT_EQ(s->plot.XSpace, "2theta");
    EXPECT_EQ(s->config.Recent_File[0], a);

    kit.box_answers.push_back(LTCX_UI::Answer::No);
    Open_Prf_File(kit, *s, b);
    EXPECT_TRUE(Box_Shown("The main window contain a PRF profile:\r\ra.prf\r\rDo you want overwrite this profile?"));
    EXPECT_EQ(s->store.nperfiles, 1);
    EXPECT_EQ(s->store.Info(1).file_name, "a.prf");
    EXPECT_EQ(s->plot.XSpace, "2theta");  // the refused profile leaves the x-space
    // Declining the replacement still moves the file to the head of the recent list: it was read
    // without error, and only its place in the store was refused.
    EXPECT_EQ(s->config.Recent_File[0], b);
    EXPECT_EQ(s->config.Recent_File[1], a);

    kit.box_answers.push_back(LTCX_UI::Answer::Yes);
    Open_Prf_File(kit, *s, b);
    // On Yes the count stays at 1, as the new profile takes the slot of the old one and is not
    // added behind it.
    EXPECT_EQ(s->store.nperfiles, 1);
    EXPECT_EQ(s->store.Info(1).file_name, "b.prf");
    EXPECT_EQ(s->plot.XSpace, "TOF");
}

TEST_F(Open_Prf_Test, FailuresLeaveStoreAndListAsTheyWere) {
    const auto recent = s->config.Recent_File;
    Open_Prf_File(kit, *s, (root_ / "data" / "none.prf").string());
    EXPECT_TRUE(Box_Shown("ERROR 00: File not found"));
    // The length is given because the text holds a zero byte; without it the string would end
    // after "a.prf". Names joined this way stand for a selection of several files.
    Open_Prf_File(kit, *s, std::string("a.prf\0b.prf", 11));
    EXPECT_TRUE(Box_Shown("Trying to select more than one file!"));
    EXPECT_EQ(s->store.nperfiles, 0);
    EXPECT_EQ(s->config.Recent_File, recent);
    // Only the counter is raised, which is enough to meet the limit. It must come out unchanged.
    s->store.nperfiles = Max_Profiles;
    Open_Prf_File(kit, *s, File("a.prf", Two_Phases(false).Text()));
    EXPECT_TRUE(Box_Shown("The maximum number of profiles has been attained!"));
    EXPECT_EQ(s->store.nperfiles, Max_Profiles);
}

TEST_F(Open_Prf_Test, BesideDataProfilesTheProfileIsAdmittedToTheirSpace) {
    // A data profile in the store sets the space. The 2theta file neither changes it nor offers to
    // replace anything; it is turned away with a box that names both spaces.
    Add_Slot("TOF", "DATA");
    s->plot.XSpace = "TOF";
    Open_Prf_File(kit, *s, File("a.prf", Two_Phases(false).Text()));  // a 2theta file
    EXPECT_TRUE(Box_Shown("Present space: TOF, file in 2theta,"));
    EXPECT_EQ(s->store.nperfiles, 1);
    EXPECT_FALSE(s->store.PRF_Loaded);
    EXPECT_EQ(s->plot.XSpace, "TOF");
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

// The fixed-column file in its own layout: constants, counts, then the
// arrays in blocks of fixed fields.
std::string Fixed_File(int nphases, float thmin, int nexcl, bool vectors) {
    using LTCX_Format::Fmt_F;
    using LTCX_Format::Fmt_I;
    // Ten points and one reflection for each phase, so the blocks of eight intensities always end
    // in a short second line.
    const int npts = 10, nrefl = nphases;
    std::string t = "Fixed  CELL: 1 1 1\n3111   1.0000   0.1000\n";
    // The upper limit follows from the lower one: nine steps of 0.5 between ten points, hence 24.5
    // for a start at 20.
    t += Fmt_F(thmin + 9 * 0.5f, 8, 3) + Fmt_F(thmin, 8, 3) + Fmt_F(0.5, 8, 5) + Fmt_I(8, 8) + "\n";
    t += Fmt_I(nphases, 3) + Fmt_I(npts, 7) + Fmt_F(1.5406, 10, 5) + Fmt_F(1.5444, 10, 5) + Fmt_F(0.1, 10, 5) +
         Fmt_F(0.2, 10, 5) + Fmt_F(0, 10, 5) + "\n";
    std::string c;
    for (int p = 0; p < std::min(nphases, 8); ++p) c += Fmt_I(1, 5);
    // The field for vector counts depends on the number of phases: five wide up to four phases,
    // three wide above that.
    for (int p = 0; p < std::min(nphases, 8); ++p) c += Fmt_I(vectors && p == 0 ? 1 : 0, nphases <= 4 ? 5 : 3);
    t += c + "\n";
    // As in the other layout, phases past the eighth have a second record. It closes with one
    // further count, zero here.
    if (nphases > 8) {
        c.clear();
        for (int p = 8; p < nphases; ++p) c += Fmt_I(1, 5);
        for (int p = 8; p < nphases; ++p) c += Fmt_I(0, 5);
        t += c + Fmt_I(0, 5) + "\n";
    }
    // Ends a line after every full group and after the last value. Ten values in groups of 8 give
    // lines of 8 and 2, exactly full groups get no extra empty line, and n = 0 writes nothing.
    auto block = [&](int n, int per, auto field) {
        for (int i = 0; i < n; ++i) {
            t += field(i);
            if ((i + 1) % per == 0 || i + 1 == n) t += "\n";
        }
    };
    block(npts, 8, [](int i) { return Fmt_F(100 + 10 * i, 7, 0) + " "; });
    block(npts, 8, [](int i) { return Fmt_F(101 + 10 * i, 7, 0) + " "; });
    block(nrefl, 8, [](int j) { return Fmt_I(Reflection_Code(j + 1, 1, 1, 0, -1), 10); });
    block(nrefl, 10, [&](int j) { return Fmt_F(thmin + 1 + 0.5 * j, 8, 3); });
    t += Fmt_I(nexcl, 8) + "\n";
    // For a start at 20 the region runs from 23.0 to 23.6.
    for (int e = 0; e < nexcl; ++e) t += Fmt_F(thmin + 3, 8, 2) + Fmt_F(thmin + 3.6, 8, 2) + "\n";
    if (vectors) {
        t += Fmt_F(0.5, 10, 5) + Fmt_F(0, 10, 5) + Fmt_F(0, 10, 5) + "\n";
        // One vector number per reflection; the first refers to the single vector above, the
        // others have 0.
        block(nrefl, 24, [](int j) { return Fmt_I(j == 0 ? 1 : 0, 3); });
    }
    return t;
}

TEST_F(Prf_Test, FixedColumnLayout) {
    std::string msg;
    ASSERT_EQ(Read(File("f.prf", Fixed_File(2, 20, 1, true)), msg), 0) << msg;
    EXPECT_EQ(data.scattering_variable, "2theta");
    ASSERT_EQ(data.npts, 10);
    const double corr = 0.1 + 0.2 * std::cos(10.0 * std::numbers::pi / 180);
    EXPECT_NEAR(data.x[0], 20 - corr, 1e-5);
    EXPECT_FLOAT_EQ(data.y[9], 190);
    EXPECT_FLOAT_EQ(data.ycalc[0], 101);
    // The minimum is kept as the head gives it, while the first point itself has been shifted.
    EXPECT_FLOAT_EQ(data.x_min, 20);
    ASSERT_EQ(info.nrefl, 2);
    EXPECT_EQ(info.refl_phase, (std::vector<int>{1, 2}));
    EXPECT_EQ(Decode_Reflection_Code(info.refl_code[0]), (Reflection_Hkl{1, 1, 1, 0, -1}));
    // 20 + 1 + 0.5: reflection positions of this layout are taken as written, unlike those of the
    // column-header files.
    EXPECT_FLOAT_EQ(info.refl_pos[1], 21.5f);
    EXPECT_EQ(info.refl_label[0], " (  1  0 -1) ph: 1, nvk[ 0.5000 0.0000 0.0000]    Lambda:  1");
    EXPECT_EQ(info.refl_label[1], " (  1  0 -1) ph: 2  Lambda:  1");
    EXPECT_EQ(info.nexcl, 1);
    // The points at 23.0 and 23.5 lie inside the region: left out of ymax.
    EXPECT_FLOAT_EQ(data.y_max, 191);

    ASSERT_EQ(Read(File("f10.prf", Fixed_File(10, 20, 0, false)), msg), 0) << msg;
    EXPECT_EQ(info.nrefl, 10);
    EXPECT_EQ(info.refl_phase[9], 10);
    // Time of flight by the first position as written, corrected by its zero.
    ASSERT_EQ(Read(File("tof.prf", Fixed_File(1, 2000, 0, false)), msg), 0) << msg;
    EXPECT_EQ(data.scattering_variable, "TOF");
    // The cosine constant of 0.2 is not applied to a time of flight, so 2000 moves by the zero of
    // 0.1 alone.
    EXPECT_NEAR(data.x[0], 1999.9, 1e-3);
    // 179.9 corrected stays 2theta, whatever the shift.
    ASSERT_EQ(Read(File("near.prf", Fixed_File(1, 179.9f, 0, false)), msg), 0) << msg;
    EXPECT_EQ(data.scattering_variable, "2theta");

    const auto full = Fixed_File(1, 20, 1, false);
    const std::pair<int, const char*> cuts[] = {{2, "ERROR: thmax,thmin,ste,ivers"},
                                                {3, "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9"},
                                                {4, "ERROR: reading nphases <= 8"},
                                                {5, "ERROR: reading Yobs values"},
                                                {7, "ERROR: reading Ycalc values"},
                                                {9, "ERROR: loading reflection codes"},
                                                {10, "ERROR: loading angular positions of reflections"},
                                                {11, "ERROR: reading number of excluded regions"},
                                                {12, "ERROR: reading excluded regions"}};
    for (const auto& [lines, message] : cuts) {
        std::string t;
        std::size_t at = 0;
        // Moves past one line break per round, so the text kept ends with a complete line.
        for (int k = 0; k < lines; ++k) at = full.find('\n', at) + 1;
        t = full.substr(0, at);
        const std::string path = File("cut.prf", t);
        EXPECT_EQ(Read(path, msg), -1) << lines;
        Expect_Refusal(msg, message, path);
    }
}

TEST_F(Prf_Test, SingleCrystalList) {
    // A row is a point and a reflection at once: position, observed, calculated and sigma, then
    // the indices in the sixth to eighth columns. The list has no count in its head and runs to
    // the end of the file.
    const std::string t = "Corundum single crystal\n Sin(theta)/lambda  Fobs  Fcalc  sigma\n"
                          "0.2500 120.0 118.0 2.5 0 1 0 -1 9\n0.3100 80.0 83.0 1.5 0 0 0 6 9\n";
    std::string msg;
    ASSERT_EQ(Read(File("sc.prf", t), msg), 0) << msg;
    EXPECT_EQ(data.scattering_variable, "mono");
    EXPECT_EQ(info.profile_kind, "MONO");
    ASSERT_EQ(data.npts, 2);
    EXPECT_FLOAT_EQ(data.sigma[0], 2.5f);  // the sigma itself
    EXPECT_FLOAT_EQ(info.refl_pos[1], 0.31f);
    EXPECT_EQ(info.refl_label[0], " (  1  0 -1) ph: 1");
    EXPECT_EQ(Decode_Reflection_Code(info.refl_code[1]), (Reflection_Hkl{1, 1, 0, 0, 6}));
    EXPECT_FLOAT_EQ(data.y_max, 120);
    EXPECT_FLOAT_EQ(data.y_min, 80);
    EXPECT_EQ(Read(File("bad.prf", t + "0.4 x\n"), msg), -1);
    EXPECT_NE(msg.find("bad.prf, line 5"), std::string::npos) << msg;
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

// A G(r) file of n points naming the given pairs files.
std::string Gr_File(int n, const std::vector<std::string>& pairs, int bad_line = 0) {
    std::string t = "Nickel G(r)\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n";
    for (const auto& p : pairs) t += "# Pairs file of phase: " + p + "\n";
    t += "# Number of points: " + std::to_string(n) + "\n#\n#  R  Gobs  Sigma  Gcalc\n";
    for (int i = 1; i <= n; ++i)
        t += i == bad_line ? "1.0 x\n"
                           : LTCX_Format::Fmt_F(0.1 * i, 8, 3) + " 0.5 0.01 " + LTCX_Format::Fmt_F(0.001 * i, 8, 4) + "\n";
    return t;
}

std::string Pairs_File() {
    // Two kinds of pairs with the counts 2 and 1 announced ahead of their blocks, which makes
    // three pairs in all.
    return "Pairs of nickel\n# Number of different kind of pairs:   2\n# counts\n       2\n       1\n"
           "# kind\nNi-Ni  first shell\n# pairs\n 1  2.4920  0.05  12\n 2  3.5240  0.06  6\n"
           "# kind\nNi-O rest\n# pairs\n 1  1.9000  0.04  4\n";
}

TEST_F(Prf_Test, PairDistributionFileWithItsPairs) {
    Write(root_ / "data" / "ni.pairs", Pairs_File());
    std::string msg;
    // Naming the same file twice gives two phases with the same three pairs, so six entries.
    ASSERT_EQ(Read(File("ni.prf", Gr_File(12, {"ni.pairs", "ni.pairs"})), msg), 0) << msg;
    EXPECT_EQ(data.scattering_variable, "Distance");
    EXPECT_EQ(info.profile_kind, "PRF");
    ASSERT_EQ(data.npts, 12);
    EXPECT_FLOAT_EQ(data.y[0], 500);     // times 1000
    EXPECT_FLOAT_EQ(data.sigma[0], 10);  // the sigma itself, times 1000
    EXPECT_FALSE(data.sigma_is_variance);  // an export takes no square root of it
    // 0.001 * 12 is 0.012 in the file and 12 after the factor of 1000, which applies to both
    // curves and the sigma but not to the distance.
    EXPECT_FLOAT_EQ(data.ycalc[11], 12);
    EXPECT_FLOAT_EQ(data.x[11], 1.2f);
    EXPECT_EQ(info.nphases, 2);
    ASSERT_EQ(info.nrefl, 6);
    EXPECT_EQ(info.refl_phase, (std::vector<int>{1, 1, 1, 2, 2, 2}));
    // The third pair belongs to the second kind, Ni-O. The code holds that kind and is not a
    // packed reflection code here.
    EXPECT_EQ(info.refl_code[2], 2);  // the kind within its file
    EXPECT_FLOAT_EQ(info.refl_pos[1], 3.524f);
    EXPECT_EQ(info.refl_label[0], " d=  2.4920 Ni-Ni mult=  12");

    ASSERT_EQ(Read(File("plain.prf", Gr_File(5, {})), msg), 0) << msg;
    EXPECT_EQ(info.nrefl, 0);
    // Without pairs files there is still one phase, with an empty list.
    EXPECT_EQ(info.nphases, 1);
    // A damaged point line is reported with its file and line, not cut off.
    EXPECT_EQ(Read(File("bad.prf", Gr_File(12, {}, 10)), msg), -1);
    EXPECT_NE(msg.find("bad.prf, line 15"), std::string::npos) << msg;
    EXPECT_EQ(Read(File("many.prf", Gr_File(3, std::vector<std::string>(17, "ni.pairs"))), msg), -1);
    EXPECT_NE(msg.find("More than 16 pairs files"), std::string::npos) << msg;
    EXPECT_EQ(Read(File("nocolon.prf", "t\n# R  G\nno count here\n"), msg), -1);
    EXPECT_NE(msg.find("nocolon.prf, line 3"), std::string::npos) << msg;
    Write(root_ / "data" / "cut.pairs", Pairs_File().substr(0, 120));
    EXPECT_EQ(Read(File("cutp.prf", Gr_File(3, {"cut.pairs"})), msg), -1);
    // The damage is in the pairs file, so the message has to name that one and not the profile
    // that refers to it.
    EXPECT_NE(msg.find("cut.pairs"), std::string::npos) << msg;
}

}  // namespace
}  // namespace Spectrel2006::Testing

namespace Spectrel2006::Testing {
namespace {

// The fixtures of tools/gen_spectrel_profile_fixtures.py and the values the
// generator computed for them.
std::vector<std::vector<std::string>> Expect(const std::string& name) {
    // Splits each line of the expectation file into words, one row per line. A row's place gives
    // its meaning: the callers find the point count in the second word of row 0, the points after
    // it, then the reflection count with its rows.
    std::ifstream in(fs::path(KORVEL_TEST_DATA) / name);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        rows.emplace_back(std::istream_iterator<std::string>(w), std::istream_iterator<std::string>());
    }
    return rows;
}

class Fixture_Test : public Prf_Test {
  protected:
    int Read_Fixture(const std::string& name, std::string& msg) {
        // The whole set is copied for any of the names, because ni_gr.prf looks for ni.pairs
        // beside itself. Overwriting permits several reads in one test.
        for (const char* f : {"fixed_column.prf", "single_crystal.prf", "ni_gr.prf", "ni.pairs"})
            fs::copy_file(fs::path(KORVEL_TEST_DATA) / f, root_ / "data" / f, fs::copy_options::overwrite_existing);
        return Read((root_ / "data" / name).string(), msg);
    }
};

TEST_F(Fixture_Test, FixedColumnFileOfTheGenerator) {
    std::string msg;
    ASSERT_EQ(Read_Fixture("fixed_column.prf", msg), 0) << msg;
    const auto e = Expect("fixed_column.expect");
    ASSERT_EQ(data.npts, std::stoi(e[0][1]));
    for (int i = 0; i < data.npts; ++i) {
        const auto& r = e[std::size_t(1 + i)];
        EXPECT_NEAR(data.x[std::size_t(i)], std::stod(r[0]), 2e-5) << i;
        EXPECT_FLOAT_EQ(data.y[std::size_t(i)], std::stof(r[1])) << i;
        EXPECT_FLOAT_EQ(data.ycalc[std::size_t(i)], std::stof(r[2])) << i;
    }
    // Row 0 and the point rows come first, so this is the row with the reflection count. The
    // reflections follow it, then the excluded region, and the last row holds the maximum.
    const std::size_t at = std::size_t(1 + data.npts);
    ASSERT_EQ(info.nrefl, std::stoi(e[at][1]));
    for (int j = 0; j < info.nrefl; ++j) {
        const auto& r = e[at + 1 + std::size_t(j)];
        const Reflection_Hkl c = Decode_Reflection_Code(info.refl_code[std::size_t(j)]);
        EXPECT_EQ(info.refl_phase[std::size_t(j)], std::stoi(r[0])) << j;
        EXPECT_EQ((std::array{c.h, c.k, c.l}), (std::array{std::stoi(r[1]), std::stoi(r[2]), std::stoi(r[3])})) << j;
        EXPECT_NEAR(info.refl_pos[std::size_t(j)], std::stod(r[4]), 1e-4) << j;
    }
    const auto& ex = e[at + 1 + std::size_t(info.nrefl)];
    EXPECT_NEAR(info.excl_lo[0], std::stod(ex[1]), 2e-5);
    EXPECT_NEAR(info.excl_hi[0], std::stod(ex[2]), 2e-5);
    EXPECT_FLOAT_EQ(data.y_max, std::stof(e.back()[1]));
    EXPECT_EQ(info.refl_label[0], " (  1  0 -1) ph: 1, nvk[ 0.5000 0.0000 0.5000]    Lambda:  1");
}

// Heads whose counts claim more than the file holds: the reading ends at
// the lines the file has, with their message, and the arrays hold only
// what was read.
TEST_F(Fixture_Test, HeadsClaimingMoreThanTheFileHoldsEndWhereItEnds) {
    std::string msg;
    // A sound read first shows that the file is good before its head is changed, and it puts the
    // copy in place that is edited below.
    ASSERT_EQ(Read_Fixture("fixed_column.prf", msg), 0) << msg;
    std::ifstream in(root_ / "data" / "fixed_column.prf");
    std::stringstream text;
    text << in.rdbuf();
    std::string claims = text.str();
    // Old and new text are both ten characters, the widths of the two count fields, so the
    // constants behind them keep their columns.
    claims.replace(claims.find("  2     30"), 10, "  2 999999");
    EXPECT_EQ(Read(File("claims.prf", claims), msg), -1);
    EXPECT_EQ(msg.rfind("ERROR: reading Yobs values", 0), 0u) << msg;
    // The layout has eight intensities to a line, so the limit is 152 values, tied to the text and
    // far from the 999999 claimed. Storage sized from the head would exceed it.
    EXPECT_LE(data.y.size(), 8u * 19u);
}

TEST_F(Fixture_Test, SingleCrystalListOfTheGenerator) {
    std::string msg;
    ASSERT_EQ(Read_Fixture("single_crystal.prf", msg), 0) << msg;
    const auto e = Expect("single_crystal.expect");
    ASSERT_EQ(data.npts, std::stoi(e[0][1]));
    for (int i = 0; i < data.npts; ++i) {
        const auto& r = e[std::size_t(1 + i)];
        EXPECT_FLOAT_EQ(data.x[std::size_t(i)], std::stof(r[0]));
        EXPECT_FLOAT_EQ(data.y[std::size_t(i)], std::stof(r[1]));
        EXPECT_FLOAT_EQ(data.ycalc[std::size_t(i)], std::stof(r[2]));
        EXPECT_FLOAT_EQ(data.sigma[std::size_t(i)], std::stof(r[3]));
        const Reflection_Hkl c = Decode_Reflection_Code(info.refl_code[std::size_t(i)]);
        EXPECT_EQ((std::array{c.h, c.k, c.l}), (std::array{std::stoi(r[4]), std::stoi(r[5]), std::stoi(r[6])}));
    }
}

TEST_F(Fixture_Test, PairDistributionFileOfTheGenerator) {
    std::string msg;
    ASSERT_EQ(Read_Fixture("ni_gr.prf", msg), 0) << msg;
    const auto e = Expect("ni_gr.expect");
    ASSERT_EQ(data.npts, std::stoi(e[0][1]));
    for (int i = 0; i < data.npts; ++i) {
        const auto& r = e[std::size_t(1 + i)];
        EXPECT_FLOAT_EQ(data.x[std::size_t(i)], std::stof(r[0]));
        // The tolerance is absolute because these values were multiplied by 1000 after being read,
        // which enlarges their rounding as well.
        EXPECT_NEAR(data.y[std::size_t(i)], std::stod(r[1]), 1e-3);
        EXPECT_NEAR(data.sigma[std::size_t(i)], std::stod(r[2]), 1e-3);
        EXPECT_NEAR(data.ycalc[std::size_t(i)], std::stod(r[3]), 1e-3);
    }
    const std::size_t at = std::size_t(1 + data.npts);
    ASSERT_EQ(info.nrefl, std::stoi(e[at][1]));
    for (int j = 0; j < info.nrefl; ++j) {
        const auto& r = e[at + 1 + std::size_t(j)];
        EXPECT_NEAR(info.refl_pos[std::size_t(j)], std::stod(r[0]), 1e-5);
        EXPECT_EQ(info.refl_code[std::size_t(j)], std::stoi(r[1]));
        // The kind's name has to stand directly before the multiplicity, which ties the label to
        // the right kind and not just to some text containing the name.
        EXPECT_NE(info.refl_label[std::size_t(j)].find(r[2] + " mult="), std::string::npos) << info.refl_label[std::size_t(j)];
    }
}

}  // namespace
}  // namespace Spectrel2006::Testing
