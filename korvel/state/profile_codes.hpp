// The profile codes (Npr) of the control file, one row per code: the peak
// shape it names, the names it goes by, the kinds of pattern whose routines
// compute it, how its width is made, and what its shape parameters are.
// Every reader of a code (the control file's reader and writer, the set-up,
// the cycles, the listings and Tabrell's dialogs) asks its row here, so a
// new code is a new row and the routines that compute its shape: its case
// in PROFILE_VALUE (cycle/profile_shapes.cpp), the cycle's one switch on
// the code's number, kept so for the speed of every point (a test runs
// every row through it), and its line on kv2k's page.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "state/phase_params.hpp"

namespace Korvel {

// The peak shape a code names (codes 9 and 10 share theirs).
enum class Peak_Shape : std::uint8_t {
    Gaussian,
    Lorentzian,
    Lorentzian_Squared,        // modified 1
    Lorentzian_Three_Halves,   // modified 2
    Three_Pseudo_Voigts,
    Pseudo_Voigt,
    Pearson_VII,
    Tch_Pseudo_Voigt,
    Numerical,                 // the user's table, the job's .shp file
    Back_To_Back_Pseudo_Voigt, // time of flight
    Split_Pseudo_Voigt,
    Axial_Pseudo_Voigt,        // pseudo-Voigt with axial-divergence asymmetry
    Ikeda_Carpenter_Pseudo_Voigt,
    None,                      // a code no row has
};

// The kinds of pattern whose routines compute a code (bits of `beams`).
namespace Beam {
inline constexpr std::uint8_t Constant_Wavelength = 1, Time_Of_Flight = 2, Energy_Dispersive = 4;
}

// How the width of a peak is made: one FWHM from U, V, W (and the
// instrument's Gaussian term); a Gaussian and a Lorentzian FWHM combined
// by Thompson, Cox and Hastings; a left and a right FWHM.
enum class Width_Rule : std::uint8_t { Gaussian, Tch, Split };

// The rise and decay of a time-of-flight peak: none, alpha0 + alpha1/d and
// beta0 + beta1/d^4, the epithermal-thermal crossover, Ikeda-Carpenter's.
enum class Rise_Decay : std::uint8_t { None, Jorgensen, Crossover, Ikeda_Carpenter };

// Where the profile block holds S_L and D_L (slots 41 and 42): nowhere, in
// the orientation and asymmetry line, or on a shape line of their own.
enum class Sl_Dl_Line : std::uint8_t { None, Orientation, Shape };

// A shape parameter as Tabrell's shape grid labels it (slot 0: none).
struct Shape_Parameter {
    int slot = 0;
    std::string_view label;
};

struct Profile_Code {
    int code;
    Peak_Shape shape;
    std::string_view name;         // in Tabrell's shape menus
    std::string_view wizard_name;  // in its resolution-file wizard ("": not offered there)
    int menu;                      // the place in those menus, from 1 (0: none)
    std::uint8_t beams;            // Beam bits
    bool routine_modes;            // the routine calculation modes 1 and 5 compute it too
    Width_Rule width;
    Rise_Decay rise_decay;
    bool fixed;                    // a shape of no parameter: Shape1 and the strain codes are cleared
    bool shape1;                   // Shape1 (slot 17) is a parameter of the shape
    Sl_Dl_Line sl_dl;
    bool axial;                    // S_L and D_L are the axial-divergence asymmetry
    bool lorentzian_strain;        // its strain has a Lorentzian part (LorStr, slot 33)
    bool positive_xy;              // X, Y and LorStr are held above 0 by the shifts
    std::string_view shape1_name;  // the 2theta name of slot 17 in the parameter list
    std::array<Shape_Parameter, 4> parameters;  // its 2theta shape parameters, labelled
    std::span<const std::string_view> description;      // the listing's lines
    std::span<const std::string_view> tof_description;  // on a time-of-flight pattern, when other
};

// The floor the update puts X, Y (0.0001) and the Lorentzian strain
// (0.00001) of a shape with positive_xy back at when a step takes one below 0.
constexpr float Positive_Width_Floor(int slot) { return slot == Phase_Slot::LorStr ? 1.0e-5f : 1.0e-4f; }

namespace Profile_Texts {
inline constexpr std::string_view Pseudo_Voigt_Eta[] = {
    " => Pseudo-Voigt function (ETA variable)", "                 X-parameter correspond to: ETA=ETA0+X*2theta",
    "                       pV(x)= ETA*L(x)+(1-ETA)*G(x)"};
inline constexpr std::string_view Three_Pseudo_Voigts[] = {
    " => Tripled pseudo-Voigt function (ETA unique)", "      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ",
    "          D = Shp1*tan(theta)      ", "      pV(x) = ETA*L(x)+(1-ETA)*G(x)"};
inline constexpr std::string_view Pearson_VII[] = {" => Normalized Pearson VII (m exponent variable)",
                                                   "                 X and Y parameters correspond to:",
                                                   "                m=m0+100*X/2theta+10000*Y/2theta**2 "};
inline constexpr std::string_view Tch[] = {" => T-C-H Pseudo-Voigt function "};
inline constexpr std::string_view Tch_Tof[] = {
    " => T-C-H Pseudo-Voigt function for Time-of-flight",
    "    This function is supposedly appropriate for pulse-shaping TOF machines ", ""};
inline constexpr std::string_view Numerical[] = {" => Numerical profile provided by user in file GLOBAL.SHP"};
inline constexpr std::string_view Back_To_Back[] = {" => T.O.F Profile Function #1 ",
                                                    "    Decay double Exponential convoluted with pseudo-Voigt:",
                                                    "    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ",
                                                    "                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  "};
inline constexpr std::string_view Split[] = {" => Split pseudo-Voigt function ",
                                             "    For x<=0 eta and FWHM (H) are different than for x>0",
                                             "     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)",
                                             "     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)",
                                             "   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}",
                                             "   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)"};
inline constexpr std::string_view Ikeda_Carpenter[] = {" => T.O.F Profile Function #3 ",
                                                       "    Ikeda-Carpenter function convoluted with pseudo-Voigt:",
                                                       "    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  "};
// After the lines of a shape with axial-divergence asymmetry, and a blank line.
inline constexpr std::string_view Axial_Asymmetry[] = {
    "    This function is convoluted with asymmetry due to axial ",
    "    divergence as formulated by: ",
    "    a published treatment of axial-divergence asymmetry of powder peaks",
    "    and using the method of:",
    "    a published numerical convolution over the divergence angles",
    "    The implementation follows a published profile routine",
    "    described in the literature on powder-profile asymmetry",
};
}  // namespace Profile_Texts

namespace Profile_Code_Rows {
using B = Peak_Shape;
using W = Width_Rule;
using R = Rise_Decay;
using S = Sl_Dl_Line;
namespace T = Profile_Texts;
namespace P = Phase_Slot;
inline constexpr std::uint8_t CW = Beam::Constant_Wavelength, TOF = Beam::Time_Of_Flight, EDX = Beam::Energy_Dispersive;

inline constexpr std::array<Profile_Code, 14> Rows = {{
    {0, B::Gaussian, "Gaussian", "Gaussian", 2, CW | EDX, false, W::Gaussian, R::None, true, false, S::None, false,
     false, false, "", {}, {}, {}},
    {1, B::Lorentzian, "Cauchy (Lorentzian)", "Cauchy (Lorentzian)", 1, CW | EDX, false, W::Gaussian, R::None, true,
     false, S::None, false, false, false, "", {}, {}, {}},
    {2, B::Lorentzian_Squared, "Modified 1 Lorentzian", "Modified 1 Lorentzian", 3, CW | EDX, false, W::Gaussian,
     R::None, true, false, S::None, false, false, false, "", {}, {}, {}},
    {3, B::Lorentzian_Three_Halves, "Modified 2 Lorentzian", "Modified 2 Lorentzian", 4, CW | EDX, false, W::Gaussian,
     R::None, true, false, S::None, false, false, false, "", {}, {}, {}},
    {4, B::Three_Pseudo_Voigts, "Tripled pseudo-Voigt", "Tripled pseudo-Voigt", 11, CW, false, W::Gaussian, R::None,
     false, true, S::Shape, false, false, true, "",
     {{{P::Shape1, "Eta_0"}, {P::X, "X"}, {P::Y, "Y"}, {P::Shp1, "Shp1"}}}, T::Three_Pseudo_Voigts, {}},
    {5, B::Pseudo_Voigt, "Pseudo-Voigt", "Pseudo-Voigt", 7, CW | EDX, true, W::Gaussian, R::None, false, true, S::None,
     false, false, false, "EtaPV", {{{P::Shape1, "Eta_0"}, {P::X, "X"}}}, T::Pseudo_Voigt_Eta, {}},
    {6, B::Pearson_VII, "Pearson VII", "Pearson VII", 6, CW, false, W::Gaussian, R::None, false, true, S::None, false,
     false, false, "MPears", {{{P::Shape1, "m_0"}, {P::X, "X"}, {P::Y, "Y"}}}, T::Pearson_VII, {}},
    {7, B::Tch_Pseudo_Voigt, "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry",
     "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry", 10, CW | TOF | EDX, true, W::Tch, R::None,
     false, false, S::Orientation, true, true, true, "", {{{P::X, "X"}, {P::Y, "Y"}, {P::L_Size, "SZ"}}}, T::Tch,
     T::Tch_Tof},
    {8, B::Numerical, "Numerical profile", "Numerical profile", 5, CW, false, W::Gaussian, R::None, false, true,
     S::Shape, false, true, false, "", {{{P::Shp1, "Shp1"}, {P::Shp2, "Shp2"}}}, T::Numerical, {}},
    {9, B::Back_To_Back_Pseudo_Voigt, "T.O.F. p-Voigt * B-t-B exponential", "T.O.F. pseudo-Voigt * Exponential function",
     12, TOF, false, W::Tch, R::Jorgensen, false, true, S::Shape, false, true, false, "",
     {{{P::Shp1, "Shp1"}, {P::Shp2, "Shp2"}}}, T::Back_To_Back, {}},
    {10, B::Back_To_Back_Pseudo_Voigt, "T.O.F. p-Voigt * B-t-B exponential (TOF vs D_Spacing)",
     "T.O.F. pseudo-Voigt * D-Spacing", 13, TOF, false, W::Tch, R::Crossover, false, true, S::Shape, false, true, false,
     "", {{{P::Shp1, "Shp1"}, {P::Shp2, "Shp2"}}}, T::Back_To_Back, {}},
    {11, B::Split_Pseudo_Voigt, "Split pseudo-Voigt", "Split pseudo-Voigt", 9, CW, false, W::Split, R::None, false, true,
     S::Shape, false, true, false, "",
     {{{P::Shape1, "Eta_0l"}, {P::X, "X_l"}, {P::Eta_Rght0, "Eta_0r"}, {P::X_Rght, "X_r "}}}, T::Split, {}},
    {12, B::Axial_Pseudo_Voigt, "Pseudo-Voigt * Axial divergence asymmetry", "Pseudo-Voigt * Axial divergence asymmetry",
     8, CW, true, W::Gaussian, R::None, false, true, S::Shape, true, true, false, "EtaPV",
     {{{P::Shape1, "Eta_0"}, {P::X, "X"}}}, T::Pseudo_Voigt_Eta, {}},
    {13, B::Ikeda_Carpenter_Pseudo_Voigt, "T.O.F. Ikeda-Carpenter * pVoigt", "", 14, TOF, false, W::Tch,
     R::Ikeda_Carpenter, false, true, S::Shape, false, true, false, "", {}, T::Ikeda_Carpenter, {}},
}};

// The codes no row has read their block as the codes below the table (no
// shape parameter, no further lines) or above it (the lines of the codes
// after 7) did before the run refuses them.
inline constexpr Profile_Code Below = {-1, B::None, "", "", 0, 0, false, W::Gaussian, R::None, true, false, S::None,
                                       false, false, false, "", {}, {}, {}};
inline constexpr Profile_Code Above = {-1, B::None, "", "", 0, 0, false, W::Gaussian, R::None, false, true, S::Shape,
                                       false, true, false, "", {}, {}, {}};

constexpr bool Rows_In_Order() {
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].code != int(i)) return false;
    return true;
}
static_assert(Rows_In_Order(), "one row per code, in the order of the codes");
}  // namespace Profile_Code_Rows

