// What the step-scan, GSAS, multi-detector and scan-file readers share:
// free-format records over several lines, fixed layouts repeated line
// after line, the step-scan grid and the program made anew for a file
// that needs more slots.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "math/data_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

namespace {

// Turns lines of a data file into numbers, spreads a step over a grid, and keeps the session's
// arrays and routine table ready for the scan readers. The record readers work on a line index
// owned by the caller: they move it past the lines they consume and, on a refusal, leave it on the
// line at fault or at the end of the lines. One index thus serves both to read on and to name the
// fault. Their output vector is cleared first and may hold part of a record after a false return.
bool Separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

}  // namespace

// Runs of separators count as one, so "1,,2" gives the two words "1" and "2": an empty column
// leaves no trace here.
std::vector<std::string> Line_Words(std::string_view line) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Separator(line[i])) ++i;
        std::size_t j = i;
        while (j < line.size() && !Separator(line[j])) ++j;
        if (j > i) w.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

// The record ends with the line that gives its last value, and the next record starts on a new
// line. With a count of 5, the lines "1 2 3" and "4 5 6" leave a 6 over: it is ignored, or refused
// when to_line_end is set. A count of 0 reads no line.
bool Free_Record(const std::vector<std::string>& L, std::size_t& at, std::size_t count,
                 std::vector<double>& out, bool to_line_end) {
    out.clear();
    std::string word;
    while (out.size() < count) {
        if (at >= L.size()) {
            at = L.size();
            return false;
        }
        const std::string& line = L[at];
        std::size_t i = 0;
        while (out.size() < count) {
            while (i < line.size() && Separator(line[i])) ++i;
            if (i >= line.size()) break;
            std::size_t j = i;
            while (j < line.size() && !Separator(line[j])) ++j;
            word.assign(line, i, j - i);
            double v = 0.0;
            // The value stays a double in the output, but it must also pass the float check, since
            // the curves are kept as floats.
            if (!LTCX_Lines::List_Value(word, v) || !LTCX_Narrow::Fits<float>(v)) return false;
            out.push_back(v);
            i = j;
        }
        // A decimal comma read as a separator would split a value in two;
        // the text after the values of a record (a title) is not read.
        if (LTCX_Lines::Decimal_Comma_Before(line, i)) return false;
        // A value left on the record's last line is one the count does not hold.
        if (to_line_end && out.size() == count) {
            while (i < line.size() && Separator(line[i])) ++i;
            if (i < line.size()) return false;
        }
        ++at;
    }
    return true;
}

// The layout starts again on each line, and the last line may use only its first fields. Five
// fields of width 8 and a count of 7 take 40 columns of one line and 16 of the next.
bool Fixed_Items(const std::vector<std::string>& L, std::size_t& at, std::size_t count,
                 const std::vector<Field_Spec>& line_layout, std::vector<double>& out, bool to_line_end) {
    out.clear();
    // Without fields no line could add a value, so only a count of 0 can be met, and the index
    // stays where it was.
    if (line_layout.empty()) return count == 0;
    while (out.size() < count) {
        if (at >= L.size()) {
            at = L.size();
            return false;
        }
        const std::string& line = L[at];
        const std::size_t length = LTCX_Text::Len_Trim(line);
        std::size_t col = 0;
        for (const Field_Spec& f : line_layout) {
            // Stopping here leaves col at the end of the last field read, which the length test
            // below compares with the trimmed line.
            if (out.size() >= count) break;
            double v = 0;
            if (!Fixed_Field(line, col, std::size_t(f.width), f.decimals, v)) return false;
            out.push_back(v);
            col += std::size_t(f.width);
        }
        // A line that stops before the end of its last field was cut: its
        // missing fields would read as zeros. Text after the record's last
        // field is a value the count does not hold.
        if (length < col || (to_line_end && out.size() == count && length > col)) return false;
        ++at;
    }
    return true;
}

bool Nothing_After(Session& s, const Unit_Lines& u, std::size_t at, std::size_t n, const char* what) {
    for (std::size_t i = at; i < u.lines.size(); ++i)
        if (u.lines[i].find_first_not_of(" \t") != std::string::npos)
            return u.Error(s, " ! More data after the " + std::to_string(n) + " " + what + " !", i);
    return true;
}

