// The free format: comment and header lines, a range line (first x, step,
// last x; or a BANK line; or the MDI layout), then the intensities as one
// free list. The writer is its exact inverse.
#include <cmath>

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {

// The text after `key` starting `skip` characters beyond it; npos-safe.
std::string_view After(std::string_view line, std::size_t at, std::size_t key_length, std::size_t skip) {
    // A key at the very end of its line leaves nothing after it; the bound check then gives an
    // empty view where substr would throw.
    const std::size_t from = at + key_length + skip;
    return from < line.size() ? line.substr(from) : std::string_view{};
}

// Keywords of a comment line: legends, scattering variable, TSAMP, title.
void Comment_Keywords(std::string_view line, Diffraction_Pattern& pat, bool& title_found) {
    // The keywords are looked for anywhere in the line, in exact case and independently, so one
    // comment line can set several fields. Each value runs to the end of the line, whatever else
    // follows it.
    std::size_t k;
    if ((k = line.find("Legend_X")) != std::string_view::npos)
        pat.x_legend = Cut(Left_Justified(After(line, k, 8, 1)), 40);
    if ((k = line.find("Legend_Y")) != std::string_view::npos)
        pat.y_legend = Cut(Left_Justified(After(line, k, 8, 1)), 40);
    if ((k = line.find("Scattering variable:")) != std::string_view::npos)
        pat.scattering_variable = Cut(Left_Justified(After(line, k, 20, 0)), 20);
    float t = 0;
    bool present = false;
    const bool read = LTCX_Lines::Keyword_Value(line, "TSAMP", t, present);
    // A TSAMP whose value cannot be read sets the temperature to 0; a line without the keyword
    // leaves it alone.
    if (present) pat.temp_sample = read ? t : 0.0f;
    if ((k = line.find("TITLE")) != std::string_view::npos) {
        pat.title = Cut(After(line, k, 5, 1), Pattern_Title_Length);
        title_found = true;
    }
    // Tested after TITLE, so this form wins when a line has both.
    if ((k = line.find("Title:")) != std::string_view::npos) {
        pat.title = Cut(After(line, k, 6, 1), Pattern_Title_Length);
        title_found = true;
    }
}

// Words 1 to 3 (or 1, 2 and 6 in the MDI layout) of a line as three numbers.
bool Range_Words(std::string_view line, bool mdi, float& x_min, float& step, float& x_max, int& nwords,
                 std::string& third) {
    std::string words[10];
    // nwords is set before any return: the caller looks at it after a refusal to decide whether
    // the line may hold a TSAMP.
    LTCX_String_Utilities::GetWord(line, words, nwords);
    const int need = mdi ? 6 : 3;
    if (nwords < need) return false;
    third = words[2];
    // Only the chosen words are parsed, so text after the range cannot spoil it. From "10 0.05 110
    // Sample A" the string is "10 0.05 110"; a header such as "Run 12 b" does not give three
    // numbers and is refused.
    const std::string joined = words[0] + ' ' + words[1] + ' ' + words[need - 1];
    float v[4];
    int iv[4], n = 0;
    LTCX_String_Utilities::GetNum(joined, v, iv, n);
    if (LTCX_String_Utilities::ERR_String || n != 3) return false;
    // Infinities and NaN stop here, before the caller compares the values and divides by the step.
    // The outputs are set only once everything has passed.
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return false;
    x_min = v[0], step = v[1], x_max = v[2];
    return true;
}

}  // namespace

