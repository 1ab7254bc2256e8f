// Profile options of the control file through kv2k's own road: the small
// calculated MnF2 pattern of the route fixtures run with each peak-shape
// code, background kind, weighting scheme and resolution file, and what the
// run produced compared with the formulas worked here independently of the
// program: the positions and widths from the cell and the width
// parameters, the normalised shapes from their textbook definitions
// (Thompson-Cox-Hastings widths, the Pearson VII normalisation through the
// Gamma function, the areas of the split pseudo-Voigt's halves), the
// backgrounds from their series, the weights from their schemes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/routes_job.hpp"
#include "cycle/cycle.hpp"
#include "state/cycle_access.hpp"
#include "state/entry_points.hpp"
#include "state/message_hooks.hpp"
#include "state/profile_codes.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using namespace Testing;

constexpr double Pi = 3.14159265358979323846;
constexpr double Ln2 = 0.69314718055994531;
constexpr double Lambda = 1.5;                    // both wavelengths of the route jobs
const double Cell_A = 4.873, Cell_C = 3.310;      // the MnF2 cell of the fixture

// One reflection of the pattern as the output step sees it: its indices,
// its intensity (F^2, sample correction, Lorentz factor with multiplicity,
// scale: the area of its peak), its position and widths.
struct Peak {
    int h = 0, k = 0, l = 0;
    double area = 0.0, T = 0.0, H = 0.0, HG = 0.0, HL = 0.0, eta = 0.0, d = 0.0;
    double sl = 0.0, dl = 0.0;   // the axial-divergence additions of a resolution file
    double alpha_run = 0.0, beta_run = 0.0;   // time of flight: the rise and decay
};

// What the output step of a run saw: the reflections, the points with their
// calculated profile (without background), background, observed values and
// variances.
struct Profile_Run {
    int exit = -1;
    std::string console;
    std::vector<Peak> peaks;
    std::vector<double> x, yc, bk, y, var;
    double varfac = 0.0;
};

Profile_Run Run_Profile(const std::string& code, const std::string& text, const std::string& data = "") {
    std::ofstream(code + ".kvc") << text;
    Profile_Run out;
    const Route_Run r = Run_Route(code, data, [&out](Job_State& j) {
        auto exput = j.entry_points.EXPUT;
        j.entry_points.EXPUT = [&out, exput](Job_State& s, int nphases) {
            int nref = 0;
            for (int q = 1; q <= NPHT; ++q) nref += s.data.NREF(q, 1);
            const auto& R = s.work.refl;
            for (int i = 1; i <= std::min(nref, s.dims.MaxREFLX); ++i) {
                const std::size_t row = std::size_t(i - 1);
                const Decoded_Reflection d = Decode_Reflection(R.IREFS(row, 0));
                const double scale = Cycle_Access::Phase_Param(s, d.phase, Phase_Slot::Scale, 1);
                out.peaks.push_back({d.h, d.k, d.l, double(R.FF(row, 0)) * R.CORR(row, 0) * R.REFS(row, 2, 0) * scale,
                                     R.REFS(row, 1, 0), R.REFS(row, 0, 0), R.HALFG(row, 0), R.HALFL(row, 0),
                                     R.GAM(row, 0), R.REFS(row, 3, 0), R.SL_I(row, 0), R.DL_I(row, 0),
                                     R.REFS(row, 4, 0), R.REFS(row, 5, 0)});
            }
            const int npts = s.setup.pattern[0].NPTS;
            const auto& P = s.work.point;
            for (int i = 0; i < npts; ++i) {
                out.x.push_back(P.TXV.data[std::size_t(i)]);
                out.yc.push_back(P.YC.data[std::size_t(i)]);
                out.bk.push_back(BACKGROUND_AT_POINT(s, i + 1, 1));
                out.y.push_back(P.Y.data[std::size_t(i)]);
                out.var.push_back(P.VAR.data[std::size_t(i)]);
            }
            out.varfac = s.data.pattern[0].VARFAC;
            exput(s, nphases);
        };
    });
    out.exit = r.exit;
    out.console = r.console;
    return out;
}

// The line after the first line that starts with `heading` replaced by `line`.
std::string Replace_After(std::string text, const std::string& heading, const std::string& line) {
    const std::size_t h = text.find(heading);
    EXPECT_NE(h, std::string::npos) << heading;
    if (h == std::string::npos) return text;
    const std::size_t from = text.find('\n', h) + 1, to = text.find('\n', from);
    return text.replace(from, to - from, line);
}

// `lines` inserted after the line that follows the first `heading` plus
// `skip` lines more.
std::string Insert_After(std::string text, const std::string& heading, int skip, const std::string& lines) {
    std::size_t at = text.find(heading);
    EXPECT_NE(at, std::string::npos) << heading;
    if (at == std::string::npos) return text;
    for (int i = 0; i <= skip + 1; ++i) at = text.find('\n', at) + 1;
    return text.insert(at, lines);
}

// 1/d^2 of the tetragonal cell.
double Q_Of(const Peak& p) { return (p.h * p.h + p.k * p.k) / (Cell_A * Cell_A) + p.l * p.l / (Cell_C * Cell_C); }

// The Bragg angle 2theta (degrees) of the reflection from the cell.
double Two_Theta(const Peak& p) { return 2.0 * std::asin(Lambda * std::sqrt(Q_Of(p)) / 2.0) * 180.0 / Pi; }

// Unit-area Gaussian and Lorentzian of full width at half maximum h at
// distance dx, and their pseudo-Voigt mixture.
double Gaussian(double dx, double h) {
    return 2.0 * std::sqrt(Ln2 / Pi) / h * std::exp(-4.0 * Ln2 * dx * dx / (h * h));
}
double Lorentzian(double dx, double h) { return 2.0 / (Pi * h) / (1.0 + 4.0 * dx * dx / (h * h)); }
double Pseudo_Voigt(double dx, double h, double eta) { return eta * Lorentzian(dx, h) + (1.0 - eta) * Gaussian(dx, h); }

// The Thompson-Cox-Hastings width and mixing of a Voigt of Gaussian and
// Lorentzian widths hg, hl (J. Appl. Cryst. 20 (1987) 79).
void Tch(double hg, double hl, double& h, double& eta) {
    h = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                     4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                 0.2);
    const double q = hl / h;
    eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
}

// The width parameters of the fixture's constant-wavelength line.
constexpr double U = 0.05, V = -0.05, W = 0.05;

// A peak-shape case: the profile code, the values of the scale line's
// Shape1 and of X and Y, the lines that code adds, and the normalised shape
// of one peak at distance dx from its position t (2theta).
struct Shape_Case {
    int npr;
    double shape1, x, y;
    std::string extra_widths;   // after the U V W codes (code 11's right side)
    double s_l, d_l;            // the asymmetry line (codes 4 and above 7) or the S_L, D_L of code 7
    std::function<double(double dx, double t)> shape;   // t: the peak position
    std::function<double(double t)> width;              // the full width H at t
    // The width that bounds the peak's reach on the side of dx (H when not given).
    std::function<double(double dx, double t)> reach = {};
};

double Tan_Theta(double t) { return std::tan(t * Pi / 360.0); }
double Width_UVW(double t) {
    const double tn = Tan_Theta(t);
    return std::sqrt(U * tn * tn + V * tn + W);
}

// Pearson VII of exponent m: 2 Gamma(m) sqrt(2^(1/m) - 1)/(sqrt(pi) Gamma(m - 1/2) h) (1 + 4 (2^(1/m) - 1) (dx/h)^2)^-m.
double Pearson_VII(double dx, double h, double m) {
    const double u = std::pow(2.0, 1.0 / m) - 1.0;
    const double c = 2.0 * std::tgamma(m) * std::sqrt(u) / (std::sqrt(Pi) * std::tgamma(m - 0.5));
    return c / h * std::pow(1.0 + 4.0 * u * dx * dx / (h * h), -m);
}

// The control file of the constant-wavelength MnF2 pattern calculated with
// profile code c.npr, of widths u, v, w.
std::string Shape_Control_File(const Shape_Case& c, double u = U, double v = V, double w = W) {
    Data_Kind kind = Constant_Wavelength;
    kind.npr = c.npr;
    std::string t = Route_Control_File(Route_Fixture("crystal"), kind, true);
    t = Replace_After(t, "!  Scale        Shape1", Fmt("  %10.4E %8.5f   0.00000   0.00000   0.00000   0.00000       0", 1.0, c.shape1));
    t = Replace_After(t, "!       U         V          W",
                      Fmt("  %9.6f  %9.6f  %9.6f  %9.6f  %9.6f   0.000000   0.000000    0", u, v, w, c.x, c.y));
    if (!c.extra_widths.empty()) t = Insert_After(t, "!       U         V          W", 1, c.extra_widths);
    // S_L and D_L on the orientation line, or on a line of their own.
    const Sl_Dl_Line sl_dl = Profile_Of(c.npr).sl_dl;
    if (sl_dl == Sl_Dl_Line::Orientation)
        t = Replace_After(t, "!  Pref1    Pref2",
                          Fmt("  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000%9.5f%9.5f", c.s_l, c.d_l));
    else if (sl_dl == Sl_Dl_Line::Shape)
        t = Insert_After(t, "!  Pref1    Pref2", 1, Fmt("%10.5f    0.00%10.5f    0.00\n", c.s_l, c.d_l));
    return t;
}

// Every point's calculated profile is the sum over the reflections reaching
// it (within Wdt = 8 widths) of area times the normalised shape.
void Expect_Profile(const Profile_Run& r, const Shape_Case& c, double wdt = 8.0,
                    const std::function<double(const Peak&)>& position = Two_Theta) {
    ASSERT_GT(r.peaks.size(), 20u);
    ASSERT_GT(r.x.size(), 1000u);
    for (const Peak& p : r.peaks) {
        SCOPED_TRACE(Fmt("%d %d %d", p.h, p.k, p.l));
        const double t = position(p);
        EXPECT_NEAR(p.T, t, 2.0e-6 * t);
        EXPECT_NEAR(p.H, c.width(t), 2.0e-5 * c.width(t) + 1.0e-6);
    }
    const double top = *std::max_element(r.yc.begin(), r.yc.end());
    ASSERT_GT(top, 0.0);
    int checked = 0, away = 0;
    for (std::size_t i = 0; i < r.x.size(); ++i) {
        double want = 0.0;
        for (const Peak& p : r.peaks) {
            const double t = position(p), dx = r.x[i] - t, h = c.reach ? c.reach(dx, t) : c.width(t);
            if (std::fabs(dx) > wdt * h) continue;
            want += p.area * c.shape(dx, t);
        }
        EXPECT_NEAR(r.yc[i], want, 1.0e-3 * want + 1.0e-5 * top) << "at " << r.x[i];
        ++checked;
        away += want > 0.01 * top;
    }
    EXPECT_EQ(checked, int(r.x.size()));
    EXPECT_GT(away, int(r.x.size()) / 10);   // the peaks are seen, not only the zeros between them
}

// Code 7's Lorentzian width X tan + Y/cos.
constexpr double X7 = 0.02, Y7 = 0.03;

// Code 7 at 2theta t: the Gaussian width g(t) and the Lorentzian X7 tan +
// Y7/cos combined by Thompson, Cox and Hastings.
void Tch_7(double t, const std::function<double(double)>& g, double& h, double& eta) {
    const double th = t * Pi / 360.0;
    Tch(g(t), X7 * std::tan(th) + Y7 / std::cos(th), h, eta);
}

