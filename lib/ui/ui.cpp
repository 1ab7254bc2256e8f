/*
 * Holds the parts of the kit that need no display: colour numbers, filter strings, coordinate
 * mapping, axis ticks, and the shared bodies of Kit's drawing settings and model calls. The
 * settings only write into state_, and the conversions read it when called, so changing the units
 * or the plot area changes what the same point maps to afterwards. Each model call is packed into
 * a Model_Command and goes through Model_Add, which tells the Model_Note hook before model_ takes
 * the command.
 */
#include "ui/ui.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace LTCX_UI {

// ---------------------------------------------------------------- colours

Colour Colour_From_RGB(long n) {
    // Each byte is masked out and bits above the lowest 24 are ignored: 16711680 is 0xFF0000, so
    // red and green are 0 and blue is 255.
    return Colour{static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>((n >> 8) & 0xFF),
                  static_cast<unsigned char>((n >> 16) & 0xFF)};
}

long RGB_Number(Colour c) { return long(c.red) | (long(c.green) << 8) | (long(c.blue) << 16); }

// On an unknown name `c` is left untouched, so a caller may preset it with a fallback.
bool Colour_By_Name(std::string_view name, Colour& c) {
    struct Named {
        const char* name;
        long rgb;
    };
    static const std::array<Named, 10> names{{
        {"black", 0},
        {"white", 16777215},
        {"red", 255},
        {"green", 32768},
        {"blue", 16711680},
        {"yellow", 65535},
        {"cyan", 16776960},
        {"magenta", 16711935},
        {"grey", 8421504},
        {"gray", 8421504},
    }};
    std::string lower;
    // Blanks are dropped anywhere in the name, not only at its ends. The cast matters because
    // std::tolower is undefined for a negative char.
    for (char ch : name)
        if (ch != ' ') lower += char(std::tolower(static_cast<unsigned char>(ch)));
    for (const Named& n : names)
        if (lower == n.name) {
            c = Colour_From_RGB(n.rgb);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- filters, dialogs

namespace {
std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}
}  // namespace

// Splits at every bar first, then takes the fields in pairs. "Text|*.txt; *.dat|" gives the fields
// "Text" and "*.txt; *.dat", hence one filter with two patterns. A bar at the very end adds no
// field, but an empty field between two bars is kept, since dropping it would shift the pairing of
// all that follow.
std::vector<File_Filter> Parse_Filter(std::string_view filter) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < filter.size()) {
        std::size_t bar = filter.find('|', start);
        if (bar == std::string_view::npos) bar = filter.size();
        fields.emplace_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<File_Filter> out;
    // A last name with no pattern field after it is dropped.
    for (std::size_t k = 0; k + 1 < fields.size(); k += 2) {
        File_Filter f{Trim(fields[k]), {}};
        std::string_view pats = fields[k + 1];
        std::size_t p = 0;
        // The last piece sets p to size + 1, which ends the loop. An empty pattern field yields
        // one empty piece, so its filter stays in the result with no patterns.
        while (p <= pats.size()) {
            std::size_t semi = pats.find(';', p);
            if (semi == std::string_view::npos) semi = pats.size();
            std::string one = Trim(pats.substr(p, semi - p));
            if (!one.empty()) f.patterns.push_back(std::move(one));
            p = semi + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// The result points into t.controls, so it holds only while the template lives and its controls
// are not changed. With duplicate ids the first one wins.
const Dialog_Control* Find_Control(const Dialog_Template& t, int id) {
    for (const Dialog_Control& c : t.controls)
        if (c.id == id) return &c;
    return nullptr;
}

// ---------------------------------------------------------------- coordinates

namespace {
// Linear and unclamped: values outside the source range extrapolate, and a range given high to low
// reverses the direction. from1 and from2 must differ, as their difference is the divisor.
double Map(double v, double from1, double from2, double to1, double to2) {
    return to1 + (v - from1) / (from2 - from1) * (to2 - to1);
}
}  // namespace

Point Drawing_State::Graphics_To_Plot(Point g) const {
    // graphics units -> fraction of the area -> plot units over the plot area
    const double fx = Map(g.x, units_x1, units_x2, 0, 1);
    // With the default frame and units and plot units 0 to 10, graphics 0.15 gives 0, 0.5 gives 5
    // and 0.85 gives 10; a point outside the frame gets plot units beyond that range.
    const double fy = Map(g.y, units_y1, units_y2, 0, 1);
    return {Map(fx, plot_x1, plot_x2, user_x1, user_x2), Map(fy, plot_y1, plot_y2, user_y1, user_y2)};
}

Point Drawing_State::Plot_To_Graphics(Point p) const {
    const double fx = Map(p.x, user_x1, user_x2, plot_x1, plot_x2);
    const double fy = Map(p.y, user_y1, user_y2, plot_y1, plot_y2);
    return {Map(fx, 0, 1, units_x1, units_x2), Map(fy, 0, 1, units_y1, units_y2)};
}

// Graphics y runs up and pixel y down, hence 1 - fy. With the default area and units, (0.25, 0.75)
// on a 400 by 200 target gives pixel (100, 50). The result is not rounded.
Point Drawing_State::Graphics_To_Pixel(Point g, Pixel_Size t) const {
    const double fx = Map(g.x, units_x1, units_x2, area_x1, area_x2);
    const double fy = Map(g.y, units_y1, units_y2, area_y1, area_y2);
    return {fx * t.width, (1 - fy) * t.height};
}

// Undoes Graphics_To_Pixel for the same target size; width and height must not be 0.
Point Drawing_State::Pixel_To_Graphics(Point px, Pixel_Size t) const {
    const double fx = px.x / t.width, fy = 1 - px.y / t.height;
    return {Map(fx, area_x1, area_x2, units_x1, units_x2), Map(fy, area_y1, area_y2, units_y1, units_y2)};
}

// ---------------------------------------------------------------- axes

std::vector<double> Axis_Ticks(double lo, double hi, int count, double& step) {
    std::vector<double> ticks;
    step = 0;
    if (lo > hi) std::swap(lo, hi);
    // Reversed bounds were swapped, so ticks always ascend. An empty or non-finite range, or a
    // count below 1, gives no ticks and leaves step at 0.
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi - lo <= 0 || count < 1) return ticks;
    const double raw = (hi - lo) / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    // From 0.12 to 0.98 with count 5, raw is 0.172, magnitude 0.1 and norm 1.72, so the step is
    // 0.2 and the ticks are 0.2, 0.4, 0.6 and 0.8. The count is only a target.
    step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
    // Without the slack, rounding could lose a tick lying on a bound: 3 * 0.1 is slightly more
    // than 0.3 in doubles.
    const double slack = 1e-9 * step;
    for (double k = std::ceil((lo - slack) / step);; k += 1) {
        // Multiplying afresh keeps rounding errors from adding up along the axis.
        double t = k * step;
        if (t > hi + slack) break;
        if (std::fabs(t) < slack) t = 0;  // no "-0"
        ticks.push_back(t);
    }
    return ticks;
}

std::string Tick_Label(double value, double step) {
    int decimals = 0;
    // Step 0.05 gives 2 decimals, 0.2 gives 1, and 20 gives 0 through the clamp. The 1e-9 keeps a
    // logarithm just below a whole number from adding a decimal.
    if (step > 0) decimals = std::clamp(int(-std::floor(std::log10(step) + 1e-9)), 0, 10);
    // A value that would print as zero loses its sign here: -0.04 with one decimal would otherwise
    // read "-0.0".
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

// ---------------------------------------------------------------- kit defaults

void Kit::Set_Area(double x1, double y1, double x2, double y2) {
    state_.area_x1 = x1, state_.area_y1 = y1, state_.area_x2 = x2, state_.area_y2 = y2;
}
void Kit::Set_Units(double x1, double y1, double x2, double y2) {
    state_.units_x1 = x1, state_.units_y1 = y1, state_.units_x2 = x2, state_.units_y2 = y2;
}
void Kit::Set_Colour(Colour c) { state_.colour = c; }
bool Kit::Set_Colour_By_Name(std::string_view name) {
    Colour c;
    if (!Colour_By_Name(name, c))
        return LTCX_Error::Set_Error(ERR_UI, ERR_UI_Mess, "Unknown colour name: " + std::string(name));
    // Goes through the virtual setter, so a backend that overrides Set_Colour also sees colours
    // chosen by name.
    Set_Colour(c);
    return true;
}
void Kit::Set_Exclusive_Or(bool on) { state_.exclusive_or = on; }
void Kit::Set_Fill(Fill_Mode mode) { state_.fill = mode; }
void Kit::Set_Text_Size(double width, double height) {
    state_.text_width = width, state_.text_height = height;
}
Point Kit::Graphics_To_Plot(double x, double y) { return state_.Graphics_To_Plot({x, y}); }
Point Kit::Plot_To_Graphics(double x, double y) { return state_.Plot_To_Graphics({x, y}); }
void Kit::Set_Data_Axes_Of_Plot(Window_Id w) {
    const Drawing_State s = state_;
    // x and y map independently, so two opposite corners fix both axes. They are a snapshot: later
    // changes to the frame need another call.
    const Point g1 = Plot_To_Graphics(s.user_x1, s.user_y1), g2 = Plot_To_Graphics(s.user_x2, s.user_y2);
    Set_Data_Axes(w, {s.user_x1, g1.x, s.user_x2, g2.x, s.user_y1, g1.y, s.user_y2, g2.y});
}
// Takes both x bounds before the y bounds, as Set_Plot_Units does, unlike the corner order of
// Set_Area and Set_Units.
void Kit::Set_Plot_Area(double x1, double x2, double y1, double y2) {
    state_.plot_x1 = x1, state_.plot_x2 = x2, state_.plot_y1 = y1, state_.plot_y2 = y2;
}
void Kit::Set_Plot_Units(double x1, double x2, double y1, double y2) {
    state_.user_x1 = x1, state_.user_x2 = x2, state_.user_y1 = y1, state_.user_y2 = y2;
}

}  // namespace LTCX_UI

namespace LTCX_UI {

List_Id Kit::New_Model_List() {
    List_Id id = model_.Generate();
    Model_List_Note("New_Model_List", id);
    return id;
}

bool Kit::Begin_Model_List(List_Id id) {
    // Noted before the attempt, so the hook also hears of a begin that is refused.
    Model_List_Note("Begin_Model_List", id);
    if (!model_.Begin(id)) {
        LTCX_Error::Set_Error(ERR_UI, ERR_UI_Mess, "Model list " + std::to_string(id) + " cannot be compiled");
        return false;
    }
    return true;
}

void Kit::End_Model_List() {
    Model_List_Note("End_Model_List", 0);
    model_.End();
}

void Kit::Delete_Model_List(List_Id id) {
    Model_List_Note("Delete_Model_List", id);
    model_.Erase(id);
}

void Kit::Model_Add(Model_Command cmd) {
    // Must come before the move below, which may empty the command's points and text.
    Model_Note(cmd);
    model_.Add(std::move(cmd));
}

void Kit::Call_Model_List(List_Id id) {
    Model_Command c;
    c.op = Model_Op::Call;
    // Only the id is stored, not the contents of the called list.
    c.list = id;
    Model_Add(std::move(c));
}

namespace {
// What a, b and c mean depends on the op: a sphere keeps its radius in a, a translation its x, y
// and z in order.
Model_Command Sized(Model_Op op, double a, double b, double c, int slices, int stacks) {
    Model_Command m;
    m.op = op;
    m.a = a, m.b = b, m.c = c;
    m.slices = slices, m.stacks = stacks;
    return m;
}
Model_Command With_Points(Model_Op op, std::vector<Vec3d> points, std::vector<Vec3d> normals) {
    Model_Command m;
    m.op = op;
    m.points = std::move(points);
    m.normals = std::move(normals);
    return m;
}
}  // namespace

void Kit::Model_Sphere(double r, int slices, int stacks) { Model_Add(Sized(Model_Op::Sphere, r, 0, 0, slices, stacks)); }
void Kit::Model_Cylinder(double r1, double r2, double h, int slices, int stacks) {
    Model_Add(Sized(Model_Op::Cylinder, r1, r2, h, slices, stacks));
}
void Kit::Model_Disk(double r1, double r2, int slices, int loops) {
    // A disk's loops travel in the stacks field.
    Model_Add(Sized(Model_Op::Disk, r1, r2, 0, slices, loops));
}
void Kit::Model_Triangles(std::vector<Vec3d> p, std::vector<Vec3d> n) {
    Model_Add(With_Points(Model_Op::Triangles, std::move(p), std::move(n)));
}
void Kit::Model_Fan(std::vector<Vec3d> p, std::vector<Vec3d> n) {
    Model_Add(With_Points(Model_Op::Fan, std::move(p), std::move(n)));
}
void Kit::Model_Lines(std::vector<Vec3d> p) { Model_Add(With_Points(Model_Op::Lines, std::move(p), {})); }
void Kit::Model_Line_Strip(std::vector<Vec3d> p) { Model_Add(With_Points(Model_Op::Line_Strip, std::move(p), {})); }
void Kit::Model_Colour(RGBA c) {
    Model_Command m;
    m.op = Model_Op::Colour;
    m.colour = c;
    Model_Add(std::move(m));
}
void Kit::Model_Material(const Material& mat) {
    Model_Command m;
    m.op = Model_Op::Material;
    m.material = mat;
    Model_Add(std::move(m));
}
void Kit::Model_Line_Width(double w) { Model_Add(Sized(Model_Op::Line_Width, w, 0, 0, 0, 0)); }
void Kit::Model_Push() { Model_Add(Sized(Model_Op::Push, 0, 0, 0, 0, 0)); }
void Kit::Model_Pop() { Model_Add(Sized(Model_Op::Pop, 0, 0, 0, 0, 0)); }
void Kit::Model_Translate(double x, double y, double z) { Model_Add(Sized(Model_Op::Translate, x, y, z, 0, 0)); }
void Kit::Model_Rotate(double angle, double x, double y, double z) {
    // Rotation needs four numbers: the angle in a, then the axis in b, c and d, the last set
    // separately because Sized takes only three.
    Model_Command m = Sized(Model_Op::Rotate, angle, x, y, 0, 0);
    m.d = z;
    Model_Add(std::move(m));
}
void Kit::Model_Scale(double x, double y, double z) { Model_Add(Sized(Model_Op::Scale, x, y, z, 0, 0)); }
void Kit::Model_Multiply(const Matrix4& mat) {
    Model_Command m;
    m.op = Model_Op::Multiply;
    m.matrix = mat;
    Model_Add(std::move(m));
}
void Kit::Model_Text(std::string_view text) {
    Model_Command m;
    m.op = Model_Op::Text;
    // Copied into the command, so the caller's text need not outlive the call.
    m.text = std::string(text);
    Model_Add(std::move(m));
}

}  // namespace LTCX_UI
