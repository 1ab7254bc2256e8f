// The .mic file of a phase in a pattern.
#include "output/microstructure_files.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "cycle/cw_general.hpp"
#include "cycle/microstructure.hpp"
#include "data/data.hpp"
#include "math/degrees.hpp"
#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/irf_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/microstructure_model.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_codes.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

using namespace Mic_Constants;

// Turns the fitted widths of each reflection into integral breadths, an apparent size and a
// maximum strain, and writes them as the .mic text of one phase in one pattern. The head must run
// first: it resets job.output.mic, which carries the open flag, the sums and the counts from call
// to call. Each reflection then gathers its widths in Mic_Widths, has Mic_Breadths_Of convert
// them, and adds to the sums. The summary forms the averages, closes the channel and may start the
// direction grids. When the head fails to open its file, the later calls return at once.
constexpr int Mic_Channel = 29;
constexpr float Size_Cap_Limit = 15000.0f;   // larger sizes are taken as no size broadening

std::string Mic_Header(const Job_State& job, int phase, int pattern) {
    const std::string q = "\"";
    std::string t;
    auto L = [&](const std::string& s) { t += s + '\n'; };
    L("!  MICRO-STRUCTURAL ANALYSIS FROM KORVEL (still under development!)");
    L("!  " + std::string(66, '='));
    L("!  Pattern No:" + Fmt_I(pattern, 3) + " Phase No.: " + Fmt_I(phase, 3) + " " +
      Fixed_Text(job.phase.phase[std::size_t(phase - 1)].Name, 30));
    // The code as seen from the listing's own folder, the same from any start folder.
    std::string code(LTCX_Text::Trimmed(job.shell.CODEFIL[0]));
    // If the channel has no entry, the trimmed code name is written as it stands.
    if (const Run_Channel* mic = job.run.files.Find(Mic_Channel)) code = LTCX_Files::Named_From(mic->Name(), code);
    L("!  Code of KVC-file: " + LTCX_Text::Padded_Text(code, 512));
    L("!  Date and Time   : " + Fixed_Text(job.run.RUN_DATE_TEXT, 70));
    L("!  Micro-structural analysis based in the parameters used in the input control file KVC");
    L("!  The values are given for each individual reflection in order to take into account"
      " eventual anisotropic broadening");
    L("!  In some cases the comment " + q + "<- Resolution limited" + q + " appears, this means that the " +
      "reflection is not broadened");
    L("!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk");
    L("!  If negative values for HG^2 or HL are calculated, the resolution may be wrong");
    L("!   ");
    L("!  A summary of Micro-structural model is given at the end of the file.");
    L("!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable");
    L("!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000");
    L("!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)");
    L("!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)");
    L("!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson");
    L("!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the ");
    L("!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e ");
    L("!");
    L("!  An apparent size equal to 99999 means no size broadening");
    L("!  The following items are output:");
    L("!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    ");
    L("!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    ");
    L("!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ");
    L("!      ");
    // The formula is an empirical approximation of the Voigt breadth; the
    // line names it without a reference that does not hold it.
    L("!     " + q + "beta" + q + " is calculated from an empirical approximation of the Voigt integral breadth  ");
    L("!     For internal calculations we use beta_TCH  (see below)  ");
    L("!      ");
    L("!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed"
      " pseudo-Voigt profile ");
    L("!      ");
    L("!     The apparent sizes/strains are calculated for each reflection using the formula:  ");
    L("!      ");
    L("!      App-size (Angstroms) =  1/(Beta-size)");
    L("!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)");
    L("!      ");
    L("!      (Beta-size) is obtained from the size parameters contributing to the FWHM:");
    L("!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)");
    L("!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ");
    L("!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ");
    L("!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ");
    L("!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ");
    L("!      ");
    L("!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated");
    L("!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))");
    L("!      ");
    L("!      The standard deviations appearing in the global average apparent size and strain is");
    L("!      calculated using the different reciprocal lattice directions. ");
    L("!      It is a measure of the degree of anisotropy, not of the estimated error!");
    L("!      ");
    // The names follow the order of the fields in the full line of WRITE_MIC_REFLECTION, so a
    // field moved or added there needs the same change here.
    L("!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo"
      "  App-size Max-strain    h     k     l     twtet/TOF       HpVo     eta     Icalc     Iobs   Beta_TCH");
    return t;
}

