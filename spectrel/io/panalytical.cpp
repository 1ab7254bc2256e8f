// PANalytical UDF, JCP and CSV files (keyword lines, then a data block of
// their own layout) and the old Philips scan files (one number a line,
// several scans one after the other).
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Trimmed;

// Reads powder scans from four text layouts into pattern slots of the session. Three readers walk
// keyword lines, filling the shared parameters (title, wavelengths, range, step) until the data
// block, whose size must be known by then; the fourth takes bare numbers in a fixed order and can
// fill several slots. Header values are stored as they are met, so a file refused further on has
// already changed them. The x and y arrays are built locally and moved into a slot only after
// their block has been read in full and checked against the announced count.
struct Keyword {
    const char* key;
    const char* message;
};

// A header point count; one beyond the slot refuses the file, naming the
// count (false): a pattern cut to the slot would pass for the whole.
bool Bounded_Count(Session& s, double n, std::size_t& count) {
    // NaN compares false here and would go on to the integer conversion below, so callers must
    // rule it out first: the UDF reader does so with isfinite, the JCP and CSV readers because NaN
    // differs from its own floor.
    if (n > double(s.st.Max_Points)) {
        // The cap keeps the conversion to int defined: 2e9 still fits a 32-bit int, whose limit is
        // 2147483647, whatever count the header gives.
        increase_maxpoints(s, int(std::min(n, 2e9)));
        return false;
    }
    // Negative doubles have no defined conversion to an unsigned type, hence the lower bound of 0.
    count = std::size_t(std::max(n, 0.0));
    return true;
}

// Only blanks, commas and the closing '/' after column `end` of a line.
bool Only_Closing_After(std::string_view line, std::size_t end) {
    // The length is tested first because substr throws when its start lies beyond the end of the
    // view. A line that stops at or before the column passes.
    return end >= line.size() || line.substr(end).find_first_not_of(" ,/") == std::string_view::npos;
}

// Keeps the session default and the slot's own entry equal, so the value can be read from either
// one.
void Wavelength_Read(Session& s, int slot, double v) {
    s.st.default_wavelength = v;
    Slot_Entry(s.st.wavelength, slot) = v;
}

}  // namespace

