// The result window of a constant-wavelength fit: the refined parameters,
// each peak's width and mixing with their deviations, its TCH split and
// integral breadths, the agreement factors and the list of output files;
// the same rows go to the result files (_PF.REF always, _PF.IRF when asked,
// _PF.RST for 2theta data, _PF.IPC with the intrinsic profile of each
// peak when a resolution function is loaded). Everything is computed first: a split that
// fails stops the window before any file is touched. Each file is written
// whole; a repeated on-screen fit replaces the rows the previous one added.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/rendering/plot_services.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

// The listing keeps every value: one beyond its field after a blank, a small
// one (a sigma, a tiny intensity) with five figures.
using LTCX_Format::Fmt_F_Figures;
using LTCX_Format::Fmt_G;
using LTCX_Format::Fmt_I;

namespace {

// Turns a finished fit's parameters into text rows, which go to the result files and to a window
// on screen. The two entry points, one for constant wavelength and one for time of flight, work in
// the same order: derive the peak values, compose the rows, replace them in the files, then append
// the listing to the window. They share the session's count of rows last written per file, so a
// repeated fit knows how many to take back. Both return false on a failed split or write, and the
// window is then left as it was.
const char* const Caption = "Spectrel message: ";
const char* const Stars = "    ******";

// One constant-wavelength peak, filled in the compute step and then read by the composing code and
// by Ipc_Lines. A leading s marks the deviation of the field it precedes; dh and deta are the
// peak's own shifts of width and mixing, while fwhm and eta are the resulting totals.
struct Peak_Result {
    float pos = 0, spos = 0, inten = 0, sinten = 0, dh = 0, sdh = 0, deta = 0, sdeta = 0;
    float fwhm = 0, sfwhm = 0, eta = 0, seta = 0, hg = 0, hl = 0, beta_g = 0, beta_l = 0, beta = 0, imax = 0;
    // Tells which fields hold results: when false, hg, hl, beta_g and beta_l stay zero and beta is
    // intensity over height, so test it before using the split.
    bool voigt = false;
};

// The lines of a file (none when it does not exist).
std::vector<std::string> File_Lines(const std::filesystem::path& p) {
    std::vector<std::string> out;
    std::ifstream in(p);
    for (std::string l; LTCX_Lines::Get_Line(in, l);) out.push_back(l);
    return out;
}

// The file with the previous fit's rows (its last `previous` lines) replaced
// by `rows`, written whole.
bool Replace_Rows(Session& s, const std::filesystem::path& p, std::size_t previous, const std::vector<std::string>& rows) {
    // The old lines are read into memory before the output is opened on the same path. Rows are
    // taken back from the end by count alone, so `previous` must be the number this file last
    // received.
    std::vector<std::string> lines = File_Lines(p);
    // The count is clamped to the file's length, as the size is unsigned and would wrap. With 120
    // lines and 15 previous rows 105 stay; with 10 lines and 15 previous rows none stay.
    lines.resize(lines.size() - std::min(previous, lines.size()));
    LTCX_Files::Output_File out(p);
    if (out) {
        for (const std::string& l : lines) out.Stream() << l << '\n';
        for (const std::string& l : rows) out.Stream() << l << '\n';
    }
    // A failed open and a failed commit both fall through to the same message, and the caller gets
    // false.
    if (out && out.Commit()) return true;
    Box(s, "! Error writing the " + p.string() + " file: " + out.Error() + " !", Caption);
    return false;
}

// The agreement factors and the head of the list of output files.
void Agreement_Lines(std::vector<std::string>& lines, const Agreement& a, float chi2) {
    // Used by both windows. Chi2 is passed in by the caller and printed as it is, not derived from
    // the three factors beside it.
    lines.push_back("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ");
    lines.push_back(Fmt_F_Figures(a.rp, 10, 1) + Fmt_F_Figures(a.rwp, 10, 1) + "  " + Fmt_F_Figures(a.rexp, 10, 4) + "  " + Fmt_G(chi2, 14, 6));
    lines.push_back("");
    lines.push_back(" Output files:");
}

// The result window (made once, then appended to) and its lines, each
// without its trailing blanks.
void Show_Lines(Session& s, const char* title, const std::vector<std::string>& lines) {
    // A reference into the session, so the window made here is found again at the next fit. The
    // title counts only when the window is created.
    LTCX_UI::Window_Id& win = s.fitter.result_window;
    if (win == LTCX_UI::No_Window) win = Text_Window(s, title, 0.5, 0.05, 0.45, 0.35);
    for (std::string l : lines) {
        // A line of blanks only becomes empty: find_last_not_of gives npos, and npos + 1 wraps to
        // 0. The loop works on a copy, so the caller's lines keep their blanks.
        l.erase(l.find_last_not_of(' ') + 1);
        s.kit.Append_Line(win, l);
    }
}

// The intrinsic profile components: each Voigt peak's observed widths less
// the instrument's at its position, as integral breadths, sizes and
// strains. `header` adds the file's header block (a new file).
std::vector<std::string> Ipc_Lines(Session& s, const std::vector<Peak_Result>& peaks, const std::string& data,
                                   bool header) {
    const Resolution_Data& r = s.fitter.irf;
    const int kind = s.st.iresol;
    const float lambda = float(s.st.default_wavelength);
    // Without a wavelength there is no d*, and the breadths cannot be turned into reciprocal
    // units; the rows are still written, with zeros in those columns.
    const bool wave = lambda > 0.0f;
    constexpr float Pi = 3.14159265f;
    std::vector<std::string> l;
    if (header) {
        l.insert(l.end(), {"! ", "! => Data file name: " + data, "! ", "!" + std::string(94, '-'),
                           "!  Instrumental resolution function is defined : ",
                           "!  intrinsic profile components can be determined.      "});
        if (!r.irf_file_name.empty()) {
            l.push_back("!  IRF file: " + r.irf_file_name);
            l.push_back("!  IRESO = " + Fmt_I(kind, 1));
        }
        l.push_back("!  ");
        // The coefficients are listed for this kind alone, since the two formulas printed here are
        // the ones they belong to.
        if (kind == 1) {
            l.push_back("!  IRF: HGi**2 = U.tan**2(theta) + V.tan(theta) + W     ");
            l.push_back("!       HLi    = X.tan(theta) + Y/cos(theta) + Z        ");
            l.push_back("!  with: U = " + Fmt_F_Figures(r.U, 7, 4) + ";  V = " + Fmt_F_Figures(r.V, 7, 4) + ";  W = " + Fmt_F_Figures(r.W, 7, 4));
            l.push_back("!        X = " + Fmt_F_Figures(r.X, 7, 4) + ";  Y = " + Fmt_F_Figures(r.Y, 7, 4) + ";  Z = " + Fmt_F_Figures(r.Z, 7, 4));
        }
        std::string formula = "!  beta* = betaG* / (0.5 sqrt(pi k^2+4) - 0.5 sqrt(pi) k - 0.234 k exp(-2.176 k))";
        formula.resize(86, ' ');
        l.insert(l.end(),
                 {"! ", "! The following items are output:",
                  "!  d* : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM",
                  "!                              HLo, HLi: observed and instrumental Lorentzian FWHM",
                  "!                    betaG*, betaL*, beta*: Gaussian, Lorentzian and total Sample Integral Breadth",
                  formula, "!  Integral breadths (Beta*) are given in reciprocal lattice units (1/angstroms) x 1000",
                  "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
                  "!  Apparent size     = 1/beta* ", "!  Max_strain (%%)   = 1/2 beta*_strain * d(hkl)", "! "});
        if (wave) {
            l.push_back("! WAVE (\u00c5) = " + Fmt_F_Figures(lambda, 15, 5));
            l.push_back("! ");
        }
        l.push_back("! Position        d*      HGo     HGi      HG     HLo     HLi      HL   BetaGo* BetaGi*  BetaG* "
                    "BetaLo* BetaLi*  BetaL*    Beta*  beta*/(d*)**2  (beta*/d*)**2     app_size   max_strain");
        l.push_back("! ");
    }
    // Factors from FWHM to integral breadth: about 1.0645 for a Gaussian and 1.5708 for a
    // Lorentzian.
    const float gauss = 0.5f * std::sqrt(Pi / std::log(2.0f)), lorentz = 0.5f * Pi;
    double size = 0, size2 = 0, strain = 0, strain2 = 0;
    for (const Peak_Result& p : peaks) {
        // The position is 2theta in degrees, so dividing by 360 halves it and converts to radians
        // at once. At 60 degrees theta is 0.5236, its sine 0.5, and a wavelength of 1.54 gives d*
        // = 0.649.
        const float th = p.pos * Pi / 360.0f;
        const float dstar = wave ? 2.0f * std::sin(th) / lambda : 0.0f;
        if (!p.voigt) {
            l.push_back(" " + Fmt_F_Figures(p.pos, 9, 4) + (wave ? " " + Fmt_F_Figures(dstar, 9, 4) : "") +
                        "   <<< problem: non Voigtian profile !");
            continue;
        }
        // The instrument's widths start at zero and stay so for a kind not handled below or a
        // table of fewer than two points; the observed widths then count wholly as the sample's.
        float hgi = 0, hli = 0;
        // These kinds hold the widths as a table over 2theta, interpolated at the peak; the kinds
        // of the other branch get them from calcul_hg_hl.
        if (kind == 4 || kind == 8) {
            const int n = int(r.tab_tth.size());
            if (n >= 2) {
                interpolation_cubic_spline(r.tab_tth, r.tab_hg, n, p.pos, hgi);
                interpolation_cubic_spline(r.tab_tth, r.tab_hl, n, p.pos, hli);
            }
        } else if (kind == -2 || kind == -1 || kind == 1) {
            calcul_hg_hl(s, p.pos, hgi, hli);
        }
        const float bgo = p.hg * gauss, blo = p.hl * lorentz, bgi = hgi * gauss, bli = hli * lorentz;
        // Keeps both square roots below real. The breadths are tested as well as the widths
        // because rounding after the scaling could make their difference negative when the widths
        // are almost equal.
        if (p.hg * p.hg < hgi * hgi || bgo * bgo - bgi * bgi < 0.0f) {
            l.push_back(" " + Fmt_F_Figures(p.pos, 9, 4) + "   <<< problem: HG_sample negative !!");
            continue;
        }
        // Gaussian widths subtract in squares, Lorentzian ones linearly. Observed 0.10 and
        // instrumental 0.08 leave a Gaussian 0.06; 0.05 and 0.02 leave a Lorentzian 0.03.
        const float hg = std::sqrt(p.hg * p.hg - hgi * hgi), hl = p.hl - hli;
        const float bg = std::sqrt(bgo * bgo - bgi * bgi), bl = blo - bli;
        // The order is fixed: the first six entries are printed in turn under their column heads,
        // and the seventh is the total breadth that size and strain are derived from.
        std::array<float, 7> b = {bgo, bgi, bg, blo, bli, bl, calcul_beta(bg, bl)};
        float app = 0, eps = 0;
        if (wave) {
            // From degrees of 2theta to reciprocal units times 1000, by cos(theta)/lambda. A
            // breadth of 0.1 degrees at 2theta = 60 and a wavelength of 1.54 becomes about 0.981.
            for (float& v : b) v *= std::cos(th) * 1000.0f * (Pi / 180.0f) / lambda;
            // The factor 1000 undoes the scaling of the breadth, so 0.981 gives a size of about
            // 1019 angstroms. A zero breadth gives size 0 instead of a division by zero.
            app = b[6] != 0.0f ? 1000.0f / b[6] : 0.0f;
            eps = dstar != 0.0f ? b[6] * 5.0f / dstar : 0.0f;
            size += app, size2 += double(app) * app, strain += eps, strain2 += double(eps) * eps;
        } else {
            // Clears the breadths still in degrees, which would otherwise be printed under heads
            // that promise reciprocal units.
            b.fill(0.0f);
        }
        std::string line = " " + Fmt_F_Figures(p.pos, 9, 4) + " " + Fmt_F_Figures(dstar, 9, 4) + " ";
        for (float v : {p.hg, hgi, hg, p.hl, hli, hl}) line += " " + Fmt_F_Figures(v, 7, 4);
        line += "    ";
        for (int k = 0; k < 6; ++k) line += " " + Fmt_F_Figures(b[std::size_t(k)], 7, 4);
        const float d2 = dstar * dstar;
        // The two ratio columns divide by d* squared, which is zero without a wavelength or at
        // position zero; they show 0 then.
        line += "  " + Fmt_F_Figures(b[6], 7, 4) + std::string(8, ' ') + Fmt_F_Figures(d2 != 0.0f ? b[6] / d2 : 0.0f, 7, 4) +
                std::string(8, ' ') + Fmt_F_Figures(dstar != 0.0f ? (b[6] / dstar) * (b[6] / dstar) : 0.0f, 7, 2) + "    " +
                Fmt_F_Figures(app, 9, 2) + "    " + Fmt_F_Figures(eps, 9, 4);
        l.push_back(line);
    }
    const double n = double(peaks.size());
    if (peaks.size() > 1) {
        // The deviation is the root of mean squared less mean of squares, which is negative for
        // any spread, so fabs is needed to turn the sign. Sizes 100 and 200 give 22500 - 25000 =
        // -2500, hence 50.
        const double ms = size / n, me = strain / n;
        l.push_back(" ");
        l.push_back("   >> Average apparent size and standard deviation (anisotropy): " + Fmt_F_Figures(ms, 9, 2) + " (" +
                    Fmt_F_Figures(std::sqrt(std::fabs(ms * ms - size2 / n)), 9, 2) + ")");
        l.push_back("   >> Average max strain and standard deviation (anisotropy)   : " + Fmt_F_Figures(me, 9, 4) + " (" +
                    Fmt_F_Figures(std::sqrt(std::fabs(me * me - strain2 / n)), 9, 4) + ")");
    }
    return l;
}

}  // namespace

