// The symmetry constraints of a phase and its command lines.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "codes/codes.hpp"
#include "codes/refinement_code.hpp"
#include "codes/tests/code_fixture.hpp"
#include "math/math_general.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace Korvel;
using namespace Korvel::Testing;

namespace {

// nt is copied into N_t, where -2 asks for a change from Biso to betas. Atoms that name no biso
// get 0.5.
struct Atom { const char* label; const char* species; int nt; float x, y, z; float biso = 0.5f; };

// One phase of the given group and atoms in a job of `patterns` patterns.
std::unique_ptr<Job_State> Phase_Job(const char* group, std::vector<Atom> atoms, int aut = 1, int patterns = 2) {
    auto job = Code_Job(1, patterns, int(atoms.size()));
    job->kvc.Aut = aut;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, job->crystal.phase[0].SpG);
    // The same cubic cell of edge 5 is set whatever the group, here and in Working_Cell. A test
    // that needs another crystal cell has to set it after this call.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, job->crystal.phase[0].Cell, 'A');
    job->codes.Working_Cell = {5, 5, 5, 90, 90, 90};
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        // Atom_Value counts atoms from 1, while Label, Species and N_t are plain arrays from 0.
        // Slots 1 to 3 take the position and slot 4 the Biso.
        const int a = int(i) + 1;
        job->atoms.Label[i] = atoms[i].label;
        job->atoms.Species[i] = atoms[i].species;
        job->atoms.N_t[i] = atoms[i].nt;
        Atom_Value(*job, a, 1) = atoms[i].x;
        Atom_Value(*job, a, 2) = atoms[i].y;
        Atom_Value(*job, a, 3) = atoms[i].z;
        Atom_Value(*job, a, 4) = atoms[i].biso;
    }
    return job;
}

void Commands(Job_State& job, std::vector<std::string> lines) {
    // Lines are filled from the first on, and lines beyond the given ones keep what they had.
    for (std::size_t i = 0; i < lines.size(); ++i) job.phase.phase[0].Command_Lines[i] = lines[i];
}

int Constrain(Job_State& job) {
    int work = 0;
    SYMMETRY_CONSTRAINTS(job, work);
    return work;
}

// The position codes as they stand after the constraints: still packed, so 21 means number 2 with
// multiplier 1.
std::array<float, 3> Pos_Codes(Job_State& j, int a) { return {Atom_Code(j, a, 1), Atom_Code(j, a, 2), Atom_Code(j, a, 3)}; }

}  // namespace

