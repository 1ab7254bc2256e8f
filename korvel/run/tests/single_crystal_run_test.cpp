// A whole single-crystal refinement through RUN_JOB: the control file and the
// intensity file of cctbx's F2 of a P 1 21/c 1 crystal of 12 atoms
// (tools/gen_intint_refinement_reference.py), started from displaced
// positions, B and scale; the final output is a stand-in until the
// reflection listings are built.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "run/run_job.hpp"
#include "state/job_state.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

struct Atom {
    std::string label, element;
    double x, y, z, b;
};

std::string Line(const char* fmt, auto... v) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, v...);
    return std::string(buf) + "\n";
}

struct Sx_Fixture {
    std::vector<Atom> atoms;
    int nobs = 0;
};

// Writes sx.int and sx.kvc of the cctbx crystal, started from displaced
// positions; `final_files` sets Prf and Kvc (the control file written back).
Sx_Fixture Write_Sx_Job(bool prf, bool twin = false) {
    Sx_Fixture fx;
    auto& atoms = fx.atoms;
    int& nobs = fx.nobs;
    std::ifstream ref(std::string(KORVEL_SOURCE_ROOT) + "/korvel/single_crystal/tests/data/intint_refinement.txt");
    std::string records, species = "! Additional scattering factors for Pattern#  1\n";
    for (std::string l; std::getline(ref, l);) {
        std::istringstream s(l);
        std::string key;
        s >> key;
        if (key == "species") {
            // cctbx's coefficients, without dispersion: the user species of the run.
            std::string name;
            s >> name;
            species += name + "   0.00000   0.00000   0\n";
            for (int c = 0; c < 9; ++c) {
                double v;
                s >> v;
                species += Line("%12.6f", v).substr(0, 12);
            }
            species += "\n";
        } else if (key == "atom") {
            Atom a;
            double occ;
            s >> a.label >> a.element >> a.x >> a.y >> a.z >> a.b >> occ;
            atoms.push_back(a);
        } else if (key == "obs") {
            int h, k, l2;
            double f2, sig, truth;
            s >> h >> k >> l2 >> f2 >> sig >> truth;
            if (twin) {
                // Two domains of fractions 0.7 and 0.3 (codes 1 and 2).
                records += Line("%4d%4d%4d%14.4f%14.4f%4d", h, k, l2, 0.7 * f2, 0.7 * sig, 1);
                records += Line("%4d%4d%4d%14.4f%14.4f%4d", h, k, l2, 0.3 * f2, 0.3 * sig, 2);
                nobs += 2;
            } else {
                records += Line("%4d%4d%4d%14.4f%14.4f%4d", h, k, l2, f2, sig, 1);
                ++nobs;
            }
        }
    }
    std::ofstream("sx.int") << "cctbx F2 of a P 1 21/c 1 crystal\n(3i4,2f14.4,i4,3f8.4)\n!  Lambda  Itypdata  iPow\n  0.7107  0  0\n"
                            << records;
    std::string t = "COMM single-crystal refinement of cctbx intensities\n"
                    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                    "   0   7   1   0   0   4   0   0   0   0   0   0   0   0   1   0   0   0   0\n"
                    "!\n!Ipr Ppl Ioc Mat Kvc Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                    "   0   0   1   0" + std::string(prf ? "   1" : "   0") + "   0   0   0   0" + std::string(prf ? "   1" : "   0") +
                    "   0   0   0   0   0   0   0\n"
                    "!\n!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
                    " 30  0.01  1.00  1.00  1.00  1.00      2.0000   0.020000    90.0000   0.000   0.000\n"
                    + species +
                    "!\n      " + std::string(twin ? "50" : "49") + "    !Number of refined parameters\n"
                    "!-------------------------------------------------------------------------------\n"
                    "!  Data for PHASE number:   1\n"
                    "!-------------------------------------------------------------------------------\n"
                    "Test crystal\n!\n!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
                    "  12   0   0 0.0 0.0 1.0   0   4   0   0   0          0.000   0   7   1\n"
                    "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                    "   0   0   0   0   0   0  1.0000  1.0000  0.0000  0.0000    0      0      0      " +
                    std::string(twin ? "2" : "0") + "\n"
                    "P 1 21/c 1           <--Space group symbol\n"
                    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    int p = 0;
    for (std::size_t j = 0; j < atoms.size(); ++j) {
        Atom a = atoms[j];
        const int jj = int(j) + 1;
        double* c[3] = {&a.x, &a.y, &a.z};
        *c[jj % 3] += jj % 2 ? 0.02 : -0.02;
        t += Line("%-6s %-4s %9.5f%9.5f%9.5f%9.5f%10.5f   0   0   0    0", a.label.c_str(), a.element.c_str(), a.x, a.y,
                  a.z, a.b + 0.3, 1.0);
        t += Line("               %9.2f%9.2f%9.2f%9.2f%9.2f", 10.0 * (p + 1) + 1, 10.0 * (p + 2) + 1, 10.0 * (p + 3) + 1,
                  10.0 * (p + 4) + 1, 0.0);
        p += 4;
    }
    t += "!-------> Profile Parameters for Pattern #  1\n"
         "!  Scale1     Scale2     Scale3     Scale4     Scale5     Scale6   N_scale\n"
         + std::string(twin ? "   1.20000    0.50000    0.00000    0.00000    0.00000    0.00000\n"
                              "    491.00     501.00       0.00       0.00       0.00       0.00\n"
                            : "   1.20000    0.00000    0.00000    0.00000    0.00000    0.00000    1\n"
                              "    491.00       0.00       0.00       0.00       0.00       0.00\n") +
         "!  Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model\n"
         "   0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000    0\n"
         "      0.00       0.00       0.00       0.00       0.00       0.00       0.00\n"
         "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
         "   7.123000   9.348000  10.477000  90.000000 105.200000  90.000000\n"
         "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "!  x-Lamb1_2  Dum1   Dum2   Dum3   Chir_frac\n"
         "   0.00000    0.00000    0.00000    0.00000    0.00000\n"
         "      0.00       0.00       0.00       0.00       0.00\n";
    std::ofstream("sx.kvc") << t;
    return fx;
}

