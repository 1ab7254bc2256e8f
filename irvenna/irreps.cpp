// The irreps of the little group, built along its chain of normal subgroups
// G_0 = {E} < G_1 < ... < G_n = G_k (each of index 2 or 3 in the next): an
// irrep of G_(i-1) equivalent to its conjugate by the generator is extended
// to q irreps of G_i, the others are induced with their conjugates into one
// irrep of q times their dimension.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

#include "irvenna/irvenna_detail.hpp"
#include "irvenna/little_group.hpp"

namespace Irvenna {

using Detail::Fail;
using LTCX_Math::Vec3;
using cfloat = std::complex<float>;

namespace {

// The arccosine rule of the phase, in the precision of T.
template <class T>
Mod_Phase Mod_Phase_Of(std::complex<T> z) {
    const T mod = std::sqrt(z.real() * z.real() + z.imag() * z.imag());
    // Zero has no direction, and the quotient below would divide by zero, so the default value is
    // returned before the arccosine.
    if (mod == T(0)) return {};
    const T pi12 = T(Pi_12);
    // The quotient may pass 1 by a rounding; the arccosine of it would be NaN.
    T phi = std::acos(std::clamp(z.real() / mod, T(-1), T(1))) / pi12;
    phi = std::fmod(phi + T(24), T(24));
    // The lower half-plane: a negative imaginary part beyond rounding noise.
    // (A fixed tolerance of 0.1 would keep the upper-half phase of values
    // close to the real axis, such as exp(-0.02 i).)
    if (z.imag() < T(0) && std::fabs(mod * std::sin(phi * pi12) - z.imag()) > T(1e-5)) phi = T(24) - phi;
    // Phases count in steps of pi/12, so 24 is a full turn. For z = -i the arccosine gives 6 and
    // the lower half-plane branch makes it 18; z = -1 gives 12 and stays there, its imaginary part
    // not being negative.
    return {float(mod), float(phi)};
}

// The reverse of Mod_Phase_Of: (1, 6) gives i and (1, 12) gives -1, up to rounding. The phase need
// not lie in 0..24, since cosine and sine repeat, and callers pass unreduced sums.
cfloat Complex_Of(float mod, float phase) {
    return {mod * std::cos(phase * Pi_12), mod * std::sin(phase * Pi_12)};
}

// Adding 24 before the remainder keeps the result non-negative as long as a + b is not below -24:
// 20 + 7 gives 3, and -3 + 1 gives 22.
float Phase_Sum(float a, float b) { return std::fmod(a + b + 24.0f, 24.0f); }

// Real and imaginary parts are cut separately, so a residue of a cancelled element becomes an
// exact zero and is not carried on through the elimination.
void Clean(cfloat& z) {
    float re = z.real(), im = z.imag();
    if (std::fabs(re) < 1.0e-6f) re = 0.0f;
    if (std::fabs(im) < 1.0e-6f) im = 0.0f;
    z = {re, im};
}

// The inverse of (R|t) is (R^-1 | -R^-1 t). inv is written only on success, from a local copy, so
// a failed call leaves it as it was.
bool Seitz_Inverse(const Seitz& g, Seitz& inv) {
    const auto r = Rotation_Of(g);
    const int det = Seitz_Det(g);
    if (det == 0) return false;
    Seitz s;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // adjugate: cofactor of (j, i)
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            // Cyclic indices give each cofactor its sign, so no factor (-1)^(i+j) is needed. The
            // integer division is exact for determinants 1 and -1, those of a rotation in a
            // lattice basis.
            s(i + 1, j + 1) = (r[a][c] * r[b][d] - r[a][d] * r[b][c]) / det;
        }
    for (int i = 1; i <= 3; ++i) {
        // Summed in 64 bits so that a translation too large for an int is detected below instead
        // of wrapping. For a twofold rotation about z with translation (0, 0, 1) the result is (0,
        // 0, -1).
        long long t = 0;
        for (int j = 1; j <= 3; ++j) t -= static_cast<long long>(s(i, j)) * g(j, 4);
        if (t > INT32_MAX || t < INT32_MIN) return false;
        s(i, 4) = int(t);
    }
    s(4, 4) = 1;
    inv = s;
    return true;
}

// The last position y in 1..h whose element has the rotation of c; 0 for none.
int Same_Rotation(const Irvenna_State& state, const Seitz& c, int h) {
    int y = 0;
    for (int p = 1; p <= h; ++p)
        if (Seitz_Rot_Equal(3, c, state.Gk_Ops[std::size_t(p - 1)])) y = p;
    return y;
}

bool Product(Irvenna_State& state, const Vec3<float>& k, const Seitz& a, const Seitz& b, Seitz& c) {
    if (Seitz_Product(a, b, c)) return true;
    return Fail(state, " => The little group of " + Detail::K_Text(k) + ": a translation of a product overflows");
}

}  // namespace

