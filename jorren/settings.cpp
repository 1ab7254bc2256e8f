// What Jorren keeps between runs: colours and level styles in jorren.set,
// the last working folder in the directory file, and (read only) the suite
// toolbar's last folder from tkr.set. One settings path serves reading and
// writing on every system.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jorren/jorren.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_numbers.hpp"
#include "ui/settings_home.hpp"

namespace Jorren {

using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

// Plain concatenation: the separator goes in even when a ends with one, and neither part is
// checked for being empty, so callers test the folder first.
std::string Join(const Jorren_State& s, std::string_view a, std::string_view b) {
    return std::string(a) + s.settings.path_separator + std::string(b);
}

// The test runs on the stripped line, so an indented "!" still marks a comment and a line of
// blanks counts as blank.
bool Comment_Or_Blank(std::string_view line) {
    const std::string_view t = Stripped(line);
    return t.empty() || t[0] == '!';
}

// The numbers of a line (as many as it holds before the first word that is none).
int Numbers_Of(std::string_view line, std::array<float, 8>& v, std::array<int, 8>& iv) {
    // The count is the only sign of how much was read; callers test it before they use v or iv.
    int n = 0;
    LTCX_String_Utilities::GetNum(line, v, iv, n);
    return n;
}

}  // namespace

// An empty result means there is no place for settings: Write_Settings reports it, Read_Settings
// returns and leaves the state as it was.
std::string Settings_Path(const Jorren_State& s) {
    const Settings& st = s.settings;
    if (st.os_tag == "WIND") {
        // One folder for reading and writing: KORVEL, else the current folder.
        return st.korvel.empty() ? std::string("jorren.set") : Join(s, st.korvel, "jorren.set");
    }
    // No home from the root: no settings file (never /.kvs or the job's folder).
    return st.home.empty() ? std::string() : Join(s, Join(s, st.home, ".kvs"), "jorren.set");
}

// The user colours are left alone; only the set number and the 20 line styles go back.
void Default_Level_Styles(Jorren_State& s) {
    s.plot.colour_set = 1;
    s.plot.level_line_type.fill(0);
    s.plot.level_line_width.fill(1);
}

// The layout written here must stay in step with Read_Settings, which finds values by line order
// and by how many numbers a line holds, not by the "!" headings.
bool Write_Settings(Jorren_State& s, std::string_view /*variable*/) {
    const std::string path = Settings_Path(s);
    if (path.empty()) {
        Show_Error_Message(s, "Cannot write the settings file: HOME is not set (or not a folder from the root)");
        return false;
    }
    if (s.settings.os_tag != "WIND") {
        std::error_code ec;
        // The error code overload does not throw, and ec is not tested: the check on the opened
        // file below is what reports trouble.
        std::filesystem::create_directories(LTCX_Files::To_Path(Join(s, s.settings.home, ".kvs")), ec);
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) {
        Show_Error_Message(s, "Cannot write the settings file: " + out.Path_And_Reason());
        return false;
    }
    using LTCX_Format::Fmt_I;
    const Plot_State& p = s.plot;
    std::ostream& o = out.Stream();
    o << "!---- Background /Foreground ----!\n"
      << Fmt_I(p.background_colour, 20) << Fmt_I(p.foreground_colour, 20) << '\n'
      << "!---- Levels ----!\n"
      << Fmt_I(p.colour_set, 3) << '\n';
    // Sets 1 and 2 write 20 rows of type and width; set 3 puts the user colour in front, making
    // three numbers a row. The reader picks the row shape from the same set number.
    if (p.colour_set == 1 || p.colour_set == 2)
        for (std::size_t k = 0; k < 20; ++k) o << Fmt_I(p.level_line_type[k], 5) << Fmt_I(p.level_line_width[k], 5) << '\n';
    else if (p.colour_set == 3)
        for (std::size_t k = 0; k < 20; ++k)
            o << Fmt_I(p.user_colours[k], 15) << Fmt_I(p.level_line_type[k], 5) << Fmt_I(p.level_line_width[k], 5)
              << '\n';
    if (s.settings.os_tag != "WIND")
        o << "!---- Browser for Linux version ----!\n"
          << "  Browser = " << Trimmed(s.settings.browser_command) << '\n'
          << " \n";
    if (!out.Commit()) {
        Show_Error_Message(s, "Cannot write the settings file: " + out.Path_And_Reason());
        return false;
    }
    return true;
}

