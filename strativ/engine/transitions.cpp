// The terms of the transitions at a point (h, k, l), in an in-plane stage
// once per rod and an l stage per point, the layer form factors, and the
// solvers of the scattered amplitudes of an infinite and of a finite stack.
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "strativ/engine/engine.hpp"

namespace Strativ {

using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

// Stores the h and k part of the atom phases; LAYER_FORM_FACTORS adds the l part. No 2 pi appears,
// so atom_pos must already be scaled by it when this runs.
void INPLANE_ATOM_PHASES(const Strativ_Job& job, Point_Work& w, int h, int k) {
    const STACK_MODEL& m = job.model;
    for (int u = 0; u < m.n_unique_layers; ++u) {
        const std::size_t U = std::size_t(u);
        for (int a = 0; a < m.layer_n_atoms[U]; ++a) {
            const Vec3d& p = m.atom_pos[U][std::size_t(a)];
            w.atom_hk_phase[U][std::size_t(a)] = h * p[0] + k * p[1];
        }
    }
}

// Prepares the part of T that is constant along a rod: probability, transition factor, in-plane
// phase and in-plane damping. It must run again on the same work area whenever h or k changes,
// before BUILD_TRANS_MATRIX.
void INPLANE_TRANS_MATRIX(const Strativ_Job& job, Point_Work& w, int h, int k) {
    const STACK_MODEL& m = job.model;
    const Engine_Storage& e = job.engine;
    const int n = m.n_layers;
    const double A = m.recip_a2, B = m.recip_b2, AB = m.recip_ab;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const std::size_t I = std::size_t(i), J = std::size_t(j);
            if (!e.trans_present[I][J]) {
                w.inplane_matrix[I][J] = 0.0;
                continue;
            }
            // Unlike the atom positions, the layer offsets get their 2 pi here. For h = 1, k = 0
            // and an offset of 1/3 the phase is 120 degrees, a factor of about -0.5 + 0.866i.
            const double phi = m.pi2 * (h * m.R_ij[I][J][0] + k * m.R_ij[I][J][1]);
            w.inplane_phase[I][J] = Complex(std::cos(phi), std::sin(phi));
            const double base = m.alpha_ij[I][J] * e.trans_factor[I][J];
            // A damping shared by the transitions is left out here, because BUILD_TRANS_MATRIX
            // applies it as one common factor. Including it here as well would count it twice.
            if (e.no_uncertainty_ij[I][J] || e.shared_uncertainty) {
                w.inplane_matrix[I][J] = base * w.inplane_phase[I][J];
            } else {
                const double damp = std::exp(-(0.25 * (m.C11[I][J] * h * h * A + m.C22[I][J] * k * k * B) +
                                               0.5 * m.C12[I][J] * h * k * AB));
                w.inplane_matrix[I][J] = base * w.inplane_phase[I][J] * damp;
            }
        }
    if (e.shared_uncertainty)
        w.shared_inplane_damping =
            e.no_uncertainty_all
                ? 1.0
                : std::exp(-(0.25 * (e.C11_shared * h * h * A + e.C22_shared * k * k * B) +
                             0.5 * e.C12_shared * h * k * AB));
}

// Completes T for one l from the terms prepared for the rod. The solvers overwrite trans_matrix,
// so it has to be built again for the next point.
void BUILD_TRANS_MATRIX(const Strativ_Job& job, Point_Work& w, int h, int k, double l) {
    const STACK_MODEL& m = job.model;
    const Engine_Storage& e = job.engine;
    const int n = m.n_layers;
    const double C = m.recip_c2, BC = m.recip_bc, CA = m.recip_ca;
    double shared = 1.0;
    if (e.shared_uncertainty && !e.no_uncertainty_all)
        shared = w.shared_inplane_damping *
                 std::exp(-l * (0.25 * e.C33_shared * C * l + 0.5 * (e.C23_shared * BC * k + e.C13_shared * CA * h)));
    // One phase for every distinct Rz of the present transitions.
    for (int u = 0; u < e.n_rz; ++u) w.rz_phase[std::size_t(u)] = std::polar(1.0, m.pi2 * l * e.rz_value[std::size_t(u)]);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const std::size_t I = std::size_t(i), J = std::size_t(j);
            if (!e.trans_present[I][J]) {
                w.trans_matrix[I][J] = 0.0;
                continue;
            }
            double d = shared;
            // Both flags are needed: the shared factor is already in d, and a transition without
            // uncertainty keeps d = 1.
            if (!e.shared_uncertainty && !e.no_uncertainty_ij[I][J])
                d = std::exp(-l * (0.25 * m.C33[I][J] * C * l + 0.5 * (m.C23[I][J] * BC * k + m.C13[I][J] * CA * h)));
            // rz_index points to the phase of this transition's Rz, so pairs with equal Rz share
            // one sine and cosine.
            w.trans_matrix[I][J] = w.inplane_matrix[I][J] * (w.rz_phase[std::size_t(e.rz_index[I][J])] * d);
        }
}

