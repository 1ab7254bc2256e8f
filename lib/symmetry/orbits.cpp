#include "symmetry/orbits.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "math/norms.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

Vec3<float> Reduced(const Vec3<float>& v) { return LTCX_Math_General::Modulo_Lat(v); }

Vec3<float> Image(const Symmetry_Operator_Type& op, const Vec3<float>& x) { return ApplySO(op, x); }

using D3 = std::array<double, 3>;

D3 Image(const Symmetry_Operator_Type& op, const D3& x) {
    D3 y{};
    for (int i = 0; i < 3; ++i)
        y[i] = op.Rotation[i][0] * x[0] + op.Rotation[i][1] * x[1] + op.Rotation[i][2] * x[2] + op.Translation[i];
    return y;
}

// A rotation whose entries lie in -8..7 as one word (the rotations of the
// groups always do); another gets a word no such rotation has.
std::uint64_t Key(const Mat3<int>& r) {
    std::uint64_t k = 0;
    for (const auto& row : r)
        for (int v : row) {
            if (v < -8 || v > 7) return ~std::uint64_t{0};
            k = k << 4 | std::uint64_t(v + 8);
        }
    return k;
}

// One element of a site's stabiliser: an operator of the list with the
// lattice shift that brings the site back, as the affine map it makes.
// Left unset where made: every field is written before it is read (the
// closure makes many and keeps few).
struct Element {
    int op;
    std::array<int, 3> shift;
    Mat3<int> r;
    D3 t;
    std::uint64_t key;
};

struct Stabiliser_Room {
    int order = 0;
    std::array<Element, 64> e;  // a point group has at most 48; entries from order on unset
    std::array<int, 8> gens{};  // indices into e
    int num_gens = 0;
    int done_order = 0, done_gens = 0;  // the products Close has formed
    bool closed = true;
    struct Counts {
        int order, num_gens, done_order, done_gens;
        bool closed;
    };
    Counts Saved() const { return {order, num_gens, done_order, done_gens, closed}; }
    void Restore(const Counts& c) {
        order = c.order, num_gens = c.num_gens, done_order = c.done_order, done_gens = c.done_gens;
        closed = c.closed;
    }
    std::array<std::uint64_t, 64> keys;  // of the elements, apart: Find reads nothing else
    int Find(std::uint64_t key) const {
        for (int k = 0; k < order; ++k)
            if (keys[std::size_t(k)] == key) return k;
        return -1;
    }
};

// The operators of the list by their rotations, made when a product is
// first looked up (a general position never needs it): open addressing on
// the rotation's word, the operators of one rotation (its centring copies)
// found by probing on.
class Operator_Lookup {
  public:
    explicit Operator_Lookup(std::span<const Symmetry_Operator_Type> ops) : ops_(ops) {}
    // The operator of the list that a product is, modulo whole cells; -1
    // when the list does not hold it (a list that is no group).
    int Of(const Mat3<int>& r, const D3& t) {
        if (ops_.size() > Slots / 2) {
            for (std::size_t m = 0; m < ops_.size(); ++m)
                if (Same(int(m), r, t)) return int(m);
            return -1;
        }
        if (!made_) Make();
        const std::uint64_t key = Key(r);
        for (std::size_t s = Slot(key);; s = (s + 1) % Slots) {
            const int m = slot_[s];
            if (m < 0) return -1;
            if (keys_[std::size_t(m)] == key && Same(m, r, t)) return m;
        }
    }

    // The operator's translation plus the whole cells that make t of it.
    D3 Translation(int m, const D3& t, std::array<int, 3>& shift) const {
        D3 out{};
        for (int p = 0; p < 3; ++p) {
            const double tm = ops_[std::size_t(m)].Translation[p];
            shift[p] = int(std::lround(t[p] - tm));
            out[p] = tm + shift[p];
        }
        return out;
    }

