// The per-reflection result files (Fourier, reflection, per-phase, .sav),
// the time-of-flight resolution table, the sequential summary and the
// profile-points file, read back where the program has a reader for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control_file/spr_file.hpp"
#include "crystal/cell.hpp"
#include "cycle/tests/cycle_job.hpp"
#include "data/data.hpp"
#include "math/fixed_format.hpp"
#include "output/output.hpp"
#include "output/profile_layouts.hpp"
#include "output/pending_writers.hpp"
#include "output/result_files.hpp"
#include "output/tests/output_cases.hpp"
#include "single_crystal/mem_files.hpp"
#include "single_crystal/single_crystal.hpp"
#include "single_crystal/tests/int_file_job.hpp"
#include "state/int_data.hpp"
#include "resolution/resolution.hpp"
#include "state/cycle_tables.hpp"
#include "state/data_tables.hpp"
#include "state/irf_data.hpp"
#include "state/output_tables.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/spr_file.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/tests/golden_file.hpp"
#include "state/tests/temp_folder.hpp"
#include "state/work_arrays.hpp"
#include "structure_factors/tests/crystal_job.hpp"
#include "symmetry/space_group_builder.hpp"

namespace Korvel {
namespace {

using Testing::Cycle_Job;
using Testing::Lines;

std::string Golden(const std::string& name) { return std::string(KORVEL_TEST_DATA) + "/" + name; }

// One phase in one pattern with three reflections: 1 0 4 and 1 1 0 of code
// 1, 0 0 6 of code 2, with their partition values given by hand.
struct Files_Job {
    Testing::Temp_Folder dir{"result_files"};
    Cycle_Job cj{1, 400, 0, 200};
    Job_State& job = *cj;
    std::vector<Reflection_Result> res;
    Files_Job() {
        job.kvc.Nph = 1;
        job.kvc.Title = "Corundum test";
        auto& ph = job.phase.phase[0];
        ph.Name = "Corundum";
        ph.SpaceGroup_Symbol = "R -3 c";
        ph.ATZ = 611.77f;
        job.profile.In_Pattern(1, 1).Cell = {4.759f, 4.759f, 12.993f, 90.0f, 90.0f, 120.0f};
        job.phase.In_Pattern(1, 1).Contribution = 1;
        job.phase_params.value[Phase_Params::Index(1, Phase_Params::Scale, 1)] = 2.0f;
        job.data.pattern[0].TSAMP = 295.0f;
        job.data.pattern[0].NUMOR = 1234;
        job.stfac.phase[0].Jbt = 0;
        Add({1, 0, 4}, 1, 35.15f, 0.10f, 2.551f, 100.0f, 3.0f, -4.0f, 0.5f);
        Add({1, 1, 0}, 1, 37.78f, 0.11f, 2.380f, 49.0f, 5.0f, 0.0f, 3.1415927f);
        Add({0, 0, 6}, 2, 41.68f, 0.12f, 2.165f, 4.0f, 0.0f, 2.0f, 0.0f);
    }
    void Add(std::array<int, 3> hkl, int code, float x0, float H, float d, float ff, float A, float B, float phi) {
        int j = 0;
        for (int q = 1; q <= NPHT; ++q) j += job.data.NREF(q, 1);
        ++j;
        ++job.data.NREF(1, 1);
        cj.REFS(j, 1, 1) = H;
        cj.REFS(j, 2, 1) = x0;
        cj.REFS(j, 3, 1) = 1.5f;   // L
        cj.REFS(j, 4, 1) = d;
        cj.Refl(job.work.refl.FF, j, 1) = ff;
        cj.Refl(job.work.refl.CORR, j, 1) = 1.0f;
        cj.Refl(job.work.refl.MLT, j, 1) = 6;
        cj.Refl(job.work.refl.ASFA, j, 1) = A;
        cj.Refl(job.work.refl.BSFA, j, 1) = B;
        cj.Refl(job.work.refl.FHASEN, j, 1) = phi;
        cj.Refl(job.work.refl.ICOD, j, 1) = 1;
        cj.Refl(job.work.refl.IREFS, j, 1) = Pack_IREFS({hkl[0], hkl[1], hkl[2], code, 1});
        Reflection_Result r;
        r.x = x0;
        r.Icalc0 = 1.5f * 2.0f * ff;
        r.Icalc = r.Icalc0;
        r.Iobs = 1.1f * r.Icalc0;
        r.sIobs = 6.0f;
        r.Fcalc = std::sqrt(ff);
        r.Fobs = std::sqrt(1.1f * ff);
        r.sFobs = 0.25f;
        r.rf = 1.0f;
        r.sig_aux = 0.02f;
        r.V = 1.1f * ff;
        r.sV = 2.0f;
        res.push_back(r);
    }
    // The phase's pass through the writers; the files closed afterwards.
    void Pass() {
        const Pattern_Entry& pf = job.patt.pattern[0];
        if (pf.Fou != 0) OPEN_RUN_FILE(job, 7, 1, 1);
        if (pf.Hkl != 0 && pf.Hkl != 10) OPEN_RUN_FILE(job, 8, 1);
        if (job.kvc.Rpa == 2) {
            OPEN_RUN_FILE(job, 9, 1);
            WRITE_SAV_HEAD(job, 1);
        }
        if (std::abs(job.stfac.phase[0].Jbt) == 2) OPEN_RUN_FILE(job, 10, 1, 1);
        ASSERT_FALSE(job.run.RUN_ERROR) << job.run.RUN_ERROR_TEXT;
        WRITE_HKL_PHASE_HEAD(job, 1, 1);
        for (int r = 1; r <= 3; ++r) WRITE_HKL_REFLECTION(job, 1, 1, r, res[std::size_t(r - 1)]);
        WRITE_HKL_PHASE_END(job, 1, 1);
        if (job.kvc.Rpa == 2) WRITE_SAV_END(job, 1);
        if (job.run.files.Is_Open(9)) WRITE_SHELX_ROWS(job);
        for (int ch : {9, 10, 11, 16}) CLOSE_RUN_FILE(job, ch);
    }
    std::string Fou(int fou) {
        job.patt.pattern[0].Fou = fou;
        job.patt.pattern[0].Hkl = 0;
        Pass();
        return Testing::Read_File("job.fou");
    }
    std::string Hkl(int hkl) {
        job.patt.pattern[0].Fou = 0;
        job.patt.pattern[0].Hkl = hkl;
        Pass();
        return Testing::Read_File("job.hkl");
    }
};

TEST(ReflectionFiles, EveryFourierAndReflectionLayoutMatchesItsGoldenFile) {
    std::string all;
    for (int fou : {1, -1, 2, -2, 3, -3, 4, -4, -6, 6, 7, 5}) {
        Files_Job f;
        all += "== Fou " + std::to_string(fou) + "\n" + f.Fou(fou);
    }
    for (int hkl : {1, 2, -2, 3, -3, 4, 5}) {
        Files_Job f;
        all += "== Hkl " + std::to_string(hkl) + "\n" + f.Hkl(hkl);
    }
    {
        Files_Job f;
        f.job.patt.pattern[0].Job = 2;   // a calculated pattern
        all += "== Hkl 1 Job 2\n" + f.Hkl(1);
    }
    {
        Files_Job f;
        f.job.phase.phase[0].Nvk = 1;
        f.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.25f}};
        for (int r = 0; r < 3; ++r) f.job.work.refl.IHKL(std::size_t(r), 0) = 1;
        all += "== Hkl 4 with a propagation vector\n" + f.Hkl(4);
        Files_Job g;
        g.job.phase.phase[0].Nvk = 1;
        g.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.25f}};
        all += "== Hkl 5 with a propagation vector\n" + g.Hkl(5);
    }
    Testing::Expect_Golden(Golden("reflection_files.golden"), all);
}

