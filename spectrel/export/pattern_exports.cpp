// One pattern exported as X Y lines or re-sampled onto an even step as an
// INSTRM 0 file of integer counts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/export_parts.hpp"
#include "spectrel/io/io.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "math/string_utilities.hpp"

namespace Spectrel {

namespace {

using namespace Export_Parts;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

// The options the X Y and INSTRM 0 dialogs leave for the next export.
struct Export_Options {
    // Sets the first state of the sigma choice in the X Y dialog and keeps it for the next one.
    // Command mode leaves it alone and exports as if it were false.
    bool xy_sigmas = false;
    // The value 1 writes the block of "!" lines; another value writes four empty lines in its
    // place. Command mode takes 1 whatever is kept here.
    int instrm_header = 1;
};
// The slot is filled on first use and then lives as long as the session's table keeps it. The cast
// is unchecked, so the key "export options" must hold nothing but an Export_Options.
Export_Options& Options_Of(Session& s) {
    auto& slot = s.dialog_tables["export options"];
    if (!slot) slot = std::make_shared<Export_Options>();
    return *static_cast<Export_Options*>(slot.get());
}

// Patterns are numbered from 1 while vectors start at 0, so p = 1 reads v[0]. A p of 0, or one
// past the end, gives none instead of reading outside the vector.
template <class T>
T Value(const std::vector<T>& v, int p, T none = T()) {
    return p >= 1 && p <= int(v.size()) ? v[std::size_t(p - 1)] : none;
}
// Stem and extension at the last '.' (no dot: empty stem, the whole name).
void Stem(const std::string& name, std::string& stem, std::string& ext) {
    const std::size_t d = name.rfind('.');
    stem = d == std::string::npos ? std::string() : name.substr(0, d);
    ext = d == std::string::npos ? name : name.substr(d + 1);
}
// Callers return on false, so the "has been created" box appears only once Commit has succeeded.
bool Commit(Session& s, LTCX_Files::Output_File& out) {
    if (out.Commit()) return true;
    Box(s, "! Cannot write " + out.Target().string() + " : " + out.Error() + " !", "! Problem !", true);
    return false;
}

}  // namespace

// Drops one decimal, and one column of width, for each power of ten in the factor: 1 gives F18.8,
// 100 gives F16.6. The test is written as !(factor > 0) so that NaN takes the default too, and a
// factor below 1 or above 1e8 falls back to F18.8.
std::string get_yformat(float factor) {
    if (!(factor > 0)) return "F18.8";
    const float t = std::log10(factor);
    if (t < 0 || t > 8) return "F18.8";
    const int n = int(t);
    return "F" + Fmt_I(18 - n, 2) + "." + Fmt_I(8 - n, 1);
}

// Fills y2 with the second derivatives that splint needs. The three spans must have the same
// length and x must not repeat a value, since the knot spacings are divisors. With fewer than
// three points y2 stays zero, which makes the interpolation a straight line.
void Natural_Spline(std::span<const float> x, std::span<const float> y, std::span<float> y2) {
    const std::size_t n = x.size();
    std::fill(y2.begin(), y2.end(), 0.0f);
    if (n < 3) return;
    // Tridiagonal system of the inner knots, zero curvature at both ends.
    std::vector<double> u(n, 0.0), d(n, 0.0);
    // Forward elimination, each row using the u and d of the row before it. For x = 0, 1, 2 and y
    // = 0, 1, 0: rhs = 6 * (-1 - 1) = -12, diag = 4, so u = 0.25 and d = -3.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double h0 = double(x[i]) - x[i - 1], h1 = double(x[i + 1]) - x[i];
        const double rhs = 6.0 * ((double(y[i + 1]) - y[i]) / h1 - (double(y[i]) - y[i - 1]) / h0);
        // The first inner row has no term from its left neighbour, because the curvature at the
        // end knot is zero.
        const double diag = 2.0 * (h0 + h1) - (i > 1 ? h0 * u[i - 1] : 0.0);
        u[i] = h1 / diag;
        d[i] = (rhs - (i > 1 ? h0 * d[i - 1] : 0.0)) / diag;
    }
    std::vector<double> m(n, 0.0);
    // Back substitution from the last inner knot; m[n - 1] is still 0 and starts the chain. In the
    // example above m[1] = -3 - 0.25 * 0 = -3.
    for (std::size_t i = n - 2; i >= 1; --i) {
        m[i] = d[i] - u[i] * m[i + 1];
        if (i == 1) break;
    }
    for (std::size_t i = 0; i < n; ++i) y2[i] = float(m[i]);
}

