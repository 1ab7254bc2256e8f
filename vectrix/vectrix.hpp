// Vectrix: finds propagation vectors k whose satellites |H - k| (and
// |H - n k| for a harmonic) index every observed satellite peak.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace Vectrix {

// The edges of a crystal's cell, angstroms.
inline constexpr float Min_Cell_Edge = 0.1f, Max_Cell_Edge = 10000.0f;

inline constexpr int Max_Observations = 80;
inline constexpr int Max_Solutions = 6000;
// The largest order of the HARMONIC satellites H - n k a pattern can show.
inline constexpr int Max_Harmonic = 100;
// The d* of a satellite (1/angstrom): a d from 1E-4 to 1E4 angstroms.
inline constexpr float Min_Dstar = 1.0e-4f, Max_Dstar = 1.0e4f;
inline constexpr int Max_Satellites = 50000;
inline constexpr int Max_Matches = 24;
inline constexpr int Number_Special_Vectors = 90;
// What a grid search can hold: divisions of one range, and points in all.
inline constexpr int Max_Divisions = 100000;
inline constexpr long long Max_Grid_Points = 1000000000LL;

// The 90 special k-vectors in the order they are tried, and whether the
// primitive lattice skips them (a component above 0.51).
extern const float Special_K_Vectors[Number_Special_Vectors][3];
extern const bool Special_Skipped_For_P[Number_Special_Vectors];

struct Search_Input {
    std::string title;
    int lattice = 1;
    int harmonic = 0;
    int nsol = 10;
    bool commensurate_only = false;
    bool special_vectors = true;  // the 90 special vectors are tried (not by supercell)
    bool long_output = false, short_output = true;
    bool constant_wavelength = true, time_of_flight = false;
    float lambda = 1.0f, dtt1 = 0.0f, tolerance = 0.3f;
    float cell[6] = {0, 0, 0, 0, 0, 0};
    float k_range[6] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    int k_div[3] = {200, 200, 200};
    int k_div_line = 0;  // the K_DIV line, 0 when the defaults hold
    int n_obs = 0;
    float dstar[Max_Observations] = {}, position[Max_Observations] = {}, window[Max_Observations] = {};
    float r_exp = 0.0f, threshold = 0.0f;
};

struct Solution {
    std::array<float, 3> k{};
    float r = 30.0f;
};

// The reciprocal metric as the six coefficients of |(x, y, z)|^2.
struct Metric {
    float g11 = 0, g22 = 0, g33 = 0, g12 = 0, g13 = 0, g23 = 0;
};

// What the final listing needs of the best solution: for each observation
// the closest calculated satellite (its number and d*).
struct Best_Solution_Snapshot {
    int closest[Max_Observations] = {};
    float value[Max_Observations] = {};
};

// The satellites that can match each observation somewhere in the grid's
// range of k (in satellite order): the grid tests only these.
using Candidate_Lists = std::vector<std::vector<int>>;

// Per-thread scratch of one trial vector.
struct Trial_Work {
    std::vector<float> calc;                 // Calculated_Satellites, squared
    int matches[Max_Observations] = {};      // Match_Table counts
    int match[Max_Observations][Max_Matches] = {};
    int closest[Max_Observations] = {};
};

struct Vectrix_State {
    Search_Input input;
    std::string input_name, output_name;
    int input_line_of_harmonic = 0;
    Metric metric;
    int hmax = 0, kmax = 0, lmax = 0;
    std::vector<std::array<int, 3>> parents;  // Parent_Reflection_List
    std::vector<float> px, py, pz;            // the same as floats, for the kernel
    std::vector<Solution> solutions;          // Solution_List
    Best_Solution_Snapshot snapshot;
    float r_best = 30.0f;
    int best_special = 0;
    float best_special_r = 30.0f;
    long long s_count = 0, a_count = 0;
    long long grid_points = 0;
    int threads = 0;           // 0: the default of the machine
    std::ostream* console = nullptr;
    std::istream* console_in = nullptr;
    std::ostream* kup = nullptr;  // the results file while a run is open
};

Metric Reciprocal_Metric(const float cell[6]);

// Free-format values: the fields of a text separated by blanks or commas,
// and one field as a finite real or an integer (false when it is none).
std::vector<std::string> Fields(const std::string& text);
bool To_Float(const std::string& t, float& v);
bool To_Int(const std::string& t, int& v);

// Reads the .sat file; true when the run must stop (messages on the console).
bool Read_Sat_Input(Vectrix_State& s);
// The same on an open text (input_name names it in messages).
bool Read_Sat_Stream(Vectrix_State& s, std::istream& in);
void Generate_Parents(Vectrix_State& s);
void Compute_Satellites(const Vectrix_State& s, const float k[3], bool harmonics, Trial_Work& w);
bool Match_Satellites(const Vectrix_State& s, int m, Trial_Work& w);
// The satellites of each observation that some k of the box k_lo..k_hi (and
// n k for a harmonic) can bring into its window.
Candidate_Lists Grid_Candidates(const Vectrix_State& s, const float k_lo[3], const float k_hi[3], bool harmonics);
// Compute_Satellites and Match_Satellites over the candidates alone: the
// same matches, the same values in w.calc for them.
bool Match_Candidates(const Vectrix_State& s, const Candidate_Lists& c, const float k[3], Trial_Work& w);
float Satellite_R_Factor(const Vectrix_State& s, Trial_Work& w);
void Update_Solution_List(Vectrix_State& s, const float k[3], float r, bool grid, const Trial_Work& w);
void Search_K_Vectors(Vectrix_State& s);

// The whole program: args without the program name. Exit 0 after a search,
// 1 after input errors, 2 when the results file could not be written.
int Vectrix_Main(const std::vector<std::string>& args, Vectrix_State& s, bool wait_at_end = true);

}  // namespace Vectrix