  private:
    static constexpr std::size_t Slots = 512;
    static std::size_t Slot(std::uint64_t key) { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 55); }
    bool Same(int m, const Mat3<int>& r, const D3& t) const {
        const auto& op = ops_[std::size_t(m)];
        if (!(op.Rotation == r)) return false;
        for (int i = 0; i < 3; ++i) {
            const double d = t[i] - op.Translation[i];
            if (std::fabs(d - std::round(d)) >= 1.0e-3) return false;
        }
        return true;
    }
    void Make() {
        slot_.fill(-1);
        for (std::size_t m = 0; m < ops_.size(); ++m) {
            keys_[m] = Key(ops_[m].Rotation);
            std::size_t s = Slot(keys_[m]);
            while (slot_[s] >= 0) s = (s + 1) % Slots;
            slot_[s] = std::int16_t(m);
        }
        made_ = true;
    }
    std::span<const Symmetry_Operator_Type> ops_;
    bool made_ = false;
    std::array<std::int16_t, Slots> slot_;
    std::array<std::uint64_t, Slots / 2> keys_;
};

// Closes the elements under products with the generators (the list of
// operators says which operator and shift each product is); the products
// formed by an earlier call are not formed again.
void Close(Stabiliser_Room& h, Operator_Lookup& lookup) {
    for (int i = 0; i < h.order; ++i)
        for (int j = 0; j < h.num_gens; ++j) {
            if (i < h.done_order && j < h.done_gens) continue;
            const Element& a = h.e[i];
            const Element& b = h.e[h.gens[j]];
            Element c;
            for (int p = 0; p < 3; ++p) {
                c.t[p] = a.t[p];
                for (int q = 0; q < 3; ++q) {
                    int v = 0;
                    for (int k = 0; k < 3; ++k) v += a.r[p][k] * b.r[k][q];
                    c.r[p][q] = v;
                    c.t[p] += a.r[p][q] * b.t[q];
                }
            }
            c.key = Key(c.r);
            if (h.Find(c.key) >= 0) continue;
            c.op = lookup.Of(c.r, c.t);
            if (c.op < 0 || h.order == int(h.e.size())) {
                h.closed = false;
                continue;
            }
            c.t = lookup.Translation(c.op, c.t, c.shift);
            h.keys[std::size_t(h.order)] = c.key;
            h.e[h.order++] = c;
        }
    h.done_order = h.order;
    h.done_gens = h.num_gens;
}

// Adds, as generators, the operators that bring the point p back within tol
// on every coordinate and are not yet elements; true when any was added.
bool Add_Candidates(Stabiliser_Room& h, std::span<const Symmetry_Operator_Type> ops, Operator_Lookup& lookup,
                    const D3& p, const Site_Nearness& near) {
    bool added = false;
    for (std::size_t m = 0; m < ops.size(); ++m) {
        const D3 y = Image(ops[m], p);
        Element c;
        D3 d{};
        for (int i = 0; i < 3; ++i) {
            d[i] = y[i] - p[i];
            c.shift[i] = -int(std::floor(d[i] + 0.5));  // the nearest whole cell
            d[i] += c.shift[i];
        }
        if (!near.Near(d)) continue;
        c.key = Key(ops[m].Rotation);
        if (h.Find(c.key) >= 0) continue;
        if (h.order == int(h.e.size()) || h.num_gens == int(h.gens.size())) {
            h.closed = false;
            continue;
        }
        c.op = int(m);
        c.r = ops[m].Rotation;
        for (int i = 0; i < 3; ++i) c.t[i] = ops[m].Translation[i] + c.shift[i];
        h.gens[h.num_gens++] = h.order;
        h.keys[std::size_t(h.order)] = c.key;
        h.e[h.order++] = c;
        Close(h, lookup);
        added = true;
    }
    return added;
}

D3 Mean_Image(const Stabiliser_Room& h, const D3& x) {
    D3 s{0, 0, 0};
    for (int k = 0; k < h.order; ++k)
        for (int i = 0; i < 3; ++i) {
            const Element& e = h.e[k];
            s[i] += e.r[i][0] * x[0] + e.r[i][1] * x[1] + e.r[i][2] * x[2] + e.t[i];
        }
    for (double& v : s) v /= h.order;
    return s;
}

