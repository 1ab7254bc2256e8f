// The background of each cycle and the background of a point.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/point_kernels.hpp"
#include "math/degrees.hpp"
#include "math/sorting.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using namespace Cycle_Access;

namespace {

// Coefficients Bck_0 .. Bck_(count - 1) of pattern n.
template <std::size_t N>
std::array<float, N> Coefficients(const Job_State& job, int n, int first_global = 14) {
    std::array<float, N> c{};
    for (std::size_t k = 0; k < N; ++k) c[k] = Global(job, first_global + int(k), n);
    return c;
}

bool Is_Chebyshev(const Pattern_Entry& pf) { return pf.Nba == 5 && pf.Nba_Sign == -1; }
bool Is_Cosine(const Pattern_Entry& pf) { return pf.Nba == 4 && pf.Nba_Sign == -1; }
bool Has_Debye(const Pattern_Entry& pf) { return pf.Nba == 1 && pf.Nba_Sign == -1; }

// Background points in use: the pattern's Nba positions and, when the last
// does not reach past THMAX, the extension point at THMAX.
int Points_Used(const Pattern_Entry& pf) {
    const int nb = std::clamp(pf.Nba, 0, IBACP);
    if (nb == 0) return 0;
    return pf.Bkg_Pos[std::size_t(nb - 1)] - pf.Thmax <= 0.0f && nb < IBACP ? nb + 1 : nb;
}
float Bkg_Position(const Pattern_Entry& pf, int j) {
    const int nb = std::clamp(pf.Nba, 0, IBACP);
    return j <= nb ? pf.Bkg_Pos[std::size_t(j - 1)] : pf.Thmax;
}
float Bkg_Height(const Job_State& job, int n, int j) {
    const int nb = std::clamp(job.patt.pattern[std::size_t(n - 1)].Nba, 0, IBACP);
    return Global(job, Global_Slot::Bck_0 - 1 + std::min(j, nb), n);
}

// Interval j (1-based, the points j and j + 1) holding x: the last j with
// position(j) < x, at least 1 and at most used - 1.
int Interval(const Pattern_Entry& pf, int used, float x) {
    int lo = 1, hi = used;   // position(lo) < x <= position(hi) once narrowed
    if (!(Bkg_Position(pf, 1) < x)) return 1;
    if (Bkg_Position(pf, used) < x) return used - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (Bkg_Position(pf, mid) < x) lo = mid;
        else hi = mid;
    }
    return lo;
}

// The refined background points interpolated by the pattern library, with
// room for the extension point at THMAX when the table has space for it;
// the extension takes the height of the last point, written back every
// cycle.
void Interpolated_Background(Job_State& job, int n, float* bk, const float* txv, int npts) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const int nb = std::clamp(pf.Nba, 0, IBACP);
    if (nb == 0 || npts <= 0) return;
    const std::size_t room = std::size_t(std::min(nb + 1, IBACP));
    std::vector<float> pos(pf.Bkg_Pos.begin(), pf.Bkg_Pos.begin() + room), height(room, 0.0f);
    for (int j = 1; j <= nb; ++j) height[std::size_t(j - 1)] = Bkg_Height(job, n, j);
    LTCX_Diffraction_Patterns::Interpolate_Background_Points(
        {std::span<const float>(txv, std::size_t(npts)), npts, pf.Thmin, pf.Thmax, pf.Step, Const_Step(job, n)},
        height, pos, nb, std::span<float>(bk, std::size_t(npts)));
    if (Points_Used(pf) > nb) Global(job, Global_Slot::Bck(nb), n) = height[std::size_t(nb)];
}

// Every slot below 0 or above ymax set to 0 (a NaN stays), in vector
// lanes: the whole column, whatever its rows hold.
void Zero_Outside(float* v, std::size_t n, float ymax) {
#pragma omp simd
    for (std::size_t i = 0; i < n; ++i) v[i] = ((v[i] < 0.0f) | (v[i] > ymax)) ? 0.0f : v[i];
}

// T_1 .. T_23 of the Chebyshev background at x.
constexpr int Chebyshev_Terms_Count = 23;
void Chebyshev_Terms(const Pattern_Entry& pf, float x, float* terms) {
    const float t = std::clamp(2.0f * (x - 0.5f * (pf.Thmin + pf.Thmax)) / (pf.Thmax - pf.Thmin), -1.0f, 1.0f);
    const float phi = std::acos(t);
    for (int j = 1; j <= Chebyshev_Terms_Count; ++j) terms[j - 1] = std::cos(float(j) * phi);
}

}  // namespace

