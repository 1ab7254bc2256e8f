// Apparent size and maximum strain of the refined models along every
// direction of a hemisphere, with standard deviations propagated from those
// of the refined parameters (.siz, .str), and their diagram maps.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "cycle/cw_general.hpp"
#include "cycle/microstructure.hpp"
#include "data/data.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/threads.hpp"
#include "output/microstructure_files.hpp"
#include "resolution/pseudo_voigt.hpp"
#include "state/job_state.hpp"
#include "state/microstructure_model.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Put_F_Float;

namespace {

using namespace Mic_Constants;

// Sum of the fields that Direction_Line writes: two angles of 8, two values of 10, three of 8, a
// gap of 6, three of 9 and the newline. A changed field width must change this number as well,
// since the line is filled by fixed offsets.
constexpr std::size_t Direction_Line_Length = 94;  // with its newline

// A parameter that is not refined has sigma 0, so it adds nothing to the propagated deviations.
struct Param {
    float value = 0, sigma = 0;
    std::string name;  // 20 characters, blank when not refined
};

Param Phase_Param(const Job_State& job, int phase, int slot, int pattern) {
    const std::size_t i = Phase_Params::Index(phase, slot, pattern);
    Param p;
    p.value = job.phase_params.value[i];
    p.name = std::string(20, ' ');
    // The number links a slot to its refined parameter, and zero or less means fixed. A number
    // beyond the tables leaves sigma at 0 or the name blank, so the tables may be shorter than the
    // numbering.
    const int num = job.phase_params.number[i];
    const auto& pa = job.work.param;
    if (num > 0) {
        if (std::size_t(num) < pa.SVALX.size()) p.sigma = pa.SVALX(std::size_t(num));
        if (std::size_t(num - 1) < pa.NAMPAR.size()) p.name = LTCX_Text::Fixed_Text(pa.NAMPAR(std::size_t(num - 1)), 20);
    }
    return p;
}
bool Refined(const Job_State& job, int phase, int slot, int pattern) {
    return job.phase_params.number[Phase_Params::Index(phase, slot, pattern)] > 0;
}

// What both files share: the model, the metric and the direction matrix.
struct Direction_Setup {
    // Filled once by Setup and then only read in the loops over directions. The wavelength serves
    // the size calculation alone; the strain loop does not read it.
    Microstructure_Model model;
    LTCX_Math::Mat3<float> Mu{};
    LTCX_Math::Mat3<float> M{};  // Cartesian to reciprocal components
    float lambda = 0;
};

Direction_Setup Setup(const Job_State& job, int phase, int pattern) {
    Direction_Setup d;
    Load_Phase_Micro(job, phase, pattern, d.model);
    const Metric3 G = Phase_Metric(job, phase, pattern);
    // The metric is symmetric, so only its upper triangle is kept and the terms below the diagonal
    // are zero.
    d.Mu = {{{G[0][0], G[0][1], G[0][2]}, {0.0f, G[1][1], G[1][2]}, {0.0f, 0.0f, G[2][2]}}};
    const auto& cell = job.crystal.phase[std::size_t(phase - 1)].Cell;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            // The product first takes Cartesian components to the direct cell axes and then,
            // through the metric tensor, to reciprocal components. For a cubic cell of 5 A it is 5
            // on the diagonal, so the unit vector along z gives l = 5.
            for (int k = 0; k < 3; ++k) s += cell.GD[std::size_t(i)][std::size_t(k)] * cell.Orth_Cr_cel[std::size_t(k)][std::size_t(j)];
            d.M[std::size_t(i)][std::size_t(j)] = s;
        }
    d.lambda = job.patt.pattern[std::size_t(pattern - 1)].Lambda1;
    return d;
}

// The file's head: title, cell, parameters, matrix and the column lines;
// room is made for the direction lines.
std::string Head(const Job_State& job, int phase, const Direction_Setup& d, const std::string& title,
                 const std::string& params, const std::string& columns) {
    const auto& cell = job.crystal.phase[std::size_t(phase - 1)].Cell;
    std::string t = title;
    t += "  \n => Unit cell parameters: \n";
    for (int i = 0; i < 3; ++i) t += Fmt_F(cell.lengths[std::size_t(i)], 10, 4);
    for (int i = 0; i < 3; ++i) t += Fmt_F(cell.angles[std::size_t(i)], 10, 4);
    t += '\n' + params;
    t += "\n    Matrix converting Cartesian to Reciprocal components : \n";
    for (int i = 0; i < 3; ++i) {
        t += "     ";
        for (int j = 0; j < 3; ++j) t += Fmt_F(d.M[std::size_t(i)][std::size_t(j)], 14, 6);
        t += '\n';
    }
    t += "\n" + columns + "\n " + std::string(92, '-') + '\n';
    // Reserving for the full grid keeps the repeated resize in Direction_Line from moving the text
    // again and again.
    t.reserve(t.size() + std::size_t(Dir_Cells) * Direction_Line_Length);
    return t;
}

