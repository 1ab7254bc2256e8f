// Reading the raw intensity files (data sets) of a Laue pattern.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reflections.hpp"
#include "math/fixed_format.hpp"
#include "math/data_lines.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/string_numbers.hpp"
#include "single_crystal/int_data.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/single_crystal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/laue_data.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_agreement.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Stripped;
using LTCX_Text::Trimmed;

namespace {

// Items of a data line: h k l [ivk] F2 sigma r3 d r5 beta lambda r8 r9 [phase].
struct Laue_Line {
    // ivk and phase stay 0 when the line has no such column. The reading loop relies on this: ivk
    // 0 counts as a fundamental reflection and is part of the 0 0 0 end test.
    int h = 0, k = 0, l = 0, ivk = 0, phase = 0;
    float F2 = 0, sigma = 0, r3 = 0, d = 0, r5 = 0, beta = 0, lambda = 0, r8 = 0, r9 = 0;
};

// false: the line is not the item list (which ends the file's data).
bool Parse(std::string_view text, bool kvec, bool multiphase, Laue_Line& x, bool& finite) {
    std::string line(text);
    std::replace(line.begin(), line.end(), ',', ' ');
    // Three indices and nine reals make 12 numbers. With ivk and the phase column a line must hold
    // 14.
    const int want = 12 + (kvec ? 1 : 0) + (multiphase ? 1 : 0);
    std::vector<float> v(std::size_t(want) + 2);
    std::vector<int> iv(v.size());
    int n = 0;
    LTCX_String_Utilities::GetNum(line, v, iv, n);
    // Surplus numbers after the wanted ones are ignored. On this return finite is left untouched,
    // so the caller sets it beforehand.
    if (n < want) return false;
    // Reported apart from the return value: a line with a NaN among its reals still counts as a
    // reflection, so the caller can stop with a precise message instead of taking it for the end
    // of the data.
    finite = std::all_of(v.begin(), v.begin() + want, [](float f) { return std::isfinite(f); });
    int i = 0;
    // Takes the next column and advances i, so the calls must follow the column order. An index
    // written 2.0 passes, 2.5 does not, and neither does a NaN, which never equals itself.
    const auto integer = [&](int& out) {
        const float f = v[std::size_t(i)];
        out = iv[std::size_t(i++)];
        return f == std::trunc(f);
    };
    if (!integer(x.h) || !integer(x.k) || !integer(x.l)) return false;
    if (kvec && !integer(x.ivk)) return false;
    // The pointers stand in column order, and i goes on from 3, or from 4 when ivk was read.
    float* reals[] = {&x.F2, &x.sigma, &x.r3, &x.d, &x.r5, &x.beta, &x.lambda, &x.r8, &x.r9};
    for (float* r : reals) *r = v[std::size_t(i++)];
    // A phase number beyond any int is no phase (0, refused by the caller)
    // rather than a conversion out of range.
    if (multiphase) {
        const float f = v[std::size_t(i)];
        x.phase = std::isfinite(f) && std::abs(f) < 1.0e6f ? int(f) : 0;
    }
    return true;
}

}  // namespace

