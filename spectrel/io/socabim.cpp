// Socabim UXD files (_KEY=value headers, a data keyword, ranges after ";"
// lines; one range or every range a slot) and BAXS DQL files.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "math/fixed_text.hpp"
#include "patterns/count_floors.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Trimmed;

// Reads diffraction scans from UXD and DQL text into pattern slots, with their sigmas and limits.
// For UXD, the header lines up to a data keyword set the session's parameters, and the keyword
// picks the Kind: counts or rates, with or without an angle leading each line. The lines after it
// are then split, placed on X, converted between counts and rates and stored. A range goes into
// its slot only after its lines have passed the checks, and in multi mode the cycle starts again
// after each ";" line. The DQL reader makes one pass: header, then comma-separated columns.
enum class Kind { None, Counts, Cps, Theta_Counts, Theta_Cps };

// The fields of a data line split at `sep` (blanks when 0).
bool Split(std::string_view t, char sep, std::vector<double>& out) {
    // Blank-separated lines go to Free_Values whole. With a real separator each field must hold
    // exactly one value, so "5;7;" gives 5 and 7, while "5 6;7" is refused.
    if (sep == 0) return Free_Values(t, out);
    out.clear();
    std::vector<double> one;
    std::size_t b = 0;
    for (;;) {
        const std::size_t e = t.find(sep, b);
        const std::string_view f = t.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
        if (!Free_Values(f, one) || one.size() != 1) {
            // An empty last field (a separator ending the line) is no value.
            if (e == std::string_view::npos && one.empty() && Trimmed(f).empty() && !out.empty()) return true;
            return false;
        }
        out.push_back(one[0]);
        if (e == std::string_view::npos) return true;
        // After a separator that ends the line, b equals the length of the text; substr allows
        // that and gives an empty field, which the test above accepts as the end.
        b = e + 1;
    }
}

}  // namespace

