#include "math/files.hpp"
#include "math/job_files.hpp"
#include "math/tests/file_size_limit.hpp"
#include "math/tests/process_scratch.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <system_error>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// In a folder of the test's own (made on the first call), inside the folder
// of this test process's own: some tests count what their folder holds.
fs::path Scratch(const char* name) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        LTCX_Testing::Scratch_Path(std::string(test->test_suite_name()) + "." + test->name());
    fs::create_directories(dir);
    return dir / name;
}

}  // namespace

// A backslash separates the folders of a path written on Windows, and is a
// character of a name where the name taken literally is a file, or where
// the folders it would separate are not there (a file to write).
TEST(Paths, ABackslashSeparatesOnlyWhereTheFoldersAre) {
    const fs::path dir = Scratch("backslash");
    fs::create_directories(dir / "run" / "data");
    { std::ofstream(dir / "back\\slash.kvc") << "job\n"; }
    { std::ofstream(dir / "run" / "data" / "x.dat") << "data\n"; }
    const std::string d = dir.string() + "/";
    struct Case { std::string given; fs::path want; };
    for (const Case& c : {Case{d + "run\\data\\x.dat", dir / "run" / "data" / "x.dat"},       // Windows path, file there
                          Case{d + "run\\data\\y.out", dir / "run" / "data" / "y.out"},       // to write, its folder there
                          Case{d + "run\\data/x.dat", dir / "run" / "data" / "x.dat"},
                          Case{d + "back\\slash.kvc", dir / "back\\slash.kvc"},                // the file of that name
                          Case{d + "back\\slash.out", dir / "back\\slash.out"},                // to write beside it
                          Case{d + "plain.out", dir / "plain.out"}})
        EXPECT_EQ(LTCX_Files::To_Path(c.given), c.want) << c.given;
    EXPECT_EQ(LTCX_Files::To_Path("C:\\run\\x.dat").extension(), ".dat");
    fs::remove_all(dir);
}

// A temporary name beside its target keeps within the limit of a name
// whenever the target's own name fits, cut at a whole character.
TEST(OutputFile, TemporaryNamesOfLongTargetsKeepWithinTheLimitOfAName) {
    const fs::path dir = Scratch("long_names");
    fs::create_directories(dir);
    const std::string suffix = ".tmp12345_67";
    for (const std::string& name : {std::string(250, 'a') + ".kvc", std::string(255, 'b'), std::string(240, 'c'),
                                    std::string("x.out"), [] { std::string s; for (int k = 0; k < 127; ++k) s += "\xc3\xa9"; return s; }()}) {
        const fs::path target = dir / name;
        const fs::path temp = LTCX_Files::Suffixed_Name(target, suffix);
        EXPECT_EQ(temp.parent_path(), dir);
        const std::string t = temp.filename().string();
        EXPECT_LE(t.size(), 255u) << t;
        EXPECT_EQ(t.substr(t.size() - suffix.size()), suffix);
        if (name.size() + suffix.size() <= 255) EXPECT_EQ(t, name + suffix);
        else EXPECT_EQ(t.substr(0, t.size() - suffix.size()), name.substr(0, t.size() - suffix.size()));
        // Never half a character: the cut ends before a continuation byte.
        EXPECT_NE(static_cast<unsigned char>(name[t.size() - suffix.size()]) & 0xC0, 0x80) << t;
        // The whole road: the file is written under its name.
        LTCX_Files::Output_File out(target);
        ASSERT_TRUE(out) << out.Error();
        out.Stream() << "result\n";
        ASSERT_TRUE(out.Commit()) << out.Error();
        EXPECT_EQ(Slurp(target), "result\n");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5);
    fs::remove_all(dir);
}

