// The set-up of the model before a calculation: the reciprocal metric, the
// transition factors, the overlap check, the 2 pi scaling, and OPTIMZ with
// its shortcuts, the binary digits of a finite stack, the lateral shape,
// the threshold trials and the integration wedge of the point group.
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

// Derives from the model everything the intensity routines look up. SET_RECIP_METRIC comes first,
// since the uncertainty checks, the trial points and the wedge angles all read the reciprocal
// metric. OPTIMZ then runs Prepare_Model, which fills the shortcut flags and tables, THRESH, which
// computes trial intensities with them, and finally the wedge. Most results go to job.engine;
// problems are printed to the job's console, and those that stop the calculation come back as
// false.
void SET_RECIP_METRIC(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    const double s = std::sin(m.cell_gamma), co = std::cos(m.cell_gamma);
    m.recip_a2 = 1.0 / ((m.cell_a * s) * (m.cell_a * s));
    m.recip_b2 = 1.0 / ((m.cell_b * s) * (m.cell_b * s));
    m.recip_c2 = 1.0 / (m.cell_c * m.cell_c);
    // The full coefficient of h * k in 1/d^2, factor 2 included. For a = b = 1 and gamma = 120
    // degrees both recip_a2 and this are 4/3, giving the hexagonal 4/3 (h^2 + hk + k^2).
    m.recip_ab_cos = 0.0 - 2.0 * co / (m.cell_a * m.cell_b * s * s);
    m.recip_ab = std::sqrt(m.recip_a2 * m.recip_b2);
    m.recip_bc = std::sqrt(m.recip_b2 * m.recip_c2);
    m.recip_ca = std::sqrt(m.recip_a2 * m.recip_c2);
}

void INIT_TRANS_FACTORS(Strativ_Job& job) {
    const int n = std::min(job.model.n_layers, Max_Layers);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) job.engine.trans_factor[std::size_t(i)][std::size_t(j)] = 0.999;
}

namespace {

// Brings a coordinate into [0, 1): -0.25 becomes 0.75 and 1.25 becomes 0.25. Values within 1e-5
// below 1 become 0, so that atoms on opposite cell faces compare as the same place.
double Reduced(double v) {
    const double w = 1.0 + v - std::trunc(v);
    double f = w - std::trunc(w);
    if (1.0 - f < 1.0e-5) f = 0.0;
    return f;
}

}  // namespace

