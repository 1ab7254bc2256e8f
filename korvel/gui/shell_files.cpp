/*
 * Picks single values out of small text files and answers missing or malformed input with a flag,
 * an empty optional or a default. The scanners share one line reader, which drops a trailing
 * carriage return, and take their numbers through First_Real. They read from the stream's present
 * position, so it must stand at the beginning of the file.
 */
#include "gui/shell_files.hpp"

#include <cmath>
#include <cstdlib>

#include "math/fixed_text.hpp"
#include "math/narrowing.hpp"
#include "math/number_words.hpp"
#include "math/line_ends.hpp"

namespace Korvel {

namespace {

bool Get_Line(std::istream& in, std::string& line) {
    if (!LTCX_Lines::Get_Line(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool Contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

std::optional<double> First_Real(std::string_view line) {
    const auto start = line.find_first_not_of(" \t,");
    // Leading blanks and commas are skipped and the word ends at the next one: " ,12.5, 3" gives
    // 12.5.
    if (start == std::string_view::npos) return std::nullopt;
    const auto end = line.find_first_of(" \t,", start);
    double v = 0.0;
    if (!LTCX_Number_Words::Read_Real(line.substr(start, end == std::string_view::npos ? end : end - start), v) ||
        !LTCX_Narrow::Fits<float>(v))
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> First_Integer(std::string_view line) {
    const auto v = First_Real(line);
    // The bound keeps the conversion within a 32-bit int. A fraction is cut off, so 2.9 gives 2.
    if (!v || std::fabs(*v) > 1.0e9) return std::nullopt;
    return int(*v);
}

Kvc_Head Scan_Command_Line_Head(std::istream& in) {
    Kvc_Head h;
    std::string line;
    for (int k = 0; k < 10 && Get_Line(in, line); ++k) {
        if (Contains(line, "NPATT")) {
            h.multi_pattern = true;
            break;
        }
        if (!Contains(line, "!Job")) continue;
        if (!Get_Line(in, line)) break;
        if (const auto v = First_Integer(line)) {
            h.job = *v;
            // Any other job value lets the scan go on, so an NPATT line further down still counts.
            if (std::abs(*v) == 2 || std::abs(*v) == 3) {
                h.multi_pattern = true;
                break;
            }
        }
    }
    return h;
}

Kvc_Head Scan_Load_Head(std::istream& in) {
    Kvc_Head h;
    std::string line;
    if (!Get_Line(in, line)) {
        h.readable = false;
        return h;
    }
    while (Get_Line(in, line)) {
        const std::string_view l = line;
        if (l.starts_with("NPATT")) h.multi_pattern = true;
        if (l.starts_with("!") || l.starts_with("NPATT") || l.starts_with("W_PAT")) continue;
        // This line settles the matter even without a number: an empty line here leaves job unset
        // and the head unreadable.
        h.job = First_Integer(line);
        break;
    }
    h.readable = h.job.has_value();
    return h;
}

float Window_Fraction(std::istream& dim) {
    std::string line;
    while (Get_Line(dim, line)) {
        if (!Contains(line, "shorten")) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) break;
        // Tested as the float the window takes: 412e-56 passes a test in
        // double and is 0 as a float, a window of no size. The toolbar
        // writes it with three decimals, 0.001 the least it can hold.
        const auto v = First_Real(std::string_view(line).substr(eq + 1));
        const float f = v ? float(*v) : 0.0f;
        if (f >= 0.001f && f <= 1.0f) return f;
        break;
    }
    return 0.7f;
}

std::string Working_Folder(std::istream& dir_file, char sep) {
    std::string line;
    if (!Get_Line(dir_file, line)) return {};
    std::string dir(LTCX_Text::Stripped(line));
    // A blank line must stay empty; adding the separator to it would name the root folder.
    if (!dir.empty() && dir.back() != sep) dir += sep;
    return dir;
}

}  // namespace Korvel
