// The one Qt kit of a test or benchmark process, on the offscreen platform
// unless QT_QPA_PLATFORM names another.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "ui/qt/qt_kit.hpp"

namespace LTCX_UI {

inline Qt_Kit& Shared_Kit() {
    static int argc = 1;
    static char name[] = "korvel_ui";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    // Never destroyed: Qt's own globals may be gone by the time statics
    // are, and the process ends right after its last test anyway.
    static Qt_Kit* kit = new Qt_Kit(argc, argv);
    return *kit;
}

}  // namespace LTCX_UI