// Only warns and never stops the calculation. Positions must still be cell fractions, so it has to
// run before PRESCALE_POSITIONS, and the layer check at the end needs trans_present to be filled.
void CHECK_ATOM_OVERLAP(Strativ_Job& job) {
    const STACK_MODEL& m = job.model;
    std::ostream& out = job.Console();
    out << " => Checking for conflicts in atomic positions . . .\n";
    int errors = 0;
    std::array<Vec3d, 2 * Max_Atoms> list{};
    for (int L = 0; L < std::min(m.n_layers, Max_Layers); ++L) {
        const std::size_t U = std::size_t(L);
        const int n = std::min(m.layer_n_atoms[U], Max_Atoms);
        if (n <= 0) continue;
        for (int t = 0; t < n; ++t) {
            const Vec3d& p = m.atom_pos[U][std::size_t(t)];
            // z is not reduced, because a layer does not repeat along c.
            list[std::size_t(t)] = {Reduced(p[0]), Reduced(p[1]), p[2]};
        }
        int N = n;
        // A centrosymmetric layer lists half of its atoms; the inverted ones are appended, which
        // is why the list holds twice Max_Atoms.
        if (m.layer_symmetry[U] == 1) {
            for (int t = 0; t < n; ++t) {
                const Vec3d& p = m.atom_pos[U][std::size_t(t)];
                list[std::size_t(n + t)] = {Reduced(-p[0]), Reduced(-p[1]), -p[2]};
            }
            N = 2 * n;
        }
        // The first atom is always a listed one: a pair of two inverted atoms would only repeat
        // the pair they come from. An atom is also compared with its own image.
        for (int k = 0; k < n; ++k)
            for (int l = k + 1; l < N; ++l) {
                const Vec3d &a = list[std::size_t(k)], &b = list[std::size_t(l)];
                if (!(std::fabs(a[0] - b[0]) * m.cell_a <= 0.1 && std::fabs(a[1] - b[1]) * m.cell_b <= 0.1 &&
                      std::fabs(a[2] - b[2]) * m.cell_c <= 0.1))
                    continue;
                const int lp = l < n ? l : l - n;
                const double w = m.atom_occ[U][std::size_t(k)] + m.atom_occ[U][std::size_t(lp)];
                // Atoms may share a site while their occupancies add up to no more than 1: 0.6 +
                // 0.4 passes, 0.6 + 0.5 is reported.
                if (w - 1.0 <= 1.0e-4) continue;
                out << " WARNING: Atom " << m.atom_name[U][std::size_t(lp)] << " (number "
                    << Fmt_I(m.atom_number[U][std::size_t(lp)], 3) << ") and atom " << m.atom_name[U][std::size_t(k)]
                    << " (number " << Fmt_I(m.atom_number[U][std::size_t(k)], 3) << ")\n"
                    << "          " << (l >= n ? "(inverted) are too close in layer" : "are too close in layer")
                    << ' ' << Fmt_I(L + 1, 2) << '\n'
                    << " Their combined occupancy is " << Fmt_G(w, 12, 5) << '\n';
                if (++errors > 100) {
                    out << "  => WARNING: Number of errors exceeds " << Fmt_I(100, 5) << '\n';
                    return;
                }
            }
    }
    for (int i = 0; i < m.n_layers; ++i)
        for (int j = 0; j < m.n_layers; ++j) {
            const std::size_t I = std::size_t(i), J = std::size_t(j);
            if (i == j || !job.engine.trans_present[I][J]) continue;
            const std::size_t ei = std::size_t(m.layer_equiv[I] - 1), ej = std::size_t(m.layer_equiv[J] - 1);
            // The gap between the top of layer i and the bottom of layer j once it is displaced by
            // R_ij. With c = 10, Rz = 0.5, top 0.45 and bottom -0.03 it is 0.2; a warning needs an
            // overlap of at least 0.1.
            const double v = (m.R_ij[I][J][2] - m.layer_z_top[ei] + m.layer_z_bottom[ej]) * m.cell_c;
            if (v <= -0.1)
                out << " WARNING: Atoms from layer" << Fmt_I(j + 1, 3) << " extend into layer" << Fmt_I(i + 1, 3)
                    << '\n';
        }
    if (errors == 0) out << " => No overlap of atoms has been detected\n";
}

// Scales in place without looking at the flag, so a second call would multiply by 2 pi again;
// Scaled_Positions tests the flag first.
void PRESCALE_POSITIONS(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    for (int u = 0; u < m.n_unique_layers; ++u)
        for (int t = 0; t < m.layer_n_atoms[std::size_t(u)]; ++t)
            for (double& c : m.atom_pos[std::size_t(u)][std::size_t(t)]) c *= m.pi2;
    job.engine.positions_scaled = true;
}

// Splits M into binary digits, lowest at index 0, with binpow_top the 1-based place of the highest
// 1. M = 13 sets digits 0, 2 and 3 and gives binpow_top = 4. A quotient above 1 can arise only at
// the top digit and means that M does not fit.
bool BINPOW(Strativ_Job& job, int M) {
    Engine_Storage& e = job.engine;
    const int given = M;
    e.binpow_top = 0;
    for (int d = Binpow_Digits; d >= 1; --d) {
        const int p = 1 << (d - 1);
        const int q = M / p;
        if (q == 1) {
            e.binpow_digit[std::size_t(d - 1)] = 1;
            M -= p;
            if (e.binpow_top == 0) e.binpow_top = d;
        } else if (q == 0) {
            e.binpow_digit[std::size_t(d - 1)] = 0;
        } else {
            std::ostream& out = job.Console();
            out << "  ERROR in BINPOW: Invalid exponent " << Fmt_I(given, 8) << '\n'
                << "  Maximum No. of layers allowed = " << Fmt_I(1022, 8) << '\n'
                << "  Maximum supported by Lamellor is" << Fmt_I(2047, 8) << '\n';
            return false;
        }
    }
    return true;
}

