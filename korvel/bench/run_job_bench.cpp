// A whole job through RUN_JOB: the bundled corundum example scaled up to a
// short-wavelength neutron pattern of 10,000 points and about 1,000
// reflections with 40 refined parameters (structure, zero and peak shifts,
// scale, five widths, 24 Chebyshev background terms). The time of one cycle
// is taken between the cycle lines on the console, and split by the stage
// messages: profile and derivatives with the normal-matrix rows, the
// solution (inversion and agreement sums), the update with its listing.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cycle/cw_general.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/threads.hpp"
#include "math/threads_benchmark.hpp"
#include "run/run_job.hpp"
#include "state/calc_mode.hpp"
#include "state/code_numbering.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/entry_points.hpp"
#include "state/job_state.hpp"
#include "state/message_hooks.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/work_arrays.hpp"

namespace {

using namespace Korvel;
using Clock = std::chrono::steady_clock;

constexpr int Cycles = 4;
constexpr float Thmin = 10.0f, Thmax = 149.986f;   // 10,000 points in steps of 0.014 unless asked

std::string Line(const char* format, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0,
                 double f = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e, f);
    return std::string(buffer) + "\n";
}

// The radiation (Job 1 neutrons, 0 X-rays), profile code and optimisation
// switch of a benchmarked job: neutrons with code 7 run the general modes;
// X-rays with code 5 run mode 0, or mode 5 with the optimisation on.
struct Job_Kind {
    const char* folder;
    int job, npr, opt;
    bool tof = false;
    int atoms = 0;   // 0: corundum's two atoms in R -3 c; else that many in P 1
    double wdt = 8.0;   // the window of the peaks in FWHM
    // For the cost exponents: the points over the same range, the
    // wavelength (0: the kind's own) and the atoms of the large structure
    // whose parameters are refined (-1: all).
    int points = 10000;
    double lambda = 0.0;
    int refined_atoms = -1;
    double Lambda() const { return lambda > 0 ? lambda : atoms > 0 ? 2.4 : 0.6; }
    double Step() const { return (149.986 - 10.0) / (points - 1); }
    int Refined_Atoms() const { return refined_atoms < 0 ? atoms : std::min(refined_atoms, atoms); }
    int Params() const { return atoms > 0 ? 37 + 4 * (Refined_Atoms() - 1) : 40; }
};
constexpr Job_Kind Neutron_Tch{"korvel_run_job_bench", 1, 7, 0};
constexpr Job_Kind Xray_Mode0{"korvel_run_job_bench_xray0", 0, 5, 0};
constexpr Job_Kind Xray_Mode5{"korvel_run_job_bench_xray5", 0, 5, 1};
constexpr Job_Kind Tof_Npr9{"korvel_run_job_bench_tof", -1, 9, 0, true};
// A large structure: 116 atoms in P 1 with x, y, z and B refined (497
// parameters in all), neutrons of 2.4 A, so that the 10,000 points again
// hold about 1,000 reflections.
constexpr Job_Kind Large_Neutron_Tch{"korvel_run_job_bench_large", 1, 7, 0, false, 116};
constexpr double Large_Cell[3] = {9.8, 10.1, 10.4};
constexpr float Tof_Min = 2400.0f, Tof_Step = 1.76f;   // 10,000 points, d from 0.32 A

// The two atoms with their codes 3 to 6, started off the values.
std::string Atom_Lines(bool refine) {
    auto code = [&](int n) { return refine ? 10.0 * n + 1.0 : 0.0; };
    std::string t = Line("Al     AL       0.00000  0.00000 %8.5f %8.5f   0.33333   0   0   0    0", refine ? 0.3510 : 0.3523,
              refine ? 0.4 : 0.3);
    t += Line("                   0.00     0.00 %8.2f %8.2f      0.00", code(3), code(5));
    t += Line("O      O       %8.5f  0.00000  0.25000 %8.5f   0.50000   0   0   0    0", refine ? 0.3080 : 0.3064,
              refine ? 0.45 : 0.35);
    t += Line("               %8.2f     0.00     0.00 %8.2f      0.00", code(4), code(6));
    return t;
}

