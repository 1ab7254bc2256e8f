// The plot as a bitmap (BMP, or PNG by the name's extension): the screen
// drawing made again on an off-screen image of the main window's shape.
#include <cmath>

#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

LTCX_UI::Pixel_Size Bitmap_Size(const Spectrel_Params& st) {
    return {int(st.screen_width * st.window_width / st.window_height), int(st.screen_height)};
}

void create_bmp_file(Session& s, std::string_view origin) {
    Spectrel_Params& st = s.st;
    const bool cmd = origin.substr(0, 3) == "CMD";
    std::string path;
    if (cmd) {
        // A command file's output is its own: beside its data, no question.
        const std::string name(LTCX_Text::Trimmed(st.file_name));
        path = LTCX_String_Utilities::File_Extension(name).empty()
                   ? LTCX_String_Utilities::Folder_Of(name) + "spectrel_bmp.BMP"
                   : LTCX_String_Utilities::Without_Extension(name) + ".BMP";
    } else {
        auto& last = st.command_file_names[134];
        path = Ask_Export_Path(s, "Select a file name to save as Bitmap file:", "Bitmap file|*.BMP|", last,
                               st.working_directory, ".BMP");
        if (path.empty()) return;
        last = path;
        Split_Name(path, st.selected_file, st.working_directory);
    }
    const LTCX_UI::Pixel_Size size = Bitmap_Size(st);
    const LTCX_UI::Image_Id image = s.kit.Create_Image(size);
    Draw_Plot_Image(s, image, size);
    const bool saved = s.kit.Save_Image(image, path);
    s.kit.Destroy_Image(image);
    s.kit.Select_Window(LTCX_UI::Main_Window);
    if (!saved) return Box(s, "! Unable to save as Bitmap file !", "Spectrel message: ");
    if (cmd) return;
    Box(s, "Bitmap " + path + " file has been created", "Spectrel message: ");
    Call(s, "launch_appli", "BMP");
}

}  // namespace Spectrel
