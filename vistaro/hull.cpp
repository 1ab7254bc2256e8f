/*
 * Builds the convex hull of a set of 3D points by adding them one at a time, then draws it as
 * triangles and, on request, crease lines. chull3D drives the work: two back-to-back triangles
 * form a flat start, and each further point either lies inside or replaces the faces it sees by a
 * cone of new ones. Vertices, edges and faces sit in vectors and refer to each other by index,
 * while circular lists thread the live ones. A budget of steps in Hull_State bounds the walks, and
 * hull_error stops the later stages.
 */
#include "vistaro/hull.hpp"

#include <cmath>
#include <utility>

namespace Vistaro {

namespace {
// Puts p at the tail of a circular list, just before head, so a walk under way that stops at head
// still reaches it. A head of -1 is the empty list.
template <class R> void Link(std::vector<R>& store, int& head, int p) {
    if (head < 0) {
        head = p;
        store[p].next = store[p].prev = p;
        return;
    }
    store[p].next = head;
    store[p].prev = store[head].prev;
    store[head].prev = p;
    store[store[p].prev].next = p;
}

// Takes p out of its list but leaves the record in the store, so other indices stay valid.
// Removing the head moves the head on, and removing the last entry sets it to -1.
template <class R> void Unlink(std::vector<R>& store, int& head, int p) {
    if (head < 0) return;
    if (store[head].next == head) {
        head = -1;
        return;
    }
    if (p == head) head = store[head].next;
    store[store[p].next].prev = store[p].prev;
    store[store[p].prev].next = store[p].next;
}

using V3 = std::array<float, 3>;
V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 Unit(V3 v) {
    float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0)
        for (float& x : v) x /= n;
    return v;
}
}  // namespace

// Growing a store may move its records, so the New_ functions return an index, and a reference to
// a record must not be held across them.
int New_Hull_Vertex(Hull_State& h) {
    h.vertex_store.emplace_back();
    int k = int(h.vertex_store.size()) - 1;
    Link(h.vertex_store, h.vertices, k);
    return k;
}
int New_Hull_Edge(Hull_State& h) {
    h.edge_store.emplace_back();
    int k = int(h.edge_store.size()) - 1;
    Link(h.edge_store, h.edges, k);
    return k;
}
int New_Hull_Face(Hull_State& h) {
    h.face_store.emplace_back();
    int k = int(h.face_store.size()) - 1;
    Link(h.face_store, h.faces, k);
    return k;
}

void Free_Hull(Hull_State& h) {
    h.vertex_store.clear(), h.edge_store.clear(), h.face_store.clear();
    h.vertices = h.edges = h.faces = -1;
}

// One more step of a list walk; false (the hull given up) when the walks
// have taken more steps than any consistent hull of these points needs.
bool Give_Up(Hull_State& h) {
    h.steps_left = -1;
    h.hull_error = true;
    h.hull_message = " Degenerate points: no convex hull";
    return false;
}

bool Step(Hull_State& h) {
    if (h.hull_error) return false;
    return --h.steps_left >= 0 || Give_Up(h);
}

bool Collinear(const Hull_State& h, int a, int b, int c) {
    const auto& A = h.vertex_store[a].xyz;
    V3 n = Cross(Sub(h.vertex_store[b].xyz, A), Sub(h.vertex_store[c].xyz, A));
    return std::abs(n[0]) < 1.0e-4f && std::abs(n[1]) < 1.0e-4f && std::abs(n[2]) < 1.0e-4f;
}

// Six times the signed volume of the tetrahedron from x to the face, negative when x lies on the
// side the face's normal points to. For corners (0,0,0), (1,0,0), (0,1,0) and x = (0,0,1) it is
// -1.
float Hull_Signed_Volume(const Hull_State& h, int f, int x) {
    const auto& F = h.face_store[f];
    const auto& X = h.vertex_store[x].xyz;
    V3 a = Sub(h.vertex_store[F.corners[0]].xyz, X), b = Sub(h.vertex_store[F.corners[1]].xyz, X),
       c = Sub(h.vertex_store[F.corners[2]].xyz, X);
    return a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

// Fewer than four points set the error but are still stored, and the result is false. The index
// field counts from 1, and floats beyond the last full triple are ignored.
bool Read_Hull_Points(Hull_State& h, int dimension, std::span<const float> points) {
    h.hull_error = false;
    if (dimension != 3) {
        h.hull_error = true;
        h.hull_message = " Points not of dimension 3";
        return false;
    }
    const std::size_t n = points.size() / 3;
    if (n < 4) {
        h.hull_error = true;
        h.hull_message = " At least 4 points are required for 3D convex Hull";
    }
    h.vertex_store.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        int v = New_Hull_Vertex(h);
        h.vertex_store[v].xyz = {points[3 * k], points[3 * k + 1], points[3 * k + 2]};
        h.vertex_store[v].index = int(k) + 1;
    }
    return !h.hull_error;
}

