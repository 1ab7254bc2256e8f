// The final reflection listing of a phase: its header, the twelve layouts
// and their column headers.
#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "output/output.hpp"
#include "state/profile_codes.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;

// Prints the reflection listing of one phase as fixed-width text. Choose_Layout reduces the
// profile code, nvk and jbt to a Listing_Layout, which then selects both the titles in
// Write_Listing_Header and the fields in Write_Listing_Line. The two switches have to be changed
// together: nothing checks that a line still has the columns its header names. A caller passes the
// same layout and uni to both, the header once and the line for each reflection. All output goes
// to the caller's stream and no state is kept between calls.
void Write_Phase_Header(std::ostream& out, int pattern, int phase, std::string_view name) {
    const std::string rule(110, '-');
    std::string nm(name.substr(0, std::min<std::size_t>(30, name.size())));
    // Pads a short name, so that the field is 30 characters wide whether the name was cut or not.
    nm.resize(30, ' ');
    out << "\n " << rule << "\n Pattern#" << Fmt_I(pattern, 3) << " Phase No.: " << Fmt_I(phase, 3)
        << " Phase name: " << nm << "\n " << rule << "\n";
}

// The width rule picks the family A, B or C, then nvk is tested before jbt. With a Tch width, nvk
// = 1 and jbt = 10 give A1, so a nonzero nvk wins over the layouts with an Imag column; nvk = 0
// and jbt = 10 give A2.
Listing_Layout Choose_Layout(int npr, int nvk, int jbt) {
    const bool mag10 = jbt == 10 || jbt == -10;
    // The codes of a Gaussian and a Lorentzian width, and the split.
    const Profile_Code& code = Profile_Of(npr);
    if (code.width == Width_Rule::Tch) {
        if (nvk != 0) return Listing_Layout::A1;
        // The condition groups as (mag10 || jbt == -6). The value -6 counts in this family only:
        // with a Split width the same jbt falls through to B3.
        return mag10 || jbt == -6 ? Listing_Layout::A2 : Listing_Layout::A3;
    }
    if (code.width == Width_Rule::Split) {
        if (nvk != 0) return Listing_Layout::B1;
        return mag10 ? Listing_Layout::B2 : Listing_Layout::B3;
    }
    // Any width rule other than Tch and Split ends up here, so a rule added to Width_Rule gets the
    // C layouts unless it has its own branch above.
    if (nvk != 0) return Listing_Layout::C1;
    return mag10 ? Listing_Layout::C2 : Listing_Layout::C3;
}

// Only A3 looks at uni; the other layouts use one title for both units. Each title ends in two
// newlines, which leaves a blank line before the first reflection.
void Write_Listing_Header(std::ostream& out, Listing_Layout layout, int uni) {
    using L = Listing_Layout;
    switch (layout) {
    case L::A1:
        out << "\n   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF"
               "      Icalc       Iobs      Sigma     HwG       HwL       ETA  "
               "     H1        H2        H3        d-hkl     CORR\n\n";
        break;
    case L::A2:
        // This legend explains the Code column of A2, which Write_Listing_Line fills from v.ivk
        // and not from v.code.
        out << "\n    Code=0 -> pure nuclear, Code=1 -> pure magnetic, Code=2 -> nuclear and magnetic \n"
               "   No.  Code     H   K   L  Mult     Hw     2theta/TOF"
               "      Icalc       Imag       Iobs      Sigma     HwG       HwL     "
               " ETA        d-hkl    CORR\n\n";
        break;
    case L::A3:
        // The time-of-flight form has two more columns, TOF_alpha and TOF_beta, between d-hkl and
        // CORR.
        if (uni == 1)
            out << "\n   No.  Code     H   K   L  Mult     Hw     2theta/TOF"
                   "      Icalc       Iobs      Sigma    HwG     HwL     ETA     d-hkl  TOF_alpha  TOF_beta     CORR\n\n";
        else
            out << "\n   No.  Code     H   K   L  Mult     Hw         2theta"
                   "      Icalc       Iobs      Sigma      HwG     HwL       ETA       d-hkl        CORR\n\n";
        break;
    case L::B1:
        out << "\n   No.  Code     H   K   L  IVK  Mult    Hw    2theta/TOF"
               "      Icalc       Iobs      Sigma    HwL     HwR     ETAL"
               "     ETAR     H1      H2      H3      d-hkl     CORR\n\n";
        break;
    case L::B2:
        out << "\n   No.  Code     H   K   L  Mult    Hw    2theta/TOF"
               "      Icalc       Imag       Iobs      Sigma    HwL     HwR     "
               "ETAL     ETAR      d-hkl     CORR\n\n";
        break;
    case L::B3:
        out << "\n   No.  Code     H   K   L  Mult    Hw    2theta/TOF"
               "      Icalc       Iobs      Sigma    HwL     HwR     ETAL"
               "    ETAR       d-hkl     CORR\n\n";
        break;
    case L::C1:
        out << "\n   No.  Code     H   K   L  IVK  Mult      Hw      ETA/M    "
               "2theta/TOF     Icalc       Iobs      Sigma      H1     H2    H3      d-hkl     CORR\n\n";
        break;
    case L::C2:
        out << "\n   No.  Code     H   K   L  Mult      Hw      ETA/M    "
               "2theta/TOF     Icalc       Imag       Iobs      Sigma      d-hkl     CORR\n\n";
        break;
    case L::C3:
        out << "\n   No.  Code     H   K   L  Mult      Hw      ETA/M    "
               "2theta/TOF     Icalc       Iobs      Sigma     StrFactor^2    d-hkl       CORR\n\n";
        break;
    }
}

