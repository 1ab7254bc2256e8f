// Operators in exact integer form for the group builders: rotation and
// translation in 24ths of the cell edges, reduced to 0..23, so that the
// translations of every setting (twelfths, and the halves of them that
// inversion centres need) are exact. Used by the Hall reader, the closure
// from generators and the user-operator checks; not part of the interface.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "symmetry/crystal_system.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Crystallographic_Symmetry::Seitz {

using Tr24 = std::array<int, 3>;

struct Op24 {
    Mat3<int> r{};
    Tr24 t{};
    // Compared entry by entry, the differences or-ed: an operator just made
    // by a product is still in registers, and reading it back as wider words
    // would wait for its stores.
    friend bool operator==(const Op24& a, const Op24& b) {
        int d = 0;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) d |= a.r[i][j] ^ b.r[i][j];
            d |= a.t[i] ^ b.t[i];
        }
        return d == 0;
    }
};
static_assert(sizeof(Op24) == 48, "Op24 is compared as six words");

// At most N operators kept in place, with the part of std::vector's
// interface the closure uses: the Hall reader builds its small tables on
// every call and must not allocate for them. The caller keeps within N.
template <std::size_t N>
class Fixed_Ops {
public:
    Fixed_Ops() = default;
    Fixed_Ops(const Fixed_Ops&) = delete;
    Fixed_Ops& operator=(const Fixed_Ops&) = delete;
    static constexpr std::size_t capacity() { return N; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    void push_back(const Op24& op) { ::new (static_cast<void*>(raw_ + n_++ * sizeof(Op24))) Op24(op); }
    Op24* data() { return std::launder(reinterpret_cast<Op24*>(raw_)); }
    const Op24* data() const { return std::launder(reinterpret_cast<const Op24*>(raw_)); }
    Op24& operator[](std::size_t k) { return data()[k]; }
    const Op24& operator[](std::size_t k) const { return data()[k]; }
    Op24& front() { return data()[0]; }
    const Op24* begin() const { return data(); }
    const Op24* end() const { return data() + n_; }
    Op24* begin() { return data(); }
    Op24* end() { return data() + n_; }

private:
    alignas(Op24) unsigned char raw_[N * sizeof(Op24)];  // left unset: entries are written before use
    std::size_t n_ = 0;
};

inline constexpr int Den = 24;

// v modulo 24 for the small values that products of operators give, read
// from a table: the division it replaces sat on every product's path.
struct Mod_Table {
    static constexpr int Half = 4 * Den;
    std::array<std::int8_t, 2 * Half> m{};
    constexpr Mod_Table() {
        for (int v = -Half; v < Half; ++v)
            m[static_cast<std::size_t>(v + Half)] = static_cast<std::int8_t>((v % Den + Den) % Den);
    }
};
inline constexpr Mod_Table Small_Mod{};
inline int Mod(int v) {
    const unsigned k = static_cast<unsigned>(v) + unsigned{Mod_Table::Half};  // wraps, never overflows
    if (k < 2u * Mod_Table::Half) return Small_Mod.m[k];
    const int m = v % Den;
    return m < 0 ? m + Den : m;
}
inline Tr24 Mod(const Tr24& t) { return {Mod(t[0]), Mod(t[1]), Mod(t[2])}; }

inline Mat3<int> Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
inline Mat3<int> Negated(const Mat3<int>& r) {
    Mat3<int> m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = -r[i][j];
    return m;
}
// a == b, entry by entry (see Op24).
inline bool Same(const Mat3<int>& a, const Mat3<int>& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d |= a[i][j] ^ b[i][j];
    return d == 0;
}
// A rotation whose entries all lie in -8..7 packed into one word (4 bits an
// entry), so that two such rotations are equal exactly when their keys are;
// false for any other.
inline bool Rotation_Key(const Mat3<int>& r, std::uint64_t& key) {
    key = 0;
    for (const auto& row : r)
        for (int v : row) {
            if (v < -8 || v > 7) return false;
            key = key << 4 | static_cast<std::uint64_t>(v + 8);
        }
    return true;
}
// The keys of r and of -r in one pass: false unless every entry lies in
// -7..7, where both have one (that of -r is then the nibbles 16 - n).
inline bool Rotation_Keys(const Mat3<int>& r, std::uint64_t& key, std::uint64_t& minus_key) {
    key = 0;
    bool within = true;
    for (const auto& row : r)
        for (int v : row) {
            within = within && v >= -7 && v <= 7;
            key = key << 4 | static_cast<std::uint64_t>(v + 8);
        }
    minus_key = 0x1111111110ull - key;
    return within;
}
inline bool Is_Identity(const Mat3<int>& r) {
    return ((r[0][0] ^ 1) | r[0][1] | r[0][2] | r[1][0] | (r[1][1] ^ 1) | r[1][2] | r[2][0] | r[2][1] |
            (r[2][2] ^ 1)) == 0;
}
inline bool Is_Inversion(const Mat3<int>& r) {
    return ((r[0][0] ^ -1) | r[0][1] | r[0][2] | r[1][0] | (r[1][1] ^ -1) | r[1][2] | r[2][0] | r[2][1] |
            (r[2][2] ^ -1)) == 0;
}

// a o b (b first), translation reduced.
// The arithmetic wraps: generators that close to no finite group make
// products grow without bound, and the closure must stop on its size
// limit, not on an overflow; the callers refuse such tables.
inline Op24 Mul(const Op24& a, const Op24& b) {
    using U = std::uint32_t;
    // Written out, so that the nine columns and three translations of b stay
    // in registers: the closure spends its time here.
    const U b00 = U(b.r[0][0]), b01 = U(b.r[0][1]), b02 = U(b.r[0][2]);
    const U b10 = U(b.r[1][0]), b11 = U(b.r[1][1]), b12 = U(b.r[1][2]);
    const U b20 = U(b.r[2][0]), b21 = U(b.r[2][1]), b22 = U(b.r[2][2]);
    const U t0 = U(b.t[0]), t1 = U(b.t[1]), t2 = U(b.t[2]);
    Op24 c;
    for (int i = 0; i < 3; ++i) {
        const U a0 = U(a.r[i][0]), a1 = U(a.r[i][1]), a2 = U(a.r[i][2]);
        c.r[i][0] = static_cast<int>(a0 * b00 + a1 * b10 + a2 * b20);
        c.r[i][1] = static_cast<int>(a0 * b01 + a1 * b11 + a2 * b21);
        c.r[i][2] = static_cast<int>(a0 * b02 + a1 * b12 + a2 * b22);
        c.t[i] = Mod(static_cast<int>(U(a.t[i]) + a0 * t0 + a1 * t1 + a2 * t2));
    }
    return c;
}

// The translation in 24ths; false when it is not a multiple of 1/24.
inline bool To24(const Vec3<float>& t, Tr24& out) {
    for (int i = 0; i < 3; ++i) {
        const float x = t[i] * Den;
        const long n = std::lround(x);
        if (std::abs(x - static_cast<float>(n)) > 0.0048f) return false;  // 0.0002 of the cell
        out[i] = Mod(static_cast<int>(n));
    }
    return true;
}

inline Vec3<float> To_Fraction(const Tr24& t) {
    return {static_cast<float>(t[0]) / Den, static_cast<float>(t[1]) / Den, static_cast<float>(t[2]) / Den};
}

// The smallest (lexicographically) of t + c over the centring vectors c
// (the null vector among them): one representative per coset.
inline Tr24 Canonical(const Tr24& t, std::span<const Tr24> centring) {
    // Both terms reduced, a sum is reduced by one subtraction at most; the
    // candidates are compared as one number each (0..24^3), in the order of
    // their components.
    auto reduced = [](int v) { return v >= 0 && v < Den ? v : Mod(v); };
    const Tr24 base{reduced(t[0]), reduced(t[1]), reduced(t[2])};
    int best = (base[0] * Den + base[1]) * Den + base[2];
    for (const Tr24& c : centring) {
        int u[3];
        for (int i = 0; i < 3; ++i) {
            const int v = base[i] + reduced(c[i]);
            u[i] = v >= Den ? v - Den : v;
        }
        best = std::min(best, (u[0] * Den + u[1]) * Den + u[2]);
    }
    return {best / (Den * Den), best / Den % Den, best % Den};
}

inline bool Contains(std::span<const Op24> table, const Op24& op) {
    for (const Op24& e : table)
        if (e == op) return true;
    return false;
}

// Open-addressing index of a table of at most Size / 2 operators, kept
// beside it so that membership costs one probe or two instead of a scan.
template <std::size_t Size = 512>
class Table_Index {
  public:
    explicit Table_Index(std::span<const Op24> table) {
        slots_.fill(-1);
        for (std::size_t k = 0; k < table.size(); ++k) Insert(table, static_cast<int>(k));
    }
    bool Contains(std::span<const Op24> table, const Op24& op) const {
        for (std::size_t s = Hash(op);; s = (s + 1) & (Size - 1)) {
            const int k = slots_[s];
            if (k < 0) return false;
            if (table[static_cast<std::size_t>(k)] == op) return true;
        }
    }
    void Insert(std::span<const Op24> table, int k) {
        std::size_t s = Hash(table[static_cast<std::size_t>(k)]);
        while (slots_[s] >= 0) s = (s + 1) & (Size - 1);
        slots_[s] = static_cast<short>(k);
    }
    static constexpr std::size_t Capacity = Size / 2;

