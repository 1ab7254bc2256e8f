// The refinement road on the Qt kit, offscreen: "Run &Korvel" (917) chosen,
// the file selector answered with a copy of the corundum example in a
// folder named with a blank and a ';', the built kv2k run on it, and its
// profile drawn in the colours a settings file gives; the PNG of the plot
// shows those colours where the observed, calculated and difference values
// lie.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/tests/process_scratch.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "spectrel/spectrel.hpp"
#include "spectrel/tests/fixture.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

bool Colour_Near(const QImage& im, double x, double y, QRgb c, int d) {
    for (int j = int(y) - d; j <= int(y) + d; ++j)
        for (int i = int(x) - d; i <= int(x) + d; ++i)
            if (i >= 0 && j >= 0 && i < im.width() && j < im.height() && (im.pixel(i, j) & 0xFFFFFF) == (c & 0xFFFFFF))
                return true;
    return false;
}

#if defined(SPECTREL_KV2K) && defined(SPECTREL_EXAMPLES)
TEST(SpectrelQtRoad, RunKorvelFromTheMenuAndItsProfileInTheSettingsColours) {
    const fs::path root = LTCX_Testing::Scratch_Path("spectrel_qt_road");
    fs::remove_all(root);
    const fs::path job = root / "my jobs;x", home = root / "korvel home";
    fs::create_directories(job);
    fs::create_directories(home);
    std::string kvc = Spectrel::Testing::Slurp(fs::path(SPECTREL_EXAMPLES) / "corundum_xray.kvc");
    const std::size_t cycles = kvc.find("\n 15  0.10");
    ASSERT_NE(cycles, std::string::npos);
    kvc.replace(cycles, 4, "\n  1");  // one cycle is enough for the plot
    std::ofstream(job / "corundum_xray.kvc", std::ios::binary) << kvc;
    fs::copy_file(fs::path(SPECTREL_EXAMPLES) / "corundum_xray.dat", job / "corundum_xray.dat");
    // The settings: the refinement program and the profile colours.
    const fs::path settings = root / "spectrel.set";
    std::ofstream(settings) << "[RUN PROGRAMS]\n Korvel = \"" << SPECTREL_KV2K
                            << "\" ! Korvel program ! Windows version\n\n"
                               "[PRF PLOT OPTIONS]\n! n     color             marker    size    style   pen_width\n"
                               "  1 RGB(255,  0,  0)        2       2.0       0           1\n"
                               "  2 RGB(  0,  0,  0)        0       0.0       1           1\n"
                               "  3 RGB(  0,  0,255)        0       0.0       1           1\n"
                               "  4 RGB(  0,160,  0)        8       3.0       0           1\n\n";

    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    s.environment = [r = root.string(), k = home.string()](const std::string& name) {
        return name == "SPECTREL" ? r : name == "KORVEL" ? k : std::string();
    };
    s.st.spectrel_directory = root.string();
    s.st.settings_file = settings.string();
    Spectrel::init_param(s);
    s.st.skip_exit_message = true;
    Spectrel::read_spectrel_set(s, false);
    Spectrel::definition_couleurs(s);
    Spectrel::rw_main(s, false);

    // The scripted user: the control file in the selector, OK to any box.
    const QString chosen_name = "corundum_xray.kvc";
    int selections = 0;
    std::vector<std::string> boxes;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Offscreen no window is active: the open dialogs are looked for.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto* fd = qobject_cast<QFileDialog*>(w)) {
                // Closed as accepted with the name typed in: its own accept
                // would wait for the folder's listing.
                fd->setDirectory(QString::fromStdString(job.string()));
                if (auto* name = fd->findChild<QLineEdit*>("fileNameEdit")) name->setText(chosen_name);
                static_cast<QDialog*>(fd)->done(QDialog::Accepted);
                ++selections;
                return;
            }
            if (auto* mb = qobject_cast<QMessageBox*>(w)) {
                boxes.push_back(mb->text().toStdString());
                mb->accept();
                return;
            }
        }
    });
    user.start(50);
    Spectrel::rw_control(s, 917);
    user.stop();
    ASSERT_EQ(selections, 1);
    for (const std::string& b : boxes) ADD_FAILURE() << "box: " << b;
    ASSERT_TRUE(s.st.read_ok);
    ASSERT_TRUE(fs::exists(job / "corundum_xray.prf"));
    ASSERT_GE(s.st.nb_patterns, 3);
    // The colours are those of the settings file.
    ASSERT_GE(s.st.PRF_pattern.size(), 3u);
    EXPECT_EQ(s.st.PRF_pattern[0].color, 255);
    EXPECT_EQ(s.st.PRF_pattern[2].color, 255 * 65536);

    const LTCX_UI::Pixel_Size size{1600, 1000};
    const LTCX_UI::Image_Id image = kit.Create_Image(size);
    Spectrel::Draw_Plot_Image(s, image, size);
    const std::string png = (fs::current_path() / "corundum_xray_road.png").string();  // kept for a look
    ASSERT_TRUE(kit.Save_Image(image, png));
    kit.Destroy_Image(image);
    const QImage shot(QString::fromStdString(png));
    ASSERT_EQ(shot.width(), 1600);

    const Spectrel::Plot_State& g = s.plot;
    // The X axis ends at the graduation after the pattern's last point: the
    // ticks of the reflections the job lists past it widen nothing.
    ASSERT_GT(s.st.X[3].back(), s.st.X[0].back() + 10);
    EXPECT_GE(g.x_end, s.st.X[0].back());
    EXPECT_LT(g.x_end, s.st.X[0].back() + g.x_grad_step) << g.x_grad_step;
    auto px = [&](double X) { return ((X - g.x_origin) * g.x_scale + g.x_left_frame) * 1600; };
    auto py = [&](double Y) { return (g.y_bottom_frame - (Y - g.y_origin) * g.y_scale) * 1000; };
    const auto& X = s.st.X;
    const auto& Y = s.st.Y;
    const std::size_t n = std::min({X[0].size(), X[1].size(), X[2].size(), Y[2].size()});
    ASSERT_GT(n, 100u);
    int obs = 0, calc = 0, diff = 0, samples = 0;
    for (std::size_t i = 5; i + 5 < n; i += n / 60) {
        ++samples;
        obs += Colour_Near(shot, px(X[0][i]), py(Y[0][i]), qRgb(255, 0, 0), 2);
        calc += Colour_Near(shot, px(X[1][i]), py(Y[1][i]), qRgb(0, 0, 0), 1);
        diff += Colour_Near(shot, px(X[2][i]), py(Y[2][i]), qRgb(0, 0, 255), 1);
    }
    EXPECT_GE(obs, samples * 9 / 10);
    EXPECT_GE(calc, samples * 8 / 10);  // where no observed mark covers it
    EXPECT_GE(diff, samples * 9 / 10);
    // No blue where no difference lies: half-way between the curves' band
    // and the top of the frame.
    EXPECT_FALSE(Colour_Near(shot, 800, (g.y_top_frame + 0.02) * 1000, qRgb(0, 0, 255), 2));
    fs::remove_all(root);
}
#endif

}  // namespace
