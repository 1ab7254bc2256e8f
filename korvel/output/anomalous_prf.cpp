// The simulated anomalous-difference files of a resonant pattern A against
// its non-resonant reference B: job_<A><B>.prf (fixed-column layout) and
// job_<A><B>.sgf.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/profile_shapes.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/random_deviates.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "output/profile_layouts.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_point.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {


namespace {

// Number of rows in use in the reflection column of pattern n: the counts of the phases that are
// not excluded.
int Active_Reflections(const Job_State& job, int n) {
    int r = 0;
    for (int ph = 1; ph <= NPHT; ++ph)
        if (!job.codes.Phase_Excluded[std::size_t(ph - 1)]) r += job.data.NREF(ph, n);
    return r;
}

}  // namespace

// For each reflection of A, gives the row number, from 1, of the reflection of B with the same
// packed code, or 0 if the search finds none. The map has one entry for each active reflection of
// A, even when B has none.
std::vector<int> Anomalous_Reflection_Map(const Job_State& job, int A, int B) {
    const int ra = Active_Reflections(job, A), rb = Active_Reflections(job, B);
    std::vector<int> M(std::size_t(std::max(ra, 0)), 0);
    if (ra < 1 || rb < 1) return M;
    const auto& I = job.work.refl.IREFS;
    int s = 1;
    for (int a = 1; a <= ra; ++a) {
        const std::int64_t code = I(std::size_t(a - 1), std::size_t(A - 1));
        for (int b = s; b <= rb; ++b)
            if (I(std::size_t(b - 1), std::size_t(B - 1)) == code) {
                M[std::size_t(a - 1)] = b;
                // The next search starts five rows before this match, which keeps the search short
                // while allowing small differences in order between the two lists. After a match
                // at row 20 it starts at 15; a partner lying further back is not found. A failed
                // search leaves the start where it was.
                s = std::max(1, b - 5);
                break;
            }
    }
    return M;
}

