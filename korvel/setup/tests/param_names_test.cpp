// Symbolic parameter names: the naming routines, the dispatcher, the parser
// and the list of refined parameters.
#include "codes/param_names.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "setup/setup.hpp"
#include "setup/tests/param_job.hpp"
#include "setup/tests/setup_job.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/symmetry_modes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {
namespace {

using Testing::Set_Phase_Kinds;

// Phase 1: Fe1, O2; phases 2 and 3: Fe1 each; three patterns, the third a
// Laue pattern.
void Small_Job(Job_State& job) {
    // Atoms form one list that runs on through the phases, so atoms 1 and 2 belong to phase 1,
    // atom 3 to phase 2 and atom 4 to phase 3. Arrays count from zero while the naming routines
    // count from one. Three atoms share the label Fe1, which means a label identifies an atom only
    // together with its phase. The blanks after O2 must not reach a name.
    job.kvc.Nph = 3;
    job.dims.NumPATT = 3;
    job.phase.phase[0].Nat = 2;
    job.phase.phase[1].Nat = 1;
    job.phase.phase[2].Nat = 1;
    job.atoms.Label[0] = "Fe1";
    job.atoms.Label[1] = "O2    ";
    job.atoms.Label[2] = "Fe1";
    job.atoms.Label[3] = "Fe1";
    job.patt.pattern[2].Uni = 10;
}

// The job lives on the heap and the reference is bound to it while the members are initialised, so
// the owner has to be declared before the reference.
struct Small : ::testing::Test {
    std::unique_ptr<Job_State> owned = std::make_unique<Job_State>();
    Job_State& job = *owned;
    void SetUp() override { Small_Job(job); }
};

TEST_F(Small, NamesOfTheExamples) {
    // A nonzero Nsp_Ref turns on the names of the single reflections. They take five slots each
    // after slot 97 and the amplitudes, of which there are none here: 98 to 102 belong to
    // reflection 1, ending in DYG2, and 103 opens reflection 2 with DHG2.
    job.phase.In_Pattern(1, 1).Nsp_Ref = 2;
    EXPECT_EQ(ATOM_PARAM_NAME(job, 3, 1, 2), "X_Fe1_ph2");
    EXPECT_EQ(ATOM_PARAM_NAME(job, 2, 4, 1), "Biso_O2_ph1");
    EXPECT_EQ(ATOM_PARAM_NAME(job, 4, 28, 3), "FF10_Fe1_ph3");
    EXPECT_EQ(ATOM_PARAM_NAME(job, 1, 19, 1), "FF1_Fe1_ph1");
    // The phase number only goes into the suffix and is not checked against the atom or the number
    // of phases: atom 1 belongs to phase 1 and the job has three phases, yet the name ends in
    // ph12.
    EXPECT_EQ(ATOM_PARAM_NAME(job, 1, 13, 12), "bet11_Fe1_ph12");
    EXPECT_EQ(KVEC_PARAM_NAME(2, 1, 1), "Kx_1_ph2");
    EXPECT_EQ(KVEC_PARAM_NAME(2, 1, 3), "Kz_1_ph2");
    EXPECT_EQ(KVEC_PARAM_NAME(2, 10, 3), "Kz_10_ph2");
    // Only components 1 to 3 have a stem. Any other gets the fallback stem, followed by the number
    // of the vector and not of the component.
    EXPECT_EQ(KVEC_PARAM_NAME(1, 2, 4), "PVK_unknown2_ph1");
    EXPECT_EQ(MAGDOM_PARAM_NAME(1, 1, 3), "Pop_MagD_3_ph1");
    EXPECT_EQ(PHASE_PARAM_NAME(job, 1, 6, 2), "Cell_A_ph1_pat2");
    EXPECT_EQ(PHASE_PARAM_NAME(job, 1, 103, 1), "DHG2_ref2_ph1_pat1");
    EXPECT_EQ(PHASE_PARAM_NAME(job, 1, 102, 1), "DYG2_ref1_ph1_pat1");
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 1, 1), "Zero_pat1");
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 9, 1), "Lambda_pat1");
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 14, 1), "Bck_0_pat1");
    // Outside Laue patterns background coefficient k sits in slot 14 + k, which makes slot 400
    // number 386. In a Laue pattern the same slots are split differently: 1 to 12 are DEff, 13 to
    // 40 are Abs, and the flux starts at 41, so slot 400 is flux 400 - 40 = 360.
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 400, 1), "Bck_386_pat1");
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 400, 3), "Laue_flux_360_pat3");
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 12, 3), "Laue_DEff_12_pat3");
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 13, 3), "Laue_Abs_1_pat3");
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 40, 3), "Laue_Abs_28_pat3");
    // Slot 0 has no name in the Laue pattern, while a pattern that was not made a Laue one gets
    // the fallback stem.
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 0, 3), "");
    EXPECT_EQ(GLOBAL_PARAM_NAME(job, 0, 10), "GLB_unknown_pat10");
    EXPECT_EQ(ATOM_PARAM_NAME(job, 1, 0, 1), "");
}

