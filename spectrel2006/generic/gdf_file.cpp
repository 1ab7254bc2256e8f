// The generic data file: header keywords found anywhere, then curve blocks
// between "{/" and "/}" lines, each with its N_POINTS line, its data lines
// and its option words.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "math/files.hpp"
#include "spectrel2006/generic/generic.hpp"
#include "spectrel2006/generic/generic_lines.hpp"

namespace Spectrel2006 {

using namespace Generic_Lines;

// The array sizes, the values, the file's lines and the window id stay as they were. With
// curve_count and every point count at 0 the XY drawing reads no cell, so the kept arrays do no
// harm. The emptied file_name also makes the Reload button ask for a file.
void Reset_Generic_Store(Generic_Store& g) {
    g.plot_type = "polyl";
    g.curve_count = 0;
    g.point_count.fill(0);
    for (std::string& l : g.legend) l.clear();
    g.legend_flag.fill(false);
    g.error_flag.fill(false);
    g.marker_flag.fill(false);
    g.scatter_flag.fill(false);
    g.exploded.fill(false);
    g.title.clear();
    g.legend_x.clear();
    g.legend_y.clear();
    g.file_name.clear();
}

// Status starts at 1 and turns 0 only on the last line, so each early return counts as a failure.
// The file is passed over several times: header keys, block limits, the largest point count, then
// the data, because the arrays must be sized before a value is stored.
void Read_Gdf_File(Kit& kit, S_State& s, Generic_Store& g, const std::string& path, int& status) {
    status = 1;
    // Every refusal names the file, and the line when there is one; the
    // store is then emptied so that no count outlives its arrays.
    auto fail = [&](const std::string& message, int line = 0) {
        std::string where = " (file " + path;
        if (line > 0) where += ", line " + std::to_string(line);
        // Shown before the reset: on a reload, path refers to g.file_name itself, which the reset
        // clears.
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, message + where + ")");
        Reset_Generic_Store(g);
        g.rows = g.columns = 0;
        g.x.clear(), g.y.clear(), g.s.clear();
    };
    const std::vector<std::string> lines = Read_Lines(path);
    // An unreadable file and an empty one both arrive here as no lines.
    if (lines.empty()) return fail("No lines could be read");
    g.lines = lines;
    const int last = int(lines.size());
    std::string v;
    // A missing key clears v, so the title and the two axis legends simply become empty.
    Find_Key(lines, "TITLE", 1, last, v);
    g.title = v.substr(0, std::min<std::size_t>(v.size(), 132));
    const int np_line = Find_Key(lines, "N_PLOTS", 1, last, v);
    std::vector<double> n = Numbers(v);
    // Exactly one whole number is wanted: "N_PLOTS 3" and "N_PLOTS 3 curves" pass, since reading
    // stops at the first word that is no number, while "3.5" and "3 4" are refused.
    if (np_line == 0 || n.size() != 1 || n[0] != std::floor(n[0]))
        return fail("Error reading the number of Plots!", np_line);
    if (n[0] < 1) return fail("Number of plots to draw is zero!", np_line);
    if (n[0] > Max_Generic_Curves)
        return fail("More than " + std::to_string(Max_Generic_Curves) + " plots cannot be drawn!", np_line);
    const int curves = int(n[0]);
    Find_Key(lines, "LEGEND_X", 1, last, v);
    g.legend_x = v.substr(0, std::min<std::size_t>(v.size(), 132));
    Find_Key(lines, "LEGEND_Y", 1, last, v);
    g.legend_y = v.substr(0, std::min<std::size_t>(v.size(), 132));
    // The first word is cut to five lower-case letters, the form the drawing compares with:
    // "Histogram" becomes "histo", "PIECHART" becomes "piech". An unknown word is kept and later
    // draws nothing.
    if (Find_Key(lines, "PLOT_TYPE", 1, last, v) && !Words(v).empty())
        g.plot_type = Lower(Words(v)[0].substr(0, 7)).substr(0, 5);
    const bool pie = g.plot_type == "piech";

    // The blocks; a 41st is refused rather than written past the table.
    std::array<int, Max_Generic_Curves> start{}, end{};
    // Line numbers count from 1, so 0 means "not seen". Each "{/" opens the next slot; "/}" ends
    // the latest one, and is ignored before the first opening.
    int b = 0;
    for (int k = 1; k <= last; ++k) {
        const std::string t = Left_Trimmed(lines[std::size_t(k - 1)]);
        if (t.rfind("{/", 0) == 0) {
            if (++b > Max_Generic_Curves)
                return fail("More than " + std::to_string(Max_Generic_Curves) + " curve blocks!", k);
            start[std::size_t(b - 1)] = k;
        } else if (t.rfind("/}", 0) == 0 && b > 0) {
            end[std::size_t(b - 1)] = k;
        }
    }
    int valid = 0;
    // A block left open has end 0 and is not counted: three openings with two closed give 2, which
    // N_PLOTS 3 refuses.
    for (int k = 0; k < Max_Generic_Curves && (start[std::size_t(k)] || end[std::size_t(k)]); ++k)
        valid += start[std::size_t(k)] < end[std::size_t(k)];
    if (valid != curves) return fail("Plot information incompatible with the number of curves!", np_line);

