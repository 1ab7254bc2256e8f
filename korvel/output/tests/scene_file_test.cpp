// The scene-file writer and the moment and coordinate helpers.
#include "output/scene_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "cycle/tests/case_file.hpp"
#include "output/moment_helpers.hpp"
#include "output/tests/output_cases.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"

namespace Korvel {
namespace {

using Testing::Lines;

// A background keyword ends the view text only when it is written as BKG: after VIEW, a lower-case
// bkg stays in the view text and gives no colour, yet in a title without VIEW it is found. Where
// VIEW and SVIEW both occur, the view text starts at the later one.
TEST(SceneFile, ViewAndBackgroundTextsOfTitles) {
    struct Case { const char* title; const char* view; const char* bkg; };
    const std::string white = " 1.00 1.00 1.00 1.00";
    for (const auto& c : {Case{"NiO VIEW 1 1 0 BKG WHITE", "VIEW 1 1 0", " 1.00 1.00 1.00 1.00"},
                          Case{"NiO VIEW 1 1 0 bkg white", "VIEW 1 1 0 bkg white", ""},
                          Case{"NiO bkg white", "", " 1.00 1.00 1.00 1.00"},
                          Case{"X BKG 0.2 0.2 0.2 1", "", " 0.2 0.2 0.2 1"},
                          Case{"X VIEW 1 0 0 SVIEW 0 1 0", "SVIEW 0 1 0", ""},
                          Case{"X rotxyz 10 20 30 rotax 1 1 1", "rotxyz 10 20 30 rotax 1 1 1", ""}}) {
        std::string view, bkg;
        Scene_View_Texts(c.title, view, bkg);
        // Trimming takes off trailing blanks only, since the expected colours keep their leading
        // blank. The padding at the end of either text is therefore left open by this test.
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(view)), c.view) << c.title;
        EXPECT_EQ(std::string(LTCX_Text::Trimmed(bkg)), c.bkg) << c.title;
    }
}

// An empty cell text gives the default tail and box. Otherwise the tail is the text after '#' up
// to the first BOX or MULTCELL. A box in the text replaces the standard one, keeps its own letter
// case and stops before MULTCELL, as "box 0 1 0 1 0 1" shows.
TEST(SceneFile, CellTailAndBoxOfCellTexts) {
    // Compared untrimmed below, so the uneven spacing and the trailing blank are part of the
    // expected output.
    const std::string standard_box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
    struct Case { const char* info; const char* tail; std::string box; };
    for (const auto& c : {Case{"", " DISPLAY MULTIPLE", standard_box},
                          Case{"# BOX -0.5 1.5 -0.5 1.5 -0.5 1.5", "", "BOX -0.5 1.5 -0.5 1.5 -0.5 1.5"},
                          Case{"#room temperature", "room temperature", standard_box},
                          Case{"#cubic MULTCELL 2 2 1", "cubic", standard_box},
                          Case{"#cubic box 0 1 0 1 0 1 MULTCELL 2 2 1", "cubic", "box 0 1 0 1 0 1"}}) {
        std::string tail, box;
        Scene_Cell_Tail_Box(c.info, tail, box);
        EXPECT_EQ(tail, c.tail) << c.info;
        EXPECT_EQ(box, c.box) << c.info;
    }
}

// Only a comment that opens with '#' is interpreted; "COLOR RED 2" comes back unchanged. After
// COLOR a name in any letter case becomes four numbers, while a colour name without the keyword
// stays plain text. The text ends before BOND or CONN, together with the blank in front of it.
TEST(SceneFile, DisplayTextsAndColoursFromTheLastRow) {
    struct Case { const char* comment; const char* display; };
    for (const auto& c : {Case{"# Fe site COLOR red BOND Fe O 0 2.5", " Fe site COLOR  1.00 0.00 0.00 1.00"},
                          Case{"#COLOR DeepPink", "COLOR  1.00 0.08 0.57 1.00"},
                          Case{"#COLOR seagreen", "COLOR  0.18 0.54 0.34 1.00"},
                          Case{"COLOR RED 2", "COLOR RED 2"},
                          Case{"#no colour here green", "no colour here green"},
                          Case{"# big CONN Fe O 0 3", " big"}}) {
        EXPECT_EQ(Scene_Display_Text(c.comment), c.display) << c.comment;
    }
}

