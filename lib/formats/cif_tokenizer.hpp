// CIF 1.1 syntax for every CIF reader of the library: data blocks, data
// items, loops, quoted and unquoted values and ';' text fields, read from
// lines already held in memory.
//
// Data names are stored lower-cased and looked up without regard to case
// and with a dot the same as an underscore, so the dotted names of the
// newer dictionaries ("_cell.length_a", "_atom_site.fract_x") find their
// CIF 1.1 spellings; values keep their text exactly (quotes and the ';'
// delimiters removed).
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

// Two data names are one name: the same letters in any case, a dot
// standing for an underscore.
bool Same_Data_Name(std::string_view a, std::string_view b);
// The form of a data name that both its spellings share: lower case, its
// dots turned into underscores.
std::string Data_Name_Key(std::string_view name);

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
    // Column (from 0) of a data name in either spelling; -1 when absent.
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
    // The item of that name (either spelling), or null.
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
};

// Parses lines first..last (from 1, both included; last is cut to the
// array) into `doc`, replacing what it held. Returns false on a syntax
// error, which `error` describes; `doc` then holds what came before it.
bool Parse_CIF(std::span<const std::string> lines, int first, int last, CIF_Document& doc,
               CIF_Syntax_Error& error);

}  // namespace LTCX_CIF