TEST_F(Small, AtomPrefixesFollowTheStructureType) {
    // A case holds the three phase codes and the value in atom slot 12, with the ten prefixes they
    // must give to slots 6 to 15. The value matters for Jbt -6, where 1.0 gives the stems Rx, Ry
    // and Rz and 1.5 gives Rmom, RPhi and RThet; the slots after these keep their names.
    struct Case {
        int jbt, isy, hel;
        float slot12;
        const char* prefixes;
    };  // slots 6 to 15
    for (const Case& c : {
             Case{1, 0, 0, 0.0f, "Rx_ Ry_ Rz_ Ix_ Iy_ Iz_ Mphas_ bet11_ bet22_ bet33_"},
             Case{-1, 0, 0, 0.0f, "Rmom_ RPhi_ RThet_ Imon_ IPhi_ IThet_ Mphas_ bet11_ bet22_ bet33_"},
             Case{-6, 0, 0, 1.0f, "Rx_ Ry_ Rz_ Dm_In_ TheIn_ PhiIn_ X_RGB_ bet11_ bet22_ bet33_"},
             Case{-6, 0, 0, 1.5f, "Rmom_ RPhi_ RThet_ Dm_In_ TheIn_ PhiIn_ X_RGB_ bet11_ bet22_ bet33_"},
             Case{0, -2, 2, 0.0f, "C1_ C2_ C3_ C4_ C5_ C6_ X_RGB_ C7_ C8_ C9_"},
             Case{-1, 0, 2, 0.0f, "Mr_ Mi_ HChi_ HPhi_ HThet_ IThet_ Mphas_ bet11_ bet22_ bet33_"},
             Case{4, 0, 0, 0.0f, "Rmom_ ThRGB_ PhRGB_ Dm_In_ TheIn_ PhiIn_ X_RGB_ Y_RGB_ Z_RGB_ ChRGB_"},
             Case{-4, 0, 0, 0.0f, "Rmom_ ThRGB_ PhRGB_ Dm_In_ TheIn_ PhiIn_ X_RGB_ Y_RGB_ Z_RGB_ ChRGB_"},
             Case{5, 0, 0, 0.0f, "Rmom_ RPhi_ Mphas_ PhCon_ ThCon_ PhiIn_ X_RGB_ bet11_ bet22_ bet33_"},
             Case{-5, 0, 0, 0.0f, "Rmom_ ThRGB_ PhRGB_ Dm_In_ TheIn_ PhiIn_ X_RGB_ bet11_ bet22_ bet33_"},
         }) {
        // All three codes are set again for each case, because phase 1 is reused and a code left
        // from the case before would change the stems.
        Set_Phase_Kinds(job, 1, c.jbt, c.isy, c.hel);
        job.atoms.value[Atom_Tables::Index(1, 12)] = c.slot12;
        std::string got;
        for (int s = 6; s <= 15; ++s) {
            const std::string name = ATOM_PARAM_NAME(job, 1, s, 1);
            // Cutting the seven characters of the label and phase leaves the prefix with its
            // underscore, so Rx_Fe1_ph1 becomes Rx_. A prefix of another length is cut properly
            // too, since the count is taken from the end.
            got += (s > 6 ? " " : "") + name.substr(0, name.size() - std::string("Fe1_ph1").size());
        }
        EXPECT_EQ(got, c.prefixes) << "Jbt " << c.jbt;
    }
    // An empty label leaves its place empty but keeps both underscores around it. Phases 9 and 10
    // show that the suffix grows by a digit without padding.
    job.atoms.Label[0] = "";
    EXPECT_EQ(ATOM_PARAM_NAME(job, 1, 1, 9), "X__ph9");
    EXPECT_EQ(ATOM_PARAM_NAME(job, 1, 1, 10), "X__ph10");
}

