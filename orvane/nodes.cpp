// Reciprocal-lattice nodes of a plane or of the resolution sphere, the
// frames that place index vectors in Cartesian space, layer ranges and the
// Cartesian reciprocal axes of the cells.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "math/math_3d.hpp"
#include "orvane/visualiser.hpp"

namespace Orvane {

namespace {

// Beyond this many grid points the lists would take gigabytes.
constexpr double Max_Nodes = 5.0e6;

constexpr std::array<Vec3f, 16> Out_Of_Plane_Vectors = {{{1, 0, 0},
                                                         {0, 1, 0},
                                                         {0, 0, 1},
                                                         {1, 1, 0},
                                                         {1, 0, 1},
                                                         {0, 1, 1},
                                                         {-1, 1, 0},
                                                         {-1, 0, 1},
                                                         {0, -1, 1},
                                                         {1, 1, 1},
                                                         {-1, 1, 1},
                                                         {1, -1, 1},
                                                         {1, 1, -1},
                                                         {-1, -1, 1},
                                                         {-1, 1, -1},
                                                         {1, -1, -1}}};

// A capacity that is not positive (a d_min or a vector length that is not
// positive or finite) is refused; so is one beyond what a list can hold.
bool Capacity_Refused(Visualiser& v, std::initializer_list<double> half_ranges) {
    double e = 1;
    bool usable = true;
    for (double h : half_ranges) usable = usable && h >= 1, e *= 2 * h + 1;
    if (usable && e <= Max_Nodes) return false;
    Show_Error(v, usable ? "Too many lattice nodes within 1/d_min: choose a larger minimum d-spacing"
                         : "Number of estimated reflections was zero!");
    v.view.Input_Error = true;
    return true;
}

// nint(s/|x|) + 1 in double, so a zero or huge quotient gives a count the
// capacity test can refuse instead of an undefined conversion.
double Half_Range(double s, double length) {
    const double q = s / length;
    if (!std::isfinite(q) || q > 1.0e8 || q < 0) return -1.0e10;
    return double(Nint(q)) + 1.0;
}

}  // namespace

float Metric_Product(const Vec3f& x, const Vec3f& y, const Mat3f& g) {
    float s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += x[i] * g[i][j] * y[j];
    return s;
}

Mat3f Plane_Frame(Visualiser& v, const Vec3f& u, const Vec3f& w, const Cell_Type& cell) {
    const Mat3f& g = cell.GR;
    const float lu = std::sqrt(Metric_Product(u, u, g)), lv = std::sqrt(Metric_Product(w, w, g));
    const float cg = Metric_Product(u, w, g) / (lu * lv);
    const float sg = std::sqrt(1.0f - std::min(1.0f, cg * cg));
    v.axes.Max_Symbol_Size = 0.7f * lu;
    Vec3f o = Out_Of_Plane_Vectors[15];
    float det = LTCX_Math_3D::Determ_V_R(u, w, o);
    for (const Vec3f& t : Out_Of_Plane_Vectors) {
        const float d = LTCX_Math_3D::Determ_V_R(u, w, t);
        if (std::abs(d) > 0.1f) {
            o = t, det = d;
            break;
        }
    }
    if (det < -0.1f) o = {-o[0], -o[1], -o[2]};
    const float big_d = std::abs(det);
    const float lw = std::sqrt(Metric_Product(o, o, g));
    const float cb = Metric_Product(u, o, g) / (lu * lw);
    const float gdet = LTCX_Math_3D::Determ_A_R(g);
    const float wx = lw * cb;
    const float wz = big_d * std::sqrt(gdet) / (lu * lv * sg);
    // The y component from the scalar product with the second vector, so that
    // it keeps its sign: the root of what is left of |w|^2 would always be
    // positive and would misplace every vector out of the plane whenever w
    // leans away from v (in many monoclinic and triclinic cells).
    const float wy = (Metric_Product(w, o, g) - wx * lv * cg) / (lv * sg);
    const Mat3f c = {{{lu, lv * cg, wx}, {0, lv * sg, wy}, {0, 0, wz}}};
    const Mat3f h = {{{u[0], w[0], o[0]}, {u[1], w[1], o[1]}, {u[2], w[2], o[2]}}};
    const Mat3f hi = LTCX_Math_3D::Invert_Sp(h);
    return Product(c, hi);
}

void Generate_Plane_Nodes(Visualiser& v, const Vec3f& u, const Vec3f& w) {
    const Cell_Type& cell = v.crystal.Cells[0];
    const Mat3f& g = cell.GR;
    const double lu = std::sqrt(double(Metric_Product(u, u, g))), lv = std::sqrt(double(Metric_Product(w, w, g)));
    // Two parallel (or null) vectors span no plane: the frame would be undefined.
    const double cg = lu > 0 && lv > 0 ? Metric_Product(u, w, g) / (lu * lv) : 1.0;
    if (!(std::abs(cg) < 1.0 - 1.0e-6)) {
        Show_Error(v, "The two vectors of the plane are parallel: no plane is defined");
        v.view.Input_Error = true;
        return;
    }
    const double s = 1.0 / v.crystal.D_Min;
    const double n1 = Half_Range(s, lu), n2 = Half_Range(s, lv);
    if (Capacity_Refused(v, {n1, n2})) return;
    v.axes.Plane_Matrix = Plane_Frame(v, u, w, cell);
    const int N1 = int(n1), N2 = int(n2), E = (2 * N1 + 1) * (2 * N2 + 1);
    Refl_List_Type& nodes = v.refl.Plane_Nodes;
    LTCX_Reflections_Utilities::Init_Reflist(nodes, E);
    v.refl.Node_Coords.assign(E, Vec3f{});
    int n = 0;
    const float d_min = v.crystal.D_Min;
    for (int i = -N1; i <= N1; ++i)
        for (int j = -N2; j <= N2; ++j) {
            if (i == 0 && j == 0) continue;
            const Vec3f x = {i * u[0] + j * w[0], i * u[1] + j * w[1], i * u[2] + j * w[2]};
            const float q = std::sqrt(Metric_Product(x, x, g));
            if (!(1.0f / q >= d_min)) continue;
            auto& r = nodes.Ref[n];
            r.H = {Nint(x[0]), Nint(x[1]), Nint(x[2])};
            r.SinTh_Lda = 1.0f / q;  // the d-spacing of the node
            v.refl.Node_Coords[n] = Times(v.axes.Plane_Matrix, x);
            ++n;
        }
    nodes.NRef = n;
    nodes.Ref.resize(n);
}

void Generate_Lattice_Nodes(Visualiser& v) {
    const Cell_Type& cell = v.crystal.Cells[0];
    const Mat3f& g = cell.GR;
    const double s = 1.0 / v.crystal.D_Min;
    std::array<double, 3> half{};
    for (int k = 0; k < 3; ++k) half[k] = Half_Range(s, std::sqrt(double(g[k][k])));
    if (Capacity_Refused(v, {half[0], half[1], half[2]})) return;
    v.axes.Lattice_Matrix = Plane_Frame(v, {1, 0, 0}, {0, 1, 0}, cell);
    const int N1 = int(half[0]), N2 = int(half[1]), N3 = int(half[2]);
    const int E = (2 * N1 + 1) * (2 * N2 + 1) * (2 * N3 + 1);
    Refl_List_Type& nodes = v.refl.Plane_Nodes;
    LTCX_Reflections_Utilities::Init_Reflist(nodes, E);
    v.refl.Node_Coords.assign(E, Vec3f{});
    const float d_min = v.crystal.D_Min;
    int n = 0;
    for (int h = -N1; h <= N1; ++h)
        for (int k = -N2; k <= N2; ++k)
            for (int l = -N3; l <= N3; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const Vec3f x = {float(h), float(k), float(l)};
                const float q = std::sqrt(Metric_Product(x, x, g));
                if (!(1.0f / q >= d_min)) continue;
                nodes.Ref[n].H = {h, k, l};
                nodes.Ref[n].SinTh_Lda = 1.0f / q;
                v.refl.Node_Coords[n] = Times(v.axes.Lattice_Matrix, x);
                ++n;
            }
    nodes.NRef = n;
    nodes.Ref.resize(n);
    if (v.refl.Reflections.NRef >= 1) Load_Reflection_Points(v);
}

void Set_Layer_Ranges(Visualiser& v) {
    View_State& s = v.view;
    s.Layer = {0, 0, 0, 0};
    s.Layer_Range[3] = {0, 0};
    const Refl_List_Type& list = v.refl.Reflections;
    if (list.NRef < 1) {
        for (int d = 0; d < 3; ++d) s.Layer_Range[d] = {0, 0};
        return;
    }
    for (int d = 0; d < 3; ++d) {
        int lo = list.Ref[0].H[d], hi = lo;
        for (const auto& r : list.Ref) lo = std::min(lo, r.H[d]), hi = std::max(hi, r.H[d]);
        s.Layer_Range[d] = {lo, hi};
        s.Layer[d] = std::max(0, lo);
    }
}

void Set_Cell_Axes(Visualiser& v) {
    Mat3f first{};
    for (int k = 0; k < v.crystal.Num_Cells && k < Max_Cells; ++k) {
        const Mat3f m = Plane_Frame(v, {1, 0, 0}, {0, 1, 0}, v.crystal.Cells[k]);
        auto& rec = v.axes.Cell_Axes[k];
        rec.fill(0);
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row) rec[3 + 3 * col + row] = m[row][col];
        if (k == 0) first = m;
    }
    // Without a cell the inverse stays the identity, a harmless frame.
    v.axes.Axes_Inverse = v.crystal.Num_Cells >= 1 ? LTCX_Math_3D::Invert_Sp(first)
                                                   : Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    v.axes.Cell_Axes_View = v.axes.Cell_Axes;
}

}  // namespace Orvane
