// The Laue reader, the assignment of observations to generated reflections,
// the corrections of one observation and the Laue cycle.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reflections.hpp"
#include "single_crystal/laue/laue.hpp"
#include "single_crystal/laue/tests/laue_crystal.hpp"
#include "single_crystal/single_crystal.hpp"
#include "single_crystal/tests/intint_job.hpp"
#include "state/fatal.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/laue_data.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/recording.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Read_File;
using Testing::Write_File;

const auto& Cell = Testing::Laue_Cell;
const auto& Atoms = Testing::Laue_Atoms;

template <class F>
std::string Stop_Text(F&& f) {
    try {
        f();
    } catch (const Run_Stop& e) {
        return e.what();
    }
    return "";
}

struct Laue_Fixture : ::testing::Test {
    Testing::Temp_Folder dir{"laue"};
    Testing::Intint_Job ij{"P 21/c", Cell, Atoms, 2000, 40};
    Job_State& job = ij.job;
    Recording_Hooks* hooks = nullptr;
    void SetUp() override {
        hooks = Testing::Record_Messages(job);
        job.shell.CODEFIL[0] = "job";
        OPEN_RUN_FILE(job, 2, 0, 1);
        ASSERT_TRUE(Testing::Set_Laue_Cell(job));
        Pattern_Entry& p = job.patt.pattern[0];
        p.Uni = 10;
        p.Lambda_min = 0.8f, p.Lambda_max = 2.0f, p.Lambda_norm = 1.2f;
        p.Thmin = 0.05f, p.Thmax = 0.6f, p.Delta_SinTL = 0.002f;
        p.Iwg = 0;
        job.phase.In_Pattern(1, 1).Contribution = 1;
    }
    std::string Messages() {
        std::string all;
        for (const auto& m : hooks->lines) all += m + "\n";
        return all;
    }
    float Stl(int h, int k, int l) const { return float(std::sqrt(Testing::Sin_Theta_Over_Lambda_Sq(Cell, h, k, l))); }
    // One raw data line: h k l F2 sigma r3 d r5 beta lambda r8 r9.
    std::string Line(int h, int k, int l, float f2, float sigma, float lambda, float beta = 10.0f) const {
        const float d = 0.5f / Stl(h, k, l);
        char b[200];
        std::snprintf(b, sizeof b, "%4d%4d%4d %10.3f %8.3f 0.0 %9.5f 0.0 %7.2f %8.5f 0.0 0.0\n", h, k, l, f2, sigma, d, beta,
                      lambda);
        return b;
    }
    void Use_Files(std::vector<std::string> names) {
        Pattern_Entry& p = job.patt.pattern[0];
        p.Laue_Files = names;
        p.Laue_Sets = int(names.size());
    }
    std::size_t Row(int j) const { return std::size_t(job.dims.MaxREFLX - j); }
};