// Collects the whole line in s and writes it once at the end. The part before the switch is common
// to the layouts: 1 + 6 + 4 + 3 + 12 = 26 characters when the numbers fit their fields.
void Write_Listing_Line(std::ostream& out, Listing_Layout layout, int uni, const Listing_Values& v) {
    using L = Listing_Layout;
    const bool tof = uni == 1;
    std::string s = " " + Fmt_I(v.number, 6) + Fmt_I(layout == L::A2 ? v.ivk : v.code, 4) + "   " +
                    Fmt_I(v.h, 4) + Fmt_I(v.k, 4) + Fmt_I(v.l, 4);
    // No column has an upper bound a field could keep (a point's sigma may
    // reach any count, a correction any size a large muR gives): a value
    // beyond its field is written in full, never as asterisks.
    auto F = [&](float x, int w, int d) { s += LTCX_Format::Fmt_F_Wide(x, w, d); };
    auto I = [&](int n, int w) { s += Fmt_I(n, w); };
    // The intensity block takes 33 characters, or 44 with Imag. The flag must be true exactly for
    // the layouts whose title has an Imag column: A2, B2 and C2.
    auto intens = [&](bool imag) {
        F(v.Icalc, 11, 1);
        if (imag) F(v.Imag, 11, 1);
        F(v.Iobs, 11, 1);
        F(v.sigma, 11, 3);
    };
    switch (layout) {
    case L::A1:
        // The comma operator evaluates from left to right, so the fields are appended in the order
        // written here.
        I(v.ivk, 5), I(v.mult, 6);
        // Widths and shape values get three decimals for time of flight and six otherwise, while
        // x0 and the intensities keep one format.
        if (tof) {
            F(v.hw, 8, 3), F(v.x0, 12, 3), intens(false);
            F(v.hwg, 8, 3), F(v.hwl, 8, 3), F(v.eta, 8, 3);
            for (float h : v.H) F(h, 8, 4);
        } else {
            F(v.hw, 10, 6), F(v.x0, 12, 3), intens(false);
            F(v.hwg, 10, 6), F(v.hwl, 10, 6), F(v.eta, 10, 6);
            for (float h : v.H) F(h, 10, 4);
        }
        F(v.d, 10, 6), F(v.corr, 14, 6);
        break;
    case L::A2:
        I(v.mult, 6);
        if (tof) {
            F(v.hw, 10, 3), F(v.x0, 12, 3), intens(true);
            F(v.hwg, 8, 3), F(v.hwl, 8, 3), F(v.eta, 8, 3), F(v.d, 10, 6);
        } else {
            F(v.hw, 10, 6), F(v.x0, 12, 3), intens(true);
            F(v.hwg, 10, 6), F(v.hwl, 10, 6), F(v.eta, 10, 6), F(v.d, 10, 6);
        }
        F(v.corr, 14, 6);
        break;
    case L::A3:
        I(v.mult, 6);
        if (tof) {
            // The header ends with CORR: the line carries it after TOF_beta.
            F(v.hw, 10, 3), F(v.x0, 12, 3), intens(false);
            F(v.hwg, 8, 3), F(v.hwl, 8, 3), F(v.eta, 8, 3);
            F(v.d, 10, 6), F(v.tof_alpha, 10, 6), F(v.tof_beta, 10, 6), F(v.corr, 14, 6);
        } else {
            F(v.hw, 10, 6), F(v.x0, 12, 3), intens(false);
            F(v.hwg, 10, 6), F(v.hwl, 10, 6), F(v.eta, 10, 6), F(v.d, 10, 6), F(v.corr, 14, 6);
        }
        break;
    case L::B1:
        // v.hwl is paired with v.hwr here but with v.hwg in the A layouts, and v.eta stands under
        // ETAL, so whoever fills Listing_Values has to know the layout.
        I(v.ivk, 5), I(v.mult, 6), F(v.hw, 8, 4), F(v.x0, 12, 3), intens(false);
        F(v.hwl, 8, 4), F(v.hwr, 8, 4), F(v.eta, 8, 4), F(v.etar, 8, 4);
        for (float h : v.H) F(h, 8, 4);
        F(v.d, 10, 6), F(v.corr, 14, 6);
        break;
    case L::B2:
    case L::B3:
        // B2 and B3 differ only by the Imag column, hence the shared body.
        I(v.mult, 6), F(v.hw, 8, 3), F(v.x0, 12, 3), intens(layout == L::B2);
        F(v.hwl, 8, 3), F(v.hwr, 8, 3), F(v.eta, 8, 3), F(v.etar, 8, 3);
        F(v.d, 10, 6), F(v.corr, 14, 6);
        break;
    case L::C1:
        // The C layouts print eta before x0, as their titles do; A and B print x0 first.
        I(v.ivk, 5), I(v.mult, 6), F(v.hw, 10, 6), F(v.eta, 10, 6), F(v.x0, 12, 3), intens(false);
        for (float h : v.H) F(h, 8, 4);
        F(v.d, 10, 6), F(v.corr, 14, 6);
        break;
    case L::C2:
        I(v.mult, 6), F(v.hw, 10, 6), F(v.eta, 10, 6), F(v.x0, 12, 3), intens(true);
        F(v.d, 10, 6), F(v.corr, 14, 6);
        break;
    case L::C3:
        I(v.mult, 6), F(v.hw, 10, 6), F(v.eta, 10, 6), F(v.x0, 12, 3), intens(false);
        F(v.ff, 16, 4), F(v.d, 10, 6), F(v.corr, 14, 6);
        break;
    }
    s += '\n';
    out << s;
}

}  // namespace Korvel