  private:
    // The twelve entries weighed by odd constants and summed: independent
    // products, where a chain over them made every probe wait.
    static std::size_t Hash(const Op24& op) {
        using U = std::uint64_t;
        const U h = (U(op.r[0][0]) * 0x9E3779B97F4A7C15ull + U(op.r[0][1]) * 0xC2B2AE3D27D4EB4Full +
                     U(op.r[0][2]) * 0x165667B19E3779F9ull) +
                    (U(op.r[1][0]) * 0xD6E8FEB86659FD93ull + U(op.r[1][1]) * 0xFF51AFD7ED558CCDull +
                     U(op.r[1][2]) * 0xC4CEB9FE1A85EC53ull) +
                    (U(op.r[2][0]) * 0x94D049BB133111EBull + U(op.r[2][1]) * 0xBF58476D1CE4E5B9ull +
                     U(op.r[2][2]) * 0x2545F4914F6CDD1Dull) +
                    (U(op.t[0]) * 0x27D4EB2F165667C5ull + U(op.t[1]) * 0x85EBCA77C2B2AE63ull +
                     U(op.t[2]) * 0xAF251AF3B0F025B5ull);
        return ((h ^ h >> 29) * 0x9E3779B97F4A7C15ull >> 40) & (Size - 1);
    }
    std::array<short, Size> slots_;  // filled by the constructor
};

// Closes the table (identity first, then the generators, all with canonical
// translations) under products with the generators, modulo the centring.
// Entries keep the order in which they are found. False when the table
// would exceed max_size (at most Table_Index<>::Capacity).
// Table: std::vector<Op24> or Fixed_Ops (max_size within its capacity).
template <class Index, class Table>
inline bool Close_With(Table& table, std::size_t num_generators, std::span<const Tr24> centring,
                       std::size_t max_size) {
    max_size = std::min(max_size, Index::Capacity);
    if (table.size() > max_size) return false;
    auto view = [&] { return std::span<const Op24>(table.data(), table.size()); };
    // The generators stay at 1..num_generators (the table only grows at its end).
    Index index(view());
    // The identity times a generator gives the generator back when the table
    // starts as it should: its first row is then known to add nothing.
    std::size_t first = 0;
    if (!table.empty() && Is_Identity(table[0].r) && table[0].t == Tr24{0, 0, 0}) {
        first = 1;
        for (std::size_t j = 1; j <= num_generators && first == 1; ++j) {
            Tr24 t = Mod(table[j].t);
            if (centring.size() > 1) t = Canonical(t, centring);
            if (t != table[j].t) first = 0;
        }
    }
    // A few centring vectors, reduced once, are applied in place to the
    // products (whose translations Mul has reduced): Canonical's work
    // without its call.
    std::array<Tr24, 8> cent{};
    const std::size_t num_cent = centring.size() > 1 && centring.size() <= cent.size() ? centring.size() : 0;
    for (std::size_t l = 0; l < num_cent; ++l) cent[l] = Mod(centring[l]);
    for (std::size_t i = first; i < table.size(); ++i)
        for (std::size_t j = 1; j <= num_generators; ++j) {
            Op24 p = Mul(table[i], table[j]);
            if (num_cent > 0) {
                int best = (p.t[0] * Den + p.t[1]) * Den + p.t[2];
                for (std::size_t l = 0; l < num_cent; ++l) {
                    int u[3];
                    for (int k = 0; k < 3; ++k) {
                        const int v = p.t[k] + cent[l][k];
                        u[k] = v >= Den ? v - Den : v;
                    }
                    best = std::min(best, (u[0] * Den + u[1]) * Den + u[2]);
                }
                p.t = {best / (Den * Den), best / Den % Den, best % Den};
            } else if (centring.size() > 1) {
                p.t = Canonical(p.t, centring);
            }
            if (index.Contains(view(), p)) continue;
            if (table.size() >= max_size) return false;
            table.push_back(p);
            index.Insert(view(), static_cast<int>(table.size() - 1));
        }
    return true;
}

// The rotations of the holohedries in the bases the symbols use (m-3m on
// cubic axes, 6/mmm with its six-fold along z, x or y), numbered, with their
// products tabulated: the closure of a symbol's generators then multiplies
// rotations by one load and finds an entry by its rotation's number. A
// product that is not among them reads as None.
struct Known_Rotations {
    static constexpr int Max = 128;
    static constexpr std::uint8_t None = 0xFF;
    static constexpr int Slots = 256;  // open addressing by the base-3 number of the matrix
    using Entries = std::array<std::int8_t, 9>;
    int count = 0;
    std::array<Entries, Max> m{};
    std::array<std::array<std::uint8_t, Max>, Max> mul{};
    std::array<std::uint8_t, Max> minus{};
    std::array<std::int8_t, Max> axes{};  // Axes_Rotation of each
    std::uint8_t inversion = None;
    // The numbers of the rotations by their base-3 numbers (entries + 1 as
    // digits), hashed into a table that stays in the first-level cache.
    std::array<std::uint16_t, Slots> slot_code{};
    std::array<std::uint8_t, Slots> slot_id{};
    static std::size_t Slot(unsigned code) { return (code * 0x9E3779B1u) >> 24; }
    std::uint8_t Find(unsigned code) const {
        for (std::size_t s = Slot(code);; s = (s + 1) & (Slots - 1)) {
            if (slot_id[s] == None || slot_code[s] == code) return slot_id[s];
        }
    }

