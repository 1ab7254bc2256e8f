// The plot values the dialogs set and the redraw reads: the plot's own state.
#pragma once

#include <memory>
#include <string>

#include "spectrel/spectrel.hpp"

#include "spectrel/rendering/plot_state.hpp"
namespace Spectrel {
using Plot_Values = Plot_State;
inline Plot_Values& Plot_Of(Session& s) { return s.plot; }
}  // namespace Spectrel

namespace Spectrel {
// What only the dialogs keep: the Auto boxes of the zoom limits, the
// ticks' second row interval, the comments of a reflection list, the kind
// of the last GSAS file.
struct Dialog_Values {
    bool auto_Xmin = false, auto_Xmax = false, auto_Ymin = false, auto_Ymax = false;
    bool reflexions_comments = false;
    int p1_title = 0;  // 1 t.o.f., 2 energy: the p1 dialog's last title
    int smoothing_iterations = 3, fourier_points = 0;
    int nb_sections_plotted = 0, current_section = 1;
    double lambda_1 = 0, lambda_2 = 0;
    bool multiply_one_file = false;  // the current data's two wavelengths
    int regions_built = -1;  // items of the excluded-regions table when it was built
};
inline Dialog_Values& Dialog_Values_Of(Session& s) {
    auto& slot = s.dialog_tables["dialog values"];
    if (!slot) slot = std::make_shared<Dialog_Values>();
    return *static_cast<Dialog_Values*>(slot.get());
}
}  // namespace Spectrel