    // The longest curve sets the row count for all: counts of 5, 12 and 8 give 12 rows. Unusable
    // counts are passed over here and refused in the data pass.
    int rows = 0;
    for (int k = 0; k < curves; ++k) {
        const std::vector<double> m = Find_Key(lines, "N_POINTS", start[std::size_t(k)], end[std::size_t(k)], v)
                                          ? Numbers(v)
                                          : std::vector<double>{};
        if (m.size() == 1 && m[0] == std::floor(m[0]) && m[0] > rows && m[0] < 1e7) rows = int(m[0]);
    }
    if (rows == 0) return fail("Error reading the maximum points for curves!");
    g.curve_count = curves;
    g.rows = rows;
    g.columns = curves;
    // The zero fill supplies what the file omits: y and sigma of a short data line, and the rows
    // after a shorter curve's last point.
    g.x.assign(std::size_t(rows) * std::size_t(curves), 0.0f);
    g.y.assign(g.x.size(), 0.0f);
    g.s.assign(g.x.size(), 0.0f);
    g.point_count.fill(0);
    g.legend_flag.fill(false);
    g.error_flag.fill(false);
    g.marker_flag.fill(false);
    g.scatter_flag.fill(false);
    g.exploded.fill(false);
    for (int k = 0; k < curves; ++k) {
        const int a = start[std::size_t(k)], e = end[std::size_t(k)];
        const std::string& open = lines[std::size_t(a - 1)];
        const std::size_t after = open.find("{/") + 2;
        // The legend is what follows the first word: "{/1 Sample A" and "{/ Sample A" both give
        // "Sample A".
        const std::size_t word_end = open.find_first_of(" \t", after);
        g.legend[std::size_t(k)] = word_end == std::string::npos ? std::string() : Trim(open.substr(word_end)).substr(0, 40);
        const int at = Find_Key(lines, "N_POINTS", a + 1, e - 1, v);
        const std::vector<double> m = Numbers(v);
        if (at == 0 || m.size() != 1 || m[0] != std::floor(m[0]) || m[0] < 0)
            return fail("Error in the number of points for this data set", at ? at : a);
        const int points = int(m[0]);
        // The data lines lie inside the block; a count that runs past it
        // (or past the file) is refused.
        if (at + points >= e) return fail("Error in the number of points for this data set", at);
        // Each sector takes a slot in the legend and exploded tables, which hold
        // Max_Generic_Curves entries.
        if (pie && points > Max_Generic_Curves)
            return fail("More than " + std::to_string(Max_Generic_Curves) + " pie sectors!", at);
        g.point_count[std::size_t(k)] = points;
        for (int i = 0; i < points; ++i) {
            // Data must follow N_POINTS without a gap: a blank or "!" line among the points yields
            // no number and is an error.
            const int ln = at + 1 + i;
            const std::string& line = lines[std::size_t(ln - 1)];
            const std::size_t cell = g.Cell(i, k);
            if (!pie) {
                const std::vector<double> d = Numbers(line);
                if (d.empty()) return fail("Error reading data!", ln);
                g.x[cell] = float(d[0]);
                if (d.size() > 1) g.y[cell] = float(d[1]);
                if (d.size() > 2) g.s[cell] = float(d[2]);
            } else {
                const std::vector<std::string> w = Words(line);
                double px = 0, py = 0;
                if (w.size() < 2 || !Real_Of(w[0], px) || !Real_Of(w[1], py)) return fail("Error reading data!", ln);
                g.x[cell] = float(px);
                g.y[cell] = float(py);
                // Sector names replace the block's own legend, entry by entry. In "10 25 Iron
                // explode" the value is 25, the name "Iron", and the sector is pulled out.
                g.legend[std::size_t(i)] = w.size() > 2 ? w[2].substr(0, 40) : std::string();
                g.exploded[std::size_t(i)] = w.size() > 3 && Lower(w[3]).rfind("explode", 0) == 0;
            }
        }
        // Options may stand anywhere between the block's braces. Seven characters are compared, so
        // "Marker on" matches but "markers" does not; "scatter" turns the markers on as well.
        for (int ln = a + 1; ln < e; ++ln) {
            const std::string w = Trim_Right(Lower(Left_Trimmed(lines[std::size_t(ln - 1)]).substr(0, 7)));
            if (w == "marker") g.marker_flag[std::size_t(k)] = true;
            if (w == "scatter") g.marker_flag[std::size_t(k)] = g.scatter_flag[std::size_t(k)] = true;
            if (w == "errbar") g.error_flag[std::size_t(k)] = true;
            if (w == "legend") g.legend_flag[std::size_t(k)] = true;
        }
    }
    g.file_name = path;
    status = 0;
}

}  // namespace Spectrel2006
