// The viewer on the Qt kit (offscreen): rutile drawn into an 800 x 600
// view, saved as PNG, and its pixels checked where the atoms and a bond
// project.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>
#include <filesystem>

#include "ui/qt/shared_kit.hpp"
#include "vistaro/viewer.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Vistaro;

// Shares of red, green and blue: the hue and saturation, whatever the shading.
std::array<double, 3> Shares(double r, double g, double b) {
    const double s = r + g + b;
    return {r / s, g / s, b / s};
}

TEST(QtSmoke, RutileAtomsBondAndBackground) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = LTCX_Testing::Scratch_Path("vistaro_qt_smoke");
    fs::create_directories(dir);
    Program_State p(kit);
    const std::string scene = (fs::path(KORVEL_TEST_DATA) / "rutile.kvw").string();
    Start_Viewer(p, std::vector<std::string>{scene}, false);
    ASSERT_EQ(p.scene.atoms.size(), 2u);
    ASSERT_EQ(p.scene.bond_rules.size(), 1u);
    // The main window is on the screen with the scene drawn into its area:
    // some pixels in the red of oxygen.
    EXPECT_GT(kit.Window_Size(LTCX_UI::Main_Window).width, 0);
    const QImage* pane = kit.Window_Image(LTCX_UI::Main_Window);
    ASSERT_NE(pane, nullptr);
    int red = 0;
    for (int y = 0; y < pane->height(); y += 2)
        for (int x = 0; x < pane->width(); x += 2) {
            const QColor c = pane->pixelColor(x, y);
            red += c.red() > 120 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(red, 50);

    const LTCX_UI::Image_Id image = kit.Create_Image({800, 600});
    kit.Select_Image(image);
    p.view.view.draw_width = 800, p.view.view.draw_height = 600;
    Redraw_Scene(p.scene, p.view);
    const std::string png = (dir / "rutile.png").string();
    ASSERT_TRUE(kit.Save_Image(image, png));
    QImage shot(QString::fromStdString(png));
    ASSERT_EQ(shot.width(), 800);
    ASSERT_EQ(shot.height(), 600);

    // Where a point of the model lands (identity rotation: eye = point - box centre).
    const auto f = Frame_View(p.scene, p.view);
    auto pixel = [&](const Vec3f& frac) {
        const auto c = Frac_To_Cart(p.scene, frac);
        const double ex = c[0] - p.scene.box_centre[0], ey = c[1] - p.scene.box_centre[1];
        const double x = f.viewport_x + (ex - f.left) / (f.right - f.left) * f.viewport_width;
        const double y = 600 - (f.viewport_y + (ey - f.bottom) / (f.top - f.bottom) * f.viewport_height);
        return QPoint(int(std::floor(x)), int(std::floor(y)));
    };
    auto expect_colour = [&](QPoint at, const Colour& c, const char* what) {
        const QColor q = shot.pixelColor(at);
        const auto got = Shares(q.redF(), q.greenF(), q.blueF()), want = Shares(c.red, c.green, c.blue);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 0.01) << what << " at " << at.x() << "," << at.y();
        // Ti's grey has nearly the background's hue: the shaded item is darker.
        EXPECT_LT(q.red() + q.green() + q.blue(), 3 * 220) << what;
    };
    const Colour ti = Element_Colour("Ti"), o = Element_Colour("O");
    // Half a radius beside the centre (the highlight sits on the centre),
    // away from the bonds, which run along the diagonals here.
    const double px_per_a = f.viewport_width / (f.right - f.left);
    const int ti_off = int(0.5 * p.scene.atoms[0].radius * p.scene.primitives.sphere_radius * px_per_a);
    const int o_off = int(0.5 * p.scene.atoms[1].radius * p.scene.primitives.sphere_radius * px_per_a);
    ASSERT_GT(ti_off, 2);
    expect_colour(pixel({0.5f, 0.5f, 0.5f}) + QPoint(ti_off, 0), ti, "Ti");
    expect_colour(pixel({0.3053f, 0.3053f, 0}) + QPoint(o_off, 0), o, "O");
    // The corner: the background.
    const QColor corner = shot.pixelColor(2, 2);
    EXPECT_EQ(corner.red(), LTCX_UI::Channel_Byte(p.scene.background_colour.red));
    EXPECT_EQ(corner.green(), LTCX_UI::Channel_Byte(p.scene.background_colour.green));
    EXPECT_EQ(corner.blue(), LTCX_UI::Channel_Byte(p.scene.background_colour.blue));
    // The Ti-O bond from (1/2, 1/2, 1/2) to (0.8053, 0.1947, 1/2) changes colour at its middle.
    // Off the bond's axis, where the lamp's highlight runs, by half its radius.
    const auto& rule = p.scene.bond_rules[0];
    const double r_px = rule.radius * p.scene.primitives.bond_radius * px_per_a;
    ASSERT_GT(r_px, 2);
    const int side = int(std::lround(0.5 * r_px / std::sqrt(2.0)));
    auto along = [&](float t) {
        return pixel({0.5f + t * 0.3053f, 0.5f - t * 0.3053f, 0.5f}) + QPoint(side, -side);
    };
    expect_colour(along(0.42f), ti, "bond, Ti half");
    expect_colour(along(0.58f), o, "bond, O half");
    kit.Destroy_Image(image);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);  // the picture stays for a look
}

