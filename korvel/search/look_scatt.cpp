/*
 * Fits a sum of up to five terms a exp(-b s^2), the fifth without decay, to a tabulated curve and
 * stores the coefficients with a species. The driver at the end loads the table first, because the
 * number of points decides how many coefficients and terms take part in every later step. The
 * minimiser then works on the coefficient vector in place, and its line search gets value and
 * slope at each trial point from the objective and the gradient, which share one model function.
 * The fit runs in double precision; the coefficients are rounded to float when stored.
 */
#include "search/look_scatt.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/element_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"

namespace Korvel {

// The checks come before the first write, so a rejected table leaves the previous one intact. The
// abscissae are kept squared because the model and its gradient need nothing else of them.
bool Look_Scatt::Set_Table(std::span<const double> s, std::span<const double> f) {
    if (s.size() != f.size() || s.empty() || s.size() > std::size_t(Max_Points)) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!std::isfinite(s[i]) || !std::isfinite(f[i])) return false;
    n = int(s.size());
    for (int i = 0; i < n; ++i) {
        s2[std::size_t(i)] = s[std::size_t(i)] * s[std::size_t(i)];
        y[std::size_t(i)] = f[std::size_t(i)];
    }
    return true;
}

// x must hold at least Used() entries, since the index tests below compare with that count and not
// with the length of x.
double Look_Scatt::Model(std::span<const double> x, double s2_i) const {
    double m = 0.0;
    const int pairs = Pairs(), used = Used();
    for (int j = 0; j < pairs; ++j) {
        const double a = 2 * j < used ? x[std::size_t(2 * j)] : 0.0;
        // With 3 points there are two pairs but three used entries, so the second pair has no b in
        // x; it gets b = 0 and acts as a constant, just as the fifth pair does.
        const double b = 2 * j + 1 < used && j < 4 ? x[std::size_t(2 * j + 1)] : 0.0;
        m += a * std::exp(-b * s2_i);
    }
    return m;
}

double SCATT_OBJECTIVE(const Look_Scatt& d, std::span<const double> x) {
    double F = 0.0;
    for (int i = 0; i < d.n; ++i) {
        const double r = d.y[std::size_t(i)] - d.Model(x, d.s2[std::size_t(i)]);
        F += r * r;
    }
    return F;
}

void GRAD(const Look_Scatt& d, std::span<const double> x, std::span<double> g) {
    std::fill(g.begin(), g.end(), 0.0);
    std::array<double, Look_Scatt::Max_Points> r{};
    // The residuals depend on the whole model, so they are formed once here and shared by the sums
    // of every pair.
    for (int i = 0; i < d.n; ++i) r[std::size_t(i)] = d.y[std::size_t(i)] - d.Model(x, d.s2[std::size_t(i)]);
    const int pairs = d.Pairs(), used = d.Used();
    // A gradient entry sums over at most 60 points: far below what a thread
    // team pays for, so the loop stays on the calling thread.
    for (int j = 0; j < pairs; ++j) {
        const double a = 2 * j < used ? x[std::size_t(2 * j)] : 0.0;
        const double b = 2 * j + 1 < used && j < 4 ? x[std::size_t(2 * j + 1)] : 0.0;
        double sa = 0.0, sb = 0.0;
        for (int i = 0; i < d.n; ++i) {
            const double e = std::exp(-b * d.s2[std::size_t(i)]);
            sa += r[std::size_t(i)] * e;
            sb += r[std::size_t(i)] * d.s2[std::size_t(i)] * e;
        }
        // With r = y - model, dr/da = -exp(-b s2) but dr/db = +a s2 exp(-b s2), hence the opposite
        // signs of the two entries.
        if (2 * j < used && std::size_t(2 * j) < g.size()) g[std::size_t(2 * j)] = -2.0 * sa;
        if (2 * j + 1 < used && j < 4 && std::size_t(2 * j + 1) < g.size()) g[std::size_t(2 * j + 1)] = 2.0 * a * sb;
    }
}

