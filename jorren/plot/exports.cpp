// Exports of the plot window: the view as a PDF page (in place of the
// printer), an SVG page (in place of a Windows metafile, which cannot be
// made here), an Encapsulated PostScript page, and the current layer as
// text. Every file goes through Output_File (the kit's and
// Write_Ascii_Section's).
#include "math/files.hpp"
#include "jorren/jorren.hpp"
#include "math/string_utilities.hpp"
#include "math/fixed_text.hpp"
#include "ui/page_kit.hpp"
#include "ui/saves.hpp"

namespace Jorren {

namespace {

// The file name of an export of extension `ext`, or empty when cancelled.
std::string Export_Name(Jorren_State& s, std::string& last, std::string_view ext, std::string title) {
    const std::string code(LTCX_Text::Trimmed(s.map.code_file));
    std::string proposal = !last.empty() ? last : code.empty() ? "jorren." + std::string(ext) : code + "." + std::string(ext);
    // The name chosen up to the first point of its file part ("pic.x.y" gives
    // pic.svg), as the selector's filter shows the extension.
    const std::string name = LTCX_UI::Choose_Save_Name(
        s.kit, {std::move(title), "Fourier Graphic File|*." + std::string(ext) + "|", proposal, s.map.work_dir}, "Jorren",
        [&](const std::string& path) {
            const std::string chosen(LTCX_Text::Trimmed(path));
            const std::string folder = LTCX_String_Utilities::Folder_Of(chosen);
            const std::string file = LTCX_Files::File_Name_Here(chosen);
            return folder + file.substr(0, file.find('.')) + "." + std::string(ext);
        });
    if (!name.empty()) last = name;
    return name;
}

// The view drawn again on a page of vectors of the page's size (texts,
// lines and polygons, not the window's picture), off the screen. The
// document is lent to the page's state for the drawing and taken back.
void Hard_Copy(Jorren_State& s, const std::string& path) {
    if (!s.plot.bitmap) {
        Show_Error_Message(s, "The picture cannot be written to " + path);
        return;
    }
    LTCX_UI::Page_Kit page(Hard_Copy_Page);
    Jorren_State on_page{page};
    on_page.settings = s.settings;
    on_page.map = std::move(s.map);
    on_page.plot = std::move(s.plot);
    const LTCX_UI::Image_Id screen = on_page.plot.bitmap;
    on_page.plot.bitmap = page.Create_Image(Hard_Copy_Page);
    on_page.plot.page_size = Hard_Copy_Page;
    if (on_page.plot.mode == 4) Draw_IsoSurface(on_page);
    else Draw_Map(on_page);
    on_page.plot.bitmap = screen;
    on_page.plot.page_size = {};
    s.map = std::move(on_page.map);
    s.plot = std::move(on_page.plot);
    if (!page.Save_Page(path)) Show_Error_Message(s, "The picture cannot be written to " + path);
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
