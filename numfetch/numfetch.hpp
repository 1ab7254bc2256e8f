// Numfetch: fetches the numors of a range from a data folder, lists their
// headers or groups, calibrates and adds them, and writes each sum as a
// powder pattern. One run is one text of dash options, from the command
// line or from one statement of an instruction file (-fil).
//
// Everything the program keeps between routines is one Numfetch_State,
// passed to every routine; the program ends through Pause_And_Stop, which
// throws Numfetch_Stop with the exit status (0 normal end, 1 a failed run).
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/vintor_instrm_data.hpp"
#include "math/files.hpp"
#include "numfetch/vr3_frames.hpp"
#include "patterns/diffraction_patterns.hpp"

namespace Numfetch {

namespace Instrm = LTCX_Vintor_Instrm_Data;

inline constexpr int Max_Detectors = 128, Max_Cells = 6400, Max_Numor = 999999, Max_Blocks = 5;

struct Numfetch_Options {
    // reset at every parse
    std::string Instrument;  // 4
    bool Powder = true, Info_Only = false, Verbose = false;
    int Num_Blocks = 0;
    std::array<int, Max_Blocks> Block_Start{}, Block_End{};
    int Numor_Step = 1;
    bool Skip_Mode = false;
    int Skip_Period = 0;
    std::string Data_Dir, Cal_File, Code_Name;  // 1024, 1024, 40
    bool Add_Mode = false;
    float Temp_Range = 0;
    bool Label_Temp = false, Format_Given = false;
    int Out_Format = 1, Detector = 0;
    int Year = 0, Cycle = 0;
    bool Year_Cycle_Given = false;
    float Norm_Value = -1;
    // kept from one run to the next
    int Numors_Per_File = 0;
    float Norm_Signed = 0, Zero_Shift = 0;
    float X_Min = 0, X_Max = 0;
    bool X_Min_Given = false, X_Max_Given = false;
    bool Use_Angles = false, Permute_Alphas = false;
    std::string UB_File;  // 80
    Instrm::Matrix3 UB{};
    float UB_Wavelength = 0;
    bool UB_Read = false, Wavelength_Read = false;
    float Cell_Percent = 100;
    std::array<bool, Max_Detectors + 1> Excluded_Detectors{};  // from 1
    std::array<bool, Max_Cells + 1> Excluded_Cells{};          // from 1
    int Num_Excluded_Detectors = 0, Num_Excluded_Cells = 0;
};

// The end of the program: thrown by Pause_And_Stop, caught by Numfetch_Main.
struct Numfetch_Stop {
    int exit_code = 0;
};

struct Numfetch_State {
    std::ostream* Screen = nullptr;   // standard output when null
    std::istream* Keyboard = nullptr;  // standard input when null
    bool No_Wait = false;

    Numfetch_Options Options;
    // Blank: ".Z" numors are decoded by the library's own decoder; else the
    // words of a program that unpacks the ".Z" file given as its last
    // argument into the folder it is started in.
    std::string Decompress_Command;

    std::string Run_Text, Instruction_Line, Instruction_File;
    bool File_Mode = false, First_Run = true;
    int Processed_Lines = 0;
    // Lines of the instruction file read so far, and the first and last of
    // the current run's text (for the place of a refused option).
    int File_Lines_Read = 0, Run_First_Line = 0, Run_Last_Line = 0;
    // Where each line's text starts in Run_Text, and its line: a refused
    // value is named by the line it stands on.
    std::vector<std::pair<std::size_t, int>> Run_Line_Starts;
    // The options of the run were refused for a value: the message names
    // it, and no help text follows.
    bool Value_Refused = false;
    // Steps that failed while the program went on (a group whose sum was
    // refused, a file that could not be written): the end reports them and
    // the exit status is 1, never a normal end.
    int Failed_Steps = 0;
    double Program_Start = 0, Run_Start = 0;

    std::unique_ptr<LTCX_Files::Output_File> Log;  // numfetch.log
    int Log_Errno = 0;   // the system's reason of the log's first refused write
    // Buffer files of the runs, committed when the program ends.
    std::vector<std::unique_ptr<LTCX_Files::Output_File>> Buffer_Files;
    LTCX_Files::Output_File* Buffer = nullptr;  // the current run's, or null

    std::vector<Instrm::Powder_Numor> Powder_Numors;
    std::vector<Instrm::SXTAL_Numor> SXTAL_Numors;
    int Numors_Read = 0;
    std::vector<int> Group_Index;
    std::unique_ptr<bool[]> Active_Marks;
    std::vector<float> Numor_Temperature;
    int Num_Groups = 0;
    std::string Previous_Name;

    LTCX_Diffraction_Patterns::Diffraction_Pattern Sum_Pattern;
    Instrm::Calibration_Detector_Type Detector_Calibration;
    bool Calibration_Read = false;
    VR3_Detector_Tables VR3_Tables;

    std::ostream& Out() const;
};

// Whether a UB matrix (rows of finite values, not all zero) has an inverse.
bool Invertible_UB(const Instrm::Matrix3& ub);

// Parses one run text into st.Options; true on failure (the message printed).
bool Parse_Numfetch_Options(Numfetch_State& st, std::string_view run_text);
void Write_Numfetch_Help(Numfetch_State& st);

// The whole program on the words of its command line (without the program
// name); returns the exit status. "--no-wait" skips the final pause;
// "--help" prints the help and ends without one.
int Numfetch_Main(Numfetch_State& st, const std::vector<std::string>& args);
[[noreturn]] void Pause_And_Stop(Numfetch_State& st, int exit_code);
// The error message of a step that failed while the run goes on: printed
// as Print_Error does, and counted in st.Failed_Steps.
void Report_Failed_Step(Numfetch_State& st, std::string_view message);

void Set_Decompress_Command(Numfetch_State& st, std::optional<std::string_view> command = {});

inline constexpr std::size_t Run_Text_Length = 1024;

// The next run text of an instruction file into st.Run_Text: continued
// lines ("&") joined, cut at Run_Text_Length (1024) characters; blank when
// the file has no more. A file that never gave a run ends the program.
void Gather_Run_Text(Numfetch_State& st, std::istream& in);

// The steps of one run, for the tests.
void Retrieve_Numors(Numfetch_State& st, int lowest, int highest);
void Build_Groups(Numfetch_State& st, int lowest);
std::string Group_File_Name(Numfetch_State& st, int g);
void Add_And_Write_Group(Numfetch_State& st, int g, const std::string& file_name);

// What the adder of a powder instrument is given for the options of a run.
struct Sum_Arguments {
    std::optional<float> Norm;
    std::optional<int> Detector;
    bool Calibration = false, Angles = false, Permute = false;
    bool operator==(const Sum_Arguments&) const = default;
};
Sum_Arguments Adder_Arguments(const Numfetch_Options& o, std::string_view instrument, bool calibration_read);

// The numor text: six digits with leading zeros.
std::string Numor_Text(int n);

}  // namespace Numfetch
