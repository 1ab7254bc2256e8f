/*
 * Turns the stored lines of the input file into sections, keyword lines and code lines for the
 * section readers. A Section_Reader takes its limits from Section_Range and moves one cursor,
 * next_, forward through the job's lines; Next_Keyword and Code_Line both draw on Next_Raw, so the
 * lines after a keyword are taken in file order. Since next_ also serves as the line number in
 * messages, a failure has to be raised before another line is taken, or through Fail_At.
 */
#include "strativ/section_lines.hpp"

#include <cmath>
#include <ostream>
#include <sstream>

#include "strativ/keywords.hpp"
#include "strativ/list_input.hpp"

namespace Strativ::Detail {

std::string Upper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Carriage returns at the end go as well, so files with CR LF ends read the same; trailing blanks
// and tabs stay.
std::string_view Left(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t n = text.size();
    while (n > i && (text[n - 1] == '\r')) --n;
    return text.substr(i, n - i);
}

bool Contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}
bool Starts_With(std::string_view text, std::string_view word) { return text.substr(0, word.size()) == word; }

std::pair<int, int> Section_Range(const Strativ_Job& job, Section s) {
    const int pos = job.section_pos[s];
    if (pos <= 0) return {0, 0};
    int end = int(job.input_lines.size());
    if (s + 1 < int(job.section_pos.size()) && job.section_pos[s + 1] > 0) end = job.section_pos[s + 1] - 1;
    // The layer reader takes its first LAYER line as a keyword line.
    const int first = s == S_Layer ? pos - 1 : pos;
    return {first, end};
}

Section_Reader::Section_Reader(Strativ_Job& j, Section s) : job(j) {
    const auto [first, last] = Section_Range(j, s);
    next_ = first;
    last_ = last;
}

bool Section_Reader::Next_Raw(std::string& raw) {
    if (next_ >= last_) return false;
    raw = std::string(Left(job.input_lines[std::size_t(next_++)]));
    return true;
}

bool Section_Reader::Next_Keyword(Keyword_Line& kl) {
    std::string raw;
    while (Next_Raw(raw)) {
        if (raw.empty() || raw[0] == '!' || raw[0] == '{') continue;
        kl.raw = raw;
        kl.line = next_;
        const std::string work = Upper(raw);
        const std::size_t blank = work.find_first_of(" \t");
        // keyword and args come from the upper-cased copy; text whose case matters has to be taken
        // from raw.
        kl.keyword = work.substr(0, blank == std::string::npos ? work.size() : blank).substr(0, 25);
        kl.args = blank == std::string::npos ? std::string()
                                             : std::string(Left(std::string_view(work).substr(blank)));
        while (!kl.args.empty() && kl.args.back() == ' ') kl.args.pop_back();
        return true;
    }
    return false;
}

std::string Section_Reader::Where() const { return Input_Where(job, next_); }

bool Section_Reader::Fail(std::string_view message) {
    job.read_error = true;
    job.error_message = std::string(message) + Where();
    return false;
}

bool Section_Reader::Fail_At(int line, std::string_view message) {
    job.read_error = true;
    job.error_message = std::string(message) + Input_Where(job, line);
    return false;
}

bool Section_Reader::Unknown(const Keyword_Line& kl) {
    // A misspelt keyword is named with the one it looks like.
    const Keyword_Row* like = LTCX_Keyword_Table::Looks_Like(All_Keywords, kl.raw);
    return Fail("ERROR: unknown keyword " + kl.keyword +
                (like ? " (is it " + std::string(like->keyword) + "?)" : std::string()));
}

bool Section_Reader::Fail_Screen(std::string_view text) {
    job.Console() << text << Where() << '\n';
    return false;
}

// All the values are read before any is checked, so a short line is reported with the caller's
// message first. Targets may already be changed when it fails.
bool Section_Reader::Code_Line(std::initializer_list<float*> codes, std::string_view message) {
    std::string raw;
    if (!Next_Raw(raw)) return Fail(message);
    List_Input in(raw);
    for (float* c : codes)
        if (!in.Get(*c)) return Fail(message);
    for (float* c : codes)
        if (!Code_Fits(*c)) return false;
    return true;
}

bool Section_Reader::Code_Fits(float code) {
    // The sign is ignored. With Max_Free 3000, code 30009 passes as number 3000 and 30010 is
    // refused; a NaN fails the comparison and is refused too.
    if (std::fabs(code) / 10.0f < float(Max_Free + 1)) return true;
    std::ostringstream text;
    text << "ERROR: the refinement code " << code << " gives a refinement number above " << Max_Free;
    return Fail(text.str());
}

}  // namespace Strativ::Detail
