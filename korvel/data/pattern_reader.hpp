// The frame that every layout of READ_PATTERN_DATA reads in: the pattern's
// tables and points, the stops that name the file and line, the point limit
// and the run-parameter line. The layouts of their own files are declared
// at the end; each reads one data set of the open data file.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/narrowing.hpp"
#include "patterns/count_floors.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Pattern_Reader {

using LTCX_Lines::Data_Lines;

inline constexpr int Data_Channel = 4, Listing = 7, Rpa_Channel = 2, Summary = 8;
inline constexpr const char* Data_Error = " Error on Intensity file, check your instr parameter! ";

[[noreturn]] inline void Stop(Job_State& job, std::string_view text) {
    STOP_WARNING(job, text, true);
    throw Run_Stop(std::string(text));  // not reached
}

// A fatal read error: the place in the file (`line`, or the line read
// last), then the stop box.
[[noreturn]] inline void Stop_At(Job_State& job, const Data_Lines& in, std::string_view text, int line = 0) {
    WRITE_MESSAGE(job, " => Data file " + in.File() + ", line " + std::to_string(line > 0 ? line : in.Line_Number()));
    Stop(job, text);
}

inline std::string Starts(std::string_view line, std::size_t n) { return std::string(line.substr(0, std::min(n, line.size()))); }
inline std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return line.substr(first - 1, std::min(last, line.size()) - (first - 1));
}

// What the values of a data file may be. A number that reads but that no
// instrument gives is damage, refused at its line: taken in, it would fill
// the step, the limits, the reflections and the listings with nonsense.
//
// Intensities and standard deviations: any size a detector, a sum of
// images or a normalisation to a monitor gives, in any unit. Only a value
// whose square (the variance, the weighted residuals) has no single-precision
// value is refused.
inline constexpr float Count_Bound = LTCX_Narrow::Squarable_Single;

// The unit of a pattern's x values: Uni (0 2theta, 1 time of flight, 2
// energy, 3 Q, 4 S); a neutron time-of-flight job (Job below 0) without one
// has times.
// A count given without its deviation has the variance of a Poisson count;
// a count of zero or below (a measured zero, a background-subtracted dip)
// counts as 1, as a zero count does: never a weight of no size or a weight
// beyond that of every other point.
inline float Count_Variance(float y) { return y > 1.0e-5f ? y : 1.0f; }
// The floors of a point with variance v are parts of its own deviation, so
// that a pattern in another unit of intensity keeps the same points and the
// same variance factor (the unit's square over the unit): an intensity at
// or below 1E-5 of its deviation is none (zero or below, a background
// subtracted past zero), stored as that part, and tells nothing of the
// ratio of variance to counts; the ratio of a weak one divides by at least
// 1E-3 of its deviation. With a deviation of 1 (a count of zero) these are
// the floors 1E-5 and 0.001 of counts. The library's, which the plotters'
// readers share.
using LTCX_Diffraction_Patterns::Count_Floor;
using LTCX_Diffraction_Patterns::Counts_For_Varfac;
using LTCX_Diffraction_Patterns::Variance_Ratio;

inline int X_Unit(const Pattern_Entry& p) { return p.Uni == 0 && p.Job < 0 && p.Job != -4 ? 1 : p.Uni; }
inline constexpr int Time_Of_Flight = 1;

// The x values a unit allows, and their description.
struct X_Bounds {
    float low, high;
    const char* text;
};
inline X_Bounds X_Bounds_Of(int uni) {
    switch (uni) {
        // A pulsed source's frame lasts at most some 100 ms; one second is ten.
        case 1: return {0.0f, 1.0e6f, "a time of flight from 0 to 1E6 microseconds (one second)"};
        // The hardest gamma rays of an energy-dispersive detector.
        case 2: return {0.0f, 1000.0f, "an energy from 0 to 1000 keV"};
        // Down to d = 0.01 angstrom.
        case 3: return {0.0f, 630.0f, "a Q from 0 to 630 reciprocal angstroms (d of 0.01 angstrom)"};
        case 4: return {0.0f, 100.0f, "an S from 0 to 100 reciprocal angstroms (d of 0.01 angstrom)"};
        // 180 degrees is back-scattering; below 0 only a zero shift.
        default: return {-10.0f, 180.0f, "a 2theta from -10 (a zero shift) to 180 degrees"};
    }
}

