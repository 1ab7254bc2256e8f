#include "ui/walk.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "math/ascii.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_UI {

namespace {

// Thrown from a wait once the road has shown what it was taken for: the
// program's run is left there, its objects freeing themselves.
struct Walk_End {};

std::string Trim(std::string_view s) { return std::string(LTCX_Text::Stripped(s)); }

// A button's text as a user reads it: no '&' marks.
std::string Plain(std::string_view text) {
    std::string s;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '&' && k + 1 < text.size() && text[k + 1] != '&') continue;
        if (text[k] == '&') ++k;
        s += text[k];
    }
    return Trim(s);
}

// Buttons that end a form rather than lead on: its OK, Cancel, help.
bool Ends_The_Form(int id, std::string_view text, int default_button, int cancel) {
    static const std::set<std::string> words = {"ok", "cancel", "help", "close", "exit", "quit", "abort", "yes",
                                                "no", "accept", "apply"};
    return id == 1 || id == 2 || id == 9 || id == default_button || id == cancel || words.count(LTCX_Ascii::Lower_Text(Plain(text)));
}

// The button that takes a form: its default button, else the one of id 1,
// else the one whose text is OK; 0 for none.
int Ok_Button(const Form_Template& t) {
    const auto button = [&](auto pick) {
        for (const Form_Control& c : t.controls)
            if ((c.kind == Form_Control_Kind::Push_Button || c.kind == Form_Control_Kind::Image_Button) && pick(c))
                return c.id;
        return 0;
    };
    if (int b = button([&](const Form_Control& c) { return t.default_button != 0 && c.id == t.default_button; }))
        return b;
    if (int b = button([](const Form_Control& c) { return c.id == 1; })) return b;
    return button([](const Form_Control& c) { return LTCX_Ascii::Lower_Text(Plain(c.text)) == "ok"; });
}
int Ok_Button(const Dialog_Template& t) {
    for (const Dialog_Control& c : t.controls)
        if (c.kind == Control_Kind::Default_Push_Button) return c.id;
    for (const Dialog_Control& c : t.controls)
        if (c.kind == Control_Kind::Push_Button && (c.id == 1 || LTCX_Ascii::Lower_Text(Plain(c.text)) == "ok")) return c.id;
    return 0;
}

// A number field of a form (or a page of it) or of a dialog.
struct Field_Key {
    int form = 0;  // the form, page or dialog that holds it
    int id = 0;
    int column = 0, row = 0;  // a grid's cell when column > 0
    bool dialog = false;
    auto operator<=>(const Field_Key&) const = default;
};
// Listed: one number the program put as text, in a field that may take
// several (a "Dist, Angl" field shown with its first).
enum class Number_Kind { Real, Integer, Several, Listed };

// What Python's float() (int() for whole numbers) gives the text; none when
// it refuses it.
std::optional<double> Python_Reads(const std::string& text, Number_Kind kind) {
    const std::string t = Trim(text);
    double v = 0;
    int n = 0;
    if (kind == Number_Kind::Integer) {
        if (!Read_Integer_Text(t, n)) return std::nullopt;
        return double(n);
    }
    if (!Read_Real_Text(t, v)) return std::nullopt;
    return v;
}

bool Same_Value(double shown, double typed) { return std::fabs(shown - typed) <= 0.005 * std::max(1.0, std::fabs(typed)); }

// Whether every popup above the command is enabled (a user reaches it).
bool Reachable(const Recording_Kit& kit, const Menu& m, int id) {
    for (const Menu_Item& i : m) {
        if (i.items.empty()) {
            if (i.id == id) return true;
            continue;
        }
        if (Reachable(kit, i.items, id)) return kit.Popup_Enabled(i.text);
    }
    return false;
}

enum class Mode { Discover, Trial, Close, Quit };

class Walk_Kit : public Recording_Kit {
  public:
    // ---- the road and what to do at its end
    Mode mode = Mode::Discover;
    Walk_Road road;
    std::size_t next = 0;
    std::size_t prefix = 0;  // the steps every road begins with
    std::vector<std::string> chosen;  // the files its selectors are answered with
    std::vector<Form_Edit> typed;     // what the user types first
    bool typed_done = false;
    // Trial: the form or dialog met at the road's end, its field, the text.
    int target = 0;
    bool target_dialog = false;
    bool target_base = false;  // a form of the main window (or pane, or beside it): taken by `taking`
    Field_Key field;
    Number_Kind kind = Number_Kind::Real;
    std::string field_name;
    // The texts typed in turn, the field opened again for each, and what
    // came of each one taken.
    std::vector<std::string> texts;
    std::size_t current = 0;
    struct Outcome {
        std::string text;
        enum class Kind { Held, Fault, Unjudged } kind = Kind::Held;
        std::string detail;  // the fault, or the box that left it unjudged
        bool read = false;   // the field was read when it was taken
    };
    std::vector<Outcome> outcomes;
    std::optional<Walk_Step> taking;  // for a base form: the step that reads the field
    // The form's own button that reads the field (not its OK: "Set all"),
    // the form staying.
    bool stays = false;
    // Close: the window closed by its close box.
    Window_Id window = No_Window;
    // Quit: the edit made, then the main window's close box (or the exit
    // command), each question answered as Esc answers it.
    Form_Edit edit;
    int exit_command = 0;
    Close_With_Edit_Report quit;
    bool ended = false;  // the program closed its main window
    // ---- what the walk finds
    Menu menu;
    std::optional<Menu> menu_at_end;  // the menu when the road was taken (it may be another window's)
    std::vector<Walk_Report::Met> met;  // forms and dialogs met at this road's end, in order
    std::vector<std::pair<Window_Id, std::string>> windows_open;
    std::map<Field_Key, Number_Kind> number_fields;  // filled with numbers while their form was loaded
    // The steps after which a field was read as a number, and as a text.
    std::map<Field_Key, std::vector<Walk_Step>> read_by, read_as_text_by;
    std::string verdict;  // the close's fault, empty when it held
    bool judged = false, skipped = false;
    int waits = 0;

    // ---- the kit's own bookkeeping of what is shown
    struct Shown_Form {
        int id = 0;
        Form_Template t;
        std::vector<Form_Template> pages;
        enum class Place { None, Top, Base } place = Place::None;
        int serial = 0;  // ---- which loading of it: a form loaded again is another
    };
    int loadings = 0;
    std::vector<Shown_Form> forms;
    std::optional<Dialog_Template> dialog;
    std::set<Window_Id> closed_windows;
    std::map<int, bool> reports_fields;  // forms that asked to hear of their fields' changes
    std::map<std::array<int, 3>, std::string> row_labels;  // form, grid, row: the label it shows