// Two images of the snapped site are one point when they differ by a
// lattice translation to a small part of the tolerance: the images of
// distinct cosets lie at least half the tolerance apart, since an operator
// that brought the site back closer would be in its stabiliser.
bool Same_Image(const D3& a, const D3& b, std::span<const Vec3<float>> centring, double eps) {
    auto integral = [&](const D3& d) {
        for (double v : d)
            if (std::fabs(v - std::round(v)) > eps) return false;
        return true;
    };
    const D3 d{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    if (integral(d)) return true;
    for (std::size_t c = 1; c < centring.size(); ++c)
        if (integral({d[0] - centring[c][0], d[1] - centring[c][1], d[2] - centring[c][2]})) return true;
    return false;
}

// The centring vectors of the lattice letter lat (null vector first), as
// Lattice_Trans reads the letter: its own list for "Z", none for "P" or a
// letter it does not know.
struct Lattice_Vectors {
    std::vector<Vec3<float>> conventional;
    std::span<const Vec3<float>> v;
    Lattice_Vectors(std::string_view lat, std::span<const Vec3<float>> centring) {
        const std::string_view l = LTCX_Text::Trimmed(lat);
        if (l == "Z") {
            v = centring;
        } else if (l.size() == 1 && l != "P" && l != "p") {
            conventional = Conventional_Centring(l[0]);
            v = conventional;
        }
    }
};

std::span<const Symmetry_Operator_Type> Group_Operators(const Space_Group_Type& g) {
    return std::span(g.SymOp).first(std::size_t(std::clamp<int>(g.Multiplicity, 0, int(g.SymOp.size()))));
}

// The images of x one per coset of its stabiliser (by the rule's nearness)
// and of its lattice, x first; op_index the operator of each from 1, s_images the
// images of the snapped site (room for as many as orb), point_of (when not
// empty) the point (from 0) each operator gives. False when orb, op_index or
// s_images runs short (count the points kept).
bool Orbit_Walk(const Vec3<float>& x, std::span<const Symmetry_Operator_Type> ops, const Site_Orbit_Rule& rule,
                int& count, std::span<Vec3<float>> orb, std::span<int> op_index, std::span<D3> s_images,
                std::span<int> point_of = {}) {
    count = 0;
    if (orb.empty() || s_images.empty()) return false;
    const Site_Stabiliser h = Find_Site_Stabiliser(x, ops, rule.near);
    const double eps = rule.near.Exact();
    const Lattice_Vectors lattice(rule.lattice, rule.centring);
    orb[0] = x;
    s_images[0] = h.point;
    if (!op_index.empty()) op_index[0] = 1;
    if (!point_of.empty()) point_of[0] = 0;
    count = 1;
    for (std::size_t m = 1; m < ops.size(); ++m) {
        const D3 ys = Image(ops[m], h.point);
        int known = -1;
        for (int k = 0; k < count && known < 0; ++k)
            if (Same_Image(s_images[k], ys, lattice.v, eps)) known = k;
        if (m < point_of.size()) point_of[m] = known < 0 ? count : known;
        if (known >= 0) continue;
        if (count == int(orb.size()) || count == int(s_images.size()) ||
            (!op_index.empty() && count == int(op_index.size())))
            return false;
        Vec3<float> y = Image(ops[m], x);
        if (rule.reduce) y = Reduced(y);
        orb[count] = y;
        s_images[count] = ys;
        if (!op_index.empty()) op_index[count] = int(m) + 1;
        ++count;
    }
    return true;
}

// Room for the snapped images beside a caller's orbit array.
struct Image_Room {
    std::array<D3, 192> fixed;
    std::vector<D3> heap;
    std::span<D3> For(std::size_t n) {
        if (n <= fixed.size()) return std::span(fixed).first(n);
        heap.resize(n);
        return heap;
    }
};

}  // namespace

