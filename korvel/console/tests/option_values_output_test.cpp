// Output and radiation options of the control file through kv2k's own road:
// the MnF2 phase of the route fixtures calculated at constant wavelength,
// run once per value, and what the value writes or changes compared with
// values worked here independently of the program: structure factors by a
// direct sum over the eight atoms of the cell (neutron lengths of Sears
// 1992, form-factor coefficients given in the control file), d and 2theta
// from the cell and Bragg's law, multiplicities from the 4/mmm images.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/examples.hpp"
#include "console/tests/routes_job.hpp"
#include "state/entry_points.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

using namespace Testing;

constexpr double Pi = 3.14159265358979323846;
constexpr double Lambda = 1.5;
const double Cell_A = 4.873, Cell_C = 3.310;
constexpr double Background = 100.0;   // the flat background of the route jobs

// One reflection as the output step sees it.
struct Refl_Row {
    int h = 0, k = 0, l = 0, mult = 0;
    double H = 0, HL = 0, x0 = 0, L = 0, d = 0, FF = 0, corr = 0;
};
using Hkl_Key = std::array<int, 3>;
using Refl_Rows = std::map<Hkl_Key, Refl_Row>;

struct Output_Run {
    Route_Run run;
    Refl_Rows rows;
    std::vector<Refl_Row> order;   // in the table's order
    // The reflections the files list: those up to the end of the range.
    std::size_t In_Range(double high = Constant_Wavelength.hi) const {
        return std::size_t(std::count_if(order.begin(), order.end(), [high](const Refl_Row& r) { return r.x0 <= high; }));
    }
};

// kv2k on code.kvc holding `text` (and `data` when given).
Output_Run Run_Output(const std::string& code, const std::string& text, const std::string& data = "",
                      int expect_exit = 0) {
    std::ofstream(code + ".kvc") << text;
    Output_Run out;
    out.run = Run_Route(code, data, [&out](Job_State& j) {
        auto exput = j.entry_points.EXPUT;
        j.entry_points.EXPUT = [&out, exput](Job_State& s, int nphases) {
            int nref = 0;
            for (int q = 1; q <= NPHT; ++q) nref += s.data.NREF(q, 1);
            const auto& refl = s.work.refl;
            for (int i = 1; i <= std::min(nref, s.dims.MaxREFLX); ++i) {
                const std::size_t r = std::size_t(i - 1);
                const Decoded_Reflection d = Decode_Reflection(refl.IREFS(r, 0));
                const Refl_Row row{d.h, d.k, d.l, refl.MLT(r, 0), refl.REFS(r, 0, 0), refl.HALFL(r, 0),
                                   refl.REFS(r, 1, 0), refl.REFS(r, 2, 0), refl.REFS(r, 3, 0), refl.FF(r, 0),
                                   refl.CORR(r, 0)};
                out.rows[{d.h, d.k, d.l}] = row;
                out.order.push_back(row);
            }
            exput(s, nphases);
        };
    });
    EXPECT_EQ(out.run.exit, expect_exit) << out.run.console;
    return out;
}

constexpr const char* Job_Line = "!Job Npr";
constexpr const char* Output_Line = "!Ipr Ppl";
enum Output_Field { Prf = 9, Hkl = 13, Fou = 14 };

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// ---- the independent side ---------------------------------------------------

double D_Spacing(int h, int k, int l) {
    return 1.0 / std::sqrt(double(h * h + k * k) / (Cell_A * Cell_A) + double(l * l) / (Cell_C * Cell_C));
}
double Two_Theta(double d) { return 2.0 * std::asin(Lambda / (2.0 * d)) * 180.0 / Pi; }

// The atoms of the MnF2 cell (P 42/m n m, Mn on 2a, F on 4f with x 0.305).
struct Site {
    int species;   // 0 Mn, 1 F
    double x, y, z, B;
};
std::vector<Site> MnF2_Cell() {
    const double x = 0.305;
    return {{0, 0, 0, 0, 0.60},         {0, 0.5, 0.5, 0.5, 0.60},         {1, x, x, 0, 0.75},
            {1, -x, -x, 0, 0.75},       {1, 0.5 - x, 0.5 + x, 0.5, 0.75}, {1, 0.5 + x, 0.5 - x, 0.5, 0.75}};
}

// F(h) = sum_j f_j(s^2) exp(-B_j s^2) exp(2 pi i h.r_j), s = 1/(2d).
using Scattering = std::function<std::complex<double>(int species, double s2)>;
std::complex<double> Structure_Factor(int h, int k, int l, const Scattering& f) {
    const double d = D_Spacing(h, k, l), s2 = 0.25 / (d * d);
    std::complex<double> F = 0.0;
    for (const Site& a : MnF2_Cell())
        F += f(a.species, s2) * std::exp(-a.B * s2) * std::polar(1.0, 2.0 * Pi * (h * a.x + k * a.y + l * a.z));
    return F;
}
// Neutron scattering lengths in 1e-12 cm (Sears 1992): Mn -0.373, F 0.5654.
const Scattering Neutrons = [](int species, double) { return std::complex<double>(species == 0 ? -0.373 : 0.5654); };

// The Lorentz factor of a neutron powder pattern at 2theta in degrees.
double Lorentz(double two_theta) {
    const double th = two_theta * Pi / 360.0;
    return 1.0 / (2.0 * std::sin(th) * std::sin(th) * std::cos(th));
}

// ---- the written files --------------------------------------------------------

std::vector<std::string> File_Lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}
std::vector<double> Numbers(const std::string& line) {
    std::string t = line;
    for (char& c : t)
        if (c == '(' || c == ')' || c == '\t') c = ' ';
    std::istringstream in(t);
    std::vector<double> v;
    for (std::string w; in >> w;) {
        char* end = nullptr;
        const double x = std::strtod(w.c_str(), &end);
        if (end == w.c_str() || *end != '\0') return {};   // a text line
        v.push_back(x);
    }
    return v;
}
// The lines of numbers only, from line `from` (0-based) on.
std::vector<std::vector<double>> Number_Lines(const std::vector<std::string>& lines, std::size_t from = 0) {
    std::vector<std::vector<double>> out;
    for (std::size_t i = from; i < lines.size(); ++i)
        if (auto v = Numbers(lines[i]); !v.empty()) out.push_back(v);
    return out;
}

// A printed value against the expected one: half a unit of its last
// decimal and the single precision of the program.
void Expect_Printed(double printed, double want, int decimals, const char* what) {
    EXPECT_NEAR(printed, want, 0.5001 * std::pow(10.0, -decimals) + 2.0e-5 * std::fabs(want)) << what;
}

std::string Simulation() { return Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, true); }

// ---- reflection file ----------------------------------------------------------

