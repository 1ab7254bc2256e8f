// The options dialog of a sequential run, the numbering of its data files,
// the names of its files and the refinement program's argument list.
#include <cstdio>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/seq/seq.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

namespace fs = std::filesystem;

namespace {

// Turns the user's choices for a sequential run into file names and a command. get_kvseq_arguments
// shows the options dialog and stores the answers in the session and in a Seq_Options.
// Find_Numbering then probes the folder to learn how the data files are numbered, and Seq_Stem
// applies that numbering to any number of the run. Seq_Arguments makes the word list from the
// stored answers, and Seq_Script_Line joins such a list into one line. The dialog has to come
// first, since the others read the code, extension and numbers it leaves.
std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
std::string Strip(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

// The name is appended to the folder as it stands, so the folder must end with a separator. A
// failing look at the disk counts as absent.
bool Exists(const std::string& folder, const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(LTCX_Files::To_Path(folder + name), ec);
}

// Fills with zeros on the left: 7 in width 3 gives "007". A longer number is not cut.
std::string Padded(int n, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*d", width, n);
    return b;
}

std::string Right(int n, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%*d", width, n);
    return b;
}

// The table is filled once and then kept, so texts and values outlive a showing until
// get_kvseq_arguments resets them.
Dialog_Table& Options_Table(Session& s) {
    Dialog_Table& d = Dialog_Of(s, "get_kvseq_arguments");
    if (d.built) return d;
    using K = Item_Kind;
    d.form = 918, d.title = "Sequential mode of Korvel: ", d.width = 320, d.height = 305;
    // The number after the kind is the id by which get_kvseq_arguments fetches an item, so a
    // renumbering must be made there too. The temperatures box must keep the id just below that of
    // its Browse button.
    d.items = {
        Placed_Item(K::Text, 1, "Enter KVC file: ", 10, 10, 100),
        Placed_Item(K::Edit, 2, "", 160, 10, 80, 10),
        Placed_Item(K::Text, 3, "Enter data file code [.extension]: ", 10, 25, 100),
        Placed_Item(K::Edit, 4, "", 160, 25, 80, 10),
        Placed_Item(K::Text, 5, "      (or \"multi_pattern\") ", 10, 33, 100),
        Placed_Item(K::Text, 6, "Enter first numor  : ", 10, 48, 100),
        Placed_Item(K::Edit, 7, "", 160, 48, 35),
        Placed_Item(K::Text, 8, "Enter last numor   : ", 10, 63, 100),
        Placed_Item(K::Edit, 9, "", 160, 63, 35),
        Placed_Item(K::Check, 10, "Save .PRF files ", 10, 78, 120),
        Placed_Item(K::Check, 11, "Save .HKL files ", 10, 93, 120),
        Placed_Item(K::Check, 12, "Save .MIC/SIZ/STR files ", 10, 108, 120),
        Placed_Item(K::Check, 13, "Save .DIS files ", 10, 123, 120),
        Placed_Item(K::Check, 14, "Generate .CALC files ", 10, 138, 120),
        Placed_Item(K::Radio, 15, "Plot sequential Korvel results ", 10, 153, 120),
        Placed_Item(K::Radio, 16, "Plot interatomic distances", 10, 168, 120),
        Placed_Item(K::Radio, 17, "Plot HKL features  ", 10, 183, 120),
        Placed_Item(K::Radio, 18, "Plot microstructural feastures", 10, 198, 120),
        Placed_Item(K::Check, 19, "Run Korvel", 10, 213, 120),
        Placed_Item(K::Check, 20, "Create script .bat file for sequential mode (for wkv2k)", 10, 228, 250),
        Placed_Item(K::Text, 21, "Variable external parameter (Temperature. ...): ", 10, 243, 150),
        Placed_Item(K::Edit, 22, "", 160, 243, 80, 10),
        Placed_Item(K::Text, 23, "Temperatures file: ", 10, 258, 150),
        Placed_Item(K::Edit, 24, "", 160, 258, 80, 10),
        Placed_Item(K::Button, 25, "Browse", 260, 258, 40),
        Placed_Item(K::OK, 26, "OK", 15, 283, 0),
        Placed_Item(K::Cancel, 27, "Cancel", 75, 283, 0),
    };
    d.built = true;
    return d;
}

// The Browse button: the chosen temperatures file, with its folder, into
// the box before the button.
void select_file(Session& s, Dialog_Table& d, int index) {
    Spectrel_Params& st = s.st;
    st.selected_file = Trim(st.seq_temperatures_file);
    const LTCX_UI::File_Choice c = s.kit.Select_Open_File(
        {"Select temperature file", "temperatures file|*.*|", st.selected_file, st.working_directory});
    if (!c.confirmed) return;
    st.selected_file = c.path;
    // For button 25 this is box 24. The session's own temperatures file changes later, when the
    // dialog is accepted.
    if (Dialog_Item* box = d.Find(index - 1)) box->text = c.path;
}

// The whole text must be a number, blanks around it aside: " 12 " gives 12, while "12a" or an
// empty text returns false and leaves value untouched.
bool Read_Int(const std::string& text, int& value) {
    const std::string t = Strip(text);
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || !end || !LTCX_Text::Stripped(end).empty()) return false;
    value = int(v);
    return true;
}

}  // namespace