// Code 11: the left side of width g with eta 0.3 + 0.002 T; the right of
// Ur, Vr, Wr and the resolution file's Gaussian term inst(t)^2 (0 without
// one), with eta 0.1 + 0.004 T.
Shape_Case Split_Case(const std::function<double(double)>& g, const std::function<double(double)>& inst,
                      double ur, double vr, double wr) {
    const auto right_width = [=](double t) {
        const double tn = Tan_Theta(t), i = inst ? inst(t) : 0.0;
        return std::sqrt(ur * tn * tn + vr * tn + wr + i * i);
    };
    const auto split = [=](double dx, double t) {
        const double hl = g(t), hr = right_width(t);
        const double el = 0.3 + 0.002 * t, er = 0.1 + 0.004 * t;
        // Areas of the halves of peak-height-one Lorentzian and Gaussian.
        const double lor = Pi / 4.0, gau = std::sqrt(Pi / Ln2) / 4.0;
        const double area = hl * (el * lor + (1.0 - el) * gau) + hr * (er * lor + (1.0 - er) * gau);
        const double h = dx <= 0.0 ? hl : hr, e = dx <= 0.0 ? el : er, z = dx * dx / (h * h);
        return (e / (1.0 + 4.0 * z) + (1.0 - e) * std::exp(-4.0 * Ln2 * z)) / area;
    };
    return {11,
            0.3,
            0.002,
            0.0,
            Fmt("%11.6f%11.6f%11.6f%11.6f%11.6f\n%11.2f%11.2f%11.2f%11.2f%11.2f\n", ur, vr, wr, 0.1, 0.004,
                0.0, 0.0, 0.0, 0.0, 0.0),
            0.0,
            0.0,
            split,
            g,
            [=](double dx, double t) { return dx <= 0.0 ? g(t) : right_width(t); }};
}

// Every constant-wavelength peak shape, its Gaussian-like width g(t) at
// 2theta t (the U, V, W of the control file or the resolution file's, inst
// then). Code 8's shape table is written to npr8.shp in the working folder.
std::vector<Shape_Case> Cw_Shape_Cases(const std::function<double(double)>& g,
                                       const std::function<double(double)>& inst = {}) {
    // Code 4: pseudo-Voigts of weight X and of weight D_L tan + Y, each
    // S_L tan (degrees) away from the middle one.
    const double w1 = 0.1, y4 = 0.15, sl4 = 0.004;
    const auto three = [=](double dx, double t) {
        const double h = g(t), tn = Tan_Theta(t), sep = sl4 * tn * 180.0 / Pi, w2 = y4;
        return w1 * Pseudo_Voigt(dx + sep, h, 0.4) + (1.0 - w1 - w2) * Pseudo_Voigt(dx, h, 0.4) +
               w2 * Pseudo_Voigt(dx - sep, h, 0.4);
    };
    // Code 8: the user's table of the shape in units of the width, here a
    // Gaussian at 2theta 10 and a Lorentzian at 130, each of unit area, taken
    // between its rows and between the two angles at the point's 2theta.
    std::vector<double> nx, ng, nl;
    for (int i = 0; i < 146; ++i) {
        nx.push_back(-8.0 + 0.11 * i);
        ng.push_back(Gaussian(nx.back(), 1.0));
        nl.push_back(Lorentzian(nx.back(), 1.0));
    }
    {
        std::ofstream shp("npr8.shp");
        shp << "Gaussian at 10 and Lorentzian at 130 degrees\n" << nx.size() << " 2\n 10.0 130.0\n";
        for (std::size_t i = 0; i < nx.size(); ++i) shp << Fmt("%8.3f %14.8f 0.0 %14.8f 0.0\n", nx[i], ng[i], nl[i]);
    }
    const auto table = [=](double dx, double t, double x) {
        const double h = g(t), r = dx / h;
        if (r >= nx.back()) return 0.0;
        const std::size_t i = std::min<std::size_t>(std::size_t(std::max(0.0, std::floor((r - nx[0]) / 0.11))), nx.size() - 2);
        const double f = (r - nx[i]) / (nx[i + 1] - nx[i]), a = (x - 10.0) / 120.0;
        const double gi = ng[i] + f * (ng[i + 1] - ng[i]), l = nl[i] + f * (nl[i + 1] - nl[i]);
        return ((1.0 - a) * gi + a * l) / h;
    };
    return {
        {0, 0.0, 0.0, 0.0, "", 0, 0, [=](double dx, double t) { return Gaussian(dx, g(t)); }, g},
        {1, 0.0, 0.0, 0.0, "", 0, 0, [=](double dx, double t) { return Lorentzian(dx, g(t)); }, g},
        // Lorentzian squared and to the power 3/2, each of unit area and width h.
        {2, 0.0, 0.0, 0.0, "", 0, 0,
         [=](double dx, double t) {
             const double h = g(t), a = 4.0 * (std::sqrt(2.0) - 1.0);
             return 2.0 * std::sqrt(a) / (Pi * h) / std::pow(1.0 + a * dx * dx / (h * h), 2);
         },
         g},
        {3, 0.0, 0.0, 0.0, "", 0, 0,
         [=](double dx, double t) {
             const double h = g(t), a = 4.0 * (std::pow(2.0, 2.0 / 3.0) - 1.0);
             return std::sqrt(a) / (2.0 * h) * std::pow(1.0 + a * dx * dx / (h * h), -1.5);
         },
         g},
        {4, 0.4, w1, y4, "", sl4, 0.0, three, g},
        // Pseudo-Voigt of eta = Shape1 + X 2theta.
        {5, 0.3, 0.002, 0.0, "", 0, 0,
         [=](double dx, double t) { return Pseudo_Voigt(dx, g(t), 0.3 + 0.002 * t); }, g},
        // Pearson VII of m = Shape1 + 100 X/2theta + 10^4 Y/2theta^2 (from
        // 1.2 to 7.2 over the pattern: the Gamma ratio well away from its table).
        {6, 1.2, 0.5, 0.0, "", 0, 0,
         [=](double dx, double t) { return Pearson_VII(dx, g(t), 1.2 + 50.0 / t); }, g},
        {7, 0.0, X7, Y7, "", 0.0, 0.0,
         [=](double dx, double t) {
             double h, eta;
             Tch_7(t, g, h, eta);
             return Pseudo_Voigt(dx, h, eta);
         },
         [=](double t) {
             double h, eta;
             Tch_7(t, g, h, eta);
             return h;
         }},
        {8, 0.0, 0.0, 0.0, "", 0, 0, [=](double dx, double t) { return table(dx, t, t + dx); }, g},
        Split_Case(g, inst, 0.08, -0.06, 0.04),
        {12, 0.45, 0.001, 0.0, "", 0.0, 0.0,
         [=](double dx, double t) { return Pseudo_Voigt(dx, g(t), 0.45 + 0.001 * t); }, g},
    };
}

TEST(ProfileOptions, EachConstantWavelengthPeakShapeGivesTheProfileOfItsFormula) {
    Temp_Folder dir{"option_npr_cw"};
    const std::function<double(double)> g = Width_UVW;
    for (const Shape_Case& c : Cw_Shape_Cases(g)) {
        SCOPED_TRACE("Npr " + std::to_string(c.npr));
        const Profile_Run r = Run_Profile(Fmt("npr%d", c.npr), Shape_Control_File(c));
        ASSERT_EQ(r.exit, 0) << r.console;
        Expect_Profile(r, c, 8.0);
        if (c.npr == 7)
            for (const Peak& p : r.peaks) {
                double h, eta;
                Tch_7(p.T, g, h, eta);
                EXPECT_NEAR(p.eta, eta, 1.0e-4);
            }
    }
}

// The widths of a resolution file of kind 1 (the instrument's U, V, W) and
// none of the control file's: every peak shape has the instrument's width
// and its whole area (the first ranges of the reflections are cut from the
// width the cycles compute), also in the routine modes (Opt 1) of the codes
// they serve.
TEST(ProfileOptions, ResolutionFileWidthsReachEveryConstantWavelengthPeakShape) {
    Temp_Folder dir{"option_npr_cw_res"};
    const double u = 0.04, v = -0.03, w = 0.03;
    const std::function<double(double)> g = [=](double t) {
        const double tn = Tan_Theta(t);
        return std::sqrt(u * tn * tn + v * tn + w);
    };
    Write_File("instrument.irf", "instrument\n" + Fmt("%10.6f %10.6f %10.6f 0 0 0\n", u, v, w));
    // The split profile's right half takes the instrument's width too: with
    // Ur, Vr, Wr 0 it is the left's (it was one point wide).
    std::vector<Shape_Case> cases = Cw_Shape_Cases(g, g);
    cases.push_back(Split_Case(g, g, 0.0, 0.0, 0.0));
    for (const Shape_Case& c : cases)
        for (const int opt : {0, 1}) {
            if (opt == 1 && !Profile_Of(c.npr).routine_modes) continue;
            SCOPED_TRACE("Npr " + std::to_string(c.npr) + ", Opt " + std::to_string(opt));
            std::string t = Shape_Control_File(c, 0.0, 0.0, 0.0);
            t = With_Field(t, "!Job Npr", 11, 1);
            t = With_Field(t, "!Job Npr", 17, opt);
            t = Insert_After(t, "!Job Npr", 0, "instrument.irf\n");
            // (code 8 reads its shape table from npr8.shp, after its job)
            const Profile_Run r = Run_Profile(Fmt(opt ? "npr%d_opt" : "npr%d", c.npr), t);
            ASSERT_EQ(r.exit, 0) << r.console;
            Expect_Profile(r, c, 8.0);
            if (c.reach) {
                for (const Peak& p : r.peaks) EXPECT_NEAR(p.HL, c.reach(1.0, p.T), 2.0e-5 * c.reach(1.0, p.T));
            }
        }
}

// The line of `text` numbered `n` (from 1).
std::string Line_Of(const std::string& text, int n) {
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < n && std::getline(in, line); ++i) {
    }
    return line;
}

// The line numbers the console names with `what` (" => Control file: f, line N (what)").
int Named_Line(const std::string& console, const std::string& what) {
    const std::size_t at = console.find(" (" + what + ")");
    if (at == std::string::npos) return 0;
    const std::size_t line = console.rfind("line ", at);
    return line == std::string::npos ? 0 : std::atoi(console.c_str() + line + 5);
}

// The codes of the table that the routines of a kind of pattern compute.
std::set<int> Served_By(std::uint8_t beam) {
    std::set<int> codes;
    for (const Profile_Code& c : Profile_Code_Table)
        if (Serves(c, beam)) codes.insert(c.code);
    return codes;
}

// The first code of the table the routines of `beam` do not compute, and
// the last one (never 0: a phase's 0 takes the pattern's code).
int First_Not_Served(std::uint8_t beam) {
    for (const Profile_Code& c : Profile_Code_Table)
        if (c.code != 0 && !Serves(c, beam)) return c.code;
    return -1;
}
int Last_Not_Served(std::uint8_t beam) {
    int last = -1;
    for (const Profile_Code& c : Profile_Code_Table)
        if (c.code != 0 && !Serves(c, beam)) last = c.code;
    return last;
}

// The codes a refusal lists ("Npr 0 to 8, 11 or 12"), read back as numbers
// and ranges: the list says what the table serves whatever its rows.
std::set<int> Listed_Codes(std::string text) {
    std::set<int> codes;
    for (const char* word : {"Npr", ",", "or"})
        for (std::size_t at; (at = text.find(word)) != std::string::npos;)
            text.replace(at, std::strlen(word), " ");
    std::istringstream in(text);
    int previous = -1;
    for (std::string w; in >> w;) {
        if (w == "to") {
            int last = 0;
            in >> last;
            for (int c = previous + 1; c <= last; ++c) codes.insert(c);
            continue;
        }
        previous = std::stoi(w);
        codes.insert(previous);
    }
    return codes;
}

