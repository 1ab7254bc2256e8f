/*
 * Finds keyword lines in an array of lines and reads what follows the keyword, and counts or loads
 * the lines of files and streams. The Read_Key routines share one course: blank or zero the
 * outputs, let Find_Key locate the line, hand the rest of it to Put_Result, GetNum or GetNum_Std,
 * and move first_line. The named-file routines open through Open_Input; Number_Lines and
 * Reading_Lines then pass on to their stream forms, which rewind before reading. Failures are told
 * through the module's error state, which some routines clear on entry and others leave alone.
 */
#include "math/keyword_lines.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/number_text.hpp"
#include "math/string_numbers.hpp"

namespace LTCX_String_Utilities {

using LTCX_Error::Set_Error;
using LTCX_Text::Len_Trim;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

// Only the ASCII letters change, one byte for one byte, so a position found in a lowered copy is
// valid in the original line too.
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
inline char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// The keyword line found: its number (from 1), the line shifted left over
// its leading blanks, and where the text after the keyword starts in it.
struct Key_Line {
    int number = 0;
    // A view into the caller's array of lines, not a copy; it holds only while that string is left
    // unchanged.
    std::string_view line;
    std::size_t rest = 0;
};

// Position of the keyword as a whole word of `low`, npos when absent.
std::size_t Find_Word(std::string_view low, std::string_view key) {
    const std::size_t n = Len_Trim(low);
    for (std::size_t from = 0;;) {
        const std::size_t at = low.find(key, from);
        if (at == std::string_view::npos || at + key.size() > n) return std::string_view::npos;
        const std::size_t end = at + key.size();
        // In 'supercell cell 5' the key 'cell' is first met at 5, where an 'r' stands before it,
        // and is accepted at 10.
        if ((at == 0 || low[at - 1] == ' ') && (end == n || low[end] == ' ')) return at;
        // Goes on one character further, not past the whole hit, so an occurrence overlapping a
        // rejected one is still tested.
        from = at + 1;
    }
}

bool Find_Key(std::span<const std::string> lines, int first_line, int last_line, std::string_view keyword, char comment,
              Key_Line& found) {
    // The keyword with its blanks cut: a whole-word match already asks for
    // the blank that a trailing one stood for.
    std::string key(Stripped(keyword));
    for (char& c : key) c = Lower(c);
    // An empty key would be found at the start of any line, so it counts as not found.
    if (key.empty()) return false;
    const long last = std::min<long>(last_line, long(lines.size()));
    // Kept between calls so its room is used again; each thread has its own copy.
    thread_local std::string low;
    // The search includes first_line itself. To find the next line with the same keyword, a caller
    // must pass the returned number plus one.
    for (long i = std::max(first_line, 1); i <= last; ++i) {
        std::string_view line = lines[std::size_t(i - 1)];
        const std::size_t lead = line.find_first_not_of(' ');
        if (lead == std::string_view::npos) continue;
        line = Trimmed(line.substr(lead));
        // The leading blanks are gone by now, so the default comment character, a blank, can never
        // match here.
        if (line[0] == '!' || line[0] == comment) continue;
        low.assign(line);
        for (char& c : low) c = Lower(c);
        const std::size_t at = Find_Word(low, key);
        if (at == std::string_view::npos) continue;
        found.number = int(i);
        found.line = line;
        // Skips the blanks behind the keyword: for 'CELL  5.4' rest goes from 4 to 6. With nothing
        // after the keyword it equals the line's length, and the callers' substr gives an empty
        // view instead of throwing.
        std::size_t rest = at + key.size();
        while (rest < line.size() && line[rest] == ' ') ++rest;
        found.rest = rest;
        return true;
    }
    return false;
}

std::string Lower_Text(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

void Zero(std::span<float> v) { std::fill(v.begin(), v.end(), 0.0f); }
void Zero(std::span<int> v) { std::fill(v.begin(), v.end(), 0); }

// Opens a named file for reading; false (with the error set only when
// `report_missing`) when it cannot be read.
bool Open_Input(std::string_view filename, std::ifstream& in, std::string& name, bool report_missing) {
    name = std::string(Stripped(filename));
    const std::filesystem::path path = LTCX_Files::To_Path(name);
    // With an error code the file system calls do not throw; a path whose state cannot be found
    // out counts as missing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        if (report_missing) Set_Error(ERR_String, ERR_String_Mess, "The file" + name + " does not exist ");
        return false;
    }
    // Opening a directory as a stream succeeds on some platforms, so it is left closed here and
    // falls into the report below. That report is made whatever `report_missing` says.
    if (!std::filesystem::is_directory(path, ec)) in.open(path);
    if (!in.is_open()) return Set_Error(ERR_String, ERR_String_Mess, "The file " + name + " cannot be opened");
    return true;
}

std::string File_Name(std::string_view name) { return name.empty() ? std::string("(stream)") : std::string(name); }

void Drop_CR(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

void Rewind(std::istream& in) {
    // A stream read to its end carries the fail flag, and seekg does nothing while it is set.
    in.clear();
    in.seekg(0);
    in.clear();  // a stream that cannot seek is read from where it stands
}

}  // namespace

void Read_Key_Str(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                  std::string& text, char comment) {
    // Overwrites with blanks but keeps the size, because that size is the declared length by which
    // the text is stored later.
    text.assign(text.size(), ' ');
    Key_Line k;
    if (!Find_Key(lines, first_line, last_line, keyword, comment, k)) return;
    Put_Result(text, k.line.substr(k.rest));
    first_line = k.number;
}

void Read_Key_StrVal(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                     std::string& text, char comment) {
    Read_Key_Str(lines, first_line, last_line, keyword, text, comment);
}

void Read_Key_StrVal(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                     std::string& text, Key_Numbers& numbers, char comment) {
    const std::span<float> reals = numbers.reals;
    const std::span<int> ints = numbers.ints;
    // Must be a reference, or the count would not reach the caller; the two spans already point at
    // the caller's arrays.
    int& count = numbers.count;
    text.assign(text.size(), ' ');
    Zero(reals);
    Zero(ints);
    count = 0;
    Key_Line k;
    if (!Find_Key(lines, first_line, last_line, keyword, comment, k)) return;
    const std::string_view rest = k.line.substr(k.rest);
    Put_Result(text, rest);
    // Moved before the numbers are read, so a keyword followed by plain text or by nothing still
    // counts as found. Read_Key_Value moves it only afterwards, and only without an error.
    first_line = k.number;
    // The numbers come from the whole rest, even when `text` is too short for it.
    if (Len_Trim(rest) == 0) return;
    GetNum(rest, reals, ints, count);
    if (count == 0) {
        Zero(reals);
        Zero(ints);
    }
}

void Read_Key_Value(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                    Key_Numbers& numbers, char comment, std::string* rest) {
    const std::span<float> reals = numbers.reals;
    const std::span<int> ints = numbers.ints;
    int& count = numbers.count;
    count = 0;
    Zero(reals);
    Zero(ints);
    Key_Line k;
    if (!Find_Key(lines, first_line, last_line, keyword, comment, k)) return;
    const std::string low = Lower_Text(k.line.substr(k.rest));
    GetNum(low, reals, ints, count);
    if (rest) Put_Result(*rest, low);
    if (!ERR_String) first_line = k.number;
}

void Read_Key_ValueSTD(std::span<const std::string> lines, int& first_line, int last_line, std::string_view keyword,
                       std::span<float> values, std::span<float> sigmas, int& count, char comment) {
    count = 0;
    Zero(values);
    Zero(sigmas);
    Key_Line k;
    if (!Find_Key(lines, first_line, last_line, keyword, comment, k)) return;
    // Clears an older error so that the test below speaks of this read alone. A missing keyword
    // returns before this and leaves the error state as it was.
    Init_Err_String();
    GetNum_Std(Lower_Text(k.line.substr(k.rest)), values, sigmas, count);
    if (!ERR_String) first_line = k.number;
}

void Number_Lines(std::istream& in, int& count, std::string_view stop, std::string_view name) {
    count = 0;
    // The stop text without its blanks: lines are compared after their
    // leading blanks are skipped, so a leading blank could never match.
    std::string key(Stripped(stop));
    for (char& c : key) c = Upper(c);
    Rewind(in);
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) {
        if (!key.empty()) {
            // A line of blanks gives npos, which min turns into the line's length, so `start` is
            // empty and matches no stop text.
            const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
            const std::string_view start = std::string_view(line).substr(lead);
            // Compares only the start of the line, not a whole word: the stop text 'end' also
            // stops at 'Ending'. The stop line itself is not counted.
            bool same = start.size() >= key.size();
            for (std::size_t i = 0; same && i < key.size(); ++i) same = Upper(start[i]) == key[i];
            if (same) break;
        }
        ++count;
    }
    // The loop also ends on a failed read, and only the bad flag tells that from the end of the
    // file. It has to be looked at before Rewind clears it.
    if (in.bad())
        Set_Error(ERR_String, ERR_String_Mess,
                  "Error reading line " + std::to_string(count + 1) + " of the file " + File_Name(name));
    Rewind(in);
}

