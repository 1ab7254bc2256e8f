// The small services of the tools menu and the mouse tools: the collection
// of a picked reflection and its orders, the clock, the buffer file of a
// folder's data files and the copy of a file without its blank lines; and
// the entries of these services in the table of routines.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "math/ascii.hpp"
#include "math/number_words.hpp"

namespace Spectrel {

namespace fs = std::filesystem;

namespace {

std::string Trim(std::string_view t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    return std::string(t);
}

char Lower(char c) { return LTCX_Ascii::Lower(c); }

// A name against a pattern of "*" (any run) and "?" (one character),
// without case.
bool Matches(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0, star = std::string_view::npos, from = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++, from = n;
        } else if (star != std::string_view::npos) {
            p = star + 1, n = ++from;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

fs::path Working_Folder(const Spectrel_Params& st) {
    const std::string w = Trim(st.working_directory);
    if (!w.empty()) return LTCX_Files::To_Path(w);
    std::error_code ec;
    return fs::current_path(ec);
}

void Info(Session& s, const std::string& text) {
    s.st.message_answer = LTCX_UI::Button_Number(
        s.kit.Show_Message_Box({text, "Spectrel", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1}));
}

}  // namespace

void create_selected_hkl_file(Session& s, int point, int& counter) {
    Spectrel_Params& st = s.st;
    ++counter;
    if (!st.room_for_calc || counter < 1) return;
    const int q = st.nb_patterns + 1, p = std::max(st.current_pattern, 1);
    st.X_Of(q), st.Y_Of(q);  // the slot is there before references are taken
    const std::vector<float>&xp = st.X_Of(p), &yp = st.Y_Of(p);
    if (point < 1 || point > int(std::min(xp.size(), yp.size()))) return;
    st.calc_curve = true;
    std::vector<float>&xq = st.X_Of(q), &yq = st.Y_Of(q);
    xq.resize(std::size_t(counter)), yq.resize(std::size_t(counter));
    xq[std::size_t(counter - 1)] = xp[std::size_t(point - 1)];
    yq[std::size_t(counter - 1)] = yp[std::size_t(point - 1)];
    if (int(st.MIC_pattern.size()) < q) st.MIC_pattern.resize(std::size_t(q));
    Pattern_Features& f = st.MIC_pattern[std::size_t(q - 1)];
    const Pattern_Features& from = st.MIC_pattern[std::size_t(p - 1)];
    f.color = 255, f.marker = from.marker, f.size = from.size, f.style = 0;
}

double get_time() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + double(ms) * 0.001;
}

void create_buffer_file(Session& s) {
    Spectrel_Params& st = s.st;
    st.file_read_ok = false;
    Call(s, "get_extension_box");
    if (!st.file_read_ok) return;
    const std::string pattern = Trim(st.buffer_extension);
    const std::string tail = Trim(pattern.size() > 2 ? pattern.substr(2) : std::string());
    // The pattern names files of this folder only; the buffer file's name
    // is made from it, so no separator may take it elsewhere.
    if (pattern.empty() || tail.empty() || pattern.find_first_of("/\\") != std::string::npos ||
        tail.find_first_of(":") != std::string::npos) {
        Info(s, " ! " + pattern + ": not a file extension of the current folder !");
        return;
    }
    const fs::path folder = Working_Folder(st);
    const std::string buffer_name = "data_" + tail + ".buf";
    const fs::path buffer = folder / buffer_name;

    // The folder listed here, never through a command interpreter: the
    // pattern is only ever compared with the names.
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (name != buffer_name && Matches(name, pattern)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto lower = [](std::string t) {
            for (char& c : t) c = Lower(c);
            return t;
        };
        const std::string la = lower(a), lb = lower(b);
        return la != lb ? la < lb : a < b;
    });

    if (names.empty()) {
        // No stale list of an earlier run is left to be read as this one.
        fs::remove(buffer, ec);
        st.message_text = " no data file with " + pattern + " extension in the current folder !";
        Info(s, Trim(st.message_text));
        return;
    }
    LTCX_Files::Output_File out(buffer);
    if (out)
        for (const std::string& n : names) out.Stream() << n << '\n';
    if (!out || !out.Commit()) {
        Info(s, " ! Cannot write " + out.Path_And_Reason() + " !");
        return;
    }
    char count[16];
    std::snprintf(count, sizeof count, "%4d", int(std::min<std::size_t>(names.size(), 9999)));
    st.message_text = " data.buf buffer file has been created (" + std::string(count) +
                      " with files extension = " + pattern + ").";
    Info(s, Trim(st.message_text));
    const LTCX_UI::Answer a =
        s.kit.Show_Message_Box({"Edit buffer file ?", "", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 1});
    st.message_answer = LTCX_UI::Button_Number(a);
    if (a == LTCX_UI::Answer::Yes) Call(s, "edition_fichier", buffer.string());
}

