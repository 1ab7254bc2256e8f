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
