// The control and data files of small kv2k jobs of one phase for every data
// kind: a phase block of korvel/console/tests/data/routes (its cell on a
// first CELL line, the profile code of the data kind in place of NPR, the
// lines after the profile block, such as the propagation vectors, after a
// line TAIL) put into the control file of the data kind. Shared by the
// tests and the benchmarks.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Korvel::Testing {

// A data kind: its job line, profile code, abscissae and instrument lines.
struct Data_Kind {
    const char* name;
    int job, npr, uni, opt;
    double lo, step, hi;
};
inline const Data_Kind Constant_Wavelength{"constant wavelength", 1, 7, 0, 0, 10.0, 0.05, 120.0};
inline const Data_Kind Pseudo_Voigt{"constant wavelength, pseudo-Voigt", 1, 7, 0, 1, 10.0, 0.05, 120.0};
inline const Data_Kind Time_Of_Flight{"time of flight", -1, 9, 1, 0, 8000.0, 4.0, 52000.0};
inline const Data_Kind Energy_Dispersive{"energy dispersive", 1, 7, 2, 0, 8.0, 0.01, 28.0};

inline std::string Route_Fixture(const std::string& name) {
    std::ifstream in(std::string(KORVEL_SOURCE_ROOT) + "/korvel/console/tests/data/routes/" + name + ".txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Fmt(const char* fmt, auto... v) {
    char b[256];
    std::snprintf(b, sizeof b, fmt, v...);
    return b;
}

// The phase block's body and tail, and its cell.
struct Route_Phase {
    double cell[6]{};
    std::string body, tail;
};
inline Route_Phase Split_Fixture(const std::string& fixture, int npr) {
    Route_Phase r;
    std::istringstream in(fixture);
    std::string cell, line;
    std::getline(in, cell);
    std::istringstream cs(cell.substr(4));
    for (double& v : r.cell) cs >> v;
    bool in_tail = false;
    while (std::getline(in, line)) {
        if (line == "TAIL") {
            in_tail = true;
            continue;
        }
        if (const auto at = line.find("NPR"); at != std::string::npos) line.replace(at, 3, Fmt("%3d", npr));
        (in_tail ? r.tail : r.body) += line + "\n";
    }
    return r;
}

// The phase of an intensity job: its block, then its profile block (one
// scale, started at `scale` and refined when `refine`, no extinction, the
// cell) and the lines after it.
inline std::string Intensity_Phase(const Route_Phase& ph, double scale, bool refine) {
    std::string t = "!-------------------------------------------------------------------------------\n"
                    "!  Data for PHASE number:   1\n"
                    "!-------------------------------------------------------------------------------\n";
    t += ph.body;
    t += "!-------> Profile Parameters for Pattern #  1\n"
         "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_scale\n";
    t += Fmt("  %10.5f    0.00000    0.00000    0.00000    0.00000    0.00000    1\n", scale);
    t += Fmt("     %s       0.00       0.00       0.00       0.00       0.00\n", refine ? "11.00" : " 0.00");
    t += "!  Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model\n"
         "   0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0\n"
         "      0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
         "!     a          b         c        alpha      beta       gamma\n";
    t += Fmt("  %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f\n", ph.cell[0], ph.cell[1], ph.cell[2], ph.cell[3], ph.cell[4],
             ph.cell[5]);
    t += "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "!  x-Lamb1_2  Dum1   Dum2   Dum3   Chir_frac\n"
         "   0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "      0.00       0.00       0.00       0.00       0.00\n";
    return t + ph.tail;
}

// The control file of a Laue pattern of one data set (read from
// code_laue.dat), white neutrons of a flat spectrum, of phase block
// `fixture`; nothing refined.
inline std::string Laue_Control_File(const std::string& fixture, const std::string& code) {
    return "COMM one phase on a Laue pattern\n"
           "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
           "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   1  10   0   0   0\n!\n"
           "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
           "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n!\n"
           "! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)\n"
           "         1         0         0         0          0.05000          0.65000          0.00200\n"
           "!   List of Intensity files:\n     " + code + "_laue.dat\n!\n"
           "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
           "  1  0.01  1.00  1.00  1.00  1.00      2.0000   0.020000    90.0000   0.000   0.000\n!\n"
           "       0    !Number of refined parameters\n" +
           Intensity_Phase(Split_Fixture(fixture, 7), 1.0, false);
}

// The control file of integrated neutron intensities (read from code.int)
// of phase block `fixture`, the scale started at `scale` and refined; with
// `search`, the scale found by the simulated annealing of the global search
// between 0.5 and 1.5 instead.
inline std::string Intensity_Control_File(const std::string& fixture, double scale, bool search = false) {
    std::string t = "COMM one phase on integrated intensities\n"
                    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
    t += search ? "   1   7   1   0   0   0   0   0   0   0   0   0   0   1   3   0   0   0   0\n!\n"
                : "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0\n!\n";
    t += "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n!\n"
         "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
         " 10  0.01  1.00  1.00  1.00  1.00      2.0000   0.020000    90.0000   0.000   0.000\n!\n"
         "       1    !Number of refined parameters\n";
    t += Intensity_Phase(Split_Fixture(fixture, 7), scale, true);
    if (search)
        t += "! Limits for selected parameters (+ steps & BoundCond for SA):\n"
             "   1      0.5000      1.5000      0.0500   1  Scale1\n"
             "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random\n"
             " 10.00000   0.9000  0.01000        5        1        0            3\n"
             "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor\n"
             "      10       1       0       1       0\n"
             "! ISwap     Var-Real/Imag\n"
             "       0       0\n";
    return t;
}

// The control file of phase block `fixture` (its text) on data kind k:
// `simulate` a calculated pattern (no data file); otherwise `scale` is the
// starting scale, refined when `refine`.
inline std::string Route_Control_File(const std::string& fixture, const Data_Kind& k, bool simulate, double scale = 1.0,
                                      bool refine = false) {
    const Route_Phase ph = Split_Fixture(fixture, k.npr);
    const double* c = ph.cell;
    const std::string &body = ph.body, &tail = ph.tail;
    const bool tof = k.uni == 1, edx = k.uni == 2;
    const int job = simulate ? (k.job < 0 ? -3 : 3) : k.job;
    std::string t = "COMM one phase on " + std::string(k.name) + "\n";
    t += "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
    t += Fmt("%4d%4d   1   0   0   0   0   0   0   0   0   0   0   0   0%4d   0%4d   0\n!\n", job, k.npr, k.uni, k.opt);
    t += "!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n";
    t += "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0\n!\n";
    if (k.uni == 0) {
        t += "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
        t += " 1.500000 1.500000  0.00000   70.000  8.0000  0.0000  0.0000    0.00    0.0000  0.0000\n!\n";
        t += "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n";
        t += Fmt(" 10  0.01  1.00  1.00  1.00  1.00  %10.4f %10.6f %10.4f   0.000   0.000\n", k.lo, k.step, k.hi);
    } else {
        t += "!  Bkpos        Wdt    Iabscor\n   12000.000   10.00     0\n!\n";
        t += "!NCY  Eps  R_at  R_an  R_pr  R_gl        min      <Step>         max\n";
        t += Fmt(" 10  0.01  1.00  1.00  1.00  1.00  %10.4f %10.4f %10.4f\n", k.lo, k.step, k.hi);
    }
    t += Fmt("!\n%8d    !Number of refined parameters\n!\n", refine ? 1 : 0);
    if (k.uni == 0)
        t += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n"
             "  0.00000    0.0  0.00000    0.0  0.00000    0.0 1.500000    0.00   0\n";
    else if (tof)
        t += "!    Zero    Code      Dtt1    Code      Dtt2    Code   2ThetaBank    Code MORE\n"
             "     0.000    0.00 10000.000    0.00     0.000    0.00   150.000    0.00   0\n";
    else
        t += "!    Zero    Code      StE1    Code      StE2    Code   2ThetaBank    Code MORE\n"
             "     0.000    0.00    23.950    0.00     0.000    0.00    30.000    0.00   0\n";
    t += "!   Background\n     100.000       0.000       0.000       0.000       0.000       0.000\n"
         "        0.00        0.00        0.00        0.00        0.00        0.00\n"
         "!-------------------------------------------------------------------------------\n"
         "!  Data for PHASE number:   1\n"
         "!-------------------------------------------------------------------------------\n";
    t += body;
    t += "!-------> Profile Parameters for Pattern #  1\n";
    t += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    t += Fmt("  %10.4E  0.00000   0.00000   0.00000   0.00000   0.00000       0\n", scale);
    t += Fmt("    %s      0.000     0.000     0.000     0.000     0.000\n", refine ? "11.00" : " 0.00");
    const std::string cell_line = Fmt("  %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f\n", c[0], c[1], c[2], c[3], c[4], c[5]) +
                                  "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n";
    if (tof) {
        t += "!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model\n"
             "       0.000    210.000      0.000      0.000      0.000      0.000      0.000   0\n"
             "        0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
             "!    Gam-2     Gam-1     Gam-0     LStr       LSiz\n"
             "     0.000     0.000     0.000     0.000     0.000\n"
             "      0.00      0.00      0.00      0.00      0.00\n"
             "!     a          b         c        alpha      beta       gamma\n" +
             cell_line +
             "!      Pref1      Pref2        alph0       beta0       alph1       beta1\n"
             "    0.000000    0.000000    0.000000    0.030000    0.200000    0.005000\n"
             "        0.00        0.00        0.00        0.00        0.00        0.00\n"
             "!Absorption correction parameters\n"
             "   0.00000    0.00   0.00000    0.00            ABS: ABSCOR1  ABSCOR2\n";
    } else {
        t += "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
        t += edx ? "   0.000000   0.000000   0.002500   0.000000   0.020000   0.000000   0.000000    0\n"
                 : "   0.050000  -0.050000   0.050000   0.000000   0.020000   0.000000   0.000000    0\n";
        t += "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n"
             "!     a          b         c        alpha      beta       gamma\n" +
             cell_line +
             "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n"
             "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
             "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
    }
    t += tail;
    t += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n" + Fmt("  %10.3f  %10.3f       1\n", k.lo, k.hi);
    return t;
}

// The data file of kind k: y at every point (the background of the control
// file added), Poisson-like sigmas.
inline std::string Route_Data_File(const Data_Kind& k, const std::vector<float>& y) {
    std::string t = "XYDATA\nroute test\n\n\n!\n!\n";
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double v = double(y[i]) + 100.0;
        t += Fmt("%14.5f %14.4f %10.4f\n", k.lo + double(i) * k.step, v, std::sqrt(std::max(v, 1.0)));
    }
    return t;
}

}  // namespace Korvel::Testing