// A job with one phase, just large enough for GEN_KVW_FILE. The reference is bound from owner, so
// owner has to stay declared before it.
struct Scene_Job {
    std::unique_ptr<Job_State> owner = std::make_unique<Job_State>();
    Job_State& job = *owner;
    Scene_Job(const char* title, const char* symbol, int nat) {
        auto& pe = job.phase.phase[0];
        pe.Name = title;
        pe.SpaceGroup_Symbol = symbol;
        pe.Nat = nat;
        // The six cell parameters are addressed as consecutive slots from Cell_A: k = 0 to 2 are
        // the lengths (5), k = 3 to 5 the angles (90). Reordering those slots would break this
        // loop.
        for (int k = 0; k < 6; ++k)
            job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Cell_A + k, 1)] = k < 3 ? 5.0f : 90.0f;
    }
    // Atoms are counted from 1, as Atom_Tables::Index expects, while the text arrays start at 0,
    // hence i - 1. Nat is not touched here; the constructor's nat has to agree with the atoms
    // filled in.
    void Atom(int i, const char* label, const char* typ, float x, float y, float z, const char* comment = "", int nt = 0) {
        auto& a = job.atoms;
        a.Label[std::size_t(i - 1)] = label;
        a.Species[std::size_t(i - 1)] = typ;
        a.Comment_Text[std::size_t(i - 1)] = comment;
        a.N_t[std::size_t(i - 1)] = nt;
        a.value[Atom_Tables::Index(i, 1)] = x;
        a.value[Atom_Tables::Index(i, 2)] = y;
        a.value[Atom_Tables::Index(i, 3)] = z;
    }
    // Each call writes to a fresh stream, so a test can change the job and write it again. With
    // one symbol line at index 2, the first ATOM line is at index 5, which the tests below rely
    // on.
    std::vector<std::string> Write(int mode) {
        std::ostringstream out;
        GEN_KVW_FILE(job, 1, 0, out, mode);
        return Lines(out.str());
    }
};

// In mode -1 a phase with Cen 2 keeps its full symbol. With Cen 1 only the lattice letter
// survives, followed by 1, so "C 2" becomes "C 1".
TEST(SceneFile, MagneticPhaseAloneKeepsItsSymbolOnlyWhenCentric) {
    struct Case { const char* symbol; int cen; const char* line; };
    for (const auto& c : {Case{"P 21/c", 2, "SPACEG P 21/c"}, Case{"C 2", 1, "SPACEG C 1"}}) {
        Scene_Job s("magnetic", c.symbol, 0);
        s.job.phase.phase[0].Cen = c.cen;
        const auto lines = s.Write(-1);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], c.line);
        // No atoms; the magnetic block follows.
        for (const auto& l : lines) EXPECT_NE(l.rfind("ATOM", 0), 0u) << l;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "{"), lines.end());
        EXPECT_TRUE(s.job.run.pending.empty());
    }
}

