/*
 * Computes torsions, bond angles, distances, rotation matrices and standard deviations from plain
 * vectors and the cell's orthogonalisation matrix Cr_Orth_cel. Both torsion entry points estimate
 * how far rounding may have moved their bond vectors and meet in Torsion_Of, which leaves the
 * choice at the ±180 cut to Trans_Torsion_As_180. The two distance sigmas share Sigma_Of_Distance
 * and differ only in the rule they pass for the coordinate errors. Failures are reported through
 * the shared ERR_Geometry state, set by the angle extractions and Angle_Sigma; other degenerate
 * input mostly gives 0. The sigma functions need derivative matrices made beforehand from the same
 * cell.
 */
#include "crystal/geometry_primitives.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "math/degrees.hpp"

namespace LTCX_Distances_Angles {

using LTCX_Error::Set_Error;
using LTCX_Math_General::To_Deg;
using LTCX_Math_General::To_Rad;

namespace {

using D3 = Vec3<double>;

D3 To_D(const Vec3<float>& v) { return {v[0], v[1], v[2]}; }
double Dot(const D3& u, const D3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }
D3 Cross(const D3& u, const D3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
double Norm(const D3& u) { return std::sqrt(Dot(u, u)); }
D3 Mul(const Mat3<float>& m, const D3& v) {
    D3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}
// Multiplies by the transpose of m. With m = Cr_Orth_cel it carries a gradient taken over
// Cartesian components back to one over cell fractions, which the sigma functions need.
D3 Mul_T(const Mat3<float>& m, const D3& v) {
    D3 r{};
    for (int i = 0; i < 3; ++i) r[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
    return r;
}
bool Degrees(std::string_view code) { return !code.empty() && (code[0] == 'D' || code[0] == 'd'); }
// Rounding can push the cosine of parallel vectors just past 1, for example to 1.0000000000000002,
// and acos would then return NaN; the clamp makes that 0 degrees.
double Clamped_Acos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

Mat3<float> Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// The largest component of v in size.
double Size(const D3& v) { return std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2])}); }

// The torsion of the bond vectors b1, b2, b3, each of whose components may
// be off by up to e1, e2, e3 through rounding before they came here.
float Torsion_Of(const D3& b1, const D3& b2, const D3& b3, double e1, double e2, double e3) {
    const D3 n1 = Cross(b1, b2), n2 = Cross(b2, b3);
    // A cross product this short means that two neighbouring bonds are collinear or that a bond
    // has no length. No plane is defined then, and atan2 would return an angle made of rounding
    // noise.
    if (Norm(n1) < 1.0e-5 || Norm(n2) < 1.0e-5) return 0.0f;
    const double l1 = Norm(b1), l2 = Norm(b2), l3 = Norm(b3);
    // First order in the errors, a vector being off by up to sqrt(3) times
    // its components' bound: b1 . (b2 x b3) moves by at most this (the
    // double arithmetic adds nothing that counts beside single precision).
    const double r3 = std::sqrt(3.0);
    const double triple_error = r3 * (e1 * Norm(n2) + l1 * (e2 * l3 + l2 * e3));
    // Both arguments carry the factor |n1||n2|: l2 * (b1 . n2) is that times the sine, n1 . n2
    // that times the cosine, so no division is needed. The error bound gets the same factor l2 as
    // the sine part. For b1 = (-1,0,0), b2 = (0,0,1), b3 = (0,1,0), n2 is (-1,0,0) and n1 is
    // (0,1,0), so s = 1, c = 0 and the torsion is +90.
    return Trans_Torsion_As_180(l2 * Dot(b1, n2), Dot(n1, n2), l2 * triple_error);
}

}  // namespace

// Only the bonds are known here, so the error is scaled by their own size. Points far from the
// origin lose more: at 100 from it Dihedral_Angle allows about 5e-5 on a bond component, while a
// bond vector of 1.5 gets about 4e-7 here.
float Dihedral_Angle_Vectors(const Vec3<float>& b1f, const Vec3<float>& b2f, const Vec3<float>& b3f) {
    const D3 b1 = To_D(b1f), b2 = To_D(b2f), b3 = To_D(b3f);
    const double u = Single_Point_Rounding;
    return Torsion_Of(b1, b2, b3, u * Size(b1), u * Size(b2), u * Size(b3));
}

