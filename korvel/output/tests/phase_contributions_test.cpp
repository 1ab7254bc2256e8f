// The phase-contribution files: summed over the phases, the contributions
// are the cycle's calculated profile at every point (a two-phase run of the
// bundled example, a two-phase time-of-flight pattern); the magnetic-only
// flag; the variances left alone; both file layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/kv2k_main.hpp"
#include "cycle/cycle.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "cycle/tof.hpp"
#include "data/data.hpp"
#include "output/output.hpp"
#include "output/pending_writers.hpp"
#include "state/console_hooks.hpp"
#include "state/cycle_access.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_state.hpp"
#include "state/setup_tables.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Read_File;
using Testing::Write_File;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The numbers of the data lines after the header.
std::vector<double> Numbers(const std::vector<std::string>& lines) {
    std::vector<double> v;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        for (double x; in >> x;) v.push_back(x);
    }
    return v;
}

float Max_Abs(const std::vector<float>& v) {
    float m = 0.0f;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
}

// The bundled X-ray example with a second, fixed phase of another cell and
// scale, Ipr 3, and both phases on profile code `npr`.
std::string Two_Phase_Example(int npr) {
    std::string kvc = Read_File((Testing::Examples_Folder() / "corundum_xray.kvc").string());
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = kvc.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) kvc.replace(at, from.size(), to);
    };
    replace("\n   0   7   1   0   0   0   0", "\n   0   " + std::to_string(npr) + "   2   0   0   0   0");
    replace("\n   0   0   1   0   1   0   0   0   0   3  10", "\n   3   0   1   0   1   0   0   0   0   3  10");
    const std::string rule = "!-------------------------------------------------------------------------------\n";
    const std::size_t start = kvc.find(rule + "!  Data for PHASE number:   1");
    const std::size_t end = kvc.find("!  2Th1/TOF1");
    EXPECT_TRUE(start != std::string::npos && end != std::string::npos);
    std::string second = kvc.substr(start, end - start);
    auto swap = [&](const std::string& from, const std::string& to) {
        const std::size_t at = second.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) second.replace(at, from.size(), to);
    };
    swap("PHASE number:   1", "PHASE number:   2");
    swap("Corundum Al2O3\n", "Corundum B\n");
    swap("4.782795   4.782795  13.055955", "4.880000   4.880000  13.200000");
    swap("1.5191E-02", "0.3000E-02");
    // Every parameter of the second phase fixed.
    for (const char* code : {" 11.00000", " 21.00000", " 31.00", " 41.00", " 51.00", " 61.00", " 81.00000", " 91.000",
                             " 101.000", " 111.000"}) {
        const std::string from(code);
        std::string to = from;
        const std::size_t dot = to.find('.');
        to.replace(1, dot - 1, std::string(dot - 2, ' ') + "0");
        for (std::size_t at = second.find(from); at != std::string::npos; at = second.find(from, at))
            second.replace(at, from.size(), to);
    }
    kvc.insert(end, second);
    const std::string code = "   " + std::to_string(npr) + "   1\n";
    for (std::size_t at = kvc.find("   0   7   1\n"); at != std::string::npos; at = kvc.find("   0   7   1\n", at + 1))
        kvc.replace(at, 13, "   0" + code);
    return kvc;
}

class Phase_Contributions_Code : public ::testing::TestWithParam<int> {};

// Thompson-Cox-Hastings (7) and the plain pseudo-Voigt (5).
INSTANTIATE_TEST_SUITE_P(Codes, Phase_Contributions_Code, ::testing::Values(7, 5));

