// Scaling the chosen profiles along x or y about the origin by a drag from
// a reference to a new value, and offsetting them by a drag, each confirmed
// in a question box. The arrow and marker lines are drawn exclusive-or.
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/analysis.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Message_Type;
using LTCX_UI::Mouse_Button;
using LTCX_UI::Point;

// Decides in End_Redraw between drawing the plot and reporting a fault.
bool Two_D(const std::string& m) { return m == "single" || m == "multi" || m == "multi_log"; }

// Conversions between plot and graphics units depend on this setup in the kit, so it has to come
// before them; the units are those of the view as drawn.
void Plot_Frame(Kit& kit, const Plot_State& p) {
    kit.Select_Window(LTCX_UI::Main_Window);
    kit.Set_Plot_Area(p.Frame_X1, p.Frame_X2, p.Frame_Y1, p.Frame_Y2);
    const Limits& v = p.Graph_Window;
    kit.Set_Plot_Units(v.xmin, v.xmax, v.ymin, v.ymax);
}

Point Plot_Of(Kit& kit, const Plot_State& p, Point g) {
    Plot_Frame(kit, p);
    return kit.Graphics_To_Plot(g.x, g.y);
}

// The edges of the view count as inside, so an end clamped onto one is still in the zone.
bool Inside(const Plot_State& p, Point q) {
    const Limits& v = p.Graph_Window;
    return v.xmin <= q.x && q.x <= v.xmax && v.ymin <= q.y && q.y <= v.ymax;
}

// A null prompt leaves the first status field as it is, for a caller with no text of its own;
// outside the view the warning replaces the prompt and the coordinates are blanked.
void Read_Out(Kit& kit, Point q, bool inside, const char* prompt) {
    if (!inside) {
        kit.Set_Status_Text(1, "Warning, out of plotting zone.");
        kit.Set_Status_Text(3, " ");
        kit.Set_Status_Text(4, " ");
        return;
    }
    if (prompt) kit.Set_Status_Text(1, prompt);
    kit.Set_Status_Text(3, Trim_Right(" X= " + LTCX_Format::Fmt_F(q.x, 12, 4)));
    kit.Set_Status_Text(4, Trim_Right(" Y= " + LTCX_Format::Fmt_F(q.y, 12, 1)));
}

// Starts from a default Line_Style, so the call resets the other line settings along with the
// pattern.
void Dashed(Kit& kit, bool dashed) {
    LTCX_UI::Line_Style ls;
    ls.pattern = dashed ? LTCX_UI::Line_Pattern::Dashed : LTCX_UI::Line_Pattern::Solid;
    kit.Set_Line_Style(ls);
}

// The marker through a graphics point: vertical for x, horizontal for y.
void Marker(Kit& kit, const Plot_State& p, Point g, bool on_x) {
    if (on_x)
        kit.Line(g.x, p.Frame_Y1 * p.Window_Units_Y, g.x, p.Frame_Y2 * p.Window_Units_Y);
    else
        kit.Line(p.Frame_X1 * p.Window_Units_X, g.y, p.Frame_X2 * p.Window_Units_X, g.y);
}

// Takes graphics points, as the drag keeps them, and converts them because Plot_Arrow is given
// plot units. Drawing the same two points again under exclusive-or erases the arrow.
void Arrow(Kit& kit, const Plot_State& p, Point a, Point b) {
    const Point pa = Plot_Of(kit, p, a), pb = Plot_Of(kit, p, b);
    kit.Plot_Arrow(pa.x, pa.y, pb.x, pb.y);
}

std::string Real_Text(double v) { return Trim(LTCX_Format::Fmt_G(v, 16, 7)); }

bool Confirm(Kit& kit, std::string text) {
    // A long list of profile names is cut at 500 characters in the box; the operation still covers
    // all the selected profiles.
    if (text.size() > 500) text.resize(500);
    LTCX_UI::Message_Box box{text, "Confirmation", LTCX_UI::Buttons::Ok_Cancel, LTCX_UI::Icon::Question, 1};
    return kit.Show_Message_Box(box) == LTCX_UI::Answer::Ok;
}

