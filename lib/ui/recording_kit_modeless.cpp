// The recording kit's modeless dialogs: each loaded table with its fields,
// by window id; every call is one line of the record.
#include "ui/recording_kit.hpp"

namespace LTCX_UI {

using LTCX_Error::Set_Error;

namespace {
// Multi-line texts stay on one line of the record.
std::string One_Line(std::string_view s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return Record_Text(out);
}
}  // namespace

// Builds the dialog in a local Modeless and stores it only when all its controls are accepted. A
// repeated control id returns No_Window, with nothing stored and no window id used up.
Window_Id Recording_Kit::Modeless_Load(const Dialog_Template& t, int x, int y) {
    Modeless m;
    m.table = t;
    for (const Dialog_Control& c : t.controls) {
        // Must come before the assignment below, which would silently replace the first control's
        // field.
        if (m.fields.count(c.id)) {
            Record("Modeless_Load(" + std::to_string(t.id) + ") -> " + std::to_string(No_Window));
            Set_Error(ERR_UI, ERR_UI_Mess,
                      "Modeless_Load: control " + std::to_string(c.id) + " appears twice in dialog " +
                          std::to_string(t.id));
            return No_Window;
        }
        Field f{c.kind, {}, false};
        // A spin field starts with its template text, or "0" if that is empty; fields of other
        // kinds start empty, even when the template gives them a text.
        if (c.kind == Control_Kind::Integer_Spin) f.text = c.text.empty() ? "0" : c.text;
        m.fields[c.id] = f;
    }
    const Window_Id w = next_window_++;
    // The table and fields are moved out of m here, so the record line below reads from t instead.
    modeless_[w] = std::move(m);
    Record("Modeless_Load(" + std::to_string(t.id) + ", " + Record_Text(t.caption) + ", at " + std::to_string(x) +
           " " + std::to_string(y) + ", " + std::to_string(t.controls.size()) + " controls) -> " +
           std::to_string(w));
    return w;
}

bool Recording_Kit::Modeless_Loaded(Window_Id w) { return modeless_.count(w) != 0; }

void Recording_Kit::Modeless_Unload(Window_Id w) {
    Record("Modeless_Unload(" + std::to_string(w) + ")");
    modeless_.erase(w);
}

// Shared lookup for the calls that reach a field. It raises a different error for an unknown
// window and for an unknown control, each opening with the caller's name, and returns null for
// both. The pointer leads into the stored dialog and dies with it in Modeless_Unload.
Recording_Kit::Field* Recording_Kit::Modeless_Field(Window_Id w, int id, const char* caller) {
    auto it = modeless_.find(w);
    if (it == modeless_.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess, std::string(caller) + ": no modeless dialog " + std::to_string(w));
        return nullptr;
    }
    auto f = it->second.fields.find(id);
    if (f == it->second.fields.end()) {
        Set_Error(ERR_UI, ERR_UI_Mess,
                  std::string(caller) + ": dialog " + std::to_string(it->second.table.id) + " has no control " +
                      std::to_string(id));
        return nullptr;
    }
    return &f->second;
}

void Recording_Kit::Modeless_Put_String(Window_Id w, int id, std::string_view text) {
    Field* f = Modeless_Field(w, id, "Modeless_Put_String");
    // Text boxes pass through Text_Box_Text before anything else, so the record shows the text as
    // the field holds it. With no field the plain text is still recorded.
    const std::string kept = f && f->kind == Control_Kind::Text_Box ? Text_Box_Text(text) : std::string(text);
    Record("Modeless_Put_String(" + std::to_string(w) + ", " + std::to_string(id) + ", " + One_Line(kept) + ")");
    if (f) f->text = kept;
}

std::string Recording_Kit::Modeless_Get_String(Window_Id w, int id) {
    const Field* f = Modeless_Field(w, id, "Modeless_Get_String");
    const std::string value = f ? f->text : std::string();
    Record("Modeless_Get_String(" + std::to_string(w) + ", " + std::to_string(id) + ") -> " + One_Line(value));
    return value;
}

// Stands for the user's typing, so it adds no line to the record, but it converts text-box input
// just as Modeless_Put_String does.
void Recording_Kit::User_Types(Window_Id w, int id, std::string_view text) {
    if (Field* f = Modeless_Field(w, id, "User_Types"))
        f->text = f->kind == Control_Kind::Text_Box ? Text_Box_Text(text) : std::string(text);
}

bool Recording_Kit::Show_Document(const std::string& path) {
    Record("Show_Document(" + Record_Text(path) + ") -> true");
    return true;
}

Typed_Line Recording_Kit::Read_Line(Window_Id w) {
    Typed_Line t;
    // An unknown window returns before the queue is touched, so the next typed line stays there
    // for a later call.
    if (!Find_Window(w, "Read_Line")) {
        Record("Read_Line(" + std::to_string(w) + ") -> closed");
        return t;
    }
    if (!typed_lines.empty()) {
        t = typed_lines.front();
        typed_lines.pop_front();
    }
    // Cut before recording and echoing, so the record, the window and the caller all get the same
    // text.
    if (t.text.size() > Max_Typed_Line) t.text.resize(Max_Typed_Line);
    // Indexed by the value of t.status, so the words must keep the enumerators' order.
    static const char* const status[] = {"ok", "cancelled", "closed"};
    Record("Read_Line(" + std::to_string(w) + ") -> " + status[int(t.status)] +
           (t.status == Line_Status::Ok ? " " + Record_Text(t.text) : std::string()));
    // Only an accepted line is echoed into the window; a cancelled or closed one leaves its
    // contents alone.
    if (t.status == Line_Status::Ok) Append_Line(w, t.text);
    return t;
}

// Unlike Modeless_Get_String, this adds no record line and raises no error; an unknown window or
// control simply gives an empty string.
std::string Recording_Kit::Modeless_Text(Window_Id w, int id) const {
    auto it = modeless_.find(w);
    if (it == modeless_.end()) return {};
    auto f = it->second.fields.find(id);
    return f == it->second.fields.end() ? std::string() : f->second.text;
}

}  // namespace LTCX_UI
