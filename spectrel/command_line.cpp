// The command line: a data file (with a format number or an instrument
// code and a selected pattern), the word "last", or a command file; the
// format number of a file name, the format test, the load without dialogs
// and the window opened on what was loaded.
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "spectrel/spectrel.hpp"

namespace Spectrel {

using LTCX_String_Utilities::L_Case;

namespace {

void Box(Session& s, const std::string& text, const char* caption) {
    s.kit.Show_Message_Box({text, caption, LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1});
}

bool Read_Int(std::string_view text, int& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return LTCX_Number_Words::Read_Integer(text, value);
}

// The extension table: extension, format number (0: a default of the
// settings by its index 1 to 3 given as -index), and the variant flags.
struct Extension_Row {
    const char* extension;
    int format;
};
// The values -101 to -103 are no formats but places in st.default_formats: get_numero_format takes
// -r.format - 101 as the index, so "dat" gives 0, "uxd" 1 and "prf" 2. Negatives above -101, such
// as -1 for "sgf", pass through as they are.
constexpr Extension_Row Extensions[] = {
    {"xy", 1},    {"int", 1},  {"sub", 2},  {"sim", 2},  {"dat", -101}, {"uxd", -102}, {"dql", 9},
    {"cpi", 12},  {"udf", 13}, {"jcp", 13}, {"csv", 13}, {"xrdml", 13}, {"txt", 15},   {"asc", 15},
    {"spc", 16},  {"tz1", 52}, {"mpd", 53}, {"00", 54},  {"qtf", 100},  {"prf", -103}, {"pat", 103},
    {"gra", 104}, {"cif", 105}, {"plg", 106}, {"mic", 201}, {"whp", 202}, {"ass", 203}, {"sgf", -1},
    {"xyy", -2},  {"seq", -10}, {"buf", 998}};

std::string Extension_Of(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    const std::string ext = LTCX_String_Utilities::File_Extension(name);
    if (ext.empty()) return {};
    std::string_view e = std::string_view(ext).substr(1);
    while (!e.empty() && e.front() == ' ') e.remove_prefix(1);
    return L_Case(e);
}

bool Ends_With_No_Case(std::string_view name, std::string_view ending) {
    // The length test has to come first: the sizes are unsigned, and a name shorter than the
    // ending would wrap the subtraction to a huge start. An empty ending matches nothing.
    return ending.size() > 0 && name.size() >= ending.size() &&
           L_Case(name.substr(name.size() - ending.size())) == L_Case(ending);
}

void Apply_Default_Scale(Session& s) {
    if (s.st.default_y_scale == Y_Scale::Log) Call(s, "log_y_scale", "no_plot");
    if (s.st.default_y_scale == Y_Scale::Sqrt) Call(s, "sqrt_y_scale", "no_plot");
    if (s.st.default_y_scale == Y_Scale::Y_Q2) Call(s, "y_q2_scale", "no_plot");
}

}  // namespace

// Turns the number after INSTRM= or INSTR= into a format number: code 10 gives 1, code 0 gives 2.
// Codes 2 and 7 are not in the table and give 0 like any unknown code, which test_format then
// refuses in ligne_commande.
int Instrument_Format(int code) {
    static constexpr int table[13][2] = {{0, 2}, {1, 3},  {3, 4},   {4, 5},   {5, 6},   {6, 7},  {8, 8},
                                         {9, 9}, {10, 1}, {11, 10}, {12, 11}, {13, 13}, {14, 14}};
    for (const auto& r : table)
        if (r[0] == code) return r[1];
    return 0;
}

// A name without an extension returns with format_number untouched, so the caller must set it
// beforehand; ligne_commande starts it at 0. An extension missing from the table gives 999. The
// call also sets the variant flags in st, so it does more than look a number up.
void get_numero_format(Session& s, std::string_view file_name, int& format_number) {
    std::string_view trimmed = file_name;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    if (LTCX_String_Utilities::File_Extension(trimmed).empty()) return;
    const std::string e = Extension_Of(trimmed);
    Spectrel_Params& st = s.st;
    format_number = 999;
    for (const Extension_Row& r : Extensions) {
        if (e != r.extension) continue;
        format_number = r.format <= -101 ? st.default_formats[-r.format - 101] : r.format;
        break;
    }
    // Within a group one flag ends true and the others false: "csv" sets csv and clears udf, jcp
    // and xrdml. An extension outside the group leaves its flags as they were.
    if (e == "uxd" || e == "dql") st.uxd = e == "uxd", st.dql = e == "dql";
    if (e == "udf" || e == "jcp" || e == "csv" || e == "xrdml")
        st.udf = e == "udf", st.jcp = e == "jcp", st.csv = e == "csv", st.xrdml = e == "xrdml";
    if (e == "txt" || e == "asc") st.txt = e == "txt", st.asc = e == "asc";
    if (e == "qtf") st.qtf = true;
}

// Gate for a number typed as the second word or derived from an instrument code; 0 and 20, for
// example, are refused. A format found from the extension does not pass through this test.
bool test_format(int f) {
    return f == Format_Xyy || f == Format_Sgf || (f >= 1 && f <= 16) || (f >= 51 && f <= 58) ||
           (f >= Format_Qtf && f <= 106) || (f >= Format_Mic && f <= Format_Ipc) || f == 998;
}

// Picks the reading routine by the range the number falls in and runs it by name through Call.
// Whether the read succeeded is told by st.read_ok, which the caller clears beforehand, and not by
// the return value.
bool lecture_fichier_cmd(Session& s, int f) {
    Spectrel_Params& st = s.st;
    char text[32];
    std::snprintf(text, sizeof text, " (format=%4d)", f);
    if (f >= Format_Qtf && f <= 106) {
        st.profile_loaded = true;
        st.profile_kind[f - Format_Qtf] = true;
        st.format_number = f;
        Call(s, "lecture_rietveld_file");
    } else if (f >= Format_Mic && f <= Format_Ipc) {
        st.format_number = f;
        st.dialog_ok = true;
        // A microstructure plot has one form: the file's own for .whp and
        // .ass, else the one shown (Williamson-Hall when none is).
        if (f == Format_Whp) st.whp_plot = true, st.ass_plot = false;
        else if (f == Format_Ass) st.ass_plot = true, st.whp_plot = false;
        else if (!st.ass_plot) st.whp_plot = true;
        Call(s, "lecture_mic_file");
        // Its menus (the form changes, the linear fit) as after the File menu.
        if (st.read_ok) st.plot_file_loaded = true;
    } else if (f >= 1 && f <= 16) {
        st.format_number = f;
        if (!st.list_read) {
            Call(s, "lecture_fichier");
        } else {
            // A copy, so the names stay fixed whatever the called routine does to the session's
            // list. nb_patterns is the running number before each call and the count of successes
            // afterwards: with five names and the third failing, the calls see 1, 2 and 3, and 2
            // remains.
            const std::vector<std::string> names = st.list_file_names;
            int read = 0;
            for (std::size_t k = 0; k < names.size(); ++k) {
                st.nb_patterns = int(k) + 1;
                st.file_name = names[k];
                st.read_ok = false;
                Call(s, "lecture_fichier");
                if (!st.read_ok) break;
                read = int(k) + 1;
            }
            // The files read before a failing one stay loaded.
            st.nb_patterns = read;
        }
    } else if (f >= 51 && f <= 58) {
        st.format_number = f;
        if (f == 57) st.sxtal_scan_file = true;
        Call(s, "lecture_fichier");
    } else if (f == Format_Sgf) {
        Call(s, "lecture_fichier_sgf", "SGF");
    } else if (f == Format_Xyy) {
        Call(s, "lecture_fichier_xyy");
    } else if (f < Format_Xyy || f > Format_Ipc) {
        Box(s, std::string("! Erroneous (or unknown) format in command line !") + text, "Spectrel message:");
        st.command_line_mode = false;
        return true;
    } else if (f == 0) {
        // Reached when the extension depends on a default of the settings and that default is 0,
        // as for "dat" with default_formats[0] at 0.
        Box(s, "!! Undetermined format !! (complete the line [MY COMMAND LINE DEFAULT FORMATS] in spectrel.set)",
            "Spectrel WARNING:");
        st.command_line_mode = false;
        return false;
    }
    if (st.nb_patterns == 1) {
        st.plot_first = st.plot_last = st.plot_step = 1;
        Apply_Default_Scale(s);
    }
    return false;
}

// Opens the window after a successful load. message_loop comes last, so the toolbar, the menus and
// the curve flags have to be set before it. After a failed load command_line_mode is lowered and
// nothing is opened.
void plot_from_cmd(Session& s, bool ok) {
    if (!ok) {
        s.st.command_line_mode = false;
        return;
    }
    rw_main(s, false);
    Call(s, "dessin");
    // profile_kind[5] is raised by lecture_fichier_cmd for the format Format_Qtf + 5, together
    // with profile_loaded. With a single plotted pattern control therefore falls to the next
    // branch.
    if (s.st.profile_kind[5] && s.st.nb_plotted > 1) {
        s.menus.prf_buttons_shown = false;
        modif_toolbar(s, "prf");
        s.st.prf_position = 1, s.st.folder_stepping = false;
    } else if (s.st.profile_loaded) {
        Call(s, "dir_prf_files");
    }
    s.st.calc_curve = s.st.peaks_shown = s.st.backgr_shown = false;
    modification_menus(s);
    message_loop(s);
}

// A single word is the keyword, a command file or a data file whose extension gives the format;
// with more words the second gives the format and an optional third sets current_pattern. A
// command file returns on its own; the other forms meet at the file checks and go through
// lecture_fichier_cmd to plot_from_cmd.
void ligne_commande(Session& s, const std::vector<std::string>& words) {
    Spectrel_Params& st = s.st;
    st.command_line_mode = false;
    if (words.empty() || (words.size() == 1 && words[0].find_first_not_of(' ') == std::string::npos)) return;
    st.command_line_mode = true;
    auto fail = [&](const std::string& text, const char* caption = "Spectrel message:") {
        Box(s, text, caption);
        st.command_line_mode = false;
    };
    int format = 0;
    std::string name = words[0];
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (words.size() == 1) {
        const std::string lower = L_Case(name);
        // An extension of one character or none is ignored below, so a lone dot in the settings
        // does not turn a name into a command file.
        std::string ext = st.command_file_extension;
        while (!ext.empty() && ext.back() == ' ') ext.pop_back();
        // Names keep their case: only the keyword and the extension are
        // compared without it.
        if (lower == "last" || lower == "last.sgf") {
            format = Format_Sgf;
            const std::filesystem::path folder(st.spectrel_directory);
            name = (folder / "last.sgf").string();
            // An empty directory stays empty: adding the slash to it would name the root folder.
            st.working_directory = st.spectrel_directory.empty() ? std::string() : st.spectrel_directory + "/";
            st.sgf_file_name = name;
        } else if (ext.size() > 1 && Ends_With_No_Case(name, ext)) {
            st.command_file_mode = true;
            // No one sits at the screen for a command file: a refusal ends
            // the program at once, told, rather than waiting on a box.
            s.kit.Run_Unattended(true);
            run_command_file(s, name);
            s.kit.Run_Unattended(false);
            s.quit = true;
            // Run by no one at the screen: a refused line is a failed run.
            if (s.command_file_failed) throw Program_End{1};
            return;
        } else {
            get_numero_format(s, name, format);
        }
    } else {
        const std::string& second = words[1];
        int code = 0;
        if (second.starts_with("INSTRM=") || second.starts_with("INSTR=")) {
            if (!Read_Int(std::string_view(second).substr(second.find('=') + 1), code))
                return fail("! Problem in reading second command line argument !");
            format = Instrument_Format(code);
        } else if (!Read_Int(second, format)) {
            return fail("! Problem in reading second command line argument !");
        }
        if (words.size() >= 3 && !Read_Int(words[2], st.current_pattern))
            return fail("! Problem in reading third command line argument !");
        if (!test_format(format)) return fail("! Erroneous Spectrel format number !");
    }
    st.file_name = name;
    // Tested after the format search, which leaves the format at 0 for such a name; stopping here
    // tells the real cause instead of showing the undetermined-format box.
    if (LTCX_String_Utilities::File_Extension(name).empty()) return fail("! No extension in the data file name !");
    if (!std::filesystem::exists(name))
        return fail(" ==> " + name + " does not exist in the current directory", "Spectrel WARNING:");
    if (Extension_Of(name) == "buf") {
        st.list_read = true;
        st.read_ok = false;
        Call(s, "lecture_fichier_tampon");
        if (!st.read_ok) {
            st.command_line_mode = false;
            return;
        }
        // The first listed name decides the format for the whole list, replacing the one found or
        // typed for the buffer file: a list starting with "a.xy" is read as format 1 throughout.
        if (!st.list_file_names.empty()) get_numero_format(s, st.list_file_names[0], format);
    }
    // A list read above leaves read_ok true, so it is lowered again; otherwise a load that fails
    // without touching it would pass for a success in plot_from_cmd.
    st.read_ok = false;
    lecture_fichier_cmd(s, format);
    st.list_read = false;
    st.command_file_names[101] = st.file_name;
    st.last_data_file = st.file_name;
    plot_from_cmd(s, st.read_ok);
}

}  // namespace Spectrel
