// The structures of symmetry-mode phases: single modes, representations,
// the final structure left in the atom tables, the LCF, scene and VESTA files.
#include "output/mode_structures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "formats/structure_records.hpp"
#include "math/fixed_format.hpp"
#include "formats/structure_frame.hpp"
#include "output/pending_writers.hpp"
#include "output/scene_file.hpp"
#include "output/tests/output_cases.hpp"
#include "state/atom_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Lines;

// Builds a one-phase job entirely in memory, so that each test can change single fields before
// Run() writes the files. The constructor sets up a hexagonal cell (a = b = 5, c = 7), two atoms
// and three modes. Run() then displaces the atom tables in place, so X() read before Run() gives
// the parent position and read after it the final one.
struct Mode_Job {
    std::unique_ptr<Job_State> owner = std::make_unique<Job_State>();
    // Bound to the object that owner holds, so owner has to stay declared before it: members are
    // initialised in the order of declaration.
    Job_State& job = *owner;
    explicit Mode_Job(std::vector<int> sel) {
        auto& pe = job.phase.phase[0];
        auto& cr = job.crystal.phase[0];
        auto& pm = job.modes.phase[0];
        job.shell.CODEFIL[0] = "abc";
        job.kvc.Nph = 1;
        pe.Name = "modes in P 31";
        pe.SpaceGroup_Symbol = "P 31";
        pe.Max_dst = 3.0f;
        pe.Max_ang = 0.5f;
        job.stfac.phase[0].Jbt = 6;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 31", cr.SpG);
        // EXPECT and not ASSERT, because the fatal assertions of gtest return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 7}, {90, 90, 120}, cr.Cell));
        // Both arrays need their size before the Amplitude() calls below, which write at parameter
        // numbers 5 and 6.
        for (auto* a : {&job.work.param.VALX, &job.work.param.SVALX}) {
            a->data.assign(20, 0.0f);
            a->extent = {20, 1, 1};
        }
        Atom("Ti1", "TI", {0.1f, 0.2f, 0.3f}, "# color red BOND Ti O 0 2.5");
        Atom("O1", "O", {0.4f, 0.1f, 0.0f}, "#COLOR DeepPink");
        // The fields are mode number, atom label, representation, coefficient c and vector v. The
        // list holds edge cases on purpose: mode 2 has two records for O1, which must add up, Zr9
        // names no atom of the phase, and the Ti1 record of mode 3 is a zero vector.
        pm.Vector_Modes = {Mode_Vector{1, "Ti1", "GM1", 0.5f, {0.1f, 0.0f, -0.2f}},
                           Mode_Vector{2, "O1", "GM2", 1.0f, {0.0f, 0.05f, 0.0f}},
                           Mode_Vector{2, "O1", "GM2", 1.0f, {0.01f, 0.0f, 0.0f}},
                           Mode_Vector{3, "Zr9", "GM3", 1.0f, {1.0f, 1.0f, 1.0f}},
                           Mode_Vector{3, "Ti1", "GM3", 2.0f, {0.0f, 0.0f, 0.0f}}};
        pm.N_amplitudes = 3;
        pm.Further_Param_Labels = {"A_GM1", "A_GM2", "A_GM3"};
        // One flag per mode. As the tests below expect, 0 gives a scene with displaced atoms, 1
        // the parent with arrows and -1 no scene for that mode; a first flag of 2 gives one file
        // per representation instead.
        pm.Mode_Output_Flags = sel;
        Amplitude(1, 0.2f, 5, 0.01f);
        Amplitude(2, -0.4f, 6, 0.02f);
        // Parameter number 0 marks an amplitude that is not refined, so it gets no entry in VALX
        // or SVALX and has no sigma.
        Amplitude(3, 0.0f, 0, 0.0f);
    }
    // Appends an atom by raising Nat first. The new Nat is the 1-based atom number that
    // Atom_Tables::Index takes, while the label, species and comment vectors count from 0, hence i
    // - 1. Slot 5 is the occupancy that the LCF test reads back as 1/3.
    void Atom(const char* label, const char* typ, std::array<float, 3> x, const char* comment) {
        const int i = ++job.phase.phase[0].Nat;
        job.atoms.Label[std::size_t(i - 1)] = label;
        job.atoms.Species[std::size_t(i - 1)] = typ;
        job.atoms.Comment_Text[std::size_t(i - 1)] = comment;
        for (int q = 0; q < 3; ++q) job.atoms.value[Atom_Tables::Index(i, q + 1)] = x[std::size_t(q)];
        job.atoms.value[Atom_Tables::Index(i, 4)] = 0.5f;
        job.atoms.value[Atom_Tables::Index(i, 5)] = 1.0f / 3.0f;
    }
    // Stores the amplitude of mode n in the phase parameters and, when refined, under its
    // parameter number p in VALX as well, so that both places hold the same value. The sigma goes
    // to SVALX alone.
    void Amplitude(int n, float a, int p, float sigma) {
        const std::size_t k = Phase_Params::Index(1, Phase_Slot::Amplitude(n), 1);
        job.phase_params.value[k] = a;
        job.phase_params.number[k] = p;
        if (p > 0) {
            job.work.param.VALX(std::size_t(p)) = a;
            job.work.param.SVALX(std::size_t(p)) = sigma;
        }
    }
    // Unit 7 receives the listing. It is closed before the file is read, so that buffered text is
    // in it. File names are relative, so a test creates its Temp_Folder before calling this.
    std::string Run() {
        auto file = std::make_unique<Run_Channel>("job.out", Run_Channel::Kind::write_kept);
        file->Open();
        job.run.files.Attach(7, std::move(file));
        WRITE_MODE_STRUCTURES(job, 1);
        job.run.files.Close(7);
        return Testing::Read_File("job.out");
    }
    // Both i and q count from 1: X(2, 1) is the x coordinate of O1.
    float X(int i, int q) const { return job.atoms.value[Atom_Tables::Index(i, q)]; }
};

