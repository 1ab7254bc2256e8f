// WRITE_IRF: what the resolution file of a pattern gave, in the listing.
#include <algorithm>
#include <array>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "resolution/resolution.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/profile_codes.hpp"
#include "state/run_state.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Trimmed;

namespace {

// Holds a reference, not a copy, so the stream must outlive this object. Each call writes one
// complete line and adds the newline itself, so callers pass text without one.
struct Lines {
    std::ostream& out;
    void operator()(const std::string& s) { out << s << '\n'; }
    // n reals of width w, d decimals, on one line.
    void Reals(std::initializer_list<float> v, int w, int d) {
        // The fields are joined with no separator, so the gaps between columns come only from the
        // width w. The headings used with width 14 are spaced to end near the right edge of each
        // field, so a changed width means respacing them too.
        std::string s;
        for (float x : v) s += Fmt_F(x, w, d);
        (*this)(s);
    }
};

// ste1_text ends the StE1 line with the energy formula; Tables and Analytic each pass their own
// wording, while the other lines are common to both.
void Energy_Lines(Lines& L, const Irf_Entry& e, const char* ste1_text) {
    L(" => The resolution function is for Energy Dispersive mode");
    L(" =>    Zero-inst: " + Fmt_F(e.Zero_i, 10, 5) + " |");
    L(" =>    StE1-inst: " + Fmt_F(e.Dtt1_i, 10, 5) + ste1_text);
    L(" =>    StE2-inst: " + Fmt_F(e.Dtt2_i, 10, 5) + " |");
}

// Must run before Tof_Lists, as in Time_Of_Flight: it prints the coefficients as they stand, and
// Tof_Lists may then set these same six to zero.
void Sigma_Gamma_Lines(Lines& L, const Irf_Entry& e) {
    L("");
    L("        Sig2_i        Sig1_i        Sig0_i");
    L.Reals({e.Sig2_i, e.Sig1_i, e.Sig0_i}, 14, 5);
    L("");
    L("      Gamma2_i      Gamma1_i      Gamma0_i");
    L.Reals({e.Gamma2_i, e.Gamma1_i, e.Gamma0_i}, 14, 5);
}

void Alpha_Beta_Lines(Lines& L, const Irf_Entry& e) {
    L("");
    L("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
    L.Reals({e.Alpha0_i, e.Beta0_i, e.Alpha1_i, e.Beta1_i}, 14, 5);
    L("");
}

// Limits the declared row count to what List_X really holds, and to no less than zero. With N_List
// = 10 and 7 stored values the result is 7; with N_List = -1 it is 0, so the conversion to an
// unsigned type never sees a negative number.
std::size_t Listed_Rows(const Irf_Entry& e) { return std::size_t(std::max(0, std::min(e.N_List, int(e.List_X.size())))); }
// A column may be shorter than List_X: its missing entries print as 0 instead of being read past
// the end.
float Column(const std::vector<float>& c, std::size_t i) { return i < c.size() ? c[i] : 0.0f; }

// A d-spacing table of two columns: its title, header, rows and the two
// closing notes.
void Two_Column_Table(Lines& L, const Irf_Entry& e, const std::vector<float>& a, const std::vector<float>& b,
                      const std::array<const char*, 4>& texts) {
    L("");
    L(texts[0]);
    L(texts[1]);
    // List_X can be indexed directly because Listed_Rows never exceeds its size; a and b have no
    // such guarantee and go through Column.
    for (std::size_t i = 0; i < Listed_Rows(e); ++i)
        L(Fmt_F(e.List_X[i], 19, 5) + "  " + Fmt_F(Column(a, i), 14, 6) + "  " + Fmt_F(Column(b, i), 14, 6));
    L(" ");
    L(texts[2]);
    L(texts[3]);
}

// A time-of-flight look-up table replaces the analytic coefficients of what
// it tabulates: those are set to 0 here, so the calculation uses the table.
void Tof_Lists(Lines& L, Irf_Entry& e) {
    const std::size_t n = Listed_Rows(e);
    // The case with both lists has to be tested first. Otherwise the alpha/beta branch would take
    // it, leaving sigma and gamma unprinted and their coefficients not zeroed.
    if (e.Has_AlfBet_List && e.Has_SigGam_List) {
        // This changes the job's own entry, not a copy, so the zeros remain after the listing is
        // written. A second call for the same pattern would list zeros for these coefficients.
        e.Sig2_i = e.Sig1_i = e.Sig0_i = e.Gamma2_i = e.Gamma1_i = e.Gamma0_i = 0.0f;
        e.Alpha0_i = e.Beta0_i = e.Alpha1_i = e.Beta1_i = 0.0f;
        L("");
        L("      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:");
        L("          d-spacing           Sigma          Gamma           Alpha           Beta       Shift(us)");
        for (std::size_t i = 0; i < n; ++i) {
            std::string s = Fmt_F(e.List_X[i], 19, 5);
            // The order of the pointers must follow the heading above: sigma, gamma, alpha, beta,
            // shift. Pointers let the loop visit the vectors without copying them.
            for (const std::vector<float>* c : {&e.List_Sig2, &e.List_Gam, &e.List_Alf, &e.List_Bet, &e.List_Shift})
                s += "  " + Fmt_F(Column(*c, i), 14, 6);
            L(s);
        }
        L(" ");
        L("  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put to zero! ");
        L("  The calculation of the instrumental parameters are done by interpolating the above  values for each "
          "reflection");
    } else if (e.Has_AlfBet_List) {
        // Only alpha and beta are tabulated here, so the sigma and gamma coefficients keep their
        // values.
        e.Alpha0_i = e.Beta0_i = e.Alpha1_i = e.Beta1_i = 0.0f;
        Two_Column_Table(L, e, e.List_Alf, e.List_Bet,
                         {"      Variation of alpha and beta decay parameters with d-spacing:",
                          "          d-spacing          Alpha            Beta",
                          "  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! ",
                          "  The calculation of the instrumental Alpha and Beta are done by interpolating the above  "
                          "values for each reflection"});
    } else if (e.Has_SigGam_List) {
        // The reverse case: alpha and beta are left as they were, and this branch does not print
        // them.
        e.Sig2_i = e.Sig1_i = e.Sig0_i = e.Gamma2_i = e.Gamma1_i = e.Gamma0_i = 0.0f;
        Two_Column_Table(L, e, e.List_Sig2, e.List_Gam,
                         {"      Variation of Sigma and Gamma FWHM parameters with d-spacing:",
                          "          d-spacing          Sigma            Gamma",
                          "  The instrumental coefficients: sig_i and gamma_i have been put to zero! ",
                          "  The calculation of the instrumental Sigma and Gamma are done by interpolating the above  "
                          "values for each reflection"});
    } else {
        // With no table nothing is zeroed, and the analytic alpha and beta are printed instead.
        Alpha_Beta_Lines(L, e);
    }
}

// Res 5 and 6 each have their own layout. For another Res value only the range line can appear,
// since that test stands outside both branches.
void Time_Of_Flight(Lines& L, Irf_Entry& e, const Pattern_Entry& p) {
    if (p.Res == 5) {
        L("");
        L("        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i");
        L.Reals({e.Dtt1_i, e.Dtt2_i, e.TwoThetaBank, e.Zero_i}, 14, 5);
        Sigma_Gamma_Lines(L, e);
        const Profile_Code& code = Profile_Of(p.Npr);
        // For the Tch_Pseudo_Voigt shape Tof_Lists is not called, so no alpha, beta or table is
        // printed and no coefficient is set to zero.
        if (code.shape != Peak_Shape::Tch_Pseudo_Voigt) {
            if (code.rise_decay == Rise_Decay::Ikeda_Carpenter) {
                L("");
                L("      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i");
            }
            Tof_Lists(L, e);
        }
    } else if (p.Res == 6) {
        L("");
        L("        Dtt1_i  TwoThetaBank");
        L.Reals({e.Dtt1_i, e.TwoThetaBank}, 14, 5);
        L("");
        L("       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i");
        L.Reals({e.Dtt1t_i, e.Dtt2t_i, e.xcross_i, e.wcross_i}, 14, 5);
        Sigma_Gamma_Lines(L, e);
        Alpha_Beta_Lines(L, e);
        L("");
        L("     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i");
        L.Reals({e.Alpha0t_i, e.Beta0t_i, e.Alpha1t_i, e.Beta1t_i}, 14, 5);
        L("");
    }
    if (e.Has_Range) {
        L("");
        L("  => Time of flight limited to the range: [" + Fmt_F(e.TOF_Min_i, 12, 2) + " , " +
          Fmt_F(e.TOF_Max_i, 12, 2) + "] microseconds");
    }
}

// Handles Res 4 and 8, whose resolution is a list of points rather than coefficients. List_Sig2
// and List_Gam supply the Gaussian and Lorentzian columns here; Res 8 adds List_SL and List_DL.
void Tables(Lines& L, const Irf_Entry& e, const Pattern_Entry& p) {
    if (p.Uni == 2) Energy_Lines(L, e, "  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2");
    const bool asym = p.Res == 8;
    L("");
    L(asym ? "   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)"
           : "   2-Theta/Energy    Gaussian-HW   Lorentzian-HW");
    L("");
    for (std::size_t i = 0; i < Listed_Rows(e); ++i) {
        if (asym) {
            // The two trailing blanks here and the two put before each column make a gap of four
            // after the first field, the same as in the three-column layout.
            std::string s = Fmt_F(e.List_X[i], 12, 4) + "  ";
            for (const std::vector<float>* c : {&e.List_Sig2, &e.List_Gam, &e.List_SL, &e.List_DL})
                s += "  " + Fmt_F(Column(*c, i), 12, 6);
            L(s);
        } else {
            L(Fmt_F(e.List_X[i], 12, 4) + "    " + Fmt_F(Column(e.List_Sig2, i), 12, 6) + "   " +
              Fmt_F(Column(e.List_Gam, i), 12, 6));
        }
    }
    L(" ");
}

void Analytic(Lines& L, const Irf_Entry& e, const Pattern_Entry& p) {
    if (p.Uni == 2) {
        Energy_Lines(L, e, "  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2");
        L("    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W");
        L("    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)");
        if (Profile_Of(p.Npr).shape == Peak_Shape::Tch_Pseudo_Voigt)
            L("    Strains affect U and Sizes affect W in energy space");
    }
    L("");
    // With Res -1 the same storage is read under other headings: X_inst is printed as Eta-inst and
    // Y_inst as X-inst, and Z_inst is left out.
    if (p.Res == -1) {
        L("   U-inst    V-inst     W-inst     Eta-inst    X-inst   ");
        for (std::size_t k = 0; k < 2; ++k)
            L.Reals({e.U_inst[k], e.V_inst[k], e.W_inst[k], e.X_inst[k], e.Y_inst[k]}, 11, 5);
    } else {
        L("     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst");
        // Both sets of coefficients are printed, one row for each index k, under a single heading.
        for (std::size_t k = 0; k < 2; ++k)
            L.Reals({e.U_inst[k], e.V_inst[k], e.W_inst[k], e.X_inst[k], e.Y_inst[k], e.Z_inst[k]}, 11, 5);
    }
    L("");
}

}  // namespace

void Write_Irf_Lines(Job_State& job, std::ostream& out, int pattern) {
    // Pattern numbers start at 1. With npatt = 3, 1 to 3 are accepted, while 0 and 4 return
    // without writing anything.
    if (pattern < 1 || pattern > job.npatt) return;
    // Not const, because Tof_Lists may zero coefficients through this reference.
    Irf_Entry& e = job.irf.pattern[std::size_t(pattern - 1)];
    const Pattern_Entry& p = job.patt.pattern[std::size_t(pattern - 1)];
    if (p.Res == 0) return;   // no resolution file
    Lines L{out};
    // IRF_FILE_NAME is indexed by the pattern number itself, whereas the entries above use pattern
    // - 1: pattern 1 reads name slot 1 but entry 0.
    L(" => Instrumental Resolution read from file: " + std::string(Trimmed(job.shell.IRF_FILE_NAME[std::size_t(pattern)])));
    L(" => Title of data: " + std::string(Trimmed(e.IRF_Title)));
    L("");
    L(" => The resolution function is IRESOL:" + Fmt_I(p.Res, 4) + " for profile function #" + Fmt_I(p.Npr, 4));
    L("    Input resolution parameters:");
    // Res is tested before Uni, so a point list goes to Tables even when Uni is 1. Analytic
    // receives what neither test catches, including Uni 2 without a list.
    if (p.Res == 4 || p.Res == 8) Tables(L, e, p);
    else if (p.Uni == 1) Time_Of_Flight(L, e, p);
    else Analytic(L, e, p);
}

// Sends the lines to the run's output 7. Write_Irf_Lines takes another stream, but its effect on
// the job's coefficients is the same wherever the text goes.
void WRITE_IRF(Job_State& job, int pattern) { Write_Irf_Lines(job, job.run.Out(7), pattern); }

}  // namespace Korvel
