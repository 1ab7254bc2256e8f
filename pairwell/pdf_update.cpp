// G(r) recalculated from the pair histogram of a work state, the width
// tensors of the pair kinds, Gaussian sums on the r grid, and the supercell
// of atoms given as arrays.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <ostream>

#include "math/sorting.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell {

namespace {

constexpr float Gauss_Norm = 0.93943727f;  // 2 sqrt(ln 2 / pi): unit area for a FWHM of 1
// With this factor exp(-a x^2), a = Four_Ln2 / F^2, falls to one half at x = F / 2, since
// 2.7725887 / 4 = ln 2.
constexpr float Four_Ln2 = 2.7725887f;

// Nearest integer, halves away from zero.
long Nint(double x) { return std::lround(x); }

}  // namespace

// The pairs are not searched again: each stored key gives the two atoms, a translation and a
// multiplicity, and the distance is taken afresh from the current coordinates and cell. The keys
// hold indices, so the atom lists and translations must keep the order they had when the histogram
// was made.
void Update_PDF(PDF_Work_State& work, const Pairs_PDF& pairs, const std::vector<Vec3f>& translations,
                std::ostream* console) {
    const std::clock_t t0 = std::clock();
    PDF_Pattern& pat = work.Pattern;
    const PDF_Phase& ph = work.Phase;
    const int npts = pat.Npts;
    // The peaks below are added into G_Calc, so a former curve must be cleared first.
    std::fill(pat.G_Calc.begin(), pat.G_Calc.end(), 0.0f);
    const auto& M = work.Cr_Orth;
    const int nk = std::min(ph.N_Pair_Kinds, int(pairs.Kinds.size()));
    for (int g = 0; g < nk; ++g) {
        const Pair_Kind_Hist& kh = pairs.Kinds[std::size_t(g)];
        const auto& W = work.Scatt.Width_Tensor[std::size_t(g)];
        const float amp = work.Scatt.Kinds[std::size_t(g)].Amp;
        for (int k = 0; k < kh.N_Dist; ++k) {
            const auto [j, i, t, m] = Decode_Pair_Key(kh.Keys[std::size_t(k)]);
            const auto& xj = work.Supercell_Atoms.Atom[std::size_t(j)].X;
            const auto& xi = work.Asym_Atoms.Atom[std::size_t(i)].X;
            const Vec3f& T = translations[std::size_t(t)];
            // The keys' translations are those between atoms brought into
            // the cell, as the calculation took them.
            const auto in_cell = [](float x) {
                // A tiny negative x, such as -1e-9, gives a float f that rounds to exactly 1; it
                // is returned as 0 so the result stays in [0, 1).
                const float f = x - std::floor(x);
                return f < 1.0f ? f : 0.0f;
            };
            float d[3];
            for (int k = 0; k < 3; ++k) d[k] = in_cell(xj[std::size_t(k)]) - in_cell(xi[std::size_t(k)]) + T[std::size_t(k)];
            float c2 = 0.0f;
            for (int r = 0; r < 3; ++r) {
                const float c = M[std::size_t(r)][0] * d[0] + M[std::size_t(r)][1] * d[1] + M[std::size_t(r)][2] * d[2];
                c2 += c * c;
            }
            const float r = std::sqrt(c2);
            // The fractional difference over the Cartesian length: contracted with W, it gives the
            // mean-square width along the pair's direction.
            const float u[3] = {d[0] / r, d[1] / r, d[2] / r};
            // W holds 11, 22, 33, 12, 13, 23, the order in which Calc_Width_Tensors stores it; the
            // off-diagonal terms count twice because the tensor is symmetric.
            const float s2 = W[0] * u[0] * u[0] + W[1] * u[1] * u[1] + W[2] * u[2] * u[2] +
                             2.0f * (W[3] * u[0] * u[1] + W[4] * u[0] * u[2] + W[5] * u[1] * u[2]);
            // The deltas narrow peaks at short r and Qbroad widens them at long r. With delta2 = 2
            // alone and r = 2, F = 0.5 and the width shrinks by 0.707.
            const float F = 1.0f - ph.delta1 / r - ph.delta2 / (r * r) + pat.Qbroad * pat.Qbroad * r * r;
            // A negative squared width has no real root, so the pair adds nothing.
            if (s2 * F < 0.0f) continue;
            // 2.35482 = 2 sqrt(2 ln 2) turns a standard deviation into a FWHM.
            float fwhm = 2.35482f * std::sqrt(s2 * F);
            if (r <= ph.Rcut) fwhm *= ph.Sratio;
            // At 2.12 FWHM the Gaussian is down to about 4e-6 of its height, so the sum is cut
            // there.
            const float h = 2.12f * fwhm;
            // Grid points count from 1. With Rmin = Dr = 0.01, a lower edge of 1.00 gives point
            // 100, which is R[99]. The clamps keep the part of a peak that overlaps the grid.
            const long lo = std::max(1L, Nint((r - h - pat.Rmin) / pat.Dr + 1.0f));
            const long hi = std::min(long(npts), Nint((r + h - pat.Rmin) / pat.Dr + 1.0f));
            if (hi < lo) continue;
            const float w = float(m) * amp * (Gauss_Norm / fwhm), a = Four_Ln2 / (fwhm * fwhm);
            for (long p = lo; p <= hi; ++p) {
                const float x = pat.R[std::size_t(p - 1)] - r;
                pat.G_Calc[std::size_t(p - 1)] += w * std::exp(-a * x * x);
            }
        }
    }
    // Per atom present, as the number density counts them (the whole
    // supercell's sum).
    const float N = float(Occupied_Per_Cell(work.Supercell_Atoms, 1));
    for (int p = 0; p < npts; ++p) {
        const float R = pat.R[std::size_t(p)];
        const float q = pat.G_Calc[std::size_t(p)] / N / R;
        // 12.566 is 4 pi: the baseline 4 pi Rho0 r is subtracted before scaling, so Scalef acts on
        // peaks and baseline alike.
        pat.G_Calc[std::size_t(p)] =
            float(double(pat.Scalef) * (double(q) - 12.566370614359172 * double(ph.Rho0) * double(R)));
    }
    if (pat.Qdamp > 0.0f)
        for (int p = 0; p < npts; ++p) {
            // With Qdamp = 0.05 and r = 20, x = 1 and the curve is multiplied by 0.607.
            const float x = pat.Qdamp * pat.R[std::size_t(p)];
            pat.G_Calc[std::size_t(p)] *= std::exp(-0.5f * x * x);
        }
    // Comes last, so it acts on the curve already scaled and damped.
    if (pat.Qmax_On) Terminate_At_Qmax(pat.G_Calc.data(), npts, pat.Qmax, pat.Dr);
    if (console)
        *console << Time_Text(" => CPU-time used to update PDF: ", double(std::clock() - t0) / CLOCKS_PER_SEC,
                              "%10.2f%-8s")
                 << "\n";
}