Agreement Agreement_Factors(std::span<const float> yobs, std::span<const float> ycalc, std::span<const float> w,
                            int nref) {
    // Spans of unequal length are compared over their common part. The sums are kept in double so
    // that long patterns of float counts lose little precision.
    const std::size_t n = std::min({yobs.size(), ycalc.size(), w.size()});
    double sum_abs = 0, sum_obs = 0, sum_w = 0, sum_wobs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = double(yobs[i]) - double(ycalc[i]);
        sum_abs += std::fabs(d);
        sum_obs += yobs[i];
        sum_w += double(w[i]) * d * d;
        sum_wobs += double(w[i]) * double(yobs[i]) * double(yobs[i]);
    }
    Agreement a;
    // A sum that is not positive leaves the factors at their default values. Observed 100 and 200
    // against calculated 90 and 210 give Rp = 20/300, or 6.67 %.
    if (sum_obs > 0) a.rp = float(100.0 * sum_abs / sum_obs);
    // The weighted forms (with w = 1/yobs they are the plain ones).
    if (sum_wobs > 0) {
        a.rwp = float(100.0 * std::sqrt(sum_w / sum_wobs));
        // The point count is made signed before nref is taken off, and more parameters than points
        // give 0 rather than the root of a negative number. Observed 100 and 200 with w = 1/yobs
        // and nref = 1 give 100 * sqrt(1/300) = 5.77 %.
        a.rexp = float(100.0 * std::sqrt(std::max(0.0, double(long(n) - nref)) / sum_wobs));
    }
    return a;
}

