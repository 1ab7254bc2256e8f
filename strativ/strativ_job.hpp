// Strativ, the stacking-fault program: the one job object that every routine
// receives (the model as read, the engine's model, the settings, the observed
// data and the refinement tables) and the declarations of the routines.
//
// Storage is 0-based; layer, atom, transition and refinement numbers stay the
// 1-based numbers of the input file and are turned into indices where they
// are used. Transition tables are indexed [from-layer][to-layer].
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.hpp"
#include "math/narrowing.hpp"
#include "optimization/lsq.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "symmetry/symmetry_records.hpp"
#include "strativ/engine/engine_storage.hpp"

namespace Strativ {

// ---- limits -------------------------------------------------------------

inline constexpr int Max_Layers = 20;            // layer types
inline constexpr int Max_Atoms = 200;            // atoms per fundamental layer
inline constexpr int Max_Atom_Types = 20;        // scattering-factor types
inline constexpr int Max_Sequence = 5000;        // explicit layer sequence
inline constexpr int Max_Cheb = 24;              // Chebyshev background terms
inline constexpr int Max_Bgr_Patterns = 15;      // background patterns
inline constexpr int Max_Global = 56;            // 17 named + 24 + 15
inline constexpr int Max_Refined = 300;          // items of the refined list
inline constexpr int Max_Free = 3000;            // refinement numbers (names of the LSQ state)
inline constexpr int Max_Kvw_Cmd = 40;           // KVW_CMD lines
inline constexpr int Max_Kvw_Layers = 1000;      // layers of all KVW_CMD SEQ commands
inline constexpr int Max_Aver_Layers = 32;       // CALCAVERCELL entries (n + 1)
inline constexpr int Max_Excluded = 100;         // excluded 2theta regions
inline constexpr int Max_Streaks = 100;          // streaks of one job
inline constexpr int Max_Spectrum = 200001;      // points of a calculated spectrum
inline constexpr int Finite_Layer_Limit = 1023;  // l_cnt from here on: infinite crystal
// What one run can integrate: the values of the input are refused beyond
// these, so that no count the engine derives from them overflows and no
// loop over them runs for hours.
inline constexpr float Min_Cell_Length = 0.1f, Max_Cell_Length = 1000.0f;  // angstroms
inline constexpr float Min_Wavelength = 0.01f, Max_Wavelength = 100.0f;  // angstroms
inline constexpr float Max_Profile_Width = 1.0e5f;      // |u|, |v|, |w| (degrees squared), |x| (degrees)
inline constexpr float Min_Crystallite_Size = 1.0f, Max_Crystallite_Size = 1.0e8f;  // Dg, Dl (wavelength's unit)
inline constexpr float Max_Fraction = 10.0f;      // |atom position| and |stacking vector|, cell fractions
inline constexpr double Max_L = 2000.0;           // |l| of a streak, a selected-area pattern, a rod
inline constexpr double Min_Sadp_L = 1.0e-4;      // the smallest upper l of a selected-area pattern
inline constexpr float Max_Aberration = 10.0f;     // |zero shift|, |sycos|, |sysin|, degrees 2theta
inline constexpr float Min_Layer_Width = 1.0f, Max_Layer_Width = 1.0e6f;  // LWIDTH, angstroms
inline constexpr float Min_Symm_Tolerance = 1.0e-3f, Max_Symm_Tolerance = 100.0f;  // SYMM, percent
inline constexpr float Max_Biso = 1000.0f;         // Biso (square angstroms), from 0
inline constexpr float Max_Uncertainty = 1000.0f;  // |FW factor|; C11, C22, C33 from 0
inline constexpr float Max_Scale = LTCX_Narrow::Squarable_Single;  // observed-pattern scales and background terms, from 0: counts of any unit
inline constexpr int Max_Streak_Index = 10000;     // |h|, |k| of a streak (h * h, h * k stay ints)
inline constexpr int Max_Bragg_Nodes = 5000000;   // nodes of the average cell searched for the Bragg ticks
inline constexpr double Max_Rods = 100000.0;      // (h, k) rods below the largest angle of a powder pattern

template <class T>
using Layer_Table = std::array<T, Max_Layers>;
template <class T>
using Atom_Table = std::array<std::array<T, Max_Atoms>, Max_Layers>;  // [layer][atom]
template <class T>
using Pair_Table = std::array<std::array<T, Max_Layers>, Max_Layers>;  // [from][to]
using Vec3f = std::array<float, 3>;
using Vec3d = std::array<double, 3>;

// Radiation, broadening, run modes and pattern kinds as the input codes them.
enum Radiation : int { X_Ray = 0, Neutron = 1, Electron = 2 };
enum Broadening : int { No_Broadening = 0, Pseudo_Voigt = 3, Gaussian = 4, Lorentzian = 5 };
enum Opt_Mode : int { Simulation = 0, Local_Optimizer = 3, LMA = 4 };
enum Calc_Type : int { Streak = 1, Powder = 3, SADP = 4 };

// ---- the model as the input file states it ------------------------------

struct STACK_INPUT {
    int rad_code = 0;
    float lambda = 0, lambda2 = 0, ratio = 0;
    int broadening_code = 0;
    float cell_a = 0, cell_b = 0, cell_c = 0, cell_gamma = 0;  // gamma in radians
    float diameter_a = 0, diameter_b = 0;
    float zero_shift = 0, sycos = 0, sysin = 0;
    float u = 0, v = 0, w = 0, x = 0, Dg = 0, Dl = 0;
    float symm_tolerance = 0;
    float Bckg_Level = 0;
    std::string point_group_text;
    float Scale_Factor = 0;
    int n_layers = 0;
    float l_cnt = 0;
    int point_group_code = 0;
    int n_fund_layers = 0;
    int n_refined = 0;
    int max_atoms = Max_Atoms;
    int n_seq_lines = 0;
    int n_bgr_patterns = 0;
    int n_cheb = 0;
    bool recursive = false, explicit_ = false, finite_width = false, infinite_stack = false,
         trim_origin = false;
    bool bgr_patterns_given = false, bgr_interp = false, cheb_given = false;
    Atom_Table<std::string> atom_name{};
    std::array<std::string, Max_Bgr_Patterns> bgr_pattern_file{}, bgr_hkl_file{};
    Layer_Table<int> layer_symmetry{};
    Atom_Table<int> atom_number{};
    std::array<int, Max_Sequence> layer_seq{};
    Layer_Table<int> layer_equiv{};
    Layer_Table<int> layer_n_atoms{};
    Atom_Table<Vec3f> atom_pos{};
    Atom_Table<float> atom_Biso{}, atom_occ{};
    Layer_Table<float> layer_z_top{}, layer_z_bottom{};
    Pair_Table<float> alpha_ij{};
    Pair_Table<Vec3f> R_ij{};
    Pair_Table<float> FW_11{}, FW_22{}, FW_33{}, FW_12{}, FW_31{}, FW_23{};
    std::array<float, Max_Cheb> cheb_coeff{};
    std::array<float, Max_Bgr_Patterns> bgr_scale{};
    std::array<int, Max_Refined> ref_number{};
    std::array<float, Max_Refined> ref_multiplier{}, ref_value{};
    std::array<float, Max_Free> free_value{};
    std::string title;
    Layer_Table<bool> layer_is_new{};
    bool explicit_random = false, explicit_semirandom = false, explicit_specific = false;
    Layer_Table<int> layer_same_as{};
    int seq_first = 0, seq_last = 0, seq_layer_a = 0, seq_layer_b = 0;
};

// Input values kept beside the record: the outputs' settings.
struct Input_Extras {
    bool aberrations_on = false;
    std::array<bool, 10> table_given{};  // A, B, C, ALPHA, FW11 ... FW23
    std::array<float, 6> aver_cell_par{};
    LTCX_Crystal_Metrics::Cell_Type aver_cell{};
    bool aver_cell_given = false;
    std::string aver_spg_symbol;
    LTCX_Crystallographic_Symmetry::Space_Group_Type aver_spg{};
    bool aver_spg_given = false;
    bool calc_aver_cell = false;
    int n_aver_layers = 0;
    std::array<int, Max_Aver_Layers> aver_layers{};
    int n_kvw_cmd = 0;
    std::array<std::string, Max_Kvw_Cmd> kvw_cmd{};
    bool kvw_seq = false;
    int cell_line = 0;  // the CELL line, for the messages of the engine's limits
    int profile_line = 0;  // the profile line (PSEUDO-VOIGT ...), for the broadening's messages
    int powder_line = 0;   // the POWDER line, for the message of counts beyond an integer
    Pair_Table<int> fw_line{};  // the FW line (or FW table row) of each transition, [from][to]
};

// ---- calculation settings -----------------------------------------------

struct Local_Optimizer_Settings {
    std::string method;
    int method_code = 0;
    int mxfun = 0, iout = 0;
    float eps = 0, acc = 0;
};

struct Calc_Settings {
    int opt_mode = 0;
    int calc_type = 0;
    double th2_min = 0, th2_max = 0, d_theta = 0;   // radians; d_theta half the 2theta step
    float thmin_sp = 0, thmax_sp = 0, step_sp = 0;  // degrees 2theta
    int n_points = 0;
    int i_plane = 0;
    double l_upper = 0;
    int loglin = 0;
    double brightness = 0;
    int adapt_quad = 0;
    int n_streaks = 0;
    std::vector<int> h_streak, k_streak;
    std::vector<float> l0_streak, l1_streak;
    std::vector<double> dl_streak;
    std::vector<int> streak_start;  // n_streaks + 1 entries
    bool unbroaden = false, logarithm = false, replace_files = false;
    LTCX_Optimization_LSQ::LSQ_Conditions lsq_conditions{};
    LTCX_Optimization_LSQ::LSQ_State_Vector lsq_state{Max_Free};
    Local_Optimizer_Settings local{};
};

// ---- observed data ------------------------------------------------------

struct Observed_Data {
    std::string pattern_file, pattern_format;
    bool exp_streak = false;
    std::vector<std::string> streak_file;
    int n_excluded = 0;
    std::array<float, Max_Excluded> excluded_low{}, excluded_high{};
    std::string bgr_file, bgr_mode;
    // The lines of the input that name the files, for the messages.
    int pattern_file_line = 0, bgr_file_line = 0, excluded_line = 0;
    std::vector<int> streak_file_line;
    LTCX_Diffraction_Patterns::Diffraction_Pattern observed_pattern;
    std::vector<float> bgr_pattern_intensity;  // [pattern][point], points of observed_pattern
    std::array<int, Max_Bgr_Patterns> bgr_n_refl{};
    // Reflections of the background patterns: 2theta (degrees, without the
    // zero shift) and indices.
    std::array<std::vector<float>, Max_Bgr_Patterns> bgr_refl_pos{};
    std::array<std::vector<std::array<int, 3>>, Max_Bgr_Patterns> bgr_refl_hkl{};
};

// ---- refinement bookkeeping ---------------------------------------------

struct Refinement_Tables {
    std::array<float, Max_Global> global_par_value{}, global_par_code{};
    std::array<std::int16_t, Max_Global> global_par_number{};
    Atom_Table<std::array<float, 5>> atom_par_value{}, atom_par_code{};
    Atom_Table<std::array<std::int16_t, 5>> atom_par_number{};
    Pair_Table<std::array<float, 10>> trans_par_value{}, trans_par_code{};
    Pair_Table<std::array<std::int16_t, 10>> trans_par_number{};
    int n_global_par = 0;
    int max_ref_number = 0;
    int n_free = 0;
    std::array<std::string, Max_Refined> ref_name{};
};

// ---- the engine's model -------------------------------------------------

struct STACK_MODEL {
    int rad_type = 0;
    double lambda = 0, lambda2 = 0, ratio = 0;
    int broadening = 0;
    double cell_a = 0, cell_b = 0, cell_c = 0, cell_gamma = 0;
    double recip_a2 = 0, recip_b2 = 0, recip_c2 = 0, recip_ab_cos = 0, recip_ab = 0, recip_bc = 0,
           recip_ca = 0;
    std::string point_group;  // 12 characters
    int point_group_no = 0;
    double symm_tolerance = 0;
    bool symmetry_given = false;
    int n_layers = 0, n_unique_layers = 0;
    Layer_Table<int> layer_equiv{}, layer_symmetry{};
    Layer_Table<bool> layer_is_new{};
    Layer_Table<int> layer_same_as{};
    Layer_Table<int> layer_n_atoms{};
    Atom_Table<std::string> atom_name{};
    Atom_Table<int> atom_number{};
    Atom_Table<Vec3d> atom_pos{};
    Atom_Table<double> atom_Biso{}, atom_occ{};
    Layer_Table<double> layer_z_top{}, layer_z_bottom{};
    Pair_Table<double> alpha_ij{};
    Pair_Table<Vec3d> R_ij{};
    Pair_Table<double> C11{}, C22{}, C33{}, C12{}, C13{}, C23{};
    bool recursive = false, explicit_ = false, finite_width = false, infinite_stack = false,
         trim_origin = false;
    bool explicit_random = false, explicit_semirandom = false, explicit_specific = false;
    bool random_stacking = false;
    int seq_first = 0, seq_last = 0, seq_layer_a = 0, seq_layer_b = 0;
    float l_cnt = 0;
    std::array<int, Max_Sequence> layer_seq{};
    Layer_Table<double> existence_prob{};
    double diameter_a = 0, diameter_b = 0;
    double u = 0, v = 0, w = 0;
    float x = 0, Dg = 0, Dl = 0;
    std::string title;
    std::array<float, Max_Refined> ref_multiplier{};
    // Angle constants, set first by the main program.
    double pi = 0, pi2 = 0, deg2rad = 0, rad2deg = 0;
};

// Atom-type table of the scattering factors.
struct Scattering_Tables {
    int n_atom_types = 0;
    std::array<std::string, Max_Atom_Types> atom_type_name{};
    std::array<int, Max_Atom_Types> atom_type_layer{};  // the first layer (from 1) whose atom has the type
    Atom_Table<int> atom_type_index{};
    std::array<std::array<double, 9>, Max_Atom_Types> xray_sf_coeff{};  // a1 b1 a2 b2 a3 b3 a4 b4 c
    std::array<double, Max_Atom_Types> neutron_sf{};
    std::array<int, Max_Atom_Types> atomic_number{};
};

// Flags the refinement reads, the area percentages it leaves.
struct Refinement_State {
    int refine_structure = 0, refine_transitions = 0, refine_alpha = 0;
    int refine_cell = 0, refine_layers = 0, refine_biso = 0;
    int n_calc = 0;
    std::vector<float> x_last;
    std::array<float, Max_Refined> trial_value{};
    int n_better = -1;
    float best_chi2 = 1.0e35f, chi2_current = 0, r_factor = 0;
    // A model evaluation failed: the fit was stopped with the message.
    bool evaluation_failed = false;
    float main_area_pct = 0;
    std::array<float, Max_Bgr_Patterns> bgr_area_pct{};
};


// ---- the job ------------------------------------------------------------

struct Strativ_Job {
    STACK_INPUT input;
    Input_Extras extras;
    Calc_Settings calc;
    Observed_Data data;
    Refinement_Tables tables;
    STACK_MODEL model;
    Scattering_Tables sfc;
    Refinement_State refine;
    Engine_Storage engine;

