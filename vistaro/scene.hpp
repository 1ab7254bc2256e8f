// The scene of the structure viewer: one Viewer_State holds the crystal
// frame (cell, space group), the box of cells shown, every display-item
// list (atoms, bond rules, polyhedron rules, magnetic atoms), the shared
// primitives and the view. Item lists are vectors in insertion order; each
// item owns one model list of the GUI kit and each kind one combined list
// calling the lists of its shown items.
#pragma once

#include <array>
#include <complex>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.hpp"
#include "math/matrix.hpp"
#include "symmetry/symmetry_records.hpp"
#include "ui/ui.hpp"
#include "vistaro/hull.hpp"

namespace Vistaro {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;
using LTCX_UI::List_Id;
using Colour = LTCX_UI::RGBA;
using Vec3f = Vec3<float>;

// ---------------------------------------------------------------- quaternions (w, x, y, z)

using Quaternion = std::array<double, 4>;
Quaternion Quat_Product(const Quaternion& p, const Quaternion& q);
Quaternion Quat_From_Axis(double angle_degrees, const Vec3<double>& axis);
void Quat_To_Axis(const Quaternion& q, double& angle_degrees, Vec3<double>& axis);
LTCX_UI::Matrix4 Quat_To_Matrix(const Quaternion& q);  // column order

// ---------------------------------------------------------------- element defaults

Colour Element_Colour(std::string_view symbol);
float Element_Radius(std::string_view symbol);

// ---------------------------------------------------------------- records

struct Scene_Cell_Type {
    float a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0;
    float volume = 0;
    Mat3<float> frac_to_cart{};
    Mat3<float> moment_to_cart{};
    Colour cell_colour{0.5f, 0.5f, 0.5f, 1.0f};
    float cell_line_width = 1.45f;
    bool nodisplay = false;
    bool multiple = false;
    List_Id gl_list = 0;
};

struct Axes_Record {
    Vec3f position{-0.3f, -0.3f, -0.3f};
    float scale = 2.0f;
    bool nodisplay = false;
    List_Id gl_list = 0;
};

struct Scene_Atom_Type {
    std::string label;   // 10 characters, blank-padded
    std::string symbol;  // 2 characters
    float radius = 1;
    float fixed_half = 0.5f;
    Colour colour;
    Vec3f xyz{};
    std::vector<Vec3f> orbit;
    int multiplicity = 0;
    bool default_colour = true;
    bool nodisplay = false;
    List_Id gl_list = 0;
};

// A gathered atom: the data fields without the display ones.
struct Gathered_Atom {
    std::string label, symbol;
    float radius = 1, fixed_half = 0.5f;
    Colour colour;
    Vec3f xyz{};
    int multiplicity = 0;
    bool default_colour = true;
    std::vector<Vec3f> orbit;
};

using Bond_Ends = std::array<float, 6>;  // x1, y1, z1, x2, y2, z2

struct Bond_Segment_Type {
    Colour colour_from, colour_to;
    std::vector<Bond_Ends> ends;
};

struct Bond_Rule_Type {
    std::string from_name, to_name;  // 10 characters
    float dmin = 0, dmax = 0;
    bool by_species = false;
    bool has_colour = false;
    float radius = 1;
    std::vector<Bond_Segment_Type> segments;
    bool nodisplay = false;
    List_Id gl_list = 0;
};

struct Polyhedron_Type {
    Colour colour;
    Vec3f edge_colour{0, 0, 0};
    float edge_width = 1;
    bool edges = true;
    int vertex_count = 0;
    std::vector<Vec3f> centres;
    std::vector<std::vector<Vec3f>> vertices;  // per copy
    std::vector<List_Id> copy_lists;           // per copy
};

struct Poly_Rule_Type {
    std::string centre_label;
    std::vector<Polyhedron_Type> polyhedra;
    bool nodisplay = false;
    List_Id gl_list = 0;
    float edge_radius = 1;  // the POLY line's RADIUS, kept so that it is written back
};

using Moment_Coef = std::array<std::complex<float>, 3>;

struct Moment_Term_Type {
    int k_index = 1, set_index = 1;
    Moment_Coef coef{};
    // The term's phase; once the atom is added, the phase that belongs to the
    // position reduced into the cell (phase + k.(reduced - given)).
    float phase = 0;
    Colour colour;
    // The coefficients at every orbit position (filled when the atom is added).
    std::vector<Moment_Coef> orbit_coef;
};

struct Mag_Atom_Type {
    std::string label, symbol;
    Vec3f xyz{};  // reduced into [0, 1)
    std::vector<Vec3f> orbit;
    std::vector<Moment_Term_Type> terms;
    float moment_scale = 1;
    bool group_sum = false;
    bool envelope = false;
    Colour envelope_colour{0.4f, 0.4f, 0, 0.5f};
    float envelope_width = 1;
    bool edges = false;
    Colour edge_colour{0, 0.4f, 0, 1};
    bool nodisplay = false;
    List_Id gl_list = 0;
    // The envelope disc and outline of each orbit position (empty without
    // envelope, resp. without edges).
    std::vector<List_Id> disc_lists, outline_lists;
};

struct Mag_Symmetry {
    char lattice = 'P';
    std::vector<Vec3f> k_vectors;
    std::vector<std::string> operators;                 // x, y, z form
    std::vector<std::vector<std::string>> moment_parts;  // per operator, one per set
};

// ---------------------------------------------------------------- primitives

struct Primitive_Settings {
    bool fine_quality = true;
    float arrow_offset = -0.5f;
    double shaft_length = 0.7f, sphere_radius = 0.3f, bond_radius = 0.05f, head_radius = 0.27f,
           shaft_radius = 0.07f;
    int sphere_slices = 20, bond_slices = 20, bond_stacks = 1, arrow_slices = 20, arrow_stacks = 1;
    std::array<int, 5> fine_set{20, 20, 1, 20, 1};
};

// ---------------------------------------------------------------- the state

struct Viewer_State {
    explicit Viewer_State(LTCX_UI::Kit& k) : kit(&k) {}
    LTCX_UI::Kit* kit;

