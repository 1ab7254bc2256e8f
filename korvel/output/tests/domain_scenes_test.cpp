// The scene files of magnetic domains.
#include "output/domain_scenes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "output/pending_writers.hpp"
#include "output/tests/output_cases.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using Testing::Lines;

// A job with one cubic phase and one domain set of two domains: the identity, and a quarter turn
// about z with a shift of 1/2 along x. The tests add atoms with Atom and then write the scenes.
struct Domain_Job {
    std::unique_ptr<Job_State> owner = std::make_unique<Job_State>();
    // Refers to the object held by owner, so owner must stay declared first: members are
    // initialised in the order of declaration.
    Job_State& job = *owner;
    Domain_Job() {
        auto& pe = job.phase.phase[0];
        pe.Name = "NiO domains";
        pe.SpaceGroup_Symbol = "F m -3 m";
        // Sets are counted from 1, so this selects Set[0], filled below.
        pe.Domain_Set = 1;
        pe.Nvk = 1;
        job.crystal.phase[0].Kvec = {{0.5f, 0.5f, 0.5f}};
        job.shell.CODEFIL[0] = "abc";
        EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({4.17f, 4.17f, 4.17f}, {90, 90, 90}, job.crystal.phase[0].Cell));
        auto& set = job.domains.Set[0];
        job.domains.N_Sets = 1;
        set.N_Dom = 2;
        set.Domain[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        // Stored by rows, the matrix turns (x, y, z) into (-y, x, z).
        set.Domain[1].Rot = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};   // 4-fold about z
        set.Domain[1].Tr = {0.5f, 0, 0};
    }
    void Atom(const char* label, const char* typ, int nt, std::array<float, 3> x, std::array<float, 7> p,
              const char* comment = "") {
        // Nat is raised first and its new value is the atom's number, counted from 1. Since
        // nothing is added for other phases, the same number serves as the index in the shared
        // tables.
        const int i = ++job.phase.phase[0].Nat;
        auto& a = job.atoms;
        a.Label[std::size_t(i - 1)] = label;
        a.Species[std::size_t(i - 1)] = typ;
        a.N_t[std::size_t(i - 1)] = nt;
        a.Vek[std::size_t(i - 1)] = 1;
        a.Mag[std::size_t(i - 1)] = 1;
        a.Comment_Text[std::size_t(i - 1)] = comment;
        // Slots 1 to 3 take the position and slots 6 to 12 the seven magnetic parameters.
        for (int q = 0; q < 3; ++q) a.value[Atom_Tables::Index(i, q + 1)] = x[std::size_t(q)];
        for (int q = 0; q < 7; ++q) a.value[Atom_Tables::Index(i, 6 + q)] = p[std::size_t(q)];
    }
};

