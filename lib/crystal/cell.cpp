/*
 * Builds the derived quantities of a crystal cell from three lengths and three angles in degrees,
 * and converts vectors and displacement parameters with them. Set_Crystal_Cell fills a Cell_Type
 * in a fixed order: Recip first, then the orthogonalising matrix and its inverse, the volume
 * sigma, the two metric tensors and the Busing-Levy pair. The later functions read those stored
 * fields and do not recompute them, so a cell must have been set or read from a record before it
 * is passed on. The report prints the same fields, and the binary writer and reader share one
 * visiting order. Reciprocal lengths carry no factor 2 pi: a times a* is 1 in an orthogonal cell.
 */
#include "crystal/cell.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/jacobi3.hpp"

namespace LTCX_Crystal_Metrics {

using LTCX_Error::Set_Error;
using LTCX_Math_General::Acosd;
using LTCX_Math_General::Cosd;
using LTCX_Math_General::Sind;
using LTCX_Math_General::To_Rad;

namespace {

Mat3<float> Transpose(const Mat3<float>& m) {
    Mat3<float> t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

// Cosines and sines of the three cell angles; the digit is the angle's index plus one, so c1 and
// s1 belong to ang[0], the angle between the second and third axes.
struct Trig {
    float c1, c2, c3, s1, s2, s3;
};
Trig Trig_Of(const Vec3<float>& ang) {
    return {Cosd(ang[0]), Cosd(ang[1]), Cosd(ang[2]), Sind(ang[0]), Sind(ang[1]), Sind(ang[2])};
}

}  // namespace

// Element [i][j] is the dot product of axes i and j, so the tensor is symmetric and the
// off-diagonal cosine is that of the angle opposite the pair. With l[0] = l[1] = 10 and a third
// angle of 120, g[0][1] = 10 * 10 * -0.5 = -50.
Mat3<float> Metrics(const Vec3<float>& l, const Vec3<float>& ang) {
    const Trig t = Trig_Of(ang);
    Mat3<float> g{};
    g[0][0] = l[0] * l[0];
    g[1][1] = l[1] * l[1];
    g[2][2] = l[2] * l[2];
    g[0][1] = g[1][0] = l[0] * l[1] * t.c3;
    g[0][2] = g[2][0] = l[0] * l[2] * t.c2;
    g[1][2] = g[2][1] = l[1] * l[2] * t.c1;
    return g;
}

void Recip(const Vec3<float>& l, const Vec3<float>& ang, Vec3<float>& rl, Vec3<float>& rang, float& volume,
           float& rvolume) {
    const Trig t = Trig_Of(ang);
    // The squared volume of the cell with the same angles and unit edges: 1 for three right
    // angles, 0 when the three axes fall in one plane. The absolute value below keeps the root
    // real when this is negative.
    const float d = 1.0f - t.c1 * t.c1 - t.c2 * t.c2 - t.c3 * t.c3 + 2.0f * t.c1 * t.c2 * t.c3;
    volume = l[0] * l[1] * l[2] * std::sqrt(std::abs(d));
    rvolume = 1.0f / volume;
    // A reciprocal length is the area of the face spanned by the other two axes over the volume,
    // which is why the volume is computed first.
    rl[0] = t.s1 * l[1] * l[2] / volume;
    rl[1] = t.s2 * l[2] * l[0] / volume;
    rl[2] = t.s3 * l[0] * l[1] / volume;
    // The law of cosines for the spherical triangle of the axes. For angles 90, 90, 120 the third
    // one is acos((0 * 0 + 0.5) / 1) = 60.
    rang[0] = Acosd((t.c2 * t.c3 - t.c1) / (t.s2 * t.s3));
    rang[1] = Acosd((t.c3 * t.c1 - t.c2) / (t.s3 * t.s1));
    rang[2] = Acosd((t.c1 * t.c2 - t.c3) / (t.s1 * t.s2));
}

// Columns are the cell axes in Cartesian components, so the matrix times fractional coordinates
// gives a Cartesian position. Code A or a puts x along the first axis; every other code, and none,
// puts z along the third.
Mat3<float> Get_Cryst_Orthog_Matrix(const Vec3<float>& l, const Vec3<float>& ang,
                                    std::optional<char> frame_code) {
    const Trig t = Trig_Of(ang);
    Mat3<float> m{};
    if (frame_code && (*frame_code == 'A' || *frame_code == 'a')) {
        // Cosine of the first reciprocal angle, as in Recip. Its sine is taken from it with a
        // floor of 0, because rounding can push the square just above 1 and the root would become
        // NaN.
        const float cas = (t.c2 * t.c3 - t.c1) / (t.s2 * t.s3);
        const float sas = std::sqrt(std::max(0.0f, 1.0f - cas * cas));
        m[0] = {l[0], l[1] * t.c3, l[2] * t.c2};
        m[1] = {0.0f, l[1] * t.s3, -l[2] * t.s2 * cas};
        m[2] = {0.0f, 0.0f, l[2] * t.s2 * sas};
    } else {
        // Cosine of the third reciprocal angle. For angles 90, 90, 120 it is 0.5 and the sine is
        // 0.866, so the first axis becomes l[0] * (0.866, -0.5, 0) and the second l[1] * (0, 1,
        // 0), which are 120 degrees apart.
        const float cgs = (t.c1 * t.c2 - t.c3) / (t.s1 * t.s2);
        const float sgs = std::sqrt(std::max(0.0f, 1.0f - cgs * cgs));
        m[0] = {l[0] * t.s2 * sgs, 0.0f, 0.0f};
        m[1] = {-l[0] * t.s2 * cgs, l[1] * t.s1, 0.0f};
        m[2] = {l[0] * t.c2, l[1] * t.c1, l[2]};
    }
    return m;
}

// Propagates the sigmas as independent relative errors and multiplies by the stored volume at the
// end, so lengths, angles and volume must already be set. For a 10 x 10 x 10 cube with length
// sigmas of 0.01, s is 3e-6 and the result is 1000 * 0.00173 = 1.73.
float Cell_Volume_Sigma(const Cell_Type& cell) {
    const auto& l = cell.lengths;
    const auto& sl = cell.length_sigmas;
    const auto& sa = cell.angle_sigmas;
    const float sum_l = std::abs(sl[0]) + std::abs(sl[1]) + std::abs(sl[2]);
    const float sum_a = std::abs(sa[0]) + std::abs(sa[1]) + std::abs(sa[2]);
    // Sigmas that add up to less than this count as not given; the absolute values keep entries of
    // opposite sign from cancelling in the sum.
    if (sum_l < 1.0e-5f && sum_a < 1.0e-5f) return 0.0f;
    double s = 0.0;
    for (int i = 0; i < 3; ++i) s += double(sl[i] / l[i]) * double(sl[i] / l[i]);
    if (sum_a > 1.0e-5f) {
        const Trig t = Trig_Of(cell.angles);
        const double d = 1.0 - double(t.c1) * t.c1 - double(t.c2) * t.c2 - double(t.c3) * t.c3 +
                         2.0 * double(t.c1) * t.c2 * t.c3;
        const double d2 = d * d;
        // The derivatives of the cosines hold per radian, while the angle sigmas are in degrees.
        const double r0 = sa[0] * To_Rad, r1 = sa[1] * To_Rad, r2 = sa[2] * To_Rad;
        // f0 / d is the relative change of the volume per radian of the first angle, the others
        // likewise. At a right angle with the other two also right it is 0, so small angle errors
        // do not count there to first order.
        const double f0 = double(t.s1) * (t.c1 - double(t.c2) * t.c3);
        const double f1 = double(t.s2) * (t.c2 - double(t.c1) * t.c3);
        const double f2 = double(t.s3) * (t.c3 - double(t.c1) * t.c2);
        s += (r0 * r0 * f0 * f0 + r1 * r1 * f1 * f1 + r2 * r2 * f2 * f2) / d2;
    }
    return static_cast<float>(cell.volume * std::sqrt(s));
}

// The same propagation without a Cell_Type, in absolute rather than relative terms: each term is a
// partial derivative of the volume times its sigma. Both outputs are zeroed first, and the volume
// is delivered even when there are no sigmas to propagate.
void Volume_Sigma_From_Cell(const Vec3<float>& l, const Vec3<float>& ang, const Vec3<float>& sl,
                            const Vec3<float>& sa, float& volume, float& volume_sigma) {
    volume = 0.0f;
    volume_sigma = 0.0f;
    const Trig t = Trig_Of(ang);
    const float d = 1.0f - t.c1 * t.c1 - t.c2 * t.c2 - t.c3 * t.c3 + 2.0f * t.c1 * t.c2 * t.c3;
    const float sd = std::sqrt(d);  // NaN for angles that cannot close
    volume = l[0] * l[1] * l[2] * sd;
    const float sum_l = std::abs(sl[0]) + std::abs(sl[1]) + std::abs(sl[2]);
    const float sum_a = std::abs(sa[0]) + std::abs(sa[1]) + std::abs(sa[2]);
    if (sum_l < 1.0e-5f && sum_a < 1.0e-5f) return;
    const double abc = double(l[0]) * l[1] * l[2];
    const double tl0 = double(sl[0]) * l[1] * l[2] * sd, tl1 = double(sl[1]) * l[0] * l[2] * sd,
                 tl2 = double(sl[2]) * l[0] * l[1] * sd;
    const double ta0 = sa[0] * To_Rad * abc * t.s1 * (t.c1 - double(t.c2) * t.c3) / sd;
    const double ta1 = sa[1] * To_Rad * abc * t.s2 * (t.c2 - double(t.c1) * t.c3) / sd;
    const double ta2 = sa[2] * To_Rad * abc * t.s3 * (t.c3 - double(t.c1) * t.c2) / sd;
    const double s = tl0 * tl0 + tl1 * tl1 + tl2 * tl2 + ta0 * ta0 + ta1 * ta1 + ta2 * ta2;
    volume_sigma = std::sqrt(static_cast<float>(s));
}

// Checks the input, then fills the fields in order of dependence. A failure of a matrix inversion
// comes after lengths, angles and reciprocal values have been stored, so the contents of cell are
// not to be used after that error.
bool Set_Crystal_Cell(const Vec3<float>& lengths_in, const Vec3<float>& angles_in, Cell_Type& cell,
                      std::optional<char> frame_code, const Vec3<float>* length_sigmas_in,
                      const Vec3<float>* angle_sigmas_in) {
    Init_Err_Crys();
    // Lengths that are not positive numbers, or angles that are not numbers
    // or reach 180 degrees, describe no cell: refused before any field changes.
    for (int i = 0; i < 3; ++i)
        if (!(lengths_in[i] > 0.0f) || !std::isfinite(lengths_in[i]) || !(angles_in[i] < 180.0f) ||
            std::isnan(angles_in[i]))
            return Set_Error(ERR_Crys, ERR_Crys_Mess, " Bad cell parameters ");
    // Sigmas are taken only as a pair; with one of the two pointers null both sets become zero and
    // the flags are cleared. When both are given the flags keep the values they had.
    if (length_sigmas_in && angle_sigmas_in) {
        cell.length_sigmas = *length_sigmas_in;
        cell.angle_sigmas = *angle_sigmas_in;
    } else {
        cell.length_sigmas = {};
        cell.angle_sigmas = {};
        cell.length_flags = {};
        cell.angle_flags = {};
    }
    cell.lengths = lengths_in;
    // An angle that is zero, negative or below 1e-5 stands for a right angle, so lengths 10, 10,
    // 10 with angles 0, 0, 0 give a cube.
    for (int i = 0; i < 3; ++i) cell.angles[i] = angles_in[i] < 1.0e-5f ? 90.0f : angles_in[i];
    Recip(cell.lengths, cell.angles, cell.rlengths, cell.rangles, cell.volume, cell.rvolume);
    cell.Cr_Orth_cel = Get_Cryst_Orthog_Matrix(cell.lengths, cell.angles, frame_code);
    // A missing code is recorded as C, the frame the matrix function builds in that case; the
    // report, the choice of B matrix below and Get_Deriv_Orth_Cell rely on this field.
    cell.frame_code = frame_code ? *frame_code : 'C';
    int ifail = 0;
    LTCX_Math_3D::Matrix_Inverse(cell.Cr_Orth_cel, cell.Orth_Cr_cel, ifail);
    if (ifail != 0) return Set_Error(ERR_Crys, ERR_Crys_Mess, " Bad cell parameters ");
    // Must follow Recip, because the relative error is scaled by cell.volume.
    cell.volume_sigma = Cell_Volume_Sigma(cell);
    cell.GD = Metrics(cell.lengths, cell.angles);
    const auto& rl = cell.rlengths;
    // The reciprocal tensor has the same form as GD, with reciprocal lengths and angles; it is the
    // inverse of GD.
    const float ca = Cosd(cell.rangles[0]), cb = Cosd(cell.rangles[1]), cg = Cosd(cell.rangles[2]);
    auto& gr = cell.GR;
    gr[0][0] = rl[0] * rl[0];
    gr[1][1] = rl[1] * rl[1];
    gr[2][2] = rl[2] * rl[2];
    gr[0][1] = gr[1][0] = rl[0] * rl[1] * cg;
    gr[0][2] = gr[2][0] = rl[0] * rl[2] * cb;
    gr[1][2] = gr[2][1] = rl[1] * rl[2] * ca;
    // In the C frame the inverse transpose of the orthogonalising matrix is already the
    // Busing-Levy matrix: x along a*, y in the plane of a* and b*, z along c. In another frame the
    // inverse transpose would follow that frame's axes, so the matrix is written out from its
    // formula instead. BL_M therefore has the same orientation whatever the frame code.
    if (cell.frame_code == 'C') {
        cell.BL_M = Transpose(cell.Orth_Cr_cel);
        cell.BL_Minv = Transpose(cell.Cr_Orth_cel);
    } else {
        Mat3<float> b{};
        b[0] = {rl[0], rl[1] * cg, rl[2] * cb};
        b[1] = {0.0f, rl[1] * Sind(cell.rangles[2]), -rl[2] * Sind(cell.rangles[1]) * Cosd(cell.angles[0])};
        b[2] = {0.0f, 0.0f, 1.0f / cell.lengths[2]};
        Mat3<float> binv{};
        LTCX_Math_3D::Matrix_Inverse(b, binv, ifail);
        if (ifail != 0) return Set_Error(ERR_Crys, ERR_Crys_Mess, " Bad cell parameters ");
        cell.BL_M = b;
        cell.BL_Minv = binv;
    }
    return true;
}

// ---- report ----------------------------------------------------------------

void Write_Crystal_Cell(const Cell_Type& c, std::ostream& out) {
    using LTCX_Format::Fmt_F;
    // Joins row i of two matrices on one line, three columns each, with d1 and d2 decimals for the
    // left and the right one.
    const auto row = [&](const Mat3<float>& m, int i, int d1, const Mat3<float>& n, int d2) {
        std::string s;
        for (int j = 0; j < 3; ++j) s += LTCX_Format::Fmt_F_Wide(m[i][j], 12, d1);
        s += "      ";
        for (int j = 0; j < 3; ++j) s += LTCX_Format::Fmt_F_Wide(n[i][j], 12, d2);
        return s;
    };
    out << "\n        Metric information:\n        -------------------\n\n => Direct cell parameters:\n\n";
    out << "         a = " << Fmt_F(c.lengths[0], 12, 4) << "      b = " << Fmt_F(c.lengths[1], 12, 4)
        << "      c = " << Fmt_F(c.lengths[2], 12, 4) << '\n';
    out << "     alpha = " << Fmt_F(c.angles[0], 12, 3) << "   beta = " << Fmt_F(c.angles[1], 12, 3)
        << "  gamma = " << Fmt_F(c.angles[2], 12, 3) << '\n';
    out << "                        Direct Cell Volume = " << LTCX_Format::Fmt_F_Wide(c.volume, 12, 4) << '\n';
    out << "\n => Reciprocal cell parameters:\n\n";
    out << "         a*= " << Fmt_F(c.rlengths[0], 12, 6) << "      b*= " << Fmt_F(c.rlengths[1], 12, 6)
        << "      c*= " << Fmt_F(c.rlengths[2], 12, 6) << '\n';
    out << "     alpha*= " << Fmt_F(c.rangles[0], 12, 3) << "   beta*= " << Fmt_F(c.rangles[1], 12, 3)
        << "  gamma*= " << Fmt_F(c.rangles[2], 12, 3) << '\n';
    out << "                    Reciprocal Cell Volume = " << Fmt_F(c.rvolume, 12, 8) << '\n';
    out << "\n => Direct and Reciprocal Metric Tensors:\n\n";
    out << "                   GD                                       GR\n";
    for (int i = 0; i < 3; ++i) out << row(c.GD, i, 4, c.GR, 6) << '\n';
    out << '\n';
    // The same test as in Get_Cryst_Orthog_Matrix, so the frame named here is the one the matrices
    // were built in.
    if (c.frame_code == 'A' || c.frame_code == 'a')
        out << " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   \n";
    else
        out << " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   \n";
    out << '\n';
    out << "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix\n";
    out << "              Cr_Orth_cel                               Orth_Cr_cel  \n";
    for (int i = 0; i < 3; ++i) out << row(c.Cr_Orth_cel, i, 4, c.Orth_Cr_cel, 6) << '\n';
    out << "\n     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix\n";
    out << "                BL_M                                      BL_Minv  \n";
    for (int i = 0; i < 3; ++i) out << row(c.BL_M, i, 6, c.BL_Minv, 4) << '\n';
}

void Write_Crystal_Cell(const Cell_Type& cell) { Write_Crystal_Cell(cell, std::cout); }

// ---- binary record -----------------------------------------------------------

namespace {

// Lowest byte first, built with shifts, so the record does not depend on the byte order of the
// machine: 0x01020304 is stored as 04 03 02 01. Get_U32 is the exact inverse.
void Put_U32(unsigned char* p, std::uint32_t u) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>((u >> (8 * k)) & 0xFFu);
}
std::uint32_t Get_U32(const unsigned char* p) {
    std::uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= std::uint32_t(p[k]) << (8 * k);
    return u;
}

// The reals of the record in their order; matrices column by column.
template <class Visit>
void Record_Reals(Cell_Type& c, Visit&& visit) {
    // This order is the layout of the record, and the writer and the reader both go through it.
    // Any change here makes existing records unreadable. The sigma of the volume and the flags are
    // not visited, so a read leaves them as they were in the cell.
    for (auto* v : {&c.lengths, &c.angles, &c.length_sigmas, &c.angle_sigmas, &c.rlengths, &c.rangles})
        for (float& x : *v) visit(x);
    for (auto* m : {&c.GD, &c.GR, &c.Cr_Orth_cel, &c.Orth_Cr_cel, &c.BL_M, &c.BL_Minv})
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) visit((*m)[i][j]);
    visit(c.volume);
    visit(c.rvolume);
}

}  // namespace

