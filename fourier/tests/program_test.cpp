// The program as a whole: command line, derived names, outcome, listing.
#include "fourier/tests/fourier_test_support.hpp"

#include <ctime>

#include "crystal/cell.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/space_group_report.hpp"

namespace {

using Fourier_Test::Scratch;

const std::string P1_Input = "titl P1 golden\ncell 10 10 1 90 90 90\nspgr P 1\nf000 50\nfour fobs sflist\n"
                             "file fou x.fou\ngrid 16 16 8\n";

class Program : public Scratch {};

// The code is the name less its last extension: x.300K.inp and x.10K.inp
// write outputs of their own.
TEST_F(Program, DerivedNamesTakeTheCodeLessItsLastExtension) {
    Write("x.300K.inp", P1_Input);
    struct Case { std::string in, out, input, code, listing; };
    for (const Case& c : {Case{"x", "", "x.inp", "x", "x.fout"}, Case{"x.inp", "out", "x.inp", "x", "out.fout"},
                          Case{"x.v2.inp", "out.lst", "x.v2.inp", "x.v2", "out.lst"},
                          Case{"x.300K", "", "x.300K.inp", "x.300K", "x.300K.fout"},
                          Case{"x.10K.inp", "l.10K", "x.10K.inp", "x.10K", "l.10K"},
                          Case{"job.inp/x", "", "job.inp/x.inp", "job.inp/x", "job.inp/x.fout"},
                          Case{"../d.1/x.inp", "", "../d.1/x.inp", "../d.1/x", "../d.1/x.fout"},
                          Case{"..\\d.1\\x", "", "..\\d.1\\x.inp", "..\\d.1\\x", "..\\d.1\\x.fout"}}) {
        Fourier::Fourier_Job_Type job;
        Fourier::Set_Derived_Names(job, c.in, c.out);
        EXPECT_EQ(job.input_name, c.input) << c.in;
        EXPECT_EQ(job.job_code, c.code) << c.in;
        EXPECT_EQ(job.output_name, c.listing) << c.in;
        EXPECT_EQ(job.peaks_name, c.code + ".pks");
        EXPECT_EQ(job.binary_name, c.code + ".bin");
        EXPECT_EQ(job.refl_name, c.code + ".fou");
    }
}

TEST_F(Program, CommandLineOutcomes) {
    Write("x.inp", P1_Input + "scan 1\nfile bin\n");
    Write("x.fou", "1 0 0 10.0 10.0 0.0\n");
    EXPECT_EQ(Main({"x"}), 0) << console_.str();
    for (const char* f : {"x.fout", "x.pks", "x.bin", "x.vts", "x.pdb", "x.pgrid"}) EXPECT_TRUE(Exists(f)) << f;
    EXPECT_EQ(Main({"x.inp", "out"}), 0);
    EXPECT_TRUE(Exists("out.fout"));
    EXPECT_NE(Read("out.fout").find("       Fourier Program finished OK\n"), std::string::npos);

    console_.str("");
    EXPECT_EQ(Main({"a", "b", "c"}), 2);
    EXPECT_NE(console_.str().find("Wrong arguments in command line"), std::string::npos);
    EXPECT_EQ(Main({""}), 2);
    EXPECT_EQ(Main({"x", " "}), 2);
    console_.str("");
    EXPECT_EQ(Main({"nothing_here"}), 1);
    EXPECT_NE(console_.str().find("Input Control File does not exist: " +
                                  (std::filesystem::current_path() / "nothing_here.inp").string()),
              std::string::npos)
        << console_.str();
    EXPECT_FALSE(Exists("nothing_here.fout"));

    // No arguments: two prompts; a blank answer ends the run in error.
    input_.str("x\n\n");
    input_.clear();
    console_.str("");
    EXPECT_EQ(Main({}), 1);
    EXPECT_NE(console_.str().find(" Input Data File (.inp): "), std::string::npos);
    EXPECT_NE(console_.str().find(" Output Data File (.out): "), std::string::npos);
    input_.str("x\nprompted\n");
    input_.clear();
    EXPECT_EQ(Main({}), 0);
    EXPECT_TRUE(Exists("prompted.fout"));
}

// A directive file may name the binary map anywhere: one outside its own
// folder is said on the screen, and a file it replaces is kept as .old; one
// in its folder or below it goes as ever.
TEST_F(Program, ABinaryFileOutsideTheJobsFolderIsSaidAndWhatItReplacesKept) {
    namespace fs = std::filesystem;
    fs::create_directories("job/sub");
    fs::create_directories("outside");
    Write("job/x.fou", "1 0 0 10.0 10.0 0.0\n");
    Write("outside/chapter2.tex", "a colleague's chapter\n");
    const std::string here = fs::current_path().string();
    struct Case { std::string bin, written; bool replaces, said; };
    for (const Case& c : {Case{"../outside/chapter2.tex", here + "/outside/chapter2.tex", true, true},
                          Case{here + "/outside/chapter1.tex", here + "/outside/chapter1.tex", false, true},
                          Case{"sub/map.bin", here + "/job/sub/map.bin", false, false}}) {
        SCOPED_TRACE(c.bin);
        Write("job/x.inp", P1_Input + "file bin " + c.bin + "\n");
        console_.str("");
        EXPECT_EQ(Main({"job/x"}), 0) << console_.str();
        const std::string note = " => A file outside the folder of job/x.inp is written: " + c.written;
        EXPECT_EQ(console_.str().find(note) != std::string::npos, c.said) << console_.str();
        EXPECT_EQ(Read("job/x.fout").find(note) != std::string::npos, c.said);
        EXPECT_TRUE(fs::file_size(c.written) > 100) << c.written;
        if (c.replaces) {
            EXPECT_NE(console_.str().find("(it replaces the file there, kept as " + c.written + ".old)"), std::string::npos);
            EXPECT_EQ(Read(c.written + ".old"), "a colleague's chapter\n");
        }
    }
}

TEST_F(Program, DirectiveErrorKeepsEarlierFilesAndListsTheError) {
    Write("x.fou", "1 0 0 10.0 10.0 0.0\n");
    for (const char* f : {"x.vts", "x.pdb", "x.pgrid", "x.bin", "x.pks"}) Write(f, "earlier run");
    Write("x.inp", P1_Input + "file bin\nscan 2\nfour patt\n");
    EXPECT_EQ(Main({"x"}), 1);
    for (const char* f : {"x.vts", "x.pdb", "x.pgrid", "x.bin", "x.pks"}) EXPECT_EQ(Read(f), "earlier run") << f;
    const std::string lst = Read("x.fout");
    const std::string banner_end = " !***************************************************************************!\n\n";
    const std::size_t first = lst.find(banner_end);
    ASSERT_NE(first, std::string::npos);
    const std::string rest = lst.substr(first + banner_end.size());
    EXPECT_EQ(rest.substr(0, 46), " => Message Error: Patterson type wrong\n => Fi") << rest;
    EXPECT_NE(rest.find(" !****  FOURIER MAPS CALCULATION PROGRAM"), std::string::npos) << "the banner again";
    EXPECT_NE(rest.find("       Cpu Time: "), std::string::npos);
    EXPECT_NE(rest.find("       Fourier Program finished in Error\n"), std::string::npos);
    EXPECT_EQ(rest.find("FFT Information"), std::string::npos);
}

TEST_F(Program, GoldenListingOfTheP1Run) {
    Write("x.inp", P1_Input);
    Write("x.fou", "1 0 0 10.0 10.0 0.0\n");
    ASSERT_EQ(Main({"x"}), 0) << console_.str();
    std::string want = Read(std::string(KORVEL_TEST_DATA) + "/p1_golden.fout");
    // The library's own reports stand where the golden file marks them.
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({10, 10, 1}, {90, 90, 90}, cell);
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", g);
    std::ostringstream c, s;
    LTCX_Crystal_Metrics::Write_Crystal_Cell(cell, c);
    LTCX_Crystallographic_Symmetry::Write_SpaceGroup(g, s);
    auto replace = [&](const std::string& mark, const std::string& text) {
        const std::size_t at = want.find(mark + "\n");
        ASSERT_NE(at, std::string::npos) << mark;
        want.replace(at, mark.size() + 1, text);
    };
    replace("@CELL@", c.str());
    replace("@SPGR@", s.str());
    // Date, time and processor time change from run to run.
    std::string got = Read("x.fout");
    std::istringstream in(got);
    std::string masked;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Date: ") != std::string::npos) {
            EXPECT_EQ(line.size(), 78u);
            EXPECT_EQ(line.substr(0, 14), " !****  Date: ");
            EXPECT_EQ(line.substr(57, 6), "Time: ");
            line = "@DATE@";
        } else if (line.find("Cpu Time: ") != std::string::npos) {
            EXPECT_EQ(line.substr(0, 17), "       Cpu Time: ");
            EXPECT_EQ(line.substr(25), " secs");
            line = "@CPU@";
        }
        masked += line + "\n";
    }
    EXPECT_EQ(masked, want);
}

