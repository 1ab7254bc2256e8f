// Dialog 300, the data file, kind of data, wavelengths, range and peak
// shape of a pattern (pages 304, 303, 109), and dialog 302, its geometry,
// resolution function and corrections (pages 121, 301).
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "formats/element_tables.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "math/string_utilities.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

// The same constants give a template its id, list it in the tab's pages, select the page before
// its controls are touched and are compared with m.form in the handlers, so a page is known by one
// number throughout.
constexpr int Data_Dialog = 300, File_Page = 304, Kind_Page = 303, Shape_Page = 109;
constexpr int Geometry = 302, Irf_Page = 121, Corrections_Page = 301;
using K = Form_Control_Kind;

// The error_code overload reports trouble by its result and throws nothing, so a missing file, a
// folder or an unreadable path all come back as false.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Radios in their group order with the value each stands for.
struct Radio_Value {
    int radio, value;
};
// The rows stand in the order in which the radios are drawn, and Radios() pairs row i with text i,
// so a row added or moved here needs the same change in the list of texts. The ids have gaps and
// the values follow no order, so both directions are looked up by search, not by arithmetic.
constexpr std::array<Radio_Value, 16> Format_Radios = {{{1100, 1},
                                                        {1101, 6},
                                                        {1102, 2},
                                                        {1142, 3},
                                                        {1143, 7},
                                                        {1144, 8},
                                                        {1145, 0},
                                                        {1146, 5},
                                                        {1147, 12},
                                                        {1148, 9},
                                                        {1149, 4},
                                                        {1150, -4},
                                                        {1151, 11},
                                                        {1152, 10},
                                                        {1170, 13},
                                                        {1171, 14}}};
constexpr std::array<Radio_Value, 6> Job_Radios = {{{1153, 0}, {1154, 1}, {1155, -1}, {1156, 2}, {1157, 3}, {1158, -3}}};
constexpr std::array<Radio_Value, 3> Unit_Radios = {{{1162, 0}, {1163, 1}, {1164, 2}}};
// Two ids lie far from the rest and one value is negative: the sixth radio, 1297, stands for -1.
// Geometry_Pages lists its eight formulas in this same order.
constexpr std::array<Radio_Value, 8> Res_Radios = {
    {{1108, 0}, {1295, 1}, {20001, 2}, {1296, 3}, {20002, 4}, {1297, -1}, {1298, 5}, {1299, 6}}};
constexpr std::array<Radio_Value, 3> Cor_Radios = {{{1291, 0}, {1292, 1}, {1293, 2}}};
constexpr std::array<Radio_Value, 4> Nor_Radios = {{{1110, 0}, {1187, 1}, {1188, 2}, {1189, 3}}};

// Gives 0 for a value that has no row. No radio in these tables has the id 0, so callers use it as
// "nothing to show" and keep the stored value.
template <std::size_t N>
int Radio_Of(const std::array<Radio_Value, N>& t, int value) {
    for (const Radio_Value& r : t)
        if (r.value == value) return r.radio;
    return 0;
}
// On a miss, value is left as it was and false is returned, so callers must test the result before
// they use it. The field handlers also call it merely to ask whether an id belongs to a group.
template <std::size_t N>
bool Value_Of(const std::array<Radio_Value, N>& t, int radio, int& value) {
    for (const Radio_Value& r : t)
        if (r.radio == radio) return value = r.value, true;
    return false;
}
// Stacks the radios 13 units apart, each 12 high. The sixteen formats start at y 34, so the last
// is at 34 + 13 * 15 = 229 and ends at 241, just inside the group box that ends at 244. The texts
// must number at least N, as they are indexed without a check.
template <std::size_t N>
std::vector<Form_Control> Radios(const std::array<Radio_Value, N>& t, const std::vector<std::string>& texts, int x,
                                 int y, int width) {
    std::vector<Form_Control> r;
    for (std::size_t i = 0; i < N; ++i) r.push_back(Form_Item(t[i].radio, K::Radio_Button, texts[i], x, y + 13 * int(i), width, 12));
    return r;
}

// A group of radios whose stored value is kept unless the user picks one:
// a value without a radio shows the resource's choice and is not replaced.
struct Radio_Group {
    int first = 0, shown = 0;
    // Set by the field handler on a click. OK stores the group only if shown or picked holds: an
    // Ins of 99, say, has shown 0 and stays 99 until the user clicks a format.
    bool picked = false;
};

// Used both when the page is built and by labels() in the dialog, so a return to 2Theta brings
// back the very texts the page began with.
const char* const Theta_Min = "Theta_min:", *const Theta_Max = "Theta_max:";

}  // namespace

