// The settings sections of the plot's look, the file kinds and formats, the
// instrument, the text colours, the web links and spectrel.dir: what a
// missing file gives, and the lines that read, fall back or end a section.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "spectrel/shell/shell.hpp"
#include "spectrel/tests/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using LTCX_UI::Answer;
using Spectrel::Pattern_Features;
using Spectrel::Testing::Fixture;

// Checks the settings reader by writing short settings texts into a scratch folder, running
// read_spectrel_set over a session, and comparing what it leaves in the state, the plot and the
// recorded boxes. One Reading keeps the same session for a whole test, and Read overwrites the
// same file and reads it into that session, so a value can carry over from one text to the next.
// Several tests rely on this to tell a section that resets a field from one that keeps it. Read
// hands back the live state, not a snapshot, so checks must come before the next Read.
struct Reading {
    // Declared before the file path because that path is built from the fixture's folder, and
    // members are initialised in order of declaration.
    Fixture f;
    fs::path file;
    explicit Reading(const std::string& name) : f(name), file(f.dir / "spectrel.set") {
        f.s.st.settings_file = file.string();
    }
    Spectrel::Spectrel_Params& Read(const std::string& text, bool report = false) {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the reader opens the file. A named stream could still hold it in its buffer.
        std::ofstream(file) << text;
        // Drops answers an earlier reading left in the queue. The recorded calls are not cleared,
        // so counts of boxes run over the whole test.
        f.kit.box_answers.clear();
        Spectrel::read_spectrel_set(f.s, report);
        return f.s.st;
    }
};

// Red is the lowest byte and blue the highest: RGB(1,2,3) gives 1 + 512 + 196608 = 197121.
long Rgb(const LTCX_UI::Colour& c) { return LTCX_UI::RGB_Number(c); }

TEST(Settings_Sections, WithoutAFileEveryFieldHasItsOwnValue) {
    Fixture f("sections_none");
    // The name is set but no such file is made, and reporting is on, so the empty box list at the
    // end shows that a missing file is passed over in silence.
    f.s.st.settings_file = (f.dir / "absent.set").string();
    Spectrel::read_spectrel_set(f.s, true);
    const auto& st = f.s.st;
    const auto& g = f.s.plot;
    // Pattern 11 takes the first colour again: blue.
    ASSERT_GE(st.set_pattern.size(), 11u);
    EXPECT_EQ(st.set_pattern[0], (Pattern_Features{16711680, 4, 1.5f, 1, 1}));
    EXPECT_EQ(st.set_pattern[10], (Pattern_Features{16711680, 4, 1.5f, 1, 1}));
    // 8421504 is 128 in all three components (128 + 256 * 128 + 65536 * 128), a middle grey.
    EXPECT_EQ(st.set_pattern[7].color, 8421504);
    EXPECT_EQ(st.set_PRF_pattern[0], (Pattern_Features{255, 4, 1.5f, 0, 1}));
    EXPECT_EQ(st.set_PRF_pattern[3], (Pattern_Features{32768, 8, 2.5f, 0, 1}));
    EXPECT_EQ(st.set_QTF_pattern[3], (Pattern_Features{0, 1, 0, 1, 1}));
    EXPECT_EQ(st.set_MIC_pattern[1], (Pattern_Features{255, 5, 2.5f, 0, 1}));
    EXPECT_TRUE(st.write_y_negative_graduations && g.write_prf_filename && st.tics_out_of_range);
    EXPECT_FALSE(st.colored_tics || st.jana_prf_xcorr || st.exclude_cell_from_title);
    EXPECT_EQ(g.color_3d, 255);
    EXPECT_EQ(g.pen_width_3d, 2);
    // This grey is 12632256 as one number, the value the frame test below expects when a colour
    // line is refused.
    EXPECT_EQ(Rgb(st.excluded_colour), 192 + 256 * 192 + 65536 * 192);
    EXPECT_DOUBLE_EQ(st.frame_width, 0.7);
    EXPECT_EQ(g.frame_pen_width, 3);
    EXPECT_EQ(g.x_minor_tick_width, 1);
    EXPECT_EQ(g.y_major_tick_length, 4);
    EXPECT_TRUE(g.x_grad_auto && g.y_grad_auto);
    EXPECT_EQ(g.nb_x_minor, 5);
    EXPECT_FALSE(g.x_grid || g.y_grid);
    EXPECT_EQ(st.last_data_format, 1);
    EXPECT_EQ(st.last_raw_data_format, 56);
    EXPECT_EQ(st.last_rietveld_format, 101);
    EXPECT_EQ(st.settings.data_file_extension[12], "*.UDF;*.XRDML;*.JCP;*.CSV");
    // Labels carry their own numbers while the arrays count from zero: index 15 is format 16, raw
    // index 6 is 57 (51 + 6), and profile index 6 is 106 (100 + 6).
    EXPECT_EQ(st.spectrel_data_file[15], "16. DIFFAX (.spc)");
    EXPECT_EQ(st.spectrel_raw_data_file[6], "57. TZA single/multiple scans ");
    EXPECT_EQ(st.prof_fit_file[6], "106: XND profile file");
    EXPECT_EQ(st.settings.MIC_extension[3], "*.IPC");
    EXPECT_EQ(st.sx_plot, 1);
    EXPECT_FALSE(st.sx_sort_by_x);
    EXPECT_DOUBLE_EQ(st.settings.my_lambda1, 1.5406);
    EXPECT_DOUBLE_EQ(st.settings.my_lambda2, 1.54439);
    EXPECT_DOUBLE_EQ(st.settings.my_lambda_ratio, 0.5);
    EXPECT_FALSE(st.settings.my_resolution_given);
    EXPECT_TRUE(st.settings.my_irf_file.empty());
    for (const auto& c : st.text_colours) EXPECT_EQ(Rgb(c), 0);
    EXPECT_EQ(st.settings.nb_web_sites, 0);
    EXPECT_TRUE(f.kit.Calls_Named("Show_Message_Box").empty());
}

