// Sievra: the space-group checker. It reads a list of reflections (single
// crystal or integrated powder intensities), keeps the reliably observed
// ones, tests every space group of a crystal system against their
// absences and ranks the possible groups into the Info Window and a report
// file. It runs on a LTCX_UI::Kit; the state lives in one Sievra_State.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "math/narrowing.hpp"
#include "ui/message_windows.hpp"
#include "ui/ui.hpp"

namespace Sievra {

// The largest intensity or sigma of a reflection: F² in any unit, up to the
// magnitude whose square has no single-precision value. The values are read
// in double precision: the bound is 1E18 itself, not its single-precision
// neighbour 9.99999984E17, which would refuse values below 1E18.
inline constexpr double Max_Intensity = 1.0e18;

struct Sievra_Settings {
    std::string title, code, input_file, reflection_file;
    char crystal_system = 'M';  // M O T R H C, or blank
    char centring = 'y';
    bool centred_allowed = true;
    float threshold = 3.0f, n_sigma = 3.0f;
    int format_code = 0;  // 0 SHELX, 1 free, 2 CIF
    bool powder = false, cif_chosen = false;
    float wavelength = 0;
    std::array<float, 3> lengths{}, angles{};
    float max_angle = 40.0f, fwhm_factor = 1.5f;
    int error_flag = 0;
    // Why the input file gave no cell ("no CELL line in job.lcf", or the
    // place of a CELL line that did not read), empty when it gave one.
    std::string cell_missing;
    // The reflection file as the input file named it, and that line
    // ("job.lcf, line 2"): a file not found is told with the line naming it.
    std::string reflection_file_named, reflection_file_place;
};

struct Sievra_Reflections {
    int count = 0;
    std::vector<std::array<int, 3>> hkl;
    std::vector<float> intensity, sigma, two_theta, fwhm;
    std::vector<short> good;
    float largest = 0;
    void Reserve(std::size_t n);
    void Add(const std::array<int, 3>& h, float i, float s, float tt = 0, float w = 0);
};

struct Group_Candidate {
    int record = 0;     // settings-table record, from 1
    int absences = 0;
    int distinct_peaks = 0;
};
struct Group_Candidates {
    std::vector<Group_Candidate> list;
};

struct Sievra_State {
    Sievra_Settings settings;
    LTCX_Message_Windows::Message_Windows_State messages;
    std::string os_tag = "UNIX";
    char sep = '/';
    std::string suite_folder;  // KORVEL
    bool exit_requested = false;
};

// Dialog 102 and its controls.
namespace Id {
inline constexpr int Dialog = 102;
inline constexpr int Code = 1008, Title = 1018, Cell = 1020, Lambda = 1022, System = 1005, Centred = 1006,
                     File = 1002, Browse = 1003, Format = 1024, Threshold = 1012, N_Sigma_Label = 1026,
                     N_Sigma = 1027, Max_Angle_Label = 1009, Max_Angle = 1010, Fwhm_Label = 1011, Fwhm = 1015,
                     Run = 1028, Exit = 1029, Help = 9;
}  // namespace Id

LTCX_UI::Form_Template Sievra_Dialog();
int Sievra_Main(LTCX_UI::Kit& kit, Sievra_State& s, const std::vector<std::string>& args);
void Run_Sievra_Dialog(LTCX_UI::Kit& kit, Sievra_State& s);
// One event of the dialog's loop; false when the loop ends.
bool Handle_Sievra_Message(LTCX_UI::Kit& kit, Sievra_State& s, const LTCX_UI::Form_Message& m);
// The command line's first argument: folder (changed to), code and input file.
void Take_Argument(Sievra_State& s, const std::string& arg);

// The keyword input file into the settings; error flag on a failure.
void Read_Sievra_Input(LTCX_UI::Kit& kit, Sievra_State& s);

// The head of a chosen reflection file into the settings and the dialog.
void Probe_Reflection_File(LTCX_UI::Kit& kit, Sievra_State& s, const std::string& path);
// The reflections of a run; false (with the message in `error`) when the
// file is refused.
bool Read_Reflection_File(const std::string& path, Sievra_Settings& st, Sievra_Reflections& r, std::string& error);
// A CIF's wavelength ("wave") or cell setting ("symmetry"); blank when absent.
std::string Get_CIF_Item(const std::vector<std::string>& lines, std::string_view key);

// Single-crystal fields (n sigma) enabled and powder fields disabled, or
// the reverse.
void Switch_Fields(LTCX_UI::Kit& kit, bool powder);

// The run: good reflections, the group test and the ranking, into the Info
// Window and code.spg. Returns to the dialog in every case.
void Check_Space_Groups(LTCX_UI::Kit& kit, Sievra_State& s);
// The parts of the run without a kit, for tests and benchmarks: marks the
// good reflections (their count), and the group test of a record range.
int Mark_Good_Reflections(const Sievra_Settings& st, Sievra_Reflections& r, std::vector<std::string>* lines);
void Test_Space_Groups(const Sievra_Settings& st, const Sievra_Reflections& r, float threshold, int first,
                       int last, Group_Candidates& c);
// The settings-table records of a crystal-system letter; first > last for none.
void System_Range(char letter, std::string& name, int& first, int& last);

}  // namespace Sievra
