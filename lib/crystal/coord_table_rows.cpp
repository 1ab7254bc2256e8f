#include "crystal/coord_table_rows.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace LTCX_Distances_Angles::Detail {

namespace {

// Beyond this many neighbours of one atom a search is hopeless anyway.
constexpr long long Max_Slots = 1 << 20;

template <class F>
void For_Each_Array(Coord_Tables_Type& ct, F&& f) {
    f(ct.Neighbour_Atom);
    f(ct.Neighbour_Op);
    f(ct.Neighbour_Dist);
    f(ct.Neighbour_Sigma);
    f(ct.Neighbour_Trans);
}

template <class T>
void Zero(std::vector<T>& v, std::size_t from, std::size_t to) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (to > from) std::memset(static_cast<void*>(v.data() + from), 0, (to - from) * sizeof(T));
}

// v grown to n elements with 0, copied from a block of zeros: faster than
// making the elements one by one (which resize does for the translations).
template <class T>
void Grow_To(std::vector<T>& v, std::size_t n) {
    static constexpr std::array<T, 512> zeros{};
    while (v.size() < n) v.insert(v.end(), zeros.begin(), zeros.begin() + std::ptrdiff_t(std::min(n - v.size(), zeros.size())));
}

// The first `rows` rows of v from `from` slots an atom to `to`, in place;
// v holds rows * to slots after, every new slot 0.
template <class T>
void Restride(std::vector<T>& v, std::size_t rows, std::size_t from, std::size_t to) {
    if (to > from) {
        v.resize(rows * from);
        v.resize(rows * to);
        // From the last row down: no row lands on one not yet moved.
        for (std::size_t r = rows; r-- > 0;) {
            if (r > 0) std::memmove(static_cast<void*>(v.data() + r * to), v.data() + r * from, from * sizeof(T));
            Zero(v, r * to + from, (r + 1) * to);
        }
    } else if (to < from) {
        for (std::size_t r = 1; r < rows; ++r)
            std::memmove(static_cast<void*>(v.data() + r * to), v.data() + r * from, to * sizeof(T));
        v.resize(rows * to);
    }
}

void Restride_All(Coord_Tables_Type& ct, std::size_t rows, int from, int to) {
    For_Each_Array(ct, [&](auto& v) { Restride(v, rows, std::size_t(from), std::size_t(to)); });
    ct.Max_Coord = to;
}

// Slots for a row of `needed` neighbours when `stride` are too few: some
// room besides, so that a slowly rising count does not move the rows often.
int Wider(int stride, int needed) {
    const long long s = std::max<long long>(needed + needed / 4 + 2, stride + stride / 2);
    return int(std::min<long long>(s, std::max<long long>(needed, Max_Slots)));
}

void Put(Coord_Tables_Type& ct, std::size_t base, std::span<const Neighbour_Slot> row) {
    for (std::size_t s = 0; s < row.size(); ++s) {
        const Neighbour_Slot& n = row[s];
        ct.Neighbour_Atom[base + s] = n.atom;
        ct.Neighbour_Op[base + s] = n.op;
        ct.Neighbour_Dist[base + s] = n.dist;
        ct.Neighbour_Sigma[base + s] = n.sigma;
        ct.Neighbour_Trans[base + s] = n.trans;
    }
}

void Clear_Slots(Coord_Tables_Type& ct, std::size_t from, std::size_t to) {
    For_Each_Array(ct, [&](auto& v) { Zero(v, from, to); });
}

}  // namespace

int Max_Neighbours(int n_atoms, int n_ops, float dist_max) {
    const long long by_ops = (long long)std::max(n_atoms, 0) * std::max(n_ops, 0);
    const double r = std::max(0.0, double(dist_max) / 0.4);
    const double cube = r * r * r;
    const long long by_volume = cube >= double(Max_Slots) ? Max_Slots : (long long)(cube);
    return int(std::min(std::max(by_ops, by_volume), Max_Slots));
}

