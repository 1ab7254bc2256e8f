/*
 * Turns integer option codes into the fixed lines of the listing and the summary. Most of the
 * functions are plain switches that share no state and return a list, so a code without a text
 * gives an empty list and a caller can loop over the result or append it without testing it first.
 * Profile_Text differs in that it copies its lines from the row Profile_Of finds, and also reports
 * through a reference whether that profile needs the axial tables. Wavelength_Block builds on the
 * others: it fills two lists, one for the listing and one for the summary, and takes the
 * absorption line from Absorption_Kind_Text. Nothing here writes to a file.
 */
#include "setup/option_texts.hpp"

#include <algorithm>

#include "math/fixed_format.hpp"
#include "state/profile_codes.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

Text_Lines Geometry_Text(int ilor) {
    switch (ilor) {
        case 0: return {"    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)"};
        case -1: return {"    Lorentz-Polarisation not applied: profile LP-corrected"};
        case 1: return {"    Flat plate with PSD"};
        case 2: return {"    Transmission Geometry (Flat Sample)"};
        case -2: return {"    Debye-Scherrer Geometry (X-rays)"};
        case 3: return {"    Synchrotron Debye-Scherrer Geometry"};
        default: return {};
    }
}

Text_Lines Abscissa_Text(int ixunit) {
    switch (ixunit) {
        case 1: return {" => Abcisa variable is T.O.F. in microsecs"};
        case 2: return {" => Abcisa variable is Energy in Kev"};
        case 3: return {" => Abcisa variable is Q in recipr. Angstr"};
        case 4: return {" => Abcisa variable is S in recipr. Angstr"};
        default: return {};
    }
}

Text_Lines Orientation_Text(int nori) {
    switch (nori) {
        case 1: return {" => March-Dollase model for preferred orientation"};
        case 2: return {" => Multi-axial March-Dollase model for preferred orientation"};
        case 3: return {" => Multi-axial March-Dollase-Wright model for preferred orientation"};
        default: return {};
    }
}

// The order of the tests matters: a count of zero or less means the polynomial whatever the sign,
// and the switch is reached only with a sign of zero or below. From 6 upwards the number is no
// longer a method but the count of spline points, so 8 with sign -1 names 8 points, while 8 with
// sign 1 returns no line.
Text_Lines Background_Text(int nbckgd, int sign) {
    if (nbckgd <= 0) return {" => Background refined by polynomial function"};
    if (sign > 0) return nbckgd == 1 ? Text_Lines{" => Background read from file"} : Text_Lines{};
    switch (nbckgd) {
        case 1: return {" => Background refined by Debye-like and Polynomial functions"};
        case 2: return {" => Background adjusted by Fourier filtering "};
        case 3: return {" => Background adjusted by 12-terms polynomial function "};
        case 4: return {" => Background adjusted by 12/18-terms cosine Fourier series "};
        case 5: return {" => Background adjusted by 24-terms Chebychev polynomials "};
        default:
            return {" => Background interpolated by cubic splines between the " + Fmt_I(nbckgd, 4) + " points given"};
    }
}

// Overwrites needs_tables on every call, with false as well as true, so a caller that gathers the
// need over several profiles must combine the results itself.
Text_Lines Profile_Text(int nprof, int ixunit, bool& needs_tables) {
    const Profile_Code& code = Profile_Of(nprof);
    // The axial-divergence shapes take the tables of its convolution.
    needs_tables = code.axial;
    // A row without a time-of-flight text falls back to its ordinary description even when ixunit
    // is 1, and then also gets the axial lines below.
    const bool tof = ixunit == 1 && !code.tof_description.empty();
    Text_Lines t;
    // The table holds string views; emplace_back builds an owned string from each, which push_back
    // would not do implicitly.
    for (std::string_view l : tof ? code.tof_description : code.description) t.emplace_back(l);
    // Only the text depends on the time-of-flight form: an axial row listed in that form skips
    // these lines, yet needs_tables stays true. The empty element added last prints as a blank
    // line.
    if (code.axial && !tof) {
        for (std::string_view l : Profile_Texts::Axial_Asymmetry) t.emplace_back(l);
        t.emplace_back();
    }
    return t;
}

Text_Lines Plot_Option_Text(int ipl) {
    switch (ipl) {
        case 1: return {" => Generate line printer plot"};
        case 2: return {" => Generate bacground file *.bac"};
        case 3: return {" => Difference curve in file *.bac "};
        default: return {};
    }
}

