// The magnetic block of scene files: lattice and K lines, the operator
// pairs, and the MATOM/SKP lines of each moment description.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "output/magnetic_block.hpp"
#include "output/pending_writers.hpp"
#include "output/scene_file.hpp"
#include "output/tests/output_cases.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "math/fixed_format.hpp"
#include "state/output_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Lines;

// Checks the magnetic block of a scene file line by line for different moment descriptions and
// symmetry sources. Mag_Job prepares phase 1, the tests fill in vectors, atoms and flags, and
// Block writes the section to a new stream and splits it, so a job can be changed and written
// again. Lines are addressed by index, which relies on the fixed order: blank, opening brace,
// lattice, K lines, SYMM and MSYM pairs, then MATOM and SKP lines, and the closing brace. Matom,
// Skp and Zero3 assemble expected lines, so that their spacing is stated in one place.
const std::string Id_Symm = "SYMM  x,y,z", Id_Msym = "MSYM  u,v,w,0.0";

struct Mag_Job {
    std::unique_ptr<Job_State> owner = std::make_unique<Job_State>();
    Job_State& job = *owner;
    // The cell has edges a, a, c and right angles. The atom count nat is fixed here, and Atom does
    // not change it, so it must match the rows that a test fills.
    Mag_Job(const char* symbol, int jbt, int nat, float a = 5.0f, float c = 5.0f) {
        auto& pe = job.phase.phase[0];
        pe.SpaceGroup_Symbol = symbol;
        pe.Nat = nat;
        job.stfac.phase[0].Jbt = jbt;
        EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({a, a, c}, {90, 90, 90}, job.crystal.phase[0].Cell));
    }
    void K(std::vector<LTCX_Math::Vec3<float>> k) {
        // Counted before the vectors are moved into the crystal data. A test that never calls K
        // gets a single K line of zeros.
        job.phase.phase[0].Nvk = int(k.size());
        job.crystal.phase[0].Kvec = std::move(k);
    }
    // Fills row i, counted from one. The numbers vek and mag open the SKP line in that order, and
    // nt 0 marks an atom that is not magnetic.
    void Atom(int i, const char* label, const char* typ, std::array<float, 3> x, std::array<float, 7> p = {},
              int vek = 1, int mag = 1, const char* comment = "", int nt = 1) {
        auto& a = job.atoms;
        a.Label[std::size_t(i - 1)] = label;
        a.Species[std::size_t(i - 1)] = typ;
        a.Comment_Text[std::size_t(i - 1)] = comment;
        a.N_t[std::size_t(i - 1)] = nt;
        a.Vek[std::size_t(i - 1)] = vek;
        a.Mag[std::size_t(i - 1)] = mag;
        for (int q = 0; q < 3; ++q) a.value[Atom_Tables::Index(i, q + 1)] = x[std::size_t(q)];
        // The moment parameters go to columns 6 to 12, behind x, y, z in 1 to 3. The last of the
        // seven, column 12, is a phase: 0.25 there comes out as the final number of the SKP line.
        for (int q = 0; q < 7; ++q) a.value[Atom_Tables::Index(i, 6 + q)] = p[std::size_t(q)];
    }
    void P(int i, int q, float v) { job.atoms.value[Atom_Tables::Index(i, q)] = v; }
    std::vector<std::string> Block(int mode) {
        std::ostringstream out;
        GEN_KVW_MAGNETIC_BLOCK(job, 1, 0, out, mode);
        // A component that rounds to zero from below prints as -0.00000;
        // the viewer reads both alike.
        std::string text = out.str();
        // The sign is replaced by a blank and not erased, so the columns keep their places. Each
        // pass removes one match, which is why the loop ends.
        for (std::size_t at; (at = text.find("-0.00000")) != std::string::npos;) text[at] = ' ';
        return Lines(text);
    }
};