// One pass of the outer loop reads one range. The line index, the step time and the grid flags
// live outside it and carry over to the next range; the point count and the data kind start anew.
// Without multi the function returns after the first range.
void data_socabim(Session& s, std::string_view mode) {
    Spectrel_Params& st = s.st;
    const bool multi = mode.starts_with("multi");
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const std::size_t max_points = std::size_t(std::max(st.Max_Points, 0));
    if (multi) st.nb_patterns = 0;
    double time = 0;
    std::size_t i = 0;
    std::vector<double> v;
    // Whether this file gave the grid's keywords (and the line of the step),
    // so that a range never takes a start or step of an earlier file.
    std::size_t step_line = 0;
    bool step_given = false, start_given = false;
    for (;;) {
        std::size_t count_line = 0;
        long step_count = -1;
        if (multi) {
            while (i < L.size() && Trimmed(L[i]).empty()) ++i;
            // Blank lines after the last ";" end the loop here, before a slot is counted for a
            // range that does not exist.
            if (i >= L.size()) break;
            // The range is not read when it would take the last slot: with Max_Patterns = 10, nine
            // ranges are kept and the tenth brings the warning. The break still leads to the
            // totals below.
            if (st.nb_patterns + 1 >= st.Max_Patterns) {
                char t[80];
                std::snprintf(t, sizeof t, "!! Max_Patterns = %3d in Spectrel.set !!", st.Max_Patterns);
                Box(s, t, "Spectrel warning:");
                if (st.log_file_on) write_log_file(s, std::string(" => WARNING: ") + t), write_log_file(s, " ");
                break;
            }
            // The pattern count goes up before Current_Slot is asked for the slot of this range.
            ++st.nb_patterns;
        }
        const int slot = Current_Slot(st);
        Kind kind = Kind::None;
        std::size_t key_line = 0;
        // The loop stops after the step that sets the kind, so i is then one past the keyword's
        // line and key_line is that line itself.
        for (; i < L.size() && kind == Kind::None; ++i) {
            const std::string_view t = Trimmed(L[i]);
            if (t.empty()) continue;
            const std::size_t eq = t.find('=');
            const std::string value = eq == std::string_view::npos ? std::string() : Left_Adjusted(t.substr(eq + 1));
            // An empty value is accepted and leaves the target as it was. That is why d is set to
            // 0 before its uses and why several branches test value.empty() themselves.
            auto number = [&](double& target) {
                if (value.empty()) return true;
                if (!First_Value(value, target)) return u.Error(s, " ! Unreadable value !", i);
                return true;
            };
            double d = 0;
            if (t.starts_with("_DRIVE")) {
                // The quotes around the drive name are dropped one side at a time, so a missing
                // one does no harm. A drive other than these three leaves the X axis settings as
                // they are.
                std::string dv = value;
                if (!dv.empty() && dv.front() == '\'') dv.erase(0, 1);
                if (!dv.empty() && dv.back() == '\'') dv.pop_back();
                if (dv.starts_with("COUPLED")) st.x_legend = "2 Theta (deg.)", st.X_space = 1, st.x_is_2theta = true;
                else if (dv.starts_with("PHI") || dv.starts_with("OMEGA")) {
                    const bool phi = dv.starts_with("PHI");
                    st.x_legend = phi ? "Phi (deg.)" : "Omega (deg.)";
                    st.X_space = phi ? 8 : 6;
                    st.x_is_2theta = false, st.fixed_legends = true, st.scan_plot = true;
                }
            } else if (t.starts_with("_DATEMEASURED")) {
                st.date_measured = value;
            } else if (t.starts_with("_2THETACOUNTS")) {
                kind = Kind::Theta_Counts;
            } else if (t.starts_with("_2THETACPS")) {
                kind = Kind::Theta_Cps;
            } else if (t.starts_with("_COUNTS")) {
                kind = Kind::Counts;
            } else if (t.starts_with("_CPS")) {
                kind = Kind::Cps;
            } else if (t.starts_with("_SAMPLE=")) {
                st.main_title = value;
            } else if (t.starts_with("_STEPSIZE")) {
                if (!number(st.x_step)) return;
                // An empty _STEPSIZE withdraws a step given before. The line is kept so that a
                // step not above 0 is reported there and not at the counts.
                step_given = !value.empty(), step_line = i;
                Slot_Entry(st.step_size, slot) = float(st.x_step);
            } else if (t.starts_with("_STEPTIME")) {
                if (!number(time)) return;
                Slot_Entry(st.Moniteur, slot) = float(time);
            } else if (t.starts_with("_STEPCOUNT")) {
                d = 0;
                if (!number(d)) return;
                // A count too large for the slot is handed to increase_maxpoints before any data
                // line is read. The cap at 2e9 keeps the conversion to int in range.
                if (d > double(max_points)) return increase_maxpoints(s, int(std::min(d, 2e9)));
                Slot_Entry(st.nombre_de_points, slot) = int(std::max(d, 0.0));
                // Only a count actually written is held against the data later; -1 means there is
                // nothing to compare.
                if (!value.empty()) step_count = long(std::max(d, 0.0)), count_line = i;
            } else if (t.starts_with("_START")) {
                if (!number(st.x_start)) return;
                // The "=" or blank after the name keeps this branch apart from _2THETACOUNTS and
                // _2THETACPS, which begin with the same letters.
                start_given = start_given || !value.empty();
            } else if (t.starts_with("_2THETA=") || t.starts_with("_2THETA ")) {
                // The start of a coupled scan when no _START gives it.
                double a = 0;
                if (!number(a)) return;
                if (!start_given && !value.empty()) st.x_start = a, start_given = true;
            } else if (t.starts_with("_WL1")) {
                d = 0;
                if (!number(d)) return;
                if (!value.empty()) st.default_wavelength = d, Slot_Entry(st.wavelength, slot) = d;
            } else if (t.starts_with("_WL2")) {
                if (!number(st.default_wavelength2)) return;
            } else if (t.starts_with("_WLRATIO")) {
                if (!number(st.default_intensity_ratio)) return;
            } else if (t.starts_with("_TEMPERATURE")) {
                d = 0;
                if (!number(d)) return;
                Slot_Entry(st.temperature, slot) = float(d);
            }
            key_line = i;
        }
        if (kind == Kind::None) return Erroneous_Format(s, u.file);
        // For kinds other than Cps, a keyword line with "=" is followed by one more non-blank line
        // that is not data. It is skipped, and a file that ends before it is a format error.
        if (kind != Kind::Cps && L[key_line].find('=') != std::string::npos) {
            while (i < L.size() && Trimmed(L[i]).empty()) ++i;
            if (i >= L.size()) return Erroneous_Format(s, u.file);
            ++i;
        }
        if (!st.command_line_mode && !st.data_cps_given) {
            // Cleared first, so that a true left by an earlier dialog is not taken for an answer
            // to this one.
            st.dialog_ok = false;
            Call(s, "dialog_box_cps", st.selected_file + " !");
            if (!st.dialog_ok) return (void)(st.read_ok = false);
        }
        // The step time is the divisor when rates are wanted, so a missing or tiny one is refused
        // before any division.
        if (time < st.eps && st.data_cps) {
            Box(s, " \"STEP_TIME\" item not defined in the .UXD file !", "Spectrel message:");
            st.read_ok = false;
            return;
        }
        const bool theta = kind == Kind::Theta_Counts || kind == Kind::Theta_Cps;
        // The separator of the first data line.
        while (i < L.size() && Trimmed(L[i]).empty()) ++i;
        // A ";" here already closes the range. The test on i comes first because the separator is
        // taken from this line next.
        if (i >= L.size() || Trimmed(L[i]).starts_with(";")) return (void)u.Error(s, " ! No data after the data keyword !", i);
        const std::string_view first = L[i];
        // The choice holds for the whole range, with tab before ";" before ",": "20.0;15" is split
        // at ";", and later lines must split the same way.
        const char sep = first.find('\t') != std::string_view::npos ? '\t'
                       : first.find(';') != std::string_view::npos ? ';'
                       : first.find(',') != std::string_view::npos ? ','
                                                                    : 0;
        std::vector<float> x, y;
        bool more_ranges = false;
        std::size_t cut = 0;  // the points a line beyond the slot would need
        for (; i < L.size(); ++i) {
            const std::string_view t = Trimmed(L[i]);
            if (t.empty()) continue;
            // Moving past the ";" line lets the next range begin with its own headers.
            if (Left_Adjusted(t).starts_with(";")) {
                more_ranges = true;
                ++i;
                break;
            }
            // The number shown counts the keyword's line as 1, so the line right after it is 2.
            if (!Split(t, sep, v) || v.empty() || (theta && v.size() < 2))
                return (void)u.Error(s, " Error at line #: " + std::to_string(i + 1 - key_line), i);
            // With angles the first value is the X of the line and only the others are counts. A
            // line "20 5" has c = 1 and needs no step.
            const std::size_t c = theta ? v.size() - 1 : v.size();
            // The counts placed by the step: a step given, above 0, and a
            // start for a range without angles.
            if (!theta || c > 1) {
                if (!step_given) return (void)u.Error(s, " ! No _STEPSIZE before the counts !", i);
                if (!(st.x_step > 0)) return (void)u.Error(s, " ! _STEPSIZE is not above 0 !", step_line);
            }
            if (!theta && !start_given) return (void)u.Error(s, " ! No _START before the counts !", i);
            // The comparison is made in float, as X is stored: two angles that differ only beyond
            // float precision count as equal and are refused.
            if (theta && !x.empty() && !(float(v[0]) > x.back()))
                return (void)u.Error(s, " ! The angles of the range do not increase !", i);
            // Tested before the line is added, so the vectors never outgrow the slot. The size
            // asked for covers the points up to this line only, not the rest of the range.
            if (y.size() + c > max_points) {
                cut = y.size() + c;
                break;
            }
            for (std::size_t j = 0; j < c; ++j) {
                // Without angles, y.size() is the point's index in the range: start 10 and step
                // 0.02 put the sixth count at 10.1. With angles the step only spreads one line:
                // "20 5 7 6" and step 0.5 give X = 20, 20.5 and 21.
                const double xv = theta ? v[0] + double(j) * st.x_step : st.x_start + double(y.size()) * st.x_step;
                x.push_back(float(xv));
                y.push_back(float(v[theta ? j + 1 : j]));
            }
        }
        if (cut) return increase_maxpoints(s, int(cut));
        if (y.empty()) return (void)u.Error(s, " ! No data after the data keyword !", i);
        // A range whose length disagrees with its header is refused, and the message points at the
        // _STEPCOUNT line.
        if (step_count >= 0 && std::size_t(step_count) != y.size())
            return (void)u.Error(s, " ! _STEPCOUNT = " + std::to_string(step_count) + ", the range holds " +
                                        std::to_string(y.size()) + " counts !",
                                 count_line);
        const bool counts = kind == Kind::Counts || kind == Kind::Theta_Counts;
        const float tt = float(time);
        if (st.sigY.empty()) st.sigY.resize(1);
        std::vector<float>& sig = st.sigY[0];
        sig.resize(y.size());
        // The limits start reversed so that the first point replaces them. They are taken after
        // the conversion, so the Y limits belong to the values that are stored.
        float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
        // Rates shown as counts are multiplied by the time: 25 per second over 4 s gives 100 with
        // sigma 10. Rates kept as rates stay at 25, and their sigma is the square root of 100 over
        // 4, so 2.5. The absolute value keeps the root defined for negative input.
        for (std::size_t p = 0; p < y.size(); ++p) {
            float& yv = y[p];
            float sv = 0;
            if (counts && st.data_cps) yv /= tt, sv = std::sqrt(std::fabs(yv)) / tt;
            else if (counts) sv = std::sqrt(std::fabs(yv));
            else if (!st.data_cps) yv *= tt, sv = std::sqrt(std::fabs(yv));
            else sv = tt > 0 ? std::sqrt(std::fabs(tt * yv)) / tt : std::sqrt(std::fabs(yv));
            sig[p] = LTCX_Diffraction_Patterns::Deviation_Or_One(sv);
            xmin = std::min(xmin, x[p]), xmax = std::max(xmax, x[p]);
            ymin = std::min(ymin, yv), ymax = std::max(ymax, yv);
        }
        Slot_Entry(st.Xmin_of, slot) = xmin, Slot_Entry(st.Xmax_of, slot) = xmax;
        Slot_Entry(st.Ymin_of, slot) = ymin, Slot_Entry(st.Ymax_of, slot) = ymax;
        // The vectors are moved into the slot and must not be read after this line.
        Set_Slot(s, slot, std::move(x), std::move(y));
        st.read_ok = true;
        if (!multi) {
            if (more_ranges)
                Box(s, " ! Only the first scan of this multiple scan file can be displayed  !",
                    "Spectrel message: " + u.file);
            return;
        }
        // No ";" was met, so the lines are used up and there is no further range.
        if (!more_ranges) break;
    }
    // Reached only through a break, not after an error. The common wavelength is that of the first
    // slot, or 0 when there is none.
    if (multi) {
        st.nb_plotted = st.nb_patterns;
        st.same_wavelength = true;
        st.common_wavelength = st.wavelength.empty() ? 0.0 : st.wavelength[0];
    }
}