TEST(Settings_Sections, StyleTablesAndTheProfileOptions) {
    Reading r("sections_styles");
    // A pointer can be set again after each Read. With a reference, the later assignments would
    // copy the state instead of rebinding.
    auto* st = &r.Read(
        "[PATTERNS PLOT OPTIONS]\n! n color\n1  RGB(255,  0,  0)  4  1.5  1  1\n2  255  2  2.0  1  1\n\n");
    // Both ways of writing a colour are accepted: RGB(255,0,0) in the first row and the plain 255
    // in the second give the same number.
    EXPECT_EQ(st->set_pattern[0], (Pattern_Features{255, 4, 1.5f, 1, 1}));
    EXPECT_EQ(st->set_pattern[1], (Pattern_Features{255, 2, 2.0f, 1, 1}));
    EXPECT_EQ(st->set_pattern[2].color, 32768);  // entry 3 of the ten
    // Two colour components: the row's other values, not its colour.
    st->set_pattern[0].color = 77;
    st = &r.Read("[PATTERNS PLOT OPTIONS]\n! n color\n1 RGB(255,0) 3 2.5 0 2\n2 255 2 2.0 1 1\n");
    EXPECT_EQ(st->set_pattern[0], (Pattern_Features{77, 3, 2.5f, 0, 2}));
    // The second row is well formed, yet its 2 and 2.0 are not taken here, nor do the same values
    // from the previous reading remain: the pattern is back to 4 and 1.5.
    EXPECT_EQ(st->set_pattern[1], (Pattern_Features{255, 4, 1.5f, 1, 1}));
    // Three rows, then a title: all four profile rows fall back; the
    // options are read after that line ("==1" acts, " = n" does not).
    st = &r.Read("[PRF PLOT OPTIONS]\n! n\n1 1 1 1 1 1\n2 2 2 2 2 2\n3 3 3 3 3 3\n[QTF PLOT OPTIONS]\n"
                 "write_Y_negative_graduations=0\njana_prf_xcorr==1\ntics_out_of_range = n\ncolored_tics=yes\n");
    EXPECT_EQ(st->set_PRF_pattern[0], (Pattern_Features{255, 4, 1.5f, 0, 1}));
    EXPECT_EQ(st->set_PRF_pattern[2], (Pattern_Features{16711680, 1, 0, 1, 1}));
    // The two options that change have a digit right after the equals sign. The spaced n and the
    // word yes leave tics_out_of_range true and colored_tics false, as without a file.
    EXPECT_FALSE(st->write_y_negative_graduations);
    EXPECT_TRUE(st->jana_prf_xcorr);
    EXPECT_TRUE(st->tics_out_of_range);
    EXPECT_FALSE(st->colored_tics);
    // With the fourth row present the table is taken. The first number is the row's own, so the
    // colour starts at the second item: RGB(0,0,9) is 9 * 65536 = 589824.
    st = &r.Read("[PRF PLOT OPTIONS]\n! n\n1 1 1 1 1 1\n2 2 2 2 2 2\n3 3 3 3 3 3\n4 RGB(0,0,9) 4 4 4 4\n");
    EXPECT_EQ(st->set_PRF_pattern[3], (Pattern_Features{9 * 65536, 4, 4.0f, 4, 4}));
}

