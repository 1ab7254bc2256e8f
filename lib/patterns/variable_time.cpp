// Constant-step patterns with a counting time per point, normalised to the
// mean counting time.
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

// Reads a pattern in which each point has its own counting time and scales the counts to the mean
// time. Read_Pattern_VariableTime computes the point count from the range on the fifth line and
// sizes both arrays with it, because Read_Time_Count_Pairs writes into spans that must already
// hold `npts` values. The counts are stored only after Normalise_To_Mean_Time has accepted the
// times.
bool Read_Time_Count_Pairs(LTCX_Lines::Data_Lines& lines, int npts, std::span<float> times,
                           std::span<float> counts) {
    return Read_Groups(lines, npts, 5, 16, [&](std::string_view l, int g, int i) {
        // A pair takes 16 columns, 6 for the time and 10 for the count: for g = 1 they are columns
        // 17 to 22 and 23 to 32.
        return Fixed_Real(l, 1 + 16 * g, 6, 0, times[std::size_t(i)]) &&
               Fixed_Real(l, 7 + 16 * g, 10, 0, counts[std::size_t(i)]);
    });
}

// The first pass checks the times before any count changes, so a refusal leaves `counts` and
// `mean_time` untouched and gives the point counted from 1. Times 1 and 3 with counts 10 and 30
// have the mean 2, and both counts become 20.
bool Normalise_To_Mean_Time(std::span<const float> times, std::span<float> counts, float& mean_time,
                            int& bad_point) {
    double sum = 0;  // thousands of times added without losing the small ones
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (times[i] < 1.0e-6f) {
            bad_point = int(i) + 1;
            return false;
        }
        sum += times[i];
    }
    mean_time = times.empty() ? 0.0f : float(sum / double(times.size()));
    for (std::size_t i = 0; i < times.size(); ++i) counts[i] = mean_time * counts[i] / times[i];
    return true;
}

void Read_Pattern_VariableTime(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    constexpr std::string_view Instr2 = " Error in  Intensity file, check your instr parameter!";
    Init_Err_Patterns();
    Clear_Conditions(pat);
    Data_Lines lines(in, std::string(file));
    std::string l;
    if (!lines.Get(l)) return Fail(Instr2, lines);
    pat.title = Cut(l, Pattern_Title_Length);
    if (!lines.Skip() || !lines.Skip() || !lines.Skip()) return Fail(Instr2, lines);
    float x_min = 0, step = 0, x_max = 0;
    if (!lines.Get(l) || !LTCX_Lines::Text_List(l).Read(x_min, step, x_max)) return Fail(Instr2, lines);
    pat.x_min = x_min, pat.step = step, pat.x_max = x_max;
    const int npts = Range_Count(x_min, step, x_max, 1.5f);
    if (npts <= 0) return Fail(Instr2, lines);
    std::vector<float> t(static_cast<std::size_t>(npts)), y(static_cast<std::size_t>(npts));
    if (!Read_Time_Count_Pairs(lines, npts, t, y)) return Fail(Instr2, lines);
    if (!Nothing_More(lines, npts)) return;
    float mean = 0;
    int bad = 0;
    if (!Normalise_To_Mean_Time(t, y, mean, bad))
        return Fail(" Zero time in *.DAT  (" + std::string(file) + ", point " + std::to_string(bad) + ")");
    Store_Points(pat, y);
    for (int i = 0; i < npts; ++i) pat.sigma[i] = pat.y[i];
    Constant_Grid(pat);
    Y_Range(pat);
}

}  // namespace LTCX_Diffraction_Patterns
