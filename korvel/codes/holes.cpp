// The hole test: which parameter numbers the refinement codes leave unused.
#include "codes/holes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "codes/param_names.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"

namespace Korvel {

Hole_Result Find_Holes(const Job_State& job, int n_params) {
    Hole_Result r;
    if (n_params <= 0) return r;
    // Where each number is met first: 0 nowhere yet, else found. The places
    // are marked in the order a number-by-number search visits them, so the
    // first atom that uses a number (and no pattern or phase slot) owns it.
    std::vector<unsigned char> found(std::size_t(n_params) + 1, 0);
    const auto mark = [&](long long k) {
        if (static_cast<unsigned long long>(k - 1) >= static_cast<unsigned long long>(n_params) ||
            found[std::size_t(k)])
            return false;
        found[std::size_t(k)] = 1;
        return true;
    };
    // Slots where the order of meeting does not matter: marked in storage order.
    const auto mark_block = [&](const std::int32_t* v, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (static_cast<std::uint32_t>(v[i] - 1) < static_cast<std::uint32_t>(n_params)) found[std::size_t(v[i])] = 1;
    };
    const int npatt = Job_Pattern_Count(job), nphase = Job_Phase_Count(job);
    for (int n = 1; n <= npatt; ++n) {
        mark_block(job.globals.number.data() + Pattern_Globals::Index(Global_Slot::Zero, n), NGL);
        const std::int32_t* p = job.phase_params.number.data() + Phase_Params::Index(1, Phase_Slot::Scale, n);
        if (nphase == NPHT) {
            mark_block(p, Phase_Params::Slot_Size);
        } else {
            for (int k = 0; k < MPAR; ++k) mark_block(p + std::size_t(k) * NPHT, std::size_t(nphase));
        }
    }
    int atom = 0;
    for (int ph = 1; ph <= nphase; ++ph) {
        const int nat = job.phase.phase[std::size_t(ph - 1)].Nat;
        for (int i = 0; i < nat && atom < NATS; ++i) {
            ++atom;
            for (int k = 1; k <= NAT_P; ++k)
                if (mark(job.atoms.number[Atom_Tables::Index(atom, k)])) ++r.atom_params[std::size_t(ph - 1)];
        }
    }
    for (int ph = 1; ph <= nphase; ++ph) {
        const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
        const Kvec_Codes& kv = job.codes.Kvec[std::size_t(ph - 1)];
        const int nvk = std::min<int>(pe.Nvk, int(kv.number.size()));
        for (int j = 0; j < nvk; ++j)
            for (int c = 0; c < 3; ++c) mark(kv.number[std::size_t(j)][std::size_t(c)]);
        if (pe.Domain_Set < 1 || pe.Domain_Set > N_DOMAIN_SETS) continue;
        const Mag_Domain_Set& set = job.domains.Set[std::size_t(pe.Domain_Set - 1)];
        for (int d = 0; d < std::min(set.N_Dom, N_DOMAINS); ++d)
            for (const float code : set.Domain[std::size_t(d)].Pop_Number)
                // Held as a real: only a whole number names a parameter.
                if (code >= 1.0f && code <= float(n_params) && code == std::floor(code)) mark((long long)code);
    }
    for (int k = 1; k <= n_params; ++k)
        if (!found[std::size_t(k)]) r.missing.push_back(k);
    return r;
}

}  // namespace Korvel
