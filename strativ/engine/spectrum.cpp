// The unbroadened powder spectrum: every rod (h, k) of the wedge followed
// along l between the crossings of successive grid angles, its intervals
// integrated, weighted by the angle factor and the rod multiplicity, and
// added to the spectrum (spread by the lateral shape of finite layers).
// Rods run in parallel, each into its own list of additions, which are
// then applied in rod order: the spectrum has the same bits for any thread
// count.
#include <cmath>
#include <omp.h>
#include <memory>
#include <ostream>
#include <sstream>

#include "math/fixed_format.hpp"
#include "math/threads.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

// Sums the z shifts around closed loops of layer types whose transitions are present, and sets
// job.engine.l_periodic when the sums are whole multiples of the first one found. GETSPC calls it
// for that flag and for the zero check, and does not use the returned step. ok is only ever set to
// false, so the caller has to start it as true.
double L_STEP(Strativ_Job& job, bool& ok) {
    const STACK_MODEL& m = job.model;
    const Engine_Storage& e = job.engine;
    const int n = m.n_layers;
    bool resonant = true, decided = false;
    double z_step = 0.0, last = 0.0;
    auto present = [&](int from, int to) { return e.trans_present[std::size_t(from)][std::size_t(to)]; };
    auto rz = [&](int from, int to) { return m.R_ij[std::size_t(from)][std::size_t(to)][2]; };
    // A loop of layer types (0-based), closed back to its first.
    auto examine = [&](std::initializer_list<int> loop) {
        // Returning false is kept for a loop whose z shifts add up to zero, which ends L_STEP. A
        // loop with an absent transition, or one met after resonance is lost, returns true and
        // leaves the state as it is.
        if (!resonant) return true;
        const int* v = loop.begin();
        const int len = int(loop.size());
        for (int q = 0; q < len; ++q)
            if (!present(v[q], v[(q + 1) % len])) return true;
        double t = 0.0;
        for (int q = 0; q < len; ++q) t += rz(v[q], v[(q + 1) % len]);
        if (t == 0.0) {
            std::ostream& out = job.Console();
            if (len == 1) {
                out << " L_STEP: Non-physical z-component of stacking vector.\n"
                    << " Rz(" << Fmt_I(v[0] + 1, 2) << "," << Fmt_I(v[0] + 1, 2) << ") = 0.0\n";
            } else {
                out << " L_STEP:Non-physical z-components of stacking vectors\n ";
                for (int q = 0; q < len; ++q)
                    out << (q ? " + Rz(" : "Rz(") << Fmt_I(v[q] + 1, 2) << "," << Fmt_I(v[(q + 1) % len] + 1, 2)
                        << ")";
                out << " = 0.0\n";
            }
            ok = false;
            return false;
        }
        if (z_step == 0.0) {
            z_step = t;
        } else {
            // The first loop sets the unit and later ones must be whole multiples of it to 0.1 %.
            // With z_step = 1.0, t = 2.0 gives r = 2 and passes, while t = 1.5 is 0.5 from the
            // nearest integer against a tolerance of 0.0015 and fails. A negative r also fails, as
            // its tolerance is negative.
            const double r = t / z_step;
            resonant = std::fabs(double(std::lround(r)) - r) <= 0.001 * r;
        }
        last = t;
        decided = true;
        return true;
    };
    for (int i = 0; i < n; ++i)
        if (!examine({i})) return 0.0;
    // Longer loops are tried only while no shorter one has been found, so a single layer type that
    // can follow itself settles the question here.
    if (!decided && n >= 2)
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (!examine({a, b})) return 0.0;
    // Three layer types close in two distinct cyclic orders, and both are needed because the shift
    // from a to b is stored apart from that from b to a.
    if (!decided && n >= 3)
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                for (int c = b + 1; c < n; ++c)
                    if (!examine({a, b, c}) || !examine({a, c, b})) return 0.0;
    // With a held first, the other three layer types have 3! = 6 orders, all listed here.
    if (!decided && n >= 4)
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                for (int c = b + 1; c < n; ++c)
                    for (int d = c + 1; d < n; ++d)
                        if (!examine({a, b, c, d}) || !examine({a, b, d, c}) || !examine({a, c, b, d}) ||
                            !examine({a, c, d, b}) || !examine({a, d, b, c}) || !examine({a, d, c, b}))
                            return 0.0;
    const bool periodic = decided && resonant && last != 0.0;
    job.engine.l_periodic = periodic;
    return periodic ? 1.0 / last : 0.0;
}

