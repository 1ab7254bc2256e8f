// The calculations in the table of routines by name.
#include <sstream>

#include "spectrel/calc/calc.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/mouse/mouse_state.hpp"
#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

void Install_Calc_Routines(Session& s) {
    auto& r = s.routines;
    using Plain = void (*)(Session&);
    for (const auto& [name, f] :
         {std::pair<const char*, Plain>{"change_wave_length", change_wave_length}, {"addition", addition},
          {"moyenne", moyenne}, {"data_normalization", data_normalization}, {"calcul_derivative", calcul_derivative},
          {"calcul_smoothing", calcul_smoothing}, {"calcul_fourier_filtering", calcul_fourier_filtering},
          {"calcul_centroide", calcul_centroide}, {"crystallinity_procedure", crystallinity_procedure},
          {"crystallinity_rate", crystallinity_rate}, {"linear_fit", linear_fit},
          {"fit_points_dialog_box", fit_points_dialog_box},
          {"change_x_space_from_x1_to_x2", change_x_space_from_x1_to_x2},
          {"change_x_space_from_x1_to_x2_single_pat", change_x_space_from_x1_to_x2_single_pat}})
        r[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    r["soustraction"] = [](Session& ss, std::string_view mode) { soustraction(ss, mode); };
    r["enter_coef"] = [](Session& ss, std::string_view arg) { enter_coef(ss, Parts::Pattern_Argument(arg)); };
    // The mouse tool hands the two limit indices as "i1 i2".
    r["calcul_integration"] = [](Session& ss, std::string_view arg) {
        std::istringstream in{std::string(arg)};
        int i1 = 0, i2 = 0;
        if (in >> i1 >> i2) calcul_integration(ss, i1, i2);
    };
    // The background picking of the crystallinity command ends in the rate:
    // the picking tool runs as before and its right click then measures.
    if (auto it = r.find("mouse_background"); it != r.end()) {
        Routine picking = it->second;
        it->second = [picking](Session& ss, std::string_view arg) {
            const bool ending = ss.plot.mouse.event.code == Mouse_Right_Click;
            picking(ss, arg);
            if (ending && Calc_Of(ss).crystallinity) crystallinity_rate(ss);
        };
    }
}

}  // namespace Spectrel