TEST_F(Small, PhaseStemsByPatternAndPhase) {
    auto name = [&](int ph, int s, int n) { return PHASE_PARAM_NAME(job, ph, s, n); };
    auto& e = job.phase.In_Pattern(1, 1);
    EXPECT_EQ(name(1, 1, 1), "Scale_ph1_pat1");
    // Irf 4 alone does not rename the scale: with two domains slot 1 stays Scale and slot 23 is
    // Dom_x9. Once N_Domains is 0 the same slots become Scale1 and Scale10.
    e.Irf = 4;
    job.phase.phase[0].N_Domains = 2;
    EXPECT_EQ(name(1, 1, 1), "Scale_ph1_pat1");
    EXPECT_EQ(name(1, 23, 1), "Dom_x9_ph1_pat1");
    EXPECT_EQ(name(1, 24, 1), "Dom_x10_ph1_pat1");
    EXPECT_EQ(name(1, 35, 1), "x-Lamb1_2_ph1_pat1");
    EXPECT_EQ(name(1, 40, 1), "");
    job.phase.phase[0].N_Domains = 0;
    EXPECT_EQ(name(1, 1, 1), "Scale1_ph1_pat1");
    EXPECT_EQ(name(1, 23, 1), "Scale10_ph1_pat1");
    EXPECT_EQ(name(1, 38, 1), "Scale24_ph1_pat1");
    // With Uni 1 slot 35 takes its time-of-flight stem Beta0 even though Irf is still 4, so the
    // kind of pattern wins over the kind of phase here.
    job.patt.pattern[0].Uni = 1;
    EXPECT_EQ(name(1, 35, 1), "Beta0_ph1_pat1");
    job.patt.pattern[0].Uni = 0;
    // Both switches are put back before the ordinary stems are checked, since phase 1 is named
    // again further down and phase 2 shares the pattern.
    e.Irf = 0;
    auto& e2 = job.phase.In_Pattern(2, 1);
    // Npr belongs to a phase in a pattern, and it decides both the stem and whether a slot has
    // one: slot 3 is U-left for 11 and U-Cagl for 7, and slot 17 is empty for 7 but MPears for 6.
    e2.Npr = 11;
    EXPECT_EQ(name(2, 3, 1), "U-left_ph2_pat1");
    e2.Npr = 7;
    EXPECT_EQ(name(2, 3, 1), "U-Cagl_ph2_pat1");
    EXPECT_EQ(name(2, 41, 1), "SL_asym_ph2_pat1");
    EXPECT_EQ(name(2, 17, 1), "");
    e2.Npr = 6;
    EXPECT_EQ(name(2, 17, 1), "MPears_ph2_pat1");
    job.patt.pattern[0].Uni = 1;
    EXPECT_EQ(name(2, 3, 1), "Sig-2_ph2_pat1");
    job.patt.pattern[0].Uni = 2;
    // An empty name marks a slot that has no meaning in this kind of pattern. Slot 3 has a stem
    // for Uni 0 and 1 and none for 2.
    EXPECT_EQ(name(2, 3, 1), "");
    EXPECT_EQ(name(1, 70, 1), "Shf7_ph1_pat1");
    // ModS 101 restarts the numbering inside the same slots. Slot 70 is Shf7 without it and
    // D4_Shf1 with it, and slot 84, the last before the PO stems, becomes D4_Shf15.
    job.profile.phase[0].ModS = 101;
    EXPECT_EQ(name(1, 70, 1), "D4_Shf1_ph1_pat1");
    EXPECT_EQ(name(1, 84, 1), "D4_Shf15_ph1_pat1");
    EXPECT_EQ(name(1, 85, 1), "PO_MDol_1_ph1_pat1");
    EXPECT_EQ(name(1, 94, 1), "PO_Frac_5_ph1_pat1");
    EXPECT_EQ(name(1, 0, 1), "PAR_unknown_ph1_pat1");
    EXPECT_EQ(name(12, 6, 10), "Cell_A_ph12_pat10");
    // Three amplitudes, two reflections refined one by one.
    job.phase.phase[0].Furth = 3;
    // The amplitude labels are the stems themselves, in slots 98 to 100 for three of them. The
    // reflections move up behind them: 101 to 105 are reflection 1 and 106 to 110 reflection 2.
    // Slot 111 is still named for reflection 3 with Nsp_Ref 2, so the count does not limit the
    // names, but with Nsp_Ref 0 they vanish.
    job.modes.phase[0].Further_Param_Labels = {"A1", "A2", "A3"};
    e.Nsp_Ref = 2;
    EXPECT_EQ(name(1, 98, 1), "A1_ph1_pat1");
    EXPECT_EQ(name(1, 100, 1), "A3_ph1_pat1");
    EXPECT_EQ(name(1, 101, 1), "DHG2_ref1_ph1_pat1");
    EXPECT_EQ(name(1, 110, 1), "DYG2_ref2_ph1_pat1");
    EXPECT_EQ(name(1, 111, 1), "DHG2_ref3_ph1_pat1");
    e.Nsp_Ref = 0;
    EXPECT_EQ(name(1, 101, 1), "");
}

