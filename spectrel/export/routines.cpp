// The writers and their questions by the names the commands call them.
#include <cstdlib>
#include <string>
#include <utility>

#include "spectrel/export/export.hpp"
#include "spectrel/export/plot_group.hpp"

namespace Spectrel {

// Fills the table that maps command names to functions. Each entry works on the session handed to
// it at the call, not on the s used here, and installing again replaces the entries.
void Install_Export_Routines(Session& s) {
    // The argument is the question's title, built by the reader.
    s.routines["dialog_box_cps"] = [](Session& ss, std::string_view title) { dialog_box_cps(ss, title); };
    // "CMD", "CMD,SUBSTRACT,<factor>" from a command file; blank from the menu.
    s.routines["save_as_xy_file"] = [](Session& ss, std::string_view arg) {
        // For "CMD,SUBSTRACT,0.5" the commas are at 3 and 13, giving mode "CMD", op "SUBSTRACT"
        // and factor 0.5.
        const std::size_t c1 = arg.find(','), c2 = c1 == std::string_view::npos ? c1 : arg.find(',', c1 + 1);
        const std::string_view mode = arg.substr(0, c1);
        // Without the test for a missing comma, npos + 1 would wrap to 0 and the whole argument
        // would become the operation. With one comma the length runs past the end and substr stops
        // at the end.
        const std::string_view op = c1 == std::string_view::npos ? std::string_view() : arg.substr(c1 + 1, c2 - c1 - 1);
        float factor = 1.0f;
        // The copy supplies the closing null that strtof needs. A missing factor stays 1, while
        // text that is no number gives 0.
        if (c2 != std::string_view::npos) factor = std::strtof(std::string(arg.substr(c2 + 1)).c_str(), nullptr);
        save_as_xy_file(ss, mode, op, factor);
    };
    s.routines["save_as_instrm_0_file"] = [](Session& ss, std::string_view mode) { save_as_instrm_0_file(ss, mode); };
    using Plain = void (*)(Session&);
    // The first pair is spelled out to fix the list's element type. The lambda copies the function
    // pointer, since the list is gone once the loop ends.
    for (const auto& [name, f] : {std::pair<const char*, Plain>{"save_background_points", save_background_points},
                                  {"save_selected_points", save_selected_points},
                                  {"save_peak_search_results", save_peak_search_results},
                                  {"save_as_spx", save_as_spx},
                                  {"create_hpgl_file", create_hpgl_file},
                                  {"save_as_multi_file", save_as_multi_file},
                                  {"save_as_xyy_file", save_as_xyy_file},
                                  {"save_as_single_scans", save_as_single_scans},
                                  {"lecture_fichier_spx", lecture_fichier_spx}})
        s.routines[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    s.routines["save_as_sup_file"] = [](Session& ss, std::string_view arg) {
        // Blank or non-numeric text reads as 0 and selects the default: the number of patterns,
        // plus one for a calculated curve, so 2 patterns with a curve give 3.
        const int k = std::atoi(std::string(arg).c_str());
        save_as_sup_file(ss, k > 0 ? k : ss.st.nb_patterns + (ss.st.calc_curve ? 1 : 0));
    };
    s.routines["create_postscript_file"] = [](Session& ss, std::string_view mode) { create_postscript_file(ss, mode); };
    s.routines["create_bmp_file"] = [](Session& ss, std::string_view origin) { create_bmp_file(ss, origin); };
    s.routines["lecture_fichier_sgf"] = [](Session& ss, std::string_view mode) { lecture_fichier_sgf(ss, mode); };
    s.routines["save_as_sgf"] = [](Session& ss, std::string_view mode) { save_as_sgf(ss, mode); };
}

}  // namespace Spectrel
