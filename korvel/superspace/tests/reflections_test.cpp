// Superspace reflections and absences against brute force: exact rational
// phases over every operator and centring vector, and the magnetic criterion
// as the whole matrix sum.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "superspace/tests/ssg_fixture.hpp"

namespace Korvel::KV_SUPERSPACEGROUPS {
namespace {

using namespace LTCX_Rational;
using Testing::Group;
using Testing::Op;
using Testing::R;

// EXPECT_TRUE is used because a fatal assertion cannot stand in a function that returns a value. A
// rejected cell is thus reported, but the caller still receives it.
Cell_Type Cell(float a, float b, float c, float al, float be, float ga) {
    Cell_Type cell;
    EXPECT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({a, b, c}, {al, be, ga}, cell));
    return cell;
}

// h.t exactly, over the components of h.
Rational Exact_Phase(const std::vector<int>& h, const Rational_Matrix& M, std::size_t col) {
    // The sum runs over the components of h, not the rows of M. Three indices therefore use only
    // the first three rows, and the augmented row of an operator is never reached. col selects a
    // centring vector or, for an operator, its translation column.
    Rational p{0, 1};
    for (std::size_t i = 0; i < h.size(); ++i) p = Rational_Add(p, Rational_Mul_Int(M(i, col), h[i]));
    return p;
}

// h is multiplied as a row vector from the left, so component i sums h[j] * M(j,i) over j. For
// -x1,x2+1/2,-x3,-x4 the vector (0,1,0,0) maps to itself, but (0,1,0,1) maps to (0,1,0,-1) and is
// not fixed. The entries of the rotation part are integers, so Rational_Nint only changes their
// type.
bool Fixes(const std::vector<int>& h, const Rational_Matrix& M) {
    for (std::size_t i = 0; i < h.size(); ++i) {
        std::int64_t s = 0;
        for (std::size_t j = 0; j < h.size(); ++j) s += h[j] * Rational_Nint(M(j, i));
        if (s != h[i]) return false;
    }
    return true;
}

// Column 0 is the null vector and gives no condition, so the search starts at 1. A primitive group
// has an empty matrix, the loop does not run and nothing is absent.
bool Brute_Lattice_Absent(const std::vector<int>& h, const SuperSpaceGroup_Type& g) {
    for (std::size_t j = 1; j < g.Latt_Trans.cols(); ++j)
        if (!Rational_Is_Integer(Rational_Reduce(Exact_Phase(h, g.Latt_Trans, j)))) return true;
    return false;
}

// An operator that fixes h forces the structure factor to equal itself times exp(2 pi i h.t).
// Unless h.t is an integer, the factor can only be zero. For the screw axis above, (0,1,0,0) has
// h.t = 1/2 and is absent, while (0,2,0,0) has 1 and is present.
bool Brute_Nuclear_Absent(const std::vector<int>& h, const SuperSpaceGroup_Type& g) {
    for (const auto& op : g.SymOp)
        if (Fixes(h, op.Mat) && !Rational_Is_Integer(Rational_Reduce(Exact_Phase(h, op.Mat, op.Mat.cols() - 1))))
            return true;
    return false;
}

// The sum of Time det(R) R exp(2 pi i h.t) over the operators fixing h is the
// zero matrix (R the 3 x 3 block).
bool Direct_Magnetic_Absent(const std::vector<int>& h, const SuperSpaceGroup_Type& g) {
    // The matrix starts at zero and collects at least the identity's term, since the identity
    // fixes every h.
    std::complex<double> S[3][3] = {};
    for (const auto& op : g.SymOp) {
        if (!Fixes(h, op.Mat)) continue;
        int r[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = Rational_Nint(op.Mat(std::size_t(i), std::size_t(j)));
        // Expansion along the first row. The determinant enters because a magnetic moment is an
        // axial vector: an inversion or mirror acts on it with the opposite sign from a position.
        // Time adds the sign of time inversion.
        const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                        r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                        r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        const double phi = 2.0 * M_PI * Rational_To_Real_DP(Exact_Phase(h, op.Mat, op.Mat.cols() - 1));
        const std::complex<double> w = double(op.Time * det) * std::polar(1.0, phi);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) S[i][j] += w * double(r[i][j]);
    }
    // One entry above the tolerance means some moment direction survives. The phases go through
    // double precision, so terms that cancel exactly on paper leave a small remainder, which 1e-9
    // absorbs.
    for (auto& row : S)
        for (auto& x : row)
            if (std::abs(x) > 1e-9) return false;
    return true;
}

TEST(SsgReflections, SinthlIdentities) {
    // With right angles the result is half the length of the reciprocal vector: 1/(2*5) = 0.1 for
    // (1,0,0). The satellite adds q = (0.5,0,0) once, so 1.5/(2*5) = 0.15.
    const Cell_Type c = Cell(5.0f, 6.0f, 8.0f, 90.0f, 90.0f, 90.0f);
    const std::vector<int> h100{1, 0, 0}, h012{0, 1, 2}, sat{1, 0, 0, 1};
    EXPECT_NEAR(Sinthl_SSG(h100, c), 0.1f, 1e-6f);
    EXPECT_NEAR(Sinthl_SSG(h012, c), 0.5f * std::sqrt(1.0f / 36.0f + 4.0f / 64.0f), 1e-6f);
    const std::vector<Vec3<float>> q{{0.5f, 0.0f, 0.0f}};
    EXPECT_NEAR(Sinthl_SSG(sat, c, 1, q), 0.15f, 1e-6f);
    EXPECT_NEAR(Sinthl_SSG(sat, c), 0.1f, 1e-6f);  // without q-vectors the satellite index is ignored
    // In both calls that must hold, the first vector is the shorter one, and indices beyond its
    // end are not compared: the empty vector matches, and so does (1,0,0) against (1,0,0,5).
    EXPECT_TRUE(Hkl_Equal_SSG(std::vector<int>{}, h100));
    EXPECT_TRUE(Hkl_Equal_SSG(h100, std::vector<int>{1, 0, 0, 5}));
    EXPECT_FALSE(Hkl_Equal_SSG(h012, h100));
}

// Run by sinthl_reference.py with the cases of numpy and gemmi.
TEST(SsgReflections, SinthlReference) {
    // Without the variable the test is skipped, not failed, so a plain run of the suite needs no
    // case file.
    const char* path = std::getenv("KORVEL_SSG_SINTHL_CASES");
    if (!path) GTEST_SKIP() << "run by sinthl_reference.py";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    int cases = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        float cell[6];
        // Each line holds 18 numbers: six for the cell, two q-vectors of three, five indices and
        // the expected value. The stream is tested once after the last read, because a failed
        // extraction makes the later ones fail too. A short or malformed line therefore stops the
        // test.
        std::vector<Vec3<float>> q(2);
        std::vector<int> h(5);
        double s = 0.0;
        for (float& x : cell) f >> x;
        for (auto& v : q) f >> v[0] >> v[1] >> v[2];
        for (int& x : h) f >> x;
        f >> s;
        ASSERT_TRUE(f) << line;
        const Cell_Type c = Cell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
        // An absolute part covers values near zero and a relative part covers the rounding of
        // single precision. At s = 0.5 the margin is 2e-6 + 1e-5 = 1.2e-5.
        EXPECT_NEAR(Sinthl_SSG(h, c, 2, q), s, 2e-6 + 2e-5 * s) << line;
        ++cases;
    }
    // Keeps an empty or truncated case file from passing unnoticed.
    EXPECT_GT(cases, 100);
}

