// The set-up of a phase in a pattern: reflection source, reflection list,
// plotting range, anomalous index and REFS(3) times MLT.
#include <filesystem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "formats/element_tables.hpp"
#include "setup/setup.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/data_tables.hpp"
#include "state/fatal.hpp"
#include "state/formf_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

struct Phase_Pattern_Test : ::testing::Test, Testing::Setup_Job {
    Phase_Pattern_Test() {
        job.dims.NumPATT = 1;
        job.kvc.Nph = 2;
    }
    bool Pending(const std::string& name) const {
        return std::find(job.run.pending.begin(), job.run.pending.end(), name) != job.run.pending.end();
    }
    std::size_t Row(int r, int n = 1) const { return std::size_t(r - 1) + job.work.refl.IREFS.extent[0] * std::size_t(n - 1); }
    float& Refs(int r, int k, int n = 1) {
        const std::size_t rows = job.work.refl.REFS.extent[0];
        return job.work.refl.REFS.data[std::size_t(r - 1) + rows * (std::size_t(k - 1) + 6 * std::size_t(n - 1))];
    }
};

TEST_F(Phase_Pattern_Test, ReflectionSourceByIrfAndRunMode) {
    // routine: a pending routine by its name; stop: the stop of the reflection
    // file reader on this job, which has no files (the generator runs).
    struct Case { int cry, irf, in_use; const char* routine; const char* stop; const char* console; };
    // The files tried are named by their whole paths.
    const std::string no_file_text =
        " => Error opening a (hkl)-file: " + (std::filesystem::current_path() / "job2.hkl").string();
    const char* no_file = no_file_text.c_str();
    for (const Case c : {Case{0, 0, 1, "", "", "Generating reflections for pattern: "},
                         Case{0, -1, 0, "", "", ""},
                         Case{0, 1, 1, "", no_file, " Reading reflections for pattern: "},
                         Case{0, -3, 1, "", no_file, "                    Phase number: "},
                         Case{0, 2, 0, "", "", ""},
                         // The Laue reader: a pattern without intensity files reads nothing.
                         Case{0, -4, 0, "", " Zero reflections!!", " No reflection read"},
                         // The single-crystal list of a phase without its wavelength.
                         Case{4, 5, 0, "", " => Phase 2: no wavelength for the single-crystal reflections", ""}}) {
        job.run.pending.clear();
        hooks->lines.clear();
        job.kvc.Cry = c.cry;
        job.phase.In_Pattern(2, 1).Irf = c.irf;
        job.codes.Pattern_Use[0] = c.in_use;
        P().Uni = std::abs(c.irf) == 4 ? 10 : 0;   // Laue intensities (the reader of the others is built)
        const std::string stop = Testing::Stop_Of([&] { REFLECTION_SOURCE(job, 2, 1); });
        EXPECT_EQ(job.run.pending.size(), *c.routine ? 1u : 0u) << c.irf;
        if (*c.routine) {
            EXPECT_TRUE(Pending(c.routine)) << c.irf;
        }
        EXPECT_EQ(stop.rfind(c.stop, 0), 0u) << c.irf << ": " << stop;
        EXPECT_EQ(stop.empty(), *c.stop == 0) << c.irf << ": " << stop;
        const bool said = std::any_of(hooks->lines.begin(), hooks->lines.end(),
                                      [&](const std::string& l) { return *c.console && l.find(c.console) != std::string::npos; });
        EXPECT_EQ(said, *c.console != 0) << c.irf;
        EXPECT_EQ(hooks->lines.empty(), *c.console == 0) << c.irf;
    }
    job.kvc.Cry = 0;
    job.phase.In_Pattern(2, 1).Irf = 5;
    EXPECT_EQ(Testing::Stop_Of([&] { REFLECTION_SOURCE(job, 2, 1); }), " Illegal IRF value");
}