// The atoms of the large structure: spread over the cell by a fixed
// sequence, their codes 3 to 6 and 41 on for the first atom's B and the
// others' x, y, z and B; started off the values by 0.0005 and B 0.05.
std::string Large_Atom_Lines(int n, bool refine, int refined) {
    std::string t;
    char buffer[256];
    int next = 3;
    for (int i = 0; i < n; ++i) {
        const long long k = i + 1;
        double x[3] = {(k * 7919 % 997) / 997.0, (k * 104729 % 991) / 991.0, (k * 1299709 % 983) / 983.0};
        const double b = 0.4 + 0.01 * double(i % 20);
        if (refine)
            for (double& v : x) v += 0.0005;
        const bool al = i % 5 < 2;
        std::snprintf(buffer, sizeof buffer, "%-6s %-4s %8.5f %8.5f %8.5f %8.5f   1.00000   0   0   0    0\n",
                      ((al ? "Al" : "O") + std::to_string(i + 1)).c_str(), al ? "AL" : "O", x[0], x[1], x[2],
                      refine ? b + 0.05 : b);
        t += buffer;
        // The first atom's position fixes the origin of P 1: its B alone.
        double c[4]{};
        for (int m = i == 0 ? 3 : 0; m < 4 && refine && i < refined; ++m) {
            c[m] = 10.0 * next + 1.0;
            if (++next == 7) next = 41;
        }
        t += Line("         %8.2f %8.2f %8.2f %8.2f      0.00", c[0], c[1], c[2], c[3]);
    }
    return t;
}

