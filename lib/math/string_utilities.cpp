/*
 * Edits and searches texts whose trailing blanks carry no meaning, takes file names apart, quotes
 * words for directive lines and CIF files, and keeps a table of claimed unit numbers. Searches
 * work on the trimmed part of a text, and functions that shorten or rewrite one pad it with blanks
 * again. An empty substring or a full position array is reported through the module's shared error
 * state while the call still returns, so a caller has to look there. The extension functions share
 * Extension_Start and so agree on where a suffix begins. The unit table is guarded by a mutex that
 * every access holds.
 */
#include "math/string_utilities.hpp"

#include <algorithm>
#include <bitset>
#include <mutex>

#include "math/fixed_text.hpp"

namespace LTCX_String_Utilities {

using LTCX_Error::Set_Error;
using LTCX_Text::Len_Trim;
using LTCX_Text::Trimmed;

void UCase(std::string& text) {
    const std::size_t n = Len_Trim(text);
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = char(text[i] - 32);
}

void LCase(std::string& text) {
    const std::size_t n = Len_Trim(text);
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = char(text[i] + 32);
}

std::string U_Case(std::string_view text) {
    std::string s(text);
    UCase(s);
    return s;
}

std::string L_Case(std::string_view text) {
    std::string s(text);
    LCase(s);
    return s;
}

std::string Pack_String(std::string_view text) {
    const std::size_t n = Len_Trim(text);
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] != ' ') out.push_back(text[i]);
    // Blanks taken out come back at the end, so the length stays that of the trimmed input: "a b
    // c" becomes "abc" and two blanks.
    out.resize(n, ' ');
    return out;
}

int String_Count(std::string_view text, std::string_view substr) {
    const std::string_view t = Trimmed(text), sub = Trimmed(substr);
    if (sub.empty()) {
        Set_Error(ERR_String, ERR_String_Mess, "String_Count: empty substring");
        return 0;
    }
    // Resume at the last character of a match, so occurrences sharing one
    // character both count; a one-character substring resumes after it.
    const std::size_t step = sub.size() > 1 ? sub.size() - 1 : 1;
    int count = 0;
    for (std::size_t from = 0;;) {
        const std::size_t i = t.find(sub, from);
        if (i == std::string_view::npos) return count;
        ++count;
        from = i + step;
    }
}

std::string Strip_String(std::string_view text, std::string_view substr) {
    const std::string_view t = Trimmed(text), sub = Trimmed(substr);
    // The last occurrence decides: "a.b.c" stripped at "." gives "a.b" and two blanks. An empty
    // substring is found at the very end, which leaves the text whole.
    const std::size_t i = t.rfind(sub);
    std::string out(i == std::string_view::npos ? t : t.substr(0, i));
    out.resize(t.size(), ' ');
    return out;
}

void Get_Substring_Positions(std::string_view text, std::string_view substr, std::span<int> pos, int& count) {
    count = 0;
    const std::string_view t = Trimmed(text), sub = Trimmed(substr);
    bool overflow = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i + sub.size() > text.size() || text.compare(i, sub.size(), sub) != 0) continue;
        if (std::size_t(count) < pos.size())
            pos[count] = int(i + 1);
        else
            overflow = true;
        // The count goes on past the end of pos, so a caller must limit its reads to the size of
        // pos and not to count alone.
        ++count;
    }
    if (overflow)
        Set_Error(ERR_String, ERR_String_Mess, "Get_Substring_Positions: more positions than the array can hold");
}

// Walks the line once and jumps over quoted stretches: in a,"b,c",d the commas at 2 and 8 are
// reported and the one at 5 is not. A quote left open hides every separator in the rest of the
// trimmed line.
void Get_Separator_Pos(std::string_view line, char sep, std::span<int> pos, int& count) {
    count = 0;
    const std::size_t n = Len_Trim(line), declared = line.size();
    bool overflow = false;
    std::size_t i = 0;  // position, from 1
    for (std::size_t step = 0; step < n; ++step) {
        if (++i > declared) break;
        if (line[i - 1] == '"') {
            // Skip to the closing quote, looking at no more than n positions.
            for (std::size_t j = 0; j < n; ++j) {
                // The skip moves i without using up outer steps, so i can pass the trimmed length
                // and needs its own check against the declared size.
                if (++i > declared) break;
                if (line[i - 1] == '"') break;
            }
            if (i > declared) break;
        }
        if (line[i - 1] == sep) {
            if (std::size_t(count) < pos.size())
                pos[count] = int(i);
            else
                overflow = true;
            ++count;
        }
    }
    if (overflow) Set_Error(ERR_String, ERR_String_Mess, "Get_Separator_Pos: more positions than the array can hold");
}

