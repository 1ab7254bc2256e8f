// Option values of the control file through kv2k's own road: a small
// calculated pattern (the MnF2 phase of the route fixtures at constant
// wavelength) run once with the default and once with each value, the
// reflections' correction factor and Lorentz factor compared with formulas
// worked here independently of the program (double precision, the
// equivalents of 4/mmm written out by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/routes_job.hpp"
#include "state/entry_points.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using namespace Testing;

constexpr double Pi = 3.14159265358979323846;
constexpr double Lambda = 1.5;   // both wavelengths of the route jobs

struct Factor_Row {
    int h = 0, k = 0, l = 0;
    double corr = 0.0, lp = 0.0, d = 0.0;
};
using Factors = std::map<std::array<int, 3>, Factor_Row>;

// kv2k on code.kvc holding `text`; the correction and Lorentz factors of
// every reflection as the output step sees them.
Factors Run_Factors(const std::string& code, const std::string& text, std::string* console = nullptr) {
    std::ofstream(code + ".kvc") << text;
    Factors rows;
    const Route_Run r = Run_Route(code, "", [&rows](Job_State& j) {
        auto exput = j.entry_points.EXPUT;
        j.entry_points.EXPUT = [&rows, exput](Job_State& s, int nphases) {
            int nref = 0;
            for (int q = 1; q <= NPHT; ++q) nref += s.data.NREF(q, 1);
            for (int i = 1; i <= std::min(nref, s.dims.MaxREFLX); ++i) {
                const std::size_t row = std::size_t(i - 1);
                const Decoded_Reflection d = Decode_Reflection(s.work.refl.IREFS(row, 0));
                rows[{d.h, d.k, d.l}] = {d.h, d.k, d.l, s.work.refl.CORR(row, 0), s.work.refl.REFS(row, 2, 0),
                                         s.work.refl.REFS(row, 3, 0)};
            }
            exput(s, nphases);
        };
    });
    EXPECT_EQ(r.exit, 0) << r.console;
    if (console) *console = r.console;
    return rows;
}

// The lines after the preferred-orientation and asymmetry pair replaced by
// `values` (the two Pref), with `after` inserted after their code line.
std::string With_Orientation(std::string text, double pref1, double pref2, const std::string& after) {
    const std::string values = "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n";
    const std::size_t at = text.find(values, text.find("!  Pref1    Pref2"));
    EXPECT_NE(at, std::string::npos);
    text.replace(at, values.size(), Fmt("%9.5f%9.5f", pref1, pref2) + values.substr(18));
    const std::size_t codes = text.find('\n', at) + 1;
    return text.insert(text.find('\n', codes) + 1, after);
}

const double Cell_A = 4.873, Cell_C = 3.310;   // the MnF2 cell of the fixture

double Q2(const std::array<double, 3>& g) {
    return (g[0] * g[0] + g[1] * g[1]) / (Cell_A * Cell_A) + g[2] * g[2] / (Cell_C * Cell_C);
}

// cos^2 of the angle between g and the axis (0 0 1) or (1 0 0) of the
// tetragonal cell.
double Cos2(const std::array<double, 3>& g, int axis) {
    const double along = axis == 2 ? g[2] / Cell_C : g[0] / Cell_A;
    return along * along / Q2(g);
}

// The 16 images of h under the point group 4/mmm.
std::vector<std::array<double, 3>> Equivalents(const Factor_Row& r) {
    std::vector<std::array<double, 3>> out;
    for (int swap = 0; swap < 2; ++swap)
        for (int sh : {1, -1})
            for (int sk : {1, -1})
                for (int sl : {1, -1}) {
                    const double a = swap ? r.k : r.h, b = swap ? r.h : r.k;
                    out.push_back({sh * a, sk * b, double(sl * r.l)});
                }
    return out;
}

// The powder multiplicity: the distinct images of h under 4/mmm.
double Multiplicity(const Factor_Row& r) {
    std::vector<std::array<double, 3>> eq = Equivalents(r);
    std::sort(eq.begin(), eq.end());
    return double(std::unique(eq.begin(), eq.end()) - eq.begin());
}

double March_Dollase(double rr, double c2) { return std::pow(rr * rr * c2 + (1.0 - c2) / rr, -1.5); }

struct Axis {
    int along;   // 0: (1 0 0), 2: (0 0 1)
    double r, fraction;
};

// The multi-axial factor: fractions weigh each axis's March-Dollase value
// averaged over the equivalents (and over the cone of each with `steps`).
double Multi_Axial(const Factor_Row& row, const std::vector<Axis>& axes, int steps) {
    const double sin_t = Lambda / (2.0 * row.d), sin2 = sin_t * sin_t, cos2 = 1.0 - sin2;
    double t = 0.0;
    for (const Axis& a : axes) {
        double sum = 0.0;
        const auto eq = Equivalents(row);
        for (const auto& g : eq) {
            const double c2 = Cos2(g, a.along);
            if (steps == 0) {
                sum += March_Dollase(a.r, c2);
                continue;
            }
            for (int q = 1; q <= steps; ++q) {
                const double s = std::sin(2.0 * Pi * q / steps);
                sum += March_Dollase(a.r, c2 * sin2 + (1.0 - c2) * cos2 * s * s) / steps;
            }
        }
        t += a.fraction * sum / double(eq.size());
    }
    return t;
}