// The same structure as a time-of-flight pattern of code 9 (back-to-back
// exponentials), with 16 refined parameters.
std::string Tof_Control_File(bool refine) {
    auto code = [&](int n) { return refine ? 10.0 * n + 1.0 : 0.0; };
    const double s = refine ? 1.004 : 1.0;
    std::string t = R"(Corundum, time of flight, scaled-up benchmark job
NPATT 1 1
W_PAT 1.0
!Nph Dum Ias Nre Cry Opt Aut
   1   0   0   0   0   0   0
!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int
  -1   9  -5   0   0   0   0   0   0   0   1   0   0   0
!File names of data(patterns) files
bench.dat
!
!Mat Kvc NLI Rpa Sym Sho
   0   1   0   0   0   0
!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana
   0   0   1   0   0   0   0  10   0   0   0
!
!  Bkpos        Wdt    Iabscor for Pattern#  1
    5000.000    6.00     0
!
!NCY  Eps  R_at  R_an  R_pr  R_gl
)";
    t += Line("%3.0f  0.00  1.00  1.00  1.00  1.00", refine ? Cycles : 1);
    t += "!    TOF-min      <Step>       TOF-max  -> Patt#: 1\n";
    t += Line("%12.4f%12.4f%12.4f", Tof_Min, Tof_Step, Tof_Min + Tof_Step * 9999);
    t += "!\n";
    t += Line("%8.0f    !Number of refined parameters", refine ? 16 : 0);
    t += "!\n";
    // Dtt1 is fixed: with the cell it only scales d.
    t += Line("%9.3f %5.1f %10.3f %5.1f %8.3f %5.1f  90.0  0.0  0", refine ? 0.0 : -2.0, code(7), 7500.0,
              0.0, refine ? -1.0 : -1.2, code(8));
    t += "!   Background coefficients/codes  for Pattern#  1  (Chebychev polynomials, up to 24 coefficients)\n";
    for (int g = 0; g < 4; ++g) {
        double v[6]{}, c[6]{};
        for (int j = 0; j < 6; ++j) {
            const int k = 6 * g + j;
            v[j] = k == 0 ? 400.0 : k == 1 ? -30.0 : k == 2 ? 20.0 : 0.0;
            c[j] = k < 3 ? code(9 + k) : 0.0;
        }
        t += Line("%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f", v[0], v[1], v[2], v[3], v[4], v[5]);
        t += Line("%12.2f%12.2f%12.2f%12.2f%12.2f%12.2f", c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    t += R"(!-------------------------------------------------------------------------------
!  Data for PHASE number:   1
!-------------------------------------------------------------------------------
Corundum Al2O3
!
!Nat Dis Ang Jbt Isy Str Furth         ATZ    Nvk More
   2   0   0   0   0   0   0        611.768    0    1
!Jvi Jdi Hel Sol Mom Ter  N_Domains
   0   0   0   0   0   0   0
!Contributions (0/1) of this phase to the  1 patterns
 1
!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1
   0  9   1   0   0
! Pr1    Pr2    Pr3   Brind.   Rmua    Rmub    Rmuc     for Pattern#  1
  0.000  0.000  1.000  1.000  0.000  0.000  0.000
R -3 c               <--Space group symbol
!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes
)";
    t += Atom_Lines(refine);
    t += "!-------> Profile Parameters for Pattern #  1\n";
    t += "!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model\n";
    t += Line("  %10.4E   0.0000   0.0000   0.0000   0.0000   0.0000       0", 300.0 * s);
    t += Line("  %10.2f     0.00     0.00     0.00     0.00     0.00", code(12));
    t += "!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model\n";
    t += Line("  %10.3f %10.3f      0.000      0.000      0.000      0.000      0.000   0", 1.25 * s, 40.0 * s);
    t += Line("  %10.2f %10.2f       0.00       0.00       0.00       0.00       0.00", code(13), code(14));
    t += "!    Gam-2     Gam-1     Gam-0     LStr       LSiz\n";
    t += Line("     0.000 %9.3f     0.000     0.000     0.000", 2.5 * s);
    t += Line("      0.00 %9.2f      0.00      0.00      0.00", code(15));
    t += "!     a          b         c        alpha      beta       gamma      #Cell Info\n";
    // Time of flight resolves a 1.0e-4 change of the cell: a smaller start shift.
    t += Line(" %10.6f %10.6f %10.6f  90.000000  90.000000 120.000000", 4.759 * (refine ? 1.0002 : 1.0),
              4.759 * (refine ? 1.0002 : 1.0), 12.991 * (refine ? 1.0002 : 1.0));
    t += Line(" %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000", code(1), code(1), code(2));
    t += "!      Pref1      Pref2        alph0       beta0       alph1       beta1\n";
    t += Line("    0.000000    0.000000    0.000000    0.030000  %10.6f    0.008200", 0.6 * s);
    t += Line("        0.00        0.00        0.00        0.00  %10.2f        0.00", code(16));
    t += R"(!Absorption correction parameters
   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2
!   Shift1    Shift2    Shift3    ModS
   0.00000   0.00000   0.00000       0
      0.00      0.00      0.00
!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
    2400.000   20000.000       1
)";
    return t;
}