TEST(Paths, NamesInAJobAreTakenFromTheJobsFolder) {
    // Windows paths whose folders are there (a backslash separates where
    // they are, see ABackslashSeparatesOnlyWhereTheFoldersAre).
    const fs::path dir = Scratch("job_names");
    fs::create_directories(dir / "a" / "sub");
    const std::string d = dir.string();
    struct Case {
        std::string job, name, want;
    } cases[] = {
        {"f/rutile.inp", "rutile.fou", "f/rutile.fou"},
        {"a/b/job.lcf", "../obs/gr.dat", "a/b/../obs/gr.dat"},
        {d + "/a\\job.red", "sub\\x.hkl", d + "/a/sub/x.hkl"},  // either separator, in both
        {"job.red", "x.hkl", "x.hkl"},                  // a job of the current folder
        {"f/job.inp", "/data/x.fou", "/data/x.fou"},    // absolute: as given
        {"f/job.inp", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LTCX_Files::Beside_Job(c.job, c.name), c.want) << c.job << " " << c.name;
        // Written back into the job, a relative name reads as it did.
        if (!fs::path(c.name).is_absolute()) {
            EXPECT_EQ(LTCX_Files::Beside_Job(c.job, LTCX_Files::As_Named_In_Job(c.job, c.want)), c.want)
                << c.job << " " << c.name;
        }
    }
    fs::remove_all(dir);
    EXPECT_EQ(LTCX_Files::As_Named_In_Job("f/job.kvc", "g/x.dat"), "g/x.dat");  // another folder: as it is
    EXPECT_EQ(LTCX_Files::As_Named_In_Job("/job.kvc", "/x.dat"), "x.dat");
}

