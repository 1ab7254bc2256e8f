// The symmetry report of a phase: the three heads, the operator lines of
// both tables, magnetic and basis-function sub-lines, and the illegal group.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_records.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace Korvel {
namespace {

namespace S = LTCX_Crystallographic_Symmetry;

// Sets operator codes, translations and magnetic or basis-function data for phase 1 in a ready
// job, runs the symmetry writer and compares its text. The fixture's references reach the phase,
// crystal and code records of that job, so a test writes its input through them. Two routes are
// covered: a space-group symbol, and operators given directly with a non-zero Isy. The writer also
// changes the phase record and the global Hex_Axes flag, which some tests check after the report.
struct Phase_Symmetry_Test : ::testing::Test, Testing::Setup_Job {
    Phase_Entry& pe = job.phase.phase[0];
    Phase_Crystal_Entry& cr = job.crystal.phase[0];
    Stfac_Codes& sc = job.stfac.phase[0];
    // A stop inside the writer leaves as an exception, which the illegal-symbol test relies on.
    std::string Report() {
        std::ostringstream out;
        WRITE_PHASE_SYMMETRY(job, 1, out);
        return out.str();
    }
};

TEST_F(Phase_Symmetry_Test, SpaceGroupSymbolSetsLaueCentringAndTheHexagonalFlag) {
    pe.SpaceGroup_Symbol = "P 21/c";
    S::Set_SpaceGroup(pe.SpaceGroup_Symbol, cr.SpG);
    ASSERT_EQ(cr.SpG.IT_Number, 14);
    // Two operators are enough for the multiplicity of 4 listed below, because the centre at the
    // origin doubles them.
    pe.Nsym = 2;
    cr.Op_Index = {1, 3};
    cr.Op_Trans = {{0, 0, 0}, {0, 0.5f, 0.5f}};
    // The flag is global and starts with the wrong value for a monoclinic group, so the check
    // below passes only if the report clears it.
    S::Hex_Axes = true;
    const std::string r = Report();
    // The test has not set Laue or Cen; the report derives both from the symbol's group.
    EXPECT_EQ(pe.Laue, 2);   // 2/m
    EXPECT_EQ(pe.Cen, 2);    // centric, -1 at the origin
    EXPECT_FALSE(S::Hex_Axes);
    EXPECT_NE(r.find("   2: ( 3) " + std::string(S::Element_Symbols_Cub[2]) +
                     " -->     (-x, y,-z) + {  0.0000  0.5000  0.5000}\n"),
              std::string::npos) << r;
    EXPECT_NE(r.find("\n => Symmetry information on space group: P 21/c              \n"
                     " -> The multiplicity of the general position is:   4\n"),
              std::string::npos) << r;
    EXPECT_NE(r.find(" -> Lattice type  P: { 000 }"), std::string::npos);
    EXPECT_NE(r.find(" -> Reduced set of symmetry operators:\n\n"
                     "  No.  IT   Symmetry symbol    Rotation part     Associated Translation\n"
                     "   1: ( 1) "),
              std::string::npos);
    // A non-magnetic phase: no sub-lines.
    EXPECT_EQ(r.find("MPhas"), std::string::npos);
}

// The lattice listed is that of the group built: a rhombohedral group on
// rhombohedral axes has a primitive cell (1 lattice point, 6 operators for
// R 3 c:r), on hexagonal axes three points (18 operators).
TEST_F(Phase_Symmetry_Test, TheLatticeIsTheBuiltGroups) {
    struct Case { const char* symbol; int multiplicity; const char* lattice; };
    for (auto c : {Case{"R 3 c:r", 6, " -> Lattice type  P: { 000 }"}, Case{"R 3 c", 18, " -> Lattice type  R: {"},
                   Case{"R -3 m:R", 12, " -> Lattice type  P: { 000 }"}}) {
        // The cases run P, R, P in one job, so a lattice kept from the previous group would show
        // up.
        pe.SpaceGroup_Symbol = c.symbol;
        S::Set_SpaceGroup(pe.SpaceGroup_Symbol, cr.SpG);
        ASSERT_EQ(cr.SpG.Multiplicity, c.multiplicity) << c.symbol;
        const std::string r = Report();
        EXPECT_NE(r.find(c.lattice), std::string::npos) << c.symbol << "\n" << r;
    }
}

TEST_F(Phase_Symmetry_Test, AnIllegalSymbolStops) {
    // No group is built in this test, so the refusal has to come from the report itself.
    pe.SpaceGroup_Symbol = "Q 99";
    EXPECT_EQ(Testing::Stop_Of([&] { Report(); }),
              " Space Group Symbol Q 99 is illegal: reflections cannot be generated!");
}

TEST_F(Phase_Symmetry_Test, HexagonalOperatorsWithTheirMomentMatrices) {
    sc.Isy = 1;
    sc.Jbt = 1;
    pe.Laue = 12;
    pe.Cen = 1;
    pe.Nsym = 3;
    pe.MagMat = 1;
    // Hexagonal codes start at 25, and a negative one adds 12: 25 is listed as ( 1) and -26 as 26
    // - 24 + 12 = (14). The middle code 3 lies below that range, so its operator line is left out
    // and only its moment line appears.
    cr.Op_Index = {25, 3, -26};
    cr.Op_Trans = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0.5f}};
    cr.Mag_Index = {25, 2, -26};
    cr.Mag_Phase = {0.0f, 0.25f, 0.5f};
    job.setup.Magnetic_Centre[0] = -1;
    const std::string r = Report();
    // The report turns the flag on here, the counterpart of the P 21/c test, where it turns it
    // off.
    EXPECT_TRUE(S::Hex_Axes);
    EXPECT_NE(r.find("\n => Symmetry operators read from file\n\n  => NUMSPG: 12 NMAGR:  1\n\n"
                     " -> The multiplicity of the general position is:   3\n"
                     " -> The structure is treated as non-centrosymmetric\n\n"),
              std::string::npos) << r;
    const std::string expected =
        "   1: ( 1) " + std::string(S::Element_Symbols_Hex[0]) + " --> ( x  ,   y, z) + {  0.0000  0.0000  0.0000}\n" +
        "      ( 1): ( Mx   ,    My, Mz) MPhas:       0.0000\n" +
        // An m-3m code in the hexagonal setting: its matrix line only.
        "      ( 1): (-Mx,-My, Mz)       MPhas:       0.2500\n" +
        "   3: (14) " + std::string(S::Element_Symbols_Hex[13]) + " --> (   y,-x+y,-z) + {  0.0000  0.0000  0.5000}\n" +
        "      ( 1): (    My,-Mx+My,-Mz) MPhas:       0.5000\n" +
        "\n => The magnetic structure is non-centrosymmetric\n\n";
    EXPECT_NE(r.find(expected), std::string::npos) << r;
}

