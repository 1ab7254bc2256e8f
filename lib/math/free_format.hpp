// Free-format data lines: the line reader behind the control-file reader
// and the other free-format readers of the suite.
//
// FindFMT reads the next data line (skipping comments and blank lines),
// checks it field by field against a model such as "IFA" (an integer, a
// real, a word of up to 10 characters) and builds the fixed-column read
// format of exactly that line, "(i2,f4.0,tr1,a3)" for '12 3.5 abc'. The
// caller then reads the line with LTCX_Format::Read_Formatted. A line that
// does not match leaves an error code and a short report that shows the line
// with a caret under the offending character and names the line number.
//
// Model codes: 'I' integer, 'F' real, '1'..'9' a word of at most 1..9
// characters, 'A'..'E' a word of at most 10..14 characters (either case).
#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace LTCX_String_Utilities {

inline constexpr int FindFMT_Report_Length = 132;
inline constexpr int FindFMT_Format_Length = 512;

// Error codes: 0 no error, -1 end of file, below -100 a read error of the
// file (-(status + 100)), 1 to 12 a line or model that does not match.
struct FindFMT_State_Type {
    int code = 0;
    int line_count = 0;    // number of the line named in reports
    int report_count = 0;  // report lines in use, 0 to 5
    std::array<std::string, 5> report{Blank_Line(), Blank_Line(), Blank_Line(), Blank_Line(), Blank_Line()};
    static std::string Blank_Line() { return std::string(FindFMT_Report_Length, ' '); }
};

// One state shared by the readers of the process, used by one at a time.
inline FindFMT_State_Type FindFMT_State;

void Init_FindFMT(int first_line = 0);
void Inc_LineNum(int n);

// Reads the next data line of `unit` into `line` (or, with a null unit,
// takes `line` as it is) and builds its read format. `unit_number` is the
// number the end-of-file note names. Returns FindFMT_State.code.
int FindFMT(std::istream* unit, std::string& line, std::string_view model, std::string& format,
            std::ostream* echo = nullptr, int unit_number = 0);

// Writes the report of the current error code for `line`, with a caret under
// `position` (from 1; 0 for none).
void FindFMT_Err(std::string_view line, int position);

// Appends one descriptor and a comma to `format`, whose size is its declared
// length; `length` is the number of characters in use. No room: code 9.
void BuildFmt(int field_code, int count, int& length, std::string& format);

// Advances `position` and decodes the model character there: -1 integer,
// -2 real, 49..62 a word of at most (code - 48) characters, 0 beyond the
// model or invalid (code 6 for an invalid character).
void SGetFtmField(int& field_code, std::string_view model, int& position, int model_length);

// Measure the field that starts after `position` (the last character taken
// so far). On return `position` is the last character of the field, or the
// offending character when FindFMT_State.code is set.
// Numeric fields: `count` is the width. Text fields: `count` is the gap of
// blanks before the word, and `field_code` comes back as 48 + its length.
void TreatNumerField(int& field_code, std::string& line, int line_length, int& position, int& count);
void TreatMCharField(int& field_code, std::string& line, int line_length, int& position, int& count);

// Number of columns a numeric read format covers: '(3F8.2,2X,I5)' gives 31.
// Failure goes through ERR_String.
void NumCol_from_NumFmt(std::string_view format_text, int& columns);

}  // namespace LTCX_String_Utilities
