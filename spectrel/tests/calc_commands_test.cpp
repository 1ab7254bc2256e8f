// The Calculations, Rietveld plot options and Text commands with steps of
// their own, on fakes.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

TEST(Calc_Commands, NewCurvesAreDrawnAndOfferedForSaving) {
    Fixture f("calc");
    f.Fake_All();
    // Each fake acts like a routine that has made a curve after an accepted dialog, the two flags
    // that lead on to the drawing.
    for (const char* n : {"addition", "soustraction", "calcul_smoothing"})
        f.Fake(n, [](Session& s, std::string_view) { s.st.calc_curve = s.st.dialog_ok = true; });
    f.s.st.nb_patterns = 3, f.s.st.nb_plotted = 3;
    f.s.st.peaks_shown = true;
    rw_control(f.s, 601);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"addition", "dessin"}));
    EXPECT_TRUE(f.kit.Menu_Enabled(113) && f.kit.Menu_Enabled(117));
    EXPECT_TRUE(!f.s.st.peaks_shown && f.s.st.backgr_shown);
    f.calls.clear();
    // Cleared by hand because the fake of 601 left it true; the empty call list then shows that
    // 602 did not even start its routine.
    f.s.st.calc_curve = false;
    rw_control(f.s, 602);  // three plotted: no difference
    EXPECT_TRUE(f.calls.empty());
    f.s.st.nb_plotted = 1;
    rw_control(f.s, 606);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"calcul_smoothing", "dessin"}));
    // A fatal check, since the next line reads index 3, the fourth pattern counted from 0.
    ASSERT_GE(f.s.st.trace_pattern.size(), 4u);
    EXPECT_TRUE(f.s.st.trace_pattern[3]);  // the curve after the loaded patterns is plotted
    f.calls.clear();
    // The same command 601 succeeded above, so the missing calls come from this flag.
    f.s.st.room_for_calc = false;
    rw_control(f.s, 601);
    EXPECT_TRUE(f.calls.empty());
}

TEST(Calc_Commands, MultiplyAsksEveryPlottedPatternAndACancelChangesNothing) {
    for (bool cancel : {false, true}) {
        Fixture f("multiply");
        f.Fake_All();
        f.Fake_Reader(3);
        for (int k = 0; k < 3; ++k) f.s.routines["lecture_fichier"](f.s, "");
        f.calls.clear();
        // Patterns 1 and 3 are plotted, which gives the expected enter_coef(1) and enter_coef(3);
        // the argument counts from 1.
        f.s.st.trace_pattern = {true, false, true};
        f.s.st.nb_plotted = 2;
        f.Fake("dialog_box_select_every_or_single");
        int asked = 0;
        // The factors are stored even when the dialog is refused, so the test shows that storing
        // them alone does not alter the data. In the cancel run the first question is accepted and
        // the second refused.
        f.Fake("enter_coef", [&asked, cancel](Session& s, std::string_view arg) {
            const int i = std::stoi(std::string(arg));
            if (int(s.st.coef_mult_X.size()) < i) s.st.coef_mult_X.resize(std::size_t(i), 1.0);
            if (int(s.st.coef_mult_Y.size()) < i) s.st.coef_mult_Y.resize(std::size_t(i), 1.0);
            s.st.coef_mult_X[std::size_t(i - 1)] = 2;
            s.st.coef_mult_Y[std::size_t(i - 1)] = 10;
            s.st.dialog_ok = !(cancel && ++asked == 2);
        });
        rw_control(f.s, 604);
        EXPECT_EQ(f.calls[0], "dialog_box_select_every_or_single");
        EXPECT_EQ(f.calls[1], "enter_coef(1)");
        EXPECT_EQ(f.calls[2], "enter_coef(3)");
        const float x1 = f.s.st.X_Of(1)[1], y3 = f.s.st.Y_Of(3)[0], y2 = f.s.st.Y_Of(2)[0];
        // Accepted, 10.5 * 2 = 21 and 100 * 10 = 1000. Cancelled at pattern 3, pattern 1 stays at
        // 10.5 too, although its own dialog was accepted: nothing is applied until all have
        // answered.
        EXPECT_FLOAT_EQ(x1, cancel ? 10.5f : 21.0f);
        EXPECT_FLOAT_EQ(y3, cancel ? 100.0f : 1000.0f);
        EXPECT_FLOAT_EQ(y2, 100.0f);  // not plotted: not asked, not changed
    }
}

TEST(Calc_Commands, IntegrationFileAndProfileFitOutsideTheDataSpace) {
    Fixture f("integr");
    f.Fake_All();
    f.s.st.log_file_on = true;
    f.s.st.working_directory = f.dir.string() + "/";
    f.s.st.current_pattern = 1;
    f.s.st.pattern_short_names = {"ni.dat"};
    rw_control(f.s, 611);
    EXPECT_EQ(f.s.st.integration_file, "ni._INT");
    std::ifstream in(f.dir / "ni._INT");
    std::string header;
    std::getline(in, header);
    // Twenty characters cover the first column name, right-aligned in 12 places, and the start of
    // the second, so a change of column width fails here.
    EXPECT_EQ(header.substr(0, 20), "        Xlow       X");
    EXPECT_EQ(header.back(), 't');  // trimmed on the right
    f.s.st.X_space = 3;
    f.kit.calls.clear();
    rw_control(f.s, 612);
    ASSERT_EQ(f.Boxes().size(), 1u);
    EXPECT_NE(f.Boxes()[0].find("\"=> Plot in 2Theta space !\", \"Spectrel message: Quenta not available\""),
              std::string::npos);
    EXPECT_NE(f.Log_Window().find(" => Quenta not available: Plot in 2Theta space !"), std::string::npos);
}

