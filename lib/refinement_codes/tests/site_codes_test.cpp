// Codes of coordinates and betas on special positions: every Wyckoff
// position of the 230 groups against cctbx's site symmetry
// (tools/gen_site_constraint_cases.py), the settings of the Wyckoff table
// against cctbx's ADP constraints (tools/gen_site_tensor_reference.py), and
// the rules on typical sites.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "refcodes_fixtures.hpp"
#include "math/norms.hpp"
#include "symmetry/orbits.hpp"

using namespace LTCX_Refcodes;
using namespace Refcodes_Fixtures;
namespace CS = LTCX_Crystallographic_Symmetry;

namespace {

// Tied coordinates or betas share a code and count once, and code 0 means fixed. Codes {1, 1, 2}
// give 2 and {0, 0, 0} gives 0.
template <std::size_t N> int Independent(const std::array<int, N>& codes) {
    std::set<int> s;
    for (int c : codes)
        if (c > 0) s.insert(c);
    return int(s.size());
}

// The codes of one site checked: as many independent coordinates and betas
// as expected, and a change along the codes keeps the site on every element
// of its stabiliser and the betas invariant under it.
void Check_Site(const CS::Space_Group_Type& g, const Vec3<float>& x, int npos, int nadp, const std::string& what,
                std::mt19937& rng) {
    int counter = 0;
    std::array<int, 3> pc{};
    std::array<float, 3> pm{1, 1, 1};
    // Zero codes with multipliers of 1 ask for all three coordinates to be refined. What the site
    // does not allow is then tied or fixed by the routine, and that outcome is what gets counted.
    Set_Site_Position_Codes(x, g, counter, pc, pm);
    EXPECT_EQ(Independent(pc), npos) << what;
    std::array<int, 48> ops{};
    std::array<Vec3<float>, 48> shifts{};
    int order = 0;
    // The stabiliser is taken at the point reduced into the cell, and y below starts from the same
    // reduced point. The two must agree, since the operators are tested on y.
    CS::Get_Stabilizer(LTCX_Math_General::Modulo_Lat(x), g, order, ops, shifts);
    std::uniform_real_distribution<float> du(-0.05f, 0.05f);
    std::map<int, float> d;
    // One random shift per code, not per coordinate, so that tied coordinates move together, each
    // scaled by its own multiplier.
    for (int c : pc)
        if (c > 0 && !d.count(c)) d[c] = du(rng);
    Vec3<float> y = LTCX_Math_General::Modulo_Lat(x);
    for (int i = 0; i < 3; ++i)
        if (pc[std::size_t(i)] > 0) y[i] += pm[std::size_t(i)] * d[pc[std::size_t(i)]];
    for (int k = 0; k < order; ++k) {
        // The stabiliser lists operators by number from 1, hence the - 1.
        const auto& op = g.SymOp[std::size_t(ops[std::size_t(k)] - 1)];
        for (int i = 0; i < 3; ++i) {
            float v = op.Translation[i];
            for (int j = 0; j < 3; ++j) v += float(op.Rotation[i][j]) * y[j];
            const float diff = v - y[i];
            // An operator may bring the point back in another cell, so whole cells are taken off
            // first. An inversion at x = 0.5 gives -0.5: the difference is -1, rounding removes it
            // and 0 remains.
            EXPECT_NEAR(diff - std::round(diff), 0.0f, 4e-4f) << what;
        }
    }

    // Restarted, so the beta codes are numbered without regard to the position codes above.
    counter = 0;
    std::array<float, 6> b{0.01f, 0.012f, 0.009f, 0.001f, 0.002f, 0.003f};
    std::array<int, 6> bc{};
    std::array<float, 6> bm{1, 1, 1, 1, 1, 1};
    // Gets the site as given, not the shifted y: the constraints belong to the position under
    // test.
    Set_Site_Beta_Codes(x, b, g, counter, bc, bm);
    EXPECT_EQ(Independent(bc), nadp) << what;
    std::map<int, double> v;
    for (int c : bc)
        if (c > 0 && !v.count(c)) v[c] = std::uniform_real_distribution<double>(0.001, 0.02)(rng);
    double t[3][3]{};
    // The six betas are stored as 11, 22, 33, 12, 13, 23. This table puts them into a full
    // symmetric matrix, and its order must match that of the codes.
    const int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    for (int i = 0; i < 6; ++i) {
        // A fixed beta counts as 0 here, whatever its starting value, as the sites can only force
        // a component to vanish or tie it to others.
        const double val = bc[std::size_t(i)] > 0 ? bm[std::size_t(i)] * v[bc[std::size_t(i)]] : 0.0;
        t[ij[i][0]][ij[i][1]] = t[ij[i][1]][ij[i][0]] = val;
    }
    for (int k = 0; k < order; ++k) {
        const auto& R = g.SymOp[std::size_t(ops[std::size_t(k)] - 1)].Rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Element ij of R t R^T. The tensor is invariant when this gives back t for each
                // operator of the stabiliser found above.
                double s = 0;
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q) s += R[i][p] * t[p][q] * R[j][q];
                EXPECT_NEAR(s, t[i][j], 1e-6) << what;
            }
    }
}

