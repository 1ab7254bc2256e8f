// The commands of the Plot, Options and X space menus that change a
// setting: the offsets and the per-pattern looks asked for all patterns or
// one, the 3D and order switches, the frame width, the excluded regions,
// the wavelengths and the microstructure forms.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

namespace {

// Patterns count from 1, and p must be at least 1. A number past the end of the list counts as not
// plotted.
bool Plotted(const Spectrel_Params& st, int p) {
    return p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)];
}

// Steps 1 to 3 of the settings asked for all patterns or one: false when a
// dialog was cancelled.
bool All_Or_One(Session& s, const char* setting) {
    Spectrel_Params& st = s.st;
    // Cleared first, because with a single plotted pattern the question is not asked and an
    // earlier answer would still stand.
    st.same_for_all = false;
    if (st.nb_plotted > 1) {
        // Each dialog starts from false, so only one that confirms lets the command go on.
        st.dialog_ok = false;
        Call(s, "dialog_box_same_for_all", setting);
        if (!st.dialog_ok) return false;
    }
    if (st.only_one_file) {
        st.dialog_ok = false;
        Call(s, "dialog_box_enter_integer", "only_one_file");
        if (!st.dialog_ok) return false;
    }
    return true;
}

// The slot behind the patterns counts while calc_curve is on: 3 patterns give 4 slots, the fourth
// being the one the mouse tools fill with picked points.
int Slots(const Spectrel_Params& st) { return st.nb_patterns + (st.calc_curve ? 1 : 0); }

// Gives 1 also when nothing is plotted, so the caller has a pattern number to pass on in any case.
int First_Plotted(const Spectrel_Params& st) {
    for (int p = 1; p <= Slots(st); ++p)
        if (Plotted(st, p)) return p;
    return 1;
}

// 308 to 311: one dialog a plotted slot, or one for all.
void Looks(Session& s, int cmd) {
    // The three tables run in parallel and are read with cmd - 308, so 310 takes entry 2 of each,
    // the style. A new command needs an entry at the same place in all of them.
    static constexpr const char* logs[4] = {"> Change patterns colors", "> Change patterns markers",
                                            "> Change patterns styles:", "> Change pen width:"};
    static constexpr const char* settings[4] = {"color", "marker", "style", "pen width"};
    static constexpr const char* dialogs[4] = {"change_pattern_color", "dialog_box_select_marker",
                                               "dialog_box_select_style", "dialog_box_select_pen_width"};
    Spectrel_Params& st = s.st;
    Log(s, logs[cmd - 308]);
    // With at most one plotted pattern the all-or-one question is skipped, and dialog_ok would
    // otherwise keep the result of some earlier dialog.
    if (st.nb_plotted <= 1) st.dialog_ok = true;
    if (!All_Or_One(s, settings[cmd - 308])) return;
    if (st.same_for_all) {
        // A single dialog serves all patterns. It gets the number of the first plotted one as its
        // argument.
        Call(s, dialogs[cmd - 308], std::to_string(First_Plotted(st)));
    } else {
        // When one pattern was asked for, it is taken by number, whether plotted or not. Otherwise
        // each plotted slot gets its own dialog.
        for (int p = 1; p <= Slots(st); ++p)
            if (st.only_one_file ? p == st.one_pattern : Plotted(st, p)) Call(s, dialogs[cmd - 308], std::to_string(p));
    }
    if (cmd <= 309) Call(s, "dessin");
}