// Calculates pattern A as it would be with the FF values of B. Positions, widths, shapes, scale
// and corrections come from A, and the map gives the row of B for each reflection. NR is
// overwritten and carries no background or output scaling.
void NONRESONANT_PROFILE(Job_State& job, int A, int B, std::span<float> NR) {
    const std::vector<int> M = Anomalous_Reflection_Map(job, A, B);
    const std::size_t ca = std::size_t(A - 1), cb = std::size_t(B - 1);
    const Pattern_Entry& pf = job.patt.pattern[ca];
    // A span shorter than the pattern limits the points; entries of a longer one beyond NPTS stay
    // at zero.
    const int npts = std::min(int(NR.size()), job.setup.pattern[ca].NPTS);
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    const auto& refl = job.work.refl;
    const auto& P = job.work.point;
    const int maxr = job.dims.MaxREFLX;
    const Irf_Entry& irf = job.irf.pattern[ca];
    const float zero = job.globals.value[Pattern_Globals::Index(Global_Slot::Zero, A)];
    const float sycos = job.globals.value[Pattern_Globals::Index(Global_Slot::SyCos, A)];
    const float sysin = job.globals.value[Pattern_Globals::Index(Global_Slot::SySin, A)];
    const float dtt2 = sysin + irf.Dtt2_i;
    const bool geometry = pf.Job == 1 || pf.Job == 3 || pf.Ilo == 3 || pf.Ilo == -2;
    constexpr float Rad = 57.29578f;
    Profile_Shape_Tables shapes(std::max(A, 1));
    PROFILE_POINT pp;
    std::fill(NR.begin(), NR.end(), 0.0f);
    for (int ph = 1; ph <= nph; ++ph) {
        const int code = job.phase.In_Pattern(ph, A).Npr;
        const Peak_Shape shape = Profile_Of(code).shape;
        const bool split = Profile_Of(code).width == Width_Rule::Split;
        using Shape = Peak_Shape;
        auto PP = [&](int k) { return job.phase_params.value[Phase_Params::Index(ph, k, A)]; };
        const float scale = PP(Phase_Params::Scale);
        const std::size_t si = Profile_Shape_Tables::Index(ph, A);
        for (int i = 1; i <= npts; ++i) {
            const std::int64_t kr = P.KR(std::size_t(i - 1), ca);
            // KR packs the first and last reflection reaching the point as first + maxr * last.
            // With maxr = 1000, 12007 means reflections 7 to 12. A zero at either end means there
            // is nothing to add.
            const int first = int(kr % maxr), last = int((kr / maxr) % maxr);
            if (first == 0 || last == 0) continue;
            const float x = P.TXV(std::size_t(i - 1), ca);
            double sum = 0.0;
            for (int r = first; r <= last && r <= int(M.size()); ++r) {
                const std::size_t row = std::size_t(r - 1);
                // The range mixes the phases, so those of other phases are passed over here and
                // taken in their own turn of the outer loop. A reflection without a partner in B
                // contributes nothing.
                if (Decode_Reflection(refl.IREFS(row, ca)).phase != ph || M[row] == 0) continue;
                const float T = refl.REFS(row, 1, ca), H = refl.REFS(row, 0, ca);
                const float th = T / Rad * 0.5f;
                pp.TWOTH = x;
                pp.IPH = ph;
                pp.FWHM = H;
                pp.USE_ASYM = T <= pf.AsyLim;
                // Both sides of the peak share one width unless the split shape below reads a
                // second one.
                float HR = H;
                switch (shape) {
                    case Shape::Pseudo_Voigt: case Shape::Split_Pseudo_Voigt: case Shape::Axial_Pseudo_Voigt:
                        // The mixing parameter is linear in T: X = 0.001 and Shape1 = 0.2 give
                        // 0.25 at T = 50.
                        shapes.ETA_CUR[si] = PP(Phase_Slot::X) * T + PP(Phase_Slot::Shape1);
                        if (split) {
                            shapes.ETA_RIGHT[si] = PP(Phase_Slot::X_Rght) * T + PP(Phase_Slot::Eta_Rght0);
                            HR = refl.HALFL(row, ca);
                            pp.FWHM_R = HR;
                        }
                        if (shape == Shape::Axial_Pseudo_Voigt) {
                            pp.ASYM_SL = refl.SL_I(row, ca) + PP(Phase_Slot::Shp1);
                            pp.ASYM_DL = refl.DL_I(row, ca) + PP(Phase_Slot::Shp2);
                        }
                        break;
                    case Shape::Pearson_VII: {
                        // The exponent varies with 100/T and its square: X = 0.5, Shape1 = 1 and Y
                        // = 0.25 give 1 + 1 + 1 = 3 at T = 50. It must be in the tables before
                        // PEARSON_VII_SETUP runs, which reports through its result whether the
                        // exponent can be used.
                        const float m = PP(Phase_Slot::X) * 100.0f / T + PP(Phase_Slot::Shape1) +
                                        PP(Phase_Slot::Y) * 10000.0f / (T * T);
                        shapes.ETA_CUR[si] = m;
                        if (!PEARSON_VII_SETUP(pp, shapes, A)) PEARSON_VII_STOP(job, m);
                        break;
                    }
                    case Shape::Tch_Pseudo_Voigt:
                        shapes.ETA_CUR[si] = refl.GAM(row, ca);
                        pp.ASYM_SL = refl.SL_I(row, ca) + PP(Phase_Slot::Shp1);
                        pp.ASYM_DL = refl.DL_I(row, ca) + PP(Phase_Slot::Shp2);
                        break;
                    case Shape::Back_To_Back_Pseudo_Voigt: case Shape::Ikeda_Carpenter_Pseudo_Voigt:
                        pp.TOF_ALPHA = refl.REFS(row, 4, ca);
                        pp.TOF_BETA = refl.REFS(row, 5, ca);
                        pp.TOF_WIDTH = H;
                        pp.TOF_ETA = refl.GAM(row, ca);
                        pp.TOF_EXTRA = irf.Beta1_i + PP(Phase_Slot::Beta1);
                        break;
                    case Shape::Three_Pseudo_Voigts:
                        pp.W2 = PP(Phase_Slot::Shp2) * std::tan(th) + PP(Phase_Slot::Y);
                        // Rad turns the tangent term into degrees, the unit of the positions.
                        pp.SEP = PP(Phase_Slot::Shp1) * Rad * std::tan(th);
                        pp.W1 = PP(Phase_Slot::X);
                        shapes.ETA_CUR[si] = PP(Phase_Slot::Shape1);
                        break;
                    default: break;
                }
                float pos = T;
                if (pf.Uni == 1) {
                    const float d = refl.REFS(row, 3, ca);
                    pp.TOF_D = d;
                    // The position follows d here and not an angle, so the asymmetry correction,
                    // which divides by tangents of the angle, is switched off again.
                    pp.USE_ASYM = false;
                    // With the crossover kind T is used as stored; otherwise the zero shifts and
                    // the term in d squared are added.
                    if (Profile_Of(pf.Npr).rise_decay != Rise_Decay::Crossover)
                        pos = zero + T + dtt2 * d * d + irf.Zero_i;
                } else if (pf.Uni == 2) {
                    const float d4 = refl.REFS(row, 3, ca);
                    // Row entry 3 is inverted for this kind of pattern, and a zero entry gives 0
                    // instead of a division by zero.
                    pp.TOF_D = d4 != 0.0f ? 1.0f / d4 : 0.0f;
                    pos = zero + T + dtt2 * pp.TOF_D * pp.TOF_D;
                } else {
                    // The cosine term takes the full angle for the geometries selected above and
                    // half of it otherwise: at T = 60 the factor is 0.5 or 0.866. The shifts of
                    // the phase are added to those of the pattern.
                    const float g = geometry ? std::cos(2.0f * th) : std::cos(th);
                    pos = zero + T + PP(Phase_Slot::Ph_Zero) + (sycos + PP(Phase_Slot::Ph_SyCos)) * g +
                          (sysin + PP(Phase_Slot::Ph_SySin)) * std::sin(2.0f * th);
                }
                const float delta = x - pos;
                pp.TWOTH0 = pos;
                pp.DELTA = delta;
                // In a split profile the second width holds above the peak position and the first
                // one at and below it.
                const float h = split && delta > 0.0f ? HR : H;
                // Squared distance from the peak in units of the width, compared with Wdt squared.
                // A width of 0.2 and a distance of 0.5 give 6.25, which is beyond Wdt = 2. A zero
                // width gets a huge value, so the reflection is normally cut off instead of
                // dividing by zero.
                const float x2 = h != 0.0f ? delta * delta / (h * h) : 1.0e30f;
                if (x2 > pf.Wdt * pf.Wdt) continue;
                float As = 1.0f;
                if (pp.USE_ASYM) {
                    const float t1 = std::tan(th);
                    // The tangent of the full angle diverges at 90 degrees; the large number
                    // stands in for it and makes the Asym3 and Asym4 terms vanish there.
                    const float t2 = std::abs(T - 90.0f) < 1.0e-5f ? 1.0e37f : std::tan(2.0f * th);
                    float fa = 0.0f, fb = 0.0f;
                    ASYM_TERMS(delta / H, fa, fb);
                    As = 1.0f - (PP(Phase_Slot::Asym1) * fa + PP(Phase_Slot::Asym2) * fb) / t1 -
                         (PP(Phase_Slot::Asym3) * fa + PP(Phase_Slot::Asym4) * fb) / t2;
                    // A strong asymmetry could turn the factor zero or negative far from the peak;
                    // the small floor keeps the contribution from changing sign.
                    if (As <= 0.0f) As = 1.0e-4f;
                }
                float omega = 0.0f;
                if (!PROFILE_VALUE(job, pp, shapes, A, code, x2, pos, omega)) PROFILE_CODE_STOP(job);
                // This is the one place where B enters: its FF multiplies the scale, the intensity
                // factor and the correction of A. M holds row numbers from 1, hence the shift.
                sum += double(scale) * refl.REFS(row, 2, ca) * refl.CORR(row, ca) *
                       refl.FF(std::size_t(M[row] - 1), cb) * omega * As;
            }
            // Each phase adds its share to what the earlier ones left, which is why NR is cleared
            // before the loop over phases.
            NR[std::size_t(i - 1)] += float(sum);
        }
    }
}