TEST(Calc_Commands, ReloadKeepsTheExcludedRegionsAndTheWavelengths) {
    Fixture f("reload");
    f.Fake_All();
    // Stands for the read of one pattern, so the count must fall from 4 to 1 rather than grow to
    // 5.
    f.Fake("numfetch_file_features", [](Session& s, std::string_view) {
        s.st.nb_patterns = 1;
        s.st.read_ok = true;
    });
    f.s.st.fit_data_file = "run7.dat";
    f.s.st.fit_format = 3;
    // From here to the wavelength is the state that has to survive the reload; the fake reader
    // does not set any of it, so a lost value cannot come back by chance.
    f.s.st.nb_excluded = 2;
    f.s.st.excluded = {{5, 10}, {80, 90}};
    f.s.st.hide_excluded = true;
    f.s.st.wavelength = {1.54};
    f.s.st.nb_patterns = 4;
    rw_control(f.s, 613);
    EXPECT_EQ(f.s.st.nb_patterns, 1);
    EXPECT_EQ(f.s.st.file_name, "run7.dat");
    EXPECT_EQ(f.s.st.format_number, 3);
    EXPECT_EQ(f.s.st.nb_excluded, 2);
    EXPECT_EQ(f.s.st.excluded.size(), 2u);
    EXPECT_TRUE(f.s.st.hide_excluded);
    EXPECT_DOUBLE_EQ(f.s.st.wavelength[0], 1.54);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"numfetch_file_features", "dessin"}));
}

TEST(Calc_Commands, RietveldSwitches) {
    Fixture f("switches");
    f.Fake_All();
    f.s.st.log_file_on = true;
    rw_control(f.s, 704);
    EXPECT_TRUE(f.s.st.hide_excluded);
    rw_control(f.s, 704);
    EXPECT_FALSE(f.s.st.hide_excluded);
    // One search for both lines also checks their order: the first 704 hides, the second shows
    // again.
    EXPECT_NE(f.Log_Window().find("> Don't plot in excluded regions\n\n> Plot in excluded regions"), std::string::npos);
    rw_control(f.s, 706);
    EXPECT_TRUE(f.kit.Menu_Check(706));
    rw_control(f.s, 707);
    EXPECT_FALSE(f.s.st.y_equals_x_line);  // on at the start
    // Jana's corrected X values into the three curves.
    for (int p = 1; p <= 3; ++p) f.s.st.X_Of(p) = {1, 2};
    f.s.st.jana_x_read = {1, 2};
    f.s.st.jana_x_corrected = {1.5f, 2.5f};
    // The first 710 puts the corrected values in, so curve 3 goes from 2 to 2.5 at its second
    // point; the second 710 brings back the values read, 1 for the first point of curve 2.
    rw_control(f.s, 710);
    EXPECT_TRUE(f.kit.Menu_Check(710));
    EXPECT_FLOAT_EQ(f.s.st.X_Of(3)[1], 2.5f);
    rw_control(f.s, 710);
    EXPECT_FLOAT_EQ(f.s.st.X_Of(2)[0], 1);
    EXPECT_FALSE(f.kit.Menu_Check(710));
}

TEST(Calc_Commands, ReflectionTextDialogByWhatIsShown) {
    struct Case {
        std::function<void(Spectrel_Params&)> state;
        std::vector<std::string> calls;
    };
    // With nothing shown no dialog opens. The last two rows differ in X_space alone, which decides
    // between the 2t_d dialog and dialog 1.
    const Case cases[] = {
        {[](Spectrel_Params&) {}, {}},
        {[](Spectrel_Params& st) { st.rietveld_plot = true, st.prf_nb_phases = 2; }, {"reflexion_text_dialog_box3"}},
        {[](Spectrel_Params& st) { st.peaks_shown = true, st.nb_plotted = 1, st.current_pattern = 1, st.wavelength = {1.5}; },
         {"reflexion_text_dialog_box_2t_d"}},
        {[](Spectrel_Params& st) { st.peaks_shown = true, st.nb_plotted = 1, st.current_pattern = 1, st.X_space = 2, st.wavelength = {1.5}; },
         {"reflexion_text_dialog_box1"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each row keeps the flags of one state from leaking into the next.
        Fixture f("refltext");
        f.Fake_All();
        for (const char* n : {"reflexion_text_dialog_box1", "reflexion_text_dialog_box3", "reflexion_text_dialog_box_2t_d"})
            f.Fake(n);
        c.state(f.s.st);
        rw_control(f.s, 801);
        EXPECT_EQ(f.calls, c.calls);
    }
}

}  // namespace
}  // namespace Spectrel