void Calc_Width_Tensors(const Atom_List_Type& atoms, const Cell_Type& cell, Pair_Scatts& scatt) {
    const auto& G = cell.GD;
    const auto& rl = cell.rlengths;
    const int n = atoms.N_Atoms;
    // The list only grows; a kind that no pair below reaches keeps its former tensor.
    if (scatt.Width_Tensor.size() < scatt.Kinds.size()) scatt.Width_Tensor.resize(scatt.Kinds.size());
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            const auto& ui = atoms.Atom[std::size_t(i)].Aniso;
            const auto& uj = atoms.Atom[std::size_t(j)].Aniso;
            float s[6];
            for (int k = 0; k < 6; ++k) s[k] = ui[std::size_t(k)] + uj[std::size_t(k)];
            const float S[3][3] = {{s[0], s[3], s[4]}, {s[3], s[1], s[5]}, {s[4], s[5], s[2]}};
            // NSN, then G (NSN) G.
            float B[3][3], GB[3][3], Wm[3][3];
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) B[p][q] = rl[std::size_t(p)] * S[p][q] * rl[std::size_t(q)];
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) {
                    float v = 0.0f;
                    for (int k = 0; k < 3; ++k) v += G[std::size_t(p)][std::size_t(k)] * B[k][q];
                    GB[p][q] = v;
                }
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q) {
                    float v = 0.0f;
                    for (int k = 0; k < 3; ++k) v += GB[p][k] * G[std::size_t(k)][std::size_t(q)];
                    Wm[p][q] = v;
                }
            const int kind = scatt.Kind[std::size_t(i * scatt.nA + j)];
            if (kind < 0) continue;
            if (std::size_t(kind) >= scatt.Width_Tensor.size()) scatt.Width_Tensor.resize(std::size_t(kind) + 1);
            // Update_PDF reads this order. When several pairs share a kind, the last one visited
            // sets the tensor.
            scatt.Width_Tensor[std::size_t(kind)] = {Wm[0][0], Wm[1][1], Wm[2][2], Wm[0][1], Wm[0][2], Wm[1][2]};
        }
}

