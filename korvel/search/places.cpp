// Search parameter places, the starting configuration, moves and the kept
// configurations.
#include "search/places.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "state/atom_tables.hpp"
#include "state/closing_blocks.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

// Phases count from 1; a negative atom count is taken as no atoms.
int Nat_Of(const Job_State& job, int phase) { return std::max(job.phase.phase[std::size_t(phase - 1)].Nat, 0); }

Mag_Domain_Set* Domain_Set_Of(Job_State& job, int phase) { return Phase_Domain_Set(job, phase); }

// Fraction j (1..2m) of a set: j <= m the first of domain j, else the second
// of domain j - m.
struct Fraction {
    // Points into the domain set itself, so writing through it changes the set.
    float* value;
    float number, mult;
};
Fraction Fraction_Of(Mag_Domain_Set& set, int j) {
    // With m = 3, j = 5 gives the second fraction of domain 2.
    const int m = set.N_Dom;
    const int d = j <= m ? j : j - m, f = j <= m ? 0 : 1;
    Mag_Domain& dom = set.Domain[std::size_t(d - 1)];
    return {&dom.Pop[std::size_t(f)], dom.Pop_Number[std::size_t(f)], dom.Pop_Code[std::size_t(f)]};
}
// The fraction that balances the others: the second of the last domain when Chirality is set, else
// the first. The set needs at least one domain, which Phase_Domain_Set ensures.
float& Absorbing(Mag_Domain_Set& set) {
    return set.Domain[std::size_t(set.N_Dom - 1)].Pop[set.Chirality ? 1 : 0];
}

// Every place of the phase in the search order: f(value, number, multiplier).
template <class F> void Each_Place(Job_State& job, int pattern, int phase, int atom_offset, F&& f, bool domains = true) {
    // The order atoms, phase parameters, domain fractions is part of the contract: callers treat
    // the first place that carries a number as its leader and let later ones follow. Changing it
    // would change which value is drawn, stored or loaded.
    Atom_Tables& at = job.atoms;
    const int nat = Nat_Of(job, phase);
    for (int a = atom_offset + 1; a <= atom_offset + nat && a <= NATS; ++a)
        for (int s = 1; s <= NAT_P; ++s) {
            const std::size_t x = Atom_Tables::Index(a, s);
            f(at.value[x], at.number[x], at.code[x]);
        }
    Phase_Params& pp = job.phase_params;
    for (int q = 1; q <= MPAR; ++q) {
        const std::size_t x = Phase_Params::Index(phase, q, pattern);
        f(pp.value[x], pp.number[x], pp.code[x]);
    }
    if (Mag_Domain_Set* set = domains ? Domain_Set_Of(job, phase) : nullptr)
        for (int d = 0; d < set->N_Dom; ++d)
            for (int c = 0; c < 2; ++c) {
                Mag_Domain& dom = set->Domain[std::size_t(d)];
                f(dom.Pop[std::size_t(c)], int(dom.Pop_Number[std::size_t(c)]), dom.Pop_Code[std::size_t(c)]);
            }
}

}  // namespace

// Returns null for a missing or out-of-range set index and for a set without domains, so a
// non-null result has N_Dom >= 1.
Mag_Domain_Set* Phase_Domain_Set(Job_State& job, int phase) {
    const int d = job.phase.phase[std::size_t(phase - 1)].Domain_Set;
    if (d < 1 || d > N_DOMAIN_SETS) return nullptr;
    Mag_Domain_Set& set = job.domains.Set[std::size_t(d - 1)];
    return set.N_Dom >= 1 ? &set : nullptr;
}

std::string Search_Job_Code(const Job_State& job) {
    std::string c = job.shell.CODEFIL[0];
    while (!c.empty() && c.back() == ' ') c.pop_back();
    return c;
}

