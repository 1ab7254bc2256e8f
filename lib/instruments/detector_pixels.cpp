// Pixels of two-dimensional and time-of-flight detectors: angles of the
// diffracted beam and scattering vectors.
#include <cmath>

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/geometry_support.hpp"
#include "math/degrees.hpp"

namespace LTCX_Diffractometer_Geometry {

using namespace Detail;
using LTCX_Math_General::Atan2d_sp;
using LTCX_Math_General::Cosd_sp;
using LTCX_Math_General::Sind_sp;
using LTCX_Math_General::Tand_sp;
using LTCX_Vintor_Instrm_Data::Instrm_Data;

void Set_Detector_Geometry(std::optional<float> dist, std::optional<float> pix_h, std::optional<float> pix_v,
                           std::optional<int> np_h, std::optional<int> np_v, std::optional<int> layout) {
    const auto& ci = Instrm_Data.Current_Instrm;
    auto& d = SXTGeom.Detector_Layout;
    // Offsets are zeroed only when all six arguments are given. Leaving out even one keeps the
    // offsets of the current instrument, along with its value for the missing argument. Nothing is
    // checked here; Detector_Described does that at the time of use.
    const bool all = dist && pix_h && pix_v && np_h && np_v && layout;
    d.Det_Dist = dist.value_or(ci.Dist_SDetr);
    d.Pix_Size_H = pix_h.value_or(ci.Cathode_Gap);
    d.Pix_Size_V = pix_v.value_or(ci.Anode_Gap);
    d.Np_H = np_h.value_or(ci.Np_Horiz);
    d.Np_V = np_v.value_or(ci.Np_Vert);
    d.Layout_Code = layout.value_or(ci.Ipsd);
    d.Off_X = all ? 0.0f : ci.Det_Offsets[0];
    d.Off_Y = all ? 0.0f : ci.Det_Offsets[1];
    d.Off_Z = all ? 0.0f : ci.Det_Offsets[2];
}

bool Set_TOF_Detector(const TOF_Detector_Type& tof) {
    auto pos = [](float v) { return std::isfinite(v) && v > 0.0f; };
    // The detector plane lies at Tof_Dist + Tof_Off_Y, so it is the sum that must be positive, not
    // the distance alone. Width, height and factor are divisors later on. All tests come before
    // the assignment, so a refused description leaves the previous detector and its flag in place.
    if (tof.Tof_Np_H <= 0 || tof.Tof_Np_V <= 0 || !pos(tof.Tof_Width) || !pos(tof.Tof_Height) ||
        !pos(tof.Tof_Dist + tof.Tof_Off_Y) || !pos(tof.Tof_Factor) || !std::isfinite(tof.Tof_L1) ||
        !std::isfinite(tof.Tof_T0) || !std::isfinite(tof.Tof_Off_X) || !std::isfinite(tof.Tof_Off_Z))
        return false;
    SXTGeom.TOF_Detector = tof;
    SXTGeom.TOF_Detector_Set = true;
    return true;
}

// The conversions call this before dividing by the distance or pixel sizes. The comparison with
// zero refuses NaN, and isfinite also refuses infinity.
bool Detector_Described(const Detector_Layout_Type& d) {
    auto pos = [](float v) { return std::isfinite(v) && v > 0.0f; };
    return d.Layout_Code >= 1 && d.Layout_Code <= 3 && d.Np_H > 0 && d.Np_V > 0 && pos(d.Det_Dist) &&
           pos(d.Pix_Size_H) && pos(d.Pix_Size_V) && std::isfinite(d.Off_X) && std::isfinite(d.Off_Y) &&
           std::isfinite(d.Off_Z);
}

// Gives the pixel's place on the detector surface (x, z) and in space (X, Y, Z) for a detector at
// gamma zero, with Y pointing from the sample to the detector. Column and row count from 0 and may
// be fractional. Neither their range nor the distance is checked, and an unknown layout returns
// false with the outputs unset.
bool Pixel_Position(const Detector_Layout_Type& d, float column, float row, float& x, float& z, float& X, float& Y,
                    float& Z) {
    // The centre of 256 columns is 127.5, halfway between columns 127 and 128.
    const float c0 = 0.5f * float(d.Np_H - 1), r0 = 0.5f * float(d.Np_V - 1);
    const float dd = d.Det_Dist;
    switch (d.Layout_Code) {
        case 1:
            x = (c0 - column) * d.Pix_Size_H;
            z = (r0 - row) * d.Pix_Size_V;
            X = d.Off_X + x;
            // The surface is curved vertically, so z is an arc length and z / dd an angle in
            // radians. With dd = 400 and z = 200 the angle is 0.5, giving Y near 351 and Z near
            // 192 before offsets.
            Y = dd * std::cos(z / dd) + d.Off_Y;
            Z = dd * std::sin(z / dd) + d.Off_Z;
            return true;
        case 2:
            x = (c0 - column) * d.Pix_Size_H;
            // Here z grows with the row, whereas it falls in the other two layouts. The way back
            // in Detector_Pixel_Angles has to keep the same sign.
            z = (row - r0) * d.Pix_Size_V;
            X = d.Off_X + x;
            Y = dd + d.Off_Y;
            Z = d.Off_Z + z;
            return true;
        case 3:
            x = (c0 - column) * d.Pix_Size_H;
            z = (r0 - row) * d.Pix_Size_V;
            // Now the curvature is horizontal: x is the arc length and the vertical direction
            // stays straight.
            X = dd * std::sin(x / dd) + d.Off_X;
            Y = dd * std::cos(x / dd) + d.Off_Y;
            Z = d.Off_Z + z;
            return true;
        default:
            return false;
    }
}

// A direction of zero or more turns column and row into gamma and nu; a negative one goes back.
// ierr is 0 on success, -1 for a pixel outside the detector and -2 when a layout from 1 to 3 lacks
// usable dimensions.
void Detector_Pixel_Angles(int direction, float det_gamma, Detector_Pixel& p, int& ierr) {
    ierr = 0;
    // These names are references into p, so assigning to them changes the caller's pixel. They
    // bind by position and must follow the member order of Detector_Pixel.
    auto& [gamma, nu, x, z, column, row] = p;
    const auto& d = SXTGeom.Detector_Layout;
    const float dd = d.Det_Dist;
    // without a distance and pixel sizes every conversion would divide by zero
    if (!Detector_Described(d) && d.Layout_Code >= 1 && d.Layout_Code <= 3) {
        ierr = -2;
        return;
    }
    if (direction >= 0) {
        float X, Y, Z;
        if (!Pixel_Position(d, column, row, x, z, X, Y, Z)) return;
        // X and Y belong to the detector at gamma zero, so its own angle is added afterwards. The
        // way back subtracts it first, as dg.
        gamma = Atan2d_sp(X, Y) + det_gamma;
        nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
        return;
    }
    const float dg = gamma - det_gamma;
    const float t = Tand_sp(dg), tn = Tand_sp(nu);
    const float c0 = 0.5f * float(d.Np_H - 1), r0 = 0.5f * float(d.Np_V - 1);
    switch (d.Layout_Code) {
        case 1: {
            const float tt = tn * std::sqrt(1.0f + t * t);
            // Since X = t * Y, the height obeys Z = tt * Y. Putting the curved surface into this
            // gives sin(z/dd - atan(tt)) = (tt * Off_Y - Off_Z) / (dd * sqrt(1 + tt^2)), solved
            // here for z. Without offsets it reduces to dd * atan(tt). x needs Y at this height,
            // so z must come first.
            z = dd * (std::atan(tt) + std::asin((tt * d.Off_Y - d.Off_Z) / (dd * std::sqrt(1.0f + tt * tt))));
            x = t * (d.Off_Y + dd * std::cos(z / dd)) - d.Off_X;
            break;
        }
        case 2:
            x = t * (dd + d.Off_Y) - d.Off_X;
            // Dividing by the cosine turns the distance along Y into the horizontal distance to
            // the column; at dg = 60 degrees it doubles.
            z = tn * (dd + d.Off_Y) / Cosd_sp(dg) - d.Off_Z;
            break;
        case 3: {
            // (X, Y) along dg: D sin(x/D - dg) = Off_Y sin dg - Off_X cos dg,
            // then Z = tan(nu) sqrt(X^2 + Y^2).
            const float a = LTCX_Math_General::To_Rad * dg +
                            std::asin((d.Off_Y * Sind_sp(dg) - d.Off_X * Cosd_sp(dg)) / dd);
            // The angle a is in radians, so dd * a is the arc length along the curve. With no
            // offsets a is just dg.
            x = dd * a;
            const float X = dd * std::sin(a) + d.Off_X, Y = dd * std::cos(a) + d.Off_Y;
            z = tn * std::sqrt(X * X + Y * Y) - d.Off_Z;
            break;
        }
        default:
            break;
    }
    if (d.Layout_Code >= 1 && d.Layout_Code <= 3) {
        column = c0 - x / d.Pix_Size_H;
        row = d.Layout_Code == 2 ? r0 + z / d.Pix_Size_V : r0 - z / d.Pix_Size_V;
    }
    // The edges are excluded: with 256 columns, column 0 and column 255 both give -1. Written as a
    // negation, the test also catches NaN, for instance from asin when the beam misses the curved
    // surface. Column and row are filled in even then.
    if (!(row > 0.0f && row < float(d.Np_V - 1) && column > 0.0f && column < float(d.Np_H - 1))) ierr = -1;
}

void Pixel_Angles_Curved_Central(int direction, float& gamma, float& nu, float& column, float& row, int& ierr) {
    // Working on a copy lets the layout be forced to 1 without changing the shared one.
    Detector_Layout_Type d = SXTGeom.Detector_Layout;
    d.Layout_Code = 1;
    if (!Detector_Described(d)) {
        ierr = -2;
        return;
    }
    const float c0 = 0.5f * float(d.Np_H - 1), r0 = 0.5f * float(d.Np_V - 1);
    if (direction >= 0) {
        float x, z, X, Y, Z;
        Pixel_Position(d, column, row, x, z, X, Y, Z);
        // gamma comes in as the detector angle and leaves as the pixel angle, so calling again
        // with the same variable would add the offset twice. ierr is written only on failure; the
        // caller sets it to 0 beforehand.
        gamma += Atan2d_sp(X, Y);
        nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
        return;
    }
    // Solves X = 0, the column lying exactly at the detector's gamma. The way back uses nu alone
    // and leaves gamma as it was.
    column = c0 + d.Off_X / d.Pix_Size_H;
    if (column > 0.0f && column < float(d.Np_H - 1)) {
        const float nr = nu * LTCX_Math_General::To_Rad;
        // The same equation as for layout 1, restricted to X = 0. Without offsets the arc is
        // Det_Dist * nr: a distance of 400, an elevation of 0.1 radian and pixels of 2 put the row
        // 20 below r0.
        row = r0 - d.Det_Dist * (nr - std::asin((d.Off_Z * Cosd_sp(nu) - d.Off_Y * Sind_sp(nu)) / d.Det_Dist)) /
                       d.Pix_Size_V;
        if (row > 0.0f && row < float(d.Np_V - 1)) return;
    }
    ierr = -1;
}

void Frame_Setting(const LTCX_Vintor_Instrm_Data::SXTAL_Numor& num, int frame, float& gamma, float& omega,
                   float& chi, float& phi) {
    phi = num.Angles[0], chi = num.Angles[1], omega = num.Angles[2], gamma = num.Angles[3];
    const auto& pf = num.Per_Frame_Values;
    // Frames count from 1. A frame outside the table, or a table with too few rows, keeps the
    // fixed angles of the numor set above.
    const bool have = frame >= 1 && frame <= pf.cols;
    if (have && num.Scan_Type == "omega" && pf.rows >= 4) {
        omega = pf(4, frame);
    } else if (have && num.Scan_Type == "phi" && pf.rows >= 4) {
        phi = pf(4, frame);
    } else if (have && num.Scan_Type == "q-scan" && pf.rows >= 7) {
        // All four angles move in this scan, hence the need for seven rows instead of four.
        gamma = pf(4, frame);
        omega = pf(5, frame);
        chi = pf(6, frame);
        phi = pf(7, frame);
    }
}

// Despite its name the result is a scattering vector, z1. The pixel's angles give z4, then omega
// is undone, then chi and phi, using the wavelength of the current orientation. An undescribed
// detector gives the zero vector.
void Get_Pixel_Angles(int row, int column, int frame, const LTCX_Vintor_Instrm_Data::SXTAL_Numor& num,
                      Vec3f& z1) {
    float gamma, omega, chi, phi;
    Frame_Setting(num, frame, gamma, omega, chi, phi);
    float x, z, X, Y, Z;
    if (!Detector_Described(SXTGeom.Detector_Layout) ||
        !Pixel_Position(SXTGeom.Detector_Layout, float(column), float(row), x, z, X, Y, Z)) {
        z1 = {0, 0, 0};
        return;
    }
    const float g = gamma + Atan2d_sp(X, Y);
    const float nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
    Vec3f z4, z3;
    Z4_From_NB_Angles(Instrm_Data.Current_Orient.Orient_Wave, g, nu, z4);
    Z3_From_Z4(z4, omega, z3);
    Z1_From_Z3(z3, chi, phi, z1);
}

void TOF_Detector_Pixel(int direction, float det_gamma, TOF_Pixel& p, int& ierr) {
    auto& [lambda, nu, gamma, x, z, column, tof, row] = p;
    if (!SXTGeom.TOF_Detector_Set) {
        ierr = -2;
        return;
    }
    const auto& t = SXTGeom.TOF_Detector;
    // Columns and rows count from the centre here, not from a corner: 64 columns run from -32 to
    // 32. Integer division makes 65 columns give the same limit.
    const int hw = t.Tof_Np_H / 2, hh = t.Tof_Np_V / 2;
    if (direction >= 0) {
        // Both edges are included, and the negated form refuses NaN too. ierr is not reset on
        // success, so it must be 0 on entry.
        if (!(std::fabs(column) <= float(hw) && std::fabs(row) <= float(hh))) {
            ierr = -1;
            return;
        }
        x = column * t.Tof_Width / float(t.Tof_Np_H);
        z = row * t.Tof_Height / float(t.Tof_Np_V);
        const float X = t.Tof_Off_X + x, Y = t.Tof_Dist + t.Tof_Off_Y, Z = t.Tof_Off_Z + z;
        gamma = Atan2d_sp(X, Y) + det_gamma;
        nu = Atan2d_sp(Z, std::sqrt(X * X + Y * Y));
        // The flight path is the sample-to-pixel distance plus Tof_L1. The way back solves the
        // same relation for tof, so the two must be changed together.
        lambda = (t.Tof_T0 + tof) * t.Tof_Factor / (std::sqrt(X * X + Y * Y + Z * Z) + t.Tof_L1);
        return;
    }
    const float dg = gamma - det_gamma;
    // The tangent repeats every 180 degrees, so a beam at 100 degrees would otherwise land on the
    // same column as one at -80.
    if (!(std::fabs(dg) < 90.0f)) {
        ierr = -1;
        return;
    }
    const float Y = t.Tof_Dist + t.Tof_Off_Y;
    const float tg = Tand_sp(dg);
    const float X = tg * Y;
    x = X - t.Tof_Off_X;
    const float c = x * float(t.Tof_Np_H) / t.Tof_Width;
    // The root times Y is the horizontal distance to the column, which the tangent of nu turns
    // into a height.
    const float Z = std::sqrt(tg * tg + 1.0f) * Y * Tand_sp(nu);
    z = Z - t.Tof_Off_Z;
    const float r = z * float(t.Tof_Np_V) / t.Tof_Height;
    // Set before the edge test, so that with ierr = -1 they still tell where the beam meets the
    // detector plane; tof is then left alone.
    column = c;
    row = r;
    // a pixel on the edge comes back on it up to rounding
    const float slack = 1.0e-4f;
    if (std::fabs(c) <= float(hw) + slack && std::fabs(r) <= float(hh) + slack) {
        tof = (std::sqrt(X * X + Y * Y + Z * Z) + t.Tof_L1) * lambda / t.Tof_Factor - t.Tof_T0;
    } else {
        ierr = -1;
    }
}

namespace {

// atan(t) in degrees for the elevations of a frame's pixels: the
// single-precision series of Cephes (relative error near 2e-7, as the
// library's atan) without branches or a library call, so that the loop over
// a row vectorises.
inline float Atand_Series(float t) {
    const float a = std::fabs(t);
    // The limits are the tangents of 67.5 and 22.5 degrees. Above them the argument is folded by
    // atan(a) = 90 + atan(-1/a) or 45 + atan((a - 1)/(a + 1)), so the series sees no x larger than
    // about 0.414 in size. For a = 1, x is 0 and the result exactly 45.
    const bool big = a > 2.414213562f, mid = a > 0.414213562f;
    const float x = big ? -1.0f / a : (mid ? (a - 1.0f) / (a + 1.0f) : a);
    const float y0 = big ? 90.0f : (mid ? 45.0f : 0.0f);
    const float z = x * x;
    const float p =
        (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * x + x;
    const float r = y0 + p * 57.2957795131f;
    return t < 0.0f ? -r : r;
}

}  // namespace

// Does a whole frame at once, row after row: entry row * Np_H + column of gammas and nus, and
// three floats per pixel in z1. The angles in frame are taken in the order gamma, omega, chi, phi.
bool Frame_Pixel_Vectors(const Detector_Layout_Type& d, float lambda, const Frame_Angles& frame,
                         std::span<float> gammas, std::span<float> nus, std::span<float> z1) {
    const auto [gamma, omega, chi, phi] = frame;
    if (!Detector_Described(d) || !(lambda > 0.0f)) return false;
    const std::size_t nh = std::size_t(d.Np_H), n = nh * std::size_t(d.Np_V);
    // All checks come before the first write, so false leaves the caller's arrays untouched.
    // Larger spans are accepted and their tail is not used.
    if (gammas.size() < n || nus.size() < n || z1.size() < 3 * n) return false;
    // The diffracted beam of a pixel is the unit vector of its position
    // turned by the detector gamma about z; z1 = R^T (beam - y)/lambda with
    // R = Omega X Phi, one matrix for the frame.
    const Mat3f r = Goniometer(omega, chi, phi);
    const float cg = Cosd_sp(gamma), sg = Sind_sp(gamma), il = 1.0f / lambda;
    for (int row = 0; row < d.Np_V; ++row) {
        const std::size_t k0 = std::size_t(row) * nh;
        float* g = gammas.data() + k0;
        float* v = nus.data() + k0;
        float* out = z1.data() + 3 * k0;
        // positions first, into the row's z1; gamma of the flat and the
        // horizontally curved detectors depends on the column only
        for (std::size_t c = 0; c < nh; ++c) {
            float lx, lz, X, Y, Z;
            Pixel_Position(d, float(c), float(row), lx, lz, X, Y, Z);
            // The output row serves as scratch space for positions, so the second loop must load
            // X, Y and Z before it overwrites them.
            out[3 * c] = X, out[3 * c + 1] = Y, out[3 * c + 2] = Z;
            // For layouts 2 and 3 later rows copy the value found in row 0, so row 0 has to be
            // done first. In layout 1, Y changes with the row and gamma is computed for every
            // pixel.
            g[c] = row > 0 && d.Layout_Code != 1 ? gammas[c] : gamma + Atan2d_sp(X, Y);
        }
        for (std::size_t c = 0; c < nh; ++c) {
            const float X = out[3 * c], Y = out[3 * c + 1], Z = out[3 * c + 2];
            const float h2 = X * X + Y * Y;
            const float h = std::sqrt(h2);
            const float e = Atand_Series(Z / h);
            // With Z and h both zero the quotient is NaN; this choice gives 0 instead.
            v[c] = Z == 0.0f ? 0.0f : e;
            // One factor both normalises the position to a unit vector and divides it by the
            // wavelength; taking il from by then subtracts the incident beam.
            const float il2 = il / std::sqrt(h2 + Z * Z);
            // beam (sin g cos nu, cos g cos nu, sin nu) with g = gamma + pixel gamma
            const float bx = (cg * X + sg * Y) * il2, by = (cg * Y - sg * X) * il2 - il, bz = Z * il2;
            // The first index of r runs over the sum, which applies the transposed matrix and so
            // turns the vector back into the crystal's frame.
            out[3 * c] = r[0][0] * bx + r[1][0] * by + r[2][0] * bz;
            out[3 * c + 1] = r[0][1] * bx + r[1][1] * by + r[2][1] * bz;
            out[3 * c + 2] = r[0][2] * bx + r[1][2] * by + r[2][2] * bz;
        }
    }
    return true;
}

}  // namespace LTCX_Diffractometer_Geometry
