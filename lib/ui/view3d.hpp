// The 3D view of the GUI layer: a model list (model.hpp) drawn into pixels
// by a z-buffer rasteriser of our own, shared by every backend so that the
// picture is the same on every platform and in tests (the offscreen
// platforms have no OpenGL). An orthographic box mapped onto a viewport,
// one directional light with ambient, diffuse and specular terms, lighting
// per pixel from interpolated normals, a depth test, and alpha blending
// with the opaque items first and the transparent ones back to front.
// Lines and texts are not lit; texts come back as positions for the
// backend to letter. The Kit calls that use it stand in one block of ui.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/model.hpp"

namespace LTCX_UI {

struct Raster;  // raster.hpp

struct View_3D {
    // Viewport in pixels of the target, as OpenGL takes it: origin at the
    // lower left corner, y upwards.
    int viewport_x = 0, viewport_y = 0, viewport_width = 1, viewport_height = 1;
    // The orthographic box in eye coordinates (the viewer looks down -z).
    double left = -1, right = 1, bottom = -1, top = 1, near = -1, far = 1;
    // Model-view matrix under which the list is drawn.
    Matrix4 model_view = Identity_Matrix();
    RGBA background{1, 1, 1, 1};
    bool clear = true;  // the target is cleared to the background first
    // Light 0: a direction in eye coordinates (towards the light).
    Vec3d light_direction{0, 0, 1};
    RGBA ambient{0, 0, 0, 1}, diffuse{1, 1, 1, 1}, light_specular{1, 1, 1, 1};
    // The light model's global ambient (OpenGL's 0.2 by default).
    RGBA global_ambient{0.2f, 0.2f, 0.2f, 1};
    // The front faces' specular part where a primitive's material has none.
    RGBA specular{0, 0, 0, 1};
    float shininess = 0;
    // Tessellation of spheres drawn under a transform that is not a
    // rotation with one scale (those are drawn exactly).
    int min_slices = 8;
};

// A 3D text placed by the view: pixel position (x right, y down) of its
// origin, its colour and depth (0 near to 1 far).
struct Placed_Text {
    double x = 0, y = 0, depth = 0;
    RGBA colour;
    std::string text;
};

// Scratch of the rasteriser kept between frames, so a redraw per mouse
// event allocates nothing once the buffers have grown.
struct View_Scratch {
    std::vector<float> depth;
    std::vector<Flat_Primitive> primitives;
    Flatten_Scratch flatten;
    struct Item;
    struct Piece;  // the items of a piece of the flattened model
    std::vector<Piece>* pieces = nullptr;
    std::vector<Item>* items = nullptr;  // all of them, when transparent ones are sorted
    View_Scratch();
    ~View_Scratch();
    View_Scratch(const View_Scratch&) = delete;
    View_Scratch& operator=(const View_Scratch&) = delete;
};

struct View_Result {
    std::size_t primitives = 0, triangles = 0, spheres = 0, lines = 0;
    std::vector<Placed_Text> texts;
};

// Draws `list` (with its calls) of `lists` into `target` under `view`.
View_Result Render_Model(const Model_Lists& lists, List_Id list, const View_3D& view, Raster& target,
                         View_Scratch& scratch);

// One channel 0 to 1 as a byte, rounded.
std::uint8_t Channel_Byte(double v);

}  // namespace LTCX_UI
