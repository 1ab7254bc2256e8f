// The Qt kit's run-time frame: toolbar actions shown, hidden or greyed with
// their tooltips, status fields whose time and date a timer keeps current,
// paint procedures called for exposes and resizes, spin-field ranges.
#include <QAction>
#include <QDateTime>
#include <QSpinBox>
#include <QTimer>
#include <map>

#include "ui/qt/qt_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

// Keeps the run-time state in one record that Of makes when a setter first needs it, so the
// readers take a null record to mean nothing was set. Setters store what they are given and apply
// it to the widgets; Apply_Button_States lays the stored button states on the toolbar's actions
// again. The clock has no parent object, so it is deleted by hand wherever the record is cleared,
// refilled or deleted.
struct Qt_Kit::Run_Time {
    std::map<int, std::pair<Button_State, std::string>> buttons;
    std::vector<Status_Field> fields;
    std::map<Window_Id, Redraw_Procedure> redraws;
    QTimer* clock = nullptr;  // only while a time or date field is shown
};

void Delete_Run_Time(Qt_Kit::Run_Time* r) {
    if (r) delete r->clock;
    delete r;
}

// Closing the kit's windows forgets the procedures and states that belong
// to them.
void Clear_Run_Time(Qt_Kit::Run_Time* r) {
    // The record itself stays, emptied, so a pointer to it remains valid.
    if (!r) return;
    delete r->clock;
    r->clock = nullptr;
    r->buttons.clear();
    r->fields.clear();
    r->redraws.clear();
}

namespace {
Qt_Kit::Run_Time& Of(Qt_Kit::Run_Time*& r) {
    if (!r) r = new Qt_Kit::Run_Time;
    return *r;
}
void Apply(QAction* a, Button_State state, const std::string& tooltip) {
    a->setVisible(state != Button_State::Hidden);
    // A state neither Hidden nor Shown leaves the action visible but greyed.
    a->setEnabled(state == Button_State::Shown);
    a->setToolTip(QString::fromStdString(tooltip));
    a->setText(QString::fromStdString(tooltip));
}
}  // namespace

void Qt_Kit::Set_Toolbar_Button(int id, Button_State state, std::string_view tooltip) {
    Run_Time& r = Of(r_);
    // Stored even when no action has this id yet, for Apply_Button_States to use later.
    r.buttons[id] = {state, std::string(tooltip)};
    for (QAction* a : Toolbar_Actions(id)) Apply(a, state, r.buttons[id].second);
}

void Qt_Kit::Apply_Button_States() {
    if (!r_) return;
    for (const auto& [id, st] : r_->buttons)
        for (QAction* a : Toolbar_Actions(id)) Apply(a, st.first, st.second);
}

Button_State Qt_Kit::Toolbar_Button_State(int id) {
    if (r_) {
        auto it = r_->buttons.find(id);
        if (it != r_->buttons.end()) return it->second.first;
    }
    // An id never set counts as shown.
    return Button_State::Shown;
}

std::string Qt_Kit::Toolbar_Tooltip(int id) {
    const std::vector<QAction*> actions = Toolbar_Actions(id);
    // What the first action really carries goes before the stored text.
    if (!actions.empty()) return actions.front()->toolTip().toStdString();
    if (r_ && r_->buttons.count(id)) return r_->buttons[id].second;
    return {};
}

void Qt_Kit::Set_Status_Fields(const std::vector<Status_Field>& fields) {
    Run_Time& r = Of(r_);
    r.fields = fields;
    std::vector<int> widths;
    // Widths become ten-thousandths, rounded to the nearest: 0.25 gives 2500.
    for (const Status_Field& f : fields) widths.push_back(int(f.width * 10000 + 0.5));
    Set_Status_Parts(widths);
    bool clock = false;
    // Outlives this call inside the timer's connection, so it reads r_->fields afresh and captures
    // neither the parameter nor the local reference. Parts count from 1: field 0 is part 1.
    auto fill = [this] {
        const QDateTime now = QDateTime::currentDateTime();
        for (std::size_t k = 0; k < r_->fields.size(); ++k) {
            const Status_Field_Kind kind = r_->fields[k].kind;
            if (kind == Status_Field_Kind::Time)
                Set_Status_Text(int(k) + 1, now.toString("HH:mm:ss").toStdString());
            if (kind == Status_Field_Kind::Date)
                Set_Status_Text(int(k) + 1, now.toString("dd/MM/yyyy").toStdString());
        }
    };
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Status_Field& f = fields[k];
        const int part = int(k) + 1;
        if (f.kind == Status_Field_Kind::Text) Set_Status_Text(part, f.text);
        if (f.kind == Status_Field_Kind::Num_Lock) Set_Status_Text(part, "NUM");
        if (f.kind == Status_Field_Kind::Caps_Lock) Set_Status_Text(part, "CAPS");
        clock = clock || f.kind == Status_Field_Kind::Time || f.kind == Status_Field_Kind::Date;
    }
    // The old timer goes first, and its connection with it; otherwise each new call would leave
    // one more ticking.
    delete r.clock;
    r.clock = nullptr;
    if (clock) {
        // Filled at once, as the first tick comes only after a second.
        fill();
        r.clock = new QTimer;
        QObject::connect(r.clock, &QTimer::timeout, fill);
        r.clock->start(1000);
    }
}

void Qt_Kit::Set_Redraw_Procedure(Window_Id w, Redraw_Procedure redraw) {
    Run_Time& r = Of(r_);
    // An empty procedure removes the window's entry, so Redraw_Window finds nothing to call.
    if (redraw)
        r.redraws[w] = std::move(redraw);
    else
        r.redraws.erase(w);
}

void Qt_Kit::Redraw_Window(Window_Id w) {
    if (!r_) return;
    auto it = r_->redraws.find(w);
    if (it == r_->redraws.end()) return;
    Select_Window(w);
    const Redraw_Procedure redraw = it->second;  // the procedure may replace itself
    redraw();
}

void Qt_Kit::Redraw_For(const Message& m) {
    if (m.type == Message_Type::Expose || m.type == Message_Type::Resize) Redraw_Window(m.window);
}

void Qt_Kit::Dialog_Integer_Range(int id, int lo, int hi) {
    auto* spin = qobject_cast<QSpinBox*>(Dialog_Control_Widget(id));
    // Equal bounds pass and hold the field at one value.
    if (!spin || lo > hi) {
        Set_Error(ERR_UI, ERR_UI_Mess, "Dialog_Integer_Range: control " + std::to_string(id) +
                                           (lo > hi ? " given an empty range" : " is no integer spin field"));
        return;
    }
    spin->setRange(lo, hi);  // QSpinBox clamps its value and what is typed
}

}  // namespace LTCX_UI
