// The slots side by side: the multi-column (.XYN) and XYY files, and the
// scans of a multi-scan file each as its own INSTRM 10 file with a list.
#include <cmath>
#include <vector>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/export_parts.hpp"

namespace Spectrel {

namespace {

using namespace Export_Parts;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

// Holds the last path chosen for each of the two formats, so that the next save dialog can propose
// it again.
struct Column_Names {
    std::string xyn, xyy;
};
// The first call for a session makes the record and later calls find the same one, so a name
// stored through the returned reference lasts between exports. The cast is unchecked: nothing but
// a Column_Names may be stored under this key.
Column_Names& Names_Of(Session& s) {
    auto& slot = s.dialog_tables["column export names"];
    if (!slot) slot = std::make_shared<Column_Names>();
    return *static_cast<Column_Names*>(slot.get());
}
// Stands in for a value a slot cannot give: 16 characters, the same as a blank and a 15-wide
// number, so the columns after it stay in line.
const std::string Zero_Fill = " " + std::string(15, '0');

// The origin of a single plotted pattern (lower-case labels for XYY).
void Origin(const Spectrel_Params& st, std::ostream& w, bool lower) {
    // For a sequential run the origin is the run itself, and the return below leaves out the file,
    // format and wavelength lines.
    if (st.seq_loaded || st.seq_hkl_loaded || st.seq_dis_loaded) {
        w << "! Results of sequential run of Korvel:\n";
        // A blank value drops its whole line, label included.
        auto put = [&w](const char* label, const std::string& v) {
            if (!Trim(v).empty()) w << label << Trim(v) << '\n';
        };
        put("! Initial KVC file:     ", st.seq_file);
        put("! Data code:            ", st.seq_data_code);
        put("! First data file:      ", st.seq_first_title);
        put("! Last data file:       ", st.seq_last_title);
        if (st.seq_nb_files != 0) w << "! Number of data files: " << Fmt_I(st.seq_nb_files, 4) << '\n';
        put("! X legend:             ", st.x_legend);
        return;
    }
    // Both callers come here only when a single pattern is plotted, so the first ticked slot is
    // that pattern.
    const int p = First_Plotted(st);
    w << (lower ? "! initial file:   " : "! Initial file:   ") << Trim(File_Of(st, p).file_name) << '\n';
    w << (lower ? "! initial format: " : "! Initial format: ") << Fmt_I(File_Of(st, p).format, 3) << '\n';
    if (st.cw_data) w << Wave_Line(st, "! WAVE (A): ") << '\n';
    w << "! X_data : " << LTCX_Text::Fixed_Text(st.x_legend, 256) << '\n';
    w << "! Y_data : " << LTCX_Text::Fixed_Text(st.y_legend, 256) << '\n';
    w << "!" << std::string(80, '-') << '\n';
}
// Reports a failed write itself; on false the caller just returns, which keeps its success message
// from appearing.
bool Commit(Session& s, LTCX_Files::Output_File& out) {
    if (out.Commit()) return true;
    Box(s, "! Cannot write " + out.Target().string() + " : " + out.Error() + " !", "! Problem !", true);
    return false;
}
// The name the save dialog proposes: the kind's last one, else the first
// plotted pattern's file with the extension.
std::string Proposed(const Spectrel_Params& st, const std::string& last, const char* extension) {
    if (!Trim(last).empty()) return last;
    std::string name, folder;
    Split_Name(File_Of(st, First_Plotted(st)).file_name, name, folder);
    return folder + LTCX_String_Utilities::Without_Extension(name) + extension;
}

}  // namespace

// Row r holds the r-th point of each chosen slot, so points are paired by their index and not by
// their X. The dialog fills sx and sy with one flag per slot, and a slot can give its X, its Y
// (with its sigma when error bars are on), or both.
void save_as_multi_file(Session& s) {
    Spectrel_Params& st = s.st;
    // The calculated curve is counted as one more slot after the patterns.
    const int n = st.nb_patterns + (st.calc_curve ? 1 : 0);
    std::vector<int> sx, sy;
    if (!save_colonnes_dialog_box(s, sx, sy)) return;
    Column_Names& names = Names_Of(s);
    const std::string path = Ask_Export_Path(s, "Select a file name to save the data:", "Multicolumns files|*.XYN|",
                                             Proposed(st, names.xyn, ".xyn"), st.working_directory, ".XYN");
    if (path.empty()) return;
    // Stored before the file is opened, so the name is proposed again even if the write fails.
    names.xyn = path;
    Split_Name(path, st.selected_file, st.working_directory);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
    std::ostream& w = out.Stream();
    w << "! XYN file created by Spectrel\n";
    if (st.nb_plotted == 1) Origin(st, w, false);
    // Slots count from 1; one beyond the end of the dialog's list is taken as not chosen.
    auto selected = [](const std::vector<int>& v, int k) { return k <= int(v.size()) && v[std::size_t(k - 1)] != 0; };
    std::string title = "!";
    for (int k = 1; k <= n; ++k) {
        if (selected(sx, k)) {
            // The label is five characters for any slot up to 999. With 10 blanks after the
            // opening "!", or 11 blanks later on, each X heading fills 16 characters like the
            // numbers below it.
            const std::string label = k < 10 ? "  X_" + Fmt_I(k, 1) : k < 100 ? " X_" + Fmt_I(k, 2) : "X_" + Fmt_I(k, 3);
            title = title == "!" ? title + std::string(10, ' ') + label : Trim(title) + std::string(11, ' ') + label;
        }
        if (selected(sy, k)) {
            std::string label = Trim(File_Of(st, k).label);
            std::size_t L = label.size(), w1, w2, m;
            // Both headings come to 16 characters. "Yobs" gets 12 blanks before it, and its sigma
            // heading 7 blanks before the 9 characters of "sig(Yobs)". A label of 16 or more is
            // cut to 15 behind one blank, and the sigma heading takes at most its first 10
            // characters.
            if (L < 16) w1 = 16 - L, w2 = L < 11 ? 11 - L : 1, m = L < 11 ? L : 10;
            else L = 15, w1 = 1, w2 = 1, m = 10;
            std::string field = std::string(w1, ' ') + label.substr(0, L);
            if (st.error_bars) field += std::string(w2, ' ') + "sig(" + label.substr(0, m) + ")";
            title = Trim(title) + field;
        }
    }
    w << Trim(title) << '\n';
    std::size_t rows = 0;
    // The longest X column of all slots sets the count, chosen or not; rows to which no chosen
    // column contributes are dropped below by the any flag.
    for (int k = 1; k <= n; ++k) rows = std::max(rows, Column(st.X, k).size());
    for (std::size_t r = 0; r < rows; ++r) {
        std::string row;
        bool any = false;
        for (int k = 1; k <= n; ++k) {
            const std::vector<float>& X = Column(st.X, k);
            const std::vector<float>& Y = Column(st.Y, k);
            // Without one sigma array per slot, every slot reads the array of slot 1.
            const std::vector<float>& S = Column(st.sigY, st.sigma_arrays ? k : 1);
            const bool has = r < X.size() && r < Y.size();
            if (selected(sx, k)) {
                row += has ? " " + Fmt_F_Wide(X[r], 15, 5) : Zero_Fill;
                // An X is written even outside the plotted window, so a chosen X column keeps its
                // row while the Y beside it may be zeros.
                any = any || has;
            }
            if (selected(sy, k)) {
                // The window's ends belong to it, as for the XYY file: the
                // full view's first and last points keep their counts.
                if (has && X[r] >= st.Xmin && X[r] <= st.Xmax) {
                    row += " " + Fmt_F_Wide(Y[r], 15, 5);
                    if (st.error_bars) row += " " + Fmt_F_Wide(r < S.size() ? S[r] : 0.0f, 15, 5);
                    any = true;
                } else {
                    // Two fills when error bars are on, because the slot then owns two columns.
                    row += st.error_bars ? Zero_Fill + Zero_Fill : Zero_Fill;
                }
            }
        }
        // Limits a row to 1024 characters, that is 64 cells of 16.
        if (row.size() > 1024) row.resize(1024);
        if (any) w << Trim(row) << '\n';
    }
    if (!Commit(s, out)) return;
    Box(s, " The multicolumns " + Trim(st.selected_file) + " file has been created", "Spectrel message:");
}

// The chosen slots share one X column but are not merged: they follow one another, and each point
// gets its own line with its Y under its slot's heading and blanks under the others.
void save_as_xyy_file(Session& s) {
    Spectrel_Params& st = s.st;
    std::vector<int> sy;
    if (!save_colonnes_yy_dialog_box(s, sy)) return;
    Column_Names& names = Names_Of(s);
    const std::string path = Ask_Export_Path(s, "Select a file name to save the data:", "XYY files|*.XYY|",
                                             Proposed(st, names.xyy, ".xyy"), st.working_directory, ".XYY");
    if (path.empty()) return;
    names.xyy = path;
    Split_Name(path, st.selected_file, st.working_directory);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
    std::ostream& w = out.Stream();
    w << "! XYY file created by Spectrel\n";
    if (st.nb_plotted == 1) Origin(st, w, true);
    std::vector<int> index;
    std::string titles;
    // Only the patterns are offered here, not the calculated curve. The index list keeps the
    // chosen slot numbers in order, so a position in it is also the column position.
    for (int k = 1; k <= st.nb_patterns; ++k) {
        if (k > int(sy.size()) || !sy[std::size_t(k - 1)]) continue;
        index.push_back(k);
        std::string label = Trim(File_Of(st, k).label);
        std::size_t L = label.size(), w1, w2, m;
        // Headings are 15 wide here, since a tab separates the columns: "Ycalc" gets 10 blanks,
        // and "sig(Ycalc)" gets 5.
        if (L < 15) w1 = 15 - L, w2 = L < 10 ? 10 - L : 1, m = L < 10 ? L : 9;
        else L = 14, w1 = 1, w2 = 1, m = 9;
        std::string t = "\t" + std::string(w1, ' ') + label.substr(0, L);
        if (st.error_bars) t += "\t" + std::string(w2, ' ') + "sig(" + label.substr(0, m) + ")";
        titles += t;
    }
    std::string legend = Trim(st.x_legend);
    // Together with the "!" the legend fills the 16 characters of the X column: "2Theta" gets 9
    // blanks, and a legend of 14 or more is cut to 14 behind one blank.
    std::size_t L = legend.size(), wb = L < 14 ? 15 - L : 1;
    if (L >= 14) L = 14;
    w << "!" << std::string(wb, ' ') << legend.substr(0, L) << titles << '\n';
    const std::size_t c = index.size();
    const std::string blank = "\t" + std::string(15, ' ');
    for (std::size_t si = 0; si < c; ++si) {
        const int k = index[si];
        const std::vector<float>& X = Column(st.X, k);
        const std::vector<float>& Y = Column(st.Y, k);
        const std::vector<float>& S = Column(st.sigY, st.sigma_arrays ? k : 1);
        for (std::size_t p = 0; p < std::min(X.size(), Y.size()); ++p) {
            // Points on the window's ends are kept; one outside gives no line at all.
            if (X[p] < st.Xmin || X[p] > st.Xmax) continue;
            std::string line = " " + Fmt_F_Wide(X[p], 15, 5);
            for (std::size_t t = 0; t < c; ++t) {
                if (t == si) {
                    line += "\t" + Fmt_F_Wide(Y[p], 15, 5);
                    // A point beyond the end of the sigma array gets a sigma of 0.
                    if (st.error_bars) line += "\t" + Fmt_F_Wide(p < S.size() ? S[p] : 0.0f, 15, 5);
                } else {
                    line += st.error_bars ? blank + blank : blank;
                }
            }
            w << line << '\n';
        }
    }
    if (!Commit(s, out)) return;
    Box(s, " The multicolumns " + Trim(st.selected_file) + " file has been created", "Spectrel message:");
}

// Writes the scans one by one and gathers their names in a buffer, which becomes the list file at
// the end. All names are built from the file of slot 1, whichever slots are plotted.
void save_as_single_scans(Session& s) {
    Spectrel_Params& st = s.st;
    std::string name, folder;
    Split_Name(File_Of(st, 1).file_name, name, folder);
    const std::string stem = folder + LTCX_String_Utilities::Without_Extension(name);
    const std::string list = stem + "_scans.buf";
    // A refusal here ends the export before any scan is written.
    if (!Replace_Allowed(s, list)) return;
    // Numbers are padded to the width of the highest one, so that names sort in scan order: with
    // 120 patterns scan 7 becomes "_s007".
    const int digits = int(std::to_string(std::max(1, st.nb_patterns)).size());
    std::string buffer;
    for (int k = 1; k <= st.nb_patterns; ++k) {
        std::string number = std::to_string(k);
        number = std::string(std::size_t(digits) - number.size(), '0') + number;
        const std::string scan = stem + "_s" + number + ".dat";
        // A slot without a temperature gets 0, which the tests against 0.01 below treat as none.
        const float t = k <= int(st.temperature.size()) ? st.temperature[std::size_t(k - 1)] : 0.0f;
        LTCX_Files::Output_File out(LTCX_Files::To_Path(scan));
        if (!out) return Box(s, "! Cannot write " + scan + " : " + out.Error() + " !", "! Problem !", true);
        std::ostream& w = out.Stream();
        w << "! File created by Spectrel \n! INITIAL .UXD FILE: " << Trim(st.last_data_file) << "\n! SCAN #:            "
          << Fmt_I(k, 4) << "\n! KORVEL format:     INSTRM_10 (X,Y,sig)\n! DATE:              \n! SAMPLE:            "
          << Trim(st.plot_title) << "\n! DIFFRACTOMETER:    \n" << Wave_Line(st, "! WAVE (A):          ") << '\n';
        if (t > 0.01f) w << "! TEMPERATURE        " << Fmt_F(t, 7, 2) << '\n';
        const std::vector<float>& X = Column(st.X, k);
        const std::vector<float>& Y = Column(st.Y, k);
        const std::size_t m = std::min(X.size(), Y.size());
        w << "! NUMBER OF DATA:    " << Fmt_I(long(m), 6) << "\n! \n";
        // The third column is the square root of Y, as for counts, and not the stored sigma: 400
        // gives 20. A negative Y gives 0.
        for (std::size_t i = 0; i < m; ++i)
            w << ' ' << Fmt_F_Wide(X[i], 15, 5) << Fmt_F_Wide(Y[i], 15, 5) << Fmt_F_Wide(std::sqrt(std::max(0.0f, Y[i])), 15, 5) << '\n';
        // A failure stops here: the scans already written stay, and no list is made.
        if (!Commit(s, out)) return;
        std::string scan_name, scan_folder;
        Split_Name(scan, scan_name, scan_folder);
        // The name goes in without its folder, as the list lies in the same folder as the scans.
        buffer += scan_name + (t > 0.01f ? "     " + Fmt_F(t, 7, 2) : std::string()) + "\n";
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(list));
    if (!out) return Box(s, "! Cannot write " + list + " : " + out.Error() + " !", "! Problem !", true);
    out.Stream() << buffer;
    if (!Commit(s, out)) return;
    Box(s, Fmt_I(st.nb_patterns, 4) + " individual scan files have been created (INSTRM10 format).", "Spectrel message:");
}

}  // namespace Spectrel