bool Searched_Number(const Job_State& job, int k) {
    // Numbers of 0 or below are refused before the list is read, so a limit line with number 0
    // cannot claim the places that carry no number.
    if (k <= 0) return false;
    for (const Limit_Line& l : job.closing.limits)
        if (l.Number == k) return true;
    return false;
}

// Both ends are included and count from 1. The sum runs in double and is rounded once at the end.
float Observed_Sum(const Job_State& job, int pattern, int phase, int h_hi, int h_lo) {
    const auto& R = job.work.refl;
    const std::size_t col = std::size_t(pattern - 1);
    const float rmub = job.phase.In_Pattern(phase, pattern).RMub;
    double s = 0.0;
    for (int h = h_hi; h >= h_lo; --h) {
        const float fo = R.FOBS(std::size_t(h - 1), col);
        // Weak reflections are left out: with RMub = 3 and sigma = 2, an observed value of 5 is
        // dropped and 6 counts.
        if (fo > 0.0f && fo >= rmub * R.SIGM(std::size_t(h - 1), col)) s += fo;
    }
    return float(s);
}

void Draw_Configuration(Job_State& job, int pattern, int phase, int atom_offset,
                        LTCX_Simulated_Annealing::SimAnn_Random& random) {
    auto& pa = job.work.param;
    // IANA marks the numbers already drawn in this configuration; marks left from an earlier pass
    // would turn leaders into followers.
    std::fill(pa.IANA.data.begin(), pa.IANA.data.end(), 0);
    // The domain fractions are not drawn.
    Each_Place(job, pattern, phase, atom_offset, [&](float& value, int k, float mult) {
        if (!Searched_Number(job, k) || std::size_t(k - 1) >= pa.IANA.size()) return;
        const std::size_t x = std::size_t(k - 1);
        if (pa.IANA(x) == 0) {
            const float lo = pa.VLIM1(x), hi = pa.VLIM2(x);
            const float v = lo + (hi - lo) * random.Uniform();
            // The shift must be taken before the value is overwritten, since later places with the
            // same number move by it.
            pa.SHF(x) = v - value;
            value = v;
            pa.IANA(x) = 1;
        } else {
            // Keeps tied places in step: a leader drawn from 0.2 to 0.5 with a follower at 0.8 and
            // multiplier -1 moves the follower to 0.5.
            value += mult * pa.SHF(x);
        }
    }, false);
}

int Search_Number(const Job_State& job, int i) { return job.closing.limits[std::size_t(i)].Number; }

void Search_Limits(const Job_State& job, int i, float& lo, float& hi) {
    const Limit_Line& l = job.closing.limits[std::size_t(i)];
    const auto& pa = job.work.param;
    // A number of 0 wraps to a huge index, so both bounds then come from the limit line itself.
    const std::size_t k = std::size_t(l.Number - 1);
    // The run's limits (the set-up turns those of cell parameters into metric ones).
    lo = k < pa.VLIM1.size() ? pa.VLIM1(k) : l.Low;
    hi = k < pa.VLIM2.size() ? pa.VLIM2(k) : l.High;
}