TEST(Settings_Sections, ThreeDExcludedRegionsFrameGraduationsGrid) {
    Reading r("sections_frame");
    const auto& g = r.f.s.plot;
    // Good values come first and bad ones second on the same session, so each fallback has to
    // overwrite a value that differs from it.
    auto* st = &r.Read("[3D PLOT OPTIONS]\n3D_pen_width  = 3\n3D_color = RGB(0,0,255)\n3D_lines_step = 2\n\n"
                       "[EXCLUDED REGION COLOR]\n RGB(1,2,3)\n[FRAME WIDTH (0.2-0.8)]\n 0.5\n"
                       "[FRAME FEATURES]\n 2 2 1 5 3\n[GRADUATIONS]\n 0 6\n[GRID]\n 1 0\n");
    EXPECT_EQ(g.pen_width_3d, 3);
    EXPECT_EQ(g.color_3d, 16711680);
    // A step of 2 in the file also switches the 3D lines on.
    EXPECT_TRUE(st->lines_3d);
    EXPECT_EQ(Rgb(st->excluded_colour), 1 + 2 * 256 + 3 * 65536);
    EXPECT_DOUBLE_EQ(st->frame_width, 0.5);
    // Five numbers fill nine fields, x and y sharing each one: 2 is the frame pen, 2 both major
    // widths, 1 both minor widths, 5 both major lengths and 3 both minor lengths.
    const int five[9] = {2, 2, 2, 1, 1, 5, 5, 3, 3};
    const int got[9] = {g.frame_pen_width,     g.x_major_tick_width,  g.y_major_tick_width,
                        g.x_minor_tick_width,  g.y_minor_tick_width,  g.x_major_tick_length,
                        g.y_major_tick_length, g.x_minor_tick_length, g.y_minor_tick_length};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(got[k], five[k]) << k;
    // A zero asks for automatic graduations on that axis, while 6 fixes the count and switches the
    // automatic choice off.
    EXPECT_TRUE(g.x_grad_auto);
    EXPECT_FALSE(g.y_grad_auto);
    EXPECT_EQ(g.nb_y_grad, 6);
    EXPECT_TRUE(g.x_grid);
    EXPECT_FALSE(g.y_grid);
    // Apart from 3D_color, each section here has a form that is refused: a plain number for the
    // excluded colour, a width of 0.9 above the limit in the title, a length of 12, three
    // graduation numbers and a single grid flag.
    st = &r.Read("[3D PLOT OPTIONS]\n3D_color = 255\n\n[EXCLUDED REGION COLOR]\n 255\n[FRAME WIDTH (0.2-0.8)]\n 0.9\n"
                 "[FRAME FEATURES]\n 2 2 1 12 3\n[GRADUATIONS]\n 4 4 2\n[GRID]\n 1\n");
    EXPECT_EQ(g.color_3d, 255);
    EXPECT_EQ(st->settings.lines_step_3d, 0);  // the 3D lines stay on until a reset
    EXPECT_EQ(Rgb(st->excluded_colour), 12632256);
    EXPECT_DOUBLE_EQ(st->frame_width, 0.7);
    EXPECT_EQ(g.x_major_tick_length, 4);
    // The length of 12 costs the whole row, not just its own field: the frame pen returns to 3
    // although the row gives a usable 2.
    EXPECT_EQ(g.frame_pen_width, 3);
    EXPECT_TRUE(g.x_grad_auto && g.y_grad_auto);
    EXPECT_FALSE(g.x_grid || g.y_grid);
    // Of the counts tried in this test, two and four graduation numbers are taken and three falls
    // back.
    r.Read("[GRADUATIONS]\n 4 4 2 2\n");
    EXPECT_EQ(g.nb_x_grad, 4);
    EXPECT_EQ(g.nb_y_minor, 2);
}

