#include "crystal/distance_tables.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "crystal/coord_table_rows.hpp"
#include "crystal/neighbour_window.hpp"
#include "math/fixed_text.hpp"
#include "math/threads.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Distances_Angles {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

struct Search_Input {
    int n_atoms;
    int n_ops;
    int max_coord;
    float dist_max;
    Vec3<float> spacing;
    Vec3<float> reach;
    const Mat3<float>* orth;
    const Atom_List_Type* atoms;
    const Space_Group_Type* group;
    // Operator images of every partner, coordinate by coordinate, at
    // [partner * n_ops + op], as they are and reduced into [0, 1); null to
    // compute them on the way.
    const float* image[3];
    const float* reduced[3];
};

// x - floor(x) without a library call (|x| < 2^22).
inline float Fraction(float x) {
    const float t = float(int(x));
    return x - (t > x ? t - 1.0f : t);
}

// The images of partner j (from 1) within the cutoff of x0, in the order
// operator, t1, t2, t3, each given to emit(op, d, t); the search stops when
// emit returns false (no room), and so does this function.
template <class Emit>
bool Search_Partner(const Search_Input& in, const Vec3<float>& x0, int j, std::vector<Vec3<float>>& accepted,
                    Emit&& emit) {
    accepted.clear();
    accepted.push_back(x0);
    const Vec3<float>& xj = in.atoms->Atom[std::size_t(j - 1)].X;
    const bool stored = in.image[0] != nullptr;
    const std::size_t first = std::size_t(j - 1) * std::size_t(in.n_ops);
    // A branch-free, vectorised first pass marks the images that some
    // translation can bring within reach (about a quarter in a dense
    // structure); only those are searched.
    std::array<unsigned char, 192> near{};
    const bool prefilter = in.reduced[0] != nullptr && in.n_ops <= int(near.size()) && in.reach[0] >= 0.0f &&
                           in.reach[1] >= 0.0f && in.reach[2] >= 0.0f;
    if (prefilter) {
        // An integer t within reach of x0 - y exists when the reduced
        // difference c in (-1, 1) lies within reach of 0 or of +-1 (pure
        // comparisons, so the loop vectorises); the margin keeps the pass a
        // superset of the exact window below.
        const float *px = in.reduced[0] + first, *py = in.reduced[1] + first, *pz = in.reduced[2] + first;
        const float fx = Fraction(x0[0]), fy = Fraction(x0[1]), fz = Fraction(x0[2]);
        const float rx = in.reach[0] + 1.0e-4f, ry = in.reach[1] + 1.0e-4f, rz = in.reach[2] + 1.0e-4f;
#pragma omp simd
        for (int op = 0; op < in.n_ops; ++op) {
            const float cx = std::fabs(fx - px[op]), cy = std::fabs(fy - py[op]), cz = std::fabs(fz - pz[op]);
            near[std::size_t(op)] =
                (unsigned char)(((cx <= rx) | (cx >= 1.0f - rx)) & ((cy <= ry) | (cy >= 1.0f - ry)) &
                                ((cz <= rz) | (cz >= 1.0f - rz)));
        }
    }
    for (int op = 1; op <= in.n_ops; ++op) {
        if (prefilter && !near[std::size_t(op - 1)]) continue;
        const std::size_t k = first + std::size_t(op - 1);
        const Vec3<float> y =
            stored ? Vec3<float>{in.image[0][k], in.image[1][k], in.image[2][k]}
                   : LTCX_Crystallographic_Symmetry::ApplySO(in.group->SymOp[std::size_t(op - 1)], xj);
        Vec3<int> lo, hi;
        if (!Detail::Translation_Window(x0, y, in.reach, lo, hi)) continue;
        for (int t1 = lo[0]; t1 <= hi[0]; ++t1)
            for (int t2 = lo[1]; t2 <= hi[1]; ++t2)
                for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
                    const Vec3<float> x1{y[0] + float(t1), y[1] + float(t2), y[2] + float(t3)};
                    const Vec3<float> dx{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
                    if (Detail::Beyond_Planes(dx, in.spacing, in.dist_max)) continue;
                    // Both tests only reject, so the cheaper distance test
                    // goes first and the duplicate scan sees fewer candidates.
                    const float d = Detail::Cart_Length(*in.orth, dx);
                    if (d < 0.001f || d > in.dist_max) continue;
                    if (Detail::Already_Seen(accepted, x1)) continue;
                    if (!emit(op, d, Vec3<float>{float(t1), float(t2), float(t3)})) return false;
                    accepted.push_back(x1);
                }
    }
    return true;
}

