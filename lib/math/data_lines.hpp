// A text file as its readers walk it: whole lines with the count of lines
// read (for messages), one step back, and list-directed reading of numbers
// across lines (blanks, tabs and commas separate values; a read starts on a
// new line and takes as many lines as its values need).
//
//     LTCX_Lines::Data_Lines lines(in, "sample.dat");
//     std::string title;
//     if (!lines.Get(title)) return fail("end of file" + lines.Where());
//     float x0, step, x1;
//     if (lines.Read_List(x0, step, x1) != Data_Lines::Status::ok) ...
#pragma once

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <string>
#include <string_view>
#include <type_traits>

#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "math/number_words.hpp"
#include "math/ascii.hpp"

namespace LTCX_Lines {

// The value of one list item (a word without separators), a number as
// the suite's files write one (LTCX_Number_Words: a sign, a point, an E or
// D exponent; never a hexadecimal, infinite or not-a-number word); integers
// may be written as whole reals (3., 3.0E0). False when it is no number,
// or none of the type: a value beyond its range, an integer that is not
// whole (2.5 or 1E-45 in a count or an index is damage, not 2 or 0).
template <class T>
bool List_Value(std::string_view word, T& value) {
    if constexpr (std::is_integral_v<T>)
        if (LTCX_Number_Words::Read_Integer(word, value)) return true;
    double d = 0.0;
    if (!LTCX_Number_Words::Read_Real(word, d)) return false;
    if constexpr (std::is_integral_v<T>)
        if (std::trunc(d) != d) return false;
    return LTCX_Narrow::Narrow(d, value);
}

inline bool Is_List_Separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// Whether `line` writes a decimal comma: a comma with a digit on each side
// on a line whose values are otherwise apart by blanks or tabs ("10.05
// 225,2 16.01"), or by a comma and a blank ("100,5, 107.5"). Read as a
// separator it would split one value in two; a line of values apart by
// commas alone has none.
inline bool Decimal_Comma(std::string_view line) {
    bool joined = false, blank_apart = false;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ',' && i > 0 && i + 1 < line.size() && digit(line[i - 1]) && digit(line[i + 1])) joined = true;
        if (c == ',' && i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '\t')) blank_apart = true;
        // A run of blanks or tabs between two characters of values.
        if ((c == ' ' || c == '\t') && i > 0 && line[i - 1] != ' ' && line[i - 1] != '\t' && line[i - 1] != ',') {
            std::size_t j = i;
            while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
            if (j < line.size() && line[j] != ',' && line[j] != '\r') blank_apart = true;
        }
    }
    return joined && blank_apart;
}

// The same for the values a read took from the start of `line` up to
// `end`, where it stopped with the line not done: what follows (a title)
// is no value, and a comma there ("Hill,JApC 25,589") is no concern of the
// read. The word the last value came from runs on to its blank, so that
// "155,95" read as 155 up to its comma is still a decimal comma.
inline bool Decimal_Comma_Before(std::string_view line, std::size_t end) {
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    return Decimal_Comma(line.substr(0, end));
}

