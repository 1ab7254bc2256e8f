// The directive file, the reflection and atom files and the grid rules.
#include <cmath>
#include <set>
#include <tuple>

#include "fourier/keywords.hpp"
#include "fourier/tests/fourier_test_support.hpp"
#include "math/tests/page_block.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"

namespace {

using Fourier_Test::Scratch;

const std::string Head = "cell 5 5 5 90 90 90\nspgr P 1\n";

class Directives : public Scratch {};

TEST_F(Directives, ErrorsStopTheReadingWithTheirMessage) {
    struct Case { std::string line, message; };
    const std::vector<Case> cases = {
        {"four patt", "Patterson type wrong"},
        {"four xyzw", "Fourier Synthesis Type Wrong"},
        {"form h k l fobs sigma ph", "In the format instructions"},
        {"form", "You are using an incorrect format for reading data..."},
        // Sixteen words: one more than the columns a layout can name.
        {"form h k l fo fc sf ph a b h k l fo fc sf ph",
         "You are using an incorrect format for reading data..."},
        {"grid 64 64", "In Grid values"},
        {"cell 1 2 3", "Cell Parameters in Input File"},
        {"f000 1 2 3", "F000 Parameters in Input File"},
        {"xyz 1 2 3", "Unknown command name: xyz"},
        // A misspelt directive is named with the one it looks like.
        {"scna 4", "Unknown command name: scna (is it SCAN?)"},
        {"gird 32 32 16", "Unknown command name: gird (is it GRID?)"},
        {"atom 12 0 0 0", "Name of the atom not found"},
        {"atom O1 0 0", "Coordinates of the atom are wrong"},
        {"refl sran 0.1", "You must write the values for (Smax-Smin) range"},
        {"refl smax", "Write the value for Smax"},
        {"refl what 1", "In reflections limits"},
        {"scan", "You need indicate the number of peaks to found..."},
        {"list dist 2", "In List Dist values"},
        {"list what", "In List command..."},
        {"file what x", "In File command..."},
        {"file fou missing.fou",
         "Opening the HKL - F's Data File: " + (std::filesystem::current_path() / "missing.fou").string()},
        {"file fou", "Opening the HKL - F's Data File:"},
        {"tran matr 1 2", "In U transformation matrix"},
        {"tran matr 1 0 0\n0 1", "Invalid format for transformation U matrix"},
        {"four fobs mem NoSuch.Mem", "File with Maximum Entropy Density doesn't exist: " +
                                         (std::filesystem::current_path() / "NoSuch.Mem").string()},
        // Values no map can take: an edge beyond any crystal, a count of
        // peaks that is none or no whole number.
        {"cell 2147483648 4.6 2.96 90 90 90",
         "Cell Parameters in Input File: the edges must lie between 0.1 and 10000"},
        {"cell 4.6 4.6 0.01 90 90 90",
         "Cell Parameters in Input File: the edges must lie between 0.1 and 10000"},
        {"scan 1e-45", "The number of peaks to find must be a whole number from 1 to 1000000"},
        {"scan 9e18", "The number of peaks to find must be a whole number from 1 to 1000000"},
        {"scan 0", "The number of peaks to find must be a whole number from 1 to 1000000"},
        {"spgr Q 9 9", ""},  // the symmetry module's own message
    };
    for (const Case& c : cases) {
        console_.str("");
        auto job = Job_From(c.line + "\ntitl after the error\n", false);
        EXPECT_TRUE(job.error) << c.line;
        EXPECT_NE(console_.str().find(" => Message Error: " + c.message), std::string::npos)
            << c.line << "\n" << console_.str();
        EXPECT_NE(console_.str().find("File: t.inp, line "), std::string::npos) << c.line;
        EXPECT_TRUE(job.title.empty()) << c.line << ": reading went on after the error";
    }
    console_.str("");
    EXPECT_TRUE(Job_From("tran matr 1 0 0\n0 1 0", false).error);
    EXPECT_NE(console_.str().find("Reading the Matrix..."), std::string::npos);
}

// An R symbol without its axes takes those of the cell, before or after it;
// a cell of neither axes is refused at the SPGR line.
TEST_F(Directives, RSymbolsTakeTheirAxesFromTheCell) {
    const std::string rh = "cell 5.6743 5.6743 5.6743 48.187 48.187 48.187\n",
                      hex = "cell 4.6328 4.6328 15.0129 90 90 120\n";
    struct Case {
        std::string text;
        int multip;
    };
    for (const Case& c : {Case{rh + "spgr R -3 c\n", 12}, Case{"spgr R -3 c\n" + rh, 12}, Case{hex + "spgr R -3 c\n", 36},
                          Case{"spgr R -3\n" + rh, 6}, Case{"spgr R -3 c\n" + hex, 36}}) {
        auto job = Job_From(c.text, false);
        ASSERT_FALSE(job.error) << c.text << console_.str();
        EXPECT_EQ(job.spg.Multiplicity, c.multip) << c.text;
    }
    console_.str("");
    auto job = Job_From("titl x\nspgr R -3 c\ncell 5 5 5 90 90 90\n", false);
    EXPECT_TRUE(job.error);
    EXPECT_NE(console_.str().find("leaves the axes of its R lattice open"), std::string::npos) << console_.str();
    EXPECT_NE(console_.str().find("File: t.inp, line 2"), std::string::npos) << console_.str();
    // A remark beside the symbol is named, never read for the axes.
    console_.str("");
    job = Job_From("titl x\n" + hex + "spgr R 3 c {rhombohedral axes}\n", false);
    EXPECT_TRUE(job.error);
    // (The directive reads its symbol in capitals.)
    EXPECT_NE(console_.str().find("carries an annotation that is not read: {RHOMBOHEDRAL AXES}"), std::string::npos)
        << console_.str();
    EXPECT_NE(console_.str().find("File: t.inp, line 3"), std::string::npos) << console_.str();
}

TEST_F(Directives, KeywordsTakeTheirValues) {
    Write("x.fou", "1 0 0 1 1 0\n");
    auto job = Job_From("! a comment\n\n   TITL My Map\nCell 10 11 12 90 100 90\nSPGR p 21/c\n"
                        "Fourier patt fosq\nrefl sran 0.6 0.1\nlist dist 3.0 1.2 90\nlist atom\n"
                        "f000 50 2\ngrid 40 40 40\nfile bin map\nfile fou x.fou\nscan 7\n"
                        "tran matr\n1 0 0\n0 1 0\n0 0 1\nend\nxyz never read\n",
                        false);
    ASSERT_FALSE(job.error) << console_.str();
    EXPECT_EQ(job.title, "my map");
    EXPECT_FLOAT_EQ(job.cell.lengths[1], 11.0f);
    EXPECT_EQ(job.spg.Multiplicity, 4);
    EXPECT_EQ(job.kind, 4);
    EXPECT_FLOAT_EQ(job.smin, 0.1f);
    EXPECT_FLOAT_EQ(job.smax, 0.6f);
    EXPECT_FLOAT_EQ(job.dmin, 1.2f);
    EXPECT_FLOAT_EQ(job.dmax, 3.0f);
    EXPECT_FLOAT_EQ(job.angle_limit, 90.0f);
    EXPECT_EQ(job.list_state, 3);
    EXPECT_FLOAT_EQ(job.f000, 50.0f);
    EXPECT_FLOAT_EQ(job.scale, 2.0f);
    EXPECT_EQ(job.grid_given, (LTCX_Math::Vec3<int>{40, 40, 40}));
    EXPECT_EQ(job.binary_name, "map.bin");
    EXPECT_EQ(job.refl_name, "x.fou");
    EXPECT_EQ(job.file_state, 1);
    EXPECT_EQ(job.peaks_wanted, 7);
    EXPECT_FLOAT_EQ(job.U[2][2], 1.0f);

    struct Kind { std::string line; int kind; bool msf, sflist; };
    for (const Kind& k : {Kind{"four user", 6, false, false}, Kind{"four aabb", 6, false, false},
                          Kind{"four fobs msf sflist", 1, true, true}, Kind{"four fcal", 2, false, false},
                          Kind{"four diff", 3, false, false}, Kind{"four patt fcsq", 5, false, false}}) {
        auto j = Job_From(k.line, false);
        EXPECT_EQ(j.kind, k.kind) << k.line;
        EXPECT_EQ(j.msf, k.msf) << k.line;
        EXPECT_EQ(j.sflist, k.sflist) << k.line;
    }
    EXPECT_EQ(Job_From("titl", false).title, " !****  Fourier Maps Calculations Program ****!");
    EXPECT_EQ(Job_From("file bin", false).binary_name, "");  // the driver's default job.bin stays
    EXPECT_EQ(Job_From("file bin map.dat", false).binary_name, "map.dat");
    EXPECT_EQ(Job_From("form h k l fo sf ph", false).columns, (Fourier::Column_Layout{1, 2, 3, 4, 0, 5, 6, 0, 0}));
}

// The page's three promises on one file: of a directive given twice the
// last line counts whole (no option, scale, name or distance of an earlier
// line stays) and the others are named; REFL, FILE and LIST count each
// limit, file and list on its own, ATOM every line; comments and blank lines
// among the rows of a matrix are passed over, and a comment after the values
// is none of them; a misspelt directive is named with the one it looks like.
TEST_F(Directives, ADirectiveGivenTwiceACommentAmongTheMatrixRowsAndAMisspeltOne) {
    Write("x.mem", "");
    Write("x.fou", "1 0 0 1 1 0\n");
    Write("y.fou", "1 0 0 1 1 0\n");
    const std::string inp =
        "titl first title\ncell 5 5 5 90 90 90\nspgr P 1\nfour fobs msf sflist mem x.mem\n"    // 1-4
        "f000 10 2\nscan 6\nrefl sran 0.1 0.5\nrefl smax 0.8\nfile bin map\nfile fou x.fou\n"  // 5-10
        "list dist 1.5 3.0 90\natom O1 0 0 0\ntran matr\n! the rows of U, one a line\n"        // 11-14
        "1 0 0\n\n0 1 0 ! the second row\n   ! the last row\n0 0 1\n"                          // 15-19
        "Fourier fcal ! no sflist\nf000 20\nSCAN 4 ! four peaks\n"                             // 20-22
        "file bin ! t.bin\nfile fou y.fou\nlist dist\nlist atom\n"                             // 23-26
        "atom O2 0.5 0.5 0.5\nTITLE Second title\nend\nscan 9\n";                              // 27-30
    Fourier::Fourier_Job_Type job;
    Fourier::Init_Fourier_Job(job);
    Fourier::Set_Derived_Names(job, "t.inp", "");
    std::istringstream in(inp);
    for (std::string line; std::getline(in, line);) job.input_lines.push_back(line);
    Fourier::Read_Fourier_Input(job);
    ASSERT_FALSE(job.error) << console_.str();
    EXPECT_EQ(job.title, "second title");
    EXPECT_EQ(std::tuple(job.kind, job.msf, job.sflist, job.mem), std::tuple(2, false, false, false));
    EXPECT_EQ(std::tuple(job.f000, job.scale), std::tuple(20.0f, 1.0f));
    EXPECT_EQ(job.peaks_wanted, 4);
    EXPECT_EQ(std::tuple(job.smin, job.smax), std::tuple(0.1f, 0.8f));
    EXPECT_EQ(job.binary_name, "t.bin");
    EXPECT_EQ(job.refl_name, "y.fou");
    EXPECT_EQ(std::tuple(job.list_state, job.dmin, job.dmax, job.angle_limit),
              std::tuple(3, 1.0f, 2.5f, 0.0f));
    EXPECT_EQ(job.atoms.N_Atoms, 2);
    EXPECT_EQ(job.U, (LTCX_Math::Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    const std::string screen = console_.str();
    struct Named {
        const char* line;
        const char* keyword;
        int at;
    };
    for (const Named& n :
         {Named{"titl first title", "TITLE", 1}, Named{"four fobs msf sflist mem x.mem", "FOUR", 4},
          Named{"f000 10 2", "F000", 5}, Named{"scan 6", "SCAN", 6}}) {
        const std::string text = " => The line \"" + std::string(n.line) + "\" is passed over: " + n.keyword +
                                 " is given again, and its last line counts (t.inp, line " +
                                 std::to_string(n.at) + ")";
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    }
    // Four named, no more: not REFL, FILE, LIST, ATOM, the comments, nor
    // the SCAN after END, which is not read.
    std::size_t count = 0;
    for (std::size_t at = 0; (at = screen.find("is passed over", at)) != std::string::npos; ++at) ++count;
    EXPECT_EQ(count, 4u) << screen;

    console_.str("");
    EXPECT_TRUE(Job_From(Head + "grid 32 32 16\ngird 64 64 32\n", false).error);
    EXPECT_NE(console_.str().find(" => Message Error: Unknown command name: gird (is it GRID?)"),
              std::string::npos)
        << console_.str();
    EXPECT_NE(console_.str().find("File: t.inp, line 4"), std::string::npos) << console_.str();
}

// A reflection file whose name holds blanks is reached: quoted as kv2k's
// template writes it, or bare as an older template did; a name in quotes
// may be followed by more words.
TEST_F(Directives, FileNamesWithBlanksReachTheFile) {
    Write("cor xray.fou", "1 0 0 1.0 1.0\n");
    Write("b c.bin", "");
    struct Case { std::string line, refl, bin; };
    for (const Case& c : {Case{"file fou \"cor xray.fou\"", "cor xray.fou", ""},
                          Case{"file fou 'cor xray.fou'  ! phases of kv2k", "cor xray.fou", ""},
                          Case{"file fou cor xray.fou", "cor xray.fou", ""},
                          Case{"file fou cor xray.fou\nfile bin \"b c.bin\"", "cor xray.fou", "b c.bin"}}) {
        console_.str("");
        auto job = Job_From(c.line, false);
        EXPECT_FALSE(job.error) << c.line << "\n" << console_.str();
        EXPECT_EQ(job.refl_name, c.refl) << c.line;
        EXPECT_EQ(job.binary_name, c.bin) << c.line;
    }
    // The first word alone is no file: the refusal names the quoted name whole.
    EXPECT_TRUE(Job_From("file fou \"no such.fou\"", false).error);
    EXPECT_NE(console_.str().find((std::filesystem::current_path() / "no such.fou").string()), std::string::npos);
}

TEST_F(Directives, MemFileNameKeepsItsCase) {
    Write("Dens.MEM", "x\n");
    auto job = Job_From("four fobs mem Dens.MEM", false);
    EXPECT_FALSE(job.error) << console_.str();
    EXPECT_TRUE(job.mem);
    EXPECT_EQ(job.mem_name, "Dens.MEM");
}

TEST_F(Directives, AtomLinesStopAtTheLimitWithOneWarning) {
    std::string inp = Head;
    for (int i = 0; i < 801; ++i) inp += "atom O" + std::to_string(i % 10) + " 0.1 0.2 0.3 1.0\n";
    inp += "atom Fe1 0.5 0.5 0.5\n";
    auto job = Job_From(inp, false);
    EXPECT_FALSE(job.error);
    EXPECT_EQ(job.atoms.N_Atoms, 800);
    std::size_t warnings = 0, at = 0;
    const std::string w = "You have exceeded the maximum number of atoms, skipping...";
    while ((at = console_.str().find(w, at)) != std::string::npos) ++warnings, at += w.size();
    EXPECT_EQ(warnings, 2u);
    EXPECT_EQ(job.atoms.Atom[0].Chem_Symbol, "O ");
    EXPECT_EQ(job.atoms.Atom[0].Mult, 1);
}

TEST_F(Directives, SiteOccupancyOfAtomsAndTheAtomFile) {
    // I 4/m m m, general multiplicity 32: (0,0,0) has 2 images in the cell.
    auto job = Job_From("cell 4 4 6 90 90 90\nspgr I 4/m m m\natom Fe1 0 0 0\natom O1 0.1 0.2 0.3\nfour fcal\n");
    ASSERT_EQ(job.atoms.N_Atoms, 2);
    EXPECT_FLOAT_EQ(job.atoms.Atom[0].Occ, 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(job.atoms.Atom[1].Occ, 1.0f);
    EXPECT_NE(console_.str().find("You must provide a Reflections File"), std::string::npos);

    Write("a.atm", "Fe1 0 0 0\nO1 0.1 0.2 0.3 1.0 0.5\n\n");
    console_.str("");
    auto bad = Job_From("cell 4 4 6 90 90 90\nspgr I 4/m m m\nfile atom a.atm\nfour fcal\n");
    EXPECT_TRUE(bad.error);
    EXPECT_NE(console_.str().find("In coordinates of the atom"), std::string::npos);
    EXPECT_NE(console_.str().find("File: a.atm, line 3"), std::string::npos);
    Write("a.atm", "Fe1 0 0 0\nO1 0.1 0.2 0.3 1.0 0.5\n");
    auto good = Job_From("cell 4 4 6 90 90 90\nspgr I 4/m m m\nfile atom a.atm\nfour fcal\n");
    ASSERT_EQ(good.atoms.N_Atoms, 2);
    EXPECT_EQ(good.atoms.Atom[1].Label, "O1");
    EXPECT_FLOAT_EQ(good.atoms.Atom[0].Occ, 2.0f / 32.0f);
    EXPECT_EQ(Job_From("atom O1 0 0 0\nfile atom a.atm", false).error, true);
}

class Reflections : public Scratch {};

TEST_F(Reflections, FileRulesAndColumns) {
    Write("r.fou", "! comment\n# comment\nTitle line\nh k l F\n"
                   "1 0 0 -12.5 0\n 2 0 0 3 4 -30\n0 1 0 5 5 390\n"
                   "Phase 2 block header\n 0 0 1 9 9 0\n");
    auto job = Job_From(Head + "four fobs msf\nfile fou r.fou\n");
    ASSERT_FALSE(job.error) << console_.str();
    ASSERT_EQ(job.nref, 3);  // the Phase line is the sixth counted one
    EXPECT_FLOAT_EQ(job.refl[0].Fobs, 12.5f);
    EXPECT_FLOAT_EQ(job.refl[0].Fc, 12.5f);
    EXPECT_FLOAT_EQ(job.refl[0].Phase, 180.0f);
    EXPECT_FLOAT_EQ(job.refl[0].A, -12.5f);
    EXPECT_NEAR(job.refl[0].B, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(job.refl[0].SinTh_Lda, 0.1f);  // 1/(2 d), d = 5

    Write("p.fou", "1 0 0 10 10 -30\n2 0 0 10 10 -3700\n0 0 0 1 1 1\n3 0 0 1 1 1\n");
    auto p = Job_From(Head + "four fobs\nfile fou p.fou\n");
    ASSERT_EQ(p.nref, 2);  // 0 0 0 ends the list
    EXPECT_FLOAT_EQ(p.refl[0].Phase, 330.0f);
    EXPECT_NEAR(p.refl[1].Phase, 260.0f, 1e-3f);  // any number of turns

    Write("ab.fou", "1 0 0 3 4\n0 1 0 0 2\n");
    auto ab = Job_From(Head + "four aabb\nform h k l a b\nfile fou ab.fou\n");
    ASSERT_EQ(ab.nref, 2);
    EXPECT_FLOAT_EQ(ab.refl[0].Fc, 5.0f);
    EXPECT_NEAR(ab.refl[0].Phase, 53.130102f, 1e-3f);
    EXPECT_FLOAT_EQ(ab.refl[1].Phase, 0.0f);  // A = 0 keeps phase 0

    // Structure factors on any scale: 1E7 and far beyond are read.
    Write("big.fou", "1 0 0 2.5e9 2.5e9 0\n2 0 0 1.5e17 1.5e17 180\n");
    auto big = Job_From(Head + "four fobs\nfile fou big.fou\n");
    ASSERT_FALSE(big.error) << console_.str();
    ASSERT_EQ(big.nref, 2);
    EXPECT_FLOAT_EQ(big.refl[0].Fobs, 2.5e9f);
    EXPECT_FLOAT_EQ(big.refl[1].Fobs, 1.5e17f);

    struct Bad { std::string text, message; int line; };
    for (const Bad& b : {Bad{"a\nb\nc\nd\n1 0 0 1 1 0\n", "In the Reflections File...", 4},
                         Bad{"1 0 0 1 1 0\n1 0 1 abc 1 0\n", "In the Reflections File", 2},
                         // a cut line among the reflections is no title
                         Bad{"1 0 0 1 1 0\n2 0\n3 0 0 1 1 0\n", "In the Reflections File", 2},
                         // an index no map grid holds (at most 8192 points a side)
                         Bad{"1 0 0 1 1 0\n9999999 0 0 1 1 0\n",
                             "In the Reflections File: an index beyond 4095 (no map grid holds it)", 2},
                         // a first number beyond single precision is no title either
                         Bad{"1e300 0 2 36.9 36.9 0\n1 0 0 1 1 0\n", "In the Reflections File", 1},
                         Bad{"1 0 0 1 1 0\n2 0 0 1e39 1 0\n", "In the Reflections File", 2},
                         // a structure factor whose square has no single-precision value
                         Bad{"1 0 0 1 1 0\n2 0 0 9e18 1 0\n", "In the Reflections File", 2},
                         Bad{"1 0 0 -2e18 1 0\n", "In the Reflections File", 1},
                         // a word, nan or inf in any column among the reflections
                         Bad{"1 0 0 1 1 0\n12x5 0 1 1 1 0\n3 0 0 1 1 0\n", "In the Reflections File", 2},
                         Bad{"1 0 0 1 1 0\nnan 0 1 1 1 0\n3 0 0 1 1 0\n", "In the Reflections File", 2},
                         Bad{"1 0 0 1 1 0\n2 0 0 12x5 1 0\n3 0 0 1 1 0\n", "In the Reflections File", 2},
                         Bad{"1 0 0 1 1 0\n2 0 0 nan 1 0\n3 0 0 1 1 0\n", "In the Reflections File", 2},
                         Bad{"1 0 0 1 1 0\n2 0 0 1 inf 0\n3 0 0 1 1 0\n", "In the Reflections File", 2},
                         Bad{"1 0 0 1 1 0\n2 0 0 1 1 0\ninf 1 1 1 1 0\n", "In the Reflections File", 3}}) {
        Write("b.fou", b.text);
        console_.str("");
        auto j = Job_From(Head + "four fobs\nfile fou b.fou\n");
        EXPECT_TRUE(j.error) << b.text;
        EXPECT_NE(console_.str().find(" => Message Error: " + b.message + "\n"), std::string::npos) << b.text;
        EXPECT_NE(console_.str().find("File: b.fou, line " + std::to_string(b.line)), std::string::npos)
            << console_.str();
        EXPECT_GT(j.ngrid[0], 0) << "the grid is still chosen";
    }
    // A blank line among the reflections holds none.
    Write("blank.fou", "1 0 0 1 1 0\n\n2 0 0 1 1 0\n");
    console_.str("");
    auto blank = Job_From(Head + "four fobs\nfile fou blank.fou\n");
    ASSERT_FALSE(blank.error) << console_.str();
    EXPECT_EQ(blank.nref, 2);
    Write("n.fou", "1 0 0 1 1 0\n");
    console_.str("");
    EXPECT_TRUE(Job_From(Head + "four fobs\nform k l fo\nfile fou n.fou\n").error);
    EXPECT_NE(console_.str().find("No defined HKL-index"), std::string::npos);
}

TEST_F(Reflections, GridRules) {
    struct Case { float a; int hmax; std::string grid; int nx; bool warning; };
    for (const Case& c : {Case{10.2f, 12, "", 64, false}, Case{5.0f, 15, "", 32, false},
                          Case{5.0f, 10, "grid 40 40 40", 64, false}, Case{5.0f, 15, "grid 30 30 30", 32, true},
                          Case{1.0f, 1, "", 8, false}}) {
        Write("g.fou", std::to_string(c.hmax) + " 0 0 1 1 0\n" + std::to_string(-c.hmax) + " " +
                           std::to_string(c.hmax) + " " + std::to_string(c.hmax) + " 1 1 0\n");
        console_.str("");
        const std::string a = std::to_string(c.a);
        auto job = Job_From("cell " + a + " " + a + " " + a + " 90 90 90\nspgr P 1\nfour fobs\nfile fou g.fou\n" +
                            c.grid + "\n");
        EXPECT_FALSE(job.error) << console_.str();
        EXPECT_EQ(job.ngrid[0], c.nx) << c.a << " " << c.hmax << " " << c.grid;
        EXPECT_EQ(job.ngrid[2], c.nx);
        EXPECT_EQ(console_.str().find("Modifying your Grid dimensions: Grid > 2 H max") != std::string::npos, c.warning);
    }
    // A side beyond the largest map's 8192 (or its 2^27 points), or one no
    // grid has (it gave way to the automatic grid with a warning), ends the
    // run at its line.
    Write("h.fou", "1 0 0 1 1 0\n");
    struct Bad { const char* grid; const char* message; };
    for (const Bad& b : {Bad{"grid 2000000 8 8", "each side must be a whole number from 1 to 8192"},
                         Bad{"grid 8193 8 8", "each side must be a whole number from 1 to 8192"},
                         Bad{"grid -8 8 8", "each side must be a whole number from 1 to 8192"},
                         Bad{"grid 8 8 8.5", "each side must be a whole number from 1 to 8192"},
                         Bad{"grid 0 8 8", "each side must be a whole number from 1 to 8192"},
                         Bad{"grid 1024 1024 200", "a map of 268435456 points, beyond the largest (134217728)"}}) {
        console_.str("");
        auto big = Job_From(std::string("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\nfile fou h.fou\n") + b.grid + "\n");
        EXPECT_TRUE(big.error) << b.grid;
        EXPECT_NE(console_.str().find(std::string("In Grid values: ") + b.message + "\n => File: t.inp, line 5"),
                  std::string::npos)
            << console_.str();
    }
    // The largest map given is taken.
    console_.str("");
    auto largest = Job_From("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\nfile fou h.fou\ngrid 512 512 512\n");
    EXPECT_FALSE(largest.error) << console_.str();
    EXPECT_EQ(largest.ngrid, (LTCX_Math::Vec3<int>{512, 512, 512}));
}

TEST_F(Reflections, SinThetaLimits) {
    Write("s.fou", "1 0 0 1 1 0\n2 0 0 1 1 0\n4 0 0 1 1 0\n");
    struct Case { std::string refl; float smin, smax; };
    for (const Case& c : {Case{"", 0.1f, 0.4f}, Case{"refl smax 0.25", 0.1f, 0.25f}, Case{"refl smin 0.15", 0.15f, 0.4f},
                          Case{"refl sran 0.9 0.0", 0.1f, 0.4f}, Case{"refl sigm 3", 0.1f, 0.4f}}) {
        auto job = Job_From(Head + "four fobs\nfile fou s.fou\n" + c.refl + "\n");
        EXPECT_FLOAT_EQ(job.smin, c.smin) << c.refl;
        EXPECT_FLOAT_EQ(job.smax, c.smax) << c.refl;
    }
}

}  // namespace

namespace {

// The operators of a group as comparable texts, in any order.
std::set<std::string> Operators(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g) {
    std::set<std::string> out;
    for (int k = 0; k < g.Multiplicity; ++k)
        out.insert(LTCX_Crystallographic_Symmetry::Get_SymSymb(g.SymOp[std::size_t(k)]));
    return out;
}

}  // namespace

// A symbol is read whole, however long: a Hall symbol with its origin
// shift or change of basis, and the e symbols of the 2002 tables, build the
// group their table symbol builds; a comment after it is no part of it.
TEST_F(Directives, LongSymbolsAreReadWhole) {
    struct Case { std::string line, same_as; };
    for (const Case& c : {Case{"spgr -P 4n 2n (6 6 0)", "P 42/m n m"}, Case{"SPGR -P 2ybc (x,y+1/2,z+1/2)", "P 1 21/c 1"},
                          Case{"spgr C m c e", "C m c a"}, Case{"spgr A e a 2   ! as modern CIFs write it", "A b a 2"}}) {
        auto job = Job_From("cell 5 6 7 90 90 90\n" + c.line + "\n", false);
        ASSERT_FALSE(job.error) << c.line << "\n" << console_.str();
        LTCX_Crystallographic_Symmetry::Space_Group_Type plain;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(c.same_as, plain);
        EXPECT_EQ(Operators(job.spg), Operators(plain)) << c.line;
    }
}

// A directive file of an old Mac (lone CR) or of Windows (CR LF) gives the
// run the same file gives with LF.
TEST_F(Directives, AnyLineEndsGiveTheSameRun) {
    const std::string inp = "titl ends\ncell 10 10 1 90 90 90\nspgr P 1\nf000 50\nfour fobs sflist\nfile fou x.fou\n"
                            "grid 16 16 8\nscan 1\n";
    std::ofstream("x.fou") << "1 0 0 10.0 10.0 0.0\n0 1 0 5.0 5.0 0.0\n1 1 0 2.5 2.5 0.0\n";
    const auto ends = [](const std::string& t, const char* end) {
        std::string out;
        for (char ch : t) out += ch == '\n' ? std::string(end) : std::string(1, ch);
        return out;
    };
    std::string peaks;
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::ofstream("x.inp", std::ios::binary) << ends(inp, end);
        ASSERT_EQ(Main({"x"}), 0) << console_.str();
        if (peaks.empty()) peaks = Read("x.pks");
        EXPECT_EQ(Read("x.pks"), peaks);
    }
    EXPECT_FALSE(peaks.empty());
}

namespace {

TEST(Directives_Table, ThePageListsTheTable) {
    LTCX_Testing::Expect_Page_Block(
        (std::filesystem::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "docs" / "programs" / "fourier.md")
            .lexically_normal(),
        "directives", LTCX_Keyword_Table::Page_Table(Fourier::Keywords));
}

}  // namespace
