// The observed pattern of one pattern slot from its data file: the common
// opening and closing steps of every format, and the formats with free x
// values (INSTR 10) and with a constant step and a free-format heading
// (INSTR 0, 5, 8, +-11).
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "data/data.hpp"
#include "data/pattern_reader.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/interpolation.hpp"
#include "math/narrowing.hpp"
#include "math/string_utilities.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "single_crystal/profile_agreement.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/free_numbers.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/pending.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Lines::Data_Lines;

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

using namespace Pattern_Reader;

// Three numbers of a data line (x, y, sigma; missing ones 0) and how many
// of the three the line holds. False when the line holds a field that is no
// number.
bool Fast_Triplet(std::string_view line, float& x, float& y, float& s, int& fields) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    std::size_t p = 0;
    fields = 0;
    for (int f = 0; f < 3; ++f) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == ',')) ++p;
        if (p >= line.size()) break;
        ++fields;
        std::size_t e = p;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',') ++e;
        // An E exponent only: a D goes the line reader's way.
        if (!LTCX_Number_Words::Read_Real(line.substr(p, e - p), v[f], LTCX_Number_Words::Exponents::E))
            return false;
        p = e;
    }
    x = v[0];
    y = v[1];
    s = v[2];
    return true;
}

// Whether one of the first three fields is a number beyond the range of the
// reals (1.0e40), or an infinity or a not-a-number: no other reader of the
// line would say why it fails.
bool Beyond_The_Reals(std::string_view line) {
    std::size_t p = 0;
    for (int f = 0; f < 3; ++f) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == ',')) ++p;
        if (p >= line.size()) return false;
        std::size_t e = p;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',') ++e;
        double d = 0.0;
        const std::string_view word = line.substr(p, e - p);
        if (LTCX_Number_Words::Is_Not_Finite_Word(word)) return true;
        if (LTCX_Number_Words::Is_Real(word) && (!LTCX_Number_Words::Read_Real(word, d) || !LTCX_Narrow::Fits<float>(d)))
            return true;
        p = e;
    }
    return false;
}

// The count of fields of a line when every one is a finite number, else 0.
int Number_Fields(std::string_view line) {
    int count = 0;
    std::size_t p = 0;
    for (;;) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == ',' || line[p] == '\r')) ++p;
        if (p >= line.size()) return count;
        std::size_t e = p;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != ',' && line[e] != '\r') ++e;
        float v = 0.0f;
        if (!LTCX_Lines::List_Value(line.substr(p, e - p), v)) return 0;
        ++count;
        p = e;
    }
}

// Counts (or their deviations, `what`) of a constant-step layout, from the
// next line on: a value that is no finite number, or beyond any count, is
// refused at its line, a file that ends first is the data-error stop. A
// line with a decimal comma, and a last line with values beyond the count
// (`key` names what declares it), are refused at their line.
void Read_Counts(Job_State& job, Data_Lines& in, std::span<float> values, std::string_view key,
                 std::string_view what = "intensity") {
    in.New_Read();
    int line = in.Line_Number();
    for (float& v : values) {
        const Data_Lines::Status s = in.Next(v);
        if (in.Line_Number() != line) {
            line = in.Line_Number();
            if (LTCX_Lines::Decimal_Comma(in.Read_Line_Text())) Decimal_Comma_Stop(job, in);
        }
        if (s == Data_Lines::Status::bad_number)
            Stop_At(job, in, " => A count of the data file is not a finite number (or no number at all) ");
        Need(job, in, s == Data_Lines::Status::ok);
        Check_Count(job, in, v, what);
    }
    if (Starts_With_Number(in.Rest_Of_Line()))
        Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                             " holds data beyond the " + std::to_string(values.size()) + " points of its " +
                             std::string(key) + " ");
}

bool Comment_Or_Blank(std::string_view line) {
    const std::size_t p = line.find_first_not_of(" \t");
    return p == std::string_view::npos || line[0] == '!' || line[0] == '#';
}

// The line reader's failure: its report, then " Program interrupted".
// The place comes first: the report names neither file nor line.
[[noreturn]] void Line_Reader_Stop(Job_State& job, const Data_Lines& in) {
    using LTCX_String_Utilities::FindFMT_State;
    WRITE_MESSAGE(job, " Error reading a profile DATA file:");
    for (int j = 0; j < std::min(FindFMT_State.report_count, 3); ++j)
        WRITE_MESSAGE(job, Trimmed(FindFMT_State.report[std::size_t(j)]));
    Stop_At(job, in, " Program interrupted");
}

// ---- INSTR 10: x, y, sigma ----------------------------------------------------------

// The values of an XYDATA INTER line that no pattern can have, refused at
// the line: factors that are no finite number or beyond any count, a mode
// of no interpolation the layout knows, and for interpolation a step of no
// size or wider than every range of the unit's x values.
void Check_Inter_Line(Job_State& job, const Data_Lines& in, int unit, float fac_x, float fac_y, int mode, float step) {
    const auto refuse = [&](const std::string& what) {
        Stop_At(job, in, " => The INTER line of the data file " + in.File() + " (line " +
                             std::to_string(in.Line_Number()) + ") " + what + " ");
    };
    for (const float fac : {fac_x, fac_y})
        if (!(fac < Count_Bound)) refuse("gives the factor " + Value_Text(fac) + ": no factor of a pattern's values");
    if (mode < 0 || mode > 2) refuse("gives the interpolation mode " + std::to_string(mode) + ": it must be 0, 1 or 2");
    if (mode == 0) return;
    const X_Bounds b = X_Bounds_Of(unit);
    if (!(step >= std::numeric_limits<float>::min() && step < b.high - b.low))
        refuse("gives the interpolation step " + Value_Text(step) + ": it must be positive and within " + b.text);
}

