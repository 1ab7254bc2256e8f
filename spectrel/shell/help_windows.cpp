// The documents of the suite in text windows or in the editor, the help
// file, the About box, the settings window, the environment variables and
// the dialog of the system applications.
#include <filesystem>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/shell/shell.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

namespace {

namespace fs = std::filesystem;

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }

// Accepts regular files only, so a folder of the same name counts as absent.
bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(LTCX_Files::To_Path(path), ec);
}

// A folder of the environment without its closing separator.
std::string Folder(std::string v) {
    // All closing separators go: "/opt/suite//" gives "/opt/suite". A value made of separators
    // alone becomes empty, which the callers take as not defined.
    v = std::string(LTCX_Text::Stripped(v));
    while (!v.empty() && (v.back() == '\\' || v.back() == '/')) v.pop_back();
    return v;
}

std::string Docs(const std::string& folder, const std::string& name) {
    return (LTCX_Files::To_Path(folder) / "docs" / name).string();
}

// A whole document in its window, or a box naming the missing file.
struct Document {
    // Names the Menu_Module field that holds the window's identifier, not a window itself, so one
    // constant table can serve whichever session is passed in.
    LTCX_UI::Window_Id Menu_Module::*window;
    const char* file;
    const char* title;
    double x, y, w, h;
    const char* missing_title;  // nullptr: no message
    bool suite;                 // under the suite's folder (KORVEL)
    int scroll_line = 0;        // 0: the window is not scrolled
};

// Finds the document's folder, closes the window of an earlier showing, then opens a new one and
// fills it. Without a folder only the Korvel guide has a second place to look, the working folder;
// any other document returns at once and leaves an open window alone.
void Show_Document(Session& s, const Document& d) {
    const std::string folder =
        d.suite ? Folder(s.environment("KORVEL")) : Folder(s.st.spectrel_directory);
    // A reference into the session's menus: the identifier assigned below is stored there, and the
    // next call finds it and closes that window.
    LTCX_UI::Window_Id& window = s.menus.*d.window;
    std::string path;
    if (!folder.empty())
        path = Docs(folder, d.file);
    else if (d.window == &Menu_Module::korvel_guide_window)
        path = s.st.working_directory + d.file;
    else
        return;
    // Closed before the file is tested, so when the document has disappeared no old text stays on
    // the screen beside the message.
    Close_Text_Window(s, window);
    if (!Exists(path)) {
        if (d.missing_title) Box(s, path + " does not exist", d.missing_title);
        return;
    }
    window = Text_Window(s, d.title + path, d.x, d.y, d.w, d.h);
    Show_File(s, window, LTCX_Files::To_Path(path));
    // Scrolled last, because the line to scroll to has to be in the window first.
    if (d.scroll_line > 0) s.kit.Set_Scroll_Position(window, d.scroll_line, 1);
}

// korvel_ins_affichage picks its entry by position, so a new row must not move the Korvel guide
// from index 3. The installed routines keep references to these rows, which works because the
// table lives as long as the program.
constexpr Document Documents[] = {
    {&Menu_Module::spectrel_guide_window, "spectrel.ins", "Spectrel.ins: ", 0.4, 0.05, 0.57, 0.6, nullptr, false},
    {&Menu_Module::spectrel_news_window, "spectrel.new", "Spectrel.new: ", 0.4, 0.05, 0.57, 0.6, "Spectrel message:",
     false},
    {&Menu_Module::korvel_news_window, "kv2k.inf", "Korvel.new: ", 0.4, 0.05, 0.57, 0.6, "Spectrel message:", true},
    {&Menu_Module::korvel_guide_window, "korvel.ins", "Korvel user's guide: ", 0.4, 0.05, 0.57, 0.4,
     "Spectrel message:", true, 492},
    {&Menu_Module::dicvol_guide_window, "ordaxel04.ins", "Ordaxel04 user's guide: ", 0.4, 0.0, 0.57, 0.4,
     "Spectrel message:", false, 67},
    {&Menu_Module::treor_guide_window, "treor.ins", "Morlith90 user's guide: ", 0.4, 0.0, 0.57, 0.4,
     "Spectrel message", false, 300},
    {&Menu_Module::supercell_guide_window, "supercel.ins", "SuperCell user's guide: ", 0.4, 0.0, 0.57, 0.4,
     "Spectrel message", false},
};

}  // namespace

