// The texts of a kv2k profile plot on the Qt kit (offscreen) at the widths a
// user meets, 640 and 1280 pixels: the centred title (title, CELL and SPGR
// of the file) and the legend of the curves stay inside the window, and the
// turned Y title stays left of the Y numbers.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "spectrel/kv2k_tests/kv2k_run.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/spectrel.hpp"
#include "spectrel/tests/fixture.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

// The columns and rows holding a colour, or a smoothed edge of it (small
// texts have few pixels of the exact colour): left, right, top, bottom (-1
// when none).
struct Box {
    int left = -1, right = -1, top = -1, bottom = -1, count = 0;
};
Box Pixels_Of(const QImage& im, QRgb c, int top = 0, int bottom = -1, int columns = -1) {
    Box b;
    if (bottom < 0) bottom = im.height() - 1;
    if (columns < 0) columns = im.width();
    for (int y = std::max(0, top); y <= std::min(bottom, im.height() - 1); ++y)
        for (int x = 0; x < std::min(columns, im.width()); ++x)
            if (const QRgb p = im.pixel(x, y); std::abs(qRed(p) - qRed(c)) + std::abs(qGreen(p) - qGreen(c)) +
                                                   std::abs(qBlue(p) - qBlue(c)) <
                                               160) {
                if (b.count++ == 0) b.left = b.right = x, b.top = b.bottom = y;
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(SpectrelQtTexts, TitleAndLegendInsideTheWindowAt640And1280Pixels) {
    Korvel::Testing::Temp_Folder folder{"spectrel_qt_texts"};
    std::string kvc = Spectrel::Testing::Corundum_Control_File();
    kvc.replace(kvc.find("\n 15  0.10"), 4, "\n  1");  // one cycle is enough for the texts
    Korvel::Job_State job;
    std::string console;
    ASSERT_EQ(Spectrel::Testing::Run_Corundum(kvc, job, console), 0) << console;

    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    s.environment = [d = fs::current_path().string()](const std::string& n) {
        return n == "SPECTREL" ? d : std::string();
    };
    // The start-up of the program, without its settings file.
    Spectrel::Testing::Start_Up_Steps(s);
    s.st.skip_exit_message = true;
    // As the command line "spectrel corundum_xray.prf 101" reads and draws it.
    s.st.file_name = (fs::current_path() / "corundum_xray.prf").string();
    s.st.read_ok = false;
    Spectrel::lecture_fichier_cmd(s, 101);
    ASSERT_TRUE(s.st.read_ok);
    Spectrel::rw_main(s, false);
    Spectrel::Call(s, "dessin");
    // Each text in a colour of its own, so its pixels can be told apart.
    const QRgb title = qRgb(250, 0, 250), y_title = qRgb(0, 200, 200), numbers = qRgb(200, 120, 0);
    s.st.text_colours[0] = {250, 0, 250};
    s.st.text_colours[2] = {0, 200, 200};
    s.st.text_colours[4] = {200, 120, 0};
    ASSERT_FALSE(s.st.main_title.empty());
    for (const LTCX_UI::Pixel_Size size : {LTCX_UI::Pixel_Size{640, 640}, LTCX_UI::Pixel_Size{1280, 800}}) {
        SCOPED_TRACE(size.width);
        const LTCX_UI::Image_Id image = kit.Create_Image(size);
        Spectrel::Draw_Plot_Image(s, image, size);
        const std::string png = "texts_" + std::to_string(size.width) + ".png";
        ASSERT_TRUE(kit.Save_Image(image, png));
        kit.Destroy_Image(image);
        const QImage shot(QString::fromStdString(png));
        ASSERT_EQ(shot.width(), size.width);
        // The title: in the top band of the window, clear of both edges.
        const Box t = Pixels_Of(shot, title, 0, int(0.12 * size.height));
        ASSERT_GT(t.count, 50);
        EXPECT_GT(t.left, 2);
        EXPECT_LT(t.right, size.width - 3);
        EXPECT_GT(t.top, 0);
        // The legend of the curves (the file's name over its entries):
        // inside the frame it is placed in.
        const int frame_left = int(s.plot.x_left_frame * size.width),
                  frame_right = int(s.plot.x_right_frame * size.width);
        const Box l = Pixels_Of(shot, title, int(0.12 * size.height));
        ASSERT_GT(l.count, 20);
        EXPECT_LT(l.right, frame_right);
        EXPECT_GT(l.left, frame_left);
        // The Y numbers left of the frame, the Y title left of them (looked
        // for left of the frame's first tenth).
        const int left_part = frame_left + size.width / 10;
        const Box y = Pixels_Of(shot, y_title, 0, -1, left_part),
                  n = Pixels_Of(shot, numbers, 0, -1, left_part);
        ASSERT_GT(y.count, 20);
        ASSERT_GT(n.count, 20);
        EXPECT_LT(n.right, frame_left);
        EXPECT_LT(y.right, n.left);
        EXPECT_GE(y.left, 0);
    }
    kit.Close();
}

}  // namespace
