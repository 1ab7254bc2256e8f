// The recording kit's modeless forms: the form shown beside the main
// window, and the one wait on the script's window messages and form steps.
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

// Works on the form in selected_form_; with none selected it sets an error and changes nothing.
// The position goes into the record line and is not stored. Clearing hidden lets the same call
// bring back a form put away by Modeless_Form_Hide.
void Recording_Kit::Modeless_Form_Show(int x, int y) {
    Record("Modeless_Form_Show(" + std::to_string(selected_form_) + ", at " + std::to_string(x) + " " +
           std::to_string(y) + ")");
    Form* f = Find_Form(selected_form_);
    if (!f) {
        LTCX_Error::Set_Error(ERR_UI, ERR_UI_Mess, "Modeless_Form_Show: no form is selected");
        return;
    }
    f->modeless = true;
    f->hidden = false;
    f->report_fields = f->report_tabs = true;
}

void Recording_Kit::Modeless_Form_Hide() {
    Record("Modeless_Form_Hide(" + std::to_string(selected_form_) + ")");
    Form* f = Find_Form(selected_form_);
    if (!f || !f->modeless) {
        LTCX_Error::Set_Error(ERR_UI, ERR_UI_Mess, "Modeless_Form_Hide: no form shown beside the main window is selected");
        return;
    }
    // modeless stays true, so Form_Is_Modeless still answers true for a hidden form while
    // Form_Is_Shown answers false.
    f->hidden = true;
}

// The form must have owner 0 and w must be a known window other than the main one. All checks come
// before the first assignment, so a refused call leaves the form as it was.
bool Recording_Kit::Form_Show_In_Pane(Window_Id w) {
    Record("Form_Show_In_Pane(" + std::to_string(selected_form_) + ", " + std::to_string(w) + ")");
    Form* f = Find_Form(selected_form_);
    if (!f || f->owner != 0) {
        LTCX_Error::Set_Error(ERR_UI, ERR_UI_Mess, "Form_Show_In_Pane: no form is selected");
        return false;
    }
    if (w == Main_Window) {
        LTCX_Error::Set_Error(ERR_UI, ERR_UI_Mess, "Form_Show_In_Pane: the main window is no pane");
        return false;
    }
    if (!Find_Window(w, "Form_Show_In_Pane")) return false;
    f->modeless = true;
    f->hidden = false;
    f->pane = w;
    f->report_fields = f->report_tabs = true;
    return true;
}

Window_Id Recording_Kit::Form_Pane(int form) const {
    const Form* f = Find_Form(form);
    return f ? f->pane : 0;
}

bool Recording_Kit::Form_Is_Shown(int form) const {
    const Form* f = Find_Form(form);
    return f && f->modeless && !f->hidden;
}

bool Recording_Kit::Form_Is_Modeless(int form) const {
    const Form* f = Find_Form(form);
    return f && f->modeless;
}

// Returns a copy. An empty list can mean an unknown form, an unknown field or a field without
// items.
std::vector<std::string> Recording_Kit::Form_Items(int form, int id) const {
    const Form* f = Find_Form(form);
    if (!f) return {};
    auto it = f->fields.find(id);
    return it == f->fields.end() ? std::vector<std::string>() : it->second.items;
}

// Works through the queue from the front until something can be returned. Entries for
// Form_Turn_Window and Time_Out_Window are markers, so the place of a marker in the queue decides
// when a form step or a time-out comes between window messages. With timeout_ms 50, a time-out
// marker ahead of a message returns at once and leaves the message for the next wait; with -1 the
// marker is dropped and the message is looked at next.
Any_Message Recording_Kit::Wait_Any_Message(int timeout_ms) {
    Any_Message a;
    while (!messages.empty()) {
        // m refers to the front entry itself, so it must not be read after pop_front.
        const Message& m = messages.front();
        if (m.window == Form_Turn_Window) {
            messages.pop_front();
            a.source = Any_Source::Form;
            a.form = Next_Form_Step("Wait_Any_Message()");
            return a;
        }
        if (m.window == Time_Out_Window) {
            messages.pop_front();
            if (timeout_ms < 0) continue;  // a wait without end does not time out
            Record("Wait_Any_Message(" + std::to_string(timeout_ms) + ") -> none");
            if (on_time_out) on_time_out();
            return a;
        }
        if (Quiet(m)) {
            messages.pop_front();
            continue;
        }
        a.source = Any_Source::Window;
        // The message was only looked at, not popped: Wait_Message has to find it still at the
        // front.
        a.window = Wait_Message();
        return a;
    }
    // Reached only when the queue is empty, so form steps without a marker wait until the queued
    // messages are used up.
    if (!form_steps.empty()) {
        a.source = Any_Source::Form;
        a.form = Next_Form_Step("Wait_Any_Message()");
        return a;
    }
    a.source = Any_Source::Window;
    a.window = Wait_Message();  // the end of the script
    return a;
}

}  // namespace LTCX_UI
