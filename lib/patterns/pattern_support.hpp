// Internal helpers of the pattern readers and writers.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "patterns/diffraction_patterns.hpp"

namespace LTCX_Diffraction_Patterns::Detail {

using LTCX_Lines::Data_Lines;
using Status = Data_Lines::Status;

// Sets the module error with `text`; the form with lines adds the place.
inline void Fail(std::string_view text) { LTCX_Error::Set_Error(ERR_Patterns, ERR_Patterns_Mess, text); }
inline void Fail(std::string_view text, const Data_Lines& lines) {
    LTCX_Error::Set_Error(ERR_Patterns, ERR_Patterns_Mess, std::string(text) + lines.Where());
}

// A text cut to n characters, without trailing blanks.
inline std::string Cut(std::string_view s, std::size_t n) {
    return std::string(LTCX_Text::Trimmed(s.substr(0, std::min(n, s.size()))));
}
inline std::string_view Left_Justified(std::string_view s) {
    const std::size_t k = s.find_first_not_of(' ');
    return k == std::string_view::npos ? std::string_view{} : s.substr(k);
}
inline bool Starts(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

inline constexpr std::string_view Instr_Mess = " Error in Intensity file, check your instr parameter!";
inline constexpr std::string_view Instr2_Mess = " Error in  Intensity file, check your instr parameter!";
inline constexpr std::string_view No_Points_Mess =
    " Error in Intensity file, Number of points negative or zero!";

// More points than any measured pattern holds: a count beyond it is a
// damaged header, refused before any memory is taken for it.
inline constexpr int Max_Pattern_Points = 10'000'000;

// Temperatures, scale and monitor cleared, as every reader starts.
inline void Clear_Conditions(Diffraction_Pattern& pat) {
    pat.temp_sample = pat.temp_setpoint = pat.scale = pat.monitor = 0;
}
inline void Constant_Grid(Diffraction_Pattern& pat) {
    for (int i = 0; i < pat.npts; ++i) pat.x[i] = pat.x_min + float(i) * pat.step;
}
inline void Y_Range(Diffraction_Pattern& pat) {
    if (pat.npts <= 0) return;
    const auto [lo, hi] = std::minmax_element(pat.y.begin(), pat.y.begin() + pat.npts);
    pat.y_min = *lo;
    pat.y_max = *hi;
}
// The point count of a range, trunc((x_max - x_min) / step + add); 0 when
// it is not a finite positive count that fits.
inline int Range_Count(float x_min, float step, float x_max, float add) {
    if (!(step > 0)) return 0;  // a scan runs up from its first x
    const float nf = (x_max - x_min) / step + add;
    if (!std::isfinite(nf) || nf < 1 || nf > float(Max_Pattern_Points)) return 0;
    return int(nf);
}
// nint of a count, 0 when it does not fit.
inline int Nint_Count(float v) {
    if (!std::isfinite(v) || v < 0.5f || v > float(Max_Pattern_Points)) return 0;
    return int(std::lround(v));
}

// A fixed-column real field (columns from 1, `width` wide); a value
// written without a point gets `decimals` implied decimals; blank reads 0.
bool Fixed_Real(std::string_view line, int column, int width, int decimals, float& v);
// A fixed-column integer field; blank reads 0.
bool Fixed_Int(std::string_view line, int column, int width, int& v);

// Whether a fixed-field line holds its fields up to column `end` (from 1):
// a line cut before it would read its missing fields as zeros.
inline bool Reaches(std::string_view line, int end) { return int(LTCX_Text::Len_Trim(line)) >= end; }
// Whether nothing but blanks follows column `end`: text there on a record's
// last line is a value its count does not hold.
inline bool Ends_At(std::string_view line, int end) { return int(LTCX_Text::Len_Trim(line)) <= end; }

// The reader of fixed-field groups over consecutive lines: `per_line`
// groups of `width` columns a line, each taking `take` as it pleases. Reads
// `count` groups; a line cut before its last group, or a last line with
// more after its last group, does not read.
template <class Take>
bool Read_Groups(Data_Lines& lines, int count, int per_line, int width, Take take) {
    std::string line;
    for (int done = 0; done < count;) {
        if (!lines.Get(line)) return false;
        int g = 0;
        for (; g < per_line && done < count; ++g, ++done)
            if (!take(std::string_view(line), g, done)) return false;
        if (!Reaches(line, g * width) || (done == count && !Ends_At(line, g * width))) return false;
    }
    return true;
}

// The lines after a pattern's points: blank ones only, else (error set) the
// first other one is refused at its line.
inline bool Nothing_More(Data_Lines& lines, int npts) {
    std::string l;
    while (lines.Get(l))
        if (l.find_first_not_of(" \t") != std::string::npos) {
            Fail(" Error in Intensity file, more data after its " + std::to_string(npts) + " points", lines);
            return false;
        }
    return true;
}

// Allocates the record for the points of `y` (read before the record, so a
// damaged count costs no memory) and stores them.
inline void Store_Points(Diffraction_Pattern& pat, const std::vector<float>& y) {
    Allocate_Diffraction_Pattern(pat, int(y.size()));
    std::copy(y.begin(), y.end(), pat.y.begin());
}
// Every array cut to the record's npts.
void Shrink_To_Points(Diffraction_Pattern& pat);

// `n` groups of a cell count (2 columns) and an intensity (the rest of a
// group `width` columns wide), ten groups a line.
inline bool Read_Count_Groups(Data_Lines& lines, int n, int width, std::vector<float>& y, std::vector<int>& counts) {
    return Read_Groups(lines, n, 10, width, [&](std::string_view l, int g, int) {
        int c = 0;
        float v = 0;
        if (!Fixed_Int(l, 1 + width * g, 2, c) || !Fixed_Real(l, 3 + width * g, width - 2, 0, v)) return false;
        y.push_back(v), counts.push_back(c);
        return true;
    });
}

// The whole of a file, read at once: the readers walk it in memory, where
// stepping back a line costs no system call. A UTF-8 byte-order mark is
// left out. What is no plain text (a folder, a device, UTF-16, a hole
// after the text) is `not_text`, what it is in `kind`.
enum class File_Text { ok, missing, unreadable, not_text };
File_Text Read_File_Text(const std::string& name, std::string& text, std::string* kind = nullptr);
// The same with the messages of the readers: false (error set) when the file
// is missing, no text or cannot be read; `open_message` starts the second
// message.
inline bool Load_File(const std::string& name, std::string& text,
                      std::string_view open_message = " Error opening the file: ") {
    std::string kind;
    switch (Read_File_Text(name, text, &kind)) {
        case File_Text::missing: return Fail(" The file " + name + " doesn't exist"), false;
        case File_Text::unreadable: return Fail(std::string(open_message) + name), false;
        case File_Text::not_text: return Fail(" The file " + name + " " + kind), false;
        case File_Text::ok: break;
    }
    return true;
}

// The file name split at its last '/' or '\'.
void Split_File_Name(std::string_view name, std::string& file_name, std::string& file_path);

// The intensities with excluded points replaced by the mean of the nearest
// kept neighbours (i1..i2 from 0; an end of the range, or a point with a
// kept neighbour on one side only, takes that one's value): a copy, the
// record is not changed. No flags: the intensities as they are.
std::vector<float> Replaced_Intensities(const Diffraction_Pattern& pat, std::span<const bool> excluded,
                                        int i1, int i2);
// Whether the fields written for one point from position `from` of the
// text hold their values (no field filled with asterisks, no value that is
// no finite number); false with the
// error set, naming the point (from 1; 0 for a header line) and the file,
// when one does not.
bool Point_Fits(const std::string& text, std::size_t from, int point, std::string_view filename);
// False (with the error set) when the record has no points to write.
bool Writable(const Diffraction_Pattern& pat, std::string_view filename);
// First and last written points (from 0) of a range: the first point at or
// above xmin, the last at or below xmax; a limit that no point meets gives
// an empty range (i2 < i1).
void Written_Range(const Diffraction_Pattern& pat, std::optional<float> xmin, std::optional<float> xmax,
                   int& i1, int& i2);
// False (with the error set, naming the file, the pattern's span and the
// range) when the written range holds no point: a head would count none, or
// fewer than none.
bool Range_Holds_Points(const Diffraction_Pattern& pat, std::string_view filename, std::optional<float> xmin,
                        std::optional<float> xmax, int i1, int i2);

// The frame of every writer: the error state cleared, the record checked,
// the text made by compose(text, i1, i2, name) for the written range and
// put in place through an Output_File, so a failed write leaves the old
// file as it was. A compose that returns a bool refuses the file with
// false (the error set): a value its fields cannot hold. False on any
// failure (the error set).
template <class Compose>
bool Write_Pattern_File(std::string_view filename, const Diffraction_Pattern& pat, std::optional<float> xmin,
                        std::optional<float> xmax, Compose compose) {
    Init_Err_Patterns();
    const std::string name(LTCX_Text::Trimmed(filename));
    if (!Writable(pat, name)) return false;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (!out) return Fail(" Error opening the file: " + out.Path_And_Reason() + " for writing!"), false;
    int i1 = 0, i2 = 0;
    Written_Range(pat, xmin, xmax, i1, i2);
    if (!Range_Holds_Points(pat, name, xmin, xmax, i1, i2)) return false;
    std::string text;
    if constexpr (std::is_same_v<decltype(compose(text, i1, i2, name)), bool>) {
        if (!compose(text, i1, i2, name)) return false;
    } else {
        compose(text, i1, i2, name);
    }
    out.Stream() << text;
    if (!out.Commit()) return Fail(" Error writing the file: " + out.Path_And_Reason()), false;
    return true;
}

}  // namespace LTCX_Diffraction_Patterns::Detail
