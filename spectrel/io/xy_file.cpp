// Free-format X-Y files (format 1) and DIFFAX .spc files (format 16): the
// header styles, then a layout taken from the columns of the first data
// line (Y only; X Y; X Y sigma; X and several Y columns, one slot each).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "math/fixed_text.hpp"
#include "patterns/count_floors.hpp"
#include "spectrel/io/io.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

namespace {

struct Xy_Reading {
    Session& s;
    std::vector<std::string> lines;
    int first_line = 1;  // number in the file of lines[0]
    std::string file;

    bool Error(const std::string& text, std::size_t index) {
        return Read_Error(s, file, text + " (line " + std::to_string(first_line + int(index)) + ")");
    }
    // More points than Max_Points: the message gives the file's own count
    // (its data lines from line `first`, or its values for a list).
    bool Too_Many(std::size_t first, bool values = false) {
        std::size_t n = 0;
        std::vector<double> v;
        for (std::size_t i = first; i < lines.size(); ++i)
            if (values ? Free_Values(lines[i], v) : lines[i].find_first_not_of(" \t,") != std::string::npos)
                n += values ? v.size() : 1;
        increase_maxpoints(s, int(std::min<std::size_t>(n, 2000000000)));
        return false;
    }
    // The values of data line i, which must hold every column of the first
    // one and no more; a blank line holds none (`v` empty) and is passed over.
    bool Whole_Line(std::vector<double>& v, std::size_t fields, std::size_t i, const char* what) {
        if (v.empty()) return true;
        if (v.size() < fields) return Error(std::string(what) + ": the line holds " + std::to_string(v.size()) +
                                                " of the " + std::to_string(fields) + " columns", i);
        if (v.size() > fields) return Error(std::string(what) + ": the line holds more than the " +
                                                std::to_string(fields) + " columns of the first one", i);
        return true;
    }
    // The X of line i after the points read: a scan never goes back.
    bool Increasing(const std::vector<float>& x, float xv, std::size_t i) {
        if (x.empty() || !(xv < x.back())) return true;
        char t[96];
        std::snprintf(t, sizeof t, " ! X decreases: %g after %g !", double(xv), double(x.back()));
        return Error(t, i);
    }
    void Duplicate(float x) {
        if (!s.st.debug_mode) return;
        char t[80];
        std::snprintf(t, sizeof t, "!! Continuous points have same X = %12.5f values !!", double(x));
        Box(s, t, "Spectrel message:");
    }
};

}  // namespace