Text_Lines Corrected_Data_Text(int lst2) {
    if (lst2 == 1) return {" => Print corrected data"};
    if (lst2 == 4 || lst2 == -4) return {" => Plot pattern at each cycle"};
    return {};
}

Text_Lines Analysis_Text(int ianaly) {
    return ianaly == 1 ? Text_Lines{" => Analysis of refinement at the end"} : Text_Lines{};
}

// The texts end in a colon because the caller appends the pattern number. Codes 0 and 1 give an
// empty list here, since WRITE_DATA_FORMAT words them itself, and it passes the absolute value for
// its negative codes.
Text_Lines Data_Format_Text(int instr) {
    switch (instr) {
        case 2: return {" => Data in VR2(Vintor) format, Step=0.2 in 2theta for pattern:"};
        case 3: return {" => Data in VR2,VR0 format for pattern:"};
        case 4: return {" => Data in BNBL(Synchrotron) format for pattern:"};
        case 5: return {" => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:"};
        case 6: return {" => Data in VR1,VR3 format as prepared by VR1(VR3)SUM for pattern:"};
        case 7: return {" => Data in VR5,VR0L format for pattern:"};
        case 8: return {" => Data in DMC format at Wurenlingen for pattern:"};
        case 9: return {" => UXD data from Socabim Eva-2 Software for pattern:"};
        case 10: return {" => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:"};
        case 11: return {" => Variable time data collection (format as LHPM) for pattern:"};
        case 12: return {" => Data read from GSAS file for pattern:"};
        default: return {};
    }
}

Text_Lines Absorption_Kind_Text(int kind) {
    switch (kind) {
        case 1: return {" => AC : Transmission geometry (STOE)"};
        case 2: return {" => AC : Cylinder Debye-Scherrer (Hewat formula)"};
        case 4: return {" => AC : Cylinder Debye-Scherrer (published interpolation formula)"};
        default: return {};
    }
}

// The string is built once, on the first call, and lives until the program ends, so callers may
// keep the reference.
const std::string& Asymmetry_Text() {
    static const std::string text = " => Asymmetry correction as in J. Appl. Cryst. 26, 128 (1993)";
    return text;
}

// Appends to out and sum without clearing them, so the caller passes empty lists if it wants only
// this block. The ratio, the second U,V,W set and the asymmetry limit go to out alone. Limiting
// the angle to 180 either way keeps it within the fixed width: -180.000 takes exactly 8
// characters.
void Wavelength_Block(const Wavelength_Block_Values& v, Text_Lines& out, Text_Lines& sum) {
    // Values the control file may hold in any size keep a blank before them.
    using LTCX_Format::Fmt_F_Wide;
    const auto both = [&](const std::string& s) {
        out.push_back(s);
        sum.push_back(s);
    };
    both(" => Wavelengths: " + Fmt_F_Wide(v.lambda1, 8, 5) + Fmt_F_Wide(v.lambda2, 8, 5));
    out.push_back(" => Alpha2/Alpha1 ratio: " + Fmt_F_Wide(v.ratio, 8, 4));
    if (v.second_uvw) out.push_back(" => Different U,V,W parameters for Lambda(2) will be read");
    both(" => Cos(Monochromator angle)= " + Fmt_F_Wide(v.cthm, 8, 4));
    if (v.instr == 4) both(" => Polarization= " + Fmt_F_Wide(v.rpolarz, 8, 4));
    // A limit beyond 180 degrees (any size is read: 1e38 for every angle)
    // says the same as 180; below -180 the same as -180.
    out.push_back(" => Asymmetry correction for angles lower than " +
                  Fmt_F(std::clamp(v.asylim, -180.0f, 180.0f), 8, 3) + " degrees");
    both(" => Absorption correction (AC), muR-eff = " + Fmt_F_Wide(v.mur, 8, 4) + Fmt_F_Wide(v.mur2, 8, 4));
    // Only mur decides whether the kind is named: with mur at 0 the values line above still
    // appears, but no kind line follows, even if mur2 is not zero.
    if (v.mur > 1.0e-6f)
        for (const auto& s : Absorption_Kind_Text(v.absorption_kind)) both(s);
}

}  // namespace Korvel