void Offsets(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Offset X and Y values for all the patterns");
    st.dialog_ok = false;
    std::vector<double>& xo = st.pattern_x_offset;
    std::vector<double>& yo = st.pattern_y_offset;
    // Only the length of xo is tested, and both lists are resized together. New entries are 0.0,
    // which the last loop treats as no offset.
    if (int(xo.size()) < Slots(st)) xo.resize(std::size_t(Slots(st))), yo.resize(std::size_t(Slots(st)));
    if (st.nb_plotted < 2) {
        st.same_for_all = false;
        Call(s, "dialog_box_offsets", std::to_string(st.current_pattern));
        if (!st.dialog_ok) return;
    } else {
        if (!All_Or_One(s, "offset value")) return;
        st.dialog_ok = false;
        if (st.same_for_all) {
            // The argument -1 takes the place of a pattern number and means all patterns.
            Call(s, "dialog_box_offsets", "-1");
        } else {
            // The last loop goes over every slot, so offsets left from before would be applied
            // again to the patterns that were not chosen. Zeroing them leaves only the one entered
            // now.
            if (st.only_one_file) std::fill(xo.begin(), xo.end(), 0.0), std::fill(yo.begin(), yo.end(), 0.0);
            for (int p = 1; p <= Slots(st); ++p) {
                if (!(st.only_one_file ? p == st.one_pattern : Plotted(st, p))) continue;
                st.dialog_ok = false;
                Call(s, "dialog_box_offsets", std::to_string(p));
                if (!st.dialog_ok) break;  // the first cancel stops the asking
            }
        }
    }
    // What was entered is applied, also after a cancel.
    for (int p = 1; p <= Slots(st) && p <= int(xo.size()); ++p) {
        // Anything up to 1e-6 in size counts as zero and is not applied. The axis and the pattern
        // number travel in one text, such as "X,3".
        if (std::fabs(xo[std::size_t(p - 1)]) > 1e-6) Call(s, "offset_calc", "X," + std::to_string(p));
        if (std::fabs(yo[std::size_t(p - 1)]) > 1e-6) Call(s, "offset_calc", "Y," + std::to_string(p));
    }
    if (st.dialog_ok) Call(s, "dessin");
}

void Wavelengths(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Enter wavelength (A)");
    st.dialog_ok = true;
    // The menus are refreshed on this way out too, so a cancelled dialog ends like a completed
    // one.
    if (!All_Or_One(s, "wavelength")) return modification_menus(s);
    // Holds the first slot that was asked for, 0 until then. With slots 2, 3 and 5 plotted and one
    // value for all, slot 2 is asked and 3 and 5 copy its wavelength.
    int first = 0;
    for (int p = 1; p <= Slots(st); ++p) {
        // With at most one plotted pattern the plotted flag is ignored: slot 1 is asked, and the
        // break below ends the loop. A single chosen pattern is again taken by number.
        if (!(st.only_one_file ? p == st.one_pattern : Plotted(st, p) || st.nb_plotted <= 1)) continue;
        // The list only grows, so wavelengths already entered for other patterns remain.
        if (int(st.wavelength.size()) < p) st.wavelength.resize(std::size_t(p));
        if (first && st.same_for_all) {
            st.wavelength[std::size_t(p - 1)] = st.wavelength[std::size_t(first - 1)];
            continue;
        }
        Call(s, "select_longueurdonde", std::to_string(p));
        if (!first) first = p;
        if (st.nb_plotted <= 1) break;
    }
    modification_menus(s);
}

void Excluded_Regions(Session& s) {
    Spectrel_Params& st = s.st;
    st.dialog_ok = false;
    Call(s, "dialog_box_enter_integer", "excluded regions");
    // Set before the answer is looked at, so cancelling the first dialog leaves the regions hidden
    // and confirming it shows them.
    st.hide_excluded = true;
    if (!st.dialog_ok) return;
    st.hide_excluded = false;
    // With a number of 0 there are no limits to ask for, and the command goes straight to the
    // redraw and the log.
    if (st.nb_excluded > 0) {
        st.dialog_ok = false;
        Call(s, "dialog_box_excluded_regions");
        if (!st.dialog_ok) return;
    }
    Call(s, "dessin");
    Log(s, "> Excluded regions: " + std::to_string(st.nb_excluded));
    for (const auto& [lo, hi] : st.excluded) {
        // Two %g values take at most 13 characters each, which with the 10 leading blanks, the 2
        // between and the end mark makes 39 of the 64.
        char line[64];
        std::snprintf(line, sizeof line, "          %g  %g", lo, hi);
        Log(s, line);
    }
}

void Frame_Step(Session& s, double step) {
    // The width stays between 0.2 and 0.8, so a step at either end changes nothing. It is changed
    // even with no file plotted, and only the redraw needs one.
    s.st.frame_width = std::clamp(s.st.frame_width + step, 0.2, 0.8);
    if (s.st.nb_plotted == 0) return warning_no_file(s);
    Call(s, "dessin");
}

}  // namespace

