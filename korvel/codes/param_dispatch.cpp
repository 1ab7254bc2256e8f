// PARAM_NAME: which quantity names each refined parameter, and the list of
// every name a job could refine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "codes/param_names.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

// Finds which quantity each parameter number stands for and turns it into a name. Refined_Number
// reads the number of one slot, Claims walks the job's tables once and keeps an owner for each
// number, and Name_Of passes that owner's indices to the naming routine of its kind. PARAM_NAME
// runs these steps for the numbers 1 to n and stores the names in the job. ALL_PARAM_NAMES works
// apart from the claims: it lists names slot by slot, whether or not a slot is refined.
int Refined_Number(const Job_State& job, float code, float number) {
    // Until the split the number sits in the packed code: 121.0 or -121.0 gives 12.1, cut to 12.
    const float q = job.codes.Codes_Split ? number : std::fabs(code) / 10.0f;
    // Cut toward zero; NaN and values beyond any parameter number give 0.
    if (!(q >= 1.0f && q < 2.0e9f)) return 0;
    return int(q);
}

namespace {

enum class Owner_Kind : std::uint8_t { none, atom, kvec, domain, phase, global };

// The first quantity refined under a number: its category and indices.
struct Owner {
    // The meaning of the indices depends on the kind. Atom: atom, slot, phase. Kvec: phase,
    // vector, component. Domain: phase, population, domain. Phase: phase, slot, pattern. Global:
    // slot, pattern. Name_Of relies on this order.
    Owner_Kind kind = Owner_Kind::none;
    std::int32_t a = 0, b = 0, c = 0, d = 0;
};

// One pass over the tables in the naming order; each number is claimed by
// the first quantity refined under it with a positive multiplier (the one
// whose value the parameter's value is), and the pass ends once all are. A
// number refined only with negative multipliers is named after the first
// of them.
class Claims {
  public:
    // One element more than n lets a parameter number index directly; element 0 stays idle.
    Claims(const Job_State& job, int n) : job(job), n(n), owner(std::size_t(n) + 1), fallback(std::size_t(n) + 1) {}

    // Has to run before Of. Done is tested only between phases and between patterns; the slots
    // visited in the meantime change nothing, as a number that has an owner is skipped.
    void Walk() {
        const int nph = Job_Phase_Count(job), npatt = Job_Pattern_Count(job);
        int first_atom = 0;
        for (int ph = 1; ph <= nph && !Done(); ++ph) {
            const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
            // Keeps the running atom index within NATS and takes a negative Nat as 0.
            const int nat = std::clamp(pe.Nat, 0, NATS - first_atom);
            for (int i = first_atom + 1; i <= first_atom + nat; ++i)
                for (int s = 1; s <= NAT_P; ++s) {
                    const std::size_t k = Atom_Tables::Index(i, s);
                    Claim(job.atoms.code[k], float(job.atoms.number[k]), {Owner_Kind::atom, i, s, ph, 0});
                }
            first_atom += nat;
            const Kvec_Codes& kv = job.codes.Kvec[std::size_t(ph - 1)];
            // Codes and numbers are separate containers, so the shorter one bounds the loop.
            const int nvk = std::min<int>(pe.Nvk, int(std::min(kv.code.size(), kv.number.size())));
            for (int v = 1; v <= nvk; ++v)
                for (int c = 1; c <= 3; ++c)
                    Claim(kv.code[std::size_t(v - 1)][std::size_t(c - 1)],
                          float(kv.number[std::size_t(v - 1)][std::size_t(c - 1)]),
                          {Owner_Kind::kvec, ph, v, c, 0});
            // Domain_Set counts from 1; a value outside the range means the phase has no
            // populations to visit.
            if (pe.Domain_Set >= 1 && pe.Domain_Set <= N_DOMAIN_SETS) {
                const Mag_Domain_Set& set = job.domains.Set[std::size_t(pe.Domain_Set - 1)];
                for (int d = 1; d <= std::clamp(set.N_Dom, 0, N_DOMAINS); ++d)
                    for (int k = 1; k <= 2; ++k) {
                        const Mag_Domain& dom = set.Domain[std::size_t(d - 1)];
                        Claim(dom.Pop_Code[std::size_t(k - 1)], dom.Pop_Number[std::size_t(k - 1)],
                              {Owner_Kind::domain, ph, k, d, 0});
                    }
            }
        }
        for (int pat = 1; pat <= npatt && !Done(); ++pat) {
            // Comes before the globals of the same pattern, so a phase slot wins a number that
            // both use.
            Claim_Phase_Slots(nph, pat);
            for (int s = 1; s <= NGL; ++s) {
                const std::size_t k = Pattern_Globals::Index(s, pat);
                Claim(job.globals.code[k], float(job.globals.number[k]), {Owner_Kind::global, s, pat, 0, 0});
            }
        }
        // Fallbacks come in only after the whole walk, because a later positive multiplier takes
        // precedence over an earlier negative one.
        for (int p = 1; p <= n; ++p)
            if (owner[std::size_t(p)].kind == Owner_Kind::none) owner[std::size_t(p)] = fallback[std::size_t(p)];
    }

