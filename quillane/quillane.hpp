// Quillane: reduction of single-crystal integrated intensities. One
// reflection file in one of eleven layouts is read, re-indexed, cleared of
// systematic absences, merged over symmetry equivalents (with internal
// agreement factors), optionally expanded over twin domains, and written as
// the integrated-intensity file code.int with the listing code.out and the
// rejected reflections code.rej. The three files are committed only when
// the run ends normally, so a failed run leaves earlier files as they were.
#pragma once

#include <array>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "instruments/diffractometer_geometry.hpp"
#include "magnetic/k_vectors.hpp"
#include "math/matrix.hpp"
#include "math/narrowing.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Quillane {

using LTCX_Math::Mat3;
using LTCX_Math::Vec3;

inline constexpr int Max_Observations = 400000;
inline constexpr int Max_Domains = 24;
// The largest component of a propagation vector, as given or transformed:
// one in reciprocal-lattice units is at most a few (a vector is the same
// less any whole one), and the listings hold its components as F8.4.
inline constexpr float Max_Kvec_Component = 100.0f;
inline constexpr float Max_Cell_Edge = 10000.0f;  // angstroms
// Wavelengths of the instruments read (electrons to very cold neutrons),
// in angstroms; the .int files hold them as F9.5.
inline constexpr float Min_Wavelength = 0.01f, Max_Wavelength = 100.0f;
// Elements of a transformation matrix: a new cell a thousand times an old
// edge is no re-indexing, and the listing holds them as F7.2.
inline constexpr float Max_Trans_Element = 1000.0f;
// Beyond half an index every number passes for an integer.
inline constexpr float Max_Epsilon = 0.5f;
// Angles of a reflection record, in degrees: no diffractometer turns a
// circle more than once either way.
inline constexpr float Max_Angle = 360.0f;
// Intensities and sigmas as read and as scaled: any unit of F², up to the
// magnitude whose square (a weight, a variance) has no single-precision
// value.
inline constexpr float Max_Intensity = LTCX_Narrow::Squarable_Single;
bool Kvec_Within_Range(const Vec3<float>& k);
bool Wavelength_Within_Range(float lambda);
// Why a transformation matrix cannot re-index (empty when it can).
std::string Trans_Fault(const Mat3<float>& t);

// A stop of the run: the message (already printed) and the exit code.
struct Run_Stop {
    int exit_code = 1;
};

// The twin law of a run: the library record (kinds, input and final
// matrices of kinds 1 to 3) and what this program adds to it.
struct Twin_Law {
    LTCX_Diffractometer_Geometry::Twin_Law_Type Law;
    bool Complete = false;
    bool Has_UB = false, Has_T = false, Has_Group = false;
    Mat3<float> UB{}, UB_Input{}, T{}, UB_Inv{};
    std::string Diffractometer;
    std::string Group_Symbol;
    float Wavelength = 0.0f;
    // Kind 4: the final direct and inverse matrices made from the rotations.
    std::array<Mat3<float>, Max_Domains> Rot_Mat{}, Rot_Matinv{};
    bool Rot_Final = false;
    // Set by the report once every domain has its final matrices.
    bool Matrices_Ready = false;
    int Domains() const { return Law.N_Twin; }
    const Mat3<float>& M(int d) const {
        return Law.Twin_Type == 4 ? Rot_Mat[std::size_t(d - 1)] : Law.Twin_Mat[std::size_t(d - 1)];
    }
    const Mat3<float>& MI(int d) const {
        return Law.Twin_Type == 4 ? Rot_Matinv[std::size_t(d - 1)] : Law.Twin_Matinv[std::size_t(d - 1)];
    }
};

struct Reduction_Job {
    std::string Title;
    bool Control_Mode = false;
    std::string Control_Name, Input_Name, Output_Code;
    bool Kvec_Given = false;
    Vec3<float> Kvec{};
    bool Trans_Given = false;
    Mat3<float> Trans{};
    bool Scale_Given = false;
    float Scale = 1.0f;
    int Scale_Line = 0;  // the SCALE line of the control file, for its refusals
    bool Statistics = false;
    bool Spgr_Given = false;
    std::string Spg_Symbol;
    int Spgr_Line = 0;
    // Lines of the control file that set the input file, the cell, the
    // wavelength and the layout: a refusal of the data they shape names them.
    int Input_Line = 0, Output_Line = 0, Cell_Line = 0, Wave_Line = 0, Hkl_Type_Line = 0;
    bool Epsil_Given = false;
    float Epsilon = 0.01f;
    bool Friedel = true;
    bool Cell_Given = false;
    LTCX_Crystal_Metrics::Cell_Type Cell{};
    bool Wave_Given = false;
    float Wavelength = 0.0f;
    int Hkl_Type = 1;
    float Warn = 0.25f;
    bool Powder = false;
    bool Twin_Given = false;
    bool Domain_Average = false;
    bool Real_Indices = false;
};

struct Observation {
    int Numor = 0;
    Vec3<float> Hr{};
    float Intensity = 0, Sigma = 0;
    float Two_Theta = 0;  // sin(theta)/lambda for HKL_TYPE 7
    float Angle2 = 0, Angle3 = 0, Angle4 = 0;
    int Domain_Code = 0;   // HKL_TYPE 10
    Vec3<int> H_Int{};     // HKL_TYPE 10
    int Ivk = 0, Cod = 0;  // HKL_TYPE 7
    float Lambda = 0, Tth = 0, Absorption = 0, Tbar = 0;
};

struct Observation_Table {
    std::vector<Observation> Obs;
    std::vector<Vec3<float>> Head_Kvecs;  // HKL_TYPE 7 file head
    std::string Sxd_Format;               // HKL_TYPE 7 record format
    std::string Format;                   // HKL_TYPE 3 and 5 record format
    int Count() const { return int(Obs.size()); }
};