// Computes one amplitude per unique layer, then hands it out to the layers through layer_equiv.
// atom_hk_phase must hold the phases for the same h and k.
void LAYER_FORM_FACTORS(const Strativ_Job& job, Point_Work& w, Complex_Vector& F, double q2, double l) {
    const STACK_MODEL& m = job.model;
    const Scattering_Tables& sf = job.sfc;
    const Engine_Storage& e = job.engine;
    // q2 / 4 is (sin(theta) / lambda) squared, the argument of the scattering factor Gaussians.
    const double s2 = q2 / 4.0;
    const int nt = std::min(sf.n_atom_types, Engine_Types);
    for (int t = 0; t < nt; ++t) {
        const auto& c = sf.xray_sf_coeff[std::size_t(t)];
        double f = 0.0;
        if (m.rad_type == Neutron) {
            f = sf.neutron_sf[std::size_t(t)];
        } else {
            const double fx = c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) +
                              c[4] * std::exp(-c[5] * s2) + c[6] * std::exp(-c[7] * s2) + c[8];
            f = fx;
            if (m.rad_type == Electron) {
                // Mott-Bethe; near s = 0 the series of the Gaussians keeps it
                // finite (the neutral-atom limit at s = 0 itself).
                const double z = sf.atomic_number[std::size_t(t)];
                // Close to zero z and fx nearly cancel, and dividing the difference by a tiny s2
                // would magnify the rounding error. Expanding a * (1 - exp(-b * s2)) / s2 avoids
                // this: a = 2, b = 10 gives almost exactly 20.
                if (s2 < 1.0e-6) {
                    double series = 0.0;
                    for (int g = 0; g < 4; ++g) {
                        const double a = c[std::size_t(2 * g)], b = c[std::size_t(2 * g + 1)];
                        series += a * b * (1.0 - 0.5 * b * s2);
                    }
                    const double f0 = c[0] + c[2] + c[4] + c[6] + c[8];
                    // The term with z - f0 remains when the charge does not balance, as in an ion.
                    // It grows without limit towards s2 = 0 and is dropped there.
                    f = 0.023934 * (series + (s2 > 0.0 ? (z - f0) / s2 : 0.0));
                } else {
                    f = (z - fx) * 0.023934 / s2;
                }
            }
        }
        w.type_factor[std::size_t(t)] = f;
    }
    for (int u = 0; u < m.n_unique_layers; ++u) {
        const std::size_t U = std::size_t(u);
        const int na = m.layer_n_atoms[U];
        const bool centro = m.layer_symmetry[U] == 1;
        // When all atoms of a layer share one thermal factor, it leaves the sum and is applied
        // once at the end, taken from the first atom.
        const bool same_b = e.same_B_layer[U];
        for (int t = 0; t < nt; ++t) w.type_acc[std::size_t(t)] = 0.0, w.type_cacc[std::size_t(t)] = 0.0;
        for (int a = 0; a < na; ++a) {
            const std::size_t A = std::size_t(a);
            // Type numbers count from 1, and an atom whose type lies outside the table adds
            // nothing.
            const int t = sf.atom_type_index[U][A] - 1;
            if (t < 0 || t >= nt) continue;
            const double p = w.atom_hk_phase[U][A] + l * m.atom_pos[U][A][2];
            const double weight = same_b ? m.atom_occ[U][A] : std::exp(-s2 * m.atom_Biso[U][A]) * m.atom_occ[U][A];
            // In a centrosymmetric layer a listed atom stands for itself and its image at the
            // inverted position. Their terms add up to 2 cos(p), so a real sum is enough and the 2
            // follows below; p = 60 degrees gives 1.
            if (centro)
                w.type_acc[std::size_t(t)] += weight * std::cos(p);
            else
                w.type_cacc[std::size_t(t)] += weight * Complex(std::cos(p), std::sin(p));
        }
        Complex sum = 0.0;
        // The phases were summed by atom type, so the form factor is multiplied in once per type
        // and not once per atom.
        for (int t = 0; t < nt; ++t)
            sum += centro ? Complex(w.type_acc[std::size_t(t)] * w.type_factor[std::size_t(t)], 0.0)
                          : w.type_factor[std::size_t(t)] * w.type_cacc[std::size_t(t)];
        if (centro) sum *= 2.0;
        if (same_b && na > 0) sum *= std::exp(-s2 * m.atom_Biso[U][0]);
        w.unique_ff[U] = sum;
    }
    for (int i = 0; i < m.n_layers; ++i) {
        const int u = m.layer_equiv[std::size_t(i)] - 1;
        F[std::size_t(i)] = u >= 0 && u < Engine_Layers ? w.unique_ff[std::size_t(u)] : Complex(0.0);
    }
}

