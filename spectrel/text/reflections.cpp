// The reflection windows: the information lines of clicked or stepped
// reflections, the Bragg list (bragg.hkl) and the position list
// (reflections_positions.lst) written in the working folder, and the
// stepping to the previous or next reflection.
#include <cmath>
#include <filesystem>
#include <numbers>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "spectrel/export/plot_group.hpp"
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/draw_common.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

using namespace Draw;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// The pattern slot whose X values are the reflection positions of a profile. Single crystal data
// keep theirs in slot 1, so the routines below choose the row before they read.
constexpr int Tick_Row = 4;

// A text of blanks only becomes empty, since npos + 1 wraps to 0.
std::string Right_Trimmed(std::string t) {
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

// The visible reflections: outside the excluded regions and the frame's X range.
bool Visible(const Session& s, int j, int row, bool excluded_hide = true) {
    // j counts from 1 and must not exceed the points of the row; nothing is checked here.
    const double x = Xs(s, row)[std::size_t(j - 1)];
    if (excluded_hide && !s.st.excluded.empty() && test_zone_exclue(s, j, row)) return false;
    // Both ends of the frame count as inside.
    return s.plot.x_origin <= x && x <= s.plot.x_end;
}

// The result always has 32 characters, blank when the reflection has no propagation vector index
// or the table ends before its entry.
std::string K_Label(const Spectrel_Params& st, const Reflection& r) {
    std::string label;
    if (r.k_index > 0 && r.phase >= 1) {
        // Each phase owns 64 entries in a row: phase 2 with index 3 reads entry 1 * 64 + 3 - 1 =
        // 66.
        const std::size_t at = std::size_t((r.phase - 1) * 64 + r.k_index - 1);
        if (at < st.vecteur_k.size()) label = st.vecteur_k[at];
    }
    label.resize(32, ' ');
    return label;
}

// Returns a reference, so the empty reflection given for an index out of range is static and
// outlives the call. A reference into H_ref holds only until that vector is resized.
const Reflection& Ref(const Spectrel_Params& st, int j) {
    static const Reflection none{};
    return j >= 1 && std::size_t(j) <= st.H_ref.size() ? st.H_ref[std::size_t(j - 1)] : none;
}

// The information line of a powder profile's reflection.
std::string Information_Line(const Session& s, int j, int row) {
    // The position comes from the slot and the rest from H_ref, both by the same j: the two lists
    // must stay in the same order.
    const Reflection& r = Ref(s.st, j);
    return " " + Fmt_I(j, 6) + " " + Fmt_F(Xs(s, row)[std::size_t(j - 1)], 12, 4) + "   " +
           Right_Trimmed(r.hkl_label) + " " + Fmt_I(r.phase, 2) + "    " + Right_Trimmed(K_Label(s.st, r));
}

const char* Space_Title(int space, bool info) {
    static const char* list[5] = {" number  Bragg position     ( h k l)             phase    kx  ky  kz",
                                  " number  Q (\u00C5-1)            ( h k l)             phase    kx  ky  kz",
                                  " number  d (\u00C5)              ( h k l)             phase    kx  ky  kz",
                                  " number  sinTheta/lambda    ( h k l)             phase    kx  ky  kz",
                                  " number  1/d (\u00C5-1)          ( h k l)             phase    kx  ky  kz"};
    static const char* lines[5] = {" number  Bragg position     (h k l)       phase    kx  ky  kz     wave_id",
                                   " number  Q (\u00C5-1)            (h k l)       phase    kx  ky  kz",
                                   " number  d (\u00C5)              (h k l)       phase    kx  ky  kz",
                                   " number  sinTheta/lambda    (h k l)       phase    kx  ky  kz",
                                   " number  1/d (\u00C5-1)          (h k l)       phase    kx  ky  kz"};
    // Space 3 gives row 2, the d titles; a space outside 1 to 5 falls back to the Bragg position.
    const int k = space >= 1 && space <= 5 ? space - 1 : 0;
    return info ? lines[k] : list[k];
}

}  // namespace