TEST(SsgAbsences, LatticeCentringsAgainstBruteForce) {
    const SuperSpaceGroup_Type groups[] = {
        Group({"x1+1/2,x2+1/2,x3+1/2,x4+1/2"}),                                   // I-like over four axes
        Group({"x1+1/2,x2+1/2,x3,x4", "x1+1/2,x2,x3+1/2,x4", "-x1,-x2,-x3,-x4"}),  // F-like
        Group({"x1+1/2,x2+1/2,x3,x4", "x1,x2,x3+1/2,x4+1/2"}),                  // C and a centring along x4
        Group({"x1+1/3,x2+2/3,x3+2/3,x4"}),                                       // R-like thirds
    };
    // In step with groups, and counting the null vector. Two independent half centrings also bring
    // their sum, which makes 4. The thirds vector brings its double, (2/3,1/3,1/3,0) after
    // reduction, which makes 3.
    const int expected_lat[] = {2, 4, 4, 3};
    for (std::size_t gi = 0; gi < std::size(groups); ++gi) {
        const auto& g = groups[gi];
        ASSERT_EQ(g.Num_Lat, expected_lat[gi]);
        int absent = 0;
        // All 7^4 = 2401 index vectors are compared. Counting the absent ones shows that the
        // condition really took effect for each centring.
        for (int h = -3; h <= 3; ++h)
            for (int k = -3; k <= 3; ++k)
                for (int l = -3; l <= 3; ++l)
                    for (int m = -3; m <= 3; ++m) {
                        const std::vector<int> v{h, k, l, m};
                        const bool brute = Brute_Lattice_Absent(v, g);
                        EXPECT_EQ(Hkl_Lat_Absent_SSG(v, g.Latt_Trans, g.Num_Lat), brute) << gi << ": " << h << k << l << m;
                        absent += brute;
                    }
        EXPECT_GT(absent, 0);
    }
    // F-like: (1,1,0,0) passes the first vector's test but not the others.
    const std::vector<int> v{1, 1, 0, 0}, w{0, 1, 1, 2}, z{2, 0, 2, 1};
    // The three phases of (1,1,0,0) are 1, 1/2 and 1/2, so a check that stopped at the first
    // vector would call it present.
    EXPECT_TRUE(Hkl_Lat_Absent_SSG(v, groups[1].Latt_Trans, groups[1].Num_Lat));
    // (2,0,2,1) gives 1, 2 and 1, all integers. Its odd fourth index is of no account because no
    // centring here has an x4 part.
    EXPECT_FALSE(Hkl_Lat_Absent_SSG(z, groups[1].Latt_Trans, groups[1].Num_Lat));
    // One lattice translation and an empty matrix stand for a primitive lattice, which excludes
    // nothing.
    EXPECT_FALSE(Hkl_Lat_Absent_SSG(w, Rational_Matrix{}, 1));
    // Main reflections with three indices.
    const std::vector<int> h3{1, 1, 0};
    EXPECT_TRUE(Hkl_Lat_Absent_SSG(h3, groups[1].Latt_Trans, groups[1].Num_Lat));
}

