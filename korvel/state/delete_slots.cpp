// Deleting a pattern or a phase: every table of the registry closes the gap.
#include <algorithm>
#include <string>

#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/pattern_slots.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/slot_tables.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

struct Extent {
    std::size_t first, inner, slots, outer;
    std::size_t At(std::size_t i, std::size_t s, std::size_t o) const { return first + i + inner * (s + slots * o); }
};

template <class T>
bool Extent_Of(const T& table, Slot_Axis ax, Extent& x) {
    const std::size_t size = table.size();
    if (ax.inner == 0 || size <= ax.first) return false;
    x.first = ax.first, x.inner = ax.inner;
    x.slots = ax.count ? ax.count : (size - ax.first) / ax.inner;
    if (x.slots == 0) return false;
    x.outer = (size - ax.first) / (ax.inner * x.slots);
    return true;
}

// Slots removed .. count - 2 take the slots after them (0-based); slots from
// `count` on are left alone. Lowest slot first: each source is read before
// it is written.
struct Slot_Mover {
    std::size_t removed, count;
    template <class T>
    void operator()(const char*, Slot_Axis ax, Compare_As, T& table) const {
        Extent x{};
        if (!Extent_Of(table, ax, x)) return;
        const std::size_t in_use = std::min(count, x.slots);
        for (std::size_t o = 0; o < x.outer; ++o)
            for (std::size_t s = removed; s + 1 < in_use; ++s)
                for (std::size_t i = 0; i < x.inner; ++i) table[x.At(i, s, o)] = table[x.At(i, s + 1, o)];
    }
};

// Atom slots from `to` on take `count` slots (all by default) from `from`
// on (0-based, from > to).
struct Atom_Mover {
    std::size_t to, from, count = std::size_t(-1);
    template <class T>
    void operator()(const char*, Slot_Axis ax, Compare_As, T& table) const {
        Extent x{};
        if (!Extent_Of(table, ax, x)) return;
        for (std::size_t o = 0; o < x.outer; ++o)
            for (std::size_t k = 0; k < count && from + k < x.slots; ++k)
                for (std::size_t i = 0; i < x.inner; ++i) table[x.At(i, to + k, o)] = table[x.At(i, from + k, o)];
    }
};

// Atom slots from `to` on take those from `from` on (0-based, from < to),
// the highest first, so each source is read before it is written.
struct Atom_Raiser {
    std::size_t from, to, count;
    template <class T>
    void operator()(const char*, Slot_Axis ax, Compare_As, T& table) const {
        Extent x{};
        if (!Extent_Of(table, ax, x)) return;
        for (std::size_t o = 0; o < x.outer; ++o)
            for (std::size_t k = count; k-- > 0;)
                if (to + k < x.slots)
                    for (std::size_t i = 0; i < x.inner; ++i) table[x.At(i, to + k, o)] = table[x.At(i, from + k, o)];
    }
};

// Atom slots first .. last - 1 (0-based) back to their values before reading.
struct Atom_Clearer {
    std::size_t first, last;
    template <class T>
    void operator()(const char*, Slot_Axis ax, Compare_As, T& table) const {
        Extent x{};
        if (!Extent_Of(table, ax, x)) return;
        for (std::size_t o = 0; o < x.outer; ++o)
            for (std::size_t s = first; s < last && s < x.slots; ++s)
                for (std::size_t i = 0; i < x.inner; ++i) table[x.At(i, s, o)] = typename T::value_type{};
    }
};

}  // namespace

Slot_Status RESIZE_PHASE_ATOMS(Job_State& job, int p, int n) {
    const int nph = std::min(job.kvc.Nph, NPHT);
    if (p < 1 || p > nph || n < 0) return Slot_Status::refused;
    std::size_t before = 0, total = 0;
    for (int q = 1; q <= nph; ++q) {
        const std::size_t nat = std::size_t(std::max(job.phase.phase[std::size_t(q - 1)].Nat, 0));
        if (q < p) before += nat;
        total += nat;
    }
    const std::size_t old_n = std::size_t(std::max(job.phase.phase[std::size_t(p - 1)].Nat, 0));
    const std::size_t new_n = std::size_t(n);
    if (total - old_n + new_n > std::size_t(NATS)) return Slot_Status::refused;
    const std::size_t old_end = before + old_n, new_end = before + new_n, later = total - old_end;
    if (new_n > old_n) {
        Visit_Atom_Tables(Atom_Raiser{old_end, new_end, later}, job);
        Visit_Atom_Tables(Atom_Clearer{old_end, new_end}, job);
    } else if (new_n < old_n) {
        Visit_Atom_Tables(Atom_Mover{new_end, old_end, later}, job);
        Visit_Atom_Tables(Atom_Clearer{new_end + later, total}, job);
    }
    job.phase.phase[std::size_t(p - 1)].Nat = n;
    return Slot_Status::done;
}

Slot_Status DELETE_PATTERN(Job_State& job, int n) {
    const int count = job.dims.NumPATT;
    // The work arrays first: they are the part that can be refused or fail.
    const Slot_Status status = DECREASE_PATTERNS(job, n);
    if (status != Slot_Status::done) return status;
    Visit_Pattern_Tables(Slot_Mover{std::size_t(n - 1), std::size_t(std::min(count, job.npatt))}, job);
    return Slot_Status::done;
}

Slot_Status DELETE_PHASE(Job_State& job, int p) {
    const int nph = std::min(job.kvc.Nph, NPHT);
    if (nph <= 0) {
        WRITE_MESSAGE(job, " => Error deleting Phase. None phase is defined at the moment!");
        return Slot_Status::refused;
    }
    if (p < 1 || p > nph) {
        WRITE_MESSAGE(job, " => Error deleting Phase. There is no Phase " + std::to_string(p));
        return Slot_Status::refused;
    }
    // The atom layout before anything moves.
    std::size_t before = 0;
    for (int q = 1; q < p; ++q) before += std::size_t(std::max(job.phase.phase[std::size_t(q - 1)].Nat, 0));
    const std::size_t end = std::min<std::size_t>(before + std::size_t(std::max(job.phase.phase[std::size_t(p - 1)].Nat, 0)), NATS);
    Visit_Phase_Tables(Slot_Mover{std::size_t(p - 1), std::size_t(nph)}, job);
    if (end > before) Visit_Atom_Tables(Atom_Mover{before, end}, job);
    return Slot_Status::done;
}

}  // namespace Korvel