// Fills the reflection slots of pattern p on the first successful call and rebuilds the totals of
// phase phi. Once Read_Once is set, later calls for the pattern skip the files: nothing is added
// to count, Nref becomes 0, and Int_Sum_F gets an empty range.
void READ_LAUE_INTENS(Job_State& job, int p, int phi) {
    Int_Phase_Data& d = job.int_data.At(p, phi);
    Laue_Data& L = job.int_data.laue;
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(phi, p);
    const Phase_Crystal_Entry& crys = job.crystal.phase[std::size_t(phi - 1)];
    const Stfac_Codes& kernel = job.stfac.phase[std::size_t(phi - 1)];
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(p - 1)];
    auto& R = job.work.refl;
    const int max_reflx = job.dims.MaxREFLX;
    const std::size_t col = std::size_t(p - 1);
    const bool kvec = job.phase.phase[std::size_t(phi - 1)].Nvk != 0;
    const bool multiphase = pf.Multiphase != 0;
    std::ostream& out = job.run.files.Out(7);

    d.Itypdata = 0;
    d.Nobs = d.Nobs_main = d.Nobs_sat = 0;
    d.SumF2 = d.SumF2w = d.SumF2main = d.SumF2w_main = d.SumF2sat = d.SumF2w_sat = 0.0f;
    d.SumF = d.SumFmain = d.SumFsat = 0.0f;
    double sum_var = 0.0;
    out << "\n => Reading Laue (or monochromatic) raw intensity data:\n";
    if (pp.dmin > 0.001f) out << " => Only reflections with d > dmin: " << Fmt_F(pp.dmin, 7, 4) << " Angstroms are considered\n";

    // The slots of earlier phases come first, so this phase goes on from their total. The phases
    // therefore have to be read in ascending order, with Nref of each one already set.
    int before = 0;
    for (int q = 1; q < phi; ++q) before += job.int_data.At(p, q).Nref;
    int count = before;
    if (L.Read_Once.size() < std::size_t(job.npatt)) L.Read_Once.resize(std::size_t(job.npatt), 0);
    const bool read = !L.Read_Once[col];
    if (read && pf.Laue_Sets > 24)
        STOP_WARNING(job, " More than 24 Laue data sets (the scale factors) in pattern " + std::to_string(p), true);
    const int npts = job.profile_agreement.points[col].NPTS;
    if (L.Data_Set.size() < std::size_t(job.npatt)) L.Data_Set.resize(std::size_t(job.npatt));
    // Cleared only when the files are about to be read. The set numbers must outlive later calls,
    // because the choice of scale factor depends on them.
    if (read) L.Data_Set[col].assign(std::size_t(max_reflx), 0);
    // The smaller of the two counts keeps s - 1 inside the list of file names.
    for (int s = 1; read && s <= std::min(pf.Laue_Sets, int(pf.Laue_Files.size())); ++s) {
        const std::string file(Trimmed(pf.Laue_Files[std::size_t(s - 1)]));
        std::ifstream in(file);
        if (!in) STOP_WARNING(job, " Cannot open the LAUE reflection file: " + file, true);
        WRITE_MESSAGE(job, " => Reading Laue intensities from file " + file);
        std::string line;
        int number = 0;
        const auto where = [&] { return " (" + file + ", line " + std::to_string(number) + ")"; };
        const auto next = [&] {
            if (!LTCX_Lines::Get_Line(in, line)) return false;
            // Drops the carriage return of files with Windows line ends. Anything past column 200
            // is lost, so a longer line may come out short of numbers and fail in Parse.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > 200) line.resize(200);
            ++number;
            return true;
        };
        next();  // title
        while (next()) {
            const std::string_view t = Stripped(line);
            // Only marked comment lines are skipped. A blank line goes on to Parse, fails there
            // and ends this file's data without a warning.
            if (!t.empty() && (t[0] == '!' || t[0] == '#')) continue;
            Laue_Line x;
            bool finite = true;
            if (!Parse(t, kvec, multiphase, x, finite)) {
                // The data end here, with a warning. A line that reads again
                // after it makes this one a damaged reflection, and ending
                // there would drop the rest of the file: the run stops.
                // "0 0 0" alone is the end mark, read or not.
                std::istringstream words{std::string(t)};
                int h0 = 1, k0 = 1, l0 = 1;
                // A bare "0 0 0" has too few numbers for Parse, so the end mark is recognised here
                // and closes the file silently.
                const bool end_mark = LTCX_Number_Words::Read_Next(words, h0, k0, l0) && h0 == 0 && k0 == 0 && l0 == 0;
                if (!t.empty() && !end_mark) {
                    // Tries the following lines with the same column settings. Its ok is not
                    // looked at, so a line with a non-finite real also counts as more data.
                    // Nothing is read from this file afterwards, so the stream position no longer
                    // matters.
                    const bool more = LTCX_Lines::Data_Follow(in, [&](const std::string& u) {
                        Laue_Line y;
                        bool ok = true;
                        return Parse(Stripped(u), kvec, multiphase, y, ok);
                    });
                    if (more)
                        STOP_WARNING(job, " Unreadable reflection in the LAUE reflection file" + where() + ": " +
                                              std::string(t.substr(0, 80)),
                                     true);
                    WRITE_MESSAGE(job, " -> WARNING: reading of " + file + " ended at the unreadable line " +
                                           std::to_string(number));
                }
                break;
            }
            // Comes before the checks below, so an end mark padded with zeros does not stop the
            // run for its zero d-spacing. With a nonzero ivk, 0 0 0 is a satellite of the origin
            // and is kept.
            if (x.h == 0 && x.k == 0 && x.l == 0 && x.ivk == 0) break;
            if (!finite) STOP_WARNING(job, " A value that is not a number in the LAUE reflection file" + where(), true);
            // This is the range of a signed byte for each index, checked before they are packed
            // into one value.
            if (x.h < -128 || x.h > 127 || x.k < -128 || x.k > 127 || x.l < -128 || x.l > 127)
                STOP_WARNING(job, " Indices outside -128..127 in the LAUE reflection file" + where(), true);
            if (!(x.d > 0.0f)) STOP_WARNING(job, " A d-spacing that is not positive in the LAUE reflection file" + where(), true);
            // Beta is in degrees. The cosine of 90 degrees comes out near 4e-8 in float rather
            // than exactly 0, hence a tolerance instead of a test for zero.
            if (std::abs(std::cos(x.beta * 0.017453292f)) < 1.0e-6f)
                STOP_WARNING(job, " An angle beta of 90 degrees (cos beta = 0) in the LAUE reflection file" + where(), true);
            // Also catches the 0 that Parse gives for a phase number out of range.
            if (multiphase && (x.phase < 1 || x.phase > std::min(job.kvc.Nph, NPHT)))
                STOP_WARNING(job, " A phase number outside 1.." + std::to_string(job.kvc.Nph) +
                                      " in the LAUE reflection file" + where(), true);
            if (x.d < pp.dmin) continue;
            // The capacity before a slot is written (as the .int reader).
            if (count + 1 > max_reflx || (npts > 0 && job.dims.MaxPOINT - count <= npts)) {
                out << " -> Too many reflections!!! More than :" << Fmt_I(max_reflx, 4) << '\n';
                WRITE_MESSAGE_VALUES(job, " Too many reflections, more than :", max_reflx, 0.0f, 1);
                if (count + 1 > max_reflx) WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxREFLX);
                if (npts > 0 && job.dims.MaxPOINT - count <= npts) WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPOINT);
                STOP_WARNING(job, " Too many reflections ", true);
            }
            ++count;
            // Slots are filled from the top down. With max_reflx 1000 and 200 reflections in
            // earlier phases, the first one here has count 201 and index 799.
            const std::size_t i = std::size_t(max_reflx - count);
            R.IREFS(i, col) = Pack_Int_Reflection(x.h, x.k, x.l, phi);
            R.FOBS(i, col) = x.F2;
            // A zero, tiny or negative sigma becomes 2, which keeps the divisions by sigma below
            // defined. The messages still show the value as read.
            const float sigma = x.sigma < 1.0e-8f ? 2.0f : x.sigma;
            R.SIGM(i, col) = sigma;
            R.IHKL(i, col) = x.ivk;
            // Without the phase column the observations belong to the phase that reads them.
            R.Code_ph(i, col) = std::int8_t(multiphase ? x.phase : phi);
            // 1 is a normal reflection, 0 an excluded one, and -1 one forbidden by the space group
            // but kept because magnetic scattering may contribute. Later tests ask only for
            // nonzero, so -1 takes part like 1.
            int& icod = R.ICOD(i, col);
            icod = 1;
            const auto text = [&] {
                return " -> Reflection: (" + Fmt_I(x.h, 4) + Fmt_I(x.k, 4) + Fmt_I(x.l, 4) + ") with intensity:" +
                       Fmt_F(x.F2, 12, 2) + "(" + Fmt_F(x.sigma, 12, 2) + ")  of set " + Fmt_I(s, 2);
            };
            if (LTCX_Reflections_Utilities::Hkl_Absenti({x.h, x.k, x.l}, crys.SpG) &&
                (kernel.Jbt == 0 || kernel.Jbt == 4 || kernel.Jbt == 10)) {
                if (crys.Magnetic_Symmetry_Text || crys.MagMat > 0) {
                    icod = -1;
                } else {
                    icod = 0;
                    out << text() << " is forbidden (excluded)\n";
                }
            }
            // Comes after the absence test and overrides its -1. The reflection keeps its slot and
            // is merely left out of the sums.
            if (x.lambda < pf.Lambda_min || x.lambda > pf.Lambda_max) {
                icod = 0;
                out << text() << " is excluded\n    because it is outside then considered wavelength range. Observed Lambda ="
                    << Fmt_F(x.lambda, 8, 5) << '\n';
            }
            L.Data_Set[col][i] = s;
            auto& IWW = job.work.point.IWW;
            if (i < IWW.extent[0] && col < IWW.extent[1]) IWW(i, col) = s;
            // By Bragg's law this is 1/sin^2(theta), and the next line is sin(theta)/lambda. For d
            // = 2 and lambda = 1 they are 16 and 0.25.
            R.REFS(i, 2, col) = 4.0f * (x.d / x.lambda) * (x.d / x.lambda);
            R.REFS(i, 3, col) = 0.5f / x.d;
            R.REFS(i, 4, col) = x.lambda;
            // These arrays carry Laue columns here whatever their names suggest: d is in HALFL and
            // beta in BETI.
            R.HALFG(i, col) = x.r3, R.HALFL(i, col) = x.d, R.ALFI(i, col) = x.r5, R.BETI(i, col) = x.beta;
            R.SL_I(i, col) = x.r8, R.DL_I(i, col) = x.r9;
            R.extraSXinfo(i, col).clear();
            // Only reflections at or above RMub sigmas are summed: with RMub 3 and sigma 2, an
            // intensity of 6 counts and 5.9 does not. RFACT_INTINT_LAUE applies the same test, so
            // its numerators and these denominators cover like reflections.
            if (x.F2 >= pp.RMub * sigma && icod != 0) {
                const float w = (x.F2 / sigma) * (x.F2 / sigma);
                d.SumF2 += x.F2, d.SumF2w += w;
                if (x.ivk == 0) ++d.Nobs_main, d.SumF2main += x.F2, d.SumF2w_main += w;
                else ++d.Nobs_sat, d.SumF2sat += x.F2, d.SumF2w_sat += w;
                ++d.Nobs;
                sum_var += double(sigma) * sigma;
            }
        }
    }
    // Counts every stored reflection, weak and excluded ones too, because the next phase derives
    // its first slot from it.
    d.Nref = count - before;
    if (read && count < 1) {
        WRITE_MESSAGE(job, " No reflection read: Probably the format given in the INT file is wrong");
        STOP_WARNING(job, " Zero reflections!! ", true);
    }
    // Set only after all files are through, so the flag stands for a completed reading.
    if (read) L.Read_Once[col] = 1;
    Int_Sum_F(job, p, phi, before, count);
    // Without an observed reflection there is no mean variance: 0, and the
    // weighted sums stay undivided.
    d.MeanVar = d.Nobs > 0 ? float(sum_var / d.Nobs) : 0.0f;
    if (pf.Iwg == 1 && d.MeanVar > 0.0f) {
        d.SumF2w /= d.MeanVar;
        if (kvec) d.SumF2w_main /= d.MeanVar, d.SumF2w_sat /= d.MeanVar;
    }
    Int_Read_Report(out, d, pp.RMub, pf.Iwg);
}

}  // namespace Korvel
