// The External applications, Tools, Help and toolbar commands on the
// recording kit: the moves of the plot window, the program starts kept for
// REDO (a stand-in program records how it was started), REDO after a
// refinement and after another start, and the help switch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "formats/cif_tokenizer.hpp"
#include "spectrel/tests/fixture.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;
using Testing::Fixture;

using Testing::Slurp;

TEST(Tool_Commands, TheWindowMovesByTenthsOfItsRange) {
    Fixture f("tool_moves");
    f.Fake_All();
    f.s.st.nb_patterns = 1;
    const struct {
        int command;
        double x0, x1, y0, y1;
        double ex0, ex1, ey0, ey1;
    } rows[] = {
        {2002, 10, 30, 0, 1000, 8, 28, 0, 1000},   {2003, 10, 30, 0, 1000, 12, 32, 0, 1000},
        {2006, 10, 30, 0, 1000, 8, 32, 0, 1000},   {2005, 10, 30, 0, 1000, 12, 28, 0, 1000},
        {2001, 40, 60, 0, 1000, 5, 25, 0, 1000},   {2004, 40, 60, 0, 1000, 80, 100, 0, 1000},
        {2007, 40, 60, 0, 1000, 5, 100, 0, 1000},  {2008, 10, 30, 0, 1000, 10, 30, 0, 900},
        {2009, 10, 30, 0, 1000, 10, 30, 0, 1100},  {2011, 10, 30, 0, 1000, 10, 30, 100, 1100},
        {2012, 10, 30, 0, 1000, 10, 30, -100, 900},
    };
    for (const auto& r : rows) {
        Spectrel_Params& st = f.s.st;
        st.Xmin = r.x0, st.Xmax = r.x1, st.Ymin = r.y0, st.Ymax = r.y1;
        st.data_xmin = 5, st.data_xmax = 100;
        st.auto_x_graduations = st.auto_y_graduations = false;
        f.calls.clear();
        rw_control(f.s, r.command);
        EXPECT_FLOAT_EQ(float(st.Xmin), float(r.ex0)) << r.command;
        EXPECT_FLOAT_EQ(float(st.Xmax), float(r.ex1)) << r.command;
        EXPECT_FLOAT_EQ(float(st.Ymin), float(r.ey0)) << r.command;
        EXPECT_FLOAT_EQ(float(st.Ymax), float(r.ey1)) << r.command;
        EXPECT_EQ(r.command <= 2007 ? st.auto_x_graduations : st.auto_y_graduations, true) << r.command;
        EXPECT_EQ(f.calls, (std::vector<std::string>{"dessin"})) << r.command;
    }
    // A shrink that would cross over is undone.
    Spectrel_Params& st = f.s.st;
    st.Ymin = 5, st.Ymax = 5;
    rw_control(f.s, 2008);
    EXPECT_FLOAT_EQ(float(st.Ymax), 5);
}