void remove_empty_lines(Session& s) {
    Spectrel_Params& st = s.st;
    const LTCX_UI::File_Choice c =
        s.kit.Select_Open_File({"Select a particular file:", "", "", st.working_directory});
    if (!c.confirmed) return;
    st.empty_lines_file = c.path;
    const fs::path chosen = LTCX_Files::To_Path(Trim(c.path));
    std::error_code ec;
    if (!fs::is_regular_file(chosen, ec)) return;
    // The copy beside the file: "_noemptylines" before the extension of
    // the file's own name (a "." of a folder name does not count).
    fs::path copy = chosen;
    const std::string name = chosen.filename().string();
    const std::size_t dot = name.rfind('.');
    copy.replace_filename(dot == std::string::npos ? name + "_noemptylines"
                                                   : name.substr(0, dot) + "_noemptylines" + name.substr(dot));
    std::ifstream in(chosen, std::ios::binary);
    if (!in) return Info(s, " ! Cannot read " + chosen.string() + " !");
    LTCX_Files::Output_File out(copy);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Whole lines are copied, however long; a line of blanks is blank, one
    // holding a tab is not. Each line keeps its own line end (LF, CR LF or
    // an old Mac's CR; the last line an LF when it had none).
    std::string_view line;
    for (std::size_t at = 0; out && LTCX_Lines::Next_Line(text, at, line);) {
        const std::size_t end = std::size_t(line.data() - text.data()) + line.size();
        const std::size_t last = line.find_last_not_of(' ');
        if (last == std::string_view::npos) continue;
        out.Stream() << line.substr(0, last + 1) << (end < at ? std::string_view(text).substr(end, at - end) : "\n");
    }
    if (in.bad() || !out || !out.Commit())
        return Info(s, " ! Cannot write " + copy.string() + (out.Error().empty() ? "" : ": " + out.Error()) + " !");
    Info(s, copy.string() + " has been created (all empty lines have been removed).");
}

void Install_Plot_Services(Session& s) {
    auto& r = s.routines;
    r["transf_x_space"] = [](Session& ss, std::string_view arg) {
        const std::size_t comma = arg.find(',');
        if (comma == std::string_view::npos) return;
        transf_x_space(ss, arg.substr(0, comma), arg.substr(comma + 1));
    };
    r["multiplication_x"] = [](Session& ss, std::string_view arg) {
        float f = 0;
        const std::string t = Trim(arg);
        if (LTCX_Number_Words::Read_Real(t, f, LTCX_Number_Words::Exponents::E)) multiplication_x(ss, f);
    };
    r["position_y3y4"] = [](Session& ss, std::string_view) { position_y3y4(ss); };
    // The steps of the stored shifts: "X" or "Y".
    r["shift_calc"] = [](Session& ss, std::string_view axis) {
        shift_calc(ss, axis, float(axis == "X" ? ss.st.x_shift : ss.st.y_shift));
    };
    // "X,p" or "Y,p": pattern p by its offset of the offsets dialog; "X" or
    // "Y" alone: the last loaded pattern by the command file's offset.
    r["offset_calc"] = [](Session& ss, std::string_view arg) {
        Spectrel_Params& st = ss.st;
        const std::string_view axis = arg.substr(0, arg.find(','));
        if (arg.find(',') == std::string_view::npos)
            return offset_calc(ss, axis, float(axis == "X" ? st.x_offset : st.y_offset), st.nb_patterns);
        int p = 0;
        const std::string t = Trim(arg.substr(arg.find(',') + 1));
        if (!LTCX_Number_Words::Read_Integer(t, p) || p < 1) return;
        const std::vector<double>& v = axis == "X" ? st.pattern_x_offset : st.pattern_y_offset;
        if (p <= int(v.size())) offset_calc(ss, axis, float(v[std::size_t(p - 1)]), p);
    };
    r["create_buffer_file"] = [](Session& ss, std::string_view) { create_buffer_file(ss); };
    r["remove_empty_lines"] = [](Session& ss, std::string_view) { remove_empty_lines(ss); };
}

}  // namespace Spectrel