void SString_Replace(std::string& text, std::string_view substr, std::string_view repl, std::string& warning) {
    constexpr std::size_t piece_max = 1024;
    warning.assign(warning.size(), ' ');
    if (substr.empty()) {
        Set_Error(ERR_String, ERR_String_Mess, "SString_Replace: empty substring");
        return;
    }
    const std::size_t declared = text.size();
    // A replacement without the substring in it can be applied again and again from the start,
    // which also catches occurrences formed at a seam: removing "ab" from "aabb" leaves "ab" and
    // then nothing. One that contains the substring would never finish this way and takes the
    // single pass below.
    if (repl.find(substr) == std::string_view::npos) {
        // Each pass removes one occurrence; the cap only guards against
        // replacements that keep rebuilding the substring across their ends.
        const std::size_t max_passes = 4 * declared + 16;
        for (std::size_t pass = 0;; ++pass) {
            const std::size_t i = text.find(substr);
            if (i == std::string::npos) return;
            if (pass == max_passes) {
                // The text keeps the result of the last pass when the cap is reached.
                Set_Error(ERR_String, ERR_String_Mess, "SString_Replace: the replacement does not converge");
                return;
            }
            std::string next(text, 0, i);
            next.append(repl);
            next.append(Trimmed(std::string_view(text).substr(i + substr.size())));
            // Restoring the declared size also cuts off whatever a longer replacement pushed past
            // the end.
            next.resize(declared, ' ');
            text.swap(next);
        }
    }

    const std::string_view t = Trimmed(text), sub = Trimmed(substr);
    // All positions are gathered before anything is replaced, so inserted text is not searched
    // again: "a" to "aa" turns "xay" into "xaay", given room for it.
    std::vector<std::size_t> p;  // start positions, from 0
    for (std::size_t i = 0; i < t.size(); ++i)
        if (i + sub.size() <= t.size() && t.compare(i, sub.size(), sub) == 0) p.push_back(i);
    if (p.empty()) return;
    for (std::size_t j = 1; j < p.size(); ++j)
        if (p[j] - p[j - 1] > piece_max) {
            LTCX_Text::Store_Text(warning, " => Warning! ... string too long to be fetch into the splitted_string");
            break;
        }
    const std::size_t s = substr.size();
    auto piece = [&](std::size_t from, std::size_t to) {  // [from, to), cut at piece_max
        // Overlapping occurrences make the end fall before the start: "aa" in "aaa" starts at 0
        // and 1, the piece between them would run from 2 to 1, and it counts as empty.
        if (to <= from || from >= text.size()) return std::string_view();
        to = std::min({to, text.size(), from + piece_max});
        return Trimmed(std::string_view(text).substr(from, to - from));
    };
    std::string out = std::string(piece(0, p[0]));
    out.append(repl);
    for (std::size_t j = 1; j < p.size(); ++j) {
        out.resize(Len_Trim(out));
        out.append(piece(p[j - 1] + s, p[j]));
        out.append(repl);
    }
    out.resize(Len_Trim(out));
    out.append(piece(p.back() + s, text.size()));
    out.resize(declared, ' ');
    // The pieces are views into text, so text must stay untouched until the result is complete.
    text.swap(out);
}

// The comparison runs one way only, so duplicates make the order of the lists matter: {A, A}
// against {A, B} is true, {A, B} against {A, A} is false. Equal counts of zero or less are true
// before either list is read.
bool Equal_Sets_Text(std::span<const std::string> list1, int n1, std::span<const std::string> list2, int n2) {
    if (n1 != n2) return false;
    if (n1 <= 0) return true;
    if (std::size_t(n1) > list1.size() || std::size_t(n2) > list2.size()) return false;
    for (int i = 0; i < n1; ++i) {
        bool found = false;
        for (int j = 0; j < n2 && !found; ++j) found = LTCX_Text::Equal_Trimmed(list1[i], list2[j]);
        if (!found) return false;
    }
    return true;
}

namespace {
std::size_t Last_Separator(std::string_view name) { return name.find_last_of("/\\"); }
}  // namespace

void Get_Basename(std::string_view filename, std::string_view sep, std::string& basename) {
    const std::string_view s = Trimmed(sep);
    // An empty separator must not reach rfind: it would match at the end of the name, and substr
    // one position further would throw.
    const std::size_t i = s.empty() ? std::string_view::npos : filename.rfind(s);
    basename = std::string(i == std::string_view::npos ? filename : filename.substr(i + 1));
}

void Get_Dirname(std::string_view filename, std::string& dirname) {
    const std::size_t i = Last_Separator(filename);
    // A name without a directory comes back unchanged, where Folder_Of gives an empty text; the
    // separator itself is dropped here and kept there.
    dirname = std::string(i == std::string_view::npos ? filename : filename.substr(0, i));
}

namespace {
// Where the extension of the file name starts (npos when it has none).
std::size_t Extension_Start(std::string_view name) {
    const std::size_t sep = Last_Separator(name);
    const std::size_t first = sep == std::string_view::npos ? 0 : sep + 1;
    const std::string_view file = name.substr(first);
    // In ".." the last point is at index 1 and would otherwise pass for the start of an extension.
    if (file == "." || file == "..") return std::string_view::npos;
    // A leading point names a hidden file, not an extension.
    const std::size_t dot = file.rfind('.');
    // The index found in the last component is shifted back to the full name: in "d/a.b" the
    // component starts at 2 and its point is at 1, giving 3.
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : first + dot;
}
}  // namespace