TEST(SymmetryConstraints, WithoutAutOnlyVectorsAndNameLineDlim) {
    auto job = Phase_Job("P 1", {{"O1", "O", 0, 0.1f, 0.2f, 0.3f}}, 0);
    // VARY and FIX would change the position and Biso codes checked below, but without Aut they
    // have no effect. The DLIM of the name line is still obeyed.
    job->phase.phase[0].Name = "Phase VARY xyz FIX b DLIM 2 1.25";
    Commands(*job, {"DLIM 1 0.9"});
    Atom_Code(*job, 1, 4) = 21.0f;
    auto* rec = Record_Messages(*job);
    EXPECT_EQ(Constrain(*job), 2);
    EXPECT_EQ(Pos_Codes(*job, 1), (std::array<float, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(Atom_Code(*job, 1, 4), 21.0f);
    // Dlim is laid out by pattern, with NPHT phases to a pattern: phase 1 of pattern 2 sits at
    // NPHT * 1 + 0. Entry 0, pattern 1, stays zero, so the DLIM on the command line was not read.
    EXPECT_FLOAT_EQ(job->codes.Dlim[NPHT * 1], 1.25f);
    EXPECT_FLOAT_EQ(job->codes.Dlim[0], 0.0f);
    ASSERT_EQ(rec->messages.size(), 1u);
    EXPECT_EQ(rec->messages[0], " Values of n_pat and dlim:   2   1.250");
}

TEST(SymmetryConstraints, DlimPairsAndPatternsOutsideTheJob) {
    auto job = Phase_Job("P 1", {}, 1, 2);
    job->phase.phase[0].Name = "Phase DLIM 1 1.2 DLIM 2 1.5 DLIM 9 1.1";
    // Pattern numbers run from 1 to 2 in this job. Both 0 and the 9 above are echoed, followed by
    // a warning, and not stored.
    Commands(*job, {"MDLI 2 3.0", "MDLI 0 3.0"});
    auto* rec = Record_Messages(*job);
    Constrain(*job);
    EXPECT_FLOAT_EQ(job->codes.Dlim[0], 1.2f);
    EXPECT_FLOAT_EQ(job->codes.Dlim[NPHT], 1.5f);
    EXPECT_FLOAT_EQ(job->codes.Mag_Dlim[NPHT], 3.0f);
    // Scans the whole table, so that the 1.1 of pattern 9 cannot have landed in another phase or
    // pattern unnoticed.
    for (float d : job->codes.Dlim) EXPECT_TRUE(d == 0.0f || d == 1.2f || d == 1.5f);
    const std::vector<std::string> want{" Values of n_pat and dlim:   1   1.200",
                                        " Values of n_pat and dlim:   2   1.500",
                                        " Values of n_pat and dlim:   9   1.100",
                                        " => W A R N I N G: Dlim not applied!",
                                        " Values of n_pat and mag_dlim:   2   3.000",
                                        " Values of n_pat and mag_dlim:   0   3.000",
                                        " => W A R N I N G: Mag_Dlim not applied!"};
    EXPECT_EQ(rec->messages, want);
}

TEST(SymmetryConstraints, VaryAndFixTargets) {
    struct Case {
        const char* name;
        std::vector<std::string> commands;
        std::array<float, 3> o1, o2;   // position codes after (P 1, counter from 0)
        float biso_o2;
    };
    // A number after the word is the multiplier, hence 10.5, 20.5 and so on. Numbers follow the
    // order of the atoms, not of the words: in "x_O2 z_O1", z of O1 gets 11 and x of O2 gets 21.
    // Likewise "VARY b" reaches O2 second, as 21, while "b_O2" alone gives it 11.
    const Case cases[] = {
        {"Phase VARY xyz 0.5", {}, {10.5f, 20.5f, 30.5f}, {40.5f, 50.5f, 60.5f}, 0},
        {"Phase VARY xyz", {}, {11, 21, 31}, {41, 51, 61}, 0},
        // The first "xyz" is followed by "_": only O1 is freed.
        {"Phase", {"VARY xyz_O1 xyz"}, {11, 21, 31}, {0, 0, 0}, 0},
        {"Phase", {"VARY x_O2 z_O1"}, {0, 0, 11}, {21, 0, 0}, 0},
        // FIX comes after VARY whatever the order of the lines.
        {"Phase", {"FIX xyz", "VARY xyz"}, {0, 0, 0}, {0, 0, 0}, 0},
        // "b" is a word of its own: a label holding b frees no Biso.
        {"Phase", {"VARY xyz_Nb1"}, {0, 0, 0}, {0, 0, 0}, 0},
        {"Phase", {"VARY b"}, {0, 0, 0}, {0, 0, 0}, 21},
        {"Phase", {"VARY b_O2"}, {0, 0, 0}, {0, 0, 0}, 11},
    };
    for (const Case& c : cases) {
        // The third atom is there for its label, which contains the letter b that also stands for
        // Biso.
        auto job = Phase_Job("P 1", {{"O1", "O", 0, 0.1f, 0.2f, 0.3f}, {"O2", "O", 0, 0.6f, 0.7f, 0.8f},
                                     {"Nb1", "Nb", 0, 0.4f, 0.45f, 0.15f}});
        job->phase.phase[0].Name = c.name;
        Commands(*job, c.commands);
        Constrain(*job);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(Pos_Codes(*job, 1)[std::size_t(k)], c.o1[std::size_t(k)], 1e-4) << c.name << " " << k;
            EXPECT_NEAR(Pos_Codes(*job, 2)[std::size_t(k)], c.o2[std::size_t(k)], 1e-4) << c.name << " " << k;
        }
        EXPECT_FLOAT_EQ(Atom_Code(*job, 2, 4), c.biso_o2) << c.name;
        // Picks the row on labels holding a b and checks that no Biso was freed on any of the
        // three atoms, Nb1 included.
        if (!c.commands.empty() && c.commands[0] == "VARY xyz_Nb1") {
            for (int a = 1; a <= 3; ++a) EXPECT_FLOAT_EQ(Atom_Code(*job, a, 4), 0.0f);
        }
    }
}

// The words after the keyword, however it is spaced.
TEST(SymmetryConstraints, SameSpeciesShareOneBiso) {
    for (const std::string blanks : {"     ", " ", "  "}) {
        auto job = Phase_Job("P 1", {{"O1", "O", 0, 0.1f, 0.2f, 0.3f}, {"N1", "N", 0, 0.3f, 0.1f, 0.2f, 0.7f},
                                     {"O2", "O", 0, 0.6f, 0.7f, 0.8f}});
        // Number 4 is taken here, so the shared Biso of O gets 5 and that of N gets 6, which gives
        // the codes 51 and 61.
        job->globals.code[Pattern_Globals::Index(Global_Slot::Zero, 1)] = 41.0f;  // highest code in use: 4
        Commands(*job, {"SAME" + blanks + "O -0.8 N 0.5"});
        Constrain(*job);
        EXPECT_FLOAT_EQ(Atom_Code(*job, 1, 4), 51.0f) << '"' << blanks << '"';
        EXPECT_FLOAT_EQ(Atom_Code(*job, 3, 4), 51.0f);
        EXPECT_FLOAT_EQ(Atom_Code(*job, 2, 4), 61.0f);
        // A negative number after the species sets the Biso to its size, here 0.8 in place of 0.5.
        // The positive 0.5 after N leaves that atom's 0.7 as it is.
        EXPECT_FLOAT_EQ(Atom_Value(*job, 1, 4), 0.8f);
        EXPECT_FLOAT_EQ(Atom_Value(*job, 2, 4), 0.7f);
        // The minus sign is blanked in the stored line. When the line is read again, 0.8 is
        // positive and no longer resets the refined value.
        EXPECT_EQ(job->phase.phase[0].Command_Lines[0], "SAME" + blanks + "O  0.8 N 0.5");
    }
}

TEST(SymmetryConstraints, SitesSharedAndConstrained) {
    // A second atom on the first one's site takes its position and codes;
    // none of its own commands apply.
    auto job = Phase_Job("P 4 m m", {{"Fe1", "Fe", 0, 0.2f, 0.2f, 0.3f}, {"Co1", "Co", 0, 0.2004f, 0.2f, 0.3f}});
    job->phase.phase[0].Name = "Phase VARY xyz";
    Commands(*job, {"FIX x_Co1", "FIX_ Fe"});
    Constrain(*job);
    // FIX_ fixes Fe1 completely; Co1 shares its site and copies its codes.
    EXPECT_EQ(Pos_Codes(*job, 1), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(Pos_Codes(*job, 2), (std::array<float, 3>{0, 0, 0}));
    EXPECT_FLOAT_EQ(Atom_Value(*job, 2, 1), 0.2f);

    // x, x, z: y follows x.
    auto on_mirror = Phase_Job("P 4 m m", {{"Fe1", "Fe", 0, 0.2f, 0.2f, 0.3f}});
    on_mirror->phase.phase[0].Name = "Phase VARY xyz";
    Constrain(*on_mirror);
    const auto c = Pos_Codes(*on_mirror, 1);
    // The mirror ties y to x, so both carry the same code, while z keeps a number of its own.
    EXPECT_EQ(c[0], c[1]);
    EXPECT_NE(c[0], c[2]);

    // Profile matching phases keep their atom codes.
    auto lebail = Phase_Job("P 4 m m", {{"Fe1", "Fe", 0, 0.2f, 0.2f, 0.3f}});
    lebail->stfac.phase[0].Jbt = 2;
    lebail->phase.phase[0].Name = "Phase VARY xyz";
    // A lone code on y would be changed both by VARY xyz and by the mirror. Finding it untouched
    // shows that neither was applied to this phase.
    Atom_Code(*lebail, 1, 2) = 31.0f;
    Constrain(*lebail);
    EXPECT_EQ(Pos_Codes(*lebail, 1), (std::array<float, 3>{0, 31, 0}));
}

TEST(SymmetryConstraints, BetasFromBisoOnACubicSite) {
    // The -2 requests the conversion. Afterwards N_t is 2, the Biso value and code are zero, and
    // slots 13 to 18 hold the betas in the order 11, 22, 33, 12, 13, 23.
    auto job = Phase_Job("F m -3 m", {{"Cu1", "Cu", -2, 0, 0, 0, 0.64f}});
    // The betas come from this crystal cell: 0.64 / (4 * 16) = 0.01. Working_Cell still has edge
    // 5, which would give 0.0064.
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, job->crystal.phase[0].Cell, 'A');
    Atom_Code(*job, 1, 4) = 1.0f;
    Constrain(*job);
    EXPECT_EQ(job->atoms.N_t[0], 2);
    EXPECT_FLOAT_EQ(Atom_Value(*job, 1, 4), 0.0f);
    EXPECT_FLOAT_EQ(Atom_Code(*job, 1, 4), 0.0f);
    EXPECT_NEAR(Atom_Value(*job, 1, 13), 0.64 / 64, 1e-7);   // B / (4 a^2)
    EXPECT_FLOAT_EQ(Atom_Value(*job, 1, 16), 0.0f);
    const float b11 = Atom_Code(*job, 1, 13);
    // The bare 1.0 of the Biso was passed on and given a number, which the cubic site then shares
    // among the three diagonal betas.
    EXPECT_GT(Split_Code(b11).n, 0);
    EXPECT_EQ(Atom_Code(*job, 1, 14), b11);
    EXPECT_EQ(Atom_Code(*job, 1, 15), b11);
    EXPECT_EQ(Atom_Code(*job, 1, 16), 0.0f);
}

TEST(SymmetryConstraints, HexagonalVaryCellTiesAAndF) {
    auto job = Phase_Job("P 63/m m c", {}, 1, 1);
    job->phase.phase[0].Name = "Phase";
    Commands(*job, {"VARY cell"});
    // Takes number 3, so the cell gets number 4. A, B and F share code 41, C keeps a bare 1 that
    // has no number yet, and D and E are fixed at 0.
    job->globals.code[Pattern_Globals::Index(Global_Slot::Zero, 1)] = 31.0f;
    Constrain(*job);
    std::array<float, 6> c;
    for (int k = 0; k < 6; ++k)
        c[std::size_t(k)] = job->phase_params.code[Phase_Params::Index(1, Phase_Slot::Cell_A + k, 1)];
    EXPECT_EQ(c, (std::array<float, 6>{41, 41, 1, 0, 0, 41}));
}

TEST(SymmetryConstraints, OppositePropagationVectors) {
    auto job = Phase_Job("P 1", {}, 1, 1);
    auto& ph = job->phase.phase[0];
    ph.Nvk = 1;
    // "Y" asks for the opposite vector to be added, so Nvk and the list of vectors both grow from
    // 1 to 2.
    ph.Nvk_Sign = "Y";
    job->crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.25f}};
    job->codes.Kvec[0].code = {{0.0f, 0.0f, 1.0f}};
    job->codes.Kvec[0].number = {{0, 0, 0}};
    Constrain(*job);
    EXPECT_EQ(ph.Nvk, 2);
    ASSERT_EQ(job->crystal.phase[0].Kvec.size(), 2u);
    EXPECT_FLOAT_EQ(job->crystal.phase[0].Kvec[1][0], -0.5f);
    EXPECT_FLOAT_EQ(job->codes.Kvec[0].code[0][2], 11.0f);
    // The same number with multiplier -1 moves the two vectors in opposite directions, so they
    // remain k and -k during refinement.
    EXPECT_FLOAT_EQ(job->codes.Kvec[0].code[1][2], -11.0f);
}

