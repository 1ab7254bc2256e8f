// The instrument resolution: the modified Caglioti width, the Gaussian and
// Lorentzian widths of the resolution kinds, the integral breadth of a
// Voigt, the wavelengths of a WAVE line and the Caglioti curve command.
#include <array>
#include <cmath>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/pseudo_voigt.hpp"
#include "math/string_numbers.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/rendering/plot_services.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;

namespace {

// Turns the coefficients held in s.fitter.irf into peak widths at a 2theta in degrees, which is
// halved to theta before any tan or cos. A negative squared width is shown in a box and handed
// back as -0.1, and the two curve commands end their curve there. Both commands settle the
// coefficients first, by dialog unless a diffractometer is defined, then sample whole degrees and
// write .xy files to the working folder. The files reach the plot through the file name and format
// number in s.st and the routines called by name, so these fields must be set before each call.
constexpr double Pi = 3.14159265358979323846;
constexpr float Deg_To_Rad = 0.017453292f;
const char* const Caption = "Spectrel message: ";

}  // namespace

// Returns the full width in degrees. With U = 0.008, V = -0.008, W = 0.009, Z = 0 and tt = 90,
// theta is 45 and tan is 1, so h2 = 0.009 and the width is about 0.095.
float caglioti_formula(Session& s, float tt) {
    const Resolution_Data& r = s.fitter.irf;
    const float th = 0.5f * tt * Deg_To_Rad;
    const float t = std::tan(th);
    const float h2 = r.W + r.U * t * t + r.V * t + r.Z / std::cos(th);
    // The square root needs h2 >= 0. Real widths are never negative, so callers can tell the -0.1
    // from a result by its sign; an h2 of exactly 0 gives a width of 0.
    if (h2 < 0.0f) {
        Box(s, "! Square of FWHM negative: check your U,V,W,Z parameters !", Caption);
        return -0.1f;
    }
    return std::sqrt(h2);
}

// Picks the formula by s.st.iresol and returns false, with hg = -0.1, when no width can be had.
// After false only hg is meaningful: hl may be unset or already filled.
bool calcul_hg_hl(Session& s, float tt, float& hg, float& hl) {
    const Resolution_Data& r = s.fitter.irf;
    const float th = 0.5f * tt * Deg_To_Rad;
    const float t = std::tan(th), c = std::cos(th);
    float hg2 = 0.0f;
    switch (s.st.iresol) {
        case -2:
            hg2 = r.Z / c + r.W + r.U * t * t + r.V * t;
            hl = 0.0f;
            break;
        // Here U, V, W give the total width H and not the Gaussian part, and X, Y, Z give the
        // mixing eta as a polynomial in 2theta in degrees. Tch_Split then finds the Gaussian and
        // Lorentzian widths that belong to H and eta.
        case -1: {
            const float h2 = r.U * t * t + r.V * t + r.W;
            if (h2 < 0.0f) {
                Box(s, "! Square of H negative: check your U,V,W parameters !", Caption);
                hg = -0.1f;
                return false;
            }
            const float h = std::sqrt(h2);
            const float eta = r.X + r.Y * tt + r.Z * tt * tt;
            float g = 0.0f, l = 0.0f;
            if (!Tch_Split(s, h, eta, g, l)) {
                Box(s, "! Problem to solve the TCH equations !", Caption);
                hg = -0.1f;
                return false;
            }
            // These are widths already, so this case returns here and must not reach the square
            // root below.
            hg = g, hl = l;
            return true;
        }
        case 1:
            hg2 = r.W + r.V * t + r.U * t * t;
            hl = r.Z + r.Y / c + r.X * t;
            break;
        // hg and hl stay as the caller set them.
        default: return true;  // the widths of the tables come from their spline
    }
    if (hg2 < 0.0f) {
        Box(s, "! Square of HG negative: check U,V,W parameters !", Caption);
        hg = -0.1f;
        return false;
    }
    hg = std::sqrt(hg2);
    return true;
}

// Closed approximation from the Gaussian and Lorentzian breadths. With beta_l = 0, k is 0 and the
// divisor is 1, so beta_g comes back unchanged; with both equal to 1, k is 0.564, the divisor
// about 0.579 and the result about 1.726.
float calcul_beta(float beta_g, float beta_l) {
    // A Gaussian breadth of 0 leaves the Lorentzian alone.
    if (!(beta_g > 0.0f)) return beta_l;
    const double sp = std::sqrt(Pi);
    const double k = beta_l / (sp * beta_g);
    return float(beta_g / (0.5 * std::sqrt(Pi * k * k + 4.0) - 0.5 * sp * k - 0.234 * k * std::exp(-2.176 * k)));
}

// Text without a number returns false and leaves r untouched. "1.5406 1.5444" gives a ratio of
// 0.5, the value taken when no third number is there.
bool read_wave(Resolution_Data& r, std::string_view text) {
    std::array<float, 30> v{};
    std::array<int, 30> iv{};
    int n = 0;
    LTCX_String_Utilities::GetNum(text, v, iv, n);
    if (n < 1) return false;
    r.wave_read = true;
    r.lambda1 = v[0];
    // One wavelength (also given twice) has no second line: ratio 0.
    if (n == 1 || std::fabs(v[1] - v[0]) < 1.0e-6f) {
        r.lambda2 = r.lambda1;
        r.ratio = 0.0f;
    } else {
        r.lambda2 = v[1];
        r.ratio = n >= 3 ? v[2] : 0.5f;
    }
    return true;
}