int Make_Face(Hull_State& h, int v0, int v1, int v2, int fold) {
    int e0, e1, e2;
    if (fold < 0) {
        e0 = New_Hull_Edge(h), e1 = New_Hull_Edge(h), e2 = New_Hull_Edge(h);
    } else {
        // The back triangle reuses the three edges of the front one in reverse order. Their ends
        // are written anew below, which still fits the front because both triangles have the same
        // three corners.
        e0 = h.face_store[fold].edges[2], e1 = h.face_store[fold].edges[1], e2 = h.face_store[fold].edges[0];
    }
    h.edge_store[e0].ends = {v0, v1};
    h.edge_store[e1].ends = {v1, v2};
    h.edge_store[e2].ends = {v2, v0};
    int f = New_Hull_Face(h);
    h.face_store[f].edges = {e0, e1, e2};
    h.face_store[f].corners = {v0, v1, v2};
    h.edge_store[e0].faces[0] = h.edge_store[e1].faces[0] = h.edge_store[e2].faces[0] = f;
    return f;
}

// Looks for three successive points that are not collinear and covers them with two opposite
// faces, then for a point off their plane. That point becomes the head, so Construct_Hull adds it
// first and the flat start gains volume.
bool Double_Triangle(Hull_State& h) {
    auto& vs = h.vertex_store;
    int p = h.vertices;
    while (Collinear(h, p, vs[p].next, vs[vs[p].next].next)) {
        if (!Step(h)) return false;
        p = vs[p].next;
        if (p == h.vertices) {
            h.hull_error = true;
            h.hull_message = "All points are colinear.";
            return false;
        }
    }
    int q = vs[p].next, r = vs[q].next;
    vs[p].processed = vs[q].processed = vs[r].processed = true;
    int front = Make_Face(h, p, q, r, -1);
    int back = Make_Face(h, r, q, p, front);
    // Making the back face put it in the first slot of the shared edges.
    for (int e : h.face_store[front].edges) h.edge_store[e].faces = {back, front};
    int s = vs[r].next;
    while (std::abs(Hull_Signed_Volume(h, front, s)) <= 1.0e-5f) {
        if (!Step(h)) return false;
        s = vs[s].next;
        if (s == p) {
            h.hull_error = true;
            h.hull_message = "The Hull is coplanar.";
            return false;
        }
    }
    h.vertices = s;
    return true;
}

void Orient_Cone_Face(Hull_State& h, int f, int e, int p) {
    auto& E = h.edge_store[e];
    // The new face takes the place of the visible one at this edge, so it must run along the edge
    // in the same direction. With visible corners (4, 7, 9), ends {7, 4} and p = 12, 7 is followed
    // by 9, so the new corners are (4, 7, 12).
    int fv = h.face_store[E.faces[0]].visible ? E.faces[0] : E.faces[1];
    const auto& c = h.face_store[fv].corners;
    int i = 0;
    while (c[i] != E.ends[0]) ++i;
    auto& F = h.face_store[f];
    if (c[(i + 1) % 3] != E.ends[1]) {
        F.corners[0] = E.ends[1], F.corners[1] = E.ends[0];
    } else {
        F.corners[0] = E.ends[0], F.corners[1] = E.ends[1];
        std::swap(F.edges[1], F.edges[2]);
    }
    F.corners[2] = p;
}

int Make_Cone_Face(Hull_State& h, int e, int p) {
    int ne[2];
    for (int i = 0; i < 2; ++i) {
        int end = h.edge_store[e].ends[i];
        // new_edge remembers the edge already made from this end to p, so the two cone faces
        // meeting there share it instead of making it twice.
        ne[i] = h.vertex_store[end].new_edge;
        if (ne[i] < 0) {
            ne[i] = New_Hull_Edge(h);
            h.edge_store[ne[i]].ends = {end, p};
            h.vertex_store[end].new_edge = ne[i];
        }
    }
    int f = New_Hull_Face(h);
    h.face_store[f].edges = {e, ne[0], ne[1]};
    Orient_Cone_Face(h, f, e, p);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (h.edge_store[ne[i]].faces[j] < 0) {
                h.edge_store[ne[i]].faces[j] = f;
                break;
            }
    return f;
}

