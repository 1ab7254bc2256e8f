/*
 * Computes the electrostatic energy per site of a periodic set of point charges by Ewald
 * summation, split into a real-space and a reciprocal-space part. Set_Ewald_Geometry does the work
 * that depends only on cell and positions, and Ewald_Energy then combines that result with the
 * charges. One geometry can thus serve many charge sets, as long as cell, sites and site order
 * stay the same. Calc_Ewald_Energy runs both steps for a single list of sites.
 */
#include "bond_valence/ewald_energy.hpp"

#include <cmath>

#include "math/math_3d.hpp"

namespace LTCX_BVS_Energy_Calc {

namespace {

Vec3<float> Column(const Mat3<float>& m, int j) { return {m[0][j], m[1][j], m[2][j]}; }

float Dot(const Vec3<float>& u, const Vec3<float>& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

double Length(const Vec3<float>& u) {
    return std::sqrt(double(u[0]) * u[0] + double(u[1]) * u[1] + double(u[2]) * u[2]);
}

}  // namespace

// Geometry is reset before the volume is tested, so after a false return it holds no sites from an
// earlier call.
bool Set_Ewald_Geometry(const Mat3<float>& Orth, float Volume, std::span<const Vec3<float>> X,
                        Ewald_Geometry& Geometry) {
    using namespace Ewald;
    Geometry = Ewald_Geometry{};
    // Written as a negation so that a NaN volume is rejected too.
    if (!(Volume > 0.0f) || !std::isfinite(Volume)) return false;
    const int n = int(X.size());
    Geometry.N_Sites = n;
    Geometry.Volume = Volume;

    const std::array<Vec3<float>, 3> a = {Column(Orth, 0), Column(Orth, 1), Column(Orth, 2)};
    std::array<Vec3<float>, 3> as;
    // Builds the reciprocal vectors with the factor 2 pi included, from cyclic cross products: m =
    // 0 uses b x c, m = 1 uses c x a.
    for (int m = 0; m < 3; ++m) {
        const Vec3<float> c = LTCX_Math_3D::Cross_Product_Sp(a[(m + 1) % 3], a[(m + 2) % 3]);
        for (int i = 0; i < 3; ++i) as[m][i] = float(double(c[i]) * Two_Pi / double(Volume));
    }
    // Planes normal to a (reciprocal) and parallel to b, c (direct) bound
    // the ranges along each axis.
    std::array<int, 3> g_max, t_max;
    // The added 1 makes up for the truncation. For a cubic cell of edge 10, aa is 2 pi: g_max is
    // int(4/0.628) + 1 = 7 and t_max is int(12/10) + 1 = 2.
    for (int m = 0; m < 3; ++m) {
        const double aa = Dot(a[m], as[m]);
        g_max[m] = int(4.0 / (aa / Length(a[m]))) + 1;
        t_max[m] = int(12.0 / (aa / Length(as[m]))) + 1;
    }

    std::vector<Vec3<double>> r(static_cast<std::size_t>(n));
    for (int s = 0; s < n; ++s) {
        // Moves each coordinate into the cell, -0.25 becoming 0.75, so two sites differ by less
        // than one cell along each axis and the t_max ranges suffice.
        Vec3<float> f = X[std::size_t(s)];
        for (float& v : f)
            if (v < 0.0f || v >= 1.0f) v -= std::floor(v);
        for (int i = 0; i < 3; ++i)
            r[std::size_t(s)][i] = double(Orth[i][0] * f[0] + Orth[i][1] * f[1] + Orth[i][2] * f[2]);
    }

    // Real space: the pair matrix is symmetric (the image t of j seen from i
    // is the image -t of i seen from j), so each pair is summed once.
    Geometry.Pair.assign(std::size_t(n) * std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            const Vec3<double> rij = {r[j][0] - r[i][0], r[j][1] - r[i][1], r[j][2] - r[i][2]};
            double sum = 0.0;
            for (int t1 = -t_max[0]; t1 <= t_max[0]; ++t1)
                for (int t2 = -t_max[1]; t2 <= t_max[1]; ++t2)
                    for (int t3 = -t_max[2]; t3 <= t_max[2]; ++t3) {
                        // Leaves out a site's zero distance to itself, while its images in other
                        // cells still count.
                        if (i == j && t1 == 0 && t2 == 0 && t3 == 0) continue;
                        double d2 = 0.0;
                        for (int c = 0; c < 3; ++c) {
                            const double d =
                                rij[c] + t1 * double(a[0][c]) + t2 * double(a[1][c]) + t3 * double(a[2][c]);
                            d2 += d * d;
                        }
                        if (d2 > Real_Limit_Sq) continue;
                        const double d = std::sqrt(d2);
                        sum += std::erfc(Alpha * d) / d;
                    }
            // Both halves are stored so that Ewald_Energy can run along whole rows.
            Geometry.Pair[std::size_t(i) * n + j] = sum;
            Geometry.Pair[std::size_t(j) * n + i] = sum;
        }
    }

