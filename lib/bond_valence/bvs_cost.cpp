// Cost terms of the annealing optimiser: one pass over the atoms and their
// neighbours per trial configuration.
#include <algorithm>
#include <cmath>
#include <limits>

#include "bond_valence/bvs_checks.hpp"
#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/distances.hpp"

namespace LTCX_BVS_Energy_Calc {

namespace {

// The closest a contact may count: a coincident pair would make the
// repulsion and the Coulomb term infinite.
constexpr float Min_Distance = 1.0e-4f;

// In double: (0.8 (ri + rj) / 1.0e-4)^18 is far beyond the float range.
inline double Pow18(double x) {
    const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    return x8 * x8 * x2;
}

enum class Repulsion { Steep, Coulomb };

// The shared pass: deviation sums A (|e| w) and B (e^2 w) and the repulsion
// R. skip_marked leaves out atoms whose Free[4] exceeds 0.01.
template <Repulsion kind>
bool Cost_Pass(Atoms_Conf_List& conf, bool skip_marked, float& sum_a, float& sum_b, float& rep_out) {
    sum_a = sum_b = rep_out = 0.0f;
    double rep = 0.0;
    if (!Bond_Valence_Inputs_Ok(conf, false, false)) return false;
    const auto& ct = LTCX_Distances_Angles::Coord_Tables;
    float tol = conf.Tolerance * 0.01f;
    if (tol <= 0.001f) tol = 0.2f;
    const double f = 1.0 + double(tol);
    const int n_atoms = conf.N_Atoms;
    const std::size_t rows = BVS_d0.rows();
    const float* d0 = BVS_d0.data();
    const float* b0 = BVS_B0.data();
    const float* radius = conf.Radius.data();
    auto* atoms = conf.Atom.data();
    const int max_coord = ct.Max_Coord;
    const int* neighbour = ct.Neighbour_Atom.data();
    const float* dist = ct.Neighbour_Dist.data();
    bool ok = true;
    for (int i = 0; i < n_atoms; ++i) {
        auto& ai = atoms[i];
        if (skip_marked && ai.Free[4] > 0.01f) continue;
        const float qi = ai.Charge;
        const bool anion_i = qi < 0.0f;
        const std::size_t si = std::size_t(ai.Index[0] - 1);
        const float ri = radius[si];
        const int count = ct.Neighbour_Count[std::size_t(i)];
        const std::size_t base = std::size_t(i) * std::size_t(max_coord);
        float v = 0.0f, n_eff = 0.0f;
        for (int k = 0; k < count; ++k) {
            const int j = neighbour[base + std::size_t(k)] - 1;
            if (j < 0 || j >= n_atoms) {
                ok = false;
                continue;
            }
            const auto& aj = atoms[j];
            const std::size_t sj = std::size_t(aj.Index[0] - 1);
            const float rj = radius[sj];
            const float d = std::max(dist[base + std::size_t(k)], Min_Distance);
            if ((aj.Charge < 0.0f) == anion_i) {
                if constexpr (kind == Repulsion::Steep)
                    rep += Pow18(double(0.8f * (ri + rj) / d));
                else
                    rep += double(qi * aj.Charge / d) + Pow18(double((ri + rj) / d));
            } else if (double(d) <= (double(ri) + double(rj)) * f) {
                const std::size_t at = sj * rows + si;  // column-major (si, sj)
                v += aj.Free[0] * std::exp((d0[at] - d) / b0[at]);
                n_eff += aj.Free[0];
            }
        }
        ai.Free[2] = n_eff;
        const float e = v - std::fabs(qi);
        const float w = float(ai.Mult) * ai.Free[0];
        sum_a += std::fabs(e) * w;
        sum_b += e * e * w;
    }
    if (!ok) {
        sum_a = sum_b = 0.0f;
        return false;
    }
    // Coincident ions give a repulsion beyond any float: the largest one,
    // so that the optimiser still compares trials.
    rep_out = float(std::clamp(rep, -double(std::numeric_limits<float>::max()), double(std::numeric_limits<float>::max())));
    return true;
}

}  // namespace

bool Cost_BVS(Atoms_Conf_List& Atoms_Conf, float& Cost, float* Cost_Rep, bool Rms_Form) {
    float sum_a = 0, sum_b = 0, rep = 0;
    const bool ok = Cost_Pass<Repulsion::Steep>(Atoms_Conf, true, sum_a, sum_b, rep);
    if (Cost_Rep) *Cost_Rep = rep;
    const float total = Atoms_Conf.Total_Atoms;
    if (!(total > 0.0f))
        Cost = 0.0f;
    else
        Cost = Rms_Form ? 100.0f * std::sqrt(sum_b / total) : 100.0f * sum_a / total;
    return ok;
}

bool Cost_BVS_CoulombRep(Atoms_Conf_List& Atoms_Conf, float& Cost, float& Cost_Rep) {
    Cost = 0.0f;
    Cost_Rep = 0.0f;
    float sum_a = 0, sum_b = 0, rep = 0;
    const bool ok = Cost_Pass<Repulsion::Coulomb>(Atoms_Conf, false, sum_a, sum_b, rep);
    Cost_Rep = rep;
    const float total = Atoms_Conf.Total_Atoms;
    Cost = total > 0.0f ? 100.0f * sum_a / total : 0.0f;
    return ok;
}

}  // namespace LTCX_BVS_Energy_Calc
