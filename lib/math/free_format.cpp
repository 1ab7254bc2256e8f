// The free-format reader: the next data line, the order of the checks,
// the format and the record an accepted line leaves, the reports of a line
// refused. Its parts, each a file a reader can follow on its own, are
// compiled here as one unit (the checks' calls then stay within it, as
// fast as the checks need):
//   free_format_parts.inc   what the parts share: the model's codes, the
//                           format under construction, the last line's layout
//   free_format_fields.inc  the checks field by field: a number, a word, a
//                           line like the last, a line with exponents, any
//                           line (with its errors)
//   free_format_lines.inc   the checks of a whole line of common fields at
//                           once, from bit masks of its characters
#include "math/free_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_String_Utilities {

using LTCX_Text::Fixed_Text;
using LTCX_Text::Len_Trim;
namespace {

#include "math/free_format_parts.inc"

// Messages of codes 1 to 12.
constexpr std::string_view FindFMT_Messages[] = {
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};
constexpr std::string_view Read_Error_Message = "FindFMT: data line unreadable ! read error nber:";
static_assert(Read_Error_Message.size() == 48);

void Add_Report_Line(std::string_view text) {
    auto& st = FindFMT_State;
    if (st.report_count >= int(st.report.size())) return;
    // Padded, never cut: a report line names the file and the line.
    st.report[st.report_count++] = LTCX_Text::Padded_Text(text, FindFMT_Report_Length);
}

void Please_Check() {
    Add_Report_Line(" => Please check your input file at line: " + LTCX_Format::Fmt_I(FindFMT_State.line_count, 6) +
                    " !");
}

}  // namespace

namespace {

void Report(std::string_view line, int position) {
    FindFMT_Err(line, position);
    Please_Check();
}

}  // namespace

void Init_FindFMT(int first_line) {
    auto& st = FindFMT_State;
    st.line_count = first_line;
    st.report_count = 0;
    for (auto& l : st.report) l.assign(FindFMT_Report_Length, ' ');
}

void Inc_LineNum(int n) { FindFMT_State.line_count += n; }

void FindFMT_Err(std::string_view line, int position) {
    auto& st = FindFMT_State;
    const int code = st.code;
    if (code == 0 || code == -1) return;
    st.report_count = 0;
    if (code < -1)
        Add_Report_Line(" " + std::string(Read_Error_Message) + LTCX_Format::Fmt_I(-code - 100, 4));
    else if (code <= 12)
        Add_Report_Line(" " + std::string(LTCX_Text::Trimmed(FindFMT_Messages[code - 1])));
    else
        Add_Report_Line(" FMT decode error number:" + LTCX_Format::Fmt_I(code, 2));
    std::size_t t = Len_Trim(line);
    if (t < 1) t = 1;
    const bool short_form = t <= 129;
    if (short_form) {
        std::string l = " '";
        l.append(line.substr(0, t));
        if (l.size() < t + 2) l.resize(t + 2, ' ');
        l.push_back('\'');
        Add_Report_Line(l);
    } else {
        Add_Report_Line(" " + std::string(line.substr(0, FindFMT_Report_Length - 1)));
    }
    if (position >= 1) {
        std::string caret = " ";
        if (short_form && position == 1)
            caret = "  ^----";
        else
            // The caret line ends where the shown line is cut: a place
            // beyond it is marked at the cut, never by a line as long as the
            // line read.
            caret += std::string(std::min<std::size_t>(std::size_t(short_form ? position : position - 1),
                                                        FindFMT_Report_Length - 1),
                                 '-') +
                     "^";
        Add_Report_Line(caret);
    }
}

void BuildFmt(int field_code, int count, int& length, std::string& format) {
    Format_Buffer b;
    b.length = 0;
    if (!b.Descriptor(field_code, count) || length + b.length > int(format.size())) {
        FindFMT_State.code = 9;
        return;
    }
    format.replace(std::size_t(length), std::size_t(b.length), b.text, std::size_t(b.length));
    length += b.length;
}

