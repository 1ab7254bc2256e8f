// Planes through three points: the plane dialog (101), the rotations into
// and out of the plane frame and the 50 x 50 plane section, trilinearly
// interpolated in the periodic map.
#include <cmath>
#include <numbers>

#include "jorren/jorren.hpp"
#include "maps/maps_calculations.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace Jorren {

using LTCX_Math::Vec3;

namespace {

constexpr double Deg = std::numbers::pi / 180.0;

// Drops the blanks with which a fixed width pads a number; a text of blanks alone becomes empty.
std::string Left_Trimmed(const std::string& t) {
    const std::size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b);
}

// The point fields must stay numbered 1095 to 1097 in sequence, as the dialog code counts them
// with 1095 + f.
const LTCX_UI::Dialog_Template& Plane_Template() {
    static const LTCX_UI::Dialog_Template t{
        101,
        "Defining a Plane",
        "MS Sans Serif",
        8,
        220,
        120,
        {{1321, LTCX_UI::Control_Kind::Label, "Point 1:", 10, 10, 40, 10},
         {1095, LTCX_UI::Control_Kind::Edit_Field, "", 55, 8, 150, 12},
         {1322, LTCX_UI::Control_Kind::Label, "Point 2:", 10, 28, 40, 10},
         {1096, LTCX_UI::Control_Kind::Edit_Field, "", 55, 26, 150, 12},
         {1323, LTCX_UI::Control_Kind::Label, "Point 3:", 10, 46, 40, 10},
         {1097, LTCX_UI::Control_Kind::Edit_Field, "", 55, 44, 150, 12},
         {1324, LTCX_UI::Control_Kind::Label, "Visualization radius:", 10, 66, 80, 10},
         {1059, LTCX_UI::Control_Kind::Edit_Field, "", 95, 64, 50, 12},
         {1, LTCX_UI::Control_Kind::Default_Push_Button, "OK", 40, 96, 50, 14},
         {2, LTCX_UI::Control_Kind::Push_Button, "Cancel", 130, 96, 50, 14}},
        2};
    return t;
}

}  // namespace

// Turns a Cartesian position by -phi about z and then by -theta about y, which brings the plane's
// normal onto the third axis. The third value is then the height along the normal: with phi 0 and
// theta 90, the point (1,0,0) becomes (0,0,1).
Vec3<double> Rotate_To_Plane_Frame(const Plot_State& p, const Vec3<double>& c) {
    const double cf = std::cos(p.plane_phi * Deg), sf = std::sin(p.plane_phi * Deg);
    const double ct = std::cos(p.plane_theta * Deg), st = std::sin(p.plane_theta * Deg);
    const double x1 = c[0] * cf + c[1] * sf, y1 = -c[0] * sf + c[1] * cf, z1 = c[2];
    return {x1 * ct - z1 * st, y1, x1 * st + z1 * ct};
}

// The inverse of Rotate_To_Plane_Frame, with theta undone first and phi second; (0,0,1) goes back
// to (1,0,0) in the same example. A change to one of the two functions has to be matched in the
// other.
Vec3<double> Rotate_From_Plane_Frame(const Plot_State& p, const Vec3<double>& uvw) {
    const double cf = std::cos(p.plane_phi * Deg), sf = std::sin(p.plane_phi * Deg);
    const double ct = std::cos(p.plane_theta * Deg), st = std::sin(p.plane_theta * Deg);
    const double u = uvw[0], v = uvw[1], w = uvw[2];
    const double t = w * st + u * ct, k = w * ct - u * st;
    return {-v * sf + t * cf, v * cf + t * sf, k};
}

