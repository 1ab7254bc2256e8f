// The coordination tables as the searches leave them: every slot in the
// order of the nested loops that define it, and storage that follows the
// neighbours found rather than the atoms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "crystal/distance_tables.hpp"
#include "crystal/distances.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace LTCX_Distances_Angles;
using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;
using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;

namespace {

using Params = std::array<double, 6>;

double Metric_Length(const Params& p, const std::array<double, 3>& v) {
    const double r = M_PI / 180.0;
    const double ca = std::cos(p[3] * r), cb = std::cos(p[4] * r), cg = std::cos(p[5] * r);
    const double a = p[0] * v[0], b = p[1] * v[1], c = p[2] * v[2];
    return std::sqrt(a * a + b * b + c * c + 2 * a * b * cg + 2 * a * c * cb + 2 * b * c * ca);
}

struct Slot {
    int atom, op;
    std::array<double, 3> trans;
    double dist;
};

// The neighbours of atom i as the loops of the search's definition give
// them, in double precision: partner p, operator j, t1, t2, t3 (-4..4) and
// the centring vector innermost; a candidate is kept when it lies within
// dist_max, not within 0.01 A of the centre nor of an image of p kept
// before. Without sigmas the operators are those of one lattice point with
// the centring vectors; with sigmas every operator and no centring loop.
// Translations -reach..reach (4 unless the cell is many cutoffs wide).
std::vector<Slot> Nested_Loops(const Params& p, const Space_Group_Type& g, const Atom_List_Type& atoms, int i,
                               double dist_max, bool sigma, int reach = 4) {
    const auto& x0 = atoms.Atom[std::size_t(i - 1)].X;
    const int n_latt = sigma ? 1 : g.Num_Lattice;
    const int n_ops = sigma ? g.Multiplicity : g.Multiplicity / g.Num_Lattice;
    std::vector<Slot> out;
    for (int a = 1; a <= atoms.N_Atoms; ++a) {
        std::vector<std::array<double, 3>> kept{{double(x0[0]), double(x0[1]), double(x0[2])}};
        const auto& xa = atoms.Atom[std::size_t(a - 1)].X;
        for (int j = 1; j <= n_ops; ++j) {
            const auto& op = g.SymOp[std::size_t(j - 1)];
            std::array<double, 3> y{};
            for (int m = 0; m < 3; ++m) {
                y[m] = op.Translation[m];
                for (int k = 0; k < 3; ++k) y[m] += op.Rotation[m][k] * double(xa[k]);
            }
            for (int t1 = -reach; t1 <= reach; ++t1)
                for (int t2 = -reach; t2 <= reach; ++t2)
                    for (int t3 = -reach; t3 <= reach; ++t3)
                        for (int l = 0; l < n_latt; ++l) {
                            const auto& L = g.Latt_trans[std::size_t(l)];
                            const std::array<double, 3> T{L[0] + t1, L[1] + t2, L[2] + t3};
                            const std::array<double, 3> x{y[0] + T[0], y[1] + T[1], y[2] + T[2]};
                            const double d =
                                Metric_Length(p, {x[0] - x0[0], x[1] - x0[1], x[2] - x0[2]});
                            if (d > dist_max) continue;
                            bool same = false;
                            for (const auto& u : kept)
                                same = same || Metric_Length(p, {x[0] - u[0], x[1] - u[1], x[2] - u[2]}) <= 0.01;
                            if (same) continue;
                            kept.push_back(x);
                            out.push_back({a, sigma ? j : 0, T, d});
                        }
        }
    }
    return out;
}

Atom_List_Type Random_Atoms(int n, unsigned seed, std::vector<Vec3<float>> fixed = {}) {
    Atom_List_Type atoms;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int k = 0; k < n; ++k) {
        Atom_Type t;
        t.Label = "A" + std::to_string(k + 1);
        t.X = std::size_t(k) < fixed.size() ? fixed[std::size_t(k)] : Vec3<float>{u(rng), u(rng), u(rng)};
        t.X_Sigma = {0.001f, 0.001f, 0.001f};
        atoms.Atom.push_back(t);
    }
    atoms.N_Atoms = n;
    return atoms;
}

