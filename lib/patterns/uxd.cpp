// The first scan of a Socabim UXD file: underscore keyword lines, then the
// values in one of four layouts, rebuilt on the scan's constant step.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "math/string_numbers.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {

enum class Layout { none, counts, cps, theta_counts, theta_cps };

Layout Data_Keyword(std::string_view l) {
    if (Starts(l, "_COUNTS")) return Layout::counts;
    if (Starts(l, "_CPS")) return Layout::cps;
    if (Starts(l, "_2THETACOUNTS")) return Layout::theta_counts;
    if (Starts(l, "_2THETACPS")) return Layout::theta_cps;
    return Layout::none;
}

// The one number after the '=' of a keyword line; false when there is none
// (or more than one: "0,02" is no step of 0).
bool Value_After_Equals(std::string_view l, float& v) {
    const std::size_t k = l.find('=');
    if (k == std::string_view::npos) return false;
    LTCX_Lines::Text_List values(l.substr(k + 1));
    return values.Read(v) && values.At_End();
}

// The numbers of a data line split at `sep` (blank: any run of blanks and
// tabs); false when one of them is no number.
bool Line_Values(std::string_view l, char sep, std::vector<float>& v) {
    v.clear();
    std::size_t i = 0;
    while (i <= l.size()) {
        std::size_t j = sep == ' ' ? l.find_first_of(" \t\r", i) : l.find(sep, i);
        if (j == std::string_view::npos) j = l.size();
        std::string_view word = l.substr(i, j - i);
        while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
        while (!word.empty() && (word.back() == ' ' || word.back() == '\t' || word.back() == '\r'))
            word.remove_suffix(1);
        if (!word.empty()) {
            float value = 0;
            if (!LTCX_Lines::List_Value(word, value)) return false;
            v.push_back(value);
        }
        i = j + 1;
    }
    return true;
}

}  // namespace

