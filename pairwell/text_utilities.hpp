// The program's operations on texts: filters of blanks and characters,
// numbers read from and written into texts with a status code, shifting,
// inserting and deleting, case conversion that spares quoted parts, the next
// data line of a file, matching brackets, splitting at a delimiter.
//
// A text is a std::string whose size is its fixed length L, padded on the
// right with blanks; an in-out text keeps its length. Positions count from 1.
// To left-adjust is to move the leading blanks (not tabs) to the end.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace Pairwell::Text_Utilities {

// One blank for each run of blanks and tabs, control characters dropped.
void Compact_Blanks(std::string& text);
// Every blank, tab and control character removed.
void Remove_Blanks(std::string& text);
// Every character that is not a letter removed.
void Keep_Letters(std::string& text);
// A backslash gives the character after it (a doubled one: one backslash).
void Remove_Backslashes(std::string& text);

// The first free-format item of the text (ended by a blank, comma or slash).
// Code 0; 3 when the text holds an E or e but does not end in a digit; 15
// when the value's nearest integer (for reals: the value) is outside the
// type's range, +-(2^31 - 1) and +-(2^63 - 1); -1 without an item, 1 when the
// item is no number. The value is unchanged unless the code is 0. Integers
// are rounded to the nearest, halves away from zero.
void Text_To_Value(std::string_view text, double& value, int& code);
void Text_To_Value(std::string_view text, float& value, int& code);
void Text_To_Value(std::string_view text, long long& value, int& code);
void Text_To_Value(std::string_view text, int& value, int& code);

// The value written with one edit descriptor (I5, F10.3, E12.4, ES12.4,
// G12.5, D12.4) at the start of the text, left-adjusted; a field longer than
// the text is cut. An empty text takes the length of the field. False for a
// format that is no such descriptor (the text is then blank).
bool Value_To_Text(double value, std::string& text, std::string_view format);
bool Value_To_Text(float value, std::string& text, std::string_view format);
bool Value_To_Text(long long value, std::string& text, std::string_view format);
bool Value_To_Text(int value, std::string& text, std::string_view format);

// One line " name = value", the value as Value_To_Text writes it into 32
// characters with Trim_Zeros applied.
void Write_Named_Value(std::ostream& out, std::string_view name, double value, std::string_view format);
void Write_Named_Value(std::ostream& out, std::string_view name, float value, std::string_view format);
void Write_Named_Value(std::ostream& out, std::string_view name, long long value, std::string_view format);
void Write_Named_Value(std::ostream& out, std::string_view name, int value, std::string_view format);

// Zeros after the decimal point that do not change the value: 1.2500 gives
// 1.25, 2.000 gives 2.0, 12.3400E-02 gives 12.34E-02; no point, no change.
void Trim_Zeros(std::string& text);

// Characters moved n places right (n > 0) or left (n < 0); those moved past
// either end are lost.
void Shift_Text(std::string& text, int n);
// The insert without its trailing blanks placed at loc, the rest moved right.
void Insert_Text(std::string& text, std::string_view insert, int loc);
// The first (every) occurrence of sub deleted; a blank sub deletes nothing.
void Delete_Substring(std::string& text, std::string_view sub);
void Delete_All_Substrings(std::string& text, std::string_view sub);

// Copies of the trimmed text in upper (lower) case outside quotes ' and ".
std::string Upper_Case_Unquoted(std::string_view text);
std::string Lower_Case_Unquoted(std::string_view text);

// The next line that is neither blank nor a comment ("!" first), cut before
// a later "!" and left-adjusted (cut or padded to the line's length when it
// has one). Code 0, -1 at the end of the input, 1 on a read error.
void Read_Data_Line(std::istream& in, std::string& line, int& code);

// The position of the bracket that matches the one at pos: ( [ { < forwards,
// ) ] } > backwards. On failure match is kept and one line goes to console.
void Match_Delimiter(std::string_view text, int pos, int& match, std::ostream& console);

// Cuts the compacted, left-adjusted text at its first delimiter not escaped
// by a backslash: before gets what precedes it (backslashes kept), sep the
// delimiter, the text what follows. A blank text leaves before untouched.
void Split_At_Delimiter(std::string& text, std::string_view delims, std::string& before, char* sep = nullptr);

bool Char_Is_Letter(std::string_view c);  // the first character, A-Z or a-z
bool Char_Is_Digit(std::string_view c);   // the first character, 0-9

}  // namespace Pairwell::Text_Utilities
