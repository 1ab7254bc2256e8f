// What the Qt plot tests share: the program started in a folder of its
// own, the loaded slots drawn in colours of their own into an offscreen
// picture saved as PNG, the plot's pixel of a point, and the search for a
// colour near a pixel.
#pragma once

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "math/tests/process_scratch.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/shared_kit.hpp"

namespace Spectrel::Testing {

// A fresh folder standing for SPECTREL (the name, in the process's scratch),
// and the program's first steps on it up to its main window.
inline std::filesystem::path Start_In_Folder(Session& s, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path dir = LTCX_Testing::Scratch_Path(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    read_dimensions(s);
    allocate_arrays(s);
    allocate_tmp_arrays(s);
    init_param(s);
    rw_main(s, false);
    return dir;
}

// A test's folder removed at its end. The process's scratch folder goes
// when the process ends, so with SPECTREL_KEEP_PNG set the pictures are
// copied first into the current folder (the test's build folder) for a look.
inline void Remove_Keeping_Pictures(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (std::getenv("SPECTREL_KEEP_PNG"))
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".png")
                fs::copy_file(e.path(), fs::current_path() / e.path().filename(),
                              fs::copy_options::overwrite_existing, ec);
    fs::remove_all(dir, ec);
}

// Slots 1 to colours.size() drawn as lines, slot k in colours[k - 1], on a
// main window of width x height; the PNG read back (null when not saved).
inline QImage Draw_In_Colours(Session& s, LTCX_UI::Qt_Kit& kit, std::span<const LTCX_UI::Colour> colours, int width,
                              int height, const std::filesystem::path& png) {
    s.st.trace_pattern.assign(16, false);
    s.st.pattern.assign(16, Pattern_Features{});
    for (std::size_t p = 0; p < colours.size(); ++p) {
        s.st.trace_pattern[p] = true;
        s.st.pattern[p] = {int(RGB_Number(colours[p])), 0, 0.0f, 1, 1};
    }
    s.st.nb_plotted = int(colours.size());
    s.st.file_read_ok = true;
    if (!kit.Open_Main_Window({"Spectrel", 0.7, true, {}, width, height})) return QImage();
    dessin(s);
    const LTCX_UI::Pixel_Size size{width, height};
    const LTCX_UI::Image_Id image = kit.Create_Image(size);
    if (image == 0) return QImage();
    Draw_Plot_Image(s, image, size);
    const bool saved = kit.Save_Image(image, png.string());
    kit.Destroy_Image(image);
    return saved ? QImage(QString::fromStdString(png.string())) : QImage();
}

// The picture's pixel of a plot point.
struct Plot_Pixels {
    const Plot_State& g;
    int width, height;
    double X(double x) const { return ((x - g.x_origin) * g.x_scale + g.x_left_frame) * width; }
    double Y(double y) const { return (g.y_bottom_frame - (y - g.y_origin) * g.y_scale) * height; }
};

// A pixel of that colour within d pixels of (x, y).
inline bool Colour_Near(const QImage& im, double x, double y, QRgb c, int d) {
    for (int j = int(y) - d; j <= int(y) + d; ++j)
        for (int i = int(x) - d; i <= int(x) + d; ++i)
            if (i >= 0 && j >= 0 && i < im.width() && j < im.height() && (im.pixel(i, j) & 0xFFFFFF) == (c & 0xFFFFFF))
                return true;
    return false;
}

}  // namespace Spectrel::Testing