Row_Writer::Row_Writer(int n_atoms, int expected) : n_(std::max(n_atoms, 0)) {
    auto& ct = Coord_Tables;
    const std::size_t n = std::size_t(n_), slots = n * std::size_t(std::max(ct.Max_Coord, 0));
    // Tables of as many atoms whose written slots are known: their rows are
    // overwritten where they stand and only the slots in front cleared.
    in_place_ = ct.Num_Atoms == n_ && ct.Max_Coord >= 0 && ct.Slots_Written.size() == n &&
                ct.Neighbour_Count.size() == n && ct.Neighbour_Atom.size() == slots &&
                ct.Neighbour_Op.size() == slots && ct.Neighbour_Dist.size() == slots &&
                ct.Neighbour_Sigma.size() == slots && ct.Neighbour_Trans.size() == slots;
    if (in_place_) {
        stride_ = ct.Max_Coord;
    } else {
        // The storage stays for the rows to come; none of it is touched.
        For_Each_Array(ct, [](auto& v) { v.clear(); });
        ct.Slots_Written.assign(n, 0);
        // Room foreseen is reserved, not touched; a guess far off (a tiny
        // cell, a huge cutoff) reserves no more than 2^24 slots in all.
        const long long cap = std::max<long long>(64, (1LL << 24) / std::max<long long>(1, n_));
        stride_ = int(std::clamp<long long>(expected, 0, cap));
        if (stride_ > 0) For_Each_Array(ct, [&](auto& v) { v.reserve(n * std::size_t(stride_)); });
        ct.Max_Coord = stride_;
    }
    ct.Num_Atoms = n_;
    ct.Neighbour_Count.assign(n, 0);
}

void Row_Writer::Widen(int slots) {
    auto& ct = Coord_Tables;
    const int to = Wider(stride_, slots);
    if (in_place_) {
        // The rows after the last one written belong to the earlier search.
        For_Each_Array(ct, [&](auto& v) { v.resize(std::size_t(done_) * std::size_t(stride_)); });
        std::fill(ct.Slots_Written.begin() + done_, ct.Slots_Written.end(), 0);
        in_place_ = false;
    }
    Restride_All(ct, std::size_t(done_), stride_, to);
    stride_ = to;
    For_Each_Array(ct, [&](auto& v) { v.reserve(std::size_t(n_) * std::size_t(stride_)); });
}

Row_Writer::Slots Row_Writer::Open(int i, int room) {
    auto& ct = Coord_Tables;
    if (room > stride_) Widen(room);
    const std::size_t base = std::size_t(i - 1) * std::size_t(stride_);
    // Fresh rows are made 0 some at a time, and written while that is still
    // in the cache.
    if (!in_place_ && ct.Neighbour_Atom.size() < base + std::size_t(stride_)) {
        const std::size_t rows = std::min<std::size_t>(std::size_t(n_), std::size_t(i) + 63);
        For_Each_Array(ct, [&](auto& v) { Grow_To(v, rows * std::size_t(stride_)); });
    }
    return {ct.Neighbour_Atom.data() + base, ct.Neighbour_Op.data() + base, ct.Neighbour_Dist.data() + base,
            ct.Neighbour_Sigma.data() + base, ct.Neighbour_Trans.data() + base, stride_};
}

void Row_Writer::Close(int i, int count) {
    auto& ct = Coord_Tables;
    if (in_place_) {
        const std::size_t base = std::size_t(i - 1) * std::size_t(stride_);
        const int before = std::clamp(ct.Slots_Written[std::size_t(i - 1)], 0, stride_);
        if (before > count) Clear_Slots(ct, base + std::size_t(count), base + std::size_t(before));
    }
    ct.Slots_Written[std::size_t(i - 1)] = count;
    ct.Neighbour_Count[std::size_t(i - 1)] = count;
    done_ = i;
}

void Row_Writer::Write(int i, std::span<const Neighbour_Slot> row) {
    const int c = int(row.size());
    const Slots s = Open(i, c);
    for (int k = 0; k < c; ++k) {
        const Neighbour_Slot& n = row[std::size_t(k)];
        s.atom[k] = n.atom;
        s.op[k] = n.op;
        s.dist[k] = n.dist;
        s.sigma[k] = n.sigma;
        s.trans[k] = n.trans;
    }
    Close(i, c);
}

