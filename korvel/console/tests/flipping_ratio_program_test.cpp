// kv2k on polarised-neutron flipping ratios of a rock-salt Ni2+ ferromagnet
// whose magnetic atom has the spherical form factor "MPOL": the ratios and
// the initial form-factor listing against numpy's sums over the cell
// (tools/gen_flipr_mpol_reference.py: scattering lengths and <j0>, <j2> of
// python3-periodictable), and the form-factor weights refined back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/tests/run_kv2k.hpp"
#include "math/fixed_text.hpp"
#include "run/tests/sx_job.hpp"
#include "state/atom_tables.hpp"
#include "state/cycle_tables.hpp"
#include "state/tests/temp_folder.hpp"
#include "math/ascii.hpp"

namespace Korvel {
namespace {

using Testing::Line;

struct Flip_Obs {
    int h, k, l;
    double q2, R_obs, sigma, R;
};
struct Flip_Atom {
    std::string label, element;
    double x, y, z, biso, b;
};
struct Flip_Reference {
    std::vector<Flip_Atom> atoms;
    std::vector<Flip_Obs> obs;
    std::vector<double> ff;   // at sin(theta)/lambda = 0.01 .. 1.00
    double a = 0, Pp = 0, Pm = 0, W0 = 0, W2 = 0;
};

Flip_Reference Read_Reference() {
    Flip_Reference f;
    std::ifstream in(std::string(KORVEL_TEST_DATA) + "/flipr_mpol.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "cell") s >> f.a;
        else if (key == "polar") s >> f.Pp >> f.Pm;
        else if (key == "weights") s >> f.W0 >> f.W2;
        else if (key == "atom") {
            Flip_Atom a;
            s >> a.label >> a.element >> a.x >> a.y >> a.z >> a.biso >> a.b;
            f.atoms.push_back(a);
        } else if (key == "ff") {
            double st, v;
            s >> st >> v;
            f.ff.push_back(v);
        } else if (key == "obs") {
            Flip_Obs o;
            s >> o.h >> o.k >> o.l >> o.q2 >> o.R_obs >> o.sigma >> o.R;
            f.obs.push_back(o);
        }
    }
    return f;
}

// flip.int (q2 given per record, no orientation matrix) and flip.kvc: the
// Ni2 atom "MPOL" with N_type 4 and its weights W0, W2 (codes 11 and 21
// when refined), the O atom plain; the scattering lengths of the reference
// given as the pattern's own species.
// With `orbital` the Ni2 atom is a "DIPO" p_z orbital of hydrogen-like 2p
// radial function (Zeff 3) instead, its Occ and A(11+) the codes 11, 21.
void Write_Job(const Flip_Reference& f, double W0, double W2, bool refine, bool orbital = false) {
    std::ofstream dat("flip.int");
    dat << "numpy flipping ratios of a rock-salt Ni2+ ferromagnet\n(3i4,2f12.6,i4,5f8.4)\n"
        << "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat\n"
        << Line("  0.8400  2  0  %.4f  %.4f  0  0  0", f.Pp, f.Pm);
    for (const Flip_Obs& o : f.obs)
        dat << Line("%4d%4d%4d%12.6f%12.6f%4d%8.4f%8.4f%8.4f%8.4f%8.4f", o.h, o.k, o.l, o.R_obs, o.sigma, 1, o.q2, 0.0,
                    0.0, 0.0, 0.0);
    std::string species = "! Additional scattering factors for Pattern#  1\n";
    for (const Flip_Atom& a : f.atoms) {
        std::string name = a.element;
        LTCX_Ascii::To_Upper(name);
        species += Line("%-4s %10.6f %10.5f   0", name.c_str(), a.b, 0.0);
    }
    const double occ = 1.0 / 48.0;   // 4a and 4b of F m -3 m
    std::string t = "COMM flipping ratios of a rock-salt Ni2+ ferromagnet\n"
                    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                    "   1   7   1   0   0   2   0   0   0   0   0   0   0   0   1   0   0   0   0\n"
                    "!\n!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                    "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
                    "!\n!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
                    " 20  0.01  1.00  1.00  1.00  1.00      2.0000   0.020000    90.0000   0.000   0.000\n" +
                    species + "!\n      " + std::string(refine ? "2" : "0") +
                    "    !Number of refined parameters\n"
                    "!-------------------------------------------------------------------------------\n"
                    "!  Data for PHASE number:   1\n"
                    "!-------------------------------------------------------------------------------\n"
                    "Ni2+ ferromagnet\n!\n!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
                    "   2   0   0 0.0 0.0 1.0  10   4   0   0   0          0.000   0   7   1\n"
                    "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                    "   0   0   0   0   0   0  1.0000  1.0000  0.0000  0.0000    1      0      0      0\n"
                    "F m -3 m             <--Space group symbol\n"
                    "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes\n";
    for (const Flip_Atom& a : f.atoms) {
        const bool ni = a.element == "Ni";
        t += Line("%-6s %-4s      %d  0 %10.5f%10.5f%10.5f%10.5f%10.5f %4d %4d", a.label.c_str(),
                  ni ? (orbital ? "DIPO" : "MPOL") : "O",
                  ni ? 1 : 0, a.x, a.y, a.z, a.biso, occ, ni ? 4 : 0, 0);
        t += "                          0.00      0.00      0.00      0.00      0.00\n";
        if (!ni) continue;
        if (orbital)
            t += Line("%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f <- p-orbital", 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 3.0);
        else
            t += Line("%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f <-FormFactor", W0, W2, 0.0, 0.0, 0.0, 0.0, 0.0);
        t += std::string(refine ? "     11.00     21.00" : "      0.00      0.00") +
             "      0.00      0.00      0.00      0.00      0.00\n";
        t += Line("%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f%10.5f", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        t += "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n";
        if (orbital) t += "  2  2\n   0.0000   0.0000  0.0000  1.0000\n";
    }
    t += "!-------> Profile Parameters for Pattern #  1\n"
         "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_scale\n"
         "   1.00000    0.00000    0.00000    0.00000    0.00000    0.00000    1\n"
         "      0.00       0.00       0.00       0.00       0.00       0.00\n"
         "!  Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model\n"
         "   0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0\n"
         "      0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
         "!     a          b         c        alpha      beta       gamma      #Cell Info\n" +
         Line("%11.6f%11.6f%11.6f  90.000000  90.000000  90.000000", f.a, f.a, f.a) +
         "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "!  x-Lamb1_2  Dum1   Dum2   Dum3   Chir_frac\n"
         "   0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "      0.00       0.00       0.00       0.00       0.00\n";
    std::ofstream("flip.kvc") << t;
}

// The 100 values of the listing's initial form-factor table of atom Ni2.
std::vector<double> Listed_Form_Factor(const std::string& listing) {
    std::vector<double> v;
    const std::string mark = " => Initial magnetic form-factor for atom: Ni2     MPOL";
    std::size_t at = listing.find(mark);
    if (at == std::string::npos) return v;
    at = listing.find("(step=0.01):", at);
    std::istringstream s(listing.substr(at + 12));
    for (double x; v.size() < 100 && s >> x;) v.push_back(x);
    return v;
}

TEST(Flipping_Ratio_Program, SphericalFormFactorAgainstNumpyAndRefinedBack) {
    Testing::Two_Threads threads;
    Testing::Temp_Folder dir{"flipr_kv2k"};
    const Flip_Reference f = Read_Reference();
    ASSERT_EQ(f.obs.size(), 46u);
    ASSERT_EQ(f.ff.size(), 100u);

    // The true weights, nothing refined: the program's ratios are numpy's.
    Write_Job(f, f.W0, f.W2, false);
    const Testing::Run_Result fixed = Testing::Run_Kv2k("flip");
    ASSERT_EQ(fixed.exit, 0) << fixed.console;
    ASSERT_EQ(fixed.ratios.size(), f.obs.size());
    for (std::size_t j = 0; j < f.obs.size(); ++j) {
        const Flip_Obs& o = f.obs[j];
        EXPECT_NEAR(fixed.ratios[j], o.R, 1.2e-4 * o.R) << o.h << ' ' << o.k << ' ' << o.l << " q2 " << o.q2;
    }
    const std::vector<double> listed = Listed_Form_Factor(Testing::Slurp("flip.out"));
    ASSERT_EQ(listed.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) EXPECT_NEAR(listed[i], f.ff[i], 1.5e-5) << "s = " << 0.01 * double(i + 1);

    // From W0 1.8, W2 0.7: both weights back within 3 sigma.
    Write_Job(f, 1.8, 0.7, true);
    const Testing::Run_Result refined = Testing::Run_Kv2k("flip");
    ASSERT_EQ(refined.exit, 0) << refined.console;
    const double truth[2] = {f.W0, f.W2};
    ASSERT_EQ(refined.params.size(), 2u) << refined.console;
    int k = 0;
    for (const auto& [name, p] : refined.params) {
        SCOPED_TRACE(name);
        const double want = name.find("FF1") != std::string::npos ? truth[0] : truth[1];
        EXPECT_GT(p.sigma, 0.0);
        EXPECT_LE(std::abs(p.value - want), 3.0 * p.sigma) << p.value << " +- " << p.sigma;
        ++k;
    }
    EXPECT_EQ(k, 2);
}

// A stop reached while the ratios are computed, inside the parallel region
// of the reflection pass: the Ni2 p orbital's Zeff driven to -0.5 between the
// first and second cycles (where a shift can leave it; the reader refuses it
// in a file) stops the hydrogen-like radial function at every reflection.
// The run ends as an error (exit 1) with that message shown once, whatever
// the thread count (the ratios' pass keeps to one thread of its region),
// and leaves the control file as it was and no new one.
TEST(Flipping_Ratio_Program, StopInTheReflectionPassEndsTheRunAsAnError) {
    Testing::Temp_Folder dir{"flipr_stop"};
    const Flip_Reference f = Read_Reference();
    ASSERT_FALSE(f.obs.empty());

    // The orbital route itself runs: finite ratios, every one of them.
    {
        Testing::Two_Threads threads;
        Write_Job(f, f.W0, f.W2, false, true);
        const Testing::Run_Result plain = Testing::Run_Kv2k("flip");
        ASSERT_EQ(plain.exit, 0) << plain.console;
        ASSERT_EQ(plain.ratios.size(), f.obs.size());
        for (float r : plain.ratios) EXPECT_TRUE(std::isfinite(r) && r > 0.0f) << r;
    }

    const std::string stop = "Zeff smaller or equal zero in hydrogen-like radial function";
    const int before = omp_get_max_threads();
    for (int threads : {1, 2}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        omp_set_num_threads(threads);
        Write_Job(f, f.W0, f.W2, true, true);
        const std::string kvc = Testing::Read_File("flip.kvc");
        std::ostringstream console;
        std::istringstream closed_input;
        auto job = Testing::Console_Job(console, closed_input);
        int calls = 0;
        auto calc = job->cycle_routines.CALC_INTINT;
        job->cycle_routines.CALC_INTINT = [&calls, calc](Job_State& j, int n, int nparam) {
            if (++calls == 2)
                for (int i = 1; i <= NATS; ++i)
                    if (LTCX_Text::Trimmed(j.atoms.Species[std::size_t(i - 1)]) == "DIPO")
                        j.atoms.value[Atom_Tables::Index(i, 25)] = -0.5f;   // Zeff of the p orbital
            calc(j, n, nparam);
        };
        const std::vector<std::string> args{"flip"};
        const int exit = KV2K_MAIN(*job, args, console, Kv2k_Options{"LIN", true});
        const std::string text = console.str();
        EXPECT_EQ(exit, 1) << text;
        EXPECT_EQ(calls, 2);
        const std::size_t at = text.find(stop);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find(stop, at + 1), std::string::npos) << "shown twice:\n" << text;
        EXPECT_EQ(text.find("Convergence reached"), std::string::npos);
        // The listing, closed by the run driver, ends with the reason.
        EXPECT_NE(Testing::Read_File("flip.out").find(stop), std::string::npos);
        EXPECT_EQ(Testing::Read_File("flip.kvc"), kvc);
        EXPECT_FALSE(std::filesystem::exists("flip.new"));
    }
    omp_set_num_threads(before);
}

}  // namespace
}  // namespace Korvel
