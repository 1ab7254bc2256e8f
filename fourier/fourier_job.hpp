// The Fourier map program: one run turns a directive file (.inp) and a
// reflection file (.fou) into a density map, searches its peaks and writes
// the listing, the binary map, the peaks file and three exports.
//
// Everything a run knows is one Fourier_Job_Type, filled by the steps in
// order; every routine takes it first and there is no other mutable state.
// A step that fails sets job.error (its message already in the listing, or
// on the console before the listing exists) and the driver skips the rest.
#pragma once

#include <array>
#include <cmath>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/reflections.hpp"
#include "math/files.hpp"
#include "math/matrix.hpp"
#include "math/narrowing.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Fourier {

inline constexpr int Max_Atoms = 800;
inline constexpr int Max_Reflections = 100000;
// The FFT takes power-of-two sides from 2^3 to 2^20.
inline constexpr int Max_Grid_Side = 1 << 20;
// The peaks a search may ask for, and the largest |F| (and phase, in
// degrees) a reflection may carry: structure factors come on any scale, and
// only one whose square has no single-precision value is no measurement.
// The values arrive in single precision, where 1E18 reads as the bound
// itself (9.99999984E17): a value is taken only strictly below it.
inline constexpr int Max_Peaks = 1000000;
inline constexpr float Max_Structure_Factor = LTCX_Narrow::Squarable_Single;
// The map's scale (F000's second value) and the atom-peak distances listed
// (angstroms) that a job can mean.
inline constexpr float Max_Map_Scale = 1.0e6f;
inline constexpr float Max_List_Distance = 30.0f;
// The atom-peak distances of a LIST DIST line without its own.
inline constexpr float Default_List_Dmin = 1.0f, Default_List_Dmax = 2.5f;
// The largest map the program writes whole: its .vts export counts the
// bytes of a block (12 a point) in 32 bits, which 2^27 points keep below
// 2^31; Rho and the complex work array then take 1.5 GB. The listing writes
// each side in 4 columns, so no side beyond 8192 (the largest power of two
// it shows).
inline constexpr long long Max_Grid_Points = 1LL << 27;
inline constexpr int Max_Map_Side = 8192;
// A fractional coordinate of an atom: a position within this many cells of
// the origin (beyond it a float no longer holds a fraction of the cell).
inline constexpr float Max_Coordinate = 1000.0f;
// Whether the three values can be the fractional coordinates of an atom.
inline bool Is_Fractional_Position(float x, float y, float z) {
    for (float v : {x, y, z})
        if (!(std::fabs(v) <= Max_Coordinate)) return false;  // NaN too
    return true;
}

// Kind of synthesis (1 to 6) and its 15-character title.
inline constexpr std::array<std::string_view, 6> Synthesis_Titles = {
    "Fourier Fo     ", "Fourier Fc     ", "Differ. (Fo-Fc)", "Patterson (Fo) ", "Patterson (Fc) ", "Fourier (A,B)  "};

// Column numbers of the reflection file, 0 when absent.
struct Column_Layout {
    int h = 0, k = 0, l = 0, fo = 0, fc = 0, sf = 0, ph = 0, a = 0, b = 0;
    std::array<int, 9> Array() const { return {h, k, l, fo, fc, sf, ph, a, b}; }
    friend bool operator==(const Column_Layout&, const Column_Layout&) = default;
};

struct Fourier_Job_Type {
    // Names (input, listing, job code, reflection, atom, peaks, binary map,
    // maximum-entropy density), without trailing blanks.
    std::string input_name, output_name, job_code, refl_name, atom_name, peaks_name, binary_name, mem_name;
    std::string title, subtitle;
    std::string title_as_written;  // the title with its capitals, for the editors
    std::string version = "(Version: Korvel suite 0.1)     ";  // 32 characters
    std::string release = "04.06";

    bool error = false;
    // An output that could not be written (named on the screen and in the
    // listing): the run writes its others and ends in error.
    bool unwritten = false;

    // Presence of the directives (0 = not given).
    int got_title = 0, got_cell = 0, got_spgr = 0, got_grid = 0, got_atoms = 0, got_four = 0, got_tran = 0,
        got_refl = 0, got_scan = 0, got_bin = 0, got_form = 0;
    int file_state = 0;  // 0 none, 1 reflection file, 2 atom file, 3 both
    int list_state = 0;  // 0 none, 1 atoms, 2 distances, 3 both

    // Synthesis options.
    int kind = 1;
    bool msf = false, sflist = false, mem = false;
    float f000 = 0.0f, scale = 1.0f;
    float smin = 0.0f, smax = 0.0f, sigma_factor = 0.0f;
    bool smin_given = false, smax_given = false;
    Column_Layout columns;
    LTCX_Math::Mat3<float> U{};
    int peaks_wanted = 0;
    float dmin = Default_List_Dmin, dmax = Default_List_Dmax, angle_limit = 0.0f;
    LTCX_Math::Vec3<int> grid_given{};

