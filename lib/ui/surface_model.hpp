// A store of one surface model (vertices, quadrilateral facets, materials,
// rods and flat labels) made with fixed capacities, compiled into a model
// list of the 3D layer by one of four render methods and viewed by an
// observer at an eye looking at a target, under a white light at a
// position. The rasteriser of view3d.hpp draws it, so the pixels are the
// same on every backend. The model is saved in a text format of our own.
#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "ui/view3d.hpp"

namespace LTCX_UI {

class Kit;

struct Surface_Facet {
    std::array<int, 4> v{};  // vertex numbers from 1, in turn round the facet
    int material = 1;
};

// A rod of radius `radius` from `from` to `to`, carrying rings (start and
// end along the rod, 0 at `from`) of radius ring_radius.
struct Surface_Rod {
    Vec3d from{}, to{};
    double radius = 0.005, ring_radius = 0.025;
    std::vector<std::array<double, 2>> rings;
    int material = 1;
};

// A text at a position, with a character width and height.
struct Surface_Label {
    Vec3d at{};
    std::string text;
    double width = 0.05, height = 0.12;
    int material = 1;
};

struct Surface_Model {
    int max_vertices = 0, max_facets = 0, max_materials = 0;
    std::vector<Vec3d> vertices;
    std::vector<Surface_Facet> facets;
    std::vector<RGBA> materials;  // by number from 1
    std::vector<Surface_Rod> rods;
    std::vector<Surface_Label> labels;
    RGBA edge_colour{0, 0, 0, 1};
};

// A new, empty model with room for that many of each.
void Model_Create(Surface_Model& m, int max_vertices, int max_facets, int max_materials);
// False (the model unchanged) when the capacity would be passed or a
// facet names a vertex or material not there.
bool Model_Vertices(Surface_Model& m, const std::vector<Vec3d>& points);
bool Model_Facet(Surface_Model& m, const Surface_Facet& f);
bool Model_Set_Material(Surface_Model& m, int number, RGBA colour);

enum class Render_Method { Wireframe, Solid_Unlit, Flat, Gouraud };

// The model into display list `list` of the kit's 3D layer (replacing its
// contents): facets as two triangles each (flat: the facet's normal;
// Gouraud: the mean normals of the facets at each vertex), edges as lines
// (wireframe), rods as cylinders with their rings, labels as texts.
bool Compile_Surface_Model(Kit& kit, const Surface_Model& m, Render_Method method, List_Id list);

// Where the observer stands: at distance d, elevation e above the x-z
// plane and turned by r about y: eye = (d cos e sin r, d sin e, d cos e cos r).
Vec3d Observer_Eye(double distance, double elevation_deg, double rotation_deg);

// The view of an observer at `eye` looking at `target` (y up), the model
// within `extent` of the target filling the shorter side of the viewport;
// a white light at `light` (a position in the model's frame), and for the
// unlit method full ambient with no diffuse part.
View_3D Observer_View(const Vec3d& eye, const Vec3d& target, const Vec3d& light, double extent, int width,
                      int height, Render_Method method, RGBA background);

// The text form: "SURFACE_MODEL 1", the capacities, then "material N R G
// B", "vertex X Y Z", "facet V1 V2 V3 V4 M", "rod ...", "label ..." lines.
void Write_Surface_Model(std::ostream& out, const Surface_Model& m);
// False with `why` (naming the line) for a text not of that form.
bool Read_Surface_Model(std::istream& in, Surface_Model& m, std::string& why);

}  // namespace LTCX_UI
