// Site constraints of positions and betas, checked against cctbx's site
// symmetry for every Wyckoff position of the 230 groups, and the cases of
// the rules themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "codes/codes.hpp"
#include "codes/refinement_code.hpp"
#include "codes/site_constraints.hpp"
#include "codes/tests/code_fixture.hpp"
#include "crystal/cell.hpp"
#include "math/math_general.hpp"
#include "state/code_numbering.hpp"
#include "symmetry/space_group_builder.hpp"

using namespace Korvel;
namespace CS = LTCX_Crystallographic_Symmetry;
using LTCX_Math::Vec3;

namespace {

// The tolerance is a global of the math library. Restoring it in the destructor also covers a
// failing ASSERT, which returns from the test early, so that later tests do not inherit 0.001.
struct Scoped_Eps {
    Scoped_Eps() { LTCX_Math_General::Set_Epsg(0.001f); }
    ~Scoped_Eps() { LTCX_Math_General::Set_Epsg_Default(); }
};

// The mode says how the symbol is read: the default takes the Hall symbols of the data file, and
// the tests with Hermann-Mauguin symbols pass "HMS". Callers check that Multiplicity is above 0
// before they rely on the group.
CS::Space_Group_Type Group(const std::string& symbol, const char* mode = "HAL") {
    CS::Space_Group_Type g;
    CS::Set_SpaceGroup(symbol, g, {}, std::nullopt, mode);
    return g;
}

// Numbers and multipliers of a set of codes.
template <std::size_t N> std::set<int> Numbers(const std::array<float, N>& codes) {
    // Tied codes share a number and bare multipliers have none, so the size of the set is the
    // count of free parameters: 21, 21 and 31 give {2, 3}, two free ones.
    std::set<int> s;
    for (float c : codes)
        if (Split_Code(c).n > 0) s.insert(Split_Code(c).n);
    return s;
}

}  // namespace