// Shows one section of the guide: from the first line that starts with heading, that line
// included, up to but not including the next line that starts with end_heading. If heading is not
// found the window stays empty; if end_heading is not found the text runs to the end of the file.
void spectrel_ins_text(Session& s, std::string_view heading, std::string_view end_heading) {
    const std::string folder = Folder(s.st.spectrel_directory);
    const std::string path = folder.empty() ? s.st.working_directory + "spectrel.ins" : Docs(folder, "spectrel.ins");
    LTCX_UI::Window_Id& w = s.menus.spectrel_guide_window;
    Close_Text_Window(s, w);
    if (!Exists(path)) return;
    std::ifstream in(LTCX_Files::To_Path(path), std::ios::binary);
    if (!in) return;
    w = Text_Window(s, "Spectrel.ins: " + path, 0.4, 0.05, 0.57, 0.4);
    // An empty heading matches no line; without that test starts_with would accept every line. The
    // line is stripped before comparing but the heading is not, so blanks inside or after the
    // heading count.
    auto starts = [](const std::string& line, std::string_view head) {
        return !head.empty() && std::string(LTCX_Text::Stripped(line)).starts_with(head);
    };
    std::string line;
    bool shown = false;
    while (Settings_Line(in, line)) {
        // The end heading is looked for only from the line after the opening one, so an end
        // heading that occurs earlier in the guide, for instance in a table of contents, does not
        // stop the search.
        if (!shown) {
            if (!starts(line, heading)) continue;
            shown = true;
        } else if (starts(line, end_heading)) {
            break;
        }
        // Cut to 120 characters first and trimmed afterwards, so blanks exposed by the cut go too.
        s.kit.Append_Line(w, Trim(line.substr(0, 120)));
    }
    s.kit.Set_Scroll_Position(w, 1, 1);
}

void korvel_ins_affichage(Session& s) { Show_Document(s, Documents[3]); }

// A name that starts with korvel.ins is looked up under the KORVEL folder, any other under
// Spectrel's. When that folder is not defined the name is used as given, relative to the current
// folder of the process.
void edit_user_guide(Session& s, std::string_view name_text) {
    const std::string name = Trim(LTCX_Text::Stripped(name_text));
    const std::string folder =
        name.starts_with("korvel.ins") ? Folder(s.environment("KORVEL")) : Folder(s.st.spectrel_directory);
    const std::string path = folder.empty() ? name : Docs(folder, name);
    if (!Exists(path)) {
        Box(s, path + " does not exist", "Spectrel message:");
        return;
    }
    edition_fichier(s, path);
}

void text_about_spectrel(Session& s) {
    const std::string text = std::string(30, ' ') + "Spectrel   [Sept. 2018]\n\n" + std::string(10, ' ') +
                             "by the authors of the Korvel suite (1) and (2)\n\n" + std::string(10, ' ') +
                             "(1) The Korvel suite's crystallography laboratory\n" + std::string(10, ' ') +
                             "(2) Vintor\n\n" + std::string(5, ' ') + "E-mail: see the suite's documentation\n" +
                             std::string(5, ' ') + "Web:    see the suite's documentation";
    s.st.message_answer = LTCX_UI::Button_Number(
        s.kit.Show_Message_Box({text, "About Spectrel:", LTCX_UI::Buttons::Ok, LTCX_UI::Icon::Information, 1}));
    // With logging on, the text also goes to the log file, set off by a blank entry before and
    // after.
    if (s.st.log_file_on) {
        write_log_file(s, " ");
        write_log_file(s, Trim(text));
        write_log_file(s, " ");
    }
}

// Shows the settings file when there is one. Otherwise it says so and lists the array dimensions
// and the sigma choice currently held in st, laid out as lines of a settings file.
void spectrel_set(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file = Trim(st.settings_file);
    Close_Text_Window(s, s.menus.settings_window);
    if (Exists(file)) {
        s.menus.settings_window = Text_Window(s, "Spectrel.set: " + file, 0.5, 0.05, 0.47, 0.5);
        Show_File(s, s.menus.settings_window, LTCX_Files::To_Path(file));
        return;
    }
    Box(s, "Spectrel setting file (spectrel.set) does not exist. Default parameters values will be used",
        "Spectrel message: ");
    // What the program runs with instead.
    LTCX_UI::Window_Id w = s.menus.settings_window = Text_Window(s, "Spectrel settings:", 0.5, 0.05, 0.47, 0.5);
    auto count = [](const char* label, int n, const char* comment) {
        char b[96];
        // The number is right-aligned in six places, so the comments line up under each other;
        // snprintf cuts the text rather than write past the 96 bytes.
        std::snprintf(b, sizeof b, "%s%6d%s", label, n, comment);
        return std::string(b);
    };
    for (const std::string& line :
         {std::string("!"), std::string("! dimensions of arrays"),
          count(" Max_Patterns = ", st.Max_Patterns, "! max. number of patterns"),
          count(" Max_Points   = ", st.Max_Points, "! max. number of data points"),
          count(" Max_Refl     = ", st.Max_Refl, "! max. number of Bragg reflexions"), std::string("!"),
          std::string("! Sigma arrays: ") + (st.sigma_arrays ? "Y" : "N"), std::string("!")})
        s.kit.Append_Line(w, line);
}

