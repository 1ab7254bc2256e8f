#include "formats/cif_tokenizer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "formats/text_case.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"

namespace LTCX_CIF {

namespace {

using LTCX_Formats_Text::Equal_No_Case;
using LTCX_Formats_Text::Lower;
using LTCX_Formats_Text::Starts_No_Case;

inline bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

// The parser's position in the grammar.
class Parser {
  public:
    // spare: room for a loop's values, left by an earlier parse into doc.
    Parser(CIF_Document& doc, CIF_Syntax_Error& error, const CIF_Loop_Limit* limit, std::vector<CIF_Value> spare)
        : doc_(doc), error_(error), limit_(limit), spare_(std::move(spare)) {}

    bool Token(std::string_view token, bool quoted, int line);
    bool Text_Field(std::string_view text, int line) { return Value(text, CIF_Value_Kind::Text_Field, line); }
    bool Finish(int last_line);
    void Begin(int first_line) { first_line_ = first_line; }

  private:
    bool Fail(int line, std::string message) {
        error_.line = line;
        error_.message = std::move(message);
        return false;
    }
    CIF_Block& Current(int line) {
        if (doc_.blocks.empty()) {
            doc_.blocks.emplace_back();
            doc_.blocks.back().first_line = first_line_ > 0 ? first_line_ : line;
        }
        return doc_.blocks.back();
    }
    bool Value(std::string_view text, CIF_Value_Kind kind, int line);
    bool Close_Loop();
    // A data name stands once in a data block (or save frame), as an item
    // or a loop column: the readers take the first, so a second one would
    // go unseen.
    bool Name_Once(std::string_view name, int line) {
        const auto [at, fresh] = names_.try_emplace(Lowered(name), line);
        if (fresh) return true;
        return Fail(line, "data name " + std::string(name) + " given twice in one data block (first at line " +
                              std::to_string(at->second) + ")");
    }
    bool Pending_Name_Check(int line) {
        if (!pending_name_.empty())
            return Fail(pending_line_, "data name " + pending_name_ + " has no value");
        (void)line;
        return true;
    }

