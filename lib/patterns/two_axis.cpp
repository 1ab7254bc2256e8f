// Neutron two-axis formats: counts with monitors (read and written), cell
// counts of banked detectors, and the three-line header.
#include <cmath>

#include "math/fixed_format.hpp"
#include "patterns/count_floors.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

namespace {

// Reads three two-axis layouts into a Diffraction_Pattern and writes one of them back as text.
// Each reader moves a Data_Lines cursor through header and counts, setting header fields as it
// goes, and hands the counts to Store_Points only after Nothing_More has accepted the end of the
// data, so a refused file can leave header fields set without its points. The sigma array then
// receives variances, not deviations. The writer lays out its lines in the order that
// Read_Pattern_INSTRM5 expects.
constexpr std::string_view Instr = Instr_Mess, Instr2 = Instr2_Mess, No_Points = No_Points_Mess;

// `n` values of one free list, read before the record is made; its last
// line holds no more (a value there is one the count does not hold), and a
// line with a decimal comma does not read.
bool Read_Values(Data_Lines& lines, int n, std::vector<float>& v) {
    v.clear();
    // The reserve is capped at 1048576 values, so a large announced count takes more memory only
    // as its values are really read.
    v.reserve(std::size_t(std::min(n, 1 << 20)));
    lines.New_Read();
    lines.Refuse_Decimal_Commas(true);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        float value = 0;
        ok = lines.Next(value) == Status::ok;
        v.push_back(value);
    }
    // The loop ends through `ok` and not by a return, so a failed read also gets here and the
    // cursor does not go on refusing decimal commas.
    lines.Refuse_Decimal_Commas(false);
    return ok && lines.Line_Done();
}

}  // namespace

void Read_Pattern_INSTRM5(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    constexpr std::string_view Bad = " Error in Intensity file, check your instr parameter! ";
    Init_Err_Patterns();
    Data_Lines lines(in, std::string(file));
    std::string line;
    if (!lines.Get(line)) return Fail(Bad, lines);
    pat.title = Cut(line, Pattern_Title_Length);
    if (!lines.Skip() || !lines.Skip()) return Fail(Bad, lines);
    // The first line that does not start with ! must be read to be recognised; Back then returns
    // it so that Read_List finds the point count on it.
    do {
        if (!lines.Get(line)) return Fail(Bad, lines);
    } while (Starts(Left_Justified(line), "!"));
    lines.Back();
    int npts = 0, flag = 0;
    float t_sample = 0, t_set = 0, m = 0, n = 0;
    if (lines.Read_List(npts, t_sample, t_set, flag, m, n) != Status::ok) return Fail(Bad, lines);
    pat.temp_sample = t_sample, pat.temp_setpoint = t_set, pat.monitor = m;
    if (npts < 1 || npts > Max_Pattern_Points) return Fail(No_Points, lines);
    float x_min = 0, step = 0, x_max = 0;
    if (lines.Read_List(x_min, step, x_max) != Status::ok) return Fail(Bad, lines);
    pat.x_min = x_min, pat.step = step, pat.x_max = x_max;
    if (!(step > 0)) return Fail(" Error in Intensity file, the step is not above 0", lines);
    std::vector<float> y, s;
    if (!Read_Values(lines, npts, y)) return Fail(Bad, lines);
    if (flag != 0 && !Read_Values(lines, npts, s)) return Fail(Bad, lines);
    if (!Nothing_More(lines, npts)) return;
    Store_Points(pat, y);
    // Counts scaled by m / n have the variance y * m / n: with m = 2000 and n = 1000, 100 counts
    // stored as 200 get 2 * 200 = 400, which is 100 times 2 squared. When either value is 1 or
    // less the factor stays 1 and the variance is the count itself.
    const float factor = m > 1 && n > 1 ? m / n : 1.0f;
    for (int i = 0; i < npts; ++i) {
        if (flag != 0) {
            const float v = s[std::size_t(i)] * s[std::size_t(i)];
            pat.sigma[i] = v > 0.0f ? v : 1.0f;   // a deviation of any size is kept
        } else {
            pat.sigma[i] = factor * pat.y[i];
        }
    }
    Constant_Grid(pat);
    Y_Range(pat);
}

