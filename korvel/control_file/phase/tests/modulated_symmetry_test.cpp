// A modulated phase as the control file gives it: per operator its
// displacement matrices (matrix lines or "DSYM" texts) and their phases,
// read, written back to the same tables, and used by the modulated
// structure factor as a phase built in memory is.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control_file/phase/tests/phase_reading.hpp"
#include "state/atom_tables.hpp"
#include "state/kvc_frame.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_kernels.hpp"
#include "structure_factors/tests/crystal_job.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {
namespace {

using namespace Testing;

const std::vector<Test_Atom> Atoms = {{"Sr1", "SR", 0.02, 0.25, 0.51, 0.4, 1.0, {}, 0},
                                      {"Ti1", "TI", 0.5, 0.03, 0.0, 0.3, 0.9, {}, 0},
                                      {"O1", "O", 0.47, 0.25, 0.06, 0.6, 1.0, {}, 0}};
const std::vector<Test_Species> Species = {{"SR", {}, 0.702f, 0}, {"TI", {}, -0.3438f, 0}, {"O", {}, 0.5803f, 0}};
const std::array<float, 3> K = {0.5f, 0.0f, 0.25f};

// The atoms as the modulated-atom lines give them: one wave on Ti1 (set 1,
// vector 1) and one on O1.
const std::string Atom_Lines =
    "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type Nki\n"
    "Sr1    SR        0  0    0.02000   0.25000   0.51000   0.40000   1.00000    0    0\n"
    "                          0.00      0.00      0.00      0.00      0.00\n"
    "Ti1    TI        0  0    0.50000   0.03000   0.00000   0.30000   0.90000    0    1\n"
    "                          0.00      0.00      0.00      0.00      0.00\n"
    "   0.12000  -0.05000   0.08000   0.03000   0.10000  -0.04000   0.15000    1    1 <-DepPar\n"
    "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
    "O1     O         0  0    0.47000   0.25000   0.06000   0.60000   1.00000    0    1\n"
    "                          0.00      0.00      0.00      0.00      0.00\n"
    "  -0.07000   0.09000   0.02000   0.06000   0.00000   0.11000   0.40000    1    1 <-DepPar\n"
    "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n";

std::string Head(int isy) {
    return "Modulated\n!\n"
           "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
           "   3   0   0 0.0 0.0 0.0  15   0" +
           std::string(isy == 1 ? "   1" : "  -1") + "   0   0          0.000   1   5   0\n";
}

struct Phase_Case {
    const char* group;
    int cen;
    std::vector<float> phases;   // of the displacement matrix of each operator
    std::string text;            // the symmetry lines
};

// P 1 21 1 and P 1 21/c 1 (the centre at the origin): each operator's own
// rotation as its displacement matrix, with a phase.
const std::vector<Phase_Case> Cases = {
    {"P 21", 1, {0.0f, 0.25f},
     Head(1) + "P 1 21 1             <--Space group symbol\n"
               "!Nsym Cen Laue DepMat MagMat\n"
               "   2   1   2   1   0\n"
               "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
               "!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph\n"
               "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
               "   1   0   0   0   1   0   0   0   1    0.000000\n"
               "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.000000\n"
               "  -1   0   0   0   1   0   0   0  -1    0.250000\n"},
    {"P 21/c", 2, {0.0f, 0.125f},
     Head(-1) + "P 1 21/c 1           <--Space group symbol\n"
                "!Nsym Cen Laue DepMat MagMat\n"
                "   2   2   2   1   0\n"
                "SYMM x,y,z\n"
                "DSYM u,v,w,0.0\n"
                "SYMM -x,y+1/2,-z+1/2\n"
                "! a comment between the lines\n"
                "DSYM -u,v,-w,0.125\n"},
};

struct Read_Job {
    std::unique_ptr<Crystal_Job> cj;
    bool ok = false;
    // The phase read from `text`; pattern and species as the crystal job sets them.
    explicit Read_Job(const std::string& text) : cj(std::make_unique<Crystal_Job>("P 1", Atoms, Species, 1)) {
        Job_State& job = cj->job;
        job.kvc_frame.Single_Pattern_Layout = true;
        ok = Read_Phases(job, text);
        if (!ok) return;
        Finish(*cj);
        cj->Set_Up_Species();
    }
    // What the rest of the file and the set-up give: the cell, the vector.
    static void Finish(Crystal_Job& c) {
        c.cell = {5.5, 5.6, 7.8, 90, 90, 90};
        LTCX_Crystal_Metrics::Set_Crystal_Cell({5.5f, 5.6f, 7.8f}, {90, 90, 90}, c.job.crystal.phase[0].Cell);
        c.job.crystal.phase[0].Kvec = {K};
        c.job.setup.phase[0].UsedKvec.assign(1, 0);
        Clear_Structure_Cache(c.job, 1);
    }
};

// The same phase built in memory, as the modulated kernel's own tests build it.
std::unique_ptr<Crystal_Job> Built(const Phase_Case& c) {
    auto cj = std::make_unique<Crystal_Job>(c.group, Atoms, Species, 1);
    Job_State& job = cj->job;
    job.stfac.phase[0].Jbt = 15;
    job.phase.phase[0].Nvk = 1;
    job.phase.phase[0].DepMat = 1;
    auto& cr = job.crystal.phase[0];
    for (int s = 0; s < job.phase.phase[0].Nsym; ++s) {
        cr.Dep_Index.push_back(LTCX_Crystallographic_Symmetry::SearchOp(cr.SpG.SymOp[std::size_t(s)].Rotation, 1, 36));
        cr.Dep_Phase.push_back(c.phases[std::size_t(s)]);
    }
    const std::array<std::array<float, 7>, 2> waves = {{{0.12f, -0.05f, 0.08f, 0.03f, 0.10f, -0.04f, 0.15f},
                                                        {-0.07f, 0.09f, 0.02f, 0.06f, 0.0f, 0.11f, 0.40f}}};
    for (int j = 2; j <= 3; ++j) {
        job.atoms.Nki[std::size_t(j - 1)] = 1;
        job.atoms.Dep[Atom_Tables::Component_Index(j, 1)] = 1;
        job.atoms.Dvek[Atom_Tables::Component_Index(j, 1)] = 1;
        for (int q = 0; q < 7; ++q) cj->Value(j, 19 + q) = waves[std::size_t(j - 2)][std::size_t(q)];
    }
    Read_Job::Finish(*cj);
    return cj;
}

float Mod_F2(Crystal_Job& cj, const std::array<double, 3>& h) {
    const Stfac_Args a = cj.Args(1, h[0], h[1], h[2]);
    PREPARE_STFAC_PHASE(cj.job, 1);
    float f2 = 0;
    MOD_STFAC(cj.job, a, f2);
    return f2;
}

TEST(ModulatedPhase, DisplacementLinesGiveTheTablesTheKernelUses) {
    for (const Phase_Case& c : Cases) {
        SCOPED_TRACE(c.group);
        Read_Job r(c.text + Atom_Lines);
        ASSERT_TRUE(r.ok) << ::testing::PrintToString(Report());
        const Job_State& job = r.cj->job;
        EXPECT_EQ(job.phase.phase[0].DepMat, 1);
        EXPECT_EQ(job.phase.phase[0].Cen, c.cen);
        const auto& cr = job.crystal.phase[0];
        const auto& table = LTCX_Crystallographic_Symmetry::Rotation_Table();
        ASSERT_EQ(cr.Dep_Index.size(), 2u);
        EXPECT_EQ(cr.Dep_Index[0], 1);   // the identity is the table's first row
        EXPECT_EQ(table[std::size_t(std::abs(cr.Dep_Index[1]) - 1)], (LTCX_Math::Mat3<int>{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
        EXPECT_GT(cr.Dep_Index[1], 0);
        EXPECT_EQ(cr.Dep_Phase, c.phases);
        // The kernel on the read phase equals the kernel on the built one,
        // main reflections and satellites, the modulation felt in both.
        auto built = Built(c);
        for (const std::array<double, 3>& h : std::vector<std::array<double, 3>>{
                 {1, 2, 1}, {2, -1, 3}, {1.5, 2, 0.75}, {-0.5, 1, 2.25}, {2.5, 0, -1.25}, {0.5, 3, 1.75}}) {
            const float read = Mod_F2(*r.cj, h), ref = Mod_F2(*built, h);
            EXPECT_NEAR(read, ref, 2e-5f * std::max(1.0f, ref)) << h[0] << " " << h[1] << " " << h[2];
        }
        EXPECT_GT(Mod_F2(*r.cj, {1.5, 2, 0.75}), 1e-4f);   // a satellite the waves light up
    }
}

TEST(ModulatedPhase, WrittenSymmetryReadsBackTheSame) {
    for (const Phase_Case& c : Cases) {
        SCOPED_TRACE(c.group);
        Read_Job a(c.text + Atom_Lines);
        ASSERT_TRUE(a.ok) << ::testing::PrintToString(Report());
        const std::string written = Write_Phases(a.cj->job);
        EXPECT_NE(written.find("!Nsym Cen Laue DepMat MagMat\n"), std::string::npos) << written;
        Read_Job b(written);
        ASSERT_TRUE(b.ok) << written << ::testing::PrintToString(Report());
        const auto &ca = a.cj->job.crystal.phase[0], &cb = b.cj->job.crystal.phase[0];
        EXPECT_EQ(cb.Dep_Index, ca.Dep_Index);
        EXPECT_EQ(cb.Dep_Phase, ca.Dep_Phase);
        EXPECT_EQ(cb.Op_Index, ca.Op_Index);
        EXPECT_EQ(b.cj->job.phase.phase[0].DepMat, 1);
        EXPECT_EQ(Write_Phases(b.cj->job), written);
        EXPECT_FLOAT_EQ(Mod_F2(*b.cj, {1.5, 2, 0.75}), Mod_F2(*a.cj, {1.5, 2, 0.75}));
    }
}

TEST(ModulatedPhase, BadDisplacementLinesStopTheReading) {
    struct Case {
        std::string symmetry;
        std::string first;
    };
    const std::string head = Head(-1) + "P 1                  <--Space group symbol\n!Nsym Cen Laue DepMat MagMat\n";
    const Case cases[] = {
        {"   1   1   1   9   0\nSYMM x,y,z\n", " Too many atomic shifts rotation matrices in phase  1"},
        {"   1   1   1  -1   0\nSYMM x,y,z\n", " Too many atomic shifts rotation matrices in phase  1"},
        {"   1   1   1   1   0\nSYMM x,y,z\nDSYM u,u,w,0.0\n",
         " Displacement matrix 1 of operator   1 is not a tabulated rotation"},
        {"   1   1   1   1   0\nSYMM x,y,z\nDSYM u,v,q,0.0\n", "  Invalid character... q in Sym. Op."},
        {"   1   1   1   2   0\nSYMM x,y,z\nDSYM u,v,w,0.0\n", "  Error reading the symmetry operators of phase  1"},
    };
    for (const Case& c : cases) {
        Read_Job r(head + c.symmetry);
        EXPECT_FALSE(r.ok) << c.symmetry;
        const auto rep = Report();
        ASSERT_FALSE(rep.empty()) << c.symmetry;
        EXPECT_EQ(rep[0], LTCX_Text::Trimmed(c.first)) << c.symmetry;
    }
    // Basis functions (Isy -2): the header of a modulated phase cannot say how many.
    std::string basis = Head(-1);
    basis.replace(basis.find("  -1   0   0          0.000"), 4, "  -2");
    Read_Job r(basis + "P 1                  <--Space group symbol\n   1   1   1   1   0\n");
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(Report().empty());
    EXPECT_EQ(Report()[0], " A modulated phase takes no basis functions (Isy -2). Phase:   1");
}

}  // namespace
}  // namespace Korvel
