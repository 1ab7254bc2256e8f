// File > Print on the Qt kit, offscreen: Qt's print dialog answered by the
// scripted user (the machine has no printer: the PDF file it offers in its
// place), the plot of a red curve on the page; the PDF drawn again by
// Ghostscript holds the curve's red.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "math/process.hpp"
#include "spectrel/rendering/rendering.hpp"
#include "ui/qt/scripted_user.hpp"
#include "spectrel/qt_tests/plot_shot.hpp"
#include "ui/qt/shared_kit.hpp"

namespace {

namespace fs = std::filesystem;

TEST(SpectrelQt, PrintSendsThePlotThroughThePrintDialog) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    const fs::path dir = Spectrel::Testing::Start_In_Folder(s, "spectrel_qt_print");
    Spectrel::Spectrel_Params& st = s.st;
    std::vector<float> x, y;
    for (int i = 0; i <= 200; ++i) x.push_back(10 + 0.1f * i), y.push_back(100 + float((i * 7) % 50));
    st.X = {x}, st.Y = {y};
    st.nb_patterns = st.nb_plotted = 1, st.trace_pattern = {true};
    st.pattern = {{255, 0, 0, 1, 3}};
    st.set_pattern = st.pattern;
    st.file_read_ok = true;
    Spectrel::Call(s, "dessin");

    const fs::path pdf = dir / "plot.pdf";
    std::vector<LTCX_UI::User_Step> steps;
    std::string error;
    ASSERT_TRUE(LTCX_UI::Parse_User_Script("type Output file: = " + pdf.string() + "\npress Print\n", steps, error))
        << error;
    std::string failed;
    LTCX_UI::Scripted_User user(std::move(steps), [&failed](const std::string& t) { failed += t; });
    EXPECT_EQ(Spectrel::rw_control(s, 130), 1);
    EXPECT_TRUE(user.Finished());
    EXPECT_TRUE(failed.empty()) << failed;
    ASSERT_TRUE(fs::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // The page's picture without loss: no JPEG stream, whose fringes blur
    // thin curves, but a deflated one.
    EXPECT_EQ(bytes.find("/DCTDecode"), std::string::npos);
    EXPECT_NE(bytes.find("/FlateDecode"), std::string::npos);

    // The page as Ghostscript draws it: the red of the curve is there.
    const fs::path png = dir / "plot.png";
    const auto r = LTCX_Process::Start_Program({"timeout", "120", "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                                                "-r60", "-sOutputFile=" + png.string(), pdf.string()},
                                               LTCX_Process::Wait_Mode::Wait);
    ASSERT_TRUE(r.started && r.exited && r.exit_code == 0) << r.message;
    QImage page(QString::fromStdString(png.string()));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());  // landscape, as a plot is
    int red = 0;
    for (int j = 0; j < page.height(); ++j)
        for (int i = 0; i < page.width(); ++i) {
            const QColor c = page.pixelColor(i, j);
            red += c.red() > 180 && c.green() < 100 && c.blue() < 100;
        }
    EXPECT_GT(red, 40);
    fs::remove_all(dir);
}

}  // namespace
