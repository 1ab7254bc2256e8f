// The microstructure file, the size and strain direction files with their
// diagram maps, and the spin-density synthesis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atom_list_io.hpp"
#include "crystal/cell.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "output/fourier_density.hpp"
#include "output/microstructure_files.hpp"
#include "output/tests/output_cases.hpp"
#include "state/data_tables.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/binary_record.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Cycle_Job;
using Testing::Lines;
using Testing::Temp_Folder;

constexpr double Pi = 3.14159265358979323846;

std::string Read_File(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A cubic phase of 4 A in a constant-wavelength pattern with a known
// resolution: each added reflection sits at its Bragg angle with the given
// observed and instrumental widths.
struct Mic_Job {
    Cycle_Job cj{1, 100, 0, 50};
    Job_State& job = *cj;
    int nref = 0;
    Mic_Job(int uni = 0) {
        auto& pf = job.patt.pattern[0];
        pf.Uni = uni;
        pf.Res = 1;
        pf.Lambda1 = 1.54056f;
        job.kvc.Nph = 1;
        job.phase.phase[0].Name = "Cubic test phase";
        job.phase.In_Pattern(1, 1).Npr = 7;
        LTCX_Crystal_Metrics::Set_Crystal_Cell({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, job.crystal.phase[0].Cell, 'A');
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P m -3 m", job.crystal.phase[0].SpG);
        // The reciprocal metric coefficients of the cell.
        for (int k = 6; k <= 8; ++k) P(k) = 1.0f / 16.0f;
        for (int k : {3, 4, 5, 15, 16, 33, 34}) P(k) = 0.0f;   // no broadening but the test's own
    }
    float& P(int slot) { return job.phase_params.value[Phase_Params::Index(1, slot, 1)]; }
    int Add(int h, int k, int l, float HGo, float HLo, float HGi = 0.0f, float HLi = 0.0f) {
        const int r = ++nref;
        ++job.data.NREF(1, 1);
        const float d = 4.0f / std::sqrt(float(h * h + k * k + l * l));
        const float tt = float(2.0 * std::asin(1.54056 / (2.0 * d)) * 180.0 / Pi);
        cj.REFS(r, 1, 1) = std::sqrt(HGo * HGo + HLo * HLo);
        cj.REFS(r, 2, 1) = tt;
        cj.Refl(job.work.refl.IREFS, r, 1) = Pack_IREFS({h, k, l, 1, 1});
        cj.Refl(job.work.refl.HALFG, r, 1) = HGo;
        cj.Refl(job.work.refl.HALFL, r, 1) = HLo;
        cj.Refl(job.work.refl.GGI, r, 1) = HGi * HGi;
        cj.Refl(job.work.refl.CCI, r, 1) = HLi;
        cj.Refl(job.work.refl.GAM, r, 1) = 0.5f;
        return r;
    }
    std::vector<std::string> Run() {
        WRITE_MIC_HEAD(job, 1, 1);
        for (int r = 1; r <= nref; ++r) WRITE_MIC_REFLECTION(job, 1, 1, r, 100.0f * float(r), 90.0f * float(r));
        WRITE_MIC_SUMMARY(job, 1, 1);
        return Lines(Read_File("job1.mic"));
    }
};

// Field i (0-based) of a reflection line: nine F10.4, F10.2, F10.4, ...
double Field(const std::string& line, int i) { return std::stod(line.substr(std::size_t(10 * i), 10)); }

TEST(Microstructure_Constants, AreTheIdentitiesTheyStandFor) {
    namespace C = Mic_Constants;
    const double ln2 = std::log(2.0);
    struct Row {
        float value;
        double identity;
    } rows[] = {
        {C::Sqrt_Pi_Ln2, std::sqrt(Pi / ln2)},
        {C::Deg_Half, (Pi / 180) * (Pi / 2)},
        {C::Deg_Gauss, (Pi / 180) * 0.5 * std::sqrt(Pi / ln2)},
        {C::Deg_Rad, Pi / 180},
        {C::Half_Deg_Rad, Pi / 360},
        {C::Sqrt_Pi, std::sqrt(Pi)},
        {C::Half_Sqrt_Pi, std::sqrt(Pi) / 2},
        {C::dD_deta, 1 / std::sqrt(Pi / ln2) - 1 / Pi},
        {C::Strain_K, (Pi / 180) * 10000 / 8},
        {C::Fwhm_Sigma, std::sqrt(8 * ln2)},
    };
    for (const Row& r : rows) EXPECT_NEAR(r.value, r.identity, 2e-7 * r.identity) << r.value;
    EXPECT_NEAR(C::Fwhm_Sigma * C::Fwhm_Sigma, 8 * ln2, 1e-5);   // 5.5451775
}

TEST(Microstructure_File, HeaderLinesAndLorentzianSizeAndStrainByScherrer) {
    Temp_Folder tmp("mic");
    Mic_Job m;
    m.P(Phase_Slot::Y) = 0.05f;  // Y: isotropic Lorentzian size
    m.P(Phase_Slot::X) = 0.08f;  // X: isotropic Lorentzian strain
    // Observed Lorentzian widths wider than the instrument: sample broadened.
    for (auto [h, k, l] : {std::array{1, 0, 0}, {1, 1, 1}, {2, 1, 0}, {3, 1, 1}}) m.Add(h, k, l, 0.0f, 0.3f, 0.0f, 0.05f);
    m.Add(2, 0, 0, 0.0f, 0.02f, 0.0f, 0.05f);   // narrower than the instrument
    const auto L = m.Run();
    ASSERT_GE(L.size(), 51u + 5);
    EXPECT_EQ(L[0], "!  MICRO-STRUCTURAL ANALYSIS FROM KORVEL (still under development!)");
    EXPECT_EQ(L[2].substr(0, 32), "!  Pattern No:  1 Phase No.:   1");
    EXPECT_EQ(L[3].size(), 21u + 512);   // the code in its full field
    EXPECT_EQ(L[50].substr(0, 14), "!    s=1/d    ");
    // No reference is quoted for the breadth approximation.
    EXPECT_EQ(L[26].find("J.Appl"), std::string::npos);
    // Size 1/beta of the Lorentzian FWHM Y/cos(theta) (integral breadth pi/2
    // FWHM): 360 lambda / (pi^2 Y), the same for every reflection; strain
    // 1/2 beta d of X tan(theta): 10^4 pi^2 X / 1440.
    const double size = 360 * 1.54056 / (Pi * Pi * 0.05), strain = 1e4 * Pi * Pi * 0.08 / 1440;
    for (int i = 51; i < 55; ++i) {
        const std::string& s = L[std::size_t(i)];
        EXPECT_NEAR(Field(s, 9), size, 0.006) << s;
        EXPECT_NEAR(Field(s, 10), strain, 2e-3) << s;
        // betaL: (HLo - HLi) (pi/180)(pi/2) cos(theta)/lambda, x 1000.
        const double th = std::stod(s.substr(130, 8)) / 2 * Pi / 180;
        EXPECT_NEAR(Field(s, 6), 1000 * 0.25 * Pi * Pi / 360 * std::cos(th) / 1.54056, 2e-4) << s;
        EXPECT_NEAR(Field(s, 7), Field(s, 6), 1e-4);   // no Gaussian part: beta = betaL
        EXPECT_EQ(s.size(), 11u * 10 + 18 + 2 + 24 + 30);
    }
    EXPECT_NE(L[55].find(" <- Resolution limited"), std::string::npos);
    EXPECT_EQ(L[55].substr(56, 18), "     2     0     0");
    // Averages over the four sizes and strains; the spread of equal values is 0.
    EXPECT_EQ(L[57].substr(0, 63), "  Average apparent size   and standard deviation (anisotropy): ");
    EXPECT_NEAR(std::stod(L[57].substr(63, 9)), size, 0.06);
    EXPECT_NEAR(std::stod(L[57].substr(74, 9)), 0.0, 0.006);
    EXPECT_NEAR(std::stod(L[58].substr(63, 9)), strain, 2e-3);
    // The cap of the direction file is the largest single size, not a sum.
    EXPECT_NEAR(m.job.output.mic.size_cap, size, 0.02);
    EXPECT_EQ(m.job.output.mic.n_size, 4);
    EXPECT_FALSE(std::filesystem::exists("job_size_1.siz"));   // Jvi is not 5
}

TEST(Microstructure_File, ASatelliteShowsFractionalIndicesButIntegersWhenResolutionLimited) {
    Temp_Folder tmp("mic_k");
    Mic_Job m;
    m.job.phase.phase[0].Nvk = 1;
    m.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.0f}};
    m.P(Phase_Slot::Y) = 0.05f;
    const int r = m.Add(1, 0, 0, 0.0f, 0.3f);
    m.cj.Refl(m.job.work.refl.IHKL, r, 1) = 1;
    // Its angle from d of (1.5 0 0).
    m.cj.REFS(r, 2, 1) = float(2.0 * std::asin(1.54056 / (2.0 * 4.0 / 1.5)) * 180.0 / Pi);
    const int q = m.Add(1, 0, 0, 0.0f, 0.01f, 0.0f, 0.05f);
    m.cj.Refl(m.job.work.refl.IHKL, q, 1) = 1;
    const auto L = m.Run();
    EXPECT_EQ(L[51].substr(110, 18), "  1.50  0.00  0.00");
    EXPECT_NEAR(Field(L[51], 0), 1.5 / 4.0, 1e-4);
    EXPECT_NEAR(Field(L[51], 9), 360 * 1.54056 / (Pi * Pi * 0.05), 0.006);
    EXPECT_EQ(L[52].substr(56, 24), "     1     0     0     1");
}

