// Saving the settings: what is read, saved and read again is what was read;
// the old file stays as .bak; sections without a reader are carried over;
// a No writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "spectrel/shell/shell.hpp"
#include "spectrel/tests/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using LTCX_UI::Answer;
using Spectrel::Testing::Fixture;
using Spectrel::Testing::Slurp;

// Old spellings on purpose: "log_file", "Editor", lower-case words.
const char* Full_File =
    "%Corvane_Tillsby\n"
    "[MAIN WINDOW POSITION AND SIZE]\n  0.05 0.125 0.75 0.5\n\n"
    "[HELP FILES]\n Y  myhelp\n\n[DEBUG]\n Y\n\n"
    "[OPTIONS]\n"
    "log_file = Y\nhelp_file = Y\nsigma_arrays = Y\nskip_exit_message = Y\nkvc_history = Y\n"
    "locked_cursor = Y\nfollow_tkr_folder = Y\npeak_search_write_2T = Y\npeak_search_write_d = Y\n"
    "max_write_filenames = 7\nY_scale = YQ2\ncopy_new_to_kvc_box = N\ncommand_file_extension = .mac\ndata_cps = Y\n\n"
    "[SCREEN RESOLUTION]\nscreen_width = 1600\nscreen_height = 900\n\n"
    "[SHIFT AND OFFSET]\nx_shift = 0.5\nshift_y = 1.25\noffset_x = -2\noffset_y = 3.5\nprf_tics = 12 2\n"
    "prf_diff_shift = 0.25\n\n"
    "[PEAK SEARCH DETECTION THRESHOLDS]\n 0.03 2.5\n\n[BACKGROUND THRESHOLD]\n 0.125\n\n"
    "[RUN PROGRAMS]\n"
    "@Editor = /usr/bin/my editor ! the editor ! DOS version (2)\n"
    "korvel = /opt/kv/kv2k ! Korvel program ! Windows version\n"
    "TABRELL = /opt/tabrell ! Tabrell\n"
    "@A_rather_long_name = /opt/expo/expo ! korvel build !  DOS version (1)\n"
    "Plain = plain\n\n"
    "[SYSTEM APPLICATIONS]\nBrowser = /usr/bin/Firefox ! my browser\nPDFreader = evince\n\n"
    "[AFTER KORVEL RUN]\n  no_plot_prf  TABRELL  draw_kvw\n\n"
    "[LEGENDS POSITIONS AND ROTATION]\n   X legend:  0.5 0.9 0\n   Y legend:  0.05 0.5 90\n"
    " main title:  0.25 0.05 0\nfiles names:  0.7 0.25 0\n\n"
    "[BACKGROUND SCREEN]\n  a: RGB(  1,  2,  3)\n  b: 255\n  c: RGB(10,20,30)\n  d: 65280\n\n"
    "[MY COMMAND LINE DEFAULT FORMATS]\n  4 9 106\n\n"
    "[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n  9 56 102\n\n"
    "[MY WAVELENGTHS (A)]\n  1.54056 1.54439 0.5 0\n"
    // The look, the file kinds, the instrument, old titles among them.
    "[PLOT OPTIONS SETTINGS]\n! n color marker size style pen_width\n"
    "  1  RGB(255,  0,  0)  4  1.5  1  1\n  2  255  2  2.0  1  2\n  3  RGB(0,0,128) 5 3.5 0 1\n"
    "  4  8421504  1  0.5  2  1\n  5  0  6  1.0  1  3\n  6  65280  3  2.5  1  1\n  7  16711935  7  1.5  0  2\n\n"
    "[PRF FILE OPTIONS]\n! n color\n 1 RGB(0,0,255) 4 1.5 0 1\n 2 255 1 0.0 1 2\n 3 0 1 0.0 1 1\n"
    " 4 RGB(128,0,128) 8 2.5 0 1\nwrite_Y_negative_graduations=0\nwrite_PRF_filename=n\n"
    "exclude_CELL_from_title=1\ncolored_tics==1\njana_prf_xcorr=y\ntics_out_of_range=0\n\n"
    "[QTF FILE OPTIONS]\n! n color\n 1 1 4 1.5 0 1\n 2 2 1 0.0 1 1\n 3 3 1 0.0 1 1\n 4 4 1 0.0 1 1\n"
    " 5 5 8 2.5 0 1\n\n"
    "[3D PLOT OPTIONS]\n3D_color = RGB(0,0,255)\n3D_style = 2\n3D_marker = 3\n3D_size = 1.5\n"
    "3D_pen_width = 3\n3D_lines_step = 2\n\n"
    "[EDIT FILES]\n!    extension      type\n  *.cfg ! configuration\n\n  *.abc ! abc files\n  no bang\n\n"
    "[DATA FILES EXTENSIONS]\n! format_number   extension    type\n  3  *.XYE   ! my own data\n"
    "  16 '*.S P C'  !  16. spaced filter\n\n"
    "[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n  -2  2\n\n"
    "[EXCLUDED REGION COLOR]\n RGB( 10, 20, 30)\n\n"
    "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n! HG\n! HL\n  0.0123 -0.0045 0.0067 0.1 0.2\n\n"
    "[DETERMINATION OF INTRINSIC PROFILE COMPONENTS]\n Y\n\n"
    "[MY IRF FILE (IRESO  IRF file name)]\n  4  'my resolution.irf'\n\n"
    "[FRAME WIDTH (0.2-0.8)]\n  0.55\n\n[FRAME FEATURES]\n  2 2 1 5 3\n\n"
    "[GRADUATIONS]\n  4 0 2 3\n\n[GRID]\n 1 0\n\n"
    "[TEXT COLORS]\n  main title:      RGB(255,  0,  0)\n  X legend:        65280\n  Y legend:  RGB(0,128)\n"
    "  X graduations:   RGB(  0,  0,255)\n  Y graduations:\n  indices:         16711935\n\n"
    "[WEB SITES]\nGuide = docs/guide.pdf\nA_very_long_link_name_here = https://x.org/?a=b ! with = sign\n"
    "Three = c ! 3\nFour = d ! 4\nFive = e ! the fifth\nSix = f ! dropped\n"
    // A section no reader knows.
    "\n[MY OWN OPTIONS]\n keep this line\n";