Mod_Phase Complex_To_Mod_Phase(cfloat z) { return Mod_Phase_Of(z); }

// Each pass of the main loop takes the irreps of G_(i-1) from level L and writes those of G_i to
// level Lp. Only the character of the starting irrep is set here, not its matrix: the caller must
// have put Mat_Mod(1, 1, 1, 1, 1) = 1 with phase 0 there, as later matrices are built from it. On
// success order is the order of the last group and Irrep_Level names the level with the result.
bool Irreps_Little_Group(Irvenna_State& state, const Vec3<float>& k, int n, int N, int& order) {
    Detail::Clear_Error(state);
    auto& A = state.irreps;
    A.Irrep_Dim(1, 1) = 1;
    A.Char_Mod(1, 1, 1) = 1.0f;
    A.Char_Phase(1, 1, 1) = 0.0f;
    A.Num_Irreps(1) = 1;
    state.Irrep_Level = 1;
    state.Work.fill(Seitz{});
    order = 1;
    // Without generators the group is {E}, and the one-dimensional irrep entered above is already
    // the answer.
    if (state.Num_Gen_Found == 0 || n < 1) return true;
    const std::string where = " => The little group of " + Detail::K_Text(k) + ": ";
    if (n > Max_Generators || N > Max_Elements) return Fail(state, where + "more elements or generators than the tables hold");

    // Two levels are enough because a step needs just the irreps of the step before; L and Lp swap
    // at the end of each pass.
    int L = 1, Lp = 2;
    auto& W = state.Work;  // 0 g, 1 g^-1, 2 g^2, 3 g^-2, 4 g^q, 5 and 6 products
    for (int i = 1; i <= n; ++i) {
        // Gen_Pos holds 1-based positions in Gk_Ops, and the elements ahead of generator i are
        // exactly G_(i-1). With generators at 2, 3 and 5 and N = 12, h runs through 1, 2, 4 and
        // order through 2, 4, 12, giving q = 2, 2, 3.
        const int h = state.Gen_Pos[std::size_t(i)] - 1;
        order = i == n ? N : state.Gen_Pos[std::size_t(i + 1)] - 1;
        // h < 1 is tested first because the remainder and the quotients after it would divide by
        // zero; the message prints "?" for the same reason.
        if (h < 1 || order % h != 0 || (order / h != 2 && order / h != 3))
            return Fail(state, where + "the subgroup of order " + std::to_string(h) + " has index " +
                                   (h < 1 ? std::string("?") : std::to_string(order) + "/" + std::to_string(h)) +
                                   " in the next, neither 2 nor 3");
        const int q = order / h;
        W[0] = state.Gk_Ops[std::size_t(state.Gen_Pos[std::size_t(i)] - 1)];
        A.Num_Irreps(Lp) = 0;
        // An irrep stays free until it is found to be a conjugate of one already handled, so each
        // set of conjugates is treated once.
        for (int r = 1; r <= Max_Irreps; ++r) state.Irrep_Free[std::size_t(r - 1)] = r <= A.Num_Irreps(L);

        if (!Seitz_Inverse(W[0], W[1])) return Fail(state, where + "a generator has no inverse");
        if (!Product(state, k, W[0], W[0], W[2]) || !Product(state, k, W[1], W[1], W[3])) return false;

        // Conjugates g^-(m-1) h_x g^(m-1): the subgroup element of the same
        // rotation and the phase of the lattice translation between them.
        for (int m = 2; m <= q; ++m)
            for (int x = 1; x <= h; ++x) {
                // For m = 2 the conjugation is g^-1 h g, for m = 3 it is g^-2 h g^2. The order of
                // the factors matters: the extension equations and the induced blocks below both
                // assume the inverse on the left.
                const Seitz& left = m == 2 ? W[1] : W[3];
                const Seitz& right = m == 2 ? W[0] : W[2];
                if (!Product(state, k, left, state.Gk_Ops[std::size_t(x - 1)], W[5]) ||
                    !Product(state, k, W[5], right, W[6]))
                    return false;
                const int y = Same_Rotation(state, W[6], h);
                if (y == 0)
                    return Fail(state, where + "the conjugate of element " + std::to_string(x) +
                                           " matches no element of its subgroup");
                // Row m - 1 of the two tables belongs to the power g^(m-1). Row 0, the conjugation
                // by E, is filled only when an induction needs it.
                state.Conj_Index[std::size_t(m - 1)][std::size_t(x - 1)] = y;
                // Not rounded: on a line of the zone k.L is no multiple of 1/24.
                state.Conj_Phase[std::size_t(m - 1)][std::size_t(x - 1)] =
                    Translation_Phase(k, W[6], state.Gk_Ops[std::size_t(y - 1)]);
            }

        // g^q and its phase against the subgroup element of its rotation.
        if (q == 2) W[4] = W[2];
        else if (!Product(state, k, W[0], W[2], W[4])) return false;
        // g^q must fall back into G_(i-1), as the quotient group is cyclic of order q. With phi
        // below, D(g^q) = exp(i phi pi/12) D(h_yq), the condition that fixes D(g) in both
        // branches.
        const int y_q = Same_Rotation(state, W[4], h);
        if (y_q == 0) return Fail(state, where + "the power g^" + std::to_string(q) + " of generator " +
                                                 std::to_string(i) + " matches no element of its subgroup");
        const float phi = Translation_Phase(k, W[4], state.Gk_Ops[std::size_t(y_q - 1)]);

        for (int r = 1; r <= A.Num_Irreps(L); ++r) {
            if (!state.Irrep_Free[std::size_t(r - 1)]) continue;
            const int d = A.Irrep_Dim(r, L);
            // Zero marks a conjugate not yet identified, since irreps are numbered from 1.
            state.Conj_Irrep.fill(0);
            for (int m = 2; m <= q; ++m) {
                // The search can start at r because the conjugates of earlier irreps have all been
                // taken. It includes r itself, and that match is what marks a self-conjugate
                // irrep.
                for (int s = r; s <= A.Num_Irreps(L); ++s) {
                    if (A.Irrep_Dim(s, L) != d) continue;
                    bool agree = true;
                    const auto test = [&](int x) {
                        const int y = state.Conj_Index[std::size_t(m - 1)][std::size_t(x - 1)];
                        const float p = std::fmod(state.Conj_Phase[std::size_t(m - 1)][std::size_t(x - 1)] + 24.0f +
                                                      A.Char_Phase(r, y, L), 24.0f);
                        const float M = A.Char_Mod(r, y, L);
                        // Written as a negated comparison so that a NaN counts as a mismatch.
                        if (!(std::fabs(M - A.Char_Mod(s, x, L)) < 1.0e-4f)) return false;
                        // A vanishing character has no meaningful phase, so the modulus alone
                        // decides.
                        if (std::fabs(M) < 1.0e-4f) return true;
                        // A phase just under a full turn means zero: 23.99995 is compared as 0,
                        // not as a value almost 24 away from it.
                        const float pp = 24.0f - p < 1.0e-4f ? 0.0f : p;
                        return std::fabs(pp - A.Char_Phase(s, x, L)) < 1.0e-4f;
                    };
                    if (d == 1) {
                        // A one-dimensional irrep is fixed by its values on the generators, so
                        // these suffice; larger irreps are compared on the whole subgroup. Gen_Pos
                        // is read from index 0 here, so that entry must hold a valid position too.
                        for (int b = 0; b <= i - 1 && agree; ++b) agree = test(state.Gen_Pos[std::size_t(b)]);
                    } else {
                        for (int x = 1; x <= h && agree; ++x) agree = test(x);
                    }
                    if (agree) {
                        state.Irrep_Free[std::size_t(s - 1)] = false;
                        state.Conj_Irrep[std::size_t(m - 1)] = s;
                    }
                }
                if (state.Conj_Irrep[std::size_t(m - 1)] == 0)
                    return Fail(state, where + "the conjugate of irrep " + std::to_string(r) + " by generator " +
                                           std::to_string(i) + " matches no irrep");
            }

            // Opens the next irrep of level Lp and returns its number, or 0 with the error
            // recorded. Both limits are checked before the count grows.
            const auto new_irrep = [&](int dim) -> int {
                if (A.Num_Irreps(Lp) == Max_Irreps) {
                    Fail(state, where + "more than " + std::to_string(Max_Irreps) + " irreps");
                    return 0;
                }
                if (dim > Max_Dim) {
                    Fail(state, where + "an irrep of dimension " + std::to_string(dim) + ", above " +
                                    std::to_string(Max_Dim));
                    return 0;
                }
                const int s = ++A.Num_Irreps(Lp);
                A.Irrep_Dim(s, Lp) = dim;
                // Level Lp still holds data from two steps earlier. Clearing the full Max_Dim
                // square matters for induction, which writes only the diagonal blocks of the
                // subgroup elements and relies on zeros elsewhere.
                for (int x = 1; x <= order; ++x) {
                    A.Char_Mod(s, x, Lp) = A.Char_Phase(s, x, Lp) = 0.0f;
                    for (int b = 1; b <= Max_Dim; ++b)
                        for (int a = 1; a <= Max_Dim; ++a) A.Mat_Mod(a, b, s, x, Lp) = A.Mat_Phase(a, b, s, x, Lp) = 0.0f;
                }
                return s;
            };

            // As q is prime, an irrep is either equivalent to all its conjugates or has q
            // inequivalent ones, so the conjugate by g alone decides the case.
            if (state.Conj_Irrep[1] == r) {
                // Extension: D_p(g) = exp(i lambda_p pi/12) U, q irreps of dimension d.
                cfloat U[Max_Ext_Dim][Max_Ext_Dim] = {};
                Extension_Lead lead;
                if (d == 1) {
                    // In one dimension every number commutes, so U = 1 will do. lead keeps its
                    // defaults, which therefore have to name element (1, 1) and phase 0.
                    U[0][0] = 1.0f;
                } else {
                    if (d > Max_Ext_Dim)
                        return Fail(state, where + "irrep " + std::to_string(r) + " of dimension " + std::to_string(d) +
                                               " would need an extension, possible up to dimension " +
                                               std::to_string(Max_Ext_Dim));
                    // substr(4) drops the leading " => " of the inner message, because where
                    // already starts with one.
                    if (!Extension_Matrix(state, i - 1, d, r, L, q, lead))
                        return Fail(state, where + state.ERR_Irvenna_Mess.substr(4));
                    for (int a = 0; a < d; ++a)
                        for (int b = 0; b < d; ++b)
                            U[a][b] = Complex_Of(state.ext.Ext_Mod[std::size_t(a)][std::size_t(b)],
                                                 state.ext.Ext_Phase[std::size_t(a)][std::size_t(b)]);
                }
                for (int pr = 1; pr <= q; ++pr) {
                    // From exp(i q lambda pi/12) U^q = D(g^q), read at the non-zero element (a,
                    // b). The q solutions lie 24/q apart. For h = 1 and q = 2, phi = 0 gives
                    // lambda 0 and 12, so D(g) = 1 and -1; phi = 12 gives 6 and 18, so D(g) = i
                    // and -i.
                    const float lambda =
                        (A.Mat_Phase(lead.a, lead.b, r, y_q, L) + 24.0f * float(pr - 1) - lead.psi + phi) /
                        float(q);
                    const cfloat e = Complex_Of(1.0f, lambda);
                    const int s = new_irrep(d);
                    if (s == 0) return false;
                    for (int x = 1; x <= h; ++x) {
                        A.Char_Mod(s, x, Lp) = A.Char_Mod(r, x, L);
                        A.Char_Phase(s, x, Lp) = A.Char_Phase(r, x, L);
                        for (int b = 1; b <= d; ++b)
                            for (int a = 1; a <= d; ++a) {
                                A.Mat_Mod(a, b, s, x, Lp) = A.Mat_Mod(a, b, r, x, L);
                                A.Mat_Phase(a, b, s, x, Lp) = A.Mat_Phase(a, b, r, x, L);
                            }
                        for (int m = 1; m <= q - 1; ++m) {
                            // Position x + m h holds g^m h_x, so its matrix is D(g) times the one
                            // at zp, computed in the pass before. With h = 4 and q = 3, x = 2
                            // leads to 6 and then to 10; m must therefore run upwards.
                            const int z = x + m * h, zp = x + (m - 1) * h;
                            cfloat trace = 0.0f;
                            for (int a = 1; a <= d; ++a)
                                for (int b = 1; b <= d; ++b) {
                                    cfloat sum = 0.0f;
                                    for (int c = 1; c <= d; ++c)
                                        sum += U[a - 1][c - 1] * e *
                                               Complex_Of(A.Mat_Mod(c, b, s, zp, Lp), A.Mat_Phase(c, b, s, zp, Lp));
                                    const Mod_Phase mp = Complex_To_Mod_Phase(sum);
                                    A.Mat_Mod(a, b, s, z, Lp) = mp.mod;
                                    A.Mat_Phase(a, b, s, z, Lp) = mp.phase;
                                    if (a == b) trace += sum;
                                }
                            const Mod_Phase mp = Complex_To_Mod_Phase(trace);
                            A.Char_Mod(s, z, Lp) = mp.mod;
                            A.Char_Phase(s, z, Lp) = mp.phase;
                        }
                    }
                }
            } else {
                // Induction: one irrep of dimension q d from r and its conjugates.
                const int s = new_irrep(q * d);
                if (s == 0) return false;
                // new_irrep has limited q d to Max_Dim, so d is at most Max_Dim / q; G needs that
                // to fit in Max_Ext_Dim.
                cfloat G[Max_Ext_Dim][Max_Ext_Dim] = {};  // D(g^q) = exp(i phi) D(h_yq)
                for (int a = 1; a <= d; ++a)
                    for (int b = 1; b <= d; ++b)
                        G[a - 1][b - 1] = Complex_Of(A.Mat_Mod(a, b, r, y_q, L), A.Mat_Phase(a, b, r, y_q, L) + phi);
                for (int x = 1; x <= h; ++x) {
                    // The first block is r itself, unconjugated; with this row the loop over m
                    // below needs no special case.
                    state.Conj_Index[0][std::size_t(x - 1)] = x;
                    state.Conj_Phase[0][std::size_t(x - 1)] = 0.0f;
                }
                const int D = q * d;
                for (int x = 1; x <= h; ++x) {
                    cfloat trace = 0.0f;
                    for (int m = 1; m <= q; ++m) {
                        const int y = state.Conj_Index[std::size_t(m - 1)][std::size_t(x - 1)];
                        const float cp = state.Conj_Phase[std::size_t(m - 1)][std::size_t(x - 1)];
                        // Block m on the diagonal is irrep r taken at g^-(m-1) h_x g^(m-1), so the
                        // matrix is block diagonal and its character is the sum of the block
                        // traces.
                        const int o = (m - 1) * d;
                        for (int b = 1; b <= d; ++b)
                            for (int a = 1; a <= d; ++a) {
                                A.Mat_Mod(o + a, o + b, s, x, Lp) = A.Mat_Mod(a, b, r, y, L);
                                A.Mat_Phase(o + a, o + b, s, x, Lp) = Phase_Sum(A.Mat_Phase(a, b, r, y, L), cp);
                            }
                        for (int a = 1; a <= d; ++a)
                            trace += Complex_Of(A.Mat_Mod(a, a, r, y, L), Phase_Sum(A.Mat_Phase(a, a, r, y, L), cp));
                    }
                    const Mod_Phase mp = Complex_To_Mod_Phase(trace);
                    A.Char_Mod(s, x, Lp) = mp.mod;
                    A.Char_Phase(s, x, Lp) = mp.phase;
                    // g^m h_x = g (g^(m-1) h_x): D(g) is the cyclic block
                    // permutation with D(g^q) in its first block row.
                    for (int m = 1; m <= q - 1; ++m) {
                        const int z = x + m * h, zp = x + (m - 1) * h;
                        // Every block row but the first is the block row above it in the matrix at
                        // zp. The first, filled afterwards, is G times the last block row. For q =
                        // 2 and d = 1 this makes D(g) the matrix with rows (0, G) and (1, 0),
                        // whose square is G times the unit matrix.
                        for (int row = d + 1; row <= D; ++row)
                            for (int col = 1; col <= D; ++col) {
                                A.Mat_Mod(row, col, s, z, Lp) = A.Mat_Mod(row - d, col, s, zp, Lp);
                                A.Mat_Phase(row, col, s, z, Lp) = A.Mat_Phase(row - d, col, s, zp, Lp);
                            }
                        for (int a = 1; a <= d; ++a)
                            for (int col = 1; col <= D; ++col) {
                                cfloat sum = 0.0f;
                                for (int c = 1; c <= d; ++c)
                                    sum += G[a - 1][c - 1] * Complex_Of(A.Mat_Mod((q - 1) * d + c, col, s, zp, Lp),
                                                                        A.Mat_Phase((q - 1) * d + c, col, s, zp, Lp));
                                const Mod_Phase mp = Complex_To_Mod_Phase(sum);
                                A.Mat_Mod(a, col, s, z, Lp) = mp.mod;
                                A.Mat_Phase(a, col, s, z, Lp) = mp.phase;
                            }
                        // For m from 1 to q - 1 the cyclic shift leaves no block on the diagonal,
                        // so the trace is exactly zero and need not be summed.
                        A.Char_Mod(s, z, Lp) = A.Char_Phase(s, z, Lp) = 0.0f;
                    }
                }
            }
        }
        // Turns 1 into 2 and 2 into 1, so the irreps just written become the input of the next
        // generator.
        L = L % 2 + 1;
        Lp = Lp % 2 + 1;
        state.Irrep_Level = L;
    }
    return true;
}