void Read_Pattern_UXD(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    constexpr std::string_view Mode = " Error on Socabim UXD Intensity file, check your mode parameter!";
    constexpr std::string_view Instr = " Error on Socabim UXD Intensity file, check your instr parameter!";
    Init_Err_Patterns();
    Clear_Conditions(pat);
    Data_Lines lines(in, std::string(file));
    std::string raw;
    Layout layout = Layout::none;
    float step_time = 0, x_min = 0, step = 0;
    int announced = 0, step_line = 0, count_line = 0;
    bool keyword_has_equals = false;
    while (layout == Layout::none) {
        if (!lines.Get(raw)) return Fail(Mode, lines);
        const std::string_view l = Left_Justified(raw);
        if (l.empty()) continue;
        if ((layout = Data_Keyword(l)) != Layout::none) {
            keyword_has_equals = l.find('=') != std::string_view::npos;
            break;
        }
        float v = 0;
        static constexpr std::string_view Numeric[] = {"_2THETA", "_START", "_STEPSIZE", "_STEPTIME", "_STEPCOUNT",
                                                       "_WL1", "_WL2", "_WLRATIO"};
        if (!Value_After_Equals(l, v)) {
            // A keyword whose number does not read would keep a default.
            const std::size_t k = l.find('=');
            const bool numeric =
                std::any_of(std::begin(Numeric), std::end(Numeric), [&](std::string_view w) { return Starts(l, w); });
            if (numeric && k != std::string_view::npos && LTCX_Text::Len_Trim(l.substr(k + 1)) > 0)
                return Fail(" Error on Socabim UXD Intensity file, the value of a keyword does not read", lines);
            continue;  // other lines, and keywords without a number
        }
        if (Starts(l, "_2THETA") || Starts(l, "_START"))
            x_min = v;
        else if (Starts(l, "_STEPSIZE"))
            step = v, step_line = lines.Line_Number();
        else if (Starts(l, "_STEPTIME"))
            step_time = v;
        else if (Starts(l, "_STEPCOUNT"))
            announced = Nint_Count(v), count_line = lines.Line_Number();
        else if (Starts(l, "_WL1"))
            pat.conversion[0] = v;
        else if (Starts(l, "_WL2"))
            pat.conversion[1] = v;
        else if (Starts(l, "_WLRATIO"))
            pat.conversion[2] = v;
    }
    pat.x_min = x_min, pat.step = step;
    // The counts are placed by the step: one of 0 or below places none.
    if (step_line == 0) return Fail(" Error on Socabim UXD Intensity file, no _STEPSIZE before the data", lines);
    if (!(step > 0))
        return Fail(" Error on Socabim UXD Intensity file, _STEPSIZE is not above 0 (" + lines.File() + ", line " +
                    std::to_string(step_line) + ")");
    int npts = announced;
    if (npts <= 0) {
        npts = step > 1.0e-6f ? Nint_Count((160 - x_min) / step + 1) : 0;
        if (npts <= 0) return Fail(" Error in Intensity file, Number of points negative or zero!", lines);
    }
    // The line after a data keyword with '=' is passed over, and with the
    // counting layouts the one after it too when it holds '='.
    auto next_non_blank = [&](std::string& into) {
        do {
            if (!lines.Get(into)) return false;
        } while (LTCX_Text::Len_Trim(into) == 0);
        return true;
    };
    if (keyword_has_equals) {
        if (!next_non_blank(raw)) return Fail(Mode, lines);
        if (layout != Layout::cps && raw.find('=') != std::string::npos && !next_non_blank(raw))
            return Fail(Mode, lines);
    }
    if (!next_non_blank(raw)) return Fail(Instr, lines);
    char sep = ' ';
    for (char c : {'\t', ';', ','})
        if (raw.find(c) != std::string::npos) {
            sep = c;
            break;
        }
    const bool with_angle = layout == Layout::theta_counts || layout == Layout::theta_cps;
    std::vector<float> values, y;
    if (!Line_Values(raw, sep, values) || values.size() <= std::size_t(with_angle ? 1 : 0))
        return Fail(Instr, lines);
    y.reserve(std::size_t(std::min(npts, 1 << 20)));
    // Every intensity of the scan is kept, also beyond the announced count.
    do {
        if (LTCX_Text::Len_Trim(raw) == 0) continue;
        if (!Line_Values(raw, sep, values)) {
            // The next keyword or comment line ends the scan; a line that is
            // no values followed by values of the scan is a damaged one.
            const auto ends = [](std::string_view l) {
                const std::string_view t = Left_Justified(l);
                return Starts(t, "_") || Starts(t, ";");
            };
            std::vector<float> more;
            if (!ends(raw) &&
                LTCX_Lines::Data_Follow(in, [&](std::string_view l) { return Line_Values(l, sep, more); }, ends))
                return Fail(" Error on Socabim UXD Intensity file, unreadable data line", lines);
            break;
        }
        y.insert(y.end(), values.begin() + (with_angle && !values.empty() ? 1 : 0), values.end());
        if (int(y.size()) > Max_Pattern_Points) return Fail(Instr, lines);
    } while (lines.Get(raw));
    if (y.empty()) return Fail(" Error in Intensity file, Number of points negative or zero!", lines);
    if (announced > 0 && int(y.size()) != announced)
        return Fail(" Error on Socabim UXD Intensity file, _STEPCOUNT is " + std::to_string(announced) +
                    " but the scan holds " + std::to_string(y.size()) + " counts (" + lines.File() + ", line " +
                    std::to_string(count_line) + ")");
    Store_Points(pat, y);
    pat.x_max = pat.x_min + float(pat.npts - 1) * pat.step;
    Constant_Grid(pat);
    // Without a step time a count rate is taken as counts of one second.
    const float t = step_time > 0 ? step_time : 1.0f;
    for (int i = 0; i < pat.npts; ++i)
        pat.sigma[i] = layout == Layout::counts ? pat.y[i] : std::fabs(pat.y[i]) / t;
    Y_Range(pat);
}

}  // namespace LTCX_Diffraction_Patterns
