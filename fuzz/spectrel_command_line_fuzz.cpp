// Spectrel's command line: any words (one a line) are served or refused
// with a message, and every extension gets a format number.
#include <cstdint>
#include <string_view>

#include "fuzz_input.hpp"
#include "spectrel/spectrel.hpp"
#include "ui/recording_kit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Korvel_Fuzz::Input in(data, size);
    const std::vector<std::string> words = in.Lines(4);
    LTCX_UI::Recording_Kit kit;
    Spectrel::Session s(kit);
    Spectrel::init_param(s);
    s.st.skip_exit_message = true;
    for (const std::string& w : words) {
        int format = -12345;
        Spectrel::get_numero_format(s, w, format);
        // An extension is a point in the file's own name past its first
        // character: a folder's point, a hidden file's ".name" and ".." hold none.
        std::string_view name = w;
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (const std::size_t sep = name.find_last_of("/\\"); sep != std::string_view::npos) name.remove_prefix(sep + 1);
        const std::size_t point = name.rfind('.');
        const bool dot = name != ".." && point != std::string_view::npos && point > 0;
        Korvel_Fuzz::Check(dot ? format != -12345 : format == -12345, "format number of a name");
    }
    // Command files named on the line are not run here (they could name
    // any file); the data-file forms are.
    if (!words.empty() && words[0].find(".cmd") == std::string::npos && words[0].find(".CMD") == std::string::npos)
        Spectrel::ligne_commande(s, words);
    return 0;
}