// Marks the faces that p sees, then sorts the edges by their two faces: both visible means the
// edge goes, just one means it lies on the horizon and gets a cone face. A point that sees no face
// changes no edge or face, and the result is false.
bool Add_Hull_Point(Hull_State& h, int p) {
    bool any = false;
    int f = h.faces;
    do {
        if (!Step(h)) return false;
        if (Hull_Signed_Volume(h, f, p) < 0) h.face_store[f].visible = any = true;
        f = h.face_store[f].next;
    } while (f != h.faces);
    if (!any) {
        h.vertex_store[p].on_hull = false;
        return false;
    }
    int e = h.edges;
    do {
        if (!Step(h)) return false;
        // Edges made during this walk join at the tail and are met at its end, by when a closed
        // horizon has given them both faces.
        int next = h.edge_store[e].next;
        // E must not be used after Make_Cone_Face, which can grow edge_store. The assignment below
        // evaluates its right side first and only then looks the edge up again.
        auto& E = h.edge_store[e];
        if (E.faces[0] < 0 || E.faces[1] < 0) return Give_Up(h);  // an edge left without its faces
        bool v0 = h.face_store[E.faces[0]].visible, v1 = h.face_store[E.faces[1]].visible;
        if (v0 && v1)
            E.remove = true;
        else if (v0 || v1)
            h.edge_store[e].new_face = Make_Cone_Face(h, e, p);
        e = next;
    } while (e != h.edges);
    return true;
}

void Delete_Hull_Face(Hull_State& h, int f) {
    if (h.edges >= 0) {
        int e = h.edges;
        do {
            if (!Step(h)) return;
            for (int& g : h.edge_store[e].faces)
                if (g == f) g = -1;
            e = h.edge_store[e].next;
        } while (e != h.edges);
    }
    Unlink(h.face_store, h.faces, f);
}

void Clean_Hull_Edges(Hull_State& h) {
    int e = h.edges;
    do {
        if (!Step(h)) return;
        auto& E = h.edge_store[e];
        // A horizon edge swaps its visible face for the cone face; the hidden one stays in its
        // slot.
        if (E.new_face >= 0) {
            if (E.faces[0] >= 0 && h.face_store[E.faces[0]].visible)
                E.faces[0] = E.new_face;
            else
                E.faces[1] = E.new_face;
            E.new_face = -1;
        }
        e = E.next;
    } while (e != h.edges);
    while (h.edges >= 0 && h.edge_store[h.edges].remove && Step(h)) Unlink(h.edge_store, h.edges, h.edges);
    if (h.edges < 0) return;
    e = h.edge_store[h.edges].next;
    do {
        if (!Step(h)) return;
        int next = h.edge_store[e].next;
        if (h.edge_store[e].remove) Unlink(h.edge_store, h.edges, e);
        e = next;
    } while (e != h.edges);
}

void Clean_Hull_Faces(Hull_State& h) {
    while (h.faces >= 0 && h.face_store[h.faces].visible && Step(h)) Delete_Hull_Face(h, h.faces);
    if (h.faces < 0 || h.hull_error) return;
    int f = h.face_store[h.faces].next;
    do {
        if (!Step(h)) return;
        int next = h.face_store[f].next;
        if (h.face_store[f].visible) Delete_Hull_Face(h, f);
        f = next;
    } while (f != h.faces);
}

void Clean_Hull_Vertices(Hull_State& h, int& next_vertex) {
    auto& vs = h.vertex_store;
    if (h.edges < 0 || h.hull_error) return;
    int e = h.edges;
    do {
        if (!Step(h)) return;
        for (int v : h.edge_store[e].ends) vs[v].on_hull = true, vs[v].new_edge = -1;
        e = h.edge_store[e].next;
    } while (e != h.edges);
    // A point still waiting for its turn is not on an edge yet, so processed must be tested too or
    // the point would be lost.
    auto dead = [&](int v) { return vs[v].processed && !vs[v].on_hull; };
    while (h.vertices >= 0 && dead(h.vertices) && Step(h)) {
        int v = h.vertices;
        // Construct_Hull goes on from next_vertex, so it is moved past a vertex that leaves the
        // list.
        if (v == next_vertex) next_vertex = vs[v].next;
        Unlink(vs, h.vertices, v);
    }
    if (h.vertices < 0) return;
    int v = vs[h.vertices].next;
    do {
        if (!Step(h)) return;
        int next = vs[v].next;
        if (dead(v)) {
            if (v == next_vertex) next_vertex = next;
            Unlink(vs, h.vertices, v);
        }
        v = next;
    } while (v != h.vertices);
    // The marks are reset for the next point: a stale new_edge would tie its cone to an edge of
    // the previous one.
    v = h.vertices;
    do {
        if (!Step(h)) return;
        vs[v].new_edge = -1, vs[v].on_hull = false;
        v = vs[v].next;
    } while (v != h.vertices);
}