TEST(Single_Crystal_Run, RefinesCctbxIntensitiesFromADisplacedModel) {
    Testing::Temp_Folder dir{"sx_run"};
    const Sx_Fixture fx = Write_Sx_Job(false);
    const auto& atoms = fx.atoms;
    const int nobs = fx.nobs;
    ASSERT_EQ(atoms.size(), 12u);

    auto job = std::make_unique<Job_State>();
    auto* hooks = Testing::Record_Messages(*job);
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "sx";
    job->entry_points.EXPUT = [](Job_State&, int) {};
    EXPECT_EQ(RUN_JOB(*job, 0), Run_Status::finished);
    std::string said;
    for (const auto& l : hooks->lines) said += l + "\n";
    ASSERT_EQ(job->run.stop_text, "") << said;
    EXPECT_LT(job->cycle.phase_r.RBRAGG[0], 2.0f);
    EXPECT_GT(job->int_data.At(1, 1).Chi2, 0.5f);
    EXPECT_LT(job->int_data.At(1, 1).Chi2, 2.0f);
    EXPECT_EQ(job->int_data.At(1, 1).Nref, nobs);
    // cctbx's model within 3 standard deviations.
    for (std::size_t j = 0; j < atoms.size(); ++j) {
        const double want[4] = {atoms[j].x, atoms[j].y, atoms[j].z, atoms[j].b};
        for (int q = 1; q <= 4; ++q) {
            const std::size_t i = Atom_Tables::Index(int(j) + 1, q);
            const int num = job->atoms.number[i];
            ASSERT_GT(num, 0);
            const double sd = job->work.param.SVALX(std::size_t(num));
            EXPECT_NEAR(job->atoms.value[i], want[q - 1], 3 * sd + 1e-6) << atoms[j].label << " " << q;
        }
    }
}

}  // namespace
}  // namespace Korvel