TEST(OptionValuesOutput, ReflectionFileLayoutsHoldTheirColumns) {
    Temp_Folder dir{"option_hkl"};
    const std::string base = Simulation();
    // The values of the reflection as the test works them out.
    struct Expected {
        const Refl_Row& row;
        int mult;
        double d, tt, F2, A, Fs, Icalc;
    };
    using Check = std::function<void(const std::vector<double>&, const Expected&)>;
    struct Case {
        int hkl;
        std::vector<std::string> heads;   // the lines before the first reflection, as they start
        std::size_t fields;
        Check check;
    };
    const std::string pattern_line = " Pattern#  1 Phase No.:  1 MnF2 nuclear";
    const std::string cell_line = "!  SPGR: P 42/m n m;  CELL:      4.87300     4.87300     3.31000    90.00000";
    const Case cases[] = {
        {1, {pattern_line, cell_line, "   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )"}, 9,
         [](const std::vector<double>& f, const Expected& e) {
             EXPECT_EQ(int(f[3]), e.mult);
             Expect_Printed(f[4], e.Icalc, 2, "Icalc");
             Expect_Printed(f[5], e.Fs, 4, "|F|");
             Expect_Printed(f[6], e.tt, 4, "2theta");
             Expect_Printed(f[7], e.d, 6, "d");
             Expect_Printed(f[8], 2.0 * Pi / e.d, 6, "Q");
         }},
        {2, {pattern_line, cell_line, "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2"}, 9,
         [](const std::vector<double>& f, const Expected& e) {
             EXPECT_EQ(int(f[3]), e.mult);
             Expect_Printed(f[4], 0.5 / e.d, 5, "sin(theta)/lambda");
             Expect_Printed(f[5], e.tt, 4, "2theta");
             Expect_Printed(f[6], e.row.H, 5, "FWHM");
             Expect_Printed(f[7], e.F2, 3, "F2");
             Expect_Printed(f[8], 0.0, 3, "sigma(F2) of a calculation");
         }},
        {-2, {">  h   k   l          Fwhm         F2 "}, 5,
         [](const std::vector<double>& f, const Expected& e) {
             Expect_Printed(f[3], e.row.H, 6, "FWHM");
             Expect_Printed(f[4], e.F2, 4, "F2");
         }},
        {3, {pattern_line, cell_line, "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code"}, 9,
         [](const std::vector<double>& f, const Expected& e) {
             EXPECT_EQ(int(f[3]), e.mult);
             Expect_Printed(f[4], e.A, 4, "A");   // a centrosymmetric phase: B = 0
             Expect_Printed(f[5], 0.0, 4, "B");
             Expect_Printed(f[6], e.tt, 4, "2theta");
             Expect_Printed(f[7], e.Icalc, 4, "Icalc");
         }},
        {-3, {pattern_line, cell_line, "   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code"}, 9,
         [](const std::vector<double>& f, const Expected& e) { Expect_Printed(f[4], e.A, 4, "A"); }},
        // Integrated intensities that kv2k reads back by the format line.
        {4, {pattern_line, cell_line, "(3i4,2f14.4,i4,3f8.4)", "  1.5000   0   0"}, 6,
         [](const std::vector<double>& f, const Expected& e) {
             Expect_Printed(f[3], e.F2, 4, "F2");
             EXPECT_EQ(f[5], 1.0);
         }},
        {5, {pattern_line, cell_line, "   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2    ATZ:"},
         9,
         [](const std::vector<double>& f, const Expected& e) {
             EXPECT_EQ(int(f[3]), e.mult);
             Expect_Printed(f[4], e.Fs, 5, "|F|");
             Expect_Printed(f[5], e.tt, 4, "2theta");
             Expect_Printed(f[6], e.d, 6, "d");
             Expect_Printed(f[7], 2.0 * Pi / e.d, 6, "Q");
             Expect_Printed(f[8], e.F2, 5, "F2");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Hkl " + std::to_string(c.hkl));
        const std::string code = "hkl" + std::to_string(c.hkl + 10);
        const Output_Run r = Run_Output(code, With_Field(base, Output_Line, Hkl, c.hkl));
        ASSERT_GT(r.rows.size(), 20u);
        const std::vector<std::string> lines = File_Lines(code + ".hkl");
        ASSERT_GT(lines.size(), c.heads.size());
        for (std::size_t i = 0; i < c.heads.size(); ++i) EXPECT_EQ(lines[i].substr(0, c.heads[i].size()), c.heads[i]);
        if (c.hkl == 5) {   // the mass of the cell's two MnF2 follows the header
            EXPECT_NEAR(std::stod(lines[2].substr(lines[2].find("ATZ:") + 4)), 2 * (54.93805 + 2 * 18.998404), 1.0e-3);
        }
        std::size_t listed = 0;
        for (std::size_t i = c.heads.size(); i < lines.size(); ++i) {
            const std::vector<double> f = Numbers(lines[i]);
            if (f.empty()) continue;   // the blank line closing the phase
            ASSERT_EQ(f.size(), c.fields) << lines[i];
            const int h = int(f[0]), k = int(f[1]), l = int(f[2]);
            SCOPED_TRACE(lines[i]);
            const auto row = r.rows.find({h, k, l});
            ASSERT_NE(row, r.rows.end());
            const std::complex<double> F = Structure_Factor(h, k, l, Neutrons);
            const double d = D_Spacing(h, k, l), tt = Two_Theta(d);
            const int mult = Tetragonal_Multiplicity(h, k, l);
            c.check(f, {row->second, mult, d, tt, std::norm(F), F.real(), std::abs(F), mult * Lorentz(tt) * std::norm(F)});
            ++listed;
        }
        EXPECT_EQ(listed, r.In_Range());
    }
    // Without the listing of the integrated intensities (Ioc 0) the file
    // is as complete.
    {
        const Output_Run r = Run_Output("hkl_no_ioc", With_Field(With_Field(base, Output_Line, Hkl, 2), Output_Line, 2, 0));
        EXPECT_EQ(Number_Lines(File_Lines("hkl_no_ioc.hkl"), 3).size(), r.In_Range());
        EXPECT_EQ(Read_File("hkl_no_ioc.hkl"), Read_File("hkl12.hkl"));
    }
    // No reflection file for 10, as for 0; an earlier one stays as it was.
    for (int hkl : {0, 10}) {
        const std::string code = "nohkl" + std::to_string(hkl);
        Write_File(code + ".hkl", "a user's reflections\n");
        Run_Output(code, With_Field(base, Output_Line, Hkl, hkl));
        EXPECT_EQ(Read_File(code + ".hkl"), "a user's reflections\n") << hkl;
    }
}

TEST(OptionValuesOutput, ReflectionFileOfObservedDataListsTheSharedIntensities) {
    Temp_Folder dir{"option_hkl_obs"};
    // The calculated pattern as the data of a refinement of nothing: every
    // reflection's share of the observed counts is its calculated intensity.
    const Output_Run sim = Run_Output("sim", Simulation());
    std::ofstream("obs.dat") << Route_Data_File(Constant_Wavelength, sim.run.ycalc);
    std::string text = Route_Control_File(Route_Fixture("crystal"), Constant_Wavelength, false);
    const Output_Run r = Run_Output("obs", With_Field(text, Output_Line, Hkl, 1), "obs.dat");
    const std::vector<std::string> lines = File_Lines("obs.hkl");
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[2], " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic");
    std::size_t listed = 0;
    for (const auto& f : Number_Lines(lines, 3)) {
        ASSERT_EQ(f.size(), 11u);
        const int h = int(f[1]), k = int(f[2]), l = int(f[3]);
        SCOPED_TRACE(Fmt("%d %d %d", h, k, l));
        const auto row = r.rows.find({h, k, l});
        ASSERT_NE(row, r.rows.end());
        EXPECT_EQ(int(f[0]), 1);
        EXPECT_EQ(int(f[4]), Tetragonal_Multiplicity(h, k, l));
        const double d = D_Spacing(h, k, l), tt = Two_Theta(d);
        Expect_Printed(f[5], d, 6, "d");
        Expect_Printed(f[6], tt, 3, "2theta");
        Expect_Printed(f[7], row->second.H, 6, "FWHM");
        // The integral of the peak over its window is close to 1.
        const double icalc = Tetragonal_Multiplicity(h, k, l) * Lorentz(tt) * std::norm(Structure_Factor(h, k, l, Neutrons));
        EXPECT_NEAR(f[9], icalc, 0.03 * icalc + 0.1);
        EXPECT_NEAR(f[8], f[9], 0.002 * f[9] + 0.1);
        Expect_Printed(f[10], f[8] - f[9], 1, "Iobs - Icalc");
        ++listed;
    }
    EXPECT_EQ(listed, r.In_Range());
}

// ---- Fourier file ---------------------------------------------------------------

TEST(OptionValuesOutput, FourierFileLayoutsHoldTheStructureFactorsOfTheirColumns) {
    Temp_Folder dir{"option_fou"};
    const std::string base = Simulation();
    // |F|, its phase (0 or pi: the phase is centrosymmetric) and A.
    struct Expected {
        double F, phi, A, s;
    };
    using Check = std::function<void(const std::vector<double>&, const Expected&)>;
    struct Case {
        int fou;
        bool head;                      // the phase line first
        std::size_t fields;             // 0: no reflection lines
        std::vector<std::string> also;  // the inputs of outside programs beside it
        Check check;
    };
    const auto phase = [](double printed, double want, double per_radian) {
        // pi and -pi are one phase.
        const double diff = std::remainder(printed / per_radian - want, 2.0 * Pi);
        EXPECT_NEAR(diff, 0.0, 2.0e-4 * 57.3 / per_radian) << "phase " << printed;
    };
    const Case cases[] = {
        // A calculation's observed moduli are its calculated ones, exactly.
        {1, true, 7, {}, [&](const std::vector<double>& f, const Expected& e) {
             Expect_Printed(f[3], e.F, 4, "Fcalc");
             phase(f[4], e.phi, 1.0);
             Expect_Printed(f[5], e.F, 4, "Fobs");
             Expect_Printed(f[6], 0.0, 4, "sigma(Fobs)");
         }},
        {-1, true, 7, {}, [&](const std::vector<double>& f, const Expected& e) {
             Expect_Printed(f[3], e.F, 4, "Fc");
             phase(f[4], e.phi, 1.0);
             Expect_Printed(f[5], e.F, 4, "F'");
         }},
        // SHELX reflections and their instruction file: no phase line (SHELX
        // would read it as a reflection), the list ended by 0 0 0.
        {2, false, 5, {".ins"}, [](const std::vector<double>& f, const Expected& e) {
             Expect_Printed(f[3], e.F, 2, "Fobs");
             Expect_Printed(f[4], 0.0, 2, "sigma");
         }},
        {-2, false, 5, {".ins"}, [](const std::vector<double>& f, const Expected& e) { Expect_Printed(f[3], e.F, 2, "F'"); }},
        {3, true, 7, {".inp"}, [](const std::vector<double>& f, const Expected& e) {
             Expect_Printed(f[3], e.A, 4, "A'");
             Expect_Printed(f[4], 0.0, 4, "B'");
             Expect_Printed(f[5], e.F, 4, "F'");
             Expect_Printed(f[6], e.s, 5, "sin(theta)/lambda");
         }},
        {-3, true, 7, {".inp"}, [](const std::vector<double>& f, const Expected& e) { Expect_Printed(f[3], e.A, 4, "A'"); }},
        {4, true, 6, {".inp"}, [&](const std::vector<double>& f, const Expected& e) {
             Expect_Printed(f[3], e.F, 4, "F'");
             Expect_Printed(f[4], e.F, 4, "Fc");
             phase(f[5], e.phi, 180.0 / Pi);
         }},
        {-4, true, 6, {".inp"}, [&](const std::vector<double>& f, const Expected& e) { phase(f[5], e.phi, 180.0 / Pi); }},
        {-6, true, 6, {".inp"}, [&](const std::vector<double>& f, const Expected& e) { phase(f[5], e.phi, 180.0 / Pi); }},
        // F' cos(phi), F' sin(phi): A and B again, for the maximum-entropy data.
        {6, true, 6, {".inp", "_dys_01.mem"}, [](const std::vector<double>& f, const Expected& e) {
             Expect_Printed(f[3], e.A, 4, "F' cos(phi)");
             Expect_Printed(f[4], 0.0, 4, "F' sin(phi)");
         }},
        {5, true, 0, {".inp"}, {}},
        // Superflip: no phase line.
        {7, false, 5, {".spf"}, [](const std::vector<double>& f, const Expected& e) { Expect_Printed(f[3], e.F, 2, "Fobs"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Fou " + std::to_string(c.fou));
        const std::string code = "fou" + std::to_string(c.fou + 10);
        const Output_Run r = Run_Output(code, With_Field(base, Output_Line, Fou, c.fou));
        ASSERT_GT(r.rows.size(), 20u);
        for (const std::string& ext : c.also) EXPECT_TRUE(std::filesystem::exists(code + ext)) << ext;
        std::vector<std::string> lines = File_Lines(code + ".fou");
        ASSERT_FALSE(lines.empty());
        if (std::abs(c.fou) == 2) {
            EXPECT_EQ(lines.back(), "   0   0   0    0.00    0.00");
            lines.pop_back();
        }
        EXPECT_EQ(lines[0].rfind(" Phase No.:   1 MnF2 nuclear", 0) == 0, c.head) << lines[0];
        const auto listed = Number_Lines(lines, c.head ? 1 : 0);
        EXPECT_EQ(listed.size(), c.fields == 0 ? 0u : r.In_Range());
        for (const auto& f : listed) {
            ASSERT_EQ(f.size(), c.fields);
            const int h = int(f[0]), k = int(f[1]), l = int(f[2]);
            SCOPED_TRACE(Fmt("%d %d %d", h, k, l));
            ASSERT_EQ(r.rows.count({h, k, l}), 1u);
            const std::complex<double> F = Structure_Factor(h, k, l, Neutrons);
            c.check(f, {std::abs(F), std::arg(F), F.real(), 0.5 / D_Spacing(h, k, l)});
        }
    }
}

// ---- profile files --------------------------------------------------------------

TEST(OptionValuesOutput, ProfileFileFormatsHoldTheCalculatedProfileAndTheReflections) {
    Temp_Folder dir{"option_prf"};
    const std::string base = Simulation();
    // What a format holds: the calculated profile (background included) at
    // every point, and the reflection positions in table order.
    struct Held {
        std::vector<double> x, ycalc, positions;
    };
    using Reader = std::function<Held(const std::string& code)>;
    // Columns of the point lines and of the reflection lines (they differ
    // in their count of numbers) of a layout with one line per item.
    const auto By_Lines = [](const std::string& file, std::size_t from, std::size_t point_fields, int yc_column,
                             std::size_t refl_fields) {
        Held held;
        for (const auto& v : Number_Lines(File_Lines(file), from)) {
            if (v.size() == point_fields) {
                held.x.push_back(v[0]);
                held.ycalc.push_back(v[std::size_t(yc_column)]);
            } else if (v.size() == refl_fields) {
                held.positions.push_back(v[0]);
            }
        }
        return held;
    };
    struct Case {
        int prf;
        std::vector<std::string> files;   // written; the others not
        Reader read;
        double unit = 0.01;               // of the intensities written
    };
    const Case cases[] = {
        // Blocks of numbers after seven header lines: Y, YC, codes, positions.
        {1, {".prf"}, [](const std::string& code) {
             const std::vector<std::string> lines = File_Lines(code + ".prf");
             EXPECT_EQ(lines.at(1).substr(0, 13), "3111   1.0000");
             std::vector<double> all;
             for (const auto& v : Number_Lines(lines, 5)) all.insert(all.end(), v.begin(), v.end());
             const std::size_t n = 2201, nr = 49;
             EXPECT_GE(all.size(), 2 * n + 2 * nr);
             Held held;
             for (std::size_t i = 0; i < n; ++i) held.x.push_back(10.0 + 0.05 * double(i));
             held.ycalc.assign(all.begin() + std::ptrdiff_t(n), all.begin() + std::ptrdiff_t(2 * n));
             held.positions.assign(all.begin() + std::ptrdiff_t(2 * n + nr), all.begin() + std::ptrdiff_t(2 * n + 2 * nr));
             return held;
         }},
        // IGOR waves: the profile of a calculation, then a wave of ticks per phase.
        {2, {".prf"}, [&](const std::string& code) {
             const std::vector<std::string> lines = File_Lines(code + ".prf");
             EXPECT_EQ(lines.at(1), "WAVES     TwoTheta,       Icalc");
             Held held;
             bool ticks = false;
             for (const std::string& l : lines) {
                 if (l.rfind("WAVES     Phase1", 0) == 0) ticks = true;
                 const std::vector<double> v = Numbers(l);
                 if (v.size() != 2) continue;
                 if (ticks) held.positions.push_back(v[0]);
                 else held.x.push_back(v[0]), held.ycalc.push_back(v[1]);
             }
             return held;
         }},
        {3, {".prf"}, [&](const std::string& code) { return By_Lines(code + ".prf", 4, 5, 2, 7); }},
        // One line holds a point and a reflection while both last.
        {-3, {".prf"}, [&](const std::string& code) {
             Held held;
             for (const auto& v : Number_Lines(File_Lines(code + ".prf"), 4)) {
                 held.x.push_back(v[0]);
                 held.ycalc.push_back(v[2]);
                 if (v.size() == 12) held.positions.push_back(v[5]);
             }
             return held;
         }},
        {4, {".pl1", ".pl2"}, [&](const std::string& code) {
             Held held = By_Lines(code + ".pl1", 0, 4, 2, 0);
             held.positions = By_Lines(code + ".pl2", 0, 3, 0, 0).x;
             return held;
         }},
        // Intensities truncated to integers.
        {5, {".pl1", ".pl2"}, [&](const std::string& code) {
             Held held = By_Lines(code + ".pl1", 0, 5, 2, 0);
             held.positions = By_Lines(code + ".pl2", 0, 6, 0, 0).x;
             for (double& y : held.ycalc) y += 0.5;
             return held;
         }, 0.5},
        {6, {".pl1", ".pl2"}, [&](const std::string& code) {
             Held held = By_Lines(code + ".pl1", 0, 5, 2, 0);
             held.positions = By_Lines(code + ".pl2", 0, 6, 0, 0).x;
             return held;
         }},
        // Grace: the sets observed, calculated, difference, ticks.
        {7, {".agr"}, [](const std::string& code) {
             Held held;
             int set = -1;
             for (const std::string& l : File_Lines(code + ".agr")) {
                 if (l.rfind("@target G0.S", 0) == 0) set = std::stoi(l.substr(12));
                 const std::vector<double> v = Numbers(l);
                 if (v.size() != 2) continue;
                 if (set == 1) held.x.push_back(v[0]), held.ycalc.push_back(v[1]);
                 if (set == 3) held.positions.push_back(v[0]);
             }
             return held;
         }},
        {0, {}, {}},
    };
    const std::vector<std::string> all{".prf", ".pl1", ".pl2", ".agr"};
    for (const Case& c : cases) {
        SCOPED_TRACE("Prf " + std::to_string(c.prf));
        const std::string code = "prf" + std::to_string(c.prf + 10);
        const Output_Run r = Run_Output(code, With_Field(base, Output_Line, Prf, c.prf));
        ASSERT_EQ(r.run.ycalc.size(), 2201u);
        for (const std::string& ext : all)
            EXPECT_EQ(std::filesystem::exists(code + ext),
                      std::find(c.files.begin(), c.files.end(), ext) != c.files.end())
                << ext;
        if (!c.read) continue;
        const Held held = c.read(code);
        ASSERT_EQ(held.x.size(), r.run.ycalc.size());
        for (std::size_t i = 0; i < held.x.size(); ++i) {
            EXPECT_NEAR(held.x[i], 10.0 + 0.05 * double(i), 1.0e-3) << i;
            const double want = double(r.run.ycalc[i]) + Background;
            EXPECT_NEAR(held.ycalc[i], want, c.unit + 1.0e-5 * want) << "point " << i;
        }
        ASSERT_EQ(held.positions.size(), r.order.size());
        for (std::size_t j = 0; j < r.order.size(); ++j) {
            const Refl_Row& row = r.order[j];
            EXPECT_NEAR(held.positions[j], Two_Theta(D_Spacing(row.h, row.k, row.l)), 2.0e-3)
                << row.h << ' ' << row.k << ' ' << row.l;
        }
        if (c.prf != 3) continue;
        // The tab layout's difference sits a quarter of the largest count
        // below zero, the background a quarter of its least below itself.
        const double ymax = *std::max_element(r.run.ycalc.begin(), r.run.ycalc.end()) + Background;
        for (const auto& v : Number_Lines(File_Lines(code + ".prf"), 4)) {
            if (v.size() != 5) continue;
            EXPECT_NEAR(v[3], v[1] - v[2] - ymax / 4.0, 2.0e-3) << v[0];
            EXPECT_NEAR(v[4], Background - Background / 4.0, 1.0e-3) << v[0];
        }
    }
}

TEST(OptionValuesOutput, TimeOfFlightProfileFilesTakeTheTabLayout) {
    Temp_Folder dir{"option_prf_tof"};
    const std::string sim = Route_Control_File(Route_Fixture("crystal"), Time_Of_Flight, true);
    const Output_Run first = Run_Output("tof_data", sim);
    std::ofstream("tof.dat") << Route_Data_File(Time_Of_Flight, first.run.ycalc);
    const std::string refine = Route_Control_File(Route_Fixture("crystal"), Time_Of_Flight, false);
    struct Case {
        const char* what;
        bool calculation;
        int prf;
        const char* file;        // written
        const char* first_line;  // its line of column titles, or its first line
    };
    const Case cases[] = {
        // A calculated time-of-flight pattern always gets the tab layout.
        {"calculation, none asked", true, 0, ".prf", " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK"},
        {"calculation, IGOR asked", true, 2, ".prf", " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK"},
        // A refinement's fixed-column request becomes the tab layout.
        {"refinement, fixed columns asked", false, 1, ".prf", " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK"},
        {"refinement, IGOR", false, 2, ".prf", "WAVES     TOF,       Iobs,   Icalc,  Diff"},
        {"refinement, plot pair", false, 6, ".pl1", nullptr},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string code = "tof" + std::to_string(++number);
        const std::string text = With_Field(c.calculation ? sim : refine, Output_Line, Prf, c.prf);
        const Output_Run r = Run_Output(code, text, c.calculation ? "" : "tof.dat");
        ASSERT_TRUE(std::filesystem::exists(code + c.file));
        const std::vector<std::string> lines = File_Lines(code + c.file);
        if (c.first_line) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.first_line), lines.end()) << lines.at(0);
        }
        if (std::string(c.first_line ? c.first_line : "").rfind(" T.O.F.", 0) != 0) continue;
        // Positions of the reflections: TOF = Dtt1 d with Dtt1 10000 and no zero.
        std::vector<double> positions;
        for (const auto& v : Number_Lines(lines, 4))
            if (v.size() == 7) positions.push_back(v[0]);
        ASSERT_EQ(positions.size(), r.order.size());
        for (std::size_t j = 0; j < positions.size(); ++j) {
            const Refl_Row& row = r.order[j];
            EXPECT_NEAR(positions[j], 10000.0 * D_Spacing(row.h, row.k, row.l), 2.0e-3 + 3.0e-7 * positions[j])
                << row.h << row.k << row.l;   // single precision
        }
        // The rewritten control file keeps the layout written.
        const std::string kvc = Read_File(code + ".kvc");
        const std::size_t flags = kvc.find('\n', kvc.find(Output_Line)) + 1;
        std::istringstream in(kvc.substr(flags, kvc.find('\n', flags) - flags));
        std::vector<int> values{std::istream_iterator<int>(in), {}};
        ASSERT_GT(values.size(), std::size_t(Prf));
        EXPECT_EQ(values[Prf], 3);
    }
}

TEST(OptionValuesOutput, EachPatternWritesTheFilesOfItsOwnValues) {
    Temp_Folder dir{"option_two_patterns"};
    // The bundled X-ray and neutron job, one cycle, each pattern with its
    // own Prf, Hkl and Fou.
    for (const char* f : {"corundum_xray.dat", "corundum_neutron.dat"})
        std::filesystem::copy_file(Examples() / f, f);
    std::string text = Read_File((Examples() / "corundum_both.kvc").string());
    text = Replaced(text, "   0   0   1   0   0   0   3  10   0   0   0  !-> Patt#: 1",
                    "   0   0   1   0   0   0   1  10   5   0   0  !-> Patt#: 1");
    text = Replaced(text, "   0   0   1   0   0   0   3  10   0   0   0  !-> Patt#: 2",
                    "   0   0   1   0   0   0   4  10   2  -1   0  !-> Patt#: 2");
    text = Replaced(text, " 15  0.10  1.00", "  1  0.10  1.00");
    std::ofstream("both.kvc") << text;
    // F^2 of each pattern's reflections at the output step.
    std::array<std::map<Hkl_Key, double>, 2> F2;
    const Route_Run r = Run_Route("both", "", [&F2](Job_State& j) {
        auto exput = j.entry_points.EXPUT;
        j.entry_points.EXPUT = [&F2, exput](Job_State& s, int nphases) {
            for (int n = 1; n <= 2; ++n) {
                int nref = 0;
                for (int q = 1; q <= NPHT; ++q) nref += s.data.NREF(q, n);
                for (int i = 1; i <= std::min(nref, s.dims.MaxREFLX); ++i) {
                    const Decoded_Reflection d = Decode_Reflection(s.work.refl.IREFS(std::size_t(i - 1), std::size_t(n - 1)));
                    F2[std::size_t(n - 1)][{d.h, d.k, d.l}] = s.work.refl.FF(std::size_t(i - 1), std::size_t(n - 1));
                }
            }
            exput(s, nphases);
        };
    });
    ASSERT_EQ(r.exit, 0) << r.console;
    // Profile files by pattern: the plot pair for 2; for 1 the fixed
    // columns asked need a constant step, which x, y, sigma data do not
    // have: the combined tab layout instead.
    const std::vector<std::string> prf = File_Lines("both_1.prf");
    EXPECT_NE(std::find(prf.begin(), prf.end(), " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK"), prf.end());
    EXPECT_TRUE(std::filesystem::exists("both_2.pl1"));
    EXPECT_TRUE(std::filesystem::exists("both_2.pl2"));
    for (const char* f : {"both_2.prf", "both_1.pl1", "both.prf", "both.pl1"}) EXPECT_FALSE(std::filesystem::exists(f)) << f;
    // One reflection file, named after the first pattern that asks for it:
    // pattern 1 in layout 5 (X-ray F^2), then pattern 2 in layout 2
    // (neutron F^2).
    EXPECT_FALSE(std::filesystem::exists("both.hkl"));
    const std::vector<std::string> hkl = File_Lines("both_1.hkl");
    std::size_t second = 0;
    for (std::size_t i = 0; i < hkl.size(); ++i)
        if (hkl[i].rfind(" Pattern#  2", 0) == 0) second = i;
    ASSERT_GT(second, 3u);
    ASSERT_EQ(hkl[0].rfind(" Pattern#  1", 0), 0u);
    EXPECT_EQ(hkl[2].rfind("   h   k   l  Mult     S.Factor", 0), 0u);
    EXPECT_EQ(hkl[second + 2], "   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2");
    const auto Check_Block = [&](std::size_t from, std::size_t to, std::size_t fields, std::size_t f2_column, int n) {
        std::size_t listed = 0;
        for (std::size_t i = from; i < to; ++i) {
            const std::vector<double> f = Numbers(hkl[i]);
            if (f.empty()) continue;
            ASSERT_EQ(f.size(), fields) << hkl[i];
            const auto at = F2[std::size_t(n - 1)].find({int(f[0]), int(f[1]), int(f[2])});
            ASSERT_NE(at, F2[std::size_t(n - 1)].end()) << hkl[i];
            EXPECT_NEAR(f[f2_column], at->second, 2.0e-3 + 2.0e-5 * at->second) << "pattern " << n << ": " << hkl[i];
            ++listed;
        }
        EXPECT_GT(listed, 10u) << n;
    };
    Check_Block(3, second, 9, 8, 1);
    Check_Block(second + 3, hkl.size(), 9, 7, 2);
    // X-ray F^2 of corundum are hundreds of times its neutron ones.
    const Hkl_Key strong{1, 0, 4};
    ASSERT_TRUE(F2[0].count(strong) && F2[1].count(strong));
    EXPECT_GT(F2[0].at(strong), 100.0 * F2[1].at(strong));
    // The Fourier file holds pattern 2 only, and is named after it.
    EXPECT_FALSE(std::filesystem::exists("both_1.fou"));
    const std::vector<std::string> fou = File_Lines("both_2.fou");
    ASSERT_FALSE(fou.empty());
    EXPECT_EQ(std::count_if(fou.begin(), fou.end(), [](const std::string& l) { return l.rfind(" Phase No.:", 0) == 0; }), 1);
    for (const auto& f : Number_Lines(fou, 1)) {
        ASSERT_EQ(f.size(), 7u);
        const auto at = F2[1].find({int(f[0]), int(f[1]), int(f[2])});
        ASSERT_NE(at, F2[1].end());
        EXPECT_NEAR(f[3], std::sqrt(at->second), 2.0e-4 + 1.0e-5 * std::sqrt(at->second));
    }
}

// ---- radiation and scattering factors -------------------------------------------

// Form-factor coefficients a1, b1, ..., a4, b4, c.
using Coefficients = std::array<double, 9>;
double Form_Factor(const Coefficients& q, double s2) {
    double f = q[8];
    for (int i = 0; i < 4; ++i) f += q[std::size_t(2 * i)] * std::exp(-q[std::size_t(2 * i + 1)] * s2);
    return f;
}
// International Tables C 6.1.1.4, as cctbx's it1992 table gives them.
const Coefficients IT_Mn{11.2819, 5.34090, 7.35730, 0.343200, 3.01930, 17.8674, 2.24410, 83.7543, 1.08960};
const Coefficients IT_F{3.53920, 10.2825, 2.64120, 4.29440, 1.51700, 0.261500, 1.02430, 26.1476, 0.277600};
// f' and f'' at Cu Kalpha1 (cctbx's Sasaki table), the line kv2k takes for
// a wavelength of 1.5 A.
const std::complex<double> Cu_Mn{-0.5707, 2.8051}, Cu_F{0.0691, 0.0533};

double Mott(double Z, double fx, double s2) { return 0.023934 * (Z - fx) / s2; }

// A table (x = 2000 sin(theta)/lambda, f), linear between its points.
using Table = std::vector<std::array<double, 2>>;
double Interpolated(const Table& t, double x) {
    if (x <= t.front()[0]) return t.front()[1];
    if (x >= t.back()[0]) return t.back()[1];
    std::size_t j = 0;
    while (x >= t[j + 1][0]) ++j;
    return t[j][1] + (x - t[j][0]) * (t[j + 1][1] - t[j][1]) / (t[j + 1][0] - t[j][0]);
}

// The control file's block of additional scattering factors before the
// count of refined parameters, and their number in the job line.
std::string With_Species(std::string text, int nsc, const std::string& block) {
    text = With_Field(text, Job_Line, 5, nsc);
    const std::string count = "       0    !Number of refined parameters\n";
    const std::size_t at = text.find(count);
    EXPECT_NE(at, std::string::npos);
    return text.insert(at, "! Additional scattering factors for Pattern#  1\n" + block + "!\n");
}

TEST(OptionValuesOutput, JobAndScatteringEntriesChooseTheScatteringFactors) {
    Temp_Folder dir{"option_job"};
    const Coefficients user_mn{10.0, 5.0, 8.0, 15.0, 4.0, 0.5, 2.0, 40.0, 1.0};
    const Coefficients user_f{4.0, 10.0, 3.0, 4.0, 1.5, 0.3, 0.5, 26.0, 0.0};
    const auto Line = [](const Coefficients& q) {
        std::string l;
        for (double v : q) l += Fmt(" %9.4f", v);
        return l + "\n";
    };
    const std::string user = "MN    -0.50000    2.80000   0\n" + Line(user_mn) + "F      0.00000    0.00000   0\n" + Line(user_f);
    const Table table_mn{{0, 25.0}, {400, 18.0}, {800, 12.0}, {1200, 8.0}}, table_f{{0, 9.0}, {400, 6.0}, {800, 3.5}, {1200, 2.0}};
    std::string tables = "MN     0.30000    0.00000   0\n";
    for (const auto& p : table_mn) tables += Fmt("%8.3f %12.5f\n", p[0], p[1]);
    tables += "  -100.0\nF      0.00000    0.00000   0\n";
    for (const auto& p : table_f) tables += Fmt("%8.3f %12.5f\n", p[0], p[1]);
    tables += "  -100.0\n";
    const auto Pick = [](int species, auto mn, auto f) { return species == 0 ? mn : f; };
    struct Case {
        const char* what;
        int job;
        bool tof;
        int nsc;
        std::string block;
        Scattering f;
        double tolerance;   // relative, on F^2
    };
    const Case cases[] = {
        {"calculated neutron pattern", 3, false, 0, "", Neutrons, 1e-4},
        {"calculated time-of-flight pattern", -3, true, 0, "", Neutrons, 1e-4},
        {"a user's scattering length", 3, false, 1, "MN    -0.50000    0.00000   0\n",
         [&](int sp, double) { return std::complex<double>(sp == 0 ? -0.5 : 0.5654); }, 1e-4},
        {"calculated X-ray pattern", 2, false, 0, "",
         [&](int sp, double s2) { return Form_Factor(Pick(sp, IT_Mn, IT_F), s2) + Pick(sp, Cu_Mn, Cu_F); }, 3e-3},
        {"a user's X-ray coefficients", 2, false, 2, user,
         [&](int sp, double s2) {
             return Form_Factor(Pick(sp, user_mn, user_f), s2) + (sp == 0 ? std::complex<double>(-0.5, 2.8) : 0.0);
         },
         1e-4},
        {"the table's coefficients for a user's species", 2, false, 2,
         "MN     0.00000    0.00000   2\nF      0.00000    0.00000   2\n",
         [&](int sp, double s2) { return std::complex<double>(Form_Factor(Pick(sp, IT_Mn, IT_F), s2)); }, 1e-4},
        {"a user's X-ray tables", 2, false, -2, tables,
         [&](int sp, double s2) {
             const double x = 2000.0 * std::sqrt(s2);
             return std::complex<double>(sp == 0 ? Interpolated(table_mn, x) + 0.3 : Interpolated(table_f, x));
         },
         1e-4},
        {"calculated electron pattern", -4, false, 0, "",
         [&](int sp, double s2) { return std::complex<double>(Mott(sp == 0 ? 25 : 9, Form_Factor(Pick(sp, IT_Mn, IT_F), s2), s2)); },
         1e-4},
        // The atomic number of a user's species comes from its label.
        {"a user's coefficients for electrons", -4, false, 2, user,
         [&](int sp, double s2) { return std::complex<double>(Mott(sp == 0 ? 25 : 9, Form_Factor(Pick(sp, user_mn, user_f), s2), s2)); },
         1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Data_Kind& kind = c.tof ? Time_Of_Flight : Constant_Wavelength;
        std::string text = With_Field(Route_Control_File(Route_Fixture("crystal"), kind, true), Job_Line, 0, c.job);
        if (c.nsc != 0) text = With_Species(text, c.nsc, c.block);
        const Output_Run r = Run_Output(Fmt("job%d_%d", c.job + 10, int(&c - cases)), text);
        ASSERT_GT(r.rows.size(), 20u);
        for (const auto& [key, row] : r.rows) {
            SCOPED_TRACE(Fmt("%d %d %d", key[0], key[1], key[2]));
            const double want = std::norm(Structure_Factor(key[0], key[1], key[2], c.f));
            EXPECT_NEAR(row.FF, want, c.tolerance * want + 1.0e-5);
        }
    }
    // A species that is the type of no atom changes nothing, and is named
    // with its line.
    const std::string text = With_Species(Simulation(), 2, "MN    -0.50000    0.00000   0\nCO     0.25000    0.00000   0\n");
    const Output_Run r = Run_Output("unused", text);
    for (const auto& [key, row] : r.rows) {
        const double want = std::norm(Structure_Factor(key[0], key[1], key[2], [](int sp, double) {
            return std::complex<double>(sp == 0 ? -0.5 : 0.5654);
        }));
        EXPECT_NEAR(row.FF, want, 1.0e-4 * want + 1.0e-5);
    }
    const int line = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(text.find("CO ")), '\n')) + 1;
    EXPECT_TRUE(Contains(r.run.console, " => W A R N I N G : the scattering-factor species CO of pattern#  1 is the type of "
                                        "no atom: it is not used\n => Control file: unused.kvc, line " +
                                            std::to_string(line)))
        << r.run.console;
    EXPECT_FALSE(Contains(r.run.console, "species MN"));
}

