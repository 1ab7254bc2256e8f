// The command line on the recording kit with fake readers: the format of
// every extension, the one-, two- and three-word forms, instrument codes,
// "last", command files, missing files and buffer lists.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace Spectrel {
namespace {

using Testing::Fixture;

// One session serves the whole table. The variant-flag checks at the end depend on that, because
// each call has to undo the flags that the call before it set.
TEST(Formats, EveryExtensionOfTheTable) {
    Fixture f("ext");
    // These three values are the ones expected for a.dat, a.uxd and a.prf in the table. Changing
    // one here means changing its row as well. Without such a setting, the command-line cases
    // below get format 1 for a .dat name.
    f.s.st.default_formats[0] = 4, f.s.st.default_formats[1] = 58, f.s.st.default_formats[2] = 102;
    const std::pair<const char*, int> table[] = {
        {"a.xy", 1},    {"a.int", 1},   {"a.sub", 2},   {"a.sim", 2},   {"a.dat", 4},  {"a.uxd", 58},
        {"a.dql", 9},   {"a.cpi", 12},  {"a.udf", 13},  {"a.jcp", 13},  {"a.csv", 13}, {"a.xrdml", 13},
        {"a.txt", 15},  {"a.asc", 15},  {"a.spc", 16},  {"a.tz1", 52},  {"a.mpd", 53}, {"a.00", 54},
        {"a.qtf", 100}, {"a.prf", 102}, {"a.pat", 103}, {"a.gra", 104}, {"a.cif", 105}, {"a.plg", 106},
        {"a.mic", 201}, {"a.whp", 202}, {"a.ass", 203}, {"a.sgf", -1},  {"a.xyy", -2}, {"a.seq", -10},
        {"a.buf", 998}, {"a.ipc", 999}, {"A.B.XY", 1},  {"run.XRDML  ", 13}, {"a.x", 999}};
    for (const auto& [name, format] : table) {
        // n starts again at 77, a value no row expects, so a name that left n untouched would fail
        // instead of passing on the previous row's result.
        int n = 77;
        get_numero_format(f.s, name, n);
        EXPECT_EQ(n, format) << name;
    }
    int n = 77;
    get_numero_format(f.s, "noextension", n);
    // A name without a dot leaves the caller's number as it was. Callers must therefore give n a
    // meaningful value first.
    EXPECT_EQ(n, 77);
    // Variant flags of a family: the one named set, its siblings cleared.
    get_numero_format(f.s, "a.uxd", n);
    EXPECT_TRUE(f.s.st.uxd && !f.s.st.dql);
    get_numero_format(f.s, "a.dql", n);
    EXPECT_TRUE(!f.s.st.uxd && f.s.st.dql);
    get_numero_format(f.s, "a.csv", n);
    EXPECT_TRUE(f.s.st.csv && !f.s.st.udf && !f.s.st.jcp && !f.s.st.xrdml);
    get_numero_format(f.s, "a.xrdml", n);
    EXPECT_TRUE(f.s.st.xrdml && !f.s.st.csv);
    get_numero_format(f.s, "a.asc", n);
    EXPECT_TRUE(f.s.st.asc && !f.s.st.txt);
    get_numero_format(f.s, "a.qtf", n);
    EXPECT_TRUE(f.s.st.qtf);
}

TEST(Formats, TestAndInstrumentCodes) {
    // The accepted and refused numbers sit on both sides of the group limits: 16 passes and 17
    // fails, 50 fails and 51 passes, 58 passes and 59 fails. 998 is accepted although 999, the
    // number for an unknown extension, is not.
    for (int ok : {-2, -1, 1, 16, 51, 58, 100, 106, 201, 204, 998}) EXPECT_TRUE(test_format(ok)) << ok;
    for (int no : {-10, 0, 17, 20, 50, 59, 99, 107, 200, 205, 999}) EXPECT_FALSE(test_format(no)) << no;
    const std::pair<int, int> codes[] = {{0, 2}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {8, 8},
                                         {9, 9}, {10, 1}, {11, 10}, {12, 11}, {13, 13}, {14, 14}};
    for (const auto& [code, format] : codes) EXPECT_EQ(Instrument_Format(code), format) << code;
    // Only the refusal by test_format is fixed for codes without a format. The number that
    // Instrument_Format returns for them is left open.
    for (int code : {2, 7, -1, 15}) EXPECT_FALSE(test_format(Instrument_Format(code))) << code;
}

// One command line and its expected outcome. An empty box selects the success checks, any other
// text the refusal checks. A current_pattern of 0 means that it is not checked.
struct Line_Case {
    const char* name;
    std::vector<std::string> words;  // "@" stands for the test folder
    int format;                      // 0: nothing read
    std::string box;                 // the message shown, "" none
    int current_pattern = 0;
};

TEST(Command_Line, TheForms) {
    const Line_Case cases[] = {
        {"one word", {"@/data.dat"}, 1, ""},
        {"one word keeps its case", {"@/DATA.XY"}, 1, ""},
        {"two words", {"@/data.dat", "3"}, 3, ""},
        {"instrument code", {"@/data.dat", "INSTRM=10"}, 1, ""},
        {"short instrument code", {"@/data.dat", "INSTR=0"}, 2, ""},
        {"code without format", {"@/data.dat", "INSTRM=2"}, 0, "! Erroneous Spectrel format number !"},
        {"code in lower case", {"@/data.dat", "instrm=10"}, 0, "! Problem in reading second command line argument !"},
        {"three words", {"@/data.dat", "3", "2"}, 3, "", 2},
        {"bad third word", {"@/data.dat", "3", "x"}, 0, "! Problem in reading third command line argument !"},
        {"format in no group", {"@/data.dat", "20"}, 0, "! Erroneous Spectrel format number !"},
        {"no extension", {"@/data"}, 0, "! No extension in the data file name !"},
        {"missing file", {"@/none.dat"}, 0, " does not exist in the current directory"},
        {"unknown extension", {"@/data.ipc"}, 0, "! Erroneous (or unknown) format in command line ! (format= 999)"},
        {"sequential file", {"@/data.seq"}, 0, "! Erroneous (or unknown) format in command line ! (format= -10)"},
        {"a word beginning with last", {"@/lastrun.dat"}, 1, ""},
    };
    // Each case gets its own fixture, so flags, patterns and message boxes from one line cannot
    // satisfy or spoil the checks of the next.
    for (const Line_Case& c : cases) {
        Fixture f("cmdline");
        f.Fake_All();
        f.Fake_Reader();
        // The files named in the refused cases exist too, apart from none.dat. "data" and
        // "data.ipc" thus reach the extension and format checks instead of stopping at the
        // missing-file message.
        for (const char* n : {"data.dat", "DATA.XY", "data.ipc", "data.seq", "lastrun.dat", "data"}) f.Write(n, "1 2\n");
        std::vector<std::string> words;
        // "@/data.dat" becomes the test folder followed by "/data.dat"; words such as "3" or
        // "INSTR=0" pass through unchanged.
        for (std::string w : c.words) words.push_back(w[0] == '@' ? f.dir.string() + w.substr(1) : w);
        ligne_commande(f.s, words);
        const auto boxes = f.Boxes();
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << c.name << ": " << (boxes.empty() ? "" : boxes[0]);
            EXPECT_EQ(f.s.st.format_number, c.format) << c.name;
            EXPECT_EQ(f.s.st.nb_patterns, 1) << c.name;
            // The name is compared exactly as typed, so DATA.XY must not be stored in lower case
            // even though its extension is recognised in any case.
            EXPECT_EQ(f.s.st.file_name, words[0]) << c.name;
            EXPECT_EQ(f.s.st.command_file_names[101], words[0]) << c.name;
            EXPECT_TRUE(f.s.st.command_line_mode) << c.name;
            // The window opened on the plot.
            EXPECT_NE(std::find(f.calls.begin(), f.calls.end(), "dessin"), f.calls.end()) << c.name;
        } else {
            // The assertion guards boxes[0] below. It also demands a single message, so a refusal
            // that went on to report a second error would fail.
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            // The expected text is searched for inside the message, since the missing-file message
            // has more in it than the part given in the table.
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << c.name << ": " << boxes[0];
            // A refused line must leave the session as if no command line had been given: the mode
            // off and no pattern counted.
            EXPECT_FALSE(f.s.st.command_line_mode) << c.name;
            EXPECT_EQ(f.s.st.nb_patterns, 0) << c.name;
        }
        if (c.current_pattern) {
            EXPECT_EQ(f.s.st.current_pattern, c.current_pattern) << c.name;
        }
    }
}