// Builds the curves for both files: net observed O, calculated C, non-resonant NR and its noisy
// copy S, then the differences DO and DC. The returned curves share the factor f, but the noise
// has to be drawn before NR is scaled.
Anomalous_Curves Anomalous_Differences(Job_State& job, int A, int B) {
    const std::size_t ca = std::size_t(A - 1);
    const int n = job.setup.pattern[ca].NPTS;
    const auto& P = job.work.point;
    Anomalous_Curves c;
    const std::size_t nn = std::size_t(std::max(n, 0));
    c.O.resize(nn);
    c.C.resize(nn);
    c.NR.resize(nn);
    c.S.resize(nn);
    std::vector<float> b(nn);
    float mo = -1.0e30f;
    for (int i = 1; i <= n; ++i) {
        b[std::size_t(i - 1)] = BACKGROUND_AT_POINT(job, i, A);
        // The background is taken off the observed values only, since YC does not contain it. It
        // is kept in b because the noise needs it again.
        c.O[std::size_t(i - 1)] = P.Y(std::size_t(i - 1), ca) - b[std::size_t(i - 1)];
        mo = std::max(mo, c.O[std::size_t(i - 1)]);
    }
    // A largest net intensity of 0 or below would give infinite or
    // inverted files: the intensities are then written unscaled.
    c.f = 1.0f;
    if (mo > 0.0f)
        c.f = 100.0f / mo;
    else if (n > 0)
        WRITE_MESSAGE(job, " => Warning: the largest net observed intensity of pattern " + std::to_string(A) +
                               " is not positive; the anomalous files are not scaled");
    for (int i = 0; i < n; ++i) {
        c.O[std::size_t(i)] *= c.f;
        c.C[std::size_t(i)] = c.f * P.YC(std::size_t(i), ca);
    }
    NONRESONANT_PROFILE(job, A, B, c.NR);
    // The seed must be set before the first deviate is drawn. When the first given seed is 0, the
    // pair in use is reported on channel 7, so that the same noise can be asked for again.
    SET_RANDOM_SEED(job, job.output.NOISE_SEED);
    if (job.output.NOISE_SEED[0] == 0)
        job.run.files.Out(7) << " => Seed of the counting noise: " << job.run.random_seed[0] << ' '
                             << job.run.random_seed[1] << '\n';
    for (std::size_t i = 0; i < nn; ++i) {
        // Counting noise depends on the whole count, so the background is added before the draw
        // and removed after it, and the scale comes last. A count of 10000 scatters by about 100,
        // or 1 percent; drawn after scaling to 100 it would scatter by 10 percent. Negative
        // expectations are raised to 0.
        c.S[i] = float(LTCX_Random_Deviates::Poisson_Deviate(std::max(c.NR[i] + b[i], 0.0f))) - b[i];
        c.NR[i] *= c.f;
        c.S[i] *= c.f;
    }
    c.DO.resize(nn);
    c.DC.resize(nn);
    for (std::size_t i = 0; i < nn; ++i) {
        // The observed difference subtracts the noisy curve and the calculated one the smooth
        // curve, so only DO carries simulated scatter.
        c.DO[i] = c.O[i] - c.S[i];
        c.DC[i] = c.C[i] - c.NR[i];
    }
    return c;
}

