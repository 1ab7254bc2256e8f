#include "math/jacobi3.hpp"

#include <algorithm>
#include <cmath>

namespace LTCX_Math_3D {

using LTCX_Error::Set_Error;

void Matrix_Inverse(const Mat3<float>& a, Mat3<float>& b, int& ierr) {
    Init_Err_Math3D();
    ierr = 0;
    b = Adjugate(a);
    const float det = a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0];
    if (std::abs(det) < 1.0e-20f) {
        ierr = 1;
        Set_Error(ERR_Math3D, ERR_Math3D_Mess, "Singular Matrix: inversion imposible");
        return;
    }
    for (auto& row : b)
        for (auto& x : row) x /= det;
}

void Matrix_DiagEigen(const Mat3<float>& a, Vec3<float>& v, Mat3<float>& c) {
    constexpr float Converged = 1.0e-7f;
    constexpr int Max_Sweeps = 50;
    constexpr float Half_Turn = 0.70710677f;  // cos and sin of 45 degrees
    Init_Err_Math3D();

    // Symmetric work copy of the upper triangle.
    Mat3<float> w;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) w[i][j] = w[j][i] = a[i][j];
    c = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    float prev = w[0][0] * w[0][0] + w[1][1] * w[1][1] + w[2][2] * w[2][2];
    // Below 1e-7 a difference or an off-diagonal element counts as zero; for
    // matrices smaller than unity (displacement tensors of 0.01 A^2 and less)
    // the limit shrinks with them, or their eigenvectors would keep errors of
    // 1e-7 over their size.
    float size = 0.0f;
    for (const auto& row : w)
        for (float x : row) size = std::max(size, std::abs(x));
    const float small = 1.0e-7f * std::min(1.0f, size);

    static constexpr int Pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool converged = false;
    for (int sweep = 1; sweep <= Max_Sweeps && !converged; ++sweep) {
        for (const auto& pq : Pairs) {
            const int p = pq[0], q = pq[1];
            const float d = w[p][p] - w[q][q];
            float co, si;
            if (std::abs(d) <= small) {
                co = si = Half_Turn;
            } else if (std::abs(w[p][q]) <= small) {
                w[p][q] = w[q][p] = 0.0f;
                continue;
            } else {
                const float g = 2.0f * w[p][q] * std::abs(d) / d;
                const float r = std::sqrt(d * d + g * g);
                co = std::sqrt((std::abs(d) / r + 1.0f) * 0.5f);
                si = g / (r * 2.0f * co);
            }
            // R = [[co, si], [si, -co]] in rows and columns p, q; R is its own inverse.
            for (int i = 0; i < 3; ++i) {
                const float cp = c[i][p], cq = c[i][q];
                c[i][p] = co * cp + si * cq;
                c[i][q] = si * cp - co * cq;
                const float wp = w[i][p], wq = w[i][q];
                w[i][p] = co * wp + si * wq;
                w[i][q] = si * wp - co * wq;
            }
            for (int j = 0; j < 3; ++j) {
                const float wp = w[p][j], wq = w[q][j];
                w[p][j] = co * wp + si * wq;
                w[q][j] = si * wp - co * wq;
            }
            w[p][q] = w[q][p] = 0.0f;
        }
        const float sum = w[0][0] * w[0][0] + w[1][1] * w[1][1] + w[2][2] * w[2][2];
        // The zero matrix is diagonal already (its ratio prev/sum is 0/0).
        const bool zero = sum == 0.0f && w[0][1] == 0.0f && w[0][2] == 0.0f && w[1][2] == 0.0f;
        if (zero || 1.0f - prev / sum <= Converged) {
            converged = true;
        } else if (sweep == Max_Sweeps) {
            Set_Error(ERR_Math3D, ERR_Math3D_Mess, " Convergence not reached in diagonalization ");
        } else {
            prev = sum;
        }
    }
    v = {w[0][0], w[1][1], w[2][2]};
}

}  // namespace LTCX_Math_3D
