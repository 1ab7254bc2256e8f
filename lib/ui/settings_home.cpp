/*
 * Takes the settings folder from HOME and reads settings files through LTCX_Files, handing back
 * the text or none. The reason for a refusal goes to standard error here, so a caller has only to
 * fall back on its built-in settings.
 */
#include "ui/settings_home.hpp"

#include "math/files.hpp"

#include <cstdio>
#include <cstdlib>

namespace LTCX_UI {

std::optional<std::string> Settings_Home(const char* home) {
    if (!home) return std::nullopt;
    const std::string h = home;
    // From the root (a drive's root on Windows): never the current folder.
    const bool rooted = (!h.empty() && (h[0] == '/' || h[0] == '\\')) ||
                        (h.size() > 2 && h[1] == ':' && (h[2] == '/' || h[2] == '\\'));
    // "/home/u" and "C:/u" pass; "", "." and "C:u" do not, the last being relative to the current
    // folder of its drive.
    if (!rooted) return std::nullopt;
    return h;
}

std::optional<std::string> Settings_Home() { return Settings_Home(std::getenv("HOME")); }

std::string No_Home_Note(std::string_view program) {
    return std::string(program) +
           ": HOME is not set (or not a folder from the root): the built-in settings are used and none are saved";
}

void Tell_No_Home(std::string_view program) {
    std::fprintf(stderr, "%s\n", No_Home_Note(program).c_str());
    std::fflush(stderr);
}

std::optional<std::string> Settings_Text(std::string_view program, const std::filesystem::path& file) {
    // An absolute name counts as not shared, so a caller that knows its folder to be shared must
    // pass `shared` itself.
    return Settings_Text(program, file, !file.is_absolute());
}

std::optional<std::string> Settings_Text(std::string_view program, const std::filesystem::path& file, bool shared) {
    if (file.empty()) return std::nullopt;
    LTCX_Files::Settings_Check found = LTCX_Files::Read_Settings_File(file, shared);
    if (found.verdict == LTCX_Files::Settings_Verdict::read) return std::move(found.text);
    // No text and no message is a quiet none.
    if (!found.message.empty()) {
        std::fprintf(stderr, "%s: %s\n", std::string(program).c_str(), found.message.c_str());
        std::fflush(stderr);
    }
    return std::nullopt;
}

}  // namespace LTCX_UI