// An empty shape is learned from this record: a count of 8 read from lines of 3, 3 and 2 values
// gives {3, 3, 2}. Later records must repeat it line by line, so a short line is noticed where it
// stands and does not borrow values from the next one.
bool Shaped_Record(const std::vector<std::string>& L, std::size_t& at, std::size_t count,
                   std::vector<std::size_t>& shape, std::vector<double>& out, bool* cut) {
    out.clear();
    if (cut) *cut = false;
    const bool learn = shape.empty();
    std::vector<double> v;
    for (std::size_t k = 0; learn ? out.size() < count : k < shape.size(); ++k) {
        while (at < L.size() && L[at].find_first_not_of(" \t\r") == std::string::npos) ++at;
        if (at >= L.size()) {
            // The end of the lines is a cut when a record had begun or a known shape was expected.
            // While learning with nothing read yet, there was simply no record.
            if (cut) *cut = !out.empty() || !learn;
            return false;
        }
        if (!Free_Values(L[at], v) || v.empty()) return false;
        // While learning, a line may not run past the count. Afterwards its number of values must
        // match exactly, and only a shorter line is called cut.
        if (learn ? out.size() + v.size() > count : v.size() != shape[k]) {
            if (cut) *cut = !learn && v.size() < shape[k];
            return false;
        }
        if (learn) shape.push_back(v.size());
        out.insert(out.end(), v.begin(), v.end());
        ++at;
    }
    // A known shape can be matched on each line and still miss the count: {5, 5} gives 10 values
    // where 8 are asked.
    if (out.size() == count) return true;
    --at;  // a shape of another count: the record's last line is at fault
    return false;
}

// Returns true when the point is refused, after reporting it, so the caller stops on true. Equal X
// values pass, and so does the first point. The caller appends xv itself afterwards.
bool X_Goes_Back(Session& s, const Unit_Lines& u, const std::vector<float>& x, float xv, std::size_t index) {
    if (x.empty() || !(xv < x.back())) return false;
    char t[96];
    std::snprintf(t, sizeof t, " ! X decreases: %g after %g !", double(xv), double(x.back()));
    return !u.Error(s, t, index);
}

// Zero or fewer times gives an empty layout, which Fixed_Items accepts only for a count of 0.
std::vector<Field_Spec> Repeated(const std::vector<Field_Spec>& group, int times) {
    std::vector<Field_Spec> r;
    for (int k = 0; k < times; ++k) r.insert(r.end(), group.begin(), group.end());
    return r;
}

// The 1.5 is one for the start point and a half for rounding before the truncation: 10 to 20 by
// 0.5 gives 21.5, hence 21 points. A zero step gives an infinity or a NaN and so -1. An end on the
// wrong side can give other negative counts: 10 to 0 by 1 gives -8.
long Step_Count(double start, double step, double end) {
    const float q = (float(end) - float(start)) / float(step) + 1.5f;
    if (!std::isfinite(q)) return -1;
    // The cap comes before the conversion, as a float outside the range of long has no defined
    // result.
    if (q >= 2.0e9f) return 2000000000L;
    if (q <= -2.0e9f) return -1;
    return long(q);  // truncation toward zero
}

// Each X is computed from its index and not by adding steps, so rounding errors do not pile up
// along the scan.
std::vector<float> Step_Grid(double start, double step, std::size_t n) {
    std::vector<float> x(n);
    const float a = float(start), b = float(step);
    for (std::size_t i = 0; i < n; ++i) x[i] = a + float(i) * b;
    return x;
}

// Marks the read as failed, shows the text and, with the log on, writes the log line followed by a
// blank one.
void Reader_Problem(Session& s, const std::string& text, const std::string& title, const std::string& log) {
    s.st.read_ok = false;
    // A refusal names the file it read, whatever its title says.
    const std::string file(LTCX_Text::Stripped(s.st.file_name));
    Box(s, text, file.empty() || title.find(file) != std::string::npos ? title : title + ": " + file);
    if (s.st.log_file_on) write_log_file(s, log), write_log_file(s, " ");
}

