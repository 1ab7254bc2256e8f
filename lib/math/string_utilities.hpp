// Text utilities: case, blanks, counting, finding and replacing substrings,
// separator positions, texts compared as sets, parts of a file name and free
// file units. The number and word readers (string_numbers.hpp) and the
// free-format line reader (free_format.hpp) belong to the same module.
//
// Texts are std::string whose size is the declared length; trailing blanks
// carry no meaning. Positions count from 1; 0 means not found.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/error_state.hpp"

namespace LTCX_String_Utilities {

LTCX_MODULE_ERR_STATE(ERR_String, ERR_String_Mess, Init_Err_String)

// Case: only a-z / A-Z within the trimmed length change.
std::string U_Case(std::string_view text);
std::string L_Case(std::string_view text);
void UCase(std::string& text);
void LCase(std::string& text);

// The non-blank characters in order, padded to the input's trimmed length.
std::string Pack_String(std::string_view text);

// Occurrences of the trimmed substring; an occurrence may share its last
// character with the next ('aaaa' holds 'aa' three times). An empty
// substring is reported through the error state and counts 0.
int String_Count(std::string_view text, std::string_view substr);

// The text before the last occurrence of the trimmed substring (the whole
// trimmed text when it does not occur), padded to the input's trimmed length.
std::string Strip_String(std::string_view text, std::string_view substr);

// Start positions of every occurrence (overlapping included) of the trimmed
// substring. More positions than `pos` holds: the count goes on, the extra
// positions are not stored and the error state is set.
void Get_Substring_Positions(std::string_view text, std::string_view substr, std::span<int> pos, int& count);

// Positions of the separator outside double-quoted stretches.
void Get_Separator_Pos(std::string_view line, char sep, std::span<int> pos, int& count);

// Replaces every occurrence of `substr` in `text` (whose size is kept) by
// `repl`; `warning` is blank or the over-long-piece warning.
void SString_Replace(std::string& text, std::string_view substr, std::string_view repl, std::string& warning);

// True when both lists have the same count and every member of the first
// equals (trailing blanks ignored) some member of the second.
bool Equal_Sets_Text(std::span<const std::string> list1, int n1, std::span<const std::string> list2, int n2);

// Parts of a file name. Both '/' and '\' separate directories; an extension
// is looked for in the last component only.
void Get_Basename(std::string_view filename, std::string_view sep, std::string& basename);
void Get_Dirname(std::string_view filename, std::string& dirname);
void Get_Extension(std::string_view filename, std::string& extension, bool with_dot = true);
// The same parts as values, for the programs that build one file name from
// another: a dot in a folder's name ("run.2026/tbmno3") is never taken for
// an extension, and "." and ".." and a hidden file's ".name" have none.
//   File_Extension("run.2026/tbmno3.sat")    ".sat"   (blank when none)
//   Without_Extension("run.2026/tbmno3.sat") "run.2026/tbmno3"
//   File_Name_Of("run.2026/tbmno3.sat")      "tbmno3.sat"
//   Folder_Of("run.2026/tbmno3.sat")         "run.2026/"  (blank for a bare name)
// A file name inside a line of words (a directive "File fou NAME"): written
// in quotes when it holds a blank or a tab (or begins with a quote), so that
// Name_Word reads it back whole; Name_Word takes a stretch in double or
// single quotes whole, else the first word, and says which it was.
//   Quoted_Name("cor xray.fou")        "\"cor xray.fou\""
//   Name_Word("\"cor xray.fou\" x")    "cor xray.fou"   (quoted)
//   Name_Word("rutile.fou x")          "rutile.fou"
std::string Quoted_Name(std::string_view name);
std::string Name_Word(std::string_view text, bool* quoted = nullptr);

// A text written as one CIF value, quoted where CIF's rule needs it (a
// blank or tab inside, a first character of _ # $ ' " [ ] ;, a reserved
// word data_, save_, loop_, global_, stop_ in any case, or a text that is
// "?" or "."): "O1" stays O1, "Fe 1" becomes 'Fe 1', "_x" '_x'. An empty
// text is CIF's unknown, ?. A text that holds both a quote-blank of each
// kind (' and ") cannot be quoted on one line: those blanks become "_".
// Here, below every writer of CIF values (lib/formats' CIF_Word is this rule).
std::string CIF_Value_Word(std::string_view text);
std::string File_Extension(std::string_view filename);
std::string Without_Extension(std::string_view filename);
std::string File_Name_Of(std::string_view filename);
std::string Folder_Of(std::string_view filename);

// File units. The suite addresses files by streams; the few places that
// still hand out a unit number (messages, old interfaces) take it from this
// table, which knows which numbers are claimed.
inline constexpr int Max_LogUnit = 499;
int Get_LogUnit();              // lowest free unit in 1..499, -1 when all are taken
bool Claim_LogUnit(int unit);   // false when the unit is out of range or taken
void Release_LogUnit(int unit);
bool LogUnit_Is_Open(int unit);

}  // namespace LTCX_String_Utilities
