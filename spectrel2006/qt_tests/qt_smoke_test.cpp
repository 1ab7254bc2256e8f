// Spectrel-2006 started on the Qt kit (offscreen): the empty window's
// picture saved as PNG and read back.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/quick_view.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

using namespace Spectrel2006;

// A fresh state whose home holds a preferences file, so the start-up is
// quiet (no warning box to answer); null when the file cannot be written.
std::unique_ptr<S_State> Quiet_State(LTCX_UI::Qt_Kit& kit, const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    auto s = std::make_unique<S_State>();
    s->env.home = home.string();
    s->env.system = "linux";
    init_configure(kit, *s);
    Set_Default_Preferences(s->prefs);
    int ierr = 0;
    std::string msg;
    Write_Preferences(*s, ierr, msg, "global");
    if (ierr != 0) return nullptr;
    s = std::make_unique<S_State>();
    s->env.home = home.string();
    s->env.system = "linux";
    return s;
}

TEST(QtSmoke, EmptyWindowShowsBannerOnBackgroundWithFirstToolbar) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_smoke";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    ASSERT_TRUE(Start_Spectrel2006(kit, {}, *s));
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);
    QWidget* main = kit.Window_Widget(LTCX_UI::Main_Window);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->findChildren<QToolBar*>().isEmpty());

    const QImage* shown = kit.Window_Image(LTCX_UI::Main_Window);
    ASSERT_NE(shown, nullptr);
    const std::string png = (home / "empty_window.png").string();
    ASSERT_TRUE(shown->save(QString::fromStdString(png), "PNG"));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    const QRgb back = qRgb(130, 200, 130);
    const int w = img.width(), h = img.height();
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF, back & 0xFFFFFF) << x << "," << y;
    // The program's name is written in the text colour (pure blue) near
    // 0.6 of the height from the bottom, about the middle.
    int blue = 0;
    for (int y = int(0.3 * h); y < int(0.5 * h); ++y)
        for (int x = int(0.2 * w); x < int(0.8 * w); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (qRgb(0, 0, 255) & 0xFFFFFF)) ++blue;
    EXPECT_GT(blue, 20);
    kit.Close();
}

}  // namespace

namespace {

// A two-peak profile file in the refinement program's layout (Prf 3).
std::string Two_Peak_Prf() {
    using LTCX_Format::Fmt_F;
    using LTCX_Format::Fmt_I;
    const int n = 201;
    std::string t = "Two peaks  CELL: 4.0 4.0 4.0\n";
    t += Fmt_I(1, 3) + Fmt_I(n, 7) + Fmt_F(1.54056, 12, 5) + Fmt_F(1.54439, 12, 5) + Fmt_F(0, 12, 5) +
         Fmt_F(0, 12, 5) + Fmt_F(0, 12, 5) + Fmt_I(0, 5) + "\n";
    t += Fmt_I(2, 6) + Fmt_I(0, 6) + Fmt_I(0, 6) + "\n";
    t += " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    for (int i = 0; i < n; ++i) {
        const double x = 20 + 0.2 * i;
        const double yc = 100 + 1000 * std::exp(-0.5 * std::pow((x - 30) / 0.4, 2)) +
                          800 * std::exp(-0.5 * std::pow((x - 45) / 0.4, 2));
        const double yo = i == 25 ? 500 : yc;  // one point well above the calculated curve, at 2theta 25
        t += Fmt_F(x, 12, 4) + "\t" + Fmt_F(yo, 8, 2) + "\t" + Fmt_F(yc, 8, 2) + "\t" + Fmt_F(yo - yc, 8, 2) +
             "\t" + Fmt_F(100, 8, 2) + "\n";
    }
    for (const auto& [x, h] : {std::pair{30.0, 1}, {45.0, 2}})
        t += Fmt_F(x, 12, 4) + "\t        \t        \t        \t        \t" + Fmt_I(0, 8) + "\t(" + Fmt_I(h, 3) +
             Fmt_I(0, 3) + Fmt_I(0, 3) + ")\t" + Fmt_I(0, 3) + Fmt_I(1, 3) + "\n";
    return t;
}