// The shortest text that reads back as `v`.
inline std::string Value_Text(float v) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

inline bool X_Fits(int uni, float x) {
    const X_Bounds b = X_Bounds_Of(uni);
    return x >= b.low && x <= b.high;
}

// Stops at `line` (or the line read last) when x is beyond what the unit
// allows.
inline void Check_X(Job_State& job, const Data_Lines& in, int uni, float x, int line = 0) {
    if (X_Fits(uni, x)) return;
    const X_Bounds b = X_Bounds_Of(uni);
    const int at = line > 0 ? line : in.Line_Number();
    Stop_At(job, in, " => The x value " + Value_Text(x) + " of the data file " + in.File() + " (line " +
                         std::to_string(at) + ") is no value of the pattern's instrument: it must be " + b.text + " ", at);
}

// Stops at `line` (or the line read last) when an intensity or a standard
// deviation (`what`) is beyond any count.
inline void Check_Count(Job_State& job, const Data_Lines& in, float v, std::string_view what, int line = 0) {
    if (std::fabs(v) < Count_Bound) return;
    const int at = line > 0 ? line : in.Line_Number();
    Stop_At(job, in, " => The " + std::string(what) + " " + Value_Text(v) + " of the data file " + in.File() +
                         " (line " + std::to_string(at) + ") is 1E18 or beyond: its square has no single-precision value ", at);
}

// The listing's note of the points whose intensity, below 1E-5 of its
// deviation (nothing, or a background subtracted past zero), the layout
// stores as that part; each keeps the variance its deviation gives.
inline void Floored_Counts(std::ostream& out, int count) {
    if (count < 1) return;
    out << " => " << count << " intensities of zero or below (or below 1E-5 of their deviation) are stored as"
        << " 1E-5 of their deviation, each keeping the variance its deviation gives\n";
}

// A line of blank-separated values with a decimal comma ("225,2"): read as
// a list it would give two values, and every later value of the file would
// stand one place late. Refused at the line read last.
[[noreturn]] inline void Decimal_Comma_Stop(Job_State& job, const Data_Lines& in) {
    Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                         " writes a decimal comma: the values of a data file are written with a point ");
}

// A step that gives x values increasing from the first: a scan written
// from high to low x (or a step of no size) is refused at the line that
// gives it, which `line` names (or the line read last).
inline void Check_Step(Job_State& job, const Data_Lines& in, float step, int line = 0) {
    if (step > 0.0f && std::isfinite(step)) return;
    const int at = line > 0 ? line : in.Line_Number();
    Stop_At(job, in, " => The step " + Value_Text(step) + " of the data file " + in.File() + " (line " +
                         std::to_string(at) + ") is not positive: the x values of a pattern must increase ", at);
}

// The pattern's view of the point arrays.
struct Points {
    Job_State& job;
    int n;
    std::size_t col() const { return std::size_t(n - 1); }
    float& X(int i) { return job.work.point.TXV(std::size_t(i - 1), col()); }
    float& Y(int i) { return job.work.point.Y(std::size_t(i - 1), col()); }
    float& V(int i) { return job.work.point.VAR(std::size_t(i - 1), col()); }
    float& B(int i) { return job.work.point.BK(std::size_t(i - 1), col()); }
    float& C(int i) { return job.work.point.YC(std::size_t(i - 1), col()); }
    std::int32_t& W(int i) { return job.work.point.IWW(std::size_t(i - 1), col()); }
    std::span<float> Column(Work_Array<float>& a, int count) {
        return std::span<float>(&a(0, col()), std::size_t(std::max(count, 0)));
    }
};

