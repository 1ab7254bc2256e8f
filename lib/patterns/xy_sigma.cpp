// XY-sigma files: plain columns after a title and header lines, the XYDATA
// file of the library's own writer (with its INTER re-gridding), and G(r)
// files. One point a line: x, y, standard deviation.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "math/fixed_format.hpp"
#include "patterns/count_floors.hpp"
#include "math/free_format.hpp"
#include "math/interpolation.hpp"
#include "math/line_ends.hpp"
#include "math/string_utilities.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;
namespace SU = LTCX_String_Utilities;

namespace {

constexpr std::string_view Header_Eof = " Error reading a profile DATA file of XYSigma format";

void Append_Header(std::string* header, std::string_view line) {
    if (!header) return;
    *header += LTCX_Text::Trimmed(line);
    *header += '\0';
}

std::string_view Following(std::string_view line, std::size_t at, std::size_t key, std::size_t skip) {
    const std::size_t from = at + key + skip;
    return from < line.size() ? line.substr(from) : std::string_view{};
}

// The keywords of a header line; `first_only` stops at the first found.
// Returns whether one was found.
bool Header_Keywords(std::string_view line, Diffraction_Pattern& pat, bool first_only) {
    bool found = false;
    std::size_t k;
    if ((k = line.find("TITLE")) != std::string_view::npos) {
        pat.title = Cut(Left_Justified(Following(line, k, 5, 0)), Pattern_Title_Length);
        found = true;
        if (first_only) return true;
    }
    if ((k = line.find("Scattering variable:")) != std::string_view::npos) {
        pat.scattering_variable = Cut(Left_Justified(Following(line, k, 20, 0)), 20);
        found = true;
        if (first_only) return true;
    }
    if ((k = line.find("Legend_X")) != std::string_view::npos) {
        pat.x_legend = Cut(Left_Justified(Following(line, k, 8, 1)), 40);
        found = true;
        if (first_only) return true;
    }
    if ((k = line.find("Legend_Y")) != std::string_view::npos) {
        pat.y_legend = Cut(Left_Justified(Following(line, k, 8, 1)), 40);
        found = true;
    }
    return found;
}

// The lines of `in` (as Get_Line splits them) and where the points start:
// after the last "#L r(A)" line, if any (`header_length` is its number,
// `points` the lines after it), else after the first line. The text is
// read in blocks and its line ends counted; a text with a CR or the marker
// in it is read again line by line.
void Count_Point_Lines(std::istream& in, int& header_length, int& points) {
    header_length = 1, points = 0;
    constexpr std::string_view Marker = "#L r(A)";
    constexpr std::size_t Carry = Marker.size() - 1;
    // Each block after the end of the one before it, for a marker across
    // the two.
    char block[Carry + (1 << 16)];
    std::size_t kept = 0, ends = 0;
    char last = '\n';
    // A stream that cannot step back (or tell where it stands) is read
    // line by line from the start.
    const std::streampos start = in.good() ? in.tellg() : std::streampos(-1);
    bool by_lines = start < 0;
    for (std::streamsize got; !by_lines && (got = in.rdbuf()->sgetn(block + kept, 1 << 16)) > 0;) {
        const std::string_view text(block, kept + std::size_t(got));
        const char* const new_text = block + kept;
        if (std::memchr(new_text, '\r', std::size_t(got)) || text.find(Marker) != std::string_view::npos) {
            by_lines = true;
            break;
        }
        for (const char* c = new_text; (c = static_cast<const char*>(
                                            std::memchr(c, '\n', std::size_t(text.data() + text.size() - c))));
             ++c)
            ++ends;
        last = text.back();
        kept = std::min(Carry, text.size());
        std::memmove(block, text.data() + text.size() - kept, kept);
    }
    if (!by_lines) {
        // A last line without its line end is a line too.
        points = int(ends + (last != '\n' ? 1 : 0));
        return;
    }
    if (start >= 0) {
        in.clear();
        in.seekg(start);
    }
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {  // no place kept: this pass never steps back
        ++points;
        if (line.find(Marker) != std::string::npos) header_length = points, points = 0;
    }
}

// The values that lead a point line as Text_List counts them (its words
// up to the first that is no number), found from masks of its characters
// for a line of at most 64 blanks, digits, points and minus signs: such a
// word is a number exactly when it is an optional minus and digits with at
// most one point among them, and in at most 30 characters it is well inside
// single precision. -1 for any other line (a tab, a comma, an exponent, a
// longer word), which is counted the general way. A line counted here
// writes no decimal comma.
int Plain_Columns(std::string_view line) {
#if defined(__SSE2__)
    const int n = int(line.size());
    if (n > 64) return -1;
    std::uint64_t blank = 0, digit = 0, point = 0, minus = 0;
    const auto chunk = [&](const char* c, int at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        auto bits = [&](__m128i m) { return std::uint64_t(unsigned(_mm_movemask_epi8(m))) << at; };
        blank |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        digit |= bits(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                    _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1))));
        point |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
        minus |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    };
    if (n < 16) {
        char padded[16];
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, line.data(), std::size_t(n));
        chunk(padded, 0);
    } else {
        int at = 0;
        for (; at + 16 <= n; at += 16) chunk(line.data() + at, at);
        if (at < n) chunk(line.data() + n - 16, n - 16);  // the last 16, over those taken
    }
    const std::uint64_t used = n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
    if (((blank | digit | point | minus) & used) != used) return -1;
    const std::uint64_t words = ~blank & used;
    int columns = 0;
    for (std::uint64_t starts = words & ~(words << 1); starts != 0; starts &= starts - 1) {
        const int first = std::countr_zero(starts);
        const int length = std::countr_one(words >> first);
        if (length > 30) return -1;
        const std::uint64_t word = ((std::uint64_t(1) << length) - 1) << first;
        const std::uint64_t points = point & word;
        if ((points & (points - 1)) != 0 || (digit & word) == 0 || (minus & word & ~(starts & -starts)) != 0)
            return columns;
        ++columns;
    }
    return columns;