// The state the readers set, as one text to compare.
std::string State(const Spectrel::Session& s) {
    // Builds one string from many members, with separators between most groups, so that a test can
    // compare two sessions with a single EXPECT_EQ. A setting that should survive saving has to be
    // added here, or its loss goes unnoticed.
    const auto& st = s.st;
    const auto& g = s.plot;
    // The stream keeps its default format of six significant digits, and the comparison works at
    // that precision: 1.54056 appears in full, 125000.25 as 125000.
    std::ostringstream o;
    o << st.keep_repeated_x << st.window_x << ' ' << st.window_y << ' ' << st.window_width << ' ' << st.window_height
      << '|' << st.help_files_on << st.help_viewer << st.debug_mode << st.log_file_on << st.sigma_arrays
      << st.skip_exit_message << st.kvc_history << st.locked_cursor << st.follow_tkr_folder << st.peak_search_write_2t
      << st.peak_search_write_d << st.max_write_filenames << int(st.default_y_scale) << st.copy_new_to_kvc_box
      << st.command_file_extension << st.data_cps << st.data_cps_given << '|' << st.screen_width << ' '
      << st.screen_height << '|' << st.shift_x << ' ' << st.shift_y << ' ' << st.offset_x << ' ' << st.offset_y << ' '
      << st.prf_tics[0] << ' ' << st.prf_tics[1] << ' ' << st.prf_diff_shift << '|' << st.peak_threshold << ' '
      << st.shoulder_threshold << ' ' << st.background_threshold << '|' << st.korvel_program << ';'
      << s.run.korvel_console_program << ';' << s.run.editor_program << ';' << st.program_dicvol << ';'
      << st.program_supercell << ';' << st.program_treor << ';' << st.program_ito << ';' << st.program_tabrell << ';'
      << st.program_gvaldris << ';' << st.program_jorren << '|';
    for (int i = 0; i < 10; ++i) {
        // The line number counts from 1, and zero or less means that the program has no line. A
        // value of 3 picks version[2]; a value of 0 writes "-".
        const int k = s.run.fixed_program_line[i];
        o << (k > 0 ? st.version[std::size_t(k - 1)] : "-") << ';';
    }
    // The twelve user programs share the version array with the fixed ones and start at index 10,
    // so this loop reads version[10] to version[21].
    for (std::size_t n = 0; n < 12; ++n)
        o << st.user_progr_name[n] << '=' << st.user_progr[n] << '!' << st.user_progr_help[n] << '!'
          << st.version[10 + n] << '@' << st.user_progr_link[n] << st.korvel_progr[n] << ';';
    for (std::size_t j = 0; j < 5; ++j) o << st.link_exe_log[j] << st.link_exe[j] << ';';
    for (const auto& v : st.viewer_paths) o << v << ';';
    const auto& r = s.run;
    o << '|' << r.plot_prf_after_run << r.edit_kvc_after_run << r.edit_new_after_run << r.tabrell_after_run
      << r.draw_kvw_after_run << '|';
    // The list holds addresses because a braced list of the objects themselves would copy each
    // one.
    for (const auto* p : {&g.x_legend_place, &g.y_legend_place, &g.main_title_place, &g.file_names_place})
        o << p->x << ' ' << p->y << ' ' << p->rotation << ';';
    for (const auto* c : {&st.background_brush, &st.background_text, &st.plot_background, &st.frame_colour})
        o << LTCX_UI::RGB_Number(*c) << ';';
    o << st.default_formats[0] << ' ' << st.default_formats[1] << ' ' << st.default_formats[2] << '|';
    for (const auto* f : {&g.main_title_font, &g.x_legend_font, &g.dialog_font})
        o << f->face << f->size << f->italic << f->bold << ';';
    // The look, the file kinds, the formats and the instrument.
    auto rec = [&o](const std::vector<Spectrel::Pattern_Features>& v, std::size_t n) {
        // The second bound keeps a vector shorter than n from being read past its end. Such a
        // vector simply gives fewer records, which still shows as a difference between two states.
        for (std::size_t k = 0; k < n && k < v.size(); ++k)
            o << v[k].color << ',' << v[k].marker << ',' << v[k].size << ',' << v[k].style << ',' << v[k].pen_width << ';';
        o << '|';
    };
    rec(st.set_pattern, st.set_pattern.size());
    // The PRF table has four rows in the fixture and the QTF table five, hence the fixed counts
    // here and on the next call. The other two tables are written at full length.
    rec(st.set_PRF_pattern, 4);
    rec(st.set_QTF_pattern, 5);
    rec(st.set_MIC_pattern, st.set_MIC_pattern.size());
    o << st.write_y_negative_graduations << g.write_prf_filename << st.exclude_cell_from_title << st.colored_tics
      << st.jana_prf_xcorr << st.tics_out_of_range << '|' << g.color_3d << ' ' << g.style_3d << ' ' << g.marker_3d
      << ' ' << g.size_3d << ' ' << g.pen_width_3d << ' ' << st.settings.lines_step_3d << st.lines_3d << '|'
      << LTCX_UI::RGB_Number(st.excluded_colour) << '|' << st.frame_width << ';';
    for (int v : {g.frame_pen_width, g.x_major_tick_width, g.y_major_tick_width, g.x_minor_tick_width,
                  g.y_minor_tick_width, g.x_major_tick_length, g.y_major_tick_length, g.x_minor_tick_length,
                  g.y_minor_tick_length, g.nb_x_grad, g.nb_y_grad, g.nb_x_minor, g.nb_y_minor})
        o << v << ' ';
    o << g.x_grad_auto << g.y_grad_auto << g.x_grid << g.y_grid << '|';
    const auto& v = st.settings;
    o << v.nb_user_files << ';';
    // The four slots are written whatever nb_user_files says, so a text left in a slot past the
    // count takes part in the comparison too.
    for (std::size_t k = 0; k < 4; ++k) o << st.user_file_extension[k] << '!' << st.user_file_name[k] << ';';
    for (std::size_t k = 0; k < 16; ++k) o << v.data_file_extension[k] << '!' << st.spectrel_data_file[k] << ';';
    for (const auto* t : {&st.spectrel_raw_data_file, &st.prof_fit_file, &st.MIC_file})
        for (const auto& e : *t) o << e << ';';
    o << '|' << st.last_data_format << ' ' << st.last_raw_data_format << ' ' << st.last_rietveld_format << ' '
      << st.sx_plot << st.sx_sort_by_x << ' ' << v.cmdline_mic_value << '|';
    for (double r : v.my_resolution) o << r << ' ';
    o << v.my_resolution_given << v.intrinsic_profile << ' ' << v.my_ireso << ' ' << v.my_lambda1 << ' '
      << v.my_lambda2 << ' ' << v.my_lambda_ratio << ' ' << v.my_wave_extra << ' ' << v.my_irf_file << '|';
    for (const auto& c : st.text_colours) o << LTCX_UI::RGB_Number(c) << ';';
    o << v.nb_web_sites << ';';
    // Here the count does limit the loop. Edit_Every_Section lowers it to 3 without clearing the
    // later names, and those leftovers must not enter the text.
    for (std::size_t k = 0; k < std::size_t(v.nb_web_sites); ++k)
        o << st.web_site_name[k] << '=' << st.web_site_address[k] << '!' << st.web_site_comment[k] << ';';
    return o.str();
}