// An absent help file ends the call without a message; only a viewer that does not start is
// reported.
void spectrel_hlp(Session& s) {
    const std::string folder = Folder(s.st.spectrel_directory);
    const std::string path = folder.empty() ? std::string("spectrel.hlp") : (LTCX_Files::To_Path(folder) / "spectrel.hlp").string();
    if (!Exists(path)) return;
    // There is no system help viewer here: the viewer the settings name
    // after HELP FILES opens the file.
    const std::string viewer = Trim(s.st.help_viewer);
    const auto r = LTCX_Process::Start_Program({viewer, path}, LTCX_Process::Wait_Mode::No_Wait, {},
                                               s.st.working_directory);
    if (!r.started) Box(s, "Program can not be launched : Is " + viewer + " really exists?", "Spectrel warning :", true);
}

// Reads SPECTREL and KORVEL again, stores folder and defined flag for each, and shows both in one
// box. The flags matter elsewhere: after_korvel and launch_vistaro test korvel_env_defined before
// they use the folder file.
void get_environment_variables(Session& s) {
    Spectrel_Params& st = s.st;
    // Sets the two fields passed by reference and returns the line for the box, so what is shown
    // and what is stored come from the same reading.
    auto one = [&s](const char* name, std::string& folder, bool& defined) {
        folder = Folder(s.environment(name));
        defined = !folder.empty();
        return defined ? std::string(" ") + name + ":   " + folder : std::string(" ") + name + ":  not defined";
    };
    const std::string spectrel = one("SPECTREL", st.spectrel_directory, st.spectrel_env_defined);
    const std::string korvel = one("KORVEL", st.korvel_directory, st.korvel_env_defined);
    st.message_answer = LTCX_UI::Button_Number(s.kit.Show_Message_Box(
        {spectrel + "\n" + korvel, "Spectrel message: Environment variables:", LTCX_UI::Buttons::Ok,
         LTCX_UI::Icon::Information, 1}));
}

// Edits seven program paths in one dialog. Browsing changes the text of a field only; the stored
// paths change after OK, so Cancel keeps them all.
void define_system_applications(Session& s) {
    Spectrel_Params& st = s.st;
    st.dialog_ok = false;
    struct Row {
        const char* label;
        const char* browse_title;
        // Points at the stored setting itself: it fills the field when the dialog opens and
        // receives the text after OK.
        std::string* path;
    };
    const Row rows[7] = {{"Editor:", "Select editor", &s.run.editor_program},
                         {"Browser:", "Select Internet browse", &st.viewer_paths[0]},
                         {"PostScript viewer:", "Select PostScript viewer", &st.viewer_paths[1]},
                         {"PDF reader:", "Select PDF reader", &st.viewer_paths[2]},
                         {"BMP viewer:", "Select BMP viewer", &st.viewer_paths[3]},
                         {"HGL reader:", "Select HGL viewer", &st.viewer_paths[4]},
                         {"CIF reader:", "Select CIF viewer", &st.viewer_paths[5]}};
    Dialog_Table& d = Parts::Fresh(s, "define_system_applications", 3943, "Define system applications:", 350);
    // Row r uses the identifiers 100+r for its label, 200+r for its field and 300+r for its
    // button, and the code below finds the fields by that rule. The last row, r = 6, stands at y =
    // 130, above the buttons at 170.
    for (int r = 0; r < 7; ++r) {
        const int y = 10 + 20 * r;
        d.items.push_back(Parts::Text(100 + r, rows[r].label, 10, y));
        d.items.push_back(Parts::Edit(200 + r, Trim(*rows[r].path), 75, y, 200, ""));
        Dialog_Item b = Placed_Item(Item_Kind::Button, 300 + r, "Browse", 290, y);
        // The stored path, not the text being edited, starts the selector.
        b.callback = [row = rows[r], r](Session& ss, Dialog_Table& t, int index) {
            std::string start = Trim(*row.path);
            // A path stored in quotes is handed to the selector without them. The length test
            // keeps a lone quote from being taken for a pair.
            if (start.size() >= 2 && start.front() == '"' && start.back() == '"') start = start.substr(1, start.size() - 2);
            const LTCX_UI::File_Choice c =
                ss.kit.Select_Open_File({row.browse_title, "executable file|*|", start, ss.st.working_directory});
            if (!c.confirmed) return false;
            Dialog_Item* field = t.Find(200 + r);
            if (!field) return false;
            field->text = Trim(c.path);
            // index is the position of the Browse button, and the field was added just before it,
            // so index - 1 redraws the field. Adding an item between the two would redraw the
            // wrong one.
            update_dialog_item(ss, t, index - 1);
            return true;
        };
        d.items.push_back(std::move(b));
    }
    d.items.push_back(Parts::Button(Item_Kind::OK, 1, 60, 170));
    d.items.push_back(Parts::Button(Item_Kind::Cancel, 2, 160, 170));
    if (dialog_box(s, d) != 1) return;
    // An emptied field is written back too, which clears that path.
    for (int r = 0; r < 7; ++r)
        if (const Dialog_Item* field = d.Find(200 + r)) *rows[r].path = Trim(field->text);
    st.dialog_ok = true;
}