    CIF_Document& doc_;
    CIF_Syntax_Error& error_;
    int first_line_ = 0;
    std::string pending_name_;  // a data name waiting for its value
    int pending_line_ = 0;
    std::unordered_map<std::string, int> names_;  // names of the block so far, with their lines
    CIF_Loop* loop_ = nullptr;  // the open loop
    bool loop_names_ = false;   // still reading its names
    const CIF_Loop_Limit* limit_ = nullptr;
    bool loop_capped_ = false;  // the open loop holds the limit's name
    std::size_t loop_cap_ = 0;  // and may hold so many values
    std::vector<CIF_Value> spare_;  // given to the first loop
};

bool Parser::Close_Loop() {
    if (!loop_) return true;
    CIF_Loop& loop = *loop_;
    loop_ = nullptr;
    if (loop.names.empty()) return Fail(loop.line, "loop_ without data names");
    if (loop.values.size() % loop.names.size() != 0) {
        const std::string what = "loop of " + std::to_string(loop.names.size()) + " data names holds " +
                                 std::to_string(loop.values.size()) + " values, not whole rows";
        // A loop written a row to a line (some line holds a whole row) shows
        // the row that lost or gained a value (two numbers run together, a
        // value left out) at its own line: the first that holds another count.
        const std::size_t n = loop.names.size();
        const auto& v = loop.values;
        bool row_lines = false;
        int odd_line = 0;
        std::size_t odd_count = 0;
        for (std::size_t first = 0; first < v.size();) {
            std::size_t last = first;
            while (last < v.size() && v[last].line == v[first].line) ++last;
            if (last - first == n) row_lines = true;
            else if (odd_line == 0) odd_line = v[first].line, odd_count = last - first;
            first = last;
        }
        if (n > 1 && row_lines && odd_line > 0)
            return Fail(odd_line, what + ": line " + std::to_string(odd_line) + " holds " + std::to_string(odd_count) +
                                      (odd_count == 1 ? " value" : " values") + " where its rows hold " +
                                      std::to_string(n));
        return Fail(loop.line, what);
    }
    return true;
}

bool Parser::Value(std::string_view text, CIF_Value_Kind kind, int line) {
    CIF_Value v;
    v.offset = std::uint32_t(doc_.text.size());
    v.size = std::uint32_t(text.size());
    v.line = line;
    v.kind = kind;
    if (loop_) {
        if (loop_names_) {
            loop_names_ = false;
            loop_capped_ = false;
            if (limit_ && limit_->max_rows >= 0)
                for (const std::string& n : loop_->names)
                    if (Same_Name_Spelling(n, limit_->name)) loop_capped_ = true;
            loop_cap_ = loop_capped_ ? std::size_t(limit_->max_rows) * loop_->names.size() : 0;
        }
        if (loop_capped_ && loop_->values.size() >= loop_cap_) {
            error_.over_limit = true;
            return Fail(line, "loop of " + std::string(limit_->name) + " holds more than " +
                                  std::to_string(limit_->max_rows) + " rows");
        }
        doc_.text.append(text);
        loop_->values.push_back(v);
        return true;
    }
    if (pending_name_.empty()) {
        // Words after an unquoted value on its data name's line join it: a
        // symbol written with blanks but no quotes (P 21/c) is one value.
        // Only there: a value on the lines below its name is one word, and
        // words after it are a row without its loop_ (a damaged file).
        if (kind == CIF_Value_Kind::Unquoted && !doc_.blocks.empty() && !doc_.blocks.back().items.empty()) {
            const CIF_Item& item = doc_.blocks.back().items.back();
            CIF_Value& last = doc_.blocks.back().items.back().value;
            if (item.line == line && last.line == line && last.kind == CIF_Value_Kind::Unquoted &&
                last.offset + last.size == doc_.text.size()) {
                doc_.text += ' ';
                doc_.text.append(text);
                last.size = std::uint32_t(doc_.text.size() - last.offset);
                return true;
            }
        }
        return Fail(line, "value '" + std::string(text.substr(0, 40)) + "' without a data name");
    }
    doc_.text.append(text);
    CIF_Block& block = Current(line);
    block.items.push_back(CIF_Item{std::move(pending_name_), pending_line_, v});
    pending_name_.clear();
    return true;
}

bool Parser::Token(std::string_view token, bool quoted, int line) {
    if (quoted) return Value(token, CIF_Value_Kind::Quoted, line);
    if (token[0] == '_') {
        if (!Pending_Name_Check(line) || !Name_Once(token, line)) return false;
        if (loop_ && loop_names_) {
            loop_->names.push_back(Lowered(token));
            return true;
        }
        if (!Close_Loop()) return false;
        pending_name_ = Lowered(token);
        pending_line_ = line;
        return true;
    }
    // The reserved words begin with d, l, s or g: a number or any other
    // word goes straight to its value.
    if (const char lead = Lower(token[0]); lead == 'd' || lead == 'l' || lead == 's' || lead == 'g') {
        if (Starts_No_Case(token, "data_")) {
            if (!Pending_Name_Check(line) || !Close_Loop()) return false;
            if (!doc_.blocks.empty()) doc_.blocks.back().last_line = line - 1;
            names_.clear();
            CIF_Block block;
            block.name = std::string(token.substr(5));
            block.first_line = line;
            doc_.blocks.push_back(std::move(block));
            return true;
        }
        if (Equal_No_Case(token, "loop_")) {
            if (!Pending_Name_Check(line) || !Close_Loop()) return false;
            CIF_Block& block = Current(line);
            block.loops.emplace_back();
            loop_ = &block.loops.back();
            if (spare_.capacity() > 0) {
                loop_->values = std::move(spare_);
                loop_->values.clear();
                spare_ = {};
            }
            loop_->line = line;
            loop_names_ = true;
            return true;
        }
        if (Starts_No_Case(token, "save_")) {  // frames of dictionaries: their items join the block
            if (!Pending_Name_Check(line)) return false;
            names_.clear();  // each frame has names of its own
            return Close_Loop();
        }
        if (Equal_No_Case(token, "global_") || Equal_No_Case(token, "stop_"))
            return Fail(line, "reserved word " + std::string(token) + " is not allowed in a CIF");
    }
    if (loop_ && loop_names_ && loop_->names.empty()) return Fail(loop_->line, "loop_ without data names");
    return Value(token, CIF_Value_Kind::Unquoted, line);
}

bool Parser::Finish(int last_line) {
    if (!Pending_Name_Check(last_line) || !Close_Loop()) return false;
    if (!doc_.blocks.empty()) doc_.blocks.back().last_line = last_line;
    return true;
}

inline char Name_Char(char c) { return c == '.' ? '_' : Lower(c); }

// The first index of `names` that holds the name as written, else its
// other spelling; -1 when none does.
template <class Range, class Name_Of>
int Find_Name(const Range& names, std::string_view name, Name_Of name_of) {
    int i = 0, spelled = -1;
    for (const auto& n : names) {
        const std::string_view have = name_of(n);
        if (Same_Data_Name(have, name)) return i;
        if (spelled < 0 && Same_Name_Spelling(have, name)) spelled = i;
        ++i;
    }
    return spelled;
}

}  // namespace

bool Same_Data_Name(std::string_view a, std::string_view b) { return Equal_No_Case(a, b); }

bool Same_Name_Spelling(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Name_Char(a[i]) != Name_Char(b[i])) return false;
    return true;
}