void Read(Fixture& f) {
    // Answers left over from an earlier Save must not be on hand for the boxes of the reading,
    // which does open one when the resolution file named in the settings is missing.
    f.kit.box_answers.clear();
    Spectrel::read_spectrel_set(f.s, true);
    // As every caller of the reading does: the records in use.
    Spectrel::definition_couleurs(f.s);
}

// A change in every section, as the dialogs would make it (the records in
// use and those of the settings alike).
void Edit_Every_Section(Spectrel::Session& s) {
    auto& st = s.st;
    auto& g = s.plot;
    // The chained assignment gives both records the same values. State writes the set_ ones, so
    // changing the record in use alone would leave the comparison text as it was.
    st.pattern[2] = st.set_pattern[2] = {4227327, 9, 4.5f, 2, 3};
    st.pattern[9] = st.set_pattern[9] = {12345, 2, 0.5f, 0, 1};  // past the rows the file gave
    st.PRF_pattern[1] = st.set_PRF_pattern[1] = {65535, 3, 1.0f, 1, 2};
    st.QTF_pattern[4] = st.set_QTF_pattern[4] = {1, 2, 3.0f, 4, 5};
    // Each flag is turned against the fixture, where colored_tics is 1, tics_out_of_range is 0 and
    // write_PRF_filename is n. A save that wrote back the old values would therefore be caught.
    st.colored_tics = false, st.tics_out_of_range = true, g.write_prf_filename = true;
    g.color_3d = 65280, g.pen_width_3d = 5, st.settings.lines_step_3d = 4;
    st.excluded_colour = LTCX_UI::Colour_From_RGB(8421504);
    st.frame_width = 0.45;
    g.frame_pen_width = 6, g.y_minor_tick_length = 8, g.nb_y_grad = 7, g.y_grad_auto = false, g.nb_x_minor = 4;
    g.y_grid = true;
    st.user_file_extension[2] = "*.new", st.user_file_name[2] = "new kind";
    st.settings.data_file_extension[4] = "*.B5", st.spectrel_data_file[4] = "my five";
    st.last_data_format = 11, st.last_raw_data_format = 58, st.last_rietveld_format = 106;
    // The value must stay within 1 to 16. With 17 the reading would fall back to 1, 56, 101, and
    // the state read again would differ from the one saved.
    st.default_formats[0] = 13;
    st.sx_plot = 3, st.sx_sort_by_x = false, st.settings.cmdline_mic_value = 1;
    // Index 5 is the sixth parameter, while the fixture's line gives five numbers, so this checks
    // a value that the old file did not hold.
    st.settings.my_resolution[5] = 0.25;
    st.settings.intrinsic_profile = false;
    st.settings.my_lambda1 = 0.7093, st.settings.my_lambda2 = 0.71359, st.settings.my_lambda_ratio = 0.52;
    st.text_colours[4] = LTCX_UI::Colour_From_RGB(255);
    // Index 1 lies inside the new count of 3, so the changed comment must come back, while the
    // sites after the third must not.
    st.web_site_comment[1] = "changed", st.settings.nb_web_sites = 3;
    // Tick marks of a pattern of large counts: values that fill their fields.
    st.prf_tics[0] = -250000.5, st.prf_tics[1] = 125000.25;
}