TEST(OptionValuesOutput, NeutronJobsPlaceTheSampleDisplacementOfDebyeScherrerGeometry) {
    Temp_Folder dir{"option_job_geometry"};
    // SyCos 0.1: Bragg-Brentano (X-rays) moves a peak by SyCos cos(theta),
    // Debye-Scherrer (Job 1 and 3) by SyCos cos(2 theta).
    const std::string zero_line = "  0.00000    0.0  0.00000    0.0  0.00000    0.0 1.500000    0.00   0\n";
    const std::string shifted = "  0.00000    0.0  0.10000    0.0  0.00000    0.0 1.500000    0.00   0\n";
    for (const int job : {2, 3}) {
        SCOPED_TRACE("Job " + std::to_string(job));
        const std::string text = Replaced(With_Field(Simulation(), Job_Line, 0, job), zero_line, shifted);
        const std::string code = "geometry" + std::to_string(job);
        const Output_Run r = Run_Output(code, text);
        std::vector<double> positions;
        for (const auto& v : Number_Lines(File_Lines(code + ".prf"), 4))
            if (v.size() == 7) positions.push_back(v[0]);
        ASSERT_EQ(positions.size(), r.order.size());
        for (std::size_t j = 0; j < positions.size(); ++j) {
            const Refl_Row& row = r.order[j];
            const double tt = Two_Theta(D_Spacing(row.h, row.k, row.l)) * Pi / 180.0;
            const double g = job == 3 ? std::cos(tt) : std::cos(0.5 * tt);
            EXPECT_NEAR(positions[j], tt * 180.0 / Pi + 0.1 * g, 2.0e-4) << row.h << ' ' << row.k << ' ' << row.l;
        }
    }
}