void Get_Extension(std::string_view filename, std::string& extension, bool with_dot) {
    const std::string_view name = Trimmed(filename);
    const std::size_t dot = Extension_Start(name);
    if (dot == std::string_view::npos) {
        extension.clear();
        return;
    }
    extension = std::string(name.substr(with_dot ? dot : dot + 1));
}

std::string Quoted_Name(std::string_view name) {
    // Name_Word looks for a quote only at the start of a word, so one further in, as in a"b, needs
    // no quoting.
    const bool plain = name.find_first_of(" \t") == std::string_view::npos &&
                       (name.empty() || (name[0] != '"' && name[0] != '\''));
    if (plain) return std::string(name);
    const char q = name.find('"') == std::string_view::npos ? '"' : '\'';
    return q + std::string(name) + q;
}

std::string Name_Word(std::string_view text, bool* quoted) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (quoted) *quoted = false;
    if (start == std::string_view::npos) return {};
    const std::string_view s = text.substr(start);
    if (s[0] == '"' || s[0] == '\'') {
        const std::size_t close = s.find(s[0], 1);
        // Without a closing quote the text is read as a plain word, its quote included: "ab c with
        // only the opening quote gives "ab, not quoted. A closed empty pair gives an empty word
        // with quoted set, which tells it from a blank line.
        if (close != std::string_view::npos) {
            if (quoted) *quoted = true;
            return std::string(s.substr(1, close - 1));
        }
    }
    return std::string(s.substr(0, s.find_first_of(" \t")));
}

std::string CIF_Value_Word(std::string_view text) {
    if (text.empty()) return "?";
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    auto starts = [&](std::string_view word) {
        if (text.size() < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (lower(text[i]) != word[i]) return false;
        return true;
    };
    auto is = [&](std::string_view word) { return text.size() == word.size() && starts(word); };
    const bool has_blank = text.find_first_of(" \t") != std::string_view::npos;
    const bool syntax = std::string_view("_#$'\"[];").find(text[0]) != std::string_view::npos;
    // data_ and save_ are reserved as prefixes, since a block name follows them directly; the
    // other words only when they are the whole text, so "loop_x" stays bare.
    const bool reserved = starts("data_") || starts("save_") || is("loop_") || is("global_") || is("stop_") ||
                          text == "?" || text == ".";
    if (!has_blank && !syntax && !reserved) return std::string(text);
    // A quote closes a value only before a blank: one that stands before
    // none may stay inside.
    auto closes = [&](char q) {
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == q && blank(text[i + 1])) return true;
        return false;
    };
    // Single quotes are tried first: "it's ok" can stand in them, because its inner quote is
    // followed by a letter.
    for (char q : {'\'', '"'})
        if (!closes(q)) return q + std::string(text) + q;
    std::string t(text);
    // Only blanks after a single quote have to go, as the text is then wrapped in single quotes; a
    // double quote followed by a blank may stay.
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '\'' && blank(t[i + 1])) t[i + 1] = '_';
    return "'" + t + "'";
}

std::string File_Extension(std::string_view filename) {
    const std::size_t dot = Extension_Start(filename);
    return dot == std::string_view::npos ? std::string() : std::string(filename.substr(dot));
}

std::string Without_Extension(std::string_view filename) {
    // With no extension the start is npos, and substr then returns the whole name.
    return std::string(filename.substr(0, Extension_Start(filename)));
}

std::string File_Name_Of(std::string_view filename) {
    const std::size_t sep = Last_Separator(filename);
    return std::string(sep == std::string_view::npos ? filename : filename.substr(sep + 1));
}

std::string Folder_Of(std::string_view filename) {
    const std::size_t sep = Last_Separator(filename);
    // The separator is kept, so Folder_Of followed by File_Name_Of gives the full name again.
    return sep == std::string_view::npos ? std::string() : std::string(filename.substr(0, sep + 1));
}

namespace {
std::mutex unit_mutex;
// Indexed by the unit number itself; bit 0 stays unused.
std::bitset<Max_LogUnit + 1> units_open;
}  // namespace

// Only looks and reserves nothing: two callers can be given the same number, so the unit is owned
// only once Claim_LogUnit has returned true.
int Get_LogUnit() {
    std::lock_guard lock(unit_mutex);
    for (int u = 1; u <= Max_LogUnit; ++u)
        if (!units_open[u]) return u;
    return -1;
}

bool Claim_LogUnit(int unit) {
    std::lock_guard lock(unit_mutex);
    // The test and the setting share one lock, so of two claims on the same unit only one
    // succeeds.
    if (unit < 1 || unit > Max_LogUnit || units_open[unit]) return false;
    units_open[unit] = true;
    return true;
}

void Release_LogUnit(int unit) {
    std::lock_guard lock(unit_mutex);
    // Releasing a unit that is free or out of range changes nothing.
    if (unit >= 1 && unit <= Max_LogUnit) units_open[unit] = false;
}

bool LogUnit_Is_Open(int unit) {
    std::lock_guard lock(unit_mutex);
    return unit >= 1 && unit <= Max_LogUnit && units_open[unit];
}

}  // namespace LTCX_String_Utilities
