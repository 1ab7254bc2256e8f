// The refinement road: a control file chosen, the refinement program run
// on it in its folder, its profile file drawn; and what follows a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "spectrel/shell/shell.hpp"
#include "spectrel/tests/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Spectrel::Testing::Fixture;
using Spectrel::Testing::Slurp;

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The lines of the stand-in's record.
std::vector<std::string> Record_Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A job folder whose name holds a blank and a ';', the KORVEL folder beside
// it without korvel.dir.
struct Job_Folder {
    fs::path job, home;
    explicit Job_Folder(Fixture& f) {
        job = f.dir / "my jobs;x";
        home = f.dir / "korvel home";
        fs::create_directories(job);
        fs::create_directories(home);
        f.s.st.korvel_env_defined = true;
        f.s.st.korvel_directory = home.string();
        f.s.st.korvel_dir_file = (home / "korvel.dir").string();
        f.s.environment = [s = f.dir.string(), k = home.string()](const std::string& name) {
            return name == "SPECTREL" ? s : name == "KORVEL" ? k : std::string();
        };
    }
};

#if defined(SPECTREL_KV2K) && defined(SPECTREL_EXAMPLES)
TEST(Korvel_Run, TheExampleRefinedThroughTheMenuAndItsProfileDrawn) {
    Fixture f("korvel_road");
    Job_Folder j(f);
    const fs::path ex = SPECTREL_EXAMPLES;
    fs::copy_file(ex / "corundum_xray.kvc", j.job / "corundum_xray.kvc");
    fs::copy_file(ex / "corundum_xray.dat", j.job / "corundum_xray.dat");
    // The refinement program as the settings' program table names it.
    f.s.st.settings_file = (f.dir / "spectrel.set").string();
    Write(f.s.st.settings_file, "[OPTIONS]\nkvc_history=y\n\nRUN PROGRAMS\n  Korvel = \"" + std::string(SPECTREL_KV2K) +
                                    "\" ! Korvel program ! Windows version\n\n");
    Spectrel::read_spectrel_set(f.s, true);
    ASSERT_EQ(f.s.st.korvel_program, SPECTREL_KV2K);
    f.kit.file_choices.push_back({true, (j.job / "corundum_xray.kvc").string()});
    Spectrel::rw_control(f.s, 917);

    // korvel.dir created with the folder and the job code.
    const auto dir = Record_Lines(j.home / "korvel.dir");
    ASSERT_EQ(dir.size(), 2u);
    EXPECT_EQ(dir[0], j.job.string() + "/");
    EXPECT_EQ(dir[1], "corundum_xray");
    // The history holds one dated block with the control file in it.
    const std::string history = Slurp(j.job / "corundum_xray_kvc_history.lst");
    EXPECT_EQ(Count(history, "! Date: "), 1);
    EXPECT_EQ(Count(history, "!" + std::string(80, '#') + "\n"), 3);
    EXPECT_NE(history.find("COMM Corundum Al2O3"), std::string::npos);
    // kv2k got the code and the data file as arguments of their own.
    ASSERT_EQ(f.s.st.redo_arguments.size(), 3u);
    EXPECT_EQ(f.s.st.redo_arguments[1], "corundum_xray");
    EXPECT_EQ(f.s.st.redo_arguments[2], "corundum_xray.dat");
    EXPECT_TRUE(f.s.st.redo_refinement);
    // The profile kv2k wrote is the one loaded: its point count from the
    // file's own header line.
    const fs::path prf = j.job / "corundum_xray.prf";
    ASSERT_TRUE(fs::exists(prf));
    EXPECT_EQ(f.s.st.file_name, prf.string());
    EXPECT_EQ(f.s.st.format_number, 101);
    ASSERT_TRUE(f.s.st.read_ok);
    ASSERT_GE(f.s.st.nb_patterns, 1);
    EXPECT_GT(f.s.st.X_Of(1).size(), 100u);
    EXPECT_EQ(f.s.st.last_command.find("\"" + std::string(SPECTREL_KV2K) + "\" corundum_xray corundum_xray.dat"), 0u);
}
#endif

