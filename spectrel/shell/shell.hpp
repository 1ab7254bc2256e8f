// The shell's outside programs: the refinement run and what follows it.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

void Install_Shell_Routines(Session& s);

// Chooses a control file, runs the refinement program on it in its folder
// (waiting for it) and shows its results.
void run_korvel(Session& s);
// The profile of the last run drawn, then the editor, Tabrell or Vistaro as
// the settings ask.
void after_korvel(Session& s);
// The control and profile files of the last run from korvel.dir; sets
// file_read_ok.
void get_dernier_fichier_kvc(Session& s);
// Reloads and draws the profile file of the last run.
void trace_dernier_fichier_prf(Session& s);
// The refinement program's status: 1 ended normally, -1 stopped or failed,
// 0 still working.
int lecture_korvel_tmp(Session& s);
// Vistaro on the job's scene: "auto" after a run, anything else the button.
void launch_vistaro(Session& s, std::string_view mode);

}  // namespace Spectrel

namespace Spectrel {

// The file arguments of a "D" program of line k (1-based) asked one by one
// and appended to argv as arguments of their own; false when a question is
// cancelled (argv then unchanged).
bool get_dos_arguments(Session& s, int k, std::vector<std::string>& argv);
// Whether program line k (1-based) is of the "D" kind.
bool Is_D(const Session& s, int k);
// The program of line k on `file` (none when empty), beside the plotter,
// kept as the REDO command.
void execute(Session& s, int k, const std::string& program, const std::string& file = {});
// The file in the settings' editor.
void edition_fichier(Session& s, const std::string& file);
void edit_file(Session& s, std::string_view pattern);
void edit_user_file(Session& s, int i);
void select_exe_file_to_run(Session& s, std::string_view kind);
void open_dos_window(Session& s);

}  // namespace Spectrel

namespace Spectrel {

// The RUN PROGRAMS section (`in` placed after its title; null when there
// is no settings file): the program table, the defaults of what it leaves.
void read_run_programs(Session& s, std::istream* in);

}  // namespace Spectrel

namespace Spectrel {

// The AFTER KORVEL RUN line (`in` placed after its title; null when the
// section is missing): the steps that follow a refinement run.
void read_after_korvel_run(Session& s, std::istream* in);

}  // namespace Spectrel

namespace Spectrel {

// The SYSTEM APPLICATIONS section (`in` after its title, or null): the six
// viewers' commands, their case kept.
void read_system_applications(Session& s, std::istream* in);

}  // namespace Spectrel

namespace Spectrel {

// After a Yes, the settings in use written to the settings file (the old
// one kept as .bak; sections not written from the state carried over).
void save_spectrel_setup(Session& s);
// The settings file in the editor, then the offer to quit.
void edit_spectrel_set(Session& s);

}  // namespace Spectrel

#include <functional>
#include <span>

namespace Spectrel {

// The reading of the settings file, shared by its section readers: one
// line (cut at 132 characters, Latin-1 made UTF-8); reals in free format
// from `first` (when use_first) and the following lines.
bool Settings_Line(std::istream& in, std::string& line);
bool Settings_Reals(std::istream& in, std::string first, std::span<double> out, bool use_first);
// The search of a section from the start of the file: true with the file
// placed after its title line; false without a file.
using Section_Search = std::function<bool(std::string_view title)>;

// The style of pattern k (from 0) where the settings give none.
Pattern_Features Default_Pattern_Style(std::size_t k);
// The curve styles of patterns, profiles and fitting files with the
// profile options, and the 3D options.
void read_plot_style_sections(Session& s, std::istream& in, const Section_Search& found);
// The user's file kinds, the data-file filters and labels, the default formats.
void read_file_kind_sections(Session& s, std::istream& in, const Section_Search& found);
// The single-crystal and microstructure plots of the command line; the
// fixed format lists.
void read_command_line_values(Session& s, std::istream& in, const Section_Search& found);
void read_excluded_region_color(Session& s, std::istream& in, const Section_Search& found);
// Resolution, intrinsic profile, wavelengths and the resolution file (its
// one message box only with report_errors).
void read_instrument_sections(Session& s, std::istream& in, const Section_Search& found, bool report_errors);
// Frame width and features, graduations and grid.
void read_frame_sections(Session& s, std::istream& in, const Section_Search& found);
void read_text_colors(Session& s, std::istream& in, const Section_Search& found);
// Up to five links.
void read_web_sites(Session& s, std::istream& in, const Section_Search& found);
// The working folder, the last file and its format kept in spectrel.dir.
void read_spectrel_dir(Session& s);
// Another settings file chosen, then the reset from it.
void load_setting_file(Session& s);

}  // namespace Spectrel

namespace Spectrel {

// The documents: a passage of the plotter's guide from a heading to the
// next end heading, the refinement program's guide, a document in the
// editor; the About box; the settings file in a window; the help file in
// the settings' viewer; the two folders of the environment shown; the
// editor and viewers of the settings in their dialog (dialog_ok after OK).
void spectrel_ins_text(Session& s, std::string_view heading, std::string_view end_heading);
void korvel_ins_affichage(Session& s);
void edit_user_guide(Session& s, std::string_view name);
void text_about_spectrel(Session& s);
void spectrel_set(Session& s);
void spectrel_hlp(Session& s);
void get_environment_variables(Session& s);
void define_system_applications(Session& s);
// These and the other document windows in the table of routines.
void Install_Help_Routines(Session& s);

}  // namespace Spectrel
