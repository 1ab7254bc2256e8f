#include "control_file/phase/phase_sections.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "control_file/compare_states.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/tests/phase_reading.hpp"
#include "control_file/tests/described_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/kvc_layout.hpp"
#include "state/mag_domains.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {
namespace {

using LTCX_String_Utilities::FindFMT_State;

struct Phase_Job {
    std::unique_ptr<Job_State> job = std::make_unique<Job_State>();
    Recording_Hooks* hooks = Testing::Record_Messages(*job);
    Job_State& operator*() { return *job; }
    Job_State* operator->() { return job.get(); }
};

// One pattern in the single-pattern layout, as READ_KVC leaves it before
// the phases; `single` false gives the layout of several patterns.
Phase_Job Fresh(bool single = true, int job_type = 0) {
    Phase_Job j;
    j->kvc_frame.Single_Pattern_Layout = single;
    j->patt.pattern[0].Job = job_type;
    return j;
}

using Testing::Read_Phases;
using Testing::Report;
using Testing::Write_Phases;

// Reads, writes, reads the written text, and compares the two states.
void Round_Trip(const std::string& text, int nph = 1, bool single = true) {
    Phase_Job a = Fresh(single);
    ASSERT_TRUE(Read_Phases(*a, text, nph)) << ::testing::PrintToString(Report());
    const std::string written = Write_Phases(*a);
    Phase_Job b = Fresh(single);
    ASSERT_TRUE(Read_Phases(*b, written, nph)) << written << ::testing::PrintToString(Report());
    EXPECT_EQ(Compare_Job_States(*a, *b), std::vector<std::string>{}) << written;
    for (int p = 1; p <= nph; ++p) {
        const auto& ca = a->crystal.phase[std::size_t(p - 1)];
        const auto& cb = b->crystal.phase[std::size_t(p - 1)];
        EXPECT_EQ(ca.SpG.SymOp, cb.SpG.SymOp) << written;
        EXPECT_EQ(ca.Mag_Rot, cb.Mag_Rot);
        EXPECT_EQ(ca.Mag_Phase, cb.Mag_Phase);
    }
    // Written once more, the text is the same.
    EXPECT_EQ(Write_Phases(*b), written);
}

const char* const Plain_Atoms =
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "Spinel  MgAl2O4\n"
    "!\n"
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    "   7   0   0 0.0 0.0 0.0   0   0   0   0   0       1234.500   0   5   1\n"
    "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
    "   0   2   0   1   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0\n"
    "F d -3 m:2           <--Space group symbol\n"
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    "Mg1    MG      0.12500  0.12500  0.12500  0.40000   0.08333   0   0   0    0  # tetrahedral\n"
    "                 0.00     0.00     0.00    21.00      0.00\n"
    "Al1    AL      0.50000  0.50000  0.50000  0.30000   0.16667   0   0   1    0\n"
    "                 0.00     0.00     0.00    31.00      0.00\n"
    "O1     O       0.26300  0.26300  0.26300  0.50000   0.33333   0   0   2    0\n"
    "                41.00    41.00    41.00     0.00      0.00\n"
    "     0.00200  0.00200  0.00200  0.00010  0.00010  0.00010\n"
    "       51.00    51.00    51.00    61.00    61.00     61.00\n"
    "O2     O       0.26300  0.26300  0.26300  0.50000   0.00000   0   0   3    0\n"
    "                 0.00     0.00     0.00     0.00      0.00\n"
    "     0.00300  0.00300  0.00300  0.00000  0.00000  0.00000\n"
    "        0.00     0.00     0.00     0.00     0.00      0.00\n"
    "Fe1    FE      0.00000  0.00000  0.00000  0.50000   0.00000   0   0   4    0\n"
    "                 0.00     0.00     0.00     0.00      0.00\n"
    "    1.0000    2.0000    3.0000    4.0000    5.0000    6.0000    7.0000\n"
    "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
    "    8.0000    9.0000   10.0000   11.0000   12.0000   13.0000   14.0000\n"
    "     71.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
    "Cu1    SASH    0.10000  0.20000  0.30000  0.50000   0.00000   0   0   5    7\n"
    "                 0.00     0.00     0.00     0.00      0.00\n"
    "    1.0000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000\n"
    "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
    "    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000\n"
    "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
    "YLMP  3  0.0000  1.0000  0.0000 -1.0000  0.0000  0.0000  0.0000  0.0000  1.0000\n"
    "   0  0  1   2  0  1   4  4 -1\n"
    "     0.00100  0.00100  0.00100  0.00000  0.00000  0.00000\n"
    "        0.00     0.00     0.00     0.00     0.00      0.00\n"
    "Ni1    SASH    0.40000  0.20000  0.30000  0.50000   0.00000   0   0  -5    0\n"
    "                 0.00     0.00     0.00     0.00      0.00\n"
    "    1.0000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000\n"
    "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
    "    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000    0.0000\n"
    "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
    "klj   2\n"
    "     4  1     6  1\n"
    "     0.00100  0.00100  0.00100  0.00000  0.00000  0.00000\n"
    "        0.00     0.00     0.00     0.00     0.00      0.00\n"
    "! Multiple Cell Transformation (origin in old cell)\n"
    "   1.0   0.0   0.0   0.2500\n"
    "   0.0   1.0   0.0   0.0000\n"
    "   0.0   0.0   2.0   0.0000\n";

TEST(PhaseRoundTrip, PlainAtomsOfEveryKindReadBack) {
    Round_Trip(Plain_Atoms);
    // A harmonic description without terms keeps its (empty) index line.
    std::string no_terms = Plain_Atoms;
    const std::string klj = "klj   2\n     4  1     6  1\n";
    ASSERT_NE(no_terms.find(klj), std::string::npos);
    no_terms.replace(no_terms.find(klj), klj.size(), "klj   0\n   0\n");
    Round_Trip(no_terms);
    Phase_Job a = Fresh();
    ASSERT_TRUE(Read_Phases(*a, Plain_Atoms));
    const Phase_Entry& ph = a->phase.phase[0];
    EXPECT_EQ(ph.Name, "Spinel  MgAl2O4");
    EXPECT_EQ(ph.Nat, 7);
    EXPECT_FLOAT_EQ(ph.ATZ, 1234.5f);
    // No direction given: (0, 0, 1).
    EXPECT_EQ(a->phase.In_Pattern(1, 1).Pr, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(a->crystal.phase[0].SpG.Multiplicity, 192);
    const Atom_Tables& at = a->atoms;
    EXPECT_EQ(at.Comment_Text[0], "# tetrahedral");
    EXPECT_FLOAT_EQ(at.value[Atom_Tables::Index(3, 13)], 0.002f);
    EXPECT_FLOAT_EQ(at.code[Atom_Tables::Index(3, 16)], 61.0f);
    // N_t 3 carries betas like 2; 4 the form-factor lines only.
    EXPECT_FLOAT_EQ(at.value[Atom_Tables::Index(4, 13)], 0.003f);
    EXPECT_FLOAT_EQ(at.value[Atom_Tables::Index(5, 32)], 14.0f);
    EXPECT_FLOAT_EQ(at.code[Atom_Tables::Index(5, 26)], 71.0f);
    // SASH: Spc replaced by the running number; the kind in lower case.
    EXPECT_EQ(at.Spc[5], 1);
    EXPECT_EQ(at.Spc[6], 2);
    const Sash_Description& y = a->formf.Sash[0];
    EXPECT_EQ(y.Kind, "ylmp");
    EXPECT_EQ(y.N_Harm, 3);
    EXPECT_EQ(y.Indices[2], (std::array<int, 3>{4, 4, -1}));
    // Column by column: the first column is (0, 1, 0), the second (-1, 0, 0).
    EXPECT_FLOAT_EQ(y.Matrix[1][0], 1.0f);
    EXPECT_FLOAT_EQ(y.Matrix[0][1], -1.0f);
    const Sash_Description& k = a->formf.Sash[1];
    EXPECT_EQ(k.Kind, "klj");
    EXPECT_EQ(k.Indices[1], (std::array<int, 3>{6, 1, 0}));
    // A matrix left out is the identity.
    EXPECT_FLOAT_EQ(k.Matrix[0][0] + k.Matrix[1][1] + k.Matrix[2][2], 3.0f);
    EXPECT_FLOAT_EQ(ph.Cell_Transform[2][2], 2.0f);
    EXPECT_FLOAT_EQ(ph.Cell_Origin[0], 0.25f);
}

// The R_Bragg of the head's comment line in F8.2, wider when that would
// give asterisks (a fit far off): its value always reads back.
TEST(PhaseHead, RBraggCommentKeepsItsValueReadable) {
    for (const float r : {7.25f, 99999.99f, 1.0e5f, 6.0e10f}) {
        Phase_Job a = Fresh();
        ASSERT_TRUE(Read_Phases(*a, Plain_Atoms)) << ::testing::PrintToString(Report());
        a->kvc_frame.Pattern_Refined.assign(1, 1);
        a->kvc_frame.Bragg_R(1, 1) = r;
        const std::string written = Write_Phases(*a);
        const std::string mark = "==> Current R_Bragg for Pattern#  1: ";
        const std::size_t at = written.find(mark);
        ASSERT_NE(at, std::string::npos) << written;
        const std::string field = written.substr(at + mark.size(), written.find('\n', at) - at - mark.size());
        EXPECT_EQ(field.find('*'), std::string::npos) << field;
        EXPECT_NEAR(std::stod(field), r, 1e-6 * r + 0.005) << field;
        if (r < 1.0e5f) { EXPECT_EQ(field.size(), 8u) << field; }
    }
}

TEST(PhaseRoundTrip, SymbolsCommandsAndLayouts) {
    // Hall symbol, COMMANDS block, second flag line with distance lines.
    Round_Trip(
        "Hall phase\n"
        "COMMANDS\n"
        "NN_GRID 24 24 36\n"
        "CONTENT Mg 8 Al 16 O 32\n"
        "VARY xyz\n"
        "END COMMANDS\n"
        "   1   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   0   1\n"
        "   0   3   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0\n"
        "      3.0000      0.0000        BVS\n"
        "       2           1               5.00\n"
        "MG+2 AL+3\n"
        "O-2\n"
        "HALL -P 2ybc\n"
        "O1     O       0.26300  0.26300  0.26300  0.50000   1.00000   0   0   0    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n");
    // Layout of several patterns: contributions and per-pattern lines.
    Round_Trip(
        "Two-pattern layout\n"
        "   1   0   0   0   0   0   0          0.0000   0   1\n"
        "   0   0   0   0   0   0      0\n"
        " 1\n"
        "   0   5    0      0      0\n"
        "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n"
        "P 63/m m c\n"
        "O1     O       0.33333  0.66667  0.25000  0.50000   1.00000   0   0   0    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n",
        1, false);
    // Operators given as matrices, with magnetic matrices, for a magnetic
    // phase without atoms.
    Round_Trip(
        "Operators\n"
        "   0   0   0 0.0 0.0 1.0  -1   0   1   0   0          0.000   0   0   0\n"
        "P 21/c\n"
        "   2   1   2   1\n"
        "   1   0   0  0.000000   0   1   0  0.000000   0   0   1  0.000000\n"
        "   1   0   0   0   1   0   0   0   1  0.000000\n"
        "  -1   0   0  0.000000   0   1   0  0.500000   0   0  -1  0.500000\n"
        "  -1   0   0   0   1   0   0   0  -1  0.500000\n");
    // The command lines as written or indented: each keyword's values are
    // read after the keyword, wherever it stands.
    for (const std::string indent : {"", "   "}) {
        Testing::Temp_Folder folder("file_hkl");
        Testing::Write_File("other.hkl", " Phase No.:  2\n Space group: P 21/c ;\n");
        Phase_Job a = Fresh();
        ASSERT_TRUE(Read_Phases(*a,
                                "Hall phase\n"
                                "COMMANDS\n" +
                                    indent + "NN_GRID 24 24 36\n" + indent + "CONTENT Mg 8 Al 16 O 32\n" + indent +
                                    "FILE_HKL 1 2 other.hkl\n" + indent + "LAYER_C 3\n" + indent +
                                    "MAG_MERGE\n"
                                    "END COMMANDS\n"
                                    "   0   0   0 0.0 0.0 1.0   3   0   0   0   0          0.000  -1   0   0\n"
                                    "P  21/c   <comment\n"))
            << indent << ::testing::PrintToString(Report());
        const Phase_Entry& ph = a->phase.phase[0];
        EXPECT_EQ(ph.N_Commands, 5);
        EXPECT_EQ(ph.NN_Grid, (std::array<int, 3>{24, 24, 36}));
        EXPECT_EQ(ph.Layer_Axis, 3);
        EXPECT_EQ(ph.Layer_Order, 3);
        EXPECT_TRUE(ph.Mag_Merge);
        ASSERT_EQ(a->phase.Cell_Content.size(), 3u) << "indent \"" << indent << '"';
        EXPECT_EQ(a->phase.Cell_Content[1].Z, 13);
        EXPECT_EQ(a->phase.Cell_Content[2].Count, 32);
        EXPECT_EQ(ph.HKL_Check_Phase, 2) << "indent \"" << indent << '"';
        EXPECT_EQ(a->phase.In_Pattern(1, 1).HKL_Check_File, "other.hkl");
        // Blanks shortened, text from "<" dropped.
        EXPECT_EQ(ph.SpaceGroup_Symbol, "P 21/c");
        EXPECT_EQ(ph.Nvk, 1);
        EXPECT_EQ(ph.Nvk_Sign, "Y");
    }
}

TEST(PhaseHead, SymmetryModeNameGetsFixXyz) {
    struct Case { const char* name; const char* stored; };
    for (auto c : {Case{"Modes VARY xyz", "Modes                          FIX xyz"},
                   Case{"A name of exactly thirty-one ch", "A name of exactly thirty-one ch FIX xyz"}}) {
        Phase_Job a = Fresh();
        std::istringstream in(std::string(c.name) +
                              "\n   0   0   0 0.0 0.0 1.0   6   0   0   0   0          0.000   0   0   0\nP 1\n");
        Kvc_Lines lines(in, "test.kvc");
        FindFMT_State = {};
        READ_KVC_PHASE(*a, lines, 1);
        ASSERT_EQ(FindFMT_State.code, 0);
        EXPECT_EQ(a->phase.phase[0].Name, c.stored);
    }
}

// Space groups from their phase lines against gemmi 0.6: operators,
// centrosymmetry, Laue class.
struct Group_Case { const char* symbol; bool hall; int ops; bool centric; const char* laue; };
const Group_Case Groups[] = {
    {"P 1", false, 1, false, "-1"},           {"P -1", false, 2, true, "-1"},
    {"P 1 21/c 1", false, 4, true, "2/m"},    {"C 1 2/c 1", false, 8, true, "2/m"},
    {"P 21 21 21", false, 4, false, "mmm"},   {"F d d d:1", false, 32, true, "mmm"},
    {"F d d d:2", false, 32, true, "mmm"},    {"I m m a", false, 16, true, "mmm"},
    {"P 4/n c c:1", false, 16, true, "4/mmm"}, {"I 41/a m d:2", false, 32, true, "4/mmm"},
    {"P 43 21 2", false, 8, false, "4/mmm"},  {"R -3 m:H", false, 36, true, "-3m"},
    {"R -3 m:R", false, 12, true, "-3m"},     {"P 31 2 1", false, 6, false, "-3m"},
    {"P 63/m m c", false, 24, true, "6/mmm"}, {"P 6 2 2", false, 12, false, "6/mmm"},
    {"F m -3 m", false, 192, true, "m-3m"},   {"I a -3 d", false, 96, true, "m-3m"},
    {"P n -3 n:1", false, 48, true, "m-3m"},  {"F d -3 m:2", false, 192, true, "m-3m"},
    {"P -4 21 m", false, 8, false, "4/mmm"},  {"C m c 21", false, 8, false, "mmm"},
    {"-P 2ybc", true, 4, true, "2/m"},        {"-C 2yc", true, 8, true, "2/m"},
    {"P 2ac 2ab", true, 4, false, "mmm"},     {"-I 4bd 2", true, 32, true, "4/mmm"},
    {"-R 3 2\"", true, 36, true, "-3m"},      {"P 61 2 (0 0 -1)", true, 12, false, "6/mmm"},
    {"-F 4 2 3", true, 192, true, "m-3m"},    {"-P 3 2\"", true, 12, true, "-3m"},
    {"I 2 2 3", true, 24, false, "m-3"},      {"P 2 2", true, 4, false, "mmm"},
};

std::string Symbol_Phase(const Group_Case& g) {
    return std::string("Group\n   0   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   0   0\n") +
           (g.hall ? "HALL " : "") + g.symbol + "\n";
}

TEST(PhaseSymmetry, GroupsFromPhaseLinesAgreeWithGemmi) {
    for (const Group_Case& g : Groups) {
        Phase_Job a = Fresh();
        ASSERT_TRUE(Read_Phases(*a, Symbol_Phase(g))) << g.symbol << ::testing::PrintToString(Report());
        const auto& spg = a->crystal.phase[0].SpG;
        EXPECT_EQ(spg.Multiplicity, g.ops) << g.symbol;
        EXPECT_EQ(spg.Centre_Code != 1, g.centric) << g.symbol;
        std::string laue = spg.Laue_Class;
        laue.erase(std::remove(laue.begin(), laue.end(), ' '), laue.end());
        // The trigonal classes carry their axes ("-3m1", "-3mR"); gemmi does not.
        if (laue.rfind("-3m", 0) == 0 || laue.rfind("-31m", 0) == 0) laue = "-3m";
        EXPECT_EQ(laue, g.laue) << g.symbol;
        EXPECT_EQ(a->phase.phase[0].Symbol_Kind, g.hall ? 1 : 0);
        // The stored list: one operator per centring coset, the proper half
        // only with the centre at the origin.
        const int stored = g.ops / spg.Num_Lattice / (spg.Centre_Code == 2 ? 2 : 1);
        EXPECT_EQ(a->phase.phase[0].Nsym, stored) << g.symbol;
        for (int isl : a->crystal.phase[0].Op_Index) EXPECT_NE(isl, 0) << g.symbol;
    }
}

// A remark beside the symbol (cut, as the field is, at 20 columns) is named
// and refused, never read as a group.
TEST(PhaseSymmetry, ASymbolWithARemarkIsRefusedNamingIt) {
    Phase_Job a = Fresh();
    EXPECT_FALSE(Read_Phases(*a, Symbol_Phase({"R 3 c {rhombohedral axes}", false, 0, false, ""})));
    const auto r = Report();
    ASSERT_FALSE(r.empty());
    // The group builder's message, as the reader writes each of them.
    EXPECT_EQ(r[0], "  The space-group symbol 'R 3 c {rhombohedral' carries an annotation that is not read: {rhombohedral"
                    " (give the symbol alone, with :H or :R for its axes, or the symmetry operators)");
}

// The operators of every group, written as matrix lines (Isy 1), read back
// to the same integer matrices and translations.
TEST(PhaseSymmetry, OperatorLinesReadBackForEveryGroup) {
    for (const Group_Case& g : Groups) {
        Phase_Job a = Fresh();
        ASSERT_TRUE(Read_Phases(*a, Symbol_Phase(g))) << g.symbol;
        auto& cr = a->crystal.phase[0];
        a->stfac.phase[0].Isy = 1;
        a->phase.phase[0].Symbol_Kind = 2;
        a->phase.phase[0].Nsym = cr.SpG.Multiplicity;
        cr.SpG_Operators.clear();
        for (const auto& op : cr.SpG.SymOp) cr.SpG_Operators.push_back(LTCX_Crystallographic_Symmetry::Get_SymSymb(op));
        const std::string written = Write_Phases(*a);
        Phase_Job b = Fresh();
        ASSERT_TRUE(Read_Phases(*b, written)) << written << ::testing::PrintToString(Report());
        const auto& back = b->crystal.phase[0].SpG.SymOp;
        ASSERT_EQ(back.size(), cr.SpG.SymOp.size()) << g.symbol;
        for (std::size_t k = 0; k < back.size(); ++k) {
            EXPECT_EQ(back[k].Rotation, cr.SpG.SymOp[k].Rotation) << g.symbol << " " << k;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(back[k].Translation[std::size_t(i)], cr.SpG.SymOp[k].Translation[std::size_t(i)], 1e-5)
                    << g.symbol << " " << k;
        }
    }
}

TEST(AtomLabels, FirstLabelAndNoDigit) {
    struct Case { const char* label; bool first, no_digit; };
    for (auto c : {Case{"C1", true, false}, Case{"Fe1", true, false}, Case{"OW1", true, false},
                   Case{"O01", true, false}, Case{"C10", false, false}, Case{"O", false, true},
                   Case{"Ca0", false, true}, Case{"Fe2", false, false}, Case{"O11", false, false},
                   Case{"OW", false, true}, Case{"C0", false, true}, Case{"O1    ", true, false}}) {
        EXPECT_EQ(IS_FIRST_LABEL(c.label), c.first) << c.label;
        EXPECT_EQ(NO_DIGIT_LABEL(c.label), c.no_digit) << c.label;
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// A flag line of layout A: Nat, Jbt, Isy, More; the rest 0 (Npr 5).
// Two operators with two representations of real and imaginary parts.
const std::string Basis_Operators =
    "SYMM x,y,z\n"
    "BASR  1 0 0   0 1 0\n"
    "BASI  0 0 0   0 0 0\n"
    "BASR  0 0 1   0 0 0\n"
    "BASI  0 0 0   0 0 1\n"
    "SYMM -x,y,-z\n"
    "BASR -1 0 0   0 1 0\n"
    "BASI  0 0 0   0 0 0\n"
    "BASR  0 0 -1  0 0 0\n"
    "BASI  0 0 0   0 0 -1\n";
std::string Flags(int nat, int jbt, int isy = 0, int more = 0) {
    char b[120];
    std::snprintf(b, sizeof b, "%4d   0   0 0.0 0.0 1.0%4d   0%4d   0   0          0.000   0   5%4d\n", nat, jbt, isy, more);
    return b;
}
const std::string Atom_O1 =
    "O1     O       0.10000  0.20000  0.30000  0.50000   1.00000   0   0   0    0\n"
    "                 0.00     0.00     0.00     0.00      0.00\n";

// Operators given as text under a symbol: the symbol's group gives the
// centring (none for a rhombohedral group on rhombohedral axes), Cen 2 the
// inversion at the origin; the structure factors take each operator once
// with F_Mult = centring points x Cen, and the record holds the whole group.
TEST(PhaseSymmetry, OperatorsTakeTheCentringOfTheSymbolsGroup) {
    struct Case {
        const char* symbol;
        int cen;
        std::vector<const char*> ops;
        float f_mult;
        int multiplicity;   // the group: operators x centring x (2 for Cen 2)
    };
    const Case cases[] = {
        {"R 3:r", 1, {"x,y,z", "z,x,y", "y,z,x"}, 1.0f, 3},
        {"R -3:r", 2, {"x,y,z", "z,x,y", "y,z,x"}, 2.0f, 6},
        {"R 3", 1, {"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, 3.0f, 9},
        {"C 1 2/m 1", 2, {"x,y,z", "-x,y,-z"}, 4.0f, 8},
        {"P 1", 1, {"x,y,z", "-x+1/2,-y,z+1/2"}, 1.0f, 2},
    };
    for (const Case& c : cases) {
        std::string text = "Ops\n" + Flags(0, 0, -1) + LTCX_Text::Fixed_Text(c.symbol, 20) + "\n" +
                           "  " + std::to_string(c.ops.size()) + "   " + std::to_string(c.cen) + "   1   0\n";
        for (const char* op : c.ops) text += std::string("SYMM ") + op + "\n";
        Phase_Job a = Fresh();
        ASSERT_TRUE(Read_Phases(*a, text)) << c.symbol << ::testing::PrintToString(Report());
        const auto& ph = a->phase.phase[0];
        const auto& cr = a->crystal.phase[0];
        EXPECT_EQ(ph.F_Mult, c.f_mult) << c.symbol;
        EXPECT_EQ(int(cr.Op_Index.size()), int(c.ops.size())) << c.symbol;
        EXPECT_EQ(int(cr.Op_Rot.size()), int(c.ops.size())) << c.symbol;
        EXPECT_EQ(cr.SpG.Multiplicity, c.multiplicity) << c.symbol;
        Round_Trip(text);
    }
}

// Generators, a list that is not a whole group, and a whole group listed
// with the operators its centring and centre repeat: each builds the group
// the operators make (the orders are the tables'), the structure factors
// take one operator per coset, and the lines are written back as given.
TEST(PhaseSymmetry, OperatorsMakeTheirWholeGroup) {
    std::vector<std::string> i4mmm;
    {
        LTCX_Crystallographic_Symmetry::Space_Group_Type g;
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("I 4/m m m", g);
        ASSERT_EQ(g.Multiplicity, 32);
        for (int k = 0; k < g.Multiplicity; ++k) i4mmm.push_back(LTCX_Crystallographic_Symmetry::Get_SymSymb(g.SymOp[std::size_t(k)]));
    }
    struct Case {
        const char* symbol;
        int cen;
        const char* key;
        std::vector<std::string> ops;
        int order, nsym;
        bool noted;   // the operators were not a whole group
    };
    const Case cases[] = {
        // GEN lines as the documentation writes them (one blank), with two,
        // and with a leading minus that a fixed column would drop.
        {"P 4/m m m", 1, "GEN", {"x,y,z", "-y,x,z", "-x,y,-z", "-x,-y,-z"}, 16, 16, false},
        {"P 4/m m m", 2, "GEN ", {"-y,x,z", "-x,y,-z"}, 16, 8, false},
        {"P 4/m m m", 1, "GEN", {"-y,x,z", "-x,y,-z", "-x,-y,-z"}, 16, 16, false},
        {"P 4/m m m", 1, "SYMM  ", {"-x,-y,z", "-y,x,z"}, 4, 4, true},
        {"P 4/m m m", 1, "SYMM", {"-y,x,z"}, 4, 4, true},
        {"I 4/m m m", 2, "SYMM", i4mmm, 32, 8, false},
        // An operator given twice (once a whole cell away) is one operator.
        {"P 4/m m m", 1, "SYMM", {"x,y,z", "-y,x,z+1", "-y,x,z", "-x,-y,z", "y,-x,z"}, 4, 4, false},
        // A 4_2 axis away from the origin, in the GEN form.
        {"P 4/m m m", 1, "GEN", {"-y+1/2,x,z+1/2", "-x+1/2,-y+1/2,-z"}, 8, 8, false},
    };
    const auto count = [](int n) {
        char b[8];
        std::snprintf(b, sizeof b, "%4d", n);
        return std::string(b);
    };
    for (const Case& c : cases) {
        std::string text = "Ops\n" + Flags(0, 0, -1) + LTCX_Text::Fixed_Text(c.symbol, 20) + "\n" +
                           count(int(c.ops.size())) + "   " + std::to_string(c.cen) + "   1   0\n";
        for (const std::string& op : c.ops) text += std::string(c.key) + " " + op + "\n";
        Phase_Job a = Fresh();
        ASSERT_TRUE(Read_Phases(*a, text)) << c.symbol << ::testing::PrintToString(Report());
        const auto& cr = a->crystal.phase[0];
        EXPECT_EQ(cr.SpG.Multiplicity, c.order) << text;
        EXPECT_EQ(a->phase.phase[0].Nsym, c.nsym) << text;
        EXPECT_EQ(int(cr.Op_Index.size()), c.nsym) << text;
        EXPECT_EQ(a.hooks->messages.size(), c.noted ? 1u : 0u) << text;
        // The record's operators are distinct, and every product of two of
        // them is one of them.
        namespace S = LTCX_Crystallographic_Symmetry;
        const auto reduced = [](S::Symmetry_Operator_Type op) {
            for (float& t : op.Translation) t -= std::floor(t + 1e-4f);
            return S::Get_SymSymb(op);
        };
        std::set<std::string> all;
        for (int k = 0; k < cr.SpG.Multiplicity; ++k) all.insert(reduced(cr.SpG.SymOp[std::size_t(k)]));
        EXPECT_EQ(int(all.size()), c.order) << text;
        for (int i = 0; i < cr.SpG.Multiplicity; ++i)
            for (int j = 0; j < cr.SpG.Multiplicity; ++j)
                EXPECT_TRUE(all.count(reduced(S::Product_SymOp(cr.SpG.SymOp[std::size_t(i)], cr.SpG.SymOp[std::size_t(j)]))))
                    << text << i << " " << j;
        const std::string written = Write_Phases(*a);
        EXPECT_NE(written.find(count(int(c.ops.size())) + "   " + std::to_string(c.cen)), std::string::npos) << written;
        Round_Trip(text);
    }
}

const std::string Not_A_Rotation =
    " The matrix is no crystallographic rotation (entries -1, 0 and 1, determinant 1 or -1, finite order)";

TEST(PhaseErrors, EachMessageNamesItsLine) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;   // the message lines, then the place
        int job_type = 0;
        bool single = true;
    };
    std::string commands21 = "Name\nCOMMANDS\n";
    for (int k = 0; k < 21; ++k) commands21 += "VARY x\n";
    commands21 += "END COMMANDS\n";
    const std::string sash_head =
        "SASH1  SASH    0.10000  0.20000  0.30000  0.50000   1.00000   0   0   4    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n" +
        std::string(4, '\n').replace(0, 4, "") +
        "  1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n";
    const Case cases[] = {
        {"! only a comment\n", {" Error reading the phase name in KVC file. Phase:   1", " => Control file: test.kvc, line 1"}},
        {"Name\nCOMMANDS\nVARY x\n", {" Error reading the command lines of Phase:   1", " => Control file: test.kvc, line 3"}},
        {commands21, {" Too many command lines for Phase:   1 # limited to:  20", " => Control file: test.kvc, line 24"}},
        {"Name\nCOMMANDS\nNN_GRID 24 x\nEND\n",
         {" Error reading the grid for density map in phase number:   1", " => Control file: test.kvc, line 3"}},
        {"Name\nCOMMANDS\nLAYER_B\nEND\n",
         {" Error reading the order of the supercell in layered structure. Phase:   1",
          " => Control file: test.kvc, line 3"}},
        {"Name\nCOMMANDS\nMAGDOM -u,-v,w,+1  0.5 0.0\nEND\n",
         {" Error reading population of magnetic domains. Phase:   1", " => Control file: test.kvc, line 3"}},
        {"Name\n" + Flags(0, 2) + "P 1\n",
         {"  ERROR: You are trying to perform a calculation of intensities without atoms for phase  1",
          "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!!",
          " => Control file: test.kvc, line 2"},
         2},
        {"Name\n   0   0   0   2   0   0   0          0.0000   0   0\n 1\n   0   5    0      0      0\n",
         {"  ERROR: You are trying to perform a calculation of intensities without atoms for phase  1 and pattern # 1",
          "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!!",
          " => Control file: test.kvc, line 4"},
         2,
         false},
        // A time-of-flight calculation is a calculation too.
        {"Name\n" + Flags(0, 2) + "P 1\n",
         {"  ERROR: You are trying to perform a calculation of intensities without atoms for phase  1",
          "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!!",
          " => Control file: test.kvc, line 2"},
         -3},
        {"Name\n   0   0   0   2   0   0   0          0.0000   0   0\n 1\n   0   9    0      0      0\n",
         {"  ERROR: You are trying to perform a calculation of intensities without atoms for phase  1 and pattern # 1",
          "  Introduce atoms or, if you have experimental data, just do a Profile Matching refinement!!!",
          " => Control file: test.kvc, line 4"},
         -3,
         false},
        {"Name\n" + Flags(0, 0, 0, 1) + "   0   0   0   0   0   0  1.0  0.0  0.0  0.0  0  0  0  25\n",
         {" The number of domain fractions must be 0 to 24. Phase:   1", " => Control file: test.kvc, line 3"}},
        {"Name\n" + Flags(0, 0, 0, 1) + "   0   0   0   2   0   0  1.0  0.0  0.0  0.0  0  0  0  0\n",
         {" Sol must be 0 or 1. Phase:   1", " => Control file: test.kvc, line 3"}},
        {"Name\n" + Flags(0, 0) + "! no symbol\n",
         {"  Error reading the space group symbol of phase  1", " => Control file: test.kvc, line 3"}},
        {"Name\n" + Flags(1, 3) + "P 1\n",
         {" A profile-matching phase with Jbt 3 or -3 takes no atoms (give Nat 0). Phase:   1",
          " => Control file: test.kvc, line 2"}},
        {"Name\n" + Flags(831, 0) + "P 1\n",
         {" Too many atoms: at most 830 in all phases. Phase:   1", " => Control file: test.kvc, line 2"}},
        {"Name\n" + Flags(0, 1, 1) + "P 1\n   1   1   1   9\n",
         {" Too many magnetic rotation matrices in phase  1", " => Control file: test.kvc, line 4"}},
        {"Name\n" + Flags(0, 0, 1) + "P 1\n 385   1   1   0\n",
         {" The number of operators must be 1 to 384. Phase:   1", " => Control file: test.kvc, line 4"}},
        // Matrices that are no rotation of the cell, refused at their line:
        // an entry of 2, a determinant 0, a shear (of no finite order), and
        // a magnetic matrix; an operator text whose powers grow without end.
        {"Name\n" + Flags(0, 0, 1) + "P 1\n   2   1   1   0\n 1 0 0 0.0 0 1 0 0.0 0 0 1 0.0\n"
                                       " 2 0 0 0.0 0 1 0 0.0 0 0 1 0.0\n",
         {Not_A_Rotation, " Error in the symmetry operators of phase  1", " => Control file: test.kvc, line 6"}},
        {"Name\n" + Flags(0, 0, 1) + "P 1\n   1   1   1   0\n 1 1 1 0.0 1 1 1 0.0 1 1 1 0.0\n",
         {Not_A_Rotation, " Error in the symmetry operators of phase  1", " => Control file: test.kvc, line 5"}},
        {"Name\n" + Flags(0, 0, 1) + "P 1\n   1   1   1   0\n 1 1 0 0.0 0 1 0 0.0 0 0 1 0.0\n",
         {Not_A_Rotation, " Error in the symmetry operators of phase  1", " => Control file: test.kvc, line 5"}},
        {"Name\n" + Flags(0, 1, 1) + "P 1\n   1   1   1   1\n 1 0 0 0.0 0 1 0 0.0 0 0 1 0.0\n"
                                       " 21 0 0 0 1 0 0 0 1 0.0\n",
         {Not_A_Rotation, " Error in the magnetic matrices of phase  1", " => Control file: test.kvc, line 6"}},
        {"Name\n" + Flags(0, 0, -1) + "P 1\n   1   1   1   0\nSYMM 2x,y,z\n",
         {" The operators of phase  1 generate a group of more than 384 operators",
          " Error in the symmetry operators of phase  1", " => Control file: test.kvc, line 5"}},
        {"Name\n" + Flags(1, 0) + "P 1\n" + sash_head + "xyz   1\n",
         {" Error in the type of SASH! allowed types: ylmp or klj !", " => Control file: test.kvc, line 10"}},
        {"Name\n" + Flags(1, 0) + "P 1\n" + sash_head + "ylmp 13\n",
         {" Too many harmonics in a SASH description (at most 12). Phase:   1", " => Control file: test.kvc, line 10"}},
        {"Name\nCOMMANDS\nFILE_HKL 2 1 other.hkl\nEND\n" + Flags(0, 3) + "P 1\n",
         {" FILE_HKL names pattern   2, outside 1 to   1. Phase:   1", " => Control file: test.kvc, line 5"}},
        // The first error of the atom list ends the reading: nothing after it is read.
        {"Name\n" + Flags(2, 0) + "P 1\n" + Atom_O1 + "O2  O  x\n",
         {" FindFMT: invalid character in a numeric field !", " 'O2  O  x'", " --------^",
          " => Please check your input file at line:      6 !", " => Control file: test.kvc, line 6"}},
    };
    for (const Case& c : cases) {
        Phase_Job a = Fresh(c.single, c.job_type);
        EXPECT_FALSE(Read_Phases(*a, c.text)) << c.text;
        EXPECT_NE(FindFMT_State.code, 0) << c.text;
        EXPECT_EQ(Report(), c.lines) << c.text;
    }
}

// Profile matching without atoms fits measured data of every kind: X-rays,
// neutrons at constant wavelength or time of flight, electrons.
TEST(PhaseSections, ProfileMatchingWithoutAtomsReadsForMeasuredPatterns) {
    for (const int job_type : {0, 1, -1, 4}) {
        for (const bool single : {true, false}) {
            Phase_Job a = Fresh(single, job_type);
            const std::string text = single ? "Name\n" + Flags(0, 2) + "P 1\n"
                                            : "Name\n   0   0   0   2   0   0   0          0.0000   0   0\n 1\n"
                                              "   0   7    0      0      0\n"
                                              "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\nP 1\n";
            EXPECT_TRUE(Read_Phases(*a, text)) << "Job " << job_type << "\n" << ::testing::PrintToString(Report());
        }
    }
}

TEST(PhaseWarnings, PlausibilityOfAtomValues) {
    const std::string atoms =
        "O1     O       1.25000  0.20000 -1.30000 -1.50000  -0.50000   0   0   2    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n"
        "     0.60000  0.00200  0.00200  0.00000  0.00000 -0.70000\n"
        "        0.00     0.00     0.00     0.00     0.00      0.00\n"
        "O2     O       0.25000  0.20000  0.30000 -0.50000   0.50000   0   0   0    0\n"
        "                 0.00     0.00     0.00     0.00      0.00\n";
    Phase_Job a = Fresh();
    ASSERT_TRUE(Read_Phases(*a, "Name\n" + Flags(2, 0) + "P 1\n" + atoms)) << ::testing::PrintToString(Report());
    EXPECT_EQ(a.hooks->messages, (std::vector<std::string>{
                                     " Warning!!, Fractional coordidate of atom O1     exceeds 1.2!",
                                     " Warning!!, Fractional coordidate of atom O1     exceeds 1.2!",
                                     " Warning!!, Isotropic temperature factor of atom O1     is strongly negative !",
                                     " Warning!!, Occupation factor of atom O1     is negative !",
                                     " Warning!!, Some anisotropic Beta of atom O1     exceeds 0.5!",
                                     " Warning!!, Some anisotropic Beta of atom O1     exceeds 0.5!",
                                 }));
    // Along a layer axis the coordinates are lengths: no coordinate warning.
    Phase_Job b = Fresh();
    ASSERT_TRUE(Read_Phases(*b, "Name\nCOMMANDS\nLAYER_A 2\nEND COMMANDS\n" + Flags(2, 0) + "P 1\n" + atoms));
    EXPECT_EQ(b.hooks->messages.size(), 4u);
}

TEST(PhaseRoundTrip, DomainSetsAndLayerAxis) {
    // Two MAGDOM sets in two phases; the last domain of each set has code 0.
    const std::string phase =
        "COMMANDS\n"
        "MAGDOM  u,v,w,0.0 :   0.60000   21.00    TWIN\n"
        "MAGDOM  -u,-v,w,0.0 :   0.40000    0.00    TWIN\n"
        "END COMMANDS\n" +
        Flags(1, 0) + "P 1\n" + Atom_O1;
    Round_Trip("First\n" + phase + "Second\n" + phase, 2);
    Phase_Job a = Fresh();
    ASSERT_TRUE(Read_Phases(*a, "First\n" + phase + "Second\n" + phase, 2));
    EXPECT_EQ(a->domains.N_Sets, 2);
    EXPECT_EQ(a->phase.phase[1].Domain_Set, 2);
    const Mag_Domain_Set& s = a->domains.Set[0];
    EXPECT_EQ(s.N_Dom, 2);
    EXPECT_TRUE(s.Twin);
    EXPECT_EQ(s.Domain[1].Rot, (LTCX_Math::Mat3<int>{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
    EXPECT_FLOAT_EQ(s.Domain[0].Pop_Code[0], 21.0f);
    // A command line is kept to 132 characters and read as kept: a MAGDOM past that is no domain line
    // (it would be lost on writing), and one whose colon is cut off is a reading error, never a crash.
    for (const std::size_t pad : {std::size_t(134), std::size_t(120)}) {
        const std::string line = std::string(pad, 'k') + " MAGDOM  u,v,w,0.0 :   0.60000   21.00    TWIN\n";
        Phase_Job c = Fresh();
        const bool read = Read_Phases(*c, "Long\nCOMMANDS\n" + line + "END COMMANDS\n" + Flags(1, 0) + "P 1\n" + Atom_O1);
        EXPECT_EQ(read, pad > 132) << pad;
        EXPECT_EQ(c->domains.N_Sets, pad > 132 ? 0 : 1) << pad;
        EXPECT_EQ(c->phase.phase[0].Command_Lines[0].size(), 132u);
    }
    // A coordinate along the layer axis is written as a length: z 0.25 of c = 20.
    Phase_Job b = Fresh();
    ASSERT_TRUE(Read_Phases(*b, "Layers\nCOMMANDS\nLAYER_C 2\nEND COMMANDS\n" + Flags(1, 0) + "P 1\n" + Atom_O1));
    b->atoms.value[Atom_Tables::Index(1, 3)] = 0.25f;
    b->crystal.phase[0].Cell.lengths = {5, 5, 20};
    EXPECT_NE(Write_Phases(*b).find("  0.10000  0.20000  5.00000"), std::string::npos) << Write_Phases(*b);
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// The magnetic groups come from the database the run finds through KORVEL.
struct Magnetic_Phases : ::testing::Test {
    void SetUp() override {
        const std::filesystem::path root(KORVEL_SOURCE_ROOT);
        setenv("KORVEL", (root / "data").string().c_str(), 1);
    }
};

TEST_F(Magnetic_Phases, GroupLinesByDatabaseAndExplicitForm) {
    const std::string by_database =
        "By database\n" + Flags(0, 10, 2) +
        "P2'/m'  Magnetic Space group (BNS)\n"
        "  Transform to standard: a,b,c;0,0,0   <--\n"
        "  Parent space group: P2/m IT_number:   10 <--nonmagnetic parent\n"
        "!Atom  Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz\n";
    Round_Trip(by_database);
    Phase_Job a = Fresh();
    ASSERT_TRUE(Read_Phases(*a, by_database)) << ::testing::PrintToString(Report());
    const auto& mgp = a->crystal.phase[0].MGp;
    EXPECT_EQ(mgp.BNS_Symbol, "P2'/m'");
    // P2'/m': four operators, centric at the origin.
    EXPECT_EQ(mgp.Multip, 4);
    EXPECT_EQ(a->phase.phase[0].Cen, 2);
    EXPECT_EQ(a->phase.phase[0].Magnetic_SG_Lines.size(), 3u);
    const std::string explicit_form =
        "Explicit\n" + Flags(0, 10, 2) +
        "C2'/m'  number:12.62     <--Magnetic Space group symbol (BNS symbol & number)\n"
        "! Nsym   Cen  N_Clat N_Ant\n"
        "  2 2 1 0\n"
        "! Centring vectors\n"
        "  0.5 0.5 0.0\n"
        "  1 x,y,z,1\n"
        "  2 -x,y,-z,-1\n"
        "!Atom  Typ  Mag Vek    X      Y      Z\n";
    Round_Trip(explicit_form);
    Phase_Job b = Fresh();
    ASSERT_TRUE(Read_Phases(*b, explicit_form)) << ::testing::PrintToString(Report());
    EXPECT_EQ(b->crystal.phase[0].MGp.Multip, 8);
    // The space group of the phase follows from the magnetic group.
    EXPECT_EQ(b->crystal.phase[0].SpG.Multiplicity, 8);
    EXPECT_EQ(b->crystal.phase[0].SpG.Num_Lattice, 2);
    EXPECT_FLOAT_EQ(b->phase.phase[0].F_Mult, 4.0f);   // centric, two centrings
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

TEST(PhaseRoundTrip, OperatorTextsShubnikovAndBasisFunctions) {
    // Shubnikov operators in the three forms of their magnetic part.
    const std::string shubnikov = "Shubnikov\n" + Flags(0, 1, 2) +
                                  "P 21/c\n"
                                  "   4   1   0   1\n"
                                  "SHUB  x,y,z,+1\n"
                                  "SHUB  -x,-y,-z  -u,-v,-w\n"
                                  "SHUB  x,-y+1/2,z+1/2  mx,-my,mz   ! a comment\n"
                                  "SHUB  -x,y+1/2,-z+1/2  -1\n";
    Round_Trip(shubnikov);
    Phase_Job a = Fresh();
    ASSERT_TRUE(Read_Phases(*a, shubnikov)) << ::testing::PrintToString(Report());
    const auto& cr = a->crystal.phase[0];
    ASSERT_EQ(cr.Mag_Rot.size(), 4u);
    using M = LTCX_Math::Mat3<int>;
    EXPECT_EQ(cr.Mag_Rot[1], (M{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}));
    EXPECT_EQ(cr.Mag_Rot[2], (M{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
    // det(R) t R: the 2-fold along b (det +1) with t = -1 gives -R.
    EXPECT_EQ(cr.Mag_Rot[3], (M{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
    EXPECT_EQ(cr.SpG.Multiplicity, 4);
    // Each magnetic rotation by its signed row of the rotation table.
    ASSERT_EQ(cr.Mag_Index.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        const int idx = cr.Mag_Index[k];
        ASSERT_NE(idx, 0) << k;
        M row = LTCX_Crystallographic_Symmetry::Rotation_Table()[std::size_t(std::abs(idx) - 1)];
        if (idx < 0)
            for (auto& line : row)
                for (int& v : line) v = -v;
        EXPECT_EQ(row, cr.Mag_Rot[k]) << k;
    }
    EXPECT_EQ(cr.Mag_Index[0], 1);   // the identity is the table's first row
    EXPECT_EQ(cr.Mag_Index[1], -1);  // -1 with time reversal +1: minus the identity

    // Basis functions: two representations with imaginary parts.
    const std::string basis = "Basis\n" + Flags(0, 1, -2) +
                              "P 2\n"
                              "     2     1     3    -2     2\n"
                              "  0  1\n" +
                              Basis_Operators;
    Round_Trip(basis);
    Phase_Job b = Fresh();
    ASSERT_TRUE(Read_Phases(*b, basis)) << ::testing::PrintToString(Report());
    const auto& cb = b->crystal.phase[0];
    ASSERT_EQ(cb.Basis_Real.size(), 8u);   // 2 operators x 2 representations x 2 functions
    EXPECT_EQ(cb.Basis_Real[4], (LTCX_Math::Vec3<float>{-1, 0, 0}));
    EXPECT_EQ(cb.Basis_Imag[7], (LTCX_Math::Vec3<float>{0, 0, -1}));
    EXPECT_EQ(b->phase.phase[0].Real_Imag_Ind[1], 1);

    // A space group with time-reversal signs; centric, so one more for the centre.
    const std::string signs = "Signs\n" + Flags(0, 10) +
                              "P 21/c              Magnetic symmetry below\n"
                              "  1 -1  1\n";
    Round_Trip(signs);
    Phase_Job c = Fresh();
    ASSERT_TRUE(Read_Phases(*c, signs)) << ::testing::PrintToString(Report());
    EXPECT_EQ(c->phase.phase[0].Shubnikov_Below, 1);
    EXPECT_EQ(c->phase.phase[0].Time_Reversal[1], -1);
    EXPECT_EQ(c->phase.phase[0].MagMat, 1);
    {
        // Signs 1 -1 on x,y,z and the 2-fold screw along b (-x,y+1/2,-z+1/2);
        // the centre's sign +1 adds nothing.
        const auto& cc = c->crystal.phase[0];
        ASSERT_EQ(cc.Op_Index.size(), 2u);
        EXPECT_EQ(cc.Mag_Index, (std::vector<int>{1, -std::abs(cc.Op_Index[1])}));
        EXPECT_EQ(LTCX_Crystallographic_Symmetry::Rotation_Table()[std::size_t(std::abs(cc.Op_Index[1]) - 1)],
                  (LTCX_Math::Mat3<int>{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
        EXPECT_EQ(cc.Mag_Phase, (std::vector<float>{0, 0}));
        // A centre with time reversal -1 gives the second half the negated rows.
        Phase_Job e = Fresh();
        ASSERT_TRUE(Read_Phases(*e, "Signs\n" + Flags(0, 10) + "P 21/c              Magnetic symmetry below\n  1 -1 -1\n"))
            << ::testing::PrintToString(Report());
        const int b2 = std::abs(e->crystal.phase[0].Op_Index[1]);
        EXPECT_EQ(e->crystal.phase[0].Mag_Index, (std::vector<int>{1, -b2, -1, b2}));
    }
    Phase_Job d = Fresh();
    EXPECT_FALSE(Read_Phases(*d, "Signs\n" + Flags(0, 10) + "P 21/c              Magnetic symmetry below\n  1 -1\n"));
    EXPECT_EQ(Report()[0],
              " Error Reading time reversal symbols! ...please provide +1 or -1 for the first  3 symmetry operators");

    // Operators as text with magnetic matrices.
    Round_Trip("Text ops\n" + Flags(0, 1, 3) +
               "P -1\n"
               "   2   1   1   1\n"
               "SYMM x,y,z\n"
               "MSYM u,v,w,0.0\n"
               "SYMM -x,-y,-z\n"
               "MSYM -u,-v,-w,0.5\n");
}

TEST(PhaseErrors, OperatorAndBasisMessages) {
    struct Case { std::string text; std::string first; };
    const Case cases[] = {
        {"S\n" + Flags(0, 1, 2) + "P 1\n   1   1   0   1\nSHUB\n", " Error in Shubnikov operator: SHUB, for phase:  1"},
        {"S\n" + Flags(0, 1, 2) + "P 1\n   1   1   0   1\nSHUB x,y,z,a\n",
         " Error Reading the time inversion part of the operator: x,y,z,a  for phase:  1"},
        {"B\n" + Flags(0, 1, -2) + "P 1\n 1 1 1 1 2\n 0 0\nSYMM x,y,z\nBASR 1 0 0\n",
         " Error Reading BASR! ...less Basis Functions than asked. Phase:  1"},
        {"B\n" + Flags(0, 1, -2) + "P 1\n 1 1 1 10 1\n 0\n", " Too many irreducible representations. Phase:   1"},
        {"B\n" + Flags(0, 1, -2) + "P 1\n 1 1 1 1 13\n", " At most 12 basis functions. Phase:   1"},
    };
    for (const Case& c : cases) {
        Phase_Job a = Fresh();
        EXPECT_FALSE(Read_Phases(*a, c.text)) << c.text;
        const auto r = Report();
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0], c.first) << c.text;
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

// A real that its column's decimals would cut keeps the digits the column
// holds, in the same columns (a blank before each field for the free-format
// reader), or the further columns it needs, and reads back whole; one its
// decimals give whole is written as before. The betas of a long cell are
// the case: 2.312e-4 in F9.5, -3.4e-6 taking a column more.
TEST(AtomList, ValuesKeepTheDigitsTheirColumnsHold) {
    const std::string text = "Digits\n" + Flags(1, 0) + "P 1\n" +
                             "O1     O       0.1234567  0.20000  0.30000  0.00000   0.0416667   0   0   2    0\n"
                             "                 0.00     0.00     0.00     0.00      0.00\n"
                             " 0.0002312 0.0000815 -0.0001719  0.00012 -0.0000034 0.333333\n"
                             "  0.00 0.00 0.00 0.00 0.00 0.00\n";
    Round_Trip(text);
    Phase_Job a = Fresh();
    ASSERT_TRUE(Read_Phases(*a, text)) << ::testing::PrintToString(Report());
    const std::string written = Write_Phases(*a);
    struct Case { const char* field; float value; };
    for (auto c : {Case{" .0002312", 0.0002312f}, Case{" .0000815", 0.0000815f}, Case{" -0.0001719", -0.0001719f},
                   Case{"  0.00012", 0.00012f}, Case{" -0.0000034", -0.0000034f}, Case{" 0.333333", 0.333333f},
                   Case{" .1234567", 0.1234567f}, Case{" 0.0416667", 0.0416667f}, Case{"  0.20000", 0.2f}})
    {
        EXPECT_NE(written.find(c.field), std::string::npos) << c.field << "\n" << written;
        EXPECT_EQ(std::strtof(c.field, nullptr), c.value) << c.field;   // the digits of the float, where they fit
    }
    // The beta line keeps its columns where the values fit: 4 blanks, five
    // fields of 9, one of 10.
    const std::size_t at = written.find(" .0002312");
    ASSERT_NE(at, std::string::npos);
    const std::string line = written.substr(written.rfind('\n', at) + 1, written.find('\n', at) - written.rfind('\n', at) - 1);
    EXPECT_EQ(line, "     .0002312 .0000815 -0.0001719  0.00012 -0.0000034  0.333333") << line;
}

// A site fraction (m/M of a special position, as a CIF's occupancy of 1
// gives it) is written with the digits that read back as the very float
// held: 1/12 of an Fd-3m 16d site as 0.0833333 read back as 0.08333330,
// which twelve sites sum to 0.9999996.
TEST(AtomList, SiteFractionsReadBackAsTheFloatHeld) {
    const std::string text = "Fractions\n" + Flags(1, 0) + "P 1\n" +
                             "O1     O       0.10000  0.20000  0.30000  0.50000   0.50000   0   0   0    0\n"
                             "                 0.00     0.00     0.00     0.00      0.00\n";
    for (const float occ : {1.0f / 12.0f, 1.0f / 24.0f, 1.0f / 48.0f, 1.0f / 96.0f, 1.0f / 192.0f, 2.0f / 3.0f,
                            1.0f / 7.0f, 1.0e-4f / 3.0f, 1.0f}) {
        Phase_Job a = Fresh();
        ASSERT_TRUE(Read_Phases(*a, text)) << ::testing::PrintToString(Report());
        a->atoms.value[Atom_Tables::Index(1, 5)] = occ;
        const std::string written = Write_Phases(*a);
        Phase_Job b = Fresh();
        ASSERT_TRUE(Read_Phases(*b, written)) << written << ::testing::PrintToString(Report());
        EXPECT_EQ(b->atoms.value[Atom_Tables::Index(1, 5)], occ) << written;
        // Written again, the same text.
        EXPECT_EQ(Write_Phases(*b), written);
    }
    // A fraction the usual decimals give is written as before.
    Phase_Job c = Fresh();
    ASSERT_TRUE(Read_Phases(*c, text));
    EXPECT_NE(Write_Phases(*c).find("  0.50000   0.50000   0"), std::string::npos) << Write_Phases(*c);
}

// A value a cycle leaves is written back bit for bit, so that a run started
// from the file starts where the last stopped: a y moving by 1E-6 a cycle
// (0.3979907, 7E-7 from the 0.39799 its decimals show, a hundredth of its
// deviation) and the last bits of a sum. Every atom value, of every column.
TEST(AtomList, ValuesACycleLeavesReadBackBitForBit) {
    const std::string text = "Cycle\n" + Flags(1, 0) + "P 1\n" +
                             "Br1    BR      0.10000  0.20000  0.30000  0.50000   0.50000   0   0   2    0\n"
                             "                 0.00     0.00     0.00     0.00      0.00\n"
                             " 0.00230 0.00180 0.00150 0.00012 -0.00003 0.00010\n"
                             "  0.00 0.00 0.00 0.00 0.00 0.00\n";
    const float sum = 1.0f - 0.92f;   // 0.07999998
    const std::array<float, 11> held{0.3979907f, 0.0812012f, std::nextafter(0.3f, 1.0f), 1.0000001f, 1.0f / 12.0f,
                                     0.0023000003f, 0.0017999999f, sum * 0.01f, 1.2000001e-4f, -3.0000003e-5f,
                                     0.000100000005f};
    const std::array<int, 11> slot{2, 1, 3, 4, 5, Atom_Slot::Beta, Atom_Slot::Beta + 1, Atom_Slot::Beta + 2,
                                   Atom_Slot::Beta + 3, Atom_Slot::Beta + 4, Atom_Slot::Beta + 5};
    Phase_Job a = Fresh();
    ASSERT_TRUE(Read_Phases(*a, text)) << ::testing::PrintToString(Report());
    for (std::size_t k = 0; k < held.size(); ++k) a->atoms.value[Atom_Tables::Index(1, slot[k])] = held[k];
    const std::string written = Write_Phases(*a);
    Phase_Job b = Fresh();
    ASSERT_TRUE(Read_Phases(*b, written)) << written << ::testing::PrintToString(Report());
    for (std::size_t k = 0; k < held.size(); ++k)
        EXPECT_EQ(b->atoms.value[Atom_Tables::Index(1, slot[k])], held[k]) << k << "\n" << written;
    EXPECT_EQ(Write_Phases(*b), written);
}

// Values their columns would show as zero (a y of -4E-8, an occupancy of
// 1E-7, a beta of 1E-9) or that are beyond their width read back as the
// float held, and the file written again is the same.
TEST(AtomList, TinyAndWideValuesNeverReadBackAsZero) {
    const std::string text = "Tiny\n" + Flags(1, 0) + "P 1\n" +
                             "Br1    BR      0.10000  0.20000  0.30000  0.50000   0.50000   0   0   2    0\n"
                             "                 0.00     0.00     0.00     0.00      0.00\n"
                             " 0.00230 0.00180 0.00150 0.00012 -0.00003 0.00010\n"
                             "  0.00 0.00 0.00 0.00 0.00 0.00\n";
    const std::array<float, 9> held{-4.0e-8f, 1.0e-9f, -1.0e-30f, 123456.7f, 1.0e-7f,
                                    1.0e-9f, -2.5e-8f, 4.0e-11f, -1.0e-7f};
    const std::array<int, 9> slot{2, 1, 3, 4, 5, Atom_Slot::Beta, Atom_Slot::Beta + 1, Atom_Slot::Beta + 3,
                                  Atom_Slot::Beta + 5};
    Phase_Job a = Fresh();
    ASSERT_TRUE(Read_Phases(*a, text)) << ::testing::PrintToString(Report());
    for (std::size_t k = 0; k < held.size(); ++k) a->atoms.value[Atom_Tables::Index(1, slot[k])] = held[k];
    const std::string written = Write_Phases(*a);
    EXPECT_EQ(written.find('*'), std::string::npos) << written;
    Phase_Job b = Fresh();
    ASSERT_TRUE(Read_Phases(*b, written)) << written << ::testing::PrintToString(Report());
    for (std::size_t k = 0; k < held.size(); ++k)
        EXPECT_EQ(b->atoms.value[Atom_Tables::Index(1, slot[k])], held[k]) << k << "\n" << written;
    EXPECT_EQ(Write_Phases(*b), written);
}

TEST(AtomList, ConnSymbolsAndProfileMatchingCodes) {
    struct Case { const char* comment; const char* stored; };
    for (auto c : {Case{"# conn fe+3 o-2 2.5", "# conn Fe   O   2.5"}, Case{"#CONN o", "#CONN O"},
                   Case{"# CONN cu o  s", "# CONN Cu O  s"}}) {
        Phase_Job a = Fresh();
        const std::string text = "Name\n" + Flags(1, 0) + "P 1\n" +
                                 "O1     O       0.10000  0.20000  0.30000  0.50000   1.00000   0   0   0    0  " +
                                 c.comment + "\n                 0.00     0.00     0.00     0.00      0.00\n";
        ASSERT_TRUE(Read_Phases(*a, text)) << ::testing::PrintToString(Report());
        EXPECT_EQ(a->atoms.Comment_Text[0], c.stored);
    }
    // Atoms of a profile-matching phase are never refined: their codes read as 0.
    Phase_Job b = Fresh(true, 0);
    const std::string coded =
        "O1     O       0.10000  0.20000  0.30000  0.50000   1.00000   0   0   0    0\n"
        "                11.00    21.00     0.00     0.00      0.00\n";
    ASSERT_TRUE(Read_Phases(*b, "Name\n" + Flags(1, 2) + "P 1\n" + coded)) << ::testing::PrintToString(Report());
    EXPECT_EQ(b->atoms.code[Atom_Tables::Index(1, 1)], 0.0f);
    // A phase of Jbt 2 without atoms has no atom list and no transformation lines.
    Phase_Job c = Fresh();
    ASSERT_TRUE(Read_Phases(*c, "Name\n" + Flags(0, 2, 0, 1) +
                                    "   0   2   0   0   0   0  1.0  0.0  0.0  0.0  0  0  0  0\nP 1\n"));
    EXPECT_EQ(Write_Phases(*c).find("Multiple Cell"), std::string::npos);
    // Jbt 0 without atoms but with |Jdi| 2 reads the lines, and writes them.
    Phase_Job d = Fresh();
    const std::string no_atoms = "Name\n" + Flags(0, 0, 0, 1) +
                                 "   0  -2   0   0   0   0  1.0  0.0  0.0  0.0  0  0  0  0\nP 1\n"
                                 " 2 0 0 0.5\n 0 1 0 0\n 0 0 1 0\n";
    Round_Trip(no_atoms);
    ASSERT_TRUE(Read_Phases(*d, no_atoms));
    EXPECT_NE(Write_Phases(*d).find("! Transpose of IT convention"), std::string::npos);
}

}  // namespace
}  // namespace Korvel

// ---- the described phase lines: reader, writer and comparison follow every row

namespace Korvel {
namespace {

const char* const Phase_Lines_Single =
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "Every field of the phase lines\n"
    "!\n"
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    "   1   0   0 0.1 0.2 0.3   0   0   1   0   0        123.456   0   5   1\n"
    "!\n"
    "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
    "   1   3   2   0   0   3  0.8000  0.1000  0.2000  0.3000    0      0      0      0\n"
    "!\n"
    "! Max_dst(dist) (angles)  Bond-Valence Calc.\n"
    "      3.0000    100.0000        BVS\n"
    "!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions\n"
    "       1           2               10.00\n"
    "FE+3 \n"
    "O-2  F-1  \n"
    "!\n"
    "!\n"
    "P -1                     <--Space group symbol\n"
    "!Nsym Cen Laue MagMat\n"
    "   1   2   1   0\n"
    "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
    "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    "Fe     FE      0.00000  0.00000  0.00000  0.50000   0.02083   0   0   0    0\n"
    "                  0.00     0.00     0.00     0.00      0.00\n";

const char* const Phase_Lines_Multi =
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  2:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "Every field of the phase lines, two patterns\n"
    "!\n"
    "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n"
    "   1   0   0   0   0   0   0        123.4560   0   1\n"
    "!Jvi Jdi Hel Sol Mom Ter  N_Domains\n"
    "   1   0   2   0   0   3      0\n"
    "!Contributions (0/1) of this phase to the  2 patterns\n"
    " 1 1\n"
    "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1\n"
    "   0   5    0      0      0\n"
    "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1\n"
    "  0.100  0.200  0.300  0.800  0.150  0.250  0.350\n"
    "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2\n"
    "   0   6    1      0      0\n"
    "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  2\n"
    "  0.400  0.500  0.600  0.700  0.450  0.550  0.650\n"
    "!\n"
    "!\n"
    "P m -3 m                 <--Space group symbol\n"
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    "Fe     FE      0.00000  0.00000  0.00000  0.50000   0.02083   0   0   0    0\n"
    "                  0.00     0.00     0.00     0.00      0.00\n";

// The counts over the operators in their two other forms: those of a
// magnetic phase of basis functions and those of a modulated phase.
const std::string Phase_Lines_Basis =
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "Basis functions\n"
    "!\n"
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    "   0   0   0 0.0 0.0 1.0   1   0  -2   0   0          0.000   0   5   0\n"
    "!\n"
    "!\n"
    "P 2                      <--Space group symbol for hkl generation\n"
    "! Nsym   Cen  Laue Ireps N_Bas\n"
    "     2     1     3    -2     2\n"
    "! Real(0)-Imaginary(1) indicator for Ci\n"
    "  0  1\n"
    "!\n" +
    Basis_Operators + "!\n";

const char* const Phase_Lines_Modulated =
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
    "!-------------------------------------------------------------------------------\n"
    "Modulated\n"
    "!\n"
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    "   0   0   0 0.0 0.0 1.0  15   0   1   0   0          0.000   0   5   0\n"
    "!\n"
    "!\n"
    "P 2 2 2                  <--Space group symbol\n"
    "!Nsym Cen Laue DepMat MagMat\n"
    "   4   1   3   2   0\n"
    "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
    "!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph\n"
    "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
    "   1   0   0   0   1   0   0   0   1    0.000000\n"
    "   1   0   0   0   1   0   0   0   1    0.250000\n"
    "  -1   0   0    0.000000   0  -1   0    0.000000   0   0   1    0.000000\n"
    "  -1   0   0   0  -1   0   0   0   1    0.000000\n"
    "  -1   0   0   0  -1   0   0   0   1    0.500000\n"
    "  -1   0   0    0.000000   0   1   0    0.000000   0   0  -1    0.000000\n"
    "  -1   0   0   0   1   0   0   0  -1    0.000000\n"
    "  -1   0   0   0   1   0   0   0  -1    0.750000\n"
    "   1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000\n"
    "   1   0   0   0  -1   0   0   0  -1    0.000000\n"
    "   1   0   0   0  -1   0   0   0  -1    1.000000\n";

// A block of a phase's lines.
// A block of the phase lines (a line of the profile block, with its
// profile parameters, is the profile block's tests').
bool Of_A_Phase(Kvc_Block block) {
    const auto rows = Kvc_Fields(block);
    const auto held = [&](Kvc_Holder h) {
        return std::any_of(rows.begin(), rows.end(), [&](const Kvc_Field& f) { return f.holder == h; });
    };
    return (held(Kvc_Holder::Phase) || held(Kvc_Holder::Phase_Pattern)) && !held(Kvc_Holder::Phase_Slot);
}

// The phase lines of both layouts: the reader takes each number where the
// writer puts it, the writer gives the lines back as they were, and the
// comparison names each field of the phase (and of the phase in each
// pattern) where two jobs differ. A phase block found in neither text fails.
TEST(PhaseLines, EveryFieldIsReadWhereItIsWrittenWrittenBackAndCompared) {
    std::set<Kvc_Block> found;
    enum class Kind { Single, Multi, Basis, Modulated };
    for (const Kind kind : {Kind::Single, Kind::Multi, Kind::Basis, Kind::Modulated}) {
        const bool single = kind != Kind::Multi;
        const std::string texts[] = {Phase_Lines_Single, Phase_Lines_Multi, Phase_Lines_Basis, Phase_Lines_Modulated};
        const std::string text = texts[int(kind)];
        SCOPED_TRACE(text.substr(0, text.find("\n!\n")));
        const auto fresh = [&] {
            Phase_Job j = Fresh(single);
            j->dims.NumPATT = single ? 1 : 2;
            j->patt.pattern[1].Job = 1;
            return j;
        };
        Phase_Job a = fresh();
        ASSERT_TRUE(Read_Phases(*a, text)) << ::testing::PrintToString(Report());
        EXPECT_EQ(Write_Phases(*a), text);
        // The values each field's column gives, whatever the rows say.
        const Phase_Entry& ph = a->phase.phase[0];
        const Phase_Pattern_Entry& e1 = a->phase.In_Pattern(1, 1);
        if (kind == Kind::Basis) EXPECT_EQ(std::tuple(ph.Nsym, ph.Cen, ph.Laue, ph.MagMat, ph.N_Bas), std::tuple(2, 1, 3, -2, 2));
        if (kind == Kind::Modulated)
            EXPECT_EQ(std::tuple(ph.Nsym, ph.Cen, ph.Laue, ph.DepMat, ph.MagMat), std::tuple(4, 1, 3, 2, 0));
        if (kind == Kind::Single || kind == Kind::Multi)
            EXPECT_EQ(std::tuple(ph.Nat, ph.More, ph.Jvi, a->stfac.phase[0].Hel, ph.Ter, e1.Npr), std::tuple(1, 1, 1, 2, 3, 5));
        if (kind == Kind::Single) {
            EXPECT_FLOAT_EQ(ph.ATZ, 123.456f);
            EXPECT_EQ(std::tuple(ph.Nsym, ph.Cen, ph.Laue, ph.N_cations, ph.N_anions), std::tuple(1, 2, 1, 1, 2));
            EXPECT_FLOAT_EQ(ph.BV_Tolerance, 10.0f);
            EXPECT_EQ(std::tuple(e1.Pr[0], e1.Pr[2], e1.Brind, e1.RMuc), std::tuple(0.1f, 0.3f, 0.8f, 0.3f));
        }
        if (kind == Kind::Multi) {
            EXPECT_FLOAT_EQ(ph.ATZ, 123.456f);
            EXPECT_EQ(std::tuple(e1.Pr[0], e1.Pr[2], e1.Brind, e1.RMuc), std::tuple(0.1f, 0.3f, 0.8f, 0.35f));
            const Phase_Pattern_Entry& e2 = a->phase.In_Pattern(1, 2);
            EXPECT_EQ(std::tuple(e2.Npr, e2.Jtyp, e2.Pr[1], e2.RMua), std::tuple(6, 1, 0.5f, 0.45f));
        }
        for (Kvc_Block block : Kvc_Blocks) {
            if (!Of_A_Phase(block)) continue;
            for (int n = 1; n <= a->dims.NumPATT; ++n) {
                const std::vector<std::string> line = Testing::Lines_Under(text, Kvc_Head(block, Kvc_Line::Whole, n), 1);
                if (line.empty()) continue;
                found.insert(block);
                Testing::Expect_Numbers(block, line[0], 0, Testing::Numbers_Of(block, Kvc_Line::Whole, Kvc_Records_In(*a, n, 1)),
                                        "pattern " + std::to_string(n));
            }
        }
        Phase_Job b = fresh();
        ASSERT_TRUE(Read_Phases(*b, text));
        ASSERT_TRUE(Compare_Job_States(*a, *b).empty());
        for (Kvc_Block block : Kvc_Blocks) {
            if (!Of_A_Phase(block)) continue;
            for (const Kvc_Field& f : Kvc_Fields(block))
                for (int n = 1; n <= (f.holder == Kvc_Holder::Phase_Pattern ? b->dims.NumPATT : 1); ++n) {
                    const std::string name = f.holder == Kvc_Holder::Phase
                                                 ? "phase[1]." + std::string(f.name) + ":"
                                                 : "phase[1].in_pattern[" + std::to_string(n) + "]." + std::string(f.name) + ":";
                    const Testing::Stepped_Value step(*b, f, n, 1);
                    const std::vector<std::string> diff = Compare_Job_States(*a, *b);
                    EXPECT_TRUE(std::any_of(diff.begin(), diff.end(), [&](const std::string& d) { return d.rfind(name, 0) == 0; }))
                        << name << " " << ::testing::PrintToString(diff);
                }
        }
    }
    for (Kvc_Block block : Kvc_Blocks)
        if (Of_A_Phase(block)) {
            EXPECT_TRUE(found.count(block)) << Kvc_Block_Of(block).line << " stands in neither text";
        }
}

}  // namespace
}  // namespace Korvel
