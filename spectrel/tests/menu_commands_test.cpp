// The commands with steps of their own: the choosers, the searches (redrawn
// whatever the number of patterns), the indexing inputs (asking before a
// file is replaced), the point commands and the X-space changes.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;
using LTCX_UI::Answer;
using LTCX_UI::Colour_Choice;
using LTCX_UI::File_Choice;

// Sends menu command numbers to rw_control on a fixture whose drawing, reading and dialog routines
// are replaced by fakes, then checks what each command leaves behind. The fakes record their names
// in f.calls in call order, so one vector comparison proves both which routines ran and in what
// sequence. File, colour, font and box answers must be put in the kit before the command that asks
// for them. What the user sees is read back from the kit: boxes, status text, log window and
// greyed items. A fake that stands for a successful routine has to set the state its caller tests,
// such as read_ok or dialog_ok.
TEST(Menu_Commands, ColourAndFontChoosers) {
    Fixture f("choosers");
    f.Fake_All();
    f.s.st.log_file_on = true;
    int painted = 0;
    f.kit.Set_Redraw_Procedure(LTCX_UI::Main_Window, [&] {
        ++painted;
        introduction_proc(f.s);
    });
    // The choices are taken in order: 312 gets the accepted colour, 315 the cancelled one, so the
    // frame colour has to stay black.
    f.kit.colour_choices = {Colour_Choice{true, {10, 20, 30}}, Colour_Choice{false, {}}};
    rw_control(f.s, 312);
    EXPECT_EQ(f.s.st.background_brush, (LTCX_UI::Colour{10, 20, 30}));
    EXPECT_EQ(painted, 1);
    EXPECT_TRUE(f.calls.empty());  // nothing loaded: no plot to draw
    rw_control(f.s, 315);          // cancelled
    EXPECT_EQ(f.s.st.frame_colour, (LTCX_UI::Colour{0, 0, 0}));
    f.kit.colour_choices = {Colour_Choice{true, {255, 0, 0}}, Colour_Choice{false, {}}};
    rw_control(f.s, 808);
    rw_control(f.s, 813);
    EXPECT_EQ(f.s.st.text_colours[0], (LTCX_UI::Colour{255, 0, 0}));
    EXPECT_NE(f.Log_Window().find(" > Select main legend color: 255\n"), std::string::npos);
    // The prompt is logged even though this second choice was cancelled.
    EXPECT_NE(f.Log_Window().find("\n\n> Select (hkl) indices color:"), std::string::npos);
    f.kit.font_choices = {LTCX_UI::Font_Choice{true, {"Courier", 12, true, false}}};
    rw_control(f.s, 815);
    EXPECT_EQ(f.s.st.text_fonts[1].family, "Courier");
    EXPECT_TRUE(f.s.st.x_legend_font_chosen);
    // Three commands ran since the last check of the calls, but 813 was cancelled: two drawings
    // remain, for 808 and 815.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"dessin", "dessin"}));
}

TEST(Menu_Commands, PeakSearchRedrawsWhateverThePatternCount) {
    for (int patterns : {1, 3, 4}) {
        Fixture f("search");
        f.Fake_All();
        f.Fake("automatic_search", [](Session& s, std::string_view) { ++s.st.nb_patterns; });
        f.s.st.nb_patterns = patterns;
        // The limit is on the patterns plotted, not on those loaded: 3 or 4 loaded with one
        // plotted still search, while two plotted are refused at the end of this test.
        f.s.st.nb_plotted = 1;
        rw_control(f.s, 401);
        EXPECT_EQ(f.calls, (std::vector<std::string>{"dialog_box_peak_thresholds", "automatic_search", "dessin"}))
            << patterns;
        EXPECT_TRUE(f.s.st.peaks_shown && f.s.st.peaks_from_search);
        for (int id : {113, 417, 418, 419, 801, 802}) EXPECT_TRUE(f.kit.Menu_Enabled(id)) << id;
        // A second search first removes the pattern of the first.
        f.calls.clear();
        rw_control(f.s, 402);
        // Starting from 1 pattern, the first search makes 2, the second goes back to 1 and adds
        // its own, giving 2 again. Without the removal the count would be 3.
        EXPECT_EQ(f.s.st.nb_patterns, patterns + 1);
        EXPECT_EQ(f.calls.back(), "dessin");
    }
    // More than one pattern plotted: no peak search.
    Fixture f("search2");
    f.Fake_All();
    f.s.st.nb_patterns = 2, f.s.st.nb_plotted = 2;
    rw_control(f.s, 401);
    EXPECT_TRUE(f.calls.empty());
}