// Builds the index that APPLY_PARAM_SHIFT and Undo_Param_Shift use to reach the places of
// parameter i without a full walk. The count is positive for atom places, negative for phase or
// domain places and 0 when there are none.
void PARAM_PLACES(Job_State& job, Param_Places& pl, int pattern, int phase, int atom_offset, int n) {
    const int nat = Nat_Of(job, phase);
    pl.n = n;
    pl.count.assign(std::size_t(n), 0);
    // First entries, then the overflow region grown as places are found.
    pl.atom.assign(std::size_t(n), 0);
    pl.phase.assign(std::size_t(n), 0);
    pl.domain.assign(std::size_t(n), 0);
    pl.moved.clear();
    // The extra entry closes the last range: the atoms moved by parameter i lie from
    // moved_begin[i] up to, but not including, moved_begin[i + 1].
    pl.moved_begin.assign(std::size_t(n) + 1, 0);
    Mag_Domain_Set* set = Domain_Set_Of(job, phase);
    std::vector<int> found;
    for (int i = 0; i < n; ++i) {
        const int k = Search_Number(job, i);
        pl.moved_begin[std::size_t(i)] = int(pl.moved.size());
        found.clear();
        std::vector<int>* list = nullptr;
        int sign = 1;
        if (k != 0) {
            for (int a = atom_offset + 1; a <= atom_offset + nat && a <= NATS; ++a) {
                bool moves = false;
                // Atom and parameter are packed as 65 a + s and unpacked by division and
                // remainder, so s must stay below 65: a = 3, s = 7 gives 202, and back 3 and 7.
                // The atom enters `moved` once, however many of its parameters match.
                for (int s = 1; s <= NAT_P; ++s)
                    if (job.atoms.number[Atom_Tables::Index(a, s)] == k) found.push_back(65 * a + s), moves = true;
                if (moves) pl.moved.push_back(a - atom_offset - 1);
            }
            // The first kind with a match wins: phase parameters are looked at when no atom
            // carries the number, domain fractions when neither does.
            if (!found.empty()) {
                list = &pl.atom;
            } else {
                for (int q = 1; q <= MPAR; ++q)
                    if (job.phase_params.number[Phase_Params::Index(phase, q, pattern)] == k) found.push_back(q);
                if (!found.empty()) {
                    list = &pl.phase, sign = -1;
                } else if (set) {
                    for (int j = 1; j <= 2 * set->N_Dom; ++j)
                        if (int(Fraction_Of(*set, j).number) == k) found.push_back(j);
                    if (!found.empty()) list = &pl.domain, sign = -1;
                }
            }
        }
        if (list == nullptr) continue;
        pl.count[std::size_t(i)] = sign * int(found.size());
        (*list)[std::size_t(i)] = found[0];
        // The overflow position is common to the three lists.
        for (std::size_t f = 1; f < found.size(); ++f) {
            // The three lists grow together, so one cursor fits them all. With n = 2 and three
            // atom places for parameter 0, the second and third go to atom[2] and atom[3], and the
            // other lists hold zeros there.
            for (std::vector<int>* l : {&pl.atom, &pl.phase, &pl.domain}) l->push_back(0);
            list->back() = found[f];
        }
    }
    pl.moved_begin[std::size_t(n)] = int(pl.moved.size());
}

// Sets the leading place to v and moves the others by their multiplier times the same change.
// Unlike a draw, it reaches the domain fractions as well.
void Set_Number_Value(Job_State& job, int pattern, int phase, int atom_offset, int k, float v) {
    if (k == 0) return;
    auto& pa = job.work.param;
    bool first = true;
    float delta = 0.0f;
    Each_Place(job, pattern, phase, atom_offset, [&](float& value, int number, float mult) {
        if (number != k) return;
        if (first) {
            // DERIV keeps the value the leading place had before the change.
            if (std::size_t(k - 1) < pa.DERIV.size()) pa.DERIV(std::size_t(k - 1)) = value;
            delta = v - value;
            value = v;
            if (std::size_t(k - 1) < pa.SHF.size()) pa.SHF(std::size_t(k - 1)) = delta, pa.IANA(std::size_t(k - 1)) = 1;
            first = false;
        } else {
            value += mult * delta;
        }
    });
}

float First_Place_Value(const Job_State& job, int pattern, int phase, int atom_offset, int k, bool& found) {
    found = false;
    float v = 0.0f;
    if (k == 0) return v;
    // The walk needs a mutable job, but this visitor just reads, which is what makes the
    // const_cast above acceptable.
    Each_Place(const_cast<Job_State&>(job), pattern, phase, atom_offset, [&](float& value, int number, float) {
        if (!found && number == k) v = value, found = true;
    });
    return v;
}