    bool Open_Main_Window(const Main_Window_Spec& spec) override {
        menu = spec.menu;
        return Recording_Kit::Open_Main_Window(spec);
    }
    void Replace_Menu(const Menu& m) override {
        menu = m;
        Recording_Kit::Replace_Menu(m);
    }
    Window_Id Open_Child_Window(const Child_Window_Spec& spec) override {
        const Window_Id w = Recording_Kit::Open_Child_Window(spec);
        windows_open.emplace_back(w, spec.title.empty() ? "window " + std::to_string(w) : spec.title);
        return w;
    }
    void Close_Child_Window(Window_Id w) override {
        closed_windows.insert(w);
        Recording_Kit::Close_Child_Window(w);
    }
    Window_Id Modeless_Load(const Dialog_Template& t, int x, int y) override {
        const Window_Id w = Recording_Kit::Modeless_Load(t, x, y);
        if (w != No_Window) windows_open.emplace_back(w, t.caption.empty() ? "dialog " + std::to_string(t.id) : t.caption);
        return w;
    }
    void Modeless_Unload(Window_Id w) override {
        closed_windows.insert(w);
        Recording_Kit::Modeless_Unload(w);
    }

    bool Form_Load(const Form_Template& t, const std::vector<Form_Template>& pages = {}) override {
        if (!Recording_Kit::Form_Load(t, pages)) return false;
        forms.push_back({t.id, t, pages, Shown_Form::Place::None, ++loadings});
        return true;
    }
    void Form_Show(Form_Place place) override {
        Recording_Kit::Form_Show(place);
        Mark_Shown(place == Form_Place::In_Main_Window ? Shown_Form::Place::Base : Shown_Form::Place::Top);
    }
    void Modeless_Form_Show(int x, int y) override {
        Recording_Kit::Modeless_Form_Show(x, y);
        Mark_Shown(Shown_Form::Place::Base);
    }
    bool Form_Show_In_Pane(Window_Id w) override {
        const bool ok = Recording_Kit::Form_Show_In_Pane(w);
        if (ok) Mark_Shown(Shown_Form::Place::Base);
        return ok;
    }
    void Form_Report_Changes(bool fields, bool tabs) override {
        Recording_Kit::Form_Report_Changes(fields, tabs);
        reports_fields[Form_Selected()] = fields;
    }
    void Form_Unload() override {
        Recording_Kit::Form_Unload();
        const std::vector<int> loaded = Forms_Loaded();
        std::erase_if(forms, [&](const Shown_Form& f) { return std::find(loaded.begin(), loaded.end(), f.id) == loaded.end(); });
    }
    bool Dialog_Load(const Dialog_Template& t) override {
        const bool ok = Recording_Kit::Dialog_Load(t);
        if (ok) dialog = t, dialog_serial = ++loadings;
        return ok;
    }
    int dialog_serial = 0;
    void Dialog_Unload() override {
        Recording_Kit::Dialog_Unload();
        dialog.reset();
    }

    // ---- the fields filled with numbers, and read
    // Only edit fields: a spin field takes no text but its number as it is
    // typed (what it refuses never shows), a slider is no field typed in.
    void Form_Put_Real(int id, double value, std::string_view format) override {
        Recording_Kit::Form_Put_Real(id, value, format);
        if (Edit_Field(Form_Selected(), id)) Filled({Form_Selected(), id}, Number_Kind::Real);
    }
    void Form_Put_Integer(int id, int value) override {
        Recording_Kit::Form_Put_Integer(id, value);
        if (Edit_Field(Form_Selected(), id)) Filled({Form_Selected(), id}, Number_Kind::Integer);
    }
    void Form_Put_Text(int id, std::string_view text) override {
        Recording_Kit::Form_Put_Text(id, text);
        const Form_Control* c = Control(Form_Selected(), id);
        if (c && c->kind == Form_Control_Kind::Edit_Field) Filled_Text({Form_Selected(), id}, text);
    }
    void Grid_Put_Real(int id, int column, int row, double value, std::string_view format) override {
        Recording_Kit::Grid_Put_Real(id, column, row, value, format);
        Filled_Cell(id, column, row, Number_Kind::Real);
    }
    void Grid_Put_Integer(int id, int column, int row, int value) override {
        Recording_Kit::Grid_Put_Integer(id, column, row, value);
        Filled_Cell(id, column, row, Number_Kind::Integer);
    }
    void Grid_Put_Text(int id, int column, int row, std::string_view text) override {
        Recording_Kit::Grid_Put_Text(id, column, row, text);
        const Form_Control* c = Control(Form_Selected(), id);
        if (c && column >= 1 && column <= int(c->columns.size()) &&
            c->columns[std::size_t(column - 1)].kind != Grid_Column_Kind::Check_Box &&
            c->columns[std::size_t(column - 1)].kind != Grid_Column_Kind::Combo) {
            const Field_Key k{Form_Selected(), id, column, 1};
            if (row == 1) Filled_Text(k, text);
        }
    }
    void Grid_Label_Row(int id, int row, std::string_view label) override {
        Recording_Kit::Grid_Label_Row(id, row, label);
        row_labels[{Form_Selected(), id, row}] = std::string(label);
    }
    void Dialog_Put_Real(int id, double value, std::string_view format) override {
        Recording_Kit::Dialog_Put_Real(id, value, format);
        if (Dialog_Edit(id)) Filled({dialog ? dialog->id : 0, id, 0, 0, true}, Number_Kind::Real);
    }
    void Dialog_Put_Integer(int id, int value) override {
        Recording_Kit::Dialog_Put_Integer(id, value);
        if (Dialog_Edit(id)) Filled({dialog ? dialog->id : 0, id, 0, 0, true}, Number_Kind::Integer);
    }
    void Dialog_Put_String(int id, std::string_view text) override {
        Recording_Kit::Dialog_Put_String(id, text);
        if (Dialog_Edit(id)) Filled_Text({dialog ? dialog->id : 0, id, 0, 0, true}, text);
    }

    bool Form_Get_Real(int id, double& v) override {
        const bool ok = Recording_Kit::Form_Get_Real(id, v);
        Read({Form_Selected(), id}, ok, v);
        return ok;
    }
    bool Form_Get_Integer(int id, int& v) override {
        const bool ok = Recording_Kit::Form_Get_Integer(id, v);
        Read({Form_Selected(), id}, ok, v);
        return ok;
    }
    std::string Form_Get_Text(int id) override {
        std::string t = Recording_Kit::Form_Get_Text(id);
        Read({Form_Selected(), id}, true, std::nullopt, false);
        return t;
    }
    bool Grid_Get_Real(int id, int column, int row, double& v) override {
        const bool ok = Recording_Kit::Grid_Get_Real(id, column, row, v);
        if (row == 1) Read({Form_Selected(), id, column, row}, ok, v);
        return ok;
    }
    bool Grid_Get_Integer(int id, int column, int row, int& v) override {
        const bool ok = Recording_Kit::Grid_Get_Integer(id, column, row, v);
        if (row == 1) Read({Form_Selected(), id, column, row}, ok, v);
        return ok;
    }
    std::string Grid_Get_Text(int id, int column, int row) override {
        std::string t = Recording_Kit::Grid_Get_Text(id, column, row);
        if (row == 1) Read({Form_Selected(), id, column, row}, true, std::nullopt, false);
        return t;
    }
    bool Dialog_Get_Real(int id, double& v) override {
        const bool ok = Recording_Kit::Dialog_Get_Real(id, v);
        Read({dialog ? dialog->id : 0, id, 0, 0, true}, ok, v);
        return ok;
    }