// The label must come already padded by the caller. With no envelope the line still ends in the
// blank after GROUP, and the comparisons include it.
std::string Matom(const std::string& label6, const char* species, const char* xyz, const char* envelope = "") {
    return "MATOM " + label6 + "  " + species + "    " + xyz + "  SCALE 1.0 GROUP " + envelope;
}
std::string Skp(const char* ints, const char* R, const char* I, const char* phase, const char* text = nullptr) {
    std::string s = std::string("SKP         ") + ints + R + "  " + I + "  " + phase;
    // A null text adds nothing, while an empty text still adds its two separating blanks. The
    // second SKP line of a conical atom is the null case.
    if (text) s += std::string("  ") + text;
    return s;
}
const char* Zero3 = "  0.00000  0.00000  0.00000";

TEST(MagneticBlock, GeneralPhaseAloneWholeBlock) {
    Mag_Job m("P -1", 1, 1);
    m.K({{0.5f, 0.0f, 0.0f}});
    m.Atom(1, "Fe1", "MFE3", {0.1f, 0.2f, 0.3f}, {1, 2, 3, 0, 0, 0, 0.25f}, 1, 1,
           "#spin COLOR red BOND Fe Fe 0 3");
    // The comment text is rewritten on its way to the SKP line: the leading # goes, the colour
    // name red becomes four numbers, and the BOND part does not appear there. The species MFE3 is
    // shortened to Fe.
    const std::vector<std::string> want = {
        " ", "{", "LATTICE P", "K     0.50000   0.00000   0.00000", Id_Symm, Id_Msym,
        Matom("Fe1   ", "Fe", "  0.10000  0.20000  0.30000"),
        Skp("  1  1", "  1.00000  2.00000  3.00000", Zero3, "  0.25000", "spin COLOR  1.00 0.00 0.00 1.00"), "}"};
    EXPECT_EQ(m.Block(-1), want);
}

TEST(MagneticBlock, KLinesOfZeroAndOppositeVectors) {
    Mag_Job m("I 4/mmm", 1, 0);
    auto lines = m.Block(-1);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "LATTICE I");
    EXPECT_EQ(lines[3], "K     0.00000   0.00000   0.00000");
    EXPECT_EQ(lines[4], Id_Symm);
    EXPECT_EQ(lines.back(), "}");
    // Four vectors stored for two given negative: the first two.
    m.K({{0.5f, 0, 0}, {0, 0.25f, 0}, {-0.5f, 0, 0}, {0, -0.25f, 0}});
    // With this flag half of the stored vectors are printed. Finding the symmetry line at index 5
    // shows that the two negatives were left out.
    m.job.phase.phase[0].Nvk_Sign = "Y";
    lines = m.Block(-1);
    EXPECT_EQ(lines[3], "K     0.50000   0.00000   0.00000");
    EXPECT_EQ(lines[4], "K     0.00000   0.25000   0.00000");
    EXPECT_EQ(lines[5], Id_Symm);
}

TEST(MagneticBlock, TwoVectorsOnOneSiteShareTheMatomLine) {
    Mag_Job m("P 1", 1, 3);
    m.K({{0.5f, 0, 0}, {0, 0.5f, 0}});
    // Vector 1 of 2 for this atom and vector 2 of 2 for the next, which gives the leading numbers
    // 1 2 and 2 2 on their SKP lines.
    m.Atom(1, "Fe1", "MFE3", {0.1f, 0.2f, 0.3f}, {1, 0, 0, 0, 0, 0, 0}, 1, 2);
    m.Atom(2, "Fe1b", "MFE3", {0.1f, 0.2f, 0.3f}, {0, 1, 0, 0, 0, 0, 0}, 2, 2);
    m.Atom(3, "Co1", "MCO2", {0.1f, 0.2f, 0.3009f}, {0, 0, 1, 0, 0, 0, 0}, 1, 1);   // 0.0009 off: still shared
    const auto lines = m.Block(-1);
    // Three opening lines, two K lines, one symmetry pair, one MATOM line for the shared site,
    // three SKP lines and the closing brace.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[7], Matom("Fe1   ", "Fe", "  0.10000  0.20000  0.30000"));
    EXPECT_EQ(lines[8], Skp("  1  2", "  1.00000  0.00000  0.00000", Zero3, "  0.00000", ""));
    EXPECT_EQ(lines[9], Skp("  2  2", "  0.00000  1.00000  0.00000", Zero3, "  0.00000", ""));
    EXPECT_EQ(lines[10].rfind("SKP           1  1  0.00000  0.00000  1.00000", 0), 0u);
    // 0.001 apart: a new site.
    m.P(3, 3, 0.3011f);
    EXPECT_EQ(m.Block(-1)[10], Matom("Co1   ", "Co", "  0.10000  0.20000  0.30110"));
}

