// Detector calibration files of VR1, VR3, VR5 and VR0.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "instruments/numor_support.hpp"
#include "math/data_lines.hpp"
#include "math/line_ends.hpp"
#include "math/sorting.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_Vintor_Instrm_Data {

using Detail::Report;

namespace {

// A line holds at most this many numbers here (512 characters).
constexpr int Max_Line_Numbers = 257;

struct Line_Numbers {
    // The readers treat v[k] and iv[k] as two forms of the same number, and rely on entries below
    // n alone; what lies beyond may remain from an earlier line, since one object is reused from
    // line to line.
    std::array<float, Max_Line_Numbers> v{};
    std::array<int, Max_Line_Numbers> iv{};
    int n = 0;
};

void Numbers(std::string_view line, Line_Numbers& out) {
    // Cutting the text here bounds how many numbers can reach the fixed arrays. Whatever stands
    // after character 512 is ignored, so callers compare n with the count they expect.
    std::string l(line.substr(0, std::min<std::size_t>(512, line.size())));
    LTCX_String_Utilities::GetNum(l, out.v, out.iv, out.n);
}

// The lines of a file; false when it has none.
bool File_Lines(std::string_view file, std::vector<std::string>& lines) {
    lines.clear();
    std::ifstream in{std::string(file), std::ios::binary};
    std::string s;
    while (in && LTCX_Lines::Get_Line(in, s)) {
        // Binary mode does no line-end translation, so a CR still left at the end is dropped here;
        // otherwise a blank CR LF line would not count as empty.
        if (!s.empty() && s.back() == '\r') s.pop_back();
        lines.push_back(s);
    }
    // A file that cannot be opened gives the same false as an empty one, because the loop then
    // adds nothing.
    return !lines.empty();
}

void Empty(Calibration_Detector_Type& cal) { cal = Calibration_Detector_Type{}; }

// Gives the arrays their full shape before anything is read: positions 0, efficiencies 1, and one
// flag per point and detector. VR3 starts with all flags off because its zones switch points on;
// the others start with them on and switch points off.
void Dimension(Calibration_Detector_Type& cal, std::string_view name, int ndet, int npoints, bool active) {
    cal.Name = std::string(name);
    cal.Num_Det = ndet;
    cal.Num_Points = npoints;
    cal.Positions.assign(std::size_t(ndet), 0.0f);
    cal.Effic.Allocate(npoints, ndet);
    std::fill(cal.Effic.v.begin(), cal.Effic.v.end(), 1.0f);
    cal.Active.assign(std::size_t(ndet) * std::size_t(npoints), active ? 1 : 0);
}

// Both indexes count from 1 and must already be in range. Detectors are the slow index: with 128
// points, point 3 of detector 2 is entry 1 * 128 + 2 = 130. The layout has to agree with the size
// set in Dimension.
char& Active_At(Calibration_Detector_Type& cal, int point, int det) {
    return cal.Active[std::size_t(det - 1) * std::size_t(cal.Num_Points) + std::size_t(point - 1)];
}

// Flags are cleared here but never set, so a point outside a VR3 zone stays off whatever its
// efficiency. A zero efficiency leaves the flag alone, and the negative value itself is kept.
void Negative_Inactive(Calibration_Detector_Type& cal) {
    for (int d = 1; d <= cal.Num_Det; ++d)
        for (int p = 1; p <= cal.Num_Points; ++p)
            if (cal.Effic(p, d) < 0) Active_At(cal, p, d) = 0;
}

// The first line holding `word`, from 0; -1 when none does.
int Find_Line(const std::vector<std::string>& lines, std::string_view word) {
    // The match is a case-sensitive substring, so "effic" also finds a line with "efficiencies".
    // The first hit wins, even inside a comment line of the file.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(word) != std::string::npos) return int(i);
    return -1;
}

// Name, Num_Det and Num_Points survive this call, so after a failed read Calibration_Read is the
// thing to test, not the counts.
void Release_Arrays(Calibration_Detector_Type& cal) {
    cal.Positions.clear();
    cal.Effic.Release();
    cal.Active.clear();
}

}  // namespace