TEST(SiteConstraints, FreeParametersAgreeWithCctbxForEveryWyckoffPosition) {
    // The library's cases: the site rule is the library's, korvel converts its codes.
    std::ifstream in(std::string(KORVEL_SOURCE_ROOT) + "/lib/refinement_codes/tests/data/site_symmetry_cases.txt");
    ASSERT_TRUE(in) << "site_symmetry_cases.txt";
    Scoped_Eps eps;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> shift(-0.05f, 0.05f);
    // Many positions share a group, so each group is built once and kept under its Hall symbol.
    std::map<std::string, CS::Space_Group_Type> groups;
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        std::string hall, bar;
        std::getline(ss, hall, '|');
        // The blanks before the bar have to go, because the text serves both as the symbol to
        // parse and as the map key.
        hall.erase(hall.find_last_not_of(' ') + 1);
        Vec3<float> x{};
        int npos = 0, nadp = 0;
        ss >> x[0] >> x[1] >> x[2] >> bar >> npos >> bar >> nadp;
        if (!groups.count(hall)) groups[hall] = Group(hall);
        const CS::Space_Group_Type& g = groups[hall];
        ASSERT_GT(g.Multiplicity, 0) << hall;
        // The stabilizer is found once and handed to both constraint routines, so positions and
        // betas are judged with the same operators.
        const Site_Stabilizer st = Find_Stabilizer(x, g);
        ++cases;

        int counter = 0;
        // Bare codes ask for every coordinate to be freed, so whatever ends without a number of
        // its own was fixed or tied by the site.
        std::array<float, 3> codes{1.0f, 1.0f, 1.0f};
        Get_atompos_ctr(x, g, counter, codes, &st);
        EXPECT_EQ(int(Numbers(codes).size()), npos) << line;
        // A shift along the codes keeps the site on every element through it.
        std::map<int, float> d;
        for (int n : Numbers(codes)) d[n] = shift(rng);
        Vec3<float> y = x;
        for (int i = 0; i < 3; ++i) {
            const Code_Parts c = Split_Code(codes[std::size_t(i)]);
            // Coordinates with the same number move together in the ratio of their multipliers: a
            // code 22 moves by twice the shift of a code 21. A coordinate without a number stays
            // where it is.
            if (c.n > 0) y[i] += c.m * d[c.n];
        }
        for (int k = 0; k < st.order; ++k) {
            // st.ops lists operator numbers counted from 1, and its first st.order entries are the
            // ones in use.
            const auto& op = g.SymOp[std::size_t(st.ops[std::size_t(k)] - 1)];
            for (int i = 0; i < 3; ++i) {
                float v = op.Translation[i];
                for (int j = 0; j < 3; ++j) v += float(op.Rotation[i][j]) * y[j];
                const float diff = v - y[i];
                // An operator may bring the site back one or more cells away, so whole numbers are
                // taken off: a difference of 0.9999 counts as -0.0001.
                EXPECT_NEAR(diff - std::round(diff), 0.0f, 2e-4f) << line << " op " << st.ops[std::size_t(k)];
            }
        }

        int max_code = 0;
        std::array<float, 6> betas{0.01f, 0.012f, 0.009f, 0.001f, 0.002f, 0.003f};
        std::array<float, 6> bcodes{1, 1, 1, 1, 1, 1};
        get_atombet_ctr(x, betas, g, max_code, bcodes, &st);
        EXPECT_EQ(int(Numbers(bcodes).size()), nadp) << line;
        std::map<int, double> v;
        // One random value per number. The tensor below is then built from the codes alone, so the
        // starting betas do not enter the check.
        for (int n : Numbers(bcodes)) v[n] = std::uniform_real_distribution<double>(0.001, 0.02)(rng);
        double b[3][3]{};
        // The order of the six betas, 11, 22, 33, 12, 13, 23, as row and column of the symmetric
        // tensor.
        const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
        for (int i = 0; i < 6; ++i) {
            const Code_Parts c = Split_Code(bcodes[std::size_t(i)]);
            const double val = c.n > 0 ? c.m * v[c.n] : 0.0;
            b[ij[i][0]][ij[i][1]] = b[ij[i][1]][ij[i][0]] = val;
        }
        for (int k = 0; k < st.order; ++k) {
            const auto& R = g.SymOp[std::size_t(st.ops[std::size_t(k)] - 1)].Rotation;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double s = 0;
                    // Forms R b R^T. A tensor allowed by the site is unchanged under each rotation
                    // of the stabilizer; translations do not act on it.
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q) s += R[i][p] * b[p][q] * R[j][q];
                    EXPECT_NEAR(s, b[i][j], 1e-5) << line;
                }
        }
    }
    // A shortened data file would pass the loop above with few or no cases, so the number of lines
    // read is checked too.
    EXPECT_GT(cases, 1700);
}

TEST(PositionConstraints, TheRulesOnTypicalSites) {
    Scoped_Eps eps;
    struct Case {
        const char* group;
        Vec3<float> x;
        std::array<float, 3> codes;
        int counter;
        std::array<float, 3> want;
        int counter_after;
    };
    // The multiplier carries the ratio of a tie: y = 2x turns 21 into 22, and y = x/2 turns it
    // into 20.5. In P 1, from counter 2, the bare 1.0 and 0.5 become 31 and 40.5, the 0 stays
    // fixed and the counter ends at 4.
    const Case cases[] = {
        // x, x, z: y follows x; the number taken for its bare code stays free.
        {"P 4 m m", {0.2f, 0.2f, 0.3f}, {21.0f, 1.0f, 31.0f}, 5, {21.0f, 21.0f, 31.0f}, 6},
        // x, -x, z.
        {"P 4 m m", {0.2f, 0.8f, 0.3f}, {21.0f, 0.0f, 31.0f}, 5, {21.0f, -21.0f, 31.0f}, 5},
        // x, 2x, z and 2x, x, z (hexagonal mirrors).
        {"P 6/m m m", {0.15f, 0.3f, 0.2f}, {21.0f, 0.0f, 31.0f}, 5, {21.0f, 22.0f, 31.0f}, 5},
        {"P 6/m m m", {0.3f, 0.15f, 0.2f}, {21.0f, 0.0f, 31.0f}, 5, {21.0f, 20.5f, 31.0f}, 5},
        // General position: bare codes numbered.
        {"P 1", {0.1f, 0.2f, 0.3f}, {1.0f, 0.5f, 0.0f}, 2, {31.0f, 40.5f, 0.0f}, 4},
        // Inversion centre: everything fixed.
        {"P -1", {0.5f, 0.0f, 0.5f}, {11.0f, 21.0f, 31.0f}, 3, {0.0f, 0.0f, 0.0f}, 3},
    };
    for (const Case& c : cases) {
        const auto g = Group(c.group, "HMS");
        ASSERT_GT(g.Multiplicity, 0) << c.group;
        // Codes and counter are changed in place by the call, so working copies are taken from the
        // constant table.
        std::array<float, 3> codes = c.codes;
        int counter = c.counter;
        Get_atompos_ctr(c.x, g, counter, codes);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(codes[std::size_t(i)], c.want[std::size_t(i)], 1e-4) << c.group << " " << i;
        EXPECT_EQ(counter, c.counter_after) << c.group;
    }
}