// The axis triad of rutile in a view wider than high: its origin and the
// tips of the a and b arrows (and their letters) inside the picture, the
// middle of each arrow drawn in its colour (a red, b green).
TEST(QtSmoke, AxisTriadInsideTheView) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Program_State p(kit);
    Start_Viewer(p, std::vector<std::string>{(fs::path(KORVEL_TEST_DATA) / "rutile.kvw").string()}, false);
    ASSERT_TRUE(p.scene.axes && !p.scene.axes->nodisplay);
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1000, 400}}) {
        SCOPED_TRACE(w);
        const LTCX_UI::Image_Id image = kit.Create_Image({w, h});
        kit.Select_Image(image);
        p.view.view.draw_width = w, p.view.view.draw_height = h;
        Redraw_Scene(p.scene, p.view);
        const std::string png = LTCX_Testing::Scratch_Path("vistaro_triad.png").string();
        ASSERT_TRUE(kit.Save_Image(image, png));
        kit.Destroy_Image(image);
        const QImage shot(QString::fromStdString(png));
        fs::remove(png);
        const auto f = Frame_View(p.scene, p.view);
        auto pixel = [&, h = h](const Vec3<double>& c) {
            const double ex = c[0] - p.scene.box_centre[0], ey = c[1] - p.scene.box_centre[1];
            const double x = f.viewport_x + (ex - f.left) / (f.right - f.left) * f.viewport_width;
            const double y = h - (f.viewport_y + (ey - f.bottom) / (f.top - f.bottom) * f.viewport_height);
            return QPoint(int(std::floor(x)), int(std::floor(y)));
        };
        const auto origin = Frac_To_Cart(p.scene, p.scene.axes->position);
        const double l = p.scene.axes->scale;
        const int margin = 4;
        const QRect inside(margin, margin, w - 2 * margin, h - 2 * margin);
        EXPECT_TRUE(inside.contains(pixel(origin)));
        for (int ax = 0; ax < 2; ++ax) {
            Vec3<double> tip = origin, middle = origin;
            tip[std::size_t(ax)] += l + 0.6;  // the letter beyond the tip (rutile is tetragonal: a along x, b along y)
            middle[std::size_t(ax)] += 0.5 * l;
            EXPECT_TRUE(inside.contains(pixel(tip))) << ax << ": " << pixel(tip).x() << "," << pixel(tip).y();
            // The shaft is a few pixels thick: its colour near the middle.
            double best = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const QPoint at = pixel(middle) + QPoint(dx, dy);
                    if (!shot.rect().contains(at)) continue;
                    const QColor c = shot.pixelColor(at);
                    best = std::max(best, Shares(c.redF(), c.greenF(), c.blueF())[std::size_t(ax)]);
                }
            EXPECT_GT(best, 0.8) << "arrow " << ax << " at " << pixel(middle).x() << "," << pixel(middle).y();
        }
    }
}