// The header loop ends by a break once npts, x_min, step and x_max are known, or returns with an
// error. The intensities are then read into a local list, and the record's arrays are filled last.
void Read_Pattern_FreeFormat(std::istream& in, Diffraction_Pattern& pat, std::string_view extension,
                             std::string_view file) {
    Init_Err_Patterns();
    pat.temp_sample = pat.temp_setpoint = pat.scale = pat.monitor = 0;
    pat.x_min = pat.x_max = pat.step = 0;
    pat.scattering_variable = "2theta";
    const bool mdi = LTCX_Text::Trimmed(extension) == ".MDI";
    bool title_found = false;
    int header_lines = 0;
    Data_Lines lines(in, std::string(file));
    std::string raw;
    for (;;) {
        if (!lines.Get(raw)) return Fail(" End of file *.dat", lines);
        const std::string_view line =
            Left_Justified(std::string_view(raw).substr(0, std::min<std::size_t>(raw.size(), 180)));
        // Comment lines are not counted against the limit on header lines.
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) {
            Comment_Keywords(line, pat, title_found);
            continue;
        }
        // Integers are taken from columns 5 to 41 and reals from columns 47 to 90, counted from
        // the B of BANK because leading blanks are already gone.
        if (Starts(line, "BANK")) {
            int bank = 0, n = 0;
            float x0 = 0, st = 0;
            const std::string_view ints = line.size() > 4 ? line.substr(4, 37) : std::string_view{};
            const std::string_view reals = line.size() > 46 ? line.substr(46, 44) : std::string_view{};
            if (!LTCX_Lines::Text_List(ints).Read(bank, n) || !LTCX_Lines::Text_List(reals).Read(x0, st))
                return Fail(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !",
                            lines);
            pat.npts = n, pat.x_min = x0, pat.step = st;
            // n points span n - 1 steps: 2001 points from 10 with step 0.05 end at 110.
            pat.x_max = x0 + float(n - 1) * st;
            break;
        }
        float x0 = 0, st = 0, x1 = 0;
        int nwords = 0;
        std::string third;
        // In the MDI layout the first line that is no comment is the title, unless a comment
        // already gave one, and the next must be the range; there is no search through further
        // header lines.
        if (mdi) {
            if (title_found) {
                if (!Range_Words(line, true, x0, st, x1, nwords, third))
                    return Fail(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !",
                                lines);
                pat.x_min = x0, pat.step = st, pat.x_max = x1;
                pat.npts = Nint_Count((x1 - x0) / st + 1);
                break;
            }
            pat.title = Cut(line, Pattern_Title_Length);
            title_found = true;
            continue;
        }
        // The first line whose first three words are all numbers is taken as the range. The count
        // is the number of steps plus one: 10, 0.05, 110 gives 2000 + 1 = 2001 points.
        if (Range_Words(line, false, x0, st, x1, nwords, third)) {
            if (st <= 1.0e-6f) return Fail(" Error in Intensity file, Step value was zero!", lines);
            pat.x_min = x0, pat.step = st, pat.x_max = x1;
            pat.npts = Nint_Count((x1 - x0) / st + 1);
            // Text behind the range serves as title only when no earlier line supplied one.
            if (!title_found) {
                const std::size_t k = line.find(third);
                const std::string_view rest = After(line, k, third.size(), 1);
                if (LTCX_Text::Len_Trim(rest) > 0) pat.title = Cut(rest, Pattern_Title_Length);
            }
            break;
        }
        if (nwords >= 3) {
            float t = 0;
            bool present = false;
            const bool read = LTCX_Lines::Keyword_Value(line, "TSAMP", t, present);
            if (present) pat.temp_sample = read ? t : 0.0f;
        }
        // The first header line that is not a comment becomes the title, and still counts as a
        // header line below.
        if (!title_found) {
            pat.title = Cut(line, Pattern_Title_Length);
            title_found = true;
        }
        // Tested before the increment, so seven header lines pass and the eighth is the error.
        if (header_lines == 7)
            return Fail(" Error on Intensity file, Number of Comment lines was exceeded ( > 7) !", lines);
        ++header_lines;
    }
    // At least 11 points are required. This also stops a zero or negative count before it is
    // converted to an unsigned size below.
    if (pat.npts <= 10 || pat.x_min > pat.x_max || pat.step > pat.x_max)
        return Fail(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !", lines);

    // The intensities are taken before the arrays are made, so a range that
    // announces far more points than the file holds costs no memory.
    std::vector<float> y;
    // The reservation is capped at 1048576 values; a longer pattern grows the list as its values
    // really arrive.
    y.reserve(std::size_t(std::min(pat.npts, 1 << 20)));
    lines.New_Read();
    lines.Refuse_Decimal_Commas(true);
    for (int i = 0; i < pat.npts; ++i) {
        float v = 0;
        if (lines.Next(v) != Status::ok) {
            // A file that ends early still leaves its values in the record: those read fill the
            // front of y, the rest stay 0, and the error is set.
            Allocate_Diffraction_Pattern(pat);
            std::copy(y.begin(), y.end(), pat.y.begin());
            return Fail(" Error in Intensity file, Number of intensities values is wrong!!", lines);
        }
        y.push_back(v);
    }
    // The range gives the count: a value after it is one the range does not hold.
    if (!lines.Line_Done())
        return Fail(" Error in Intensity file, more intensities than the " + std::to_string(pat.npts) +
                        " points of the range",
                    lines);
    // Surplus data returns before the allocation, so the record then has the new range and count
    // but not arrays made for them.
    if (!Nothing_More(lines, pat.npts)) return;
    Allocate_Diffraction_Pattern(pat);
    for (int i = 0; i < pat.npts; ++i) {
        pat.y[i] = y[i];
        // The variance of a count is the count itself: 400 is stored as 400, a deviation of 20.
        pat.sigma[i] = y[i];
        // Computed from the index, not by repeated addition, so rounding does not build up along
        // the pattern.
        pat.x[i] = pat.x_min + float(i) * pat.step;
    }
    Y_Range(pat);
    // An angle cannot exceed 180, so a range ending at 20000 is relabelled; any other variable
    // named in the header is kept.
    if (pat.scattering_variable == "2theta" && pat.x_max > 180) pat.scattering_variable = "TOF";
}

void Write_Pattern_FreeFormat(std::string_view filename, const Diffraction_Pattern& pat,
                              std::span<const bool> excluded, std::optional<float> xmin,
                              std::optional<float> xmax) {
    // i1 and i2 are the first and last points to write, both included; returning false gives up
    // the write.
    Write_Pattern_File(filename, pat, xmin, xmax, [&](std::string& text, int i1, int i2, const std::string& name) {
        const std::vector<float> y = Replaced_Intensities(pat, excluded, i1, i2);
        for (float v : {pat.x[i1], pat.step, pat.x[i2]}) {
            text += ' ';
            LTCX_Format::Put_F(text, v, 14, 6);
        }
        // Checked before the title is added, so only the three numbers are examined.
        if (!Point_Fits(text, 0, 0, name)) return false;
        text += "  ";
        text += LTCX_Text::Trimmed(pat.title);
        text += '\n';
        for (int i = i1, on_line = 0; i <= i2; ++i) {
            const std::size_t at = text.size();
            // nint of an intensity, 8 columns; a wider one after a blank.
            LTCX_Format::Put_Count(text, y[i], 8);
            if (!Point_Fits(text, at, i + 1, name)) return false;
            // The last point ends its line too, and the shared test avoids a second line break
            // when it is also the tenth: 25 points give lines of 10, 10 and 5.
            if (++on_line == 10 || i == i2) text += '\n', on_line = 0;
        }
        return true;
    });
}

}  // namespace LTCX_Diffraction_Patterns
