// The job's keyword lines as the readers take them: the lines of the fit
// conditions, the lines named as passed over (a line like a keyword, a
// condition outside its block, a keyword given again in its block).
#include <algorithm>
#include <map>
#include <ostream>

#include "math/ascii.hpp"
#include "pairwell/keywords.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace SF = LTCX_Structure_Files;
using LTCX_Keyword_Table::Row_Of;

namespace {

std::string Where(const SF::File_Lines_Type& f, std::size_t line) {
    return " (" + f.name + ", line " + std::to_string(line + 1) + ")";
}

// The line's first word in upper case, after its blanks.
std::string First_Word(const std::string& line) {
    const auto from = line.find_first_not_of(" \t");
    if (from == std::string::npos) return {};
    const auto to = line.find_first_of(" \t\r", from);
    std::string w = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
    for (char& c : w) c = LTCX_Ascii::Upper(c);
    return w;
}

std::string Trimmed_Line(std::string l) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.pop_back();
    const auto from = l.find_first_not_of(" \t");
    return from == std::string::npos ? std::string() : l.substr(from);
}

const Keyword_Row& Row(std::string_view k) { return *LTCX_Keyword_Table::Row_Named(Keywords, k); }

// The keyword a row's lines set, one for the rows that set the same value.
std::string_view Setting(const Keyword_Row& r) {
    if (&r == &Row("MAXFUN")) return "MAXCYC";
    if (&r == &Row("SPSIZE")) return "SPHSIZE";
    if (&r == &Row("JOBTYPE")) return "RADIATION";
    return r.keyword;
}

// The rows whose lines add to each other rather than replace: the blocks'
// openers, the drawing commands, the refinement instructions; and the
// switches without a value, which a second line changes nothing of.
bool Adds(const Keyword_Row& r) {
    return r.values.empty() || &r == &Row("PATTERN_n") || &r == &Row("PHASE_n") || &r == &Row("KVW_CMD") ||
           &r == &Row("LSQ_CONDITIONS") || &r == &Row("GVARY") || &r == &Row("GFIX") || &r == &Row("VARY");
}

}  // namespace

bool Is_Comment_Line(const std::string& line) {
    const auto from = line.find_first_not_of(" \t");
    return from == std::string::npos || line[from] == '!' || line[from] == '#' || line[from] == '\r';
}

