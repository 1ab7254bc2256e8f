// The commands that do more than the shape of the tables: the File menu's
// opens (the reset waits until a file is chosen, so Cancel keeps the plot),
// the selections, the colour and font choosers, the point and search
// commands and the X-space changes.
#include <filesystem>
#include <fstream>

#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "spectrel/calc/calc.hpp"
#include "spectrel/spectrel.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

namespace {

using LTCX_UI::File_Choice;
using LTCX_UI::File_Request;

// A file chosen in the working folder; the reset that the command needs
// comes only once a file is chosen.
bool Choose(Session& s, int cmd, const char* title, const char* filter, bool reset, File_Choice& choice) {
    // The dialog offers the name this command last stored, and Last_File_Of_Kind supplies one only
    // while that name is still empty. field is a reference into command_file_names, so it follows
    // the new name once a file is chosen.
    const std::string& field = s.st.command_file_names[cmd];
    const std::string offered = field.empty() ? Last_File_Of_Kind(s.st, cmd) : field;
    choice = s.kit.Select_Open_File(File_Request{title, filter, offered, s.st.working_directory});
    if (!choice.confirmed) return false;
    if (reset) reinitialisation(s);
    // The names are stored after the reset, so whatever the reset does to these fields, the read
    // routine called next finds the chosen path in them.
    s.st.command_file_names[cmd] = choice.path;
    Split_Path(s, choice.path);
    s.st.file_name = s.st.file_name_copy = s.st.selected_file = choice.path;
    return true;
}

// Shared ending of the microstructure and XYY opens. It does not test read_ok, so callers must
// return on a failed read before they get here. The menus are updated last, once the three display
// flags are down.
void After_Read(Session& s) {
    Call(s, "dessin");
    s.st.calc_curve = s.st.peaks_shown = s.st.backgr_shown = false;
    modification_menus(s);
}

// The format is asked before the file because the file dialog's filter is built from
// format_filter. Call returns nothing, so this and the other commands learn a routine's outcome
// from a flag in s.st: they clear it, make the call, then test it. Without the clearing, a true
// left by an earlier command would pass for success.
void Profile_File(Session& s) {
    Log(s, "> Open a Rietveld file:");
    s.st.dialog_ok = false;
    Call(s, "select_rietveld_format");
    if (!s.st.dialog_ok) return;
    // Kept in a local because Choose resets the session between the format dialog and the read; it
    // is put back once Choose has returned.
    const int format = s.st.format_number;
    File_Choice c;
    // With both filter parts empty this gives "||", two characters, so the size test below passes
    // an empty filter instead of bare separators.
    const std::string filter = s.st.format_filter[0] + "|" + s.st.format_filter[1] + "|";
    if (!Choose(s, 103, "Select a Rietveld file:", filter.size() > 2 ? filter.c_str() : "", true, c)) return;
    s.st.format_number = format;
    s.st.read_ok = false;
    Call(s, "lecture_rietveld_file");
    // A failed read skips only the drawing. The session has been reset by then, so the flags and
    // menus are brought up to date either way.
    if (s.st.read_ok) Call(s, "dessin");
    s.st.calc_curve = s.st.peaks_shown = s.st.backgr_shown = false;
    modification_menus(s);
    if (s.st.profile_loaded && s.st.nb_plotted > 1) {
        s.menus.prf_buttons_shown = false;
        modif_toolbar(s, "prf");
    }
}

// Serves commands 105 to 108, and cmd - 105 picks the row, so 107 takes the third one. The rows
// must stay in command order, and another cmd would index outside the table.
void Microstructure_File(Session& s, int cmd) {
    struct Row {
        const char* log;
        const char* title;
        int format;
        bool dialog;
    };
    static constexpr Row rows[4] = {
        {"> Open a .MIC file (created by Korvel)", "Select a .MIC file (created by Korvel)", Format_Mic, true},
        {"> Open a WHP file:", "Select a WHP file:", Format_Whp, false},
        {"> Open a ASS file:", "Select a ASS file:", Format_Ass, false},
        {"> Open a .IPC file (created by Spectrel)", "Select a .IPC file (created by Spectrel)", Format_Ipc, true}};
    const Row& r = rows[cmd - 105];
    Spectrel_Params& st = s.st;
    Log(s, r.log);
    if (cmd != 107) {
        // A new plot: the fit of the last one goes with its window.
        st.linear_fit_plot = false;
        Close_Text_Window(s, Calc_Of(s).linear_fit_window);
    }
    // True when the plot on screen is one the new file may join, and Choose then skips the reset.
    // For example, 106 with whp_plot set keeps the session, while 106 over an ASS plot resets it.
    // Commands 105 and 108 accept either kind.
    const bool same = cmd == 106 ? st.whp_plot : cmd == 107 ? st.ass_plot : st.whp_plot || st.ass_plot;
    File_Choice c;
    if (!Choose(s, cmd, r.title, "", !same, c)) return;
    st.format_number = r.format;
    if (r.dialog) {
        st.dialog_ok = false;
        Call(s, "kvmic_dialog_box");
        if (!st.dialog_ok) return;
    }
    st.read_ok = false;
    Call(s, "lecture_mic_file");
    if (!st.read_ok) return;
    // At most one of the two flags is raised here, and only after a good read, since the next open
    // decides on its reset from them. Commands 105 and 108 leave both as they are.
    if (cmd == 106) st.whp_plot = true, st.ass_plot = false;
    if (cmd == 107) st.ass_plot = true, st.whp_plot = false;
    // The data file last read, which the linear fit's results name.
    st.last_data_file = c.path;
    st.plot_file_loaded = true;
    After_Read(s);
}

void Xyy_File(Session& s) {
    Log(s, "> Open a XYY file:");
    File_Choice c;
    if (!Choose(s, 109, "Select a XYY multicolumns  file:", "XYY file|*.xyy|", true, c)) return;
    // Set after Choose, so the reset made there cannot undo it.
    s.st.format_number = Format_Xyy;
    Log(s, "          Multicolumns XYY file name: " + c.path);
    s.st.read_ok = false;
    Call(s, "lecture_fichier_xyy");
    if (!s.st.read_ok) return;
    s.st.xyy_file = true;
    After_Read(s);
}

// Works in two stages: the template is read first and yields a list of file names, then each
// listed file is read by the routine that suits the kind of plot. Drawing waits until the whole
// list is in, and a failure part way stops the loop without a redraw.
void Spx_File(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Open a Spectrel file:");
    File_Choice c;
    if (!Choose(s, 111, "Select a template file:", "Spectrel file|*.spx|", true, c)) return;
    Log(s, " ");
    Log(s, "          file name: " + c.path);
    st.read_ok = false;
    Call(s, "lecture_fichier_spx");
    if (!st.read_ok) {
        // The text is built from st.message before the reset runs, so the reader's own message is
        // what gets shown.
        Box(s, "! Error reading the " + c.path + " file: " + st.message + " line !", "Spectrel message: ");
        reinitialisation(s);
        return;
    }
    st.list_read = st.spx_read = true;
    // A copy, so the loop keeps its own list while the read routines it calls work on the same
    // session.
    const std::vector<std::string> names = st.list_file_names;
    bool all = true;
    // i counts patterns from 1. A Rietveld plot starts at the third name: with four names, the
    // passes read names[2] and names[3] with nb_patterns at 3 and then 4. With fewer names than
    // the start, no pass runs and all stays true.
    for (int i = st.rietveld_plot ? 3 : 1; i <= int(names.size()); ++i) {
        st.nb_patterns = i;
        st.file_name = names[std::size_t(i - 1)];
        st.read_ok = false;
        Call(s, st.rietveld_plot ? "lecture_rietveld_file" : st.plot_file_loaded ? "lecture_mic_file" : "lecture_fichier");
        if (!st.read_ok) {
            all = false;
            break;
        }
    }
    if (st.nb_plotted == 1) st.current_pattern = 1;
    if (all) {
        // The count is set again from the list, since the loop may not have run or a reader may
        // have changed it. An empty list gives zero patterns and leaves last_data_file alone.
        st.nb_patterns = int(names.size());
        if (!names.empty()) st.last_data_file = names.back();
        // The shifts are applied once every pattern is loaded and before the drawing. Values
        // within 1e-6 of zero count as no shift.
        if (std::abs(st.x_shift) > 1e-6) Call(s, "shift_calc", "X");
        if (std::abs(st.y_shift) > 1e-6) Call(s, "shift_calc", "Y");
        s.kit.Redraw_Window(LTCX_UI::Main_Window);
        Call(s, "dessin");
        modification_menus(s);
    }
    // Reached after a complete list and after a broken one, so neither flag outlasts this command.
    // The earlier return comes before they are raised.
    st.list_read = st.spx_read = false;
}

void Sgf_File(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Open a Spectrel graphic file:");
    File_Choice c;
    if (!Choose(s, 112, "Select a file:", "Spectrel graphic file|*.sgf|", true, c)) return;
    st.format_number = Format_Sgf;
    Log(s, " ");
    Log(s, "          file name: " + c.path);
    st.read_ok = false;
    Call(s, "lecture_fichier_sgf", "SGF");
    if (!st.read_ok) {
        Box(s, "! Error reading the " + st.short_name + " file ! ", "Spectrel message: ");
        st.sgf_features = false;
        return;
    }
    // Raised only after a good read and lowered on a failed one, so a failure does not leave the
    // flag from an earlier graphic file.
    st.sgf_features = true;
    st.last_data_file = c.path;  // its points are the data, as from the command line
    s.kit.Redraw_Window(LTCX_UI::Main_Window);
    Call(s, "dessin");
    modification_menus(s);
}

void Select_Files(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Select files to plot:");
    st.dialog_ok = false;
    // One row per pattern, one for the calculated curve if there is one, and two more. 25 patterns
    // with a curve make 28 and still use the first dialog; 26 with a curve make 29 and go to the
    // other.
    const int rows = st.nb_patterns + (st.calc_curve ? 1 : 0) + 2;
    Call(s, rows <= 28 ? "dialob_box_select_files_nb_item" : "new_dialog_box_select_files");
    if (!st.dialog_ok) return;
    modification_menus(s);
    if (st.nb_plotted > 0) {
        st.main_title.clear();
        Call(s, "dessin");
        modification_menus(s);
    }
    if (st.log_file_on)
        for (int p = 1; p <= st.nb_patterns + (st.calc_curve ? 1 : 0); ++p) {
            // Both vectors may be shorter than the number of patterns. A pattern with no trace
            // entry is logged as N, and one with no name is logged by its number.
            const bool shown = p <= int(st.trace_pattern.size()) && st.trace_pattern[std::size_t(p - 1)];
            const std::string name = p <= int(st.pattern_file_names.size()) ? st.pattern_file_names[std::size_t(p - 1)]
                                                                             : std::to_string(p);
            write_log_file(s, "          " + name + (shown ? ": Y" : ": N"));
        }
}

void Select_Sections(Session& s) {
    Log(s, "> Select sections:");
    s.st.dialog_ok = false;
    Call(s, "dialog_box_select_sections");
    // Cancel skips only the redraw; the menus are still updated and the eight choices still logged
    // as they stand.
    if (s.st.dialog_ok) Call(s, "dessin");
    modification_menus(s);
    if (s.st.log_file_on)
        for (int k = 1; k <= 8; ++k) {
            const bool chosen = s.st.sections_chosen[k - 1];
            write_log_file(s, "          section no " + std::to_string(k) + (chosen ? ": Y" : ": N"));
        }
}

// 115: the text of a file in a window of its own.
void View_File(Session& s) {
    Log(s, "> Open a file to view:");
    const File_Choice c = s.kit.Select_Open_File(File_Request{"Select a file:", "", s.st.file_name_copy, s.st.working_directory});
    if (!c.confirmed) return;
    Split_Path(s, c.path);
    std::ifstream in(c.path);
    // The file is tested before the window is opened, so one that cannot be read gives a message
    // and no empty window.
    if (!in) return Box(s, "! Problem ! " + c.path, "Spectrel message:");
    const LTCX_UI::Window_Id w = s.kit.Open_Child_Window({c.path, 0, 0, -1, -1});
    s.kit.Open_Text_Pane(w);
    s.kit.Report_Marked_Lines(w, true);  // marked lines go to the clipboard (drag_proc)
    for (std::string line; LTCX_Lines::Get_Line(in, line);) s.kit.Append_Line(w, line);
    Log(s, "          file name: " + c.path);
}

// 312 to 315: the background, its text, the plot area and the frame.
void Colour_Command(Session& s, int cmd) {
    static constexpr const char* logs[4] = {"> Change background color:", "> Change color of the background text:",
                                            "> Change color of the background plot area:",
                                            "> Change color of plot frame:"};
    Spectrel_Params& st = s.st;
    // Pointers to the session's own fields, in the order of commands 312 to 315, so the chosen
    // colour is written straight into the setting that the next drawing uses.
    LTCX_UI::Colour* target[4] = {&st.background_brush, &st.background_text, &st.plot_background, &st.frame_colour};
    Log(s, logs[cmd - 312]);
    const LTCX_UI::Colour_Choice c = s.kit.Choose_Colour(*target[cmd - 312]);
    if (!c.confirmed) return;
    *target[cmd - 312] = c.colour;
    // Only the background and its text, 312 and 313, call for a repaint of the whole window; the
    // other two show through the plot's redraw alone, and that needs at least one pattern.
    if (cmd <= 313) s.kit.Redraw_Window(LTCX_UI::Main_Window);
    if (st.nb_patterns > 0) Call(s, "dessin");
}

// 808 to 813 and 814 to 820: text colours and fonts.
void Text_Colour(Session& s, int cmd) {
    static constexpr const char* logs[6] = {"> Select main legend color: ", "> Select X legend color: ",
                                            "> Select Y legend color: ", "> Select X graduations color",
                                            "> Select Y graduations color: ", "> Select (hkl) indices color: "};
    LTCX_UI::Colour& c = s.st.text_colours[cmd - 808];
    const LTCX_UI::Colour_Choice choice = s.kit.Choose_Colour(c);
    if (!choice.confirmed) return Log(s, logs[cmd - 808]);
    c = choice.colour;
    Log(s, std::string(" ") + logs[cmd - 808] + std::to_string(LTCX_UI::RGB_Number(c)));
    Call(s, "dessin");
}

void Text_Font(Session& s, int cmd) {
    // The empty entries belong to 815 and 816, which write no log line; the test on the first
    // character below skips them. They must stay, because the table is indexed by cmd - 814.
    static constexpr const char* logs[7] = {" > Select main legend font: ", "", "", " > Select X graduations font: ",
                                            " > Select Y graduations font: ", " > Select file name font: ",
                                            " > Select (hkl) indices font: "};
    LTCX_UI::Font_Spec& f = s.st.text_fonts[cmd - 814];
    const LTCX_UI::Font_Choice choice = s.kit.Choose_Font(f);
    if (!choice.confirmed) return;
    f = choice.font;
    if (cmd == 815) s.st.x_legend_font_chosen = true;
    if (*logs[cmd - 814]) Log(s, std::string(logs[cmd - 814]) + f.family + " " + std::to_string(f.size));
    Call(s, "dessin");
}

// The flag is a reference to the session's setting and is flipped first, so the log line and the
// menu's check mark both show the new state.
void Toggle(Session& s, int cmd, bool& flag, const char* on, const char* off, bool redraw) {
    flag = !flag;
    Log(s, flag ? on : off);
    s.kit.Set_Menu_Check(cmd, flag);
    if (redraw) Call(s, "dessin");
}

// A search result takes up one place in the pattern count, so one is taken off even if both flags
// are set. Clearing the flags keeps a second call from taking off a data pattern as well.
void Remove_Search_Pattern(Session& s) {
    if (s.st.peaks_shown || s.st.backgr_shown) {
        if (s.st.nb_patterns > 0) --s.st.nb_patterns;
        s.st.peaks_shown = s.st.backgr_shown = false;
    }
}

// 401 and 402; the plot is redrawn after every search that found
// something, whatever the number of patterns.
void Peak_Search(Session& s, bool satellites) {
    Spectrel_Params& st = s.st;
    Log(s, satellites ? "> Automatic satellite  search procedure:" : "> Automatic peak search procedure:");
    Remove_Search_Pattern(s);
    if (satellites) st.backgr_shown = false;
    // The peak search needs exactly one plotted pattern and room for the result; the satellite
    // search skips this test. The previous result has already been taken off when this returns.
    if (!satellites && !(st.nb_plotted == 1 && st.room_for_calc)) return;
    // peaks_shown is raised before the search and tested again after it: if it is down by then,
    // there is nothing to draw and the menu items stay as they were.
    st.peaks_shown = st.peaks_from_search = true;
    st.dialog_ok = false;
    Call(s, "dialog_box_peak_thresholds");
    if (!st.dialog_ok) {
        st.peaks_shown = st.peaks_from_search = false;
        return;
    }
    Call(s, "automatic_search");
    if (!st.peaks_shown) return;
    Call(s, "dessin");
    for (int id : {113, 417, 418, 419, 801}) s.kit.Set_Menu_Enabled(id, true);
    if (st.X_space == 1 && st.cw_data) s.kit.Set_Menu_Enabled(802, true);
}

void Background_Search(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Automatic search for background points: ");
    Remove_Search_Pattern(s);
    st.peaks_shown = false;
    st.dialog_ok = false;
    Call(s, "dialog_box_background_threshold");
    if (!st.dialog_ok) {
        st.backgr_shown = st.backgr_from_search = false;
        return;
    }
    // The same automatic_search serves peaks and background and gets no argument but the session,
    // so the flags must be settled before the call.
    st.backgr_shown = true;
    Call(s, "automatic_search");
    Call(s, "dessin");
    for (int id : {113, 417, 418, 419}) s.kit.Set_Menu_Enabled(id, true);
    st.backgr_from_search = true;
}

void Mouse_Selection(Session& s, int cmd) {
    Spectrel_Params& st = s.st;
    if (cmd == 406 || cmd == 408) {
        const bool background = cmd == 406;
        Log(s, background ? "> Select background points" : "> Select points");
        st.point_mode = 0;
        // Each mode first saves the points of the other kind, then drops their count: 406 saves
        // and clears the selected points, 408 the background points. Clearing first would leave
        // the save a count of zero.
        Call(s, background ? "save_selected_points" : "save_background_points");
        (background ? st.nb_selected : st.nb_backgr) = 0;
        st.point_mode = background ? 1 : 2;
        new_status(s);
        set_status_bar(s);
        Call(s, "dessin");
        st.peaks_shown = !background, st.peaks_from_search = false;
        st.backgr_shown = background, st.backgr_from_search = false;
        return;
    }
    const bool add = cmd == 417;
    Log(s, add ? "> Add reflexions to the automatic peaks list:" : "> Remove reflexions from the automatic peaks list:");
    st.point_mode = add ? 3 : 4;
    new_status(s);
    // Written between the two calls, so new_status cannot overwrite the hint and set_status_bar
    // already finds it in place.
    s.menus.status_fields[0].text = add ? "Mouse: Left: select position & intensity  / Right: Valid & exit"
                                        : "Mouse: Left: select peak to remove / Right: Valid & exit";
    set_status_bar(s);
    st.added_or_removed = 0;
    Call(s, "dessin");
    st.point_mode = 0;
}

void Cancel_Points(Session& s) {
    Spectrel_Params& st = s.st;
    Log(s, "> Cancel display of peak/background points");
    st.added_or_removed = 0;
    st.calc_curve = false;
    st.nb_selected = st.nb_backgr = 0;
    st.point_mode = 0;
    // The counts and the mode are cleared in any case, but a lone pattern is the data itself and
    // must not be taken off. From two patterns the count drops to one, and that one becomes
    // current.
    if (st.nb_patterns <= 1) return;
    --st.nb_patterns;
    if (st.nb_patterns == 1) st.current_pattern = 1;
    st.peaks_shown = st.backgr_shown = false;
    for (int id : {113, 417, 418, 419}) s.kit.Set_Menu_Enabled(id, false);
    Call(s, "dessin");
}

// 411 to 416. The copy of the background beside the data asks before it
// replaces a file of that name.
void Search_Input(Session& s, int cmd) {
    static constexpr const char* logs[6] = {"> Save selected points for DICVOL06", "> Save selected points for TREOR",
                                            "> Save selected points for ITO",
                                            "> Save selected points for McMaille (black box mode",
                                            "> Save selected points as SuperCell points",
                                            "> Save selected points as Vectrix points"};
    Spectrel_Params& st = s.st;
    Log(s, logs[cmd - 411]);
    // Either kind of point is enough to go on; the command stops only when both counts are zero.
    if (st.nb_peaks == 0 && st.nb_selected == 0)
        return Box(s, cmd <= 414 ? "!No selected peaks !" : "!No selected points !", "Spectrel message: ", true);
    if (cmd == 411 || cmd == 412) {
        // current_pattern counts from 1 and may lie outside the list. The name is then empty and
        // has no extension, so the copy below is skipped and the dialog still opens.
        const std::string data = st.current_pattern >= 1 && st.current_pattern <= int(st.pattern_file_names.size())
                                     ? st.pattern_file_names[std::size_t(st.current_pattern - 1)]
                                     : std::string();
        const std::string own = std::filesystem::path(data).filename().string();
        if (!LTCX_String_Utilities::File_Extension(own).empty() &&
            std::filesystem::exists(std::filesystem::path(st.working_directory) / "background.xy")) {
            // The data file's name less its own extension: "ni.10K.dat" gives ni.10K_background.xy.
            const std::filesystem::path p(data);
            const std::filesystem::path target =
                p.parent_path() / (LTCX_String_Utilities::Without_Extension(own) + "_background.xy");
            // The question is put only if the target exists, and any answer but Yes keeps the old
            // file. Neither a refusal nor a failed copy stops the command: the dialog opens
            // afterwards.
            bool copy = true;
            if (std::filesystem::exists(target))
                copy = s.kit.Show_Message_Box({"The file " + target.string() + " exists: replace it ?",
                                               "Spectrel message:", LTCX_UI::Buttons::Yes_No,
                                               LTCX_UI::Icon::Question, 2}) == LTCX_UI::Answer::Yes;
            std::string error;
            if (copy && !LTCX_Files::Copy_Safely(std::filesystem::path(st.working_directory) / "background.xy", target, error))
                Box(s, "! " + error + " !", "Spectrel message:");
        }
        return Call(s, cmd == 411 ? "dialog_box_dicvol06" : "dialog_box_treor");
    }
    if (cmd == 413) {
        // One of the two counts must reach 20 by itself; they are not added, so 12 peaks and 15
        // selected points are refused.
        if (st.nb_peaks < 20 && st.nb_selected < 20)
            return Box(s, "!20 selected peaks are necessary to run ITO!", "Spectrel message: ", true);
        return Call(s, "dialog_box_ito");
    }
    if (cmd == 414) {
        if (st.X_space != 1) return Box(s, "! Data have to be displayed in 2theta!", "Spectrel message: ", true);
        if (st.nb_peaks < 20 && st.nb_selected < 20)
            return Box(s, "!20 selected peaks are necessary to run McMaille!", "Spectrel message: ", true);
        return Call(s, "dialog_box_mcmaille");
    }
    Call(s, cmd == 415 ? "save_as_supercell_file" : "save_as_vectrix_file");
}

void X_Space(Session& s, int cmd) {
    static constexpr const char* names[6] = {"", "2theta", "q", "d", "stl", "1sd"};
    static constexpr const char* logs[5] = {"> Plot in 2Theta/tof/energy space", "> Plot in Q space",
                                            "> Plot in d space", "> Plot in sin(Theta)/l space",
                                            "> Plot in 1/d space"};
    Spectrel_Params& st = s.st;
    // Commands 502 to 506 give spaces 1 to 5. names has an empty entry at 0 so that a space number
    // indexes it directly, while logs needs t - 1. Going from 2theta to d passes "2theta,d" to the
    // conversion.
    const int t = cmd - 501;
    Log(s, logs[t - 1]);
    const bool known_kind = st.cw_data || st.tof_data || st.energy_data;
    if (t >= 2 && !known_kind) st.cw_data = true;
    // The space the values are in is the one recorded: a conversion that
    // was refused (or none possible) leaves both as they were.
    bool moved = true;
    // Asking for 2theta when already there converts nothing; it asks for the kind of data if that
    // is unknown, then redraws.
    if (t == 1 && st.X_space == 1) {
        if (!known_kind) Call(s, "dialog_box_x_space");
    } else if (st.X_space != t && st.X_space >= 1 && st.X_space <= 5) {
        st.x_space_converted = false;
        Call(s, "transf_x_space", std::string(names[st.X_space]) + "," + names[t]);
        moved = st.x_space_converted;
    } else if (st.X_space != t) {
        // The present space is outside 1 to 5, so there is no named space to convert from. 2theta
        // is accepted as it is; the others need a wavelength, a calibration or a loaded profile.
        moved = t == 1 || st.wavelength_known || st.p1_known || st.prf_file_loaded || st.profile_loaded;
    }
    if (!moved) return;
    if (t == 1) {
        st.X_space = 1;
        Call(s, "dessin");
        s.kit.Set_Menu_Enabled(802, st.cw_data && (st.rietveld_plot || st.refl_file_read || st.peaks_shown));
    } else {
        st.X_space = t;
        Call(s, "dessin");
        s.kit.Set_Menu_Enabled(802, false);
    }
    Call(s, "display_file_infos");
}

void Y_Scale_Command(Session& s, int cmd) {
    static constexpr const char* logs[4] = {"> Change Y scale to linear Y", "> Change Y scale to log(Y)",
                                            "> Change Y scale to SQRT(Y)", "> Change Y scale to Y(Q).Q2"};
    static constexpr Y_Scale scales[4] = {Y_Scale::Linear, Y_Scale::Log, Y_Scale::Sqrt, Y_Scale::Y_Q2};
    static constexpr const char* routines[4] = {"linear_y_scale", "log_y_scale", "sqrt_y_scale", "y_q2_scale"};
    if (s.st.y_scale == scales[cmd - 302]) return;  // the scale in use: not even a log line
    Log(s, logs[cmd - 302]);
    // This scale applies only in Q space, which is number 2. Elsewhere the command is logged and
    // the scale stays as it was.
    if (cmd == 305 && s.st.X_space != 2) return;
    Call(s, routines[cmd - 302], "plot");
}

}  // namespace

