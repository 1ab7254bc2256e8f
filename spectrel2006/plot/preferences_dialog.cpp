// The preferences dialog: one tabbed form whose pages edit the current
// preferences. Colours and list choices go to a working copy first; texts,
// sizes and check boxes stay in the controls; Apply takes both into the
// current preferences, the save buttons write only what was applied.
#include <algorithm>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "spectrel2006/spectrel2006.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_Text::Fixed_Text;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
namespace fs = std::filesystem;

constexpr int Dialog = 115, Tab = 1075;

long Rgb(int r, int g, int b) { return r + 256L * g + 65536L * b; }

// Colour buttons, their labels and the working-copy value each edits.
struct Colour_Button {
    int page, button, label;
    long Preferences::* value;
};
const Colour_Button Colour_Buttons[] = {
    {111, 1059, 1057, &Preferences::Graph_Back_Colour}, {111, 1060, 1058, &Preferences::Graph_Fore_Colour},
    {112, 1074, 1073, &Preferences::Graph3D_Background}, {113, 1071, 1069, &Preferences::QV_Back_Colour},
    {113, 1072, 1070, &Preferences::QV_Fore_Colour}};

// The environment page's texts: field, the setting, its length, the
// chooser's button and title (folder chooser for the suite folder).
struct Program_Field {
    int field, button;
    std::string Config::* value;
    std::size_t length;
    const char* title;
};
const Program_Field Program_Fields[] = {
    {1232, 1237, &Config::Suite_Folder, 512, "Select Korvel Directory"},
    {1563, 1564, &Config::Korvel_Exe, 30, "Select Korvel Executable file"},
    {1233, 1238, &Config::Text_Editor, 200, "Select text editor program"},
    {1234, 1239, &Config::Web_Browser, 200, "Select web navigator program"},
    {1387, 1388, &Config::PDF_Reader, 200, "Select PDF reader program"},
    {1389, 1390, &Config::CIF_Viewer, 200, "Select CIF viewer program"},
    {1391, 1392, &Config::PS_Viewer, 200, "Select PS viewer program"},
    {1645, 1646, &Config::Compression_Program, 200, "Select Compression program"},
    {1576, 0, &Config::Console_Prefix, 30, nullptr}};

// "Palette A": the first g custom colours for a number of levels g.
std::vector<long> Palette_A(int g) {
    const std::vector<long> p4 = {Rgb(255, 255, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 0, 0)};
    const std::vector<long> p8 = {Rgb(255, 255, 192), Rgb(255, 255, 0), Rgb(192, 255, 0), Rgb(0, 255, 0),
                                  Rgb(0, 128, 128),   Rgb(0, 0, 255),   Rgb(128, 0, 128), Rgb(255, 0, 0)};
    const std::vector<long> p12 = {Rgb(255, 255, 255), Rgb(255, 255, 162), Rgb(255, 255, 0), Rgb(212, 255, 0),
                                   Rgb(150, 255, 0),   Rgb(0, 255, 0),     Rgb(0, 192, 64),  Rgb(0, 128, 128),
                                   Rgb(0, 0, 255),     Rgb(64, 0, 192),    Rgb(128, 0, 128), Rgb(255, 0, 0)};
    std::vector<long> p16(p12.begin(), p12.begin() + 8);
    for (long c : {Rgb(200, 193, 255), Rgb(0, 169, 255), Rgb(0, 0, 255), Rgb(100, 0, 115), Rgb(170, 0, 153),
                   Rgb(255, 0, 137), Rgb(100, 0, 115), Rgb(255, 0, 0)})
        p16.push_back(c);
    std::vector<long> p20 = p16;
    for (long c : {Rgb(170, 0, 153), Rgb(255, 0, 137), Rgb(100, 0, 115), Rgb(255, 0, 0)}) p20.push_back(c);
    return g <= 4 ? p4 : g <= 8 ? p8 : g <= 12 ? p12 : g <= 16 ? p16 : p20;
}

Form_Template Page(int id, std::string caption) {
    Form_Template t;
    t.id = id;
    t.caption = std::move(caption);
    t.width = 380;
    t.height = 250;
    return t;
}