std::string Anomalous_Prf_Text(const Job_State& job, int A, const Anomalous_Curves& c) {
    auto G = [&](int k) { return job.globals.value[Pattern_Globals::Index(k, A)]; };
    std::string title = LTCX_Text::Fixed_Text(job.kvc.Title, 150);
    // A leading COMM keyword is removed, so the title shows only the text after it.
    if (title.compare(0, 4, "COMM") == 0) title = title.substr(4);
    Fixed_Prf_Content f;
    f.title = "Anomalous-Difference patterns for : " + std::string(LTCX_Text::Trimmed(title));
    f.zero = G(Global_Slot::Zero);
    f.constants = {G(Global_Slot::Zero), G(Global_Slot::SyCos),
                   G(Global_Slot::SySin)};  // as stored, whatever the kind of pattern
    f.obs = c.DO;
    f.calc = c.DC;
    f.decimals = 3;
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    int nvk_active = 0;
    for (int ph = 1; ph <= nph; ++ph)
        if (!job.codes.Phase_Excluded[std::size_t(ph - 1)]) nvk_active += job.phase.phase[std::size_t(ph - 1)].Nvk;
    f.nr = Active_Reflections(job, A);
    // One active phase with propagation vectors is enough to set this flag for the whole file.
    f.vectors = nvk_active != 0;
    std::ostringstream out;
    Write_Fixed_Prf(job, out, A, f);
    return out.str();
}

