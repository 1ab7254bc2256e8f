// The plot's own state: the frame and its transform, the graduations, the
// drawing flags and records, the fonts and legend places of the plot texts,
// and the scratch arrays a redraw reuses. The shell's state (Spectrel_Params)
// holds the data, the plot window and the switches the menus set.
#pragma once

#include <string>
#include <vector>

#include "spectrel/mouse/mouse_state.hpp"
#include "ui/plot_graphics.hpp"
#include "ui/ui.hpp"

namespace Spectrel {

// A font of the plot texts: face name, point size, the four attributes and
// the angle (degrees) it is turned by.
struct Plot_Font {
    std::string face = "Times New Roman";
    int size = 12;
    bool italic = false, underline = false, strike_out = false, bold = false;
    double angle = 0;
    bool operator==(const Plot_Font&) const = default;
};

// Where a legend stands (fractions of the window, from the left and the
// top) and its rotation in degrees.
struct Legend_Place {
    double x = 0, y = 0, rotation = 0;
    bool operator==(const Legend_Place&) const = default;
};

// Marks of one shape, colour and size collected for one kit call.
struct Mark_Batch {
    LTCX_UI::Plot_Style style = LTCX_UI::Plot_Style::Markers;
    LTCX_UI::Marker_Shape shape = LTCX_UI::Marker_Shape::Plus;
    long colour = -1;
    double width = 0, height = 0;  // markers: portions; error bars: the caps' half width
    std::vector<double> x, y, error;
};

// What one redraw collects before handing it to the kit in few calls.
struct Draw_Scratch {
    std::vector<double> line_x, line_y;
    std::vector<LTCX_UI::Segment> segments;
    LTCX_UI::Polygon_Batch polygons;
    long segment_colour = -1;  // of the segments collected
    // Plus, cross, filled circle, filled square; error bars.
    Mark_Batch marks[4], bars;
};

struct Plot_State {
    // The frame, in portions of the window (x from the left, y from the top).
    double frame_width_used = 0.7, frame_height = 0.7, x_left_frame = 0.15, x_right_frame = 0.85,
           y_top_frame = 0.15, y_bottom_frame = 0.85, mouse_tolerance_x = 0.0035, mouse_tolerance_y = 0.007;
    // The whole-data window kept for zooming out (never set while max < min).
    double x_min_init = 1, x_max_init = 0, y_min_init = 1, y_max_init = 0;
    double x_range_plot = 0, y_range_plot = 0, x_range_first = -1, y_range_first = -1;
    double sigma_max = -1.0e9;
    // Kinds of plot and redraw switches.
    bool zoom_active = false, focus_active = false, reading_spx_file = false,
         plot_f2obs_f2calc = false, horizontal_line = false, vertical_line = false, write_file_names = true,
         write_prf_filename = true, partial_redraw_prf = false, draw_last_pattern_only = false,
         draw_last_pattern_only_2 = false;
    // The mouse modes and what the last redraw installed for them.
    bool background_mode = false, select_points_mode = false, integration_mode = false, add_peaks_mode = false,
         remove_peaks_mode = false;
    std::string mouse_procedure;
    // A reflection just selected (stepped to or picked) is drawn over the
    // plot with its tick row alone; the selection's curve (0: none yet).
    // The kept picture is always drawn whole.
    bool selected_reflection_drawing = false;
    int selected_reflection_curve = 0;
    LTCX_UI::Cursor_Shape cursor = LTCX_UI::Cursor_Shape::Arrow;
    // The pixel size the last redraw was laid out for.
    LTCX_UI::Pixel_Size target{1000, 1000};