    std::optional<Scene_Cell_Type> cell;
    LTCX_Crystal_Metrics::Cell_Type crystal_cell;  // beside `cell`, from the same six numbers
    std::optional<Axes_Record> axes;
    std::optional<LTCX_Crystallographic_Symmetry::Space_Group_Type> space_group;
    std::optional<std::array<float, 6>> box;
    Vec3<double> box_centre{};
    double view_size = 0;
    Colour background_colour{0.9f, 0.9f, 0.9f, 1.0f};
    Quaternion view_quaternion{1, 0, 0, 0};
    // The ROTAX values read and the orientation they gave: a view still
    // there is saved with those values, so that a save-open-save keeps the
    // axis as it stood (the axis the orientation gives back is the read one
    // over its length, rounded again at each save).
    struct Rotax_Read {
        std::array<double, 4> values{};
        Quaternion view{};
    };
    std::optional<Rotax_Read> rotax_read;
    bool molecule_mode = false;
    float conn_reach = 1.9f;
    Vec3f coord_min{2, 2, 2}, coord_max{-2, -2, -2};
    std::string title;
    // The lines of the last file read that were skipped, or read as the
    // default of their keyword, because their values do not read: each with
    // its file and line, for the reader of the file to be told.
    std::vector<std::string> read_notes;
    // The group symbol of the last file read that its cell did not fit, as
    // written there: the scene shows P 1 in its place, and a Save writes the
    // user's group back, until a group is set.
    std::string group_as_read;
    // What the reader told of a CELL or BOX line whose numbers did not read,
    // while the 10 10 10 90 90 90 cell or the default box it put in its
    // place stands: a Save asks before it writes that for the user's line.
    std::string cell_stand_in, box_stand_in;
    // The other notes of the last file read: lines skipped, or values read
    // as their keyword's default. Writing over that file leaves the user's
    // lines out, so a Save there asks first (once: a Save the user allowed
    // empties the list).
    std::vector<std::string> lines_left_out;

