// The settings file spectrel.set: the section search and the general
// sections (hidden flag, window place, log, help files, debug, sigma
// arrays, options, screen, shifts, thresholds). Each section is looked
// for from the start of the file; a missing one leaves its own values.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>

#include "math/files.hpp"
#include "math/data_lines.hpp"
#include "math/latin1.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "spectrel/shell/shell.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/spectrel.hpp"
#include "math/ascii.hpp"

namespace Spectrel {

namespace {

std::string Lower(std::string_view t) {
    std::string r(t);
    LTCX_Ascii::To_Lower(r);
    return r;
}

std::string Left(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    return std::string(t);
}

}  // namespace

bool Settings_Line(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The files are written in Latin-1; the texts are held as UTF-8.
    line = LTCX_Latin1::File_Text_To_Utf8(line);
    return true;
}

namespace {

bool Read_Line(std::istream& in, std::string& line) { return Settings_Line(in, line); }

// The four colours of the screen: background, text, plot background and
// frame, one line each in that order; the label before ":" plays no part.
void Background_Screen(Session& s, std::ifstream& in, bool found) {
    Spectrel_Params& st = s.st;
    const long defaults[4] = {15780518, 16711680, 16777215, 0};
    LTCX_UI::Colour* target[4] = {&st.background_brush, &st.background_text, &st.plot_background, &st.frame_colour};
    for (int k = 0; k < 4; ++k) *target[k] = LTCX_UI::Colour_From_RGB(defaults[k]);
    if (!found) return;
    std::string line;
    for (int k = 0; k < 4 && Read_Line(in, line); ++k) {
        const std::size_t colon = line.find(':');
        const std::string v = Left(colon == std::string::npos ? std::string_view(line)
                                                              : std::string_view(line).substr(colon + 1));
        if (v.empty()) continue;
        char* end = nullptr;
        long c = std::strtol(v.c_str(), &end, 10);
        if (end == v.c_str() || *end != '\0') {
            if (!decode_rgb_color(v, c)) c = defaults[k];
        }
        *target[k] = LTCX_UI::Colour_From_RGB(c);
    }
}

bool Yes(std::string_view line) {
    const std::string t = Left(line);
    return !t.empty() && (t[0] == 'y' || t[0] == 'Y' || t[0] == '1');
}

// Reals in free format: blanks or commas between them, going on to the next
// lines while too few were found. False on a word that is not a number or
// at the end of the file.
}  // namespace

bool Settings_Reals(std::istream& in, std::string first, std::span<double> out, bool use_first) {
    std::size_t got = 0;
    std::string line = std::move(first);
    bool have = use_first;
    while (got < out.size()) {
        if (!have && !Read_Line(in, line)) return false;
        have = false;
        for (char& c : line)
            if (c == ',' || c == '\t') c = ' ';
        std::istringstream words(line);
        std::string w;
        while (got < out.size() && words >> w) {
            double v = 0.0;
            if (!LTCX_Lines::List_Value(w, v) || !LTCX_Narrow::Fits<float>(v)) return false;
            out[got++] = v;
        }
    }
    return true;
}

namespace {

bool Read_Reals(std::istream& in, std::string first, std::span<double> out, bool use_first) {
    return Settings_Reals(in, std::move(first), out, use_first);
}

bool Find(std::ifstream& in, std::string_view title) {
    in.clear();
    in.seekg(0);
    return recherche(in, title);
}

// The value after the first "=" of a line (free format); false when none.
bool Value_After_Equals(std::string_view line, std::span<double> out) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::istringstream none;
    return Read_Reals(none, std::string(line.substr(eq + 1)), out, true);
}

void Options(Session& s, std::ifstream& in) {
    Spectrel_Params& st = s.st;
    std::string line;
    // The end of the file ends the list as a blank line does.
    while (Read_Line(in, line)) {
        std::string t = Left(line);
        if (t.empty()) break;
        t = Lower(t);
        std::erase_if(t, [](char c) { return c == ' ' || c == '\t'; });
        auto starts = [&t](std::string_view p) { return t.compare(0, p.size(), p) == 0; };
        auto flag = [&](std::string_view key, bool& field, bool value = true) {
            const std::string k(key);
            if (starts(k + "=y") || starts(k + "=1")) field = value;
        };
        flag("write_log_file", st.log_file_on);
        flag("log_file", st.log_file_on);
        flag("help_file", st.help_files_on);
        flag("sigma_arrays", st.sigma_arrays);
        flag("skip_exit_message", st.skip_exit_message);
        flag("kvc_history", st.kvc_history);
        flag("locked_cursor", st.locked_cursor);
        flag("follow_tkr_folder", st.follow_tkr_folder);
        flag("peak_search_write_d", st.peak_search_write_d);
        flag("peak_search_write_2t", st.peak_search_write_2t);
        if (starts("copy_new_to_kvc_box=n") || starts("copy_new_to_kvc_box=0")) st.copy_new_to_kvc_box = false;
        flag("data_cps", st.data_cps);
        if (starts("data_cps=")) st.data_cps_given = true;
        if (starts("max_write_filenames=")) {
            // An unreadable count leaves the one in force.
            char* end = nullptr;
            const long n = std::strtol(t.c_str() + 20, &end, 10);
            if (end != t.c_str() + 20) st.max_write_filenames = int(n);
        }
        auto scale = [&](std::string_view p, Y_Scale y) {
            if (starts(p)) st.default_y_scale = y;
        };
        scale("y_scale=lin", Y_Scale::Linear);
        scale("y_scale=sqrt", Y_Scale::Sqrt);
        scale("y_scale=log", Y_Scale::Log);
        scale("y_scale=yq2", Y_Scale::Y_Q2);
        if (starts("command_file_extension")) {
            const std::size_t p = t.find('=');
            if (p != std::string::npos) {
                const std::size_t q = t.find('!');
                std::string e = t.substr(p + 1, (q == std::string::npos ? t.size() : q) - p - 1);
                if (e.empty() || e[0] != '.') e = "." + e;
                if (e.size() > 16) e.resize(16);
                st.command_file_extension = e;
            }
        }
    }
}

// The formats of the .dat, .uxd and .prf files named on the command line;
// the line after the title in the order .dat, .prf, .uxd (or two values,
// the second either). A value out of its range, or a line that does not
// read, gives the three defaults.
void Command_Line_Formats(Session& s, std::ifstream& in, bool found) {
    int* f = s.st.default_formats;  // .dat, .uxd, .prf
    const int defaults[3] = {1, 56, 101};
    auto missing = [&] { std::copy(defaults, defaults + 3, f); };
    std::string line;
    if (!found || !Read_Line(in, line)) return missing();
    const int n = nombre_de_colonnes(s, line);
    if (!s.st.file_read_ok) return missing();
    double v[3];
    std::istringstream none;
    if (!Read_Reals(none, line, std::span<double>(v, std::size_t(std::min(n, 3))), true)) return missing();
    for (int k = 0; k < std::min(n, 3); ++k)
        if (v[k] != std::floor(v[k]) || std::fabs(v[k]) > 1e6) return missing();
    const int a = int(v[0]);
    auto dat = [](int x) { return x >= 1 && x <= 16; };
    auto uxd = [](int x) { return x == 9 || x == 56; };
    auto prf = [](int x) { return x >= 100 && x <= 106; };
    if (!dat(a)) return missing();
    if (n == 1) {
        f[0] = a;
        return;
    }
    int b = int(v[1]);
    if (n == 2) {
        if (prf(b))
            f[0] = a, f[1] = 56, f[2] = b;
        else if (uxd(b))
            f[0] = a, f[1] = b;
        else
            missing();
        return;
    }
    int c = int(v[2]);
    if (prf(b)) std::swap(b, c);
    if (!uxd(b) || !prf(c)) return missing();
    f[0] = a, f[1] = b, f[2] = c;
}

}  // namespace

