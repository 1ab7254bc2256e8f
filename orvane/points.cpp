// Measured points in Cartesian reciprocal space: the spots of the
// electron-diffraction planes, the scattering vectors of measured angles and
// the reflections of the list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "crystal/geometry_primitives.hpp"
#include "instruments/diffractometer_geometry.hpp"
#include "math/degrees.hpp"
#include "orvane/visualiser.hpp"

namespace Orvane {

namespace {

// A plane whose moduli are not positive numbers spans no grid.
bool Usable(const ED_Plane& p, float s) {
    // The upper bound of 1.0e6 keeps each later Nint result well within int. A NaN modulus fails
    // the comparisons too, so such a plane is skipped like an unselected one.
    return p.Selected && p.U1_Module > 0 && p.U2_Module > 0 && s / p.U1_Module < 1.0e6f && s / p.U2_Module < 1.0e6f;
}

// The limits are stored as min, max pairs per axis, and both ends count as inside. The negated
// test also puts a NaN coordinate outside.
bool Inside(const std::array<float, 6>& lim, const Vec3f& x) {
    for (int k = 0; k < 3; ++k)
        if (!(x[k] >= lim[2 * k] && x[k] <= lim[2 * k + 1])) return false;
    return true;
}

// Drops the former contents and gives the three tables one common length, zeroed. Num_Points is
// left to the caller, who must set it once the rows are filled.
void Size_Points(Point_Data& p, int capacity) {
    p.Point_Table.assign(capacity, std::array<float, 5>{});
    p.Point_Visible.assign(capacity, false);
    p.Point_HKL.assign(capacity, Vec3<int>{});
}

// Turns only the position columns; columns 3 and 4 hold a value and a d-spacing, which a rotation
// does not change.
void Rotate_Points(Point_Data& p, int n, const Mat3f& r) {
    for (int k = 0; k < n; ++k) {
        auto& t = p.Point_Table[k];
        const Vec3f x = Times(r, {t[0], t[1], t[2]});
        t[0] = x[0], t[1] = x[1], t[2] = x[2];
    }
}

}  // namespace

void Generate_ED_Spots(Visualiser& v, const Mat3f* rotation) {
    using LTCX_Math_General::Cosd_sp;
    using LTCX_Math_General::Sind_sp;
    ED_Plane_Data& ed = v.ed;
    const float s = 1.0f / v.crystal.D_Min;
    // Cleared for every plane, even the skipped ones, so no number from an earlier run survives; 0
    // means that the plane has no such spot.
    for (auto& p : ed.Planes) p.Spot_10 = p.Spot_01 = 0;
    long long capacity = 0;
    for (int k = 0; k < ed.Num_Planes; ++k) {
        const ED_Plane& p = ed.Planes[k];
        if (!Usable(p, s)) continue;
        // Node count of the grid looped over below: indices from -N to N with N = Nint(s /
        // modulus) + 1. For s = 1 and both moduli 0.2, N is 6, giving 13 x 13 = 169. The sum is
        // 64-bit because two factors near 2 million would overflow an int.
        capacity += (2LL * Nint(s / p.U1_Module) + 3) * (2LL * Nint(s / p.U2_Module) + 3);
    }
    // A grid of millions of spots (a tiny d_min) is not generated.
    if (!(s > 0) || capacity > 5000000) {
        *v.console << " => Too many spots within 1/d_min: none generated\n";
        // Empties the tables and skips the generating loop, while the summary line is still
        // printed with 0 spots.
        capacity = 0;
    }
    Point_Data& pts = v.points;
    Size_Points(pts, int(capacity));
    int n = 0;
    for (int k = 0; k < ed.Num_Planes && capacity > 0; ++k) {
        ED_Plane& p = ed.Planes[k];
        if (!Usable(p, s)) continue;
        // These ranges must agree with the capacity sum above; change both together.
        const int N1 = Nint(s / p.U1_Module) + 1, N2 = Nint(s / p.U2_Module) + 1;
        const float ax = p.U1_Module;
        // The plane's first vector lies along x, and the second is split into components by the
        // angle between them.
        const float bx = p.U2_Module * Cosd_sp(p.U1_U2_Angle), by = p.U2_Module * Sind_sp(p.U1_U2_Angle);
        // Turning about x leaves the first vector where it is, so all planes share that direction
        // and differ by their tilt around it.
        const Mat3f r = LTCX_Distances_Angles::Rotation_About_X(p.Ref_Angle, "D");
        for (int i = -N1; i <= N1; ++i)
            for (int j = -N2; j <= N2; ++j) {
                // The origin would divide by zero in the d-spacing below.
                if (i == 0 && j == 0) continue;
                const float x = i * ax + j * bx, y = j * by;
                const float q2 = x * x + y * y;
                if (!(q2 <= s * s) || n >= capacity) continue;
                // Spot numbers start at 1, hence n + 1, taken before n advances.
                if (i == 1 && j == 0) p.Spot_10 = n + 1;
                if (i == 0 && j == 1) p.Spot_01 = n + 1;
                const Vec3f c = Times(r, {x, y, 0});
                // The value column marks the plane by its place in the full list: the third plane
                // gets 30 even if the second was skipped. The last column is d = 1/|q|, so |q| =
                // 0.2 gives 5.
                pts.Point_Table[n] = {c[0], c[1], c[2], 10.0f * float(k + 1), 1.0f / std::sqrt(q2)};
                // Tested before the optional rotation, so the limits refer to the unrotated axes.
                pts.Point_Visible[n] = Inside(v.crystal.XYZ_Limits, c);
                ++n;
            }
    }
    if (rotation) Rotate_Points(pts, n, *rotation);
    // Rows from n up to the capacity stay zeroed; Num_Points marks where the real spots end.
    pts.Num_Points = n;
    v.refl.Reflection_Count = int(capacity);
    char buf[64];
    std::snprintf(buf, sizeof buf, " => D_min=%8.3f   N_refobs=%6d", v.crystal.D_Min, n);
    *v.console << buf << '\n';
}

// Works in two passes: the first turns each entry's angles into a scattering vector kept in the
// entry itself, the second builds the points from those vectors. The incident beam is the unit
// vector y, so a diffracted direction r gives (r - y) / lambda.
void Angles_To_Points(Visualiser& v, const Mat3f* rotation) {
    namespace DG = LTCX_Diffractometer_Geometry;
    using LTCX_Distances_Angles::Rotation_About_Y;
    using LTCX_Distances_Angles::Rotation_About_Z;
    using namespace Angle_Slot;
    const float lambda = v.crystal.Wavelength;
    const Vec3f y = {0, 1, 0};
    const int n = std::min<int>(v.refl.Num_Observations, int(v.refl.Angle_List.size()));
    for (int k = 0; k < n; ++k) {
        Angle_Entry& e = v.refl.Angle_List[k];
        Vec3f z1{};
        // Unit direction from the sample to the pixel, with the detector distance along the beam.
        // Only case 2 and the default use it.
        const Vec3f d = [&] {
            const Vec3f t = {e[Pix_X], v.instrument.Det_Sample_Dist, e[Pix_Y]};
            const float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
            return len > 0 ? Vec3f{t[0] / len, t[1] / len, t[2] / len} : Vec3f{};
        }();
        switch (v.instrument.Geometry_Code) {
            case 0: {
                // The scattering angle is taken as twice omega. With omega = 30, r is 60 degrees
                // from y, |r - y| = 1 and the vector's length is 1 / lambda, as Bragg's law
                // requires.
                const Vec3f r = Times(Rotation_About_Z(2 * e[Omega], "D"), y);
                const Vec3f z = {(r[0] - y[0]) / lambda, (r[1] - y[1]) / lambda, (r[2] - y[2]) / lambda};
                const Mat3f m = Product(Product(Rotation_About_Z(e[Omega], "D"), Rotation_About_Y(e[Chi], "D")),
                                        Rotation_About_Z(e[Phi], "D"));
                // The transpose of a rotation is its inverse, so this undoes omega, chi and phi
                // and gives the vector in the crystal's zero-angle setting.
                z1 = Transposed_Times(m, z);
                break;
            }
            case 1:
                DG::Get_Z1_From_4C_Angles(lambda, e[Gamma], e[Omega], e[Chi], e[Phi], z1);
                break;
            case 2: {
                const Vec3f r = Times(Rotation_About_Z(e[Gamma], "D"), d);
                const Vec3f z = {(r[0] - y[0]) / lambda, (r[1] - y[1]) / lambda, (r[2] - y[2]) / lambda};
                const Mat3f m = Product(Product(Rotation_About_Z(e[Omega], "D"), Rotation_About_Y(e[Chi], "D")),
                                        Rotation_About_Z(e[Phi], "D"));
                z1 = Transposed_Times(m, z);
                break;
            }
            case 3:
                DG::Get_Z1_From_NB_Angles(lambda, e[Gamma], e[Omega], e[Nu], z1);
                break;
            default: {  // 4 and 5: normal beam with the 2D detector
                const Vec3f r = Times(Product(Rotation_About_Z(e[Gamma], "D"), Rotation_About_Z(e[Nu], "D")), d);
                z1 = {(r[0] - y[0]) / lambda, (r[1] - y[1]) / lambda, (r[2] - y[2]) / lambda};
                break;
            }
        }
        e[Z1] = z1[0], e[Z1 + 1] = z1[1], e[Z1 + 2] = z1[2];
    }
    Point_Data& pts = v.points;
    Size_Points(pts, n);
    const Crystal_Data& c = v.crystal;
    for (int k = 0; k < n; ++k) {
        const Angle_Entry& e = v.refl.Angle_List[k];
        const Vec3f z1 = {e[Z1], e[Z1 + 1], e[Z1 + 2]};
        const float len = std::sqrt(z1[0] * z1[0] + z1[1] * z1[1] + z1[2] * z1[2]);
        // A point at the origin (the zero entries of the electron mode) has no d-spacing: 0.
        pts.Point_Table[k] = {z1[0], z1[1], z1[2], e[Intensity], len > 0 ? 1.0f / len : 0.0f};
        // A hidden point keeps its row, so row k still belongs to observation k.
        pts.Point_Visible[k] =
            e[Intensity] >= c.Int_Min && e[Intensity] <= c.Int_Max && Inside(c.XYZ_Limits, z1);
    }
    // Only the points are turned; the vectors stored in Angle_List stay unrotated.
    if (rotation) Rotate_Points(pts, n, *rotation);
    pts.Num_Points = n;
    v.refl.Reflection_Count = n;
}

void Load_Reflection_Points(Visualiser& v) {
    const Refl_List_Type& list = v.refl.Reflections;
    const int n = std::min<int>(list.NRef, int(list.Ref.size()));
    // With an empty list the points already held are left untouched.
    if (n < 1) return;
    Point_Data& pts = v.points;
    Size_Points(pts, n);
    for (int k = 0; k < n; ++k) {
        const auto& r = list.Ref[k];
        const Vec3f x = Times(v.axes.Lattice_Matrix, {float(r.H[0]), float(r.H[1]), float(r.H[2])});
        // Stays 0 for an intensity mode other than 0, 1 or 2.
        float value = 0;
        switch (v.view.Intensity_Mode) {
            case 0: value = r.Fobs; break;
            case 1: value = r.Fc; break;
            case 2: value = r.Aux1; break;
            default: break;
        }
        // Since d = 1 / (2 sin(theta)/lambda), a SinTh_Lda of 0.1 gives 5; a zero one gives 0
        // instead of a division by zero.
        pts.Point_Table[k] = {x[0], x[1], x[2], value, r.SinTh_Lda > 0 ? 1.0f / (2 * r.SinTh_Lda) : 0.0f};
        // XYZ_Limits and the intensity window are not applied to listed reflections.
        pts.Point_Visible[k] = true;
        pts.Point_HKL[k] = r.H;
    }
    pts.Num_Points = n;
}

}  // namespace Orvane