TEST(ModeStructures, FinalStructureLeftInTheAtomTablesAndTheLcf) {
    Testing::Temp_Folder folder("modes_final");
    Mode_Job m({0, -1, 1});
    const std::string listing = m.Run();
    // r0 + sum A c v: Ti1 (0.1 + 0.2 0.5 0.1, 0.2, 0.3 - 0.2 0.5 0.2); O1 two records of mode 2.
    EXPECT_NEAR(m.X(1, 1), 0.11f, 1e-6);
    EXPECT_NEAR(m.X(1, 3), 0.28f, 1e-6);
    // Both records of mode 2 act on O1: x = 0.4 - 0.4 * 0.01 = 0.396 and y = 0.1 - 0.4 * 0.05 =
    // 0.08. Losing either record would leave one of the two at its parent value.
    EXPECT_NEAR(m.X(2, 1), 0.396f, 1e-6);
    EXPECT_NEAR(m.X(2, 2), 0.08f, 1e-6);
    // Marks the tables as already displaced; SceneFileOfTheModePhaseDisplacedOnce below checks
    // that a later scene does not add the modes again.
    EXPECT_TRUE(m.job.output.MODE_POSITIONS_DISPLACED[0]);
    // Read back: the written values with sigma sqrt((c v sA)^2).
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Structure_Files::Readn_set_Xtal_Structure("abc_1.lcf", cell, spg, atoms, "LCF");
    ASSERT_FALSE(LTCX_Structure_Files::ERR_Files) << LTCX_Structure_Files::ERR_Files_Mess;
    // Fatal, since the checks below index both atoms.
    ASSERT_EQ(atoms.N_Atoms, 2);
    EXPECT_NEAR(atoms.Atom[0].X[0], 0.1100f, 1e-6);
    // c v sA = 0.5 * 0.1 * 0.01 = 0.0005 for x of Ti1, and 0.5 * 0.2 * 0.01 = 0.0010 for its z.
    // For y of O1 it is 1.0 * 0.05 * 0.02 = 0.0010.
    EXPECT_NEAR(atoms.Atom[0].X_Sigma[0], 0.0005f, 1e-6);
    EXPECT_NEAR(atoms.Atom[0].X[2], 0.2800f, 1e-6);
    EXPECT_NEAR(atoms.Atom[0].X_Sigma[2], 0.0010f, 1e-6);
    EXPECT_NEAR(atoms.Atom[1].X[0], 0.3960f, 1e-6);
    EXPECT_NEAR(atoms.Atom[1].X_Sigma[1], 0.0010f, 1e-6);
    // A wider tolerance than for the positions: 1/3 has no finite decimal text, so the written
    // value is rounded.
    EXPECT_NEAR(atoms.Atom[1].Occ, 1.0f / 3.0f, 1e-4);
    EXPECT_EQ(spg.Multiplicity, 3);
    const auto lcf = Lines(Testing::Read_File("abc_1.lcf"));
    EXPECT_EQ(lcf[4], "SpGR  P 31");
    EXPECT_EQ(lcf.back(), "TOL    0.0000");
    // Listing: the banner, all three modes, the final structure.
    EXPECT_NE(listing.find("   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE:   1\n"), std::string::npos);
    for (const char* mode : {"mode #  1 with amplitude A_GM1 :   0.20000", "mode #  2 with amplitude A_GM2 :  -0.40000",
                             "mode #  3 with amplitude A_GM3 :   0.00000"})
        EXPECT_NE(listing.find(mode), std::string::npos) << mode;
    EXPECT_NE(listing.find(" => Final Complete Structure with contribution of all modes \n"), std::string::npos);
}