    // Reciprocal space: the phases of every site for every kept G. G and -G
    // give the same |S(G)|^2, so one of each pair is kept with twice the weight.
    for (int h = 0; h <= g_max[0]; ++h)
        for (int k = h == 0 ? 0 : -g_max[1]; k <= g_max[1]; ++k)
            for (int l = (h == 0 && k == 0) ? 1 : -g_max[2]; l <= g_max[2]; ++l) {
                Vec3<float> g;
                for (int c = 0; c < 3; ++c)
                    g[c] = float(h) * as[0][c] + float(k) * as[1][c] + float(l) * as[2][c];
                const float g2 = Dot(g, g);
                if (!(g2 > 0.0f) || g2 > float(Recip_Limit_Sq)) continue;
                // Each kept G adds one weight here and n cosines and sines below; Ewald_Energy
                // finds them at offset g * n, so the three arrays must grow in step.
                Geometry.Weight.push_back(2.0 * std::exp(-double(g2) / Four_Alpha_Sq) / double(g2));
                for (int s = 0; s < n; ++s) {
                    const float phase = float(g[0] * r[s][0] + g[1] * r[s][1] + g[2] * r[s][2]);
                    Geometry.Cos_GR.push_back(std::cos(phase));
                    Geometry.Sin_GR.push_back(std::sin(phase));
                }
            }
    return true;
}

// q must follow the site order given to Set_Ewald_Geometry. No sites, or fewer charges than sites,
// gives 0; extra charges are ignored.
double Ewald_Energy(const Ewald_Geometry& Geometry, std::span<const float> q) {
    using namespace Ewald;
    const std::size_t n = std::size_t(Geometry.N_Sites);
    if (n == 0 || q.size() < n) return 0.0;
    double q2 = 0.0, real = 0.0, recip = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        q2 += double(q[i] * q[i]);
        const double* row = Geometry.Pair.data() + i * n;
        double s = 0.0;
        for (std::size_t j = 0; j < n; ++j) s += double(q[j]) * row[j];
        // Summing over full rows counts each pair of different sites twice.
        real += double(q[i]) * s;
    }
    const std::size_t n_g = Geometry.Weight.size();
    for (std::size_t g = 0; g < n_g; ++g) {
        const float* c = Geometry.Cos_GR.data() + g * n;
        const float* s = Geometry.Sin_GR.data() + g * n;
        double sc = 0.0, ss = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            sc += double(q[j] * c[j]);
            ss += double(q[j] * s[j]);
        }
        // sc and ss are the real and imaginary parts of the structure factor of the charges; their
        // squares add up to |S(G)|^2.
        recip += Geometry.Weight[g] * (sc * sc + ss * ss);
    }
    // The middle term removes the interaction of each charge with its own smeared cloud, which the
    // reciprocal sum includes. Dividing by n gives the energy per site, not per cell.
    return (Half_K * real - Alpha_K * q2 / Sqrt_Pi + Two_Pi_K * recip / Geometry.Volume) / double(n);
}

// An empty list succeeds with energy 0, whereas arrays shorter than N_Atoms or an unusable volume
// return false, also with energy 0. The return value is what tells these cases apart.
bool Calc_Ewald_Energy(const Mat3<float>& Orth, float Volume, const LTCX_Atom_Lists::Cell_Atoms_Type& Sites,
                       double& Energy) {
    Energy = 0.0;
    const std::size_t n = std::size_t(std::max(Sites.N_Atoms, 0));
    if (n == 0) return true;
    if (Sites.X.size() < n || Sites.Charge.size() < n) return false;
    Ewald_Geometry geometry;
    if (!Set_Ewald_Geometry(Orth, Volume, std::span(Sites.X).first(n), geometry)) return false;
    Energy = Ewald_Energy(geometry, std::span(Sites.Charge).first(n));
    return true;
}

}  // namespace LTCX_BVS_Energy_Calc