TEST(ProfileOptions, ProfileCodesNoRoutineOfThePatternComputesAreRefusedAtTheirLine) {
    Temp_Folder dir{"option_npr_refused"};
    struct Case {
        const Data_Kind* kind;
        int job_npr, phase_npr;
        // the stop: a code of no profile function is an illegal request
        bool illegal = false;
    };
    const int lacking = int(Profile_Code_Table.size());  // a code the table lacks
    const Case cases[] = {
        {&Constant_Wavelength, lacking, lacking, true},
        {&Constant_Wavelength, -1, -1, true},
        {&Time_Of_Flight, Default_Tof_Code, lacking, true},
        // The time-of-flight shapes need a rise and decay no angle sets.
        {&Constant_Wavelength, First_Not_Served(Beam::Constant_Wavelength),
         First_Not_Served(Beam::Constant_Wavelength)},
        {&Constant_Wavelength, Constant_Wavelength.npr, Last_Not_Served(Beam::Constant_Wavelength)},
        {&Energy_Dispersive, First_Not_Served(Beam::Energy_Dispersive),
         First_Not_Served(Beam::Energy_Dispersive)},
        {&Energy_Dispersive, Energy_Dispersive.npr, First_Not_Served(Beam::Energy_Dispersive)},
        // The job line's code of a time-of-flight pattern becomes the
        // default one; a phase's own code stays as written.
        {&Time_Of_Flight, Default_Tof_Code, First_Not_Served(Beam::Time_Of_Flight)},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Fmt("%s, Npr %d and %d", c.kind->name, c.job_npr, c.phase_npr));
        ASSERT_GE(c.phase_npr, -1);  // the table has a code the kind does not compute
        Data_Kind kind = *c.kind;
        kind.npr = c.phase_npr;
        std::string text = Route_Control_File(Route_Fixture("crystal"), kind, true);
        text = Replace_After(text, "!Job Npr",
                             Fmt("%4d%4d   1   0   0   0   0   0   0   0   0   0   0   0   0%4d   0   0   0", kind.job < 0 ? -3 : 3,
                                 c.job_npr, kind.uni));
        const std::string code = "npr_bad" + std::to_string(++number);
        std::ofstream(code + ".kvc") << text;
        const std::uint8_t beam = Beam_Of_Unit(kind.uni);
        const char* const beam_name = beam == Beam::Time_Of_Flight      ? "time-of-flight"
                                      : beam == Beam::Energy_Dispersive ? "energy-dispersive"
                                                                        : "constant-wavelength";
        const std::string reason = Fmt("(Npr =%4d) has no %s profile (", c.phase_npr, beam_name);
        const Run_Result r = Expect_Failed_Run(code, "", reason);
        // The list of the codes the kind computes is the table's.
        const std::size_t at = r.console.find(reason), close = r.console.find(')', at + reason.size());
        ASSERT_NE(close, std::string::npos) << r.console;
        EXPECT_EQ(Listed_Codes(r.console.substr(at + reason.size(), close - at - reason.size())),
                  Served_By(beam));
        EXPECT_TRUE(Contains(r.console,
                             c.illegal ? " Illegal profile function request"
                                       : " Structure type or profile not available for this kind of pattern"))
            << r.console;
        if (c.illegal) {
            EXPECT_FALSE(Contains(r.console, "not available for this kind")) << r.console;
        }
        const int phase_line = Named_Line(r.console, "Npr of the phase");
        ASSERT_GT(phase_line, 1) << r.console;
        EXPECT_EQ(Line_Of(text, phase_line - 1).substr(0, 4), "!Nat");
        const int job_line = Named_Line(r.console, "Npr of the pattern");
        if (c.job_npr == c.phase_npr) {
            ASSERT_GT(job_line, 1) << r.console;
            EXPECT_EQ(Line_Of(text, job_line - 1).substr(0, 4), "!Job");
        } else {
            EXPECT_EQ(job_line, 0) << r.console;
        }
    }
}

// The time-of-flight shapes with Gaussian width sigma2 (variance): the
// back-to-back exponentials of rise alpha and decay beta convoluted with the
// Gaussian (Von Dreele, Jorgensen and Windsor, J. Appl. Cryst. 15 (1982)
// 581), and the moderator pulse of four exponentials, three about alpha and
// one of beta switched on by the wavelength, each convoluted with the
// Gaussian (exp(a^2 s^2/2 - a dt) erfc((a s^2 - dt)/(s sqrt 2)) is twice
// the convolution of exp(-a t), t > 0).
double Back_To_Back(double dt, double alpha, double beta, double sigma2) {
    const double r = std::sqrt(2.0 * sigma2), n = 0.5 * alpha * beta / (alpha + beta);
    const double u = 0.5 * alpha * (alpha * sigma2 + 2.0 * dt), y = (alpha * sigma2 + dt) / r;
    const double v = 0.5 * beta * (beta * sigma2 - 2.0 * dt), z = (beta * sigma2 - dt) / r;
    // A term whose erfc is below every value of the pattern is left out (its
    // exponential alone would overflow).
    return n * ((y > 26.0 ? 0.0 : std::exp(u) * std::erfc(y)) + (z > 26.0 ? 0.0 : std::exp(v) * std::erfc(z)));
}
double Moderator_Pulse(double dt, double alpha, double beta, double sigma2, double kappa, double lambda) {
    const double k = 0.05, r = std::sqrt(2.0 * sigma2), R = std::exp(-81.799 / (kappa * lambda * lambda));
    const double a[4] = {alpha * (1.0 - k), alpha * (1.0 + k), alpha, beta};
    const double e1 = a[0] - beta, e0 = alpha - beta, e2 = a[1] - beta;
    const double w[4] = {1.0 - R * a[0] / e1, 1.0 - R * a[1] / e2, -2.0 * (1.0 - R * alpha / e0),
                         2.0 * R * alpha * alpha * beta * k * k / (e1 * e0 * e2)};
    double g = 0.0;
    for (int j = 0; j < 4; ++j) {
        const double y = (a[j] * sigma2 - dt) / r;
        if (y > 26.0) continue;   // exp(-y^2) below every value of the pattern
        g += w[j] * std::exp(0.5 * a[j] * (a[j] * sigma2 - 2.0 * dt)) * std::erfc(y);
    }
    return 0.25 * alpha * (1.0 - k * k) / (k * k) * g;
}

// The back-to-back exponentials (unit area) convoluted with a Lorentzian of
// FWHM h, by Simpson's rule on either side of the exponentials' apex (the
// exponentials are below e^-40 of their top beyond the range taken).
double Back_To_Back_Lorentzian(double dt, double alpha, double beta, double h) {
    const double n = alpha * beta / (alpha + beta);
    const auto side = [&](double a, double b, double rate, int steps) {
        const double step = (b - a) / steps;
        double sum = 0.0;
        for (int j = 0; j <= steps; ++j) {
            const double t = a + j * step, f = n * std::exp(-rate * std::fabs(t)) * Lorentzian(dt - t, h);
            sum += (j == 0 || j == steps ? 1.0 : j % 2 ? 4.0 : 2.0) * f;
        }
        return sum * step / 3.0;
    };
    return side(-40.0 / alpha, 0.0, alpha, 4000) + side(0.0, 40.0 / beta, beta, 4000);
}

// A time-of-flight peak of the run with its rise and decay.
struct Tof_Peak {
    Peak p;
    double alpha = 0.0, beta = 0.0, sigma2 = 0.0;
};

