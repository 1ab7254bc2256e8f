/*
 * Draws a flattened model in software into a 32-bit picture, using an orthographic projection and
 * a depth buffer. For each run of primitives the flattener hands over, Item_Count sizes an array
 * and Builder fills it with triangles and exact spheres in pixels. The items are binned by bands
 * of rows, and Fill_Item shades them band by band, so threads share neither pixels nor depths.
 * Item order settles depth ties and blending, so it is kept until a transparent item calls for
 * merging and sorting. The working storage in View_Scratch is reused from frame to frame; texts
 * are only placed and returned.
 */
#include "ui/view3d.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "math/threads.hpp"
#include "ui/raster.hpp"

namespace LTCX_UI {

// One thing the rasteriser fills: a triangle (lit or not) or an exact
// sphere, already in pixels and depth.
struct View_Scratch::Item {
    bool sphere = false, lit = true;
    float alpha = 1;
    float key = 0;           // mean eye z, for the back-to-front order
    int row0 = 0, row1 = 0;  // the rows it may cover
    float x[3], y[3], z[3];  // pixel positions and depths (sphere: centre, radii x, y in x[1], y[1], depth radius z[1])
    float n[3][3];           // eye-space normals of the corners
    float rgb[3];          // lit: the diffuse colour; unlit: the colour
    // The specular colour already multiplied by the light's specular colour (in Surface_Of),
    // whereas the light's ambient and diffuse parts are applied per pixel in Shade.
    float spec[3];
    float shininess = 0;
};

// What a frame drew, counted by several threads.
struct Counts {
    std::size_t triangles = 0, spheres = 0, lines = 0;
};

// The rows an item may cover.
struct Rows {
    // first above last marks an item off the picture. The pair is copied to row0 and row1, and Bin
    // gives such an item no band.
    int first = 1, last = 0;  // none
};

// Bands of rows, each filled by one thread.
constexpr int Band = 16;

// The work of one run of primitives. One make_items call fills one Piece and touches no other,
// which is what lets several pieces be built at once.
struct View_Scratch::Piece {
    std::vector<Item> items;
    // Indices into items, not pointers, so they go stale when items is reordered or swapped and
    // Bin has to run again.
    std::vector<std::vector<std::uint32_t>> bins;  // its items by band of rows, in order
    std::vector<std::size_t> sizes;  // items of each primitive
    std::vector<Placed_Text> texts;
    Counts counts;
    // Set when an item has alpha below 1; one such piece makes Render_Model merge and sort the
    // items of the whole frame.
    bool transparent = false;
};

// The vectors are held by pointer and owned here; they are created and deleted in this file
// because Piece and Item are complete types only here.
View_Scratch::View_Scratch() : pieces(new std::vector<Piece>), items(new std::vector<Item>) {}
View_Scratch::~View_Scratch() {
    delete pieces;
    delete items;
}

std::uint8_t Channel_Byte(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return std::uint8_t(v * 255 + 0.5);  // rounded, the value being positive
}

namespace {

using Item = View_Scratch::Item;
using Piece = View_Scratch::Piece;

// Orthographic mapping from eye space to pixels and depth. Eye z = -near gives depth 0 and -far
// gives 1: with near 1 and far 11, sz and oz are both -0.1, so z = -1 maps to 0 and z = -11 to 1.
// The view's extents are divisors, so left and right, bottom and top, near and far must differ.
struct Projector {
    double sx, ox, sy, oy, sz, oz;  // pixel = s * eye + o
    int height;
    Projector(const View_3D& v, int h) : height(h) {
        sx = v.viewport_width / (v.right - v.left);
        ox = v.viewport_x - v.left * sx;
        sy = v.viewport_height / (v.top - v.bottom);
        oy = v.viewport_y - v.bottom * sy;
        sz = -1 / (v.far - v.near);
        oz = -v.near / (v.far - v.near);
    }
    void To_Pixel(const Vec3d& p, double& x, double& y, double& z) const {
        x = sx * p[0] + ox;
        // Eye y grows upward and picture rows grow downward, hence the flip about the picture
        // height.
        y = height - (sy * p[1] + oy);
        z = sz * p[2] + oz;
    }
    void To_Pixel(const Vec3d& p, float& x, float& y, float& z) const {
        x = float(sx * p[0] + ox);
        y = float(height - (sy * p[1] + oy));
        z = float(sz * p[2] + oz);
    }
};

// A zero vector comes back unchanged instead of being divided by zero, so callers may get a normal
// of length 0.
Vec3d Unit(Vec3d v) {
    double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0)
        for (double& c : v) c /= n;
    return v;
}

Vec3d Cross(const Vec3d& a, const Vec3d& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A pixel index of a position, clamped before the conversion (a position
// far off the picture, or no number, is no integer).
inline int Pixel_Of(double v, int lo, int hi) {
    // The negated tests send a NaN to lo. Both bounds can be returned, so callers that want an
    // exclusive end pass that end as hi.
    if (!(v >= lo)) return lo;
    if (!(v <= hi)) return hi;
    return int(v);
}

// The normal matrix (the cofactors of the linear part) applied to n.
Vec3d Raw_Normal(const Matrix4& m, const Vec3d& n) {
    // Cofactors need no division, so a flattened (singular) matrix works too. The result carries
    // the matrix's scale and must be normalised, by Normal_Of or by the caller.
    double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
    return {(e * i - f * h) * n[0] - (d * i - f * g) * n[1] + (d * h - e * g) * n[2],
            -(b * i - c * h) * n[0] + (a * i - c * g) * n[1] - (a * h - b * g) * n[2],
            (b * f - c * e) * n[0] - (a * f - c * d) * n[1] + (a * e - b * d) * n[2]};
}
Vec3d Normal_Of(const Matrix4& m, const Vec3d& n) { return Unit(Raw_Normal(m, n)); }

// True when the three columns are equally long and mutually perpendicular, so a sphere stays a
// sphere under m. The tolerance is relative to the largest squared column length; the tiny floor
// keeps it positive for an all-zero matrix.
bool Exact_Sphere(const Matrix4& m) {
    const Vec3d c0{m[0], m[1], m[2]}, c1{m[4], m[5], m[6]}, c2{m[8], m[9], m[10]};
    auto dot = [](const Vec3d& u, const Vec3d& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const double s0 = dot(c0, c0), s1 = dot(c1, c1), s2 = dot(c2, c2);
    const double tol = 1e-6 * std::max({s0, s1, s2, 1e-300});
    return std::abs(s0 - s1) <= tol && std::abs(s0 - s2) <= tol && std::abs(dot(c0, c1)) <= tol &&
           std::abs(dot(c0, c2)) <= tol && std::abs(dot(c1, c2)) <= tol;
}

// No more slices than the projected width shows: a bond a pixel wide needs
// three or four, one of 10 pixels the full count (the outline then departs
// from a circle by under a fifth of a pixel).
int Cylinder_Slices(const Flat_Primitive& p, const Projector& proj) {
    const Matrix4& m = p.transform;
    // The larger end radius in pixels, taken along whichever transformed axis looks longer on
    // screen. A radius of 0.5 pixel gives ceil(1) + 3 = 4 slices and one of 5 pixels gives 13,
    // before the cap at the primitive's own count.
    const double r_px = std::max(p.a, p.b) * std::max(std::hypot(m[0] * proj.sx, m[1] * proj.sy),
                                                      std::hypot(m[4] * proj.sx, m[5] * proj.sy));
    return Pixel_Of(std::ceil(2 * r_px) + 3, 3, std::max(p.slices, 3));
}

// The items a primitive makes (texts are placed apart, in order).
std::size_t Item_Count(const Flat_Primitive& p, const View_3D& view, const Projector& proj, Counts& counts) {
    // Each case must agree exactly with what Builder::Add emits for the same primitive, because
    // the builder writes through a bare pointer into an array of this size. Change a slice rule or
    // a loop bound there and it must change here too.
    const std::size_t n = p.points.size();
    std::size_t k = 0;
    switch (p.op) {
        case Model_Op::Sphere:
            if (Exact_Sphere(p.transform)) {
                // Only exact spheres count as spheres; a distorted one is cut into triangles below
                // and counted as those.
                ++counts.spheres;
                return 1;
            }
            k = 2 * std::size_t(std::max(p.slices, view.min_slices)) *
                std::size_t(std::max(p.stacks, view.min_slices / 2));
            break;
        case Model_Op::Cylinder: k = 2 * std::size_t(Cylinder_Slices(p, proj)); break;
        case Model_Op::Disk: k = std::size_t(std::max(p.slices, 3)) * (p.a > 0 ? 2 : 1); break;
        case Model_Op::Triangles: k = n / 3; break;
        case Model_Op::Fan: k = n >= 3 ? n - 2 : 0; break;
        // A segment is drawn as two triangles, but is counted as one line and not added to the
        // triangle count. An odd last point is dropped: 5 points give 2 lines and 4 items.
        case Model_Op::Lines: counts.lines += n / 2; return 2 * (n / 2);
        case Model_Op::Line_Strip: counts.lines += n >= 2 ? n - 1 : 0; return n >= 2 ? 2 * (n - 1) : 0;
        // Texts land here and take no items, which matches Add doing nothing for them.
        default: return 0;
    }
    counts.triangles += k;
    return k;
}

// Texts are not rasterised here: they leave in View_Result with their pixel position and depth, in
// model order.
void Place_Text(const Flat_Primitive& p, const Projector& proj, std::vector<Placed_Text>& texts) {
    Placed_Text t;
    double z;
    proj.To_Pixel(p.origin, t.x, t.y, z);
    t.depth = z;
    t.colour = p.colour;
    t.text = p.text;
    texts.push_back(std::move(t));
}

// Fills the items of primitives at their places (Item_Count's), so that
// the primitives can be taken by several threads.
struct Builder {
    const View_3D& view;
    const Projector& proj;
    // The next free item. The caller points it at the primitive's reserved range before Add, and
    // each emitted item moves it on without a bounds check.
    Item* out = nullptr;
    // The surface of the current primitive, copied into each item it makes. Surface_Of or Unlit_Of
    // must therefore run before any geometry is emitted.
    Item base;

    void Surface_Of(const Flat_Primitive& p) {
        const Material& m = p.material;
        base.lit = true;
        base.alpha = m.ambient_diffuse.alpha;
        base.rgb[0] = m.ambient_diffuse.red, base.rgb[1] = m.ambient_diffuse.green,
        base.rgb[2] = m.ambient_diffuse.blue;
        // A material with any positive specular channel uses its own colour and shininess
        // together; otherwise both come from the view and the material's shininess is ignored.
        const bool own = m.specular.red > 0 || m.specular.green > 0 || m.specular.blue > 0;
        const RGBA& s = own ? m.specular : view.specular;
        base.spec[0] = s.red * view.light_specular.red, base.spec[1] = s.green * view.light_specular.green,
        base.spec[2] = s.blue * view.light_specular.blue;
        base.shininess = own ? m.shininess : view.shininess;
    }
    void Unlit_Of(const Flat_Primitive& p) {
        base.lit = false;
        base.alpha = p.colour.alpha;
        base.rgb[0] = p.colour.red, base.rgb[1] = p.colour.green, base.rgb[2] = p.colour.blue;
    }

    void Triangle(const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& na, const Vec3d& nb,
                  const Vec3d& nc) {
        Item t = base;
        t.sphere = false;
        const Vec3d* p[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) proj.To_Pixel(*p[k], t.x[k], t.y[k], t.z[k]);
        const Vec3d* n[3] = {&na, &nb, &nc};
        for (int k = 0; k < 3; ++k)
            for (int c2 = 0; c2 < 3; ++c2) t.n[k][c2] = float((*n[k])[c2]);
        // Taken from eye space, not from depth, so a lower (more negative) value is farther away.
        t.key = float((a[2] + b[2] + c[2]) / 3);
        *out++ = t;
    }
    // For triangles without usable normals: the face normal follows the corner order, so reversing
    // the corners turns the lit side round.
    void Flat_Triangle(const Vec3d& a, const Vec3d& b, const Vec3d& c) {
        Vec3d n = Unit(Cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]}));
        Triangle(a, b, c, n, n, n);
    }

    // A screen-space band of `width` pixels along the segment.
    void Segment(const Vec3d& a, const Vec3d& b, double width) {
        double x0, y0, z0, x1, y1, z1;
        proj.To_Pixel(a, x0, y0, z0);
        proj.To_Pixel(b, x1, y1, z1);
        double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        // The band is at least one pixel wide, so that thin lines do not fall between pixel
        // centres.
        double hw = std::max(width, 1.0) / 2;
        // The half width turned at right angles to the segment: a horizontal one of width 3 gets
        // px = 0, py = 1.5. A zero-length one takes a fixed offset to avoid the division and still
        // emits the two items that Item_Count reserved.
        double px = len > 0 ? -dy / len * hw : hw, py = len > 0 ? dx / len * hw : 0;
        Item t = base;
        t.sphere = false;
        t.key = float((a[2] + b[2]) / 2);
        auto put = [&](double xa, double ya, double za, double xb, double yb, double zb, double xc, double yc,
                       double zc) {
            t.x[0] = float(xa), t.y[0] = float(ya), t.z[0] = float(za), t.x[1] = float(xb), t.y[1] = float(yb);
            t.z[1] = float(zb), t.x[2] = float(xc), t.y[2] = float(yc), t.z[2] = float(zc);
            *out++ = t;
        };
        put(x0 + px, y0 + py, z0, x0 - px, y0 - py, z0, x1 + px, y1 + py, z1);
        put(x1 + px, y1 + py, z1, x0 - px, y0 - py, z0, x1 - px, y1 - py, z1);
    }

    void Sphere(const Flat_Primitive& p) {
        const Matrix4& m = p.transform;
        if (Exact_Sphere(m)) {
            // The columns are equally long here, so the length of the first one is the uniform
            // scale.
            const double r = p.a * std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            Item t = base;
            t.sphere = true;
            // The radii are kept separately for x and y, so different pixel scales give an ellipse
            // on screen. The depth radius is negative: a radius of 2 with sz = -0.1 gives -0.2,
            // and a centre at depth 0.5 has its front at 0.3.
            proj.To_Pixel(p.origin, t.x[0], t.y[0], t.z[0]);
            // sz < 0: nearer is smaller.
            t.x[1] = float(r * proj.sx), t.y[1] = float(r * proj.sy), t.z[1] = float(r * proj.sz);
            t.key = float(p.origin[2]);
            *out++ = t;
            return;
        }
        // The same two limits as in Item_Count, which reserved 2 * slices * stacks items.
        const int slices = std::max(p.slices, view.min_slices), stacks = std::max(p.stacks, view.min_slices / 2);
        auto at = [&](int i, int j, Vec3d& pt, Vec3d& n) {
            double th = std::numbers::pi * j / stacks, ph = 2 * std::numbers::pi * i / slices;
            Vec3d u{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
            pt = Transform_Point(m, {u[0] * p.a, u[1] * p.a, u[2] * p.a});
            n = Normal_Of(m, u);
        };
        for (int j = 0; j < stacks; ++j)
            for (int i = 0; i < slices; ++i) {
                Vec3d a, b, c, d, na, nb, nc, nd;
                at(i, j, a, na), at(i + 1, j, b, nb), at(i + 1, j + 1, c, nc), at(i, j + 1, d, nd);
                // At the poles one triangle of each quad collapses to nothing; it is still
                // emitted, so that the count holds.
                Triangle(a, d, c, na, nd, nc);
                Triangle(a, c, b, na, nc, nb);
            }
    }

    // Angles of the last slice count used, so that thousands of bonds of
    // one quality share one table.
    std::vector<double> cosines, sines;
    int table_slices = 0;
    std::vector<Vec3d> ring;  // a cylinder's base and top points and normals, by slice
    void Slice_Table(int slices) {
        // The count is at least 3 for cylinders, so the initial 0 forces the first fill. The table
        // lives as long as its Builder, that is for one piece.
        if (slices == table_slices) return;
        table_slices = slices;
        cosines.resize(std::size_t(slices) + 1), sines.resize(std::size_t(slices) + 1);
        for (int i = 0; i <= slices; ++i) {
            const double ph = 2 * std::numbers::pi * i / slices;
            cosines[std::size_t(i)] = std::cos(ph), sines[std::size_t(i)] = std::sin(ph);
        }
        // Written exactly so that the last point of a ring equals the first; the rounded sine of a
        // full turn is not quite 0.
        cosines[std::size_t(slices)] = 1, sines[std::size_t(slices)] = 0;
    }

    void Cylinder(const Flat_Primitive& p) {
        const Matrix4& m = p.transform;
        const int slices = Cylinder_Slices(p, proj);
        Slice_Table(slices);
        // The z part of the side's normal, which leans towards the narrower end: radii 2 and 1
        // over a height of 1 give slope 1, a tilt of 45 degrees. A height of 0 has no slope to
        // compute and takes 0.
        const double slope = p.c != 0 ? (p.a - p.b) / p.c : 0;
        const Vec3d ex{m[0], m[1], m[2]}, ey{m[4], m[5], m[6]}, ez{m[8], m[9], m[10]}, o{m[12], m[13], m[14]};
        // The normal matrix once: normals (cs, sn, slope) map linearly.
        const Vec3d nx = Raw_Normal(m, {1, 0, 0}), ny = Raw_Normal(m, {0, 1, 0}), nz = Raw_Normal(m, {0, 0, 1});
        auto at = [&](int i, double r, double z, Vec3d& pt, Vec3d& n) {
            const double cs = cosines[std::size_t(i)], sn = sines[std::size_t(i)];
            for (int c = 0; c < 3; ++c) {
                pt[c] = o[c] + r * cs * ex[c] + r * sn * ey[c] + z * ez[c];
                n[c] = cs * nx[c] + sn * ny[c] + slope * nz[c];
            }
            n = Unit(n);
        };
        // Each ring's points and normals once, shared by the slices beside them.
        ring.resize(4 * std::size_t(slices + 1));
        for (int i = 0; i <= slices; ++i) {
            Vec3d* r = ring.data() + 4 * std::size_t(i);
            at(i, p.a, 0, r[0], r[1]);
            at(i, p.b, p.c, r[2], r[3]);
        }
        for (int i = 0; i < slices; ++i) {
            const Vec3d* r0 = ring.data() + 4 * std::size_t(i);
            const Vec3d* r1 = r0 + 4;
            // The two triangles of one side quad. Only the side is made here; end caps are
            // separate Disk primitives if the model has them.
            Triangle(r0[0], r1[0], r1[2], r0[1], r1[1], r1[3]);
            Triangle(r0[0], r1[2], r0[2], r0[1], r1[3], r0[3]);
        }
    }

    void Disk(const Flat_Primitive& p) {
        const Matrix4& m = p.transform;
        const int slices = std::max(p.slices, 3);
        // The disk is flat, so one normal, the transformed z axis, serves all corners.
        Vec3d n = Normal_Of(m, {0, 0, 1});
        for (int i = 0; i < slices; ++i) {
            double p0 = 2 * std::numbers::pi * i / slices, p1 = 2 * std::numbers::pi * (i + 1) / slices;
            Vec3d a = Transform_Point(m, {p.a * std::cos(p0), p.a * std::sin(p0), 0});
            Vec3d b = Transform_Point(m, {p.b * std::cos(p0), p.b * std::sin(p0), 0});
            Vec3d c = Transform_Point(m, {p.b * std::cos(p1), p.b * std::sin(p1), 0});
            Vec3d d = Transform_Point(m, {p.a * std::cos(p1), p.a * std::sin(p1), 0});
            Triangle(a, b, c, n, n, n);
            // The disk lies between radii p.a and p.b. With p.a at 0 the points a and d coincide
            // and the second triangle would be empty; Item_Count tests the same condition.
            if (p.a > 0) Triangle(a, c, d, n, n, n);
        }
    }

    void Add(const Flat_Primitive& p) {
        switch (p.op) {
            case Model_Op::Sphere: Surface_Of(p), Sphere(p); break;
            case Model_Op::Cylinder: Surface_Of(p), Cylinder(p); break;
            case Model_Op::Disk: Surface_Of(p), Disk(p); break;
            case Model_Op::Triangles:
            case Model_Op::Fan: {
                Surface_Of(p);
                const auto& q = p.points;
                // Normals are used only when there is one for each point; any other number falls
                // back to flat shading. Points and normals are taken as already in eye space, with
                // no transform applied here.
                const bool normals = p.normals.size() == q.size();
                auto tri = [&](std::size_t i, std::size_t j, std::size_t k) {
                    if (normals) Triangle(q[i], q[j], q[k], p.normals[i], p.normals[j], p.normals[k]);
                    else Flat_Triangle(q[i], q[j], q[k]);
                };
                if (p.op == Model_Op::Triangles)
                    for (std::size_t i = 0; i + 2 < q.size(); i += 3) tri(i, i + 1, i + 2);
                else
                    for (std::size_t i = 1; i + 1 < q.size(); ++i) tri(0, i, i + 1);
                break;
            }
            case Model_Op::Lines:
                Unlit_Of(p);
                for (std::size_t i = 0; i + 1 < p.points.size(); i += 2)
                    Segment(p.points[i], p.points[i + 1], p.line_width);
                break;
            case Model_Op::Line_Strip:
                Unlit_Of(p);
                for (std::size_t i = 0; i + 1 < p.points.size(); ++i)
                    Segment(p.points[i], p.points[i + 1], p.line_width);
                break;
            default: break;
        }
    }
};

// Lighting by one distant light with the viewer along +z at infinity, so light and half are
// constant over the picture and are computed once per frame. It is only read while threads fill
// bands.
struct Shader {
    Vec3d light, half;
    float ambient[3];
    float diffuse[3];
    Shader(const View_3D& v) {
        light = Unit(v.light_direction);
        half = Unit({light[0], light[1], light[2] + 1});
        ambient[0] = v.ambient.red + v.global_ambient.red, ambient[1] = v.ambient.green + v.global_ambient.green,
        ambient[2] = v.ambient.blue + v.global_ambient.blue;
        diffuse[0] = v.diffuse.red, diffuse[1] = v.diffuse.green, diffuse[2] = v.diffuse.blue;
    }
    void Shade(const Item& t, double nx, double ny, double nz, float out[3]) const {
        double nl = nx * light[0] + ny * light[1] + nz * light[2];
        double d = nl > 0 ? nl : 0;
        double s = 0;
        // Surfaces turned from the light get the ambient part only. A negative shininess switches
        // the highlight off, and 0 gives the full specular colour wherever the half vector faces
        // the normal.
        if (nl > 0 && t.shininess >= 0) {
            double nh = nx * half[0] + ny * half[1] + nz * half[2];
            s = nh > 0 ? (t.shininess > 0 ? std::pow(nh, double(t.shininess)) : 1.0) : 0;
        }
        // May exceed 1; Put clamps it. A colour of 0.5 with ambient 0.2, diffuse 0.8 and d = 0.5
        // gives 0.5 * (0.2 + 0.4) = 0.3 before the highlight.
        for (int c = 0; c < 3; ++c) out[c] = float(t.rgb[c] * (ambient[c] + diffuse[c] * d) + t.spec[c] * s);
    }
};

inline void Put(std::uint32_t& px, const float rgb[3], float alpha) {
    if (alpha >= 1) {
        px = 0xFF000000u | (std::uint32_t(Channel_Byte(rgb[0])) << 16) | (std::uint32_t(Channel_Byte(rgb[1])) << 8) |
             Channel_Byte(rgb[2]);
        return;
    }
    // Blends over what the pixel holds now, so whatever lies behind must already be drawn. The
    // picture itself stays opaque: red 1 at alpha 0.25 over black stores 64 in the red byte and
    // 255 in the alpha byte.
    const double a = std::max(0.0f, alpha);
    double r = ((px >> 16) & 255) / 255.0, g = ((px >> 8) & 255) / 255.0, b = (px & 255) / 255.0;
    r = std::clamp(double(rgb[0]), 0.0, 1.0) * a + r * (1 - a);
    g = std::clamp(double(rgb[1]), 0.0, 1.0) * a + g * (1 - a);
    b = std::clamp(double(rgb[2]), 0.0, 1.0) * a + b * (1 - a);
    px = 0xFF000000u | (std::uint32_t(Channel_Byte(r)) << 16) | (std::uint32_t(Channel_Byte(g)) << 8) | Channel_Byte(b);
}

// Draws the part of an item within rows y0 up to but not including y1. Writes stay within those
// rows, so callers with separate bands can run at once on the same picture and depth array.
void Fill_Item(const Item& t, const Shader& sh, Raster& r, float* depth, int y0, int y1) {
    // Unlit items keep this colour for each pixel; for lit ones Shade overwrites it.
    float rgb[3] = {t.rgb[0], t.rgb[1], t.rgb[2]};
    if (t.row1 < y0 || t.row0 >= y1) return;
    if (t.sphere) {
        const double cx = t.x[0], cy = t.y[0], rx = t.x[1], ry = t.y[1];
        if (rx <= 0 || ry <= 0) return;
        int ya = Pixel_Of(std::floor(cy - ry), y0, y1), yb = Pixel_Of(std::ceil(cy + ry) + 1, y0, y1);
        int xa = Pixel_Of(std::floor(cx - rx), 0, r.width), xb = Pixel_Of(std::ceil(cx + rx) + 1, 0, r.width);
        for (int y = ya; y < yb; ++y) {
            // u and v are the pixel centre in units of the radii, so q above 1 lies outside the
            // outline and (u, v, nz) is a point on the unit sphere.
            const double v = (y + 0.5 - cy) / ry;
            std::uint32_t* row = r.pixels + std::ptrdiff_t(y) * r.stride;
            float* drow = depth + std::ptrdiff_t(y) * r.width;
            for (int x = xa; x < xb; ++x) {
                const double u = (x + 0.5 - cx) / rx, q = u * u + v * v;
                if (q > 1) continue;
                const double nz = std::sqrt(1 - q);
                const double z = t.z[0] + t.z[1] * nz;
                // Nothing is clipped earlier, so the near and far limits are enforced here per
                // pixel. An equal depth loses, so of two items at the same depth the first drawn
                // stays.
                if (z < 0 || z > 1 || z >= drow[x]) continue;
                drow[x] = float(z);
                // v grows downward with the rows while eye y grows upward, hence the sign.
                sh.Shade(t, u, -v, nz, rgb);
                Put(row[x], rgb, t.alpha);
            }
        }
        return;
    }
    // Twice the signed area. Its sign passes into inv and cancels in the weights, so both windings
    // are filled and no face is culled; empty triangles and those with non-finite positions stop
    // here.
    const double area = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
    if (area == 0 || !std::isfinite(area)) return;
    const double inv = 1 / area;
    int ya = Pixel_Of(std::floor(std::min({t.y[0], t.y[1], t.y[2]})), y0, y1);
    int yb = Pixel_Of(std::ceil(std::max({t.y[0], t.y[1], t.y[2]})) + 1, y0, y1);
    int xa = Pixel_Of(std::floor(std::min({t.x[0], t.x[1], t.x[2]})), 0, r.width);
    int xb = Pixel_Of(std::ceil(std::max({t.x[0], t.x[1], t.x[2]})) + 1, 0, r.width);
    // Barycentric weights as linear functions of the pixel centre.
    double ax[3], ay[3], ac[3];
    for (int k = 0; k < 3; ++k) {
        // Weight k is 1 at corner k and 0 on the edge between the other two. For corners (0,0),
        // (4,0), (0,4) the pixel centre (1.5, 0.5) gets the weights 0.5, 0.375 and 0.125.
        int i = (k + 1) % 3, j = (k + 2) % 3;
        ax[k] = (t.y[i] - t.y[j]) * inv;
        ay[k] = (t.x[j] - t.x[i]) * inv;
        ac[k] = (t.x[i] * t.y[j] - t.x[j] * t.y[i]) * inv;
    }
    // Slightly below 0, so that a pixel centre on an edge shared by two triangles is not lost to
    // rounding in both.
    constexpr double edge = -1e-9;
    // The weights along a row, the third as the tests take it (1 - w0 - w1).
    const double a[3] = {ax[0], ax[1], -(ax[0] + ax[1])};
    double inv_a[3], span_size = 1;
    for (int k = 0; k < 3; ++k) {
        inv_a[k] = a[k] != 0 ? 1 / a[k] : 0;
        // An upper bound on how large the weights get across the row, since their rounding error
        // grows with their size.
        span_size += std::abs(a[k]) * (r.width + 1);
    }
    for (int y = ya; y < yb; ++y) {
        const double py = y + 0.5;
        std::uint32_t* row = r.pixels + std::ptrdiff_t(y) * r.stride;
        float* drow = depth + std::ptrdiff_t(y) * r.width;
        // The pixels of the row inside all three edges, from where each
        // weight crosses the edge (pixel centres at x + 1/2), with a hair
        // of room for the rounding (the tests below still decide each
        // pixel): a thin triangle is walked over its span only.
        double lo = xa, hi = xb;
        const double c0 = ay[0] * py + ac[0], c1 = ay[1] * py + ac[1];
        const double c[3] = {c0, c1, 1 - c0 - c1};
        // Room for the rounding of weights as large as the row makes them.
        const double room = edge - 1e-9 * (span_size + std::abs(c[0]) + std::abs(c[1]) + std::abs(c[2]));
        for (int k = 0; k < 3; ++k) {
            // Solves a * (x + 0.5) + c = room for x. With a = 0.25 and c = -0.5 the crossing is
            // near x = 1.5: the walk starts at pixel 1, which the exact test rejects, and pixel 2
            // is the first one drawn.
            if (a[k] > 0) lo = std::max(lo, (room - c[k]) * inv_a[k] - 0.5);
            else if (a[k] < 0) hi = std::min(hi, (room - c[k]) * inv_a[k] - 0.5);
            else if (c[k] < room) hi = lo - 1;  // parallel to the row and outside
        }
        if (!(lo <= hi)) continue;
        const int xs = Pixel_Of(std::floor(lo), xa, xb), xe = Pixel_Of(std::floor(hi) + 1, xa, xb);
        for (int x = xs; x < xe; ++x) {
            const double px = x + 0.5;
            const double w0 = ax[0] * px + ay[0] * py + ac[0];
            if (w0 < edge) continue;
            const double w1 = ax[1] * px + ay[1] * py + ac[1];
            if (w1 < edge) continue;
            const double w2 = 1 - w0 - w1;
            if (w2 < edge) continue;
            const double z = w0 * t.z[0] + w1 * t.z[1] + w2 * t.z[2];
            if (z < 0 || z > 1 || z >= drow[x]) continue;
            drow[x] = float(z);
            if (t.lit) {
                double nx = w0 * t.n[0][0] + w1 * t.n[1][0] + w2 * t.n[2][0];
                double ny = w0 * t.n[0][1] + w1 * t.n[1][1] + w2 * t.n[2][1];
                double nz = w0 * t.n[0][2] + w1 * t.n[1][2] + w2 * t.n[2][2];
                double len = std::sqrt(nx * nx + ny * ny + nz * nz);
                // A weighted mix of unit normals is shorter than 1 and would dim the shading if it
                // were not stretched again.
                if (len > 0) nx /= len, ny /= len, nz /= len;
                sh.Shade(t, nx, ny, nz, rgb);
            }
            Put(row[x], rgb, t.alpha);
        }
    }
}

// The rows of an item in a picture `height` high (none when it is off the
// picture or has no number).
Rows Rows_Of(const Item& t, int height) {
    // Rounded outward to at least the rows Fill_Item visits, because an item is only offered to
    // the bands these rows touch. In a picture 40 high, y from -3.2 to 5.1 gives rows 0 to 6.
    float lo, hi;
    if (t.sphere) lo = t.y[0] - t.y[1], hi = t.y[0] + t.y[1];
    else lo = std::min({t.y[0], t.y[1], t.y[2]}), hi = std::max({t.y[0], t.y[1], t.y[2]});
    if (!(hi >= 0) || !(lo < float(height))) return {};
    return {Pixel_Of(std::floor(lo), 0, height - 1), Pixel_Of(std::ceil(hi), 0, height - 1)};
}

}  // namespace

View_Result Render_Model(const Model_Lists& lists, List_Id list, const View_3D& view, Raster& target,
                         View_Scratch& scratch) {
    View_Result result;
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) return result;
    const std::size_t n = std::size_t(target.width) * std::size_t(target.height);
    scratch.depth.resize(n);
    const RGBA b = view.background;
    const std::uint32_t background = 0xFF000000u | (std::uint32_t(Channel_Byte(b.red)) << 16) |
                                     (std::uint32_t(Channel_Byte(b.green)) << 8) | Channel_Byte(b.blue);
    // Rows y0 to y1 made ready for a frame: the depth far, the picture cleared.
    auto clear_rows = [&](int y0, int y1) {
        // The depth is reset even when view.clear is off; the new model is then drawn over the old
        // picture without being hidden by it. Depth rows are packed by width, picture rows by
        // stride.
        std::fill(scratch.depth.begin() + std::ptrdiff_t(y0) * target.width,
                  scratch.depth.begin() + std::ptrdiff_t(y1) * target.width, 1.0f);
        if (view.clear)
            for (int y = y0; y < y1; ++y)
                std::fill_n(target.pixels + std::ptrdiff_t(y) * target.stride, target.width, background);
    };
    const Projector proj(view, target.height);
    auto& pieces = *scratch.pieces;
    // Rounded up: a height of 40 makes 3 bands, the last with 8 rows.
    const int bands = (target.height + Band - 1) / Band;
    auto Bin = [bands](Piece& piece) {
        piece.bins.resize(std::size_t(bands));
        for (auto& bin : piece.bins) bin.clear();
        for (std::size_t j = 0; j < piece.items.size(); ++j) {
            const Item& t = piece.items[j];
            if (t.row0 > t.row1) continue;
            // An item goes into each band it touches, so rows 10 to 20 land in bands 0 and 1.
            // Indices are added in rising order, which keeps the drawing order within a band.
            for (int k = t.row0 / Band; k <= t.row1 / Band; ++k) piece.bins[std::size_t(k)].push_back(std::uint32_t(j));
        }
    };
    const auto& prims = scratch.primitives;
    // Each piece of the model, as its thread flattened it, made into the
    // items the rasteriser fills, with their rows; texts placed in order.
    auto make_items = [&](std::size_t k, std::size_t begin, std::size_t end) {
        Piece& piece = pieces[k];
        piece.counts = {};
        piece.texts.clear();
        piece.sizes.clear();
        std::size_t total = 0;
        for (std::size_t i = begin; i < end; ++i) {
            // First pass: sizes only, so the array is allocated once and each primitive knows its
            // place before anything is built.
            piece.sizes.push_back(Item_Count(prims[i], view, proj, piece.counts));
            total += piece.sizes.back();
        }
        piece.items.resize(total);
        // Filled by position, so the order of Builder's fields must match this list.
        Builder builder{view, proj, nullptr, Item{}, {}, {}, 0, {}};
        std::size_t at = 0;
        for (std::size_t i = begin; i < end; ++i) {
            if (prims[i].op == Model_Op::Text) Place_Text(prims[i], proj, piece.texts);
            // Set from the recorded sizes and not left to run on, so each primitive starts at the
            // place counted for it.
            builder.out = piece.items.data() + at;
            builder.Add(prims[i]);
            at += piece.sizes[i - begin];
        }
        piece.transparent = false;
        for (std::size_t j = 0; j < total; ++j) {
            Item& t = piece.items[j];
            const Rows r = Rows_Of(t, target.height);
            t.row0 = r.first, t.row1 = r.last;
            piece.transparent = piece.transparent || t.alpha < 1;
        }
        Bin(piece);
    };
    if (list != 0) {
        Flatten_Model_Into(
            lists, list, view.model_view, scratch.primitives, scratch.flatten,
            [&](std::size_t k, std::size_t begin, std::size_t end) { make_items(k, begin, end); },
            [&](std::size_t count) {
                // Grown but not shrunk, to keep the storage of earlier frames. make_items indexes
                // this vector, so it must be large enough before any piece is built, and must not
                // be resized while pieces are being built.
                if (pieces.size() < count) pieces.resize(count);
            });
    } else {
        // Without a list the previous frame's primitives have to go, or they would be drawn again.
        scratch.primitives.clear();
        scratch.flatten.pieces.clear();
    }
    // Taken from the flattener because pieces can still hold entries from a larger earlier frame.
    const std::size_t count = scratch.flatten.pieces.size();
    if (prims.empty() || count == 0) {
        clear_rows(0, target.height);
        return result;
    }
    bool transparent = false;
    result.primitives = prims.size();
    // Merged in piece order, so the texts come out in the order of the model.
    for (std::size_t k = 0; k < count; ++k) {
        const Piece& piece = pieces[k];
        result.triangles += piece.counts.triangles, result.spheres += piece.counts.spheres;
        result.lines += piece.counts.lines;
        result.texts.insert(result.texts.end(), piece.texts.begin(), piece.texts.end());
        transparent = transparent || piece.transparent;
    }
    // Opaque items first in their own order, then the transparent ones
    // from the farthest (lowest eye z) to the nearest: all of them as one
    // piece then.
    std::size_t fill_pieces = count;
    if (transparent) {
        std::vector<Item>& items = *scratch.items;
        items.clear();
        for (std::size_t k = 0; k < count; ++k) items.insert(items.end(), pieces[k].items.begin(), pieces[k].items.end());
        // Opaque items must be complete before anything is blended over them. Both steps are
        // stable, so items with equal keys keep their model order.
        auto mid = std::stable_partition(items.begin(), items.end(), [](const Item& t) { return t.alpha >= 1; });
        // Ascending eye z draws -9 before -2. The order matters for depth as well as colour:
        // transparent pixels also write their depth, so a nearer one drawn first would hide those
        // behind it.
        std::stable_sort(mid, items.end(), [](const Item& a, const Item& c) { return a.key < c.key; });
        Piece& all = pieces[0];
        // The swap also leaves the old storage of piece 0 in scratch.items for later use. The bins
        // still describe the old items until Bin rebuilds them.
        all.items.swap(items);
        Bin(all);
        // The other pieces' items are already in the merged list; filling those pieces as well
        // would draw them twice.
        fill_pieces = 1;
    }

    const Shader sh(view);
    // Bands of rows, each cleared and filled by one thread with the items
    // that reach into it, in their order.
    std::size_t items = 0;
    for (std::size_t k = 0; k < fill_pieces; ++k) items += pieces[k].items.size();
    // A rough cost that decides on threading: 1000 items in a 640 by 480 picture make 64000 +
    // 307200 = 371200.
    const long work = long(items) * 64 + long(n);
    float* depth = scratch.depth.data();
#pragma omp parallel for schedule(dynamic) if (work >= LTCX_Threads::Min_Parallel_Work) \
    num_threads(LTCX_Threads::Threads_For(work))
    // Bands share no rows, so no locking is needed. They are handed out dynamically because a
    // crowded band takes far longer than an empty one, and the order in which bands finish does
    // not affect the picture.
    for (int k = 0; k < bands; ++k) {
        const int y0 = k * Band, y1 = std::min(target.height, y0 + Band);
        clear_rows(y0, y1);
        for (std::size_t p = 0; p < fill_pieces; ++p)
            for (std::uint32_t j : pieces[p].bins[std::size_t(k)]) Fill_Item(pieces[p].items[j], sh, target, depth, y0, y1);
    }
    return result;
}

}  // namespace LTCX_UI
