// Unit-cell determination from measured points: spot and inter-spot
// vectors, merged into directions, triples of frequent short directions as
// reciprocal bases, Niggli and conventional cells, ranking and indexing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <ostream>
#include <string>

#include "crystal/cell_reduction.hpp"
#include "instruments/diffractometer_geometry.hpp"
#include "math/integer_arithmetic.hpp"
#include "math/math_3d.hpp"
#include "orvane/visualiser.hpp"

namespace Orvane {

namespace {

// Finds a unit cell that gives the measured points nearly whole-number indices. Find_Cells turns
// the visible points into vectors, merges these into weighted directions, and tries triples of the
// heaviest ones as basis columns. Residual measures how far a basis is from whole indices; it
// filters the raw triples and then, over the same directions, the cells reduced from them. The
// cell with the lowest residual is written to the first cell of the crystal, and its matrix
// indexes the points and, when a plane file is loaded, the planes.
constexpr float Length_Tol = 0.008f;
constexpr float Min_Volume = 40.0f, Max_Volume = 250000.0f;
constexpr float Distinct_Volume_Percent = 5.0f;
// Compared with the residual divided by the number of selected directions, so it bounds the
// average, over directions, of the summed deviation of the three indices.
constexpr float Residual_Limit = 0.2f;
constexpr int Max_Candidates = 90;
// The vector table grows with the square of the points: beyond this many
// visible points only the first are taken (with a console line).
constexpr int Max_Search_Points = 1000;

struct Vector_Entry {
    Vec3f x;
    float length;
};

// During merging x and length hold running sums over weight vectors; they become averages only
// after the division by weight.
struct Direction {
    Vec3f x{};
    float length = 0;
    int weight = 0;
};

// The entries of dirs are positions in the selected list, from which the basis is built again for
// the reduction.
struct Candidate {
    float volume;
    std::array<float, 6> cell;
    std::array<int, 3> dirs;
};

// P takes a Cartesian vector to indices in this cell. R is the plain sum over the selected
// directions, not yet divided by their number.
struct Accepted {
    std::array<float, 6> cell;
    Mat3f P;
    float R;
    std::string type;
};

// With the basis vectors as columns, the matrix takes indices to Cartesian components and its
// inverse takes a vector to its indices.
Mat3f Columns(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
    return {{{a[0], b[0], c[0]}, {a[1], b[1], c[1]}, {a[2], b[2], c[2]}}};
}

// Indices of 1.05, 0 and 1.90 add 0.05 + 0 + 0.10 = 0.15. One direction can add at most 1.5, half
// a unit for each index.
float Residual(const Mat3f& m, const std::vector<Direction>& sel) {
    float r = 0;
    for (const Direction& d : sel) {
        const Vec3f h = Times(m, d.x);
        for (int k = 0; k < 3; ++k) r += std::abs(h[k] - float(Nint(h[k])));
    }
    return r;
}

std::string Fmt_I(int width, long long x) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%*lld", width, x);
    return buf;
}

std::string Trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

// Returns false when no triple passes or no reduced cell is accepted; up to then only the console
// has been written, so the old cell and indices remain. D_Min must be positive, as its inverse is
// the longest vector length admitted: 0.5 gives 2.0.
bool Find_Cells(Visualiser& v) {
    std::ostream& o = *v.console;
    const Point_Data& pts = v.points;
    const float s = 1.0f / v.crystal.D_Min;
    const float ang_tol = v.crystal.Ang_Tol;

    // 1-2. Spot and inter-spot vectors of the visible points.
    std::vector<int> visible;
    for (int i = 0; i < pts.Num_Points; ++i)
        if (pts.Point_Visible[i]) visible.push_back(i);
    if (int(visible.size()) > Max_Search_Points) {
        o << " => Only the first " << Max_Search_Points << " of " << visible.size()
          << " visible points are used to find the cell\n";
        visible.resize(Max_Search_Points);
    }
    const std::size_t nv = visible.size();
    std::vector<Vector_Entry> vec;
    // Room for nv spots and nv(nv - 1)/2 differences, the most that can be added: 500500 entries
    // for 1000 points.
    vec.reserve(nv * (nv + 1) / 2);
    auto point = [&](int i) { return Vec3f{pts.Point_Table[i][0], pts.Point_Table[i][1], pts.Point_Table[i][2]}; };
    auto add = [&](const Vec3f& x) {
        const float len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        // The lower limit also drops the zero vector of coinciding points, which would otherwise
        // cause a division by zero when the unit vectors are formed.
        if (len >= Length_Tol && len <= s) vec.push_back({x, len});
    };
    for (int i : visible) add(point(i));
    // Written as a + 1 < nv because nv is unsigned, and nv - 1 would wrap round with no points.
    // One difference per pair is enough, since opposite vectors are merged later.
    for (std::size_t a = 0; a + 1 < nv; ++a) {
        const Vec3f xa = point(visible[a]);
        for (std::size_t b = a + 1; b < nv; ++b) {
            const Vec3f xb = point(visible[b]);
            add({xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]});
        }
    }
    const int M = int(vec.size());
    o << " => Number of spot + inter-spot vectors: " << Fmt_I(6, M) << '\n';