TEST(ProfileOptions, EachTimeOfFlightPeakShapeGivesTheProfileOfItsFormula) {
    Temp_Folder dir{"option_npr_tof"};
    const double dtt1 = 10000.0, sig1 = 210.0, wdt = 10.0;
    const double sin_bank = std::sin(75.0 * Pi / 180.0);
    struct Widths {
        double position, alpha, beta;
    };
    struct Case {
        int npr;
        double alph0, beta0, alph1, beta1;   // the values of the line after the cell
        double gam1;                         // Gam-1: the Lorentzian width gam1 d
        std::string after_zero, after_alpha; // the lines code 10 adds
        std::function<Widths(double d)> widths;
        std::function<double(double dt, const Tof_Peak& t)> shape;
        // A resolution file of kind 5: its text, the zero it adds and its
        // share of the Gaussian variance Sig-1 d^2.
        std::string irf = {};
        double zero = 0.0, irf_sig1 = 0.0;
        int stride = 1;   // every how many points the profile is compared
    };
    // Code 10: epithermal and thermal positions, rise and decay, weighed by
    // w = erfc(width (xcross - 1/d))/2.
    const double zt = 5.0, dtt1t = 9990.0, dtt2t = 2.0, xcross = 0.5, wcross = 3.0;
    const double a0 = 1.0, a1 = 3.0, b0 = 20.0, b1 = 5.0, a0t = 5.0, a1t = 2.0, b0t = 30.0, b1t = 5.0;
    const auto cross = [=](double d) {
        const double w = 0.5 * std::erfc(wcross * (xcross - 1.0 / d));
        const double te = dtt1 * d, tt = zt - dtt2t / d + dtt1t * d;
        return Widths{w * te + (1.0 - w) * tt, 1.0 / ((1.0 - w) * (a0t - a1t / d) + w * (a0 + a1 * d)),
                      1.0 / ((1.0 - w) * (b0t - b1t / d) + w * (b0 + b1 * d))};
    };
    const auto jorgensen = [](double dt, const Tof_Peak& t) { return Back_To_Back(dt, t.alpha, t.beta, t.sigma2); };
    const Case cases[] = {
        {9, 0.0, 0.03, 0.2, 0.005, 0.0, "", "",
         [=](double d) { return Widths{dtt1 * d, 0.2 / d, 0.03 + 0.005 / std::pow(d, 4)}; }, jorgensen},
        {10, a0, b0, a1, b1, 0.0,
         Fmt("%10.3f%10.3f%10.3f%10.3f%10.3f\n      0.00      0.00      0.00      0.00      0.00\n", zt, dtt1t, dtt2t, xcross,
             wcross),
         Fmt("%12.6f%12.6f%12.6f%12.6f    0.000000    0.000000\n        0.00        0.00        0.00        0.00        0.00        0.00\n",
             a0t, b0t, a1t, b1t),
         cross, jorgensen},
        // Code 13: rise 1/(alph0 + alph1 lambda), decay 1/beta0, kappa 25.
        {13, 0.5, 30.0, 2.0, 25.0, 0.0, "", "",
         [=](double d) { return Widths{dtt1 * d, 1.0 / (0.5 + 2.0 * 2.0 * sin_bank * d), 1.0 / 30.0}; },
         [=](double dt, const Tof_Peak& t) {
             return Moderator_Pulse(dt, t.alpha, t.beta, t.sigma2, 25.0, 2.0 * sin_bank * t.p.d);
         }},
        // Code 9 with the instrument's part from a resolution file: its zero
        // and Dtt1 added to the pattern's, its sigma and alpha, beta added to
        // the phase's. The file gives no bank: the control file's stays (a
        // bank of 0 would leave every reflection without intensity).
        {9, 0.0, 0.03, 0.2, 0.005, 0.0, "", "",
         [=](double d) { return Widths{(dtt1 + 10.0) * d, 0.3 / d, 0.04 + 0.007 / std::pow(d, 4)}; }, jorgensen,
         "time-of-flight instrument\n! its constants\nZD2TOF    5.0   10.0   0.0\nSIGMA   0.0  40.0  0.0\n"
         "ALFBE   0.0  0.01  0.1  0.002\nEND\n",
         5.0, 40.0},
        // Code 13 with a file that gives the bank, 90 degrees: the rise takes
        // the wavelength 2 sin(45) d.
        {13, 0.5, 30.0, 2.0, 25.0, 0.0, "", "",
         [=](double d) { return Widths{dtt1 * d, 1.0 / (0.5 + 2.0 * std::sqrt(2.0) * d), 1.0 / 30.0}; },
         [=](double dt, const Tof_Peak& t) { return Moderator_Pulse(dt, t.alpha, t.beta, t.sigma2, 25.0, std::sqrt(2.0) * t.p.d); },
         "time-of-flight instrument at 90 degrees\nTWOTH  90.0\nEND\n", 0.0, 0.0},
        // Code 9 with a Lorentzian 5 d wide: the back-to-back exponentials
        // convoluted with the pseudo-Voigt of the Thompson-Cox-Hastings width
        // and mixing, its Lorentzian part by quadrature.
        {9, 0.0, 0.03, 0.2, 0.005, 5.0, "", "",
         [=](double d) { return Widths{dtt1 * d, 0.2 / d, 0.03 + 0.005 / std::pow(d, 4)}; },
         [](double dt, const Tof_Peak& t) {
             double h, eta;
             Tch(std::sqrt(8.0 * Ln2 * t.sigma2), 5.0 * t.p.d, h, eta);
             return (1.0 - eta) * Back_To_Back(dt, t.alpha, t.beta, h * h / (8.0 * Ln2)) +
                    eta * Back_To_Back_Lorentzian(dt, t.alpha, t.beta, h);
         },
         "", 0.0, 0.0, 40},
        // Code 7: the pseudo-Voigt of the Gaussian and a Lorentzian 5 d wide.
        {7, 0.0, 0.0, 0.0, 0.0, 5.0, "", "",
         [=](double d) { return Widths{dtt1 * d, 0.0, 0.0}; },
         [](double dt, const Tof_Peak& t) {
             double h, eta;
             Tch(std::sqrt(8.0 * Ln2 * t.sigma2), 5.0 * t.p.d, h, eta);
             return Pseudo_Voigt(dt, h, eta);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Npr " + std::to_string(c.npr));
        Data_Kind kind = Time_Of_Flight;
        kind.npr = c.npr;
        std::string t = Route_Control_File(Route_Fixture("crystal"), kind, true);
        t = Replace_After(
            t, "!      Pref1      Pref2        alph0",
            Fmt("    0.000000    0.000000%12.6f%12.6f%12.6f%12.6f", c.alph0, c.beta0, c.alph1, c.beta1) +
                (Profile_Of(c.npr).sl_dl == Sl_Dl_Line::Orientation ? "    0.000000    0.000000" : ""));
        t = Replace_After(t, "!    Gam-2     Gam-1", Fmt("     0.000 %9.3f     0.000     0.000     0.000", c.gam1));
        if (!c.after_zero.empty()) t = Insert_After(t, "!    Zero    Code      Dtt1", 0, c.after_zero);
        if (!c.after_alpha.empty()) t = Insert_After(t, "!      Pref1      Pref2        alph0", 1, c.after_alpha);
        const std::string code = Fmt("tof%d", c.npr) + (c.irf.empty() ? "" : "_irf") + (c.npr != 7 && c.gam1 > 0.0 ? "_l" : "");
        if (!c.irf.empty()) {
            t = Replace_After(t, "!Job Npr", Fmt("  -3%4d   1   0   0   0   0   0   0   0   0   5   0   0   0   1   0   0   0", c.npr));
            t = Insert_After(t, "!Job Npr", 0, code + ".irf\n");
            std::ofstream(code + ".irf") << c.irf;
        }
        const Profile_Run r = Run_Profile(code, t);
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_GT(r.peaks.size(), 20u);
        std::vector<Tof_Peak> peaks;
        for (const Peak& p : r.peaks) {
            SCOPED_TRACE(Fmt("%d %d %d", p.h, p.k, p.l));
            const double d = 1.0 / std::sqrt(Q_Of(p));
            EXPECT_NEAR(p.d, d, 2.0e-6 * d);
            const Widths w = c.widths(d);
            EXPECT_NEAR(p.T, w.position, 2.0e-6 * w.position);
            // The Gaussian variance Sig-1 d^2; its width.
            const double sigma2 = (sig1 + c.irf_sig1) * d * d;
            EXPECT_NEAR(p.HG, sigma2, 2.0e-5 * sigma2);
            EXPECT_NEAR(p.alpha_run, w.alpha, 2.0e-5 * w.alpha + 1.0e-9);
            EXPECT_NEAR(p.beta_run, w.beta, 2.0e-5 * w.beta + 1.0e-9);
            Tof_Peak tp{p, w.alpha, w.beta, sigma2};
            if (c.gam1 == 0.0) {
                EXPECT_NEAR(p.H, std::sqrt(8.0 * Ln2 * tp.sigma2), 2.0e-5 * p.H);
                EXPECT_EQ(p.eta, 0.0f);
            } else {
                double h, eta;
                Tch(std::sqrt(8.0 * Ln2 * tp.sigma2), c.gam1 * d, h, eta);
                EXPECT_NEAR(p.HL, c.gam1 * d, 1.0e-5 * p.HL);
                EXPECT_NEAR(p.H, h, 2.0e-5 * h);
                EXPECT_NEAR(p.eta, eta, 1.0e-5);
            }
            peaks.push_back(tp);
        }
        // Each of these shapes is normalised: its area over the time of flight is 1.
        {
            const Tof_Peak& t0 = peaks[peaks.size() / 2];
            double area = 0.0;
            const double step = c.stride > 1 ? 2.0 : 0.05;
            for (double dt = -2000.0; dt < 6000.0; dt += step) area += c.shape(dt, t0) * step;
            // (the Lorentzian tails beyond the range hold 6e-4)
            EXPECT_NEAR(area, 1.0, c.gam1 > 0.0 ? 1.0e-3 : 2.0e-4);
        }
        const double top = *std::max_element(r.yc.begin(), r.yc.end());
        ASSERT_GT(top, 0.0);
        // A point takes every reflection that reaches it (Wdt widths, and
        // Wdt times ln 4 over the rise or decay beside) and may take others
        // listed between those (the reflections run from the first to the
        // last that reach it): its value lies between the two sums.
        int away = 0, compared = 0;
        for (std::size_t i = 0; i < r.x.size(); i += std::size_t(c.stride)) {
            ++compared;
            double reached = 0.0, all = 0.0;
            for (const Tof_Peak& p : peaks) {
                const double dt = r.x[i] - p.p.T - c.zero, v = p.p.area * c.shape(dt, p);
                const double tail = Profile_Of(c.npr).rise_decay == Rise_Decay::None
                                        ? 0.0
                                        : 1.3862944 / (dt < 0.0 ? p.alpha : p.beta);
                all += v;
                if (std::fabs(dt) <= wdt * (p.p.H + tail)) reached += v;
            }
            EXPECT_GE(r.yc[i], reached - 1.0e-3 * reached - 1.0e-5 * top) << "at " << r.x[i];
            EXPECT_LE(r.yc[i], all + 1.0e-3 * all + 1.0e-5 * top) << "at " << r.x[i];
            away += reached > 0.01 * top;
        }
        EXPECT_GT(away, compared / 20);
    }
}

// Column c of a resolution table (ascending in its column 0) at x: row 1
// below the first row, the last row at or beyond the last, else linear
// between the two rows that bracket x.
template <std::size_t N>
double Table_Column(const std::vector<std::array<double, N>>& rows, std::size_t c, double x) {
    if (x < rows.front()[0]) return rows.front()[c];
    if (x >= rows.back()[0]) return rows.back()[c];
    std::size_t i = 0;
    while (!(rows[i][0] <= x && x < rows[i + 1][0])) ++i;
    const double f = (x - rows[i][0]) / (rows[i + 1][0] - rows[i][0]);
    return rows[i][c] + (rows[i + 1][c] - rows[i][c]) * f;
}

// The rows of the time-of-flight resolution tables: d, sigma^2, gamma,
// alpha, beta, shift; every column moves with d, none in step with another.
const std::vector<std::array<double, 6>> Tof_Table_Rows{{0.60, 20.0, 1.0, 0.02, 0.001, -2.0},
                                                        {1.00, 45.0, 2.5, 0.05, 0.004, -0.5},
                                                        {1.50, 80.0, 3.0, 0.11, 0.002, 1.5},
                                                        {2.20, 150.0, 5.5, 0.07, 0.010, 0.8},
                                                        {3.50, 300.0, 6.0, 0.20, 0.006, 3.0}};

// A time-of-flight resolution file's table in d (sigma^2, gamma, alpha,
// beta, shift) gives every reflection its own row values, interpolated
// linearly in d between the rows that bracket it and held at the ends:
// through the reflections' ordering by position, each term stays with its
// reflection. Code 9 (Res 5) takes all five; the crossover code 10 (Res 6)
// takes sigma^2 and gamma, its position and exponentials being its own.
TEST(ProfileOptions, TimeOfFlightResolutionTablesFollowEachReflectionsD) {
    Temp_Folder dir{"option_res_tof_lists"};
    const double dtt1 = 10000.0, sig1 = 210.0;
    const std::vector<std::array<double, 6>>& rows = Tof_Table_Rows;
    const auto Column = [&](std::size_t c, double d) { return Table_Column(rows, c, d); };
    std::string table = "time-of-flight table\nLIST_SIG_GAM_ALF_BET_SHIFT " + std::to_string(rows.size()) + "\n";
    for (const auto& r : rows) table += Fmt("%8.3f %10.4f %10.4f %10.5f %10.5f %10.4f\n", r[0], r[1], r[2], r[3], r[4], r[5]);
    table += "END\n";
    // Code 10's crossover (the lines it adds after the zero and after the
    // exponentials), as in the peak-shape test.
    const double zt = 5.0, dtt1t = 9990.0, dtt2t = 2.0, xcross = 0.5, wcross = 3.0;
    const double a0 = 1.0, a1 = 3.0, b0 = 20.0, b1 = 5.0, a0t = 5.0, a1t = 2.0, b0t = 30.0, b1t = 5.0;
    struct Case {
        int res, npr;
        double alph0, beta0, alph1, beta1;
        std::string after_zero, after_alpha;
    };
    const Case cases[] = {
        {5, 9, 0.0, 0.03, 0.2, 0.005, "", ""},
        {6, 10, a0, b0, a1, b1,
         Fmt("%10.3f%10.3f%10.3f%10.3f%10.3f\n      0.00      0.00      0.00      0.00      0.00\n", zt, dtt1t, dtt2t, xcross,
             wcross),
         Fmt("%12.6f%12.6f%12.6f%12.6f    0.000000    0.000000\n        0.00        0.00        0.00        0.00        0.00        0.00\n",
             a0t, b0t, a1t, b1t)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Fmt("Res %d, Npr %d", c.res, c.npr));
        Data_Kind kind = Time_Of_Flight;
        kind.npr = c.npr;
        std::string t = Route_Control_File(Route_Fixture("crystal"), kind, true);
        t = Replace_After(t, "!      Pref1      Pref2        alph0",
                          Fmt("    0.000000    0.000000%12.6f%12.6f%12.6f%12.6f", c.alph0, c.beta0, c.alph1, c.beta1));
        if (!c.after_zero.empty()) t = Insert_After(t, "!    Zero    Code      Dtt1", 0, c.after_zero);
        if (!c.after_alpha.empty()) t = Insert_After(t, "!      Pref1      Pref2        alph0", 1, c.after_alpha);
        const std::string code = Fmt("tof_lists%d", c.res);
        t = Replace_After(t, "!Job Npr", Fmt("  -3%4d   1   0   0   0   0   0   0   0   0%4d   0   0   0   1   0   0   0", c.npr, c.res));
        t = Insert_After(t, "!Job Npr", 0, code + ".irf\n");
        Write_File(code + ".irf", table);
        const Profile_Run r = Run_Profile(code, t);
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_GT(r.peaks.size(), 20u);
        std::set<std::size_t> intervals;   // the rows' intervals the reflections fall in
        for (const Peak& p : r.peaks) {
            SCOPED_TRACE(Fmt("%d %d %d", p.h, p.k, p.l));
            const double d = 1.0 / std::sqrt(Q_Of(p));
            EXPECT_NEAR(p.d, d, 2.0e-6 * d);
            std::size_t i = 0;
            while (i < rows.size() && rows[i][0] <= d) ++i;
            intervals.insert(i);
            const double sigma2 = sig1 * d * d + Column(1, d), gamma = Column(2, d);
            EXPECT_NEAR(p.HG, sigma2, 2.0e-5 * sigma2);
            EXPECT_NEAR(p.HL, gamma, 2.0e-5 * gamma);
            double h, eta;
            Tch(std::sqrt(8.0 * Ln2 * sigma2), gamma, h, eta);
            EXPECT_NEAR(p.H, h, 2.0e-5 * h);
            if (c.npr == 9) {
                const double alpha = 0.2 / d + Column(3, d), beta = 0.03 + 0.005 / std::pow(d, 4) + Column(4, d);
                const double position = dtt1 * d + Column(5, d);
                EXPECT_NEAR(p.T, position, 1.0e-6 * position + 2.0e-3);
                EXPECT_NEAR(p.alpha_run, alpha, 2.0e-5 * alpha);
                EXPECT_NEAR(p.beta_run, beta, 2.0e-5 * beta);
            } else {
                const double w = 0.5 * std::erfc(wcross * (xcross - 1.0 / d));
                const double position = w * dtt1 * d + (1.0 - w) * (zt - dtt2t / d + dtt1t * d);
                const double alpha = 1.0 / ((1.0 - w) * (a0t - a1t / d) + w * (a0 + a1 * d));
                const double beta = 1.0 / ((1.0 - w) * (b0t - b1t / d) + w * (b0 + b1 * d));
                EXPECT_NEAR(p.T, position, 2.0e-6 * position);
                EXPECT_NEAR(p.alpha_run, alpha, 2.0e-5 * alpha);
                EXPECT_NEAR(p.beta_run, beta, 2.0e-5 * beta);
            }
        }
        // The reflections reach at least three intervals between rows.
        EXPECT_GE(intervals.size(), 3u);
    }
}

// The three free-format lists of a bank (sigma^2 and gamma, alpha and beta,
// the shift), two in one file in either order: every column either list
// gives reaches each reflection, interpolated in d, and what neither gives
// stays the control file's alone.
TEST(ProfileOptions, TwoResolutionListsOfOneBankBothReachEachReflection) {
    Temp_Folder dir{"option_res_tof_two_lists"};
    const double dtt1 = 10000.0, sig1 = 210.0;
    const std::vector<std::array<double, 6>>& rows = Tof_Table_Rows;
    const auto Column = [&](std::size_t c, double d) { return Table_Column(rows, c, d); };
    struct List {
        const char* keyword;
        std::vector<std::size_t> columns;   // of the rows above, after d
    };
    const List sig{"LISTSIGGAM", {1, 2}}, alf{"LISTALFBET", {3, 4}}, shift{"LIST_SHIFT", {5}};
    const auto list_text = [&](const List& l) {
        std::string t = std::string(l.keyword) + " " + std::to_string(rows.size()) + "\n";
        for (const auto& r : rows) {
            t += Fmt("%8.3f", r[0]);
            for (std::size_t c : l.columns) t += Fmt(" %10.5f", r[c]);
            t += "\n";
        }
        return t;
    };
    const std::pair<const List*, const List*> pairs[] = {{&sig, &alf},   {&alf, &sig},   {&sig, &shift},
                                                          {&shift, &sig}, {&alf, &shift}, {&shift, &alf}};
    int run = 0;
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first->keyword) + " then " + second->keyword);
        const auto given = [&](std::size_t c) {
            for (const List* l : {first, second})
                if (std::find(l->columns.begin(), l->columns.end(), c) != l->columns.end()) return true;
            return false;
        };
        Data_Kind kind = Time_Of_Flight;
        kind.npr = 9;
        std::string t = Route_Control_File(Route_Fixture("crystal"), kind, true);
        t = Replace_After(t, "!      Pref1      Pref2        alph0",
                          Fmt("    0.000000    0.000000%12.6f%12.6f%12.6f%12.6f", 0.0, 0.03, 0.2, 0.005));
        const std::string code = Fmt("two_lists%d", ++run);
        t = Replace_After(t, "!Job Npr", "  -3   9   1   0   0   0   0   0   0   0   0   5   0   0   0   1   0   0   0");
        t = Insert_After(t, "!Job Npr", 0, code + ".irf\n");
        Write_File(code + ".irf", "two lists of one bank\n" + list_text(*first) + list_text(*second) + "END\n");
        const Profile_Run r = Run_Profile(code, t);
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_GT(r.peaks.size(), 20u);
        for (const Peak& p : r.peaks) {
            SCOPED_TRACE(Fmt("%d %d %d", p.h, p.k, p.l));
            const double d = 1.0 / std::sqrt(Q_Of(p));
            const auto part = [&](std::size_t c) { return given(c) ? Column(c, d) : 0.0; };
            const double sigma2 = sig1 * d * d + part(1), gamma = part(2);
            const double alpha = 0.2 / d + part(3), beta = 0.03 + 0.005 / std::pow(d, 4) + part(4);
            const double position = dtt1 * d + part(5);
            EXPECT_NEAR(p.T, position, 1.0e-6 * position + 2.0e-3);
            EXPECT_NEAR(p.HG, sigma2, 2.0e-5 * sigma2);
            EXPECT_NEAR(p.HL, gamma, 2.0e-5 * gamma + 1.0e-9);
            EXPECT_NEAR(p.alpha_run, alpha, 2.0e-5 * alpha);
            EXPECT_NEAR(p.beta_run, beta, 2.0e-5 * beta);
        }
    }
}

