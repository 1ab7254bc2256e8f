// A one-phase magnetic job for the magnetic kernel tests: the cell in the
// frame x // a, the group's operators as the reader tabulates them, the
// magnetic matrix sets as signed rows of the rotation table, and magnetic
// atoms with one <j0> species.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/phase_flags.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/stfac_mag.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel::Testing {

// The magnetic group of phase 1 from the space group's operators; those
// listed in `reversed` (0-based) reverse time. Moments turn by theta det(R) R.
inline void Set_Magnetic_Group(Job_State& job, const std::string& group, const std::vector<int>& reversed = {}) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, g);
    auto& mg = job.crystal.phase[0].MGp;
    mg.Multip = g.Multiplicity;
    mg.SymOp.assign(g.SymOp.begin(), g.SymOp.begin() + g.Multiplicity);
    mg.MSymOp.assign(std::size_t(g.Multiplicity), {});
    for (int s = 0; s < g.Multiplicity; ++s) {
        const auto& r = g.SymOp[std::size_t(s)].Rotation;
        const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                        r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        const int theta = std::find(reversed.begin(), reversed.end(), s) != reversed.end() ? -1 : 1;
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                mg.MSymOp[std::size_t(s)].Rotation[std::size_t(i)][std::size_t(k)] = theta * det * r[std::size_t(i)][std::size_t(k)];
    }
}

struct Mag_Atom {
    std::string label;
    std::array<double, 3> x{};
    std::array<double, 3> R{}, I{};   // axis components, or modulus and angles
    double magph = 0, biso = 0, occ = 1;
    int mag = 1, vek = 0;
};

struct Mag_Job {
    std::unique_ptr<Crystal_Job> cj;
    Job_State& job;

    // codes[s * sets + m], phases likewise (cycles); empty phases: 0.
    Mag_Job(const std::string& group, const std::array<double, 6>& cell, int jbt, int sets,
            const std::vector<int>& codes, const std::vector<float>& phases, const std::vector<Mag_Atom>& atoms,
            int max_reflections = 100)
        : cj(std::make_unique<Crystal_Job>(group, std::vector<Test_Atom>(atoms.size()), std::vector<Test_Species>{},
                                           1, max_reflections, false)),
          job(cj->job) {
        cj->cell = cell;
        auto& cr = job.crystal.phase[0];
        LTCX_Crystal_Metrics::Set_Crystal_Cell({float(cell[0]), float(cell[1]), float(cell[2])},
                                              {float(cell[3]), float(cell[4]), float(cell[5])}, cr.Cell, 'A');
        cj->Tabulate_Operators();
        job.stfac.phase[0].Jbt = jbt;
        Phase_Entry& pe = job.phase.phase[0];
        pe.MagMat = sets;
        cr.MagMat = sets;
        cr.Mag_Index = codes;
        cr.Mag_Phase = phases;
        cr.Mag_Phase.resize(codes.size(), 0.0f);
        // One magnetic species: a <j0> record of a 3d ion.
        job.formf.Species(1, 1).FFV = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
        for (std::size_t j = 0; j < atoms.size(); ++j) Set(int(j) + 1, atoms[j]);
        Size_Stfac_Workspace(cj->ws, 64, MAX_MAG_OPERATORS);
    }
    void Set(int j, const Mag_Atom& a) {
        Atom_Tables& at = job.atoms;
        at.Label[std::size_t(j - 1)] = a.label;
        at.N_t[std::size_t(j - 1)] = 1;
        at.Mag[std::size_t(j - 1)] = a.mag;
        at.Vek[std::size_t(j - 1)] = a.vek;
        job.formf.ISPC(j, 2, 1) = 1;
        for (int i = 0; i < 3; ++i) {
            V(j, 1 + i) = float(a.x[std::size_t(i)]);
            V(j, 6 + i) = float(a.R[std::size_t(i)]);
            V(j, 9 + i) = float(a.I[std::size_t(i)]);
        }
        V(j, 4) = float(a.biso);
        V(j, 5) = float(a.occ);
        V(j, 12) = float(a.magph);
        Clear_Structure_Cache(job, 1);
    }
    float& V(int atom, int slot) { return cj->Value(atom, slot); }
    // Propagation vectors: k(v) and whether each is equivalent to -k.
    void Set_Kvec(const std::vector<LTCX_Math::Vec3<float>>& k, const std::vector<int>& keq, bool negative = false) {
        job.crystal.phase[0].Kvec = k;
        job.phase.phase[0].Nvk = int(k.size());
        job.phase.phase[0].Nvk_Sign = negative ? "Y" : "N";
        job.setup.phase[0].KeqMinusK = keq;
    }
    Stfac_Args Args(int iref, const std::array<double, 3>& H, int kv, std::span<float> deriv = {}) {
        job.work.refl.IHKL(std::size_t(iref - 1), 0) = kv;
        return cj->Args(iref, H[0], H[1], H[2], deriv);
    }
    float F2(const Stfac_Args& a, const Mag_Kernel_Options& o = {}) {
        PREPARE_STFAC_PHASE(job, 1);
        float f2 = 0;
        STFAC_MAG(job, a, f2, o);
        return f2;
    }
    std::complex<float> Mhv(int iref, int i) const { return job.work.refl.Mhv(std::size_t(i), std::size_t(iref - 1), 0); }
};

}  // namespace Korvel::Testing
