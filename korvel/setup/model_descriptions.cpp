// The fixed descriptions of the size-broadening, microstrain and peak-shift
// models that the profile block of a phase writes after naming the model.
#include <cstdlib>
#include <string>

#include "math/fixed_format.hpp"
#include "setup/phase_listing.hpp"
#include "setup/setup.hpp"
#include "state/job_state.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using namespace Phase_Listing;

namespace {

using Setup_Listing::Out_Lines;

// The article the spherical- and cubic-harmonics size models rest on.
constexpr const char Harmonics_Reference[] = "    Ref: M. Jarvinen, J. Appl. Cryst. (1993) 26, 525";
// Fixes the printed width at 52 characters, the four leading blanks included. The subtraction
// removes the terminating null that sizeof counts, and a changed text of another length stops the
// build.
static_assert(sizeof(Harmonics_Reference) - 1 == 52);
// The article of the LaNi5-like strain formula.
constexpr const char LaNi5_Reference[] = "    Thompson,Reilly,Hastings, J.Appl.Cryst.22,256-260,1989";
static_assert(sizeof(LaNi5_Reference) - 1 == 58);

}  // namespace

// Writes the text for one size model. A case that returns is finished after its own lines, while a
// case that breaks goes on to the harmonics reference at the end, so a new case has to choose
// between the two. Codes without a text, such as 0, -10 or 23, write nothing.
void WRITE_SIZE_MODEL(Job_State& job, int model) {
    // These eight codes share one text and are taken before the switch. The condition
    // n1.H+n2.K+n3.L = n4.n + n5 picks the broadened reflections: 1, 1, 1, 2, 0 would pick those
    // with H+K+L even. The routine ends after the text, so the conditions it announces must be
    // written by code that runs afterwards. The last, empty string gives a blank line.
    if (model >= -9 && model <= -2) {
        Out_Lines(job, {" =>  Broadening of Bragg reflections according to the expressions: ",
                    "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
                    "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
                    "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
                    "     SZ is the refined parameter for reflections with hkl satisfying the ",
                    "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
                    "     The presence of this type of broadening is typical of antiphase domains ", ""});
        return;
    }
    switch (model) {
    case -14:
        // The first literal is made a std::string because two plain literals cannot be joined with
        // a plus sign.
        Out(job, std::string(" => Only (HKL) of the same parity are free ") +
                     "from broadening effects (Cu3Au-Antiphase Domains) ");
        return;
    // The needle and platelet models, -1 and 1, differ in sine against cosine. With Y = 0.10 and e
    // = 0.05, a reflection along [uvw] gets 0.10 here and 0.15 in model 1; one at right angles to
    // it gets the reverse.
    case -1:
        Out_Lines(job, {" => Needle-like size effect: Lorentzian FWHM",
                    "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
                    "    e is the anisotropic component AND phi=[hkl]^[uvw]"});
        return;
    case 1:
        Out_Lines(job, {" => Platelet-like size effect: Lorentzian FWHM",
                    "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
                    "    e is the anisotropic component and Phi=[hkl]^[uvw]"});
        return;
    // Codes 2 to 4 name a row of reflections with two indices zero, codes 5 to 7 a plane with one
    // index zero.
    case 2: Out(job, " => Only 00L reflections are broadened by size"); return;
    case 3: Out(job, " => Only 0K0 reflections are broadened by size"); return;
    case 4: Out(job, " => Only H00 reflections are broadened by size"); return;
    case 5: Out(job, " => Only HK0 reflections are broadened by size"); return;
    case 6: Out(job, " => Only H0L reflections are broadened by size"); return;
    case 7: Out(job, " => Only 0KL reflections are broadened by size"); return;
    case 8: Out(job, " => Only satellites are broadened by size effects"); return;
    // The letters n and m stand for independent integers, so (1,3,L) meets the condition and
    // (1,2,L) does not.
    case 9: Out(job, " => Only h=2n+1,k=2m+1 are broadened by size effects"); return;
    case 10: Out(job, " => Only (H0L) wiht H+L=2n are broadened by size effects"); return;
    case 11: Out(job, " => Only (HKL) with H<>K are broadened by size effects"); return;
    case 12: Out(job, " => Only (HKL) with h=2n+1 are broadened by size effects"); return;
    case 13: Out(job, " => Only (HKL) with h=2n, k=2n+1 are broadened by size effects"); return;
    case 14:
        Out(job, std::string(" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 ") + "are broadened by size effects");
        return;
    // The first of the models that break, and so get the reference line. It names nine terms, with
    // Y22+ and Y22- ahead of Y20, unlike the order used for model 18.
    case 15:
        Out_Lines(job, {" => Lorentzian broadening for Monoclinic with b-axis up to",
                    "    4th-order (Laue class: 2/m, only lorentzian comp.)",
                    "    Ylm's: Y00,Y22+,Y22-,Y20,Y44+,Y44-,Y42+,Y42-,Y40"});
        break;
    // Seven terms. Of order 4 with index 3 only Y43- is named, whereas model 20, for the lower
    // symmetry -3, names both Y43- and Y43+.
    case 16:
        Out_Lines(job, {" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
                    "    to 6-th order (Laue class: -3 m, hexagonal setting, only lorentzian comp.) ",
                    "    Ylm's up to 6th order:  Y00,Y20,Y40,Y43-,Y60,Y63-,Y66+ "});
        break;
    // Five cubic harmonics, of which K62 drops out for m -3 m and leaves four. The two space group
    // ranges, 195-206 and 207-230, meet without a gap and cover the cubic system.
    case 17:
        Out_Lines(job, {" => Cubic Anisotropic Broadening using Cubic Harmonics up", "    to 8-th order (only lorentzian comp.) ",
                    "    Klm's up to 8th order:  K00, K41, K61, K62, K81 ",
                    "    K62 =0 for Laue class m -3 m (SPG:207-230)      ",
                    "    No restrictions for Laue class m -3  (SPG:195-206)"});
        break;
    case 18:
        Out_Lines(job, {" => Orthorhombic Anisotropic Broadening using Spherical Harmonics up",
                    "    to 4-th order (Laue class: mmm, SPG:16-74, only lorentzian comp.)",
                    "    Ylm's up to 4th order: Y00,Y20,Y22+,Y40,Y42+,Y44+ "});
        break;
    // Six terms for 6/m and five for 6/mmm, where Y66- vanishes. One code serves both Laue
    // classes, so the text has to name the term that is zero in the higher one.
    case 19:
        Out_Lines(job, {" => Hexagonal Anisotropic Broadening using Spherical Harmonics up",
                    "    to 6-th order (only lorentzian comp.) ",
                    "    Ylm's up to 6th order:  Y00, Y20, Y40, Y60, Y66+, Y66- ",
                    "    Y66- =0 for Laue class 6/mmm (SPG:177-194)      ",
                    "    No restrictions for Laue class 6/m  (SPG:168-176)"});
        break;
    case 20:
        Out_Lines(job, {" => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order",
                    "    (Laue class -3, SPG: 143-148, hexagonal setting, only lorentzian comp.) ",
                    "    Ylm's up to 4th order:  Y00, Y20, Y40, Y43-, Y43+  "});
        break;
    case 21:
        Out_Lines(job, {" => Tetragonal Anisotropic Broadening using Spherical Harmonics up",
                    "    to 6-th order (only lorentzian comp.) ",
                    "    Ylm's up to 6th order:  Y00, Y20, Y40, Y44+, Y44-, Y60, Y64+, Y64-",
                    "    Y44-=0 & Y64=0 for Laue class 4/mmm (SPG:89-142)      ",
                    "    No restrictions for Laue class 4/m  (SPG:75-88)"});
        break;
    // Y00 and the five functions of order 2. None of the five is missing, because the triclinic
    // Laue class has inversion as its only symmetry, and that removes odd orders alone.
    case 22:
        Out_Lines(job, {" => Triclinic Anisotropic Broadening using Spherical Harmonics up",
                    "    to 2-th order (only lorentzian comp.) ",
                    "    Ylm s up to 2th order:  Y00, Y20, Y21+, Y21-, Y22+, Y22- "});
        break;
    default: return;   // no description for this code
    }
    Out(job, Harmonics_Reference);   // the harmonics models 15 to 22
}