void Read_XY_Sigma(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    const int n = f.n;
    f.st.FAC_X = f.st.FAC_Y = 1.0f;
    int mode = 0, inter_line = 0;
    float stepint = 0.0f;
    std::string line;
    auto get = [&](std::string& l) {
        if (!in.Get(l)) Stop_At(job, in, " => End of file in the heading of the data file ");
        if (l.size() > 132) l.resize(132);
    };
    in.Line() = 0;
    get(line);
    f.sp.CONST_STEP = 0;
    // Without the heading the first six lines are comments; those that read
    // as data lines are counted once the data's columns are known.
    std::array<int, 6> comment_fields{};
    const bool plain = Starts(line, 6) != "XYDATA";
    if (plain) {
        f.out << " -> No recognizable heading in input data file X,Y,sigma\n"
            << "    First 6 lines are considered as COMMENTS (except for TSAMP keyword)\n"
            << " -> COMMENT: " << line << '\n';
        comment_fields[0] = Number_Fields(line);
        for (int j = 0; j < 5; ++j) {
            get(line);
            comment_fields[std::size_t(j + 1)] = Number_Fields(line);
            if (const auto t = Tsamp_Of(job, in, line)) f.dp.TSAMP = *t;
            f.out << " -> COMMENT: " << line << '\n';
        }
    } else {
        f.out << " => Heading of input data file X,Y,sigma\n\n";
        for (int j = 0; j < 5; ++j) {
            get(line);
            f.out << " -> " << line << '\n';
            if (Starts(line, 5) == "INTER") {
                std::string text = line, format(LTCX_String_Utilities::FindFMT_Format_Length, ' ');
                LTCX_String_Utilities::Init_FindFMT(in.Line() - 1);
                std::string key, error;
                float fx = 1.0f, fy = 1.0f;
                int iinter = 0;
                // A value that does not read (a mode of 2^31, a word) is said
                // with the file and the line, as the values beyond a pattern's.
                if (LTCX_String_Utilities::FindFMT(nullptr, text, "5ffif", format) != 0 ||
                    !LTCX_Format::Read_Formatted(text, Trimmed(format), error, key, fx, fy, iinter, stepint))
                    Stop_At(job, in, " => The INTER line of the data file " + in.File() + " (line " +
                                         std::to_string(in.Line_Number()) +
                                         ") does not read: INTER, the x and y factors, a whole interpolation mode "
                                         "and its step are expected: " +
                                         std::string(Trimmed(line)) + " ");
                f.st.FAC_X = fx <= 0.0f ? 1.0f : fx;
                f.st.FAC_Y = fy <= 0.0f ? 1.0f : fy;
                mode = iinter;
                inter_line = in.Line_Number();
                Check_Inter_Line(job, in, X_Unit(f.pe), f.st.FAC_X, f.st.FAC_Y, mode, stepint);
                // A refinement that fails on values multiplied so (counts
                // times 2^31 from a scale fitted to the file's own) names
                // the line that multiplied them.
                if (f.st.FAC_X != 1.0f || f.st.FAC_Y != 1.0f)
                    job.kvc_places.Note_Data_Detail(in.File(), "its INTER line " + std::to_string(inter_line) +
                                                                   " multiplies x by " + Value_Text(f.st.FAC_X) +
                                                                   " and the counts by " + Value_Text(f.st.FAC_Y));
                // Written whole: a factor of 1E9 fills no field with asterisks,
                // one of 1E-6 is not written as zero.
                const auto factor = [](float v) {
                    return v < 0.5e-5f ? " " + Value_Text(v) : Fmt_F_Wide(v, 10, 5);
                };
                f.out << " -> Input X-values multiplied internally by " << factor(f.st.FAC_X) << '\n'
                    << " -> Input Y & Sigma-values multiplied internally by " << factor(f.st.FAC_Y) << '\n';
            } else if (Starts(line, 4) == "TEMP") {
                float t = 0.0f;
                if (!Read_Free(Columns(line, 5, 80), std::span<float>(&t, 1)))
                    Stop_At(job, in, " => Unreadable temperature on the TEMP line ");
                f.dp.TSAMP = t;
                f.st.SETNUM = 1;
                f.dp.NUMOR = 1;
                Datt_Line(job, 1, 1, t);
            }
        }
        // Passed over up to the first line that starts with two numbers. A
        // line of nothing but the characters of numbers is no title: it is
        // the first point damaged (two numbers run together, "8.000289.0"),
        // which passed over would leave the pattern a point short.
        for (;;) {
            get(line);
            const std::string_view t = Trimmed(std::string_view(line).substr(std::min(line.find_first_not_of(' '), line.size())));
            float two[2];
            if (t != "!" && t != "#" && Read_Free(t, std::span<float>(two, 2))) break;
            if (LTCX_Lines::Only_Number_Characters(t))
                Stop_At(job, in, " => The data line does not read as numbers (x, y, sigma): " + std::string(t) + " ");
        }
        in.Back();
    }
    if (mode == 1)
        f.out << " -> Internal interpolation for constant STEP =" << Fmt_F(stepint, 9, 5) << '\n';
    else if (mode == 2)
        f.out << " -> XY-DATA are supplied with constant STEP =" << Fmt_F(stepint, 9, 5) << '\n';
    if (mode == 1 || mode == 2) f.sp.CONST_STEP = 1;

    const Irf_Entry& irf = job.irf.pattern[std::size_t(n - 1)];
    const int maxp = job.dims.MaxPOINT;
    f.dp.VARFAC = 0.0f;
    double S = 0.0, D = 0.0;
    int kept = 0, data_lines = 0, last_line = 0, floored = 0, columns = 0, counted = 0, first_data_line = 0;
    // A value of a data line that is one of the instrument's only before the
    // INTER line's factor multiplies it: the factor is refused at its line.
    const auto Scaled_Check = [&](float v, int unit, std::string_view what, float factor) {
        const float scaled = factor * v;
        // A factor that takes a value below the smallest float of full
        // precision leaves the pattern no values (a deviation, none of its
        // weight): refused at the data line, as a value beyond the range is.
        const bool deviation = what == "standard deviation";
        const float tiniest = std::numeric_limits<float>::min();
        const auto full = [&](float a) { return deviation ? double(a) * double(a) >= tiniest : std::fabs(a) >= tiniest; };
        if (inter_line != 0 && full(v) && std::isfinite(scaled) && !full(scaled))
            Stop_At(job, in, " => The " + std::string(what) + " " + Value_Text(v) + " of line " +
                                 std::to_string(in.Line_Number()) + " of the data file " + in.File() +
                                 " times the factor " + Value_Text(factor) + " of its INTER line (line " +
                                 std::to_string(inter_line) + ") is " + Value_Text(scaled) + ": " +
                                 (deviation ? "its square (the variance) has" : "it has") +
                                 " no single-precision value of full precision (1.2E-38 or more) ");
        const bool fits_raw = unit >= 0 ? X_Fits(unit, v) : std::fabs(v) < Count_Bound;
        const bool fits = unit >= 0 ? X_Fits(unit, scaled) : std::fabs(scaled) < Count_Bound;
        if (fits || !fits_raw || inter_line == 0) {
            if (unit >= 0) Check_X(job, in, unit, scaled);
            else Check_Count(job, in, scaled, what);
            return;
        }
        Stop_At(job, in, " => The " + std::string(what) + " " + Value_Text(v) + " of line " +
                             std::to_string(in.Line_Number()) + " of the data file " + in.File() + " times the factor " +
                             Value_Text(factor) + " of its INTER line (line " + std::to_string(inter_line) + ") is " +
                             Value_Text(scaled) + ": " +
                             (unit >= 0 ? "no value of the pattern's instrument" : "beyond any count (1E18)") + " ",
                inter_line);
    };
    std::string format(LTCX_String_Utilities::FindFMT_Format_Length, ' ');
    while (in.Get(line)) {
        if (Comment_Or_Blank(line)) continue;
        if (plain && data_lines == 0) {
            const int columns = Number_Fields(line);
            const int like_data = int(std::count(comment_fields.begin(), comment_fields.end(), columns));
            if (columns > 0 && like_data > 0) {
                const std::string note = " => W A R N I N G: no XYDATA heading in " + in.File() +
                                         ": its first 6 lines were taken as comments, and " +
                                         std::to_string(like_data) + " of them read as data lines of" +
                                         Fmt_I(columns, 2) + " columns (not in the pattern)";
                f.out << note << '\n';
                WRITE_MESSAGE(job, note);
            }
        }
        if (++data_lines > maxp) {
            // Counts the rest, so the message gives the true number of points.
            int total = data_lines;
            while (in.Get(line))
                if (!Comment_Or_Blank(line)) ++total;
            Point_Check(job, in, total);
        }
        if (LTCX_Lines::Decimal_Comma(line)) Decimal_Comma_Stop(job, in);
        float x, y, s;
        int fields = 0;
        if (!Fast_Triplet(line, x, y, s, fields)) {
            if (Beyond_The_Reals(line)) Stop_At(job, in, " => A value of the data line is not a finite number ");
            LTCX_String_Utilities::Init_FindFMT(in.Line() - 1);
            std::string text = line, error;
            if (LTCX_String_Utilities::FindFMT(nullptr, text, "fff", format) != 0 ||
                !LTCX_Format::Read_Formatted(text, Trimmed(format), error, x, y, s))
                Line_Reader_Stop(job, in);
            fields = std::min(Number_Fields(line), 3);
        }
        // No step, profile or weight can be made of these.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(s))
            Stop_At(job, in, " => A value of the data line is not a finite number ");
        if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) continue;
        // The deviation may be left out of every line, the intensity of
        // none: a line cut short would enter the fit as a point of no counts,
        // or of no deviation, at full weight.
        if (fields < 2) Stop_At(job, in, " => A data line holds an x value but no intensity ");
        if (columns == 0) columns = fields, first_data_line = in.Line_Number();
        if (fields < columns)
            Stop_At(job, in, " => Line " + std::to_string(in.Line_Number()) + " of the data file " + in.File() + " holds " +
                                 std::to_string(fields) + " values where its data lines hold " + std::to_string(columns) +
                                 " (x, y, sigma): a line cut short ");
        // The first point sets the columns: when it was the one cut short
        // (its x left out, its counts read as x), the lines after it hold more.
        if (fields > columns)
            Stop_At(job, in, " => Line " + std::to_string(first_data_line) + " of the data file " + in.File() + " holds " +
                                 std::to_string(columns) + " values where its data lines hold " + std::to_string(fields) +
                                 " (x, y, sigma): a line cut short ",
                    first_data_line);
        Scaled_Check(x, X_Unit(f.pe), "x value", f.st.FAC_X);
        Scaled_Check(y, -1, "intensity", f.st.FAC_Y);
        Scaled_Check(s, -1, "standard deviation", f.st.FAC_Y);
        if ((irf.TOF_Min_i > 1.0f && x < irf.TOF_Min_i) || (irf.TOF_Max_i > 1.0f && x > irf.TOF_Max_i)) continue;
        const int k = ++kept;
        f.pt.X(k) = f.st.FAC_X * x;
        // Every step of the run (limits, reflections, the spline) needs x
        // increasing; either of the two lines may be the wrong one.
        if (k > 1) Check_Increasing(job, in, k, f.pt.X(k - 1), last_line, f.pt.X(k));
        last_line = in.Line_Number();
        float v = (f.st.FAC_Y * s) * (f.st.FAC_Y * s);
        S += v;
        float yp = f.st.FAC_Y * y;
        // A deviation of any size keeps its own, so data on any scale keep
        // their weights. A count of zero or below keeps the weight its
        // deviation gives (a weight of 1 would make it the strongest point of
        // the pattern); it tells nothing of the ratio of variance to counts.
        // A line without its deviation (0 among lines with deviations) is
        // marked, and given the variance of its count once the unit of the
        // pattern's counts (VARFAC) is known.
        if (k > 1) D += f.pt.X(k) - f.pt.X(k - 1);
        if (!(v > 0.0f)) {
            f.pt.Y(k) = yp;
            f.pt.V(k) = 0.0f;
            continue;
        }
        if (!Counts_For_Varfac(yp, v)) yp = Count_Floor(v), ++floored;
        else f.dp.VARFAC += float(Variance_Ratio(v, yp)), ++counted;
        f.pt.Y(k) = yp;
        f.pt.V(k) = v;
    }
    // A step needs two points.
    if (kept < 2)
        Stop(job, " => The data file " + in.File() + " holds " + std::to_string(kept) +
                      " usable point(s): at least two are needed ");
    const int np = kept;
    f.pe.Thmin = f.pt.X(1);
    f.pe.Thmax = f.pt.X(np);
    // No deviation at all in the file: the counts are their variances.
    // Otherwise a line without its deviation has the variance of its count
    // in the pattern's unit u = VARFAC (u |y|, at least that of one count,
    // u^2): a variance of 1 would be no weight in a small unit and all the
    // weight in a large one.
    if (S == 0.0) {
        f.dp.VARFAC = 1.0f;
        for (int i = 1; i <= np; ++i) {
            if (!Counts_For_Varfac(f.pt.Y(i), 1.0f)) f.pt.Y(i) = Count_Floor(1.0f), ++floored;
            f.pt.V(i) = Count_Variance(f.pt.Y(i));
        }
    } else {
        f.dp.VARFAC = counted > 0 ? f.dp.VARFAC / float(counted) : 1.0f;
        const float u = std::isfinite(f.dp.VARFAC * f.dp.VARFAC) && f.dp.VARFAC > 0.0f ? f.dp.VARFAC : 1.0f;
        for (int i = 1; i <= np; ++i) {
            if (f.pt.V(i) > 0.0f) continue;
            f.pt.V(i) = std::max(u * std::fabs(f.pt.Y(i)), u * u);
            if (!(f.pt.V(i) > 0.0f)) f.pt.V(i) = 1.0f;
            if (!Counts_For_Varfac(f.pt.Y(i), f.pt.V(i))) f.pt.Y(i) = Count_Floor(f.pt.V(i)), ++floored;
        }
    }
    Floored_Counts(f.out, floored);
    if (mode != 1 && mode != 2) {
        f.sp.NPTS = np;
        f.pe.Step = float(D / double(np - 1));
        return;
    }
    f.pe.Step = stepint;
    const float count = (f.pt.X(np) - f.pe.Thmin) / stepint + 1.05f;
    // The step is the INTER line's: a count beyond every limit is refused there.
    if (!(count <= float(job.dims.MaxPOINT)) && !(count < 1.0e9f))
        Stop_At(job, in, " => The interpolation step " + Value_Text(stepint) + " of the INTER line of the data file " +
                             in.File() + " (line " + std::to_string(inter_line) + ") gives more than 1E9 points from " +
                             Value_Text(f.pe.Thmin) + " to " + Value_Text(f.pt.X(np)) + " ", inter_line);
    int ni = Count_Of(job, in, count);
    Point_Check(job, in, ni);
    f.sp.NPTS = ni;
    // Natural cubic splines of Y and VAR, evaluated at the constant step; BK
    // holds the second derivatives and YC the new values meanwhile.
    auto x = f.pt.Column(job.work.point.TXV, np);
    auto bk = f.pt.Column(job.work.point.BK, np);
    auto yc = f.pt.Column(job.work.point.YC, std::max(ni, np));
    auto resample = [&](Work_Array<float>& a, float floor) {
        auto col = f.pt.Column(a, std::max(ni, np));
        LTCX_Math_General::Spline(x, col.first(std::size_t(np)), np, 9.9e32f, 9.9e32f, bk);
        for (int j = 1; j <= ni; ++j) {
            float v = 0.0f;
            LTCX_Math_General::Splint(x, col.first(std::size_t(np)), bk, np, f.pe.Thmin + float(j - 1) * f.pe.Step, v);
            yc[std::size_t(j - 1)] = std::max(floor, v);
        }
        for (int j = 1; j <= ni; ++j) {
            col[std::size_t(j - 1)] = yc[std::size_t(j - 1)];
            yc[std::size_t(j - 1)] = 0.0f;
        }
        std::fill(bk.begin(), bk.end(), 0.0f);
    };
    // Intensities keep the floor of the points read, so normalised data
    // survive; variances keep theirs (the variance of one count), or the
    // smallest read when the data are in a smaller unit.
    float var_floor = 1.0f;
    for (int i = 1; i <= np; ++i)
        if (f.pt.V(i) > 0.0f) var_floor = std::min(var_floor, f.pt.V(i));
    resample(job.work.point.Y, Count_Floor(var_floor));
    resample(job.work.point.VAR, var_floor);
    for (int j = 1; j <= ni; ++j) f.pt.X(j) = f.pe.Thmin + float(j - 1) * f.pe.Step;
    f.pe.Thmax = f.pe.Thmin + float(ni - 1) * f.pe.Step;
}