TEST(OptionValuesOutput, ObservedPatternsOfEachRadiationKeepItsScatteringFactors) {
    Temp_Folder dir{"option_job_obs"};
    // Each kind of data refined (nothing varied) on its own calculated
    // pattern: F^2 as the calculation has them.
    struct Case {
        int job;
        bool tof;
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{-1, true}, Case{4, false}}) {
        SCOPED_TRACE("Job " + std::to_string(c.job));
        const Data_Kind& kind = c.tof ? Time_Of_Flight : Constant_Wavelength;
        const int calculation = c.job == 0 ? 2 : c.job == 4 ? -4 : c.job < 0 ? -3 : 3;
        const std::string code = "obs" + std::to_string(c.job + 10);
        const Output_Run sim =
            Run_Output(code + "_sim", With_Field(Route_Control_File(Route_Fixture("crystal"), kind, true), Job_Line, 0, calculation));
        std::ofstream(code + ".dat") << Route_Data_File(kind, sim.run.ycalc);
        const std::string text = With_Field(Route_Control_File(Route_Fixture("crystal"), kind, false), Job_Line, 0, c.job);
        const Output_Run r = Run_Output(code, text, code + ".dat");
        ASSERT_EQ(r.rows.size(), sim.rows.size());
        for (const auto& [key, row] : r.rows) EXPECT_NEAR(row.FF, sim.rows.at(key).FF, 1.0e-5 * row.FF + 1.0e-6);
        // The refinement reproduces its data.
        ASSERT_EQ(r.run.ycalc.size(), sim.run.ycalc.size());
        for (std::size_t i = 0; i < r.run.ycalc.size(); i += 7)
            EXPECT_NEAR(r.run.ycalc[i], sim.run.ycalc[i], 1.0e-3 * sim.run.ycalc[i] + 1.0e-3) << i;
    }
}

