// Keyword lines and files of lines: a structure-file reader loads a file as
// an array of lines, then looks for keyword lines in it ('cell 5.4 5.4 5.4
// 90 90 90', 'title Iron oxide') and takes what follows the keyword as text,
// numbers, or value(sigma) pairs.
//
// A keyword matches a whole word of a line, in any case: bounded by blanks,
// the start or the end of the line, so 'cell' is not found in 'supercell 1 2'.
// Blank lines, lines starting with '!' and lines starting with the comment
// character (when one is given) are skipped. Line numbers count from 1;
// first_line receives the number of the keyword line, so a caller can go on
// searching after it. When the keyword is missing the outputs keep their
// blank / zero entry values and first_line is unchanged.
#pragma once

#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "math/string_utilities.hpp"

namespace LTCX_String_Utilities {

// The text after the keyword, its case kept (stored into `text` at its
// declared length; a text of size 0 receives it whole).
void Read_Key_Str(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                  std::string& text, char comment = ' ');

// Where the numbers after a keyword go: the reals, their integer parts,
// and how many were read.
struct Key_Numbers {
    std::span<float> reals;
    std::span<int> ints;
    int count = 0;
};

// As Read_Key_Str; with the arrays, also the numbers of that text as GetNum
// reads them (both arrays zero again when the first word is no number).
void Read_Key_StrVal(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                     std::string& text, char comment = ' ');
void Read_Key_StrVal(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                     std::string& text, Key_Numbers& numbers, char comment = ' ');

// The numbers after the keyword (reals and their integer parts), read from
// the lower-case line; `rest` (when given) receives that lower-case text.
// first_line moves only when the numbers were read without error.
void Read_Key_Value(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                    Key_Numbers& numbers, char comment = ' ', std::string* rest = nullptr);

// value(sigma) pairs after the keyword, by the rules of GetNum_Std.
void Read_Key_ValueSTD(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                       std::span<float> values, std::span<float> sigmas, int& count, char comment = ' ');

// Number of lines of a file, or of the lines before the first one whose
// start (leading blanks skipped, any case) is the stop text. A file that
// does not exist counts 0 without an error; one that exists but cannot be
// read is reported, naming it. The stream form reads from the start and
// rewinds the stream afterwards.
void Number_Lines(std::string_view filename, int& count, std::string_view stop = {});
void Number_Lines(std::istream& in, int& count, std::string_view stop = {}, std::string_view name = {});

// The first `count` lines of a file into lines[0 .. count-1], each line its
// whole record (a Windows '\r' dropped). The error state is cleared on entry;
// a missing file, a file shorter than `count` lines and an array shorter
// than `count` are reported (lines that could not be read are left empty,
// nothing is written past the array). The stream form reads from the start
// and leaves the stream after the last line read.
void Reading_Lines(std::string_view filename, int count, std::span<std::string> lines);
void Reading_Lines(std::istream& in, int count, std::span<std::string> lines, std::string_view name = {});

// Every line of a file, read in one pass into `lines` (its strings filled
// again where it held some, so a file read after another reuses their
// room; a Windows '\r' dropped); the number of lines, 0 for a file that
// does not exist or cannot be opened (as Number_Lines counts it). A read
// that fails on the way is reported, naming the file and the line.
int Read_All_Lines(std::string_view filename, std::vector<std::string>& lines);

}  // namespace LTCX_String_Utilities