// A single pass in which RawScan is the way to success: it reads the counts, fills the slot and
// returns. The lines before it only set parameters.
void data_panalytical_udf(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    bool mono = false;
    std::size_t n = 0;
    bool have_range = false, have_step = false;
    for (std::size_t i = 0; i < L.size(); ++i) {
        const std::string_view t = Trimmed(L[i]);
        // Returns the text from column k up to the last two characters, which are the closing
        // ",/". For "LabdaAlpha1,1.54060,/" the length is 21, so value(12) gives the 7 characters
        // "1.54060". A line too short to hold a value gives an empty string, which avoids an
        // out-of-range substr.
        auto value = [&](std::size_t k) {
            const std::size_t end = t.size() >= 2 ? t.size() - 2 : 0;
            return k < end ? std::string(t.substr(k, end - k)) : std::string();
        };
        double v = 0;
        // The target is written only after the text has parsed, so a bad number leaves the earlier
        // parameter in place. The false result makes the caller return at once, the message having
        // been given here.
        auto number = [&](std::size_t k, const char* message, double& target) {
            if (!First_Value(value(k), v)) return u.Error(s, message, i);
            target = v;
            st.read_ok = true;
            return true;
        };
        if (t.starts_with("SampleIdent,")) {
            st.main_title = value(12);
        } else if (t.starts_with("DiffrType,")) {
            std::string d = value(10);
            LTCX_Text::Adjust_Left(d);
            Slot_Entry(st.diffractometer, slot) = std::string(Trimmed(d));
        } else if (t.starts_with("LabdaAlpha1,")) {
            double w = 0;
            if (!number(12, "Error reading the \"LabdaAlpha1\" value", w)) return;
            Wavelength_Read(s, slot, w);
        } else if (t.starts_with("LabdaAlpha2,")) {
            if (!number(12, "Error reading the \"LabdaAlpha2\" value", st.default_wavelength2)) return;
        } else if (t.starts_with("RatioAlpha21,")) {
            if (!number(13, "Error reading the \"RatioAlpha21\" value", st.default_intensity_ratio)) return;
        } else if (t.starts_with("MonochromatorUsed,")) {
            std::string m = value(18);
            LTCX_Text::Adjust_Left(m);
            // Only remembered here: its effect on the second wavelength waits for the data block,
            // since a LabdaAlpha2 or RatioAlpha21 line further down would overwrite it.
            mono = m.starts_with("YES");
        } else if (t.starts_with("DataAngleRange,")) {
            const std::string r = value(15);
            // Both angles stand in one value, as in " 5.0, 120.0", so the text is split at its
            // first comma. Without a comma there is no upper angle, which is the error reported.
            const std::size_t comma = r.find(',');
            if (comma == std::string::npos) return (void)u.Error(s, "Error reading the \"2Thmax\" value", i);
            double a = 0, b = 0;
            if (!First_Value(r.substr(0, comma), a)) return (void)u.Error(s, "Error reading the \"2Thmin\" value", i);
            if (!First_Value(r.substr(comma + 1), b)) return (void)u.Error(s, "Error reading the \"2Thmax\" value", i);
            st.x_start = a, st.x_end = b, have_range = true;
        } else if (t.starts_with("ScanStepSize,")) {
            if (!number(13, "Error reading the \"ScanStepSize\" value", st.x_step)) return;
            // The point count is the number of steps plus one; the further 0.5 rounds the quotient
            // to the nearest whole step. From 5 to 120 by 0.02 gives 5750 + 1.5, cut to 5751, and
            // a quotient of 5749.9999 gives 5751 as well. A zero step makes the result infinite or
            // NaN, which the next test refuses.
            const double c = std::trunc((st.x_end - st.x_start) / st.x_step + 1.5);
            // A scan runs up from its first angle.
            if (!std::isfinite(c) || c < 1 || !(st.x_step > 0))
                return (void)u.Error(s, "Error reading the \"ScanStepSize\" value", i);
            have_step = true;
            if (!Bounded_Count(s, c, n)) return;
        } else if (t.starts_with("RawScan")) {
            // The arrays below are sized from n, which comes out of the range and the step, so
            // both header lines must have been seen.
            if (!have_range || !have_step) return (void)u.Error(s, " ! RawScan before DataAngleRange and ScanStepSize !", i);
            // Eight fields of 8 columns a line, one column between them.
            std::vector<float> x(n), y(n);
            // Here k counts values over the whole block while line moves on by one per text line,
            // starting just below the RawScan line.
            std::size_t k = 0, line = i + 1;
            for (; k < n; ++line) {
                if (line >= L.size())
                    return (void)u.Error(s, " ! The data end after " + std::to_string(k) + " of " + std::to_string(n) +
                                                " values !", line);
                // Declared outside the loop because its final value says how many fields this line
                // had to hold. With n = 20 the lines hold 8, 8 and 4 counts; on the third f ends
                // at 4, so the last count ends at column 9 * 4 - 1 = 35.
                std::size_t f = 0;
                for (; f < 8 && k < n; ++f, ++k) {
                    double c = 0;
                    // Field f starts at column 9 * f: 0, 9, 18 and so on up to 63, each 8 wide
                    // with one column skipped before the next.
                    if (!Fixed_Field(L[line], 9 * f, 8, 0, c)) return (void)u.Error(s, " Error reading a count", line);
                    y[k] = float(c);
                }
                // A line cut before its last count; a count after the last one.
                if (Trimmed(L[line]).size() < 9 * f - 1 || (k == n && !Only_Closing_After(L[line], 9 * f - 1)))
                    return (void)u.Error(s, " Error reading a count", line);
            }
            if (!Nothing_After(s, u, line, n, "counts")) return;
            // Every angle is worked out from the start by multiplication rather than by adding the
            // step repeatedly, so rounding errors do not pile up along the scan.
            for (std::size_t j = 0; j < n; ++j) x[j] = float(st.x_start) + float(j) * float(st.x_step);
            Set_Counted_Slot(s, slot, std::move(x), std::move(y));
            st.read_ok = true;
            // Matters for a file with no LabdaAlpha1 line: its slot then takes the default
            // wavelength already in the session.
            Slot_Entry(st.wavelength, slot) = st.default_wavelength;
            // With a monochromator the second wavelength is made equal to the first and the ratio
            // is set to 1. Done here, after the header, it overrides the LabdaAlpha2 and
            // RatioAlpha21 lines wherever they stood.
            if (mono) st.default_wavelength2 = st.default_wavelength, st.default_intensity_ratio = 1.0;
            return;
        }
    }
    // Reached when the lines run out without a RawScan line.
    Erroneous_Format(s, u.file);
}

