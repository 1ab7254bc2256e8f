/*
 * Checks how a path is judged before it is read as text: Not_Text returns an empty string for a
 * readable text and otherwise says what the path is. Refusal turns that into a sentence with the
 * file name, and Missing_Or_Kind puts the caller's words in place of it when nothing is there. The
 * tests plant each kind of file in a scratch place and remove it afterwards.
 */
#include "math/text_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "math/tests/file_kinds.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

namespace fs = std::filesystem;
using namespace LTCX_Testing;

TEST(TextFiles, EachKindThatIsNoTextIsNamedAsWhatItIs) {
    const fs::path dir = Scratch_Path("text_files");
    fs::create_directories(dir);
    const fs::path file = dir / "job.txt";
    for (const File_Kind_Row& row : File_Kinds()) {
        SCOPED_TRACE(row.name);
        // Where the file system keeps no holes a sparse file cannot be made, so its row is
        // skipped.
        if (row.kind == File_Kind::Sparse && !Holes_Kept(dir)) continue;
        Plant_File_Kind(file, row.kind, "TITLE x\nCELL 5 5 5 90 90 90\n");
        const std::string why = LTCX_Text_Files::Refusal(file.string());
        // Searching backwards from position 0 can match only at the start, so the sentence must
        // begin with the full path.
        EXPECT_EQ(why.rfind("The file " + file.string() + " ", 0), 0u) << why;
        EXPECT_NE(why.find(row.said), std::string::npos) << why;
    }
    // The empty file where a reader takes it, and the kinds beyond the table.
    Plant_File_Kind(file, File_Kind::Empty, "");
    // The second argument lets an empty file pass.
    EXPECT_EQ(LTCX_Text_Files::Not_Text(file, true), "");
    fs::remove(file);
    EXPECT_EQ(LTCX_Text_Files::Not_Text(file), "is not there");
    EXPECT_EQ(LTCX_Text_Files::Missing_Or_Kind(file, "does not exist!"), "does not exist!");
    fs::create_symlink(dir / "nothing", file);
    EXPECT_EQ(LTCX_Text_Files::Not_Text(file), "is a link to nothing");
    // A link to nothing counts as missing here, although Not_Text tells it apart from an absent
    // file.
    EXPECT_EQ(LTCX_Text_Files::Missing_Or_Kind(file, "does not exist!"), "does not exist!");
    fs::remove(file);
    // A folder or a device is never said to be missing.
    Plant_File_Kind(file, File_Kind::Folder, "");
    EXPECT_EQ(LTCX_Text_Files::Missing_Or_Kind(file, "does not exist!"), "is a folder");
    Plant_File_Kind(file, File_Kind::Dev_Zero, "");
    EXPECT_EQ(LTCX_Text_Files::Missing_Or_Kind(file, "does not exist!"), "is a device");
    fs::remove(file);
    // Opening a pipe for reading waits for a writer, and none comes here, so the kind must be
    // found without such an open or the test hangs.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(LTCX_Text_Files::Not_Text(file), "is a named pipe");
    fs::remove(file);
    // A sparse file's hole is named by its byte, after the text.
    if (Holes_Kept(dir)) {
        Plant_File_Kind(file, File_Kind::Sparse, std::string(5000, 'x'));
        const std::string sparse = LTCX_Text_Files::Not_Text(file);
        // The byte number is not compared, because a hole starts where the file system's blocks
        // allow it.
        EXPECT_EQ(sparse.rfind("holds no text from byte ", 0), 0u) << sparse;
        EXPECT_NE(sparse.find(" on (a sparse file)"), std::string::npos) << sparse;
    }
    fs::remove_all(dir);
}

TEST(TextFiles, PlainTextInAnyEncodingButUtf16Reads) {
    const fs::path file = Scratch_Path("plain.txt");
    // A NUL inside a line is left to the readers, which name that line.
    for (const std::string& text : {std::string("x"), std::string("TITLE x\r\n"), std::string("\xEF\xBB\xBFTITLE x\n"),
                                    std::string("Ren\xE9 \xB5m\n"), std::string("a\0b", 3), std::string(4, '\0')}) {
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before it is judged. Binary mode keeps them as given.
        std::ofstream(file, std::ios::binary) << text;
        EXPECT_EQ(LTCX_Text_Files::Not_Text(file), "") << text;
    }
    // Either byte order mark is enough, even with no text after it. Without one, zeros must
    // alternate with letters over more than a single pair: T and one zero do not suffice, nor do
    // two zeros in a row.
    struct Case { std::string bytes; bool utf16; };
    for (const Case& c : {Case{"\xFF\xFEx", true}, Case{"\xFE\xFF", true}, Case{std::string("T\0I\0T\0L\0", 8), true},
                          Case{std::string("\0T\0I\0T\0L", 8), true}, Case{std::string("T\0", 2), false},
                          Case{std::string("TI\0\0", 4), false}, Case{"TITLE", false}})
        EXPECT_EQ(LTCX_Text_Files::Utf16_Start(c.bytes), c.utf16) << c.bytes;
    fs::remove(file);
}

}  // namespace
