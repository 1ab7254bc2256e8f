// The refined job file read again gives the same job.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/tests/page_block.hpp"
#include "math/tests/tree_files.hpp"
#include "pairwell/keywords.hpp"
#include "pairwell/pairwell_job.hpp"
#include "pairwell/tests/test_jobs.hpp"

namespace Pairwell {
namespace {

namespace fs = std::filesystem;

// Writes a job's files and reads them back, then checks what is made from a job's text: the scene
// built from the viewer commands and the messages about lines passed over. The first tests change
// numbers in a job in memory, call a writer and compare what a fresh read of the file gives with
// the job. Temp_Dir is declared first in the tests that write, so its folder outlives the streams
// opened on its files and goes when the test body ends, also when an ASSERT leaves early. The
// keyword tests work on text alone and collect the messages in a string stream.
struct Temp_Dir {
    fs::path path;
    Temp_Dir() {
        // mkdtemp overwrites the six X's in the buffer it is given, so the template is a writable
        // array and not a pointer to a literal. Each object gets a folder name of its own, and two
        // tests running at once do not meet.
        char tmpl[] = "/tmp/pairwell_lcf_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~Temp_Dir() { fs::remove_all(path); }
};

// The text is chosen to have something to lose: GVARY mixes a pattern word with a phase word,
// NO_WRITE_SIGMA stands only in pattern 2, phase 1 has an oblique cell and a supercell, and phase
// 2 has U_ij and a block of conditions.
const std::string Two_By_Two =
    "PATTERN_1 0.6\nTITLE first\nRADIATION X\nPDF_RANGE 0.5 0.005 8.0\nSCALE_FACTOR 0.9\nDAMP 0.03\nMODIF 0.9 8.0 0.0\n"
    "GVARY scalef xfract\n"
    "PATTERN_2 0.4\nTITLE second\nRADIATION N\nPDF_RANGE 1.0 0.03 7.0\nNO_WRITE_SIGMA\n"
    "PHASE_1 0.6\nTITLE one\nCell 4.1 4.3 4.6 88 95 93\nSpgr P 1\nSUPCEL 2 1 1 N\nDELTAS 0.3 0.2\n"
    "Atom Fe1 Fe 0.1 0.2 0.3 0.5 1.0\nAtom O1 O 0.45 0.35 0.6 0.8 0.9\n"
    "PHASE_2 0.4\nTITLE two\nCell 3.9 3.9 4.4 90 90 90\nSpgr P 4/m m m\n"
    "Atom Ti1 Ti 0 0 0 0.4 1.0\nU_ij 0.005 0.005 0.007 0 0 0\nLSQ_CONDITIONS\nMAXCYC 20\nEND\n";

TEST(Refined_LCF, TheFileReadsBackIntoTheSameJob) {
    Temp_Dir d;
    Job job = Read_Test_Job(Two_By_Two, "two.lcf");
    job.Job_Lines.name = "two.lcf";
    // Read_Test_Job passes its own list of lines only as an argument to the reader, so the job's
    // Job_Lines is filled here from the same text before the write.
    LTCX_Structure_Files::Get_Text_Lines(Two_By_Two, job.Job_Lines, "two.lcf");
    ASSERT_TRUE(job.No_Write_Sigma);  // given in pattern 2
    // The values set from here on differ from the text (1.0123 against 0.9, x 0.11 against 0.1). A
    // writer that merely copied the old lines would fail the comparisons below.
    job.Patterns[0].Scalef = 1.0123f, job.Patterns[0].Scalef_Std = 0.002f;
    job.Cells[0].length_sigmas = {0.001f, 0.001f, 0.001f};
    job.Asym_Atoms[0].Atom[0].X = {0.11f, 0.21f, 0.31f};
    // Sigmas must be nonzero for the test to mean anything: 0.001 would show in brackets, as in
    // 0.110(1), if No_Write_Sigma were not heeded.
    job.Asym_Atoms[0].Atom[0].X_Sigma = {0.001f, 0.001f, 0.001f};
    const std::string name = (d.path / "two_new.lcf").string();
    std::string message;
    const float chi2 = 1.25f;
    // Chi2 goes in by address, and the comment line looked for below shows that it was taken up in
    // the file.
    ASSERT_TRUE(Write_Refined_LCF(job, name, &chi2, message)) << message;
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Sigmas left out of the file only; the model keeps them.
    EXPECT_EQ(s.find("(1)"), std::string::npos) << s;
    EXPECT_FLOAT_EQ(job.Asym_Atoms[0].Atom[0].X_Sigma[0], 0.001f);
    EXPECT_NE(s.find("! => Current Chi2:"), std::string::npos);
    // The written text goes through the same steps as the first one, so both jobs have grids,
    // scattering factors and parameter lists made in the same way.
    Job back = Read_Test_Job(s, "two_new.lcf");
    ASSERT_EQ(back.N_Patterns, 2);
    ASSERT_EQ(back.N_Phases, 2);
    // The flag was given in pattern 2 only, yet it belongs to the whole job and has to survive the
    // writing.
    EXPECT_TRUE(back.No_Write_Sigma);
    EXPECT_NEAR(back.Patterns[0].Scalef, 1.0123f, 1e-4);
    EXPECT_NEAR(back.Patterns[0].Dr, 0.005f, 1e-6);
    // Rmax is the third number of PDF_RANGE. In pattern 2 the range is 7.0 - 1.0 = 6.0, which is
    // 200 steps of 0.03, so the end falls on a grid point.
    EXPECT_NEAR(back.Patterns[1].Rmax, 7.0f, 1e-5);
    EXPECT_TRUE(back.Patterns[0].Modif_On);
    for (int p = 0; p < 2; ++p) {
        for (int q = 0; q < 3; ++q) {
            // The cells are held against the job in memory, not against the text, with room for
            // the decimals lost in writing: 1e-4 on lengths and 1e-3 on angles.
            EXPECT_NEAR(back.Cells[std::size_t(p)].lengths[std::size_t(q)], job.Cells[std::size_t(p)].lengths[std::size_t(q)], 1e-4);
            EXPECT_NEAR(back.Cells[std::size_t(p)].angles[std::size_t(q)], job.Cells[std::size_t(p)].angles[std::size_t(q)], 1e-3);
        }
        EXPECT_EQ(back.Phases[std::size_t(p)].Supcel, job.Phases[std::size_t(p)].Supcel);
        // This one is an ASSERT because the checks after the loop index the atoms of both phases.
        ASSERT_EQ(back.Asym_Atoms[std::size_t(p)].N_Atoms, job.Asym_Atoms[std::size_t(p)].N_Atoms) << "phase " << p + 1;
        // The supercell is built anew by the second read. Phase 1 has two atoms in P 1 and SUPCEL
        // 2 1 1, which makes four.
        EXPECT_EQ(back.Supercell_Atoms[std::size_t(p)].N_Atoms, job.Supercell_Atoms[std::size_t(p)].N_Atoms);
        EXPECT_NEAR(back.Phases[std::size_t(p)].xfract, job.Phases[std::size_t(p)].xfract, 1e-5);
    }
    // The changed 0.21 must come back, not the 0.2 of the starting text.
    EXPECT_NEAR(back.Asym_Atoms[0].Atom[0].X[1], 0.21f, 1e-5);
    EXPECT_NEAR(back.Asym_Atoms[1].Atom[0].Aniso[2], 0.007f, 1e-5);
    EXPECT_NEAR(back.Phases[0].delta1, 0.3f, 1e-5);
    // The pattern words stay with the pattern, the phase words with the phases.
    EXPECT_NE(s.find("gvary scalef\n"), std::string::npos) << s;
    // The input had "GVARY scalef xfract" on one line in pattern 1. The line end in the search
    // above shows that scalef now stands alone there, and this one that xfract did not stay behind
    // as a pattern instruction.
    EXPECT_EQ(s.find("gvary xfract"), std::string::npos) << s;
    EXPECT_NE(s.find("LSQ_CONDITIONS"), std::string::npos);
}

// The profile names its data and pairs files as seen from its own folder,
// the same whatever folder the run was started from.
TEST(Refined_LCF, ProfileNamesItsFilesFromItsOwnFolder) {
    Temp_Dir d;
    // The folder name begins with a dash, so the paths also try a name that could be taken for an
    // option.
    fs::create_directories(d.path / "runs" / "-x");
    const fs::path here = fs::current_path();
    // The current folder belongs to the whole process. It is changed only around the write, so
    // that the relative paths below start at the temporary folder.
    fs::current_path(d.path);
    Job job;
    job.Phases.resize(1);
    job.Phases[0].Title = "rutile";
    job.Phases[0].Pair_File = "runs/-x/rutile_pairs.lst";
    PDF_Pattern pat;
    pat.Data_File = "runs/-x/rutile_gr.dat";
    std::string message;
    // The name is given without its ending; the writer adds ".prf", as the path opened below
    // shows.
    const bool written = Write_GR_Prf(job, pat, "runs/-x/rutile", message);
    // The old folder is restored before the ASSERT. Otherwise a failed write would leave the later
    // tests in a folder that Temp_Dir is about to remove.
    fs::current_path(here);
    ASSERT_TRUE(written) << message;
    std::ifstream in(d.path / "runs" / "-x" / "rutile.prf");
    std::string title, columns, pairs;
    std::getline(in, title), std::getline(in, columns), std::getline(in, pairs);
    // The profile lies in runs/-x, as its data do, so "runs/-x/rutile_gr.dat" shrinks to the bare
    // file name. The second line, the column heads, is read only to get to the third.
    EXPECT_EQ(title, "Title: Observed-Calculated PDF(r) for rutile_gr.dat");
    EXPECT_EQ(pairs, "Pairs file for phase 'rutile' : rutile_pairs.lst");
}

// The pairs file's distance lines: a number that fills its field or is
// wider for it keeps a blank before it, so each line reads back as the
// number, distance, width and multiplicity written.
TEST(Refined_LCF, PairsFileLinesReadBackWhateverTheirWidths) {
    Temp_Dir d;
    Job job;
    job.Phases.resize(1);
    job.Phases[0].Chem_Form = "Ni";
    job.Scatts.assign(1, std::vector<Pair_Scatts>(1));
    job.Scatts[0][0].Kinds.push_back({"Ni-Ni", 1.03f, 1.03f, 1.0f});
    // The three lists run in parallel: entry n of Rij, Fwhm and Mult makes one line. N_Dist must
    // give their common length, and N_Kinds the number of histograms pushed.
    Pair_Kind_Hist h;
    // Short and long numbers are mixed on purpose: 2.4918 leaves room in its column, while
    // 12345.678 beside 54321.25 would run together if no blank were forced between them.
    h.Rij = {2.4918f, 12345.678f, 3.25f, 99999.5f};
    h.Fwhm = {0.0123f, 54321.25f, 123456.5f, 0.5f};
    h.Mult = {12, 6, 24, 123456};
    h.N_Dist = 4;
    job.PDF_Pairs.N_Kinds = 1;
    job.PDF_Pairs.Kinds.push_back(h);
    const std::string name = (d.path / "ni_pairs.lst").string();
    std::string message;
    ASSERT_TRUE(Write_Pairs_File(job, 0, 0, name, message)) << message;
    std::ifstream in(name);
    std::vector<std::string> rows;  // the lines after the head of the distances
    bool distances = false;
    for (std::string l; std::getline(in, l);) {
        // The push comes before the flag is set, so the heading line itself is not taken as a row.
        if (distances) rows.push_back(l);
        distances = distances || l.rfind("#   Num", 0) == 0;
    }
    // Exactly four rows are asked for: fewer would break the indexing below, and a line after the
    // distances would be counted as one too.
    ASSERT_EQ(rows.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        std::istringstream line(rows[std::size_t(n)]);
        int number = 0, mult = 0;
        double r = 0, w = 0;
        // Reading with >> splits at blanks, so two numbers run together would shift the later
        // fields or fail the read.
        ASSERT_TRUE(line >> number >> r >> w >> mult) << rows[std::size_t(n)];
        EXPECT_EQ(number, n + 1);
        // The tolerance grows with the value, since a wide number keeps fewer decimals: about 3e-6
        // at 2.4918 but about 0.012 at 12345.678.
        EXPECT_NEAR(r, h.Rij[std::size_t(n)], 5e-7 + 1e-6 * std::fabs(r)) << rows[std::size_t(n)];
        EXPECT_NEAR(w, h.Fwhm[std::size_t(n)], 5e-7 + 1e-6 * std::fabs(w)) << rows[std::size_t(n)];
        EXPECT_EQ(mult, h.Mult[std::size_t(n)]);
    }
}

TEST(Refined_LCF, NoNumberedCopyBeyond999) {
    Temp_Dir d;
    const std::string code = (d.path / "job").string();
    // With no file there the first number is 000. The warning stream may be null.
    EXPECT_EQ(Numbered_Copy_Name(code, nullptr), code + "000.lcf");
    for (int m = 0; m < 1000; ++m) {
        char b[16];
        std::snprintf(b, sizeof b, "%03d.lcf", m);
        // The stream is a temporary, so the file is written and closed at the end of the statement
        // and exists before the next name is made.
        std::ofstream(code + b) << "x\n";
    }
    std::ostringstream warn;
    // With 000 to 999 all taken there is no name left. The empty string is the sign of that, so a
    // caller has to test for it before opening the file.
    EXPECT_EQ(Numbered_Copy_Name(code, &warn), "");
    EXPECT_NE(warn.str().find("no numbered copy"), std::string::npos);
}

}  // namespace
}  // namespace Pairwell

namespace Pairwell {
namespace {

TEST(Refined_LCF, VestaSceneFromTheViewerCommands) {
    // The fields rules and poly run in parallel, one entry for each bond, while P tells whether a
    // POLY command was given at all. The two can differ: with "CONN O Ti" and "POLY Ti" P is true,
    // but the bond is not marked, because Ti is not its first atom.
    struct Case {
        std::vector<std::string> cmds;
        std::string bound;
        std::vector<std::string> rules;
        std::vector<bool> poly;
        bool P;
    } cases[] = {
        {{}, "", {}, {}, false},
        {{"CONN Ti O 0.0 2.5", "POLY Ti"}, "", {"Ti  O   0.0 2.5"}, {true}, true},
        {{"CONN Ti1 O 0 2"}, "", {"Ti  O   0 2"}, {false}, false},
        {{"CONN O Ti 0.0 2.5", "POLY Ti"}, "", {"O   Ti   0.0 2.5"}, {false}, true},
        {{"conn ti o 0 2", "BOX 0 1 0 1 0 2", "BOX 5 6 5 6 5 6"}, "0 1 0 1 0 2", {"ti  o   0 2"}, {false}, false},
        {{"CONN POLY Ti O 1 2"}, "", {"PO  Ti   O 1 2"}, {false}, false},
    };
    // The rules show how CONN is taken apart: the first label loses its digits (Ti1 gives Ti) and
    // fills four columns, the second is followed by three blanks, and the rest is copied as text,
    // so "0 2" stays "0 2". Commands are known in either case, the first BOX wins over a later
    // one, and a POLY standing after CONN is taken as a label and cut to PO.
    for (const auto& cs : cases) {
        Job job;
        job.Phases.resize(1);
        job.Phases[0].Title = "rutile";
        job.Cmd_Lines.assign(1, cs.cmds);
        const auto v = VESTA_Scene(job, "out");
        EXPECT_EQ(v.Structure_File, "out.cif");
        EXPECT_EQ(v.Bound, cs.bound);
        ASSERT_EQ(v.Bonds.size(), cs.rules.size());
        for (std::size_t k = 0; k < v.Bonds.size(); ++k) {
            EXPECT_EQ(v.Bonds[k].Rule, cs.rules[k]);
            EXPECT_EQ(v.Bonds[k].Polyhedra, cs.poly[k]) << cs.rules[k];
        }
        EXPECT_EQ(v.Polyhedra, cs.P);
        const auto lines = LTCX_Structure_Files::VESTA_Import_Lines(v);
        // The shared writer's layout: one blank line after the CIF name.
        ASSERT_EQ(lines.size(), 21 + cs.rules.size());
        EXPECT_EQ(lines[5], "  rutile");
        EXPECT_EQ(lines.back(), cs.P ? "POLYS  1" : "POLYS  0");
        // The size is tested first because poly is empty in the case without commands. Only the
        // second case, CONN with a matching POLY, gets inside.
        if (cs.rules.size() == 1 && cs.poly[0]) {
            EXPECT_EQ(lines[14], "  1  Ti  O   0.0 2.5  0  1  1  0  1");
        }
    }
}

}  // namespace
}  // namespace Pairwell

// ---- the keyword table ----------------------------------------------------------------------

namespace {

// A line of no keyword that looks like one is named with its file and line
// (a word that only begins with VARY or GVARY too); the keywords, the
// structure's and the fit conditions' lines in their block pass in silence;
// a condition outside its block is named.
TEST(Keywords, ALineThatLooksLikeAKeywordIsNamedAtItsLine) {
    // An empty "like" means that the line must pass without a message.
    struct Case {
        std::string line, like;
    };
    for (const Case& c :
         {Case{"SCALE_FACTR 0.9", "SCALE_FACTOR"}, Case{"SPHSZIE 5 100", "SPHSIZE"},
          Case{"PDF_RANG 0.5 0.01 8", "PDF_RANGE"}, Case{"QMAX 25", ""}, Case{"VARYING xyz O1", "VARY"},
          Case{"Atom O O 0.3 0.3 0 0.6 2", ""}, Case{"DAMP 0.02", ""}, Case{"! DMAP 0.02", ""}}) {
        LTCX_Structure_Files::File_Lines_Type lines;
        LTCX_Structure_Files::Get_Text_Lines("PATTERN_1\n" + c.line + "\n", lines, "job.lcf");
        std::ostringstream out;
        Pairwell::Name_Look_Alikes(lines, out);
        EXPECT_EQ(out.str(), c.like.empty() ? ""
                                            : " => The line \"" + c.line +
                                                  "\" is passed over: it is no keyword "
                                                  "of Pairwell (is it " +
                                                  c.like + "?) (job.lcf, line 2)\n")
            << c.line;
    }
    // The second text has no END and puts a blank line and a comment before the condition: neither
    // of them closes the block.
    for (const char* text : {"LSQ_CONDITIONS\n  maxcyc 30\nEND\n", "LSQ_CONDITIONS\n\n! a comment\n  maxcyc 30\n"}) {
        LTCX_Structure_Files::File_Lines_Type lines;
        LTCX_Structure_Files::Get_Text_Lines(text, lines, "job.lcf");
        std::ostringstream out;
        Pairwell::Name_Look_Alikes(lines, out);
        EXPECT_EQ(out.str(), "") << text;
    }
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines("PATTERN_1\n  maxcyc 30\n", lines, "job.lcf");
    std::ostringstream out;
    Pairwell::Name_Look_Alikes(lines, out);
    // The message quotes the line without its leading blanks.
    EXPECT_EQ(out.str(), " => The line \"maxcyc 30\" is passed over: it stands outside the conditions of an "
                         "LSQ_CONDITIONS block (job.lcf, line 2)\n");
}

// A misspelt keyword, one given twice and a comment inside the conditions,
// as the page says: the misspelt line is named and passed over (its value
// the default, an instruction not read at all), the line of a keyword
// given again in its block is named and the last counts (MAXFUN sets
// MAXCYC's count), and a comment among the conditions is a comment.
TEST(Keywords, MisspeltRepeatedAndCommentedLinesAreReadAsThePageSays) {
    const std::string text =
        "PATTERN_1\nRADIATION X\nPDF_RANGE 1.0 0.02 8.0\nSCALE_FACTOR 0.90\nDAMPP 0.02\nSCALE_FACTOR 0.95\n"
        "PHASE_1 1.0\nCell 4.612 4.612 2.97 90 90 90\nSpgr P 42/m n m\nAtom Ti Ti 0 0 0 0.4 1.0\n"
        "Atom O O 0.30478 0.30478 0 0.6 2.0\nRCUT 3.0\nRCUT 4.0\nLSQ_CONDITIONS\nMAXCYC 30\n"
        "! stop at the tolerance below\nTOL 1.0E-6\nMAXFUN 20\nEND\nGVARY Scalef\nVARYX xyz O\n! the end\n";
    LTCX_Structure_Files::File_Lines_Type lines;
    LTCX_Structure_Files::Get_Text_Lines(text, lines, "job.lcf");
    Pairwell::Job job;
    std::ostringstream console;
    // The job sends its messages to the stream set here, so it must be set before the lines are
    // read.
    job.Console = &console;
    std::string message;
    ASSERT_TRUE(Pairwell::Read_LCF_Lines(job, lines, message)) << message;
    const std::string said = console.str();
    // Each message is looked for by itself, so the order in which they come out is left open. The
    // line numbers count from 1 through the text above, comments included.
    for (const char* line :
         {" => The line \"DAMPP 0.02\" is passed over: it is no keyword of Pairwell (is it DAMP?) (job.lcf, line 5)\n",
          " => The line \"VARYX xyz O\" is passed over: it is no keyword of Pairwell (is it VARY?) (job.lcf, line 21)\n",
          " => The line \"SCALE_FACTOR 0.90\" is passed over: SCALE_FACTOR is given again on line 6, which counts "
          "(job.lcf, line 4)\n",
          " => The line \"RCUT 3.0\" is passed over: RCUT is given again on line 13, which counts (job.lcf, line 12)\n",
          " => The line \"MAXCYC 30\" is passed over: MAXCYC is given again on line 18, which counts (job.lcf, line "
          "15)\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\nin\n" << said;
    EXPECT_EQ(said.find("stop at the tolerance"), std::string::npos) << said;
    EXPECT_FLOAT_EQ(job.Patterns[0].Scalef, 0.95f);
    // DAMPP 0.02 was passed over, so the value stays at its default of 0 and does not become 0.02.
    EXPECT_FLOAT_EQ(job.Patterns[0].Qdamp, 0.0f);
    EXPECT_FLOAT_EQ(job.Phases[0].Rcut, 4.0f);
    ASSERT_TRUE(Pairwell::Set_Scattering_Factors(job, message)) << message;
    LTCX_Optimization_LSQ::LSQ_Conditions c;
    ASSERT_TRUE(Pairwell::Read_Refinement_Instructions(job, c, message, nullptr)) << message;
    // MAXCYC 30 stands before MAXFUN 20 and both set the same count, so the later 20 holds.
    EXPECT_EQ(c.max_cycles, 20);
    EXPECT_FLOAT_EQ(c.tol, 1.0e-6f);
    EXPECT_EQ(job.NA_Params.Par[0].Code, 1);  // Scalef_01
    for (const int code : job.Asym_Atoms[0].Atom[1].X_Code) EXPECT_EQ(code, 0);  // VARYX read by no one
    // The scale factor of the GVARY line is the only free parameter. A VARYX line read as VARY
    // would raise the count.
    EXPECT_EQ(c.nfree, 1);
}

// The LCF files of the suite hold the lines of every program that reads
// them: none looks like a keyword of Pairwell.
TEST(Keywords, NoLineOfTheSuitesLcfFilesLooksLikeAKeyword) {
    namespace fs = std::filesystem;
    // lexically_normal folds the three ".." steps as text, without looking at the disk, so the
    // paths in failure messages stay short.
    const fs::path root = (fs::path(KORVEL_TEST_DATA) / ".." / ".." / "..").lexically_normal();
    const auto files = LTCX_Testing::Tree_Files(root, ".lcf");
    for (const auto& path : files) {
        LTCX_Structure_Files::File_Lines_Type lines;
        LTCX_Structure_Files::Get_File_Lines(path.string(), lines);
        std::ostringstream out;
        Pairwell::Name_Look_Alikes(lines, out);
        EXPECT_EQ(out.str(), "") << path;
    }
    // An empty list of files would pass the loop above without testing anything, so a least number
    // is asked for.
    EXPECT_GT(files.size(), 20u);
}

TEST(Keywords, ThePageListsTheTable) {
    // The expected block is made from Pairwell::Keywords itself, so a change to the table calls
    // for the same change in pairwell.md.
    LTCX_Testing::Expect_Page_Block(
        (std::filesystem::path(KORVEL_TEST_DATA) / ".." / ".." / ".." / "docs" / "programs" / "pairwell.md")
            .lexically_normal(),
        "keywords", LTCX_Keyword_Table::Page_Table(Pairwell::Keywords));
}

}  // namespace
