// The viewers, the PDF reader and the browser named in the settings: each
// started without waiting on one file or address, the program and its
// argument handed over as an argument list.
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/process.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/spectrel.hpp"

namespace Spectrel {

namespace {

namespace fs = std::filesystem;

// Starts outside programs on a file or web address, using the program paths kept in the session's
// viewer_paths. The public functions pick a path slot and an argument, Program_Check turns the
// stored setting into a startable path, and Start launches it without waiting. Problems are
// reported in a message box and the function just returns, so callers get no result back. The file
// names live in the session state, so a call can leave file_name, selected_file or a remembered
// name per kind changed for later calls.
constexpr const char* Title = "Spectrel message:";

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

// The error_code overload makes a path that can't be examined count as missing instead of
// throwing. A folder counts as existing too.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(LTCX_Files::To_Path(path), ec);
}

// The settings path checked: blank, quoted or missing; the program to start
// (quotes taken off) in `program`.
bool Program_Check(Session& s, const std::string& path, const std::string& not_defined, std::string& program) {
    const std::string q(LTCX_Text::Trimmed(path));
    if (Trim(q).empty()) {
        Box(s, not_defined, Title);
        return false;
    }
    const auto quote = [](char c) { return c == '"' || c == '\''; };
    // Quotes come off only when both ends carry one, so "C:\my tools\view.exe" in quotes loses its
    // first and last character. The length test keeps a lone quote character from being treated as
    // both ends.
    program = q.size() >= 2 && quote(q.front()) && quote(q.back()) ? q.substr(1, q.size() - 2) : q;
    if (!Exists(program)) {
        // The message shows the setting as written, quotes included, while the test used the
        // unquoted path.
        Box(s, q + " doesn't exist !", Title);
        return false;
    }
    return true;
}

void Start(Session& s, const std::string& program, const std::string& argument) {
    // The program runs in the working folder, as one started from the
    // plotter's current folder would.
    std::error_code ec;
    const std::string& folder = s.st.working_directory;
    // The folder is passed on only if it is a directory at this moment; otherwise an empty string
    // goes in its place. The error_code keeps an unreadable folder from throwing.
    const auto r = LTCX_Process::Start_Program({program, argument}, LTCX_Process::Wait_Mode::No_Wait, {},
                                               !folder.empty() && fs::is_directory(LTCX_Files::To_Path(folder), ec) ? folder : std::string());
    // Only a failed start is reported here. With No_Wait, whatever the program does with its
    // argument later goes unnoticed.
    if (!r.started) Box(s, "! " + program + ": " + r.message + " !", Title, true);
}

// Opens whatever st.file_name holds, so the caller must have set it before. path_index is used
// unchecked as an index into viewer_paths.
void Start_Viewer(Session& s, int path_index, const std::string& not_defined) {
    std::string program;
    if (Program_Check(s, s.st.viewer_paths[path_index], not_defined, program)) Start(s, program, Trim(s.st.file_name));
}

// One row per kind accepted by run_viewer. path_index selects the program in viewer_paths and
// name_index the remembered file in kind_file_names; the two numberings differ, as PDF has 2 and
// 0. label and pattern form the filter of the file dialog.
struct Viewer_Kind {
    const char* kind;
    int path_index, name_index;
    const char *label, *pattern;
};
// The path slots 1, 3 and 4 are repeated as plain numbers in the run_*_viewer functions, and slot
// 2 in run_pdf_reader, so a renumbering must reach those too.
constexpr Viewer_Kind Kinds[5] = {{"PDF", 2, 0, "PDF file", "*.pdf"},
                                  {"POSTSCRIPT", 1, 1, "PostScript file", "*.PS;*.EPS"},
                                  {"BITMAP", 3, 2, "Bitmap file", "*.BMP"},
                                  {"HGL", 4, 3, "HGL file", "*.HGL"},
                                  {"CIF", 5, 4, "CIF file", "*.CIF"}};

// The web pages of the keys (the documents are in KORVEL's docs folder).
struct Page {
    const char *key, *address;
};
// Keep the array size equal to the number of rows: a missing row would leave a null key, which the
// string comparison in launch_browser can't take.
constexpr Page Pages[8] = {{"spectrel.htm", "https://korvel-suite.org/spectrel/"},
                           {"spectrel_news_web", "https://korvel-suite.org/spectrel/news.html"},
                           {"download_spectrel", "https://korvel-suite.org/spectrel/download.html"},
                           {"kvs", "https://korvel-suite.org/"},
                           {"download_kvs", "https://korvel-suite.org/download.html"},
                           {"kvs_news_web", "https://korvel-suite.org/news.html"},
                           {"ccp14", "https://www.ccp14.cryst.bbk.ac.uk/"},
                           {"iucr_powder", "https://www.iucr.org/iucr/commissions/powder-diffraction"}};

}  // namespace

void run_ps_viewer(Session& s) { Start_Viewer(s, 1, " No PostScript viewer defined in the Spectrel.Set file!"); }
void run_bmp_viewer(Session& s) { Start_Viewer(s, 3, " No BMP viewer defined in the Spectrel.Set file!"); }
void run_hgl_viewer(Session& s) { Start_Viewer(s, 4, " No HGL viewer defined in the Spectrel.Set file!"); }