// The named slots are the slots the listings give those names: a constant
// that drifted from its slot names another parameter here.
TEST_F(Small, NamedSlotsAreTheListedParameters) {
    auto& cw = job.phase.In_Pattern(1, 1);
    cw.Npr = 7;  // TCH pseudo-Voigt with axial divergence
    // Pattern 2 is made a time-of-flight pattern so that the slots with two meanings can be
    // checked under both, as U in pattern 1 and Sig2 in pattern 2.
    job.patt.pattern[1].Uni = 1;
    job.phase.In_Pattern(1, 2).Npr = 7;
    namespace S = Phase_Slot;
    // The stem is written out as plain text and compared with the name the routine builds for the
    // constant. A new constant needs a case with a pattern in which its stem applies.
    struct Case {
        int slot, pattern;
        const char* stem;
    };
    const Case phase_cases[] = {
        {S::Scale, 1, "Scale"},
        {S::Bover, 1, "Bover"},
        {S::U, 1, "U-Cagl"},
        {S::W, 1, "W-Cagl"},
        {S::Sig2, 2, "Sig-2"},
        {S::Sig0, 2, "Sig-0"},
        {S::Cell_A, 1, "Cell_A"},
        {S::Cell_F, 1, "Cell_F"},
        {S::Or1, 1, "Or1"},
        {S::Or2, 1, "Or2"},
        {S::Asym1, 1, "Asym1"},
        {S::Alpha0, 2, "Alpha0"},
        {S::X, 1, "X-tan"},
        {S::Y, 1, "Y-cos"},
        {S::ExtTOF, 2, "ExtTOF"},
        {S::Strain1, 1, "Strain1"},
        {S::Strain(15), 1, "Strain15"},
        {S::LorStr, 1, "LorStr"},
        {S::G_Size, 1, "G-Size"},
        {S::Z1, 2, "Z1"},
        {S::Asym2, 1, "Asym2"},
        {S::Beta0, 2, "Beta0"},
        {S::Alpha1, 2, "Alpha1"},
        {S::Asym4, 1, "Asym4"},
        {S::Beta1, 2, "Beta1"},
        {S::Shift1, 1, "Shift1"},
        {S::Shift3, 1, "Shift3"},
        {S::SL_Asym, 1, "SL_asym"},
        {S::DL_Asym, 1, "DL_asym"},
        {S::TOF_Abs2, 2, "TOF_Abs2"},
        {S::U_Lam2, 1, "U-Lam2"},
        {S::W_Lam2, 1, "W-Lam2"},
        {S::U_Rght, 1, "U-Rght"},
        {S::Gam0, 2, "Gam-0"},
        {S::Eta_Rght0, 1, "EtaRght0"},
        {S::LStr, 2, "LStr"},
        {S::X_Rght, 1, "X-Rght"},
        {S::LSiz, 2, "LSiz"},
        {S::L_Size, 1, "L-Size"},
        {S::Z0, 2, "Z0"},
        {S::Size2, 1, "Size2"},
        {S::Size(9), 1, "Size9"},
        {S::Alph0t, 2, "Alph0t"},
        {S::Beta1t, 2, "Beta1t"},
        {S::Shf1, 1, "Shf1"},
        {S::Shf(21), 1, "Shf21"},
        {S::PO_MDol(1), 1, "PO_MDol_1"},
        {S::PO_Frac(5), 1, "PO_Frac_5"},
        {S::Ph_Zero, 1, "phZero"},
        {S::Ph_SyCos, 1, "phSyCos"},
        {S::Ph_SySin, 1, "phSySin"},
    };
    for (const Case& c : phase_cases)
        EXPECT_EQ(PHASE_PARAM_NAME(job, 1, c.slot, c.pattern),
                  std::string(c.stem) + "_ph1_pat" + std::to_string(c.pattern))
            << c.slot;
    // The switch has to come after the loop above, because with Irf 4 and no domains slot 1 is
    // named Scale1 and the Scale case would fail.
    cw.Irf = 4;  // an integrated-intensity phase
    for (const Case& c : {Case{S::Ext1, 1, "Ext1"}, Case{S::Ext(7), 1, "Ext7"},
                          Case{S::X_Lamb1_2, 1, "x-Lamb1_2"}, Case{S::Chir_Frac, 1, "Chir_frac"}})
        EXPECT_EQ(PHASE_PARAM_NAME(job, 1, c.slot, 1), std::string(c.stem) + "_ph1_pat1") << c.slot;
    // An amplitude slot takes its name from the labels of the phase, so the count and the labels
    // are both set first. Amplitude 2 is slot 99.
    job.phase.phase[0].Furth = 2;
    job.modes.phase[0].Further_Param_Labels = {"A1", "A2"};
    EXPECT_EQ(PHASE_PARAM_NAME(job, 1, S::Amplitude(2), 1), "A2_ph1_pat1");

    namespace G = Global_Slot;
    // Bck_Profile counts the last ten background slots: 1 is coefficient 377 in slot 391 and 10 is
    // coefficient 386 in slot 400. The Laue entries name pattern 3, since in the other patterns
    // their slots carry different stems.
    const Case global_cases[] = {
        {G::Zero, 1, "Zero"},
        {G::SyCos, 1, "SyCos"},
        {G::SySin, 1, "SySin"},
        {G::Dtt1, 2, "Dtt1"},
        {G::Dtt2, 2, "Dtt2"},
        {G::Ztherm, 1, "Ztherm"},
        {G::Dtt1t, 1, "Dtt1t"},
        {G::Dtt2t, 1, "Dtt2t"},
        {G::Xcross, 1, "Xcross"},
        {G::Wcross, 1, "Wcross"},
        {G::Lambda, 1, "Lambda"},
        {G::TOF_2Theta, 2, "TOF_2Theta"},
        {G::P0_Mabs, 1, "P0_mabs"},
        {G::Cp_Mabs, 1, "Cp_mabs"},
        {G::Tau_Mabs, 1, "Tau_mabs"},
        {G::Lambda_Rat, 1, "Lambda_rat"},
        {G::Bck_0, 1, "Bck_0"},
        {G::Bck(5), 1, "Bck_5"},
        {G::Bck_Profile(1), 1, "Bck_377"},
        {G::Bck_Profile(10), 1, "Bck_386"},
        {G::Laue_DEff_1, 3, "Laue_DEff_1"},
        {G::Laue_Abs_1, 3, "Laue_Abs_1"},
        {G::Laue_Flux(2), 3, "Laue_flux_2"},
    };
    for (const Case& c : global_cases)
        EXPECT_EQ(GLOBAL_PARAM_NAME(job, c.slot, c.pattern),
                  std::string(c.stem) + "_pat" + std::to_string(c.pattern))
            << c.slot;
}

