// CPI files (six header lines, SCANDATA, one count a line) and the two
// Rigaku exports: the tab-keyed text export of X Y lines and the ASC file
// of *KEY = value lines and rows of counts.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "math/fixed_text.hpp"
#include "spectrel/io/io.hpp"
#include "math/ascii.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Trimmed;

// Each x comes from its index and not from the x before it, so rounding errors do not add up:
// start 10, step 0.5 and index 4 give 12.
void Grid(float start, float step, std::size_t n, std::vector<float>& x) {
    x.resize(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = start + float(i) * step;
}

// For header values that can be read but make no sense together. It marks the read as failed
// itself, so callers just return.
void Problem_Box(Session& s, const std::string& text, const std::string& title) {
    s.st.read_ok = false;
    Box(s, text, title);
    if (s.st.log_file_on) write_log_file(s, " => " + text), write_log_file(s, " ");
}

}  // namespace

// The header lines are checked in file order, because the step can be judged only once both ends
// of the range are known. The slot's data are set at the very end, after the counts have been read
// in full.
void data_cpi(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    const std::string file = u.file;
    // Indexed by the header line, counted from 0; the order must follow that of the file.
    static const char* const what[] = {": line 1 (comment)", ": line 2 (2Theta_min)", ": line3 (2Theta_max",
                                       ": line 4 (2theta_step)", ": line 5 (target)", ": line 6 (wavelength)"};
    double v[6] = {};
    for (std::size_t k = 0; k < 6; ++k) {
        if (k >= L.size()) return (void)u.Error(s, what[k], L.size());
        if ((k >= 1 && k <= 3) || k == 5) {
            if (!First_Value(L[k], v[k])) return (void)u.Error(s, what[k], k);
        }
        const std::string at = " (line " + std::to_string(u.first_line + int(k)) + ")";
        // Written as a negated "less than" so that equal ends and a NaN are refused too.
        if (k == 2 && !(v[1] < v[2])) {
            Problem_Box(s, "! THmin <= THmax !" + at, "Spectrel message: " + file);
            return;
        }
        if (k == 3) {
            // One more point than steps, and a half to round to the nearest: 10 to 12 by 0.5 gives
            // 4 + 1.5 = 5.5, so 5 points. A zero step makes n infinite or NaN, but the test of
            // v[3] on the next line catches it. At least two points are required.
            const double n = std::floor((v[2] - v[1]) / v[3] + 1.5);
            if (!(v[3] > 0) || !(n >= 2)) {
                Problem_Box(s, "! Problem with THmin, step & THmax !" + at, "Spectrel message:" + file);
                return;
            }
            if (n > double(st.Max_Points)) {
                Slot_Entry(st.nombre_de_points, slot) = st.Max_Points;
                // No counts are read in this case. The limit of 2e9 keeps the conversion to int in
                // range.
                increase_maxpoints(s, int(std::min(n, 2e9)));
                return;
            }
        }
    }
    // The same formula as in the header check, so n is known to be at least 2 and no more than
    // Max_Points before y is sized.
    const std::size_t n = std::size_t((v[2] - v[1]) / v[3] + 1.5);
    st.x_start = v[1], st.x_end = v[2], st.x_step = v[3];
    Slot_Entry(st.wavelength, slot) = v[5];
    // Whatever stands between the six header lines and SCANDATA is passed over; the word must
    // begin its line.
    std::size_t i = 6;
    while (i < L.size() && !L[i].starts_with("SCANDATA")) ++i;
    if (i >= L.size()) return (void)u.Error(s, " ! No SCANDATA line before the end of the file !", L.size());
    std::vector<float> x, y(n);
    std::vector<double> c;
    std::size_t at = i + 1;
    // The line index moves on at each pass but k only with a count, so blank lines do not use up
    // points.
    for (std::size_t k = 0; k < n; ++at) {
        if (at >= L.size()) return (void)u.Error(s, " ! The file ends before its " + std::to_string(n) + " counts !", at);
        // One count a line (blank lines passed over): a second value on it
        // is no count of the scan.
        if (!Free_Values(L[at], c) || c.size() > 1) return (void)u.Error(s, " Error reading a count", at);
        if (c.empty()) continue;
        y[k++] = float(c[0]);
    }
    // Here at stands one line past the last count, and a false result ends the read before the
    // slot is filled.
    if (!Nothing_After(s, u, at, n, "counts")) return;
    Grid(float(v[1]), float(v[3]), n, x);
    Set_Counted_Slot(s, slot, std::move(x), std::move(y));
    st.read_ok = true;
}