// What every layout reads and sets: the reader state, the pattern's
// tables, the listing and the points.
struct Pattern_Parts {
    Job_State& job;
    int n;
    Data_Reader_State& st;
    Data_Pattern& dp;
    Pattern_Entry& pe;
    Setup_Pattern& sp;
    std::ostream& out;
    Points pt;
    // Whether the pattern's file is read by no other pattern of the run, so
    // that what follows its data cannot be another data set.
    bool last_set = true;
    Pattern_Parts(Job_State& j, int p)
        : job(j), n(p), st(j.data.reader), dp(j.data.pattern[std::size_t(p - 1)]),
          pe(j.patt.pattern[std::size_t(p - 1)]), sp(j.setup.pattern[std::size_t(p - 1)]),
          out(j.run.Out(Listing)), pt{j, p} {}
};

// Check_Count on the intensities of points first..last, and on their
// deviations (held in VAR) with `deviations`, at the line read last.
inline void Check_Points(Pattern_Parts& f, const Data_Lines& in, int first, int last, bool deviations = false) {
    for (int i = first; i <= last; ++i) {
        Check_Count(f.job, in, f.pt.Y(i), "intensity");
        if (deviations) Check_Count(f.job, in, f.pt.V(i), "standard deviation");
    }
}

// The point limit: when `count` exceeds MaxPOINT, the two messages and the
// stop `stop_text`. The count is cleared first, so a stopped pattern never
// claims more points than its arrays hold.
inline void Point_Check(Job_State& job, const Data_Lines& in, int& npts, std::string_view stop_text = " Too many points ") {
    const int maxp = job.dims.MaxPOINT;
    const int count = npts;
    if (count <= maxp) return;
    npts = 0;
    // Counts beyond their five columns are widened, never run into the text
    // or shown as asterisks.
    using LTCX_Format::Fmt_I_Wide;
    std::ostream& out = job.run.Out(Listing);
    out << " => Program can handle" << Fmt_I_Wide(maxp, 5) << " points, \n"
        << std::string(22, ' ') << Fmt_I_Wide(count, 5) << " points were input\n";
    WRITE_MESSAGE(job, " => Program can handle" + Fmt_I_Wide(maxp, 5) + " points, " + Fmt_I_Wide(count, 5) +
                           " points were input");
    WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPOINT);
    Stop_At(job, in, stop_text);
}
// The stop of the separate readers (UXD, GSAS, XRDML, UDF, CSV, JCP).
inline constexpr const char* Reader_Limit = " Too many points";

// A data block that ended before its count (`expected`, or none when
// negative): the points read are kept, and the place where the data
// stopped is reported.
inline void Early_End(Job_State& job, const Data_Lines& in, int read, int expected) {
    WRITE_MESSAGE(job, " => The data of " + in.File() + " stop after line " + std::to_string(in.Line_Number()) + ": " +
                           std::to_string(read) + (expected >= 0 ? " of " + std::to_string(expected) : std::string()) +
                           " points read");
}

// A reader's own message, then " Program interrupted" with the place.
[[noreturn]] inline void Interrupted(Job_State& job, const Data_Lines& in, std::string_view text) {
    WRITE_MESSAGE(job, text);
    Stop_At(job, in, " Program interrupted");
}

inline void Datt_Line(Job_State& job, int numor, int setnum, float tsamp) {
    if (job.kvc.Rpa < 1) return;
    using LTCX_Format::Fmt_F;
    using LTCX_Format::Fmt_I;
    job.run.Out(Rpa_Channel) << "DATT " << Fmt_I(numor, 8) << Fmt_I(setnum, 4) << Fmt_F(tsamp, 12, 2) << '\n';
}

// Free-format values across lines, from the next line on.
template <class T>
bool Read_List(Data_Lines& in, std::span<T> values) {
    in.New_Read();
    for (T& v : values)
        if (in.Next(v) != Data_Lines::Status::ok) return false;
    return true;
}

// A count read as a real; one beyond any count is the data-error stop.
inline int Count_Of(Job_State& job, const Data_Lines& in, float v) {
    if (!(v > -1.0e9f && v < 1.0e9f)) Stop_At(job, in, Data_Error);
    return int(v);
}

// The data-error stop unless `ok`.
inline void Need(Job_State& job, const Data_Lines& in, bool ok) {
    if (!ok) Stop_At(job, in, Data_Error);
}

