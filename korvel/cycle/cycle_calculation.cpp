// The calculation of a least-squares cycle: the patterns calculated at the
// cycle's values, their Chi2, and what the job asks written of them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cycle/cycle.hpp"
#include "cycle/cycle_listing.hpp"
#include "cycle/cycles.hpp"
#include "cycle/normal_matrix.hpp"
#include "cycle/verdict.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/kvc_frame.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_agreement.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Cycle_Run {

// Whether the background of a pattern is linear in its global parameter g:
// the calculated background is a sum of fixed functions times the
// coefficient (the polynomial and its inverse powers, the cosine and
// Chebyshev series, the heights of points joined by straight lines, the
// Debye amplitudes, the scale and offset of a background read from a file,
// the user's background profiles). Not the Debye distances (in sin(qr)/qr),
// nor the stretch and shift of a background read from a file.
bool Linear_Background_Term(const Pattern_Entry& pf, int g) {
    if (g >= 391 && g <= 400) return pf.MORE == 2 || pf.MORE == 3;
    const bool negative = pf.Nba_Sign == -1;
    const bool debye_amplitude = negative && pf.Nba == 1 && g >= 26 && g <= 31;
    // A background read from a file is transformed on the fly, whatever
    // the heights do.
    if (!negative && pf.Nba == 1) return !pf.Bkg_Refined && (g == 14 || g == 15);
    if (pf.Bkg_Refined) return (g >= 14 && g <= 13 + std::min(pf.Nba, IBACP)) || debye_amplitude;
    if (pf.Nba == 0 || (negative && pf.Nba == 3)) return g >= 14 && g <= 25;
    if (negative && pf.Nba == 1) return (g >= 14 && g <= 25) || debye_amplitude;
    if (negative && pf.Nba == 4) return g >= 14 && g <= 31;
    if (negative && pf.Nba == 5) return g >= 14 && g <= 37;
    return false;
}

// Whether the calculated pattern is linear in every refined parameter, so
// that a whole Gauss-Newton step lands on the minimum itself: each number
// refines only scale factors of phases in profile patterns and background
// terms the background is linear in, under weights of the observed counts
// (Iwg 0), without relaxation. A number found anywhere else (an atom, a
// cell, a width, a propagation vector) makes the fit non-linear, as does a
// pattern whose calculation moves between cycles by itself: a background
// filtered from the residual, intensities extracted by profile matching.
bool Cycles::Linear_Fit() const {
    const int n = nparam_;
    if (n < 1 || job_.kvc.Cry != 0) return false;
    const Run_Scalars& k = job_.kvc;
    if (k.R_at != 1.0f || k.R_an != 1.0f || k.R_pr != 1.0f || k.R_gl != 1.0f) return false;
    std::vector<unsigned char> linear(std::size_t(n) + 1, 0);
    const auto other = [&](long long num) { return num >= 1 && num <= n; };
    const int nph = std::min(job_.kvc.Nph, NPHT);
    for (int p = 1; p <= npatt_; ++p) {
        const Pattern_Entry& pf = Pattern(job_, p);
        if (Refined(job_, p) && !Intint(job_, p)) {
            if (pf.Nba_Sign == -1 && pf.Nba == 2) return false;
            for (int ph = 1; ph <= nph; ++ph)
                if (job_.phase.In_Pattern(ph, p).Contribution != 0 && std::abs(job_.stfac.phase[std::size_t(ph - 1)].Jbt) == 2)
                    return false;
        }
        for (int g = 1; g <= NGL; ++g) {
            const int num = Global_Number(job_, g, p);
            if (!other(num)) continue;
            if (!Refined(job_, p) || Intint(job_, p) || pf.Iwg != 0 || !Linear_Background_Term(pf, g)) return false;
            linear[std::size_t(num)] = 1;
        }
        for (int ph = 1; ph <= nph; ++ph)
            for (int slot = 1; slot <= MPAR; ++slot) {
                const int num = Phase_Param_Number(job_, ph, slot, p);
                if (!other(num)) continue;
                if (slot != Phase_Params::Scale || !Refined(job_, p) || Intint(job_, p) || pf.Iwg != 0) return false;
                linear[std::size_t(num)] = 1;
            }
    }
    for (const auto num : job_.atoms.number)
        if (other(num)) return false;
    for (int ph = 1; ph <= nph; ++ph)
        for (const auto& v : job_.codes.Kvec[std::size_t(ph - 1)].number)
            for (const int num : v)
                if (other(num)) return false;
    for (const auto& set : job_.domains.Set)
        for (const auto& d : set.Domain)
            for (const float code : d.Pop_Number)
                if (code >= 1.0f && code <= float(n)) return false;
    return std::all_of(linear.begin() + 1, linear.end(), [](unsigned char l) { return l != 0; });
}