namespace {

// The sum of the parts is zero only for a zero number and needs no square root, which is enough to
// compare pivots.
double Mag1(const Complex& z) { return std::fabs(z.real()) + std::fabs(z.imag()); }

// a / b without the library's care for infinities (b is a finite non-zero
// pivot here), scaled by the larger part of b against overflow.
[[gnu::always_inline]] inline Complex Div(const Complex& a, const Complex& b) {
    // Dividing by the larger part first keeps r within -1 and 1, so no square of b is formed. For
    // 1 / 2i the second branch has r = 0 and d = 2 and gives -0.5i.
    const double br = b.real(), bi = b.imag();
    if (std::fabs(br) >= std::fabs(bi)) {
        const double r = bi / br, d = br + bi * r;
        return Complex((a.real() + a.imag() * r) / d, (a.imag() - a.real() * r) / d);
    }
    const double r = br / bi, d = br * r + bi;
    return Complex((a.real() * r + a.imag()) / d, (a.imag() * r - a.real()) / d);
}

void Singular_Lines(std::ostream& out, int n, const Complex_Vector& F, int h, int k, double l) {
    out << " h = " << Fmt_I(h, 3) << " k = " << Fmt_I(k, 3) << " l = " << Fmt_G(l, 12, 5) << '\n';
    for (int i = 0; i < n; ++i)
        out << "     f(" << Fmt_I(i + 1, 2) << ") = (" << Fmt_G(F[std::size_t(i)].real(), 12, 5) << ","
            << Fmt_G(F[std::size_t(i)].imag(), 12, 5) << ")\n";
}

// (T - I) X = b in place on T and b; false on a zero pivot.
bool Solve_In_Place(Complex_Matrix& a, Complex_Vector& b, int n) {
    // Only the diagonal changes in T - I. From here on the caller's matrix is lost, also when the
    // solution fails.
    for (int i = 0; i < n; ++i) a[std::size_t(i)][std::size_t(i)] -= 1.0;
    auto A = [&](int i, int j) -> Complex& { return a[std::size_t(i)][std::size_t(j)]; };
    if (n == 1) {
        b[0] = Div(b[0], A(0, 0));
        return true;
    }
    if (n == 2) {
        // Two layers are solved directly by determinants. b0 and b1 are copies because b[0] is
        // overwritten before b[1] is worked out.
        const Complex det = A(0, 0) * A(1, 1) - A(0, 1) * A(1, 0);
        if (det.real() == 0.0 && det.imag() == 0.0) return false;
        const Complex b0 = b[0], b1 = b[1];
        b[0] = Div(A(1, 1) * b0 - A(0, 1) * b1, det);
        b[1] = Div(A(0, 0) * b1 - A(1, 0) * b0, det);
        return true;
    }
    std::array<int, Engine_Layers> pivot{};
    std::array<Complex, Engine_Layers> inverse{};  // 1 / pivot of each column
    bool failed = false;
    // Gaussian elimination with row exchanges: the largest entry left in the column becomes the
    // pivot, which limits the growth of rounding errors.
    for (int k = 0; k < n - 1; ++k) {
        int p = k;
        double big = Mag1(A(k, k));
        for (int i = k + 1; i < n; ++i)
            if (Mag1(A(i, k)) > big) big = Mag1(A(i, k)), p = i;
        pivot[std::size_t(k)] = p;
        // A column of zeros means a singular matrix. Only an exact zero counts; a tiny pivot is
        // accepted.
        if (big == 0.0) {
            failed = true;
            continue;
        }
        if (p != k) std::swap(A(p, k), A(k, k));
        inverse[std::size_t(k)] = Div(Complex(1.0, 0.0), A(k, k));
        // The multipliers are stored with their sign reversed in the freed places below the
        // diagonal, so the updates here and on b are additions.
        const Complex mult = -inverse[std::size_t(k)];
        for (int i = k + 1; i < n; ++i) A(i, k) *= mult;
        for (int j = k + 1; j < n; ++j) {
            // The row exchange is done column by column along with the update. t must be read
            // before A(p, j) is replaced.
            const Complex t = A(p, j);
            if (p != k) A(p, j) = A(k, j), A(k, j) = t;
            if (t != 0.0)
                for (int i = k + 1; i < n; ++i) A(i, j) += t * A(i, k);
        }
    }
    pivot[std::size_t(n - 1)] = n - 1;
    // The loop stops one column short, so the last pivot needs its own test.
    if (Mag1(A(n - 1, n - 1)) == 0.0) failed = true;
    if (failed) return false;
    inverse[std::size_t(n - 1)] = Div(Complex(1.0, 0.0), A(n - 1, n - 1));
    // b goes through the same exchanges and multipliers in the same order as the matrix. The
    // second loop then substitutes backwards, from the last unknown to the first.
    for (int k = 0; k < n - 1; ++k) {
        const int p = pivot[std::size_t(k)];
        const Complex t = b[std::size_t(p)];
        if (p != k) b[std::size_t(p)] = b[std::size_t(k)], b[std::size_t(k)] = t;
        if (t != 0.0)
            for (int i = k + 1; i < n; ++i) b[std::size_t(i)] += t * A(i, k);
    }
    for (int k = n - 1; k >= 0; --k) {
        b[std::size_t(k)] *= inverse[std::size_t(k)];
        const Complex t = b[std::size_t(k)];
        if (t != 0.0)
            for (int i = 0; i < k; ++i) b[std::size_t(i)] -= t * A(i, k);
    }
    return true;
}

// c = a x b over n x n.
void Multiply(Complex_Matrix& c, const Complex_Matrix& a, const Complex_Matrix& b, int n) {
    // c must be neither a nor b, since its entries are written while both are still being read. a
    // and b may be the same matrix, as when squaring.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Complex s = 0.0;
            for (int q = 0; q < n; ++q) s += a[std::size_t(i)][std::size_t(q)] * b[std::size_t(q)][std::size_t(j)];
            c[std::size_t(i)][std::size_t(j)] = s;
        }
}

}  // namespace

