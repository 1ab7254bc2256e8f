// Where an export goes: the name the user chose, asked before an existing
// file is replaced.
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "ui/saves.hpp"

namespace Spectrel {

std::string Add_Extension(std::string path, std::string_view extension) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) path += extension;
    return path;
}

void Split_Name(std::string_view path, std::string& name, std::string& folder) {
    const std::string p(LTCX_Text::Trimmed(path));
    const std::size_t k = p.find_last_of("/\\");
    folder = k == std::string::npos ? std::string() : p.substr(0, k + 1);
    name = k == std::string::npos ? p : p.substr(k + 1);
}

bool Replace_Allowed(Session& s, const std::string& path) {
    // What the user may not write over (another user's file or link, a pipe,
    // a folder, a read-only file) is told, not asked about.
    if (LTCX_UI::Refused_Before_Writing(s.kit, LTCX_Files::To_Path(path), "Spectrel message:")) return false;
    std::error_code ec;
    if (!std::filesystem::exists(LTCX_Files::To_Path(path), ec)) return true;
    LTCX_UI::Message_Box b;
    b.text = path + " already exists. Replace it?";
    b.caption = "Spectrel message:";
    b.buttons = LTCX_UI::Buttons::Yes_No;
    b.icon = LTCX_UI::Icon::Question;
    b.default_button = 2;
    return s.kit.Show_Message_Box(b) == LTCX_UI::Answer::Yes;
}

std::string Ask_Export_Path(Session& s, const std::string& title, const std::string& filter, const std::string& initial,
                            const std::string& folder, std::string_view extension) {
    LTCX_UI::File_Request r;
    r.title = title, r.filter = filter, r.initial_name = initial, r.folder = folder;
    const std::string path = LTCX_UI::Choose_Save_Name(s.kit, r, "Spectrel message:", [&](const std::string& chosen) {
        const std::string_view name = LTCX_Text::Trimmed(chosen);
        return name.empty() ? std::string() : Add_Extension(std::string(name), extension);
    });
    return !path.empty() && Replace_Allowed(s, path) ? path : std::string();
}

}  // namespace Spectrel
