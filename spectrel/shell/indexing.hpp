// The indexing programs' front ends: the peak list of the plot written as
// the input file of DICVOL06 (.dic), TREOR (.inp), ITO (.ito) or McMaille
// (_mcmy.dat) beside the data file, and the starts of these programs and of
// supercell on input files that exist already.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

struct Dicvol_Parameters {
    int N = 0, ITYPE = 0, JC = 0, JT = 0, JH = 0, JO = 0, JM = 0, JTR = 0;
    float AMAX = 25, BMAX = 25, CMAX = 25, VOLMIN = 0, VOLMAX = 2500, BEMIN = 90, BEMAX = 125;
    float WAVE = 1.540598f, POIMOL = 0, DENS = 0, DELDEN = 0, EPS = 0, FOM = 10;
    int N_IMP = 0, ZERO_search = 0, ZERO_refinement = 0, DV06_option = 0;
};
struct Treor_Parameters {
    int CHOICE = 0;
    float VOL = 1500, MONO = 125, CEM = 20, zero_shift = 0, MERIT = 10;
};
// What the front ends keep for the whole run of the program.
struct Indexing_Module {
    bool dicvol_first_use = true;
    Dicvol_Parameters dicvol;
    Treor_Parameters treor;
    float ito_zero_shift = 0, mcmaille_zero_shift = 0;
    std::string mcmaille_input_file;
    bool copy_status = false;
};
Indexing_Module& Indexing_Of(Session& s);

// The peak list of the plot: ISUP 2 the peaks of the automatic search
// (position, intensity, background), 1 the selected points (position,
// intensity), 0 the picked positions.
struct Peak_Entries {
    int isup = 0;
    std::vector<std::array<float, 3>> rows;
};
Peak_Entries Current_Peaks(const Spectrel_Params& st);

// The input files' texts (the DICVOL file's second line is `stamp`).
std::string Dicvol_Text(const Session& s, const Dicvol_Parameters& d, const std::string& title, const Peak_Entries& e,
                        const std::string& stamp);
std::string Treor_Text(const Session& s, const Treor_Parameters& t, const std::string& title, const Peak_Entries& e);
std::string Ito_Text(const Session& s, float zero, const std::string& title, const Peak_Entries& e);
std::string Mcmaille_Text(const Session& s, float zero, const std::string& title, const Peak_Entries& e);
// The input file of a data file: beside it, its name cut before its first
// "." followed by `extension`.
std::string Input_File_Of(const Session& s, const std::string& extension);

void dialog_box_dicvol06(Session& s);
void dialog_box_treor(Session& s);
void dialog_box_ito(Session& s);
void dialog_box_mcmaille(Session& s);
// The seven reflection files of McMaille in the working folder: file_read_ok.
void test_mcmaille_files(Session& s);
void mcmaille_hkl_exist(Session& s, const std::string& path, bool exists);
void calcul_dicvol(Session& s);
void calcul_treor(Session& s);
void calcul_ito(Session& s);
void calcul_supercell(Session& s);

// User programs of the settings, n = 1 to 12.
void run_progr(Session& s, int n);

void Install_Indexing_Routines(Session& s);

}  // namespace Spectrel