TEST(Microstructure_File, TimeOfFlightCountsNothingItDidNotCompute) {
    Temp_Folder tmp("mic_tof");
    Mic_Job m(1);
    m.job.phase.phase[0].Jvi = 5;
    m.P(Phase_Slot::Y) = 0.05f;
    m.Add(1, 1, 0, 0.001f, 5.0f);
    m.Add(2, 0, 0, 0.001f, 5.0f);
    const auto L = m.Run();
    ASSERT_EQ(L.size(), 1u + 2 * 5);
    EXPECT_EQ(L[0], "!   Microstructural analysis not available at present for T.O.F.");
    EXPECT_EQ(L[2], "  Average apparent size cannot be calculated (no size broadening)! ");
    EXPECT_EQ(L[7], "  Average apparent strain cannot be calculated! ");
    EXPECT_EQ(L[4], std::string(20, ' ') + "(2) No size parameter has been refined");
    EXPECT_FALSE(std::filesystem::exists("job_size_1.siz"));
    EXPECT_FALSE(std::filesystem::exists("job_strain_1.str"));
}

// A reflection narrower than the instrument's widths its resolution file
// gave it is resolution limited whatever the kind of data: the time-of-
// flight widths of a look-up table (sigma^2 and gamma; the coefficients it
// replaces are 0) and those of an energy-dispersive file count as the
// constant-wavelength ones do.
TEST(Microstructure_File, AReflectionNarrowerThanItsResolutionIsResolutionLimitedForEveryKind) {
    struct Case {
        int uni;
        float HGo, HLo, ggi, cci;   // HALFG (sigma^2 for time of flight), HALFL, GGI, CCI
        double HGi;                 // the instrument's Gaussian FWHM
    };
    const double fwhm_sigma = std::sqrt(8.0 * std::log(2.0));
    for (const Case& c : {Case{0, 0.1f, 0.05f, 0.04f, 0.06f, 0.2}, Case{2, 0.1f, 0.05f, 0.04f, 0.06f, 0.2},
                          Case{1, 10.0f, 5.0f, 20.0f, 6.0f, fwhm_sigma * std::sqrt(20.0)}}) {
        SCOPED_TRACE("Uni " + std::to_string(c.uni));
        Temp_Folder tmp("mic_res_kinds");
        Mic_Job m(c.uni);
        m.Add(1, 1, 0, c.HGo, c.HLo, std::sqrt(c.ggi), c.cci);
        const auto L = m.Run();
        const auto at = std::find_if(L.begin(), L.end(),
                                     [](const std::string& l) { return l.find(" <- Resolution limited") != std::string::npos; });
        ASSERT_NE(at, L.end());
        const std::string& line = *at;
        EXPECT_NEAR(std::stod(line.substr(16, 8)), c.HGi, 1e-4) << line;
        EXPECT_NEAR(std::stod(line.substr(32, 8)), c.cci, 1e-4) << line;
    }
}