// A scene file read from its own folder names the files of the run beside it
// by their names alone, whatever folder the run was started from.
TEST(Paths, NamesInASceneAreTakenFromTheScenesFolder) {
    const std::string here = fs::current_path().string();
    const fs::path dir = Scratch("scene_names");
    fs::create_directories(dir / "a" / "b");
    const std::string d = dir.string();
    struct Case {
        std::string scene, file, want;
    } cases[] = {
        {"job.vesta", "job.cif", "job.cif"},
        {"./job.vesta", "job.cif", "job.cif"},
        {"my scans/2026.00/job.x/job.vesta", "my scans/2026.00/job.x/job.cif", "job.cif"},
        {d + "/a\\b\\job.vesta", d + "/a/b\\job.pgrid", "job.pgrid"},   // a Windows path, its folders there
        {"/data/job/x.vesta", "/data/job/x.cif", "x.cif"},
        {here + "/a/x.vesta", "a/x.cif", "x.cif"},           // one named whole, the other not
        {"a/x.vesta", "a/maps/x.pgrid", "maps/x.pgrid"},      // below the scene's folder
        {"a/x.vesta", "b/x.cif", here + "/b/x.cif"},          // another folder: whole
        {"a/x.vesta", "/data/x.cif", "/data/x.cif"},
        {"a/x.vesta", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LTCX_Files::To_Path(LTCX_Files::Named_From(c.scene, c.file)), LTCX_Files::To_Path(c.want))
            << c.scene << " " << c.file;
    fs::remove_all(dir);
}

TEST(OutputFile, CommitReplacesTheTargetWhole) {
    const fs::path target = Scratch("replace.out");
    { std::ofstream(target) << "old contents\n"; }
    {
        LTCX_Files::Output_File out(target);
        ASSERT_TRUE(out);
        out.Stream() << "new contents\n";
        EXPECT_EQ(Slurp(target), "old contents\n");  // untouched until the commit
        ASSERT_TRUE(out.Commit()) << out.Error();
    }
    EXPECT_EQ(Slurp(target), "new contents\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    fs::remove_all(target.parent_path());
}

TEST(OutputFile, AnAbandonedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path target = Scratch("keep.out");
    { std::ofstream(target) << "precious\n"; }
    {
        LTCX_Files::Output_File out(target);
        out.Stream() << "half a file";
        // the run fails here: no commit
    }
    EXPECT_EQ(Slurp(target), "precious\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    fs::remove_all(target.parent_path());
}

// In a shared folder another user may plant a link where the temporary
// file will be: it is passed over, and the file it points to is untouched.
TEST(OutputFile, ALinkPlantedUnderTheTemporaryNameIsNeverWrittenThrough) {
    const fs::path target = Scratch("shared.out"), victim = Scratch("victim.txt");
    { std::ofstream(victim) << "someone else's\n"; }
    // The next temporaries of this process: the counter runs from here.
    for (int k = 0; k < 200; ++k) {
        fs::path planted = target;
        planted += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(k);
        std::error_code ec;
        fs::create_symlink(victim, planted, ec);
    }
    {
        LTCX_Files::Output_File out(target);
        if (out) {
            out.Stream() << "mine\n";
            EXPECT_TRUE(out.Commit()) << out.Error();
            EXPECT_EQ(Slurp(target), "mine\n");
        }
    }
    EXPECT_EQ(Slurp(victim), "someone else's\n");
    EXPECT_TRUE(fs::exists(victim));
    fs::remove_all(target.parent_path());
}

// A file each run adds to: kept and added to when it is the run's own,
// made with the umask's mode when missing, a link at its name replaced
// (the file it names untouched), a folder or a pipe there refused.
TEST(AppendToFile, AddsToItsOwnFileAndNeverThroughALink) {
    const fs::path dir = Scratch("").parent_path(), victim = dir / "victim.txt";
    enum class At { Nothing, Own_File, Link, Dangling_Link, Folder, Pipe };
    const struct Case {
        At at;
        bool ok;
        const char* after;  // the file's content after two additions
    } cases[] = {{At::Nothing, true, "one\ntwo\n"},     {At::Own_File, true, "old\none\ntwo\n"},
                 {At::Link, true, "one\ntwo\n"},        {At::Dangling_Link, true, "one\ntwo\n"},
                 {At::Folder, false, nullptr},          {At::Pipe, false, nullptr}};
    const mode_t old_mask = ::umask(027);
    for (const Case& c : cases) {
        const fs::path file = dir / "spectrel.log";
        fs::remove_all(file);
        { std::ofstream(victim) << "someone else's\n"; }
        switch (c.at) {
        case At::Nothing: break;
        case At::Own_File: std::ofstream(file) << "old\n"; break;
        case At::Link: fs::create_symlink(victim, file); break;
        case At::Dangling_Link: fs::create_symlink(dir / "nowhere" / "x", file); break;
        case At::Folder: fs::create_directory(file); break;
        case At::Pipe: ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); break;
        }
        std::string error;
        const bool first = LTCX_Files::Append_To_File(file, "one\n", error);
        EXPECT_EQ(first, c.ok) << int(c.at) << ": " << error;
        if (c.ok) {
            EXPECT_TRUE(LTCX_Files::Append_To_File(file, "two\n", error)) << error;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << int(c.at);
            EXPECT_EQ(Slurp(file), c.after) << int(c.at);
            if (c.at != At::Own_File) {
                EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            }
        } else {
            EXPECT_NE(error.find(LTCX_Files::Whole_Path(file.string())), std::string::npos) << error;
            EXPECT_NE(error.find('('), std::string::npos) << error;  // with the reason
        }
        EXPECT_EQ(Slurp(victim), "someone else's\n") << int(c.at);
        EXPECT_FALSE(fs::exists(dir / "nowhere")) << int(c.at);
    }
    ::umask(old_mask);
    fs::remove_all(dir);
}

// Each scratch folder is made anew, empty and of this run alone, and goes
// with all it holds.
TEST(ScratchFolder, FreshEmptyFoldersThatGoWithTheirContents) {
    fs::path first_path;
    {
        const LTCX_Files::Scratch_Folder first("korvel_scratch_test"), second("korvel_scratch_test");
        ASSERT_FALSE(first.Path().empty());
        ASSERT_FALSE(second.Path().empty());
        EXPECT_NE(first.Path(), second.Path());
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(first.Path())));
        EXPECT_TRUE(fs::is_empty(first.Path()));
        EXPECT_EQ(first.Path().parent_path(), fs::temp_directory_path());
        { std::ofstream(first.Path() / "numor.dat") << "1 2 3\n"; }
        first_path = first.Path();
    }
    EXPECT_FALSE(fs::exists(first_path));
}