TEST(QtSmoke, ProfileFilePlotShowsItsCurvesAndReflectionRows) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_prf";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    const std::string prf = (home / "two.prf").string();
    std::ofstream(prf) << Two_Peak_Prf();
    const std::vector<std::string> args{prf};
    ASSERT_TRUE(Start_Spectrel2006(kit, args, *s));
    ASSERT_TRUE(s->store.PRF_Loaded);
    ASSERT_EQ(s->plot.Plot_Mode, "single");

    const std::string png = (home / "prf_plot.png").string();
    ASSERT_TRUE(kit.Window_Image(LTCX_UI::Main_Window)->save(QString::fromStdString(png), "PNG"));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    const Plot_State& p = s->plot;
    const double W = img.width(), H = img.height();
    const Limits& l = p.Graph_Window;
    auto px = [&](double x, double y) {
        const double gx = p.Frame_X1 + (p.Frame_X2 - p.Frame_X1) * (x - l.xmin) / (l.xmax - l.xmin);
        const double gy = p.Frame_Y1 + (p.Frame_Y2 - p.Frame_Y1) * (y - l.ymin) / (l.ymax - l.ymin);
        return QPoint(int(gx * W), int((1 - gy) * H));
    };
    // Pixels of a colour within r pixels of a plot point.
    auto near = [&](double x, double y, QRgb c, int r = 3) {
        const QPoint q = px(x, y);
        int k = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (img.valid(q.x() + dx, q.y() + dy) && (img.pixel(q.x() + dx, q.y() + dy) & 0xFFFFFF) == (c & 0xFFFFFF))
                    ++k;
        return k;
    };
    const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 128, 0);
    EXPECT_GT(near(25, 500, red), 3);            // the observed marker where it stands alone
    EXPECT_GT(near(30, 1100, black, 4), 3);      // the calculated top of the first peak
    EXPECT_GT(near(37, 100, black), 3);          // the calculated line between the peaks
    EXPECT_GT(near(37, p.Diff_Offset, blue), 2); // the difference band below the patterns
    EXPECT_GT(near(25, p.Diff_Offset + 400, blue, 4), 2);
    for (double x : {30.0, 45.0})                 // the reflection row of phase 1
        EXPECT_GT(near(x, p.Diff_Offset + 0.5 * (p.Tick_Top[0] + p.Tick_Bottom[0]), green, 2), 1) << x;
    EXPECT_EQ(near(52, 0.9 * l.ymax, qRgb(235, 235, 235), 2), 25);  // the frame colour, away from curves
    kit.Close();
}

}  // namespace

namespace {

TEST(QtSmoke, ProfileConvertedToDSpacingShowsItsPeakAtTheBraggSpacing) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_dspace";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    const std::string prf = (home / "two.prf").string();
    std::ofstream(prf) << Two_Peak_Prf();
    const std::vector<std::string> args{prf};
    ASSERT_TRUE(Start_Spectrel2006(kit, args, *s));
    ASSERT_EQ(s->plot.XSpace, "2theta");
    const double lambda = s->store.Data(1).conversion[0];
    ASSERT_NEAR(lambda, 1.54056, 1e-5);
    ASSERT_TRUE(Run_Command(kit, *s, 40017));
    ASSERT_EQ(s->plot.XSpace, "d-space");

    const std::string png = (home / "d_plot.png").string();
    ASSERT_TRUE(kit.Window_Image(LTCX_UI::Main_Window)->save(QString::fromStdString(png), "PNG"));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    const Plot_State& p = s->plot;
    const double W = img.width(), H = img.height();
    const Limits& l = p.Graph_Window;
    auto px = [&](double x, double y) {
        const double gx = p.Frame_X1 + (p.Frame_X2 - p.Frame_X1) * (x - l.xmin) / (l.xmax - l.xmin);
        const double gy = p.Frame_Y1 + (p.Frame_Y2 - p.Frame_Y1) * (y - l.ymin) / (l.ymax - l.ymin);
        return QPoint(int(gx * W), int((1 - gy) * H));
    };
    auto near = [&](double x, double y, QRgb c, int r = 3) {
        const QPoint q = px(x, y);
        int k = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (img.valid(q.x() + dx, q.y() + dy) && (img.pixel(q.x() + dx, q.y() + dy) & 0xFFFFFF) == (c & 0xFFFFFF))
                    ++k;
        return k;
    };
    const double pi = 3.141592653589793;
    auto bragg = [&](double two_theta) { return lambda / (2 * std::sin(two_theta / 2 * pi / 180)); };
    // The x range is now that of d: from the spacing of 60 degrees to that of 20.
    EXPECT_NEAR(l.xmin, bragg(60), 0.05);
    EXPECT_NEAR(l.xmax, bragg(20), 0.05);
    const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0);
    EXPECT_GT(near(bragg(30), 1100, black, 4), 3);  // the first peak's calculated top
    EXPECT_GT(near(bragg(25), 500, red), 3);        // the lone observed point
    EXPECT_EQ(near(bragg(30), 500, red), 0);        // nothing observed there at that height
    kit.Close();
}

}  // namespace

#include "spectrel2006/io/io.hpp"

namespace {

// Two data files opened together: each drawn in the colour of its curve
// style (1 red, 2 blue by default) at its own points; the x axis spans both.
TEST(QtSmoke, TwoDataFilesAreDrawnInTheirCurveStyles) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_data";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    ASSERT_TRUE(Start_Spectrel2006(kit, {}, *s));
    // a: a peak at 30 on 20..40; b: a peak at 40 on 25..45, both one line of
    // title then x y sigma.
    auto write = [&](const std::string& name, double x0, double peak) {
        std::ofstream out(home / name);
        out << name << "\n";
        for (int i = 0; i <= 200; ++i) {
            const double x = x0 + 0.1 * i;
            out << x << ' ' << 100 + 900 * std::exp(-0.5 * std::pow((x - peak) / 0.5, 2)) << " 10\n";
        }
    };
    write("a.xye", 20, 30);
    write("b.xye", 25, 40);
    Open_Data_Files(kit, *s, std::vector<std::string>{(home / "a.xye").string(), (home / "b.xye").string()});
    ASSERT_EQ(s->store.nperfiles, 2);
    Plot_ReMake(kit, *s);
    ASSERT_EQ(s->plot.Plot_Mode, "multi");

