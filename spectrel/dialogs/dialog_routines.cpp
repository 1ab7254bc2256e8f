// The plot dialogs by the names the commands call them.
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"

namespace Spectrel {

// Fills the session's table of routines, so that a command can open a plot dialog by its name and
// pass it a text argument. The stored entries share one call form, the session and the argument,
// while the dialog functions differ; three loops wrap them by signature: those that need nothing,
// those that take a pattern number and those that take the text itself. Two entries stand apart
// because one has a result to store and the other a default to fill in.
void Install_Dialog_Routines(Session& s) {
    auto& r = s.routines;
    using Plain = void (*)(Session&);
    // Only the first pair spells out its type: that fixes the element type of the list, and the
    // plain braces after it convert to it. The capture `f = f` copies the function pointer into
    // the lambda, which is called long after the list and its loop variable are gone.
    for (const auto& [name, f] : {std::pair<const char*, Plain>{"dialog_box_write_grad", dialog_box_write_grad},
                                  {"dialog_box_3dlines_step", dialog_box_3dlines_step},
                                  {"orientation_box", orientation_box},
                                  {"dialog_box_2theta_tof", dialog_box_2theta_tof},
                                  {"dialog_box_excluded_regions", dialog_box_excluded_regions},
                                  {"dialog_box_focus", dialog_box_focus},
                                  {"dialog_box_frame_width", dialog_box_frame_width},
                                  {"dialog_box_frame_features", dialog_box_frame_features},
                                  {"dialog_box_graduations", dialog_box_graduations},
                                  {"dialog_box_grille", dialog_box_grille},
                                  {"dialog_box_legende", dialog_box_legende},
                                  {"dialog_box_zero_shifts", dialog_box_zero_shifts},
                                  {"dialog_box_shifts", dialog_box_shifts},
                                  {"dialog_box_tics_positions", dialog_box_tics_positions},
                                  {"dialog_box_select_files", dialog_box_select_files},
                                  {"new_dialog_box_select_files", new_dialog_box_select_files},
                                  {"dialob_box_select_files_nb_item", dialob_box_select_files_nb_item},
                                  {"dialog_box_select_sections", dialog_box_select_sections},
                                  {"dialog_box_select_detecteurs", dialog_box_select_detecteurs},
                                  {"change_pattern_color", change_pattern_color},
                                  {"dialog_box_x_space", dialog_box_x_space},
                                  {"dialog_box_modify_x_space", dialog_box_modify_x_space},
                                  {"get_extension_box", get_extension_box},
                                  {"select_legends_positions", select_legends_positions},
                                  {"reflexion_text_dialog_box1", reflexion_text_dialog_box1},
                                  {"reflexion_text_dialog_box_2t_d", reflexion_text_dialog_box_2t_d},
                                  {"kvmic_dialog_box", kvmic_dialog_box},
                                  {"new_dialog_box_zoom", new_dialog_box_zoom}})
        r[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    using By_Pattern = void (*)(Session&, int);
    // The argument is turned into a number here, so these dialogs receive 0 when the command gives
    // no readable pattern.
    for (const auto& [name, f] : {std::pair<const char*, By_Pattern>{"dialog_box_select_style", dialog_box_select_style},
                                  {"dialog_box_select_pen_width", dialog_box_select_pen_width},
                                  {"dialog_box_select_marker", dialog_box_select_marker},
                                  {"dialog_box_offsets", dialog_box_offsets},
                                  {"select_longueurdonde", select_longueurdonde},
                                  {"coefficient_passage", coefficient_passage}})
        r[name] = [f = f](Session& ss, std::string_view arg) { f(ss, Parts::Pattern_Argument(arg)); };
    using By_Word = void (*)(Session&, std::string_view);
    // The text goes on as a view of the caller's characters; a dialog that wants to keep it after
    // the call must copy it.
    for (const auto& [name, f] : {std::pair<const char*, By_Word>{"select_xy_line_value", select_xy_line_value},
                                  {"dialog_box_enter_integer", dialog_box_enter_integer},
                                  {"dialog_box_same_for_all", dialog_box_same_for_all}})
        r[name] = [f = f](Session& ss, std::string_view arg) { f(ss, arg); };
    // The answer is stored only when the dialog was confirmed. dialog_ok is read after the call
    // because the dialog sets it; after a Cancel multiply_one_file keeps its earlier value.
    r["dialog_box_select_every_or_single"] = [](Session& ss, std::string_view) {
        const bool one = dialog_box_select_every_or_single(ss);
        if (ss.st.dialog_ok) Dialog_Values_Of(ss).multiply_one_file = one;
    };
    // The per-phase table: the phases of the profile shown (one for a
    // microstructure plot).
    r["reflexion_text_dialog_box3"] = [](Session& ss, std::string_view arg) {
        // An argument "3" asks for three phases; an empty one reads as 0 and falls back to
        // profile_phases.
        const int n = Parts::Pattern_Argument(arg);
        reflexion_text_dialog_box3(ss, n > 0 ? n : ss.st.profile_phases);
    };
}

}  // namespace Spectrel
