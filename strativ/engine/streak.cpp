// Intensity along streaks of reciprocal space: each step of l integrated on
// its rod (steps in parallel, each thread with the rod's terms prepared
// once), then the instrumental pseudo-Voigt in 2theta over every pair of
// points of a streak.
#include <omp.h>

#include <cmath>
#include <ostream>
#include <sstream>

#include "math/fixed_format.hpp"
#include "math/pseudo_voigt.hpp"
#include "math/threads.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// The streak tables hold Max_Spectrum points, point 1 at index 0.
void Size_Tables(Engine_Storage& e) {
    // The tables only grow here, so values from an earlier run stay until a streak overwrites its
    // own entries.
    if (e.raw_spectrum.size() < std::size_t(Max_Spectrum)) e.raw_spectrum.resize(std::size_t(Max_Spectrum), 0.0);
    if (e.streak_2theta.size() < std::size_t(Max_Spectrum)) e.streak_2theta.resize(std::size_t(Max_Spectrum), 0.0f);
    if (e.broad_spectrum.size() < std::size_t(Max_Spectrum)) e.broad_spectrum.resize(std::size_t(Max_Spectrum), 0.0);
}

}  // namespace

// Fills raw_spectrum and streak_2theta from entry streak_start on, streak by streak. ok is only
// ever set to false here, so the caller must pass it in as true. A failure returns at once and
// leaves the streaks already stored in place.
void INTEGRATE_STREAK(Strativ_Job& job, L_Integrator integrator, bool& ok) {
    const STACK_MODEL& m = job.model;
    const Calc_Settings& c = job.calc;
    Engine_Storage& e = job.engine;
    std::ostream& out = job.Console();
    Size_Tables(e);
    // sin(theta) is lambda * sqrt(Q2) / 2, so Q2 above 4 / lambda^2 has no scattering angle. With
    // lambda = 2 the limit is 1.
    const double limit = 4.0 / (m.lambda * m.lambda);
    std::vector<double> value;
    // One char per step rather than vector<bool>: that type packs its flags into shared bits, and
    // threads writing neighbouring steps would race.
    std::vector<char> step_ok;
    std::vector<std::string> messages;
    // The work areas outlive the streak loop, so a later streak reuses them and only adds more if
    // it runs on more threads.
    std::vector<std::unique_ptr<Point_Work>> works;
    for (int g = 0; g < c.n_streaks; ++g) {
        const std::size_t G = std::size_t(g);
        const int h = c.h_streak[G], k = c.k_streak[G];
        const double l0 = c.l0_streak[G], l1 = c.l1_streak[G];
        double dl = c.dl_streak[G];
        if (l0 == l1) {
            out << " => Illegal input: l0 equals l1\n"
                << " => ERROR encountered in streak integration at l = " << Fmt_F(l0, 10, 5) << '\n';
            ok = false;
            return;
        }
        // A zero step would divide by zero in the point count below. The substitute cuts the range
        // into 500 steps: l0 = 0 and l1 = 5 give dl = 0.01 and 501 points.
        if (dl == 0.0) {
            dl = (l1 - l0) / 500.0;
            out << " => Illegal zero value of dl entered\n"
                << " => A value of " << Fmt_F(dl, 10, 5) << " is assumed\n";
        } else if ((l1 > l0 && dl < 0.0) || (l0 > l1 && dl > 0.0)) {
            // The sign of dl must follow the direction from l0 to l1, or the point count below
            // would come out negative or too small.
            out << (l1 > l0 ? " => l1 is greater than l0. +ve dl assumed\n" : " => l0 is greater than l1. -ve dl assumed\n");
            dl = -dl;
        }
        if (m.rad_type == Electron && h == 0 && k == 0 && l0 * l1 <= 0.0)
            out << " => Cannot scan the origin with electron radiation\n => Origin will be skipped.\n";
        // Only the two ends are tested, and only a message results. The streak is still
        // integrated, which is why the arcsine further down is clamped.
        for (const double l : {l0, l1})
            if (Q2(m, h, k, l) > limit)
                out << ' ' << Fmt_I(h, 3) << Fmt_I(k, 3) << Fmt_F(l, 10, 5) << " exceeds 180 degree scattering angle!\n";

        // Both ends count as points: l0 = 0, l1 = 1, dl = 0.1 gives 11. Rounding rather than
        // truncating keeps that 11 when the quotient falls just below 10. The last point
        // integrates from l1 to l1 + dl.
        const long n = std::lround((l1 - l0) / dl + 1.0);
        if (n < 1) continue;
        const int first = c.streak_start[G];
        // first counts from 1, so the last entry used is first + n - 1. The test comes before the
        // parallel region because the storing loop below does no bounds check.
        if (first < 1 || long(first) + n - 1 > Max_Spectrum) {
            out << " => ERROR: streak " << g + 1 << " has more points than the " << Max_Spectrum
                << " that can be calculated\n";
            ok = false;
            return;
        }
        const std::size_t N = std::size_t(n);
        value.assign(N, 0.0);
        step_ok.assign(N, 1);
        messages.assign(N, std::string());
        const long work = n * 20000L;  // an adaptive integration of a step
        const int threads = work >= LTCX_Threads::Min_Parallel_Work ? LTCX_Threads::Threads_For(work) : 1;
        while (int(works.size()) < threads) works.push_back(std::make_unique<Point_Work>());
#pragma omp parallel num_threads(threads) if (threads > 1)
        {
            // A team never has more threads than were requested, so the thread number is always a
            // valid index into works.
            Point_Work& w = *works[std::size_t(omp_get_thread_num())];
            std::ostringstream text;
            // Messages go to a stream private to the thread and are kept per step, so the serial
            // loop can print them in order of l. The stream dies with the parallel region, so
            // w.out has to be set anew for the next streak.
            w.out = &text;
            // These terms depend on h and k alone and hold for the whole rod. They live in the
            // thread's own work area, so they must be ready there before its first call of the
            // integrator.
            INPLANE_ATOM_PHASES(job, w, h, k);
            INPLANE_TRANS_MATRIX(job, w, h, k);
#pragma omp for schedule(dynamic, 8)
            for (long j = 0; j < n; ++j) {
                text.str(std::string());
                // l comes from the index, not from a running sum, so it is the same whichever
                // thread takes the step and no rounding error builds up.
                const double l = l0 + double(j) * dl;
                bool here = true;
                value[std::size_t(j)] = integrator(job, w, h, k, l, l + dl, here);
                step_ok[std::size_t(j)] = here;
                messages[std::size_t(j)] = text.str();
            }
        }
        // Back in one thread, the steps are taken in order, so the first failing l is the one
        // reported. The points before it are already stored.
        for (std::size_t j = 0; j < N; ++j) {
            out << messages[j];
            const double l = l0 + double(j) * dl;
            if (!step_ok[j]) {
                out << " => ERROR encountered in streak integration at l = " << Fmt_F(l, 10, 5) << '\n';
                ok = false;
                return;
            }
            // The angle belongs to the middle of the step. With lambda = 1.5 and Q2 = 0.25,
            // sin(theta) is 0.375 and 2theta about 44.05 degrees. The clamp to 1 keeps asin from
            // returning NaN beyond the limit.
            const double sin_theta = std::min(1.0, 0.5 * m.lambda * std::sqrt(Q2(m, h, k, l + 0.5 * dl)));
            const double two_theta = 2.0 * std::asin(sin_theta);
            double v = value[j];
            // The polarization factor applies to X-rays only: 1 at 2theta = 0 and one half at 90
            // degrees.
            if (m.rad_type == X_Ray) {
                const double c2 = std::cos(two_theta);
                v *= 0.5 * (1.0 + c2 * c2);
            }
            const std::size_t p = std::size_t(first - 1) + j;
            e.raw_spectrum[p] = v;
            e.streak_2theta[p] = float(two_theta * m.rad2deg);
        }
    }
}