// Six vectors, six matrices and two volumes make 18 + 54 + 2 = 74 reals, so the frame code lands
// at byte 296. The buffer starts zeroed, which gives bytes after it a fixed value.
void Write_Bin_Crystal_Cell(const Cell_Type& cell, std::ostream& out, bool sequential) {
    std::array<unsigned char, Cell_Record_Size> buf{};
    // A copy, because Record_Reals hands out modifiable references so that the reader can use it
    // too.
    Cell_Type c = cell;
    std::size_t pos = 0;
    Record_Reals(c, [&](float& x) {
        Put_U32(buf.data() + pos, std::bit_cast<std::uint32_t>(x));
        pos += 4;
    });
    buf[pos] = static_cast<unsigned char>(cell.frame_code);
    unsigned char frame[4];
    // With sequential set, the record length is written before and after the data, the layout of
    // Fortran unformatted sequential files.
    Put_U32(frame, Cell_Record_Size);
    if (sequential) out.write(reinterpret_cast<const char*>(frame), 4);
    out.write(reinterpret_cast<const char*>(buf.data()), Cell_Record_Size);
    if (sequential) out.write(reinterpret_cast<const char*>(frame), 4);
}

// The whole record is read and its length marks compared before the first field is assigned, so a
// failed read leaves the cell as it was, with ok false.
void Read_Bin_Crystal_Cell(Cell_Type& cell, std::istream& in, bool& ok, bool sequential) {
    ok = false;
    unsigned char frame[4];
    if (sequential) {
        if (!in.read(reinterpret_cast<char*>(frame), 4) || Get_U32(frame) != Cell_Record_Size) return;
    }
    std::array<unsigned char, Cell_Record_Size> buf{};
    in.read(reinterpret_cast<char*>(buf.data()), Cell_Record_Size);
    if (in.gcount() != Cell_Record_Size) return;  // a short record leaves the cell untouched
    // The closing length must match as well; it is checked before unpacking because nothing could
    // be undone afterwards.
    if (sequential && (!in.read(reinterpret_cast<char*>(frame), 4) || Get_U32(frame) != Cell_Record_Size))
        return;
    std::size_t pos = 0;
    Record_Reals(cell, [&](float& x) {
        x = std::bit_cast<float>(Get_U32(buf.data() + pos));
        pos += 4;
    });
    cell.frame_code = static_cast<char>(buf[pos]);
    ok = true;
}

