// Convex hulls of ligand points by the incremental method: a double-sided
// starting triangle, then one point at a time, the faces it sees deleted
// and the horizon joined to it. Vertices, edges and faces are records in
// three circular doubly linked lists (by index into the state's stores),
// kept from one call to the next. The hull is drawn into the model list the
// caller is compiling: lit triangles and, on request, unlit edges between
// faces of different planes.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ui/ui.hpp"

namespace Vistaro {

struct Hull_Vertex_Type {
    std::array<float, 3> xyz{};
    int index = 0;
    bool on_hull = false, processed = false;
    int new_edge = -1;
    int prev = -1, next = -1;
};

struct Hull_Edge_Type {
    std::array<int, 2> faces{-1, -1};
    std::array<int, 2> ends{-1, -1};
    int new_face = -1;
    bool remove = false;
    int prev = -1, next = -1;
};

struct Hull_Face_Type {
    std::array<int, 3> edges{-1, -1, -1};
    std::array<int, 3> corners{-1, -1, -1};
    bool visible = false;
    int prev = -1, next = -1;
};

struct Hull_State {
    std::vector<Hull_Vertex_Type> vertex_store;
    std::vector<Hull_Edge_Type> edge_store;
    std::vector<Hull_Face_Type> face_store;
    int vertices = -1, edges = -1, faces = -1;  // list heads
    bool hull_error = false;
    std::string hull_message = "No error in chull3D";
    // Steps of the list walks left: points that are nearly coplanar or
    // repeated can leave the incremental method's lists inconsistent, and
    // the hull is then given up rather than walked for ever.
    long steps_left = 0;
};

// `points` holds `dimension` numbers per point (only 3 is accepted).
void chull3D(Hull_State& h, LTCX_UI::Kit& kit, int dimension, std::span<const float> points,
             const LTCX_UI::RGBA& face_colour, bool draw_edges, const std::array<float, 3>& edge_colour,
             float line_width);
void Free_Hull(Hull_State& h);

// The steps, on the state's lists.
bool Read_Hull_Points(Hull_State& h, int dimension, std::span<const float> points);
bool Double_Triangle(Hull_State& h);
int Make_Face(Hull_State& h, int v0, int v1, int v2, int fold);
void Construct_Hull(Hull_State& h);
bool Add_Hull_Point(Hull_State& h, int p);
int Make_Cone_Face(Hull_State& h, int e, int p);
void Orient_Cone_Face(Hull_State& h, int f, int e, int p);
void Clean_Hull(Hull_State& h, int& next_vertex);
void Clean_Hull_Edges(Hull_State& h);
void Clean_Hull_Faces(Hull_State& h);
void Clean_Hull_Vertices(Hull_State& h, int& next_vertex);
void Delete_Hull_Face(Hull_State& h, int f);
bool Collinear(const Hull_State& h, int a, int b, int c);
float Hull_Signed_Volume(const Hull_State& h, int f, int x);
int New_Hull_Vertex(Hull_State& h);
int New_Hull_Edge(Hull_State& h);
int New_Hull_Face(Hull_State& h);

}  // namespace Vistaro