TEST(OptionValuesOutput, JobOutsideItsKindsAndSpeciesWithoutElementAreRefusedAtTheirLine) {
    Temp_Folder dir{"option_job_bad"};
    // -2 would be X-rays with the time-of-flight sign: no kind of data.
    for (int job : {5, -5, 9, -2}) {
        SCOPED_TRACE("Job " + std::to_string(job));
        const std::string code = "bad" + std::to_string(job + 10);
        std::ofstream(code + ".kvc") << With_Field(Simulation(), Job_Line, 0, job);
        const Run_Result r = Expect_Failed_Run(code, "", "Invalid JOBTYP");
        EXPECT_TRUE(Contains(r.console, "Control file: " + code + ".kvc, line 3 (Job)")) << r.console;
    }
    // Electrons need the atomic number of a user's species: a label that
    // names no element is refused at its line, not scattered with Z = 0.
    const std::string text = With_Species(With_Field(Simulation(), Job_Line, 0, -4), 1,
                                          "XQ     0.00000    0.00000   0\n  1.0 1.0 1.0 1.0 1.0 1.0 1.0 1.0 0.0\n");
    std::ofstream("nobody.kvc") << text;
    const Run_Result r = Expect_Failed_Run("nobody", "", "Some scattering coefficients NOT FOUND");
    const int line = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(text.find("XQ ")), '\n')) + 1;
    EXPECT_TRUE(Contains(r.console, "Control file: nobody.kvc, line " + std::to_string(line))) << r.console;
}

