/*
 * Builds a surface model within fixed capacities, turns it into calls on a Kit's model list, sets
 * up the observer's view and writes or reads the model as text. Vertex and material numbers count
 * from 1, so a lookup takes one off. Model_Create comes first, then vertices, then the facets that
 * name them, since Model_Facet checks against what is already stored. Compiling indexes the
 * vertices without a further check and so rests on that one. The text reader goes through the same
 * adding functions, which keeps the rule for models read from a file.
 */
#include "ui/surface_model.hpp"

#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>

#include "math/line_ends.hpp"
#include "math/number_text.hpp"
#include "ui/ui.hpp"

namespace LTCX_UI {

namespace {

Vec3d Sub(const Vec3d& a, const Vec3d& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3d Cross(const Vec3d& a, const Vec3d& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3d Unit(const Vec3d& a) {
    const double n = std::sqrt(Dot(a, a));
    // A vector of no length has no direction and gives +z, which keeps the division away from
    // zero.
    return n > 0 ? Vec3d{a[0] / n, a[1] / n, a[2] / n} : Vec3d{0, 0, 1};
}
// The normal of a facet: the cross product of its diagonals (its mean
// plane when it is warped).
Vec3d Facet_Normal(const Surface_Model& m, const Surface_Facet& f) {
    const auto& v = m.vertices;
    const Vec3d& a = v[std::size_t(f.v[0] - 1)];
    const Vec3d& b = v[std::size_t(f.v[1] - 1)];
    const Vec3d& c = v[std::size_t(f.v[2] - 1)];
    const Vec3d& d = v[std::size_t(f.v[3] - 1)];
    // For the corners (0,0,0), (1,0,0), (1,1,0), (0,1,0) the diagonals are (1,1,0) and (-1,1,0),
    // their product (0,0,2) and the normal +z: corners running anticlockwise face the viewer.
    return Unit(Cross(Sub(c, a), Sub(d, b)));
}

// Rotation taking +z onto the unit direction u, as a matrix of columns.
Matrix4 Z_Onto(const Vec3d& u) {
    // The helper must not lie along u, or the cross product vanishes; near the z axis the x axis
    // takes its place. For u = +z this gives x = (0,-1,0) and y = (1,0,0), still a right-handed
    // frame.
    const Vec3d helper = std::fabs(u[2]) < 0.9 ? Vec3d{0, 0, 1} : Vec3d{1, 0, 0};
    const Vec3d x = Unit(Cross(helper, u)), y = Cross(u, x);
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, u[0], u[1], u[2], 0, 0, 0, 0, 1};
}

}  // namespace

void Model_Create(Surface_Model& m, int max_vertices, int max_facets, int max_materials) {
    m = Surface_Model{};
    // Negative capacities become 0 before they are cast to an unsigned size, where -1 would turn
    // into a huge number.
    m.max_vertices = std::max(max_vertices, 0);
    m.max_facets = std::max(max_facets, 0);
    m.max_materials = std::max(max_materials, 0);
    m.vertices.reserve(std::size_t(m.max_vertices));
    m.facets.reserve(std::size_t(m.max_facets));
    // All the materials exist from the start in light grey, so a facet may name one whose colour
    // was never set.
    m.materials.assign(std::size_t(m.max_materials), RGBA{0.8f, 0.8f, 0.8f, 1});
}

bool Model_Vertices(Surface_Model& m, const std::vector<Vec3d>& points) {
    if (m.vertices.size() + points.size() > std::size_t(m.max_vertices)) return false;
    // The whole batch is checked before anything is stored, so one infinite or NaN coordinate
    // refuses it all and leaves the model as it was.
    for (const Vec3d& p : points)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
    m.vertices.insert(m.vertices.end(), points.begin(), points.end());
    return true;
}

bool Model_Facet(Surface_Model& m, const Surface_Facet& f) {
    if (m.facets.size() >= std::size_t(m.max_facets)) return false;
    // Checked against the vertices stored so far, not the capacity: with 4 stored out of room for
    // 100, number 5 is refused. A number may repeat, so a triangle can be given as 1 2 3 3.
    for (int v : f.v)
        if (v < 1 || v > int(m.vertices.size())) return false;
    if (f.material < 1 || f.material > m.max_materials) return false;
    m.facets.push_back(f);
    return true;
}

bool Model_Set_Material(Surface_Model& m, int number, RGBA colour) {
    if (number < 1 || number > m.max_materials) return false;
    m.materials[std::size_t(number - 1)] = colour;
    return true;
}

bool Compile_Surface_Model(Kit& kit, const Surface_Model& m, Render_Method method, List_Id list) {
    if (!kit.Begin_Model_List(list)) return false;
    // Rods and labels are stored without a check of their material number; one out of range is
    // drawn in light grey instead of being looked up.
    auto colour_of = [&](int material) {
        return material >= 1 && material <= int(m.materials.size()) ? m.materials[std::size_t(material - 1)]
                                                                     : RGBA{0.8f, 0.8f, 0.8f, 1};
    };
    auto material = [&](int number) {
        Material mat;
        mat.ambient_diffuse = colour_of(number);
        kit.Model_Material(mat);
        kit.Model_Colour(colour_of(number));
    };
    if (method == Render_Method::Wireframe) {
        std::vector<Vec3d> lines;
        // Four edges of two ends each make 8 points a facet; an edge shared by two facets is put
        // in twice.
        lines.reserve(m.facets.size() * 8);
        for (const Surface_Facet& f : m.facets)
            for (int k = 0; k < 4; ++k) {
                lines.push_back(m.vertices[std::size_t(f.v[std::size_t(k)] - 1)]);
                // The remainder closes the outline: for k = 3 the last corner is joined to corner
                // 0.
                lines.push_back(m.vertices[std::size_t(f.v[std::size_t((k + 1) % 4)] - 1)]);
            }
        kit.Model_Colour(m.edge_colour);
        kit.Model_Lines(std::move(lines));
    } else {
        // Vertex normals for Gouraud shading: the mean of the facets' own.
        std::vector<Vec3d> vertex_normal;
        // The sums run over all the facets before the split by material, so the shading stays
        // smooth where two materials meet.
        if (method == Render_Method::Gouraud) {
            vertex_normal.assign(m.vertices.size(), Vec3d{0, 0, 0});
            for (const Surface_Facet& f : m.facets) {
                const Vec3d n = Facet_Normal(m, f);
                for (int v : f.v)
                    for (int c = 0; c < 3; ++c) vertex_normal[std::size_t(v - 1)][std::size_t(c)] += n[std::size_t(c)];
            }
            // Scaling the sum to unit length gives the mean direction without counting the facets.
            // Normals that cancel out give +z.
            for (Vec3d& n : vertex_normal) n = Unit(n);
        }
        // One batch of triangles per material, in the facets' order.
        for (int mat = 1; mat <= m.max_materials; ++mat) {
            std::vector<Vec3d> points, normals;
            // Every material walks the whole facet list, so the time grows with the product of
            // both counts.
            for (const Surface_Facet& f : m.facets) {
                if (f.material != mat) continue;
                const Vec3d n = Facet_Normal(m, f);
                // Both triangles share the diagonal from corner 0 to corner 2 and turn the same
                // way round as the facet; a warped facet folds along that diagonal.
                for (int k : {0, 1, 2, 0, 2, 3}) {
                    const int v = f.v[std::size_t(k)];
                    points.push_back(m.vertices[std::size_t(v - 1)]);
                    normals.push_back(method == Render_Method::Gouraud ? vertex_normal[std::size_t(v - 1)] : n);
                }
            }
            if (points.empty()) continue;
            material(mat);
            kit.Model_Triangles(std::move(points), std::move(normals));
        }
    }
    for (const Surface_Rod& r : m.rods) {
        const Vec3d axis = Sub(r.to, r.from);
        const double length = std::sqrt(Dot(axis, axis));
        // A rod of no length has no direction to turn to, so it is left out together with its
        // rings.
        if (length <= 0) continue;
        material(r.material);
        kit.Model_Push();
        kit.Model_Translate(r.from[0], r.from[1], r.from[2]);
        // From here on the rod's start is the origin and +z runs along it, so the lengths below
        // are distances along the rod.
        kit.Model_Multiply(Z_Onto(Unit(axis)));
        kit.Model_Cylinder(r.radius, r.radius, length, 8, 1);
        for (const auto& ring : r.rings) {
            // Each ring is shifted from the rod's start within its own push and pop. Without them
            // the shifts would add up: rings starting at 0.1 and 0.3 would put the second at 0.4.
            kit.Model_Push();
            kit.Model_Translate(0, 0, ring[0]);
            kit.Model_Cylinder(r.ring_radius, r.ring_radius, ring[1] - ring[0], 8, 1);
            kit.Model_Pop();
        }
        kit.Model_Pop();
    }
    for (const Surface_Label& l : m.labels) {
        kit.Model_Colour(colour_of(l.material));
        kit.Model_Push();
        kit.Model_Translate(l.at[0], l.at[1], l.at[2]);
        kit.Model_Text(l.text);
        kit.Model_Pop();
    }
    kit.End_Model_List();
    return true;
}

Vec3d Observer_Eye(double distance, double elevation_deg, double rotation_deg) {
    const double k = std::numbers::pi / 180, e = elevation_deg * k, r = rotation_deg * k;
    // Angles of 0 put the eye at (0, 0, d), a rotation of 90 at (d, 0, 0) and an elevation of 90
    // at (0, d, 0). The place is relative to the origin, not to a target.
    return {distance * std::cos(e) * std::sin(r), distance * std::sin(e), distance * std::cos(e) * std::cos(r)};
}

View_3D Observer_View(const Vec3d& eye, const Vec3d& target, const Vec3d& light, double extent, int width,
                      int height, Render_Method method, RGBA background) {
    View_3D v;
    // At least one pixel each way, so the aspect below neither divides by zero nor becomes zero.
    v.viewport_width = std::max(width, 1);
    v.viewport_height = std::max(height, 1);
    // Eye frame: the viewer looks down -z at the target, y up.
    const Vec3d back = Unit(Sub(eye, target));
    Vec3d up{0, 1, 0};
    // Within about 2.6 degrees of straight up or down, y is nearly parallel to the line of sight
    // and gives no steady x axis, so -z serves as up.
    if (std::fabs(Dot(up, back)) > 0.999) up = {0, 0, -1};
    const Vec3d x = Unit(Cross(up, back)), y = Cross(back, x);
    const Vec3d t{-Dot(x, eye), -Dot(y, eye), -Dot(back, eye)};
    // The axes are the rows here, stored column by column: this matrix takes model to eye, the
    // reverse of what Z_Onto builds. An eye at (0,0,5) looking at the origin gives t = (0,0,-5),
    // which puts the target 5 in front.
    v.model_view = {x[0], y[0], back[0], 0, x[1], y[1], back[1], 0, x[2], y[2], back[2], 0, t[0], t[1], t[2], 1};
    const double dist = std::sqrt(Dot(Sub(eye, target), Sub(eye, target)));
    const double aspect = double(v.viewport_width) / double(v.viewport_height);
    const double half = std::max(extent, 1e-9);
    // With half = 1, a window of 800 by 400 shows 2 each way across and 1 up and down; one of 400
    // by 800 shows 1 across and 2 up and down.
    v.left = aspect >= 1 ? -half * aspect : -half;
    v.right = -v.left;
    v.bottom = aspect >= 1 ? -half : -half / aspect;
    v.top = -v.bottom;
    // The depth reaches twice the extent either side of the target, enough for the corners of a
    // cube of that half-side, which lie 1.73 times the extent away.
    v.near = dist - 2 * half;
    v.far = dist + 2 * half;
    v.background = background;
    // The light's direction from the target, in eye coordinates.
    const Vec3d l = Unit(Sub(light, target));
    // Only the direction is turned into the eye frame, without the shift t, so the light's
    // distance has no effect.
    v.light_direction = {Dot(x, l), Dot(y, l), Dot(back, l)};
    v.global_ambient = {0, 0, 0, 1};
    v.ambient = {0, 0, 0, 1};
    v.diffuse = {1, 1, 1, 1};
    v.specular = {0, 0, 0, 1};
    if (method == Render_Method::Solid_Unlit) {
        v.ambient = {1, 1, 1, 1};
        v.diffuse = {0, 0, 0, 1};
    }
    return v;
}

void Write_Surface_Model(std::ostream& out, const Surface_Model& m) {
    // Coordinates are kept to nine figures, 1/3 as 0.333333333. The setting stays on the caller's
    // stream afterwards.
    out << std::setprecision(9);
    out << "SURFACE_MODEL 1\n";
    // The order of the entries matters to the reader: the capacity line makes the empty model, and
    // a facet is accepted only after its vertices.
    out << "capacity " << m.max_vertices << ' ' << m.max_facets << ' ' << m.max_materials << '\n';
    // Colours are single precision: their own shortest figures (0.3048,
    // not the 0.304800004 of nine digits).
    auto colour = [&](const RGBA& c) {
        using LTCX_String_Utilities::Whole_Real_Text;
        out << Whole_Real_Text(c.red) << ' ' << Whole_Real_Text(c.green) << ' ' << Whole_Real_Text(c.blue) << '\n';
    };
    out << "edge ";
    colour(m.edge_colour);
    for (std::size_t k = 0; k < m.materials.size(); ++k) {
        out << "material " << k + 1 << ' ';
        colour(m.materials[k]);
    }
    for (const Vec3d& p : m.vertices) out << "vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    for (const Surface_Facet& f : m.facets)
        out << "facet " << f.v[0] << ' ' << f.v[1] << ' ' << f.v[2] << ' ' << f.v[3] << ' ' << f.material << '\n';
    for (const Surface_Rod& r : m.rods) {
        out << "rod " << r.from[0] << ' ' << r.from[1] << ' ' << r.from[2] << ' ' << r.to[0] << ' ' << r.to[1] << ' '
            << r.to[2] << ' ' << r.radius << ' ' << r.ring_radius << ' ' << r.material << ' ' << r.rings.size();
        // The count written just before tells the reader how many start and end pairs follow.
        for (const auto& ring : r.rings) out << ' ' << ring[0] << ' ' << ring[1];
        out << '\n';
    }
    for (const Surface_Label& l : m.labels)
        out << "label " << l.at[0] << ' ' << l.at[1] << ' ' << l.at[2] << ' ' << l.width << ' ' << l.height << ' '
            << l.material << ' ' << l.text << '\n';
}

bool Read_Surface_Model(std::istream& in, Surface_Model& m, std::string& why) {
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        why = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    if (!LTCX_Lines::Get_Line(in, line) || line.rfind("SURFACE_MODEL 1", 0) != 0) {
        number = 1;
        return fail("not a surface model (no \"SURFACE_MODEL 1\")");
    }
    number = 1;
    // Everything is read into a model of its own and moved to `m` only at the end, so a failure
    // halfway leaves the caller's model untouched.
    Surface_Model r;
    bool sized = false;
    while (LTCX_Lines::Get_Line(in, line)) {
        ++number;
        std::istringstream s(line);
        std::string key;
        // Blank lines are passed over but still counted, so the number in a message matches the
        // file.
        if (!(s >> key)) continue;
        if (key == "capacity") {
            int a = 0, b = 0, c = 0;
            // The limits come before Model_Create, which reserves the room at once; otherwise one
            // short line could ask for any amount of memory.
            if (!(s >> a >> b >> c) || a < 0 || b < 0 || c < 0 || a > 100000000 || b > 100000000 || c > 100000)
                return fail("bad capacities");
            Model_Create(r, a, b, c);
            sized = true;
            continue;
        }
        if (!sized) return fail("\"capacity\" must come first");
        if (key == "edge") {
            if (!(s >> r.edge_colour.red >> r.edge_colour.green >> r.edge_colour.blue)) return fail("bad edge colour");
        } else if (key == "material") {
            int n = 0;
            RGBA c;
            if (!(s >> n >> c.red >> c.green >> c.blue) || !Model_Set_Material(r, n, c)) return fail("bad material");
        } else if (key == "vertex") {
            Vec3d p{};
            if (!(s >> p[0] >> p[1] >> p[2]) || !Model_Vertices(r, {p})) return fail("bad vertex or too many");
        } else if (key == "facet") {
            Surface_Facet f;
            if (!(s >> f.v[0] >> f.v[1] >> f.v[2] >> f.v[3] >> f.material) || !Model_Facet(r, f))
                return fail("bad facet or too many");
        } else if (key == "rod") {
            Surface_Rod d;
            std::size_t n = 0;
            // The count is limited before the list is sized by it. A count of -1 wraps to a huge
            // unsigned number and is refused by the same test.
            if (!(s >> d.from[0] >> d.from[1] >> d.from[2] >> d.to[0] >> d.to[1] >> d.to[2] >> d.radius >>
                  d.ring_radius >> d.material >> n) || n > 1000)
                return fail("bad rod");
            d.rings.resize(n);
            for (auto& ring : d.rings)
                if (!(s >> ring[0] >> ring[1])) return fail("bad rod ring");
            r.rods.push_back(std::move(d));
        } else if (key == "label") {
            Surface_Label l;
            if (!(s >> l.at[0] >> l.at[1] >> l.at[2] >> l.width >> l.height >> l.material)) return fail("bad label");
            // The text is the rest of the line, inner blanks included; those before it are
            // dropped.
            LTCX_Lines::Get_Line(s >> std::ws, l.text);
            r.labels.push_back(std::move(l));
        } else {
            return fail("unknown entry \"" + key + "\"");
        }
    }
    m = std::move(r);
    return true;
}

}  // namespace LTCX_UI