    // ---- the boxes
    Answer Show_Message_Box(const Message_Box& box) override {
        if (delivered) boxes.push_back(box.text);
        if (mode == Mode::Quit && delivered && !judged) {
            // Esc: the box's Cancel, else its No.
            if (!quit.asked) quit.question = box.text;
            quit.asked = true;
            Recording_Kit::Show_Message_Box(box);
            return box.buttons == Buttons::Ok                                                ? Answer::Ok
                   : box.buttons == Buttons::Yes_No_Cancel || box.buttons == Buttons::Ok_Cancel ? Answer::Cancel
                                                                                            : Answer::No;
        }
        return Recording_Kit::Show_Message_Box(box);
    }
    void Close() override {
        ended = true;
        Recording_Kit::Close();
    }

    // ---- the waits: each takes the next step of the road, or ends it
    // (The recording kit's waits call each other: only the program's own
    // call decides.)
    Message Wait_Message() override {
        if (!waiting) Decide(Wait::Window);
        const Inside in(waiting);
        return Recording_Kit::Wait_Message();
    }
    std::optional<Message> Wait_Message_For(int timeout_ms) override {
        if (!waiting) Decide(Wait::Window);
        const Inside in(waiting);
        return Recording_Kit::Wait_Message_For(timeout_ms);
    }
    Form_Message Wait_Form_Message() override {
        if (!waiting) Decide(Wait::Form);
        const Inside in(waiting);
        return Recording_Kit::Wait_Form_Message();
    }
    Any_Message Wait_Any_Message(int timeout_ms) override {
        if (!waiting) Decide(Wait::Any);
        const Inside in(waiting);
        return Recording_Kit::Wait_Any_Message(timeout_ms);
    }
    int Dialog_Wait() override {
        if (!waiting) Decide(Wait::Dialog);
        const Inside in(waiting);
        return Recording_Kit::Dialog_Wait();
    }

    // After the run: a trial whose program ended before its next wait.
    void Run_Ended() {
        if (!delivered || judged) return;
        if (mode == Mode::Quit) {
            judged = true;
            quit.ended = true;
            if (quit.asked) quit.fault = "Esc in \"" + quit.question + "\" ends the program, the edit lost";
            return;
        }
        if (mode == Mode::Close) {
            judged = true;
            if (!closed_windows.count(window)) verdict = "stays open after its close box (and Esc)";
            return;
        }
        Judge(std::nullopt);
    }

  private:
    enum class Wait { Window, Form, Any, Dialog };
    bool waiting = false;  // within a wait of the recording kit's
    struct Inside {
        bool& flag;
        explicit Inside(bool& f) : flag(f) { flag = true; }
        ~Inside() { flag = false; }
    };
    bool delivered = false;  // the trial's OK, the close box, given
    bool reopening = false;  // the road's last step given again to look at the form
    bool retook = false;     // the road's last step given again for the next text
    std::string before;      // what the field held before the text was typed
    int target_serial = 0;   // the loading of the form typed in
    std::vector<std::string> boxes;
    struct Field_Read {
        bool ok = false;
        std::optional<double> value;
    };
    std::vector<Field_Read> reads;

    static std::vector<const Form_Template*> Templates_Of(const Shown_Form& f) {
        std::vector<const Form_Template*> all{&f.t};
        for (const Form_Template& p : f.pages) all.push_back(&p);
        return all;
    }
    bool Edit_Field(int form, int id) const {
        const Form_Control* c = Control(form, id);
        return c && c->kind == Form_Control_Kind::Edit_Field;
    }
    const Form_Control* Control(int form, int id) const {
        for (const Shown_Form& f : forms) {
            const auto look = [&](const Form_Template& t) -> const Form_Control* {
                if (t.id != form) return nullptr;
                for (const Form_Control& c : t.controls)
                    if (c.id == id) return &c;
                return nullptr;
            };
            if (const Form_Control* c = look(f.t)) return c;
            for (const Form_Template& p : f.pages)
                if (const Form_Control* c = look(p)) return c;
        }
        return nullptr;
    }
    bool Dialog_Edit(int id) const {
        if (!dialog) return false;
        const Dialog_Control* c = Find_Control(*dialog, id);
        // A spin field takes no text that is not its number.
        return c && c->kind == Control_Kind::Edit_Field;
    }
    void Mark_Shown(Shown_Form::Place place) {
        const int id = Form_Selected();
        for (Shown_Form& f : forms)
            if (f.id == id) f.place = place;
    }
    void Filled(const Field_Key& k, Number_Kind n) {
        auto [it, fresh] = number_fields.emplace(k, n);
        if (!fresh && n == Number_Kind::Integer && it->second == Number_Kind::Real) it->second = n;
    }
    void Filled_Text(const Field_Key& k, std::string_view text) {
        std::vector<double> v;
        if (!Read_Reals_Text(text, v) || v.empty()) return;
        if (v.size() > 1) return Filled(k, Number_Kind::Several);
        number_fields.emplace(k, Number_Kind::Listed);
    }
    void Filled_Cell(int id, int column, int row, Number_Kind n) {
        if (row == 1) Filled({Form_Selected(), id, column, 1}, n);
    }
    void Read(const Field_Key& k, bool ok, std::optional<double> v, bool as_number = true) {
        if (mode == Mode::Discover && next == road.size() && road.size() > prefix) {
            auto& steps = (as_number ? read_by : read_as_text_by)[k];
            if (std::find(steps.begin(), steps.end(), road.back()) == steps.end()) steps.push_back(road.back());
        }
        if (delivered && k == field) reads.push_back({ok, v});
    }

    const Shown_Form* Top() const {
        for (auto f = forms.rbegin(); f != forms.rend(); ++f)
            if (f->place == Shown_Form::Place::Top) return &*f;
        return nullptr;
    }
    const Shown_Form* Base(int id) const {
        for (const Shown_Form& f : forms)
            if (f.id == id && f.place == Shown_Form::Place::Base) return &f;
        return nullptr;
    }
    bool Loaded(int id) const {
        return std::any_of(forms.begin(), forms.end(), [id](const Shown_Form& f) { return f.id == id; });
    }

    void Note_Met(const Shown_Form& f) {
        if (std::none_of(met.begin(), met.end(), [&](const Walk_Report::Met& m) { return !m.dialog && m.form.id == f.id; }))
            met.push_back({road, false, f.t, f.pages, {}, Filled_Count(false, f.t, f.pages),
                           f.place == Shown_Form::Place::Base});
    }
    void Note_Met(const Dialog_Template& t) {
        if (std::none_of(met.begin(), met.end(), [&](const Walk_Report::Met& m) { return m.dialog && m.form.id == t.id; }))
            met.push_back({road, true, Dialog_As_Form(t), {}, t, Filled_Count(true, Dialog_As_Form(t), {})});
    }
    // The number fields of a form (and its pages) filled with numbers now.
    int Filled_Count(bool is_dialog, const Form_Template& t, const std::vector<Form_Template>& pages) const {
        int n = 0;
        for (const auto& field : number_fields) {
            const Field_Key& k = field.first;
            if (k.dialog == is_dialog &&
                (k.form == t.id || std::any_of(pages.begin(), pages.end(), [&](const Form_Template& p) { return p.id == k.form; })))
                ++n;
        }
        return n;
    }