bool Prepare_Background_Terms(Job_State& job, int n, bool deferred) {
    const Pattern_Entry& pf = Pattern(job, n);
    Point_Pass_Room& room = job.cycle.room;
    if (!(Cycle(job, n).BKG_ANALYTIC && !pf.Bkg_Refined && Is_Chebyshev(pf))) return false;
    const int npts = std::min<int>(Npts(job, n), int(job.work.point.TXV.extent[0]));
    if (npts <= 0) return false;
    const float* const txv = Column(job.work.point.TXV, n);
    if (room.terms_pattern == n && room.terms_min == pf.Thmin && room.terms_max == pf.Thmax &&
        room.terms_x.size() == std::size_t(npts) && std::equal(txv, txv + npts, room.terms_x.begin()))
        return false;
    room.terms_pattern = 0;
    room.terms_x.assign(txv, txv + npts);
    room.terms.resize(std::size_t(npts) * Chebyshev_Terms_Count);
    room.terms_min = pf.Thmin;
    room.terms_max = pf.Thmax;
    room.terms_pattern = n;
    if (!deferred) Fill_Background_Terms(job, n, 0, npts);
    return deferred;
}

void Fill_Background_Terms(Job_State& job, int n, int i0, int i1) {
    const Pattern_Entry& pf = Pattern(job, n);
    Point_Pass_Room& room = job.cycle.room;
    const float* const x = room.terms_x.data();
    float* const terms = room.terms.data();
    for (int i = std::max(i0, 0); i < std::min<int>(i1, int(room.terms_x.size())); ++i)
        Chebyshev_Terms(pf, x[i], terms + std::size_t(i) * Chebyshev_Terms_Count);
}

float Debye_Q(const Job_State& job, int n, float x) {
    const Pattern_Entry& pf = Pattern(job, n);
    switch (pf.Uni) {
        case 0: return pf.Lambda1 != 0.0f ? 12.566371f * std::sin(x / 114.59156f) / pf.Lambda1 : 0.0f;
        case 1: return x != 0.0f ? 6.2831853f * pf.Dtt1_Eff / x : 0.0f;
        case 2: return pf.Dtt1_Eff != 0.0f ? 6.2831853f * x / pf.Dtt1_Eff : 0.0f;
        case 3: return x;
        case 4: return 6.2831853f * x;   // x is 1/d
        default: return 0.0f;
    }
}

void CYCLE_BACKGROUND(Job_State& job, int n) {
    const Pattern_Entry& pf = Pattern(job, n);
    const int npts = std::min<int>(Npts(job, n), int(job.work.point.BK.extent[0]));
    if (npts <= 0) return;
    float* const bk = Column(job.work.point.BK, n);
    const float* const txv = Column(job.work.point.TXV, n);
    const std::span<const float> x(txv, std::size_t(npts));
    const std::span<float> out(bk, std::size_t(npts));
    bool debye = false;
    if (pf.Bkg_Refined) {
        Interpolated_Background(job, n, bk, txv, npts);
        debye = Has_Debye(pf);
    } else if (Is_Chebyshev(pf)) {
        const auto c = Coefficients<24>(job, n);
        Chebyshev_Background(x, pf.Thmin, pf.Thmax, c, out);
    } else if (Is_Cosine(pf)) {
        const auto c = Coefficients<18>(job, n);
        Cosine_Background(x, pf.Uni == 1 && pf.Thmax != 0.0f ? 180.0f / pf.Thmax : 1.0f, c, out);
    } else {
        // The polynomial and its derivatives both take x at least 0.1.
        std::vector<float> xc(x.begin(), x.end());
        for (float& v : xc) v = std::max(0.1f, v);
        const auto c = Coefficients<12>(job, n);
        Polynomial_Background(xc, pf.Bkpos, c, out);
        debye = Has_Debye(pf);
    }
    if (debye) {
        const auto a = Coefficients<6>(job, n, 26), r = Coefficients<6>(job, n, 32);
        for (int i = 0; i < npts; ++i) {
            const float q = Debye_Q(job, n, txv[i]);
            if (!(q > 0.0f)) continue;
            float add = 0.0f;
            for (std::size_t k = 0; k < 6; ++k) {
                const float u = q * r[k];
                add += u != 0.0f ? a[k] * std::sin(u) / u : a[k];   // sin(u)/u -> 1
            }
            bk[i] += add;
        }
    }
    if ((pf.MORE == 2 || pf.MORE == 3) && pf.Nadd_Back > 0) {
        const auto& add = job.setup.add_back;
        const int nadd = std::min({pf.Nadd_Back, 10, add.max_profiles});
        if (add.npatt >= n)
            for (int m = 1; m <= nadd; ++m) {
                const float coef = Global(job, Global_Slot::Bck_Profile(m), n);
                for (int i = 1; i <= std::min(npts, add.max_points); ++i) bk[i - 1] += coef * add(i, m, n);
            }
    }
    if (std::abs(pf.Job) < 2) {
        // Counted before the cut: a background below 0 on a large share of
        // the pattern is a model that cannot be right, which the cut hides.
        int negative = 0;
        for (int i = 0; i < npts; ++i)
            if (bk[i] < 0.0f && !pf.Excluded(txv[i])) ++negative;
        Cycle(job, n).Negative_Background = negative;
        const float ymax = job.data.pattern[std::size_t(n - 1)].YMAX;
        Zero_Outside(bk, job.work.point.BK.extent[0], ymax);
    }
}