// The neighbours of atom i (from 1) into row; false when it has more than
// max_coord of them.
bool Search_Atom(const Search_Input& in, int i, std::vector<Vec3<float>>& accepted,
                 std::vector<Detail::Neighbour_Slot>& row) {
    row.clear();
    const Vec3<float> x0 = in.atoms->Atom[std::size_t(i - 1)].X;
    for (int j = 1; j <= in.n_atoms; ++j) {
        const bool room = Search_Partner(in, x0, j, accepted, [&](int op, float d, const Vec3<float>& t) {
            if (int(row.size()) == in.max_coord) return false;
            row.push_back({j, op, d, 0.0f, t});
            return true;
        });
        if (!room) return false;
    }
    return true;
}

// Atom m's list after partner j has moved: since the slots are ordered by
// partner and each partner is searched on its own, only j's block changes;
// it is searched again and spliced in, giving what a full search of m
// would give. False when the new list would not fit (m's count is then 0).
bool Replace_Partner_Block(const Search_Input& in, int m, int j, std::vector<Vec3<float>>& accepted,
                           std::vector<Detail::Neighbour_Slot>& block) {
    const auto& ct = Coord_Tables;
    const std::size_t base = std::size_t(m - 1) * std::size_t(ct.Max_Coord);
    // A count beyond the room (tables filled for another call) reads no further than it.
    const int count = std::clamp(ct.Neighbour_Count[std::size_t(m - 1)], 0, ct.Max_Coord);
    int first = 0;  // the block is [first, last) in 0-based slots
    while (first < count && ct.Neighbour_Atom[base + std::size_t(first)] < j) ++first;
    int last = first;
    while (last < count && ct.Neighbour_Atom[base + std::size_t(last)] == j) ++last;
    const int room = in.max_coord - (count - (last - first));
    const Vec3<float> x0 = in.atoms->Atom[std::size_t(m - 1)].X;
    block.clear();
    const bool fits = Search_Partner(in, x0, j, accepted, [&](int op, float d, const Vec3<float>& t) {
        if (int(block.size()) >= room) return false;
        block.push_back({j, op, d, 0.0f, t});
        return true;
    });
    if (!fits) {
        Detail::Replace_Row(m, {});
        return false;
    }
    Detail::Splice_Row(m, first, last, block);
    return true;
}

// Checks the tables against the call and fills the common input.
bool Prepare(const char* who, int max_coord, float dist_max, const Cell_Type& cell, const Space_Group_Type& g,
             const Atom_List_Type& atoms, Search_Input& in) {
    Init_Err_Geometry();
    const auto& ct = Coord_Tables;
    in.n_atoms = std::clamp(atoms.N_Atoms, 0, int(atoms.Atom.size()));
    in.n_ops = std::clamp(g.Multiplicity, 0, int(g.SymOp.size()));
    in.max_coord = max_coord;
    in.dist_max = dist_max;
    in.spacing = Detail::Plane_Spacings(cell);
    in.reach = Detail::Reach(in.spacing, dist_max);
    in.orth = &cell.Cr_Orth_cel;
    in.atoms = &atoms;
    in.group = &g;
    in.image[0] = in.image[1] = in.image[2] = nullptr;
    in.reduced[0] = in.reduced[1] = in.reduced[2] = nullptr;
    if (in.n_atoms > ct.Num_Atoms)
        return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                     std::string(who) + ": the coordination tables hold " +
                                         std::to_string(ct.Num_Atoms) + " atoms, not " +
                                         std::to_string(in.n_atoms));
    if (max_coord < 0)
        return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                     std::string(who) + ": no room for " + std::to_string(max_coord) +
                                         " neighbours an atom");
    return true;
}

bool Too_Many(const Atom_List_Type& atoms, int i) {
    return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                 " => Too many distances around atom: " +
                                     LTCX_Text::Fixed_Text(atoms.Atom[std::size_t(i - 1)].Label, 5));
}

}  // namespace

