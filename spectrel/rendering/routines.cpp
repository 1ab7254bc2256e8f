// The drawing routines in the table of routines by name.
#include "spectrel/mouse/mouse.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

// Fills the session's table so that code holding only a name and a text argument can start a
// drawing routine. Assigning by name means a second call simply overwrites the entries. The scales
// also call "position_y3y4" and "shift_calc" by name; Install_Plot_Services enters those.
void Install_Rendering_Routines(Session& s) {
    using Plain = void (*)(Session&);
    // The first pair is spelled out because it fixes the list's element type for the braced ones;
    // these routines drop the text argument.
    for (const auto& [name, f] :
         {std::pair<const char*, Plain>{"dessin", dessin}, {"plot_patterns", plot_patterns},
          {"start_print", start_print}, {"end_print", end_print},
          {"calcul_extrema", calcul_extrema}, {"calcul_yextrema_range", calcul_yextrema_range},
          {"new_graduations", new_graduations}, {"get_ymin_ymax", get_ymin_ymax}, {"init_grad", init_grad},
          {"font_for_dialog_box", font_for_dialog_box}, {"trace_des_points", trace_des_points},
          {"display_legendes", display_legendes}, {"display_file_name", display_file_name},
          {"display_reflexion_text", display_reflexion_text}, {"display_indices", display_indices}})
        s.routines[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    using With = void (*)(Session&, std::string_view);
    // Here the argument matters: a scale redraws only when it starts with "plot", and a leading
    // '-' reverses the automatic pseudo-3D steps.
    for (const auto& [name, f] : {std::pair<const char*, With>{"linear_y_scale", linear_y_scale},
                                  {"sqrt_y_scale", sqrt_y_scale}, {"log_y_scale", log_y_scale},
                                  {"y_q2_scale", y_q2_scale}, {"plot_3d_options", plot_3d_options}})
        s.routines[name] = [f = f](Session& ss, std::string_view arg) { f(ss, arg); };
    Install_Mouse_Routines(s);
    Install_Text_Routines(s);
}

}  // namespace Spectrel