std::string P_Line(int i, const Param& p) {
    return "             P(" + Fmt_I(i, 2) + ")  : " + Fmt_F(p.value, 12, 6) + "   +/-" + Fmt_F(p.sigma, 12, 6) +
           "    " + p.name + '\n';
}

// The directions of the grid: sines and cosines of whole degrees and the
// F8.2 texts of the angles, made once per file.
struct Direction_Table {
    // The index is the angle in whole degrees. Theta and phi share these tables, which are sized
    // for phi, so the theta range must not be longer than the phi range.
    std::array<float, Dir_Phi> sin{}, cos{};
    std::array<std::array<char, 8>, Dir_Phi> text{};
    Direction_Table() {
        for (int a = 0; a < Dir_Phi; ++a) {
            sin[std::size_t(a)] = LTCX_Math_General::Sind_sp(float(a));
            cos[std::size_t(a)] = LTCX_Math_General::Cosd_sp(float(a));
            std::string t;
            Put_F_Float(t, float(a), 8, 2);
            // Copies exactly eight characters, so the width given to Put_F_Float just above must
            // stay 8. For 45 degrees the text is three blanks and 45.00.
            std::copy(t.begin(), t.begin() + 8, text[std::size_t(a)].begin());
        }
    }
};

// The n anisotropic coefficients from `first` on, their lines, and their
// sigmas in the slots of the model's derivatives.
std::string Anisotropic(const Job_State& job, int phase, int pattern, int first, int n,
                        std::array<float, N_Micro_Derivatives>& sigma) {
    // Clearing all slots matters because the callers sum over every derivative: those past n must
    // have a zero sigma. Slot i is later multiplied by derivative i, so the coefficients have to
    // be stored in the order in which the model returns its derivatives.
    sigma.fill(0.0f);
    std::string t;
    for (int i = 0; i < n; ++i) {
        const Param p = Phase_Param(job, phase, first + i, pattern);
        sigma[std::size_t(i)] = p.sigma;
        t += P_Line(i + 1, p);
    }
    return t;
}

// One direction line, written in place at the end of t.
void Direction_Line(std::string& t, const Direction_Table& tab, int th, int ph, float v, float sv,
                    const LTCX_Math::Vec3<float>& h, const LTCX_Math::Vec3<float>& u) {
    const std::size_t at = t.size();
    // The new line starts as blanks, which supplies the gap at offsets 60 to 65 between the
    // reciprocal and the Cartesian components. The pointer is taken after the resize because
    // growing the string may move its buffer.
    t.resize(at + Direction_Line_Length, ' ');
    char* p = t.data() + at;
    std::copy_n(tab.text[std::size_t(th)].data(), 8, p);
    std::copy_n(tab.text[std::size_t(ph)].data(), 8, p + 8);
    Put_F_Float(p + 16, v, 10, 4);
    Put_F_Float(p + 26, sv, 10, 4);
    for (int i = 0; i < 3; ++i) Put_F_Float(p + 36 + 8 * i, h[std::size_t(i)], 8, 3);
    for (int i = 0; i < 3; ++i) Put_F_Float(p + 66 + 9 * i, u[std::size_t(i)], 9, 5);
    p[93] = '\n';
}

// Direction (theta, phi) in degrees: the Cartesian unit vector and its
// reciprocal components.
void Direction(const Direction_Setup& d, const Direction_Table& tab, int th, int ph, LTCX_Math::Vec3<float>& u,
               LTCX_Math::Vec3<float>& h) {
    // The unit vector is needed before its reciprocal components, which are M times u. At theta 90
    // and phi 0, u is (1, 0, 0) apart from rounding, and h is the first column of M.
    const float st = tab.sin[std::size_t(th)], ct = tab.cos[std::size_t(th)];
    u = {st * tab.cos[std::size_t(ph)], st * tab.sin[std::size_t(ph)], ct};
    for (int i = 0; i < 3; ++i)
        h[std::size_t(i)] = d.M[std::size_t(i)][0] * u[0] + d.M[std::size_t(i)][1] * u[1] + d.M[std::size_t(i)][2] * u[2];
}