void End_Redraw(Kit& kit, S_State& s) {
    if (Two_D(s.plot.Plot_Mode))
        Plot_Graph(kit, s);
    else
        Report_Fault(kit, s, "Fault /spxg_win_root/MouseMovement_OffsetAlign/029 mode invalid for this subroutine");
}

// Takes two presses. The first press and release accept a reference (Ref_Selected), the second
// press starts a drag whose release gives the factor. That factor is taken from where the second
// press was made, not the first, because Start is set anew at each press. on_x picks the axis
// through along and across.
void Mouse_Scaling(Kit& kit, S_State& s, const std::vector<int>& sel, bool on_x) {
    Plot_State& p = s.plot;
    auto& st = p.scaling;
    const LTCX_UI::Message& m = s.Msg;
    const Point g{m.x, m.y};
    const Point q = Plot_Of(kit, p, g);
    const bool inside = Inside(p, q);
    const char* pivot = on_x ? "Select pivot reference point to scaling X." : "Select pivot reference point to scaling Y.";
    const char* factor = on_x ? "Select multiply factor to scaling X." : "Select multiply factor to scaling Y.";
    auto along = [on_x](Point v) { return on_x ? v.x : v.y; };
    auto across = [on_x](Point v) { return on_x ? v.y : v.x; };
    auto normal = [&] {
        kit.Set_Exclusive_Or(false);
        Dashed(kit, false);
    };
    if (m.type == Message_Type::Mouse_Move) {
        st.In_Zone = inside;
        Read_Out(kit, q, inside, st.Ref_Selected ? factor : pivot);
        // Before a reference is accepted, or with no button held, there is no arrow on the screen
        // to move.
        if (!(st.Held && st.Ref_Selected)) return;
        // The arrow and the end marker go (drawn again) and come back at the new end.
        Plot_Frame(kit, p);
        Arrow(kit, p, st.Start, st.End);
        Marker(kit, p, st.End, on_x);
        Point e = q;
        const Limits& v = p.Graph_Window;
        // A cursor outside the view pulls the end to the nearest edge, so the arrow stays within
        // the plot along the scaled axis.
        if (on_x) e.x = std::clamp(e.x, v.xmin, v.xmax);
        else e.y = std::clamp(e.y, v.ymin, v.ymax);
        const double a = along(e);
        // The end may not pass 0 to the other side of the start, as that would give a negative
        // factor. From a start at 20, a cursor at -3 puts the end at 0, and a release there is
        // refused further down.
        if (st.Positive && a <= 0) {
            (on_x ? e.x : e.y) = 0;
            kit.Set_Status_Text(1, on_x ? "Warning, X final value can't be lower that X ref selected."
                                        : "Warning, Y final value can't be lower that Y ref selected.");
        } else if (!st.Positive && a >= 0) {
            (on_x ? e.x : e.y) = 0;
            kit.Set_Status_Text(1, on_x ? "Warning, X final value can't be upper that X ref selected."
                                        : "Warning, Y final value can't be upper that Y ref selected.");
        }
        Plot_Frame(kit, p);
        Point eg = kit.Plot_To_Graphics(e.x, e.y);
        // The other coordinate is taken from the start, which keeps the arrow parallel to the
        // scaled axis however the cursor wanders.
        if (on_x) eg.y = st.Start.y;
        else eg.x = st.Start.x;
        st.End = eg;
        Arrow(kit, p, st.Start, st.End);
        Marker(kit, p, st.End, on_x);
        return;
    }
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Right) {
        // Both flags are cleared, so the next scaling begins again with picking a reference.
        st.Held = st.Ref_Selected = false;
        p.MoveMode = 0;
        kit.Set_Status_Text(1, " ");
        kit.Report_Mouse(true, false, true);
        normal();
        return;
    }
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Left && inside) {
        kit.Report_Mouse(true, true, true);
        st.Held = true;
        st.Start = st.End = g;
        if (!st.Ref_Selected) {
            kit.Set_Status_Text(1, factor);
            return;
        }
        // The side of 0 the drag has to stay on. A start at exactly 0 counts as not positive and
        // is refused at the release.
        st.Positive = along(q) > 0;
        kit.Set_Colour(LTCX_UI::Colour{0, 0, 0});
        Dashed(kit, false);
        // Drawn before exclusive-or goes on, so this line stays at the start while the arrow and
        // the end marker move.
        Marker(kit, p, st.Start, on_x);
        kit.Set_Colour_By_Name("Yellow");
        kit.Set_Exclusive_Or(true);
        Dashed(kit, true);
        Arrow(kit, p, st.Start, st.End);
        Dashed(kit, false);
        // The end still equals the start, and the first move erases a marker at the end; this one
        // is there for it to cancel.
        Marker(kit, p, st.Start, on_x);
        return;
    }
    // A release outside the view is passed over with Held still set, so the drag goes on until a
    // release inside.
    if (m.type != Message_Type::Mouse_Up || m.button != Mouse_Button::Left || !inside || !st.Held) return;
    st.Held = false;
    kit.Report_Mouse(true, false, true);
    // The first release only settles the reference. MoveMode is left alone, so the next press
    // comes here again: with Ref_Selected set it starts the drag, otherwise it tries for the
    // reference once more.
    if (!st.Ref_Selected) {
        st.End = g;
        const Point a = Plot_Of(kit, p, st.Start), b = Plot_Of(kit, p, st.End);
        if (std::abs(across(a) - across(b)) <= 0.02) {
            kit.Set_Colour(LTCX_UI::Colour{0, 0, 0});
            Dashed(kit, true);
            Marker(kit, p, st.End, on_x);
            Dashed(kit, false);
            st.Ref_Selected = true;
        } else {
            Show_Error_Message(kit, s.messages, on_x ? "Error selecting X ref. Try again!" : "Error selecting Y ref. Try again!");
        }
        return;
    }
    kit.Set_Status_Text(1, " ");
    p.MoveMode = 0;
    st.Ref_Selected = false;
    // Exclusive-or goes off before the boxes and the redraw, which need plain drawing.
    normal();
    const double from = along(Plot_Of(kit, p, st.Start)), to = along(Plot_Of(kit, p, st.End));
    // A reference at 0 has no factor, and a factor 0 would put every point at 0
    // (0 as far as the trip through graphics units can tell).
    const Limits& v = p.Graph_Window;
    // The allowance grows with the view: for a range of 0 to 100 it is 1e-7. An end set to exactly
    // 0 was stored in graphics units and may come back slightly off.
    const double zero = 1e-9 * std::abs(on_x ? v.xmax - v.xmin : v.ymax - v.ymin);
    if (std::abs(from) <= zero || std::abs(to) <= zero) {
        Show_Error_Message(kit, s.messages,
                           std::abs(from) <= zero ? "A reference at 0 gives no scaling factor. Operation cancelled"
                                                  : "A scaling factor of 0 is not allowed. Operation cancelled");
        return End_Redraw(kit, s);
    }
    // From 20 to 25 gives 1.25, so by the equation in the box a point at 40 goes to 50. The sign
    // test during the drag and the zero test above keep the division defined.
    const double f = to / from;
    std::string text = std::string(on_x ? "The following profiles will be scaling at X according"
                                        : "The following profiles will be scaling at Y according") +
                       "\rto following equation: " + (on_x ? "X' = " : "Y' = ") + Real_Text(f) + (on_x ? "X " : "Y ") +
                       Real_Text(0) + "\r";
    Profile_Store& ps = s.store;
    // The selection may be shorter or longer than the list of profiles; the smaller count keeps
    // both in range. Flags count from 0 and profiles from 1, so sel[2] belongs to profile 3.
    const int n = std::min<int>(ps.nperfiles, int(sel.size()));
    for (int i = 1; i <= n; ++i)
        if (sel[std::size_t(i - 1)] == 1) text += Trim_Right(ps.Info(i).file_name) + "\r";
    if (Confirm(kit, text))
        for (int i = 1; i <= n; ++i)
            if (sel[std::size_t(i - 1)] == 1) Scale_Profile(ps.Data(i), ps.Info(i), on_x, 0, 1, f);
    // Runs after a cancel as well, when the profiles are unchanged.
    End_Redraw(kit, s);
}

}  // namespace