    // The crystal.
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Atom_Lists::Atom_List_Type atoms;

    // The reflections: Aux1 holds the weight W, Aux2 and Aux3 the
    // coefficients AA and BB of the synthesis.
    int nref = 0;
    std::vector<LTCX_Reflections_Utilities::Reflection_Type> refl;
    int hmin = 0, hmax = 0, kmin = 0, kmax = 0, lmin = 0, lmax = 0;
    float smin_data = 0.0f, smax_data = 0.0f;

    // The map: Rho(i, j, k) is rho[(i-1) + nx*((j-1) + ny*(k-1))].
    LTCX_Math::Vec3<int> ngrid{};
    int nref_used = 0;
    std::vector<float> rho;
    std::array<std::array<float, 2>, 3> limits{};
    LTCX_Math::Vec3<float> steps{};
    float rho_max = 0.0f, rho_min = 0.0f, rho_mean = 0.0f, rho_sigma = 0.0f;

    // The peaks: column i of pks is peak i (x, y, z, site occupancy, density).
    int npeaks = 0;
    std::vector<std::array<float, 5>> pks;

    double cpu_start = 0.0, cpu_end = 0.0;

    // The directive file's lines (read whole when it is opened) and the
    // listing, put in place when the run ends, whatever its outcome.
    std::vector<std::string> input_lines;
    std::unique_ptr<LTCX_Files::Output_File> listing;
    std::ostream& Lst();
};

// A fresh job with the start values of every field.
void Init_Fourier_Job(Fourier_Job_Type& job);

// ---- driver -------------------------------------------------------------

enum class Command_Line_Status { ok, misuse, failed };

// The names from the arguments (not counting the program name): none asks on
// the console, one is the input, two input and listing; three or more, or a
// blank name, is misuse. Fills the derived names.
Command_Line_Status Fourier_Command_Line(Fourier_Job_Type& job, std::span<const std::string> args);
// Input, job code, listing, peaks, binary and reflection names from the
// names typed; the cut is at the first "." of the file name, the folder kept.
void Set_Derived_Names(Fourier_Job_Type& job, std::string_view input, std::string_view output);

// The whole program on its arguments: 0 when the run finished OK (or after
// --help, -h, --version), 1 when it finished in error, 2 for misuse of the
// command line (an unknown "--" option among them). --no-wait is taken out
// of the names wherever it stands.
int FOURIER_MAIN(std::span<const std::string> args);
// The steps after the command line; true when the run finished OK.
bool Run_Fourier(Fourier_Job_Type& job);

// ---- the steps ----------------------------------------------------------

void Read_Fourier_Input(Fourier_Job_Type& job);
void Read_Reflections_Atoms(Fourier_Job_Type& job);
// The reflection lines of an open file (the part after the completeness checks).
void Read_Reflection_Lines(Fourier_Job_Type& job, std::istream& in);
void Choose_Grid(Fourier_Job_Type& job);
void Calc_Fourier_Map(Fourier_Job_Type& job);
void Read_MEM_Density(Fourier_Job_Type& job);
void Read_MEM_Density(Fourier_Job_Type& job, std::istream& in);
void Search_Map_Peaks(Fourier_Job_Type& job);
void Write_Peaks_List(const Fourier_Job_Type& job, std::ostream* unit = nullptr);
void Write_Binary_Map(Fourier_Job_Type& job);
// The atoms, then the peaks near no atom, as Merge_Equivalent_Atoms builds them
// from x, y, z and the site occupancy of each peak.
LTCX_Atom_Lists::Atom_List_Type Atoms_And_Peaks(const Fourier_Job_Type& job);

// ---- listing ------------------------------------------------------------

void Write_Start_Banner(const Fourier_Job_Type& job, std::ostream* unit = nullptr);
void Write_Fourier_Report(Fourier_Job_Type& job, std::ostream& unit);
void Write_End_Banner(const Fourier_Job_Type& job, std::ostream& unit);

// An error of a step after the listing exists: " => Message Error: " + text
// in the listing, and the run ends in error.
void Step_Error(Fourier_Job_Type& job, std::string_view text);
// An output file that could not be written, named with its reason: the
// message as Step_Error gives it, but the run goes on with its other files.
void Output_Error(Fourier_Job_Type& job, std::string_view text);
// The same for an input line: the message, then the file and line.
void Input_Error(Fourier_Job_Type& job, std::string_view text, std::string_view file, int line);
void Step_Warning(Fourier_Job_Type& job, std::string_view text);
// A line for the user, in the listing and on the screen; the run goes on.
void Step_Notice(Fourier_Job_Type& job, std::string_view text);

// Processor time of the process, in seconds.
double Cpu_Seconds();

}  // namespace Fourier