// ---- INSTR 0, 5, 8, +-11: constant step -----------------------------------------------


// THMIN, STEP and THMAX in free format, from the next line on.
void Read_Range(Pattern_Parts& f, Data_Lines& in, float r[3]) {
    Need(f.job, in, Read_List(in, std::span<float>(r, 3)));
    Check_X(f.job, in, X_Unit(f.pe), r[0]);
    Check_X(f.job, in, X_Unit(f.pe), r[2]);
    f.pe.Thmin = r[0];
    f.pe.Step = r[1];
    f.pe.Thmax = r[2];
}

// NPTS from the range, refusing a step that cannot give one.
int Range_Points(Job_State& job, const Data_Lines& in, float thmin, float step, float thmax, float add) {
    Check_Step(job, in, step);
    const float v = (thmax - thmin) / step + add;
    if (!(v >= 1.0f) || !LTCX_Narrow::Fits<int>(v)) Stop_At(job, in, Data_Error);
    return int(v);
}

void Read_Format0(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    const int n = f.n;
    const bool mdi = LTCX_String_Utilities::L_Case(std::string(Trimmed(job.shell.DATA_EXT[std::size_t(n)]))) == ".mdi";
    std::string line;
    int unusable = 0;
    for (;;) {
        if (!in.Get(line)) Stop_At(job, in, " End of file *.DAT ");
        if (line.size() > 132) line.resize(132);
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
        if (Starts(line, 4) == "BANK") {
            int iv[2] = {0, 0};
            float rv[2] = {0.0f, 0.0f};
            Need(job, in, Read_Free(Columns(line, 5, 41), std::span<int>(iv, 2)) &&
                              Read_Free(Columns(line, 47, 90), std::span<float>(rv, 2)));
            f.st.SETNUM = iv[0];
            f.sp.NPTS = iv[1];
            f.pe.Thmin = rv[0];
            f.pe.Step = rv[1];
            Check_Step(job, in, f.pe.Step);
            f.pe.Thmax = f.pe.Thmin + float(f.sp.NPTS - 1) * f.pe.Step;
            Check_X(job, in, X_Unit(f.pe), f.pe.Thmin);
            Check_X(job, in, X_Unit(f.pe), f.pe.Thmax);
            break;
        }
        if (mdi) {
            float a[2], b[2];
            Need(job, in, in.Get(line));
            Need(job, in, Read_Free(line, std::span<float>(a, 2)) && Read_Free(Columns(line, 33, 132), std::span<float>(b, 2)));
            f.pe.Thmin = a[0];
            f.pe.Step = a[1];
            Check_Step(job, in, f.pe.Step);
            f.pe.Thmax = b[0];
            f.sp.NPTS = Count_Of(job, in, b[1]);
            Check_X(job, in, X_Unit(f.pe), f.pe.Thmin);
            Check_X(job, in, X_Unit(f.pe), f.pe.Thmax);
            break;
        }
        float v[3];
        if (Read_Free(line, std::span<float>(v, 3))) {
            f.pe.Thmin = v[0];
            f.pe.Step = v[1];
            f.pe.Thmax = v[2];
            if (const auto t = Tsamp_Of(job, in, line)) f.dp.TSAMP = *t;
            Check_X(job, in, X_Unit(f.pe), f.pe.Thmin);
            Check_X(job, in, X_Unit(f.pe), f.pe.Thmax);
            f.sp.NPTS = Range_Points(job, in, f.pe.Thmin, f.pe.Step, f.pe.Thmax, 1.5f);
            break;
        }
        if (++unusable > 7) Stop_At(job, in, Data_Error);
    }
    // A step needs two points; a line of counts taken as the heading gives
    // fewer.
    if (f.sp.NPTS < 2)
        Stop_At(job, in, " => The heading THMIN, STEP, THMAX of the data file gives " + std::to_string(f.sp.NPTS) +
                             " point(s): at least two are needed ");
    Point_Check(job, in, f.sp.NPTS);
    Read_Counts(job, in, f.pt.Column(job.work.point.Y, f.sp.NPTS), "heading");
    No_Surplus(job, in, f.sp.NPTS, "heading", f.last_set, Starts_With_Number, No_End_Mark);
    for (int i = 1; i <= f.sp.NPTS; ++i) f.pt.V(i) = f.pt.Y(i);
    Constant_Step_X(job, n);
    Datt_Line(job, f.dp.NUMOR, f.st.SETNUM, f.dp.TSAMP);
}