// Tells whether all present transitions have practically the same factor, and returns their mean
// magnitude. The deviations are summed, not averaged: 1, 1, 1 and 1.002 have mean 1.0005 and total
// deviation 0.003, which fails the limit of 0.001. All zeros, or no transitions, pass with 0.
// Signed values are compared with a mean of magnitudes, so a common negative value fails.
bool SHARED_FACTOR_TEST(const Strativ_Job& job, const Pair_Table<double>& x, double& shared) {
    const int n = job.model.n_layers;
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (job.engine.trans_present[std::size_t(i)][std::size_t(j)]) {
                sum += std::fabs(x[std::size_t(i)][std::size_t(j)]);
                ++count;
            }
    shared = count > 0 ? sum / count : 0.0;
    double dev = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (job.engine.trans_present[std::size_t(i)][std::size_t(j)])
                dev += std::fabs(x[std::size_t(i)][std::size_t(j)] - shared);
    return std::fabs(dev) <= std::fabs(0.001 * shared);
}

// Subtractive generator over a ring of 55 numbers, ma[1] to ma[55]. The first call or a negative
// idum seeds it, and idum is then set to 1 so that later calls carry on. The state holds whole
// numbers, exact in a double, so a given seed repeats its sequence.
double Ran3::Next(int& idum) {
    constexpr double MBIG = 4.0e6, MSEED = 1618033.0, MZ = 0.0, FAC = 1.0 / MBIG;
    if (idum < 0 || iff == 0) {
        iff = 1;
        double mj = std::fmod(MSEED - std::fabs(double(idum)), MBIG);
        ma[55] = mj;
        double mk = 1.0;
        for (int i = 1; i <= 54; ++i) {
            // 21 and 55 share no factor, so i = 1 to 54 visits each of the slots 1 to 54 once, in
            // scattered order: 21, 42, 8 and so on.
            const int ii = (21 * i) % 55;
            ma[std::size_t(ii)] = mk;
            mk = mj - mk;
            if (mk < MZ) mk += MBIG;
            mj = ma[std::size_t(ii)];
        }
        // Four passes over the ring mix the regular pattern of the seeding before a number is
        // handed out.
        for (int k = 1; k <= 4; ++k)
            for (int i = 1; i <= 55; ++i) {
                ma[std::size_t(i)] -= ma[std::size_t(1 + (i + 30) % 55)];
                if (ma[std::size_t(i)] < MZ) ma[std::size_t(i)] += MBIG;
            }
        inext = 0;
        inextp = 31;
        idum = 1;
    }
    if (++inext == 56) inext = 1;
    if (++inextp == 56) inextp = 1;
    double mj = ma[std::size_t(inext)] - ma[std::size_t(inextp)];
    // Wraps the difference back into [0, MBIG): 5 - 8 = -3 becomes 3999997. The result therefore
    // stays below 1, which THRESH needs for its index ranges.
    if (mj < MZ) mj += MBIG;
    ma[std::size_t(inext)] = mj;
    return mj * FAC;
}

// Angle of rod (h, k) from the a* direction, in the true metric. Both arguments carry the same
// factor |a*|, which cancels. In a hexagonal cell (1, 0) gives 0 and (0, 1) gives 60 degrees.
double Rod_Angle(const STACK_MODEL& m, int h, int k) {
    return std::atan2(k * std::sqrt(m.recip_a2 * m.recip_b2 - m.recip_ab_cos * m.recip_ab_cos / 4.0),
                      h * m.recip_a2 + k * m.recip_ab_cos / 2.0);
}