// On entry S holds the right-hand side of (T - I) X = S, on success the solution. trans_matrix is
// used up. F serves only the message about a singular matrix.
bool GET_S(const Strativ_Job& job, Point_Work& w, const Complex_Vector& F, Complex_Vector& S, int h, int k,
           double l) {
    const int n = job.model.n_layers;
    if (Solve_In_Place(w.trans_matrix, S, n)) return true;
    w.Out() << " GET_S: Solving for sequence produces a singular matrix.\n";
    Singular_Lines(w.Out(), n, F, h, k, l);
    return false;
}

bool GET_S2(const Strativ_Job& job, Point_Work& w, const Complex_Vector& F, Complex_Vector& S, int h, int k,
            double l) {
    const Engine_Storage& e = job.engine;
    const int n = job.model.n_layers;
    auto fail = [&]() {
        w.Out() << " GET_S2:Solving for sequence produces a singular matrix.\n";
        Singular_Lines(w.Out(), n, F, h, k, l);
        return false;
    };
    // The first solution destroys trans_matrix and the second needs it unchanged.
    w.t_copy = w.trans_matrix;
    // R = T^M by the binary digits of M.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) w.power[std::size_t(i)][std::size_t(j)] = i == j ? 1.0 : 0.0;
    const int top = e.binpow_top;
    if (top > 0) w.powers[0] = w.trans_matrix;
    // The digits run from the lowest up: for M = 5 they are 1, 0, 1 and R becomes T times T^4. The
    // product goes through w.product because Multiply cannot write into its own operand.
    for (int d = 0; d < top; ++d) {
        if (e.binpow_digit[std::size_t(d)] == 1) {
            Multiply(w.product, w.power, w.powers[std::size_t(d)], n);
            w.power = w.product;
        }
        // The highest power needs no further squaring, so the last round leaves it out.
        if (d + 1 < top) Multiply(w.powers[std::size_t(d + 1)], w.powers[std::size_t(d)], w.powers[std::size_t(d)], n);
    }
    for (int i = 0; i < n; ++i) {
        // Sets S to T^M F - F, the right-hand side of the first solution.
        Complex s = -F[std::size_t(i)];
        for (int j = 0; j < n; ++j) s += w.power[std::size_t(i)][std::size_t(j)] * F[std::size_t(j)];
        S[std::size_t(i)] = s;
    }
    if (!GET_S(job, w, F, S, h, k, l)) return fail();
    const double lc = job.model.l_cnt;
    const double lc1 = double(job.model.l_cnt + 1.0f);
    for (int i = 0; i < n; ++i) S[std::size_t(i)] = (S[std::size_t(i)] - lc1 * F[std::size_t(i)]) / lc;
    // T must be restored before GET_S runs again, or it would subtract the unit matrix from the
    // leftovers of the first elimination.
    w.trans_matrix = w.t_copy;
    if (!GET_S(job, w, F, S, h, k, l)) return fail();
    return true;
}

}  // namespace Strativ
