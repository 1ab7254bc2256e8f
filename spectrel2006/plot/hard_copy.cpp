// Printing and graphics export of the current plot: the picture drawn again
// by Plot_Graph onto a vector page (PDF standing in for the printer, SVG,
// PostScript) or into the plot's off-screen image (PNG, BMP), with the
// program's footer. Every file goes through Output_File (the kits') and an
// existing one is replaced only when the user says Yes.
#include <filesystem>

#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/io/io.hpp"
#include "spectrel2006/plot/plot.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "ui/page_kit.hpp"
#include "ui/saves.hpp"

namespace Spectrel2006 {

namespace {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

// The formats of the export dialog by radio button; those this platform
// cannot write stay greyed.
struct Export_Format {
    int control;
    const char* text;
    bool written;
};
constexpr Export_Format Export_Formats[] = {
    {1020, "PostScript (PS)", true},         {1021, "Scalable Vector Graphics (SVG)", true},
    {1022, "BMP, PCX or PNG", true},         {1023, "Autocad (DXF)", false},
    {1024, "Computer Graphics Metafile (CGM)", false}, {1285, "Windows Metafile (XMF, EMF)", false}};

}  // namespace

bool Hard_Copy_To(Kit& kit, S_State& s, const std::string& path) {
    Plot_State& p = s.plot;
    bool ok = false;
    if (!LTCX_UI::Hard_Copy_Kind(path).empty()) {
        // The page takes the window's size, so a point of the page is a pixel
        // of the picture; the plot's own image stays the screen's.
        LTCX_UI::Page_Kit page(kit.Window_Size(LTCX_UI::Main_Window));
        const LTCX_UI::Image_Id screen = p.Plot_Bitmap;
        const LTCX_UI::Pixel_Size screen_size = p.Plot_Bitmap_Size;
        p.Plot_Bitmap = 0;
        p.Plot_Bitmap_Size = {};
        Plot_Graph(page, s);
        Draw_Program_Banner(page, s);
        p.Plot_Bitmap = screen;
        p.Plot_Bitmap_Size = screen_size;
        ok = page.Save_Page(path);
    } else if (!LTCX_UI::Image_File_Kind(path).empty()) {
        Plot_Graph(kit, s);
        if (p.Plot_Bitmap) {
            kit.Select_Image(p.Plot_Bitmap);
            Draw_Program_Banner(kit, s);
            ok = kit.Save_Image(p.Plot_Bitmap, path);
            Plot_Graph(kit, s);  // the window without the footer again
        }
    } else {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages,
                                                 " => This kind of graphics file cannot be written: " + path);
        return false;
    }
    if (!ok)
        LTCX_Message_Windows::Show_Error_Message(
            kit, s.messages, " => The picture cannot be written to " + path + ": " + Trim(LTCX_UI::ERR_UI_Mess));
    kit.Select_Window(LTCX_UI::Main_Window);
    return ok;
}

namespace {

// The file name from the hard-copy options (a save selector with the
// proposal, `ext` given to a name without one); empty when cancelled or
// when what stands at the name is not written.
std::string Hard_Copy_Name(Kit& kit, S_State& s, const std::string& proposal, std::string title,
                           std::string filter, const std::string& blank_message, bool& blank,
                           std::string_view ext = {}) {
    LTCX_UI::File_Request r;
    r.title = std::move(title);
    r.filter = std::move(filter);
    r.initial_name = proposal;
    blank = false;
    const std::string caption = r.title;
    return LTCX_UI::Choose_Save_Name(kit, std::move(r), caption, [&](const std::string& path) {
        std::string name = Trim(path);
        if (name.empty()) {
            blank = true;
            LTCX_Message_Windows::Show_Error_Message(kit, s.messages, blank_message);
        } else if (std::filesystem::path(name).extension().empty()) {
            name += ext;
        }
        return name;
    });
}

}  // namespace

