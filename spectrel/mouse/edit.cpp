// The add and remove tools of the point lists: the peak list of the
// automatic search, the selected points and the background points. Left
// clicks collect points in the slot after the loaded patterns; the right
// click merges them into the list (or drops them from it) and redraws.
#include <algorithm>
#include <numeric>

#include "math/fixed_format.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

using namespace Draw;

namespace {

// Written over the x of a point taken away. It lies below the -1.9e20 threshold that the loops of
// remove_peaks_proc test against, so a marked point fails the test while its slot and its y stay
// in place.
constexpr float Removed = -2.0e20f;
constexpr int Red = 255;

enum class List { None, Peaks, Selected, Background };

// The peak display wins when both flags are set, and peaks_from_search then picks between the two
// point kinds. With neither flag the answer is None, and the tools below work on the pattern
// alone.
List Edited_List(const Spectrel_Params& st) {
    if (st.peaks_shown) return st.peaks_from_search ? List::Peaks : List::Selected;
    if (st.backgr_shown) return List::Background;
    return List::None;
}

// Pattern numbers count from 1. The target is slot 5 when qtf_loaded is set, otherwise the last
// loaded pattern.
int Add_Pattern(const Session& s) { return s.st.qtf_loaded ? 5 : s.st.nb_patterns; }
int Remove_Pattern(const Session& s) {
    const Spectrel_Params& st = s.st;
    return st.prf_file_loaded || st.jana_prf_loaded || st.qtf_loaded ? 5 : 2;
}

// p counts from 1, so pattern 3 is element 2. A short vector is grown to p records first, which
// can move the records: a reference from an earlier call is good only as long as no later call
// asks for a higher p.
Pattern_Features& Record(Spectrel_Params& st, int p) {
    if (int(st.pattern.size()) < p) st.pattern.resize(std::size_t(p));
    return st.pattern[std::size_t(p - 1)];
}

// The collecting slot N + 1 with one more point.
void Collect(Session& s, float x, float y) {
    Spectrel_Params& st = s.st;
    Mouse_State& m = s.plot.mouse;
    const int c = st.nb_patterns + 1;
    // Both vectors are written at index c - 1 further down and may still have only the length of
    // the loaded patterns.
    if (int(st.trace_pattern.size()) < c) st.trace_pattern.resize(std::size_t(c), false);
    if (int(st.data_file.size()) < c) st.data_file.resize(std::size_t(c));
    st.calc_curve = true;
    // The counter fixes the slot's length. End_Tool sets it back to 0, so the first point of a new
    // round gives k = 1 and the resize cuts off whatever the previous round left there.
    // nb_patterns is not raised, so the slot stays outside the loaded patterns.
    const int k = ++m.nb_edited_points;
    std::vector<float>&X = st.X_Of(c), &Y = st.Y_Of(c);
    X.resize(std::size_t(k)), Y.resize(std::size_t(k));
    X[std::size_t(k - 1)] = x, Y[std::size_t(k - 1)] = y;
    st.data_file[std::size_t(c - 1)].file_name = "_";
    st.trace_pattern[std::size_t(c - 1)] = true;
}

void Show_List(Session& s, List list, int n) {
    if (list == List::Background) write_background_window(s, n);
    if (list == List::Selected) write_selected_points_window(s, n);
    if (list == List::Peaks) write_peaks_window(s, n);
}

// The list as positions and values (and backgrounds for the peaks).
struct Columns {
    std::vector<float> x, y, background;
};
// Returns copies, so callers can change them and nothing reaches the session before Put. The
// background column is filled for the peaks only, and None gives three empty columns.
Columns Take(const Session& s, List list) {
    const Mouse_State& m = s.plot.mouse;
    Columns c;
    if (list == List::Peaks)
        for (const auto& p : s.st.peak_list) c.x.push_back(p.position), c.y.push_back(p.intensity), c.background.push_back(p.background);
    if (list == List::Selected) c.x = m.select_point_X, c.y = m.select_point_Y;
    if (list == List::Background) c.x = m.background_X, c.y = m.background_Y;
    return c;
}
// Sorts c in place and stores it in the chosen list together with that list's counter. With None
// nothing is stored, and the call serves as a plain sort for the pattern's own points.
void Put(Session& s, List list, Columns& c) {
    Mouse_State& m = s.plot.mouse;
    // In increasing position, each value and background with its position.
    std::vector<std::size_t> order(c.x.size());
    // Indexes are sorted instead of values so that the columns move together: x = 3, 1, 2 gives
    // the order 1, 2, 0 and every column is read in that order. The sort is stable, so points at
    // equal positions keep the order in which they were appended.
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return c.x[a] < c.x[b]; });
    Columns sorted;
    for (std::size_t i : order) {
        sorted.x.push_back(c.x[i]), sorted.y.push_back(c.y[i]);
        if (i < c.background.size()) sorted.background.push_back(c.background[i]);
    }
    // c is the caller's object: both tools read the sorted columns back from it after the call.
    c = sorted;
    if (list == List::Peaks) {
        s.st.peak_list.resize(c.x.size());
        for (std::size_t i = 0; i < c.x.size(); ++i)
            s.st.peak_list[i] = {c.x[i], c.y[i], i < c.background.size() ? c.background[i] : 0.0f};
        s.st.nb_peaks = int(c.x.size());
    }
    if (list == List::Selected) m.select_point_X = c.x, m.select_point_Y = c.y, s.st.nb_selected = int(c.x.size());
    if (list == List::Background) m.background_X = c.x, m.background_Y = c.y, s.st.nb_backgr = int(c.x.size());
}

