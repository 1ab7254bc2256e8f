// The first shown profile written back as a free-format .dat (resampled
// at a constant step) or as an XYDATA .xys file.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "spectrel2006/analysis/dialog_forms.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/interpolation.hpp"
#include "spectrel2006/io/io.hpp"
#include "math/string_utilities.hpp"
#include "ui/saves.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

namespace {

int First_Shown(const Profile_Store& st) {
    for (int i = 1; i <= st.nperfiles; ++i)
        if (st.Profile_Shown[std::size_t(i - 1)]) return i;
    return 0;
}

// The save selector; "" when the user left it. A name without a dot gets
// the extension.
std::string Ask_Save_Name(Kit& kit, const char* filter, const char* extension) {
    LTCX_UI::File_Request r;
    r.title = "Export Pattern File";
    r.filter = filter;
    return LTCX_UI::Choose_Save_Name(kit, r, r.title, [&](const std::string& path) {
        std::string name = Trim(path);
        if (!name.empty() && LTCX_String_Utilities::File_Extension(name).empty()) name += extension;
        return name;
    });
}

// The digits of the integer part of |v| (at least one).
int Integer_Digits(double v) {
    int n = 1;
    for (double a = std::fabs(v); a >= 10; a /= 10) ++n;
    return n;
}

}  // namespace

std::string Dat_File_Text(const Diffraction_Pattern& pd, std::string& why) {
    const int n = pd.npts;
    if (n < 2 || pd.x.size() < std::size_t(n) || pd.y.size() < std::size_t(n)) {
        why = "Number of Points to Save was Wrong!";
        return {};
    }
    // The spline through the points needs them in ascending order.
    for (int i = 1; i < n; ++i)
        if (!(pd.x[std::size_t(i)] > pd.x[std::size_t(i - 1)])) {
            why = "The x values of the profile do not ascend (point " + std::to_string(i + 1) +
                  "): it cannot be resampled at a constant step";
            return {};
        }
    const double step = (double(pd.x_max) - double(pd.x_min)) / double(n - 1);
    std::vector<float> d2y(static_cast<std::size_t>(n)), grid(static_cast<std::size_t>(n));
    const std::span<const float> x(pd.x.data(), std::size_t(n)), y(pd.y.data(), std::size_t(n));
    LTCX_Math_General::Second_Derivative(x, y, n, d2y);
    float top = -std::numeric_limits<float>::max(), widest = 0;
    for (int i = 0; i < n; ++i) {
        float v = 0;
        LTCX_Math_General::Splint(x, y, d2y, n, float(i * step + pd.x_min), v);
        if (!std::isfinite(v)) {
            why = "The profile cannot be resampled at a constant step: its values overflow";
            return {};
        }
        grid[std::size_t(i)] = v;
        top = std::max(top, v);
        widest = std::max(widest, std::fabs(v));
    }
    const double m = std::round(double(top));  // no conversion of an unbounded real
    const int d = m < 0 ? 1 : m < 100 ? 4 : m < 1000 ? 3 : m < 10000 ? 2 : 1;
    // Eight columns as the readers have always seen them; wider only where
    // eight would hold no number (the file is read free-format).
    const int w = std::max(8, Integer_Digits(widest) + d + 2);
    // A small step keeps three figures (a step of 0 would not read back);
    // one that F14.6 already gives so keeps the line as it has been.
    std::string text = " " + LTCX_Format::Fmt_F_Figures_After(pd.x_min, 14, 6, 3) + " " +
                       LTCX_Format::Fmt_F_Figures_After(step, 14, 6, 3) + " " +
                       LTCX_Format::Fmt_F_Figures_After(pd.x_max, 14, 6, 3) +
                       "  " + Trim_Right(pd.title) + "\n";
    text.reserve(text.size() + std::size_t(n) * std::size_t(w + 1));
    for (int i = 0; i < n; ++i) {
        LTCX_Format::Put_F(text, grid[std::size_t(i)], w, d);
        if (i % 10 == 9 || i == n - 1) text += '\n';
    }
    return text;
}

void Export_Dat_File(Kit& kit, S_State& s) {
    const std::string name = Ask_Save_Name(kit, "Free Pattern File Format (Instrm=0) (*.dat)|*.dat|", ".dat");
    if (name.empty()) return;
    if (!May_Replace(kit, name, "Overwrite DAT file?")) return;
    const int k = First_Shown(s.store);
    if (k == 0) {
        Show_Error_Message(kit, s.messages, "Number of Points to Save was Wrong!");
        return;
    }
    std::string why;
    const std::string text = Dat_File_Text(s.store.Data(k), why);
    if (text.empty()) {
        Show_Error_Message(kit, s.messages, why);
        return;
    }
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (out) out.Stream() << text;
    if (!out || !out.Commit())
        Show_Error_Message(kit, s.messages, "Unable to write Free Format Pattern File! " + out.Path_And_Reason());
}