TEST(MagneticBlock, SphericalMomentsInACubicCell) {
    // a = 4: the crystal components of a modulus along x and z are the modulus.
    Mag_Job m("P 1", -1, 2, 4.0f, 4.0f);
    m.Atom(1, "Mn1", "MMN2", {0, 0, 0}, {3, 0, 90, 0, 0, 0, 0});
    // The parameters are modulus, phi and theta, first for the real and then for the imaginary
    // part. Here 3, 0, 0 points along z, and 2, 90, 90 gives y = 2 sin 90 sin 90 = 2.
    m.Atom(2, "Mn2", "MMN2", {0.5f, 0, 0}, {3, 0, 0, 2, 90, 90, 0});
    const auto lines = m.Block(-1);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[7], Skp("  1  1", "  3.00000  0.00000  0.00000", Zero3, "  0.00000", ""));
    EXPECT_EQ(lines[9], Skp("  1  1", "  0.00000  0.00000  3.00000", "  0.00000  2.00000  0.00000", "  0.00000", ""));
    // In the crystal-and-magnetic file the spherical code is -10.
    m.job.stfac.phase[0].Jbt = -10;
    EXPECT_EQ(m.Block(-10)[7], Skp("  1  1", "  3.00000  0.00000  0.00000", Zero3, "  0.00000", ""));
}

// A MagPh of 1500 (and any value beyond F9.5) is written whole, a blank
// before it: the viewer reads the numbers as words, never asterisks.
TEST(MagneticBlock, ValuesBeyondTheirFieldAreWrittenWhole) {
    std::ostringstream out;
    Skp_Line(1, 1, {1500.0f, -12345.5f, 2.5e-6f}, {0, 0, 0}, 1500.0f, nullptr, out);
    const std::string line = out.str();
    EXPECT_EQ(line.find('*'), std::string::npos) << line;
    // The keyword is skipped and the rest is read as words: two integers, three real components,
    // three imaginary ones and the phase make nine.
    std::istringstream in(line.substr(3));
    std::vector<double> v{std::istream_iterator<double>(in), {}};
    ASSERT_EQ(v.size(), 9u) << line;
    EXPECT_EQ(v[2], 1500.0);
    EXPECT_EQ(v[3], -12345.5);
    // Compared as a float because the input was one. Five decimals would have turned this value
    // into zero, so small numbers are covered as well as large ones.
    EXPECT_EQ(float(v[4]), 2.5e-6f);
    EXPECT_EQ(v[8], 1500.0);
}

TEST(MagneticBlock, HelixInAnOrthogonalCell) {
    Mag_Job m("P 1", 1, 1, 5.0f, 7.0f);
    m.job.stfac.phase[0].Hel = 2;
    // chi 0, phi 0, theta 90: u = (0, 0, -1), w = (0, 1, 0).
    m.Atom(1, "Fe1", "MFE3", {0, 0, 0}, {2.5f, 1.5f, 0, 0, 90, 0, 0.1f});
    EXPECT_EQ(m.Block(-1)[7], Skp("  1  1", "  0.00000  0.00000 -2.50000", "  0.00000  1.50000  0.00000", "  0.10000", ""));
}