// A first pass takes the tab-keyed header and a second one the points. "Step" closes the header,
// so a "Start" or "Stop" below it is not looked at; without a "Step" the second pass begins at the
// first line and skips the header lines as text.
void data_rigaku_txt(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    std::size_t d = 0;
    bool header_done = false;
    for (std::size_t i = 0; i < L.size() && !header_done; ++i) {
        const std::string t = Left_Adjusted(L[i]);
        const std::size_t tab = t.find('\t');
        if (t.empty() || tab == std::string::npos || tab == 0) continue;
        const std::string key(Trimmed(t.substr(0, tab)));
        const std::string value = t.substr(tab + 1);
        double v = 0;
        if (key == "Sample") st.main_title = Left_Adjusted(value);
        else if (key == "Start" || key == "Stop" || key == "Step") {
            if (!First_Value(value, v)) return (void)u.Error(s, "Error readind the \"" + key + "\" field", i);
            (key == "Start" ? st.x_start : key == "Stop" ? st.x_end : st.x_step) = v;
            if (key == "Step") header_done = true, d = i + 1;
        }
    }
    if (!header_done) d = 0;  // no header: the whole file is data

    std::vector<float> x, y;
    const std::size_t max_points = std::size_t(std::max(st.Max_Points, 0));
    std::vector<double> v;
    bool full = false;
    std::size_t text_line = 0;  // a line of text after the points began
    for (std::size_t i = d; i < L.size(); ++i) {
        const std::string t = Left_Adjusted(L[i]);
        if (t.empty() || t[0] == '!' || t[0] == '#') continue;
        if (LTCX_Ascii::Is_Letter(t[0])) {
            // Text ahead of the first point is taken as a heading. Later text is just remembered:
            // it becomes an error if another point follows, while closing text is accepted.
            if (!x.empty() && text_line == 0) text_line = i;
            continue;
        }
        // Points after a line of text: that line was one of them, damaged.
        if (text_line) return (void)u.Error(s, "Error reading X and Y data", text_line);
        // A tab is tried first and a comma only when there is no tab, with exactly one number on
        // each side. A line with neither must hold two values, as in "10.0 250".
        std::size_t sep = t.find('\t');
        if (sep == std::string::npos) sep = t.find(',');
        double xv = 0, yv = 0;
        if (sep != std::string::npos && sep >= 1) {
            std::vector<double> a, b;
            if (!Free_Values(t.substr(0, sep), a) || a.size() != 1) return (void)u.Error(s, "Error reading X data", i);
            if (!Free_Values(t.substr(sep + 1), b) || b.size() != 1) return (void)u.Error(s, "Error reading Y data", i);
            xv = a[0], yv = b[0];
        } else {
            if (!Free_Values(t, v) || v.size() != 2) return (void)u.Error(s, "Error reading X and Y data", i);
            xv = v[0], yv = v[1];
        }
        // Compared as floats, the way X is stored: two values that differ only beyond float
        // precision count as equal and are refused.
        if (!x.empty() && !(float(xv) > x.back())) return (void)u.Error(s, " ! X does not increase !", i);
        if (x.size() >= max_points) {
            full = true;
            break;
        }
        x.push_back(float(xv)), y.push_back(float(yv));
    }
    if (full) {
        // Comment and text lines are counted too, so this is an upper bound for the points, which
        // is enough for asking for room. Nothing is stored in this case.
        std::size_t lines = 0;
        for (std::size_t i = d; i < L.size(); ++i) lines += !Left_Adjusted(L[i]).empty();
        return increase_maxpoints(s, int(std::min<std::size_t>(lines, 2000000000)));
    }
    if (x.empty()) return (void)u.Error(s, "Error reading X and Y data", L.size());
    const std::size_t m = x.size();
    // The range and step of the header give way to those of the points themselves. The step is the
    // mean one: 5 points from 10 to 12 give 0.5, and a single point gives 0, which avoids dividing
    // by zero.
    st.x_start = x.front(), st.x_end = x.back();
    st.x_step = m > 1 ? (st.x_end - st.x_start) / double(m - 1) : 0.0;
    Set_Counted_Slot(s, slot, std::move(x), std::move(y));
    st.read_ok = true;
}