TEST(Microstructure_File, OtherProfileFunctionsGetNoSummaryAndNoPatternWithoutResolutionNoFile) {
    Temp_Folder tmp("mic_npr");
    Mic_Job m;
    m.job.phase.In_Pattern(1, 1).Npr = 5;
    m.P(Phase_Slot::Y) = 0.05f;
    m.Add(1, 0, 0, 0.0f, 0.3f);
    const auto L = m.Run();
    EXPECT_EQ(L.size(), 52u);
}

TEST(Direction_Files, IsotropicModelsGiveOneSizeAndOneStrainInEveryDirection) {
    Temp_Folder tmp("dirs");
    Mic_Job m;
    m.job.phase.phase[0].Jvi = 5;
    m.P(Phase_Slot::Y) = 0.05f;
    m.P(Phase_Slot::X) = 0.08f;
    m.P(Phase_Slot::G_Size) = 0.01f;  // IG
    m.job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Y, 1)] = 1;
    m.job.work.param.SVALX(1) = 0.002f;
    m.job.work.param.NAMPAR(0) = "Y_ph1_pat1";
    m.Add(1, 0, 0, 0.2f, 0.3f);
    m.Add(1, 1, 0, 0.2f, 0.3f);
    m.Run();
    const auto S = Lines(Read_File("job_size_1.siz"));
    const auto T = Lines(Read_File("job_strain_1.str"));
    ASSERT_EQ(S.size(), 26u + 32851);
    ASSERT_EQ(T.size(), 33u + 32851);
    EXPECT_EQ(S[0], "  FILE containing size/correlation length (Angstroms) along any direction in space");
    EXPECT_EQ(T[1], "  " + std::string(51, '-'));
    EXPECT_EQ(S[7].substr(0, 45), "        Isotropic Lorentzian size parameter: ");
    EXPECT_NEAR(std::stod(S[7].substr(61, 10)), 0.002, 1e-6);
    // The matrix of a cubic cell of 4 A: 4 times the unit matrix.
    EXPECT_NEAR(std::stod(S[20].substr(5, 14)), 4.0, 1e-5);
    EXPECT_NEAR(std::stod(S[20].substr(19, 14)), 0.0, 1e-5);
    // Gz = sqrt(IG), Lz = Y combined by TCH; size = 1/(H pi/360/lambda / D).
    const double first = std::stod(S[26].substr(16, 10)), strain = std::stod(T[33].substr(16, 10));
    EXPECT_GT(first, 0.0);
    for (std::size_t i = 26; i < S.size(); i += 997) {
        EXPECT_EQ(S[i].substr(16, 10), S[26].substr(16, 10)) << S[i];
        EXPECT_EQ(T[i + 7].substr(16, 10), T[33].substr(16, 10)) << T[i + 7];
    }
    EXPECT_GT(strain, 0.0);
    // theta = 90, phi = 0: the a axis; h = 4 (1, 0, 0).
    const std::string& a = S[26 + 90 * 361];
    EXPECT_EQ(a.substr(0, 16), "   90.00    0.00");
    EXPECT_NEAR(std::stod(a.substr(36, 8)), 4.0, 1e-3);
    EXPECT_EQ(a.size(), 8u * 2 + 20 + 24 + 6 + 27);
    // The maps of both.
    for (const char* f : {"job_size_1.bin", "job_size_1.vts", "job_size_1.ggrid", "job_strain_1.bin"})
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
}