TEST_P(Phase_Contributions_Code, TwoPhasesOfTheExampleSumToTheCalculatedProfile) {
    Testing::Temp_Folder folder{"phase_contributions"};
    fs::copy_file(Testing::Examples_Folder() / "corundum_xray.dat", "corundum_xray.dat");
    const std::string kvc = Two_Phase_Example(GetParam());
    const std::string line = "   0   " + std::to_string(GetParam()) + "   1\n";
    std::size_t phase_lines = 0;
    for (std::size_t at = kvc.find(line); at != std::string::npos; at = kvc.find(line, at + 1)) ++phase_lines;
    ASSERT_EQ(phase_lines, 2u);
    Write_File("corundum_xray.kvc", kvc);
    auto job = std::make_unique<Job_State>();
    std::ostringstream console;
    std::istringstream closed_input;
    job->run.hooks = std::make_unique<Console_Hooks>(console, closed_input);
    ASSERT_EQ(KV2K_MAIN(*job, std::vector<std::string>{"corundum_xray"}, console, Kv2k_Options{"LIN", true}), 0)
        << console.str();
    ASSERT_EQ(console.str().find(" => Not yet built: "), std::string::npos) << console.str();
    Job_State& j = *job;
    using namespace Cycle_Access;
    const int npts = Npts(j, 1);
    const float* const YC = Column(j.work.point.YC, 1);
    const float* const VAR = Column(j.work.point.VAR, 1);

    // The files of the run (the example's points are read as x-y pairs, so
    // the two-column layout): a header naming the phase, then the angle
    // without the zero and the value with its background.
    const std::vector<float> bk = [&] {
        std::vector<float> b(static_cast<std::size_t>(npts));
        for (int i = 1; i <= npts; ++i) b[std::size_t(i - 1)] = BACKGROUND_AT_POINT(j, i, 1);
        return b;
    }();
    const float* const TXV = Column(j.work.point.TXV, 1);
    const float zero = Global(j, Global_Slot::Zero, 1);
    std::vector<std::vector<double>> written;
    for (int k : {1, 2}) {
        const auto lines = Lines(Read_File("corundum_xray" + std::to_string(k) + ".sub"));
        ASSERT_EQ(lines.size(), std::size_t(npts) + 1) << k;
        const std::string name = k == 1 ? "Corundum Al2O3" : "Corundum B";
        EXPECT_EQ(lines[0], "! Phase No.:   " + std::to_string(k) + " " + name + std::string(30 - name.size(), ' '));
        EXPECT_EQ(lines[1].size(), 28u);
        written.push_back(Numbers(lines));
        ASSERT_EQ(written.back().size(), 2 * std::size_t(npts));
        for (int i = 0; i < npts; i += 97) EXPECT_NEAR(written.back()[2 * std::size_t(i)], TXV[i] - zero, 2e-5) << i;
    }
    // The last cycle's profile, to which the final calculations have added
    // the background: the two phases' contributions make it up at every
    // point, though the final update has moved the parameters since; each
    // file holds the background once.
    const std::vector<float> c1 = Phase_Contribution(j, 1, 1, 0), c2 = Phase_Contribution(j, 1, 2, 0);
    ASSERT_EQ(int(c1.size()), npts);
    const float ymax = *std::max_element(YC, YC + npts);
    EXPECT_GT(Max_Abs(c1), 0.1f * ymax);
    EXPECT_GT(Max_Abs(c2), 0.1f * ymax);
    for (int i = 0; i < npts; ++i) {
        const std::size_t u = std::size_t(i);
        ASSERT_NEAR(c1[u] + c2[u] + bk[u], YC[i], 1.0e-5f * ymax) << "point " << i + 1;
        ASSERT_NEAR(written[0][2 * u + 1] + written[1][2 * u + 1] - bk[u], YC[i], 1.0e-5f * ymax + 1.0e-4f)
            << "point " << i + 1;
    }

    // Written again with Ipr 2: the contribution without background, and
    // the variances as they were.
    const std::vector<float> var(VAR, VAR + npts);
    j.patt.pattern[0].Ipr = 2;
    WRITE_PHASE_CONTRIBUTIONS(j, 1, 2, 0);
    EXPECT_TRUE(std::equal(var.begin(), var.end(), VAR));
    const std::vector<double> v = Numbers(Lines(Read_File("corundum_xray2.sub")));
    ASSERT_EQ(v.size(), 2 * std::size_t(npts));
    for (int i = 0; i < npts; ++i) ASSERT_NEAR(v[2 * std::size_t(i) + 1], c2[std::size_t(i)], 6e-5 + 1e-6 * ymax) << i;
}

// Two profile-matching phases of cubic cells in a time-of-flight pattern,
// the program's own pair of routines.
struct Tof_Two_Phases {
    // MaxREFLX 10 (above the reflection count, as the packed ranges need):
    // the magnetic part's rows lie past the points.
    static constexpr int Npts = 1201, Nref = 8;
    Testing::Cycle_Job cj{1, Npts, 0, 10, 2};
    Job_State& job() { return *cj; }
    float& Slot(int k, int s) { return job().phase_params.value[Phase_Params::Index(k, s, 1)]; }