#ifdef SPECTREL_CHILD
// The stand-in as the refinement program: what it was given and where.
struct Child_Run {
    Fixture f;
    Job_Folder j;
    explicit Child_Run(const std::string& name) : f(name), j(f) { f.s.st.korvel_program = SPECTREL_CHILD; }
    std::vector<std::string> Run(const std::string& chosen) {
        f.kit.file_choices.push_back({true, (j.job / chosen).string()});
        Spectrel::run_korvel(f.s);
        return Record_Lines(j.job / "child_record.txt");
    }
};

TEST(Korvel_Run, ANewFileIsCopiedOverTheControlFileKeepingTheOldOne) {
    // The job's code is the name less its last extension: a point inside
    // it ("Job.300K") belongs to the code.
    for (const std::string code : {"Job", "Job.300K"}) {
        SCOPED_TRACE(code);
        Child_Run c("korvel_new_" + code);
        Write(c.j.job / (code + ".kvc"), "title\n 0 1\n");
        Write(c.j.job / (code + ".new"), "title refined\n 0 1\n");
        Write(c.j.job / (code + ".dat"), "1 2\n");
        const auto rec = c.Run(code + ".new");
        ASSERT_EQ(rec.size(), 3u);
        EXPECT_EQ(rec[0], "cwd:" + c.j.job.string());
        EXPECT_EQ(rec[1], std::to_string(code.size()) + ":" + code);  // the name keeps its case
        EXPECT_EQ(rec[2], std::to_string(code.size() + 4) + ":" + code + ".dat");
        EXPECT_EQ(Slurp(c.j.job / (code + ".kvc.old")), "title\n 0 1\n");
        EXPECT_EQ(Slurp(c.j.job / (code + ".kvc")), "title refined\n 0 1\n");
        EXPECT_TRUE(c.f.s.st.redo_copy);
        const auto boxes = c.f.kit.Calls_Named("Show_Message_Box");
        ASSERT_FALSE(boxes.empty());
        EXPECT_NE(boxes[0].find("Korvel input file .NEW is copied to .KVC file before launching Korvel"),
                  std::string::npos);
    }
}

TEST(Korvel_Run, TheDataFileByTheJobKindAndTheExtensionOrder) {
    struct Case {
        const char* kvc;
        std::vector<const char*> files;
        const char* data;  // "" when none goes to the program
    };
    const Case cases[] = {
        {"t\n! comment\n 0 1\n", {"job.uxd", "job.int"}, "job.uxd"},
        {"t\nW_PAT 1\n 0 1\n", {"job.int", "job1.int"}, "job.int"},
        {"t\nNPATT 3\n 0 1\n", {"job.dat"}, ""},
        {"t\n -3 1\n", {"job.dat"}, ""},
        {"t\n 2 1\n", {"job.dat"}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kvc);
        Child_Run c("korvel_data");
        Write(c.j.job / "job.kvc", k.kvc);
        for (const char* name : k.files) Write(c.j.job / name, "1 2\n");
        const auto rec = c.Run("job.kvc");
        ASSERT_EQ(rec.size(), *k.data ? 3u : 2u);
        if (*k.data) { EXPECT_EQ(rec[2].substr(rec[2].find(':') + 1), k.data); }
    }
    Child_Run c("korvel_npatt");
    Write(c.j.job / "job.kvc", "t\nNPATT 3\n 0 1\n");
    c.Run("job.kvc");
    EXPECT_EQ(c.f.s.run.kvc_nb_patterns, 3);
    EXPECT_TRUE(c.f.s.run.kvc_multi_pattern);
}

