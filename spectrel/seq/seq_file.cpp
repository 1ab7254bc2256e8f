// The .SEQ results file of a sequential run: one curve for every refined
// quantity over the series.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "math/number_words.hpp"
#include "patterns/sequential_summary.hpp"
#include "spectrel/seq/seq.hpp"
#include "spectrel/seq/seq_curves.hpp"

namespace Spectrel {

namespace {

namespace SS = LTCX_Sequential_Summary;

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
std::string Strip(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

// Whole lines (a file name keeps its end), without a carriage return.
bool Next_Line(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The values of a line separated by blanks or commas.
void Split_Values(std::string_view line, std::deque<std::string>& out) {
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && (line[k] == ' ' || line[k] == ',' || line[k] == '\t')) ++k;
        std::size_t e = k;
        while (e < line.size() && line[e] != ' ' && line[e] != ',' && line[e] != '\t') ++e;
        if (e > k) out.emplace_back(line.substr(k, e - k));
        k = e;
    }
}

// The items of the next value line (number, label, value, sigma), as the
// summary's writer orders them.
bool Next_Value(std::istream& in, LTCX_Sequential_Summary::Value_Entry& e) {
    std::deque<std::string> v;
    std::string line;
    // Line by line, so that a line of three items (a number and a label
    // as one word) takes nothing of the next.
    while (Next_Line(in, line)) {
        Split_Values(line, v);
        const std::vector<std::string> words(v.begin(), v.end());
        if (LTCX_Sequential_Summary::Value_Items(words, e)) return true;
    }
    return false;
}

// A number beyond float's range is refused as well, because the curves store their X, Y and sigma
// as float.
bool To_Real(const std::string& t, double& x) {
    return LTCX_Number_Words::Read_Real(t, x) && LTCX_Narrow::Fits<float>(x);
}
// An integer of int's range: strtol gives LONG_MAX for any longer number,
// which the counts below would then overflow with.
bool To_Int(const std::string& t, int& x) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // wrongly refuse a good number.
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || !end || *end != '\0' || errno == ERANGE || !std::in_range<int>(v)) return false;
    x = int(v);
    return true;
}

// Labels are cut at 64 characters; a phase suffix added by the caller comes on top of that.
std::string Name(std::string t) {
    if (t.size() > 64) t.resize(64);
    return t;
}

// Returns nothing, so that the void reader below can report and leave in one statement, return
// Failed(...).
void Failed(Session& s, const std::string& text) {
    s.st.read_ok = false;
    Box(s, text, "Spectrel message: ");
}

// Grows a per-curve array to n entries and never shrinks it, so the entries of patterns already
// there keep their values.
template <class T>
void Fit(std::vector<T>& v, std::size_t n, const T& fill) {
    if (v.size() < n) v.resize(n, fill);
}

}  // namespace