// Scales the positions for the lifetime of the object. The flag that PRESCALE_POSITIONS sets is
// cleared again because the scaling is temporary, so only one such object may be alive at a time:
// a second would scale once more.
Scaled_Positions::Scaled_Positions(Strativ_Job& j) : job(j), saved(j.model.atom_pos) {
    active = !job.engine.positions_scaled;
    if (active) {
        PRESCALE_POSITIONS(job);
        job.engine.positions_scaled = false;
    }
}

Scaled_Positions::~Scaled_Positions() {
    // Restores the copy, since dividing by 2 pi would leave rounding errors. Positions scaled
    // before the object was made stay scaled.
    if (active) job.model.atom_pos = saved;
}

// Sets index limits for trial points up to a diffraction angle of 45 degrees. It may shorten
// m.lambda, so the caller has to save and restore it.
void Trial_Bounds(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    e.n_sym_trials = 25;
    e.max_angle = m.pi / 4.0;
    const double g = 2.0 * std::sin(e.max_angle / 2.0);
    // Held below 100 before they become integers: only up to 10 are used,
    // and a short wavelength on a long edge gives any number.
    const auto bound = [](double x) { return x >= 0.0 ? int(std::min(x, 100.0)) : 0; };
    auto bounds = [&]() {
        e.h_bound = bound(g / (m.lambda * std::sqrt(m.recip_a2)));
        e.k_bound = bound(g / (m.lambda * std::sqrt(m.recip_b2)));
    };
    bounds();
    // A short wavelength reaches more rods; the trials need two of each.
    while ((e.h_bound < 2 || e.k_bound < 2) && m.lambda > 1.0e-30) {
        // Example: for lambda = 1.5 and a* = 1/3 the quotient is 1.53, so h_bound is 1; halving
        // lambda to 0.75 gives 3.06 and a bound of 3.
        m.lambda /= 2.0;
        bounds();
    }
    e.h_bound = std::min(e.h_bound, 10);
    e.k_bound = std::min(e.k_bound, 10);
    e.l_bound = double(std::min(bound(g / (m.lambda * std::sqrt(m.recip_c2))), 10));
}

// Sets the threshold to 1e-5 of the mean intensity of 25 trial points: a sum of 500 has mean 20
// and gives 0.0002. The seed is fixed, so every run draws the same points. Each way out puts
// lambda back, and the Scaled_Positions object puts the positions back.
bool THRESH(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    const double lambda0 = m.lambda;
    Trial_Bounds(job);
    Scaled_Positions scaled(job);
    Point_Work& w = *e.work;
    w.out = &job.Console();
    Ran3 ran;
    int seed = -1;
    double sum = 0.0;
    bool ok = true;
    // A cell whose points all lie beyond reach (a degenerate metric) gives
    // no trial point: the draws are counted, as in the symmetry test.
    long draws = 0;
    for (int accepted = 0; accepted < e.n_sym_trials;) {
        if (++draws > 1000000) {
            job.Console() << " ERROR in THRESH: no trial point of the cell lies within reach\n";
            m.lambda = lambda0;
            return false;
        }
        // Declarators are initialised from left to right, which fixes which draw becomes h, k and
        // l.
        const double r1 = ran.Next(seed), r2 = ran.Next(seed), r3 = ran.Next(seed);
        // Draws lie below 1, so the index runs from 0 to the bound itself: with h_bound = 3 a draw
        // of 0.8 gives 3.
        const int h = int(r1 * (e.h_bound + 1)), k = int(r2 * (e.k_bound + 1));
        const double l = r3 * e.l_bound;
        const double q2 = h * h * m.recip_a2 + k * k * m.recip_b2 + l * l * m.recip_c2 + h * k * m.recip_ab_cos;
        const double arg = m.lambda * std::sqrt(q2) / 2.0;
        // Points out of reach, and a NaN, are drawn anew without counting as accepted. Passing
        // this test also keeps the arcsine in INTENS within its domain.
        if (!(arg <= 1.0) || 2.0 * std::asin(arg) > e.max_angle) continue;
        ++accepted;
        sum += INTENS(job, w, h, k, l, ok);
        if (!ok) {
            job.Console() << " ERROR in intensity calculation in THRESH\n"
                          << "    at h,k,l = " << Fmt_I(h, 3) << "," << Fmt_I(k, 3) << "," << Fmt_F(l, 7, 2)
                          << '\n';
            m.lambda = lambda0;
            return false;
        }
    }
    e.threshold_intensity = 1.0e-5 * sum / e.n_sym_trials;
    m.lambda = lambda0;
    return true;
}