// Entry e of a 19-character text table in the 13 columns of the cubic setting.
std::string Cubic(const std::array<std::string_view, 72>& t, int e) { return std::string(t[std::size_t(e - 1)].substr(0, 13)); }

TEST_F(Phase_Symmetry_Test, ModulatedPhaseListsItsDisplacementBeforeItsMagneticMatrices) {
    sc.Isy = 1;
    sc.Jbt = 15;
    pe.Laue = 2;
    pe.Cen = 1;
    pe.Nsym = 2;
    pe.DepMat = 2;
    pe.MagMat = 1;
    cr.Op_Index = {1, 3};
    cr.Op_Trans = {{0, 0, 0}, {0, 0.5f, 0}};
    // DepMat = 2 gives each operator two consecutive entries: codes 1, 1 belong to operator 1 and
    // 3, -3 to operator 2, with Dep_Phase in step. MagMat = 1 gives one magnetic entry per
    // operator.
    cr.Dep_Index = {1, 1, 3, -3};
    cr.Dep_Phase = {0.0f, 0.5f, 0.25f, 0.75f};
    cr.Mag_Index = {1, -3};
    cr.Mag_Phase = {0.0f, 0.125f};
    const std::string r = Report();
    // Per operator its displacement lines, then its magnetic one; a negative
    // code is the second half of the table.
    const auto& D = S::Displacement_Texts;
    const auto& M = S::Moment_Texts;
    EXPECT_NE(r.find("      ( 1): " + Cubic(D, 1) + " DPhas:       0.0000\n      ( 2): " + Cubic(D, 1) +
                     " DPhas:       0.5000\n      ( 1): " + Cubic(M, 1) + " MPhas:       0.0000\n   2: ( 3)"),
              std::string::npos)
        << r;
    // In the cubic setting a negative code adds 24, so -3 is entry 3 + 24 = 27 in the displacement
    // table and in the moment table alike.
    EXPECT_NE(r.find("      ( 1): " + Cubic(D, 3) + " DPhas:       0.2500\n      ( 2): " + Cubic(D, 27) +
                     " DPhas:       0.7500\n      ( 1): " + Cubic(M, 27) + " MPhas:       0.1250\n"),
              std::string::npos)
        << r;
    // Ties the expected text to displacements, since the checks above take it from the same table
    // as the report.
    EXPECT_EQ(Cubic(D, 1).substr(0, 4), "( Dx");
}

TEST_F(Phase_Symmetry_Test, ComplexBasisFunctionsAndTheirIndicators) {
    sc.Isy = -2;
    sc.Jbt = 1;
    pe.Laue = 3;
    pe.Cen = 2;
    pe.Nsym = 1;
    pe.MagMat = -1;   // one representation, complex
    pe.N_Bas = 2;
    pe.Real_Imag_Ind = {0, 1};
    cr.Op_Index = {1};
    cr.Op_Trans = {{0, 0, 0}};
    // Each row is one basis function. The real parts of both share one listed line and the
    // imaginary parts the next.
    cr.Basis_Real = {{1, 0, 0}, {0, 1, 0}};
    cr.Basis_Imag = {{0, 0, 1}, {0, 0, 0}};
    const std::string r = Report();
    // Blanks stand in place of the four characters of non-, so both wordings keep the same length.
    EXPECT_NE(r.find(" -> The structure is treated as     centrosymmetric\n"), std::string::npos) << r;
    EXPECT_NE(r.find("\n   Basis Vectors (Real) : (  1.0000  0.0000  0.0000) (  0.0000  1.0000  0.0000) \n"
                     "   Basis Vectors (Imag) : (  0.0000  0.0000  1.0000) (  0.0000  0.0000  0.0000) \n"
                     "\n => Real(0)-Imaginary(1) indicators of basis functions coefficients\n"
                     "      C1:0,  C2:1,\n"),
              std::string::npos) << r;
    EXPECT_EQ(r.find("MPhas"), std::string::npos);
}

}  // namespace
}  // namespace Korvel