// THMIN, STEP and THMAX of a pattern with NPTS = int((THMAX - THMIN) /
// STEP + 1.5) and the point limit; the data-error stop for a step that
// gives no count.
inline void Range_And_Points(Pattern_Parts& f, const Data_Lines& in, const float r[3]) {
    Check_Step(f.job, in, r[1]);
    Check_X(f.job, in, X_Unit(f.pe), r[0]);
    Check_X(f.job, in, X_Unit(f.pe), r[2]);
    f.pe.Thmin = r[0];
    f.pe.Step = r[1];
    f.pe.Thmax = r[2];
    const float v = (r[2] - r[0]) / r[1] + 1.5f;
    if (!(r[1] != 0.0f) || !(v >= 1.0f && v < 2.0e9f)) Stop_At(f.job, in, Data_Error);
    f.sp.NPTS = int(v);
    Point_Check(f.job, in, f.sp.NPTS);
}

// The temperature after "TSAMP" in a heading line, none without the key.
// A value that does not read gives 0, as the formats have it; one written
// as a number with no single-precision value is damage, refused at its line.
inline std::optional<float> Tsamp_Of(Job_State& job, const Data_Lines& in, std::string_view line) {
    const std::size_t at = line.find("TSAMP");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(at + 5);
    LTCX_Lines::Text_List list(rest);
    float t = 0.0f;
    if (list.Next(t)) return t;
    const std::size_t first = rest.find_first_not_of(" \t,");
    const std::string_view word = first == std::string_view::npos ? std::string_view{} : rest.substr(first);
    if (!LTCX_Lines::Unfit_Single(word.substr(0, word.find_first_of(" \t,"))).empty())
        Stop_At(job, in, " => The temperature after TSAMP in " + in.File() + " is no finite number ");
    return 0.0f;
}

inline bool Begins(std::string_view line, std::string_view key) { return line.substr(0, key.size()) == key; }
// A text without its leading and trailing blanks, tabs and returns.
inline std::string_view Trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") + 1 - a);
}

// TXV(i) = THMIN + (i - 1) STEP over the pattern's points.
inline void Constant_Step_X(Job_State& job, int n) {
    const Pattern_Entry& pe = job.patt.pattern[std::size_t(n - 1)];
    Points pt{job, n};
    for (int i = 1; i <= job.setup.pattern[std::size_t(n - 1)].NPTS; ++i) pt.X(i) = pe.Thmin + float(i - 1) * pe.Step;
}

// Fixed-column fields of a record (columns from 0, `width` wide; columns
// beyond the record read as blanks, a blank field as 0). A real without a
// point gets `decimals` implied decimals. False when the field holds no
// number of its kind.
bool Real_Field(std::string_view record, std::size_t column, std::size_t width, int decimals, float& v);
bool Int_Field(std::string_view record, std::size_t column, std::size_t width, int& v);

// The free-format value of a text (its first word); false when there is none.
bool Free_Value(std::string_view text, float& v);
bool Free_Value(std::string_view text, int& v);

// A record that cannot be read, at the line just read: the end of the data
// when it is the format's own end (`ends`) or when no later record reads
// by `reads` (a trailer, a blank tail), and the reading stops there with the
// record stepped back over, so the next reader reads it again. Followed by a
// record that reads it is a damaged one, and the run stops at its line:
// ending there would drop the rest of the data unseen.
//
// A blank line is such a record: read by its fixed fields it would be a
// record of zeros, and every later value would stand one record late.
inline bool Blank(std::string_view record) { return record.find_first_not_of(" \t\r") == std::string_view::npos; }
template <class Reads, class Ends>
void End_Or_Damaged(Job_State& job, Data_Lines& in, std::string_view record, Reads reads, Ends ends) {
    const int line = in.Line_Number();
    if (!ends(record) && LTCX_Lines::Data_Follow(in.Stream(), reads, ends))
        Stop_At(job, in, (Blank(record) ? " => Blank line " + std::to_string(line) + " among the data of the data file "
                                        : " => Unreadable record in line " + std::to_string(line) + " of the data file ") +
                             in.File() + ", with data after it ");
    in.Back();
}
inline bool No_End_Mark(std::string_view) { return false; }
inline bool Not_Blank(std::string_view l) { return !Blank(l); }

