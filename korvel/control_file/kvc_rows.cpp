// The lines of the described blocks read and written by their rows.
#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "control_file/kvc_fields.hpp"
#include "control_file/kvc_frame.hpp"
#include "math/fixed_format.hpp"
#include "state/pattern_flags.hpp"

namespace Korvel {

namespace {

std::string Number_Text(const Kvc_Field& f, double v) {
    const int width = f.width, decimals = f.decimals;
    if (f.type == Kvc_Type::Real) return f.g_form ? Kvc_G(v, width, decimals) : Kvc_F(v, width, decimals);
    const std::string fitted = LTCX_Format::Fmt_I(static_cast<long long>(v), width);
    if (f.tight && fitted.find('*') == std::string::npos) return fitted;
    return Kvc_I(static_cast<long long>(v), width);
}

// The word of a text field, cut to its width (the writer pads it with
// blanks); apart from the numbers' path, which every line takes.
[[gnu::noinline]] std::string_view Word_In_Width(const Kvc_Field& f, const Kvc_Held& records) {
    const std::string_view word = f.Held_Word(records);
    return word.substr(0, std::min(word.size(), std::size_t(f.width)));
}

}  // namespace

namespace {

Kvc_Line_Places Fields_Places(const Kvc_Block_Description& d, Kvc_Line line, const Kvc_Records& records, bool codes) {
    Kvc_Line_Places p;
    for (const Kvc_Field& f : d.rows) {
        if (line != Kvc_Line::Whole && !On_Line(f, line)) continue;
        if (!codes) {
            if (f.type == Kvc_Type::Text) [[unlikely]]
                p.Add_Word(*f.word_place(records), f.read_width ? f.read_width : f.width);
            else if (f.type == Kvc_Type::Flag) [[unlikely]] p.Add_Flag(*f.flag_place(records));
            else p.Add_Made([&] { return f.place(records); }).bound = f.bound;
        }
        if (f.Coded() && d.codes_below == codes) p.Add_Made([&] { return f.code_place(records); });
    }
    return p;
}

}  // namespace

Kvc_Line_Places Kvc_Fields_Places(Kvc_Block block, Kvc_Line line, const Kvc_Records& records, bool codes) {
    return Fields_Places(Kvc_Block_Of(block), line, records, codes);
}

bool Kvc_Lines::Read_Fields(Kvc_Block block, Kvc_Line line, const Kvc_Records& records) {
    return Read_Fields(Kvc_Block_Of(block), line, records);
}

bool Kvc_Lines::Read_Fields(const Kvc_Block_Description& d, Kvc_Line line, const Kvc_Records& records) {
    if (!Place_Items(Fields_Places(d, line, records, false))) return false;
    return !d.codes_below || Place_Items(Fields_Places(d, line, records, true));
}

// The texts of a block's line in their order, each given to `put`, which
// gathers them in the line's string (one string a line, made once, not one
// for each text: the background points are written a line each).
template <class Put>
void Put_Fields_Text(const Kvc_Block_Description& d, Kvc_Line line, const Kvc_Held& records, Put&& put) {
    static constexpr std::string_view blanks = "                                ";
    const auto put_blanks = [&](int n) {
        for (; n > 0; n -= int(blanks.size()))
            put(blanks.substr(0, std::size_t(std::min<int>(n, int(blanks.size())))));
    };
    for (const Kvc_Field& f : d.rows) {
        if (!On_Line(f, line) || !f.Written(records, line)) continue;
        put_blanks(f.blanks_before);
        if (f.type == Kvc_Type::Text) [[unlikely]] {
            const std::string_view word = Word_In_Width(f, records);
            put(word);
            put_blanks(f.width - int(word.size()));
        } else {
            put(Number_Text(f, f.Held(records)));
        }
        if (f.Coded() && !d.codes_below) put(Kvc_F(f.code_held(records), f.code_width, f.code_decimals));
        put_blanks(f.blanks_after);
    }
    if (!d.tail.text.empty()) {
        put(d.tail.text);
        if (d.tail.number_width > 0) put(LTCX_Format::Fmt_I(records.n, d.tail.number_width));
    }
}

std::string Kvc_Fields_Text(Kvc_Block block, Kvc_Line line, const Kvc_Held& records) {
    std::string s;
    Put_Fields_Text(Kvc_Block_Of(block), line, records, [&](std::string_view t) { s += t; });
    return s;
}

namespace {

std::string Codes_Text(const Kvc_Block_Description& d, Kvc_Line line, const Kvc_Held& records) {
    std::string s;
    for (const Kvc_Field& f : d.rows)
        if (On_Line(f, line) && f.Coded() && f.Written(records, line))
            s += Kvc_F(f.code_held(records), f.code_width, f.code_decimals);
    return s;
}

}  // namespace

std::string Kvc_Codes_Text(Kvc_Block block, Kvc_Line line, const Kvc_Held& records) {
    return Codes_Text(Kvc_Block_Of(block), line, records);
}

void Write_Kvc_Block(std::ostream& out, Kvc_Block block, const Kvc_Held& records, bool head) {
    const Kvc_Block_Description& d = Kvc_Block_Of(block);
    // A block whose head is the names of its fields has it made from them.
    if (head && d.head.text.empty()) {
        out << Kvc_Head(block, Kvc_Line::Whole, records.n) << '\n';
        head = false;
    }
    Write_Kvc_Block(out, d, records, head);
}

void Write_Kvc_Block(std::ostream& out, const Kvc_Block_Description& d, const Kvc_Held& records, bool head) {
    // A head given whole is written as it stands, without a string made for
    // it (a line without one has none).
    if (head && !d.head.text.empty()) {
        out << d.head.text;
        if (d.head.number_width > 0) out << LTCX_Format::Fmt_I(records.n, d.head.number_width);
        out << '\n';
    }
    std::string text;
    text.reserve(160);
    Put_Fields_Text(d, Kvc_Line::Whole, records, [&](std::string_view t) { text += t; });
    text += '\n';
    out << text;
    if (d.codes_below) out << Codes_Text(d, Kvc_Line::Whole, records) << '\n';
}

Kvc_Block Range_Block_Of(const Pattern_Entry& p) {
    return p.Uni == 1 ? Kvc_Block::Range_Tof : p.Uni == 2 ? Kvc_Block::Range_Energy : Kvc_Block::Range_Angle;
}
Kvc_Block Zero_Block_Of(const Pattern_Entry& p) {
    return p.Uni == 1 ? Kvc_Block::Zero_Tof : p.Uni == 2 ? Kvc_Block::Zero_Energy : Kvc_Block::Zero_Angle;
}

}  // namespace Korvel
