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

void Hard_Copy(Jorren_State& s, const std::string& path) {
    Draw_Map(s);
    if (!s.plot.bitmap || !s.kit.Save_Hard_Copy(s.plot.bitmap, path))
        Show_Error_Message(s, "The picture cannot be written to " + path);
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