TEST(MagneticBlock, ConicalWithTheConeAxisComponent) {
    Mag_Job m("P 1", 5, 2);
    m.K({{0.25f, 0, 0}});
    // Cone axis along z (phi 0, theta 0), half-angle 30, moment 2.
    m.Atom(1, "Fe1", "MFE3", {0.5f, 0, 0}, {2, 30, 0.1f, 0, 0, 0, 0.05f}, 1, 1, "#cone POLY Fe");
    m.Atom(2, "Fe2", "MFE3", {0, 0, 0}, {2, 30, 0, 45, 45, 0, 0});
    auto lines = m.Block(-1);
    // The axis component belongs to a zero vector, so there are two K lines for one given vector,
    // and each atom has a MATOM line and two SKP lines.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[3], "K     0.00000   0.00000   0.00000");
    EXPECT_EQ(lines[4], "K     0.25000   0.00000   0.00000");
    EXPECT_EQ(lines[5], Id_Symm);
    EXPECT_EQ(lines[7], Matom("Fe1   ", "Fe", "  0.50000  0.00000  0.00000"));
    // F = m cos 30 along c (the float of sqrt 3, 1.7320508, whole); then R = m
    // sin 30 along a, I along b, phase k.x + P8 + P12.
    EXPECT_EQ(lines[8], Skp("  1  1", "  0.00000  0.00000 1.7320508", Zero3, "  0.00000", "cone POLY Fe"));
    EXPECT_EQ(lines[9], Skp("  2  1", "  1.00000  0.00000  0.00000", "  0.00000  1.00000  0.00000", "  0.27500"));
    // The frame is the first atom's: atom 2's own angles do not enter.
    EXPECT_EQ(lines[11], Skp("  1  1", "  0.00000  0.00000 1.7320508", Zero3, "  0.00000", ""));
    // Appended to another file, POLY ends the display text; Irf 1: one SKP line.
    m.job.phase.In_Pattern(1, 1).Irf = 1;
    lines = m.Block(2);
    // Three lines fewer than before: the zero K line and one SKP line for each of the two atoms.
    // The remaining vector then becomes number 1 in the SKP lines.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[3], "K     0.25000   0.00000   0.00000");
    EXPECT_EQ(lines[7], Skp("  1  1", "  1.00000  0.00000  0.00000", "  0.00000  1.00000  0.00000", "  0.27500", "cone"));
}

TEST(MagneticBlock, BasisFunctionsOverTheOperators) {
    Mag_Job m("P 2 2 2", 1, 2);
    auto& pe = m.job.phase.phase[0];
    auto& cr = m.job.crystal.phase[0];
    m.job.stfac.phase[0].Isy = -2;
    pe.Nsym = 4;
    pe.N_Bas = 2;
    pe.MagMat = 1;
    // One flag for each coefficient: 0 makes the first one real, 1 makes the second one imaginary.
    pe.Real_Imag_Ind = {0, 1};
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 2 2 2", cr.SpG);
    ASSERT_EQ(cr.SpG.Multiplicity, 4);
    // Per operator two functions: (1, 0, 0) and (0, s, 0), s = +-1.
    for (int j = 0; j < 4; ++j) {
        // Stored operator by operator, so operator j, counted from zero, has its two functions at
        // 2j and 2j + 1.
        cr.Basis_Real.push_back({1, 0, 0});
        cr.Basis_Real.push_back({0, j % 2 == 0 ? 1.0f : -1.0f, 0});
    }
    cr.Basis_Imag.assign(cr.Basis_Real.size(), {0, 0, 0.5f});
    m.Atom(1, "O1", "O", {0, 0, 0}, {}, 1, 1, "", 0);   // not magnetic
    m.Atom(2, "Fe1", "MFE3", {0.1f, 0.2f, 0.3f}, {2, 3, 0, 0, 0, 0, 0.5f});
    const auto lines = m.Block(-1);
    // Four operators give four MATOM and SKP pairs after six leading lines, with the brace last.
    // The atom that is not magnetic adds nothing.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[4], Id_Symm);   // basis functions: the identity pair
    const std::array<float, 3> x0{0.1f, 0.2f, 0.3f};
    std::vector<std::string> positions;
    // The expected positions are the rotation applied to the atom plus the translation, printed as
    // they come and not brought back into the cell.
    for (const auto& op : cr.SpG.SymOp) {
        std::string x;
        for (int r = 0; r < 3; ++r) {
            float v = op.Translation[r];
            for (int c = 0; c < 3; ++c) v += float(op.Rotation[r][c]) * x0[std::size_t(c)];
            x += LTCX_Format::Fmt_F(v, 9, 5);
        }
        positions.push_back(x);
    }
    for (int j = 1; j <= 4; ++j) {
        const std::string label = "Fe1_" + std::to_string(j) + std::string(10, ' ');
        EXPECT_EQ(lines[std::size_t(4 + 2 * j)], Matom(label, "Fe", positions[std::size_t(j - 1)].c_str())) << j;
        // c1 = 2 real: R += 2 BASR, I += 2 BASI; c2 = 3 imaginary: R -= 3 BASI, I += 3 BASR.
        const std::string I = std::string("  0.00000") + (j % 2 == 1 ? "  3.00000" : " -3.00000") + "  1.00000";
        // For the first operator R = 2 (1, 0, 0) - 3 (0, 0, 0.5) = (2, 0, -1.5) and I = 2 (0, 0,
        // 0.5) + 3 (0, 1, 0) = (0, 3, 1). Even operators have s = -1, which flips the y component
        // of I.
        EXPECT_EQ(lines[std::size_t(5 + 2 * j)], Skp("  1  1", "  2.00000  0.00000 -1.50000", I.c_str(), "  0.50000", ""))
            << j;
    }
}

