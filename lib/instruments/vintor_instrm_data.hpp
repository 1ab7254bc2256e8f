// Raw data of the institute's diffractometers ("numors"): the numor
// records, the block format of the numor files, the powder and
// single-crystal readers, the detector calibration files, numor location in
// the data archive, the adders that turn a list of numors into one
// diffraction pattern, the current instrument and its definition file, and
// the frame images of two-dimensional detectors.
//
// Texts hold no trailing blanks; each is cut to its length where it is set.
// Owned two-dimensional arrays are stored column by column and indexed
// from 1, as the file layouts number their values.
//
// The module's state (error pair, folders, block stores, calibration order)
// is one object, `Instrm_Data`; the routines are meant for one thread.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/error_state.hpp"
#include "math/matrix.hpp"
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
    // VR9: size and modification time of the file whose header the record
    // holds, so that a changed file is read anew.
    std::uintmax_t File_Size = 0;
    long long File_Time = 0;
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

// ---- current instrument ------------------------------------------------------

using Matrix3 = LTCX_Math::Mat3<float>;  // m[i][j]: row i, column j, from 0

inline constexpr int Max_Ang_Motors = 15, Max_Disp_Motors = 10, Max_Range_Pairs = 10;

struct Diffractometer_Type {
    std::string Info;        // 80
    std::string Name;        // 12
    std::string Geom;        // 15; "Laue" anywhere marks a Laue instrument
    std::string BL_Frame;    // 6
    std::string Dist_Units;  // 4
    std::string Rot_Order;   // 3
    std::string Angl_Units;  // 4
    std::string Det_Type;    // 30
    float Dist_SDetr = 0, Wave = 0, Wave_Min = 0, Wave_Max = 0;
    float Vert = 0, Horiz = 0, Anode_Gap = 0, Cathode_Gap = 0;
    int Np_Vert = 0, Np_Horiz = 0;
    bool Tilted = false;
    Matrix3 UB{};
    float Gamma_Centre = 0, Nu_Centre = 0;
    float Tilt_X = 0, Tilt_Y = 0, Tilt_Z = 0;
    int Igeom = 0, Ipsd = 0;
    Matrix3 Setting{};  // columns e1, e2, e3
    bool Limits_Given = false;
    float Gam_Pos_Min = 0, Gam_Pos_Max = 0, Gam_Neg_Min = 0, Gam_Neg_Max = 0;
    float Nu_Min = 0, Nu_Max = 0, D_Min = 0;
    float X_Min = 0, X_Max = 0, Z_Min = 0, Z_Max = 0;
    int Num_Ang = 0;
    std::array<std::string, Max_Ang_Motors> Ang_Names{};        // 12 each
    std::array<std::array<float, 2>, Max_Ang_Motors> Ang_Limits{};  // [m][0] min, [m][1] max
    std::array<float, Max_Ang_Motors> Ang_Offsets{}, Ang_Velocity{};
    int Num_Disp = 0;
    std::array<std::string, Max_Disp_Motors> Disp_Names{};
    std::array<std::array<float, 2>, Max_Disp_Motors> Disp_Limits{};
    std::array<float, Max_Disp_Motors> Disp_Offsets{};
    std::array<float, 3> Det_Offsets{};
    bool Has_Range_Time = false;
    // 2 x 10 x motors, from 1: (1, pair, motor) range, (2, pair, motor) time.
    std::vector<float> Range_Time;
    float& Range(int what, int pair, int motor) {
        return Range_Time[(std::size_t(motor - 1) * Max_Range_Pairs + std::size_t(pair - 1)) * 2 +
                          std::size_t(what - 1)];
    }
    float Range(int what, int pair, int motor) const {
        return Range_Time[(std::size_t(motor - 1) * Max_Range_Pairs + std::size_t(pair - 1)) * 2 +
                          std::size_t(what - 1)];
    }
    Real_Table Alphas;  // Np_Horiz x Np_Vert: (horizontal, vertical)
    bool Laue() const { return Geom.find("Laue") != std::string::npos; }
};

