// The keyword reader of the instrument resolution files.
#include "patterns/resolution_file.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <span>

namespace LTCX_Resolution_File {

namespace {

// Up to out.size() numbers of the text, separated by blanks, tabs or
// commas (a "!" ends the text); false when fewer read or a word is no
// finite number.
bool Numbers(std::string_view text, std::span<float> out, std::size_t& n) {
    n = 0;
    std::size_t at = 0;
    while (n < out.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ',')) ++at;
        if (at >= text.size() || text[at] == '!') return false;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',') ++end;
        std::string word(text.substr(at, end - at));
        for (char& c : word)
            if (c == 'd' || c == 'D') c = 'e';
        char* stop = nullptr;
        const double v = std::strtod(word.c_str(), &stop);
        if (stop != word.c_str() + word.size() || !std::isfinite(v)) return false;
        out[n++] = float(v);
        at = end;
    }
    return true;
}

bool Numbers(std::string_view text, std::span<float> out) {
    std::size_t n = 0;
    return Numbers(text, out, n);
}

bool Starts(std::string_view line, std::string_view key) {
    if (line.size() < key.size()) return false;
    for (std::size_t k = 0; k < key.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(line[k])) != key[k]) return false;
    return true;
}

bool Comment(std::string_view line) { return line.empty() || line[0] == '!' || line[0] == '#'; }

struct Lines {
    std::istringstream in;
    int number = 0;
    bool Next(std::string& line) {
        if (!std::getline(in, line)) return false;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        line.erase(0, first == std::string::npos ? line.size() : first);
        return true;
    }
};

// The kept, ASYM and WAVE keywords; true when the line was one of them.
bool Keyword(const std::string& line, Resolution_File& r, bool& bad) {
    for (int k = 0; k < Kept_Count; ++k) {
        const std::string_view key = Kept_Names[std::size_t(k)];
        if (Starts(line, key)) {
            r.kept[std::size_t(k)] = line.substr(key.size());
            r.kept_given[std::size_t(k)] = true;
            return true;
        }
    }
    if (Starts(line, "ASYM")) {
        std::array<float, 2> v{};
        bad = !Numbers(std::string_view(line).substr(4), v);
        r.S_L = v[0], r.D_L = v[1];
        r.asym_given = !bad;
        return true;
    }
    if (Starts(line, "WAVE")) {
        r.wave_text = line.substr(4);
        r.wave_given = true;
        return true;
    }
    return false;
}

Read_Error Fail(Failure f, const std::string& file, int line) { return {f, file, line}; }

Read_Error Read_Tof(Lines& in, const std::string& file, int bank, Resolution_File& r) {
    std::string line;
    while (in.Next(line)) {
        if (Starts(line, "END")) {
            if (bank > 0 && r.banks == bank) return {};
            continue;
        }
        if (Comment(line)) continue;
        const std::string_view l = line;
        bool ok = true;
        if (Starts(l, "JOBT") || Starts(l, "TOFRG") || Starts(l, "TWOTH")) {
            bool bad = false;
            Keyword(line, r, bad);
        } else if (Starts(l, "D2TOF")) {
            bool bad = false;
            Keyword(line, r, bad);
            ok = Numbers(l.substr(5), std::span<float>(&r.d2tof, 1));
        } else if (Starts(l, "SIGMA")) {
            ok = Numbers(l.substr(5), r.sigma);
            ++r.banks;
        } else if (Starts(l, "GAMMA")) {
            ok = Numbers(l.substr(5), r.gamma);
        } else if (Starts(l, "ALFBE")) {
            ok = Numbers(l.substr(5), r.alfbe);
        } else if (Starts(l, "ALFBT")) {
            ok = Numbers(l.substr(5), r.alfbt);
        }
        if (!ok) return Fail(Failure::Values, file, in.number);
    }
    if (bank > 0 && r.banks < bank) return Fail(Failure::No_Bank, file, in.number);
    return {};
}

Read_Error Read_Angular(Lines& in, const std::string& file, Resolution_File& r) {
    std::string line;
    while (in.Next(line)) {
        if (Comment(line)) continue;
        bool bad = false;
        if (Keyword(line, r, bad)) {
            if (bad) return Fail(Failure::Values, file, in.number);
            continue;
        }
        if (!Numbers(line, r.coefficients)) return Fail(Failure::Values, file, in.number);
        r.coefficients_given = true;
        return {};
    }
    return Fail(Failure::Values, file, in.number);
}

Read_Error Read_Table(Lines& in, const std::string& file, Resolution_File& r) {
    std::string line;
    bool counted = false;
    long n = 0;
    while (!counted) {
        if (!in.Next(line)) return Fail(Failure::Number_Of_Points, file, in.number);
        if (Comment(line)) continue;
        bool bad = false;
        if (Keyword(line, r, bad)) {
            if (bad) return Fail(Failure::Values, file, in.number);
            continue;
        }
        float v = 0;
        std::size_t got = 0;
        Numbers(line, std::span<float>(&v, 1), got);
        // A count is a whole number; the table grows with it.
        if (got != 1 || v != std::floor(v) || v < 1.0f || v > 1.0e6f) return Fail(Failure::Number_Of_Points, file, in.number);
        n = long(v);
        counted = true;
    }
    r.tth.reserve(std::size_t(n)), r.hg.reserve(std::size_t(n)), r.hl.reserve(std::size_t(n));
    for (long i = 0; i < n;) {
        if (!in.Next(line)) return Fail(Failure::Table_Values, file, in.number + 1);
        if (Comment(line)) continue;
        std::array<float, 3> v{};
        if (!Numbers(line, v)) return Fail(Failure::Table_Values, file, in.number);
        r.tth.push_back(v[0]), r.hg.push_back(v[1]), r.hl.push_back(v[2]);
        ++i;
    }
    return {};
}

}  // namespace

Read_Error Read_Text(const std::string& text, const std::string& file, Layout layout, int bank, Resolution_File& out) {
    out = Resolution_File{};
    Lines in{std::istringstream(text)};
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
        out = Resolution_File{};
        return Fail(Failure::Open, file, 0);
    }
    std::ostringstream text;
    text << f.rdbuf();
    return Read_Text(text.str(), file, layout, bank, out);
}

}  // namespace LTCX_Resolution_File
