// The External applications, Tools, Help and toolbar commands on the
// recording kit: the moves of the plot window, the program starts kept for
// REDO (a stand-in program records how it was started), REDO after a
// refinement and after another start, and the help switch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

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