TEST(ProfileOptions, EachEnergyDispersivePeakShapeGivesTheProfileOfItsFormula) {
    Temp_Folder dir{"option_npr_edx"};
    // Peaks at E = StE1/d keV, of Gaussian width sqrt(W + V E + U E^2) and,
    // for code 7, Lorentzian width X E + Y.
    const double ste1 = 23.95, u = 2.0e-5, v = 2.0e-4, w = 0.002, x7 = 0.001, y7 = 0.02;
    const auto energy = [=](const Peak& p) { return ste1 * std::sqrt(Q_Of(p)); };
    const auto gauss = [=](double e) { return std::sqrt(w + v * e + u * e * e); };
    const auto tch = [=](double e, double& h, double& eta) { Tch(gauss(e), x7 * e + y7, h, eta); };
    const Shape_Case cases[] = {
        {0, 0.0, 0.0, 0.0, "", 0, 0, [=](double dx, double e) { return Gaussian(dx, gauss(e)); }, gauss},
        {1, 0.0, 0.0, 0.0, "", 0, 0, [=](double dx, double e) { return Lorentzian(dx, gauss(e)); }, gauss},
        {2, 0.0, 0.0, 0.0, "", 0, 0,
         [=](double dx, double e) {
             const double h = gauss(e), a = 4.0 * (std::sqrt(2.0) - 1.0);
             return 2.0 * std::sqrt(a) / (Pi * h) / std::pow(1.0 + a * dx * dx / (h * h), 2);
         },
         gauss},
        {3, 0.0, 0.0, 0.0, "", 0, 0,
         [=](double dx, double e) {
             const double h = gauss(e), a = 4.0 * (std::pow(2.0, 2.0 / 3.0) - 1.0);
             return std::sqrt(a) / (2.0 * h) * std::pow(1.0 + a * dx * dx / (h * h), -1.5);
         },
         gauss},
        // eta = Shape1 + X E.
        {5, 0.2, 0.02, 0.0, "", 0, 0, [=](double dx, double e) { return Pseudo_Voigt(dx, gauss(e), 0.2 + 0.02 * e); },
         gauss},
        {7, 0.0, x7, y7, "", 0, 0,
         [=](double dx, double e) {
             double h, eta;
             tch(e, h, eta);
             return Pseudo_Voigt(dx, h, eta);
         },
         [=](double e) {
             double h, eta;
             tch(e, h, eta);
             return h;
         }},
    };
    // The same widths from a resolution file of kind 1 (U E^2 + V E + W),
    // the control file's at 0, for every shape.
    Write_File("edx.irf", "energy\n" + Fmt("%10.6f %10.6f %10.6f 0 0 0\n", u, v, w));
    for (const Shape_Case& c : cases)
      for (const bool from_file : {false, true}) {
        SCOPED_TRACE("Npr " + std::to_string(c.npr) + (from_file ? ", widths from the resolution file" : ""));
        Data_Kind kind = Energy_Dispersive;
        kind.npr = c.npr;
        std::string t = Route_Control_File(Route_Fixture("crystal"), kind, true);
        t = Replace_After(t, "!  Scale        Shape1",
                          Fmt("  %10.4E %8.5f   0.00000   0.00000   0.00000   0.00000       0", 1.0, c.shape1));
        const double k = from_file ? 0.0 : 1.0;
        t = Replace_After(t, "!       U         V          W",
                          Fmt("  %9.6f  %9.6f  %9.6f  %9.6f  %9.6f   0.000000   0.000000    0", k * u, k * v, k * w, c.x, c.y));
        if (Profile_Of(c.npr).sl_dl != Sl_Dl_Line::Orientation)
            t = Replace_After(t, "!  Pref1    Pref2",
                              "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000");
        if (from_file) {
            t = With_Field(t, "!Job Npr", 11, 1);
            t = Insert_After(t, "!Job Npr", 0, "edx.irf\n");
        }
        const Profile_Run r = Run_Profile(Fmt("edx%d%s", c.npr, from_file ? "_res" : ""), t);
        ASSERT_EQ(r.exit, 0) << r.console;
        Expect_Profile(r, c, 10.0, energy);
        if (c.npr == 7)
            for (const Peak& p : r.peaks) {
                double h, eta;
                tch(p.T, h, eta);
                EXPECT_NEAR(p.eta, eta, 1.0e-4);
            }
    }
}

// Groups of six background values, each followed by its line of codes 0.
std::string Background_Groups(const std::vector<double>& c) {
    std::string t;
    for (std::size_t g = 0; g < c.size(); g += 6) {
        for (std::size_t i = g; i < g + 6; ++i) t += Fmt("%12.4f", i < c.size() ? c[i] : 0.0);
        t += "\n        0.00        0.00        0.00        0.00        0.00        0.00\n";
    }
    return t;
}

// The natural cubic spline through (x, y) at u (second derivatives 0 at
// both ends), from its tridiagonal system.
double Natural_Spline(const std::vector<double>& x, const std::vector<double>& y, double u) {
    const std::size_t n = x.size();
    std::vector<double> m(n, 0.0), c(n, 0.0), d(n, 0.0);   // second derivatives; the sweep's factors
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double a = (x[i] - x[i - 1]) / 6.0, b = (x[i + 1] - x[i - 1]) / 3.0, e = (x[i + 1] - x[i]) / 6.0;
        const double r = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        const double den = b - a * c[i - 1];
        c[i] = e / den;
        d[i] = (r - a * d[i - 1]) / den;
    }
    for (std::size_t i = n - 2; i >= 1; --i) m[i] = d[i] - c[i] * m[i + 1];
    std::size_t k = 0;
    while (k + 2 < n && u > x[k + 1]) ++k;
    const double h = x[k + 1] - x[k], A = (x[k + 1] - u) / h, B = (u - x[k]) / h;
    return A * y[k] + B * y[k + 1] + ((A * A * A - A) * m[k] + (B * B * B - B) * m[k + 1]) * h * h / 6.0;
}

