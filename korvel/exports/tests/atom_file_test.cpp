// The atom file of a phase: the positions of the cell without duplicates,
// the whole cell of |Jdi| 2, the moments of a magnetic phase. The files are
// also left in KORVEL_EXPORT_SAMPLES for the numpy check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exports/tests/export_job.hpp"
#include "exports/export_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/phase_flags.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {
namespace {

using Testing::Export_Job;
using Testing::Read_File;

void Keep(const std::string& name, const std::string& as) {
    const char* d = std::getenv("KORVEL_EXPORT_SAMPLES");
    if (!d) return;
    std::filesystem::create_directories(d);
    std::filesystem::copy_file(name, std::filesystem::path(d) / as, std::filesystem::copy_options::overwrite_existing);
}

int Count_Lines(const std::string& text, const std::string& head) {
    std::istringstream in(text);
    int n = 0;
    for (std::string s; std::getline(in, s);) n += s.rfind(head, 0) == 0;
    return n;
}

// Phase 2 of a two-pattern job: C 2/c with Fe on 4e (0, y, 1/4) and O on 8f.
struct Centred : Export_Job {
    Centred() : Export_Job(2) {
        Phase(1, "P 1", {4, 4, 4, 90, 90, 90}, {{"X1", "C", 0, 0, 0, 0.5f, 1.0f}});
        Phase(2, "C 1 2/c 1", {9.7f, 8.9f, 5.3f, 90.0f, 105.6f, 90.0f},
              {{"Fe1", "FE", 0.0f, 0.1234f, 0.25f, 0.3f, 1.0f}, {"O1", "O", 0.11f, 0.37f, 0.41f, 0.7f, 1.0f}});
    }
    std::string Atm(int jdi) {
        job.phase.phase[1].Jdi = jdi;
        WRITE_ATM_FILE(job, 2);
        return Read_File("job2.atm");
    }
};

TEST(Atom_File, CentredCellWithoutDuplicates) {
    Testing::Temp_Folder tmp("atm_centred");
    Centred j;
    const std::string one = j.Atm(1);
    EXPECT_EQ(one, Testing::Golden_File(std::string(KORVEL_TEST_DATA) + "/golden_job2.atm", one));
    // The reduced operators of C 2/c are x,y,z and -x,y,-z+1/2: Fe1 on the
    // two-fold axis is listed once, O1 twice.
    EXPECT_EQ(Count_Lines(one, "Fe1_"), 1);
    EXPECT_EQ(Count_Lines(one, "O1_"), 2);
    Keep("job2.atm", "c2c_jdi1.atm");
    // The whole cell: 4 Fe and 8 O, each once.
    const std::string all = j.Atm(2);
    EXPECT_EQ(Count_Lines(all, "Fe1_"), 4);
    EXPECT_EQ(Count_Lines(all, "O1_"), 8);
    Keep("job2.atm", "c2c_jdi2.atm");
    EXPECT_NE(all.find("TITLE  Atom coordinates of phase no:  2\nCELL    9.700000   8.900000   5.300000  90.000000 105.599998  90.000000\nSPGR C 1 2/c 1           \nFe1_1     0.00000 0.12340 0.25000\n"),
              std::string::npos);
}

// The SPGR line names the group whole: a magnetic phase by its BNS symbol
// and number, where the 20 columns of its symbol field end inside them.
TEST(Atom_File, GroupNamedWhole) {
    Testing::Temp_Folder tmp("atm_group");
    Centred j;
    auto& ph = j.job.phase.phase[1];
    ph.Magnetic_SG_Phase = true;
    ph.SpaceGroup_Symbol = "P_C4_2/nnm  number:1";
    j.job.crystal.phase[1].MGp.BNS_Symbol = "P_C4_2/nnm";
    j.job.crystal.phase[1].MGp.BNS_Number = "134.482";
    EXPECT_NE(j.Atm(1).find("\nSPGR P_C4_2/nnm  number:134.482\n"), std::string::npos) << Read_File("job2.atm");
}

// A centre off the origin (P 4/n m m, origin 1) is not among the reduced
// operators: a general atom still has its 16 images, Fe on 2a its 2.
TEST(Atom_File, CentreOffTheOrigin) {
    Testing::Temp_Folder tmp("atm_p4nmm");
    Export_Job j;
    j.Phase(1, "P 4/n m m:1", {4, 4, 6, 90, 90, 90},
            {{"Fe1", "FE", 0, 0, 0, 0.4f, 1.0f}, {"X1", "C", 0.11f, 0.23f, 0.37f, 0.5f, 1.0f}});
    j.job.phase.phase[0].Jdi = 1;
    WRITE_ATM_FILE(j.job, 1);
    const std::string t = Read_File("job1.atm");
    EXPECT_EQ(Count_Lines(t, "Fe1_"), 2);
    EXPECT_EQ(Count_Lines(t, "X1_"), 16);
}

TEST(Atom_File, LabelsAndImageNumbers) {
    Testing::Temp_Folder tmp("atm_labels");
    Export_Job j;
    j.Phase(1, "P m -3 m", {4, 4, 4, 90, 90, 90}, {{"Abcdef", "O", 0.1f, 0.2f, 0.3f, 0.5f, 1.0f}});
    j.job.phase.phase[0].Jdi = 1;
    WRITE_ATM_FILE(j.job, 1);
    const std::string t = Read_File("job1.atm");
    // The 24 reduced operators; from image 10 on the label is cut to 8 characters.
    EXPECT_EQ(Count_Lines(t, "Abcdef_"), 24);
    EXPECT_NE(t.find("\nAbcdef_9 "), std::string::npos);
    EXPECT_NE(t.find("\nAbcdef_2 "), std::string::npos);
    EXPECT_EQ(t.find("Abcdef_24"), std::string::npos);
}

TEST(Atom_File, MomentsTurnWithTheMagneticMatrices) {
    Testing::Temp_Folder tmp("atm_magnetic");
    Export_Job j;
    j.Phase(1, "P 1 2/m 1", {5, 6, 7, 90, 100, 90}, {{"Mn1", "MMN2", 0.1f, 0.2f, 0.3f, 0.4f, 1.0f}}, 1);
    auto& cr = j.job.crystal.phase[0];
    cr.Kvec = {{0.5f, 0.0f, 0.0f}};
    j.job.phase.phase[0].Nvk = 1;
    j.job.phase.phase[0].MagMat = 1;
    cr.MagMat = 1;
    // Operator 1 keeps the moment; operator 2 (the two-fold axis along b)
    // turns it with the 2-fold along b and time reversal.
    const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
    int two_b = 0;
    for (int r = 1; r <= 36; ++r) {
        const auto& m = table[std::size_t(r - 1)];
        if (m == LTCX_Math::Mat3<int>{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}) two_b = r;
    }
    ASSERT_GT(two_b, 0);
    cr.Mag_Index = {1, -two_b};
    cr.Mag_Phase = {0.0f, 0.25f};
    const int a = 1;
    j.job.atoms.Mag[0] = 1;
    j.job.atoms.Vek[0] = 1;
    const float m[6] = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 6; ++k) j.job.atoms.value[Atom_Tables::Index(a, 6 + k)] = m[k];
    j.job.atoms.value[Atom_Tables::Index(a, 12)] = 0.1f;
    j.job.phase.phase[0].Jdi = -1;
    WRITE_ATM_FILE(j.job, 1);
    const std::string t = Read_File("job1.atm");
    EXPECT_NE(t.find("JBTV   1\nVECK   1\nVk_1   0.50000  0.00000  0.00000    MAG            \n"), std::string::npos) << t;
    // The centric group adds -x,-y,-z for the moments: four images.
    EXPECT_EQ(Count_Lines(t, "ATOM "), 4);
    EXPECT_EQ(Count_Lines(t, "MK_P "), 4);
    EXPECT_NE(t.find("ATOM Mn1      0.10000  0.20000  0.30000  0.40000  1.00000     MMN2\n"
                     "MK_P   1     1.000    2.000    3.000    0.000    0.000    0.000  0.10000\n"),
              std::string::npos) << t;
    // -x, y, -z at (0.9, 0.2, 0.7): lattice shift 1 along a, phase
    // 0.1 + 0.5 x 1 + 0.25; moment -(-1, 2, -3).
    EXPECT_NE(t.find("ATOM Mn1      0.90000  0.20000  0.70000  0.40000  1.00000     MMN2\n"
                     "MK_P   1     1.000   -2.000    3.000    0.000    0.000    0.000  0.85000\n"),
              std::string::npos) << t;
    // The phase's group is not replaced by the centric rebuild.
    EXPECT_EQ(j.job.crystal.phase[0].SpG.Num_Ops, 2);
}

