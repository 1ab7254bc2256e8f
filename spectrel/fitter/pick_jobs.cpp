// The fitting job set up with the mouse: two clicks for the background
// line and the range, then for each peak its top (and, at constant
// wavelength, a point at half height); the right click turns the picked
// shapes into start values and hands the job to the fitting run.
#include <algorithm>
#include <cmath>

#include "spectrel/fitter/fit_run.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/mouse/mouse_state.hpp"
#include "spectrel/rendering/plot_state.hpp"
#include "spectrel/rendering/rendering.hpp"

namespace Spectrel {

namespace {

constexpr int Max_Picked_Peaks = 15;

// What the picking keeps between clicks: the background line and the
// picked widths.
struct Pick_State {
    float slope = 0, intercept = 0;
    float fwhm[Max_Picked_Peaks] = {};
};
Pick_State& Pick_Of(Session& s) {
    auto& slot = s.dialog_tables["fit picks"];
    if (!slot) slot = std::make_shared<Pick_State>();
    return *static_cast<Pick_State*>(slot.get());
}

bool Click(const Session& s, float& x, float& y) {
    const Plot_State& g = s.plot;
    const auto cx = get_position_curseur(s, "X", g.mouse.event.x), cy = get_position_curseur(s, "Y", g.mouse.event.y);
    if (!cx || !cy) return false;
    x = float(*cx), y = float(*cy);
    return g.x_origin <= *cx && *cx <= g.x_end && g.y_origin <= *cy && *cy <= g.y_end;
}

// A left click taken: its number among the accepted clicks, or 0 when the
// peaks are full (with the message) or the click is outside the frame.
int Next_Click(Session& s, int peaks, const char* title, float& x, float& y) {
    if (peaks >= Max_Picked_Peaks) {
        Box(s, "!! Maximum peaks number = 15 !!", title);
        return 0;
    }
    if (!Click(s, x, y)) return 0;
    return ++s.fitter.picked_points_count;
}

void Status(Session& s, const char* text) {
    s.menus.status_fields[0].text = text;
    set_status_bar(s);
}

// A click of a pick: its number in the sequence and where it fell.
struct Pick_Click {
    int n = 0;
    float x = 0, y = 0;
};

// The two background clicks; true when the click was one of them.
template <class Job>
bool Background_Click(Session& s, Job& m, const Pick_Click& click, float& lo, float& hi, int first_height,
                      const char* second_text) {
    const int n = click.n;
    const float x = click.x, y = click.y;
    Pick_State& k = Pick_Of(s);
    m.nb_bg = 2;
    if (n == 1) {
        lo = x, m.bg_pos[0] = x, m.vs.pv[std::size_t(first_height)] = y;
        Status(s, "Mouse: Left : select right background / Right: cancel");
        return true;
    }
    if (n != 2) return false;
    hi = x, m.bg_pos[1] = x, m.vs.pv[std::size_t(first_height + 1)] = y;
    const float x1 = m.bg_pos[0], h1 = m.vs.pv[std::size_t(first_height)];
    // Two clicks at one abscissa give a flat line at their mean height.
    k.slope = x != x1 ? (y - h1) / (x - x1) : 0.0f;
    k.intercept = x != x1 ? h1 - x1 * k.slope : 0.5f * (h1 + y);
    Status(s, second_text);
    return true;
}

void Cancel_Picking(Session& s, int menu) {
    Fitter_State& fs = s.fitter;
    fs.fit_requested = fs.interactive_fit_open = false;
    s.st.fit_mode = false;
    s.kit.Set_Menu_Enabled(menu, true);
    general_status_bar(s);
    Call(s, "dessin");
}

}  // namespace

void cwl_quenta_proc(Session& s) {
    Fitter_State& fs = s.fitter;
    Cw_Diffraction_Pv& m = fs.cw;
    Pick_State& k = Pick_Of(s);
    const Mouse_Event& e = s.plot.mouse.event;
    if (e.code == Mouse_Move) return affichage_coordonnees(s, e.x, e.y);
    if (e.code == Mouse_Left_Click) {
        float x = 0, y = 0;
        const int n = Next_Click(s, m.nb_peaks, "spectrel message: Profile fitting procedure", x, y);
        if (n == 0) return;
        if (Background_Click(s, m, {n, x, y}, m.Ang_init, m.Ang_fin, Cw_Globals,
                             "Mouse: Left : select intensity / Right: cancel"))
            return void(s.kit.Redraw_Window(LTCX_UI::Main_Window));
        const int peak = m.nb_peaks;  // from 0
        const std::size_t at = std::size_t(Cw_Globals + 2 + 4 * peak);
        if (n == 2 * m.nb_peaks + 3) {
            m.vs.pv[at] = x;
            m.vs.pv[at + 1] = y - (k.slope * x + k.intercept);
            if (!s.st.peaks_shown) Status(s, "Mouse: Left : select Fwhm / Right: cancel");
        } else if (n == 2 * m.nb_peaks + 4) {
            const float w = 2.0f * std::fabs(m.vs.pv[at] - x);
            m.vs.pv[at + 2] = w;
            k.fwhm[peak] = w;
            m.nb_peaks = peak + 1;
            Quenta_Jobs_Of(s).fit_nb_peaks = m.nb_peaks;
            Status(s, "Mouse: Left : select intensity / Right: cancel");
        }
        s.kit.Redraw_Window(LTCX_UI::Main_Window);
        return;
    }
    if (e.code != Mouse_Right_Click) return;
    Status(s, "");
    if (m.nb_peaks < 1) return Cancel_Picking(s, 612);
    // The picked shapes as start values: the common width from the mean
    // picked width, each intensity as height times width.
    const int np = m.nb_peaks;
    double mean = 0;
    for (int p = 0; p < np; ++p) mean += k.fwhm[p];
    mean /= np;
    set_nampar(m, 2, np);
    m.vs.pv[5] = np > 1 ? float(mean * mean) : 0.0f;
    for (int p = 0; p < np; ++p) {
        const std::size_t at = std::size_t(Cw_Globals + 2 + 4 * p);
        m.vs.pv[at + 1] *= k.fwhm[p];
        m.vs.pv[at + 2] = np == 1 ? k.fwhm[p] : 0.0f;
    }
    fs.picking_active = false;
    if (fs.fit_requested) Call(s, "cwl_quenta_procedure");
}

void tof_quenta_proc(Session& s) {
    Fitter_State& fs = s.fitter;
    Tof_Diffraction& m = fs.tof;
    Pick_State& k = Pick_Of(s);
    const Mouse_Event& e = s.plot.mouse.event;
    if (e.code == Mouse_Move) return affichage_coordonnees(s, e.x, e.y);
    if (e.code == Mouse_Left_Click) {
        float x = 0, y = 0;
        const int n = Next_Click(s, m.nb_peaks, "Spectrel message: Profile fitting procedure", x, y);
        if (n == 0) return;
        if (!Background_Click(s, m, {n, x, y}, m.TOF_init, m.TOF_fin, Tof_Globals,
                              "Mouse: Left: select intensity and position / Right: cancel") &&
            n == m.nb_peaks + 3) {
            const std::size_t at = std::size_t(Tof_Globals + 2 + 6 * m.nb_peaks);
            m.vs.pv[at] = x;
            m.vs.pv[at + 1] = y - (k.slope * x + k.intercept);
            ++m.nb_peaks;
            Quenta_Jobs_Of(s).fit_nb_peaks = m.nb_peaks;
            if (!s.st.peaks_shown) general_status_bar(s);
        }
        s.kit.Redraw_Window(LTCX_UI::Main_Window);
        return;
    }
    if (e.code != Mouse_Right_Click) return;
    Status(s, "");
    // Without a peak the fitting command comes back (612, not the
    // integration's 611).
    if (m.nb_peaks < 1) return Cancel_Picking(s, 612);
    set_nampar(m, 2, m.nb_peaks);
    fs.picking_active = false;
    if (fs.fit_requested) Call(s, "tof_quenta_procedure");
}

void Install_Pick_Routines(Session& s) {
    s.routines["cwl_quenta_proc"] = [](Session& ss, std::string_view) { cwl_quenta_proc(ss); };
    s.routines["tof_quenta_proc"] = [](Session& ss, std::string_view) { tof_quenta_proc(ss); };
}

}  // namespace Spectrel