TEST(Menu_Commands, IndexingInputAsksBeforeReplacingTheBackgroundCopy) {
    Fixture f("dicvol");
    f.Fake_All();
    f.Fake("dialog_box_dicvol06");
    f.s.st.working_directory = f.dir.string() + "/";
    f.Write("background.xy", "new background\n");
    // The copy is named from the data file less its own extension only.
    const std::string old = f.Write("run.10K_background.xy", "kept\n");
    // The name has two dots on purpose: run.10K.dat gives run.10K_background.xy. Cutting at the
    // first dot would give run_background.xy, and the file written above would never be asked
    // about.
    f.s.st.pattern_file_names = {(f.dir / "run.10K.dat").string()};
    f.s.st.current_pattern = 1;
    f.s.st.nb_selected = 0;
    rw_control(f.s, 411);
    ASSERT_EQ(f.Boxes().size(), 1u);
    EXPECT_NE(f.Boxes()[0].find("\"!No selected peaks !\", \"Spectrel message: \", OK, exclamation"), std::string::npos);
    // nb_selected is still 0 here, so peaks alone are enough to pass the check that stopped the
    // first run.
    f.s.st.nb_peaks = 5;
    f.kit.box_answers = {Answer::No};
    rw_control(f.s, 411);
    std::ifstream kept(old);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "kept");
    f.kit.box_answers = {Answer::Yes};
    rw_control(f.s, 411);
    std::ifstream replaced(old);
    std::getline(replaced, line);
    EXPECT_EQ(line, "new background");
    // Three runs, two dialogs: the run without peaks stops early, while answering No only keeps
    // the old copy and the dialog still opens.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"dialog_box_dicvol06", "dialog_box_dicvol06"}));
    // ITO and McMaille want twenty peaks, McMaille 2theta too.
    f.kit.calls.clear();
    rw_control(f.s, 413);
    f.s.st.X_space = 2;
    // The five peaks are too few here as well, yet the only box shown for this command is the one
    // about 2theta.
    rw_control(f.s, 414);
    const auto boxes = f.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("!20 selected peaks are necessary to run ITO!"), std::string::npos);
    EXPECT_NE(boxes[1].find("! Data have to be displayed in 2theta!"), std::string::npos);
}

TEST(Menu_Commands, PointModesAndTheirCancel) {
    Fixture f("points");
    f.Fake_All();
    f.s.st.nb_patterns = 2;
    f.s.st.nb_selected = 4;
    rw_control(f.s, 406);
    EXPECT_EQ(f.s.st.point_mode, 1);
    EXPECT_EQ(f.s.st.nb_selected, 0);
    EXPECT_TRUE(f.s.st.backgr_shown && !f.s.st.peaks_shown);
    // The text outlasts the mode because the faked drawing returns at once and nothing rewrites
    // the status field.
    EXPECT_EQ(f.kit.Status_Text(1), "Mouse: Left : select point / Right: Valid & exit");
    rw_control(f.s, 417);
    EXPECT_EQ(f.kit.Status_Text(1), "Mouse: Left: select position & intensity  / Right: Valid & exit");
    EXPECT_EQ(f.s.st.point_mode, 0);  // switched off when the drawing returns
    // Cancelling drops the points' pattern, so the count goes from 2 to 1, and item 417 is greyed
    // since no list is left to add to.
    rw_control(f.s, 419);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_EQ(f.s.st.current_pattern, 1);
    EXPECT_FALSE(f.s.st.backgr_shown);
    EXPECT_FALSE(f.kit.Menu_Enabled(417));
    // The save stands first: four points were selected when 406 began, and they must be offered
    // for saving before their count is cleared.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"save_selected_points", "dessin", "dessin", "dessin"}));
}