// Cells divided by 1.05 times the largest, so the surface stays inside the
// unit cube of the maps.
void Normalise(std::vector<float>& grid, float largest) {
    // Written as a negated test so that a NaN also returns here. A grid whose largest value is
    // zero stays as it is.
    if (!(largest > 0.0f)) return;
    // With a largest cell of 200 the factor is 1/210, so that cell becomes about 0.952. The loop
    // below treats each cell on its own, so its iterations can run in any order.
    const float f = 1.0f / (1.05f * largest);
    const long n = long(grid.size());
#pragma omp parallel for schedule(static) if (n >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(n))
    for (long i = 0; i < n; ++i) grid[std::size_t(i)] *= f;
}

// (H, eta) of the TCH combination with the variances propagated from the
// two widths.
void Tch_With_Variance(float g, float l, float sg, float sl, float& H, float& eta, float& vH, float& veta) {
    H = eta = vH = veta = 0.0f;
    // Two widths that are practically zero leave all four results at zero and skip the
    // derivatives. The callers then get a zero breadth: the size keeps its upper default and the
    // strain is zero.
    if (std::fabs(g) + std::fabs(l) < 1.0e-6f) return;
    TCH_FWHM_ETA(g, l, H, eta);
    float dHg, dHl, deg, del;
    TCH_DERIVATIVES(g, l, H, dHg, dHl, deg, del);
    // The two widths are taken as independent, so there is no covariance term. With derivatives
    // 0.5 and 0.8 and sigmas 0.02 and 0.05 the variance is 0.0001 + 0.0016 = 0.0017.
    vH = (dHg * sg) * (dHg * sg) + (dHl * sl) * (dHl * sl);
    veta = (deg * sg) * (deg * sg) + (del * sl) * (del * sl);
}

}  // namespace

// One stem serves the text file and the maps of a phase: with run as the trimmed name, kind size
// and phase 2 it is run_size_2.
std::string Direction_File_Base(const Job_State& job, std::string_view kind, int phase) {
    return std::string(LTCX_Text::Trimmed(job.shell.CODEFIL[0])) + "_" + std::string(kind) + "_" + std::to_string(phase);
}

namespace {

// The file written, the grid normalised and its diagram maps.
void Finish(Job_State& job, int phase, std::string_view kind, std::string_view ext, const std::string& text,
            std::vector<float>& grid, float largest) {
    const std::string base = Direction_File_Base(job, kind, phase);
    Write_Run_Output(job, base + std::string(ext), text);
    // Scales the caller's grid in place, after the text with the true values is already built. The
    // maps need the scaled grid, and the vector that GEN_SIZEF and GEN_STRAINF return is this
    // scaled one, not sizes in Angstroms or strains.
    Normalise(grid, largest);
    WRITE_DIAGRAM_MAPS(job, phase, grid, base, kind);
}

}  // namespace