void Row_Writer::Fail(int i) {
    auto& ct = Coord_Tables;
    const int from = std::clamp(i, 1, n_ + 1);
    if (in_place_) {
        for (int r = from; r <= n_; ++r) {
            const std::size_t base = std::size_t(r - 1) * std::size_t(stride_);
            Clear_Slots(ct, base, base + std::size_t(std::clamp(ct.Slots_Written[std::size_t(r - 1)], 0, stride_)));
            ct.Slots_Written[std::size_t(r - 1)] = 0;
        }
    } else {
        For_Each_Array(ct, [&](auto& v) { v.resize(std::size_t(from - 1) * std::size_t(stride_)); });
        For_Each_Array(ct, [&](auto& v) { v.resize(std::size_t(n_) * std::size_t(stride_)); });
        std::fill(ct.Slots_Written.begin() + (from - 1), ct.Slots_Written.end(), 0);
    }
    std::fill(ct.Neighbour_Count.begin() + (from - 1), ct.Neighbour_Count.end(), 0);
    done_ = n_;
    ct.Max_Coord = stride_;
}

void Row_Writer::Finish() {
    auto& ct = Coord_Tables;
    if (done_ < n_) Fail(done_ + 1);
    // Slots left over by a far more crowded earlier search are given back
    // to the rows' use: the tables keep to the neighbours found.
    const int widest = n_ > 0 ? *std::max_element(ct.Neighbour_Count.begin(), ct.Neighbour_Count.end()) : 0;
    if (stride_ > 2 * widest + 8) {
        Restride_All(ct, std::size_t(n_), stride_, widest);
        stride_ = widest;
    }
    ct.Max_Coord = stride_;
}

void Replace_Row(int i, std::span<const Neighbour_Slot> row) {
    auto& ct = Coord_Tables;
    const int c = int(row.size());
    if (c > ct.Max_Coord) Restride_All(ct, std::size_t(ct.Num_Atoms), ct.Max_Coord, Wider(ct.Max_Coord, c));
    const std::size_t base = std::size_t(i - 1) * std::size_t(ct.Max_Coord);
    const bool known = ct.Slots_Written.size() == std::size_t(ct.Num_Atoms);
    const int before = known ? std::clamp(ct.Slots_Written[std::size_t(i - 1)], 0, ct.Max_Coord) : ct.Max_Coord;
    Put(ct, base, row);
    if (before > c) Clear_Slots(ct, base + std::size_t(c), base + std::size_t(before));
    if (known) ct.Slots_Written[std::size_t(i - 1)] = c;
    ct.Neighbour_Count[std::size_t(i - 1)] = c;
}

void Splice_Row(int i, int first, int last, std::span<const Neighbour_Slot> block) {
    auto& ct = Coord_Tables;
    const int count = std::clamp(ct.Neighbour_Count[std::size_t(i - 1)], 0, ct.Max_Coord);
    first = std::clamp(first, 0, count);
    last = std::clamp(last, first, count);
    const int c = count - (last - first) + int(block.size());
    if (c > ct.Max_Coord) Restride_All(ct, std::size_t(ct.Num_Atoms), ct.Max_Coord, Wider(ct.Max_Coord, c));
    const std::size_t base = std::size_t(i - 1) * std::size_t(ct.Max_Coord);
    if (c != count)
        For_Each_Array(ct, [&](auto& v) {
            auto b = v.begin() + std::ptrdiff_t(base);
            if (c > count)
                std::move_backward(b + last, b + count, b + count + (c - count));
            else
                std::move(b + last, b + count, b + first + std::ptrdiff_t(block.size()));
        });
    Put(ct, base + std::size_t(first), block);
    const bool known = ct.Slots_Written.size() == std::size_t(ct.Num_Atoms);
    if (c < count) Clear_Slots(ct, base + std::size_t(c), base + std::size_t(count));
    if (known) ct.Slots_Written[std::size_t(i - 1)] = std::max(c, std::min(ct.Slots_Written[std::size_t(i - 1)], ct.Max_Coord));
    ct.Neighbour_Count[std::size_t(i - 1)] = c;
}

}  // namespace LTCX_Distances_Angles::Detail
