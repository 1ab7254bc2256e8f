// The profile-points file (.spr) of a pattern refined by profile matching:
// for the points nearest the peaks of the extracted reflections, which
// reflections contribute and with what weight, so that a later intensity
// search compares its model with the observed profile.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/profile_shapes.hpp"
#include "cycle/tof.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/sorting.hpp"
#include "math/tof_profiles.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "output/result_files.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_point.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_I;

namespace {

constexpr float Rad_Per_Degree = 0.017453292f;

// A negative code stands for a phase number above 8: an unpacked phase of 3 means phase 3 for a
// code of zero or more and phase 11 for a negative one.
int Phase_Of(std::int64_t code) {
    const Reflection_Identity id = Unpack_IREFS(code);
    return code >= 0 ? id.phase : 8 + id.phase;
}

}  // namespace

// Works in two passes. The first numbers the selected reflections and collects the profile points
// nearest the peaks of the chosen phase; the second writes for each point its intensities and the
// weights of the reflections that reach it. The counts must head the file, so the points have to
// be complete before the first line goes out.
void Write_Spr(Job_State& job, int n, std::ostream& out) {
    const Pattern_Entry& pf = job.patt.pattern[std::size_t(n - 1)];
    const auto& refl = job.work.refl;
    const std::size_t nn = std::size_t(n - 1);
    // The count is held to the column length of the array, since point numbers index it directly.
    const int npts = std::min<int>(job.setup.pattern[nn].NPTS, int(job.work.point.TXV.extent[0]));
    const int nph = std::clamp(job.kvc.Nph, 0, NPHT);
    const int maxreflx = job.dims.MaxREFLX;
    int nref = 0;
    // The reflections of all phases of a pattern share one list, so its length is the sum over the
    // phases, again held to the array's size.
    for (int j = 1; j <= NPHT; ++j) nref += job.data.NREF(j, n);
    nref = std::min<int>(nref, int(refl.IREFS.extent[0]));
    // The arrays are stored column by column, so pattern n begins n - 1 column lengths in, and
    // point i is found at txv[i - 1].
    const float* txv = job.work.point.TXV.data.data() + job.work.point.TXV.extent[0] * nn;

    // Running numbers over the selected reflections of every profile-matching
    // phase; the points come from the chosen phase (the last of them), whose
    // weights the file carries.
    std::vector<int> running(std::size_t(std::max(nref, 0)), 0);
    std::vector<int> points;
    int chosen = 0, next = 0;
    // The last phase must be known before the main loop, because earlier phases are numbered there
    // but may not add points.
    for (int k = 1; k <= nph; ++k)
        if (job.stfac.phase[std::size_t(k - 1)].Jbt == 2) chosen = k;
    for (int k = 1; k <= nph; ++k) {
        if (job.stfac.phase[std::size_t(k - 1)].Jbt != 2) continue;
        const Partition_Context c = Make_Partition_Context(job, k, n, 0.0f);
        for (int r = 1; r <= nref; ++r) {
            const std::int64_t code = refl.IREFS(std::size_t(r - 1), nn);
            // Reflections passed over here keep the running number 0, which the second pass takes
            // as "no number".
            if (Phase_Of(code) != k || Unpack_IREFS(code).code != 1) continue;
            // Numbering comes before the tests on the position, so a reflection whose peak lies
            // off the range still uses up a number.
            running[std::size_t(r - 1)] = ++next;
            if (k != chosen || npts < 1) continue;
            float p = 0.0f;
            if (!Reflection_Position(job, c, r, p)) continue;
            int idx = 0;
            // Adding 1.5 before the cut to an integer rounds to the nearest point counted from 1:
            // with Thmin 10 and Step 0.02 a peak at 10.047 gives 2.35 + 1.5 = 3.85, so point 3 at
            // 10.04. A peak more than half a step below Thmin gives 0 or less and is dropped
            // below. Patterns without a constant step look the position up in the abscissas.
            if (job.setup.pattern[nn].CONST_STEP == 1)
                idx = pf.Step != 0.0f ? int((p - pf.Thmin) / pf.Step + 1.5f) : 1;
            else
                idx = LTCX_Math_General::Locate_R(std::span<const float>(txv, std::size_t(npts)), npts, p);
            // A peak off the measured range has no point of its own.
            if (idx < 1 || idx > npts) continue;
            bool found = false;
            // Neighbouring peaks can share a point, which must be listed once. The search goes
            // back from the newest entry and ends at the first smaller one, so it counts on an
            // ascending list: with 4, 9, 12 stored, 9 is found at the second step, while 13 stops
            // at once and is added.
            for (auto it = points.rbegin(); it != points.rend(); ++it) {
                if (*it == idx) {
                    found = true;
                    break;
                }
                if (*it < idx) break;
            }
            if (!found) points.push_back(idx);
        }
    }

    const int npoi = int(points.size());
    std::int64_t first = 0, last = 0;
    int neff = 0;
    // Neff is the last reflection that the last point refers to, and 0 when there are no points.
    if (npoi > 0) {
        Unpack_KR(job.work.point.KR(std::size_t(points.back() - 1), nn), maxreflx, first, last);
        neff = int(last);
    }
    out << "! Npoi  Neff x-unit\n" << Fmt_I(npoi, 6) << Fmt_I(neff, 6) << Fmt_I(pf.Uni, 6) << '\n';
    // Other units end the file after the line of counts; 0 and 1 get the column titles even when
    // no points follow.
    if (pf.Uni != 0 && pf.Uni != 1) return;
    out << "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      "
        << (pf.Uni == 0 ? "2theta     2theta1     2theta2" : "   TOF        TOF1        TOF2") << '\n'
        << "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions\n";
    if (npoi == 0) return;

    // Points are stored only for the chosen phase, so from here on chosen is at least 1 and valid
    // as an index.
    const Partition_Context c = Make_Partition_Context(job, chosen, n, 0.0f);
    Profile_Shape_Tables shapes(job.npatt);
    const std::size_t si = Profile_Shape_Tables::Index(chosen, n);
    const int npr = job.phase.In_Pattern(chosen, n).Npr;
    const Profile_Code& profile = Profile_Of(npr);
    const auto P = [&](int slot) { return job.phase_params.value[Phase_Params::Index(chosen, slot, n)]; };
    const float tof_extra = job.irf.pattern[nn].Beta1_i + P(Phase_Slot::Beta1);
    const float bank = job.globals.value[Pattern_Globals::Index(Global_Slot::TOF_2Theta, n)];
    // At least one place is kept, so a MaxOVERL of 0 still leaves room for a weight.
    std::vector<float> weights(std::size_t(std::max(job.dims.MaxOVERL, 1)));
    const float* y = job.work.point.Y.data.data() + job.work.point.Y.extent[0] * nn;
    const float* var = job.work.point.VAR.data.data() + job.work.point.VAR.extent[0] * nn;
    const float* yc = job.work.point.YC.data.data() + job.work.point.YC.extent[0] * nn;
    PROFILE_POINT pp;
    pp.IPH = chosen;
    // A point without weights shows an empty range NRef1..NRef1 - 1 that
    // the reader accepts: NRef1 is never below 1.
    int nref1 = 1;
    std::string line;
    for (int N = 1; N <= npoi; ++N) {
        const int i = points[std::size_t(N - 1)];
        const float b = BACKGROUND_AT_POINT(job, i, n);
        // Counts below the background are written as 0, never as a negative net intensity.
        const float net = std::max(0.0f, y[i - 1] - b);
        Unpack_KR(job.work.point.KR(std::size_t(i - 1), nn), maxreflx, first, last);
        int m = 0, r_first = 0, r_last = 0;
        double S = 0.0;
        // The stored range is cut to 1..nref, and a range with last below first leaves the point
        // without weights.
        for (std::int64_t r = std::max<std::int64_t>(first, 1); r <= std::min<std::int64_t>(last, nref); ++r) {
            const std::size_t rr = std::size_t(r - 1);
            const std::int64_t code = refl.IREFS(rr, nn);
            // The range can include reflections of other phases lying between those of the chosen
            // one, so each is tested.
            if (Phase_Of(code) != chosen) continue;
            // The code is tested for 2theta patterns only; in time of flight each reflection of
            // the phase in the range contributes.
            if (pf.Uni == 0 && Unpack_IREFS(code).code != 1) continue;
            // When the buffer is full the remaining reflections are left out of the weights and of
            // the sum S alike.
            if (m >= int(weights.size())) break;
            float x = 0.0f;
            Reflection_Position(job, c, int(r), x);
            // Two positions are in use: x, computed by Reflection_Position, centres the profile,
            // while the stored x0 steers the asymmetry and is the one printed.
            const float H = refl.REFS(rr, 0, nn), x0 = refl.REFS(rr, 1, nn);
            const float delta = txv[i - 1] - x;
            pp.DELTA = delta;
            pp.FWHM = H;
            pp.FWHM_R = H;
            pp.TWOTH = txv[i - 1];
            pp.TWOTH0 = x;
            float w = 0.0f;
            if (pf.Uni == 0) {
                // The shape calls below receive the tables and not GAM, so the value of this
                // reflection has to be entered before them.
                shapes.ETA_CUR[si] = refl.GAM(rr, nn);
                if (profile.shape == Peak_Shape::Pearson_VII && !PEARSON_VII_SETUP(pp, shapes, n))
                    PEARSON_VII_STOP(job, shapes.ETA_CUR[si]);
                pp.ASYM_SL = refl.SL_I(rr, nn) + c.asym_sl;
                pp.ASYM_DL = refl.DL_I(rr, nn) + c.asym_dl;
                pp.USE_ASYM = pp.ASYM_SL != 0.0f || pp.ASYM_DL != 0.0f;
                float A = 1.0f;
                // The correction applies up to the angle asylim only, and a zero width is kept out
                // because delta is divided by it.
                if (x0 <= c.asylim && H > 0.0f) {
                    const float t1 = std::tan(0.5f * x0 * Rad_Per_Degree), t2 = std::tan(x0 * Rad_Per_Degree);
                    float fa = 0.0f, fb = 0.0f;
                    ASYM_TERMS(delta / H, fa, fb);
                    // The first two coefficients are scaled by 1/tan(theta), the other two by
                    // 1/tan(2theta). With all four at zero A is exactly 1.
                    A = 1.0f - (c.asym[0] * fa + c.asym[1] * fb) / t1 - (c.asym[2] * fa + c.asym[3] * fb) / t2;
                    // The negated test replaces NaN as well as zero and negative factors by a
                    // small positive one.
                    if (!(A > 0.0f)) A = 1.0e-4f;
                }
                float omega = 0.0f;
                // A reflection without width gets the weight 0 but still counts as a contribution,
                // so the range of numbers has no gap.
                if (H > 0.0f) PROFILE_VALUE(job, pp, shapes, n, npr, delta * delta / (H * H), x, omega);
                // The weight leaves out the scale factor and FF; they enter only in the sum S, so
                // a reader can combine the weights with other intensities.
                w = omega * A * refl.REFS(rr, 2, nn) * refl.CORR(rr, nn);
            } else {
                // The Lorentzian part only where the reflection has one.
                const bool lorentzian = refl.HALFL(rr, nn) > Tof_Lorentzian_Switch;
                const float alpha = refl.REFS(rr, 4, nn), beta = refl.REFS(rr, 5, nn), eta = refl.GAM(rr, nn);
                const bool crossover = profile.rise_decay == Rise_Decay::Crossover;
                // The zero shift Zero_i is taken off for each rise and decay form except
                // Crossover.
                const float dt = crossover ? delta : delta - job.irf.pattern[nn].Zero_i;
                // Stays 0 for a shape that is neither of the two below, and the weight is then 0
                // too.
                float T = 0.0f;
                if (profile.shape == Peak_Shape::Back_To_Back_Pseudo_Voigt)
                    tof_profiles::Tof_Jorgensen(dt, alpha, beta, H, eta, lorentzian, T, nullptr);
                else if (profile.shape == Peak_Shape::Ikeda_Carpenter_Pseudo_Voigt)
                    tof_profiles::Tof_Jorgensen_Vondreele(dt, refl.REFS(rr, 3, nn), alpha, beta, H, eta, tof_extra,
                                                          bank, lorentzian, T, nullptr);
                w = T * refl.CORR(rr, nn) * refl.REFS(rr, 2, nn);
            }
            if (m == 0) {
                // The first contribution fixes NRef1. If it has no running number, the value of
                // the previous point stays, because nref1 lives outside the loop.
                nref1 = running[rr] > 0 ? running[rr] : nref1;
                r_first = int(r);
            }
            r_last = int(r);
            weights[std::size_t(m++)] = w;
            S += double(c.scale) * refl.FF(rr, nn) * w;
        }
        const bool tof_one = pf.Uni == 1 && job.kvc.Nph <= 1;
        const float col5 = tof_one ? net : float(S), col7 = tof_one ? yc[i - 1] : net;
        // The positions of the point's own first and last contributing reflections.
        const float x1 = r_first > 0 ? refl.REFS(std::size_t(r_first - 1), 1, nn) : 0.0f;
        // Without a contribution both positions are printed as 0.
        const float x2 = r_last > 0 ? refl.REFS(std::size_t(r_last - 1), 1, nn) : 0.0f;
        line.clear();
        // Read back in free format: a count or a time of flight beyond
        // F12.3 takes the columns it needs after a blank.
        line += Fmt_I(N, 6) + Fmt_I(i, 6) + Fmt_I(nref1, 6) + Fmt_I(nref1 + m - 1, 6) + Fmt_F_Wide(col5, 12, 3) +
                Fmt_F_Wide(var[i - 1], 12, 3) + Fmt_F_Wide(col7, 12, 3) + Fmt_F_Wide(b, 12, 3) +
                Fmt_F_Wide(txv[i - 1], 12, 3) + Fmt_F_Wide(x1, 12, 3) + Fmt_F_Wide(x2, 12, 3);
        out << line << '\n';
        // Ten weights give one line of eight and one of two; a point without weights gets no such
        // line.
        for (int j = 0; j < m; j += 8) {
            line.assign(24, ' ');
            for (int q = j; q < std::min(m, j + 8); ++q) line += LTCX_Format::Fmt_F_Figures(weights[std::size_t(q)], 12, 4);
            out << line << '\n';
        }
    }
}

// Chooses the file name, lets Write_Spr fill the stream and leaves the completion to
// Commit_Run_Output, which is called even if the file did not open.
void WRITE_SPR(Job_State& job, int n) {
    // The index is checked before TEMP_FILE is read, so a pattern number outside the table falls
    // back to the job's name, as an empty entry does.
    std::string name(LTCX_Text::Trimmed(n >= 1 && std::size_t(n) < job.shell.TEMP_FILE.size() ? job.shell.TEMP_FILE[std::size_t(n)]
                                                                                             : std::string()));
    // Ipr -1 names the file after the job.
    if (name.empty()) name = LTCX_Text::Trimmed(job.shell.CODEFIL[0]);
    // A point in a folder's name is no extension (the job's folder comes first).
    if (!LTCX_Files::To_Path(name).has_extension()) name += ".spr";
    LTCX_Files::Output_File file(LTCX_Files::To_Path(name));
    if (file) Write_Spr(job, n, file.Stream());
    Commit_Run_Output(job, file);
}

}  // namespace Korvel