    const std::string png = (home / "two_files.png").string();
    ASSERT_TRUE(kit.Window_Image(LTCX_UI::Main_Window)->save(QString::fromStdString(png), "PNG"));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    const Plot_State& p = s->plot;
    const double W = img.width(), H = img.height();
    const Limits& l = p.Graph_Window;
    EXPECT_LE(l.xmin, 20.0 + 1e-3);
    EXPECT_GE(l.xmax, 45.0 - 1e-3);
    EXPECT_GT(l.xmin, 20.0 - 0.5 * 25);
    EXPECT_LT(l.xmax, 45.0 + 0.5 * 25);
    // Pixels of a colour within r pixels of a plot point.
    auto near = [&](double x, double y, QRgb c, int r = 3) {
        const QPoint q(int((p.Frame_X1 + (p.Frame_X2 - p.Frame_X1) * (x - l.xmin) / (l.xmax - l.xmin)) * W),
                       int((1 - (p.Frame_Y1 + (p.Frame_Y2 - p.Frame_Y1) * (y - l.ymin) / (l.ymax - l.ymin))) * H));
        QRect box(q.x() - r, q.y() - r, 2 * r + 1, 2 * r + 1);
        box &= img.rect();
        int k = 0;
        for (int yy = box.top(); yy <= box.bottom(); ++yy)
            for (int xx = box.left(); xx <= box.right(); ++xx) k += (img.pixel(xx, yy) & 0xFFFFFF) == (c & 0xFFFFFF);
        return k;
    };
    auto colour = [](long c) { return qRgb(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)); };
    // Slot 1 holds the last name of the selection (read first).
    ASSERT_EQ(s->store.Info(1).file_name, "b.xye");
    const QRgb style1 = colour(s->prefs.Curve_Style[0].line_colour), style2 = colour(s->prefs.Curve_Style[1].line_colour);
    const Diffraction_Pattern& b = s->store.Data(1);
    const Diffraction_Pattern& a = s->store.Data(2);
    EXPECT_GT(near(40, b.y[150], style1, 4), 2);  // b's peak top
    EXPECT_GT(near(30, a.y[100], style2, 4), 2);  // a's peak top
    EXPECT_EQ(near(30, a.y[100], style1, 2), 0);  // nothing of b up there
    kit.Close();
}

}  // namespace

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "spectrel2006/analysis/peak_fit.hpp"

namespace {

// Pattern (b) of the fit tests fitted by the embedded fit: the calculated
// line over the observed peak tops, the difference band below, a tick at
// each fitted position.
TEST(QtSmoke, FittedDoubletPatternShowsCalculatedLineDifferenceAndTicks) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_fit";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    ASSERT_TRUE(Start_Spectrel2006(kit, {}, *s));
    std::filesystem::current_path(home);
    s->store.nperfiles = 1;
    Diffraction_Pattern& d = s->store.Data(1);
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/quenta/pattern_b.dat");
    ASSERT_TRUE(in);
    std::getline(in, d.title);
    float x, y, sg;
    while (in >> x >> y >> sg) {
        d.x.push_back(x);
        d.y.push_back(y);
        d.sigma.push_back(sg * sg);
    }
    d.npts = int(d.x.size());
    d.scattering_variable = "2theta";
    d.x_min = d.x.front();
    d.x_max = d.x.back();
    d.y_min = *std::min_element(d.y.begin(), d.y.end());
    d.y_max = *std::max_element(d.y.begin(), d.y.end());
    s->store.Info(1).file_name = "pattern_b.dat";
    s->store.Info(1).profile_kind = "DATA";
    Plot_ReMake(kit, *s);
    Fit_Selection& f = s->fit;
    f.Fit_Lambda = {1.540560f, 1.544390f};
    f.Fit_Ka_Ratio = 0.5f;
    f.Fit_Shape = {0.025f, -0.012f, 0.012f, 0.0f, 0.35f, 0.0015f};
    f.Fit_Shape_Refine = {1, 1, 1, 0, 1, 1};
    f.x_ini = 15.005f;
    f.x_fin = 124.995f;
    f.Fit_Cycles = 3000;
    f.Fit_Background_Count = f.Picked_Background_Count = 2;
    f.Fit_Background[0] = {f.x_ini, 45.0f};
    f.Fit_Background[1] = {f.x_fin, 85.0f};
    f.Fit_Background_Refine = {1, 1};
    const float area[10] = {1500, 4000, 2500, 5000, 1800, 3500, 2200, 3000, 1200, 2600};
    f.Fit_Peak_Count = 10;
    for (int j = 0; j < 10; ++j) {
        Fit_Peak& p = f.Fit_Peaks[std::size_t(j)];
        p.position = 22.5f + 10.0f * float(j) + (j % 2 ? 0.01f : -0.01f);
        p.intensity = 0.92f * area[j];
        p.refine = {1, 1, 0, 0, 0, 0};
    }
    Fill_Quenta_State(*s);
    // The fit's closing message box, answered as the user would.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) mb->done(QMessageBox::Ok);
    });
    closer.start(20);
    int status = 0;
    Run_Quenta(kit, *s, status);
    closer.stop();
    ASSERT_TRUE(f.Fit_Conditions.reached);
    ASSERT_TRUE(s->store.Fit_Shown);

    const std::string png = (home / "fit_plot.png").string();
    ASSERT_TRUE(kit.Window_Image(LTCX_UI::Main_Window)->save(QString::fromStdString(png), "PNG"));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    const Plot_State& p = s->plot;
    const double W = img.width(), H = img.height();
    const Limits& l = p.Graph_Window;
    auto near = [&](double px, double py, QRgb c, int r) {
        const QPoint q(int((p.Frame_X1 + (p.Frame_X2 - p.Frame_X1) * (px - l.xmin) / (l.xmax - l.xmin)) * W),
                       int((1 - (p.Frame_Y1 + (p.Frame_Y2 - p.Frame_Y1) * (py - l.ymin) / (l.ymax - l.ymin))) * H));
        int k = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (img.valid(q.x() + dx, q.y() + dy) && (img.pixel(q.x() + dx, q.y() + dy) & 0xFFFFFF) == (c & 0xFFFFFF))
                    ++k;
        return k;
    };
    const QRgb black = qRgb(0, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 128, 0);
    const LSQ_State_Vector& v = f.Fit_State;
    for (int j = 0; j < 10; ++j) {
        const float pos = v.pv[std::size_t(11 + 2 * 0 + 4 * j)];
        // The calculated top of the Kalpha1 line at its fitted position.
        const std::size_t i = std::size_t(std::lround((pos - 15.0f) / 0.02f));
        EXPECT_GT(near(pos, d.ycalc[i], black, 4), 2) << j;
        EXPECT_GT(near(pos, p.Diff_Offset + 0.5 * (p.Tick_Top[0] + p.Tick_Bottom[0]), green, 2), 1) << j;
    }
    EXPECT_GT(near(60.0, p.Diff_Offset, blue, 3), 2);  // the difference band between peaks
    kit.Close();
}