TEST(Direction_Files, CapReplacesLargerSizesWithTheirSigma) {
    Temp_Folder tmp("cap");
    Mic_Job m;
    m.P(Phase_Slot::Y) = 0.05f;
    const std::vector<float> g = GEN_SIZEF(m.job, 1, 1, 100.0f);
    const auto S = Lines(Read_File("job_size_1.siz"));
    EXPECT_EQ(S[26].substr(16, 20), "  100.0000  100.0000");
    // Normalised to 1/1.05.
    EXPECT_NEAR(g[0], 1 / 1.05, 1e-6);
    // A cap of 0 leaves the grid at 0.
    const std::vector<float> z = GEN_SIZEF(m.job, 1, 1, 0.0f);
    EXPECT_EQ(*std::max_element(z.begin(), z.end()), 0.0f);
}

TEST(Direction_Files, SigmaOfAPureLorentzianSizeIsRelativeToY) {
    Temp_Folder tmp("sigma");
    Mic_Job m;
    m.P(Phase_Slot::Y) = 0.05f;
    m.job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Y, 1)] = 2;
    m.job.work.param.SVALX(2) = 0.004f;
    GEN_SIZEF(m.job, 1, 1, 1.0e6f);
    const auto S = Lines(Read_File("job_size_1.siz"));
    // H = Y and eta = 1: size = 1/(pi k Y) with k = (pi/360)/lambda, and
    // sigma(size) = size sigma(Y)/Y.
    const double size = 360 * 1.54056 / (Pi * Pi * 0.05);
    for (std::size_t i : {std::size_t(26), std::size_t(26 + 5000), S.size() - 1}) {
        EXPECT_NEAR(std::stod(S[i].substr(16, 10)), size, 0.01) << S[i];
        EXPECT_NEAR(std::stod(S[i].substr(26, 10)), size * 0.004 / 0.05, 0.01) << S[i];
    }
}

