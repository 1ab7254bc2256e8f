// The names a user reads for the fields of a form, and the refusal of a
// field that holds no number.
#include <algorithm>

#include "math/fixed_text.hpp"
#include "ui/forms.hpp"
#include "ui/ui.hpp"

namespace LTCX_UI {

namespace {

// A label's text as a name: no access-key marks, no blanks or colon at its end.
std::string Bare(std::string_view text) {
    std::string s;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '&' && k + 1 < text.size() && text[k + 1] != '&') continue;
        if (text[k] == '&') ++k;
        s += text[k];
    }
    std::string t(LTCX_Text::Stripped(s));
    while (!t.empty() && (t.back() == ':' || t.back() == '=' || t.back() == ' ')) t.pop_back();
    return std::string(LTCX_Text::Stripped(t));
}

// "Cell: 2 numbers given, 6 wanted".
std::string Count_Refusal(std::string_view name, int count, int least, int most) {
    const std::string who = name.empty() ? std::string("A field") : std::string(name);
    const std::string wanted = least == most ? std::to_string(least) : std::to_string(least) + " to " + std::to_string(most);
    return who + ": " + std::to_string(count) + (count == 1 ? " number" : " numbers") + " given, " + wanted + " wanted";
}

bool Overlap(int a, int a_size, int b, int b_size) { return a < b + b_size && b < a + a_size; }

// The height a control shows: a combo box's table height counts its
// dropped list too, which is no part of its line.
int Shown_Height(const Form_Control& c) {
    return std::max(c.kind == Form_Control_Kind::Combo_Box ? std::min(c.height, 14) : c.height, 1);
}

bool On_Line(const Form_Control& a, const Form_Control& b) { return Overlap(a.y, Shown_Height(a), b.y, Shown_Height(b)); }

// A control a user types in or chooses from (what a label names).
bool Is_Field(const Form_Control& c) {
    return c.kind != Form_Control_Kind::Label && c.kind != Form_Control_Kind::Group_Box &&
           c.kind != Form_Control_Kind::Push_Button && c.kind != Form_Control_Kind::Picture &&
           c.kind != Form_Control_Kind::Image_Button && c.kind != Form_Control_Kind::Progress_Bar;
}

// The heading of the column of fields that f stands in: the nearest label
// over it, across its left part, that names no field on its own line, with
// only fields between them.
const Form_Control* Column_Heading(const Form_Template& t, const Form_Control& f) {
    const Form_Control* heading = nullptr;
    for (const Form_Control& c : t.controls)
        if (c.kind == Form_Control_Kind::Label && !Bare(c.text).empty() && c.y + c.height <= f.y + 2 &&
            Overlap(c.x, std::max(c.width, 1), f.x, std::max(std::min(f.width, c.width), 1)) &&
            (!heading || c.y > heading->y))
            heading = &c;
    if (!heading) return nullptr;
    // A row of headings: another label on the heading's line stands over
    // another field of f's line.
    const bool headings = std::any_of(t.controls.begin(), t.controls.end(), [&](const Form_Control& h) {
        return h.kind == Form_Control_Kind::Label && &h != heading && On_Line(h, *heading) &&
               std::any_of(t.controls.begin(), t.controls.end(), [&](const Form_Control& c) {
                   return &c != &f && Is_Field(c) && On_Line(c, f) &&
                          Overlap(h.x, std::max(h.width, 1), c.x, std::max(c.width, 1));
               });
    });
    if (!headings) return nullptr;
    for (const Form_Control& c : t.controls) {
        if (&c == heading || &c == &f) continue;
        // A field on the heading's line makes it a label of that field.
        if (Is_Field(c) && On_Line(c, *heading)) return nullptr;
        // Only fields of the column between the heading and f.
        if (!Is_Field(c) && c.kind != Form_Control_Kind::Label && c.y > heading->y && c.y < f.y &&
            Overlap(c.x, std::max(c.width, 1), f.x, std::max(f.width, 1)))
            return nullptr;
    }
    return heading;
}

}  // namespace