// The free coordinates of a site: 3 minus the rank of the rows R - I of
// every element of its stabiliser. (The table's generic values put some
// points within the stabiliser's tolerance of a more special site, as they
// do for cctbx's betas.)
int Fixed_Space_Dimension(const CS::Space_Group_Type& g, const Vec3<float>& x) {
    std::array<int, 48> ops{};
    std::array<Vec3<float>, 48> shifts{};
    int order = 0;
    CS::Get_Stabilizer(LTCX_Math_General::Modulo_Lat(x), g, order, ops, shifts);
    std::vector<std::array<double, 3>> rows;
    for (int k = 0; k < order; ++k) {
        const auto& r = g.SymOp[std::size_t(ops[std::size_t(k)] - 1)].Rotation;
        for (int i = 0; i < 3; ++i) rows.push_back({double(r[i][0] - (i == 0)), double(r[i][1] - (i == 1)),
                                                    double(r[i][2] - (i == 2))});
    }
    int rank = 0;
    // Elimination column by column with the largest entry as pivot. A column without a pivot is a
    // free direction and does not raise the rank.
    for (int c = 0; c < 3 && rank < int(rows.size()); ++c) {
        std::size_t p = std::size_t(rank);
        for (std::size_t i = p; i < rows.size(); ++i)
            if (std::fabs(rows[i][std::size_t(c)]) > std::fabs(rows[p][std::size_t(c)])) p = i;
        if (std::fabs(rows[p][std::size_t(c)]) < 1e-9) continue;
        std::swap(rows[p], rows[std::size_t(rank)]);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i == std::size_t(rank)) continue;
            const double f = rows[i][std::size_t(c)] / rows[std::size_t(rank)][std::size_t(c)];
            for (int j = 0; j < 3; ++j) rows[i][std::size_t(j)] -= f * rows[std::size_t(rank)][std::size_t(j)];
        }
        ++rank;
    }
    // A mirror at z = 0 leaves the single row (0, 0, -2), rank 1, so two coordinates are free. A
    // threefold axis along [111] has rank 2 and leaves one.
    return 3 - rank;
}

}  // namespace

TEST(SiteCodes, EveryWyckoffPositionOfThe230GroupsAgreesWithCctbx) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/site_symmetry_cases.txt");
    ASSERT_TRUE(in) << "site_symmetry_cases.txt";
    // A fixed seed makes the random shifts the same in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    // Groups are built once per symbol and kept, as many lines share one.
    std::map<std::string, CS::Space_Group_Type> groups;
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ss(line);
        std::string hall, bar;
        std::getline(ss, hall, '|');
        // Takes off the blanks before the separator, so the key and the symbol given to the
        // builder have no tail.
        hall.erase(hall.find_last_not_of(' ') + 1);
        Vec3<float> x{};
        int npos = 0, nadp = 0;
        // The separators are read as words into bar, which works only when blanks surround them in
        // the file.
        ss >> x[0] >> x[1] >> x[2] >> bar >> npos >> bar >> nadp;
        if (!groups.count(hall)) CS::Set_SpaceGroup(hall, groups[hall], {}, std::nullopt, "HAL");
        ASSERT_GT(groups[hall].Multiplicity, 0) << hall;
        Check_Site(groups[hall], x, npos, nadp, line, rng);
        // The same site written one cell away is constrained alike.
        Check_Site(groups[hall], {x[0] + 1.0f, x[1] - 1.0f, x[2]}, npos, nadp, line + " (shifted)", rng);
        ++cases;
    }
    // Keeps a truncated or empty data file from passing without having tested much.
    EXPECT_GT(cases, 1700);
}

TEST(SiteCodes, TheSettingsOfTheWyckoffTableAgreeWithCctbx) {
    std::ifstream in(SITE_TENSOR_REFERENCE);
    ASSERT_TRUE(in) << SITE_TENSOR_REFERENCE;
    std::mt19937 rng(13);
    std::string key;
    CS::Space_Group_Type g;
    int cases = 0;
    std::set<std::string> settings;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
        ASSERT_EQ(f.size(), 6u) << line;
        // Rebuilds the group only when the symbol changes from the line before. Lines in another
        // order would give the same result, only more slowly.
        if (f[0] != key) {
            key = f[0];
            g = Group(key.c_str());
            ASSERT_GT(g.Multiplicity, 0) << key;
        }
        const Vec3<float> x{std::stof(f[2]), std::stof(f[3]), std::stof(f[4])};
        // The last field gives only the number of free betas. The number of free coordinates comes
        // from the rank computation, which is independent of the routine under test.
        Check_Site(g, x, Fixed_Space_Dimension(g, x), std::stoi(f[5]), line, rng);
        // Keys with a colon name a particular setting; the set counts distinct ones, so repeated
        // sites do not help to reach the minimum below.
        if (key.find(':') != std::string::npos) settings.insert(key);
        ++cases;
    }
    EXPECT_GT(cases, 1500);
    EXPECT_GT(settings.size(), 20u);
}