    // 4. By increasing length (ties in their order of appearance).
    std::stable_sort(vec.begin(), vec.end(),
                     [](const Vector_Entry& a, const Vector_Entry& b) { return a.length < b.length; });

    // 5-6. Merge parallel and antiparallel vectors into directions; each
    // representative is the shortest of its direction, and only the vectors
    // of its length enter the average.
    const float cos_tol = std::cos(ang_tol * 3.14159265358979f / 180.0f);
    std::vector<Vec3f> unit(M);
    for (int k = 0; k < M; ++k)
        unit[k] = {vec[k].x[0] / vec[k].length, vec[k].x[1] / vec[k].length, vec[k].x[2] / vec[k].length};
    // Holds the positions in vec not yet given to a direction. They stay in order of length, so
    // the first one is the shortest left.
    std::vector<int> alive(M);
    std::iota(alive.begin(), alive.end(), 0);
    std::vector<Direction> dirs;
    std::size_t head = 0;
    std::vector<int> next;
    next.reserve(M);
    while (head < alive.size()) {
        const int r = alive[head];
        // A vector left alone would have weight 1 and could not be selected below; it is only
        // missing from the printed count.
        if (r == M - 1) break;  // the last vector never becomes a representative
        const Vec3f ur = unit[r];
        const float lr = vec[r].length;
        Direction d;
        d.weight = 1;
        d.x = vec[r].x;
        d.length = lr;
        next.clear();
        for (std::size_t k = head + 1; k < alive.size(); ++k) {
            const int j = alive[k];
            float c = ur[0] * unit[j][0] + ur[1] * unit[j][1] + ur[2] * unit[j][2];
            c = std::clamp(c, -1.0f, 1.0f);
            const int sign = c > cos_tol ? 1 : (c < -cos_tol ? -1 : 0);
            if (sign == 0) {
                // Vectors at an angle to this representative wait for a later round. The parallel
                // ones are used up here, whether or not their length matches.
                next.push_back(j);
                continue;
            }
            // The length is compared with the representative, not with the running sum. For
            // parallel lengths 0.100, 0.101 and 0.200 the first two give weight 2 and length
            // 0.1005, and the third is dropped without being counted.
            if (std::abs(vec[j].length - lr) < Length_Tol) {
                ++d.weight;
                d.length += vec[j].length;
                // The sign turns antiparallel vectors round before they are added; otherwise they
                // would cancel in the sum.
                for (int q = 0; q < 3; ++q) d.x[q] += sign * vec[j].x[q];
            }
        }
        for (int q = 0; q < 3; ++q) d.x[q] /= float(d.weight);
        d.length /= float(d.weight);
        dirs.push_back(d);
        alive.swap(next);
        head = 0;
    }