// The order is fixed: the operators of the user, then the inversion if Cen is 2, then the centring
// translations. F needs only two translations, because their sum (1, 1/2, 1/2) is the third one,
// (0, 1/2, 1/2), up to a whole cell.
TEST(SceneFile, GeneratorLinesOfUserOperatorsByCentring) {
    struct Case { const char* symbol; int cen; std::vector<std::string> extra; };
    for (const auto& c :
         {Case{"I 2/m", 2, {"GENR -x,-y,-z", "GENR x+1/2,y+1/2,z+1/2"}},
          Case{"R 3", 1, {"GENR x+2/3,y+1/3,z+1/3", "GENR x+1/3 ,y+2/3,z+2/3"}},
          Case{"F 2 2 2", 1, {"GENR x+1/2,y+1/2,z", "GENR x+1/2,y,z+1/2"}}, Case{"P 2", 1, {}}}) {
        Scene_Job s("Title with trailing blanks   ", c.symbol, 0);
        s.job.stfac.phase[0].Jbt = 10;
        s.job.stfac.phase[0].Isy = -1;
        s.job.phase.phase[0].Cen = c.cen;
        // The MSYM line in the middle must leave no trace: the two SYMM lines become neighbouring
        // GENR lines with their blanks removed, whether or not they are indented.
        s.job.phase.phase[0].Magnetic_SG_Lines = {"SYMM  -x, y+1/2, -z", "MSYM u,v,w,0.0", "  SYMM x, y, z"};
        const auto lines = s.Write(-10);
        ASSERT_GE(lines.size(), 4 + c.extra.size());
        EXPECT_EQ(lines[1], "!Title: Title with trailing blanks");
        EXPECT_EQ(lines[2], "GENR -x,y+1/2,-z");
        EXPECT_EQ(lines[3], "GENR x,y,z");
        for (std::size_t k = 0; k < c.extra.size(); ++k) EXPECT_EQ(lines[4 + k], c.extra[k]) << c.symbol;
        EXPECT_EQ(lines[4 + c.extra.size()].rfind("CELL ", 0), 0u) << c.symbol;
    }
}

TEST(SceneFile, CrystalAndMagneticModeTakesTheMagneticFormFactorName) {
    Scene_Job s("x", "P 1", 2);
    s.job.stfac.phase[0].Jbt = 10;
    // MFE3 has to come out as Fe in mode -10. Cutting the name to two characters gives Mf, which
    // is what mode 0 writes for the same atom.
    s.Atom(1, "Fe1", "MFE3", 0.1f, 0.2f, 0.3f, "", 1);
    s.Atom(2, "O1", "O2-", 0.0f, 0.0f, 0.0f, "", 0);
    const auto lines = s.Write(-10);
    EXPECT_EQ(lines[5], "ATOM Fe1     Fe      0.10000  0.20000  0.30000  ");
    EXPECT_EQ(lines[6], "ATOM O1      O       0.00000  0.00000  0.00000  ");
    // In mode 0 the same atom shows the first two characters.
    EXPECT_EQ(s.Write(0)[5], "ATOM Fe1     Mf      0.10000  0.20000  0.30000  ");
}

// Positions a diverged refinement left far out fill the F9.5 of the ATOM
// line or outrun it: written whole after a blank, so that each of the three
// still reads as one free-format number.
TEST(SceneFile, APositionThatFillsItsFieldKeepsABlankBeforeIt) {
    Scene_Job s("x", "P 1", 1);
    // F9.5 has room for nine characters, but 14335.24414 takes eleven and -123.50000 takes ten.
    // Both values are exact in a float to the five decimals printed, so the text can be compared
    // literally.
    s.Atom(1, "O2", "O", 0.43737f, 14335.24414f, -123.5f);
    EXPECT_EQ(s.Write(0)[5], "ATOM O2      O       0.43737 14335.24414 -123.50000  ");
}