// A name given for a job: the extension added where it has none, or where
// the points were the code's own (x.300K for x.300K.lcf).
TEST(JobFileNamed, PointsInsideTheCodeStay) {
    const LTCX_Files::Scratch_Folder scratch("korvel_job_names_test");
    const fs::path here = fs::current_path();
    fs::current_path(scratch.Path());
    fs::create_directories("run.2026");
    for (const char* f : {"x.300K.lcf", "y.lcf", "y.cif", "run.2026/z.lcf"}) std::ofstream(f) << "x\n";
    struct Case { const char* given; const char* file; };
    for (const Case& c : {Case{"x.300K", "x.300K.lcf"}, Case{"x.300K.lcf", "x.300K.lcf"}, Case{"y", "y.lcf"},
                          Case{"y.cif", "y.cif"}, Case{"x.10K", "x.10K"}, Case{"new", "new.lcf"},
                          Case{"run.2026/z", "run.2026/z.lcf"}, Case{"", ""}})
        EXPECT_EQ(LTCX_Files::Job_File_Named(c.given, ".lcf"), c.file) << c.given;
    fs::current_path(here);
}

// A refusal names the file by its whole path and gives the system's reason
// (a relative name alone does not tell which folder refused).
TEST(OutputFile, UnwritableFolderIsReportedWithPathAndReason) {
    const LTCX_Files::Scratch_Folder scratch("korvel_refusals_test");
    const fs::path folder = scratch.Path();
    { std::ofstream(folder / "plain.txt") << "x\n"; }
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    struct Case { std::string target, whole, reason; };
    for (const Case& c : {Case{"/nonexistent_korvel_dir/x.out", "/nonexistent_korvel_dir/x.out", "No such file or directory"},
                          Case{"no folder here/x.out", (folder / "no folder here" / "x.out").string(), "No such file or directory"},
                          Case{"plain.txt/x.out", (folder / "plain.txt" / "x.out").string(), "Not a directory"}}) {
        LTCX_Files::Output_File out(c.target);
        EXPECT_FALSE(out) << c.target;
        EXPECT_FALSE(out.Commit());
        EXPECT_EQ(out.Error(), "Cannot write " + c.whole + " (" + c.reason + ")");
    }
    fs::current_path(here);
}