void SGetFtmField(int& field_code, std::string_view model, int& position, int model_length) {
    ++position;
    field_code = 0;
    if (position > model_length || position > int(model.size())) return;
    field_code = Decode_Field(model[std::size_t(position - 1)]);
    if (field_code == 0) FindFMT_State.code = 6;
}

#include "math/free_format_fields.inc"
#include "math/free_format_lines.inc"

namespace {

// A model of numbers alone ('I' and 'F').
bool All_Numbers(std::string_view model) {
    for (char c : model)
        if (Decode_Field(c) >= 0) return false;
    return true;
}

Built_Layout& Last_Layout() {
    thread_local Built_Layout b;
    return b;
}

// The last line's layout, and the format the checked record holds (its
// format), made those of a line like it but for the width of its first
// field, a number of as many digits in its descriptor (see
// Check_Like_Last): the digits of the first descriptor and the first
// item's width changed, every later field moved. False, with nothing
// changed, when the record does not hold the layout's format.
bool Set_First_Width(Built_Layout& built, LTCX_Format::Checked_Record& checked, int nfields, int count) {
    Layout_Field* const layout = built.fields.data();
    const int shift = count - layout[0].count;
    auto& items = checked.format.items;
    auto& steps = checked.format.steps;
    if (checked.format_text.size() != std::size_t(layout[nfields - 1].text_end) || items.empty() ||
        steps.size() != std::size_t(nfields))
        return false;
    // "(i3," or "(f12.0,": the digits from the third character.
    char digits[2];
    const int n = count < 10 ? 1 : 2;
    if (n == 1) digits[0] = char('0' + count);
    else digits[0] = char('0' + count / 10), digits[1] = char('0' + count % 10);
    for (int d = 0; d < n; ++d) built.text.text[2 + d] = checked.format_text[std::size_t(2 + d)] = digits[d];
    built.items[0].width = items[0].width = count;
    for (int k = 0; k < nfields; ++k) {
        layout[k].column_end += shift;
        if (k == 0) continue;
        built.steps[std::size_t(k)].column += shift;
        steps[std::size_t(k)].column += shift;
    }
    layout[0].count = count;
    return true;
}

}  // namespace

namespace {

// The end of an accepted line: its format text, the compiled format and the
// record for the reader. The layout's text already holds the format up to
// its last comma; `same_format` says the format is the last line's.
int Accept_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked, const std::string& line,
                std::string& format, int n_items, int n_steps, bool same_format, std::string_view fields_model,
                bool same_model) {
    const Format_Buffer& fmt = built.text;
    // (The caller's format already the last line's, and this line's: kept
    // as it is, see Accept_Same_Number_Line.)
    if (!same_format || !LTCX_Format::Detail::Same_Text(format, checked.format_text)) {
        Copy_Text(format, fmt.text, std::size_t(fmt.length));
        format.back() = ')';
    }
    // What Compile would make of the text: a flat format, every field at
    // the column counted here. The last line's when nothing changed.
    // (A format the same as the last line's is the one the record holds:
    // only an accepted line writes it.)
    if (!same_format || checked.format_text.size() != format.size()) {
        checked.format.items.assign(built.items.begin(), built.items.begin() + n_items);
        checked.format.steps.assign(built.steps.begin(), built.steps.begin() + n_steps);
        checked.format.flat = true;
        checked.format_text = format;
    }
    checked.format_built = true;
    Copy_Text(checked.record, line.data(), line.size());
    checked.fields[std::size_t(n_steps)].plain = 0;  // the end of the fields, for the reader
    checked.valid = true;
    if (!same_model) {
        built.model.assign(fields_model);
        built.call_model_accepted = true;
    }
    built.accepted = true;
    built.text_length = fmt.length;
    built.items_built = true;
    built.repeating = same_format;
    return FindFMT_State.code;
}

}  // namespace

