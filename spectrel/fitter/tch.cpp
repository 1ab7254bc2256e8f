// The TCH relations between a pseudo-Voigt (H, eta) and the Gaussian and
// Lorentzian widths of its Voigt, solved by Brent's bracketing root finder;
// and the profile simulation of a constant-wavelength job on a fine grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/pseudo_voigt.hpp"
#include "spectrel/fitter/fitter.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;

namespace {
constexpr double Pi = 3.14159265358979323846;
constexpr float Deg_To_Rad = 0.017453292f;
}  // namespace

// In double, so that eta = 1 has its root at q = 1 within the root finder's
// zero (in single precision the cubic at 1 misses 1 by one unit).
float feta(const Tch_State& t, float q) {
    // At q = 0 the value is eta and at q = 1 it is eta - 1 (0.11116 - 0.47719 + 1.36603 = 1), so
    // an eta from 0 to 1 has its root inside the searched range.
    const double x = q;
    return float(double(t.eta) - ((0.11116 * x - 0.47719) * x + 1.36603) * x);
}

// H and HL must be in the state before a search calls this; the eta that TCH_Width works out is
// dropped, as only the width is matched.
float fgau(const Tch_State& t, float hg) {
    float h = 0.0f, eta = 0.0f;
    LTCX_Pseudo_Voigt::TCH_Width(hg, t.HL, h, eta);
    return t.H - h;
}

// b is the best estimate, a the one before it and c the end across the root. Each turn tries an
// interpolated step and falls back on halving the bracket. A value comes back even when bracketed
// is false, so the caller has to test the flag.
float Brent_Root(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed) {
    constexpr double Eps = 3.0e-8;
    double a = x1, b = x2, c = x2, d = 0.0, e = 0.0;
    double fa = f(x1), fb = f(x2);
    // An end within the search's own zero is a root.
    bracketed = std::fabs(fa) < Eps || std::fabs(fb) < Eps || !((fa > 0.0 && fb > 0.0) || (fa < 0.0 && fb < 0.0));
    double fc = fb;
    for (int iter = 0; iter < 100; ++iter) {
        // When b and c lie on the same side of the root, c goes back to a. c starts equal to b, so
        // a bracketed search normally passes here on its first turn.
        if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
            c = a, fc = fa;
            d = e = b - a;
        }
        // The end with the smaller residual becomes b, the value that is returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b, b = c, c = a;
            fa = fb, fb = fc, fc = fa;
        }
        // With tol = 1e-6 and b = 0.5 this is 3e-8 + 5e-7 = 5.3e-7.
        const double tol1 = 2.0 * Eps * std::fabs(b) + 0.5 * tol;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) < tol1 || std::fabs(fb) < Eps) return float(b);
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p = 0.0, q = 0.0;
            // With a and c equal there are two distinct points, enough for a secant step; with
            // three the step is inverse quadratic.
            if (std::fabs(a - c) < Eps) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            // The step p / q is taken if it stays within three quarters of the way to c and is
            // under half of the step before last; otherwise the bracket is halved.
            if (2.0 * p < std::min(3.0 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm, e = d;
            }
        } else {
            d = xm, e = d;
        }
        a = b, fa = fb;
        // A move of at least tol1 towards c keeps the search from stalling on steps too small to
        // matter.
        b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
        fb = f(float(b));
    }
    return float(b);
}

// Each call overwrites the bracketed flag in the session.
float zbrent(Session& s, const std::function<float(float)>& f, float x1, float x2, float tol) {
    bool bracketed = true;
    const float root = Brent_Root(f, x1, x2, tol, bracketed);
    s.fitter.tch.bracketed = bracketed;
    // Only the outcome is reported: the loaded-file state stays as it is.
    if (!bracketed) Box(s, " Wrong values to apply T.C.H. formulae !!", "Spectrel message: ");
    return root;
}

// First q = HL / H is found from eta, then HG as the Gaussian width that restores H with that HL.
// For eta = 1, q = 1 and HL = h, which leaves HG near 0. hg and hl are written on failure too.
bool Tch_Split(Session& s, float h, float eta, float& hg, float& hl) {
    Tch_State& t = s.fitter.tch;
    t.H = h, t.eta = eta;
    t.q = zbrent(s, [&t](float q) { return feta(t, q); }, 0.0f, 1.0f, 1.0e-6f);
    // Saved here because the second search overwrites the flag.
    bool ok = t.bracketed;
    // fgau reads HL, so it is stored before the search for HG.
    t.HL = t.q * h;
    t.HG = zbrent(s, [&t](float g) { return fgau(t, g); }, 0.0f, h, 1.0e-6f);
    ok = ok && t.bracketed;
    t.bracketed = ok;
    hg = t.HG, hl = t.HL;
    return ok;
}

float Beta_Gauss(float hg) { return hg * 0.5f * float(std::sqrt(Pi / std::log(2.0))); }
float Beta_Lorentz(float hl) { return hl * float(Pi / 2.0); }
// The two limits agree with the functions above: eta = 1 gives 1.5708 h and eta = 0 gives about
// 1.0645 h.
float Beta_Pseudo_Voigt(float h, float eta) {
    return float(0.5 * Pi * h / (eta + (1.0 - eta) * std::sqrt(Pi * std::log(2.0))));
}

