// The powder profile: the profile intensity file (.spr) read into
// Profile_Obs, and the observed and calculated profiles written as xx.prf
// for the plotting programs.
#include <cfloat>
#include <cmath>
#include <fstream>

#include "formats/spr_file.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "thermova/thermova_job.hpp"
#include "math/string_utilities.hpp"
#include "patterns/refinement_profile.hpp"

namespace Thermova {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Fit;
using LTCX_Format::Fmt_I;

void Read_Profile_File(Thermova_Job& job, std::string_view filename) {
    std::string name(LTCX_Text::Trimmed(filename));
    // A '.' of a folder's name is no extension.
    if (LTCX_String_Utilities::File_Extension(name).empty()) name += ".spr";
    std::ifstream in(LTCX_Files::To_Path(name));
    if (!in) {
        job.ERR_Obs = true;
        job.ERR_Obs_Mess = " Error reading the profile intensity file: " + name;
        return;
    }
    Read_Profile_Lines(job, in, name);
}

void Read_Profile_Lines(Thermova_Job& job, std::istream& in, const std::string& name) {
    namespace SF = LTCX_Structure_Files;
    std::vector<SF::Spr_Point_Data> points;
    // Without a cut the file's count of reflections is the limit; a point
    // beyond the reflection list would read past its end.
    const SF::Spr_Read_Result r = SF::Read_Spr_Points(
        in,
        [&](int, int neff) {
            if (job.Nref_Cut == 0) job.Nref_Cut = neff;
            return std::min(job.Nref_Cut, job.Hkl.NRef);
        },
        points);
    auto fail = [&](const std::string& what, int line) {
        job.ERR_Obs = true;
        job.ERR_Obs_Mess =
            " Error reading the " + what + " in the profile intensity file: " + name + " (" + name + ", line " +
            std::to_string(line) + ")";
    };
    using E = SF::Spr_Error;
    const std::string point = std::to_string(r.point);
    switch (r.error) {
        case E::None: break;
        case E::Ends_Title: return fail("title", r.line);
        case E::Ends_Counts:
        case E::Bad_Counts: return fail("numbers of points and reflections", r.line);
        case E::Ends_Headers: return fail("heading lines", r.line);
        case E::Ends_Point:
        case E::Bad_Point:
        case E::Bad_Range: return fail("point " + point, r.line);
        case E::Ends_Contributions:
        case E::Bad_Contributions: return fail("coefficients of point " + point, r.line);
    }
    if (r.npoi < 0 || r.neff < 0) return fail("numbers of points and reflections", 2);
    Profile_Obs_Type prof;
    double var_sum = 0.0, y_sum = 0.0;
    for (SF::Spr_Point_Data& d : points) {
        Profile_Point_Type p;
        p.X = d.x, p.Yobs = d.yobs, p.Ycal = d.ycal, p.Var = d.sigma2;
        p.Ir1 = d.nref1, p.Ir2 = d.nref2;
        p.Nc = int(d.contribution.size());
        p.Coef = std::move(d.contribution);
        var_sum += p.Var;
        y_sum += p.Yobs;
        prof.Pt.push_back(std::move(p));
    }
    prof.Npts = int(prof.Pt.size());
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
    // A maximum that is not finite keeps its scale: the loop would not end.
    while (ymax >= 1.0e6 && std::isfinite(ymax)) {
        f *= 0.1;
        ymax = f * ymax0;
    }
    // A value far below the largest keeps one count of the run where the
    // scale lowered the values (12345.678 at 1E-04 is 1.2346, not "1.").
    const int decimals = LTCX_Diffraction_Patterns::Prf_Decimals(
        ymax < 100 ? 4 : ymax < 1000 ? 3 : ymax < 10000 ? 2 : ymax < 100000 ? 1 : 0, f);
    LTCX_Files::Output_File file(std::string(LTCX_Text::Trimmed(job.Job_Code)) + ".prf");
    if (!file) {
        error = file.Error();
        return false;
    }
    std::ostream& out = file.Stream();
    // The power of ten the intensities are written times, when it is not 1,
    // so that a reader finds the run's own.
    out << " Observed and calculated profiles at the end of Therm" << LTCX_Diffraction_Patterns::Prf_Scale_Text(f) << '\n';
    out << Fmt_I(1, 3) << Fmt_I(prof.Npts, 7) << Fmt_F_Fit(job.Lambda_Obs, 12, 5) << Fmt_F_Fit(job.Lambda_Obs, 12, 5)
        << Fmt_F(0.0, 12, 5) << Fmt_F(0.0, 12, 5) << Fmt_F(0.0, 12, 5) << Fmt_I(0, 5) << '\n';
    out << Fmt_I(job.Hkl.NRef, 6) << Fmt_I(0, 6) << Fmt_I(0, 6) << '\n';
    out << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    const double backg = -f * ymin / 4.0;
    for (int i = 0; i < prof.Npts; ++i) {
        const Profile_Point_Type& p = prof.Pt[std::size_t(i)];
        // Read by position: a value beyond its field keeps the width, a
        // small one (a profile on a small scale) its figures.
        const auto field = [&](double v) { return Fmt_F_Fit(v, 8, decimals, 5); };
        out << Fmt_F_Fit(p.X, 12, 4) << '\t' << field(f * p.Yobs) << '\t' << field(f * p.Ycal) << '\t'
            << field(f * (double(p.Yobs) - p.Ycal) - ymax / 4.0) << '\t' << field(backg) << '\n';
    }
    const std::string blank(8, ' ');
    for (int i = 0; i < job.Hkl.NRef; ++i) {
        const auto& r = job.Hkl.Ref[std::size_t(i)];
        const float tth = std::size_t(i) < job.Refl_Two_Theta.size() ? job.Refl_Two_Theta[std::size_t(i)] : 0.0f;
        out << Fmt_F_Fit(tth, 12, 4) << '\t' << blank << '\t' << blank << '\t' << blank << '\t' << blank << '\t'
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