    // Queue one message for the wait about to run.
    void Give_Menu(Wait w, int command) {
        if (w == Wait::Form) {
            Form_Step s;
            s.message = {Form_Message_Kind::Menu_Command, 0, command, 0};
            form_steps.push_front(s);
        } else {
            messages.push_front(Message{Message_Type::Menu_Command, Main_Window, command});
        }
    }
    void Give_Press(Wait w, int form, int button, std::vector<Form_Edit> edits = {}, bool close_box = false) {
        if (w == Wait::Dialog) {
            Dialog_Step s;
            for (const Form_Edit& e : edits) s.type_text.emplace_back(e.id, e.text);
            s.press = button;
            dialog_steps.push_front(s);
            return;
        }
        Form_Step s;
        s.edits = std::move(edits);
        s.message = {Form_Message_Kind::Push_Button, form, button, close_box ? 1 : 0};
        form_steps.push_front(s);
    }
    void Give_Close(Wait w, Window_Id win) {
        if (w == Wait::Form) {
            Form_Step s;
            s.message = {Form_Message_Kind::Close_Request, win, 0, 0};
            form_steps.push_front(s);
        } else {
            messages.push_front(Message{Message_Type::Close_Request, win});
        }
    }
    // Esc on the form or dialog in front.
    void Give_Esc(Wait w) {
        if (w == Wait::Dialog) return Give_Press(w, dialog->id, dialog->cancel_id);
        if (const Shown_Form* f = Top()) Give_Press(w, f->id, 2, {}, true);
    }

    // The road's next step, when the program waits where it can take it.
    bool Take_Step(Wait w, const Walk_Step& s) {
        if (s.kind == Walk_Step::Kind::Menu) {
            if (w == Wait::Dialog || Top() || !Menu_Enabled(s.id) || !Reachable(*this, menu, s.id)) return false;
            Give_Menu(w, s.id);
            return true;
        }
        if (s.dialog) {
            if (w != Wait::Dialog || !dialog || dialog->id != s.form) return false;
            Give_Press(w, s.form, s.id);
            return true;
        }
        if (w == Wait::Dialog || w == Wait::Window) return false;
        // The button's form, or the page of it that holds the button.
        const auto holds = [&](const Shown_Form& f) {
            return f.id == s.form ||
                   std::any_of(f.pages.begin(), f.pages.end(), [&](const Form_Template& p) { return p.id == s.form; });
        };
        const Shown_Form* top = Top();
        if (top ? !holds(*top)
                : std::none_of(forms.begin(), forms.end(), [&](const Shown_Form& f) {
                      return f.place == Shown_Form::Place::Base && holds(f);
                  }))
            return false;
        if (Form_State(s.form, s.id) != Field_State::Enabled) return false;
        Give_Press(w, s.form, s.id);
        return true;
    }

    void Decide(Wait w) {
        if (++waits > 400 + 60 * int(texts.size())) {
            if (mode == Mode::Trial && current < texts.size())
                Outcome_Of(Outcome::Kind::Fault, "the program keeps waiting for what the walk does not give");
            if (mode == Mode::Close && !judged) verdict = "the program keeps waiting for what the walk does not give";
            judged = true;
            throw Walk_End{};
        }
        if (delivered && !judged) {
            // What was given to take the form is still to be taken.
            if (!form_steps.empty() || !messages.empty() || !dialog_steps.empty()) return;
            if (mode == Mode::Close) {
                judged = true;
                if (!closed_windows.count(window)) verdict = "stays open after its close box (and Esc)";
                throw Walk_End{};
            }
            if (mode == Mode::Quit) {
                judged = true;
                const std::string held = Trim(Form_Text(edit.form, edit.id, edit.column, edit.row));
                if (ended) quit.fault = "the main window closed after Esc in \"" + quit.question + "\"";
                else if (held != Trim(edit.text)) quit.fault = "the edit is lost: the field holds \"" + held + "\"";
                throw Walk_End{};
            }
            if (reopening && next < road.size()) {
                // The start's steps taken again (a form of the main window
                // read back from the file it was saved to).
                if (Take_Step(w, road[next])) {
                    ++next;
                    return;
                }
                if (w == Wait::Dialog || Top()) return Give_Esc(w);
                Outcome_Of(Outcome::Kind::Unjudged, "the file saved could not be opened again");
            } else if (!(reopening ? Look_Again(w) : Judge(w))) {
                return;  // the form asked for again
            }
            if (current >= texts.size()) throw Walk_End{};
            // The next text, where the program waits now.
        }
        if (!typed_done && next >= prefix) {
            // What the user types first, as the program's example does.
            typed_done = true;
            for (const Form_Edit& e : typed)
                if (Loaded(e.form)) {
                    Apply_Typed(e);
                    Filled_Text({e.form, e.id, e.column, e.row}, e.text);
                }
        }
        if (next < road.size()) {
            if (Take_Step(w, road[next])) {
                ++next;
                return;
            }
            // A form or dialog shown on the way that the road does not go
            // through is closed; else the road cannot be taken.
            if (w == Wait::Dialog || Top()) return Give_Esc(w);
            skipped = true;
            throw Walk_End{};
        }
        // At the road's end.
        if (mode == Mode::Discover) {
            if (w == Wait::Dialog) {
                Note_Met(*dialog);
                return Give_Esc(w);
            }
            if (const Shown_Form* f = Top()) {
                Note_Met(*f);
                return Give_Esc(w);
            }
            for (const Shown_Form& f : forms)
                if (f.place == Shown_Form::Place::Base) Note_Met(f);
            menu_at_end = menu;
            throw Walk_End{};
        }
        if (mode == Mode::Quit) {
            if (w == Wait::Dialog || Top()) return Give_Esc(w);
            if (!Loaded(edit.form)) {
                skipped = true;
                throw Walk_End{};
            }
            delivered = true;
            // The edit made as a user leaves the field, then the close.
            Form_Step leave;
            leave.edits = {edit};
            leave.message = {Form_Message_Kind::Field_Changed, edit.form,
                             edit.column > 0 ? Pack_Cell(edit.column, edit.row) : edit.id, 0, edit.column > 0 ? edit.id : 0};
            const auto close = [&](Wait now) {
                if (exit_command) return Give_Menu(now, exit_command);
                Give_Close(now, Main_Window);
            };
            if (w == Wait::Window) {
                Apply_Typed(edit);
                return close(w);
            }
            if (w == Wait::Form) {
                close(w);
                form_steps.push_front(leave);
                return;
            }
            form_steps.push_front(leave);
            messages.push_back(Form_Turn());
            messages.push_back(exit_command ? Message{Message_Type::Menu_Command, Main_Window, exit_command}
                                            : Message{Message_Type::Close_Request, Main_Window});
            return;
        }
        if (mode == Mode::Close) {
            if (w == Wait::Dialog || Top()) return Give_Esc(w);
            if (closed_windows.count(window) ||
                std::none_of(windows_open.begin(), windows_open.end(), [&](const auto& o) { return o.first == window; })) {
                skipped = true;
                throw Walk_End{};
            }
            delivered = true;
            return Give_Close(w, window);
        }
        // A trial: the field typed in, then the form taken.
        const bool at_target = target_dialog ? w == Wait::Dialog && dialog && dialog->id == target
                                             : (target_base ? !Top() && Base(target) : Top() && Top()->id == target);
        if (!at_target) {
            if (w == Wait::Dialog || (Top() && !target_base)) return Give_Esc(w);
            // Taken or closed: asked for again, as the road asked for it.
            if (current > 0 && !retook && road.size() > prefix && Take_Step(w, road.back())) {
                retook = true;
                return;
            }
            skipped = true;
            throw Walk_End{};
        }
        retook = false;
        if (!target_dialog && (field.column > 0 ? Cell_State(field.form, field.id, field.column, field.row)
                                                : Form_State(field.form, field.id)) != Field_State::Enabled) {
            skipped = true;
            throw Walk_End{};
        }
        delivered = true;
        boxes.clear();
        reads.clear();
        const std::string& text = texts[current];
        before = Trim(target_dialog ? Dialog_Get_String(field.id) : Form_Text(field.form, field.id, field.column, field.row));
        target_serial = target_dialog ? dialog_serial : target_base ? 0 : Top()->serial;
        // A cell is named by the label its row shows now, as the refusal of
        // it names it.
        if (field.column > 0 && !target_dialog)
            for (const Shown_Form& f : forms)
                for (const Form_Template* t : Templates_Of(f))
                    if (t->id == field.form) {
                        const auto label = row_labels.find({field.form, field.id, field.row});
                        field_name = Cell_Name(*t, field.id, field.column, field.row,
                                               label == row_labels.end() ? std::string() : label->second);
                    }
        const Form_Edit typed{field.form, field.id, text, field.column, field.row};
        if (target_dialog) return Give_Press(w, target, stays ? taking->id : Ok_Button(*dialog), {typed});
        if (!target_base) {
            // As a user leaves the field for the OK button: the form hears
            // that the field changed (when it asked to), then the press.
            if (stays) Give_Press(w, taking->form, taking->id);
            else Give_Press(w, target, Ok_Button(Top()->t));
            if (reports_fields[target] || reports_fields[field.form]) {
                Form_Step leave;
                leave.edits = {typed};
                leave.message = {Form_Message_Kind::Field_Changed, field.form, Field_Left(), 0, field.column > 0 ? field.id : 0};
                form_steps.push_front(leave);
            } else {
                form_steps.front().edits = {typed};
            }
            return;
        }
        // A form of the main window: the field left, then what reads it.
        Form_Step leave;
        leave.edits = {typed};
        leave.message = {Form_Message_Kind::Field_Changed, field.form, Field_Left(), 0, field.column > 0 ? field.id : 0};
        if (w == Wait::Window) {
            Apply_Typed(typed);
        } else {
            form_steps.push_front(leave);
            if (!taking) return;
        }
        if (taking && taking->kind == Walk_Step::Kind::Menu) {
            if (w == Wait::Form) {
                Form_Step s;
                s.message = {Form_Message_Kind::Menu_Command, 0, taking->id, 0};
                form_steps.insert(form_steps.begin() + 1, s);
            } else if (w == Wait::Any) {
                // The field left first (a form's turn), then the command.
                messages.push_back(Form_Turn());
                messages.push_back(Message{Message_Type::Menu_Command, Main_Window, taking->id});
            } else {
                Give_Menu(w, taking->id);
            }
        } else if (taking) {
            Form_Step s;
            s.message = {Form_Message_Kind::Push_Button, taking->form, taking->id, 0};
            form_steps.insert(form_steps.begin() + 1, s);
        }
    }
    // The field a Field_Changed message says was left: a grid's cell packed.
    int Field_Left() const { return field.column > 0 ? Pack_Cell(field.column, field.row) : field.id; }
    // What a user types into a field of the main window when the program
    // waits on its window alone: the text put as the form would hold it.
    void Apply_Typed(const Form_Edit& e) {
        const int keep = Form_Selected();
        Form_Select(e.form);
        if (e.column > 0) Recording_Kit::Grid_Put_Text(e.id, e.column, e.row, e.text);
        else Recording_Kit::Form_Put_Text(e.id, e.text);
        if (keep) Form_Select(keep);
    }

