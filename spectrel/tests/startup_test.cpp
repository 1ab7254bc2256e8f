// The start-up on the recording kit, each case in a scratch folder: the
// folders of the environment, spectrel.dir and tkr.set, the dimension
// lines, the program kinds, the work arrays and the steps in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "math/tests/process_scratch.hpp"
#include "spectrel/spectrel.hpp"
#include "ui/recording_kit.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;

struct Start {
    LTCX_UI::Recording_Kit kit;
    Session s{kit};
    fs::path dir;
    std::map<std::string, std::string> env;
    explicit Start(const std::string& name) {
        dir = LTCX_Testing::Scratch_Path("spectrel_start_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        s.environment = [this](const std::string& n) {
            auto it = env.find(n);
            return it == env.end() ? std::string() : it->second;
        };
    }
    ~Start() { fs::remove_all(dir); }
    std::string Folder(const std::string& name) {
        fs::create_directories(dir / name);
        return (dir / name).string();
    }
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
};

TEST(Start_Up, EnvironmentFoldersAndTheMissingBox) {
    struct Case {
        bool spectrel, korvel, box;
    };
    for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, false},
                         Case{false, false, true}}) {
        Start t("env");
        const std::string sp = t.Folder("sp"), kv = t.Folder("kv");
        if (c.spectrel) t.env["SPECTREL"] = sp + "/";  // a trailing separator goes
        if (c.korvel) t.env["KORVEL"] = kv;
        read_dimensions(t.s);
        const std::string want = c.spectrel ? sp : c.korvel ? kv : "";
        EXPECT_EQ(t.s.st.spectrel_directory, want);
        EXPECT_EQ(t.s.st.korvel_env_defined, c.korvel);
        if (c.korvel) {
            EXPECT_EQ(t.s.st.korvel_dir_file, (fs::path(kv) / "korvel.dir").string());
        }
        if (c.spectrel) {
            EXPECT_EQ(t.s.st.spectrel_dir_file, (fs::path(sp) / "spectrel.dir").string());
        }
        EXPECT_EQ(t.kit.Calls_Named("Show_Message_Box").size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(t.s.st.settings_file, "spectrel.set");
            EXPECT_EQ(t.s.st.dicvol_ini_file, "");
        }
        // No settings file anywhere: the small default.
        EXPECT_EQ(t.s.st.Max_Patterns, 15);
        EXPECT_EQ(t.s.st.Max_Points, 15000);
        EXPECT_EQ(t.s.st.Max_Refl, 6000);
        // The defaults follow the same rule: the log lies in the same folder.
        init_param(t.s);
        EXPECT_EQ(t.s.st.spectrel_directory, want);
        EXPECT_EQ(t.s.st.log_file_name, want.empty() ? "spectrel.log" : (fs::path(want) / "spectrel.log").string());
    }
}

TEST(Start_Up, DimensionLinesByPositionWithTheirDefaults) {
    struct Case {
        std::string lines;
        int patterns, points, refl;
    };
    const Case cases[] = {
        {" Max_Patterns = many  ! word\n Max_Points   = 80000    ! points\n Max_Refl =\n", 15, 80000, 6000},
        {" Max_Patterns = 20\n ! only a comment\n Max_Refl = 9000 ! r\n", 20, 50000, 9000},
        {" Max_Refl = 7 \n Max_Patterns = 30\n", 7, 30, 6000},  // names play no part; a line missing
        {"", 15, 50000, 6000},
    };
    for (const Case& c : cases) {
        Start t("dims");
        const std::string sp = t.Folder("sp");
        t.env["SPECTREL"] = sp;
        t.Write(fs::path(sp) / "spectrel.set", "! settings\n[DIMENSIONS OF ARRAYS]\n" + c.lines);
        read_dimensions(t.s);
        EXPECT_EQ(t.s.st.settings_file, (fs::path(sp) / "spectrel.set").string());
        EXPECT_EQ(t.s.st.Max_Patterns, c.patterns) << c.lines;
        EXPECT_EQ(t.s.st.Max_Points, c.points) << c.lines;
        EXPECT_EQ(t.s.st.Max_Refl, c.refl) << c.lines;
    }
}