namespace {

// A line Check_Number_Line found one of numbers (`record_copied`: that
// check copied its record): its format text is the last line's when every field
// lies as the last line's did, else written anew from its fields; the
// compiled format is left to the reader, which needs it only for a field it
// cannot take from the record (Checked_Record::format_built). `comparable`:
// the last line was accepted against the same model with as many fields.
int Accept_Common_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked, std::string& line,
                       int line_length, std::string_view fields_model, std::string& format, bool comparable,
                       bool same_model, bool record_copied) {
    const int nfields = int(fields_model.size());
    const Layout_Field* const shapes = built.shapes.data();
    const Layout_Field* const layout = built.fields.data();
    bool same = comparable;
    for (int k = 0; same && k < nfields; ++k)
        same = shapes[k].code == layout[k].code && shapes[k].count == layout[k].count;
    Format_Buffer& fmt = built.text;
    if (same) {
        fmt.length = built.text_length;
    } else {
        for (int k = 0; k < nfields; ++k)
            if (!fmt.Descriptor(shapes[k].code, shapes[k].count)) {
                // No room in the format text: the field by field check
                // reports it, starting afresh.
                fmt.length = 1;
                built.n_fields = 0;
                return Check_Line(built, checked, line, line_length, fields_model, format, false, 0, 0, 0);
            }
        // The layout is this line's kinds and widths from now on.
        std::swap(built.fields, built.shapes);
        built.items_built = false;
        built.text_length = fmt.length;
        checked.format_built = false;
    }
    built.n_fields = nfields;
    built.repeating = same;
    // (The caller's format already the last line's, and this line's: kept
    // as it is, see Accept_Same_Number_Line.)
    if (!same || !LTCX_Format::Detail::Same_Text(format, checked.format_text)) {
        Copy_Text(format, fmt.text, std::size_t(fmt.length));
        format.back() = ')';
        if (!same || checked.format_text.size() != format.size())
            Copy_Text(checked.format_text, format.data(), format.size());
    }
    if (!record_copied) Copy_Text(checked.record, line.data(), line.size());
    checked.fields[std::size_t(nfields)].plain = 0;  // the end of the fields, for the reader
    checked.valid = true;
    if (!same_model) {
        built.model.assign(fields_model);
        built.call_model_accepted = true;
    }
    built.accepted = true;
    return FindFMT_State.code;
}

// A line Check_Common_Line found common: accepted with the last line's
// format when every field lies as the last line's did, or with its format
// built from its fields.
int Accept_Plain_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked, std::string& line,
                      int line_length, std::string_view fields_model, std::string& format, bool reusable,
                      int last_fields, bool same_model) {
    const int nfields = int(fields_model.size());
    const Layout_Field* const shapes = built.shapes.data();
    Layout_Field* const layout = built.fields.data();
    // The fields that lie as the last line's keep their part of its format.
    int same = 0;
    if (reusable && nfields == last_fields && same_model) {
        // The first field, a number, may be of another width than the last
        // line's but of as many digits in its descriptor: the line's leading
        // blanks are not its own, so the first number's width is its
        // digits'. Its descriptor and the columns after it follow it.
        const int first = shapes[0].count;
        const bool first_moved = first != layout[0].count && shapes[0].code == layout[0].code &&
                                 shapes[0].code < 0 && Same_Width_Digits(first, layout[0].count);
        same = first_moved ? 1 : 0;
        while (same < nfields && shapes[same].code == layout[same].code && shapes[same].count == layout[same].count)
            ++same;
        if (first_moved && same == nfields && !Set_First_Width(built, checked, nfields, first)) same = 0;
        if (first_moved && same < nfields) same = 0;
        if (same == nfields) {
            const Layout_Field& kept = layout[nfields - 1];
            built.text.length = kept.text_end;
            built.n_fields = nfields;
            return Accept_Line(built, checked, line, format, kept.items_end, nfields, true, fields_model, true);
        }
    }
    int n_items = 0, n_steps = same, column = 0;
    if (same > 0) {
        const Layout_Field& kept = layout[same - 1];
        built.text.length = kept.text_end;
        n_items = kept.items_end;
        column = kept.column_end;
    }
    LTCX_Format::Format_Item* const items = built.items.data();
    LTCX_Format::Format_Step* const steps = built.steps.data();
    for (int k = same; k < nfields; ++k)
        if (!Append_Field(built.text, items, steps, layout, shapes[k].code, shapes[k].count, n_items, n_steps,
                          column)) {
            // No room in the format text: the field by field check reports
            // it, starting afresh (the last line's layout is gone).
            built.text.length = 1;
            built.n_fields = 0;
            return Check_Line(built, checked, line, line_length, fields_model, format, false, 0, 0, 0);
        }
    built.n_fields = nfields;
    return Accept_Line(built, checked, line, format, n_items, nfields, false, fields_model, same_model);
}

}  // namespace