float Slot(const Job_State& job, int phase, int k, int pattern) {
    return job.phase_params.value[Phase_Params::Index(phase, k, pattern)];
}

// (H, eta) of the TCH combination, zero for widths that vanish.
void Tch_Or_Zero(float g, float l, float& h, float& eta) {
    // Both results are zeroed before the test, so a vanishing pair leaves h = eta = 0.
    // Pseudo_Voigt_Breadth then gives 0, below the 1e-5 limit in Mic_Breadths_Of, and the
    // reflection counts as having no size or strain broadening.
    h = eta = 0.0f;
    if (std::fabs(g) + std::fabs(l) >= 1.0e-6f) TCH_FWHM_ETA(g, l, h, eta);
}

}  // namespace

// The two ends show the weighting: eta = 1 gives h pi/2, about 1.571 h, the Lorentzian breadth,
// and eta = 0 gives 0.5 h 2.1289, about 1.064 h, the Gaussian one.
float Pseudo_Voigt_Breadth(float h, float eta) { return 0.5f * h / (eta / float(M_PI) + (1.0f - eta) / Sqrt_Pi_Ln2); }

float Voigt_Breadth(float bg, float bl) {
    // Without a Gaussian part the ratio k below would divide by zero, so the Lorentzian breadth is
    // the answer. Written as a negation, the test also takes this way out when bg is not a number.
    if (!(bg > 1.0e-8f)) return bl;
    const float k = std::fabs(bl / (Sqrt_Pi * bg));
    // With bl = 0, k is 0 and the divisor 0.5 sqrt(4) = 1, so the result is bg. For large k the
    // divisor falls off as 1/(sqrt(pi) k), and the result tends to bl.
    return bg / ((-Half_Sqrt_Pi - 0.234f * std::exp(-2.176f * k)) * k + 0.5f * std::sqrt(float(M_PI) * k * k + 4.0f));
}

Mic_Breadths Mic_Breadths_Of(const Mic_Widths& w) {
    Mic_Breadths b;
    // Lorentzian widths subtract directly, Gaussian ones in squares. The absolute value keeps the
    // root real for a caller that passes an instrument wider than the observed peak;
    // WRITE_MIC_REFLECTION has already turned such reflections away.
    const float HL = w.HLo - w.HLi, HG2 = w.HGo * w.HGo - w.HGi * w.HGi, HG = std::sqrt(std::fabs(HG2));
    float H = 0, eta = 0;
    TCH_FWHM_ETA(HG, HL, H, eta);
    const float c = LTCX_Math_General::Cosd_sp(0.5f * w.two_theta);
    // The factor cos(theta)/lambda takes a breadth in radians of 2theta to reciprocal Angstroms.
    // For 2theta = 60 and lambda = 1.54 it is 0.8660/1.54 = 0.5624, so HL = 0.1 degrees gives
    // betaL = 0.1 * 0.0274156 * 0.5624 = 0.00154. A lambda of zero makes all the breadths zero,
    // and neither size nor strain is set.
    const float q = w.lambda > 0.0f ? c / w.lambda : 0.0f;
    b.betaL = HL * Deg_Half * q;
    b.betaG = std::sqrt(std::fabs((Deg_Gauss * w.HGo) * (Deg_Gauss * w.HGo) - (Deg_Gauss * w.HGi) * (Deg_Gauss * w.HGi))) * q;
    b.beta = Voigt_Breadth(b.betaG, b.betaL);
    // The observed breadth comes from the total fitted profile, with the instrument still in it;
    // betaTCH below uses the H and eta of the differences.
    b.betaVo = Pseudo_Voigt_Breadth(w.HpVo, w.eta_o) * Deg_Rad * q;
    b.betaTCH = Pseudo_Voigt_Breadth(H, eta) * Deg_Rad * q;
    float Hs, es, Hz, ez;
    Tch_Or_Zero(w.Hgs, w.Hls, Hs, es);
    Tch_Or_Zero(w.Hgz, w.Hlz, Hz, ez);
    const float bs = Pseudo_Voigt_Breadth(Hs, es) * Deg_Rad * q;
    const float bz = Pseudo_Voigt_Breadth(Hz, ez) * Deg_Rad * q;
    // A breadth of 0.002 gives a size of 500 Angstroms. Below the limit the size would pass
    // 100000, so the default 99999 and no_size stay, the value that the head of the file explains
    // as no broadening.
    if (bz >= 1.0e-5f) {
        b.size = 1.0f / bz;
        b.no_size = false;
    }
    // In units of 1e-4: bs = 0.001 at s = 0.5 gives 0.5 * 0.001/0.5 * 10000 = 10. The test on s
    // keeps the division from a zero reciprocal distance.
    if (bs >= 1.0e-5f && w.s > 0.0f) {
        b.strain = 0.5f * bs / w.s * 10000.0f;
        b.no_strain = false;
    }
    return b;
}