// Fills xc with one value per limit line. With init_conf 1 these are the current values and the
// tables stay untouched; otherwise new values are drawn and written into the places. The order of
// the draws, flagged fractions first, decides which configuration a given seed yields.
void Start_Configuration(Job_State& job, int pattern, int phase, int atom_offset, int n, int init_conf,
                         LTCX_Simulated_Annealing::SimAnn_Random& random, std::vector<float>& xc) {
    xc.assign(std::size_t(n), 0.0f);
    auto limits = [&](int i, float& lo, float& w) {
        float hi = 0.0f;
        Search_Limits(job, i, lo, hi);
        w = hi - lo;
    };
    auto flagged = [&](int i) { return job.closing.limits[std::size_t(i)].Negative_Step; };
    if (init_conf == 1) {
        // A parameter without a place starts at its lower limit (only the
        // listings show it).
        for (int i = 0; i < n; ++i) {
            bool found = false;
            const float v = First_Place_Value(job, pattern, phase, atom_offset, Search_Number(job, i), found);
            float lo = 0.0f, w = 0.0f;
            limits(i, lo, w);
            xc[std::size_t(i)] = found ? v : lo;
        }
        return;
    }
    Mag_Domain_Set* set = Domain_Set_Of(job, phase);
    // Flagged parameters keep their current value unless drawn as fractions.
    for (int i = 0; i < n; ++i)
        if (flagged(i)) {
            bool found = false;
            // Without a place the value is 0, since `found` is not consulted here.
            xc[std::size_t(i)] = First_Place_Value(job, pattern, phase, atom_offset, Search_Number(job, i), found);
        }
    if (set) {
        std::vector<int> q;
        std::vector<float> v;
        float lo = 0.0f, w = 0.0f;
        for (int i = 0; i < n; ++i)
            if (flagged(i)) {
                limits(i, lo, w);
                q.push_back(i), v.push_back(lo + random.Uniform() * w);
            }
        // Without a flagged parameter the set stays as read.
        if (!q.empty()) {
            // One more draw, within the limits of the last flagged parameter, stands for the
            // absorbing fraction. Draws of 0.2, 0.6 and 0.8 sum to 1.6 and become 0.125, 0.375 and
            // 0.5.
            v.push_back(lo + random.Uniform() * w);
            double sum = 0.0;
            for (float x : v) sum += x;
            if (sum > 0.0)
                for (float& x : v) x = float(x / sum);
            // v[j] belongs to q[j]; the surplus last entry of v goes to the absorbing fraction
            // after the loop.
            for (std::size_t j = 0; j < q.size(); ++j) {
                const int k = Search_Number(job, q[j]);
                for (int d = 0; d < set->N_Dom; ++d)
                    for (int c = 0; c < 2; ++c)
                        if (int(set->Domain[std::size_t(d)].Pop_Number[std::size_t(c)]) == k)
                            set->Domain[std::size_t(d)].Pop[std::size_t(c)] = v[j], xc[std::size_t(q[j])] = v[j];
            }
            Absorbing(*set) = v.back();
        }
    }
    for (int i = 0; i < n; ++i)
        if (!flagged(i)) {
            float lo = 0.0f, w = 0.0f;
            limits(i, lo, w);
            xc[std::size_t(i)] = lo + random.Uniform() * w;
        }
    // Tied places follow here through their multipliers. A number found just among the fractions
    // already holds its value from above, so its shift is zero.
    for (int i = 0; i < n; ++i) Set_Number_Value(job, pattern, phase, atom_offset, Search_Number(job, i), xc[std::size_t(i)]);
}