namespace {

// The head of the reflection information window by the kind of file shown.
std::string Information_Title(const Session& s) {
    // The first test that holds decides the head, so the order matters: the special plots and text
    // points come before the profile formats, and the general title by X space is left for last.
    const Spectrel_Params& st = s.st;
    const int space = st.X_space >= 1 && st.X_space <= 5 ? st.X_space : 1, f = Profile_Format(s);
    static const char* positions[5] = {" number  Bragg position     (h k l)       phase",
                                       " number  Q (\u00C5-1)            (h k l)       phase",
                                       " number  d (\u00C5)              (h k l)       phase",
                                       " number  sinTheta/lambda    (h k l)       phase",
                                       " number  1/d (\u00C5-1)          (h k l)       phase"};
    if (st.whp_plot) return " number  1/d (\u00C5-1)          beta_star x1000      (h k l)";
    if (st.ass_plot) return " number  beta*/d*2 (\u00C5-1)    (beta*/d*)**2        (h k l)";
    if (Text_Points_Pattern(s) > 0) return " number    X_position     comment";
    if (st.xnd_prf_loaded && st.xnd_hkl_file) return std::string(positions[space - 1]) + "      wave_id";
    if (f == 103) return positions[space - 1];
    if (f == 102) return std::string(positions[space - 1]) + "     wave_id";
    // The structure factor columns are named only when the tick slot holds points.
    if (f == 105)
        return std::string(positions[space - 1]) + (Points(s, Tick_Row) != 0 ? "     F2_obs     F2_calc     F_phase" : "");
    if (st.distance_prf) return " number  distance r(A)";
    if (st.single_crystal_prf) {
        // The sign of sx_plot makes no difference to the head.
        if (st.sx_plot == 2 || st.sx_plot == -2)
            return " number   sinTheta/lambda       F2obs        F2calc    (h k l)       phase    kx  ky  kz";
        if (st.sx_plot == 3 || st.sx_plot == -3)
            return " number   R+/-_obs     R+/-_calc ( h k l)       phase    kx  ky  kz";
        return " number   F2obs        F2calc    (h k l)       phase    kx  ky  kz";
    }
    return Space_Title(st.X_space, true);
}

}  // namespace

// The title is fixed when the window opens. Later lines go under it even if another kind of file
// has been loaded, until the handle is No_Window again.
void affichage_info_reflexions(Session& s, std::string_view line) {
    Mouse_State& m = s.plot.mouse;
    if (m.info_window == LTCX_UI::No_Window) m.info_window = Text_Window(s, Information_Title(s), 0.4, 0.0, 0.57, 0.15);
    s.kit.Append_Line(m.info_window, line);
}

void affichage_info_reflexions_qtf(Session& s, std::string_view line) {
    // A reference to the stored handle, so the window opened below is found again at the next
    // call.
    LTCX_UI::Window_Id& w = s.fitter.qtf_info_window;
    if (w == LTCX_UI::No_Window)
        w = Text_Window(s,
                        " number  Bragg position     Integr_int.     FWHM(\u00b0)        Eta         HG(\u00b0)"
                        "        HL(\u00b0)     betaG(\u00b0)     betaL(\u00b0)      beta(\u00b0)",
                        0.4, 0.0, 0.57, 0.15);
    s.kit.Append_Line(w, line);
}

// The list goes to the file first and the window then shows that file, so both have the same
// lines. An error in creating or writing it leaves the earlier list window as it was.
void liste_hkl(Session& s) {
    Spectrel_Params& st = s.st;
    Mouse_State& t = s.plot.mouse;
    const int row = st.sxtal_data ? 1 : Tick_Row;
    const std::filesystem::path path = std::filesystem::path(st.working_directory) / "bragg.hkl";
    LTCX_Files::Output_File out(path);
    if (!out) {
        Box(s, "! Error creating the " + path.string() + " file: " + out.Error(), "Spectrel message: ");
        return;
    }
    // The number printed is the reflection's own index, so hidden reflections leave gaps in the
    // numbering.
    for (int j = 1, n = Points(s, row); j <= n; ++j) {
        if (!Visible(s, j, row)) continue;
        const Reflection& r = Ref(st, j);
        std::string hkl = r.hkl_label;
        // A fixed width of 24 keeps the phase column aligned whatever the length of the label.
        hkl.resize(24, ' ');
        std::string line = " " + Fmt_I(j, 6) + " " + Fmt_F(Xs(s, row)[std::size_t(j - 1)], 12, 4) + "   " + hkl;
        // A distance profile has no phase or propagation vector columns.
        if (!st.distance_prf) line += " " + Fmt_I(r.phase, 2) + "    " + K_Label(st, r);
        line = Right_Trimmed(line);
        out.Stream() << line << '\n';
        Log(s, line);
    }
    // The file must be committed before Show_File reads it.
    if (!out.Commit()) {
        Box(s, "! Error writing the " + path.string() + " file: " + out.Error(), "Spectrel message: ");
        return;
    }
    Close_Text_Window(s, t.hkl_list);
    t.hkl_list = Text_Window(s, Space_Title(st.X_space, false), 0.4, 0.05, 0.57, 0.35);
    Show_File(s, t.hkl_list, path);
}