bool Site_Nearness::Near(const std::array<double, 3>& d) const {
    if (!metric) return std::fabs(d[0]) <= tol && std::fabs(d[1]) <= tol && std::fabs(d[2]) <= tol;
    double q = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += d[i] * (*metric)[i][j] * d[j];
    return q <= tol * tol;
}

Site_Stabiliser Find_Site_Stabiliser(const Vec3<float>& x, std::span<const Symmetry_Operator_Type> ops, float tol) {
    return Find_Site_Stabiliser(x, ops, Site_Nearness{tol});
}

Site_Stabiliser Find_Site_Stabiliser(const Vec3<float>& x, std::span<const Symmetry_Operator_Type> ops,
                                     const Site_Nearness& near) {
    Stabiliser_Room h;
    Element id;
    id.shift = {0, 0, 0};
    id.t = {0, 0, 0};
    id.r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    id.key = Key(id.r);
    id.op = -1;
    for (std::size_t m = 0; m < ops.size() && id.op < 0; ++m)
        if (ops[m].Rotation == id.r && std::all_of(ops[m].Translation.begin(), ops[m].Translation.end(),
                                                    [](float v) { return std::fabs(v - std::round(v)) < 1.0e-3f; }))
            id.op = int(m);
    h.e[0] = id;
    h.keys[0] = id.key;
    h.order = 1;
    if (!(std::fabs(x[0]) < 1.0e6f && std::fabs(x[1]) < 1.0e6f && std::fabs(x[2]) < 1.0e6f)) {
        // No point to bring back (a refinement that diverged, a site a
        // million cells away, whose shifts no integer holds): the identity alone.
        Site_Stabiliser out;
        out.order = 1;
        out.op[0] = std::max(id.op, 0);
        out.point = {x[0], x[1], x[2]};
        return out;
    }
    Operator_Lookup lookup(ops);
    const D3 x0{x[0], x[1], x[2]};
    D3 s = x0;
    // The operators that bring the site back, made a group, and the point
    // they all fix (the mean of its images under them); then those that
    // bring that point back, as long as it stays near the site given.
    for (int step = 0; step < 8; ++step) {
        // What a step adds is dropped by putting the counts back: the
        // elements and generators before them are not touched.
        const Stabiliser_Room::Counts before = h.Saved();
        if (!Add_Candidates(h, ops, lookup, s, near)) break;
        const D3 next = Mean_Image(h, x0);
        // Within twice the tolerance of the site.
        const D3 half{(next[0] - x0[0]) / 2, (next[1] - x0[1]) / 2, (next[2] - x0[2]) / 2};
        if (step > 0 && !near.Near(half)) {
            h.Restore(before);
            break;
        }
        if (next == s) break;  // the same point: the same operators bring it back
        s = next;
    }
    Site_Stabiliser out;
    out.point = Mean_Image(h, x0);
    out.closed = h.closed;
    // Every operator that keeps that point: those of the group found, and
    // those of the list that repeat one of them (the time reversals of a
    // magnetic group).
    struct Kept {
        std::array<int, 3> shift;
        int op;
    };
    std::array<Kept, Site_Stabiliser::Max_Order> kept;
    int n = 0;
    const double eps = near.Exact();
    for (std::size_t m = 0; m < ops.size(); ++m) {
        const D3 y = Image(ops[m], out.point);
        Kept k{{0, 0, 0}, int(m)};
        bool keeps = true;
        for (int i = 0; i < 3 && keeps; ++i) {
            const double d = out.point[i] - y[i];
            k.shift[i] = int(std::lround(d));
            keeps = std::fabs(d - k.shift[i]) <= eps;
        }
        if (!keeps) continue;
        if (n == int(kept.size())) {
            out.closed = false;
            break;
        }
        kept[std::size_t(n++)] = k;
    }
    // The identity first, then by shift and operator.
    const auto identity = std::find_if(kept.begin(), kept.begin() + n, [&](const Kept& k) {
        return k.op == id.op && k.shift == std::array<int, 3>{0, 0, 0};
    });
    if (identity != kept.begin() + n) std::iter_swap(kept.begin(), identity);
    std::sort(kept.begin() + std::min(n, 1), kept.begin() + n,
              [](const Kept& a, const Kept& b) { return std::tie(a.shift, a.op) < std::tie(b.shift, b.op); });
    out.order = n;
    for (int k = 0; k < n; ++k) {
        out.op[std::size_t(k)] = kept[std::size_t(k)].op;
        out.shift[std::size_t(k)] = {float(kept[std::size_t(k)].shift[0]), float(kept[std::size_t(k)].shift[1]),
                                     float(kept[std::size_t(k)].shift[2])};
    }
    return out;
}