// Spreads the value of one interval over the grid points from step.point. Both branches divide by
// the sum of the full profile, including what lies outside points 1 to max, so that part is lost
// from the pattern and not piled up at its ends.
void LATERAL_WIDTH_BROADENING(const Strativ_Job& job, Rod_Sink& sink, const Rod_Step& step, int max,
                              double row_width_const) {
    const int h = step.h, k = step.k, m = step.point;
    const double l0 = step.l0, l1 = step.l1, x = step.value;
    const STACK_MODEL& md = job.model;
    const Engine_Storage& e = job.engine;
    const double d_theta = job.calc.d_theta;
    // Strong intervals of the (0, 0) rod get a one-sided tail that runs only to higher angles,
    // with term n = 1 falling on point m itself. Weaker ones take the symmetric profile below.
    if (h == 0 && k == 0 && x > 10.0 * e.threshold_intensity) {
        double rho = md.diameter_a / md.diameter_b;
        // The ratio is folded to at most 1, so it does not matter which of the two diameters is
        // the larger and the weight 1 - rho cannot be negative.
        if (rho > 1.0) rho = 1.0 / rho;
        const double u = (l0 + l1) * d_theta / (md.lambda * md.cell_c * e.lateral_width_factor * e.lateral_width_factor);
        auto s = [&](double n) {
            const double v = 1.0 / (u * n + 1.0);
            return v * ((1.0 - rho) * v * std::sqrt(n) + rho);
        };
        // Terms inside the pattern one by one; beyond the last point the sum
        // of the terms down to 1e-5 in closed form (Euler-Maclaurin).
        // The terms inside the pattern and 2000 beyond it one by one.
        const int inside = std::max(0, max - m + 1);
        double sum = 0.0;
        int n = 1;
        bool below = false;
        // If the loop ends without a break, n is the first term not yet summed, and the closed
        // form starts exactly there. After a break the sum is complete.
        for (const int direct_end = inside + 2000; n <= direct_end; ++n) {
            const double v = s(n);
            sum += v;
            if (v < 1.0e-5) {
                below = true;
                break;
            }
        }
        // With u = 0 the terms do not decay and there is no cut-off to search for, so only the
        // direct terms count.
        if (!below && u > 0.0) {
            // The first n at which s drops below 1e-5 (s decreases here).
            double lo = n, hi = 2.0 * n;
            while (s(hi) >= 1.0e-5 && hi < 1.0e300) lo = hi, hi *= 2.0;
            // Bisection over whole numbers, with s(lo) at or above 1e-5 and s(hi) below it. Once
            // lo and hi are neighbours the floor gives mid = lo and the inner test stops the loop,
            // which would otherwise never get below a gap of 1.
            while (hi - lo > 0.5) {
                const double mid = std::floor((lo + hi) / 2.0);
                if (mid <= lo || mid >= hi) break;
                (s(mid) >= 1.0e-5 ? lo : hi) = mid;
            }
            const double a = n, b = std::ceil(hi);  // the terms n ... b
            const double su = std::sqrt(u);
            auto integral = [&](double t) {  // of s over n up to t
                const double r = std::sqrt(t);
                return rho / u * std::log(u * t + 1.0) +
                       (1.0 - rho) / u * (std::atan(su * r) / su - r / (u * t + 1.0));
            };
            // Central difference with a step of a thousandth of t, so that it stays meaningful
            // when t is very large.
            auto ds = [&](double t) { return (s(t + 1.0e-3 * t) - s(t - 1.0e-3 * t)) / (2.0e-3 * t); };
            if (b >= a)
                sum += integral(b) - integral(a) + 0.5 * (s(a) + s(b)) + (ds(b) - ds(a)) / 12.0;
        }
        const double xs = x / sum;
        for (int q = 1; q <= inside; ++q) {
            const double v = s(q);
            sink.Add(m + q - 1, v * xs);
            // The first term below 1e-5 is still added before the break, just as it was counted in
            // the sum.
            if (v < 1.0e-5) break;
        }
        return;
    }
    const double lbar = (l0 + l1) / 2.0;
    const double dstar =
        std::sqrt(h * h * md.recip_a2 + md.recip_c2 * lbar * lbar + k * k * md.recip_b2 + h * k * md.recip_ab_cos);
    // The width goes as 1/dstar. For the (0, 0) rod row_width_const is 0, so w is 0 and t becomes
    // 201: no n passes n t < 100 and the whole value stays on point m.
    const double w = row_width_const / dstar;
    const double t = w > 0.0 && e.lateral_shape_step > 0.0 ? d_theta / (w * e.lateral_shape_step) : 201.0;
    // The centre of the table is at index 100 and only its upper half is read, the profile being
    // taken as symmetric. n t below 100 keeps i at 99 or less, so the highest index read is 200.
    // With t = 30 the offsets n = 1, 2, 3 read from 130, 160 and 190, and n = 4 is out.
    auto shape = [&](int n) {  // the table interpolated at n t
        const double y = n * t;
        const int i = int(y);
        const double f = y - i;
        return (1.0 - f) * e.lateral_shape[std::size_t(100 + i)] + f * e.lateral_shape[std::size_t(101 + i)];
    };
    double sum = 1.0;
    int N = 0;
    // Compared as a real: n t of a very narrow row is beyond an int.
    for (int n = 1; n * t < 100.0; ++n) sum += 2.0 * shape(n), N = n;
    const double xs = x / sum;
    sink.Add(m, xs);
    for (int n = 1; n <= N; ++n) {
        const double v = shape(n);
        if (m + n <= max) sink.Add(m + n, v * xs);
        if (m - n >= 1) sink.Add(m - n, v * xs);
    }
}