void Read_Calibration_File(std::string_view file, std::string_view instrument, Calibration_Detector_Type& cal) {
    Empty(cal);
    Init_Err_InstrmData();
    // Trimming and upper-casing make " vr5 " select the VR5 reader. Each reader clears cal and the
    // error state again, so it can also be called directly.
    const std::string key = LTCX_String_Utilities::U_Case(LTCX_Text::Trimmed(instrument));
    if (key == "VR1") Read_Calibration_File_VR1(file, cal);
    else if (key == "VR3") Read_Calibration_File_VR3(file, cal);
    else if (key == "VR5") Read_Calibration_File_VR5(file, cal);
    else if (key == "VR0") Read_Calibration_File_VR0(file, cal);
    else Report(" Problems reading Calibration File for " + std::string(LTCX_Text::Trimmed(instrument)) + " Instrument");
}

// The layout is fixed by line number: the first line is passed over, the second holds 25 positions
// and the third 25 efficiencies, one point per detector.
void Read_Calibration_File_VR1(std::string_view file, Calibration_Detector_Type& cal) {
    Empty(cal);
    Init_Err_InstrmData();
    // The flag goes false before the first possible return and true only in the last statement, so
    // every early exit leaves it false. The other readers keep the same order.
    Instrm_Data.Calibration_Read = false;
    std::vector<std::string> lines;
    if (!File_Lines(file, lines)) return void(Report(" Problems reading Calibration File for VR1 Instrument"));
    Dimension(cal, "VR1", 25, 1, true);
    Line_Numbers ln;
    if (lines.size() >= 2) Numbers(lines[1], ln);
    // The line count is tested again because ln was not filled when the second line is absent. The
    // match is exact: 24 or 26 numbers are refused.
    if (lines.size() < 2 || ln.n != 25)
        return void(Report(" Problems reading Positions of Detectors for VR1 Instrument"));
    std::copy_n(ln.v.begin(), 25, cal.Positions.begin());
    ln.n = 0;
    if (lines.size() >= 3) Numbers(lines[2], ln);
    if (lines.size() < 3 || ln.n != 25)
        return void(Report(" Problems reading Efficiency values for Detectors of VR1 Instrument"));
    for (int d = 1; d <= 25; ++d) cal.Effic(1, d) = ln.v[std::size_t(d - 1)];
    Negative_Inactive(cal);
    Instrm_Data.Calibration_Read = true;
}

