// The fit shown as patterns, each also saved as a two-column file in the
// working folder: the observed points, each peak alone, the calculated
// curve, the difference and the peak positions.
#include <algorithm>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// Both lists have the same length: Save reads y up to the size of x.
struct Curve {
    std::vector<float> x, y;
};

// One saved curve: the title line, its comment line (none when empty) and
// the points; false with a message when it could not be written.
bool Save(Session& s, const std::string& title, const std::filesystem::path& path, const std::string& comment,
          const Curve& c) {
    LTCX_Files::Output_File out(path);
    if (out) {
        std::ostream& o = out.Stream();
        o << "! TITLE: " << title << '\n';
        if (!comment.empty()) o << comment << '\n';
        for (std::size_t i = 0; i < c.x.size(); ++i) o << "  " << Fmt_F(c.x[i], 12, 5) << "  " << Fmt_F(c.y[i], 12, 5) << '\n';
    }
    // The file counts as written only after Commit; one that did not open skips it and ends in the
    // same message.
    if (out && out.Commit()) return true;
    Box(s, "! Error writing the " + path.string() + " file: " + out.Error() + " !", "Spectrel message: ");
    return false;
}

// Pattern p takes the curve, its title, file name and plot record.
void Put(Session& s, int p, Curve c, const std::string& title, const std::string& file, Pattern_Features f) {
    Spectrel_Params& st = s.st;
    const std::size_t k = std::size_t(p - 1);
    // Patterns count from 1 and slots from 0. The three lists grow when slot k is missing, and the
    // entries already there are kept.
    if (st.trace_pattern.size() <= k) st.trace_pattern.resize(k + 1, false);
    if (st.data_file.size() <= k) st.data_file.resize(k + 1);
    if (st.pattern.size() <= k) st.pattern.resize(k + 1);
    Set_Slot(s, p, std::move(c.x), std::move(c.y));
    st.trace_pattern[k] = true;
    st.data_file[k].title = title;
    st.data_file[k].file_name = file;
    // The pen width in place is carried into the new record before that record overwrites it.
    f.pen_width = st.pattern[k].pen_width;
    st.pattern[k] = f;
}

// The points of a fit: the abscissae, the observed and the calculated
// values (as many of each).
struct Fitted_Points {
    std::span<const float> x, yobs, ycalc;
};

// The calculated curve, the difference and the peak positions (flag 0).
bool Common_Curves(Session& s, const std::string& title, int& p, const Fitted_Points& fit,
                   const std::vector<float>& positions, float lo, float hi, int picked) {
    const std::span<const float> x = fit.x, yobs = fit.yobs, ycalc = fit.ycalc;
    Spectrel_Params& st = s.st;
    const std::filesystem::path dir = LTCX_Files::To_Path(st.working_directory);
    const float range = hi - lo;
    const std::size_t n = x.size();
    Curve cal{{x.begin(), x.end()}, {ycalc.begin(), ycalc.begin() + std::ptrdiff_t(n)}};
    Curve diff{cal.x, std::vector<float>(n)};
    // The difference is drawn below the data, about lo - 0.2 * range. With lo = 100 and hi = 1100,
    // a point where both values agree lies at -100 and the peak marks at 0. The saved file holds
    // the shifted values.
    for (std::size_t i = 0; i < n; ++i) diff.y[i] = yobs[i] - ycalc[i] + lo - 0.2f * range;
    Curve ticks{positions, std::vector<float>(positions.size(), lo - 0.1f * range)};
    // The count is that of the model's peaks, while positions holds those inside the range, so it
    // can exceed the number of marks.
    const std::string count = Fmt_I(picked, 2) + (picked > 1 ? " peaks" : " peak");
    // The three files are written before a curve is moved into its pattern, since moving empties
    // it; the first failure ends the plot.
    if (!Save(s, title, dir / "spx_fit.cal", "! Calculated profile with " + count, cal) ||
        !Save(s, title, dir / "obs_calc.xy", "! Yobs - Ycalc ", diff) ||
        !Save(s, title, dir / "peaks.xy", "! peaks position", ticks))
        return false;
    // p rises with each curve shown, which gives the caller the number of the last one: from p = 1
    // the three become patterns 2, 3 and 4. A curve that would land on Max_Patterns is not shown,
    // though its file is written.
    if (p + 1 != st.Max_Patterns) Put(s, ++p, std::move(cal), "spx_fit.cal", "spx_fit.cal", {0, 1, 0.0f, 1, 0});
    if (p + 1 != st.Max_Patterns) Put(s, ++p, std::move(diff), "Yobs-Ycalc", "obs_calc.xy", {16711680, 1, 0.0f, 1, 0});
    if (p + 1 != st.Max_Patterns) {
        Put(s, ++p, std::move(ticks), "peaks positions", "peaks.xy", {32768, 8, 2.5f, 0, 0});
        s.fitter.peaks_pattern = p;
    }
    return true;
}