// A name of exactly 20 characters is kept whole, as Pop_Chir_MagD_24_ph9 is. One more digit in the
// phase makes 21, and then the first 16 characters are kept and the four of the mark fill the
// rest, so the result is again 20 long.
TEST_F(Small, OverflowEndsInTheMarkAtTwentyCharacters) {
    EXPECT_EQ(MAGDOM_PARAM_NAME(9, 2, 24), "Pop_Chir_MagD_24_ph9");
    EXPECT_EQ(MAGDOM_PARAM_NAME(16, 3, 24), "PMagD_unknown24_ph16");
    EXPECT_EQ(MAGDOM_PARAM_NAME(16, 1, 24), "Pop_MagD_24_ph16");
    EXPECT_EQ(MAGDOM_PARAM_NAME(10, 2, 24), "Pop_Chir_MagD_24 ..?");
    EXPECT_EQ(PHASE_PARAM_NAME(job, 12, 0, 10), "PAR_unknown_ph12 ..?");
    EXPECT_EQ(Fit_Param_Name("DHG2_ref12_ph12_pat10"), "DHG2_ref12_ph12_ ..?");
    EXPECT_EQ(Fit_Param_Name("DHG2_ref1_ph12_pat10"), "DHG2_ref1_ph12_pat10");
    // The last argument raises the limit for one call; with 30 the 21 characters fit and no mark
    // appears.
    EXPECT_EQ(MAGDOM_PARAM_NAME(10, 2, 24, 30), "Pop_Chir_MagD_24_ph10");
    std::string format = "keep";
    // An index of 0 has no field width, and the caller's format is left as it was.
    TWO_INDEX_FORMAT(0, 5, format);
    EXPECT_EQ(format, "keep");
    // Each index gets a field as wide as its own number of digits, independent of the other: 9
    // gives i1, 10 gives i2, and 100 with 1 gives i3 and i1.
    for (auto [a, b, f] :
         {std::tuple{9, 9, "(a,i1,a,i1)"}, {10, 10, "(a,i2,a,i2)"}, {100, 1, "(a,i3,a,i1)"}}) {
        TWO_INDEX_FORMAT(a, b, format);
        EXPECT_EQ(format, f);
    }
}

TEST_F(Small, ParserCases) {
    // Two amplitudes and three reflections in phase 1 put the slot of a reflection at 97 + 2 + 5 *
    // (reflection - 1) + its place among the five stems. DUS1 is the fourth, so DUS1_ref2 is 97 +
    // 2 + 5 + 4 = 108.
    job.phase.phase[0].Furth = 2;
    job.modes.phase[0].Further_Param_Labels = {"A1", "A2"};
    job.phase.In_Pattern(1, 1).Nsp_Ref = 3;
    // The key reads group, slot, atom, vector, phase, pattern. Group 1 is global, 2 atom, 3 phase
    // and 4 propagation vector; fields that do not apply to the group are 0. The atom is its place
    // in the list over all phases, so X_Fe1_ph2 gives atom 3 and not the Fe1 of phase 1.
    struct Case {
        const char* name;
        Param_Name_Key key;
    };
    for (const Case& c : {
             // Blanks around the name and the case of the stem do not matter. The parser does not
             // ask whether the job would use the stem: Shf7 and D4_Shf1 both give slot 70, and
             // Beta0t is found in a pattern that was not made time of flight. X_RGB_Fe1 must give
             // slot 12, not the stem X with a label RGB_Fe1.
             Case{"Cell_C_ph2_pat1", {3, 8, 0, 0, 2, 1}},
             Case{"cell_c_ph2_pat1", {3, 8, 0, 0, 2, 1}},
             Case{"  Cell_C_ph2_pat1  ", {3, 8, 0, 0, 2, 1}},
             Case{"Zero_pat3", {1, 1, 0, 0, 0, 3}},
             Case{"Bck_5_pat1", {1, 19, 0, 0, 0, 1}},
             Case{"Kz_2_ph1", {4, 3, 0, 2, 1, 0}},
             Case{"Biso_O2_ph1", {2, 4, 2, 0, 1, 0}},
             Case{"FF3_O2_ph1", {2, 21, 2, 0, 1, 0}},
             Case{"X_Fe1_ph2", {2, 1, 3, 0, 2, 0}},
             Case{"A2_ph1_pat1", {3, 99, 0, 0, 1, 1}},
             Case{"DUS1_ref2_ph1_pat1", {3, 108, 0, 0, 1, 1}},
             Case{"DYG2_ref3_ph1_pat1", {3, 114, 0, 0, 1, 1}},
             Case{"DHG2_ref1_ph1_pat1", {3, 100, 0, 0, 1, 1}},
             // The longest stem that matches the whole stem part.
             Case{"Scale2_ph1_pat1", {3, 2, 0, 0, 1, 1}},
             Case{"Scale7_ph1_pat1", {3, 20, 0, 0, 1, 1}},
             Case{"Scale10_ph1_pat1", {3, 23, 0, 0, 1, 1}},
             Case{"Strain12_ph1_pat1", {3, 29, 0, 0, 1, 1}},
             Case{"Shf7_ph1_pat1", {3, 70, 0, 0, 1, 1}},
             Case{"D4_Shf1_ph1_pat1", {3, 70, 0, 0, 1, 1}},
             Case{"PO_Frac_5_ph1_pat1", {3, 94, 0, 0, 1, 1}},
             Case{"Shft_ref2_ph1_pat1", {3, 97 + 2 + 5 + 3, 0, 0, 1, 1}},
             Case{"Dtt1t_pat2", {1, 5, 0, 0, 0, 2}},
             Case{"Lambda_rat_pat2", {1, 13, 0, 0, 0, 2}},
             Case{"X_RGB_Fe1_ph1", {2, 12, 1, 0, 1, 0}},
             Case{"Beta0t_ph1_pat1", {3, 61, 0, 0, 1, 1}},
         }) {
        // Key and status start with values that no case expects, so a result the parser failed to
        // write would be noticed.
        Param_Name_Key key{9, 9, 9, 9, 9, 9};
        int status = -7;
        PARSE_PARAM_NAME(job, c.name, key, status);
        EXPECT_EQ(key, c.key) << c.name;
        EXPECT_EQ(status, 0) << c.name;
    }
    // Refused are kinds the parser leaves out (domain populations, Laue stems, Dom_x), phase or
    // pattern 4 of three, a label the phase lacks, text after a complete stem, and an index past
    // its last slot. The name in capitals fails through its PH and PAT tags, as the stem alone may
    // be in either case.
    for (const char* name :
         {"Pop_MagD_1_ph1", "Laue_DEff_1_pat1", "Dom_x2_ph1_pat1", "CELL_C_PH2_PAT1", "Cell_C_ph4_pat1",
          "Cell_C_ph1_pat4", "X_Fe9_ph1", "Scale2x_ph1_pat1", "Shf22_ph1_pat1",
          // Background coefficients past the last global slot, up to the
          // largest integer (the slot once computed past it).
          "Bck_387_pat1", "Bck_2147483647_pat1"}) {
        Param_Name_Key key{9, 9, 9, 9, 9, 9};
        int status = 0;
        PARSE_PARAM_NAME(job, name, key, status);
        // A refused name clears the whole key and sets status 1, so no part of a half-read name is
        // left for the caller.
        EXPECT_EQ(key, Param_Name_Key{}) << name;
        EXPECT_EQ(status, 1) << name;
    }
}