bool Set_Distance_Table(int max_coord, float dist_max, const Cell_Type& cell, const Space_Group_Type& g,
                        const Atom_List_Type& atoms) {
    Search_Input in;
    if (!Prepare("Set_Distance_Table", max_coord, dist_max, cell, g, atoms, in)) return false;
    const int n = in.n_atoms;
    // Every image of every partner once, instead of once per origin atom.
    const std::size_t plane = std::size_t(n) * std::size_t(in.n_ops);
    std::vector<float> images(6 * plane);  // three planes as they are, three reduced
    // The reduced planes serve only when every coordinate is of a sane size.
    bool sane = true;
    for (int j = 0; j < n; ++j)
        for (int m = 0; m < 3; ++m) sane = sane && std::fabs(atoms.Atom[std::size_t(j)].X[m]) < 4.0e6f;
    for (int j = 0; j < n; ++j)
        for (int op = 0; op < in.n_ops; ++op) {
            const Vec3<float> y = LTCX_Crystallographic_Symmetry::ApplySO(g.SymOp[std::size_t(op)],
                                                                          atoms.Atom[std::size_t(j)].X);
            const std::size_t k = std::size_t(j) * std::size_t(in.n_ops) + std::size_t(op);
            for (int m = 0; m < 3; ++m) {
                sane = sane && std::fabs(y[m]) < 4.0e6f;
                images[std::size_t(m) * plane + k] = y[m];
                images[std::size_t(3 + m) * plane + k] = sane ? Fraction(y[m]) : 0.0f;
            }
        }
    for (int m = 0; m < 3; ++m) {
        in.image[m] = images.data() + std::size_t(m) * plane;
        in.reduced[m] = sane ? images.data() + std::size_t(3 + m) * plane : nullptr;
    }

    // The atoms' rows are searched in blocks, in parallel, then written in
    // order: the tables take the slots the widest row needs.
    constexpr int Block = 32;
    const int n_blocks = (n + Block - 1) / Block;
    struct Block_Rows {
        std::vector<Detail::Neighbour_Slot> slots;
        std::vector<int> end;  // of each atom's row in slots
        int bad = 0;           // the first atom with too many neighbours, 0 for none
    };
    std::vector<Block_Rows> blocks(static_cast<std::size_t>(n_blocks));
// Each atom's search is costly: from 17 atoms every thread the load leaves
    // free pays.
#pragma omp parallel if (n > 16) num_threads(LTCX_Threads::Threads_For(long(n) * LTCX_Threads::Min_Parallel_Work))
    {
        std::vector<Vec3<float>> accepted;
        std::vector<Detail::Neighbour_Slot> row;
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < n_blocks; ++b) {
            Block_Rows& out = blocks[std::size_t(b)];
            for (int i = b * Block + 1; i <= std::min(n, (b + 1) * Block); ++i) {
                if (!Search_Atom(in, i, accepted, row)) {
                    out.bad = i;
                    break;
                }
                out.slots.insert(out.slots.end(), row.begin(), row.end());
                out.end.push_back(int(out.slots.size()));
            }
        }
    }
    Detail::Row_Writer tables(Coord_Tables.Num_Atoms, Coord_Tables.Max_Coord);
    int i = 1;
    for (const Block_Rows& b : blocks) {
        for (std::size_t k = 0; k < b.end.size(); ++k, ++i) {
            const std::size_t from = k == 0 ? 0 : std::size_t(b.end[k - 1]);
            tables.Write(i, std::span(b.slots).subspan(from, std::size_t(b.end[k]) - from));
        }
        if (b.bad) {
            tables.Fail(b.bad);
            return Too_Many(atoms, b.bad);
        }
    }
    tables.Finish();
    return true;
}

bool Set_Partial_Distance_Table(int atom_index, int max_coord, float dist_max, const Cell_Type& cell,
                                const Space_Group_Type& g, const Atom_List_Type& atoms) {
    Search_Input in;
    if (!Prepare("Set_Partial_Distance_Table", max_coord, dist_max, cell, g, atoms, in)) return false;
    const int n = in.n_atoms;
    if (atom_index < 1 || atom_index > n)
        return LTCX_Error::Set_Error(ERR_Geometry, ERR_Geometry_Mess,
                                     "Set_Partial_Distance_Table: no atom " + std::to_string(atom_index));
    const auto& ct = Coord_Tables;
    // Atoms that were or now are neighbours of the moved one: the relation is
    // symmetric, so these are exactly the lists holding a block of it.
    std::vector<unsigned char> touched(std::size_t(n), 0);
    std::vector<Vec3<float>> accepted;
    std::vector<Detail::Neighbour_Slot> row;
    const int before = std::clamp(ct.Count(atom_index), 0, std::min(max_coord, ct.Max_Coord));
    for (int s = 1; s <= before; ++s) {
        const int p = ct.Atom(s, atom_index);
        if (p >= 1 && p <= n) touched[std::size_t(p - 1)] = 1;
    }
    if (!Search_Atom(in, atom_index, accepted, row)) {
        Detail::Replace_Row(atom_index, {});
        return Too_Many(atoms, atom_index);
    }
    Detail::Replace_Row(atom_index, row);
    for (const auto& slot : row) touched[std::size_t(slot.atom - 1)] = 1;
    touched[std::size_t(atom_index - 1)] = 0;  // its own list is complete
    for (int m = 1; m <= n; ++m)
        if (touched[std::size_t(m - 1)] && !Replace_Partner_Block(in, m, atom_index, accepted, row))
            return Too_Many(atoms, m);
    return true;
}

}  // namespace LTCX_Distances_Angles