bool Background_Is_Column(const Job_State& job, int n) {
    const Pattern_Entry& pf = Pattern(job, n);
    return !(pf.Nba == 1 && pf.Nba_Sign == 1) || Npts(job, n) < 2;
}

float BACKGROUND_AT_POINT(const Job_State& job, int i, int n) {
    const float* bk = Column(job.work.point.BK, n);
    const Pattern_Entry& pf = Pattern(job, n);
    const int npts = Npts(job, n);
    if (Background_Is_Column(job, n)) return bk[i - 1];
    // The file's values as read, where kept: BK then holds their transform.
    if (const auto& raw = job.setup.pattern[std::size_t(n - 1)].File_Background; raw.size() >= std::size_t(npts))
        bk = raw.data();
    const float* const txv = Column(job.work.point.TXV, n);
    const float g14 = Global(job, Global_Slot::Bck_0, n), g15 = Global(job, Global_Slot::Bck(1), n),
                g16 = Global(job, Global_Slot::Bck(2), n), g17 = Global(job, Global_Slot::Bck(3), n);
    const float x = txv[i - 1];
    const float xp = (1.0f + g16) * x + g17;
    float r = 1.0f;
    if (Const_Step(job, n)) {
        r = pf.Step != 0.0f ? (xp - pf.Thmin) / pf.Step + 1.0f : float(i);
    } else if (i >= 2) {
        r = x != pf.Thmin ? 1.0f + float(i - 1) * (xp - pf.Thmin) / (x - pf.Thmin) : float(i);
    }
    const float rc = std::clamp(r, 1.0f, float(npts - 1));   // the end intervals extrapolate
    const int j = std::clamp(int(rc), 1, npts - 1);
    return (bk[j - 1] + (bk[j] - bk[j - 1]) * (r - float(j))) * g14 + g15;
}

void FILE_BACKGROUND(Job_State& job, int n) {
    const int npts = std::min<int>(Npts(job, n), int(job.work.point.BK.extent[0]));
    if (Background_Is_Column(job, n) || job.setup.pattern[std::size_t(n - 1)].File_Background.size() < std::size_t(npts))
        return;
    float* const bk = Column(job.work.point.BK, n);
    // Each point's value reads only the file's values, never BK itself.
    for (int i = 1; i <= npts; ++i) bk[i - 1] = BACKGROUND_AT_POINT(job, i, n);
}

