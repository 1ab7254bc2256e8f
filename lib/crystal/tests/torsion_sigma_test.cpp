#include "crystal/torsion_sigma.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "test_fixtures.hpp"

using namespace LTCX_Distances_Angles;
using LTCX_Crystal_Metrics::Set_Crystal_Cell;

namespace {

// Torsion in double from Cartesian points, by the IUPAC rule.
double Torsion(const std::array<std::array<double, 3>, 4>& p) {
    auto sub = [](const auto& a, const auto& b) {
        return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    };
    auto cross = [](const auto& a, const auto& b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                     a[0] * b[1] - a[1] * b[0]};
    };
    auto dot = [](const auto& a, const auto& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto b1 = sub(p[1], p[0]), b2 = sub(p[2], p[1]), b3 = sub(p[3], p[2]);
    const auto n1 = cross(b1, b2), n2 = cross(b2, b3);
    return std::atan2(std::sqrt(dot(b2, b2)) * dot(b1, n2), dot(n1, n2)) * 180.0 / 3.141592653589793;
}

const Vec3<float> Zero{};

}  // namespace

TEST(TorsionAndSigma, CisTransAndRightAngle) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({1, 1, 1}, {90, 90, 90}, cell));
    struct Case {
        Vec3<float> x1, x2, x3, x4;
        float tau;
    };
    const Case cases[] = {
        {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 0.0f},     // cis
        {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}, 180.0f},  // trans
        {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, 90.0f},
        {{0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, 90.0f},  // the same chain reversed
    };
    for (const auto& c : cases) {
        float tau = -1, sigma = -1;
        ASSERT_TRUE(
            Torsion_and_Sigma(cell, {c.x1, Zero}, {c.x2, Zero}, {c.x3, Zero}, {c.x4, Zero}, tau, sigma));
        EXPECT_NEAR(std::fabs(tau), c.tau, 1e-4f);
        if (c.tau == 90.0f) {
            EXPECT_GT(tau, 0.0f);
        }
        EXPECT_EQ(sigma, 0.0f);
        EXPECT_NEAR(tau, Dihedral_Angle(c.x1, c.x2, c.x3, c.x4), 1e-4f);  // a 1 A cubic cell
    }
}

// Chains through an inversion centre (atoms 1, 2 and their images by
// -x,-y,-z as 4, 3) are exactly trans: +180 from both routines, never the
// -180 that the rounding of the sign would pick for about half of them.
// The first is P -1 in a 10 A cube.
TEST(TorsionAndSigma, ChainsThroughAnInversionCentreAreTrans) {
    std::mt19937 gen(180);
    std::uniform_real_distribution<float> u(-0.4f, 0.4f), len(5.0f, 12.0f), ang(75.0f, 115.0f);
    int minus = 0;
    for (int k = 0; k < 200; ++k) {
        Cell_Type cell;
        const Vec3<float> l = k == 0 ? Vec3<float>{10, 10, 10} : Vec3<float>{len(gen), len(gen), len(gen)};
        const Vec3<float> a = k == 0 ? Vec3<float>{90, 90, 90} : Vec3<float>{ang(gen), ang(gen), ang(gen)};
        ASSERT_TRUE(Set_Crystal_Cell(l, a, cell));
        const auto draw = [&] { return Vec3<float>{u(gen), u(gen), u(gen)}; };
        const Vec3<float> x1 = k == 0 ? Vec3<float>{0.11f, 0.23f, 0.31f} : draw();
        const Vec3<float> x2 = k == 0 ? Vec3<float>{0.05f, 0.04f, 0.03f} : draw();
        const Vec3<float> x3{-x2[0], -x2[1], -x2[2]}, x4{-x1[0], -x1[1], -x1[2]};
        float tau = 0, sigma = 0;
        // (chains of three atoms in a line are refused)
        if (!Torsion_and_Sigma(cell, {x1, Zero}, {x2, Zero}, {x3, Zero}, {x4, Zero}, tau, sigma)) continue;
        EXPECT_EQ(tau, 180.0f) << k;
        const auto cart = [&](const Vec3<float>& x) {
            Vec3<float> r{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) r[i] += cell.Cr_Orth_cel[i][j] * x[j];
            return r;
        };
        const float t = Dihedral_Angle(cart(x1), cart(x2), cart(x3), cart(x4));
        EXPECT_EQ(t, 180.0f) << k;
        minus += t < 0.0f;
    }
    EXPECT_EQ(minus, 0);
}