TEST_F(Phase_Pattern_Test, ReflectionListReadsEveryPackedIdentity) {
    // Phase 1 has 45 reflections; phase 2 the next 20 (46..65), some stored negated.
    job.phase.phase[1].Nvk = 1;
    auto& ra = job.work.refl;
    for (int r = 46; r <= 65; ++r) {
        const Reflection_Identity id{r % 7 - 3, -(r % 5), r - 40, r % 8, 2};
        const std::int64_t v = Pack_IREFS(id);
        ra.IREFS.data[Row(r)] = r % 2 ? -v : v;
        ra.MLT.data[Row(r)] = 4;
        ra.IHKL.data[Row(r)] = 1;
        for (int k = 1; k <= 6; ++k) Refs(r, k) = float(k) + 0.5f;
    }
    WRITE_REFLECTION_LIST(job, 2, 1, 46, 65);
    std::istringstream out(Out());
    std::string line;
    int r = 46, heads = 0;
    while (std::getline(out, line)) {
        if (line.rfind("(1No.", 0) == 0) {
            ++heads;
            EXPECT_EQ(r, 61);   // the head stands before reflection 61 of the pattern
            EXPECT_EQ(line.size(), 118u);
            continue;
        }
        if (line.empty()) continue;
        std::istringstream f(line);
        int no, code, h, k, l, ivk, mult;
        f >> no >> code >> h >> k >> l >> ivk >> mult;
        const Reflection_Identity want = Unpack_IREFS(std::llabs(ra.IREFS.data[Row(r)]));
        EXPECT_EQ(no, r);
        EXPECT_EQ(code, r % 8);
        EXPECT_EQ(h, r % 7 - 3);
        EXPECT_EQ(k, -(r % 5));
        EXPECT_EQ(l, r - 40);
        EXPECT_EQ(want.phase, 2);
        EXPECT_EQ(mult, 4);
        EXPECT_EQ(line.size(), 1u + 8 + 3 + 12 + 6 + 5 + 24 + 56) << line;
        ++r;
    }
    EXPECT_EQ(r, 66);
    EXPECT_EQ(heads, 1);
}

TEST_F(Phase_Pattern_Test, ListOnlyWhenAskedAndLorentzFactorTakesTheMultiplicity) {
    job.phase.In_Pattern(1, 1).Contribution = 1;
    job.phase.In_Pattern(1, 1).Irf = 2;
    job.phase.In_Pattern(1, 1).Npr = 7;
    job.codes.Pattern_Use[0] = 0;   // the list as given: no reflection file is read
    job.data.NREF(1, 1) = 3;
    for (int r = 1; r <= 3; ++r) {
        job.work.refl.IREFS.data[Row(r)] = Pack_IREFS({1, 0, r, 0, 1});
        job.work.refl.MLT.data[Row(r)] = 2 * r;
        Refs(r, 3) = 0.5f;
    }
    P().Ls1 = 0;
    SETUP_PHASE_PATTERN(job, 1, 1);
    EXPECT_EQ(Out().find("No.  Code"), std::string::npos);
    for (int r = 1; r <= 3; ++r) EXPECT_FLOAT_EQ(Refs(r, 3), float(r)) << r;
    EXPECT_FLOAT_EQ(Refs(4, 3), 0.0f);
    P().Ls1 = 1;
    SETUP_PHASE_PATTERN(job, 1, 1);
    // The list shows the Lorentz factor before this set-up multiplies it again.
    EXPECT_NE(Out().find("1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       HWG     ETA \n\n"),
              std::string::npos);
    EXPECT_NE(Out().find("       1.0000"), std::string::npos);
}

TEST_F(Phase_Pattern_Test, PlottingRangeClippedByTheExcludedRegions) {
    struct Case { float lo, hi; int nex; float e1l, e1h, e2l, e2h; float want_lo, want_hi; };
    for (const Case c : {Case{10.0f, 10.5f, 0, 0, 0, 0, 0, 2.0f, 120.0f},      // too narrow: the data range
                         Case{0.0f, 0.0f, 1, 0.0f, 5.0f, 0, 0, 5.0f, 120.0f},   // the first region covers thmin
                         Case{0.0f, 0.0f, 2, 0.0f, 5.0f, 110.0f, 130.0f, 5.0f, 110.0f},
                         Case{20.0f, 100.0f, 2, 0.0f, 5.0f, 110.0f, 130.0f, 20.0f, 100.0f},
                         Case{1.0f, 125.0f, 2, 0.0f, 1.0f, 119.0f, 120.0f, 2.0f, 119.0f}}) {
        P().Thmin = 2.0f, P().Thmax = 120.0f;
        P().Plot_Low = c.lo, P().Plot_High = c.hi;
        P().Nex = c.nex;
        P().Exc_Low[0] = c.e1l, P().Exc_High[0] = c.e1h;
        P().Exc_Low[1] = c.e2l, P().Exc_High[1] = c.e2h;
        CLIP_PLOT_RANGE(job, 1);
        EXPECT_FLOAT_EQ(P().Plot_Low, c.want_lo) << c.lo << " " << c.nex;
        EXPECT_FLOAT_EQ(P().Plot_High, c.want_hi) << c.hi << " " << c.nex;
    }
}