// Works in two stages: an XYDATA block fills the local x and y, and the "## END=" line then moves
// them into the slot. A file without that closing line is refused even if its data were read.
void data_panalytical_jcp(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    std::size_t npoints = 0;
    bool have_npoints = false;
    std::vector<float> x, y;
    bool have_data = false;
    static const Keyword numbers[] = {
        {"##$WAVELENGTH ALPHA1=", "Error reading the \"##$WAVELENGTH ALPHA1=\" line"},
        {"##$WAVELENGTH ALPHA2=", "Error reading the \"##$WAVELENGTH ALPHA2=\" line"},
        {"##$INTENSITY RATIO ALPHA2/ALPHA1=", "Error reading the \"##$INTENSITY RATIO ALPHA2/ALPHA1=\" line"},
        {"## FIRSTX=", "Error reading the \"## FIRSTX=\" line"},
        {"## LASTX= ", "Error reading the \"## LASTX=\" line"},
        {"## DELTAX=", "Error reading the \"## DELTAX=\" line"},
        {"## NPOINTS=", "Error reading the \"## NPOINTS=\" line"},
    };
    // Runs parallel to the table above, entry for entry, so the two must be changed together. A
    // null pointer marks the keys with their own handling: index 0 goes to Wavelength_Read, and
    // the last one is the point count.
    double* const target[] = {nullptr, &st.default_wavelength2, &st.default_intensity_ratio, &st.x_start,
                              &st.x_end, &st.x_step, nullptr};
    for (std::size_t i = 0; i < L.size(); ++i) {
        const std::string_view t = Trimmed(L[i]);
        if (t.starts_with("## END=")) {
            // An END line before any data leaves the loop for the format error at the bottom.
            if (!have_data) break;
            Set_Counted_Slot(s, slot, std::move(x), std::move(y));
            st.read_ok = true;
            return;
        }
        if (t.starts_with("## TITLE=")) {
            st.main_title = std::string(t.substr(9));
            continue;
        }
        bool matched = false;
        for (std::size_t k = 0; k < std::size(numbers) && !matched; ++k) {
            const std::string_view key = numbers[k].key;
            if (!t.starts_with(key)) continue;
            matched = true;
            double v = 0;
            if (!First_Value(t.substr(key.size()), v)) return (void)u.Error(s, numbers[k].message, i);
            // A scan runs up from FIRSTX.
            if (target[k] == &st.x_step && !(v > 0)) return (void)u.Error(s, " ! The step of the scan is not above 0 !", i);
            if (k == 0) Wavelength_Read(s, slot, v);
            else if (target[k]) *target[k] = v;
            else {
                // The count must be a whole number of at least 1. NaN fails too, as it never
                // equals its floor.
                if (v != std::floor(v) || v < 1) return (void)u.Error(s, numbers[k].message, i);
                if (!Bounded_Count(s, v, npoints)) return;
                have_npoints = true;
            }
            st.read_ok = true;
        }
        if (matched || !t.starts_with("## XYDATA= X++<Y..Y>")) continue;
        if (!have_npoints) return (void)u.Error(s, " ! XYDATA before NPOINTS !", i);
        // X in 9 columns, a blank, five Y in 11 columns; the X of the
        // other four by the step. NPOINTS points are read.
        x.assign(npoints, 0.0f), y.assign(npoints, 0.0f);
        // The block starts on the line below the keyword; k counts points and line counts text
        // lines.
        std::size_t k = 0, line = i + 1;
        for (; k < npoints; ++line) {
            if (line >= L.size() || Trimmed(L[line]).starts_with("##"))
                return (void)u.Error(s, " ! The data end after " + std::to_string(k) + " of NPOINTS = " +
                                            std::to_string(npoints) + " points !", line);
            double x0 = 0;
            if (!Fixed_Field(L[line], 0, 9, 3, x0)) return (void)u.Error(s, " Error reading an X value", line);
            // Kept after the loop as the number of intensities taken from this line. With NPOINTS
            // = 12 the third line ends with m = 2: it must reach column 10 + 22 = 32, and fields 2
            // to 4 are checked as padding.
            std::size_t m = 0;
            for (; m < 5 && k < npoints; ++m, ++k) {
                double c = 0;
                if (!Fixed_Field(L[line], 10 + 11 * m, 11, 3, c)) return (void)u.Error(s, " Error reading an intensity", line);
                // Each line starts again from its own printed X, so an inexact step is multiplied
                // by at most 4 and cannot drift through the pattern.
                x[k] = float(x0 + double(m) * st.x_step);
                y[k] = float(c);
            }
            // A line cut before its last intensity is refused. After the last
            // point the line's five fields are filled with zeros (or left
            // blank): any other value there is one NPOINTS does not hold.
            if (Trimmed(L[line]).size() < 10 + 11 * m) return (void)u.Error(s, " Error reading an intensity", line);
            if (k == npoints) {
                for (std::size_t q = m; q < 5; ++q) {
                    double pad = 0;
                    if (!Fixed_Field(L[line], 10 + 11 * q, 11, 3, pad) || pad != 0)
                        return (void)u.Error(s, " Error reading an intensity", line);
                }
                if (Trimmed(L[line]).size() > 10 + 11 * 5) return (void)u.Error(s, " Error reading an intensity", line);
            }
        }
        // Up to the next keyword line, nothing but blank lines.
        while (line < L.size() && Trimmed(L[line]).empty()) ++line;
        if (line < L.size() && !Left_Adjusted(L[line]).starts_with("##"))
            return (void)u.Error(s, " ! More data after the NPOINTS = " + std::to_string(npoints) + " points !", line);
        have_data = true;
        // The loop's own increment then lands on the keyword line that stopped the block, so that
        // line is still examined.
        i = line - 1;
    }
    // Reached when the file has no END line, or one that comes before the data.
    Erroneous_Format(s, u.file);
}