// Pattern 1: the observed points, saved as spx_fit.dom; the intensity range.
bool Observed(Session& s, std::string& title, std::span<const float> x, std::span<const float> yobs, float& lo,
              float& hi) {
    Spectrel_Params& st = s.st;
    // Read before Put renames pattern 1 to "Yobs", because the files of all the curves carry this
    // title.
    title = st.data_file.empty() ? std::string() : st.data_file[0].title;
    st.current_pattern = 1;
    Curve obs{{x.begin(), x.end()}, {yobs.begin(), yobs.begin() + std::ptrdiff_t(x.size())}};
    lo = 1.0e9f, hi = -1.0e9f;
    for (float v : obs.y) lo = std::min(lo, v), hi = std::max(hi, v);
    st.data_ymin = lo, st.data_ymax = hi;
    if (!Save(s, title, LTCX_Files::To_Path(st.working_directory) / "spx_fit.dom", "", obs)) return false;
    Put(s, 1, std::move(obs), "Yobs", st.data_file.empty() ? std::string() : st.data_file[0].file_name,
        {255, 4, 1.5f, 0, 0});
    return true;
}

}  // namespace

bool cwl_fit_final_plot(Session& s, std::span<const float> x, std::span<const float> yobs,
                        std::span<const float> ycalc, std::span<const float> yprofiles, int flag) {
    Spectrel_Params& st = s.st;
    const Cw_Diffraction_Pv& m = s.fitter.cw;
    // The shortest list sets the length, so that the copies made from these views stay within each
    // of them.
    const std::size_t n = std::min({x.size(), yobs.size(), ycalc.size()});
    x = x.first(n), yobs = yobs.first(n), ycalc = ycalc.first(n);
    float lo = 0, hi = 0;
    std::string title;
    if (!Observed(s, title, x, yobs, lo, hi)) return false;
    int p = 1;
    const int picked = m.nb_peaks;
    std::vector<float> positions;
    // Each peak has four values after the globals and the background heights, its position first:
    // with 2 background points the third peak (k = 2) starts at Cw_Globals + 10.
    auto position = [&m](int k) { return m.vs.pv[std::size_t(Cw_Globals + m.nb_bg + 4 * k)]; };
    for (int k = 0; k < picked; ++k)
        if (position(k) > m.Ang_init && position(k) < m.Ang_fin) positions.push_back(position(k));
    // Separate curves need room for the observed points, each peak and the three common curves: 5
    // peaks fill up to 9 patterns, so Max_Patterns must be at least 10.
    if (picked > 1 && picked + 4 < st.Max_Patterns) {
        // Only the peak files of the previous fit plot are replaced.
        for (const std::string& f : s.fitter.peak_files) {
            // With an error code, a file that cannot be removed does not throw and the plot goes
            // on.
            std::error_code ec;
            std::filesystem::remove(f, ec);
        }
        s.fitter.peak_files.clear();
        const std::filesystem::path dir = LTCX_Files::To_Path(st.working_directory);
        for (int k = 0; k < picked && p + 1 != st.Max_Patterns; ++k) {
            if (!(position(k) > m.Ang_init && position(k) < m.Ang_fin)) continue;
            // yprofiles holds n values for each peak in turn, those outside the range included:
            // with n = 100, k = 2 takes values 200 to 299. The fit leaves it empty above 15 peaks,
            // and then no peak is drawn alone.
            if (yprofiles.size() < std::size_t(k + 1) * n) break;
            const std::filesystem::path file = dir / ("peak_" + std::to_string(k + 1) + ".xy");
            Curve c{{x.begin(), x.end()},
                    {yprofiles.begin() + std::ptrdiff_t(std::size_t(k) * n),
                     yprofiles.begin() + std::ptrdiff_t(std::size_t(k + 1) * n)}};
            if (!Save(s, title, file, "! Peak: " + Fmt_I(k + 1, 2), c)) return false;
            s.fitter.peak_files.push_back(file.string());
            // Index p is the slot of the next pattern, as p counts from 1; the colour it already
            // has is kept.
            const int colour = st.pattern.size() > std::size_t(p) ? st.pattern[std::size_t(p)].color : 0;
            Put(s, ++p, std::move(c), file.string(), file.string(), {colour, 1, 0.0f, 1, 0});
        }
    }
    if (flag == 0 && !Common_Curves(s, title, p, {x, yobs, ycalc}, positions, lo, hi, picked)) return false;
    // Set last, once the curves are in place, to the number of the last one filled.
    st.nb_patterns = p;
    return true;
}

bool tof_fit_final_plot(Session& s, std::span<const float> x, std::span<const float> yobs,
                        std::span<const float> ycalc, int flag) {
    const Tof_Diffraction& m = s.fitter.tof;
    const std::size_t n = std::min({x.size(), yobs.size(), ycalc.size()});
    x = x.first(n), yobs = yobs.first(n), ycalc = ycalc.first(n);
    float lo = 0, hi = 0;
    std::string title;
    if (!Observed(s, title, x, yobs, lo, hi)) return false;
    int p = 1;
    std::vector<float> positions;
    for (int k = 0; k < m.nb_peaks; ++k) {
        // A time-of-flight peak has six values, its position first; only positions strictly inside
        // the fitted range get a mark.
        const float t = m.vs.pv[std::size_t(Tof_Globals + m.nb_bg + 6 * k)];
        if (t > m.TOF_init && t < m.TOF_fin) positions.push_back(t);
    }
    // Without curves of single peaks, the common ones follow directly on pattern 1; another flag
    // leaves the observed points alone.
    if (flag == 0 && !Common_Curves(s, title, p, {x, yobs, ycalc}, positions, lo, hi, m.nb_peaks)) return false;
    s.st.nb_patterns = p;
    return true;
}

}  // namespace Spectrel
