// Tabrell on the Qt kit (offscreen): the main form with a red preview
// picture, the refinement dialog open with its pages, and a grid with a
// "refin" code cell; the pictures saved as PNG and their pixels checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <functional>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <fstream>

#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "ui/qt/shared_kit.hpp"
#include "math/tests/process_scratch.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Tabrell;

QImage Saved(QWidget* w, const fs::path& png) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(png.string()), "PNG"));
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
}

int Count_Pixels(const QImage& img, QRect r, bool (*test)(QColor)) {
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += test(img.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// A scratch folder with the X-ray example and its data.
fs::path Example_Folder(const std::string& prefix) {
    const fs::path dir = LTCX_Testing::Process_Scratch() / (prefix);
    fs::create_directories(dir);
    for (const char* f : {"corundum_xray.kvc", "corundum_xray.dat"})
        fs::copy_file(fs::path(KORVEL_SOURCE_ROOT) / "examples" / f, dir / f, fs::copy_options::overwrite_existing);
    return dir;
}

// The editor started on the example as from its command line, its main window open.
void Start_On_Example(Editor& e, const fs::path& dir) {
    e.home = dir.string();
    e.args = {(dir / "corundum_xray.kvc").string()};
    Read_Command_Line(e);
    Read_Settings(e);
    Open_Main_Window(e);
    Load_KVC(e);
}

TEST(QtSmoke, MainFormPreviewRefinementDialogAndACodeCell) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = Example_Folder("tabrell_qt_smoke_");
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString((dir / "corundum_xray.png").string()), "PNG"));

    Editor e(kit);
    Start_On_Example(e, dir);
    ASSERT_EQ(e.job->dims.NumPATT, 1);

    QWidget* main = kit.Window_Widget(LTCX_UI::Main_Window);
    ASSERT_NE(main, nullptr);
    main->resize(900, 650);
    main->show();
    QWidget* form = kit.Form_Widget(181);
    ASSERT_NE(form, nullptr);
    auto* picture = form->findChild<QLabel*>("1287");
    ASSERT_NE(picture, nullptr);
    const QImage shot = Saved(main, dir / "main.png");
    const QRect inside(picture->mapTo(main, QPoint(0, 0)), picture->size());
    ASSERT_GT(inside.width(), 10);
    const int reds = Count_Pixels(shot, inside.adjusted(4, 4, -4, -4),
                                  [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
    EXPECT_GT(reds, (inside.width() - 8) * (inside.height() - 8) * 9 / 10);

    // Every text of the main form is shown whole: the descriptions of the
    // buttons break into their lines rather than being cut at the edge.
    for (const QLabel* l : form->findChildren<QLabel*>()) {
        if (l->text().isEmpty()) continue;
        const QRect room = l->contentsRect();
        const QRect need = l->fontMetrics().boundingRect(
            QRect(0, 0, room.width(), 100000), int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0), l->text());
        EXPECT_LE(need.width(), room.width()) << l->text().toStdString();
        EXPECT_LE(need.height(), room.height()) << l->text().toStdString();
    }

    // The refinement dialog, open with one page per pattern and phase slot.
    ASSERT_TRUE(Open_Refinement_Dialog(e));
    QWidget* dialog = kit.Form_Widget(104);
    ASSERT_NE(dialog, nullptr);
    const auto tabs = dialog->findChildren<QTabWidget*>();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0]->count() + tabs[1]->count(), 7 + 16);
    EXPECT_FALSE(tabs[0]->isTabEnabled(1));  // one pattern: page 2 greyed
    double eps = 0;
    EXPECT_TRUE(kit.Form_Get_Real(1049, eps));
    const Korvel::Kvc_Field& eps_row = *Korvel::Kvc_Field_Named(Korvel::Kvc_Block::Cycle_Line, "Eps");
    EXPECT_NEAR(eps, *Korvel::Kvc_Place(*e.job, eps_row, 1).real, 0.005);
    Saved(dialog, dir / "refinement.png");

    // A grid with a refined value: its text drawn in blue.
    LTCX_UI::Form_Template t;
    t.id = 600;
    t.caption = "Codes";
    t.width = 200;
    t.height = 80;
    LTCX_UI::Form_Control g;
    g.id = 77;
    g.kind = LTCX_UI::Form_Control_Kind::Grid;
    g.width = 190, g.height = 70;
    LTCX_UI::Grid_Column value, box;
    value.title = "Value", value.kind = LTCX_UI::Grid_Column_Kind::Real, value.width = 90;
    box.title = "Refine", box.kind = LTCX_UI::Grid_Column_Kind::Check_Box, box.width = 40;
    g.columns = {value, box};
    t.controls.push_back(g);
    ASSERT_TRUE(kit.Form_Load(t));
    kit.Grid_Rows(77, 1);
    Put_Code_Cell(kit, 77, 1, 1, 8888.888, Code_State(Count_Codes(*e.job), 1.0f), "(f12.3)");
    EXPECT_TRUE(kit.Grid_Get_Check(77, 2, 1));
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    QWidget* grid_form = kit.Form_Widget(600);
    auto* grid = grid_form->findChild<QTableWidget*>("77");
    ASSERT_NE(grid, nullptr);
    const QImage cells = Saved(grid_form, dir / "grid.png");
    const QRect cell = grid->visualItemRect(grid->item(0, 0)).translated(grid->viewport()->mapTo(grid_form, QPoint(0, 0)));
    const int blues = Count_Pixels(cells, cell, [](QColor c) { return c.blue() > 150 && c.red() < 90 && c.green() < 90; });
    EXPECT_GT(blues, 5);
    kit.Form_Unload();
    kit.Form_Select(104);
    kit.Form_Unload();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Dialog 200 on a phase whose U is refined, V shares its number with the
