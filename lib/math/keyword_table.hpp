// The keyword lines of a program's input as one table: each row is a
// keyword with the values the page writes after it, what it means, why a
// line of it is refused and lines that try it. The program recognises its
// lines through the rows, its refusals take the rows' messages, its page's
// list is made from them (by a test) and the damage tests take their lines
// from them (the program prints them), so a keyword is one row and the
// routine that reads its values.
//
// A line that the program passes over but that looks like one of its
// keywords (a letter left out, added, changed, or two letters swapped;
// two of them in a keyword of eight letters or more) is named: the lines
// other programs share in the same file pass in silence, a misspelt
// keyword does not.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace LTCX_Keyword_Table {

// What a keyword's second line does: every line counts (a list, each line
// one more), or only the first, or only the last, of its lines.
enum class Twice { each, first, last };

struct Keyword_Row {
    std::string_view keyword;  // as the page writes it
    std::string_view
        prefix;             // what a line begins with to be one of it ("tol ", "THRESHO"); blank: the keyword
    bool any_case = true;   // the prefix in any letter case, else exactly
    bool indented = false;  // blanks may stand before it
    std::string_view values;   // what follows the keyword, as the page writes it
    std::string_view meaning;  // the page's text
    std::string_view refused;  // when a line of it is refused, as the page says it ("" never)
    std::string_view message;  // the refusal's text ("" none of its own)
    std::string_view block;    // the part of the file it stands in ("" the file; else the block's keyword)
    std::span<const std::string_view> samples;  // lines (joined by "\n") that try it
    Twice twice = Twice::each;                  // which of its lines counts, when there are several
};

// The prefix a line of the row begins with.
inline std::string_view Prefix(const Keyword_Row& r) { return r.prefix.empty() ? r.keyword : r.prefix; }

// Whether `line` is a line of the row: it begins with the prefix (a line
// that ends where the prefix has only blanks left begins with it too).
bool Is_Line_Of(const Keyword_Row& row, std::string_view line);
// The row of the table whose line `line` is; null when none.
const Keyword_Row* Row_Of(std::span<const Keyword_Row> table, std::string_view line);
// The row named `keyword` (exactly as the row names it); null when none.
const Keyword_Row* Row_Named(std::span<const Keyword_Row> table, std::string_view keyword);

// The letters two words differ by: insertions, deletions, changes and
// swaps of neighbours, in any case (the optimal string alignment distance).
int Word_Distance(std::string_view a, std::string_view b);
// The keyword a line that no row takes looks like, judged on its first
// word; null when it looks like none, or when its first word is one of
// `shared` (the words other programs read from the same file, any case).
const Keyword_Row* Looks_Like(std::span<const Keyword_Row> table, std::string_view line,
                              std::span<const std::string_view> shared = {});
// The screen's line naming such a line: " => The line "..." is passed
// over: it is no keyword of PROGRAM (is it KEYWORD?)" and where it stands.
std::string Look_Alike_Message(std::string_view program, const Keyword_Row& row, std::string_view line,
                               std::string_view where);
// The messages of every such line of `lines`; `where(i)` gives the place
// of line i (from 0).
std::vector<std::string> Look_Alike_Lines(std::span<const Keyword_Row> table,
                                          std::span<const std::string> lines,
                                          std::span<const std::string_view> shared, std::string_view program,
                                          const std::function<std::string(std::size_t)>& where);

// The row named `keyword` of a table, found at compile time (a name the
// table lacks does not compile).
template <std::size_t N>
consteval const Keyword_Row& Keyword_Of(const std::array<Keyword_Row, N>& table, std::string_view keyword) {
    for (const Keyword_Row& r : table)
        if (r.keyword == keyword) return r;
    throw "no such keyword in the table";
}

// The lines of `lines` that a keyword given more than once passes over
// (every line of a row of Twice::first but its first, of Twice::last but
// its last), each named: " => The line "..." is passed over: KEYWORD is
// given again, and its first (last) line counts" and where it stands;
// `where(i)` gives the place of line i (from 0).
std::vector<std::string> Repeated_Lines(std::span<const Keyword_Row> table, std::span<const std::string> lines,
                                        const std::function<std::string(std::size_t)>& where);

// The page's table of the rows: "| `KEYWORD values` | meaning |" with a
// third column "refused when" when any row is refused; the meaning of a
// row that counts one of its lines says which.
std::string Page_Table(std::span<const Keyword_Row> table);
// The rows' samples for the damage tests, one line each:
// KEYWORD<TAB>BLOCK<TAB>SAMPLE with the sample's line ends written "\n";
// a row without samples is listed as KEYWORD<TAB>BLOCK<TAB> (no line to
// try), so that every keyword is listed.
void Write_Samples(std::span<const Keyword_Row> table, std::ostream& out);

}  // namespace LTCX_Keyword_Table