// Moves the places of parameter i by shift times their multipliers. `overflow` is a running cursor
// into the shared overflow region: it starts at n, and the parameters must be visited in ascending
// order for it to match the lists.
bool APPLY_PARAM_SHIFT(Job_State& job, int pattern, int phase, int i, int& overflow, Param_Places& pl,
                       float& shift, bool& halved) {
    halved = false;
    const int c = pl.count[std::size_t(i)], further = std::max(std::abs(c) - 1, 0);
    const int P = overflow;
    // Advanced before any return, so the cursor stays right for the next parameter even when this
    // move is refused. A count of 3 reads positions P and P + 1 and adds 2.
    overflow = P + further;
    pl.saved.clear();
    if (c == 0) return true;
    auto place = [&](const std::vector<int>& list, int e) { return e == 0 ? list[std::size_t(i)] : list[std::size_t(P + e - 1)]; };
    // Real places are at least 1, so the list with a non-zero entry at i tells the kind of
    // parameter.
    if (pl.atom[std::size_t(i)] != 0) {
        for (int e = 0; e <= further; ++e) {
            const int code = place(pl.atom, e), a = code / 65, s = code % 65;
            const std::size_t x = Atom_Tables::Index(a, s);
            pl.saved.push_back(job.atoms.value[x]);
            job.atoms.value[x] += shift * job.atoms.code[x];
        }
    } else if (pl.phase[std::size_t(i)] != 0) {
        for (int e = 0; e <= further; ++e) {
            const std::size_t x = Phase_Params::Index(phase, place(pl.phase, e), pattern);
            pl.saved.push_back(job.phase_params.value[x]);
            job.phase_params.value[x] += shift * job.phase_params.code[x];
        }
    } else if (pl.domain[std::size_t(i)] != 0) {
        Mag_Domain_Set* set = Domain_Set_Of(job, phase);
        if (set == nullptr) return true;
        // Only the first place moves; the absorbing fraction takes the change.
        Fraction f = Fraction_Of(*set, pl.domain[std::size_t(i)]);
        float& fa = Absorbing(*set);
        float delta = shift * f.mult;
        int halvings = 0;
        // Halves the shift until the absorbing fraction stays within 0..1: with fa = 0.3,
        // multiplier 1 and shift 0.8 it tries 0.8, 0.4 and 0.2, and ends at fa = 0.1. The caller
        // gets the reduced shift back.
        while (fa - delta < 0.0f || fa - delta > 1.0f) {
            // Giving up leaves both fractions as they were and `saved` empty, so an undo does
            // nothing.
            if (++halvings > Max_Domain_Halvings) {
                shift = 0.0f;
                halved = true;
                return false;
            }
            shift *= 0.5f;
            delta = shift * f.mult;
            halved = true;
        }
        // The absorbing fraction goes first; Undo_Param_Shift relies on this order.
        pl.saved = {fa, *f.value};
        fa -= delta;
        *f.value += delta;
    }
    return true;
}

// Writes back the saved values instead of subtracting the shift, so no rounding error builds up.
// `position` is the overflow cursor as it stood before the matching APPLY_PARAM_SHIFT, and `saved`
// must still be from that call.
void Undo_Param_Shift(Job_State& job, int pattern, int phase, int i, int position, const Param_Places& pl) {
    const int c = pl.count[std::size_t(i)], further = std::max(std::abs(c) - 1, 0);
    if (c == 0 || pl.saved.empty()) return;
    auto place = [&](const std::vector<int>& list, int e) {
        return e == 0 ? list[std::size_t(i)] : list[std::size_t(position + e - 1)];
    };
    if (pl.atom[std::size_t(i)] != 0) {
        for (int e = 0; e <= further && std::size_t(e) < pl.saved.size(); ++e) {
            const int code = place(pl.atom, e);
            job.atoms.value[Atom_Tables::Index(code / 65, code % 65)] = pl.saved[std::size_t(e)];
        }
    } else if (pl.phase[std::size_t(i)] != 0) {
        for (int e = 0; e <= further && std::size_t(e) < pl.saved.size(); ++e)
            job.phase_params.value[Phase_Params::Index(phase, place(pl.phase, e), pattern)] = pl.saved[std::size_t(e)];
    } else if (pl.domain[std::size_t(i)] != 0 && pl.saved.size() == 2) {
        if (Mag_Domain_Set* set = Domain_Set_Of(job, phase)) {
            Absorbing(*set) = pl.saved[0];
            *Fraction_Of(*set, pl.domain[std::size_t(i)]).value = pl.saved[1];
        }
    }
}

