// The head of each phase: its framed title, the output-file note and, per
// pattern it contributes to, the job lines, the model banners, the magnetic
// domains, the profile function and the preferred-orientation vector.
#include <cmath>
#include <cstdlib>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/profile_finger.hpp"
#include "setup/listing.hpp"
#include "setup/phase_listing.hpp"
#include "setup/setup.hpp"
#include "state/cycle_tables.hpp"
#include "state/fatal.hpp"
#include "state/job_state.hpp"
#include "state/kvc_places.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using namespace Phase_Listing;

namespace {

const char* const Rigid_Body_Credit =
    "     Rigid-body and TLS constraints after the method of the crystallography groups that introduced them";
const char* const Conical_Reference =
    "    Conical spirals: the cone model of the magnetic structure factor as published (J. Appl. Cryst., 1980s)";

}  // namespace

// Returns an empty string when no note applies, and WRITE_PHASE_HEADER tests for that before
// printing. A zero more switches the note off whatever jvi holds. The codes 1 and 2 count only
// when positive, while 11 and 12 count with either sign. Each text ends in "phase:" because the
// caller appends the number.
std::string Output_File_Note(int more, int jvi) {
    if (more == 0) return {};
    if (jvi == 1) return " => Schakal File (*.sch) is output for phase:";
    if (jvi == 2) return " => STRUPLO File (*.sch) is output for phase:";
    if (std::abs(jvi) == 11 || std::abs(jvi) == 12) return " => Clusters of overlapped reflections is output for phase:";
    return {};
}

// Goes to the Out listing alone; WRITE_PHASE_BANNERS adds its own one-line summary through Sum
// after this call.
void RIGID_BODY_BANNER(Job_State& job, int p) {
    Out(job, "");
    Out(job, "");
    Out(job, " ==>  Rigid Body constraints for phase " + Fmt_I(p, 2));
    Out(job, "==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==");
    Out(job, Rigid_Body_Credit);
    Out(job, "                 See Korvel Manual for more informations");
    Out(job, "                 =========================================");
    Out(job, "");
}

// Explains how the atom parameters P6 to P10 are read under the conical model. WRITE_PHASE_BANNERS
// calls it for a Jbt of 5 or -5, once for each pattern the phase contributes to.
void CONICAL_MODEL_COMMENTS(Job_State& job, int p) {
    Out(job, " ==> Comments on Magnetic Refinement of phase:" + Fmt_I(p, 3));
    Out(job, "    Magnetic structure factor calculated for a conical");
    Out(job, "    structure following the reference:");
    Out(job, "");
    Out(job, Conical_Reference);
    Out(job, "");
    Out(job, "  -> P6 is the magnetic moment of the atom (in Bohr magnetons)");
    Out(job, "  -> P7 is the half-angle cone of the atom (degrees)");
    Out(job, "  -> P8 is the magnetic phase of the atom ");
    Out(job, "  -> P9    of the first atom correspond to Phi");
    Out(job, "  -> P10   of the first atom correspond to Theta");
    Out(job, "  (Phi,Theta) are the spherical angles(degrees) of the cone axis");
    Out(job, "");
    Out(job, "   It is recommended to generate the reflections using L-1 as ");
    Out(job, "   Space group symbol and use for conical structures the value");
    Out(job, "   IRF=0 (Generates satellites+ fundamentals). For a pure helix");
    Out(job, "   IFR=-1 (only satellites are generated)");
    Out(job, "   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)");
    Out(job, "   ");
    Out(job, "");
}