// Waits for the stand-in's record, as the starts without waiting return at once.
std::string Record_In(const fs::path& folder) {
    for (int k = 0; k < 200 && !fs::exists(folder / "child_record.txt"); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Slurp(folder / "child_record.txt");
}

TEST(Tool_Commands, RedoAfterARefinementAndAfterAnotherStart) {
    Fixture f("tool_redo");
    f.Fake_All();
    Spectrel_Params& st = f.s.st;
    const fs::path run = f.dir / "job dir";
    fs::create_directories(run);
    std::ofstream(run / "job.kvc") << "old control\n";
    std::ofstream(run / "job.new") << "new control\n";
    st.working_directory = run.string() + "/";
    // The refinement start leaves its arguments and the .new copy to redo.
    f.Fake("run_korvel", [&](Session& s, std::string_view) {
        s.st.redo_arguments = {SPECTREL_CHILD, "job; rm -rf x", "arg two"};
        s.st.redo_folder = run.string();
        s.st.last_command = "kv2k job";
        s.st.redo_refinement = s.st.redo_copy = true;
        s.st.redo_new_name = (run / "job.new").string();
        s.st.redo_kvc_name = (run / "job.kvc").string();
    });
    f.Fake("after_korvel");
    rw_control(f.s, 917);
    f.calls.clear();
    rw_control(f.s, 2023);
    // Waited for: the record is there when REDO returns.
    EXPECT_EQ(Slurp(run / "child_record.txt"), "cwd:" + run.string() + "\n13:job; rm -rf x\n7:arg two\n");
    EXPECT_EQ(Slurp(run / "job.kvc"), "new control\n");
    EXPECT_EQ(Slurp(run / "job.kvc.old"), "old control\n");
    EXPECT_EQ(f.calls, (std::vector<std::string>{"after_korvel"}));
    EXPECT_THAT(f.Boxes().back(), ::testing::HasSubstr("Korvel input file .NEW is copied to .KVC file"));
    // Another start: Tabrell from the plotter's folder. REDO then starts it
    // again and neither copies nor reads refinement results.
    st.spectrel_directory = run.string();
    st.program_tabrell = fs::path(SPECTREL_CHILD).filename().string();
    fs::copy_file(SPECTREL_CHILD, run / st.program_tabrell, fs::copy_options::overwrite_existing);
    std::ofstream(run / "job.kvc", std::ios::trunc) << "user edit\n";
    fs::remove(run / "child_record.txt");
    rw_control(f.s, 927);
    EXPECT_EQ(Record_In(run), "cwd:" + run.string() + "\n");
    EXPECT_EQ(st.redo_arguments, (std::vector<std::string>{(run / st.program_tabrell).string()}));
    EXPECT_THAT(f.kit.Calls_Named("Set_Toolbar_Button").back(), ::testing::HasSubstr("REDO command: " + run.string()));
    fs::remove(run / "child_record.txt");
    f.calls.clear();
    rw_control(f.s, 2023);
    EXPECT_TRUE(fs::exists(run / "child_record.txt"));
    EXPECT_EQ(Slurp(run / "job.kvc"), "user edit\n");
    EXPECT_TRUE(f.calls.empty());
}

TEST(Tool_Commands, HelpSwitchViewersAndRoutines) {
    Fixture f("tool_help");
    f.Fake_All();
    for (const char* n : {"run_viewer", "launch_browser", "run_pdf_reader", "edit_user_guide", "calcul_dicvol"}) f.Fake(n);
    Spectrel_Params& st = f.s.st;
    const bool first = st.help_files_on;
    rw_control(f.s, 1125);
    EXPECT_NE(st.help_files_on, first);
    EXPECT_EQ(f.kit.Menu_Check(1125), st.help_files_on);
    rw_control(f.s, 1125);
    EXPECT_EQ(st.help_files_on, first);
    EXPECT_EQ(f.kit.Menu_Check(1125), first);
    st.kind_file_names[4] = "old.cif";
    st.web_site_address = {"https://example.org/a"};
    st.redo_refinement = true;
    for (int c : {948, 1102, 1105, 1134, 923}) rw_control(f.s, c);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"run_viewer(CIF)", "run_pdf_reader(spectrel.pdf)",
                                                 "launch_browser(kv_frame.htm)", "launch_browser(https://example.org/a)",
                                                 "calcul_dicvol"}));
    EXPECT_TRUE(st.kind_file_names[4].empty());
    EXPECT_FALSE(st.redo_refinement);
    // The numbers without a command.
    for (int c : {1131, 2029, 2030}) {
        rw_control(f.s, c);
        EXPECT_THAT(f.Boxes().back(), ::testing::HasSubstr("Command not yet implemented"));
    }
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

// A stand-in for the powder CIF profile reader: the next data block of the
// open file into pattern 1 (2theta, counts), its name as the title.
void Read_Next_Cif_Block(Session& s, const std::string& refuse) {
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(s.cif_unit, l) && l.rfind("data_", 0) != 0) {
    }
    if (!s.cif_unit) return void(s.st.read_ok = false);
    lines.push_back(l);
    for (auto at = s.cif_unit.tellg(); std::getline(s.cif_unit, l); at = s.cif_unit.tellg()) {
        if (l.rfind("data_", 0) == 0) {
            s.cif_unit.seekg(at);
            break;
        }
        lines.push_back(l);
    }
    s.cif_unit.clear();
    LTCX_CIF::CIF_Document doc;
    LTCX_CIF::CIF_Syntax_Error error;
    s.st.read_ok = LTCX_CIF::Parse_CIF(lines, 1, int(lines.size()), doc, error) && doc.blocks.size() == 1 &&
                   doc.blocks[0].name != refuse;
    if (!s.st.read_ok) return;
    const LTCX_CIF::CIF_Block& b = doc.blocks[0];
    int x = -1, y = -1;
    const LTCX_CIF::CIF_Loop* loop = b.Find_Loop("_pd_meas_2theta_scan", x);
    ASSERT_NE(loop, nullptr);
    b.Find_Loop("_pd_meas_intensity_total", y);
    s.st.X_Of(1).clear(), s.st.Y_Of(1).clear();
    for (int r = 0; r < loop->Rows(); ++r) {
        s.st.X_Of(1).push_back(std::stof(std::string(doc.Text(loop->At(r, x)))));
        s.st.Y_Of(1).push_back(std::stof(std::string(doc.Text(loop->At(r, y)))));
    }
    s.st.main_title = b.name;
    ++s.st.cif_block;
}