// ---- vectors and conversions -------------------------------------------------

namespace {
Vec3<float> Mul(const Mat3<float>& m, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}
// Row and column of the six components of a symmetric tensor, in the order 11, 22, 33, 12, 13, 23:
// component 4 is (0, 2), that is 13.
constexpr int Pair_I[6] = {0, 1, 2, 0, 0, 1};
constexpr int Pair_J[6] = {0, 1, 2, 1, 2, 2};
}  // namespace

// Codes d and bl take direct and reciprocal components straight to their Cartesian frames. Codes r
// and bld first change basis with a metric tensor: GR turns reciprocal components into direct
// ones, GD the reverse. Trailing blanks are dropped, so padded codes match; an unknown code,
// including a mixed-case one such as Bl, gives the zero vector.
Vec3<float> Cart_Vector(std::string_view code, const Vec3<float>& v, const Cell_Type& cell) {
    while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
    if (code == "d" || code == "D") return Mul(cell.Cr_Orth_cel, v);
    if (code == "r" || code == "R") return Mul(cell.Cr_Orth_cel, Mul(cell.GR, v));
    if (code == "bl" || code == "BL") return Mul(cell.BL_M, v);
    if (code == "bld" || code == "BLD") return Mul(cell.BL_M, Mul(cell.GD, v));
    return {0.0f, 0.0f, 0.0f};
}

