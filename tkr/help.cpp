// The Help menu: every item opens one document, help page, text or web
// page, and the small document starters behind them.
#include <filesystem>
#include <ostream>

#include "tkr/toolbar_state.hpp"
#include "tkr/toolbar_text.hpp"

namespace TKR {

namespace {

// Neither address ends in "/", because the names of the Web_Page rows begin with one and are
// joined on directly.
const char* const suite_web = "https://www.korvel-suite.org";
const char* const quarzel_web = "https://www.quarzel-calc.org";

// Show_Help rows give a name without extension, since Help_Command picks the extension by
// platform. Rows of the other kinds carry the complete file name or web path.
enum class Action { Show_Help, Show_Document, Edit_Text, Web_Page };
// None leaves the folder empty: web rows need none, and the Tabrell HTML manual, 40050, gets its
// folder in Help_Command.
enum class Folder { Help, Docs, Suite_Html, None };

// The command ties a menu item to its document: Help_Menu puts it on the item and Help_Command
// looks it up. It must be unique, as the lookup stops at the first match. Names are written with
// "/" on every platform.
struct Help_Row {
    int command;
    int submenu;  // 0 Help Files, 1 PDF Files, 2 Text Files, 3 News..., 4 Manuals, 5 Help itself
    const char* text;
    Action action;
    Folder folder;
    const char* name;
};

// Within a sub-menu the items appear in the order of these rows. A new document usually needs just
// a row, as both the menu and the lookup are driven from here.
const std::vector<Help_Row>& Help_Table() {
    using A = Action;
    using F = Folder;
    static const std::vector<Help_Row> table = {
        {40074, 0, "Irvenna", A::Show_Help, F::Help, "irvenna"},
        {40046, 0, "Valdris", A::Show_Help, F::Help, "valdris"},
        {40047, 0, "Quillane", A::Show_Help, F::Help, "quillane"},
        {40083, 0, "Sievra", A::Show_Help, F::Help, "sievra"},
        {40086, 0, "Dicvol06", A::Show_Help, F::Help, "dicvol06"},
        {40092, 0, "Tabrell", A::Show_Help, F::Help, "tabrell"},
        {40062, 0, "Fourier", A::Show_Help, F::Help, "fourier"},
        {40090, 0, "Vistaro", A::Show_Help, F::Help, "vistaro"},
        {40077, 1, "Irvenna", A::Show_Document, F::Docs, "irvenna.pdf"},
        {40080, 1, "Valdris", A::Show_Document, F::Docs, "valdris.pdf"},
        {40075, 1, "Quillane", A::Show_Document, F::Docs, "quillane.pdf"},
        {40084, 1, "Sievra", A::Show_Document, F::Docs, "sievra.pdf"},
        {40087, 1, "Dicvol06", A::Show_Document, F::Docs, "dicvol06.pdf"},
        {40093, 1, "Tabrell", A::Show_Document, F::Docs, "tabrell.pdf"},
        {40064, 1, "Strativ", A::Show_Document, F::Docs, "Strativ_Manual.pdf"},
        {40089, 1, "Fourier", A::Show_Document, F::Docs, "fourier.pdf"},
        {40142, 1, "Ionwise", A::Show_Document, F::Docs, "Ionwise.pdf"},
        {40098, 1, "Korvel", A::Show_Document, F::Docs, "Korvel_Manual.pdf"},
        {40049, 1, "Korvel Flipping Ratios", A::Show_Document, F::Docs, "Flipping_Ratios_in_Korvel.pdf"},
        {40099, 1, "Korvel TOF", A::Show_Document, F::Docs, "TOF_Korvel.pdf"},
        {40121, 1, "Thermova", A::Show_Document, F::Docs, "Thermova.pdf"},
        {40008, 1, "Pairwell", A::Show_Document, F::Docs, "Short_guide_to_Pairwell.pdf"},
        {40137, 1, "PDF Refinements (Math)", A::Show_Document, F::Docs, "Computational_aspects_PDF_refinement.pdf"},
        {40091, 1, "Vistaro", A::Show_Document, F::Docs, "Manual_Vistaro.pdf"},
        {40095, 1, "Spectrel", A::Show_Document, F::Docs, "spectrel.pdf"},
        {40079, 2, "Irvenna", A::Edit_Text, F::Docs, "irvenna.inf"},
        {40081, 2, "Valdris", A::Edit_Text, F::Docs, "valdris.inf"},
        {40082, 2, "Quillane", A::Edit_Text, F::Docs, "quillane.inf"},
        {40085, 2, "Sievra", A::Edit_Text, F::Docs, "sievra.inf"},
        {40088, 2, "Dicvol06", A::Edit_Text, F::Docs, "dicvol06.inf"},
        {40054, 2, "Ito15", A::Edit_Text, F::Docs, "ito15.inf"},
        {40094, 2, "Vectrix", A::Edit_Text, F::Docs, "Vectrix.inf"},
        {40058, 2, "Orvane", A::Edit_Text, F::Docs, "Orvane.inf"},
        {40015, 2, "SuperCell", A::Edit_Text, F::Docs, "SuperCell.inf"},
        {40073, 2, "Treor90", A::Edit_Text, F::Docs, "treor90.inf"},
        {40096, 2, "Spectrel", A::Edit_Text, F::Docs, "spectrel.inf"},
        {40061, 3, "Korvel", A::Edit_Text, F::Docs, "kv2k.inf"},
        {40097, 3, "Spectrel", A::Edit_Text, F::Docs, "spectrel.new"},
        {40100, 3, "QUARZEL", A::Edit_Text, F::Suite_Html, "Quarzel/QUARZEL_news.txt"},
        {40050, 4, "Tabrell Manual (HTML)", A::Show_Document, F::None, "tabrell_htman/index.htm"},
        {40072, 4, "QUARZEL (HTML)", A::Show_Document, F::Suite_Html, "Quarzel/quarzel.html"},
        {40106, 4, "QUARZEL (HTML, Web)", A::Web_Page, F::None, "/progs/quarzel/quarzel_main.htm"},
        {40060, 4, "Local Korvel News (HTML)", A::Show_Document, F::Docs, "Korvel_News.htm"},
        {40068, 4, "Local Spectrel News (HTML)", A::Show_Document, F::Docs, "spectrel_news.htm"},
        {40016, 5, "Korvel News (Web)", A::Web_Page, F::None, "/sites/korvel/php/Korvel_News.htm"},
        {40013, 5, "Check for Updates", A::Web_Page, F::None, "/sites/korvel/php/downloads.html"},
    };
    return table;
}

// A name of the table with its "/" turned into the platform's separator.
std::string Native(const TOOLBAR_STATE& st, std::string name) {
    // With "\" as separator, "Quarzel/quarzel.html" becomes "Quarzel\quarzel.html".
    for (char& c : name)
        if (c == '/') c = st.dir_sep;
    return name;
}

// The folder that holds help_dir: cut after the last separator before its
// final character.
std::string Above_Help_Dir(const TOOLBAR_STATE& st) {
    const std::string h = Trim(st.help_dir);
    // For a shorter text, size() - 2 would wrap round to a huge position.
    if (h.size() < 2) return {};
    // Starting at the last character but one skips a closing separator. "/opt/kv/Help/" has 13
    // characters, so the search runs back from 11, finds the separator at 7 and gives "/opt/kv/";
    // without the closing separator the result is the same.
    const std::size_t p = h.find_last_of(st.dir_sep, h.size() - 2);
    return p == std::string::npos ? std::string() : h.substr(0, p + 1);
}

}  // namespace

// Both parts are trimmed, so padded texts still join as two tidy lines of one warning.
void Mac_Message(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view first, std::string_view second) {
    LTCX_Message_Windows::Show_Warning_Message(kit, st.messages, Trim(first) + "\n" + Trim(second));
}

// The file is looked for first, so a missing one is reported by name and "open" is not started.
// The warning window is for "MACO"; under any other tag the report goes to the toolbar's output.
void Mac_Open_Document(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view path) {
    const std::string doc = Trim(path);
    if (!File_Exists(doc)) {
        if (st.os_tag == "MACO") Mac_Message(kit, st, "File not found:", doc);
        else Out(st) << "File not found: " << doc << "\n";
        return;
    }
    Run_Program(kit, st, "open", Run_Mode::Detached, {doc});
}

// Chooses the opener by platform tag: "MACO" goes through the check for a missing file, "WIND"
// uses explorer.exe, and any other tag falls to xdg-open.
void Show_Document(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, std::string_view path) {
    if (st.os_tag == "MACO") {
        Mac_Open_Document(kit, st, path);
        return;
    }
    // The system's opener shows it with the program of its type.
    Run_Program(kit, st, st.os_tag == "WIND" ? "explorer.exe" : "xdg-open", Run_Mode::Detached, {Trim(path)});
}

// True means that the command belongs to the table, not that the document opened. False leaves the
// command to the caller, as for About, 40014, which has no row.
bool Help_Command(LTCX_UI::Kit& kit, TOOLBAR_STATE& st, int command) {
    for (const Help_Row& r : Help_Table()) {
        if (r.command != command) continue;
        const std::string name = Native(st, r.name);
        std::string folder;
        // Folder and name are joined as they are, so help_dir, docs_dir and suite_dir must end in
        // a separator. With suite_dir "/opt/kv/", the local QUARZEL page is
        // "/opt/kv/Html/Quarzel/quarzel.html".
        if (r.folder == Folder::Help) folder = st.help_dir;
        if (r.folder == Folder::Docs) folder = st.docs_dir;
        if (r.folder == Folder::Suite_Html) folder = st.suite_dir + "Html" + std::string(1, st.dir_sep);
        // This manual lies beside the help folder, not in it: help_dir "/opt/kv/Help/" leads to
        // "/opt/kv/tabrell_htman/index.htm".
        if (r.command == 40050) folder = Above_Help_Dir(st);
        switch (r.action) {
            case Action::Show_Help:
                // Compiled help, .chm, is used under "WIND" only; the other platforms get .html
                // pages. Under "LINU" the Valdris and Quillane pages, 40046 and 40047, are taken
                // from docs_dir instead of help_dir.
                if (st.os_tag == "WIND") {
                    Show_Document(kit, st, st.help_dir + name + ".chm");
                } else if (st.os_tag == "LINU" && (command == 40046 || command == 40047)) {
                    Show_Document(kit, st, st.docs_dir + name + ".html");
                } else {
                    Show_Document(kit, st, st.help_dir + name + ".html");
                }
                break;
            case Action::Show_Document:
                Show_Document(kit, st, folder + name);
                break;
            case Action::Edit_Text:
                Edit_File(kit, st, folder + name);
                break;
            case Action::Web_Page:
                // Uses r.name, not the converted name: a web path must keep its "/" even where the
                // platform's separator differs.
                Open_Web_Page(kit, st, std::string(command == 40106 ? quarzel_web : suite_web) + r.name);
                break;
        }
        return true;
    }
    return false;
}

// Sub-menu numbers 0 to 3 index names and become popups inside Manuals, 4 goes straight into
// Manuals and 5 into Help itself. A row with any other number would get no menu item, though
// Help_Command would still answer its command.
LTCX_UI::Menu_Item Help_Menu() {
    using LTCX_UI::Command;
    using LTCX_UI::Popup;
    const char* names[4] = {"Help Files", "PDF Files", "Text Files", "News..."};
    LTCX_UI::Menu_Item manuals = Popup("Manuals", {});
    LTCX_UI::Menu_Item help = Popup("&Help", {});
    for (int k = 0; k < 4; ++k) {
        LTCX_UI::Menu_Item sub = Popup(names[k], {});
        for (const Help_Row& r : Help_Table())
            if (r.submenu == k) sub.items.push_back(Command(r.command, r.text));
        // Added only once filled, because push_back stores a copy; items given to sub afterwards
        // would not reach the menu. The same holds for manuals below.
        manuals.items.push_back(sub);
    }
    for (const Help_Row& r : Help_Table())
        if (r.submenu == 4) manuals.items.push_back(Command(r.command, r.text));
    help.items.push_back(manuals);
    for (const Help_Row& r : Help_Table())
        if (r.submenu == 5) help.items.push_back(Command(r.command, r.text));
    help.items.push_back(Command(40014, "About"));
    return help;
}

}  // namespace TKR