void Save(Fixture& f) {
    // The order matters: Yes answers the question whether to save, Ok closes the report that
    // follows. The assignment also replaces whatever answers were left.
    f.kit.box_answers = {Answer::Yes, Answer::Ok};
    Spectrel::save_spectrel_setup(f.s);
}

// Each round reads, takes the state as text, saves, reads again and compares. In round 0 no file
// exists before the first reading, so the defaults are what is saved, and the save has to create
// the file.
TEST(Save_Settings, ReadSaveReadGivesTheSameState) {
    for (const int kind : {0, 1, 2}) {  // defaults, the full fixture, the fixture edited
        const bool full = kind != 0;
        Fixture f(kind == 0 ? "save_defaults" : kind == 1 ? "save_full" : "save_edited");
        const fs::path file = f.dir / "spectrel.set";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before Read opens it.
        if (full) std::ofstream(file) << Full_File;
        f.s.st.settings_file = file.string();
        Read(f);
        // The edits come after the reading, which would otherwise overwrite them, and before the
        // state is taken, so that they count as the expected values.
        if (kind == 2) Edit_Every_Section(f.s);
        const std::string before = State(f.s);
        Save(f);
        ASSERT_TRUE(fs::exists(file));
        Read(f);
        // On a failure the saved file is printed as well, which shows whether the writing or the
        // reading lost the value.
        EXPECT_EQ(State(f.s), before) << Slurp(file);
        // A second save writes the same file.
        const std::string first = Slurp(file);
        // State does not include sections without a reader. Comparing the files themselves catches
        // such a section being carried over twice, or a layout that shifts with each save.
        Save(f);
        EXPECT_EQ(Slurp(file), first);
    }
}

