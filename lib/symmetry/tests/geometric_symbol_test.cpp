#include "symmetry/geometric_symbol.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>
#include <regex>
#include <sstream>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/operator_text.hpp"

using namespace LTCX_Crystallographic_Symmetry;

// Operators of a few groups with the symbols International Tables list for
// them (the geometric descriptions of the symmetry operations).
TEST(SymmetrySymbol, NamesOperatorsAsInternationalTables) {
    struct Case {
        const char* op;
        const char* symbol;
    };
    const Case cases[] = {
        // P 21/c (unique axis b)
        {"x,y,z", "1"},
        {"-x,y+1/2,-z+1/2", "2 (0,1/2,0) 0,y,1/4"},
        {"-x,-y,-z", "-1 0,0,0"},
        {"x,-y+1/2,z+1/2", "c x,1/4,z"},
        // P 2/m, P m m m
        {"-x,y,-z", "2 0,y,0"},
        {"x,-y,z", "m x,0,z"},
        {"-x,-y,z", "2 0,0,z"},
        {"-x+1/2,-y,z", "2 1/4,0,z"},
        {"-x+1/2,-y,-z", "-1 1/4,0,0"},
        {"-x,-y+1/2,z+1/2", "2 (0,0,1/2) 0,1/4,z"},
        {"x,y,-z+1/2", "m x,y,1/4"},
        {"x+1/2,y+1/2,-z", "n (1/2,1/2,0) x,y,0"},
        {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
        // P 4, P 41, P -4
        {"-y,x,z", "4+ 0,0,z"},
        {"y,-x,z", "4- 0,0,z"},
        {"-y,x,z+1/4", "4+ (0,0,1/4) 0,0,z"},
        {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
        {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
        // P 3, P -3, P 6, P 61, P -6, P 6 2 2, P 6 m m (hexagonal axes)
        {"-y,x-y,z", "3+ 0,0,z"},
        {"-x+y,-x,z", "3- 0,0,z"},
        {"y,-x+y,-z", "-3+ 0,0,z; 0,0,0"},
        {"x-y,x,-z", "-3- 0,0,z; 0,0,0"},
        {"x-y,x,z", "6+ 0,0,z"},
        {"y,-x+y,z", "6- 0,0,z"},
        {"x-y,x,z+1/6", "6+ (0,0,1/6) 0,0,z"},
        {"-x+y,-x,-z", "-6+ 0,0,z; 0,0,0"},
        {"-y,x-y,-z", "-6- 0,0,z; 0,0,0"},
        {"y,x,-z", "2 x,x,0"},
        {"x-y,-y,-z", "2 x,0,0"},
        {"-x+y,y,z", "m x,2x,z"},
        // Each free parameter of a location on its own: the plane of
        // x,x-y,z is 2x,x,z (y = x/2, z free), not 2x,x,2z.
        {"x,x-y,z", "m 2x,x,z"},
        {"x,x-y,z+1/2", "c 2x,x,z"},
        {"x,x-y,-z", "2 2x,x,0"},
        {"-x+y,y,-z", "2 x,2x,0"},
        {"-x+y,y,-z+1/2", "2 x,2x,1/4"},
        // P 2 3
        {"z,x,y", "3+ x,x,x"},
        {"y,z,x", "3- x,x,x"},
        // F d d 2, F d -3 m (origin choice 2)
        {"x+1/4,-y+1/4,z+1/4", "d (1/4,0,1/4) x,1/8,z"},
        {"-x+3/4,-y+1/4,z+1/2", "2 (0,0,1/2) 3/8,1/8,z"},
        {"y+3/4,x+1/4,-z+1/2", "2 (1/2,1/2,0) x,x-1/4,1/4"},
        {"y+3/4,x+1/4,z+1/2", "n (1/2,1/2,1/2) x,x-1/4,z"},
    };
    for (const auto& c : cases) EXPECT_EQ(Symmetry_Symbol_Xyz(c.op), c.symbol) << c.op;
}

TEST(SymmetrySymbol, GlidesOffTheTabulatedLettersAreGeneral) {
    // Twice the glide vector is (-1/2,0,0): a glide although no component
    // is positive.
    EXPECT_EQ(Symmetry_Symbol_Xyz("x-y,-y+1/2,z"), "g (-1/4,0,0) x,1/4,z");
    // A glide of (-1/4,1/4,0) matches no d row.
    EXPECT_EQ(Symmetry_Symbol_Xyz("-y+1/4,-x+1/4,z"), "m x,-x+1/4,z");
    EXPECT_EQ(Symmetry_Symbol_Xyz("-y-1/4,-x+1/4,z"), "g (-1/4,1/4,0) x,-x,z");
}

TEST(SymmetrySymbol, IdentityWithinToleranceAndBlankForNonRotations) {
    EXPECT_EQ(Symmetry_Symbol_Str({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0002f, -0.0002f, 0.0001f}), "1");
    EXPECT_EQ(Symmetry_Symbol_Str({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.0005f, -0.0005f, 0}),
              "t (0.0005,-0.0005,0)")
        << "beyond the identity tolerance the translation is shown";
    EXPECT_EQ(Symmetry_Symbol_Str({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}), "");
    EXPECT_FALSE(ERR_Symm);
    // A text that does not read has no symbol and keeps its error, also
    // when the rotation was read whole before the fault.
    for (const char* bad : {"x,y", "x,y,z+1/2#", "-x,-y,q"}) {
        EXPECT_EQ(Symmetry_Symbol_Xyz(bad), "") << bad;
        EXPECT_TRUE(ERR_Symm) << bad;
    }
}

TEST(SymmetrySymbol, PlaneWithoutAnAxisInItKeepsBothParameters) {
    // z' = -x-y-z: the mirror plane x+y+2z = 0, halves doubled.
    EXPECT_EQ(Symmetry_Symbol_Str({{{1, 0, 0}, {0, 1, 0}, {-1, -1, -1}}}, {0, 0, 0}), "m 2x,2y,-x-y");
}

TEST(SymmetrySymbol, EveryOperatorOfTheHallGroupsIsNamed) {
    // Every operator of a group gets a symbol of its kind; the order is
    // read off the symbol and must match the rotation.
    for (const char* hall :
         {"-P 2ybc", "-F 4vw 2vw 3", "-R 3 2\"", "-P 6c 2c", "I 4bw -2c", "P 31 2 (0 0 4)"}) {
        const Hall_Result r = Get_SO_from_Hall(hall);
        ASSERT_FALSE(ERR_Symm) << hall;
        for (const auto& op : r.Ops) {
            const std::string s = Symmetry_Symbol_Op(op);
            ASSERT_FALSE(s.empty()) << hall << " " << Get_SymSymb(op);
            const std::string head = s.substr(0, s.find(' '));
            const int k = Axes_Rotation(op.Rotation);
            if (k == 1)
                EXPECT_TRUE(head == "1" || head == "t") << s;
            else if (k == -2)
                EXPECT_NE(std::string("mabcndg").find(head), std::string::npos) << s;
            else
                EXPECT_EQ(std::stoi(head), k) << s;
        }
    }
}

namespace {

// A location as written in a symbol ("2x,x,z", "x,x-1/4,1/4", "2x,2y,-x-y"):
// coordinate i is c[i] plus the sum over the letters k of d[k][i] times k.
struct Location {
    Vec3<double> c{};
    std::array<Vec3<double>, 3> d{};
    std::array<bool, 3> used{};
};

double Number(const std::string& t) {
    const std::size_t slash = t.find('/');
    return slash == std::string::npos ? std::stod(t) : std::stod(t.substr(0, slash)) / std::stod(t.substr(slash + 1));
}

bool Parse_Location(const std::string& text, Location& loc) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string p; std::getline(in, p, ',');) parts.push_back(p);
    if (parts.size() != 3) return false;
    static const std::regex term(R"(([+-]?)(\d+(?:/\d+)?)?([xyz]?))");
    for (int i = 0; i < 3; ++i) {
        const std::string& p = parts[std::size_t(i)];
        std::size_t at = 0;
        while (at < p.size()) {
            std::smatch m;
            const std::string rest = p.substr(at);
            if (!std::regex_search(rest, m, term, std::regex_constants::match_continuous) || m.length(0) == 0)
                return false;
            const double sign = m[1] == "-" ? -1.0 : 1.0;
            const double value = m[2].matched ? Number(m[2]) : 1.0;
            if (m[3].length() == 0) {
                if (!m[2].matched) return false;
                loc.c[i] += sign * value;
            } else {
                const int k = m[3].str()[0] - 'x';
                loc.d[std::size_t(k)][i] += sign * value;
                loc.used[std::size_t(k)] = true;
            }
            at += std::size_t(m.length(0));
        }
    }
    return true;
}

Vec3<double> Parse_Vector(const std::string& text) {
    Vec3<double> v{};
    std::stringstream in(text);
    std::string p;
    for (int i = 0; i < 3 && std::getline(in, p, ','); ++i) v[i] = Number(p);
    return v;
}

bool Near(const Vec3<double>& a, const Vec3<double>& b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < 1e-4;
}

// (W, t) applied to x.
Vec3<double> Image(const Mat3<int>& w, const Vec3<double>& t, const Vec3<double>& x) {
    Vec3<double> y = t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) y[i] += w[i][j] * x[j];
    return y;
}

}  // namespace