    Primitive_Settings primitives;
    List_Id axis_arrow_list = 0, bond_cylinder_list = 0, moment_arrow_list = 0, atom_sphere_list = 0;
    bool box_changed = false, cell_changed = false, group_changed = false;

    std::vector<Scene_Atom_Type> atoms;
    std::vector<Bond_Rule_Type> bond_rules;
    std::vector<Poly_Rule_Type> poly_rules;
    std::vector<Mag_Atom_Type> mag_atoms;
    std::optional<Mag_Symmetry> mag_symmetry;
    List_Id atom_combined_list = 0, bond_combined_list = 0, poly_combined_list = 0, mag_combined_list = 0;
    Hull_State hull;
};

// Blank-padded to n characters (cut when longer).
std::string Pad(std::string_view s, std::size_t n);
std::string Trim(std::string_view s);

// ---------------------------------------------------------------- primitives (drawing.cpp)

void Build_Atom_Sphere(Viewer_State& s);
void Build_Bond_Cylinder(Viewer_State& s);
void Build_Moment_Arrow(Viewer_State& s);
void Build_Axis_Arrow(Viewer_State& s);
void Set_Coarse_Quality(Viewer_State& s);
void Set_Fine_Quality(Viewer_State& s);
void Set_Tessellation(Viewer_State& s, int n);
void Set_Shaft_Radius(Viewer_State& s, int percent);
void Set_Head_Radius(Viewer_State& s, int percent);
void Set_Head_Length(Viewer_State& s, int percent);
// Length, azimuth phi and elevation eps (degrees) of v.
void Vector_Angles(const Vec3<double>& v, double& r, double& phi, double& eps);

// ---------------------------------------------------------------- frame (frame.cpp)

// False, the cell as it was, for values that make no cell (an edge or
// angle not above 0, an angle of 180 or more, angles that close no cell,
// a volume beyond single precision).
bool Set_Cell(Viewer_State& s, float a, float b, float c, float alpha, float beta, float gamma);
// The largest box: its span in cells per axis (in angstrom for a molecule)
// and the largest limit.
inline constexpr float Max_Box_Cells = 50, Max_Molecule_Box = 10000;
// False (the box unchanged) for a limit that is no number or a box beyond those.
bool Set_Box_Limits(Viewer_State& s, float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
void Reset_Box(Viewer_State& s);
// From a symbol, or from operator texts: generators, or with `complete` the full list.
bool Set_Scene_Group(Viewer_State& s, std::string_view symbol, const std::vector<std::string>& texts = {},
                     bool complete = false);
void Reset_Scene_Group(Viewer_State& s);
Vec3<double> Frac_To_Cart(const Viewer_State& s, const Vec3f& f);
bool Point_In_Box(Viewer_State& s, const Vec3f& p);
void Draw_Cell(Viewer_State& s);
void Draw_Axes(Viewer_State& s);
// How far from the box centre the shown axis triad reaches (its origin,
// arrows and letters), in the scene's units; 0 when no triad is shown.
double Axes_Reach(const Viewer_State& s);
// Translations of the box: from trunc(min) + lo to trunc(max) + hi per axis.
std::array<int, 6> Box_Translations(const std::array<float, 6>& box, int lo, int hi);

// ---------------------------------------------------------------- atoms (atoms.cpp)

void Add_Atom(Viewer_State& s, std::string_view label, std::string_view symbol, const Vec3f& xyz, float fixed_half,
              float radius, bool nodisplay, std::optional<Colour> colour = std::nullopt);
// An atom given its label, symbol, position, radius, half and colour: the
// names padded, the position brought into the cell (not in molecule mode)
// and its orbit generated.
void Init_Atom(const Viewer_State& s, const LTCX_Crystallographic_Symmetry::Space_Group_Type& group,
               Scene_Atom_Type& atom);
void Generate_Orbit(const Viewer_State& s, Scene_Atom_Type& atom,
                    const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);
void Remove_Atom(Viewer_State& s, int n);
void Clear_Atoms(Viewer_State& s);
Scene_Atom_Type Get_Atom(const Viewer_State& s, int n);

struct Atom_Change {
    std::optional<std::string> label, symbol;
    std::optional<Vec3f> xyz;
    std::optional<float> fixed_half, radius;
    std::optional<bool> nodisplay;
    std::optional<Colour> colour;
    bool element_colour = false;
};
void Set_Atom(Viewer_State& s, int n, const Atom_Change& change);
void Set_Atoms_Hidden(Viewer_State& s, bool hidden);
void Set_Hydrogens_Hidden(Viewer_State& s, bool hidden);
std::vector<std::string> Atom_Names(const Viewer_State& s);
std::vector<Gathered_Atom> Gather_Atoms_By_Label(const Viewer_State& s, std::string_view label, bool& found);
std::vector<Gathered_Atom> Gather_Atoms_By_Symbol(const Viewer_State& s, std::string_view symbol, bool& found);
void Build_Atom_List(Viewer_State& s, Scene_Atom_Type& atom);
void Rebuild_Atom_Combined(Viewer_State& s);
void Rebuild_All_Atoms(Viewer_State& s);
void Draw_Atoms(Viewer_State& s);

// ---------------------------------------------------------------- bonds (bonds.cpp)

std::vector<Bond_Segment_Type> Find_Bond_Segments(const Viewer_State& s, const std::vector<Gathered_Atom>& first,
                                                  const std::vector<Gathered_Atom>& second, float dmin, float dmax,
                                                  bool by_species, std::optional<Colour> colour);
// BOND (by_species false, labels) or CONN (symbols); false when a name
// matches no atom, or dmax is no number or asks for more than
// Max_Bond_Translations translations of a pair.
inline constexpr double Max_Bond_Translations = 1.0e6;
// A rule as asked for: the two names, the distance range, the cylinders'
// radius, hidden or not, and a colour of its own if any.
struct Bond_Request {
    std::string_view from, to;
    float dmin = 0, dmax = 0, radius = 1;
    bool nodisplay = false, by_species = false;
    std::optional<Colour> colour = std::nullopt;
};
bool Add_Bond_Rule(Viewer_State& s, const Bond_Request& rule);
void Build_Bond_Rule_List(Viewer_State& s, Bond_Rule_Type& rule);
void Rebuild_Bond_Combined(Viewer_State& s);
void Draw_Bond_Rules(Viewer_State& s);
void Set_Bond_Rules_Hidden(Viewer_State& s, bool hidden);
void Remove_Bond_Rule(Viewer_State& s, int n);
void Clear_Bond_Rules(Viewer_State& s);
// The rules whose segments start at a centre (from the label, to another
// name, dmin below conn_reach), in list order; Gather_Centre_Bonds copies
// their segments.
std::vector<const Bond_Rule_Type*> Centre_Bond_Rules(const Viewer_State& s, std::string_view centre_label);
std::vector<Bond_Segment_Type> Gather_Centre_Bonds(const Viewer_State& s, std::string_view centre_label, bool& found);
std::vector<std::string> Bond_Rule_Names(const Viewer_State& s);
Bond_Rule_Type Get_Bond_Rule(const Viewer_State& s, int n, Colour& colour);

// ---------------------------------------------------------------- polyhedra (polyhedra.cpp)

std::vector<Polyhedron_Type> Build_Polyhedra(Viewer_State& s, std::string_view centre_label, bool edges,
                                             const Vec3f& edge_colour, float edge_width,
                                             std::optional<Colour> face_colour, bool& found);
// False when no polyhedron was found (nothing is added).
bool Add_Poly_Rule(Viewer_State& s, std::string_view centre_label, bool nodisplay,
                   std::optional<Colour> face_colour = std::nullopt, bool edges = true,
                   const Vec3f& edge_colour = {0, 0, 0}, float edge_width = 1.0f);
void Build_Poly_Rule_List(Viewer_State& s, Poly_Rule_Type& rule);
void Rebuild_Poly_Combined(Viewer_State& s);
void Draw_Poly_Rules(Viewer_State& s);
void Clear_Poly_Rules(Viewer_State& s);

// ---------------------------------------------------------------- magnetic moments (magnetic.cpp)

void Set_Mag_Symmetry(Viewer_State& s, char lattice, const std::vector<Vec3f>& k_vectors,
                      const std::vector<std::string>& operators,
                      const std::vector<std::vector<std::string>>& moment_parts);
void Clear_Mag_Symmetry(Viewer_State& s);
void Append_K_Vector(Viewer_State& s, const Vec3f& k);
void Remove_K_Vector(Viewer_State& s, int n);
void Replace_K_Vector(Viewer_State& s, int n, const Vec3f& k);

struct Mag_Atom_Options {
    float moment_scale = 1;
    bool nodisplay = false, group_sum = false, envelope = false, edges = false;
    std::optional<Colour> envelope_colour, edge_colour;
    std::optional<float> envelope_width;
};
void Add_Mag_Atom(Viewer_State& s, std::string_view label, std::string_view symbol, const Vec3f& xyz,
                  std::vector<Moment_Term_Type> terms, const Mag_Atom_Options& options);
// The moment (crystal axes) of term t of atom a at orbit position o in the
// cell of translation T.
Vec3<double> Term_Moment(const Viewer_State& s, const Mag_Atom_Type& a, const Moment_Term_Type& t, int o,
                         const Vec3<double>& T);
// Point j (0 to 200) of the envelope of orbit position o, Cartesian.
Vec3<double> Envelope_Point(const Viewer_State& s, const Mag_Atom_Type& a, int o, int j);
void Build_Mag_Atom_Lists(Viewer_State& s, Mag_Atom_Type& atom);
void Rebuild_Mag_Combined(Viewer_State& s);
void Rebuild_All_Mag_Atoms(Viewer_State& s);
void Draw_Mag_Atoms(Viewer_State& s);
void Set_Mag_Atoms_Hidden(Viewer_State& s, bool hidden);
void Remove_Mag_Atom(Viewer_State& s, int n);
void Clear_Mag_Atoms(Viewer_State& s);
// Empties the scene before a file is read: the box back to its default,
// every item list with its model lists, the magnetic symmetry; the group P 1.
void Clear_Scene(Viewer_State& s);

// ---------------------------------------------------------------- scene files (scene_file.cpp, scene_writer.cpp)

// Every stretch from a "(" to the next ")" replaced by blanks.
std::string Strip_Parentheses(std::string_view text);
// Reads a scene file into the scene (replacing it) and, when asked for, the
// view orientation. False when the file cannot be opened: the scene is then
// as it was.
bool Read_Scene_File(Viewer_State& s, const std::string& name, Quaternion* view = nullptr, bool retry = false);
// The same from a stream; `name` is the file the notes name.
void Read_Scene_Stream(Viewer_State& s, std::istream& in, Quaternion* view = nullptr, const std::string& name = "");
// Writes the scene; false with the message to show when it fails (an
// existing file is then left as it was). `editing`: the file is open in the
// program's editor.
bool Write_Scene_File(const Viewer_State& s, const std::string& name, const Quaternion& view, std::string& message,
                      bool editing = false);
// The whole text Write_Scene_File writes.
std::string Scene_File_Text(const Viewer_State& s, const Quaternion& view);
void Write_Atom_Lines(const Viewer_State& s, std::string& out);
void Write_Bond_Rules(const Viewer_State& s, std::string& out);
void Write_Magnetic_Block(const Viewer_State& s, std::string& out);
void Write_Poly_Lines(const Viewer_State& s, std::string& out);

}  // namespace Vistaro