void forma(int n, std::string& fmt, int& digits) {
    digits = 9;
    long limit = 10;
    // Looks for the power of ten just above n: 137 fails below 10 and 100, then fits 100 to 999,
    // so digits is 3 and the format "(a,i3,a)". Zero, negative numbers and those of nine or more
    // digits match no step and keep 9.
    for (int d = 1; d <= 8; ++d, limit *= 10)
        if (n >= limit / 10 && n < limit) {
            digits = d;
            break;
        }
    fmt = "(a,i" + std::to_string(digits) + ",a)";
}

void get_kvseq_arguments(Session& s, Seq_Options& o) {
    Spectrel_Params& st = s.st;
    // Cleared first and set on the last line, so each early return below tells the caller not to
    // run.
    st.dialog_ok = false;
    Dialog_Table& d = Options_Table(s);
    // Every run starts from the same choices; the names and numbers are
    // those of the last run.
    for (int id : {10, 11, 12, 13, 14, 16, 17, 18, 20}) d.Find(id)->value = 0;
    d.Find(15)->value = 1, d.Find(19)->value = 1;
    d.Find(2)->text = Trim(st.kvc_file);
    d.Find(4)->text.clear();
    // Zero means no number has been stored yet; the boxes then propose 1 and 2.
    d.Find(7)->text = std::to_string(st.seq_first == 0 ? 1 : st.seq_first);
    d.Find(9)->text = std::to_string(st.seq_last == 0 ? 2 : st.seq_last);
    d.Find(22)->text = Trim(st.x_legend);
    d.Find(24)->text = Trim(st.seq_temperatures_file);
    // Browse ends the dialog with its id, 25; the file is chosen and the same dialog is shown
    // again. Result 1 accepts, and anything else leaves the stored names and numbers as they were.
    int result = 0;
    while ((result = dialog_box(s, d)) == 25) select_file(s, d, 25);
    if (result != 1) return;
    st.kvc_file = Trim(d.Find(2)->text);
    if (st.kvc_file.empty()) return Box(s, " ! Please fill the KVC input file !", "Spectrel message: ");
    const std::string code = Strip(d.Find(4)->text);
    // The extension after the last '.' of the file's own name (a folder's
    // is none), so a code may hold points ("ni.10K_").
    const std::string extension = LTCX_String_Utilities::File_Extension(code);
    if (extension.empty()) {
        st.seq_data_code = code, st.seq_extension = ".dat";
    } else {
        st.seq_data_code = LTCX_String_Utilities::Without_Extension(code);
        st.seq_extension = extension;
    }
    if (Trim(st.seq_data_code).empty()) return Box(s, " ! Please fill the data file code !", "Spectrel message: ");
    // A text that is not a number leaves the stored number in force.
    Read_Int(d.Find(7)->text, st.seq_first);
    Read_Int(d.Find(9)->text, st.seq_last);
    // The letters go unchanged into the argument list, so they must stay 'y' and 'n'.
    auto yn = [&](int id) { return d.Find(id)->value ? 'y' : 'n'; };
    o.save_prf = yn(10), o.save_hkl = yn(11), o.save_mic = yn(12), o.save_dis = yn(13), o.make_calc = yn(14);
    o.plot_seq = d.Find(15)->value ? 1 : 0, o.plot_dist = d.Find(16)->value ? 1 : 0;
    o.plot_hkl = d.Find(17)->value ? 1 : 0, o.plot_mic = d.Find(18)->value ? 1 : 0;
    st.seq_run = d.Find(19)->value != 0, st.seq_script = d.Find(20)->value != 0;
    st.x_legend = d.Find(22)->text, st.seq_temperatures_file = d.Find(24)->text;
    st.dialog_ok = true;
}