// scale and W is fixed: blue, red and black text in their cells.
TEST(QtSmoke, ProfileDialogColoursTheCodeStates) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Editor e(kit);
    Korvel::Job_State& job = *e.job;
    Korvel::Job_Values_In(job).Nph = 1;
    job.dims.NumPATT = 1;
    job.phase.In_Pattern(1, 1).Npr = 7;
    auto code = [&](int k) -> float& { return job.phase_params.code[Korvel::Phase_Params::Index(1, k, 1)]; };
    auto value = [&](int k) -> float& { return job.phase_params.value[Korvel::Phase_Params::Index(1, k, 1)]; };
    value(3) = value(4) = value(5) = -8.888888f;
    code(3) = 1.0f;
    code(4) = 31.0f;
    code(1) = 31.0f;
    code(5) = 0.0f;
    ASSERT_TRUE(Open_Profile_Params_Dialog(e, 1, 1));
    kit.Form_Select(200);
    kit.Form_Tab_Page(1441, 143);
    QWidget* dialog = kit.Form_Widget(200);
    ASSERT_NE(dialog, nullptr);
    dialog->resize(1100, 500);
    QWidget* page = kit.Form_Widget(143);
    ASSERT_NE(page, nullptr);
    auto* grid = page->findChild<QTableWidget*>("1381");
    ASSERT_NE(grid, nullptr);
    const fs::path png = LTCX_Testing::Scratch_Path("tabrell_profile.png");
    const QImage shot = Saved(dialog, png);
    auto count = [&](int column, bool (*test)(QColor)) {
        const QRect cell = grid->visualItemRect(grid->item(0, column)).translated(grid->viewport()->mapTo(dialog, QPoint(0, 0)));
        return Count_Pixels(shot, cell, test);
    };
    auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 90 && c.green() < 90; };
    auto red = [](QColor c) { return c.red() > 150 && c.blue() < 90 && c.green() < 90; };
    auto black = [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    EXPECT_GT(count(0, blue), 5);
    EXPECT_EQ(count(0, red), 0);
    EXPECT_GT(count(2, red), 5);
    EXPECT_EQ(count(2, blue), 0);
    EXPECT_GT(count(4, black), 5);
    EXPECT_EQ(count(4, blue) + count(4, red), 0);
    kit.Form_Select(200);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
    std::error_code ec;
    fs::remove(png, ec);
}