// Clears the values only; the codes of these parameters are not touched. Both ends of each row are
// included, which makes 3 + 3 + 5 + 7 + 4 = 22 parameters for one phase in one pattern. The
// numbers are parameter positions counted from 1, as Phase_Params::Index takes them.
void Zero_Irf_Params(Korvel::Job_State& job, int phase, int pattern) {
    constexpr std::array<std::pair<int, int>, 5> Irf_Rows = {{{3, 5}, {14, 16}, {33, 37}, {43, 49}, {60, 63}}};
    for (const auto& [a, b] : Irf_Rows)
        for (int k = a; k <= b; ++k) job.phase_params.value[Korvel::Phase_Params::Index(phase, k, pattern)] = 0.0f;
}

// Combo options count from 1 and these arrays from 0, so option k stands for element k - 1. The
// order must be that of the items in the combo.
const std::array<int, Korvel::Profile_Code_Table.size()> Npr_Values = Peak_Shape_Menu();
// Matches the five items of combo 1114: option 3 stores -1, option 4 stores 2 and option 5 stores
// 3.
const std::array<int, 5> Ilo_Values = {0, 1, -1, 2, 3};
const std::array<int, 4> Iabscor_Values = {0, 1, 2, 3};

// Built from Npr_Values itself, so the names and the stored codes cannot fall out of step.
std::vector<std::string> Peak_Shape_Items() {
    std::vector<std::string> items;
    for (int code : Npr_Values) items.emplace_back(Korvel::Profile_Of(code).name);
    return items;
}

// The range is tested before the array is indexed, so option 0, with nothing chosen, is simply not
// numerical.
bool Numerical_Shape_Option(int option) {
    return option >= 1 && option <= int(Npr_Values.size()) &&
           Korvel::Profile_Of(Npr_Values[std::size_t(option - 1)]).shape == Korvel::Peak_Shape::Numerical;
}

// Finds the tube whose Kalpha1 lies within 0.0001 of the wavelength, as a number that went through
// text seldom compares equal. Option 1 is "User Defined", so the tube at array index 2 gives k = 3
// and option 4; the dialog goes back with option - 2. With no match the answer is 1.
int Anode_Option(float lambda1) {
    const auto& lines = LTCX_Element_Tables::Xray_Tube_Lines;
    // NI first, as the table's last anode.
    for (int k = int(lines.size()); k >= 1; --k)
        if (std::fabs(lines[std::size_t(k - 1)].Kalpha1 - lambda1) < 1.0e-4f) return k + 1;
    return 1;
}

