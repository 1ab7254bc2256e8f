// The line helpers of the generic-graphics readers: words, numbers and the
// keyword lookup over a range of a file's lines (blank and "!" lines
// skipped, the keyword found anywhere in any case).
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "math/files.hpp"
#include "math/data_lines.hpp"
#include "math/line_ends.hpp"
#include "math/narrowing.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "math/ascii.hpp"

namespace Spectrel2006::Generic_Lines {

inline std::string Lower(std::string t) {
    LTCX_Ascii::To_Lower(t);
    return t;
}

inline std::string Left_Trimmed(const std::string& t) {
    const std::size_t a = t.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : t.substr(a);
}

inline bool Skipped(const std::string& line) {
    const std::string t = Left_Trimmed(line);
    return t.empty() || t[0] == '!';
}

// The blank-separated words of a text.
inline std::vector<std::string> Words(const std::string& t) {
    std::vector<std::string> w;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == ',')) ++i;
        std::size_t j = i;
        while (j < t.size() && t[j] != ' ' && t[j] != '\t' && t[j] != ',') ++j;
        if (j > i) w.push_back(t.substr(i, j - i));
        i = j;
    }
    return w;
}

// A word as a finite real; false for anything else.
inline bool Real_Of(const std::string& w, double& v) {
    return LTCX_Lines::List_Value(w, v) && LTCX_Narrow::Fits<float>(v);
}

// The leading numbers of a text.
inline std::vector<double> Numbers(const std::string& t) {
    std::vector<double> n;
    for (const std::string& w : Words(t)) {
        double v = 0;
        if (!Real_Of(w, v)) break;
        n.push_back(v);
    }
    return n;
}

// The first line from `first` to `last` (1-based) holding the keyword in
// any case; 0 when none. `value` gets the text after the word the keyword
// starts.
inline int Find_Key(const std::vector<std::string>& lines, std::string_view key, int first, int last,
                    std::string& value) {
    const std::string k = Lower(std::string(key));
    for (int n = std::max(first, 1); n <= std::min(last, int(lines.size())); ++n) {
        const std::string& line = lines[std::size_t(n - 1)];
        if (Skipped(line)) continue;
        const std::size_t at = Lower(line).find(k);
        if (at == std::string::npos) continue;
        std::size_t e = at;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
        value = Trim(line.substr(e));
        return n;
    }
    value.clear();
    return 0;
}

// The lines of a file, 132 characters of each kept; none when unreadable.
inline std::vector<std::string> Read_Lines(const std::string& path) {
    std::ifstream in(LTCX_Files::To_Path(path));
    std::vector<std::string> lines;
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line.substr(0, 132));
    }
    return lines;
}

}  // namespace Spectrel2006::Generic_Lines
