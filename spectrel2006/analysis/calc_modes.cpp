// The calculation sub-modes of the Calculations menu: profile fitting,
// peak detection and background, their switches, clearing and the start
// of the embedded fits.
#include <algorithm>
#include <cctype>

#include "spectrel2006/analysis/peak_fit.hpp"
#include "spectrel2006/analysis/peak_search.hpp"
#include "spectrel2006/analysis/program_runs.hpp"
#include "spectrel2006/io/io.hpp"
#include "math/ascii.hpp"

namespace Spectrel2006 {

using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Cursor_Shape;

namespace {

void Status(Kit& kit, std::string_view text) { kit.Set_Status_Text(1, text); }

std::string Lower_Trimmed(std::string_view t) {
    std::string s = Trim_Right(t);
    LTCX_Ascii::To_Lower(s);
    return s;
}

// The fit by the x space of profile 1, from the start-parameter dialog on.
void Start_Fit(Kit& kit, S_State& s) {
    // The comparisons below need an exact match, so the name is trimmed and lower-cased first:
    // "2Theta " and "2THETA" both take the first branch. Profile 1 is read without a check here,
    // so callers must make sure that at least one profile is loaded.
    const std::string xs = Lower_Trimmed(s.store.Data(1).scattering_variable);
    if (xs == "2theta" || xs == "distance") {
        // A true result from the start-parameter dialog ends the command here, before any fit is
        // run. The TOF branch follows the same rule.
        if (CWL_Fit_Start_Parameters(kit, s)) return;
        int status = 0;
        Run_Quenta(kit, s, status);
    } else if (xs == "tof") {
        if (TOF_Fit_Start_Parameters(kit, s)) return;
        bool error = false;
        Run_Quentor(kit, s, error);
    } else {
        Show_Error_Message(kit, s.messages, "Fitting procedure is not available for this type of data");
    }
}

// A service's refusal in the error box; a cancel by the user says nothing.
void Report_Unless_Cancelled(Kit& kit, S_State& s, bool error, const std::string& message) {
    if (error && Trim(message) != "Cancelled") Show_Error_Message(kit, s.messages, message);
}

void Unmark_Auto(Kit& kit, S_State& s) {
    // The flag and the tick of menu item 40194 change together. When the flag is already off, the
    // menu is not touched.
    if (!s.plot.Fit_Auto_Detection) return;
    s.plot.Fit_Auto_Detection = false;
    kit.Set_Menu_Check(40194, false);
}

}  // namespace

// True means that the command number belongs to this switch, even when nothing was done, as after
// a cancelled file dialog or with an empty store. False is returned only for numbers without a
// case here.
bool Calculation_Command(Kit& kit, S_State& s, int c) {
    Plot_State& p = s.plot;
    Fit_Selection& f = s.fit;
    switch (c) {
    case 40095:
        // The clearing command 40146 leaves this flag set. The next entry into fitting mode then
        // resets the selection once and drops the flag, so that later entries keep the points
        // picked since.
        if (p.Fit_Reset_Pending) {
            Reset_Fit_Selection(s);
            p.Fit_Reset_Pending = false;
        }
        Set_Calculation_Mode(kit, s, 1);
        Status(kit, "Select the range for fitting procedure on two Background points");
        Plot_Graph(kit, s);
        return true;
    case 40099:
        Unmark_Auto(kit, s);
        Set_Calculation_Mode(kit, s, 0);
        Set_Mode_Single(kit, s, true);
        f.Fit_Done = false;
        s.store.Fit_Shown = false;
        LTCX_Message_Windows::Close_Info_Window(kit, s.messages);
        Status(kit, "");
        Plot_Graph(kit, s);
        return true;
    case 40194:
        p.Fit_Auto_Detection = true;
        kit.Set_Menu_Check(40194, true);
        Status(kit, "Insert or delete peaks can be done before fitting procedure");
        Peaks_For_Fitting(kit, s);
        // With the peak list marked ready, command 40150 goes straight to the fit and does not
        // build the list again from the picks.
        p.Fit_Peaks_Ready = p.Peaks_Detected = true;
        Plot_Graph(kit, s);
        return true;
    case 40146:
        Unmark_Auto(kit, s);
        // The fit's peak curves go with every profile after the first.
        for (int k = 2; k <= s.store.nperfiles; ++k) {
            // The slots are emptied before the count is lowered, because the count is the loop's
            // bound. With four profiles, slots 2, 3 and 4 are initialised and then the count
            // becomes 1.
            Init_Profile_Data(s.store.Data(k));
            Init_Profile_Info(s.store.Info(k));
        }
        // The minimum keeps an empty store at 0; assigning 1 would announce a profile that does
        // not exist.
        s.store.nperfiles = std::min(s.store.nperfiles, 1);
        s.store.Fit_Shown = false;
        p.Peaks_Detected = false;
        f.Picked_Background_Count = 0;
        f.Picked_Peak_Count = 0;
        LTCX_Message_Windows::Close_Info_Window(kit, s.messages);
        Reset_Fit_Selection(s);
        p.Fit_Reset_Pending = true;
        Status(kit, "Select the range for fitting procedure on two Background points");
        Plot_Graph(kit, s);
        return true;
    case 40150:
        // Start_Fit reads profile 1, so an empty store ends the command without a message.
        if (s.store.nperfiles < 1) return true;
        // Picks become the peak list only when no list is ready and there are at least two
        // background points and one peak. With two points and no peak this step is skipped, and
        // the fit still starts.
        if (!p.Fit_Peaks_Ready && f.Picked_Background_Count >= 2 && f.Picked_Peak_Count >= 1) {
            Peaks_For_Fitting(kit, s);
            p.Fit_Peaks_Ready = p.Fit_Peaks_From_Picked = true;
        }
        Start_Fit(kit, s);
        return true;
    case 40224: {
        LTCX_UI::File_Request r;
        r.title = "Select PIK/NEW file to open";
        r.filter = "Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|";
        const LTCX_UI::File_Choice ch = kit.Select_Open_File(r);
        if (!ch.confirmed) return true;
        if (!Read_Pik_File(kit, s, ch.path)) {
            Show_Error_Message(kit, s.messages, "Error Reading the PIK file!");
            return true;
        }
        // Marked only after a successful read, so a later 40150 keeps the file's peaks and does
        // not replace them with picked ones.
        p.Fit_Peaks_Ready = true;
        // The file's widths are fit values, not widths measured on screen.
        f.Fit_TOF_Fresh = false;
        // The file may be read before any profile is loaded. The peaks then wait, and 40150 starts
        // the fit later.
        if (s.store.nperfiles >= 1) Start_Fit(kit, s);
        return true;
    }
    case 40225: {
        const LTCX_UI::File_Choice f =
            kit.Select_Open_File({"Select PIK/NEW file to open", "Edit PIK/NEW File (*.pik,*.new)|*.pik;*.new|", "", ""});
        // The file only goes to the editor: no peaks are read from it and the fit flags stay as
        // they are.
        if (f.confirmed) Edit_Text_File(kit, s, f.path);
        return true;
    }
    case 40096:
        // Both flags are cleared so that an insert or delete choice from an earlier session in
        // this mode does not act on the first click.
        p.Peak_Add = p.Peak_Remove = false;
        Set_Calculation_Mode(kit, s, 2);
        Status(kit, "Peaks allocation: ");
        Plot_Graph(kit, s);
        return true;
    case 40097:
    case 40139:
        Set_Calculation_Mode(kit, s, 0);
        Set_Mode_Single(kit, s, false);
        // Takes back the cross cursor that the insert and delete commands set.
        kit.Set_Cursor(Cursor_Shape::Arrow);
        Status(kit, "");
        Plot_Graph(kit, s);
        return true;
    case 40092:
        p.Peaks_Detected = true;
        {
            // Starts as true, so only a service that clears it counts as successful.
            bool error = true;
            std::string message;
            Peak_Detection(kit, s, error, message);
            Report_Unless_Cancelled(kit, s, error, message);
            // Only a cancel skips the redraw. A refusal with another message is shown in the error
            // box and the plot is still drawn again.
            if (!error || Trim(message) != "Cancelled") Plot_Graph(kit, s);
        }
        return true;
    case 40180:
        {
            bool error = true;
            std::string message;
            Satellite_Detection(kit, s, error, message);
            Report_Unless_Cancelled(kit, s, error, message);
            if (!error || Trim(message) != "Cancelled") Plot_Graph(kit, s);
        }
        return true;
    case 40147:
        // Setting the count to zero is enough to drop the peaks; the background points are left
        // alone.
        f.Picked_Peak_Count = 0;
        p.Peaks_Detected = false;
        Plot_Graph(kit, s);
        return true;
    case 40093:
    case 40094:
        // The command is one of two numbers here, so exactly one of the flags ends up true.
        p.Peak_Add = c == 40093;
        p.Peak_Remove = c == 40094;
        kit.Set_Cursor(Cursor_Shape::Cross);
        Status(kit, c == 40093 ? "Peaks allocation: Insert peak" : "Peaks allocation: Delete peak");
        return true;
    case 40010: case 40098: case 40160: case 40177: case 40191: {
        // The table must list the same numbers as the case labels above. A label without an entry
        // would pass an empty format name to Save_Peaks_File.
        static constexpr std::pair<int, const char*> forms[] = {{40010, "FreeFormat"},
                                                                {40098, "DicvolFormat"},
                                                                {40160, "ItoFormat"},
                                                                {40177, "vectrixFormat"},
                                                                {40191, "TreorFormat"}};
        const char* form = "";
        for (const auto& [id, name] : forms)
            if (id == c) form = name;
        bool error = true;
        std::string message, written;
        Save_Peaks_File(kit, s, form, error, message, &written);
        Report_Unless_Cancelled(kit, s, error, message);
        // The follow-up run needs the name of the file just written, so it is skipped after an
        // error or when no name came back. The free format, 40010, has no follow-up run.
        if (!error && c != 40010 && !written.empty()) Run_After_Save_Peaks(kit, s, c, written);
        return true;
    }
    case 40138:
        p.Backgr_Add = p.Backgr_Remove = false;
        Set_Calculation_Mode(kit, s, 3);
        Status(kit, "Background allocation: ");
        Plot_Graph(kit, s);
        return true;
    case 40159:
        {
            bool error = true;
            std::string message;
            Background_Detection(kit, s, error, message);
            Report_Unless_Cancelled(kit, s, error, message);
            if (!error || Trim(message) != "Cancelled") Plot_Graph(kit, s);
        }
        return true;
    case 40148:
        f.Picked_Background_Count = 0;
        // The mark for a background read from a file goes together with the picked points, so
        // neither source outlives the clearing.
        f.Fit_Background_Read = false;
        Plot_Graph(kit, s);
        return true;
    case 40144:
    case 40145:
        p.Backgr_Add = c == 40144;
        p.Backgr_Remove = c == 40145;
        kit.Set_Cursor(Cursor_Shape::Cross);
        Status(kit, c == 40144 ? "Background allocation: Insert point" : "Background allocation: Delete point");
        return true;
    case 40002: {
        bool error = true;
        std::string message;
        Save_Background_File(kit, s, error, message);
        Report_Unless_Cancelled(kit, s, error, message);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace Spectrel2006