std::vector<Form_Template> Pages() {
    std::vector<Form_Template> pages;
    Form_Template p111 = Page(111, "Graph 2D");
    p111.controls = {Form_Ctl(1059, Form_Control_Kind::Push_Button, "Color", 5, 5, 40, 12),
                     Form_Ctl(1057, Form_Control_Kind::Label, "Frame background", 50, 7, 80, 10),
                     Form_Ctl(1060, Form_Control_Kind::Push_Button, "Color", 5, 20, 40, 12),
                     Form_Ctl(1058, Form_Control_Kind::Label, "Frame foreground", 50, 22, 80, 10),
                     Form_Ctl(1301, Form_Control_Kind::Edit_Field, "Single", 5, 40, 200, 12),
                     Form_Ctl(1283, Form_Control_Kind::Edit_Field, "Multi", 5, 55, 200, 12)};
    pages.push_back(p111);
    Form_Template p112 = Page(112, "Plot 3D");
    p112.controls = {Form_Ctl(1284, Form_Control_Kind::Edit_Field, "Title", 5, 5, 300, 12),
                     Form_Ctl(1074, Form_Control_Kind::Push_Button, "Change", 5, 25, 40, 12),
                     Form_Ctl(1073, Form_Control_Kind::Label, "Background", 50, 27, 80, 10)};
    pages.push_back(p112);
    Form_Template p113 = Page(113, "Quick view PRF");
    p113.controls = {Form_Ctl(1071, Form_Control_Kind::Push_Button, "Color", 5, 5, 40, 12),
                     Form_Ctl(1069, Form_Control_Kind::Label, "Background", 50, 7, 80, 10),
                     Form_Ctl(1072, Form_Control_Kind::Push_Button, "Color", 5, 20, 40, 12),
                     Form_Ctl(1070, Form_Control_Kind::Label, "Foreground", 50, 22, 80, 10)};
    pages.push_back(p113);
    Form_Template p114 = Page(114, "Plot 3D surface");
    p114.controls = {Form_Ctl(1287, Form_Control_Kind::Edit_Field, "Title", 5, 5, 300, 12),
                     Form_Ctl(1222, Form_Control_Kind::Combo_Box, "Type graph", 5, 25, 200, 60)};
    p114.controls.back().items = {"Graduated contouring, smooth shading", "Uniform colour", "Graduated colour",
                                  "Variable"};
    pages.push_back(p114);
    pages.push_back(Page(116, "Lines and markers"));
    pages.push_back(Page(117, "Profile PRF"));
    Form_Template p118 = Page(118, "Environment");
    int y = 5;
    for (const Program_Field& f : Program_Fields) {
        p118.controls.push_back(Form_Ctl(f.field, Form_Control_Kind::Edit_Field, {}, 5, y, 280, 12));
        if (f.button)
            p118.controls.push_back(Form_Ctl(f.button, Form_Control_Kind::Push_Button,
                                             f.button == 1237 ? "Search..." : "Select...", 290, y, 50, 12));
        y += 15;
    }
    p118.controls.push_back(Form_Ctl(1235, Form_Control_Kind::Check_Box, "Always save context", 5, y, 150, 10));
    p118.controls.push_back(Form_Ctl(1236, Form_Control_Kind::Check_Box, "Use internal text editor", 160, y, 150, 10));
    pages.push_back(p118);
    Form_Template p125 = Page(125, "Plot 2D contour");
    p125.controls = {Form_Ctl(1286, Form_Control_Kind::Edit_Field, "Title", 5, 5, 300, 12),
                     Form_Ctl(1281, Form_Control_Kind::Combo_Box, "Type graph", 5, 20, 200, 60),
                     Form_Ctl(1442, Form_Control_Kind::Combo_Box, "# Levels", 5, 35, 60, 60),
                     Form_Ctl(1484, Form_Control_Kind::Integer_Spin, "Granularity", 80, 35, 40, 12),
                     Form_Ctl(1506, Form_Control_Kind::Push_Button, "Palette A", 130, 35, 50, 12),
                     Form_Ctl(1740, Form_Control_Kind::Check_Box, "Apply Saturation Value", 5, 200, 120, 10),
                     Form_Ctl(1741, Form_Control_Kind::Edit_Field, "Saturation Value (counts)", 130, 200, 60, 12)};
    p125.controls[1].items = {"Line base - fine", "Line base - gross", "Fill base - granulated", "Fill base - smooth",
                              "Fill custom - granulated"};
    p125.controls[2].items = {"4", "8", "12", "16", "20"};
    for (int n = 0; n < 20; ++n) {
        p125.controls.push_back(Form_Ctl(1464 + n, Form_Control_Kind::Push_Button, "C", 5 + 18 * n, 55, 16, 12));
        p125.controls.push_back(Form_Ctl(1444 + n, Form_Control_Kind::Label, {}, 5 + 18 * n, 70, 16, 10));
    }
    pages.push_back(p125);
    return pages;
}

