// The displacement ellipsoid of an atom from its refined betas.
#include "exports/thermal_ellipsoid.hpp"

#include <cmath>
#include <string>

#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/jacobi3.hpp"
#include "state/run_state.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;

// Turns six betas into a Cartesian tensor, diagonalises it and prints its axes. The eigenvalues
// give the mean square displacements and the equivalent isotropic factors; their square roots and
// the eigenvectors give the last table. Output stops early in two cases: after a single message
// when the diagonalisation fails, and after Uequiv and Bequiv when an eigenvalue is negative.
// THERMAL_ELLIPSOID runs the same steps with a phase's cell and the run's listing.
void Write_Thermal_Ellipsoid(std::ostream& out, const LTCX_Crystal_Metrics::Cell_Type& cell,
                             const std::array<float, 6>& betas) {
    constexpr double Pi = 3.14159265358979323846;
    const auto& O = cell.Cr_Orth_cel;
    // 1 / (2 pi^2), about 0.05066. The factor 10^4 of the betas stays in the tensor until the
    // eigenvalues are scaled.
    const float f = float(0.5 / Pi / Pi);
    const float b[3][3] = {{betas[0] * f, betas[3] * f, betas[4] * f},
                           {betas[3] * f, betas[1] * f, betas[5] * f},
                           {betas[4] * f, betas[5] * f, betas[2] * f}};
    LTCX_Math::Mat3<float> U{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            // For a cubic cell with a = 5 and a beta of 78.957, b is 4.0 and U is 4.0 * 25 = 100,
            // which the later 0.0001 brings to 0.01 A^2.
            for (int k = 0; k < 3; ++k)
                for (int m = 0; m < 3; ++m) s += O[std::size_t(i)][std::size_t(k)] * b[k][m] * O[std::size_t(j)][std::size_t(m)];
            U[std::size_t(i)][std::size_t(j)] = s;
        }
    LTCX_Math::Vec3<float> l{};
    LTCX_Math::Mat3<float> v{};
    LTCX_Math_3D::Matrix_DiagEigen(U, l, v);
    if (LTCX_Math_3D::ERR_Math3D) {
        // What an unconverged diagonalisation leaves is no ellipsoid.
        out << "\n   -> Diagonalization of U not converged: no ellipsoid\n";
        return;
    }
    // Scaling the tensor does not turn its axes, so only the eigenvalues need the correction.
    for (auto& x : l) x *= 0.0001f;
    out << "\n    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)\n";
    for (int k = 0; k < 3; ++k) {
        std::string line = "     " + Fmt_F(l[std::size_t(k)], 10, 5) + "          ----";
        // Eigenvectors are the columns of v: the component index comes first, the axis k second.
        for (int c = 0; c < 3; ++c) line += " " + Fmt_F(v[std::size_t(c)][std::size_t(k)], 10, 5);
        out << line << '\n';
    }
    bool negative = false;
    float rms[3] = {};
    for (int k = 0; k < 3; ++k) {
        // An eigenvalue of exactly zero passes, with an R.M.S. value of 0; each negative one gets
        // its own message.
        if (l[std::size_t(k)] < 0) {
            out << "\n   -> Matrix U non-positive definite! \n";
            negative = true;
        } else {
            rms[k] = std::sqrt(l[std::size_t(k)]);
        }
    }
    const float ueq = (l[0] + l[1] + l[2]) / 3.0f;
    out << "\n    Isotropic temperature factor Uequiv(A**2): " << Fmt_F(ueq, 8, 4) << '\n';
    out << "    Isotropic temperature factor Bequiv(A**2): " << Fmt_F(8.0 * Pi * Pi * ueq, 8, 4) << "\n\n";
    if (negative) return;
    out << "     R.M.S. in ANGSTROMS ------       Angles with A, B, C\n";
    for (int k = 0; k < 3; ++k) {
        std::string line = "     " + Fmt_F(rms[k], 10, 5) + "          ----";
        for (int j = 0; j < 3; ++j) {
            float c = 0;
            // Column j of O is the cell axis j in Cartesian components; divided by its length it
            // is a unit vector, and its product with eigenvector k is the cosine of the angle
            // between them.
            for (int i = 0; i < 3; ++i)
                c += O[std::size_t(i)][std::size_t(j)] / cell.lengths[std::size_t(j)] * v[std::size_t(i)][std::size_t(k)];
            // Rounding can carry the cosine of parallel axes just past 1, where the arc cosine has
            // no value.
            if (c > 1.0f) c = 1.0f;
            if (c < -1.0f) c = -1.0f;
            line += " " + Fmt_F(LTCX_Math_General::Acosd_sp(c), 10, 3);
        }
        out << line << '\n';
    }
    out << " \n";
}

void THERMAL_ELLIPSOID(Job_State& job, int phase, const std::array<float, 6>& betas) {
    // Phases count from 1, the table from 0.
    Write_Thermal_Ellipsoid(job.run.Out(7), job.crystal.phase[std::size_t(phase - 1)].Cell, betas);
}

}  // namespace Korvel