// A conical phase (Jbt 5, Irf 0): the zero vector first, the cone axis
// along c; Mom 2 at a cone angle of 30 degrees in a cubic cell of 4 A.
TEST(Atom_File, ConicalPhase) {
    Testing::Temp_Folder tmp("atm_cone");
    Export_Job j;
    j.Phase(1, "P 4/m m m", {4, 4, 4, 90, 90, 90}, {{"Co1", "MCO2", 0.1f, 0.2f, 0.3f, 0.4f, 1.0f}}, 5);
    j.job.crystal.phase[0].Kvec = {{0.0f, 0.0f, 0.3f}};
    j.job.phase.phase[0].Nvk = 1;
    j.job.phase.phase[0].Jdi = -1;
    const float v[7] = {2.0f, 30.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};   // Mom, Phic, Phase; Phi, Theta of the axis
    for (int k = 0; k < 7; ++k) j.job.atoms.value[Atom_Tables::Index(1, 6 + k)] = v[k];
    WRITE_ATM_FILE(j.job, 1);
    const std::string t = Read_File("job1.atm");
    EXPECT_NE(t.find("VECK   2\nVk_1   0.00000  0.00000  0.00000\nVk_2   0.00000  0.00000  0.30000\n"),
              std::string::npos) << t;
    // Jbt 5: the identity alone. Axial 2 cos 30 along c, the rotating
    // parts along a and b; phase 0.5 - k.r = 0.41.
    EXPECT_NE(t.find("ATOM Co1      0.10000  0.20000  0.30000  0.40000  1.00000     MCO2\n"
                     "MK_P   1     0.000    0.000    1.732    0.000    0.000    0.000  0.00000\n"
                     "MK_P   2     1.000    0.000    0.000    0.000    1.000    0.000  0.41000\n"),
              std::string::npos) << t;
    EXPECT_EQ(Count_Lines(t, "ATOM "), 1);
}