// clear alone would keep the memory, so shrink_to_fit asks for its return. Npts is not reset.
void Release_PDF_Pattern(PDF_Pattern& pat) {
    for (auto* v : {&pat.G_Obs, &pat.G_Calc, &pat.R, &pat.Sigma}) {
        v->clear();
        v->shrink_to_fit();
    }
}

// Adds peaks from ready lists to G_Calc, without clearing it, dividing by the atom count or
// subtracting the baseline. Only the first count[g] entries of each row are used, and a kind with
// no count has no peaks.
void Calc_All_Gaussians(PDF_Work_State& work, const std::vector<std::vector<float>>& centre,
                        const std::vector<std::vector<float>>& fwhm, const std::vector<float>& amp,
                        const std::vector<std::vector<int>>& mult, const std::vector<int>& count,
                        std::ostream* console) {
    const bool debug = work.Phase.Debug_On;
    const std::clock_t t0 = debug ? std::clock() : 0;
    PDF_Pattern& pat = work.Pattern;
    const int npts = pat.Npts;
    const std::span<const float> R(pat.R.data(), std::size_t(npts));
    const std::size_t nk = centre.size();
    for (std::size_t g = 0; g < nk && npts > 0; ++g) {
        const int n = g < count.size() ? count[g] : 0;
        for (int p = 0; p < n; ++p) {
            const float w = float(mult[g][std::size_t(p)]) * amp[g], r0 = centre[g][std::size_t(p)],
                        F = fwhm[g][std::size_t(p)];
            // Five FWHM to either side, where the Gaussian is 2^-100 of its height; a wider window
            // than the one in Update_PDF.
            const int lo = std::max(1, LTCX_Math_General::Locate_R(R, npts, r0 - 5.0f * F));
            const int hi = std::min(npts, LTCX_Math_General::Locate_R(R, npts, r0 + 5.0f * F));
            const float c = w * (Gauss_Norm / F), a = Four_Ln2 / (F * F);
            for (int q = lo; q <= hi; ++q) {
                const float x = R[std::size_t(q - 1)] - r0;
                pat.G_Calc[std::size_t(q - 1)] += c * std::exp(-a * x * x);
            }
        }
    }
    if (debug && console) {
        const double t = double(std::clock() - t0) / CLOCKS_PER_SEC;
        double f = 1.0;
        std::string unit;
        Get_Time_Unit(t, f, unit);
        *console << " => CPU-time used to calculate all gaussians: " << t * f << unit << "\n";
    }
}

// The result has the length of x; an empty x gives an empty profile without calling
// Gaussian_Array.
std::vector<float> Gaussian_Profile(const std::vector<float>& x, float F) {
    std::vector<float> g(x.size());
    if (!x.empty()) Gaussian_Array(x.data(), int(x.size()), F, g.data());
    return g;
}

}  // namespace Pairwell