// Builds the three pages of the data dialog with empty fields; Profile_Data_Dialog fills them
// after loading. The ids used here are the ones its handlers and the bound cells look for.
std::vector<Form_Template> Profile_Data_Pages() {
    Form_Template file;
    file.id = File_Page;
    file.caption = "Data File / Format";
    file.controls = {Form_Item(1099, K::Edit_Field, "", 6, 6, 300, 14), Form_Item(1105, K::Push_Button, "Browse...", 310, 5, 50, 16),
                     Form_Item(1097, K::Group_Box, "Format of the data file", 6, 24, 360, 220)};
    for (Form_Control& c :
         Radios(Format_Radios,
                {"VR1/VR3 (Old Format)", "VR1/VR3/TZ1/TZ7", "VR2 (Old Format)", "VR2/VR0", "VR5/VR0L", "DMC/HRPD (P.S.I.)",
                 "Free Format (2thetaI, step, 2ThetaF)", "Two Axis Instrument, TZ5", "GSAS Format", "Socabim Software",
                 "Synchroton (Brookhaven)", "Synchroton (DBWS Software)", "Variable Time X-ray Data",
                 "X,Y,SIGMA (XYDATA)", "X'Celerator (PANalytical)", "ISIS multi-bank normalized"},
                12, 34, 300))
        file.controls.push_back(c);

    Form_Template kind;
    kind.id = Kind_Page;
    kind.caption = "Refinement / Simulation";
    kind.controls = Radios(Job_Radios,
                           {"X-Ray", "Neutron - CW (Nuclear and Magnetic)", "Neutron - T.O.F (Nuclear and Magnetic)",
                            "Pattern Calculation (X-Ray)", "Pattern Calculation (Neutron - CW)",
                            "Pattern Calculation (Neutron - T.O.F.)"},
                           12, 6, 220);
    Form_Control anode = Form_Item(1207, K::Combo_Box, "", 250, 6, 80, 14);
    // After the first item the anodes must stand in the order of Xray_Tube_Lines, since the chosen
    // option is turned straight into an index of that table.
    anode.items = {"User Defined", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"};
    for (const Form_Control& c : {Form_Item(1208, K::Label, "Lambda1:", 12, 90, 60, 10), Form_Item(1159, K::Edit_Field, "", 80, 88, 60, 14),
                                  Form_Item(1209, K::Label, "Lambda2:", 12, 106, 60, 10), Form_Item(1160, K::Edit_Field, "", 80, 104, 60, 14),
                                  Form_Item(1210, K::Label, "Ratio:", 12, 122, 60, 10), Form_Item(1161, K::Edit_Field, "", 80, 120, 60, 14),
                                  anode})
        kind.controls.push_back(c);

    Form_Template shape;
    shape.id = Shape_Page;
    shape.caption = "Pattern Calculation/Peak Shape";
    shape.controls = Radios(Unit_Radios, {"2Theta", "T.O.F.", "Energy"}, 12, 6, 80);
    Form_Control npr = Form_Item(1107, K::Combo_Box, "", 12, 150, 300, 14);
    npr.items = Peak_Shape_Items();
    for (const Form_Control& c :
         {Form_Item(1098, K::Label, Theta_Min, 12, 50, 60, 10), Form_Item(1165, K::Edit_Field, "", 80, 48, 70, 14),
          Form_Item(1130, K::Label, Theta_Max, 12, 66, 60, 10), Form_Item(1166, K::Edit_Field, "", 80, 64, 70, 14),
          Form_Item(1211, K::Label, "Step:", 12, 82, 60, 10), Form_Item(1167, K::Edit_Field, "", 80, 80, 70, 14),
          Form_Item(1212, K::Label, "Range of calculation of a single reflection in units of FWHM:", 12, 100, 240, 10),
          Form_Item(1168, K::Edit_Field, "", 260, 98, 60, 14),
          Form_Item(1213, K::Label, "Incident beam angle at sample surface (\xC2\xBA):", 12, 116, 240, 10),
          Form_Item(1169, K::Edit_Field, "", 260, 114, 60, 14), npr,
          Form_Item(1286, K::Radio_Button, "Codefil.SHP", 12, 170, 80, 12),
          Form_Item(1288, K::Radio_Button, "Global.SHP", 100, 170, 80, 12)})
        shape.controls.push_back(c);
    return {file, kind, shape};
}

// The frame holds only the tab control and the buttons. The pages are named by id here and their
// templates are handed to Form_Load separately.
Form_Template Profile_Data_Form(int pattern) {
    Form_Template t;
    t.id = Data_Dialog;
    t.caption = "Profile Data Information: " + Pattern_Word(pattern);
    t.width = 380;
    t.height = 290;
    Form_Control tab = Form_Item(1441, K::Tab_Control, "", 6, 6, 368, 256);
    tab.pages = {File_Page, Kind_Page, Shape_Page};
    t.controls = {tab};
    Add_Ok_Cancel(t, 268);
    return t;
}

// Fills the pages from the pattern, then lets the frame run with handlers that react to clicks
// and, on OK, gather the fields into a copy. The pattern entry, the file name and the extension
// are replaced together, once every read has succeeded.
void Profile_Data_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    Korvel::Pattern_Entry* const in_use = Pattern_In_Use(e, pattern);
    if (!in_use) return;
    Korvel::Pattern_Entry& p = *in_use;
    // This and ext are references into the job, so assigning to them in the OK handler is what
    // stores the name. code below is a copy of entry 0, the job's own name.
    std::string& name = job.shell.CODEFIL[std::size_t(pattern)];
    std::string& ext = job.shell.DATA_EXT[std::size_t(pattern)];
    const std::string code = job.shell.CODEFIL[0];
    const int cry = Korvel::Job_Values_In(job).Cry, uni = p.Uni;
    if (!kit.Form_Load(Profile_Data_Form(pattern), Profile_Data_Pages())) return;
    Shown_Fields fields(kit);
    auto on = [&](int id, bool b) { kit.Form_Field_State(id, b ? Field_State::Enabled : Field_State::Disabled); };
    std::string probed;
    // The first of the three that exists beside the job wins: with both job.dat and job.csv
    // present, probed is ".dat". It stays empty if there is none.
    for (const char* x : {".dat", ".csv", ".xrdml"})
        if (Exists(code + x)) {
            probed = x;
            break;
        }
    // Page 304.
    kit.Form_Select(File_Page);
    // A data file as the control file names it (from its own folder).
    const std::string shown_name = job.kvc_frame.Single_Pattern_Layout
                                       ? code + probed
                                       : LTCX_Files::As_Named_In_Job(code, LTCX_Text::Trimmed(name)) +
                                             std::string(LTCX_Text::Trimmed(ext));
    kit.Form_Put_Text(1099, shown_name);
    Radio_Group ins{1100, Radio_Of(Format_Radios, p.Ins)}, job_kind{1153, Radio_Of(Job_Radios, p.Job)},
        unit{1162, Radio_Of(Unit_Radios, uni)};
    // A stored value without a radio shows 1145, which stands for 0. That is display only, since
    // ins.shown stays 0 and OK then skips the group unless the user picks a format.
    kit.Form_Put_Radio(ins.shown ? ins.shown : 1145);
    // Page 303.
    kit.Form_Select(Kind_Page);
    kit.Form_Real_Range(1159, 0.0, 50.0, 0.01, 0.1);
    kit.Form_Real_Range(1160, 0.0, 50.0, 0.01, 0.1);
    kit.Form_Real_Range(1161, 0.0, 10.0, 0.01, 0.1);
    kit.Form_Put_Radio(job_kind.shown ? job_kind.shown : 1153);
    const bool lambdas = cry == 0 && uni == 0;
    // Selects its page itself, so it can be called from any page, and leaves Kind_Page selected.
    // Code that goes on with another page has to select that page again.
    auto wavelengths = [&](bool enabled) {
        kit.Form_Select(Kind_Page);
        for (int id : {1159, 1160, 1161, 1207}) on(id, enabled);
    };
    // A bound field shows the pattern's value where its row holds it, in its
    // binding's format; the ratio by its magnitude (its sign says whether the
    // second wavelength has widths of its own).
    const Field_Cell& ratio = Wavelength_Cells[2];
    // The ratio is recognised by its address, so cells must be passed on by reference from
    // Wavelength_Cells; a copy would show its sign. A stored ratio of -0.5 appears as 0.5.
    auto shown = [&](const Field_Cell& c) {
        const float v = Cell_Real(job, pattern, p, c);
        return &c == &ratio ? std::fabs(v) : v;
    };
    auto put = [&](const Field_Cell& c) { fields.Put(c.id, shown(c), Bound_Format(c)); };
    // Hands over the same shown() value that put displayed, with the ratio's sign dropped, while
    // the target is the cell reached through the copy n. put and get must agree on this value.
    auto get = [&](const Field_Cell& c, Korvel::Pattern_Entry& n) {
        return fields.Get(c.id, shown(c), Cell_Real(job, pattern, n, c));
    };
    // The cells are bound by the unit the pattern had when the dialog opened and stay bound to it
    // while the dialog runs.
    const Field_Cell& peak_range = uni == 0 ? Wavelength_Cells[3] : Tof_Cells[0];
    const std::span<const Field_Cell> range = Range_Cells(uni);
    // The first three cells are the two wavelengths and their ratio. The fourth is the peak range,
    // which is shown on another page and handled on its own.
    if (lambdas) {
        for (const Field_Cell& c : std::span(Wavelength_Cells).first(3)) put(c);
        kit.Form_Put_Option(1207, Anode_Option(p.Lambda1));
    }
    wavelengths(lambdas);
    // Page 109.
    kit.Form_Select(Shape_Page);
    // Angles end at 360, but times of flight and energies may be far larger, so the same five
    // fields get a limit of 1e16 for those units.
    auto ranges = [&](bool angle) {
        kit.Form_Select(Shape_Page);
        for (int id : {1165, 1166, 1167, 1168, 1169}) kit.Form_Real_Range(id, 0.0, angle ? 360.0 : 1.0e16, 0.01, 1.0);
    };
    auto labels = [&](int radio) {
        kit.Form_Select(Shape_Page);
        kit.Form_Put_Text(1098, radio == 1163 ? "TOF_min:" : radio == 1164 ? "E_min:" : Theta_Min);
        kit.Form_Put_Text(1130, radio == 1163 ? "TOF_max:" : radio == 1164 ? "E_max:" : Theta_Max);
        // The incident angle has a meaning for 2Theta only. Its enabled state counts later too, as
        // OK reads field 1169 only while it is enabled.
        on(1169, radio == 1162);
    };
    ranges(uni == 0);
    // A unit without a radio leaves the group as the form has it, and the labels fall back to
    // those of 2Theta.
    if (unit.shown) kit.Form_Put_Radio(unit.shown);
    labels(unit.shown ? unit.shown : 1162);
    // PSD on the range line of a 2theta pattern, then Thmin, Thmax and Step.
    for (const Field_Cell& c : range) put(c);
    // With cry other than 0 the peak range is neither filled nor enabled, and OK skips it on the
    // same test; the three places must change together.
    if (cry == 0) put(peak_range);
    on(1168, cry == 0);
    on(1286, false), on(1288, false);
    const int shape = Option_Of(Npr_Values, p.Npr);
    kit.Form_Put_Option(1107, shape);
    if (Korvel::Profile_Of(p.Npr).shape == Korvel::Peak_Shape::Numerical) {
        on(1286, true), on(1288, true);
        // Shows which shape file would be found: the job's own .shp if it exists, else the global
        // one. OK does not read these two radios, so they only inform.
        kit.Form_Put_Radio(Exists(code + ".shp") ? 1286 : 1288);
    }

    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        const int id = m.value2;
        // Messages whose two values differ are not handled here; only those where both carry the
        // control's id go on.
        if (m.value1 != m.value2) return;
        int v = 0;
        // Here v is only a place for the result; what counts is whether the id belongs to the
        // group of that page.
        if (m.form == File_Page && Value_Of(Format_Radios, id, v)) ins.picked = true;
        if (m.form == Kind_Page && Value_Of(Job_Radios, id, v)) job_kind.picked = true;
        if (m.form == Shape_Page && Value_Of(Unit_Radios, id, v)) unit.picked = true;
        // These unit ids occur on the shape page alone, so the form is not tested. wavelengths()
        // comes last and leaves Kind_Page selected.
        if (id == 1162) {
            labels(1162), ranges(true), wavelengths(cry == 0);
        } else if (id == 1163 || id == 1164) {
            labels(id), ranges(false), wavelengths(false);
        } else if (id == 1207 && m.form == Kind_Page) {
            const int option = kit.Form_Get_Option(1207);
            // "User Defined" puts back the pattern's own wavelengths. They are still there to show
            // because choosing a tube changes the fields and not p.
            if (option <= 1) {
                for (const Field_Cell& c : std::span(Wavelength_Cells).first(3)) kit.Form_Put_Real(c.id, shown(c), Bound_Format(c));
            } else {
                // Option 1 has no tube, so option 2 is the first entry of the table: option 4
                // reads index 2, the reverse of Anode_Option.
                const auto& line = LTCX_Element_Tables::Xray_Tube_Lines[std::size_t(option - 2)];
                // The order must be that of the first three cells: Lambda1, Lambda2, ratio. Every
                // tube gets the ratio 0.5.
                const double tube[] = {line.Kalpha1, line.Kalpha2, 0.5};
                for (std::size_t k = 0; k < 3; ++k)
                    kit.Form_Put_Real(Wavelength_Cells[k].id, tube[k], Bound_Format(Wavelength_Cells[k]));
            }
        } else if (id == 1107 && m.form == Shape_Page) {
            const bool numerical = Numerical_Shape_Option(kit.Form_Get_Option(1107));
            on(1286, numerical), on(1288, numerical);
        }
    };
    h.button = [&](int b) {
        if (b != 1105) return;
        const File_Choice c = kit.Select_Open_File({"Korvel Input Files", "Name of Profile Data|*.dat;*.csv;*.xrdml|", "", ""});
        if (!c.confirmed) return;
        const std::string chosen = With_Extension(c.path, probed);
        kit.Form_Select(File_Page);
        // Only the field changes here. The path is split and stored by OK, so a cancelled dialog
        // keeps the old file.
        kit.Form_Put_Text(1099, chosen);
    };
    h.ok = [&] {
        // The result is dropped on purpose: the call clears a failure left from earlier, so that
        // the test near the end speaks for the reads of this OK.
        kit.Form_Read_Failed();
        // All choices go into this copy. A return of false then leaves p, name and ext as they
        // were and the user can correct the fields.
        Korvel::Pattern_Entry n = p;
        std::string new_name = name, new_ext = ext;
        kit.Form_Select(File_Page);
        const std::string text = kit.Form_Get_Text(1099);
        // The stored name read back, or the shown one of a stored name, keeps
        // its own form (the single-pattern layout shows the job's code).
        const std::string own = std::string(LTCX_Text::Trimmed(name)) + std::string(LTCX_Text::Trimmed(ext));
        // An unchanged text must not be split and stored again. The exception is a job with no
        // stored name: if the field shows "job.dat" from the probe and own is empty, the text is
        // taken although nobody typed it. An empty field with nothing stored equals own and is
        // skipped.
        if (text != own && (text != shown_name || own.empty())) {
            // The extension whole: one cut short would name another file.
            if (const std::string ext = LTCX_String_Utilities::File_Extension(text); !ext.empty()) {
                new_name = LTCX_String_Utilities::Without_Extension(text);
                // This ext is the string declared in the if above and hides the job's ext, which
                // still holds the old extension at this point.
                new_ext = ext;
            } else {
                // A name typed without an extension keeps the stored one, as new_ext started as a
                // copy of it.
                new_name = std::string(LTCX_Text::Trimmed(text));
            }
            new_name = LTCX_Files::Beside_Job(code, new_name);  // typed as the control file names it
        }
        int v = 0;
        // Value_Of fills v only when it returns true, so the one variable can serve the groups one
        // after the other without a stale value getting through.
        if ((ins.shown || ins.picked) && Value_Of(Format_Radios, kit.Form_Get_Radio(1100), v)) n.Ins = v;
        kit.Form_Select(Kind_Page);
        if ((job_kind.shown || job_kind.picked) && Value_Of(Job_Radios, kit.Form_Get_Radio(1153), v)) n.Job = v;
        bool ok = true;
        // get stands before ok in the && so that it runs for each field even after one has failed.
        // The other way round, the first failure would leave the later fields unread.
        if (lambdas)
            for (const Field_Cell& c : std::span(Wavelength_Cells).first(3)) ok = get(c, n) && ok;
        kit.Form_Select(Shape_Page);
        const int u = kit.Form_Get_Radio(1162);
        if ((unit.shown || unit.picked) && Value_Of(Unit_Radios, u, v)) n.Uni = v;
        // The incident angle needs both the 2Theta radio and an enabled field; the other cells of
        // the range are read for any unit.
        for (const Field_Cell& c : range)
            if (c.id != 1169 || (u == 1162 && kit.Form_Get_Field_State(1169) == Field_State::Enabled)) ok = get(c, n) && ok;
        if (cry == 0) ok = get(peak_range, n) && ok;  // a disabled field is not stored
        const int option = kit.Form_Get_Option(1107);
        // With no option chosen, as for a stored shape that is not in the menu, Npr keeps its
        // value.
        if (option >= 1) n.Npr = Npr_Values[std::size_t(option - 1)];
        // A failure can come from the form's own reads or from a bound field, so both are tested
        // before anything is stored.
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
            return false;
        }
        // p refers to the entry inside the job, so this assignment is the actual store.
        p = n;
        name = new_name, ext = new_ext;
        e.st.modified = true;
        return true;
    };
    // The handlers capture the locals of this function by reference, so they may be used only
    // while this call runs.
    Run_Dialog_Frame(e, Data_Dialog, "dialog_patdatafile.htm", h);
}

