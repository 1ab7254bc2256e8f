// The keyword level of the instrument resolution files and the plotters'
// record read on it.
#include "patterns/resolution_file.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "math/data_lines.hpp"
#include "math/line_ends.hpp"
#include "math/ascii.hpp"

namespace LTCX_Resolution_File {

namespace {

struct Named {
    Keyword key;
    std::string_view name;
};
// Longest first, so that a keyword that starts another loses to it.
constexpr Named Keywords[] = {
    {Keyword::LIST_SIG_GAM_ALF_BET_SHIFT, "LIST_SIG_GAM_ALF_BET_SHIFT"},
    {Keyword::LIST_SIG_GAM_ALF_BET, "LIST_SIG_GAM_ALF_BET"},
    {Keyword::LISTALFBET, "LISTALFBET"},
    {Keyword::LIST_SHIFT, "LIST_SHIFT"},
    {Keyword::LISTSIGGAM, "LISTSIGGAM"},
    {Keyword::S2ENRG, "S2ENRG"},
    {Keyword::ZD2TOF, "ZD2TOF"},
    {Keyword::ZD2TOT, "ZD2TOT"},
    {Keyword::NPROF, "NPROF"},
    {Keyword::TOFRG, "TOFRG"},
    {Keyword::D2TOF, "D2TOF"},
    {Keyword::D2TOT, "D2TOT"},
    {Keyword::TWOTH, "TWOTH"},
    {Keyword::SIGMA, "SIGMA"},
    {Keyword::GAMMA, "GAMMA"},
    {Keyword::ALFBE, "ALFBE"},
    {Keyword::ALFBT, "ALFBT"},
    {Keyword::JOBT, "JOBT"},
    {Keyword::THRG, "THRG"},
    {Keyword::ENRG, "ENRG"},
    {Keyword::CTHM, "CTHM"},
    {Keyword::GEOM, "GEOM"},
    {Keyword::PROF, "PROF"},
    {Keyword::ASYM, "ASYM"},
    {Keyword::WAVE, "WAVE"},
    {Keyword::RKK, "RKK"},
    {Keyword::END, "END"},
};

bool Blank(char c) { return c == ' ' || c == '\t'; }
bool Separator(char c) { return Blank(c) || c == ','; }

// The next item of a free-format list from `at`; empty at the end of the
// text or at a "/" or "!" item.
std::string_view Item(std::string_view text, std::size_t& at) {
    while (at < text.size() && Separator(text[at])) ++at;
    // at stays on the closing mark, so further calls return empty too. A mark counts only at the
    // start of an item: "1/2" is one item.
    if (at >= text.size() || text[at] == '/' || text[at] == '!') return {};
    const std::size_t start = at;
    while (at < text.size() && !Separator(text[at])) ++at;
    return text.substr(start, at - start);
}

// Finite in single precision (1e39 is no width), D exponents read.
bool Parse(std::string_view item, float& v) { return LTCX_Lines::List_Value(item, v); }

bool Parse(std::string_view item, int& v) { return LTCX_Number_Words::Read_Integer(item, v); }

// Fills values in order and stops at the first item that does not parse, with the ones before
// already overwritten. Text after the last value wanted is not looked at, so "0.1 0.2 note" serves
// for two numbers.
template <class T>
bool Read_List(std::string_view text, std::span<T> values) {
    std::size_t at = 0;
    for (T& v : values)
        if (!Parse(Item(text, at), v)) return false;
    return true;
}

}  // namespace

std::string_view Name(Keyword k) {
    for (const Named& n : Keywords)
        if (n.key == k) return n.name;
    return {};
}

Keyword Keyword_Of(std::string_view line, Match match) {
    if (match == Match::First_Word) {
        // The word is cut at five characters and the lengths must agree: "SIGMAX" is taken as
        // SIGMA, while a keyword of six or more letters is not found in this mode. A line that
        // starts with a blank has n = 0 and matches nothing.
        std::size_t n = 0;
        while (n < line.size() && n < 5 && !Blank(line[n])) ++n;
        for (const Named& k : Keywords) {
            if (k.name.size() != n) continue;
            bool same = true;
            for (std::size_t i = 0; i < n && same; ++i)
                same = LTCX_Ascii::Upper(line[i]) == k.name[i];
            if (same) return k.key;
        }
        return Keyword::None;
    }
    // Here the line need only begin with the name, so "SIGMA1" is SIGMA and the order of the table
    // matters. The keyword must stand at the first character.
    for (const Named& k : Keywords) {
        if (line.size() < k.name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < k.name.size() && same; ++i) {
            const char c = match == Match::Any_Case ? LTCX_Ascii::Upper(line[i]) : line[i];
            same = c == k.name[i];
        }
        if (same) return k.key;
    }
    return Keyword::None;
}

// Drops as many characters as the name has, without checking that they are the name. The result is
// a view into line and lives no longer than its text.
std::string_view After(std::string_view line, Keyword k) {
    const std::size_t n = Name(k).size();
    return n < line.size() ? line.substr(n) : std::string_view();
}

bool Is_Comment(std::string_view line) { return !line.empty() && (line[0] == '!' || line[0] == '#'); }

bool Numbers(std::string_view text, std::span<float> values) { return Read_List(text, values); }
bool Numbers(std::string_view text, std::span<int> values) { return Read_List(text, values); }

bool Lines::Next(std::string& text, bool adjust) {
    // A held line is handed back as it was given, without counting or trimming it again, so the
    // line number stays right.
    if (at_.held) {
        text = std::move(at_.held_text);
        at_.held_text.clear();
        at_.held = false;
        return true;
    }
    if (!LTCX_Lines::Get_Line(in_, text)) return false;
    ++at_.line;
    // Goes first: a carriage return would use up a place of max_ and, not being a blank here, stop
    // the trimming at the end. max_ = 0 means no limit.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (max_ > 0 && text.size() > max_) text.resize(max_);
    if (adjust) {
        std::size_t end = text.size();
        while (end > 0 && Blank(text[end - 1])) --end;
        std::size_t first = 0;
        while (first < end && Blank(text[first])) ++first;
        text = text.substr(first, end - first);
    }
    return true;
}

bool Lines::Next_Data(std::string& text) {
    while (Next(text))
        if (!text.empty() && !Is_Comment(text)) return true;
    return false;
}

// There is one slot: a second Hold before the following Next replaces the first text.
void Lines::Hold(std::string text) {
    at_.held_text = std::move(text);
    at_.held = true;
}

bool Next_Keyword_Line(Lines& in, Match match, Keyword_Line& out) {
    if (!in.Next_Data(out.text)) return false;
    out.number = in.Number();
    out.key = Keyword_Of(out.text, match);
    return true;
}

// Returns 0 when all rows read, else the number of the line that failed, or one past the last line
// at the end of the input. Only whole rows are filled: 8 values with width 3 give two rows and
// leave the last two alone.
int Rows(Lines& in, std::size_t width, std::span<float> values, bool skip_comments,
         std::vector<std::string>* texts, std::vector<int>* row_lines) {
    // A width of 0 would leave at standing, and the loop would not end.
    if (width == 0) return 0;
    std::string line;
    for (std::size_t at = 0; at + width <= values.size();) {
        if (!in.Next(line)) return in.Number() + 1;
        if (skip_comments && (line.empty() || Is_Comment(line))) continue;
        if (!Numbers(line, values.subspan(at, width))) return in.Number();
        if (texts) texts->push_back(line);
        if (row_lines) row_lines->push_back(in.Number());
        at += width;
    }
    return 0;
}

// Line breaks carry no meaning here, unlike in Rows: k runs on from line to line. What is left on
// the line after the last value is dropped, and on failure the values read so far stay.
bool Values_Over_Lines(Lines& in, std::span<float> values, std::size_t row_width,
                       std::vector<int>* row_lines) {
    // Keeps the modulo below from dividing by zero; no line numbers are recorded then.
    if (row_width == 0) row_lines = nullptr;
    std::size_t k = 0;
    std::string line;
    while (k < values.size()) {
        if (!in.Next(line)) return false;
        if (Is_Comment(line)) continue;
        std::size_t at = 0;
        while (k < values.size()) {
            while (at < line.size() && Separator(line[at])) ++at;
            // A "!" starts the line's comment.
            if (at >= line.size() || line[at] == '!') break;
            const std::size_t start = at;
            while (at < line.size() && !Separator(line[at])) ++at;
            if (!Parse(std::string_view(line).substr(start, at - start), values[k])) return false;
            // Notes the line of the first value of a row: with rows of 3 and the lines "1 2" and
            // "3 4 5 6", both line numbers are kept, for the values 1 and 4.
            if (row_lines && k % row_width == 0) row_lines->push_back(in.Number());
            ++k;
        }
    }
    return true;
}

// ---- the record of the plotters ----------------------------------------------

namespace {

constexpr Match Plotters = Match::Any_Case;

// The keyword lines kept as they stand, by their keyword.
int Kept_Of(Keyword k) {
    // The result is an index into kept and kept_given, so -1 and not 0 stands for a keyword that
    // is not kept.
    switch (k) {
        case Keyword::JOBT: return JOBT;
        case Keyword::THRG: return THRG;
        case Keyword::CTHM: return CTHM;
        case Keyword::RKK: return RKK;
        case Keyword::GEOM: return GEOM;
        case Keyword::PROF: return PROF;
        case Keyword::TOFRG: return TOFRG;
        case Keyword::D2TOF: return D2TOF;
        case Keyword::TWOTH: return TWOTH;
        default: return -1;
    }
}

// The kept, ASYM and WAVE keywords; true when the line was one of them
// (`bad` when its numbers do not read).
bool Keyword_Kept(const Keyword_Line& l, Resolution_File& r, bool& bad) {
    bad = false;
    if (const int k = Kept_Of(l.key); k >= 0) {
        // Kept as text and not parsed, so bad stays false; a keyword given twice keeps its last
        // line.
        r.kept[std::size_t(k)] = std::string(l.Rest());
        r.kept_given[std::size_t(k)] = true;
        return true;
    }
    if (l.key == Keyword::ASYM) {
        std::array<float, 2> v{};
        bad = !l.Values(v);
        r.S_L = v[0], r.D_L = v[1];
        r.asym_given = !bad;
        return true;
    }
    if (l.key == Keyword::WAVE) {
        r.wave_text = std::string(l.Rest());
        r.wave_given = true;
        return true;
    }
    return false;
}

Read_Error Fail(Failure f, const std::string& file, int line) { return {f, file, line}; }

Read_Error Read_Tof(Lines& in, const std::string& file, int bank, Resolution_File& r) {
    int bad_line = 0;
    auto each = [&](const Keyword_Line& l) {
        bool ok = true, bad = false;
        switch (l.key) {
            case Keyword::JOBT:
            case Keyword::TOFRG:
            case Keyword::TWOTH: Keyword_Kept(l, r, bad); break;
            case Keyword::D2TOF:
                Keyword_Kept(l, r, bad);
                ok = l.Values(std::span<float>(&r.d2tof, 1));
                break;
            case Keyword::SIGMA:
                ok = l.Values(r.sigma);
                ++r.banks;
                break;
            case Keyword::GAMMA: ok = l.Values(r.gamma); break;
            case Keyword::ALFBE: ok = l.Values(r.alfbe); break;
            case Keyword::ALFBT: ok = l.Values(r.alfbt); break;
            default: break;
        }
        if (!ok) bad_line = l.number;
        return ok;
    };
    // A bank is counted at its SIGMA line; the END of the bank asked ends
    // the reading.
    for (;;) {
        // Each bank writes over the same fields, so what a bank does not give stays from the one
        // before. With bank = 2 the first END finds banks = 1 and reading goes on; with bank = 0
        // it runs to the end of the file.
        const Bank_End end = Read_Bank(in, Plotters, each);
        if (end == Bank_End::Stopped) return Fail(Failure::Values, file, bad_line);
        if (end == Bank_End::End_Of_File) break;
        if (bank > 0 && r.banks == bank) return {};
    }
    if (bank > 0 && r.banks < bank) return Fail(Failure::No_Bank, file, in.Number());
    return {};
}

Read_Error Read_Angular(Lines& in, const std::string& file, Resolution_File& r) {
    Keyword_Line l;
    while (Next_Keyword_Line(in, Plotters, l)) {
        bool bad = false;
        if (Keyword_Kept(l, r, bad)) {
            if (bad) return Fail(Failure::Values, file, l.number);
            continue;
        }
        // The first data line that is no kept, ASYM or WAVE keyword must hold the coefficients;
        // nothing after it is read.
        if (!Numbers(l.text, r.coefficients)) return Fail(Failure::Values, file, l.number);
        r.coefficients_given = true;
        return {};
    }
    return Fail(Failure::Values, file, in.Number());
}

Read_Error Read_Table(Lines& in, const std::string& file, Resolution_File& r) {
    Keyword_Line l;
    long n = 0;
    for (;;) {
        if (!Next_Keyword_Line(in, Plotters, l)) return Fail(Failure::Number_Of_Points, file, in.Number());
        bool bad = false;
        if (Keyword_Kept(l, r, bad)) {
            if (bad) return Fail(Failure::Values, file, l.number);
            continue;
        }
        // Read as a float, so "12.0" is a count and 12.5 is not; whole numbers up to a million are
        // exact in single precision.
        float v = 0;
        // A count is a whole number; the table grows with it.
        if (!Numbers(l.text, std::span<float>(&v, 1)) || v != std::floor(v) || v < 1.0f || v > 1.0e6f)
            return Fail(Failure::Number_Of_Points, file, l.number);
        n = long(v);
        break;
    }
    std::vector<float> rows(3 * std::size_t(n));
    if (const int bad = Rows(in, 3, rows, true)) return Fail(Failure::Table_Values, file, bad);
    // Filled after all rows have read, so a failed table leaves the three arrays empty. The rows
    // 10 0.1 0.05 and 20 0.2 0.06 give tth = 10, 20 and hg = 0.1, 0.2.
    r.tth.resize(std::size_t(n)), r.hg.resize(std::size_t(n)), r.hl.resize(std::size_t(n));
    for (std::size_t i = 0; i < std::size_t(n); ++i)
        r.tth[i] = rows[3 * i], r.hg[i] = rows[3 * i + 1], r.hl[i] = rows[3 * i + 2];
    return {};
}

}  // namespace

Read_Error Read_Text(const std::string& text, const std::string& file, Layout layout, int bank, Resolution_File& out) {
    out = Resolution_File{};
    std::istringstream stream(text);
    Position at;
    Lines in(stream, at);
    std::string line;
    if (!in.Next(line)) return Fail(Failure::Values, file, 1);
    out.title = line;
    switch (layout) {
        case Layout::Time_Of_Flight: return Read_Tof(in, file, bank, out);
        case Layout::Angular: return Read_Angular(in, file, out);
        case Layout::Table: return Read_Table(in, file, out);
    }
    return {};
}

Read_Error Read(const std::string& file, Layout layout, int bank, Resolution_File& out) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        // Clears the result here too, so a file that does not open leaves nothing of an earlier
        // read.
        out = Resolution_File{};
        return Fail(Failure::Open, file, 0);
    }
    std::ostringstream text;
    text << f.rdbuf();
    return Read_Text(text.str(), file, layout, bank, out);
}

}  // namespace LTCX_Resolution_File