// Every operator of the trigonal and hexagonal groups (both axes of the
// rhombohedral ones, centring translations included) named as cctbx
// interprets it: the element's kind, order and sense, its screw or glide
// part, an axis along cctbx's direction; every point of the location fixed
// by the operator less that part, as many free parameters as the element
// has dimensions, and each parameter's coefficients the smallest whole
// numbers (tools/gen_hexagonal_elements_reference.py).
TEST(SymmetrySymbol, HexagonalAndTrigonalElementsAgreeWithCctbx) {
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/hexagonal_elements_reference.txt");
    ASSERT_TRUE(in) << "hexagonal_elements_reference.txt";
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        for (std::size_t from = 0;;) {
            const std::size_t bar = line.find(" | ", from);
            f.push_back(line.substr(from, bar - from));
            if (bar == std::string::npos) break;
            from = bar + 3;
        }
        ASSERT_EQ(f.size(), 7u) << line;
        ++rows;
        const int type = std::stoi(f[2]), sense = std::stoi(f[3]);
        Vec3<double> axis{};
        std::stringstream(f[4]) >> axis[0] >> axis[1] >> axis[2];
        const Vec3<double> g = Parse_Vector(f[5]), point = Parse_Vector(f[6]);
        Mat3<int> w{};
        Vec3<float> tf{};
        Read_Xsym(f[1], 1, w, tf);
        ASSERT_FALSE(ERR_Symm) << line;
        const Vec3<double> t{tf[0], tf[1], tf[2]};
        const std::string symbol = Symmetry_Symbol_Xyz(f[1]);
        SCOPED_TRACE(line + "  ->  " + symbol);

        // The head: kind, order and sense.
        const std::string head = symbol.substr(0, symbol.find(' '));
        std::string rest = head.size() < symbol.size() ? symbol.substr(head.size() + 1) : std::string();
        if (type == 1) {
            EXPECT_EQ(symbol, Near(t, {0, 0, 0}) ? std::string("1") : "t (" + f[5] + ")");
            continue;
        }
        if (type == -2) {
            ASSERT_NE(std::string("mabcndg").find(head), std::string::npos);
        } else {
            const char last = head.back();
            const int turn = last == '+' ? 1 : last == '-' && head.size() > 1 && type != -1 ? -1 : 0;
            EXPECT_EQ(std::stoi(turn ? head.substr(0, head.size() - 1) : head), type);
            EXPECT_EQ(turn, sense);
        }
        // The screw or glide part.
        Vec3<double> shown{};
        if (!rest.empty() && rest[0] == '(') {
            shown = Parse_Vector(rest.substr(1, rest.find(')') - 1));
            rest = rest.substr(rest.find(')') + 2);
        } else if (head == "a" || head == "b" || head == "c") {
            shown[head[0] - 'a'] = 0.5;
        }
        EXPECT_TRUE(Near(shown, g)) << "the screw or glide part is not cctbx's";
        EXPECT_EQ(head == "m", type == -2 && Near(g, {0, 0, 0}));

        // The location: the element's own points, whole coefficients.
        const std::size_t semi = rest.find("; ");
        Location loc;
        ASSERT_TRUE(Parse_Location(rest.substr(0, semi), loc)) << rest;
        const int dimension = type == -2 ? 2 : type == -1 ? 0 : 1;
        EXPECT_EQ(loc.used[0] + loc.used[1] + loc.used[2], dimension);
        for (int k = 0; k < 3; ++k) {
            if (!loc.used[std::size_t(k)]) continue;
            int common = 0;
            for (double v : loc.d[std::size_t(k)]) {
                EXPECT_NEAR(v, std::round(v), 1e-6) << "a coefficient of " << char('x' + k) << " is no whole number";
                common = std::gcd(common, int(std::lround(std::fabs(v))));
            }
            EXPECT_EQ(common, 1) << "the coefficients of " << char('x' + k) << " share a factor";
        }
        // The operator that fixes the location: (W, w - g), or its square
        // for the axis of a rotoinversion.
        Mat3<int> fix = w;
        Vec3<double> shift{t[0] - g[0], t[1] - g[1], t[2] - g[2]};
        if (type <= -3) {
            shift = Image(w, t, t);
            Mat3<int> square{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int k = 0; k < 3; ++k) square[i][j] += w[i][k] * w[k][j];
            fix = square;
        }
        for (int trial = 0; trial < 4; ++trial) {
            Vec3<double> x = loc.c;
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i) x[i] += loc.d[std::size_t(k)][i] * (trial == k + 1 ? 1.0 : 0.37 * (k + 1));
            EXPECT_TRUE(Near(Image(fix, shift, x), x)) << "a point of the location is not on the element";
        }
        if (dimension == 1 && type != -2) {
            for (int k = 0; k < 3; ++k) {
                if (!loc.used[std::size_t(k)]) continue;
                const Vec3<double>& d = loc.d[std::size_t(k)];
                const Vec3<double> cross{d[1] * axis[2] - d[2] * axis[1], d[2] * axis[0] - d[0] * axis[2],
                                         d[0] * axis[1] - d[1] * axis[0]};
                EXPECT_TRUE(Near(cross, {0, 0, 0})) << "the axis is not along cctbx's";
            }
        }
        // A centre: cctbx's point itself.
        if (type == -1) {
            EXPECT_TRUE(Near(loc.c, point));
        }
        if (type <= -3) {
            ASSERT_NE(semi, std::string::npos);
            Location centre;
            ASSERT_TRUE(Parse_Location(rest.substr(semi + 2), centre));
            EXPECT_TRUE(Near(centre.c, point)) << "the centre of the rotoinversion is not cctbx's";
        }
    }
    EXPECT_GT(rows, 600);
}