void WRITE_MIC_HEAD(Job_State& job, int phase, int pattern) {
    // The reset comes before the opening, so sums of an earlier phase cannot enter these averages
    // even when the opening fails.
    job.output.mic = {};
    OPEN_RUN_FILE(job, 24, pattern, phase);
    if (job.run.RUN_ERROR) {
        STOP_WARNING(job, job.run.RUN_ERROR_TEXT, false);
        return;
    }
    // Set after the error check, since this flag is what lets the reflection and summary calls
    // write to the channel.
    job.output.mic.open = true;
    const int uni = job.patt.pattern[std::size_t(pattern - 1)].Uni;
    std::ostream& out = job.run.files.Out(Mic_Channel);
    // Other values of Uni get no head text, but the channel stays open for their
    // resolution-limited lines.
    if (uni == 0) out << Mic_Header(job, phase, pattern);
    else if (uni == 1) out << "!   Microstructural analysis not available at present for T.O.F.\n";
}

// The reflection number r, like phase and pattern, counts from 1. A call ends in one of three
// ways: a short line for a resolution-limited reflection, nothing for other data that are not
// constant-wavelength, or the full line with its share in the sums.
void WRITE_MIC_REFLECTION(Job_State& job, int phase, int pattern, int r, float Icalc, float Iobs) {
    auto& m = job.output.mic;
    if (!m.open) return;
    const std::size_t rr = std::size_t(r - 1), nn = std::size_t(pattern - 1);
    const auto& R = job.work.refl;
    const Pattern_Entry& pf = job.patt.pattern[nn];
    const Irf_Entry& irf = job.irf.pattern[nn];
    const Reflection_Identity id = Unpack_IREFS(R.IREFS(rr, nn));
    const int ivk = R.IHKL(rr, nn);
    const Phase_Entry& pe = job.phase.phase[std::size_t(phase - 1)];
    const auto& cr = job.crystal.phase[std::size_t(phase - 1)];
    std::array<float, 3> hkl{float(id.h), float(id.k), float(id.l)};
    // ivk counts the propagation vectors from 1; zero or a number past the table leaves the
    // integer indices. With h = 1 and a vector component of 0.5, the index used for s, strain and
    // size is 1.5.
    const bool with_k = pe.Nvk != 0 && ivk > 0 && std::size_t(ivk) <= cr.Kvec.size();
    if (with_k)
        for (int j = 0; j < 3; ++j) hkl[std::size_t(j)] += cr.Kvec[std::size_t(ivk - 1)][std::size_t(j)];
    // 1/d from the cell, the same for every kind of data.
    float s2 = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s2 += hkl[std::size_t(i)] * cr.Cell.GR[std::size_t(i)][std::size_t(j)] * hkl[std::size_t(j)];
    // Rounding can bring the quadratic form just below zero, hence the limit before the root. At s
    // = 0, d is set to 0 to avoid the division.
    const float s = std::sqrt(std::max(s2, 0.0f)), d = s > 0.0f ? 1.0f / s : 0.0f;

    Mic_Widths w;
    w.s = s;
    w.HpVo = R.REFS(rr, 0, nn);
    w.two_theta = R.REFS(rr, 1, nn);
    w.eta_o = R.GAM(rr, nn);
    w.lambda = pf.Lambda1;
    w.HLo = R.HALFL(rr, nn);
    // The instrument's widths are those the reflection took from its
    // resolution file: a time-of-flight look-up table (which replaced the
    // coefficients it tabulates) and an energy-dispersive file give them as
    // the other kinds do, so that no reflection is taken as broadened by
    // the sample where the instrument is.
    if (pf.Uni == 1) {
        // Time-of-flight data hold the Gaussian part as a variance, so its root is multiplied by
        // 2.35482 to get a FWHM. The instrument's variance is Sig2 d^4 + Sig1 d^2 + Sig0 plus the
        // reflection's own term, and a negative one counts as zero.
        w.HGo = Fwhm_Sigma * std::sqrt(std::max(R.HALFG(rr, nn), 0.0f));
        const float sigma2 = (irf.Sig2_i * d * d + irf.Sig1_i) * d * d + irf.Sig0_i + R.GGI(rr, nn);
        w.HGi = Fwhm_Sigma * std::sqrt(std::max(sigma2, 0.0f));
        w.HLi = irf.Gamma1_i * d + irf.Gamma0_i + irf.Gamma2_i * d * d + R.CCI(rr, nn);
    } else {
        // Here HALFG is already a width while GGI is a squared width, so one of the two needs the
        // root.
        w.HGo = R.HALFG(rr, nn);
        w.HGi = std::sqrt(std::max(R.GGI(rr, nn), 0.0f));
        w.HLi = R.CCI(rr, nn);
    }
    const float HL = w.HLo - w.HLi, HG2 = w.HGo * w.HGo - w.HGi * w.HGi;
    std::string line;
    // One negative difference is enough: HGo = 0.10 with HGi = 0.12 gives HG2 = -0.0044. Such a
    // reflection stays out of the sums. The test stands before the check of Uni, so time-of-flight
    // data get these lines too.
    if (HG2 < 0.0f || HL < 0.0f) {
        for (float v : {s, w.HGo, w.HGi, w.HLo, w.HLi, HG2, HL}) line += Fmt_F(v, 8, 4);
        line += Fmt_I(id.h, 6) + Fmt_I(id.k, 6) + Fmt_I(id.l, 6) + Fmt_I(ivk, 6) + " <- Resolution limited\n";
        job.run.files.Out(Mic_Channel) << line;
        return;
    }
    // Only constant-wavelength data give sizes and strains; other kinds count
    // for neither, so their averages are never formed from empty sums.
    if (pf.Uni != 0) return;

    Microstructure_Model model;
    Load_Phase_Micro(job, phase, pattern, model);
    const Metric3 G = Phase_Metric(job, phase, pattern);
    // The metric is handed on as its upper triangle, with zeros below the diagonal; STRAIN and
    // SIZE_BROADENING both receive this form.
    const LTCX_Math::Mat3<float> Mu{{{G[0][0], G[0][1], G[0][2]}, {0.0f, G[1][1], G[1][2]}, {0.0f, 0.0f, G[2][2]}}};
    float S = 0.0f, F = 0.0f;
    if (!STRAIN(model, r, hkl[0], hkl[1], hkl[2], S, s * s, Mu)) STRAIN_STOP(job);
    SIZE_BROADENING(model, r, 1, hkl[0], hkl[1], hkl[2], F, s * s, Mu, nullptr, ivk);
    float gS = 0.0f, lS = 0.0f;
    // Bit 1 marks a reflection with terms of its own, found off places after the U and V slots:
    // the first joins the Gaussian strain width, the second the Lorentzian size width.
    if (R.SPEC_REF(rr, nn) & 1) {
        const int off = R.ICOD(rr, nn);
        gS = Slot(job, phase, Phase_Params::U + off, pattern);
        lS = Slot(job, phase, Phase_Params::V + off, pattern);
    }
    const float U = Slot(job, phase, Phase_Params::U, pattern), X = Slot(job, phase, Phase_Params::X, pattern);
    const float Y = Slot(job, phase, 16, pattern), z = Slot(job, phase, 33, pattern), IG = Slot(job, phase, 34, pattern);
    const float th = 0.5f * w.two_theta, c = LTCX_Math_General::Cosd_sp(th), t = LTCX_Math_General::Tand_sp(th);
    // z shares the strain S between the two shapes. With S = 0.04 and z = 0.25 the Lorentzian part
    // is 0.25 * 0.2 = 0.05 and the Gaussian square 0.04 * 0.75^2 = 0.0225. Strain widths grow as
    // tan(theta), the size widths below as 1/cos(theta), which is how the two effects are told
    // apart.
    w.Hls = (z * std::sqrt(std::fabs(S)) + X) * t;
    w.Hgs = t * std::sqrt(std::fabs(gS + S * (1.0f - z) * (1.0f - z) + U));
    w.Hlz = (lS + F + Y) / c;
    w.Hgz = std::sqrt(std::fabs(IG)) / c;
    const Mic_Breadths b = Mic_Breadths_Of(w);
    if (!b.no_size) {
        m.size_sum += b.size;
        m.size_sq_sum += double(b.size) * b.size;
        ++m.n_size;
        // The cap of the direction file: the largest single size that still
        // counts as broadening.
        if (b.size < Size_Cap_Limit) m.size_cap = std::max(m.size_cap, b.size);
    }
    if (!b.no_strain) {
        m.strain_sum += b.strain;
        m.strain_sq_sum += double(b.strain) * b.strain;
        ++m.n_strain;
    }
    for (float v : {s, w.HGo, w.HGi, w.HLo, w.HLi, 1000.0f * b.betaG, 1000.0f * b.betaL, 1000.0f * b.beta,
                    1000.0f * b.betaVo})
        line += Fmt_F(v, 10, 4);
    line += Fmt_F(b.size, 10, 2) + Fmt_F(b.strain, 10, 4);
    if (with_k)
        for (float v : hkl) line += Fmt_F(v, 6, 2);
    else
        line += Fmt_I(id.h, 6) + Fmt_I(id.k, 6) + Fmt_I(id.l, 6);
    line += "  " + Fmt_F(w.two_theta, 8, 4) + Fmt_F(w.HpVo, 8, 4) + Fmt_F(w.eta_o, 8, 4) + Fmt_F(Icalc, 10, 2) +
            Fmt_F(Iobs, 10, 2) + Fmt_F(1000.0f * b.betaTCH, 10, 4) + '\n';
    job.run.files.Out(Mic_Channel) << line;
}