TEST(SsgAbsences, OperatorPhasesWithTheirTolerance) {
    // The group has two operators, with the screw rotation in SymOp[1] behind the identity. The
    // later lines edit its translation in place at (1,4), the x2 component.
    SuperSpaceGroup_Type g = Group({"-x1,x2+1/2,-x3,-x4"});
    const std::vector<int> k1{0, 1, 0, 0}, k2{0, 2, 0, 0}, k1m{0, 1, 0, 1}, zero{0, 0, 0, 0}, k3{0, 1, 0};
    EXPECT_TRUE(Hkl_Absent_SSG(k1, g));
    EXPECT_TRUE(Hkl_Absent_SSG(k3, g));
    EXPECT_FALSE(Hkl_Absent_SSG(k2, g));
    // The rotation reverses x4, so this satellite is not fixed and the phase of 1/2 puts no
    // condition on it.
    EXPECT_FALSE(Hkl_Absent_SSG(k1m, g));
    EXPECT_FALSE(Hkl_Absent_SSG(zero, g));
    // h.t = 0.0001 is within the tolerance of 0.0002.
    g.SymOp[1].Mat(1, 4) = R(1, 10000);
    EXPECT_FALSE(Hkl_Absent_SSG(k1, g));
    // Now h.t = 0.0003 lies beyond the tolerance, so the same reflection changes from present to
    // absent.
    g.SymOp[1].Mat(1, 4) = R(3, 10000);
    EXPECT_TRUE(Hkl_Absent_SSG(k1, g));
    // SymOp still holds both operators, but with Multip at 0 none is examined and the reflection
    // counts as present. Code that edits SymOp must therefore keep Multip in step.
    g.Multip = 0;
    EXPECT_FALSE(Hkl_Absent_SSG(k1, g));
}