// For each direction the Gaussian and Lorentzian size widths are joined into one profile width,
// turned into an integral breadth and inverted to give a length. The sigmas follow the same chain
// through the derivatives of each step.
std::vector<float> GEN_SIZEF(Job_State& job, int phase, int pattern, float size_cap) {
    const Direction_Setup d = Setup(job, phase, pattern);
    const Param IG = Phase_Param(job, phase, Phase_Slot::G_Size, pattern),
                Y = Phase_Param(job, phase, Phase_Slot::Y, pattern);
    std::array<float, N_Micro_Derivatives> sP{};
    std::string params = " => Size parameters:  \n";
    params += "        Isotropic   Gaussian size parameter: " + Fmt_F(IG.value, 10, 6) + "   +/-" + Fmt_F(IG.sigma, 10, 6) + '\n';
    params += "        Isotropic Lorentzian size parameter: " + Fmt_F(Y.value, 10, 6) + "   +/-" + Fmt_F(Y.sigma, 10, 6) + '\n';
    params += "    Anisotropic size parameters  : \n";
    params += Anisotropic(job, phase, pattern, 51, 9, sP);
    std::string t = Head(job, phase, d,
                         "  FILE containing size/correlation length (Angstroms) along any direction in space\n  " +
                             std::string(80, '-') + '\n',
                         params, "  Theta     Phi    Size       Sigma      h       k       l             Hc       Kc       Lc");

    std::vector<float> grid(std::size_t(Dir_Cells), 0.0f);
    const float Gz = std::sqrt(std::fabs(IG.value));
    // The refined value is a squared width, so its sigma is divided by twice the root: 0.04 with
    // sigma 0.004 gives 0.2 with sigma 0.01. A root near zero gets sigma 0, which avoids the
    // division.
    const float sGz = Gz > 1.0e-9f ? IG.sigma * 0.5f / Gz : 0.0f;
    // Without a positive wavelength k is 0, every breadth is then 0, and the sizes fall back to
    // the default below before the cap is applied.
    const float k = d.lambda > 0.0f ? Half_Deg_Rad / d.lambda : 0.0f;
    // last_F stands in until the model has returned its first usable width.
    float last_F = 10.0f, largest = 0.0f;
    std::array<float, N_Micro_Derivatives> der{};
    LTCX_Math::Vec3<float> u{}, h{};
    const Direction_Table tab;
    for (int th = 0; th < Dir_Theta; ++th)
        for (int ph = 0; ph < Dir_Phi; ++ph) {
            Direction(d, tab, th, ph, u, h);
            float F = 0.0f;
            SIZE_BROADENING(d.model, 1, 1, h[0], h[1], h[2], F, 1.0f, d.Mu, der.data());
            // A negative width is replaced by that of the last direction that had a usable one.
            // The result thus depends on the loop order, phi running fastest, so directions cannot
            // be computed independently of each other.
            if (F < 0.0f) F = last_F;
            else last_F = F;
            const float Lz = F + Y.value;
            float v = 0.0f;
            // Squares of derivative times sigma are summed over all slots; the unused ones hold
            // zero sigmas.
            for (int i = 0; i < N_Micro_Derivatives; ++i) v += (der[std::size_t(i)] * sP[std::size_t(i)]) * (der[std::size_t(i)] * sP[std::size_t(i)]);
            const float sLz = std::sqrt(v + Y.sigma * Y.sigma);
            float H, eta, vH, veta;
            Tch_With_Variance(Gz, Lz, sGz, sLz, H, eta, vH, veta);
            // Mixes the shape factors of a Lorentzian and a Gaussian by eta. For a pure Lorentzian
            // D is 1/pi, and the breadth on the next line becomes pi * H * k.
            const float D = eta / float(M_PI) + (1.0f - eta) / Sqrt_Pi_Ln2;
            const float beta = H * k / D;
            // A breadth under 1.0e-5 keeps this default with sigma 0, which avoids dividing by
            // zero.
            float size = 99999.0f, ssize = 0.0f;
            if (beta >= 1.0e-5f) {
                size = 1.0f / beta;
                // With size = D / (k * H), these are its derivatives by H and by eta. The minus
                // sign of the first is dropped because only squares are used.
                const float a = D / (k * H * H), b = dD_deta / (k * H);
                ssize = std::sqrt(vH * a * a + veta * b * b);
            }
            // Above the cap both columns show the cap itself: with a cap of 5000 the default 99999
            // is written as 5000, and so is its sigma.
            if (size_cap < size) size = ssize = size_cap;
            Direction_Line(t, tab, th, ph, size, ssize, h, u);
            // Theta runs fastest in the grid; Diagram_Voxels reads the cells by the same formula,
            // so both must change together.
            grid[std::size_t(th + Dir_Theta * ph)] = size;
            largest = std::max(largest, size);
        }
    Finish(job, phase, "size", ".siz", t, grid, largest);
    return grid;
}

