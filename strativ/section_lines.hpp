// The line rules shared by the section readers of the input file: keyword
// lines (left-adjusted, upper-cased, comments skipped), the lines a keyword
// takes after it (code lines, table rows), and the two kinds of failure.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "strativ/strativ_job.hpp"

namespace Strativ::Detail {

std::string Upper(std::string_view text);
// A finite value within [low, high].
inline bool Within(double v, double low, double high) { return v >= low && v <= high; }
std::string_view Left(std::string_view text);  // without its leading blanks
bool Contains(std::string_view text, std::string_view word);
bool Starts_With(std::string_view text, std::string_view word);

// 0-based range [first, last) of the lines of a section (the header
// excluded; the layer reader's range starts at its header).
std::pair<int, int> Section_Range(const Strativ_Job& job, Section s);

// Streak tables for n streaks; a later STREAK or EXPSTREAK line replaces them.
void Size_Streak_Tables(Calc_Settings& c, int n);

struct Keyword_Line {
    std::string keyword;  // upper case, at most 25 characters
    std::string args;     // the argument text, left-adjusted, upper case
    std::string raw;      // the line as written, leading blanks removed
    int line = 0;         // 1-based line number in the file
};

class Section_Reader {
  public:
    Section_Reader(Strativ_Job& job, Section s);

    // The next keyword line; blank and comment lines ("!", "{") are passed.
    bool Next_Keyword(Keyword_Line& kl);
    // The next line of the section as written, leading blanks removed.
    bool Next_Raw(std::string& raw);
    // Takes the line back that Next_Raw gave last.
    void Back() { --next_; }
    int Line() const { return next_; }  // 1-based number of the last line taken
    // " (FILE, line N)" of the last line taken, for a message.
    std::string Where() const;

    // A failure with `read_error` and the message (the line named after it).
    bool Fail(std::string_view message);
    // The same, naming an earlier line of the section.
    bool Fail_At(int line, std::string_view message);
    // A failure written on the console only.
    bool Fail_Screen(std::string_view text);
    // A keyword line that names none of the section's keywords: refused,
    // so that a misspelt keyword never leaves a default in its place.
    bool Unknown(const Keyword_Line& kl);
    // The code line after a value line: one real per target, in order; a
    // code whose refinement number is beyond the tables is refused at it.
    bool Code_Line(std::initializer_list<float*> codes, std::string_view message);
    // A code read on the last line taken: false (refused there) when its
    // refinement number, the integer part of |code| / 10, is beyond Max_Free.
    bool Code_Fits(float code);

    Strativ_Job& job;

  private:
    int next_, last_;
};

}  // namespace Strativ::Detail