// Writes the text for strain models 1 to 11. The known cases break, so that they share the closing
// empty line; a case that returned instead would run into whatever is listed next.
void WRITE_STRAIN_MODEL(Job_State& job, int model) {
    // The factor sqrt(8 Ln2) = 2.3548 turns the standard deviation of a Gaussian into its FWHM,
    // and 180/pi turns radians into degrees. With the scale 1.E-03 this makes P = 0.1349
    // tan(theta). Models 5 to 7 use this line, while models 1 to 4 spell the formula out with
    // their own indents.
    static constexpr const char P_Line[] = "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)";
    // For models 8, 10 and 11, which first give the variance of SQ = 1/d^2. From Bragg's law a
    // small change of SQ moves 2Theta by tan(theta) times dSQ/SQ, which is why the deviation of SQ
    // is divided by SQ and multiplied by P.
    static constexpr const char FW_Line[] = " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}";
    switch (model) {
    // The difference H*H-K*K makes the width zero for reflections such as (110), while (200) gets
    // the factor 4.
    case 1:
        Out_Lines(job, {" => Orth. strain in a tetragonal lattice ", "    Gaussian FWHM=2.0*P*e*ABS(H*H-K*K)/(a*a)/SQ",
                    "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
        break;
    // The width grows with H*H, so reflections with H = 0 are not broadened by this model.
    case 2:
        Out_Lines(job, {" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
                    "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
        break;
    case 3:
        Out_Lines(job, {" => Strain along [110] in a monoclinic P112/m lattice ",
                    "    Gaussian FWHM=P*e*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
                    "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
        break;
    // Model 3 with a second direction added. The two widths add as squares: D1 = 0.3 and D2 = 0.4
    // give 0.5. For H = K the second part vanishes, for K = -H the first.
    case 4:
        Out_Lines(job, {" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ", "    Gaussian FWHM^2= D1^2 + D2^2,  where:",
                    "      D1=P*e1*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)", "      D2=P*e2*{(H-K)/(b*sin(gam/2))}^2/(2.SQ)",
                    "      P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"});
        break;
    // With corr(ab) = 1 the braces become the square of sx.(h/a)^2 + sy.(k/b)^2, with -1 the
    // square of their difference, so the correlation decides whether the two strains add or cancel
    // for mixed reflections.
    case 5:
        Out_Lines(job, {" => Strain along a and/or b in an orthorrombic lattice ",
                    "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
                    "       +2.corr(ab).sx.sy.(h/a)**2.(k/b)**2}/SQ.SQ ,  where:",
                    "    the refined parameters are: sx,sy and corr(ab)", P_Line});
        break;
    case 6:
        Out_Lines(job, {" => Strain along a, b and c in an orthorrombic lattice ",
                    "    with corr(a,b) = corr(a,c) = -1 and corr(b,c)=0",
                    "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
                    "       +sz**2.(l/c)**4}/SQ.SQ ,  where:", "    the refined parameters are: sx,sy and sz", P_Line});
        break;
    // The width is largest for reflections along [S1,S2,S3] and zero for those at right angles to
    // it.
    case 7:
        Out_Lines(job, {" => Uniaxial strain along a direction [S1,S2,S3] ", "    Gaussian FWHM= P.E.cos(Phi)",
                    "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]", P_Line});
        break;
    // Here m^2 stands for h^2+k^2+hk. For (110) it is 3, so Var(SQ) = 9 Saa^2 and SQ = 3 A, and
    // the relative deviation is Saa/A, the same for higher orders of that reflection.
    case 8:
        Out_Lines(job, {" => Strain adapted for hexagonal lattices   ", "    3 strain parameters corresponding to: ",
                    "    Saa=Sigma(A), Scc=Sigma(C) and Cac=Correl(A,C)",
                    "  ->    SQ = A (h^2+k^2+hk) + C l^2 = A m^2 + C l^2",
                    "  -> Var(SQ)= Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 ", FW_Line});
        break;
    // The first term has no hkl dependence, so (h00) reflections depend on Par(1) alone. For (111)
    // the factors of Par(2), Par(3) and Par(4) are 1/3, 2/3 and 1/3.
    case 9:
        Out_Lines(job, {" => Strain adapted for compounds LaNi5-like. Formula by:  ", LaNi5_Reference,
                    "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)",
                    "    -> S(1) =                                   x   Par(1)",
                    "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)",
                    "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)",
                    "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)"});
        break;
    // The variance of a sum of three correlated terms: three deviations and three correlations
    // make the six parameters. For (110) with Cab = 1 it becomes (Saa + Sbb)^2.
    case 10:
        Out_Lines(job, {" => Strain adapted for Orthogonal lattices   ", "    6 strain parameters corresponding to :",
                    "    Saa=Sigma(A), Sbb, Scc, Cab, Cac and Cbc=Correl(B,C) ", "  ->     SQ = A h^2+ B k^2 + C l^2 ",
                    "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + ", "              2 Saa Sbb Cab h^2 k^2 +",
                    "              2 Saa Scc Cac h^2 l^2 +", "              2 Sbb Scc Cbc k^2 l^2 ", FW_Line});
        break;
    // The term D hk adds one deviation and, of its possible correlations, only the one with C,
    // which gives 4 + 4 = 8 parameters. The Ccd term changes sign with h, so (hkl) and (-hkl) can
    // have different widths.
    case 11:
        Out_Lines(job, {" => Strain in Monoclinic lattices (001-> 2-fold axis)", "    8 strain parameters corresponding to :",
                    "    Saa=Sigma(A), Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd=Corr(C,D)",
                    "  ->     SQ = A h^2+ B k^2 + C l^2  + D hk ",
                    "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2+",
                    "              2 Saa Sbb Cab h^2 k^2 +", "              2 Saa Scc Cac h^2 l^2 +",
                    "              2 Sbb Scc Cbc k^2 l^2 ", "              2 Scc Sdd Ccd h k l^2 ", FW_Line});
        break;
    default: return;   // no description, not even the empty line
    }
    Out(job, "");
}

namespace Phase_Listing {

// Picks the shift text by ranges of the code. The ranges do not overlap, so the order of the tests
// does not matter. A code in none of them, 0 among them, is answered with a line that shows the
// code, whereas the size and strain routines stay silent.
void Shift_Description(Job_State& job, int mods) {
    if (mods == 1 || mods == -1) {
        Out_Lines(job, {" => Uniaxial shifts along a direction [S1,S2,S3] ", "     Shift of Bragg reflections of the form: ",
                    "             Shv = Shift1 * cos(Phi)    (Ishif= 1)", "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
                    "     Where Phi is the angle: between [hkl] and [S1,S2,S3]"});
    } else if (mods == 2) {
        Out_Lines(job, {" =>  Shift of Bragg reflections of the form (Ishif= 2): ",
                    "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
                    "     Where coeff(hkl) is a user-given coefficient for each", "     reflection read in CODFILn.hkl"});
    } else if (mods <= -2 && mods >= -10) {
        // The range reaches -10, one code further than the similar range of the size models. The
        // first two forms follow from one change of 1/d^2, by 2*Shift(i)*1.E-02: it raises 2Theta
        // and lowers d, hence the minus sign for T.O.F.
        Out_Lines(job, {" =>  Shifts of Bragg reflections according to the expressions: ",
                    "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
                    "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
                    "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
                    "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
                    "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
                    "     The presence of this type of shifts is typical of stacking and twin faults "});
    } else if ((mods >= 101 && mods <= 114) || mods == -102) {
        // The count of 21 comes from the products h^H k^K l^L: 6 with H+K+L = 2 and 15 with H+K+L
        // = 4. Code -102 shares this text and is tested by itself, since it lies outside the
        // negative range above.
        Out_Lines(job, {" =>  Shifts of Bragg reflections according to the expressions: ",
                    "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
                    "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
                    "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
                    "     Shift is calculated according to a general expression of the form:",
                    "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}",
                    "     The refined parameters are the coefficients of the quadratic, D2_HKL,",
                    "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable "});
    } else {
        Out(job, " ==> Sorry, no shift model available! " + Fmt_I(mods, 3));
    }
}

}  // namespace Phase_Listing

// Hands codes other than -1 to the shared description, so a text added there also appears here.
void WRITE_SHIFT_MODEL(Job_State& job, int model) {
    // The stand-alone description knows the uniaxial model only as +1.
    if (model == -1) Out(job, " ==> Sorry, no shift model available! " + Fmt_I(model, 3));
    else Shift_Description(job, model);
}

}  // namespace Korvel