// Linear interpolation between the points (x, y), the ends held flat.
double Linear(const std::vector<double>& x, const std::vector<double>& y, double u) {
    if (u <= x.front()) return y.front();
    if (u >= x.back()) return y.back();
    std::size_t k = 0;
    while (u > x[k + 1]) ++k;
    return y[k] + (u - x[k]) * (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
}

TEST(ProfileOptions, EachBackgroundKindGivesTheBackgroundOfItsFormula) {
    Temp_Folder dir{"option_nba"};
    const double bkpos = 70.0, lo = 10.0, hi = 120.0, step = 0.05;
    const auto poly = [=](const std::vector<double>& c, double x) {
        const double t = x / bkpos - 1.0;
        double v = 0.0;
        for (std::size_t n = 0; n < 9 && n < c.size(); ++n) v += c[n] * std::pow(t, double(n));
        for (std::size_t n = 9; n < 12 && n < c.size(); ++n) v += c[n] / std::pow(x, double(n - 8));
        return v;
    };
    const std::vector<double> p6{100.0, 20.0, -15.0, 8.0, 5.0, -3.0};
    const std::vector<double> p12{100.0, 20.0, -15.0, 8.0, 5.0, -3.0, 2.0, -1.0, 0.5, 300.0, -2000.0, 5000.0};
    const std::vector<double> amp{50.0, 30.0, 20.0, 10.0, 5.0, 2.0}, dist{2.0, 3.1, 4.5, 5.2, 6.8, 8.0};
    std::vector<double> cosine(18), cheb(24);
    for (std::size_t m = 0; m < cosine.size(); ++m) cosine[m] = m == 0 ? 100.0 : 12.0 * (m % 2 ? 1.0 : -1.0) / double(m);
    for (std::size_t m = 0; m < cheb.size(); ++m) cheb[m] = m == 0 ? 100.0 : 9.0 * std::cos(double(m)) / double(m);
    std::vector<double> debye_coefs = p6;
    debye_coefs.resize(12, 0.0);
    for (double a : amp) debye_coefs.push_back(a);
    for (double r : dist) debye_coefs.push_back(r);
    // A background pattern on the pattern's own points for Nba 1 and -2.
    std::vector<double> file_bk;
    std::string bac = "background of the route job\n";
    for (double x = lo; x < hi + 0.5 * step; x += step) {
        file_bk.push_back(50.0 + 0.5 * x + 10.0 * std::sin(x / 7.0));
        bac += Fmt("%12.4f\n", file_bk.back());
    }
    const auto file_at = [&](double x) {   // linear between the file's values
        const double r = (x - lo) / step;
        const std::size_t j = std::min<std::size_t>(std::size_t(std::max(r, 0.0)), file_bk.size() - 2);
        return file_bk[j] + (file_bk[j + 1] - file_bk[j]) * (r - double(j));
    };
    const std::vector<double> lx{5.0, 30.0, 60.0, 95.0, 130.0}, ly{120.0, 90.0, 110.0, 80.0, 100.0};
    const std::vector<double> ex{10.0, 40.0, 80.0, 100.0}, ey{120.0, 90.0, 110.0, 95.0};
    const std::vector<double> sx{10.0, 25.0, 40.0, 60.0, 80.0, 100.0, 120.0}, sy{120.0, 90.0, 100.0, 85.0, 105.0, 95.0, 110.0};
    const auto point_lines = [](const std::vector<double>& x, const std::vector<double>& y) {
        std::string t;
        for (std::size_t i = 0; i < x.size(); ++i) t += Fmt("%14.4f %14.4f %14.2f\n", x[i], y[i], 0.0);
        return t;
    };
    struct Case {
        int nba;
        std::string block, points;
        bool file;
        std::function<double(double)> bk;
    };
    const Case cases[] = {
        {0, Background_Groups(p6), "", false, [&](double x) { return poly(p6, x); }},
        {-3, Background_Groups(p12), "", false, [&](double x) { return poly(p12, x); }},
        // The polynomial and six Debye-like terms A sin(Q r)/(Q r), Q = 4 pi sin(theta)/lambda.
        {-1, Background_Groups(p6) + "!  Additional background coefficients/codes for Pattern#  1\n" +
                 Background_Groups(amp) + Background_Groups(dist),
         "", false,
         [&](double x) {
             const double q = 4.0 * Pi * std::sin(x * Pi / 360.0) / Lambda;
             double v = poly(p6, x);
             for (std::size_t k = 0; k < 6; ++k) v += amp[k] * std::sin(q * dist[k]) / (q * dist[k]);
             return v;
         }},
        {-4, Background_Groups(cosine), "", false,
         [&](double x) {
             double v = cosine[0];
             for (std::size_t m = 1; m < cosine.size(); ++m) v += cosine[m] * std::cos(double(m) * x * Pi / 180.0);
             return v;
         }},
        // Chebyshev polynomials T_m of x mapped onto [-1, 1] over the pattern's range.
        {-5, Background_Groups(cheb), "", false,
         [&](double x) {
             const double t = std::clamp(2.0 * (x - (lo + hi) / 2.0) / (hi - lo), -1.0, 1.0);
             double v = 0.0, t0 = 1.0, t1 = t;
             for (std::size_t m = 0; m < cheb.size(); ++m) {
                 v += cheb[m] * (m == 0 ? 1.0 : t1);
                 if (m >= 1) {
                     const double t2 = 2.0 * t * t1 - t0;
                     t0 = t1;
                     t1 = t2;
                 }
             }
             return v;
         }},
        // Points beyond both ends of the pattern; points on its first and
        // short of its last (held flat to the end).
        {5, "", point_lines(lx, ly), false, [&](double x) { return Linear(lx, ly, x); }},
        {4, "", point_lines(ex, ey), false, [&](double x) { return Linear(ex, ey, x); }},
        {-7, "", point_lines(sx, sy), false, [&](double x) { return Natural_Spline(sx, sy, x); }},
        // The background file scaled by 1.5, raised by 20, stretched by 1E-3
        // and shifted by two steps.
        {1,
         "!   Background Tranf_coefficients/codes for Pattern#  1\n       1.50000      20.00000       0.00100       0.10000\n"
         "       0.00000       0.00000       0.00000       0.00000\n",
         "", true, [&](double x) { return 1.5 * file_at(1.001 * x + 0.1) + 20.0; }},
        // Fourier filtering starts from the file as it stands.
        {-2, "  20.00    Window for Fourier filtering for Pattern#  1\n", "", true, [&](double x) { return file_at(x); }},
    };
    const std::string default_block = "!   Background\n     100.000       0.000       0.000       0.000       0.000       0.000\n"
                                      "        0.00        0.00        0.00        0.00        0.00        0.00\n";
    for (const Case& c : cases) {
        SCOPED_TRACE("Nba " + std::to_string(c.nba));
        std::string t = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
        t = Replace_After(t, "!Job Npr", Fmt("   3   7   1%4d   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0", c.nba));
        const std::size_t at = t.find(default_block);
        ASSERT_NE(at, std::string::npos);
        t.replace(at, default_block.size(), c.block.empty() || c.block[0] == '!' ? c.block : "!   Background\n" + c.block);
        if (!c.points.empty()) t = Insert_After(t, "!NCY  Eps", 0, c.points);
        const std::string code = "nba" + std::to_string(c.nba + 10);
        if (c.file) std::ofstream(code + ".bac") << bac;
        const Profile_Run r = Run_Profile(code, t);
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_EQ(r.x.size(), file_bk.size());
        double spread = 0.0;
        for (std::size_t i = 0; i < r.x.size(); ++i) {
            // The last point of linear points repeats the one before it.
            const bool last = i + 1 == r.x.size() && c.nba >= 2;
            const double want = c.bk(last ? r.x[i - 1] : r.x[i]);
            EXPECT_NEAR(r.bk[i], want, 2.0e-5 * std::fabs(want) + 1.0e-4) << "at " << r.x[i];
            spread = std::max(spread, std::fabs(want - c.bk(r.x[0])));
        }
        EXPECT_GT(spread, 5.0);   // the background varies over the pattern
    }
}

// What one cycle of a scale refinement saw: the points (calculated
// profile, background, observed value and the variance the cycle left,
// count), and the inverse of its 1 x 1 normal matrix.
struct Cycle_Points {
    int exit = -1;
    std::string console;
    std::vector<double> yc, bk, y, var, iww;
    double inverse = 0.0;
};

// The run's messages passed on as they are, with a look at the job when the
// cycle's solution is through ("Writing results for cycle"): its points and
// the inverse normal matrix are then the cycle's, before the values the run
// writes are calculated once more.
class Solved_Cycle_Hooks : public Message_Hooks {
public:
    Solved_Cycle_Hooks(std::unique_ptr<Message_Hooks> inner, std::function<void()> solved)
        : inner_(std::move(inner)), solved_(std::move(solved)) {}
    void Message(std::string_view text, std::string_view line) override {
        Look(text);
        inner_->Message(text, line);
    }
    void Line(std::string_view line) override {
        Look(line);
        inner_->Line(line);
    }
    void Stop_Warning(Job_State& job, std::string_view text) override { inner_->Stop_Warning(job, text); }
    void Error_Box(Job_State& job, std::string_view text, std::string_view title) override {
        inner_->Error_Box(job, text, title);
    }
    bool Read_Reply(std::string& reply) override { return inner_->Read_Reply(reply); }
    void Plot_Cycle(Job_State& job, int cycle) override { inner_->Plot_Cycle(job, cycle); }
    void Check_Stop_Request(Job_State& job, int& cycle) override { inner_->Check_Stop_Request(job, cycle); }

private:
    void Look(std::string_view text) {
        if (!seen_ && text.find("Writing results for cycle") != std::string_view::npos) {
            seen_ = true;
            solved_();
        }
    }
    std::unique_ptr<Message_Hooks> inner_;
    std::function<void()> solved_;
    bool seen_ = false;
};

Cycle_Points Run_One_Cycle(const std::string& code, const std::string& text, const std::string& data) {
    std::ofstream(code + ".kvc") << text;
    Cycle_Points out;
    const Route_Run r = Run_Route(code, data, [&out](Job_State& j) {
        Job_State* const s = &j;
        j.run.hooks = std::make_unique<Solved_Cycle_Hooks>(std::move(j.run.hooks), [&out, s] {
            const auto& P = s->work.point;
            for (int i = 0; i < s->setup.pattern[0].NPTS; ++i) {
                out.yc.push_back(P.YC.data[std::size_t(i)]);
                out.bk.push_back(BACKGROUND_AT_POINT(*s, i + 1, 1));
                out.y.push_back(P.Y.data[std::size_t(i)]);
                out.var.push_back(P.VAR.data[std::size_t(i)]);
                out.iww.push_back(P.IWW.data[std::size_t(i)]);
            }
            out.inverse = s->work.lsq.RJAC.data[0];
        });
    });
    out.exit = r.exit;
    out.console = r.console;
    return out;
}

TEST(ProfileOptions, WeightingSchemesGiveEachPointTheWeightOfTheirFormula) {
    Temp_Folder dir{"option_iwg"};
    // Counts of the calculated pattern at scale 2 on a background of 100,
    // their deviations 1.7 times the roots of the counts (a variance factor
    // of 2.89), as the data file writes them.
    const Route_Run sim = Simulate_Route("crystal", Constant_Wavelength);
    ASSERT_EQ(sim.exit, 0) << sim.console;
    std::vector<float> counts;
    for (float v : sim.ycalc) counts.push_back(2.0f * v);
    std::string data = "XYDATA\nroute test\n\n\n!\n!\n";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double y = double(counts[i]) + 100.0;
        data += Fmt("%14.5f %14.4f %10.4f\n", 10.0 + 0.05 * double(i), y, 1.7 * std::sqrt(y));
    }
    std::vector<double> sigma2;   // as the file holds them
    {
        std::istringstream in(data);
        std::string line;
        for (int i = 0; i < 6; ++i) std::getline(in, line);
        for (double x, y, e; in >> x >> y >> e;) sigma2.push_back(e * e);
    }
    ASSERT_EQ(sigma2.size(), counts.size());
    // The reader's variance factor: the mean ratio of variance to count.
    double varfac = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i) varfac += sigma2[i] / (double(counts[i]) + 100.0);
    varfac /= double(counts.size());
    ASSERT_NEAR(varfac, 2.89, 0.01);
    const double scale = 1.9;   // where the one cycle starts
    struct Case {
        int iwg;
        // the variance of a point from its deviation, the cycle's
        // calculated count (background included) and the count of cells
        std::function<double(std::size_t i, double yt, double iww)> variance;
    };
    const Case cases[] = {
        {0, [&](std::size_t i, double, double) { return sigma2[i]; }},
        // Maximum likelihood: the variance of the calculated count.
        {1, [&](std::size_t, double yt, double iww) { return std::fabs(yt / iww) * varfac; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Iwg " + std::to_string(c.iwg));
        std::string text = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false, scale, true);
        text = Replace_After(text, "!Job Npr",
                             Fmt("   1   7   1   0   0   0   0   0%4d   0   0   0   0   0   0   0   0   0   0", c.iwg));
        text = Replace_After(text, "!NCY  Eps", "  1  0.01  1.00  1.00  1.00  1.00     10.0000   0.050000   120.0000   0.000   0.000");
        const std::string code = "iwg" + std::to_string(c.iwg);
        std::ofstream(code + ".dat") << data;
        const Cycle_Points r = Run_One_Cycle(code, text, code + ".dat");
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_EQ(r.yc.size(), counts.size());
        // The normal matrix of the scale: the sum over the points of w (dy/ds)^2,
        // dy/ds = yc/s; the variance each point keeps for the agreement sums.
        double normal = 0.0;
        for (std::size_t i = 0; i < r.yc.size(); ++i) {
            SCOPED_TRACE(Fmt("point %d", int(i + 1)));
            ASSERT_NEAR(r.y[i], double(counts[i]) + 100.0, 1.0e-4 * r.y[i]);
            const double var = c.variance(i, r.yc[i] + r.bk[i], r.iww[i]);
            EXPECT_NEAR(r.var[i], var, 1.0e-5 * var);
            normal += std::pow(r.yc[i] / scale, 2) / var;
        }
        EXPECT_NEAR(1.0 / r.inverse, normal, 1.0e-4 * normal);
    }
}