// Follows the scheme of GEN_SIZEF, but the anisotropic strain is shared between the Gaussian and
// Lorentzian widths by a mixing parameter, and the breadth is converted to a strain without being
// inverted.
std::vector<float> GEN_STRAINF(Job_State& job, int phase, int pattern) {
    const Direction_Setup d = Setup(job, phase, pattern);
    const int uni = job.patt.pattern[std::size_t(pattern - 1)].Uni;
    Param Ug, Xl;
    float c = 0.0f, K = 0.0f;
    // Uni decides which slots hold the isotropic widths, and which factors scale the Gaussian
    // width (c) and turn the breadth into strain (K). For values other than 0 and 1 both factors
    // stay 0, so the strain and its sigma are written as zero.
    if (uni == 0) {
        Ug = Phase_Param(job, phase, Phase_Params::U, pattern);
        Xl = Phase_Param(job, phase, Phase_Params::X, pattern);
        c = 1.0f;
        K = Strain_K;
    } else {
        const Param g1 = Phase_Param(job, phase, Phase_Slot::V_Rght, pattern),
                    ls = Phase_Param(job, phase, Phase_Slot::Eta_Rght0, pattern);
        Xl.value = g1.value + ls.value;
        Xl.sigma = Refined(job, phase, 49, pattern) ? ls.sigma : g1.sigma;
        if (uni == 1) {
            Ug = Phase_Param(job, phase, Phase_Slot::Sig1, pattern);  // Sig-1
            c = Fwhm_Sigma;
            K = 1250.0f;
        }
    }
    const Param z = Phase_Param(job, phase, Phase_Slot::LorStr, pattern);
    std::array<float, N_Micro_Derivatives> sP{};
    std::string params = " => Strain parameters:  \n";
    params += "        Isotropic   Gaussian strain: " + Fmt_F(Ug.value, 10, 6) + "   +/-" + Fmt_F(Ug.sigma, 10, 6) + '\n';
    params += "        Isotropic Lorentzian strain: " + Fmt_F(Xl.value, 10, 6) + "   +/-" + Fmt_F(Xl.sigma, 10, 6) + '\n';
    params += "    Anisotropic mixing parameter Xi: " + Fmt_F(z.value, 10, 6) + "   +/-" + Fmt_F(z.sigma, 10, 6) + '\n';
    params += "    Anisotropic strain parameters  : \n";
    params += Anisotropic(job, phase, pattern, 18, 15, sP);
    std::string t = Head(job, phase, d,
                         "  FILE containing strain along any direction in space\n  " + std::string(51, '-') + '\n',
                         params, "  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");

    std::vector<float> grid(std::size_t(Dir_Cells), 0.0f);
    const float zz = z.value, sz2 = z.sigma * z.sigma, w = 1.0f - zz;
    float largest = 0.0f;
    std::array<float, N_Micro_Derivatives> der{};
    LTCX_Math::Vec3<float> u{}, h{};
    const Direction_Table tab;
    for (int th = 0; th < Dir_Theta; ++th)
        for (int ph = 0; ph < Dir_Phi; ++ph) {
            Direction(d, tab, th, ph, u, h);
            float S = 0.0f;
            STRAIN(d.model, 1, h[0], h[1], h[2], S, 1.0f, d.Mu, der.data());
            float sum = 0.0f;
            for (int i = 0; i < N_Micro_Derivatives; ++i) sum += (der[std::size_t(i)] * sP[std::size_t(i)]) * (der[std::size_t(i)] * sP[std::size_t(i)]);
            // This is the variance of the square root of S, not of S: with S 4 and a summed
            // variance of 0.16 it is 0.01, so the root is 2 with sigma 0.1. A value of S that is
            // not positive gives 0.
            const float v = S > 0.0f ? 0.25f * sum / S : 0.0f;
            // The Lorentzian part adds linearly and the Gaussian part below adds in squares. With
            // S 4, mixing 0.25 and Xl 0.1, Ls is 0.6; with Ug 4, Gs is c times the root of 2.25 +
            // 4, that is 2.5 * c. The absolute values keep the roots real when the quadratic form
            // is negative.
            const float Ls = std::sqrt(std::fabs(S)) * zz + Xl.value;
            const float Gs = c * std::sqrt(std::fabs(S * w * w + Ug.value));
            const float sGs =
                Gs > 0.0f ? std::sqrt(std::fabs((4.0f * S * S * sz2 + v * w * w) * w * w + Ug.sigma * Ug.sigma)) * (0.5f * c) / Gs
                          : 0.0f;
            // The three terms come from the mixing parameter, the isotropic width and the
            // anisotropic coefficients, in that order.
            const float sLs = std::sqrt(std::fabs(S * sz2 + Xl.sigma * Xl.sigma + v * zz * zz));
            float H, eta, vH, veta;
            Tch_With_Variance(Gs, Ls, sGs, sLs, H, eta, vH, veta);
            const float D = eta / float(M_PI) + (1.0f - eta) / Sqrt_Pi_Ln2;
            const float strain = H * K / D;
            // Derivatives of H * K / D by H and by eta; the sign of the second does not matter
            // because it is squared.
            const float a = K / D, b = dD_deta * K * H / (D * D);
            const float sstrain = std::sqrt(a * a * vH + b * b * veta);
            Direction_Line(t, tab, th, ph, strain, sstrain, h, u);
            grid[std::size_t(th + Dir_Theta * ph)] = strain;
            largest = std::max(largest, strain);
        }
    Finish(job, phase, "strain", ".str", t, grid, largest);
    return grid;
}

}  // namespace Korvel