TEST_F(Phase_Pattern_Test, AnomalousIndexOfIntensityData) {
    Phase_Pattern_Entry& pp = job.phase.In_Pattern(1, 1);
    S().Anomalous_Index = 2;
    pp.Irf = 4;
    struct Case { int jtyp; float lambda; int w; };
    for (const Case c : {Case{0, 0.7f, 4}, Case{2, 1.54f, 3}, Case{-4, 0.40f, 5}, Case{0, 2.5f, 1},
                         Case{1, 0.7f, 2}}) {   // neutrons: the pattern's index
        pp.Jtyp = c.jtyp;
        job.int_data.At(1, 1).Lambda = c.lambda;
        EXPECT_EQ(Phase_Anomalous_Index(job, 1, 1), c.w) << c.lambda;
    }
    pp.Irf = 0;
    pp.Jtyp = 0;
    EXPECT_EQ(Phase_Anomalous_Index(job, 1, 1), 2);
}

TEST_F(Phase_Pattern_Test, MagneticFormFactorsOfDensityModelAtoms) {
    job.phase.phase[0].Nat = 2;
    job.atoms.Label[0] = "Mn1", job.atoms.Species[0] = "MULT";
    job.atoms.Label[1] = "O1", job.atoms.Species[1] = "O";
    job.phase.In_Pattern(1, 1).Irf = 2;
    job.codes.Pattern_Use[0] = 0;   // no reflection file is read
    job.phase.In_Pattern(1, 1).Jtyp = 1;   // neutrons: the multipole atom takes its magnetic form factor
    // The chemical tables, as the set-up loads them before the phases.
    LTCX_Element_Tables::Set_Element_Table();
    LTCX_Element_Tables::Set_Anomalous_Table();
    LTCX_Element_Tables::Set_Xray_Form_Table();
    LTCX_Element_Tables::Set_Magnetic_Form_Tables();
    SETUP_PHASE_PATTERN(job, 1, 1);
    const std::string out = Out();
    EXPECT_NE(out.find("\n => Initial magnetic form-factor for atom: Mn1     MULT\n"
                       "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): \n\n"),
              std::string::npos) << out;
    EXPECT_EQ(out.find("atom: O1"), std::string::npos);
    EXPECT_FALSE(Pending("FORMF_MODEL"));   // the multipole model is built
    // Ten lines of ten values.
    const std::size_t from = out.find("(step=0.01): \n\n") + 16;
    EXPECT_EQ(std::count(out.begin() + long(from), out.end(), '\n'), 10);
}

// A d orbital whose radial function is the tabulated one (no model record:
// radial model 0) reads <j0>.. of its ion, as an MPOL atom does: its listed
// form factor at sin(theta)/lambda = 0.01 is 0.269542 Occ <j0>, the <j2>
// term being of order s^2.
TEST_F(Phase_Pattern_Test, TabulatedOrbitalTakesTheMagneticSpeciesOfItsIon) {
    job.phase.phase[0].Nat = 1;
    job.stfac.phase[0].Jbt = 10;
    job.atoms.Label[0] = "Cu2", job.atoms.Species[0] = "QUAD";
    job.atoms.value[Atom_Tables::Index(1, 19)] = 1.0f;   // Occ
    job.atoms.value[Atom_Tables::Index(1, 20)] = 1.0f;   // A(22+)
    job.phase.In_Pattern(1, 1).Irf = 2;
    job.codes.Pattern_Use[0] = 0;
    job.phase.In_Pattern(1, 1).Jtyp = 1;
    LTCX_Element_Tables::Set_Element_Table();
    LTCX_Element_Tables::Set_Anomalous_Table();
    LTCX_Element_Tables::Set_Xray_Form_Table();
    LTCX_Element_Tables::Set_Magnetic_Form_Tables();
    SETUP_PHASE_PATTERN(job, 1, 1);
    EXPECT_LT(job.formf.ISPC(1, 2, 1), 0);
    const std::string out = Out();
    const std::size_t from = out.find("atom: Cu2     QUAD");
    ASSERT_NE(from, std::string::npos) << out;
    const double first = std::stod(out.substr(out.find("(step=0.01): \n\n", from) + 16, 12));
    // <j0> of Cu2+ (python3-periodictable's coefficients).
    const double s2 = 1e-4;
    const double j0 = 0.0232 * std::exp(-34.9686 * s2) + 0.4023 * std::exp(-11.564 * s2) +
                      0.5882 * std::exp(-3.8428 * s2) - 0.0137;
    EXPECT_NEAR(first, 0.26954200863838196 * j0, 2e-4) << out.substr(from, 400);
}

}  // namespace
}  // namespace Korvel