TEST(SceneFile, ModePhaseIsDisplacedOnlyWhileTheAtomsHoldTheParent) {
    Scene_Job s("modes", "P 1", 1);
    s.job.stfac.phase[0].Jbt = -6;
    s.Atom(1, "Ti1", "TI", 0.5f, 0.5f, 0.5f);
    auto& m = s.job.modes.phase[0];
    // Both vectors belong to amplitude 1 but name different atoms. If the label were ignored, the
    // O1 vector would add 0.2 * 1.0 * 1.0 = 0.2 to every coordinate of Ti1.
    m.Vector_Modes = {Mode_Vector{1, "Ti1", "GM4-", 0.5f, {0.1f, 0.0f, -0.2f}},
                      Mode_Vector{1, "O1", "GM4-", 1.0f, {1.0f, 1.0f, 1.0f}}};
    s.job.phase_params.value[Phase_Params::Index(1, Phase_Slot::Amplitude(1), 1)] = 0.2f;  // amplitude 1
    // Parent positions: 0.5 + 0.2 * 0.5 * (0.1, 0, -0.2).
    EXPECT_EQ(s.Write(-10)[5], "ATOM Ti1     Ti      0.51000  0.50000  0.48000  ");
    // The mode writer has left the distorted positions: written as they are.
    s.job.output.MODE_POSITIONS_DISPLACED[0] = true;
    // Adding the modes again to these positions would give 0.52 and 0.46, so the flag has to
    // suppress the second displacement.
    s.Atom(1, "Ti1", "TI", 0.51f, 0.5f, 0.48f);
    EXPECT_EQ(s.Write(-10)[5], "ATOM Ti1     Ti      0.51000  0.50000  0.48000  ");
    // Mode 0 never adds them.
    s.job.output.MODE_POSITIONS_DISPLACED[0] = false;
    s.Atom(1, "Ti1", "TI", 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(s.Write(0)[5], "ATOM Ti1     Ti      0.50000  0.50000  0.50000  ");
}

TEST(SceneFile, BondLinesForEachKeywordOfAComment) {
    Scene_Job s("x", "P 1", 1);
    // The display text stops at the first keyword. Each keyword then gets its own line, running
    // from that keyword to the end of the comment, which is why POLY appears in both lines.
    s.Atom(1, "Cu1", "CU", 0, 0, 0, "#cu BOND Cu O 0 2.1 POLY Cu O");
    const auto lines = s.Write(0);
    // Five heading lines, one ATOM line and two bond lines. The fatal assertion also protects the
    // indices below.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], "ATOM Cu1     Cu      0.00000  0.00000  0.00000  cu");
    EXPECT_EQ(lines[6], "BOND Cu O 0 2.1 POLY Cu O");
    EXPECT_EQ(lines[7], "POLY Cu O");
}

// ---- helpers -------------------------------------------------------------

TEST(MomentHelpers, SphericalMomentInAnOrthogonalCell) {
    // M holds the reciprocal lengths, so multiplying by M and then by the length restores each
    // component: 2 * 0.2 * 5 = 2 along a. At theta = 0 the value of phi (37) must not matter.
    const Mat3f M{{{0.2f, 0, 0}, {0, 1.0f / 6.0f, 0}, {0, 0, 1.0f / 7.0f}}};
    const Vec3f s{5, 6, 7};
    struct Case { float phi, theta; Vec3f want; };
    for (const auto& c : {Case{0, 90, {2, 0, 0}}, Case{90, 90, {0, 2, 0}}, Case{37, 0, {0, 0, 2}}}) {
        Vec3f out{};
        SPHER_TO_CRYST(2.0f, c.phi, c.theta, M, s, out);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.want[i], 1e-6) << c.phi << " " << c.theta;
    }
}

TEST(MomentHelpers, HexagonalClosedForm) {
    Vec3f out{};
    // The moment lies along y, perpendicular to a, while b is 120 degrees from a. Reaching y takes
    // 2/sqrt 3 along b, and its x part of -1/sqrt 3 is cancelled by 1/sqrt 3 along a.
    SPHER_TO_CRYST_CELL(1.0f, 90.0f, 90.0f, 120.0f, out);
    // (cot 60, 1/sin 120, 0) = (1/sqrt 3, 2/sqrt 3, 0).
    EXPECT_NEAR(out[0], 0.57735f, 1e-5);
    EXPECT_NEAR(out[1], 1.15470f, 1e-5);
    EXPECT_NEAR(out[2], 0.0f, 1e-6);
    // At gamma = 90 the oblique terms vanish and the ordinary spherical components remain: about
    // 2.25, 1.299 and 1.5.
    SPHER_TO_CRYST_CELL(3.0f, 30.0f, 60.0f, 90.0f, out);
    EXPECT_NEAR(out[0], 3.0 * std::sin(M_PI / 3) * std::cos(M_PI / 6), 1e-5);
    EXPECT_NEAR(out[1], 3.0 * std::sin(M_PI / 3) * std::sin(M_PI / 6), 1e-5);
    EXPECT_NEAR(out[2], 1.5, 1e-5);
}