int Get_Multip_Pos(const Vec3<float>& x, const Space_Group_Type& g) {
    const int nl = std::max(g.Num_Lattice, 1);
    if (g.Multiplicity < 2) return nl;
    const auto ops = Group_Operators(g);
    const Site_Stabiliser h = Find_Site_Stabiliser(x, ops, Site_Tolerance);
    if (h.closed && h.order > 0 && int(ops.size()) % h.order == 0) return int(ops.size()) / h.order;
    // A list that is no group: the distinct images of the snapped site.
    std::vector<Vec3<float>> orb(ops.size());
    std::vector<D3> s_images(ops.size());
    int count = 0;
    Orbit_Walk(x, ops, Site_Orbit_Rule{Site_Nearness{Site_Tolerance}, "P", {}, true}, count, orb, {}, s_images);
    return count;
}

Site_Multiplicities::Site_Multiplicities(const Space_Group_Type& g) : g_(&g) {
    const auto ops = Group_Operators(g);
    if (g.Multiplicity < 2) return;
    // The operators Find_Site_Stabiliser keeps for a site no other operator
    // brings back: those of the identity's rotation whose translation is
    // whole (within its exactness).
    const double eps = Site_Nearness{Site_Tolerance}.Exact();
    const Mat3<int> identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    int kept = 0;
    std::vector<const Symmetry_Operator_Type*> others;
    for (const auto& op : ops) {
        if (op.Rotation != identity) {
            others.push_back(&op);
            continue;
        }
        bool whole = true;
        for (int i = 0; i < 3; ++i) {
            const double d = -double(op.Translation[i]);
            whole = whole && std::fabs(d - double(std::lround(d))) <= eps;
        }
        kept += whole;
    }
    if (kept > 0 && int(ops.size()) % kept == 0) general_ = int(ops.size()) / kept;
    // Whole vector lanes, widened by copies of the first operator (the
    // least distance stays).
    count_ = others.empty() ? 0 : (others.size() + 7) / 8 * 8;
    rows_.resize(12 * count_);
    for (std::size_t m = 0; m < count_; ++m) {
        const Symmetry_Operator_Type& op = *others[m < others.size() ? m : 0];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) rows_[std::size_t(3 * i + j) * count_ + m] = float(op.Rotation[i][j]);
            rows_[std::size_t(9 + i) * count_ + m] = op.Translation[i];
        }
    }
}

