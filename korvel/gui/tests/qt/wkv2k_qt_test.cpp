// The shell on the Qt backend (offscreen): the bundled X-ray example
// refined from the command line with the live plot on, and the picture of
// its last drawing checked pixel by pixel.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

#include <memory>

#include "gui/live_plot.hpp"
#include "gui/tests/gui_folder.hpp"
#include "gui/wkv2k_main.hpp"
#include "output/profile_layouts.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/work_arrays.hpp"
#include "ui/qt/qt_kit.hpp"

namespace Korvel {
namespace {

using namespace LTCX_UI;

// The Qt kit with a user who closes the window as soon as the program
// waits, keeping the last drawing that reached the plot window.
class Closing_Qt_Kit : public Qt_Kit {
public:
    using Qt_Kit::Qt_Kit;
    Image_Id last_image = 0;
    QImage picture;
    void Copy_Image(Image_Id image, Window_Id w) override {
        Qt_Kit::Copy_Image(image, w);
        last_image = image;
    }
    LTCX_UI::Message Wait_Message() override {
        if (const QImage* im = Image(last_image)) picture = im->copy();
        return LTCX_UI::Message{Message_Type::Close_Request, Main_Window};
    }
};

Closing_Qt_Kit& The_Kit() {
    static int argc = 1;
    static char name[] = "wkv2k_qt_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    static Closing_Qt_Kit* kit = new Closing_Qt_Kit(argc, argv);  // Qt's globals outlive no static
    return *kit;
}

bool Is(QRgb p, int r, int g, int b) { return qRed(p) == r && qGreen(p) == g && qBlue(p) == b; }

TEST(Wkv2k_Qt, RefinesTheExampleAndDrawsItsPlot) {
    Testing::Gui_Folder folder("qt");
    Testing::Copy_Example("corundum_xray", folder.root, 4);
    const std::string kvc_before = Testing::Read_File(folder.root / "corundum_xray.kvc");
    Closing_Qt_Kit& kit = The_Kit();
    auto job = std::make_unique<Job_State>();
    EXPECT_EQ(WKV2K_MAIN(kit, *job, std::vector<std::string>{"corundum_xray"}), 0);

    // The refined values written back, the previous file kept.
    EXPECT_NE(Testing::Read_File(folder.root / "corundum_xray.kvc"), kvc_before);
    EXPECT_EQ(Testing::Read_File(folder.root / "corundum_xray.kvc.old"), kvc_before);

    ASSERT_FALSE(kit.picture.isNull());
    const std::string png = (folder.root / "plot.png").string();
    ASSERT_TRUE(kit.picture.save(QString::fromStdString(png), "PNG"));
    QImage im(QString::fromStdString(png));
    if (const char* keep = std::getenv("WKV2K_KEEP_PLOT")) im.save(keep);
    ASSERT_FALSE(im.isNull());
    const Pixel_Size size{im.width(), im.height()};
    const Drawing_State& st = kit.State();
    // The plot units run from ymin - 3 s to ymax + s with s = 0.08 (ymax - ymin).
    const double s = (st.user_y2 - st.user_y1) / 16.5, ymin = st.user_y1 + 3 * s;
    const auto pixel_of = [&](double x, double y) { return st.Graphics_To_Pixel(st.Plot_To_Graphics({x, y}), size); };
    const double ymin_row = pixel_of(st.user_x1, ymin).y;

    long red = 0, black = 0, blue = 0, blue_below = 0;
    const Point inner1 = pixel_of(st.user_x1, st.user_y2), inner2 = pixel_of(st.user_x2, st.user_y1);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const QRgb p = im.pixel(x, y);
            if (Is(p, 255, 0, 0)) ++red;
            if (Is(p, 0, 0, 255)) {
                ++blue;
                if (y > ymin_row) ++blue_below;
            }
            if (Is(p, 0, 0, 0) && x > inner1.x + 3 && x < inner2.x - 3 && y > inner1.y + 3 && y < inner2.y - 3) ++black;
        }
    EXPECT_GT(red, 1000);
    EXPECT_GT(black, 200);
    EXPECT_GT(blue, long(0.8 * (inner2.x - inner1.x)));  // a line across the plot
    EXPECT_GT(blue_below, blue * 9 / 10);  // the difference curve keeps to its band

    // A green mark in the column of every reflection of the range.
    int nr = 0;
    for (int ph = 1; ph <= NPHT; ++ph) nr += job->data.NREF(ph, 1);
    ASSERT_GT(nr, 50);
    int checked = 0, found = 0;
    for (int j = 1; j <= nr; ++j) {
        const double x0 = job->work.refl.REFS(std::size_t(j - 1), 1, 0);
        if (!(x0 > st.user_x1 && x0 < st.user_x2)) continue;
        const Point at = pixel_of(Prf_Reflection_Position(*job, 1, j), ymin - 2 * s / 4);
        ++checked;
        bool green = false;
        for (int dx = -1; dx <= 1 && !green; ++dx)
            for (int dy = -3; dy <= 3 && !green; ++dy) {
                const int px = int(at.x) + dx, py = int(at.y) + dy;
                green = px >= 0 && py >= 0 && px < im.width() && py < im.height() && Is(im.pixel(px, py), 0, 128, 0);
            }
        if (green) ++found;
    }
    EXPECT_GT(checked, 50);
    EXPECT_EQ(found, checked);
}

}  // namespace
}  // namespace Korvel