TEST(Korvel_Run, AnotherExtensionRunsTheKvcTheMessageNames) {
    Child_Run c("korvel_other");
    Write(c.j.job / "job.kvc", "t\n 0 1\n");
    Write(c.j.job / "job.dat", "t\n 9 9\n");
    const auto rec = c.Run("job.dat");
    ASSERT_GE(rec.size(), 2u);
    EXPECT_EQ(rec[1], "3:job");
    const auto boxes = c.f.kit.Calls_Named("Show_Message_Box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("Incorrect Korvel input file: the corresponding job.KVC file will be used"),
              std::string::npos);
    EXPECT_EQ(c.f.s.st.kvc_file, (c.j.job / "job.kvc").string());
}

TEST(Korvel_Run, TwoRunsGiveTwoDatedBlocksAndTheHistoryKeepsTheOld) {
    Child_Run c("korvel_history");
    c.f.s.st.kvc_history = true;
    Write(c.j.job / "job.kvc", "t\n 2 1\n");
    c.Run("job.kvc");
    c.Run("job.kvc");
    const std::string history = Slurp(c.j.job / "job_kvc_history.lst");
    EXPECT_EQ(Count(history, "! Date: "), 2);
    EXPECT_EQ(Count(history, "\n 2 1\n"), 2);
}

TEST(Korvel_Run, AFailedStartAndAMissingVariable) {
    Child_Run c("korvel_fail");
    Write(c.j.job / "job.kvc", "t\n 2 1\n");
    c.f.s.st.korvel_program = (c.f.dir / "no such kv2k").string();
    c.Run("job.kvc");
    auto boxes = c.f.kit.Calls_Named("Show_Message_Box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Korvel can not be launched : Is " + c.f.s.st.korvel_program + " really exists?"),
              std::string::npos);

    Child_Run n("korvel_noenv");
    Write(n.j.job / "job.kvc", "t\n 2 1\n");
    n.f.s.st.korvel_env_defined = false;
    EXPECT_EQ(n.Run("job.kvc").size(), 2u);  // the run still happens
    EXPECT_FALSE(fs::exists(n.j.home / "korvel.dir"));
    boxes = n.f.kit.Calls_Named("Show_Message_Box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("No KORVEL environment variable has been defined:"), std::string::npos);
}

TEST(Korvel_Run, WhatFollowsTheRunAsTheSettingsAsk) {
    struct Case {
        bool edit_kvc, edit_new, tabrell, with_new;
        const char* opened;  // the file the stand-in is given ("" none)
    };
    const Case cases[] = {
        {false, false, true, false, "job.kvc"},   // Tabrell on the control file
        {true, false, true, false, "job.kvc"},    // the editor wins over Tabrell
        {true, true, false, true, "job.new"},     // both: the refined file only
        {true, true, false, false, ""},           // no .new: nothing opens
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.opened);
        Fixture f("korvel_after");
        Job_Folder j(f);
        Write(j.home / "korvel.dir", j.job.string() + "\njob\n");
        Write(j.job / "job.kvc", "t\n 0 1\n");
        if (k.with_new) Write(j.job / "job.new", "t\n 0 1\n");
        f.s.st.working_directory = j.job.string() + "/";
        f.s.st.program_tabrell = SPECTREL_CHILD;
        f.s.run.editor_program = SPECTREL_CHILD;
        f.s.run.plot_prf_after_run = true;
        f.s.run.edit_kvc_after_run = k.edit_kvc, f.s.run.edit_new_after_run = k.edit_new;
        f.s.run.tabrell_after_run = k.tabrell;
        Spectrel::after_korvel(f.s);
        EXPECT_EQ(f.s.st.kvc_file, j.job.string() + "/job.kvc");
        EXPECT_EQ(f.s.run.last_prf_file, j.job.string() + "/job.prf");
        // The stand-in runs beside the plotter: wait for its record.
        const fs::path rec = j.job / "child_record.txt";
        for (int t = 0; *k.opened && t < 500 && Record_Lines(rec).size() < 2; ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (*k.opened) {
            const auto lines = Record_Lines(rec);
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[1].substr(lines[1].find(':') + 1), j.job.string() + "/" + k.opened);
        } else {
            EXPECT_FALSE(fs::exists(rec));
            const auto boxes = f.kit.Calls_Named("Show_Message_Box");
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxes.back().find("! " + j.job.string() + "/job.newdoesn't exist !"), std::string::npos);
        }
    }
}
#endif