void data_panalytical_csv(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    std::size_t n = 0;
    bool have_n = false;
    for (std::size_t i = 0; i < L.size(); ++i) {
        const std::string_view t = Trimmed(L[i]);
        // Here key is the length of the keyword, and one more character is skipped for the
        // separator: "No. of points,5751" with key 13 gives "5751". A line with nothing after the
        // separator gives an empty view.
        auto value = [&](std::size_t key) { return key + 1 < t.size() ? t.substr(key + 1) : std::string_view(); };
        double v = 0;
        auto number = [&](std::size_t key, const char* message, double& target) {
            if (!First_Value(value(key), v)) return u.Error(s, message, i);
            target = v;
            st.read_ok = true;
            return true;
        };
        if (t.starts_with("Title 1")) {
            st.main_title = std::string(value(7));
        } else if (t.starts_with("K-Alpha1 wavelength")) {
            double w = 0;
            if (!number(19, "Error reading the \"K-Alpha1 wavelength\" line", w)) return;
            Wavelength_Read(s, slot, w);
        } else if (t.starts_with("K-Alpha2 wavelength")) {
            if (!number(19, "Error reading the \"K-Alpha2 wavelength\" line", st.default_wavelength2)) return;
        } else if (t.starts_with("Ratio K-Alpha2/K-Alpha1")) {
            if (!number(23, "Error reading the \"Ratio K-Alpha2/K-Alpha1\" line", st.default_intensity_ratio)) return;
        } else if (t.starts_with("Data angle range")) {
            std::vector<double> vs;
            if (!Free_Values(value(16), vs) || vs.size() < 2)
                return (void)u.Error(s, "Error reading the \"Data angle range\" line", i);
            st.x_start = vs[0], st.x_end = vs[1];
        } else if (t.starts_with("Scan step size")) {
            if (!number(14, "Error reading the \"Scan step size\" line", st.x_step)) return;
        } else if (t.starts_with("No. of points")) {
            double c = 0;
            if (!number(13, "Error reading the \"No. of points\" line", c)) return;
            // Refuses fractions, zero, negative numbers and NaN before the value becomes an array
            // size.
            if (c != std::floor(c) || c < 1) return (void)u.Error(s, "Error reading the \"No. of points\" line", i);
            if (!Bounded_Count(s, c, n)) return;
            have_n = true;
        } else if (t.starts_with("[Scan points]")) {
            if (i + 1 >= L.size()) break;  // no heading line
            if (!have_n) return (void)u.Error(s, " ! [Scan points] before \"No. of points\" !", i);
            std::vector<float> x(n), y(n);
            std::vector<double> vs;
            std::size_t columns = 0;
            for (std::size_t k = 0; k < n; ++k) {
                // The data begin two lines below the [Scan points] line, since the line between
                // them holds the column headings.
                const std::size_t line = i + 2 + k;
                if (line >= L.size())
                    return (void)u.Error(s, " ! The file ends after " + std::to_string(k) + " of " + std::to_string(n) +
                                                " points !", line);
                // Angle and intensity (a third column, when the first line has
                // one, on every line); a line cut or with more refused.
                if (!Free_Values(L[line], vs) || vs.size() < 2 || (k == 0 && vs.size() > 3))
                    return (void)u.Error(s, " Error reading X and Y data", line);
                // The first data line fixes the width, 2 or 3 values, that the other lines must
                // match.
                if (k == 0) columns = vs.size();
                if (vs.size() != columns) return (void)u.Error(s, " Error reading X and Y data", line);
                x[k] = float(vs[0]), y[k] = float(vs[1]);
                // The comparison is made on the stored floats, so two angles that differ only
                // beyond float precision count as equal and are refused. Near 100 neighbouring
                // floats lie about 0.000008 apart.
                if (k > 0 && !(x[k] > x[k - 1])) return (void)u.Error(s, " ! The angles do not increase !", line);
            }
            if (!Nothing_After(s, u, i + 2 + n, n, "points")) return;
            Set_Counted_Slot(s, slot, std::move(x), std::move(y));
            st.read_ok = true;
            return;
        }
    }
    Erroneous_Format(s, u.file);
}

