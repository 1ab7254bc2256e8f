// The windows of the point lists: background points, the peaks of the
// automatic search and the selected points.
#include "math/fixed_format.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// In peak list mode this returns before the close, so a background window already open keeps its
// contents. Otherwise the window is replaced, not added to.
void write_background_window(Session& s, int n) {
    Mouse_State& m = s.plot.mouse;
    if (s.plot.peak_list_mode) return;
    Close_Text_Window(s, m.background_window);
    m.background_window = Text_Window(s, "Background points:", 0.6, 0.05, 0.4, 0.3);
    s.kit.Append_Line(m.background_window, " ");
    s.kit.Append_Line(m.background_window, "!         background_position   background_value");
    // The rows stop at n or at the end of background_X, whichever comes first. background_Y is
    // read with the same index and must be at least as long.
    for (int j = 1; j <= n && std::size_t(j) <= m.background_X.size(); ++j)
        s.kit.Append_Line(m.background_window, "  " + Fmt_I(j, 3) + "  " + Fmt_F(m.background_X[std::size_t(j - 1)], 12, 5) +
                                                   "  " + Fmt_F(m.background_Y[std::size_t(j - 1)], 12, 5));
    // The count kept is the n of the caller, not the number of rows written.
    m.nb_background_points = n;
}

// An open window is reused and never cleared here: the results of a further search go below the
// earlier ones, parted by the blank line.
void write_peaks_window(Session& s, int n) {
    Mouse_State& m = s.plot.mouse;
    const auto& peaks = s.st.peak_list;
    if (m.peaks_window == LTCX_UI::No_Window) m.peaks_window = Text_Window(s, "Automatic peaks search results:", 0.6, 0.05, 0.4, 0.3);
    s.kit.Append_Line(m.peaks_window, " ");
    s.kit.Append_Line(m.peaks_window, "! peak    peak_position   peak_intensity   background");
    for (int j = 1; j <= n && std::size_t(j) <= peaks.size(); ++j) {
        const Spectrel_Params::Peak& p = peaks[std::size_t(j - 1)];
        s.kit.Append_Line(m.peaks_window, "  " + Fmt_I(j, 3) + "  " + Fmt_F(p.position, 12, 5) + "  " +
                                              Fmt_F(p.intensity, 12, 5) + "  " + Fmt_F(p.background, 12, 5));
    }
}

// The title belongs to whichever of the two lists opened the window first; the other only appends
// its own heading and rows. select_point_Y must be as long as the part of select_point_X that is
// listed.
void write_selected_points_window(Session& s, int n) {
    Mouse_State& m = s.plot.mouse;
    // The selected points share the peaks' window.
    if (m.peaks_window == LTCX_UI::No_Window) m.peaks_window = Text_Window(s, "Points selection:", 0.6, 0.05, 0.4, 0.3);
    s.kit.Append_Line(m.peaks_window, " ");
    s.kit.Append_Line(m.peaks_window, "! peak    peak_position   peak_intensity");
    for (int j = 1; j <= n && std::size_t(j) <= m.select_point_X.size(); ++j)
        s.kit.Append_Line(m.peaks_window, "  " + Fmt_I(j, 3) + "  " + Fmt_F(m.select_point_X[std::size_t(j - 1)], 12, 5) +
                                              "  " + Fmt_F(m.select_point_Y[std::size_t(j - 1)], 12, 5));
}

}  // namespace Spectrel