// Gaussian elimination with scaled row pivoting. On return the first rank rows have a 1 in their
// pivot column, and w.pivot lists those columns counted from 1. Null_Vector_Matrix relies on this
// form.
void Row_Echelon_Complex(Extension_Work& w, int equations, int variables, int& rank) {
    auto& a = w.system;
    for (int e = 0; e < equations; ++e) {
        double big = 0.0;
        for (int c = 0; c < variables; ++c) big = std::max(big, double(std::abs(a[std::size_t(e)][std::size_t(c)])));
        // Weighting by the largest element of each row keeps a row of large coefficients from
        // winning the pivot by size alone. An all-zero row gets 1, to avoid a division by zero.
        w.scale[std::size_t(e)] = big > 0.0 ? 1.0 / big : 1.0;
    }
    int p = 0;
    for (int c = 0; c < variables && p < equations; ++c) {
        int best = p;
        double value = -1.0;
        for (int e = p; e < equations; ++e) {
            const double v = double(std::abs(a[std::size_t(e)][std::size_t(c)])) * w.scale[std::size_t(e)];
            if (v > value) {
                value = v;
                best = e;
            }
        }
        // No usable pivot: the column becomes a free unknown and row p is tried again with the
        // next column.
        if (value < 1.0e-6) continue;
        w.pivot[std::size_t(p)] = c + 1;
        std::swap(a[std::size_t(best)], a[std::size_t(p)]);
        // The weight has to move with its row, or later pivot choices would use the wrong one.
        std::swap(w.scale[std::size_t(best)], w.scale[std::size_t(p)]);
        const std::complex<double> inv = 1.0 / std::complex<double>(a[std::size_t(p)][std::size_t(c)]);
        for (int j = 0; j < variables; ++j)
            a[std::size_t(p)][std::size_t(j)] = cfloat(std::complex<double>(a[std::size_t(p)][std::size_t(j)]) * inv);
        for (int e = p + 1; e < equations; ++e) {
            // The factor is copied first, since the loop overwrites the element it comes from.
            const cfloat f = a[std::size_t(e)][std::size_t(c)];
            for (int j = 0; j < variables; ++j) {
                a[std::size_t(e)][std::size_t(j)] -= f * a[std::size_t(p)][std::size_t(j)];
                Clean(a[std::size_t(e)][std::size_t(j)]);
            }
        }
        ++p;
    }
    rank = p;
    std::array<bool, Max_Variables> pivot_column{};
    for (int t = 0; t < rank; ++t) pivot_column[std::size_t(w.pivot[std::size_t(t)] - 1)] = true;
    // Back substitution on the columns without a pivot.
    for (int kr = rank - 1; kr >= 1; --kr) {
        const int ck = w.pivot[std::size_t(kr)] - 1;
        for (int e = 0; e < kr; ++e) {
            const cfloat f = a[std::size_t(e)][std::size_t(ck)];
            for (int j = 0; j < variables; ++j) {
                // The other pivot columns need no update: row kr is already zero there, earlier
                // columns by the forward pass and later ones by the preceding passes of this loop.
                if (pivot_column[std::size_t(j)]) continue;
                a[std::size_t(e)][std::size_t(j)] -= f * a[std::size_t(kr)][std::size_t(j)];
                Clean(a[std::size_t(e)][std::size_t(j)]);
            }
            a[std::size_t(e)][std::size_t(ck)] = 0.0f;
        }
    }
}

