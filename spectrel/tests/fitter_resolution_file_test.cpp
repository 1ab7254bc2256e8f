// The resolution file chosen, its kind asked, read into the fitter and
// shown, on the recording kit.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "spectrel/fitter/fitter.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using Step = LTCX_UI::Recording_Kit::Form_Step;

// Each test lays out a resolution file in its fixture's own folder or points at a shared one, then
// either queues dialog answers on the recording kit or sets the file name and kind directly.
// Checks then follow the values from the reader into the resolution data, the fitter's parameters
// and the listing lines. Answers are queued before the call that asks for them.
constexpr int Ireso_Form = 3725, Ok = 9, Cancel = 10;

// Builds one answer to the kind dialog: an optional radio edit followed by a button press. Radio 0
// means no edit, so the dialog's own preselection stands.
Step Choose(int radio, int button) {
    Step st;
    if (radio) st.edits.push_back({0, radio, "1"});
    st.message.kind = LTCX_UI::Form_Message_Kind::Push_Button;
    st.message.form = Ireso_Form;
    st.message.value1 = button;
    return st;
}

// Matches substrings, so a caller can check part of a line without fixing what stands around it.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(Fitter_Resolution_File, AngularFileChosenReadAndShown) {
    Fixture f("irf_angular");
    Cw_Diffraction_Pv& m = f.s.fitter.cw;
    set_nampar(m, 2, 2);
    // Every value starts at 7 with its flag set, so a slot that still holds 7 afterwards was left
    // alone, and a cleared flag was cleared by the read.
    for (int j = 0; j < m.vs.np; ++j) m.vs.code[std::size_t(j)] = 1, m.vs.pv[std::size_t(j)] = 7.0f;
    const std::string path = f.Write("d1b.irf",
                                     "D1B at 1.28 A\nJOBT NEUT\nWAVE 1.28 1.28\nASYM 0.02 0.03\n"
                                     "! U V W X Y Z\n0.25 -0.3 0.12 0.01 0.02 0.03\n");
    // Both answers must be waiting before the call, since select_irf_file asks for the file and
    // then the kind while it runs.
    f.kit.file_choices.push_back({true, path});
    f.kit.form_steps.push_back(Choose(3, Ok));  // IRESO = 1
    select_irf_file(f.s, "fit");
    ASSERT_TRUE(f.s.st.read_ok);
    const Resolution_Data& r = f.s.fitter.irf;
    EXPECT_EQ(f.s.st.iresol, 1);
    EXPECT_TRUE(r.irf_loaded);
    EXPECT_FLOAT_EQ(r.U, 0.25f);
    EXPECT_FLOAT_EQ(r.Z, 0.03f);
    // Asymmetry and U, V, W seed the globals, whose flags are all cleared;
    // the peaks' width shifts start from 0.
    const float want[9] = {7, 0.02f, 0.03f, 0.25f, -0.3f, 0.12f, 7, 7, 7};
    // Slots 0, 6, 7 and 8 keep their 7: for kind 1 the file's X and Y (0.01 and 0.02) go to the
    // resolution data but not into these globals.
    for (int j = 0; j < 9; ++j) {
        EXPECT_FLOAT_EQ(m.vs.pv[std::size_t(j)], want[j]) << j;
        EXPECT_EQ(m.vs.code[std::size_t(j)], 0) << j;
    }
    for (int i = 0; i < 2; ++i) {
        // Past the globals come two more values, then four per peak. For the second peak (i = 1)
        // the width shift is at Cw_Globals + 8, and Cw_Globals + 6 must keep its 7.
        EXPECT_FLOAT_EQ(m.vs.pv[std::size_t(Cw_Globals + 2 + 4 * i + 2)], 0.0f);
        EXPECT_FLOAT_EQ(m.vs.pv[std::size_t(Cw_Globals + 2 + 4 * i)], 7.0f);
    }
    // Two equal wavelengths are one.
    EXPECT_FLOAT_EQ(r.lambda1, 1.28f);
    // Compare the table test, where two different wavelengths and no ratio in the file give 0.5.
    EXPECT_FLOAT_EQ(r.ratio, 0.0f);
    const std::vector<std::string> l = Irf_Info_Lines(f.s);
    EXPECT_EQ(l[1], " => Instrumental Resolution read from file: " + path);
    EXPECT_TRUE(Has(l, " JOBT  NEUT"));
    EXPECT_TRUE(Has(l, " ASYM     0.0200    0.0300"));
    EXPECT_TRUE(Has(l, " => The resolution function is IRESOL:   1"));
    EXPECT_TRUE(Has(l, "   HL    = XINS*tan(q)  + YINS/cos(q) + ZINS"));
    EXPECT_EQ(l.back(), "    0.25000   -0.30000    0.12000    0.01000    0.02000    0.03000");
    ASSERT_NE(f.s.fitter.irf_info_window, LTCX_UI::No_Window);
    EXPECT_NE(f.kit.Pane_Text(f.s.fitter.irf_info_window).find("IRESOL:   1"), std::string::npos);
}

