// The field readers of the fixed-column layouts of the data files.
#include "data/pattern_reader.hpp"

#include <charconv>

#include "math/narrowing.hpp"
#include "math/number_words.hpp"

namespace Korvel::Pattern_Reader {

namespace {
// The start is tested first because substr throws for a column past the end; with 10 characters,
// column 8 and width 5 give the last 2.
std::string_view Field(std::string_view record, std::size_t column, std::size_t width) {
    if (column >= record.size()) return {};
    return record.substr(column, std::min(width, record.size() - column));
}
}  // namespace

bool Real_Field(std::string_view record, std::size_t column, std::size_t width, int decimals, float& v) {
    double d = 0.0;
    // A field that does not read returns here, before v is touched.
    if (!LTCX_Format::Read_Real_Field(Field(record, column, width), decimals, d)) return false;
    // A value beyond the single-precision range is no count of a data file.
    return LTCX_Narrow::Narrow(d, v);
}

bool Int_Field(std::string_view record, std::size_t column, std::size_t width, int& v) {
    std::string_view f = Field(record, column, width);
    while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
    while (!f.empty() && (f.back() == ' ' || f.back() == '\t' || f.back() == '\r')) f.remove_suffix(1);
    // Blanks, tabs and a carriage return are stripped by now, so a field past the record's end or
    // holding only these gives 0 and succeeds.
    if (f.empty()) {
        v = 0;
        return true;
    }
    return LTCX_Number_Words::Read_Integer(f, v);
}

// The list is a temporary, so every call starts again at the beginning of the text.
bool Free_Value(std::string_view text, float& v) { return LTCX_Lines::Text_List(text).Next(v); }
bool Free_Value(std::string_view text, int& v) { return LTCX_Lines::Text_List(text).Next(v); }

int COUNT_FIELDS(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 1;
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    int count = 1;
    // Counts each blank-to-nonblank change after the first word: "10  20 30" gives 1 + 2 = 3. Tabs
    // and commas separate nothing here.
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] != ' ' && text[i - 1] == ' ') ++count;
    return count;
}

}  // namespace Korvel::Pattern_Reader