// Peak j (from 0) of the fitter's parameter table: its position and
// intensity, the intensity refined.
void Fitter_Peak(Session& s, int j, double x, double y) {
    Call(s, "fitter_put_peak", std::to_string(j) + " " + transf_variable_text_formate(float(x)) + " " + transf_variable_text_formate(float(y)));
}

// The modes, the curve flag and the point counter are cleared before the status bars and the plot
// are redone, so these already see the finished state. Collect relies on the zeroed counter for
// the next round.
void End_Tool(Session& s) {
    Plot_State& g = s.plot;
    g.add_peaks_mode = g.remove_peaks_mode = false;
    s.st.point_mode = 0;
    s.st.calc_curve = false;
    g.mouse.nb_edited_points = 0;
    general_status_bar(s);
    set_status_bar(s);
    dessin(s);
}

}  // namespace

// Runs once per mouse event, with everything that lasts between clicks kept in the session. Left
// clicks touch only slot N + 1; pattern L and the list change at the right click.
void add_peaks_proc(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    g.add_peaks_mode = true;
    const List list = Edited_List(st);
    const int L = Add_Pattern(s), N = st.nb_patterns;
    switch (m.event.code) {
        case Mouse_Left_Click: {
            const double X = *get_position_curseur(s, "X", m.event.x), Y = *get_position_curseur(s, "Y", m.event.y);
            // A click outside the plot frame leaves before any counter changes, and the tool stays
            // on.
            if (X < g.x_origin || X > g.x_end || Y < g.y_origin || Y > g.y_end) return;
            // The count before the increment is the index of the new peak, since the table counts
            // from 0: with 3 peaks at 0 to 2, the new one goes to 3.
            if (st.peaks_shown) Fitter_Peak(s, st.nb_peaks, X, Y);
            ++st.nb_peaks;
            if (!st.file_read_ok) return;
            Collect(s, float(X), float(Y));
            Pattern_Features& c = Record(st, N + 1);
            const Pattern_Features l = Record(st, L);
            // The new points look like pattern L but in red. The style is 0 for background points,
            // 4 for peaks and selected points, and L's own when no list is shown.
            c = {Red, l.marker, l.size, list == List::Background ? 0 : list == List::None ? l.style : 4, l.pen_width};
            // A QTF record replaces colour, marker, size and pen width; the style chosen above
            // stays.
            if (st.qtf_loaded && std::size_t(L) <= st.QTF_pattern.size()) {
                const Pattern_Features q = st.QTF_pattern[std::size_t(L - 1)];
                c.color = q.color, c.marker = q.marker, c.size = q.size, c.pen_width = q.pen_width;
            }
            s.kit.Redraw_Window(LTCX_UI::Main_Window);
            if (m.background_points_window != LTCX_UI::No_Window)
                s.kit.Append_Line(m.background_points_window,
                                  " " + LTCX_Format::Fmt_I(m.nb_edited_points, 6) + "  " + LTCX_Format::Fmt_F(X, 12, 5) +
                                      "  " + LTCX_Format::Fmt_F(Y, 12, 5));
            break;
        }
        case Mouse_Right_Click: {
            // With nothing collected the merge is skipped, but the tool still ends.
            const int k = m.nb_edited_points;
            if (k > 0) {
                // Copies, because the calls of X_Of and Y_Of for pattern L may move the vectors of
                // the other slots.
                const std::vector<float> cx = st.X_Of(N + 1), cy = st.Y_Of(N + 1);
                Columns c = Take(s, list);
                const int nL = Points(s, L);
                // Checked before anything is changed, so the merge is all or nothing: with a limit
                // of 100, 98 points and 3 new ones make 101 and none of the 3 is added.
                if (nL + k > st.Max_Points) {
                    Box(s, "! Too many points: " + std::to_string(nL + k) + " > Max_Points = " +
                               std::to_string(st.Max_Points) + ", the points are not added !",
                        "Spectrel message: ");
                } else if (list == List::Peaks && c.background.empty()) {
                    Box(s, "! No background level for the new peaks: the peak list is empty !", "Spectrel message: ");
                } else {
                    // A clicked peak has no background of its own and gets the mean of the
                    // existing ones: 10 and 20 give 15. It is taken before the loop appends to the
                    // column, and the branch above has ruled out a division by zero.
                    float mean = 0;
                    if (list == List::Peaks)
                        mean = std::accumulate(c.background.begin(), c.background.end(), 0.0f) / float(c.background.size());
                    std::vector<float>&X = st.X_Of(L), &Y = st.Y_Of(L);
                    Columns shown{X, Y, {}};
                    for (int j = 0; j < k; ++j) {
                        shown.x.push_back(cx[std::size_t(j)]), shown.y.push_back(cy[std::size_t(j)]);
                        if (list != List::None) {
                            c.x.push_back(cx[std::size_t(j)]), c.y.push_back(cy[std::size_t(j)]);
                            if (list == List::Peaks) c.background.push_back(mean);
                        }
                    }
                    // What was appended is what is sorted: the list pattern
                    // and the list in increasing position.
                    Put(s, List::None, shown);
                    X = shown.x, Y = shown.y;
                    if (list != List::None) {
                        Put(s, list, c);
                        Show_List(s, list, int(c.x.size()));
                    }
                }
            }
            // The peaks are those of the list pattern, merged or not.
            st.nb_peaks = Points(s, L);
            m.nb_selected_points = Points(s, N);
            End_Tool(s);
            break;
        }
        case Mouse_Move: affichage_coordonnees(s, m.event.x, m.event.y); break;
        default: break;
    }
}

