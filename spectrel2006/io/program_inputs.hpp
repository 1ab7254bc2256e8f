// The input files of the indexing programs (DICVOL06 .dic, ITO15 .ito,
// TREOR90 .inp) and of the propagation-vector search Vectrix (.sat) from the
// picked peaks: what their dialogs preset, and the writers of the layouts.
// The writers take the date text, so that a file can be written again the
// same.
#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// What the forms take from slot 1, the search conditions and the picks.
struct Peak_Input_Source {
    std::string file_name, file_dir, sep = "/", instrument, title, scat_var, xspace = "----";
    float lambda1 = 0;  // of slot 1
    int peak_type = 1;
    std::vector<Picked_Peak> peaks;
};
Peak_Input_Source Peak_Input_Source_Of(const S_State& s);

// The peak type's wavelength preset and the three values of the "! WAVE:" line.
void Peak_Input_Wavelengths(const Peak_Input_Source& src, float& preset, float& l1, float& l2, float& ratio);

struct Dicvol_Input {
    std::string title;
    int lines = 0, itype = 2;
    std::array<int, 6> symmetry{1, 1, 1, 1, 0, 0};  // cubic ... triclinic
    float amax = 25, bmax = 25, cmax = 25, bemin = 90, bemax = 125, volmin = 0, volmax = 2500;
    float wave = 0, poimol = 0, dens = 0, delden = 0, eps = 0.03f, fom = 10;
    int n_imp = 0;
    bool zero_search = false, zero_refinement = true, dicvol06 = false;
};
struct Ito_Input {
    std::string title;
    float wave = 0, zero = 0;
};
struct Treor_Input {
    std::string title;
    int choice = 3;  // 2 theta Bragg, 3 2theta, 4 d-spacing
    float cell_edge = 20, vol_max = 1500, beta_max = 125, wave = 0, zero = 0, fom = 10;
};
struct Vectrix_Input {
    std::string title, lattice, cell, tolerance, k_range, k_div, wave;
    int output = 0;  // 0 none chosen, 1 short, 2 long, 3 no intermediate output
    bool special_k = false;
};

Dicvol_Input Dicvol_Preset(const Peak_Input_Source& src);
Ito_Input Ito_Preset(const Peak_Input_Source& src);
Treor_Input Treor_Preset(const Peak_Input_Source& src);
Vectrix_Input Vectrix_Preset(const Peak_Input_Source& src);

// "dd/mm/yyyy at hh:mm:ss " with blank-padded two-column fields.
std::string Input_Date_Text(const std::tm& t);

void Write_Dicvol_Input(std::ostream& o, const Peak_Input_Source& src, const Dicvol_Input& in, const std::string& date);
void Write_Ito_Input(std::ostream& o, const Peak_Input_Source& src, const Ito_Input& in);
void Write_Treor_Input(std::ostream& o, const Peak_Input_Source& src, const Treor_Input& in);
void Write_Vectrix_Input(std::ostream& o, const Peak_Input_Source& src, const Vectrix_Input& in,
                         const std::string& date);

// The form of Save_Peaks_File for one of the four programs ("DicvolFormat",
// "ItoFormat", "TreorFormat", "vectrixFormat"): its dialog, the file name,
// the overwrite question and the file.
void Save_Program_Input(Kit& kit, S_State& s, const std::string& form, bool& error, std::string& message,
                        std::string* written_name);

}  // namespace Spectrel2006