// The .bin file read back by the library's readers, then its fixed values
// and voxels; the .ggrid header and values.
TEST(Diagram_Maps, BinaryMapAndGridFileReadBack) {
    Temp_Folder tmp("maps");
    Mic_Job m;
    std::vector<float> grid(std::size_t(Dir_Cells), 0.5f);   // a sphere of radius 0.5
    WRITE_DIAGRAM_MAPS(m.job, 1, grid, "sphere", "size");
    std::ifstream in("sphere.bin", std::ios::binary);
    std::string title(80, ' '), version(5, ' ');
    in.read(title.data(), 80);
    in.read(version.data(), 5);
    EXPECT_EQ(title, LTCX_Text::Fixed_Text("Average-Size Diagram", 80));
    EXPECT_EQ(version, "04.06");
    bool ok = false;
    LTCX_Crystal_Metrics::Cell_Type cell;
    LTCX_Crystal_Metrics::Read_Bin_Crystal_Cell(cell, in, ok);
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(cell.lengths[1], 5.0f);
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Read_Bin_SpaceGroup(spg, in, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(spg.Multiplicity, 48);
    LTCX_Atom_Lists::Atom_List_Type atoms;
    LTCX_Atom_Lists::Read_Bin_Atom_List(atoms, in, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(atoms.N_Atoms, 1);
    EXPECT_EQ(LTCX_Text::Trimmed(atoms.Atom[0].Label), "Fedum");
    std::string blanks(600, 'x');
    in.read(blanks.data(), 600);
    EXPECT_EQ(blanks, std::string(600, ' '));
    std::vector<char> fixed(36 + 16 + 28 + 12 + 8 + 24 + 12 + 8);
    in.read(fixed.data(), std::streamsize(fixed.size()));
    auto I = [&](std::size_t at) { std::int32_t v; std::memcpy(&v, fixed.data() + at, 4); return v; };
    auto R = [&](std::size_t at) { float v; std::memcpy(&v, fixed.data() + at, 4); return v; };
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(I(4 * i), 0);
    EXPECT_EQ(R(40), 2.0f);
    EXPECT_EQ(I(60), 1);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(I(80 + 4 * i), 61);
    EXPECT_EQ(R(96), 20.0f);
    EXPECT_FLOAT_EQ(R(124), 1.0f / 60.0f);
    EXPECT_EQ(R(136), 5.0f);
    std::vector<float> vox(61 * 61 * 61);
    in.read(reinterpret_cast<char*>(vox.data()), std::streamsize(vox.size() * 4));
    ASSERT_TRUE(in.good());
    EXPECT_EQ(in.peek(), EOF);
    // k fastest: voxel (i, j, k) at k + 61 (j + 61 i); inside exactly when r <= 0.5.
    int inside = 0, expected = 0;
    for (int i = 0; i < 61; ++i)
        for (int j = 0; j < 61; ++j)
            for (int k = 0; k < 61; ++k) {
                const int a = i - 30, b = j - 30, c = k - 30;
                const int r2 = a * a + b * b + c * c;   // in steps of 1/30
                if (r2 == 225) continue;                // on the surface: rounding decides
                expected += r2 < 225;
                inside += vox[std::size_t(k + 61 * (j + 61 * i))] == 20.0f && r2 != 225;
            }
    EXPECT_EQ(inside, expected);
    const std::string gg = Read_File("sphere.ggrid");
    ASSERT_EQ(gg.size(), 152u + 4u * 61 * 61 * 61);
    std::int32_t dims[3];
    std::memcpy(dims, gg.data() + 96 + 16, 12);
    EXPECT_EQ(dims[0], 61);
    EXPECT_EQ(dims[2], 61);
    float centre;
    std::memcpy(&centre, gg.data() + 152 + 4 * (30 + 61 * (30 + 61 * 30)), 4);
    EXPECT_EQ(centre, 20.0f);
    // A strain diagram after a size diagram carries its own title.
    WRITE_DIAGRAM_MAPS(m.job, 1, grid, "sphere", "strain");
    EXPECT_EQ(Read_File("sphere.bin").substr(0, 21), " Micro-Strain Diagram");
}

TEST(Diagram_Maps, ZeroGridKeepsOnlyTheOrigin) {
    std::vector<float> grid(std::size_t(Dir_Cells), 0.0f);
    const std::vector<float> v = Diagram_Voxels(grid);
    EXPECT_EQ(std::count(v.begin(), v.end(), 20.0f), 1);
    EXPECT_EQ(v[std::size_t(30 + 61 * (30 + 61 * 30))], 20.0f);
}

// The diagram maps for the VTK reader of the reference script.
TEST(Diagram_Maps_Output, WritesTheSphereMaps) {
    const char* dir = std::getenv("KORVEL_MICRO_OUT");
    if (!dir) GTEST_SKIP() << "run by micro_reference.py";
    Mic_Job m;
    std::vector<float> grid(std::size_t(Dir_Cells), 1.0f / 1.05f);
    WRITE_DIAGRAM_MAPS(m.job, 1, grid, (std::filesystem::path(dir) / "iso").string(), "size");
}

// Breadths against numpy and scipy (micro_reference.py's cases).
TEST(Microstructure_Reference, BreadthsAgainstNumpyAndScipy) {
    const auto files = Testing::Output_Cases("micro_");
    if (files.empty()) GTEST_SKIP() << "run by micro_reference.py";
    for (const auto& f : files) {
        const Testing::Case c = Testing::Read_Case(f);
        if (c.count("pv")) {
            const auto& v = c.at("pv");   // h, eta, breadth
            EXPECT_NEAR(Pseudo_Voigt_Breadth(float(v[0]), float(v[1])), v[2], 2e-6 * v[2]) << f;
        } else if (c.count("voigt")) {
            // The closed form is an empirical approximation good to about 1%.
            const auto& v = c.at("voigt");   // betaG, betaL, breadth
            EXPECT_NEAR(Voigt_Breadth(float(v[0]), float(v[1])), v[2], 1.2e-2 * v[2]) << f << " " << v[0] << " " << v[1];
        } else if (c.count("fft_n")) {
            // A list of reflections in a group given by its symbol, and the
            // direct sum at sample points.
            LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
            const std::string symbol = c.at("fft_group")[0] == 1 ? "P 1" : "P 21";
            LTCX_Crystallographic_Symmetry::Set_SpaceGroup(symbol, spg);
            const auto& r = c.at("fft_refl");   // h k l A B
            std::vector<LTCX_Reflections_Utilities::Reflection_Type> list(r.size() / 5);
            for (std::size_t i = 0; i < list.size(); ++i) {
                list[i].H = {int(r[5 * i]), int(r[5 * i + 1]), int(r[5 * i + 2])};
                list[i].A = float(r[5 * i + 3]);
                list[i].B = float(r[5 * i + 4]);
            }
            const auto& nv = c.at("fft_n");
            const std::array<int, 3> n{int(nv[0]), int(nv[1]), int(nv[2])};
            std::vector<float> rho;
            int left = 0;
            ASSERT_EQ(DO_FFT(list, float(c.at("fft_volume")[0]), spg, n, rho, nullptr, left), Density_Ok);
            EXPECT_EQ(left, 0);
            const auto& p = c.at("fft_points");   // i j k rho
            double scale = 0;
            for (std::size_t i = 0; i < p.size(); i += 4) scale = std::max(scale, std::abs(p[i + 3]));
            for (std::size_t i = 0; i < p.size(); i += 4) {
                const std::size_t at = std::size_t(p[i]) + std::size_t(n[0]) * (std::size_t(p[i + 1]) + std::size_t(n[1]) * std::size_t(p[i + 2]));
                EXPECT_NEAR(rho[at], p[i + 3], 2e-5 * scale) << f << " point " << i / 4;
            }
        }
    }
}

TEST(Density_Grid, PointsPerAxis) {
    EXPECT_EQ(Density_Grid_Points(10.0f, 0.2f, 20), 64);   // 50 points
    EXPECT_EQ(Density_Grid_Points(10.0f, 0.2f, 31), 64);   // 63
    EXPECT_EQ(Density_Grid_Points(10.0f, 0.2f, 32), 128);  // 65
    EXPECT_EQ(Density_Grid_Points(10.0f, 0.2f, 40), 128);  // 81
    EXPECT_EQ(Density_Grid_Points(30.0f, 0.2f, 10), 256);  // 150: 128 would alias nothing but be coarser than asked
    EXPECT_EQ(Density_Grid_Points(10.0f, 0.2f, 100), 256); // 201
    EXPECT_EQ(Density_Grid_Points(10.0f, 0.2f, 200), 256); // at most 256: the rest is left out
}

TEST(Density_Grid, AGridTheTransformRefusesGivesNoDensity) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", spg);
    std::vector<LTCX_Reflections_Utilities::Reflection_Type> list(1);
    list[0].H = {1, 0, 0};
    std::vector<float> rho(5, 1.0f);
    int left = 0;
    EXPECT_EQ(DO_FFT(list, 1.0f, spg, {10, 16, 16}, rho, nullptr, left), Density_Bad_Grid);
    EXPECT_TRUE(rho.empty());
}

TEST(Density_Grid, ReflectionsBeyondTheGridAreLeftOutNotAliased) {
    LTCX_Crystallographic_Symmetry::Space_Group_Type spg;
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("P 1", spg);
    std::vector<LTCX_Reflections_Utilities::Reflection_Type> list(2);
    list[0].H = {1, 0, 0};
    list[0].A = 10.0f;
    list[1].H = {40, 0, 0};   // would fold onto -24 of 64
    list[1].A = 5.0f;
    std::vector<float> rho;
    int left = 0;
    std::string inf;
    ASSERT_EQ(DO_FFT(list, 1.0f, spg, {64, 8, 8}, rho, &inf, left), Density_Ok);
    EXPECT_EQ(left, 1);
    // rho(x) = 2 * 10 cos(2 pi x): the (40 0 0) term is not there.
    for (int i = 0; i < 64; i += 7) EXPECT_NEAR(rho[std::size_t(i)], 20.0 * std::cos(2 * Pi * i / 64), 1e-4) << i;
    const auto L = Lines(inf);
    ASSERT_EQ(L.size(), 2u + 64 * 8 * 8 / 10 + 1);
    EXPECT_EQ(L[0], "   1   0   0      10.0000      0.0000     10.0000      0.0000");
}

}  // namespace
}  // namespace Korvel