// Dialog 170 on the Qt kit: the picked selection in its grids, rows beyond
// the peaks locked, a button that clears a column, and OK writing the vector.
TEST(QtSmoke, StartParameterDialogShowsTheSelectionAndWritesTheVector) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_dialog170";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    ASSERT_TRUE(Start_Spectrel2006(kit, {}, *s));
    std::filesystem::current_path(home);
    Fit_Selection& f = s->fit;
    f.x_ini = 20.0f, f.bkg_ini = 10.0f, f.x_fin = 50.0f, f.bkg_fin = 20.0f;
    f.Picked_Background_Count = 2;
    f.Picked_Peak_Count = 3;
    f.Fit_Lambda = {1.54056f, 1.54439f};
    f.Fit_Ka_Ratio = 0.5f;
    f.Fit_Shape = {0.001f, -0.002f, 0.01f, 0.0f, 0.4f, 0.001f};
    for (int j = 0; j < 3; ++j) {
        f.Picked_Peaks[std::size_t(j)] = {25.0f + 8.0f * float(j), 100.0f, 12.0f};
        f.Fit_Peaks[std::size_t(j)].position = 25.0f + 8.0f * float(j);
        f.Fit_Peaks[std::size_t(j)].intensity = 100.0f;
        f.Fit_Peaks[std::size_t(j)].shift_width = 0.2f;
    }
    QString intensity, locked;
    bool editable_row3 = false, shot = false;
    const std::string png = (home / "dialog170.png").string();
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* form = kit.Form_Widget(170);
        if (!form || !form->isVisible()) return;
        auto* grid = form->findChild<QTableWidget*>("1625");
        if (!grid) return;
        user.stop();
        intensity = grid->item(0, 3) ? grid->item(0, 3)->text().trimmed() : QString();
        editable_row3 = grid->item(2, 1) && (grid->item(2, 1)->flags() & Qt::ItemIsEditable);
        const QTableWidgetItem* r5 = grid->item(4, 1);
        locked = r5 && !(r5->flags() & Qt::ItemIsEditable) ? "locked" : "open";
        shot = form->window()->grab().toImage().save(QString::fromStdString(png), "PNG");
        form->findChild<QPushButton*>("1728")->click();  // fix all positions
        form->findChild<QPushButton*>("1")->click();
    });
    user.start(20);
    EXPECT_FALSE(CWL_Fit_Start_Parameters(kit, *s));
    user.stop();
    EXPECT_EQ(intensity, "32.129");
    EXPECT_TRUE(editable_row3);
    EXPECT_EQ(locked, "locked");
    EXPECT_TRUE(shot);
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
    EXPECT_EQ(f.Fit_State.np, 9 + 3 + 4 * 3);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(f.Fit_Peaks[std::size_t(j)].refine[0], 0) << j;
    EXPECT_NEAR(f.Fit_Peaks[0].intensity, 32.129f, 1e-3f);
    EXPECT_EQ(f.Fit_State.nampar[12 + 8], "Bragg_Pos_3");

    // Dialog 178 on the same selection: its wider peak rows, OK as shown.
    const std::string png178 = (home / "dialog178.png").string();
    int columns = 0;
    shot = false;
    QObject::disconnect(&user, nullptr, nullptr, nullptr);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* form = kit.Form_Widget(178);
        if (!form || !form->isVisible()) return;
        auto* grid = form->findChild<QTableWidget*>("1630");
        if (!grid) return;
        user.stop();
        columns = grid->columnCount();
        shot = form->window()->grab().toImage().save(QString::fromStdString(png178), "PNG");
        form->findChild<QPushButton*>("1")->click();
    });
    user.start(20);
    EXPECT_FALSE(TOF_Fit_Start_Parameters(kit, *s));
    user.stop();
    EXPECT_EQ(columns, 13);
    EXPECT_TRUE(shot);
    EXPECT_EQ(f.Fit_State.np, 6 + 3 + 6 * 3);
    EXPECT_FLOAT_EQ(f.Fit_D2TOF, 6000.0f);  // none given: below 10
    kit.Close();
}

}  // namespace

