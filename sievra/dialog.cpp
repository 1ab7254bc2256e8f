// Sievra's start, its one dialog and the dialog's handlers (Run, Browse,
// help, the format list).
#include <cstdlib>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "sievra/sievra.hpp"
#include "sievra/text.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "math/string_utilities.hpp"
#include "math/ascii.hpp"

namespace Sievra {

using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Kit;
namespace MW = LTCX_Message_Windows;

// Opens the main window, shows one form in it and passes the form's input on to the space-group
// check. Sievra_Main resets the settings and takes the argument; Run_Sievra_Dialog reads an input
// file if one is named, fills the form from the settings and loops until Handle_Sievra_Message
// returns false. A press of Run copies the fields back into the same settings and calls
// Check_Space_Groups once they have been accepted. Crystal system and format travel as list
// positions, so the template, the filling code and the readers have to change together.
LTCX_UI::Form_Template Sievra_Dialog() {
    LTCX_UI::Form_Template t;
    t.id = Id::Dialog;
    t.caption = "Sievra Program";
    t.width = 512;
    t.height = 230;
    auto add = [&](int id, Form_Control_Kind k, std::string text, int x, int y, int w, int h,
                   std::vector<std::string> items = {}) {
        LTCX_UI::Form_Control c;
        c.id = id, c.kind = k, c.text = std::move(text);
        c.x = x, c.y = y, c.width = w, c.height = h;
        c.items = std::move(items);
        t.controls.push_back(std::move(c));
    };
    using K = Form_Control_Kind;
    add(1007, K::Group_Box, "General Information", 4, 4, 250, 200);
    add(1016, K::Label, "CodeFile:", 10, 18, 60, 10);
    add(Id::Code, K::Edit_Field, "", 72, 16, 176, 12);
    add(1017, K::Label, "Title:", 10, 34, 60, 10);
    add(Id::Title, K::Edit_Field, "", 72, 32, 176, 12);
    add(1019, K::Label, "Cell Parameters:", 10, 50, 60, 10);
    add(Id::Cell, K::Edit_Field, "", 72, 48, 176, 12);
    add(1021, K::Label, "Lambda:", 10, 66, 60, 10);
    add(Id::Lambda, K::Edit_Field, "0.0000", 72, 64, 60, 12);
    add(1004, K::Label, "Crystallographic System:", 10, 82, 100, 10);
    // The order follows the letters "MOTRHC" used by System_Item and Run: item 1 is M, item 4 is
    // R, item 6 is C. The seventh, blank item reads back as a blank system.
    add(Id::System, K::List_Box, "", 10, 94, 120, 80,
        {"Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal/Rombohedral", "Hexagonal", "Cubic", " "});
    add(Id::Centred, K::Check_Box, "Check centred lattices", 140, 94, 108, 12);
    // The left group ends at 4 + 250 = 254, so this one starts at 258 and ends at 508, inside the
    // form's width of 512.
    add(1001, K::Group_Box, "Reflection File", 258, 4, 250, 84);
    add(1025, K::Label, "File:", 264, 18, 30, 10);
    add(Id::File, K::Edit_Field, "", 296, 16, 160, 12);
    add(Id::Browse, K::Push_Button, "Browse...", 460, 15, 44, 14);
    add(1023, K::Label, "Format:", 264, 34, 30, 10);
    // Items 1 to 3 stand for format_code 0 to 2 and item 4 for powder data; the code that fills
    // the list and the code that reads it both convert by position.
    add(Id::Format, K::List_Box, "", 296, 32, 208, 50,
        {"Single Crystal (Shelx Format)", "Single Crystal (Free Format)", "Single Crystal (CIF format)",
         "Integrated Intensities (Powder data)"});
    add(1014, K::Group_Box, "Setting Parameters", 258, 92, 250, 90);
    add(1013, K::Label, "Intensity observed Def. (% Max. Intensity):", 264, 106, 170, 10);
    add(Id::Threshold, K::Edit_Field, "0.00", 440, 104, 60, 12);
    // Has a named id, unlike the fixed labels, because Switch_Fields enables and disables it
    // together with its field.
    add(Id::N_Sigma_Label, K::Label, "Intensities > n * Sigma (Intensities) :", 264, 122, 170, 10);
    add(Id::N_Sigma, K::Real_Spin, "3.00", 440, 120, 60, 12);
    add(Id::Max_Angle_Label, K::Label, "Max. Scattering Variable:", 264, 138, 170, 10);
    add(Id::Max_Angle, K::Edit_Field, "0.0000", 440, 136, 60, 12);
    add(Id::Fwhm_Label, K::Label, "Min. FWHM distance between 2 adjacent reflections:", 264, 154, 176, 10);
    add(Id::Fwhm, K::Edit_Field, "0.0000", 440, 152, 60, 12);
    add(Id::Run, K::Push_Button, "Run", 380, 190, 60, 16);
    add(Id::Exit, K::Push_Button, "Exit", 444, 190, 60, 16);
    return t;
}

// Keeps the two sets of fields opposite: n * Sigma is open for single-crystal formats, the
// scattering limit and FWHM distance for powder. Run reads only the set that belongs to the chosen
// format.
void Switch_Fields(Kit& kit, bool powder) {
    using LTCX_UI::Field_State;
    for (int id : {Id::N_Sigma_Label, Id::N_Sigma})
        kit.Form_Field_State(id, powder ? Field_State::Disabled : Field_State::Enabled);
    for (int id : {Id::Max_Angle_Label, Id::Max_Angle, Id::Fwhm_Label, Id::Fwhm})
        kit.Form_Field_State(id, powder ? Field_State::Enabled : Field_State::Disabled);
}

// Splits the argument into folder, code and input file. With '/' as separator, "data/x.300K.lcf"
// makes data/ the working folder, x.300K the code and x.300K.lcf the input file; a bare "quartz"
// gives code quartz and file quartz.lcf.
void Take_Argument(Sievra_State& s, const std::string& arg) {
    std::string name = arg;
    if (const auto p = name.find_last_of(s.sep); p != std::string::npos) {
        std::error_code ec;
        // The later steps open the file by its bare name, so the working folder has to move first.
        // The error_code overload reports a failed change without throwing.
        std::filesystem::current_path(name.substr(0, p + 1), ec);
        name = name.substr(p + 1);
    }
    // The code is the name less its own extension, so that x.300K.lcf and
    // x.10K.lcf keep their reports apart.
    if (LTCX_String_Utilities::File_Extension(name).empty()) {
        s.settings.code = name;
        s.settings.input_file = name + ".lcf";
    } else {
        s.settings.code = LTCX_String_Utilities::Without_Extension(name);
        s.settings.input_file = name;
    }
}

int Sievra_Main(Kit& kit, Sievra_State& s, const std::vector<std::string>& args) {
    LTCX_UI::Main_Window_Spec w;
    w.title = "Sievra Program";
    w.resizable = false;
    w.width = 1000;
    w.height = 470;
    if (!kit.Open_Main_Window(w)) return 1;
    // getenv gives null for an unset variable, which must not reach the string; suite_folder then
    // keeps its value, and a blank one turns Help off.
    if (const char* k = std::getenv("KORVEL")) s.suite_folder = k;
    // Must come before Take_Argument, which writes the code and input file into these settings.
    s.settings = Sievra_Settings{};
    // The tables are set up before the dialog can start a check and removed only after its loop
    // has ended.
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    if (!args.empty()) Take_Argument(s, args[0]);
    Run_Sievra_Dialog(kit, s);
    LTCX_Symmetry_Tables::Remove_Spgr_Info();
    kit.Close();
    // The flag becomes the exit status. Run clears it at its start, so an earlier refused press
    // does not count once a later one succeeds.
    return s.settings.error_flag;
}

namespace {

// Gives the 1-based list position of a system letter in either case, 0 for a letter not in the
// list: 'r' is found at index 3 and gives 4. The caller takes 0 as "select nothing".
int System_Item(char letter) {
    const auto p = std::string_view("MOTRHC").find(LTCX_Ascii::Upper(letter));
    return p == std::string_view::npos ? 0 : int(p) + 1;
}

std::string Cell_Text(const Sievra_Settings& st) {
    std::string t;
    for (float v : st.lengths) t += LTCX_Format::Fmt_F(v, 8, 4);
    for (float v : st.angles) t += LTCX_Format::Fmt_F(v, 8, 3);
    return t;
}

// Moves the form into the settings and starts the check. A refusal shows a message, sets
// error_flag and returns with the form still open, so the user can correct the field and press Run
// again.
void Run(Kit& kit, Sievra_State& s) {
    Sievra_Settings& st = s.settings;
    st.error_flag = 0;
    // Drops a read failure left from before, so that it is not taken for one of this run.
    kit.Form_Read_Failed();
    st.code = kit.Form_Get_Text(Id::Code);
    st.title = kit.Form_Get_Text(Id::Title);
    const std::string cell_text = kit.Form_Get_Text(Id::Cell);
    const auto words = Words(cell_text);
    std::vector<double> v;
    for (auto w : words) {
        double d = 0;
        if (Real_Of(w, d)) v.push_back(d);
    }
    // Both counts are needed: "10 10 10 90 90 90 x" yields six numbers but seven words, and is
    // refused.
    if (v.size() != 6 || words.size() != 6) {
        // What is wrong with the field, and where an input file left it blank.
        const std::string why = words.empty()
                                    ? "No cell is given" + (st.cell_missing.empty() ? "" : " (" + st.cell_missing + ")")
                                    : "Six numbers are needed: " + Trim(Left(cell_text));
        MW::Show_Error_Message(kit, s.messages, "Bad Cell Parameters! " + why);
        st.error_flag = 1;
        return;
    }
    for (int k = 0; k < 3; ++k) {
        st.lengths[std::size_t(k)] = float(v[std::size_t(k)]);
        st.angles[std::size_t(k)] = float(v[std::size_t(k + 3)]);
    }
    // A field that does not read keeps its value; the first one is named in
    // the message.
    std::string unread;
    const auto real_field = [&](int id, float& target) {
        double d = 0;
        if (kit.Form_Get_Real(id, d)) {
            target = float(d);
            return;
        }
        if (unread.empty()) unread = " (" + LTCX_UI::Number_Refusal(kit.Form_Field_Name(id), kit.Form_Get_Text(id)) + ")";
    };
    real_field(Id::Lambda, st.wavelength);
    st.centred_allowed = kit.Form_Get_Check(Id::Centred);
    st.centring = st.centred_allowed ? 'Y' : 'N';
    const int item = kit.Form_Get_Option(Id::System);
    // Items count from 1, letters from 0: item 4 gives index 3, 'R'. No choice (0) or the blank
    // item 7 gives a blank.
    st.crystal_system = item >= 1 && item <= 6 ? "MOTRHC"[item - 1] : ' ';
    st.reflection_file = Trim(Left(kit.Form_Get_Text(Id::File)));
    real_field(Id::Threshold, st.threshold);
    const int format = kit.Form_Get_Option(Id::Format);
    // Items 1 to 3 become codes 0 to 2. Powder leaves format_code as it was, so powder has to be
    // tested to tell the two kinds apart.
    if (format >= 1 && format <= 3) {
        st.format_code = format - 1;
        st.powder = false;
        real_field(Id::N_Sigma, st.n_sigma);
    } else if (format == 4) {
        st.powder = true;
        real_field(Id::Max_Angle, st.max_angle);
        real_field(Id::Fwhm, st.fwhm_factor);
    }
    kit.Form_Read_Failed();  // cleared: the reads were checked one by one
    if (!unread.empty() || st.reflection_file.empty()) {
        // With an input file, the file whose FILE line is missing is named.
        // or whose FILE line names no file.
        const std::string none =
            Trim(st.input_file).empty() ? std::string(" (File: none given)")
            : st.reflection_file_place.empty()
                ? " (File: none given; no FILE line in " + LTCX_Files::Whole_Path(Trim(st.input_file)) + ")"
            : st.reflection_file_named.empty() ? " (File: none given; the FILE line names none: " +
                                                     st.reflection_file_place + ")"
                                               : std::string(" (File: none given)");
        // An unreadable number is reported ahead of a missing file name, so only one reason is
        // shown at a time.
        MW::Show_Warning_Message(kit, s.messages,
                                 "Please, Check your Input Information. Try again!" + (unread.empty() ? none : unread));
        st.error_flag = 1;
        return;
    }
    if (st.error_flag == 0) Check_Space_Groups(kit, s);
}

void Browse(Kit& kit, Sievra_State& s) {
    Sievra_Settings& st = s.settings;
    LTCX_UI::File_Request r;
    r.title = "Load Reflections File";
    r.filter = "Reflections File|*.hkl;*.cif|";
    const LTCX_UI::File_Choice c = kit.Select_Open_File(r);
    // A cancelled choice leaves the form and settings untouched.
    if (!c.confirmed) return;
    std::filesystem::path p(c.path);
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::current_path(p.parent_path(), ec);
    kit.Form_Put_Text(Id::File, c.path);
    // The bare name is enough here since the working folder has just moved to the file's own. The
    // field holds the full path, which Run later stores in its place.
    st.reflection_file = Trim(Left(p.filename().string()));
    std::string lower = LTCX_String_Utilities::File_Extension(c.path);
    LTCX_Ascii::To_Lower(lower);
    st.cif_chosen = lower == ".cif";
    // Only a blank code is filled from the file name; one typed by the user or taken from the
    // input file stays.
    if (Trim(kit.Form_Get_Text(Id::Code)).empty()) {
        st.code = LTCX_String_Utilities::Without_Extension(st.reflection_file);
        kit.Form_Put_Text(Id::Code, st.code);
    }
    Probe_Reflection_File(kit, s, st.reflection_file);
}

}  // namespace

// Returns without showing the form if the input file was refused, leaving error_flag set for
// Sievra_Main to return.
void Run_Sievra_Dialog(Kit& kit, Sievra_State& s) {
    Sievra_Settings& st = s.settings;
    st.error_flag = 0;
    if (!Trim(st.input_file).empty()) {
        Read_Sievra_Input(kit, s);
        if (st.error_flag) return;
    }
    if (!kit.Form_Load(Sievra_Dialog())) return;
    kit.Form_Show(LTCX_UI::Form_Place::In_Main_Window);
    kit.Form_Put_Text(Id::Code, Trim(st.code));
    kit.Form_Put_Text(Id::Title, st.title);
    // One length above 0.1 is enough to count as a cell; otherwise the field is left blank instead
    // of showing zeros.
    const bool cell = st.lengths[0] > 0.1f || st.lengths[1] > 0.1f || st.lengths[2] > 0.1f;
    kit.Form_Put_Text(Id::Cell, cell ? Cell_Text(st) : std::string(" "));
    if (st.wavelength > 0.05f) kit.Form_Put_Real(Id::Lambda, st.wavelength, "(f12.4)");
    if (const int item = System_Item(st.crystal_system)) kit.Form_Put_Option(Id::System, item);
    kit.Form_Put_Check(Id::Centred, st.centring == 'Y' || st.centring == 'y');
    kit.Form_Put_Text(Id::File, st.reflection_file);
    kit.Form_Real_Range(Id::Threshold, 0, 3.4028e38, 1, 10);
    kit.Form_Real_Range(Id::N_Sigma, 0, 3.4028e38, 0.1, 1);
    // A code of 0 to 2 wins over a POWD line: powder is cleared here, so the powder branch below
    // is skipped.
    if (st.format_code >= 0 && st.format_code <= 2) {
        kit.Form_Put_Option(Id::Format, st.format_code + 1);
        st.powder = false;
        Switch_Fields(kit, false);
        kit.Form_Put_Real(Id::N_Sigma, st.n_sigma, "(f4.2)");
    }
    if (st.powder) {
        kit.Form_Put_Option(Id::Format, 4);
        Switch_Fields(kit, true);
        kit.Form_Put_Real(Id::Max_Angle, st.max_angle, "(f8.4)");
        kit.Form_Put_Real(Id::Fwhm, st.fwhm_factor, "(f8.4)");
    }
    kit.Form_Put_Real(Id::Threshold, st.threshold, "(f8.2)");
    // Asked for after the fields are filled; the format list's Field_Changed handling relies on
    // these reports.
    kit.Form_Report_Changes(true, false);
    while (Handle_Sievra_Message(kit, s, kit.Wait_Form_Message())) {
    }
}

// Returns true to keep the loop in Run_Sievra_Dialog waiting, false to end it. A press of Run
// returns true whether or not the input was accepted.
bool Handle_Sievra_Message(Kit& kit, Sievra_State& s, const Form_Message& m) {
    Sievra_Settings& st = s.settings;
    switch (m.kind) {
        case Form_Message_Kind::Push_Button:
            if (m.value1 == Id::Exit) {
                if (s.messages.Info_Window_Open)
                    for (const char* l : {"   ", " Program finished OK!", "   "})
                        MW::Write_Info_Window(kit, s.messages, l);
                kit.Form_Unload();
                return false;
            }
            if (m.value1 == Id::Run) Run(kit, s);
            if (m.value1 == Id::Browse) Browse(kit, s);
            if (m.value1 == Id::Help && !Trim(s.suite_folder).empty()) {
                // With suite folder /opt/suite and '/' as separator, a tag other than WIND opens
                // /opt/suite/Html/sievra.html.
                const std::string folder = Trim(s.suite_folder) + s.sep;
                kit.Show_Document(s.os_tag == "WIND" ? folder + "Help" + s.sep + "sievra.chm"
                                                     : folder + "Html" + s.sep + "sievra.html");
            }
            return true;
        case Form_Message_Kind::Field_Changed:
            if (m.value1 == Id::Format && m.value2 == Id::Format) {
                const int item = kit.Form_Get_Option(Id::Format);
                if (item >= 1 && item <= 3) {
                    // Run repeats this conversion when it reads the form; here it serves to switch
                    // the fields as soon as the choice changes.
                    st.format_code = item - 1;
                    st.powder = false;
                    Switch_Fields(kit, false);
                } else if (item == 4) {
                    st.powder = true;
                    Switch_Fields(kit, true);
                }
            }
            return true;
        case Form_Message_Kind::Close_Request:
            // The Info Window's close box closes it alone.
            return MW::Info_Window_Closed(kit, s.messages, m.form);
        default:
            return true;
    }
}

}  // namespace Sievra