// The control file; `refine` false gives the simulation job (no codes, one
// cycle), true the benchmarked one with 40 codes, started off the values.
std::string Control_File(bool refine, const Job_Kind& kind) {
    if (kind.tof) return Tof_Control_File(refine);
    auto code = [&](int n) { return refine ? 10.0 * n + 1.0 : 0.0; };
    const double s = refine ? 1.004 : 1.0;   // start values shifted
    std::string t = "COMM Corundum, 0.6 A, scaled-up benchmark job\n"
                    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
    t += Line("%4.0f%4.0f   1  -5   0   0   0   0   0   0   0   0   0   0   0   0   0%4.0f   0", kind.job, kind.npr,
              kind.opt);
    t += R"(!
!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   0   0   0   0   0   0  10   0   0   0   0   0   0
!
! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1
)";
    t += Line(" %8.6f %8.6f  0.00000   80.000 %7.4f  0.0000  0.0000    0.00    0.0000  0.0000\n!",
              kind.Lambda(), kind.Lambda(), kind.wdt);
    t += "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n";
    t += Line("%3.0f  0.00  1.00  1.00  1.00  1.00 %11.4f%11.6f%11.4f   0.000   0.000", refine ? Cycles : 1, Thmin,
              kind.Step(), Thmax);
    t += Line("!\n%8.0f    !Number of refined parameters", refine ? kind.Params() : 0);
    t += "!\n!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1\n";
    t += Line("%9.5f%7.1f%9.5f%7.1f%9.5f%7.1f", refine ? 0.0 : -0.02, code(7), 0.0, code(8), 0.0, code(9));
    t.pop_back();
    t += Line(" %8.6f    0.00   0", kind.Lambda());
    t += "!   Background coefficients/codes  for Pattern#  1  (Chebychev polynomials, up to 24 coefficients)\n";
    for (int g = 0; g < 4; ++g) {
        double v[6]{}, c[6]{};
        for (int j = 0; j < 6; ++j) {
            const int k = 6 * g + j;
            v[j] = k == 0 ? 400.0 : k == 1 ? -30.0 : k == 2 ? 20.0 : 0.0;
            c[j] = code(10 + k);
        }
        t += Line("%12.3f%12.3f%12.3f%12.3f%12.3f%12.3f", v[0], v[1], v[2], v[3], v[4], v[5]);
        t += Line("%12.2f%12.2f%12.2f%12.2f%12.2f%12.2f", c[0], c[1], c[2], c[3], c[4], c[5]);
    }
    t += R"(!-------------------------------------------------------------------------------
!  Data for PHASE number:   1
!-------------------------------------------------------------------------------
Corundum Al2O3
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
)";
    t += Line("%4.0f   0   0 0.0 0.0 1.0   0   0   0   0   0        611.768   0%4.0f   1",
              kind.atoms > 0 ? kind.atoms : 2, kind.npr);
    t += R"(!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains
   0   0   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0
)";
    t += kind.atoms > 0 ? "P 1                  <--Space group symbol\n" : "R -3 c               <--Space group symbol\n";
    t += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    t += kind.atoms > 0 ? Large_Atom_Lines(kind.atoms, refine, kind.Refined_Atoms()) : Atom_Lines(refine);
    t += "!-------> Profile Parameters for Pattern #  1\n";
    t += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    // Code 5 refines its eta (Shape1) where code 7 refines Y.
    const bool pv = kind.npr == 5;
    t += Line("  %10.4E %8.5f   0.00000   0.00000   0.00000   0.00000       0", 1.5 * s, pv ? 0.5 : 0.0);
    t += Line("  %10.5f %10.3f     0.000     0.000     0.000     0.000", code(34), pv ? code(39) : 0.0);
    t += "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
    t += Line(" %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f   0.000000    0", 0.30 * s, -0.25 * s, 0.10 * s,
              0.01, 0.03, 0.001);
    t += Line(" %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f      0.000", code(35), code(36), code(37), code(38),
              pv ? 0.0 : code(39), code(40));
    t += "!     a          b         c        alpha      beta       gamma      #Cell Info\n";
    const double f = refine ? 1.001 : 1.0;
    if (kind.atoms > 0) {
        t += Line(" %10.6f %10.6f %10.6f  90.000000  90.000000  90.000000", Large_Cell[0] * f, Large_Cell[1] * f,
                  Large_Cell[2]);
        t += Line(" %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000", code(1), code(2), 0.0);
    } else {
        t += Line(" %10.6f %10.6f %10.6f  90.000000  90.000000 120.000000", 4.759 * f, 4.759 * f, 12.991 * f);
        t += Line(" %10.5f %10.5f %10.5f    0.00000    0.00000    0.00000", code(1), code(1), code(2));
    }
    t += R"(!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00
