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

namespace Spectrel {

// The supercell search's parameters, kept for the whole run.
struct Supercell_Module {
    std::string title, heading, file_name;
    int NOBS = 0, NSOL = 0, IDAT = 0, IND = 0, KVT = 0;
    float TOL = 0.3f, a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0, wavelength = 0;
    int IAmax = 0, IBmax = 0, ICmax = 0, NTRIALS = 0, CSYSTEM = 0;
    float delta_A = 0, delta_B = 0, delta_C = 0, delta_ALFA = 0, delta_BETA = 0, delta_GAMMA = 0;
    int ILAT = 0, N_harmonic = 0, IAXE = 0, IXY = 0, IZ0 = 0, IYZ = 0, IX0 = 0, IXZ = 0, IY0 = 0, ICOND = 0;
    float Kx_min = 0, Kx_max = 1, Ky_min = 0, Ky_max = 1, Kz_min = 0, Kz_max = 1;
    int N_div_a = 0, N_div_b = 0, N_div_c = 0;
    float R_admis = 0;
    std::vector<float> positions;  // the NOBS positions, in the space IDAT names
};
Supercell_Module& Supercell_Of(Session& s);

// Command 415: the two dialogs, then the file.
void save_as_supercell_file(Session& s);
void dialog_box_supercell(Session& s);
// The first dialog's 36 items (built at the first use).
struct Dialog_Table;
Dialog_Table& Supercell_Table(Session& s);
void dialog_box_kvt_0(Session& s);
void dialog_box_kvt_1(Session& s);
// 1 when the text is blank, not a number or below 0.0001, else 0.
void verif_edit_box(std::string_view text, int& error);
void create_sat_file(Session& s);
// The fixed-column file of the module's values.
std::string Sat_Lines(const Supercell_Module& m);

}  // namespace Spectrel
