// Data coordinates and window portions both ways, the cursor read-out in
// the status bar and over the plot, and the locked cursor.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "math/fixed_format.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"

namespace Spectrel {

using namespace Draw;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;

std::optional<double> get_coord_pixel(const Session& s, std::string_view axis, double value) {
    const Plot_State& g = s.plot;
    if (axis == "X") return To_X(g, value);
    if (axis == "Y") return Clamp_Y(g, To_Y(g, value));
    return std::nullopt;
}

std::optional<double> get_position_curseur(const Session& s, std::string_view axis, double portion) {
    const Plot_State& g = s.plot;
    if (axis.empty()) return std::nullopt;
    if (axis[0] == 'X') return (portion - g.x_left_frame) / g.x_scale + g.x_origin;
    if (axis[0] == 'Y') return (g.y_bottom_frame - portion) / g.y_scale + g.y_origin;
    return std::nullopt;
}

Index_Range Sorted_Range(const std::vector<float>& v, double lo, double hi) {
    // Compared in double as the callers compare, so the ends match a scan.
    const auto first = std::lower_bound(v.begin(), v.end(), lo, [](float a, double b) { return double(a) < b; });
    const auto last = std::upper_bound(first, v.end(), hi, [](double b, float a) { return b < double(a); });
    return {std::size_t(first - v.begin()), std::size_t(last - v.begin())};
}

bool Ascending(Mouse_State& m, const std::vector<float>& v) {
    Mouse_State::Order_Cache& c = m.order;
    if (v.empty()) return true;
    if (c.data != v.data() || c.size != v.size() || c.front != v.front() || c.back != v.back())
        c = {v.data(), v.size(), v.front(), v.back(), std::is_sorted(v.begin(), v.end())};
    return c.ascending;
}

namespace {

std::string Padded(std::string t, std::size_t n) {
    t.resize(n, ' ');
    return t;
}
std::string Left(std::string t) {
    t.erase(0, t.find_first_not_of(' '));
    return t;
}
std::string Trimmed(std::string t) {
    t = Left(std::move(t));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// The intensity a plotted Y stands for, on the scales that transform it.
std::optional<double> Intensity(const Spectrel_Params& st, double y) {
    if (st.y_scale == Y_Scale::Log) return std::exp(y);
    if (st.y_scale == Y_Scale::Sqrt) return y * y;
    return std::nullopt;
}

bool Outside(const Plot_State& g, double X, double Y) {
    return X <= g.x_origin || X >= g.x_end || Y <= g.y_origin || Y >= g.y_end;
}

// Status items (from 1) of the read-out in the layout shown: 2 and 3 of
// three, 5 and 6 of six. Only the two texts change, so only they go to the
// kit (the layout stays as it is).
void Put_Status(Session& s, const std::string& x, const std::string& y) {
    const bool three = s.menus.nb_status_fields == 3;
    auto& f = s.menus.status_fields;
    if (f.size() < 6) f.resize(6);
    const int ix = three ? 2 : 5, iy = three ? 3 : 6;
    f[std::size_t(ix - 1)].text = x;
    f[std::size_t(iy - 1)].text = y;
    s.kit.Set_Status_Text(ix, x);
    s.kit.Set_Status_Text(iy, y);
}

}  // namespace

Read_Out Coordinates_Text(const Session& s, double px, double py) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const double X = *get_position_curseur(s, "X", px), Y = *get_position_curseur(s, "Y", py);
    if (Outside(g, X, Y)) return {Padded("X = ", 64), Padded("Y = ", 64)};
    Read_Out r;
    if (st.X_space == 1 && st.cw_data && st.wavelength_from_file) {
        const double lambda = st.wavelength.empty() ? 0.0 : st.wavelength[0];
        const double d = X > 0.1 ? lambda / (2 * std::sin(X * std::numbers::pi / 360)) : 99.0;
        r.x = "2Th = " + Fmt_F(X, 12, 5) + " (\u00B0)  [d=" + Fmt_F(d, 10, 5) + " A (wl = " + Fmt_F(lambda, 10, 5) +
              " A)]";
    } else {
        r.x = "X = " + Fmt_F(X, 12, 5);
    }
    if (st.y_scale != Y_Scale::Y_Q2) {
        r.y = "Y = " + Fmt_G(Y, 12, 5);
        if (const auto i = Intensity(st, Y)) r.y += " / I = " + Fmt_G(*i, 12, 5);
    }
    r.x = Padded(r.x, 64);
    if (!r.y.empty()) r.y = Padded(r.y, 64);
    return r;
}

void affichage_coordonnees(Session& s, double px, double py) {
    const Read_Out r = Coordinates_Text(s, px, py);
    const bool three = s.menus.nb_status_fields == 3;
    // On the Y.Q2 scale the Y field keeps what it showed.
    Put_Status(s, r.x, r.y.empty() ? s.menus.status_fields[three ? 2 : 5].text : r.y);
}

void affichage_coordonnees_point(Session& s, double px, double py) {
    const Spectrel_Params& st = s.st;
    const Plot_State& g = s.plot;
    const double X = *get_position_curseur(s, "X", px), Y = *get_position_curseur(s, "Y", py);
    std::string xt = "X = ", yt = "Y = ";
    if (!Outside(g, X, Y)) {
        xt += Left(Fmt_F(X, 12, 5));
        yt += Left(Fmt_G(Y, 12, 5));
        if (const auto i = Intensity(st, Y)) yt = Trimmed(yt) + " / I = " + Left(Fmt_G(*i, 12, 5));
    }
    xt = Padded(xt, 48), yt = Padded(yt, 48);
    Put_Status(s, xt, yt);
    // Painted on an opaque ground so each read-out covers the one before.
    LTCX_UI::Kit& k = s.kit;
    const double x0 = g.x_left_frame + 0.025, y0 = g.y_top_frame + 0.025;
    const std::string yshown = st.y_scale == Y_Scale::Linear ? yt : Trimmed(yt);
    // The ground spans the 48 places of the texts (measured on one glyph:
    // shaping whole texts on every move costs more than the drawing).
    const LTCX_UI::Point glyph = k.Text_Extent("0");
    const double w = 48 * glyph.x, h = glyph.y;
    k.Set_Colour(st.plot_background);
    k.Set_Fill(LTCX_UI::Fill_Mode::Solid);
    k.Rectangle(x0, y0 + 0.02 + h, x0 + w, y0);
    k.Set_Fill(LTCX_UI::Fill_Mode::Outline);
    // Placed by their top edge as the plot texts are (one glyph's height).
    k.Set_Colour(st.text_colours[1]);
    k.Text(x0, y0 + h, Trimmed(xt));
    k.Text(x0, y0 + 0.02 + h, yshown);
}

namespace {

constexpr long Red = 255, Blue = 255L * 65536;

void Fit_Slot(Spectrel_Params& st, int p) {
    if (int(st.pattern.size()) < p) st.pattern.resize(std::size_t(p));
    if (int(st.wavelength.size()) < p) st.wavelength.resize(std::size_t(p), 0.0);
    if (int(st.p1.size()) < p) st.p1.resize(std::size_t(p), 0.0f);
    if (int(st.p2.size()) < p) st.p2.resize(std::size_t(p), 0.0f);
    if (int(st.trace_pattern.size()) < p) st.trace_pattern.resize(std::size_t(p), false);
}

}  // namespace

// The wavelength or the calibration the scratch pattern N + 1 is converted
// with, taken from the loaded patterns.
void Scratch_Pattern_Space(Session& s) {
    Spectrel_Params& st = s.st;
    const int n = st.nb_patterns;
    Fit_Slot(st, n + 1);
    if (n >= 1) st.wavelength[std::size_t(n)] = st.wavelength[0];
    if (st.cw_data) {
        if (n >= 1) st.wavelength[std::size_t(n)] = st.wavelength[std::size_t(n - 1)];
        st.wavelength_ok = true;
    } else if (st.tof_data || st.energy_data) {
        st.p1[std::size_t(n)] = float(st.zero_z2), st.p2[std::size_t(n)] = float(st.zero_z3);
        st.p1_confirmed = true;
    }
}

// Draws one marker over the plot in portions; the marks stay until the
// next repaint.
void Transient_Marker(Session& s, double x, double y, int type, float size, long colour) {
    s.plot.x_point = x, s.plot.y_point = y;
    trace_symbole(s, type, size, colour);
}

void Begin_Transient(Session& s) {
    s.kit.Select_Window(LTCX_UI::Main_Window);
    Begin_Plot_Units(s, s.kit.Window_Size(LTCX_UI::Main_Window));
}
void End_Transient(Session& s) { Flush_Marks(s); }

void Draw_Selected_Reflection(Session& s) {
    Spectrel_Params& st = s.st;
    s.plot.selected_reflection_drawing = true;
    st.plot_first = 1, st.plot_last = Slots(s), st.plot_step = 1;
    Begin_Transient(s);
    trace_des_points(s);
    End_Transient(s);
}

void locked_cursor_routine(Session& s, double px, double py) {
    (void)py;
    Spectrel_Params& st = s.st;
    Plot_State& g = s.plot;
    Mouse_State& m = g.mouse;
    const int p = std::max(1, st.current_pattern), n = st.nb_patterns;
    const std::vector<float>& X = Xs(s, p);
    if (X.empty() || g.x_scale == 0) return;
    // The points within a quarter tolerance; the last one wins. X is
    // ascending in a pattern, so the window is found by bisection.
    const double half = 0.25 * g.mouse_tolerance_x / std::abs(g.x_scale);
    const double X0 = *get_position_curseur(s, "X", px);
    const Index_Range r = Ascending(m, X) ? Sorted_Range(X, X0 - half * (1 + 1e-6), X0 + half * (1 + 1e-6))
                                          : Index_Range{0, X.size()};
    int match = -1;
    for (std::size_t i = r.first; i < r.last; ++i)
        if (std::abs(px - To_X(g, X[i])) <= 0.25 * g.mouse_tolerance_x) match = int(i);
    if (match < 0) return;
    const Pattern_Features own =
        std::size_t(p) <= st.pattern.size() ? st.pattern[std::size_t(p - 1)] : Pattern_Features{};
    const float hx = X[std::size_t(match)], hy = Ys(s, p)[std::size_t(match)];
    if (st.file_read_ok) {
        Fit_Slot(st, n + 1);
        st.X_Of(n + 1).assign(1, hx);
        st.Y_Of(n + 1).assign(1, hy);
        Pattern_Features& h = st.pattern[std::size_t(n)];
        h.marker = 5, h.size = own.size, h.color = int(own.color == Red ? Blue : Red);
        Scratch_Pattern_Space(s);
    }
    const Pattern_Features h = std::size_t(n + 1) <= st.pattern.size() ? st.pattern[std::size_t(n)] : own;
    Begin_Transient(s);
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < m.nb_highlighted; ++k) {
            const double x = To_X(g, m.x_highlighted[std::size_t(k)]),
                         y = Clamp_Y(g, To_Y(g, m.y_highlighted[std::size_t(k)]));
            if (pass == 0) Transient_Marker(s, x, y, h.marker, h.size, LTCX_UI::RGB_Number(st.plot_background));
            else Transient_Marker(s, x, y, own.marker, own.size, own.color);
        }
    const double x = To_X(g, hx), y = Clamp_Y(g, To_Y(g, hy));
    Transient_Marker(s, x, y, h.marker, h.size, h.color);
    End_Transient(s);
    affichage_coordonnees_point(s, x, y);
    m.x_highlighted.assign(1, hx);
    m.y_highlighted.assign(1, hy);
    m.nb_highlighted = 1;
}

}  // namespace Spectrel
