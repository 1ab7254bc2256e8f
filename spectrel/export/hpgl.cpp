// The plot as an HPGL file in plotter units: the frame, the patterns
// (markers, lines, sticks, error bars) and the legends.
#include <algorithm>
#include <cmath>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/export/export.hpp"
#include "spectrel/export/export_parts.hpp"
#include "spectrel/rendering/rendering.hpp"

namespace Spectrel {

namespace {

using namespace Export_Parts;
using LTCX_Format::Fmt_F;

// A coordinate: F6.0, held where the field has room.
std::string Hp(double v) { return Fmt_F(std::clamp(v, -9999.0, 99999.0), 6, 0); }
std::string Pu(double x, double y) { return " PU" + Hp(x) + "," + Hp(y); }
std::string Pd(double x, double y) { return " PD" + Hp(x) + "," + Hp(y); }
std::string Label(std::string_view t) { return " LB " + std::string(LTCX_Text::Stripped(t)) + "\x03;"; }

}  // namespace

Hp_Frame Hp_Geometry(double frame_width_used) {
    Hp_Frame f;
    f.width = 9000.0 * frame_width_used * double(1.0f / 0.7f);
    f.height = 5300;
    f.left = 6000 - 0.5 * f.width, f.right = f.left + f.width;
    f.bottom = 1200, f.top = 6500;
    return f;
}

std::string trace_symbole_hp(int marker, float size, int style, double x, double y) {
    const double r = 20.0 * size;
    std::string t;
    auto put = [&t](const std::string& l) { t += l + "\n"; };
    auto plus = [&] { put(Pu(x - r, y)), put(Pd(x + r, y)), put(Pu(x, y - r)), put(Pd(x, y + r)); };
    auto cross = [&] { put(Pu(x - r, y - r)), put(Pd(x + r, y + r)), put(Pu(x - r, y + r)), put(Pd(x + r, y - r)); };
    switch (marker) {
        case 1: plus(); break;
        case 2: cross(); break;
        case 3: plus(), cross(); break;
        case 4: put(Pu(x, y)), put(" CI " + Fmt_F(r, 6, 2) + ";"); break;
        case 5: put(Pu(x, y)), put(" WG " + Fmt_F(r, 6, 2) + ", 0, 360; "); break;
        case 6: put(Pu(x - r, y - r)), put(" ER" + Fmt_F(2 * r, 6, 2) + "," + Fmt_F(2 * r, 6, 2)); break;
        case 7: put(Pu(x - r, y - r)), put(" RR" + Fmt_F(2 * r, 6, 2) + "," + Fmt_F(2 * r, 6, 2)); break;
        case 8: put(Pu(x, y - 2 * r)), put(Pd(x, y + 2 * r)); break;
        default: return t;
    }
    if (style == 1 && marker != 4 && marker != 5) put(Pu(x, y));
    return t;
}

void Write_Hpgl(Session& s, std::ostream& w) {
    Spectrel_Params& st = s.st;
    Plot_State& plot = s.plot;
    const Hp_Frame f = Hp_Geometry(plot.frame_width_used);
    const double xs = plot.x_scale / plot.frame_width_used * f.width, ys = plot.y_scale / plot.frame_height * f.height;
    w << " IN; PS4;SP1;RO 0;\n";
    w << Pu(f.left, f.bottom) << '\n' << Pd(f.left, f.top) << '\n' << Pd(f.right, f.top) << '\n'
      << Pd(f.right, f.bottom) << '\n' << Pd(f.left, f.bottom) << '\n';
    w << " DI1.0000, 0.0000; \n SI 0.285, 0.375\n";
    for (int p = 1; p <= int(st.X.size()); ++p) {
        if (p > int(st.trace_pattern.size()) || !st.trace_pattern[std::size_t(p - 1)]) continue;
        get_plot_features(s, p);
        const std::vector<float>& X = Column(st.X, p);
        const std::vector<float>& Y = Column(st.Y, p);
        const std::size_t n = std::min(X.size(), Y.size());
        auto at = [&](std::size_t i, double& x, double& y) {
            x = (X[i] - plot.x_origin) * xs + f.left;
            y = std::clamp((Y[i] - plot.y_origin) * ys + f.bottom, f.bottom, f.top);
            return x >= f.left && x <= f.right;
        };
        double x, y;
        if (std::fabs(plot.current_marker_size) > 0.00001)
            for (std::size_t i = 0; i < n; ++i)
                if (at(i, x, y)) w << trace_symbole_hp(plot.current_marker_type, plot.current_marker_size, plot.current_style, x, y);
        if (plot.current_style == 1) {
            bool first = true;
            for (std::size_t i = 0; i < n; ++i)
                if (at(i, x, y)) w << (first ? Pu(x, y) : Pd(x, y)) << '\n', first = false;
        } else if (plot.current_style == 4) {
            for (std::size_t i = 0; i < n; ++i)
                if (at(i, x, y)) w << Pu(x, y) << '\n' << Pd(x, f.bottom) << '\n';
        }
        const std::vector<float>& S = Column(st.sigY, st.sigma_arrays ? p : 1);
        if (st.error_bars && p <= int(st.sigma.size()) && st.sigma[std::size_t(p - 1)] == 1 && (st.sigma_arrays || p == 1))
            for (std::size_t i = 0; i < std::min(n, S.size()); ++i) {
                if (!at(i, x, y)) continue;
                const double h = S[i] * ys;
                w << Pu(x, y - h) << '\n' << Pd(x, y + h) << '\n' << Pu(x - 25, y + h) << '\n' << Pd(x + 25, y + h)
                  << '\n' << Pu(x - 25, y - h) << '\n' << Pd(x + 25, y - h) << '\n';
            }
    }
    if (!Trim(st.x_legend).empty()) w << Pu(f.left + 0.75 * f.width, f.bottom - 1000) << '\n' << Label(st.x_legend) << '\n';
    if (!Trim(st.y_legend).empty()) {
        const double n = double(Trim(st.y_legend).size());
        w << Pu(f.left - (st.write_X_graduations ? 1500 : 500), f.bottom + 0.9 * f.height - 150 * n * 0.5) << '\n'
          << " DI0.0000, 1.0000; \n" << Label(st.y_legend) << '\n';
    }
    if (!Trim(st.plot_title).empty()) {
        const std::string t = Trim(st.plot_title.substr(0, 48));
        w << " DI1.0000, 0.0000; \n" << Pu(f.left + 0.5 * f.width - double((125 * int(t.size())) / 2), f.top + 0.075 * f.height)
          << '\n' << Label(t) << '\n';
    }
}

void create_hpgl_file(Session& s) {
    Spectrel_Params& st = s.st;
    auto& last = st.command_file_names[133];
    const std::string path = Ask_Export_Path(s, "Select a file name to save as .HGL file:", "HPGL file|*.HGL;*.HPGL|",
                                             last, st.working_directory, ".HGL");
    if (path.empty()) return;
    last = path;
    Split_Name(path, st.selected_file, st.working_directory);
    LTCX_Files::Output_File out(LTCX_Files::To_Path(path));
    if (!out) return Box(s, "! Error opening the " + path + " file !", "Spectrel message:");
    Write_Hpgl(s, out.Stream());
    if (!out.Commit()) return Box(s, "! Error opening the " + path + " file !", "Spectrel message:");
    Box(s, "HPGL " + st.selected_file + " file has been created", "Spectrel message:");
    if (st.log_file_on) write_log_file(s, " > Save current plot as a HPGL file: " + st.selected_file);
    Call(s, "launch_appli", "HGL");
}

}  // namespace Spectrel
