// The general sections of the settings file, each group on a fixture of
// its own, and the reset that reads them again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/tests/process_scratch.hpp"
#include "spectrel/spectrel.hpp"
#include "ui/recording_kit.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;

// Runs the start-up steps up to the reading of the settings on a scratch folder, then checks the
// state they leave. Building a Settings does all the work, so most tests only construct one with a
// text and compare fields. Each case gets a session of its own and nothing carries over, except in
// the reset test, which calls reinitialisation repeatedly on one session. The folder is reached
// through a replaced environment lookup and is removed when the object ends.
struct Settings {
    LTCX_UI::Recording_Kit kit;
    // The session is built on the kit, so the kit must stay declared above it.
    Session s{kit};
    fs::path dir;
    explicit Settings(const std::string& name, const std::string& text, bool write = true) {
        dir = LTCX_Testing::Scratch_Path("spectrel_set_" + name);
        // Loops reuse one folder name for all their cases, and a run that broke off may have left
        // files behind. Either could hand an old settings file to the next case.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The lambda owns a copy of the folder name. Every other variable reads as empty, so the
        // settings of the machine running the tests have no effect.
        s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
        if (write) std::ofstream(dir / "spectrel.set") << text;
        // The order matters: the dimensions size the arrays, the defaults go in next, and the
        // settings are read last so that the defaults cannot overwrite them.
        read_dimensions(s);
        allocate_arrays(s);
        allocate_tmp_arrays(s);
        init_param(s);
        read_spectrel_set(s, true);
    }
    ~Settings() { fs::remove_all(dir); }
    // Gives an empty text when the log cannot be opened, so a failed search in it also covers a
    // missing log.
    std::string Log() const {
        std::ifstream in(s.st.log_file_name);
        std::stringstream t;
        t << in.rdbuf();
        return t.str();
    }
};

TEST(Settings_File, NoFileGivesTheSectionsOwnValues) {
    Settings t("none", "", false);
    const Spectrel_Params& st = t.s.st;
    EXPECT_EQ(st.window_x, 0.1);
    EXPECT_EQ(st.window_height, 0.8);
    EXPECT_FALSE(st.log_file_on);
    EXPECT_EQ(st.default_y_scale, Y_Scale::Linear);
    EXPECT_EQ(st.command_file_extension, ".cmd");
    EXPECT_EQ(st.screen_width, 1024);
    EXPECT_EQ(st.screen_height, 768);
    EXPECT_EQ(st.peak_threshold, 0.02);
    EXPECT_EQ(st.shoulder_threshold, 2.0);
    EXPECT_EQ(st.background_threshold, 0.05);
    EXPECT_EQ(st.prf_tics[0], 20);
    EXPECT_EQ(st.prf_tics[1], 1);
    EXPECT_EQ(st.sigY.size(), 1u);
    // Without sigma arrays there is still one array, with room reserved for a full pattern; the
    // check is on capacity, not size.
    EXPECT_GE(st.sigY[0].capacity(), std::size_t(st.Max_Points));
    EXPECT_TRUE(t.kit.Calls_Named("Show_Message_Box").empty());
}

TEST(Settings_File, WindowPlaceIsCheckedAndNeedsFourNumbers) {
    struct Case {
        const char* line;
        double x, y, w, h;
    };
    // A number out of place is replaced alone: 0.9 for x becomes 0.1 and the rest of the row
    // stays, and sizes of 0.9 become 0.8 while the corner stays at 0.2. Too few numbers, or words,
    // bring back all four defaults.
    for (const Case c : {Case{"0.9 0.1 0.5 0.5", 0.1, 0.1, 0.5, 0.5}, Case{"0.2 0.2 0.9 0.9", 0.2, 0.2, 0.8, 0.8},
                         Case{"0.3 0.3 0.3", 0.1, 0.1, 0.8, 0.8}, Case{"a b c d", 0.1, 0.1, 0.8, 0.8}}) {
        Settings t("window", std::string("[MAIN WINDOW POSITION AND SIZE]\n") + c.line + "\n");
        EXPECT_DOUBLE_EQ(t.s.st.window_x, c.x) << c.line;
        EXPECT_DOUBLE_EQ(t.s.st.window_y, c.y) << c.line;
        EXPECT_DOUBLE_EQ(t.s.st.window_width, c.w) << c.line;
        EXPECT_DOUBLE_EQ(t.s.st.window_height, c.h) << c.line;
    }
}