struct Orient_Type {
    bool Orient_Set = false;
    float Orient_Wave = 0;
    Matrix3 UB{}, UBINV{}, Conv{};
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
    int Block_Bad_Line = 0;  // the line (from 1) of the last bad block's fault, 0 when none
    bool Numor_Header_Only = false;
    // calibration
    bool Calibration_Read = false;
    std::vector<int> Cell_Order;  // of the VR0 file read last
    // the current instrument and orientation
    Diffractometer_Type Current_Instrm;
    Orient_Type Current_Orient;
    bool Current_Instrm_Set = false;
    // VR9 numors: where each frame starts, per file (path, size, time)
    struct Frame_Index {
        std::string Path;
        std::uintmax_t Size = 0;
        long long Time = 0;
        int Header_Lines = 0, Lines_Per_Frame = 0;
        std::vector<long long> Offsets;  // [0] the header, [k] frame k
    };
    std::vector<Frame_Index> Frame_Indexes;  // the most recent last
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

// ---- single-crystal numors ----------------------------------------------------

// `frames` (VR9 only) selects the frames read; `listing` receives the
// reader's progress line.
void Read_SXTAL_Numor(std::string_view file, std::string_view instrument_name, SXTAL_Numor& num,
                      std::optional<bool> header_only = {}, std::optional<std::span<const int>> frames = {},
                      std::ostream* listing = nullptr);
void Read_SXTAL_Numor_VR6(std::string_view file, SXTAL_Numor& num);
void Read_SXTAL_Numor_VR7(std::string_view file, SXTAL_Numor& num);
void Read_SXTAL_Numor_VR8(std::string_view file, SXTAL_Numor& num);
void Read_SXTAL_Numor_VR9(std::string_view file, SXTAL_Numor& num,
                          std::optional<std::span<const int>> frames = {});

// Listings (to `out`, standard output when null).
void Write_SXTAL_Numor_Info(const SXTAL_Numor& num, std::ostream* out = nullptr);
void Write_SXTAL_Numor_Full(const SXTAL_Numor& num, std::ostream* out = nullptr);
void Write_Powder_Numor_Full(const Powder_Numor& num, std::ostream* out = nullptr);

// Frame `frame` (a column of Counts) laid out as a detector image of the
// current instrument, image(h, v), in orientation 1..4, optionally weighted
// by the efficiencies; false (ERR_InstrmData, the image untouched) when the
// frame, the image or the efficiencies are too small.
bool Get_Frame_Image(int frame, int orientation, const SXTAL_Numor& num, Real_Table& image,
                     std::optional<bool> weight = {});

// ---- current instrument ----------------------------------------------------------

void Read_Current_Instrm(std::string_view file);
void Update_Current_Instrm_UB(float wave, const Matrix3& ub, const Matrix3* setting = nullptr);
// The presence of `laue` selects the Laue diffractometer.
void Set_Default_Instrm(std::optional<bool> laue = {}, std::optional<std::array<float, 2>> wave_limits = {});
void Init_Current_Instrm();
void Update_Current_Instrm_File(std::string_view file, const Matrix3& ub, float wave);
// The presence of `keyword_form` selects the lines of a definition file.
void Write_Current_Instrm_Data(std::ostream* out = nullptr, std::optional<bool> keyword_form = {});

// ---- calibration files --------------------------------------------------------

void Read_Calibration_File(std::string_view file, std::string_view instrument, Calibration_Detector_Type& cal);
void Read_Calibration_File_VR1(std::string_view file, Calibration_Detector_Type& cal);
void Read_Calibration_File_VR3(std::string_view file, Calibration_Detector_Type& cal);
void Read_Calibration_File_VR5(std::string_view file, Calibration_Detector_Type& cal);
void Read_Calibration_File_VR0(std::string_view file, Calibration_Detector_Type& cal);

// ---- adding numors -------------------------------------------------------------

using LTCX_Diffraction_Patterns::Diffraction_Pattern;

// The calibration of a sum: the detector's (none for raw cells), whether the
// pattern takes its cell positions, and whether it takes its cell order.
struct Numor_Calibration {
    const Calibration_Detector_Type* cal = nullptr;
    bool positions = false, order = false;
};

// `active` has one flag per numor of `num` (n of them).
void Adding_Numors_DiffPattern(std::span<const Powder_Numor> num, int n, std::span<const bool> active,
                               Diffraction_Pattern& pat, std::optional<float> vnorm = {},
                               std::optional<int> bank = {}, const Numor_Calibration& calibration = {});
void Sum_Powder_Numors(std::span<const Powder_Numor> num, int n, std::span<const bool> active, Powder_Numor& sum,
                       const Calibration_Detector_Type* cal = nullptr);
void Powder_Numor_To_DiffPattern(const Powder_Numor& sum, Diffraction_Pattern& pat,
                                 std::optional<float> vnorm = {}, const Numor_Calibration& calibration = {});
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
// A reader's message about `copy`, the uncompressed copy of the numor
// `compressed` in a scratch folder: the copy named as the user's file
// ("<whole path of the .Z> (uncompressed)"), the copy being gone with its
// folder by the time the user reads it.
std::string Named_By_Compressed(std::string message, std::string_view copy, std::string_view compressed);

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