TEST(Fitter_Resolution_File, KindOneMinusOneSeedsEtaAndCancelLeavesNothing) {
    Fixture f("irf_kinds");
    const std::string path = f.Write("pv.irf", "pv\n0.1 0.2 0.3 0.4 0.005 0.6\n");
    f.s.fitter.irf.irf_file_name = path;
    f.s.st.iresol = -1;
    ASSERT_TRUE(read_irf_file(f.s, "noread"));
    // Kind -1 takes the fourth and fifth numbers of the row into slots 7 and 8, which kind 1
    // leaves untouched.
    EXPECT_FLOAT_EQ(f.s.fitter.cw.vs.pv[7], 0.4f);
    EXPECT_FLOAT_EQ(f.s.fitter.cw.vs.pv[8], 0.005f);
    EXPECT_EQ(f.s.fitter.irf_info_window, LTCX_UI::No_Window);
    // The kind dialog cancelled: no kind, nothing read.
    f.kit.file_choices.push_back({true, path});
    f.kit.form_steps.push_back(Choose(0, Cancel));
    // Cleared by hand so that a true value after the call could only come from a new read.
    f.s.fitter.irf.irf_loaded = false;
    select_irf_file(f.s, "calc");
    EXPECT_EQ(f.s.st.iresol, 0);
    EXPECT_FALSE(f.s.st.dialog_ok);
    EXPECT_FALSE(f.s.fitter.irf.irf_loaded);
    // Time-of-flight data: OK alone keeps the preselected kind 5.
    f.s.st.tof_data = true, f.s.st.cw_data = false;
    f.kit.form_steps.push_back(Choose(0, Ok));
    select_ireso_value(f.s);
    EXPECT_EQ(f.s.st.iresol, 5);
    EXPECT_TRUE(f.s.st.dialog_ok);
    // Radio numbers are not kinds: radio 8 gives kind 8, but radio 3 gave kind 1 above. Picking
    // this kind also switches the session from time-of-flight to constant-wavelength data.
    f.kit.form_steps.push_back(Choose(8, Ok));
    select_ireso_value(f.s);
    EXPECT_EQ(f.s.st.iresol, 8);
    EXPECT_FALSE(f.s.st.tof_data);
    EXPECT_TRUE(f.s.st.cw_data);
}

TEST(Fitter_Resolution_File, TableOfMoreThanAHundredRows) {
    Fixture f("irf_table");
    std::string text = "table\nWAVE 1.5406 1.5444\n130\n";
    // Row i holds 10 + i, 0.05 and i * 1e-4. Row 100 therefore has 100e-4 = 0.01 in the last
    // column, and row 129 reads 139.0, 0.05, 0.0129.
    for (int i = 0; i < 130; ++i) text += std::to_string(10 + i) + ".0  0.05  " + std::to_string(i) + "e-4\n";
    f.s.fitter.irf.irf_file_name = f.Write("t.irf", text);
    f.s.st.iresol = 4;
    f.s.fitter.cw.vs.code[3] = 1;
    ASSERT_TRUE(read_irf_file(f.s, "yes"));
    const Resolution_Data& r = f.s.fitter.irf;
    // Stops the test on a wrong size, because the next lines index up to row 129.
    ASSERT_EQ(r.tab_tth.size(), 130u);
    EXPECT_FLOAT_EQ(r.tab_tth[129], 139.0f);
    EXPECT_FLOAT_EQ(r.tab_hl[100], 0.01f);
    EXPECT_FLOAT_EQ(r.ratio, 0.5f);
    EXPECT_EQ(f.s.fitter.cw.vs.code[3], 1);  // a table leaves the flags alone
    const std::vector<std::string> l = Irf_Info_Lines(f.s);
    EXPECT_TRUE(Has(l, "    2-Theta    Gaussian-HW   Lorentzian-HW"));
    EXPECT_TRUE(Has(l, "    139.0000      0.050000       0.012900"));
}

TEST(Fitter_Resolution_File, TimeOfFlightBank) {
    Fixture f("irf_tof");
    f.s.fitter.irf.irf_file_name = f.Write(
        "hrpd.irf",
        "HRPD\nD2TOF 48000.0\nSIGMA 10 20 30\nGAMMA 1 2 3\nALFBE 0.1 0.02 0.3 0.04\nEND\n"
        "D2TOF 24000.5\nTWOTH 90.0\nSIGMA 11 21 31\nGAMMA 0 0 0\nALFBE 0.5 0.06 0.7 0.08\nEND\n");
    f.s.st.iresol = 5;
    // Banks count from 1 and each closes with END, so bank 2 must give 24000.5 and not the first
    // bank's 48000.
    f.s.fitter.irf.irf_bank = 2;
    ASSERT_TRUE(read_irf_file(f.s, "noread"));
    const Resolution_Data& r = f.s.fitter.irf;
    EXPECT_FLOAT_EQ(r.d2tof, 24000.5f);
    EXPECT_FLOAT_EQ(f.s.fitter.tof.Dtt1, 24000.5f);
    EXPECT_FLOAT_EQ(f.s.fitter.tof.vs.pv[2], 11.0f);
    EXPECT_FLOAT_EQ(f.s.fitter.tof.vs.pv[4], 31.0f);
    EXPECT_FLOAT_EQ(r.beta1, 0.08f);
    const std::vector<std::string> l = Irf_Info_Lines(f.s);
    EXPECT_TRUE(Has(l, " TWOTH  90.0"));
    EXPECT_TRUE(Has(l, "      11.00000      21.00000      31.00000"));
    // One past the file's two banks: the read fails and the message box names the bank asked for.
    f.s.fitter.irf.irf_bank = 3;
    EXPECT_FALSE(read_irf_file(f.s, "noread"));
    EXPECT_FALSE(f.s.st.read_ok);
    ASSERT_FALSE(f.Boxes().empty());
    EXPECT_NE(f.Boxes().back().find("! NO IRF defined for the BANK #3 in the " + r.irf_file_name + " IRF file !"),
              std::string::npos);
}

