// The powder profile: the profile intensity file (.spr) read into
// Profile_Obs, and the observed and calculated profiles written as xx.prf
// for the plotting programs.
#include <cfloat>
#include <cmath>
#include <fstream>

#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "thermova/thermova_job.hpp"

namespace Thermova {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Lines::Data_Lines;

namespace {

// A coefficient field: as written when it holds a point, else an integer
// of 1.0e-4 units; blank reads 0. False when it is no number.
bool Coefficient(std::string_view field, float& value) {
    const std::string_view f = LTCX_Text::Stripped(field);
    if (f.empty()) {
        value = 0.0f;
        return true;
    }
    if (f.find('.') != std::string_view::npos) return LTCX_Lines::List_Value(f, value);
    long long n = 0;
    if (!LTCX_Lines::List_Value(f, n)) return false;
    value = float(double(n) * 1.0e-4);
    return true;
}

}  // namespace

void Read_Profile_File(Thermova_Job& job, std::string_view filename) {
    std::string name(LTCX_Text::Trimmed(filename));
    if (name.find('.') == std::string::npos) name += ".spr";
    std::ifstream in(name);
    if (!in) {
        job.ERR_Obs = true;
        job.ERR_Obs_Mess = " Error reading the profile intensity file: " + name;
        return;
    }
    Read_Profile_Lines(job, in, name);
}

void Read_Profile_Lines(Thermova_Job& job, std::istream& in, const std::string& name) {
    Data_Lines lines(in, name);
    using S = Data_Lines::Status;
    auto fail = [&](const std::string& what) {
        job.ERR_Obs = true;
        job.ERR_Obs_Mess = " Error reading the " + what + " in the profile intensity file: " + name + lines.Where();
    };
    std::string text;
    int n = 0, m = 0;
    if (!lines.Get(text)) return fail("title");
    if (lines.Read_List(n, m) != S::ok || n < 0 || m < 0) return fail("numbers of points and reflections");
    if (!lines.Get(text) || !lines.Get(text)) return fail("heading lines");
    if (job.Nref_Cut == 0) job.Nref_Cut = m;
    Profile_Obs_Type prof;
    prof.Npts = n;
    prof.Pt.resize(std::size_t(n));
    double var_sum = 0.0, y_sum = 0.0;
    for (int i = 0; i < n; ++i) {
        Profile_Point_Type& p = prof.Pt[std::size_t(i)];
        int skip1 = 0, skip2 = 0;
        float skip3 = 0.0f;
        if (lines.Read_List(skip1, skip2, p.Ir1, p.Ir2, p.Yobs, p.Var, p.Ycal, skip3, p.X) != S::ok)
            return fail("point " + std::to_string(i + 1));
        p.Nc = p.Ir2 - p.Ir1 + 1;
        p.Coef.assign(std::size_t(std::max(p.Nc, 0)), 0.0f);
        // A reflection index outside the list would be read past its end.
        if (p.Ir2 > job.Nref_Cut || p.Ir2 > job.Hkl.NRef || (p.Nc > 0 && p.Ir1 < 1)) {
            prof.Npts = i;
            break;
        }
        var_sum += p.Var;
        y_sum += p.Yobs;
        for (int k = 0; k < p.Nc; k += 8) {
            if (!lines.Get(text)) return fail("coefficients of point " + std::to_string(i + 1));
            for (int j = k; j < std::min(k + 8, p.Nc); ++j) {
                const std::size_t col = 24 + std::size_t(j - k) * 12;
                const std::string_view field =
                    col < text.size() ? std::string_view(text).substr(col, 12) : std::string_view{};
                if (!Coefficient(field, p.Coef[std::size_t(j)]))
                    return fail("coefficients of point " + std::to_string(i + 1));
            }
        }
    }
    prof.Sum_Yobs = float(y_sum);
    prof.Mean_Var = prof.Npts > 0 ? float(var_sum / prof.Npts) : 1.0f;
    job.Profile_Obs = std::move(prof);
}

bool Write_Profiles_Prf(const Thermova_Job& job, std::string& error) {
    const Profile_Obs_Type& prof = job.Profile_Obs;
    double ymax = -FLT_MAX, ymin = FLT_MAX;
    for (const Profile_Point_Type& p : prof.Pt) {
        ymax = std::max({ymax, double(p.Yobs), double(p.Ycal)});
        ymin = std::min(ymin, double(p.Yobs));
    }
    // Each pass scales the original maximum, so that two passes divide by 100.
    double f = 1.0;
    const double ymax0 = ymax;
    while (ymax >= 1.0e6) {
        f *= 0.1;
        ymax = f * ymax0;
    }
    const int decimals = ymax < 100 ? 4 : ymax < 1000 ? 3 : ymax < 10000 ? 2 : ymax < 100000 ? 1 : 0;
    LTCX_Files::Output_File file(std::string(LTCX_Text::Trimmed(job.Job_Code)) + ".prf");
    if (!file) {
        error = file.Error();
        return false;
    }
    std::ostream& out = file.Stream();
    out << " Observed and calculated profiles at the end of Therm\n";
    out << Fmt_I(1, 3) << Fmt_I(prof.Npts, 7) << Fmt_F(job.Lambda_Obs, 12, 5) << Fmt_F(job.Lambda_Obs, 12, 5)
        << Fmt_F(0.0, 12, 5) << Fmt_F(0.0, 12, 5) << Fmt_F(0.0, 12, 5) << Fmt_I(0, 5) << '\n';
    out << Fmt_I(job.Hkl.NRef, 6) << Fmt_I(0, 6) << Fmt_I(0, 6) << '\n';
    out << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    const double backg = -f * ymin / 4.0;
    for (int i = 0; i < prof.Npts; ++i) {
        const Profile_Point_Type& p = prof.Pt[std::size_t(i)];
        out << Fmt_F(p.X, 12, 4) << '\t' << Fmt_F(f * p.Yobs, 8, decimals) << '\t' << Fmt_F(f * p.Ycal, 8, decimals)
            << '\t' << Fmt_F(f * (double(p.Yobs) - p.Ycal) - ymax / 4.0, 8, decimals) << '\t'
            << Fmt_F(backg, 8, decimals) << '\n';
    }
    const std::string blank(8, ' ');
    for (int i = 0; i < job.Hkl.NRef; ++i) {
        const auto& r = job.Hkl.Ref[std::size_t(i)];
        const float tth = std::size_t(i) < job.Refl_Two_Theta.size() ? job.Refl_Two_Theta[std::size_t(i)] : 0.0f;
        out << Fmt_F(tth, 12, 4) << '\t' << blank << '\t' << blank << '\t' << blank << '\t' << blank << '\t'
            << Fmt_I(0, 8) << "\t(" << Fmt_I(r.H[0], 3) << Fmt_I(r.H[1], 3) << Fmt_I(r.H[2], 3) << ")\t"
            << Fmt_I(0, 3) << Fmt_I(1, 3) << '\n';
    }
    if (!file.Commit()) {
        error = file.Error();
        return false;
    }
    return true;
}

}  // namespace Thermova