// The next record of a block of fixed records: false at the end of the
// file, and at a blank line with nothing after it; a blank line with more
// lines after it is refused at its line (End_Or_Damaged).
inline bool Get_Record(Job_State& job, Data_Lines& in, std::string& record) {
    if (!in.Get(record)) return false;
    if (!Blank(record)) return true;
    End_Or_Damaged(job, in, record, Not_Blank, No_End_Mark);
    return false;
}

// Positions must increase: every later step of the run (limits,
// reflections, the spline) needs them so. Point k at `line` against the
// point before it at `before_line`; either of the two lines may be the
// wrong one. `what` names the values ("x values", "times of flight").
inline void Check_Increasing(Job_State& job, const Data_Lines& in, int k, float before, int before_line, float x,
                             std::string_view what = "x values") {
    if (k < 2 || x > before) return;
    Stop_At(job, in, " => The " + std::string(what) + " of the data file " + in.File() + " do not increase (point " +
                         std::to_string(k) + "): " + Value_Text(before) + " in line " + std::to_string(before_line) +
                         ", then " + Value_Text(x) + " ");
}

// Whether a line starts with a number: the surplus test of the layouts
// whose records are numbers in free format.
inline bool Starts_With_Number(std::string_view line) {
    float v = 0.0f;
    return LTCX_Lines::Text_List(line).Next(v);
}

// After the `declared` points of a heading (`key` names its count) the data
// end. A later line that reads as data (`reads`) is damage, refused at its
// line: the pattern would lose it unseen. The search runs to the end of the
// file, passing over blank lines and the text a format allows after its
// data, or to a line that `ends` the data (the next bank, a closing
// keyword), which is stepped back over for the next reader. A set that a
// later pattern reads on from (`searched` false) is followed by the next
// set's heading, which reads as numbers: it is not searched.
template <class Reads, class Ends>
void No_Surplus(Job_State& job, Data_Lines& in, int declared, std::string_view key, bool searched, Reads reads, Ends ends) {
    if (!searched) return;
    std::string line;
    while (in.Get(line)) {
        if (ends(std::string_view(line))) {
            in.Back();
            return;
        }
        if (!Blank(line) && reads(std::string_view(line)))
            Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                                 " holds data beyond the " + std::to_string(declared) + " points of its " +
                                 std::string(key) + " ");
    }
}

inline void No_Check(int, int) {}

// The columns of a fixed-column record of groups (a point's fields):
// `width` columns a group, `per_record` groups a record, and the last field
// of a group, which every group holds, starting `last_field` columns into
// it. `count_key` names what declares the number of points.
struct Record_Layout {
    int width, per_record, last_field;
    std::string_view count_key;
};

// A tab in a record of fixed columns: a tab stands for a number of
// columns no reader can know, and every later field of the record would be
// read from the wrong columns. Refused at the line read last.
inline void No_Tab(Job_State& job, const Data_Lines& in, std::string_view record) {
    if (record.find('\t') == std::string_view::npos) return;
    Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                         " holds a tab: its values stand in fixed columns ");
}

// Whether a record ends (its last character that is not blank, nor the
// closing "," or "/" of a last record) before `column` (from 0): the field
// there is missing.
inline bool Ends_Before(std::string_view record, std::size_t column) {
    const std::size_t last = record.find_last_not_of(" \t\r,/");
    return last == std::string_view::npos || last < column;
}

// Whether a record ends before the last field of its `groups`-th group: a
// record cut short, whose missing fields would read as blanks, zeros.
inline bool Cut_Short(std::string_view record, const Record_Layout& l, int groups) {
    return Ends_Before(record, std::size_t((groups - 1) * l.width + l.last_field));
}

// The stop of a record that ends before the field of point `point`.
[[noreturn]] inline void Record_Cut_Short(Job_State& job, const Data_Lines& in, int point) {
    Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                         " is cut short: it ends before the value of point " + std::to_string(point) + " ");
}