TEST(Fitter_Resolution_File, BadFilesNameFileAndLine) {
    struct Case {
        int kind;
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {4, "t\n3\n10 0.1 0.01\n20 0.1\n", "Problem reading values of HG,HL in "},
        {4, "t\nmany\n", "Problem reading number of points in "},
        {1, "t\n0.1 0.2 0.3 x 0 0\n", "Problem reading "},
    };
    const int lines[] = {4, 2, 2};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        // A new fixture per case keeps boxes and read flags of one failure from satisfying the
        // checks of the next.
        Fixture f("irf_bad");
        const std::string path = f.Write("bad.irf", cases[k].text);
        f.s.fitter.irf.irf_file_name = path;
        f.s.st.iresol = cases[k].kind;
        f.s.fitter.cw.vs.pv[3] = 9.0f;
        EXPECT_FALSE(read_irf_file(f.s, "yes"));
        EXPECT_FALSE(f.s.st.read_ok);
        EXPECT_FALSE(f.s.fitter.irf.irf_loaded);
        EXPECT_FLOAT_EQ(f.s.fitter.cw.vs.pv[3], 9.0f);  // nothing taken from a file that does not read
        ASSERT_FALSE(f.Boxes().empty());
        EXPECT_NE(f.Boxes().back().find(cases[k].message + path + " file (line " + std::to_string(lines[k]) + ")"),
                  std::string::npos)
            << f.Boxes().back();
    }
}

// The suite's shared resolution fixtures give the values every reader of
// them gives.
TEST(Fitter_Resolution_File, SharedFixtures) {
    // The ".." parts are folded as text, without consulting the disk.
    const std::filesystem::path dir =
        (std::filesystem::path(KORVEL_TEST_DATA) / "../../../lib/patterns/tests/data/resolution").lexically_normal();
    Fixture f("irf_shared");
    // A reference into the session, so setting the file name or bank through it sets the reader's
    // input.
    Resolution_Data& r = f.s.fitter.irf;
    r.irf_file_name = (dir / "angular.irf").string();
    f.s.st.iresol = 1;
    ASSERT_TRUE(read_irf_file(f.s, "noread"));
    EXPECT_FLOAT_EQ(r.U, 0.0042f);
    EXPECT_FLOAT_EQ(r.V, -0.0031f);
    EXPECT_FLOAT_EQ(r.W, 0.0058f);
    EXPECT_FLOAT_EQ(r.X, 0.0012f);
    EXPECT_FLOAT_EQ(r.Y, 0.0025f);
    EXPECT_FLOAT_EQ(r.Z, 0.0003f);
    EXPECT_FLOAT_EQ(r.S_L, 0.025f);
    EXPECT_FLOAT_EQ(r.D_L, 0.015f);
    EXPECT_FLOAT_EQ(r.lambda1, 1.54056f);
    EXPECT_FLOAT_EQ(r.lambda2, 1.54439f);
    EXPECT_FLOAT_EQ(r.ratio, 0.5f);
    r.irf_file_name = (dir / "tof.irf").string();
    r.irf_bank = 1;
    f.s.st.iresol = 5;
    ASSERT_TRUE(read_irf_file(f.s, "noread"));
    EXPECT_FLOAT_EQ(r.d2tof, 6000.0f);
    EXPECT_FLOAT_EQ(r.sig2, 24.1f);
    EXPECT_FLOAT_EQ(r.sig1, 12.0f);
    EXPECT_FLOAT_EQ(r.sig0, 0.5f);
    EXPECT_FLOAT_EQ(r.gam1, 2.8f);
    EXPECT_FLOAT_EQ(r.beta0, 0.03f);
    EXPECT_FLOAT_EQ(r.alpha1, 0.29f);
    EXPECT_FLOAT_EQ(r.beta1, 0.004f);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Array equality is exact, unlike the float checks above.
    EXPECT_EQ(r.alfbt, (std::array<float, 4>{1.5f, 0.02f, 0.5f, 0.006f}));
}

}  // namespace
}  // namespace Spectrel