void Number_Lines(std::string_view filename, int& count, std::string_view stop) {
    count = 0;
    std::ifstream in;
    std::string name;
    if (!Open_Input(filename, in, name, false)) return;
    Number_Lines(in, count, stop, name);
}

void Reading_Lines(std::istream& in, int count, std::span<std::string> lines, std::string_view name) {
    Init_Err_String();
    if (count <= 0) return;
    const std::size_t wanted = std::size_t(count);
    // Reading is limited to what the array holds. With count = 5 and 3 strings, three lines are
    // read and the shortfall is reported at the end.
    const std::size_t n = std::min(wanted, lines.size());
    Rewind(in);
    for (std::size_t k = 0; k < n; ++k) {
        if (!LTCX_Lines::Get_Line(in, lines[k])) {
            const bool bad = in.bad();
            // Strings from an earlier use must not pass for lines of this file; the lines read
            // before the failure are kept.
            for (std::size_t j = k; j < n; ++j) lines[j].clear();
            if (bad)
                Set_Error(ERR_String, ERR_String_Mess,
                          "Error reading line " + std::to_string(k + 1) + " of the file " + File_Name(name));
            else
                Set_Error(ERR_String, ERR_String_Mess,
                          "The file " + File_Name(name) + " ends after " + std::to_string(k) + " lines: " +
                              std::to_string(count) + " were asked for");
            return;
        }
        Drop_CR(lines[k]);
    }
    if (n < wanted)
        Set_Error(ERR_String, ERR_String_Mess,
                  "Reading_Lines: " + std::to_string(count) + " lines of the file " + File_Name(name) +
                      " asked for an array of " + std::to_string(lines.size()));
}