void Export_Xys_File(Kit& kit, S_State& s) {
    using LTCX_UI::Form_Control_Kind;
    const int k = First_Shown(s.store);
    if (k == 0) {
        Show_Error_Message(kit, s.messages, "Number of Points to Save was Wrong!");
        return;
    }
    const Diffraction_Pattern& pd = s.store.Data(k);
    LTCX_UI::Form_Template t;
    t.id = 183;
    t.caption = "Export Data as *.xys";
    t.width = 220;
    t.height = 120;
    t.controls = {Form_Ctl(21674, Form_Control_Kind::Label, "Xmin =", 5, 5, 40, 10),
                  Form_Ctl(1674, Form_Control_Kind::Edit_Field, {}, 50, 5, 60, 12),
                  Form_Ctl(21681, Form_Control_Kind::Label, "Xmax =", 115, 5, 40, 10),
                  Form_Ctl(1681, Form_Control_Kind::Edit_Field, {}, 155, 5, 60, 12),
                  Form_Ctl(1010, Form_Control_Kind::Label, "Subtract a linear background", 5, 25, 200, 10),
                  Form_Ctl(1011, Form_Control_Kind::Label, "Backg=  A  *  X  +  B", 5, 40, 200, 10),
                  Form_Ctl(21685, Form_Control_Kind::Label, "A =", 5, 55, 40, 10),
                  Form_Ctl(1685, Form_Control_Kind::Edit_Field, {}, 50, 55, 60, 12),
                  Form_Ctl(21686, Form_Control_Kind::Label, "B =", 115, 55, 40, 10),
                  Form_Ctl(1686, Form_Control_Kind::Edit_Field, {}, 155, 55, 60, 12),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 100, 95, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 160, 95, 50, 14)};
    kit.Form_Load(t);
    kit.Form_Put_Real(1674, pd.x_min, "F12.4");
    kit.Form_Put_Real(1681, pd.x_max, "F12.4");
    kit.Form_Put_Real(1685, 0, "F12.4");
    kit.Form_Put_Real(1686, 0, "F12.4");
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    bool ok = false;
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        if (m.kind == Form_Message_Kind::Close_Request) break;
        // A number field that holds none is refused naming it; the form stays.
        if (m.kind == Form_Message_Kind::Push_Button && m.value1 == 1 &&
            !(kit.Form_Select(183), LTCX_UI::Numbers_Held(kit, {1674, 1681, 1685, 1686}, {}, "Spectrel-2006")))
            continue;
        if (m.kind == Form_Message_Kind::Push_Button && (m.value1 == 1 || m.value1 == 2)) {
            ok = m.value1 == 1;
            break;
        }
    }
    double lo = pd.x_min, hi = pd.x_max, a = 0, b = 0;
    if (ok) {
        kit.Form_Select(183);
        kit.Form_Get_Real(1674, lo);
        kit.Form_Get_Real(1681, hi);
        // A limit left as shown stands for the profile's own end, which the
        // four decimals of the field may have rounded inwards.
        auto shown = [](double v) { return std::stod(Fmt_F(v, 12, 4)); };
        if (lo == shown(pd.x_min)) lo = std::min(lo, double(pd.x_min));
        if (hi == shown(pd.x_max)) hi = std::max(hi, double(pd.x_max));
        kit.Form_Get_Real(1685, a);
        kit.Form_Get_Real(1686, b);
        kit.Form_Read_Failed();
    }
    kit.Form_Unload();
    if (!ok) return;
    const std::string name = Ask_Save_Name(kit, "XY Pattern File Format (*.xys)|*.xys|", ".xys");
    if (name.empty()) return;
    if (!May_Replace(kit, name, "Overwrite XY file?")) return;
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (out) {
        const std::string sv = Trim_Right(pd.scattering_variable);
        std::string text = "XYDATA\nTITLE: " + Trim_Right(pd.title) + "\n! File saved from Spectrel-2006\n! File name: " +
                           Trim_Right(name) + "\n! Scattering variable: " + sv + "\n! " + sv + "     Intensity\n";
        const std::size_t n = std::min({std::size_t(std::max(pd.npts, 0)), pd.x.size(), pd.y.size()});
        for (std::size_t i = 0; i < n; ++i) {
            const double x = pd.x[i];
            if (x < lo || x > hi) continue;
            // A record whose variances were released still needs a sigma:
            // counting statistics then.
            double var = i < pd.sigma.size() ? pd.sigma[i] : std::fabs(pd.y[i]);
            double sig = pd.sigma_is_variance || i >= pd.sigma.size() ? std::sqrt(std::max(var, 0.0)) : var;
            // Counts of any size keep a blank before them and read back.
            text += Fmt_F_Wide(x, 14, 4) + "  " + Fmt_F_Wide(pd.y[i] - (a * x + b), 16, 4) + Fmt_F_Wide(sig, 16, 4) + '\n';
        }
        out.Stream() << text;
    }
    if (!out || !out.Commit()) Show_Error_Message(kit, s.messages, "Unable to write XY Pattern File! " + out.Path_And_Reason());
}

}  // namespace Spectrel2006