namespace {

using D3 = std::array<double, 3>;

D3 Cartesian(const Cell_Type& cell, const Vec3<float>& x) {
    D3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += double(cell.Cr_Orth_cel[i][j]) * x[j];
    return r;
}
// The Cartesian point in single precision, as the programs compute it.
Vec3<float> Cartesian_Single(const Cell_Type& cell, const Vec3<float>& x) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += cell.Cr_Orth_cel[i][j] * x[j];
    return r;
}
// The fractions of a Cartesian point, rounded to single precision.
Vec3<float> Fractions(const Cell_Type& cell, const D3& p) {
    Vec3<float> x{};
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        for (int j = 0; j < 3; ++j) v += double(cell.Orth_Cr_cel[i][j]) * p[j];
        x[i] = float(v);
    }
    return x;
}

}  // namespace

// Chains that are exactly trans in fractional coordinates (four coplanar
// atoms, the outer two on opposite sides of the middle bond), given in
// single precision: the rounding of the fractions alone leaves their
// torsion a hair from 180 on either side. Both routines read 180.
TEST(TorsionAndSigma, CoplanarChainsAreTransWhateverTheRounding) {
    std::mt19937 gen(1795);
    std::uniform_real_distribution<double> u(-0.4, 0.4), pos(0.1, 1.5);
    std::uniform_real_distribution<float> len(5.0f, 12.0f), ang(75.0f, 115.0f);
    int minus = 0, chains = 0;
    for (int k = 0; k < 300; ++k) {
        Cell_Type cell;
        ASSERT_TRUE(Set_Crystal_Cell({len(gen), len(gen), len(gen)}, {ang(gen), ang(gen), ang(gen)}, cell));
        // x1 = x2 + a d + b w, x4 = x3 + c d - e w with d = x3 - x2, b, e > 0.
        const D3 x2{u(gen), u(gen), u(gen)}, x3{u(gen), u(gen), u(gen)}, w{u(gen), u(gen), u(gen)};
        const double a = u(gen), b = pos(gen), c = u(gen), e = pos(gen);
        std::array<Vec3<float>, 4> x;
        for (int i = 0; i < 3; ++i) {
            const double d = x3[i] - x2[i];
            x[0][i] = float(x2[i] + a * d + b * w[i]);
            x[1][i] = float(x2[i]);
            x[2][i] = float(x3[i]);
            x[3][i] = float(x3[i] + c * d - e * w[i]);
        }
        float tau = 0, sigma = 0;
        if (!Torsion_and_Sigma(cell, {x[0], Zero}, {x[1], Zero}, {x[2], Zero}, {x[3], Zero}, tau, sigma))
            continue;
        ++chains;
        const double exact = Torsion({Cartesian(cell, x[0]), Cartesian(cell, x[1]), Cartesian(cell, x[2]),
                                      Cartesian(cell, x[3])});
        ASSERT_GT(std::abs(exact), 179.99) << k;  // trans but for the rounding
        minus += exact < 0;
        EXPECT_EQ(tau, 180.0f) << k << " " << exact;
        EXPECT_EQ(Dihedral_Angle(Cartesian_Single(cell, x[0]), Cartesian_Single(cell, x[1]),
                                 Cartesian_Single(cell, x[2]), Cartesian_Single(cell, x[3])),
                  180.0f)
            << k << " " << exact;
    }
    EXPECT_GT(chains, 250);
    EXPECT_GT(minus, chains / 5);  // rounding gave both signs

    // The fold itself: only on the trans side, only within the bound; a
    // value that rounds to -180 in single precision is +180 all the same.
    struct Case {
        double s, c, bound;
        float torsion;
    };
    const float short_of_trans = float(std::atan2(-1.745e-5, -1.0) * 180 / 3.141592653589793);
    for (const Case& t : {Case{-0.0, -1, 0, 180}, Case{-1e-7, -1, 1e-7, 180}, Case{-1e-12, -1, 0, 180},
                          Case{-1.745e-5, -1, 1e-6, short_of_trans}, Case{-1e-7, 1, 1, -5.729578e-6f}})
        EXPECT_FLOAT_EQ(Trans_Torsion_As_180(t.s, t.c, t.bound), t.torsion) << t.s << " " << t.c;
}