TEST(Start_Up, DirectoryFileGivesTheWorkingFolderTrimmedAndItsSettings) {
    Start t("dir");
    const std::string sp = t.Folder("sp"), work = t.Folder("work");
    t.env["SPECTREL"] = sp;
    t.Write(fs::path(sp) / "spectrel.dir", "   " + work + "   \nlast.dat\n   1\n");
    t.Write(fs::path(sp) / "spectrel.set", "\n");
    read_dimensions(t.s);
    EXPECT_EQ(t.s.st.working_directory, work + "/");
    // No settings in the working folder: the one of the program's folder.
    EXPECT_EQ(t.s.st.settings_file, (fs::path(sp) / "spectrel.set").string());
    EXPECT_EQ(t.s.st.dicvol_ini_file, (fs::path(sp) / "ordaxel04.ini").string());

    Start u("dir2");
    const std::string sp2 = u.Folder("sp"), work2 = u.Folder("work");
    u.env["SPECTREL"] = sp2;
    u.Write(fs::path(sp2) / "spectrel.dir", work2 + "\n");
    u.Write(fs::path(work2) / "spectrel.set", "\n");
    u.Write(fs::path(work2) / "wtreor90.ini", "\n");
    read_dimensions(u.s);
    EXPECT_EQ(u.s.st.settings_file, work2 + "/spectrel.set");
    EXPECT_EQ(u.s.st.treor_ini_file, work2 + "/wtreor90.ini");
    // A later reading (a reset) takes the settings file's own folder.
    u.s.st.working_directory = "elsewhere/";
    read_dimensions(u.s);
    EXPECT_EQ(u.s.st.working_directory, work2 + "/");

    // Without spectrel.dir the folder the program started in.
    Start v("dir3");
    v.env["SPECTREL"] = v.Folder("sp");
    read_dimensions(v.s);
    EXPECT_EQ(v.s.st.working_directory, fs::current_path().string() + "/");
}