// Removal takes two steps. A left click only marks points in pattern L and copies them to slot N +
// 1; the right click then rebuilds the pattern and the list without them.
void remove_peaks_proc(Session& s) {
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    g.remove_peaks_mode = true;
    const List list = Edited_List(st);
    const int L = Remove_Pattern(s), N = st.nb_patterns;
    switch (m.event.code) {
        case Mouse_Left_Click: {
            if (!st.file_read_ok) return;
            // The collecting slot first: making it may move the other slots' vectors.
            st.X_Of(N + 1), st.Y_Of(N + 1);
            std::vector<float>&X = st.X_Of(L), &Y = st.Y_Of(L);
            bool any = false;
            for (std::size_t i = 0; i < X.size(); ++i) {
                // Marked points are passed over first, so none is collected twice. The distance is
                // measured along x alone, in window portions, so the height of the click does not
                // matter and one click can take several close points.
                if (!(X[i] > -1.9e20f) || std::abs(m.event.x - To_X(g, X[i])) >= g.mouse_tolerance_x) continue;
                // Must come before the marking, which overwrites the position being copied.
                Collect(s, X[i], Y[i]);
                X[i] = Removed;
                any = true;
            }
            // A click that hit nothing leaves the records and the picture as they were.
            if (!any) return;
            const Pattern_Features l = Record(st, L);
            Pattern_Features& c = Record(st, N + 1);
            // Painted over in the plot's background colour.
            c = {int(LTCX_UI::RGB_Number(st.plot_background)), l.marker, l.size,
                 list == List::Background ? 0 : list == List::None ? l.style : 4, l.pen_width};
            s.kit.Redraw_Window(LTCX_UI::Main_Window);
            break;
        }
        case Mouse_Right_Click: {
            std::vector<float>&X = st.X_Of(L), &Y = st.Y_Of(L);
            // The removed points leave the list pattern and the list.
            Columns kept;
            // Matched by exact position below. With 10, marked, 30 in the pattern and 10, 20, 30
            // in the list with backgrounds 1, 2, 3, listed becomes 10 and 30 with backgrounds 1
            // and 3.
            const Columns old = Take(s, list);
            Columns listed;
            for (std::size_t i = 0; i < X.size(); ++i) {
                if (!(X[i] > -1.9e20f)) continue;
                kept.x.push_back(X[i]), kept.y.push_back(i < Y.size() ? Y[i] : 0);
                // The list entry at the same position keeps its background.
                const auto at = std::find(old.x.begin(), old.x.end(), X[i]);
                if (at != old.x.end()) {
                    const std::size_t j = std::size_t(at - old.x.begin());
                    // The value comes from the list entry, not from the pattern. A pattern point
                    // without an entry stays in kept but adds nothing to the list.
                    listed.x.push_back(old.x[j]), listed.y.push_back(old.y[j]);
                    if (j < old.background.size()) listed.background.push_back(old.background[j]);
                }
            }
            const int k = int(kept.x.size());
            if (k > 0) {
                Put(s, List::None, kept);
                X = kept.x, Y = kept.y;
                Pattern_Features& r = Record(st, L);
                if (list == List::Background) r.marker = 5;
                if (list == List::Peaks || list == List::Selected) r = {Red, 1, 0.0f, 4, r.pen_width};
                if (list != List::None) {
                    Put(s, list, listed);
                    Show_List(s, list, int(listed.x.size()));
                }
                // The fitter's peaks are the ones left, in the list's order.
                if (st.peaks_shown)
                    for (int j = 0; j < k; ++j) Fitter_Peak(s, j, kept.x[std::size_t(j)], kept.y[std::size_t(j)]);
                st.nb_peaks = k;
            } else {
                // The emptied list pattern is dropped with its list.
                X.clear(), Y.clear();
                // Storing empty columns clears the list and sets its counter to 0. Put takes a
                // reference it can write to, hence the named variable.
                Columns none;
                if (list != List::None) Put(s, list, none);
                for (int id : {113, 417, 418, 419}) s.kit.Set_Menu_Enabled(id, false);
                st.nb_patterns = std::max(0, st.nb_patterns - 1);
                st.nb_plotted = std::max(0, st.nb_plotted - 1);
            }
            m.nb_selected_points = k;
            End_Tool(s);
            break;
        }
        case Mouse_Move: affichage_coordonnees(s, m.event.x, m.event.y); break;
        default: break;
    }
}

}  // namespace Spectrel