// Checks the saved text itself. The round trip above would also pass if the writer and the reader
// shared the same mistake.
TEST(Save_Settings, FullFixtureValuesTheBakAndCarriedSections) {
    Fixture f("save_bak");
    const fs::path file = f.dir / "spectrel.set";
    std::ofstream(file) << Full_File;
    f.s.st.settings_file = file.string();
    Read(f);
    // Values as the fixture gives them, not as the code would.
    EXPECT_EQ(f.s.st.default_y_scale, Spectrel::Y_Scale::Y_Q2);
    // The name in the file has 18 characters and loses its last two, and the leading @ is not part
    // of it. It is the fourth line of its section, yet takes user slot 0, because the editor,
    // korvel and TABRELL lines before it do not fill user slots.
    EXPECT_EQ(f.s.st.user_progr_name[0], "A_rather_long_na");  // the reader keeps 16 characters
    Save(f);
    EXPECT_EQ(Slurp(f.dir / "spectrel.bak"), Full_File);
    const std::string saved = Slurp(file);
    // The fixture's line under the old title is 4 9 106, that is .dat, .uxd, .prf. It is written
    // in the order of the new title, .dat, .prf, .uxd, each number five characters wide.
    EXPECT_NE(saved.find("\n[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n    4  106    9\n"), std::string::npos);
    // The closing bracket right after FORMATS sets the old title apart from the new one, which
    // goes on with the extensions at that place.
    EXPECT_EQ(saved.find("[MY COMMAND LINE DEFAULT FORMATS]"), std::string::npos);  // not carried twice
    // The unknown section carried over; old titles of known sections not,
    // so they cannot stand before the ones written.
    EXPECT_NE(saved.find("\n[MY OWN OPTIONS]\n keep this line\n"), std::string::npos);
    for (const char* old_title : {"[PLOT OPTIONS SETTINGS]", "[PRF FILE OPTIONS]", "[QTF FILE OPTIONS]"})
        EXPECT_EQ(saved.find(old_title), std::string::npos) << old_title;
    // A missing title gives npos, the largest value, so the comparison fails if the first title is
    // absent. The presence of the second was checked above.
    EXPECT_LT(saved.find("[MY DEFAULT FORMATS"), saved.find("COMMAND LINE DEFAULT FORMATS"));
    // The numbers are written with five decimals: the fixture's 0.5 becomes 0.50000 and its 0
    // becomes 0.00000.
    EXPECT_NE(saved.find("\n[MY WAVELENGTHS (A)]\n    1.54056  1.54439  0.50000  0.00000\n"), std::string::npos);
    // The fixture spells this name in lower case; the saved line has the program's own spelling
    // and keeps the path.
    EXPECT_NE(saved.find("\n Korvel = " "      /opt/kv/kv2k"), std::string::npos);
    // The fixture's "@Editor" line comes back under the name Edit, with a standard comment in
    // place of "the editor". The @ mark, the path with its blank and the version text are kept.
    EXPECT_NE(saved.find("\n@ Edit     =    /usr/bin/my editor    ! My favorite editor  !  DOS version (2)\n"),
              std::string::npos);
    EXPECT_NE(saved.find("  no_plot_prf  TABRELL  draw_kvw\n"), std::string::npos);
    EXPECT_NE(saved.find("Y_scale               = YQ2\n"), std::string::npos);
    // The fixture gives this colour as the plain number 255. Red is the lowest byte, so it is
    // written as RGB(255, 0, 0).
    EXPECT_NE(saved.find("  background text color:   RGB(255,  0,  0)\n"), std::string::npos);
    const auto boxes = f.kit.Calls_Named("Show_Message_Box");
    // The reading at start named the missing resolution file; then the
    // question and the report of the saving.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NE(boxes[0].find("my resolution.irf Erroneous IRF file defined in Spectrel.set !"), std::string::npos);
    EXPECT_NE(boxes[1].find("Do you want to save settings ? "), std::string::npos);
    EXPECT_NE(boxes[2].find("Spectrel.set file has been saved in " + f.dir.string() + "/ folder."), std::string::npos);
}