// Every refinable slot of the largest job: a name that is not marked as
// cut parses back to the slot that named it, or is one of the kinds the
// parser leaves out.
TEST(ParamNamesFullJob, RoundTripOverEveryRefinableSlot) {
    const auto owned = Testing::Full_Name_Job();
    const Job_State& job = *owned;
    int checked = 0, overflowed = 0;
    // A fatal assertion in here leaves only this lambda, and the loops go on to the next slot.
    // Each name ends in one of three ways: empty and skipped, cut and checked for its length
    // alone, or parsed and compared with the expected key.
    auto check = [&](const std::string& name, const Param_Name_Key& want, bool excluded) {
        ASSERT_LE(name.size(), Param_Name_Length) << name;
        if (name.empty()) return;
        // The cut has removed the end of the name, and with it digits of the phase or pattern, so
        // there is nothing left that could lead back to the slot.
        if (name.ends_with(" ..?")) {
            ++overflowed;
            ASSERT_EQ(name.size(), Param_Name_Length) << name;
            return;
        }
        Param_Name_Key key;
        int status = 0;
        PARSE_PARAM_NAME(job, name, key, status);
        ASSERT_EQ(key, excluded ? Param_Name_Key{} : want) << name;
        ++checked;
    };
    // The index runs on through the phases and is not reset, because the atom tables are one list.
    // Fourteen phases of 52 atoms and two of 51 make 728 + 102 = 830, which is checked against
    // NATS after the loop.
    int atom = 0;
    for (int ph = 1; ph <= NPHT; ++ph) {
        for (int i = 1; i <= job.phase.phase[std::size_t(ph - 1)].Nat; ++i) {
            ++atom;
            for (int s = 1; s <= NAT_P; ++s)
                check(ATOM_PARAM_NAME(job, atom, s, ph), {2, s, atom, 0, ph, 0}, false);
        }
        for (int v = 1; v <= 12; ++v)
            for (int c = 1; c <= 3; ++c) check(KVEC_PARAM_NAME(ph, v, c), {4, c, 0, v, ph, 0}, false);
    }
    EXPECT_EQ(atom, NATS);
    for (int n = 1; n <= NPATT; ++n) {
        for (int ph = 1; ph <= NPHT; ++ph)
            for (int s = 1; s <= MPAR; ++s) {
                const std::string name = PHASE_PARAM_NAME(job, ph, s, n);
                // These three stems are named but not parsed, so their names must come back as the
                // empty key.
                const bool excluded = name.starts_with("Dom_x") || name.starts_with("Chir_frac") ||
                                      name.starts_with("x-Lamb1_2");
                check(name, {3, s, 0, 0, ph, n}, excluded);
            }
        // Every fourth pattern of the job has Uni 10, and no global name of such a pattern can be
        // parsed. The whole pattern is therefore expected to give empty keys.
        const bool laue = job.patt.pattern[std::size_t(n - 1)].Uni == 10;
        for (int s = 1; s <= NGL; ++s) check(GLOBAL_PARAM_NAME(job, s, n), {1, s, 0, 0, 0, n}, laue);
    }
    // Empty and cut names return before they are counted, so without a floor the round trip could
    // pass with hardly anything compared. The second count shows that the job is large enough to
    // produce cut names.
    EXPECT_GT(checked, 500000);
    EXPECT_GT(overflowed, 0);
}

TEST(ParamNamesFullJob, ShorteningKeepsPhasesTenToSixteenApart) {
    const auto owned = Testing::Full_Name_Job();
    const Job_State& job = *owned;
    for (int s : {1, 4, 13, 19}) {
        // Phase 1 is the one whose suffix is dropped. A match on _ph1 without a look at the next
        // character would also hit _ph10 to _ph16 and give atoms of different phases the same
        // short name.
        const std::string first = Shorten_Param_Name(ATOM_PARAM_NAME(job, 1, s, 1));
        for (int ph = 10; ph <= 16; ++ph) {
            const std::string name = ATOM_PARAM_NAME(job, 1, s, ph);
            EXPECT_EQ(Shorten_Param_Name(name), name);
            EXPECT_NE(Shorten_Param_Name(name), first);
        }
    }
    // What is left after the suffix is set to the right in eight characters: three blanks before
    // Scale, two before Cell_A. Biso_Fe12 has nine and is kept whole. Zero_pat1 has no phase part
    // and stays unchanged.
    EXPECT_EQ(Shorten_Param_Name("Scale_ph1"), "   Scale");
    EXPECT_EQ(Shorten_Param_Name("Cell_A_ph1_pat1"), "  Cell_A");
    EXPECT_EQ(Shorten_Param_Name("Biso_Fe12_ph1"), "Biso_Fe12");
    EXPECT_EQ(Shorten_Param_Name("Zero_pat1"), "Zero_pat1");
    EXPECT_EQ(Shorten_Param_Name("X_Fe1_ph10"), "X_Fe1_ph10");
}

