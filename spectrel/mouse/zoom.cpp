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

// The error_code overload turns a missing or unreadable file into nullopt instead of an exception.
// The number is in the clock's own ticks and serves only for comparison with another result of
// this function.
std::optional<std::int64_t> File_Time(const std::string& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(std::filesystem::path(path), ec);
    if (ec) return std::nullopt;
    return std::int64_t(t.time_since_epoch().count());
}

bool One_Locked_Pattern(const Session& s) { return s.st.nb_plotted == 1 && s.st.locked_cursor; }

}  // namespace

// Runs on pointer moves over a loaded profile, so the usual case must be cheap: one query of the
// file time and out. True means that a new file was read completely and drawn.
bool Reload_Changed_Profile(Session& s) {
    Spectrel_Params& st = s.st;
    if (st.data_file.empty() || st.data_file[0].file_name.empty()) return false;
    const std::string path = st.data_file[0].file_name;
    const std::optional<std::int64_t> now = File_Time(path);
    Mouse_State& m = s.plot.mouse;
    // Any different time counts as a change, also an older one, as when an earlier copy of the
    // file is put back.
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
    // The pattern count was set to 0 before the read, so a reader that loads nothing is caught
    // even if both flags stay true.
    const bool complete = st.read_ok && st.file_read_ok && st.nb_patterns > 0;
    if (!complete) {
        st = kept;
        s.plot = kept_plot;
    }
    // This must follow the restore, which would bring back the old time and make every pointer
    // move read the file again. The time was taken before the read, so a write during it shows up
    // as a new change.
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
            // Window y grows downwards, so the bottom edge of the band gives the lower Y limit.
            double ymin = *get_position_curseur(s, "Y", e.bottom), ymax = *get_position_curseur(s, "Y", e.top);
            // Both axes of this plot share one range: X from 10 to 50 and Y from 20 to 80 become
            // 10 to 80 on each.
            if (st.single_crystal_prf && g.plot_f2obs_f2calc) {
                xmin = ymin = std::min(xmin, ymin);
                xmax = ymax = std::max(xmax, ymax);
            }
            test_min_max(st, xmin, xmax, ymin, ymax);
            st.Xmin = xmin, st.Xmax = xmax, st.Ymin = ymin, st.Ymax = ymax;
            g.zoom_active = true;
            // Graduations set by hand for the old range go back to automatic for the new one.
            g.x_grad_auto = g.y_grad_auto = true;
            g.x_grad_min_auto = g.x_grad_max_auto = g.y_grad_min_auto = g.y_grad_max_auto = true;
            dessin(s);
            break;
        }
        case Mouse_Right_Click:
            g.partial_redraw_prf = g.zoom_active = g.focus_active = false;
            // Has to precede the clear, since a filled menu is the sign that a list was put up.
            if (!m.pick_menu.empty()) s.kit.Show_Popup_List(LTCX_UI::Main_Window, {}, 0, 0, {});
            m.pick_menu.clear();
            init_grad(s);
            general_status_bar(s);
            if (Rietveld_File(s)) position_y3y4(s);
            dessin(s);
            break;
        case Mouse_Move: {
            if (!One_Locked_Pattern(s)) affichage_coordonnees(s, e.x, e.y);
            const double X = *get_position_curseur(s, "X", e.x);
            // Beyond the frame in X only the coordinate read-out is updated.
            if (X < g.x_origin || X > g.x_end) break;
            if (st.prf_file_loaded) {
                // Comes before the reflection search, so that the search works on the new data if
                // the file has changed.
                Reload_Changed_Profile(s);
                affichage_hkl(s, "move", e.x, e.y);
            }
            // Tested again instead of remembered from above, because the reload may have changed
            // the number of plotted patterns.
            if (One_Locked_Pattern(s)) locked_cursor_routine(s, e.x, e.y);
            break;
        }
        case Mouse_Left_Click: Pick_Points(s, e.x, e.y); break;
        default: break;
    }
}

// The copy comes first, as clearing the marks would leave no lines to copy.
void drag_proc(Session& s, LTCX_UI::Window_Id w) {
    s.kit.Copy_To_Clipboard(s.kit.Marked_Lines(w));
    s.kit.Clear_Marked_Lines(w);
}

void Dispatch_Mouse(Session& s, const LTCX_UI::Message& msg) {
    using LTCX_UI::Message_Type;
    using LTCX_UI::Mouse_Button;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    // Marked text is handled for any window, before the test that lets only the main window
    // through.
    if (msg.text_marked) return drag_proc(s, msg.window);
    if (msg.window != LTCX_UI::Main_Window || g.mouse_procedure.empty()) return;
    Mouse_Event e;
    e.x = msg.x, e.y = msg.y, e.shift = msg.shift, e.control = msg.control;
    const bool zoom_tool = g.mouse_procedure == "mouse_zoom";
    // A press is only noted. Whether it was a click or a drag is known at the release.
    if (msg.type == Message_Type::Mouse_Down && msg.button == Mouse_Button::Left) {
        m.left_down = true, m.down_x = msg.x, m.down_y = msg.y;
        return;
    }
    if (msg.type == Message_Type::Mouse_Up && msg.button == Mouse_Button::Left) {
        // A release without a noted press, such as one begun in another window, is dropped unless
        // the kit reports a drag.
        if (!m.left_down && !msg.dragged) return;
        m.left_down = false;
        // The kit drew the band of a drag and tells its start.
        if (msg.dragged && zoom_tool) {
            e.code = Mouse_Drag_End;
            // The corners are sorted, so the drag may run in any direction: from (300, 200) to
            // (100, 50) gives left 100, right 300, top 50 and bottom 200.
            e.left = std::min(msg.start_x, msg.x), e.right = std::max(msg.start_x, msg.x);
            e.top = std::min(msg.start_y, msg.y), e.bottom = std::max(msg.start_y, msg.y);
        } else {
            e.code = Mouse_Left_Click;
            // The click counts where the button went down. With the other tools a drag ends up
            // here too.
            e.x = m.down_x, e.y = m.down_y;
        }
    } else if (msg.type == Message_Type::Mouse_Down && msg.button == Mouse_Button::Right) {
        e.code = Mouse_Right_Click;
    } else if (msg.type == Message_Type::Mouse_Move) {
        e.code = Mouse_Move;
    } else {
        return;
    }
    // The procedures receive only the session, so the event must be stored before the call.
    m.event = e;
    Call(s, g.mouse_procedure);
}

void Install_Mouse_Routines(Session& s) {
    using Plain = void (*)(Session&);
    // The names are the keys that Dispatch_Mouse passes to Call, and "mouse_zoom" is also compared
    // there as text, so a rename has to be made in both places.
    for (const auto& [name, f] : {std::pair<const char*, Plain>{"mouse_zoom", mouse_zoom},
                                  {"mouse_background", mouse_background},
                                  {"selected_points_proc", selected_points_proc},
                                  {"integration_proc", integration_proc},
                                  {"add_peaks_proc", add_peaks_proc}, {"remove_peaks_proc", remove_peaks_proc}})
        s.routines[name] = [f = f](Session& ss, std::string_view) { f(ss); };
}

}  // namespace Spectrel