void WRITE_MIC_SUMMARY(Job_State& job, int phase, int pattern) {
    auto& m = job.output.mic;
    if (!m.open) return;
    // Averages are written for the TCH pseudo-Voigt shape. With another shape the file is still
    // closed, and the direction files below can still be made.
    if (Profile_Of(job.phase.In_Pattern(phase, pattern).Npr).shape == Peak_Shape::Tch_Pseudo_Voigt) {
        const std::string pad(20, ' ');
        // The average and spread of one quantity, or why there is none.
        auto block = [&](int n, double sum, double sq, const std::string& label, int digits, const std::string& none,
                         const std::string& what, bool blank) {
            if (n < 1)
                return "\n" + none + "\n  Possible reasons: (1) The broadening of reflections is resolution limited\n" +
                       pad + "(2) No " + what + " parameter has been refined\n" + pad +
                       "(3) The resolution function is not properly given\n";
            // Sizes 400 and 600 give a mean of 500 and a spread of sqrt(260000 - 250000) = 100.
            // For equal values rounding can make the difference slightly negative, so its absolute
            // value is taken.
            const double a = sum / double(n), sd = std::sqrt(std::fabs(sq / double(n) - a * a));
            return std::string(blank ? "\n" : "") + label + Fmt_F(a, 9, digits) + " (" + Fmt_F(sd, 9, digits) + ")\n";
        };
        std::string t = block(m.n_size, m.size_sum, m.size_sq_sum,
                              "  Average apparent size   and standard deviation (anisotropy): ", 2,
                              "  Average apparent size cannot be calculated (no size broadening)! ", "size", true);
        t += block(m.n_strain, m.strain_sum, m.strain_sq_sum,
                   "  Average maximum strain and standard deviation (anisotropy): ", 4,
                   "  Average apparent strain cannot be calculated! ", "strain", false);
        job.run.files.Out(Mic_Channel) << t;
    }
    CLOSE_RUN_FILE(job, Mic_Channel);
    if (job.run.RUN_ERROR) STOP_WARNING(job, job.run.RUN_ERROR_TEXT, false);
    m.open = false;
    // The direction grids need at least one reflection that showed the effect: n_size for the
    // size, n_strain for the strain. The sums in m must therefore still be intact here.
    if (std::abs(job.phase.phase[std::size_t(phase - 1)].Jvi) == 5) {
        if (m.n_size > 0) GEN_SIZEF(job, phase, pattern, m.size_cap);
        if (m.n_strain > 0) GEN_STRAINF(job, phase, pattern);
    }
}

}  // namespace Korvel
