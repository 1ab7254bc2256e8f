// The input files of the propagation-vector search (Vectrix), written from
// the peaks of the plot.
#pragma once

#include <string>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

// The wavelength the search dialogs show: that of the current pattern when
// one is plotted, else of the first plotted one of the range; below 0.001
// it is 1.
float Search_Wavelength(const Spectrel_Params& st, float current);

// Command 416: the dialog, then the file, the editor and the program.
void save_as_vectrix_file(Session& s);
void dialog_box_vectrix(Session& s);
void create_vectrix_file(Session& s);
// The file's lines for the peaks of slot nb_patterns; `stamp` is the
// creation line's date and time text. False (with the reason) when the
// peak list is shorter than the slot's points.
bool Vectrix_Lines(const Spectrel_Params& st, const std::string& stamp, std::string& text, std::string& error);

}  // namespace Spectrel