!  2Th1/TOF1    2Th2/TOF2  Pattern to plot
      10.000     150.000       1
)";
    return t;
}

// Time of each message line of the run.
class Timing_Hooks : public Message_Hooks {
public:
    std::vector<std::pair<std::string, Clock::time_point>> marks;
    void Message(std::string_view text, std::string_view) override { Mark(text); }
    void Line(std::string_view line) override { Mark(line); }
    void Stop_Warning(Job_State&, std::string_view) override {}
    void Error_Box(Job_State&, std::string_view, std::string_view) override {}
    bool Read_Reply(std::string&) override { return false; }

private:
    void Mark(std::string_view s) { marks.emplace_back(std::string(s), Clock::now()); }
};

// The benchmark's folder with its data: the pattern of the unshifted
// structure as the program itself calculates it, with sigma sqrt(y).
std::filesystem::path Folder(const Job_Kind& kind) {
    static std::vector<std::filesystem::path> made;
    const auto f = LTCX_Testing::Process_Scratch() / kind.folder;
    if (std::find(made.begin(), made.end(), f) != made.end()) return f;
    made.push_back(f);
    {
        std::filesystem::create_directories(f);
        std::filesystem::current_path(f);
        std::ofstream("bench.kvc") << Control_File(false, kind);
        auto job = std::make_unique<Job_State>();
        job->run.hooks = std::make_unique<Timing_Hooks>();
        job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "bench";
        job->shell.DATA_EXT[1] = ".dat";
        // The points: a dense grid first, then the calculated profile.
        std::ofstream grid("bench.dat");
        grid << "XYDATA\nheading\nheading\nheading\nheading\n!\n";
        for (int i = 0; i < kind.points; ++i)
            grid << Line("%10.3f %12.1f %10.3f", kind.tof ? Tof_Min + Tof_Step * i : Thmin + kind.Step() * i, 100.0,
                         10.0);
        grid.close();
        std::vector<float> x, y;
        Korvel::Bind_Default_Routines(*job);
        auto iter = job->entry_points.ITER;
        job->entry_points.ITER = [&](Job_State& j, int& abort, int nref) {
            iter(j, abort, nref);
            const auto& p = j.work.point;
            for (int i = 0; i < j.setup.pattern[0].NPTS; ++i) {
                x.push_back(p.TXV.data[std::size_t(i)]);
                y.push_back(p.YC.data[std::size_t(i)] + p.BK.data[std::size_t(i)]);
            }
        };
        RUN_JOB(*job, 0);
        std::ofstream data("bench.dat");
        data << "XYDATA\nCorundum, neutrons 0.6 A, calculated\nheading\nheading\nheading\n!\n";
        for (std::size_t i = 0; i < x.size(); ++i)
            data << Line("%10.3f %12.2f %10.3f", x[i], y[i], std::sqrt(std::max(y[i], 1.0f)));
        std::ofstream("bench.kvc") << Control_File(true, kind);
    }
    return f;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The stage times of the cycles of one run of the job (seconds), and what
// the job held.
struct Run_Times {
    double profile = 0, solve = 0, update = 0, cycles = 0;
    int reflections = 0, params = 0, points = 0, job_mode = 0;
    double Cycle() const { return profile + solve + update; }
};

// One run of the job in the current folder; only RUN_JOB is timed.
Run_Times Run_Once(benchmark::State& state, const Job_Kind& kind) {
    state.PauseTiming();
    std::ofstream("bench.kvc") << Control_File(true, kind);   // the run rewrites its control file
    auto job = std::make_unique<Job_State>();
    auto hooks = std::make_unique<Timing_Hooks>();
    Timing_Hooks& h = *hooks;
    job->run.hooks = std::move(hooks);
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "bench";
    job->shell.DATA_EXT[1] = ".dat";
    state.ResumeTiming();
    RUN_JOB(*job, 0);
    state.PauseTiming();
    // Stage marks of each cycle: profile pass, solution, update to the next cycle.
    Run_Times r;
    Clock::time_point start{}, solving{}, writing{};
    for (const auto& [text, t] : h.marks) {
        auto has = [&text = text](const char* s) { return text.find(s) != std::string::npos; };
        if (has("Calculation of Yi for all points")) start = t;
        else if (has("Solving L.S. equations")) solving = t;
        else if (has("Writing results for cycle")) writing = t;
        else if ((has(">>> CYCLE:") || has("Normal end, final calculations")) && writing > start &&
                 start != Clock::time_point{}) {
            r.profile += Seconds(solving - start);
            r.solve += Seconds(writing - solving);
            r.update += Seconds(t - writing);
            ++r.cycles;
            start = {};
        }
    }
    for (int ph = 1; ph <= 16; ++ph) r.reflections += job->data.NREF(ph, 1);
    r.params = job->codes.NUM_LSQ_PARAMS;
    r.points = job->setup.pattern[0].NPTS;
    r.job_mode = job->calc_mode.mode[0];
    state.ResumeTiming();
    return r;
}

// The job's cycles on `threads` (the benchmark's argument where not given).
void Run_Job_Cycles(benchmark::State& state, const Job_Kind& kind, int threads = 0) {
    std::filesystem::current_path(Folder(kind));
    omp_set_num_threads(threads > 0 ? threads : int(state.range(0)));
    double profile = 0, solve = 0, update = 0, cycles = 0;
    int reflections = 0, params = 0, points = 0, job_mode = 0;
    for (auto _ : state) {
        const Run_Times r = Run_Once(state, kind);
        profile += r.profile;
        solve += r.solve;
        update += r.update;
        cycles += r.cycles;
        reflections = r.reflections, params = r.params, points = r.points, job_mode = r.job_mode;
    }
    const double n = std::max(cycles, 1.0);
    state.counters["cycle_ms"] = 1e3 * (profile + solve + update) / n;
    state.counters["profile_ms"] = 1e3 * profile / n;
    state.counters["solve_ms"] = 1e3 * solve / n;
    state.counters["update_ms"] = 1e3 * update / n;
    state.counters["points"] = points;
    state.counters["reflections"] = reflections;
    state.counters["params"] = params;
    state.counters["calc_mode"] = job_mode;
    state.SetItemsProcessed(int64_t(cycles) * points);
}

void BM_Run_Job_Cycle(benchmark::State& state) { Run_Job_Cycles(state, Neutron_Tch); }
BENCHMARK(BM_Run_Job_Cycle)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// The job on the threads a run takes by itself, as the program runs it:
// the processors it may use, each region cut to those free at its start.
void BM_Run_Job_Cycle_Own_Threads(benchmark::State& state) {
    LTCX_Threads::Prepare_Threads(nullptr);
    Run_Job_Cycles(state, Neutron_Tch, omp_get_max_threads());
    LTCX_Threads::Set_Threads(omp_get_max_threads());   // the others' counts uncut again
}
BENCHMARK(BM_Run_Job_Cycle_Own_Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same job with the peaks summed over +-2 and +-4 FWHM (the first
// argument; 8 is the job above), on the threads of the second: the cost of
// a pair of a point and a reflection against that of a point.
constexpr Job_Kind Neutron_Tch_Wdt2{"korvel_run_job_bench_wdt2", 1, 7, 0, false, 0, 2.0};
constexpr Job_Kind Neutron_Tch_Wdt4{"korvel_run_job_bench_wdt4", 1, 7, 0, false, 0, 4.0};
void BM_Run_Job_Cycle_Wdt(benchmark::State& state) {
    const int wdt = int(state.range(0));
    Run_Job_Cycles(state, wdt == 2 ? Neutron_Tch_Wdt2 : wdt == 4 ? Neutron_Tch_Wdt4 : Neutron_Tch, int(state.range(1)));
}
BENCHMARK(BM_Run_Job_Cycle_Wdt)
    ->ArgsProduct({{2, 4, 8}, {1, 8}})
    ->ArgNames({"wdt", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The width pass of the job alone: every reflection's width routine once,
// over the state its run left, by blocks of 16 reflections handed out as
// the point pass hands them, with the phases' models gathered first as the
// pass gathers them (gathered 1) or loaded by each reflection, as outside a
// pass (0).
void BM_Width_Pass(benchmark::State& state) {
    std::filesystem::current_path(Folder(Neutron_Tch));
    const int threads = int(state.range(1));
    omp_set_num_threads(threads);
    std::ofstream("bench.kvc") << Control_File(true, Neutron_Tch);
    auto job = std::make_unique<Job_State>();
    job->run.hooks = std::make_unique<Timing_Hooks>();
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "bench";
    job->shell.DATA_EXT[1] = ".dat";
    RUN_JOB(*job, 0);
    const int nref = int(job->cycle.last_widths[0].size());
    std::vector<Width_Result> results(std::size_t(std::max(nref, 0)));
    for (auto _ : state) {
        if (state.range(0) != 0) Gather_Phase_Micro(*job, 1);
        Job_State& jb = *job;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (threads > 1)
        for (int b = 0; b < (nref + 15) / 16; ++b)
            for (int j = 16 * b + 1; j <= std::min(nref, 16 * b + 16); ++j) {
                Width_Result& r = results[std::size_t(j - 1)];
                r.Reset();
                REFL_WIDTHS_CW(jb, j, 1, r);
            }
        Release_Phase_Micro(*job);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["reflections"] = nref;
}
BENCHMARK(BM_Width_Pass)->ArgsProduct({{0, 1}, {1, 8}})->ArgNames({"gathered", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same job on one thread and on `threads`, run after run, so that both
// see the machine of the same moment (the speed of one processor drifts with
// the load of the others): the cycle on each and the rate of the threads to
// one (speedup = one-thread cycle / cycle on the threads).
void BM_Run_Job_Cycle_Speedup(benchmark::State& state) {
    std::filesystem::current_path(Folder(Neutron_Tch));
    const int threads = int(state.range(0));
    double one = 0, many = 0, cycles_one = 0, cycles_many = 0;
    for (auto _ : state) {
        for (int n : {1, threads}) {
            omp_set_num_threads(n);
            const Run_Times r = Run_Once(state, Neutron_Tch);
            (n == 1 ? one : many) += r.Cycle();
            (n == 1 ? cycles_one : cycles_many) += r.cycles;
        }
    }
    const double t1 = 1e3 * one / std::max(cycles_one, 1.0), tn = 1e3 * many / std::max(cycles_many, 1.0);
    state.counters["cycle_ms_1"] = t1;
    state.counters["cycle_ms"] = tn;
    state.counters["speedup"] = tn > 0 ? t1 / tn : 0.0;
}
BENCHMARK(BM_Run_Job_Cycle_Speedup)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// The cost exponents of a cycle on one thread, one size varied at a time
// from the job above (the folder named by the sizes): the points over the
// same range (steps of 0.042, 0.021, 0.014 and 0.007 degrees), the
// reflections by the wavelength (about 140 to 1,100: their number goes as
// 1/lambda^3), and, in the large structure in P 1 at 2.4 A (about 1,000
// reflections), the atoms with the refined parameters fixed (the first two
// atoms' x, y, z and B refined, 41 parameters) and the refined parameters
// with the atoms fixed (80 atoms, 4 parameters of each refined atom).
const Job_Kind& Scaled_Kind(Job_Kind kind, const std::string& name) {
    static std::vector<std::pair<std::unique_ptr<std::string>, std::unique_ptr<Job_Kind>>> kinds;
    for (const auto& [folder, k] : kinds)
        if (*folder == name) return *k;
    kinds.emplace_back(std::make_unique<std::string>(name), std::make_unique<Job_Kind>(kind));
    kinds.back().second->folder = kinds.back().first->c_str();
    return *kinds.back().second;
}
void Scaling_Counters(benchmark::State& state, double size) {
    state.counters["size"] = size;
}
void BM_Cycle_Cost_Points(benchmark::State& state) {
    Job_Kind k = Neutron_Tch;
    k.points = int(state.range(0));
    Run_Job_Cycles(state, Scaled_Kind(k, "korvel_run_job_bench_points" + std::to_string(k.points)), 1);
    Scaling_Counters(state, k.points);
}
BENCHMARK(BM_Cycle_Cost_Points)->Arg(3334)->Arg(6667)->Arg(10000)->Arg(19999)->Unit(benchmark::kMillisecond)->UseRealTime();
// The wavelength in units of 0.001 A.
void BM_Cycle_Cost_Reflections(benchmark::State& state) {
    Job_Kind k = Neutron_Tch;
    k.lambda = 0.001 * double(state.range(0));
    Run_Job_Cycles(state, Scaled_Kind(k, "korvel_run_job_bench_lambda" + std::to_string(state.range(0))), 1);
    Scaling_Counters(state, state.counters["reflections"]);
}
BENCHMARK(BM_Cycle_Cost_Reflections)->Arg(1200)->Arg(952)->Arg(756)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Cycle_Cost_Atoms(benchmark::State& state) {
    Job_Kind k = Large_Neutron_Tch;
    k.atoms = int(state.range(0));
    k.refined_atoms = 2;
    Run_Job_Cycles(state, Scaled_Kind(k, "korvel_run_job_bench_atoms" + std::to_string(k.atoms)), 1);
    Scaling_Counters(state, k.atoms);
}
BENCHMARK(BM_Cycle_Cost_Atoms)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();
// The refined atoms (parameters 37 + 4 (atoms - 1)).
void BM_Cycle_Cost_Parameters(benchmark::State& state) {
    Job_Kind k = Large_Neutron_Tch;
    k.atoms = 80;
    k.refined_atoms = int(state.range(0));
    Run_Job_Cycles(state, Scaled_Kind(k, "korvel_run_job_bench_params" + std::to_string(k.refined_atoms)), 1);
    Scaling_Counters(state, k.Params());
}
BENCHMARK(BM_Cycle_Cost_Parameters)->Arg(2)->Arg(8)->Arg(32)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();

// The X-ray job of code 5 in the general mode and in mode 5 (its own width
// and profile routines and crystal structure factor).
void BM_Run_Job_Cycle_Xray_Mode0(benchmark::State& state) { Run_Job_Cycles(state, Xray_Mode0); }
BENCHMARK(BM_Run_Job_Cycle_Xray_Mode0)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Run_Job_Cycle_Xray_Mode5(benchmark::State& state) { Run_Job_Cycles(state, Xray_Mode5); }
BENCHMARK(BM_Run_Job_Cycle_Xray_Mode5)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// The large structure: 497 refined parameters, about 1,000 reflections.
void BM_Run_Job_Cycle_Large(benchmark::State& state) { Run_Job_Cycles(state, Large_Neutron_Tch); }
BENCHMARK(BM_Run_Job_Cycle_Large)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
// The structure as a time-of-flight pattern of code 9.
void BM_Run_Job_Cycle_Tof(benchmark::State& state) { Run_Job_Cycles(state, Tof_Npr9); }
BENCHMARK(BM_Run_Job_Cycle_Tof)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Threads that wait sleep, as in the program (kv2k's main does the same): on
// a shared machine spinning ones would take the processors the late thread
// needs.
int main(int argc, char** argv) { return LTCX_Threads::Benchmark_Main(argc, argv); }