TEST(SsgAbsences, MagneticAgainstTheDirectCriterion) {
    const SuperSpaceGroup_Type groups[] = {
        Group({"-x1,-x2,x3,x4", "-x1,x2,x3,x4"}),                      // mm2: (0,0,l) magnetic absent
        Group({"-x1,-x2,x3,x4", "-x1,x2,x3,x4,-1"}),                   // m'm2': primed mirrors
        Group({"-x2,x1,x3+1/4,x4", "x1,x2,x3,x4+1/2,1"}),              // 4_1 screw: complex phases
        Group({"-x2,x1,x3+1/4,x4+1/4,-1", "-x1,x2,-x3,-x4+1/2"}),      // 4_1' with a 2_y
        Group({"-x1,-x2,-x3,-x4,-1", "-x1,x2+1/2,-x3,-x4"}),           // P2_1/m' like
        Group({"x1+1/2,x2+1/2,x3,x4", "-x1,x2,-x3+1/2,-x4,-1", "x1,-x2,x3,x4+1/2"}),
    };
    for (std::size_t gi = 0; gi < std::size(groups); ++gi) {
        const auto& g = groups[gi];
        // The direct sum is compared for types 1 and 3 only; the others get their own checks
        // below.
        ASSERT_TRUE(g.MagType == 1 || g.MagType == 3) << gi;
        int absent = 0, present = 0;
        for (int h = -2; h <= 2; ++h)
            for (int k = -2; k <= 2; ++k)
                for (int l = -4; l <= 4; ++l)
                    for (int m = -2; m <= 2; ++m) {
                        const std::vector<int> v{h, k, l, m};
                        const bool direct = Direct_Magnetic_Absent(v, g);
                        EXPECT_EQ(MH_ABSENT_SSG(v, g), direct) << gi << ": " << h << " " << k << " " << l << " " << m;
                        (direct ? absent : present)++;
                    }
        EXPECT_GT(present, 0) << gi;
        // groups[1] has no absences to find: it has no fractional translations and its operators
        // never cancel completely. On (0,0,l,m), where all four apply, the zz entry of the sum is
        // still 4.
        if (gi != 1) {
            EXPECT_GT(absent, 0) << gi;
        }
    }
    // The weight of each operator counts: (0,0,1,0) is absent in mm2 and
    // present in m'm'2 (a moment along z is allowed only there).
    const std::vector<int> l1{0, 0, 1, 0};
    // In mm2 the four matrices are diag(1,1,1), diag(-1,-1,1), diag(1,-1,-1) and diag(-1,1,-1)
    // once the determinant is included, and they add up to zero.
    EXPECT_TRUE(MH_ABSENT_SSG(l1, groups[0]));
    // Priming the mirrors flips the sign of the last two matrices, and the sum becomes
    // diag(0,0,4). The third generator is the product of the first two, so the order stays 4.
    const auto mm2p = Group({"-x1,-x2,x3,x4", "-x1,x2,x3,x4,-1", "x1,-x2,x3,x4,-1"});
    EXPECT_FALSE(MH_ABSENT_SSG(l1, mm2p));
    EXPECT_EQ(mm2p.MagType, 3);

    // The other magnetic types.
    SuperSpaceGroup_Type g = groups[0];
    // g is a copy, so MagType can be changed alone while the operators stay the same. l1 is absent
    // under type 1; with type 0 the same operators report it as present, so the type is looked at
    // as well as the operators.
    g.MagType = 2;
    EXPECT_TRUE(MH_ABSENT_SSG(l1, g));
    g.MagType = 0;
    EXPECT_FALSE(MH_ABSENT_SSG(l1, g));
    g.MagType = 4;
    EXPECT_TRUE(MH_ABSENT_SSG(l1, g));  // no anti-centring vector
    // The half translation comes with time -1, so its term is -exp(pi i h). For odd h it is +1 and
    // adds to the identity, which makes the reflection present. For even h it is -1 and cancels
    // it.
    const auto anti = Group({"x1+1/2,x2,x3,x4,-1"});
    ASSERT_EQ(anti.MagType, 4);
    const std::vector<int> odd{1, 0, 0, 0}, even{2, 1, 0, 0};
    EXPECT_FALSE(MH_ABSENT_SSG(odd, anti));
    EXPECT_TRUE(MH_ABSENT_SSG(even, anti));
}