void Read_Format5(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    const int n = f.n;
    f.out << " -> Heading of input data:\n\n";
    std::string line;
    for (int j = 0; j < 3; ++j) {
        Need(job, in, in.Get(line));
        f.out << "   -> " << line << '\n';
    }
    for (;;) {
        Need(job, in, in.Get(line));
        const std::size_t p = line.find_first_not_of(' ');
        line.erase(0, std::min(p, line.size()));
        if (line.empty() || line[0] != '!') break;
        f.out << "   -> " << line << '\n';
    }
    float v[6];
    Need(job, in, Read_Free(line, std::span<float>(v, 6)));
    f.sp.NPTS = Count_Of(job, in, v[0]);
    f.dp.TSAMP = v[1];
    const int sigma_flag = Count_Of(job, in, v[3]);
    const float mon1 = v[4], mon2 = v[5];
    f.out << "   -> NPTS: " << Fmt_I(f.sp.NPTS, 5) << " Temperature (Sample & Regul): " << Fmt_F(v[1], 8, 2)
        << Fmt_F(v[2], 8, 2) << '\n';
    float r[3];
    Read_Range(f, in, r);
    Check_Step(job, in, r[1]);
    f.out << "   -> THMIN,STEP,THMAX,MONITs: " << Fmt_F(r[0], 12, 5) << Fmt_F(r[1], 12, 5) << Fmt_F(r[2], 12, 5)
        << Fmt_F(mon1, 12, 1) << Fmt_F(mon2, 12, 1) << '\n';
    if (f.sp.NPTS < 1) Stop_At(job, in, Data_Error);
    Point_Check(job, in, f.sp.NPTS);
    Read_Counts(job, in, f.pt.Column(job.work.point.Y, f.sp.NPTS), "parameter line");
    if (sigma_flag != 0) {
        f.out << "   -> Standard deviations of Yi read from file \n\n";
        Read_Counts(job, in, f.pt.Column(job.work.point.VAR, f.sp.NPTS), "parameter line", "standard deviation");
        double sum = 0.0;
        int counted = 0;
        for (int i = 1; i <= f.sp.NPTS; ++i) {
            // A deviation of any size keeps its variance, and the floor of
            // the intensities is a part of it: data in any unit alike.
            f.pt.V(i) *= f.pt.V(i);
            if (!(f.pt.V(i) > 0.0f)) f.pt.V(i) = 1.0f;
            f.pt.Y(i) = std::max(f.pt.Y(i), 10.0f * Count_Floor(f.pt.V(i)));
            if (Counts_For_Varfac(f.pt.Y(i), f.pt.V(i))) sum += f.pt.V(i) / f.pt.Y(i), ++counted;
        }
        f.dp.VARFAC = counted > 0 ? float(sum / counted) : 1.0f;
    } else {
        float cnorm = 1.0f;
        if (mon1 > 1.0f && mon2 > 1.0f) {
            cnorm = mon1 / mon2;
            f.out << "   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) \n\n";
        } else {
            f.out << "   -> Standard deviations of Yi assumed SQRT(Yi) \n\n";
        }
        f.dp.VARFAC = cnorm;
        for (int i = 1; i <= f.sp.NPTS; ++i) f.pt.V(i) = cnorm * Count_Variance(f.pt.Y(i));
    }
    No_Surplus(job, in, f.sp.NPTS, "parameter line", f.last_set, Starts_With_Number, No_End_Mark);
    Constant_Step_X(job, n);
    Datt_Line(job, f.dp.NUMOR, f.st.SETNUM, f.dp.TSAMP);
}