// Integrates the streaks, then spreads their points with the instrumental profile into
// broad_spectrum, or copies them unchanged when unbroaden is set. The raw spectrum is only read by
// the broadening.
void CALC_STREAK(Strativ_Job& job, std::string_view, std::string_view, bool& ok) {
    const STACK_MODEL& m = job.model;
    const Calc_Settings& c = job.calc;
    Engine_Storage& e = job.engine;
    std::ostream& out = job.Console();
    out << " \n";
    INTEGRATE_STREAK(job, c.adapt_quad == 1 ? AGLQ16 : GLQ16, ok);
    Size_Tables(e);
    if (c.unbroaden) {
        e.broad_spectrum = e.raw_spectrum;
        return;
    }
    const int n_points = std::clamp(c.n_points, 0, Max_Spectrum);
    std::fill(e.broad_spectrum.begin(), e.broad_spectrum.begin() + n_points, 0.0);
    const double rad2deg = 180.0 / m.pi;
    // GS is in degrees squared and joins the squared Gaussian width R below. LS is in degrees and
    // joins the Lorentzian width HL. Neither depends on the angle, so the loop only has to divide
    // by the cosine.
    const float GS = float(2.772588722239781 * m.lambda * m.lambda * rad2deg * rad2deg / (m.pi * double(m.Dg) * double(m.Dg)));
    const float LS = float(2.0 * m.lambda * rad2deg / (m.pi * double(m.Dl)));
    std::vector<float> width, eta;
    std::vector<double> source;
    for (int g = 0; g < c.n_streaks; ++g) {
        const int lo = std::max(c.streak_start[std::size_t(g)], 1);
        // The next streak's first point belongs to it: the last streak ends
        // at the last entry, every other one just before the next start.
        const int next = c.streak_start[std::size_t(g) + 1];
        // With starts 1, 102 and a closing entry 202, the first streak covers 1 to 101 and the
        // second, being the last, 102 to 202. streak_start therefore needs n_streaks + 1 entries.
        const int hi = std::min(g + 1 == c.n_streaks ? next : next - 1, Max_Spectrum);
        if (hi < lo) continue;
        const std::size_t n = std::size_t(hi - lo + 1);
        width.assign(n, 0.0f), eta.assign(n, 0.0f), source.assign(n, 0.0);
        const float* tth = e.streak_2theta.data() + (lo - 1);
        for (std::size_t q = 0; q < n; ++q) {
            const double theta = double(tth[q]) * (m.pi / 180.0) / 2.0;
            const float co = float(std::cos(theta)), t = float(std::tan(theta));
            const float R = float(m.u * t * t + m.v * t + m.w + GS / (co * co));
            // The max keeps the square root real. A negative R is still caught, since the tests
            // below look at R itself.
            const float HG = std::sqrt(std::max(R, 0.0f)), HL = m.x * t + LS / co;
            float H = 0.0f, E = 0.0f;
            if (R >= 0.0f && HG + HL > 0.0f) LTCX_Pseudo_Voigt::TCH_Width(HG, HL, H, E);
            // Written as negated comparisons so that a NaN in R or H also ends here.
            if (!(R >= 0.0f) || !(H > 0.0f) || !std::isfinite(H)) {
                out << " ERROR: pseudo-Voigt spread function is complex at 2theta = " << Fmt_F(tth[q], 10, 4)
                    << "\n   u, v, w parameters are illegal." << Input_Where(job, job.extras.profile_line) << '\n';
                ok = false;
                return;
            }
            width[q] = H, eta[q] = E;
            source[q] = e.raw_spectrum[std::size_t(lo - 1) + q];
        }
        // Every target sums its sources in order: the same bits for any
        // thread count. Each point belongs to one streak, so its value is
        // set whole, whatever an earlier evaluation left there.
        const long work = long(n) * long(n) * 30L;
        const int threads = work >= LTCX_Threads::Min_Parallel_Work ? LTCX_Threads::Threads_For(work) : 1;
        double* broad = e.broad_spectrum.data() + (lo - 1);
        const long count = long(n);
#pragma omp parallel for num_threads(threads) if (threads > 1) schedule(static)
        for (long p = 0; p < count; ++p) {
            double sum = 0.0;
            for (std::size_t q = 0; q < n; ++q) {
                // The profile has the width and shape of the source point q, not of the target p,
                // so both were worked out once per source above.
                const float par[2] = {width[q], eta[q]};
                sum += double(LTCX_Pseudo_Voigt::Pseudovoigt_Function(tth[p] - tth[q], par)) * source[q];
            }
            broad[p] = sum;
        }
    }
}

}  // namespace Strativ