// Fills the routine table, through which other parts call these functions by name. Routines that
// take no argument are wrapped in a lambda that ignores the text passed to them.
void Install_Help_Routines(Session& s) {
    using Plain = void (*)(Session&);
    for (const auto& [name, f] :
         {std::pair<const char*, Plain>{"korvel_ins_affichage", korvel_ins_affichage},
          {"text_about_spectrel", text_about_spectrel}, {"spectrel_set", spectrel_set}, {"spectrel_hlp", spectrel_hlp},
          {"get_environment_variables", get_environment_variables},
          {"define_system_applications", define_system_applications}})
        s.routines[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    // The Korvel guide is left out because korvel_ins_affichage is already registered for it
    // above.
    for (const Document& d : Documents)
        if (d.window != &Menu_Module::korvel_guide_window) {
            // Matched by window field rather than by position, so the rows of Documents and these
            // names need not be in the same order. A document without a match here gets no
            // routine.
            static const std::pair<LTCX_UI::Window_Id Menu_Module::*, const char*> names[] = {
                {&Menu_Module::spectrel_guide_window, "spectrel_ins"},
                {&Menu_Module::spectrel_news_window, "spectrel_news"},
                {&Menu_Module::korvel_news_window, "korvel_news"},
                {&Menu_Module::dicvol_guide_window, "windic_ins_affichage"},
                {&Menu_Module::treor_guide_window, "treor_ins_affichage"},
                {&Menu_Module::supercell_guide_window, "supercell_ins_affichage"}};
            for (const auto& [w, name] : names)
                if (w == d.window) s.routines[name] = [&d](Session& ss, std::string_view) { Show_Document(ss, d); };
        }
    // "heading,end heading"; the format lists name the heading alone.
    s.routines["spectrel_ins_text"] = [](Session& ss, std::string_view a) {
        // Only the first comma divides the text, so an end heading may contain commas while a
        // heading may not. Without a comma substr(0, npos) takes the whole text as the heading.
        const std::size_t comma = a.find(',');
        spectrel_ins_text(ss, a.substr(0, comma), comma == std::string_view::npos ? "1.2  open " : a.substr(comma + 1));
    };
    s.routines["close_help_text_window"] = [](Session& ss, std::string_view) {
        Close_Text_Window(ss, ss.menus.spectrel_guide_window);
    };
    s.routines["edit_user_guide"] = [](Session& ss, std::string_view name) {
        std::string n = Trim(LTCX_Text::Stripped(name));
        // The name may arrive in quotes; they are removed before the folder is chosen, since a
        // leading quote would hide the korvel.ins prefix.
        if (n.size() >= 2 && n.front() == '"' && n.back() == '"') n = n.substr(1, n.size() - 2);
        edit_user_guide(ss, n);
    };
}

}  // namespace Spectrel