// ---- geometry ------------------------------------------------------------------------

std::vector<Form_Template> Geometry_Pages() {
    Form_Template irf;
    irf.id = Irf_Page;
    irf.caption = "IRF";
    irf.controls = Radios(Res_Radios,
                          {"None", "HG^2=(U tan\xCE\xB8+V) tan\xCE\xB8+W; HL=X tan\xCE\xB8+Y/cos\xCE\xB8+Z",
                           "HG^2=(U tan\xCE\xB8+V) tan\xCE\xB8+W; HL=(X 2\xCE\xB8+Y) 2\xCE\xB8+Z",
                           "HG^2=(U 2\xCE\xB8+V) 2\xCE\xB8+W; HL=(X 2\xCE\xB8+Y) 2\xCE\xB8+Z",
                           "List of 2\xCE\xB8, HG(2\xCE\xB8), HL(2\xCE\xB8)",
                           "FWHM=sqrt(U tan^2\xCE\xB8+V tan\xCE\xB8+W); eta=eta0+X 2\xCE\xB8+Y (2\xCE\xB8)^2",
                           "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)",
                           "T.O.F. p-Voigt * B-to-b exponentials (TOF vs D_Spacing)"},
                          12, 6, 330);
    // The eighth radio above ends at 6 + 13 * 7 + 12 = 109, which leaves room for the file name at
    // 114. A ninth resolution kind would run into it.
    irf.controls.push_back(Form_Item(1185, K::Edit_Field, "", 12, 114, 280, 14));
    irf.controls.push_back(Form_Item(1105, K::Push_Button, "Browse...", 296, 113, 50, 16));

    Form_Template cor;
    cor.id = Corrections_Page;
    cor.caption = "Corrections";
    cor.controls = Radios(Cor_Radios, {"None", "Linear interpolation", "Empirical function"}, 12, 6, 150);
    for (Form_Control& c : Radios(Nor_Radios,
                                  {"Rietveld-Toraya (Exponential Function)", "Modified March's Function",
                                   "March-Dollase Multiaxial Function", "March-Dollase Numeric Multiaxial Function"},
                                  180, 6, 170))
        cor.controls.push_back(c);
    Form_Control abs = Form_Item(1109, K::Combo_Box, "", 200, 150, 150, 14);
    abs.items = {"None", "Flat plate perpendicular to the incident beam", "Cylindrical sample (Hewat)",
                 "Exponential correction", "Cylindrical  sample (Lobanov)"};
    const struct {
        int label, id;
        const char* text;
    } rows[] = {{1194, 1183, "Correction for iluminated area exceeding the Sample surface:"},
                {1184, 1095, "Fraction of mosaic-crystal (transmission):"},
                {1195, 1096, "Monochromator Polarization Correction (cos^2ThetaMon):"},
                {1196, 1036, "Absorption Correction Coefficient (muR):"},
                {1197, 1037, "Peaks below this 2Theta limit are corrected for asymmetry:"}};
    int y = 64;
    for (const auto& r : rows) {
        cor.controls.push_back(Form_Item(r.label, K::Label, r.text, 12, y + 2, 240, 10));
        cor.controls.push_back(Form_Item(r.id, K::Edit_Field, "", 260, y, 70, 14));
        // The five rows lie at 64, 80, 96, 112 and 128; the last field ends at 142, above the
        // absorption combo at 150.
        y += 16;
    }
    cor.controls.push_back(Form_Item(1198, K::Label, "Absorption correction (T.O.F.)", 12, 152, 180, 10));
    cor.controls.push_back(abs);
    return {irf, cor};
}

