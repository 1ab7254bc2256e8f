#include "math/files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path Scratch(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("korvel_files_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

}  // namespace

TEST(Paths, BothSeparatorsAreAccepted) {
    EXPECT_EQ(LTCX_Files::To_Path("run\\data\\x.dat"), fs::path("run/data/x.dat"));
    EXPECT_EQ(LTCX_Files::To_Path("run\\data/x.dat").filename(), "x.dat");
    EXPECT_EQ(LTCX_Files::To_Path("C:\\run\\x.dat").extension(), ".dat");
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

TEST(OutputFile, UnwritableFolderIsReported) {
    LTCX_Files::Output_File out("/nonexistent_korvel_dir/x.out");
    EXPECT_FALSE(out);
    EXPECT_FALSE(out.Commit());
    EXPECT_NE(out.Error().find("x.out"), std::string::npos);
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