TEST_F(Program, LongTitleIsCutInTheSectionHeaders) {
    const std::string title(80, 'a');
    Write("x.inp", "titl " + title + "\n" + P1_Input.substr(P1_Input.find('\n') + 1));
    Write("x.fou", "1 0 0 10.0 10.0 0.0\n");
    ASSERT_EQ(Main({"x"}), 0);
    EXPECT_NE(Read("x.fout").find(" !----  " + std::string(72, 'a') + "...\n"), std::string::npos);
}

}  // namespace

namespace {

using Fourier_Test::Scratch;

class Damaged_Input : public Scratch {};

// NaCl with a distance listing: the run the damaged files below start from.
const std::string NaCl_Input = "titl NaCl\ncell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nfour fobs\nfile fou x.fou\n"
                               "list dist 1.0 3.5\n";
const std::string NaCl_Reflections = "1 1 1 10.0 10.0 0.0\n2 0 0 20.0 20.0 0.0\n2 2 0 15.0 15.0 0.0\n";

// Each damaged file ends the run (it hung for minutes), in error, with the
// message and the file and line in the listing, and writes no map.
TEST_F(Damaged_Input, StopsTheRunNamingTheFileAndLine) {
    struct Case {
        std::string what, directives, reflections, atoms, message, where;
    };
    const std::vector<Case> cases = {
        {"coordinate near INT_MAX", NaCl_Input + "atom Na 2147483647 0 0\natom Cl 0.5 0.5 0.5\n", NaCl_Reflections, "",
         "Coordinates of the atom are wrong", "File: x.inp, line 7"},
        {"coordinate of a thousand and one cells", NaCl_Input + "atom Na 0 -1001 0\n", NaCl_Reflections, "",
         "Coordinates of the atom are wrong", "File: x.inp, line 7"},
        {"not a number in the atom file", NaCl_Input + "file atom x.atm\n", NaCl_Reflections,
         "Na 0 0 0\nCl nan 0.5 0.5\n", "In coordinates of the atom", "File: x.atm, line 2"},
        {"infinite coordinate in the atom file", NaCl_Input + "file atom x.atm\n", NaCl_Reflections,
         "Na 0 0 0\nCl 0.5 inf 0.5\n", "In coordinates of the atom", "File: x.atm, line 2"},
        {"huge coordinate in the atom file", NaCl_Input + "file atom x.atm\n", NaCl_Reflections,
         "Na 1e30 0 0\n", "In coordinates of the atom", "File: x.atm, line 1"},
        {"empty reflection file", NaCl_Input, "", "", "No reflections in the Reflections File", "File: x.fou, line 1"},
        {"reflection file of titles only", NaCl_Input, "! comment\nTitle\nsecond title\n", "",
         "No reflections in the Reflections File", "File: x.fou, line 3"},
        {"reflection file that starts with the end mark", NaCl_Input, "0 0 0 0 0 0\n1 1 1 10 10 0\n", "",
         "No reflections in the Reflections File", "File: x.fou, line 1"},
        // An index that is no whole number: 1e-30 read as 0 ended the list at
        // a "0 0 0" that the file does not hold.
        {"an index of 1e-30", NaCl_Input, "1 1 1 10.0 10.0 0.0\n1e-30 0 0 20.0 20.0 0.0\n2 2 0 15.0 15.0 0.0\n", "",
         "In the Reflections File: an index that is no whole number", "File: x.fou, line 2"},
        // A whole index beyond any map's grid: -2147483649 gave a grid
        // refused without its file.
        {"an index beyond any grid", NaCl_Input, "1 1 1 10.0 10.0 0.0\n-2147483649 0 0 20.0 20.0 0.0\n", "",
         "In the Reflections File: an index beyond 4095 (no map grid holds it)", "File: x.fou, line 2"},
        {"an index of 4096", NaCl_Input, "1 1 1 10.0 10.0 0.0\n2 0 4096 20.0 20.0 0.0\n", "",
         "In the Reflections File: an index beyond 4095 (no map grid holds it)", "File: x.fou, line 2"},
        // One index of 65536 built a grid of 2^18 points a side (GBs of
        // memory and files); indices within reach that together need more
        // than the largest map are refused at the line that asks for it.
        {"an index of 65536", NaCl_Input, "1 1 1 10.0 10.0 0.0\n65536 0 0 20.0 20.0 0.0\n", "",
         "In the Reflections File: an index beyond 4095 (no map grid holds it)", "File: x.fou, line 2"},
        {"indices whose grid is beyond the largest map", NaCl_Input,
         "1 1 1 10.0 10.0 0.0\n2 2 0 15.0 15.0 0.0\n2000 2000 2000 20.0 20.0 0.0\n", "",
         "In the Reflections File: this index needs a map grid of 4096 x 4096 x 4096 points, beyond the largest "
         "map (8192 a side, 134217728 points)",
         "File: x.fou, line 3"},
        // Values no map means: F000 and its scale, distances no search reaches.
        {"F000 whose square leaves single precision", NaCl_Input + "f000 1e19\n", NaCl_Reflections, "",
         "F000 Parameters in Input File: F000 must lie below 1E18 (its square has no single-precision value)",
         "File: x.inp, line 7"},
        // 1E18 itself is refused: single precision holds it as 9.99999984E17,
        // which a bound compared after the conversion let through.
        {"F000 of 1E18", NaCl_Input + "f000 1.0E18\n", NaCl_Reflections, "",
         "F000 Parameters in Input File: F000 must lie below 1E18 (its square has no single-precision value)",
         "File: x.inp, line 7"},
        {"a structure factor of 1E18", NaCl_Input, "1 1 1 10.0 10.0 0.0\n2 0 0 1.0E18 1.0E18 0.0\n", "",
         "In the Reflections File", "File: x.fou, line 2"},
        {"a scale of nothing", NaCl_Input + "f000 100 0\n", NaCl_Reflections, "",
         "F000 Parameters in Input File: the scale must lie above 0 and up to 1E6", "File: x.inp, line 7"},
        {"a matrix entry that does not read", NaCl_Input + "tran matr 1 0 0 0 nan 0 0 0 1\n", NaCl_Reflections, "",
         "In U transformation matrix", "File: x.inp, line 7"},
        {"distances beyond any search", "titl NaCl\ncell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nfour fobs\n"
                                        "file fou x.fou\nlist dist 1.0 9e18\n",
         NaCl_Reflections, "", "In List Dist values: the distances must lie from 0 to 30 angstroms",
         "File: x.inp, line 6"},
    };
    for (const Case& c : cases) {
        Write("x.inp", c.directives);
        Write("x.fou", c.reflections);
        if (!c.atoms.empty()) Write("x.atm", c.atoms);
        for (const char* f : {"x.vts", "x.bin"}) std::filesystem::remove(f);
        // CPU seconds only a hang reaches, on a loaded machine and under the sanitizers too.
        constexpr double Hang_Limit = 30.0;
        const std::clock_t start = std::clock();  // CPU time: a busy disk or machine does not count
        EXPECT_EQ(Main({"x"}), 1) << c.what;
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, Hang_Limit) << c.what;
        const std::string lst = Read("x.fout");
        EXPECT_NE(lst.find(" => Message Error: " + c.message + "\n => " + c.where + "\n"), std::string::npos)
            << c.what << "\n" << lst;
        EXPECT_NE(lst.find("Fourier Program finished in Error"), std::string::npos) << c.what;
        EXPECT_FALSE(Exists("x.vts")) << c.what;
        EXPECT_FALSE(Exists("x.bin")) << c.what;
    }
    // A directive file without a directive the run needs names itself: an
    // empty one said only "You must provide cell parameters".
    const std::string whole = (std::filesystem::current_path() / "x.inp").string();
    for (const auto& [directives, message] :
         {std::pair<std::string, std::string>{"", "You must provide cell parameters: CELL"},
          {"! nothing but a comment\n", "You must provide cell parameters: CELL"},
          {"cell 5.64 5.64 5.64 90 90 90\nfour fobs\n", "You must provide the symbol of the Space Group: SPGR"},
          {"cell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nfile fou x.fou\n",
           "You need give the type of Fourier synthesis: FOUR"},
          {"cell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nfour fobs\n",
           "You must provide a Reflections File: FILE FOU"}}) {
        Write("x.inp", directives);
        Write("x.fou", NaCl_Reflections);
        EXPECT_EQ(Main({"x"}), 1) << message;
        EXPECT_NE(Read("x.fout").find(message + " (no such line in " + whole + ")"), std::string::npos)
            << message << "\n" << Read("x.fout");
    }
    // Coordinates outside the cell but within reach stay a position: the
    // same crystal with Na one cell over and Cl one cell back runs.
    Write("x.inp", NaCl_Input + "atom Na 1 0 0\natom Cl -0.5 0.5 0.5\n");
    Write("x.fou", NaCl_Reflections);
    EXPECT_EQ(Main({"x"}), 0) << Read("x.fout");
}

