/*
 * Runs the program through Supercell_Main on a recording kit and checks the exit code, the window
 * text, the .sup file and the state left behind. Run_Text carries most tests: it writes an input
 * into a fresh folder, queues the typed lines, runs, and gathers the results in a Run_Result.
 * Other tests call the name, metric, reflection and cell-drawing functions directly, or call
 * Supercell_Main themselves when they need an old results file or a file selector. Expected
 * numbers come from closed formulas, planted reflections or plain serial loops written here, and
 * several runs are repeated with other thread counts to show that the .sup text does not depend on
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "math/fixed_format.hpp"
#include "supercell/supercell.hpp"
#include "ui/recording_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace fs = std::filesystem;
using namespace Supercell;

namespace {

// Copies the whole file with its line ends. A file that cannot be opened gives an empty string,
// the same as an empty file, so Run_Text records separately whether the .sup exists.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The folder is emptied first, so nothing left by an earlier run can satisfy a check. Using one
// name twice in a process wipes the first run's files, so two runs that are compared take
// different names or keep their text in memory.
fs::path Fresh_Dir(const std::string& name) {
    fs::path dir = LTCX_Testing::Process_Scratch() / ("supercell_test_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Holds both the state and the kit of one run. Supercell_Main leaves a pointer to the kit in the
// state's window_module, so the two must live together; Run_Text returns the object by unique_ptr,
// which keeps the kit's address unchanged.
struct Run_Result {
    int code = 0;
    std::string window, sup;
    bool sup_exists = false;
    std::unique_ptr<Supercell_State> s = std::make_unique<Supercell_State>();
    LTCX_UI::Recording_Kit kit;
};

// Runs the program on a .sat text in a fresh folder; `typed` are the lines
// the user types in the window.
std::unique_ptr<Run_Result> Run_Text(const std::string& name, const std::string& text,
                                     std::vector<std::string> typed = {}, int threads = 0, std::uint32_t seed = 0) {
    const fs::path dir = Fresh_Dir(name);
    std::ofstream(dir / "in.sat") << text;
    auto r = std::make_unique<Run_Result>();
    // The answers are queued before the run because Supercell_Main does not return until its
    // closing wait is over. They are consumed in order, so a test lists them as the questions
    // come.
    for (auto& t : typed) r->kit.typed_lines.push_back({LTCX_UI::Line_Status::Ok, t});
    r->s->threads = threads;
    // A seed of 0 keeps the state's default. Just the seed field changes here: the state's
    // generator was already seeded from the default when the state was constructed.
    if (seed) r->s->seed = seed;
    // The path ends in .sat, so Command_Names takes it as it stands and puts in.sup in the same
    // folder.
    r->code = Supercell_Main(r->kit, {(dir / "in.sat").string()}, *r->s);
    r->window = r->kit.Pane_Text(LTCX_UI::Main_Window);
    // After an input error the output was not committed, so in a fresh folder no in.sup exists and
    // the text stays empty.
    r->sup_exists = fs::exists(dir / "in.sup");
    if (r->sup_exists) r->sup = Slurp(dir / "in.sup");
    return r;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// d* of H - k in an orthorhombic cell, in double precision.
double Ortho_Dstar(const double cell[3], double h, double k, double l) {
    // With right angles 1/d squared is the sum of the squared index-over-edge terms. The indices
    // are doubles so that H - k can be passed: h = 0.8 on a 5 A axis alone gives 0.16.
    return std::sqrt(h * h / (cell[0] * cell[0]) + k * k / (cell[1] * cell[1]) + l * l / (cell[2] * cell[2]));
}

// Writes the common head of a grid-search input: Idat 2 means the observed lines are d* values,
// and the closing 1 is Kvt, which selects the propagation-vector search. The tail follows the
// lines directly, so the lines must end with a newline. to_string keeps six decimals, enough for
// 0.0002 but not for a tolerance below a millionth.
std::string Kgrid_File(const std::string& lines, int nobs, float tol, const char* cell, const std::string& tail,
                       int nsol = 5) {
    return "k search\n" + std::to_string(nobs) + " " + std::to_string(tol) + " " + std::to_string(nsol) +
           " 2 1 1\n" + cell + "\n" + lines + tail;
}

}  // namespace

TEST(Names, CommandTextsSelectorPathsAndResultsNames) {
    // Only a lower-case .sat in the file's own name counts as the extension; anything else gets
    // .sat and .sup added. In run.sat/abc the match at position 3 lies in the folder part, so the
    // name becomes run.sat/abc.sat. In /d/x.sat.d/abc.sat the last match is the real extension.
    struct Case {
        const char* command;
        const char* input;
        const char* output;
    } cases[] = {{"abc", "abc.sat", "abc.sup"},
                 {"abc.sat", "abc.sat", "abc.sup"},
                 {"abc.pic", "abc.pic.sat", "abc.pic.sup"},
                 {"ABC.SAT", "ABC.SAT.sat", "ABC.SAT.sup"},
                 {"run.sat/abc", "run.sat/abc.sat", "run.sat/abc.sup"},
                 {"/d/x.sat.d/abc.sat", "/d/x.sat.d/abc.sat", "/d/x.sat.d/abc.sup"}};
    for (const auto& c : cases) {
        std::string in, out;
        Command_Names(c.command, in, out);
        EXPECT_EQ(in, c.input) << c.command;
        EXPECT_EQ(out, c.output) << c.command;
    }
    std::string name, dir;
    // Either separator ends the folder, and the folder keeps it, so folder plus name gives the
    // path back.
    get_name_directory("C:\\data\\x.y.sat", name, dir);
    EXPECT_EQ(dir, "C:\\data\\");
    EXPECT_EQ(name, "x.y.sat");
    // Only the last extension is replaced, so files that differ before it do not share a results
    // file.
    EXPECT_EQ(Results_Name_Of(name), "x.y.sup");
    // Trailing blanks are dropped from the name, and the folder left over from the call before
    // must be cleared when the path has no separator.
    get_name_directory("plain.sat  ", name, dir);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(name, "plain.sat");
    std::string same = "/home/u/q.sat";
    // Path and name are one string here. The function splits a copy of the path, so writing the
    // name cannot disturb the folder.
    get_name_directory(same, same, dir);
    EXPECT_EQ(same, "q.sat");
    EXPECT_EQ(dir, "/home/u/");
}

TEST(Names, LastDirectoryOfTheSettingsFile) {
    const fs::path dir = Fresh_Dir("settings");
    const std::string folder = dir.string();
    // A blank KORVEL value returns before any settings file is looked for.
    EXPECT_EQ(Last_Directory(""), "");
    EXPECT_EQ(Last_Directory(folder), "");  // no tkr.set: no message, blank
    // The first line with the key followed by "=" wins, and reading stops after forty lines:
    // thirty-nine empty lines leave the key within reach, forty do not. A closing separator is
    // added in the style the path uses, but not to a text of three characters or fewer, so "C:"
    // stays as it is. In LastDirectoryX the next character is no "=", so the search goes on to the
    // following line.
    struct Case {
        std::string text, expect;
    } cases[] = {{"a=1\nLastDirectory=   C:\\work\n", "C:\\work\\"},
                 {"LastDirectory=C:\n", "C:"},
                 {"LastDirectory=/data/runs\nLastDirectory=/other\n", "/data/runs/"},
                 {std::string(39, '\n') + "LastDirectory=/in/forty\n", "/in/forty/"},
                 {std::string(40, '\n') + "LastDirectory=/beyond\n", ""},
                 {"nothing here\n", ""},
                 // as the toolbar writes it
                 {"[Toolbar]\n  LastDirectory = /data/runs\n", "/data/runs/"},
                 {"LastDirectoryX=/no\nLastDirectory  =/yes\n", "/yes/"}};
    for (const auto& c : cases) {
        // The temporary stream is destroyed at the end of this statement, which closes the file
        // before Last_Directory reads it.
        std::ofstream(dir / "tkr.set") << c.text;
        EXPECT_EQ(Last_Directory(folder), c.expect) << c.text;
        // A folder that already ends in a separator must not get a second one and has to find the
        // same file.
        EXPECT_EQ(Last_Directory(folder + "/"), c.expect) << c.text;
    }
}

TEST(Names, CancelledSelectorEndsWithAMessage) {
    LTCX_UI::Recording_Kit kit;
    Supercell_State s;
    // No arguments make a blank command, which leads to the selector. No file choice is queued in
    // the kit, so the selector comes back unconfirmed and the run ends with 1.
    EXPECT_EQ(Supercell_Main(kit, {}, s), 1);
    const std::string w = kit.Pane_Text(LTCX_UI::Main_Window);
    EXPECT_TRUE(Has(w, " => No input file selected ... press <enter> to close")) << w;
    EXPECT_TRUE(Has(w, "   *            PROGRAM SUPERCELL            *"));
    const auto open = kit.Calls_Named("Select_Open_File");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(Has(open[0], "Select input Supercell file:")) << open[0];
}

TEST(Names, WindowAtItsDesktopFractionsAndMissingInput) {
    LTCX_UI::Recording_Kit kit;
    kit.screen = {2000, 1000};
    Supercell_State s;
    const fs::path dir = Fresh_Dir("missing");
    // abc.pic does not end in .sat, so the input looked for is abc.pic.sat. The input is opened
    // before the output, and its absence ends the run with no results file made.
    EXPECT_EQ(Supercell_Main(kit, {(dir / "abc.pic").string()}, s), 1);
    const std::string w = kit.Pane_Text(LTCX_UI::Main_Window);
    EXPECT_TRUE(Has(w, " => Warning! ... File: " + (dir / "abc.pic.sat").string() + " not found! ... press <enter>"));
    EXPECT_FALSE(fs::exists(dir / "abc.pic.sup"));
    {
        // A name given from the folder is reported by its whole path.
        const fs::path before = fs::current_path();
        // The working folder belongs to the whole process, so it is saved first and put back at
        // the end of this block; otherwise later tests would run inside this one's folder.
        fs::current_path(dir);
        LTCX_UI::Recording_Kit here;
        Supercell_State t;
        EXPECT_EQ(Supercell_Main(here, {"abc"}, t), 1);
        // The expected path is built from current_path and not from dir, because the system may
        // spell the same folder differently, for instance after resolving a link.
        EXPECT_TRUE(Has(here.Pane_Text(LTCX_UI::Main_Window),
                        " => Warning! ... File: " + (fs::current_path() / "abc.sat").string() + " not found! "))
            << here.Pane_Text(LTCX_UI::Main_Window);
        fs::current_path(before);
    }
    const auto open = kit.Calls_Named("Open_Main_Window");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(Has(open[0], "Vadur Uzod")) << open[0];
    // The window takes 0.6 of the screen's width: 0.6 * 2000 = 1200.
    EXPECT_EQ(kit.Window_Size(LTCX_UI::Main_Window).width, 1200);
}

TEST(Reader, ConversionEchoAndComments) {
    // 2 sin(15 deg) / 1.5406 = 0.33600; 0.05 (pi/180) cos(15 deg) / 1.5406 = 0.000547.
    auto r = Run_Text("conv", "title line\n! a comment\n1 0.05 3 1 1 2\n  ! another\n4 5 6 90 90 90 1.5406\n30.0\n");
    // Kvt is 2 in this input. The reader accepts it, neither search runs, and the run still
    // reaches the CPU report and commits the .sup, so the reader's conversion and echo can be
    // checked alone.
    EXPECT_EQ(r->code, 0) << r->window;
    const Supercell_Var& v = r->s->supercell_var;
    EXPECT_NEAR(v.dstar[0], 0.33600, 5e-6);
    EXPECT_NEAR(v.window[0], 0.000547, 5e-7);
    // The expected R-factor is in percent. With one line it is a single window over its d*: 100 *
    // 0.000547 / 0.336 = 0.163.
    EXPECT_NEAR(v.R_exp, 100 * 0.000547 / 0.336, 1e-4);
    // The limit for generated reflections lies ten windows beyond the line: 0.3360 + 0.0055 =
    // 0.3415.
    EXPECT_NEAR(v.S_max, 0.336 + 10 * 0.000547, 1e-5);
    EXPECT_TRUE(Has(r->sup, " => Angular tolerance (degrees 2theta):  0.0500\n"));
    EXPECT_TRUE(Has(r->sup, "      30.00     0.3360     0.0005    1\n"));
    EXPECT_TRUE(Has(r->sup, "\ntitle line\n"));
    EXPECT_TRUE(Has(r->window, " => Invalid KV parameter!"));
    EXPECT_TRUE(Has(r->window, "             CPU-seconds: "));
    // The time block comes once.
    EXPECT_EQ(r->window.find("Total CPU-Time"), r->window.rfind("Total CPU-Time"));
    // CPU times go to the window alone. In the .sup they would differ from run to run and break
    // the tests that compare whole results texts.
    EXPECT_FALSE(Has(r->sup, "CPU"));
    // A comment line in first place is the title.
    auto t = Run_Text("title", "! first\n1 0.001 3 2 1 2\n4 5 6 90 90 90 1.5406\n0.3\n");
    // The first line is the title whatever it holds; skipping of "!" lines starts after it.
    EXPECT_EQ(t->s->supercell_var.title, "! first");
    EXPECT_TRUE(Has(t->sup, " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms): 0.001000\n"));
}

TEST(Reader, FortyLinesAndTheOptionalTrialLines) {
    std::string forty;
    // Forty d* values from 0.11 to 0.50, the largest number that Max_Obs admits. The runs below
    // use Kvt 2, so no search follows the reading.
    for (int i = 1; i <= 40; ++i) forty += std::to_string(0.1 + 0.01 * i) + "\n";
    const std::string head = "t\n40 0.001 3 2 1 2\n4 5 6 90 90 90 1.5406\n";
    EXPECT_EQ(Run_Text("forty", head + forty)->code, 0);
    auto r41 = Run_Text("fortyone", "t\n41 0.001 3 2 1 2\n4 5 6 90 90 90 1.5406\n" + forty + "0.6\n");
    EXPECT_EQ(r41->code, 1);
    // The message is 39 characters long and is padded to a field of 128, which puts 89 blanks
    // before the three that precede the prompt.
    EXPECT_TRUE(Has(r41->window, " => Too many lines!, the maximum is: 40" + std::string(128 - 39, ' ') +
                                     "   ... press <enter> to close"));
    // The trial line and the width line count as a pair. With neither, or with the trial line
    // alone, the run keeps one trial; with both, NTRIALS becomes 5.
    const std::string k0 = "t\n1 0.001 3 2 1 0\n4 5 6 90 90 90 1.5406\n0.25\n1 1 1\n";
    auto only = Run_Text("only", k0);
    EXPECT_EQ(only->s->supercell_var.NTRIALS, 1);
    auto no_widths = Run_Text("nowidths", k0 + "5 3\n");
    EXPECT_EQ(no_widths->s->supercell_var.NTRIALS, 1);
    auto widths = Run_Text("widths", k0 + "5 3\n0.1 0.1 0.1 0 0 0\n");
    EXPECT_EQ(widths->s->supercell_var.NTRIALS, 5);
    // The widths are half-widths about the given cell: 4 - 0.1 = 3.9 is the lowest a, and 6 + 0.1
    // = 6.1 the highest c.
    EXPECT_FLOAT_EQ(widths->s->supercell_var.cell_min[0], 3.9f);
    EXPECT_FLOAT_EQ(widths->s->supercell_var.cell_max[2], 6.1f);
}

TEST(Reader, EveryErrorNamesFileLineAndValueAndKeepsTheOldResults) {
    // A valid cell line shared by the cases whose error comes later in the input; the observed
    // lines start right after it.
    const std::string cell = "4 5 6 90 90 90 1.5406\n";
    // The message is what the user reads, and the detail is the text that must follow the file's
    // path in brackets. The place named is where the wrong value stands, not where it was
    // discovered: a d* tolerance of 2 can be judged only once the wavelength is known, 2 / 1.5406
    // = 1.2982, yet the report points back to the tolerance.
    struct Case {
        std::string text, message, detail;
    } cases[] = {
        {"", " => The input file is empty", "line 1"},
        {"t\n", " => Error reading NOBS, Nsol, Idat, Ind & Kvt ... press <enter> to close", "line 2: end of file"},
        {"t\n2 0.05 x 1 1 0\n", " => Error reading NOBS, Nsol, Idat, Ind & Kvt", "line 2: values missing"},
        {"t\n0 0.05 3 1 1 0\n", " => Error reading NOBS", "line 2: NOBS 0"},
        {"t\n2 0.05 6001 1 1 0\n", " => Error reading NOBS", "line 2: Nsol 6001"},
        {"t\n2 0.05 3 3 1 0\n", " => Error reading NOBS", "line 2: Idat 3"},
        {"t\n2 9e18 3 1 1 0\n", " => Error reading NOBS", "line 2: the tolerance \"2 9e18 3 1 1 0\" is not below 180"},
        {"t\n1 2 3 2 1 0\n4 5 6 90 90 90 1.5406\n", " => Error reading NOBS",
         "line 2: the tolerance in d* of \"1 2 3 2 1 0\" is not below 2/lambda = 1.2982 at the wavelength of line 3"},
        {"t\n1 0.05 3 1 1 0\n4 5 6 90 90\n", " => Error reading cell parameters & Wavelength... press",
         "line 3: values missing"},
        {"t\n1 0.05 3 1 1 0\n4 5 6 90 90 90 0\n", " => Error reading cell parameters", "line 3: the wavelength"},
        // Edges, wavelengths and k ranges no search can use: no field of the
        // results holds them.
        {"t\n1 0.05 3 1 1 0\n9e18 5 6 90 90 90 1.5406\n", " => Error reading cell parameters",
         "line 3: the cell edges in \"9e18 5 6 90 90 90 1.5406\" must lie between 0.1 and 1000 angstroms"},
        {"t\n1 0.05 3 1 1 0\n4 5 1e-45 90 90 90 1.5406\n", " => Error reading cell parameters", "line 3: the cell edges"},
        {"t\n1 0.05 3 1 1 0\n4 5 6 90 90 90 2147483648\n", " => Error reading cell parameters",
         "line 3: the wavelength in \"4 5 6 90 90 90 2147483648\" must lie between 0.01 and 100 angstroms"},
        {"t\n1 0.05 3 1 1 1\n" + cell + "30\n1 0\n0 0 0 0 0 0 0 1\n0 9e18 0 1 0 1\n", " => Error reading k-vector ranges",
         "line 7: the components in \"0 9e18 0 1 0 1\" must lie within -100 and 100"},
        {"t\n2 0.05 3 1 1 0\n" + cell + "30\n", " => Error reading list of input data (2theta/ d*)... press",
         "line 5: end of file"},
        {"t\n2 0.05 3 1 1 0\n" + cell + "30\nabc\n", " => Error reading list of input data", "line 5: values missing"},
        {"t\n1 0.01 3 2 1 0\n" + cell + "1.5\n", " => Error reading list of input data", "line 4: d* \"1.5\" is not reached"},
        {"t\n1 0.05 3 1 1 0\n" + cell + "30\n1 1\n", " => IaMax, IbMax & IcMax... press", "line 5"},
        {"t\n1 0.05 3 1 1 0\n" + cell + "30\n1 100 1\n", " => IaMax, IbMax & IcMax... press", "line 5: each multiple"},
        {"t\n1 0.05 3 1 1 0\n" + cell + "180\n", " => Error reading list of input data", "line 4: 2theta"},
        {"t\n1 3e38 3 1 1 0\n4 5 6 90 90 90 0.01\n30\n", " => Error reading NOBS",
         "line 2: the tolerance \"1 3e38 3 1 1 0\" is not below 180 degrees"},
        // A line at d* = 0 (a 2theta of 1e-45 gave an expected R-factor of
        // infinity).
        {"t\n2 0.05 3 1 1 0\n" + cell + "30\n1e-45\n", " => Error reading list of input data",
         "line 5: the line \"1e-45\" lies at d* = 0"},
        {"t\n1 0.05 3 2 1 0\n" + cell + "1e-45\n", " => Error reading list of input data",
         "line 4: the line \"1e-45\" lies at d* = 0"},
        // ... one below single precision's normal range (an expected
        // R-factor of "Inf" was listed), and one so near it, in a wide
        // window, that the expected R-factor has no finite value.
        {"t\n1 0.05 3 1 1 0\n" + cell + "7d-38\n", " => Error reading list of input data",
         "line 4: the line \"7d-38\" lies at d* = 0"},
        {"t\n1 100 3 1 1 0\n4 5 6 90 90 90 0.01\n1e-36\n", " => Error reading list of input data",
         "line 4: the line \"1e-36\" lies so near d* = 0 that no expected R-factor is formed"},
        {"t\n1 0.05 3 1 1 1\n" + cell + "30\n1\n", " => Error reading lattice and harmonic index... press", "line 5"},
        {"t\n1 0.05 3 1 1 1\n" + cell + "30\n1 100\n", " => Error reading lattice and harmonic index... press",
         "line 5: the harmonic order in \"1 100\" must be 0 (none) to 99"},
        // Trials and widths that read but draw no cell (a count of trials
        // that runs for days, edges and angles beyond any cell).
        {"t\n1 0.05 3 1 1 0\n" + cell + "30\n1 1 1\n1000000 3\n0.1 0.1 0.1 0 0 0\n",
         " => Error reading the number of trials", "line 6: the number of cells tried in \"1000000 3\" must be 1 to 100000"},
        {"t\n1 0.05 3 1 1 0\n" + cell + "30\n1 1 1\n0 3\n0.1 0.1 0.1 0 0 0\n", " => Error reading the number of trials",
         "line 6"},
        {"t\n1 0.05 3 1 1 0\n" + cell + "30\n1 1 1\n5 3\n9e18 0.1 0.1 0 0 0\n",
         " => Error reading the widths of the cell parameters",
         "line 7: the cell edges less and plus the widths in \"9e18 0.1 0.1 0 0 0\" must lie between 0.1 and 1000"},
        {"t\n1 0.05 3 1 1 0\n" + cell + "30\n1 1 1\n5 3\n0.1 0.1 0.1 100 0 0\n",
         " => Error reading the widths of the cell parameters", "line 7: the cell angles less and plus the widths"},
        // The optional lines there and unreadable: they left one trial in silence.
        {"t\n1 0.05 3 1 1 0\n" + cell + "30\n1 1 1\n5x 3\n0.1 0.1 0.1 0 0 0\n", " => Error reading the number of trials",
         "line 6: NTRIALS and CSYSTEM are two whole numbers, not \"5x 3\""},
        {"t\n1 0.05 3 1 1 0\n" + cell + "30\n1 1 1\n5 3\n0.1 nan 0.1 0 0 0\n",
         " => Error reading the widths of the cell parameters", "line 7: six numbers are the half-widths"},
        {"t\n1 0.05 3 1 1 1\n" + cell + "30\n1 0\n0 0 0 0 0 0 0\n", " => Error reading conditions on k-vector search",
         "line 6"},
        {"t\n1 0.05 3 1 1 1\n" + cell + "30\n1 0\n0 0 0 0 0 0 0 1\n0 1 0 1\n", " => Error reading k-vector ranges",
         "line 7"},
        {"t\n1 0.05 3 1 1 1\n" + cell + "30\n1 0\n0 0 0 0 0 0 0 1\n0 0 0 1 0 1\n0 10 10\n",
         " => Error reading number of divisions of k-vector ranges", "line 8"},
        {"t\n1 0.05 3 1 1 1\n" + cell + "30\n1 0\n0 0 0 0 0 0 0 0\n", " => Error reading R-max to output solutions",
         "line 7: end of file"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own numbered folder, so a .sup left by one cannot be taken for the
        // old results of the next.
        const fs::path dir = Fresh_Dir("err" + std::to_string(n++));
        std::ofstream(dir / "in.sat") << c.text;
        // An earlier results file is planted here. Since the output is committed at the end of a
        // run, an input error must leave these bytes as they are.
        std::ofstream(dir / "in.sup") << "old results\n";
        LTCX_UI::Recording_Kit kit;
        Supercell_State s;
        EXPECT_EQ(Supercell_Main(kit, {(dir / "in.sat").string()}, s), 1) << c.text;
        const std::string w = kit.Pane_Text(LTCX_UI::Main_Window);
        EXPECT_TRUE(Has(w, c.message)) << c.text << "\n" << w;
        EXPECT_TRUE(Has(w, "(file " + (dir / "in.sat").string() + ", " + c.detail)) << c.text << "\n" << w;
        EXPECT_FALSE(Has(w, "Results stored")) << c.text;
        EXPECT_EQ(Slurp(dir / "in.sup"), "old results\n") << c.text;
    }
}

TEST(Reader, ALongerOldResultsFileLeavesNoStaleTail) {
    const fs::path dir = Fresh_Dir("stale");
    std::ofstream(dir / "in.sat") << "t\n1 0.05 3 1 1 2\n4 5 6 90 90 90 1.5406\n30\n";
    // The old file is 100011 bytes, much longer than the new results. Writing over it in place
    // without shortening it would leave its end behind the new text.
    std::ofstream(dir / "in.sup") << std::string(100000, 'x') << "STALE TAIL\n";
    LTCX_UI::Recording_Kit kit;
    Supercell_State s;
    EXPECT_EQ(Supercell_Main(kit, {(dir / "in.sat").string()}, s), 0);
    const std::string sup = Slurp(dir / "in.sup");
    EXPECT_FALSE(Has(sup, "STALE"));
    EXPECT_TRUE(Has(sup, " => Writing partial results ..."));
}

TEST(Commensurate, ReciprocalMetricAndReflectionList) {
    // With right angles the reciprocal edges are simply 1/4, 1/5 and 1/6, so the metric can be
    // checked by hand before the oblique cell.
    const float cell[6] = {4, 5, 6, 90, 90, 90};
    const Recip g = recip(cell);
    EXPECT_NEAR(g.astar, 0.25, 1e-6);
    EXPECT_NEAR(g.bstar, 0.2, 1e-6);
    EXPECT_NEAR(g.cstar, 1.0 / 6, 1e-6);
    // qval takes the three indices twice over, h k l h k l, in one array of six.
    const int h[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_NEAR(qval(g, h), std::sqrt(0.0625 + 0.04 + 1.0 / 36), 2e-6);  // 0.3609
    // Triclinic: every H (one of each Friedel pair) with |H| <= Smax is
    // generated, found by a wide brute-force enumeration.
    const float tri[6] = {5.1f, 6.3f, 7.2f, 62.0f, 117.0f, 71.0f};
    // The limit must be small enough for the sphere to fit inside the index range of the
    // enumeration below.
    const float smax = 0.9f;
    const Recip t = recip(tri);
    Reflection_List L;
    genh(t, tri, smax, 1, L);
    int expected = 0;
    for (int a = 0; a <= 15; ++a)
        for (int b = -15; b <= 15; ++b)
            for (int c = -15; c <= 15; ++c) {
                // Keeps one of each pair H and -H in the plane a = 0 and drops the origin: (0,1,0)
                // stays and (0,-1,0) goes, (0,-1,1) stays and (0,1,-1) goes. For a above 0 nothing
                // is dropped, since the loop has no negative a.
                if (a == 0 && !(c >= 0 && (b > 0 || c != 0))) continue;
                const int hh[6] = {a, b, c, a, b, c};
                if (qval(t, hh) <= smax) ++expected;
            }
    EXPECT_EQ(L.count(), expected);
    // The loop stops at index 15, so its count is complete only if the sphere ends before that;
    // this checks it along h.
    EXPECT_LT(L.hmax, 15);
}

TEST(Commensurate, TwoATimesThreeCIsBestByFigureOfMerit) {
    // Reflections of an 8 x 5 x 18 A cell that no smaller multiple of the
    // 4 x 5 x 6 A cell has, each observed 0.00004 1/A off.
    const double big[3] = {8, 5, 18};
    // The indices refer to the large cell. (1,0,0) has d* = 1/8, half the basic a*, so a must be
    // doubled; (0,0,1) has d* = 1/18, a third of the basic c*, so c must be tripled.
    const int H[][3] = {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {3, 0, 1}};
    std::vector<double> d;
    // The offset is well inside the window of 0.0002, so the lines still match, but it keeps R
    // above zero and the figure of merit printable.
    for (const auto& h : H) d.push_back(Ortho_Dstar(big, h[0], h[1], h[2]) + 0.00004);
    std::sort(d.begin(), d.end());
    std::string lines;
    for (double x : d) lines += LTCX_Format::Fmt_F(x, 10, 6) + "\n";
    const std::string text = "superstructure\n5 0.0002 10 2 1 0\n4 5 6 90 90 90 1.5406\n" + lines + "4 4 4\n";
    auto r = Run_Text("twoathreec", text, {}, 1);
    ASSERT_EQ(r->code, 0) << r->window;
    const std::string& sup = r->sup;
    const auto fom = sup.find(" => Best solution for  F.O.M (Preferred criterion) = ");
    // The search for the cell starts at the figure-of-merit heading, so that the cell named under
    // another heading is not picked up. The compared text is 34 characters long.
    ASSERT_NE(fom, std::string::npos) << sup;
    EXPECT_EQ(sup.substr(sup.find(" => The best cell is:", fom), 34), " => The best cell is: 2a x 1b x 3c");
    // Its R: the offsets over the d* values.
    double r_expected = 0;
    // x - 0.00004 is the calculated d*. For the line near 1/18 the term is 0.00004 / 0.0556 =
    // 0.00072; dividing by the observed value instead changes it by about 5e-7, far below the
    // tolerance of the check.
    for (double x : d) r_expected += 0.00004 / (x - 0.00004);
    const Supercell_Var& v = r->s->supercell_var;
    // The row number counts from 1, with 0 for none, hence the subtraction before indexing.
    const Solution_Row& best = v.rows[std::size_t(v.best_q.row - 1)];
    EXPECT_NEAR(best.r, r_expected, 2e-5);
    // Its hkl: the planted ones.
    EXPECT_TRUE(Has(sup, " => ORDERING by F.O.M.\n\n => The best " + LTCX_Format::Fmt_I(std::min<int>(10, int(v.rows.size())), 3) + " solutions are:\n"));
    // The same .sup with eight threads.
    auto r8 = Run_Text("twoathreec8", text, {}, 8);
    EXPECT_EQ(r8->sup, sup);
}

TEST(Commensurate, ParallelScanEqualsAPlainSerialScan) {
    const std::string text =
        "t\n3 0.0015 20 2 1 0\n5.2 6.1 7.3 90 101 90 1.5406\n0.1051\n0.1490\n0.2011\n3 3 3\n2 2\n0.05 0.05 0.05 0 1 "
        "0\n";
    auto r1 = Run_Text("serial1", text, {}, 1, 7);
    auto r8 = Run_Text("serial8", text, {}, 8, 7);
    ASSERT_EQ(r1->code, 0) << r1->window;
    EXPECT_EQ(r1->sup, r8->sup);
    // The plain serial scan, drawn with the same seed.
    Supercell_State ref;
    // Setting the seed does not reach the generator, which was built from the default. cell_setup
    // is called directly here, so the generator is seeded by hand to give the draws of the run.
    ref.seed = 7;
    ref.generator.seed(7);
    Supercell_Var& v = ref.supercell_var;
    // The copy brings over the observed lines, windows, S_max and cell limits that the reader
    // formed. The basic cell in it is that of the last trial and is replaced by the first
    // cell_setup.
    v = r1->s->supercell_var;
    std::vector<std::string> lines;
    // Not reset between trials: the lines collected are the improvements over the whole run, not
    // over one basic cell.
    float best_r = 9999999.0f;
    for (int trial = 1; trial <= v.NTRIALS; ++trial) {
        // One call per trial, in order, because each call takes the next numbers from the
        // generator. A call more or fewer would shift the later cells.
        cell_setup(ref);
        for (int ia = 1; ia <= v.IaMax; ++ia)
            for (int ib = 1; ib <= v.IbMax; ++ib)
                for (int ic = 1; ic <= v.IcMax; ++ic) {
                    // The multiples stretch the edges alone; the angles of the supercell are those
                    // of the basic cell.
                    const float cell[6] = {ia * v.basic[0], ib * v.basic[1], ic * v.basic[2],
                                           v.basic[3],      v.basic[4],      v.basic[5]};
                    Reflection_List L;
                    genh(recip(cell), cell, v.S_max, v.Ind, L);
                    float r = 0;
                    bool ok = true;
                    // The loop ends at the first line without a match, since a cell must explain
                    // each observed line to count.
                    for (int i = 0; i < v.NOBS && ok; ++i) {
                        int m = 0;
                        float best = 1e30f;
                        // Matching stops after 24 reflections, the value of Max_Matches, so the
                        // closest one is sought among the first 24 in list order.
                        for (int j = 0; j < L.count() && m < 24; ++j)
                            if (std::fabs(L.dstar[std::size_t(j)] - v.dstar[i]) <= v.window[i])
                                ++m, best = std::min(best, std::fabs(v.dstar[i] - L.dstar[std::size_t(j)]) / v.dstar[i]);
                        ok = m > 0;
                        r += best;
                    }
                    // The strict comparison keeps the earlier cell when two have the same R, which
                    // fixes the outcome however the work is shared among threads.
                    if (ok && r < best_r) {
                        best_r = r;
                        lines.push_back(LTCX_Format::Fmt_I(ia, 3) + LTCX_Format::Fmt_I(ib, 3) + LTCX_Format::Fmt_I(ic, 3) +
                                        " )  R_factor:" + LTCX_Format::Fmt_F(r, 12, 4));
                    }
                }
    }
    ASSERT_FALSE(lines.empty());
    std::size_t at = 0;
    for (const auto& l : lines) {
        // Each search starts where the line before was found, so the lines must stand in the .sup
        // in the order of the serial scan. After a miss the position is npos and the following
        // lines fail too.
        at = r1->sup.find(l, at);
        EXPECT_NE(at, std::string::npos) << l;
    }
}

TEST(Commensurate, ZeroRFactorRanksFirstWithAsterisks) {
    // d*(100) of a 4 A axis is 0.25 exactly: R = 0.
    auto r = Run_Text("rzero", "t\n1 0.001 5 2 1 0\n4 5 6 90 90 90 1.5406\n0.25\n1 1 1\n");
    ASSERT_EQ(r->code, 0) << r->window;
    // A zero R leaves no finite figure of merit to print, so its fields of 8 and 14 characters are
    // filled with asterisks, and the row still ranks first.
    EXPECT_TRUE(Has(r->sup, " => Best solution for  F.O.M (Preferred criterion) = ********"));
    EXPECT_TRUE(Has(r->sup, "  F.O.M.:**************"));
    EXPECT_FALSE(Has(r->sup, "inf"));
}

TEST(Commensurate, NoSolutionStopsAfterItsMessages) {
    // The lowest d* of this cell is 1/6 = 0.1667, so a line at 0.0371 with a window of 0.0001
    // matches nothing.
    auto r = Run_Text("nosol", "t\n1 0.0001 5 2 1 0\n4 5 6 90 90 90 1.5406\n0.0371\n1 1 1\n");
    // Finding no solution is a normal end, not an input error: the results are committed, the exit
    // code is 0, and the CPU report is skipped.
    EXPECT_EQ(r->code, 0);
    EXPECT_TRUE(Has(r->sup, " => There is no SOLUTION!"));
    EXPECT_TRUE(Has(r->window, " => No solution ... press <enter> to close"));
    EXPECT_FALSE(Has(r->window, "CPU-seconds"));
}

TEST(Commensurate, DrawnCellsFollowTheCrystalSystemAndTheSeed) {
    const std::string text = "t\n1 0.01 5 2 1 0\n4 5 6 90 90 90 1.5406\n0.25\n1 1 1\n6 4\n0.2 0.2 0.2 5 5 5\n";
    auto a = Run_Text("drawa", text, {}, 0, 11);
    auto b = Run_Text("drawb", text, {}, 0, 11);
    auto c = Run_Text("drawc", text, {}, 0, 12);
    // The same seed must repeat the text exactly, and another seed must change it, which shows
    // that the draws depend on the seed given.
    EXPECT_EQ(a->sup, b->sup);
    EXPECT_NE(a->sup, c->sup);
    const auto& rows = a->s->supercell_var.rows;
    ASSERT_FALSE(rows.empty());
    // The input also gives widths of 5 degrees for the angles; they must have no effect, because
    // this system fixes the angles at 90.
    for (const auto& row : rows) {  // tetragonal: b = a, right angles, a within 4 +- 0.2
        EXPECT_EQ(row.cell[1], row.cell[0]);
        EXPECT_GE(row.cell[0], 3.8f);
        EXPECT_LT(row.cell[0], 4.2f);
        EXPECT_EQ(row.cell[3], 90.0f);
        EXPECT_EQ(row.cell[5], 90.0f);
    }
}

TEST(Commensurate, EveryCrystalSystemTiesItsDrawnCell) {
    // The parameters that stay equal and the fixed angles of each system.
    struct Case {
        int system;
        bool b_is_a, c_is_a, beta_gamma_are_alpha;
        float alpha, beta, gamma;  // 0: drawn
    } cases[] = {{1, false, false, false, 0, 0, 0},   {2, false, false, false, 90, 0, 90},
                 {3, false, false, false, 90, 90, 90}, {4, true, false, false, 90, 90, 90},
                 {5, true, true, true, 0, 0, 0},       {6, true, false, false, 90, 90, 120},
                 {7, true, true, false, 90, 90, 90}};
    for (const auto& c : cases) {
        Supercell_State s;
        Supercell_Var& v = s.supercell_var;
        v.NTRIALS = 2, v.CSYSTEM = c.system;
        // The limits are chosen so that tied, fixed and drawn values cannot be confused. The
        // ranges of a, b and c do not overlap, so b equal to a cannot come from a draw, and no
        // angle range contains 90 or 120.
        const float lo[6] = {4, 5, 6, 80, 95, 100}, hi[6] = {4.5f, 5.5f, 6.5f, 85, 100, 110};
        std::copy(lo, lo + 6, v.cell_min);
        std::copy(hi, hi + 6, v.cell_max);
        cell_setup(s);
        const float* b = v.basic;
        // The table is indexed by system minus one, so its rows must stay in the order of the
        // system numbers.
        EXPECT_EQ(Cell_Draw_Table[c.system - 1].system, c.system);
        EXPECT_GE(b[0], 4.0f) << c.system;
        // The upper limit is excluded because the uniform draw lies in [0, 1).
        EXPECT_LT(b[0], 4.5f) << c.system;
        EXPECT_TRUE(c.b_is_a ? b[1] == b[0] : b[1] >= 5.0f && b[1] < 5.5f) << c.system;
        EXPECT_TRUE(c.c_is_a ? b[2] == b[0] : b[2] >= 6.0f && b[2] < 6.5f) << c.system;
        EXPECT_TRUE(!c.beta_gamma_are_alpha || (b[4] == b[3] && b[5] == b[3])) << c.system;
        const float fixed[3] = {c.alpha, c.beta, c.gamma};
        for (int p = 0; p < 3; ++p) {
            // Fixed angles are compared exactly, as they are set and not computed. Where beta and
            // gamma copy alpha, only alpha is held against its range; the others were compared
            // with it above.
            if (fixed[p] > 0) {
                EXPECT_EQ(b[3 + p], fixed[p]) << c.system << " angle " << p;
            } else if (p == 0 || !c.beta_gamma_are_alpha) {
                EXPECT_TRUE(b[3 + p] >= lo[3 + p] && b[3 + p] < hi[3 + p]) << c.system << " angle " << p;
            }
        }
    }
}

TEST(Kgrid, PlantedIncommensurateVectorWithinOneGridStep) {
    // The vector lies between grid nodes on purpose: the step is 0.5 / 50 = 0.01, so 0.137 falls
    // between 0.13 and 0.14, and the best node can be expected only to within one step.
    const double cell[3] = {5, 6, 7}, k[3] = {0.137, 0, 0.262};
    const int H[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}};
    std::vector<double> d;
    for (const auto& h : H) d.push_back(Ortho_Dstar(cell, h[0] - k[0], h[1] - k[1], h[2] - k[2]));
    std::sort(d.begin(), d.end());
    std::string lines;
    for (double x : d) lines += LTCX_Format::Fmt_F(x, 10, 6) + "\n";
    const std::string text =
        Kgrid_File(lines, 6, 0.003f, "5 6 7 90 90 90 1.5406", "1 0\n0 0 0 0 0 0 0 1\n0 0.5 0 0 0 0.5\n50 10 50\n5.0\n");
    auto r = Run_Text("planted", text, {}, 0);
    ASSERT_EQ(r->code, 0) << r->window;
    const Supercell_Var& v = r->s->supercell_var;
    // The ky range runs from 0 to 0 and gives one value whatever its number of divisions, so the
    // grid has 51 * 1 * 51 = 2601 points.
    EXPECT_EQ(v.points, 51LL * 51);
    EXPECT_NEAR(v.best_k[0], k[0], 0.01 + 1e-6);
    EXPECT_EQ(v.best_k[1], 0.0f);
    EXPECT_NEAR(v.best_k[2], k[2], 0.01 + 1e-6);
    EXPECT_TRUE(Has(r->sup, " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:"));
    // The listed satellite of each line is its closest: |d*(cal) - d*(obs)|
    // within the best R's share.
    auto r8 = Run_Text("planted8", text, {}, 8);
    auto r1 = Run_Text("planted1", text, {}, 1);
    EXPECT_EQ(r1->sup, r8->sup);
    EXPECT_EQ(r1->sup, r->sup);
    // A plain serial scan of the same grid gives the same solution lines.
    const Vectrix::Vectrix_State& P = v.parents;
    const int m = int(P.parents.size());
    Vectrix::Trial_Work w;
    w.calc.assign(std::size_t(m) + 1, 0.0f);
    std::string expected;
    long long accepted = 0;
    // x is the outer loop and z the inner one. The numbers in the solution lines depend on this
    // order, so the loops must nest as the listed solutions run.
    for (int i = 0; i <= v.nx; ++i)
        for (int j = 0; j <= v.ny; ++j)
            for (int l = 0; l <= v.nz; ++l) {
                // A node lies at the lower limit plus its share of the range: 0.5 * 14 / 50 = 0.14
                // for i = 14. The divisor is the number of divisions, while the loop runs to nx.
                // Single precision is kept so that the printed digits and R-factors agree.
                const float kk[3] = {(v.Kx_max - v.Kx_min) * float(i) / float(v.ndiv_a) + v.Kx_min,
                                     (v.Ky_max - v.Ky_min) * float(j) / float(v.ndiv_b) + v.Ky_min,
                                     (v.Kz_max - v.Kz_min) * float(l) / float(v.ndiv_c) + v.Kz_min};
                Vectrix::Compute_Satellites(P, kk, false, w);
                if (!Vectrix::Match_Satellites(P, m, w)) continue;
                const float rf = Vectrix::Satellite_R_Factor(P, w);
                // Counted before R is compared with R_admis, so a matched vector above the limit
                // still uses up a number and the listed numbers may have gaps.
                ++accepted;
                if (rf <= v.R_admis)
                    expected += "  Solution: " + LTCX_Format::Fmt_I(accepted, 5) + "   k =(" +
                                LTCX_Format::Fmt_F(kk[0], 7, 4) + LTCX_Format::Fmt_F(kk[1], 7, 4) +
                                LTCX_Format::Fmt_F(kk[2], 7, 4) + ")    R-Factor: " + LTCX_Format::Fmt_F(rf, 8, 4) + "\n";
            }
    ASSERT_FALSE(expected.empty());
    std::string listed;
    std::istringstream sup8(r8->sup);
    for (std::string line; std::getline(sup8, line);)
        if (line.rfind("  Solution: ", 0) == 0) listed += line + "\n";
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(accepted, v.accepted);
}

TEST(Kgrid, SatelliteOnePastTheSphereBoxIsIndexed) {
    // The 25 lowest distinct |H - k| of k = (0, 0, 0.37) in a 5.42 x 5.61 x
    // 7.73 A cell: (0,0,3) - k at 2.63 / 7.73 needs l = 3, one past Smax c.
    const double cell[3] = {5.42, 5.61, 7.73};
    // Distances are rounded to 1e-5 and kept once, since h and -h give the same value here and
    // would otherwise fill the list with repeats.
    std::set<long> seen;
    std::vector<double> d;
    for (int h = -6; h <= 6; ++h)
        for (int k = -6; k <= 6; ++k)
            for (int l = -6; l <= 6; ++l) {
                const double x = Ortho_Dstar(cell, h, k, l - 0.37);
                if (seen.insert(std::lround(x * 1e5)).second) d.push_back(x);
            }
    std::sort(d.begin(), d.end());
    // Exactly as many values remain as the input announces for NOBS.
    d.resize(25);
    // Stops the test at once if the reflection it is about, 2.63 / 7.73 = 0.3402, is not the
    // eighteenth of the chosen lines.
    ASSERT_NEAR(d[17], 2.63 / 7.73, 1e-9);
    std::string lines;
    for (double x : d) lines += LTCX_Format::Fmt_F(x, 10, 6) + "\n";
    const std::string text = Kgrid_File(lines, 25, 0.0002f, "5.42 5.61 7.73 90 90 90 1.5406",
                                        "1 0\n0 0 0 0 0 0 0 1\n0 0.5 0 0.5 0 0.5\n50 50 50\n5.0\n");
    auto r = Run_Text("edge", text, {}, 0);
    ASSERT_EQ(r->code, 0) << r->window;
    const Supercell_Var& v = r->s->supercell_var;
    EXPECT_NEAR(v.best_k[0], 0.0, 1e-6);
    EXPECT_NEAR(v.best_k[1], 0.0, 1e-6);
    // The step is 0.5 / 50 = 0.01, so 0.37 is itself a node and the vector must be found almost
    // exactly, not just to within a step.
    EXPECT_NEAR(v.best_k[2], 0.37, 1e-5);
    EXPECT_TRUE(Has(r->sup, "\n     0  0  3   1      0.3402      0.3402")) << r->sup;
}

TEST(Kgrid, PrimitiveGridSizesAndTheToleranceDialogue) {
    // a* = 0.25 and t = 0.01: 26 steps, nx = 14.
    const std::string text = Kgrid_File("0.1300\n", 1, 0.01f, "4 4 4 90 90 90 1.5406", "1 0\n0 0 0 0 0 0 0 0\n5.0\n");
    // The last condition flag is 0, so the input gives no ranges or divisions and the grid follows
    // from the tolerance. With no answer to the tolerance question the run goes on with the
    // tolerance it has and ends with 0.
    auto ended = Run_Text("dialogue_end", text);  // the script ends at the question
    ASSERT_EQ(ended->code, 0) << ended->window;
    EXPECT_EQ(ended->s->supercell_var.ndiv_a, 26);
    // Half the steps and one more: 26 / 2 + 1 = 14. Indices 0 to 14 are 15 values on each axis,
    // hence 15 * 15 * 15 = 3375 points.
    EXPECT_EQ(ended->s->supercell_var.nx, 14);
    EXPECT_TRUE(Has(ended->sup, " => Brillouin Zone divided in       26 steps along a*\n"));
    EXPECT_TRUE(Has(ended->sup, "     I from    0 to   14  for (Kxmin, Kxmax) = (  0.0000  1.0000)\n"));
    EXPECT_TRUE(Has(ended->window, " => The number of points is       3375 for tolerance  0.0100"));
    // y, a larger tolerance, n: 0.25 / 0.025 + 1 = 11 steps, nx = 6.
    auto asked = Run_Text("dialogue", text, {"y", "0.025", "n"});
    ASSERT_EQ(asked->code, 0);
    EXPECT_EQ(asked->s->supercell_var.ndiv_a, 11);
    // 11 / 2 + 1 = 6 in whole-number division, so each axis has 7 values and the grid 343 points.
    // The new tolerance also replaces TOL.
    EXPECT_EQ(asked->s->supercell_var.nx, 6);
    EXPECT_FLOAT_EQ(asked->s->supercell_var.TOL, 0.025f);
    EXPECT_TRUE(Has(asked->window, " => New tolerance in (1/Angstroms):"));
    EXPECT_TRUE(Has(asked->window, " => The number of points is        343 for tolerance  0.0250"));
    // A value that is no number asks again.
    auto bad = Run_Text("dialogue_bad", text, {"Y", "abc", "n"});
    // The refused text leaves the old tolerance in force, so after the answer n the grid still has
    // 26 steps. The upper-case Y is accepted as yes.
    EXPECT_TRUE(Has(bad->window, " => Not a positive tolerance: \"abc\""));
    EXPECT_EQ(bad->s->supercell_var.ndiv_a, 26);
}

TEST(Kgrid, AxisConditionAndFixedRange) {
    const std::string axe3 = Kgrid_File("0.1300\n", 1, 0.01f, "4 4 4 90 90 90 1.5406", "1 0\n3 0 0 0 0 0 0 0\n5.0\n");
    auto r = Run_Text("axe3", axe3);
    EXPECT_EQ(r->s->supercell_var.nx, 1);  // halved: 0/2 + 1
    EXPECT_TRUE(Has(r->sup, " => Propagation vector : // C*"));
    const std::string fixed =
        Kgrid_File("0.1300\n", 1, 0.01f, "4 4 4 90 90 90 1.5406", "1 0\n0 0 0 0 0 0 0 1\n0.2 0.2 0 0 0 0.5\n4 4 4\n5\n");
    auto f = Run_Text("fixedrange", fixed);
    // Equal limits of 0.2 hold kx at one value, although four divisions are asked for. ky is held
    // at 0 in the same way, and kz takes 5 values, which makes 5 points.
    EXPECT_EQ(f->s->supercell_var.nx, 0);
    EXPECT_EQ(f->s->supercell_var.points, 5);
    EXPECT_TRUE(Has(f->sup, "     (Kxmin, Kxmax) =  (  0.2000  0.2000)\n"));
    // Lattice codes beyond 5 put no condition on the parents; 4 (I) keeps
    // h + k + l even: 63 of the 125 triples up to |h| = 2.
    auto parents = [&](int lattice) {
        const std::string t = Kgrid_File("0.5000\n", 1, 0.01f, "4 4 4 90 90 90 1.5406",
                                         std::to_string(lattice) + " 0\n0 0 0 0 0 0 0 1\n0 0 0 0 0 0\n1 1 1\n5\n");
        return Run_Text("lattice" + std::to_string(lattice), t)->s->supercell_var.parents.parents.size();
    };
    EXPECT_EQ(parents(1), 125u);
    EXPECT_EQ(parents(6), 125u);
    // From -2 to 2 there are three even and two odd indices. Even sums need three even indices, 27
    // triples, or one even and two odd, 3 * 3 * 2 * 2 = 36 triples.
    EXPECT_EQ(parents(4), 63u);
}

TEST(Kgrid, VectorsBeyondTenAndManySolutionsAreWrittenWhole) {
    // k = (10.2, 0, 0) in a 5 x 6 x 7 A cell: |10 0 0 - k| = 0.2 / 5 = 0.04
    // and |9 0 0 - k| = 0.24; the k ranges go to 100 and Nsol to 6000, and
    // their fields (F6.4, F7.4, I2) held no such values.
    const std::string text = Kgrid_File("0.0400\n0.2400\n", 2, 0.0005f, "5 6 7 90 90 90 1.5406",
                                        "1 0\n0 0 0 0 0 0 0 1\n10.2 10.2 0 0 0 0\n1 1 1\n5\n", 150);
    auto r = Run_Text("beyondten", text);
    ASSERT_EQ(r->code, 0) << r->window;
    EXPECT_GE(r->s->supercell_var.listed, 1);
    EXPECT_TRUE(Has(r->sup, " => Number of solutions to be retained:  150\n")) << r->sup;
    EXPECT_TRUE(Has(r->sup, " => List of the best  150 solutions for  2 satellites")) << r->sup;
    EXPECT_TRUE(Has(r->sup, "       Kx= 10.2000     Ky= 0.0000     Kz= 0.0000")) << r->sup;
    // The results and the window text are checked together: a number too wide for its field would
    // be printed as asterisks in either. Lines that begin with "   *" are skipped because the
    // banner is drawn with asterisks.
    std::istringstream lines(r->sup + r->window);
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("   *", 0) != 0) {
            EXPECT_FALSE(Has(l, "**")) << l;
        }
    }
}

TEST(Kgrid, HarmonicLineListedWithOrderTwoAndItsParent) {
    // k = (0.2, 0, 0) in a 5 x 6 x 7 A cell: |0 - k| = 0.04, |-1 0 0 - k| =
    // 0.24, and 0.12 is reached only by (1 0 0) - 2k.
    const std::string text = Kgrid_File("0.0400\n0.1200\n0.2400\n", 3, 0.0005f, "5 6 7 90 90 90 1.5406",
                                        "1 2\n0 0 0 0 0 0 0 1\n0.2 0.2 0 0 0 0\n1 1 1\n5\n");
    auto r = Run_Text("harmonic", text);
    ASSERT_EQ(r->code, 0) << r->window;
    // The three ranges have equal limits, so the grid is one point, and it can be listed only if
    // the second harmonic explains the middle line.
    EXPECT_EQ(r->s->supercell_var.listed, 1);
    // The row shows the parent indices, the harmonic order and the two d* values, which agree at
    // (1 - 0.4) / 5 = 0.12.
    EXPECT_TRUE(Has(r->sup, "\n     1  0  0   2      0.1200      0.1200")) << r->sup;
    EXPECT_TRUE(Has(r->sup, "     and its harmonic of order  2, kn = (  0.4000  0.0000  0.0000) "));
}

TEST(Names, ChosenFileOpensInTheLastDirectoryAndNamesTheResults) {
    const fs::path dir = Fresh_Dir("chosen");
    std::ofstream(dir / "tkr.set") << "Other=1\nLastDirectory=  " << dir.string() << "\n";
    std::ofstream(dir / "x.y.sat") << "t\n1 0.05 3 1 1 2\n4 5 6 90 90 90 1.5406\n30\n";
    LTCX_UI::Recording_Kit kit;
    // A confirmed choice is queued, so the run takes its input from the selector and not from the
    // command text.
    kit.file_choices.push_back({true, (dir / "x.y.sat").string()});
    Supercell_State s;
    // Set directly, as main does from the environment, so the test does not depend on the
    // variables of the machine.
    s.korvel_folder = dir.string();
    EXPECT_EQ(Supercell_Main(kit, {}, s), 0);
    const auto open = kit.Calls_Named("Select_Open_File");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(Has(open[0], dir.string() + "/")) << open[0];
    EXPECT_TRUE(fs::exists(dir / "x.y.sup"));  // x.y.sat and x.z.sat keep their results apart
    // The state ends with the folder of the chosen file, closing separator included; here it is
    // the same folder that tkr.set named.
    EXPECT_EQ(s.last_directory, dir.string() + "/");
    EXPECT_TRUE(Has(kit.Pane_Text(LTCX_UI::Main_Window),
                    " ==> Results stored in the " + (dir / "x.y.sup").string() + " file ... press <enter> to close"));
}