    // Reading of the input file.
    std::string input_file;
    std::vector<std::string> input_lines;
    std::array<int, 8> section_pos{};  // 1-based header lines, 0 when not found
    bool read_error = false;
    std::string error_message;

    // Run-level values of the main program.
    std::string sfc_path = "data.sfc";
    std::string job_code, out_file, out_stem;
    bool run_ok = true;
    // Seed of the counting noise of a simulated pattern; the clock when unset.
    std::optional<int> noise_seed;
    // Seed of the random layer sequences; the clock when unset.
    std::optional<unsigned> layer_seed;

    std::ostream* console = nullptr;  // the console stream of the messages
    std::ostream* listing = nullptr;  // the listing, once it is open
    std::ostream& Console() const;
};

// ---- the input file -----------------------------------------------------

// Section order of the input file.
enum Section : int {
    S_Title,
    S_Instrumental,
    S_Structural,
    S_Layer,
    S_Stacking,
    S_Transitions,
    S_Calculation,
    S_Experimental
};

bool READ_INPUT_FILE(Strativ_Job& job, std::string_view name);
// Same, on lines already in memory (the fuzz target and tests); the name
// becomes the job's input_file, the file the messages name.
bool READ_INPUT_LINES(Strativ_Job& job, std::string_view name, std::vector<std::string> lines);
// " (FILE, line N)" of a line of the input file, for a message.
std::string Input_Where(const Strativ_Job& job, int line);
void INIT_STACK_INPUT(Strativ_Job& job);
void LOCATE_SECTIONS(Strativ_Job& job);
// Decodes the codes, numbers the automatic codes, closes the gaps; n_free.
// False (read_error, error_message) when a number is beyond the tables.
bool Number_Refinement_Codes(Strativ_Job& job);
// False when more items are refined than the list holds.
bool BUILD_REFINED_LIST(Strativ_Job& job, int n_free);
// A refined stacking probability whose row of probabilities (from one layer)
// would change its sum, which must stay 1: the others of the row fixed, or
// coded so that they do not follow it. What holds the fit, naming the
// parameter and a code that keeps the sum; "" when every row keeps it.
std::string Row_Sum_Moved(Strativ_Job& job);

bool READ_INSTRUMENTAL(Strativ_Job& job);
bool READ_STRUCTURAL(Strativ_Job& job);
bool READ_LAYERS(Strativ_Job& job);
bool READ_STACKING(Strativ_Job& job);
bool READ_TRANSITIONS(Strativ_Job& job);
bool READ_CALCULATION(Strativ_Job& job);
bool READ_EXPERIMENTAL(Strativ_Job& job);
// A number or a fraction such as 1/3; false with the message when unreadable.
bool READ_NUMBER(std::string_view word, float& value, std::string& message);

// ---- model, refined values ----------------------------------------------

void TRANSFER_INPUT_TO_MODEL(Strativ_Job& job);
void APPLY_REFINED_VALUES(Strativ_Job& job, std::span<const float> values);

// ---- scattering factors, output names, banner, listing echo -------------

bool READ_SFC_FILE(Strativ_Job& job);
// The records part of READ_SFC_FILE, on an open stream, once the atom types
// are numbered (the fuzz target reads bytes through it).
bool READ_SFC_RECORDS(Strativ_Job& job, std::istream& in);
void ATOMS(Strativ_Job& job);
// Without replacement the first free name stem_1 ... stem_999; false (with
// the message) when all of them exist.
bool GET_OUT_FILENAME(std::string_view base, std::string& name, std::string_view extension,
                      std::optional<bool> replace = std::nullopt, std::string* message = nullptr);
// The base every output name of the job is made from: its code with the
// input file's own extension, which GET_OUT_FILENAME takes off again, so
// that a point inside the code ("x.300K") stays in the names.
std::string Output_Base(const Strativ_Job& job);
void WRITE_BANNER(std::ostream& out);
// Where the file name of a path begins (after its last / or \\).
std::size_t File_Name_Start(std::string_view path);
int WORD_LENGTH(std::string_view text);
void DUMP(const Strativ_Job& job, std::string_view file_name, std::ostream& unit);

// ---- engine and output routines ------------------------------------------

int GET_SYM(Strativ_Job& job, bool& ok);
void CHK_SYM(Strativ_Job& job, bool& ok);
bool GET_G(Strativ_Job& job);
bool GETLAY(Strativ_Job& job);
void SET_RECIP_METRIC(Strativ_Job& job);
void INIT_TRANS_FACTORS(Strativ_Job& job);
void OPTIMZ(Strativ_Job& job, std::string_view input_file, bool& ok);
// Empty when a powder pattern up to 2theta max (radians) with this layer cell
// (angstroms) and wavelength stays within Max_Rods rods and |l| <= Max_L;
// else the message saying how far it reaches.
std::string Powder_Reach_Fault(double a, double b, double c, double lambda, double th2_max);
void CHECK_ATOM_OVERLAP(Strativ_Job& job);
void PRESCALE_POSITIONS(Strativ_Job& job);
void GOSPEC(Strativ_Job& job, std::string_view input_file, std::string_view out_file, bool& ok);
void CALC_STREAK(Strativ_Job& job, std::string_view input_file, std::string_view out_file, bool& ok);
void CALC_SADP(Strativ_Job& job, std::string_view input_file, std::string_view out_file, bool& ok);
// False with the message naming the file and line.
bool READ_BGR_PATTERNS(Strativ_Job& job);
// The engine spectrum read at the observed abscissae (corrected for the
// aberrations when they are on).
void RESAMPLE_ABERRATIONS(Strativ_Job& job);
// Residuals (fvec cleared by the caller), chi2, R and the area shares.
void CALC_RESIDUALS(Strativ_Job& job, LTCX_Diffraction_Patterns::Diffraction_Pattern& pat, std::span<float> fvec,
                    float& chi2, float& r_factor);
void MODEL_FUNCTION(Strativ_Job& job, int m, int n, std::span<const float> x, std::span<float> fvec,
                    int& iflag);
// The c axis of the average cell along the cycle of layers (entry n + 1
// equal to entry 1); false with its message when the cycle vector is 0.
bool CALC_AVERAGE_CELL(Strativ_Job& job, int n, std::span<const int> layers);
void WRITE_STACK_PRF(Strativ_Job& job, std::ostream& out,
                     const LTCX_Diffraction_Patterns::Diffraction_Pattern& pat);
void WRITE_STACK_KVW(Strativ_Job& job, std::ostream& out);
// The VESTA project that imports the stacked crystal's CIF file.
void WRITE_STACK_VESTA(Strativ_Job& job);
void ENCODE_REFINEMENT_CODES(Strativ_Job& job);
void WRITE_INPUT_FILE(Strativ_Job& job, std::ostream& out);
// False with the message when the CIF file gives no template.
bool CIF_TO_INPUT_TEMPLATE(Strativ_Job& job, std::string_view cif_file, int n_layers, float thickness);

// ---- the program --------------------------------------------------------

// The whole run: arguments without the program name (the console options
// already taken out), the console streams of LTCX_Messages_Console. Returns
// the exit code: 0 a normal end, 1 an abnormal one, 2 a wrong command line.
int STRATIV_MAIN(std::span<const std::string> args, Strativ_Job* job = nullptr);

}  // namespace Strativ