Vec3<float> Cart_U_Vector(std::string_view code, const Vec3<float>& v, const Cell_Type& cell) {
    Vec3<float> r = Cart_Vector(code, v, cell);
    const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // A zero vector, which is also what an unknown code yields, is returned as zero instead of
    // being divided by its length.
    if (len > 0.0f)
        for (float& x : r) x /= len;
    return r;
}

namespace {
// The reciprocal-metric factor of component k: a*_i a*_j, the diagonal
// from GR as the structure factors take it.
double Metric_Factor(const Cell_Type& cell, int k) {
    // The diagonal of GR is a product already rounded to float, the off-diagonal product here is
    // kept in double. Swapping one form for the other would change last figures and with them the
    // round trip of Scaled.
    return k < 3 ? double(cell.GR[k][k]) : double(cell.rlengths[Pair_I[k]]) * double(cell.rlengths[Pair_J[k]]);
}
// Floats in the order of their values as integers, so that the floats
// next to one are its integer's neighbours (-0 and +0 alike).
std::int32_t Float_Order(float u) {
    const auto i = std::bit_cast<std::int32_t>(u);
    // Negative floats have bit patterns that grow with their magnitude, so they are mirrored: -0
    // maps to 0 and the smallest negative float to -1, which makes the integers run on without a
    // gap through zero.
    return i < 0 ? std::numeric_limits<std::int32_t>::min() - i : i;
}
// Takes 64 bits so that the caller can step past a value without overflow in its own arithmetic;
// the same mirroring undoes Float_Order.
float Float_Of_Order(std::int64_t k) {
    const auto i = std::int32_t(k);
    return std::bit_cast<float>(i < 0 ? std::numeric_limits<std::int32_t>::min() - i : i);
}

// Of the floats next to `start` (a few units of its last place either
// side), the one whose product with f rounds to `target` and whose text
// has the fewest figures; the nearest to start among those. False when
// none does.
bool Shortest_Preimage(float target, double f, float start, float& found) {
    constexpr int Reach = 3;
    const std::int64_t at = Float_Order(start);
    std::int64_t first = 0, last = 0;
    bool any = false;
    // Tries seven floats, start and three on either side. As the product is monotone, those that
    // hit the target are consecutive, and first and last describe them completely.
    for (std::int64_t k = at - Reach; k <= at + Reach; ++k) {
        const float u = Float_Of_Order(k);
        if (!std::isfinite(u) || static_cast<float>(double(u) * f) != target) continue;
        if (!any) first = k;
        last = k, any = true;
    }
    if (!any) return false;
    const float a = Float_Of_Order(first), b = Float_Of_Order(last);
    // This is already a valid answer; the search below can only replace it with one of shorter
    // text.
    found = std::clamp(start, a, b);
    if (first == last) return true;
    // The reals that round to one of a..b (the products of the floats
    // between them round to the target too: the product is monotone), and
    // in them the decimal of fewest figures nearest to start.
    const double lo = 0.5 * (double(Float_Of_Order(first - 1)) + double(a));
    const double hi = 0.5 * (double(b) + double(Float_Of_Order(last + 1)));
    constexpr double Tens[9] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    // The power of ten of the leading figure, so that q is the unit of the last figure kept and
    // the loop counts significant figures, not decimals.
    const double top = std::pow(10.0, std::floor(std::log10(std::max(std::fabs(lo), std::fabs(hi)))));
    for (int figures = 1; figures <= 9; ++figures) {
        const double q = top / Tens[figures - 1];
        // Whole multiples of q inside the interval; none means one more figure is needed. Between
        // 0.012338 and 0.012346 three figures give 124 > 123, so no value; four give 1234 to 1234,
        // hence 0.01234.
        const double m_lo = std::ceil(lo / q), m_hi = std::floor(hi / q);
        if (m_lo > m_hi) continue;
        const double m = std::clamp(std::round(double(start) / q), m_lo, m_hi);
        const float v = static_cast<float>(m * q);
        // The decimal is tested again after rounding to float, since lo and hi are midpoints and a
        // decimal at the very edge can round to the float outside a..b.
        if (v >= a && v <= b && static_cast<float>(double(v) * f) == target) {
            found = v;
            return true;
        }
    }
    return true;
}

// Each component times (or over) its factor in double, rounded once. The
// way back (over the factor) gives the value that the way there turns into
// the very value it came from, the one of shortest text among those: a
// U_ij written from betas and read back as betas gives the same betas, and
// the same text again, so that a structure passed between files as betas
// and U_ij (CIF -> control file -> CIF) does not drift. A value that no
// float gives back (a refined beta between two that do) is written as
// the value that the next conversion keeps.
template <class Factor>
Six Scaled(const Six& v, Factor factor, bool divide) {
    Six r{};
    for (int k = 0; k < 6; ++k) {
        const double f = factor(k);
        if (!divide) {
            r[k] = static_cast<float>(double(v[k]) * f);
            continue;
        }
        const float nearest = static_cast<float>(double(v[k]) / f);
        // Zero, non-finite values and a factor that is not positive have no useful neighbours to
        // search, so the plain quotient is kept.
        if (!std::isfinite(nearest) || !std::isfinite(v[k]) || v[k] == 0.0f || !(f > 0.0)) {
            r[k] = nearest;
            continue;
        }
        float found = nearest;
        // The first call looks for a float that gives back v[k] exactly. There may be none: with a
        // factor of 1.5, steps of one last place just above 1 move the product by one and a half,
        // so some targets are skipped. The second call then aims at the product of the nearest
        // quotient, which that quotient itself satisfies.
        if (!Shortest_Preimage(v[k], f, nearest, found))
            Shortest_Preimage(static_cast<float>(double(nearest) * f), f, nearest, found);
        r[k] = found;
    }
    return r;
}
constexpr double Two_Pi2_D = 19.739208802178716;   // 2 pi^2
constexpr double Eight_Pi2_D = 78.956835208714864;  // 8 pi^2
}  // namespace

