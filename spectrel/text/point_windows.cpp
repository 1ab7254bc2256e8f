// The windows of the point lists: background points, the peaks of the
// automatic search and the selected points.
#include "math/fixed_format.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

LTCX_UI::Window_Id List_Window(Session& s, const char* title) {
    const LTCX_UI::Pixel_Size screen = s.kit.Screen_Size();
    const LTCX_UI::Child_Window_Spec spec{title, int(0.4 * screen.width), int(0.3 * screen.height),
                                          int(0.6 * screen.width), int(0.05 * screen.height)};
    const LTCX_UI::Window_Id w = s.kit.Open_Child_Window(spec);
    s.kit.Open_Text_Pane(w);
    return w;
}

}  // namespace

void write_background_window(Session& s, int n) {
    Mouse_State& m = s.plot.mouse;
    if (s.plot.peak_list_mode) return;
    if (m.background_window != LTCX_UI::No_Window) s.kit.Close_Child_Window(m.background_window);
    m.background_window = List_Window(s, "Background points:");
    s.kit.Append_Line(m.background_window, " ");
    s.kit.Append_Line(m.background_window, "!         background_position   background_value");
    for (int j = 1; j <= n && std::size_t(j) <= m.background_X.size(); ++j)
        s.kit.Append_Line(m.background_window, "  " + Fmt_I(j, 3) + "  " + Fmt_F(m.background_X[std::size_t(j - 1)], 12, 5) +
                                                   "  " + Fmt_F(m.background_Y[std::size_t(j - 1)], 12, 5));
    m.nb_background_points = n;
}

void write_peaks_window(Session& s, int n) {
    Mouse_State& m = s.plot.mouse;
    const auto& peaks = s.st.peak_list;
    if (m.peaks_window == LTCX_UI::No_Window) m.peaks_window = List_Window(s, "Automatic peaks search results:");
    s.kit.Append_Line(m.peaks_window, " ");
    s.kit.Append_Line(m.peaks_window, "! peak    peak_position   peak_intensity   background");
    for (int j = 1; j <= n && std::size_t(j) <= peaks.size(); ++j) {
        const Spectrel_Params::Peak& p = peaks[std::size_t(j - 1)];
        s.kit.Append_Line(m.peaks_window, "  " + Fmt_I(j, 3) + "  " + Fmt_F(p.position, 12, 5) + "  " +
                                              Fmt_F(p.intensity, 12, 5) + "  " + Fmt_F(p.background, 12, 5));
    }
}

void write_selected_points_window(Session& s, int n) {
    Mouse_State& m = s.plot.mouse;
    // The selected points share the peaks' window.
    if (m.peaks_window == LTCX_UI::No_Window) m.peaks_window = List_Window(s, "Points selection:");
    s.kit.Append_Line(m.peaks_window, " ");
    s.kit.Append_Line(m.peaks_window, "! peak    peak_position   peak_intensity");
    for (int j = 1; j <= n && std::size_t(j) <= m.select_point_X.size(); ++j)
        s.kit.Append_Line(m.peaks_window, "  " + Fmt_I(j, 3) + "  " + Fmt_F(m.select_point_X[std::size_t(j - 1)], 12, 5) +
                                              "  " + Fmt_F(m.select_point_Y[std::size_t(j - 1)], 12, 5));
}

}  // namespace Spectrel