void Background_Derivatives(const Job_State& job, int i, int n, float x, std::span<float> deriv) {
    const Pattern_Entry& pf = Pattern(job, n);
    const Cycle_Pattern& cp = Cycle(job, n);
    const auto add = [&](int g, float v) {
        const int num = Global_Number(job, g, n);
        if (num > 0 && std::size_t(num) <= deriv.size()) deriv[std::size_t(num - 1)] += v;
    };
    if (cp.BKG_ANALYTIC && !pf.Bkg_Refined) {
        add(14, 1.0f);
        if (Is_Cosine(pf)) {
            const float f = pf.Uni == 1 && pf.Thmax != 0.0f ? 180.0f / pf.Thmax : 1.0f;
            for (int j = 1; j <= 17; ++j) add(14 + j, LTCX_Math_General::Cosd_sp(f * x * float(j)));
        } else if (Is_Chebyshev(pf)) {
            const Point_Pass_Room& room = job.cycle.room;
            const std::size_t at = std::size_t(i - 1);
            std::array<float, Chebyshev_Terms_Count> own;
            const float* terms = own.data();
            if (room.terms_pattern == n && room.terms_min == pf.Thmin && room.terms_max == pf.Thmax && i >= 1 &&
                at < room.terms_x.size() && room.terms_x[at] == x)
                terms = room.terms.data() + at * Chebyshev_Terms_Count;
            else
                Chebyshev_Terms(pf, x, own.data());
            for (int j = 1; j <= Chebyshev_Terms_Count; ++j) add(14 + j, terms[j - 1]);
        } else {
            const float xc = std::max(0.1f, x);
            const float t = xc / pf.Bkpos - 1.0f;
            float tp = 1.0f;
            for (int j = 1; j <= 8; ++j) add(14 + j, tp *= t);
            add(23, 1.0f / xc);
            add(24, 1.0f / (xc * xc));
            add(25, 1.0f / (xc * xc * xc));
            if (Has_Debye(pf)) {
                const float q = Debye_Q(job, n, x);
                if (q > 0.0f)
                    for (int u = 1; u <= 6; ++u) {
                        const float a = Global(job, 25 + u, n), r = Global(job, 31 + u, n);
                        const float rq = r * q;
                        if (rq == 0.0f) {
                            add(25 + u, 1.0f);   // the limit of sin(rq)/(rq); its r derivative is 0
                            continue;
                        }
                        add(25 + u, std::sin(rq) / rq);
                        add(31 + u, a * (rq * std::cos(rq) - std::sin(rq)) / (rq * r));
                    }
            }
        }
    } else if (cp.BKG_ANALYTIC && pf.Bkg_Refined) {
        const int used = Points_Used(pf);
        if (used >= 2) {
            // Each point finds its own interval, whatever the order of the points.
            const int j = std::clamp(x <= Bkg_Position(pf, 1) ? 1 : Interval(pf, used, x), 1, used - 1);
            const float p0 = Bkg_Position(pf, j), p1 = Bkg_Position(pf, j + 1);
            float f = std::fabs(p1 - p0) > 1.0e-4f ? (x - p0) / (p1 - p0) : 0.0f;
            f = std::clamp(f, 0.0f, 1.0f);
            // The extension point at THMAX takes the height of the last
            // point: on its interval the last height moves the whole line.
            if (j == std::clamp(pf.Nba, 0, IBACP) && used > j) {
                add(13 + j, 1.0f);
            } else {
                add(13 + j, 1.0f - f);
                add(14 + j, f);
            }
        }
    }
    if (cp.BKG_FROM_FILE) {
        const int npts = Npts(job, n);
        const float g14 = Global(job, Global_Slot::Bck_0, n), g15 = Global(job, Global_Slot::Bck(1), n);
        // The slope from the neighbour above (below at the last point).
        const int i2 = i < npts ? i + 1 : i - 1;
        const float* const txv = Column(job.work.point.TXV, n);
        const float b0 = BACKGROUND_AT_POINT(job, i, n);
        const float b1 = i2 >= 1 ? BACKGROUND_AT_POINT(job, i2, n) : b0;
        const float dx = i2 >= 1 ? txv[i2 - 1] - txv[i - 1] : 0.0f;
        if (g14 != 0.0f) add(14, (b0 - g15) / g14);
        add(15, 1.0f);
        // b0, b1 already carry g14: the slope of g14 B(x') is (b1 - b0)/dx.
        const float slope = dx != 0.0f ? (b1 - b0) / dx : 0.0f;
        add(16, x * slope);
        add(17, slope);
    }
    if ((pf.MORE == 2 || pf.MORE == 3) && pf.Nadd_Back > 0) {
        const auto& ab = job.setup.add_back;
        if (ab.npatt >= n && i <= ab.max_points)
            for (int u = 1; u <= std::min(pf.Nadd_Back, ab.max_profiles); ++u) add(390 + u, ab(i, u, n));
    }
}

}  // namespace Korvel