// Whether a phase is refined by profile matching in a refined profile pattern.
bool Cycles::Profile_Matching() const {
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        for (int ph = 1; ph <= std::min(job_.kvc.Nph, NPHT); ++ph)
            if (job_.phase.In_Pattern(ph, p).Contribution != 0 && std::abs(job_.stfac.phase[std::size_t(ph - 1)].Jbt) == 2)
                return true;
    }
    return false;
}

// Whether a profile-matching phase starts from intensities the run did not
// read from its reflection file.
bool Cycles::Fresh_Matching_Start() const {
    if (job_.kvc.Cry != 0) return false;
    for (int p = 1; p <= npatt_; ++p) {
        if (!Refined(job_, p) || Intint(job_, p)) continue;
        for (int ph = 1; ph <= std::min(job_.kvc.Nph, NPHT); ++ph) {
            const Phase_Pattern_Entry& e = job_.phase.In_Pattern(ph, p);
            if (e.Contribution != 0 && std::abs(job_.stfac.phase[std::size_t(ph - 1)].Jbt) == 2 && e.Irf_Start != 2)
                return true;
        }
    }
    return false;
}

// The Chi2 that the cycle's lines show: of a job of one profile pattern
// its R-factor line's (all points not excluded), else the global one.
float Cycles::Shown_Chi2(float chi2) {
    if (job_.kvc.Cry != 0) return chi2;
    int only = 0;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        if (Intint(job_, n) || only != 0) return chi2;
        only = n;
    }
    if (only == 0 || std::size_t(only) > job_.setup.agreement.size() ||
        std::size_t(only) > job_.profile_agreement.row.size())
        return chi2;
    // (Rwp / Rexp)^2 of the sums the pattern's agreement left, as its line
    // writes it: Rexp = 100 sqrt((N - P) / Sum w yobs^2).
    const Profile_Agreement& row = job_.profile_agreement.row[std::size_t(only - 1)];
    const int q = job_.dims.NumPATT > 0 ? job_.codes.NUM_LSQ_PARAMS / job_.dims.NumPATT : job_.codes.NUM_LSQ_PARAMS;
    const float nu = float(std::abs(job_.setup.agreement[std::size_t(only - 1)].A.N - q));
    if (!(row.SumwYobsSQ > 0.0f) || !(nu > 0.0f)) return chi2;
    const float ratio = row.Rwp / (100.0f * std::sqrt(nu / row.SumwYobsSQ));
    const float shown = ratio * ratio;
    return std::isfinite(shown) && shown > 0.0f ? shown : chi2;
}

// The rise and decay constants of the back-to-back exponentials must stay
// positive: a refinement that takes one through zero may fail later with a
// message about another parameter, so the parameters that make the constant
// are named as soon as a reflection among the points meets it.
void Cycles::Tof_Constant_Warnings(int n) {
    const Cycle_Pattern& cp = Cycle(job_, n);
    struct Constant {
        std::uint32_t phases;
        const char* what;
        bool alpha;
    };
    for (const Constant c : {Constant{cp.Tof_Bad_Alpha, "rise constant alpha", true},
                             Constant{cp.Tof_Bad_Beta, "decay constant beta", false}}) {
        if (c.phases == 0) continue;
        WRITE_MESSAGE_VALUES(job_, std::string(" W A R N I N G: TOF ") + c.what + " <= 0 somewhere in pattern:", n, 0.0f, 1);
        for (int ph = 1; ph <= std::min(job_.kvc.Nph, 32); ++ph) {
            if (!(c.phases & (std::uint32_t(1) << (ph - 1)))) continue;
            const int npr = job_.phase.In_Pattern(ph, n).Npr;
            const Rise_Decay rise = Profile_Of(npr).rise_decay;
            const char* names = rise == Rise_Decay::Crossover
                                    ? (c.alpha ? "alph0, alph1, alph0t, alph1t" : "beta0, beta1, beta0t, beta1t")
                                : rise == Rise_Decay::Ikeda_Carpenter ? (c.alpha ? "alph0, alph1" : "beta0")
                                                                      : (c.alpha ? "alph0, alph1" : "beta0, beta1");
            WRITE_MESSAGE(job_, " Made by the parameters " + std::string(names) + " of phase " + std::to_string(ph) +
                                    " (Npr " + std::to_string(npr) + ")");
        }
        WRITE_MESSAGE(job_, " The program continue ... but check these parameters next run!");
    }
}

