// The one Qt kit of a test or benchmark process, on the offscreen platform
// unless QT_QPA_PLATFORM names another.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/qt/qt_kit.hpp"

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

}  // namespace LTCX_UI