inline constexpr std::span<const Profile_Code> Profile_Code_Table{Profile_Code_Rows::Rows};

// Whether the code names a profile function of the table.
inline constexpr bool Profile_Code_Valid(int code) {
    return code >= 0 && code < int(Profile_Code_Rows::Rows.size());
}

// The row of a code (a code outside the table: Below or Above).
inline constexpr const Profile_Code& Profile_Of(int code) {
    if (code < 0) return Profile_Code_Rows::Below;
    if (!Profile_Code_Valid(code)) return Profile_Code_Rows::Above;
    return Profile_Code_Rows::Rows[std::size_t(code)];
}

inline constexpr bool Serves(const Profile_Code& c, std::uint8_t beam) { return (c.beams & beam) != 0; }

// The kind of pattern whose routines a pattern of x unit `uni` takes (Q and
// 1/d patterns are the constant-wavelength routines').
inline constexpr std::uint8_t Beam_Of_Unit(int uni) {
    return uni == 1 ? Beam::Time_Of_Flight : uni == 2 ? Beam::Energy_Dispersive : Beam::Constant_Wavelength;
}

// Whether a code has a Gaussian and a Lorentzian width on patterns of that
// kind: its rule is TCH and their routines compute it.
inline constexpr bool Tch_Widths(const Profile_Code& c, std::uint8_t beam) {
    return c.width == Width_Rule::Tch && Serves(c, beam);
}

// The code a time-of-flight pattern takes when its job line gives one no
// time-of-flight routine computes.
inline constexpr int Default_Tof_Code = 9;

}  // namespace Korvel