// Each scan is a run of values: interval count, scan number, monitor, first and last angle, then
// the counts. The loop takes scans until only blank lines are left, and the pattern totals are
// raised only after the last one.
void data_old_philips(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int first = Current_Slot(st);
    std::size_t i = 0;
    int last_scan = 0, last_slot = first;
    // Moves the shared index i past blank lines and past the value it takes, so successive calls
    // walk through the file. On failure i stays at the offending line, which the message then
    // names.
    auto next = [&](double& v) {
        while (i < L.size() && Trimmed(L[i]).empty()) ++i;
        if (i >= L.size()) return u.Error(s, " ! The scan ends early !", i);
        // One value a line.
        std::vector<double> one;
        if (!Free_Values(L[i], one) || one.size() != 1) return u.Error(s, " Error reading a value", i);
        v = one[0];
        ++i;
        return true;
    };
    for (;;) {
        while (i < L.size() && Trimmed(L[i]).empty()) ++i;
        if (i >= L.size()) break;
        double n = 0, k = 0, mon = 0, a = 0, b = 0;
        if (!next(n)) return;
        const std::size_t at = i;
        if (!next(k)) return;
        if (n != std::floor(n) || n < 1 || k != std::floor(k) || k < 1)
            return (void)u.Error(s, " ! Bad interval count or scan number !", at);
        // Scan numbers count from 1, so with the current slot at 3, scan 2 goes to slot 4. The
        // number in the file decides the slot, not the order of the scans: a repeated number goes
        // to the same slot again.
        const int slot = first + int(k) - 1;
        if (slot > st.Max_Patterns)
            return (void)u.Error(s, "!! Max_Patterns = " + std::to_string(st.Max_Patterns) + " in Spectrel.set !!", at);
        // The test uses n + 1 because n counts intervals, and a scan has one more point than it
        // has intervals.
        if (n + 1 > double(st.Max_Points)) return increase_maxpoints(s, int(std::min(n + 1, 2e9)));
        if (!next(mon) || !next(a) || !next(b)) return;
        const std::size_t npts = std::size_t(n) + 1;
        st.npts_read = int(npts);
        Slot_Entry(st.Moniteur, slot) = float(mon);
        // The file's angles are in tenths: 50 and 1200 become 5 and 120, and with n = 5750 the
        // step is 115 / 5750 = 0.02 over 5751 points. As n is at least 1, the division below never
        // has a zero divisor.
        st.x_start = a * 0.1, st.x_end = b * 0.1;
        // The grid of n + 1 points has n intervals.
        st.x_step = (st.x_end - st.x_start) / double(npts - 1);
        std::vector<float> x(npts), y(npts);
        for (std::size_t p = 0; p < npts; ++p) {
            double c = 0;
            if (!next(c)) return;
            x[p] = float(st.x_start + double(p) * st.x_step);
            y[p] = float(c);
        }
        Set_Counted_Slot(s, slot, std::move(x), std::move(y));
        last_scan = int(k), last_slot = slot;
    }
    // Scan numbers below 1 are refused above, so 0 can only mean that the loop found nothing but
    // blank lines.
    if (last_scan == 0) return (void)u.Error(s, " ! No scan in the file !", 0);
    if (last_scan != 1) st.philips_multi_scans = true;
    // Taking the maximum keeps the totals from falling when the scans went into slots already
    // counted.
    st.nb_patterns = std::max(st.nb_patterns, last_slot);
    st.nb_plotted = std::max(st.nb_plotted, st.nb_patterns);
    st.read_ok = true;
}

}  // namespace Spectrel