// Turns one solution of the reduced system into a d x d matrix, stored row by row over the top
// left corner of w.system. Returns d, the whole square root of variables (4 gives 2, 9 gives 3),
// or 0 when every column has a pivot and only the zero solution exists.
int Null_Vector_Matrix(Extension_Work& w, int variables, int rank) {
    int d = 0;
    while ((d + 1) * (d + 1) <= variables) ++d;
    int f = 0;
    for (int c = 1; c <= variables && f == 0; ++c) {
        bool pivot = false;
        for (int t = 0; t < rank; ++t) pivot = pivot || w.pivot[std::size_t(t)] == c;
        if (!pivot) f = c;
    }
    if (f == 0) return 0;
    std::array<cfloat, Max_Variables> v{};
    // With the first free unknown at -1 and any others at 0, row t reads v(pivot) - a(t, f) = 0,
    // so each pivot unknown is just the element in column f, without a change of sign.
    v[std::size_t(f - 1)] = -1.0f;
    for (int t = 0; t < rank; ++t) v[std::size_t(w.pivot[std::size_t(t)] - 1)] = w.system[std::size_t(t)][std::size_t(f - 1)];
    // Only the first d entries, the first row of the matrix, are measured. For unitary irreps a
    // solution is a multiple of a unitary matrix, whose rows have equal length, so scaling one row
    // to 1 makes the whole matrix unitary.
    float norm = 0.0f;
    for (int j = 0; j < d; ++j) norm += std::norm(v[std::size_t(j)]);
    norm = std::sqrt(norm);
    if (norm < 1.0e-6f) norm = 1.0f;
    for (int p = 1; p <= d; ++p)
        for (int q = 1; q <= d; ++q)
            w.system[std::size_t(p - 1)][std::size_t(q - 1)] = v[std::size_t((p - 1) * d + q - 1)] / norm;
    return d;
}