    const Owner& Of(int p) const { return owner[std::size_t(p)]; }

  private:
    // The phase slots of one pattern in storage order (phase fastest); the
    // claim goes to the first in naming order (phase, then slot), the
    // smallest rank (ph - 1) * MPAR + (s - 1).
    void Claim_Phase_Slots(int nph, int pat) {
        // Allocated on the first pattern and kept: entries are -1 between calls, since the loop at
        // the end resets just those it touched.
        if (rank.empty()) rank.assign(std::size_t(n) + 1, -1);
        touched.clear();
        const bool split = job.codes.Codes_Split;
        const std::int32_t* number =
            job.phase_params.number.data() + Phase_Params::Index(1, Phase_Slot::Scale, pat);
        const float* code = job.phase_params.code.data() + Phase_Params::Index(1, Phase_Slot::Scale, pat);
        for (int s = 1; s <= MPAR; ++s) {
            const std::size_t k0 = std::size_t(NPHT) * std::size_t(s - 1);
            for (int ph = 1; ph <= nph; ++ph) {
                const std::size_t k = k0 + std::size_t(ph - 1);
                const int p = split ? number[k] : Refined_Number(job, code[k], 0.0f);
                // Skips fixed slots, numbers beyond n, and numbers already owned by an atom,
                // vector, domain or earlier pattern.
                if (p < 1 || p > n || owner[std::size_t(p)].kind != Owner_Kind::none) continue;
                if (code[k] < 0.0f) {
                    Hold_Back(p, {Owner_Kind::phase, ph, s, pat, 0});
                    continue;
                }
                // Storage order meets phase 2 slot 1 before phase 1 slot 5, but their ranks are
                // MPAR and 4, so phase 1 gets the number.
                const int r = (ph - 1) * MPAR + (s - 1);
                int& best = rank[std::size_t(p)];
                if (best < 0) touched.push_back(p);
                if (best < 0 || r < best) best = r;
            }
        }
        // Owners are set only after all slots are seen, as a smaller rank can still turn up late.
        // The division and remainder by MPAR turn the rank back into phase and slot.
        for (int p : touched) {
            const int r = rank[std::size_t(p)];
            owner[std::size_t(p)] = {Owner_Kind::phase, r / MPAR + 1, r % MPAR + 1, pat, 0};
            rank[std::size_t(p)] = -1;
            ++claimed;
        }
    }

    // Counts positive claims alone, so a number with only negative multipliers, or unused, keeps
    // the walk going to the end.
    bool Done() const { return claimed == n; }
    void Claim(float code, float number, const Owner& who) {
        const int p = Refined_Number(job, code, number);
        if (p < 1 || p > n || owner[std::size_t(p)].kind != Owner_Kind::none) return;
        // A negative multiplier does not count as a claim, which leaves the number open for a
        // positive one further on.
        if (code < 0.0f) return Hold_Back(p, who);
        owner[std::size_t(p)] = who;
        ++claimed;
    }
    // The name of a number while no positive multiplier has claimed it.
    void Hold_Back(int p, const Owner& who) {
        if (fallback[std::size_t(p)].kind == Owner_Kind::none) fallback[std::size_t(p)] = who;
    }

    // Held by reference, so the job has to outlive the object.
    const Job_State& job;
    int n, claimed = 0;
    std::vector<Owner> owner, fallback;
    std::vector<int> rank, touched;  // the pattern being walked
};

std::string Name_Of(const Job_State& job, const Owner& o, std::size_t length) {
    switch (o.kind) {
        case Owner_Kind::atom:
            return ATOM_PARAM_NAME(job, o.a, o.b, o.c, length);
        case Owner_Kind::kvec:
            return KVEC_PARAM_NAME(o.a, o.b, o.c, length);
        case Owner_Kind::domain:
            return MAGDOM_PARAM_NAME(o.a, o.b, o.c, length);
        case Owner_Kind::phase:
            return PHASE_PARAM_NAME(job, o.a, o.b, o.c, length);
        case Owner_Kind::global:
            return GLOBAL_PARAM_NAME(job, o.a, o.b, length);
        case Owner_Kind::none:
            break;
    }
    return "";
}

}  // namespace