    // Graduations, per axis: automatic or fixed, interval counts, step,
    // first and last values, the ends that follow the window and the
    // user's ends.
    bool x_grad_auto = true, y_grad_auto = true;
    int nb_x_grad = 5, nb_y_grad = 5;
    double x_grad_step = 1, y_grad_step = 1, x_first_grad = 0, x_last_grad = 1, y_first_grad = 0, y_last_grad = 1;
    bool x_grad_min_auto = true, x_grad_max_auto = true, y_grad_min_auto = true, y_grad_max_auto = true;
    double x_grad_min_user = 0, x_grad_max_user = 1, y_grad_min_user = 0, y_grad_max_user = 1;
    // The transform: data values at the frame edges, portions per unit.
    double x_origin = 0, y_origin = 0, x_end = 1, y_end = 1, x_scale = 0.7, y_scale = 0.7;
    // The nine frame features: widths in 0.001 portion, lengths in 0.0025.
    int frame_pen_width = 3, x_major_tick_width = 3, y_major_tick_width = 3, x_minor_tick_width = 1,
        y_minor_tick_width = 1, x_major_tick_length = 4, y_major_tick_length = 4, x_minor_tick_length = 3,
        y_minor_tick_length = 3;
    int nb_x_minor = 5, nb_y_minor = 5;
    bool x_extra_minor_tics = false, y_extra_minor_tics = false, frame_bottom_side = true, frame_top_side = true,
         frame_left_side = true, frame_right_side = true, x_grid = false, y_grid = false, measure_y_labels = false;
    double x_min_y_labels = 0.15;

    // The plot record of the pattern being drawn.
    int current_style = 1, current_marker_type = 0, current_pen_width = 1;
    float current_marker_size = 0;
    long current_color = 0;
    double x_min_pattern1 = 0, x_max_pattern1 = 0, x_point = 0, y_point = 0;
    int first_drawn_point = 0, last_drawn_point = 0;
    double zero_difference_offset = 0, horizontal_line_y = 0, vertical_line_x = 0;
    int lines_3d_step = 1, lines_3d_pen_width = 1;
    long color_3d_lines = 0;

    // Pseudo-3D: user steps, the accumulated shifts, the 3D plot record.
    bool shift_x_user = false, shift_y_user = false;
    double x_shift_total = 0, y_shift_total = 0;
    long color_3d = 0;
    int style_3d = 1, marker_3d = 0, pen_width_3d = 1;
    float size_3d = 0;
    bool user_colors = false, user_markers = false, user_styles = false, user_pen_widths = false;

    // The Y scales: the linear values kept while another scale is shown,
    // and the values that scale made (to know the data are still ours).
    std::vector<std::vector<float>> linear_Y, scaled_Y;
    std::string y_legend_linear;

    // The fonts of the plot texts.
    Plot_Font main_title_font{"Times New Roman", 16, false, false, false, true},
        x_legend_font{"Times New Roman", 14, true, false, false, true},
        y_legend_font{"Times New Roman", 14, true, false, false, true}, x_grad_font{"Times New Roman", 12},
        y_grad_font{"Times New Roman", 12}, file_names_font{"Courier", 10},
        hkl_indices_font{"Times New Roman", 10, false, false, false, false, 90}, dialog_font{"Times New Roman", 12},
        dialog_bold_font{"Times New Roman", 11, false, false, false, true}, fixed_font{"Courier", 11},
        symbol_font{"Symbol", 14, true, false, false, true};
    double hkl_indices_angle = 90;
    Legend_Place x_legend_place{0.6, 0.92, 0}, y_legend_place{0.07, 0.5, 90}, main_title_place{-1.0, 0.05, 0},
        file_names_place{0.7, 0.25, 0};
    // Reflection labels: indices, positions, the peak list and its d.
    bool write_hkl_text = false, write_positions = false, peak_list_mode = false, peak_d_setting = false;
    double reflexion_text_rotation = 90;
    long reflexion_text_color = 0;

    // Marks added to the kept drawing after the redraw (an integrated
    // area), forgotten by the next redraw.
    LTCX_UI::Polygon_Batch kept_polygons;
    Draw_Scratch scratch;
    // What the mouse tools keep between events.
    Mouse_State mouse;
};

}  // namespace Spectrel