namespace {

// One trial on the line x + alpha dir; a negative df means the objective still falls as alpha
// grows.
struct Line_Point {
    double alpha = 0, f = 0, df = 0;   // step, objective, directional derivative
};

}  // namespace

void STEEP(const Look_Scatt& d, std::span<double> x, int iterations, int size, std::vector<double>* history) {
    // M is packed with stride N, not Size, so N has to stay fixed for the whole call.
    const int N = std::clamp(size, 0, std::min(int(x.size()), Look_Scatt::Size));
    if (iterations <= 0 || N == 0) return;
    using Vec = std::array<double, Look_Scatt::Size>;
    std::array<double, Look_Scatt::Size * Look_Scatt::Size> M{};
    for (int i = 0; i < N; ++i) M[std::size_t(i) * std::size_t(N) + std::size_t(i)] = 1.0;
    Vec g{}, gn{}, dir{}, xt{}, delta{}, gamma{}, Mg{};
    // Besides returning the point, this leaves the trial coordinates in xt and the gradient in
    // grad; both are overwritten by the next trial.
    auto at = [&](double alpha, Vec& grad) {
        for (int i = 0; i < N; ++i) xt[std::size_t(i)] = x[std::size_t(i)] + alpha * dir[std::size_t(i)];
        GRAD(d, std::span<const double>(xt.data(), std::size_t(N)), std::span<double>(grad.data(), std::size_t(N)));
        double df = 0.0;
        for (int i = 0; i < N; ++i) df += grad[std::size_t(i)] * dir[std::size_t(i)];
        return Line_Point{alpha, SCATT_OBJECTIVE(d, std::span<const double>(xt.data(), std::size_t(N))), df};
    };
    double F = SCATT_OBJECTIVE(d, std::span<const double>(x.data(), std::size_t(N)));
    GRAD(d, std::span<const double>(x.data(), std::size_t(N)), std::span<double>(g.data(), std::size_t(N)));
    if (history) history->push_back(F);
    for (int it = 0; it < iterations; ++it) {
        // d = -M g, and g^T M g.
        double gMg = 0.0;
        for (int i = 0; i < N; ++i) {
            double s = 0.0;
            for (int k = 0; k < N; ++k) s += M[std::size_t(i) * std::size_t(N) + std::size_t(k)] * g[std::size_t(k)];
            dir[std::size_t(i)] = -s;
            gMg += g[std::size_t(i)] * s;
        }
        // Written as a negation so that a NaN also ends the iterations, leaving x at the last
        // accepted point.
        if (!(gMg > 0.0) || !std::isfinite(gMg)) break;   // at a stationary point, or M lost its definiteness
        const Line_Point p0{0.0, F, -gMg};
        // The first trial: the step to F = 0 on a quadratic, at most 1.
        double alpha = std::min(1.0, std::fabs(2.0 * F / gMg));
        Line_Point lo = p0, hi = at(alpha, gn);
        // Bracket: lengthen the step while the objective still falls downhill.
        for (int k = 0; k < 20 && hi.df < 0.0 && hi.f < lo.f; ++k) {
            lo = hi;
            hi = at(hi.alpha * 2.0, gn);
        }
        // Davidon's cubic interpolation inside [lo, hi].
        Line_Point best = lo.f <= hi.f ? lo : hi;
        for (int k = 0; k < 12; ++k) {
            const double h = hi.alpha - lo.alpha;
            if (!(h > 0.0)) break;
            // For F = (alpha - 1)^2 on [0, 4], f is 1 and 9 and df is -2 and 6: z = -2, w = 4, t =
            // 1 - 12/16 = 0.25, which gives alpha = 1, the exact minimum.
            const double z = 3.0 * (lo.f - hi.f) / h + lo.df + hi.df;
            const double w2 = z * z - lo.df * hi.df;
            double t = 0.5;
            if (w2 >= 0.0) {
                const double w = std::sqrt(w2);
                const double den = hi.df - lo.df + 2.0 * w;
                if (den != 0.0) t = 1.0 - (hi.df + w - z) / den;
            }
            // Staying 5% away from both ends makes the bracket shrink at every pass, even when the
            // cubic points at an end.
            t = std::clamp(std::isfinite(t) ? t : 0.5, 0.05, 0.95);
            const Line_Point c = at(lo.alpha + t * h, gn);
            if (c.f < best.f) best = c;
            if (std::fabs(c.df) <= 1e-3 * std::fabs(p0.df)) break;
            // A rising slope or a value above lo puts a minimum before c, so c becomes the upper
            // end.
            if (c.df > 0.0 || c.f > lo.f) hi = c;
            else lo = c;
        }
        if (!(best.f < F) || best.alpha == 0.0) break;   // no lower point along d
        // The last trial need not be the best one, so the best step is evaluated again to bring xt
        // and gn in line with it.
        const Line_Point acc = at(best.alpha, gn);
        for (int i = 0; i < N; ++i) {
            delta[std::size_t(i)] = xt[std::size_t(i)] - x[std::size_t(i)];
            gamma[std::size_t(i)] = gn[std::size_t(i)] - g[std::size_t(i)];
            x[std::size_t(i)] = xt[std::size_t(i)];
        }
        F = acc.f;
        g = gn;
        if (history) history->push_back(F);
        // M <- M + dd^T/(d^T gamma) - (M gamma)(M gamma)^T/(gamma^T M gamma).
        double dg = 0.0, gMgam = 0.0;
        for (int i = 0; i < N; ++i) {
            double s = 0.0;
            for (int k = 0; k < N; ++k) s += M[std::size_t(i) * std::size_t(N) + std::size_t(k)] * gamma[std::size_t(k)];
            Mg[std::size_t(i)] = s;
            dg += delta[std::size_t(i)] * gamma[std::size_t(i)];
            gMgam += gamma[std::size_t(i)] * s;
        }
        if (!(dg > 0.0) || !(gMgam > 0.0)) continue;   // the update would spoil M: keep it
        // After this update M gamma equals delta, so M acts as the inverse curvature along the
        // step just taken.
        for (int i = 0; i < N; ++i)
            for (int k = 0; k < N; ++k)
                M[std::size_t(i) * std::size_t(N) + std::size_t(k)] +=
                    delta[std::size_t(i)] * delta[std::size_t(k)] / dg - Mg[std::size_t(i)] * Mg[std::size_t(k)] / gMgam;
    }
}

