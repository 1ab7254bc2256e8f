// The slot groups of the refinement codes as one walk (internal to codes/).
// A slot is a value, a code and a parameter number; the number of a domain
// population is held as a real.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "codes/refinement_code.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel::Code_Slots {

struct Slot {
    float& value;
    float& code;
    std::int32_t* n = nullptr;  // integer number, or
    float* nf = nullptr;        // the number of a domain population
    int Get() const { return n ? int(*n) : int(std::lround(*nf)); }
    void Set(int v) const {
        if (n) *n = v;
        else *nf = float(v);
    }
};

inline int Phases(const Job_State& job) { return std::clamp(job.kvc.Nph, 0, NPHT); }
inline int Patterns(const Job_State& job) { return std::clamp(job.dims.NumPATT, 0, job.npatt); }
inline bool Atoms_Split(const Job_State& job, int p) {
    const int j = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
    return j != 2 && j != 3;
}
// Atoms preceding phase p, and the atoms of p, within the table.
inline int Atom_Offset(const Job_State& job, int p) {
    int off = 0;
    for (int q = 1; q < p; ++q) off += std::max(job.phase.phase[std::size_t(q - 1)].Nat, 0);
    return std::min(off, NATS);
}
inline int Atom_Count(const Job_State& job, int p) {
    return std::clamp(job.phase.phase[std::size_t(p - 1)].Nat, 0, NATS - Atom_Offset(job, p));
}

template <class F> void Atoms(Job_State& job, int p, F&& f) {
    auto& at = job.atoms;
    const int off = Atom_Offset(job, p), nat = Atom_Count(job, p);
    for (int i = off + 1; i <= off + nat; ++i)
        for (int k = 1; k <= NAT_P; ++k) {
            const std::size_t ix = Atom_Tables::Index(i, k);
            f(Slot{at.value[ix], at.code[ix], &at.number[ix]});
        }
}
template <class F> void Kvecs(Job_State& job, int p, F&& f) {
    auto& kc = job.codes.Kvec[std::size_t(p - 1)];
    auto& kv = job.crystal.phase[std::size_t(p - 1)].Kvec;
    const std::size_t nv = std::min({std::size_t(std::max(job.phase.phase[std::size_t(p - 1)].Nvk, 0)),
                                     kc.code.size(), kc.number.size(), kv.size()});
    for (std::size_t t = 0; t < nv; ++t)
        for (int c = 0; c < 3; ++c) f(Slot{kv[t][c], kc.code[t][std::size_t(c)], &kc.number[t][std::size_t(c)]});
}
inline Mag_Domain_Set* Domain_Set(Job_State& job, int p) {
    const int s = job.phase.phase[std::size_t(p - 1)].Domain_Set;
    if (s < 1 || s > N_DOMAIN_SETS) return nullptr;
    return &job.domains.Set[std::size_t(s - 1)];
}
template <class F> void Domains(Job_State& job, int p, F&& f) {
    Mag_Domain_Set* set = Domain_Set(job, p);
    if (!set) return;
    for (int d = 0; d < std::clamp(set->N_Dom, 0, N_DOMAINS); ++d)
        for (int q = 0; q < 2; ++q) {
            Mag_Domain& dom = set->Domain[std::size_t(d)];
            f(Slot{dom.Pop[std::size_t(q)], dom.Pop_Code[std::size_t(q)], nullptr, &dom.Pop_Number[std::size_t(q)]});
        }
}
template <class F> void Phase_Slots(Job_State& job, int p, int n, F&& f) {
    auto& pp = job.phase_params;
    for (int k = 1; k <= MPAR; ++k) {
        const std::size_t ix = Phase_Params::Index(p, k, n);
        f(Slot{pp.value[ix], pp.code[ix], &pp.number[ix]});
    }
}
template <class F> void Globals(Job_State& job, int n, F&& f) {
    auto& g = job.globals;
    for (int k = 1; k <= NGL; ++k) {
        const std::size_t ix = Pattern_Globals::Index(k, n);
        f(Slot{g.value[ix], g.code[ix], &g.number[ix]});
    }
}

// Every slot once in storage order, for the passes in which the order does
// not matter (counting numbers, packing codes): the PHASE_PARAMS of one
// pattern with the phase fastest, as they are stored.
template <class F> void Phase_Block(Job_State& job, int n, F&& f) {
    auto& pp = job.phase_params;
    const int nph = Phases(job);
    for (int k = 1; k <= MPAR; ++k) {
        const std::size_t ix = Phase_Params::Index(1, k, n);
        for (int p = 0; p < nph; ++p) f(Slot{pp.value[ix + p], pp.code[ix + p], &pp.number[ix + p]});
    }
}
template <class F> void Any_Order_Walk(Job_State& job, F&& f) {
    const int np = Patterns(job), nph = Phases(job);
    for (int n = 1; n <= np; ++n) {
        Globals(job, n, f);
        Phase_Block(job, n, f);
    }
    for (int p = 1; p <= nph; ++p) {
        Kvecs(job, p, f);
        Domains(job, p, f);
        if (Atoms_Split(job, p)) Atoms(job, p, f);
    }
}

// The numbering walk: globals by pattern; then per phase its PHASE_PARAMS
// by pattern, propagation vectors, domain populations and split atoms.
template <class F> void Numbering_Walk(Job_State& job, F&& f) {
    const int np = Patterns(job), nph = Phases(job);
    for (int n = 1; n <= np; ++n) Globals(job, n, f);
    for (int p = 1; p <= nph; ++p) {
        for (int n = 1; n <= np; ++n) Phase_Slots(job, p, n, f);
        Kvecs(job, p, f);
        Domains(job, p, f);
        if (Atoms_Split(job, p)) Atoms(job, p, f);
    }
}

inline Code_Parts Split(float c) { return Split_Code(c); }

}  // namespace Korvel::Code_Slots