// Lays out four curves: O, C and NR around their own zero, and DC moved by an offset to keep it
// apart from them. S is not drawn itself and acts through DO on the limits of the y axis.
std::string Anomalous_Sgf_Text(const Job_State& job, int A, int B, const Anomalous_Curves& c, const std::string& date_line) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(A - 1)];
    const int n = int(c.DO.size());
    Sgf_Layout g;
    g.date_line = date_line;
    g.main_legend = job.kvc.Title;
    g.x_legend = "2Theta (degrees)";
    g.y_legend = "Dif-Intensity (a.u.)";
    g.xmin = pf.Thmin;
    g.xmax = pf.Thmax;
    float dmin = 1.0e30f, domin = 1.0e30f, domax = -1.0e30f;
    for (int i = 0; i < n; ++i) {
        domin = std::min(domin, c.DO[std::size_t(i)]);
        domax = std::max(domax, c.DO[std::size_t(i)]);
        dmin = std::min(dmin, c.DO[std::size_t(i)] - c.DC[std::size_t(i)]);
    }
    // The offset is 1.2 times the lowest observed difference: with -10 it is -12, and a DC value
    // of 3 is drawn at -9. The lower axis limit moves by the same amount.
    const float m = 1.2f * domin;
    g.ymin = dmin + m;
    g.ymax = domax;
    // Entry 0 of CODEFIL is the name of the job, so the pattern numbers index the names of the
    // patterns without a shift.
    const std::string na(LTCX_Text::Trimmed(job.shell.CODEFIL[std::size_t(A)]));
    const std::string nb(LTCX_Text::Trimmed(job.shell.CODEFIL[std::size_t(B)]));
    const std::string obs = " Observed: " + na + " minus " + nb;
    g.curves = {{obs, " Yobs(res) ", "4", "1.5", "RGB(  0,  0,255)", "0", c.O},
                {obs, " Ycal(res) ", "4", "0.0", "RGB(  0,  0,255)", "1", c.C},
                {obs, " Ycal(non-res) ", "4", "0.0", "RGB(  255,  0,0)", "1", c.NR},
                {" Calculated: " + na + " minus " + nb, "  Ycal(res)-Ycal(non-res)", "4", "0.0", "RGB(  0,  0,  0) ", "1", c.DC}};
    for (float& v : g.curves[3].y) v += m;
    // The curves are drawn at the points of A, which need not be equidistant.
    g.abscissa.assign(&job.work.point.TXV(0, std::size_t(A - 1)), &job.work.point.TXV(0, std::size_t(A - 1)) + n);
    return Sgf_File_Text(g);
}

// The curves are calculated once and handed to both writers, so the two files show the same noise.
// The .sgf file is attempted only if the .prf file was written.
void WRITE_ANOMALOUS_PRF(Job_State& job, int A, int B) {
    const std::string base = Anomalous_File_Base(job, A, B);
    const Anomalous_Curves c = Anomalous_Differences(job, A, B);
    std::string date, time;
    DATE_TIME_TEXT(job, date, time);
    if (Write_Run_Output(job, base + ".prf", Anomalous_Prf_Text(job, A, c)))
        Write_Run_Output(job, base + ".sgf", Anomalous_Sgf_Text(job, A, B, c, Sgf_Date_Line(job.run.DATE_VALUES)));
}

}  // namespace Korvel