Form_Template Geometry_Form(int pattern) {
    Form_Template t;
    t.id = Geometry;
    t.caption = "Pattern Diffraction Geometry Information: " + Pattern_Word(pattern);
    t.width = 380;
    t.height = 250;
    // This combo sits on the frame and not on a page, so its messages arrive with the frame's id,
    // and the dialog fills it before it selects a page.
    Form_Control ilo = Form_Item(1114, K::Combo_Box, "", 6, 6, 300, 14);
    ilo.items = {"Bragg-Brentano or Debye-Scherrer  Geometry", "Flat Plate PSD Geometry", "Lorent Polarization NOT perfomed",
                 "Transmission Geometry (Stoe Geometry)", "Special Polarization Correction (Synchrotron)"};
    Form_Control tab = Form_Item(1487, K::Tab_Control, "", 6, 24, 368, 200);
    tab.pages = {Irf_Page, Corrections_Page};
    t.controls = {ilo, tab};
    Add_Ok_Cancel(t, 228);
    return t;
}

// Works as the data dialog does, with a copy stored on OK, except that the geometry combo can
// change the pattern at once. For a new job OK also reads the resolution file and clears the
// matching phase parameters.
void Geometry_Dialog(Editor& e, int pattern) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    Korvel::Pattern_Entry* const in_use = Pattern_In_Use(e, pattern);
    if (!in_use) return;
    Korvel::Pattern_Entry& p = *in_use;
    std::string& irf_name = job.shell.IRF_FILE_NAME[std::size_t(pattern)];
    const int cry = Korvel::Job_Values_In(job).Cry, uni = p.Uni;
    if (!kit.Form_Load(Geometry_Form(pattern), Geometry_Pages())) return;
    Shown_Fields fields(kit);
    auto on = [&](int id, bool b) { kit.Form_Field_State(id, b ? Field_State::Enabled : Field_State::Disabled); };
    if (p.Ins == 10) kit.Form_Put_Option(1114, 5);
    // Comes second, so a stored Ilo found in the table decides the option; the choice made for Ins
    // 10 stays only if Ilo has no row.
    if (Option_Of(Ilo_Values, p.Ilo)) kit.Form_Put_Option(1114, Option_Of(Ilo_Values, p.Ilo));
    // Page 121.
    kit.Form_Select(Irf_Page);
    Radio_Group res{1108, Radio_Of(Res_Radios, p.Res)}, cor{1291, Radio_Of(Cor_Radios, p.Cor)},
        nor{1110, Radio_Of(Nor_Radios, p.Nor)};
    kit.Form_Put_Radio(res.shown ? res.shown : 1108);
    // Without a resolution function there is no file to name, so the field and its button are off
    // and the stored name is not shown.
    if (p.Res == 0) on(1185, false), on(1105, false);
    else kit.Form_Put_Text(1185, LTCX_Files::As_Named_In_Job(job.shell.CODEFIL[0], irf_name));
    if (uni != 0) {
        // The resolution kinds of the other rise and decay.
        const Korvel::Rise_Decay rise = Korvel::Profile_Of(p.Npr).rise_decay;
        // Each of these two shapes rules out one of the time-of-flight kinds; with any other rise
        // and decay both remain open.
        if (rise == Korvel::Rise_Decay::Jorgensen) on(1299, false);
        if (rise == Korvel::Rise_Decay::Crossover) on(1298, false);
    } else {
        // For a 2Theta pattern neither time-of-flight kind can be chosen.
        on(1298, false), on(1299, false);
    }
    // Page 301.
    kit.Form_Select(Corrections_Page);
    kit.Form_Real_Range(1183, 0.0, 360.0, 0.1, 1.0);
    kit.Form_Real_Range(1037, 0.0, 360.0, 0.1, 1.0);
    if (cor.shown) kit.Form_Put_Radio(cor.shown);
    if (nor.shown) kit.Form_Put_Radio(nor.shown);
    // Sent0, then the polarisation, the monochromator's term, muR and the asymmetry limit.
    const Field_Cell& sent0 = Geometry_Cells[0];
    const Field_Cell& rpolarz = Geometry_Cells[1];
    const std::span<const Field_Cell> corrections = std::span(Geometry_Cells).subspan(2);
    auto put = [&](const Field_Cell& c) { fields.Put(c.id, Cell_Real(job, pattern, p, c), Bound_Format(c)); };
    auto get = [&](const Field_Cell& c, Korvel::Pattern_Entry& n) {
        return fields.Get(c.id, Cell_Real(job, pattern, p, c), Cell_Real(job, pattern, n, c));
    };
    if (uni == 0) put(sent0);
    else on(sent0.id, false);
    const char* const Polarisation = "Polarisation factor (Synchroton):";
    if (cry != 0) {
        for (int id : {1095, 1096, 1036, 1037}) on(id, false);
    } else {
        // One field serves two quantities: for Ilo 2 the mosaic fraction under the label the page
        // was built with, for Ilo 3 the polarisation factor under a new label. Other geometries
        // have neither, so it is disabled.
        if (p.Ilo == 2) put(rpolarz);
        else if (p.Ilo == 3) kit.Form_Put_Text(1184, Polarisation), put(Synchrotron_Polarisation_Cell);
        else on(rpolarz.id, false);
        for (const Field_Cell& c : corrections) put(c);
    }
    // The absorption combo is for patterns not in 2Theta, and OK reads it on the same test.
    if (uni != 0) kit.Form_Put_Option(1109, Option_Of(Iabscor_Values, p.Iabscor));
    else on(1109, false);

    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        const int id = m.value2;
        if (m.form == Irf_Page && m.value1 == m.value2) {
            int v = 0;
            if (Value_Of(Res_Radios, id, v)) {
                res.picked = true;
                // Kind 0 is "None"; any other kind needs a file, so the name and Browse are opened
                // together.
                on(1185, v != 0), on(1105, v != 0);
            }
        } else if (m.form == Corrections_Page && m.value1 == m.value2) {
            int v = 0;
            if (Value_Of(Cor_Radios, id, v)) cor.picked = true;
            if (Value_Of(Nor_Radios, id, v)) nor.picked = true;
        } else if (m.form == Geometry && id == 1114 && cry == 0) {
            // The geometry is set at once, as the label it gives.
            const int option = kit.Form_Get_Option(1114);
            // This writes to p itself and does not wait for OK. The copy made in the OK handler
            // therefore already carries it.
            if (option >= 1) p.Ilo = Ilo_Values[std::size_t(option - 1)];
            kit.Form_Select(Corrections_Page);
            kit.Form_Put_Text(1184, option == 5 ? Polarisation : "Fraction of mosaic-crystal(transmission):");
            e.st.modified = true;
        }
    };
    h.button = [&](int b) {
        if (b != 1105) return;
        const File_Choice c = kit.Select_Open_File({"Korvel Input Files", "Instrumental Resolution File|*.irf|", "", ""});
        if (!c.confirmed) return;
        const std::string chosen = With_Extension(c.path, ".irf");
        kit.Form_Select(Irf_Page);
        kit.Form_Put_Text(1185, chosen);
    };
    h.ok = [&] {
        kit.Form_Read_Failed();
        Korvel::Pattern_Entry n = p;
        const int option = kit.Form_Get_Option(1114);
        // Needed although the field handler sets Ilo too, because that handler leaves the combo
        // alone when cry is not 0.
        if (option >= 1) n.Ilo = Ilo_Values[std::size_t(option - 1)];
        kit.Form_Select(Irf_Page);
        int v = 0;
        const int r = kit.Form_Get_Radio(1108);
        if ((res.shown || res.picked) && Value_Of(Res_Radios, r, v)) n.Res = v;
        // With Res 0 this copy goes back unchanged, so the stored file name outlives a switch to
        // "None".
        std::string name = irf_name;
        if (n.Res != 0) {
            name = LTCX_Files::Beside_Job(job.shell.CODEFIL[0], std::string(LTCX_Text::Trimmed(kit.Form_Get_Text(1185))));
            // An empty name stops here, before p or irf_name has been written.
            if (name.empty()) {
                MW::Show_Error_Message(kit, e.boxes, "Filename for IRF is neccessary");
                return false;
            }
        }
        kit.Form_Select(Corrections_Page);
        if ((cor.shown || cor.picked) && Value_Of(Cor_Radios, kit.Form_Get_Radio(1291), v)) n.Cor = v;
        if ((nor.shown || nor.picked) && Value_Of(Nor_Radios, kit.Form_Get_Radio(1110), v)) n.Nor = v;
        bool ok = true;
        if (uni == 0) ok = get(sent0, n) && ok;
        if (cry == 0) {
            if (kit.Form_Get_Field_State(rpolarz.id) == Field_State::Enabled) ok = get(rpolarz, n) && ok;
            for (const Field_Cell& c : corrections) ok = get(c, n) && ok;
        }
        if (uni != 0) {
            const int a = kit.Form_Get_Option(1109);
            if (a >= 1 && a <= int(Iabscor_Values.size())) n.Iabscor = Iabscor_Values[std::size_t(a - 1)];
        }
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some fields are undefined"));
            return false;
        }
        // The entry and the name have to be in the job before READ_IRF, which is given only the
        // job and the pattern number.
        p = n;
        irf_name = name;
        e.st.modified = true;
        if (n.Res != 0 && e.st.new_file) {
            // A new job takes the instrument's widths from the file at once.
            Korvel::READ_IRF(job, pattern);
            // The error is shown and then cleared, so that a later check of the run does not meet
            // it again. The dialog still closes, with the choices stored.
            if (Korvel::Run_Failed(job)) {
                MW::Show_Error_Message(kit, e.boxes, Korvel::Run_Error_Text(job));
                Korvel::Clear_Run_Error(job);
            }
            // Goes through all phases of the job but clears the values for this pattern alone.
            for (int ph = 1; ph <= Korvel::Job_Phase_Count(job); ++ph) Zero_Irf_Params(job, ph, pattern);
        }
        return true;
    };
    Run_Dialog_Frame(e, Geometry, "dialog_patgeometry.htm", h);
}

}  // namespace Tabrell
