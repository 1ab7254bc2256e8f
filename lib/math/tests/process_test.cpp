#include "math/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include "math/tests/process_scratch.hpp"

namespace fs = std::filesystem;
using namespace LTCX_Process;

namespace {

struct Scratch {
    fs::path dir = LTCX_Testing::Scratch_Path("process_test");
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
};

// What process_child wrote: one argument per entry, split by its length so
// that embedded newlines or blanks cannot fake a split.
std::vector<std::string> Received(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string s = all.str();
    std::vector<std::string> args;
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t colon = s.find(':', pos);
        const std::size_t n = std::stoul(s.substr(pos, colon - pos));
        args.push_back(s.substr(colon + 1, n));
        pos = colon + 1 + n + 1;
    }
    return args;
}

}  // namespace

TEST(StartProgram, PassesHostileArgumentsUnchangedAndRunsNothingElse) {
    Scratch scratch;
    const fs::path out = scratch.dir / "args.txt";
    const std::string d = scratch.dir.string();
    const std::vector<std::string> hostile = {
        "my job file.kvc",
        "it's \"quoted\" here",
        "a;touch " + d + "/semicolon",
        "$(touch " + d + "/subst)",
        "`touch " + d + "/backtick`",
        "x & touch " + d + "/amp &",
        "| touch " + d + "/pipe",
        "> " + d + "/redirect",
        "*",
        "",
        "two\nlines",
        "back\\slash",
    };
    std::vector<std::string> argv = {KORVEL_PROCESS_CHILD, out.string()};
    argv.insert(argv.end(), hostile.begin(), hostile.end());

    const Process_Result r = Start_Program(argv, Wait_Mode::Wait);
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Received(out), hostile);
    for (const char* name : {"semicolon", "subst", "backtick", "amp", "pipe", "redirect"})
        EXPECT_FALSE(fs::exists(scratch.dir / name)) << name << " was created by a shell";
}

TEST(StartProgram, ReportsExitCodeOfAWaitedProgram) {
    const Process_Result r = Start_Program({"false"}, Wait_Mode::Wait);
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 1);  // false(1) always exits with 1
}

TEST(StartProgram, ReportsAMissingProgramWithoutThrowing) {
    for (const std::string prog : {"/no/such/dir/program", "korvel-no-such-program-on-path", ""}) {
        Init_Err_Process();
        Process_Result r;
        EXPECT_NO_THROW(r = Start_Program({prog, "arg"}, Wait_Mode::Wait)) << prog;
        EXPECT_FALSE(r.started) << prog;
        EXPECT_FALSE(r.message.empty()) << prog;
        EXPECT_TRUE(ERR_Process) << prog;
    }
    EXPECT_FALSE(Start_Program({}).started);
}

TEST(StartProgram, ReturnsAtOnceWithoutWaiting) {
    Scratch scratch;
    const fs::path out = scratch.dir / "args.txt";
    const Process_Result r = Start_Program({KORVEL_PROCESS_CHILD, out.string(), "late"});
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_GT(r.pid, 0);
    EXPECT_FALSE(r.exited);
    // The child finishes on its own; wait for its file rather than for it.
    const std::vector<std::string> expected{"late"};
    for (int k = 0; k < 500 && Received(out) != expected; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Received(out), expected);
}

TEST(StartProgram, StandardOutputGoesToANewFileOnly) {
    const Scratch s;
    const std::string out = (s.dir / "echo.out").string();
    const Process_Result r = Start_Program({"echo", "one; two"}, Wait_Mode::Wait, out);
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_EQ(r.exit_code, 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "one; two");
    // An existing file is never overwritten: the program does not start.
    Init_Err_Process();
    const Process_Result again = Start_Program({"echo", "three"}, Wait_Mode::Wait, out);
    EXPECT_FALSE(again.started);
    EXPECT_TRUE(ERR_Process);
    std::ifstream in2(out);
    std::getline(in2, line);
    EXPECT_EQ(line, "one; two");
}

TEST(StartProgram, RunsTheChildInTheWorkingFolderGiven) {
    const Scratch s;
    std::filesystem::create_directory(s.dir / "job folder");
    // A relative output name lands in the child's folder, not the caller's.
    const Process_Result r = Start_Program({KORVEL_PROCESS_CHILD, "args.txt", "x y"}, Wait_Mode::Wait, {},
                                           (s.dir / "job folder").string());
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(s.dir / "job folder" / "args.txt"));
    EXPECT_FALSE(std::filesystem::exists("args.txt"));
    // A missing folder starts nothing and says so.
    Init_Err_Process();
    const Process_Result bad = Start_Program({KORVEL_PROCESS_CHILD, "args.txt"}, Wait_Mode::Wait, {},
                                             (s.dir / "no such").string());
    EXPECT_FALSE(bad.started);
    EXPECT_TRUE(ERR_Process);
    EXPECT_NE(bad.message.find("no such"), std::string::npos);
}