// List-directed reading of the values of one text (an internal read): the
// words of `text` in order; Ok only when every value was read.
class Text_List {
public:
    explicit Text_List(std::string_view text) : text_(text) {}
    template <class T>
    bool Next(T& value) {
        while (pos_ < text_.size() && Is_List_Separator(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !Is_List_Separator(text_[pos_])) ++pos_;
        if (List_Value(text_.substr(start, pos_ - start), value)) return true;
        pos_ = start;  // left on the word for At_End
        return false;
    }
    template <class... T>
    bool Read(T&... values) { return (Next(values) && ...); }
    // The next word as it is written, number or not; false at the end.
    bool Next_Word(std::string_view& word) {
        while (pos_ < text_.size() && Is_List_Separator(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !Is_List_Separator(text_[pos_])) ++pos_;
        word = text_.substr(start, pos_ - start);
        return true;
    }
    // Whether nothing but separators is left (a failed Next at the end,
    // not on a word that is no number).
    bool At_End() {
        while (pos_ < text_.size() && Is_List_Separator(text_[pos_])) ++pos_;
        return pos_ >= text_.size();
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The first list word of `text` whose number (the value of a value(sigma)
// word, 'd' and 'D' read as exponent letters) `unfit` refuses; empty when
// there is none.
template <class Judge>
std::string_view First_Unfit_Word(std::string_view text, Judge unfit) {
    std::size_t pos = 0;
    std::string t;
    while (pos < text.size()) {
        while (pos < text.size() && Is_List_Separator(text[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && !Is_List_Separator(text[pos])) ++pos;
        const std::string_view word = text.substr(start, pos - start);
        t.assign(word.substr(0, word.find('(')));
        for (char& c : t)
            if (c == 'd' || c == 'D') c = 'e';
        if (!t.empty() && unfit(t)) return word;
    }
    return {};
}

// The first word of `text` that reads as a number beyond single precision
// (above the largest float, or written with an exponent beyond double's),
// empty when there is none. Readers that keep their values in floats and
// read a word that does not fit as an absent value (a default taken)
// refuse such a word at its line first.
inline std::string_view Beyond_Single(std::string_view text) {
    return First_Unfit_Word(text, [](const std::string& t) {
        double x = 0.0;
        if (!LTCX_Number_Words::Is_Real(t)) return false;
        return !LTCX_Number_Words::Read_Real(t, x) || !LTCX_Narrow::Fits<float>(x);
    });
}

// The same for a word written as a number that has no finite value of
// single precision at all: beyond it, or "nan", "inf" and "infinity" (in any
// case, with a sign). Where a default stands in for a value that does not
// read, such a word is damage, not an absent value.
inline std::string_view Unfit_Single(std::string_view text) {
    return First_Unfit_Word(text, [](const std::string& t) {
        if (LTCX_Number_Words::Is_Not_Finite_Word(t)) return true;
        double x = 0.0;
        return LTCX_Number_Words::Is_Real(t) && (!LTCX_Number_Words::Read_Real(t, x) || !LTCX_Narrow::Fits<float>(x));
    });
}

// The values of a keyword's line, in order, from `text` (what follows the
// keyword, its comment cut). A value the line leaves out keeps what it
// holds (its default); a word that stands where a value goes must read, as
// a default standing in for it would be a value the file does not mean.
// The count of values read, or -1 when a written word does not read (nan,
// inf and a number beyond the value's type do not). Words after the last
// value are the caller's.
template <class... T>
int Leading_Values(std::string_view text, T&... values) {
    Text_List list(text);
    int count = 0;
    bool bad = false, ended = false;
    const auto one = [&](auto& value) {
        if (bad || ended) return;
        if (list.At_End()) {
            ended = true;
            return;
        }
        auto read = value;
        if (!list.Next(read)) {
            bad = true;
            return;
        }
        value = read;
        ++count;
    };
    (one(values), ...);
    return bad ? -1 : count;
}

// Whether a line of a text file holds a byte that no text holds (a control
// character other than tab, form feed, carriage return and the old DOS
// end-of-file mark, or DEL): a line of such bytes is damage, never a line
// that a reader may pass over as one of no interest to it.
inline bool Holds_No_Text(std::string_view line) {
    for (const char ch : line) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\f' && c != '\r' && c != '\v' && c != 0x1A) || c == 0x7F) return true;
    }
    return false;
}

// Whether a line holds nothing but the characters of numbers (digits,
// points, signs, exponent letters, blanks, tabs and commas), a digit among
// them. A reader that passes over header lines up to the first line of
// numbers takes such a line for a damaged data line ("8.000289.0 17.0",
// two numbers run together), never for a title: passed over, it would
// leave the data a line short.
inline bool Only_Number_Characters(std::string_view line) {
    return line.find_first_of("0123456789") != std::string_view::npos &&
           line.find_first_not_of("0123456789.+-eEdD \t,\r") == std::string_view::npos;
}

// The value after `key` in `line` (its first word); `present` tells whether
// the key is there. False when it is absent or no number follows it.
template <class T>
bool Keyword_Value(std::string_view line, std::string_view key, T& value, bool& present) {
    const std::size_t at = line.find(key);
    present = at != std::string_view::npos;
    return present && Text_List(line.substr(at + key.size())).Next(value);
}

// The line count is the reader's own (from `first_line`) or a counter of the
// caller's that the reader advances. The place of each line is counted from
// the bytes read, not asked of the stream, which for a file is a system call.
class Data_Lines {
public:
    enum class Status { ok, end_of_file, bad_number };

    Data_Lines(std::istream& in, std::string file, int first_line = 0)
        : in_(in), file_(std::move(file)), own_line_(first_line), line_(&own_line_) {
        Start();
    }
    Data_Lines(std::istream& in, std::string file, int* line_counter)
        : in_(in), file_(std::move(file)), line_(line_counter) {
        Start();
    }
    Data_Lines(const Data_Lines&) = delete;
    Data_Lines& operator=(const Data_Lines&) = delete;

    // The next line (without its line end: LF, CR LF or CR); false at the end of the file.
    bool Get(std::string& text) {
        last_ = offset_;
        last_line_ = *line_;
        if (!Read_Line(text)) return false;
        ++*line_;
        pending_.clear();
        pos_ = 0;
        return true;
    }
    bool Skip() {
        std::string s;
        return Get(s);
    }
    // The line just read by Get is read again by the next Get.
    void Back() {
        in_.clear();
        in_.seekg(last_);
        offset_ = last_;
        *line_ = last_line_;
        pending_.clear();
        pos_ = 0;
    }
    // Back to the start of the file.
    void Rewind() {
        in_.clear();
        in_.seekg(0);
        offset_ = 0;
        *line_ = 0;
        pending_.clear();
        pos_ = 0;
    }

    // The next read starts on a new line.
    void New_Read() { pos_ = pending_.size(); }
    // The next value of the current read; blank lines are passed over.
    template <class T>
    Status Next(T& value) {
        for (;;) {
            while (pos_ < pending_.size() && Is_List_Separator(pending_[pos_])) ++pos_;
            if (pos_ < pending_.size()) break;
            if (!Read_Line(pending_)) {
                pending_.clear();
                pos_ = 0;
                return Status::end_of_file;
            }
            ++*line_;
            pos_ = 0;
            if (refuse_commas_ && Decimal_Comma(pending_)) return Status::bad_number;
        }
        const std::size_t start = pos_;
        while (pos_ < pending_.size() && !Is_List_Separator(pending_[pos_])) ++pos_;
        return List_Value(std::string_view(pending_).substr(start, pos_ - start), value) ? Status::ok
                                                                                         : Status::bad_number;
    }
    // Whether the current read has used the whole of its line: nothing but
    // separators is left on it (a value there is one the read did not take).
    bool Line_Done() const {
        for (std::size_t i = pos_; i < pending_.size(); ++i)
            if (!Is_List_Separator(pending_[i])) return false;
        return true;
    }
    // While on, Next refuses a line that writes a decimal comma
    // (Decimal_Comma) as a value that is no number.
    void Refuse_Decimal_Commas(bool on) { refuse_commas_ = on; }
    // One list-directed read of all the values, starting on a new line.
    template <class... T>
    Status Read_List(T&... values) {
        New_Read();
        Status s = Status::ok;
        ((s == Status::ok ? (s = Next(values), 0) : 0), ...);
        return s;
    }

    // The rest of the line the current read stands in, after its last
    // value (empty when the read has not taken a line): what a read that
    // ends part way through a line leaves unread.
    std::string_view Rest_Of_Line() const {
        return pos_ < pending_.size() ? std::string_view(pending_).substr(pos_) : std::string_view{};
    }
    // The whole line the current read stands in.
    const std::string& Read_Line_Text() const { return pending_; }

    std::istream& Stream() { return in_; }
    const std::string& File() const { return file_; }
    int& Line() { return *line_; }
    int Line_Number() const { return *line_; }
    // " (FILE, line N)" for a message.
    std::string Where() const { return " (" + file_ + ", line " + std::to_string(*line_) + ")"; }

private:
    void Start() {
        const std::streampos p = in_.tellg();
        offset_ = p < 0 ? 0 : std::streamoff(p);
    }
    // One line with its bytes counted: the text and the newline, when the
    // stream had one before its end (Get_Line takes a byte-order mark).
    bool Read_Line(std::string& text) {
        std::size_t bytes = 0;
        if (!Get_Line(in_, text, bytes)) return false;
        offset_ += std::streamoff(bytes);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return true;
    }

    std::istream& in_;
    std::string file_;
    int own_line_ = 0;
    int* line_;
    int last_line_ = 0;
    std::streamoff offset_ = 0, last_ = 0;
    std::string pending_;
    std::size_t pos_ = 0;
    bool refuse_commas_ = false;
};

// What a count read from a file's head may reserve before the values it
// counts are read: beyond it the array grows as they come, so a head that
// claims a billion of them costs nothing before the file shows them.
inline constexpr std::size_t Claimed_Reserve = std::size_t(1) << 16;
template <class... V>
void Reserve_Claimed(std::size_t claimed, V&... v) {
    (v.reserve(claimed < Claimed_Reserve ? claimed : Claimed_Reserve), ...);
}

// The lines `in` still holds from where it stands, counted up to `at_most`;
// the stream is left where it stood (one that cannot step back, a pipe, is
// taken to hold `at_most`). For a head whose counts claim lines: the
// memory is sized by what the file holds, never by the claim alone.
inline std::size_t Lines_Left(std::istream& in, std::size_t at_most) {
    const std::streampos at = in.tellg();
    if (at < 0) return at_most;
    std::size_t n = 0;
    for (std::string line; n < at_most && Get_Line(in, line);) ++n;
    in.clear();
    in.seekg(at);
    return n;
}

// Whether a line still to come in `in` reads as data by `reads` (given
// each line that is not blank, without its '\r'); the stream is read to its
// end. Many of the suite's formats end their data at the first line that
// cannot be read: a later line that reads again makes that line a damaged
// one, not the end. The search stops at the first line that `ends` the
// data by the format (the next bank, a closing keyword): what follows it
// belongs to other data.
template <class Reads, class Ends>
bool Data_Follow(std::istream& in, Reads&& reads, Ends&& ends) {
    for (std::string line; Get_Line(in, line);) {
        if (ends(static_cast<const std::string&>(line))) return false;
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (reads(static_cast<const std::string&>(line))) return true;
    }
    return false;
}
template <class Reads>
bool Data_Follow(std::istream& in, Reads&& reads) {
    return Data_Follow(in, reads, [](const std::string&) { return false; });
}

}  // namespace LTCX_Lines
