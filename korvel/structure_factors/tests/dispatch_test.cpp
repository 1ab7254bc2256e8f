// The choice of kernel by structure type and caller, and the set-up's
// refusal of a structure type a pattern's caller does not serve.
#include <gtest/gtest.h>

#include "state/fatal.hpp"
#include "state/message_hooks.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "structure_factors/tests/crystal_job.hpp"

namespace Korvel {
namespace {

using K = Stfac_Kernel;
using C = Stfac_Caller;

// The choice depends on the arguments alone, so no job is built. Each row pairs a caller, the
// three structure codes and a reflection kind with the two kernels expected.
TEST(SelectStfacKernel, RowsOfTheContract) {
    struct Case {
        C caller;
        // Among the rows with Jbt 1 or -1 in constant wavelength, hel 2 leads to Mag_Helix, isy -2
        // to Mag_Basis and zeros in both to Mag.
        int jbt, isy, hel;
        Stfac_Reflection_Kind kind;
        // None means that this part needs no kernel, while Not_Served, given in the nuclear place,
        // means that the caller refuses the structure type. A row may have None as nuclear and
        // still be served.
        K nuclear, magnetic;
    };
    // At most one flag is set in each kind. With Jbt 10 and isy 0 in constant wavelength, plain
    // gives Crystal alone and satellite gives Mag alone; k0, tried with Jbt -10 and isy -2, gives
    // both parts.
    const Stfac_Reflection_Kind plain{}, satellite{true, false, false}, k0{false, true, false},
        magnetic_vector{false, false, true};
    // The same codes can route differently by caller. Jbt 10 with isy 2 on a satellite is one
    // Crystal_Mag call in constant wavelength, but None and Mag in Monte Carlo. A new kernel or
    // caller needs its own rows here.
    const Case cases[] = {
        {C::Constant_Wavelength, 0, 0, 0, plain, K::Crystal, K::None},
        {C::Constant_Wavelength, 1, 0, 2, plain, K::Mag_Helix, K::None},
        {C::Constant_Wavelength, -1, -2, 0, plain, K::Mag_Basis, K::None},
        {C::Constant_Wavelength, 1, 0, 0, plain, K::Mag, K::None},
        {C::Constant_Wavelength, 2, 0, 0, plain, K::Profile_Matching, K::None},
        {C::Constant_Wavelength, -3, 0, 0, plain, K::Profile_Matching, K::None},
        {C::Constant_Wavelength, 4, 0, 0, plain, K::Rigid, K::None},
        {C::Constant_Wavelength, -5, 0, 0, plain, K::Conical, K::None},
        {C::Constant_Wavelength, 6, 0, 0, plain, K::Modes, K::None},
        {C::Constant_Wavelength, -6, 0, 0, plain, K::Nuc_Mag_Modes, K::None},
        {C::Constant_Wavelength, 10, 2, 0, satellite, K::Crystal_Mag, K::None},
        {C::Constant_Wavelength, 10, 0, 0, satellite, K::None, K::Mag},
        {C::Constant_Wavelength, -10, -2, 0, k0, K::Crystal, K::Mag_Basis},
        {C::Constant_Wavelength, 10, 0, 0, plain, K::Crystal, K::None},
        {C::Constant_Wavelength, 15, 0, 0, magnetic_vector, K::Mod_Stfac, K::Mag},
        {C::Constant_Wavelength, 15, 0, 0, plain, K::Mod_Stfac, K::None},
        {C::Constant_Wavelength, 7, 0, 0, plain, K::Not_Served, K::None},
        // The pseudo-Voigt modes serve both mode descriptions, and no
        // rigid-body kernel of -4 in the pseudo-Voigt, time-of-flight and
        // energy patterns.
        {C::Pseudo_Voigt, 6, 0, 0, plain, K::Modes, K::None},
        {C::Pseudo_Voigt, -6, 0, 0, plain, K::Nuc_Mag_Modes, K::None},
        {C::Pseudo_Voigt, 4, 0, 0, plain, K::Rigid, K::None},
        {C::Pseudo_Voigt, -4, 0, 0, plain, K::Not_Served, K::None},
        {C::Time_Of_Flight, -4, 0, 0, plain, K::Not_Served, K::None},
        {C::Time_Of_Flight, 4, 0, 0, plain, K::Rigid, K::None},
        {C::Energy_Dispersive, -4, 0, 0, plain, K::Not_Served, K::None},
        {C::Constant_Wavelength, -4, 0, 0, plain, K::Rigid, K::None},
        {C::Pseudo_Voigt, 10, 2, 0, k0, K::Crystal, K::Mag},
        {C::Time_Of_Flight, 15, 0, 0, plain, K::Not_Served, K::None},
        {C::Time_Of_Flight, 10, 2, 0, plain, K::Crystal_Mag, K::None},
        {C::Energy_Dispersive, 4, 0, 0, plain, K::Rigid, K::None},
        {C::Energy_Dispersive, 1, 0, 0, plain, K::Not_Served, K::None},
        {C::Energy_Dispersive, 10, 0, 0, plain, K::Not_Served, K::None},
        {C::Monte_Carlo, 6, 0, 0, plain, K::Not_Served, K::None},
        {C::Monte_Carlo, 10, 2, 0, satellite, K::None, K::Mag},
        {C::Laue, -6, 0, 0, plain, K::Nuc_Mag_Modes, K::None},
        {C::Laue, 15, 0, 0, plain, K::Mod_Stfac, K::None},
        {C::Single_Crystal, -6, 0, 0, plain, K::Nuc_Mag_Modes, K::None},
        {C::Single_Crystal, 15, 0, 0, plain, K::Mod_Stfac, K::None},
        {C::Final_Output, 0, 0, 0, plain, K::Crystal, K::None},
        // The global search: value-only kernels, Jbt 4 alone for rigid
        // bodies, no modulated structures, no profile matching.
        {C::Global_Search, 0, 0, 0, plain, K::Crystal, K::None},
        {C::Global_Search, 4, 0, 0, plain, K::Rigid, K::None},
        {C::Global_Search, -4, 0, 0, plain, K::Not_Served, K::None},
        {C::Global_Search, 6, 0, 0, plain, K::Modes, K::None},
        {C::Global_Search, -6, 0, 0, plain, K::Nuc_Mag_Modes, K::None},
        {C::Global_Search, 10, 2, 0, plain, K::Crystal_Mag, K::None},
        {C::Global_Search, -10, 0, 2, satellite, K::None, K::Mag_Helix},
        {C::Global_Search, 10, -2, 0, k0, K::Crystal, K::Mag_Basis},
        {C::Global_Search, -5, 0, 0, plain, K::Conical, K::None},
        {C::Global_Search, 15, 0, 0, plain, K::Not_Served, K::None},
        {C::Global_Search, 2, 0, 0, plain, K::Not_Served, K::None},
        {C::Global_Search, 7, 0, 0, plain, K::Not_Served, K::None},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the messages
    // name the caller and codes of the row.
    for (const Case& c : cases) {
        const Stfac_Route r = Select_Stfac_Kernel(c.caller, {c.jbt, c.isy, c.hel}, c.kind);
        EXPECT_EQ(r.nuclear, c.nuclear) << Caller_Name(c.caller) << " Jbt " << c.jbt << " Isy " << c.isy << ": "
                                        << Kernel_Name(r.nuclear);
        EXPECT_EQ(r.magnetic, c.magnetic) << Caller_Name(c.caller) << " Jbt " << c.jbt << ": "
                                          << Kernel_Name(r.magnetic);
        // Served has to be false for Not_Served only: the Monte Carlo satellite row, with None as
        // nuclear, must still count as served.
        EXPECT_EQ(r.Served(), c.nuclear != K::Not_Served);
    }
}

// Jbt 1 is refused with Uni 2 and accepted with Uni 0, so the refusal depends on the pair and not
// on the structure type alone. Jbt 7 is refused even with Uni 0.
TEST(CheckStfacService, RefusesAPhaseItsPatternCannotCalculate) {
    struct Case {
        int jbt, uni;
        bool refused;
    };
    for (const Case& c : {Case{1, 2, true}, Case{7, 0, true}, Case{0, 2, false}, Case{1, 0, false}}) {
        // Made before the job, since Open_Listing writes into the current folder, and so destroyed
        // after it.
        Testing::Temp_Folder dir("dispatch");
        // No atoms, no species and no species set-up: the check is tested on the codes alone.
        Testing::Crystal_Job cj("P 1", {}, {}, 1, 10, false);
        Recording_Hooks* hooks = cj.Open_Listing();
        // The codes go in after construction, directly in the job, because the constructor has no
        // arguments for them.
        cj.job.stfac.phase[0].Jbt = c.jbt;
        cj.job.patt.pattern[0].Uni = c.uni;
        if (!c.refused) {
            EXPECT_NO_THROW(CHECK_STFAC_SERVICE(cj.job));
            // An accepted case has no message to look at.
            continue;
        }
        EXPECT_THROW(CHECK_STFAC_SERVICE(cj.job), Run_Stop);
        // ASSERT, because messages[0] is read next and an empty list would make that access
        // invalid. Exactly one message is expected here, while the time-of-flight test below
        // accepts more.
        ASSERT_EQ(hooks->messages.size(), 1u);
        // The two blanks before the number are part of the expected text, so a change to the
        // message layout shows up here.
        EXPECT_NE(hooks->messages[0].find("Phase#  1"), std::string::npos) << hooks->messages[0];
        EXPECT_NE(hooks->messages[0].find("pattern#  1"), std::string::npos) << hooks->messages[0];
    }
}

// Jbt -4 in a time-of-flight pattern and a time-of-flight phase of a code
// without a time-of-flight profile stop before the first cycle, naming
// phase and pattern.
TEST(CheckStfacService, TimeOfFlightRefusesJbtMinus4AndOtherProfileCodes) {
    struct Case {
        int jbt, npr;
        bool refused;
    };
    // Each refusal has one cause: -4 comes with Npr 9, which passes for Jbt 0, and Npr 5 comes
    // with Jbt 0, which passes for 7, 9 and 10.
    for (const Case& c : {Case{-4, 9, true}, Case{0, 5, true}, Case{0, 9, false}, Case{4, 13, false}, Case{0, 10, false},
                          Case{0, 7, false}}) {
        SCOPED_TRACE(::testing::Message() << "Jbt " << c.jbt << " Npr " << c.npr);
        Testing::Temp_Folder dir("dispatch");
        Testing::Crystal_Job cj("P 1", {}, {}, 1, 10, false);
        Recording_Hooks* hooks = cj.Open_Listing();
        cj.job.stfac.phase[0].Jbt = c.jbt;
        // Replaces the job code 1 given to the constructor; the negative code makes Pattern_Caller
        // answer Time_Of_Flight.
        cj.job.patt.pattern[0].Job = -1;
        cj.job.phase.In_Pattern(1, 1).Npr = c.npr;
        // Checks the premise first: under another caller, the results below would say nothing
        // about time of flight. A failure ends the whole test, not just this case.
        ASSERT_EQ(Pattern_Caller(cj.job, 1), C::Time_Of_Flight);
        if (!c.refused) {
            EXPECT_NO_THROW(CHECK_STFAC_SERVICE(cj.job));
            continue;
        }
        EXPECT_THROW(CHECK_STFAC_SERVICE(cj.job), Run_Stop);
        ASSERT_GE(hooks->messages.size(), 1u);
        EXPECT_NE(hooks->messages[0].find("Phase#  1"), std::string::npos) << hooks->messages[0];
        EXPECT_NE(hooks->messages[0].find("pattern#  1"), std::string::npos) << hooks->messages[0];
    }
}

// A constant-wavelength pattern whose phases are all of code 7 runs on the
// pseudo-Voigt routines when the optimisation is on.
TEST(PatternCaller, PseudoVoigtModesForAllCode7Patterns) {
    // One job serves all three checks, as Pattern_Caller is asked again after each change of
    // state. No listing is opened, so no temporary folder is needed.
    Testing::Crystal_Job cj("P 1", {}, {}, 1, 10, false);
    cj.job.phase.In_Pattern(1, 1).Contribution = 1;
    cj.job.phase.In_Pattern(1, 1).Npr = 7;
    cj.job.kvc.Opt = 1;
    EXPECT_EQ(Pattern_Caller(cj.job, 1), C::Pseudo_Voigt);
    // Only the optimisation changes here; code 7 by itself is not enough.
    cj.job.kvc.Opt = 0;
    EXPECT_EQ(Pattern_Caller(cj.job, 1), C::Constant_Wavelength);
    // Switched on again before the profile code changes, so that Npr 5 is the only difference from
    // the first check and must be what brings back Constant_Wavelength.
    cj.job.kvc.Opt = 1;
    cj.job.phase.In_Pattern(1, 1).Npr = 5;
    EXPECT_EQ(Pattern_Caller(cj.job, 1), C::Constant_Wavelength);
}

}  // namespace
}  // namespace Korvel
