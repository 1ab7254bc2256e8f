// Cost terms of the annealing optimiser: one pass over the atoms and their
// neighbours per trial configuration.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

// What the neighbour loop reads of an ion, packed: the atom records are
// large, and their fields read at random would miss the cache on every
// contact.
struct Ion_Row {
    float charge, occ, radius;
    int species;  // from 0
};

// The shared pass: deviation sums A (|e| w) and B (e^2 w) and the repulsion
// R. skip_marked leaves out atoms whose Free[4] exceeds 0.01.
template <Repulsion kind>
bool Cost_Pass(Atoms_Conf_List& conf, bool skip_marked, float& sum_a, float& sum_b, float& rep_out) {
    sum_a = sum_b = rep_out = 0.0f;
    if (!Bond_Valence_Inputs_Ok(conf, false, Input_Check::Sizes)) return false;
    const auto& ct = LTCX_Distances_Angles::Coord_Tables;
    const int n_atoms = std::max(conf.N_Atoms, 0);
    const int n_species = conf.N_Species;

    // Grows once per thread to the largest list seen; no allocation per trial.
    thread_local std::vector<Ion_Row> ions;
    if (ions.size() < std::size_t(n_atoms)) ions.resize(std::size_t(n_atoms));
    auto* atoms = conf.Atom.data();
    for (int i = 0; i < n_atoms; ++i) {
        const int s = atoms[i].Index[0] - 1;
        const int count = ct.Neighbour_Count[std::size_t(i)];
        if (s < 0 || s >= n_species || count < 0 || count > ct.Max_Coord) return false;
        ions[std::size_t(i)] = {atoms[i].Charge, atoms[i].Free[0], conf.Radius[std::size_t(s)], s};
    }

    float tol = conf.Tolerance * 0.01f;
    if (tol <= 0.001f) tol = 0.2f;
    const double f = 1.0 + double(tol);
    const std::size_t rows = BVS_d0.rows();
    const float* d0 = BVS_d0.data();
    const float* b0 = BVS_B0.data();
    const Ion_Row* ion = ions.data();
    const std::size_t max_coord = std::size_t(ct.Max_Coord);
    const int* neighbour = ct.Neighbour_Atom.data();
    const float* dist = ct.Neighbour_Dist.data();
    double rep = 0.0;
    float a_sum = 0.0f, b_sum = 0.0f;
    bool ok = true;
    // The accepted contacts of one atom: their exponents are taken in a
    // second loop, so that the first one makes no call and keeps its sums
    // in registers.
    thread_local std::vector<float> exponent, weight;
    if (exponent.size() < max_coord) {
        exponent.resize(max_coord);
        weight.resize(max_coord);
    }
    float* x = exponent.data();
    float* occ = weight.data();
    for (int i = 0; i < n_atoms; ++i) {
        if (skip_marked && atoms[i].Free[4] > 0.01f) continue;
        const Ion_Row& me = ion[i];
        const bool anion_i = me.charge < 0.0f;
        const std::size_t column = std::size_t(me.species);
        const int count = ct.Neighbour_Count[std::size_t(i)];
        const std::size_t base = std::size_t(i) * max_coord;
        int accepted = 0;
        double rep_i = 0.0;
        for (int k = 0; k < count; ++k) {
            const int j = neighbour[base + std::size_t(k)] - 1;
            if (j < 0 || j >= n_atoms) {
                ok = false;
                continue;
            }
            const Ion_Row& other = ion[j];
            const float d = std::max(dist[base + std::size_t(k)], Min_Distance);
            const float r_sum = me.radius + other.radius;
            if ((other.charge < 0.0f) == anion_i) {
                if constexpr (kind == Repulsion::Steep)
                    rep_i += Pow18(double(0.8f * r_sum / d));
                else
                    rep_i += double(me.charge * other.charge / d) + Pow18(double(r_sum / d));
            } else if (double(d) <= (double(me.radius) + double(other.radius)) * f) {
                const std::size_t at = std::size_t(other.species) * rows + column;  // (si, sj), column-major
                x[accepted] = (d0[at] - d) / b0[at];
                occ[accepted] = other.occ;
                ++accepted;
            }
        }
        rep += rep_i;
        float v = 0.0f, n_eff = 0.0f;
        for (int k = 0; k < accepted; ++k) {
            v += occ[k] * std::exp(x[k]);
            n_eff += occ[k];
        }
        atoms[i].Free[2] = n_eff;
        const float e = v - std::fabs(me.charge);
        const float w = float(atoms[i].Mult) * me.occ;
        a_sum += std::fabs(e) * w;
        b_sum += e * e * w;
    }
    if (!ok) return false;
    sum_a = a_sum;
    sum_b = b_sum;
    // Coincident ions give a repulsion beyond any float: the largest one,
    // so that the optimiser still compares trials.
    constexpr double top = double(std::numeric_limits<float>::max());
    rep_out = float(std::clamp(rep, -top, top));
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