// The range of each reflection is ordered from the widths of the pass
// before (Wdt times its FWHM each side). Kept for the run, it cut the tails
// of a reflection whose width grew since (U and W started at a third of the
// truth converged at 1.08 where a re-run of the file found 1.05) and reached
// beyond one whose width shrank (a long run that ordered again only as
// widths grew ended at 319.4 under Iwg 2, where its chains of short runs,
// each ordered from its own start, ended at 326): ranges follow the widths,
// ordered again once a width moved by more than this share of the width its
// range was ordered with, either way. (Which points have a Bragg
// contribution is decided by the pass from each reflection's reach at its
// width, not by the ranges.)
constexpr float Width_Moved = 0.01f;
// A width held at its floor (1E-10, its Gaussian and Lorentzian widths
// squared below 0) keeps the range it had: ordered from it, the reflection
// would reach no point in the next cycle, its width back or not (a long run
// converged at 1.07 where a re-run of its file found 0.99).
constexpr float Held_Width = 1.0e-9f;

bool Cycles::Widths_Moved(int n) const {
    if (std::size_t(n) > ordered_widths_.size()) return false;
    const std::vector<float>& was = ordered_widths_[std::size_t(n - 1)];
    const auto& refs = job_.work.refl.REFS;
    for (std::size_t j = 0; j < was.size(); ++j) {
        const float h = refs(j, 0, std::size_t(n - 1));
        if (std::isfinite(h) && h > Held_Width && std::fabs(h - was[j]) > Width_Moved * was[j]) return true;
    }
    return false;
}

void Cycles::Order_Reflections(int n, bool keep_held) {
    ordered_widths_.resize(std::size_t(npatt_));
    std::vector<float>& was = ordered_widths_[std::size_t(n - 1)];
    int d = 0;
    for (int k = 1; k <= std::clamp(job_.kvc.Nph, 0, NPHT); ++k) d += job_.data.NREF(k, n);
    auto& refs = job_.work.refl.REFS;
    const std::size_t count = std::size_t(std::clamp(d, 0, int(refs.extent[0]))), col = std::size_t(n - 1);
    // (The pass of the cycle computes every width it uses afresh.)
    if (keep_held && was.size() == count)
        for (std::size_t j = 0; j < count; ++j)
            if (!(refs(j, 0, col) > Held_Width) && std::isfinite(was[j])) refs(j, 0, col) = was[j];
    ORDER_REFLECTIONS(job_, n, Npts(job_, n));
    was.assign(count, 0.0f);
    for (std::size_t j = 0; j < count; ++j) was[j] = refs(j, 0, col);
}