// Records (h, k, L) in the rod's own sink when l is within 0.01 of an integer: 2.995 counts as 3,
// 2.98 is passed over. The negated comparison also turns away a NaN. Being local to the sink, it
// needs no lock in the parallel loop.
void Note_Bragg(Rod_Sink& sink, int h, int k, double l) {
    const long L = std::lround(l);
    if (!(std::fabs(double(L) - l) < 0.01)) return;
    for (const auto& r : sink.bragg)
        if (r[0] == h && r[1] == k && r[2] == int(L)) return;
    sink.bragg.push_back({h, k, int(L)});
}

// Adds to the job's list, so it is called only from the serial part of GETSPC. bragg_hkl and
// bragg_2theta are parallel arrays: an entry must go into both, or the angles no longer match
// their indices.
void ADD_BRAGG_REFLECTION(Strativ_Job& job, int h, int k, double l) {
    const long L = std::lround(l);
    if (!(std::fabs(double(L) - l) < 0.01)) return;
    Engine_Storage& e = job.engine;
    for (const auto& r : e.bragg_hkl)
        if (r[0] == h && r[1] == k && r[2] == int(L)) return;
    const STACK_MODEL& m = job.model;
    e.bragg_hkl.push_back({h, k, int(L)});
    e.bragg_2theta.push_back(float(2.0 * m.rad2deg *
                                   std::asin(m.lambda / 2.0 *
                                             std::sqrt(m.recip_c2 * double(L * L) + h * h * m.recip_a2 +
                                                       k * k * m.recip_b2 + h * k * m.recip_ab_cos))));
}

