// The dialogs of the plot menus: styles, data input, limits and frame,
// shifts and offsets, pattern and column choices, colours and markers, X
// space and constants, legends and reflexion texts, the zoom.
#pragma once

#include <string_view>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

extern const char* const Style_Names[6];
extern const char* const Marker_Names[8];

// Styles and data input. A pattern argument is its slot from 1.
void dialog_box_select_style(Session& s, int pattern);
void dialog_box_select_pen_width(Session& s, int pattern);
void dialog_box_write_grad(Session& s);
void dialog_box_3dlines_step(Session& s);
void select_xy_line_value(Session& s, std::string_view axis);  // "X" or "Y"
void orientation_box(Session& s);
void dialog_box_2theta_tof(Session& s);
// "only_one_file", "excluded regions", "iterations", "points in window".
void dialog_box_enter_integer(Session& s, std::string_view keyword);
void dialog_box_excluded_regions(Session& s);

// Limits, frame, graduations, grid, legends.
void dialog_box_focus(Session& s);
void dialog_box_frame_width(Session& s);
void dialog_box_frame_features(Session& s);
void dialog_box_graduations(Session& s);
void dialog_box_grille(Session& s);
void dialog_box_legende(Session& s);

// Zero shift, shifts, offsets (pattern < 1: all patterns), tick rows.
void dialog_box_zero_shifts(Session& s);
void dialog_box_shifts(Session& s);
void dialog_box_offsets(Session& s, int pattern);
void dialog_box_tics_positions(Session& s);

// The patterns drawn, by list, by item count (4 to 28 items), by section
// and by detector; the columns written (false: nothing to write).
void dialog_box_select_files(Session& s);
void new_dialog_box_select_files(Session& s);
void dialog_box_select_files_nb_item(Session& s, int items);
void dialob_box_select_files_nb_item(Session& s);
void dialog_box_select_sections(Session& s);
void dialog_box_select_detecteurs(Session& s);
bool save_colonnes_dialog_box(Session& s, std::vector<int>& select_x, std::vector<int>& select_y);
bool save_colonnes_yy_dialog_box(Session& s, std::vector<int>& select_y);

// Scope, colours, markers; X space, wavelength, p1, file extension.
void dialog_box_same_for_all(Session& s, std::string_view word);
bool dialog_box_select_every_or_single(Session& s);  // true: one particular file
void change_pattern_color(Session& s);
void dialog_box_select_marker(Session& s, int pattern);
void dialog_box_x_space(Session& s);
void dialog_box_modify_x_space(Session& s);
void select_longueurdonde(Session& s, int pattern);
void coefficient_passage(Session& s, int pattern);
void get_extension_box(Session& s);

// Legend places, reflexion texts, the microstructure plot, the zoom.
void select_legends_positions(Session& s);
void reflexion_text_dialog_box1(Session& s);
void reflexion_text_dialog_box_2t_d(Session& s);
void reflexion_text_dialog_box3(Session& s, int phases);
void kvmic_dialog_box(Session& s);
void new_dialog_box_zoom(Session& s);

// The dialogs above in the table of routines by name.
void Install_Dialog_Routines(Session& s);

}  // namespace Spectrel