// Dialog 119 over the main window: the count spin on its yellow background
// and the regions grid below it, where the form puts them.
TEST(QtSmoke, ExcludedRegionsDialogShowsTheYellowCountAndTheGrid) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = Example_Folder("tabrell_qt_regions_");
    Editor e(kit);
    Start_On_Example(e, dir);
    ASSERT_EQ(e.job->dims.NumPATT, 1);
    Korvel::Pattern_Entry& p = e.job->patt.pattern[0];
    p.Nex = 2;
    p.Exc_Low[0] = 0.0f, p.Exc_High[0] = 12.0f, p.Exc_Low[1] = 110.0f, p.Exc_High[1] = 180.0f;
    QWidget* main = kit.Window_Widget(LTCX_UI::Main_Window);
    ASSERT_NE(main, nullptr);
    main->show();
    Shown_Fields fields(kit);
    ASSERT_TRUE(Open_Excluded_Regions_Dialog(e, 1, fields));
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    QWidget* dialog = kit.Form_Widget(119);
    ASSERT_NE(dialog, nullptr);
    QWidget* spin = dialog->findChild<QWidget*>("1181");
    auto* grid = dialog->findChild<QTableWidget*>("1182");
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(grid, nullptr);
    const QImage shot = Saved(dialog, dir / "regions.png");
    const QRect spin_rect(spin->mapTo(dialog, QPoint(0, 0)), spin->size());
    const int yellow = Count_Pixels(shot, spin_rect.adjusted(2, 2, -2, -2),
                                    [](QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() == 0; });
    EXPECT_GT(yellow, spin_rect.width() * spin_rect.height() / 4);
    // The form's table: the spin at (130, 6), the grid at (6, 26), 228 wide.
    const LTCX_UI::Form_Template t = Excluded_Regions_Form(1);
    const auto at = [&](int id) {
        for (const LTCX_UI::Form_Control& c : t.controls)
            if (c.id == id) return c;
        return LTCX_UI::Form_Control{};
    };
    const QRect grid_rect(grid->mapTo(dialog, QPoint(0, 0)), grid->size());
    const double sx = double(grid_rect.width()) / at(1182).width;  // pixels per unit across
    EXPECT_NEAR(spin_rect.left() - grid_rect.left(), (at(1181).x - at(1182).x) * sx, 3 * sx);
    EXPECT_GT(grid_rect.top(), spin_rect.bottom() - 2);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 1)->text().trimmed().toStdString(), "180.00");
    // The background of the regions grid is not the count's yellow.
    const QRect cell = grid->visualItemRect(grid->item(0, 0)).translated(grid->viewport()->mapTo(dialog, QPoint(0, 0)));
    EXPECT_EQ(Count_Pixels(shot, cell, [](QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() == 0; }), 0);
    kit.Form_Select(119);
    kit.Form_Unload();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Dialog 174 on 20 atoms: refined coordinates blue, shared ones red, the
// atom count on its yellow background above the grid.
TEST(QtSmoke, AtomsDialogColoursTheCodesAndMarksTheCount) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Editor e(kit);
    Korvel::Job_State& job = *e.job;
    Korvel::Job_Values_In(job).Nph = 1;
    job.phase.phase[0].Nat = 20;
    for (int i = 1; i <= 20; ++i) {
        job.atoms.Label[std::size_t(i - 1)] = "A" + std::to_string(i);
        for (int k = 1; k <= 5; ++k) job.atoms.value[Korvel::Atom_Tables::Index(i, k)] = 0.05f * float(k);
        job.atoms.code[Korvel::Atom_Tables::Index(i, 1)] = 10.0f * float(i) + 1.0f;  // X: its own number
        job.atoms.code[Korvel::Atom_Tables::Index(i, 2)] = 301.0f;                   // Y: one number for all
    }
    ASSERT_TRUE(Open_Atoms_Nuclear(e, 1));
    kit.Form_Select(174);
    QWidget* dialog = kit.Form_Widget(174);
    ASSERT_NE(dialog, nullptr);
    dialog->resize(1100, 700);
    auto* grid = dialog->findChild<QTableWidget*>("1353");
    QWidget* spin = dialog->findChild<QWidget*>("1356");
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(grid->rowCount(), 20);
    const fs::path png = LTCX_Testing::Scratch_Path("tabrell_atoms.png");
    const QImage shot = Saved(dialog, png);
    auto count = [&](int row, int column, bool (*test)(QColor)) {
        const QRect cell =
            grid->visualItemRect(grid->item(row, column)).translated(grid->viewport()->mapTo(dialog, QPoint(0, 0)));
        return Count_Pixels(shot, cell, test);
    };
    auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 90 && c.green() < 90; };
    auto red = [](QColor c) { return c.red() > 150 && c.blue() < 90 && c.green() < 90; };
    EXPECT_GT(count(0, 2, blue), 5);  // X
    EXPECT_EQ(count(0, 2, red), 0);
    EXPECT_GT(count(0, 4, red), 5);   // Y
    EXPECT_EQ(count(0, 4, blue), 0);
    const QRect spin_rect(spin->mapTo(dialog, QPoint(0, 0)), spin->size());
    const int yellow = Count_Pixels(shot, spin_rect.adjusted(2, 2, -2, -2),
                                    [](QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() == 0; });
    EXPECT_GT(yellow, spin_rect.width() * spin_rect.height() / 4);
    const QRect grid_rect(grid->mapTo(dialog, QPoint(0, 0)), grid->size());
    EXPECT_GT(grid_rect.top(), spin_rect.bottom() - 2);
    kit.Form_Select(174);
    kit.Form_Unload();
    std::error_code ec;
    fs::remove(png, ec);
}