TEST(Settings_Sections, FileKindsAndFormats) {
    Reading r("sections_files");
    auto* st = &r.Read("[EDIT FILES]\n!    extension   type\n*.cfg ! configuration\n\nno bang\nnor here\n"
                       "[DATA FILES EXTENSIONS]\n! n ext type\n 3  *.XYE   ! my own data\n 17 *.X ! x\n 4 *.Y ! y\n");
    // The blank line and the two lines without an exclamation mark are counted too, each taking a
    // slot with an empty extension. Code that walks the list must expect such slots.
    EXPECT_EQ(st->settings.nb_user_files, 4);
    EXPECT_EQ(st->user_file_extension[0], "*.cfg");
    EXPECT_EQ(st->user_file_name[0], "configuration");
    EXPECT_TRUE(st->user_file_extension[1].empty() && st->user_file_extension[3].empty());
    // The leading number picks the entry, counted from one, so 3 lands at index 2.
    EXPECT_EQ(st->settings.data_file_extension[2], "*.XYE");
    EXPECT_EQ(st->spectrel_data_file[2], "my own data");
    EXPECT_EQ(st->settings.data_file_extension[3], "*.DAT;*.VR2");  // after the end of the list
    EXPECT_EQ(st->spectrel_data_file[0], " 1. X,Y data + INSTRM=10");
    st = &r.Read("[DATA FILES EXTENSIONS]\n! n ext type\n 5 *.ABC\n 3  *.XYE   ! mine\n");
    // A line without an exclamation mark ends the list at once. Entry 5 is not changed and entry 3
    // is never reached, so the *.XYE of the previous reading gives way to the built-in *.DAT.
    EXPECT_EQ(st->settings.data_file_extension[4], "*.DAT");
    EXPECT_EQ(st->settings.data_file_extension[2], "*.DAT");

    struct Case {
        const char* line;
        int pattern, raw, profile;
    };
    // Three numbers are taken together or not at all: 60 is refused, so 9 and 102 are lost with
    // it. A lone 12 sets the pattern format and leaves the other two, a lone 17 resets all three,
    // and four numbers change nothing.
    const Case formats[] = {{"9 56 102", 9, 56, 102}, {"9 60 102", 1, 56, 101}, {"17", 1, 56, 101},
                            {"12", 12, 51, 106},     {"1 2 3 4", 2, 52, 103}};
    for (const Case& c : formats) {
        // The starting values differ from the defaults 1, 56 and 101, so a format that was kept
        // can be told from one that was reset.
        st->last_data_format = 2, st->last_raw_data_format = 51, st->last_rietveld_format = 106;
        if (std::string(c.line) == "1 2 3 4") st->last_raw_data_format = 52, st->last_rietveld_format = 103;
        st = &r.Read(std::string("[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n  ") + c.line + "\n");
        EXPECT_EQ(st->last_data_format, c.pattern) << c.line;
        EXPECT_EQ(st->last_raw_data_format, c.raw) << c.line;
        EXPECT_EQ(st->last_rietveld_format, c.profile) << c.line;
    }
    const char* title = "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n";
    st = &r.Read(std::string(title) + " -2 1\n");
    // Only the size of the kind is checked, since a minus sign is allowed in the file.
    EXPECT_EQ(std::abs(st->sx_plot), 2);
    EXPECT_TRUE(st->sx_sort_by_x);
    st = &r.Read(std::string(title) + " 4\n");
    // Kind 4 lies outside 1 to 3, so the kind returns to 1 and sorting goes off, although the
    // reading before had switched it on.
    EXPECT_EQ(st->sx_plot, 1);
    EXPECT_FALSE(st->sx_sort_by_x);
}