// Every slot of every atom (or of every step-th) against the nested loops;
// false at the first difference, with a message.
::testing::AssertionResult Slots_As_Defined(const Params& p, const Space_Group_Type& g, const Atom_List_Type& atoms,
                                            double dist_max, bool sigma, int step = 1, int reach = 4) {
    const auto& ct = Coord_Tables;
    std::size_t total = 0;
    for (int i = 1; i <= atoms.N_Atoms; i += step) {
        const auto want = Nested_Loops(p, g, atoms, i, dist_max, sigma, reach);
        for (const Slot& s : want)
            if (std::fabs(s.dist - dist_max) < 1e-4)
                return ::testing::AssertionFailure() << "a neighbour at the cutoff: choose another";
        if (ct.Count(i) != int(want.size()))
            return ::testing::AssertionFailure() << "atom " << i << ": " << ct.Count(i) << " slots, not "
                                                 << want.size();
        for (int s = 1; s <= ct.Count(i); ++s) {
            const Slot& w = want[std::size_t(s - 1)];
            const auto& t = ct.Trans(s, i);
            bool same = ct.Atom(s, i) == w.atom && ct.Op(s, i) == w.op && std::fabs(ct.Dist(s, i) - w.dist) < 2e-4;
            for (int m = 0; m < 3; ++m) same = same && std::fabs(t[m] - w.trans[m]) < 1e-5;
            if (!same)
                return ::testing::AssertionFailure()
                       << "atom " << i << " slot " << s << ": partner " << ct.Atom(s, i) << " op " << ct.Op(s, i)
                       << " at " << ct.Dist(s, i) << ", not partner " << w.atom << " op " << w.op << " at "
                       << w.dist;
        }
        total += want.size();
    }
    if (total == 0) return ::testing::AssertionFailure() << "no neighbours at all";
    return ::testing::AssertionSuccess();
}

struct Structure {
    const char* group;
    Params cell;
    Atom_List_Type atoms;
    double dist_max;
};

}  // namespace

// The order of the slots, the partners, operators, translations and
// distances: what the nested loops of the definition give, whether a centre
// visits few images one by one or many through bins, with centring vectors,
// special positions whose images coincide, and sigmas.
TEST(CoordTables, SlotsFollowTheNestedLoopsOfTheSearch) {
    const std::vector<Structure> cases = {
        // Few images, several of each partner within reach.
        {"P 1", {6.0, 6.5, 7.0, 80, 100, 95}, Random_Atoms(8, 3), 4.3},
        // Many images: bins.
        {"P 1", {9.5, 10.0, 10.5, 90, 97, 90}, Random_Atoms(60, 4), 3.3},
        // Centring vectors, and Mg, Al and O of spinel on special positions.
        {"F d -3 m:2",
         {8.0832, 8.0832, 8.0832, 90, 90, 90},
         Random_Atoms(4, 5, {{0.125f, 0.125f, 0.125f}, {0.5f, 0.5f, 0.5f}, {0.2624f, 0.2624f, 0.2624f}}),
         3.6},
        // Beside the twofold axis by 0.002 A: its two images are one
        // neighbour by the merging distance, not by coinciding.
        {"C 1 2/c 1", {12.0, 6.0, 9.0, 90, 110, 90}, Random_Atoms(6, 6, {{0.0f, 0.3f, 0.2501f}}), 4.1},
        {"R -3 c", {6.0, 6.0, 14.0, 90, 90, 120}, Random_Atoms(5, 7, {{0.0f, 0.0f, 0.25f}}), 3.9},
    };
    for (const Structure& c : cases) {
        Cell_Type cell;
        ASSERT_TRUE(Set_Crystal_Cell({float(c.cell[0]), float(c.cell[1]), float(c.cell[2])},
                                     {float(c.cell[3]), float(c.cell[4]), float(c.cell[5])}, cell));
        Space_Group_Type g;
        Set_SpaceGroup(c.group, g);
        for (bool sigma : {false, true}) {
            if (sigma)
                Calc_Distances_Angles_Sigma(float(c.dist_max), 0.0f, cell, g, c.atoms);
            else
                Calc_Distances_Angles(float(c.dist_max), 0.0f, cell, g, c.atoms);
            ASSERT_FALSE(ERR_Geometry) << c.group;
            EXPECT_TRUE(Slots_As_Defined(c.cell, g, c.atoms, c.dist_max, sigma)) << c.group << " sigma " << sigma;
        }
    }
}