TEST(Settings_File, FlagSectionsAndACommentFirstHidesTheSection) {
    struct Case {
        const char* text;
        bool log, help, debug, sigma;
    };
    // In the second and third rows a comment holding a section's title stands before the section,
    // and the yes below the real title then has no effect. A blank line after a title counts as
    // no.
    const Case cases[] = {
        {"[LOG FILE]\n   Yes\n[HELP FILES]\n y viewer.exe\n[DEBUG]\n1\n[SIGMA ARRAYS]\n Y\n", true, true, true, true},
        {"! LOG FILE: yes\n[LOG FILE]\n yes\n[HELP FILES]\n\n[DEBUG]\nno\n", false, false, false, false},
        {"[LOG FILE]\n no\n# SIGMA ARRAYS\n[SIGMA ARRAYS]\ny\n", false, false, false, false},
        {"[log file]\n\n", false, false, false, false},
    };
    for (const Case& c : cases) {
        Settings t("flags", c.text);
        EXPECT_EQ(t.s.st.log_file_on, c.log) << c.text;
        EXPECT_EQ(t.s.st.help_files_on, c.help) << c.text;
        EXPECT_EQ(t.s.st.debug_mode, c.debug) << c.text;
        EXPECT_EQ(t.s.st.sigma_arrays, c.sigma) << c.text;
        // With sigma arrays on there is one array for each possible pattern.
        EXPECT_EQ(t.s.st.sigY.size(), c.sigma ? std::size_t(t.s.st.Max_Patterns) : 1u);
        if (c.help) {
            EXPECT_EQ(t.s.st.help_viewer, "viewer.exe");
        }
    }
    Settings hidden("hidden", "%CORVANE_tillsby\n");
    EXPECT_TRUE(hidden.s.st.keep_repeated_x);
}

TEST(Settings_File, OptionsListEndsAtABlankLineOrTheEndOfTheFile) {
    Settings t("options",
               "[OPTIONS]\nWrite_Log_File = Y\nCOPY_NEW_TO_KVC_BOX = No\ndata_cps=n\nY_scale = LOG\n"
               "y_scale = sqrt\nmax_write_filenames = 7\ncommand_file_extension = MAC ! macros\nkvc_history=0\n"
               "\nskip_exit_message=y\n");
    const Spectrel_Params& st = t.s.st;
    EXPECT_TRUE(st.log_file_on);
    EXPECT_FALSE(st.copy_new_to_kvc_box);
    EXPECT_FALSE(st.data_cps);
    // Set because the file names the key at all, so a chosen no can be told from a missing line.
    EXPECT_TRUE(st.data_cps_given);
    // The key is given twice and the later line wins.
    EXPECT_EQ(st.default_y_scale, Y_Scale::Sqrt);
    EXPECT_EQ(st.max_write_filenames, 7);
    // The text after the exclamation mark is cut, the letters are made small and a dot is put in
    // front. In the second text the dot is already there and none is added.
    EXPECT_EQ(st.command_file_extension, ".mac");
    EXPECT_FALSE(st.kvc_history);
    EXPECT_FALSE(st.skip_exit_message);  // after the blank line
    // No blank line, no further line: the end of the file ends the list.
    Settings u("options_end", "[OPTIONS]\ncommand_file_extension=.x!comment\nlocked_cursor=1");
    EXPECT_EQ(u.s.st.command_file_extension, ".x");
    EXPECT_TRUE(u.s.st.locked_cursor);
}