void Cycles::Profile_Patterns(int c, bool order) {
    negative_width_now_.clear();
    std::vector<int> patterns;
    for (int n = 1; n <= npatt_; ++n)
        if (Refined(job_, n) && !Intint(job_, n)) patterns.push_back(n);
    for (int n : patterns) {
        if (order || job_.kvc.Ias == 1 || c == 1) Order_Reflections(n, false);
        else if (Widths_Moved(n)) Order_Reflections(n, true);
    }
    for (int n : patterns) {
        Cycle_Pattern& cp = Cycle(job_, n);
        cp.N_POINTS_SEEN = 0;
        cp.N_POINTS_REFL = 0;
        if (cp.BKG_ANALYTIC) CYCLE_BACKGROUND(job_, n);
        if (cp.BKG_FROM_FILE) FILE_BACKGROUND(job_, n);
    }
    WRITE_MESSAGE(job_, "Calculation of Yi for all points + Normal Matrix & Vector...");
    for (int n : patterns) {
        WRITE_MESSAGE_VALUES(job_, " Calculation for pattern:", n, 0.0f, 1);
        bool gauss = false, lorentz = false;
        const int uni = Pattern(job_, n).Uni;
        if (uni == 1) POINTS_PROFILE_TOF(job_, n, gauss, lorentz);
        else if (uni == 2) POINTS_PROFILE_EDX(job_, n, gauss, lorentz);
        else POINTS_PROFILE_CW(job_, n, gauss, lorentz);
        if (gauss) {
            WRITE_MESSAGE_VALUES(job_, " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", n, 0.0f, 1);
            WRITE_MESSAGE(job_, " The program continue ... but check FWHM parameters next run!");
        }
        if (lorentz) {
            WRITE_MESSAGE_VALUES(job_, " W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", n, 0.0f, 1);
            WRITE_MESSAGE(job_, " The program continue ... but check FWHM parameters next run!");
        }
        if (uni == 1) Tof_Constant_Warnings(n);
        // Every pattern's negative widths reach the closing warning.
        width_warning_ = width_warning_ || gauss || lorentz;
        if ((gauss || lorentz) && negative_width_now_.empty()) {
            negative_width_now_ = std::string("the ") + (gauss ? "Gaussian" : "Lorentzian") +
                                  " width squared is below 0 somewhere in pattern " + std::to_string(n);
            fig_.time_of_flight_widths = uni == 1;
            fig_.v_refined = false;
            for (int ph = 1; ph <= std::min(job_.kvc.Nph, NPHT); ++ph)
                for (const int slot : {Phase_Slot::V, Phase_Slot::V_Lam2}) {
                    const int num = Phase_Param_Number(job_, ph, slot, n);
                    if (slot == Phase_Slot::V || uni != 1) fig_.v_refined = fig_.v_refined || (num >= 1 && num <= nparam_);
                }
        }
        const int bad = Cycle(job_, n).Bad_Weights;
        if (bad > 0)
            WRITE_MESSAGE_VALUES(job_, " W A R N I N G: points without a positive weight denominator, skipped:", bad,
                                 0.0f, 1, " in pattern " + std::to_string(n));
    }
}

void Cycles::Integrated_Intensities() {
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        if (job_.kvc.Cry == 4) {
            if (job_.phase.In_Pattern(1, n).Irf == 2) {
                WRITE_MESSAGE(job_, " Simulation of flipping ratios");
                r_.CALC_INTINT_PATT(job_, n);
            } else {
                WRITE_MESSAGE(job_, " Simulation of single crystal intensities");
                r_.SIMUL_SX_INTENS(job_, n);
            }
            continue;
        }
        // Only the patterns that hold intensities: a profile pattern's rows
        // are already in the normal equations.
        if (!Intint(job_, n)) continue;
        if (job_.kvc_frame.Single_Pattern_Layout)
            WRITE_MESSAGE(job_, " Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...");
        const bool domains = job_.phase.Domain_Fractions_Present;
        if (Pattern(job_, n).Uni == 10) (domains ? r_.CALC_INTINT_LAUE_DOM : r_.CALC_INTINT_LAUE)(job_, n, nparam_);
        else (domains ? r_.CALC_INTINT_DOM : r_.CALC_INTINT)(job_, n, nparam_);
    }
}

void Cycles::Calculate_Patterns(int c, bool order) {
    const int n = nparam_;
    if (n > 0) {
        std::fill_n(job_.work.param.VX.data.begin(), n, 0.0f);
        for (int j = 1; j <= n; ++j) std::fill_n(&A(1, j), n, 0.0f);
    }
    if (job_.kvc.Cry == 0) Profile_Patterns(c, order);
    bool intint = false;
    for (int p = 1; p <= npatt_; ++p) intint = intint || (Refined(job_, p) && Intint(job_, p));
    if (intint) Integrated_Intensities();
}