TEST(ModeStructures, SingleModeFilesBySelection) {
    Testing::Temp_Folder folder("modes_single");
    Mode_Job m({0, -1, 1});
    const std::string listing = m.Run();
    // Flag 0 of mode 1 writes a file and flag -1 of mode 2 suppresses it; mode 3, with flag 1, is
    // read below.
    EXPECT_TRUE(std::filesystem::exists("abc_1_mode_1.kvw"));
    EXPECT_FALSE(std::filesystem::exists("abc_1_mode_2.kvw"));
    const auto one = Lines(Testing::Read_File("abc_1_mode_1.kvw"));
    const auto three = Lines(Testing::Read_File("abc_1_mode_3.kvw"));
    EXPECT_EQ(one[0], "!Title: Structure corresponding to the single mode #  1 with amplitude A_GM1 :   0.20000");
    // Lines() keeps trailing blanks, so the expected text is brought to the same fixed width of
    // 80.
    EXPECT_EQ(one[1], LTCX_Text::Fixed_Text("SPACEG P 31", 80));
    EXPECT_EQ(one[2].substr(0, 38), "CELL     5.00000    5.00000    7.00000");
    EXPECT_EQ(one[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
    // Mode 1 displaced, no arrows; the colour of the comment replaced.
    EXPECT_EQ(one[4], "Atom Ti1    TI    0.11000    0.20000     0.28000   color  1.00 0.00 0.00 1.00");
    // DeepPink is 255 20 145, and 20/255 = 0.08, 145/255 = 0.57. O1 stays at its parent position
    // because mode 1 has no record for it.
    EXPECT_EQ(one[5], "Atom O1     O     0.40000    0.10000     0.00000  COLOR  1.00 0.08 0.57 1.00");
    // The BOND part of Ti1's comment is taken out of the atom line and follows the atoms as a line
    // of its own.
    EXPECT_EQ(one[6], "BOND Ti O 0 2.5");
    // Seven lines in all, so no arrow block follows the bond.
    EXPECT_EQ(one.size(), 7u);
    // Mode 3 (amplitude 0) on the parent with arrows: zero arrows at scale 1.
    EXPECT_EQ(three[4].substr(0, 48), "Atom Ti1    TI    0.10000    0.20000     0.30000");
    ASSERT_GE(three.size(), 12u);
    EXPECT_EQ(three[7], "arrow_disp");
    EXPECT_EQ(three[9], "LATTICE P");
    EXPECT_EQ(three[10], "K   0.0   0.0   0.0");
    // The operators of P 31 with their rotations as u,v,w texts.
    std::vector<std::string> msym;
    for (const auto& l : three)
        if (l.rfind("MSYM", 0) == 0) msym.push_back(std::string(LTCX_Text::Trimmed(l)));
    // The screw translations of P 31 are absent here: an arrow is a direction, which only the
    // rotation part of an operator changes.
    EXPECT_EQ(msym, (std::vector<std::string>{"MSYM u,v,w, 0.0", "MSYM -v,u-v,w, 0.0", "MSYM -u+v,-u,w, 0.0"}));
    const auto at = std::find(three.begin(), three.end(), "MATOM Ti1    TI     0.10000   0.20000   0.30000   Scale   1.0000");
    ASSERT_NE(at, three.end());
    EXPECT_EQ(*(at + 1), "SKP    1   1        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000");
    EXPECT_EQ(three.back(), "}");
    // Listing of mode 1: displaced coordinates, dx and the distance in A.
    EXPECT_NE(listing.find("     Atom Ti1    TI    0.11000    0.20000     0.28000   " + std::string("   0.01000   0.00000  -0.02000") +
                           LTCX_Format::Fmt_F(std::sqrt(0.01 * 0.01 * 25 + 0.02 * 0.02 * 49), 12, 5)),
              std::string::npos);
}

TEST(ModeStructures, RepresentationsWithGlobalAmplitudesAndVestaFiles) {
    Testing::Temp_Folder folder("modes_reps");
    Mode_Job m({2, 0, 0});
    const std::string listing = m.Run();
    for (const char* f : {"abc_1_Irrep_GM1.kvw", "abc_1_Irrep_GM2.kvw", "abc_1_Irrep_GM3.kvw", "abc_Irrep_GM1.vesta",
                          "abc_Irrep_GM2.vesta", "abc_Irrep_GM3.vesta"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    // With a first flag of 2 the representation files replace the single-mode files, although
    // flags 2 and 3 are 0.
    EXPECT_FALSE(std::filesystem::exists("abc_1_mode_1.kvw"));
    // G = |A| of the one refined amplitude of GM2, sigma = |A| sA / G; a
    // representation of unrefined amplitudes has no sigma.
    EXPECT_NE(listing.find("   => Global Amplitude of Representation GM2          :  0.400(20)\n"), std::string::npos);
    EXPECT_NE(listing.find("   => Global Amplitude of Representation GM3          :  0.00000\n"), std::string::npos);
    // O1 of GM2: dx = (-0.004, -0.02, 0), |dx| = sqrt(dx G dx) in the hexagonal metric.
    EXPECT_NE(listing.find("     Atom O1     O     0.40000    0.10000     0.00000     -0.00400  -0.02000   0.00000" +
                           LTCX_Format::Fmt_F(std::sqrt(25 * 1.6e-5 + 25 * 4e-4 - 25 * 8e-5), 12, 5)),
              std::string::npos);
    const auto gm2 = Lines(Testing::Read_File("abc_1_Irrep_GM2.kvw"));
    // O1 moves 10 dx c: (10 (-0.004) 5, 10 (-0.02) 5, 0) = (-0.2, -1.0, 0); scale 1.2.
    const auto at = std::find(gm2.begin(), gm2.end(), "MATOM O1     O      0.40000   0.10000   0.00000   Scale   1.2000");
    ASSERT_NE(at, gm2.end());
    EXPECT_EQ(*(at + 1), "SKP    1   1       -0.20000  -1.00000   0.00000  0.00000  0.00000  0.00000    0.00000");
    const auto vesta = Lines(Testing::Read_File("abc_Irrep_GM2.vesta"));
    const auto vectr = std::find(vesta.begin(), vesta.end(), "VECTR");
    ASSERT_NE(vectr, vesta.end());
    // Ti1 has no part in GM2 but still takes vector 1 with zero length, so O1 is vector 2. Each
    // vector takes three lines here, which puts the second at + 4.
    EXPECT_EQ(*(vectr + 1), "  1   0.00000   0.00000   0.00000  1");
    EXPECT_EQ(*(vectr + 2), "  1  0  0  0  0");
    EXPECT_EQ(*(vectr + 4), "  2  -0.20000  -1.00000   0.00000  1");
    const auto vectt = std::find(vesta.begin(), vesta.end(), "VECTT");
    ASSERT_NE(vectt, vesta.end());
    EXPECT_EQ(*(vectt + 1), "  1  0.300 255   0   0  2");   // Ti1 asked for red
    EXPECT_EQ(*(vectt + 2), "  2  0.300 255  20 145  2");   // DEEPPINK
    // The same arrow scale as on the MATOM line of the scene file.
    EXPECT_EQ(vesta.back(), "VECTS     1.20000");
    EXPECT_EQ(vesta[8], "abc_parent.cif");
}

TEST(ModeStructures, MagneticPhaseArrowsOfTheMoments) {
    Testing::Temp_Folder folder("modes_magnetic");
    Mode_Job m({2, 0, 0});
    m.job.stfac.phase[0].Jbt = -6;
    m.job.atoms.N_t[0] = 1;   // Ti1 magnetic
    // Without a colour request in the comment, the default arrow colours show up for Ti1 in the
    // VESTA checks below.
    m.job.atoms.Comment_Text[0] = "";
    m.job.crystal.phase[0].MGp.BNS_Symbol = "P31.1";
    m.job.crystal.phase[0].MGp.MSymopSymb = {"u,v,w", "-v,u-v,w", "-u+v,-u,w"};
    m.job.output.MAG_MOMENT_LIST[0][0] = {2.0f, 0.0f, -4.0f};
    m.job.output.MAG_MOMENT_COUNT[0] = 1;
    m.Run();
    const auto gm1 = Lines(Testing::Read_File("abc_1_Irrep_GM1.kvw"));
    EXPECT_EQ(gm1[1], "! Symmetry operators of the Shubnikov Group P31.1");
    EXPECT_EQ(gm1[2], "SYMM  x,y,z");
    const auto lattice = std::find(gm1.begin(), gm1.end(), "LATTICE  P");
    ASSERT_NE(lattice, gm1.end());
    // Each operator: SYMM, its rotation, its magnetic text.
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(*(lattice + 6))), "MSYM -v,u-v,w, 0.0");
    EXPECT_EQ(std::string(LTCX_Text::Trimmed(*(lattice + 7))), "MSYM -v,u-v,w, 0.0");
    // The moment over the largest component (4), then a zero moment line for O1.
    const auto ti = std::find_if(gm1.begin(), gm1.end(), [](const std::string& l) { return l.rfind("MATOM Ti1", 0) == 0; });
    ASSERT_NE(ti, gm1.end());
    // Line + 1 after MATOM is the displacement arrow and + 2 the moment: 2/4 = 0.5 and -4/4 = -1.
    // The O1 block starts at + 3, so its moment is at + 5.
    EXPECT_EQ(*(ti + 2), "SKP    1   2        0.50000   0.00000  -1.00000  0.00000  0.00000  0.00000    0.00000");
    EXPECT_EQ(*(ti + 5), "SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000");
    // VESTA: displacement arrow blue, moment arrow red (the default colour).
    const auto vesta = Lines(Testing::Read_File("abc_Irrep_GM1.vesta"));
    const auto vectt = std::find(vesta.begin(), vesta.end(), "VECTT");
    ASSERT_NE(vectt, vesta.end());
    EXPECT_EQ(*(vectt + 1), "  1  0.300   0   0 255  2");
    EXPECT_EQ(*(vectt + 2), "  2  0.400 255   0   0  1");
    // Vector 3 is the displacement of O1, in the colour of its comment. Its zero moment, written
    // in the scene file, takes no vector here.
    EXPECT_EQ(*(vectt + 3), "  3  0.300 255  20 145  2");
}

TEST(ModeStructures, SceneFileOfTheModePhaseDisplacedOnce) {
    Testing::Temp_Folder folder("modes_once");
    // No mode scene is asked for, yet Run() still leaves the displaced positions in the atom
    // tables.
    Mode_Job m({-1, -1, -1});
    m.job.stfac.phase[0].Jbt = -6;
    m.Run();
    std::ostringstream scene;
    GEN_KVW_FILE(m.job, 1, 0, scene, -10);
    const std::string s = scene.str();
    // Adding mode 1 a second time would give x = 0.12 and z = 0.26.
    EXPECT_NE(s.find("ATOM Ti1     Ti      0.11000  0.20000  0.28000"), std::string::npos) << s;
}

// A scene that cannot be written is named with its reason and keeps what
// stood there; the phase's other files are written.
TEST(ModeStructures, AnUnwritableFileIsNamedAndTheOthersWritten) {
    Testing::Temp_Folder folder("modes_fail");
    Mode_Job m({0, -1, -1});
    // A folder of that name makes the scene impossible to write. The other two flags are -1, so
    // exactly one failure is expected.
    std::filesystem::create_directory("abc_1_mode_1.kvw");
    Testing::Write_File("abc_1.lcf", "old\n");
    EXPECT_NO_THROW(m.Run());
    // Fatal, because the next check reads entry 0.
    ASSERT_EQ(m.job.run.unwritten.size(), 1u);
    EXPECT_NE(m.job.run.unwritten[0].find("abc_1_mode_1.kvw (Is a directory)"), std::string::npos) << m.job.run.unwritten[0];
    EXPECT_TRUE(std::filesystem::is_directory("abc_1_mode_1.kvw"));
    // The old text has been replaced, so the LCF was written despite the failed scene.
    EXPECT_NE(Testing::Read_File("abc_1.lcf").find("Title  LCF-file generated from Korvel"), std::string::npos);
}

}  // namespace
}  // namespace Korvel
