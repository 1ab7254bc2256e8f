// For the tests that put every form and dialog a walk of a window program
// met (ui/walk.hpp) on the Qt kit, on the screen of a small laptop at
// 150 % (1366x768 pixels, 911x512 for the windows) with the large 18 pt
// font a user may choose: each inside the screen with every control within
// reach, by scrolling where it is larger than the screen (Geometry_Faults).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QScreen>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/qt/qt_windows.hpp"
#include "ui/qt/shared_kit.hpp"
#include "ui/walk.hpp"

namespace LTCX_UI {

// The small screen for Qt's offscreen platform, set before the kit starts
// Qt (a test process of its own, as ctest runs each test): the screen's
// description written where its path holds plain letters only (Qt splits
// the platform's arguments at colons and takes them as Latin-1), removed
// at the end. `shown` is false when Qt had started on another screen.
class Small_Screen {
  public:
    Small_Screen() {
        if (!QApplication::instance()) {
            file_ = std::filesystem::path("/tmp") / ("korvel_small_screen_" + std::to_string(::getpid()) + ".json");
            std::ofstream(file_) << "{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, \"width\": 1366, "
                                    "\"height\": 768, \"logicalDpi\": 144, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
            ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file_.string()).c_str(), 1);
        }
        Shared_Kit();
        const QScreen* s = QApplication::primaryScreen();
        shown = s && std::abs(s->geometry().width() - 911) <= 1 && std::abs(s->geometry().height() - 512) <= 1;
    }
    ~Small_Screen() {
        std::error_code ec;
        if (!file_.empty()) std::filesystem::remove(file_, ec);
    }
    Small_Screen(const Small_Screen&) = delete;
    Small_Screen& operator=(const Small_Screen&) = delete;
    bool shown = false;

  private:
    std::filesystem::path file_;
};

// Each form and dialog of the walk shown as the program shows it, at 18 pt:
// what of it is beyond the screen or out of reach, each under the road that
// opens it. Empty when all holds.
inline std::string Walk_Faults_On_Screen(Qt_Kit& kit, const Walk_Report& r) {
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSizeF(18);
    QApplication::setFont(large);
    std::string faults;
    for (const Walk_Report::Met& m : r.forms) {
        const std::string where = Road_Text(r, m.road) + " [" + m.form.caption + "]";
        QWidget* w = nullptr;
        if (m.dialog) {
            if (!kit.Dialog_Load(m.dialog_table)) {
                faults += where + ": does not load\n";
                continue;
            }
            kit.Dialog_Show();
            w = kit.Dialog_Widget();
        } else {
            if (kit.Form_Widget(m.form.id) && kit.Form_Select(m.form.id)) kit.Form_Unload();
            if (!kit.Form_Load(m.form, m.pages)) {
                faults += where + ": does not load\n";
                continue;
            }
            // Grids with rows, as the program fills them.
            for (const Form_Control& c : m.form.controls)
                if (c.kind == Form_Control_Kind::Grid && kit.Grid_Row_Count(c.id) == 0) kit.Grid_Rows(c.id, 2);
            kit.Form_Show(Form_Place::Semi_Modeless);
            w = kit.Form_Widget(m.form.id);
        }
        QApplication::processEvents();
        if (!w) faults += where + ": is not shown\n";
        else if (const std::string here = Geometry_Faults(w); !here.empty()) faults += where + ":\n" + here;
        if (m.dialog) {
            kit.Dialog_Unload();
        } else {
            kit.Form_Select(m.form.id);
            kit.Form_Unload();
        }
    }
    QApplication::setFont(font);
    return faults;
}

}  // namespace LTCX_UI