float Trans_Torsion_As_180(double s, double c, double s_rounding) {
    // Only the trans side needs this, as the output jumps between -180 and +180 there; near 0 a
    // small s of either sign gives nearly the same angle. With c = -1 and a bound of 1e-8, s =
    // -1e-9 reads +180, while s = -1e-5 stays about -179.9994.
    if (c < 0.0 && std::abs(s) <= s_rounding) return 180.0f;
    // The test for -180 has to follow the narrowing to float, since a double slightly above -180
    // can round to exactly -180.
    const float t = static_cast<float>(std::atan2(s, c) * To_Deg);
    return t == -180.0f ? 180.0f : t;  // -180 is +180 in (-180, 180]
}

double Torsion_Difference(double a, double b) {
    // remainder takes the nearest multiple of 360, so -179.9 - 180 = -359.9 becomes 0.1. A tie
    // goes to the even multiple: 180 stays 180, but 540 gives -180, which the next line turns to
    // +180.
    const double d = std::remainder(a - b, 360.0);
    return d == -180.0 ? 180.0 : d;
}

float Dihedral_Angle(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3,
                     const Vec3<float>& p4) {
    // The subtraction is done in single precision and widened afterwards, so each difference
    // carries a rounding of its own; that is the e term in the bounds below.
    const auto sub = [](const Vec3<float>& a, const Vec3<float>& b) {
        return D3{double(a[0] - b[0]), double(a[1] - b[1]), double(a[2] - b[2])};
    };
    const D3 b1 = sub(p2, p1), b2 = sub(p3, p2), b3 = sub(p4, p3);
    // Each point off by its own rounding, each difference by one more unit.
    const double u = Single_Point_Rounding, s1 = Size(To_D(p1)), s2 = Size(To_D(p2)), s3 = Size(To_D(p3)),
                 s4 = Size(To_D(p4));
    const double e = 0x1p-24;  // the rounding of a difference
    return Torsion_Of(b1, b2, b3, u * (s1 + s2) + e * Size(b1), u * (s2 + s3) + e * Size(b2),
                      u * (s3 + s4) + e * Size(b3));
}

float Wrap_Angle(float x) {
    constexpr double pi = 3.14159265358979323846;
    // fmod keeps the sign of its first argument, so three full turns are added to make it
    // non-negative for x down to -6 pi. For x = -4 the sum 14.85 leaves 2.283, which is -4 + 2 pi.
    const double r = std::fmod(double(x) + 6.0 * pi, 2.0 * pi);
    return static_cast<float>(r > pi ? r - 2.0 * pi : r);
}

std::vector<float> Wrap_Angle_Vector(std::span<const float> x) {
    std::vector<float> r(x.size());
    std::transform(x.begin(), x.end(), r.begin(), Wrap_Angle);
    return r;
}

namespace {
template <class T>
float Angle_Between(std::span<const T> u, std::span<const T> v, const Matrix<float>* g) {
    // Sums u.G.u, v.G.v and u.G.v in one pass, with the unit matrix standing in for G when no
    // metric is given. For u = (1,0) and v = (1,1) without a metric the sums are 1, 2 and 1, so
    // the cosine is 1/sqrt(2) and the angle 45.
    const std::size_t n = u.size();
    if (v.size() != n || n == 0) return 0.0f;
    if (g && (g->rows() != n || g->cols() != n)) return 0.0f;
    double uu = 0, vv = 0, uv = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            const double gij = g ? double((*g)(i, j)) : (i == j ? 1.0 : 0.0);
            if (gij == 0.0) continue;
            uu += double(u[i]) * gij * double(u[j]);
            vv += double(v[i]) * gij * double(v[j]);
            uv += double(u[i]) * gij * double(v[j]);
        }
    // A metric that is not positive definite, or rounding, can make a squared length negative; it
    // is taken as 0 and the length test below then returns 0 instead of NaN.
    const double lu = std::sqrt(std::max(uu, 0.0)), lv = std::sqrt(std::max(vv, 0.0));
    if (lu < 1.0e-5 || lv < 1.0e-5) return 0.0f;
    return LTCX_Math_General::Acosd(static_cast<float>(uv / (lu * lv)));
}
}  // namespace