// Columns count from 1, so column 3 goes to index 2. The table grows when needed and never shrinks
// here.
void Put_Sigmas(Spectrel_Params& st, int column, std::vector<float> sig) {
    if (int(st.sigY.size()) < column) st.sigY.resize(std::size_t(column));
    st.sigY[std::size_t(column - 1)] = std::move(sig);
}

bool Beyond_Memory(const Session& s, double patterns, double points) {
    const double limit = s.allocation_limit != 0 ? double(s.allocation_limit) : 5.0e7;
    return patterns * points > limit;
}

void Remake_Module(Session& s, int patterns, int points) {
    Spectrel_Params& st = s.st;
    const int format = st.format_number;
    // Copies, not references: the calls below work on the same parameters and these values must
    // outlive them.
    const std::string file = st.file_name, selected = st.selected_file, folder = st.working_directory;
    const bool command_line = st.command_line_mode, list = st.list_read;
    deallocate_arrays(s);
    // The sizes are set between the release and the new allocation, so that allocate_arrays finds
    // the new ones.
    st.Max_Patterns = patterns, st.Max_Points = points;
    allocate_arrays(s);
    read_spectrel_set(s, false);
    definition_couleurs(s);
    init_param(s);
    // The settings may name other dimensions: the arrays are these.
    st.Max_Patterns = patterns, st.Max_Points = points;
    st.format_number = format, st.file_name = file, st.selected_file = selected,
    st.working_directory = folder;
    st.command_line_mode = command_line, st.list_read = list;
    if (int(st.sigma.size()) < patterns) st.sigma.resize(std::size_t(patterns), 0);
    if (int(st.raw_sigma.size()) < patterns) st.raw_sigma.resize(std::size_t(patterns), 0);
}

}  // namespace Spectrel

namespace Spectrel {

void Install_Scan_File_Routines(Session& s) {
    using Plain = void (*)(Session&);
    // The pointer is copied into each lambda, since the list it comes from is gone after the loop.
    // These routines ignore the text argument.
    for (const auto& [name, f] :
         {std::pair<const char*, Plain>{"lecture_fichier_instrm0", lecture_fichier_instrm0},
          {"lecture_fichier_instrm1", lecture_fichier_instrm1},
          {"lecture_fichier_instrm3", lecture_fichier_instrm3},
          {"lecture_fichier_instrm4", lecture_fichier_instrm4},
          {"lecture_fichier_instrm5", lecture_fichier_instrm5},
          {"lecture_fichier_instrm6", lecture_fichier_instrm6},
          {"lecture_fichier_instrm8", lecture_fichier_instrm8},
          {"lecture_fichier_instrm11", lecture_fichier_instrm11},
          {"lecture_fichier_instrm14", lecture_fichier_instrm14},
          {"read_gsas", read_gsas},
          {"data_esrf_multi_analysers", data_esrf_multi_analysers},
          {"read_tz9", read_tz9},
          {"data_tz5_tz8", data_tz5_tz8},
          {"read_tz0", read_tz0},
          {"read_tza", read_tza},
          {"get_num_file_on_screen_features", get_num_file_on_screen_features},
          {"select_hkl_reflexion", select_hkl_reflexion},
          {"proc_stop_hklrama", proc_stop_hklrama},
          {"lecture_fichier_xyy", lecture_fichier_xyy}})
        s.routines[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    // The 50 is a fresh local in each call, so nothing carries over from one call to the next.
    s.routines["read_tz1"] = [](Session& ss, std::string_view) {
        int detectors = 50;
        read_tz1(ss, detectors);
    };
    // The step as the toolbar passes it ("1", "-1").
    s.routines["plot_another_hkl"] = [](Session& ss, std::string_view step) {
        // The view is copied to a string because atoi needs a terminating zero. Text that is no
        // number gives a step of 0.
        int end_flag = 0;
        plot_another_hkl(ss, std::atoi(std::string(step).c_str()), end_flag);
    };
    s.routines["hklrama"] = [](Session& ss, std::string_view command) {
        std::string c(command);
        // One enclosing pair of quotes is removed; the size test keeps a lone quote from being
        // taken for both ends.
        if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
        hklrama(ss, c);
    };
}

}  // namespace Spectrel