// A false return after the split stage means that a file could not be written; files written
// before it in the order REF, IRF, RST, IPC keep their new rows.
bool cwl_qtf_output_window(Session& s, float chi2, std::span<const float> yobs, std::span<const float> ycalc,
                           std::span<const float> w, int nref) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    Cw_Diffraction_Pv& m = fs.cw;
    const auto& pv = m.vs.pv;
    const auto& sp = m.vs.spv;
    const int nb = m.nb_bg, npeak = m.nb_peaks;

    // ---- compute
    std::vector<Peak_Result> peaks(std::size_t(std::max(npeak, 0)));
    // The refined parameters, those with a nonzero code, in the order of the parameter list. They
    // are gathered once and handed unchanged to the model call of every peak.
    std::vector<float> free;
    for (int j = 0; j < m.vs.np; ++j)
        if (m.vs.code[std::size_t(j)] != 0) free.push_back(pv[std::size_t(j)]);
    for (int k = 0; k < npeak; ++k) {
        Peak_Result& r = peaks[std::size_t(k)];
        // Parameters lie as globals, then the background values, then four per peak: position,
        // intensity, width shift and mixing shift. With nine globals and two background points the
        // first peak starts at 11, the second at 15.
        const std::size_t j = std::size_t(Cw_Globals + nb + 4 * k);
        r.pos = pv[j], r.spos = sp[j], r.inten = pv[j + 1], r.sinten = sp[j + 1];
        r.dh = pv[j + 2], r.sdh = sp[j + 2], r.deta = pv[j + 3], r.sdeta = sp[j + 3];
        // The model at the peak position (a pass of its own).
        sum_pv_peaks(m, 1, r.pos, r.imax, free, {});
        // Read below the model call at this peak's position; keep that order, as the component
        // belongs to the shared model and not to this loop.
        const Cw_Component& c = m.peaks[std::size_t(k)].c1;
        r.fwhm = c.fwhm, r.eta = c.eta;
        const float du = sp[3] * c.dhdu, dv = sp[4] * c.dhdv, dw = sp[5] * c.dhdw, dz = sp[6] * c.dhdz;
        // The deviations of U, V, W and Z, each times its derivative of the width, are added in
        // squares to that of the peak's own shift. Correlations between parameters are left out.
        // Two terms of 0.003 and 0.004 alone would give 0.005.
        r.sfwhm = std::sqrt(du * du + dv * dv + dw * dw + dz * dz + r.sdh * r.sdh);
        // The X term scales with the position, so its deviation is multiplied by it; the deviation
        // of the position itself does not enter.
        r.seta = std::sqrt((sp[8] * r.pos) * (sp[8] * r.pos) + sp[7] * sp[7] + r.sdeta * r.sdeta);
        // The split is tried only for a real width and a mixing from 0 to 1. A NaN fails these
        // comparisons too and takes the other branch.
        r.voigt = r.fwhm >= 1.0e-6f && r.eta >= 0.0f && r.eta <= 1.0f;
        if (r.voigt) {
            if (!Tch_Split(s, r.fwhm, r.eta, r.hg, r.hl)) return false;  // nothing shown or written
            r.beta_g = Beta_Gauss(r.hg), r.beta_l = Beta_Lorentz(r.hl), r.beta = Beta_Pseudo_Voigt(r.fwhm, r.eta);
        } else {
            // Integral breadth by its definition, area over height: an intensity of 50 with a
            // maximum of 200 gives 0.25. A zero maximum gives 0.
            r.beta = r.imax != 0.0f ? r.inten / r.imax : 0.0f;
        }
    }
    const Agreement a = Agreement_Factors(yobs, ycalc, w, nref);

    // ---- compose
    const std::string data = std::string(LTCX_Text::Stripped(st.file_name));
    const std::string base = Fit_Base_Name(s, m.base_name);
    std::vector<std::string> lines, ref, irf, rst;
    ref.push_back("");
    ref.push_back(" => TITLE: " + data);
    // A repeated on-screen fit appends to the same window, so a rule sets its listing apart from
    // the one before.
    if (fs.interactive_fit_open) lines.insert(lines.end(), {"", std::string(120, '-'), ""});
    lines.push_back("");
    lines.push_back(" Data file            : " + data);
    if (st.fit_from_file) {
        lines.push_back(" Input parameters file: " + m.title);
        lines.push_back("");
    }
    lines.push_back(" => TITLE: " + data);
    lines.push_back("! 2Theta(in)    2Theta(fin)    No. of Peaks ");
    lines.push_back(Fmt_F_Figures(m.Ang_init, 12, 4) + Fmt_F_Figures(m.Ang_fin, 12, 4) + Fmt_I(npeak, 9));
    lines.push_back(" => Wave (A)                :" + Fmt_F_Figures(st.default_wavelength, 14, 6) +
                    Fmt_F_Figures(st.default_wavelength2, 14, 6));
    static const char* const labels[Cw_Globals] = {
        " => Kalph2/Kalph1 ratio     :", " => Asymmetry parameter(S_L):", " => Asymmetry parameter(D_L):",
        " => Parameter  U            :", " => Parameter  V            :", " => Parameter  W            :",
        " => Parameter  Z            :", " => Parameter Eta0          :", " => Parameter  X            :"};
    for (int k = 0; k < Cw_Globals; ++k)
        lines.push_back(labels[k] + Fmt_F_Figures(pv[std::size_t(k)], 14, 6) + Fmt_F_Figures(sp[std::size_t(k)], 14, 6));
    lines.push_back("   Scatt. Variable       Background           Sigma");
    for (int i = 0; i < nb; ++i)
        lines.push_back(Fmt_F_Figures(m.bg_pos[std::size_t(i)], 18, 4) + Fmt_F_Figures(pv[std::size_t(Cw_Globals + i)], 18, 4) +
                        Fmt_F_Figures(sp[std::size_t(Cw_Globals + i)], 18, 4));
    ref.push_back(
        "!   Position      Sigma     Intensity       Sigma       FWHM        Sigma       Eta         Sigma"
        "       HG**2          HG        HL       Beta_G       Beta_L       Beta        Imax");
    lines.push_back("!   Position      Sigma     Intensity       Sigma     Shf_FWHM       Sigma     Shf_Eta       Sigma"
                    "        FWHM       Sigma         eta       Sigma       HG**2          HG          HL      Beta_G"
                    "      Beta_L        Beta        Imax");
    lines.push_back("");
    const float lambda = float(st.default_wavelength);
    const bool two_theta = st.cw_data && st.X_space == 1;
    for (const Peak_Result& r : peaks) {
        // The columns that the window and the REF row have in common. After them the window also
        // lists the two shifts with their deviations, which the file leaves out.
        const std::string head = Fmt_F_Figures(r.pos, 12, 6) + Fmt_F_Figures(r.spos, 12, 6) + " " + Fmt_F_Figures(r.inten, 12, 2) +
                                 Fmt_F_Figures(r.sinten, 12, 2) + " ";
        std::string shown = head;
        for (float v : {r.dh, r.sdh, r.deta, r.sdeta, r.fwhm, r.sfwhm, r.eta, r.seta}) shown += Fmt_F_Figures(v, 12, 6);
        std::string row = head;
        for (float v : {r.fwhm, r.sfwhm, r.eta, r.seta}) row += Fmt_F_Figures(v, 12, 6);
        if (r.voigt) {
            for (float v : {r.hg * r.hg, r.hg, r.hl, r.beta_g, r.beta_l, r.beta}) {
                shown += Fmt_F_Figures(v, 12, 6);
                row += Fmt_F_Figures(v, 12, 6);
            }
            shown += Fmt_F_Figures(r.imax, 12, 2);
            row += Fmt_F_Figures(r.imax, 12, 2);
            // The two asymmetry parameters are global to the fit, so every row of this file
            // repeats the same pair.
            irf.push_back(" " + Fmt_F_Figures(r.pos, 12, 6) + " " + Fmt_F_Figures(r.hg, 12, 6) + Fmt_F_Figures(r.hl, 12, 6) +
                          Fmt_F_Figures(pv[1], 12, 6) + Fmt_F_Figures(pv[2], 12, 6));
        } else {
            for (int q = 0; q < 4; ++q) shown += Stars, row += Stars;
            shown += Fmt_F_Figures(r.beta, 12, 6) + " " + Fmt_F_Figures(r.imax, 12, 2);
            row += Fmt_F_Figures(r.beta, 12, 6) + " " + Fmt_F_Figures(r.imax, 12, 1);
            irf.push_back(" " + Fmt_F_Figures(r.pos, 12, 6) + " " + Stars + Stars + Fmt_F_Figures(pv[1], 12, 6) + Fmt_F_Figures(pv[2], 12, 6));
        }
        lines.push_back(shown);
        ref.push_back(row);
        std::string r2 = Fmt_F_Figures(r.pos, 12, 6) + Fmt_F_Figures(r.spos, 12, 6);
        // The d-spacing by Bragg's law: a wavelength of 1.54 at 60 degrees gives 1.54. Without a
        // wavelength the column is dropped, not filled with blanks, so the later columns move
        // left.
        if (lambda > 0.0f)
            r2 += Fmt_F_Figures(lambda / (2.0f * std::sin(r.pos * 0.5f * 0.017453292f)), 12, 5);
        r2 += Fmt_F_Figures(r.inten, 12, 2) + Fmt_F_Figures(r.sinten, 12, 2) + " ";
        for (float v : {r.fwhm, r.sfwhm, r.eta, r.seta}) r2 += Fmt_F_Figures(v, 12, 6);
        rst.push_back(r2);
    }
    // The intrinsic profile: the file's header only when it starts empty
    // (a repeated fit first takes back its previous rows).
    const bool repeat = fs.interactive_fit_open;
    Fitter_State::Result_Rows& kept = fs.result_rows;
    // Asked and possible are kept apart: a request on data that are not in 2theta writes no rows
    // but still brings up the message at the end.
    const bool ipc_asked = fs.irf.irf_loaded && fs.create_ipc_file;
    const bool ipc = ipc_asked && two_theta;
    const std::filesystem::path ipc_path = LTCX_Files::To_Path(base + "_PF.IPC");
    std::vector<std::string> ipc_rows;
    if (ipc) {
        // The header is due when nothing would remain once the previous rows are taken back. A
        // file of 60 lines, all 60 from the last fit, gets it again; one of 100 lines does not.
        const std::size_t have = File_Lines(ipc_path).size(), back = repeat ? kept.ipc : 0;
        ipc_rows = Ipc_Lines(s, peaks, data, have <= back);
        // The window takes the rows before the loop below changes them, so it keeps the two-byte
        // angstrom sign and does not get the closing blank row.
        lines.insert(lines.end(), ipc_rows.begin(), ipc_rows.end());
        ipc_rows.push_back("");
        for (std::string& row : ipc_rows) {
            row.erase(row.find_last_not_of(' ') + 1);
            // The file keeps the one-byte angstrom sign.
            if (const std::size_t at = row.find("\u00c5"); at != std::string::npos) row.replace(at, 2, "\xc5");
        }
    }
    Agreement_Lines(lines, a, chi2);
    const std::string b = Data_Base_Name(data);
    for (const char* t : {"_PF.new:  input file with refined parameters ", "_PF.out:  summary of the fitting procedure",
                          "_PF.ref:  refined profile parameters (positions, intensities, H ... and sigmas)",
                          "_PF.qtf:  calculated and observed profiles"})
        lines.push_back("    . " + b + t);
    if (fs.create_irf_file) lines.push_back("    . " + b + "_PF.IRF:  instrumental resolution file");
    else if (fs.create_ipc_file) lines.push_back("    . " + b + "_PF.IPC:  intrinsic profile components*");
    lines.push_back(std::string(80, '*'));

    // ---- write: the files, then the window
    if (!Replace_Rows(s, LTCX_Files::To_Path(base + "_PF.REF"), repeat ? kept.ref : 0, ref)) return false;
    // The count is stored only after a successful write, so after a failure it still matches the
    // rows in the old file. The other files below keep the same order.
    kept.ref = ref.size();
    if (fs.create_irf_file) {
        // Rows are taken back here only if the flag for the previous fit is set as well; otherwise
        // the count could belong to an earlier fit.
        const bool again = repeat && fs.create_irf_file_previous;
        if (!Replace_Rows(s, LTCX_Files::To_Path(base + "_PF.IRF"), again ? kept.irf : 0, irf)) return false;
        kept.irf = irf.size();
    }
    if (two_theta) {
        if (!Replace_Rows(s, LTCX_Files::To_Path(base + "_PF.RST"), repeat ? kept.rst : 0, rst)) return false;
        kept.rst = rst.size();
    }
    if (ipc) {
        if (!Replace_Rows(s, ipc_path, repeat ? kept.ipc : 0, ipc_rows)) return false;
        kept.ipc = ipc_rows.size();
    }
    Show_Lines(s, "Constant wavelength data profile refinement:", lines);
    if (ipc_asked && !two_theta)
        Box(s, "!! Data are not angular dispersive: IRF corrections can not be performed !!", Caption);
    if (ipc) Box(s, base + "_PF.IPC FILE has been created", Caption);
    return true;
}

