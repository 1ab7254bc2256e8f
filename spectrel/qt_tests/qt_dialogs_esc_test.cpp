// Every plot dialog of the plotter run on the Qt kit, offscreen, as a user
// meets it, at its font and at 18 pt: each one-line text and group title of
// the dialog shows whole (widths from the font shown, none under its
// neighbour), no control outside the screen or over another, Tab and
// Shift+Tab reach every control, and Esc closes it as its Cancel does, the
// state left as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "math/tests/process_scratch.hpp"
#include "spectrel/dialogs/plot_dialogs.hpp"
#include "spectrel/dialogs/plot_values.hpp"
#include "spectrel/tests/three_patterns.hpp"
#include "ui/qt/qt_kit.hpp"
#include "ui/qt/qt_windows.hpp"
#include "ui/qt/shared_kit.hpp"

namespace Spectrel {
namespace {

namespace fs = std::filesystem;

TEST(SpectrelQt, EveryPlotDialogShowsItsTextsWholeAndEscIsItsCancel) {
    LTCX_UI::Qt_Kit& kit = LTCX_UI::Shared_Kit();
    Session s(kit);
    const fs::path dir = LTCX_Testing::Scratch_Path("spectrel_qt_esc");
    fs::remove_all(dir);
    fs::create_directories(dir);
    s.environment = [d = dir.string()](const std::string& n) { return n == "SPECTREL" ? d : std::string(); };
    s.st.spectrel_directory = s.st.working_directory = dir.string();
    init_param(s);
    s.st.skip_exit_message = true;
    Spectrel_Params& st = s.st;
    Three_Patterns(st);
    const std::vector<std::pair<const char*, std::function<void(Session&)>>> dialogs = {
        {"pen width", [](Session& x) { dialog_box_select_pen_width(x, 1); }},
        {"write graduations", dialog_box_write_grad},
        {"3d lines", dialog_box_3dlines_step},
        {"horizontal line", [](Session& x) { select_xy_line_value(x, "Y"); }},
        {"orientation", orientation_box},
        {"gsas kind", dialog_box_2theta_tof},
        {"integer", [](Session& x) { dialog_box_enter_integer(x, "iterations"); }},
        {"excluded regions", dialog_box_excluded_regions},
        {"focus", dialog_box_focus},
        {"frame width", dialog_box_frame_width},
        {"frame features", dialog_box_frame_features},
        {"graduations", dialog_box_graduations},
        {"grid", dialog_box_grille},
        {"legend", dialog_box_legende},
        {"shifts", dialog_box_shifts},
        {"offsets", [](Session& x) { dialog_box_offsets(x, 2); }},
        {"tics", dialog_box_tics_positions},
        {"select files", dialog_box_select_files},
        {"new select files", new_dialog_box_select_files},
        {"sections", dialog_box_select_sections},
        {"every or single", [](Session& x) { dialog_box_select_every_or_single(x); }},
        {"x space", dialog_box_x_space},
        {"modify x space", dialog_box_modify_x_space},
        {"wavelength", [](Session& x) { select_longueurdonde(x, 1); }},
        {"extension", get_extension_box},
        {"reflexion text", reflexion_text_dialog_box1},
        {"reflexion text 2t d", reflexion_text_dialog_box_2t_d},
        {"reflexion text phases", [](Session& x) { reflexion_text_dialog_box3(x, 1); }},
        {"microstructure", kvmic_dialog_box},
        {"marker", [](Session& x) { dialog_box_select_marker(x, 1); }},
        {"style", [](Session& x) { dialog_box_select_style(x, 1); }},
        {"zero shifts", dialog_box_zero_shifts},
        {"zoom", new_dialog_box_zoom}};
    // At the application's font and at the large 18 pt one a user may
    // choose: the dialog also inside the screen, no control out of reach or
    // over another.
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSizeF(18);
    for (const QFont& f : {font, large})
    for (const auto& [name, open] : dialogs) {
        QApplication::setFont(f);
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(QFontInfo(f).pixelSize()) + " px");
        const Plot_Values plot_before = Plot_Of(s);
        const double xmin = st.Xmin, xmax = st.Xmax;
        std::string faults;
        bool pressed = false;
        // The user: looks at the dialog once it shows, then presses Esc.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || qobject_cast<QMainWindow*>(w) || w->objectName() == "ltcx_seen") continue;
                user.stop();
                faults = LTCX_UI::Texts_Not_Shown_Whole(w) + LTCX_UI::Keyboard_Faults(w) + LTCX_UI::Geometry_Faults(w);
                w->activateWindow();
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &esc);
                pressed = true;
                return;
            }
        });
        user.start(10);
        open(s);
        user.stop();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(faults, "");
        // Cancelled: nothing of the plot's values or range changed.
        EXPECT_EQ(Plot_Of(s).nb_x_grad, plot_before.nb_x_grad);
        EXPECT_EQ(Plot_Of(s).frame_pen_width, plot_before.frame_pen_width);
        EXPECT_EQ(Plot_Of(s).frame_width_used, plot_before.frame_width_used);
        EXPECT_EQ(std::pair(st.Xmin, st.Xmax), std::pair(xmin, xmax));
        EXPECT_FALSE(st.dialog_ok);
    }
    QApplication::setFont(font);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace Spectrel