// The single-crystal plot kind of the settings chooses the square
// F2calc against F2obs plot (kind 1, sorted or not) or the others.
TEST(Settings_Sections, SingleCrystalPlotKindGivesTheF2Plot) {
    Reading r("sections_sx_kind");
    const std::string title = "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n";
    struct Case {
        const char* line;
        bool f2;
    };
    for (const Case& c : {Case{" 1 1", true}, Case{" -1", true}, Case{" 2 1", false}, Case{" -3", false},
                          Case{" 7", true}}) {  // out of range: kind 1
        // The flag starts as the opposite of the expected answer, so a reader that never touched
        // it would fail the case.
        r.f.s.plot.plot_f2obs_f2calc = !c.f2;
        r.Read(title + c.line + "\n");
        EXPECT_EQ(r.f.s.plot.plot_f2obs_f2calc, c.f2) << c.line;
    }
    r.f.s.plot.plot_f2obs_f2calc = false;
    r.Read("");  // no section: kind 1
    EXPECT_TRUE(r.f.s.plot.plot_f2obs_f2calc);
}

TEST(Settings_Sections, ResolutionWavelengthsAndTheResolutionFile) {
    Reading r("sections_instrument");
    const char* title = "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n! HG\n! HL\n";
    auto* st = &r.Read(std::string(title) + " 0.01 -0.02 0.03\n");
    // The count of numbers decides the resolution kind: three give -2 and five give 1. Places not
    // given are set to zero, as index 5 shows.
    EXPECT_EQ(st->settings.my_ireso, -2);
    EXPECT_DOUBLE_EQ(st->settings.my_resolution[1], -0.02);
    EXPECT_DOUBLE_EQ(st->settings.my_resolution[5], 0.0);
    EXPECT_TRUE(st->settings.my_resolution_given);
    st = &r.Read(std::string(title) + " 0.01 -0.02 0.03 0.1 0.2\n");
    EXPECT_EQ(st->settings.my_ireso, 1);
    EXPECT_DOUBLE_EQ(st->settings.my_resolution[4], 0.2);
    st = &r.Read(std::string(title) + " 0.01 0.02\n");
    // Two numbers are too few. The section is marked as not given and the 0.01 of the reading
    // before is cleared, not kept.
    EXPECT_FALSE(st->settings.my_resolution_given);
    EXPECT_DOUBLE_EQ(st->settings.my_resolution[0], 0.0);

    struct Wave {
        const char* line;
        double l1, l2, ratio;
    };
    // One wavelength is used for both lines with ratio 1, and so is a pair of equal ones. A
    // differing pair without a ratio gets 0.5. Five numbers are refused and give the values of a
    // missing file.
    const Wave waves[] = {{"1.5406", 1.5406, 1.5406, 1.0},
                          {"1.5406 1.5406", 1.5406, 1.5406, 1.0},
                          {"1.5406 1.5444", 1.5406, 1.5444, 0.5},
                          {"0.7093 0.7136 0.5", 0.7093, 0.7136, 0.5},
                          {"1 2 3 4 5", 1.5406, 1.54439, 0.5}};
    for (const Wave& w : waves) {
        st = &r.Read(std::string("[MY WAVELENGTHS (A)]\n ") + w.line + "\n");
        EXPECT_DOUBLE_EQ(st->settings.my_lambda1, w.l1) << w.line;
        EXPECT_DOUBLE_EQ(st->settings.my_lambda2, w.l2) << w.line;
        EXPECT_DOUBLE_EQ(st->settings.my_lambda_ratio, w.ratio) << w.line;
    }
    // A missing resolution file: named in a box at start, kept on a reset.
    st = &r.Read("[MY IRF FILE (IRESO  IRF file name)]\n  4 missing.irf\n", true);
    EXPECT_TRUE(st->settings.my_irf_file.empty());
    // Only the file name is dropped; the resolution kind from the same line stays.
    EXPECT_EQ(st->settings.my_ireso, 4);
    const auto boxes = r.f.kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("missing.irf Erroneous IRF file defined in Spectrel.set !"), std::string::npos);
    st = &r.Read("[MY IRF FILE (IRESO  IRF file name)]\n  3 missing.irf\n", false);
    EXPECT_EQ(st->settings.my_irf_file, "missing.irf");
    EXPECT_EQ(st->settings.my_ireso, 3);
    // The count covers both readings, so one box in all means the second raised none.
    EXPECT_EQ(r.f.kit.Calls_Named("Show_Message_Box").size(), 1u);
}

