// The codewords of a phase's profile parameters in one pattern, the
// generalised strain and size coefficients with their codes, the TLS
// parameters and the limits of the symmetry-mode amplitudes.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "control_file/phase/profile_block.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/phase_listing.hpp"
#include "setup/profile_params.hpp"
#include "setup/setup.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/symmetry_modes.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;
using namespace Phase_Listing;

namespace {

// Laue classes of the strain models 1 to 14.
constexpr std::array<const char*, 14> Laue_Of_Strain = {" -1  ", " 2/m ", " mmm ", " 4/m ", "4/mmm", " -3 R", "-3m R",
                                                        " -3  ", " -3m1", " -31m", " 6/m ", "6/mmm", " m3  ", " m3m "};

// Changes the stored amplitudes as well as listing the limits. It runs for each pattern listed,
// which does no harm because a value already inside the interval is left alone.
void Clamp_Modes(Job_State& job, const Profile_Params& a, int p) {
    const Phase_Modes& m = job.modes.phase[std::size_t(p - 1)];
    const float A = job.phase.phase[std::size_t(p - 1)].Max_Amplitude;
    if (m.Max_Amplitude_Given) {
        Out(job, " => Amplitudes of symmetry modes limited to interval: (" + Fmt_F(-A, 8, 4) + Fmt_F(A, 8, 4) + " )");
        // A limit of 0.5 turns 0.8 into 0.5 and -2 into -0.5. The limit must not be negative, or
        // every amplitude would end up equal to it.
        for (int i = 1; i <= m.N_amplitudes; ++i)
            a.V(Phase_Slot::Amplitude(i)) = std::min(A, std::max(-A, a.V(Phase_Slot::Amplitude(i))));
    } else {
        Out(job, " => Amplitudes of symmetry modes not constrained ");
    }
    // The caller tests |Jbt|, so the sign is looked at here: only -6 goes on to magnetic
    // amplitudes, and 6 is finished.
    if (job.stfac.phase[std::size_t(p - 1)].Jbt != -6) return;
    const float Am = m.Max_Magnetic_Amplitude;
    if (m.Max_Magnetic_Amplitude_Given) {
        Out(job, " => Amplitudes of magnetic symmetry modes limited to interval: (" + Fmt_F(-Am, 8, 4) + Fmt_F(Am, 8, 4) +
                     " )");
        for (int j = 1; j <= m.N_magnetic_amplitudes; ++j) {
            // Magnetic amplitudes follow the others in one run of slots: with four ordinary modes
            // the first magnetic one is amplitude 5. A wrong N_amplitudes would therefore clamp
            // the wrong parameters.
            float& v = a.V(Phase_Slot::Amplitude(m.N_amplitudes + j));
            v = std::min(Am, std::max(-Am, v));
        }
    } else {
        Out(job, " => Amplitudes of magnetic symmetry modes not constrained ");
    }
}

// Closes the listing of both kinds of pattern. S is the phase's Str and M its Strain_Model; they
// choose the generalised blocks, while |Jbt| chooses between TLS parameters and mode amplitudes.
void Tail(Job_State& job, const Profile_Params& a, int p, int S, int M, const Profile_Code& code) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
    // The slot range includes both ends. The flag g takes the general format, which suits values
    // of widely differing size; without it the number is printed with fixed decimals.
    auto vals = [&](int from, int to, int w, int d, bool g) {
        std::string s;
        for (int k = from; k <= to; ++k) s += g ? Fmt_G(a.V(k), w, d) : Fmt_F(a.V(k), w, d);
        return s;
    };
    auto codes = [&](int from, int to, int w, int d, bool g) {
        std::string s;
        for (int k = from; k <= to; ++k) s += g ? Fmt_G(a.C(k), w, d) : Fmt_F(a.C(k), w, d);
        return s;
    };
    // The test uses the signed model, so a negative one does not print this block, whatever its
    // size.
    if (M > 8) {
        Out(job, " => Additional strain parameters and codes: ");
        Out(job, vals(21, 25, 14, 5, true));
        Out(job, codes(21, 25, 14, 5, true));
    }
    // Furth is the number of TLS parameters here. They occupy the Amplitude slots that a phase
    // with |Jbt| 6 uses for its modes, so the value of Jbt decides what those slots mean.
    if (ph.Furth != 0 && jbt == 4) {
        Out(job, "");
        Out(job, "");
        Out(job, " => TLS parameters : ");
        Out(job, "");
        Out(job, "");
        const auto& labels = job.profile.phase[std::size_t(p - 1)].TLS_Labels;
        for (int i = 1; i <= ph.Furth; ++i) {
            std::string name = std::size_t(i) <= labels.size() ? labels[std::size_t(i - 1)] : std::string();
            // Pads or cuts the label to 14 columns so the values line up; a parameter without a
            // label gets a blank name and is still listed.
            name.resize(14, ' ');
            Out(job, "  " + name + Fmt_F(a.V(Phase_Slot::Amplitude(i)), 12, 4) +
                         Fmt_F(a.C(Phase_Slot::Amplitude(i)), 12, 4));
        }
    }
    if (ph.Furth != 0 && jbt == 6) Clamp_Modes(job, a, p);
    // S = 1 lists strain only, S = 2 size only and S = 3 both; zero lists neither.
    if (S == 0) {
    } else {
        if (S != 2) {
            Out(job, "");
            Out(job, "");
            // Model 0 has no Laue class: its ten coefficients sit in slots 18 to 27 and are
            // written as two rows of five, each followed by its codes.
            if (M == 0) {
                Out(job, " => Generalized Strain parameters and codes");
                Out(job, "");
                Out(job, "");
                Out(job, vals(18, 22, 14, 6, true));
                Out(job, codes(18, 22, 14, 6, false));
                Out(job, vals(23, 27, 14, 6, true));
                Out(job, codes(23, 27, 14, 6, false));
            } else {
                // Past the table's last class the symbol is left blank, never read beyond it.
                const int am = std::abs(M);
                // Only the size of the model selects the class, so 4 and -4 both give 4/m. M is
                // not zero here, so the index cannot fall below 0.
                const std::string laue = am <= 14 ? Laue_Of_Strain[std::size_t(am - 1)] : "     ";
                Out(job, " => Generalized S_HKL Strain parameters and codes for Laue Class " + laue);
                // The control file's own rows, so both name the same coefficients.
                for (const Param_Line& row : Strain_Row(1, M)) {
                    const std::string head(row.Header());
                    // The first field of the row sets width and decimals for the whole row and for
                    // the codes below it, which keeps each code under its value.
                    const Kvc_Field& first = row.line.rows.front();
                    // The end is inclusive: a row starting at slot 18 with five names ends at 22.
                    const int last = row.start + row.Names() - 1;
                    // Puts a blank in place of the first character of the header. The header must
                    // not be empty, since substr(1) would then throw.
                    Out(job, " " + head.substr(1));
                    Out(job, vals(row.start, last, first.width, first.decimals, false));
                    Out(job, codes(row.start, last, first.width, first.decimals, false));
                }
            }
        }
        // Size coefficients take slots 51 to 56. Slot 51 is also the second size parameter in the
        // ordinary profile lines, so it can appear twice in one listing.
        if (S >= 2) {
            Out(job, "");
            Out(job, "");
            Out(job, " => Generalized Size parameters and codes");
            Out(job, "");
            Out(job, "");
            Out(job, vals(51, 56, 14, 6, true));
            Out(job, codes(51, 56, 14, 6, false));
        }
    }
    // Does not depend on S: any nonzero strain model is enough, provided the profile function has
    // a Lorentzian strain term.
    if (M != 0 && code.lorentzian_strain) {
        Out(job, " =>  Lorentzian strain coeff.+ code ");
        Out(job, Fmt_F(a.V(Phase_Slot::LorStr), 14, 6) + Fmt_F(a.C(Phase_Slot::LorStr), 14, 6));
    }
}

}  // namespace