// The pseudo-Voigt of Res -1 taken as a Voigt: the Voigt of Gaussian and
// Lorentzian widths hg, hl has the integral breadth (area over height) of
// the pseudo-Voigt of FWHM fwhm and mixing eta, to the 0.4 % of the
// integral-breadth relations (de Keijser et al., J. Appl. Cryst. 15 (1982)
// 308). The Voigt's breadth from its Gaussian and Lorentzian breadths bg,
// bl: bg exp(-k^2)/erfc(k), k = bl/(sqrt(pi) bg).
void Expect_Voigt_Of(double hg, double hl, double fwhm, double eta) {
    const double bg = 0.5 * hg * std::sqrt(Pi / Ln2), bl = 0.5 * Pi * hl, k = bl / (std::sqrt(Pi) * bg);
    const double voigt = bg * std::exp(-k * k) / std::erfc(k);
    const double pseudo = 1.0 / (eta * 2.0 / (Pi * fwhm) + (1.0 - eta) * 2.0 * std::sqrt(Ln2 / Pi) / fwhm);
    EXPECT_NEAR(voigt, pseudo, 5.0e-3 * pseudo);
    EXPECT_GT(hl, 0.1 * hg);   // both parts present at these eta
}

// The constant-wavelength control file of profile code 7 with no width of
// its own, its resolution from resolution file `irf` of kind `res`.
std::string Resolution_Control_File(int res, const std::string& irf, const Data_Kind& kind = Constant_Wavelength) {
    std::string t = Route_Control_File(Route_Fixture("crystal"), kind, true);
    t = Replace_After(t, "!Job Npr", Fmt("   3   7   1   0   0   0   0   0   0   0   0%4d   0   0   0%4d   0   0   0", res, kind.uni));
    t = Insert_After(t, "!Job Npr", 0, irf + "\n");
    return Replace_After(t, "!       U         V          W",
                         "   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000   0.000000    0");
}

TEST(ProfileOptions, ResolutionFilesGiveEachReflectionTheWidthsOfTheirKind) {
    Temp_Folder dir{"option_res"};
    const double u = 0.04, v = -0.03, w = 0.03, x = 0.02, y = 0.03, z = 0.01;
    const std::string uvw = Fmt("%10.6f %10.6f %10.6f", u, v, w);
    // Rows of 2theta, Gaussian and Lorentzian half widths (and S_L, D_L).
    const std::vector<std::array<double, 5>> rows{
        {20.0, 0.08, 0.02, 0.010, 0.005}, {50.0, 0.10, 0.04, 0.020, 0.010}, {90.0, 0.15, 0.06, 0.015, 0.020}, {110.0, 0.20, 0.08, 0.005, 0.030}};
    std::string table4 = "Gaussian and Lorentzian widths\n! 2theta  HG  HL\n" + std::to_string(rows.size()) + "\n", table8 = table4;
    for (const auto& r : rows) {
        table4 += Fmt("%8.2f %8.4f %8.4f\n", r[0], r[1], r[2]);
        table8 += Fmt("%8.2f %8.4f %8.4f %8.4f %8.4f\n", r[0], r[1], r[2], r[3], r[4]);
    }
    const auto Column = [&](std::size_t c, double s) { return Table_Column(rows, c, s); };
    struct Case {
        int res;
        std::string file;
        // the Gaussian width squared and the Lorentzian width at 2theta s
        std::function<void(double s, double& gg, double& hl)> widths;
        bool asymmetry;   // the table's S_L and D_L reach the reflection
    };
    const auto tan_cos = [](double s, double& t, double& c) {
        t = std::tan(s * Pi / 360.0);
        c = std::cos(s * Pi / 360.0);
    };
    const Case cases[] = {
        {1, "kind 1\n" + uvw + Fmt(" %10.6f %10.6f %10.6f\n", x, y, z),
         [=](double s, double& gg, double& hl) {
             double t, c;
             tan_cos(s, t, c);
             gg = u * t * t + v * t + w;
             hl = x * t + y / c + z;
         },
         false},
        {2, "kind 2\n" + uvw + Fmt(" %10.6f %10.6f %10.6f\n", 1.0e-6, 1.0e-3, z),
         [=](double s, double& gg, double& hl) {
             double t, c;
             tan_cos(s, t, c);
             gg = u * t * t + v * t + w;
             hl = (1.0e-6 * s + 1.0e-3) * s + z;
         },
         false},
        {3, "kind 3\n" + Fmt("%10.6f %10.6f %10.6f %10.6f %10.6f %10.6f\n", 2.0e-6, 1.0e-4, 0.004, 1.0e-6, 1.0e-3, z),
         [=](double s, double& gg, double& hl) {
             gg = (2.0e-6 * s + 1.0e-4) * s + 0.004;
             hl = (1.0e-6 * s + 1.0e-3) * s + z;
         },
         false},
        {4, table4,
         [&](double s, double& gg, double& hl) {
             gg = std::pow(Column(1, s), 2);
             hl = Column(2, s);
         },
         false},
        {8, table8,
         [&](double s, double& gg, double& hl) {
             gg = std::pow(Column(1, s), 2);
             hl = Column(2, s);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Res " + std::to_string(c.res));
        const std::string code = "res" + std::to_string(c.res);
        std::ofstream(code + ".irf") << c.file;
        const Profile_Run r = Run_Profile(code, Resolution_Control_File(c.res, code + ".irf"));
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_GT(r.peaks.size(), 20u);
        for (const Peak& p : r.peaks) {
            SCOPED_TRACE(Fmt("%d %d %d", p.h, p.k, p.l));
            const double s = Two_Theta(p);
            double gg = 0.0, hl = 0.0, h = 0.0, eta = 0.0;
            c.widths(s, gg, hl);
            EXPECT_NEAR(p.HG, std::sqrt(gg), 1.0e-4 * std::sqrt(gg));
            EXPECT_NEAR(p.HL, hl, 1.0e-4 * hl);
            Tch(std::sqrt(gg), hl, h, eta);
            EXPECT_NEAR(p.H, h, 1.0e-4 * h);
            EXPECT_NEAR(p.sl, c.asymmetry ? Column(3, s) : 0.0, 1.0e-6);
            EXPECT_NEAR(p.dl, c.asymmetry ? Column(4, s) : 0.0, 1.0e-6);
        }
    }
    // Res 1 of an energy-dispersive pattern: the terms in tan(theta) and
    // 1/cos(theta) become those in the energy E and 1, G^2 = U E^2 + V E + W
    // and L = X E + Y + Z.
    {
        SCOPED_TRACE("Res 1, energy dispersive");
        const double eu = 2.0e-5, ev = 2.0e-4, ew = 0.002, ex = 0.001, ey = 0.02, ez = 0.005;
        std::ofstream("resedx.irf") << "energy\n" + Fmt("%10.6f %10.6f %10.6f %10.6f %10.6f %10.6f\n", eu, ev, ew, ex, ey, ez);
        const Profile_Run r = Run_Profile("resedx", Resolution_Control_File(1, "resedx.irf", Energy_Dispersive));
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_GT(r.peaks.size(), 20u);
        for (const Peak& p : r.peaks) {
            SCOPED_TRACE(Fmt("%d %d %d", p.h, p.k, p.l));
            const double e = 23.95 * std::sqrt(Q_Of(p)), gg = eu * e * e + ev * e + ew, hl = ex * e + ey + ez;
            EXPECT_NEAR(p.T, e, 2.0e-6 * e);
            EXPECT_NEAR(p.HG, std::sqrt(gg), 1.0e-4 * std::sqrt(gg));
            EXPECT_NEAR(p.HL, hl, 1.0e-4 * hl);
            EXPECT_GT(p.area, 0.0);
        }
    }
    // Res -1: a pseudo-Voigt of FWHM sqrt(U tan^2 + V tan + W) and eta
    // 0.2 + 0.003 2theta, taken as the Voigt of the same integral breadth.
    {
        SCOPED_TRACE("Res -1");
        std::ofstream("resm1.irf") << "pseudo-Voigt\n" + uvw + Fmt(" %10.6f %10.6f %10.6f\n", 0.2, 0.003, 0.0);
        const Profile_Run r = Run_Profile("resm1", Resolution_Control_File(-1, "resm1.irf"));
        ASSERT_EQ(r.exit, 0) << r.console;
        ASSERT_GT(r.peaks.size(), 20u);
        for (const Peak& p : r.peaks) {
            SCOPED_TRACE(Fmt("%d %d %d", p.h, p.k, p.l));
            const double s = Two_Theta(p), t = std::tan(s * Pi / 360.0);
            Expect_Voigt_Of(p.HG, p.HL, std::sqrt(u * t * t + v * t + w), 0.2 + 0.003 * s);
        }
    }
}

// A job of two patterns (the bundled corundum by X-rays and neutrons): the
// neutron pattern asks for a time-of-flight shape on its job line and the
// phase takes it there (0): the phase's line for that pattern and the
// pattern's job line are named.
TEST(ProfileOptions, APhaseTakingThePatternsCodeNamesBothLinesOfATwoPatternJob) {
    Temp_Folder dir{"option_npr_two_patterns"};
    for (const char* f : {"corundum_both.kvc", "corundum_xray.dat", "corundum_neutron.dat"})
        std::filesystem::copy_file(Examples() / f, f);
    std::string t = Read_File("corundum_both.kvc");
    const std::string job2 = "   1   7   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2";
    const std::string phase2 = "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2\n   0   7    1";
    ASSERT_NE(t.find(job2), std::string::npos);
    ASSERT_NE(t.find(phase2), std::string::npos);
    t.replace(t.find(job2), job2.size(), "   1  13   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2");
    t.replace(t.find(phase2), phase2.size(), "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2\n   0   0    1");
    Write_File("corundum_both.kvc", t);
    const Run_Result r =
        Expect_Failed_Run("corundum_both", "", " => Phase#  1 (Npr =  13) has no constant-wavelength profile");
    EXPECT_TRUE(Contains(r.console, "in pattern#  2")) << r.console;
    const int phase_line = Named_Line(r.console, "Npr of the phase"), job_line = Named_Line(r.console, "Npr of the pattern");
    EXPECT_EQ(Line_Of(t, phase_line - 1), "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2");
    EXPECT_EQ(Line_Of(t, job_line).substr(0, 8), "   1  13");
}

TEST(ProfileOptions, ResolutionKindsThePatternCannotUseAreRefusedAtTheJobLine) {
    Temp_Folder dir{"option_res_refused"};
    struct Case {
        const Data_Kind* kind;
        int res;
    };
    // The time-of-flight kinds, and kinds no layout has, on an angle or
    // energy pattern; the tables of angle or energy on a time-of-flight one.
    const Case cases[] = {{&Constant_Wavelength, 5}, {&Constant_Wavelength, 6}, {&Constant_Wavelength, 7},
                          {&Constant_Wavelength, -2}, {&Energy_Dispersive, 5}, {&Time_Of_Flight, 4},
                          {&Time_Of_Flight, 8}};
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Fmt("%s, Res %d", c.kind->name, c.res));
        std::string t = Route_Control_File(Route_Fixture("crystal"), *c.kind, true);
        t = Replace_After(t, "!Job Npr",
                          Fmt("%4d%4d   1   0   0   0   0   0   0   0   0%4d   0   0   0%4d   0   0   0", c.kind->job < 0 ? -3 : 3,
                              c.kind->npr, c.res, c.kind->uni));
        t = Insert_After(t, "!Job Npr", 0, "kind.irf\n");
        std::ofstream("kind.irf") << "a resolution\n 0.04 -0.03 0.03 0.02 0.03 0.01\n";
        const std::string code = "res_bad" + std::to_string(++number);
        std::ofstream(code + ".kvc") << t;
        const Run_Result r = Expect_Failed_Run(code, "", " => Res of pattern 1 names no resolution function of");
        EXPECT_TRUE(Contains(r.console, Fmt("): %d", c.res))) << r.console;
        const std::size_t at = r.console.find(code + ".kvc, line ");
        ASSERT_NE(at, std::string::npos) << r.console;
        EXPECT_EQ(Line_Of(t, std::atoi(r.console.c_str() + at + code.size() + 11) - 1).substr(0, 4), "!Job");
    }
}

