// The instrumental broadening of the powder spectrum: GOSPEC brings the
// unbroadened spectrum up to date, finds the cut-off of the origin peak, and
// PV convolves the spectrum with the pseudo-Voigt of the instrument (and
// its second wavelength) into broad_spectrum.
#include <cmath>
#include <omp.h>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/pseudo_voigt.hpp"
#include "math/threads.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

using LTCX_Format::Fmt_G;

namespace {

// The unbroadened pattern stands for the broadened one when there is no
// instrument function.
void Copy_Raw(Strativ_Job& job) {
    Engine_Storage& e = job.engine;
    e.broad_spectrum.assign(std::size_t(Max_Spectrum), 0.0);
    const int N = std::min(job.calc.n_points, int(e.raw_spectrum.size()));
    for (int i = 0; i < N; ++i) e.broad_spectrum[std::size_t(i)] = e.raw_spectrum[std::size_t(i)];
}

}  // namespace

void PV(Strativ_Job& job, double& cut_off, bool& ok) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    const Calc_Settings& c = job.calc;
    std::ostream& out = job.Console();
    if (m.u == 0.0 && m.v == 0.0 && m.w == 0.0) {
        out << "  pseudo-Voigt parameters are zero in PV()\n"
            << "  pseudo-Voigt instrumental broadening not added\n";
        Copy_Raw(job);
        return;
    }
    if (cut_off < 0.0 || cut_off >= c.th2_max) {
        out << "  PV: Cut-off angle " << Fmt_G(cut_off, 12, 5) << " is out of bounds. Angle reset to zero.\n";
        cut_off = 0.0;
    }
    const int n_low = int(cut_off / 2.0 / c.d_theta) + 1;
    const int N = std::min(c.n_points, Max_Spectrum);
    e.broad_spectrum.assign(std::size_t(Max_Spectrum), 0.0);
    if (N < n_low) return;
    if (e.raw_spectrum.size() < std::size_t(N)) e.raw_spectrum.resize(std::size_t(Max_Spectrum), 0.0);

    const float step = float(2.0 * c.d_theta * m.rad2deg);
    const float lam = float(m.lambda);
    const float CG = float(m.lambda * 2.7725887 * m.lambda * m.rad2deg * m.rad2deg);
    const float DG = float(m.pi * double(m.Dg) * double(m.Dg));
    const float CL = float(m.rad2deg * 2.0 * m.lambda / m.pi);
    const float theta_min = float(c.th2_min / 2.0);
    const float dlam = float(m.lambda2) - lam;  // signed: lambda2 above lambda lies at higher angle
    const bool two = m.lambda2 != 0.0;
    const float ratio = float(m.ratio);

    // Per source point: A, the two weights, the source value, the shift, H.
    const int count = N - n_low + 1;
    const std::size_t size = std::size_t(count);
    std::vector<float> A(size), G(size), L(size), S(size), D(size), H(size);
    int sources = count;
    for (int q = 0; q < count; ++q) {
        const int i = n_low + q;
        const double theta = double(theta_min) + i * c.d_theta;
        const float t = float(std::tan(theta)), co = float(std::cos(theta));
        const float HL = t * m.x + CL / (co * m.Dl);
        const float R = float((double(float(m.u)) * t + double(float(m.v))) * t + (CG / (DG * co * co) + float(m.w)));
        const float HG = std::sqrt(std::max(R, 0.0f));
        float h = 0.0f, eta = 0.0f;
        if (R >= 0.0f) LTCX_Pseudo_Voigt::TCH_Width(HG, HL, h, eta);
        // A width beyond single precision (a size of 0, a u the fit drove
        // out of range) spreads nothing anywhere: no profile to add.
        if (R < 0.0f || !(h * h > 0.0f) || !std::isfinite(h * h)) {
            out << " ERROR: pseudo-Voigt spread function is complex at theta = " << Fmt_G(theta, 12, 5) << '\n'
                << "   u, v, w parameters are illegal." << Input_Where(job, job.extras.profile_line) << '\n'
                << "   pseudo-Voigt instrumental broadening not added\n";
            ok = false;
            sources = q;
            break;
        }
        A[std::size_t(q)] = (step / h) * (step / h);
        L[std::size_t(q)] = (2.0f * eta / float(m.pi)) * step / h;
        G[std::size_t(q)] = std::sqrt(2.7725887f / float(m.pi)) * (1.0f - eta) * step / h;
        S[std::size_t(q)] = float(e.raw_spectrum[std::size_t(i - 1)]);
        D[std::size_t(q)] = float(-2.0 * m.rad2deg * double(t) * double(dlam) / m.lambda);
        H[std::size_t(q)] = h;
    }
    if (!ok) return;
    // Every target sums its sources in increasing order: the bits of the
    // source-by-source loop, for any thread count. Beyond `reach` points
    // from its source every Gaussian term is below the single-precision
    // range (the exponential there is 0), so only the Lorentzian is formed.
    int reach = 0;
    for (int q = 0; q < sources; ++q) {
        const std::size_t Q = std::size_t(q);
        const double k1 = std::sqrt(104.0 / 2.7725887 / double(A[Q]));
        const double k2 = two ? (6.125 * double(H[Q]) + std::fabs(double(D[Q]))) / double(step) : 0.0;
        // The window never reaches beyond the pattern (k1 is huge for a
        // very wide peak, and no int).
        reach = std::max(reach, int(std::min(std::ceil(std::max(k1, k2)), double(count))) + 2);
    }
    const long work = long(count) * long(sources) * (two ? 12L : 6L);
    const int threads = work >= LTCX_Threads::Min_Parallel_Work ? LTCX_Threads::Threads_For(work) : 1;
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        std::vector<float> term(static_cast<std::size_t>(sources));
#pragma omp for schedule(static)
        for (int tq = 0; tq < count; ++tq) {
            const int lo = std::max(0, tq - reach), hi = std::min(sources, tq + reach + 1);
            auto far = [&](int from, int to) {
                for (int q = from; q < to; ++q) {
                    const std::size_t Q = std::size_t(q);
                    const float k = float(tq - q);
                    const float x1 = A[Q] * k * k;
                    const float p1 = L[Q] / (4.0f * x1 + 1.0f) * S[Q];
                    if (two) {
                        const float y = (k * step + D[Q]) / H[Q];
                        const float p2 = L[Q] / (4.0f * (y * y) + 1.0f) * S[Q];
                        term[Q] = p1 + p2 * ratio;
                    } else {
                        term[Q] = p1;
                    }
                }
            };
            far(0, lo);
            for (int q = lo; q < hi; ++q) {
                const std::size_t Q = std::size_t(q);
                const float k = float(tq - q);
                const float x1 = A[Q] * k * k;
                float p1 = L[Q] / (4.0f * x1 + 1.0f);
                if (2.7725887f * x1 < 104.0f) p1 = G[Q] * std::exp(-2.7725887f * x1) + p1;
                p1 *= S[Q];
                if (two) {
                    const float y = (k * step + D[Q]) / H[Q];
                    const float x2 = y * y;
                    float p2 = L[Q] / (4.0f * x2 + 1.0f);
                    if (2.7725887f * x2 < 104.0f) p2 = G[Q] * std::exp(-2.7725887f * x2) + p2;
                    p2 *= S[Q];
                    term[Q] = p1 + p2 * ratio;
                } else {
                    term[Q] = p1;
                }
            }
            far(hi, sources);
            double sum = 0.0;
            for (int q = 0; q < sources; ++q) sum += double(term[std::size_t(q)]);
            e.broad_spectrum[std::size_t(n_low + tq - 1)] = sum;
        }
    }
}

void GOSPEC(Strativ_Job& job, std::string_view, std::string_view, bool& ok) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    const Calc_Settings& c = job.calc;
    std::ostream& out = job.Console();
    if (job.refine.refine_structure == 1 || job.refine.n_calc == 0) ok = GETSPC(job);
    if (!ok) return;
    double cut_off = 0.0;
    if (c.th2_min == 0.0 && m.trim_origin) {
        const int last = int((c.th2_max - c.th2_min) / 2.0 / c.d_theta) + 1;
        bool found = false;
        for (int i = 3; i <= std::min(last, int(e.raw_spectrum.size())); ++i)
            if (e.raw_spectrum[std::size_t(i - 1)] > e.raw_spectrum[std::size_t(i - 2)]) {
                cut_off = (i - 1) * c.d_theta;
                found = true;
                break;
            }
        if (!found) out << " No peaks were found in spectrum.\n";
        ok = true;
    }
    switch (m.broadening) {
        case Pseudo_Voigt:
        case Gaussian:
        case Lorentzian:
            PV(job, cut_off, ok);
            break;
        case No_Broadening:
            Copy_Raw(job);
            break;
        default:
            out << " Instrumental broadening type is undefined in GOSPEC.\n";
    }
}

}  // namespace Strativ