// A search of the same atoms after one that needed fewer slots: the rows
// overwritten in place give way to wider ones part way, and the result is
// still the definition's.
TEST(CoordTables, WiderRowsAfterNarrowOnesOfTheSameAtoms) {
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    const Params roomy{30, 30, 30, 90, 90, 90}, tight{7.0, 7.2, 7.4, 90, 90, 90};
    Cell_Type a, b;
    ASSERT_TRUE(Set_Crystal_Cell({30, 30, 30}, {90, 90, 90}, a));
    ASSERT_TRUE(Set_Crystal_Cell({7.0f, 7.2f, 7.4f}, {90, 90, 90}, b));
    const auto atoms = Random_Atoms(30, 8);
    Calc_Distances_Angles(3.1f, 0.0f, a, g, atoms);
    const int narrow = Coord_Tables.Max_Coord;
    Calc_Distances_Angles(3.1f, 0.0f, b, g, atoms);
    EXPECT_GT(Coord_Tables.Max_Coord, narrow);
    EXPECT_TRUE(Slots_As_Defined(tight, g, atoms, 3.1, false));
    // And back: the narrower search gives the slots of the wider one back.
    const int wide = Coord_Tables.Max_Coord;
    Calc_Distances_Angles(3.1f, 0.0f, a, g, atoms);
    EXPECT_LT(Coord_Tables.Max_Coord, wide);
    EXPECT_TRUE(Slots_As_Defined(roomy, g, atoms, 3.1, false));
}