// Intensities, structure factors and F^2 of any size stay apart in every
// list a free-format reader takes: each line has the words of the same line
// with small values (an F^2 of 1.1E7 once ran into the Q before it), and
// no field of asterisks. The SHELX file (Fou 2 and -2) and the format-4
// list keep their columns: their readers read by column.
// The headers name the phase's group whole: a magnetic phase by the BNS
// symbol and number of its group line (which the 20 columns of the symbol
// field cut), a long Hall symbol as it was read.
TEST(ReflectionFiles, HeadersNameTheGroupWhole) {
    struct Case {
        const char* stored;  // the symbol field as the control file reader keeps it
        const char* bns;
        const char* number;
        const char* label;
    };
    for (const Case& c : {Case{"R -3 c", "", "", "R -3 c"},
                          Case{"-P 2ac 2ab (1/2 1/4 0)", "", "", "-P 2ac 2ab (1/2 1/4 0)"},
                          Case{"P6_3/m'm'c'  number:", "P6_3/m'm'c'", "194.271", "P6_3/m'm'c'  number:194.271"},
                          Case{"Pn'ma'  number:62.44", "Pn'ma'", "62.448", "Pn'ma'  number:62.448"},
                          Case{"P_C4_2/nnm  number:1", "P_C4_2/nnm", "134.482", "P_C4_2/nnm  number:134.482"}}) {
        Files_Job f;
        auto& ph = f.job.phase.phase[0];
        ph.SpaceGroup_Symbol = c.stored;
        ph.Magnetic_SG_Phase = *c.bns != 0;
        f.job.crystal.phase[0].MGp.BNS_Symbol = c.bns;
        f.job.crystal.phase[0].MGp.BNS_Number = c.number;
        const std::vector<std::string> hkl = Lines(f.Hkl(2));
        ASSERT_GE(hkl.size(), 2u) << c.label;
        EXPECT_EQ(hkl[1].substr(0, hkl[1].find(";  CELL:")), std::string("!  SPGR: ") + c.label);
        // The profile file's title: a field of at least 20 characters.
        std::string field = c.label;
        if (field.size() < 20) field.resize(20, ' ');
        const std::string title = Prf_Title_Line(f.job);
        EXPECT_NE(title.find("SPGR: " + field + "   TEMP:"), std::string::npos) << title;
    }
}