// Finds U with U D(g^-1 h g) = D(h) U for the subgroup elements h, and its q-th power. The
// conjugation tables must be those of the current generator. U is left in state.ext, and lead
// receives a 1-based element (a, b) of U^q with its phase psi.
bool Extension_Matrix(Irvenna_State& state, int prev_generators, int d, int r, int L, int q,
                      Extension_Lead& lead) {
    int &a = lead.a, &b = lead.b;
    float& psi = lead.psi;
    Detail::Clear_Error(state);
    auto& A = state.irreps;
    auto& w = state.ext;
    const std::string where = " => extension of irrep " + std::to_string(r) + ": ";
    const int equations = prev_generators * d * d, variables = d * d;
    if (d > Max_Ext_Dim || equations > Max_Equations || variables > Max_Variables)
        return Fail(state, where + "a system of " + std::to_string(equations) + " equations in " +
                               std::to_string(variables) + " unknowns exceeds " + std::to_string(Max_Equations) +
                               " x " + std::to_string(Max_Variables));
    for (auto& row : w.system) row.fill(0.0f);
    // The relation carries over to products, so imposing it on the earlier generators covers the
    // whole subgroup.
    for (int g = 1; g <= prev_generators; ++g) {
        const int x = state.Gen_Pos[std::size_t(g)];
        const int y = state.Conj_Index[1][std::size_t(x - 1)];
        const float cp = state.Conj_Phase[1][std::size_t(x - 1)];
        cfloat Am[Max_Ext_Dim][Max_Ext_Dim], Bm[Max_Ext_Dim][Max_Ext_Dim];
        for (int i = 1; i <= d; ++i)
            for (int j = 1; j <= d; ++j) {
                Am[i - 1][j - 1] = Complex_Of(A.Mat_Mod(i, j, r, y, L), Phase_Sum(A.Mat_Phase(i, j, r, y, L), cp));
                Bm[i - 1][j - 1] = Complex_Of(A.Mat_Mod(i, j, r, x, L), A.Mat_Phase(i, j, r, x, L));
                Clean(Am[i - 1][j - 1]);
                Clean(Bm[i - 1][j - 1]);
            }
        // U A_g - B_g U = 0, unknown U(p, q') numbered (p - 1) d + q'.
        for (int al = 1; al <= d; ++al)
            for (int be = 1; be <= d; ++be) {
                // Each generator takes d * d rows: for d = 2, the second generator with al = 1 and
                // be = 2 uses row 5, counted from 0.
                auto& eq = w.system[std::size_t((g - 1) * d * d + (al - 1) * d + be - 1)];
                for (int c = 1; c <= d; ++c) {
                    // Both updates accumulate, because the unknown U(al, be) occurs in both
                    // products, at c = be and at c = al.
                    eq[std::size_t((al - 1) * d + c - 1)] += Am[c - 1][be - 1];
                    eq[std::size_t((c - 1) * d + be - 1)] -= Bm[al - 1][c - 1];
                }
            }
    }
    int rank = 0;
    Row_Echelon_Complex(w, equations, variables, rank);
    if (Null_Vector_Matrix(w, variables, rank) == 0)
        return Fail(state, where + "its system has full rank (no extension matrix)");
    cfloat U[Max_Ext_Dim][Max_Ext_Dim], P[Max_Ext_Dim][Max_Ext_Dim];
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j) U[i][j] = P[i][j] = w.system[std::size_t(i)][std::size_t(j)];
    // P starts as U and gains one factor per pass, ending as U^q. The product goes through next
    // because P is read while it is formed.
    for (int power = 2; power <= q; ++power) {
        cfloat next[Max_Ext_Dim][Max_Ext_Dim] = {};
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j)
                for (int c = 0; c < d; ++c) next[i][j] += U[i][c] * P[c][j];
        std::copy(&next[0][0], &next[0][0] + Max_Ext_Dim * Max_Ext_Dim, &P[0][0]);
    }
    // The first element of U^q clear of rounding noise fixes the scalar of
    // the extension; a noise element would give it an arbitrary phase.
    a = b = 0;
    for (int i = 1; i <= d && a == 0; ++i)
        for (int j = 1; j <= d && a == 0; ++j)
            if (std::abs(P[i - 1][j - 1]) > 1.0e-4f) {
                a = i;
                b = j;
            }
    if (a == 0) return Fail(state, where + "U^" + std::to_string(q) + " has no non-zero element");
    // U^q is a multiple of D(h_yq), so the same element is non-zero there, and the difference of
    // the two phases is the same whichever element is chosen. It also absorbs the arbitrary phase
    // of U left by the null vector.
    psi = Mod_Phase_Of(std::complex<double>(P[a - 1][b - 1])).phase;
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j) {
            const Mod_Phase mp = Mod_Phase_Of(std::complex<double>(U[i][j]));
            w.Ext_Mod[std::size_t(i)][std::size_t(j)] = mp.mod;
            w.Ext_Phase[std::size_t(i)][std::size_t(j)] = mp.phase;
        }
    return true;
}

}  // namespace Irvenna