TEST(MomentHelpers, TriclinicComponentsRebuildTheCartesianMoment) {
    // The crystal components c_i along the unit axis vectors: sum c_i a_i / |a_i| = v.
    LTCX_Crystal_Metrics::Cell_Type cell;
    ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({5.1f, 6.3f, 7.7f}, {78.0f, 95.5f, 112.0f}, cell));
    for (const auto& [m, phi, theta] : {std::array<float, 3>{2.5f, 30.0f, 70.0f}, std::array<float, 3>{4.0f, 200.0f, 135.0f}}) {
        Vec3f out{};
        SPHER_TO_CRYST(m, phi, theta, cell.Orth_Cr_cel, cell.lengths, out);
        const double p = phi * M_PI / 180.0, t = theta * M_PI / 180.0;
        const double v[3] = {m * std::sin(t) * std::cos(p), m * std::sin(t) * std::sin(p), m * std::cos(t)};
        for (int r = 0; r < 3; ++r) {
            double sum = 0.0;
            // Column i of Cr_Orth_cel is axis i in Cartesian form; dividing by its length makes it
            // a unit vector. The check thus goes back through the opposite matrix to the one given
            // to SPHER_TO_CRYST.
            for (int i = 0; i < 3; ++i) sum += double(out[i]) / cell.lengths[i] * cell.Cr_Orth_cel[r][i];
            EXPECT_NEAR(sum, v[r], 1e-5 * m) << r;
        }
    }
}

TEST(NumpyReference, CrystalComponentsOfMomentsInATriclinicCell) {
    const auto files = Testing::Output_Cases("moment_");
    // Without generated case files there is nothing to compare, so the test is skipped rather than
    // passed.
    if (files.empty()) GTEST_SKIP() << "run through numpy_reference.py";
    for (const auto& file : files) {
        auto c = Testing::Read_Case(file);
        Mat3f M{};
        Vec3f s{}, out{};
        for (int i = 0; i < 3; ++i) {
            s[i] = float(c["lengths"][std::size_t(i)]);
            // The matrix is stored flat, row by row: element (1, 2) is entry 5.
            for (int j = 0; j < 3; ++j) M[i][j] = float(c["matrix"][std::size_t(3 * i + j)]);
        }
        const auto& a = c["angles"];
        SPHER_TO_CRYST(float(a[0]), float(a[1]), float(a[2]), M, s, out);
        // The tolerance grows with the moment a[0] and the axis length, since the components scale
        // with both.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c["components"][std::size_t(i)], 2e-5 * a[0] * s[i]) << file;
    }
}

TEST(MomentHelpers, AffinePointAndRotatedFrame) {
    const Mat3f I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    Vec3f out{};
    // The last argument multiplies the translation: 0.1 + 2 * 0.5 = 1.1. With 0, as in the second
    // call, only the matrix acts.
    AFFINE_POINT(I, {0.1f, 0.2f, 0.3f}, out, {0.5f, 0.5f, 0.0f}, 2);
    EXPECT_NEAR(out[0], 1.1f, 1e-6);
    EXPECT_NEAR(out[1], 1.2f, 1e-6);
    EXPECT_NEAR(out[2], 0.3f, 1e-6);
    const Mat3f R{{{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    AFFINE_POINT(R, {0.1f, 0.2f, 0.3f}, out, {0.5f, 0.5f, 0.0f}, 0);
    EXPECT_EQ(out, (Vec3f{-0.2f, 0.1f, -0.3f}));
    Vec3f p{2, 3, 4};
    // The point is changed in place and stays relative to the origin given: (2, 3, 4) - (1, 1, 1)
    // = (1, 2, 3), which R then turns into (-2, 1, -3). The origin is not added back.
    REL_COORD_ROTATE(I, {1, 1, 1}, p);
    EXPECT_EQ(p, (Vec3f{1, 2, 3}));
    p = {2, 3, 4};
    REL_COORD_ROTATE(R, {1, 1, 1}, p);
    EXPECT_EQ(p, (Vec3f{-2, 1, -3}));
}

}  // namespace
}  // namespace Korvel