// The title joins the second and third lines, the conditions stand in fixed columns of the fourth
// and the point count in the first four columns of the fifth. Columns count from 1, so x_min is in
// columns 24 to 31.
void Read_Pattern_CellCounts(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    Init_Err_Patterns();
    Data_Lines lines(in, std::string(file));
    std::string l1, l2, l3;
    if (!lines.Get(l1) || !lines.Get(l2) || !lines.Get(l3)) return Fail(Instr2, lines);
    pat.title = Cut(std::string(LTCX_Text::Trimmed(l2)) + " " + std::string(LTCX_Text::Trimmed(l3)),
                    Pattern_Title_Length);
    std::string line;
    float monitor = 0, x_min = 0, step = 0, t_set = 0, t_sample = 0;
    if (!lines.Get(line) || !Fixed_Real(line, 1, 13, 0, monitor) || !Fixed_Real(line, 24, 8, 3, x_min) ||
        !Fixed_Real(line, 77, 9, 3, step) || !Fixed_Real(line, 86, 9, 3, t_set) ||
        !Fixed_Real(line, 104, 9, 3, t_sample))
        return Fail(Instr, lines);
    int npts = 0;
    if (!lines.Get(line) || !Fixed_Int(line, 1, 4, npts)) return Fail(Instr, lines);
    pat.monitor = monitor, pat.x_min = x_min, pat.step = step;
    pat.temp_setpoint = t_set, pat.temp_sample = t_sample;
    if (!(step > 0)) {
        lines.Back();
        return Fail(" Error in Intensity file, the step is not above 0", lines);
    }
    if (npts <= 0) return Fail(No_Points, lines);
    std::vector<float> y;
    std::vector<int> cells;
    const bool ok = Read_Count_Groups(lines, npts, 10, y, cells);
    if (!ok) return Fail(Instr2, lines);
    if (!lines.Skip()) return Fail(Instr, lines);  // the set number
    if (!Nothing_More(lines, npts)) return;
    Store_Points(pat, y);
    // The end of the range is derived, not read: x_min 10, step 0.1 and 101 points give 10 + 100 *
    // 0.1 = 20.
    pat.x_max = pat.x_min + float(npts - 1) * pat.step;
    // The variance is the count divided by its number of cells, as for a mean over them: 400 over
    // 4 cells gives 100. A point with no cell divides by 1 instead of 0.
    for (int i = 0; i < npts; ++i)
        pat.sigma[i] = std::fabs(pat.y[i]) / float(std::max(cells[std::size_t(i)], 1));
    Constant_Grid(pat);
    Y_Range(pat);
}

void Read_Pattern_ThreeLineHeader(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    Init_Err_Patterns();
    Data_Lines lines(in, std::string(file));
    std::string line;
    if (!lines.Get(line))
        return Fail(" Error in Intensity file (first line), check your instr parameter!", lines);
    pat.title = Cut(line, Pattern_Title_Length);
    Clear_Conditions(pat);
    if (!lines.Skip())
        return Fail(" Error in Intensity file (second line), check your instr parameter!", lines);
    float x_min = 0, step = 0, x_max = 0;
    if (!lines.Get(line) || !LTCX_Lines::Text_List(line).Read(x_min, step, x_max))
        return Fail(" Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!",
                    lines);
    pat.x_min = x_min, pat.step = step, pat.x_max = x_max;
    const int npts = Range_Count(x_min, step, x_max, 1.005f);
    // From here on a block has at least 20 values, so its first line holds ten fields, which the
    // test for deviations below relies on.
    if (npts < 20) return Fail(" Number of points too low! check your instr parameter!", lines);

    // Ten fields of 8 columns a line. The file ending before all the
    // intensities, or a line cut before its last field, is refused: zeros
    // in their place would pass for counts.
    auto read_block = [&](std::vector<float>& v) {
        v.assign(0, 0.0f);
        while (int(v.size()) < npts) {
            if (!lines.Get(line)) return false;
            int g = 0;
            for (; g < 10 && int(v.size()) < npts; ++g) {
                float value = 0;
                if (!Fixed_Real(line, 1 + 8 * g, 8, 0, value)) return false;
                v.push_back(value);
            }
            // With 25 points the third line stops at g = 5, so it is checked at column 40. Ends_At
            // is asked only for the last line of a block.
            if (!Reaches(line, 8 * g) || (int(v.size()) == npts && !Ends_At(line, 8 * g))) return false;
        }
        return true;
    };
    std::vector<float> y, s;
    if (!read_block(y))
        return Fail(" Error in Intensity file (intensities), check your instr parameter!", lines);
    // Standard deviations follow when the next line reads as ten of them
    // (a blank line does not count as one).
    bool have_sigmas = false;
    if (lines.Get(line)) {
        have_sigmas = LTCX_Text::Len_Trim(line) > 0;
        for (int g = 0; g < 10 && have_sigmas; ++g) {
            float value = 0;
            have_sigmas = Fixed_Real(line, 1 + 8 * g, 8, 0, value);
        }
        // The line was only looked at. It goes back so that read_block takes it as the first line
        // of deviations, or Nothing_More judges it as what follows the counts.
        lines.Back();
    }
    if (have_sigmas && !read_block(s))
        return Fail(" Error in Intensity file (sigmas), check your instr parameter!", lines);
    if (!Nothing_More(lines, npts)) return;
    Store_Points(pat, y);
    for (int i = 0; i < npts; ++i)
        pat.sigma[i] = have_sigmas ? s[std::size_t(i)] * s[std::size_t(i)] : std::fabs(pat.y[i]);
    Constant_Grid(pat);
    Y_Range(pat);
}