TEST_F(Laue_Fixture, ReaderStoresDataSetsBandAndForbiddenReflections) {
    Write_File("a.dat", "title\n! comment\n" + Line(1, 0, 0, 100, 10, 1.0f) + Line(0, 1, 0, 50, 5, 1.0f) +  // 010 absent
                            Line(1, 1, 1, 30, 0, 2.0f) +      // sigma 0 -> 2, lambda at the band's end: inside
                            Line(1, 1, 2, 40, 4, 2.1f) +      // outside the band: kept, excluded
                            "   0   0   0\n" + Line(2, 2, 2, 1, 1, 1.0f));
    // An unreadable line with no reflection after it ends the set, with a warning.
    Write_File("b.dat", "second set\n" + Line(-1, 1, 1, 60, 6, 1.5f) + "1 2 three\n" + "end of the set\n");
    Use_Files({"a.dat", "b.dat"});
    job.phase.In_Pattern(1, 1).RMub = 1.0f;
    READ_LAUE_INTENS(job, 1, 1);
    const Int_Phase_Data& d = job.int_data.At(1, 1);
    auto& R = job.work.refl;
    ASSERT_EQ(d.Nref, 5);
    EXPECT_EQ(d.Nobs, 3);  // 100, 30 (sigma 2) and 60; the forbidden and out-of-band ones are excluded
    EXPECT_FLOAT_EQ(d.SumF2, 190.0f);
    EXPECT_EQ(R.ICOD(Row(2), 0), 0);
    EXPECT_EQ(R.ICOD(Row(3), 0), 1);
    EXPECT_EQ(R.SIGM(Row(3), 0), 2.0f);
    EXPECT_EQ(R.ICOD(Row(4), 0), 0);
    EXPECT_EQ(job.int_data.laue.Set(1, job.dims.MaxREFLX), 1);
    EXPECT_EQ(job.int_data.laue.Set(1, job.dims.MaxREFLX - 4), 2);
    EXPECT_NEAR(R.REFS(Row(1), 3, 0), Stl(1, 0, 0), 1e-5f);
    EXPECT_NEAR(R.REFS(Row(1), 2, 0), 4.0f * std::pow(0.5f / Stl(1, 0, 0) / 1.0f, 2.0f), 1e-3f);  // (2d/lambda)^2
    EXPECT_EQ(R.BETI(Row(1), 0), 10.0f);
    EXPECT_NE(Messages().find("reading of b.dat ended at the unreadable line 3"), std::string::npos) << Messages();
    const std::string out = Testing::Channel_Text(job, 7);
    EXPECT_NE(out.find(" -> Reflection: (   0   1   0) with intensity:       50.00(        5.00)  of set  1 is forbidden (excluded)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("outside then considered wavelength range. Observed Lambda = 2.10000"), std::string::npos);
    // Read once per job: a second phase of the pattern reads nothing.
    job.kvc.Nph = 2;
    READ_LAUE_INTENS(job, 1, 2);
    EXPECT_EQ(job.int_data.At(1, 2).Nref, 0);
    EXPECT_EQ(job.int_data.At(1, 1).Nref, 5);
}

TEST_F(Laue_Fixture, ReaderErrorsNameFileAndLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"t\n 1 0 0 10 1 0 0.0 0 10 1.0 0 0\n", "d-spacing that is not positive in the LAUE reflection file (x.dat, line 2)"},
        {"t\n 1 0 0 10 1 0 2.0 0 90 1.0 0 0\n", "cos beta = 0) in the LAUE reflection file (x.dat, line 2)"},
        {"t\n 300 0 0 10 1 0 2.0 0 10 1.0 0 0\n", "Indices outside -128..127 in the LAUE reflection file (x.dat, line 2)"},
        {"t\n 0 0 0\n", "Zero reflections"},
        // a damaged line among the reflections: the one after it would be lost
        {"t\n 1 0 0 10 1 0 2.0 0 10 1.0 0 0\n 1 1 O 10 1 0 2.0 0 10 1.0 0 0\n 1 1 1 10 1 0 2.0 0 10 1.0 0 0\n",
         "Unreadable reflection in the LAUE reflection file (x.dat, line 3)"},
    };
    for (const auto& c : cases) {
        Write_File("x.dat", c.text);
        Use_Files({"x.dat"});
        job.int_data.laue.Read_Once.clear();
        try {
            READ_LAUE_INTENS(job, 1, 1);
            ADD_FAILURE() << c.text;
        } catch (const Run_Stop& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The set-up refuses what the cycle could not compute: a band of zero width
// for the Chebyshev models, a structure type no kernel serves.
TEST_F(Laue_Fixture, SetUpRefusesAZeroBandAndAnUnservedStructureType) {
    Pattern_Entry& p = job.patt.pattern[0];
    p.Inc_Spect = 1;
    p.Lambda_max = p.Lambda_min;
    EXPECT_EQ(Stop_Text([&] { CHECK_LAUE_PATTERN(job, 1); }), " Lambda_max must exceed Lambda_min of Laue pattern 1");
    p.Lambda_max = 2.0f;
    job.stfac.phase[0].Jbt = 7;
    EXPECT_EQ(Stop_Text([&] { CHECK_LAUE_PATTERN(job, 1); }),
              " No structure-factor routine serves the structure type Jbt =   7 of phase 1 of Laue pattern 1");
    job.stfac.phase[0].Jbt = 15;   // served as for monochromatic data
    EXPECT_EQ(Stop_Text([&] { CHECK_LAUE_PATTERN(job, 1); }), "");
    p.Abs_Model = 1;
    CHECK_LAUE_PATTERN(job, 1);
    CHECK_LAUE_PATTERN(job, 1);
    const std::string m = Messages();
    EXPECT_EQ(m.find("is read but not applied"), m.rfind("is read but not applied"));   // once per job
    EXPECT_NE(m.find("is read but not applied"), std::string::npos);
}

// With the phase column, an observation of another phase has no generated
// reflection in the reading phase's list: it is counted in one warning.
TEST_F(Laue_Fixture, OtherPhaseObservationsAreCountedInOneWarning) {
    job.kvc.Nph = 2;
    job.patt.pattern[0].Multiphase = 1;
    const auto with_phase = [&](int h, int k, int l, float lambda, int phase) {
        std::string t = Line(h, k, l, 10, 1, lambda);
        t.pop_back();
        return t + " " + std::to_string(phase) + ".0\n";
    };
    Write_File("m.dat", "title\n" + with_phase(1, 0, 0, 1.0f, 1) + with_phase(1, 1, 1, 1.1f, 2) + with_phase(0, 1, 1, 1.2f, 2));
    Use_Files({"m.dat"});
    READ_LAUE_INTENS(job, 1, 1);
    ASSERT_EQ(job.int_data.At(1, 1).Nref, 3);
    EXPECT_EQ(job.work.refl.Code_ph(Row(2), 0), 2);
    SET_LAUE_WAVELENGTHS(job);
    EXPECT_GE(job.int_data.laue.Kr(1, job.dims.MaxREFLX), 1);
    EXPECT_EQ(job.int_data.laue.Kr(1, job.dims.MaxREFLX - 1), 0);
    EXPECT_NE(Messages().find(" => WARNING: 2 satellite or other-phase observations of Laue pattern 1 have no generated reflection"),
              std::string::npos)
        << Messages();
}

// Random equivalents of P 21/c reflections (tools/gen_laue_assignment_reference.py)
// map to the generated reflection of their orbit: observations that cctbx's
// map_to_asu puts in one orbit share a generated reflection, others do not;
// one outside the sin(theta)/lambda range stays unassigned.
TEST_F(Laue_Fixture, ObservationsMapToTheGeneratedReflectionOfTheirOrbit) {
    std::ifstream ref(std::string(KORVEL_TEST_DATA) + "/laue_assignment.txt");
    ASSERT_TRUE(ref);
    const auto& spg = job.crystal.phase[0].SpG;
    std::string text = "title\n";
    std::vector<std::array<int, 3>> obs, asu;
    for (std::string line; std::getline(ref, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream is(line);
        std::array<int, 3> h{}, a{};
        float lambda = 0;
        ASSERT_TRUE(is >> h[0] >> h[1] >> h[2] >> a[0] >> a[1] >> a[2] >> lambda) << line;
        obs.push_back(h), asu.push_back(a);
        text += Line(h[0], h[1], h[2], 10, 1, lambda);
    }
    ASSERT_EQ(obs.size(), 500u);
    text += Line(9, 0, 0, 10, 1, 1.0f);  // s = 0.9: beyond the range
    Write_File("r.dat", text);
    Use_Files({"r.dat"});
    READ_LAUE_INTENS(job, 1, 1);
    SET_LAUE_WAVELENGTHS(job);
    const Laue_Data& L = job.int_data.laue;
    ASSERT_EQ(L.N_LAUE_PHASES, 1);
    const Laue_Generated& g = L.gen[0];
    std::map<std::array<int, 3>, int> row_of_orbit;
    std::set<int> rows;
    for (std::size_t j = 0; j < obs.size(); ++j) {
        const int r = L.Kr(1, job.dims.MaxREFLX - int(j));
        ASSERT_GE(r, 1) << obs[j][0] << " " << obs[j][1] << " " << obs[j][2];
        const auto& gh = g.hkl[std::size_t(r - 1)];
        EXPECT_TRUE(LTCX_Reflections_Utilities::Hkl_Equivi({asu[j][0], asu[j][1], asu[j][2]}, {gh[0], gh[1], gh[2]}, spg, true));
        const auto [it, fresh] = row_of_orbit.emplace(asu[j], r);
        EXPECT_EQ(it->second, r);   // one orbit, one generated reflection
        if (fresh) {
            EXPECT_TRUE(rows.insert(r).second);   // another orbit, another one
        }
    }
    EXPECT_EQ(L.Kr(1, job.dims.MaxREFLX - 500), 0);
    EXPECT_NE(Messages().find(" => Unasigned    reflections: 1\n => Asigned      reflections: 500"), std::string::npos);
    // The histogram: 501 observations in 100 bins.
    const std::string h = Read_File("exp_wavelength_histogram.dat");
    EXPECT_NE(h.find("  !  Histogram of observed wavelengths"), std::string::npos);
    int total = 0;
    for (int c : L.HIST_COUNT) total += c;
    EXPECT_EQ(total, 501);
    // A later Laue pattern writes its own files beside those of pattern 1.
    EXPECT_EQ(Laue_File_Name("exp_wavelength_histogram.dat", 1), "exp_wavelength_histogram.dat");
    EXPECT_EQ(Laue_File_Name("exp_wavelength_histogram.dat", 2), "exp_wavelength_histogram_2.dat");
    EXPECT_EQ(Laue_File_Name("correction_file.inf", 12), "correction_file_12.inf");
}

// Forty observations (twenty orbits, each seen as h k l and as -h -k -l at
// another wavelength) through the reader, the assignment, a cycle and the
// final agreement pass: the histogram file, the correction file and the
// Laue listing as golden text, with their numbers checked by hand first.
TEST_F(Laue_Fixture, HistogramCorrectionFileAndListingOfFortyObservations) {
    const int orbits[20][3] = {{1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {0, 2, 0},  {1, 2, 1},
                               {2, 1, 1}, {0, 0, 2}, {1, 0, 2}, {2, 2, 1}, {1, 3, 1}, {3, 1, 0}, {0, 3, 2},
                               {2, 1, 3}, {1, 1, -2}, {2, 0, -2}, {3, 2, 1}, {1, 4, 2}, {2, 3, -1}};
    std::string text = "forty observations\n";
    std::vector<double> lambdas, betas;
    std::vector<std::array<int, 3>> hkl;
    for (int j = 0; j < 40; ++j) {
        const int* o = orbits[j % 20];
        const int sign = j < 20 ? 1 : -1;
        const double lambda = 0.81 + 0.029 * j, beta = 2.0 + 1.5 * j;
        lambdas.push_back(lambda), betas.push_back(beta), hkl.push_back({sign * o[0], sign * o[1], sign * o[2]});
        text += Line(sign * o[0], sign * o[1], sign * o[2], float(100 + 37 * j), float(5 + j), float(lambda), float(beta));
    }
    Write_File("forty.dat", text);
    Use_Files({"forty.dat"});
    Pattern_Entry& pf = job.patt.pattern[0];
    pf.Inc_Spect = 1, pf.Det_Eff = 0, pf.Prf = 0;
    const double c[3] = {0.4, -0.25, 0.1};
    for (int i = 0; i < 3; ++i)
        job.globals.value[Pattern_Globals::Index(Global_Slot::Laue_Flux_1 + i, 1)] = float(c[i]);
    ij.Param(Phase_Slot::Scale) = 1.5f;
    READ_LAUE_INTENS(job, 1, 1);
    SET_LAUE_WAVELENGTHS(job);
    job.int_data.laue.Size_Report(40);
    Clear_Structure_Caches(job);
    ij.Clear_Normal();
    CALC_INTINT_LAUE(job, 1, ij.Npar());
    RFACT_INTINT_LAUE(job, 1, 1, 1, 1);
    job.run.files.Close_All(true);

    // The histogram: 100 wavelengths from 0.8 in steps of 1.2 / 99, each
    // observation in the bin below its wavelength.
    const std::string histogram = Read_File("exp_wavelength_histogram.dat");
    {
        const double step = 1.2 / 99;
        std::array<int, 100> want{};
        for (double l : lambdas) ++want[std::size_t(std::floor((l - 0.8) / step))];
        std::istringstream is(histogram.substr(histogram.find('\n') + 1));
        for (int i = 0; i < 100; ++i) {
            int n = -1;
            ASSERT_TRUE(is >> n);
            EXPECT_EQ(n, want[std::size_t(i)]) << "bin " << i + 1;
        }
    }
    // The corrections by wavelength: the Chebyshev spectrum normalised at
    // 1.2, efficiency 1 / cos(beta), no absorption nor extinction.
    const std::string corrections = Read_File("correction_file.inf");
    {
        std::istringstream is(corrections.substr(corrections.find('\n') + 1));
        for (int j = 0; j < 40; ++j) {
            int h = 0, k = 0, l = 0;
            double lambda = 0, flux = 0, abs = 0, eff = 0, ext = 0;
            ASSERT_TRUE(is >> h >> k >> l >> lambda >> flux >> abs >> eff >> ext) << j;
            EXPECT_NEAR(lambda, lambdas[std::size_t(j)], 1e-5);
            EXPECT_NEAR(flux, Testing::Chebyshev_Flux(c, lambda), 2e-5) << lambda;
            EXPECT_NEAR(eff, 1.0 / std::cos(betas[std::size_t(j)] * 3.14159265358979 / 180), 2e-5) << lambda;
            EXPECT_EQ(abs, 1.0);
            EXPECT_EQ(ext, 1.0);
        }
    }
    // The listing: each observation as read, and Ical / (scale Corr) the same
    // F2 for both members of an orbit; Corr = (2 d / lambda)^2 Flux Eff.
    const std::string out = Read_File("job.out");
    {
        const std::size_t at = out.find("   h   k   l ivk   cod      Iobs");
        ASSERT_NE(at, std::string::npos) << out;
        std::istringstream is(out.substr(out.find('\n', at) + 1));
        std::map<std::array<int, 3>, double> f2;
        double sum_diff = 0, sum_obs = 0, chi2 = 0;
        for (int j = 0; j < 40; ++j) {
            std::array<int, 3> h{};
            int ivk = -1, cod = -1;
            double iobs = 0, ical = 0, imag = 0, ds = 0, corr = 0, s = 0, lambda = 0;
            ASSERT_TRUE(is >> h[0] >> h[1] >> h[2] >> ivk >> cod >> iobs >> ical >> imag >> ds >> corr >> s >> lambda) << j;
            const std::size_t n = std::size_t(std::find(hkl.begin(), hkl.end(), h) - hkl.begin());
            ASSERT_LT(n, 40u);
            EXPECT_EQ(iobs, 100 + 37 * double(n));
            EXPECT_NEAR(lambda, lambdas[n], 1e-5);
            EXPECT_NEAR(ds, (iobs - ical) / (5 + double(n)), 2e-4 * std::max(1.0, std::abs(ds)));
            sum_diff += std::abs(iobs - ical), sum_obs += iobs, chi2 += ds * ds;
            const double d = 0.5 / Stl(h[0], h[1], h[2]);
            const double lp = 4 * (d / lambda) * (d / lambda);
            EXPECT_NEAR(corr, lp * Testing::Chebyshev_Flux(c, lambda) / std::cos(betas[n] * 3.14159265358979 / 180), 2e-5 * std::max(1.0, corr));
            const int sign = n < 20 ? 1 : -1;   // the orbit's member read first
            const double F2 = ical / (1.5 * corr);
            const auto [it, fresh] = f2.emplace(std::array<int, 3>{sign * h[0], sign * h[1], sign * h[2]}, F2);
            if (!fresh) {
                EXPECT_NEAR(F2, it->second, 1e-3 * it->second) << h[0] << ' ' << h[1] << ' ' << h[2];
            }
        }
        EXPECT_EQ(f2.size(), 20u);
        // RF2 = 100 sum|Iobs - Ical| / sum Iobs; Chi2 over 40 observations, nothing refined.
        const auto listed = [&](const std::string& mark) {
            const std::size_t m = out.find(mark);
            return m == std::string::npos ? -1.0 : std::stod(out.substr(m + mark.size(), 12));
        };
        EXPECT_NEAR(listed("RF2 -factor : "), 100 * sum_diff / sum_obs, 0.005 * 100 * sum_diff / sum_obs);
        EXPECT_NEAR(listed("Chi2(Intens): "), chi2 / 40, 0.005 * chi2 / 40);
    }
    const std::string golden = std::string(KORVEL_TEST_DATA) + "/golden/";
    EXPECT_EQ(histogram, Testing::Golden_File(golden + "laue_histogram.dat", histogram));
    EXPECT_EQ(corrections, Testing::Golden_File(golden + "laue_correction_file.inf", corrections));
    EXPECT_EQ(out, Testing::Golden_File(golden + "laue_listing.out", out));
}

}  // namespace
}  // namespace Korvel