// ---------------------------------------------------------------------------
// Reflection lists

struct Listed {
    // 0 marks a reflection whose magnetic part is absent, 1 one whose nuclear part is absent, and
    // 2 one where both can be present. Without a group it is always 2.
    int kind;
    float s;
};

// Every index vector within the limits, minus the absences, by brute force.
std::map<std::vector<int>, Listed> Brute_List(const Cell_Type& cell, float smax, const std::vector<int>& harm,
                                              const std::vector<Vec3<float>>& q, const std::vector<float>& sat,
                                              const SuperSpaceGroup_Type* g) {
    std::map<std::vector<int>, Listed> out;
    const std::size_t nq = harm.size();
    std::vector<int> v(3 + nq);
    // The box has to enclose every reflection of the cases. A main index is at most 2 * smax times
    // its cell edge, here 2 * 0.45 * 7.2 = 6.5, and the q-vectors shift the satellites by less
    // than one. A case with a larger cell or limit may need a wider box.
    const int B = 14;
    std::vector<int> m(nq);
    for (int h = -B; h <= B; ++h)
        for (int k = -B; k <= B; ++k)
            for (int l = -B; l <= B; ++l) {
                std::fill(m.begin(), m.end(), 0);
                // The harmonics start at their lowest values and are stepped at the end of the
                // loop. Without q-vectors m is empty and the loop body runs exactly once, for the
                // main reflection.
                for (std::size_t i = 0; i < nq; ++i) m[i] = -harm[i];
                while (true) {
                    v[0] = h, v[1] = k, v[2] = l;
                    float limit = smax;
                    bool satellite = false;
                    for (std::size_t i = 0; i < nq; ++i) {
                        v[3 + i] = m[i];
                        // The first nonzero harmonic replaces smax by its own limit, so satellites
                        // may reach further than the mains. Each later one can only lower it. With
                        // limits 0.28 and 0.22, harmonics (1,0) get 0.28 and (1,1) get 0.22. The
                        // limit must be set before the flag, as the choice reads the old flag.
                        if (m[i] != 0) limit = satellite ? std::min(limit, sat[i]) : sat[i], satellite = true;
                    }
                    const bool null = std::all_of(v.begin(), v.end(), [](int x) { return x == 0; });
                    const float s = Sinthl_SSG(v, cell, int(nq), q);
                    if (!null && s <= limit) {
                        int kind = 2;
                        bool keep = true;
                        if (g) {
                            const bool nuc = Brute_Nuclear_Absent(v, *g), mag = Direct_Magnetic_Absent(v, *g);
                            // A lattice absence removes the reflection outright. Otherwise it
                            // takes both a nuclear and a magnetic absence, because either part
                            // alone still gives intensity.
                            keep = !Brute_Lattice_Absent(v, *g) && !(nuc && mag);
                            kind = nuc ? 1 : mag ? 0 : 2;
                        }
                        if (keep) out[v] = {kind, s};
                    }
                    std::size_t i = 0;
                    // Steps m like an odometer with the first harmonic fastest. One that passes
                    // its maximum returns to the minimum and carries on to the next, and when all
                    // have wrapped every combination has been visited. Limits 1 and 2 give 3 * 5 =
                    // 15 combinations.
                    for (; i < nq; ++i) {
                        if (++m[i] <= harm[i]) break;
                        m[i] = -harm[i];
                    }
                    if (i == nq) break;
                }
            }
    return out;
}