    // 7. By decreasing weight; the directions before the first of weight
    // below 2 are selected.
    std::vector<int> order(dirs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return dirs[a].weight < dirs[b].weight; });
    // Reversing the ascending sort also reverses ties: weights 3, 5, 5 give the order 2, 1, 0.
    // This decides which directions the search below tries first.
    std::reverse(order.begin(), order.end());
    o << " => There are " << Fmt_I(6, (long long)dirs.size()) << " non-parallel vectors\n";
    std::vector<Direction> sel;
    for (int k : order) {
        const Direction& d = dirs[k];
        // Stopping is enough, as the weights only fall from here on.
        if (d.weight < 2) break;
        char buf[160];
        std::snprintf(buf, sizeof buf, "%8d%10.4f: [%10.4f%10.4f%10.4f]   d-spacing:%10.5f", d.weight, d.length,
                      d.x[0], d.x[1], d.x[2], 1.0f / d.length);
        o << buf << '\n';
        sel.push_back(d);
    }
    const int K = int(sel.size());

    // 8. Candidate bases.
    std::vector<Candidate> cands;
    // The first two directions come from the head of the list, the third from anywhere after them.
    // Only i3 is tested against K, which suffices because i1 < i2 < i3; with fewer than three
    // directions the body never runs.
    for (int i1 = 0; i1 < 4 && int(cands.size()) < Max_Candidates; ++i1)
        for (int i2 = i1 + 1; i2 <= i1 + 5 && int(cands.size()) < Max_Candidates; ++i2)
            for (int i3 = i2 + 1; i3 < K && int(cands.size()) < Max_Candidates; ++i3) {
                const Mat3f ub = Columns(sel[i1].x, sel[i2].x, sel[i3].x);
                // The absolute value admits left-handed triples.
                const float det = std::abs(LTCX_Math_3D::Determ_A_R(ub));
                // The negated test rejects coplanar triples, whose determinant is zero, and a NaN
                // as well.
                if (!(det > 0)) continue;
                const float vol = 1.0f / det;
                if (!(vol >= Min_Volume && vol <= Max_Volume)) continue;
                bool seen = false;
                // Only volumes are compared, and the first of a similar pair stays: after 1000 a
                // volume of 1040 (4 percent) is skipped and 1060 is tried. A triple that fails the
                // residual test isn't stored and so blocks no later one.
                for (const Candidate& c : cands)
                    if (std::abs(vol - c.volume) * 100.0f / c.volume < Distinct_Volume_Percent) seen = true;
                if (seen) continue;
                std::array<float, 6> cell{};
                LTCX_Diffractometer_Geometry::Write_UB_Parameters(ub, nullptr, &cell);
                const Mat3f inv = LTCX_Math_3D::Invert_Sp(ub);
                if (Residual(inv, sel) / float(K) <= Residual_Limit) cands.push_back({vol, cell, {i1, i2, i3}});
            }
    o << " => A total of " << Fmt_I(4, (long long)cands.size()) << " different cells has been found\n";
    if (cands.empty()) return false;

    // 9. Niggli and conventional cells.
    std::vector<Accepted> acc;
    for (const Candidate& c : cands) {
        const Mat3f ub = Columns(sel[c.dirs[0]].x, sel[c.dirs[1]].x, sel[c.dirs[2]].x);
        std::array<float, 6> params = c.cell;
        Cell_Type niggli;
        Mat3f N{};
        if (!LTCX_Crystal_Metrics::Niggli_Cell_Abc(params, nullptr, &niggli, &N)) continue;
        char buf[128];
        std::snprintf(buf, sizeof buf, "Niggli Cell: %10.4f%10.4f%10.4f%10.4f%10.4f%10.4f", niggli.lengths[0],
                      niggli.lengths[1], niggli.lengths[2], niggli.angles[0], niggli.angles[1], niggli.angles[2]);
        o << buf << '\n';
        LTCX_Crystal_Metrics::Twofold_Axes_Type twofold;
        LTCX_Crystal_Metrics::Get_Twofold_Axes(niggli, ang_tol, twofold);
        Accepted a;
        Mat3f T = N;
        // Starts as the Niggli cell, which is what the triclinic branch reports.
        Cell_Type conv = niggli;
        if (twofold.count < 1) {
            a.type = "Triclinic cell (Niggli Cell)";
        } else {
            Mat3<int> C{};
            std::string message;
            bool ok = false;
            LTCX_Crystal_Metrics::Get_Conventional_Cell(twofold, conv, C, message, ok, v.crystal.D_Tol);
            if (!ok) continue;
            a.type = message;
            Mat3f Cf{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) Cf[i][j] = float(C[i][j]);
            // The Niggli step N acts first and C after it, so the order of the factors matters.
            T = Product(Cf, N);
        }
        const Mat3f inv = LTCX_Math_3D::Invert_Sp(ub);
        // Read from the right: a Cartesian vector goes to indices on the triple, then on to those
        // of the final cell.
        const Mat3f P = Product(T, inv);
        // Tested again because the change of basis changes the indices. The sum is stored
        // undivided, which doesn't affect the ranking, as K is the same for all cells.
        a.R = Residual(P, sel);
        if (a.R / float(K) > Residual_Limit) continue;
        a.cell = {conv.lengths[0], conv.lengths[1], conv.lengths[2], conv.angles[0], conv.angles[1], conv.angles[2]};
        a.P = P;
        acc.push_back(std::move(a));
    }
    if (acc.empty()) return false;

    // 10. The list by increasing residual.
    std::stable_sort(acc.begin(), acc.end(), [](const Accepted& a, const Accepted& b) { return a.R < b.R; });
    o << " => Printing the list of distinct cells\n";
    for (std::size_t m = 0; m < acc.size(); ++m) {
        const Accepted& a = acc[m];
        char buf[200];
        std::snprintf(buf, sizeof buf, " -> Cell #%4d: %8.3f%8.3f%8.3f%8.2f%8.2f%8.2f  RFactor: %8.4f  Cell-Type: ",
                      int(m + 1), a.cell[0], a.cell[1], a.cell[2], a.cell[3], a.cell[4], a.cell[5], a.R);
        o << buf << Trim(a.type) << '\n';
    }

    // 11-12. The best cell becomes the first cell; every point is indexed.
    const Accepted& best = acc.front();
    LTCX_Crystal_Metrics::Set_Crystal_Cell({best.cell[0], best.cell[1], best.cell[2]},
                                           {best.cell[3], best.cell[4], best.cell[5]}, v.crystal.Cells[0]);
    v.crystal.Num_Cells = std::max(1, v.crystal.Num_Cells);
    Point_Data& pw = v.points;
    // Covers hidden points and those beyond the search limit too. Indices are rounded however poor
    // the fit: 0.98, 2.03, -0.04 becomes 1 2 0.
    for (int i = 0; i < pw.Num_Points; ++i) {
        const auto& t = pw.Point_Table[i];
        const Vec3f h = Times(best.P, {t[0], t[1], t[2]});
        pw.Point_HKL[i] = {Nint(h[0]), Nint(h[1]), Nint(h[2])};
        char buf[160];
        std::snprintf(buf, sizeof buf, " Cartesian components: [%8.4f%8.4f%8.4f  ], d-spacing:%8.4f   hkl:%4d%4d%4d",
                      t[0], t[1], t[2], t[4], pw.Point_HKL[i][0], pw.Point_HKL[i][1], pw.Point_HKL[i][2]);
        o << buf << '\n';
    }

    // 13-14. The UB matrix of the best cell and the cell.
    const Mat3f ub = LTCX_Math_3D::Invert_Sp(best.P);
    for (int r = 0; r < 3; ++r) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%12.6f%12.6f%12.6f", ub[r][0], ub[r][1], ub[r][2]);
        o << (r == 0 ? "\n Best UB-matrix: " : "               : ") << buf << '\n';
    }
    char buf[128];
    o << "\n        Best Cell: " << Trim(best.type) << '\n';
    std::snprintf(buf, sizeof buf, "            a,b,c: %10.5f%10.5f%10.5f", best.cell[0], best.cell[1], best.cell[2]);
    o << buf << '\n';
    std::snprintf(buf, sizeof buf, " alpha,beta,gamma: %10.3f%10.3f%10.3f", best.cell[3], best.cell[4], best.cell[5]);
    o << buf << '\n';

    // 15. Plane labels.
    if (v.view.ED_Loaded) {
        for (int p = 0; p < v.ed.Num_Planes; ++p) {
            ED_Plane& pl = v.ed.Planes[p];
            // Spot numbers count from 1, with 0 for no spot, hence the -1 in the lookups. A
            // skipped plane keeps its former indices and zone axis.
            if (pl.Spot_01 == 0 || pl.Spot_01 > pw.Num_Points || !pw.Point_Visible[pl.Spot_01 - 1]) continue;
            pl.U1_HKL = pl.Spot_10 > 0 ? pw.Point_HKL[pl.Spot_10 - 1] : Vec3<int>{};
            pl.U2_HKL = pw.Point_HKL[pl.Spot_01 - 1];
            const Vec3<int>& a = pl.U1_HKL;
            const Vec3<int>& b = pl.U2_HKL;
            // The cross product of the two index triples: 2 0 0 and 0 2 0 give 0 0 4, which
            // reduces to the co-prime axis 0 0 1.
            const std::array<int, 3> z = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                          a[0] * b[1] - a[1] * b[0]};
            std::array<int, 3> cz{};
            LTCX_Math_General::Co_Prime_Vector(z, cz);
            v.ed.Zone_Axes[p] = {cz[0], cz[1], cz[2]};
        }
    }
    return true;
}

}  // namespace Orvane
