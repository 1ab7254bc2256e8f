// The choice of sharpened pairs by distance mode and its report file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pairwell/pairwell_job.hpp"
#include "math/tests/process_scratch.hpp"

namespace Pairwell {
namespace {

namespace SF = LTCX_Structure_Files;
namespace fs = std::filesystem;

// Reads small jobs from text, has Write_Sharpened_Distances choose the pairs to sharpen, and
// checks both results of that call: the marks left in job.Sharp_Pairs and the report in the file
// ending in _dist_sharp.out. Read and Phase build the jobs, Dfix the restraints, Marked looks up
// one pair and Slurp fetches the report. The choice of pairs depends on the mode number handed in
// for each phase: 1 goes by restraints, 2 by distances within the molecule, 3 takes every pair.
// The last test checks the list of intramolecular distances by itself.
Job Read(const std::string& text) {
    SF::File_Lines_Type f;
    SF::Get_Text_Lines(text, f, "sharp.lcf");
    Job job;
    std::string message;
    EXPECT_TRUE(Read_LCF_Lines(job, f, message)) << message;
    return job;
}

// C1 to O1 2.49 A, C1 to N1 2.50 A, O1 to N1 3.52 A, in a 10 A P1 cell.
std::string Phase(const std::string& model) {
    // The model text goes in right after the PHASE line, so it must be empty or a whole line with
    // its line end. O1 to N1 follows from the other two: the root of 2.49² + 2.50² is 3.5285.
    return "PHASE_1 1.0\n" + model +
           "SHARPF 2.0\nCell 10 10 10 90 90 90\nSpgr P 1\nAtom C1 C 0.1 0.1 0.1 0.5 1.0\n"
           "Atom O1 O 0.349 0.1 0.1 0.5 1.0\nAtom N1 N 0.1 0.35 0.1 0.5 1.0\n";
}

// Atom numbers count from 1 here, while Marked counts atoms from 0: Dfix(d, 1, 2) is the pair i =
// 0, j = 1.
LTCX_Refcodes::DFIX_Record Dfix(float d, int a1, int a2) {
    LTCX_Refcodes::DFIX_Record r;
    r.Target_Value = d;
    r.Atom_Numbers = {a1, a2};
    return r;
}

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// comparison.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Marked(const Job& job, int p, int j, int i) {
    // The marks of a phase lie in one flat list with i running fastest over the asymmetric atoms.
    // With three atoms the pair j = 2, i = 1 is entry 2 * 3 + 1 = 7.
    return job.Sharp_Pairs[std::size_t(p)][std::size_t(j) * job.Asym_Atoms[std::size_t(p)].Atom.size() + std::size_t(i)];
}

// One folder per test and process: the tests run in parallel.
struct Temp_Dir {
    // The folder is named after the running test, so a Temp_Dir can only be made inside a test
    // body. The member gets its value before the constructor body creates the folder.
    fs::path dir = LTCX_Testing::Process_Scratch() / (std::string("pairwell_sharp_") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Temp_Dir() { fs::create_directories(dir); }
    ~Temp_Dir() { fs::remove_all(dir); }
};

TEST(Sharpening, RestraintDistancesPerPhaseWithTheirOwnNumbers) {
    // Phase 1: three restraints; phase 2 the same atoms: two restraints, entries 4 and 5.
    Job job = Read("PATTERN_1\n" + Phase("MODEL_SHARPF FACTOR RESTR_DIST REPORT\n") +
                   Phase("MODEL_SHARPF EXPONENT RESTR_DIST\n") + "END\n");
    ASSERT_EQ(job.N_Phases, 2);
    EXPECT_TRUE(job.Phases[0].Write_Dist_Sharp);
    LTCX_Refcodes::Restraint_Sets rs;
    // 2.00 takes the pair at 2.49 A but not the one at 2.50 A.
    rs.DFIX_Restraints = {Dfix(2.0f, 1, 2), Dfix(2.0f, 1, 3), Dfix(3.5f, 2, 3), Dfix(3.5f, 2, 3), Dfix(2.49f, 1, 2)};
    // The restraints of all phases stand in one list, and these counts cut it up: entries 1 to 3
    // belong to phase 1, the next two to phase 2. Their sum must match the list.
    job.N_Dist_Restraints = {3, 2};
    Temp_Dir tmp;
    const std::string code = (tmp.dir / "job").string();
    std::string message;
    ASSERT_TRUE(Write_Sharpened_Distances(job, {1, 1}, code, true, rs, message)) << message;
    EXPECT_TRUE(Marked(job, 0, 1, 0));   // C1 (i) with O1 (j)
    EXPECT_FALSE(Marked(job, 0, 0, 1));  // not the reverse
    EXPECT_FALSE(Marked(job, 0, 2, 0));  // C1-N1 at 2.50
    EXPECT_TRUE(Marked(job, 0, 2, 1));   // O1-N1 3.52 against 3.5
    // Phase 2 reaches the same two pairs through its own restraints, 3.5 for O1-N1 and 2.49 for
    // C1-O1.
    EXPECT_TRUE(Marked(job, 1, 2, 1) && Marked(job, 1, 1, 0));
    const std::string report = Slurp(code + "_dist_sharp.out");
    // N_rest counts within the phase, so entry 5 of the list appears as 2 in the second table.
    // Rows follow the pairs and not the restraints, which puts N_rest 2 before 1 there. FACTOR
    // prints Sharpf as it is, while EXPONENT gives 1 - exp(-2 * 2.49) = 0.99313.
    const std::string expect =
        " DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED\n " + std::string(49, '=') + "\n"
        "Mode  :Restr_Dist\nModel :FACTOR    \n"
        "   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij\n"
        "       1       1       1       2       1       2        C1          O1            2.0000    2.4900"
        "  Sharpening Factor:   2.00000\n"
        "       2       3       2       3       2       3        O1          N1            3.5000    3.5285"
        "  Sharpening Factor:   2.00000\n"
        "Mode  :Restr_Dist\nModel :EXPONENT  \n"
        "   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij\n"
        "       1       2       1       2       1       2        C1          O1            2.4900    2.4900"
        "  Sharpening Factor:   0.99313\n"
        "       2       1       2       3       2       3        O1          N1            3.5000    3.5285"
        "  Sharpening Factor:   0.99914\n";
    EXPECT_EQ(report, expect);
}

TEST(Sharpening, NoRestraintsAnywhereWritesNoModeLineAllDistancesMarksEverything) {
    Job job = Read("PATTERN_1\n" + Phase("MODEL_SHARPF FACTOR RESTR_DIST\n") + Phase("MODEL_SHARPF FACTOR ALL_DIST\n") +
                   "END\n");
    Temp_Dir tmp;
    const std::string code = (tmp.dir / "job").string();
    std::string message;
    // Phase 1 goes by restraints but there are none, so it marks nothing and adds no line to the
    // report. Phase 2, in mode 3, marks every pair and writes one sentence instead of a table.
    ASSERT_TRUE(Write_Sharpened_Distances(job, {1, 3}, code, true, LTCX_Refcodes::Restraint_Sets{}, message));
    for (char c : job.Sharp_Pairs[0]) EXPECT_EQ(c, 0);
    for (char c : job.Sharp_Pairs[1]) EXPECT_EQ(c, 1);
    EXPECT_EQ(Slurp(code + "_dist_sharp.out"), " DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED\n " + std::string(49, '=') +
                                                   "\nMode  :All_Dist  \nModel :FACTOR    \n"
                                                   "All interatomic distances are affected by the sharpening factor\n");
    // A phase without restraints in a job where another has some: the headings alone.
    job.N_Dist_Restraints = {0, 1};
    LTCX_Refcodes::Restraint_Sets rs;
    rs.DFIX_Restraints = {Dfix(2.0f, 1, 2)};
    // The mode handed in decides, not the one read: phase 2 was read with ALL_DIST and is treated
    // by restraints here.
    ASSERT_TRUE(Write_Sharpened_Distances(job, {1, 1}, code, true, rs, message));
    const std::string report = Slurp(code + "_dist_sharp.out");
    const std::string headings =
        "Mode  :Restr_Dist\nModel :FACTOR    \n"
        "   Ndist  N_rest   Num(i)  Num(j) Numr(i1) Numr(i2)  Atm(i)-Lab   Atm(j)-Lab     Dis_rest     rij\n";
    // Two headings in a row show that phase 1 has no rows of its own before phase 2 begins.
    EXPECT_NE(report.find(headings + headings), std::string::npos) << report;
    EXPECT_NE(report.find("       1       1       1       2       1       2        C1"), std::string::npos) << report;
}

TEST(Sharpening, IntramolecularDistancesAndTheExponentFactor) {
    // C1-O1 at 1.5 A: with EXPONENT and Sharpf 2 the factor is 1 - exp(-3) = 0.95021.
    Job job = Read("PATTERN_1\nPHASE_1 1.0\nMODEL_SHARPF EXPONENT INTRA_DIST X\nSHARPF 2.0\nSUPCEL 2 1 1 N\n"
                   "Cell 10 10 10 90 90 90\nSpgr P 1\nAtom C1 C 0.1 0.1 0.1 0.5 1.0\n"
                   "Atom O1 O 0.25 0.1 0.1 0.5 1.0\nEND\n");
    EXPECT_NEAR(Sharpening_Factor(job.Phases[0], 1.5f), 0.95021, 1e-5);
    Temp_Dir tmp;
    const std::string code = (tmp.dir / "job").string();
    std::string message;
    ASSERT_TRUE(Write_Sharpened_Distances(job, {2}, code, true, LTCX_Refcodes::Restraint_Sets{}, message));
    // Supercell atoms: C1, O1 of cell 0, then of cell 1; only O1 of cell 0 is within 0.5 A of 1.5.
    const auto& sharp = job.Sharp_Pairs[0];
    // Four supercell atoms times two asymmetric atoms make eight entries, so the list is not
    // square once there is a supercell.
    ASSERT_EQ(sharp.size(), 8u);
    // The one mark is entry 2, which is j = 1, i = 0. O1 of cell 1 lies 11.5 A from C1, and C1 of
    // cell 1 lies 8.5 A from O1, both far from 1.5.
    EXPECT_EQ(std::vector<char>(sharp.begin(), sharp.end()), (std::vector<char>{0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slurp(code + "_dist_sharp.out"),
              " DISTANCES TO WHICH A SHARPENING FACTOR IS APPLIED\n " + std::string(49, '=') +
                  "\nMode  :Intra_Dist\nModel :EXPONENT  \n"
                  "   Ndist   Num(i)  Num(j)   Atm(i)-Lab   Atm(j)-Lab    Intra_Dist     rij\n"
                  "       1       1       2       C1          O1            1.5000    1.5000  Sharpening Factor:    0.9502\n");
    // The default distance mode, without MODEL_SHARPF, is the intramolecular one.
    EXPECT_EQ(Read(Phase("")).Phases[0].Dist_Mode, 2);
}

TEST(Sharpening, IntraDistancesOfFourAtomsInListOrder) {
    Job job = Read("PHASE_1 1.0\nCell 10 10 10 90 90 90\nSpgr P 1\nAtom A1 C 0 0 0 0.5 1\nAtom A2 C 0.1 0 0 0.5 1\n"
                   "Atom A3 C 0 0.2 0 0.5 1\nAtom A4 C 0 0 0.3 0.5 1\nEND\n");
    std::vector<float> d;
    std::vector<std::string> l1, l2;
    int n = 0;
    Get_Intra_Distances(job, 0, d, n, l1, l2);
    // Four atoms give 4 * 3 / 2 = 6 pairs, each taken once. The loop below indexes all three
    // lists, so a wrong count has to stop the test here.
    ASSERT_EQ(n, 6);
    const char* first[] = {"A1", "A1", "A1", "A2", "A2", "A3"};
    const char* second[] = {"A2", "A3", "A4", "A3", "A4", "A4"};
    // In the 10 A cell the atoms lie at 0 and at 1, 2 and 3 A along the three axes, so A2 to A4 is
    // the root of 1 + 9.
    const double dist[] = {1, 2, 3, std::sqrt(5.0), std::sqrt(10.0), std::sqrt(13.0)};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(l1[std::size_t(k)], first[k]);
        EXPECT_EQ(l2[std::size_t(k)], second[k]);
        EXPECT_NEAR(d[std::size_t(k)], dist[k], 1e-5);
    }
}

}  // namespace
}  // namespace Pairwell
