// What the mouse tools keep between two events: the event being handled,
// the press of a drag, the marks drawn over the plot, the profile file's
// time, the pick menu and the points the mode tools collect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/ui.hpp"

namespace Spectrel {

// The event codes the mouse procedures are given; a procedure's selection
// is the sum of the codes it wants.
enum Mouse_Code : int { Mouse_Left_Click = 512, Mouse_Right_Click = 2048, Mouse_Move = 4096, Mouse_Drag_End = 32768 };
inline constexpr int Mode_Tool_Events = Mouse_Left_Click + Mouse_Right_Click + Mouse_Move;
inline constexpr int Zoom_Tool_Events = Mode_Tool_Events + Mouse_Drag_End;

// One event in portions of the main window: the point, and for a drag's
// end the rectangle of its two corners (left < right, top < bottom).
struct Mouse_Event {
    int code = 0;
    double x = 0, y = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    bool shift = false, control = false;
};

struct Mouse_State {
    Mouse_Event event;
    // The left button's press, to tell a click from a drag at its release.
    bool left_down = false;
    double down_x = 0, down_y = 0;
    // The marks drawn over the plot (gone with the next repaint), in data
    // coordinates, with the phase of each highlighted reflection.
    int nb_highlighted = 0;
    std::vector<float> x_highlighted, y_highlighted;
    std::vector<int> phase_highlighted;
    // The modification time of the profile file shown when it was last read
    // (0: never), in the file clock's ticks.
    std::int64_t prf_file_time = 0;
    // Whether the last vector searched ascends (its address, size and ends).
    struct Order_Cache {
        const float* data = nullptr;
        std::size_t size = 0;
        float front = 0, back = 0;
        bool ascending = false;
    } order;
    // The reflection information window and the two reflection lists.
    LTCX_UI::Window_Id info_window = LTCX_UI::No_Window, hkl_list = LTCX_UI::No_Window,
                       positions_list = LTCX_UI::No_Window;
    // The windows of the point lists (the peaks and the selected points
    // share one).
    LTCX_UI::Window_Id background_window = LTCX_UI::No_Window, peaks_window = LTCX_UI::No_Window;
    // The file information window (its title stays for an unknown X space)
    // and the file-name list.
    LTCX_UI::Window_Id file_infos_window = LTCX_UI::No_Window, file_names_window = LTCX_UI::No_Window;
    std::string file_infos_title;
    // The points the add and remove tools collected so far.
    int nb_edited_points = 0;
    // The items of the pick menu.
    std::vector<std::string> pick_menu;
    // The points of the mode tools and the first index of an integration.
    int nb_background_points = 0, nb_selected_points = 0, integration_start = 0;
    std::vector<float> background_X, background_Y, select_point_X, select_point_Y;
    LTCX_UI::Window_Id background_points_window = LTCX_UI::No_Window,
                       selected_points_window = LTCX_UI::No_Window;
};

}  // namespace Spectrel