// beta_ij = B_ij a*_i a*_j / 4. With B11 = 2 and a* = 0.1 this gives 0.25 * 0.01 * 2 = 0.005.
Six Convert_B_Betas(const Six& b, const Cell_Type& cell) {
    return Scaled(b, [&](int k) { return 0.25 * Metric_Factor(cell, k); }, false);
}
Six Convert_Betas_B(const Six& be, const Cell_Type& cell) {
    return Scaled(be, [&](int k) { return 0.25 * Metric_Factor(cell, k); }, true);
}
// beta_ij = 2 pi^2 U_ij a*_i a*_j. With U11 = 0.02 and a* = 0.1 this gives 19.739 * 0.01 * 0.02 =
// 0.00395.
Six Convert_U_Betas(const Six& u, const Cell_Type& cell) {
    return Scaled(u, [&](int k) { return Two_Pi2_D * Metric_Factor(cell, k); }, false);
}
Six Convert_Betas_U(const Six& be, const Cell_Type& cell) {
    return Scaled(be, [&](int k) { return Two_Pi2_D * Metric_Factor(cell, k); }, true);
}
// The reciprocal lengths cancel between the two forms, so no cell is needed: 2 pi^2 over 1/4 is 8
// pi^2.
Six Convert_U_B(const Six& u) { return Scaled(u, [](int) { return Eight_Pi2_D; }, false); }
Six Convert_B_U(const Six& b) { return Scaled(b, [](int) { return Eight_Pi2_D; }, true); }

