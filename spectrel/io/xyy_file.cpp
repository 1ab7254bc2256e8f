// Tab-separated XYY files: a header of column names (X, then Y columns,
// each optionally followed by its "sig(" column) and the points of one
// pattern after the other, each pattern in its own column. The whole file
// is read before the plot is made anew for it, so a file that does not
// read leaves the loaded patterns as they were.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "math/files.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

using LTCX_Text::Stripped;

// The fields of a line cut at its tabs, each left-adjusted and kept to
// 16 characters (the last takes the rest of the line).
void Split_Tabs(std::string_view line, std::size_t ncol, std::vector<std::string>& out) {
    // Starts with ncol empty fields, so a line with fewer tabs still fills every column. With ncol
    // 4, "1\t\t5" gives "1", "", "5" and "": the loop breaks at the last tab and the fourth field
    // stays empty.
    out.assign(ncol, std::string());
    std::size_t from = 0;
    for (std::size_t k = 0; k < ncol; ++k) {
        const std::size_t tab = k + 1 < ncol ? line.find('\t', from) : std::string_view::npos;
        const std::string_view f =
            from <= line.size()
                ? line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from)
                : std::string_view();
        std::string t = Left_Adjusted(f);
        if (t.size() > 16) t.resize(16);
        out[k] = std::move(t);
        if (tab == std::string_view::npos) break;
        // The next field starts right behind the tab, so two tabs in a row give an empty field
        // instead of being merged.
        from = tab + 1;
    }
}

// An empty field counts as zero and succeeds. A value outside the range of float is refused here,
// which is what allows the caller to narrow its doubles with float() unchecked.
bool Field_Value(const std::string& field, double& v) {
    if (field.empty()) {
        v = 0;
        return true;
    }
    return LTCX_Lines::List_Value(Stripped(field), v) && LTCX_Narrow::Fits<float>(v);
}

// A run of consecutive points taken from one Y column. x, y and sig grow together, one entry a
// point, so one index serves all three.
struct Column_Pattern {
    std::string label;
    std::vector<float> x, y, sig;
    bool has_sigma = false;
};

}  // namespace

// One less than the number of columns: two tabs separate three fields.
int get_tab_nb(std::string_view text) { return int(std::count(text.begin(), text.end(), '\t')); }