namespace {

struct Rod {
    int h, k;
    bool edge;
};

// One rod into its sink; false with the messages in the rod's stream.
bool Rod_Spectrum(const Strativ_Job& job, Point_Work& w, Rod_Sink& sink, const Rod& rod, int n_grid) {
    const STACK_MODEL& m = job.model;
    const Engine_Storage& e = job.engine;
    const Calc_Settings& c = job.calc;
    const int h = rod.h, k = rod.k;
    const double theta_min = c.th2_min / 2.0, theta_max = c.th2_max / 2.0, dt = c.d_theta;
    // q sin²(theta) is 1/d², so l on the rod follows from l² recip_c2 = q sin²(theta) - q2hk.
    const double q = (2.0 / m.lambda) * (2.0 / m.lambda);
    const double q2min = q * std::sin(theta_min) * std::sin(theta_min);
    const double q2hk = h * h * m.recip_a2 + k * k * m.recip_b2 + h * k * m.recip_ab_cos;
    // Both calls work on w for this (h, k), so w must belong to one thread for the whole rod, and
    // they come before the first AGLQ16.
    INPLANE_ATOM_PHASES(job, w, h, k);
    INPLANE_TRANS_MATRIX(job, w, h, k);
    double row_width_const = 0.0;
    if (m.finite_width) {
        const double g = m.pi - m.cell_gamma;
        const double ta = (h + k * std::cos(g)) / (m.diameter_a * std::sin(g)), tb = k / m.diameter_b;
        row_width_const = m.lambda / 4.0 * std::sqrt(m.recip_a2 * ta * ta + m.recip_b2 * tb * tb);
    }
    double theta0 = 0.0, l0 = 0.0;
    if (h == 0 && k == 0) {
        // The origin rod starts no lower than one step above zero, because the angle factor
        // divides by sin(theta). With theta_min = 0 it starts at theta0 = dt.
        theta0 = std::max(theta_min, std::min(dt, theta_max));
        l0 = std::sqrt((q * std::sin(theta0) * std::sin(theta0) - q2hk) / m.recip_c2);
    } else {
        // Below theta_hk the rod is out of reach. If the pattern starts above that angle the rod
        // is entered part way up at l0 > 0, otherwise at l = 0. The asin stays in range because
        // GETSPC drops rods with q2hk above q2max.
        const double theta_hk = std::asin(m.lambda / 2.0 * std::sqrt(q2hk));
        if (theta_min > theta_hk) {
            l0 = std::sqrt((q2min - q2hk) / m.recip_c2);
            theta0 = std::asin(m.lambda / 2.0 * std::sqrt(q2hk + l0 * l0 * m.recip_c2));
        } else {
            l0 = 0.0;
            theta0 = theta_hk;
        }
    }
    Note_Bragg(sink, h, k, l0);
    // Grid points are counted from 1 at theta_min: a start 2.5 steps above it gives i = 3.
    int i = int((theta0 - theta_min) / dt) + 1;
    const long n = std::lround((theta_max - 1.0e-10 - theta0) / dt + 1.0);
    double l_lo = l0;
    for (long j = 0; j < n; ++j, ++i) {
        const double theta = theta0 + j * dt;
        // The last interval is cut at theta_max. When rounding leaves a further step, delta is not
        // positive and the interval shrinks to l_hi = l_lo.
        const double delta = std::min(dt, theta_max - theta);
        double l_hi = l_lo;
        if (delta > 0.0) {
            const double sn = std::sin(theta + delta);
            // Close to theta_hk the difference can come out slightly negative by rounding, and the
            // clamp keeps the root from becoming NaN.
            l_hi = std::sqrt(std::max(0.0, (q * sn * sn - q2hk) / m.recip_c2));
        }
        if (i > n_grid) break;
        bool ok = true;
        double value = AGLQ16(job, w, h, k, l_lo, l_hi, ok);
        if (!ok) {
            w.Out() << " GLQ16 returned error in GETSPC.\n";
            return false;
        }
        const double tm = theta + delta / 2.0;
        // The Lorentz factor, taken at the middle of the interval. X-rays get the polarisation
        // term 1 + cos²(2 theta) as well.
        const double angle = 2.0 / (std::sin(tm) * std::sin(2.0 * tm));
        if (m.rad_type == X_Ray) {
            const double c2 = std::cos(2.0 * tm);
            value *= (1.0 + c2 * c2) * angle;
        } else if (m.rad_type == Neutron || m.rad_type == Electron) {
            value *= angle;
        } else {
            w.Out() << " ERROR: Radiation type is undefined in GETSPC\n";
            return false;
        }
        // The origin rod lies on the axis and counts once. Other rods stand for their symmetry
        // equivalents, and those on a wedge boundary take the edge factor too.
        if (!(h == 0 && k == 0)) {
            value *= e.rod_multiplicity;
            if (rod.edge) value *= e.edge_factor;
        }
        Note_Bragg(sink, h, k, l_hi);
        if (m.finite_width)
            LATERAL_WIDTH_BROADENING(job, sink, {h, k, l_lo, l_hi, value, i}, n_grid, row_width_const);
        else if (i >= 1)
            sink.Add(i, value);
        // The upper end becomes the next lower end, so the intervals join without gap or overlap.
        l_lo = l_hi;
    }
    return true;
}

}  // namespace