    // As a refusal names it: "Wavelength: ...", or in its own words ("Bad
    // Cell Parameters were introduced!"), or by its label's words before a
    // remark in parentheses ("Intensity observed Def.: 1,5").
    bool Box_Names_Field() const {
        if (field_name.empty()) return false;
        std::vector<std::string> names{field_name};
        const std::size_t cut = field_name.find(" (");
        if (cut != std::string::npos && cut >= 4) names.push_back(Trim(field_name.substr(0, cut)));
        for (const std::string& b : boxes) {
            const std::string low = LTCX_Ascii::Lower_Text(b);
            for (const std::string& n : names) {
                if (b.find(n + ":") != std::string::npos) return true;
                const std::string ln = LTCX_Ascii::Lower_Text(n);
                const bool long_enough = n.size() >= 6 || (n.size() >= 4 && &n != &names.front());
                for (std::size_t at = low.find(ln); long_enough && at != std::string::npos; at = low.find(ln, at + 1)) {
                    const auto letter = [](char c) { return LTCX_Ascii::Is_Letter_Or_Digit(c); };
                    const bool starts = at == 0 || !letter(low[at - 1]);
                    const bool ends = at + ln.size() == low.size() || !letter(low[at + ln.size()]);
                    if (starts && ends) return true;
                }
            }
        }
        return false;
    }

