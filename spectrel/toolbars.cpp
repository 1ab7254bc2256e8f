// The powder and single-crystal toolbars as data, the switch between them
// (each keeping its own button states) and the REDO button.
#include <map>

#include "spectrel/spectrel.hpp"

namespace Spectrel {

namespace {

using Pic = LTCX_UI::Standard_Picture;
using LTCX_UI::Button_State;

// One row of a toolbar table. In both tables a button row names either its own picture or a kit
// one in standard, and a separator row has neither. Row order is the order in which the buttons
// are added to the bar.
struct Place {
    int command;            // 0: a separator
    const char* picture;    // the program's own picture by name ("" for a kit picture)
    Pic standard;
    const char* tooltip;    // empty where the settings give it
    bool hidden;            // at creation
};

// The stated size must match the rows: one row too many does not compile, while a missing one is
// filled with zeros and becomes a separator at the end, as its command is 0. For 917, 2015 to 2017
// and 2024 to 2028 the tooltip and hidden columns are not used, because Tip_And_Hidden settles
// both for these commands.
const Place Powder[62] = {
        {101, "", Pic::Open, "This button will open a file in a scrolling window", false},
        {129, "", Pic::Save, "This button will save the Spectrel settings", false},
        {0, "", Pic::None, "", false},
        {130, "", Pic::Print, "This button will print a plot", false},
        {0, "", Pic::None, "", false},
        {201, "", Pic::Preview, "Access to the focus option", false},
        {202, "", Pic::Find, "Access to the zoom option", false},
        {214, "frame_increase", Pic::None, "Increase the frame width", false},
        {215, "frame_decrease", Pic::None, "Decrease the frame width", false},
        {2001, "left_stop", Pic::None, "Move the patterns to the left stop", true},
        {2002, "left_arrow", Pic::None, "Move the patterns to the left", true},
        {2003, "right_arrow", Pic::None, "Move the patterns to the right", true},
        {2004, "right_stop", Pic::None, "Move the patterns to the right stop", true},
        {2005, "right_left", Pic::None, "Shrink X range", true},
        {2006, "left_right", Pic::None, "Expand X range", true},
        {2007, "xmin_xmax", Pic::None, "Display all the X data", true},
        {2008, "bas_haut", Pic::None, "Shrink Y range", true},
        {2009, "haut_bas", Pic::None, "Expand Y range", true},
        {2010, "ymin_ymax", Pic::None, "Display all the Y data", true},
        {2011, "up_arrow", Pic::None, "Move the pattern to the top", true},
        {2012, "down_arrow", Pic::None, "Move the patterns to the low ", true},
        {0, "", Pic::None, "", false},
        {612, "profile_fit", Pic::None, "Profile peaks fitting", true},
        {0, "", Pic::None, "", false},
        {904, "edit_kvc", Pic::None, "Edit .KVC file", false},
        {927, "tabrell", Pic::None, "Run Tabrell", false},
        {928, "gvaldris", Pic::None, "Run GValdris", false},
        {929, "jorren", Pic::None, "Run Jorren", false},
        {917, "korvel", Pic::None, "", false},
        {2017, "open_PRF", Pic::None, "", false},
        {2020, "vistaro", Pic::None, "Launch Vistaro for structure visualisation", false},
        {2021, "kv_toolbar", Pic::None, "Launch Korvel toolbar", false},
        {2022, "sievra", Pic::None, "Launch Sievra program", false},
        {948, "view_cif", Pic::None, "Display crystal structure from a CIF file", false},
        {918, "kv_seq", Pic::None, "Run Korvel in sequential mode", false},
        {919, "kv_plot_seq", Pic::None, "Plot .SEQ file (Sequential Korvel results)", false},
        {920, "kv_plot_seq_hkl", Pic::None, "Plot HKL features from sequential refinement (Korvel results)", false},
        {921, "kv_plot_seq_dis", Pic::None, "Plot interatomic distances from sequential refinements (Korvel results)", false},
        {922, "kv_plot_seq_mic", Pic::None, "Plot microstructural parameters from sequential refinements (Korvel results)", false},
        {0, "", Pic::None, "", false},
        {923, "dicvol", Pic::None, "Run Dicvol program", false},
        {0, "", Pic::None, "", false},
        {2013, "hkl_moins", Pic::None, "Display previous (hkl) reflexion", true},
        {2014, "hkl_plus", Pic::None, "Display next (hkl) reflexion", true},
        {0, "", Pic::None, "", false},
        {2015, "PRF_moins", Pic::None, "", true},
        {2016, "PRF_plus", Pic::None, "", true},
        {0, "", Pic::None, "", false},
        {2018, "DIST_moins", Pic::None, "Display previous interatomic distance", true},
        {2019, "DIST_plus", Pic::None, "Display next interatomic distance", true},
        {0, "", Pic::None, "", false},
        {2023, "redo", Pic::None, "REDO button", true},
        {2024, "link_exe_1", Pic::None, "", false},
        {2025, "link_exe_2", Pic::None, "", false},
        {2026, "link_exe_3", Pic::None, "", false},
        {2027, "link_exe_4", Pic::None, "", false},
        {2028, "link_exe_5", Pic::None, "", false},
        {0, "", Pic::None, "", false},
        {901, "DOS", Pic::None, "Access to the DOS shell", false},
        {902, "run_explorer", Pic::None, "Run the Windows explorer", false},
        {127, "RESET", Pic::None, "Reset all the arrays", false},
        {16385, "", Pic::Delete, "Exit the Spectrel program", false}
};

// Shares its command numbers with the powder table, but not always the state at creation: 612,
// 2013 and 2014 start shown here and hidden there.
const Place Single_Crystal[26] = {
        {101, "", Pic::Open, "This button will open a file in a scrolling window", false},
        {129, "", Pic::Save, "This button will save the Spectrel settings", false},
        {0, "", Pic::None, "", false},
        {130, "", Pic::Print, "This button will print a plot", false},
        {0, "", Pic::None, "", false},
        {201, "", Pic::Preview, "Access to the focus option", false},
        {202, "", Pic::Find, "Access to the zoom option", false},
        {214, "frame_increase", Pic::None, "Increase the frame width", false},
        {215, "frame_decrease", Pic::None, "Decrease the frame width", false},
        {0, "", Pic::None, "", false},
        {612, "profile_fit", Pic::None, "Profile peaks fitting", false},
        {0, "", Pic::None, "", false},
        {2013, "hkl_moins", Pic::None, "Display previous (hkl) reflexion", false},
        {2014, "hkl_plus", Pic::None, "Display next (hkl) reflexion", false},
        {0, "", Pic::None, "", false},
        {0, "", Pic::None, "", false},
        {2023, "redo", Pic::None, "REDO button", true},
        {2024, "link_exe_1", Pic::None, "", false},
        {2025, "link_exe_2", Pic::None, "", false},
        {2026, "link_exe_3", Pic::None, "", false},
        {2027, "link_exe_4", Pic::None, "", false},
        {2028, "link_exe_5", Pic::None, "", false},
        {901, "DOS", Pic::None, "Access to the DOS shell", false},
        {902, "run_explorer", Pic::None, "Run the Windows explorer", false},
        {127, "RESET", Pic::None, "Reset all the arrays", false},
        {16385, "", Pic::Delete, "Exit the Spectrel program", false}
};

// Removes spaces at the end only; leading spaces and tabs stay. A text of nothing but spaces
// becomes empty, and the empty test has to come first because back() needs at least one character.
std::string Trimmed(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// Chooses between two tips by the format number: 101 gives the first, 102 the second, and any
// other number an empty tip.
std::string Profile_Tip(int format, const char* korvel, const char* jana) {
    return format == 101 ? korvel : format == 102 ? jana : "";
}

// The tooltip and the state at creation of a place, those of the settings
// filled in.
std::pair<std::string, bool> Tip_And_Hidden(const Spectrel_Params& st, const Place& p) {
    const int c = p.command;
    // Read before the command is looked at, so default_formats needs at least three elements
    // whichever button is being defined.
    const int f = st.default_formats[2];
    if (c == 917) return {"Run " + Trimmed(st.korvel_program) + " Rietveld program", false};
    if (c == 2017) return {Profile_Tip(f, "Open a Korvel .PRF file", "Open a Jana2000/Jana2006 .PRF file"), false};
    // The previous and next buttons start hidden whatever the format; the format only changes
    // their tip.
    if (c == 2015)
        return {Profile_Tip(f, "Display previous Korvel .PRF file present in folder",
                            "Display previous Jana2000/Jana2006 .PRF file present in folder"),
                true};
    if (c == 2016)
        return {Profile_Tip(f, "Display next Korvel .PRF file present in folder",
                            "Display next Jana2000/Jana2006 .PRF file present in folder"),
                true};
    // The five linked program buttons map to positions 0 to 4 in the settings lists, so 2026 reads
    // element 2.
    if (c >= 2024 && c <= 2028) {
        const std::size_t k = std::size_t(c - 2024);
        // The lists may be shorter than five: without a help text the tip is empty, and without a
        // true entry in link_exe_log the button is hidden.
        std::string tip = k < st.link_exe_help.size() ? Trimmed(st.link_exe_help[k]) : std::string();
        // A tip keeps at most its first 128 characters.
        if (tip.size() > 128) tip.resize(128);
        return {tip, !(k < st.link_exe_log.size() && st.link_exe_log[k])};
    }
    return {p.tooltip, p.hidden};
}

// Builds a toolbar record from a table without showing anything. N is deduced from the array, so
// one function serves both table sizes.
template <std::size_t N>
Spectrel_Toolbar Define(const Spectrel_Params& st, const Place (&places)[N], int id) {
    Spectrel_Toolbar t;
    t.bar.id = id;
    for (const Place& p : places) {
        if (p.command == 0) {
            // A separator is an empty button and gets no entry in states or tooltips, so the loops
            // over the states never meet command 0.
            t.bar.buttons.push_back({});
            continue;
        }
        const auto [tip, hidden] = Tip_And_Hidden(st, p);
        t.bar.buttons.push_back({p.command, Toolbar_Picture(p.picture), tip, p.standard});
        // Both maps are filled under the same key, which Show relies on when it looks up a tooltip
        // for every state.
        t.states[p.command] = hidden ? Button_State::Hidden : Button_State::Shown;
        t.tooltips[p.command] = tip;
    }
    return t;
}

// The states the kit shows for the buttons of a toolbar, kept in its record.
void Keep_States(Session& s, Spectrel_Toolbar& t) {
    for (auto& [id, state] : t.states) {
        // The kit is asked by command number alone, and both toolbars use numbers such as 101 and
        // 2023. The answers therefore belong to t only while t is the toolbar on the window.
        state = s.kit.Toolbar_Button_State(id);
        t.tooltips[id] = s.kit.Toolbar_Tooltip(id);
    }
}

void Show(Session& s, const Spectrel_Toolbar& t) {
    s.kit.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, t.bar);
    // The bar carries the tips from its definition, so the kept states and tips are applied after
    // it is placed. The at() call throws if a state has no tooltip entry.
    for (const auto& [id, state] : t.states) s.kit.Set_Toolbar_Button(id, state, t.tooltips.at(id));
}

}  // namespace

Spectrel_Toolbar powder_toolbar_definition(const Spectrel_Params& st) { return Define(st, Powder, 1); }
Spectrel_Toolbar single_crystal_toolbar_definition(const Spectrel_Params& st) {
    return Define(st, Single_Crystal, 2);
}

// Puts the powder toolbar up with the states it had when last kept. If it is already up, nothing
// is kept and its record is applied again.
void set_powder_toolbar(Session& s) {
    Menu_Module& m = s.menus;
    // This has to run before Show replaces the bar and before powder_toolbar_on changes, since
    // that flag tells which toolbar is up. Until toolbar_on_window is set there is nothing to read
    // back, and the states from the definition stand.
    if (m.toolbar_on_window && !s.st.powder_toolbar_on) Keep_States(s, m.single_crystal_toolbar);
    Show(s, m.powder_toolbar);
    s.st.powder_toolbar_on = true;
    m.powder_toolbar_shown = m.toolbar_on_window = true;
}

void set_single_crystal_toolbar(Session& s) {
    Menu_Module& m = s.menus;
    // The mirror case: the powder states are kept only if that toolbar is the one being replaced.
    if (m.toolbar_on_window && s.st.powder_toolbar_on) Keep_States(s, m.powder_toolbar);
    Show(s, m.single_crystal_toolbar);
    s.st.powder_toolbar_on = false;
    m.powder_toolbar_shown = false;
    m.toolbar_on_window = true;
}

// Changes the button in the kit only; the toolbar's record takes the new state and tip at the next
// switch, through Keep_States.
void update_toolbar_redo(Session& s, std::string_view command) {
    std::string c = Trimmed(std::string(command));
    // An empty or blank command hides the button and leaves its present tooltip as it was.
    if (c.find_first_not_of(' ') == std::string::npos) {
        s.kit.Set_Toolbar_Button(2023, Button_State::Hidden, s.kit.Toolbar_Tooltip(2023));
        return;
    }
    // The trimmed text is used, so "fit  " gives "REDO command: fit".
    std::string tip = "REDO command: " + c;
    s.kit.Set_Toolbar_Button(2023, Button_State::Shown, tip);
}

}  // namespace Spectrel