// Reads the file twice. The first pass counts the refinements and takes NUMPAR, NPHASE and the
// background lines, which fix the number of curves; the limits are then checked and the slots
// prepared. The second pass appends one point per refinement to the curves, placed after the
// patterns already present. nb_patterns is raised by the new curves just before drawing, so the
// earlier returns do not count them.
void lecture_seq_file(Session& s) {
    Spectrel_Params& st = s.st;
    st.read_ok = false;
    st.nb_excluded = 0;
    const std::string file = Trim(st.seq_file);
    std::ifstream in(LTCX_Files::To_Path(file));
    if (!in) return Failed(s, "! Cannot open " + file + " !");
    int numpar = 0, nphase = 0;
    int nb_bck = 0, nb_blocks = 0;
    std::string line;
    bool header = true;
    while (Next_Line(in, line)) {
        const bool block = line.starts_with(SS::New_Refinement);
        // Counted even after the header part is over, because the total is needed for the
        // Max_Points test and to reserve numor_list.
        nb_blocks += block;
        if (!header) continue;
        std::istringstream words(line);
        std::string w1, w2;
        // A line of fewer than two words ends the header part; from there on the first pass counts
        // refinements and nothing else.
        if (!(words >> w1 >> w2)) {
            header = false;
            continue;
        }
        if (w1.starts_with(SS::Numpar)) {
            int v = 0;
            std::deque<std::string> t;
            // The number is looked for after the first six characters; a line with nothing behind
            // them gives no item and is refused.
            Split_Values(line.size() > 6 ? std::string_view(line).substr(6) : std::string_view(), t);
            if (t.empty() || !To_Int(t.front(), v)) return Failed(s, "! Invalid NUMPAR line in " + file + " !");
            numpar = v;
        } else if (w1.starts_with(SS::Nphase)) {
            int v = 0;
            std::deque<std::string> t;
            Split_Values(line.size() > 6 ? std::string_view(line).substr(6) : std::string_view(), t);
            if (t.empty() || !To_Int(t.front(), v)) return Failed(s, "! Invalid NPHASE line in " + file + " !");
            nphase = v;
        } else if (w2.starts_with("Bck_")) {
            ++nb_bck;
        } else if (w1.starts_with(SS::New_Refinement) && nb_blocks == 2) {
            // Stopping at the second refinement keeps nb_bck the count of one block; going on
            // would count the same background parameters again for each refinement.
            header = false;
        }
    }
    if (numpar < 0) return Failed(s, "! Invalid NUMPAR line in " + file + " !");
    if (nphase < 0) return Failed(s, "! Invalid NPHASE line in " + file + " !");
    // One curve for the global chi2, four for each phase and one for each parameter: NUMPAR 10
    // with 2 phases gives 10 + 8 + 1 = 19. The sum is formed in long to leave room beyond int
    // where long is wider.
    long NC = long(numpar) + 4 * long(nphase) + 1;
    if (NC < 1) return Failed(s, "Unknown number of refined parameters !!");
    if (nphase <= 0) return Failed(s, "Number of phase not defined !!");
    if (nb_bck > 0) {
        Call(s, "skip_background_box");
        // Only background lines among the NUMPAR parameters free a curve: a
        // file without NUMPAR, or with fewer than its Bck_ lines, keeps the
        // curves of the phases.
        if (st.seq_skip_bck) NC -= std::min(nb_bck, numpar);
    } else {
        st.seq_skip_bck = false;
    }
    st.seq_loaded = true;
    // With no pattern loaded the arrays are set up afresh. The settings the user has already
    // chosen are saved before Sequential_Arrays and written back after it, so they hold whatever
    // that call does to them.
    if (st.nb_patterns == 0) {
        const int format = st.format_number;
        const std::string seq = st.seq_file, kvc = st.kvc_file, folder = st.working_directory, xl = st.x_legend;
        const bool skip = st.seq_skip_bck, cmd = st.command_line_mode;
        Sequential_Arrays(s);
        st.format_number = format, st.seq_file = seq, st.kvc_file = kvc, st.working_directory = folder;
        st.x_legend = xl, st.seq_skip_bck = skip, st.command_line_mode = cmd;
        st.seq_loaded = true;
        st.file_name = st.selected_file = seq;
    }
    // Refused before anything is changed when the series does not fit.
    if (nb_blocks > st.Max_Points)
        return Failed(s, "! " + file + ": " + std::to_string(nb_blocks) + " refinements, more than Max_Points = " +
                             std::to_string(st.Max_Points) + " !");
    if (st.nb_patterns + NC > st.Max_Patterns)
        return Failed(s, "! " + file + ": " + std::to_string(NC) + " curves do not fit beside the " +
                             std::to_string(st.nb_patterns) + " patterns (Max_Patterns = " +
                             std::to_string(st.Max_Patterns) + ") !");
    // Curves are numbered from 1: curve k is X_Of(base + k) and Y_Of(base + k), but entry base + k
    // - 1 in the vectors indexed from 0.
    const int base = st.nb_patterns, nc = int(NC), np = int(nphase);
    const std::size_t slots = std::size_t(base + nc);
    Fit(st.data_file, slots, Data_File_Features{});
    Fit(st.nombre_de_points, slots, 0);
    Fit(st.trace_pattern, slots, false);
    Fit(st.pattern, slots, Pattern_Features{});
    // Done once, while sigma_arrays is still false, since assign throws away what the three arrays
    // held.
    if (!st.sigma_arrays) {
        st.sigY.assign(std::size_t(st.Max_Patterns), {});
        st.sigma.assign(std::size_t(st.Max_Patterns), 0);
        st.raw_sigma.assign(std::size_t(st.Max_Patterns), 0);
        st.sigma_arrays = true;
    }
    // Still needed after the block above, which is passed over when the arrays already exist,
    // possibly with fewer slots than this file needs.
    Fit(st.sigY, slots, std::vector<float>{});
    Fit(st.sigma, slots, 0);
    // The second pass appends with push_back, so points left in these slots by an earlier curve
    // would come before the new ones.
    for (int k = 1; k <= nc; ++k) {
        st.X_Of(base + k).clear(), st.Y_Of(base + k).clear();
        st.sigY[std::size_t(base + k - 1)].clear();
    }
    // Adds one point to curve k. The label is written again with each point, so the curve ends up
    // with the label of its last refinement.
    auto point = [&](int k, double x, double y, double sig, const std::string& legend) {
        st.X_Of(base + k).push_back(float(x));
        st.Y_Of(base + k).push_back(float(y));
        st.sigY[std::size_t(base + k - 1)].push_back(float(sig));
        st.data_file[std::size_t(base + k - 1)].label = legend;
    };
    auto phase_tag = [](int p) { return std::to_string(p); };

    // The first pass ran to the end of the file and left the stream failed; without clear() the
    // seekg would do nothing and the second pass would read no line.
    in.clear();
    in.seekg(0);
    std::vector<int> numor_list;
    numor_list.reserve(std::size_t(nb_blocks));
    int i = 0;
    double x = 0;
    std::deque<std::string> v;
    LTCX_Sequential_Summary::Value_Entry e;
    while (Next_Line(in, line)) {
        if (line.starts_with(SS::New_Refinement)) {
            ++i;
            (i == 1 ? st.seq_first_title : st.seq_last_title) = Strip(line.substr(SS::New_Refinement.size()));
            // Holds the place of this refinement, so that numor_list stays in step with the blocks
            // even if one has no PARVAL line.
            numor_list.push_back(0);
        } else if (line.starts_with(SS::Parval)) {
            v.clear();
            Split_Values(std::string_view(line).substr(SS::Parval.size()), v);
            int n = 0;
            // A PARVAL line before the first refinement is refused too, because i - 1 would then
            // index before the start of numor_list.
            if (v.size() < 2 || !To_Int(v[0], n) || !To_Real(v[1], x) || i == 0)
                return Failed(s, "Invalid PARVAL line !");
            numor_list[std::size_t(i - 1)] = n;
        } else if (line.starts_with(SS::Global_Chi2)) {
            v.clear();
            Split_Values(std::string_view(line).substr(SS::Global_Chi2.size()), v);
            double chi2 = 0;
            if (v.empty() || !To_Real(v[0], chi2) || i == 0) return Failed(s, "Invalid GLOBAL_CHI_2 line !");
            // X comes from the latest PARVAL line, so that line has to stand before the chi2 line
            // of its block.
            point(1, x, chi2, 0, "GLOBAL_CHI_2");
            // Each phase takes three value lines and fills four curves, starting at 2 + 4 * (p -
            // 1): phase 1 has curves 2 to 5, phase 2 has 6 to 9.
            for (int p = 1; p <= np; ++p) {
                double rb = 0, rf = 0;
                // This line carries two R-factors, not a value with its error: the value item is
                // plotted as RB and the sigma item as RF.
                if (!Next_Value(in, e) || !To_Real(e.value, rb) || !To_Real(e.sigma, rf))
                    return Failed(s, "! Invalid R-factors line of phase " + phase_tag(p) + " in " + file + " !");
                const bool own = st.prf_nb_phases == 1 || p >= 100;
                point(2 + 4 * (p - 1), x, rb, 0, own ? Name(e.label) : "RB_" + phase_tag(p) + " (%)");
                point(3 + 4 * (p - 1), x, rf, 0, own ? "RF (%):" : "RF_" + phase_tag(p) + " (%)");
                for (int q = 0; q < 2; ++q) {
                    double val = 0, sig = 0;
                    if (!Next_Value(in, e) || !To_Real(e.value, val) || !To_Real(e.sigma, sig))
                        return Failed(s, "! Invalid value line of phase " + phase_tag(p) + " in " + file + " !");
                    std::string name = Name(e.label);
                    // The colon goes before the phase number is added, so a label "Scale:" of
                    // phase 2 becomes "Scale_2".
                    if (!name.empty() && name.back() == ':') name.pop_back();
                    point(4 + q + 4 * (p - 1), x, val, sig, name + "_" + phase_tag(p));
                }
            }
            // Last curve of the phases; ++k below moves to the first parameter curve, number 10
            // for 2 phases.
            int k = 4 * np + 1;
            for (int n = 0; n < numpar; ++n) {
                if (!Next_Value(in, e)) break;
                // A skipped background line still counts as one of the NUMPAR lines but takes no
                // curve number, so the parameters after it stay contiguous.
                if (e.label.starts_with("Bck_") && st.seq_skip_bck) continue;
                double val = 0, sig = 0;
                if (!To_Real(e.value, val) || !To_Real(e.sigma, sig))
                    return Failed(s, "! Invalid parameter line " + e.label + " in " + file + " !");
                // Can happen when background is skipped and a later block has fewer Bck_ lines
                // than the first. With NUMPAR 10, 2 phases and 3 background lines there are 16
                // curves; a block with 2 such lines would reach curve 17, beyond the prepared
                // slots.
                if (++k > nc) return Failed(s, "! More parameters than NUMPAR in " + file + " !");
                point(k, x, val, sig, Name(e.label));
            }
        }
    }
    st.read_ok = true;
    for (int k = 1; k <= nc; ++k) {
        const std::size_t p = std::size_t(base + k - 1);
        st.nombre_de_points[p] = i;
        st.trace_pattern[p] = false;
        st.sigma[p] = k == 2 || k == 3 ? 0 : 1;
        st.pattern[p].style = 0;
    }
    st.X_space = 0;
    st.styles_set = st.multi_curve = true;
    s.kit.Set_Menu_Check(213, true);
    // Cleared first, so that it is true afterwards only if the dialog has set it.
    st.dialog_ok = false;
    Call(s, "dialog_box_select_files_seq", std::to_string(nc));
    if (!st.dialog_ok) return;
    // A single refinement has no spread in X, so it is left out of this test, which would
    // otherwise always choose the file order.
    if (i != 1 && !st.file_order) {
        double lo = 1e300, hi = -1e300;
        for (int k = 1; k <= nc; ++k)
            for (float e : st.X_Of(base + k)) lo = std::min(lo, double(e)), hi = std::max(hi, double(e));
        // X serves as an axis only if it varies and has a positive maximum: 10 to 300 is kept,
        // while a series of equal values or of zeros falls back to the file order. With no points
        // at all, hi - lo is hugely negative and the fallback applies as well.
        if (hi - lo < 1.0e-4 || hi < 1.0e-4) {
            st.file_order = true;
            st.x_legend = "File order";
            Box(s, " >> Unknown or erroneous external parameter values :  File order will be used !",
                "Spectrel message: ");
        } else {
            st.file_order = false;
        }
    }
    if (st.file_order)
        for (int k = 1; k <= nc; ++k) {
            auto& xs = st.X_Of(base + k);
            // Point b belongs to refinement b, so its X becomes the number read first on that
            // refinement's PARVAL line.
            for (std::size_t b = 0; b < xs.size() && b < numor_list.size(); ++b) xs[b] = float(numor_list[b]);
        }
    if (!st.selection_made) return;
    modification_menus(s);
    if (st.nb_plotted == 0) return;
    st.y_legend.clear();
    const std::string xl = Trim(st.x_legend);
    // A legend left from an ordinary diffraction axis does not suit a series and is replaced by
    // PARVAL. The test asks whether the known title starts with the legend, so a shortened "2
    // Theta" is caught, while "File order" is kept.
    bool axis = xl.empty();
    for (const char* a : {"2 Theta (deg.)", "t.o.f. (microsec.)", "Energy (Kev)", "sinTheta / lambda (\u00c5-1)",
                          "F2obs", "reflection number"})
        axis = axis || std::string_view(a).starts_with(xl);
    if (axis) st.x_legend = "PARVAL";
    const int current = st.current_pattern;
    // A curve's label can title the plot only when it is plotted alone; with several curves the
    // title is left empty.
    st.plot_title = st.nb_plotted == 1 && current >= 1 && std::size_t(current) <= st.data_file.size()
                        ? st.data_file[std::size_t(current - 1)].label
                        : std::string();
    st.legend_defined = true;
    // Has to come before the drawing call, so that the new curves are counted among the patterns
    // by then.
    st.nb_patterns += nc;
    Call(s, "dessin");
    modification_menus(s);
}

}  // namespace Spectrel