    // After a trial, the program waiting again: true once what came of the
    // text is known, false when the form was asked for again to see it.
    bool Judge(std::optional<Wait> w) {
        const std::string& text = texts[current];
        const std::optional<double> wanted = Python_Reads(text, kind);
        std::vector<double> words;
        const bool numbers = Read_Reals_Text(text, words) && !words.empty();
        if (Box_Names_Field()) return Held();
        const bool still = target_dialog ? w == Wait::Dialog && dialog && dialog->id == target && dialog_serial == target_serial
                                         : Loaded(target) && (target_base || (Top() && Top()->id == target &&
                                                                              Top()->serial == target_serial));
        const bool blank = Trim(text).empty();
        if (blank && LTCX_Ascii::Lower_Text(field_name).find("default") != std::string::npos) return Held();
        const bool read_failed = std::any_of(reads.begin(), reads.end(), [](const Field_Read& r) { return !r.ok; });
        if (!boxes.empty() && read_failed)
            return Fault("refused in a box that does not name the field: \"" + boxes.front() + "\"");
        // Refused or told for another reason (another field, the job): what
        // became of this field is not this road's to say.
        if (!boxes.empty()) return Outcome_Of(Outcome::Kind::Unjudged, boxes.front());
        // What float() refuses, taken without a word: only a blank (none
        // given) or numbers for a field that takes several may be, as the
        // field shown again tells.
        const bool several = kind == Number_Kind::Several || kind == Number_Kind::Listed;
        if (!wanted && !blank && !(several && numbers)) return Fault(What_Happened(still));
        if (wanted && still && !target_base && !stays) return Fault("the form neither takes the number nor says why");
        if (!blank && read_failed) return Fault("the field does not read and nothing is said");
        for (const Field_Read& r : reads)
            if (wanted && kind != Number_Kind::Several && r.ok && r.value && !Same_Value(*r.value, *wanted))
                return Fault("read as " + Record_Number(*r.value) + " without a word");
        // Read as the number typed: taken (a form that opens with its
        // defaults again says no more).
        if (wanted && std::any_of(reads.begin(), reads.end(), [](const Field_Read& r) { return r.ok && r.value; }))
            return Held();
        // The form opened again, as the road opened it: what the field then
        // shows is what was taken.
        if (w) {
            if (target_base && prefix > 0 && Take_Step(*w, road.front())) {
                reopening = true;
                next = 1;
                for (const std::string& f : chosen) file_choices.push_back({true, f});
                return false;
            }
            if (!target_base && road.size() > prefix && !still) {
                reopening = true;
                if (Take_Step(*w, road.back())) return false;
                reopening = false;
            }
        }
        if (wanted && !blank) return Held();
        return Outcome_Of(Outcome::Kind::Unjudged, "taken without a word, and not to be seen again");
    }
    bool Look_Again(Wait w) {
        reopening = false;
        const std::string& text = texts[current];
        const std::optional<double> wanted = Python_Reads(text, kind);
        const bool shown_again = target_dialog ? w == Wait::Dialog && dialog && dialog->id == target
                                               : target_base ? Base(target) != nullptr : Top() && Top()->id == target;
        // Not shown again (a form that runs its command once taken).
        if (!shown_again) return wanted ? Held() : Outcome_Of(Outcome::Kind::Unjudged, "not to be seen again");
        const std::string shown =
            Trim(target_dialog ? Dialog_Get_String(field.id) : Form_Text(field.form, field.id, field.column, field.row));
        // A blank is none given: shown blank again, or as the value the
        // program takes when none is given; not as the value kept.
        // A field read as text alone (the program's own reading) that shows
        // what it showed before: set aside by a switch of the form, or a
        // blank it reads as the value shown; not this road's to judge.
        const bool as_text = std::none_of(reads.begin(), reads.end(), [](const Field_Read& r) { return r.value.has_value(); });
        if (as_text && shown == before && !shown.empty())
            return Outcome_Of(Outcome::Kind::Unjudged, "shown again as before, \"" + shown + "\"");
        if (Trim(text).empty())
            return shown.empty() || shown != before || Label_States(shown)
                       ? Held()
                       : Fault("a blank keeps \"" + shown + "\" without a word");
        // The numbers typed, first in what is shown (a field of several
        // shows the ones not typed with the program's own values).
        std::vector<double> typed, seen;
        if (Read_Reals_Text(text, typed) && Read_Reals_Text(shown, seen) && typed.size() <= seen.size() &&
            (typed.size() == seen.size() || kind == Number_Kind::Listed || kind == Number_Kind::Several) &&
            std::equal(typed.begin(), typed.end(), seen.begin(), Same_Value))
            return Held();
        // A field the program reads as text keeps rules of its own (limits
        // put in order, held within the data): a number shown otherwise is
        // not this road's to judge; one read as a number must show again.
        if (as_text) return Outcome_Of(Outcome::Kind::Unjudged, "shown again as \"" + shown + "\"");
        return Fault("taken, and the field shown again holds \"" + shown + "\"");
    }
    // Whether the field's label states the value as its default, in
    // parentheses ("Xmin (19.85836)": an emptied field reads as it).
    bool Label_States(const std::string& shown) const {
        double v = 0, w = 0;
        const std::size_t open = field_name.find('('), close = field_name.find(')', open);
        return open != std::string::npos && close != std::string::npos &&
               Read_Real_Text(field_name.substr(open + 1, close - open - 1), v) && Read_Real_Text(shown, w) &&
               Same_Value(w, v);
    }
    std::string What_Happened(bool still) const {
        const bool failed = std::any_of(reads.begin(), reads.end(), [](const Field_Read& r) { return !r.ok; });
        if (still) return failed ? "the field does not read and the form stays without a word"
                                 : "the form stays without a word";
        if (failed) return "the field does not read and nothing is said";
        if (!reads.empty()) return "taken without a word";
        return "taken without a word (the field is not read)";
    }
    bool Held() { return Outcome_Of(Outcome::Kind::Held, ""); }
    bool Fault(const std::string& what) { return Outcome_Of(Outcome::Kind::Fault, what); }
    bool Fault_Unless_Empty(const std::string& what) { return what.empty() ? Held() : Fault(what); }
    // What came of the text typed now; the next text is typed next.
    bool Outcome_Of(Outcome::Kind k, const std::string& detail) {
        outcomes.push_back({texts[current], k, detail, !reads.empty()});
        ++current;
        delivered = reopening = false;
        boxes.clear();
        reads.clear();
        return true;
    }
};

// One road taken from a fresh start of the program.
void Take(const Walked_Program& p, Walk_Kit& kit) {
    for (const std::string& f : p.chosen_files) kit.file_choices.push_back({true, f});
    kit.prefix = p.start.size();
    kit.chosen = p.chosen_files;
    kit.typed = p.typed_first;
    try {
        p.run(kit);
    } catch (const Walk_End&) {
    }
    kit.Run_Ended();
}

std::string Step_Text(const Walk_Report& r, const Walk_Step& s) {
    if (s.kind == Walk_Step::Kind::Menu) {
        std::string found;
        const std::function<bool(const Menu&, const std::string&)> look = [&](const Menu& m, const std::string& above) {
            for (const Menu_Item& i : m) {
                const std::string here = above.empty() ? Plain(i.text) : above + " > " + Plain(i.text);
                if (!i.items.empty() && look(i.items, here)) return true;
                if (i.items.empty() && i.id == s.id) return found = here, true;
            }
            return false;
        };
        for (const Menu& menu : r.menus)
            if (found.empty()) look(menu, "");
        return found.empty() ? "command " + std::to_string(s.id) : found;
    }
    for (const Walk_Report::Met& m : r.forms)
        if (m.dialog == s.dialog && m.form.id == s.form)
            for (const Form_Control& c : m.form.controls)
                if (c.id == s.id) return "[" + m.form.caption + "] " + Plain(c.text);
    return "[form " + std::to_string(s.form) + "] button " + std::to_string(s.id);
}

// The buttons of a form met that lead on.
std::vector<Walk_Step> Buttons_Of(const Walk_Report::Met& m) {
    std::vector<Walk_Step> steps;
    if (m.dialog) {
        for (const Dialog_Control& c : m.dialog_table.controls)
            if ((c.kind == Control_Kind::Push_Button || c.kind == Control_Kind::Default_Push_Button) &&
                !Ends_The_Form(c.id, c.text, Ok_Button(m.dialog_table), m.dialog_table.cancel_id))
                steps.push_back({Walk_Step::Kind::Press, m.form.id, c.id, true});
        return steps;
    }
    const auto add = [&](const Form_Template& t) {
        for (const Form_Control& c : t.controls)
            if ((c.kind == Form_Control_Kind::Push_Button || c.kind == Form_Control_Kind::Image_Button) &&
                !Ends_The_Form(c.id, c.text, m.form.default_button, 2))
                steps.push_back({Walk_Step::Kind::Press, t.id, c.id, false});
    };
    add(m.form);
    for (const Form_Template& p : m.pages) add(p);
    return steps;
}

bool Left_Out(const Walked_Program& p, const Menu_Item& i) {
    return std::find(p.left_out.begin(), p.left_out.end(), i.text) != p.left_out.end();
}