namespace {

struct Wedge_Row {
    int start_h, start_k, end_h, end_k;
    double multiplicity, edge;
    bool rotation_only;
};

// Point groups 1 to 11; group 3 takes its directions from the mirrors.
constexpr std::array<Wedge_Row, 11> Wedge_Table = {{
    {1, 0, 1, 0, 1, 1.0, true},     // -1
    {1, 0, -1, 0, 2, 1.0, true},    // 2/M(1)
    {0, 0, 0, 0, 2, 0.5, false},    // 2/M(2)
    {1, 0, 0, 1, 4, 0.5, false},    // MMM
    {1, 0, -1, 1, 3, 1.0, true},    // -3
    {1, 0, 0, 1, 6, 0.5, false},    // -3M
    {1, 0, 0, 1, 4, 1.0, true},     // 4/M
    {1, 0, 1, 1, 8, 0.5, false},    // 4/MMM
    {1, 0, 0, 1, 6, 1.0, true},     // 6/M
    {1, 0, 1, 1, 12, 0.5, false},   // 6/MMM
    {1, 0, 1, 0, 1, 1.0, true},     // AXIAL
}};

void Set_Wedge(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    std::ostream& out = job.Console();
    int code = m.point_group_no;
    // Other numbers leave the wedge fields as they were.
    if (code < 1 || code > 11) return;
    Wedge_Row row = Wedge_Table[std::size_t(code - 1)];
    // Exactly one vertical mirror must be known to choose the directions. With both or neither the
    // model itself is changed to group 1, and code follows so that the full circle is set below.
    if (code == 3) {
        if (e.mirror_hl && !e.mirror_kl) {
            row.start_h = 1, row.start_k = 0, row.end_h = -1, row.end_k = 0;
        } else if (e.mirror_kl && !e.mirror_hl) {
            row.start_h = 0, row.start_k = 1, row.end_h = 0, row.end_k = -1;
        } else {
            out << " => Lamellor is confused about vertical mirrors.\n"
                << " => To be safe, symmetry is being set to -1\n";
            code = m.point_group_no = 1;
            m.point_group = "-1          ";
            row = Wedge_Table[0];
        }
    }
    e.wedge_start_dir = {row.start_h, row.start_k};
    e.wedge_end_dir = {row.end_h, row.end_k};
    e.rod_multiplicity = row.multiplicity;
    e.edge_factor = row.edge;
    e.wedge_rotation_only = row.rotation_only;
    // In these two rows start and end are the same rod, so the angles between them would give an
    // empty wedge.
    if (code == 1 || code == 11) {
        e.wedge_start = -m.pi;
        e.wedge_end = m.pi;
    } else {
        e.wedge_start = Rod_Angle(m, row.start_h, row.start_k);
        e.wedge_end = Rod_Angle(m, row.end_h, row.end_k);
    }
}

}  // namespace