// The control-file layout of the magnetic atoms (Jdi other than -1).
TEST(Atom_File, MagneticAtomBlocks) {
    Testing::Temp_Folder tmp("atm_blocks");
    Export_Job j;
    j.Phase(1, "P 1", {5, 5, 5, 90, 90, 90}, {{"Mn1", "MMN2", 0.1f, 0.2f, 0.3f, 0.4f, 1.0f}}, 1);
    j.job.crystal.phase[0].Kvec = {{0.5f, 0.5f, 0.0f}};
    j.job.phase.phase[0].Nvk = 1;
    j.job.phase.phase[0].Jdi = 1;
    j.job.atoms.Mag[0] = 0;
    j.job.atoms.Vek[0] = 1;
    for (int k = 0; k < 7; ++k) j.job.atoms.value[Atom_Tables::Index(1, 6 + k)] = 0.5f * float(k + 1);
    j.job.atoms.code[Atom_Tables::Index(1, 6)] = 21.0f;
    WRITE_ATM_FILE(j.job, 1);
    const std::string t = Read_File("job1.atm");
    EXPECT_NE(t.find("\nMn1    MMN2  0  1  0.10000 0.20000 0.30000 0.40000 1.00000   0.500   1.000   1.500\n"
                     "                    0.00    0.00    0.00    0.00    0.00   21.00    0.00    0.00\n"
                     "   2.000   2.500   3.000   0.000   0.000   0.000 3.50000\n"
                     "    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"),
              std::string::npos) << t;
}

TEST(Atom_File, PhaseNumbersInFull) {
    Testing::Temp_Folder tmp("atm_phase10");
    Export_Job j;
    for (int p = 1; p <= 10; ++p) j.Phase(p, "P 1", {4, 4, 4, 90, 90, 90}, {{"C1", "C", 0.1f, 0, 0, 0.5f, 1.0f}});
    WRITE_ATM_FILE(j.job, 10);
    EXPECT_TRUE(Testing::Exists("job10.atm"));
    EXPECT_NE(Read_File("job10.atm").find("phase no: 10\n"), std::string::npos);
    // A file that cannot be opened is named with its reason; the run goes on.
    j.job.shell.CODEFIL[0] = "no_such_folder/job";
    EXPECT_NO_THROW(WRITE_ATM_FILE(j.job, 3));
    ASSERT_EQ(j.job.run.unwritten.size(), 1u);
    EXPECT_NE(j.job.run.unwritten[0].find("no_such_folder/job3.atm Unit:22 (No such file or directory)"), std::string::npos)
        << j.job.run.unwritten[0];
}

}  // namespace
}  // namespace Korvel