    // The number of a rotation whose entries lie in -1..1, else -1.
    static int Code(const Entries& r) {
        int c = 0;
        for (int k = 0; k < 9; ++k) {
            if (r[k] < -1 || r[k] > 1) return -1;
            c = 3 * c + (r[k] + 1);
        }
        return c;
    }
    static Entries Product(const Entries& a, const Entries& b) {
        Entries c{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                int v = 0;
                for (int k = 0; k < 3; ++k) v += a[3 * i + k] * b[3 * k + j];
                c[3 * i + j] = static_cast<std::int8_t>(std::clamp(v, -2, 2));  // 2: outside
            }
        return c;
    }
    std::uint8_t Id(const Entries& r) const {
        const int c = Code(r);
        return c < 0 ? None : Find(static_cast<unsigned>(c));
    }
    int Add(const Entries& r) {
        if (const std::uint8_t id = Id(r); id != None) return id;
        m[static_cast<std::size_t>(count)] = r;
        std::size_t s = Slot(static_cast<unsigned>(Code(r)));
        while (slot_id[s] != None) s = (s + 1) & (Slots - 1);
        slot_code[s] = static_cast<std::uint16_t>(Code(r));
        slot_id[s] = static_cast<std::uint8_t>(count);
        return count++;
    }
    // The group the generators make, added.
    void Add_Group(std::initializer_list<Entries> gens) {
        std::array<int, 48> members{};
        int n = 0;
        auto put = [&](int id) {
            if (std::find(members.begin(), members.begin() + n, id) == members.begin() + n) members[n++] = id;
        };
        put(Add({1, 0, 0, 0, 1, 0, 0, 0, 1}));
        for (int i = 0; i < n; ++i)
            for (const Entries& g : gens) put(Add(Product(m[static_cast<std::size_t>(members[i])], g)));
    }
    Known_Rotations() {
        slot_id.fill(None);
        Add_Group({{0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 0, 0, 1, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, -1}});
        Add_Group({{1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, -1, 0, -1, 0, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, -1}});
        Add_Group({{1, 0, 0, 0, 1, -1, 0, 1, 0}, {-1, 0, 0, 0, 0, -1, 0, -1, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, -1}});
        Add_Group({{0, 0, 1, 0, 1, 0, -1, 0, 1}, {0, 0, -1, 0, -1, 0, -1, 0, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, -1}});
        for (auto& row : mul) row.fill(None);
        minus.fill(None);
        for (std::size_t a = 0; a < static_cast<std::size_t>(count); ++a) {
            for (std::size_t b = 0; b < static_cast<std::size_t>(count); ++b) mul[a][b] = Id(Product(m[a], m[b]));
            Entries n{};
            for (int k = 0; k < 9; ++k) n[k] = static_cast<std::int8_t>(-m[a][k]);
            minus[a] = Id(n);
            Mat3<int> r;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) r[i][j] = m[a][static_cast<std::size_t>(3 * i + j)];
            axes[a] = static_cast<std::int8_t>(Axes_Rotation(r));
        }
        inversion = Id(Entries{-1, 0, 0, 0, -1, 0, 0, 0, -1});
    }
    // Written out row by row, every entry tested with no branch: the
    // callers convert whole tables.
    std::uint8_t Id(const Mat3<int>& r) const {
        auto digit = [&](int i, int j) { return static_cast<unsigned>(r[i][j] + 1); };
        const unsigned a0 = digit(0, 0), a1 = digit(0, 1), a2 = digit(0, 2);
        const unsigned b0 = digit(1, 0), b1 = digit(1, 1), b2 = digit(1, 2);
        const unsigned c0 = digit(2, 0), c1 = digit(2, 1), c2 = digit(2, 2);
        const unsigned largest = std::max({a0, a1, a2, b0, b1, b2, c0, c1, c2});
        if (largest > 2u) return None;
        const unsigned row0 = 9 * a0 + 3 * a1 + a2, row1 = 9 * b0 + 3 * b1 + b2, row2 = 9 * c0 + 3 * c1 + c2;
        return Find(729 * row0 + 27 * row1 + row2);
    }
};
// Made on first use, then only read.
inline const Known_Rotations& Known_Rotation_Table() {
    static const Known_Rotations table;
    return table;
}