std::vector<int> Condition_Lines(const SF::File_Lines_Type& lines) {
    std::vector<int> out;
    const int n = std::min(lines.nlines, int(lines.line.size()));
    for (int i = 0; i < n; ++i) {
        if (Row_Of(Keywords, lines.line[std::size_t(i)]) != &Row("LSQ_CONDITIONS")) continue;
        int taken = 0;
        for (int k = i + 1; k < n && taken < Max_Condition_Lines; ++k) {
            const std::string& l = lines.line[std::size_t(k)];
            if (Is_Comment_Line(l)) continue;
            if (First_Word(l) == "END") break;
            out.push_back(k);
            ++taken;
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Name_Look_Alikes(const SF::File_Lines_Type& lines, std::ostream& out) {
    const std::vector<int> conditions = Condition_Lines(lines);
    const auto in_conditions = [&](std::size_t i) {
        return std::binary_search(conditions.begin(), conditions.end(), int(i));
    };
    // With block lines, the pattern blocks end at the first phase line and
    // the phase blocks begin there.
    std::vector<int> ps, hs;
    Block_Starts(lines, ps, hs);
    const std::size_t first_phase = hs.empty() ? 0 : std::size_t(hs[0] - 1);
    const auto passed = [&](std::size_t i, const std::string& why) {
        out << " => The line \"" << Trimmed_Line(lines.line[i]) << "\" is passed over: " << why << Where(lines, i) << '\n';
    };
    for (std::size_t i = 0; i < lines.line.size() && int(i) < lines.nlines; ++i) {
        const std::string& line = lines.line[i];
        const Keyword_Row* row = Row_Of(Keywords, line);
        if (row && row->block == "LSQ_CONDITIONS" && !in_conditions(i)) {
            passed(i, "it stands outside the conditions of an LSQ_CONDITIONS block");
            continue;
        }
        if (row && !hs.empty() && row->keyword != "TITLE") {
            if (row->block == "PATTERN_" && row != &Row("PATTERN_n") && i >= first_phase)
                passed(i, std::string(row->keyword) + " belongs to a pattern block, and this is a phase's");
            else if (row->block == "PHASE_" && i < first_phase)
                passed(i, std::string(row->keyword) + " belongs to a phase block, and this line comes before the first");
        }
        if (row) continue;
        const Keyword_Row* like = LTCX_Keyword_Table::Looks_Like(Keywords, line, Shared_Words);
        // A word that only begins with a refinement instruction is none
        // (the instructions are read by their whole word).
        const std::string word = First_Word(line);
        for (const char* k : {"GVARY", "VARY"})
            if (!like && word.size() > std::string_view(k).size() && word.rfind(k, 0) == 0) like = &Row(k);
        if (like) out << LTCX_Keyword_Table::Look_Alike_Message("Pairwell", *like, line, Where(lines, i)) << '\n';
    }
}

void Name_Repeated_Keywords(const SF::File_Lines_Type& lines, std::ostream& out) {
    const int n = std::min(lines.nlines, int(lines.line.size()));
    // The blocks as the reader takes them: patterns before the first phase
    // line (or the whole file), phases from their lines (or the whole file).
    std::vector<int> ps, hs;
    Block_Starts(lines, ps, hs);
    const int first_phase = hs.empty() ? n : hs[0] - 1;
    const auto block_of = [&](const std::vector<int>& starts, int i, int end) {
        if (starts.empty()) return i < end ? 0 : -1;
        int b = -1;
        for (std::size_t k = 0; k < starts.size() && starts[k] - 1 <= i; ++k) b = int(k);
        return i < end ? b : -1;
    };
    const std::vector<int> conditions = Condition_Lines(lines);
    // (scope, keyword) -> the lines that set it, in order.
    std::map<std::pair<std::string, std::string_view>, std::vector<int>> seen;
    for (int i = 0; i < n; ++i) {
        const std::string& line = lines.line[std::size_t(i)];
        const Keyword_Row* row = Row_Of(Keywords, line);
        if (!row || Adds(*row)) continue;
        std::string scope;
        if (row->block == "LSQ_CONDITIONS") {
            if (!std::binary_search(conditions.begin(), conditions.end(), i)) continue;
            scope = "conditions";
        } else if (row->block == "PHASE_" || row->keyword == "TITLE") {
            // A phase block's comment lines are none of its lines.
            if (Trimmed_Line(line).rfind('!', 0) == 0) continue;
            const int b = block_of(hs, i, n);
            if (b >= 0 && row->block == "PHASE_") scope = "phase " + std::to_string(b);
            if (row->keyword == "TITLE") {
                // A title before the first phase line is its pattern's.
                const int p = block_of(ps, i, first_phase);
                scope = p >= 0 && (hs.empty() || i < first_phase) ? "pattern " + std::to_string(p)
                                                                  : "phase " + std::to_string(b);
            }
        } else if (row->block == "PATTERN_") {
            const int b = block_of(ps, i, first_phase);
            if (b >= 0) scope = "pattern " + std::to_string(b);
        }
        if (!scope.empty()) seen[{scope, Setting(*row)}].push_back(i);
    }
    std::vector<std::pair<int, std::string>> named;
    for (const auto& [key, at] : seen)
        for (std::size_t k = 0; k + 1 < at.size(); ++k)
            named.push_back({at[k], " => The line \"" + Trimmed_Line(lines.line[std::size_t(at[k])]) +
                                        "\" is passed over: " + std::string(key.second) + " is given again on line " +
                                        std::to_string(at.back() + 1) + ", which counts" +
                                        Where(lines, std::size_t(at[k]))});
    std::sort(named.begin(), named.end());
    for (const auto& [line, text] : named) out << text << '\n';
}

}  // namespace Pairwell
