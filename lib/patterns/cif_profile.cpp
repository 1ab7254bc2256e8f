// A powder profile of a CIF file: the loop of x, observed, calculated and
// background intensities that refinement programs write.
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "patterns/count_floors.hpp"
#include "math/string_numbers.hpp"
#include "patterns/pattern_support.hpp"

namespace LTCX_Diffraction_Patterns {

using namespace Detail;

void Read_Pattern_CIF(std::istream& in, Diffraction_Pattern& pat, std::string_view file) {
    Init_Err_Patterns();
    Data_Lines lines(in, std::string(file));
    std::vector<std::string> text;
    for (std::string line; lines.Get(line);) {
        // Tabs part CIF values as blanks do.
        std::replace(line.begin(), line.end(), '\t', ' ');
        if (line.size() > 120) line.resize(120);
        text.push_back(std::move(line));
    }
    auto fail_at = [&](std::string_view message, int line) {
        Fail(std::string(message) + " (" + std::string(file) + ", line " + std::to_string(line) + ")");
    };
    if (text.size() <= 9)
        return Fail(" Number of lines too small to hold a diffraction pattern, check your CIF file!", lines);
    int block = -1, probe = -1, points = -1, loop = -1;
    for (int i = 0; i < int(text.size()); ++i) {
        const std::string& l = text[std::size_t(i)];
        if (l.find("_pd_block_id") != std::string::npos) block = i;
        if (l.find("_diffrn_radiation_probe") != std::string::npos) probe = i;
        if (l.find("_pd_proc_number_of_points") != std::string::npos) points = i;
        if (loop < 0 && l.find("loop_") != std::string::npos) loop = i;
    }
    if (points < 0)
        return Fail(" No line with the number of points in the pattern, check your CIF file!", lines);
    int npts = 0;
    const std::string& pl = text[std::size_t(points)];
    if (!LTCX_Lines::Text_List(pl.size() > 26 ? std::string_view(pl).substr(26) : "").Read(npts) ||
        npts <= 0 || npts > Max_Pattern_Points)
        return fail_at(" Error reading the number of points in the pattern, check your CIF file!",
                       points + 1);
    Allocate_Diffraction_Pattern(pat, npts);
    if (block >= 0) {
        const std::string& l = text[std::size_t(block)];
        pat.title = Cut(l.size() > 12 ? std::string_view(l).substr(12) : "", Pattern_Title_Length);
    }
    if (probe >= 0) {
        const std::string& l = text[std::size_t(probe)];
        pat.kind = Cut(Left_Justified(l.size() > 23 ? std::string_view(l).substr(23) : ""), 20);
    }
    pat.temp_sample = pat.temp_setpoint = 0;
    pat.scale = 1.0f;
    pat.monitor = 0;

    // The tag lines of the first loop (at most ten), each one column; the
    // data start after the blank line that ends them, or after the last tag.
    int cx = 0, cy = 0, cc = 0, cb = 0, data = int(text.size());
    if (loop >= 0) {
        int column = 0;
        data = loop + 1;
        for (int i = loop + 1; i <= loop + 10 && i < int(text.size()); ++i) {
            const std::string_view l = text[std::size_t(i)];
            if (LTCX_Text::Len_Trim(l) == 0) {
                data = i + 1;
                break;
            }
            if (!Starts(Left_Justified(l), "_")) break;
            ++column;
            data = i + 1;
            if (l.find("_pd_proc_2theta_corrected") != std::string::npos) {
                cx = column;
                pat.scattering_variable = "2theta";
                pat.x_legend = "2theta(degrees)";
            } else if (l.find("_pd_proc_d_spacing") != std::string::npos) {
                cx = column;
                pat.scattering_variable = "d-spacing";
                pat.x_legend = "d-spacing(Angstroms)";
                pat.kind = "Neutrons (TOF)";
            } else if (l.find("_pd_proc_intensity_total") != std::string::npos) {
                cy = column;
            } else if (l.find("_pd_calc_intensity_total") != std::string::npos) {
                cc = column;
            } else if (l.find("_pd_proc_intensity_bkg_calc") != std::string::npos) {
                cb = column;
            }
        }
    }
    if (cx == 0 || cy == 0 || cx > 6 || cy > 6)
        return fail_at(" Error: experimental data are lacking, check your CIF file!", loop + 1);

    // The columns the loop names (its tags up to the data).
    int named = 0;
    for (int t = loop + 1; t < data; ++t) named += Starts(Left_Justified(text[std::size_t(t)]), "_");
    double chi2 = 0;
    int k = 0, i = data;
    for (; i < int(text.size()) && k < npts; ++i) {
        float value[6], sd[6];
        int n = 0;
        // Blank lines part values in a CIF loop as blanks do.
        if (LTCX_Text::Len_Trim(text[std::size_t(i)]) == 0) continue;
        LTCX_String_Utilities::GetNum_Std(text[std::size_t(i)], value, sd, n);
        if (n < 2) break;
        if (LTCX_Lines::Decimal_Comma(text[std::size_t(i)]))
            return fail_at(" Error reading a point of the profile (a decimal comma), check your CIF file!", i + 1);
        if (LTCX_String_Utilities::ERR_String && n < 6)
            return fail_at(" Error reading a point of the profile, check your CIF file!", i + 1);
        // Every column named must be on the line: a short line would give
        // zeros for the missing ones.
        if (n < std::max({cx, cy, cc, cb}))
            return fail_at(" Error: a point of the profile has fewer values than its loop names", i + 1);
        // And no more than it names.
        if (named <= 6 && n > named)
            return fail_at(" Error: a point of the profile has more values than its loop names", i + 1);
        if (k > 0 && !(value[cx - 1] > pat.x[k - 1]))
            return fail_at(" Error: the x values of the profile do not increase", i + 1);
        pat.x[k] = value[cx - 1];
        pat.y[k] = value[cy - 1];
        pat.sigma[k] = sd[cy - 1];
        if (cc > 0 && cc <= 6) pat.ycalc[k] = value[cc - 1];
        if (cb > 0 && cb <= 6) pat.bgr[k] = value[cb - 1];
        // A deviation of any size weighs its point (a part of it in any unit).
        if (pat.sigma[k] > 0.0f) {
            const double r = (double(pat.y[k]) - pat.ycalc[k]) / pat.sigma[k];
            chi2 += r * r;
        }
        ++k;
    }
    // The file promised npts points: one that ends the list early (a
    // damaged line, or a file cut short) would leave zeros in the pattern.
    if (k < npts)
        return fail_at(" Error: the profile holds " + std::to_string(k) + " of the " + std::to_string(npts) +
                           " points of _pd_proc_number_of_points, check your CIF file!",
                       std::min(i + 1, int(text.size())));
    // Nothing more of the loop: a point after the npts is one the count does
    // not hold.
    while (i < int(text.size()) && LTCX_Text::Len_Trim(text[std::size_t(i)]) == 0) ++i;
    if (i < int(text.size())) {
        float value[6], sd[6];
        int n = 0;
        LTCX_String_Utilities::GetNum_Std(text[std::size_t(i)], value, sd, n);
        if (n >= 2)
            return fail_at(" Error: more points than the " + std::to_string(npts) +
                               " of _pd_proc_number_of_points, check your CIF file!",
                           i + 1);
    }
    // Standard deviations, as the file gives them.
    pat.sigma_is_variance = false;
    pat.title = Cut(pat.title + " " + "  Chi2(free) = " + LTCX_Format::Fmt_G(chi2 / npts, 12, 4),
                    Pattern_Title_Length);
    pat.has_y = pat.has_ycalc = pat.has_bgr = true;
    pat.x_min = pat.x[0];
    pat.x_max = pat.x[npts - 1];
    pat.step = npts > 1 ? (pat.x_max - pat.x_min) / float(npts - 1) : 0.0f;
    Y_Range(pat);
}

}  // namespace LTCX_Diffraction_Patterns