// True means that the command belongs to this group, also when its dialog was cancelled. False
// tells the caller that the number is not handled here.
bool Plot_Command(Session& s, int cmd) {
    Spectrel_Params& st = s.st;
    switch (cmd) {
        case 205: Offsets(s); return true;
        case 209:
            st.hidden_parts = !st.hidden_parts;
            Log(s, st.hidden_parts ? "> Plot hidden parts" : "> Don't plot hidden parts");
            Call(s, "dessin");
            return true;
        case 210: {
            st.dialog_ok = false;
            Call(s, "dialog_box_3dlines_step");
            if (!st.dialog_ok) return true;
            char line[64];
            // The text is made after the dialog, which may have changed the step, and is logged
            // only if 3D lines are on.
            std::snprintf(line, sizeof line, "> Plot 3d lines: step = %g", st.step_3d);
            Log(s, st.lines_3d ? line : "> Don't plot 3d lines");
            Call(s, "dessin");
            return true;
        }
        case 211:
            st.order_positive = !st.order_positive;
            Log(s, st.order_positive ? "> Change plot order: => positive order "
                                     : "> Change plot order: => negative order ");
            Call(s, "dessin");
            return true;
        case 212: {
            st.dialog_ok = false;
            Call(s, "dialog_box_frame_width");
            char line[64];
            // The width is logged whether the dialog was confirmed or not, while the redraw needs
            // a confirmation and a plotted pattern.
            std::snprintf(line, sizeof line, "> Enter frame width: %g", st.frame_width);
            Log(s, line);
            if (st.dialog_ok && st.nb_plotted > 0) Call(s, "dessin");
            return true;
        }
        case 213:
            st.error_bars = !st.error_bars;
            Log(s, st.error_bars ? "> Plot error barrs" : "> Don't plot error barrs");
            s.kit.Set_Menu_Check(213, st.error_bars);
            Call(s, "dessin");
            return true;
        case 214: Frame_Step(s, 0.01); return true;
        case 215: Frame_Step(s, -0.01); return true;
        case 216: Excluded_Regions(s); return true;
        case 217: {
            Log(s, "> Select color for the excluded regions:");
            // The present colour is passed in, and it stays in force if the choice is not
            // confirmed.
            const LTCX_UI::Colour_Choice c = s.kit.Choose_Colour(st.excluded_colour);
            if (!c.confirmed) return true;
            st.excluded_colour = c.colour;
            s.kit.Redraw_Window(LTCX_UI::Main_Window);
            if (st.nb_patterns > 0) Call(s, "dessin");
            return true;
        }
        case 308: case 309: case 310: case 311: Looks(s, cmd); return true;
        case 501: Wavelengths(s); return true;
        case 507:
            Call(s, st.nb_plotted == 1 ? "change_x_space_from_x1_to_x2_single_pat" : "change_x_space_from_x1_to_x2");
            return true;
        case 508: case 510: {
            const bool whp = cmd == 508;
            Call(s, whp ? "change_from_ass_to_whp" : "change_from_whp_to_ass");
            st.plot_file_loaded = true;
            // Exactly one of the two plot kinds is on after this. Turning calc_curve off also
            // takes the slot behind the patterns out of the count.
            st.whp_plot = whp, st.ass_plot = !whp, st.calc_curve = false;
            Call(s, "dessin");
            modification_menus(s);
            Log(s, whp ? " > Change from a ASS to a WHP plot" : " > Change from a WHP to a ASS plot");
            return true;
        }
        case 509: case 511:
            // Both commands use the same save routine and differ only in the line they log.
            Call(s, "save_as_mic_file");
            Log(s, cmd == 509 ? " > Save data as a WHP file" : " > Save data as a ASS file");
            return true;
        case 512:
            // The flag is up only while the routine runs and is down again before the redraw, so
            // dessin does not see it.
            st.new_wavelength = true;
            st.dialog_ok = false;
            Call(s, "change_wave_length");
            st.new_wavelength = false;
            if (st.dialog_ok) Call(s, "dessin");
            return true;
        case 513:
            st.dialog_ok = false;
            Call(s, "dialog_box_modify_x_space");
            if (st.dialog_ok && st.nb_plotted > 0) Call(s, "dessin");
            modification_menus(s);
            return true;
        default: return false;
    }
}

}  // namespace Spectrel