void lecture_fichier_format1(Session& s) {
    Spectrel_Params& st = s.st;
    Xy_Reading r{s, {}, 1, std::string(LTCX_Text::Stripped(st.file_name))};
    {
        // The lines from where the frame left the unit (after the comments).
        Unit_Lines u = Rest_Of_Unit(s);
        r.lines = std::move(u.lines);
        r.first_line = u.first_line;
    }
    const std::string file = r.file;
    std::string ext;
    ext = l_case(LTCX_String_Utilities::File_Extension(file));
    const int slot = Current_Slot(st);
    const std::size_t max_points = std::size_t(std::max(st.Max_Points, 0));
    auto& L = r.lines;
    if (L.empty()) return (void)r.Error("Error reading line 1", 0);

    std::size_t d = 0;  // first data line
    bool igor = false;
    if (L[0].starts_with("XYDATA")) {
        if (L.size() < 6) return (void)r.Error("Error reading comment line", L.size());
        st.main_title = L[1];
        d = 6;
        while (d < L.size() && L[d].starts_with("!")) ++d;
    } else if (L[0].starts_with("GENERAL") && ext == ".int") {
        d = 2;
    } else if (L[0].starts_with("IGOR") && ext == ".int") {
        igor = true;
        d = 3;
    } else if (L.size() > 1 && L[1].starts_with("----------")) {
        d = 2;
    }

    std::vector<float> x, y, sig;
    x.reserve(std::min<std::size_t>(L.size(), max_points));
    y.reserve(x.capacity());
    std::vector<double> v;
    bool quiet = false;  // duplicates of .spc files are dropped without a report
    auto add = [&](float xv, float yv, float sv, bool drop_repeated) {
        if (drop_repeated && !x.empty() && std::fabs(xv - x.back()) < 1e-6f) {
            if (!quiet) r.Duplicate(xv);
            return true;
        }
        if (x.size() >= max_points) return false;
        x.push_back(xv), y.push_back(yv), sig.push_back(sv);
        return true;
    };
    auto finish = [&](int kv) {
        Set_Slot(s, slot, std::move(x), std::move(y));
        if (st.sigY.empty()) st.sigY.resize(1);
        st.sigY[0] = std::move(sig);
        if (kv >= 0) {
            if (int(st.KV_format.size()) < slot) st.KV_format.resize(std::size_t(slot));
            st.KV_format[std::size_t(slot - 1)] = kv;
        }
    };

    if (igor) {
        for (std::size_t i = d; i < L.size() && !L[i].starts_with("END"); ++i) {
            if (!Free_Values(L[i], v) || v.size() < 2) return (void)r.Error("Error reading X and Y data", i);
            if (!add(float(v[0]), float(v[1]), Counting_Sigma(float(v[1])), true)) return (void)r.Too_Many(d);
        }
        return finish(-1);
    }
    if (d >= L.size()) return (void)r.Error("Error reading X and Y data", d);
    std::string first = L[d];
    std::replace(first.begin(), first.end(), '\t', ' ');
    const int fields = nombre_de_colonnes(s, first);
    if (!st.file_read_ok) return (void)r.Error("Error reading X and Y data", d);

    int kv = -1;
    bool multi = false;
    int m = 1;
    if (ext == ".chi") {
        if (d + 3 >= L.size()) return (void)r.Error("! Error reading header line !", std::min(d + 3, L.size()));
        if (!Free_Values(L[d + 3], v) || v.empty() || v[0] != std::floor(v[0]))
            return (void)r.Error(" ! Error reading the number of points (line 4) !", d + 3);
        // A count is checked as the number it reads before it becomes an
        // integer: 1 or more, and no more than the lines after it.
        const std::size_t lines_after = L.size() - (d + 4);
        if (!(v[0] >= 1.0) || v[0] > double(lines_after)) {
            const std::string& head = L[d + 3];
            const std::size_t from = std::min(head.find_first_not_of(" \t"), head.size());
            const std::string word = head.substr(from, head.find_first_of(" \t,", from) - from);
            return (void)r.Error(" ! The number of points of line 4 (" + word +
                                     ") is no count of the " + std::to_string(lines_after) +
                                     " lines after it (1 or more, one point a line) !",
                                 d + 3);
        }
        const long n = long(v[0]);
        if (n > long(max_points)) {
            increase_maxpoints(s, int(std::min(n, 2000000000L)));
            return;
        }
        std::size_t i = d + 4;
        for (long k = 0; k < n; ++k, ++i) {
            if (i >= L.size() || !Free_Values(L[i], v) || v.size() < 2) return (void)r.Error("Error reading X and Y data", i);
            if (!x.empty() && std::fabs(float(v[0]) - x.back()) < 1e-6f) {
                r.Duplicate(float(v[0]));
                st.read_ok = false;
                return;
            }
            add(float(v[0]), float(v[1]), Counting_Sigma(float(v[1])), false);
        }
        for (; i < L.size(); ++i)
            if (L[i].find_first_not_of(" \t") != std::string::npos)
                return (void)r.Error(" ! More data after the " + std::to_string(n) + " points of line 4 !", i);
    } else if (fields == 1) {
        // Y only, read as one list over the lines: the k-th value at X = k.
        for (std::size_t i = d; i < L.size(); ++i) {
            if (!Free_Values(L[i], v)) return (void)r.Error(i == d ? "Error reading X and Y data" : "Error reading Y data", i);
            for (const double yv : v)
                if (!add(float(x.size() + 1), float(yv), Counting_Sigma(float(yv)), false)) return (void)r.Too_Many(d, true);
        }
    } else if (fields == 2 || fields == 3) {
        const bool spc = fields == 3 && st.format_number == 16;
        quiet = spc;
        const char* what = fields == 2 ? "Error reading X and Y data" : "Error reading X, Y and sigmas data";
        std::vector<double> head;  // the values of the first data line
        for (std::size_t i = d; i < L.size(); ++i) {
            if (!Free_Values(L[i], v))
                return (void)r.Error(spc && i == d ? "Error reading .spc DIFFAX data" : what, i);
            if (i == d) head = v;
            // A first line of a start, a step and an end, then lines of
            // counts: a free-format file (Strativ's job_N.dat), which the
            // message names with the way to read it.
            if (fields == 3 && !spc && v.size() > 3 && head.size() == 3 && head[1] > 0.0 && head[0] < head[2] &&
                head[1] <= head[2] - head[0])
                return (void)r.Error(std::string(what) + ": the line holds more than the 3 columns of the first one; the "
                                         "first line reads as the start, the step and the end of a free-format file "
                                         "(INSTRM 0): spectrel " + file + " INSTRM=0 reads it",
                                     i);
            if (!r.Whole_Line(v, std::size_t(fields), i, what)) return;
            if (v.empty()) continue;
            if (!r.Increasing(x, float(v[0]), i)) return;
            const float yv = float(spc ? v[2] : v[1]);
            float sv = Counting_Sigma(yv);
            if (fields == 3 && !spc) sv = LTCX_Diffraction_Patterns::Deviation_Or_One(float(v[2]));
            const bool drop = fields == 3 || !st.keep_repeated_x;
            if (!add(float(v[0]), yv, sv, drop)) return (void)r.Too_Many(d);
        }
        kv = spc ? -1 : 10;
        if (fields == 3 && !spc) {
            if (int(st.raw_sigma.size()) < slot) st.raw_sigma.resize(std::size_t(slot));
            st.raw_sigma[std::size_t(slot - 1)] = 1;
        }
    } else {
        // X and m Y columns into the next m slots; what does not fit is refused.
        multi = true;
        m = fields - 1;
        if (slot + m - 1 > st.Max_Patterns) {
            Refuse_File(s, "! The " + std::to_string(m) + " Y columns of " + file + " need " + std::to_string(m) +
                               " pattern slots: " + std::to_string(st.Max_Patterns - slot + 1) + " are free !");
            return;
        }
        std::vector<std::vector<float>> ys(static_cast<std::size_t>(m));
        for (std::size_t i = d; i < L.size(); ++i) {
            if (!Free_Values(L[i], v)) return (void)r.Error("Error reading X and Y data", i);
            if (!r.Whole_Line(v, std::size_t(fields), i, "Error reading X and Y data")) return;
            if (v.empty()) continue;
            if (!r.Increasing(x, float(v[0]), i)) return;
            if (!x.empty() && std::fabs(float(v[0]) - x.back()) < 1e-6f) {
                r.Duplicate(float(v[0]));
                continue;
            }
            if (x.size() >= max_points) return (void)r.Too_Many(d);
            x.push_back(float(v[0]));
            for (int j = 0; j < m; ++j) ys[std::size_t(j)].push_back(float(v[std::size_t(j + 1)]));
        }
        for (int j = m - 1; j >= 0; --j) Set_Slot(s, slot + j, x, std::move(ys[std::size_t(j)]));
        st.multi_column_xy = true;
        st.nb_patterns = slot + m - 1;
        st.nb_plotted = std::max(st.nb_plotted, st.nb_patterns);
    }
    if (!multi) finish(kv);

    // Time of flight is told by the first X; it does not mix with 2theta.
    const std::vector<float>& xs = st.X_Of(slot + m - 1);
    if (xs.empty()) return;
    const bool high = xs[0] > 180;
    const bool refuse = (!high && st.tof_data && st.nb_patterns > 1) ||
                        (high && !multi && st.nb_patterns != 1 && !st.tof_data);
    if (refuse) {
        Refuse_File(s, "! Constant wavelength data cannot be mixed with time of flight data !");
        if (st.log_file_on)
            write_log_file(s, " => ! Problem: constant wavelength data cannot be mixed with time of flight data !");
        return;
    }
    if (high) st.tof_data = true, st.cw_data = false, st.energy_data = false;
    else if (st.nb_patterns == 1) st.tof_data = false, st.cw_data = true;
}

}  // namespace Spectrel
