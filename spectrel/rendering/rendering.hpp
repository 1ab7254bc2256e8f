// The plot on the screen: the redraw, its frame and graduations, the
// patterns in their styles, the Y scales and pseudo-3D steps, the fonts and
// legend places of the plot texts and the texts themselves.
//
// Drawing goes to the kit's selected target in portions of it: x from 0 at
// the left to 1 at the right, y from 0 at the top to 1 at the bottom (both
// the graphics and the plot units are set so by Begin_Plot_Units).
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// Puts the kit's units on the window's portions (see above) for a target of
// the given pixel size.
void Begin_Plot_Units(Session& s, LTCX_UI::Pixel_Size target);

// The redraw of the plot window, its body and the extrema.
void dessin(Session& s);
void plot_patterns(Session& s);
// The plot the last redraw laid out, drawn again into an off-screen image
// of that pixel size (as a bitmap export takes it).
void Draw_Plot_Image(Session& s, LTCX_UI::Image_Id image, LTCX_UI::Pixel_Size size);
// A print job of the plot: the kit's print dialog (dialog_ok tells whether
// a job started; its page is then the drawing target), and the page sent.
void start_print(Session& s);
void end_print(Session& s);
void calcul_extrema(Session& s);
void calcul_yextrema_range(Session& s);
// 1 when X(i, p) (from 1) lies in an excluded region, bounds included.
int test_zone_exclue(const Session& s, int i_point, int i_pattern);
// The mouse procedure and cursor the mode flags choose (the first set wins).
struct Mouse_Choice {
    const char* procedure;
    LTCX_UI::Cursor_Shape cursor;
    bool moves;  // pointer movement is reported too
};
Mouse_Choice Mouse_Procedure_For(const Session& s);
// The whole data window with automatic graduations again.
void init_grad(Session& s);

// Graduations and the frame.
void new_graduations(Session& s);
struct Graduations {
    double step = 1;
    int n = 1;
    double first = 0, last = 1;
};
Graduations graduations_automatiques(double vmin, double vmax);
Graduations new_graduations_automatiques(double vmin, double vmax, double first);
void new_trace_cadre(Session& s);
void draw_extra_minor_tics(Session& s, char axis, double interval);

// The patterns.
void get_plot_features(Session& s, int pattern);
void trace_des_points(Session& s);
void trace_symbole(Session& s, int marker_type, float marker_size, long color);
void plot_error_bar(Session& s, double half_length);
void gestion_parties_cachees(Session& s, int pattern);
void plot_polygone(Session& s, int count, int pattern);
void trace_3dlines(Session& s);
void trace_zero_difference(Session& s);
void trace_ligne_horizontale(Session& s);
void trace_ligne_verticale(Session& s);
void filled_polygone(Session& s, int pattern, int count, int i_first, int i_last);
// The markers, segments and discs collected so far handed to the kit.
void Flush_Marks(Session& s);

// A graduation label: the integer part when no decimals are needed, else
// the common decimals, the largest `determ_format` gives (up to `limit`)
// over the n + 1 values.
std::string Graduation_Label(double v, int decimals);
int Graduation_Decimals(double first, double step, int n, int limit);
// Where graduation i lies from the frame's first edge: evenly spaced when
// the frame ends on graduations, else by its value in the window.
struct Axis_Layout {
    double first, step;
    int n;
    bool even;
    double size, window_min, window_range;
    double Value(int i) const { return first + i * step; }
    double Offset(int i) const { return even ? i * size / n : (Value(i) - window_min) / window_range * size; }
    double Interval() const { return even ? size / n : Offset(1) - Offset(0); }
};

// The Y scales ("plot" redraws at the end) and the pseudo-3D steps.
void linear_y_scale(Session& s, std::string_view mode);
void sqrt_y_scale(Session& s, std::string_view mode);
void log_y_scale(Session& s, std::string_view mode);
void y_q2_scale(Session& s, std::string_view mode);
void get_ymin_ymax(Session& s);
void plot_3d_options(Session& s, std::string_view sign);

// Fonts of the plot texts and the legend places.
void read_font_params(std::string_view line, Plot_Font& font);
bool read_legende_positions(std::istream& in, double& x, double& y, double& rotation);
void write_text_fonts(const Session& s, std::ostream& out, std::string_view kind);
void font_for_dialog_box(Session& s);
// The eight font lines after a font header (a line that does not read
// keeps its font), then the dialog fonts rebuilt.
void Read_Text_Fonts(Session& s, std::istream& in);
// The four legend-position lines after their header: a line that does not
// read gives its legend's start place back, and so does a centred main
// title with a rotation (the settings file's Y legend starts left of the
// frame by 0.08, the plot-state file's at 0.75 of the frame's left edge).
void Read_Legend_Places(Session& s, std::istream& in, bool settings_file);
// Selects a font turned by the angle (degrees) for the texts that follow.
void use_font(Session& s, const Plot_Font& font, double angle);
// The font in use for `text`: `font`, or a smaller size of it when the text
// would be wider than `width` (a fraction of the window's width).
Plot_Font Fitted_Font(Session& s, const Plot_Font& font, double angle, std::string_view text, double width);
// Writes a text whose top-left corner (before turning) is at (x, y), or
// continues after the previous one; colour an RGB number.
void Write_Text(Session& s, double x, double y, std::string_view text, long colour);
void Write_Text_On(Session& s, std::string_view text, long colour);

// The plot texts.
void display_legendes(Session& s);
void display_file_name(Session& s);
void display_reflexion_text(Session& s);
void display_indices(Session& s);

// The routines above in the table of routines by name.
void Install_Rendering_Routines(Session& s);

}  // namespace Spectrel