// A mode starting with "CMD" builds its own path and shows no dialog or success box. An operation
// starting with "SUBSTRACT" changes the header and, in command mode, the name; the difference is
// not computed here, as the Y column of the first plotted pattern is written as it stands, times
// factor.
void save_as_xy_file(Session& s, std::string_view mode, std::string_view operation, float factor) {
    Spectrel_Params& st = s.st;
    Export_Options& o = Options_Of(s);
    st.eps = 1.0e-6;
    const bool cmd = mode.substr(0, 3) == "CMD", subtract = operation.substr(0, 9) == "SUBSTRACT";
    const int p = First_Plotted(st);
    bool header = true;
    std::string path;
    if (cmd && subtract) {
        std::string n1, n2, f1, f2, e;
        Split_Name(File_Of(st, 1).file_name, n1, f1);
        Split_Name(File_Of(st, 2).file_name, n2, f2);
        Stem(n1, n1, e), Stem(n2, n2, e);
        path = f1 + l_case(n1 + "-" + n2 + ".xy");
    } else if (cmd) {
        const std::string name = Trim(st.file_name);
        const std::string ext = LTCX_String_Utilities::File_Extension(name);
        // The old extension moves into the stem, its dot dropped: "run1.dat" gives "run1_dat.XY".
        // Exports of run1.dat and run1.xye therefore do not overwrite each other.
        path = ext.empty() ? name + "_.XY"
                           : LTCX_String_Utilities::Without_Extension(name) + "_" + Trim(ext.substr(1)) + ".XY";
    } else {
        bool sigmas = o.xy_sigmas;
        dialog_box_2theta_limits_xy(s, header, sigmas);
        if (!st.dialog_ok) return;
        // Stored after the dialog_ok test, so a cancelled dialog leaves the previous choice in
        // place.
        o.xy_sigmas = sigmas;
        std::string initial, folder;
        const Data_File_Features& f = File_Of(st, p);
        // A pattern with no file behind it is named after its label and offered in the working
        // directory.
        if (Trim(f.file_name).empty()) {
            initial = Trim(f.label) + ".XY";
            folder = st.working_directory;
        } else {
            std::string name, stem, ext;
            Split_Name(f.file_name, name, folder);
            Stem(name, stem, ext);
            initial = stem + "_" + ext + ".XY";
            st.working_directory = folder;
        }
        path = Ask_Export_Path(s, "Save data as XY file:", "XY file (*.XY)|*.XY|", folder + initial, folder, ".XY");
        if (path.empty()) return;
    }
    const bool sigmas = cmd ? false : o.xy_sigmas;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
    std::ostream& w = out.Stream();
    const bool sig1 = Value(st.sigma, 1) == 1, sig2 = Value(st.sigma, 2) == 1, sig_p = Value(st.sigma, p) == 1;
    if (header) {
        if (subtract) {
            w << "! File 1 : " << Trim(File_Of(st, 1).file_name) << '\n';
            w << "! File 2 : " << Trim(File_Of(st, 2).file_name) << '\n';
            w << "! File_1 - file_2 data\n";
            if (factor > st.eps) w << "! REM : data (and sigmas) have been multiplied by " << Fmt_F(factor, 10, 4) << '\n';
            w << (sig1 && sig2 ? "!     X         Y        sig_Y\n" : "!     X         Y\n");
        } else {
            w << "! Initial file:   " << Trim(File_Of(st, p).file_name) << '\n';
            w << "! Initial format: " << Fmt_I(File_Of(st, p).format, 3) << '\n';
            if (st.cw_data) w << Wave_Line(st, "! WAVE (A): ") << '\n';
            if (factor > st.eps) w << "! REM : data have been multiplied by " << Fmt_F(factor, 10, 4) << '\n';
            w << "! X_data : " << LTCX_Text::Fixed_Text(st.x_legend, 256) << '\n';
            w << "! Y_data : " << LTCX_Text::Fixed_Text(st.y_legend, 256) << '\n';
            w << (sig_p && sigmas ? "!     X         Y        sig_Y\n" : "!     X         Y\n");
        }
        w << "!" << std::string(80, '-') << '\n';
    }
    const std::string yformat = get_yformat(factor);
    // The format string is taken apart again: "F16.6" gives the width 16 after the F and the 6
    // decimals after the dot. Both serve the time-of-flight difference lines alone; the other
    // lines have fixed widths.
    const int yw = std::atoi(yformat.c_str() + 1), yd = std::atoi(yformat.c_str() + yformat.find('.') + 1);
    st.npts_read = 0;
    const std::vector<float>& X = Column(st.X, p);
    const std::vector<float>& Y = Column(st.Y, p);
    // Without sigma_arrays the patterns share column 1, so asking for column p would miss the
    // values.
    const std::vector<float>& S = Column(st.sigY, st.sigma_arrays ? p : 1);
    const std::vector<float>& S1 = Column(st.sigY, 1);
    const std::vector<float>& S2 = Column(st.sigY, st.sigma_arrays ? 2 : 1);
    for (std::size_t i = 0; i < std::min(X.size(), Y.size()); ++i) {
        // Both limits are inclusive. The count is raised after this test, so npts_read is the
        // number of lines written, which the closing message reports.
        if (X[i] < st.export_x1 || X[i] > st.export_x2) continue;
        ++st.npts_read;
        if (sig1 && sig2 && st.tof_data && i < S1.size() && i < S2.size()) {
            w << ' ' << Fmt_F_Wide(X[i], 15, 5) << Fmt_F_Wide(factor * Y[i], yw, yd)
              << Fmt_F_Wide(factor * std::sqrt(double(S1[i]) * S1[i] + double(S2[i]) * S2[i]), yw, yd) << '\n';
        } else if (sig_p && sigmas && i < S.size()) {
            w << ' ' << Fmt_F_Wide(X[i], 10, 4) << Fmt_F_Wide(factor * Y[i], 15, 5) << Fmt_F_Wide(factor * S[i], 15, 5) << '\n';
        } else {
            w << ' ' << Fmt_F_Wide(X[i], 10, 4) << Fmt_F_Wide(factor * Y[i], 15, 5) << '\n';
        }
    }
    if (!Commit(s, out) || cmd) return;
    st.message_text = " The " + path + " has been created: it contains " + Fmt_I(st.npts_read, 5) + " points";
    Box(s, st.message_text, "Spectrel message: ");
}

