// The one Qt kit of a test or benchmark process, on the offscreen platform
// unless QT_QPA_PLATFORM names another.
#pragma once

#include <QApplication>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QByteArray>
#include <QFont>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QWidget>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/qt/qt_kit.hpp"
#include "ui/qt/qt_windows.hpp"

namespace LTCX_UI {

// No one sits at a test's screen: a box left open, or a wait for a message
// no one will send, fails the test with what the screen shows (the process
// ends), rather than waiting for ever.
[[noreturn]] inline void Fail_Unanswered(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}
inline constexpr int Unanswered_Limit_ms = 20000;

inline Qt_Kit& Shared_Kit() {
    static int argc = 1;
    static char name[] = "korvel_ui";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    // Never destroyed: Qt's own globals may be gone by the time statics
    // are, and the process ends right after its last test anyway.
    static Qt_Kit* kit = [] {
        auto* k = new Qt_Kit(argc, argv);
        k->Guard_Modals(Unanswered_Limit_ms, Fail_Unanswered);
        return k;
    }();
    return *kit;
}

// A form on the screen as a user opens it (a form window of its own, its
// grids given two rows when they have none), at
// the application's font, at one a quarter larger and at 18 pt: what of it
// does not hold, a one-line text or group title not shown whole on any of
// its pages (Texts_Not_Shown_Whole), a control that Tab or Shift+Tab never
// reaches (Keyboard_Faults), a window beyond the screen or a control out of
// reach or over another (Geometry_Faults), an Enter that is not its default button's press, an
// Esc that is not its Cancel (button 2). Empty when all holds; the form is
// unloaded again.
inline std::string Form_Faults_On_Screen(Qt_Kit& kit, const Form_Template& t,
                                         const std::vector<Form_Template>& pages = {}) {
    const QFont font = QApplication::font();
    QFont larger = font, large = font;
    if (font.pointSizeF() > 0) larger.setPointSizeF(font.pointSizeF() * 1.25);
    else larger.setPixelSize(int(font.pixelSize() * 1.25 + 0.5));
    large.setPointSizeF(18);  // ---- the large font a user may choose
    std::string faults;
    for (const QFont& f : {font, larger, large}) {
        QApplication::setFont(f);
        const std::string size = " (font of " + std::to_string(QFontInfo(f).pixelSize()) + " px)";
        if (kit.Form_Widget(t.id) && kit.Form_Select(t.id)) kit.Form_Unload();  // left by a test before
        if (!kit.Form_Load(t, pages)) {
            faults += "form " + std::to_string(t.id) + " does not load" + size + "\n";
            break;
        }
        // Grids with rows, as a user meets them filled, so Tab has cells
        // to go through.
        for (const Form_Template* f : [&] {
                 std::vector<const Form_Template*> all{&t};
                 for (const Form_Template& p : pages) all.push_back(&p);
                 return all;
             }())
            for (const Form_Control& c : f->controls)
                if (c.kind == Form_Control_Kind::Grid && kit.Form_Select(f->id) && kit.Grid_Row_Count(c.id) == 0)
                    kit.Grid_Rows(c.id, 2);
        kit.Form_Select(t.id);
        kit.Form_Show(Form_Place::Semi_Modeless);
        QWidget* w = kit.Form_Widget(t.id);
        if (!w) {
            faults += "form " + std::to_string(t.id) + " is not shown" + size + "\n";
            break;
        }
        QApplication::processEvents();
        std::string here = Texts_Not_Shown_Whole(w) + Keyboard_Faults(w) + Geometry_Faults(w);
        // Enter in the form's first field (or wherever the focus is) presses
        // its default button, when it has one the user can press.
        bool has_default = false;
        for (const Form_Control& c : t.controls)
            has_default = has_default || (t.default_button != 0 && c.id == t.default_button &&
                                          c.kind == Form_Control_Kind::Push_Button);
        QWidget* button = has_default ? w->findChild<QWidget*>(QString::number(t.default_button)) : nullptr;
        if (button && button->isEnabled() && button->isVisibleTo(w)) {
            QWidget* field = nullptr;
            for (QWidget* c : w->findChildren<QWidget*>())
                if (!field && c->isVisibleTo(w) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
                    !qobject_cast<QAbstractButton*>(c) && !qobject_cast<QPlainTextEdit*>(c) &&
                    !qobject_cast<QAbstractItemView*>(c) && !c->focusProxy())
                    field = c;
            (field ? field : button)->setFocus(Qt::OtherFocusReason);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &enter);
            Form_Message m = kit.Wait_Form_Message();
            while (m.kind == Form_Message_Kind::Field_Changed) m = kit.Wait_Form_Message();
            if (m.kind != Form_Message_Kind::Push_Button || m.form != t.id || m.value1 != t.default_button || m.value2 != 0)
                here += "Enter gave no press of the default button " + std::to_string(t.default_button) + " of form " +
                        std::to_string(t.id) + "\n";
        }
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &esc);
        Form_Message m = kit.Wait_Form_Message();
        while (m.kind == Form_Message_Kind::Field_Changed) m = kit.Wait_Form_Message();
        if (m.kind != Form_Message_Kind::Push_Button || m.form != t.id || m.value1 != 2)
            here += "Esc gave no Cancel (button 2) of form " + std::to_string(t.id) + "\n";
        kit.Form_Select(t.id);
        kit.Form_Unload();
        if (!here.empty()) faults += "at a font of " + std::to_string(QFontInfo(f).pixelSize()) + " px:\n" + here;
    }
    QApplication::setFont(font);
    return faults;
}

}  // namespace LTCX_UI