int Read_All_Lines(std::string_view filename, std::vector<std::string>& lines) {
    Init_Err_String();
    std::ifstream in;
    std::string name;
    std::size_t n = 0;
    if (Open_Input(filename, in, name, false)) {
        std::string more;
        for (;;) {
            // Existing strings are refilled in place to reuse their room; `more` takes the line
            // once they run out.
            std::string& line = n < lines.size() ? lines[n] : more;
            if (!LTCX_Lines::Get_Line(in, line)) break;
            Drop_CR(line);
            // Here `line` refers to `more`, so its text is moved into the vector, and `more` is
            // filled afresh on the next round.
            if (n >= lines.size()) lines.push_back(std::move(more));
            ++n;
        }
        if (in.bad())
            Set_Error(ERR_String, ERR_String_Mess,
                      "Error reading line " + std::to_string(n + 1) + " of the file " + File_Name(name));
    } else {
        // Open_Input reports a file that exists but cannot be opened; that report is withdrawn
        // here.
        Init_Err_String();  // counted as no line, as Number_Lines counts it
    }
    // Cuts off strings left from a longer file, and the one a failed read was filling.
    lines.resize(n);
    return int(n);
}

void Reading_Lines(std::string_view filename, int count, std::span<std::string> lines) {
    Init_Err_String();
    std::ifstream in;
    std::string name;
    // Must return here: the stream form clears the error state on entry and would wipe out the
    // report of the missing file.
    if (!Open_Input(filename, in, name, true)) return;
    Reading_Lines(in, count, lines, name);
}

}  // namespace LTCX_String_Utilities