// Heading line 1 of formats 8 and 11: its TSAMP value, 0 when unreadable.
void Title_Temperature(Job_State& job, const Data_Lines& in, int n, const std::string& line) {
    if (const auto t = Tsamp_Of(job, in, line)) job.data.pattern[std::size_t(n - 1)].TSAMP = *t;
}

// `count` values of fixed fields (`per_line` fields of `width` columns a
// line). Returns 0 when all were read, 1 when the file ended before the
// first value, 2 when it ended part way, 3 on an unreadable field.
// A value beyond any count, a line cut short and one with values beyond
// the count are refused at their line.
int Read_Fixed_Fields(Job_State& job, Data_Lines& in, std::span<float> values, int per_line, int width,
                      std::string_view what) {
    std::string line;
    std::size_t k = 0;
    const Record_Layout layout{width, per_line, 0, "range"};
    while (k < values.size()) {
        if (!Get_Record(job, in, line)) return k == 0 ? 1 : 2;
        No_Tab(job, in, line);
        const int here = int(std::min<std::size_t>(std::size_t(per_line), values.size() - k));
        Check_Record(job, in, line, layout, int(k) + 1, here, int(values.size()));
        for (int f = 0; f < per_line && k < values.size(); ++f) {
            const std::size_t w = std::size_t(width);
            const std::size_t start = std::size_t(f) * w;
            const std::string_view field = start < line.size() ? std::string_view(line).substr(start, w) : std::string_view{};
            double v = 0.0;
            if (!LTCX_Format::Read_Real_Field(field, 0, v) || !LTCX_Narrow::Narrow(v, values[k])) return 3;
            Check_Count(job, in, values[k], what);
            ++k;
        }
    }
    return 0;
}