namespace {

// A line of numbers that lies as the last line did (Check_Plain_Number_Line
// found it so): the last line's format, as Accept_Common_Line leaves it.
[[gnu::always_inline]] inline int Accept_Same_Number_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked,
                                                          const std::string& line, const char* source, int nfields,
                                                          std::string& format) {
    Format_Buffer& fmt = built.text;
    fmt.length = built.text_length;
    built.n_fields = nfields;
    built.repeating = true;
    // The format the record holds (the last line's) is most often the one
    // the caller holds too: then nothing is written, and the reader's
    // comparison of the two reads no characters just written.
    if (!LTCX_Format::Detail::Same_Text(format, checked.format_text)) {
        Copy_Text(format, fmt.text, std::size_t(fmt.length));
        format.back() = ')';
        if (checked.format_text.size() != format.size()) Copy_Text(checked.format_text, format.data(), format.size());
    }
    if (!source) Copy_Text(checked.record, line.data(), line.size());  // see Check_Plain_Number_Line
    checked.fields[std::size_t(nfields)].plain = 0;  // the end of the fields, for the reader
    checked.valid = true;
    built.accepted = true;
    return FindFMT_State.code;
}

// A line of numbers Check_Plain_Number_Line found with other widths than
// the last line's: its format, which that check wrote, and its kinds and
// widths are the layout from now on, as Accept_Common_Line leaves them.
[[gnu::always_inline]] inline int Accept_Built_Number_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked,
                                                           const std::string& line, const char* source, int nfields,
                                                           std::string& format) {
    std::swap(built.fields, built.shapes);
    built.items_built = false;
    checked.format_built = false;
    const Format_Buffer& written = built.plain_text;
    const int n = written.length;
    Format_Buffer& fmt = built.text;
    Copy_Bytes(fmt.text, written.text, std::size_t(n));
    fmt.length = n;
    built.text_length = n;
    built.n_fields = nfields;
    built.repeating = false;
    Copy_Text(format, written.text, std::size_t(n));
    format.back() = ')';
    Copy_Text(checked.format_text, format.data(), format.size());
    if (!source) Copy_Text(checked.record, line.data(), line.size());  // see Check_Plain_Number_Line
    checked.fields[std::size_t(nfields)].plain = 0;  // the end of the fields, for the reader
    checked.valid = true;
    built.accepted = true;
    return FindFMT_State.code;
}

// The n characters at `text + lead` moved to `text` (lead > 0). Up to 64
// characters, the common short line, are all read before any is written,
// in overlapping moves that stay within them: no call.
[[gnu::always_inline]] inline void Shift_Left(char* text, std::size_t lead, std::size_t n) {
    const char* const from = text + lead;
    if (n >= 16 && n <= 64) {
        char v[64];
        const std::size_t whole = n & ~std::size_t(15);
        for (std::size_t k = 0; k < whole; k += 16) std::memcpy(v + k, from + k, 16);
        char tail[16];
        std::memcpy(tail, from + n - 16, 16);
        for (std::size_t k = 0; k < whole; k += 16) std::memcpy(text + k, v + k, 16);
        std::memcpy(text + n - 16, tail, 16);
    } else if (n >= 8 && n < 16) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(text, &a, 8);
        std::memcpy(text + n - 8, &b, 8);
    } else {
        std::memmove(text, from, n);
    }
}