TEST(Menu_Commands, XSpaceChanges) {
    Fixture f("xspace");
    f.Fake_All();
    // The fake reports its success through x_space_converted, as the command expects of the
    // conversion.
    f.Fake("transf_x_space", [](Session& s, std::string_view) { s.st.x_space_converted = true; });
    f.s.st.nb_patterns = 1;
    // The order of the three commands matters, each starting in the space the last one left: 1
    // (2theta) to 3 (d), then to 2 (q), then back to 1. The argument recorded names the old space,
    // then the new.
    rw_control(f.s, 504);
    EXPECT_EQ(f.s.st.X_space, 3);
    rw_control(f.s, 503);
    EXPECT_EQ(f.s.st.X_space, 2);
    rw_control(f.s, 502);
    EXPECT_EQ(f.s.st.X_space, 1);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"transf_x_space(2theta,d)", "dessin", "display_file_infos",
                                                 "transf_x_space(d,q)", "dessin", "display_file_infos",
                                                 "transf_x_space(q,2theta)", "dessin", "display_file_infos"}));
    // Without a wavelength the change is refused.
    Fixture g("xspace2");
    g.Fake_All();
    rw_control(g.s, 506);
    EXPECT_EQ(g.s.st.X_space, 1);
}

TEST(Menu_Commands, OpensResetOnlyOnceAFileIsChosen) {
    for (int cmd : {103, 105, 106, 109, 111, 112}) {
        Fixture f("opens");
        f.Fake_All();
        // The same fake serves all six commands, so it sets both flags: whichever one the command
        // tests, the opening counts as successful.
        for (const char* n : {"lecture_rietveld_file", "lecture_mic_file", "lecture_fichier_xyy", "lecture_fichier_spx",
                              "lecture_fichier_sgf", "kvmic_dialog_box"})
            f.Fake(n, [](Session& s, std::string_view) { s.st.read_ok = s.st.dialog_ok = true; });
        f.s.st.nb_patterns = 3;
        f.kit.file_choices = {File_Choice{}};
        rw_control(f.s, cmd);
        EXPECT_EQ(f.s.st.nb_patterns, 3) << cmd;
        f.kit.file_choices = {File_Choice{true, (f.dir / "x.any").string()}};
        rw_control(f.s, cmd);
        // The fake readers load no pattern, so the zero left by the reset stays visible.
        EXPECT_EQ(f.s.st.nb_patterns, 0) << cmd;
        EXPECT_EQ(f.s.st.file_name, (f.dir / "x.any").string()) << cmd;
        // back() is evaluated before the exception for 111, so that command too must have recorded
        // at least one call.
        EXPECT_EQ(f.calls.back() == "dessin" || cmd == 111, true) << cmd;
    }
}

TEST(Menu_Commands, SelectFilesUsesTheLargerDialogFromTwentyNineRows) {
    // With calc_curve set, 26 patterns reach the 29 rows of the test's name and 25 do not, so
    // three rows are counted besides the patterns.
    for (auto [patterns, calc, routine] : {std::tuple{25, true, "dialob_box_select_files_nb_item"},
                                          std::tuple{26, true, "new_dialog_box_select_files"}}) {
        Fixture f("select");
        f.Fake_All();
        f.Fake(routine, [](Session& s, std::string_view) { s.st.dialog_ok = true; });
        f.s.st.nb_patterns = patterns;
        f.s.st.calc_curve = calc;
        f.s.st.nb_plotted = 1;
        rw_control(f.s, 113);
        EXPECT_EQ(f.calls, (std::vector<std::string>{routine, "dessin"}));
    }
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

TEST(Menu_Commands, ViewFileShowsItsText) {
    Testing::Fixture f("view");
    const std::string path = f.Write("notes.txt", "first\nsecond\n");
    f.kit.file_choices = {LTCX_UI::File_Choice{true, path}};
    rw_control(f.s, 115);
    const auto opened = f.kit.Calls_Named("Open_Child_Window");
    ASSERT_EQ(opened.size(), 1u);
    // The recorded call ends with the new window's number, taken here as the text after the last
    // space.
    const std::string id = opened[0].substr(opened[0].rfind(' ') + 1);
    // The newline that ends the file adds no empty line to the pane.
    EXPECT_EQ(f.kit.Pane_Text(std::stoi(id)), "first\nsecond");
    EXPECT_EQ(f.s.st.working_directory, f.dir.string() + "/");
}

}  // namespace
}  // namespace Spectrel