// With bcond 0 the value is clamped to lo..hi, otherwise it wraps into lo <= x < hi. For limits 0
// and 1, 1.25 becomes 1 or 0.25, and -0.25 becomes 0 or 0.75.
float Bounded_Trial(float x, float lo, float hi, int bcond) {
    if (bcond == 0) return std::min(std::max(x, lo), hi);
    const float w = hi - lo;
    if (!(w > 0.0f)) return lo;
    if (x < lo || x >= hi) {
        x -= w * std::floor((x - lo) / w);
        // Rounding in the line above can land on or just outside a limit; these two steps restore
        // the half-open range.
        if (x >= hi) x -= w;
        if (x < lo) x = lo;
    }
    return x;
}

// Saves the values now in the tables as column `rank` of SOLUC, with the cost in RF2_LIST. The
// ranks from there on move down by one and the last is lost; a rank outside 1..nsolu changes
// nothing.
void STORE_CONFIG(Job_State& job, int pattern, int rank, int phase, int atom_offset, int nsolu, float cost) {
    auto& pa = job.work.param;
    auto& S = job.work.lsq.SOLUC;
    auto& list = job.closing.RF2_LIST;
    const std::size_t npar = S.extent[0];
    nsolu = std::clamp(nsolu, 1, NSOL);
    if (rank < 1 || rank > nsolu) return;
    std::fill(pa.IANA.data.begin(), pa.IANA.data.end(), 0);
    // Runs from the bottom up so that each column is copied before it is overwritten: with three
    // ranks and rank 1, 2 goes to 3, then 1 to 2.
    for (int q = nsolu; q > rank; --q) {
        list[std::size_t(q - 1)] = list[std::size_t(q - 2)];
        for (std::size_t k = 0; k < npar; ++k) S(k, std::size_t(q - 1)) = S(k, std::size_t(q - 2));
    }
    list[std::size_t(rank - 1)] = cost;
    Each_Place(job, pattern, phase, atom_offset, [&](float& value, int k, float) {
        if (!Searched_Number(job, k) || std::size_t(k - 1) >= npar || pa.IANA(std::size_t(k - 1)) != 0) return;
        // One value per number is enough, that of the leading place; LOAD_BEST_CONFIG moves the
        // tied places along.
        S(std::size_t(k - 1), std::size_t(rank - 1)) = value;
        pa.IANA(std::size_t(k - 1)) = 1;
    });
}

// Puts the configuration of the given rank, counted from 1, back into the tables. Tied places are
// moved relative to their present values, so they must still be in step with their leader when
// this is called.
void LOAD_BEST_CONFIG(Job_State& job, int pattern, int phase, int atom_offset, int rank) {
    auto& pa = job.work.param;
    const auto& S = job.work.lsq.SOLUC;
    const std::size_t npar = S.extent[0];
    std::fill(pa.IANA.data.begin(), pa.IANA.data.end(), 0);
    Each_Place(job, pattern, phase, atom_offset, [&](float& value, int k, float mult) {
        if (!Searched_Number(job, k) || std::size_t(k - 1) >= npar) return;
        const std::size_t x = std::size_t(k - 1);
        if (pa.IANA(x) == 0) {
            // Taken before the value is replaced, because the followers below need the change and
            // not the new value.
            pa.SHF(x) = S(x, std::size_t(rank - 1)) - value;
            value = S(x, std::size_t(rank - 1));
            pa.IANA(x) = 1;
        } else {
            value += mult * pa.SHF(x);
        }
    });
}

}  // namespace Korvel
