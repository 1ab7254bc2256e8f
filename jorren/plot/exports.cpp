// Exports of the plot window: the view as a PDF page (in place of the
// printer), an SVG page (in place of a Windows metafile, which cannot be
// made here), an Encapsulated PostScript page, and the current layer as
// text. Every file goes through Output_File (the kit's and
// Write_Ascii_Section's).
#include "jorren/jorren.hpp"
#include "math/fixed_text.hpp"

namespace Jorren {

namespace {

// The file name of an export of extension `ext`, or empty when cancelled.
std::string Export_Name(Jorren_State& s, std::string& last, std::string_view ext, std::string title) {
    const std::string code(LTCX_Text::Trimmed(s.map.code_file));
    std::string proposal = !last.empty() ? last : code.empty() ? "jorren." + std::string(ext) : code + "." + std::string(ext);
    const LTCX_UI::File_Choice c = s.kit.Select_Save_File(
        {std::move(title), "Fourier Graphic File|*." + std::string(ext) + "|", proposal, s.map.work_dir});
    if (!c.confirmed) return {};
    last = Replace_Extension(LTCX_Text::Trimmed(c.path), ext, true);
    return last;
}

// The view drawn again into an image of the page's size, so the page's
// layout, texts and lines are those of the page and not the window's
// picture stretched.
void Hard_Copy(Jorren_State& s, const std::string& path) {
    Plot_State& p = s.plot;
    LTCX_UI::Kit& k = s.kit;
    const LTCX_UI::Image_Id screen = p.bitmap, page = k.Create_Image(Hard_Copy_Page);
    bool ok = page != 0 && screen != 0;
    if (ok) {
        p.bitmap = page;
        p.page_size = Hard_Copy_Page;
        if (p.mode == 4) Draw_IsoSurface(s);
        else Draw_Map(s);
        ok = k.Save_Hard_Copy(page, path);
        p.bitmap = screen;
        p.page_size = {};
    }
    if (page) k.Destroy_Image(page);
    if (!ok) Show_Error_Message(s, "The picture cannot be written to " + path);
}

}  // namespace

void Print_View(Jorren_State& s) {
    const std::string path = Export_Name(s, s.plot.export_pdf_name, "pdf", "Print the actual view (PDF file)");
    if (!path.empty()) Hard_Copy(s, path);
}

void Export_WMF(Jorren_State& s) {
    const std::string path =
        Export_Name(s, s.plot.export_wmf_name, "svg", "Graphics File (SVG in place of a Windows metafile)");
    if (!path.empty()) Hard_Copy(s, path);
}

void Export_PS(Jorren_State& s) {
    const std::string path = Export_Name(s, s.plot.export_ps_name, "ps", "Graphics File");
    if (!path.empty()) Hard_Copy(s, path);
}

void Export_ASC(Jorren_State& s) {
    const std::string path = Export_Name(s, s.plot.export_asc_name, "asc", "Graphics File");
    if (path.empty()) return;
    s.map.map_file_name = path;
    Write_Ascii_Section(s);
}

}  // namespace Jorren