// harm, q and sat run in parallel with one entry per q-vector, and all three are empty for main
// reflections only.
struct List_Case {
    const char* name;
    float smax;
    std::vector<int> harm;
    std::vector<Vec3<float>> q;
    std::vector<float> sat;
    bool with_group;
};

TEST(SsgReflections, ListEqualsBruteForce) {
    const Cell_Type cell = Cell(5.1f, 6.3f, 7.2f, 90.0f, 101.0f, 90.0f);
    const auto group = Group({"x1+1/2,x2+1/2,x3,x4", "-x1,x2+1/2,-x3,-x4", "-x1,-x2,-x3,-x4,-1"});
    const List_Case cases[] = {
        {"mains only", 0.45f, {}, {}, {}, true},
        {"order 2, tighter satellites", 0.35f, {2}, {{0.13f, 0.0f, 0.31f}}, {0.3f}, true},
        {"satellites beyond the mains", 0.2f, {2}, {{0.45f, 0.0f, 0.3f}}, {0.33f}, true},
        {"no group", 0.3f, {1}, {{0.13f, 0.0f, 0.31f}}, {0.3f}, false},
        {"two q-vectors", 0.3f, {1, 2}, {{0.13f, 0.0f, 0.31f}, {0.0f, 0.27f, 0.0f}}, {0.28f, 0.22f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto brute = Brute_List(cell, c.smax, c.harm, c.q, c.sat, c.with_group ? &group : nullptr);
        SSG_Reflection_Options opt;
        // Without harmonics the default NQ is left alone, so this case also covers options that
        // nobody has filled in.
        if (!c.harm.empty()) opt.NQ = int(c.harm.size());
        opt.Max_Harm = c.harm;
        opt.QVec = c.q;
        opt.SMax_Sat = c.sat;
        opt.Group = c.with_group ? &group : nullptr;
        std::vector<SREFLECT_TYPE> list;
        int num = 0;
        std::ostringstream out;
        Gen_SSG_Reflections(cell, c.smax, num, list, opt, out);
        ASSERT_EQ(num, int(list.size()));
        EXPECT_EQ(list.size(), brute.size());
        EXPECT_GT(brute.size(), 40u);
        // Equal sizes, no vector listed twice and each one found in the brute-force map together
        // prove that the two sets are the same.
        std::set<std::vector<int>> seen;
        for (const auto& r : list) {
            ASSERT_EQ(r.H.size(), 3 + c.harm.size());
            EXPECT_TRUE(seen.insert(r.H).second) << "listed twice";
            const auto it = brute.find(r.H);
            ASSERT_NE(it, brute.end()) << r.H[0] << " " << r.H[1] << " " << r.H[2];
            EXPECT_EQ(r.Kind, it->second.kind);
            // Compared without tolerance: the reference value is what Sinthl_SSG returned for the
            // same vector, so the list has to carry that very float.
            EXPECT_EQ(r.S, it->second.s);
            if (c.with_group) {
                // The group contains the inversion, so the images of h come in pairs h and -h.
                // These differ because the null vector is never listed, which makes the
                // multiplicity even and at least 2.
                EXPECT_EQ(r.Mult % 2, 0);
                EXPECT_GE(r.Mult, 2);
            } else {
                EXPECT_EQ(r.Mult, 1);
                EXPECT_EQ(r.Kind, 2);
            }
        }
        if (c.with_group) {
            EXPECT_NE(out.str().find(" Lattice Absent reflection: "), std::string::npos);
        } else {
            EXPECT_EQ(out.str(), "");
        }

        // Sorted and merged: ascending s, one entry per orbit of the group.
        opt.Sort_S = true;
        Gen_SSG_Reflections(cell, c.smax, num, list, opt, out);
        for (std::size_t k = 1; k < list.size(); ++k) EXPECT_LE(list[k - 1].S, list[k].S);
        // Sort_S stays on from the previous call, so this run has both options set.
        opt.Merge_Equiv = true;
        Gen_SSG_Reflections(cell, c.smax, num, list, opt, out);
        if (!c.with_group) {
            EXPECT_EQ(list.size(), brute.size());  // merging needs a group: it only sorts
            continue;
        }
        // Each reflection is reduced to the lexicographically smallest of its images under the
        // group, formed with the same row-vector convention as in Fixes. Equivalent reflections
        // share that image, so the size of the set is the number of orbits the merged list must
        // have.
        std::set<std::vector<int>> orbits;
        for (const auto& [v, l] : brute) {
            std::vector<int> best;
            for (const auto& op : group.SymOp) {
                std::vector<int> img(v.size());
                for (std::size_t i = 0; i < v.size(); ++i)
                    for (std::size_t j = 0; j < v.size(); ++j) img[i] += v[j] * Rational_Nint(op.Mat(j, i));
                if (best.empty() || img < best) best = img;
            }
            orbits.insert(best);
        }
        EXPECT_EQ(list.size(), orbits.size());
        // Because -h belongs to the orbit of h, a representative with a first index of at least 0
        // can always be chosen, and the list is expected to hold that one.
        for (const auto& r : list) EXPECT_GE(r.H[0], 0);
    }
}

TEST(SsgReflections, SatelliteOfAnAbsentMainReflection) {
    const Cell_Type cell = Cell(5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
    // A centring along c and x4: (0,0,1,0) is absent, its satellites are not.
    const auto g = Group({"x1,x2,x3+1/2,x4+1/2"});
    const std::vector<int> harm{1};
    const std::vector<Vec3<float>> q{{0.0f, 0.0f, 0.3f}};
    SSG_Reflection_Options opt;
    opt.NQ = 1;
    opt.Max_Harm = harm;
    opt.QVec = q;
    opt.Group = &g;
    std::vector<SREFLECT_TYPE> list;
    int num = 0;
    std::ostringstream out;
    Gen_SSG_Reflections(cell, 0.2f, num, list, opt, out);
    // Captures list by reference, so it searches whatever the most recent generation left there.
    auto listed = [&](std::vector<int> v) {
        return std::any_of(list.begin(), list.end(), [&](const SREFLECT_TYPE& r) { return r.H == v; });
    };
    // The centring gives (0,0,1,0) a phase of 1/2, but (0,0,1,1) gets 1 and (0,0,1,-1) gets 0.
    // Satellites must therefore be built from every parent within reach, not only from the parents
    // that are themselves listed.
    EXPECT_FALSE(listed({0, 0, 1, 0}));
    EXPECT_TRUE(listed({0, 0, 1, 1}));
    EXPECT_TRUE(listed({0, 0, 1, -1}));
    EXPECT_FALSE(listed({0, 0, 0, 0}));
    EXPECT_NE(out.str().find(" Lattice Absent reflection:    0   0   1   0\n"), std::string::npos);

    // Generation order without sorting: the mains with h outermost, then
    // the satellites by parent, -1 before +1.
    opt.Group = nullptr;
    // At 0.11 only (1,0,0), (0,1,0), (0,0,1) and (0,1,1) with their sign variants fit among the
    // mains, ten in all. (1,0,0) has s = 0.1, and (-1,0,0) is the only one with h = -1, so it
    // comes first.
    Gen_SSG_Reflections(cell, 0.11f, num, list, opt, out);
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0].H, (std::vector<int>{-1, 0, 0, 0}));
    // The index of the first satellite is also the number of main reflections, and the call with
    // Max_Harm 0 is compared with it below.
    std::size_t first_sat = 0;
    while (first_sat < list.size() && list[first_sat].H[3] == 0) ++first_sat;
    for (std::size_t k = first_sat; k < list.size(); ++k) EXPECT_NE(list[k].H[3], 0);
    // Max_Harm 0: no satellites, the main reflections stay.
    const std::vector<int> none{0};
    opt.Max_Harm = none;
    Gen_SSG_Reflections(cell, 0.11f, num, list, opt, out);
    EXPECT_EQ(std::size_t(num), first_sat);
    // Without QVec only main reflections with three indices.
    opt.QVec = {};
    // NQ is still 1 here. Without vectors it has no effect, and the index vectors shrink from four
    // components to three.
    Gen_SSG_Reflections(cell, 0.11f, num, list, opt, out);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].H.size(), 3u);
}

