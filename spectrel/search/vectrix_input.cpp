// The keyword input file of the propagation-vector search: its dialog, the
// file and the start of the program on it.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/search/search.hpp"
#include "ui/saves.hpp"

namespace Spectrel {

namespace {

// Copies the stripped view into a string of its own, so the result can be kept after the argument
// is gone.
std::string Trim(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

// F15.5; a value that fills the field or is wider keeps a blank before it
// and every figure, so Vectrix reads each value of the line apart.
std::string F15_5(float v) { return LTCX_Format::Fmt_F_Wide(v, 15, 5); }

// Local time as day-month-year, such as 05-01-2025  at 09:03:07. tm_mon counts from 0 and tm_year
// from 1900, hence the + 1 and + 1900: 0 and 125 print as 01 and 2025.
std::string Now_Stamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[64];
    std::snprintf(b, sizeof b, "%02d-%02d-%04d  at %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return b;
}

// Besides returning the choice, it leaves the button number in last_answer, so each question
// overwrites the answer to the one before.
bool Yes(Session& s, const std::string& question) {
    const LTCX_UI::Answer a =
        s.kit.Show_Message_Box({question, "", LTCX_UI::Buttons::Yes_No, LTCX_UI::Icon::Question, 1});
    s.st.last_answer = LTCX_UI::Button_Number(a);
    return a == LTCX_UI::Answer::Yes;
}

}  // namespace

// One plotted pattern gives its own wavelength; several give that of the first traced pattern in
// plotting order. With none traced, or a plot_step of 0, current is kept.
float Search_Wavelength(const Spectrel_Params& st, float current) {
    float w = current;
    // Patterns count from 1 and the vector from 0. A number outside the table yields 0, which the
    // return below turns into 1.0.
    auto of = [&](int p) { return p >= 1 && std::size_t(p) <= st.longueur_d_onde.size() ? st.longueur_d_onde[std::size_t(p - 1)] : 0.f; };
    if (st.nb_plotted == 1) {
        w = of(st.current_pattern);
    } else if (st.plot_step != 0) {
        // The sign of the step picks the end test: first 5, last 1, step -2 visits 5, 3, 1. A step
        // of 0 is kept out above, because p would not move and the loop could run forever.
        for (int p = st.plot_first; st.plot_step > 0 ? p <= st.plot_last : p >= st.plot_last; p += st.plot_step)
            if (p >= 1 && std::size_t(p) <= st.trace_pattern.size() && st.trace_pattern[std::size_t(p - 1)]) {
                w = of(p);
                break;
            }
    }
    // Too small a value counts as no wavelength: 0 or 0.0005 becomes 1.0, while 2.4 passes
    // unchanged.
    return w < 0.001f ? 1.0f : w;
}

// Fills the form from the session, shows it and copies the fields back only on OK. dialog_ok is
// cleared first and set last, so a caller that tests it sees true only after a complete copy.
void dialog_box_vectrix(Session& s) {
    Spectrel_Params& st = s.st;
    Spectrel_Params::Vectrix_Module& v = st.vectrix;
    st.dialog_ok = false;
    // Only a blank title is replaced, so one typed at an earlier opening survives.
    if (Trim(v.title).empty()) v.title = st.prf_title;
    // Wavelength and its text are worked out again at each opening; a text typed in item 14 last
    // time is therefore not shown again.
    v.wavelength = Search_Wavelength(st, v.wavelength);
    v.wavelength_text = transf_variable_text_formate(v.wavelength);
    Dialog_Table& d = Dialog_Of(s, "dialog_box_vectrix");
    // The layout is made once and kept in the session's table; the texts and button states below
    // are set at each opening.
    if (!d.built) {
        using K = Item_Kind;
        d.form = 416, d.title = "Input parameters for Vectrix", d.width = 400, d.height = 183;
        // The second argument is the item number by which Find reaches the field below.
        // Renumbering an item here means changing the matching Find calls, both those that fill
        // and those that read back.
        d.items = {Placed_Item(K::Text, 1, "Title", 10, 10, 80),
                   Placed_Item(K::Edit, 2, "", 100, 10, 200, 10),
                   Placed_Item(K::Text, 3, "Lattice type", 10, 26, 80),
                   Placed_Item(K::Edit, 4, "", 100, 26, 200, 10),
                   Placed_Item(K::Text, 5, "Cell parameters", 10, 42, 80),
                   Placed_Item(K::Edit, 6, "", 100, 42, 200, 10),
                   Placed_Item(K::Text, 7, "Tolerance (TOF/2theta)", 10, 58, 80),
                   Placed_Item(K::Edit, 8, "", 100, 58, 200, 10),
                   Placed_Item(K::Text, 9, "K range (kx_min, kx_max, ky_min ...)", 10, 74, 80),
                   Placed_Item(K::Edit, 10, "", 100, 74, 200, 10),
                   Placed_Item(K::Text, 11, "Number of points (Na*Nb*Nc)", 10, 90, 80),
                   Placed_Item(K::Edit, 12, "", 100, 90, 200, 10),
                   Placed_Item(K::Text, 13, "Wavelength (CW) / dtt1 (TOF)", 10, 106, 80),
                   Placed_Item(K::Edit, 14, "", 100, 106, 40, 10),
                   Placed_Item(K::Radio, 15, "Short output", 10, 122, 130),
                   Placed_Item(K::Radio, 16, "Long output", 110, 122, 130),
                   Placed_Item(K::Radio, 17, "No ouput of intermediate calculations", 210, 122, 130),
                   Placed_Item(K::Check, 18, "Search of special k-vectors", 10, 138, 100),
                   Placed_Item(K::OK, 19, "OK", 150, 163, 0),
                   Placed_Item(K::Cancel, 20, "Cancel", 250, 163, 0)};
        d.built = true;
    }
    // The result of Find is dereferenced at once, so each number used here must exist in the item
    // list.
    d.Find(2)->text = Trim(v.title), d.Find(4)->text = Trim(st.prf_space_group_text);
    d.Find(6)->text = Trim(st.prf_cell_text), d.Find(8)->text = Trim(v.tolerance);
    d.Find(10)->text = Trim(v.k_range), d.Find(12)->text = Trim(v.k_div), d.Find(14)->text = v.wavelength_text;
    // The buttons start from Short output and the special k-vector search each time, whatever
    // flags the previous run left in v.
    d.Find(15)->value = 1, d.Find(16)->value = d.Find(17)->value = 0, d.Find(18)->value = 1;
    // Leaving without OK drops the edits, but the title and wavelength set before the form was
    // shown stay changed.
    if (dialog_box(s, d) != 1) return;
    // Space group and cell go back into the shared prf texts, not into the Vectrix module, so an
    // edit here alters them for the whole session.
    v.title = Trim(d.Find(2)->text), st.prf_space_group_text = Trim(d.Find(4)->text);
    st.prf_cell_text = Trim(d.Find(6)->text), v.tolerance = Trim(d.Find(8)->text);
    v.k_range = Trim(d.Find(10)->text), v.k_div = Trim(d.Find(12)->text), v.wavelength_text = Trim(d.Find(14)->text);
    v.short_output = d.Find(15)->value != 0, v.long_output = d.Find(16)->value != 0;
    v.no_output = d.Find(17)->value != 0, v.special_k = d.Find(18)->value != 0;
    st.dialog_ok = true;
}

// Builds the complete file in memory. On false only error is set and text is left alone, so the
// caller can refuse before it opens an output file.
bool Vectrix_Lines(const Spectrel_Params& st, const std::string& stamp, std::string& text, std::string& error) {
    const Spectrel_Params::Vectrix_Module& v = st.vectrix;
    // The number of points is that of pattern nb_patterns, the last one. If that number is outside
    // X, n is 0 and the file gets a 2THETA_LIST of 0 with no rows.
    const int n = st.nb_patterns >= 1 && std::size_t(st.nb_patterns) <= st.X.size()
                      ? int(st.X[std::size_t(st.nb_patterns - 1)].size())
                      : 0;
    // The loop below reads peak_list up to n - 1, so the list must hold at least n peaks. 12
    // points with 10 peaks are refused; 10 points with 12 peaks write the first 10.
    if (std::size_t(n) > st.peak_list.size()) {
        error = "! " + std::to_string(n) + " points but " + std::to_string(st.peak_list.size()) +
                " peaks in the list: no Vectrix file written !";
        return false;
    }
    text = "! Input file for Vectrix\n! created by Spectrel: " + stamp + "\n! PRF data file : " +
           Trim(st.prf_file_name) + "\nTITLE " + Trim(v.title) + "\nSPGR  " + Trim(st.prf_space_group_text) +
           "\nCELL  " + Trim(st.prf_cell_text) + "\n";
    if (v.short_output) text += "SHORT-OUTPUT\n";
    if (v.long_output) text += "LONG-OUTPUT\n";
    if (v.no_output) text += "NO-OUTPUT\n";
    if (v.special_k) text += "K_COMMENSURATE\n";
    text += "CWTOL " + Trim(v.wavelength_text) + "    " + Trim(v.tolerance) + "\nK_RANGE " + Trim(v.k_range) +
            "\nK_DIV   " + Trim(v.k_div) + "\n! peak_position  peak_intensity  peak_background\n";
    char b[32];
    // The count is padded to four places, 12 becoming two blanks and 12; a longer number widens
    // the field and is not cut.
    std::snprintf(b, sizeof b, "%4d", n);
    text += std::string("2THETA_LIST  ") + b + "\n";
    for (int i = 0; i < n; ++i) {
        const Spectrel_Params::Peak& p = st.peak_list[std::size_t(i)];
        // base_level is added to intensity and background alike, so their difference stays the
        // same: 100 and 20 with a level of 5 are written as 105 and 25, still 80 apart.
        text += F15_5(p.position) + F15_5(p.intensity + v.base_level) + F15_5(p.background + v.base_level) + "\n";
    }
    return true;
}

void create_vectrix_file(Session& s) {
    Spectrel_Params& st = s.st;
    Spectrel_Params::Vectrix_Module& v = st.vectrix;
    // Only the bare name decides whether an extension is there.
    const std::string path = LTCX_UI::Choose_Save_Name(
        s.kit, {"Save as Vectrix input file", "Save as Vectrix input file|*.sat|", v.file_name, st.working_directory},
        "Spectrel message: ", [](const std::string& chosen) {
            // Looking at the last path component keeps dots in folders out of the test: run.1/mno
            // becomes run.1/mno.sat, while mno.txt keeps its own extension.
            const bool bare = std::filesystem::path(chosen).filename().string().find('.') == std::string::npos;
            return Trim(chosen) + (bare ? ".sat" : "");
        });
    bool written = false;
    if (!path.empty()) {
        Split_Path(s, path);
        // The name is stored before the writing, so it is proposed again next time even if the
        // writing fails.
        v.file_name = path;
        std::string text, error;
        // The text is made before the output is opened, so a refused peak list leaves the chosen
        // file untouched.
        if (!Vectrix_Lines(st, Now_Stamp(), text, error)) return Box(s, error, "Spectrel message: ", true);
        LTCX_Files::Output_File out(LTCX_Files::To_Path(v.file_name));
        if (out) out.Stream() << text;
        // A failure to open or to commit ends here, before the success message and before either
        // question is asked.
        if (!out || !out.Commit())
            return Box(s, "! Cannot write " + out.Path_And_Reason() + " !", "Spectrel message: ", true);
        written = true;
        Box(s, Trim(st.short_name) + " has been created ", "Spectrel message: ");
    }
    // After a cancelled save the name of an earlier run may still be there, and the edit question
    // then concerns that file. With no name at all there is nothing to ask about.
    if (Trim(v.file_name).empty()) return;
    if (Yes(s, "Edit Vectrix input file ?")) Call(s, "edition_fichier", Trim(v.file_name));
    // The program runs only on a file written now, and only on Yes.
    if (Yes(s, "Run Vectrix ?") && written) {
        // The call does not wait for Vectrix, so started tells only whether the program could be
        // launched, not how its search ended.
        const auto r = LTCX_Process::Start_Program({"vectrix", Trim(v.file_name)}, LTCX_Process::Wait_Mode::No_Wait,
                                                   {}, st.working_directory);
        if (!r.started) Box(s, "! vectrix: " + r.message + " !", "Spectrel message: ", true);
    }
}

// A cancelled dialog leaves the selection as it was. Once past the dialog, the selection is
// cleared even if the save was cancelled or failed, since create_vectrix_file returns no result.
void save_as_vectrix_file(Session& s) {
    dialog_box_vectrix(s);
    if (!s.st.dialog_ok) return;
    create_vectrix_file(s);
    s.st.nb_selected = 0;
}

}  // namespace Spectrel