void Draw_Program_Banner(Kit& kit, S_State& s) {
    const double W = s.plot.Window_Units_X, H = s.plot.Window_Units_Y;
    kit.Set_Area(0, 0, 1, 1);
    kit.Set_Units(0, 0, W, H);
    kit.Set_Colour(LTCX_UI::Colour{0, 0, 255});
    LTCX_UI::Text_Style style;
    style.family = 1;  // Courier
    const LTCX_UI::Text_Style old = kit.Current_Text_Style();
    kit.Set_Text_Style(style);
    kit.Set_Text_Size(0.006, 0.015);
    const std::string text = Trim(s.config.Prog_Name) + " " + Trim(s.config.Prog_Version);
    // Right-aligned on the lower right corner: the kit writes from the left.
    kit.Text(W - 0.01 * W - kit.Text_Width(text), 0.02 * H, text);
    kit.Set_Text_Style(old);
    kit.Set_Text_Size(0.01, 0.02);
}

void Print_Graph(Kit& kit, S_State& s) {
    const std::string& os = s.config.OS_Tag;
    if (os != "LINU" && os != "MACO" && os != "WIND") {
        LTCX_Message_Windows::Show_Error_Message(kit, s.messages, "Error detecting the Operating System");
        return;
    }
    // No printer here: the page goes to a PDF (or PostScript) file.
    bool blank = false;
    const std::string name = Hard_Copy_Name(kit, s, "filename.ps", "Print", "PostScript|*.ps|PDF|*.pdf|",
                                            "Incorrect Filename", blank);
    if (name.empty()) return;
    if (!May_Replace(kit, name, "Print")) return;
    Hard_Copy_To(kit, s, name);
}

void Export_Graphics(Kit& kit, S_State& s) {
    Form_Template t;
    t.id = 122;
    t.caption = "Select Graphic Format File";
    t.width = 220;
    t.height = 130;
    t.controls.push_back(Form_Ctl(1019, Form_Control_Kind::Group_Box, "Format to export", 5, 5, 210, 95));
    int y = 18;
    for (const Export_Format& f : Export_Formats) {
        t.controls.push_back(Form_Ctl(f.control, Form_Control_Kind::Radio_Button, f.text, 12, y, 195, 11));
        y += 13;
    }
    t.controls.push_back(Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 100, 108, 50, 14));
    t.controls.push_back(Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 160, 108, 50, 14));
    kit.Form_Load(t);
    for (const Export_Format& f : Export_Formats)
        if (!f.written) kit.Form_Field_State(f.control, LTCX_UI::Field_State::Disabled);
    kit.Form_Put_Radio(1020);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    bool confirmed = false;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(122);
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Refresh(kit, s);
            continue;
        }
        if (m.kind == Form_Message_Kind::Push_Button && m.form == 122 && (m.value1 == 1 || m.value1 == 2)) {
            confirmed = m.value1 == 1;
            break;
        }
        if (m.kind == Form_Message_Kind::Close_Request) break;
    }
    kit.Form_Select(122);
    const int chosen = kit.Form_Get_Radio(1020);
    kit.Form_Unload();
    // Only OK exports, and only a format this platform writes.
    if (!confirmed) return;
    const Export_Format* format = nullptr;
    for (const Export_Format& f : Export_Formats)
        if (f.control == chosen && f.written) format = &f;
    if (!format) return;
    const std::string ext = chosen == 1020 ? ".ps" : chosen == 1021 ? ".svg" : ".png";
    bool blank = false;
    std::string name = Hard_Copy_Name(kit, s, "filename" + ext, "Exporting Graphics",
                                      std::string("Saving Graphics|*") + ext + "|", "Incorrect Filename ", blank, ext);
    if (name.empty()) return;
    if (!May_Replace(kit, name, "Exporting Graphics")) return;
    Hard_Copy_To(kit, s, name);
}

}  // namespace Spectrel2006