TEST(ReflectionFiles, LargeValuesNeverRunTogether) {
    const auto words = [](const std::string& text) {
        std::vector<std::size_t> n;
        for (const std::string& l : Lines(text)) {
            std::stringstream in(l);
            std::size_t k = 0;
            for (std::string w; in >> w;) ++k;
            n.push_back(k);
        }
        return n;
    };
    const auto scaled = [](Files_Job& f, float by) {
        auto& refl = f.job.work.refl;
        for (std::size_t r = 0; r < 3; ++r) {
            refl.FF(r, 0) *= by * by;
            refl.ASFA(r, 0) *= by;
            refl.BSFA(r, 0) *= by;
        }
        for (Reflection_Result& x : f.res) {
            for (float* v : {&x.Icalc0, &x.Icalc, &x.Iobs, &x.sIobs, &x.V, &x.sV}) *v *= by * by;
            for (float* v : {&x.Fcalc, &x.Fobs, &x.sFobs}) *v *= by;
        }
    };
    struct Layout {
        const char* name;
        int fou, hkl, jbt, job;
        const char* file;
    };
    for (const Layout c : {Layout{"Fou 1", 1, 0, 0, 0, "job.fou"}, Layout{"Fou -1", -1, 0, 0, 0, "job.fou"},
                           Layout{"Fou 3", 3, 0, 0, 0, "job.fou"}, Layout{"Fou 4", 4, 0, 0, 0, "job.fou"},
                           Layout{"Fou -6", -6, 0, 0, 0, "job.fou"}, Layout{"Fou 7", 7, 0, 0, 0, "job.fou"},
                           Layout{"Hkl 1", 0, 1, 0, 0, "job.hkl"}, Layout{"Hkl 1 Job 2", 0, 1, 0, 2, "job.hkl"},
                           Layout{"Hkl 2", 0, 2, 0, 0, "job.hkl"}, Layout{"Hkl -2", 0, -2, 0, 0, "job.hkl"},
                           Layout{"Hkl 3", 0, 3, 0, 0, "job.hkl"}, Layout{"Hkl 5", 0, 5, 0, 0, "job.hkl"},
                           Layout{"profile matching", 0, 0, 2, 0, "job1.hkl"}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> small;
        // 340: an F^2 of 1.156E7 that fills its field of Hkl 5; 34000: beyond it.
        for (const float by : {1.0f, 340.0f, 34000.0f}) {
            Files_Job f;
            f.job.stfac.phase[0].Jbt = c.jbt;
            f.job.patt.pattern[0].Job = c.job;
            scaled(f, by);
            f.job.patt.pattern[0].Fou = c.fou;
            f.job.patt.pattern[0].Hkl = c.hkl;
            f.Pass();
            const std::string text = Testing::Read_File(c.file);
            if (by == 1.0f) small = words(text);
            EXPECT_EQ(words(text), small) << by << "\n" << text;
            EXPECT_EQ(text.find('*'), std::string::npos) << text;
            if (c.hkl == 5) {
                // The F^2 of 1 0 4, 100 by^2, is the last word of its line.
                std::stringstream in(Lines(text)[3]);
                std::string w, last;
                while (in >> w) last = w;
                EXPECT_NEAR(std::stod(last) / (100.0 * by * by), 1.0, 1.0e-6) << text;
            }
        }
    }
}

// The SHELX reflection file is read by its columns (3I4, 2F8.2): a strong
// reflection fills its eight columns, and one beyond them brings the
// whole file down by a power of ten that the HKLF scale gives back.
TEST(ReflectionFiles, ShelxFileKeepsStrongReflectionsInItsColumns) {
    struct Case { float F, sigma; double scale; };
    for (const Case c : {Case{10.4881f, 0.25f, 1.0}, Case{1007635.0f, 812.5f, 1.0}, Case{9999999.0f, 3.0f, 1.0},
                         Case{3.1622776e6f * 10.0f, 4000.0f, 10.0}, Case{1.0e9f, 2.0e5f, 1000.0}}) {
        SCOPED_TRACE(c.F);
        Files_Job f;
        f.res[0].Fobs = c.F;
        f.res[0].sFobs = c.sigma;
        // Two reflections and the 0 0 0 line that ends the list (no phase
        // heading, which SHELX would take for a reflection).
        const auto l = Lines(f.Fou(2));
        ASSERT_EQ(l.size(), 3u);
        EXPECT_EQ(l[2], "   0   0   0    0.00    0.00");
        EXPECT_EQ(f.job.output.HKLF_SCALE, c.scale);
        for (std::size_t k = 1; k < 3; ++k) {
            EXPECT_EQ(l[k - 1].size(), 28u) << l[k - 1];
            int h = 0, kk = 0, ll = 0;
            double F = 0.0, s = 0.0;
            std::string error;
            ASSERT_TRUE(LTCX_Format::Read_Formatted(l[k - 1], "(3i4,2f8.2)", error, h, kk, ll, F, s)) << l[k - 1] << error;
            const Reflection_Result& r = f.res[k - 1];
            // Each value within half a unit of its last written figure.
            EXPECT_NEAR(F * c.scale, r.Fobs, std::max(0.005 * c.scale, 0.5 * c.scale)) << l[k - 1];
            EXPECT_NEAR(s * c.scale, r.sFobs, 0.5 * c.scale) << l[k - 1];
        }
    }
}

TEST(ReflectionFiles, HandValuesOfTheFourierLines) {
    // Fou 1: Fcalc phi Fobs sigma; Fou -1: |A + iB| / Pn, phi, F' = Fc / rf,
    // sigma' = a Fc: 5, 0.5, 5, 0.1 for 3 - 4i.
    Files_Job f;
    EXPECT_EQ(Lines(f.Fou(1))[1], "    1    0    4   10.0000    0.5000   10.4881    0.2500");
    Files_Job g;
    EXPECT_EQ(Lines(g.Fou(-1))[1], "    1    0    4    5.0000    0.5000    5.0000    0.1000");
    // The occupancy normalisation divides the F as it divides the atom
    // files' occupancies, only above 1: a half-occupied first atom (0.5)
    // leaves them, 3 (a multiplicity given as occupancy) divides by 3.
    for (const auto& [pn, line] : {std::pair{0.5f, "    1    0    4    5.0000    0.5000    5.0000    0.1000"},
                                   std::pair{3.0f, "    1    0    4    1.6667    0.5000    1.6667    0.0333"}}) {
        Files_Job p;
        p.job.output.PN[0] = pn;
        EXPECT_EQ(Lines(p.Fou(-1))[1], line) << pn;
    }
    // Fou 4: F', Fc and phi in degrees (pi gives 180).
    Files_Job h;
    EXPECT_EQ(Lines(h.Fou(4))[2], "   1   1   0      5.0000      5.0000    180.0000");
    // Fou 5 writes the phase header only; Fou 7 the lines without header.
    Files_Job a, b, c;
    EXPECT_EQ(Lines(a.Fou(5)).size(), 1u);
    EXPECT_EQ(Lines(b.Fou(7)).size(), 2u);
    EXPECT_EQ(c.Fou(-7), "");
}

// The free-format lists keep five figures of a small F^2 or intensity (an
// F^2 of 1.8E-4 is no 0.000), their decimals from 1 up.
TEST(ReflectionFiles, SmallValuesOfTheListsKeepTheirFigures) {
    struct Layout { int hkl, job; std::size_t word; };   // the F^2 (or Icalc) word of a line
    for (const Layout c : {Layout{2, 0, 7}, Layout{-2, 0, 4}, Layout{5, 0, 8}, Layout{1, 2, 4}, Layout{3, 0, 7},
                           Layout{1, 0, 9}}) {
        for (const float ff : {1.8e-4f, 0.5f, 3.0e-7f, 1234.5f}) {
            Files_Job f;
            f.job.patt.pattern[0].Job = c.job;   // 2: a calculation, the list of F^2; 0: the observed layout
            f.cj.Refl(f.job.work.refl.FF, 1, 1) = ff;
            f.res[0].Icalc = ff;
            const auto l = Lines(f.Hkl(c.hkl));
            const auto at = std::find_if(l.begin(), l.end(), [](const std::string& x) {
                return x.find("   1   0   4") != std::string::npos;
            });
            ASSERT_NE(at, l.end()) << c.hkl;
            std::istringstream words(*at);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            ASSERT_GT(w.size(), c.word) << *at;
            const double back = std::stod(w[c.word]);
            EXPECT_NEAR(back, ff, 5.0e-5 * ff) << "Hkl " << c.hkl << ": " << *at;
        }
    }
}

TEST(ReflectionFiles, ProfileMatchingPhasesWriteZeroComponentsNotThoseOfAnEarlierReflection) {
    // A profile-matching phase forms no A', B': Fou 3 shows 0 for them, and
    // F' = sqrt(FF / rf) / Pn; sigma' 0 becomes 1 only when F' < 0.01.
    Files_Job f;
    f.job.stfac.phase[0].Jbt = 2;
    const auto l = Lines(f.Fou(3));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1], "   1   0   4      0.0000      0.0000     10.0000 0.19600");
    EXPECT_EQ(l[2], "   1   1   0      0.0000      0.0000      7.0000 0.21008");
}