#include "spectrel2006/analysis/peak_search.hpp"

namespace {

// Peaks found by the search drawn in the peak sub-mode: a black segment at
// each detected position from the plot's bottom to the peak's height.
TEST(QtSmoke, DetectedPeaksAreDrawnAsSegmentsFromTheBottom) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_detect";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    ASSERT_TRUE(Start_Spectrel2006(kit, {}, *s));
    std::filesystem::current_path(home);
    s->store.nperfiles = 1;
    Diffraction_Pattern& d = s->store.Data(1);
    const float pos[4] = {20.0f, 32.0f, 41.0f, 53.0f}, height[4] = {900, 1500, 600, 1200};
    for (float x = 10.0f; x <= 60.0f; x += 0.02f) {
        float y = 100.0f + 0.5f * (x - 10.0f);
        for (int j = 0; j < 4; ++j) {
            const float t = (x - pos[j]) / 0.15f;
            y += height[j] * std::exp(-2.7725887f * t * t);
        }
        d.x.push_back(x);
        d.y.push_back(y);
    }
    d.npts = int(d.x.size());
    d.step = 0.02f;
    d.scattering_variable = "2theta";
    d.x_min = d.x.front();
    d.x_max = d.x.back();
    d.y_min = *std::min_element(d.y.begin(), d.y.end());
    d.y_max = *std::max_element(d.y.begin(), d.y.end());
    s->store.Info(1).file_name = "detect.dat";
    s->store.Info(1).file_dir = home.string();
    s->store.Info(1).profile_kind = "DATA";
    Plot_ReMake(kit, *s);
    Detected_Points r;
    Search_Background_Peaks(s->search, s->search_conditions, d, float(s->plot.Plot_Limits.xmin),
                            float(s->plot.Plot_Limits.xmax), " ", r, Search_Files_Of_Slot1(*s));
    ASSERT_FALSE(s->search.Err_Search) << s->search.Err_Search_Mess;
    ASSERT_EQ(r.np, 4);
    Fit_Selection& f = s->fit;
    for (int i = 0; i < r.np; ++i) f.Picked_Peaks[std::size_t(i)] = {r.x[std::size_t(i)], r.y[std::size_t(i)], r.bgr[std::size_t(i)]};
    f.Picked_Peak_Count = r.np;
    ASSERT_TRUE(Calculation_Command(kit, *s, 40096));  // the peak sub-mode, drawn

    const std::string png = (home / "detected_peaks.png").string();
    ASSERT_TRUE(kit.Window_Image(LTCX_UI::Main_Window)->save(QString::fromStdString(png), "PNG"));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    const Plot_State& p = s->plot;
    const double W = img.width(), H = img.height();
    const Limits& l = p.Graph_Window;
    auto px = [&](double x, double y) {
        return QPoint(int((p.Frame_X1 + (p.Frame_X2 - p.Frame_X1) * (x - l.xmin) / (l.xmax - l.xmin)) * W),
                      int((1 - (p.Frame_Y1 + (p.Frame_Y2 - p.Frame_Y1) * (y - l.ymin) / (l.ymax - l.ymin))) * H));
    };
    auto black_near = [&](QPoint q, int r2) {
        int k = 0;
        for (int dy = -r2; dy <= r2; ++dy)
            for (int dx = -r2; dx <= r2; ++dx)
                if (img.valid(q.x() + dx, q.y() + dy) && (img.pixel(q.x() + dx, q.y() + dy) & 0xFFFFFF) == 0) ++k;
        return k;
    };
    const double bottom = p.Plot_Limits.ymin;
    for (int i = 0; i < r.np; ++i) {
        const double x = r.x[std::size_t(i)], top = r.y[std::size_t(i)];
        // Below the curve only the segment is black: a quarter and three
        // quarters of the way from the bottom to the background.
        const double bg = r.bgr[std::size_t(i)];
        for (double frac : {0.25, 0.75}) {
            EXPECT_GT(black_near(px(x, bottom + frac * (bg - bottom)), 1), 0) << i << " " << frac;
            EXPECT_EQ(black_near(px(x + 1.5, bottom + frac * (bg - bottom)), 1), 0) << i << " " << frac;
        }
        // It reaches the peak's height.
        EXPECT_GT(black_near(px(x, top), 2), 0) << i;
    }
    kit.Close();
}

}  // namespace