void Write_Pattern_INSTRM5(std::string_view filename, const Diffraction_Pattern& pat,
                           std::span<const bool> excluded, std::optional<float> xmin,
                           std::optional<float> xmax, bool variances) {
    using namespace LTCX_Format;
    Write_Pattern_File(
        filename, pat, xmin, xmax, [&](std::string& t, int i1, int i2, const std::string& name) {
            const std::vector<float> y = Replaced_Intensities(pat, excluded, i1, i2);
            // Excluded points stay in this count: x is not written point by point, so leaving one
            // out would shift all later counts by a step on reading.
            const int n = i2 - i1 + 1;
            t = LTCX_Text::Trimmed(pat.title);
            t += '\n';
            t += LTCX_Text::Trimmed(pat.kind);
            t += ' ';
            t += LTCX_Text::Trimmed(pat.scattering_variable);
            t += ", Wavelength (angstroms): ";
            Put_F(t, pat.conversion[0], 10, 5);
            t += "\n! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor\n";
            const std::size_t header = t.size();
            Put_I(t, n, 6);
            t += ' ';
            Put_F(t, pat.temp_sample, 10, 3);
            Put_F(t, pat.temp_setpoint, 10, 3);
            // Read_Pattern_INSTRM5 takes a flag other than 0 to mean that a second block follows,
            // so this must agree with the `variances` branch below.
            Put_I(t, variances ? 1 : 0, 5);
            Put_F(t, pat.norm_monitor, 18, 1);
            Put_F(t, pat.monitor, 18, 1);
            if (!Point_Fits(t, header, 0, name)) return false;
            t += '\n';
            Put_F(t, pat.x[i1], 12, 5);
            Put_F(t, pat.step, 12, 5);
            Put_F(t, pat.x[i2], 12, 5);
            t += '\n';
            auto block = [&](auto value) {
                for (int i = i1, k = 0; i <= i2; ++i) {
                    // Counts of any size keep a blank before them.
                    const std::size_t at = t.size();
                    Put_F_Wide(t, value(i), 14, 2);
                    if (!Point_Fits(t, at, i + 1, name)) return false;
                    // A line ends after 8 values and after the last point, so 20 points give lines
                    // of 8, 8 and 4, and a second block starts on its own line.
                    if (++k == 8 || i == i2) t += '\n', k = 0;
                }
                return true;
            };
            if (!block([&](int i) { return double(y[std::size_t(i)]); })) return false;
            if (variances) {
                // Without a sigma value for every point the block is written as zeros, which the
                // reader turns into variances of 1.
                const bool have_sigma = pat.sigma.size() >= std::size_t(pat.npts);
                return block([&](int i) {
                    const double s = have_sigma ? pat.sigma[std::size_t(i)] : 0.0;
                    // The block holds deviations: a variance of 400 is written as 20.00 and
                    // squared again on reading.
                    return pat.sigma_is_variance ? std::sqrt(std::fabs(s)) : s;
                });
            }
            return true;
        });
}

}  // namespace LTCX_Diffraction_Patterns