    Tof_Two_Phases() {
        Job_State& j = job();
        auto& pf = j.patt.pattern[0];
        pf.Job = -1;
        pf.Uni = 1;
        pf.Wdt = 10.0f;
        j.setup.pattern[0].CONST_STEP = 0;
        for (int i = 1; i <= Npts; ++i) cj.TXV(i, 1) = 7000.0f + 10.0f * float(i - 1) + 1.0e-3f * float(i % 7);
        j.cycle_routines.tof.width = REFL_WIDTHS_TOF;
        j.cycle_routines.tof.profile = PROFILE_TOF;
        const float a[2] = {5.43f, 4.05f};
        for (int k : {1, 2}) {
            j.phase.In_Pattern(k, 1).Contribution = 1;
            j.phase.In_Pattern(k, 1).Npr = 9;
            j.stfac.phase[std::size_t(k - 1)].Jbt = 2;
            Slot(k, Phase_Slot::Scale) = k == 1 ? 0.01f : 0.02f;
            Slot(k, Phase_Slot::U) = 0.5f;
            Slot(k, Phase_Slot::V) = 4.0f;
            Slot(k, Phase_Slot::W) = 2.0f;
            Slot(k, Phase_Slot::Cell_A) = Slot(k, Phase_Slot::Cell_B) = Slot(k, Phase_Slot::Cell_C) =
                1.0f / (a[k - 1] * a[k - 1]);
            Slot(k, Phase_Slot::Asym1) = 0.05f;
            Slot(k, Phase_Slot::Asym3) = 0.6f;
            Slot(k, Phase_Slot::Asym2) = 0.03f;
            Slot(k, Phase_Slot::Asym4) = 0.2f;
            Slot(k, Phase_Slot::U_Rght) = 0.3f;
            Slot(k, Phase_Slot::V_Rght) = 2.0f;
            Slot(k, Phase_Slot::W_Rght) = 1.0f;
        }
        cj.Global(Global_Slot::Zero, 1) = 3.0f;        // Zero
        cj.Global(Global_Slot::Dtt1, 1) = 5000.0f;     // Dtt1
        cj.Global(Global_Slot::Dtt2, 1) = 2.0f;        // Dtt2
        cj.Global(Global_Slot::TOF_2Theta, 1) = 1.9f;  // 2 sin(theta) of the bank
        const std::vector<std::array<int, 4>> hkl{{1, 1, 1, 1}, {2, 0, 0, 2}, {2, 2, 0, 1}, {2, 2, 0, 2}, {3, 1, 1, 1},
                                                  {3, 1, 1, 2}, {2, 2, 2, 1}, {2, 2, 2, 2}};
        for (int r = 1; r <= Nref; ++r) {
            const auto& h = hkl[std::size_t(r - 1)];
            ++j.data.NREF(h[3], 1);
            cj.Refl(j.work.refl.IREFS, r, 1) = Reflection_Code(h[0], h[1], h[2], 1, h[3]);
            cj.Refl(j.work.refl.FF, r, 1) = 1000.0f * float(r);
            cj.Refl(j.work.refl.CORR, r, 1) = 1.0f;
            cj.REFS(r, 3, 1) = 1.0f;
        }
        // Every point reaches every reflection.
        for (int i = 1; i <= Npts; ++i) cj.KR(i, 1) = Pack_KR(1, Nref, 10);
        bool gauss = false, lorentz = false;
        POINTS_PROFILE_TOF(j, 1, gauss, lorentz);
    }
};