// Tools > CIF -> KVC on x.cif with a green x.png beside it, the template
// dialog built and closed: the picture green, one pattern and one phase.
TEST(QtSmoke, CifConversionShowsThePictureAndTheCounts) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = LTCX_Testing::Scratch_Path("tabrell_qt_cif");
    fs::create_directories(dir);
    fs::copy_file(fs::path(KORVEL_SOURCE_ROOT) / "lib" / "formats" / "tests" / "data" / "rutile_aniso.cif",
                  dir / "x.cif", fs::copy_options::overwrite_existing);
    QImage green(64, 64, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(QString::fromStdString((dir / "x.png").string()), "PNG"));
    Editor e(kit);
    e.home = dir.string();
    Read_Settings(e);
    Open_Main_Window(e);
    ASSERT_TRUE(Convert_Structure_File(e, (dir / "x.cif").string(), false));
    ASSERT_TRUE(kit.Form_Load(Template_Form(), Template_Pages()));
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    QCoreApplication::processEvents();
    kit.Form_Select(213);
    kit.Form_Unload();
    kit.Form_Select(181);

    QWidget* main = kit.Window_Widget(LTCX_UI::Main_Window);
    ASSERT_NE(main, nullptr);
    main->resize(900, 650);
    main->show();
    auto* picture = kit.Form_Widget(181)->findChild<QLabel*>("1287");
    ASSERT_NE(picture, nullptr);
    const QImage shot = Saved(main, dir / "converted.png");
    const QRect inside(picture->mapTo(main, QPoint(0, 0)), picture->size());
    const int greens = Count_Pixels(shot, inside.adjusted(4, 4, -4, -4),
                                    [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; });
    EXPECT_GT(greens, (inside.width() - 8) * (inside.height() - 8) * 9 / 10);
    EXPECT_EQ(kit.Status_Text(2), "Profiles:  1");
    EXPECT_EQ(kit.Status_Text(3), "Phases:  1");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The toolbar on the screen: every button shows drawn pixels of its picture
// (not the blank face of a button), and no two show the same.
TEST(QtSmoke, ToolbarButtonsShowTheirPictures) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = Example_Folder("tabrell_qt_bar_");
    Editor e(kit);
    Start_On_Example(e, dir);
    QWidget* main = kit.Window_Widget(LTCX_UI::Main_Window);
    ASSERT_NE(main, nullptr);
    main->resize(900, 650);
    main->show();
    auto* bar = main->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    const QImage shot = Saved(bar, dir / "toolbar.png");
    if (const char* keep = std::getenv("TABRELL_TOOLBAR_PNG")) shot.save(keep);
    std::set<QByteArray> seen;
    int buttons = 0;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        QWidget* w = bar->widgetForAction(a);
        ASSERT_NE(w, nullptr);
        ++buttons;
        // The picture's square in the middle of the button.
        const QRect face(w->mapTo(bar, w->rect().center() - QPoint(7, 7)), QSize(16, 16));
        const QColor ground = shot.pixelColor(w->mapTo(bar, QPoint(1, 1)));
        int drawn = 0;
        QByteArray pixels;
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int x = face.left(); x <= face.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                drawn += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                             std::abs(c.blue() - ground.blue()) > 60;
                pixels.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
            }
        EXPECT_GE(drawn, 20) << a->toolTip().toStdString();
        EXPECT_TRUE(seen.insert(pixels).second) << a->toolTip().toStdString();
    }
    EXPECT_EQ(buttons, 17);
    kit.Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