// k counts from 1 and p from 0, so p[k - 1] is the peak's position, p[k] its intensity, p[k + 1]
// its width shift and p[k + 2] its mixing shift.
float calcul_fwhm(const Cw_Diffraction_Pv& m, float x, int k) {
    const std::vector<float>& p = m.vs.pv;
    const float th = 0.5f * x * Deg_To_Rad;
    const float t = std::tan(th);
    return std::sqrt((p[3] * t + p[4]) * t + p[5]) + p[6] / std::cos(th) + p[std::size_t(k + 1)];
}

float calcul_eta(const Cw_Diffraction_Pv& m, float x, int k) {
    const std::vector<float>& p = m.vs.pv;
    return p[7] + p[8] * x + p[std::size_t(k + 2)];
}

float calcul_pv_function(const Cw_Diffraction_Pv& m, float x, int k, float h, float eta) {
    const std::array<float, 2> par{h, eta};
    return LTCX_Pseudo_Voigt::Pseudovoigt_Function(x - m.vs.pv[std::size_t(k - 1)], par);
}

namespace {
// The first parameter (from 1) of peak j (from 1).
int Peak_Start(const Cw_Diffraction_Pv& m, int j) { return Cw_Globals + m.nb_bg + 4 * (j - 1) + 1; }
constexpr int Max_Simulation_Points = 1000000;
}  // namespace

int determination_nombre_de_points(const Cw_Diffraction_Pv& m) {
    float hmin = 999999.0f;
    for (int j = 1; j <= m.nb_peaks; ++j) {
        const int k = Peak_Start(m, j);
        // A NaN width leaves hmin as it was, since std::min keeps its first argument when the
        // comparison is false.
        hmin = std::min(hmin, calcul_fwhm(m, m.vs.pv[std::size_t(k - 1)], k));
    }
    // A width that is no positive number would give no usable grid: the
    // grid then keeps its bounds.
    const double n = hmin > 0.0f && std::isfinite(hmin) ? 20.0 * std::nearbyint((m.Ang_fin - m.Ang_init) / hmin) : 2.0;
    // A range of 100 with a narrowest width of 0.1 gives 20000 points. Clamping in double comes
    // before the cast, so a huge count cannot overflow int, and the minimum of 2 keeps n - 1 above
    // zero for the step.
    return int(std::clamp(n, 2.0, double(Max_Simulation_Points)));
}

bool cwl_profile_simulation(Session& s) {
    const Cw_Diffraction_Pv& m = s.fitter.cw;
    const std::filesystem::path dir = LTCX_Files::To_Path(s.st.working_directory);
    const int npeak = m.nb_peaks;
    const bool each = npeak > 1;
    LTCX_Files::Output_File som(dir / "profile.som");
    std::vector<std::unique_ptr<LTCX_Files::Output_File>> sims;
    auto fail = [&s](const LTCX_Files::Output_File& f) {
        Box(s, "! Error writing the " + f.Target().string() + " file: " + f.Error(), "Spectrel message: ");
        return false;
    };
    if (!som) return fail(som);
    if (each)
        for (int j = 1; j <= npeak; ++j) {
            sims.push_back(std::make_unique<LTCX_Files::Output_File>(dir / ("profile_" + std::to_string(j) + ".sim")));
            if (!*sims.back()) return fail(*sims.back());
        }
    const int n = determination_nombre_de_points(m);
    const float step = (m.Ang_fin - m.Ang_init) / float(n - 1);
    for (int i = 1; i <= n; ++i) {
        // Computed from i instead of by repeated addition, so rounding errors do not pile up along
        // the grid.
        const float x = m.Ang_init + step * float(i - 1);
        const float b = backa_cwl(m, x);
        float sum = 0.0f;
        for (int j = 1; j <= npeak; ++j) {
            const int k = Peak_Start(m, j);
            const float h = calcul_fwhm(m, x, k), eta = calcul_eta(m, x, k);
            const float c = m.vs.pv[std::size_t(k)] * calcul_pv_function(m, x, k, h, eta);
            sum += c;
            // A peak's own file holds the background plus that peak alone; profile.som holds the
            // background plus the sum.
            if (each) sims[std::size_t(j - 1)]->Stream() << Fmt_F(x, 15, 5) << Fmt_F(b + c, 15, 5) << '\n';
        }
        som.Stream() << Fmt_F(x, 15, 5) << Fmt_F(b + sum, 15, 5) << '\n';
    }
    // The list is refilled as files are committed, so after a failure it names just those that
    // succeeded. profile.som is committed last but put first.
    s.fitter.simulation_files.clear();
    for (auto& f : sims) {
        if (!f->Commit()) return fail(*f);
        s.fitter.simulation_files.push_back(f->Target().string());
    }
    if (!som.Commit()) return fail(som);
    s.fitter.simulation_files.insert(s.fitter.simulation_files.begin(), som.Target().string());
    return true;
}

}  // namespace Spectrel