// Returns true once a command has been taken, even if the user cancelled it or its conditions were
// not met; false means that nothing here handles this number.
bool Special_Command(Session& s, int cmd) {
    Spectrel_Params& st = s.st;
    switch (cmd) {
        case 103: Profile_File(s); return true;
        case 105: case 106: case 107: case 108: Microstructure_File(s, cmd); return true;
        case 109: Xyy_File(s); return true;
        case 111: Spx_File(s); return true;
        case 112: Sgf_File(s); return true;
        case 113: Select_Files(s); return true;
        case 114: Select_Sections(s); return true;
        case 115: View_File(s); return true;
        case 302: case 303: case 304: case 305: Y_Scale_Command(s, cmd); return true;
        case 312: case 313: case 314: case 315: Colour_Command(s, cmd); return true;
        case 401: Peak_Search(s, false); return true;
        case 402: Peak_Search(s, true); return true;
        case 403: case 404:
            Log(s, cmd == 403 ? "> Save results of automatic peak search :"
                              : "> Save results of automatic peak search in a .PRN file :");
            // Raised only around the save for 404 and lowered again afterwards, so the choice does
            // not carry over to a later save.
            st.prn_output = cmd == 404;
            if (st.peaks_shown) Call(s, "save_peak_search_results");
            st.prn_output = false;
            return true;
        case 405: Background_Search(s); return true;
        case 406: case 408: case 417: case 418: Mouse_Selection(s, cmd); return true;
        case 407:
            Log(s, "> Save background points");
            if (st.nb_backgr == 0) Box(s, "!No selected background points !", "Spectrel message: ", true);
            else Call(s, "save_background_points");
            return true;
        case 409:
            Log(s, "> Save selected points");
            if (st.nb_selected == 0) Box(s, "!No selected points !", "Spectrel message: ", true);
            else Call(s, "save_selected_points");
            return true;
        case 411: case 412: case 413: case 414: case 415: case 416: Search_Input(s, cmd); return true;
        case 419: Cancel_Points(s); return true;
        case 502: case 503: case 504: case 505: case 506: X_Space(s, cmd); return true;
        case 803:
            Toggle(s, 803, st.file_name_shown, "> Write files names on screen", "> Don't write files names on screen", true);
            return true;
        case 804:
            Toggle(s, 804, st.file_names_window, "> Write files names in a window",
                   "> Don't write files names in a window", false);
            // Called for both states, after the flag has changed; the plot itself is not redrawn,
            // which is why Toggle gets false.
            Call(s, "write_filenames_in_a_window");
            return true;
        case 807:
            Toggle(s, 807, st.write_y_negative_graduations, "> Write Y negative graduations",
                   "> Don't write Y negative graduations", true);
            return true;
        default: break;
    }
    // These two are asked in turn, and the second only if the first declines. The text colours and
    // fonts come last, so a number from 808 to 820 reaches them only if neither has taken it.
    if (Calculation_Command(s, cmd) || Plot_Command(s, cmd)) return true;
    if (cmd >= 808 && cmd <= 813) return Text_Colour(s, cmd), true;
    if (cmd >= 814 && cmd <= 820) return Text_Font(s, cmd), true;
    return false;
}

}  // namespace Spectrel
