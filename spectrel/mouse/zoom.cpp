// The zoom tool (the plot window's mouse procedure when no mode is on), the
// reload of a profile file another program rewrote, and the turning of the
// kit's mouse messages into the events of the installed procedure.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

using namespace Draw;

namespace {

std::optional<std::int64_t> File_Time(const std::string& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(std::filesystem::path(path), ec);
    if (ec) return std::nullopt;
    return std::int64_t(t.time_since_epoch().count());
}

bool One_Locked_Pattern(const Session& s) { return s.st.nb_plotted == 1 && s.st.locked_cursor; }

}  // namespace

bool Reload_Changed_Profile(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.data_file.empty() || st.data_file[0].file_name.empty()) return false;
    const std::string path = st.data_file[0].file_name;
    const std::optional<std::int64_t> now = File_Time(path);
    Mouse_State& m = s.plot.mouse;
    if (!now || *now == m.prf_file_time) return false;
    // The new file goes into fresh slots; the plot shown is put back unless
    // it read completely (a file caught half-written is tried again when
    // its time changes next).
    const Spectrel_Params kept = st;
    const Plot_State kept_plot = s.plot;
    st.nb_patterns = st.nb_plotted = 0;
    st.list_read = false;
    st.file_name = path;
    st.format_number = st.data_file[0].format != 0 ? st.data_file[0].format : 101;
    st.read_ok = st.file_read_ok = true;
    Call(s, "lecture_rietveld_file");
    const bool complete = st.read_ok && st.file_read_ok && st.nb_patterns > 0;
    if (!complete) {
        st = kept;
        s.plot = kept_plot;
    }
    s.plot.mouse.prf_file_time = *now;
    if (complete) dessin(s);
    return complete;
}

void mouse_zoom(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    const Mouse_Event& e = m.event;
    switch (e.code) {
        case Mouse_Drag_End: {
            double xmin = *get_position_curseur(s, "X", e.left), xmax = *get_position_curseur(s, "X", e.right);
            double ymin = *get_position_curseur(s, "Y", e.bottom), ymax = *get_position_curseur(s, "Y", e.top);
            if (st.single_crystal_prf && g.plot_f2obs_f2calc) {
                xmin = ymin = std::min(xmin, ymin);
                xmax = ymax = std::max(xmax, ymax);
            }
            test_min_max(st, xmin, xmax, ymin, ymax);
            st.Xmin = xmin, st.Xmax = xmax, st.Ymin = ymin, st.Ymax = ymax;
            g.zoom_active = true;
            g.x_grad_auto = g.y_grad_auto = true;
            g.x_grad_min_auto = g.x_grad_max_auto = g.y_grad_min_auto = g.y_grad_max_auto = true;
            dessin(s);
            break;
        }
        case Mouse_Right_Click:
            g.partial_redraw_prf = g.zoom_active = g.focus_active = false;
            m.pick_menu.clear();
            init_grad(s);
            general_status_bar(s);
            if (Rietveld_File(s)) position_y3y4(s);
            dessin(s);
            break;
        case Mouse_Move: {
            if (!One_Locked_Pattern(s)) affichage_coordonnees(s, e.x, e.y);
            const double X = *get_position_curseur(s, "X", e.x);
            if (X < g.x_origin || X > g.x_end) break;
            if (st.prf_file_loaded) {
                Reload_Changed_Profile(s);
                affichage_hkl(s, "move", e.x, e.y);
            }
            if (One_Locked_Pattern(s)) locked_cursor_routine(s, e.x, e.y);
            break;
        }
        case Mouse_Left_Click: Pick_Points(s, e.x, e.y); break;
        default: break;
    }
}

namespace {

// The rubber band of a zoom drag: an outline drawn in exclusive-or over the
// plot, so drawing it again takes it away.
void Band(Session& s, double x1, double y1, double x2, double y2) {
    Begin_Transient(s);
    s.kit.Set_Exclusive_Or(true);
    s.kit.Set_Colour({255, 255, 255});
    s.kit.Set_Line_Style({});
    s.kit.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    s.kit.Rectangle(std::min(x1, x2), std::max(y1, y2), std::max(x1, x2), std::min(y1, y2));
    s.kit.Set_Exclusive_Or(false);
}
void Take_Band_Away(Session& s) {
    Mouse_State& m = s.plot.mouse;
    if (m.band_shown) Band(s, m.down_x, m.down_y, m.band_x, m.band_y);
    m.band_shown = false;
}

}  // namespace

void Dispatch_Mouse(Session& s, const LTCX_UI::Message& msg) {
    using LTCX_UI::Message_Type;
    using LTCX_UI::Mouse_Button;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    if (msg.window != LTCX_UI::Main_Window || g.mouse_procedure.empty()) return;
    Mouse_Event e;
    e.x = msg.x, e.y = msg.y, e.shift = msg.shift, e.control = msg.control;
    const bool zoom_tool = g.mouse_procedure == "mouse_zoom";
    if (msg.type == Message_Type::Mouse_Down && msg.button == Mouse_Button::Left) {
        m.left_down = true, m.down_x = msg.x, m.down_y = msg.y;
        return;
    }
    if (msg.type == Message_Type::Mouse_Up && msg.button == Mouse_Button::Left) {
        if (!m.left_down) return;
        m.left_down = false;
        Take_Band_Away(s);
        // A release two pixels or more from the press ends a rectangle.
        const double w = std::max(1, g.target.width), h = std::max(1, g.target.height);
        const bool dragged = std::abs(msg.x - m.down_x) * w >= 2 || std::abs(msg.y - m.down_y) * h >= 2;
        if (dragged && zoom_tool) {
            e.code = Mouse_Drag_End;
            e.left = std::min(m.down_x, msg.x), e.right = std::max(m.down_x, msg.x);
            e.top = std::min(m.down_y, msg.y), e.bottom = std::max(m.down_y, msg.y);
        } else {
            e.code = Mouse_Left_Click;
            e.x = m.down_x, e.y = m.down_y;
        }
    } else if (msg.type == Message_Type::Mouse_Down && msg.button == Mouse_Button::Right) {
        e.code = Mouse_Right_Click;
    } else if (msg.type == Message_Type::Mouse_Move) {
        e.code = Mouse_Move;
        if (m.left_down && zoom_tool) {
            Take_Band_Away(s);
            Band(s, m.down_x, m.down_y, msg.x, msg.y);
            m.band_shown = true, m.band_x = msg.x, m.band_y = msg.y;
        }
    } else {
        return;
    }
    m.event = e;
    Call(s, g.mouse_procedure);
}

void Install_Mouse_Routines(Session& s) {
    using Plain = void (*)(Session&);
    for (const auto& [name, f] : {std::pair<const char*, Plain>{"mouse_zoom", mouse_zoom},
                                  {"mouse_background", mouse_background},
                                  {"selected_points_proc", selected_points_proc},
                                  {"integration_proc", integration_proc},
                                  {"add_peaks_proc", add_peaks_proc}, {"remove_peaks_proc", remove_peaks_proc}})
        s.routines[name] = [f](Session& ss, std::string_view) { f(ss); };
}

}  // namespace Spectrel
