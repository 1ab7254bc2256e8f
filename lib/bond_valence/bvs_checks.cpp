/*
 * Tests whether an atom list, the pair matrices and the coordination tables fit together, cheapest
 * tests first: array sizes and source numbers, then each atom's species and neighbour count, then
 * the neighbour numbers. The first mismatch ends it with false. It changes nothing but the error
 * state, and that only when asked to report.
 */
#include "bond_valence/bvs_checks.hpp"

#include "crystal/distances.hpp"

namespace LTCX_BVS_Energy_Calc {

bool Bond_Valence_Inputs_Ok(const Atoms_Conf_List& conf, bool report, Input_Check level) {
    auto fail = [&](const char* text) {
        if (report) LTCX_Error::Set_Error(ERR_BVS, ERR_BVS_Mess, text);
        return false;
    };
    const auto& ct = LTCX_Distances_Angles::Coord_Tables;
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    const std::size_t n_atoms = std::size_t(conf.N_Atoms < 0 ? 0 : conf.N_Atoms);
    const std::size_t n_species = std::size_t(conf.N_Species < 0 ? 0 : conf.N_Species);
    if (conf.Atom.size() < n_atoms) return fail(" The atom list holds fewer atoms than its count");
    if (conf.Species.size() < n_species || conf.Radius.size() < n_species)
        return fail(" The species of the atom list are not set: run Set_Species_Table first");
    if (BVS_d0.rows() < n_species || BVS_d0.cols() < n_species || BVS_B0.size() != BVS_d0.size() ||
        Pair_Ref.size() != BVS_d0.size())
        return fail(" The bond-valence parameters are not set for these species: run Set_BVS_Table first");
    // The neighbour tables are flat with Max_Coord slots per atom: 10 atoms with Max_Coord 12 need
    // 120 entries.
    if (std::size_t(ct.Num_Atoms) < n_atoms || ct.Neighbour_Count.size() < n_atoms ||
        ct.Neighbour_Dist.size() < n_atoms * std::size_t(ct.Max_Coord) ||
        ct.Neighbour_Sigma.size() < n_atoms * std::size_t(ct.Max_Coord) ||
        ct.Neighbour_Atom.size() < n_atoms * std::size_t(ct.Max_Coord))
        return fail(" The coordination tables do not describe these atoms: run the distance search first");
    for (int r : std::span<const int>(Pair_Ref.data(), Pair_Ref.size()))
        if (r < 0 || r >= int(BV_References.size())) return fail(" A pair has no known source number");
    if (level == Input_Check::Sizes) return true;
    for (std::size_t i = 0; i < n_atoms; ++i) {
        const int s = conf.Atom[i].Index[0];
        if (s < 1 || std::size_t(s) > n_species)
            return fail(" An atom has no species: run Set_Species_Table first");
        const int count = ct.Neighbour_Count[i];
        if (count < 0 || count > ct.Max_Coord)
            return fail(" The coordination tables do not describe these atoms");
        if (level != Input_Check::Neighbours) continue;
        // The count was checked against Max_Coord just above, so k stays within this atom's own
        // slots.
        for (int k = 1; k <= count; ++k) {
            const int j = ct.Atom(k, int(i) + 1);
            if (j < 1 || std::size_t(j) > n_atoms)
                return fail(" The coordination tables do not describe these atoms");
        }
    }
    return true;
}

}  // namespace LTCX_BVS_Energy_Calc