float Angle_Between_Vectors_I(std::span<const int> u, std::span<const int> v, const Matrix<float>* g) {
    return Angle_Between(u, v, g);
}
float Angle_Between_Vectors_R(std::span<const float> u, std::span<const float> v, const Matrix<float>* g) {
    return Angle_Between(u, v, g);
}

float Reduce_To_Cell_Scalar(float x) {
    // The added 10 makes negative fractions positive before trunc: -0.25 becomes 9.75 and gives
    // 0.75. It also sets the resolution, because floats between 8 and 16 are about 1e-6 apart:
    // -1e-9 becomes exactly 10 and gives 0, not a value just below 1.
    const float y = 10.0f + x;
    return y - std::trunc(y);
}
Vec3<float> Reduce_To_Cell(const Vec3<float>& x) {
    return {Reduce_To_Cell_Scalar(x[0]), Reduce_To_Cell_Scalar(x[1]), Reduce_To_Cell_Scalar(x[2])};
}
std::vector<float> Reduce_To_Cell(std::span<const float> x) {
    std::vector<float> r(x.size());
    std::transform(x.begin(), x.end(), r.begin(), Reduce_To_Cell_Scalar);
    return r;
}

float Distance_In_Cell(const Vec3<float>& x0, const Vec3<float>& x1, const Cell_Type& cell) {
    // The difference is used as it stands, with no search for the nearest lattice image: 0.05 and
    // 0.95 along one axis are 0.9 of a cell apart. The caller must pass the image it means.
    Vec3<float> d{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float c =
            cell.Cr_Orth_cel[i][0] * d[0] + cell.Cr_Orth_cel[i][1] * d[1] + cell.Cr_Orth_cel[i][2] * d[2];
        s += c * c;
    }
    return std::sqrt(s);
}

// The positions and the sums are in double precision, but the matrix elements are still the
// single-precision ones of the cell.
double Distance_In_Cell_Dp(const Vec3<double>& x0, const Vec3<double>& x1, const Cell_Type& cell) {
    return Norm(Mul(cell.Cr_Orth_cel, D3{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]}));
}

float Distance_By_Code(const Vec3<float>& x0, const Vec3<float>& x1, std::string_view code) {
    D3 a = To_D(x0), b = To_D(x1);
    const char c = code.empty() ? 'C' : code[0];
    if (c == 'S' || c == 's') {
        // The second component is the angle from the z axis and the third the azimuth from x.
        // (1,90,0) and (1,90,90) become (1,0,0) and (0,1,0), so their distance is 1.414.
        const auto cart = [](const D3& p) {
            const double st = std::sin(p[1] * To_Rad), ct = std::cos(p[1] * To_Rad);
            const double sp = std::sin(p[2] * To_Rad), cp = std::cos(p[2] * To_Rad);
            return D3{p[0] * st * cp, p[0] * st * sp, p[0] * ct};
        };
        a = cart(a);
        b = cart(b);
    } else if (c != 'C' && c != 'c') {
        return 0.0f;
    }
    return static_cast<float>(Norm(D3{b[0] - a[0], b[1] - a[1], b[2] - a[2]}));
}