// Both axes run the same steps on the same p.scaling state; the last argument alone tells them
// apart.
void MouseMovement_ScalingX(Kit& kit, S_State& s) { Mouse_Scaling(kit, s, s.plot.Sel_Profiles, true); }
void MouseMovement_ScalingY(Kit& kit, S_State& s) { Mouse_Scaling(kit, s, s.plot.Sel_Profiles, false); }

// One drag with no reference step: the arrow's x and y lengths become the offsets. It uses Active
// where the scaling uses Held and Ref_Selected, but shares Start and End with it.
void MouseMovement_OffsetAlign(Kit& kit, S_State& s) {
    Plot_State& p = s.plot;
    auto& st = p.scaling;
    const LTCX_UI::Message& m = s.Msg;
    const Point g{m.x, m.y};
    const Point q = Plot_Of(kit, p, g);
    const bool inside = Inside(p, q);
    if (m.type == Message_Type::Mouse_Move) {
        st.In_Zone = inside;
        Read_Out(kit, q, inside, nullptr);
        if (!st.Active) return;
        Plot_Frame(kit, p);
        Arrow(kit, p, st.Start, st.End);
        const Limits& v = p.Graph_Window;
        Plot_Frame(kit, p);
        // Both coordinates are clamped to the view, so the arrow may point in any direction but
        // its end, and with it the offset, stays within the plot.
        st.End = kit.Plot_To_Graphics(std::clamp(q.x, v.xmin, v.xmax), std::clamp(q.y, v.ymin, v.ymax));
        Arrow(kit, p, st.Start, st.End);
        return;
    }
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Right) {
        st.Active = false;
        p.MoveMode = 0;
        kit.Report_Mouse(true, false, true);
        kit.Set_Exclusive_Or(false);
        return;
    }
    if (m.type == Message_Type::Mouse_Down && m.button == Mouse_Button::Left && inside) {
        kit.Report_Mouse(true, true, true);
        st.Active = true;
        kit.Set_Colour_By_Name("Yellow");
        st.Start = st.End = g;
        kit.Set_Exclusive_Or(true);
        Dashed(kit, true);
        // An arrow of no length, drawn so that the first move has one to erase.
        Arrow(kit, p, st.Start, st.End);
        return;
    }
    // Unlike the scaling, a release outside the view also ends the drag, as the end used is the
    // clamped one of the last move.
    if (m.type != Message_Type::Mouse_Up || m.button != Mouse_Button::Left || !st.Active) return;
    st.Active = false;
    p.MoveMode = 0;
    kit.Report_Mouse(true, false, true);
    Dashed(kit, false);
    kit.Set_Exclusive_Or(false);
    const Point a = Plot_Of(kit, p, st.Start), b = Plot_Of(kit, p, st.End);
    // A drag from (20, 100) to (25, 80) gives dx 5 and dy -20. A press and release without a move
    // gives 0 and 0, and the question is still asked.
    const double dx = b.x - a.x, dy = b.y - a.y;
    std::string text = "The following profiles will be shift to\rthe relative position: " + Real_Text(dx) + " , " +
                       Real_Text(dy) + "\r";
    Profile_Store& ps = s.store;
    const std::vector<int>& sel = p.Sel_Profiles;
    const int n = std::min<int>(ps.nperfiles, int(sel.size()));
    for (int i = 1; i <= n; ++i)
        if (sel[std::size_t(i - 1)] == 1) text += Trim_Right(ps.Info(i).file_name) + "\r";
    if (Confirm(kit, text))
        for (int i = 1; i <= n; ++i)
            if (sel[std::size_t(i - 1)] == 1) Offset_Profile(ps.Data(i), ps.Info(i), dx, dy);
    End_Redraw(kit, s);
}

}  // namespace Spectrel2006