// Whether the room of the groups after the first `groups` of a record holds
// a number other than 0: data beyond the declared count. Zeros pad a last
// record; other words (a closing "/") are no values.
inline bool Holds_Surplus(std::string_view record, const Record_Layout& l, int groups) {
    const std::size_t from = std::size_t(groups * l.width), to = std::size_t(l.per_record * l.width);
    if (from >= record.size()) return false;
    const std::string_view room = record.substr(from, std::min(to, record.size()) - from);
    std::size_t p = 0;
    while (p < room.size()) {
        while (p < room.size() && (LTCX_Lines::Is_List_Separator(room[p]) || room[p] == '/')) ++p;
        const std::size_t start = p;
        while (p < room.size() && !LTCX_Lines::Is_List_Separator(room[p]) && room[p] != '/') ++p;
        float v = 0.0f;
        if (p > start && LTCX_Lines::List_Value(room.substr(start, p - start), v) && v != 0.0f) return true;
    }
    return false;
}

// The stops of a fixed record that holds its first `groups` groups (the
// points first..first+groups-1) when it is cut short, and, when it is the
// last of the `count` declared points, when it holds data beyond them. At
// the line read last.
inline void Check_Record(Job_State& job, const Data_Lines& in, std::string_view record, const Record_Layout& l,
                         int first, int groups, int count) {
    if (Cut_Short(record, l, groups)) Record_Cut_Short(job, in, first + groups - 1);
    if (first + groups - 1 == count && groups < l.per_record && Holds_Surplus(record, l, groups))
        Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                             " holds data beyond the " + std::to_string(count) + " points of its " +
                             std::string(l.count_key) + " ");
}

// Reads up to `count` groups of fields, `layout.per_record` groups to a
// record; take(record, g, k) reads group g of the record into point k (from
// 1). Returns the points read from whole records. The end of the file ends
// the reading, and so does a record that cannot be read when it is the end
// of the data (see End_Or_Damaged; a later record is tried into the points
// the failed one would have filled, which are not counted). A record cut
// short, and a last record with data beyond the count, are refused at their
// line (Check_Record). check(first, last) sees the points of each record
// read while the record is the line read last, so a value it refuses is
// refused at its line.
template <class Take, class Ends = bool (*)(std::string_view), class Check = void (*)(int, int)>
int Read_Groups(Job_State& job, Data_Lines& in, int count, const Record_Layout& layout, Take take,
                Ends ends = No_End_Mark, Check check = No_Check) {
    std::string record;
    int done = 0;
    while (done < count) {
        if (!in.Get(record)) return done;
        No_Tab(job, in, record);
        const int here = std::min(layout.per_record, count - done);
        const auto reads = [&](std::string_view r) {
            if (Blank(r)) return false;
            for (int g = 0; g < here; ++g)
                if (!take(r, g, done + g + 1)) return false;
            return true;
        };
        if (!reads(record)) {
            End_Or_Damaged(job, in, record, reads, ends);
            return done;
        }
        Check_Record(job, in, record, layout, done + 1, here, count);
        check(done + 1, done + here);
        done += here;
    }
    return done;
}

// ---- the layouts of their own files --------------------------------------------

void READ_CELL_COUNT_DATA(Pattern_Parts& f, Data_Lines& in);     // INSTR 1, 3, 6
void READ_FIXED_COLUMN_DATA(Pattern_Parts& f, Data_Lines& in);   // INSTR 2, 4, -4, 7
void READ_MULTIBANK_TOF_DATA(Pattern_Parts& f, Data_Lines& in);  // INSTR 14, -14
void READ_UXD_DATA(Pattern_Parts& f, Data_Lines& in);            // INSTR 9
void READ_GSAS_DATA(Pattern_Parts& f, Data_Lines& in);           // INSTR 12
void READ_XRDML_DATA(Pattern_Parts& f, Data_Lines& in);          // INSTR 13
void READ_UDF_DATA(Pattern_Parts& f, Data_Lines& in);
void READ_CSV_DATA(Pattern_Parts& f, Data_Lines& in);
void READ_JCP_DATA(Pattern_Parts& f, Data_Lines& in);

// The number of blank-separated fields of a text (at least 1).
int COUNT_FIELDS(std::string_view text);

}  // namespace Korvel::Pattern_Reader