void display_liste_reflexions(Session& s) {
    Spectrel_Params& st = s.st;
    Mouse_State& t = s.plot.mouse;
    // With a single pattern plotted its own wavelength counts, otherwise that of the first
    // pattern. The max keeps the index at 1 or more when no pattern is current.
    const int plotted = st.nb_plotted == 1 ? std::max(1, st.current_pattern) : 1;
    const double lambda0 = std::size_t(plotted) <= st.wavelength.size() ? st.wavelength[std::size_t(plotted - 1)] : 0;
    const bool prf = st.prf_file_loaded;
    const std::filesystem::path path = std::filesystem::path(st.working_directory) / "reflections_positions.lst";
    LTCX_Files::Output_File out(path);
    if (!out) {
        Box(s, "! Error creating the " + path.string() + " file: " + out.Error(), "Spectrel message: ");
        return;
    }
    std::ostream& o = out.Stream();
    // A wavelength under 1.0e-6 means none is known: only position and intensity can be given, and
    // the head is the short one. A profile takes the long head because each of its reflections
    // carries a wavelength.
    if (lambda0 < 1.0e-6 && !prf)
        o << " number  2Theta(deg.)        intensity\n";
    else
        o << " number  2Theta(deg.)             d(\u00C5)           Q(\u00C5-1)   sin_Th/l (A-1)        1/d (A-1)        "
          << (prf ? "wave" : "intensity") << '\n';
    o << std::string(110, '-') << '\n';
    // A refusal does not return here. It sets the row to 0, so the file is written with its head
    // alone, and the message comes after the commit in place of the window.
    const char* refusal = st.sxtal_data                 ? "! Option not available with single crystal data !"
                          : Profile_Format(s) == 103 ? "! Option not available with Rietan2000 data !"
                          : st.jana_prf_loaded       ? "! Option not available with Jana2000/Jana2006 data !"
                                                     : nullptr;
    // The profile comes first, then the fitted peaks in slot 5, then the shown peaks in slot 2.
    // Row 0 lists nothing.
    const int row = refusal ? 0 : prf ? Tick_Row : st.qtf_loaded ? 5 : st.peaks_shown ? 2 : 0;
    for (int j = 1, n = row ? Points(s, row) : 0; j <= n; ++j) {
        if (!Visible(s, j, row)) continue;
        const double x = Xs(s, row)[std::size_t(j - 1)];
        // Fitted peaks give the fitted intensity; a peak without a fitted entry falls back to the
        // Y value of its slot.
        const double intensity = st.qtf_loaded && std::size_t(j) <= st.fitted_peaks.size()
                                     ? st.fitted_peaks[std::size_t(j - 1)].intensity
                                     : Ys(s, row)[std::size_t(j - 1)];
        const double lambda = prf ? double(Ref(st, j).lambda) : lambda0;
        std::string line;
        if (lambda < 1.0e-6) {
            line = " " + Fmt_I(j, 3) + " " + Fmt_F(x, 16, 5) + " " + Fmt_F(intensity, 16, 5);
        } else {
            // x is taken as 2theta in degrees, so x * pi / 360 is theta in radians. For x = 30 and
            // lambda = 1.5406: sn = 0.25882, d = 2.97621, stl = 0.16800, and below Q = 4 pi stl =
            // 2.11114 and 1/d = 0.33600.
            const double sn = std::sin(x * std::numbers::pi / 360), d = lambda / (2 * sn), stl = sn / lambda;
            line = " " + Fmt_I(j, 3);
            for (double v : {x, d, 4 * std::numbers::pi * stl, stl, 1 / d, prf ? lambda : intensity})
                line += " " + Fmt_F(v, 16, 5);
        }
        line = Right_Trimmed(line);
        o << line << '\n';
        Log(s, line);
    }
    if (!out.Commit()) {
        Box(s, "! Error writing the " + path.string() + " file: " + out.Error(), "Spectrel message: ");
        return;
    }
    if (refusal) {
        Box(s, refusal, "Spectrel message: ");
        return;
    }
    Close_Text_Window(s, t.positions_list);
    t.positions_list = Text_Window(s, "Reflections positions list:", 0.3, 0.05, 0.65, 0.45);
    Show_File(s, t.positions_list, path);
    Box(s, "! Position list is stored in the \"reflections_positions.lst\" file", "Spectrel message: ");
}

