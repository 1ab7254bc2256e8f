// The tools that collect points with the mouse: background points,
// selected points and the two limits of an integration. A left click adds
// a point, a right click ends the mode; pointer movement shows the
// read-out.
#include <algorithm>

#include "math/fixed_format.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

using namespace Draw;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Red sits in the low byte and green in the next, so 128 * 256 = 32768 is a half-bright green and
// 255 a full red.
constexpr int Green = 128 * 256, Red = 255;

enum class Tool { Background, Selected, Integration };

// The position is in plot coordinates, not window ones, and inside tells whether it lies within
// the frame.
struct Click {
    double X = 0, Y = 0;
    bool inside = false;
};
// The frame's borders count as inside. Positions outside are returned as well, so a caller has to
// look at the flag before using X and Y.
Click Click_At(const Session& s, const Mouse_Event& e) {
    const Plot_State& g = s.plot;
    Click c{*get_position_curseur(s, "X", e.x), *get_position_curseur(s, "Y", e.y)};
    c.inside = g.x_origin <= c.X && c.X <= g.x_end && g.y_origin <= c.Y && c.Y <= g.y_end;
    return c;
}

// Grows the per-pattern lists until entry p - 1 exists, p counting from 1. Lists that are already
// longer keep their length and contents.
void Fit_Slot(Spectrel_Params& st, int p) {
    const std::size_t n = std::size_t(p);
    if (st.pattern.size() < n) st.pattern.resize(n);
    if (st.set_pattern.size() < n) st.set_pattern.resize(n);
    if (st.trace_pattern.size() < n) st.trace_pattern.resize(n, false);
    if (st.data_file.size() < n) st.data_file.resize(n);
    if (st.wavelength.size() < n) st.wavelength.resize(n, 0.0);
    // Called for their effect only: the coordinate slots are made here, before a caller takes
    // references to both of them.
    st.X_Of(p), st.Y_Of(p);
}

// The right click of either point tool runs this, even when no point was collected.
void Enable_Point_Items(Session& s) {
    for (int id : {113, 417, 418, 419}) s.kit.Set_Menu_Enabled(id, true);
}

// The left click of the background and selected-points tools.
void Add_Point(Session& s, Tool tool) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    const bool background = tool == Tool::Background;
    (background ? g.draw_last_pattern_only : g.draw_last_pattern_only_2) = true;
    const Click c = Click_At(s, m.event);
    // A click outside the frame changes neither the counter nor the number of patterns.
    if (!c.inside) return;
    int& count = background ? m.nb_background_points : m.nb_selected_points;
    const int n = count + 1;
    // The first point of a series opens a pattern behind the loaded ones and later points join it.
    // With 3 patterns loaded, the first click makes nb_patterns 4 and the next two fill entries 1
    // and 2 of pattern 4.
    if (n == 1) ++st.nb_patterns;
    count = n;
    const int p = st.nb_patterns;
    if (!st.file_read_ok) return;
    // This has to come before the references and the p - 1 indexing below, which need the slot to
    // exist.
    Fit_Slot(st, p);
    st.calc_curve = false;
    std::vector<float>&X = st.X_Of(p), &Y = st.Y_Of(p);
    // Resizing to n, instead of appending, also clears leftovers: at n = 1 an old list of 40
    // points is cut to one, and that one is overwritten.
    X.resize(std::size_t(n)), Y.resize(std::size_t(n));
    X[std::size_t(n - 1)] = float(c.X), Y[std::size_t(n - 1)] = float(c.Y);
    st.trace_pattern[std::size_t(p - 1)] = true;
    st.data_file[std::size_t(p - 1)].file_name = background ? "background_points" : "selected_points";
    // Background points have a fixed look. Selected points start from the look stored for the slot
    // and lose their marker or colour only where the user has not chosen one.
    Pattern_Features rec = background ? Pattern_Features{Green, 5, 3.0f, 1, 1} : st.set_pattern[std::size_t(p - 1)];
    if (!background) {
        if (!g.user_markers) rec.marker = 1, rec.size = 0, rec.style = 4;
        if (!g.user_colors) rec.color = Green;
    }
    // Both lists get the look, so the next selected point, which starts from set_pattern, finds
    // what was drawn last.
    st.set_pattern[std::size_t(p - 1)] = st.pattern[std::size_t(p - 1)] = rec;
    // The kept drawing is drawn again with the new point in it.
    s.kit.Redraw_Window(LTCX_UI::Main_Window);
    // As a reference, w writes the id of a newly opened window back to the mouse state, where the
    // next click finds it and appends its line.
    LTCX_UI::Window_Id& w = background ? m.background_points_window : m.selected_points_window;
    if (n == 1) Close_Text_Window(s, w);
    const std::string line = background ? " " + Fmt_I(n, 6) + "  " + Fmt_F(c.X, 12, 5) + "  " + Fmt_F(c.Y, 12, 5)
                                        : "  " + Fmt_F(c.X, 12, 5) + "  " + Fmt_F(c.Y, 12, 5);
    if (w == LTCX_UI::No_Window)
        w = Text_Window(s, background ? "Selected background points" : "Selected points:", 0.75, background ? 0 : 0.02,
                        0.25, 0.3);
    s.kit.Append_Line(w, line);
    if (st.prf_file_loaded && !st.wavelength.empty()) st.wavelength[std::size_t(p - 1)] = st.wavelength[0];
}