// A settings file of the folder the program starts in (neither SPECTREL
// nor KORVEL set), or of the last working folder spectrel.dir names, may lie
// in a folder shared with other users: it names the programs the menus start
// and where the log goes, so it is read only when no one but its owner can
// have written it (the user's own file, writable by no one else, in folders
// no one else may write or whose sticky bit keeps the name). One another
// can have written is passed over with a box naming it and why; one that is
// no plain text file of a settings file's size is refused with a box naming
// it. The user's own file and the user's own link to it are read. Another
// user's file and a group of other members only where the test may make
// them (as root).
TEST(Start_Up, ASettingsFileOfASharedFolderIsReadOnlyWhenNoOneElseCanHaveWrittenIt) {
    const bool root = ::geteuid() == 0;
    const auto boxes = [](Start& t) { return t.kit.Calls_Named("Show_Message_Box"); };
    struct Case {
        const char* what;
        std::function<void(const fs::path& here, const fs::path& own)> make;
        bool as_root;
        std::string box;  // blank: read
    };
    const std::string settings = "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 20\n";
    const Case cases[] = {
        {"the user's own file", [&](const fs::path& here, const fs::path&) { std::ofstream(here / "spectrel.set") << settings; },
         false, ""},
        {"the user's own link to it",
         [&](const fs::path& here, const fs::path& own) {
             std::ofstream(own / "mine.set") << settings;
             fs::create_symlink(own / "mine.set", here / "spectrel.set");
         },
         false, ""},
        {"another user's file",
         [&](const fs::path& here, const fs::path&) {
             std::ofstream(here / "spectrel.set") << settings;
             ASSERT_EQ(::chown((here / "spectrel.set").c_str(), 61002, 61002), 0);
         },
         true, "is another user's file: it is passed over"},
        {"writable by a group of others",
         [&](const fs::path& here, const fs::path&) {
             std::ofstream(here / "spectrel.set") << settings;
             ASSERT_EQ(::chown((here / "spectrel.set").c_str(), ::geteuid(), 61010), 0);
             ::chmod((here / "spectrel.set").c_str(), 0664);
         },
         true, "is writable by its group (mode 0664): it is passed over"},
        {"writable by everyone",
         [&](const fs::path& here, const fs::path&) {
             std::ofstream(here / "spectrel.set") << settings;
             ::chmod((here / "spectrel.set").c_str(), 0666);
         },
         false, "is writable by everyone (mode 0666): it is passed over"},
        {"in a folder everyone may write",
         [&](const fs::path& here, const fs::path&) {
             std::ofstream(here / "spectrel.set") << settings;
             ::chmod(here.c_str(), 0777);
         },
         false, ", a folder everyone may write (mode 0777): it is passed over"},
        {"in a folder everyone may write with the sticky bit",
         [&](const fs::path& here, const fs::path&) {
             std::ofstream(here / "spectrel.set") << settings;
             ::chmod(here.c_str(), 01777);
         },
         false, ""},
        {"a folder", [](const fs::path& here, const fs::path&) { fs::create_directory(here / "spectrel.set"); }, false,
         "is a folder, not a plain text file: it is refused"},
        {"a link to /dev/zero",
         [](const fs::path& here, const fs::path&) { fs::create_symlink("/dev/zero", here / "spectrel.set"); }, false,
         "is a link to a device, not a plain text file: it is refused"},
        {"a sparse file of 2 GiB",
         [&](const fs::path& here, const fs::path&) {
             std::ofstream(here / "spectrel.set") << settings;
             fs::resize_file(here / "spectrel.set", std::uintmax_t(2) << 30);
         },
         false, "is 2147483648 bytes long, more than such a file ever holds (1048576): it is refused"},
    };
    for (const Case& c : cases) {
        if (c.as_root && !root) continue;
        Start t("shared");
        const fs::path here = t.Folder("start"), own = t.Folder("own");
        c.make(here, own);
        const fs::path before = fs::current_path();
        fs::current_path(here);
        read_dimensions(t.s);
        const bool readable = Settings_Readable(t.s);  // the name is the start folder's
        fs::current_path(before);
        ::chmod(here.c_str(), 0755);
        EXPECT_EQ(readable, c.box.empty()) << c.what;
        EXPECT_EQ(t.s.st.Max_Patterns, c.box.empty() ? 20 : 15) << c.what;
        const std::vector<std::string> shown = boxes(t);
        ASSERT_EQ(shown.size(), c.box.empty() ? 1u : 2u) << c.what;  // the box of the missing environment first
        if (!c.box.empty()) {
            const std::string head = " The settings file " + (here / "spectrel.set").string();
            EXPECT_NE(shown[1].find(head), std::string::npos) << shown[1];
            EXPECT_NE(shown[1].find(c.box), std::string::npos) << c.what << ": " << shown[1];
        }
    }
    if (!root) return;
    // The last working folder's file, another user's: the one of Spectrel's
    // own folder is read instead.
    Start u("shared_work");
    const std::string sp = u.Folder("sp"), work = u.Folder("work");
    u.env["SPECTREL"] = sp;
    u.Write(fs::path(sp) / "spectrel.dir", work + "\n");
    u.Write(fs::path(sp) / "spectrel.set", "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 30\n");
    u.Write(fs::path(work) / "spectrel.set", "[DIMENSIONS OF ARRAYS]\n Max_Patterns = 40\n");
    ASSERT_EQ(::chown((fs::path(work) / "spectrel.set").c_str(), 61002, 61002), 0);
    read_dimensions(u.s);
    EXPECT_EQ(u.s.st.settings_file, (fs::path(sp) / "spectrel.set").string());
    EXPECT_EQ(u.s.st.Max_Patterns, 30);
    ASSERT_EQ(boxes(u).size(), 1u);
    EXPECT_NE(boxes(u)[0].find(work + "/spectrel.set is another user's file: it is passed over"), std::string::npos)
        << boxes(u)[0];
}