void fwhm_calculation(Session& s) {
    Spectrel_Params& st = s.st;
    Resolution_Data& r = s.fitter.irf;
    float first = 10.0f, last = 150.0f;
    if (!r.diffractometer_defined) {
        // The dialog sets this flag only once its fields and range have been read, so clearing it
        // first makes Cancel or a bad number end the command.
        st.dialog_ok = false;
        dialog_box_caglioti_params(s, first, last);
        if (!st.dialog_ok) return;
        r.U = r.caglioti_U, r.V = r.caglioti_V, r.W = r.caglioti_W, r.Z = r.caglioti_Z;
    } else {
        r.U = r.fit_U, r.V = r.fit_V, r.W = r.fit_W, r.Z = r.fit_Z;
    }
    const std::filesystem::path path = LTCX_Files::To_Path(st.working_directory) / "caglioti.xy";
    LTCX_Files::Output_File out(path);
    if (!out) return Box(s, "! Error creating the " + path.string() + " file: " + out.Error(), Caption);
    std::ostream& o = out.Stream();
    // Each value follows its "= ": one that fills its field or goes beyond
    // it takes the columns it needs without a further blank.
    o << "! Instrumental resolution fonction: U = " << LTCX_Format::Fmt_F_Delimited(r.U, 7, 4) << " V = " << LTCX_Format::Fmt_F_Delimited(r.V, 7, 4)
      << " W = " << LTCX_Format::Fmt_F_Delimited(r.W, 7, 4) << " Z = " << LTCX_Format::Fmt_F_Delimited(r.Z, 7, 4) << '\n'
      << "! Modified Caglioti formula: (FWHM)2 = U*TAN2(theta) + V.TAN(theta) + W +Z/cos(theta)\n"
      << "! " << Fmt_F(first, 6, 1) << Fmt_F(1.0, 6, 1) << Fmt_F(last, 6, 1) << '\n';
    // The limits are rounded to whole degrees and both ends are included: 10 to 150 gives 141
    // points.
    for (int tt = int(std::lround(first)); tt <= int(std::lround(last)); ++tt) {
        const float fwhm = caglioti_formula(s, float(tt));
        // Stopping at the first failure also keeps caglioti_formula from opening its box again for
        // every later degree. The points before it are still saved and plotted.
        if (fwhm < 0.0f) {
            o << ' ' << Fmt_F(tt, 6, 2) << ' ' << "problem\n";
            break;
        }
        o << ' ' << Fmt_F(tt, 6, 2) << ' ' << LTCX_Format::Fmt_F_Figures_After(fwhm, 8, 4, 2) << '\n';
    }
    // The file must be committed before its path is given to the reader below.
    if (!out.Commit()) return Box(s, "! Error writing the " + path.string() + " file: " + out.Error(), Caption);
    Box(s, "Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file", Caption);
    st.fwhm_curve = true;
    st.format_number = 1;
    st.file_name = path.string();
    Call(s, "lecture_fichier");
    if (st.read_ok) {
        modification_menus(s);
        Call(s, "dessin");
    }
}

namespace {

// The curve files of irf_calculation, in the order they are loaded.
struct Curve_File {
    // File name inside the working folder.
    const char* name;
    // Comment lines written before the rows; the last one holds the first angle, the step and the
    // last angle.
    std::vector<std::string> header;
    // One line for each 2theta, in rising order.
    std::vector<std::string> rows;
};

}  // namespace

