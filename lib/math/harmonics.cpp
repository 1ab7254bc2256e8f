/*
 * Evaluates real spherical harmonics, and fixed combinations of them that share one l, at a
 * direction given as a vector or as angles. A harmonic is the product of a Legendre value, a
 * cosine or sine of m times the azimuth, and a norm; the cubic functions look up a row of terms in
 * the data tables and sum such harmonics. These evaluators keep no state and answer an invalid
 * index with 0, so a caller cannot tell it from a true zero. Only pikout_lj_cubic, which supplies
 * (l, j) pairs for the cubic functions, reports through the module's error state.
 */
#include "math/harmonics.hpp"

#include <cmath>
#include <numbers>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/harmonics_data.hpp"

namespace LTCX_Harmonic_Functions {

namespace {

// (2l + 1) (l - m)! / (l + m)!, formed by successive division.
double Factorial_Ratio(int l, int m) {
    // Needs 0 <= m <= l. The divisors are the factors of (l + m)! that (l - m)! lacks: l = 2, m =
    // 1 gives 5 / 2 / 3 = 0.8333, and m = 0 skips the loop.
    double ratio = 2.0 * l + 1.0;
    for (int i = l - m + 1; i <= l + m; ++i) ratio /= i;
    return ratio;
}

// The first fitting row wins. A row with j = 0 accepts whatever j is asked for, a row with 1 needs
// exactly 1, and a row with 2 takes every other value. Null means no row fits, which callers must
// test.
const Data::Cubic_Combination* Find_Cubic(int l, int j) {
    for (int r = 0; r < Data::Cubic_Table_Rows; ++r) {
        const auto& row = Data::Cubic_Table[r];
        if (row.l != l) continue;
        if (row.j == 0) return &row;
        if (row.j == 1 && j == 1) return &row;
        if (row.j == 2 && j != 1) return &row;
    }
    return nullptr;
}

}  // namespace

float Legendre_Plm(int l, int m, float x) {
    if (m < 0 || m > l || std::fabs(x) > 1.0f) return 0.0f;
    float pmm = 1.0f;
    if (m > 0) {
        // The factored form keeps precision near |x| = 1, where 1 - x * x would cancel.
        const float root = std::sqrt((1.0f - x) * (1.0f + x));
        // Builds P(m, m), the start of the recurrence; the sign flips at each step, so m = 2 gives
        // +3 * root * root.
        for (int i = 1; i <= m; ++i) pmm = -pmm * root * static_cast<float>(2 * i - 1);
    }
    if (l == m) return pmm;
    float pmm1 = x * static_cast<float>(2 * m + 1) * pmm;
    if (l == m + 1) return pmm1;
    float pll = 0.0f;
    // Raises the degree at fixed m from the two previous values. For l = 2, m = 0, x = 0.5: (0.5 *
    // 3 * 0.5 - 1 * 1) / 2 = -0.125.
    for (int ll = m + 2; ll <= l; ++ll) {
        pll = (x * static_cast<float>(2 * ll - 1) * pmm1 - static_cast<float>(ll + m - 1) * pmm) /
              static_cast<float>(ll - m);
        pmm = pmm1;
        pmm1 = pll;
    }
    return pll;
}

float Real_Harmonic_Ylmp(int l, int m, int p, const LTCX_Math::Vec3<float>& u) {
    // Out-of-range orders give 0 (the factorial ratio would divide by zero).
    if (l < 0 || m < 0 || m > l) return 0.0f;
    // The sine part of m = 0 vanishes for every l, l = 0 included.
    if (l == 0) return p >= 1 ? 0.28209478f : 0.0f;
    float x = u[0], y = u[1], z = u[2];
    const float s = x * x + y * y + z * z;
    if (std::fabs(s - 1.0f) > 2.0e-5f) {
        if (s <= 1.0e-5f) return 0.0f;
        const float r = 1.0f / std::sqrt(s);
        x *= r;
        y *= r;
        z *= r;
    }
    // Close to the z axis the azimuth is ill-defined, so it is set to 0 instead of being taken
    // from tiny x and y.
    const float phi =
        (std::fabs(1.0f - z) < 1.0e-5f || std::fabs(z + 1.0f) < 1.0e-5f) ? 0.0f : std::atan2(y, x);
    const float arg = static_cast<float>(m) * phi;
    const float t = p >= 1 ? std::cos(arg) : std::sin(arg);
    const float plm = Legendre_Plm(l, m, z);
    // The ratio is kept in double because it shrinks quickly as m grows. The sign of the Legendre
    // value carries through: l = 1, m = 1, p = 1 along +x gives -1 * sqrt(1.5 / 2) / 1.77245 =
    // -0.4886.
    const double ratio = Factorial_Ratio(l, m);
    const double norm =
        m > 0 ? std::sqrt(ratio / 2.0) / 1.7724539041519165 : std::sqrt(ratio) / 3.544907808303833;
    return static_cast<float>(static_cast<double>(t * plm) * norm);
}

// Theta is measured from the z axis and phi about it. No normalisation or pole test is needed
// here, since the cosine is already within -1 to 1 and phi is given directly.
float Real_Harmonic_Ylmp_Angles(int l, int m, int p, float theta, float phi) {
    if (l < 0 || m < 0 || m > l) return 0.0f;
    constexpr double to_rad = std::numbers::pi / 180.0;
    const float x = static_cast<float>(std::cos(theta * to_rad));
    const double arg = m * static_cast<double>(phi) * to_rad;
    const float t = static_cast<float>(p >= 1 ? std::cos(arg) : std::sin(arg));
    const float plm = Legendre_Plm(l, m, x);
    const double ratio = Factorial_Ratio(l, m);
    const double norm =
        m > 0 ? std::sqrt(ratio / (2.0 * std::numbers::pi)) : std::sqrt(ratio / (4.0 * std::numbers::pi));
    return static_cast<float>(static_cast<double>(t * plm) * norm);
}

float Density_Harmonic_Ylmp(int l, int m, int p, const LTCX_Math::Vec3<float>& u) {
    // The limit of 10 guards the table lookup below, so it must change together with the table's
    // size.
    if (l < 0 || m < 0 || l > 10 || m > 10 || m > l) return 0.0f;
    // Every cosine part (p >= 1) reads the cosine column.
    const int column = p >= 1 ? 0 : 1;
    return static_cast<float>(static_cast<double>(Real_Harmonic_Ylmp(l, m, p, u)) *
                              Data::Density_Norm_Table[l][m][column]);
}

float Cubic_Harmonic_Vec(int l, int j, const LTCX_Math::Vec3<float>& u) {
    const Data::Cubic_Combination* k = Find_Cubic(l, j);
    if (!k) return 0.0f;
    float sum = 0.0f;
    for (int t = 0; t < k->nterms; ++t)
        sum += k->terms[t].c * Real_Harmonic_Ylmp(l, k->terms[t].m, k->terms[t].p, u);
    return sum;
}

float Cubic_Harmonic_Angles(int l, int j, float theta, float phi) {
    // This list is applied before the lookup, so a new table row for another l would reach
    // Cubic_Harmonic_Vec but not this function.
    if (l != 0 && l != 3 && l != 4 && !(l >= 6 && l <= 10)) return 0.0f;
    const Data::Cubic_Combination* k = Find_Cubic(l, j);
    if (!k) return 0.0f;
    float sum = 0.0f;
    for (int t = 0; t < k->nterms; ++t)
        sum += k->terms[t].c * Real_Harmonic_Ylmp_Angles(l, k->terms[t].m, k->terms[t].p, theta, phi);
    return sum;
}

void pikout_lj_cubic(std::string_view group, LTCX_Math::Matrix<int>& lj, int& nlj, std::ostream* lun) {
    Init_Err_Harmonics();
    const Data::Cubic_Group* found = nullptr;
    for (const auto& g : Data::Cubic_Groups)
        if (LTCX_Text::Trimmed(group) == g.group) found = &g;
    if (!found) {
        LTCX_Error::Set_Error(ERR_Harmonics, ERR_Harmonics_Mess,
                              " Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
        return;
    }
    const auto count = static_cast<std::size_t>(found->count);
    // Sizing waits until the group is known, so a failed lookup leaves an empty matrix empty. A
    // matrix with just one zero dimension is not resized and fails the next test.
    if (lj.rows() == 0 && lj.cols() == 0) lj.resize(2, count);
    if (lj.rows() != 2 || lj.cols() < count) {
        LTCX_Error::Set_Error(ERR_Harmonics, ERR_Harmonics_Mess,
                              " Array lj too small for the cubic harmonics in pikout_lj_cubic");
        return;
    }
    // Written only after both checks have passed. Columns of a wider lj beyond this count keep
    // their old contents, so readers must stop at nlj.
    nlj = found->count;
    for (std::size_t k = 0; k < count; ++k) {
        lj(0, k) = found->lj[k][0];
        lj(1, k) = found->lj[k][1];
    }
    if (lun) {
        *lun << " => Allowed cubic harmonics for point group < " << found->schoenflies << ", " << found->group
             << " >\n";
        *lun << found->count_line << '\n';
        std::string pairs;
        for (std::size_t k = 0; k < count; ++k)
            pairs +=
                "  (" + LTCX_Format::Fmt_I(found->lj[k][0], 3) + LTCX_Format::Fmt_I(found->lj[k][1], 3) + ")";
        *lun << pairs << '\n';
    }
}

}  // namespace LTCX_Harmonic_Functions
