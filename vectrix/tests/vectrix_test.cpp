/*
 * Runs the k-vector search inside the test process on small .sat inputs and checks its return
 * code, its console text, the .kup results and the state it leaves behind. Most tests go through
 * one helper that writes the input to a fresh folder, ties the console to strings and gathers
 * everything the run produced. Others call the main routine with a state of their own, where an
 * older results file, the working folder or the closing prompt matters, or call the search's
 * functions directly. Messages are mostly matched as pieces of text, so wording, blanks and line
 * numbers in the expected strings are part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "math/tests/page_block.hpp"
#include "math/tests/process_scratch.hpp"
#include "vectrix/keywords.hpp"
#include "vectrix/vectrix.hpp"

namespace fs = std::filesystem;
using namespace Vectrix;

namespace {

// Copies the stream buffer whole, so blanks and line ends stay as they are. A file that cannot be
// opened gives an empty string and no exception: a fixture that is not there shows up as a run on
// empty text.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What one run leaves behind. The state is held by pointer, so a result can be moved, as when a
// test assigns a second run to the same variable, but not copied.
struct Run_Result {
    int code = 0;
    std::string console, kup;
    // After Run_Text returns, the stream pointers inside this state still refer to streams local
    // to that function. Read the results from it, but set new streams before using it for another
    // run.
    std::unique_ptr<Vectrix_State> s = std::make_unique<Vectrix_State>();
};

// Runs the program on a .sat text in a fresh folder.
Run_Result Run_Text(const std::string& name, const std::string& text, int threads = 0, std::string typed = "") {
    // The name picks the folder, and an older folder of that name is emptied first. Without this a
    // .kup from an earlier run could be read back as the result of a run that wrote none.
    fs::path dir = LTCX_Testing::Process_Scratch() / ("vectrix_test_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(dir / "in.sat") << text;
    Run_Result r;
    std::ostringstream con;
    std::istringstream in(typed);
    r.s->console = &con;
    // With the default empty text, a question asked on the console meets the end of input at once
    // and does not wait on the terminal.
    r.s->console_in = &in;
    r.s->threads = threads;
    // The last argument is false so that the run ends without the closing prompt, which
    // ClosingWaitEndsOnEndOfInput turns on.
    r.code = Vectrix_Main({(dir / "in.sat").string()}, *r.s, false);
    r.console = con.str();
    // A refused input may leave no results file; kup then stays empty and the test reads the
    // return code and console.
    if (fs::exists(dir / "in.kup")) r.kup = Slurp(dir / "in.kup");
    return r;
}

// Builds the folder name from the running test, the thread count and the file, so that two runs of
// one fixture at 1 and 8 threads in the same test get separate folders.
Run_Result Run_Fixture(const std::string& file, int threads = 0) {
    const std::string tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return Run_Text(tag + std::to_string(threads) + file, Slurp(fs::path(KORVEL_TEST_DATA) / file), threads);
}

// Timings differ from run to run, so the text is cut where they begin and whatever follows is not
// compared. If the label is absent, find gives npos and the whole text is kept.
std::string Without_Cpu(const std::string& kup) { return kup.substr(0, kup.find("Total CPU-Time")); }

const std::string Cell = "CELL 5 6 7 90 90 90\n";

}  // namespace

// The window follows from the slope of d* = 2 sin(theta) / lambda against 2theta: the 2 cancels
// with the half angle and cos(theta) / lambda is left. The lower-case keywords and the blank
// before K_COMMENSURATE are part of the test, since the reader has to accept both.
TEST(Reader, ConversionOfTwoTheta) {
    // 2 sin(15 deg) / 1.5406 = 0.33600; 0.05 (pi/180) cos(15 deg) / 1.5406 = 0.000547.
    Run_Result r = Run_Text("conv", Cell + "cwtol 1.5406 0.05\n2theta_list 1\n30.0\n K_COMMENSURATE\n");
    ASSERT_EQ(r.code, 0) << r.console;
    EXPECT_NEAR(r.s->input.dstar[0], 0.33600f, 5e-6);
    EXPECT_NEAR(r.s->input.window[0], 0.000547f, 5e-7);
    EXPECT_NEAR(r.s->input.lambda, 1.5406f, 1e-6);
}

// The first d* shows both the conversion and the order, as the list is stored with d* rising.
// D_LIST 4.0, 8.0 gives 0.25, 0.125 and is turned round to start at 0.125. In the last case 40 and
// 20 degrees are turned round too, and since CWTOL comes after the list the conversion uses lambda
// 1: 2 sin(10 deg) = 0.3473. The tolerance read later, 0.5, is still the one kept.
TEST(Reader, KeywordCases) {
    struct Case {
        std::string text;
        int lattice;
        float tolerance, first_dstar;
    };
    // d*(q) = q / 2 pi; d = 1/d*; defaults 0.3 and 20.0 with one value.
    const Case cases[] = {
        {"spgr i 41/a m d\ncwtol 1.5406\nd*_list 2\n0.1\n0.2\n", 4, 0.3f, 0.1f},
        {"SPGR P 1\nTOFTOL 5000\nD_LIST 2\n4.0\n8.0\n", 1, 20.0f, 0.125f},   // d small to large: reversed
        {"SPGR C 2/m\nSPGR X\nCWTOL 1.0 0.1\nQ_LIST 2\n0.6283185\n1.2566371\n", 5, 0.1f, 0.1f},
        {"SPGR R -3\n2THETA_LIST 2\n40.0\n20.0\nCWTOL 2.0 0.5\n", 2, 0.5f, 2.0f * std::sin(10.0f * 0.017453292f)},
    };
    // Folders are numbered because the texts themselves hold slashes and line breaks, which would
    // not do in a folder name.
    int n = 0;
    for (const auto& c : cases) {
        Run_Result r = Run_Text("case" + std::to_string(n++), Cell + "K_COMMENSURATE\n" + c.text);
        ASSERT_EQ(r.code, 0) << c.text << r.console;
        EXPECT_EQ(r.s->input.lattice, c.lattice) << c.text;
        EXPECT_NEAR(r.s->input.tolerance, c.tolerance, 1e-6) << c.text;
        EXPECT_NEAR(r.s->input.dstar[0], c.first_dstar, 1e-5) << c.text;
    }
    // The list converted with the defaults in force at its line (lambda 1).
    Run_Result late = Run_Text("late", Cell + "2THETA_LIST 1\n30.0\nCWTOL 2.0 0.5\nK_COMMENSURATE\n");
    // 2 sin(15 deg) = 0.5176 with lambda 1; the wavelength of the later line would give 0.2588.
    // The listing nevertheless shows 2.00000, the value last read.
    EXPECT_NEAR(late.s->input.dstar[0], 2.0f * std::sin(15.0f * 0.017453292f), 1e-6);
    EXPECT_NE(late.kup.find("     Wavelength= 2.00000"), std::string::npos);
}

TEST(Reader, PeakLinesAndNsolWithoutItsNumber) {
    // What the plotters write after a position, and a comment, are no peak.
    Run_Result r = Run_Text("peaks", Cell + "NSOL\nK_COMMENSURATE\nD*_LIST 2\n0.1 100.0 10.0 ! first\n0.2 ! second\n");
    ASSERT_EQ(r.code, 0) << r.console;
    // This count alone does not prove the point: had 100.0 been taken for the second position
    // there would still be two peaks. The value of dstar[1] below tells the two readings apart.
    EXPECT_EQ(r.s->input.n_obs, 2);
    EXPECT_NEAR(r.s->input.dstar[1], 0.2f, 1e-6);
    // NSOL without its number keeps 10 solutions, saying so at its line.
    EXPECT_EQ(r.s->input.nsol, 10);
    // The message is checked in two pieces, because the path between them depends on the scratch
    // folder.
    EXPECT_NE(r.console.find(" => NSOL gives no number of solutions: 10 are kept\n    (file "), std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find("in.sat, line 2)"), std::string::npos) << r.console;
}

// A misspelt keyword, one given twice and a comment among a list's lines,
// in the page's words: the look-alike and the line passed over are named
// at their lines and the run goes on with what the page says counts.
TEST(Reader, MisspeltRepeatedKeywordsAndCommentsInAList) {
    // Starts with K_COMMENSURATE, so the D*_LIST line is the second line of this block. The line
    // numbers in the cases below include that offset.
    const std::string list = "K_COMMENSURATE\nD*_LIST 2\n0.1\n0.2\n";
    struct Case {
        std::string text;
        std::vector<std::string> named;  // what the screen names, at its line
        int nsol;
        float first_dstar;
    };
    const Case cases[] = {
        {Cell + "NSOLL 5\n" + list,
         {" => The line \"NSOLL 5\" is passed over: it is no keyword of Vectrix (is it NSOL?) (file ", "in.sat, line 2)"},
         10, 0.1f},
        {Cell + "K_DVI 5 5 5\n" + list,
         {" => The line \"K_DVI 5 5 5\" is passed over: it is no keyword of Vectrix (is it K_DIV?)", "in.sat, line 2)"},
         10, 0.1f},
        {Cell + "NSOL 5\n  nsol 3\n" + list,
         {" => The line \"NSOL 5\" is passed over: NSOL is given again, and its last line counts (file ",
          "in.sat, line 2)"},
         3, 0.1f},
        // A later list replaces an earlier one, of any kind.
        {Cell + "K_COMMENSURATE\nD_LIST 1\n4.0\n" + list,
         {" => The line \"D_LIST 1\" is passed over: the list of line 6 replaces it (file ", "in.sat, line 3)"},
         10, 0.1f},
        // Comments among the lines of a list and after the values of a line.
        {Cell + "NSOL 4 ! four\nK_COMMENSURATE\nD*_LIST 2\n! the first peak\n\n0.1\n   ! the second\n0.2\n", {}, 4, 0.1f},
        {Cell + "CWTOL 1.0 0.1 ! lambda and tolerance\nK_COMMENSURATE\n2THETA_LIST 1\n! one peak\n30.0\n", {}, 10,
         2.0f * std::sin(15.0f * 0.017453292f)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Run_Result r = Run_Text("named" + std::to_string(n++), c.text);
        ASSERT_EQ(r.code, 0) << r.console;
        // The pieces are looked for one by one, since the path of the input file stands between
        // them.
        for (const std::string& part : c.named) EXPECT_NE(r.console.find(part), std::string::npos) << r.console;
        // A case that names nothing holds just comments and blank lines the reader must accept, so
        // here no line at all may be reported as passed over.
        if (c.named.empty()) {
            EXPECT_EQ(r.console.find("passed over"), std::string::npos) << r.console;
        }
        EXPECT_EQ(r.s->input.nsol, c.nsol);
        // The expected count is read from the text itself: the last case is the one with a single
        // 2THETA_LIST value, and the others end up with two peaks.
        EXPECT_EQ(r.s->input.n_obs, c.text.find("2THETA_LIST 1") != std::string::npos ? 1 : 2);
        EXPECT_NEAR(r.s->input.dstar[0], c.first_dstar, 1e-6);
    }
    // A list whose lines end before its count, comments not counted.
    Run_Result short_list = Run_Text("short", Cell + "D*_LIST 2\n0.1\n! no second\n");
    // The comment is not taken for the second value, so the list ends one short and the run is
    // refused.
    EXPECT_EQ(short_list.code, 1);
    EXPECT_NE(short_list.console.find("Fewer value lines than the count of D*_LIST"), std::string::npos);
    // A bad value of a reversed list is named at its own line.
    Run_Result reversed = Run_Text("reversed", Cell + "D*_LIST 3\n0.3\n-1\n0.1\n");
    EXPECT_NE(reversed.console.find("line 4: \"-1\""), std::string::npos) << reversed.console;
}

// Holds the page's keyword block against the table built from Keywords, so a keyword added or
// reworded in the code needs the same change in docs/programs/vectrix.md. The project root is
// found by going up three folders from the test data.
TEST(Reader, ThePageListsTheKeywords) {
    const fs::path root = (fs::path(KORVEL_TEST_DATA) / ".." / ".." / "..").lexically_normal();
    LTCX_Testing::Expect_Page_Block(root / "docs" / "programs" / "vectrix.md", "keywords",
                                    LTCX_Keyword_Table::Page_Table(Keywords));
}

// Each input is refused with return code 1 and its own message, and a results file from before
// must come through unchanged. A new case needs a text and a piece of its message, where @ stands
// for the full path of in.sat; one @ at most, since a single one is replaced.
TEST(Reader, ErrorsKeepTheOldResultsFile) {
    struct Case {
        std::string text, message;
    };
    // Some limits can be traced by hand. With CWTOL 1.5406, d* = 1.5 asks for sin(theta) = 1.5406
    // x 1.5 / 2 = 1.155, which no angle has. K_DIV 2000 on three axes means 2001 points an axis,
    // both ends counted, and 2001 cubed is 8012006001. That number is past 32 bits, so the count
    // in the message also shows that it did not wrap. In the 50 angstrom cell d* = 0.5 reaches
    // index 25, and a sphere of that radius holds about 65000 reflections.
    const Case cases[] = {
        {"CELL 5 6\nD*_LIST 1\n0.1\n", " => Error reading the cell parameters"},
        {"HARMONIC x\n" + Cell + "D*_LIST 1\n0.1\n", " => Error reading the HARMONIC value"},
        {Cell + "D*_LIST x\n", " => Error reading the number of observation in D*_LIST"},
        {Cell + "D*_LIST 0\n", "must be positive"},
        {Cell + "D*_LIST 81\n", "More than 80"},
        {Cell + "D*_LIST 3\n0.1\n0.2\n", "Fewer value lines"},
        {Cell + "D*_LIST 2\n0.1\nabc\n", "line 4: \"abc\""},
        {Cell + "NSOL 6001\nD*_LIST 1\n0.1\n", "NSOL above 6000"},
        {Cell + "K_RANGE 0 1\nD*_LIST 1\n0.1\n", " => Error reading the k-vectors range values"},
        {Cell + "K_DIV 1 2\nD*_LIST 1\n0.1\n", " => Error reading number of divisions of k-vector ranges"},
        {Cell + "K_DIV 0 2 2\nD*_LIST 1\n0.1\n", "must be positive on a range"},
        {Cell + "CWTOL 1.5406\nD*_LIST 1\n1.5\n", "beyond the reach of the wavelength"},
        // Values beyond single precision: refused, never a default tolerance or an infinity.
        {Cell + "CWTOL 1.5406 1e300\nD*_LIST 1\n0.1\n",
         " => A value beyond single precision: 1E300\n    (file @, line 2: \"1.5406 1E300\")"},
        {Cell + "D*_LIST 2\n0.1\n1e39\n", "line 4: \"1e39\""},
        {"D*_LIST 1\n0.1\n", " => No unit cell parameters have been provided!"},
        {Cell, " => No list of satellite peak positions has been provided!"},
        {"CELL 50 50 50 90 90 90\nHARMONIC 2\nD*_LIST 1\n0.5\n", "exceed 50000"},
        // Sizes beyond what a search can hold, refused before anything is looped over.
        {Cell + "K_DIV 100001 2 2\nD*_LIST 1\n0.1\n",
         "above the limit of 100000\n    (file " + std::string("@") + ", line 2: \"100001 2 2\")"},
        {Cell + "K_DIV 2000 2000 2000\nD*_LIST 1\n0.1\n",
         "8012006001 points, above the limit of 1000000000\n    (file @, line 2: K_DIV 2000 2000 2000)"},
        // Values that fit a float and no search: refused at their line.
        {"CELL 2147483648 5.86 7.4 90 90 90\nD*_LIST 1\n0.1\n",
         " => The cell edges must lie between 0.1 and 10000 angstroms\n    (file @, line 1:"},
        {Cell + "CWTOL 9e18 0.1\nD*_LIST 1\n0.1\n", " => The wavelength of CWTOL must lie from 0.01 to below 100"},
        {Cell + "CWTOL 2.4 9e18\nD*_LIST 1\n0.1\n", " => The tolerance of CWTOL must lie from 0.0001 up to 10"},
        // A wavelength, dtt1 or tolerance of no instrument, refused at its
        // own line, not at the list's first position.
        {Cell + "CWTOL 1E-45 0.1\n2THETA_LIST 1\n6.5\n",
         " => The wavelength of CWTOL must lie from 0.01 to below 100 angstroms\n    (file @, line 2:"},
        {Cell + "CWTOL 2.4 1E-45\n2THETA_LIST 1\n6.5\n",
         " => The tolerance of CWTOL must lie from 0.0001 up to 10 degrees\n    (file @, line 2:"},
        {Cell + "TOFTOL 1E-45 20\nTOF_LIST 1\n6500\n", " => dtt1 of TOFTOL must lie from 1 to below 10000000\n    (file @, line 2:"},
        // A peak split over two lines: its intensity would be the next
        // peak's position.
        {Cell + "CWTOL 2.4 0.1\n2THETA_LIST 3\n 6.574 100.0 10.0\n30.391\n100.0 10.0\n",
         " => A line of 2THETA_LIST gives 2 values where its first line gives 3 (a peak split over two lines?)\n"
         "    (file @, line 6:"},
        {Cell + "K_RANGE 0 9e18 0 0.5 0 0.5\nD*_LIST 1\n0.1\n", " => The k-vectors ranges must lie in -1 to 1"},
        {Cell + "K_RANGE 0.5 0 0 0.5 0 0.5\nD*_LIST 1\n0.1\n", " => The k-vectors ranges must lie in -1 to 1"},
        {Cell + "CWTOL 2.4 0.1\n2THETA_LIST 2\n6.5\n9e18\n", " => A value of 2THETA_LIST beyond any pattern"},
        // Written and unreadable: refused at the line, never the default.
        {Cell + "CWTOL 2.4 nan\nD*_LIST 1\n0.1\n", " => Error reading the tolerance in CWTOL\n    (file @, line 2:"},
        {Cell + "CWTOL 2.4 inf\nD*_LIST 1\n0.1\n", " => Error reading the tolerance in CWTOL\n    (file @, line 2:"},
        {Cell + "CWTOL 2.4 0.x1\nD*_LIST 1\n0.1\n", " => Error reading the tolerance in CWTOL"},
        {Cell + "TOFTOL 5000 2x0\nD*_LIST 1\n0.1\n", " => Error reading the tolerance in TOFTOL"},
        {Cell + "NSOL 1x0\nD*_LIST 1\n0.1\n", " => NSOL must be a whole number from 1 to 6000\n    (file @, line 2:"},
        {Cell + "NSOL 0\nD*_LIST 1\n0.1\n", " => NSOL must be a whole number from 1 to 6000"},
        {Cell + "HARMONIC 1000000\nD*_LIST 1\n0.1\n", " => The HARMONIC order must lie within -100 and 100"},
        {Cell + "K_DIV -1 2 2\nD*_LIST 1\n0.1\n", "must be positive on a range\n    (file @, line 2, K_DIV -1)"},
        {"D*_LIST 1\n0.1\n", "(file @: no CELL line)"},
        // A line of bytes no text holds was passed over as no keyword.
        {Cell + std::string("\x07\x1b\xff\x01 \x02\n", 7) + "D*_LIST 1\n0.1\n",
         " => The file holds bytes that are no text\n    (file @, line 2)"},
        {Cell + "D*_LIST 2\n1e-45\n0.1\n", " => A value of D*_LIST beyond any pattern (d from 1E-4 to 1E4 angstroms)\n"
                                           "    (file @, line 3:"},
        {Cell + "D_LIST 2\n3.0\n9e18\n", " => A value of D_LIST beyond any pattern"},
        // The intensity and background after a position: a word, nan or
        // inf there is a damaged line.
        {Cell + "D*_LIST 2\n0.1 100.0 1x0\n0.2\n", "is no finite number: 1x0\n    (file @, line 3:"},
        {Cell + "D*_LIST 2\n0.1 nan 10.0\n0.2\n", "is no finite number: nan\n    (file @, line 3:"},
        {Cell + "D*_LIST 2\n0.1 100.0 10.0\n0.2 100.0 inf\n", "is no finite number: inf\n    (file @, line 4:"},
        {Cell + "D*_LIST 2\n0.1 100.0 10.0\n0.2 1e39 1\n", "(file @, line 4:"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The folder is set up here and not by Run_Text, which empties it and would take the
        // planted in.kup away.
        fs::path dir = LTCX_Testing::Process_Scratch() / ("vectrix_test_err" + std::to_string(n++));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "in.sat") << c.text;
        // Stands for the results of an earlier run. If the program opened its output before the
        // input had been accepted, this text would be gone and the last check of the loop would
        // fail.
        std::ofstream(dir / "in.kup") << "old results\n";
        Vectrix_State s;
        std::ostringstream con;
        s.console = &con;
        EXPECT_EQ(Vectrix_Main({(dir / "in.sat").string()}, s, false), 1) << c.text;
        std::string message = c.message;
        // The path is known only once the folder is chosen, so it is put in here. Messages without
        // the mark are used as they are.
        if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, (dir / "in.sat").string());
        EXPECT_NE(con.str().find(message), std::string::npos) << c.text << con.str();
        EXPECT_NE(con.str().find(" => Some errors have been found "), std::string::npos);
        EXPECT_EQ(Slurp(dir / "in.kup"), "old results\n");
    }
    // An input in a folder that does not exist must also end in code 1.
    Vectrix_State s;
    std::ostringstream con;
    s.console = &con;
    EXPECT_EQ(Vectrix_Main({"/nonexistent_dir_x/none.sat"}, s, false), 1);
}

// Looks at the names the program settles on, not at how the run ends, so its return code is left
// unread.
TEST(Program, FileNames) {
    struct Case {
        std::vector<std::string> args;
        std::string typed, in, out;
    };
    // An extension counts only in the last part of the path: the dots in "../x" and in the folder
    // "run.2026.01" must not stop .sat from being added or cut the name short. An input name with
    // its own extension keeps it, and the results name gets .kup in its place. With no argument
    // the two names are read from the console: empty answers give the defaults, and typed ones are
    // taken as they stand, "c" without an extension.
    const Case cases[] = {{{"vectrix"}, "", "vectrix.sat", "vectrix.kup"},
                          {{"run1.dat"}, "", "run1.dat", "run1.kup"},
                          {{"../x"}, "", "../x.sat", "../x.kup"},
                          {{"./x"}, "", "./x.sat", "./x.kup"},
                          {{"/data/run.2026.01/x"}, "", "/data/run.2026.01/x.sat", "/data/run.2026.01/x.kup"},
                          {{"/data/run.2026.01/x.sat"}, "", "/data/run.2026.01/x.sat", "/data/run.2026.01/x.kup"},
                          {{}, "\n\n", "vectrix.sat", "vectrix.kup"},
                          {{}, "a.b\nc\n", "a.b", "c"}};
    for (const auto& c : cases) {
        Vectrix_State s;
        std::ostringstream con;
        std::istringstream in(c.typed);
        s.console = &con, s.console_in = &in;
        // The index comes from the distance between the element and the start of the array, which
        // works because c is a reference into it. A loop by value would break this.
        fs::path dir = LTCX_Testing::Process_Scratch() / ("vectrix_test_names_" + std::to_string(&c - cases));
        fs::create_directories(dir);
        // The working folder belongs to the whole process and default names are relative to it, so
        // it is changed just around the call and put back before the checks.
        auto keep = fs::current_path();
        fs::current_path(dir);
        Vectrix_Main(c.args, s, false);
        fs::current_path(keep);
        EXPECT_EQ(s.input_name, c.in);
        EXPECT_EQ(s.output_name, c.out);
    }
}

TEST(Search, SpecialVectorsAndGridSize) {
    int tried = 0;
    // 90 vectors less the 14 flagged ones. A flag moved to another row would keep this sum, so the
    // count does not show that the right vectors are flagged.
    for (bool skip : Special_Skipped_For_P) tried += !skip;
    EXPECT_EQ(tried, 76);
    // Index 27 is vector number 28, where the flagged block begins.
    EXPECT_FLOAT_EQ(Special_K_Vectors[27][0], 1.5f);
    Run_Result r = Run_Text("grid121", Cell + "NO-OUTPUT\nK_RANGE 0 0.5 0 0 0 0.5\nK_DIV 10 10 10\nD*_LIST 1\n0.3\n");
    ASSERT_EQ(r.code, 0) << r.console;
    // A range of zero width counts as one point whatever its divisions: 11 x 1 x 11 = 121,
    // although K_DIV asks for 10 on the middle axis as well.
    EXPECT_EQ(r.s->grid_points, 121);
    EXPECT_NE(r.kup.find(" =>  Total number of points in the grid :         121"), std::string::npos);
}

// Works out the reciprocal metric independently of the program and checks that no reflection with
// d* up to the largest listed one is missing from the parents. The cell and smax are written
// twice, here as numbers and below in the input text, and must be changed together.
TEST(Search, ParentsHoldEverySphereReflectionInObliqueCells) {
    // Triclinic cell: the reciprocal metric from the direct metric inverse.
    const double a = 4.1, b = 5.3, c = 6.7, al = 71, be = 112, ga = 64, smax = 0.9;
    Run_Result r = Run_Text("tric", "CELL 4.1 5.3 6.7 71 112 64\nK_COMMENSURATE\nD*_LIST 2\n0.2\n0.9\n");
    ASSERT_EQ(r.code, 0) << r.console;
    const double d2r = M_PI / 180, ca = std::cos(al * d2r), cb = std::cos(be * d2r), cg = std::cos(ga * d2r);
    const double G[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    // Inverse by cofactors.
    const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) - G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                       G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
    double R[3][3];
    // The cyclic indices carry the sign of each cofactor with them, so no separate (-1)^(i+j) is
    // needed.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            R[i][j] = (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
        }
    // A set makes the lookup of each index triple cheap.
    std::set<std::array<int, 3>> have(r.s->parents.begin(), r.s->parents.end());
    int inside = 0;
    // An index cannot exceed cell edge times d*, in an oblique cell either: at most 6.7 x 0.9 =
    // 6.03 here, so a box of 15 holds the whole sphere with room to spare.
    for (int h = -15; h <= 15; ++h)
        for (int k = -15; k <= 15; ++k)
            for (int l = -15; l <= 15; ++l) {
                const double x[3] = {double(h), double(k), double(l)};
                double q = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) q += x[i] * R[i][j] * x[j];
                // The check goes one way. The parents may also hold reflections outside the
                // sphere, and those are not counted against them.
                if (std::sqrt(q) <= smax) {
                    ++inside;
                    EXPECT_TRUE(have.count({h, k, l})) << h << ' ' << k << ' ' << l;
                }
            }
    // Keeps the loop from passing on nothing, as it would if the metric above put almost every
    // reflection outside.
    EXPECT_GT(inside, 100);
}

TEST(Search, PlantedVectorsAreFound) {
    Run_Result half = Run_Fixture("ortho_half.sat");
    ASSERT_EQ(half.code, 0) << half.console;
    EXPECT_NE(half.kup.find("A probable solution is the special kvector ks =(  0.5000  0.0000  0.5000)"),
              std::string::npos);
    EXPECT_NEAR(half.s->solutions[0].k[0], 0.5f, 1e-6);
    EXPECT_NEAR(half.s->solutions[0].k[2], 0.5f, 1e-6);

    Run_Result mono = Run_Fixture("mono_grid.sat");
    ASSERT_EQ(mono.code, 0) << mono.console;
    // The fixture's grid runs from 0.1 to 0.2 in 100 steps, 0.001 apart, so the margin is one and
    // a half steps. The second component has a range of zero width and must come back as 0.
    EXPECT_NEAR(mono.s->solutions[0].k[0], 0.137f, 1.5e-3);
    EXPECT_NEAR(mono.s->solutions[0].k[1], 0.0f, 1e-6);
    EXPECT_NEAR(mono.s->solutions[0].k[2], 0.262f, 1.5e-3);
    EXPECT_NE(mono.kup.find("k  = (  0.1370  0.0000  0.2620)"), std::string::npos) << mono.kup;
}

TEST(Search, SatelliteOnePastTheSphereBoxIsIndexed) {
    // The 25 lowest satellites of k = (0, 0, 0.37): (0,0,3) - k lies at
    // d* = 2.63 / 7.73 = 0.34023 below Smax = 0.3841, but needs l = 3 while
    // Smax c = 2.97.
    Run_Result r = Run_Fixture("k_near_edge.sat");
    ASSERT_EQ(r.code, 0) << r.console;
    ASSERT_FALSE(r.s->solutions.empty());
    EXPECT_NEAR(r.s->solutions[0].k[0], 0.0f, 1e-6);
    EXPECT_NEAR(r.s->solutions[0].k[1], 0.0f, 1e-6);
    EXPECT_NEAR(r.s->solutions[0].k[2], 0.37f, 1e-5);
    EXPECT_NE(r.kup.find("\n     0  0  3   1      0.3402      0.3402"), std::string::npos) << r.kup;
    // Cutting 2.97 down to a whole number would stop at l = 2, and the row checked above could not
    // appear.
    EXPECT_GE(r.s->lmax, 3);
}

TEST(Search, FileWithoutItsDivisionsSearchesTheDefaultGrid) {
    // ortho_half.sat less its K_DIV line: 201^3 points, each testing only the
    // satellites that can reach the windows, and the planted vector found.
    Run_Result r = Run_Fixture("ortho_half_no_kdiv.sat", 1);
    ASSERT_EQ(r.code, 0) << r.console;
    // Without a K_DIV line each axis gets 201 points, that is 200 divisions with both ends
    // counted: 8120601 points in all.
    EXPECT_EQ(r.s->grid_points, 201LL * 201 * 201);
    EXPECT_NE(r.kup.find("k  = (  0.5000  0.0000  0.5000)"), std::string::npos) << r.kup;
}

TEST(Search, SameResultsForOneAndEightThreads) {
    Run_Result one = Run_Fixture("mono_grid.sat", 1);
    Run_Result eight = Run_Fixture("mono_grid.sat", 8);
    // Two runs that both failed to write results would compare equal, so an empty text is ruled
    // out first.
    ASSERT_FALSE(one.kup.empty());
    // The two runs work in folders with different names, so this also requires that no path is
    // written ahead of the timings.
    EXPECT_EQ(Without_Cpu(one.kup), Without_Cpu(eight.kup));
    EXPECT_EQ(one.console.substr(0, one.console.find("Total CPU")), eight.console.substr(0, eight.console.find("Total CPU")));
}

TEST(Search, HarmonicAndTimeOfFlight) {
    Run_Result h = Run_Fixture("harmonic.sat");
    ASSERT_EQ(h.code, 0) << h.console;
    // With k = 0.3 along the first axis the second harmonic sits at 0.6, and (1,0,0) less that is
    // 0.4 / 4.5 = 0.08889, the row looked for next.
    EXPECT_NEAR(h.s->solutions[0].k[0], 0.3f, 1e-5);
    // 0.08889 = |(1,0,0) - 2k| / 4.5 has no first-order satellite near it.
    EXPECT_NE(h.kup.find("\n     1  0  0   2      0.0889      0.0889"), std::string::npos) << h.kup;
    EXPECT_NE(h.kup.find("     and its harmonic of order  2, kn = (  0.6000  0.0000  0.0000) "), std::string::npos);

    Run_Result t = Run_Fixture("tof.sat");
    ASSERT_EQ(t.code, 0) << t.console;
    EXPECT_NE(t.kup.find("             TOF       Dstar      Error(Dstar)"), std::string::npos);
    EXPECT_NE(t.kup.find("A probable solution is the special kvector ks =(  0.0000  0.5000  0.0000)"), std::string::npos);
    EXPECT_NE(t.kup.find("     H  K  L   n      D*(cal)     D*(obs)     TOF(cal)      TOF(obs)  TOF(obs-cal) "),
              std::string::npos);
    // d* = dtt1 / TOF, the first at 50000 us: 0.1.
    EXPECT_NEAR(t.s->input.dstar[0], 0.1f, 1e-6);
    // The window is the tolerance times dtt1 / TOF squared: 5 x 5000 / 50000^2 = 1e-5.
    EXPECT_NEAR(t.s->input.window[0], 5.0f * 5000.0f / (50000.0f * 50000.0f), 1e-9);
}

// Peaks at 100 and 1 microseconds (d* = dtt1 / TOF = 50 and 5000, within
// the d* the reader takes) are listed with their values in the .kup, never
// as asterisks, and their d* read back from the listing.
TEST(Search, ShortTimesOfFlightKeepTheirDstarInTheListing) {
    Run_Result r = Run_Text("short_tof", Cell + "NSOL 2\nK_COMMENSURATE\nTOFTOL 5000 5\nTOF_LIST 3\n100.0\n1.0\n50000.0\n");
    ASSERT_EQ(r.code, 0) << r.console;
    // The heading marks the start of the table, and the first getline below drops the rest of its
    // line so that the next three lines are the peaks.
    const std::size_t from = r.kup.find("Error(Dstar)");
    ASSERT_NE(from, std::string::npos) << r.kup;
    std::istringstream lines(r.kup.substr(from));
    std::string line;
    std::getline(lines, line);
    std::vector<double> dstar;
    for (int i = 0; i < 3 && std::getline(lines, line); ++i) {
        EXPECT_EQ(line.find('*'), std::string::npos) << line;
        std::istringstream words(line);
        // A field that cannot be read as a number leaves d at 0, which matches none of the three
        // expected values.
        double tof = 0, d = 0;
        words >> tof >> d;
        dstar.push_back(d);
    }
    ASSERT_EQ(dstar.size(), 3u) << r.kup;
    // Sorted so that the checks do not depend on the order of the listing: 50000, 100 and 1
    // microseconds give 0.1, 50 and 5000.
    std::sort(dstar.begin(), dstar.end());
    EXPECT_NEAR(dstar[0], 0.1, 5e-5);
    EXPECT_NEAR(dstar[1], 50.0, 5e-4);
    EXPECT_NEAR(dstar[2], 5000.0, 5e-2);
}

// Repeats the search in one plain loop with the program's own functions, so that what is tested is
// how eight threads combine their results: the number accepted, the best R and which of several
// equal points wins.
TEST(Search, GridAgreesWithAPlainSerialScan) {
    Run_Result r = Run_Fixture("mono_grid.sat", 8);
    ASSERT_EQ(r.code, 0);
    // A plain scan of the same grid: every point in order, the lowest R (a
    // later equal one replacing it) and the number accepted.
    const Vectrix_State& s = *r.s;
    // One work area serves all points. The order of the calls matters: the satellites are computed
    // into it, then matched, and the R factor is taken from that match.
    Trial_Work w;
    w.calc.assign(s.parents.size() + 1, 0.0f);
    long long accepted = 0;
    // Points above the threshold are dropped before they are compared, so this start value only
    // has to be no lower than the fixture's threshold.
    float best = 30.0f, best_k[3] = {0, 0, 0};
    for (int i = 0; i <= 100; ++i)
        for (int l = 0; l <= 100; ++l) {
            // Written as start plus index times step, in single precision. Adding the step up
            // repeatedly would gather rounding, and the k components are compared below to within
            // a few units in the last place.
            const float step_x = (0.2f - 0.1f) / 100.0f, step_z = (0.3f - 0.2f) / 100.0f;
            const float k[3] = {0.1f + float(i) * step_x, 0.0f, 0.2f + float(l) * step_z};
            Compute_Satellites(s, k, false, w);
            if (!Match_Satellites(s, int(s.parents.size()), w)) continue;
            const float rf = Satellite_R_Factor(s, w);
            if (rf > s.input.threshold) continue;
            ++accepted;
            // The equal sign lets a later point replace an earlier one with the same R. With a
            // plain "less than" the first of them would win and the k compared below could differ.
            if (rf <= best) best = rf, best_k[0] = k[0], best_k[2] = k[2];
        }
    EXPECT_EQ(r.s->a_count, accepted);  // no special vector matches these satellites
    EXPECT_FLOAT_EQ(r.s->r_best, best);
    EXPECT_FLOAT_EQ(r.s->solutions[0].k[0], best_k[0]);
    EXPECT_FLOAT_EQ(r.s->solutions[0].k[2], best_k[2]);
}

TEST(Reader, WindowsAreTheToleranceTimesTheSlopeOfEachConversion) {
    // The window is the d* step that moves the observed position by the
    // tolerance: compared with a central difference of each conversion.
    struct Case {
        // The scale repeats the first number of mode, and tol the second one; a change to one
        // needs the other. The two conversions are plain function pointers, so the lambdas given
        // for them must capture nothing.
        std::string mode, list;
        double value, tol, scale;  // scale: lambda or dtt1
        double (*dstar_of_position)(double, double);
        double (*position_of_value)(double, double);
    };
    // tt x pi / 360 is half of 2theta in radians, hence theta.
    auto tt_to_d = [](double tt, double lam) { return 2 * std::sin(tt * M_PI / 360) / lam; };
    auto tof_to_d = [](double t, double dtt1) { return dtt1 / t; };
    const Case cases[] = {
        {"CWTOL 1.5406 0.05", "2THETA_LIST", 30.0, 0.05, 1.5406, tt_to_d, [](double v, double) { return v; }},
        {"CWTOL 2.4 0.1", "D*_LIST", 0.5, 0.1, 2.4, tt_to_d,
         [](double v, double lam) { return 360 / M_PI * std::asin(lam * v / 2); }},
        {"CWTOL 1.2 0.2", "D_LIST", 2.5, 0.2, 1.2, tt_to_d,
         [](double v, double lam) { return 360 / M_PI * std::asin(lam / v / 2); }},
        {"TOFTOL 6000 7", "TOF_LIST", 4000.0, 7.0, 6000, tof_to_d, [](double v, double) { return v; }},
        {"TOFTOL 6000 7", "Q_LIST", 3.0, 7.0, 6000, tof_to_d,
         [](double v, double dtt1) { return dtt1 / (v / (2 * M_PI)); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        Run_Result r = Run_Text("slope" + std::to_string(n++),
                                Cell + "K_COMMENSURATE\n" + c.mode + "\n" + c.list + " 1\n" + std::to_string(c.value) + "\n");
        ASSERT_EQ(r.code, 0) << c.list << r.console;
        // The step is relative to the position, so it suits angles of some tens of degrees and
        // times of thousands of microseconds alike.
        const double p = c.position_of_value(c.value, c.scale), h = 1e-4 * p;
        const double slope = (c.dstar_of_position(p + h, c.scale) - c.dstar_of_position(p - h, c.scale)) / (2 * h);
        // d* falls as the time of flight grows, so the slope is negative there and its size is
        // taken. For TOFTOL 6000 7 at 4000 the slope is 6000 / 4000^2 = 3.75e-4 and the window 7
        // times that, 0.002625.
        EXPECT_NEAR(r.s->input.window[0], c.tol * std::fabs(slope), 2e-4 * c.tol * std::fabs(slope)) << c.list;
        EXPECT_NEAR(r.s->input.position[0], p, 1e-4 * p) << c.list;
    }
}

TEST(Search, MetricAndReportEdges) {
    // d*(111) in a 4 x 5 x 6 A cell: sqrt(1/16 + 1/25 + 1/36) = 0.36094.
    const float cell[6] = {4, 5, 6, 90, 90, 90};
    const Metric g = Reciprocal_Metric(cell);
    // For (111) the squared length is the sum of all nine terms of the metric; the three cross
    // terms stand for two each, hence the factor 2. With right angles they vanish up to rounding.
    EXPECT_NEAR(std::sqrt(g.g11 + g.g22 + g.g33 + 2 * (g.g12 + g.g13 + g.g23)), 0.36094f, 2e-5);
    // NSOL 100, past its I2 field, written whole; the commensurate search without a match.
    Run_Result r = Run_Text("edges", Cell + "NSOL 100\nK_COMMENSURATE\nCWTOL 1.0 0.001\nD*_LIST 2\n0.1234\n0.2345\n");
    ASSERT_EQ(r.code, 0) << r.console;
    EXPECT_NE(r.kup.find(" => Number of solutions to be retained:  100\n"), std::string::npos) << r.kup;
    EXPECT_NE(r.kup.find(" => No solutions found! for commensurate special k-vectors\n"
                         "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!"),
              std::string::npos);
    // A search limited to the special vectors must not go on to a grid, even when none of them
    // matches.
    EXPECT_EQ(r.kup.find("Total number of points in the grid"), std::string::npos);
    // A c edge of 1000 A: the index limit l past its I3 field, written whole
    // (2 sin(theta)/lambda of the list's largest d* times c: above 999).
    r = Run_Text("long_edge", "CELL 5 6 1000 90 90 90\nNSOL 2\nK_COMMENSURATE\nCWTOL 1.0 0.001\nD*_LIST 2\n1.1\n1.2\n");
    ASSERT_EQ(r.code, 0) << r.console;
    // The condition is true when the heading is absent or when asterisks come before the end of
    // its line, and false is expected. A search that finds no asterisks gives npos, which is not
    // below the line end. With c = 1000 and d* = 1.2 the index l reaches 1200, four digits.
    EXPECT_EQ(r.kup.find("Calculated H,K,L(MAX) =") == std::string::npos ||
                  r.kup.find("***", r.kup.find("Calculated H,K,L(MAX) =")) <
                      r.kup.find('\n', r.kup.find("Calculated H,K,L(MAX) =")),
              false)
        << r.kup;
}

// The input stream is empty, so a closing wait that did not accept the end of input would hang
// here. The missing file also shows that the prompt comes after a failed run.
TEST(Program, ClosingWaitEndsOnEndOfInput) {
    fs::path dir = LTCX_Testing::Process_Scratch() / "vectrix_test_wait";
    fs::create_directories(dir);
    Vectrix_State s;
    std::ostringstream con;
    std::istringstream none("");
    s.console = &con, s.console_in = &none;
    EXPECT_EQ(Vectrix_Main({(dir / "missing.sat").string()}, s, true), 1);
    EXPECT_NE(con.str().find("\n => Press <enter> to finish "), std::string::npos);
    EXPECT_NE(con.str().find(" => Warning! ... File: "), std::string::npos);
}

TEST(Search, A51CubedGridIsTheSameOnOneAndEightThreads) {
    // A wide tolerance so that many points match: the short-output lines,
    // the ties and the list all depend on the scan order.
    std::string text = Slurp(fs::path(KORVEL_TEST_DATA) / "mono_grid.sat");
    // If one of these texts were no longer in the fixture, find would give npos and replace would
    // throw, so a changed fixture cannot quietly leave the test on the old grid. The first pair is
    // spelled out so that the type of the list can be deduced.
    for (auto [from, to] : {std::pair<std::string, std::string>{"LONG-OUTPUT", "SHORT-OUTPUT"},
                            {"CWTOL 1.5406 0.01", "CWTOL 1.5406 0.3"},
                            {"K_RANGE 0.1 0.2 0 0 0.2 0.3", "K_RANGE 0.1 0.2 0 0.1 0.2 0.3"},
                            {"K_DIV 100 1 100", "K_DIV 50 50 50"}})
        text.replace(text.find(from), from.size(), to);
    Run_Result one = Run_Text("g51one", text, 1), eight = Run_Text("g51eight", text, 8);
    ASSERT_EQ(one.code, 0) << one.console;
    EXPECT_EQ(one.s->grid_points, 51 * 51 * 51);
    // With few matches the order of the threads could hardly show in the results, so a good number
    // of accepted points is required.
    EXPECT_GT(one.s->a_count, 200);
    EXPECT_NE(one.kup.find("  Solution: "), std::string::npos);
    EXPECT_EQ(Without_Cpu(one.kup), Without_Cpu(eight.kup));
}

TEST(Search, EachLatticeLetterKeepsTheParentsItsCentringAllows) {
    // A parent (h k l) survives a centring translation t when h.t is whole:
    // the textbook extinction rule, taken here from the vectors themselves.
    struct Case {
        const char* spgr;
        std::vector<std::array<double, 3>> t;
    };
    // h is the half here, not an index; the loops below therefore call the indices a, b and l.
    const double h = 0.5, t1 = 1.0 / 3, t2 = 2.0 / 3;
    const Case cases[] = {{"P 2", {}},
                          {"R -3 m", {{t2, t1, t1}, {t1, t2, t2}}},
                          {"F m -3 m", {{0, h, h}, {h, 0, h}, {h, h, 0}}},
                          {"I 4/m", {{h, h, h}}},
                          {"C 2/c", {{h, h, 0}}},
                          {"A m a 2", {{0, h, h}}},
                          {"B 1 1 2", {{h, 0, h}}}};
    const std::string tail = "K_COMMENSURATE\nNO-OUTPUT\nD*_LIST 2\n0.2\n0.6\n";
    for (const Case& c : cases) {
        // The folder takes just the first letter, as the full symbols hold slashes and blanks. The
        // letters of the cases differ, so the folders do too.
        Run_Result r = Run_Text(std::string("latt") + c.spgr[0], Cell + "SPGR " + c.spgr + "\n" + tail);
        ASSERT_EQ(r.code, 0) << c.spgr << r.console;
        // Every index of the search's box, kept or not by the translations.
        std::set<std::array<int, 3>> expected;
        std::size_t box = 0;
        for (int a = -r.s->hmax; a <= r.s->hmax; ++a)
            for (int b = -r.s->kmax; b <= r.s->kmax; ++b)
                for (int l = -r.s->lmax; l <= r.s->lmax; ++l) {
                    ++box;
                    bool kept = true;
                    for (const auto& v : c.t) {
                        // For R, (1 0 1) gives 2/3 + 1/3 = 1 and 1/3 + 2/3 = 1, both whole, so it
                        // is kept; (1 0 0) gives 2/3 and is not. Thirds are not exact in binary,
                        // hence the small margin around the whole number.
                        const double phase = a * v[0] + b * v[1] + l * v[2];
                        kept = kept && std::fabs(phase - std::round(phase)) < 1e-9;
                    }
                    if (kept) expected.insert({a, b, l});
                }
        const std::set<std::array<int, 3>> have(r.s->parents.begin(), r.s->parents.end());
        // Equal both ways: a parent left out and one kept against the rule both fail. For P, with
        // no translations, the whole box is expected.
        EXPECT_EQ(have, expected) << c.spgr;
        // A centred lattice must lose some of the box; otherwise the equality above could hold
        // without any rule at work.
        if (!c.t.empty()) {
            EXPECT_LT(have.size(), box) << c.spgr;
        }
    }
}