TEST(BetaConstraints, PatternsAndCodes) {
    Scoped_Eps eps;
    // m-3m site with six bare codes: aaa000, the five other numbers unused.
    {
        const auto g = Group("F m -3 m", "HMS");
        std::array<float, 6> b{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, c{1, 1, 1, 1, 1, 1};
        // The six bare codes take the numbers 11 to 16. The first one, 11 with multiplier 1, is
        // then shared by the diagonal as code 111, and the counter stays at 16.
        int max_code = 10;
        EXPECT_EQ(get_atombet_ctr({0, 0, 0}, b, g, max_code, c, nullptr), "aaa000");
        EXPECT_EQ(max_code, 16);
        const std::array<float, 6> want{111, 111, 111, 0, 0, 0};
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(c[std::size_t(i)], want[std::size_t(i)]);
        // The values are constrained along with the codes: b22 takes the 0.01 of b11, and the
        // off-diagonal terms become zero.
        EXPECT_FLOAT_EQ(b[1], 0.01f);
        EXPECT_FLOAT_EQ(b[3], 0.0f);
    }
    // A hexagonal 3-fold axis: aaca00, b12 = b11 / 2 with multiplier 0.5; a
    // beta whose own code is 0 stays fixed.
    {
        const auto g = Group("P 63/m m c", "HMS");
        std::array<float, 6> b{0.02f, 0.01f, 0.03f, 0.0f, 0.0f, 0.0f}, c{21, 1, 31, 1, 1, 0};
        // The limit starts above the numbers 2 and 3 already present in the codes, so that new
        // numbers cannot collide with them.
        int max_code = 5;
        EXPECT_EQ(get_atombet_ctr({1.0f / 3, 2.0f / 3, 0.25f}, b, g, max_code, c, nullptr), "aaca00");
        const std::array<float, 6> want{21, 21, 31, 20.5f, 0, 0};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(c[std::size_t(i)], want[std::size_t(i)], 1e-4) << i;
        EXPECT_FLOAT_EQ(b[3], 0.01f);
    }
    // All codes 0: the betas are left as they are.
    {
        const auto g = Group("F m -3 m", "HMS");
        std::array<float, 6> b{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, c{};
        const auto before = b;
        int max_code = 3;
        // The site would force b11 = b22 = b33, but nothing is refined here, so neither the values
        // nor the counter may change.
        get_atombet_ctr({0, 0, 0}, b, g, max_code, c, nullptr);
        EXPECT_EQ(b, before);
        EXPECT_EQ(max_code, 3);
    }
}

TEST(BisoToBetas, IsotropicBetasAreBOverFourTimesTheReciprocalMetric) {
    auto job = Korvel::Testing::Code_Job(1, 1, 0);
    struct Cell { float a, b, c, al, be, ga; };
    for (auto cl : {Cell{4, 4, 4, 90, 90, 90}, Cell{5, 6, 7, 90, 90, 90}, Cell{5, 6, 7, 90, 103, 90},
                    Cell{3, 3, 5, 90, 90, 120}, Cell{4, 5, 6, 77, 84, 101}, Cell{4, 4, 4, 70, 70, 70}}) {
        LTCX_Crystal_Metrics::Set_Crystal_Cell({cl.a, cl.b, cl.c}, {cl.al, cl.be, cl.ga}, job->crystal.phase[0].Cell, 'A');
        std::array<float, 6> b{}, c{};
        // The expected factor 0.4 further down is B / 4 = 1.6 / 4. For the cubic cell of edge 4
        // each diagonal beta is 0.4 / 16 = 0.025.
        BISO_TO_BETAS(*job, 1, 1.6f, 41.0f, b, c);
        // G* as the inverse of the direct metric.
        const double d = 0.017453292519943295;
        const double ca = std::cos(cl.al * d), cb = std::cos(cl.be * d), cg = std::cos(cl.ga * d);
        const double G[3][3] = {{cl.a * cl.a, cl.a * cl.b * cg, cl.a * cl.c * cb},
                                {cl.a * cl.b * cg, cl.b * cl.b, cl.b * cl.c * ca},
                                {cl.a * cl.c * cb, cl.b * cl.c * ca, cl.c * cl.c}};
        const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) -
                           G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                           G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
        auto inv = [&](int i, int j) {
            // Taking the next two indices cyclically builds the sign of each cofactor into the
            // order of the terms, so no separate (-1)^(i+j) is needed. Rows are chosen by j and
            // columns by i, as the adjugate requires.
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            return (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
        };
        const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(b[std::size_t(k)], 0.4 * inv(ij[k][0], ij[k][1]), 2e-6) << cl.a << " " << k;
        // The Biso code moves to b11 and the other five get a bare 1, ready to be numbered or tied
        // by the site constraints.
        EXPECT_EQ(c, (std::array<float, 6>{41, 1, 1, 1, 1, 1}));
    }
    std::array<float, 6> b{}, c{1, 1, 1, 1, 1, 1};
    // A code as small as 0.00001 counts as not refined, and the ones already in c are cleared
    // instead of kept.
    BISO_TO_BETAS(*job, 1, 1.0f, 0.00001f, b, c);
    EXPECT_EQ(c, (std::array<float, 6>{}));
}

TEST(BisoToBetas, AgreeWithCctbxAndTheHexagonalMetricWithGemmi) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/biso_beta_cases.txt");
    ASSERT_TRUE(in);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        std::array<float, 6> cell{};
        float B = 0;
        std::string bar;
        std::array<double, 6> beta{}, gstar{};
        for (float& v : cell) ss >> v;
        // A row holds six cell values and B, then six betas, then six terms of the reciprocal
        // metric, with a bar between the groups.
        ss >> B >> bar;
        for (double& v : beta) ss >> v;
        ss >> bar;
        for (double& v : gstar) ss >> v;
        auto job = Korvel::Testing::Code_Job(1, 1, 0);
        LTCX_Crystal_Metrics::Set_Crystal_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]},
                                               job->crystal.phase[0].Cell, 'A');
        std::array<float, 6> b{}, c{};
        BISO_TO_BETAS(*job, 1, B, 21.0f, b, c);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[std::size_t(k)], beta[std::size_t(k)], 2e-7) << line << " " << k;
        if (cell[5] == 120.0f) {
            // The hexagonal tie F = A: 2 a* b* cos(gamma*) = a*^2.
            LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 63/m m c", job->crystal.phase[0].SpG);
            // CELL_CONSTRAINTS starts from the working cell and not from the crystal cell set
            // above, so the row's cell has to be copied there first.
            job->codes.Working_Cell = cell;
            CELL_CONSTRAINTS(*job, 1, 1);
            const auto& g = job->codes.Working_Metric;
            EXPECT_NEAR(g[0][0], gstar[0], 1e-7);
            // The working metric stores its off-diagonal term doubled, while the data file gives
            // a* b* cos(gamma*) once.
            EXPECT_NEAR(g[0][1], 2.0 * gstar[3], 1e-7);
            // Compares two reference values with each other, so a faulty row in the data would not
            // be blamed on the constraints.
            EXPECT_NEAR(2.0 * gstar[3], gstar[0], 1e-9);
            EXPECT_NEAR(g[2][2], gstar[2], 1e-7);
        }
        ++rows;
    }
    EXPECT_EQ(rows, 7);
}