struct Dialog_State {
    Kit& kit;
    S_State& s;
    Preferences work;  // the working copy

    void Labels() {
        for (const Colour_Button& b : Colour_Buttons) {
            kit.Form_Select(b.page);
            kit.Form_Text_Colour(b.label, LTCX_UI::Colour_From_RGB(work.*b.value));
        }
        Custom_Scale();
        kit.Form_Select(Dialog);
    }
    // The custom colours of the contour page follow its number of levels.
    void Custom_Scale() {
        kit.Form_Select(125);
        const int levels = work.Contour_Levels;
        for (int n = 1; n <= 20; ++n) {
            const bool on = n <= 4 || levels >= 4 * ((n - 1) / 4 + 1);
            kit.Form_Field_State(1463 + n, on ? LTCX_UI::Field_State::Enabled : LTCX_UI::Field_State::Disabled);
            const long c = on ? work.Contour_Palette[std::size_t(n - 1)] : Rgb(192, 192, 192);
            kit.Form_Text_Colour(1443 + n, LTCX_UI::Colour_From_RGB(c));
        }
    }
    // Every page from the current preferences; the working copy anew.
    void Fill() {
        Preferences& p = s.prefs;
        // The number of levels is a multiple of 4 from 4 to 20; the
        // granularity 3 to 50; stored values outside are forced in.
        p.Contour_Levels = std::clamp(p.Contour_Levels, 4, 20) / 4 * 4;
        p.Contour_Granularity = std::clamp(p.Contour_Granularity, 3, 50);
        work = p;
        const Config& c = s.config;
        kit.Form_Select(111);
        kit.Form_Put_Text(1301, p.Graph2D_Single_Title);
        kit.Form_Put_Text(1283, p.Graph2D_Title);
        kit.Form_Select(112);
        kit.Form_Put_Text(1284, p.Graph3D_Title);
        kit.Form_Select(114);
        kit.Form_Put_Text(1287, p.Surface_Title);
        kit.Form_Put_Option(1222, std::clamp(p.Surface_Type, 1, 4));
        kit.Form_Select(118);
        for (const Program_Field& f : Program_Fields) kit.Form_Put_Text(f.field, c.*f.value);
        kit.Form_Put_Check(1235, p.Always_Save_Context);
        kit.Form_Put_Check(1236, p.Use_Internal_Editor);
        Editor_State();
        kit.Form_Select(125);
        kit.Form_Put_Text(1286, p.Contour_Title);
        kit.Form_Put_Option(1281, std::clamp(p.Contour_Type, 1, 5));
        kit.Form_Put_Option(1442, p.Contour_Levels / 4);
        kit.Form_Integer_Range(1484, 3, 50);
        kit.Form_Put_Integer(1484, p.Contour_Granularity);
        if (p.Contour_Saturation) {
            kit.Form_Put_Check(1740, true);
            kit.Form_Put_Real(1741, p.Contour_Saturation_Value, "(F9.1)");
        }
        Labels();
    }
    void Editor_State() {
        kit.Form_Select(118);
        const auto st = s.prefs.Use_Internal_Editor ? LTCX_UI::Field_State::Disabled : LTCX_UI::Field_State::Enabled;
        kit.Form_Field_State(1233, st);
        kit.Form_Field_State(1238, st);
    }
    void Apply() {
        Preferences& p = s.prefs;
        kit.Form_Select(111);
        p.Graph2D_Single_Title = Fixed_Text(kit.Form_Get_Text(1301), 50);
        p.Graph2D_Title = Fixed_Text(kit.Form_Get_Text(1283), 50);
        p.Graph_Back_Colour = work.Graph_Back_Colour;
        p.Graph_Fore_Colour = work.Graph_Fore_Colour;
        p.QV_Back_Colour = work.QV_Back_Colour;
        p.QV_Fore_Colour = work.QV_Fore_Colour;
        kit.Form_Select(112);
        p.Graph3D_Title = Fixed_Text(kit.Form_Get_Text(1284), 150);
        p.Graph3D_Background = work.Graph3D_Background;
        Apply_Contour();
        kit.Form_Select(114);
        p.Surface_Title = Fixed_Text(kit.Form_Get_Text(1287), 150);
        p.Surface_Type = work.Surface_Type;
        kit.Form_Select(118);
        for (const Program_Field& f : Program_Fields) s.config.*f.value = Fixed_Text(kit.Form_Get_Text(f.field), f.length);
        kit.Form_Select(Dialog);
        if (s.plot.Plot_Mode != "graph_2dcontour") Plot_Graph(kit, s);
        kit.Form_Select(Dialog);
    }
    void Apply_Contour() {
        Preferences& p = s.prefs;
        kit.Form_Select(125);
        std::string title = Trim_Right(kit.Form_Get_Text(1286));
        const std::string mark = "(Saturation:";
        const std::size_t at = title.find(mark);
        if (kit.Form_Get_Check(1740)) {
            double v = 0;
            if (kit.Form_Get_Real(1741, v)) p.Contour_Saturation_Value = v;
            kit.Form_Read_Failed();
            p.Contour_Saturation = true;
            const std::string value = LTCX_Format::Fmt_F(p.Contour_Saturation_Value, 9, 1) + " )";
            title = at != std::string::npos ? title.substr(0, at + mark.size()) + value : title + " " + mark + value;
        } else {
            p.Contour_Saturation = false;
            if (at != std::string::npos) title = Trim_Right(title.substr(0, at));
        }
        p.Contour_Title = Fixed_Text(title, 180);
        kit.Form_Put_Text(1286, p.Contour_Title);
        p.Contour_Colours = work.Contour_Colours;
        p.Contour_Type = work.Contour_Type;
        p.Contour_Levels = work.Contour_Levels;
        p.Contour_Palette = work.Contour_Palette;
        int g = p.Contour_Granularity;
        if (kit.Form_Get_Integer(1484, g)) p.Contour_Granularity = std::clamp(g, 3, 50);
        kit.Form_Read_Failed();
    }
    void Save(std::string_view place) {
        int ierr = 0;
        std::string message;
        Write_Preferences(s, ierr, message, place);
        if (ierr != 0)
            LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Trouble saving preferences! Check file!");
    }
    void Load_Local() {
        // The file of the current folder, whatever the system.
        std::error_code here_ec;
        const std::string path = fs::current_path(here_ec).string() + s.config.Sep + s.config.Pref_File;
        LTCX_UI::Message_Box box;
        box.caption = "Loading preferences file";
        box.icon = LTCX_UI::Icon::Stop;
        std::error_code ec;
        if (!fs::exists(LTCX_Files::To_Path(path), ec)) {
            box.text = "ERROR: Local preferences file not found";
            kit.Show_Message_Box(box);
            return;
        }
        int ierr = 0;
        std::string message;
        Read_Preferences(s, path, ierr, message, true);
        if (ierr != 0) {
            box.text = "ERROR: Reading local preferences file.\r" + Trim(message) + " The preferences default will be restore";
            kit.Show_Message_Box(box);
            Set_Default_Preferences(s.prefs);
        }
        Fill();
        Plot_Graph(kit, s);
        kit.Form_Select(Dialog);
    }
    bool Colour(int button) {
        for (const Colour_Button& b : Colour_Buttons) {
            if (b.button != button) continue;
            const LTCX_UI::Colour_Choice c = kit.Choose_Colour(LTCX_UI::Colour_From_RGB(work.*b.value));
            if (c.confirmed) work.*b.value = Rgb(c.colour.red, c.colour.green, c.colour.blue);
            Labels();
            return true;
        }
        if (button >= 1464 && button <= 1483) {
            long& v = work.Contour_Palette[std::size_t(button - 1464)];
            const LTCX_UI::Colour_Choice c = kit.Choose_Colour(LTCX_UI::Colour_From_RGB(v));
            if (c.confirmed) v = Rgb(c.colour.red, c.colour.green, c.colour.blue);
            Labels();
            return true;
        }
        return false;
    }
    void Choose_Program(const Program_Field& f) {
        LTCX_UI::File_Request r;
        r.title = f.title;
        const std::string start = (s.config.*f.value).substr(0, 180);
        LTCX_UI::File_Choice c;
        if (f.button == 1237) {
            r.folder = start;
            c = kit.Select_Folder(r);
        } else {
            r.filter = f.button == 1564 ? "Input executable Korvel File |*.exe|" : "Programs files|*.exe;*|";
            r.initial_name = start;
            c = kit.Select_Open_File(r);
        }
        if (!c.confirmed) return;
        s.config.*f.value = Fixed_Text(c.path, f.length);
        kit.Form_Select(118);
        kit.Form_Put_Text(f.field, s.config.*f.value);
    }
    void Field_Changed(const Form_Message& m) {
        kit.Form_Select(m.form);
        if (m.form == 125 && m.value1 == 1442) {
            work.Contour_Levels = 4 * std::clamp(kit.Form_Get_Option(1442), 1, 5);
            Labels();
        } else if (m.form == 125 && m.value1 == 1281) {
            work.Contour_Type = std::clamp(kit.Form_Get_Option(1281), 1, 5);
        } else if (m.form == 114 && m.value1 == 1222) {
            work.Surface_Type = std::clamp(kit.Form_Get_Option(1222), 1, 4);
        } else if (m.form == 118 && (m.value1 == 1235 || m.value1 == 1236)) {
            s.prefs.Always_Save_Context = kit.Form_Get_Check(1235);
            s.prefs.Use_Internal_Editor = kit.Form_Get_Check(1236);
            Editor_State();
        }
        kit.Form_Select(Dialog);
    }
};