struct Dispatch : Small {
    void SetUp() override {
        // The base set-up has to run first to fill the job. The name table then gets ten empty
        // places, more than any N used here, so that entries beyond N can be read to show they
        // were left alone.
        Small::SetUp();
        job.work.param.NAMPAR.data.assign(10, std::string());
        job.work.param.NAMPAR.extent = {10, 1, 1};
    }
    // Parameters are numbered from 1 and the table from 0.
    std::string Name(int p) const { return job.work.param.NAMPAR(std::size_t(p - 1)); }
};

TEST_F(Dispatch, NamesFromCodesBeforeTheNumbering) {
    // Before the split, one code holds number and multiplier as 10 * number + multiplier, with the
    // sign in front. So 11 is number 1 and 21 is number 2, each with multiplier 1, 5 has number 0
    // and names nothing, and -21.5 is number 2 with multiplier -1.5.
    job.codes.Codes_Split = false;
    job.phase_params.code[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 11.0f;
    job.globals.code[Pattern_Globals::Index(Global_Slot::Zero, 1)] = 21.0f;
    job.globals.code[Pattern_Globals::Index(Global_Slot::SyCos, 1)] = 5.0f;    // a multiplier only
    job.globals.code[Pattern_Globals::Index(Global_Slot::SySin, 1)] = -21.5f;  // shares number 2
    PARAM_NAME(job, 3);
    EXPECT_EQ(Name(1), "Scale_ph1_pat1");
    EXPECT_EQ(Name(2), "Zero_pat1");
    EXPECT_EQ(Name(3), "");
}

// A shared occupancy (41 on the second atom, -41 on the first) is named
// after the atom whose value the parameter carries, the positive one; a
// number refined only with negative multipliers keeps the first of them.
TEST_F(Dispatch, PositiveMultiplierNamesASharedNumber) {
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "split codes" : "codes");
        job.codes.Codes_Split = split;
        // The same state is written in both forms. Split, the code field holds just the multiplier
        // and the number has its own field; otherwise both are packed, as in number 2 with -1
        // giving -21, and the number field is cleared.
        auto code = [&](int atom, int slot, int number, float m) {
            const std::size_t k = Atom_Tables::Index(atom, slot);
            job.atoms.code[k] = split ? m : std::copysign(10.0f * float(number) + std::fabs(m), m);
            job.atoms.number[k] = split ? number : 0;
        };
        code(1, 5, 1, -1.0f);
        code(2, 5, 1, 1.0f);
        code(1, 4, 2, -1.0f);
        code(2, 4, 2, -1.0f);
        PARAM_NAME(job, 2);
        EXPECT_EQ(Name(1), "Occ_O2_ph1");
        EXPECT_EQ(Name(2), "Biso_Fe1_ph1");
    }
}

TEST_F(Dispatch, FirstQuantityOfANumberNamesIt) {
    job.codes.Codes_Split = true;
    // Returning a reference lets the lines below assign the number directly.
    auto phase_number = [&](int ph, int s, int n) -> std::int32_t& {
        return job.phase_params.number[Phase_Params::Index(ph, s, n)];
    };
    // An atom coordinate and a phase slot: the atom's name.
    phase_number(1, 1, 1) = 1;
    // Atoms are searched before the phase slots, so atom 3 names number 1 although the scale of
    // phase 1 carries it too.
    job.atoms.number[Atom_Tables::Index(3, 1)] = 1;
    // A cubic cell: a, b, c share one number.
    for (int s : {6, 7, 8}) phase_number(1, s, 1) = 2;
    // Used by pattern 2 only.
    job.globals.number[Pattern_Globals::Index(Global_Slot::Zero, 2)] = 3;
    // A domain population and a propagation-vector component.
    job.phase.phase[0].Domain_Set = 1;
    // Domain_Set counts from 1 and points to Set[0]. The third domain of that set holds the
    // number, here as a float, and gives MagD_3.
    job.domains.Set[0].N_Dom = 3;
    job.domains.Set[0].Domain[2].Pop_Number[0] = 4.0f;
    job.phase.phase[1].Nvk = 1;
    job.codes.Kvec[1].code.assign(1, {});
    // The number sits in the third component of the first vector of phase 2, hence Kz_1_ph2. The
    // scale of phase 2 gets the same number below and loses, since the vectors come before the
    // phase slots.
    job.codes.Kvec[1].number.assign(1, {0, 0, 5});
    phase_number(2, 1, 1) = 5;
    // A gap keeps the text the control file gave it; a number beyond N is
    // passed over.
    job.work.param.NAMPAR(5) = "From_file";
    phase_number(3, 1, 1) = 9;
    PARAM_NAME(job, 7);
    EXPECT_EQ(Name(1), "X_Fe1_ph2");
    EXPECT_EQ(Name(2), "Cell_A_ph1_pat1");
    EXPECT_EQ(Name(3), "Zero_pat2");
    EXPECT_EQ(Name(4), "Pop_MagD_3_ph1");
    EXPECT_EQ(Name(5), "Kz_1_ph2");
    EXPECT_EQ(Name(6), "From_file");
    EXPECT_EQ(Name(9), "");
}

