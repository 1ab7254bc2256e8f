// The crystal tools in the table of routines by name.
#include "math/fixed_text.hpp"
#include "spectrel/crystal/crystal.hpp"

namespace Spectrel {

void Install_Crystal_Routines(Session& s) {
    auto& r = s.routines;
    r["hkl_generation"] = [](Session& ss, std::string_view) { hkl_generation(ss); };
    r["get_spg_info"] = [](Session& ss, std::string_view code) { get_spg_info(ss, code); };
    r["molecular_weight"] = [](Session& ss, std::string_view) { molecular_weight(ss); };
    r["uc_volume"] = [](Session& ss, std::string_view) { uc_volume(ss); };
    // "ITEM path": the item, one blank and the control file.
    r["read_kvc_file"] = [](Session& ss, std::string_view arg) {
        const std::size_t cut = arg.find(' ');
        if (cut == std::string_view::npos) return;
        read_kvc_file(ss, std::string(arg.substr(cut + 1)), arg.substr(0, cut));
    };
}

}  // namespace Spectrel