TEST(Korvel_Run, TheProfileNameFromKorvelDir) {
    Fixture f("korvel_dir_names");
    Job_Folder j(f);
    Write(j.home / "korvel.dir", "  /data\njob\n");
    Spectrel::get_dernier_fichier_kvc(f.s);
    EXPECT_TRUE(f.s.st.file_read_ok);
    EXPECT_EQ(f.s.st.kvc_file, "/data/job.kvc");
    EXPECT_EQ(f.s.st.file_name, "/data/job.prf");
    f.s.run.kvc_nb_patterns = 3, f.s.run.kvc_multi_pattern = true;
    Spectrel::get_dernier_fichier_kvc(f.s);
    EXPECT_EQ(f.s.st.file_name, "/data/job_1.prf");
    // An upper-case profile is taken when it alone is there.
    f.s.run.kvc_nb_patterns = 0;
    Write(j.home / "korvel.dir", j.job.string() + "\njob\n");
    Write(j.job / "job.PRF", "x");
    Spectrel::get_dernier_fichier_kvc(f.s);
    EXPECT_EQ(f.s.st.file_name, j.job.string() + "/job.PRF");
    // A first line of 256 characters names nothing.
    f.s.st.kvc_file = "kept";
    Write(j.home / "korvel.dir", std::string(256, 'a') + "\njob\n");
    Spectrel::get_dernier_fichier_kvc(f.s);
    EXPECT_FALSE(f.s.st.file_read_ok);
    EXPECT_EQ(f.s.st.kvc_file, "kept");
}

TEST(Korvel_Run, TheStatusFile) {
    Fixture f("korvel_tmp");
    f.s.environment = [d = f.dir.string()](const std::string& n) { return n == "KORVEL" ? d : std::string(); };
    const struct {
        const char* line;
        int state;
    } cases[] = {{"  NORMAL END OF KORVEL", 1}, {"normal end of korvel", -1}, {"WAITING COMMAND  ", 0},
                 {"KORVEL INTERRUPTED", -1}, {"Error on Intensity, check your instr parameter", -1}, {"", -1}};
    for (const auto& k : cases) {
        Write(f.dir / "korvel.tmp", std::string(k.line) + "\n");
        EXPECT_EQ(Spectrel::lecture_korvel_tmp(f.s), k.state) << k.line;
    }
    fs::remove(f.dir / "korvel.tmp");
    // No file and no run of ours going: waiting would never end.
    EXPECT_EQ(Spectrel::lecture_korvel_tmp(f.s), -1);
}

TEST(Korvel_Run, VistaroAutoAndManual) {
    Fixture f("korvel_vistaro");
    f.s.st.working_directory = f.dir.string() + "/";
    f.s.run.job_code = "job";
    // auto, no default scene: nothing starts and the name is kept.
    Spectrel::launch_vistaro(f.s, "auto");
    EXPECT_EQ(f.s.run.scene_file, f.dir.string() + "/job1.kvw");
    EXPECT_TRUE(f.s.st.redo_arguments.empty());
    // the next auto starts on that name.
    Spectrel::launch_vistaro(f.s, "auto");
    ASSERT_EQ(f.s.st.redo_arguments.size(), 2u);
    EXPECT_EQ(f.s.st.redo_arguments[1], f.dir.string() + "/job1.kvw");
    EXPECT_EQ(f.s.st.last_command, "vistaro " + f.dir.string() + "/job1.kvw");
    // manu with a scene: the selector's choice; cancel starts nothing.
    f.s.st.redo_arguments.clear();
    Spectrel::launch_vistaro(f.s, "manu");
    EXPECT_TRUE(f.s.st.redo_arguments.empty());
    EXPECT_EQ(f.kit.Calls_Named("Select_Open_File").size(), 1u);
}

}  // namespace
