// The 3D model layer of the GUI layer, kept as data: numbered display lists
// of primitives (spheres, cylinders, disks, triangles, fans, lines, line
// strips), RGBA colours and materials, line widths, a transform stack and
// 3D text, with calls of other lists that are resolved when the model is
// drawn or flattened, so that rebuilding a shared list changes every list
// that calls it. Flatten_Model turns a list into world-space primitives:
// what a backend draws and what tests check.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_UI {

using List_Id = int;  // 0 is none
using Vec3d = std::array<double, 3>;
using Matrix4 = std::array<double, 16>;  // column order, as OpenGL keeps it

struct RGBA {
    float red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const RGBA&) const = default;
};

struct Material {
    RGBA ambient_diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    RGBA specular{0, 0, 0, 1};
    float shininess = 0;
    bool operator==(const Material&) const = default;
};

enum class Model_Op {
    Sphere,      // a = radius; slices, stacks
    Cylinder,    // a = base radius, b = top radius, c = height along +z; slices, stacks
    Disk,        // a = inner, b = outer radius in the z = 0 plane; slices, stacks (loops)
    Triangles,   // points (and normals), three a triangle
    Fan,         // points: centre first
    Lines,       // points, two a line
    Line_Strip,  // points
    Colour,      // colour
    Material,    // material
    Line_Width,  // a
    Push,
    Pop,
    Translate,   // a, b, c
    Rotate,      // angle a in degrees about (b, c, d)
    Scale,       // a, b, c
    Multiply,    // matrix
    Text,        // text at the current origin
    Call         // list
};

struct Model_Command {
    Model_Op op = Model_Op::Push;
    double a = 0, b = 0, c = 0, d = 0;
    int slices = 0, stacks = 0;
    List_Id list = 0;
    RGBA colour;
    LTCX_UI::Material material;
    Matrix4 matrix{};
    std::vector<Vec3d> points, normals;
    std::string text;
};

// World-space primitives: each with the full transform it was drawn under
// (local to world) and the colour and material in force.
struct Flat_Primitive {
    Model_Op op = Model_Op::Sphere;  // Sphere, Cylinder, Disk, Triangles, Fan, Lines, Line_Strip or Text
    Matrix4 transform{};
    Vec3d origin{};                  // the transform's image of the local origin
    double a = 0, b = 0, c = 0;      // the command's sizes (local units)
    int slices = 0, stacks = 0;
    std::vector<Vec3d> points;       // already in world space
    std::vector<Vec3d> normals;      // world space, unit length
    RGBA colour;
    LTCX_UI::Material material;
    double line_width = 1;
    std::string text;
};

Matrix4 Identity_Matrix();
Matrix4 Matrix_Product(const Matrix4& left, const Matrix4& right);
Vec3d Transform_Point(const Matrix4& m, const Vec3d& p);

// Every list of a kit: ids are handed out once and never reused. Commands
// go into the list being compiled; outside a list they are dropped.
class Model_Lists {
  public:
    List_Id Generate();
    // Starts (re)compiling `id`: its old contents are replaced at End.
    bool Begin(List_Id id);
    void End();
    void Erase(List_Id id);
    bool Exists(List_Id id) const { return id > 0 && id < next_ && exists_[std::size_t(id)]; }
    bool Compiling() const { return compiling_ != 0; }
    void Add(Model_Command cmd);
    const std::vector<Model_Command>* Contents(List_Id id) const;
    std::size_t Count() const { return count_; }
    // Every id handed out so far is below this.
    List_Id Id_Limit() const { return next_; }
    // Goes up whenever the list is compiled or erased (0 for no list).
    std::uint64_t Stamp(List_Id id) const { return id > 0 && id < next_ ? stamps_[std::size_t(id)] : 0; }

  private:
    // By id, so that the calls of a frame find their lists at once.
    std::vector<std::vector<Model_Command>> lists_{1};
    std::vector<char> exists_ = std::vector<char>(1, 0);
    std::vector<std::uint64_t> stamps_ = std::vector<std::uint64_t>(1, 0);
    std::uint64_t clock_ = 0;
    std::size_t count_ = 0;
    std::vector<Model_Command> pending_;
    List_Id compiling_ = 0;
    List_Id next_ = 1;
};

// Resolves `list` with its nested calls (a call of a missing list draws
// nothing; a call cycle is cut at depth 64) under `start`.
std::vector<Flat_Primitive> Flatten_Model(const Model_Lists& lists, List_Id list,
                                          const Matrix4& start = Identity_Matrix());
// The same into `out` (emptied first), whose room is kept from frame to frame.
void Flatten_Model_Into(const Model_Lists& lists, List_Id list, const Matrix4& start,
                        std::vector<Flat_Primitive>& out);
// What a flattening works with, kept by a caller that flattens every frame.
// A big model is flattened in pieces on several threads, with the same
// primitives in the same order as one walk gives.
struct Flatten_Scratch {
    struct Summary;
    struct Task;
    std::vector<Summary> summaries;  // by list id, kept while good
    std::uint64_t frame = 0, made = 0;
    std::vector<Task> tasks;
    // The pieces of the last flattening: primitives [first, second), in order.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    Flatten_Scratch();
    ~Flatten_Scratch();
    Flatten_Scratch(const Flatten_Scratch&) = delete;
    Flatten_Scratch& operator=(const Flatten_Scratch&) = delete;
};
// Work of the caller's on piece k (primitives [begin, end)), done by the
// thread that flattened it, right after; pieces come in any order. The
// caller learns the count of pieces first, before the threads start.
using Piece_Work = std::function<void(std::size_t k, std::size_t begin, std::size_t end)>;
using Piece_Count = std::function<void(std::size_t pieces)>;
void Flatten_Model_Into(const Model_Lists& lists, List_Id list, const Matrix4& start, std::vector<Flat_Primitive>& out,
                        Flatten_Scratch& scratch, const Piece_Work& work_on_piece = {},
                        const Piece_Count& before = {});

}  // namespace LTCX_UI