TEST(Settings_File, ScreenShiftsAndThresholds) {
    Settings t("numbers",
               "[SCREEN RESOLUTION]\n! comment\nscreen_width = 800\nscreen_height = 600\n"
               "[SHIFT AND OFFSET]\nx_offset = 10\nprf_tics = 15 3\nshift x = 0.5\ny_shift = 2\n\n\n"
               "[PEAK SEARCH DETECTION THRESHOLDS]\n0.05\n3\n[BACKGROUND THRESHOLD]\n 0.1\n");
    const Spectrel_Params& st = t.s.st;
    EXPECT_EQ(st.screen_width, 800);
    // The comment line uses up one of the two lines the section reads, so the height keeps its
    // default.
    EXPECT_EQ(st.screen_height, 768);  // the third line is not read
    EXPECT_EQ(st.offset_x, 10);
    // The single offset is copied to every pattern the dimensions allow, not just to those loaded.
    EXPECT_EQ(st.offset_X, std::vector<double>(std::size_t(st.Max_Patterns), 10.0));
    EXPECT_EQ(st.prf_tics[0], 15);
    EXPECT_EQ(st.prf_tics[1], 3);
    EXPECT_EQ(st.shift_x, 0);  // "shift x" is not a key
    EXPECT_EQ(st.shift_y, 2);
    EXPECT_EQ(st.peak_threshold, 0.05);
    EXPECT_EQ(st.shoulder_threshold, 3.0);
    EXPECT_EQ(st.background_threshold, 0.1);
    Settings u("bad_numbers", "[PEAK SEARCH DETECTION THRESHOLDS]\nabc\n[SCREEN RESOLUTION]\nscreen_height = 600\n");
    // A word in place of the first threshold leaves both defaults, and the section after it is
    // still found.
    EXPECT_EQ(u.s.st.peak_threshold, 0.02);
    EXPECT_EQ(u.s.st.shoulder_threshold, 2.0);
    EXPECT_EQ(u.s.st.screen_height, 600);
}

TEST(Settings_File, TheLogSurvivesTwoResetsAndResetsGiveEqualStates) {
    Settings t("reset", "[LOG FILE]\nyes\n[DIMENSIONS OF ARRAYS]\n Max_Patterns = 4\n Max_Points = 100\n Max_Refl = 50\n");
    t.s.st.skip_exit_message = true;
    rw_main(t.s, false);
    write_log_file(t.s, "> first line");
    reinitialisation(t.s);
    // A copy, not a reference, as the second reset changes the live state it is compared with.
    const Spectrel_Params once = t.s.st;
    write_log_file(t.s, "> second line");
    reinitialisation(t.s);
    // Read after both resets, so a reset that started the log afresh would lose the first line.
    const std::string log = t.Log();
    EXPECT_NE(log.find("> first line"), std::string::npos) << log;
    EXPECT_NE(log.find("> second line"), std::string::npos) << log;
    EXPECT_TRUE(t.s.st == once);
    EXPECT_EQ(t.s.st.Max_Patterns, 4);
    EXPECT_EQ(t.s.st.X.size(), 4u);
    // The reset keeps the folder in spectrel.dir: one line without a chosen file.
    std::ifstream dir(t.dir / "spectrel.dir");
    std::string l1, l2;
    std::getline(dir, l1);
    EXPECT_FALSE(l1.empty());
    EXPECT_FALSE(std::getline(dir, l2));
    // The peak tables are cleared.
    t.s.st.fit_peak_int[2999] = 5;
    reinitialisation(t.s);
    EXPECT_EQ(t.s.st.fit_peak_int[2999], 0);
}

TEST(Settings_File, BackgroundScreenColoursAndLatin1Texts) {
    // Screen black, text red, plot "xyz" back to its default white, the
    // blank fourth line leaves the frame black.
    Settings t("background", "[BACKGROUND SCREEN]\nscreen: 0\ntext: RGB(255,0,0)\nplot: xyz\n\n");
    EXPECT_EQ(t.s.st.background_brush, (LTCX_UI::Colour{0, 0, 0}));
    EXPECT_EQ(t.s.st.background_text, (LTCX_UI::Colour{255, 0, 0}));
    EXPECT_EQ(t.s.st.plot_background, (LTCX_UI::Colour{255, 255, 255}));
    EXPECT_EQ(t.s.st.frame_colour, (LTCX_UI::Colour{0, 0, 0}));
    Settings none("background_none", "", false);
    EXPECT_EQ(none.s.st.background_brush, (LTCX_UI::Colour{166, 202, 240}));
    EXPECT_EQ(none.s.st.background_text, (LTCX_UI::Colour{0, 0, 255}));
    // A section title written with a Latin-1 byte is still found by its text.
    Settings latin("background_latin", "! r\xE9glages\n[BACKGROUND SCREEN] \xB0\n 255\n");
    EXPECT_EQ(latin.s.st.background_brush, (LTCX_UI::Colour{255, 0, 0}));
}

}  // namespace
}  // namespace Spectrel
