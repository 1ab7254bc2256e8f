// The profile lines that only some profile functions, data kinds and
// preferred-orientation models use: the time-of-flight block, the lambda(2)
// widths, the split pseudo-Voigt, S_L and D_L, the X/Y repair of function 7
// and the March-Dollase multi-axial table.
#include <string>

#include "math/fixed_format.hpp"
#include "setup/phase_listing.hpp"
#include "setup/profile_params.hpp"
#include "setup/setup.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using namespace Phase_Listing;

namespace {

// Lists the profile values of phase p in pattern n, choosing lines by the profile function and the
// pattern's flags. A Profile_Params object built from the job, phase and pattern gives access by
// slot number: F formats several slots in a row, V reaches one value and C one code. The
// time-of-flight writer only prints, whereas the further-profile writer also replaces negative X
// or Y values in place, so it has to run before anything that relies on those values being
// repaired.
void SL_DL_Block(Job_State& job, const Profile_Params& a) {
    Out(job, " => Further shape parameters (S_L and D_L):" + a.F({41, 42}, 10, 5));
    Out(job, "    S_L is source width/detector distance");
    Out(job, "    D_L is detector width/detector distance");
}

}  // namespace

void WRITE_TOF_PROFILE(Job_State& job, int p, int n) {
    const Profile_Params a{job, p, n};
    std::string cell = " => Direct cell parameters: ";
    // The cell is taken from the profile entry of this phase and pattern, not from the numbered
    // slots that the other lines read through a.
    for (float v : job.profile.In_Pattern(p, n).Cell) cell += Fmt_F_Wide(v, 9, 4);
    Out(job, "");
    Out(job, " => Overall scale factor: " + Fmt_G(a.V(Phase_Slot::Scale), 14, 6));
    Out(job, " => T.O.F. Extinction parameter: " + Fmt_F_Wide(a.V(Phase_Slot::Shape1), 8, 4));
    Out(job, " => Overall temperature factor: " + Fmt_F_Wide(a.V(Phase_Slot::Bover), 12, 5));
    Out(job, " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: " + a.F({3, 4, 5}, 12, 5));
    Out(job, " => T.O.F. <Unused> Xt,Yt parameters: " + a.F({15, 16}, 12, 4));
    Out(job, " => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : " + a.F({34, 51}, 12, 5));
    Out(job, " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: " + a.F({46, 47, 48}, 12, 5));
    Out(job, " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): " + a.F({49, 50}, 12, 5));
    Out(job, cell);
    Out(job, " => Preferred orientation parameters: " + a.F({12, 13}, 8, 4));
    Out(job, " => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: " + a.F({14, 35, 36, 37}, 12, 5));
    Out(job, " => Strain parameters s2,s1,s0: " + a.F({18, 19, 20}, 12, 5));
    // Slots 60 to 63 are listed only for profile functions whose rise and decay use the crossover
    // form.
    if (Profile_Of(job.phase.In_Pattern(p, n).Npr).rise_decay == Rise_Decay::Crossover)
        Out(job, " => T.O.F. thermal shape parameters alpha0t,beta0t,alpha1t,beta1t (thermal-neutron formulation): " +
                     a.F({60, 61, 62, 63}, 10, 4));
}

void WRITE_FURTHER_PROFILE(Job_State& job, int p, int n) {
    const Profile_Params a{job, p, n};
    const Pattern_Entry& pat = job.patt.pattern[std::size_t(n - 1)];
    // Npr selects the entry whose width, shape and axial fields steer the branches below, so a new
    // profile function is described there and not by testing its number here.
    const Profile_Code& code = Profile_Of(job.phase.In_Pattern(p, n).Npr);
    // A ratio given negative asks for separate lambda(2) widths.
    if (pat.Ratio_Sign != 0) Out(job, " => U2,V2,W2 for lambda(2) :" + a.F({43, 44, 45}, 10, 5));
    // Slots 41 and 42 mean different things in different functions: left and right Par for the
    // split profile, shape parameters for the three pseudo-Voigts, S_L and D_L for axial ones. The
    // chain prints them under one meaning at most, so the order of the tests matters.
    if (code.width == Width_Rule::Split) {
        Out(job, " => Split pV right halfwidth parameters Ur,Vr,Wr: " + a.F({46, 47, 48}, 10, 5));
        Out(job, " => Split pV right EtaR0 and Xr parameters: " + a.F({49, 50}, 10, 5));
        Out(job, " => Left and right Par (FWHM ~ Par/tanT):" + a.F({41, 42}, 10, 5));
    } else if (code.shape == Peak_Shape::Three_Pseudo_Voigts) {
        Out(job, " => Further shape parameters :" + a.F({41, 42}, 10, 5));
    } else if (code.axial && (code.sl_dl == Sl_Dl_Line::Shape || pat.Uni == 0)) {
        // The asymmetry of the orientation line's S_L and D_L acts in 2theta.
        SL_DL_Block(job, a);
    }
    if (code.shape == Peak_Shape::Tch_Pseudo_Voigt &&
        (a.V(Phase_Slot::X) < 0.0f || a.V(Phase_Slot::Y) < 0.0f)) {
        WRITE_MESSAGE(job, " Input X and/or Y parameters negative!");
        WRITE_MESSAGE(job, "                (value fixed at 0.001)");
        // Each slot is tested on its own and zero is kept: with slot 15 at -0.2 and slot 16 at 0,
        // the first becomes 0.001 and the second stays 0. The assignment goes through the
        // reference V returns, so later users of the parameter see the new value.
        for (int k : {15, 16})
            if (a.V(k) < 0.0f) a.V(k) = 0.001f;
    }
    if (pat.Nor == 2 || pat.Nor == 3) {
        const Profile_Pattern_Entry& pr = job.profile.In_Pattern(p, n);
        Out(job, " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)");
        Out(job, Fmt_I(pr.naxes, 6) + Fmt_I(pr.N_Int_steps, 6));
        Out(job, "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
        // The line above shows naxes as stored, while the rows stop at Max_PO_Axes. With naxes at
        // 0 only the headings appear. The slots count axes from 1 and PO_Axes from 0, hence the k
        // - 1.
        for (int k = 1; k <= std::min(pr.naxes, Max_PO_Axes); ++k) {
            const auto& ax = pr.PO_Axes[std::size_t(k - 1)];
            Out(job, Fmt_F_Wide(ax[0], 6, 2) + Fmt_F_Wide(ax[1], 6, 2) + Fmt_F_Wide(ax[2], 6, 2) +
                         Fmt_F_Wide(a.V(Phase_Slot::PO_MDol(k)), 12, 4) +
                         Fmt_F_Wide(a.C(Phase_Slot::PO_MDol(k)), 9, 3) +
                         Fmt_F_Wide(a.V(Phase_Slot::PO_Frac(k)), 12, 4) +
                         Fmt_F_Wide(a.C(Phase_Slot::PO_Frac(k)), 9, 3));
        }
    }
}

}  // namespace Korvel
