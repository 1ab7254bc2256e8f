/*
 * Decides which keyword row of a table an input line belongs to, and builds the texts that depend
 * on it: messages for look-alike and repeated lines, the page's table and the list of samples.
 * Matching rests on Is_Line_Of, which Row_Of asks row by row; both message builders go through
 * Row_Of, so a line means the same row to each. Looks_Like goes on to edit distances only for a
 * line that no row takes. No state is kept between calls, and a returned row is a pointer into the
 * caller's table, valid only as long as that table is.
 */
#include "math/keyword_table.hpp"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

namespace LTCX_Keyword_Table {

namespace {

// ASCII only, whatever the locale: 'a' (97) becomes 'A' (65), and bytes outside a to z, those
// above 127 included, come back unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool Same_Text(std::string_view a, std::string_view b, bool any_case) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (any_case ? Upper(a[i]) != Upper(b[i]) : a[i] != b[i]) return false;
    return true;
}

// The word ends at a blank or at '!', so "  tol!x" gives "tol". A line of blanks, or one that
// starts with '!', gives an empty view, which Looks_Like does not judge.
std::string_view First_Word(std::string_view line) {
    std::size_t from = 0;
    while (from < line.size() && Blank(line[from])) ++from;
    std::size_t to = from;
    while (to < line.size() && !Blank(line[to]) && line[to] != '!') ++to;
    return line.substr(from, to - from);
}

// The keyword's word: its prefix without a trailing blank.
std::string_view Key_Word(const Keyword_Row& r) {
    std::string_view k = r.keyword;
    while (!k.empty() && Blank(k.back())) k.remove_suffix(1);
    return k;
}

// A bare '|' would end the cell of the Markdown table early, so it gets a backslash.
void Cell(std::string& out, std::string_view text) {
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else
            out += c;
    }
}

}  // namespace

// Reads the line as if blanks followed its end. With the prefix "tol " the lines "tol" and "tol 5"
// match and "tolx" does not; a prefix without a closing blank, such as "THRESHO", takes "THRESHOLD
// 3" too.
bool Is_Line_Of(const Keyword_Row& row, std::string_view line) {
    if (row.indented)
        while (!line.empty() && Blank(line.front())) line.remove_prefix(1);
    // A prefix that ends in blanks takes a line that ends before them: the
    // keyword alone.
    const std::string_view p = Prefix(row);
    // The padding below would let a prefix of blanks match an empty line, so that line is turned
    // away first; for an indented row this covers a line of blanks as well.
    if (line.empty()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = i < line.size() ? line[i] : ' ';
        // A blank of the prefix ends a word: a tab ends it as well.
        if (p[i] == ' ' && Blank(c)) continue;
        if (row.any_case ? Upper(c) != Upper(p[i]) : c != p[i]) return false;
    }
    return true;
}

// The first matching row wins, so the order of the table counts: a row whose prefix is the
// beginning of another row's prefix has to stand after it, or it takes that row's lines.
const Keyword_Row* Row_Of(std::span<const Keyword_Row> table, std::string_view line) {
    for (const Keyword_Row& r : table)
        if (Is_Line_Of(r, line)) return &r;
    return nullptr;
}

const Keyword_Row* Row_Named(std::span<const Keyword_Row> table, std::string_view keyword) {
    for (const Keyword_Row& r : table)
        if (r.keyword == keyword) return &r;
    return nullptr;
}