TEST(MagneticBlock, StoredLinesPackedAndTheirCentricCopies) {
    Mag_Job m("P -1", 1, 0);
    auto& pe = m.job.phase.phase[0];
    pe.Magnetic_SG_Lines = {"  SYMM  x, y, z", "MSYM u, v, w, 0.0", "SYMM -x, y+1/2, -z", "MSYM -u, v, -w, 0.0"};
    auto lines = m.Block(-1);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end() - 1),
              (std::vector<std::string>{"SYMM x,y,z", "MSYM u,v,w,0.0", "SYMM -x,y+1/2,-z", "MSYM -u,v,-w,0.0"}));
    // Doubles the list. The copies negate the coordinates but keep the translation, so y+1/2
    // becomes -y+1/2. The moments stay as they are, since inversion leaves an axial vector
    // unchanged.
    pe.Cen = 2;
    lines = m.Block(-1);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.end() - 1),
              (std::vector<std::string>{"SYMM -x,-y,-z", "MSYM u,v,w,0.0", "SYMM x,-y+1/2,z", "MSYM -u,v,-w,0.0"}));
    // Basis functions ignore the stored lines.
    m.job.stfac.phase[0].Isy = -2;
    EXPECT_EQ(m.Block(-1)[4], Id_Symm);
}

TEST(MagneticBlock, CrystalAndMagneticSymmetrySources) {
    // Shubnikov group (Isy 2): its pairs, and a magnetic cell.
    Mag_Job m("P n m a", -10, 0);
    m.job.stfac.phase[0].Isy = 2;
    auto& g = m.job.crystal.phase[0].MGp;
    g.Multip = 2;
    // The trailing blanks are deliberate: they must be gone before the closing ,0.0 is appended to
    // the moment symbol and must not show in the SYMM line.
    g.SymopSymb = {"x,y,z  ", "-x+1/2,-y,z+1/2"};
    g.MSymopSymb = {"u,v,w", "-u,-v,w  "};
    auto lines = m.Block(-10);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[2], "LATTICE  P");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end() - 1),
              (std::vector<std::string>{"SYMM  x,y,z", "MSYM  u,v,w,0.0", "SYMM  -x+1/2,-y,z+1/2", "MSYM  -u,-v,w,0.0"}));
    // No magnetic cell for -10 with other Isy; the time-reversal list of the
    // space group: pairs, then the centric half with the product signs.
    Mag_Job t("P 2/m", 10, 0);
    auto& cr = t.job.crystal.phase[0];
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1 2/m 1", cr.SpG);
    ASSERT_EQ(cr.SpG.Num_Ops, 2);
    // One sign for each of the two operators, then one for the inversion. The fourth operator
    // takes the product of the last two, (-1)(-1) = 1.
    t.job.phase.phase[0].Time_Reversal = {1, -1, -1};
    lines = t.Block(-10);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[2], "LATTICE P");
    auto symm = [&](int k) { return "SYMM " + LTCX_Text::Fixed_Text(cr.SpG.SymopSymb[std::size_t(k)], 50); };
    EXPECT_EQ(lines[4], symm(0));
    EXPECT_EQ(lines[5], "MSYM u,v,w,0.0");
    EXPECT_EQ(lines[6], symm(1));
    EXPECT_EQ(lines[7], "MSYM u,-v,w,0.0");    // 2y with time reversal: -(R) = (-u, v, -w) negated
    EXPECT_EQ(lines[8], symm(2));
    EXPECT_EQ(lines[9], "MSYM -u,-v,-w,0.0");  // -1 with time reversal
    EXPECT_EQ(lines[10], symm(3));
    EXPECT_EQ(lines[11], "MSYM -u,v,-w,0.0");  // m_y: sign (-1)(-1)
    // No list and no stored lines: the identity pair.
    t.job.phase.phase[0].Time_Reversal = {};
    EXPECT_EQ(t.Block(-10)[4], Id_Symm);
}