// The command-line formats: .dat 1-16, .uxd 9 or 56, .prf 100 to 106
// (both ends); anything else gives the defaults 1, 56, 101.
TEST(Settings_Command_Line_Formats, RangesAndOrders) {
    // The expected values stand in the order of default_formats, .dat, .uxd, .prf, whereas the
    // line itself follows the title's order.
    struct Case {
        const char* line;
        int dat, uxd, prf;
    };
    // One bad number resets the three together: "4 57" gives 1, 56, 101 although 4 is valid. The
    // second number is told apart by its range, so "4 9 102" and "4 102" both read. In "4 102" the
    // missing .uxd becomes 56, while "4 9" ends with 103 for .prf and "3" with 9 and 103, the
    // values set before the reading.
    const Case cases[] = {
        {"1 101 56", 1, 56, 101}, {"4 9 102", 4, 9, 102}, {"4 102", 4, 56, 102}, {"4 106", 4, 56, 106},
        {"4 9", 4, 9, 103},       {"4 57", 1, 56, 101},   {"4 56 106", 4, 56, 106}, {"4 106 9", 4, 9, 106},
        {"4 100 56", 4, 56, 100}, {"4 9 107", 1, 56, 101}, {"17", 1, 56, 101},   {"3", 3, 9, 103},
        {"0 9 101", 1, 56, 101},  {"x 9", 1, 56, 101},    {"4.5 9 101", 1, 56, 101},
    };
    Fixture f("cmdline_formats");
    const fs::path file = f.dir / "spectrel.set";
    f.s.st.settings_file = file.string();
    for (const Case& c : cases) {
        // Opening the stream empties the file, so each case stands alone in it.
        std::ofstream(file) << "[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  " << c.line << "\n";
        // The cases share one session, so each starts from the same values. None of them is a
        // default, which makes a reset to 1, 56, 101 visible.
        f.s.st.default_formats[0] = 2, f.s.st.default_formats[1] = 9, f.s.st.default_formats[2] = 103;
        Read(f);
        EXPECT_EQ(f.s.st.default_formats[0], c.dat) << c.line;
        EXPECT_EQ(f.s.st.default_formats[1], c.uxd) << c.line;
        EXPECT_EQ(f.s.st.default_formats[2], c.prf) << c.line;
    }
    std::ofstream(file) << "[OPTIONS]\n";
    Read(f);
    EXPECT_EQ(f.s.st.default_formats[1], 56);
}