TEST(ReflectionFiles, FormatFourFileReadsBackWithItsOwnHeader) {
    for (int nvk : {0, 1}) {
        Files_Job f;
        if (nvk) {
            f.job.phase.phase[0].Nvk = 1;
            f.job.crystal.phase[0].Kvec = {{0.5f, 0.0f, 0.0f}};
            for (int r = 0; r < 3; ++r) f.job.work.refl.IHKL(std::size_t(r), 0) = 1;
        }
        const auto l = Lines(f.Hkl(4));
        const std::string format = l[2];
        EXPECT_EQ(format, nvk ? "(4i4,2f14.4,i4,3f8.0)" : "(3i4,2f14.4,i4,3f8.4)");
        const std::size_t first = nvk ? 6 : 4;   // after the wavelength line (and the vector lines)
        ASSERT_EQ(l.size(), first + 2);
        // F2 = FF, sigma(F2) = sigma(Iobs) / (L S CORR) = 6 / 3.
        const float want[2][2] = {{100.0f, 2.0f}, {49.0f, 2.0f}};
        for (std::size_t q = 0; q < 2; ++q) {
            int h = 0, k = 0, ll = 0, v = 0, code = 0;
            float f2 = 0, s = 0;
            std::string error;
            const bool ok = nvk ? LTCX_Format::Read_Formatted(l[first + q], format, error, h, k, ll, v, f2, s, code)
                                : LTCX_Format::Read_Formatted(l[first + q], format, error, h, k, ll, f2, s, code);
            ASSERT_TRUE(ok) << error << ": " << l[first + q];
            EXPECT_EQ(h, 1);
            EXPECT_EQ(ll, q == 0 ? 4 : 0);
            EXPECT_EQ(v, nvk);
            EXPECT_FLOAT_EQ(f2, want[q][0]);
            EXPECT_FLOAT_EQ(s, want[q][1]);
            EXPECT_EQ(code, 1);
        }
    }
}

// F^2 and sigmas at the edges of the F14.4 columns (below the last
// decimal, tiny, negative, beyond the width) read back by kv2k's own
// integrated-intensity reader from the file as written: the value to its
// fifth figure, never 0, never asterisks.
TEST(ReflectionFiles, FormatFourValuesAtTheirFieldsEdgesReadBackAsIntegratedIntensities) {
    for (const float ff : {1.8e-4f, 3.0e-7f, -2.5e-6f, 1.0e-20f, 0.5f, 2998.91431f, 1.23456789e9f, 9.9e16f}) {
        SCOPED_TRACE(ff);
        std::string text;
        {
            Files_Job f;
            f.cj.Refl(f.job.work.refl.FF, 1, 1) = ff;
            f.res[0].sIobs = 3.0f * std::fabs(ff);   // sigma(F2) = sIobs / (L S CORR) = |ff|
            text = f.Hkl(4);
        }
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        Testing::Temp_Folder dir{"hkl4_read"};
        Testing::Write_File("data.int", text);
        Job_State job;
        Testing::Int_File_Job(job);
        auto& c = job.crystal.phase[0];
        ASSERT_TRUE(LTCX_Crystal_Metrics::Set_Crystal_Cell({4.759f, 4.759f, 12.993f}, {90, 90, 120}, c.Cell));
        LTCX_Crystallographic_Symmetry::Set_SpaceGroup("R -3 c", c.SpG);
        job.phase.In_Pattern(1, 1).Irf = 4;
        READ_INT_FILE(job, 1, 1);
        ASSERT_EQ(job.int_data.At(1, 1).Nref, 2) << text;
        // The first record read takes the top slot.
        const std::size_t top = std::size_t(job.dims.MaxREFLX - 1);
        EXPECT_NEAR(job.work.refl.FOBS(top, 0), ff, 5.0e-5 * std::fabs(ff)) << text;
        EXPECT_NEAR(job.work.refl.SIGM(top, 0), std::fabs(ff), 5.0e-5 * std::fabs(ff)) << text;
        EXPECT_NE(job.work.refl.FOBS(top, 0), 0.0f) << text;
        job.run.files.Close_All(true);
    }
}

TEST(ReflectionFiles, ObservedDataReadForACalculationKeepTheObservedLayout) {
    // Job 4: the header of observed data announces the lines that follow.
    Files_Job f;
    f.job.patt.pattern[0].Job = 4;
    const auto l = Lines(f.Hkl(1));
    EXPECT_EQ(l[2].substr(0, 10), " Code h   ");
    ASSERT_EQ(l.size(), 7u);   // header 3, every code 3, the blank line of the phase end
    EXPECT_EQ(l[3].substr(0, 15), "  1   1   0   4");
    EXPECT_EQ(l[5].substr(0, 3), "  2");
    EXPECT_EQ(l[6], "        ");
}

TEST(ReflectionFiles, MagneticPhaseLeavesObservedF2InBsfa) {
    for (int irf : {0, -4}) {
        Files_Job f;
        f.job.stfac.phase[0].Isy = 1;
        f.job.phase.In_Pattern(1, 1).Irf = irf;
        f.Hkl(0);
        // Iobs / (L S CORR) = 1.1 * 300 / 3.
        EXPECT_FLOAT_EQ(f.job.work.refl.BSFA(0, 0), irf == 0 ? 110.0f : -4.0f) << irf;
    }
}

TEST(ReflectionFiles, ProfileMatchingFileSavLinesAndExtractedList) {
    Files_Job f;
    f.job.stfac.phase[0].Jbt = 2;
    f.job.phase.phase[0].Jvi = 12;
    f.job.kvc.Rpa = 2;
    auto& pf = f.job.patt.pattern[0];
    pf.Plot_Low = 36.0f;
    pf.Plot_High = 60.0f;
    f.res[1].V = 0.0f;     // an extracted intensity of 0
    f.res[1].Iobs = 0.0f;
    f.Hkl(0);
    const auto l = Lines(Testing::Read_File("job1.hkl"));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].substr(0, 27), " Pattern#  1 Phase No.:   1");
    EXPECT_EQ(l[2], "   1   0   4    6        110.000          2.000      35.1500       0.1000");
    // A value of 0 is written as 5E-4 of its deviation (2 here), with the
    // figures it has.
    EXPECT_EQ(l[3], "   1   1   0    6          0.001          2.000      37.7800       0.1100");
    // Only the reflection within the plot range, its Iobs 0 as 5E-4 of its
    // deviation (6).
    EXPECT_EQ(Testing::Read_File("job.sav"), "Corundum test\n       1    1234  295.00\n"
                                             "   1   1   0   6         0.003     37.7800    2.380000\n -100\n");
    // Jvi 12: Mult x FF / rf and Mult x sigma(F2), with the reflection number.
    using E = Output_Tables::Extracted_Entry;
    EXPECT_EQ(f.job.output.EXTRACTED, (std::vector<E>{{1, 600.0f, 12.0f}, {2, 294.0f, 12.0f}}));
    // The reflection arrays keep what the other phases left there.
    EXPECT_FLOAT_EQ(f.job.work.refl.FHASEN(1, 0), 3.1415927f);
}