bool CIF_Number(std::string_view text, float& value, float& su) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digits = [&](std::size_t& k) {
        const std::size_t from = k;
        while (k < n && text[k] >= '0' && text[k] <= '9') ++k;
        return k - from;
    };
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t mantissa = i;
    const std::size_t whole = digits(i);
    std::size_t decimals = 0;
    if (i < n && text[i] == '.') {
        ++i;
        decimals = digits(i);
    }
    if (whole + decimals == 0) return false;
    int exponent = 0;
    std::size_t end = i;  // of the number without its uncertainty
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t k = i + 1;
        const bool negative = k < n && text[k] == '-';
        if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
        const std::size_t from = k;
        if (digits(k) == 0 || k - from > 4) return false;  // no float spans 1E9999
        for (std::size_t d = from; d < k; ++d) exponent = exponent * 10 + (text[d] - '0');
        if (negative) exponent = -exponent;
        i = end = k;
    }
    double uncertainty = 0.0;
    if (i < n && text[i] == '(') {
        std::size_t k = i + 1;
        const std::size_t from = k;
        if (digits(k) == 0 || k >= n || text[k] != ')') return false;
        double s = 0.0;
        for (std::size_t d = from; d < k; ++d) s = s * 10.0 + (text[d] - '0');
        uncertainty = s * std::pow(10.0, double(exponent) - double(decimals));
        i = k + 1;
    }
    if (i != n) return false;
    // The mantissa's sign is read apart. A value below single precision is
    // zero, as other readers of CIF files read it; one above it is none.
    float v = 0.0f;
    if (!LTCX_Number_Words::Read_Real(text.substr(mantissa, end - mantissa), v, LTCX_Number_Words::Exponents::E)) return false;
    if (!std::isfinite(float(uncertainty))) return false;
    value = text[0] == '-' ? -v : v;
    su = float(uncertainty);
    return true;
}

std::string Data_Name_Key(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = Name_Char(c);
    return out;
}

std::string CIF_Word(std::string_view text) { return LTCX_String_Utilities::CIF_Value_Word(text); }

int CIF_Loop::Column(std::string_view name) const {
    return Find_Name(names, name, [](const std::string& n) -> std::string_view { return n; });
}

const CIF_Item* CIF_Block::Find_Item(std::string_view name) const {
    const int i = Find_Name(items, name, [](const CIF_Item& item) -> std::string_view { return item.name; });
    return i < 0 ? nullptr : &items[std::size_t(i)];
}

const CIF_Loop* CIF_Block::Find_Loop(std::string_view name, int& column) const {
    // A name as written in any loop before a spelling of it in another.
    for (bool as_written : {true, false})
        for (const CIF_Loop& loop : loops)
            for (std::size_t i = 0; i < loop.names.size(); ++i)
                if (as_written ? Same_Data_Name(loop.names[i], name) : Same_Name_Spelling(loop.names[i], name)) {
                    column = int(i);
                    return &loop;
                }
    column = -1;
    return nullptr;
}

