// Plot-group (.sgf) and PRF template (.tpl) files: every plot setting and
// one section per pattern with its style and (not in a template) points.
#pragma once

#include <string>
#include <string_view>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// What the plot-group files keep beyond the shell and plot state: the
// reflection labels' owner, the styles a file gave, the single-crystal
// plot kinds, the minor intervals and the template's name.
struct Plot_Group_Values {
    bool labels_present = false, text_labels = false;
    int labels_pattern = 0;
    bool marker_from_file = false, color_from_file = false, style_from_file = false, pen_width_from_file = false;
    bool sx_f2_plot = false, sx_f2calc_f2obs_plot = false, sx_flipping_ratio_plot = false;
    bool fixed_xy_limits = false, fixed_x_limits = false, plot_group_loaded = false;
    int first_plotted_pattern = 1;
    bool plot_order_forward = true;
    std::string template_file_name, plot_name, dialog_file_name;
};
Plot_Group_Values& Plot_Group_Of(Session& s);
// The pattern of the plot-group file read whose points carry texts (the
// mouse picks them), 0 when there is none.
int Text_Points_Pattern(const Session& s);
// A reset forgets the texts of the plot-group file read last.
void Forget_Plot_Group_Labels(Session& s);

// Reads `path` into the plot ("TPL": a template applied to the loaded
// profile's styles); read_ok tells the outcome, boxes name file and line.
void Read_Plot_Group(Session& s, const std::string& path, bool template_mode);
// Writes the plot (or its template) to `path` through Output_File; false
// with a box when the file could not be written.
bool Write_Plot_Group(Session& s, const std::string& path, bool template_mode);

// The file commands: "SGF" reads file_name, "TPL" the template's name.
void lecture_fichier_sgf(Session& s, std::string_view mode);
// "last" (last.sgf beside the program), "save" and "PRF_template" ask for
// the name and whether to replace an existing file.
void save_as_sgf(Session& s, std::string_view mode);

}  // namespace Spectrel