bool FIT_SCATT_TABLE(Job_State& job, int pattern, int species, std::span<const double> s, std::span<const double> f) {
    if (pattern < 1 || pattern > int(job.formf.pattern.size()) || species < 1 || species > N_SPE) return false;
    Look_Scatt d;
    if (!d.Set_Table(s, f)) return false;
    std::array<double, Look_Scatt::Size> x{};
    // Entries past Used() stay zero: 5 points start from 1, 2, 3, 4, 5, 0, ...
    for (int k = 1; k <= d.Used(); ++k) x[std::size_t(k - 1)] = double(k);
    STEEP(d, x, 3, Look_Scatt::Size);
    // Keeps the second amplitude from being stored as zero, also for one or two points, where it
    // takes no part in the fit.
    if (std::fabs(x[2]) <= 1.0e-10) x[2] = -1.0e-6;
    Species_Entry& e = job.formf.Species(species, pattern);
    for (int k = 0; k < 9; ++k) e.FFV[std::size_t(k)] = float(x[std::size_t(k)]);
    // At s = 0 every exponential is 1, so f(0) is the sum of the amplitudes and the constant.
    e.FFV[9] = float(x[0] + x[2] + x[4] + x[6] + x[8]);
    // The table's values beyond the coefficients go; the atomic number of
    // the species' label takes its place, as for a species of coefficients.
    std::fill(e.FFV.begin() + 10, e.FFV.end(), 0.0f);
    std::string element;
    int z = 0;
    LTCX_Element_Tables::Get_Element_Z(e.SYMB, element, z);
    e.FFV[10] = float(z);
    e.NFF = 0;
    return true;
}

}  // namespace Korvel