// Both p and n count from 1. Jbt and Hel belong to the phase while Irf belongs to the phase in one
// pattern, so the model lines come out again for each contributing pattern. Besides printing, the
// routine can clear the phase's Str.
void WRITE_PHASE_BANNERS(Job_State& job, int p, int n) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(p, n);
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const int hel = job.stfac.phase[std::size_t(p - 1)].Hel;
    const std::string np = Fmt_I(p, 2);

    // Both signs of 4 take this path, and -4 adds the line about partial structure factors. Str is
    // a field of the phase, not of the pattern, so a single pattern with integrated intensities
    // clears it for the phase in the others too.
    if (std::abs(pp.Irf) == 4) {
        ph.Str = 0;   // no size/strain model for a phase fitted to integrated intensities
        Both(job, " => Integrated intensities or Flipping Ratios as observations for phase:" + np);
        if (pp.Irf == -4) Both(job, "    Partial Structure Factors, Fp=A+iB, read from file");
    }
    if (jbt == 0) {
        Out(job, " => Crystal Structure Refinement");
        Sum(job, " => Crystal Structure Refinement for phase:" + np);
    }
    // The test keeps the index inside the three-letter strings, and any other value means no layer
    // line. A Layer_Axis of 2, for instance, picks 'b' and 'y'.
    if (ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3) {
        const char axis = "abc"[ph.Layer_Axis - 1];
        const char coord = "xyz"[ph.Layer_Axis - 1];
        const std::string t = std::string(" => Layered structure along ") + axis + ": " + coord +
                              "-coordinates in Angstroms trasformed to fractional ";
        Out(job, t);
        Sum(job, t + "for phase:" + np);
    }
    // The sign of Jbt matters in some branches and not in others: 4 and -4 share one, whereas 6
    // and -6, and 1 and -1, have separate texts. Values that match nothing here are announced
    // elsewhere: 0 above, 5 below, and 2 and 3 in WRITE_PROFILE_MATCHING_BANNERS.
    if (std::abs(jbt) == 4) {
        Out(job, " => Structural model: Rigid-Body refinement");
        RIGID_BODY_BANNER(job, p);
        Sum(job, " => Rigid-Body refinement for phase:" + np);
    } else if (jbt == 6) {
        const std::string t = " => Structural model: Refinement in terms of amplitudes of symmetry modes";
        Out(job, t);
        Sum(job, t + " for phase:" + np);
    } else if (jbt == -6) {
        const std::string t =
            " => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes";
        Out(job, t);
        Sum(job, t + " for phase:" + np);
    } else if (jbt == 1) {
        Out(job, " => Magnetic Structure Refinement");
        Sum(job, " => Magnetic Structure Refinement for phase:" + np);
    } else if (jbt == -1) {
        Out(job, " => Magnetic Structure Refinement (Spherical)");
        Sum(job, " => Magnetic Structure Refinement (Spherical) for phase:" + np);
    } else if (std::abs(jbt) == 10 || std::abs(jbt) == 15) {
        // The two magnitudes share the combined crystal and magnetic text, and 15 puts the
        // modulated line before it. The sign then selects the wording, so -15 prints the modulated
        // line followed by the spherical variant.
        if (std::abs(jbt) == 15) Out(job, " => Modulated structure description");
        const std::string t = jbt > 0 ? " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement"
                                      : " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement";
        Out(job, t);
        Sum(job, t + " for phase:" + np);
    }
    // Hel is tested apart from the Jbt chain, so these lines can follow any of the model banners
    // above. Values other than 1 and 2 print nothing.
    if (hel == 1) {
        Out(job, " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
        Out(job, "    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
        Sum(job, " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
    } else if (hel == 2) {
        Out(job, " => Multi Helical structure described in real space");
        Out(job, "    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)");
        Out(job, "    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}");
        Out(job, "    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)");
        Out(job, "    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix");
        Sum(job, " => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase ");
    }
    if (std::abs(jbt) == 5) {
        Out(job, " => Magnetic model: conical spiral");
        Sum(job, " => Magnetic model: conical spiral for phase:" + np);
        CONICAL_MODEL_COMMENTS(job, p);
    }
    if (ph.Shubnikov_Below == 1) Out(job, " => Time reversal operations used to describe magnetic symmetry");
}

// Called from WRITE_PHASE_HEADER only for patterns not flagged as integrated data. It also checks
// that Jbt and Irf agree, and changes the convergence flag of the run.
void WRITE_PROFILE_MATCHING_BANNERS(Job_State& job, int p, int n) {
    const Phase_Pattern_Entry& pp = job.phase.In_Pattern(p, n);
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const std::string np = Fmt_I(p, 2);
    if (std::abs(jbt) == 2) {
        Out(job, " => Profile Matching (fixed scale)");
        Sum(job, " => Profile Matching (fixed scale) for phase:" + np);
        // CONV_TEST sits in the cycle state of the job, not in the phase, so one phase with Jbt 2
        // or -2 turns it off for the run. Nothing in this routine turns it on again.
        job.cycle.CONV_TEST = false;
        // The sign of Jbt tells what the input numbers are: positive for integrated intensities,
        // negative for F(H)^2.
        Out(job, jbt > 0 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2");
    }
    if (std::abs(jbt) == 3) {
        Out(job, " => Profile Matching (variable scale)");
        Sum(job, " => Profile Matching (variable scale) for phase:" + np);
        Out(job, jbt > 0 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2");
        // Only +2 passes; -2 is refused like any other value. The messages and the place of the
        // offending Irf are written before STOP_WARNING is called, so that the user can see which
        // phase and pattern to correct.
        if (pp.Irf != 2) {
            WRITE_MESSAGE(job, "  Illegal JBT and IRF for phase:" + np);
            WRITE_MESSAGE(job, "  If ABS(JBT)=3 then IRF must be = 2");
            WRITE_KVC_PLACE(job, Kvc_Item::Phase_Pattern, p, n, "Irf");
            STOP_WARNING(job, " Illegal JBT and IRF ", true);
        }
    }
    // Independent of Jbt, and only for the positive sign: an Irf of -3 prints no such line.
    if (pp.Irf == 3) Out(job, " => Reflection list & partial structure factors read from file");
}

// Writes the title once per phase, then walks the patterns in ascending order. Within a pattern
// the model banners come first, then the domains, and last the lines on matching, profile and
// orientation, which integrated data skip.
void WRITE_PHASE_HEADER(Job_State& job, int p) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const std::string rule = " " + std::string(80, '-');
    Out(job, rule);
    Out(job, " => Phase  No." + Fmt_I(p, 2));
    // Names are cut at 70 characters, which with the six leading blanks keeps the line narrower
    // than the 81-character rule around it.
    Out(job, "      " + ph.Name.substr(0, std::min<std::size_t>(70, ph.Name.size())));
    Out(job, rule);
    const std::string note = Output_File_Note(ph.More, ph.Jvi);
    if (!note.empty()) Both(job, note + Fmt_I(p, 2));

    for (int n = 1; n <= job.dims.NumPATT; ++n) {
        const Phase_Pattern_Entry& pp = job.phase.In_Pattern(p, n);
        // A pattern without a contribution leaves no trace in the listing, not even its number.
        if (pp.Contribution == 0) continue;
        const Pattern_Entry& pat = job.patt.pattern[std::size_t(n - 1)];
        Both(job, " =>-------> Pattern#" + Fmt_I(n, 3));
        // The kind of data is named only when the phase differs from its pattern. A code without a
        // case prints the notice alone.
        if (pp.Jtyp != pat.Job) {
            Both(job, " => Different job for phase: " + Fmt_I(p, 2));
            switch (pp.Jtyp) {
                case 0: Both(job, "    X-ray diffraction data"); break;
                case 1: Both(job, "    Neutron diffraction data"); break;
                case -1: Both(job, "    Neutron T.O.F. diffraction data"); break;
                case 4: Both(job, "    Electron diffraction data"); break;
                default: break;
            }
        }
        WRITE_PHASE_BANNERS(job, p, n);
        // Domain_Set is a number counted from 1, with 0 for none, so the upper bound must hold
        // before it is turned into an index.
        if (ph.Domain_Set > 0 && ph.Domain_Set <= N_DOMAIN_SETS) {
            const Mag_Domain_Set& set = job.domains.Set[std::size_t(ph.Domain_Set - 1)];
            Both(job, " => Magnetic Domains read for phase:" + Fmt_I(p, 2));
            if (set.Chirality) Out(job, "    Chirality domains are included for this phase");
            // Both limits are needed: N_Dom is the count the set claims, and N_DOMAINS caps the
            // walk over its table.
            for (int k = 1; k <= set.N_Dom && k <= N_DOMAINS; ++k) {
                const Mag_Domain& d = set.Domain[std::size_t(k - 1)];
                // With chirality each domain has two populations and two codes, held in elements 0
                // and 1; without it only element 0 is printed.
                if (set.Chirality)
                    Out(job, "      Matrix of Magnetic Domain #:" + Fmt_I(k, 2) + " -> Populations: " + Fmt_F(d.Pop[0], 12, 4) +
                                 Fmt_F(d.Pop[1], 12, 4) + "  Codes:" + Fmt_F(d.Pop_Code[0], 12, 4) +
                                 Fmt_F(d.Pop_Code[1], 12, 4));
                else
                    Out(job, "      Matrix of Magnetic Domain #:" + Fmt_I(k, 2) + " -> Population: " + Fmt_F(d.Pop[0], 12, 4) +
                                 "  Code:" + Fmt_F(d.Pop_Code[0], 12, 4));
                // The rotation is written as three integers per line, indented by 20 blanks to
                // stand under its domain heading.
                for (const auto& row : d.Rot) Out(job, std::string(20, ' ') + Fmt_I(row[0], 4) + Fmt_I(row[1], 4) + Fmt_I(row[2], 4));
            }
            if (pat.Hkl == 10) WRITE_MDOM_HEAD(job, p, n);
        }
        // Leaves the rest of the loop body for this pattern, so integrated data get no matching
        // banners, no Jbt and Irf check, no profile line and no orientation vector. The table is
        // indexed with n itself, unlike the pattern vector above.
        if (job.shell.INTEGRATED_DATA[std::size_t(n)]) continue;
        WRITE_PROFILE_MATCHING_BANNERS(job, p, n);
        // The profile is mentioned only when the phase departs from its pattern's choice, and not
        // for an Irf of 4 or -4 or a job with Cry equal to 4.
        if (pp.Npr != pat.Npr && std::abs(pp.Irf) != 4 && job.kvc.Cry != 4) {
            Both(job, " => The " + Fmt_I(pp.Npr, 4) + "th profile function was selected for phase no. " + Fmt_I(p, 2));
            // An axial profile needs the tables of the Finger module. The readiness test avoids
            // building them again for each later phase or pattern that selects such a profile.
            if (Profile_Of(pp.Npr).axial && !LTCX_PowderProfiles_Finger::GL_Tables_Ready())
                LTCX_PowderProfiles_Finger::Init_Prof_Val();
        }
        Out(job, " => Preferred orientation vector: " + LTCX_Format::Fmt_F_Wide(pp.Pr[0], 8, 4) +
                     LTCX_Format::Fmt_F_Wide(pp.Pr[1], 8, 4) + LTCX_Format::Fmt_F_Wide(pp.Pr[2], 8, 4));
    }
}

}  // namespace Korvel