// Three sections are found by the words in their headings, each searched from the top, so their
// order in the file does not matter. Data must begin on the line right after a heading.
void Read_Calibration_File_VR3(std::string_view file, Calibration_Detector_Type& cal) {
    Empty(cal);
    Init_Err_InstrmData();
    Instrm_Data.Calibration_Read = false;
    std::vector<std::string> lines;
    if (!File_Lines(file, lines)) return void(Report(" Problems reading Calibration File for VR3 Instrument"));
    Dimension(cal, "VR3", 128, 128, false);
    // Every failure after Dimension goes through here, so half-filled arrays are not left behind.
    auto fail = [&](const char* text) {
        Release_Arrays(cal);
        Report(text);
    };
    const int nl = int(lines.size());
    Line_Numbers ln;
    // Angles: exactly 128 numbers, at most six to a line.
    const int a = Find_Line(lines, "angles");
    if (a < 0) return fail(" Problems reading Angles positions for Detectors in VR3 Instrument");
    int taken = 0;
    for (int i = a + 1; i < nl && taken < 128; ++i) {
        Numbers(lines[std::size_t(i)], ln);
        // The sum is checked before copying, which keeps the writes inside the 128 positions. A
        // line without numbers ends the read as a failure, so blank lines are not allowed within
        // the block.
        if (ln.n < 1 || ln.n > 6 || taken + ln.n > 128)
            return fail(" Problems reading Angles positions for Detectors in VR3 Instrument");
        for (int m = 0; m < ln.n; ++m) cal.Positions[std::size_t(taken++)] = ln.v[std::size_t(m)];
    }
    if (taken < 128) return fail(" Problems reading Angles positions for Detectors in VR3 Instrument");
    // Zones: one line per pair of detectors, the second counted from the
    // other end.
    const int z = Find_Line(lines, "zones");
    if (z < 0) return fail(" Problems reading Zones values for Detectors in VR3 Instrument");
    int t = 0;
    // Line t, counted from 0, serves detectors 2t + 1 and 2t + 2, so 64 lines cover all 128.
    for (int i = z + 1; i < nl && 2 * t + 2 <= 128; ++i, ++t) {
        Numbers(lines[std::size_t(i)], ln);
        const auto& v = ln.iv;
        if (ln.n != 4 || v[0] < 1 || v[1] > 128 || v[2] < 129 || v[3] > 256 || v[0] > v[1] || v[2] > v[3])
            return fail(" Problems reading active zones for Detectors in VR3 Instrument");
        for (int r = v[0]; r <= v[1]; ++r) Active_At(cal, r, 2 * t + 1) = 1;
        // The second range runs over 129 to 256 and is mirrored onto points 1 to 128: 256 becomes
        // 1 and 129 becomes 128. A range of 140 to 250 switches on points 7 to 117. The bounds
        // swap places so that r still rises.
        for (int r = 257 - v[3]; r <= 257 - v[2]; ++r) Active_At(cal, r, 2 * t + 2) = 1;
    }
    if (2 * t < 128) return fail(" Problems reading active zones for Detectors in VR3 Instrument");
    // Efficiencies: per detector 21 lines of six and one of two.
    const int e = Find_Line(lines, "efficiencies");
    const char* eff_message = " Problems reading Efficiencies values for Detectors in VR3 Instrument";
    if (e < 0) return fail(eff_message);
    std::vector<float> buffer;
    buffer.reserve(128);
    int d = 0;
    for (int i = e + 1; i < nl && d < 128; ++i) {
        Numbers(lines[std::size_t(i)], ln);
        if ((ln.n != 6 && ln.n != 2) || int(buffer.size()) + ln.n > 128) return fail(eff_message);
        buffer.insert(buffer.end(), ln.v.begin(), ln.v.begin() + ln.n);
        // A line of two closes a detector: 21 * 6 + 2 = 128. If it comes after 20 lines of six,
        // the buffer holds 122 values and the file is refused.
        if (ln.n == 2) {
            if (buffer.size() != 128) return fail(eff_message);
            ++d;
            // d has already been raised, so it counts from 1. Odd detectors are stored as read and
            // even ones reversed, point 1 taking buffer[127], to match the mirrored zones above.
            for (int j = 1; j <= 128; ++j) cal.Effic(j, d) = d % 2 == 1 ? buffer[std::size_t(j - 1)] : buffer[std::size_t(128 - j)];
            buffer.clear();
        }
    }
    if (d < 128) return fail(eff_message);
    // This must follow both the zones and the efficiencies, so that a negative value switches off
    // a point its zone had switched on.
    Negative_Inactive(cal);
    Instrm_Data.Calibration_Read = true;
}

void Read_Calibration_File_VR5(std::string_view file, Calibration_Detector_Type& cal) {
    Empty(cal);
    Init_Err_InstrmData();
    Instrm_Data.Calibration_Read = false;
    std::vector<std::string> lines;
    if (!File_Lines(file, lines)) return void(Report(" Problems reading Calibration File for VR5 Instrument"));
    Dimension(cal, "VR5", 9, 64, true);
    auto fail = [&](const char* text) {
        Release_Arrays(cal);
        Report(text);
    };
    const int nl = int(lines.size());
    // A block line left-justified and cut to 80 characters; empty lines and
    // comments are passed over.
    auto block_line = [&](int i, Line_Numbers& ln) {
        std::string l = lines[std::size_t(i)];
        LTCX_Text::Adjust_Left(l);
        if (l.size() > 80) l.resize(80);
        // The length is tested before l[0] is read. On false, ln still holds the previous line's
        // numbers, so callers skip to the next line.
        if (LTCX_Text::Len_Trim(l) == 0 || l[0] == '#') return false;
        Numbers(l, ln);
        return true;
    };
    Line_Numbers ln;
    const char* ang_message = " Problems reading Angles positions for Detectors in VR5 Instrument";
    const int a = Find_Line(lines, "angles");
    if (a < 0) return fail(ang_message);
    int taken = 0, i = a + 1;
    for (; i < nl && taken < 9; ++i) {
        if (!block_line(i, ln)) continue;
        if (ln.n != 2) return fail(ang_message);
        // The second number is the angle. Banks are filled in the order of the lines; the first
        // number is not compared with the bank index.
        cal.Positions[std::size_t(taken++)] = ln.v[1];
    }
    if (taken < 9) return fail(ang_message);
    const char* eff_message = " Problems reading Efficiencies values for Detectors in VR5 Instrument";
    const int e = Find_Line(lines, "effic");
    if (e < 0) return fail(eff_message);
    // Every cell of every bank once: a file cut short is no calibration.
    std::vector<char> seen(9 * 64, 0);
    int given = 0;
    // The block runs to the end of the file, and any line that is neither blank, comment nor a
    // valid triple fails. The angles section must therefore stand before it.
    for (int k = e + 1; k < nl; ++k) {
        if (!block_line(k, ln)) continue;
        const int b = ln.iv[0], c = ln.iv[1];
        // Comparing the float with its integer form refuses fractional indexes such as 2.5. The
        // range tests protect the writes to Effic and seen.
        if (ln.n != 3 || b < 1 || b > 9 || c < 1 || c > 64 || ln.v[0] != float(b) || ln.v[1] != float(c))
            return fail(eff_message);
        cal.Effic(c, b) = ln.v[2];
        char& s = seen[std::size_t((b - 1) * 64 + c - 1)];
        // Distinct cells are counted, not lines: a repeated cell overwrites its value but adds
        // nothing, so 576 lines with one repeat give 575 and fail.
        if (!s) ++given;
        s = 1;
    }
    if (given < 9 * 64) return fail(eff_message);
    Negative_Inactive(cal);
    Instrm_Data.Calibration_Read = true;
}