TEST(ProfileOptions, BackgroundPointsOutOfOrderAreRefusedAtTheirLine) {
    Temp_Folder dir{"option_nba_order"};
    const std::string default_block = "!   Background\n     100.000       0.000       0.000       0.000       0.000       0.000\n"
                                      "        0.00        0.00        0.00        0.00        0.00        0.00\n";
    struct Case {
        int nba;
        std::string points, reason;
        int line;   // the point named, from 1
    };
    const Case cases[] = {
        {3, "   100.0   50.0  0.0\n    50.0   80.0  0.0\n    20.0  120.0  0.0\n",
         " => Background point 2 of pattern 1 at 50.0000 is below the point before it (100.000)", 2},
        {-6, "  10 50 0\n  30 60 0\n  20 70 0\n  60 80 0\n  90 90 0\n 120 100 0\n",
         " => Background point 3 of pattern 1 at 20.0000 is not beyond the point before it (30.0000)", 3},
        // Two points at one place are a step for the linear points, nothing for a spline.
        {-6, "  10 50 0\n  30 60 0\n  60 70 0\n  60 80 0\n  90 90 0\n 120 100 0\n",
         " => Background point 4 of pattern 1 at 60.0000 is not beyond the point before it (60.0000)", 4},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string t = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
        t = Replace_After(t, "!Job Npr", Fmt("   3   7   1%4d   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0", c.nba));
        t.replace(t.find(default_block), default_block.size(), "");
        t = Insert_After(t, "!NCY  Eps", 0, c.points);
        const std::string code = "order" + std::to_string(++number);
        Write_File(code + ".kvc", t);
        const Run_Result r = Expect_Failed_Run(code, "", c.reason);
        const std::size_t at = r.console.find(code + ".kvc, line ");
        ASSERT_NE(at, std::string::npos) << r.console;
        const int line = std::atoi(r.console.c_str() + at + code.size() + 11);
        EXPECT_EQ(Line_Of(t, line - c.line - 1).substr(0, 4), "!NCY");
    }
    // Points at one place in the linear kind stay valid: a step.
    std::string t = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    t = Replace_After(t, "!Job Npr", "   3   7   1   4   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0");
    t.replace(t.find(default_block), default_block.size(), "");
    t = Insert_After(t, "!NCY  Eps", 0, "  10 50 0\n  60 60 0\n  60 90 0\n 120 100 0\n");
    const Profile_Run r = Run_Profile("step", t);
    ASSERT_EQ(r.exit, 0) << r.console;
    EXPECT_NEAR(r.bk[std::size_t((59.0 - 10.0) / 0.05)], 50.0 + 49.0 / 50.0 * 10.0, 1.0e-3);
    EXPECT_NEAR(r.bk[std::size_t((61.0 - 10.0) / 0.05)], 90.0 + 1.0 / 60.0 * 10.0, 1.0e-3);
}

TEST(ProfileOptions, ResolutionTablesOutOfOrderAreRefusedNamingTheFile) {
    Temp_Folder dir{"option_res_order"};
    struct Case {
        const Data_Kind* kind;
        int res;
        std::string file, reason;
    };
    const Case cases[] = {
        {&Constant_Wavelength, 4, "widths\n3\n 20 0.08 0.02\n 90 0.15 0.06\n 50 0.10 0.04\n",
         " => Row 3 of the resolution table (50.0000) is below the row before it (90.0000)"},
        {&Constant_Wavelength, 8, "widths\n2\n 90 0.15 0.06 0.01 0.02\n 20 0.08 0.02 0.01 0.02\n",
         " => Row 2 of the resolution table (20.0000) is below the row before it (90.0000)"},
        {&Time_Of_Flight, 5, "time of flight\nLISTSIGGAM 3\n 0.5 100 0  2.0 400 0  1.0 200 0\nEND\n",
         " => Row 3 of the LISTSIGGAM table (1.0000) is below the row before it (2.0000)"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string t = Route_Control_File(Route_Fixture("crystal"), *c.kind, true);
        t = Replace_After(t, "!Job Npr",
                          Fmt("%4d%4d   1   0   0   0   0   0   0   0   0%4d   0   0   0%4d   0   0   0", c.kind->job < 0 ? -3 : 3,
                              c.kind->npr, c.res, c.kind->uni));
        const std::string code = "table" + std::to_string(++number);
        t = Insert_After(t, "!Job Npr", 0, code + ".irf\n");
        Write_File(code + ".irf", c.file);
        Write_File(code + ".kvc", t);
        const Run_Result r = Expect_Failed_Run(code, "", c.reason);
        EXPECT_TRUE(Contains(r.console, "Resolution file: " + code + ".irf, line ")) << r.console;
    }
}

TEST(ProfileOptions, ANumericalProfileOutOfOrderIsRefusedAtItsLine) {
    Temp_Folder dir{"option_npr8_order"};
    struct Case {
        std::string table, reason;
        int line;
    };
    const Case cases[] = {
        {"shape\n 4 1\n 50.0\n -1.0 0.1 0\n 0.0 0.9 0\n -0.5 0.5 0\n 1.0 0.1 0\n",
         " => The abscissae of the numerical profile must ascend (", 6},
        {"shape\n 2 2\n 90.0 30.0\n -1.0 0.1 0 0.1 0\n 1.0 0.1 0 0.1 0\n", " => The angles of the numerical profile must ascend (",
         3},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string code = "shape" + std::to_string(++number);
        Write_File(code + ".shp", c.table);
        Write_File(code + ".kvc", Shape_Control_File({8, 0.0, 0.0, 0.0, "", 0.0, 0.0, {}, {}}));
        const Run_Result r = Expect_Failed_Run(code, "", c.reason);
        EXPECT_TRUE(Contains(r.console, code + ".shp, line " + std::to_string(c.line) + ")")) << r.console;
    }
}

// The same rule for the table of intensity corrections (Cor 1), taken
// between its neighbouring angles.
TEST(ProfileOptions, AnIntensityCorrectionTableOutOfOrderIsRefusedAtItsLine) {
    Temp_Folder dir{"option_cor_order"};
    std::string t = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    t = Replace_After(t, "!Job Npr", "   3   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0");
    Write_File("cor_order.kvc", t);
    Write_File("cor_order.cor", "2theta and factor\n  5.0 0.8\n 60.0 1.1\n 40.0 1.2\n 125.0 0.9\n");
    const Run_Result r = Expect_Failed_Run("cor_order", "", " => The angles of the intensity-correction file must ascend (");
    EXPECT_TRUE(Contains(r.console, "cor_order.cor, line 4)")) << r.console;
}

// The dimension file beside a job: a dimension below 1 (it killed the run in
// the data reader) or a repeated line ends the run at its line of korvel.dim.
TEST(ProfileOptions, ADimensionFileTheRunCannotUseIsRefusedAtItsLine) {
    Temp_Folder dir{"option_dimension_file"};
    Write_File("dims.kvc", Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true));
    struct Case { const char* file; const char* reason; };
    for (const Case& c : {Case{"MaxPOINT = -1 !\nMaxREFLX = 20000 !\nMaxPARAM = 500 !\nMaxOVERL = 2024 !\n",
                               " => MaxPOINT = -1 in korvel.dim: a dimension must be at least 1 (./korvel.dim, line 1)"},
                          Case{"MaxPOINT = 70000 !\nMaxPOINT = 70000 !\nMaxREFLX = 20000 !\nMaxPARAM = 500 !\n",
                               " => korvel.dim gives MaxPOINT on the line of MaxREFLX"}}) {
        SCOPED_TRACE(c.file);
        Write_File("korvel.dim", c.file);
        Expect_Failed_Run("dims", "", c.reason);
    }
    std::filesystem::remove("korvel.dim");
}

// A factor of the table multiplies the computed intensities: 0 or below, or
// one of millions, is no correction, refused at its line of the .cor
// (4294967296 made the cycles end abnormally without naming the file, 1E20
// ended on a chi2 that is not a number).
TEST(ProfileOptions, AnIntensityCorrectionNoInstrumentGivesIsRefusedAtItsLine) {
    Temp_Folder dir{"option_cor_factor"};
    std::string t = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true);
    t = Replace_After(t, "!Job Npr", "   3   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   1   0   0");
    Write_File("cor_factor.kvc", t);
    for (const char* factor : {"0", "-0", "-1", "4294967296", "1E20"}) {
        SCOPED_TRACE(factor);
        Write_File("cor_factor.cor", std::string("2theta and factor\n  5.0 0.8\n 60.0 ") + factor + "\n 125.0 0.9\n");
        const Run_Result r = Expect_Failed_Run("cor_factor", "", " of the intensity-correction file is no correction: it must be above 0 and at most 1000000 (");
        EXPECT_TRUE(Contains(r.console, "cor_factor.cor, line 3)")) << r.console;
    }
}

}  // namespace
}  // namespace Korvel
