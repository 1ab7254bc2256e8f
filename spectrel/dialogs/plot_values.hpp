// The plot values the dialogs set and the redraw reads. Where the plot's
// own state is in the tree they are its members; until then a stand-in of
// the same names and starting values lives in the session.
#pragma once

#include <memory>
#include <string>

#include "spectrel/spectrel.hpp"

#if __has_include("spectrel/rendering/plot_state.hpp")
#include "spectrel/rendering/plot_state.hpp"
namespace Spectrel {
using Plot_Values = Plot_State;
inline Plot_Values& Plot_Of(Session& s) { return s.plot; }
}  // namespace Spectrel
#else
namespace Spectrel {
struct Plot_Font {
    std::string face = "Times New Roman";
    int size = 12;
    bool italic = false, underline = false, strike_out = false, bold = false;
    double angle = 0;
    bool operator==(const Plot_Font&) const = default;
};
struct Legend_Place {
    double x = 0, y = 0, rotation = 0;
    bool operator==(const Legend_Place&) const = default;
};
struct Plot_Values {
    double frame_width_used = 0.7, x_left_frame = 0.15, x_right_frame = 0.85;
    bool zoom_active = false, focus_active = false, microstructural_plot = false, horizontal_line = false,
         vertical_line = false, write_file_names = true;
    bool x_grad_auto = true, y_grad_auto = true;
    int nb_x_grad = 5, nb_y_grad = 5;
    bool x_grad_min_auto = true, x_grad_max_auto = true, y_grad_min_auto = true, y_grad_max_auto = true;
    double x_grad_min_user = 0, x_grad_max_user = 1, y_grad_min_user = 0, y_grad_max_user = 1;
    double x_origin = 0, y_origin = 0, x_end = 1, y_end = 1;
    int frame_pen_width = 3, x_major_tick_width = 3, y_major_tick_width = 3, x_minor_tick_width = 1,
        y_minor_tick_width = 1, x_major_tick_length = 4, y_major_tick_length = 4, x_minor_tick_length = 3,
        y_minor_tick_length = 3;
    int nb_x_minor = 5, nb_y_minor = 5;
    bool x_extra_minor_tics = false, y_extra_minor_tics = false, frame_bottom_side = true, frame_top_side = true,
         frame_left_side = true, frame_right_side = true, x_grid = false, y_grid = false;
    double horizontal_line_y = 0, vertical_line_x = 0;
    int lines_3d_step = 1, lines_3d_pen_width = 1;
    long color_3d_lines = 0;
    bool shift_x_user = false, shift_y_user = false;
    double x_shift_total = 0, y_shift_total = 0;
    bool user_colors = false, user_markers = false, user_styles = false, user_pen_widths = false;
    Plot_Font main_title_font{"Times New Roman", 16, false, false, false, true},
        x_legend_font{"Times New Roman", 14, true, false, false, true},
        y_legend_font{"Times New Roman", 14, true, false, false, true}, file_names_font{"Courier", 10},
        symbol_font{"Symbol", 14, true, false, false, true};
    Legend_Place x_legend_place{0.6, 0.92, 0}, y_legend_place{0.07, 0.5, 90}, main_title_place{-1.0, 0.05, 0},
        file_names_place{0.7, 0.25, 0};
    bool write_hkl_text = false, write_positions = false, peak_list_mode = false, peak_d_setting = false;
};
inline Plot_Values& Plot_Of(Session& s) {
    auto& slot = s.dialog_tables["plot values"];
    if (!slot) slot = std::make_shared<Plot_Values>();
    return *static_cast<Plot_Values*>(slot.get());
}
}  // namespace Spectrel
#endif

namespace Spectrel {
// What only the dialogs keep: the Auto boxes of the zoom limits and the
// zoom's Y limits, the ticks' second row interval, the comments of a
// reflection list, the kind of the last GSAS file.
struct Dialog_Values {
    bool auto_Xmin = false, auto_Xmax = false, auto_Ymin = false, auto_Ymax = false;
    double y_zoom_min = 0, y_zoom_max = 1;
    bool reflexions_comments = false;
    int p1_title = 0;  // 1 t.o.f., 2 energy: the p1 dialog's last title
    int smoothing_iterations = 3, fourier_points = 0;
    int nb_sections_plotted = 0, current_section = 1;
    double lambda_1 = 0, lambda_2 = 0;
    bool multiply_one_file = false;  // the current data's two wavelengths
    int regions_built = -1;  // items of the excluded-regions table when it was built
};
inline Dialog_Values& Dialog_Values_Of(Session& s) {
    auto& slot = s.dialog_tables["dialog values"];
    if (!slot) slot = std::make_shared<Dialog_Values>();
    return *static_cast<Dialog_Values*>(slot.get());
}
}  // namespace Spectrel