// The order matters: edges are relinked while the visible marks of the old faces can still be read
// through them, and vertices are judged by the edges that remain.
void Clean_Hull(Hull_State& h, int& next_vertex) {
    Clean_Hull_Edges(h);
    Clean_Hull_Faces(h);
    Clean_Hull_Vertices(h, next_vertex);
}

void Construct_Hull(Hull_State& h) {
    int v = h.vertices;
    do {
        if (!Step(h)) return;
        int next = h.vertex_store[v].next;
        if (!h.vertex_store[v].processed) {
            h.vertex_store[v].processed = true;
            Add_Hull_Point(h, v);
            Clean_Hull(h, next);
            if (h.hull_error || h.vertices < 0) return;
        }
        v = next;
    } while (v != h.vertices);
}

void chull3D(Hull_State& h, LTCX_UI::Kit& kit, int dimension, std::span<const float> points,
             const LTCX_UI::RGBA& face_colour, bool draw_edges, const std::array<float, 3>& edge_colour,
             float line_width) {
    Free_Hull(h);
    // Generous for any hull of these points: each point added walks the
    // faces and edges a few times.
    const long n = long(points.size() / 3);
    // For 100 points this allows 650000 steps, shared by building and drawing.
    h.steps_left = 64 * n * n + 10000;
    if (!Read_Hull_Points(h, dimension, points) || !Double_Triangle(h)) return;
    Construct_Hull(h);
    if (h.hull_error || h.faces < 0 || h.edges < 0) return;
    // By the order of the corners this points out of the hull; its length is twice the triangle's
    // area, not 1.
    auto normal = [&](int f) {
        const auto& c = h.face_store[f].corners;
        const auto &c0 = h.vertex_store[c[0]].xyz, &c1 = h.vertex_store[c[1]].xyz, &c2 = h.vertex_store[c[2]].xyz;
        return Cross(Sub(c1, c0), Sub(c2, c1));
    };
    auto vec = [](const V3& v) { return LTCX_UI::Vec3d{v[0], v[1], v[2]}; };
    int f = h.faces;
    do {
        if (!Step(h)) return;
        V3 n = normal(f);
        const auto& c = h.face_store[f].corners;
        kit.Model_Material({face_colour, {0, 0, 0, 1}, 0});
        kit.Model_Triangles({vec(h.vertex_store[c[0]].xyz), vec(h.vertex_store[c[1]].xyz), vec(h.vertex_store[c[2]].xyz)},
                            {vec(n), vec(n), vec(n)});
        f = h.face_store[f].next;
    } while (f != h.faces);
    if (!draw_edges) return;
    std::vector<LTCX_UI::Vec3d> lines;
    int e = h.edges;
    do {
        if (!Step(h)) return;
        const auto& E = h.edge_store[e];
        if (E.faces[0] >= 0 && E.faces[1] >= 0) {
            V3 a = Unit(normal(E.faces[0])), b = Unit(normal(E.faces[1]));
            // Lines are drawn just at creases, where some component of the two unit normals
            // differs by more than 0.01. On a cube the 12 triangles have 18 edges; the six face
            // diagonals drop out and 12 remain.
            if (std::abs(a[0] - b[0]) > 0.01f || std::abs(a[1] - b[1]) > 0.01f || std::abs(a[2] - b[2]) > 0.01f) {
                lines.push_back(vec(h.vertex_store[E.ends[0]].xyz));
                lines.push_back(vec(h.vertex_store[E.ends[1]].xyz));
            }
        }
        e = E.next;
    } while (e != h.edges);
    kit.Model_Line_Width(line_width);
    kit.Model_Colour({edge_colour[0], edge_colour[1], edge_colour[2], 1});
    kit.Model_Lines(std::move(lines));
}

}  // namespace Vistaro
