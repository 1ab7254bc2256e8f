// The picked peaks and background points written as plain lists, headed
// by the file and format of the profile in slot 1.
#include <string>

#include "math/files.hpp"
#include "math/number_text.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/io/program_inputs.hpp"
#include "ui/saves.hpp"

namespace Spectrel2006 {

// The lists keep every figure of the floats they hold: the readers (kv2k,
// Tabrell, Strativ) take them back as they were.
constexpr auto Field = LTCX_String_Utilities::Float_Field_Text;

namespace {

// The save selector with a proposed name, opened in the folder of the
// profile's file; "" when the user left it.
std::string Ask_List_Name(Kit& kit, const S_State& s, const char* title, const char* filter,
                          const char* name) {
    LTCX_UI::File_Request r;
    r.title = title;
    r.filter = filter;
    r.initial_name = name;
    r.folder = Trim(s.store.info[0]->file_dir);
    return LTCX_UI::Choose_Save_Name(kit, r, title, [](const std::string& path) { return Trim(path); });
}

// The two header lines: the file and the format of slot 1.
void Header(std::ostream& o, const S_State& s) {
    const Profile_Info& pi = *s.store.info[0];
    o << "! Data file : " << Trim(pi.file_dir) << s.config.Sep << Trim(pi.file_name) << '\n';
    o << "! Format    : " << Trim(s.store.data[0]->instrument) << '\n';
}

// The list replaced only once it is written whole.
template <class Body>
void Write_List(const S_State& s, const std::string& name, const char* unable, Body body, bool& error,
                std::string& message) {
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (out) {
        Header(out.Stream(), s);
        body(out.Stream());
    }
    if (!out || !out.Commit()) {
        message = std::string(unable) + " " + out.Path_And_Reason();
        return;
    }
    error = false;
    message = name;
}

}  // namespace

void Save_Peaks_File(Kit& kit, S_State& s, std::string_view format, bool& error, std::string& message,
                     std::string* written_name) {
    error = true;
    if (written_name) written_name->clear();
    const Fit_Selection& f = s.fit;
    if (f.Picked_Peak_Count == 0) {
        message = "No peaks has been selected";
        return;
    }
    const std::string form = Trim_Right(format);
    if (form == "vectrixFormat" || form == "DicvolFormat" || form == "ItoFormat" || form == "TreorFormat") {
        Save_Program_Input(kit, s, form, error, message, written_name);
        return;
    }
    if (form != "FreeFormat") {
        message = "File format unknow!";
        return;
    }
    const std::string name =
        Ask_List_Name(kit, s, "Save Peaks Data File", "Peaks data file (*.*)|*.*|", "peak.aps");
    if (name.empty() || !May_Replace(kit, name, "Over Write this file?", LTCX_UI::Icon::Question)) {
        message = "Cancelled";
        return;
    }
    Write_List(
        s, name, "Unable to write peaks data file!",
        [&](std::ostream& o) {
            o << "! peak_position   peak_intensity    peak_background" << '\n';
            for (int i = 0; i < f.Picked_Peak_Count; ++i) {
                const Picked_Peak& p = f.Picked_Peaks[std::size_t(i)];
                o << Field(p.position, 15, 5) << Field(p.intensity, 15, 5) << Field(p.background, 15, 5)
                  << '\n';
            }
        },
        error, message);
}

void Save_Background_File(Kit& kit, S_State& s, bool& error, std::string& message) {
    error = true;
    const Fit_Selection& f = s.fit;
    if (f.Picked_Background_Count == 0) {
        message = "No background points has been selected";
        return;
    }
    const std::string name = Ask_List_Name(kit, s, "Save Background Points Data File",
                                           "Background points data file (*.bgr)|*.bgr|", "background.bgr");
    if (name.empty() || !May_Replace(kit, name, "Over Write this file?")) {
        message = "Cancelled";
        return;
    }
    Write_List(
        s, name, "Unable to write background points data file!",
        [&](std::ostream& o) {
            o << "! Position      Background_value" << '\n';
            for (int i = 0; i < f.Picked_Background_Count; ++i) {
                const XY_Point& b = f.Fit_Background[std::size_t(i)];
                o << Field(b.x, 15, 5) << Field(b.y, 15, 5) << '\n';
            }
        },
        error, message);
}

}  // namespace Spectrel2006