// Get_Crystal_System_Reduced for a reduced set of known rotations given by
// their numbers.
void Get_Crystal_System_Known(std::span<const std::uint8_t> ids, int& isystm, char& letter);

// The closure of Close_With for a table whose rotations are all known and
// each held once (the rule for a space group taken modulo its centring):
// the same products in the same order, an entry found by its rotation's
// number. True when it closed the table; false, with the table untouched,
// when it cannot tell (a rotation outside the known ones, one rotation with
// two translations, more than max_size entries): the general closure then
// decides.
// NC: the number of centring vectors (the null vector counted) when it is
// known when compiling, so that the loops over them unroll; 0 for any.
template <std::size_t NC, class Table>
inline bool Close_Known_With(Table& table, std::size_t num_generators, std::span<const Tr24> centring,
                             std::size_t max_size, std::uint8_t* ids) {
    using K = Known_Rotations;
    const K& known = Known_Rotation_Table();
    const std::size_t n0 = table.size();
    constexpr std::size_t Max_Cent = 8;
    if (n0 == 0 || n0 > max_size || num_generators >= n0 || centring.size() > Max_Cent) return false;
    // A translation as one number (0..24^3), and the numbers of its images
    // under the centring: two translations are the same modulo the centring
    // when the number of one is among the images of the other.
    std::array<Tr24, Max_Cent> cent;
    const std::size_t num_cent = NC != 0 ? NC : std::max<std::size_t>(centring.size(), 1);
    cent[0] = {0, 0, 0};
    for (std::size_t l = 0; l < centring.size(); ++l) cent[l] = Mod(centring[l]);
    auto code = [](int a, int b, int c) { return (a * Den + b) * Den + c; };
    // The centring must be a group (the null vector among its vectors, sums
    // among them): a translation is then found, as the general closure finds
    // it by its canonical form, exactly when it lies in the coset of an entry.
    {
        auto holds = [&](const Tr24& v) {
            for (std::size_t l = 0; l < num_cent; ++l)
                if (cent[l] == v) return true;
            return false;
        };
        if (!holds({0, 0, 0})) return false;
        for (std::size_t a = 0; a < num_cent; ++a)
            for (std::size_t b = a; b < num_cent && cent[a] != Tr24{0, 0, 0}; ++b)  // c + 0 is held
                if (!holds(Mod(Tr24{cent[a][0] + cent[b][0], cent[a][1] + cent[b][1], cent[a][2] + cent[b][2]})))
                    return false;
    }
    auto images = [&](const Tr24& t, int* out) {
        int best = code(t[0], t[1], t[2]);
        for (std::size_t l = 0; l < num_cent; ++l) {
            int u[3];
            for (int k = 0; k < 3; ++k) {
                const int v = t[k] + cent[l][k];
                u[k] = v >= Den ? v - Den : v;
            }
            out[l] = code(u[0], u[1], u[2]);
            best = std::min(best, out[l]);
        }
        return best;
    };
    std::array<std::uint8_t, K::Max> where;  // the entry of each rotation
    where.fill(K::None);
    // Every rotation held once: at most K::Max entries.
    std::array<std::uint8_t, K::Max> rot;
    std::array<Tr24, K::Max> tr;
    std::array<std::array<int, Max_Cent>, K::Max> same;
    for (std::size_t k = 0; k < n0; ++k) {
        const std::uint8_t id = known.Id(table[k].r);
        if (id == K::None || where[id] != K::None) return false;
        const Tr24& t = table[k].t;
        if (static_cast<unsigned>(t[0]) >= unsigned{Den} || static_cast<unsigned>(t[1]) >= unsigned{Den} ||
            static_cast<unsigned>(t[2]) >= unsigned{Den})
            return false;
        where[id] = static_cast<std::uint8_t>(k);
        rot[k] = id;
        tr[k] = t;
        images(t, same[k].data());
    }
    // As Close_With: the identity's row is skipped when it adds nothing
    // (every generator's translation canonical).
    std::size_t first = 0;
    if (Is_Identity(table[0].r) && table[0].t == Tr24{0, 0, 0}) {
        first = 1;
        for (std::size_t j = 1; j <= num_generators && first == 1; ++j) {
            int ignored[Max_Cent];
            const Tr24& t = tr[j];
            if (centring.size() > 1 && images(t, ignored) != code(t[0], t[1], t[2])) first = 0;
        }
    }
    // Translations packed ten bits a component, so that R t is three
    // products of packed columns; components stay within 0..1023 once offset.
    using P = std::int64_t;
    // (A sum, not an or: entries of a column are negative as often as not.)
    auto pack = [](int a, int b, int c) { return P(a) * (P(1) << 20) + P(b) * (P(1) << 10) + P(c); };
    const P Offset = pack(Mod_Table::Half, Mod_Table::Half, Mod_Table::Half);
    const std::size_t limit = std::min<std::size_t>(max_size, K::Max);
    std::size_t n = n0;
    for (std::size_t i = first; i < n; ++i) {
        const K::Entries& ra = known.m[rot[i]];
        const P c0 = pack(ra[0], ra[3], ra[6]), c1 = pack(ra[1], ra[4], ra[7]), c2 = pack(ra[2], ra[5], ra[8]);
        const P ta = pack(tr[i][0], tr[i][1], tr[i][2]) + Offset;
        const auto& products = known.mul[rot[i]];
        for (std::size_t j = 1; j <= num_generators; ++j) {
            const std::uint8_t id = products[rot[j]];
            if (id == K::None) return false;
            const Tr24& tg = tr[j];
            const P sum = ta + c0 * tg[0] + c1 * tg[1] + c2 * tg[2];
            const Tr24 t{Small_Mod.m[static_cast<std::size_t>(sum >> 20 & 1023)],
                         Small_Mod.m[static_cast<std::size_t>(sum >> 10 & 1023)],
                         Small_Mod.m[static_cast<std::size_t>(sum & 1023)]};
            if (const std::uint8_t e = where[id]; e != K::None) {
                const int c = code(t[0], t[1], t[2]);
                bool found = false;
                for (std::size_t l = 0; l < num_cent; ++l) found = found || same[e][l] == c;
                if (found) continue;
                return false;  // a second translation with one rotation
            }
            if (n >= limit) return false;
            const int best = images(t, same[n].data());
            rot[n] = id;
            tr[n] = {best / (Den * Den), best / Den % Den, best % Den};  // its coset, the same images
            where[id] = static_cast<std::uint8_t>(n);
            ++n;
        }
    }
    for (std::size_t k = n0; k < n; ++k) {
        Op24 op;
        const K::Entries& m = known.m[rot[k]];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) op.r[a][b] = m[static_cast<std::size_t>(3 * a + b)];
        op.t = tr[k];
        table.push_back(op);
    }
    if (ids) std::copy(rot.begin(), rot.begin() + static_cast<std::ptrdiff_t>(n), ids);
    return true;
}
// ids, when given, receives the rotation number of every entry.
template <class Table>
inline bool Close_Known(Table& table, std::size_t num_generators, std::span<const Tr24> centring,
                        std::size_t max_size, std::uint8_t* ids = nullptr) {
    switch (std::max<std::size_t>(centring.size(), 1)) {
        case 1:
            return Close_Known_With<1>(table, num_generators, centring, max_size, ids);
        case 2:
            return Close_Known_With<2>(table, num_generators, centring, max_size, ids);
        case 3:
            return Close_Known_With<3>(table, num_generators, centring, max_size, ids);
        case 4:
            return Close_Known_With<4>(table, num_generators, centring, max_size, ids);
        default:
            return Close_Known_With<0>(table, num_generators, centring, max_size, ids);
    }
}