bool recherche(std::istream& in, std::string_view title) {
    std::string t = Lower(title);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::string line;
    while (Read_Line(in, line)) {
        if (Lower(line).find(t) == std::string::npos) continue;
        const std::string l = Left(line);
        return !(l.front() == '!' || l.front() == '#');
    }
    return false;
}

int nombre_de_colonnes(Session& s, std::string_view line) {
    const std::string t = Left(line);
    if (t.empty()) {
        s.st.file_read_ok = false;
        return 1;
    }
    // A title in double quotes at the start counts as one column.
    const std::size_t q = t.rfind('"');
    int count = 1;
    for (std::size_t i = q == std::string::npos ? 0 : q + 1; i < t.size(); ++i)
        if (t[i] != ' ' && i != 0 && t[i - 1] == ' ') ++count;
    s.st.file_read_ok = true;
    if (s.st.uxd || s.st.xrdml) return count;
    std::istringstream words{std::string(line)};
    std::string w;
    for (int j = 1; j <= count && words >> w; ++j) {
        if (w != "-NaN") continue;
        char text[64];
        std::snprintf(text, sizeof text, " ==> Error reading: string %2d is -NaN !!", j);
        s.st.message_text = text;
        s.st.message_answer = int(
            s.kit.Show_Message_Box({text, "Spectrel WARNING:", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Exclamation, 1}));
        s.st.file_read_ok = false;
        break;
    }
    return count;
}

