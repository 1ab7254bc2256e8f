// The one Qt kit of a test or benchmark process, on the offscreen platform
// unless QT_QPA_PLATFORM names another.
#pragma once

#include <QApplication>
#include <QByteArray>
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

// A form on the screen as a user opens it (a form window of its own): what
// of it does not hold, a one-line text not shown whole on any of its pages
// (Texts_Not_Shown_Whole) or an Esc that is not its Cancel (button 2).
// Empty when all holds; the form is unloaded again.
inline std::string Form_Faults_On_Screen(Qt_Kit& kit, const Form_Template& t,
                                         const std::vector<Form_Template>& pages = {}) {
    if (kit.Form_Widget(t.id) && kit.Form_Select(t.id)) kit.Form_Unload();  // left by a test before
    if (!kit.Form_Load(t, pages)) return "form " + std::to_string(t.id) + " does not load";
    kit.Form_Show(Form_Place::Semi_Modeless);
    QWidget* w = kit.Form_Widget(t.id);
    if (!w) return "form " + std::to_string(t.id) + " is not shown";
    QApplication::processEvents();
    std::string faults = Texts_Not_Shown_Whole(w);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &esc);
    const Form_Message m = kit.Wait_Form_Message();
    if (m.kind != Form_Message_Kind::Push_Button || m.form != t.id || m.value1 != 2)
        faults += "Esc gave no Cancel (button 2) of form " + std::to_string(t.id) + "\n";
    kit.Form_Select(t.id);
    kit.Form_Unload();
    return faults;
}

}  // namespace LTCX_UI