namespace {

// The least over the operators of the largest distance along an axis (to
// the nearest whole cell) between x and its image, in vector lanes: the
// nearest whole number by the sum with 1.5 2^23 (rounding to the nearest in
// single precision).
__attribute__((target_clones("avx2", "default")))
float Nearest_Image(const float* rows, std::size_t n, float x0, float x1, float x2) {
    constexpr float Round = 12582912.0f;
    const float *r00 = rows, *r01 = rows + n, *r02 = rows + 2 * n, *r10 = rows + 3 * n, *r11 = rows + 4 * n,
                *r12 = rows + 5 * n, *r20 = rows + 6 * n, *r21 = rows + 7 * n, *r22 = rows + 8 * n,
                *t0 = rows + 9 * n, *t1 = rows + 10 * n, *t2 = rows + 11 * n;
    float nearest = 1.0f;
#pragma omp simd reduction(min : nearest)
    for (std::size_t m = 0; m < n; ++m) {
        const float y0 = r00[m] * x0 + r01[m] * x1 + r02[m] * x2 + t0[m] - x0;
        const float y1 = r10[m] * x0 + r11[m] * x1 + r12[m] * x2 + t1[m] - x1;
        const float y2 = r20[m] * x0 + r21[m] * x1 + r22[m] * x2 + t2[m] - x2;
        const float d0 = std::fabs(y0 - ((y0 + Round) - Round)), d1 = std::fabs(y1 - ((y1 + Round) - Round)),
                    d2 = std::fabs(y2 - ((y2 + Round) - Round));
        const float d = std::max(d0, std::max(d1, d2));
        nearest = std::min(nearest, d);
    }
    return nearest;
}

}  // namespace

int Site_Multiplicities::operator()(const Vec3<float>& x) const {
    if (general_ == 0 || !(std::fabs(x[0]) < 8.0f && std::fabs(x[1]) < 8.0f && std::fabs(x[2]) < 8.0f))
        return Get_Multip_Pos(x, *g_);
    // Products of small integers and coordinates below 8 stay within 1e-5
    // of their double values, far inside the half tolerance of slack.
    const float nearest = Nearest_Image(rows_.data(), count_, x[0], x[1], x[2]);
    return nearest > 1.5f * Site_Tolerance ? general_ : Get_Multip_Pos(x, *g_);
}

float Get_Occ_Site(const Vec3<float>& x, const Space_Group_Type& g) {
    if (g.Multiplicity <= 0) return 0.0f;
    return static_cast<float>(Get_Multip_Pos(x, g)) / static_cast<float>(g.Multiplicity);
}

void Get_Orbit(const Vec3<float>& x, const Space_Group_Type& g, int& mult, std::span<Vec3<float>> orb,
               std::span<int> op_index, bool use_group_lattice, bool symmetric_range, bool no_reduction) {
    const std::string_view lat = use_group_lattice ? std::string_view(g.Lattice_Type) : "P";
    mult = 0;
    if (orb.empty()) return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
    Image_Room room;
    const Site_Orbit_Rule rule{Site_Nearness{LTCX_Math_General::Epss_Val()}, lat, g.Latt_trans, !no_reduction};
    if (!Orbit_Walk(x, Group_Operators(g), rule, mult, orb, op_index, room.For(orb.size())))
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
    if (symmetric_range)
        for (int k = 0; k < mult; ++k)
            for (float& c : orb[k])
                if (c >= 0.5f) c -= 1.0f;
}

void Get_Stabilizer(const Vec3<float>& x, const Space_Group_Type& g, int& order, std::span<int> op_index,
                    std::span<Vec3<float>> lattice_shift) {
    std::fill(op_index.begin(), op_index.end(), 0);
    std::fill(lattice_shift.begin(), lattice_shift.end(), Vec3<float>{0, 0, 0});
    order = 0;
    if (op_index.empty() || lattice_shift.empty())
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Stabilizer arrays too small"));
    const Site_Stabiliser h = Find_Site_Stabiliser(x, Group_Operators(g), Site_Tolerance);
    const std::size_t room = std::min(op_index.size(), lattice_shift.size());
    for (int k = 0; k < h.order; ++k) {
        if (std::size_t(k) == room)
            return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Stabilizer arrays too small"));
        op_index[k] = h.op[k] + 1;
        lattice_shift[k] = h.shift[k];
        order = k + 1;
    }
}