void Read_Format8(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    const int n = f.n;
    f.out << " -> Heading of input data:\n\n";
    std::string t1, t2;
    Need(job, in, in.Get(t1));
    Title_Temperature(job, in, n, t1);
    Need(job, in, in.Get(t2));
    f.out << "   -> " << t1 << "\n   -> " << t2 << "\n\n";
    float r[3];
    Read_Range(f, in, r);
    f.sp.NPTS = Range_Points(job, in, r[0], r[1], r[2], 1.005f);
    if (f.sp.NPTS < 20) Stop_At(job, in, Data_Error);
    Point_Check(job, in, f.sp.NPTS);
    // A file that ends before its intensities is an error; one without the
    // block of deviations takes the counts as variances.
    const int yread = Read_Fixed_Fields(job, in, f.pt.Column(job.work.point.Y, f.sp.NPTS), 10, 8, "intensity");
    if (yread == 1 || yread == 2) Stop_At(job, in, " => The data file ends before its intensities ");
    Need(job, in, yread == 0);
    const int vread = Read_Fixed_Fields(job, in, f.pt.Column(job.work.point.VAR, f.sp.NPTS), 10, 8, "standard deviation");
    if (vread == 2) Stop_At(job, in, " => The data file ends inside its standard deviations ");
    Need(job, in, vread != 3);
    if (vread == 0) No_Surplus(job, in, f.sp.NPTS, "range", f.last_set, Starts_With_Number, No_End_Mark);
    double sum = 0.0;
    int counted = 0;
    for (int i = 1; i <= f.sp.NPTS; ++i) {
        if (vread == 0) f.pt.V(i) *= f.pt.V(i);
        else f.pt.V(i) = Count_Variance(f.pt.Y(i));
        if (!(f.pt.V(i) > 0.0f)) f.pt.V(i) = 1.0f;
        f.pt.W(i) = 1;
        if (Counts_For_Varfac(f.pt.Y(i), f.pt.V(i))) sum += Variance_Ratio(f.pt.V(i), f.pt.Y(i)), ++counted;
    }
    f.dp.VARFAC = counted > 0 ? float(sum / counted) : 1.0f;
    Constant_Step_X(job, n);
    Datt_Line(job, f.dp.NUMOR, f.st.SETNUM, f.dp.TSAMP);
}

