// supercell: explains superstructure or satellite peaks of a powder pattern
// by a commensurate supercell of the basic cell (Kvt = 0) or by a
// propagation vector on a grid (Kvt = 1), in a text window of the kit.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.hpp"
#include "vectrix/vectrix.hpp"

namespace Supercell {

inline constexpr int Max_Obs = 40;
inline constexpr int Max_Rows = 6000;          // solution rows and listed solutions
inline constexpr int Max_Reflections = 50000;  // generated reflections and parents
inline constexpr int Max_Matches = 24;
inline constexpr int Max_Divisions = 100000;   // grid steps along one axis
inline constexpr float Min_Cell_Edge = 0.1f, Max_Cell_Edge = 1000.0f;     // angstroms
inline constexpr float Min_Wavelength = 0.01f, Max_Wavelength = 100.0f;   // angstroms
inline constexpr float Max_K_Component = 100.0f;                          // reciprocal-lattice units
// Basic cells drawn by one search: each trial is a whole search, and more
// than this runs for days.
inline constexpr int Max_Trials = 100000;
// Orders of the harmonic satellites: the echo holds them as I2.
inline constexpr int Max_Harmonic = 99;

// The crystal systems that tie the parameters of a drawn basic cell: for
// each CSYSTEM the parameters drawn, in order (0..5 = a b c alpha beta
// gamma), and how the others follow (a parameter's index, or -1 for a fixed
// value held in `fixed`).
struct Cell_Draw_Rule {
    int system;
    int drawn_count;
    int drawn[6];
    int from[6];     // -1: fixed value, -2: the parameter is drawn, else a copy of that parameter
    float fixed[6];
};
extern const Cell_Draw_Rule Cell_Draw_Table[7];  // CSYSTEM 1 .. 7

// The window and its line buffer.
struct Window_Module {
    LTCX_UI::Kit* kit = nullptr;
    LTCX_UI::Window_Id window = LTCX_UI::Main_Window;
    std::string message;  // the line composed before `mess`, or the line typed
    bool closed = false;  // the user closed the window (or the script ended)
};

// The reciprocal metric of one cell.
struct Recip {
    float V = 0, astar = 0, bstar = 0, cstar = 0;
    float sin_as = 0, sin_bs = 0, sin_gs = 0;
    float angles[3] = {0, 0, 0};  // alpha*, beta*, gamma* in degrees
    float a2 = 0, b2 = 0, c2 = 0, g23 = 0, g31 = 0, g12 = 0;
};

struct Reflection_List {
    std::vector<float> dstar;
    std::vector<int> h, k, l;
    int hmax = 0, kmax = 0, lmax = 0;
    int count() const { return int(dstar.size()); }
};

struct Solution_Row {
    int ia = 0, ib = 0, ic = 0, nref = 0;
    float r = 0, q = 0;
    float cell[6] = {};
};

// The closest reflection of each observed line in one solution.
struct Closest_Record {
    int row = 0;  // 1-based row of the solution table, 0 for none
    float dstar[Max_Obs] = {};
    int hkl[Max_Obs][3] = {};
};

struct K_Entry {
    float k[3] = {0, 0, 0};
    float r = 30.0f;
};

struct Supercell_Var {
    std::string input_name, output_name, title;
    int NOBS = 0;
    float TOL = 0;
    int Nsol = 0, Idat = 0, Ind = 0, Kvt = 0;
    float cell[6] = {}, lambda = 0;
    float value[Max_Obs] = {}, two_theta[Max_Obs] = {}, dstar[Max_Obs] = {}, window[Max_Obs] = {};
    float R_exp = 0, S_max = 0;
    // Commensurate search.
    int IaMax = 0, IbMax = 0, IcMax = 0, NTRIALS = 1, CSYSTEM = 0;
    float cell_min[6] = {}, cell_max[6] = {};
    float basic[6] = {};  // the basic cell of the current trial
    Recip recip;          // of the current candidate
    Reflection_List reflections;
    std::vector<Solution_Row> rows;
    Closest_Record best_r, best_q;
    bool table_full = false;
    // Propagation-vector search.
    int Lattice_Type = 0, Harmonics = 0;
    int axe = 0, x_eq_y = 0, z_zero = 0, y_eq_z = 0, x_zero = 0, x_eq_z = 0, y_zero = 0, Conditions = 0;
    float Kx_min = 0, Kx_max = 1, Ky_min = 0, Ky_max = 1, Kz_min = 0, Kz_max = 1;
    int ndiv_a = 0, ndiv_b = 0, ndiv_c = 0;
    float R_admis = 0;
    int nx = 0, ny = 0, nz = 0;
    long long points = 0, visited = 0, accepted = 0, listed = 0;
    Vectrix::Vectrix_State parents;  // parent list, bounds and metric of the basic cell
    std::vector<K_Entry> ranked;
    float best_R = 30.0f, best_k[3] = {0, 0, 0};
    int snap_position[Max_Obs] = {};  // closest satellite of each line in the best solution
    float snap_dstar[Max_Obs] = {};
};

struct Supercell_State {
    Supercell_Var supercell_var;
    Window_Module window_module;
    std::string korvel_folder;   // the KORVEL environment value, taken by main
    std::string last_directory;  // where the file selector opens
    std::uint32_t seed = 19981201u;  // of the cell draws; tests set their own
    std::mt19937 generator{seed};
    int threads = 0;              // 0: the run's default
    std::ostream* sup = nullptr;  // the results text while a run is open
};

// The window.
void mess(Supercell_State& s, std::string_view text);
void Wait_Enter(Supercell_State& s);
// A fatal message with "... press <enter> to close" after it, and the wait.
void Fatal(Supercell_State& s, std::string_view text);

// Splits at the last folder separator ("\" or "/"): the folder keeps it.
void get_name_directory(const std::string& path, std::string& name, std::string& directory);
// The folder of the "LastDirectory =" line of KORVEL's tkr.set ("" when none).
std::string Last_Directory(const std::string& korvel);
// Input and results names of a command text.
void Command_Names(const std::string& command, std::string& input, std::string& output);
// Results name of a chosen input file: the name up to its first "." and ".sup".
std::string Results_Name_Of(const std::string& bare_name);

// The positional input; false (after the message) when the run must stop.
bool input_data(Supercell_State& s, std::istream& in);
// The next data line (comments skipped) from `lines` at `next`; 0 or 1.
int get_texte(const std::vector<std::string>& lines, std::size_t& next, std::string& text, int& line_no);

// Commensurate search.
Recip recip(const float cell[6]);
float qval(const Recip& g, const int h[6]);
void genh(const Recip& g, const float cell[6], float s_max, int Ind, Reflection_List& out);
void cell_setup(Supercell_State& s);
// A uniform draw in [0, 1) from the state's generator.
float Draw_Uniform(Supercell_State& s);
// Runs the search and its report; false when the program stops there.
bool superlattice(Supercell_State& s);

// Propagation-vector grid search.
void vectrix(Supercell_State& s);

// The whole run on a kit: exit 0, 1 after an input error or a cancelled
// selector, 2 when the results file cannot be written.
int Supercell_Main(LTCX_UI::Kit& kit, const std::vector<std::string>& args, Supercell_State& s);

}  // namespace Supercell
