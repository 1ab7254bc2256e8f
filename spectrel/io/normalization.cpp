// Multiscan data (UXD ranges, XRDML scans) turned into one pattern: every
// intensity scaled to the mean counting time per point, the scans merged
// by angle (points at one angle averaged), written beside the data file as
// an X Y sigma file and loaded in place of the scans.
#include <cmath>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/sorting.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// The folder is kept and only the last extension goes: data/run.a.uxd gives
// data/run.a_INSTRM10.dat.
std::filesystem::path Normalized_File(std::string_view data_file) {
    const std::filesystem::path p = LTCX_Files::To_Path(LTCX_Text::Stripped(data_file));
    return p.parent_path() / (p.stem().string() + "_INSTRM10.dat");
}

// Works in two passes over the scans. The first checks the counting times and sums points and
// seconds, which gives the common time m; the second multiplies each scan by m over its own time.
// The scans are given up only after the output file is committed, so an earlier return leaves them
// in place.
void constant_time_normalization(Session& s, std::string_view arg) {
    Spectrel_Params& st = s.st;
    const std::string caption = "Spectrel message: constant time normalization";
    const int f = st.format_number;
    if (f != 56 && f != 58) return Box(s, "This routine is adapted for multiscans data files !", caption);
    const int scans = st.nb_patterns;
    // Scans are numbered from 1 while the vectors start at 0. A scan beyond the end of a vector
    // counts as 0 points or 0 seconds instead of being read out of range.
    auto count = [&](int p) { return p <= int(st.nombre_de_points.size()) ? st.nombre_de_points[std::size_t(p - 1)] : 0; };
    auto time_of = [&](int p) { return p <= int(st.Moniteur.size()) ? double(st.Moniteur[std::size_t(p - 1)]) : 0.0; };
    long total_points = 0;
    double total_time = 0;
    for (int p = 1; p <= scans; ++p) {
        // A scan without counting time cannot be scaled to any other.
        if (!(time_of(p) >= st.eps))
            return Box(s, "! Scan #" + std::to_string(p) + " has no counting time: the scans are not normalised !",
                       caption);
        total_points += count(p);
        // The seconds are weighted by the points of the scan. With 100 points at 1 s and 100
        // points at 3 s the sum is 400 s over 200 points, so m below is 2 s.
        total_time += time_of(p) * count(p);
    }
    // Keeps the division by total_points below from meeting zero.
    if (scans < 1 || total_points < 1) return Box(s, "! No scan loaded !", caption);

    if (s.menus.normalization_window != LTCX_UI::No_Window) s.kit.Close_Child_Window(s.menus.normalization_window);
    const LTCX_UI::Pixel_Size screen = s.kit.Screen_Size();
    LTCX_UI::Child_Window_Spec spec{f == 56 ? " Constant time normalization of UXD data:  "
                                            : " Constant time normalization of XRDML data:  ",
                                    int(0.6 * screen.width), int(0.35 * screen.height), int(0.2 * screen.width),
                                    int(0.05 * screen.height)};
    const LTCX_UI::Window_Id w = s.menus.normalization_window = s.kit.Open_Child_Window(spec);
    s.kit.Open_Text_Pane(w);

    const std::filesystem::path out_path = Normalized_File(st.file_name);
    const std::string b = LTCX_Files::To_Path(LTCX_Text::Stripped(st.file_name)).stem().string();
    LTCX_Files::Output_File out(out_path);
    if (!out) return Box(s, "! " + out.Error() + " !", caption);
    std::ostream& o = out.Stream();
    o << "! file created from: " << b << (f == 56 ? ".uxd" : ".xrdml") << "\n! \n";
    o << "! DATE:              " << LTCX_Text::Trimmed(st.date_measured) << '\n';
    o << "! SAMPLE:            " << LTCX_Text::Trimmed(st.main_title) << '\n';
    o << "! DIFFRACTOMETER:    " << (st.diffractometer.empty() ? std::string_view() : LTCX_Text::Trimmed(st.diffractometer[0]))
      << '\n';
    o << "! WAVE (A):          " << "  " << Fmt_F(st.default_wavelength, 10, 5) << "  "
      << Fmt_F(st.default_wavelength2, 10, 5) << "  " << Fmt_F(st.default_intensity_ratio, 10, 5) << "\n! \n";
    o << "!   Scan number       2Theta_min       2Theta_max             Step        time(sec)    npts      total_time "
         "(min)\n";
    s.kit.Append_Line(w, " ");
    s.kit.Append_Line(w, "   Scan number       2Theta_min       2Theta_max             Step        time(sec)     npts"
                         "      total_time (min)");
    s.kit.Append_Line(w, " ");
    // A range or step that was not stored is printed as 0, so a short vector does not stop the
    // table.
    auto entry = [](const std::vector<float>& v, int p) { return p <= int(v.size()) ? double(v[std::size_t(p - 1)]) : 0.0; };
    for (int p = 1; p <= scans; ++p) {
        const std::string rest = Fmt_I(p, 3) + "     " + "  " + Fmt_F(entry(st.Xmin_of, p), 15, 5) + "  " +
                                 Fmt_F(entry(st.Xmax_of, p), 15, 5) + "  " + Fmt_F(entry(st.step_size, p), 15, 5) + "  " +
                                 Fmt_F(time_of(p), 15, 5) + Fmt_I(count(p), 8) + "          " +
                                 LTCX_Format::Fmt_F_Wide(time_of(p) * count(p) / 60.0, 8, 0);
        o << "!     #" << rest << '\n';
        s.kit.Append_Line(w, "      #" + rest);
    }
    // A mean per point, not per scan: a long scan pulls it towards its own counting time.
    const double m = total_time / double(total_points);
    const std::string l11 = " data are normalised to a constant acquisition time: " + LTCX_Format::Fmt_F_Figures(m, 15, 5) + " sec.";
    const std::string l12 = " total number of points     : " + Fmt_I(total_points, 8);
    const std::string l13 = " total counting time (hours): " + LTCX_Format::Fmt_F_Wide(total_time / 3600.0, 8, 1);
    o << "!\n!" << l11 << "\n!" << l12 << "\n!" << l13 << "\n!\n!" << std::string(120, '-') << '\n';
    s.kit.Append_Line(w, " ");
    // The three texts begin with a blank that follows the "!" in the file; here it is cut and the
    // window's own indent used.
    for (const std::string& l : {l11, l12, l13}) s.kit.Append_Line(w, "  " + l.substr(1));

    // All points scaled, one after the other, then in order of X.
    std::vector<float> xs, ys, ss;
    xs.reserve(std::size_t(total_points)), ys.reserve(xs.capacity()), ss.reserve(xs.capacity());
    for (int p = 1; p <= scans; ++p) {
        // The check in the first loop keeps this divisor from falling below st.eps. With m = 2 s,
        // a scan counted for 3 s has k = 0.667: an intensity of 900 becomes 600, and its sigma of
        // 30 becomes 20.
        const double k = m / time_of(p);
        const auto& x = st.X_Of(p);
        const auto& y = st.Y_Of(p);
        // The stored arrays may be shorter than the declared count, so the shortest of the three
        // lengths bounds the loop.
        const std::size_t n = std::min({x.size(), y.size(), std::size_t(count(p))});
        for (std::size_t i = 0; i < n; ++i) {
            xs.push_back(x[i]);
            ys.push_back(float(y[i] * k));
            // The counting sigma of a negative (background-subtracted) value is that of its size.
            ss.push_back(float(std::sqrt(std::fabs(double(y[i]))) * k));
        }
    }
    const std::size_t n = xs.size();
    // Read back in free format: values of any size, small intensities and
    // sigmas with their figures.
    auto line = [&](double x, double y, double sg) {
        o << ' ' << LTCX_Format::Fmt_F_Figures_After(x, 15, 5) << ' ' << LTCX_Format::Fmt_F_Figures_After(y, 15, 5)
          << ' ' << LTCX_Format::Fmt_F_Figures_After(sg, 15, 5) << '\n';
    };
    // A single scan is written in its own order, without sorting or merging.
    if (scans < 2) {
        for (std::size_t i = 0; i < n; ++i) line(xs[i], ys[i], ss[i]);
    } else {
        // Sort_R leaves xs as it is and fills order with positions counted from 1, hence the - 1
        // at each use below.
        std::vector<int> order(n);
        LTCX_Math_General::Sort_R(xs, int(n), order);
        for (std::size_t i = 0; i < n;) {
            // Points i to j - 1 form one group. Each angle is compared with its neighbour in
            // sorted order, not with the first of the group. Floats from 16 upwards lie more than
            // 1e-6 apart, so there only identical angles merge.
            std::size_t j = i + 1;
            while (j < n && std::fabs(xs[std::size_t(order[j] - 1)] - xs[std::size_t(order[j - 1] - 1)]) < 1.0e-6f) ++j;
            double sy = 0, sg = 0;
            for (std::size_t k = i; k < j; ++k) sy += ys[std::size_t(order[k] - 1)], sg += ss[std::size_t(order[k] - 1)];
            const double g = double(j - i);
            // Intensity and sigma are both plain means over the group; a group of one point passes
            // through unchanged.
            line(xs[std::size_t(order[j > i + 1 ? j - 2 : i] - 1)], sy / g, sg / g);
            i = j;
        }
    }
    // Must succeed before the session is changed, since the new file is about to replace the
    // scans.
    if (!out.Commit()) return Box(s, "! " + out.Error() + " !", caption);

    const std::string_view a = LTCX_Text::Stripped(arg);
    // With an argument beginning with CMD the file is written, but the scans stay loaded and no
    // closing message appears.
    if (!a.empty() && a.starts_with("CMD")) return;
    Box(s, " >> The " + b + "_INSTRM10.dat file has been created.", "Spectrel message:");
    st.format_number = 1;
    // The reader below must find the new format, name and an empty pattern count, so these are set
    // before lecture_fichier is called.
    st.nb_patterns = 0, st.nb_plotted = 0;
    st.file_name = out_path.string();
    st.write_file_name = true;
    lecture_fichier(s);
    // Menus and drawing follow only a successful read.
    if (st.read_ok) {
        modification_menus(s);
        Call(s, "dessin");
    }
}

}  // namespace Spectrel