float Cycles::Chi2(int c, int final_mark) {
    float chi2 = 0.0f;
    job_.cycle.CHI2_WSUM = 0.0f;
    const auto phases = [&](int n, bool call) {
        for (int k = 1; k <= job_.kvc.Nph; ++k) {
            const Phase_Pattern_Entry& e = job_.phase.In_Pattern(k, n);
            if (e.Contribution == 0) continue;
            if (call) (Pattern(job_, n).Uni == 10 ? r_.RFACT_INTINT_LAUE : r_.RFACT_INTINT)(job_, n, k, 2, c);
            if (std::abs(e.Irf) == 4) chi2 += W_Pat(job_, n) * job_.cycle.Phase_Chi2(k, n);
        }
    };
    const bool call = final_mark != 123;
    for (int n = 1; n <= npatt_; ++n) {
        if (!Refined(job_, n)) continue;
        if (job_.kvc.Cry != 0) {
            if (Intint(job_, n) || job_.kvc_frame.Single_Pattern_Layout) phases(n, call);
            continue;
        }
        if (Intint(job_, n)) {
            phases(n, call);
            continue;
        }
        job_.cycle.CHI2 = chi2;
        const float s = r_.CALC_SCOR(job_, n, c, final_mark);
        const int free = Cycle(job_, n).N_POINTS_REFL - nparam_ / npatt_;
        if (free <= 0 && final_mark != 123) {
            // Too few points left by a fit that ran away: its failure, a
            // divergence when Chi2 rose (judged on the finished cycles; this
            // one's sum is partial).
            if (const std::string why = Ran_Away(); !why.empty()) {
                const std::string text = why + ", and too few points with reflections are left in pattern " + std::to_string(n);
                // A divergence only when Chi2 rose on the way.
                if (Verdict::Chi2_Rose(fig_)) Diverged(c, text);
                else Failed(c, text);
                STOP_WARNING(job_, " => The least-squares cycles ended abnormally: no results written", true);
            }
        }
        if (free <= 0) {
            Listing() << " => Pattern" << Fmt_I(n, 3) << ": " << Cycle(job_, n).N_POINTS_REFL
                      << " points with reflections leave no degree of freedom for " << nparam_
                      << " refined parameters\n";
            STOP_WARNING(job_,
                         " Too few points with reflections in pattern " + std::to_string(n) +
                             " for the refined parameters: fix some of them",
                         true);
        }
        job_.cycle.CHI2_WSUM += W_Pat(job_, n) * s;
        chi2 += W_Pat(job_, n) * s / float(free);
    }
    job_.cycle.CHI2 = chi2;
    return chi2;
}

void Cycles::Dumps(int c, int which) {
    const int n = nparam_;
    if (which == 1) {
        const std::string_view h = " => LSQ matrix and vector before applying restraints and inversion at cycle:";
        Write_Dump_Header(Listing(), h, c);
        CONSOLE_LINE(job_, std::string(h) + Fmt_I(c, 5));
        Write_Matrix_Rows(Listing(), Rjac(), Ld(), job_.work.param.VX.data.data(), n);
    } else if (which == 2) {
        Write_Diagonal_Dump(Listing(), c, Rjac(), Ld(), n);
    } else {
        Write_Matrix_Dump(Listing(), " => LSQ matrix and vector before inversion at cycle:", c, Rjac(), Ld(),
                          job_.work.param.VX.data.data(), n);
    }
}

void Cycles::Scene_Files() {
    const int nph = std::clamp(job_.kvc.Nph, 0, NPHT);
    std::vector<std::unique_ptr<LTCX_Files::Output_File>> files(std::size_t(nph) + 1);
    const std::string code(Trimmed(job_.shell.CODEFIL[0]));
    int offset = 0;
    for (int k = 1; k <= nph; ++k) {
        const int jbt = std::abs(job_.stfac.phase[std::size_t(k - 1)].Jbt);
        int mode = 0;
        if (jbt == 1 || jbt == 5) {
            mode = -1;
            const std::string label = LTCX_Text::Fixed_Text("magph" + std::to_string(k), 7);
            for (int j = 1; j < k; ++j)
                if (job_.phase.phase[std::size_t(j - 1)].Name.find(label) != std::string::npos && files[std::size_t(j)]) {
                    r_.GEN_KVW_FILE(job_, k, offset, files[std::size_t(j)]->Stream(), j);
                    mode = j;
                    break;
                }
        } else if (jbt == 10) {
            mode = -10;
        }
        if (mode <= 0) {
            auto file = std::make_unique<LTCX_Files::Output_File>(LTCX_Files::To_Path(code + std::to_string(k) + ".kvw"));
            if (*file) {
                r_.GEN_KVW_FILE(job_, k, offset, file->Stream(), mode);
                files[std::size_t(k)] = std::move(file);
            }
        }
        offset += job_.phase.phase[std::size_t(k - 1)].Nat;
    }
    for (auto& f : files)
        if (f) Commit_Run_Output(job_, *f);
}

}  // namespace Korvel::Cycle_Run
