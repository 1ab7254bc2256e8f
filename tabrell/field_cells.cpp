// The fields of the control file's described lines shown in a dialog: each
// binding names its row, which gives the value's place and its format.
#include <string>

#include "editor.hpp"
#include "math/fixed_text.hpp"

namespace Tabrell {

namespace {

const Korvel::Kvc_Field& Row(const Field_Cell& c) {
    // A binding names a row of its block: its own test holds every binding to one.
    return *Korvel::Kvc_Field_Named(c.block, c.field);
}

}  // namespace

std::string Field_Format(const Korvel::Kvc_Field& f) {
    return "(f" + std::to_string(f.width) + "." + std::to_string(f.decimals) + ")";
}

void Put_Field_Cells(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells) {
    for (const Field_Cell& c : cells) {
        const Korvel::Kvc_Field& f = Row(c);
        const Korvel::Kvc_Value_Place v = Korvel::Kvc_Place(job, f, pattern);
        if (v.real) kit.Form_Put_Real(c.id, *v.real, Field_Format(f));
        else if (v.integer) kit.Form_Put_Integer(c.id, *v.integer);
        else kit.Form_Put_Text(c.id, *v.text);
    }
}

bool Field_Cells_Read(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells) {
    bool all = true;
    for (const Field_Cell& c : cells) {
        const Korvel::Kvc_Value_Place v = Korvel::Kvc_Place(job, Row(c), pattern);
        if (v.real) {
            double x = 0;
            all = kit.Form_Get_Real(c.id, x) && all;
        } else if (v.integer) {
            int n = *v.integer;
            all = kit.Form_Get_Integer(c.id, n) && all;
        }
    }
    return all;
}

void Get_Field_Cells(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells) {
    for (const Field_Cell& c : cells) {
        const Korvel::Kvc_Value_Place v = Korvel::Kvc_Place(job, Row(c), pattern);
        if (v.real) {
            double x = 0;
            if (kit.Form_Get_Real(c.id, x)) *v.real = float(x);
        } else if (v.integer) {
            int n = *v.integer;
            if (kit.Form_Get_Integer(c.id, n)) *v.integer = n;
        } else {
            // A word of at most the row's width, as the file holds it.
            const std::string typed = kit.Form_Get_Text(c.id);
            *v.text = std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(typed).substr(0, std::size_t(Row(c).width))));
        }
    }
}

}  // namespace Tabrell