namespace {

// Moves the marker to the neighbouring visible reflection and writes its information lines. The
// marker is a pattern of one point kept in the slot after the loaded patterns; its X value is the
// only memory of where the last step ended.
void Step(Session& s, bool next) {
    Spectrel_Params& st = s.st;
    const bool four = Four_Row_Profile(s) && Shown(s, Tick_Row) && !st.sxtal_data;
    // Profile ticks come first, then fitted peaks, then a single crystal profile in slot 1. Row 0
    // means there is nothing to step through.
    const int row = four ? Tick_Row : (st.qtf_loaded && Shown(s, 5)) ? 5 : (st.prf_file_loaded && st.sxtal_data) ? 1 : 0;
    if (row == 0 || !st.room_for_calc) return;
    const int n = Points(s, row), slot = st.nb_patterns + 1;
    if (n == 0) return;
    st.X_Of(slot), st.Y_Of(slot);  // the marker's slot before references are taken
    const std::vector<float>& X = Xs(s, row);
    const std::vector<float>& marker = Xs(s, slot);
    // Without a marker c lies far outside the data: where X ascends, next then takes the first
    // visible reflection and previous the last.
    const double c = marker.empty() ? (next ? -1.0e30 : 1.0e30) : double(marker.back());
    // In d space the positions run the other way.
    const bool reversed = st.X_space == 3;
    // Next looks for a larger X in 2theta but a smaller one in d; previous is the opposite in
    // both.
    const bool forward = next != reversed;
    // The margin of 1.0e-6 keeps the search from finding the marked position again, which would
    // hold the step in place.
    auto beyond = [&](double x) { return forward ? x >= c + 1.0e-6 : x <= c - 1.0e-6; };
    auto visible = [&](int j) { return Visible(s, j, row, !st.hide_excluded); };
    int found = 0;
    // The scan starts at the end of the list the step moves away from, so the first hit is the
    // nearest one. This needs the positions sorted.
    if (next) {
        for (int j = 1; j <= n && !found; ++j)
            if (visible(j) && beyond(X[std::size_t(j - 1)])) found = j;
    } else {
        for (int j = n; j >= 1 && !found; --j)
            if (visible(j) && beyond(X[std::size_t(j - 1)])) found = j;
    }
    // With nothing further on, the marker goes to the last or first reflection of the list and no
    // information line is written.
    int j = found ? found : next ? n : 1;
    if (found) {
        affichage_info_reflexions(s, Information_Line(s, j, row));
        // All the reflections at one position, the marker on the last.
        if (four) {
            const int d = next ? 1 : -1;
            // With positions 30, 45, 45, 60 and the marker at 30, next finds the second, goes on
            // to the third because 45 <= 45, and stops before 60. Both get a line, and the next
            // step starts beyond 45.
            while (j + d >= 1 && j + d <= n) {
                const float here = X[std::size_t(j - 1)], there = X[std::size_t(j + d - 1)];
                const bool along = next ? (reversed ? there >= here : there <= here)
                                        : (reversed ? there <= here : there >= here);
                if (!along) break;
                j += d;
                affichage_info_reflexions(s, Information_Line(s, j, row));
            }
        }
    }
    // These lists run parallel to the slots and are indexed by slot - 1 below, so each must reach
    // the marker's slot first. They only grow here.
    if (int(st.pattern.size()) < slot) st.pattern.resize(std::size_t(slot));
    if (int(st.trace_pattern.size()) < slot) st.trace_pattern.resize(std::size_t(slot), false);
    if (int(st.data_file.size()) < slot) st.data_file.resize(std::size_t(slot));
    if (int(st.wavelength.size()) < slot) st.wavelength.resize(std::size_t(slot), 0.0);
    // The values first: making the slot may move the other slots' vectors.
    const float mark_x = X[std::size_t(j - 1)], mark_y = Ys(s, row)[std::size_t(j - 1)];
    // One point replaces the old marker; the next step reads it back as its starting position.
    st.X_Of(slot).assign(1, mark_x);
    st.Y_Of(slot).assign(1, mark_y);
    if (!st.wavelength.empty()) st.wavelength[std::size_t(slot - 1)] = st.wavelength[0];
    st.trace_pattern[std::size_t(slot - 1)] = true;
    st.calc_curve = true;
    st.data_file[std::size_t(slot - 1)].file_name = "selected_(hkl)";
    // The marker copies symbol and size from the curve it steps along, or takes defaults when that
    // curve has no record.
    const Pattern_Features curve =
        std::size_t(row) <= st.PRF_pattern.size() ? st.PRF_pattern[std::size_t(row - 1)] : Pattern_Features{};
    Pattern_Features& rec = st.pattern[std::size_t(slot - 1)];
    rec.marker = curve.marker, rec.size = curve.size, rec.style = 0;
    // When the curve itself has colour 255, the marker's record keeps the colour it had.
    if (curve.color != 255) rec.color = 255;
    // The marker is the selection's curve: shown at the first step too.
    s.plot.selected_reflection_curve = slot;
    Draw_Selected_Reflection(s);
}

}  // namespace

// Both directions share the marker slot, so a step back starts from where the last step forward
// ended.
void affichage_reflexion_suivante(Session& s) { Step(s, true); }
void affichage_reflexion_precedente(Session& s) { Step(s, false); }

}  // namespace Spectrel