// Chains a little short of trans are what they are: -179.999 stays
// -179.999, not 180, from Cartesian points and from fractions in an oblique
// cell; a bond angle of 110 degrees, atoms within 2 A of the origin.
TEST(TorsionAndSigma, ChainsShortOfTransKeepTheirSign) {
    constexpr double pi = 3.141592653589793, deg = pi / 180;
    Cell_Type oblique, cubic;
    ASSERT_TRUE(Set_Crystal_Cell({7.3f, 9.1f, 10.4f}, {82, 104, 97}, oblique));
    ASSERT_TRUE(Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cubic));
    for (const double phi : {-179.999, -179.9995, -179.9992, 179.999, 179.9995, -179.99}) {
        // Bond 2-3 along z through (0.3, -0.2, -0.6); bond 1-2 in the xz
        // plane, bond 3-4 turned by phi about z.
        const double L = 1.5, c = std::cos(110 * deg), s = std::sin(110 * deg);
        const D3 p2{0.3, -0.2, -0.6}, p3{0.3, -0.2, 0.9};
        const D3 p1{p2[0] + L * s, p2[1], p2[2] + L * c};
        const D3 p4{p3[0] + L * s * std::cos(phi * deg), p3[1] + L * s * std::sin(phi * deg), p3[2] - L * c};
        // The points in single precision as such, then as fractions.
        const auto f = [](const D3& p) { return Vec3<float>{float(p[0]), float(p[1]), float(p[2])}; };
        const auto d = [](const Vec3<float>& p) { return D3{p[0], p[1], p[2]}; };
        const std::array<Vec3<float>, 4> q{f(p1), f(p2), f(p3), f(p4)};
        const double reference = Torsion({d(q[0]), d(q[1]), d(q[2]), d(q[3])});
        ASSERT_NEAR(reference, phi, 2e-5) << phi;
        EXPECT_NEAR(Dihedral_Angle(q[0], q[1], q[2], q[3]), reference, 2e-5) << phi;
        for (const Cell_Type* cell : {&cubic, &oblique}) {
            const std::array<Vec3<float>, 4> x{Fractions(*cell, p1), Fractions(*cell, p2),
                                               Fractions(*cell, p3), Fractions(*cell, p4)};
            const double exact = Torsion({Cartesian(*cell, x[0]), Cartesian(*cell, x[1]),
                                          Cartesian(*cell, x[2]), Cartesian(*cell, x[3])});
            ASSERT_NEAR(exact, phi, 1e-4) << phi;
            float tau = 0, sigma = 0;
            ASSERT_TRUE(
                Torsion_and_Sigma(*cell, {x[0], Zero}, {x[1], Zero}, {x[2], Zero}, {x[3], Zero}, tau, sigma));
            EXPECT_NEAR(tau, exact, 1e-4) << phi;
            EXPECT_NEAR(Dihedral_Angle(Cartesian_Single(*cell, x[0]), Cartesian_Single(*cell, x[1]),
                                       Cartesian_Single(*cell, x[2]), Cartesian_Single(*cell, x[3])),
                        exact, 1e-4)
                << phi;
        }
    }
}