void Get_SubOrbits(const Vec3<float>& x, const Space_Group_Type& g, std::span<const int> op_list, int& mult,
                   std::span<Vec3<float>> orb, std::span<int> sub_orbit, bool primitive_lattice,
                   bool no_reduction) {
    const std::string_view lat = primitive_lattice ? std::string_view("P") : std::string_view(g.Lattice_Type);
    // The orbit with the lattice of the sub-orbits.
    mult = 0;
    std::fill(sub_orbit.begin(), sub_orbit.end(), 0);
    if (orb.empty()) return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
    const auto ops = Group_Operators(g);
    const Site_Orbit_Rule rule{Site_Nearness{LTCX_Math_General::Epss_Val()}, lat, g.Latt_trans, !no_reduction};
    Image_Room room;
    const std::span<D3> s_images = room.For(orb.size());
    if (!Orbit_Walk(x, ops, rule, mult, orb, {}, s_images))
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
    if (static_cast<int>(sub_orbit.size()) < mult)
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Sub-orbit array too small"));
    const double eps = rule.near.Exact();
    const Lattice_Vectors lattice(lat, g.Latt_trans);
    int label = 1;
    const int n = static_cast<int>(ops.size());
    const int nlist = std::min<int>(static_cast<int>(op_list.size()), std::max(g.Multiplicity, 0));
    for (int i = 0; i < mult; ++i) {
        if (sub_orbit[i] != 0) continue;
        for (int h = 0; h < nlist && op_list[h] != 0; ++h) {
            if (op_list[h] < 1 || op_list[h] > n) continue;
            const D3 y = Image(ops[std::size_t(op_list[h] - 1)], s_images[std::size_t(i)]);
            for (int j = 0; j < mult; ++j)
                if (sub_orbit[j] == 0 && Same_Image(s_images[std::size_t(j)], y, lattice.v, eps)) {
                    sub_orbit[j] = label;
                    break;
                }
        }
        ++label;
    }
}

bool Site_Orbit(const Vec3<float>& x, std::span<const Symmetry_Operator_Type> ops, const Site_Orbit_Rule& rule,
                int& count, std::span<Vec3<float>> orb, std::span<int> op_index, std::span<int> point_of) {
    Image_Room room;
    return Orbit_Walk(x, ops, rule, count, orb, op_index, room.For(orb.size()), point_of);
}

void Wyckoff_Orbit(const Space_Group_Type& g, std::string_view position_text, int& n_orbit,
                   std::span<std::string> orbit_texts) {
    for (auto& t : orbit_texts) t.clear();
    n_orbit = 0;
    std::string first(position_text);
    LTCX_Text::Adjust_Left(first);
    first = std::string(LTCX_Text::Trimmed(first));
    if (first.empty()) return;
    if (orbit_texts.empty())
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
    n_orbit = 1;
    orbit_texts[0] = first;
    Mat3<int> w{};
    Vec3<float> wt{};
    Read_Xsym(position_text, 1, w, wt);
    ERR_Symm = false;  // a special position reads as a singular operator; the message is kept
    auto frac = [](float v) { return v + 10.0f - std::floor(v + 10.0f); };
    const int nl = std::max(g.Num_Lattice, 1);
    const int nrep = std::min<int>(g.Multiplicity / nl, static_cast<int>(g.SymOp.size()));
    auto known = [&](const std::string& t) {
        for (int k = 0; k < n_orbit; ++k)
            if (orbit_texts[k] == t) return true;
        return false;
    };
    for (int j = 1; j < nrep; ++j) {
        const auto& op = g.SymOp[j];
        Mat3<float> m{};
        Vec3<float> t{};
        for (int a = 0; a < 3; ++a) {
            t[a] = op.Translation[a];
            for (int b = 0; b < 3; ++b) {
                int v = 0;
                for (int c = 0; c < 3; ++c) v += op.Rotation[a][c] * w[c][b];
                m[a][b] = static_cast<float>(v);
                t[a] += op.Rotation[a][b] * wt[b];
            }
            t[a] = frac(t[a]);
        }
        std::string text(LTCX_Text::Trimmed(Get_SymSymbR(m, t)));
        LTCX_Text::Adjust_Left(text);
        if (known(text)) continue;
        bool dup = false;
        for (int c = 1; c < g.Num_Lattice && !dup; ++c) {
            const auto& v = g.Latt_trans[c];
            Vec3<float> tc{frac(t[0] + v[0]), frac(t[1] + v[1]), frac(t[2] + v[2])};
            std::string tt(LTCX_Text::Trimmed(Get_SymSymbR(m, tc)));
            LTCX_Text::Adjust_Left(tt);
            dup = known(tt);
        }
        if (dup) continue;
        if (n_orbit == static_cast<int>(orbit_texts.size()))
            return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
        orbit_texts[n_orbit++] = text;
    }
}

