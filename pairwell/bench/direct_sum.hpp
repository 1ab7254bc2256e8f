// A direct sum of the G(r) of phase 1 on pattern 1's grid, written here on
// its own for the benchmarks: the supercell's atoms brought into it and
// binned in a cell list of its own, and for each atom of the asymmetric
// unit the periodic images of the bins within Rmax plus a few widths, each
// pair within that reach summed as its Gaussian, point by point with
// std::exp over +-5 sigma, in double; then the normalisation, the density
// line and the damping. Isotropic atoms (their Biso), the correlated-motion
// and broadening terms of the widths; no sharpening or size envelope. With
// `derivs`, also the columns of the scale, of the cubic cell's a and of
// every Biso (one column for all, the phase's atoms moving together), in
// the same sums.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "pairwell/bench/bench_job.hpp"
#include "pairwell/pairwell_job.hpp"

namespace Pairwell_Bench {

struct Direct_Result {
    std::vector<float> G;
    std::vector<std::vector<double>> columns;  // scale, a, Biso (with derivs)
    long pairs = 0;                            // the pairs summed
};

inline Direct_Result Cell_List_Direct_Sum(const Pairwell::Job& job, bool derivs = false) {
    const auto& pat = job.Patterns[0];
    const auto& ph = job.Phases[0];
    const auto& cell = job.Cells[0];
    const auto& super = job.Super_Cells[0];
    const auto& A = job.Asym_Atoms[0].Atom;
    const auto& B = job.Supercell_Atoms[0].Atom;
    const auto& kinds = job.Scatts[0][0];
    const auto& parent = job.Parent[0];
    const int npts = pat.Npts;
    const double rmin = pat.Rmin, dr = pat.Dr, rend = rmin + dr * (npts - 1);
    const double qb2 = double(pat.Qbroad) * pat.Qbroad;
    // Supercell axes (columns of the orthogonalisation matrix) and their inverse.
    double ax[3][3], inv[3][3];
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) ax[k][r] = super.Cr_Orth_cel[std::size_t(r)][std::size_t(k)];
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 3; ++r) inv[k][r] = super.Orth_Cr_cel[std::size_t(k)][std::size_t(r)];
    const auto wrap = [](double f) { return f - std::floor(f); };
    const auto cart = [&](const double f[3], double out[3]) {
        for (int r = 0; r < 3; ++r) out[r] = f[0] * ax[0][r] + f[1] * ax[1][r] + f[2] * ax[2][r];
    };
    // The widest pair bounds the reach: Rmax plus five sigma of it.
    double biso_max = 0.0;
    for (const auto& a : A) biso_max = std::max(biso_max, double(a.Biso));
    const double f_end = 1.0 + qb2 * (rend + 3.0) * (rend + 3.0) + std::max(0.0, -double(ph.delta1)) / 0.5 +
                         std::max(0.0, -double(ph.delta2)) / 0.25;
    const double sigma_max = std::sqrt(2.0 * biso_max / (8.0 * M_PI * M_PI) * f_end);
    const double reach = rend + dr + 5.0 * sigma_max;
    // The cell list: bins of about 3 A along each axis of the supercell.
    int nb[3];
    for (int k = 0; k < 3; ++k) {
        const double width = 1.0 / std::sqrt(inv[k][0] * inv[k][0] + inv[k][1] * inv[k][1] + inv[k][2] * inv[k][2]);
        nb[k] = std::max(1, int(width / 3.0));
    }
    std::vector<std::vector<int>> bins(std::size_t(nb[0] * nb[1] * nb[2]));
    std::vector<std::array<double, 3>> xb(B.size());
    for (std::size_t j = 0; j < B.size(); ++j) {
        double f[3], c[3];
        int b[3];
        for (int k = 0; k < 3; ++k) {
            f[k] = wrap(double(B[j].X[std::size_t(k)]));
            b[k] = std::min(nb[k] - 1, int(f[k] * nb[k]));
        }
        cart(f, c);
        xb[j] = {c[0], c[1], c[2]};
        bins[std::size_t((b[0] * nb[1] + b[1]) * nb[2] + b[2])].push_back(int(j));
    }
    int span[3];
    for (int k = 0; k < 3; ++k)
        span[k] = int(std::ceil(reach * std::sqrt(inv[k][0] * inv[k][0] + inv[k][1] * inv[k][1] + inv[k][2] * inv[k][2]) *
                                nb[k])) + 1;
    const float multip = float(std::max(job.SpGs[0].Multiplicity, 1));
    Direct_Result out;
    std::vector<double> acc(std::size_t(npts), 0.0);
    std::vector<double> d_a(derivs ? std::size_t(npts) : 0, 0.0), d_b(derivs ? std::size_t(npts) : 0, 0.0);
    const auto n = ph.Supcel;
    const double a_cell = cell.lengths[0];
    for (std::size_t i = 0; i < A.size(); ++i) {
        double f[3], xi[3];
        int home[3];
        for (int k = 0; k < 3; ++k) {
            f[k] = wrap(double(A[i].X[std::size_t(k)]) / n[std::size_t(k)]);
            home[k] = std::min(nb[k] - 1, int(f[k] * nb[k]));
        }
        cart(f, xi);
        const double ci = double(A[i].Occ) / (double(A[i].Mult) / multip);
        for (int u0 = home[0] - span[0]; u0 <= home[0] + span[0]; ++u0)
            for (int u1 = home[1] - span[1]; u1 <= home[1] + span[1]; ++u1)
                for (int u2 = home[2] - span[2]; u2 <= home[2] + span[2]; ++u2) {
                    const int u[3] = {u0, u1, u2};
                    int b[3];
                    double t[3];
                    for (int k = 0; k < 3; ++k) {
                        const int q = int(std::floor(double(u[k]) / nb[k]));
                        b[k] = u[k] - q * nb[k];
                        t[k] = q;
                    }
                    double tc[3];
                    cart(t, tc);
                    for (const int j : bins[std::size_t((b[0] * nb[1] + b[1]) * nb[2] + b[2])]) {
                        const double d[3] = {xb[std::size_t(j)][0] + tc[0] - xi[0], xb[std::size_t(j)][1] + tc[1] - xi[1],
                                             xb[std::size_t(j)][2] + tc[2] - xi[2]};
                        const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                        if (r2 < 0.01 || r2 > reach * reach) continue;
                        const double r = std::sqrt(r2);
                        const double f_r = 1.0 + qb2 * r2 - ph.delta1 / r - ph.delta2 / r2;
                        const double s2 = (double(A[i].Biso) + double(B[std::size_t(j)].Biso)) / (8.0 * M_PI * M_PI) * f_r;
                        if (!(s2 > 0.0)) continue;
                        const double sigma = std::sqrt(s2) * (r < ph.Rcut ? ph.Sratio : 1.0);
                        if (r + 5.0 * sigma < rmin - dr || r - 5.0 * sigma > rend + dr) continue;
                        ++out.pairs;
                        const int kind = kinds.Kind[std::size_t(parent[std::size_t(j)]) * std::size_t(kinds.nA) + i];
                        const double w = double(A[i].Mult) * ci * double(kinds.Kinds[std::size_t(kind)].Amp) *
                                         double(B[std::size_t(j)].Occ);
                        const double norm = w / (sigma * std::sqrt(2.0 * M_PI));
                        const int k1 = std::max(0, int(std::ceil((r - 5.0 * sigma - rmin) / dr)));
                        const int k2 = std::min(npts - 1, int(std::floor((r + 5.0 * sigma - rmin) / dr)));
                        // d sigma / d B per pair: sigma / (2 (Bi + Bj)), both atoms' Biso moving.
                        const double dsig_dB = sigma / (double(A[i].Biso) + double(B[std::size_t(j)].Biso));
                        for (int k = k1; k <= k2; ++k) {
                            const double x = rmin + k * dr - r, e = std::exp(-0.5 * x * x / (sigma * sigma));
                            const double g = norm * e;
                            acc[std::size_t(k)] += g;
                            if (derivs) {
                                // g by r (the cubic cell's a moves r as r / a) and by sigma.
                                d_a[std::size_t(k)] += g * x / (sigma * sigma) * (r / a_cell);
                                d_b[std::size_t(k)] += g * (x * x / (sigma * sigma) - 1.0) / sigma * dsig_dB;
                            }
                        }
                    }
                }
    }
    out.G = Normalised_G(job, acc);
    if (derivs) {
        const auto scaled = [&](const std::vector<double>& v, bool density) {
            std::vector<double> c(static_cast<std::size_t>(npts));
            const double sites = Pairwell::Occupied_Per_Cell(job.Supercell_Atoms[0], n[0] * n[1] * n[2]);
            for (int k = 0; k < npts; ++k) {
                const double R = pat.R[std::size_t(k)];
                double g = v[std::size_t(k)] / sites / R;
                // The number density falls as a^-3: -4 pi R d(rho0)/da = 12 pi rho0 R / a.
                if (density) g += 3.0 * 12.566370614359172 * double(ph.Rho0) * R / a_cell;
                c[std::size_t(k)] = g * std::exp(-0.5 * (double(pat.Qdamp) * R) * (double(pat.Qdamp) * R)) *
                                    double(pat.Scalef) * double(ph.xfract);
            }
            return c;
        };
        std::vector<double> scale(out.G.begin(), out.G.end());
        for (double& v : scale) v /= std::max(double(pat.Scalef), 1e-30);
        out.columns = {scale, scaled(d_a, true), scaled(d_b, false)};
    }
    return out;
}

}  // namespace Pairwell_Bench