int Word_Distance(std::string_view a, std::string_view b) {
    // Short words only: a keyword and the first word of a line.
    constexpr std::size_t Room = 40;
    // Indices run up to the word's length, so 39 letters is the most that fits. A longer word gets
    // a distance of at least 40, far above the limit of 2 in Looks_Like, and so is never
    // suggested.
    if (a.size() >= Room || b.size() >= Room) return int(std::max(a.size(), b.size()));
    // d[i][j] is the least number of edits between the first i letters of a and the first j
    // letters of b.
    std::array<std::array<int, Room>, Room> d{};
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = int(i);
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = int(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int cost = Upper(a[i - 1]) == Upper(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped count as one edit, not two changes: for "TLO" and "TOL" the
            // last cell is d[1][1] + 1 = 1.
            if (i > 1 && j > 1 && Upper(a[i - 1]) == Upper(b[j - 2]) && Upper(a[i - 2]) == Upper(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

const Keyword_Row* Looks_Like(std::span<const Keyword_Row> table, std::string_view line,
                              std::span<const std::string_view> shared) {
    if (Row_Of(table, line)) return nullptr;
    const std::string_view word = First_Word(line);
    if (word.empty() || word.front() == '#') return nullptr;
    // A word with a control character in it is damage of another kind.
    for (char c : word)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return nullptr;
    for (std::string_view s : shared)
        if (Same_Text(s, word, true)) return nullptr;
    const Keyword_Row* best = nullptr;
    int best_distance = 0;
    for (const Keyword_Row& r : table) {
        const std::string_view key = Key_Word(r);
        // A keyword of three letters is too near too many words.
        if (key.size() < 4) continue;
        // Seven letters allow one edit, eight allow two; a wider limit on short keywords would
        // catch unrelated words.
        const int limit = key.size() >= 8 ? 2 : 1;
        const int d = Word_Distance(word, key);
        // Distance 0 is the keyword itself, correctly spelt but in a form its row does not take,
        // such as indented where that is not allowed, so it is no misspelling. The strict
        // comparison keeps the earlier row when two are equally near.
        if (d >= 1 && d <= limit && (!best || d < best_distance)) best = &r, best_distance = d;
    }
    return best;
}

std::string Look_Alike_Message(std::string_view program, const Keyword_Row& row, std::string_view line,
                               std::string_view where) {
    std::string l(line);
    while (!l.empty() && Blank(l.back())) l.pop_back();
    return " => The line \"" + l + "\" is passed over: it is no keyword of " + std::string(program) +
           " (is it " + std::string(Key_Word(row)) + "?)" + std::string(where);
}

std::vector<std::string> Look_Alike_Lines(std::span<const Keyword_Row> table,
                                          std::span<const std::string> lines,
                                          std::span<const std::string_view> shared, std::string_view program,
                                          const std::function<std::string(std::size_t)>& where) {
    std::vector<std::string> named;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (const Keyword_Row* row = Looks_Like(table, lines[i], shared))
            named.push_back(Look_Alike_Message(program, *row, lines[i], where(i)));
    return named;
}

std::vector<std::string> Repeated_Lines(std::span<const Keyword_Row> table, std::span<const std::string> lines,
                                        const std::function<std::string(std::size_t)>& where) {
    std::vector<const Keyword_Row*> row_of(lines.size());
    // Each line is given to one row here, the one Row_Of picks, so a line that would fit two rows
    // is not counted for both. The pointers can be compared with &r below because both loops walk
    // the same table.
    for (std::size_t i = 0; i < lines.size(); ++i) row_of[i] = Row_Of(table, lines[i]);
    std::vector<std::pair<std::size_t, std::string>> named;
    for (const Keyword_Row& r : table) {
        if (r.twice == Twice::each) continue;
        std::vector<std::size_t> of_row;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (row_of[i] == &r) of_row.push_back(i);
        if (of_row.size() < 2) continue;
        const bool first = r.twice == Twice::first;
        const std::size_t counted = first ? of_row.front() : of_row.back();
        for (std::size_t i : of_row) {
            if (i == counted) continue;
            std::string l = lines[i];
            while (!l.empty() && Blank(l.back())) l.pop_back();
            named.emplace_back(i, " => The line \"" + l + "\" is passed over: " + std::string(Key_Word(r)) +
                                      " is given again, and its " + (first ? "first" : "last") + " line counts" +
                                      where(i));
        }
    }
    // In the order of the file.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [i, text] : named) out.push_back(std::move(text));
    return out;
}

std::string Page_Table(std::span<const Keyword_Row> table) {
    // Settled for the whole table before the header is written, because the header and all rows
    // need the same number of cells; a row without a refusal then gets an empty third cell.
    const bool refusals =
        std::any_of(table.begin(), table.end(), [](const Keyword_Row& r) { return !r.refused.empty(); });
    std::string out = refusals ? "| line | meaning | refused when |\n| --- | --- | --- |\n"
                               : "| line | meaning |\n| --- | --- |\n";
    for (const Keyword_Row& r : table) {
        out += "| `";
        Cell(out, Key_Word(r));
        if (!r.values.empty()) {
            out += ' ';
            Cell(out, r.values);
        }
        out += "` | ";
        Cell(out, r.meaning);
        if (r.twice != Twice::each)
            out += r.twice == Twice::first ? "; given twice, the first line counts" : "; given twice, the last line counts";
        if (refusals) {
            out += " | ";
            Cell(out, r.refused);
        }
        out += " |\n";
    }
    return out;
}

void Write_Samples(std::span<const Keyword_Row> table, std::ostream& out) {
    for (const Keyword_Row& r : table) {
        if (r.samples.empty()) out << Key_Word(r) << '\t' << r.block << "\t\n";
        for (std::string_view s : r.samples) {
            out << Key_Word(r) << '\t' << r.block << '\t';
            // A line end inside a sample is written as backslash and n, which keeps every sample
            // on one output line.
            for (char c : s) {
                if (c == '\n')
                    out << "\\n";
                else
                    out << c;
            }
            out << '\n';
        }
    }
}

}  // namespace LTCX_Keyword_Table