#else
    (void)line;
    return -1;
#endif
}

}  // namespace

void Read_Pattern_XYSigma(std::istream& in, Diffraction_Pattern& pat, bool gr, std::string* header,
                          std::string_view file) {
    Init_Err_Patterns();
    Clear_Conditions(pat);
    pat.scattering_variable.clear();
    if (header) header->clear();
    Data_Lines lines(in, std::string(file));
    std::string line;

    // Counting pass: the points follow the last "#L r(A)" line, if any.
    int header_length = 1, nl = 0;
    Count_Point_Lines(in, header_length, nl);
    if (nl == 0) return Fail(" Error in Intensity/Profile file, Number of points negative or zero!", lines);
    lines.Rewind();

    float x_mult = 1, ys_mult = 1, inter_step = 0;
    int inter_code = 0;
    if (gr) {
        for (int i = 0; i < header_length; ++i) {
            if (!lines.Get(line)) return Fail(Header_Eof, lines);
            Append_Header(header, line);
            if (const std::size_t k = line.find("title="); k != std::string::npos)
                pat.title = Cut(Left_Justified(Following(line, k, 6, 0)), Pattern_Title_Length);
        }
        pat.x_legend = "Distance R(Angstroms)";
        pat.y_legend = "G(R)x1000";
        pat.scattering_variable = "Distance";
    } else {
        if (!lines.Get(line)) return Fail(Header_Eof, lines);
        pat.title = Cut(line, Pattern_Title_Length);
        if (!Starts(line, "XYDATA")) {
            for (;;) {
                if (!lines.Get(line)) return Fail(Header_Eof, lines);
                Append_Header(header, line);
                if (Header_Keywords(line, pat, true)) continue;
                if (Starts(line, "!") || Starts(line, "#")) continue;
                float a = 0, b = 0;
                if (LTCX_Lines::Text_List(line).Read(a, b)) {
                    lines.Back();
                    if (header) header->resize(header->size() - LTCX_Text::Len_Trim(line) - 1);
                    break;
                }
                if (LTCX_Lines::Only_Number_Characters(line))
                    return Fail(" Error reading X,Y, Sigma in profile DATA file: a line of numbers that do not read",
                                lines);
            }
        } else {
            for (int counted = 0; counted < 5;) {
                if (!lines.Get(line)) return Fail(Header_Eof, lines);
                Append_Header(header, line);
                if (!Starts(line, "#")) ++counted;
                Header_Keywords(line, pat, false);
                if (Starts(line, "INTER")) {
                    std::string work = line, format, error, word;
                    SU::Init_FindFMT(lines.Line_Number() - 1);
                    if (SU::FindFMT(nullptr, work, "5ffif", format) != 0 ||
                        !LTCX_Format::Read_Formatted(work, format, error, word, x_mult, ys_mult, inter_code,
                                                     inter_step) ||
                        !std::isfinite(x_mult) || !std::isfinite(ys_mult) || !std::isfinite(inter_step))
                        return Fail(" Error reading", lines);
                    if (x_mult <= 0) x_mult = 1;
                    if (ys_mult <= 0) ys_mult = 1;
                } else if (Starts(line, "TEMP")) {
                    float t = 0;
                    const std::string_view rest = line.size() > 4 ? std::string_view(line).substr(4, 76) : "";
                    pat.temp_sample = pat.temp_setpoint = LTCX_Lines::Text_List(rest).Read(t) ? t : 0.0f;
                }
            }
        }
        if (inter_code == 0)
            pat.constant_step = false;
        else if (inter_code == 1 || inter_code == 2)
            pat.constant_step = true;
    }

    Allocate_Diffraction_Pattern(pat, nl);
    double sum_variance = 0;
    int n = 0;
    SU::Init_FindFMT(lines.Line_Number());
    std::string format, error;
    int first_columns = 0;
    for (int k = 0; k < nl; ++k) {
        const int code = SU::FindFMT(&in, line, "ffff", format);
        if (code == -1) break;
        auto where = [&] {
            return " (" + std::string(file) + ", line " + std::to_string(SU::FindFMT_State.line_count) + ")";
        };
        if (code != 0) return Fail(" Error reading X,Y, Sigma Ycalc in profile DATA file" + where());
        float x = 0, y = 0, s = 0, unused = 0;
        if (!LTCX_Format::Read_Formatted(line, format, error, x, y, s, unused) || !std::isfinite(x) ||
            !std::isfinite(y) || !std::isfinite(s))
            return Fail(" Error in Intensity file, check your instr parameter!" + where());
        if (gr) s = unused;  // r, G, a column not used, the deviation of G
        // Every point holds the columns of the first: one more would be a
        // value no column takes (one fewer, a cut line, is refused below).
        int columns = Plain_Columns(line);
        const bool plain = columns >= 0;
        if (!plain) {
            columns = 0;
            LTCX_Lines::Text_List words(line);
            for (float word = 0; words.Next(word);) ++columns;
        }
        if (n == 0) first_columns = columns;
        if (columns > first_columns)
            return Fail(" Error in Intensity file, a point holds more columns than the first one" + where());
        // A decimal comma would have split one value in two.
        if (!plain && LTCX_Lines::Decimal_Comma(line))
            return Fail(" Error reading X,Y, Sigma Ycalc in profile DATA file (a decimal comma)" + where());
        if (n >= 10 && std::fabs(x) < 1.0e-6f && y < 1.0e-6f && s < 1.0e-6f) {
            // The line of zeros ends the points: nothing may follow it.
            std::string rest;
            while (LTCX_Lines::Get_Line(in, rest))
                if (rest.find_first_not_of(" \t\r") != std::string::npos)
                    return Fail(" Error in Intensity file, data after the line of zeros that ends the points (" +
                                std::string(file) + ")");
            break;
        }
        // The deviation may be left out, the intensity may not: a cut line
        // would enter the pattern as a point of no counts.
        if (float a = 0, b = 0; y == 0.0f && s == 0.0f && !LTCX_Lines::Text_List(line).Read(a, b))
            return Fail(" Error in Intensity file, a point without its intensity" + where());
        // A scan never goes back (the x of a G(r) file too).
        if (n > 0 && !(x_mult * x > pat.x[n - 1]))
            return Fail(" Error in Intensity/Profile file, x does not increase at point " + std::to_string(n + 1) +
                        where());
        pat.x[n] = x_mult * x;
        pat.y[n] = y * ys_mult;
        const float v = (ys_mult * s) * (ys_mult * s);
        sum_variance += v;
        pat.sigma[n] = v > 0.0f ? v : 1.0f;   // a deviation of any size is kept
        ++n;
    }
    if (n == 0) return Fail(" Error in Intensity/Profile file, Number of points negative or zero!", lines);
    pat.x_min = pat.x[0];
    pat.x_max = pat.x[n - 1];
    // No deviation at all (deviations of any size are data of another unit):
    // the counting variances.
    if (!(sum_variance > 0.0))
        for (int i = 0; i < n; ++i) pat.sigma[i] = std::fabs(pat.y[i]);

    // One point has no step.
    const float mean_step = n > 1 ? (pat.x[n - 1] - pat.x[0]) / float(n - 1) : 0.0f;
    pat.npts = n;
    pat.step = mean_step;
    if (inter_code != 0 && inter_code != 2 && n > 1) {
        // The spline through the points needs x growing from point to point.
        for (int i = 1; i < n; ++i)
            if (!(pat.x[i] > pat.x[i - 1]))
                return Fail(" Error in Intensity/Profile file, x does not increase at point " + std::to_string(i + 1) +
                            ", no interpolation (" + std::string(file) + ")");
        const float m = inter_step > 0 ? (pat.x[n - 1] - pat.x[0]) / inter_step + 1.05f : 0.0f;
        if (std::isfinite(m) && m >= 1 && m <= float(nl)) {
            pat.npts = int(m);
            pat.step = inter_step;
        }
        std::vector<float> xs(pat.x.begin(), pat.x.begin() + n), ys(pat.y.begin(), pat.y.begin() + n),
            ss(pat.sigma.begin(), pat.sigma.begin() + n);
        std::vector<float> d2(static_cast<std::size_t>(n), 0.0f);
        LTCX_Math_General::Spline(xs, ys, n, 9.9e32f, 9.9e32f, d2);
        for (int i = 0; i < pat.npts; ++i)
            LTCX_Math_General::Splint(xs, ys, d2, n, xs[0] + float(i) * pat.step, pat.y[i]);
        LTCX_Math_General::Spline(xs, ss, n, 9.9e32f, 9.9e32f, d2);
        for (int i = 0; i < pat.npts; ++i) {
            LTCX_Math_General::Splint(xs, ss, d2, n, xs[0] + float(i) * pat.step, pat.sigma[i]);
            pat.sigma[i] = std::fabs(pat.sigma[i]);
        }
        for (int i = 0; i < pat.npts; ++i) {
            pat.x[i] = xs[0] + float(i) * pat.step;
            if (!std::isfinite(pat.y[i]) || !std::isfinite(pat.sigma[i]))
                return Fail(" Error in Intensity/Profile file, the interpolated intensities overflow (" +
                            std::string(file) + ")");
        }
    }
    // The arrays hold exactly the points of the pattern.
    Shrink_To_Points(pat);
    Y_Range(pat);
}