// The commands of a menu, each with its text (the same number may be
// another command in another window's menu).
void Commands(const Walked_Program& p, const Menu& m, std::vector<std::pair<int, std::string>>& ids) {
    for (const Menu_Item& i : m) {
        if (Left_Out(p, i)) continue;
        if (!i.items.empty()) Commands(p, i.items, ids);
        else if (i.id != 0 && std::none_of(ids.begin(), ids.end(), [&](const auto& c) { return c.first == i.id; }))
            ids.emplace_back(i.id, i.text);
    }
}



struct Discovery {
    Walk_Report report;
    std::map<Field_Key, Number_Kind> fields;
    std::map<Field_Key, std::vector<Walk_Step>> read_by, read_as_text_by;
    std::map<std::pair<bool, int>, Walk_Road> field_form_road;  // (dialog, form or page) -> the road to its form
    std::vector<std::pair<Window_Id, Walk_Road>> window_roads;
};

Discovery Discover(const Walked_Program& p) {
    Discovery d;
    std::deque<Walk_Road> roads{p.start};
    const int depth = p.depth + int(p.start.size());
    std::set<std::pair<bool, int>> seen;
    std::set<std::string> window_titles;
    std::set<std::pair<int, std::string>> commands_seen;
    while (!roads.empty()) {
        const Walk_Road road = roads.front();
        roads.pop_front();
        Walk_Kit kit;
        kit.road = road;
        Take(p, kit);
        // The commands of a menu shown at the road's end (the main window's,
        // or one that took its place) that no road has taken yet.
        if (kit.menu_at_end && int(road.size()) < depth) {
            std::vector<std::pair<int, std::string>> ids;
            Commands(p, *kit.menu_at_end, ids);
            bool fresh = false;
            for (const auto& c : ids)
                if (commands_seen.insert(c).second) {
                    Walk_Road longer = road;
                    longer.push_back({Walk_Step::Kind::Menu, 0, c.first, false});
                    roads.push_back(longer);
                    fresh = true;
                }
            if (fresh) d.report.menus.push_back(*kit.menu_at_end);
        }
        for (const auto& [k, n] : kit.number_fields) d.fields.emplace(k, n);
        for (const auto& [k, steps] : kit.read_by)
            for (const Walk_Step& s : steps) d.read_by[k].push_back(s);
        for (const auto& [k, steps] : kit.read_as_text_by)
            for (const Walk_Step& s : steps) d.read_as_text_by[k].push_back(s);
        for (const auto& [w, title] : kit.windows_open)
            if (!kit.closed_windows.count(w) && window_titles.insert(title).second) {
                d.report.windows.push_back({road, title});
                d.window_roads.emplace_back(w, road);
            }
        for (const Walk_Report::Met& m : kit.met) {
            if (!seen.insert({m.dialog, m.form.id}).second) {
                // Met again: the road that shows it with more of its numbers
                // is the one its fields are tried on.
                // (A form of the main window stays the one met at the start.)
                for (Walk_Report::Met& known : d.report.forms)
                    if (known.dialog == m.dialog && known.form.id == m.form.id && m.filled > known.filled &&
                        known.road != p.start) {
                        known.road = m.road, known.filled = m.filled;
                        d.field_form_road[{m.dialog, m.form.id}] = m.road;
                    }
                continue;
            }
            d.report.forms.push_back(m);
            d.field_form_road[{m.dialog, m.form.id}] = m.road;
            for (const Form_Template& pg : m.pages) d.field_form_road[{false, pg.id}] = m.road;
            if (int(m.road.size()) < depth)
                for (const Walk_Step& s : Buttons_Of(m)) {
                    Walk_Road longer = m.road;
                    longer.push_back(s);
                    roads.push_back(longer);
                }
        }
    }
    return d;
}

// The form of the report that holds a field (the form itself, or its page).
const Walk_Report::Met* Holder(const Walk_Report& r, const Field_Key& k) {
    for (const Walk_Report::Met& m : r.forms) {
        if (m.dialog != k.dialog) continue;
        if (m.form.id == k.form) return &m;
        for (const Form_Template& pg : m.pages)
            if (pg.id == k.form) return &m;
    }
    return nullptr;
}

// A cell of a whole-number column takes what its editor lets through, a
// key at a time: a sign, then digits.
bool Whole_Number_Cell(const Walk_Report::Met& m, const Field_Key& k) {
    if (k.column < 1) return false;
    const auto look = [&](const Form_Template& t) {
        for (const Form_Control& c : t.controls)
            if (c.id == k.id && k.column <= int(c.columns.size()))
                return c.columns[std::size_t(k.column - 1)].kind == Grid_Column_Kind::Integer;
        return false;
    };
    if (look(m.form)) return true;
    return std::any_of(m.pages.begin(), m.pages.end(), look);
}
std::string As_A_Whole_Number_Cell_Takes(const std::string& text) {
    std::string kept;
    for (const char c : text)
        if ((c >= '0' && c <= '9') || ((c == '+' || c == '-') && kept.empty())) kept += c;
    return kept;
}

std::string Field_Label(const Walk_Report::Met& m, const Field_Key& k) {
    const Form_Template* t = &m.form;
    for (const Form_Template& pg : m.pages)
        if (pg.id == k.form) t = &pg;
    return k.column > 0 ? Cell_Name(*t, k.id, k.column, k.row, "") : Field_Name(*t, k.id);
}

}  // namespace

const std::vector<std::string>& Walk_Texts() {
    // The blank last: after a number taken, what it keeps shows.
    static const std::vector<std::string> texts = {"1,5", "abc", "6.2 5", "+1.5", "1.5 ", "1.5e0", ""};
    return texts;
}

std::string Road_Text(const Walk_Report& r, const Walk_Road& road) {
    std::string t;
    for (const Walk_Step& s : road) t += (t.empty() ? "" : ", ") + Step_Text(r, s);
    return t.empty() ? "at the start" : t;
}

Walk_Report Walk_Menus(const Walked_Program& p) { return Discover(p).report; }

Close_With_Edit_Report Walk_Close_With_Edit(const Walked_Program& p, const Recording_Kit::Form_Edit& edit, int exit_command) {
    Walk_Kit kit;
    kit.mode = Mode::Quit;
    kit.road = p.start;
    kit.edit = edit;
    kit.exit_command = exit_command;
    Take(p, kit);
    if (kit.skipped) kit.quit.fault = "the field to edit is not shown once the start is taken";
    return kit.quit;
}

