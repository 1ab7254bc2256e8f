// The recording of 3D views and of waits with a time-out.
#include <string>

#include "math/error_state.hpp"
#include "ui/raster.hpp"
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

// An image, when one is set, goes before the window. If that image is not found, the window is not
// tried instead and the call ends with no target.
View_Result Recording_Kit::Draw_Model_View(List_Id list, const View_3D& view) {
    Pixel_Size size;
    View_Pixels* out = nullptr;
    if (view_image_ != 0) {
        auto it = images_.find(view_image_);
        if (it != images_.end()) size = it->second, out = &image_views[view_image_];
    } else if (auto it = windows_.find(view_window_); it != windows_.end()) {
        size = it->second.size, out = &window_views[view_window_];
    }
    if (out == nullptr || size.width <= 0 || size.height <= 0) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Draw_Model_View: no target selected");
        Record("Draw_Model_View(" + std::to_string(list) + ") -> no target");
        return {};
    }
    out->width = size.width, out->height = size.height;
    // resize must come before the Raster, which keeps a raw pointer to the pixels. It does not
    // clear pixels already there. The factors are widened first, so the product is not formed in
    // int.
    out->pixels.resize(std::size_t(size.width) * std::size_t(size.height));
    Raster r{out->pixels.data(), size.width, size.height, size.width};
    last_view = Render_Model(model_, list, view, r, view_scratch_);
    Record("Draw_Model_View(" + std::to_string(list) + ", viewport " + std::to_string(view.viewport_x) + " " +
           std::to_string(view.viewport_y) + " " + std::to_string(view.viewport_width) + " " +
           std::to_string(view.viewport_height) + ", box " + Record_Number(view.right) + ") -> " +
           std::to_string(last_view.primitives) + " primitives, " + std::to_string(last_view.spheres) +
           " spheres, " + std::to_string(last_view.triangles) + " triangles, " +
           std::to_string(last_view.lines) + " lines");
    return last_view;
}

// Does not measure time: only a time-out marker at the very front of the queue ends the wait with
// nothing, and timeout_ms is just recorded. Anything else, an empty queue included, goes to
// Wait_Message.
std::optional<Message> Recording_Kit::Wait_Message_For(int timeout_ms) {
    if (!messages.empty() && messages.front().window == Time_Out_Window) {
        // Popped before on_time_out runs, so the callback finds the queue without the marker and a
        // marker is used only once.
        messages.pop_front();
        Record("Wait_Message_For(" + std::to_string(timeout_ms) + ") -> none");
        if (on_time_out) on_time_out();
        return std::nullopt;
    }
    return Wait_Message();
}

}  // namespace LTCX_UI