// The points of the last slot as a list.
void Take_List(const Session& s, int count, std::vector<float>& x, std::vector<float>& y) {
    const int p = s.st.nb_patterns;
    const std::vector<float>&X = Xs(s, p), &Y = Ys(s, p);
    // The count is raised to 0 before the cast, because a negative int would become a huge size.
    // The shorter row then limits the copy.
    const std::size_t n = std::min({std::size_t(std::max(0, count)), X.size(), Y.size()});
    x.assign(X.begin(), X.begin() + std::ptrdiff_t(n));
    y.assign(Y.begin(), Y.begin() + std::ptrdiff_t(n));
}

// Runs once for each mouse event and reads it from the mouse state. Both tools share the path and
// differ in their flags, counters and target lists.
void Points_Tool(Session& s, Tool tool) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    const bool background = tool == Tool::Background;
    // The mode stays on until the right click, whatever redraws come.
    (background ? g.background_mode : g.select_points_mode) = true;
    g.x_range_plot = st.Xmax - st.Xmin, g.y_range_plot = st.Ymax - st.Ymin;
    switch (m.event.code) {
        case Mouse_Left_Click: Add_Point(s, tool); break;
        case Mouse_Right_Click:
            if (background) {
                g.draw_last_pattern_only = g.background_mode = g.focus_active = false;
                Take_List(s, m.nb_background_points, m.background_X, m.background_Y);
                // The number comes from the list taken, not from the click counter, so it agrees
                // with the coordinates even if fewer were stored than clicked.
                st.nb_backgr = int(m.background_X.size());
                general_status_bar(s);
                init_grad(s);
            } else {
                g.draw_last_pattern_only_2 = g.select_points_mode = false;
                Take_List(s, m.nb_selected_points, m.select_point_X, m.select_point_Y);
                st.nb_selected = int(m.select_point_X.size());
                s.kit.Set_Menu_Enabled(801, true);
                general_status_bar(s);
            }
            Enable_Point_Items(s);
            // The tool counts as ended before the status bar and the plot are redrawn, so those
            // calls find the mode already cleared.
            st.point_mode = 0;
            set_status_bar(s);
            dessin(s);
            break;
        case Mouse_Move: affichage_coordonnees(s, m.event.x, m.event.y); break;
        default: break;
    }
}

}  // namespace

void mouse_background(Session& s) { Points_Tool(s, Tool::Background); }
void selected_points_proc(Session& s) { Points_Tool(s, Tool::Selected); }

// Left clicks work in pairs: the first keeps the start index, the second runs the integration and
// sets the counter back, so a third click begins a new pair. The right click leaves the mode and
// restores the full data range.
void integration_proc(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    g.integration_mode = true;
    switch (m.event.code) {
        case Mouse_Left_Click: {
            const Click c = Click_At(s, m.event);
            if (!c.inside) return;
            const int n = ++m.nb_selected_points;
            // Unlike Add_Point, nb_patterns stays as it is. The limits live in the slot behind the
            // counted patterns, which calc_curve switches on below.
            const int p = st.nb_patterns + 1;
            Fit_Slot(st, p);
            // The limit stands on the first point of the current pattern
            // beyond the click.
            int index = 0;
            determine_indice(s, float(c.X), index);
            const int cur = std::max(1, st.current_pattern);
            const std::vector<float>& data = Xs(s, cur);
            // The index counts from 1, so 120 reads entry 119. An index outside the data leaves
            // the limit at the click's own X.
            const float x = index >= 1 && index <= int(data.size()) ? data[std::size_t(index - 1)] : float(c.X);
            std::vector<float>&X = st.X_Of(p), &Y = st.Y_Of(p);
            X.resize(std::size_t(n)), Y.resize(std::size_t(n));
            X[std::size_t(n - 1)] = x, Y[std::size_t(n - 1)] = float(c.Y);
            st.calc_curve = true;
            st.trace_pattern[std::size_t(p - 1)] = true;
            st.data_file[std::size_t(p - 1)].file_name = "integration_limits";
            Pattern_Features& rec = st.pattern[std::size_t(p - 1)];
            if (!g.user_markers) rec.marker = 5, rec.size = 2.5f;
            if (!g.user_colors) rec.color = Red;
            rec.style = 1;
            s.kit.Redraw_Window(LTCX_UI::Main_Window);
            if (n == 1) {
                // The start is kept one below its index and the end is passed unchanged: clicks at
                // 101 and 250 send "100 250".
                m.integration_start = index - 1;
            } else {
                // With the counter at 0 the next click resizes the slot to one point, which
                // removes both old limits from the plot.
                m.nb_selected_points = 0;
                Call(s, "calcul_integration", std::to_string(m.integration_start) + " " + std::to_string(index));
            }
            break;
        }
        case Mouse_Right_Click:
            st.Xmin = st.data_xmin, st.Xmax = st.data_xmax, st.Ymin = st.data_ymin, st.Ymax = st.data_ymax;
            g.zoom_active = g.select_points_mode = g.integration_mode = false;
            // The coordinates stay in slot N + 1, but without this flag the slot is no longer
            // counted as a curve.
            st.calc_curve = false;
            st.mouse_mode = 0;
            m.nb_selected_points = 0;
            general_status_bar(s);
            set_status_bar(s);
            dessin(s);
            break;
        case Mouse_Move: affichage_coordonnees(s, m.event.x, m.event.y); break;
        default: break;
    }
}

}  // namespace Spectrel