void read_spectrel_set(Session& s, bool report_errors) {
    (void)report_errors;  // only the resolution-file reading shows a box
    Spectrel_Params& st = s.st;
    const bool exists = Settings_Readable(s);
    std::ifstream in;
    if (exists) in.open(LTCX_Files::To_Path(st.settings_file));
    const bool open = exists && in.is_open();
    auto found = [&](std::string_view title) { return open && Find(in, title); };
    std::string line;

    if (open) st.keep_repeated_x = Find(in, "%Corvane_Tillsby");

    // The main window's place and size, as fractions of the screen.
    double w[4] = {0.1, 0.1, 0.8, 0.8};
    if (found("MAIN WINDOW POSITION AND SIZE") && Read_Line(in, line) && nombre_de_colonnes(s, line) == 4 &&
        st.file_read_ok) {
        double v[4];
        std::istringstream none;
        if (Read_Reals(none, line, v, true)) std::copy(v, v + 4, w);
    }
    if (w[0] < 0 || w[0] > 0.8) w[0] = 0.1;
    if (w[1] < 0 || w[1] > 0.8) w[1] = 0.1;
    if (w[2] < 0 || w[2] > 1 - w[0]) w[2] = 1 - w[0];
    if (w[3] < 0 || w[3] > 1 - w[1]) w[3] = 1 - w[1];
    st.window_x = w[0], st.window_y = w[1], st.window_width = w[2], st.window_height = w[3];

    st.log_file_on = false;
    if (found("LOG FILE") && Read_Line(in, line)) st.log_file_on = Yes(line);
    // The log is appended to: it keeps the record of every run.
    if (exists) st.log_file_name = (LTCX_Files::To_Path(st.spectrel_directory) / "spectrel.log").string();

    st.help_files_on = false;
    st.help_viewer = "winhlp32";
    if (found("HELP FILES") && Read_Line(in, line)) {
        const int n = nombre_de_colonnes(s, line);
        if (n >= 1 && st.file_read_ok) {
            std::istringstream words(line);
            std::string first, second;
            words >> first;
            if (n > 1 && words >> second) st.help_viewer = second;
            st.help_files_on = !first.empty() && (first[0] == 'Y' || first[0] == 'y' || first[0] == '1');
        }
    }

    st.debug_mode = false;
    if (found("DEBUG") && Read_Line(in, line)) st.debug_mode = Yes(line);
    st.sigma_arrays = false;
    if (found("SIGMA ARRAYS") && Read_Line(in, line)) st.sigma_arrays = Yes(line);

    st.default_y_scale = Y_Scale::Linear;
    st.skip_exit_message = st.kvc_history = st.locked_cursor = st.follow_tkr_folder = st.peak_search_write_d =
        st.data_cps = st.data_cps_given = false;
    st.copy_new_to_kvc_box = true;
    st.command_file_extension = ".cmd";
    if (found("[OPTIONS]")) Options(s, in);

    // The standard deviations: one pattern's, or every pattern's.
    {
        const int n = st.sigma_arrays ? st.Max_Patterns : 1;
        std::vector<std::vector<float>>().swap(st.sigY);
        st.sigY.resize(std::size_t(std::max(n, 0)));
        for (auto& v : st.sigY) v.reserve(std::size_t(std::max(st.Max_Points, 0)));
        st.sigma.assign(std::size_t(std::max(st.Max_Patterns, 0)), 0);
        st.raw_sigma.assign(std::size_t(std::max(st.Max_Patterns, 0)), 0);
    }

    st.screen_width = 1024, st.screen_height = 768;
    if (found("SCREEN RESOLUTION")) {
        for (int k = 0; k < 2 && Read_Line(in, line); ++k) {
            const std::string l = Lower(Left(line));
            double v[1];
            if (l.rfind("screen_width", 0) == 0) {
                if (Value_After_Equals(l, v)) st.screen_width = v[0];
            } else if (l.rfind("screen_height", 0) == 0) {
                if (Value_After_Equals(l, v)) st.screen_height = v[0];
            }
        }
    }

    st.shift_x = st.shift_y = st.offset_x = st.offset_y = 0;
    std::fill(st.offset_X.begin(), st.offset_X.end(), 0.0);
    std::fill(st.offset_Y.begin(), st.offset_Y.end(), 0.0);
    st.prf_tics[0] = 20, st.prf_tics[1] = 1, st.prf_diff_shift = 0.1875;
    if (found("SHIFT AND OFFSET")) {
        for (int k = 0; k < 6 && Read_Line(in, line); ++k) {
            const std::string l = Lower(Left(line));
            auto is = [&l](std::string_view a, std::string_view b) { return l.rfind(a, 0) == 0 || l.rfind(b, 0) == 0; };
            double v[2];
            std::span<double> one(v, 1);
            if (is("shift_x", "x_shift")) {
                if (Value_After_Equals(l, one)) st.shift_x = v[0];
            } else if (is("shift_y", "y_shift")) {
                if (Value_After_Equals(l, one)) st.shift_y = v[0];
            } else if (is("offset_x", "x_offset")) {
                if (Value_After_Equals(l, one)) {
                    st.offset_x = v[0];
                    std::fill(st.offset_X.begin(), st.offset_X.end(), v[0]);
                }
            } else if (is("offset_y", "y_offset")) {
                if (Value_After_Equals(l, one)) {
                    st.offset_y = v[0];
                    std::fill(st.offset_Y.begin(), st.offset_Y.end(), v[0]);
                }
            } else if (is("prf_tics", "tics_prf")) {
                if (Value_After_Equals(l, v)) st.prf_tics[0] = v[0], st.prf_tics[1] = v[1];
            } else if (is("prf_diff_shift", "shift_prf_diff")) {
                if (Value_After_Equals(l, one)) st.prf_diff_shift = v[0];
            }
        }
    }
    // Offsets given here are those every pattern starts from.
    st.x_offset = st.offset_x, st.y_offset = st.offset_y, st.x_shift = st.shift_x, st.y_shift = st.shift_y;

    st.peak_threshold = 0.02, st.shoulder_threshold = 2.0;
    if (found("PEAK SEARCH DETECTION THRESHOLDS")) {
        double v[2];
        if (Read_Reals(in, "", v, false)) st.peak_threshold = v[0], st.shoulder_threshold = v[1];
    }
    st.background_threshold = 0.05;
    if (found("BACKGROUND THRESHOLD")) {
        double v[1];
        if (Read_Reals(in, "", v, false)) st.background_threshold = v[0];
    }
    // In the order of the file's readers: the plot's look, the file kinds
    // and formats, the instrument, the frame, then the later sections.
    std::istream& file = in;
    const Section_Search search = [&](std::string_view title) { return found(title); };
    read_plot_style_sections(s, file, search);
    read_file_kind_sections(s, file, search);
    Command_Line_Formats(s, in, found("COMMAND LINE DEFAULT FORMATS"));
    read_command_line_values(s, file, search);
    Background_Screen(s, in, found("BACKGROUND SCREEN"));
    read_excluded_region_color(s, file, search);
    read_instrument_sections(s, file, search, report_errors);
    read_frame_sections(s, file, search);
    read_text_colors(s, file, search);
    // The fonts of the plot texts and the places of the legends.
    {
        // Without the section every place takes its start value.
        std::istringstream none;
        Read_Legend_Places(s, found("LEGENDS POSITIONS AND ROTATION") ? static_cast<std::istream&>(in) : none, true);
    }
    if (found("TEXT FONTS"))
        Read_Text_Fonts(s, in);
    else
        font_for_dialog_box(s);
    read_run_programs(s, found("RUN PROGRAMS") ? &in : nullptr);
    read_system_applications(s, found("SYSTEM APPLICATIONS") ? &in : nullptr);
    read_web_sites(s, file, search);
    read_after_korvel_run(s, found("AFTER KORVEL RUN") ? &in : nullptr);
    if (in.is_open()) in.close();
    read_spectrel_dir(s);
}

}  // namespace Spectrel