struct Merged_Reflection {
    int First = 0, Last = 0, Count = 0;
    float Mean = 0, Sigma = 0, Sigma_Exp = 0, Sigma_Stat = 0;
    int Ivk = 0;
    Vec3<int> H_Int{};
    int Mark = 0;
};

// The columns of F² and sigma in the .int file: F14.4 for intensities of
// counts; wider for a larger unit, more decimals for a smaller one, so that
// every value reads back whole with five figures at least (the file's own
// format line says which).
struct Value_Field {
    int w = 14, d = 4;
    std::string Descriptor() const { return "F" + std::to_string(w) + "." + std::to_string(d); }
};
Value_Field Value_Field_Of(std::span<const Merged_Reflection> groups, float factor = 1.0f);
Value_Field Value_Field_Of(std::span<const Observation> obs);
struct Merge_Statistics {
    int N_Read = 0, N_Groups = 0, N_Obs_Equiv = 0, N_Rejected = 0;
    float R_Internal = 0, R_Weighted = 0, Average_Intensity = 0, Average_Sigma = 0;
    int N_Domain_Rejected = 0;
    float Domain_Rejected_Sum = 0;
};

struct Quillane_State {
    std::ostream* Console = &std::cout;
    std::istream* Input = &std::cin;
    bool No_Wait = false;

    Reduction_Job Job;
    Observation_Table Table;
    std::vector<int> Member_Of;  // per observation: 0, or the observation that opened its group
    std::vector<Merged_Reflection> Groups;
    Merge_Statistics Stats;
    Twin_Law Twin;
    LTCX_Crystallographic_Symmetry::Space_Group_Type Spg, Domain_Spg;
    LTCX_K_Vectors::Group_K_Type Gk;
    std::string Last_Line;  // the last text line read, for the count check
    int Lines_Read = 0;     // lines of the reflection file read, for the same

    // Where the listing, the .int and .rej files go while the run lasts.
    std::ostream* Out = nullptr;
    std::ostream* Int = nullptr;
    std::ostream* Rej = nullptr;
};

// ---- control file and dialogue ----
// Lines 2 and 3 and the keyword lines of a control file (line 1 is the
// title). `name` names the file in messages. Stops the run on bad values.
void Read_Control_File(Quillane_State& st, std::istream& in, const std::string& name, int first_line = 2);
// Questions 1 to 5, and a cell or a wavelength when the layout needs them.
void Ask_Settings(Quillane_State& st);

// ---- reflections ----
// Which of CELL and WAVE a layout needs.
bool Needs_Cell(int hkl_type);
bool Needs_Wave(int hkl_type);
int Read_Reflections(Quillane_State& st, std::istream& in, const std::string& name);
void Order_By_Two_Theta(Observation_Table& table);
void Write_Layout_Description(const Quillane_State& st, std::ostream& out);

// ---- merging ----
void Merge_Equivalents(Quillane_State& st);
void Write_Merge_Statistics(Quillane_State& st);

// ---- output ----
void Write_Integrated_Intensities(Quillane_State& st);
// Whether the values of an SXD record from the intensity on (intensity,
// sigma, code, lambda, 2theta, absorption, Tbar) fit their fields when the
// record is written back in its own format (true for a format that cannot
// be written: that is refused when the file is written).
bool Fits_Sxd_Record(std::string_view format, std::span<const double> values, bool with_arm);
void Pass_Through_HKLF5(Quillane_State& st);
// q^2 = sin^2 of the angle between the scattering vector and the vertical.
float Q_Squared(float lambda, float gamma, float omega, float nu);

// ---- twins ----
// The block after a TWIN line: lines up to TWIN_end, a control-file
// keyword line (which ends the block with a warning and is handed back in
// `pending`) or the end of the file. line_no counts the lines read.
void Read_Twin_Law(Quillane_State& st, std::istream& in, const std::string& name, int& line_no,
                   std::optional<std::string>& pending);
void Write_Twin_Law(Quillane_State& st, std::ostream& out, const LTCX_Crystal_Metrics::Cell_Type* cell);
void Get_Setting_Angles(const Mat3<float>& ub, const Vec3<float>& h, float lambda, float& tth, float& theta,
                        float& chi, float& phi, std::ostream& console);
// flags: 0 no contribution, 1 contributes, -1 absent in the domain group.
void Get_Domain_Indices(const Quillane_State& st, const Vec3<float>& h, std::span<Vec3<float>> hd,
                        std::span<int> flags, const std::array<float, 4>* angles,
                        const LTCX_Crystallographic_Symmetry::Space_Group_Type* group);
void Expand_Twin_Domains(Quillane_State& st);

// ---- the run ----
// The control file named on the command line: as given when it exists, else
// with ".red" added.
std::string Control_File_Name(const std::string& word);
// The whole program: exit 0, 1 when the run failed, 2 for misuse.
int Run_Quillane(Quillane_State& st, std::span<const std::string> args);
// The program: its state made afresh and run on the command line's words.
int QUILLANE_MAIN(std::span<const std::string> args);

// Shared small helpers.
[[noreturn]] void Stop(Quillane_State& st, const std::string& message, int code = 1);
Vec3<int> Nearest(const Vec3<float>& h);
Vec3<float> Apply(const Mat3<float>& m, const Vec3<float>& v);
bool Is_Keyword_Line(std::string_view line);
// The label of one of the three lines taken by their place (TITLE, INPFIL,
// OUTFIL, any case) that starts the line; empty for any other line.
std::string Place_Label(std::string_view line);

}  // namespace Quillane