TEST(Tool_Commands, SteppingThroughTheDataBlocksOfAPowderCif) {
    Testing::Fixture f("tool_cif_blocks");
    f.Fake_All();
    Spectrel_Params& st = f.s.st;
    std::string refuse;
    f.Fake("lecture_fichier_cif_profile", [&refuse](Session& s, std::string_view) { Read_Next_Cif_Block(s, refuse); });
    std::vector<std::string> drawn;
    f.Fake("dessin", [&drawn](Session& s, std::string_view) { drawn.push_back(s.st.main_title); });
    // The file as its reader leaves it after the first block.
    st.file_name = std::string(KORVEL_TEST_DATA) + "/two_blocks.cif";
    st.format_number = 105, st.profile_kind[5] = true, st.profile_loaded = true;
    f.s.cif_unit.open(st.file_name);
    Read_Next_Cif_Block(f.s, refuse);
    ASSERT_TRUE(st.read_ok);
    st.folder_prf_count = 2, st.prf_position = 1, st.folder_stepping = false;
    st.log_file_on = true;

    rw_control(f.s, 2016);
    EXPECT_EQ(drawn, std::vector<std::string>{"bank_2"});
    EXPECT_EQ(st.prf_position, 2);
    EXPECT_EQ(st.X_Of(1), (std::vector<float>{20.0f, 20.1f}));
    EXPECT_EQ(st.Y_Of(1), (std::vector<float>{410, 432}));
    // No file name is built and no reset made: the file and the plot kind stay.
    EXPECT_EQ(st.file_name, std::string(KORVEL_TEST_DATA) + "/two_blocks.cif");
    EXPECT_TRUE(st.profile_kind[5]);
    EXPECT_EQ(f.Log_File().find("file name:"), std::string::npos);
    // The last block: nothing.
    rw_control(f.s, 2016);
    EXPECT_EQ(drawn.size(), 1u);
    // Back: the file rewound and read up to block 1.
    rw_control(f.s, 2015);
    EXPECT_EQ(drawn, (std::vector<std::string>{"bank_2", "bank_1"}));
    EXPECT_EQ(st.prf_position, 1);
    EXPECT_EQ(st.cif_block, 1);
    EXPECT_EQ(st.Y_Of(1), (std::vector<float>{120, 131, 125}));
    EXPECT_NE(f.Log_File().find("> Load previous PRF file"), std::string::npos);
    EXPECT_NE(f.Log_File().find("> Load next PRF file"), std::string::npos);
    // A block that does not read: no redraw, the position stays; the next
    // step reads it again from the start of the file, not the block after it.
    refuse = "bank_2";
    rw_control(f.s, 2016);
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_EQ(st.prf_position, 1);
    refuse.clear();
    rw_control(f.s, 2016);
    EXPECT_EQ(drawn.back(), "bank_2");
    EXPECT_EQ(st.prf_position, 2);
    // A count beyond the blocks the file holds: the reading stops at its end.
    st.folder_prf_count = 3;
    rw_control(f.s, 2016);
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_EQ(st.prf_position, 2);
}

TEST(Tool_Commands, SteppingThroughTheProfileFilesOfASeries) {
    Testing::Fixture f("tool_prf_steps");
    f.Fake_All();
    Spectrel_Params& st = f.s.st;
    std::vector<std::string> read;
    f.Fake("lecture_rietveld_file", [&read](Session& s, std::string_view) {
        read.push_back(s.st.file_name);
        s.st.read_ok = true;
    });
    const std::string code = (f.dir / "code_").string();
    for (int n : {9, 10}) std::ofstream(code + std::to_string(n) + ".prf") << "x\n";
    auto at = [&](int n) {
        st.data_file.assign(std::size_t(st.Max_Patterns), Data_File_Features{});
        st.data_file[0].path_name = code + std::to_string(n) + ".prf";
        st.prf_position = n, st.folder_prf_count = 12, st.folder_stepping = false;
    };
    at(10);
    rw_control(f.s, 2015);
    at(9);
    rw_control(f.s, 2016);
    EXPECT_EQ(read, (std::vector<std::string>{code + "9.prf", code + "10.prf"}));
    EXPECT_EQ(st.prf_position, 10);
    // The ends of the list: nothing, not even the log line.
    at(1);
    st.log_file_on = true;
    rw_control(f.s, 2015);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_EQ(f.Log_File().find("previous PRF"), std::string::npos);
    // A file of the series that is not there.
    at(10);
    rw_control(f.s, 2016);
    EXPECT_THAT(f.Boxes().back(), ::testing::HasSubstr(" ! The " + code + "11.prfdoesn't exist !"));
}

}  // namespace
}  // namespace Spectrel

namespace Spectrel {
namespace {

// A powder CIF profile of several patterns given on the command line: its
// block stepping starts at block 1 with the buttons shown.
TEST(Tool_Commands, CommandLineCifProfileStartsItsStepping) {
    Testing::Fixture f("tool_cif_cmd");
    f.Fake_All();
    Spectrel_Params& st = f.s.st;
    st.profile_kind[5] = true, st.profile_loaded = true, st.nb_plotted = 3;
    st.prf_position = 7, st.folder_stepping = true;
    f.s.menus.prf_buttons_shown = true;
    plot_from_cmd(f.s, true);
    EXPECT_EQ(st.prf_position, 1);
    EXPECT_FALSE(st.folder_stepping);
    EXPECT_TRUE(f.s.menus.prf_buttons_shown);
}

}  // namespace
}  // namespace Spectrel
