// IRF_INTERPOLATE and IRF_SHIFT_INTERPOLATE: the instrumental widths of one
// reflection from its pattern's resolution file. They run for every
// reflection while the lists are built: no allocation, no error state.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "resolution/pseudo_voigt.hpp"
#include "resolution/resolution.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

// The rows of a column usable for a look-up (a column shorter than N_List
// is never read past its end).
int Rows(const Irf_Entry& e, const std::vector<float>& column) {
    return std::min({e.N_List, int(e.List_X.size()), int(column.size())});
}

// The look-up rule of every table: row 1 below its first x, the last row at
// or above its last x, else linear interpolation in the first interval
// i, i+1 with x(i) <= s < x(i+1). That interval always ends at the first
// row j >= 2 with x(j) > s (every row before it is at or below s), so one
// comparison per row finds it, for any order of the rows. Gives the 0-based
// rows i, j and the fraction f towards j; false for an empty table or an s
// that compares with nothing (NaN).
struct Bracket {
    int i = 0, j = 0;
    float f = 0.0f;
};

bool Find_Bracket(const float* x, int n, float s, Bracket& b) {
    if (n <= 0) return false;
    if (s < x[0]) {
        b = {0, 0, 0.0f};
        return true;
    }
    if (s >= x[n - 1]) {
        b = {n - 1, n - 1, 0.0f};
        return true;
    }
    if (!(s >= x[0])) return false;
    // Blocks of 16 rows tested without a branch each, so the scan runs on
    // vector compares; the row is then found inside the block.
    constexpr int Block = 16;
    int j = 1;
    for (; j + Block <= n; j += Block) {
        int above = 0;
#pragma omp simd reduction(| : above)
        for (int k = 0; k < Block; ++k) above |= int(x[j + k] > s);
        if (above) break;
    }
    while (j < n - 1 && !(x[j] > s)) ++j;
    b = {j - 1, j, (s - x[j - 1]) / (x[j] - x[j - 1])};
    return true;
}

inline float Lerp(const std::vector<float>& y, const Bracket& b) {
    return y[std::size_t(b.i)] + (y[std::size_t(b.j)] - y[std::size_t(b.i)]) * b.f;
}

// The slot of a reflection in the per-reflection tables; false outside them.
bool Slot(const Work_Array<float>& a, int pattern, int reflection, std::size_t& k) {
    if (reflection < 1 || pattern < 1 || std::size_t(reflection) > a.extent[0] ||
        std::size_t(pattern) > a.extent[1])
        return false;
    k = std::size_t(reflection - 1) + a.extent[0] * std::size_t(pattern - 1);
    return k < a.size();
}

}  // namespace

Irf_Widths Irf_Widths_At(const Irf_Entry& e, int res, int wavelength, float s, float t2, float t, float c) {
    const std::size_t w = wavelength == 2 ? 1 : 0;
    const float U = e.U_inst[w], V = e.V_inst[w], W = e.W_inst[w];
    const float X = e.X_inst[w], Y = e.Y_inst[w], Z = e.Z_inst[w];
    Irf_Widths r;
    switch (res) {
        case 1:
            r.ggi = U * t2 + V * t + W;
            r.cci = X * t + Y / c + Z;
            break;
        case 2:
            r.ggi = U * t2 + V * t + W;
            r.cci = (X * s + Y) * s + Z;
            break;
        case 3:
            r.ggi = (U * s + V) * s + W;
            r.cci = (X * s + Y) * s + Z;
            break;
        case -1: {
            // A negative quadratic has no width: taken as 0, not as NaN.
            const float fwhm = std::sqrt(std::max(0.0f, U * t2 + V * t + W));
            float hg = 0.0f, hl = 0.0f;
            PV_TO_VOIGT_WIDTHS(fwhm, X + Y * s, hg, hl);
            r.ggi = hg * hg;
            r.cci = hl;
            break;
        }
        case 4:
        case 8: {
            const int n = std::min(Rows(e, e.List_Sig2), Rows(e, e.List_Gam));
            Bracket b;
            if (!Find_Bracket(e.List_X.data(), n, s, b)) return r;
            // The Gaussian half width is interpolated, then squared.
            const float g = Lerp(e.List_Sig2, b);
            r.ggi = g * g;
            r.cci = Lerp(e.List_Gam, b);
            r.written = true;
            if (res == 8 && Rows(e, e.List_SL) >= n && Rows(e, e.List_DL) >= n) {
                r.sl = Lerp(e.List_SL, b);
                r.dl = Lerp(e.List_DL, b);
                r.asymmetry = true;
            }
            return r;
        }
        default: return r;
    }
    r.written = true;
    if (e.Has_Asym && !e.List_SL.empty() && !e.List_DL.empty()) {
        r.sl = e.List_SL[0];
        r.dl = e.List_DL[0];
        r.asymmetry = true;
    }
    return r;
}

void IRF_INTERPOLATE(Job_State& job, int pattern, int wavelength, int reflection, float s, float t2, float t,
                     float c) {
    Reflection_Arrays& refl = job.work.refl;
    std::size_t k = 0;
    if (pattern > job.npatt || !Slot(refl.GGI, pattern, reflection, k) || k >= refl.CCI.size()) return;
    const Irf_Entry& e = job.irf.pattern[std::size_t(pattern - 1)];
    const int res = job.patt.pattern[std::size_t(pattern - 1)].Res;
    const Irf_Widths r = Irf_Widths_At(e, res, wavelength, s, t2, t, c);
    if (!r.written) return;
    refl.GGI(k) = r.ggi;
    refl.CCI(k) = r.cci;
    if (r.asymmetry && k < refl.SL_I.size() && k < refl.DL_I.size()) {
        refl.SL_I(k) = r.sl;
        refl.DL_I(k) = r.dl;
    }
}

void IRF_SHIFT_INTERPOLATE(Job_State& job, int pattern, int reflection, float d) {
    Reflection_Arrays& refl = job.work.refl;
    std::size_t k = 0;
    if (pattern > job.npatt || !Slot(refl.GGI, pattern, reflection, k)) return;
    const Irf_Entry& e = job.irf.pattern[std::size_t(pattern - 1)];
    const float* x = e.List_X.data();
    // The three lists share the d column: one search serves all that have
    // the same number of rows.
    Bracket b;
    int found_rows = -1;
    auto bracket = [&](int n) {
        if (n != found_rows) {
            if (!Find_Bracket(x, n, d, b)) return false;
            found_rows = n;
        }
        return true;
    };
    if (e.Has_SigGam_List && bracket(std::min(Rows(e, e.List_Sig2), Rows(e, e.List_Gam)))) {
        // sigma^2 is tabulated as such: interpolated, not squared.
        refl.GGI(k) = Lerp(e.List_Sig2, b);
        refl.CCI(k) = Lerp(e.List_Gam, b);
    }
    if (e.Has_AlfBet_List && bracket(std::min(Rows(e, e.List_Alf), Rows(e, e.List_Bet)))) {
        refl.ALFI(k) = Lerp(e.List_Alf, b);
        refl.BETI(k) = Lerp(e.List_Bet, b);
    }
    if (e.Has_Shift_List && bracket(Rows(e, e.List_Shift))) refl.SL_I(k) = Lerp(e.List_Shift, b);
}

}  // namespace Korvel