// The next data line of `unit` into `line`, its leading blanks removed;
// comments and blank lines are passed over and counted. False when none is
// left or the file cannot be read (then see No_Data_Line).
// `source`: where the line's characters lie in the stream's buffer with
// Line_Bits::Pad + 16 more readable after them, or null (the checks of
// numbers then read the copy).
[[gnu::always_inline]] inline bool Read_Data_Line(std::istream& unit, std::string& line, std::ostream* echo,
                                                  const char*& source) {
    // Room to read past the line, for the checks of common fields: the line
    // is this reader's to fill, and kept between calls.
    if (line.capacity() < std::size_t(FindFMT_Format_Length + Line_Bits::Pad)) [[unlikely]]
        line.reserve(std::size_t(FindFMT_Format_Length + Line_Bits::Pad));
    for (;;) {
        // The common line is copied from the stream's buffer without its
        // leading blanks; any other is read, then moved over them.
        std::size_t readable = 0;
        if (std::string_view text; LTCX_Lines::Get_Line_In_Place(unit, text, readable)) [[likely]] {
            std::size_t n = text.size();
            if (n != 0 && text[n - 1] == '\r') --n;  // files written on Windows
            if (n > std::size_t(FindFMT_Format_Length)) n = FindFMT_Format_Length;
            const std::size_t lead = std::size_t(Skip_Blanks(text.data() - 1, 0, int(n)));
            Copy_Text(line, text.data() + lead, n - lead);
            source = readable >= lead + n + Line_Bits::Pad + 16 ? text.data() + lead : nullptr;
        } else {
            source = nullptr;
            if (!LTCX_Lines::Get_Line_Inline(unit, line)) return false;
            std::size_t n = line.size();
            if (n != 0 && line[n - 1] == '\r') --n;
            if (n > std::size_t(FindFMT_Format_Length)) n = FindFMT_Format_Length;
            const std::size_t lead = std::size_t(Skip_Blanks(line.data() - 1, 0, int(n)));
            if (lead != 0) Shift_Left(line.data(), lead, n - lead);
            if (n - lead != line.size()) line.resize(n - lead);
        }
        if (echo && *echo) [[unlikely]]
            *echo << LTCX_Text::Trimmed(line) << '\n';
        // Without leading blanks, a line of blanks is empty.
        if (!line.empty() && line[0] != '!' && line[0] != '#') return true;
        ++FindFMT_State.line_count;
    }
}

// The end of a read that found no data line: the end of the file (a note
// in the report) or a read error; the line left empty, the format its
// parenthesis alone.
[[gnu::noinline]] int No_Data_Line(const std::istream& unit, std::string& line, std::string& format,
                                   int unit_number) {
    auto& st = FindFMT_State;
    if (unit.bad()) {
        st.code = -(1 + 100);
        Report(line, 0);
    } else {
        st.code = -1;
        if (st.report_count < int(st.report.size()))
            Add_Report_Line(" => Non FATAL End of file !,  logical unit: " + LTCX_Format::Fmt_I(unit_number, 4));
    }
    line.clear();
    format.assign(1, '(');
    return st.code;
}