TEST(SsgReflections, UnusableLimitsGiveNoList) {
    const Cell_Type cell = Cell(5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f);
    // The list and the count start with leftover values to show that a refused call clears both.
    std::vector<SREFLECT_TYPE> list(3);
    int num = 7;
    std::ostringstream out;
    Gen_SSG_Reflections(cell, std::nanf(""), num, list, {}, out);
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(list.empty());
    EXPECT_NE(out.str().find("not finite"), std::string::npos);
    const std::vector<int> harm{1};
    const std::vector<Vec3<float>> q{{std::numeric_limits<float>::infinity(), 0.0f, 0.0f}};
    SSG_Reflection_Options opt;
    opt.NQ = 1;
    opt.Max_Harm = harm;
    opt.QVec = q;
    Gen_SSG_Reflections(cell, 0.2f, num, list, opt, out);
    EXPECT_EQ(num, 0);
    out.str("");
    // This limit would let the indices run to about 100000, 120000 and 140000 in each direction,
    // some 10^16 vectors. The request is refused with a message and not attempted.
    Gen_SSG_Reflections(cell, 1.0e4f, num, list, {}, out);
    EXPECT_EQ(num, 0);
    EXPECT_NE(out.str().find("no list made"), std::string::npos);
}

TEST(SsgReflections, EquivalenceAndMultiplicity) {
    // The product of the two generators is the third two-fold rotation, along a, so the group has
    // four operators. k is the image of h under the rotation along b. far differs from h only in
    // the sign of the satellite index, and no operator changes that sign alone.
    const auto g = Group({"-x1,-x2,x3,x4", "-x1,x2,-x3,-x4"});  // 222 with q along c
    const std::vector<int> h{1, 2, 3, 1}, k{-1, 2, -3, -1}, far{1, 2, 3, -1};
    EXPECT_TRUE(Hkl_Equiv_SSG(h, k, g));
    EXPECT_FALSE(Hkl_Equiv_SSG(h, far, g));
    const std::vector<int> minus{-1, 2, 3, 1};  // -(1,-2,-3,-1), the image of the 2 along a
    EXPECT_FALSE(Hkl_Equiv_SSG(h, minus, g));
    // The last argument also accepts the negative of an image.
    EXPECT_TRUE(Hkl_Equiv_SSG(h, minus, g, true));
    EXPECT_EQ(Hkl_Mult_SSG(h, g, false), 4);  // four images, none the negative of another
    EXPECT_EQ(Hkl_Mult_SSG(h, g, true), 8);
    // On the axis, two operators keep (0,0,1,0) and two reverse it. The orbit already holds its
    // own negatives, and counting them again must not raise the result above 2.
    const std::vector<int> axis{0, 0, 1, 0};
    EXPECT_EQ(Hkl_Mult_SSG(axis, g, true), 2);
}

}  // namespace
}  // namespace Korvel::KV_SUPERSPACEGROUPS