// ---- size models ----------------------------------------------------------------

// A Lorentzian size term W adds W / cos(theta) to the Lorentzian FWHM of a
// reflection; for a size coefficient Z (the inverse of the size in units of
// 1000 A) the Scherrer width is W = (360 / pi^2) 1e-3 lambda Z degrees
// (the integral breadth of a Lorentzian being pi/2 times its FWHM).
double Scherrer(double Z) { return 360.0 / (Pi * Pi) * 1.0e-3 * Lambda * Z; }

bool Odd(int n) { return n % 2 != 0; }

TEST(OptionValuesOutput, SizeModelsBroadenTheReflectionsTheyName) {
    Temp_Folder dir{"option_size"};
    const std::string base = Simulation();
    const Output_Run plain = Run_Output("size_default", base);
    ASSERT_GT(plain.rows.size(), 20u);
    const double Z = 0.05;
    const std::string widths = "   0.050000  -0.050000   0.050000   0.000000   0.020000   0.000000   0.000000    0\n";
    struct Case {
        int model;
        std::string lines;   // the model's lines of the profile block
        std::function<double(const Refl_Row&)> W;
    };
    const auto Iso = [Z](bool broadened) { return broadened ? Scherrer(Z) : 0.0; };
    // cos^2 of the angle between h and c* in the tetragonal cell.
    const auto Cos2_c = [](const Refl_Row& r) {
        const double along = r.l / Cell_C, q = double(r.h * r.h + r.k * r.k) / (Cell_A * Cell_A) + along * along;
        return along * along / q;
    };
    const Case cases[] = {
        // LorSiz alone describes nothing: the models choose what it broadens.
        {0, "", [](const Refl_Row&) { return 0.0; }},
        {-12, "", [&](const Refl_Row&) { return Iso(true); }},
        // Beyond the harmonics a row of six coefficients, the first the size.
        {23, "   0.05000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
             "      0.00       0.00       0.00       0.00       0.00       0.00\n",
         [&](const Refl_Row&) { return Iso(true); }},
        {2, "", [&](const Refl_Row& r) { return Iso(r.h == 0 && r.k == 0 && r.l != 0); }},
        {4, "", [&](const Refl_Row& r) { return Iso(r.h != 0 && r.k == 0 && r.l == 0); }},
        {5, "", [&](const Refl_Row& r) { return Iso(r.h != 0 && r.k != 0 && r.l == 0); }},
        {6, "", [&](const Refl_Row& r) { return Iso(r.h != 0 && r.k == 0 && r.l != 0); }},
        {8, "", [](const Refl_Row&) { return 0.0; }},   // no satellites
        {9, "", [&](const Refl_Row& r) { return Iso(Odd(r.h) && Odd(r.k)); }},
        {10, "", [&](const Refl_Row& r) { return Iso(r.k == 0 && !Odd(r.h + r.l)); }},
        {11, "", [&](const Refl_Row& r) { return Iso(r.h != r.k); }},
        {12, "", [&](const Refl_Row& r) { return Iso(Odd(r.h)); }},
        {13, "", [&](const Refl_Row& r) { return Iso(!Odd(r.h) && Odd(r.k)); }},
        {14, "", [&](const Refl_Row& r) { return Iso((Odd(r.h) || Odd(r.k)) && Odd(r.l)); }},
        {-14, "", [&](const Refl_Row& r) {
             const bool even = !Odd(r.h) && !Odd(r.k) && !Odd(r.l), odd = Odd(r.h) && Odd(r.k) && Odd(r.l);
             return Iso(!even && !odd);
         }},
        // Platelets normal to c: |cos phi|; needles along c: sin phi.
        {1, "  0.0000  0.0000  1.0000             Platelet-Needle vector (Size)\n",
         [&](const Refl_Row& r) { return Scherrer(Z) * std::sqrt(Cos2_c(r)); }},
        {-1, "  0.0000  0.0000  1.0000             Platelet-Needle vector (Size)\n",
         [&](const Refl_Row& r) { return Scherrer(Z) * std::sqrt(1.0 - Cos2_c(r)); }},
        // h + k odd with its own size, else l even with another.
        {-2, "! Selective Size-Broadening:\n"
             "! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code\n"
             "  0  0  0       1.00   1.00   0.00   2.00   1.00     0.04000     0.000\n"
             "  0  0  0       0.00   0.00   1.00   2.00   0.00     0.08000     0.000\n",
         [](const Refl_Row& r) {
             return Odd(r.h + r.k) ? Scherrer(0.04) : !Odd(r.l) ? Scherrer(0.08) : 0.0;
         }},
        // Tetragonal harmonics about c: Legendre's P2 and P4 of cos(angle
        // to c), and Y44+ = x^4 - 6 x^2 y^2 + y^4 of the unit vector.
        {21, "!   Y00        Y20         Y40        Y44+       Y44-      Y60 \n"
             "   0.030000   0.020000   0.010000   0.005000   0.000000   0.000000\n"
             "       0.00       0.00       0.00       0.00       0.00       0.00\n"
             "!   Y64+       Y64-+ \n"
             "   0.000000   0.000000   0.000000\n"
             "       0.00       0.00       0.00\n",
         [&](const Refl_Row& r) {
             const double z2 = Cos2_c(r), d = D_Spacing(r.h, r.k, r.l);
             const double x = r.h / Cell_A * d, y = r.k / Cell_A * d;
             const double p2 = (3.0 * z2 - 1.0) / 2.0, p4 = (35.0 * z2 * z2 - 30.0 * z2 + 3.0) / 8.0;
             return Scherrer(0.03 + 0.02 * p2 + 0.01 * p4 + 0.005 * (x * x * x * x - 6.0 * x * x * y * y + y * y * y * y));
         }},
        // The generalised size: a quadratic form in h, k, l times d^2.
        {30, "! Generalised size parameters (quadratic form): \n"
             "!      h2           k2           l2          2hk          2hl          2kl\n"
             "      0.020000     0.020000     0.050000     0.000000     0.000000     0.000000\n"
             "          0.00         0.00         0.00         0.00         0.00         0.00\n",
         [](const Refl_Row& r) {
             const double d = D_Spacing(r.h, r.k, r.l);
             return Scherrer(d * d * (0.02 * (r.h * r.h + r.k * r.k) + 0.05 * r.l * r.l));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Size-Model " + std::to_string(c.model));
        std::string text = Replaced(base, widths, Fmt("   0.050000  -0.050000   0.050000   0.000000   0.020000   0.000000 %10.6f %4d\n", Z, c.model));
        text = Replaced(text, "!  2Th1/TOF1", c.lines + "!  2Th1/TOF1");
        const Output_Run r = Run_Output(Fmt("size%d", c.model + 20), text);
        ASSERT_EQ(r.rows.size(), plain.rows.size());
        int broadened = 0;
        for (const auto& [key, row] : r.rows) {
            SCOPED_TRACE(Fmt("%d %d %d", key[0], key[1], key[2]));
            const double cos_theta = std::cos(0.5 * Two_Theta(D_Spacing(row.h, row.k, row.l)) * Pi / 180.0);
            const double want = c.W(row) / cos_theta;
            EXPECT_NEAR(row.HL - plain.rows.at(key).HL, want, 2.0e-6 + 1.0e-4 * want);
            broadened += want > 0.0;
        }
        // Each model with a condition leaves some reflections as they were
        // and broadens others.
        if (c.model != 0 && c.model != 8) {
            EXPECT_GT(broadened, 0);
        }
        // A size parameter that no model uses is named in the listing.
        EXPECT_EQ(Contains(Read_File(Fmt("size%d.out", c.model + 20)),
                           " => W A R N I N G : LorSiz of phase  1 in pattern  1 broadens nothing: its Size-Model is 0"),
                  c.model == 0);
    }
}

}  // namespace
}  // namespace Korvel