// One third of the sum of U_ij a*_i a*_j (a_i . a_j), with the off-diagonal terms counted twice.
// In an orthogonal cell each a a* is 1 and the cosines vanish, leaving the mean of the diagonal:
// 0.01, 0.02, 0.03 give 0.02.
float U_Equiv(const Cell_Type& cell, const Six& u) {
    const auto& l = cell.lengths;
    const auto& rl = cell.rlengths;
    const float ca = Cosd(cell.angles[0]), cb = Cosd(cell.angles[1]), cg = Cosd(cell.angles[2]);
    const float aa = l[0] * rl[0], bb = l[1] * rl[1], cc = l[2] * rl[2];
    const float t = (u[0] * aa + 2.0f * u[3] * bb * cg + 2.0f * u[4] * cc * cb) * aa +
                    (u[1] * bb + 2.0f * u[5] * cc * ca) * bb + u[2] * cc * cc;
    return t * 0.3333333f;
}

Six Get_Betas_From_Biso(float biso, const Cell_Type& cell) {
    Six r{};
    const float f = biso / 4.0f;
    for (int k = 0; k < 6; ++k) {
        const int i = Pair_I[k], j = Pair_J[k];
        float s = 0.0f;
        // Rows of Orth_Cr_cel are the reciprocal axes in Cartesian components, so s is the dot
        // product a*_i . a*_j. Unlike Metric_Factor it contains the cosine between the axes, which
        // an isotropic displacement needs: with angles 90, 90, 120 and equal first two lengths,
        // beta12 is half of beta11.
        for (int m = 0; m < 3; ++m) s += cell.Orth_Cr_cel[i][m] * cell.Orth_Cr_cel[j][m];
        r[k] = f * s;
    }
    return r;
}