// The shortcuts and checks that do not need an intensity (steps up to the
// lateral shape); false with the message on a model that cannot be computed.
bool Prepare_Model(Strativ_Job& job) {
    STACK_MODEL& m = job.model;
    Engine_Storage& e = job.engine;
    std::ostream& out = job.Console();
    const int n = m.n_layers;
    // Transitions below 1e-7 count as absent. This table comes first because the uncertainty tests
    // and the sequence check below read it.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            e.trans_present[std::size_t(i)][std::size_t(j)] = m.alpha_ij[std::size_t(i)][std::size_t(j)] >= 1.0e-7;
    // Collects the distinct z displacements, compared exactly, and gives each pair an index into
    // them. Displacements 0.5, 0.5, 0.5 and 1.0 give two values and the indices 0, 0, 0, 1.
    e.n_rz = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double rz = m.R_ij[std::size_t(i)][std::size_t(j)][2];
            int u = 0;
            while (u < e.n_rz && e.rz_value[std::size_t(u)] != rz) ++u;
            if (u == e.n_rz) e.rz_value[std::size_t(e.n_rz++)] = rz;
            e.rz_index[std::size_t(i)][std::size_t(j)] = u;
        }
    if (m.recursive && !m.infinite_stack) {
        const int M = int(m.l_cnt + 1.0f);
        if (!BINPOW(job, M)) {
            out << " => ERROR returned by BINPOW to OPTIMZ\n"
                << "    The argument passed was l_cnt+1 = " << Fmt_I(std::lround(m.l_cnt) + 1, 6) << '\n';
            return false;
        }
    }
    for (int i = 0; i < n; ++i) {
        const int u = m.layer_equiv[std::size_t(i)] - 1;
        if (u < 0 || u >= Max_Layers) continue;
        const std::size_t U = std::size_t(u);
        const int na = m.layer_n_atoms[U];
        if (na <= 0) {
            e.same_B_layer[U] = false;
            continue;
        }
        double mean = 0.0, dev = 0.0;
        for (int a = 0; a < na; ++a) mean += m.atom_Biso[U][std::size_t(a)];
        mean /= na;
        for (int a = 0; a < na; ++a) dev += std::fabs(m.atom_Biso[U][std::size_t(a)] - mean);
        // Mean deviation relative to the mean B; up to 0.1 % counts as one common value. With a
        // mean of 0 the sum is left undivided to avoid a division by zero.
        if (mean != 0.0) dev /= mean * na;
        e.same_B_layer[U] = std::fabs(dev) <= 1.0e-3;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const std::size_t I = std::size_t(i), J = std::size_t(j);
            if (!e.trans_present[I][J]) continue;
            struct Test {
                double value;
                const char* name;
                const char* pair;
            };
            // Each test needs Cii * Cjj >= Cij^2, since the metric factors on both sides are
            // equal. For C11 = 1 and C22 = 4, C12 = 1.5 passes with 4 - 2.25, while 2.5 fails with
            // 4 - 6.25.
            const Test tests[3] = {
                {m.recip_a2 * m.recip_b2 * m.C11[I][J] * m.C22[I][J] - m.recip_ab * m.recip_ab * m.C12[I][J] * m.C12[I][J],
                 "C12", "C11 and C22"},
                {m.recip_b2 * m.recip_c2 * m.C22[I][J] * m.C33[I][J] - m.recip_bc * m.recip_bc * m.C23[I][J] * m.C23[I][J],
                 "C23", "C22 and C33"},
                {m.recip_a2 * m.recip_c2 * m.C11[I][J] * m.C33[I][J] - m.recip_ca * m.recip_ca * m.C13[I][J] * m.C13[I][J],
                 "C13", "C11 and C33"},
            };
            for (const Test& t : tests)
                if (t.value < 0.0) {
                    out << " ERROR: Non-physical interlayer uncertainty factor " << t.name << '\n'
                        << "        for stacking from layer " << Fmt_I(i + 1, 2) << " to " << Fmt_I(j + 1, 2) << '\n'
                        << "        It is too large relative to " << t.pair
                        << Input_Where(job, job.extras.fw_line[I][J]) << '\n';
                    return false;
                }
        }
    e.no_uncertainty_all = true;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const std::size_t I = std::size_t(i), J = std::size_t(j);
            const bool none = m.C11[I][J] == 0.0 && m.C22[I][J] == 0.0 && m.C33[I][J] == 0.0 &&
                              m.C12[I][J] == 0.0 && m.C23[I][J] == 0.0 && m.C13[I][J] == 0.0;
            e.no_uncertainty_ij[I][J] = none;
            e.no_uncertainty_all = e.no_uncertainty_all && none;
        }
    // The chain stops at the first factor that is not shared, so the shared values are meaningful
    // only when the whole result is true.
    e.shared_uncertainty = SHARED_FACTOR_TEST(job, m.C11, e.C11_shared) &&
                           SHARED_FACTOR_TEST(job, m.C22, e.C22_shared) &&
                           SHARED_FACTOR_TEST(job, m.C33, e.C33_shared) &&
                           SHARED_FACTOR_TEST(job, m.C12, e.C12_shared) &&
                           SHARED_FACTOR_TEST(job, m.C23, e.C23_shared) &&
                           SHARED_FACTOR_TEST(job, m.C13, e.C13_shared);
    e.all_centrosymmetric = true;
    for (int u = 0; u < m.n_unique_layers; ++u)
        e.all_centrosymmetric = e.all_centrosymmetric && m.layer_symmetry[std::size_t(u)] == 1;
    const long N = std::lround(m.l_cnt);
    e.single_type_sequence = false;
    // INTEN2 uses the flag set here to replace the sum over the sequence by a closed form.
    if (m.explicit_ && N != 1) {
        const long last = std::min<long>(N, Max_Sequence);
        e.single_type_sequence = true;
        for (long p = 1; p < last; ++p)
            if (m.layer_seq[std::size_t(p)] != m.layer_seq[0]) e.single_type_sequence = false;
        out << " => Checking for conflicts in layer stackings . . .\n";
        for (long p = 0; p + 1 < last; ++p) {
            const int a = m.layer_seq[std::size_t(p)], b = m.layer_seq[std::size_t(p + 1)];
            // 0 is a position a random sequence has still to draw (from
            // the probabilities, so never a forbidden pair).
            if (a < 1 || b < 1) continue;
            if (!e.trans_present[std::size_t(a - 1)][std::size_t(b - 1)]) {
                out << " ERROR: Layer " << Fmt_I(b, 2) << " cannot stack after layer " << Fmt_I(a, 2) << '\n';
                return false;
            }
        }
    }
    if (m.finite_width) {
        // The table is symmetric about index 100. At x = 7 the Lorentzian gives 1/50 = 0.02 and
        // the straight line (148 - 98) * 0.0004 = 0.02, so they join without a step; the line
        // reaches 0 at the last entry, x = 74/7.
        e.lateral_shape_step = 0.74 / 7.0;
        e.lateral_shape[100] = 1.0;
        for (int t = 1; t <= 100; ++t) {
            const double x = t * e.lateral_shape_step;
            const double v = x <= 7.0 ? 1.0 / (1.0 + x * x) : (148.0 - 14.0 * x) * 0.0004;
            e.lateral_shape[std::size_t(100 + t)] = e.lateral_shape[std::size_t(100 - t)] = v;
        }
        const double s = std::sin(m.pi - m.cell_gamma);
        e.lateral_width_factor =
            std::sqrt(1.0 / ((m.diameter_a * s) * (m.diameter_a * s)) + 1.0 / (m.diameter_b * m.diameter_b));
    }
    return true;
}

void OPTIMZ(Strativ_Job& job, std::string_view, bool& ok) {
    if (!ok) return;
    // The order matters: THRESH computes intensities with the flags of Prepare_Model and is
    // skipped if that fails.
    if (!Prepare_Model(job) || !THRESH(job)) {
        ok = false;
        return;
    }
    STACK_MODEL& m = job.model;
    if (m.point_group_no == 11) job.Console() << " => Axial integration only selected.\n";
    const int c = m.point_group_no;
    // Groups 3 and 1 are both without the mirror, so the answer still holds if Set_Wedge falls
    // back from 3 to 1.
    job.engine.l_mirror_symmetric = !(c == 1 || c == 3 || c == 5 || c == 6 || c == 11);
    Set_Wedge(job);
}

}  // namespace Strativ