TEST(SymmetryConstraints, LimitsAndWordErrorsAreWarned) {
    auto job = Phase_Job("P 1", {}, 1, 1);
    std::string many = "VARY";
    // Two labels over the limit of 48, which has to give one warning for the whole line and not
    // one per extra label.
    for (int i = 0; i < 50; ++i) many += " xyz_A" + std::to_string(i);
    // The single quotation mark leaves a word unclosed, so the line cannot be split into words and
    // is reported for its phase.
    Commands(*job, {many, "SAME     O \"-0.8 N"});
    auto* rec = Record_Messages(*job);
    Constrain(*job);
    int warned = 0;
    for (const auto& m : rec->messages) {
        if (m.find("more than 48 labels for xyz_ in phase 1") != std::string::npos) ++warned;
        if (m.find("command line of phase 1") != std::string::npos) ++warned;
    }
    EXPECT_EQ(warned, 2);
}

namespace {
// Throws at the first message, which stands in for a caller that stops the run in the middle of
// the constraints.
struct Throwing_Hooks : Recording_Hooks {
    void Message(std::string_view, std::string_view) override { throw std::runtime_error("stop"); }
};
}  // namespace

TEST(SymmetryConstraints, ToleranceIsRestoredOnEveryWayOut) {
    auto job = Phase_Job("P 1", {}, 1, 1);
    // The DLIM makes the routine send a message while its own tolerance is in force, and that is
    // the point where the hooks throw.
    job->phase.phase[0].Name = "Phase DLIM 1 1.2";
    job->run.hooks = std::make_unique<Throwing_Hooks>();
    int work = 0;
    EXPECT_THROW(SYMMETRY_CONSTRAINTS(*job, work), std::runtime_error);
    // The tolerance is global, so a value left behind by the exception would change comparisons in
    // later code. The run below checks the same after a normal return.
    EXPECT_FLOAT_EQ(LTCX_Math_General::Epss, 1.0e-5f);
    auto fine = Phase_Job("P 1", {}, 1, 1);
    Constrain(*fine);
    EXPECT_FLOAT_EQ(LTCX_Math_General::Epss, 1.0e-5f);
}