TEST(MagneticBlock, ModePhaseTakesTheListedMomentsOfItsMagneticAtoms) {
    Mag_Job m("P 1", -6, 3);
    m.Atom(1, "O1", "O", {0, 0, 0}, {9, 9, 9, 0, 0, 0, 0}, 1, 1, "", 0);
    m.Atom(2, "Fe1", "MFE3", {0.5f, 0, 0}, {9, 9, 9, 0, 0, 0, 0});
    m.Atom(3, "Fe2", "MFE3", {0, 0.5f, 0}, {9, 9, 9, 0, 0, 0, 0});
    // The list counts magnetic atoms alone, so its first entry belongs to the second atom of the
    // table. The nines in the atom parameters must not appear in the output.
    m.job.output.MAG_MOMENT_LIST[0][0] = {1, 2, 3};
    m.job.output.MAG_MOMENT_LIST[0][1] = {-1, 0, 4};
    m.job.output.MAG_MOMENT_COUNT[0] = 2;
    const auto lines = m.Block(-10);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[2], "LATTICE  P");
    EXPECT_EQ(lines[6], Matom("Fe1   ", "Fe", "  0.50000  0.00000  0.00000"));
    EXPECT_EQ(lines[7], Skp("  1  1", "  1.00000  2.00000  3.00000", Zero3, "  0.00000", ""));
    EXPECT_EQ(lines[9], Skp("  1  1", " -1.00000  0.00000  4.00000", Zero3, "  0.00000", ""));
}

TEST(MagneticBlock, EnvelopeTextCarriesOverUntilTheNextOne) {
    Mag_Job m("P 1", 1, 3);
    m.Atom(1, "Fe1", "MFE3", {0, 0, 0}, {}, 1, 1, "#first");
    // An ENVELOPE text goes to the MATOM line and leaves the SKP text empty. The third atom has no
    // envelope of its own and repeats this one, while its SKP line shows its own text.
    m.Atom(2, "Fe2", "MFE3", {0.5f, 0, 0}, {}, 1, 1, "# ENVELOPE 1 2 3");
    m.Atom(3, "Fe3", "MFE3", {0, 0.5f, 0}, {}, 1, 1, "#third");
    const auto lines = m.Block(-1);
    // The zero moments are written too: each of the three atoms has its MATOM and SKP lines.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[6], Matom("Fe1   ", "Fe", "  0.00000  0.00000  0.00000"));
    EXPECT_EQ(lines[7], Skp("  1  1", Zero3, Zero3, "  0.00000", "first"));
    EXPECT_EQ(lines[8], Matom("Fe2   ", "Fe", "  0.50000  0.00000  0.00000", "ENVELOPE 1 2 3"));
    EXPECT_EQ(lines[9], Skp("  1  1", Zero3, Zero3, "  0.00000", ""));
    EXPECT_EQ(lines[10], Matom("Fe3   ", "Fe", "  0.00000  0.50000  0.00000", "ENVELOPE 1 2 3"));
    EXPECT_EQ(lines[11], Skp("  1  1", Zero3, Zero3, "  0.00000", "third"));
}

}  // namespace
}  // namespace Korvel