TEST(Phase_Contributions, TimeOfFlightPhasesAndTheMagneticPart) {
    Tof_Two_Phases t;
    Job_State& j = t.job();
    using namespace Cycle_Access;
    const float* const YC = Column(j.work.point.YC, 1);
    const std::vector<float> c1 = Phase_Contribution(j, 1, 1, 0), c2 = Phase_Contribution(j, 1, 2, 0);
    const float ymax = *std::max_element(YC, YC + t.Npts);
    ASSERT_GT(ymax, 0.0f);
    EXPECT_GT(Max_Abs(c1), 0.05f * ymax);
    EXPECT_GT(Max_Abs(c2), 0.05f * ymax);
    for (int i = 0; i < t.Npts; ++i)
        ASSERT_NEAR(c1[std::size_t(i)] + c2[std::size_t(i)], YC[i], 1.0e-5f * ymax) << "point " << i + 1;

    // The magnetic part of F^2, kept above the points: half of every F^2
    // gives half of the phase's contribution, none gives nothing.
    ASSERT_EQ(Fmag2_Column(j, 1), &t.cj.BK(j.dims.MaxPOINT - j.dims.MaxREFLX + 1, 1));
    auto fmag2 = [&](int r) -> float& { return t.cj.BK(j.dims.MaxPOINT - j.dims.MaxREFLX + r, 1); };
    for (int r = 1; r <= t.Nref; ++r) fmag2(r) = 0.5f * t.cj.Refl(j.work.refl.FF, r, 1);
    const std::vector<float> m1 = Phase_Contribution(j, 1, 1, 1);
    for (int i = 0; i < t.Npts; ++i) ASSERT_NEAR(m1[std::size_t(i)], 0.5f * c1[std::size_t(i)], 1.0e-6f * ymax) << i;
    for (int r = 1; r <= t.Nref; ++r) fmag2(r) = 0.0f;
    EXPECT_EQ(Max_Abs(Phase_Contribution(j, 1, 1, 1)), 0.0f);

    // The file: a header naming the phase, then x - Zero and the value with
    // its background (Ipr 3).
    Testing::Temp_Folder folder{"phase_contributions_tof"};
    j.phase.phase[1].Name = "Aluminium";
    j.patt.pattern[0].Ipr = 3;
    for (int i = 1; i <= t.Npts; ++i) t.cj.BK(i, 1) = 50.0f + 0.01f * float(i);
    WRITE_PHASE_CONTRIBUTIONS(j, 1, 2, 0);
    const auto lines = Lines(Read_File("job2.sub"));
    ASSERT_EQ(lines.size(), std::size_t(t.Npts) + 1);
    EXPECT_EQ(lines[0], "! Phase No.:   2 Aluminium" + std::string(21, ' '));
    for (int i = 1; i <= t.Npts; ++i) {
        const std::string& l = lines[std::size_t(i)];
        ASSERT_EQ(l.size(), 28u) << i;
        EXPECT_NEAR(std::stod(l.substr(0, 14)), double(t.cj.TXV(i, 1)) - 3.0, 2e-3) << i;
        EXPECT_NEAR(std::stod(l.substr(14)), double(c2[std::size_t(i - 1)]) + t.cj.BK(i, 1), 1e-3 + 1e-6 * ymax) << i;
    }
}

// At constant wavelength with unequal steps the angle is written without
// the pattern's zero and displacements, the sine term in sin 2theta as the
// peak positions take it.
TEST(Phase_Contributions, VariableStepAnglesWithoutZeroAndDisplacements) {
    for (bool debye : {false, true}) {
        Testing::Cycle_Job cj{1, 50, 0, 10, 2};
        Job_State& j = *cj;
        j.setup.pattern[0].CONST_STEP = 0;
        j.patt.pattern[0].Ipr = 2;
        j.patt.pattern[0].Debye_Scherrer = debye;
        for (int i = 1; i <= 50; ++i) {
            cj.TXV(i, 1) = 20.0f + 2.5f * float(i - 1) + 0.01f * float(i % 3);
            cj.KR(i, 1) = 10;   // no reflections
        }
        const double zero = 0.03, sycos = 0.05, sysin = -0.08;
        cj.Global(Global_Slot::Zero, 1) = float(zero);
        cj.Global(Global_Slot::SyCos, 1) = float(sycos);
        cj.Global(Global_Slot::SySin, 1) = float(sysin);
        Testing::Temp_Folder folder{"phase_contributions_cw"};
        WRITE_PHASE_CONTRIBUTIONS(j, 1, 1, 0);
        const auto lines = Lines(Read_File("job1.sub"));
        ASSERT_EQ(lines.size(), 51u);
        EXPECT_EQ(lines[0].substr(0, 16), "! Phase No.:   1");
        const double rad = std::acos(-1.0) / 180.0;
        for (int i = 1; i <= 50; ++i) {
            const double x = cj.TXV(i, 1);
            const double c = debye ? std::cos(x * rad) : std::cos(0.5 * x * rad);
            const double want = x - (zero + sycos * c + sysin * std::sin(x * rad));
            EXPECT_NEAR(std::stod(lines[std::size_t(i)].substr(0, 14)), want, 2e-5) << debye << " " << i;
            EXPECT_EQ(lines[std::size_t(i)].substr(14), "        0.0000");
        }
    }
}

}  // namespace
}  // namespace Korvel