// The next run of a profile-matching job starts from its file: intensities
// of a small unit keep five figures, those of a large one all of theirs.
TEST(ReflectionFiles, ProfileMatchingFileKeepsTheFiguresOfAnyUnit) {
    for (const float by : {1.0e-6f, 1.0f, 1.0e9f}) {
        Files_Job f;
        f.job.stfac.phase[0].Jbt = 2;
        for (Reflection_Result& r : f.res) r.V *= by, r.sV *= by;
        f.Hkl(0);
        const auto l = Lines(Testing::Read_File("job1.hkl"));
        // Two heading lines, then the two reflections of the first wavelength.
        ASSERT_EQ(l.size(), 4u) << by;
        for (std::size_t j = 0; j < 2; ++j) {
            std::stringstream in(l[2 + j]);
            int h, k, m, mult;
            double v, s;
            ASSERT_TRUE(in >> h >> k >> m >> mult >> v >> s) << l[2 + j];
            EXPECT_NEAR(v, f.res[j].V, 1.0e-4 * f.res[j].V) << l[2 + j];
            EXPECT_NEAR(s, f.res[j].sV, 1.0e-4 * f.res[j].sV) << l[2 + j];
        }
    }
}

TEST(ReflectionFiles, ProfileMatchingFileIsReadBackAsReflections) {
    Files_Job f;
    f.job.stfac.phase[0].Jbt = 2;
    f.Hkl(0);
    // The reflections read back from the phase's file: the job's own file
    // of that phase, its lines from the third on.
    auto& pe = f.job.phase.In_Pattern(1, 1);
    pe.Irf = 2;
    for (int q = 1; q <= NPHT; ++q) f.job.data.NREF(q, 1) = 0;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({4.759f, 4.759f, 12.993f}, {90.0f, 90.0f, 120.0f}, f.job.crystal.phase[0].Cell);
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup("R -3 c", f.job.crystal.phase[0].SpG, {}, std::nullopt, "HM");
    auto& pf = f.job.patt.pattern[0];
    pf.Lambda1 = 1.54056f;
    pf.Lambda2 = 1.54439f;
    pf.Wdt = 8.0f;
    pe.Npr = 5;
    const auto P = [&](int slot) -> float& { return f.job.phase_params.value[Phase_Params::Index(1, slot, 1)]; };
    for (int slot : {Phase_Slot::U, Phase_Slot::V, Phase_Slot::X, Phase_Slot::Y, Phase_Slot::G_Size}) P(slot) = 0.0f;
    const std::string file = Testing::Read_File("job1.hkl");
    // Bragg's law on the cell: 104 at 35.151 (second wavelength 35.240) and
    // 110 at 37.777 (37.873) degrees. A reflection the cycles moved out of
    // the range is in the file with its tails in the pattern: kept where its
    // range of Wdt = 8 widths reaches the pattern, with its second
    // wavelength; a second wavelength beyond the end beside a first inside
    // is left out, as the generator leaves it.
    struct Case {
        float thmin, thmax, fwhm;
        std::vector<std::string> stored;   // indices and wavelength, in order of position
    };
    const Case cases[] = {
        {5, 60, 0.2f, {"104 1", "104 2", "110 1", "110 2"}},
        {5, 36.5f, 0.2f, {"104 1", "104 2", "110 1", "110 2"}},    // 110 from 36.18
        {5, 36.5f, 0.05f, {"104 1", "104 2"}},                     // 110 from 37.38
        {5, 35.2f, 0.2f, {"104 1"}},
        {36.0f, 60, 0.2f, {"104 1", "104 2", "110 1", "110 2"}},  // 104 to 36.75
        {36.0f, 60, 0.05f, {"110 1", "110 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.thmin) + " to " + std::to_string(c.thmax) + ", FWHM " + std::to_string(c.fwhm));
        Testing::Write_File("job1.hkl", file);
        pf.Thmin = c.thmin;
        pf.Thmax = c.thmax;
        P(Phase_Slot::W) = c.fwhm * c.fwhm;
        for (int q = 1; q <= NPHT; ++q) f.job.data.NREF(q, 1) = 0;
        std::fill(f.job.work.refl.IREFS.data.begin(), f.job.work.refl.IREFS.data.end(), 0);
        READ_REFLECTIONS(f.job, 1, f.job.dims.MaxREFLX, 1);
        std::vector<std::string> got;
        for (int r = 0; r < f.job.data.NREF(1, 1); ++r) {
            const Reflection_Identity id = Unpack_IREFS(f.job.work.refl.IREFS(std::size_t(r), 0));
            EXPECT_EQ(f.job.work.refl.MLT(std::size_t(r), 0), 6);
            EXPECT_NEAR(f.job.work.refl.REFS(std::size_t(r), 0, 0), c.fwhm, 1.0e-6f);
            got.push_back(std::to_string(id.h) + std::to_string(id.k) + std::to_string(id.l) + " " +
                          std::to_string(id.code));
        }
        EXPECT_EQ(got, c.stored);
        // Nothing of a reflection left out stays in the slot after the list.
        EXPECT_EQ(f.job.work.refl.IREFS(std::size_t(f.job.data.NREF(1, 1)), 0), 0);
    }
}

TEST(ReflectionFiles, MaximumEntropyLinesTakeThePhaseOfTheFinalAtoms) {
    // One iron atom at x = 0.1 in P 1 (neutrons): F(1 0 0) = b exp(2 pi i 0.1),
    // whatever phase the cycles left.
    Testing::Temp_Folder dir{"fou6"};
    Testing::Crystal_Job c("P 1", {{"Fe", "FE", 0.1, 0.0, 0.0}}, {}, 1);
    Job_State& job = c.job;
    job.shell.CODEFIL[0] = "job";
    job.profile.In_Pattern(1, 1).Cell = {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
    auto& refl = job.work.refl;
    refl.IREFS(0, 0) = Pack_IREFS({1, 0, 0, 1, 1});
    refl.REFS(0, 3, 0) = 5.0f;
    refl.FHASEN(0, 0) = 3.0f;
    job.data.NREF(1, 1) = 1;
    job.patt.pattern[0].Fou = 6;
    OPEN_RUN_FILE(job, 7, 1, 1);
    ASSERT_FALSE(job.run.RUN_ERROR) << job.run.RUN_ERROR_TEXT;
    // The maximum-entropy data set of the phase, as WRITE_MEM_DATA leaves it open.
    auto mem = std::make_unique<Run_Channel>("job_dys_01.mem", Run_Channel::Kind::write_committed);
    ASSERT_TRUE(mem->Open());
    job.run.files.Attach(Mem_Data_Channel(1), std::move(mem));
    Reflection_Result res;
    WRITE_HKL_PHASE_HEAD(job, 1, 1);
    WRITE_HKL_REFLECTION(job, 1, 1, 1, res);
    WRITE_HKL_PHASE_END(job, 1, 1);   // closes the data set
    EXPECT_FALSE(job.run.files.Is_Open(Mem_Data_Channel(1)));
    CLOSE_RUN_FILE(job, 9);
    const double phi = 2.0 * std::numbers::pi * 0.1;
    EXPECT_NEAR(refl.FHASEN(0, 0), phi, 1e-5);
    const auto l = Lines(Testing::Read_File("job.fou"));
    ASSERT_EQ(l.size(), 2u);
    const double re = std::stod(l[1].substr(12, 12)), im = std::stod(l[1].substr(24, 12));
    EXPECT_NEAR(im / re, std::tan(phi), 1e-3);
    EXPECT_NEAR(std::hypot(re, im), std::hypot(refl.ASFA(0, 0), refl.BSFA(0, 0)), 1e-3);
    const auto m = Lines(Testing::Read_File("job_dys_01.mem"));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NEAR(std::stod(m[0].substr(26, 14)) / std::stod(m[0].substr(12, 14)), std::tan(phi), 1e-4);
}

// ---- the time-of-flight table -----------------------------------------------------------

TEST(TofIrfFile, RowsOfAllPhasesSortedAndNearEqualSpacingsMerged) {
    std::vector<std::array<float, 6>> rows = {{2.0f, 1, 0, 0, 0, 0},    {1.0f, 2, 0, 0, 0, 0},
                                              {1.0008f, 3, 0, 0, 0, 0}, {1.5f, 4, 0, 0, 0, 0},
                                              {0.0005f, 5, 0, 0, 0, 0}, {1.0015f, 6, 0, 0, 0, 0}};
    EXPECT_EQ(Tof_Irf_Table(rows), 4);
    // 1.0008 lies within 0.001 of 1.0 (kept first); 1.0015 does not; a d
    // within 0.001 of 0 is no spacing.
    std::vector<float> d, tag;
    for (const auto& r : rows) d.push_back(r[0]), tag.push_back(r[1]);
    EXPECT_EQ(d, (std::vector<float>{1.0f, 1.0015f, 1.5f, 2.0f}));
    EXPECT_EQ(tag, (std::vector<float>{2, 6, 4, 1}));
}

TEST(TofIrfFile, TableOfTwoPhasesIsReadBackAsALookUpTable) {
    Files_Job f;
    auto& pf = f.job.patt.pattern[0];
    pf.Uni = 1;
    pf.Thmin = 1000.0f, pf.Step = 5.0f, pf.Thmax = 20000.0f;
    f.cj.Global(Global_Slot::Zero, 1) = -3.5f;
    f.cj.Global(Global_Slot::Dtt1, 1) = 6000.0f;
    f.cj.Global(Global_Slot::Dtt2, 1) = -1.2f;
    f.cj.Global(Global_Slot::TOF_2Theta, 1) = 145.0f;
    f.job.output.TOF_MARK[0] = true;
    // Phase 1 at d 2.0 and 1.2, phase 2 at 1.5 and 1.2004 (merged into 1.2).
    const float d[4] = {2.0f, 1.2f, 1.5f, 1.2004f};
    for (int r = 1; r <= 4; ++r) {
        if (r == 4) f.Add({2, 2, 0}, 1, 7000.0f, 10.0f, 1.0f, 1.0f, 0, 0, 0);
        const std::size_t rr = std::size_t(r - 1);
        f.cj.REFS(r, 4, 1) = d[rr];
        f.job.work.refl.HALFG(rr, 0) = 10.0f * float(r);
        f.job.work.refl.HALFL(rr, 0) = float(r);
        f.cj.REFS(r, 5, 1) = 0.1f * float(r);
        f.cj.REFS(r, 6, 1) = 0.01f * float(r);
        f.job.work.refl.IREFS(rr, 0) = Pack_IREFS({1, 0, 0, 1, r <= 2 ? 1 : 2});
    }
    WRITE_TOF_IRF_HEAD(f.job);
    WRITE_TOF_IRF_BANK(f.job, 1);
    for (int r = 1; r <= 4; ++r) WRITE_TOF_IRF_REFLECTION(f.job, 1, r, 0.0f);
    WRITE_TOF_IRF_END(f.job, 1);
    const std::string text = Testing::Read_File("TOF_irf_file.irf");
    const auto l = Lines(text);
    ASSERT_EQ(l.size(), 18u);
    EXPECT_EQ(l[6], "TOFRG    1000.00000       5.00000   20000.00000");
    EXPECT_EQ(l[16], "NPOINTS     3   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
    EXPECT_EQ(l[17], "END");
    // The file's own instruction carried out: the count on the list line.
    std::string edited;
    for (const auto& line : l) {
        if (line.rfind("NPOINTS ", 0) == 0) continue;
        edited += line.rfind("LIST_SIG_GAM_ALF_BET_SHIFT", 0) == 0 ? "LIST_SIG_GAM_ALF_BET_SHIFT 3" : line;
        edited += '\n';
    }
    Testing::Write_File("look_up.irf", edited);
    f.job.shell.IRF_FILE_NAME[1] = "look_up.irf";
    pf.Res = 5;
    READ_IRF(f.job, 1);
    ASSERT_FALSE(f.job.run.RUN_ERROR) << f.job.run.RUN_ERROR_TEXT;
    const Irf_Entry& e = f.job.irf.pattern[0];
    EXPECT_EQ(e.List_X, (std::vector<float>{1.2f, 1.5f, 2.0f}));
    EXPECT_EQ(e.List_Sig2, (std::vector<float>{20.0f, 30.0f, 10.0f}));
    EXPECT_EQ(e.List_Bet, (std::vector<float>{0.02f, 0.03f, 0.01f}));
}

// ---- the sequential summary ---------------------------------------------------------------

TEST(SequentialSummary, FreshFileThenAppendedBlocks) {
    Testing::Temp_Folder dir{"seq"};
    Cycle_Job cj{1, 10, 2};
    Job_State& job = *cj;
    job.kvc.Nph = 1;
    job.kvc.Rpa = -3;
    job.shell.SEQ_COUNT = 7;
    job.cycle.CHI2 = 1.25f;
    job.data.pattern[0].TSAMP = 10.5f;
    job.data.pattern[0].NUMOR = 4411;
    job.output.RB[0] = 3.5f, job.output.RF[0] = 2.25f, job.output.VOL[0] = 254.8f, job.output.VAR_VOL[0] = 0.0004f;
    // A value whose sigma is above twice its size stays as refined.
    job.work.param.VALX(1) = 0.5f, job.work.param.SVALX(1) = 2.0f;
    job.work.param.VALX(2) = 4.7589f, job.work.param.SVALX(2) = 0.0002f;
    std::ofstream("job.seq") << "an older series\n";
    WRITE_SEQUENTIAL_SUMMARY(job);
    EXPECT_EQ(job.kvc.Rpa, -2);
    Testing::Expect_Golden(Golden("sequential.golden"), Testing::Read_File("job.seq"));
    const std::string one = Testing::Read_File("job.seq");
    // A blank between the number and a name from the label's first column:
    // run together, the two were one word to the readers of the file.
    EXPECT_NE(one.find("     1 Par_1" + std::string(19, ' ') + "0.50000000" + std::string(9, ' ') +
                       "2.0000000    \n"),
              std::string::npos)
        << one;
    WRITE_SEQUENTIAL_SUMMARY(job);
    EXPECT_EQ(Testing::Read_File("job.seq"), one + one);
}

TEST(SequentialSummary, ThirtyPatternsGiveParvalLinesOf25And5AndPatternOneWeights) {
    Testing::Temp_Folder dir{"seq30"};
    Cycle_Job cj{30, 10, 0};
    Job_State& job = *cj;
    job.kvc.Nph = 1;
    for (int n = 1; n <= 30; ++n) job.data.pattern[std::size_t(n - 1)].NUMOR = n;
    job.stfac.phase[0].Jbt = 0;
    job.phase.In_Pattern(1, 1).Contribution = 1;
    job.phase.phase[0].ATZ = 100.0f;
    job.phase_params.value[Phase_Params::Index(1, Phase_Params::Scale, 1)] = 1.0f;
    job.output.VOL[0] = 50.0f;
    const auto l = Lines(Sequential_Block(job));
    ASSERT_GE(l.size(), 7u);
    EXPECT_EQ(l[4].size(), 7u + 5u + 2u + 25u * 19u);
    EXPECT_EQ(l[5].size(), 7u + 5u + 2u + 5u * 19u);
    EXPECT_EQ(l[5].substr(l[5].size() - 9), "       30");
    // The only phase holds 100 % of pattern 1.
    EXPECT_NE(l[9].find("    Weight_Fraction:     100.00000"), std::string::npos) << l[9];
}

TEST(SequentialSummary, WeightFractionsAreThoseOfPatternOne) {
    // Two equal phases in pattern 1 (50 % each); pattern 2 holds phase 1 only.
    Cycle_Job cj{2, 10, 0};
    Job_State& job = *cj;
    job.kvc.Nph = 2;
    for (int ph = 1; ph <= 2; ++ph) {
        job.stfac.phase[std::size_t(ph - 1)].Jbt = 0;
        job.phase.phase[std::size_t(ph - 1)].ATZ = 100.0f;
        for (int n = 1; n <= 2; ++n) {
            job.phase.In_Pattern(ph, n).Contribution = ph == 1 || n == 1;
            job.phase_params.value[Phase_Params::Index(ph, Phase_Params::Scale, n)] = 1.0f;
            job.output.VOL[Output_Tables::Index(ph, n)] = 50.0f;
        }
    }
    const auto l = Lines(Sequential_Block(job));
    ASSERT_EQ(l.size(), 12u);
    EXPECT_NE(l[8].find("    Weight_Fraction:     50.000000"), std::string::npos) << l[8];
    EXPECT_NE(l[11].find("    Weight_Fraction:     50.000000"), std::string::npos) << l[11];
}

// ---- the profile-points file ----------------------------------------------------------------

// A profile-matching phase of pseudo-Voigt peaks (eta 0.5) on 400 points
// from 10 degrees at 0.1; reflections of kind 1 in increasing position.
struct Spr_Job {
    Testing::Temp_Folder dir{"spr"};
    Cycle_Job cj{1, 400, 0, 200};
    Job_State& job = *cj;
    Spr_Job() {
        job.kvc.Nph = 1;
        job.stfac.phase[0].Jbt = 2;
        job.phase.In_Pattern(1, 1).Npr = 5;
        job.phase_params.value[Phase_Params::Index(1, Phase_Params::Scale, 1)] = 2.0f;
        job.shell.TEMP_FILE[1] = "job";
        for (int i = 1; i <= 400; ++i) {
            cj.BK(i, 1) = 10.0f;
            cj.Y(i, 1) = 50.0f;
            cj.KR(i, 1) = Pack_KR(0, 0, job.dims.MaxREFLX);
        }
    }
    int Add(float x0, float H, int phase = 1, int kind = 1) {
        int j = 0;
        for (int q = 1; q <= NPHT; ++q) j += job.data.NREF(q, 1);
        ++j;
        ++job.data.NREF(phase, 1);
        cj.REFS(j, 1, 1) = H;
        cj.REFS(j, 2, 1) = x0;
        cj.REFS(j, 3, 1) = 1.5f;
        cj.REFS(j, 4, 1) = 2.0f;
        cj.Refl(job.work.refl.FF, j, 1) = 100.0f;
        cj.Refl(job.work.refl.CORR, j, 1) = 1.0f;
        cj.Refl(job.work.refl.GAM, j, 1) = 0.5f;
        cj.Refl(job.work.refl.IREFS, j, 1) = Pack_IREFS({1, 0, j, kind, phase});
        return j;
    }
    // Points i1..i2 see reflections first..last.
    void Range(int i1, int i2, int first, int last) {
        for (int i = i1; i <= i2; ++i) cj.KR(i, 1) = Pack_KR(first, last, job.dims.MaxREFLX);
    }
};

// The pseudo-Voigt of unit area at its centre: eta 2/(pi H) + (1 - eta) 2 sqrt(ln 2 / pi) / H.
double Peak_Top(double eta, double H) {
    return eta * 2.0 / (std::numbers::pi * H) + (1.0 - eta) * 2.0 * std::sqrt(std::log(2.0) / std::numbers::pi) / H;
}

TEST(SprFile, EveryPointWrittenAndReadBack) {
    Spr_Job s;
    s.Add(20.0f, 0.3f);
    s.Add(20.02f, 0.3f);   // the same nearest point as the first
    s.Add(30.0f, 0.3f);
    s.Add(60.0f, 0.3f);    // beyond Thmax: no point, but its running number
    s.Add(40.0f, 0.3f);
    s.Range(100, 102, 1, 2);
    s.Range(200, 202, 3, 3);
    s.Range(300, 302, 5, 5);
    WRITE_SPR(s.job, 1);
    const auto l = Lines(Testing::Read_File("job.spr"));
    ASSERT_GE(l.size(), 4u);
    // Three points (20, 30, 40 degrees), none dropped; Neff the last
    // reflection of the last point.
    EXPECT_EQ(l[1], "     3     5     0");
    EXPECT_EQ(l[4].substr(0, 24), "     1   101     1     2");
    EXPECT_EQ(l[6].substr(0, 24), "     2   201     3     3");
    EXPECT_EQ(l[8].substr(0, 24), "     3   301     5     5");
    // Columns 10 and 11: the positions of the point's own reflections.
    EXPECT_EQ(l[8].substr(72), "      40.000      40.000      40.000");
    // At its centre a weight is the peak top times L times CORR.
    const double top = Peak_Top(0.5, 0.3) * 1.5;
    EXPECT_NEAR(std::stod(l[7].substr(24, 12)), top, 2e-4);
    // Column 5: Scale FF w; column 7 the net count.
    EXPECT_NEAR(std::stod(l[8].substr(24, 12)), 2.0 * 100.0 * top, 0.05);
    EXPECT_EQ(l[8].substr(48, 12), "      40.000");

    int num_ref = 0;
    READ_SPR(s.job, 1, num_ref);
    ASSERT_EQ(s.job.spr.Npoi, 3);
    EXPECT_EQ(num_ref, 5);
    EXPECT_EQ(s.job.spr.point[0].n_contributions, 2);
    EXPECT_NEAR(s.job.spr.point[2].contribution[0], top, 2e-4);
    EXPECT_FLOAT_EQ(s.job.spr.point[2].x, 40.0f);
}

TEST(SprFile, SeventeenWeightsOnThreeLinesAndPointsOfTheChosenPhase) {
    Spr_Job s;
    for (int j = 0; j < 17; ++j) s.Add(20.0f + 0.001f * float(j), 0.5f);   // one point
    s.Range(100, 104, 1, 17);
    WRITE_SPR(s.job, 1);
    auto l = Lines(Testing::Read_File("job.spr"));
    EXPECT_EQ(l[1], "     1    17     0");
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[5].size(), 24u + 8u * 12u);
    EXPECT_EQ(l[6].size(), 24u + 8u * 12u);
    EXPECT_EQ(l[7].size(), 24u + 12u);

    // Two profile-matching phases: the later gives points and weights, its
    // running numbers after those of the earlier.
    Spr_Job t;
    t.job.kvc.Nph = 2;
    t.job.stfac.phase[1].Jbt = 2;
    t.job.phase.In_Pattern(2, 1).Npr = 5;
    t.Add(20.0f, 0.3f, 1);
    t.Add(30.0f, 0.3f, 2);
    t.Range(100, 102, 1, 1);
    t.Range(200, 202, 2, 2);
    WRITE_SPR(t.job, 1);
    l = Lines(Testing::Read_File("job.spr"));
    EXPECT_EQ(l[1], "     1     2     0");
    EXPECT_EQ(l[4].substr(0, 24), "     1   201     2     2");

    // No profile-matching phase: no point, Npoi and Neff 0.
    Spr_Job u;
    u.job.stfac.phase[0].Jbt = 0;
    u.Add(20.0f, 0.3f);
    WRITE_SPR(u.job, 1);
    l = Lines(Testing::Read_File("job.spr"));
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1], "     0     0     0");
}

TEST(SprFile, TimeOfFlightColumnsByThePhasesOfTheRun) {
    // One phase: column 5 the net count and column 7 YC; with a second phase
    // in the run, column 5 the calculated Bragg intensity and column 7 the net count.
    for (int nph : {1, 2}) {
        Spr_Job s;
        s.job.kvc.Nph = nph;
        auto& pf = s.job.patt.pattern[0];
        pf.Uni = 1;
        s.job.phase.In_Pattern(1, 1).Npr = 9;
        const int r = s.Add(20.0f, 0.3f);
        s.cj.REFS(r, 5, 1) = 2.0f;   // alpha
        s.cj.REFS(r, 6, 1) = 1.0f;   // beta
        for (int i = 100; i <= 102; ++i) s.cj.YC(i, 1) = 77.0f;
        s.Range(100, 102, 1, 1);
        WRITE_SPR(s.job, 1);
        const auto l = Lines(Testing::Read_File("job.spr"));
        ASSERT_GE(l.size(), 6u);
        EXPECT_EQ(l[2].substr(l[2].size() - 30), "   TOF        TOF1        TOF2");
        const double w = std::stod(l[5].substr(24, 12)), col5 = std::stod(l[4].substr(24, 12)),
                     col7 = std::stod(l[4].substr(48, 12));
        EXPECT_GT(w, 0.0);
        if (nph == 1) {
            EXPECT_EQ(col5, 40.0);
            EXPECT_EQ(col7, 77.0);
        } else {
            EXPECT_NEAR(col5, 2.0 * 100.0 * w, 0.01 + 1e-4 * col5);
            EXPECT_EQ(col7, 40.0);
        }
    }
}

TEST(SprFile, TimeOfFlightLorentzianPartOnlyWithALorentzianWidth) {
    // The mixing value counts only when the reflection has a Lorentzian width.
    std::vector<double> w;
    for (float halfl : {0.0f, 0.0005f, 0.5f}) {
        Spr_Job s;
        s.job.patt.pattern[0].Uni = 1;
        s.job.phase.In_Pattern(1, 1).Npr = 9;
        const int r = s.Add(20.0f, 0.3f);
        s.cj.REFS(r, 5, 1) = 2.0f;
        s.cj.REFS(r, 6, 1) = 1.0f;
        s.cj.Refl(s.job.work.refl.HALFL, r, 1) = halfl;
        s.Range(100, 102, 1, 1);
        WRITE_SPR(s.job, 1);
        w.push_back(std::stod(Lines(Testing::Read_File("job.spr"))[5].substr(24, 12)));
    }
    EXPECT_EQ(w[0], w[1]);
    EXPECT_NE(w[0], w[2]);
}

TEST(SprFile, PeakBelowTheFirstPointHasNoPoint) {
    Spr_Job s;
    s.Add(9.0f, 0.3f);   // more than half a step below Thmin
    s.Add(25.0f, 0.3f);
    s.Range(150, 152, 2, 2);
    WRITE_SPR(s.job, 1);
    const auto l = Lines(Testing::Read_File("job.spr"));
    EXPECT_EQ(l[1], "     1     2     0");
    EXPECT_EQ(l[4].substr(0, 24), "     1   151     2     2");
}

}  // namespace
}  // namespace Korvel
