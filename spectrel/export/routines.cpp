// The writers and their questions by the names the commands call them.
#include "spectrel/export/export.hpp"
#include "spectrel/export/plot_group.hpp"

namespace Spectrel {

void Install_Export_Routines(Session& s) {
    // The argument is the question's title, built by the reader.
    s.routines["dialog_box_cps"] = [](Session& ss, std::string_view title) { dialog_box_cps(ss, title); };
    s.routines["lecture_fichier_sgf"] = [](Session& ss, std::string_view mode) { lecture_fichier_sgf(ss, mode); };
    s.routines["save_as_sgf"] = [](Session& ss, std::string_view mode) { save_as_sgf(ss, mode); };
}

}  // namespace Spectrel