std::string Field_Name(const Form_Template& t, int id) {
    const auto at = std::find_if(t.controls.begin(), t.controls.end(), [id](const Form_Control& c) { return c.id == id; });
    if (at == t.controls.end()) return {};
    const Form_Control& f = *at;
    const Form_Control* best = nullptr;
    // A label on its left on its line, the nearest, with no other field
    // between them (that label is the other field's).
    const auto field_between = [&](const Form_Control& label) {
        return std::any_of(t.controls.begin(), t.controls.end(), [&](const Form_Control& c) {
            return &c != &f && &c != &label && Is_Field(c) && On_Line(c, label) && c.x >= label.x && c.x < f.x;
        });
    };
    for (const Form_Control& c : t.controls)
        if (c.kind == Form_Control_Kind::Label && &c != &f && !Bare(c.text).empty() && On_Line(c, f) && c.x < f.x &&
            (!best || c.x > best->x) && !field_between(c))
            best = &c;
    // Else one just above it, over its left part, that names no field on
    // its own line.
    const auto names_one_beside = [&](const Form_Control& label) {
        return std::any_of(t.controls.begin(), t.controls.end(),
                           [&](const Form_Control& c) { return Is_Field(c) && On_Line(c, label) && c.x > label.x; });
    };
    if (!best)
        for (const Form_Control& c : t.controls)
            if (c.kind == Form_Control_Kind::Label && &c != &f && !Bare(c.text).empty() && c.y < f.y &&
                c.y + c.height <= f.y + 2 && f.y - (c.y + c.height) <= 12 &&
                Overlap(c.x, std::max(c.width, 1), f.x, std::max(f.width, 1)) && (!best || c.y > best->y) &&
                !names_one_beside(c))
                best = &c;
    // Else the frame around it, the innermost.
    if (!best)
        for (const Form_Control& c : t.controls)
            if (c.kind == Form_Control_Kind::Group_Box && !Bare(c.text).empty() && c.x <= f.x && c.y <= f.y &&
                f.x + f.width <= c.x + c.width && f.y + f.height <= c.y + c.height &&
                (!best || c.width * c.height < best->width * best->height))
                best = &c;
    // A field of a table of fields (rows by the labels on their left,
    // columns by the labels over them) is named by both: "X, Maximum".
    if (const Form_Control* heading = Column_Heading(t, f)) {
        const Form_Control* row = nullptr;
        for (const Form_Control& c : t.controls)
            if (c.kind == Form_Control_Kind::Label && &c != heading && !Bare(c.text).empty() && On_Line(c, f) &&
                c.x < f.x && (!row || c.x > row->x))
                row = &c;
        const auto fields_of_row = [&](const Form_Control& label) {
            return std::count_if(t.controls.begin(), t.controls.end(), [&](const Form_Control& c) {
                return Is_Field(c) && On_Line(c, label) && c.x > label.x &&
                       std::none_of(t.controls.begin(), t.controls.end(), [&](const Form_Control& l) {
                           return l.kind == Form_Control_Kind::Label && &l != &label && On_Line(l, label) &&
                                  l.x > label.x && l.x < c.x;
                       });
            });
        };
        if (row && fields_of_row(*row) > 1) return Bare(row->text) + ", " + Bare(heading->text);
    }
    // Else the radio button or check box on its left that chooses it ("Number
    // on International Tables:" and its number).
    if (!best)
        for (const Form_Control& c : t.controls)
            if ((c.kind == Form_Control_Kind::Radio_Button || c.kind == Form_Control_Kind::Check_Box) && &c != &f &&
                !Bare(c.text).empty() && On_Line(c, f) && c.x < f.x && (!best || c.x > best->x) && !field_between(c))
                best = &c;
    // Else the button just right of it on its line that takes it ("Set
    // X-Shift"), no other field between them.
    if (!best && Is_Field(f) && f.kind != Form_Control_Kind::Grid)
        for (const Form_Control& c : t.controls)
            if (c.kind == Form_Control_Kind::Push_Button && !Bare(c.text).empty() && On_Line(c, f) && c.x > f.x &&
                c.x - (f.x + f.width) <= 12 &&
                (!best || c.x < best->x) &&
                std::none_of(t.controls.begin(), t.controls.end(), [&](const Form_Control& o) {
                    return &o != &f && Is_Field(o) && On_Line(o, f) && o.x > f.x && o.x < c.x;
                }))
                best = &c;
    if (best) return Bare(best->text);
    if (f.kind == Form_Control_Kind::Check_Box || f.kind == Form_Control_Kind::Radio_Button) return Bare(f.text);
    return {};
}

std::string Cell_Name(const Form_Template& t, int grid, int column, int row, std::string_view row_label) {
    std::string name = Field_Name(t, grid);
    const auto at = std::find_if(t.controls.begin(), t.controls.end(), [grid](const Form_Control& c) { return c.id == grid; });
    if (at != t.controls.end() && column >= 1 && column <= int(at->columns.size())) {
        const std::string title = Bare(at->columns[std::size_t(column - 1)].title);
        if (!title.empty()) name += (name.empty() ? "" : ", ") + title;
    }
    const std::string label = Bare(row_label);
    name += (name.empty() ? "" : ", ") + (label.empty() ? "row " + std::to_string(row) : label);
    return name;
}

std::string Number_Refusal(std::string_view name, std::string_view text) {
    const std::string shown(LTCX_Text::Stripped(text));
    const std::string who = name.empty() ? std::string("A field") : std::string(name);
    if (shown.empty()) return who + ": no number is given";
    if (Typed_Number_Form(shown)) return who + ": \"" + shown + "\" is beyond the numbers it takes";
    return who + ": \"" + shown + "\" is not a number";
}

std::string With_Failed_Read(Kit& kit, std::string_view message) {
    const std::string failure = kit.Form_Read_Failure();
    return failure.empty() ? std::string(message) : std::string(message) + "\n" + failure;
}