namespace {

// What of a grid cannot be seen at its form's size: a row cut or hidden,
// a scroll bar across the rows, a line of a column title wider than its
// column. Empty when every row and title shows whole.
std::string Hidden_Parts(QTableWidget* g) {
    std::string out;
    const std::string name = "grid " + g->objectName().toStdString();
    if (g->horizontalScrollBar()->isVisible()) out += name + ": a horizontal scroll bar; ";
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->rowViewportPosition(r) < 0 || g->rowViewportPosition(r) + g->rowHeight(r) > g->viewport()->height())
            out += name + ": row " + std::to_string(r + 1) + " cut; ";
    QHeaderView* head = g->horizontalHeader();
    const QFontMetrics fm(head->font());
    const int margin = 2 * head->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head);
    for (int c = 0; c < g->columnCount(); ++c) {
        const QTableWidgetItem* item = g->horizontalHeaderItem(c);
        if (!item) continue;
        const QStringList lines = item->text().split('\n');
        for (const QString& line : lines)
            if (fm.horizontalAdvance(line) + margin > head->sectionSize(c))
                out += name + ": title \"" + line.toStdString() + "\" cut; ";
        if (lines.size() * fm.height() > head->height()) out += name + ": the titles are higher than their row; ";
        if (head->sectionViewportPosition(c) + head->sectionSize(c) > g->viewport()->width())
            out += name + ": column " + std::to_string(c + 1) + " out of view; ";
    }
    return out;
}

// Every grid of the window (or those `only` names), each tab page of its
// tabs shown in turn.
std::string Hidden_Parts_Of(QWidget* w, const std::set<std::string>& only = {}) {
    std::string out;
    std::set<std::string> seen;
    auto wanted = [&](QTableWidget* g) {
        seen.insert(g->objectName().toStdString());
        return only.empty() || only.count(g->objectName().toStdString());
    };
    QCoreApplication::processEvents();
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
        for (int k = 0; k < tabs->count(); ++k) {
            if (!tabs->isTabEnabled(k)) continue;
            tabs->setCurrentIndex(k);
            QCoreApplication::processEvents();
            for (QTableWidget* g : tabs->widget(k)->findChildren<QTableWidget*>())
                if (g->isVisible() && wanted(g)) out += Hidden_Parts(g);
        }
    for (QTableWidget* g : w->findChildren<QTableWidget*>())
        if (g->isVisible() && wanted(g) && out.find("grid " + g->objectName().toStdString()) == std::string::npos)
            out += Hidden_Parts(g);
    for (const std::string& name : only)
        if (!seen.count(name)) out += "grid " + name + " never shown; ";
    return out;
}

// A dialog of its own loop looked at once it shows, then cancelled.
std::string Look_At_Dialog(LTCX_UI::Qt_Kit& kit, int form, const std::function<void()>& open,
                           const std::set<std::string>& only = {}) {
    std::string seen = "never shown";
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* w = kit.Form_Widget(form);
        if (!w || !w->isVisible()) return;
        look.stop();
        seen = Hidden_Parts_Of(w, only);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "Cancel") return b->click();
    });
    look.start(20);
    open();
    return seen;
}

// The example's Refinement > Profile, Output (its geometric calculations)
// and Instrumental dialogs at their own sizes: every row and column title
// of their grids in view, the small code grids one row high included.
TEST(QtSmoke, GridsShowTheirRowsAndTitlesWhole) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = Example_Folder("tabrell_qt_grids_");
    Editor e(kit);
    Start_On_Example(e, dir);
    ASSERT_TRUE(Open_Profile_Params_Dialog(e, 1, 1));
    QWidget* profile = kit.Form_Widget(200);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(Hidden_Parts_Of(profile), "");
    EXPECT_EQ(profile->findChildren<QTableWidget*>().size(), 10);
    kit.Form_Select(200);
    kit.Form_Report_Changes(false, false);
    kit.Form_Unload();
    EXPECT_EQ(Look_At_Dialog(kit, 326, [&] { Output_Dialog(e); }, {"1524"}), "");
    // A time-of-flight bank's thermal crossover titles, on the example's pattern.
    e.job->patt.pattern[0].Uni = 1;
    e.job->patt.pattern[0].Npr = 9;
    EXPECT_EQ(Look_At_Dialog(kit, 131, [&] { Instrumental_Dialog(e, 1); }), "");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A rigid-body phase's further parameter named with a word its TLS line