// Makes three curves over 2theta: the Gaussian width, the Lorentzian width and the total width
// joined from them. Only kinds 1 and -1 (formulas) and 4 and 8 (tables) are handled; other kinds
// return without a message.
void irf_calculation(Session& s) {
    Spectrel_Params& st = s.st;
    Resolution_Data& r = s.fitter.irf;
    const int kind = st.iresol;
    const bool formula = kind == 1 || kind == -1, table = kind == 4 || kind == 8;
    if (!formula && !table) return;
    float first = 10.0f, last = 150.0f;
    if (!r.diffractometer_defined) {
        st.dialog_ok = false;
        if (formula) dialog_box_irf_hg_hl(s, first, last, kind);
        else dialog_box_irf_ireso_4(s, first, last);
        if (!st.dialog_ok) return;
        if (formula)
            r.U = r.caglioti_U, r.V = r.caglioti_V, r.W = r.caglioti_W, r.X = r.irf_X, r.Y = r.irf_Y, r.Z = r.caglioti_Z;
    }
    // A spline needs at least two points to interpolate between.
    if (table && r.tab_tth.size() < 2) return Box(s, "! No resolution table is loaded !", Caption);
    const std::string rule = "!  " + std::string(65, '-');
    const std::string title = "!  Instrumental resolution fonction:";
    const std::string uvw = "!      U = " + LTCX_Format::Fmt_F_Delimited(r.U, 7, 4) + ";  V = " + LTCX_Format::Fmt_F_Delimited(r.V, 7, 4) + ";  W = " + LTCX_Format::Fmt_F_Delimited(r.W, 7, 4);
    const std::string xyz = "!      X = " + LTCX_Format::Fmt_F_Delimited(r.X, 7, 4) + ";  Y = " + LTCX_Format::Fmt_F_Delimited(r.Y, 7, 4) + ";  Z = " + LTCX_Format::Fmt_F_Delimited(r.Z, 7, 4);
    const std::string range = "! " + Fmt_F(first, 6, 1) + Fmt_F(1.0, 6, 1) + Fmt_F(last, 6, 1);
    // For kind -1 the header texts name FWHM and ETA, since U to Z then describe the total width
    // and the mixing.
    const bool voigt = kind != -1;
    const std::string hg_line = voigt ? "!   HG**2 = U.tan**2(theta) + V.tan(theta) + W"
                                      : "!   FWHM**2 = U.tan**2(theta) + V.tan(theta) + W";
    const std::string hl_line = voigt ? "!   HL    = X.tan(theta) + Y/cos(theta) + Z"
                                      : "!   ETA     = Eta_0 + X.2theta  + Y.2theta**2";
    Curve_File files[3] = {
        {"IRF_HG.xy",
         {"!  GAUSSIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.", rule, title, hg_line,
          voigt ? "!   (HL    = X.tan(theta) + Y/cos(theta) + Z)" : "!   (ETA     = Eta_0 + X.2theta  + Y.2theta**2)",
          uvw, range},
         {}},
        {"IRF_HL.xy",
         {"!  LORENTZIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.", rule, title,
          voigt ? "!   (HG**2 = U.tan**2(theta) + V.tan(theta) + W)" : "!   (FWHM**2 = U.tan**2(theta) + V.tan(theta) + W)",
          hl_line, xyz, range},
         {}},
        {"IRF_Hpv.xy",
         {"!  VOIGT PROFILE FONCTION USED FOR THE I.R.F.", rule, title, hg_line, hl_line, "!   T.C.H.: H = f(HG; HL)",
          range},
         {}}};
    const int n = int(r.tab_tth.size());
    for (int tt = int(std::lround(first)); tt <= int(std::lround(last)); ++tt) {
        float hg = 0.0f, hl = 0.0f;
        if (formula) {
            // A failed angle leaves its mark in the Gaussian file alone and ends all three curves,
            // so the other two simply stop one degree earlier.
            if (!calcul_hg_hl(s, float(tt), hg, hl) || hg < 0.0f) {
                files[0].rows.push_back(" " + Fmt_F(tt, 6, 2) + " problem");
                break;
            }
        } else {
            interpolation_cubic_spline(r.tab_tth, r.tab_hg, n, float(tt), hg);
            interpolation_cubic_spline(r.tab_tth, r.tab_hl, n, float(tt), hl);
        }
        float h = 0.0f, eta = 0.0f;
        // Joins the two parts by the Thompson-Cox-Hastings rule; with hl = 0 the total h equals
        // hg. The mixing eta is needed by the call but not written.
        LTCX_Pseudo_Voigt::TCH_Width(hg, hl, h, eta);
        const std::string at = " " + Fmt_F(tt, 6, 2) + " ";
        files[0].rows.push_back(at + LTCX_Format::Fmt_F_Figures_After(hg, 8, 4, 2));
        files[1].rows.push_back(at + LTCX_Format::Fmt_F_Figures_After(hl, 8, 4, 2));
        files[2].rows.push_back(at + LTCX_Format::Fmt_F_Figures_After(h, 8, 4, 2));
    }
    const std::filesystem::path dir = LTCX_Files::To_Path(st.working_directory);
    for (const Curve_File& f : files) {
        LTCX_Files::Output_File out(dir / f.name);
        if (out) {
            for (const std::string& l : f.header) out.Stream() << l << '\n';
            for (const std::string& l : f.rows) out.Stream() << l << '\n';
        }
        // A stream that did not open is not committed, as the test stops at !out. An error returns
        // before any curve is loaded, while files written earlier in the loop remain.
        if (!out || !out.Commit())
            return Box(s, "! Error writing the " + (dir / f.name).string() + " file: " + out.Error() + " !", Caption);
    }
    Box(s, "\"IRF_HG.xy\" (Gaussian part) and \"IRF_HL.xy\" (lorentzian part) files have been created",
        "Spectrel message:");
    r.irf_curves = r.irf_loaded = true;
    st.irf_curve = true;
    // Loading starts only when all three files are written. The reader takes one file per call,
    // and a failed read leaves before the menus and the drawing are updated.
    for (const Curve_File& f : files) {
        st.format_number = 1;
        st.file_name = (dir / f.name).string();
        Call(s, "lecture_fichier");
        if (!st.read_ok) return;
    }
    modification_menus(s);
    Call(s, "dessin");
}

}  // namespace Spectrel
