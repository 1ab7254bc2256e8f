// The writers and their questions by the names the commands call them.
#include "spectrel/export/export.hpp"

namespace Spectrel {

void Install_Export_Routines(Session& s) {
    // The argument is the question's title, built by the reader.
    s.routines["dialog_box_cps"] = [](Session& ss, std::string_view title) { dialog_box_cps(ss, title); };
}

}  // namespace Spectrel
