// The agreement of observations and structure factors of the final
// configuration, in the listing.
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "thermova/thermova_job.hpp"

namespace Thermova {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// The first four characters of title must be its indent: they are left out of the underline's
// length, and a shorter title would make the unsigned subtraction wrap.
void Heading(std::ostream& out, const std::string& title, std::string_view columns) {
    out << "\n\n" << title << "\n    " << std::string(title.size() - 4, '=') << "\n\n" << columns << "\n\n";
}

// Only these two spellings give neutrons; any other text, mixed case or empty included, is
// labelled X-rays.
std::string Radiation_Tail(std::string_view radiation) {
    return radiation == "NUC" || radiation == "nuc" ? "(NEUTRONS)" : "(X-RAYS)";
}

// Sum_Obs over the sum of |Fc|: 1 when the calculated values vanish.
float Fobs_Scale(const Thermova_Job& job) {
    double t = 0.0;
    for (int i = 0; i < job.Hkl.NRef; ++i) t += std::fabs(job.Hkl.Ref[std::size_t(i)].Fc);
    // Sum_Obs must already match the reflections in job.Hkl, since only the |Fc| sum is taken
    // afresh here. With Sum_Obs 8 and a single Fc of 4 the scale is 2.
    return t > 1.0e-7 ? float(job.Sum_Obs / t) : 1.0f;
}

}  // namespace

void Write_Fobs_Fcal_List(Thermova_Job& job, std::ostream& out) {
    Heading(out, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS" + Radiation_Tail(job.Radiation),
            "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta     Delta/Sigma");
    // The scale of the Fobs-Fcal term itself, whatever term was evaluated last.
    const float s = Fobs_Scale(job);
    double sum_delta = 0.0, sum_fo = 0.0;
    for (int i = 0; i < job.Hkl.NRef; ++i) {
        const auto& r = job.Hkl.Ref[std::size_t(i)];
        // The difference is on the scale of Fobs, while the |Fobs| column is divided by s: Fobs
        // 10, Fc 4 and s 2 print 5 and 4, but a Delta of 2.
        const float delta = r.Fobs - s * r.Fc;
        sum_delta += std::fabs(delta);
        sum_fo += r.Fobs;
        out << Fmt_I(r.H[0], 4) << Fmt_I(r.H[1], 4) << Fmt_I(r.H[2], 4) << Fmt_I(r.Mult, 5)
            << Fmt_F(r.SinTh_Lda, 12, 5) << Fmt_F(r.Fobs / s, 12, 5) << Fmt_F(r.SFobs, 12, 5) << Fmt_F(r.Fc, 12, 5)
            << Fmt_F(delta, 12, 5) << Fmt_F(delta / std::max(r.SFobs, 1.0e-4f), 12, 5) << '\n';
    }
    const double rf = sum_fo != 0.0 ? 100.0 * sum_delta / sum_fo : 0.0;
    out << "  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} = " << Fmt_F(rf, 12, 5) << '\n';
}

void Write_Gobs_Fcal_List(Thermova_Job& job, std::ostream& out) {
    Heading(out, "    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS" + Radiation_Tail(job.Radiation),
            "   H   K   L   Mult  SinTh/Lda  |Gobs|/Sc    SGobs/Sc      |Fc|       Delta    Delta/Sigma");
    const float s = Fobs_Scale(job);
    // The scale is also left in the job, which Write_Fobs_Fcal_List does not do.
    job.Profile_Scale = s;
    double sum_delta = 0.0, sum_g = 0.0;
    for (const Obs_Group_Type& ob : job.Obs_Groups.Ob) {
        double fc = 0.0;
        for (int j = 0; j < ob.Ncont; ++j) {
            // P holds indices counted from 1, and a reflection named twice in a group adds its Fc
            // twice.
            const auto& r = job.Hkl.Ref[std::size_t(ob.P[std::size_t(j)] - 1)];
            fc += r.Fc;
            out << Fmt_I(r.H[0], 4) << Fmt_I(r.H[1], 4) << Fmt_I(r.H[2], 4) << Fmt_I(r.Mult, 5)
                << Fmt_F(r.SinTh_Lda, 12, 5) << std::string(24, ' ') << Fmt_F(r.Fc, 12, 5) << '\n';
        }
        // Here the observation is brought to the scale of Fc before subtracting, so Delta agrees
        // with the printed columns.
        const double g = ob.Gobs / s, sg = ob.SGobs / s, delta = g - fc;
        sum_delta += std::fabs(delta);
        sum_g += g;
        // The 29 blanks span the index, Mult and SinTh/Lda columns (3 x 4 + 5 + 12), which keeps
        // group totals under their headings.
        out << std::string(29, ' ') << Fmt_F(g, 12, 5) << Fmt_F(sg, 12, 5) << Fmt_F(fc, 12, 5) << Fmt_F(delta, 12, 5)
            << Fmt_F(delta / std::max(sg, 1.0e-4), 12, 5) << '\n';
    }
    const double rf = sum_g != 0.0 ? 100.0 * sum_delta / sum_g : 0.0;
    out << "  =>  R-Factor(%) (Sum {|Gobs-Sum{|Fc|}}/Sum{Gobs} = " << Fmt_F(rf, 12, 5) << '\n';
}

}  // namespace Thermova