// The time-of-flight counterpart writes the REF file alone and uses the same row count for it as
// the constant-wavelength window. Its peak rows are composed once and serve both file and window.
bool tof_qtf_output_window(Session& s, float chi2, std::span<const float> yobs, std::span<const float> ycalc,
                           std::span<const float> w, int nref) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    const Tof_Diffraction& m = fs.tof;
    const auto& pv = m.vs.pv;
    const auto& sp = m.vs.spv;
    const int nb = m.nb_bg, npeak = m.nb_peaks;
    const std::string data = std::string(LTCX_Text::Stripped(st.file_name));
    const std::string title = " => TITLE: " + (st.fit_from_file ? data : std::string(LTCX_Text::Stripped(st.main_title)));
    // ---- compute: each peak's line and its deviations' line
    std::vector<std::string> rows;
    for (int k = 0; k < npeak; ++k) {
        // Six values per peak: position, intensity and the shifts of variance, alpha, beta and
        // eta. With six globals and two background points the peaks start at 8, 14 and so on.
        const std::size_t j = std::size_t(Tof_Globals + nb + 6 * k);
        // Time of flight over the coefficient gives d: 15000 / 7500 = 2. A zero coefficient gives
        // d = 0, which leaves only the constant term and the peak's shift in the variance.
        const float d = m.Dtt1 != 0.0f ? pv[j] / m.Dtt1 : 0.0f, d2 = d * d;
        // The variance is a polynomial in d squared plus the peak's own shift; at d = 2 the Sig-1
        // term is multiplied by 4 and the Sig-2 term by 16.
        const float variance = pv[3] * d2 + pv[2] * d2 * d2 + pv[4] + pv[j + 2];
        // FWHM of a Gaussian from its variance: 100 gives sqrt(554.5) = 23.55. The absolute value
        // keeps the root real for a negative variance, while the variance column shows the sign.
        const float h = std::sqrt(std::fabs(8.0f * std::log(2.0f) * variance));
        const float alpha = pv[0] + pv[j + 3], beta = pv[1] + pv[j + 4], eta = pv[5] + pv[j + 5];
        std::string line;
        for (float v : {pv[j], d, pv[j + 1], variance, h, alpha, beta, eta}) line += Fmt_F_Figures(v, 14, 4);
        if (h >= 1.0e-6f && eta >= 0.0f && eta <= 1.0f) {
            float hg = 0.0f, hl = 0.0f;
            if (!Tch_Split(s, h, eta, hg, hl)) return false;  // nothing shown or written
            for (float v : {hg * hg, hg, hl, Beta_Gauss(hg), Beta_Lorentz(hl), Beta_Pseudo_Voigt(h, eta)})
                line += Fmt_F_Figures(v, 14, 4);
        } else {
            for (int q = 0; q < 6; ++q) line += "        ******";
        }
        rows.push_back(line);
        // Each peak takes two rows, and this one has deviations for position and intensity only;
        // the blanks skip the d column so that both stand under their values.
        rows.push_back(Fmt_F_Figures(sp[j], 14, 4) + std::string(14, ' ') + Fmt_F_Figures(sp[j + 1], 14, 4));
    }
    const Agreement a = Agreement_Factors(yobs, ycalc, w, nref);
    // ---- compose
    const std::string ref_head =
        "!    TOF-Bragg          d(A)     Intensity      Variance          FWHM"
        "         Alpha          Beta           Eta         HG**2            HG            HL"
        "        beta*G        beta*L         beta*";
    std::vector<std::string> ref = {"", title, ref_head}, lines;
    ref.insert(ref.end(), rows.begin(), rows.end());
    if (fs.interactive_fit_open) lines.insert(lines.end(), {"", std::string(120, '-'), ""});
    lines.insert(lines.end(), {"", " Data file            : " + data});
    if (st.fit_from_file) lines.insert(lines.end(), {" Input parameters file: " + m.title, ""});
    lines.push_back(title);
    lines.push_back("! TOF(init)    TOF(fin)    No. of Peaks ");
    lines.push_back(Fmt_F_Figures(m.TOF_init, 12, 4) + Fmt_F_Figures(m.TOF_fin, 12, 4) + Fmt_I(npeak, 9));
    lines.push_back(Fmt_F_Figures(m.Dtt1, 14, 6) + "  <=  d to T.O.F. coefficient");
    lines.push_back("!  Global Profile Parameters:");
    static const char* const labels[Tof_Globals] = {
        " <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ", " <= Sig-2        &   ''   ",
        " <= Sig-1        &   ''   ", " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
    for (int k = 0; k < Tof_Globals; ++k)
        lines.push_back(Fmt_F_Figures(pv[std::size_t(k)], 14, 4) + "    " + Fmt_I(m.vs.code[std::size_t(k)], 2) + "     " +
                        labels[k]);
    lines.insert(lines.end(), {"!  Background Parameters:", "!       TOF        Background   Flag "});
    for (int i = 0; i < nb; ++i)
        lines.push_back(Fmt_F_Figures(m.bg_pos[std::size_t(i)], 14, 4) + Fmt_F_Figures(pv[std::size_t(Tof_Globals + i)], 14, 4) +
                        Fmt_I(m.vs.code[std::size_t(Tof_Globals + i)], 6));
    lines.insert(lines.end(), {"!  Reflection Parameters:",
                               "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags"});
    for (int k = 0; k < npeak; ++k) {
        const std::size_t j = std::size_t(Tof_Globals + nb + 6 * k);
        std::string l;
        for (std::size_t q = 0; q < 6; ++q) l += Fmt_F_Figures(pv[j + q], 14, 4);
        l += "  ";
        for (std::size_t q = 0; q < 6; ++q) l += Fmt_I(m.vs.code[j + q], 2);
        lines.push_back(l);
    }
    lines.insert(lines.end(), {"", ref_head});
    lines.insert(lines.end(), rows.begin(), rows.end());
    Agreement_Lines(lines, a, chi2);
    const std::string b = Data_Base_Name(data);
    for (const char* t : {"_PF.new:  input file with refined parameters ", "_PF.out:  summary of the fitting procedure",
                          "_PF.ref:  refined profile parameters (positions, intensities, H ... )",
                          "_TOF.prf:  calculated and observed profiles"})
        lines.push_back("    . " + b + t);
    lines.push_back(std::string(80, '*'));
    // ---- write
    Fitter_State::Result_Rows& kept = fs.result_rows;
    const std::string base = Fit_Base_Name(s, m.base_name);
    if (!Replace_Rows(s, LTCX_Files::To_Path(base + "_PF.REF"), fs.interactive_fit_open ? kept.ref : 0, ref))
        return false;
    // Counts the blank line, title and head as well as the peak rows, so a repeated fit takes the
    // whole block back.
    kept.ref = ref.size();
    Show_Lines(s, "Time of flight data profile refinement: ", lines);
    return true;
}

}  // namespace Spectrel