// Reads the header up to *COUNT, then as many counts as it announces, and builds X from *START and
// *STEP. Keys below *COUNT have no effect, since the second loop skips lines that begin with "*".
void data_rigaku_asc(Session& s) {
    Spectrel_Params& st = s.st;
    const Unit_Lines u = Rest_Of_Unit(s);
    const auto& L = u.lines;
    const int slot = Current_Slot(st);
    std::size_t i = 0;
    bool counted = false, start_given = false, step_given = false;
    std::size_t step_line = 0;
    // The increment still runs after *COUNT is found, so i then stands at the first line behind
    // it, where the counts begin.
    for (; i < L.size() && !counted; ++i) {
        const std::string t = Left_Adjusted(L[i]);
        const std::size_t tab = t.find('\t');
        if (t.empty() || tab == std::string::npos || tab == 0) continue;
        if (t.starts_with("*END") || t.starts_with("*EOF")) break;
        const std::string key(Trimmed(t.substr(0, tab)));
        const std::size_t eq = t.find('=');
        const std::string value = eq == std::string::npos ? std::string() : t.substr(eq + 1);
        double v = 0;
        // The target is written only after a successful read, so a bad field leaves the earlier
        // value in place.
        auto number = [&](double& target) {
            if (!First_Value(value, v)) return u.Error(s, "Error readind the \"" + key + "\" field", i);
            target = v;
            return true;
        };
        if (key == "*SAMPLE") st.main_title = Left_Adjusted(value);
        else if (key == "*WAVE_LENGTH1") {
            if (!number(st.default_wavelength)) return;
            Slot_Entry(st.wavelength, slot) = st.default_wavelength;
        } else if (key == "*WAVE_LENGTH2") {
            if (!number(st.default_wavelength2)) return;
        } else if (key == "*START") {
            if (!number(st.x_start)) return;
            start_given = true;
        } else if (key == "*STOP") {
            if (!number(st.x_end)) return;
        } else if (key == "*STEP") {
            if (!number(st.x_step)) return;
            step_given = true, step_line = i;
        } else if (key == "*COUNT") {
            double c = 0;
            if (!number(c)) return;
            // A fraction, zero or negative number is refused before the conversion to int, which
            // would hide a fraction.
            if (c != std::floor(c) || c < 1) return (void)u.Error(s, "Error readind the \"*COUNT\" field", i);
            if (c > double(st.Max_Points)) return increase_maxpoints(s, int(std::min(c, 2e9)));
            st.npts_read = int(c);
            counted = true;
        }
    }
    if (!counted) return (void)u.Error(s, " ! No *COUNT line in the header !", std::min(i, L.size()));
    const std::size_t n = std::size_t(st.npts_read);
    // The scan's grid is its own, never an earlier file's.
    if (!start_given || !step_given)
        return (void)u.Error(s, " ! No *START or *STEP before *COUNT !", std::min(i, L.size()) - 1);
    // The line of *STEP was kept for this message, because i has moved on past *COUNT by now.
    if (!(st.x_step > 0)) return (void)u.Error(s, " ! The *STEP of the scan is not above 0 !", step_line);
    std::vector<float> y;
    y.reserve(n);
    std::vector<double> v;
    // Follows the last line that gave counts, so that a shortage is reported where the data stop
    // and not at the end of the file.
    std::size_t last = i;
    for (; i < L.size(); ++i) {
        std::string t = Left_Adjusted(L[i]);
        // Ends the read at the close of the first scan; any scan after it is left unread.
        if (t.starts_with("*END")) break;
        if (t.empty() || t[0] == '!' || t[0] == '#' || t[0] == '*') continue;
        if (!Free_Values(t, v)) return (void)u.Error(s, "Error reading Y data", i);
        // A count beyond *COUNT is one the header does not hold.
        if (y.size() + v.size() > n)
            return (void)u.Error(s, " ! More counts than *COUNT = " + std::to_string(n) + " !", i);
        for (const double c : v) y.push_back(float(c));
        last = i;
    }
    // Too many counts were refused in the loop, so past this test y holds exactly n values, as
    // many as Grid makes for x.
    if (y.size() < n)
        return (void)u.Error(s, " ! " + std::to_string(y.size()) + " counts for *COUNT = " + std::to_string(n) + " !",
                             last);
    std::vector<float> x;
    Grid(float(st.x_start), float(st.x_step), n, x);
    Set_Counted_Slot(s, slot, std::move(x), std::move(y));
    st.read_ok = true;
}

}  // namespace Spectrel