// The checks of a data line against the model (its first `nfields`
// characters, `fields_model`), in their order, and its acceptance:
// `reusable` and `last_fields` are the last line's (accepted, and with
// how many fields); `source` the line where Read_Data_Line found it (or
// null); `plain_tried`: Check_Plain_Number_Line has had the line and found
// it none of its lines, or passes it by.
int Check_Data_Line(Built_Layout& built, LTCX_Format::Checked_Record& checked, std::string& line,
                    std::string_view fields_model, std::string& format, bool reusable, int last_fields,
                    const char* source, bool plain_tried = false) {
    const int nfields = int(fields_model.size());
    Format_Buffer& fmt = built.text;
    const int line_length = int(Len_Trim(line));
    // Quick checks before the field by field one: a line of common fields
    // (from bit masks, whatever its widths); a line like the last (byte by
    // byte, for what the first leaves); reals written with an exponent and
    // numbers after tabs beyond what the first takes.
    int like_last = 0, position = 0;
    const auto try_like_last = [&] {
        int first_count = 0;
        like_last = Check_Like_Last(line, line_length, fields_model, built.fields.data(), checked.fields.data(),
                                    first_count);
        // The first field's width alone changed: the layout follows it.
        if (first_count != built.fields[0].count &&
            (like_last < nfields || !Set_First_Width(built, checked, nfields, first_count)))
            like_last = 0;
        // A field takes as many characters as its columns in the format.
        if (like_last > 0) position = built.fields[std::size_t(like_last - 1)].column_end;
        return like_last == nfields;
    };
    const bool same_model = built.call_model_accepted;
    const bool comparable = reusable && nfields == last_fields && same_model;
    // A model of numbers alone, as data files have.
    if (line_length <= 64 && built.call_numbers) {
        bool same = false;
        if (comparable && !plain_tried &&
            Check_Plain_Number_Line(line, source, line_length, nfields, built, checked, same))
            return same ? Accept_Same_Number_Line(built, checked, line, source, nfields, format)
                        : Accept_Built_Number_Line(built, checked, line, source, nfields, format);
        if (Check_Number_Line(line, source, line_length, fields_model, built.shapes.data(), checked.fields.data(),
                              checked.record))
            return Accept_Common_Line(built, checked, line, line_length, fields_model, format, comparable,
                                      same_model, source != nullptr);
    }
    // The checks below reuse the last line's items and steps only where it
    // built them. Lines with words are taken like the last first while the
    // lines repeat their layout (byte by byte, the branch predictor learns
    // it), then as lines of common fields; their formats are built, for the
    // next line to reuse.
    const bool items_reusable = reusable && built.items_built;
    const int items_fields = built.items_built ? last_fields : 0;
    const bool like_last_road = comparable && built.items_built;
    const auto accept_like_last = [&] {
        // Every field as the last line's: its format, items and steps.
        const Layout_Field& kept = built.fields[std::size_t(nfields - 1)];
        fmt.length = kept.text_end;
        built.n_fields = nfields;
        return Accept_Line(built, checked, line, format, kept.items_end, nfields, true, fields_model, true);
    };
    const bool like_last_first = like_last_road && built.repeating;
    if (like_last_first && try_like_last()) return accept_like_last();
    if (line_length <= Line_Bits::Max_Length &&
        Check_Common_Line(line, line_length, fields_model, built.shapes.data(), checked.fields.data()))
        return Accept_Plain_Line(built, checked, line, line_length, fields_model, format, items_reusable,
                                 items_fields, same_model);
    if (like_last_road && !like_last_first && try_like_last()) return accept_like_last();
    if (Check_Exponent_Line(line, line_length, fields_model, built.shapes.data(), checked.fields.data()))
        return Accept_Plain_Line(built, checked, line, line_length, fields_model, format, items_reusable,
                                 items_fields, same_model);
    // (The check above leaves the fields before the one it stops at as the
    // like-last check found them, when it ran.)
    return Check_Line(built, checked, line, line_length, fields_model, format, items_reusable, items_fields,
                      like_last, position);
}

}  // namespace