Mat3<float> Rotation_About_X(float t, std::string_view code) {
    const double a = Degrees(code) ? t * To_Rad : t;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
// The minus sign sits below the diagonal here, unlike in the X and Z matrices, so that all three
// turn right-handed: 90 degrees takes y to z about X, z to x about Y and x to y about Z.
Mat3<float> Rotation_About_Y(float t, std::string_view code) {
    const double a = Degrees(code) ? t * To_Rad : t;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Mat3<float> Rotation_About_Z(float t, std::string_view code) {
    const double a = Degrees(code) ? t * To_Rad : t;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// This is Rz(phi) Ry(theta) Rz(chi) multiplied out, with each element rounded to float once at the
// end. The third column depends on phi and theta only and the bottom row on theta and chi only,
// which is what Get_PhiTheChi relies on to separate them.
Mat3<float> Matrix_From_PhiTheChi(float phi, float theta, float chi, std::string_view code) {
    const double f = Degrees(code) ? To_Rad : 1.0;
    const double cf = std::cos(phi * f), sf = std::sin(phi * f), ct = std::cos(theta * f),
                 st = std::sin(theta * f);
    const double cc = std::cos(chi * f), sc = std::sin(chi * f);
    Mat3<float> m{};
    m[0] = {float(cf * ct * cc - sf * sc), float(-cf * ct * sc - sf * cc), float(cf * st)};
    m[1] = {float(sf * ct * cc + cf * sc), float(-sf * ct * sc + cf * cc), float(sf * st)};
    m[2] = {float(-st * cc), float(st * sc), float(ct)};
    return m;
}

namespace {
Mat3<float> Product(const Mat3<float>& a, const Mat3<float>& b) {
    Mat3<float> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
// Adds up how far the products of the columns are from the unit matrix over all nine entries. A
// rotation scaled by 1.0001 already gives about 6e-4 and fails. The determinant is not tested, so
// an orthogonal matrix with determinant -1 passes; a NaN element makes the comparison false and is
// rejected.
bool Orthogonal(const Mat3<float>& r) {
    double s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double p = 0;
            for (int k = 0; k < 3; ++k) p += double(r[k][i]) * r[k][j];
            s += std::abs(p - (i == j ? 1.0 : 0.0));
        }
    return s <= 5.0e-5;
}
}  // namespace

Mat3<float> Euler_Matrix_Deg(float a1, float a2, float a3) {
    // Applied to a column vector, the turn about Z acts first, then Y, then X; the product does
    // not commute, so the order matters.
    return Product(Product(Rotation_About_X(a1, "D"), Rotation_About_Y(a2, "D")), Rotation_About_Z(a3, "D"));
}

void Get_Axis_Angle_From_Matrix(const Mat3<float>& r, Vec3<float>& axis, float& angle) {
    // The angle from both the symmetric and the antisymmetric part: the arc
    // cosine of the trace alone loses a half turn to single-precision rounding.
    const double c = (double(r[0][0]) + r[1][1] + r[2][2] - 1.0) / 2.0;
    // These differences are 2 sin(angle) times the unit axis, so s is never negative and the angle
    // lies in 0 to 180; the sense of the turn is carried by the axis. A quarter turn about z gives
    // c = 0 and az = 2, hence s = 1, angle 90 and axis (0,0,2). The unit matrix gives angle 0 and
    // a zero axis.
    const double ax = double(r[2][1]) - r[1][2], ay = double(r[0][2]) - r[2][0],
                 az = double(r[1][0]) - r[0][1];
    const double s = 0.5 * std::sqrt(ax * ax + ay * ay + az * az);
    angle = static_cast<float>(std::atan2(s, c) * To_Deg);
    // Close to a half turn the antisymmetric part fades to rounding noise and cannot give the
    // axis. There R is nearly 2 u u^T - 1, so each diagonal element plus 1 is twice the square of
    // an axis component; max keeps a slightly negative value out of the square root.
    if (std::abs(std::abs(angle) - 180.0f) < 0.001f) {
        const float s2 = r[0][1] >= 0.0f ? 1.0f : -1.0f, s3 = r[0][2] >= 0.0f ? 1.0f : -1.0f;
        axis = {std::sqrt(std::max(0.0f, r[0][0] + 1.0f)), s2 * std::sqrt(std::max(0.0f, r[1][1] + 1.0f)),
                s3 * std::sqrt(std::max(0.0f, r[2][2] + 1.0f))};
        // The symmetric part leaves the sense of the axis open: a turn short
        // of a half turn by more than rounding still shows it in the
        // antisymmetric part (179.9995 about -u is not 179.9995 about u).
        if (s > 8.0 * std::numeric_limits<float>::epsilon() && axis[0] * ax + axis[1] * ay + axis[2] * az < 0.0)
            axis = {-axis[0], -axis[1], -axis[2]};
    } else {
        // R - transpose(R) = 2 sin(angle) [axis]x: this sign gives the axis
        // about which the turn is right-handed, as Rot_Matrix builds it.
        axis = {r[2][1] - r[1][2], r[0][2] - r[2][0], r[1][0] - r[0][1]};
    }
}

bool Get_PhiTheChi(const Mat3<float>& r, float& phi, float& theta, float& chi, std::string_view code) {
    if (!Orthogonal(r))
        return Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                         " Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
    double p, t, c;
    if (std::abs(r[2][2] - 1.0f) < 1.0e-5f) {
        p = 0, t = 0, c = Clamped_Acos(r[0][0]);
    } else if (std::abs(r[2][2] + 1.0f) < 1.0e-5f) {
        p = 0, t = M_PI, c = Clamped_Acos(-r[0][0]);
    } else {
        // Away from the poles sin(theta) is positive, so it is a common factor in both arguments
        // of each atan2 and drops out: phi comes from the third column and chi from the bottom
        // row, each over the full circle.
        t = Clamped_Acos(r[2][2]);
        p = std::atan2(r[1][2], r[0][2]);
        c = std::atan2(r[2][1], -r[2][0]);
    }
    const double f = Degrees(code) ? To_Deg : 1.0;
    phi = float(p * f), theta = float(t * f), chi = float(c * f);
    return true;
}

bool Get_OmegaChiPhi(const Mat3<float>& r, float& omega, float& chi, float& phi, std::string_view code) {
    if (!Orthogonal(r))
        return Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                         " Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ");
    double o, c, p;
    // With no tilt the two outer turns are about the same axis and only their sum can be known, so
    // omega is fixed at 0 and phi takes the whole turn. The tolerance covers tilts up to about
    // 0.26 degrees.
    if (std::abs(r[2][2] - 1.0f) < 1.0e-5f) {
        o = 0, c = 0, p = std::atan2(r[0][1], r[0][0]);
    } else if (std::abs(r[2][2] + 1.0f) < 1.0e-5f) {
        o = 0, c = M_PI, p = std::atan2(-r[0][1], r[0][0]);
    } else {
        // Compared with Get_PhiTheChi, the outer angles have the opposite sign and the middle one
        // is the same: a matrix built from phi 30, theta 40, chi 50 gives omega -30, chi 40, phi
        // -50.
        o = std::atan2(-r[1][2], r[0][2]);
        // The root is the sine of the tilt, so chi lies in 0 to 180. Using both sine and cosine
        // keeps it accurate near the ends, where an arc cosine alone is flat.
        c = std::atan2(std::sqrt(double(r[2][0]) * r[2][0] + double(r[2][1]) * r[2][1]), r[2][2]);
        p = std::atan2(-r[2][1], -r[2][0]);
    }
    const double f = Degrees(code) ? To_Deg : 1.0;
    omega = float(o * f), chi = float(c * f), phi = float(p * f);
    return true;
}

bool Get_Frame_Euler_Angles(const Frame_Points& p, const Mat3<float>& m, float& phi, float& theta, float& chi,
                            Mat3<float>* frame, std::string_view code) {
    const Vec3<float>&p_axis = p.axis, &p_plane = p.plane, &p_origin = p.origin;
    const auto unit = [](D3 v) {
        const double n = Norm(v);
        // A zero vector is left as it is instead of becoming NaN. If the axis or plane point falls
        // on the origin, the frame then has zero columns and Get_PhiTheChi reports it as not
        // orthogonal.
        if (n > 0)
            for (double& x : v) x /= n;
        return v;
    };
    // The points are multiplied by m before any length or cross product is taken, because
    // fractions along oblique axes have no Cartesian right angles.
    const D3 e1 = unit(Mul(m, D3{p_axis[0] - p_origin[0], p_axis[1] - p_origin[1], p_axis[2] - p_origin[2]}));
    const D3 ep =
        unit(Mul(m, D3{p_plane[0] - p_origin[0], p_plane[1] - p_origin[1], p_plane[2] - p_origin[2]}));
    const D3 e3 = unit(Cross(e1, ep));
    // e3 and e1 are perpendicular unit vectors, so this needs no normalising. Taken in the order
    // e2, e3, e1 the columns form a right-handed frame, that is, a proper rotation.
    const D3 e2 = Cross(e3, e1);
    Mat3<float> f{};
    for (int i = 0; i < 3; ++i) f[i] = {float(e2[i]), float(e3[i]), float(e1[i])};
    // The frame is handed over before the angles are extracted, so the caller receives it even
    // when the extraction fails.
    if (frame) *frame = f;
    return Get_PhiTheChi(f, phi, theta, chi, code);
}

void Rotation_Aligning_Vectors(const Vec3<float>& u, const Vec3<float>& v, Mat3<float>& r, Vec3<float>* axis,
                               float* angle) {
    // Cleared first so that the early return for equal directions, where no axis is defined, still
    // leaves definite values.
    if (axis) *axis = {0, 0, 0};
    if (angle) *angle = 0.0f;
    const auto imax = [](const Vec3<float>& w) {
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(w[i]) > std::abs(w[k])) k = i;
        return k;
    };
    const int k = imax(u);
    // Parallel vectors have their largest component at the same index, and that component is the
    // best divisor for the ratio; the threshold keeps the division away from zero.
    bool parallel = k == imax(v) && std::abs(v[k]) > 1.0e-5f;
    if (parallel) {
        const float ratio = u[k] / v[k];
        for (int i = 0; i < 3 && parallel; ++i) parallel = std::abs(u[i] - v[i] * ratio) <= 1.0e-5f;
    }
    if (parallel) {
        if (u[k] * v[k] >= 0.0f) {
            r = Identity();
            return;
        }
        // Opposite directions: a half turn about an axis perpendicular to u
        // (minus the identity would be an inversion, not a rotation).
        const D3 ud = To_D(u);
        const int m = imax(u);
        D3 w{0, 0, 0};
        // A unit vector along an axis other than that of u's largest component cannot be parallel
        // to u, so the cross product is not zero. For u = (0,0,2) and v = (0,0,-1), m is 2, w is
        // (1,0,0) and the axis comes out as (0,2,0).
        w[(m + 1) % 3] = 1.0;
        const D3 ax = Cross(ud, w);
        const Vec3<float> axf{float(ax[0]), float(ax[1]), float(ax[2])};
        r = LTCX_Crystal_Metrics::Rot_Matrix(axf, 180.0f);
        if (axis) *axis = axf;
        if (angle) *angle = 180.0f;
        return;
    }
    const D3 ud = To_D(u), vd = To_D(v);
    const D3 ax = Cross(ud, vd);
    const float ang = static_cast<float>(Clamped_Acos(Dot(ud, vd) / (Norm(ud) * Norm(vd))) * To_Deg);
    const Vec3<float> axf{float(ax[0]), float(ax[1]), float(ax[2])};
    r = LTCX_Crystal_Metrics::Rot_Matrix(axf, ang);
    if (axis) *axis = axf;
    if (angle) *angle = ang;
}

namespace {
// Cell-parameter sigmas with the angles per radian.
std::array<double, 6> Cell_Sigmas(const Cell_Type& cell) {
    // Three lengths, then three angles: the order must match the six matrices of Deriv_Orth,
    // because the callers pair entry k of both.
    return {cell.length_sigmas[0],         cell.length_sigmas[1],         cell.length_sigmas[2],
            cell.angle_sigmas[0] * To_Rad, cell.angle_sigmas[1] * To_Rad, cell.angle_sigmas[2] * To_Rad};
}
}  // namespace

namespace {
// Distance x0-x1 and its sigma: the cell's part of the variance (times d^2)
// here, the coordinates' part from the gradient g of d^2/2 with respect to
// the fractional coordinates of x1 added by the caller's rule.
template <class Coordinate_Part>
void Sigma_Of_Distance(const Cell_Type& cell, const Deriv_Orth& d, const Vec3<float>& x0,
                       const Vec3<float>& x1, float& dis, float& sigma, Coordinate_Part coordinates) {
    const D3 delta{double(x1[0]) - x0[0], double(x1[1]) - x0[1], double(x1[2]) - x0[2]};
    const D3 x = Mul(cell.Cr_Orth_cel, delta);
    const double dd = Norm(x);
    dis = float(dd);
    sigma = 0.0f;
    // The sigma is divided by the distance at the end, so coincident points leave here with both
    // values 0.
    if (dd < 1.0e-10) return;
    const auto sc = Cell_Sigmas(cell);
    double s = 0;
    for (int k = 0; k < 6; ++k) {
        // This is the distance times its change for one sigma of cell parameter k. The squares are
        // summed as for independent errors, without covariances. For a vector 0.1 along a 10 long
        // axis whose sigma is 0.01, t is 0.001 and, with a distance of 1, that is the cell's share
        // of the sigma.
        const double t = Dot(Mul(d[k], delta), x) * sc[k];
        s += t * t;
    }
    // The rule must add its squares before the root is taken, in the same scale of distance
    // squared times variance, so that one division by the distance serves both parts.
    coordinates(Mul_T(cell.Cr_Orth_cel, x), s);
    sigma = float(std::sqrt(s) / dd);
}
}  // namespace

void Distance_Sigma(const Cell_Type& cell, const Deriv_Orth& d, const Vec3<float>& x0, const Vec3<float>& x1,
                    const Vec3<float>& s0, const Vec3<float>& s1, float& dis, float& sigma) {
    Sigma_Of_Distance(cell, d, x0, x1, dis, sigma, [&](const D3& g, double& s) {
        // The gradient at x0 is -g, and the sign disappears in the square, so both ends use the
        // same g with their own sigmas.
        for (int i = 0; i < 3; ++i) s += (g[i] * s1[i]) * (g[i] * s1[i]) + (g[i] * s0[i]) * (g[i] * s0[i]);
    });
}

void Image_Distance_Sigma(const Cell_Type& cell, const Deriv_Orth& d, const Vec3<float>& x0,
                          const Vec3<float>& x1, const Mat3<int>& rot, const Vec3<float>& s0, float& dis,
                          float& sigma) {
    Sigma_Of_Distance(cell, d, x0, x1, dis, sigma, [&](const D3& g, double& s) {
        for (int i = 0; i < 3; ++i) {
            // Builds (R^T - 1) g, hence the swapped indices of rot. A pure lattice translation has
            // R = 1 and h = 0, leaving only the cell errors; an inversion has R = -1 and h = -2g,
            // since both ends then move by equal and opposite amounts.
            double h = -g[i];
            for (int k = 0; k < 3; ++k) h += rot[k][i] * g[k];
            s += (h * s0[i]) * (h * s0[i]);
        }
    });
}

bool Angle_Sigma(const Cell_Type& cell, const Deriv_Orth& d, const Position_Sigma& p0,
                 const Position_Sigma& p1, const Position_Sigma& p2, float& angle, float& sigma) {
    const Vec3<float>&x0 = p0.x, &x1 = p1.x, &x2 = p2.x;
    const Vec3<float>&s0 = p0.s, &s1 = p1.s, &s2 = p2.s;
    Init_Err_Geometry();
    angle = 0.0f;
    sigma = 0.0f;
    const D3 d0{double(x0[0]) - x1[0], double(x0[1]) - x1[1], double(x0[2]) - x1[2]};
    const D3 d2{double(x2[0]) - x1[0], double(x2[1]) - x1[1], double(x2[2]) - x1[2]};
    const D3 u = Mul(cell.Cr_Orth_cel, d0), v = Mul(cell.Cr_Orth_cel, d2);
    const double lu = Norm(u), lv = Norm(v);
    const double l02 = Norm(D3{u[0] - v[0], u[1] - v[1], u[2] - v[2]});
    // The two outer points are compared as well, so an angle between coincident neighbours is
    // refused although both bonds have a length.
    if (lu <= 1.0e-4 || lv <= 1.0e-4 || l02 <= 1.0e-4)
        return Set_Error(ERR_Geometry, ERR_Geometry_Mess, "Some of the distances between atoms are zero! ");
    const double c = std::clamp(Dot(u, v) / (lu * lv), -1.0, 1.0);
    const double th = std::acos(c);
    angle = float(th * To_Deg);
    const double st = std::sin(th);
    if (st < 1.0e-7) return true;  // straight angle: no first-order change
    // Gradient of the angle with respect to the two Cartesian bond vectors,
    // carried to the coordinates of all three points and to the cell: the
    // bonds share x1, so the errors are propagated together.
    D3 gu{}, gv{};
    for (int i = 0; i < 3; ++i) {
        // The derivative of acos(c) over the bond vector u. For perpendicular unit bonds along x
        // and y, gu is (0,-1,0): moving the end of the first bond towards the second reduces the
        // angle. Dividing by st is possible because collinear bonds have returned above.
        gu[i] = (c * u[i] / lu - v[i] / lv) / (lu * st);
        gv[i] = (c * v[i] / lv - u[i] / lu) / (lv * st);
    }
    const D3 g0 = Mul_T(cell.Cr_Orth_cel, gu), g2 = Mul_T(cell.Cr_Orth_cel, gv);
    const auto sc = Cell_Sigmas(cell);
    double s = 0;
    for (int k = 0; k < 6; ++k) {
        // A cell parameter changes both bonds at once, so the two effects are added with their
        // signs before squaring and may partly cancel.
        const double t = (Dot(gu, Mul(d[k], d0)) + Dot(gv, Mul(d[k], d2))) * sc[k];
        s += t * t;
    }
    for (int i = 0; i < 3; ++i) {
        // x1 is subtracted in both bonds, so its gradient is minus the sum of the other two;
        // squaring the two parts separately would lose their correlation.
        const double t0 = g0[i] * s0[i], t2 = g2[i] * s2[i], t1 = -(g0[i] + g2[i]) * s1[i];
        s += t0 * t0 + t1 * t1 + t2 * t2;
    }
    sigma = float(std::sqrt(s) * To_Deg);
    return true;
}

void Allocate_Point_List(int n, Point_List_Type& list, int& status) {
    // A refused size leaves the list itself unchanged; only status is written.
    if (n < 1) {
        status = 1;
        return;
    }
    status = 0;
    const auto need = static_cast<std::size_t>(n);
    try {
        // Smaller arrays kept from an earlier call grow, so n points fit.
        if (list.Label.size() < need) list.Label.resize(need);
        if (list.Orbit.size() < need) list.Orbit.resize(need);
        if (list.X.size() < need) list.X.resize(need);
    } catch (const std::bad_alloc&) {
        // Some arrays may have grown by now, but the clearing below is skipped, so N_Points keeps
        // its old value.
        status = -1;
        return;
    }
    // The whole arrays are cleared, not only the first n entries, so nothing from a longer earlier
    // list remains beyond them.
    std::fill(list.Label.begin(), list.Label.end(), std::string());
    std::fill(list.Orbit.begin(), list.Orbit.end(), 0);
    std::fill(list.X.begin(), list.X.end(), Vec3<float>{});
    list.N_Points = 0;
}

void Deallocate_Point_List(Point_List_Type& list) {
    list.Label = {};
    list.Orbit = {};
    list.X = {};
}

}  // namespace LTCX_Distances_Angles