void Read_Calibration_File_VR0(std::string_view file, Calibration_Detector_Type& cal) {
    Empty(cal);
    Init_Err_InstrmData();
    Instrm_Data.Calibration_Read = false;
    const std::string name(LTCX_Text::Trimmed(file));
    std::ifstream in(name, std::ios::binary);
    if (!in) return void(Report(" Problems reading Calibration File: " + name + ", for VR0 Instrument"));
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which becomes 0 here. The size then limits the cell count read
    // from the file: 4000 bytes allow at most 1001 cells, so a wild count cannot cause a huge
    // allocation.
    const long long bytes = std::max<long long>(0, in.tellg());
    in.seekg(0);
    LTCX_Lines::Data_Lines dl(in, name);
    std::string first;
    int ncells = 0;
    bool ok = dl.Get(first);
    if (ok) {
        const std::size_t o = first.find('('), c = first.find(')');
        ok = o != std::string::npos && c != std::string::npos && c > o &&
             LTCX_Lines::Text_List(std::string_view(first).substr(o + 1, c - o - 1)).Next(ncells);
        // Two values per cell, each at least two bytes long.
        ok = ok && ncells >= 1 && ncells <= bytes / 4 + 1;
    }
    if (!ok)
        return void(Report(" Problem reading the number of points of the VR0 detector in calibration file: " + name));
    Dimension(cal, "VR0", ncells, 1, true);
    Instrm_Data.Cell_Order.assign(std::size_t(ncells), 0);
    auto read_values = [&](auto put) {
        // Both lists come from the same dl, which carries its place in the file from one call to
        // the next; positions must be read before efficiencies.
        dl.New_Read();
        for (int k = 1; k <= ncells; ++k) {
            float v = 0;
            if (dl.Next(v) != LTCX_Lines::Data_Lines::Status::ok) return false;
            put(k, v);
        }
        return true;
    };
    if (!read_values([&](int k, float v) { cal.Positions[std::size_t(k - 1)] = v; }))
        return void(Report(" Problem reading cell positions of VR0 detector in calibration file: " + name + dl.Where()));
    if (!read_values([&](int k, float v) { cal.Effic(1, k) = v; }))
        return void(Report(" Problem reading efficiencies of VR0 detector in calibration file: " + name + dl.Where()));
    cal.Cell_Order.assign(std::size_t(ncells), 0);
    // Effic and Active keep the order of the file; the sorting result is handed on through
    // Cell_Order, in cal and in Instrm_Data alike.
    LTCX_Math_General::Sort_R(cal.Positions, ncells, cal.Cell_Order);
    Instrm_Data.Cell_Order = cal.Cell_Order;
    // The record holds the factor that corrects the counts.
    for (int k = 1; k <= ncells; ++k) {
        float& e = cal.Effic(1, k);
        // A factor of 2 becomes an efficiency of 0.5. Zero is switched off here as well as
        // negative values, which also keeps it out of the division; the refused factor stays in
        // Effic unchanged.
        if (e <= 0) Active_At(cal, 1, k) = 0;
        else e = 1.0f / e;
    }
    Instrm_Data.Calibration_Read = true;
}

}  // namespace LTCX_Vintor_Instrm_Data