// Returns an empty string when the cell is within reach, else the message. For a = b = 5, lambda =
// 1.54 and 2theta = 90 degrees, q is 0.918 and q a is 4.59, giving 9 x 9 = 81 rods. The count is
// kept in doubles, and a NaN fails the comparison and so ends in the message.
std::string Powder_Reach_Fault(double a, double b, double c, double lambda, double th2_max) {
    // The rods and the l range are counted before any is taken: beyond the
    // limits the integration would run for hours (and the rod bounds would
    // overflow an int). The rod bounds are q a and q b, q the largest 1/d.
    const double q = 2.0 / lambda * std::sin(th2_max / 2.0);
    const double rods = (2.0 * std::floor(q * a) + 1.0) * (2.0 * std::floor(q * b) + 1.0);
    const double l_top = q * c;
    if (rods <= Max_Rods && l_top <= Max_L) return {};
    std::ostringstream m;
    m << "ERROR: the cell and the wavelength reach " << rods << " rods up to l = " << l_top
      << " below 2theta max; at most " << Max_Rods << " rods up to l = " << Max_L << " can be integrated";
    return m.str();
}

// Fills e.raw_spectrum and the Bragg lists from the job's settings, and may enlarge the step in
// job.calc. On false the reason has gone to the console and the spectrum may be partly filled.
bool GETSPC(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    Calc_Settings& c = job.calc;
    std::ostream& out = job.Console();
    const double theta_min = c.th2_min / 2.0, theta_max = c.th2_max / 2.0;
    int n_grid = int((theta_max - theta_min) / c.d_theta + 1.0);
    if (n_grid > Max_Spectrum) {
        // d_theta is a step in theta, half the step in 2theta. Max_Spectrum points span
        // Max_Spectrum - 1 steps, hence the divisor.
        c.d_theta = (theta_max - theta_min) / double(Max_Spectrum - 1);
        n_grid = int((theta_max - theta_min) / c.d_theta + 1.0);
        out << "\n d_theta is too small and has been adjusted to " << Fmt_G(2.0 * c.d_theta * m.rad2deg, 12, 5)
            << '\n';
        // The pattern follows the enlarged step.
        c.n_points = std::min(n_grid, Max_Spectrum);
        c.step_sp = float(2.0 * c.d_theta * m.rad2deg);
    }
    n_grid = std::min(n_grid, Max_Spectrum);
    e.raw_spectrum.assign(std::size_t(Max_Spectrum), 0.0);
    e.bragg_hkl.clear();
    e.bragg_2theta.clear();
    bool ok = true;
    L_STEP(job, ok);
    if (!ok) return false;
    const double q = (2.0 / m.lambda) * (2.0 / m.lambda);
    const double q2max = q * std::sin(theta_max) * std::sin(theta_max);
    // D is positive only if the in-plane reciprocal lengths and angle form a real cell. It is a
    // divisor under a root just below, so the check has to come first.
    const double D = 4.0 * m.recip_a2 * m.recip_b2 - m.recip_ab_cos * m.recip_ab_cos;
    if (D <= 0.0) {
        out << " Illegal cell parameters in GETSPC.\n"
            << " 4*a0*b0-d0*d0 = " << Fmt_G(D, 12, 5) << '\n';
        return false;
    }
    const double X = 2.0 * std::sqrt(q2max) * std::sqrt(1.0 / D);
    // This has to precede the conversion of the rod bounds to int.
    if (const std::string fault = Powder_Reach_Fault(m.cell_a, m.cell_b, m.cell_c, m.lambda, c.th2_max); !fault.empty()) {
        out << " => ERROR: " << fault << Input_Where(job, job.extras.cell_line) << '\n';
        return false;
    }
    // The half-widths of the box around the ellipse q2hk <= q2max. The corners of the box lie
    // outside it and are dropped in the loop.
    const int h_max = int(std::sqrt(m.recip_b2) * X), k_max = int(std::sqrt(m.recip_a2) * X);
    std::vector<Rod> rods;
    for (int h = -h_max; h <= h_max; ++h)
        for (int k = -k_max; k <= k_max; ++k) {
            const double q2hk = h * h * m.recip_a2 + k * k * m.recip_b2 + h * k * m.recip_ab_cos;
            if (q2hk > q2max) continue;
            // The origin has no direction, so it is given the start angle, which makes P zero.
            const double phi = h == 0 && k == 0 ? e.wedge_start : Rod_Angle(m, h, k);
            // P is negative between the two wedge angles and positive outside. For a wedge from 0
            // to 1.047, phi = 0.5 gives -0.27 and is kept, phi = 1.5 gives +0.68 and is not. With
            // wedge_rotation_only the end boundary is left out, so that its rods are not taken
            // along with those of the start.
            const double P = (e.wedge_start - phi) * (e.wedge_end - phi);
            bool inside = P <= 0.001 && (!e.wedge_rotation_only || e.wedge_end - phi > 0.001);
            if (m.point_group_no == 1) inside = true;
            else if (m.point_group_no == 11 && inside) inside = h == 0 && k == 0;
            if (!inside) continue;
            const bool edge = std::fabs(e.wedge_start - phi) <= 0.001 || std::fabs(e.wedge_end - phi) <= 0.001;
            rods.push_back({h, k, edge});
        }

    // Rods in blocks: each rod into its own sink, the block's sinks then
    // added to the spectrum in rod order.
    const long n_rods = long(rods.size());
    const long work = n_rods * long(n_grid) * 2000L;  // some 48 intensities per interval
    const int threads = work >= LTCX_Threads::Min_Parallel_Work ? LTCX_Threads::Threads_For(work) : 1;
    // At most 16 rods per thread are held at once, which bounds the memory of the sinks: 100 rods
    // on 4 threads go as 64 and then 36. The lower limit of 1 keeps the block size valid when
    // there are no rods.
    const long block = std::max(1L, std::min<long>(n_rods, 16L * threads));
    const std::size_t n_block = static_cast<std::size_t>(block);
    std::vector<Rod_Sink> sinks(n_block);
    for (Rod_Sink& s : sinks) s.Size(n_grid);
    std::vector<std::string> messages(n_block);
    // One char per rod, as vector<bool> packs its flags into shared words and writes from
    // different threads would collide.
    std::vector<char> rod_ok(n_block, 1);
    std::vector<std::unique_ptr<Point_Work>> works(static_cast<std::size_t>(threads));
    for (auto& w : works) w = std::make_unique<Point_Work>();
    for (long first = 0; first < n_rods; first += block) {
        const long count = std::min(block, n_rods - first);
#pragma omp parallel num_threads(threads) if (threads > 1 && count > 1)
        {
            Point_Work& w = *works[std::size_t(omp_get_thread_num())];
            std::ostringstream text;
            // text lives only as long as this parallel region, so every block has to point w.out
            // to a new stream before a rod is run.
            w.out = &text;
#pragma omp for schedule(dynamic, 1)
            for (long r = 0; r < count; ++r) {
                // The stream serves all rods the thread takes, and without the reset a rod would
                // repeat the messages of the one before.
                text.str(std::string());
                rod_ok[std::size_t(r)] =
                    Rod_Spectrum(job, w, sinks[std::size_t(r)], rods[std::size_t(first + r)], n_grid);
                messages[std::size_t(r)] = text.str();
            }
        }
        // One thread adds the sinks in rod order. Floating-point sums depend on their order, so
        // adding inside the parallel loop would make the last bits vary from run to run.
        for (long r = 0; r < count; ++r) {
            Rod_Sink& s = sinks[std::size_t(r)];
            out << messages[std::size_t(r)];
            for (int i = s.lo; i <= s.hi; ++i) e.raw_spectrum[std::size_t(i - 1)] += s.dense[std::size_t(i - 1)];
            for (const auto& b : s.bragg) ADD_BRAGG_REFLECTION(job, b[0], b[1], double(b[2]));
            // The first failed rod in order ends the run after its own messages are printed.
            // Messages of later rods in the block are not shown, so the output does not depend on
            // the thread count.
            if (!rod_ok[std::size_t(r)]) return false;
            // The sinks are used again by the next block, and anything left in them would be added
            // twice.
            s.Clear();
        }
    }
    return true;
}

}  // namespace Strativ