// A write refused while the text is streamed (a full disk, here a limit on
// the file's size): the stream keeps no errno, yet the refusal gives the
// system's reason, and the file it would have replaced stays whole.
TEST(OutputFile, AWriteRefusedWhileStreamingGivesTheReason) {
    const fs::path target = Scratch("limited.out");
    { std::ofstream(target) << "old\n"; }
    bool committed = true;
    std::string error, reason;
    {
        const LTCX_Testing::File_Size_Limit limit(8192);
        ASSERT_TRUE(limit.Held());
        LTCX_Files::Output_File out(target);
        if (out) out.Stream() << std::string(100000, 'x') << '\n';
        committed = out.Commit();
        error = out.Error(), reason = out.Reason();
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(reason, std::generic_category().message(EFBIG));
    EXPECT_NE(error.find(fs::absolute(target).string() + " (" + reason + ")"), std::string::npos) << error;
    EXPECT_EQ(Slurp(target), "old\n");
    fs::remove(target);
}

// Handing the written part to the disk early changes neither the file nor
// what an abandoned write leaves behind, and keeps no descriptor open.
TEST(OutputFile, EarlyWriteOutKeepsTheRules) {
    auto open_descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = open_descriptors();
    const fs::path target = Scratch("early.out");
    { std::ofstream(target) << "old\n"; }
    {
        LTCX_Files::Output_File out(target);
        out.Stream() << std::string(100000, 'a') << '\n';
        out.Start_Write_Out();
        out.Stream() << "end\n";
        out.Start_Write_Out();
        EXPECT_EQ(Slurp(target), "old\n");
        ASSERT_TRUE(out.Commit()) << out.Error();
        out.Start_Write_Out();  // nothing left to write out
    }
    EXPECT_EQ(Slurp(target), std::string(100000, 'a') + "\nend\n");
    {
        LTCX_Files::Output_File out(target);
        out.Stream() << "half";
        out.Start_Write_Out();
    }
    EXPECT_EQ(Slurp(target), std::string(100000, 'a') + "\nend\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(open_descriptors(), before);
    fs::remove_all(target.parent_path());
}

TEST(CopySafely, ReplacesWholeAndLeavesNoTemporary) {
    const fs::path from = Scratch("copy_from.kvc"), to = Scratch("copy_from.kvc.old");
    { std::ofstream(from, std::ios::binary) << "new text\n"; }
    { std::ofstream(to) << "an older backup, longer than the new text\n"; }
    std::string error;
    ASSERT_TRUE(LTCX_Files::Copy_Safely(from, to, error)) << error;
    EXPECT_EQ(Slurp(to), Slurp(from));
    // An empty file copies to an empty file.
    { std::ofstream(from, std::ios::trunc); }
    ASSERT_TRUE(LTCX_Files::Copy_Safely(from, to, error)) << error;
    EXPECT_EQ(fs::file_size(to), 0u);
    int others = 0;
    for (const auto& e : fs::directory_iterator(to.parent_path()))
        others += e.path().filename().string().rfind("copy_from.kvc.old.tmp", 0) == 0;
    EXPECT_EQ(others, 0);
}

TEST(CopySafely, FailuresLeaveTheTargetAsItWas) {
    const fs::path from = Scratch("copy_src.txt"), folder = Scratch("copy_folder.old");
    { std::ofstream(from) << "text\n"; }
    fs::create_directories(folder);
    std::string error;
    EXPECT_FALSE(LTCX_Files::Copy_Safely(from, folder, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    const fs::path kept = Scratch("copy_kept.old");
    { std::ofstream(kept) << "kept\n"; }
    EXPECT_FALSE(LTCX_Files::Copy_Safely(Scratch("no_such_file"), kept, error));
    EXPECT_EQ(Slurp(kept), "kept\n");
}

namespace {

// The system's calls, each noted in order with what the file then held.
struct Noted_Disk : LTCX_Files::Disk_Calls {
    std::vector<std::string> calls;
    bool fail_flush = false;
    bool Flush_File(const fs::path& file) override {
        calls.push_back("flush " + file.filename().string() + " holding " + Slurp(file));
        if (fail_flush) {
            errno = EIO;
            return false;
        }
        return Disk_Calls::Flush_File(file);
    }
    void Rename(const fs::path& from, const fs::path& to, std::error_code& ec) override {
        calls.push_back("rename " + from.filename().string() + " to " + to.filename().string());
        Disk_Calls::Rename(from, to, ec);
    }
    void Flush_Folder(const fs::path& folder) override {
        calls.push_back("flush folder " + folder.filename().string());
        Disk_Calls::Flush_Folder(folder);
    }
};

}  // namespace

// The whole new file is on the disk before its name replaces the old one,
// and the folder's new entry after: a crash of the system in between keeps
// the old file, never an empty one.
TEST(OutputFile, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    const fs::path target = Scratch("flushed.out");
    const std::string folder = target.parent_path().filename().string();
    for (const bool copy : {false, true}) {
        Noted_Disk disk;
        std::string temp;
        if (copy) {
            const fs::path from = Scratch("flushed.src");
            { std::ofstream(from) << "copied text\n"; }
            std::string error;
            ASSERT_TRUE(LTCX_Files::Copy_Safely(from, target, error, disk)) << error;
            fs::remove(from);
        } else {
            LTCX_Files::Output_File out(target, disk);
            out.Stream() << "new text\n";  // still in the stream's buffer
            ASSERT_TRUE(out.Commit()) << out.Error();
        }
        const std::string text = copy ? "copied text\n" : "new text\n";
        ASSERT_EQ(disk.calls.size(), 3u) << testing::PrintToString(disk.calls);
        const std::string first = disk.calls[0];
        ASSERT_EQ(first.rfind("flush flushed.out.tmp", 0), 0u) << first;
        temp = first.substr(6, first.find(' ', 6) - 6);
        EXPECT_EQ(first, "flush " + temp + " holding " + text);
        EXPECT_EQ(disk.calls[1], "rename " + temp + " to flushed.out");
        EXPECT_EQ(disk.calls[2], "flush folder " + folder);
        EXPECT_EQ(Slurp(target), text);
    }
    // A flush the disk refuses: the old file stays and no temporary is left.
    Noted_Disk failing;
    failing.fail_flush = true;
    {
        LTCX_Files::Output_File out(target, failing);
        out.Stream() << "lost\n";
        EXPECT_FALSE(out.Commit());
        EXPECT_NE(out.Error().find("flushed.out"), std::string::npos) << out.Error();
    }
    EXPECT_EQ(failing.calls.size(), 1u);
    EXPECT_EQ(Slurp(target), "copied text\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
    fs::remove_all(target.parent_path());
}

// A replaced file keeps its mode (a private file stays private), a new one
// takes what the umask leaves, a copy the mode of what it copies, and a link
// at the target lends nothing: the file takes its place, the file it named
// is untouched.
TEST(OutputFile, TheNewFileTakesTheModeOfTheOneItReplaces) {
    const fs::path dir = Scratch("modes");
    fs::create_directories(dir);
    const mode_t umask_kept = ::umask(022);
    auto mode = [](const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    auto write = [](const fs::path& p, const std::string& text) {
        LTCX_Files::Output_File out(p);
        out.Stream() << text;
        EXPECT_TRUE(out.Commit()) << out.Error();
    };
    struct Case { const char* name; int before; mode_t umask; mode_t after; };
    for (const Case& c : {Case{"private.kvc", 0600, 022, 0600}, Case{"group.kvc", 0640, 077, 0640},
                          Case{"readonly.kvc", 0444, 022, 0444}, Case{"open.kvc", 0666, 077, 0666},
                          Case{"new.kvc", -1, 022, 0644}, Case{"new_private.kvc", -1, 077, 0600}}) {
        const fs::path p = dir / c.name;
        if (c.before >= 0) {
            { std::ofstream(p) << "old\n"; }
            fs::permissions(p, fs::perms(c.before));
        }
        ::umask(c.umask);
        write(p, "new\n");
        EXPECT_EQ(mode(p), c.after) << c.name;
        EXPECT_EQ(Slurp(p), "new\n") << c.name;
        // Its backup, as a control file's .kvc.old is made: the mode of the file copied.
        std::string why;
        ASSERT_TRUE(LTCX_Files::Copy_Safely(p, LTCX_Files::Backup_Name(p), why)) << why;
        EXPECT_EQ(mode(LTCX_Files::Backup_Name(p)), c.after) << c.name;
        // And once more over that backup: it stays as it is.
        ASSERT_TRUE(LTCX_Files::Copy_Safely(p, LTCX_Files::Backup_Name(p), why)) << why;
        EXPECT_EQ(mode(LTCX_Files::Backup_Name(p)), c.after) << c.name;
    }
    ::umask(022);
    const fs::path victim = dir / "victim.txt", planted = dir / "planted.out";
    { std::ofstream(victim) << "someone else's\n"; }
    fs::permissions(victim, fs::perms(0600));
    fs::create_symlink(victim, planted);
    write(planted, "mine\n");
    EXPECT_FALSE(fs::is_symlink(planted));
    EXPECT_EQ(mode(planted), 0644u);
    EXPECT_EQ(Slurp(victim), "someone else's\n");
    EXPECT_EQ(mode(victim), 0600u);
    ::umask(umask_kept);
    fs::remove_all(dir);
}

// A backup's name is the whole name and ".old": a name too long for the
// folder is refused with its reason, never cut into another file's.
TEST(CopySafely, ABackupNameIsNeverCut) {
    const fs::path dir = Scratch("backup_names");
    fs::create_directories(dir);
    const fs::path kvc = dir / (std::string(251, 'j') + ".kvc"), kvw = dir / (std::string(251, 'j') + ".kvw");
    for (const fs::path& p : {kvc, kvw}) std::ofstream(p) << p.extension().string() << '\n';
    EXPECT_EQ(LTCX_Files::Backup_Name(kvc).filename().string(), kvc.filename().string() + ".old");
    std::string why;
    EXPECT_FALSE(LTCX_Files::Copy_Safely(kvc, LTCX_Files::Backup_Name(kvc), why));
    EXPECT_NE(why.find("(File name too long)"), std::string::npos) << why;
    const fs::path fits = dir / (std::string(240, 'k') + ".kvc");
    { std::ofstream(fits) << "kvc\n"; }
    ASSERT_TRUE(LTCX_Files::Copy_Safely(fits, LTCX_Files::Backup_Name(fits), why)) << why;
    EXPECT_EQ(Slurp(dir / (std::string(240, 'k') + ".kvc.old")), "kvc\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
    fs::remove_all(dir);
}

// One run of a job at a time: a second lock of the job is refused, naming
// it; the lock goes with its holder, whether released or killed, and a lock
// file left behind blocks nothing.
TEST(JobLock, OneRunOfAJobAtATime) {
    const fs::path job = Scratch("job.kvc");
    { std::ofstream(job) << "control file\n"; }
    fs::path lock_file = job;
    lock_file += ".lock";
    {
        LTCX_Files::Job_Lock first(job);
        ASSERT_TRUE(first.Held()) << first.Error();
        LTCX_Files::Job_Lock second(job);
        EXPECT_FALSE(second.Held());
        EXPECT_EQ(second.Error(), "The job " + fs::absolute(job).string() + " is being run by another program (its lock " +
                                      fs::absolute(lock_file).string() + " is held): this run is refused, the job's files are left to it");
    }
    EXPECT_FALSE(fs::exists(lock_file));
    // A holder killed: its lock file stays and is taken by the next run.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LTCX_Files::Job_Lock held(job);
        const char said = held.Held() ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]), ::close(ready[1]);
    EXPECT_EQ(said, 'y');
    EXPECT_FALSE(LTCX_Files::Job_Lock(job).Held());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(fs::exists(lock_file));
    LTCX_Files::Job_Lock after(job);
    EXPECT_TRUE(after.Held()) << after.Error();
    // Never through a link planted at the lock's name.
    fs::remove_all(job.parent_path());
    fs::create_directories(job.parent_path());
    const fs::path victim = Scratch("victim.txt");
    { std::ofstream(victim) << "someone else's\n"; }
    fs::create_symlink(victim, lock_file);
    LTCX_Files::Job_Lock linked(job);
    EXPECT_FALSE(linked.Held());
    EXPECT_NE(linked.Error().find(lock_file.filename().string() + " is a link, not a lock file"), std::string::npos)
        << linked.Error();
    EXPECT_EQ(Slurp(victim), "someone else's\n");
    fs::remove_all(job.parent_path());
}

// A watched file grows under <target>.tmp, where a user may follow it, and
// takes its name at the commit; a link planted under that name is removed,
// never written through; a name that would have to be cut is not used (it
// would be another file's).
TEST(OutputFile, AWatchedFileGrowsUnderItsTemporaryName) {
    const fs::path dir = Scratch("watched");
    fs::create_directories(dir);
    const fs::path listing = dir / "job.out", victim = dir / "victim.txt";
    { std::ofstream(listing) << "the last run's listing\n"; }
    { std::ofstream(victim) << "someone else's\n"; }
    fs::create_symlink(victim, dir / "job.out.tmp");
    {
        LTCX_Files::Output_File out(listing, LTCX_Files::System_Disk(), {}, true);
        ASSERT_TRUE(out) << out.Error();
        out.Stream() << "cycle 1\n" << std::flush;
        EXPECT_EQ(out.Temporary(), dir / "job.out.tmp");
        EXPECT_EQ(Slurp(dir / "job.out.tmp"), "cycle 1\n");
        EXPECT_EQ(Slurp(listing), "the last run's listing\n");
        ASSERT_TRUE(out.Commit()) << out.Error();
    }
    EXPECT_EQ(Slurp(listing), "cycle 1\n");
    EXPECT_EQ(Slurp(victim), "someone else's\n");
    EXPECT_FALSE(fs::exists(dir / "job.out.tmp"));
    const fs::path out_name = dir / (std::string(251, 'c') + ".out"), sum_name = dir / (std::string(251, 'c') + ".sum");
    LTCX_Files::Output_File out(out_name, LTCX_Files::System_Disk(), {}, true);
    LTCX_Files::Output_File sum(sum_name, LTCX_Files::System_Disk(), {}, true);
    ASSERT_TRUE(out && sum);
    EXPECT_NE(out.Temporary(), sum.Temporary());
    out.Stream() << "listing\n";
    sum.Stream() << "summary\n";
    ASSERT_TRUE(out.Commit() && sum.Commit());
    EXPECT_EQ(Slurp(out_name), "listing\n");
    EXPECT_EQ(Slurp(sum_name), "summary\n");
    fs::remove_all(dir);
}