// Against a finite-difference propagation of the torsion in double with
// the same isotropic deviations, in an oblique cell; and the sign of the
// library's Dihedral_Angle on the Cartesian points.
TEST(TorsionAndSigma, SigmaAgreesWithFiniteDifferences) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({7.1f, 8.3f, 9.2f}, {90, 104, 90}, cell));
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> u(-0.08f, 0.08f);
    const Vec3<float> s{0.002f, 0.0015f, 0.0012f};
    int cases = 0;
    while (cases < 20) {
        std::array<Vec3<float>, 4> x;
        x[0] = {0.1f, 0.1f, 0.1f};
        for (int k = 1; k < 4; ++k)
            for (int m = 0; m < 3; ++m) x[k][m] = x[k - 1][m] + 0.15f * (m == k - 1) + u(rng);
        float tau = 0, sigma = 0;
        if (!Torsion_and_Sigma(cell, {x[0], s}, {x[1], s}, {x[2], s}, {x[3], s}, tau, sigma)) continue;
        std::array<std::array<double, 3>, 4> p;
        std::array<Vec3<float>, 4> cart;
        double iso = 0;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 3; ++i) {
                p[k][i] = 0;
                for (int j = 0; j < 3; ++j) p[k][i] += double(cell.Cr_Orth_cel[i][j]) * x[k][j];
                cart[k][i] = float(p[k][i]);
            }
        for (int i = 0; i < 3; ++i) {
            double ui = 0;
            for (int j = 0; j < 3; ++j) ui += std::fabs(double(cell.Cr_Orth_cel[i][j])) * s[j];
            iso += ui * ui;
        }
        iso = std::sqrt(iso / 3.0);
        double var = 0;
        const double h = 1e-6;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 3; ++i) {
                auto a = p, b = p;
                a[k][i] += h, b[k][i] -= h;
                double d = Torsion(a) - Torsion(b);
                if (d > 180) d -= 360;
                if (d < -180) d += 360;
                var += std::pow(d / (2 * h) * iso, 2);
            }
        EXPECT_NEAR(tau, Torsion(p), 2e-3);
        EXPECT_NEAR(tau, Dihedral_Angle(cart[0], cart[1], cart[2], cart[3]), 2e-3f);
        EXPECT_NEAR(sigma, std::sqrt(var), 0.02 * std::sqrt(var)) << "tau " << tau;
        ++cases;
    }
}

TEST(TorsionAndSigma, DegenerateChainsAreReportedAndTheStateCleared) {
    Cell_Type cell;
    ASSERT_TRUE(Set_Crystal_Cell({1, 1, 1}, {90, 90, 90}, cell));
    float tau = 5, sigma = 5;
    EXPECT_FALSE(Torsion_and_Sigma(cell, {{1, 1, 0}, Zero}, {{1, 1, 0}, Zero}, {{0, 0, 0}, Zero},
                                   {{1, 0, 0}, Zero}, tau, sigma));
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Geometry_Mess), "Some of the distances between atoms are zero!");
    EXPECT_EQ(tau, 0.0f);
    EXPECT_EQ(sigma, 0.0f);
    EXPECT_FALSE(Torsion_and_Sigma(cell, {{0, 2, 0}, Zero}, {{0, 1, 0}, Zero}, {{0, 0, 0}, Zero},
                                   {{1, 0, 0}, Zero}, tau, sigma));
    EXPECT_EQ(LTCX_Text::Trimmed(ERR_Geometry_Mess), "Problem in Torsion and Sigma routine!. Please check!");
    EXPECT_TRUE(Torsion_and_Sigma(cell, {{1, 1, 0}, Zero}, {{0, 1, 0}, Zero}, {{0, 0, 0}, Zero},
                                  {{0, 0, 1}, Zero}, tau, sigma));
    EXPECT_FALSE(ERR_Geometry);
}

// Chains in several cells against numpy (tools/gen_torsion_sigma_reference.py).
TEST(TorsionAndSigma, AgreesWithNumpyFiniteDifferences) {
    const auto rows = Test_Fixtures::Reference_Rows("torsion_sigma_reference.txt");
    ASSERT_FALSE(rows.empty()) << "torsion_sigma_reference.txt";
    int n = 0;
    for (auto f : rows) {
        const std::string line = f.empty() ? std::string() : f[0] + "|" + f[1];
        ASSERT_EQ(f.size(), 8u);
        auto vec = [](const std::string& t) {
            std::istringstream v(t);
            Vec3<float> x;
            v >> x[0] >> x[1] >> x[2];
            return x;
        };
        std::istringstream cs(f[0]);
        Vec3<float> len, ang;
        cs >> len[0] >> len[1] >> len[2] >> ang[0] >> ang[1] >> ang[2];
        Cell_Type cell;
        ASSERT_TRUE(Set_Crystal_Cell(len, ang, cell));
        const Vec3<float> s = vec(f[1]);
        float tau = 0, sigma = 0;
        ASSERT_TRUE(Torsion_and_Sigma(cell, {vec(f[2]), s}, {vec(f[3]), s}, {vec(f[4]), s}, {vec(f[5]), s},
                                      tau, sigma));
        EXPECT_NEAR(tau, std::stof(f[6]), 2e-3f) << line;
        EXPECT_NEAR(sigma, std::stof(f[7]), 0.02f * std::stof(f[7])) << line;
        ++n;
    }
    EXPECT_EQ(n, 4);
}