void lecture_fichier_xyy(Session& s) {
    Spectrel_Params& st = s.st;
    // A copy, because st.file_name is set again from it after Remake_Module.
    const std::string file = Left_Adjusted(st.file_name);
    if (Refused_As_No_Text(s, file)) return;
    std::ifstream in(LTCX_Files::To_Path(file), std::ios::binary);
    if (!in) {
        st.read_ok = false;
        Box(s, " ERROR OPENING THE " + file + " FILE !", "Spectrel message: ");
        return;
    }
    std::vector<std::string> L;
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        // The file is opened in binary mode, so the carriage return of a "\r\n" line end can still
        // be there; left in place, it would end up in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        L.push_back(std::move(line));
    }
    // Takes a zero-based index and reports a one-based line. Errors about the file as a whole pass
    // L.size(), which shows as the line after the last.
    auto error = [&](const std::string& text, std::size_t index) {
        (void)Read_Error(s, file, text + " (line " + std::to_string(index + 1) + ")");
    };
    // The first line with a tab is the header; lines without one before it are skipped, whatever
    // they hold.
    std::size_t head = 0;
    while (head < L.size() && get_tab_nb(L[head]) == 0) ++head;
    if (head >= L.size())
        return error(" ! No header line of tab-separated column names before the end of the file !",
                     L.size());
    std::string header = Left_Adjusted(L[head]);
    if (!header.empty() && header[0] == '!') header.erase(0, 1);
    const std::size_t ncol = std::size_t(get_tab_nb(header)) + 1;
    std::vector<std::string> names, fields;
    Split_Tabs(header, ncol, names);
    // Flags the columns whose name starts with "sig(" in either case. One such column is enough to
    // turn the error bars on for the plot.
    std::vector<char> is_sigma(ncol + 1, 0);
    bool error_bars = false;
    for (std::size_t k = 0; k < ncol; ++k)
        if (l_case(names[k].substr(0, 4)) == "sig(") is_sigma[k] = 1, error_bars = true;

    // The points, each pattern in the first column that holds a value.
    std::vector<Column_Pattern> patterns;
    // m is the Y column of the current point, m0 that of the pattern being filled, and 0 means
    // none yet, since column 0 is X.
    std::size_t m = 0, m0 = 0, longest = 0;
    for (std::size_t i = head + 1; i < L.size(); ++i) {
        if (Stripped(L[i]).empty()) continue;
        Split_Tabs(L[i], ncol, fields);
        // m keeps its value from line to line: with more than two columns, a line whose Y fields
        // are all empty stays in the current pattern and adds a point with Y zero. Only before the
        // first Y value is that an error.
        if (ncol <= 2) {
            m = 1;
        } else {
            for (std::size_t k = 1; k < ncol; ++k)
                if (!fields[k].empty()) {
                    m = k;
                    break;
                }
        }
        if (m == 0) return error(" ! No Y value on the first line of points !", i);
        // A change of column opens a new pattern. With columns X, A, sig(A), B, the line
        // "10\t5\t1" goes to A (m = 1) and "10\t\t\t7" opens B (m = 3). Coming back to an earlier
        // column opens another pattern with the same label, it does not extend the old one.
        if (m != m0) {
            m0 = m;
            patterns.push_back({});
            patterns.back().label = names[m];
        }
        double x = 0, y = 0, e = 0;
        if (!Field_Value(fields[0], x) || !Field_Value(fields[m], y))
            return error(" Error reading a value", i);
        Column_Pattern& p = patterns.back();
        p.x.push_back(float(x)), p.y.push_back(float(y));
        // The sigma is looked for only in the column right after the Y column. Without one a zero
        // is stored, which keeps sig as long as x and y.
        if (ncol > 2 && m + 1 < ncol && is_sigma[m + 1]) {
            if (!Field_Value(fields[m + 1], e)) return error(" Error reading a sigma", i);
            p.sig.push_back(float(e));
            p.has_sigma = true;
        } else {
            p.sig.push_back(0.0f);
        }
        longest = std::max(longest, p.x.size());
    }
    if (patterns.empty()) return error(" ! No point after the header !", L.size());
    // Has to come before Remake_Module, while refusing the file still costs nothing.
    if (Beyond_Memory(s, double(patterns.size()) + 2, double(longest)))
        return error(" ! " + std::to_string(patterns.size()) + " patterns of up to " +
                         std::to_string(longest) + " points: more than the memory can take !",
                     L.size());

    // The plot made anew with room for the file (1000 x 1000 at least).
    const int format = st.format_number;
    // These settings are copied out before Remake_Module and put back right after it, so they hold
    // whatever the remake does to the session.
    const bool xyy_loaded = st.xyy_file, command_line = st.command_line_mode;
    const std::string folder = st.working_directory, x_legend = st.x_legend;
    const int slots = std::max<int>(1000, int(patterns.size()) + 2),
              points = std::max<int>(1000, int(longest));
    Remake_Module(s, slots, points);
    st.format_number = format, st.file_name = file, st.xyy_file = xyy_loaded,
    st.command_line_mode = command_line;
    st.error_bars = error_bars, st.working_directory = folder, st.x_legend = x_legend;
    {
        std::string name, dir;
        get_name_directory(file, name, dir);
        st.selected_file = name;
    }
    // All slots start without sigmas; the loop below fills in only the patterns that have them.
    st.sigma_arrays = true;
    st.sigY.assign(std::size_t(slots), std::vector<float>());
    st.sigma.assign(std::size_t(slots), 0);
    st.raw_sigma.assign(std::size_t(slots), 0);
    for (std::size_t k = 0; k < patterns.size(); ++k) {
        Column_Pattern& p = patterns[k];
        // Slots count from 1 while sigma and sigY are indexed from 0: the first pattern is slot 1
        // and sigma[0].
        const int slot = int(k) + 1;
        Slot_Entry(st.data_file, slot).label = p.label;
        Slot_Entry(st.data_file, slot).file_name = file;
        Slot_Entry(st.data_file, slot).format = format;
        if (p.has_sigma) st.sigma[k] = 1, st.sigY[k] = std::move(p.sig);
        // Moves the points out of p, so nothing may read p.x or p.y after this.
        Set_Slot(s, slot, std::move(p.x), std::move(p.y));
    }
    st.nb_patterns = st.nb_plotted = int(patterns.size());
    st.plot_first = 1;
    // The list only grows, as a shorter one would be overrun by the fill; entries beyond
    // nb_patterns keep their values.
    if (int(st.trace_pattern.size()) < st.nb_patterns) st.trace_pattern.resize(std::size_t(st.nb_patterns));
    std::fill(st.trace_pattern.begin(), st.trace_pattern.begin() + st.nb_patterns, true);
    if (error_bars && !st.command_line_mode) s.kit.Set_Menu_Check(213, true);
    // Replaces the X legend put back above with the header's first column name.
    st.x_legend = names[0];
    st.fixed_legends = true;
    st.read_ok = true;
}

}  // namespace Spectrel
