// The routines built so far, by the names the commands call them.
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

Session::Session(LTCX_UI::Kit& k) : kit(k) { Install_Built_Routines(*this); }

void Install_Built_Routines(Session& s) {
    auto plain = [&s](const char* name, void (*f)(Session&)) {
        s.routines[name] = [f](Session& ss, std::string_view) { f(ss); };
    };
    plain("lecture_fichier", lecture_fichier);
    plain("lecture_fichier_format1", lecture_fichier_format1);
    plain("definition_legendes", definition_legendes);
    plain("numfetch_file_features", numfetch_file_features);
    plain("info_erroneous_format", info_erroneous_format);
    s.routines["create_reading_data_box"] = [](Session& ss, std::string_view kind) { create_reading_data_box(ss, kind); };
}

}  // namespace Spectrel