void Read_Format11(Pattern_Parts& f, Data_Lines& in) {
    Job_State& job = f.job;
    const int n = f.n;
    f.out << " -> Heading of input data:\n\n";
    std::string line;
    for (int j = 0; j < 4; ++j) {
        Need(job, in, in.Get(line));
        if (j == 0) Title_Temperature(job, in, n, line);
        f.out << "   -> " << line << '\n';
    }
    float r[3];
    Read_Range(f, in, r);
    f.sp.NPTS = Range_Points(job, in, r[0], r[1], r[2], 1.5f);
    f.out << "   -> THMIN,STEP,THMAX, NPTS: " << Fmt_F(r[0], 10, 4) << Fmt_F(r[1], 10, 4) << Fmt_F(r[2], 10, 4)
        << Fmt_I(f.sp.NPTS, 8) << '\n';
    Point_Check(job, in, f.sp.NPTS);
    // Pairs (time, counts), five to a line, normalised to the mean time.
    std::vector<float> times(std::size_t(f.sp.NPTS)), counts(std::size_t(f.sp.NPTS));
    const int before_pairs = in.Line_Number();
    // Pairs 5(F6.0,F10.0); a blank line among them is refused at its line.
    const int pairs = Read_Groups(job, in, f.sp.NPTS, Record_Layout{16, 5, 6, "range"}, [&](std::string_view r, int g, int k) {
        const std::size_t c = std::size_t(16 * g);
        return Real_Field(r, c, 6, 0, times[std::size_t(k - 1)]) && Real_Field(r, c + 6, 10, 0, counts[std::size_t(k - 1)]);
    });
    Need(job, in, pairs == f.sp.NPTS);
    No_Surplus(job, in, f.sp.NPTS, "range", f.last_set, Starts_With_Number, No_End_Mark);
    // Five pairs a line: point i stands on line before_pairs + 1 + (i - 1) / 5.
    const auto line_of = [&](std::size_t i) { return before_pairs + 1 + int(i / 5); };
    for (std::size_t i = 0; i < counts.size(); ++i) Check_Count(job, in, counts[i], "intensity", line_of(i));
    float T = 0.0f;
    int bad = 0;
    if (!LTCX_Diffraction_Patterns::Normalise_To_Mean_Time(times, counts, T, bad)) {
        WRITE_MESSAGE(job, " => The counting time of point " + std::to_string(bad) + " of the data file " + in.File() +
                               " is zero");
        Stop_At(job, in, " Zero time in *.DAT ", line_of(std::size_t(bad - 1)));
    }
    // A time far below the mean raises its count as much.
    for (std::size_t i = 0; i < counts.size(); ++i)
        Check_Count(job, in, counts[i], "intensity (normalised to the mean time)", line_of(i));
    for (int i = 1; i <= f.sp.NPTS; ++i) {
        f.pt.Y(i) = counts[std::size_t(i - 1)];
        f.pt.V(i) = f.pt.Y(i);
        f.pt.B(i) = 0.0f;
    }
    Constant_Step_X(job, n);
    f.out << " => Variable time data collection, Normalizing Time: " << Fmt_F(T, 10, 4) << '\n';
}

std::string Data_File_Name(const Job_State& job, int n) {
    return std::string(Trimmed(job.shell.CODEFIL[std::size_t(n)])) + std::string(Trimmed(job.shell.DATA_EXT[std::size_t(n)]));
}