TEST(Command_Line, BlankLineLastAndCommandFiles) {
    {
        Fixture f("blank");
        ligne_commande(f.s, {});
        EXPECT_FALSE(f.s.st.command_line_mode);
        // A word made only of blanks counts as no command line, just like the empty list above.
        ligne_commande(f.s, {"   "});
        EXPECT_FALSE(f.s.st.command_line_mode);
    }
    for (const char* word : {"last", "LAST", "last.sgf"}) {
        Fixture f("last");
        f.Fake_All();
        // The fake leaves the state of a successful read, two patterns and read_ok, so the "x"
        // written to last.sgf is never parsed.
        f.Fake("lecture_fichier_sgf", [](Session& s, std::string_view) {
            s.st.nb_patterns = 2;
            s.st.read_ok = true;
        });
        f.Write("last.sgf", "x\n");
        ligne_commande(f.s, {word});
        // The word carries no folder, yet all three spellings must resolve to the full path of
        // last.sgf in the test folder.
        EXPECT_EQ(f.s.st.file_name, (f.dir / "last.sgf").string()) << word;
        EXPECT_EQ(f.s.st.sgf_file_name, f.s.st.file_name) << word;
        // The reader has to be the first recorded call, ahead of any drawing.
        EXPECT_EQ(f.calls.front(), "lecture_fichier_sgf(SGF)") << word;
    }
    {
        // Any case and any length of the command-file extension.
        Fixture f("cmdfile");
        f.Fake_All();
        f.s.st.command_file_extension = ".spcmd";
        // The name contains a blank and its extension is in capitals, while the configured one is
        // in lower case. The path is passed as a single word, so the blank does not split it.
        const std::string path = f.Write("My Run.SPCMD", "RESET\n");
        f.Fake("reinitialisation");
        ligne_commande(f.s, {path});
        // This fails only when command_line_mode is on while command_file_mode is off, that is,
        // when the file was taken for a data file.
        EXPECT_TRUE(f.s.st.command_file_mode || !f.s.st.command_line_mode);  // RESET clears the flags
        EXPECT_TRUE(f.s.quit);
        EXPECT_TRUE(f.Boxes().empty());
    }
    {
        // A buffer list: every listed file with the format of the first name.
        Fixture f("buf");
        f.Fake_All();
        f.Fake_Reader();
        const std::string list = f.Write("set.BUF", "a.xy\nb.xy\n");
        // The fake supplies its own two names, so the text of set.BUF plays no part. Format 1
        // below follows from the .xy of "one.xy", and the pattern count from the length of this
        // list.
        f.Fake("lecture_fichier_tampon", [](Session& s, std::string_view) {
            s.st.list_file_names = {"one.xy", "two.xy"};
            s.st.read_ok = true;
        });
        ligne_commande(f.s, {list});
        EXPECT_EQ(f.s.st.format_number, 1);
        EXPECT_EQ(f.s.st.nb_patterns, 2);
        // The list flag must be down again afterwards, or a later read could be taken for part of
        // the list.
        EXPECT_FALSE(f.s.st.list_read);
    }
}

}  // namespace
}  // namespace Spectrel