// Options are never file names, wherever they stand on the line.
TEST_F(Damaged_Input, OptionsAreNeverFileNames) {
    Write("x.inp", P1_Input);
    Write("x.fou", "1 0 0 10.0 10.0 0.0\n");
    EXPECT_EQ(Main({"x", "--no-wait"}), 0) << console_.str();
    EXPECT_TRUE(Exists("x.fout"));
    EXPECT_FALSE(Exists("--no-wait.fout"));
    EXPECT_EQ(Main({"--no-wait", "x", "out"}), 0);
    EXPECT_TRUE(Exists("out.fout"));
    for (const std::vector<std::string>& help : {std::vector<std::string>{"--help"}, {"x", "--help"}, {"-h", "y"}}) {
        console_.str("");
        EXPECT_EQ(Main(help), 0);
        EXPECT_EQ(console_.str().rfind("Usage: fourier [--no-wait] [input[.inp] [listing[.fout]]]\n", 0), 0u)
            << console_.str();
    }
    EXPECT_FALSE(Exists("--help.fout"));
    EXPECT_FALSE(Exists("y.fout"));
    console_.str("");
    EXPECT_EQ(Main({"x", "--quiet"}), 2);
    // The suite's one refusal: the option named, then the usage.
    EXPECT_NE(console_.str().find("fourier: unknown option --quiet\nUsage: fourier [--no-wait]"), std::string::npos)
        << console_.str();
    EXPECT_FALSE(Exists("--quiet.fout"));
}

}  // namespace