// The atoms dialog on the Qt kit: a modeless form beside the enabled main
// window, its entry's fields on tab pages; the user's click on an entry
// comes through the loop's one wait as a field change and fills the
// fields, a click on "Show atom" (a page's) hides the atom at once. The
// panel's mouse modes are radio buttons; the symmetry dialog's operators
// stand in a grid.
TEST(QtSmoke, AtomsDialogBesideTheLiveView) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Program_State p(kit);
    Start_Viewer(p, std::vector<std::string>{(fs::path(KORVEL_TEST_DATA) / "rutile.kvw").string()}, false);
    Handle_Command(p, LTCX_UI::Main_Window, Cmd_Atoms);
    QWidget* form = kit.Form_Widget(107);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(kit.Frame_Widget()->isEnabled());
    auto* list = form->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);  // Ti1, O1, -New atom-
    auto next_form_message = [&] {
        for (int k = 0; k < 100; ++k) {
            const LTCX_UI::Any_Message m = kit.Wait_Any_Message(50);
            if (m.source == LTCX_UI::Any_Source::Form) return m.form;
            if (m.source == LTCX_UI::Any_Source::None) break;
        }
        return LTCX_UI::Form_Message{};
    };
    while (kit.Wait_Any_Message(20).source != LTCX_UI::Any_Source::None) {
    }
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    const LTCX_UI::Form_Message m = next_form_message();
    EXPECT_EQ(m.kind, LTCX_UI::Form_Message_Kind::Field_Changed);
    EXPECT_EQ(m.form, 107);
    Edit_Dialog_Message(p, m);
    kit.Form_Select(109);
    EXPECT_EQ(kit.Form_Get_Text(1080), "Ti1");
    auto* tabs = form->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0).toStdString(), "General");
    EXPECT_EQ(tabs->tabText(1).toStdString(), "Display");
    EXPECT_EQ(tabs->tabText(2).toStdString(), "Thermal par.");
    tabs->setCurrentIndex(1);
    const LTCX_UI::Form_Message turned = next_form_message();
    EXPECT_EQ(turned.kind, LTCX_UI::Form_Message_Kind::Tab_Changed);
    EXPECT_EQ(turned.value2, 114);
    QCheckBox* show = nullptr;
    for (QCheckBox* c : form->findChildren<QCheckBox*>())
        if (c->text() == "Show atom") show = c;
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isChecked());
    show->click();
    Edit_Dialog_Message(p, next_form_message());
    EXPECT_TRUE(p.scene.atoms[0].nodisplay);
    Hide_Edit_Dialog(p, 107);
    ASSERT_NE(kit.Form_Widget(107), nullptr);
    EXPECT_FALSE(kit.Form_Widget(107)->isVisible());  // hidden, still loaded
    Handle_Command(p, LTCX_UI::Main_Window, Cmd_Atoms);
    EXPECT_TRUE(kit.Form_Widget(107)->isVisible());

    QWidget* panel = kit.Form_Widget(Panel_Dialog);
    ASSERT_NE(panel, nullptr);
    QRadioButton* zoom = nullptr;
    for (QRadioButton* r : panel->findChildren<QRadioButton*>())
        if (r->text() == "Zoom") zoom = r;
    ASSERT_NE(zoom, nullptr);
    zoom->click();
    const LTCX_UI::Form_Message z = next_form_message();
    EXPECT_EQ(z.form, Panel_Dialog);
    Panel_Message(p, z);
    EXPECT_EQ(p.mouse_mode, 2);

    Handle_Command(p, LTCX_UI::Main_Window, Cmd_Symmetry);
    QWidget* sym = kit.Form_Widget(102);
    ASSERT_NE(sym, nullptr);
    auto* grid = sym->findChild<QTableWidget*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 16);  // P 42/m n m
    ASSERT_NE(grid->item(0, 0), nullptr);
    EXPECT_EQ(grid->item(0, 0)->text().toLower().toStdString(), "x,y,z");
    Hide_Edit_Dialog(p, 102);
    kit.Close();
}

// Every dialog of the viewer on the screen, with its pages: its one-line
// texts whole, and Esc its Cancel (button 2), which hides it.
TEST(QtSmoke, EveryDialogShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Panel_Template()), "");
    for (int n : {102, 103, 105, 107, 110, 112, 118})
        EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, Edit_Dialog_Template(n), Edit_Dialog_Pages(n)), "") << n;
}

}  // namespace