// 5,000 atoms at the density of an oxide (13.3 A^3 an atom), 6 A: about 68
// neighbours an atom. Tables of atoms x operators slots took 700 MB here;
// they now hold less than twice what is found, and a later search with a
// short cutoff keeps no more than it needs.
TEST(CoordTables, StorageFollowsTheNeighboursFound) {
    const int n = 5000;
    const float a = float(std::cbrt(13.3 * n));
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({a, a, a}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    const auto atoms = Random_Atoms(n, 9);
    const auto bytes = [](bool capacity) {
        const auto& t = Coord_Tables;
        const auto size = [&](const auto& v) { return (capacity ? v.capacity() : v.size()) * sizeof(v[0]); };
        return size(t.Neighbour_Atom) + size(t.Neighbour_Op) + size(t.Neighbour_Dist) + size(t.Neighbour_Sigma) +
               size(t.Neighbour_Trans);
    };
    const auto found = [&] {
        std::size_t k = 0;
        for (int i = 1; i <= n; ++i) k += std::size_t(Coord_Tables.Count(i));
        return k;
    };
    Deallocate_Coord_Tables();
    Calc_Distances_Angles(6.0f, 0.0f, cell, g, atoms);
    ASSERT_FALSE(ERR_Geometry);
    const std::size_t many = found();
    EXPECT_NEAR(double(many) / n, 4.18879 * 216.0 / 13.3, 3.0);
    constexpr std::size_t Slot_Bytes = 28;  // atom, operator, distance, sigma, translation
    EXPECT_LT(bytes(true), 2 * many * Slot_Bytes);
    EXPECT_LT(bytes(true), std::size_t(50) << 20);

    Calc_Distances_Angles(2.0f, 0.0f, cell, g, atoms);
    const std::size_t few = found();
    ASSERT_LT(few * 10, many);
    EXPECT_LT(bytes(false), bytes(true) / 4);
}

// Thousands of atoms, each centre meeting a few dozen of them once: the
// hits put in the order of the partners through their digits. A first
// search and a repeated one (rows overwritten in place), every 53rd atom
// against the nested loops (the cell is eight cutoffs wide: translations
// of one cell reach every neighbour).
TEST(CoordTables, ManyPartnersOfThousandsOfAtomsInOrder) {
    const int n = 4200;
    const double a = std::cbrt(13.3 * n);
    const Params p{a, 1.02 * a, 0.98 * a, 90, 93, 90};
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({float(p[0]), float(p[1]), float(p[2])}, {90, 93, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    const auto atoms = Random_Atoms(n, 11);
    Deallocate_Coord_Tables();
    for (int pass = 0; pass < 2; ++pass) {
        Calc_Distances_Angles(4.5f, 0.0f, cell, g, atoms);
        ASSERT_FALSE(ERR_Geometry);
        EXPECT_TRUE(Slots_As_Defined(p, g, atoms, 4.5, false, 53, 1)) << "pass " << pass;
    }
}

// The optimiser's partial update after a move that crowds an atom: its row
// and those of its new neighbours outgrow the slots of the tables, which
// widen; the tables are then those of a full search.
TEST(CoordTables, PartialUpdateWidensTheTables) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({12, 12, 12}, {90, 90, 90}, cell));
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    // A loose grid of 27 atoms 4 A apart: no neighbour within 3 A.
    Atom_List_Type atoms;
    for (int k = 0; k < 27; ++k) {
        Atom_Type t;
        t.Label = "G" + std::to_string(k + 1);
        t.X = {float(k % 3) / 3.0f + 0.01f, float(k / 3 % 3) / 3.0f, float(k / 9) / 3.0f};
        atoms.Atom.push_back(t);
    }
    atoms.N_Atoms = 27;
    int max_coord = 0;
    Allocate_Coord_Tables(27, g.Multiplicity, 3.0f, max_coord);
    ASSERT_TRUE(Set_Distance_Table(max_coord, 3.0f, cell, g, atoms));
    const int before = Coord_Tables.Max_Coord;
    // Atom 1 to the centre of the square of atoms 2, 3, 5 and 6: four
    // neighbours at 2 sqrt 2 A.
    atoms.Atom[0].X = {0.51f, 1.0f / 6.0f, 0.0f};
    ASSERT_TRUE(Set_Partial_Distance_Table(1, max_coord, 3.0f, cell, g, atoms));
    EXPECT_GT(Coord_Tables.Max_Coord, before);
    const auto partial = Coord_Tables;
    ASSERT_TRUE(Set_Distance_Table(max_coord, 3.0f, cell, g, atoms));
    ASSERT_EQ(Coord_Tables.Count(1), 4);
    EXPECT_NEAR(Coord_Tables.Dist(1, 1), 2.0f * std::sqrt(2.0f), 1e-4f);
    for (int i = 1; i <= 27; ++i) {
        ASSERT_EQ(partial.Count(i), Coord_Tables.Count(i)) << i;
        for (int s = 1; s <= partial.Count(i); ++s) {
            EXPECT_EQ(partial.Atom(s, i), Coord_Tables.Atom(s, i));
            EXPECT_EQ(partial.Op(s, i), Coord_Tables.Op(s, i));
            EXPECT_FLOAT_EQ(partial.Dist(s, i), Coord_Tables.Dist(s, i));
            EXPECT_EQ(partial.Trans(s, i), Coord_Tables.Trans(s, i));
        }
    }
}