int First_Page(const S_State& s) {
    const std::string& m = s.plot.Plot_Mode;
    if (s.plot.QuickView_Open) return 113;
    if (m == "none") return 118;
    if (m == "single" || m == "multi" || m == "multi_log") return s.store.ProfilePRFactive > 0 ? 117 : 111;
    if (m == "graph2dcontour" || m == "graph_2dcontour" || m == "graph2dcontour_log") return 125;
    if (m == "graph3d") return 112;
    if (m == "graph3dsurf") return 114;
    return 111;
}

}  // namespace

void Preferences_Dialog(Kit& kit, S_State& s) {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Preferences";
    t.width = 400;
    t.height = 300;
    Form_Control tab = Form_Ctl(Tab, Form_Control_Kind::Tab_Control, {}, 5, 5, 390, 260);
    tab.pages = {111, 112, 113, 114, 116, 117, 118, 125};
    t.controls = {tab,
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "Apply", 5, 275, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Exit", 60, 275, 50, 14),
                  Form_Ctl(1076, Form_Control_Kind::Push_Button, "Save global preferences", 115, 275, 100, 14),
                  Form_Ctl(1321, Form_Control_Kind::Push_Button, "Save local pref.", 220, 275, 80, 14),
                  Form_Ctl(1393, Form_Control_Kind::Push_Button, "Load local pref.", 305, 275, 80, 14)};
    kit.Form_Load(t, Pages());
    Dialog_State d{kit, s, s.prefs};
    d.Fill();
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    const std::string& m = s.plot.Plot_Mode;
    if (m.rfind("graph", 0) == 0) {
        kit.Form_Tab_Page_Enabled(Tab, 116, false);
        kit.Form_Tab_Page_Enabled(Tab, 117, false);
    }
    kit.Form_Tab_Page(Tab, First_Page(s));
    kit.Form_Report_Changes(true, false);
    for (;;) {
        const Form_Message msg = kit.Wait_Form_Message();
        kit.Form_Select(Dialog);
        if (msg.kind == Form_Message_Kind::Expose) {
            d.Labels();
            Plot_Refresh(kit, s);
            kit.Form_Select(Dialog);
            continue;
        }
        if (msg.kind == Form_Message_Kind::Close_Request) break;
        if (msg.kind == Form_Message_Kind::Field_Changed) {
            d.Field_Changed(msg);
            continue;
        }
        if (msg.kind != Form_Message_Kind::Push_Button) continue;
        const int b = msg.value1;
        if (msg.form == Dialog && b == 2) break;
        if (msg.form == Dialog && b == 1) d.Apply();
        else if (msg.form == Dialog && b == 1076) d.Save("global");
        else if (msg.form == Dialog && b == 1321) d.Save("local");
        else if (msg.form == Dialog && b == 1393) d.Load_Local();
        else if (d.Colour(b)) {
        } else if (msg.form == 125 && b == 1506) {
            const std::vector<long> pal = Palette_A(d.work.Contour_Levels);
            for (int n = 0; n < d.work.Contour_Levels && n < int(pal.size()); ++n) d.work.Contour_Palette[std::size_t(n)] = pal[std::size_t(n)];
            d.Labels();
        } else {
            for (const Program_Field& f : Program_Fields)
                if (f.button == b && f.button != 0) d.Choose_Program(f);
        }
        kit.Form_Select(Dialog);
    }
    kit.Form_Select(Dialog);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
}

}  // namespace Spectrel2006