// Values are taken over as they are read, so a file that turns bad halfway keeps what came before
// it, and everything after it stays unchanged.
void Read_Settings(Jorren_State& s, std::string_view /*variable*/) {
    const std::string path = Settings_Path(s);
    if (path.empty()) return;
    const std::optional<std::string> text = LTCX_UI::Settings_Text("jorren", LTCX_Files::To_Path(path));
    if (!text) return;
    std::istringstream in(*text);
    Plot_State& p = s.plot;
    std::string line;
    std::array<float, 8> v{};
    std::array<int, 8> iv{};
    // Leaves the data line found in `line`. The level rows below are read without it, so a comment
    // between two rows ends the reading.
    auto next_data = [&]() {
        while (LTCX_Lines::Get_Line(in, line))
            if (!Comment_Or_Blank(line)) return true;
        return false;
    };
    // Colours are RGB numbers; styles small codes that fit their fields.
    auto colour = [](float x) { return x >= 0.0f && x <= 16777215.0f; };
    auto style = [](int x) { return x >= 0 && x <= 9999; };
    // Both colours are checked before either is stored, so a bad pair changes nothing.
    if (!next_data() || Numbers_Of(line, v, iv) < 2 || !colour(v[0]) || !colour(v[1])) return;
    // The conversion is exact: the upper limit 16777215 is 2^24 - 1, and a float holds every whole
    // number up to 2^24.
    p.background_colour = long(v[0]);
    p.foreground_colour = long(v[1]);
    if (!next_data()) return;
    // A lone number from 1 to 3 is the colour set, and the rows start on the next line. A line
    // such as "0 1" has two numbers, so it is already the first level row and the set keeps its
    // value.
    if (Numbers_Of(line, v, iv) == 1 && iv[0] >= 1 && iv[0] <= 3) {
        p.colour_set = iv[0];
        if (!LTCX_Lines::Get_Line(in, line)) return;
    }
    // The level lines begin at `line`.
    for (std::size_t k = 0; k < 20; ++k) {
        // Row 0 is already in `line`; reading again for k = 0 would lose it.
        if (k > 0 && !LTCX_Lines::Get_Line(in, line)) return;
        const int n = Numbers_Of(line, v, iv);
        if (p.colour_set == 3) {
            if (n < 3 || !colour(v[0]) || !style(iv[1]) || !style(iv[2])) return;
            p.user_colours[k] = long(v[0]);
            p.level_line_type[k] = iv[1];
            p.level_line_width[k] = iv[2];
        } else {
            if (n < 2 || !style(iv[0]) || !style(iv[1])) return;
            p.level_line_type[k] = iv[0];
            p.level_line_width[k] = iv[1];
        }
    }
    // Write_Settings puts no browser line in the file on this system.
    if (s.settings.os_tag == "WIND") return;
    while (LTCX_Lines::Get_Line(in, line)) {
        if (Comment_Or_Blank(line)) continue;
        const std::string_view t = Stripped(line);
        // Only the first data line after the levels is looked at; if it is not the browser line,
        // the command stays as it was.
        if (t.substr(0, 4) != "Brow") break;
        const std::size_t eq = t.find('=');
        // "Browser = abc" gives "abc"; a line without "=" empties the command.
        s.settings.browser_command = eq == std::string_view::npos ? std::string() : std::string(Stripped(t.substr(eq + 1)));
        break;
    }
}

// A mode starting with w or W saves the current folder; any other mode, the empty one included,
// restores the last one.
void Work_Directory_File(Jorren_State& s, std::string_view mode) {
    const Settings& st = s.settings;
    std::string dir_file, toolbar_file;
    if (st.os_tag == "WIND") {
        const std::string folder = !st.korvel.empty() ? st.korvel : st.jorren;
        if (folder.empty()) return;
        dir_file = Join(s, folder, "jorren.dir");
        toolbar_file = Join(s, folder, "tkr.set");
    } else {
        if (st.home.empty()) return;
        dir_file = Join(s, st.home, ".jorren_dir");
        toolbar_file = Join(s, Join(s, st.home, ".kvs"), "tkr.set");
    }
    std::error_code ec;
    if (!mode.empty() && (mode[0] == 'w' || mode[0] == 'W')) {
        const std::string here = std::filesystem::current_path(ec).string();
        if (ec || here.empty()) return;
        LTCX_Files::Output_File out(LTCX_Files::To_Path(dir_file));
        if (!out) return;
        out.Stream() << here << '\n';
        out.Commit();
        return;
    }
    auto change_to = [&](std::string_view folder) {
        // work_dir takes the name whether or not the change of folder succeeds; a blank name
        // empties it and leaves the process where it is.
        s.map.work_dir = std::string(Trimmed(folder));
        if (!s.map.work_dir.empty()) std::filesystem::current_path(LTCX_Files::To_Path(s.map.work_dir), ec);
    };
    std::string line;
    if (const std::optional<std::string> text = LTCX_UI::Settings_Text("jorren", LTCX_Files::To_Path(toolbar_file))) {
        std::istringstream tkr(*text);
        // The toolbar's last folder comes first; without its line no folder changes.
        while (LTCX_Lines::Get_Line(tkr, line)) {
            if (line.find("LastD") == std::string::npos) continue;
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) change_to(Stripped(line.substr(eq + 1)));
            break;
        }
        // Once the toolbar's file could be read, the program's own directory file is not
        // consulted, even if no folder was found.
        return;
    }
    // An absent file becomes an empty stream, which yields no line and so changes no folder.
    std::istringstream dir(LTCX_UI::Settings_Text("jorren", LTCX_Files::To_Path(dir_file)).value_or(""));
    if (LTCX_Lines::Get_Line(dir, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        change_to(line);
    }
}

// Resets the view only: colours, line styles, plot limits and the map's density stay.
void Reset_Plot_State(Jorren_State& s) {
    Plot_State& p = s.plot;
    p.mode = 1;
    p.adding_layers = p.legends_on = p.pointer_on = p.atoms_on = p.peaks_too = p.plane_mode = false;
    p.user_levels = p.levels_in_sigma = p.user_colours_defined = p.enl_loaded = p.iso_limits_set = false;
    p.plane_points = {};
    // The oblique data sits in the map but is cleared together with the plane points.
    s.map.oblique = {};
    p.layer_range_count = 1;
    p.view_direction = 1;
    // Layers count from 1: limits 0 to 1 in steps of 0.25 give layers 1 to 5.
    p.layer_x = p.layer_y = p.layer_z = 1;
    p.n_levels = 20;
    p.iso_sigma = 1.5f;
    p.view_azimuth = -90.0f;
    p.view_elevation = 22.5f;
    Clear_Graphics_Area(s);
}

}  // namespace Jorren