// Rotation by phi degrees about the axis, counterclockwise when seen against it: 90 about z takes
// x to y. With a cell the axis is given in direct crystal components; without one it is already
// Cartesian. It need not be normalised.
Mat3<float> Rot_Matrix(const Vec3<float>& axis, float phi, const Cell_Type* cell) {
    Vec3<float> u = cell ? Mul(cell->Cr_Orth_cel, axis) : axis;
    const float len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // An axis without usable length falls back to z, so the result is still a rotation.
    if (len < 1.1754944e-38f)
        u = {0.0f, 0.0f, 1.0f};
    else
        for (float& x : u) x /= len;
    const float x = u[0], y = u[1], z = u[2];
    const float c = Cosd(phi), s = Sind(phi), o = 1.0f - c;
    Mat3<float> m{};
    m[0] = {x * x * o + c, x * y * o - z * s, x * z * o + y * s};
    m[1] = {x * y * o + z * s, y * y * o + c, y * z * o - x * s};
    m[2] = {x * z * o - y * s, y * z * o + x * s, z * z * o + c};
    return m;
}

// d[k][i][j] is the derivative of element [i][j] of the orthogonalising matrix by parameter k: the
// lengths for 0 to 2, the angles for 3 to 5. Angle derivatives are per radian, so sigmas in
// degrees must be converted first. The frame must be the one the matrix was built in, which is the
// default when no code is passed.
void Get_Deriv_Orth_Cell(const Cell_Type& cell, Deriv_Orth& d, std::optional<char> frame_code) {
    for (auto& m : d) m = {};
    const char code = frame_code ? *frame_code : cell.frame_code;
    const float a = cell.lengths[0], b = cell.lengths[1], c = cell.lengths[2];
    const Trig t = Trig_Of(cell.angles);
    if (code == 'A' || code == 'a') {
        // With these the third axis is c * (c2, q, r), the same column Get_Cryst_Orthog_Matrix
        // builds from cas and sas; q and r depend on the angles alone.
        const float q = (t.c1 - t.c2 * t.c3) / t.s3;
        const float r = std::sqrt(std::max(0.0f, t.s2 * t.s2 - q * q));
        d[0][0][0] = 1.0f;
        d[1][0][1] = t.c3;
        d[1][1][1] = t.s3;
        d[2][0][2] = t.c2;
        d[2][1][2] = q;
        d[2][2][2] = r;
        // qp is the derivative of q by the angle of the current block and is set anew for each. As
        // r^2 = s2^2 - q^2, the derivative of r is -q * qp / r, with an extra s2 * c2 / r for the
        // second angle.
        float qp = -t.s1 / t.s3;
        d[3][1][2] = c * qp;
        d[3][2][2] = -c * q * qp / r;
        qp = t.s2 * t.c3 / t.s3;
        d[4][0][2] = -c * t.s2;
        d[4][1][2] = c * qp;
        d[4][2][2] = c * (t.s2 * t.c2 - q * qp) / r;
        qp = (t.c2 - t.c1 * t.c3) / (t.s3 * t.s3);
        d[5][0][1] = -b * t.s3;
        d[5][1][1] = b * t.c3;
        d[5][1][2] = c * qp;
        d[5][2][2] = -c * q * qp / r;
    } else {
        // Mirror image of the other frame: the first axis is a * (r, g, c2), and gp takes the part
        // of qp.
        const float g = (t.c3 - t.c1 * t.c2) / t.s1;
        const float r = std::sqrt(std::max(0.0f, t.s2 * t.s2 - g * g));
        d[0][0][0] = r;
        d[0][1][0] = g;
        d[0][2][0] = t.c2;
        d[1][1][1] = t.s1;
        d[1][2][1] = t.c1;
        d[2][2][2] = 1.0f;
        float gp = (t.c2 - t.c1 * t.c3) / (t.s1 * t.s1);
        d[3][0][0] = -a * g * gp / r;
        d[3][1][0] = a * gp;
        d[3][1][1] = b * t.c1;
        d[3][2][1] = -b * t.s1;
        gp = t.c1 * t.s2 / t.s1;
        d[4][0][0] = a * (t.s2 * t.c2 - g * gp) / r;
        d[4][1][0] = a * gp;
        d[4][2][0] = -a * t.s2;
        gp = -t.s3 / t.s1;
        d[5][0][0] = -a * g * gp / r;
        d[5][1][0] = a * gp;
    }
}