// Asks before starting the viewer for a file type. The type must match in upper case; one outside
// BMP, PS, EPS and HGL returns without a dialog.
void launch_appli(Session& s, std::string_view kind) {
    const std::string k = std::string(LTCX_Text::Trimmed(kind));
    const char* question = k == "BMP" ? "Launch the BMP viewer ?"
                           : k == "PS" || k == "EPS" ? "Launch the PostScript viewer ?"
                           : k == "HGL"              ? "Launch the HGL viewer ?"
                                                     : nullptr;
    if (!question) return;
    Dialog_Table& d = Dialog_Of(s, "launch_appli");
    d.form = 4000, d.title = "Spectrel", d.width = 130, d.height = 50;
    d.items.clear();
    Dialog_Item text;
    text.kind = Item_Kind::Text, text.id = 1, text.label = question, text.x = 10, text.y = 5, text.width = 110;
    // Copied from the finished text item to inherit its kind, position and width, so it must come
    // after that item is filled in.
    Dialog_Item blank = text;
    blank.id = 2, blank.label.clear(), blank.y = 15;
    Dialog_Item ok, no;
    ok.kind = Item_Kind::OK, ok.id = 3, ok.x = 10, ok.y = 28;
    no.kind = Item_Kind::No, no.id = 4, no.x = 70, no.y = 28;
    d.items = {text, blank, ok, no};
    d.built = true;
    if (dialog_box(s, d) != 1) return;
    // The last branch can only mean PS or EPS, because other types left when no question was
    // found.
    if (k == "BMP") run_bmp_viewer(s);
    else if (k == "HGL") run_hgl_viewer(s);
    else run_ps_viewer(s);
}

void run_viewer(Session& s, std::string_view kind) {
    Spectrel_Params& st = s.st;
    const Viewer_Kind* v = nullptr;
    for (const Viewer_Kind& k : Kinds)
        if (LTCX_Text::Trimmed(kind) == k.kind) v = &k;
    if (!v) return;
    // A reference, so a name derived or chosen below is stored in the session and the next call
    // for this kind finds it.
    std::string& name = st.kind_file_names[v->name_index];
    // Index 4 is the CIF row. A non-blank kvc_file then overrides the remembered name:
    // runs.v2/test.kvc gives runs.v2/test.CIF. Without an extension, as in runs.v2/test, the
    // remembered name stays.
    if (v->name_index == 4 && !Trim(st.kvc_file).empty()) {
        // Only the file name's own extension is replaced, whatever dots the
        // folders hold.
        fs::path p = LTCX_Files::To_Path(Trim(st.kvc_file));
        if (p.has_extension()) {
            p.replace_extension(".CIF");
            name = st.selected_file = st.file_name = p.string();
        }
    }
    std::string program;
    // Checked before the file dialog, so nobody picks a file for a viewer that can't be started.
    if (!Program_Check(s, st.viewer_paths[v->path_index],
                       std::string(" Please define a ") + v->kind + " viewer in the Spectrel.set file!", program))
        return;
    // The dialog appears only while no name is remembered for this kind. Cancelling it leaves the
    // names as they were.
    if (Trim(name).empty()) {
        const LTCX_UI::File_Choice c = s.kit.Select_Open_File({std::string("Select a ") + v->kind + " file:",
                                                               std::string(v->label) + "|" + v->pattern + "|",
                                                               st.selected_file, st.working_directory});
        if (!c.confirmed) return;
        name = c.path;
    }
    st.file_name = name;
    Start(s, program, Trim(name));
}

void run_pdf_reader(Session& s, std::string_view document) {
    Spectrel_Params& st = s.st;
    const std::string doc = Trim(document), folder = Trim(st.korvel_directory);
    auto in = [&](const char* sub) { return (LTCX_Files::To_Path(folder) / sub / doc).string(); };
    // With the environment defined, the document is sought in docs and then in tutorials;
    // otherwise its name is used as given. file_name keeps the last path tried, which is the one
    // the error message names.
    st.file_name = st.korvel_env_defined ? in("docs") : doc;
    if (!Exists(st.file_name)) {
        if (st.korvel_env_defined) st.file_name = in("tutorials");
        if (!Exists(st.file_name)) return Box(s, st.file_name + " doesn't exist !", Title);
    }
    std::string program;
    if (Program_Check(s, st.viewer_paths[2], " No PDF reader defined in the Spectrel.Set file!", program))
        Start(s, program, st.file_name);
}

void launch_browser(Session& s, std::string_view key) {
    Spectrel_Params& st = s.st;
    const std::string k = Trim(key);
    std::string program;
    // Tested here with its own message, which is why Program_Check below gets an empty text for
    // the undefined case.
    if (Trim(st.viewer_paths[0]).empty()) return Box(s, " No browser defined in the Spectrel.Set file!", Title);
    if (!Program_Check(s, st.viewer_paths[0], "", program)) return;
    // A key found in neither list goes to the browser unchanged, so a full address can be passed
    // directly.
    std::string target = k;
    for (const Page& p : Pages)
        if (k == p.key) target = p.address;
    // These names become paths in the docs folder under korvel_directory. Their existence isn't
    // tested before the browser starts.
    for (const char* doc : {"Korvel_news.htm", "spectrel_news.htm", "kv_frame.htm", "irvenna.htm", "quillane.htm"})
        if (k == doc) target = (LTCX_Files::To_Path(Trim(st.korvel_directory)) / "docs" / doc).string();
    Start(s, program, target);
}

}  // namespace Spectrel