const CIF_Value* CIF_Block::Find_Value(std::string_view name) const {
    const CIF_Item* item = Find_Item(name);
    int column;
    const CIF_Loop* loop = Find_Loop(name, column);
    const bool loop_holds = loop && loop->Rows() > 0;
    // The name as written wins over a spelling of it, item or loop.
    if (item && (Same_Data_Name(item->name, name) || !loop_holds ||
                 !Same_Data_Name(loop->names[std::size_t(column)], name)))
        return &item->value;
    return loop_holds ? &loop->At(0, column) : nullptr;
}

bool CIF_Document::Is_Null(const CIF_Value& v) const {
    if (v.kind != CIF_Value_Kind::Unquoted) return false;
    const std::string_view t = Text(v);
    return t == "?" || t == ".";
}

bool Parse_CIF(std::span<const std::string> lines, int first, int last, CIF_Document& doc,
               CIF_Syntax_Error& error, const CIF_Loop_Limit* limit) {
    // The largest room of the loops of a document parsed before into doc
    // serves again: a file read after another grows no loop from nothing.
    std::vector<CIF_Value> spare;
    for (CIF_Block& block : doc.blocks)
        for (CIF_Loop& loop : block.loops)
            if (loop.values.capacity() > spare.capacity()) spare.swap(loop.values);
    doc.blocks.clear();
    doc.text.clear();
    error = {};
    first = std::max(first, 1);
    last = std::min<int>(last, int(lines.size()));
    if (first > last) return true;
    // The values' characters never outnumber those of the lines: room for
    // them once, not grown by doubling through a large file.
    std::size_t chars = 0;
    for (int n = first; n <= last; ++n) chars += lines[std::size_t(n - 1)].size();
    doc.text.reserve(chars);
    Parser parser(doc, error, limit, std::move(spare));
    parser.Begin(first);
    std::string field;  // a text field being gathered
    for (int n = first; n <= last; ++n) {
        std::string_view line = lines[std::size_t(n - 1)];
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t i = 0;
        if (!line.empty() && line[0] == ';') {
            // A text field runs to the next line that starts with ';'.
            const int start = n;
            field.assign(line.substr(1));
            bool closed = false;
            while (++n <= last) {
                std::string_view next = lines[std::size_t(n - 1)];
                if (!next.empty() && next.back() == '\r') next.remove_suffix(1);
                if (!next.empty() && next[0] == ';') {
                    closed = true;
                    line = next;
                    i = 1;
                    break;
                }
                field += '\n';
                field.append(next);
            }
            if (!closed) {
                error.line = start;
                error.message = "text field opened by ';' is never closed";
                return false;
            }
            // The opening line's rest is usually blank: the text starts on the next line.
            std::string_view text = field;
            const std::size_t newline = text.find('\n');
            if (text.substr(0, newline).find_first_not_of(" \t") == std::string_view::npos)
                text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
            if (!parser.Text_Field(text, start)) return false;
        }
        while (i < line.size()) {
            while (i < line.size() && Blank(line[i])) ++i;
            if (i >= line.size()) break;
            const char c = line[i];
            if (c == '#') break;
            if (c == '\'' || c == '"') {
                // A quote closes only when a blank or the end of the line follows it.
                std::size_t j = i + 1;
                while (j < line.size() && !(line[j] == c && (j + 1 == line.size() || Blank(line[j + 1]))))
                    ++j;
                if (j >= line.size()) {
                    error.line = n;
                    error.message = std::string("quoted value opened by ") + c + " is not closed on its line";
                    return false;
                }
                if (!parser.Token(line.substr(i + 1, j - i - 1), true, n)) return false;
                i = j + 1;
                continue;
            }
            if (c == '[') {
                // A bracketed list ("[1/2 0 0]", as magnetic CIFs write k
                // vectors) is one value when it closes on its line; no bare
                // word may begin with '[', so nothing else reads otherwise.
                std::size_t j = i;
                for (int depth = 0; j < line.size(); ++j) {
                    if (line[j] == '[') ++depth;
                    if (line[j] == ']' && --depth == 0) break;
                }
                if (j < line.size()) {
                    if (!parser.Token(line.substr(i, j - i + 1), true, n)) return false;
                    i = j + 1;
                    continue;
                }
            }
            std::size_t j = i;
            while (j < line.size() && !Blank(line[j])) ++j;
            if (!parser.Token(line.substr(i, j - i), false, n)) return false;
            i = j;
        }
    }
    return parser.Finish(last);
}

}  // namespace LTCX_CIF