bool Reads_Taken(Kit& kit, std::string_view caption, bool blanks_allowed) {
    if (!kit.Form_Read_Failed()) return true;
    // A typed text that is no number is kept before a blank field.
    if (blanks_allowed && kit.Form_Read_Failure().ends_with(": no number is given")) return true;
    kit.Show_Message_Box({kit.Form_Read_Failure(), std::string(caption), Buttons::Ok, Icon::Exclamation, 1});
    return false;
}

bool Numbers_Held(Kit& kit, std::initializer_list<int> reals, std::initializer_list<int> integers,
                  std::string_view caption) {
    kit.Form_Read_Failed();
    double v = 0;
    int n = 0;
    for (int id : reals) kit.Form_Get_Real(id, v);
    for (int id : integers) kit.Form_Get_Integer(id, n);
    return Reads_Taken(kit, caption);
}

std::string Typed_Reals(Kit& kit, int id, std::span<float> out) {
    const std::string text = kit.Form_Get_Text(id);
    const std::string name = kit.Form_Field_Name(id);
    std::vector<float> n;
    std::size_t k = text.find_first_not_of(" \t");
    if (k == std::string::npos) return Number_Refusal(name, text);
    while (k < text.size()) {
        const std::size_t e = std::min(text.find_first_of(" \t,", k), text.size());
        std::string item = text.substr(k, e - k);
        double v = 0;
        if (!Read_Real_Text(item, v)) {
            // 1.5d-3, as the suite's readers take it.
            const std::size_t d = item.find_first_of("dD");
            if (d == std::string::npos || d == 0 || !Read_Real_Text(item.replace(d, 1, "e"), v))
                return Number_Refusal(name, text.substr(k, e - k));
        }
        n.push_back(float(v));
        // One comma between two numbers, with blanks around it or not.
        k = text.find_first_not_of(" \t", e);
        if (k != std::string::npos && text[k] == ',') {
            k = text.find_first_not_of(" \t", k + 1);
            if (k == std::string::npos || text[k] == ',') return Number_Refusal(name, text);
        }
        if (k == std::string::npos) break;
    }
    if (n.size() != out.size()) return Count_Refusal(name, int(n.size()), int(out.size()), int(out.size()));
    std::copy(n.begin(), n.end(), out.begin());
    return {};
}

Form_Template Dialog_As_Form(const Dialog_Template& t) {
    Form_Template named;
    named.id = t.id;
    named.caption = t.caption;
    named.width = t.width, named.height = t.height;
    for (const Dialog_Control& c : t.controls) {
        const Form_Control_Kind k = c.kind == Control_Kind::Label       ? Form_Control_Kind::Label
                                    : c.kind == Control_Kind::Group_Box ? Form_Control_Kind::Group_Box
                                    : c.kind == Control_Kind::Check_Box ? Form_Control_Kind::Check_Box
                                    : c.kind == Control_Kind::Edit_Field || c.kind == Control_Kind::Integer_Spin ||
                                            c.kind == Control_Kind::Text_Box
                                        ? Form_Control_Kind::Edit_Field
                                        : Form_Control_Kind::Push_Button;
        Add_Form_Control(named, c.id, k, c.text, c.x, c.y, c.width, c.height);
    }
    return named;
}

std::string Dialog_Field_Name(const Dialog_Template& t, int id) { return Field_Name(Dialog_As_Form(t), id); }

int Dialog_Wait_For_Numbers(Kit& kit, const Dialog_Template& t, std::initializer_list<int> reals,
                            std::string_view caption, const std::function<std::string()>& check) {
    for (;;) {
        const int pressed = kit.Dialog_Wait();
        if (pressed != 1) return pressed;
        std::string refusal;
        double v = 0;
        for (const int id : reals)
            if (refusal.empty() && !kit.Dialog_Get_Real(id, v))
                refusal = Number_Refusal(Dialog_Field_Name(t, id), kit.Dialog_Get_String(id));
        if (refusal.empty() && check) refusal = check();
        if (refusal.empty()) return pressed;
        kit.Show_Message_Box({refusal, std::string(caption), Buttons::Ok, Icon::Exclamation, 1});
    }
}

std::string Numbers_Refusal(std::string_view name, std::string_view text, int least, int most) {
    const std::string who = name.empty() ? std::string("A field") : std::string(name);
    int count = 0;
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t b = text.find_first_not_of(" \t", k);
        if (b == std::string_view::npos) break;
        const std::size_t e = std::min(text.find_first_of(" \t", b), text.size());
        double v = 0;
        if (!Read_Real_Text(text.substr(b, e - b), v)) return Number_Refusal(who, text.substr(b, e - b));
        ++count, k = e;
    }
    if (count == 0 || (count >= least && count <= most)) return {};
    return Count_Refusal(name, count, least, most);
}

}  // namespace LTCX_UI
