/*
 * Finds the Niggli reduced cell of a lattice and the matrix leading to it, and also changes cell
 * settings, makes primitive cells and finds short lattice vectors normal to a given direction. The
 * reduction entry points turn their input into six metric numbers, squared lengths in row 0 and
 * the products b.c, a.c, a.b in row 1, and pass them to Reduce. Reduce works on these numbers
 * alone while following the basis change in integers, then builds the cell through
 * Set_Crystal_Cell. Throughout, the rows of a matrix are the new axes in terms of the old ones, so
 * a metric changes as T G T^t. Failures of the reduction are reported through ERR_Crys as well as
 * by the return value.
 */
#include "crystal/cell_reduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "math/degrees.hpp"
#include "math/math_3d.hpp"
#include "math/tolerance_predicates.hpp"

namespace LTCX_Crystal_Metrics {

using LTCX_Error::Set_Error;
using LTCX_Math_General::Acosd;

namespace {

using Metric = std::array<std::array<double, 3>, 3>;

Metric To_Metric(const Mat3<float>& g) {
    Metric m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = g[i][j];
    return m;
}

// Rounding can push the cosine of nearly parallel vectors just past 1, where acos gives no number;
// such values become 0 or 180 degrees.
double Clamped_Acosd(double x) {
    if (std::abs(x) > 1.0) return x > 0 ? 0.0 : 180.0;
    return std::acos(x) * LTCX_Math_General::To_Deg;
}

// Lengths and angles of the cell with metric g.
void Parameters_Of(const Metric& g, Vec3<float>& l, Vec3<float>& ang) {
    // The diagonal of g must be positive, since its roots are also the divisors of the cosines
    // below.
    const double a = std::sqrt(g[0][0]), b = std::sqrt(g[1][1]), c = std::sqrt(g[2][2]);
    l = {float(a), float(b), float(c)};
    ang = {float(Clamped_Acosd(g[1][2] / (b * c))), float(Clamped_Acosd(g[0][2] / (a * c))),
           float(Clamped_Acosd(g[0][1] / (a * b)))};
}

// The first determinant-one matrix, in the order of nine nested loops from
// -2 to 2 (T11 outermost, then T21, T31, T12, T22, T32, T13, T23, T33), whose
// cell lies within tol of the target. Rows are screened by their own lengths
// first, so only a few hundred triples are looked at instead of 5^9 matrices;
// among the matches the one earliest in that order is kept, so the answer is
// the same as the full nested search would give.
bool Search_Transformation(const Metric& g, const Vec3<float>& tl, const Vec3<float>& ta, double tol,
                           Mat3<float>& trans) {
    struct Row {
        Vec3<int> t;
        double len;
    };
    std::array<std::vector<Row>, 3> cand;
    for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
            for (int k = -2; k <= 2; ++k) {
                if (i == 0 && j == 0 && k == 0) continue;
                const double v[3] = {double(i), double(j), double(k)};
                double q = 0;
                for (int p = 0; p < 3; ++p)
                    for (int r = 0; r < 3; ++r) q += v[p] * g[p][r] * v[r];
                // Rounding could leave a tiny negative square, which would make the root not a
                // number.
                const double len = std::sqrt(std::max(q, 0.0));
                // One row may serve several axes: in a cubic cell each short axis vector is a
                // candidate for all three.
                for (int n = 0; n < 3; ++n)
                    if (std::abs(len - tl[n]) < tol) cand[n].push_back({{i, j, k}, len});
            }
    const auto dotg = [&](const Vec3<int>& u, const Vec3<int>& v) {
        double s = 0;
        for (int p = 0; p < 3; ++p)
            for (int r = 0; r < 3; ++r) s += u[p] * g[p][r] * v[r];
        return s;
    };
    // Position of a matrix in the nested order, as a base-5 number.
    const auto key = [](const Row& r1, const Row& r2, const Row& r3) {
        std::int64_t k = 0;
        for (int col = 0; col < 3; ++col)
            for (const Row* r : {&r1, &r2, &r3}) k = k * 5 + (r->t[col] + 2);
        return k;
    };
    std::int64_t best = -1;
    for (const Row& r1 : cand[0])
        for (const Row& r2 : cand[1]) {
            // The differences in angstroms and degrees go into one sum held below tol. Its terms
            // are never negative, so a pair that already reaches tol can be dropped without losing
            // a match. With tol 0.3, length differences of 0.1 and 0.1 and an angle off by 0.15
            // are refused.
            const double d12 = std::abs(r1.len - tl[0]) + std::abs(r2.len - tl[1]);
            if (d12 >= tol) continue;
            const double gam = Clamped_Acosd(dotg(r1.t, r2.t) / (r1.len * r2.len));
            const double d12g = d12 + std::abs(gam - ta[2]);
            if (d12g >= tol) continue;
            for (const Row& r3 : cand[2]) {
                const Mat3<int> m{r1.t, r2.t, r3.t};
                // Determinant 1 keeps both the volume and the handedness; -1 would mirror the
                // axes.
                if (LTCX_Math_3D::Determ_A_I(m) != 1) continue;
                double s = d12g + std::abs(r3.len - tl[2]);
                if (s >= tol) continue;
                s += std::abs(Clamped_Acosd(dotg(r2.t, r3.t) / (r2.len * r3.len)) - ta[0]);
                if (s >= tol) continue;
                s += std::abs(Clamped_Acosd(dotg(r1.t, r3.t) / (r1.len * r3.len)) - ta[1]);
                if (s >= tol) continue;
                const std::int64_t k = key(r1, r2, r3);
                if (best < 0 || k < best) {
                    best = k;
                    for (int j = 0; j < 3; ++j) {
                        trans[0][j] = float(r1.t[j]);
                        trans[1][j] = float(r2.t[j]);
                        trans[2][j] = float(r3.t[j]);
                    }
                }
            }
        }
    // Without a match the matrix is all zeros, not the identity.
    if (best < 0) trans = {};
    return best >= 0;
}

// The followed matrix, accepted when it has determinant +1 and reproduces
// the reduced cell (to its rounding: the sum of the differences of lengths
// and angles below 0.3 only guards against a broken follow-up).
bool Tracked_Transformation(const Metric& g, const Mat3<int>& m, const Cell_Type& reduced,
                            Mat3<float>& trans) {
    if (LTCX_Math_3D::Determ_A_I(m) != 1) return false;
    // The metric of the new axes, m g m^t, computed straight from the starting metric, so it
    // checks the passes independently of their running values.
    Metric h{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) h[i][j] += m[i][k] * g[k][l] * m[j][l];
    Vec3<float> len, ang;
    Parameters_Of(h, len, ang);
    double diff = 0;
    for (int i = 0; i < 3; ++i)
        diff += std::abs(len[i] - reduced.lengths[i]) + std::abs(ang[i] - reduced.angles[i]);
    // Written as a negated comparison so that a sum that is not a number is refused too.
    if (!(diff < 0.3)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) trans[i][j] = float(m[i][j]);
    return true;
}

Mat3<float> Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

}  // namespace

namespace {

// No_Trans means that the reduced cell is complete and only the matrix is lacking, so callers
// still hand out the cell but return false.
enum class Reduction { Done, Failed, No_Trans };

// Works on A, B, C = a.a, b.b, c.c and xi, eta, zeta = 2b.c, 2a.c, 2a.b. Each pass orders the
// axes, settles the signs, then applies at most one shortening step and starts again, until no
// condition fires. n is overwritten with the result, also when the passes run out. trans is filled
// only when reduced_cell is given as well.
Reduction Reduce(Niggli_Mat& n, Niggli_Point* niggli_point, Cell_Type* reduced_cell, Mat3<float>* trans) {
    double A = n[0][0], B = n[0][1], C = n[0][2];
    double xi = 2.0 * n[1][0], eta = 2.0 * n[1][1], zeta = 2.0 * n[1][2];
    // Kept because A to zeta change in the passes, while the matrix has to be checked against the
    // metric it starts from.
    const Metric start{{{A, n[1][2], n[1][1]}, {n[1][2], B, n[1][0]}, {n[1][1], n[1][0], C}}};
    // Squared lengths that are not positive numbers describe no lattice; the
    // passes below would only spin on them.
    if (!(A > 0 && B > 0 && C > 0) || !std::isfinite(A + B + C + xi + eta + zeta)) {
        Set_Error(ERR_Crys, ERR_Crys_Mess, " Bad cell parameters ");
        return Reduction::Failed;
    }
    // The tolerance grows with the cell so that equality means the same at every size: for a cubic
    // cell of 10 A the product is 1e6, its sixth root 10, and eps 0.001 square angstroms.
    const double eps = 1.0e-4 * std::pow(std::abs(A * B * C), 1.0 / 6.0);
    // sgn never gives 0, so a shift by s always moves an axis; count does give 0, so that a
    // near-right angle puts no demand on the axis signs.
    const auto sgn = [eps](double x) { return x < -eps ? -1.0 : 1.0; };
    const auto count = [eps](double x) { return std::abs(x) < eps ? 0 : (x < -eps ? -1 : 1); };
    // The basis changes of the passes are followed as an integer matrix (rows:
    // the current axes in terms of the starting ones); it stands in for the
    // search when the reduction needs entries beyond +-2.
    Mat3<int> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const auto neg = [](Vec3<int> v) { return Vec3<int>{-v[0], -v[1], -v[2]}; };
    const auto axpy = [](Vec3<int>& y, int f, const Vec3<int>& x) {
        for (int i = 0; i < 3; ++i) y[i] += f * x[i];
    };
    bool reduced = false;
    for (int pass = 1; pass <= 100 && !reduced; ++pass) {
        // Orders A <= B, and for equal lengths |xi| <= |eta|, which makes the choice between equal
        // axes definite.
        if (B < A - eps || (B - eps <= A && std::abs(eta) < std::abs(xi) - eps)) {
            std::swap(A, B);
            std::swap(xi, eta);
            // Exchanging two rows turns the determinant to -1; negating all three turns it back to
            // +1 and leaves the products between axes as they were.
            m = {neg(m[1]), neg(m[0]), neg(m[2])};
        }
        if (C < B - eps || (C - eps <= B && std::abs(zeta) < std::abs(eta) - eps)) {
            std::swap(B, C);
            std::swap(eta, zeta);
            m = {neg(m[0]), neg(m[2]), neg(m[1])};
            // A new B may now be shorter than A, so the first ordering test has to run again
            // before anything else.
            continue;
        }
        // Either all three products become positive or none does. Signs -, -, + multiply to a
        // positive value and can all be made positive; a single product near zero forces the
        // non-positive kind.
        const int want = count(xi) * count(eta) * count(zeta) > 0 ? 1 : -1;
        {
            // Axis signs (i, j, k) of determinant +1 that give xi, eta, zeta the wanted sign.
            const int cx = count(xi), ce = count(eta), cz = count(zeta);
            for (int code = 0; code < 8; ++code) {
                const int i = code & 1 ? -1 : 1, j = code & 2 ? -1 : 1, k = code & 4 ? -1 : 1;
                if (i * j * k != 1) continue;
                // Flipping axes multiplies b.c by j*k, a.c by i*k and a.b by i*j. For signs -, -,
                // + the wanted sign is +1, and code 3 (i = j = -1, k = 1) meets all three
                // conditions.
                if ((cx != 0 && j * k * cx != want) || (ce != 0 && i * k * ce != want) ||
                    (cz != 0 && i * j * cz != want))
                    continue;
                for (int c = 0; c < 3; ++c) m[0][c] *= i, m[1][c] *= j, m[2][c] *= k;
                break;
            }
        }
        // The values get the signs that the matrix rows have just been given; those within eps of
        // zero are brought to the same side, which the boundary tests below count on.
        if (want > 0) {
            xi = std::abs(xi), eta = std::abs(eta), zeta = std::abs(zeta);
        } else {
            xi = -std::abs(xi), eta = -std::abs(eta), zeta = -std::abs(zeta);
        }
        // Replaces c by c - s b when that shortens it, or when xi lies on the limit +-B and the
        // tie rule asks for the other choice. With B = 4, C = 10, xi = 6 the new C is 8 and the
        // new xi is -2.
        if (B < std::abs(xi) - eps || (B - eps <= xi && xi <= B + eps && 2 * eta < zeta - eps) ||
            (-B - eps <= xi && xi <= -B + eps && zeta < -eps)) {
            const double s = sgn(xi);
            // C needs the old xi, so xi is changed last; the two steps below keep the same order
            // with eta and zeta.
            C = C + B - s * xi;
            eta = eta - s * zeta;
            xi = xi - 2 * s * B;
            axpy(m[2], -int(s), m[1]);
            continue;
        }
        // The same step with a in place of b: c becomes c - s a, governed by eta against A.
        if (A < std::abs(eta) - eps || (A - eps <= eta && eta <= A + eps && 2 * xi < zeta - eps) ||
            (-A - eps <= eta && eta <= -A + eps && zeta < -eps)) {
            const double s = sgn(eta);
            C = C + A - s * eta;
            xi = xi - s * zeta;
            eta = eta - 2 * s * A;
            axpy(m[2], -int(s), m[0]);
            continue;
        }
        // Here b becomes b - s a, governed by zeta against A; B may then drop below A, which the
        // next pass sorts out.
        if (A < std::abs(zeta) - eps || (A - eps <= zeta && zeta <= A + eps && 2 * xi < eta - eps) ||
            (-A - eps <= zeta && zeta <= -A + eps && eta < -eps)) {
            const double s = sgn(zeta);
            B = B + A - s * zeta;
            xi = xi - s * eta;
            zeta = zeta - 2 * s * A;
            axpy(m[1], -int(s), m[0]);
            continue;
        }
        // C + S is the squared length of a + b + c, so a negative S means that this diagonal is
        // shorter than c and should replace it. At S near zero the extra condition decides between
        // the two.
        const double S = A + B + xi + eta + zeta;
        if (S >= -eps && (std::abs(S) >= eps || 2 * (A + eta) + zeta <= eps)) {
            reduced = true;
        } else {
            // C has to be taken before xi and eta change, as it uses their old values.
            C = A + B + C + xi + eta + zeta;
            xi = 2 * B + xi + zeta;
            eta = 2 * A + eta + zeta;
            axpy(m[2], 1, m[0]);
            axpy(m[2], 1, m[1]);
        }
    }
    // Halved back to plain dot products, the form in which n came in.
    n[0] = {float(A), float(B), float(C)};
    n[1] = {float(xi / 2), float(eta / 2), float(zeta / 2)};
    if (!reduced) {
        Set_Error(ERR_Crys, ERR_Crys_Mess,
                  " The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
        return Reduction::Failed;
    }
    // Dividing by C, the longest squared axis after reduction, leaves numbers that depend on the
    // shape of the cell and not on its size.
    if (niggli_point)
        *niggli_point = {float(A / C), float(B / C), float(xi / C), float(eta / C), float(zeta / C)};
    if (reduced_cell) {
        const Metric g{{{A, zeta / 2, eta / 2}, {zeta / 2, B, xi / 2}, {eta / 2, xi / 2, C}}};
        Vec3<float> l, ang;
        Parameters_Of(g, l, ang);
        // Lengths and angles go through the normal builder so that all derived fields of the
        // reduced cell agree with them.
        if (!Set_Crystal_Cell(l, ang, *reduced_cell)) return Reduction::Failed;
        // The basis change the passes followed is the reduction's own, exact;
        // a search within a tolerance can accept another cell nearby (a and b
        // exchanged, 89.9 for 90.1 degrees), so it only stands in should the
        // followed matrix ever fail its check.
        if (trans && !Tracked_Transformation(start, m, *reduced_cell, *trans) &&
            !Search_Transformation(start, reduced_cell->lengths, reduced_cell->angles, 0.3, *trans)) {
            Set_Error(ERR_Crys, ERR_Crys_Mess,
                      " No transformation matrix to the Niggli cell was found within the search range!");
            return Reduction::No_Trans;
        }
    }
    return Reduction::Done;
}

}  // namespace

bool Niggli_Cell_NiggliMat(Niggli_Mat& n, Niggli_Point* niggli_point, Cell_Type* reduced_cell,
                           Mat3<float>* trans) {
    return Reduce(n, niggli_point, reduced_cell, trans) == Reduction::Done;
}

// p is replaced by the reduced parameters whether or not reduced_cell is given, even when only the
// matrix is lacking and the result is false. After any other failure p is unchanged.
bool Niggli_Cell_Abc(std::array<float, 6>& p, Niggli_Point* niggli_point, Cell_Type* reduced_cell,
                     Mat3<float>* trans) {
    std::array<float, 6> in = p;
    for (int i = 3; i < 6; ++i)
        if (in[i] < 1.0e-5f) in[i] = 90.0f;  // as a built cell stores them
    const Mat3<float> g = Metrics({in[0], in[1], in[2]}, {in[3], in[4], in[5]});
    Niggli_Mat n{Vec3<float>{g[0][0], g[1][1], g[2][2]}, Vec3<float>{g[1][2], g[0][2], g[0][1]}};
    Cell_Type work;
    // Reduce builds a cell and looks for the matrix only when it gets a cell to fill, so a local
    // one stands in when the caller gives none.
    Cell_Type& out = reduced_cell ? *reduced_cell : work;
    const Reduction r = Reduce(n, niggli_point, &out, trans);
    if (r == Reduction::Failed) return false;
    p = {out.lengths[0], out.lengths[1], out.lengths[2], out.angles[0], out.angles[1], out.angles[2]};
    return r == Reduction::Done;
}

bool Niggli_Cell_Params(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                        Niggli_Point* niggli_point, Cell_Type* reduced_cell, Mat3<float>* trans) {
    Init_Err_Crys();
    // Each pair of angles must exceed the third by at least one degree, which keeps out flat
    // cells: 60, 60, 120 fails because 120 is less than 121. The negated form also refuses angles
    // that are not numbers.
    if (!(alpha + beta >= gamma + 1.0f && alpha + gamma >= beta + 1.0f && beta + gamma >= alpha + 1.0f))
        return Set_Error(ERR_Crys, ERR_Crys_Mess, " The provided angles cannot set a unit cell!");
    Cell_Type start;
    if (!Set_Crystal_Cell({a, b, c}, {alpha, beta, gamma}, start)) return false;
    Niggli_Mat n{Vec3<float>{start.GD[0][0], start.GD[1][1], start.GD[2][2]},
                 Vec3<float>{start.GD[1][2], start.GD[0][2], start.GD[0][1]}};
    Cell_Type work;
    Cell_Type& out = reduced_cell ? *reduced_cell : work;
    Init_Err_Crys();
    const Reduction r = Reduce(n, niggli_point, &out, trans);
    if (r == Reduction::Failed) return false;
    // The six arguments are overwritten only when the caller gave no reduced_cell to receive the
    // result.
    if (!reduced_cell) {
        a = out.lengths[0], b = out.lengths[1], c = out.lengths[2];
        alpha = out.angles[0], beta = out.angles[1], gamma = out.angles[2];
    }
    return r == Reduction::Done;
}

// Starts from the stored GD and not from the lengths and angles, so the cell must have been built.
// The cell itself is replaced only when no reduced_cell is given.
bool Niggli_Cell_Type(Cell_Type& cell, Niggli_Point* niggli_point, Cell_Type* reduced_cell,
                      Mat3<float>* trans) {
    Init_Err_Crys();
    const Cell_Type copy = cell;
    Niggli_Mat n{Vec3<float>{copy.GD[0][0], copy.GD[1][1], copy.GD[2][2]},
                 Vec3<float>{copy.GD[1][2], copy.GD[0][2], copy.GD[0][1]}};
    Cell_Type work;
    Cell_Type& out = reduced_cell ? *reduced_cell : work;
    const Reduction r = Reduce(n, niggli_point, &out, trans);
    if (r == Reduction::Failed) return false;
    if (!reduced_cell) cell = out;
    return r == Reduction::Done;
}

bool Niggli_Cell_Vect(const Vec3<float>& va, const Vec3<float>& vb, const Vec3<float>& vc,
                      Niggli_Point* niggli_point, Cell_Type* reduced_cell, Mat3<float>* trans) {
    // The triple product is the volume spanned by the vectors; near zero they lie in one plane.
    // Its sign is ignored, so left-handed sets are accepted as well.
    if (std::abs(LTCX_Math_3D::Determ_V_R(va, vb, vc)) < 1.0e-4f)
        return Set_Error(ERR_Crys, ERR_Crys_Mess, " The three input vectors are nor linearly independent!");
    const auto dot = [](const Vec3<float>& u, const Vec3<float>& v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    Niggli_Mat n{Vec3<float>{dot(va, va), dot(vb, vb), dot(vc, vc)},
                 Vec3<float>{dot(vb, vc), dot(va, vc), dot(va, vb)}};
    Cell_Type work;
    Cell_Type& out = reduced_cell ? *reduced_cell : work;
    return Niggli_Cell_NiggliMat(n, niggli_point, &out, trans);
}

// Only the metric is carried over, through T G T^t. A matrix_kind beginning with "it" or "IT" says
// that the new axes stand in the columns of mat, which is then transposed first; any other text
// takes them from the rows.
bool Change_Setting_Cell(const Cell_Type& cell, const Mat3<float>& mat, Cell_Type& new_cell,
                         std::string_view matrix_kind) {
    Mat3<float> t = mat;
    if (matrix_kind.size() >= 2 && (matrix_kind.substr(0, 2) == "it" || matrix_kind.substr(0, 2) == "IT"))
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) t[i][j] = mat[j][i];
    Metric g{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int m = 0; m < 3; ++m) g[i][j] += double(t[i][k]) * cell.GD[k][m] * t[j][m];
    Vec3<float> l, ang;
    Parameters_Of(g, l, ang);
    return Set_Crystal_Cell(l, ang, new_cell);
}

// On success the rows of trans give the axes of cell_to in terms of those of cell_from, with
// entries from -2 to 2. The tolerance limits the sum of all length and angle differences, not each
// one.
void Get_Transfm_Matrix(const Cell_Type& cell_from, const Cell_Type& cell_to, Mat3<float>& trans, bool& ok,
                        float tolerance) {
    ok = Search_Transformation(To_Metric(cell_from.GD), cell_to.lengths, cell_to.angles, tolerance, trans);
}

void Get_Primitive_Cell(std::string_view lattice_type, const Cell_Type& centred, Cell_Type& primitive,
                        Mat3<float>& trans) {
    const auto first = lattice_type.find_first_not_of(' ');
    const char t = first == std::string_view::npos ? ' ' : lattice_type[first];
    // Centring fractions for the rows below. The determinants are 1/2 for A, B, C and I, 1/3 for R
    // and 1/4 for F: the share of the centred volume that a primitive cell takes. All are
    // positive, so handedness is kept.
    constexpr float h = 0.5f, t2 = 0.6666667f, t1 = 0.33333334f;
    switch (t) {
        case 'A':
        case 'a':
            trans = {{{1, 0, 0}, {0, h, h}, {0, -h, h}}};
            break;
        case 'B':
        case 'b':
            trans = {{{h, 0, h}, {0, 1, 0}, {-h, 0, h}}};
            break;
        case 'C':
        case 'c':
            // In a right-angled cell with a = b = 10 the new a and b have squared length 25 + 25 =
            // 50, that is 7.071.
            trans = {{{h, h, 0}, {-h, h, 0}, {0, 0, 1}}};
            break;
        case 'I':
        case 'i':
            trans = {{{1, 0, 0}, {0, 1, 0}, {h, h, h}}};
            break;
        case 'R':
        case 'r':
            trans = {{{t2, t1, t1}, {-t1, t1, t1}, {-t1, -t2, t1}}};
            break;
        case 'F':
        case 'f':
            trans = {{{h, 0, h}, {h, h, 0}, {0, h, h}}};
            break;
        // P, a blank text and unknown letters all keep the cell as it is.
        default:
            primitive = centred;
            trans = Identity();
            return;
    }
    Change_Setting_Cell(centred, trans, primitive);
}

// Finds the two shortest vectors t, not parallel to each other, with u t1 + v t2 + w t3 = 0. With
// direct they are lattice vectors no longer than length_limit; otherwise they are reciprocal
// vectors and length_limit is the smallest spacing allowed. An early return leaves the two vectors
// untouched.
void Get_Basis_From_Uvw(float length_limit, const Vec3<int>& uvw, const Cell_Type& cell,
                        Zone_Basis_Type& basis, bool& ok, bool direct) {
    ok = false;
    basis.layer_index = 0;
    basis.uvw = uvw;
    int m = 0;
    // The component of largest size becomes the divisor u[m], so it is never zero past the next
    // test; p and q are the other two.
    for (int i = 1; i < 3; ++i)
        if (std::abs(uvw[i]) > std::abs(uvw[m])) m = i;
    if (uvw[m] == 0 || !(length_limit > 0.0f)) return;  // no axis, or no length to search to
    const int p = m == 0 ? 1 : 0, q = m == 2 ? 1 : 2;
    // Only the working copy is turned to a positive u[m]; basis.uvw keeps the direction as given.
    Vec3<int> u = uvw;
    if (u[m] < 0)
        for (int& x : u) x = -x;
    const int n = 3 * std::abs(u[m]);
    const Mat3<float>& g = direct ? cell.GD : cell.GR;
    const float limit = direct ? length_limit * length_limit : 1.0f / (length_limit * length_limit);
    // A component of a direct vector up to length_limit is bounded through the
    // plane spacing (|t_i| <= length_limit |a*_i|), one of a reciprocal vector
    // through the cell edge (|h_i| <= a_i / length_limit).
    const Vec3<int> direct_range = Translation_Range(cell, length_limit);
    const auto range = [&](int i) {
        return std::min(n, direct ? direct_range[i]
                                  : static_cast<int>(std::lround(cell.lengths[i] / length_limit + 1.0f)));
    };
    const int np = range(p), nq = range(q);
    Vec3<int> first{71, 121, 113}, second{117, 91, -111};
    float l1 = 100000.0f, l2 = 100000.0f;
    int n1 = 0, n2 = 0;
    for (int tp = np; tp >= -np; --tp)
        for (int tq = nq; tq >= -nq; --tq) {
            if (tp == 0 && tq == 0) continue;
            // Solves the zero condition for component m and skips pairs without an integer
            // solution. For uvw 1 1 2, tp = tq = 1 gives t = (1, 1, -1), while tp = 1, tq = 0
            // leaves -1, which 2 does not divide.
            const int num = -(u[p] * tp + u[q] * tq);
            if (num % u[m] != 0) continue;
            Vec3<int> t{};
            t[m] = num / u[m];
            t[p] = tp;
            t[q] = tq;
            float l2t = 0.0f;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) l2t += t[i] * g[i][j] * t[j];
            if (l2t < 1.0e-20f || l2t > limit) continue;
            // A new shortest vector pushes the old one into second place unless the two are
            // parallel or the old one is only the starting value. The comparisons are strict, so
            // of equal lengths the one met first stays, and the loops run from positive to
            // negative.
            if (l2t < l1) {
                if (!LTCX_Math_General::Co_Linear_I(t, first, 3)) {
                    if (n1 > 0) {
                        second = first;
                        l2 = l1;
                        ++n2;
                    }
                }
                first = t;
                l1 = l2t;
                ++n1;
            } else if (l2t < l2 && !LTCX_Math_General::Co_Linear_I(t, first, 3)) {
                second = t;
                l2 = l2t;
                ++n2;
            }
        }
    // Only ok tells whether both vectors were found; without it they may still hold starting
    // values.
    ok = n1 > 0 && n2 > 0;
    // A vector and its opposite are equally good, so one is chosen: (-1, -1, 0) becomes (1, 1, 0)
    // and (0, 0, -1) becomes (0, 0, 1), while (1, -1, 0) stays.
    const auto fix = [](Vec3<int>& v) {
        int neg = 0, nz = 0, last = 0;
        for (int x : v) {
            if (x < 0) ++neg;
            if (x != 0) ++nz, last = x;
        }
        if (neg >= 2 || (nz == 1 && last < 0))
            for (int& x : v) x = -x;
    };
    fix(first);
    fix(second);
    basis.first_vector = first;
    basis.second_vector = second;
}

}  // namespace LTCX_Crystal_Metrics
