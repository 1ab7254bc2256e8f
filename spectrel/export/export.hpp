// The plot's files and exports: the range and count questions the writers
// and the scan readers ask, the plot-group and template files.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// X extrema of the displayed patterns (min > max when none has points).
std::pair<double, double> Displayed_X_Limits(const Spectrel_Params& st);

// The INSTRM 0 export's range and step (export_x1, export_x2,
// export_step): dialog_ok on an accepted range; free_format 1 for the
// refinement program's free format, 0 for Checkcell's.
void dialog_box_2theta_limits(Session& s, int& free_format);
// The X Y export's range (kept from one call to the next), header and esd's.
void dialog_box_2theta_limits_xy(Session& s, bool& write_header, bool& save_sigmas);
// Countings (data_cps false) or counts per second; dialog_ok on OK.
void dialog_box_cps(Session& s, std::string_view title);

// The save dialog of an export: the chosen path with `extension` added when
// its last component has none; empty on Cancel or when the user refuses to
// replace an existing file.
std::string Ask_Export_Path(Session& s, const std::string& title, const std::string& filter, const std::string& initial,
                            const std::string& folder, std::string_view extension);
std::string Add_Extension(std::string path, std::string_view extension);
// Yes to "replace it?" or no file of that name.
bool Replace_Allowed(Session& s, const std::string& path);
// The name and folder (with its separator) of a path; '/' and '\' both split.
void Split_Name(std::string_view path, std::string& name, std::string& folder);

// The Y and sigma fields of an X Y export for a factor.
std::string get_yformat(float factor);
// mode "CMD" from a command file; operation "SUBSTRACT" after that command.
void save_as_xy_file(Session& s, std::string_view mode, std::string_view operation, float factor);
void save_as_instrm_0_file(Session& s, std::string_view mode);
// Second derivatives of the natural cubic spline through (x, y).
void Natural_Spline(std::span<const float> x, std::span<const float> y, std::span<float> y2);

// The picked points and the peak list, appended to their lists.
void save_background_points(Session& s);
void save_selected_points(Session& s);
void save_peak_search_results(Session& s);
// Slot k as X Y [sigma], asked before replacing.
void save_as_sup_file(Session& s, int k);

// The plot-state file: written where the user says, read from file_name
// (st.message names the line a failed read stopped at).
void save_as_spx(Session& s);
void lecture_fichier_spx(Session& s);

// Chosen columns of every slot side by side (.XYN), the XYY table, and
// each slot as its own INSTRM 10 file listed in stem_scans.buf.
void save_as_multi_file(Session& s);
void save_as_xyy_file(Session& s);
void save_as_single_scans(Session& s);

// The PostScript frame in page points.
struct Ps_Frame {
    double left = 0, right = 0, bottom = 0, top = 0, width = 0, height = 0;
    double x_scale = 0, y_scale = 0;  // points per data unit
};
Ps_Frame Ps_Geometry(bool landscape, double frame_width_used, bool write_y_grad);
// " r.rr g.gg b.bb " of a colour value.
std::string conversion_spxcouleur_pscouleur(long colour);
// The text record "( escaped)  show"; the six records of a text centred
// on the current point; " r.rr g.gg b.bb  setrgbcolor".
std::string Ps_Text(std::string_view text);
std::string Ps_Centred_Text(std::string_view text);
std::string Ps_Colour(const LTCX_UI::Colour& c);
std::string verif_ps_font(std::string_view name);
// The records of one marker of half-size `size` points at (x, y).
std::string trace_symbole_ps(int marker, float size, int style, double x, double y);
// One coordinate record field: a blank and F8.2, held inside the page box.
std::string Ps_Number(double v);
// "/<name> findfont <size x factor, F5.2> scalefont setfont".
std::string Ps_Font(std::string_view name, float size, float factor);
// The frame with its ticks, grid and graduation labels; the minor ticks
// between a frame edge and the nearest graduation ("x" or "y", the major
// step in points).
void trace_cadre_ps(Session& s, const Ps_Frame& f, std::ostream& out);
void draw_ps_extra_minor_tics(Session& s, const Ps_Frame& f, std::ostream& out, std::string_view axis, double step);
// The legends, the main title, the list of the plotted files and the
// reflection labels.
void ecrire_texte_ps(Session& s, const Ps_Frame& f, std::ostream& out);
// The reflection labels of a picture whose frame runs from left to right
// above `bottom` at the given units per data unit: each label's place and
// text. The wavelength their d-spacings use.
struct Reflection_Text {
    double x, y;
    std::string label;
};
std::vector<Reflection_Text> Reflection_Texts(const Session& s, double left, double right, double bottom, double x_scale,
                                              double y_scale);
double Labels_Wavelength(const Session& s);
// The font record of a window font: its name with the attribute suffixes,
// reduced, at 0.75 of its point size.
std::string Ps_Window_Font(const Plot_Font& font);
// The patterns (areas, markers, lines, sticks, error bars), the area under
// pattern p down to the frame bottom, the difference curve's zero line.
void plot_ps(Session& s, const Ps_Frame& f, std::ostream& out);
void gestion_parties_cachees_ps(Session& s, const Ps_Frame& f, std::ostream& out, int p);
void trace_zero_difference_ps(Session& s, const Ps_Frame& f, std::ostream& out);
// Point i (from 1) of pattern p left out of the PostScript and HPGL
// pictures; regions_shown: the excluded regions are drawn (the hiding
// areas then skip only the empty points of a Jana profile).
bool Export_Hidden(const Session& s, int i, int p, bool regions_shown);
// The places of the minor ticks between a frame edge and the nearest
// graduation of an axis ("x" or "y") whose frame runs from low to high
// (size apart) with the major step given, in the writer's units.
struct Extra_Minor_Ticks {
    std::vector<double> before, after;
};
Extra_Minor_Ticks Extra_Minor_Places(const Session& s, std::string_view axis, double low, double high, double size,
                                     double step);
void Write_Postscript(Session& s, std::ostream& out);
// Blank: asks the name; "CMD": <data>.EPS beside the data.
void create_postscript_file(Session& s, std::string_view mode);

// The HPGL frame in plotter units.
struct Hp_Frame {
    double left = 0, right = 0, bottom = 0, top = 0, width = 0, height = 0;
    double x_scale = 0, y_scale = 0;  // plotter units per data unit
};
Hp_Frame Hp_Geometry(double frame_width_used);
// The records of one marker at (x, y).
std::string trace_symbole_hp(int marker, float size, int style, double x, double y);
// The frame with its ticks, grid and graduation labels; the minor ticks
// between a frame edge and the nearest graduation; the patterns; the
// legends, file list and reflection labels.
void trace_cadre_hp(Session& s, const Hp_Frame& f, std::ostream& out);
void draw_hp_extra_minor_tics(Session& s, const Hp_Frame& f, std::ostream& out, std::string_view axis, double step);
void plot_hp(Session& s, const Hp_Frame& f, std::ostream& out);
void ecrire_texte_hp(Session& s, const Hp_Frame& f, std::ostream& out);
void Write_Hpgl(Session& s, std::ostream& out);
void create_hpgl_file(Session& s);

// The bitmap: int(screen width x main window width / height) by int(screen
// height) pixels; blank origin asks the name, "CMD" writes <data>.BMP.
LTCX_UI::Pixel_Size Bitmap_Size(const Spectrel_Params& st);
void create_bmp_file(Session& s, std::string_view origin);

void Install_Export_Routines(Session& s);

}  // namespace Spectrel