int FindFMT(std::istream* unit, std::string& line, std::string_view model, std::string& format, std::ostream* echo,
            int unit_number) {
    auto& st = FindFMT_State;
    Built_Layout& built = Last_Layout();
    // The format is compiled as it is built, and each number's place kept,
    // for the formatted reader of this line (see Checked_Record).
    LTCX_Format::Checked_Record& checked = LTCX_Format::Last_Checked_Record();
    Format_Buffer& fmt = built.text;
    fmt.text[0] = '(';
    fmt.length = 1;
    const bool reusable = built.accepted;
    built.accepted = false;
    built.plain_usable = built.plain_valid;
    built.plain_valid = false;
    st.code = 0;
    ++st.line_count;
    checked.valid = false;
    const int last_fields = built.n_fields;
    built.n_fields = 0;
    // The common case of a data file: the next line of a file read with
    // the model of the last line, a model of numbers alone, against which
    // the last line was accepted.
    if (unit && reusable && built.call_numbers && built.call_model_accepted && last_fields == built.call_fields &&
        LTCX_Format::Detail::Same_Text(model, built.call_model)) [[likely]] {
        const char* source = nullptr;
        if (!Read_Data_Line(*unit, line, echo, source)) [[unlikely]]
            return No_Data_Line(*unit, line, format, unit_number);
        const int nfields = last_fields;
        const int line_length = int(Len_Trim(line));
        // Lines the plain check could not take (numbers with exponents) are
        // mostly followed by more of them: the next few go straight to the
        // checks that take them.
        const bool try_plain = line_length <= 64 && built.plain_misses == 0;
        if (built.plain_misses > 0) --built.plain_misses;
        bool same = false;
        if (try_plain &&
            Check_Plain_Number_Line(line, source, line_length, nfields, built, checked, same)) {
            if (same) return Accept_Same_Number_Line(built, checked, line, source, nfields, format);
            return Accept_Built_Number_Line(built, checked, line, source, nfields, format);
        }
        if (try_plain) built.plain_misses = 8;
        return Check_Data_Line(built, checked, line, model.substr(0, std::size_t(nfields)), format, true,
                               last_fields, source, true);
    }
    // A file is read with one model: it is decoded when it changes. A
    // field gives at most two items, and the reader's list of fields has
    // one more at its end.
    if (!LTCX_Format::Detail::Same_Text(model, built.call_model)) {
        built.call_model.assign(model);
        built.call_fields = int(Len_Trim(model));
        const std::string_view trimmed = model.substr(0, std::size_t(built.call_fields));
        built.call_numbers = All_Numbers(trimmed);
        built.call_model_accepted = built.model == trimmed;
        built.plain_usable = false;
        const std::size_t room = 2 * std::size_t(built.call_fields) + 2;
        if (built.items.size() < room) built.items.resize(room);
        if (built.steps.size() < room) built.steps.resize(room);
        if (built.fields.size() < room) built.fields.resize(room);
        if (built.shapes.size() < room) built.shapes.resize(room);
        if (checked.fields.size() < room) checked.fields.resize(room);
    }
    const int nfields = built.call_fields;
    if (nfields == 0) {
        st.code = 1;
        Report(line, 0);
        format.assign(fmt.text, 1);
        return st.code;
    }
    const char* source = nullptr;
    if (unit && !Read_Data_Line(*unit, line, echo, source)) return No_Data_Line(*unit, line, format, unit_number);
    return Check_Data_Line(built, checked, line, model.substr(0, std::size_t(nfields)), format, reusable,
                           last_fields, source);
}

void NumCol_from_NumFmt(std::string_view format_text, int& columns) {
    columns = 0;
    std::string s;
    for (char c : format_text)
        if (c != ' ') s.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
    auto fail = [&] {
        columns = 0;
        LTCX_Error::Set_Error(ERR_String, ERR_String_Mess,
                              "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
    };
    if (s.size() < 2) return fail();
    s = s.substr(1, s.size() - 2);
    auto read_int = [](std::string_view t) {
        int v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        return r.ec == std::errc() && r.ptr == t.data() + t.size() ? v : 0;
    };
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = s.find(',', from);
        std::string_view item = std::string_view(s).substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        item = item.substr(0, 10);
        item = item.substr(0, item.find('.'));
        const std::size_t letter = item.find_first_of("FIGEX");
        if (letter == std::string_view::npos) return fail();
        int repeat = 1, width = 0;
        if (letter == 0)
            width = read_int(item.substr(1));
        else if (item[letter] == 'X')
            width = read_int(item.substr(0, letter));
        else {
            repeat = read_int(item.substr(0, letter));
            width = read_int(item.substr(letter + 1));
        }
        // Counted wide: "(2000000000f8.2)" would overflow an int.
        const long long total = (long long)columns + (long long)repeat * width;
        if (total > 2147483647LL) return fail();
        columns = int(total);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (columns == 0) fail();
}

}  // namespace LTCX_String_Utilities
