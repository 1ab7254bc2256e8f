/*
 * Checks directory lookup against a real scratch tree, and the date and time text against fixed
 * and current moments. The fixture builds the tree before its test and removes it afterwards. A
 * fixed moment allows the exact text to be compared, while the clock allows only ranges and column
 * positions.
 */
#include "math/directory_time.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "math/tests/process_scratch.hpp"

namespace fs = std::filesystem;

namespace {

// A scratch tree: <tmp>/korvel_dir_test_<pid>/{instr data/,file.txt}
class DirectoryExists : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = LTCX_Testing::Scratch_Path("korvel_dir_test");
        // Creates the root along with the nested folders. This must come before the file, since
        // ofstream makes no directories.
        fs::create_directories(root_ / "instr data" / "d20");
        std::ofstream(root_ / "file.txt") << "x\n";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw for a file system error, so a failed clean-up does
        // not fail the test.
        fs::remove_all(root_, ec);
    }
    std::string Root() const { return root_.string(); }
    fs::path root_;
};

}  // namespace

TEST_F(DirectoryExists, DirectoriesAreFoundWithEitherSeparator) {
    struct Case {
        std::string name;
        bool exists;
    };
    const std::string r = Root();
    // Outside Windows a backslash is an ordinary character in a file name, so those rows hold
    // there only if Directory_Exists treats it as a separator. Blanks are dropped at the end but
    // kept inside "instr data".
    const Case cases[] = {
        {r, true},
        {r + "/", true},
        {r + "\\", true},  // a name ending in a backslash, as Windows users type it
        {r + "/instr data", true},
        {r + "\\instr data\\d20", true},
        {r + "/instr data\\d20/", true},
        {r + "/instr data/d20   ", true},  // trailing blanks of a fixed-length text
        {r + "/file.txt", false},          // a file is not a directory
        {r + "/file.txt/", false},
        {r + "/missing", false},
        {r + "\\missing\\", false},
        {"", false},
        {"      ", false},
    };
    // The quotes make trailing blanks visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(Directory_Exists(c.name), c.exists) << "'" << c.name << "'";
}

TEST(DateTime, ListingLineAndStampText) {
    // Day and month differ, so the expected 05/03 proves that the day comes first.
    const Date_Time when{2024, 3, 5, 9, 7, 3, 250};
    std::ostringstream out;
    std::string stamp(40, ' ');
    Write_Date_Time(when, &out, &stamp);
    EXPECT_EQ(out.str(), "\n => Date: 05/03/2024  Time: 09:07:03.250\n");
    EXPECT_EQ(stamp, "#   Date: 05/03/2024  Time: 09:07:03.250");

    // The stamp keeps the length its caller gave it: 20 characters cut the text after the date,
    // and 45 leave five blanks in place of the old x's.
    std::string short_stamp(20, ' '), long_stamp(45, 'x');
    Write_Date_Time(when, nullptr, &short_stamp);
    EXPECT_EQ(short_stamp, "#   Date: 05/03/2024");
    Write_Date_Time(when, nullptr, &long_stamp);
    EXPECT_EQ(long_stamp, "#   Date: 05/03/2024  Time: 09:07:03.250     ");

    std::ostringstream late;
    Write_Date_Time(Date_Time{1999, 12, 31, 23, 59, 59, 999}, &late, nullptr);
    EXPECT_EQ(late.str(), "\n => Date: 31/12/1999  Time: 23:59:59.999\n");
}

TEST(DateTime, TheClockGivesAPlausibleStamp) {
    const Date_Time now = Current_Date_Time();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
    std::ostringstream out;
    std::string stamp(40, ' ');
    // This form reads the clock itself, so only the fixed parts of the text can be compared.
    Write_Date_Time(&out, &stamp);
    const std::string text = out.str();
    ASSERT_EQ(text.size(), 42u);  // empty line, 40 characters, line end
    EXPECT_EQ(text.substr(0, 11), "\n => Date: ");
    // One line end, 10 characters of label and 10 of date put the time label at position 21.
    EXPECT_EQ(text.substr(21, 8), "  Time: ");
    EXPECT_EQ(stamp.substr(0, 10), "#   Date: ");
    Write_Date_Time();  // reads the clock only
}