TEST(Settings_Sections, TextColoursAndFiveWebLinks) {
    Reading r("sections_later");
    auto* st = &r.Read(
        "[TEXT COLORS]\n  main title:      RGB(255,  0,  0)\n  X legend: 65280\n  Y legend: RGB(0,128)\n"
        "  X graduations:   RGB(  0,  0,255)\n  Y graduations:\n  indices: 7\n"
        "[WEB SITES]\nGuide = docs\\guide.pdf\nTwo = b ! second\nThree = c\nFour = d\nFive = e ! fifth\nSix = f\n"
        "no equals sign\nSeven = g\n");
    // A colour with two components and a label with nothing after it both give black and do not
    // disturb the lines that follow. 65280 is 255 * 256, pure green.
    const long want[6] = {255, 65280, 0, 16711680, 0, 7};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Rgb(st->text_colours[k]), want[k]) << k;
    // The list stops at five links, so Six and everything after it are left out. Text after an
    // exclamation mark goes to the comment and is cut from the address.
    EXPECT_EQ(st->settings.nb_web_sites, 5);
    EXPECT_EQ(st->web_site_name[0], "Guide");
    EXPECT_EQ(st->web_site_address[0], "docs\\guide.pdf");
    EXPECT_TRUE(st->web_site_comment[0].empty());
    EXPECT_EQ(st->web_site_comment[1], "second");
    EXPECT_EQ(st->web_site_address[4], "e");
    EXPECT_EQ(st->web_site_comment[4], "fifth");
}

TEST(Settings_Sections, TheFolderFileGivesTheFolderAndTheLastFile) {
    Reading r("sections_dir");
    const fs::path dir_file = r.f.dir / "spectrel.dir";
    struct Case {
        const char* text;
        int profile, pattern;
        const char *prf, *last;
    };
    // The number on the third line decides where the file name goes. 101 is a profile format: it
    // replaces the 103 of the settings and fills the profile name. 5 is a pattern format: it
    // replaces the 7 and fills the pattern name. The other format keeps its value from the
    // settings.
    const Case cases[] = {{"C:\\data\\\nrun1.prf\n 101\n", 101, 7, "run1.prf", ""},
                          {"C:\\data\\\nrun1.prf\n 5\n", 103, 5, "", "run1.prf"}};
    for (const Case& c : cases) {
        std::ofstream(dir_file) << c.text;
        // Without this the name stored by the first case would still be there in the second, which
        // expects none.
        r.f.s.st.settings.last_prf_file.clear();
        r.f.s.st.last_rietveld_format = 103;
        auto& st = r.Read("[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n 7 56 103\n");
        EXPECT_EQ(st.working_directory, "C:\\data\\");
        EXPECT_EQ(st.last_rietveld_format, c.profile);
        EXPECT_EQ(st.last_data_format, c.pattern);
        EXPECT_EQ(st.settings.last_prf_file, c.prf);
        EXPECT_EQ(st.settings.last_pattern_file, c.last);
    }
    std::ofstream(dir_file) << "/only/folder\n";
    r.f.s.st.format_number = 42;
    auto& st = r.Read("");
    // A missing final separator is added, while the first two cases keep the backslash they
    // already have. With no third line the format number is left alone.
    EXPECT_EQ(st.working_directory, "/only/folder/");
    EXPECT_EQ(st.format_number, 42);
}