// Follows one domain set through four states: both files written, the moments turned, the
// positions turned as well, and finally a twin set that writes nothing.
TEST(DomainScenes, OneFilePerDomainAndNoneForTwins) {
    Testing::Temp_Folder folder("domains");
    Domain_Job d;
    d.Atom("Ni", "MNI2", 1, {0, 0, 0}, {1, 0, 2, 0, 0, 0, 0.25f}, "# spin COLOR deeppink BOND Ni O 0 2.2");
    d.Atom("O", "O", 0, {0.5f, 0.5f, 0.5f}, {});
    GEN_DOMAIN_KVW_FILES(d.job, 1);
    const auto one = Lines(Testing::Read_File("abc_ph1_dom1.kvw"));
    const auto two = Lines(Testing::Read_File("abc_ph1_dom2.kvw"));
    // An assertion that ends the test, because the checks below index lines up to 15.
    ASSERT_EQ(one.size(), 16u);
    EXPECT_EQ(one[0], "!   FILE for Vistaro: Magnetic Domain # 1");
    EXPECT_EQ(two[0], "!   FILE for Vistaro: Magnetic Domain # 2");
    EXPECT_EQ(one[1], "!Title: NiO domains");
    EXPECT_EQ(one[2], "SPACEG F m -3 m");
    EXPECT_EQ(one[3], "CELL     4.170000    4.170000    4.170000  90.0000  90.0000  90.0000   DISPLAY MULTIPLE");
    EXPECT_EQ(one[4], "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ");
    EXPECT_EQ(std::vector<std::string>(one.begin() + 5, one.begin() + 11),
              (std::vector<std::string>{" ", "{", "LATTICE F", "K     0.50000   0.50000   0.50000", "SYMM  x,y,z",
                                        "MSYM  u,v,w,0.0"}));
    // Identity domain: the phase's positions and moments; DEEPPINK, not PINK.
    EXPECT_EQ(one[11], "MATOM Ni      Ni      0.00000  0.00000  0.00000  SCALE 1.0 GROUP ");
    // The label text stays, the colour name becomes its red, green, blue and opacity values, and
    // the BOND part of the comment does not appear in this line.
    EXPECT_EQ(one[12], "SKP           1  1  1.00000  0.00000  2.00000    0.00000  0.00000  0.00000    0.25000   spin COLOR  "
                       "1.00 0.08 0.57 1.00");
    // "O" keeps its element.
    EXPECT_EQ(one[13], "MATOM O       O       0.50000  0.50000  0.50000  SCALE 1.0 GROUP ");
    EXPECT_EQ(one[15], "}");
    // The 4-fold turns the moment (1, 0, 2) into (0, 1, 2); without
    // MAGDOMT the positions stay.
    EXPECT_EQ(two[11], one[11]);
    // The first 45 characters end with the third moment component, so the comparison leaves out
    // the remaining parameters.
    EXPECT_EQ(two[12].substr(0, 45), "SKP           1  1  0.00000  1.00000  2.00000");
    // MAGDOMT: the positions turn and shift too.
    d.job.domains.Set[0].Translation = true;
    // The O atom at (0.5, 0.5, 0.5) turns to (-0.5, 0.5, 0.5), and the shift of 0.5 along x brings
    // it to (0, 0.5, 0.5).
    EXPECT_EQ(Lines(Domain_Scene_Text(d.job, 1, 2))[13],
              "MATOM O       O       0.00000  0.50000  0.50000  SCALE 1.0 GROUP ");
    // Twin sets get no files.
    std::filesystem::remove("abc_ph1_dom1.kvw");
    // The file of the earlier call was removed just before; otherwise it would still be there and
    // the last check could not tell whether a twin set writes one.
    d.job.domains.Set[0].Twin = true;
    GEN_DOMAIN_KVW_FILES(d.job, 1);
    EXPECT_FALSE(std::filesystem::exists("abc_ph1_dom1.kvw"));
}

// Checks two-digit phase and domain numbers in the file names and the texts taken from Cell_Info.
TEST(DomainScenes, NamesBeyondNineAndCellTexts) {
    Testing::Temp_Folder folder("domains12");
    Domain_Job d;
    // Phase 12 is a copy of phase 1 and keeps Domain_Set 1, so both would use the same set; phase
    // 1 is therefore detached from it below.
    d.job.phase.phase[11] = d.job.phase.phase[0];
    d.job.crystal.phase[11] = d.job.crystal.phase[0];
    d.job.phase.phase[0].Domain_Set = 0;
    d.job.phase.phase[0].Nat = 0;
    d.job.domains.Set[0].N_Dom = 12;
    // The text holds two things checked below: the word "stack", which ends the CELL line, and a
    // BOX that takes the place of the default limits.
    d.job.profile.phase[11].Cell_Info = "#stack BOX -1 2 -1 2 0 1 MULTCELL 2 2 1";
    GEN_DOMAIN_KVW_FILES(d.job, 12);
    EXPECT_TRUE(std::filesystem::exists("abc_ph12_dom12.kvw"));
    const auto l = Lines(Testing::Read_File("abc_ph12_dom3.kvw"));
    // Seven characters are the two blanks and "stack", so nothing may follow the word.
    EXPECT_EQ(l[3].substr(l[3].size() - 7), "  stack");
    EXPECT_EQ(l[4], "BOX -1 2 -1 2 0 1");
}

}  // namespace
}  // namespace Korvel