namespace {

TEST(QtSmoke, QuickViewShowsTheProfileOnItsBackgroundWithGreenTicks) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_quick_view";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    ASSERT_TRUE(Start_Spectrel2006(kit, {}, *s));
    std::ofstream(home / "two.prf") << Two_Peak_Prf();
    ASSERT_TRUE(Run_Command(kit, *s, 40030));
    ASSERT_TRUE(s->plot.QuickView_Open);
    QWidget* win = kit.Window_Widget(s->config.QuickView_Win);
    ASSERT_NE(win, nullptr);
    EXPECT_NE(win->findChild<QToolBar*>(), nullptr);
    EXPECT_FALSE(kit.Child_Button_Enabled(s->config.QuickView_Win, 40131));
    EXPECT_TRUE(kit.Child_Button_Enabled(s->config.QuickView_Win, 40127));
    kit.Set_Child_Status_Text(s->config.QuickView_Win, 2, "( 001 / 001 )");
    EXPECT_EQ(kit.Child_Status_Text(s->config.QuickView_Win, 2), "( 001 / 001 )");

    Quick_View_State& q = s->qv;
    int status = -1;
    std::string msg;
    Read_Prf_File(*s, (home / "two.prf").string(), q.QV_Data, q.QV_Info, status, msg);
    ASSERT_EQ(status, 0) << msg;
    q.QV_Count = 1;
    const Diffraction_Pattern& d = q.QV_Data;
    Plot_QuickView(kit, *s, d.x_min, d.x_max, d.y_min - 0.2 * (d.y_max - d.y_min), d.y_max);
    const std::string png = (home / "quick_view.png").string();
    ASSERT_TRUE(kit.Save_Image(q.Image, png));
    QImage img(QString::fromStdString(png));
    ASSERT_FALSE(img.isNull());
    const int w = img.width(), h = img.height();
    const QRgb back = qRgb(164, 202, 246);
    for (auto [x, y] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}})
        EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF, back & 0xFFFFFF) << x << "," << y;
    int red = 0, green = 0;
    for (int y = int(0.12 * h); y < int(0.88 * h); ++y)
        for (int x = int(0.12 * w); x < int(0.88 * w); ++x) {
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            red += c == (qRgb(255, 0, 0) & 0xFFFFFF);
            green += c == (qRgb(0, 128, 0) & 0xFFFFFF);
        }
    EXPECT_GT(red, 20);   // the observed curve
    EXPECT_GE(green, 2);  // the two reflection ticks, short in a window this small
    s->Msg = LTCX_UI::Message{LTCX_UI::Message_Type::Menu_Command, s->config.QuickView_Win, 40114};
    Dispatch_Message(kit, *s);
    EXPECT_FALSE(s->plot.QuickView_Open);
    kit.Close();
}

}  // namespace

// The generic-graphics window on the Qt kit: a histogram and a pie chart
// drawn into it, its picture grabbed as PNG and read back at the bars and
// sectors, and its loop ended by the Exit item of its own menu.
#include <QMenuBar>

#include "spectrel2006/generic/generic.hpp"
#include "ui/presentation.hpp"

namespace {

TEST(QtSmoke, GenericWindowDrawsHistogramBarsAndPieSectorsInTheirColours) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_generic";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    ASSERT_TRUE(Start_Spectrel2006(kit, {}, *s));
    const LTCX_UI::Colour colours[] = {{220, 30, 30}, {30, 160, 40}, {40, 60, 210}};
    for (int k = 0; k < 3; ++k)
        s->prefs.Curve_Style[std::size_t(k)].line_colour = LTCX_UI::RGB_Number(colours[k]);
    Generic_Window w;
    Open_Generic_Window(kit, *s, w);
    QWidget* win = kit.Window_Widget(w.win);
    ASSERT_NE(win, nullptr);
    ASSERT_NE(win->findChild<QMenuBar*>(), nullptr);
    ASSERT_NE(win->findChild<QToolBar*>(), nullptr);
    const LTCX_UI::Pixel_Size size = kit.Window_Size(w.win);
    EXPECT_EQ(size.width, std::min(1000, LTCX_UI::Most_On_Screen(win).width()));  // ---- as wide as the screen lets it
    auto grab = [&](const std::string& name) {
        QCoreApplication::processEvents();
        const QString png = QString::fromStdString((home / name).string());
        EXPECT_TRUE(win->grab().toImage().save(png, "PNG"));
        return QImage(png);
    };
    auto colour_at = [&](const QImage& img, double x, double y) {
        const LTCX_UI::Point g = kit.Plot_To_Graphics(x, y);
        const LTCX_UI::Point p = kit.State().Graphics_To_Pixel(g, size);
        const QRgb c = img.pixel(int(p.x), int(p.y));
        return LTCX_UI::Colour{static_cast<unsigned char>(qRed(c)), static_cast<unsigned char>(qGreen(c)),
                               static_cast<unsigned char>(qBlue(c))};
    };
    const LTCX_UI::Colour white{255, 255, 255};

