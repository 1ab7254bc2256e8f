// The ellipsoid analysis: a cubic isotropic atom, Cartesian tensors of known
// principal values carried to betas in monoclinic and triclinic cells, the
// non-positive-definite and unconverged cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "exports/thermal_ellipsoid.hpp"
#include "math/fixed_format.hpp"

namespace Korvel {
namespace {

using LTCX_Crystal_Metrics::Cell_Type;

// Feeds the ellipsoid writer with betas whose answer is known and reads the numbers back out of
// its printed text. Cell builds the unit cell, Betas_Of turns a Cartesian tensor into the betas
// the writer takes, and Numbers_After picks the leading value of each table row. The tests go from
// a cubic atom worked by hand, through two oblique cells that share one tensor, to tensors for
// which the writer must leave its tables out.
Cell_Type Cell(float a, float b, float c, float al, float be, float ga) {
    Cell_Type cell;
    EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {al, be, ga}, cell));
    return cell;
}

// betas x 10^4 of the Cartesian tensor U: beta = 2 pi^2 C U C^T, C = O^-1.
std::array<float, 6> Betas_Of(const Cell_Type& cell, const double U[3][3]) {
    const auto& C = cell.Orth_Cr_cel;
    double B[3][3] = {};
    // With a = 5 and U = 0.01 on the diagonal, C is 1/5 there, so B is 2 pi^2 * 0.01 / 25 =
    // 0.0078957, returned below as 78.957.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int m = 0; m < 3; ++m) B[i][j] += 2 * M_PI * M_PI * C[i][k] * U[k][m] * C[j][m];
    return {float(B[0][0] * 1e4), float(B[1][1] * 1e4), float(B[2][2] * 1e4),
            float(B[0][1] * 1e4), float(B[0][2] * 1e4), float(B[1][2] * 1e4)};
}

// Each row reads as a value, dashes and three more numbers; the value is kept and the rest skipped
// to reach the next row. The marker must occur in the text and end just before the first row.
// Reading stops at the first row that does not parse, so fewer than `count` values can come back.
std::vector<double> Numbers_After(const std::string& text, const std::string& marker, int count) {
    std::vector<double> v;
    std::istringstream in(text.substr(text.find(marker) + marker.size()));
    double x;
    std::string dash;
    while (int(v.size()) < count && in >> x) {
        v.push_back(x);
        in >> dash;   // "----"
        double skip;
        for (int c = 0; c < 3; ++c) in >> skip;
    }
    return v;
}

TEST(Thermal_Ellipsoid, CubicIsotropicAtom) {
    const Cell_Type cell = Cell(5, 5, 5, 90, 90, 90);
    // U = 0.01 A^2: beta = 2 pi^2 U / a^2.
    const float beta = float(2 * M_PI * M_PI * 0.01 / 25 * 1e4);
    std::ostringstream out;
    Write_Thermal_Ellipsoid(out, cell, {beta, beta, beta, 0, 0, 0});
    const std::string s = out.str();
    for (double l : Numbers_After(s, "Orth. syst.)\n", 3)) EXPECT_NEAR(l, 0.01, 1e-5);
    EXPECT_NE(s.find("Uequiv(A**2):   0.0100\n"), std::string::npos) << s;
    // The value is formatted 6 wide here but 8 wide by the writer, so the three blanks in the
    // marker are one literal blank and two of padding.
    EXPECT_NE(s.find("Bequiv(A**2):   " + LTCX_Format::Fmt_F(8 * M_PI * M_PI * 0.01, 6, 4)), std::string::npos) << s;
    for (double r : Numbers_After(s, "Angles with A, B, C\n", 3)) EXPECT_NEAR(r, 0.1, 1e-4);
}

TEST(Thermal_Ellipsoid, PrincipalValuesInOblique) {
    // A Cartesian tensor with principal values 0.005, 0.012, 0.031 along
    // rotated axes, in a monoclinic and a triclinic cell.
    const double c = std::cos(0.4), s = std::sin(0.4);
    // The product of two rotations, hence orthogonal: its columns are the principal axes, and Q L
    // Q^T has exactly the values of L as eigenvalues.
    const double Q[3][3] = {{c, -s, 0}, {s * 0.8, c * 0.8, -0.6}, {s * 0.6, c * 0.6, 0.8}};
    const double L[3] = {0.005, 0.012, 0.031};
    double U[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) U[i][j] += Q[i][k] * L[k] * Q[j][k];
    // The betas differ between the two cells but describe the same Cartesian tensor, so both
    // listings must give the same three values.
    for (const Cell_Type& cell : {Cell(7.1f, 9.3f, 6.2f, 90, 104.5f, 90), Cell(6.3f, 7.7f, 8.9f, 81, 97, 112)}) {
        std::ostringstream out;
        Write_Thermal_Ellipsoid(out, cell, Betas_Of(cell, U));
        std::vector<double> l = Numbers_After(out.str(), "Orth. syst.)\n", 3);
        // Sorted to match the ascending L, so the test does not depend on the order in which the
        // eigenvalues are listed.
        std::sort(l.begin(), l.end());
        ASSERT_EQ(l.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(l[std::size_t(k)], L[k], 2e-5) << out.str();
    }
}

TEST(Thermal_Ellipsoid, NonPositiveAndUnconvergedTensors) {
    const Cell_Type cell = Cell(5, 5, 5, 90, 90, 90);
    // The beta of U = 1 A^2 in this cell, about 7895.7, so 0.01f * u stands for a principal value
    // of 0.01 A^2.
    const float u = float(2 * M_PI * M_PI / 25 * 1e4);
    struct Case {
        std::array<float, 6> betas;
        int messages;
    };
    // The message comes once for each negative eigenvalue: one in the first case, two in the
    // second.
    for (const Case& k : {Case{{0.01f * u, 0.01f * u, -0.01f * u, 0, 0, 0}, 1},
                          Case{{0.01f * u, -0.01f * u, -0.01f * u, 0, 0, 0}, 2}}) {
        std::ostringstream out;
        Write_Thermal_Ellipsoid(out, cell, k.betas);
        const std::string s = out.str();
        int n = 0;
        for (std::size_t p = s.find("non-positive"); p != std::string::npos; p = s.find("non-positive", p + 1)) ++n;
        EXPECT_EQ(n, k.messages) << s;
        // Uequiv and Bequiv are still written for such a tensor; only the table of R.M.S. values
        // and angles is left out.
        EXPECT_NE(s.find("Bequiv"), std::string::npos);
        EXPECT_EQ(s.find("R.M.S."), std::string::npos);
    }
    std::ostringstream out;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Write_Thermal_Ellipsoid(out, cell, {nan, 1, 1, 0.5f, 0, 0});
    // The whole output is compared, which also proves that no eigenvalue table or Uequiv line
    // follows the message.
    EXPECT_EQ(out.str(), "\n   -> Diagonalization of U not converged: no ellipsoid\n");
}

}  // namespace
}  // namespace Korvel