void Sym_B_Relations_Op(const Mat3<int>& r, std::array<int, 6>& b_codes,
                        std::array<float, 6>& b_multipliers) {
    Init_Err_Symm();
    // Component j <-> index pair (i, k).
    static constexpr int P[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    // Row j of m: (R b R^T)_j - b_j as a combination of b_1..b_6.
    int m[6][6] = {};
    for (int j = 0; j < 6; ++j) {
        const int i = P[j][0], k = P[j][1];
        for (int c = 0; c < 6; ++c) {
            const int a = P[c][0], b = P[c][1];
            m[j][c] = a == b ? r[i][a] * r[k][a] : r[i][a] * r[k][b] + r[i][b] * r[k][a];
        }
        m[j][j] -= 1;
    }
    // The solutions of m b = 0: reduced row echelon form with the columns
    // taken from the last, so that the free components are the first ones
    // (b11 before b22, b12 tied to b11) and every other follows one of them.
    double a[6][6];
    for (int j = 0; j < 6; ++j)
        for (int c = 0; c < 6; ++c) a[j][c] = m[j][5 - c];
    int pivot_col[6];
    int rank = 0;
    for (int c = 0; c < 6 && rank < 6; ++c) {
        int best = -1;
        for (int j = rank; j < 6; ++j)
            if (std::fabs(a[j][c]) > 1e-9 && (best < 0 || std::fabs(a[j][c]) > std::fabs(a[best][c])))
                best = j;
        if (best < 0) continue;
        std::swap(a[best], a[rank]);
        const double p = a[rank][c];
        for (double& v : a[rank]) v /= p;
        for (int j = 0; j < 6; ++j)
            if (j != rank && std::fabs(a[j][c]) > 1e-12) {
                const double f = a[j][c];
                for (int k = 0; k < 6; ++k) a[j][k] -= f * a[rank][k];
            }
        pivot_col[rank++] = c;
    }
    b_codes.fill(-1);
    b_multipliers.fill(0.0f);
    bool is_pivot[6] = {};
    for (int r = 0; r < rank; ++r) is_pivot[5 - pivot_col[r]] = true;
    for (int j = 0; j < 6; ++j)
        if (!is_pivot[j]) b_codes[j] = j + 1, b_multipliers[j] = 1.0f;
    for (int r = 0; r < rank; ++r) {
        const int j = 5 - pivot_col[r];
        // b_j = -sum over free components f of a[r][f] b_f; at most one may occur.
        int nfree = 0;
        for (int c = 0; c < 6; ++c)
            if (c != pivot_col[r] && std::fabs(a[r][c]) > 1e-9) {
                ++nfree;
                b_codes[j] = 5 - c + 1;
                b_multipliers[j] = static_cast<float>(-a[r][c]);
            }
        if (nfree == 0) b_codes[j] = j + 1, b_multipliers[j] = 0.0f;  // the component is zero
        if (nfree > 1) b_codes[j] = -1;
    }
    for (int j = 0; j < 6; ++j)
        if (b_codes[j] == -1)
            return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess,
                                              "Symmetry relations in B Factors are wrong! "));
}

void Sym_B_Relations_St(std::string_view op_text, std::array<int, 6>& b_codes,
                        std::array<float, 6>& b_multipliers) {
    Mat3<int> r{};
    Read_Xsym(op_text, 1, r);
    Sym_B_Relations_Op(r, b_codes, b_multipliers);
}

}  // namespace LTCX_Crystallographic_Symmetry