// Just the lowest number is probed, whichever way the run goes, and its width then serves the
// whole run. A width of 0 in the result means plain numbers without leading zeros.
Seq_Numbering Find_Numbering(const Spectrel_Params& st, const std::string& folder) {
    const std::string C = Trim(st.seq_data_code), E = Trim(st.seq_extension);
    const int m = std::min(st.seq_first, st.seq_last);
    std::string fmt;
    int N = 0;
    forma(m, fmt, N);
    Seq_Numbering r;
    if (Exists(folder, C + std::to_string(m) + E)) {
        r.found = true;
        return r;
    }
    // For m = 7, N is 1 and the names tried run from "00000007" down to "07". Widths up to N would
    // only repeat the plain name tested above.
    for (int W = 8; W > N; --W) {
        r.last_tried = C + Padded(m, W) + E;
        if (Exists(folder, r.last_tried)) {
            r.width = W, r.found = true;
            return r;
        }
    }
    // The loop makes no pass when N is 8 or 9, as for m = 0, so the message still needs a name to
    // show.
    if (r.last_tried.empty()) r.last_tried = C + "00000000" + E;
    return r;
}

// With width 3, number 7 gives the code and "007", and 1000 gives the code and "1000".
std::string Seq_Stem(const Spectrel_Params& st, const Seq_Numbering& numbering, int n) {
    return Trim(st.seq_data_code) + (numbering.width > 0 ? Padded(n, numbering.width) : std::to_string(n));
}

std::string Seq_Code(const Spectrel_Params& st) {
    const std::string k = Trim(st.kvc_file);
    const std::string low = l_case(k);
    // The ending is matched in lower case but cut from the name as typed: "Ni.KVC" gives "Ni". A
    // bare ".kvc" is kept whole.
    return low.size() > 4 && low.ends_with(".kvc") ? k.substr(0, k.size() - 4) : k;
}

// The order of the words is fixed: program, mode, control file code, data code, first, last, five
// letters, then the optional temperatures pair. The mode is "seq" just for a script without a
// temperatures file, otherwise "cyc".
std::vector<std::string> Seq_Arguments(const Spectrel_Params& st, const Seq_Options& o, bool script) {
    std::string program = Strip(st.korvel_program);
    // Quotes around the program are dropped because each word stands alone in the list;
    // Seq_Script_Line puts them back.
    if (program.size() >= 2 && program.front() == '"' && program.back() == '"')
        program = program.substr(1, program.size() - 2);
    const bool temp = !Strip(st.seq_temperatures_file).empty();
    const std::string C = Trim(st.seq_data_code);
    std::vector<std::string> a = {program, script && !temp ? "seq" : "cyc", Seq_Code(st),
                                  C == "multi_pattern" ? C : C + Trim(st.seq_extension), Right(st.seq_first, 8),
                                  Right(st.seq_last, 8)};
    for (char f : {o.save_prf, o.save_hkl, o.save_mic, o.save_dis, o.make_calc}) a.emplace_back(1, f);
    if (temp) {
        a.emplace_back("-temp");
        a.push_back(Strip(st.seq_temperatures_file));
    }
    return a;
}

std::string Seq_Script_Line(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& w = arguments[k];
        // A number padded to eight columns holds blanks yet must stay unquoted. "      12" has no
        // blank once stripped and ends in a digit, so it passes as is, whereas "run 2" keeps an
        // inner blank and gets quotes.
        const bool number = !w.empty() && w.back() >= '0' && w.back() <= '9' && Strip(w).find(' ') == std::string::npos;
        const bool quote = k == 0 || (!number && w.find_first_of(" \t") != std::string::npos);
        if (k) line += ' ';
        line += quote ? "\"" + w + "\"" : w;
    }
    return line;
}

}  // namespace Spectrel