TEST(OptionValues, PreferredOrientationModelsScaleEachReflectionByTheirFormula) {
    Temp_Folder dir{"option_nor"};
    const std::string base = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    const Factors plain = Run_Factors("nor_default", base);
    ASSERT_GT(plain.size(), 20u);
    for (const auto& [key, r] : plain) EXPECT_NEAR(r.corr, 1.0, 1.0e-6) << key[0] << key[1] << key[2];

    const std::string two_axes = "   2   6\n"
                                 "  0.00  0.00  1.00      0.8000    0.000      0.6000    0.000\n"
                                 "  1.00  0.00  0.00      1.2000    0.000      0.9000    0.000\n";
    struct Case {
        int nor;
        double pref1, pref2;
        std::string axes;
        std::function<double(const Factor_Row&)> factor;
    };
    const Case cases[] = {
        // A fixed Pref1 of 1 is March-Dollase's "none": none here too.
        {0, 1.0, 0.2, "", [](const Factor_Row&) { return 1.0; }},
        // Exponential about the phase's axis (0 0 1), on h itself; a fixed
        // Pref1 below 1 is the model's as much as one above.
        {0, 0.3, 0.2, "",
         [](const Factor_Row& r) {
             const double c2 = Cos2({double(r.h), double(r.k), double(r.l)}, 2);
             const double alpha = c2 < 1.0e-8 ? Pi / 2 : std::atan(std::sqrt((1.0 - c2) / c2));
             return 0.8 * std::exp(0.3 * alpha * alpha) + 0.2;
         }},
        // March-Dollase about (0 0 1), averaged over the equivalents.
        {1, 0.8, 0.2, "",
         [](const Factor_Row& r) { return 0.8 * Multi_Axial(r, {{2, 0.8, 1.0}}, 0) + 0.2; }},
        // Two axes; the last fraction is 1 - 0.6 whatever the file says.
        {2, 0.0, 0.0, two_axes,
         [](const Factor_Row& r) { return Multi_Axial(r, {{2, 0.8, 0.6}, {0, 1.2, 0.4}}, 0); }},
        {3, 0.0, 0.0, two_axes,
         [](const Factor_Row& r) { return Multi_Axial(r, {{2, 0.8, 0.6}, {0, 1.2, 0.4}}, 6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Nor " + std::to_string(c.nor) + Fmt(", Pref1 %.2f", c.pref1));
        const std::string text =
            With_Orientation(With_Field(base, "!Job Npr", 6, c.nor), c.pref1, c.pref2, c.axes);
        const Factors got = Run_Factors(Fmt("nor%d_%d", c.nor, int(10 * c.pref1)), text);
        ASSERT_EQ(got.size(), plain.size());
        int away = 0;
        for (const auto& [key, r] : got) {
            SCOPED_TRACE(Fmt("%d %d %d", key[0], key[1], key[2]));
            const double want = c.factor(r);
            EXPECT_NEAR(r.corr, want, 1.0e-4 * want);
            EXPECT_NEAR(r.lp, plain.at(key).lp, 1.0e-6 * r.lp);
            away += std::fabs(want - 1.0) > 0.02;
        }
        // A model in use changes most reflections.
        if (c.pref1 != 1.0) {
            EXPECT_GT(away, int(got.size()) / 2);
        }
    }
}

TEST(OptionValues, IntensityCorrectionFileScalesTheLorentzFactor) {
    Temp_Folder dir{"option_cor"};
    const std::string base = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    const Factors plain = Run_Factors("cor_default", base);
    ASSERT_GT(plain.size(), 20u);
    // A table of 2theta and factor (Cor 1), linear between its points.
    const std::vector<std::array<double, 2>> table{{5.0, 0.8}, {40.0, 1.1}, {74.0, 1.25}, {90.0, 1.6}, {125.0, 0.9}};
    const auto Interpolated = [&](double x) {
        std::size_t j = 0;
        while (j + 2 < table.size() && x >= table[j + 1][0]) ++j;
        const auto &a = table[j], &b = table[j + 1];
        return a[1] + (x - a[0]) / (b[0] - a[0]) * (b[1] - a[1]);
    };
    struct Case {
        int cor;
        std::string file;
        std::function<double(double)> factor;   // of 2theta in degrees
    };
    std::string listed = "2theta and incident-spectrum factor\n";
    for (const auto& p : table) listed += Fmt("%8.2f %8.4f\n", p[0], p[1]);
    const Case cases[] = {
        {1, listed, Interpolated},
        // Layout 1 of a Cor 2 file: a polynomial in 2theta.
        {2, "polynomial\n 1 1 3\n 0.9 0.004 -1.5e-5\n", [](double x) { return 0.9 + 0.004 * x - 1.5e-5 * x * x; }},
        // Layout 2 corrects the observed points: the calculated ones keep their factor.
        {2, "observed points\n 2 1 2\n skipped line\n 1.0 0.0 0.001 0.0\n", [](double) { return 1.0; }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("Cor " + std::to_string(c.cor) + ": " + c.file.substr(0, c.file.find('\n')));
        const std::string code = "cor" + std::to_string(++number);
        std::ofstream(code + ".cor") << c.file;
        const Factors got = Run_Factors(code, With_Field(base, "!Job Npr", 16, c.cor));
        std::ifstream listing(code + ".out");
        const std::string out{std::istreambuf_iterator<char>(listing), {}};
        EXPECT_NE(out.find("Intensities corrections in file *.cor"), std::string::npos);
        ASSERT_EQ(got.size(), plain.size());
        for (const auto& [key, r] : got) {
            SCOPED_TRACE(Fmt("%d %d %d", key[0], key[1], key[2]));
            const double two_theta = 2.0 * std::asin(Lambda / (2.0 * r.d)) * 180.0 / Pi;
            EXPECT_NEAR(r.lp / plain.at(key).lp, c.factor(two_theta), 2.0e-5);
        }
    }
}

TEST(OptionValues, GeometryCodesGiveTheLorentzFactorOfTheirFormula) {
    Temp_Folder dir{"option_ilo"};
    const std::string base = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    const Factors plain = Run_Factors("ilo_default", base);
    ASSERT_GT(plain.size(), 20u);
    const double psd = 20.0;
    struct Case {
        int ilo;
        double psd;
        std::function<double(double)> lp;   // of 2theta in degrees, neutrons
    };
    const auto Lorentz = [](double tt) {
        const double th = tt * Pi / 360.0;
        return 1.0 / (2.0 * std::sin(th) * std::sin(th) * std::cos(th));
    };
    const Case cases[] = {
        {0, 0.0, Lorentz},
        // No Lorentz factor at all.
        {-1, 0.0, [](double) { return 1.0; }},
        // The fixed incidence angle psi of the asymmetric geometry.
        {1, psd,
         [&](double tt) {
             return Lorentz(tt) / (1.0 + std::sin(psd * Pi / 180.0) / std::sin((tt - psd) * Pi / 180.0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Ilo " + std::to_string(c.ilo));
        std::string text = With_Field(base, "!Job Npr", 9, c.ilo);
        if (c.psd != 0.0) {
            const std::string tail = "   0.000   0.000\n";
            const std::size_t at = text.find(tail, text.find("!NCY  Eps"));
            ASSERT_NE(at, std::string::npos);
            text.replace(at, tail.size(), Fmt("%8.3f   0.000\n", c.psd));
        }
        const Factors got = Run_Factors(Fmt("ilo%d", c.ilo + 1), text);
        ASSERT_EQ(got.size(), plain.size());
        for (const auto& [key, r] : got) {
            SCOPED_TRACE(Fmt("%d %d %d", key[0], key[1], key[2]));
            // The set-up keeps the factor with the multiplicity.
            const double two_theta = 2.0 * std::asin(Lambda / (2.0 * r.d)) * 180.0 / Pi;
            const double want = Multiplicity(r) * c.lp(two_theta);
            EXPECT_NEAR(r.lp, want, 2.0e-5 * want);
        }
    }
}

TEST(OptionValues, TimeOfFlightAbsorptionModelsScaleEachReflectionByTheirFormula) {
    Temp_Folder dir{"option_iabscor"};
    const std::string base = Route_Control_File(Route_Fixture("crystal"), Time_Of_Flight, true);
    const Factors plain = Run_Factors("abs_default", base);
    ASSERT_GT(plain.size(), 20u);
    const double t1 = 0.3, t2 = 0.05, sin_bank = std::sin(75.0 * Pi / 180.0);
    struct Case {
        int model;
        std::function<double(double)> a;   // of the reflection's wavelength
    };
    const Case cases[] = {
        {1, [&](double l) { const double mu = t1 * l + t2; return (1.0 - std::exp(-2.0 * mu)) / (2.0 * mu); }},
        {3, [&](double l) { return std::exp(-t1 * l); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Iabscor " + std::to_string(c.model));
        std::string text = With_Field(base, "!  Bkpos        Wdt    Iabscor", 2, c.model);
        const std::string abs = "   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2\n";
        const std::size_t at = text.find(abs);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, abs.size(), Fmt("%10.5f    0.00%10.5f    0.00            ABS: ABSCOR1  ABSCOR2\n", t1, t2));
        const Factors got = Run_Factors("abs" + std::to_string(c.model), text);
        ASSERT_EQ(got.size(), plain.size());
        for (const auto& [key, r] : got) {
            SCOPED_TRACE(Fmt("%d %d %d", key[0], key[1], key[2]));
            const double want = c.a(2.0 * r.d * sin_bank);
            EXPECT_NEAR(r.corr / plain.at(key).corr, want, 2.0e-5);
            EXPECT_LT(want, 0.95);
        }
    }
}

}  // namespace
}  // namespace Korvel