TEST_F(Small, AllParamNamesOfAProfileRun) {
    job.kvc.Nph = 1;
    job.dims.NumPATT = 1;
    job.phase.phase[0].Nat = 1;
    std::vector<std::string> list;
    int count = 0;
    ALL_PARAM_NAMES(job, count, list);
    // 19 global names (Nba 0), 5 of the atom (N_t 0), 1800 phase slots; the
    // list is sized for 32 per atom of every phase entry (3 atoms).
    EXPECT_EQ(list.size(), 3u * 32u + 19u + 1800u);
    // The list is longer than what it holds: 96 + 19 + 1800 = 1915 entries against 1824 names. A
    // reader has to stop at the count and not at the size. The order is global, atom, phase, so
    // the scale comes at index 19 + 5 = 24.
    EXPECT_EQ(count, 19 + 5 + 1800);
    EXPECT_EQ(list[0], "Zero_pat1");
    EXPECT_EQ(list[18], "Bck_5_pat1");
    EXPECT_EQ(list[19], "X_Fe1_ph1");
    EXPECT_EQ(list[24], "Scale_ph1_pat1");
}

// The refined-parameter list of the listing.
struct Refined_List : ::testing::Test {
    // The set-up job owns the state that the next member refers to and has to be declared first.
    Testing::Setup_Job s;
    Job_State& job = s.job;
    void SetUp() override {
        job.kvc.Nph = 1;
        job.dims.NumPATT = 2;
        job.phase.phase[0].Nat = 0;
        job.codes.Codes_Split = true;
    }
    bool Console_Has(const std::string& text) const {
        for (const auto& line : s.hooks->lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Refined_List, HexagonalCellTakesAAndCFromTheLastPattern) {
    job.phase.phase[0].Laue = 12;  // 6/mmm
    // The two patterns carry different cells but the same parameter numbers, which shows whose
    // value is taken: the start values are 4.25 and 6.5 from pattern 2, while the names listed are
    // those of pattern 1.
    job.profile.In_Pattern(1, 1).Cell = {4.0f, 4.0f, 6.0f, 90.0f, 90.0f, 120.0f};
    job.profile.In_Pattern(1, 2).Cell = {4.25f, 4.25f, 6.5f, 90.0f, 90.0f, 120.0f};
    for (int n : {1, 2}) {
        job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Cell_A, n)] = 1;
        job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Cell_B, n)] = 1;
        job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Cell_C, n)] = 2;
        // The sixth cell value shares number 2 with c. For this Laue class the start value must be
        // the 6.5 of c and not the angle of 120.
        job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Cell_F, n)] = 2;
    }
    job.codes.NUM_LSQ_PARAMS = 2;
    WRITE_REFINED_PARAMETERS(job);
    EXPECT_EQ(job.work.param.VALX(1), 4.25f);
    EXPECT_EQ(job.work.param.VALX(2), 6.5f);
    const std::string out = s.Out();
    EXPECT_NE(out.find("\n     " + std::string(62, '-') +
                       "\n      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:\n     " +
                       std::string(62, '-') + "\n\n"),
              std::string::npos);
    // The name is set to the right in 20 characters, so the 15 of Cell_A_ph1_pat1 have five blanks
    // before them.
    EXPECT_NE(
        out.find(
            "      ->  Parameter number    1   -> Symbolic Name:      Cell_A_ph1_pat1     4.2500000    \n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("   2   -> Symbolic Name:      Cell_C_ph1_pat1     6.5000000    \n  \n"),
              std::string::npos);
    EXPECT_TRUE(Console_Has(" => End of preliminary calculations !"));
}

TEST_F(Refined_List, AnnealingRunListsShortNames) {
    job.kvc.Cry = 3;
    job.dims.NumPATT = 1;
    job.phase_params.number[Phase_Params::Index(1, Phase_Slot::Scale, 1)] = 1;
    job.codes.NUM_LSQ_PARAMS = 1;
    WRITE_REFINED_PARAMETERS(job);
    // With Cry 3 the short name replaces the long one in the table itself, so later readers of the
    // table see it as well. Here index 0 is parameter 1, whereas VALX holds parameter 1 at index
    // 1.
    EXPECT_EQ(job.work.param.NAMPAR(0), "   Scale");
    EXPECT_NE(s.Out().find("-> Symbolic Name: " + std::string(15, ' ') + "Scale"), std::string::npos);
}

TEST_F(Refined_List, NoParametersOnlyClosesTheSection) {
    // With nothing to refine the heading and the list are left out, but the closing blank line and
    // the console message still come.
    job.codes.NUM_LSQ_PARAMS = 0;
    WRITE_REFINED_PARAMETERS(job);
    const std::string out = s.Out();
    EXPECT_EQ(out.find("SYMBOLIC NAMES"), std::string::npos);
    EXPECT_TRUE(out.ends_with("  \n"));
    EXPECT_TRUE(Console_Has(" => End of preliminary calculations !"));
}

}  // namespace
}  // namespace Korvel
