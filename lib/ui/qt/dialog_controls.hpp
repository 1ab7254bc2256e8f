// The widgets of a dialog table, shared by the Qt kit's modal and modeless
// dialogs: the dialog units of a font, one control at its place, and the
// text of a control read and written whatever its kind.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ui/ui.hpp"

class QFont;
class QWidget;

namespace LTCX_UI {

struct Dialog_Units {
    double x = 1, y = 1;  // pixels of a dialog unit across and down
    int X(int units) const;
    int Y(int units) const;
};
Dialog_Units Units_Of(const QFont& font);

// The control as a child of `parent` at its place; `pressed` is called
// with the id of a push button clicked.
QWidget* Build_Dialog_Control(QWidget* parent, const Dialog_Control& c, const Dialog_Units& u,
                              const std::function<void(int)>& pressed);

// False when the widget holds no text (a check box); spin fields read and
// take their number as text.
bool Control_Get_Text(const QWidget* w, std::string& text);
bool Control_Put_Text(QWidget* w, std::string_view text);

}  // namespace LTCX_UI
