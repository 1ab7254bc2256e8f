#include "formats/cif_tokenizer.hpp"

#include <algorithm>
#include <unordered_map>

#include "formats/text_case.hpp"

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
    Parser(CIF_Document& doc, CIF_Syntax_Error& error) : doc_(doc), error_(error) {}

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
        const auto [at, fresh] = names_.try_emplace(Data_Name_Key(name), line);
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
};

bool Parser::Close_Loop() {
    if (!loop_) return true;
    CIF_Loop& loop = *loop_;
    loop_ = nullptr;
    if (loop.names.empty()) return Fail(loop.line, "loop_ without data names");
    if (loop.values.size() % loop.names.size() != 0)
        return Fail(loop.line, "loop of " + std::to_string(loop.names.size()) + " data names holds " +
                                   std::to_string(loop.values.size()) + " values, not whole rows");
    return true;
}

bool Parser::Value(std::string_view text, CIF_Value_Kind kind, int line) {
    CIF_Value v;
    v.offset = std::uint32_t(doc_.text.size());
    v.size = std::uint32_t(text.size());
    v.line = line;
    v.kind = kind;
    if (loop_) {
        loop_names_ = false;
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
    if (loop_ && loop_names_ && loop_->names.empty()) return Fail(loop_->line, "loop_ without data names");
    return Value(token, CIF_Value_Kind::Unquoted, line);
}

bool Parser::Finish(int last_line) {
    if (!Pending_Name_Check(last_line) || !Close_Loop()) return false;
    if (!doc_.blocks.empty()) doc_.blocks.back().last_line = last_line;
    return true;
}

inline char Name_Char(char c) { return c == '.' ? '_' : Lower(c); }

}  // namespace

bool Same_Data_Name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Name_Char(a[i]) != Name_Char(b[i])) return false;
    return true;
}

std::string Data_Name_Key(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = Name_Char(c);
    return out;
}

int CIF_Loop::Column(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Same_Data_Name(names[i], name)) return int(i);
    return -1;
}

const CIF_Item* CIF_Block::Find_Item(std::string_view name) const {
    for (const CIF_Item& item : items)
        if (Same_Data_Name(item.name, name)) return &item;
    return nullptr;
}

const CIF_Loop* CIF_Block::Find_Loop(std::string_view name, int& column) const {
    for (const CIF_Loop& loop : loops)
        if ((column = loop.Column(name)) >= 0) return &loop;
    column = -1;
    return nullptr;
}

const CIF_Value* CIF_Block::Find_Value(std::string_view name) const {
    if (const CIF_Item* item = Find_Item(name)) return &item->value;
    int column;
    if (const CIF_Loop* loop = Find_Loop(name, column); loop && loop->Rows() > 0) return &loop->At(0, column);
    return nullptr;
}

bool CIF_Document::Is_Null(const CIF_Value& v) const {
    if (v.kind != CIF_Value_Kind::Unquoted) return false;
    const std::string_view t = Text(v);
    return t == "?" || t == ".";
}

bool Parse_CIF(std::span<const std::string> lines, int first, int last, CIF_Document& doc,
               CIF_Syntax_Error& error) {
    doc.blocks.clear();
    doc.text.clear();
    error = {};
    first = std::max(first, 1);
    last = std::min<int>(last, int(lines.size()));
    if (first > last) return true;
    Parser parser(doc, error);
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
