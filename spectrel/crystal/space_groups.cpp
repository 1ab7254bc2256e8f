// The space-group report into sg.out: for the group last built, or for the
// symbols typed one after another into a text window.
#include <filesystem>

#include "crystal/reflection_conditions.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "spectrel/text/text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/space_group_report.hpp"

namespace Spectrel {

namespace {

// Writes a space group's description and its reflection conditions to sg.out in the working
// directory, then shows that file in a text window. The caller's code picks the source: "KVC"
// reports the group already held in the session's module, and any other code opens a dialogue that
// reads symbols until a blank line or a failed read. The report has to be written before it is
// shown, because the window is filled from the file on disk. Each accepted symbol replaces the
// module's group, so it outlives the dialogue.
std::filesystem::path Report_File(const Session& s) {
    const std::string& folder = s.st.working_directory;
    return std::filesystem::path(folder.empty() ? std::filesystem::current_path().string() : folder) / "sg.out";
}

// False with `where` (the report's whole path and the system's reason)
// when it could not be written.
bool Write_Report(Session& s, const LTCX_Crystallographic_Symmetry::Space_Group_Type& g, std::string& where) {
    LTCX_Files::Output_File out(Report_File(s));
    bool written = bool(out);
    if (written) {
        LTCX_Crystallographic_Symmetry::Write_SpaceGroup(g, out.Stream(), true);
        LTCX_Reflections_Utilities::Search_Extinctions_Iunit(g, out.Stream());
        // Opening the file is not enough: the report counts as written only when the commit also
        // succeeds.
        written = out.Commit();
    }
    where = out.Path_And_Reason();
    return written;
}

// The previous report window is closed first, so repeated symbols reuse one window id instead of
// piling up windows.
void Show_Report(Session& s, const std::string& title, double y) {
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    Close_Text_Window(s, h.report_window);
    h.report_window = Text_Window(s, title, 0.15, y, 0.7, 0.6);
    Show_File(s, h.report_window, Report_File(s));
    s.kit.Append_Line(h.report_window, "");
}

}  // namespace

void get_spg_info(Session& s, std::string_view code) {
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    if (code == "KVC") {
        // Number 0 marks that no group has been built yet, and the request then ends silently.
        if (h.space_group.IT_Number == 0) return;
        std::string where;
        if (!Write_Report(s, h.space_group, where)) return Box(s, "! " + where + " cannot be written !", "Spectrel message:");
        return Show_Report(s, "KVC space group infos: ", 0.05);
    }
    LTCX_UI::Kit& k = s.kit;
    Close_Text_Window(s, h.input_window);
    h.input_window = Text_Window(s, "Space group infos (sg.out): ", 0.15, 0.01, 0.7, 0.24);
    const std::string rule = "     " + std::string(47, '-');
    for (const char* l : {rule.c_str(), "            Space group program", rule.c_str(), ""}) k.Append_Line(h.input_window, l);
    bool wrote = false;
    for (;;) {
        k.Append_Line(h.input_window, "");
        k.Append_Line(h.input_window, "   > Please enter space group (H-M, Hall, number): [exit=CR]");
        const LTCX_UI::Typed_Line answer = k.Read_Line(h.input_window);
        if (answer.status != LTCX_UI::Line_Status::Ok) break;
        const std::string line(LTCX_Text::Trimmed(answer.text));
        if (LTCX_Text::Stripped(line).empty()) {
            Close_Text_Window(s, h.input_window);
            Close_Text_Window(s, h.report_window);
            break;
        }
        // A symbol the library cannot read leaves the last group as it was.
        LTCX_Crystallographic_Symmetry::Space_Group_Type g;
        // The symbol is read into a local group; failure shows in the library's global error flag
        // or in a number left at 0, and the module's group is replaced only after both are
        // checked.
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(line, g);
        if (LTCX_Crystallographic_Symmetry::ERR_Symm || g.IT_Number == 0) {
            k.Append_Line(h.input_window, "   !!! " + std::string(LTCX_Text::Trimmed(
                                                          LTCX_Crystallographic_Symmetry::ERR_Symm_Mess)));
            continue;
        }
        // Group and number change together so that they agree. A report that then cannot be
        // written does not undo them.
        h.space_group = g;
        h.spg_number = g.IT_Number;
        std::string where;
        if (!Write_Report(s, h.space_group, where)) {
            k.Append_Line(h.input_window, "   !!! " + where + " cannot be written");
            continue;
        }
        wrote = true;
        Show_Report(s, "Space group infos (sg.out): ", 0.25);
    }
    // Only the report this dialogue wrote is removed.
    std::error_code ec;
    // Each report overwrites the same file, so one removal at the end is enough. The error code
    // keeps a failed removal from throwing.
    if (wrote) std::filesystem::remove(Report_File(s), ec);
}

}  // namespace Spectrel