// Saves twice from one session, first refused and then accepted. The backup takes the stem of the
// settings file, hence my.bak.
TEST(Save_Settings, NoWritesNothingAndAnotherNameHasNoFolder) {
    Fixture f("save_refused");
    const fs::path file = f.dir / "my.set";
    std::ofstream(file) << "[OPTIONS]\nkvc_history = Y\n";
    f.s.st.settings_file = file.string();
    Read(f);
    // A single answer is enough, since a refused save opens no report.
    f.kit.box_answers = {Answer::No};
    Spectrel::save_spectrel_setup(f.s);
    EXPECT_EQ(Slurp(file), "[OPTIONS]\nkvc_history = Y\n");
    EXPECT_FALSE(fs::exists(f.dir / "my.bak"));
    Save(f);
    EXPECT_EQ(Slurp(f.dir / "my.bak"), "[OPTIONS]\nkvc_history = Y\n");
    const auto boxes = f.kit.Calls_Named("Show_Message_Box");
    ASSERT_FALSE(boxes.empty());
    // The two blanks after "in" are where the folder would stand: it is named for spectrel.set, as
    // the test above shows, and left empty for my.set.
    EXPECT_NE(boxes.back().find("Spectrel.set file has been saved in  folder."), std::string::npos);
}

// The first call finds no file and must return without a box. The second finds one, runs the
// editor, asks for a restart and then puts the quit question.
TEST(Save_Settings, EditTheFileThenTheQuitQuestion) {
    Fixture f("edit_set");
    f.s.st.settings_file = (f.dir / "spectrel.set").string();
    Spectrel::edit_spectrel_set(f.s);  // no file: nothing
    EXPECT_TRUE(f.kit.Calls_Named("Show_Message_Box").empty());
    std::ofstream(f.s.st.settings_file) << "[OPTIONS]\n";
    // The command "true" ends at once with success, so the test does not wait for a real editor.
    f.s.run.editor_program = "true";
    f.s.st.skip_exit_message = false;
    // Ok closes the restart message and No answers the quit question, which is why quit must still
    // be false afterwards. The question needs skip_exit_message to be off.
    f.kit.box_answers = {Answer::Ok, Answer::No};
    Spectrel::edit_spectrel_set(f.s);
    EXPECT_FALSE(f.s.quit);
    const auto boxes = f.kit.Calls_Named("Show_Message_Box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find(" Restart Spectrel to take into account changes in the " + f.s.st.settings_file + " file"),
              std::string::npos);
}

}  // namespace