TEST(Settings_Sections, TheDataFormatListOffersTheSettingsLabelAndFilter) {
    Reading r("sections_format_list");
    r.Read("[DATA FILES EXTENSIONS]\n! n ext type\n 3  *.XYE   ! my own data\n");
    LTCX_UI::Recording_Kit::Form_Step pick;
    pick.edits.push_back({0, 203, "1"});
    pick.message = {LTCX_UI::Form_Message_Kind::Push_Button, 3501, 1, 0};
    // The step must be queued before the dialog is called, as the recording kit plays it back in
    // place of a user.
    r.f.kit.form_steps.push_back(pick);
    Spectrel::Call(r.f.s, "dialog_box_format");
    EXPECT_EQ(r.f.s.st.format_number, 3);
    // The filter is a pair, label then mask. Both come from the settings line, as the built-in
    // mask of entry 3 is *.DAT.
    EXPECT_EQ(r.f.s.st.format_filter[0], "my own data");
    EXPECT_EQ(r.f.s.st.format_filter[1], "*.XYE");
}

TEST(Settings_Sections, LoadingAnotherSettingsFile) {
    Fixture f("sections_load");
    f.s.st.settings_file = (f.dir / "spectrel.set").string();
    // The first selector is cancelled, and the current settings file must then stay as it was.
    f.kit.file_choices.push_back({false, ""});
    Spectrel::load_setting_file(f.s);
    EXPECT_EQ(f.s.st.settings_file, (f.dir / "spectrel.set").string());
    const fs::path other = f.dir / "other.set";
    std::ofstream(other) << "[OPTIONS]\ny_scale=log\n\n[FRAME WIDTH (0.2-0.8)]\n 0.4\n";
    f.kit.file_choices.push_back({true, other.string()});
    Spectrel::load_setting_file(f.s);
    EXPECT_EQ(f.s.st.settings_file, other.string());
    EXPECT_EQ(f.s.st.default_y_scale, Spectrel::Y_Scale::Log);
    EXPECT_DOUBLE_EQ(f.s.st.frame_width, 0.4);
    const auto selectors = f.kit.Calls_Named("Select_Open_File");
    // The cancelled call is counted too.
    ASSERT_EQ(selectors.size(), 2u);
    EXPECT_NE(selectors[0].find("Select a Spectrel setting file:"), std::string::npos);
}

TEST(Save_Settings, AFailedBackupIsReportedAndTheFileStillSaved) {
    Fixture f("save_bak_fails");
    const fs::path file = f.dir / "spectrel.set";
    std::ofstream(file) << "[OPTIONS]\nkvc_history = Y\n";
    // The inner folder matters: an empty folder could be taken away by a plain remove, a filled
    // one cannot.
    fs::create_directories(f.dir / "spectrel.bak" / "busy");  // a folder where the copy should go
    f.s.st.settings_file = file.string();
    Spectrel::read_spectrel_set(f.s, false);
    // Answers are used in the order of the boxes: Yes to the first, then Ok to the failed backup
    // and Ok to the message that the file is saved.
    f.kit.box_answers = {Answer::Yes, Answer::Ok, Answer::Ok};
    Spectrel::save_spectrel_setup(f.s);
    const auto boxes = f.kit.Calls_Named("Show_Message_Box");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[1].find("! The old settings could not be kept in " + (f.dir / "spectrel.bak").string()),
              std::string::npos);
    EXPECT_NE(boxes[2].find("Spectrel.set file has been saved in "), std::string::npos);
    // The key is padded in the saved text but not in the text written above, so this match proves
    // that the file was written anew.
    EXPECT_NE(Spectrel::Testing::Slurp(file).find("kvc_history            = Y"), std::string::npos);
}

}  // namespace