    // Two sets of bars, their colours at the middle of each bar.
    std::ofstream(home / "bars.gdf")
        << "TITLE Bars\nN_PLOTS 2\nPLOT_TYPE histogram\n"
           "{/ a\nN_POINTS 3\n1 4\n2 6\n3 8\n/}\n{/ b\nN_POINTS 3\n1 3\n2 5\n3 7\n/}\n";
    int status = -1;
    Read_Gdf_File(kit, *s, w.g, (home / "bars.gdf").string(), status);
    ASSERT_EQ(status, 0);
    kit.Select_Window(w.win);
    Redraw_Generic_Graphics(kit, *s, w.g);
    QImage img = grab("generic_bars.png");
    ASSERT_FALSE(img.isNull());
    const LTCX_UI::Drawing_State& d = kit.State();
    const std::vector<float> ya(w.g.Y_Column(0, 3).begin(), w.g.Y_Column(0, 3).end());
    const std::vector<float> yb(w.g.Y_Column(1, 3).begin(), w.g.Y_Column(1, 3).end());
    const LTCX_UI::Histogram_Set sets[] = {{ya, colours[0]}, {yb, colours[1]}};
    const std::vector<LTCX_UI::Bar> bars =
        LTCX_UI::Histogram_Bars(sets, d.user_x1, d.user_x2, d.user_y1, d.user_y2);
    ASSERT_EQ(bars.size(), 6u);
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const LTCX_UI::Bar& r = bars[b];
        EXPECT_EQ(colour_at(img, 0.5 * (r.x1 + r.x2), 0.5 * (r.y1 + r.y2)), colours[b / 3]) << b;
        // Above the bar's top, the window's white.
        if (r.y2 + 0.5 < d.user_y2) {
            EXPECT_EQ(colour_at(img, 0.5 * (r.x1 + r.x2), r.y2 + 0.4), white) << b;
        }
    }

    // A pie of three sectors, the second pulled out.
    std::ofstream(home / "pie.gdf") << "TITLE Phases\nN_PLOTS 1\nPLOT_TYPE piechart\n"
                                       "{/ f\nN_POINTS 3\n1 50 Iron\n2 30 Oxide explode\n3 20 Other\n/}\n";
    Read_Gdf_File(kit, *s, w.g, (home / "pie.gdf").string(), status);
    ASSERT_EQ(status, 0);
    kit.Select_Window(w.win);
    Redraw_Generic_Graphics(kit, *s, w.g);
    img = grab("generic_pie.png");
    ASSERT_FALSE(img.isNull());
    // Sector k spans its share of the turn from 90 degrees; its colour at a
    // point half way out along its middle.
    const double shares[] = {0.5, 0.3, 0.2};
    double from = 90;
    for (int k = 0; k < 3; ++k) {
        const double mid = (from + 180 * shares[k]) * M_PI / 180;
        const double shift = k == 1 ? 0.15 : 0;
        EXPECT_EQ(colour_at(img, (0.5 + shift) * std::cos(mid), (0.5 + shift) * std::sin(mid)), colours[k])
            << k;
        // Beyond the disc's edge: the pulled-out sector reaches there, the
        // others leave the background.
        EXPECT_EQ(colour_at(img, 1.08 * std::cos(mid), 1.08 * std::sin(mid)), k == 1 ? colours[k] : white)
            << k;
        from += 360 * shares[k];
    }
    // The gap left at the centre on the pulled-out sector's side.
    const double mid1 = (90 + 360 * 0.5 + 180 * 0.3) * M_PI / 180;
    EXPECT_EQ(colour_at(img, 0.07 * std::cos(mid1), 0.07 * std::sin(mid1)), white);

    // Exit from the window's own menu ends its loop.
    QAction* exit = nullptr;
    for (QAction* a : win->findChildren<QAction*>())
        if (a->data().isValid() && a->data().toInt() == 40205) exit = a;
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    Generic_Loop(kit, *s, w);
    EXPECT_EQ(w.win, LTCX_UI::No_Window);
    kit.Close();
}

}  // namespace

// The profile-file plot written as PNG by the Qt kit and as SVG, PDF and
// PostScript pages; the pages rasterised by independent programs at the
// PNG's size hold the curve, tick and frame colours where the PNG has them.
#include "math/process.hpp"
#include "spectrel2006/plot/plot.hpp"

namespace {

bool Have_Tool(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / program)) return true;
    }
    return false;
}

bool Run_Tool(const std::vector<std::string>& argv) {
    const auto r = LTCX_Process::Start_Program(argv, LTCX_Process::Wait_Mode::Wait);
    return r.exited && r.exit_code == 0;
}

// Colour classes of the plot: the exact colours of the kit's own picture;
// in a smoothed rendering, a pixel near one of them (a thin line's core),
// or for a found match, one whose hue clearly leads (a thin line's edge).
enum class Hue { Red, Green, Blue, Black, Frame };
constexpr QRgb Exact_Colour[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255), qRgb(0, 0, 0),
                                 qRgb(235, 235, 235)};