// Writes the codes in the order in which the profile block lists the values, so the two can be
// read side by side. Integrated intensities take the first branch and return early; other patterns
// go on to the TOF or the constant-wavelength lines, and both routes end in Tail.
void WRITE_PROFILE_CODEWORDS(Job_State& job, int p, int n) {
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(p, n);
    // Returning here also skips Tail, so this call leaves the mode amplitudes of a phase that does
    // not contribute unclamped.
    if (pp.Contribution == 0) return;
    const Profile_Params a{job, p, n};
    const int S = job.phase.phase[std::size_t(p - 1)].Str;
    const int M = job.profile.phase[std::size_t(p - 1)].Strain_Model;
    // With S nonzero three zeros stand in for the ordinary strain codes. For S = 1 and M = 0, for
    // example, slots 18 to 20 are the first generalised coefficients, and Tail lists their codes.
    const std::string strain = S == 0 ? a.Cs({18, 19, 20}) : Fmt_F(0.0, 8, 3) + Fmt_F(0.0, 8, 3) + Fmt_F(0.0, 8, 3);
    const Pattern_Entry& pat = job.patt.pattern[std::size_t(n - 1)];
    if (std::abs(pp.Irf) == 4 || job.kvc.Cry == 4) {
        const int ndom = job.phase.phase[std::size_t(p - 1)].N_Domains;
        if (ndom == 0) {
            const int nsf = job.profile.In_Pattern(p, n).Num_ScaleFact;
            Out(job, "");
            Out(job, " ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern " + Fmt_I(n, 2));
            Out(job, "");
            Out(job, " => Scale factors ( 1: 6): " + a.Cs({1, 2, 3, 4, 5, 12}));
            // The limits 6, 12 and 18 match those of the value listing, so each line of scales has
            // its line of codes: nsf = 13 gives three of both.
            if (nsf > 6) {
                Out(job, "");
                Out(job, " => Scale factors ( 7:12): " + a.Cs({20, 21, 22, 23, 24, 25}));
            }
            if (nsf > 12) Out(job, " => Scale factors (13:18): " + a.Cs({26, 27, 28, 29, 30, 31}));
            if (nsf > 18) Out(job, " => Scale factors (19:24): " + a.Cs({32, 33, 34, 36, 37, 38}));
        } else {
            // Must stay in the order of the domain fractions in the value listing: fraction 5 is
            // slot 12, and the last ones jump from slot 34 to 36. A changed entry would print a
            // code under another parameter's value.
            constexpr int slots[23] = {2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
            auto run = [&](int from, int to) {
                std::string s;
                // A single domain calls run(1, 0), which gives an empty string.
                for (int i = from; i <= to; ++i) s += Fmt_F(a.C(slots[i - 1]), 8, 3);
                return s;
            };
            Out(job, "");
            Out(job, " ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:");
            Out(job, "");
            Out(job, " => Scale factor : " + a.Cs({1}));
            if (ndom <= 6) {
                Out(job, "");
                Out(job, " => Domain Fractions ( 1: 5): " + run(1, ndom - 1));
            } else if (ndom <= 24) {
                static const char* const tails[3] = {"                     ( 7:12): ", "                     (13:18): ",
                                                     "                     (19:24): "};
                Out(job, "");
                Out(job, " => Domain Fractions ( 1: 6): " + run(1, 6));
                // Twenty domains print codes 7 to 12, 13 to 18 and then 19 alone. The bound of 24
                // domains keeps the index within the 23 slots.
                for (int line = 1; line < 4 && ndom > 6 * line; ++line)
                    Out(job, tails[line - 1] + run(6 * line + 1, std::min(ndom - 1, 6 * line + 6)));
            }
        }
        Out(job, "");
        Out(job, " => Extinction parameters: " + a.Cs({13, 14, 15, 16, 17, 18, 19}));
        Out(job, "");
        Tail(job, a, p, S, M, Profile_Of(pp.Npr));
        return;
    }
    Out(job, "");
    Out(job, " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#" + Fmt_I(n, 3));
    Out(job, "");
    if (pat.Uni == 1) {
        Out(job, " => Codeword - Overall scale factor: " + Fmt_G(a.C(Phase_Slot::Scale), 13, 6));
        // Slot 17 is the extinction parameter for TOF data and the ETA or M shape parameter in the
        // other branch, so its label depends on Uni.
        Out(job, " => Codeword  - T.O.F. Extinction parameter: " + a.Cs({17}, 8, 4));
        Out(job, " => Codeword  - Overall temperature factor: " + a.Cs({2}, 12, 5));
        Out(job, " => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: " + a.Cs({3, 4, 5}, 12, 5));
        Out(job, " => Codewords - T.O.F. <Unused> Xt,Yt parameters: " + a.Cs({15, 16}, 12, 4));
        Out(job, " => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : " + a.Cs({34, 51}, 12, 5));
        Out(job, " => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: " + a.Cs({46, 47, 48}, 12, 5));
        Out(job, " => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): " + a.Cs({49, 50}, 12, 5));
        Out(job, " => Codewords - Direct cell parameters: " + a.Cs({6, 7, 8, 9, 10, 11}, 9, 4));
        Out(job, " => Codewords - Preferred orientation parameters: " + a.Cs({12, 13}, 8, 4));
        Out(job, " => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: " +
                     a.Cs({14, 35, 36, 37}, 12, 5));
        Out(job, " => Codewords - Strain parameters s2,s1,s0: " + a.Cs({18, 19, 20}, 12, 5));
        Out(job, "");
        // Slots 60 to 63 are listed only for a profile function whose rise and decay cross over
        // between two sets of parameters.
        if (Profile_Of(pp.Npr).rise_decay == Rise_Decay::Crossover)
            // The label fills 79 columns and closes its parenthesis.
            Out(job, LTCX_Text::Fixed_Text(" => Codewords of thermal shape params alpha0t,beta0t,alpha1t,beta1t (thermal)", 79) +
                         a.Cs({60, 61, 62, 63}, 10, 4));
    } else {
        Out(job, " => Overall scale factor: " + a.Cs({1}));
        Out(job, " => ETA (p-Voigt) OR M (Pearson VII): " + a.Cs({17}));
        Out(job, " => Overall temperature factor: " + a.Cs({2}));
        Out(job, " => Halfwidth U,V,W: " + a.Cs({3, 4, 5}));
        Out(job, " => X and Y parameters: " + a.Cs({15, 16}));
        Out(job, " => Direct cell parameters: " + a.Cs({6, 7, 8, 9, 10, 11}));
        Out(job, " => Preferred orientation parameters: " + a.Cs({12, 13}));
        Out(job, " => Asymmetry parameters     : " + a.Cs({14, 35, 36, 37}));
        Out(job, " => Strain parameters        : " + strain);
        Out(job, " => Size   parameters        : " + a.Cs({34, 51}));
    }
    // Stands after both branches, so a nonzero Ratio_Sign adds the second-wavelength halfwidth
    // codes whatever the kind of data.
    if (pat.Ratio_Sign != 0) Out(job, " => CU2,CV2,CW2 for lambda(2) :" + a.Cs({43, 44, 45}));
    const Profile_Code& code = Profile_Of(pp.Npr);
    // Slots 46 to 50 are the right-hand side of a split peak here but Lorentzian terms in the TOF
    // lines. Slots 41 and 42 have two labels as well; the else keeps them from being listed twice.
    if (code.width == Width_Rule::Split) {
        Out(job, " => Split pV right halfwidth parameters CUr,CVr,CWr: " + a.Cs({46, 47, 48}));
        Out(job, " => Split pV right CEtaR0 and CXr parameters: " + a.Cs({49, 50}));
        Out(job, " => Left and right CPar (FWHM~Par/TanT):" + a.Cs({41, 42}));
    } else if (code.shape == Peak_Shape::Three_Pseudo_Voigts) {
        Out(job, " => Further shape parameters :" + a.Cs({41, 42}));
    }
    Tail(job, a, p, S, M, code);
}

}  // namespace Korvel