void Write_Pattern_XYSigma(std::string_view filename, const Diffraction_Pattern& pat,
                           std::span<const bool> excluded, std::optional<float> xmin,
                           std::optional<float> xmax) {
    using namespace LTCX_Format;
    Write_Pattern_File(
        filename, pat, xmin, xmax, [&](std::string& t, int i1, int i2, const std::string& name) {
            auto is_excluded = [&](int j) { return j < int(excluded.size()) && excluded[std::size_t(j)]; };
            std::string numbers;
            int excluded_in_range = 0;
            bool any_excluded = false;
            for (int j = 0; j < int(excluded.size()) && j < pat.npts; ++j) {
                if (!is_excluded(j)) continue;
                any_excluded = true;
                Put_I(numbers, j + 1, 6);
                if (j >= i1 && j <= i2) ++excluded_in_range;
            }
            const int n = i2 - i1 + 1 - excluded_in_range;
            if (n < 1)
                return Fail(" Error writing the file: " + name + " (every point of the range to write is excluded)"), false;

            t = "XYDATA\nTITLE ";
            t += LTCX_Text::Trimmed(pat.title);
            t += "\nCOND: ";
            t += LTCX_Text::Trimmed(pat.kind);
            t += '-';
            t += LTCX_Text::Trimmed(pat.scattering_variable);
            t += '-';
            t += LTCX_Text::Trimmed(pat.instrument);
            t += "\nFILE: " + name;
            const std::string variable = LTCX_String_Utilities::U_Case(pat.scattering_variable);
            if (variable.find("THET") != std::string::npos) {
                t += "   Wavelengths: ";
                for (int k = 0; k < 3; ++k) Put_F(t, pat.conversion[k], 9, 5);
            } else if (variable.find("TOF") != std::string::npos) {
                t += "   TOF Dtt1, Dtt2: ";
                for (int k = 0; k < 2; ++k) Put_F(t, pat.conversion[k], 9, 5);
            }
            t += "\nTEMP";
            Put_F(t, pat.temp_sample, 10, 3);
            Put_F(t, pat.temp_setpoint, 10, 3);
            t += "\nINTER ";
            Put_F(t, 1.0, 8, 4);
            Put_F(t, 1.0, 8, 4);
            Put_I(t, pat.constant_step ? 2 : 0, 3);
            Put_F(t, pat.constant_step ? pat.step : 0.0, 8, 5);
            t += " <- internal multipliers for X, Y-Sigma, Interpol, StepIn\n! MONITOR & N POINTS ";
            Put_F(t, pat.monitor, 12, 2);
            Put_I(t, n, 8);
            t += "\n! Scatt. Var., Profile Intensity, Standard Deviation \n";
            if (any_excluded) {
                std::string l = "! Excluded points (absent in the file):" + numbers;
                if (l.size() > 256) l.resize(256);
                t += l + '\n';
            }
            t +=
                "!     " + LTCX_Text::Fixed_Text(pat.scattering_variable, 10) + "        Y          Sigma \n";
            const bool have_sigma = pat.sigma.size() >= std::size_t(pat.npts);
            for (int i = i1; i <= i2; ++i) {
                if (is_excluded(i)) continue;
                const float s = have_sigma ? pat.sigma[i] : 0.0f;
                const std::size_t at = t.size();
                // A value that fills its field gets a blank before it, so
                // counts of any size read back as written.
                Put_F_Wide(t, pat.x[i], 14, 5);
                Put_F_Wide(t, pat.y[i], 14, 5);
                Put_F_Wide(t, pat.sigma_is_variance ? std::sqrt(std::fabs(s)) : s, 14, 5);
                if (!Point_Fits(t, at, i + 1, name)) return false;
                t += '\n';
            }
            return true;
        });
}

}  // namespace LTCX_Diffraction_Patterns