namespace Korvel {
namespace {

std::string Slurp(const std::string& name) {
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Single_Crystal_Run, FinalOutputWritesListingsSortedListAndBadReflections) {
    Testing::Temp_Folder dir{"sx_final"};
    const Sx_Fixture fx = Write_Sx_Job(true);
    const std::string kvc_before = Slurp("sx.kvc");
    auto job = std::make_unique<Job_State>();
    auto* hooks = Testing::Record_Messages(*job);
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "sx";
    EXPECT_EQ(RUN_JOB(*job, 0), Run_Status::finished);
    std::string said;
    for (const auto& l : hooks->lines) said += l + "\n";
    ASSERT_EQ(job->run.stop_text, "") << said;
    for (const auto& p : job->run.pending) EXPECT_NE(p, "INTINT_LISTINGS");

    // The listing: one table line per reflection under the heading.
    const std::string out = Slurp("sx.out");
    const std::size_t head = out.find(" => F2cal= scale*Corr*F2\n   h   k   l ivk   cod      F2obs");
    ASSERT_NE(head, std::string::npos);
    // The sorted list: every counted reflection, by ascending sin(theta)/lambda.
    std::ifstream prf("sx.prf");
    std::string l;
    std::getline(prf, l);
    EXPECT_EQ(l, " single-crystal refinement of cctbx intensities");
    std::getline(prf, l);
    EXPECT_EQ(l.substr(0, 13), " Sinthet/lamb");
    int lines = 0;
    double last = -1.0;
    while (std::getline(prf, l)) {
        const double s = std::stod(l.substr(0, 12));
        EXPECT_GE(s, last) << l;
        last = s;
        ++lines;
    }
    EXPECT_EQ(lines, job->int_data.At(1, 1).Nobs);
    EXPECT_GT(lines, fx.nobs / 2);
    // The bad reflections: above 0.6 of the largest |delta/sigma|.
    std::ifstream bad("sx_bad_refl.hkl");
    std::vector<std::string> b;
    while (std::getline(bad, l)) b.push_back(l);
    ASSERT_GE(b.size(), 7u);
    EXPECT_EQ(b[0], "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)");
    EXPECT_EQ(b[2], "  => KVC-file:sx.kvc");
    const double limit = 0.6 * job->int_data.MAX_DELTA_SIGMA;
    for (std::size_t i = 6; i < b.size(); ++i) EXPECT_GT(std::abs(std::stod(b[i].substr(48, 14))), limit) << b[i];
    // The control file is written back with the refined values, the old one kept.
    EXPECT_NE(Slurp("sx.kvc"), kvc_before);
    EXPECT_EQ(Slurp("sx.kvc.old"), kvc_before);
}


TEST(Single_Crystal_Run, MissingIntensityFileStopsAndKeepsEarlierFiles) {
    Testing::Temp_Folder dir{"sx_missing"};
    Write_Sx_Job(true);
    std::remove("sx.int");
    for (const char* name : {"sx.prf", "sx_bad_refl.hkl", "sx.kvc.old"}) std::ofstream(name) << "earlier " << name << "\n";
    const std::string kvc_before = Slurp("sx.kvc");
    auto job = std::make_unique<Job_State>();
    Testing::Record_Messages(*job);
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "sx";
    EXPECT_EQ(RUN_JOB(*job, 0), Run_Status::failed);
    EXPECT_NE(job->run.stop_text.find("sx.int"), std::string::npos) << job->run.stop_text;
    EXPECT_EQ(Slurp("sx.kvc"), kvc_before);
    for (const char* name : {"sx.prf", "sx_bad_refl.hkl", "sx.kvc.old"})
        EXPECT_EQ(Slurp(name), std::string("earlier ") + name + "\n");
}


TEST(Single_Crystal_Run, TwinnedJobRefinesTheDomainFraction) {
    Testing::Temp_Folder dir{"sx_twin"};
    const Sx_Fixture fx = Write_Sx_Job(true, true);
    auto job = std::make_unique<Job_State>();
    auto* hooks = Testing::Record_Messages(*job);
    job->shell.CODEFIL[0] = job->shell.CODEFIL[1] = "sx";
    EXPECT_EQ(RUN_JOB(*job, 0), Run_Status::finished);
    std::string said;
    for (const auto& l : hooks->lines) said += l + "\n";
    ASSERT_EQ(job->run.stop_text, "") << said;
    EXPECT_EQ(job->int_data.At(1, 1).Nref, fx.nobs);
    auto value = [&](int q) { return job->phase_params.value[Phase_Params::Index(1, q, 1)]; };
    auto sd = [&](int q) { return job->work.param.SVALX(std::size_t(job->phase_params.number[Phase_Params::Index(1, q, 1)])); };
    EXPECT_NEAR(value(2), 0.7, 3 * std::sqrt(2.0) * sd(2) + 1e-4);
    EXPECT_NEAR(value(1), 1.0, 3 * std::sqrt(2.0) * sd(1) + 1e-4);
    // Both domains carry the same noisy observation, which the weights count
    // twice: the true scatter is sqrt(2) times the sigma the cycles report.
    const double wide = 3.0 * std::sqrt(2.0);
    for (std::size_t j = 0; j < fx.atoms.size(); ++j) {
        const double want[4] = {fx.atoms[j].x, fx.atoms[j].y, fx.atoms[j].z, fx.atoms[j].b};
        for (int q = 1; q <= 4; ++q) {
            const std::size_t i = Atom_Tables::Index(int(j) + 1, q);
            EXPECT_NEAR(job->atoms.value[i], want[q - 1], wide * job->work.param.SVALX(std::size_t(job->atoms.number[i])) + 1e-6)
                << fx.atoms[j].label << " " << q;
        }
    }
    EXPECT_NE(Slurp("sx.prf").find(" Sinthet/lamb"), std::string::npos);
    EXPECT_NE(Slurp("sx_bad_refl.hkl").find("  => KVC-file:sx.kvc"), std::string::npos);
    EXPECT_NE(Slurp("sx.kvc"), Slurp("sx.kvc.old"));
}

}  // namespace
}  // namespace Korvel