// Derives the angles, window and height of the plane from three fractional points. When the points
// are refused, the reason is in message, the result is false and the plane in use is untouched.
bool Set_Plane(Jorren_State& s, const std::array<Vec3<double>, 3>& frac, double radius, std::string& message) {
    Plot_State& p = s.plot;
    message = Plane_Points_Message(s, frac);
    if (!message.empty()) return false;
    std::array<Vec3<double>, 3> c{};
    for (std::size_t k = 0; k < 3; ++k) c[k] = Frac_To_Cart(s, frac[k]);
    const Vec3<double> a{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const Vec3<double> b{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    // The cross product of two edges is the normal of the plane. It needs three points that do not
    // lie on one line, as its length is a divisor below.
    const Vec3<double> n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // atan2 gives -180 to 180 degrees; adding 360 and taking the remainder maps this to 0 up to
    // 360, so -90 becomes 270. Both angles must be stored before the points are rotated, since
    // Rotate_To_Plane_Frame reads them from p.
    p.plane_phi = float(std::fmod(std::atan2(n[1], n[0]) / Deg + 360.0, 360.0));
    p.plane_theta = float(std::fmod(std::acos(n[2] / len) / Deg + 360.0, 360.0));
    std::array<Vec3<double>, 3> r{};
    for (std::size_t k = 0; k < 3; ++k) r[k] = Rotate_To_Plane_Frame(p, c[k]);
    // The middle of the extent, not the mean: 0, 1 and 5 give 2.5, and a radius of 5 then spans
    // -2.5 to 7.5.
    const auto mid = [&](std::size_t axis) {
        const double lo = std::min({r[0][axis], r[1][axis], r[2][axis]});
        const double hi = std::max({r[0][axis], r[1][axis], r[2][axis]});
        return 0.5 * (lo + hi);
    };
    p.plane_u_min = float(mid(0) - radius);
    p.plane_u_max = float(mid(0) + radius);
    p.plane_v_min = float(mid(1) - radius);
    p.plane_v_max = float(mid(1) + radius);
    // In the plane frame the three points have the same height, apart from rounding, so one of
    // them is enough.
    p.plane_offset = float(r[2][2]);
    p.plane_mode = true;
    // The points are kept as text with four decimals, which Define_Plane_Dialog offers the next
    // time.
    for (std::size_t k = 0; k < 3; ++k) {
        std::string text;
        for (std::size_t i = 0; i < 3; ++i)
            text += (i ? "   " : "") + Left_Trimmed(LTCX_Format::Fmt_F(frac[k][i], 12, 4));
        p.plane_points[k] = text;
    }
    return true;
}

void Define_Plane_Dialog(Jorren_State& s) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    std::array<Vec3<double>, 3> frac{};
    double radius = 5.0;
    k.Dialog_Load(Plane_Template());
    for (int f = 0; f < 3; ++f) k.Dialog_Put_String(1095 + f, p.plane_points[std::size_t(f)]);
    k.Dialog_Put_Real(1059, radius, "F8.2");
    k.Dialog_Show();
    // Waits again, naming the field, while a point is not three numbers
    // or the radius is no number or negative.
    const LTCX_UI::Dialog_Template& t = Plane_Template();
    // Checks the fields and returns the refusal to show, or an empty text when all is well. It
    // also fills frac and radius on the way, so the values used after OK are those of the last
    // check.
    const auto points = [&]() -> std::string {
        for (int f = 0; f < 3; ++f) {
            const std::string text = k.Dialog_Get_String(1095 + f);
            const std::string name = LTCX_UI::Dialog_Field_Name(t, 1095 + f);
            std::vector<double> v;
            if (LTCX_Text::Stripped(text).empty()) return LTCX_UI::Number_Refusal(name, text);
            if (!LTCX_UI::Read_Reals_Text(text, v) || v.size() != 3)
                return LTCX_UI::Numbers_Refusal(name, text, 3, 3);
            frac[std::size_t(f)] = Vec3<double>{v[0], v[1], v[2]};
        }
        k.Dialog_Get_Real(1059, radius);
        if (radius < 0.0)
            return LTCX_UI::Dialog_Field_Name(t, 1059) + ": " +
                   std::string(LTCX_Text::Stripped(k.Dialog_Get_String(1059))) + " is negative";
        return {};
    };
    const int pressed = LTCX_UI::Dialog_Wait_For_Numbers(k, t, {1059}, t.caption, points);
    k.Dialog_Unload();
    if (pressed != 1) return;
    std::string message;
    // A refused plane is reported and the view stays as it is, without a new drawing.
    if (!Set_Plane(s, frac, radius, message)) {
        Show_Info_Message(s, message);
        return;
    }
    Draw_Map(s);
}

// Samples the density on the plane and adds up the layers, if several are asked for. The sums are
// not divided by the number of layers.
void Plane_Section(Jorren_State& s) {
    Plot_State& p = s.plot;
    const Fourier_Map& m = s.map;
    constexpr int N = 50;
    p.section.resize(N, N, 0.0f);
    double w0 = p.plane_offset, w1 = p.plane_offset, dw = 1.0;
    // The signs of add_from and add_to do not matter: the slab reaches below and above the plane
    // by their sizes. With offset 2 and sizes of 1 it runs from 1 to 3 in steps of 0.2, which is
    // 11 layers. A slab of almost no thickness gets a step of 1 and so a single layer.
    if (p.adding_layers) {
        w0 = p.plane_offset - std::fabs(p.add_from);
        w1 = p.plane_offset + std::fabs(p.add_to);
        dw = (w1 - w0) / 10.0;
        if (dw <= 1.0e-4) dw = 1.0;
    }
    // Dividing by N - 1 puts the last sample on the upper limit: -5 to 5 gives 10 / 49, about
    // 0.204.
    double du = (p.plane_u_max - p.plane_u_min) / double(N - 1), dv = (p.plane_v_max - p.plane_v_min) / double(N - 1);
    if (du <= 1.0e-4) du = 1.0;
    if (dv <= 1.0e-4) dv = 1.0;
    p.section_origin = {p.plane_u_min, p.plane_v_min};
    p.section_step = {float(du), float(dv)};
    // Origin and step are set before this return, so even without a map the section has a valid
    // scale.
    if (m.rho.empty() || m.nx < 1 || m.ny < 1 || m.nz < 1) return;
    const auto rho = [&](int i, int j, int k) {
        // x runs fastest in the map: with nx = 10 and ny = 20, the point (1,2,3) is at 1 + 10 * (2
        // + 20 * 3) = 621.
        return m.rho[std::size_t(i) + std::size_t(m.nx) * (std::size_t(j) + std::size_t(m.ny) * std::size_t(k))];
    };
    for (int layer = 0; layer <= 10; ++layer) {
        const double w = w0 + layer * dw;
        // Without adding, w1 equals w0 and the loop ends after one layer. The small tolerance
        // saves the last layer of a slab from rounding.
        if (w > w1 + 1.0e-6) break;
        for (int j = 0; j < N; ++j) {
            for (int i = 0; i < N; ++i) {
                const Vec3<double> c = Rotate_From_Plane_Frame(p, {p.plane_u_min + i * du, p.plane_v_min + j * dv, w});
                const Vec3<double> f = Cart_To_Frac(s, c);
                double tx = 0, ty = 0, tz = 0;
                const int ix = Grid_Cell(Wrap_Fraction(f[0]), m.nx, tx), iy = Grid_Cell(Wrap_Fraction(f[1]), m.ny, ty),
                          iz = Grid_Cell(Wrap_Fraction(f[2]), m.nz, tz);
                // The map is periodic, so the neighbour of the last grid point is the first: with
                // nx = 10, ix = 9 gives jx = 0.
                const int jx = (ix + 1) % m.nx, jy = (iy + 1) % m.ny, jz = (iz + 1) % m.nz;
                // Corners with x the highest digit, z the lowest.
                const std::array<float, 8> corner = {rho(ix, iy, iz), rho(ix, iy, jz), rho(ix, jy, iz), rho(ix, jy, jz),
                                                     rho(jx, iy, iz), rho(jx, iy, jz), rho(jx, jy, iz), rho(jx, jy, jz)};
                p.section(std::size_t(i), std::size_t(j)) +=
                    LTCX_Maps_Calculations::Trilinear_Interpolation(float(tx), float(ty), float(tz), corner);
            }
        }
    }
}

}  // namespace Jorren
