// A two-bank INSTRM 14 file chosen in the data-format list and drawn on the
// Qt kit, offscreen, into a 1600 x 1000 picture saved as PNG: each bank's
// colour lies on that bank's points.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/qt_tests/plot_shot.hpp"

namespace {

namespace fs = std::filesystem;
constexpr int Width = 1600, Height = 1000;

// The picture is only worth checking once the choice has gone through the real dialog: the
// scripted click sets format 14, lecture_fichier then fills one slot per bank, and the drawn
// pixels are compared with the values held in those slots.
TEST(SpectrelQtInstrm14, TwoBanksChosenInTheFormatListDrawnInTheirColours) {
    const fs::path dir = LTCX_Testing::Scratch_Path("spectrel_qt_instrm14");
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Bank 1 from 1000 to 6000 microseconds about 2000 counts, bank 2 from
    // 2000 to 9000 about 6000 (the file holds thousandths).
    std::string t = "two banks\nBANK 1\n";
    // X runs from 1000 to 5975 here and from 2000 to 8950 in bank 2, so the banks overlap in X.
    // Their levels, 1.7 to 2.3 against 5.7 to 6.3, keep the curves apart, so neither can hide the
    // other's colour.
    for (int i = 0; i < 200; ++i)
        t += std::to_string(1000 + 25 * i) + " " + std::to_string(2.0 + 0.3 * std::sin(0.05 * i)) + " 0.01\n";
    t += "BANK 2\n";
    for (int i = 0; i < 140; ++i)
        t += std::to_string(2000 + 50 * i) + " " + std::to_string(6.0 + 0.3 * std::cos(0.05 * i)) + " 0.02\n";
    const fs::path file = dir / "banks.dat";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the file is read.
    std::ofstream(file) << t;

    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Spectrel::Session s(kit);
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    s.st.spectrel_directory = dir.string();
    Spectrel::init_param(s);
    s.st.command_line_mode = true;  // no reading box
    bool chosen = false;
    // Queued before dialog_box_format is called, because the click has to happen while that call
    // is showing the form. If the form or a button is not found, chosen stays false and the
    // assertion after the call reports it.
    QTimer::singleShot(100, [&] {
        QWidget* form = kit.Form_Widget(3501);
        if (!form) return;
        auto* radio = form->findChild<QRadioButton*>("214");
        auto* ok = form->findChild<QPushButton*>("1");
        if (!radio || !ok) return;
        radio->click();
        ok->click();
        chosen = true;
    });
    Spectrel::dialog_box_format(s);
    ASSERT_TRUE(chosen);
    ASSERT_EQ(s.st.format_number, 14);
    s.st.file_name = file.string();
    Spectrel::lecture_fichier(s);
    ASSERT_TRUE(s.st.read_ok);
    ASSERT_EQ(s.st.nb_patterns, 2);

    const LTCX_UI::Colour colours[2] = {{220, 20, 60}, {30, 60, 220}};
    const QImage shot = Spectrel::Testing::Draw_In_Colours(s, kit, colours, Width, Height, dir / "banks.png");
    ASSERT_EQ(shot.width(), Width);
    const Spectrel::Testing::Plot_Pixels at{s.plot, Width, Height};
    for (int p = 1; p <= 2; ++p) {
        const std::vector<float>&X = s.st.X_Of(p), &Y = s.st.Y_Of(p);
        const QRgb c = qRgb(colours[p - 1].red, colours[p - 1].green, colours[p - 1].blue);
        int samples = 0, found = 0;
        // About thirty points are sampled, leaving out two at either end: 200 points give a step
        // of 6 and 33 samples, of which 29 must be found. The step is an integer division, so a
        // bank needs at least 30 points for it to be above zero.
        for (std::size_t i = 2; i + 2 < X.size(); i += X.size() / 30) {
            ++samples;
            found += Spectrel::Testing::Colour_Near(shot, at.X(X[i]), at.Y(Y[i]), c, 2);
        }
        EXPECT_GE(found, samples * 9 / 10) << "bank " << p << ": " << found << " of " << samples;
    }
    Spectrel::Testing::Remove_Keeping_Pictures(dir);
}

}  // namespace