// cannot read back, on the screen: OK shows the refusal over the dialog,
// which stays open with the name, and Cancel leaves the label as it was.
TEST(QtSmoke, FurtherParameterNameTheFileCannotReadIsRefusedOverTheDialog) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const fs::path dir = Example_Folder("tabrell_qt_further_");
    Editor e(kit);
    Start_On_Example(e, dir);
    e.job->stfac.phase[0].Jbt = 4;
    e.job->phase.phase[0].Furth = 1;
    e.job->profile.phase[0].TLS_Labels = {"T11"};
    std::string said, kept;
    int step = 0;
    QTimer play;
    QObject::connect(&play, &QTimer::timeout, [&] {
        QWidget* form = kit.Form_Widget(172);
        if (step == 1) {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            said = box->text().toStdString();
            step = 2;
            box->accept();
            return;
        }
        if (!form || !form->isVisible()) return;
        const auto grids = form->findChildren<QTableWidget*>();
        if (grids.empty()) return;
        for (QPushButton* b : form->findChildren<QPushButton*>()) {
            if (step == 0 && b->text() == "OK") {
                grids.front()->item(0, 0)->setText("T22 Grp1");
                step = 1;
                return b->click();
            }
            if (step == 2 && b->text() == "Cancel") {
                kept = grids.front()->item(0, 0)->text().toStdString();
                play.stop();
                return b->click();
            }
        }
    });
    play.start(20);
    Further_Params_Dialog(e, 1, 1);
    EXPECT_EQ(step, 2);
    EXPECT_NE(said.find("The name of parameter 1 must be one word of at most 9 characters"), std::string::npos) << said;
    EXPECT_EQ(kept, "T22 Grp1");
    EXPECT_EQ(e.job->profile.phase[0].TLS_Labels.at(0), "T11");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

namespace {

// Every form of the editor on the screen, as a user opens it: each one-line
// text shows whole (none cut, none under the control to its right, widths
// from the font shown), and Esc is its Cancel (button 2) as its close box is.
TEST(QtSmoke, EveryFormShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    const std::vector<std::pair<const char*, std::function<LTCX_UI::Form_Template()>>> forms = {
        {"main", Main_Form},
        {"about", About_Form},
        {"refinement", Refinement_Form},
        {"general", General_Form},
        {"simulated annealing", SA_Options_Form},
        {"patterns", Patterns_Form},
        {"background", Background_Form},
        {"phases", Phases_Form},
        {"restraints", Restraints_Form},
        {"constraints", Constraints_Form},
        {"parameter choice", Parameter_Choice_Form},
        {"output", Output_Form},
        {"output distances", [] { return Output_Distance_Page(2, 2); }},
        {"template", Template_Form},
        {"IRF wizard", IRF_Wizard_Form},
        {"profile", [] { return Profile_Form(1, 1); }},
        {"instrumental", [] { return Instrumental_Form(0, 7, 1); }},
        {"instrumental TOF", [] { return Instrumental_Form(1, 10, 1); }},
        {"background coefficients", [] { return Background_Coeffs_Form(6, 1); }},
        {"background points", [] { return Background_Points_Form(3, 1); }},
        {"propagation vectors", [] { return Prop_Vectors_Form(1); }},
        {"micro-absorption", [] { return Microabs_Form(1); }},
        {"further parameters", [] { return Further_Params_Form(1, 1); }},
        {"intensities", [] { return Intensities_Form(1, 1); }},
        {"excluded regions", [] { return Excluded_Regions_Form(1); }},
        {"profile data", [] { return Profile_Data_Form(1); }},
        {"geometry", [] { return Geometry_Form(1); }},
        {"scattering sets", [] { return Scattering_Sets_Form(1); }},
        {"contribution", [] { return Contribution_Form(1); }},
        {"symmetry", [] { return Symmetry_Form(1); }},
        {"atoms", [] { return Atoms_Nuclear_Form(1); }},
        {"atoms conical", [] { return Atoms_Conical_Form(1); }},
        {"atoms magnetic", [] { return Atoms_Magnetic_Form(1, 1, 0); }},
        {"atoms magnetic basis functions", [] { return Atoms_Magnetic_Form(1, 1, -2); }},
        {"atoms rigid", [] { return Atoms_Rigid_Form(1); }},
        {"atoms nuclear and magnetic", [] { return Atoms_Nuc_Mag_Form(1, 10, 0); }},
        {"atoms modulated", [] { return Atoms_Modulated_Form(1, 12); }},
        {"atoms modes", [] { return Atoms_Modes_Form(1); }}};
    for (const auto& [name, make] : forms) EXPECT_EQ(LTCX_UI::Form_Faults_On_Screen(kit, make()), "") << name;
}

}  // namespace