// A number that no slot uses keeps the text already in NAMPAR, and numbers beyond the size of
// NAMPAR get no name. Entry p - 1 belongs to parameter p.
void PARAM_NAME(Job_State& job, int n) {
    if (n <= 0) return;
    Claims claims(job, n);
    claims.Walk();
    auto& names = job.work.param.NAMPAR;
    for (int p = 1; p <= n && std::size_t(p - 1) < names.size(); ++p)
        if (claims.Of(p).kind != Owner_Kind::none)
            names(std::size_t(p - 1)) = Name_Of(job, claims.Of(p), Param_Name_Length);
}

// Works in two passes: an estimate of the size first, then the filling. count is the number of
// names written; the list can be longer, with empty strings after them.
void ALL_PARAM_NAMES(const Job_State& job, int& count, std::vector<std::string>& list) {
    count = 0;
    list.clear();
    const int nph = Job_Phase_Count(job), npatt = Job_Pattern_Count(job);
    const bool profile = job.kvc.Cry <= 0;
    auto background_names = [&](int pat) {
        // Nba 0 gives 13 + 6 = 19 names, Nba 5 gives 18, and Nba 1 or a negative value just the
        // 13.
        const int nba = job.patt.pattern[std::size_t(pat - 1)].Nba;
        return 13 + (nba == 0 ? 6 : nba >= 2 ? nba : 0);
    };
    long long size = 0;
    // 32 is the largest slot count an atom gets below, so atoms of smaller kinds leave spare room.
    for (int ph = 1; ph <= NPHT; ++ph) size += 32LL * std::max(0, job.phase.phase[std::size_t(ph - 1)].Nat);
    for (int ph = 1; ph <= nph; ++ph) size += Amplitude_Count(job, ph);
    if (profile) {
        for (int pat = 1; pat <= npatt; ++pat) size += background_names(pat);
        size += 1LL * MPAR * nph * npatt;
        for (int ph = 1; ph <= nph; ++ph) {
            const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
            size += 3LL * (pe.Nvk_Sign == "Y" ? pe.Nvk / 2 : pe.Nvk);
        }
    } else {
        size += 20LL * nph;
    }
    if (size <= 0) return;
    try {
        list.assign(std::size_t(size), std::string());
    } catch (const std::bad_alloc&) {
        list.clear();  // no list: count stays 0
        return;
    }
    const auto full = [&] { return count >= size; };
    // Names past the estimated size are dropped, so the list never grows while it is filled.
    const auto add = [&](std::string name) {
        if (!full()) list[std::size_t(count++)] = std::move(name);
    };
    const std::size_t len = Param_Name_List_Length;

    if (profile)
        for (int pat = 1; pat <= npatt && !full(); ++pat)
            for (int s = 1; s <= background_names(pat) && !full(); ++s)
                add(GLOBAL_PARAM_NAME(job, s, pat, len));

    int atom = 0, slots = 0;
    for (int ph = 1; ph <= nph && !full(); ++ph) {
        const Phase_Entry& pe = job.phase.phase[std::size_t(ph - 1)];
        // The sign of Jbt does not matter here; such a phase lists 15 slots instead of 5 for its
        // atoms of kind 0.
        const bool rigid = std::abs(job.stfac.phase[std::size_t(ph - 1)].Jbt) == 4;
        for (int j = 1; j <= pe.Nat && atom < NATS && !full(); ++j) {
            ++atom;
            // The slots an atom's further lines carry; an unknown kind keeps
            // the count of the atom before.
            switch (job.atoms.N_t[std::size_t(atom - 1)]) {
                case 0:
                    slots = rigid ? 15 : 5;
                    break;
                case 1:
                    slots = 12;
                    break;
                case 2:
                case 3:
                    slots = 18;
                    break;
                case 4:
                case 5:
                    slots = 32;
                    break;
                default:
                    break;
            }
            for (int s = 1; s <= slots && !full(); ++s) add(ATOM_PARAM_NAME(job, atom, s, ph, len));
        }
        if (profile)
            for (int v = 1; v <= pe.Nvk && !full(); ++v)
                for (int c = 1; c <= 3 && !full(); ++c) add(KVEC_PARAM_NAME(ph, v, c, len));
    }
    if (profile) {
        for (int pat = 1; pat <= npatt && !full(); ++pat)
            for (int ph = 1; ph <= nph && !full(); ++ph)
                for (int s = 1; s <= MPAR && !full(); ++s) add(PHASE_PARAM_NAME(job, ph, s, pat, len));
    } else {
        // Without a profile there is just pattern 1 and the first 19 slots of each phase, within
        // the 20 reserved above.
        for (int ph = 1; ph <= nph && !full(); ++ph)
            for (int s = 1; s <= 19 && !full(); ++s) add(PHASE_PARAM_NAME(job, ph, s, 1, len));
    }
}

}  // namespace Korvel