Walk_Report Walk_Number_Fields_And_Windows(const Walked_Program& p) {
    Discovery d = Discover(p);
    Walk_Report& r = d.report;
    const std::vector<std::string>& texts = p.texts.empty() ? Walk_Texts() : p.texts;
    for (const auto& field : d.fields) {
        // (Named, not bound: the lambdas below take them.)
        const Field_Key& k = field.first;
        const Number_Kind n = field.second;
        const Walk_Report::Met* m = Holder(r, k);
        if (!m) continue;  // filled while a form the walk did not stop at was loaded
        // A form met at the start, or left shown once its road is taken, is
        // the main window's (or beside it): read by the steps that read it.
        // A form of the main window, or beside it (taken by its own OK, or
        // by what reads it), stays shown.
        const bool main_form = !m->dialog && m->beside;
        std::optional<Walk_Step> taking;
        // (A button of id 1 of the main window's form is no OK by its number
        // alone: "Browse...".)
        const int ok = Ok_Button(m->form);
        const bool says_ok = ok != 0 && std::any_of(m->form.controls.begin(), m->form.controls.end(), [&](const Form_Control& c) {
            const std::string t = LTCX_Ascii::Lower_Text(Plain(c.text));
            return c.id == ok && (t == "ok" || t == "apply" || t == "accept");
        });
        if (main_form && says_ok) {
            taking = Walk_Step{Walk_Step::Kind::Press, m->form.id, ok, false};
        } else if (main_form) {
            // The step that takes it: one that reads it as a number, else a
            // save that reads its text (the other readers of its text may
            // only look whether it changed).
            const auto saves = [&](const std::vector<Walk_Step>& steps) -> std::optional<Walk_Step> {
                for (const Walk_Step& s : steps)
                    if (LTCX_Ascii::Lower_Text(Step_Text(r, s)).find("save") != std::string::npos) return s;
                return std::nullopt;
            };
            const auto number = d.read_by.find(k);
            if (number != d.read_by.end() && !number->second.empty()) {
                taking = saves(number->second);
                if (!taking) taking = number->second.front();
            } else if (const auto text = d.read_as_text_by.find(k); text != d.read_as_text_by.end()) {
                taking = saves(text->second);
                // Else a button of the form itself that reads it ("Metrics
                // Data"), where no save takes the form.
                const bool any_save = std::any_of(d.read_as_text_by.begin(), d.read_as_text_by.end(), [&](const auto& e) {
                    return saves(e.second).has_value();
                });
                for (const Walk_Step& s : text->second)
                    if (!taking && !any_save && s.kind == Walk_Step::Kind::Press && s.form == m->form.id) taking = s;
            }
            if (!taking) continue;  // nothing takes it
        } else if (m->dialog ? Ok_Button(m->dialog_table) == 0 : Ok_Button(m->form) == 0) {
            continue;  // no button takes the form
        }
        const std::string name = Field_Label(*m, k);
        ++r.number_fields;
        std::string where = p.name + ": " + Road_Text(r, m->road) + " [" + m->form.caption + "] field \"" +
                                  (name.empty() ? "(no name)" : name) + "\" (" + std::to_string(k.id) +
                                  (k.column > 0 ? ", column " + std::to_string(k.column) : "") + ")" +
                                  (taking ? " taken by " + Step_Text(r, *taking) : std::string());
        if (name.empty()) r.faults.push_back(where + ": the field has no name a refusal could give");
        std::vector<std::string> typed;
        for (const std::string& given : texts) {
            const std::string text = Whole_Number_Cell(*m, k) ? As_A_Whole_Number_Cell_Takes(given) : given;
            if (std::find(typed.begin(), typed.end(), text) == typed.end()) typed.push_back(text);
        }
        // The texts in turn, as many as a start of the program takes; the
        // rest from a fresh start.
        const auto trials = [&](const std::optional<Walk_Step>& by, bool stays) {
            std::vector<Walk_Kit::Outcome> found;
            for (std::size_t from = 0; from < typed.size();) {
                Walk_Kit kit;
                kit.mode = Mode::Trial;
                kit.road = m->road;
                kit.target = m->form.id;
                kit.target_dialog = m->dialog;
                kit.target_base = main_form;
                kit.taking = by;
                kit.stays = stays;
                kit.field = k;
                kit.kind = n;
                kit.field_name = name;
                kit.texts.assign(typed.begin() + std::ptrdiff_t(from), typed.end());
                Take(p, kit);
                found.insert(found.end(), kit.outcomes.begin(), kit.outcomes.end());
                // A text the program could not be brought to is passed over.
                from += std::max<std::size_t>(kit.outcomes.size(), 1);
            }
            return found;
        };
        std::vector<Walk_Kit::Outcome> outcomes = trials(taking, false);
        // A field its form's OK does not read, read by a button of the form
        // that stays ("Set all"): tried through that button.
        // (An Apply beside the OK is such a button, though no road goes on
        // from it.)
        if (!main_form && std::none_of(outcomes.begin(), outcomes.end(), [](const Walk_Kit::Outcome& o) { return o.read; })) {
            std::optional<Walk_Step> by;
            if (const auto found = d.read_by.find(k); found != d.read_by.end())
                for (const Walk_Step& s : found->second)
                    if (!by && s.kind == Walk_Step::Kind::Press && s.dialog == m->dialog &&
                        (s.form == m->form.id || std::any_of(m->pages.begin(), m->pages.end(),
                                                              [&](const Form_Template& pg) { return pg.id == s.form; })))
                        by = s;
            if (!by && !m->dialog)
                for (const Form_Control& c : m->form.controls)
                    if (!by && c.kind == Form_Control_Kind::Push_Button && c.id != ok &&
                        LTCX_Ascii::Lower_Text(Plain(c.text)) == "apply")
                        by = Walk_Step{Walk_Step::Kind::Press, m->form.id, c.id, false};
            if (by) {
                outcomes = trials(by, true);
                where += " taken by " + Step_Text(r, *by);
            }
        }
        // A text float() refuses that the program answers with the very box
        // a number gets ("hkl list stored"): taken as a number, in silence.
        const auto first_line = [](const std::string& t) {
            std::istringstream in(t);
            std::string line;
            while (std::getline(in, line) && Trim(line).empty()) {
            }
            return Trim(line);
        };
        for (Walk_Kit::Outcome& o : outcomes) {
            // (A field not read at all was not taken: the form stopped
            // before it for another reason, "No profile selected".)
            if (o.kind != Walk_Kit::Outcome::Kind::Unjudged || !o.read || Python_Reads(o.text, n) || Trim(o.text).empty())
                continue;
            for (const Walk_Kit::Outcome& good : outcomes)
                if (good.kind == Walk_Kit::Outcome::Kind::Unjudged && Python_Reads(good.text, n) &&
                    !first_line(good.detail).empty() && first_line(good.detail) == first_line(o.detail)) {
                    o = {o.text, Walk_Kit::Outcome::Kind::Fault,
                         "taken as a number is, told only \"" + first_line(o.detail) + "\""};
                    break;
                }
        }
        for (const Walk_Kit::Outcome& o : outcomes) {
            if (o.kind == Walk_Kit::Outcome::Kind::Unjudged) {
                r.unjudged.push_back(where + ", typed \"" + o.text + "\": " + o.detail);
                continue;
            }
            ++r.trials;
            if (o.kind == Walk_Kit::Outcome::Kind::Fault)
                r.faults.push_back(where + ", typed \"" + o.text + "\": " + o.detail);
        }
    }
    for (const auto& [w, road] : d.window_roads) {
        Walk_Kit kit;
        kit.mode = Mode::Close;
        kit.road = road;
        kit.window = w;
        Take(p, kit);
        if (kit.skipped && !kit.judged) continue;
        ++r.closes;
        std::string title;
        for (const Walk_Report::Window_Met& wm : r.windows)
            if (wm.road == road) title = wm.title;
        if (!kit.verdict.empty())
            r.faults.push_back(p.name + ": " + Road_Text(r, road) + " the window [" + title + "] " + kit.verdict);
    }
    return r;
}

}  // namespace LTCX_UI
