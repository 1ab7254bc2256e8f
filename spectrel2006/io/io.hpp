// The profile-file readers of Spectrel-2006 and the opening of a profile
// file into the store.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

// The packed reflection code: l + 128 in bits 0-7, k + 128 in 8-15, h + 128
// in 16-23, the wavelength number in 24-26 and the phase above; phases 9 to
// 16 as the negative code of phase - 8 (the code divided by 2^27 is then
// 8 - phase), as the refinement program writes them.
struct Reflection_Hkl {
    int phase = 0, wavelength = 0, h = 0, k = 0, l = 0;
    bool operator==(const Reflection_Hkl&) const = default;
};
int Reflection_Code(int phase, int wavelength, int h, int k, int l);
Reflection_Hkl Decode_Reflection_Code(int code);

// The shift of a 2theta position: glb1 + glb8 cos(x/2) + glb9 sin(x/2)
// (x in degrees); glb1 alone when `zero_only`.
float Prf_Angle_Shift(float x, float glb1, float glb8, float glb9, bool zero_only = false);
// Words that begin after a blank: a word in column 1 is not counted.
int Count_Columns(std::string_view text);

// One profile file into a slot: status 0 when read, -1 with `message`
// otherwise (the slot is then reset, partly filled; the caller drops it).
void Read_Prf_File(const S_State& s, const std::string& file, Diffraction_Pattern& data, Profile_Info& info,
                   int& status, std::string& message);

// One profile file into the store (at most one profile-file profile at a
// time; the user chooses whether a second replaces the first).
void Open_Prf_File(Kit& kit, S_State& s, std::string_view file);

// ---- data files through the library's pattern readers (data_files.cpp)
inline constexpr int Data_Format_Count = 15;
// The reader keyword of format 1..15.
std::string_view Data_Format_Keyword(int format);
// The format the extension (with its dot, any case) decides; 0: ask.
int Format_By_Extension(std::string_view extension);
// Dialog 104: true with the chosen format in s.io.Data_Format, false on Cancel.
bool Data_Format_Dialog(Kit& kit, S_State& s);
// `file_list`: blank (the selector asks), one path, or a directory and
// names separated by NUL characters. Every name is read in one format.
void Open_Data_Files(Kit& kit, S_State& s, std::string_view file_list = {});
void Open_Data_Files(Kit& kit, S_State& s, const std::vector<std::string>& paths);
void Open_Buffer_File(Kit& kit, S_State& s, std::string_view name = {});
void Save_Buffer_File(Kit& kit, S_State& s);
void Open_File_By_Extension(Kit& kit, S_State& s, std::string_view name);
// The last slot (nperfiles) admitted by Add_Profile and shown; refused, its
// message shown (unless the user cancelled) and the slot given back blank.
bool Admit_Slot(Kit& kit, S_State& s, int slot);
// Yes/No box "The file exist, ..." (No the default); true when the file is
// new or the user agreed to replace it.
bool May_Replace(Kit& kit, const std::string& path, std::string_view title,
                 LTCX_UI::Icon icon = LTCX_UI::Icon::Stop);

// ---- peak and background lists (peak_lists.cpp)
// The picked peaks in the form of `format` ("FreeFormat": the plain list;
// the input files of the indexing and propagation-vector programs), the
// picked background points as a list. error false and message the name of
// the file written; otherwise error true and the message ("Cancelled" when
// the user left a selector or refused to replace a file). written_name,
// when given, gets the name of a program input written.
void Save_Peaks_File(Kit& kit, S_State& s, std::string_view format, bool& error, std::string& message,
                     std::string* written_name = nullptr);
void Save_Background_File(Kit& kit, S_State& s, bool& error, std::string& message);

// ---- exports (exports.cpp)
void Export_Dat_File(Kit& kit, S_State& s);
void Export_Xys_File(Kit& kit, S_State& s);
// The .dat text of one profile (resampled at a constant step); empty with
// `why` when it cannot be written.
std::string Dat_File_Text(const Diffraction_Pattern& pd, std::string& why);

// ---- instrument runs (numors.cpp)
enum class Numor_Outcome { Added, Skipped, Full, Failed };
struct Numor_Range {
    std::string instrument, data_dir;
    int first = 999999, last = 0;
    bool compressed = false, save_only = false;
};
// The Numfetch option line of the dialog's values.
struct Numfetch_Options {
    std::string instrument, data_dir;
    int first = 0, last = 0;
    double monitor = 10000;
    bool xys_format = true;  // radio 1669; false: 1023
    bool code_file = false;
    std::string code;
    bool label_temperature = false;
    int add_mode = 1;  // 1 to 4: radios 1673, 1682, 1683, 1684
    int block = 0;
    double dT = 0.5;
};
std::string Numfetch_Line(const Numfetch_Options& o);
void Load_Numors_TwoAxis(Kit& kit, S_State& s);
void Numor_Range_Dialog(Kit& kit, S_State& s, Numor_Range& r);
void Open_Numors(Kit& kit, S_State& s);
std::string Select_Instrument_Dialog(Kit& kit, S_State& s);
// The instrument from a folder path (the component after "data", "data-1"
// or a three-digit component), blank when none.
std::string Instrument_From_Path(std::string_view folder, std::string_view sep);
Numor_Outcome Add_Numor_Profile(Kit& kit, S_State& s, const std::string& path, std::string_view instrument,
                                bool compressed);
// A ".Z" run uncompressed into `folder` (a temporary folder of our own,
// which the caller removes): by the Compression_Program setting when one is
// given, else by the instrument library's decoder. The path of the
// uncompressed copy, or "" with `why`.
std::string Uncompress_Numor(const S_State& s, const std::string& path, const std::filesystem::path& folder,
                             std::string& why);
void View_Numor_Header(Kit& kit, S_State& s);

// ---- raw multi-detector files (raw_files.cpp)
int Raw_Detector_Count(std::string_view file_name);
void Open_Raw_Data_File(Kit& kit, S_State& s, std::string_view name);
void Read_Raw_TwoAxis(S_State& s, std::string_view file, int ndet, int& count, bool& error, std::string& message);

}  // namespace Spectrel2006