TEST(SiteCodes, RulesOnTypicalSites) {
    struct Case {
        const char* group;
        Vec3<float> x;
        std::array<int, 3> codes;
        std::array<float, 3> mult;
        int counter;
        std::array<int, 3> want;
        std::array<float, 3> want_mult;
        int counter_after;
    };
    // The last number is the counter afterwards. Numbers taken for coordinates that turn out fixed
    // or tied are not given back: P m m m ends at 3 with two codes in use. A coordinate tied to
    // one already coded takes no number, so x, 2x, z keeps 5, while y gets the code of x and
    // multiplier 2, or 0.5 when x is twice y.
    const Case cases[] = {
        // General position: bare multipliers take numbers; nothing is tied.
        {"P 1", {0.1f, 0.2f, 0.3f}, {0, 0, 0}, {1, 0.5f, 0}, 2, {3, 4, 0}, {1, 0.5f, 0}, 4},
        // Inversion centre at the origin: all fixed though three numbers were taken.
        {"P -1", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, 3},
        // Mirror at z = 0.
        {"P m m m", {0.1f, 0.2f, 0}, {0, 0, 0}, {1, 1, 1}, 0, {1, 2, 0}, {1, 1, 0}, 3},
        // Threefold axis along [111]: y and z follow x.
        {"P 2 3", {0.2f, 0.2f, 0.2f}, {0, 0, 0}, {1, 1, 1}, 0, {1, 1, 1}, {1, 1, 1}, 3},
        // x, 2x, z and 2x, x, z on hexagonal mirrors.
        {"P 6/m m m", {0.15f, 0.3f, 0.2f}, {2, 0, 3}, {1, 0, 1}, 5, {2, 2, 3}, {1, 2, 1}, 5},
        {"P 6/m m m", {0.3f, 0.15f, 0.2f}, {2, 0, 3}, {1, 0, 1}, 5, {2, 2, 3}, {1, 0.5f, 1}, 5},
        // x, -x, z.
        {"P 4 m m", {0.2f, 0.8f, 0.3f}, {2, 0, 3}, {1, 0, 1}, 5, {2, 2, 3}, {1, -1, 1}, 5},
        // The same site written outside the cell.
        {"P -1", {1.0f, -1.0f, 2.0f}, {0, 0, 0}, {1, 1, 1}, 0, {0, 0, 0}, {0, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        const auto g = Group(c.group);
        // Copies, because the routine changes codes and multipliers in place and the table is
        // const.
        auto codes = c.codes;
        auto mult = c.mult;
        int counter = c.counter;
        Set_Site_Position_Codes(c.x, g, counter, codes, mult);
        EXPECT_EQ(codes, c.want) << c.group;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(mult[std::size_t(i)], c.want_mult[std::size_t(i)]) << c.group;
        EXPECT_EQ(counter, c.counter_after) << c.group;
    }
}

TEST(SiteCodes, ListingOfTheAnalysis) {
    const auto g = Group("P m m m");
    int counter = 0;
    std::array<int, 3> codes{};
    std::array<float, 3> mult{1, 1, 1};
    std::ostringstream os;
    Set_Site_Position_Codes({0.1f, 0.2f, 0.0f}, g, counter, codes, mult, {}, &os);
    const std::string s = os.str();
    EXPECT_EQ(s.substr(0, 50), "\n => Atom Position:   0.10000   0.20000   0.00000\n");
    // The identity is left out of the list, so the first operator printed is number 2.
    EXPECT_NE(s.find(" => List of symmetry element of the stabilizer without identity:\n     Operator  2: "),
              std::string::npos)
        << s;
    // The mirror at z = 0 fixes z, which has code 0, multiplier 0 and a plain 0 among the letters.
    EXPECT_NE(s.find("     Codes positions:     1    2    0\n     Multipliers    :   1.0  1.0  0.0\n"
                     "     Codes   string : (   a  b  0 )\n"),
              std::string::npos)
        << s;
    std::array<float, 6> b{0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
    std::array<int, 6> bc{};
    std::array<float, 6> bm{1, 1, 1, 1, 1, 1};
    std::ostringstream ob;
    counter = 0;
    Set_Site_Beta_Codes({0.1f, 0.2f, 0.0f}, b, g, counter, bc, bm, {}, &ob);
    // The same mirror forbids beta 13 and 23, so the first four components keep their codes and
    // the last two get 0.
    EXPECT_EQ(ob.str().substr(0, 60), "     Codes on Betas       :      1    2    3    4    0    0\n");
    EXPECT_NE(ob.str().find("a b c d 0 0   1.000  1.000  1.000  1.000  0.000  0.000\n     Beta_TOT matrix:  \n"),
              std::string::npos)
        << ob.str();
    // The starting value 0.002 of the forbidden component has to be cleared in the caller's array,
    // not just left uncoded.
    EXPECT_EQ(b[4], 0.0f);
}