TEST(StartProgram, PolledProgramReportsItsEndWithoutBlocking) {
    Process_Result r = Start_Program({"sleep", "0.3"}, Wait_Mode::Poll);
    ASSERT_TRUE(r.started) << r.message;
    EXPECT_FALSE(r.exited);
    Process_Result end;
    EXPECT_FALSE(Check_Ended(r.pid, end));  // still sleeping
    // A start in between must not collect the polled child's exit code.
    EXPECT_TRUE(Start_Program({"true"}, Wait_Mode::Wait).exited);
    int polls = 0;
    while (!Check_Ended(r.pid, end) && polls < 1000) {
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(polls, 0);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(end.exit_code, 0);
    // Collected once: a second check names no running child.
    Init_Err_Process();
    EXPECT_TRUE(Check_Ended(r.pid, end));
    EXPECT_FALSE(end.exited);
    EXPECT_TRUE(ERR_Process);
}

// ------------------------------------------------------------------ finding programs and data

namespace {

// Starts argv and waits for its end, 10 s at the most: a child that does
// not end is killed and the test fails with its command, never hangs.
Process_Result Run_Limited(const std::vector<std::string>& argv) {
    Process_Result r = Start_Program(argv, Wait_Mode::Poll);
    if (!r.started) return r;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Process_Result end;
    while (!Check_Ended(r.pid, end)) {
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(pid_t(r.pid), SIGKILL);
            while (!Check_Ended(r.pid, end)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ADD_FAILURE() << argv[0] << " still running after 10 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    end.started = true;
    end.pid = r.pid;
    return end;
}

// What process_child, run from `program`, writes for its look-up `mode`.
std::string Look_Up(const fs::path& program, const std::vector<std::string>& mode, const fs::path& out) {
    std::vector<std::string> argv = {program.string(), out.string()};
    argv.insert(argv.end(), mode.begin(), mode.end());
    fs::remove(out);
    const Process_Result r = Run_Limited(argv);
    EXPECT_TRUE(r.exited && r.exit_code == 0) << r.message;
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Copy_Program(const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(KORVEL_PROCESS_CHILD, to, fs::copy_options::overwrite_existing);
}

class Scoped_Variable {
  public:
    Scoped_Variable(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) had_ = true, old_ = v;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~Scoped_Variable() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace

TEST(FindProgram, BesideThenTheFolderOfEveryProgramThenPath) {
    Scratch s;
    // A build: each program in its own folder, links to all of them in bin/.
    const fs::path self = s.dir / "build" / "tool" / "tool";
    Copy_Program(self);
    Copy_Program(s.dir / "build" / "tool" / "helper");
    Copy_Program(s.dir / "build" / "other" / "other");
    fs::create_directories(s.dir / "build" / "bin");
    fs::create_symlink(self, s.dir / "build" / "bin" / "tool");
    fs::create_symlink(s.dir / "build" / "other" / "other", s.dir / "build" / "bin" / "other");
    fs::create_symlink(s.dir / "build" / "other" / "other", s.dir / "build" / "bin" / "helper");
    const fs::path out = s.dir / "found.txt";
    struct Case {
        std::string name, expected;
    };
    for (const Case& c : {Case{"helper", (s.dir / "build" / "tool" / "helper").string()},  // beside wins
                          Case{"other", (s.dir / "build" / "bin" / "other").string()},
                          Case{"sh", "sh"},  // not a suite program: left to PATH
                          Case{"/x/no such;touch X", "/x/no such;touch X"}})
        EXPECT_EQ(Look_Up(self, {"--find", c.name}, out), c.expected) << c.name;
    // Started through the link, the program is still found in its own folder.
    EXPECT_EQ(Look_Up(s.dir / "build" / "bin" / "tool", {"--find", "other"}, out),
              (s.dir / "build" / "bin" / "other").string());
    // A program built two levels down (build/korvel/gui/wkv2k) finds the
    // folder in the build's top folder, started there or through its link.
    const fs::path deep = s.dir / "build" / "korvel" / "gui" / "deep";
    Copy_Program(deep);
    fs::create_symlink(deep, s.dir / "build" / "bin" / "deep");
    for (const fs::path& start : {deep, s.dir / "build" / "bin" / "deep"})
        EXPECT_EQ(Look_Up(start, {"--find", "other"}, out), (s.dir / "build" / "bin" / "other").string()) << start;
    // A program the build does not link there (a test program) keeps to its
    // own folder and PATH.
    fs::remove(s.dir / "build" / "bin" / "tool");
    EXPECT_EQ(Look_Up(self, {"--find", "other"}, out), "other");
    // An install: every program in one folder.
    Copy_Program(s.dir / "usr" / "bin" / "tool");
    Copy_Program(s.dir / "usr" / "bin" / "other");
    EXPECT_EQ(Look_Up(s.dir / "usr" / "bin" / "tool", {"--find", "other"}, out),
              (s.dir / "usr" / "bin" / "other").string());
}

TEST(FindProgram, AFailedStartNamesEveryFolderItLookedIn) {
    Scratch s;
    const fs::path self = s.dir / "build" / "korvel gui" / "tool";
    Copy_Program(self);
    fs::create_directories(s.dir / "build" / "bin");
    fs::create_symlink(self, s.dir / "build" / "bin" / "tool");
    const fs::path out = s.dir / "message.txt";
    const std::string here = (s.dir / "build" / "korvel gui").string(), every = (s.dir / "build" / "bin").string();
    {
        const Scoped_Variable path("PATH", "/nowhere/one:/nowhere/two");
        const std::string said = Look_Up(self, {"--start", "wkv2k-of-no-install"}, out);
        EXPECT_EQ(said, "Cannot start the program wkv2k-of-no-install: No such file or directory (looked for wkv2k-of-no-install in " + here +
                            ", " + every + ", then on PATH (/nowhere/one:/nowhere/two))");
    }
    {
        const Scoped_Variable path("PATH", nullptr);
        EXPECT_NE(Look_Up(self, {"--start", "wkv2k-of-no-install"}, out).find(every + ", then in the system's own folders (PATH is not set)"), std::string::npos);
    }
    // A path given whole was looked for there only.
    EXPECT_NE(Look_Up(self, {"--start", "/no such/wkv2k"}, out).find("(looked for /no such/wkv2k there only)"),
              std::string::npos);
}

TEST(SettingWords, QuotesGroupAProgramPathWithBlanks) {
    struct Case { const char* setting; std::vector<std::string> words; };
    for (const Case& c : {Case{"xterm -geometry 140 -e", {"xterm", "-geometry", "140", "-e"}},
                          Case{"\"/opt/my tools/xterm\"\t-e", {"/opt/my tools/xterm", "-e"}},
                          Case{"'/d/Zo\xc3\xab 2026.03/term' -e ''", {"/d/Zo\xc3\xab 2026.03/term", "-e", ""}},
                          Case{"  ", {}}})
        EXPECT_EQ(Setting_Words(c.setting), c.words) << c.setting;
}

TEST(FindProgram, StartsAProgramBesideItWithoutPath) {
    Scratch s;
    const Scoped_Variable no_path("PATH", nullptr);
    // The test program and process_child are built in the same folder.
    const std::string name = fs::path(KORVEL_PROCESS_CHILD).filename().string();
    const Process_Result r = Run_Limited({name, (s.dir / "args.txt").string(), "a b"});
    ASSERT_TRUE(r.exited) << r.message;
    EXPECT_EQ(Received(s.dir / "args.txt"), std::vector<std::string>{"a b"});
}

TEST(SuiteDataFolder, KorvelWinsElseTheDataFolderOfTheBuildOrTheInstall) {
    Scratch s;
    const fs::path out = s.dir / "data.txt";
    const fs::path built = s.dir / "build" / "tool" / "sub" / "tool";
    Copy_Program(built);
    fs::create_directories(s.dir / "build" / "data" / "Docs");
    std::ofstream(s.dir / "build" / "data" / "Docs" / "magnetic_data.txt") << "x\n";
    const fs::path installed = s.dir / "usr" / "bin" / "tool";
    Copy_Program(installed);
    fs::create_directories(s.dir / "usr" / "share" / "korvel");
    std::ofstream(s.dir / "usr" / "share" / "korvel" / "data.sfc") << "x\n";
    // A folder named data without the suite's files is not taken.
    fs::create_directories(s.dir / "usr" / "bin" / "data");
    for (const char* blank : {static_cast<const char*>(nullptr), "   "}) {
        const Scoped_Variable korvel("KORVEL", blank);
        EXPECT_EQ(Look_Up(built, {"--data"}, out), (s.dir / "build" / "data").string());
        EXPECT_EQ(Look_Up(installed, {"--data"}, out), (s.dir / "usr" / "share" / "korvel").string());
    }
    const Scoped_Variable korvel("KORVEL", "  /my/korvel folder ");
    EXPECT_EQ(Look_Up(built, {"--data"}, out), "/my/korvel folder");
}