// Reads one scan into the current slot. The header is searched only for Alpha1= and [Data]; after
// that a line is X, Y and whatever columns follow, and the slot is filled once at the end.
void data_baxs_dql(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    std::size_t i = 0;
    for (; i < L.size(); ++i) {
        const std::string t = Left_Adjusted(L[i]);
        if (t.starts_with("[Data]")) break;
        if (t.starts_with("Alpha1=")) {
            double w = 0;
            if (!First_Value(t.substr(7), w)) return (void)u.Error(s, " ! Unreadable Alpha1 value !", i);
            Slot_Entry(st.wavelength, slot) = w;
        }
    }
    i += 2;  // the [Data] line and the column heading
    // This catches two cases: without a [Data] line i is two past the end, and with [Data] as the
    // last line it is one past. A file that stops after the column heading gets through to the
    // test on x below.
    if (i > L.size()) return (void)u.Error(s, " ! No data after the [Data] heading !", L.size());
    std::vector<float> x, y;
    const std::size_t max_points = std::size_t(std::max(st.Max_Points, 0));
    std::vector<double> a, b, rest;
    std::size_t columns = 0;  // the commas of the first data line
    for (; i < L.size(); ++i) {
        const std::string_view t = Trimmed(L[i]);
        if (t.empty()) continue;
        const std::size_t c1 = t.find(','), c2 = t.rfind(',');
        if (c1 == std::string_view::npos) return (void)u.Error(s, " Error reading X and Y data", i);
        // Every line has the columns of the first: one cut inside its count
        // ("11.9500,2" of three columns) would read as a count of 2.
        const std::size_t commas = std::size_t(std::count(t.begin(), t.end(), ','));
        // 0 can stand for "no line yet" because a line without a comma has already been refused.
        if (columns == 0) columns = commas;
        if (commas != columns)
            return (void)u.Error(s,
                                 " ! The line has " + std::to_string(commas + 1) + " columns, the first one " +
                                     std::to_string(columns + 1) + " !",
                                 i);
        // Y lies between the first and the last comma: "11.95,230,0.5" gives X = 11.95, Y = 230
        // and 0.5 as the rest. With a single comma, Y is all the text after it.
        const std::string_view ys = c2 > c1 ? t.substr(c1 + 1, c2 - c1 - 1) : t.substr(c1 + 1);
        if (!Free_Values(t.substr(0, c1), a) || !Free_Values(ys, b) || a.size() != 1 || b.size() != 1)
            return (void)u.Error(s, " Error reading X and Y data", i);
        // One value at most after the last comma: more is a value the
        // layout does not hold.
        if (c2 > c1 && (!Free_Values(t.substr(c2 + 1), rest) || rest.size() > 1))
            return (void)u.Error(s, " Error reading X and Y data", i);
        if (X_Goes_Back(s, u, x, float(a[0]), i)) return;
        // Asks for one point more than the slot holds and gives up this read; nothing has been
        // stored yet.
        if (x.size() >= max_points) return increase_maxpoints(s, int(x.size()) + 1);
        x.push_back(float(a[0])), y.push_back(float(b[0]));
    }
    if (x.empty()) return (void)u.Error(s, " ! No data after the [Data] heading !", L.size());
    // A zero count keeps the sigma 1 (a sigma 0 would weigh it without end).
    Set_Counted_Slot(s, slot, std::move(x), std::move(y));
}

}  // namespace Spectrel