TEST(Start_Up, ToolbarFolderIsTrimmedAndReadWhateverTheLastStatus) {
    Start t("tkr");
    const std::string kv = t.Folder("kv"), last = t.Folder("last");
    t.env["KORVEL"] = kv;
    t.Write(fs::path(kv) / "tkr.set", "[Toolbar]\n  LastDirectory = " + last + "\n");
    t.Write(fs::path(kv) / "spectrel.set", "[OPTIONS]\nfollow_tkr_folder = y\n");
    t.s.st.io_status = 5;  // a failure left by an earlier operation
    t.s.st.follow_tkr_folder = true;
    read_dimensions(t.s);
    EXPECT_EQ(t.s.st.working_directory, last + "/");
    // Without the key the folder stays.
    t.Write(fs::path(kv) / "tkr.set", "[Toolbar]\n");
    t.s.st.working_directory = "kept/";
    get_tkr_working_directory(t.s);
    EXPECT_EQ(t.s.st.working_directory, "kept/");
}

TEST(Start_Up, ProgramKindsGiveTheirArgumentCounts) {
    Start t("kinds");
    t.s.st.Max_Patterns = 2, t.s.st.Max_Points = 10, t.s.st.Max_Refl = 5;
    allocate_arrays(t.s);
    const std::pair<const char*, int> cases[] = {{"DOS (2)", 2}, {"dos(7)", 3}, {"DOS", 0}, {"d( )", 0},
                                                 {"Dos(x)", 0},  {"W", 9},      {"windows(2)", 9}};
    for (const auto& [kind, n] : cases) {
        t.s.st.version[3] = kind;
        t.s.st.nb_dos_arg[3] = 9;
        windows_or_dos_version(t.s, 4);
        EXPECT_EQ(t.s.st.nb_dos_arg[3], n) << kind;
    }
}

