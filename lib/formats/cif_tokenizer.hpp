// CIF 1.1 syntax for every CIF reader of the library: data blocks, data
// items, loops, quoted and unquoted values and ';' text fields, read from
// lines already held in memory.
//
// Data names are stored lower-cased. Two names are one name only when they
// are the same name, letter case aside (CIF's rule): mmCIF's
// _diffrn_radiation.wavelength_id and _diffrn_radiation_wavelength.id are
// two. A look-up finds a name as written first, and else the spelling of
// the newer dictionaries in which a dot stands for an underscore, so
// "_cell_length_a" finds "_cell.length_a". Values keep their text exactly
// (quotes and the ';' delimiters removed).
// One leniency: further unquoted words on the line of an unquoted item value
// join it, blank-separated, so "_symmetry_space_group_name_H-M P 21/c"
// holds "P 21/c" (a reader of numbers then finds no single number in it).
// A loop row may run over any number of lines and hold any number of
// columns. Syntax errors are returned with the line they stand on; nothing
// here touches a module error state, so readers decide how to report.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_CIF {

enum class CIF_Value_Kind : std::uint8_t { Unquoted, Quoted, Text_Field };

// One value: where its text lies in the document's text, and its line.
struct CIF_Value {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    int line = 0;  // line number (from 1) where the value starts
    CIF_Value_Kind kind = CIF_Value_Kind::Unquoted;
};

// Two data names are one name: the same characters, letter case aside.
bool Same_Data_Name(std::string_view a, std::string_view b);
// Two spellings of a name that a look-up takes for one: letter case
// aside, a dot standing for an underscore (_cell.length_a for
// _cell_length_a). Never a test of whether two names of a file are one.
bool Same_Name_Spelling(std::string_view a, std::string_view b);
// The form of a data name that both its spellings share: lower case, its
// dots turned into underscores (a key for look-ups by spelling).
std::string Data_Name_Key(std::string_view name);

// A number as CIF writes it (CIF 1.1: an optional sign, digits with an
// optional decimal point, an optional exponent e or E with an optional
// sign, and an optional standard uncertainty in parentheses in units of
// the last digit of the mantissa): "+5.64", "-.5", "1.2E-3(4)",
// "6.02e23(11)". A value below a float's range is 0 of its sign. False for
// any other text (a word, "1,5", "1.5d3", "5.4(", NaN, Inf, a value beyond
// a float); value and su keep theirs.
bool CIF_Number(std::string_view text, float& value, float& su);

// A text written as one CIF value, quoted where CIF's rule needs it:
// LTCX_String_Utilities::CIF_Value_Word, the one rule of the library.
std::string CIF_Word(std::string_view text);

struct CIF_Item {
    std::string name;  // lower case
    int line = 0;
    CIF_Value value;
};

struct CIF_Loop {
    int line = 0;                    // line of loop_
    std::vector<std::string> names;  // lower case, column order
    std::vector<CIF_Value> values;   // row after row
    int Columns() const { return int(names.size()); }
    int Rows() const { return names.empty() ? 0 : int(values.size() / names.size()); }
    // Column (from 0) of a data name, as written or else in the other
    // spelling; -1 when absent.
    int Column(std::string_view name) const;
    const CIF_Value& At(int row, int column) const {
        return values[std::size_t(row) * names.size() + column];
    }
};

// A data block; first_line is its data_ line (or the first line parsed for
// the text before any data_ line), last_line the line before the next block.
struct CIF_Block {
    std::string name;  // as written after data_ (empty for text before any data_ line)
    int first_line = 0;
    int last_line = 0;
    std::vector<CIF_Item> items;
    std::vector<CIF_Loop> loops;
    // The item of that name (as written, else the other spelling), or null.
    const CIF_Item* Find_Item(std::string_view name) const;
    // The loop holding that name, with its column; null and -1 when absent.
    const CIF_Loop* Find_Loop(std::string_view name, int& column) const;
    // The value of an item, or of row 1 of a loop column; null when absent.
    const CIF_Value* Find_Value(std::string_view name) const;
};

struct CIF_Document {
    std::vector<CIF_Block> blocks;
    std::string text;  // every value's characters, one after another
    std::string_view Text(const CIF_Value& v) const {
        return std::string_view(text).substr(v.offset, v.size);
    }
    // True for the unquoted '?' (unknown) and '.' (inapplicable).
    bool Is_Null(const CIF_Value& v) const;
};

struct CIF_Syntax_Error {
    int line = 0;
    std::string message;
    bool over_limit = false;  // a loop grew past the caller's CIF_Loop_Limit
};

// A bound on the rows of the loops that hold a data name: a reader that
// can take at most so many atoms stops the parse at the first row beyond,
// so its time and memory follow the bound, not the file.
struct CIF_Loop_Limit {
    std::string_view name;  // a data name of the loop (either spelling)
    int max_rows = 0;
};

// Parses lines first..last (from 1, both included; last is cut to the
// array) into `doc`, replacing what it held. Returns false on a syntax
// error, which `error` describes; `doc` then holds what came before it.
// With a limit, a loop holding its name that reaches max_rows + 1 rows
// ends the parse (false, error.over_limit set, at the line of that row).
bool Parse_CIF(std::span<const std::string> lines, int first, int last, CIF_Document& doc,
               CIF_Syntax_Error& error, const CIF_Loop_Limit* limit = nullptr);

}  // namespace LTCX_CIF