// The index sized to the table: a small one is cleared for every symbol read.
template <class Table>
inline bool Close(Table& table, std::size_t num_generators, std::span<const Tr24> centring,
                  std::size_t max_size) {
    if (Close_Known(table, num_generators, centring, max_size)) return true;
    if (max_size <= Table_Index<128>::Capacity)
        return Close_With<Table_Index<128>>(table, num_generators, centring, max_size);
    if (max_size <= Table_Index<>::Capacity) return Close_With<Table_Index<>>(table, num_generators, centring, max_size);
    return Close_With<Table_Index<1024>>(table, num_generators, centring, max_size);
}

// Adds op (translation made canonical) unless present; false when full.
template <class Table>
inline bool Add(Table& table, Op24 op, std::span<const Tr24> centring, std::size_t max_size, bool& added) {
    op.t = Canonical(op.t, centring);
    added = false;
    if (Contains(std::span<const Op24>(table.data(), table.size()), op)) return true;
    if (table.size() >= max_size) return false;
    table.push_back(op);
    added = true;
    return true;
}

// One operator of each pair {g, g'} whose rotations are R and -R, the first
// found; the first inversion found (if any) in *inversion.
// kept: std::vector<Op24> or Fixed_Ops with room for the whole group.
// The same for a group whose rotations are known, by their numbers ids:
// each rotation marked with its negative when kept.
// kept_ids, when given, receives the numbers of the kept rotations.
template <class Kept>
inline void Reduced_Set_Known(std::span<const Op24> group, const std::uint8_t* ids, const Op24** inversion,
                              Kept& kept, std::uint8_t* kept_ids = nullptr) {
    const Known_Rotations& known = Known_Rotation_Table();
    if (inversion) *inversion = nullptr;
    const std::uint8_t minus_one = known.inversion;
    std::array<bool, Known_Rotations::Max> paired{};
    for (std::size_t k = 0; k < group.size(); ++k) {
        const std::uint8_t id = ids[k];
        if (id == minus_one && inversion && !*inversion) *inversion = &group[k];
        if (paired[id]) continue;
        paired[id] = paired[known.minus[id]] = true;
        if (kept_ids) kept_ids[kept.size()] = id;
        kept.push_back(group[k]);
    }
}
template <class Kept>
inline void Reduced_Set(std::span<const Op24> group, const Op24** inversion, Kept& kept) {
    {
        std::array<std::uint8_t, 2 * Table_Index<>::Capacity> ids;
        bool all_known = group.size() <= ids.size();
        for (std::size_t k = 0; k < group.size() && all_known; ++k) {
            ids[k] = Known_Rotation_Table().Id(group[k].r);
            all_known = ids[k] != Known_Rotations::None;
        }
        if (all_known) return Reduced_Set_Known(group, ids.data(), inversion, kept);
    }
    if (inversion) *inversion = nullptr;
    // Rotations compared by their keys while every one has a key (always, for
    // the groups of symbols); entry by entry otherwise.
    std::array<std::uint64_t, 2 * Table_Index<>::Capacity> keys;  // of kept, and of their negatives
    std::size_t num_keys = 0;
    bool keyed = group.size() <= Table_Index<>::Capacity;
    for (const Op24& g : group) {
        if (Is_Inversion(g.r) && inversion && !*inversion) *inversion = &g;
        std::uint64_t plus_key = 0, minus_key = 0;
        keyed = keyed && Rotation_Keys(g.r, plus_key, minus_key);
        bool paired = false;
        if (keyed) {
            for (std::size_t k = 0; k < num_keys && !paired; ++k) paired = keys[k] == plus_key;
        } else {
            const Mat3<int> minus = Negated(g.r);
            for (const Op24& k : kept) paired = paired || Same(k.r, minus) || Same(k.r, g.r);
        }
        if (paired) continue;
        kept.push_back(g);
        if (keyed) keys[num_keys++] = plus_key, keys[num_keys++] = minus_key;
    }
}
inline std::vector<Op24> Reduced_Set(std::span<const Op24> group, const Op24** inversion) {
    std::vector<Op24> kept;
    kept.reserve(group.size());
    Reduced_Set(group, inversion, kept);
    return kept;
}

}  // namespace LTCX_Crystallographic_Symmetry::Seitz
