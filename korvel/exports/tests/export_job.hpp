// A small job for the export tests: phases with their group, cell and
// atoms, the species of each atom numbered in the order of first
// occurrence in every pattern, the site multiplicities from the group.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "crystal/cell.hpp"
#include "state/atom_tables.hpp"
#include "state/formf_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel::Testing {

// One atom as a test writes it down. The tests use n_t = 2 for an anisotropic atom, with beta in
// the order 11, 22, 33, 12, 13, 23; otherwise beta stays zero.
struct Export_Atom {
    std::string label, species;
    float x, y, z, biso;
    float site_fraction;         // 1: the site full; the occupancy is its share m/M
    int n_t = 0;
    std::array<float, 6> beta{};
};

// Wraps a Job_State that the constructor sizes and names; Phase then fills it, one call per phase
// in rising order, because each phase's atoms are stored after those of the phases before it.
struct Export_Job {
    Job_State job;
    explicit Export_Job(int npatt = 1) : job(npatt) {
        job.dims.NumPATT = npatt;
        job.dims.MaxPOINT = 100;
        job.dims.MaxREFLX = 50;
        job.dims.MaxOVERL = 10;
        job.dims.MaxPARAM = 50;
        // The call gets nothing but the job, so the limits above have to be in place first.
        ALLOCATE_WORK_ARRAYS(job);
        job.kvc.Title = "COMM Export test job";
        job.shell.CODEFIL[0] = "job";
        for (int n = 1; n <= npatt; ++n) {
            job.patt.pattern[std::size_t(n - 1)].Job = 0;
            job.patt.pattern[std::size_t(n - 1)].Lambda1 = 1.5406f;
        }
    }
    // Number of atoms in the phases before p, read from their Nat: after phases of 3 and 2 atoms,
    // Offset(3) is 5 and phase 3 starts at atom 6.
    int Offset(int p) const {
        int off = 0;
        for (int q = 1; q < p; ++q) off += job.phase.phase[std::size_t(q - 1)].Nat;
        return off;
    }
    // Phase p (phases in order) with its atoms; false when the group is unknown.
    bool Phase(int p, const std::string& group, std::array<float, 6> cell, const std::vector<Export_Atom>& atoms,
               int jbt = 0) {
        // The maximum keeps the phase count when an earlier phase is set again.
        job.kvc.Nph = std::max(job.kvc.Nph, p);
        Phase_Entry& pe = job.phase.phase[std::size_t(p - 1)];
        pe.Name = "Phase " + group;
        pe.SpaceGroup_Symbol = group;
        pe.Nat = int(atoms.size());
        job.stfac.phase[std::size_t(p - 1)].Jbt = jbt;
        auto& cr = job.crystal.phase[std::size_t(p - 1)];
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup(group, cr.SpG);
        // On this return the name, Nat and Jbt are already stored, but no atom is.
        if (cr.SpG.Multiplicity < 1) return false;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, cr.Cell);
        const int off = Offset(p);
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const int a = off + int(i) + 1;
            const Export_Atom& r = atoms[i];
            job.atoms.Label[std::size_t(a - 1)] = r.label;
            job.atoms.Species[std::size_t(a - 1)] = r.species;
            job.atoms.N_t[std::size_t(a - 1)] = r.n_t;
            const int m = LTCX_Crystallographic_Symmetry::Get_Multip_Pos({r.x, r.y, r.z}, cr.SpG);
            job.atoms.Mult[std::size_t(a - 1)] = m;
            // A full site on a special position gets less than 1: Na at the origin of F m -3 m has
            // m = 4 and M = 192, so 4/192 = 0.0208.
            const float occ = r.site_fraction * float(m) / float(cr.SpG.Multiplicity);
            const float v[5] = {r.x, r.y, r.z, r.biso, occ};
            for (int k = 1; k <= 5; ++k) job.atoms.value[Atom_Tables::Index(a, k)] = v[k - 1];
            for (int k = 0; k < 6; ++k) job.atoms.value[Atom_Tables::Index(a, Atom_Slot::Beta + k)] = r.beta[std::size_t(k)];
            for (int n = 1; n <= job.npatt; ++n) job.formf.ISPC(a, 1, n) = Species_Number(n, r.species);
        }
        return true;
    }
    // Numbers count from 1 within pattern n and are shared by its phases; names must match
    // exactly, case included. O, FE, O gives 1, 2, 1.
    int Species_Number(int n, const std::string& name) {
        Pattern_Species& ps = job.formf.pattern[std::size_t(n - 1)];
        for (int k = 1; k <= ps.NSPEC; ++k)
            if (ps.species[std::size_t(k - 1)].SYMB == name) return k;
        // NSPEC before the increment is the index of the next free entry, and after it that
        // entry's number.
        ps.species[std::size_t(ps.NSPEC)].SYMB = name;
        return ++ps.NSPEC;
    }
};

}  // namespace Korvel::Testing
