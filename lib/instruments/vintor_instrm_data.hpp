// Raw data of the institute's powder diffractometers ("numors"): the numor
// records, the block format of the numor files, the powder readers, the
// detector calibration files, numor location in the data archive and the
// adders that turn a list of numors into one diffraction pattern.
//
// Texts hold no trailing blanks; each is cut to its length where it is set.
// Owned two-dimensional arrays are stored column by column and indexed
// from 1, as the file layouts number their values.
//
// The module's state (error pair, folders, block stores, calibration order)
// is one object, `Instrm_Data`; the routines are meant for one thread.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/error_state.hpp"
#include "patterns/diffraction_patterns.hpp"

namespace LTCX_Vintor_Instrm_Data {

LTCX_MODULE_ERR_STATE(ERR_InstrmData, ERR_InstrmData_Mess, Init_Err_InstrmData)

// An owned rows x columns array of reals, column by column, indexed from 1.
struct Real_Table {
    int rows = 0, cols = 0;
    std::vector<float> v;
    bool Allocated() const { return rows > 0 && cols > 0; }
    void Allocate(int r, int c) {
        rows = r > 0 ? r : 0;
        cols = c > 0 ? c : 0;
        v.assign(std::size_t(rows) * std::size_t(cols), 0.0f);
    }
    void Release() { rows = cols = 0; v.clear(); v.shrink_to_fit(); }
    float& operator()(int i, int j) { return v[std::size_t(j - 1) * std::size_t(rows) + std::size_t(i - 1)]; }
    float operator()(int i, int j) const { return v[std::size_t(j - 1) * std::size_t(rows) + std::size_t(i - 1)]; }
    std::span<const float> Column(int j) const { return {v.data() + std::size_t(j - 1) * rows, std::size_t(rows)}; }
    bool operator==(const Real_Table&) const = default;
};

struct Powder_Numor {
    int Numor = 0;
    int Principal_Angle = 0;
    int Calc_Angle_Type = 0;
    std::string Header;      // 32
    std::string Instrument;  // 12
    std::string Title;       // 32
    std::string Scan_Type;   // 8
    std::array<float, 5> Angles{};
    std::array<float, 3> Scans{};
    float Monitor = 0, Time = 0, Wave = 0;
    std::array<float, 5> Conditions{};
    int N_Pixels = 0, N_Frames = 0, N_Angles = 0;
    std::array<int, 11> Data_Codes{};
    Real_Table Per_Frame_Values;  // values x frames
    Real_Table Counts;            // pixels x frames
};

struct SXTAL_Numor {
    std::string Filename;  // 512
    int Numor = 0;
    int Principal_Angle = 0;
    int Calc_Angle_Type = 0;
    std::string Header, Instrument, Title, Scan_Type;
    std::array<float, 3> HKL_Min{}, HKL_Max{};
    std::array<float, 5> Angles{};
    std::array<float, 9> UB{};  // by columns
    std::array<float, 3> Delta_HKL{}, Scans{};
    float Preset = 0, Wave = 0, Aux_Real = 0, Coupling_Factor = 0;
    std::array<float, 5> Conditions{};
    int N_Pixels = 0, N_Frames = 0, N_Angles = 0;
    std::array<int, 11> Data_Codes{};
    int Header_Lines = 0, Lines_Per_Frame = 0;
    std::vector<int> Selected_Frames;
    Real_Table Per_Frame_Values;
    Real_Table Counts;
};

// Arrays are indexed from 0 here (record i of the file numbering is
// element i - 1). The counts come in the order pixels, angles, frames.
void Allocate_Powder_Numors(int n, std::optional<int> n_pixels, std::optional<int> n_angles,
                            std::optional<int> n_frames, std::vector<Powder_Numor>& num);
void Allocate_SXTAL_Numors(int n, std::optional<int> n_pixels, std::optional<int> n_angles,
                           std::optional<int> n_frames, std::vector<SXTAL_Numor>& num);
// Here the counts come in the order angles, pixels, frames.
void Init_Powder_Numor(Powder_Numor& num, std::optional<int> n_angles = {}, std::optional<int> n_pixels = {},
                       std::optional<int> n_frames = {});
void Init_SXTAL_Numor(SXTAL_Numor& num, std::optional<int> n_angles = {}, std::optional<int> n_pixels = {},
                      std::optional<int> n_frames = {});

// ---- detector calibration ------------------------------------------------

struct Calibration_Detector_Type {
    std::string Name;  // 12
    int Num_Det = 0;
    int Num_Points = 0;
    std::vector<float> Positions;  // Num_Det
    Real_Table Effic;              // Num_Points x Num_Det
    std::vector<char> Active;      // Num_Points x Num_Det, by columns
    // The cells in ascending order of their positions (VR0 files), kept
    // with the positions they order.
    std::vector<int> Cell_Order;
    bool Is_Active(int point, int det) const {
        return Active[std::size_t(det - 1) * std::size_t(Num_Points) + std::size_t(point - 1)] != 0;
    }
};

// ---- module state ----------------------------------------------------------

inline constexpr int Numor_Line_Length = 80;

struct Instrm_Data_State {
    // folders; a folder that has been set ends in "/"
    std::string Data_Root;
    bool Data_Root_Exists = false;
    std::string Scratch_Dir;
    bool Scratch_Dir_Exists = false;
    std::string Instrm_Dir;
    bool Instrm_Dir_Exists = false;
    std::string Instrm_Geom_Dir;
    bool Instrm_Geom_Dir_Exists = false;
    std::string Uncompress_Command;  // blank: the built-in ".Z" decoder
    int Search_Year = 0, Search_Cycle = 0;
    int Scratch_Serial = 0;  // scratch copies made, for unique names
    // block stores of the last numor decoded
    std::array<int, 7> Block_Counts{};
    int Block_Pos_Max = 0;          // second extent of Block_Pos
    std::vector<int> Block_Pos_v;   // (7, Block_Pos_Max, 2)
    int Block_NText = 0;
    std::vector<std::string> Block_Text;
    int Block_NInt = 0;
    std::vector<int> Block_Int;
    int Block_NReal = 0;
    std::vector<float> Block_Real;
    bool Numor_Header_Only = false;
    // calibration
    bool Calibration_Read = false;
    std::vector<int> Cell_Order;  // of the VR0 file read last
};

inline Instrm_Data_State Instrm_Data;

// ---- block format ----------------------------------------------------------

// Block type indices: 1 R, 2 A, 3 S, 4 F, 5 I, 6 J, 7 V.
enum Block_Type { Block_R = 1, Block_A, Block_S, Block_F, Block_I, Block_J, Block_V };

// Entry (t, j, k) of the position table: the first (k = 1) or last (k = 2)
// line of occurrence j of type t; 0 for an occurrence the numor lacks.
int Block_Pos(int t, int j, int k);

// The lines of a numor file, each cut or padded to 80 characters; false
// (nothing read) when the file is absent or empty.
bool Read_Numor_Lines(std::string_view file, std::vector<std::string>& lines);

void Count_Numor_Blocks(std::span<const std::string> lines, int n);
void Locate_Numor_Blocks(std::span<const std::string> lines, int n);
// Every reader returns false (with the error pair set) on a bad block.
bool Read_Block_R(std::span<const std::string> lines, int first, int last, int& numor, int& third);
bool Read_Block_A(std::span<const std::string> lines, int first, int last, int& nc, std::string& text,
                  std::size_t text_length);
bool Read_Block_S(std::span<const std::string> lines, int first, int last, std::array<int, 4>& values,
                  int& sixth);
bool Read_Block_F(std::span<const std::string> lines, int first, int last);
bool Read_Block_I(std::span<const std::string> lines, int first, int last);
bool Read_Block_J(std::span<const std::string> lines, int first, int last);
bool Read_Block_V(std::span<const std::string> lines, int first, int last);

// ---- powder numors -----------------------------------------------------------

void Read_Powder_Numor(std::string_view file, std::string_view instrument_name, Powder_Numor& num,
                       std::optional<bool> header_only = {});
void Read_Powder_Numor_VR1(std::string_view file, Powder_Numor& num);
void Read_Powder_Numor_VR2(std::string_view file, Powder_Numor& num);
void Read_Powder_Numor_VR3(std::string_view file, Powder_Numor& num);
void Read_Powder_Numor_VR5(std::string_view file, Powder_Numor& num);
void Read_Powder_Numor_VR0(std::string_view file, Powder_Numor& num);

// Listing of the header of a numor (to `out`, standard output when null).
void Write_Powder_Numor_Info(const Powder_Numor& num, std::ostream* out = nullptr);

// ---- calibration files --------------------------------------------------------

void Read_Calibration_File(std::string_view file, std::string_view instrument, Calibration_Detector_Type& cal);
void Read_Calibration_File_VR1(std::string_view file, Calibration_Detector_Type& cal);
void Read_Calibration_File_VR3(std::string_view file, Calibration_Detector_Type& cal);
void Read_Calibration_File_VR5(std::string_view file, Calibration_Detector_Type& cal);
void Read_Calibration_File_VR0(std::string_view file, Calibration_Detector_Type& cal);

// ---- adding numors -------------------------------------------------------------

using LTCX_Diffraction_Patterns::Diffraction_Pattern;

// `active` has one flag per numor of `num` (n of them).
void Adding_Numors_DiffPattern(std::span<const Powder_Numor> num, int n, std::span<const bool> active,
                               Diffraction_Pattern& pat, std::optional<float> vnorm = {},
                               std::optional<int> bank = {}, const Calibration_Detector_Type* cal = nullptr,
                               bool cal_positions = false, bool cal_order = false);
void Sum_Powder_Numors(std::span<const Powder_Numor> num, int n, std::span<const bool> active, Powder_Numor& sum,
                       const Calibration_Detector_Type* cal = nullptr);
void Powder_Numor_To_DiffPattern(const Powder_Numor& sum, Diffraction_Pattern& pat,
                                 std::optional<float> vnorm = {}, const Calibration_Detector_Type* cal = nullptr,
                                 bool cal_positions = false, bool cal_order = false);
void ADDING_NUMORS_VR5_DIFFPATTERN(std::span<const Powder_Numor> num, int n, std::span<const bool> active,
                                   Diffraction_Pattern& pat, std::optional<float> vnorm = {},
                                   std::optional<int> bank = {}, const Calibration_Detector_Type* cal = nullptr);
void ADDING_NUMORS_VR1_DIFFPATTERN(std::span<const Powder_Numor> num, int n, std::span<const bool> active,
                                   Diffraction_Pattern& pat, std::optional<float> vnorm = {},
                                   const Calibration_Detector_Type* cal = nullptr);

// ---- data archive --------------------------------------------------------------

void Initialize_Data_Directory();
void Init_Data_Root();
void Init_Scratch_Directory();
void Set_Data_Root_Directory(std::string_view path);
void Set_Instrm_Directory(std::optional<std::string_view> working_dir = {},
                          std::optional<std::string_view> instrument = {}, std::optional<int> year = {},
                          std::optional<int> cycle = {});
void Set_Instrm_Geometry_Directory(std::optional<std::string_view> path = {});
void Set_Uncompress_Command(std::string_view command);
// `current_year` stands for the system's year (tests pass one in).
void Locate_Numor_File(int numor, std::string_view instrument, std::string& path, std::optional<int> year = {},
                       std::optional<int> cycle = {}, std::string* archive_path = nullptr,
                       std::optional<int> current_year = {});
void Next_Year_Cycle(std::string& text, std::optional<bool> first = {}, std::optional<int> current_year = {});
void Count_Numor_Lines(std::string_view file, int& header_lines, int& frame_lines);

// Decodes the bytes of a ".Z" (LZW, compress) file; false with a reason
// when they are not one or are damaged.
bool Decode_Z(std::span<const unsigned char> in, std::string& out, std::string& why);

// ---- numor information ----------------------------------------------------------

struct Text_List {
    int N = 0;
    std::vector<std::string> Names;   // 40
    std::vector<std::string> Values;  // 80
};
struct Real_List {
    int N = 0;
    std::vector<std::string> Names;
    std::vector<float> Values;
};
struct Int_List {
    int N = 0;
    std::vector<std::string> Names;
    std::vector<int> Values;
};

struct Numor_Info {
    int Numor = 0;
    std::string Instrument;  // 4
    std::string Exp_Name;    // 10
    std::string Date;        // 20
    std::string Title;       // 80
    Text_List Sample_Info;
    Real_List Optics, Mono_Motors, Diff_Motors, Detector_Params;
    Int_List Acq_Flags;
    Real_List Acq_Params, Sample_Status;
    Int_List Counts_Info;
};

void Read_Numor_Info_VR0(std::string_view file, Numor_Info& info);
void Write_Numor_Info(const Numor_Info& info, std::ostream* out = nullptr);

}  // namespace LTCX_Vintor_Instrm_Data