void Closing_Steps(Job_State& job, int n) {
    Data_Reader_State& st = job.data.reader;
    Pattern_Entry& pe = job.patt.pattern[std::size_t(n - 1)];
    Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
    const int npatt = job.dims.NumPATT;
    if (npatt <= 1 || n >= npatt || Data_File_Name(job, n + 1) != Data_File_Name(job, n)) {
        CLOSE_RUN_FILE(job, Data_Channel);
        st.DATA_FILE_OPEN = false;
    } else {
        st.DATA_FILE_OPEN = true;
    }
    Points pt{job, n};
    if (pe.Ste >= 2) {
        const int s = pe.Ste;
        sp.NPTS /= s;
        pe.Step *= float(s);
        pe.Thmax = pe.Thmin + float(sp.NPTS - 1) * pe.Step;
        for (int i = 2; i <= sp.NPTS; ++i) {
            const int old = 1 + (i - 1) * s;
            pt.Y(i) = pt.Y(old);
            pt.V(i) = pt.V(old);
            pt.W(i) = pt.W(old);
            pt.X(i) = pt.X(old);
        }
    }
    const int maxp = job.dims.MaxPOINT;
    float ymax = -std::numeric_limits<float>::max();
    for (int i = 1; i <= maxp; ++i) ymax = std::max(ymax, pt.Y(i));
    job.data.pattern[std::size_t(n - 1)].YMAX = ymax;
    auto yc = pt.Column(job.work.point.YC, maxp);
    std::fill(yc.begin(), yc.end(), 0.0f);
    if (sp.NPTS >= 2 && sp.NPTS < maxp) pt.X(sp.NPTS + 1) = 2.0f * pt.X(sp.NPTS) - pt.X(sp.NPTS - 1);
    Record_Pattern_Points(job, n);
}

}  // namespace

void READ_PATTERN_DATA(Job_State& job, int n) {
    Data_Reader_State& st = job.data.reader;
    Pattern_Entry& pe = job.patt.pattern[std::size_t(n - 1)];
    Setup_Pattern& sp = job.setup.pattern[std::size_t(n - 1)];
    // A run starts with pattern 1 and a closed data file.
    if (n == 1 || !job.run.files.Is_Open(Data_Channel)) st.DATA_FILE_OPEN = false;
    sp.CONST_STEP = 1;
    job.data.pattern[std::size_t(n - 1)].VARFAC = 1.0f;
    if (!st.DATA_FILE_OPEN) {
        st.LINE_NUMBER = 0;
        LTCX_String_Utilities::Init_FindFMT();
        job.run.RUN_ERROR = false;
        OPEN_RUN_FILE(job, 5, n);
        if (job.run.RUN_ERROR) Stop(job, job.run.RUN_ERROR_TEXT);
    }
    Pattern_Parts f(job, n);
    // A file that other patterns read too may hold further sets after this
    // one, whose headings read as numbers.
    for (int m = 1; m <= job.dims.NumPATT && f.last_set; ++m)
        f.last_set = m == n || Data_File_Name(job, m) != Data_File_Name(job, n);
    std::ostream& out = f.out;
    out << "\n => Reading Intensity data  =>>\n\n";
    std::fill_n(&job.work.point.IWW(0, std::size_t(n - 1)), std::size_t(job.dims.MaxPOINT), 1);
    Run_Channel* file = job.run.files.Find(Data_Channel);
    Data_Lines in(job.run.files.In(Data_Channel), file ? file->Name() : Data_File_Name(job, n), &st.LINE_NUMBER);
    job.kvc_places.Note_Data_File(file ? file->Name() : Data_File_Name(job, n));
    switch (pe.Ins) {
        case 10: Read_XY_Sigma(f, in); break;
        case 0: Read_Format0(f, in); break;
        case 5: Read_Format5(f, in); break;
        case 8: Read_Format8(f, in); break;
        case 11: case -11: Read_Format11(f, in); break;
        case 1: case 3: case 6: READ_CELL_COUNT_DATA(f, in); break;
        case 2: case 4: case -4: case 7: READ_FIXED_COLUMN_DATA(f, in); break;
        case 14: case -14: READ_MULTIBANK_TOF_DATA(f, in); break;
        case 9:
            READ_UXD_DATA(f, in);
            Constant_Step_X(job, n);
            break;
        case 12: READ_GSAS_DATA(f, in); break;
        case 13: {
            const std::string ext = LTCX_Text::Fixed_Text(job.shell.DATA_EXT[std::size_t(n)], 6);
            out << "      Data from PANalytical formats\n      Extension:  " << ext << '\n';
            // Any spelling of the known extensions; another one is an error,
            // never a run on the arrays of an earlier pattern.
            const std::string low = LTCX_String_Utilities::L_Case(std::string(Trimmed(ext)));
            if (low == ".csv" || low == ".udf" || low == ".jcp" || low == ".xrdml") {
                (low == ".csv" ? READ_CSV_DATA : low == ".udf" ? READ_UDF_DATA : low == ".jcp" ? READ_JCP_DATA : READ_XRDML_DATA)(f, in);
                break;
            }
            Stop(job, " => Unknown extension \"" + std::string(Trimmed(ext)) + "\" of the data file " + in.File() +
                          " (INSTR 13 reads .csv, .udf, .jcp and .xrdml) ");
        }
        default: Stop(job, " Invalid INSTR parameter ");
    }
    Closing_Steps(job, n);
}

}  // namespace Korvel