TEST(Start_Up, WorkArraysTheirExtentsDefaultsAndFailures) {
    Start t("arrays");
    Spectrel_Params& st = t.s.st;
    st.Max_Patterns = 15, st.Max_Points = 50000, st.Max_Refl = 6000;
    allocate_arrays(t.s);
    allocate_tmp_arrays(t.s);
    ASSERT_EQ(st.X.size(), 15u);
    for (const auto& x : st.X) EXPECT_GE(x.capacity(), 50000u);
    EXPECT_EQ(st.H_ref.size(), 6000u);
    EXPECT_EQ(st.link_exe_log, std::vector<bool>(5, false));
    EXPECT_EQ(st.vecteur_k.size(), 16u * 64u);
    EXPECT_EQ(st.tmp_X.size(), 50000u);
    st.ALOW[40] = 3;
    init_param(t.s);
    EXPECT_EQ(st.X_space, 1);
    EXPECT_EQ(st.format_number, 1);
    EXPECT_EQ(st.KV_format, std::vector<int>(15, -99));
    EXPECT_EQ(st.Xmin_of[0], 1.0e9f);
    EXPECT_EQ(st.Xmax_of[14], -1.0e9f);
    EXPECT_EQ(st.ALOW[40], 3);  // beyond the first 30 the limits stay
    EXPECT_EQ(st.axis_title[4], "Q (\u00c5-1)");
    EXPECT_EQ(st.axis_title[22], "strain (%% x10000)");
    EXPECT_EQ(st.axis_title[19], "FWHM (\u00b0)");

    // A growth keeps the points and grows every per-point array.
    st.X[0] = {1, 2, 3};
    st.Y[0] = {4, 5, 6};
    ASSERT_TRUE(verif_allocate_xy(t.s, 60000));
    EXPECT_EQ(st.Max_Points, 60000);
    EXPECT_EQ(st.X[0], (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(st.tmp_int.size(), 60000u);
    EXPECT_GE(st.code[3].capacity(), 60000u);
    // One that fails refuses the file and keeps everything.
    t.s.allocation_limit = 1000000;
    EXPECT_FALSE(verif_allocate_xy(t.s, 2000000));
    EXPECT_EQ(st.Max_Points, 60000);
    EXPECT_EQ(st.Y[0], (std::vector<float>{4, 5, 6}));
    EXPECT_TRUE(t.kit.Calls_Named("Show_Message_Box").empty());

    // At start-up a failure names the array and ends the program.
    struct Fail {
        int patterns, points;
        std::size_t limit;
        const char* label;
    };
    for (const Fail f : {Fail{2, 600, 1000, "X"}, Fail{2000, 1, 1500, "data_file_features"}}) {
        Start u("fail");
        u.s.st.Max_Patterns = f.patterns, u.s.st.Max_Points = f.points, u.s.st.Max_Refl = 1;
        u.s.allocation_limit = f.limit;
        try {
            allocate_arrays(u.s);
            ADD_FAILURE() << "no end for " << f.label;
        } catch (const Program_End& end) {
            EXPECT_EQ(end.code, 1);
        }
        const auto boxes = u.kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(std::string("! Problem to allocate memory for \"") + f.label +
                                "\" array: Program will be stop!"),
                  std::string::npos)
            << boxes[0];
        EXPECT_NE(boxes[0].find("Spectrel message: memory allocation: "), std::string::npos);
        EXPECT_FALSE(u.s.st.arrays_allocated);
        EXPECT_TRUE(u.s.st.Y.empty());  // nothing after the failing one
    }
}

TEST(Start_Up, TheStepsInOrderThenTheMainWindowAtTheSettingsPlace) {
    Start t("steps");
    const std::string sp = t.Folder("sp");
    t.env["SPECTREL"] = sp;
    t.Write(fs::path(sp) / "spectrel.set",
            "[MAIN WINDOW POSITION AND SIZE]\n 0.25 0.2 0.5 0.6\n[LOG FILE]\n yes\n[OPTIONS]\nskip_exit_message=y\n"
            "\n[BACKGROUND SCREEN]\n  background screen color: 15780518\n");
    // Another user's link at the log's name: replaced, never written through.
    const fs::path victim = t.dir / "victim.txt";
    t.Write(victim, "someone else's\n");
    fs::create_symlink(victim, fs::path(sp) / "spectrel.log");
    std::vector<std::string> steps;
    t.s.on_step = [&steps](std::string_view n) { steps.emplace_back(n); };
    EXPECT_EQ(Start_Spectrel(t.s, {}), 0);
    {
        std::ifstream v(victim);
        std::string text;
        std::getline(v, text);
        EXPECT_EQ(text, "someone else's");
        EXPECT_FALSE(fs::is_symlink(fs::path(sp) / "spectrel.log"));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"read_dimensions", "allocate_arrays", "allocate_tmp_arrays",
                                               "init_param", "read_spectrel_set", "definition_couleurs",
                                               "ligne_commande", "rw_main"}));
    const std::string open = t.kit.Calls_Named("Open_Main_Window").at(0);
    // 1920 x 1080 screen: 480, 216, 960 x 648.
    EXPECT_NE(open.find("-> 960x648 at 480,216"), std::string::npos) << open;
    EXPECT_NE(open.find("background 166,202,240"), std::string::npos) << open;
    const std::size_t q = open.find('"'), r = open.find('"', q + 1);
    EXPECT_EQ(r - q - 1, 46u) << open;  // the title and its bracketed credit
    std::ifstream log(fs::path(sp) / "spectrel.log");
    std::string first;
    std::getline(log, first);
    EXPECT_EQ(first.rfind(" Spectrel started: ", 0), 0u) << first;
    // Then the window's banner, framed in 43 columns (the log file puts
    // one blank before every line it is given).
    std::string line;
    std::vector<std::string> framed;
    while (std::getline(log, line))
        if (line.rfind("  *", 0) == 0) framed.push_back(line.substr(1));
    ASSERT_EQ(framed.size(), 6u);
    for (const std::string& l : framed) EXPECT_EQ(l.size(), 43u) << l;
    EXPECT_EQ(framed[1], " *                Spectrel                *");
}

}  // namespace
}  // namespace Spectrel