bool Exactly(QRgb c, Hue h) { return (c & 0xFFFFFF) == (Exact_Colour[int(h)] & 0xFFFFFF); }
bool Near(QRgb c, Hue h) {
    const QRgb e = Exact_Colour[int(h)];
    const int tol = h == Hue::Frame ? 8 : 50;
    return std::abs(qRed(c) - qRed(e)) < tol && std::abs(qGreen(c) - qGreen(e)) < tol &&
           std::abs(qBlue(c) - qBlue(e)) < tol;
}
bool Leads(QRgb c, Hue h) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    switch (h) {
        case Hue::Red:
            return r - std::max(g, b) > 60;
        case Hue::Green:
            return g - std::max(r, b) > 60 && g < 190;
        case Hue::Blue:
            return b - std::max(r, g) > 60;
        case Hue::Black:
            return std::max({r, g, b}) < 110;
        case Hue::Frame:
            return Near(c, h);
    }
    return false;
}

// Of the pixels of class h inside the box of `from` (exact colours when
// `exact`, else near ones), the share with a pixel of that class in `to`
// within two pixels (leading hue, else the exact colour).
double Share_Matched(const QImage& from, const QImage& to, Hue h, bool exact, const QRect& box, int& count) {
    int matched = 0;
    count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb c = from.pixel(x, y);
            if (exact ? !Exactly(c, h) : !Near(c, h)) continue;
            ++count;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    if (to.valid(x + dx, y + dy)) {
                        const QRgb t = to.pixel(x + dx, y + dy);
                        found = exact ? Leads(t, h) : Exactly(t, h);
                    }
            matched += found;
        }
    return count ? double(matched) / count : 0;
}

TEST(QtSmoke, VectorPagesRasterisedElsewhereMatchThePngPixelForPixel) {
    if (!Have_Tool("pdftoppm") || !Have_Tool("rsvg-convert") || !Have_Tool("gs")) {
        if (std::getenv("CI")) FAIL() << "pdftoppm, rsvg-convert and gs are needed";
        GTEST_SKIP() << "pdftoppm, rsvg-convert or gs missing";
    }
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const auto home = LTCX_Testing::Process_Scratch() / "spectrel2006_qt_pages";
    auto s = Quiet_State(kit, home);
    ASSERT_TRUE(s);
    const std::string prf = (home / "two.prf").string();
    std::ofstream(prf) << Two_Peak_Prf();
    const std::vector<std::string> args{prf};
    ASSERT_TRUE(Start_Spectrel2006(kit, args, *s));
    ASSERT_EQ(s->plot.Plot_Mode, "single");
    auto at = [&](const char* name) { return (home / name).string(); };
    for (const char* name : {"plot.png", "plot.svg", "plot.pdf", "plot.ps"}) {
        std::filesystem::remove(at(name));
        ASSERT_TRUE(Hard_Copy_To(kit, *s, at(name))) << name;
    }
    const QImage png(QString::fromStdString(at("plot.png")));
    ASSERT_FALSE(png.isNull());
    const std::string w = std::to_string(png.width()), h = std::to_string(png.height());
    ASSERT_TRUE(
        Run_Tool({"rsvg-convert", "-w", w, "-h", h, "-b", "white", "-o", at("svg.png"), at("plot.svg")}));
    ASSERT_TRUE(
        Run_Tool({"pdftoppm", "-r", "72", "-png", "-singlefile", at("plot.pdf"), (home / "pdf").string()}));
    ASSERT_TRUE(Run_Tool({"timeout", "120", "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m",
                          "-r72", "-sOutputFile=" + at("ps.png"), at("plot.ps")}));
    for (const char* name : {"svg.png", "pdf.png", "ps.png"}) {
        QImage page(QString::fromStdString(at(name)));
        ASSERT_FALSE(page.isNull()) << name;
        page = page.convertToFormat(QImage::Format_RGB32);
        EXPECT_NEAR(page.width(), png.width(), 2) << name;
        EXPECT_NEAR(page.height(), png.height(), 2) << name;
        // The observed curve (red), difference (blue), reflection ticks
        // (green), calculated curve and frame edge (black) and the frame's
        // fill, both ways round.
        // Inside the frame and on its edge; the texts around it are
        // lettered in each renderer's own fonts.
        const Plot_State& p = s->plot;
        const int W = png.width(), H = png.height();
        const QRect box(QPoint(int(p.Frame_X1 * W) - 3, int((1 - p.Frame_Y2) * H) - 3),
                        QPoint(int(p.Frame_X2 * W) + 3, int((1 - p.Frame_Y1) * H) + 3));
        for (Hue hue : {Hue::Red, Hue::Blue, Hue::Green, Hue::Black, Hue::Frame}) {
            int n_png = 0, n_page = 0;
            const double there = Share_Matched(png, page, hue, true, box, n_png);
            const double back = Share_Matched(page, png, hue, false, box, n_page);
            EXPECT_GT(n_png, 10) << name << " hue " << int(hue);
            EXPECT_GT(there, 0.95) << name << " hue " << int(hue) << " of " << n_png;
            // (A one-pixel tick smoothed over two columns may keep no core.)
            if (n_page > 0) {
                EXPECT_GT(back, 0.95) << name << " hue " << int(hue) << " of " << n_page;
            }
        }
    }
    kit.Close();
}

}  // namespace
