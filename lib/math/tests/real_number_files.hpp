// Real files of numbers from Debian packages (cctbx's thpp.hkl: h k l F^2
// sigma in SHELX's columns; fityk's SiC_Zn.dat: x y one blank apart, and
// nacl01.dat: x, a tab, y and trailing blanks) and the layouts users also
// bring them in: with CR LF line ends, with a tab between fields, squeezed
// (single blanks, no leading ones) and, for the patterns, x y sigma. For the
// free-format reader's tests and benchmarks, beside getline and from_chars.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "math/line_ends.hpp"

namespace LTCX_Testing {

struct Real_Number_File {
    const char* path;
    const char* name;
    const char* model;  // of the free-format reader
    bool pattern;       // x y: also read as x y sigma
    const char* package;
};

inline constexpr Real_Number_File Real_Number_Files[] = {
    {"/usr/lib/python3/dist-packages/smtbx/regression/test_data/thpp.hkl", "thpp.hkl", "IIIFF", false, "python3-cctbx"},
    {"/usr/share/fityk/samples/SiC_Zn.dat", "SiC_Zn.dat", "FF", true, "fityk"},
    {"/usr/share/fityk/samples/nacl01.dat", "nacl01.dat", "FF", true, "fityk"},
};

inline constexpr const char* Real_Layouts[] = {"as written", "CR LF", "tabs", "squeezed", "x y sigma"};

// The lines of the file that hold anything but blanks (none when it cannot
// be read).
inline std::vector<std::string> Real_File_Lines(const char* path) {
    std::vector<std::string> lines;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return lines;
    std::string text;
    char b[65536];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) text.append(b, n);
    std::fclose(f);
    std::size_t at = 0;
    for (std::string_view line; LTCX_Lines::Next_Line(text, at, line);)
        if (line.find_first_not_of(" \t") != std::string_view::npos) lines.emplace_back(line);
    return lines;
}

// The words of a line (between blanks and tabs).
inline std::vector<std::string_view> Line_Words(std::string_view line) {
    std::vector<std::string_view> w;
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        const std::size_t b = p;
        while (p < line.size() && line[p] != ' ' && line[p] != '\t') ++p;
        if (p > b) w.push_back(line.substr(b, p - b));
    }
    return w;
}

// `count` lines of layout `layout` (of Real_Layouts) made of the file's
// lines, repeated as often as needed; x y sigma adds sqrt(max(y, 1)) to
// four decimals, one blank before it.
inline std::string Real_Layout_Text(const std::vector<std::string>& lines, int layout, std::size_t count) {
    std::string text;
    text.reserve(count * 48);
    char b[32];
    for (std::size_t n = 0; n < count && !lines.empty();)
        for (const std::string& l : lines) {
            if (layout <= 1) {
                text += l;
            } else if (layout == 4) {
                text += l;
                const auto w = Line_Words(l);
                double y = 1;
                std::from_chars(w[1].data(), w[1].data() + w[1].size(), y);
                std::snprintf(b, sizeof b, " %.4f", std::sqrt(std::max(y, 1.0)));
                text += b;
            } else {
                const auto w = Line_Words(l);
                for (std::size_t k = 0; k < w.size(); ++k) {
                    if (k > 0) text += layout == 2 ? '\t' : ' ';
                    text += w[k];
                }
            }
            text += layout == 1 ? "\r\n" : "\n";
            if (++n == count) break;
        }
    return text;
}

}  // namespace LTCX_Testing
