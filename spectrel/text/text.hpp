// The program's text windows over the plot: the reflection lists and the
// stepping through reflections.
#pragma once

#include <filesystem>
#include <string>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// bragg.hkl and reflections_positions.lst, written in the working folder
// with the visible reflections and shown in their windows.
void liste_hkl(Session& s);
void display_liste_reflexions(Session& s);
// The selected-reflection marker moved to the next or previous visible
// reflection (towards smaller d in d space), its line shown.
void affichage_reflexion_suivante(Session& s);
void affichage_reflexion_precedente(Session& s);
// The point lists in their windows (n entries): background points,
// peaks, selected points.
void write_background_window(Session& s, int n);
void write_peaks_window(Session& s, int n);
void write_selected_points_window(Session& s, int n);

// The information window of the loaded patterns and the file-name list
// (shown while its switch is on).
void display_file_infos(Session& s);
void write_filenames_in_a_window(Session& s);

// A text window at fractions of the screen (place x, y; size w, h) with
// its pane; and a window closed when open (its handle then No_Window).
LTCX_UI::Window_Id Text_Window(Session& s, const std::string& title, double x, double y, double w, double h);
void Close_Text_Window(Session& s, LTCX_UI::Window_Id& w);

// The lines of a file appended to a window's text pane.
void Show_File(Session& s, LTCX_UI::Window_Id w, const std::filesystem::path& path);

// The information window of the fitted peaks of a fitting result: a line
// appended (the window made at the first line).
void affichage_info_reflexions_qtf(Session& s, std::string_view line);

// The routines above in the table of routines by name.
void Install_Text_Routines(Session& s);

}  // namespace Spectrel