Vec3<float> Translation_Reach(const Cell_Type& cell, float dist_max) {
    Vec3<float> r{};
    const float d = std::max(0.0f, dist_max);
    // A sphere of this radius extends by radius times a*_m along fractional coordinate m, since 1
    // / a*_m is the spacing of the lattice planes. This holds for oblique cells too, where
    // dividing by the axis length would fall short.
    for (int m = 0; m < 3; ++m) r[m] = d * cell.rlengths[m];
    return r;
}

Vec3<int> Translation_Range(const Cell_Type& cell, float dist_max) {
    Vec3<int> r{};
    const Vec3<float> reach = Translation_Reach(cell, dist_max);
    // The cap is applied in double before the conversion, because a float too large for int has no
    // defined result. The 2 widens the range past the sphere itself: length 10 and distance 25
    // give a reach of 2.5, then 3 + 2 = 5 cells.
    for (int m = 0; m < 3; ++m) r[m] = int(std::min(std::ceil(double(reach[m])), 1.0e6)) + 2;
    return r;
}

const Cell_Type& Nominal_Cell() {
    // Built once, on the first call, and shared from then on; the reference stays valid until the
    // program ends.
    static const Cell_Type cube = [] {
        Cell_Type c;
        Set_Crystal_Cell({10.0f, 10.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, c);
        return c;
    }();
    return cube;
}

}  // namespace LTCX_Crystal_Metrics