void save_as_instrm_0_file(Session& s, std::string_view mode) {
    Spectrel_Params& st = s.st;
    Export_Options& o = Options_Of(s);
    const bool cmd = mode.substr(0, 3) == "CMD";
    const int p = First_Plotted(st);
    const std::vector<float>& X = Column(st.X, p);
    const std::vector<float>& Y = Column(st.Y, p);
    const int m = int(std::min(X.size(), Y.size()));
    const int format = File_Of(st, p).format;
    const bool raw = Value(st.raw_sigma, st.nb_patterns) == 1;
    // Two points are the least that define a step: the command branch divides by m - 1.
    if (m < 2) return Box(s, " !! Not enough points to export !!", "Spectrel message: ", true);
    if (!cmd && raw) {
        st.message_text = format == 3 || format == 7
                              ? " !! Data will be multiplied by the mean number of detector for each counting: sigmas will not be rigourously right !!"
                              : " !! Warning: Sigmas will not be rigourously right !!";
        Box(s, st.message_text, "Spectrel message: ", true);
    }
    std::string path;
    int header = o.instrm_header;
    if (cmd) {
        header = 1;
        path = LTCX_String_Utilities::Without_Extension(Trim(st.file_name)) + "_INSTRM0.dat";
        st.export_x1 = X[0], st.export_x2 = X[std::size_t(m - 1)];
        // The step of the m points written.
        st.export_step = (st.export_x2 - st.export_x1) / double(m - 1);
    } else {
        dialog_box_2theta_limits(s, header);
        if (!st.dialog_ok) return;
        o.instrm_header = header;
        std::string initial, folder = st.working_directory;
        const Data_File_Features& f = File_Of(st, p);
        if (Trim(f.file_name).empty()) {
            initial = Trim(f.label) + "_INSTRM0.dat";
        } else {
            std::string name, stem, ext;
            Split_Name(f.file_name, name, folder);
            initial = LTCX_String_Utilities::Without_Extension(name) + "_INSTRM0.dat";
            st.working_directory = folder;
        }
        path = Ask_Export_Path(s, "Save data as INSTRM 0 file:", "INSTRM 0 file (*.dat)|*.dat|", folder + initial, folder,
                               ".dat");
        if (path.empty()) return;
    }
    if (!(st.export_step > 0)) return Box(s, " !! The step must be positive !!", "Spectrel message: ", true);
    // A step far below the range would give a file Spectrel could not read
    // back (and a count beyond any integer): refused before anything is written.
    const double count = (st.export_x2 - st.export_x1) / st.export_step + 1.5;
    // Compared as a double, before the cast to int, and negated so that NaN is refused as well.
    if (!(count < double(std::max(st.Max_Points, 1)) + 1.0))
        return Box(s, " !! The step gives more points than Max_Points = " + std::to_string(st.Max_Points) + " !!",
                   "Spectrel message: ", true);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! Cannot write " + path + " : " + out.Error() + " !", "! Problem !", true);
    std::ostream& w = out.Stream();
    if (header == 1) {
        w << "! INSTRM_0 file created by Spectrel:\n";
        w << "!  Initial file:   " << Trim(st.working_directory) << Trim(st.selected_file) << '\n';
        std::string label;
        for (const Format_Entry& e : Data_Formats())
            if (e.number == Value(st.data_file, st.nb_patterns).format) label = e.label;
        w << "!  Initial format: " << LTCX_Text::Fixed_Text(label, 256) << '\n';
        if (st.cw_data) w << Wave_Line(st, "!  WAVE (A):          ") << '\n';
        w << "! \n";
        if (format == 3 || format == 7)
            w << "!   Initial data have been multiplied by the mean number of detector\n"
                 "!   for each counting: sigmas will not be rigourously right !!\n";
        else if (raw)
            w << "! !! Warning: Sigmas will not be rigourously right !!\n";
        w << "! \n";
    } else {
        w << "\n\n\n\n";
    }
    const int n = int(count);
    st.npts_read = n;
    // The end is recomputed to agree with the count and the step: 10 to 20 by 3 gives 4 points and
    // an end of 19.
    st.export_x2 = st.export_x1 + (n - 1) * st.export_step;
    // Read back in free format: a value beyond its field after a blank, a
    // small step with its figures (never 0, which the reader refuses), each
    // count of the spline however large.
    w << ' ' << LTCX_Format::Fmt_F_Figures_After(st.export_x1, 14, 6) << ' '
      << LTCX_Format::Fmt_F_Figures_After(st.export_step, 14, 6) << ' '
      << LTCX_Format::Fmt_F_Figures_After(st.export_x2, 14, 6)
      << "  " << Trim(st.main_title) << '\n';
    std::vector<float> y2(static_cast<std::size_t>(m));
    // Data of formats 3 and 7 are counts per counter: written as the counts
    // of all of a point's counters, as the header says.
    std::vector<float> scaled;
    if (format == 3 || format == 7) {
        scaled.assign(Y.begin(), Y.begin() + m);
        for (float& v : scaled) v = float(double(v) * st.mean_detector_number);
    }
    // The spans view st.Y directly unless a scaled copy was made, so neither the columns nor
    // scaled may change size before the loop ends.
    const std::span<const float> xs(X.data(), std::size_t(m)),
        ys(scaled.empty() ? Y.data() : scaled.data(), std::size_t(m));
    Natural_Spline(xs, ys, y2);
    for (int k = 0; k < n; ++k) {
        // Computed from k each time, not by adding the step repeatedly, so rounding errors do not
        // pile up along the range.
        const float x = float(k * st.export_step + st.export_x1);
        float v = 0;
        splint(xs, ys, m, y2, x, v);
        w << LTCX_Format::Fmt_Count(std::floor(double(v) + 0.5), 8);  // halves up
        // Ten counts to a line, and a short last line is still closed: 23 counts give lines of 10,
        // 10 and 3.
        if ((k + 1) % 10 == 0 || k + 1 == n) w << '\n';
    }
    if (!Commit(s, out) || cmd) return;
    st.message_text = " The " + path + " has been created: it contains " + Fmt_I(n, 5) + " points";
    Box(s, st.message_text, "Spectrel message:");
}

}  // namespace Spectrel
