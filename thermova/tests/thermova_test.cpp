// Thermova: the cost description, the observation readers and the cut, the
// cost terms, the one-parameter path against the full one, and whole runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "bond_valence/bvs_energy_calc.hpp"
#include "crystal/reflections.hpp"
#include "formats/lcf_reader.hpp"
#include "math/tests/page_block.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/tests/tree_files.hpp"
#include "messages_console/messages_console.hpp"
#include "patterns/refinement_profile.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "symmetry/space_group_builder.hpp"
#include "thermova/keywords.hpp"
#include "thermova/thermova_job.hpp"
#include "ui/recording_kit.hpp"
#include "vistaro/scene.hpp"

namespace {

using namespace Thermova;
namespace MC = LTCX_Messages_Console;
namespace RC = LTCX_Refcodes;
namespace fs = std::filesystem;

// A fresh folder as the working folder of one test; the old one back after.
class Work_Folder {
public:
    explicit Work_Folder(const std::string& name) {
        dir_ = LTCX_Testing::Process_Scratch() / ("thermova_test_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        old_out_ = MC::Console().out;
        old_in_ = MC::Console().in;
        MC::Console().out = &console;
        MC::Console().in = &input;
        MC::Console().no_wait = true;
    }
    ~Work_Folder() {
        MC::Console().out = old_out_;
        MC::Console().in = old_in_;
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    void Write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }
    std::ostringstream console;
    std::istringstream input;

private:
    fs::path dir_, old_;
    std::ostream* old_out_;
    std::istream* old_in_;
};

File_Lines_Type Lines(const std::string& text) {
    File_Lines_Type f;
    LTCX_Structure_Files::Get_Text_Lines(text, f, "test.lcf");
    return f;
}

// The structure and steps 8 to 13 of a run, on the text of an LCF file.
void Prepare(Thermova_Job& job, const std::string& text) {
    job.Lcf_Lines = Lines(text);
    LTCX_Structure_Files::Read_LCF_Structure(job.Lcf_Lines, job.Cell, job.SpG, job.Atm);
    ASSERT_FALSE(LTCX_Structure_Files::ERR_Files) << LTCX_Structure_Files::ERR_Files_Mess;
    Set_Cost_And_Codes(job);
}

// ---- cost description -------------------------------------------------------------------

TEST(CostDescription, SelectsTermsAndNormalisesWeights) {
    struct Case {
        std::string lines;
        std::vector<std::pair<int, float>> active;  // index, normalised weight
    };
    const std::vector<Case> cases = {
        {"opti fobs-fcal\n", {{1, 1.0f}}},
        {"opti fobs-fcal 3.0 dis-restr 1.0\n", {{1, 0.75f}, {2, 0.25f}}},
        {"opti powder_wprofile 2.0 bond-valence 2.0\n", {{5, 0.5f}, {11, 0.5f}}},
        {"opti fobs-fcal\nOPTI dis-restr 2\n", {{2, 1.0f}}},
        {"opti bond-valence 0.3 bvs_coulomb 0.5 0.2\n", {{5, 0.5f / 0.7f}, {6, 0.2f / 0.7f}}},
        {"opti coordination\ncoor        4 2\n", {}},
        {"coor        4 2\nopti coordination 1 anti_bump 3\n", {{8, 0.25f}, {9, 0.75f}}},
        {"! opti fobs-fcal\n", {}},
        {"opti bvs_coulomb 1 3\n", {{6, 0.75f}}},  // index 5 weighted but not switched on
    };
    Work_Folder w("costdesc");
    for (const Case& c : cases) {
        Thermova_Job job;
        job.Atm.N_Atoms = 2;
        job.Atm.Atom.resize(2);
        job.Atm.Atom[0].Chem_Symbol = job.Atm.Atom[1].Chem_Symbol = "O";
        Readn_Set_CostFunctPars(job, Lines(c.lines));
        std::array<int, N_Cost> flags{};
        std::array<float, N_Cost> weights{};
        for (auto [k, wk] : c.active) {
            flags[std::size_t(k)] = 1;
            weights[std::size_t(k)] = wk;
        }
        EXPECT_EQ(job.Icost, flags) << c.lines;
        if (c.lines == "opti bvs_coulomb 1 3\n") weights[5] = 0.25f;
        for (int k = 0; k < N_Cost; ++k) EXPECT_NEAR(job.Wcost[std::size_t(k)], weights[std::size_t(k)], 1e-6) << c.lines;
    }
}

TEST(CostDescription, ValuesThatDoNotReadOrNoStructureHasAreRefusedAtTheirLine) {
    // Each would have been a default (or a relation dropped, a term lost)
    // in silence.
    struct Case {
        std::string line, message;
    };
    for (const Case& c : {Case{"damin O O", "The damin line needs two species, the distance dmin and the power"},
                          Case{"damin O O 1.9x 6", "The damin line needs two species"},
                          Case{"damin O O 1.9 2147483648", "The damin line needs two species"},
                          Case{"damin O O 1e39 6", "The damin line needs two species"},
                          Case{"damin O O 9e18 6", "The damin distance must lie above 0 and up to 30 angstroms"},
                          Case{"dmax 2.x8", "The dmax distance must lie above 0 and up to 30 angstroms"},
                          Case{"dmax nan", "The dmax distance"},
                          Case{"tol inf", "The tol tolerance must lie from 0 to 100 percent"},
                          Case{"wave 1.5x406", "The wave length must lie from 0.01 to 100 angstroms"},
                          Case{"wave 1e-45", "The wave length"},
                          Case{"coor 4 2x", "The coor line needs one coordination number from 0 to 100 for each of the 2"},
                          Case{"coor 4", "The coor line needs one coordination number"},
                          Case{"opti f2obs-f2xal", "The opti line cannot be used: the word f2obs-f2xal is no cost term"},
                          Case{"opti f2obs-f2cal 0.5 dis-rextr", "the word dis-rextr is no cost term"},
                          Case{"opti f2obs-f2cal nan", "the weight nan is no finite number"},
                          Case{"opti f2obs-f2cal -1e30", "the weight -1e30 is negative"},
                          Case{"opti", "it names no cost term"}}) {
        Work_Folder w("refused");
        Thermova_Job job;
        job.Atm.N_Atoms = 2;
        job.Atm.Atom.resize(2);
        Readn_Set_CostFunctPars(job, Lines("radi x-ray\n" + c.line + "\n"));
        EXPECT_TRUE(job.Err_Cost) << c.line;
        EXPECT_NE(job.Err_Cost_Mess.find(c.message), std::string::npos) << c.line << ": " << job.Err_Cost_Mess;
        EXPECT_NE(job.Err_Cost_Mess.find(", line 2)"), std::string::npos) << c.line << ": " << job.Err_Cost_Mess;
    }
}

TEST(CostDescription, SettingsAndAntiBumpRelations) {
    Work_Folder w("settings");
    Thermova_Job job;
    Readn_Set_CostFunctPars(job, Lines("radi x-ray\nwave 1.5406\ndmax 2.8\ntol 12\ndamin Fe O 1.9 6\n"
                                       "damin O  Fe 2.0 8\n"));
    EXPECT_FALSE(job.Err_Cost) << job.Err_Cost_Mess;
    EXPECT_EQ(job.Radiation, "XRA");
    EXPECT_FLOAT_EQ(job.Lambda, 1.5406f);
    EXPECT_FLOAT_EQ(job.Dmax, 2.8f);
    EXPECT_FLOAT_EQ(*job.Bvs_Tol, 12.0f);
    ASSERT_EQ(job.Anti_Bump_Relation.size(), 2u);
    EXPECT_EQ(job.Anti_Bump_Relation[0].Spec1, "Fe");  // as written, two characters
    EXPECT_EQ(job.Anti_Bump_Relation[0].Spec2, "O ");
    EXPECT_EQ(job.Anti_Bump_Relation[1].Spec2, "Fe");
    EXPECT_EQ(job.Anti_Bump_Relation[1].Power, 8);
    Thermova_Job electrons;
    Readn_Set_CostFunctPars(electrons, Lines("radiation x-ray electrons\n"));
    EXPECT_EQ(electrons.Radiation, "ELE");
    Thermova_Job none;
    Readn_Set_CostFunctPars(none, Lines("opti anti_bump\n"));
    EXPECT_TRUE(none.Err_Cost);
    EXPECT_NE(none.Err_Cost_Mess.find("0 atoms!"), std::string::npos);
}

// ---- restraints ---------------------------------------------------------------------------

const char* const Two_Atoms =
    "Title  Two atoms held by a distance restraint\n"
    "Cell  10.0 10.0 10.0 90 90 90\n"
    "Spgr  P 1\n"
    "Atom  C1  C  0.10 0.10 0.10 1.0 1.0\n"
    "Atom  C2  C  0.302 0.10 0.10 1.0 1.0\n"
    "opti dis-restr\n"
    "vary x_C2 0.1 0.5 0.05\n";

TEST(Restraints, DistanceTermIsTheSquaredDeviationOverSigma) {
    Work_Folder w("dfix");
    Thermova_Job job;
    Prepare(job, std::string(Two_Atoms) + "dfix 2.0 0.01 C1 C2\n");
    ASSERT_EQ(RC::Restraints.Num_DFIX, 1);
    float cost = 0.0f;
    General_Cost_Function(job, std::vector<float>{0.302f}, cost);
    // dcal 2.02 against 2.0 with sigma 0.01: ((2.0 - 2.02) / 0.01)^2.
    EXPECT_NEAR(RC::Restraints.DFIX_Restraints[0].Calc_Value, 2.02f, 1e-5);
    EXPECT_NEAR(job.Cost_Part[C_Dis], 4.0f, 1e-3);
    EXPECT_NEAR(cost, 4.0f, 1e-3);
}

TEST(Restraints, SigmaZeroNeverDividesByZero) {
    Work_Folder w("sigma0");
    Thermova_Job job;
    // The restraint reader raises a sigma of 0 to its least value.
    Prepare(job, std::string(Two_Atoms) + "dfix 2.0 0.0 C1 C2\ndfix 2.0 0.02 C1 C2\n");
    EXPECT_EQ(RC::Restraints.Num_DFIX, 2);
    EXPECT_GT(RC::Restraints.DFIX_Restraints[0].Sigma, 0.0f);
    float cost = 0.0f;
    General_Cost_Function(job, std::vector<float>{0.302f}, cost);
    EXPECT_TRUE(std::isfinite(cost));
}

// ---- observation files and the resolution cut ------------------------------------------

TEST(Observations, IntLayoutTakesSinThetaOverLambdaFromTwoTheta) {
    Work_Folder w("int");
    Thermova_Job job;
    Prepare(job, Two_Atoms);
    w.Write("obs.int", "title\nformat\n1.5\n 1 0 0 10.0 0.1 0 0 0 30.0\n 2 0 0 -3.0 0.1 0 0 0 20.0\n");
    Read_Fobs_File(job, "obs.int", true, job.Hkl);
    ASSERT_FALSE(job.ERR_Obs);
    ASSERT_EQ(job.Hkl.NRef, 2);
    EXPECT_FLOAT_EQ(job.Lambda_Obs, 1.5f);
    // Sorted by sin(theta)/lambda: the 20 degree line first.
    EXPECT_NEAR(job.Hkl.Ref[1].SinTh_Lda, std::sin(15.0 * M_PI / 180.0) / 1.5, 1e-6);
    EXPECT_FLOAT_EQ(job.Hkl.Ref[0].Fobs, 1.0e-5f);
    EXPECT_EQ(job.Refl_Two_Theta, (std::vector<float>{30.0f, 20.0f}));

    w.Write("obs.hkl", " 1 0 0 -3.0 0.1\n 2 0 0 4.0 0.1\n\n\n");
    Read_Fobs_File(job, "obs.hkl", true, job.Hkl);
    ASSERT_EQ(job.Hkl.NRef, 2);
    EXPECT_FLOAT_EQ(job.Hkl.Ref[0].Fobs, -3.0f);
    EXPECT_FLOAT_EQ(job.Sum_Obs, 7.0f);
    EXPECT_NEAR(job.Hkl.Ref[1].SinTh_Lda, 0.1f, 1e-6);  // 2 / (2 x 10)
}

TEST(Observations, BadWavelengthLineAndMissingFileAreErrors) {
    Work_Folder w("intbad");
    Thermova_Job job;
    Prepare(job, Two_Atoms);
    w.Write("bad.int", "title\nformat\nlambda?\n");
    Read_Fobs_File(job, "bad.int", true, job.Hkl);
    EXPECT_TRUE(job.ERR_Obs);
    EXPECT_NE(job.ERR_Obs_Mess.find("bad.int, line 3"), std::string::npos) << job.ERR_Obs_Mess;
    Thermova_Job other;
    Prepare(other, Two_Atoms);
    Read_Gobs_File(other, "none.hkl", true, other.Obs_Groups, other.Hkl);
    EXPECT_TRUE(other.ERR_Obs);
    EXPECT_EQ(other.ERR_Obs_Mess, "  Error opening the file: " + (fs::current_path() / "none.hkl").string());
}

TEST(Observations, GroupsCloseAtAPositiveValueAndShareEquivalentReflections) {
    Work_Folder w("gobs");
    Thermova_Job job;
    job.Lcf_Lines = Lines("Cell 5 5 5 90 90 90\nSpgr P m -3 m\nAtom Fe Fe 0 0 0 0.5 1\n");
    LTCX_Structure_Files::Read_LCF_Structure(job.Lcf_Lines, job.Cell, job.SpG, job.Atm);
    w.Write("obs.gob", " 1 1 0 0.0 0.0 1\n 1 0 1 -1.0 0.0 1\n 0 1 1 25.0 0.5 1\n 1 0 0 10 1 1\n 0 1 0 12 1 1\n"
                       " 2 0 0 0.0 0 1\n");
    Read_Gobs_File(job, "obs.gob", true, job.Obs_Groups, job.Hkl);
    ASSERT_FALSE(job.ERR_Obs);
    ASSERT_EQ(job.Obs_Groups.Nobs, 3);  // the open group of (2 0 0) is dropped
    EXPECT_EQ(job.Obs_Groups.Ob[0].Ncont, 3);
    EXPECT_FLOAT_EQ(job.Obs_Groups.Ob[0].Gobs, 25.0f);
    EXPECT_FLOAT_EQ(job.Obs_Groups.Ob[0].SGobs, 0.5f);
    EXPECT_FLOAT_EQ(job.Sum_Obs, 47.0f);
    // (1 0 0) and (0 1 0) are one entry; (1 1 0), (1 0 1), (0 1 1) another.
    ASSERT_EQ(job.Hkl.NRef, 2);
    EXPECT_EQ(job.Obs_Groups.Ob[1].P[0], 1);
    EXPECT_EQ(job.Obs_Groups.Ob[2].P[0], 1);
    EXPECT_EQ(job.Obs_Groups.Ob[0].P, (std::vector<int>{2, 2, 2}));
}

TEST(Observations, ResolutionCutKeepsTheReflectionsWithinTheLimitAndTheFirstBeyond) {
    Thermova_Job job;
    const auto list = [&] {
        job.Hkl.Ref.clear();
        for (float s : {0.40f, 0.50f, 0.52f, 0.60f}) {
            LTCX_Reflections_Utilities::Reflection_Type r;
            r.SinTh_Lda = s;
            r.Fobs = -2.0f;
            job.Hkl.Ref.push_back(r);
        }
        job.Hkl.NRef = 4;
        job.Nref_Cut = 0;
    };
    list();
    // d = 1.0: the limit 0.505 keeps 0.40 and 0.50, and 0.52, the first
    // beyond it; 0.60 goes.
    EXPECT_EQ(Resolution_Cut(job, 1.0f), 3);
    EXPECT_EQ(job.Hkl.NRef, 3);
    EXPECT_EQ(job.Nref_Cut, 3);
    EXPECT_FLOAT_EQ(job.Sum_Obs, 6.0f);
    EXPECT_EQ(Resolution_Cut(job, 0.5f), 3);  // nothing beyond: no cut
    // A limit below every reflection keeps the first.
    list();
    EXPECT_EQ(Resolution_Cut(job, 50.0f), 1);
    EXPECT_FLOAT_EQ(job.Sum_Obs, 2.0f);
}

// ---- the one-parameter path against the full path -------------------------------------

const char* const Monoclinic =
    "Title  One heavy and three light atoms\n"
    "Cell  7.1 5.3 8.2 90 104.5 90\n"
    "Spgr  P 1 21/c 1\n"
    "Atom  Pb1  PB+2  0.21 0.13 0.37 0.8 1.0\n"
    "Atom  O1   O-2   0.41 0.32 0.18 1.0 1.0\n"
    "Atom  O2   O-2   0.05 0.44 0.29 1.0 1.0\n"
    "Atom  O3   O-2   0.33 0.71 0.52 1.0 1.0\n"
    "coor        6 2 2 2\n"
    "opti f2obs-f2cal 1 dis-restr 0.2 ang-restr 0.1 bond-valence 0.2 bvs_coulomb 0.2 0.1 coordination 0.1 anti_bump 0.3\n"
    "dmax 3.5\n"
    "damin O  O  2.6 6\n"
    "damin PB O  2.3 6\n"
    "vary xyz Pb1 0 1 0.05\n"
    "vary xyz O1 0 1 0.05\n"
    "vary xyz O2 0 1 0.05\n"
    "vary xyz O3 0 1 0.05\n"
    "vary biso O3 0.1 3 0.1\n"
    "dfix 2.3 0.02 Pb1 O1\n"
    "dfix 2.4 0.02 Pb1 O2_2.555\n"
    "afix 100 1 O1 Pb1 O2\n";

// Reflections of the job's cell with sin(theta)/lambda up to smax, observed
// values from the structure as it stands.
void Fill_Reflections(Thermova_Job& job, float smax) {
    job.Hkl = {};
    for (int h = -6; h <= 6; ++h)
        for (int k = 0; k <= 6; ++k)
            for (int l = 0; l <= 8; ++l) {
                const float s = LTCX_Reflections_Utilities::Hs_I({h, k, l}, job.Cell);
                if (s <= 0.0f || s > smax) continue;
                LTCX_Reflections_Utilities::Reflection_Type r;
                r.H = {h, k, l};
                r.SinTh_Lda = s;
                r.Mult = 2;
                r.Fobs = 1.0f + 0.1f * float((h + 2 * k + 3 * l + 40) % 7);
                job.Hkl.Ref.push_back(r);
            }
    job.Hkl.NRef = int(job.Hkl.Ref.size());
    job.Sum_Obs = 0.0f;
    for (const auto& r : job.Hkl.Ref) job.Sum_Obs += r.Fobs;
}

void Expect_Same_Terms(const std::array<float, N_Cost>& a, const std::array<float, N_Cost>& b, int move) {
    for (int k = 0; k < N_Cost; ++k)
        EXPECT_NEAR(a[std::size_t(k)], b[std::size_t(k)], 1e-5 * std::max(1.0f, std::fabs(b[std::size_t(k)])))
            << "term " << k << " after move " << move;
}

TEST(CostFunction, OneParameterPathEqualsTheFullPath) {
    Work_Folder w("paths");
    Thermova_Job job;
    Prepare(job, Monoclinic);
    ASSERT_EQ(RC::Restraints.Num_DFIX, 2);
    ASSERT_EQ(RC::Restraints.Num_AFIX, 1);
    Fill_Reflections(job, 0.45f);
    ASSERT_GT(job.Hkl.NRef, 100);
    const int np = RC::Vectors.Num_Refined;
    ASSERT_EQ(np, 13);
    std::vector<float> v(RC::Vectors.Refined_Value.begin(), RC::Vectors.Refined_Value.begin() + np);
    float cost = 0.0f, again = 0.0f;
    General_Cost_Function(job, v, cost);
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> pick(0, np - 1);
    std::uniform_real_distribution<float> step(-0.03f, 0.03f);
    for (int move = 0; move < 1000; ++move) {
        const int p = pick(gen);
        v[std::size_t(p)] += step(gen);
        const long long partial = job.Partial_Calls;
        General_Cost_Function(job, v, cost);
        ASSERT_EQ(job.Partial_Calls, partial + 1) << "move " << move;
        const std::array<float, N_Cost> quick = job.Cost_Part;
        General_Cost_Function(job, v, again);  // no change: the full path
        Expect_Same_Terms(quick, job.Cost_Part, move);
        EXPECT_NEAR(cost, again, 1e-5 * std::max(1.0f, again));
        if (HasFailure()) break;
    }
    EXPECT_GT(job.Cost_Part[C_F2], 0.0f);
    EXPECT_GT(job.Cost_Part[C_BVS], 0.0f);
    EXPECT_NE(job.Cost_Part[C_Coulomb], 0.0f);
    EXPECT_GT(job.Cost_Part[C_Coord], 0.0f);
    EXPECT_GT(job.Cost_Part[C_Bump], 0.0f);
}

TEST(CostFunction, ACodeSharedByTwoAtomsTakesTheFullPath) {
    Work_Folder w("shared");
    Thermova_Job job;
    Prepare(job, std::string(Monoclinic) + "equa X_O1 X_O2\n");
    Fill_Reflections(job, 0.35f);
    const int np = RC::Vectors.Num_Refined;
    const int code = job.Atm.Atom[1].X_Code[0];
    ASSERT_EQ(job.Atm.Atom[2].X_Code[0], code);
    std::vector<float> v(RC::Vectors.Refined_Value.begin(), RC::Vectors.Refined_Value.begin() + np);
    float cost = 0.0f, again = 0.0f;
    General_Cost_Function(job, v, cost);
    v[std::size_t(code - 1)] += 0.02f;
    const long long full = job.Full_Calls;
    General_Cost_Function(job, v, cost);
    EXPECT_EQ(job.Full_Calls, full + 1);
    EXPECT_NEAR(job.Atm.Atom[1].X[0], job.Atm.Atom[2].X[0], 1e-6);
    General_Cost_Function(job, v, again);
    EXPECT_FLOAT_EQ(cost, again);
}

TEST(CostFunction, NoActiveTermCostsNothingAndZeroFcTakesScaleOne) {
    Work_Folder w("zero");
    Thermova_Job job;
    Prepare(job, Two_Atoms);
    job.Icost.fill(0);
    float cost = 1.0f;
    General_Cost_Function(job, std::vector<float>{0.3f}, cost);
    EXPECT_EQ(cost, 0.0f);
    // Fo 10 and 20, every Fc 0: the scale is 1 and the cost 100 %.
    job.Hkl.Ref.resize(2);
    job.Hkl.NRef = 2;
    job.Hkl.Ref[0].Fobs = 10.0f;
    job.Hkl.Ref[1].Fobs = 20.0f;
    job.Sum_Obs = 30.0f;
    EXPECT_FLOAT_EQ(Cost_Fobs_Fcal(job), 100.0f);
    EXPECT_FLOAT_EQ(Cost_F2obs_F2cal(job), 100.0f);
    EXPECT_FLOAT_EQ(job.Profile_Scale, 1.0f);
    // Fc 1 and 2: scale 30 / 3 = 10 fits Fo exactly.
    job.Hkl.Ref[0].Fc = 1.0f;
    job.Hkl.Ref[1].Fc = 2.0f;
    EXPECT_NEAR(Cost_Fobs_Fcal(job), 0.0f, 1e-5);
    // F2: scale 30 / 5 = 6, |10 - 6| + |20 - 24| = 8 of 30.
    EXPECT_NEAR(Cost_F2obs_F2cal(job), 800.0f / 30.0f, 1e-4);
}

// ---- whole runs ---------------------------------------------------------------------------

const char* const Annealing = "SIM_ANN\nTEMPARM 5.0 0.9 20\nALGOR_T 0 1 30 5 0.01\nSEEDVAL 11\n";

Thermova_Job Read_Back(const std::string& file) {
    Thermova_Job back;
    LTCX_Structure_Files::Get_File_Lines(file, back.Lcf_Lines);
    LTCX_Structure_Files::Read_LCF_Structure(back.Lcf_Lines, back.Cell, back.SpG, back.Atm);
    return back;
}

TEST(Run, OneConfigurationWritesTheSolutionAndTheCif) {
    Work_Folder w("run1");
    w.Write("abc.lcf", std::string(Two_Atoms) + "dfix 1.5 0.01 C1 C2\n" + Annealing);
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc.lcf"}, &job), 0);
    EXPECT_EQ(job.Job_Code, "abc");
    ASSERT_TRUE(fs::exists("abc_sol.lcf"));
    EXPECT_TRUE(fs::exists("abc_gen.cif"));
    EXPECT_TRUE(fs::exists("abc.out"));
    EXPECT_FALSE(fs::exists("abc.kvw"));
    EXPECT_FALSE(fs::exists("abc.prf"));
    // The solution holds the atoms as the run left them: 1.5 A apart.
    const Thermova_Job back = Read_Back("abc_sol.lcf");
    ASSERT_EQ(back.Atm.N_Atoms, 2);
    EXPECT_NEAR(back.Atm.Atom[1].X[0], job.Atm.Atom[1].X[0], 1e-5);
    EXPECT_NEAR(back.Atm.Atom[1].X[0], 0.25f, 0.002f);
    EXPECT_NE(back.Lcf_Lines.line[0].find("Best Configuration found by Simanneal_Gen,  cost="), std::string::npos);
    std::ifstream out("abc.out");
    const std::string listing((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(listing.find("= Final Cost of minimized functions ="), std::string::npos);
    EXPECT_NE(listing.find("  CPU-Time: "), std::string::npos);
    EXPECT_NE(w.console.str().find(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES"), std::string::npos);
}

TEST(Run, SeveralConfigurationsWriteNumberedSolutions) {
    Work_Folder w("run3");
    w.Write("abc.lcf", std::string(Two_Atoms) + "dfix 1.5 0.01 C1 C2\nLOCAL_OPT\n" +
                           "SIM_ANN\nTEMPARM 5.0 0.9 10\nALGOR_T 0 3 20 5 0.01\nSEEDVAL 5\n");
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 0);
    EXPECT_FALSE(fs::exists("abc_sol.lcf"));
    for (int i = 1; i <= 3; ++i) {
        const std::string file = "abc_sol0" + std::to_string(i) + ".lcf";
        ASSERT_TRUE(fs::exists(file)) << file;
        const Thermova_Job back = Read_Back(file);
        EXPECT_NE(back.Lcf_Lines.line[0].find("Configuration # " + std::to_string(i) + " found by SimAnneal_MultiConf"),
                  std::string::npos);
        EXPECT_NEAR(back.Atm.Atom[1].X[0], job.Vm.Value(i)[0], 1e-5);
    }
}

TEST(Run, MissingFileAndEmptyAnswer) {
    Work_Folder w("missing");
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "nothing"}, &job), 1);
    EXPECT_NE(w.console.str().find(" File: " + (fs::current_path() / "nothing.lcf").string() + " does'nt exist!"),
              std::string::npos)
        << w.console.str();
    w.input.str("\n");
    Thermova_Job asked;
    // An empty answer: nothing was optimised, which the exit code says too.
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait"}, &asked), 1);
    EXPECT_NE(w.console.str().find(" => Code of the file xx.lcf (give xx): \n => No code given: nothing was optimised\n"),
              std::string::npos)
        << w.console.str();
    EXPECT_FALSE(fs::exists(".out"));
}

TEST(Run, AnEngineThatRefusesItsVectorEndsWithAnError) {
    Work_Folder w("nopar");
    std::string text = std::string(Two_Atoms) + Annealing;
    text.replace(text.find("vary x_C2"), 9, "! nothing");
    w.Write("abc.lcf", text);
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1);
    EXPECT_FALSE(fs::exists("abc_sol.lcf"));
    EXPECT_EQ(w.console.str().find("Normal End"), std::string::npos);
    // Said in the file's terms, naming it: no vary line, not the engine's NPAR.
    EXPECT_NE(w.console.str().find(" => No parameter to optimise: no vary line of " + (fs::current_path() / "abc.lcf").string() +
                                   " names a parameter of the structure"),
              std::string::npos)
        << w.console.str();
    EXPECT_EQ(w.console.str().find("NPAR"), std::string::npos) << w.console.str();
}

// A refused instruction line ends the run before any annealing, naming its
// line: the reading stops there, and annealing what came before it is not
// the job the file describes.
TEST(Run, ARefusedInstructionLineEndsTheRunNamingItsLine) {
    struct Case { const char* bad, *text; };
    for (const Case c : {Case{"vary x_C2 0.1 nan 0.05", "The number nan is no finite value below 1e6 in magnitude"},
                         Case{"vary x_C2 0.1 0.5x 0.05", "The limit or step 0.5x does not read as a number"},
                         Case{"vary x_C9 0.1 0.5 0.05", " Atom label not found for x_C9"},
                         // A box without its step, with one limit or none,
                         // or upside down, gives the annealing nothing to do.
                         Case{"vary x_C2 0.1 0.5", "No box low < high with a step above 0 to anneal X_C2"},
                         Case{"vary x_C2 0.1", "No box low < high with a step above 0 to anneal X_C2"},
                         Case{"vary x_C2", "No box low < high with a step above 0 to anneal X_C2"},
                         Case{"vary x_C2 0.5 0.1 0.05", "No box low < high with a step above 0 to anneal X_C2"},
                         Case{"vary x_C2 0.1 0.5 0", "No box low < high with a step above 0 to anneal X_C2"}}) {
        Work_Folder w("refused");
        std::string text = std::string(Two_Atoms) + Annealing;
        text.replace(text.find("vary x_C2 0.1 0.5 0.05"), std::strlen("vary x_C2 0.1 0.5 0.05"), c.bad);
        w.Write("abc.lcf", text);
        int line = 1;
        for (std::size_t k = 0; k < text.find(c.bad); ++k) line += text[k] == '\n';
        Thermova_Job job;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1) << c.bad;
        const std::string screen = w.console.str();
        EXPECT_NE(screen.find(c.text), std::string::npos) << screen;
        EXPECT_NE(screen.find("line " + std::to_string(line) + " of "), std::string::npos) << screen;
        EXPECT_FALSE(fs::exists("abc_sol.lcf")) << c.bad;
        EXPECT_EQ(screen.find("Normal End"), std::string::npos) << c.bad;
    }
}

// Without an HKL-OBS line the diffraction terms are switched off; a file
// that a line names and that is not there ends the run, naming it whole,
// before any annealing (the run would compare with nothing).
TEST(Run, NoObservationLineSwitchesTheDiffractionTermsOffAndAMissingNamedFileIsRefused) {
    {
        Work_Folder w("nohkl");
        w.Write("abc.lcf", std::string(Two_Atoms) + "opti fobs-fcal 1 dis-restr 1\ndfix 1.5 0.01 C1 C2\n" + Annealing);
        Thermova_Job job;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 0);
        EXPECT_NE(w.console.str().find(" => No hkl-file (or wrong name!) has been provided! "), std::string::npos);
        EXPECT_EQ(job.Icost[C_Fobs], 0);
        EXPECT_EQ(job.Icost[C_Dis], 1);
        EXPECT_FLOAT_EQ(job.Wcost[C_Dis], 0.5f);  // not renormalised
    }
    struct Case {
        std::string lines, keyword, file;
    };
    for (const Case& c : {Case{"opti fobs-fcal 1 dis-restr 1\nHKL-OBS none.hkl\n", "HKL-OBS", "none.hkl"},
                          Case{"opti fofc-powder 1\nHKL-OBS sub/none.hkl\n", "HKL-OBS", "sub/none.hkl"},
                          Case{"opti powder_profile 1\nHKL-OBS x.hkl\nPROFILE-OBS none.spr\n", "PROFILE-OBS",
                               "none.spr"}}) {
        Work_Folder w("nohkl");
        w.Write("abc.lcf", std::string(Two_Atoms) + c.lines + "dfix 1.5 0.01 C1 C2\n" + Annealing);
        w.Write("x.hkl", " 1 0 0 10.0 0.1 1\n");
        Thermova_Job job;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1) << c.file;
        const std::string whole = (fs::current_path() / c.file).string();
        EXPECT_NE(w.console.str().find(" => The file named on the " + c.keyword + " line does not exist: " + whole),
                  std::string::npos)
            << w.console.str();
        EXPECT_FALSE(fs::exists("abc_sol.lcf")) << c.file;
        EXPECT_EQ(w.console.str().find("Normal End"), std::string::npos) << c.file;
    }
}

// A damaged observation file ends the run before any anneal, in error, with
// the file and line on the console and no solution written.
TEST(Run, DamagedObservationFilesStopTheRunNamingTheFileAndLine) {
    struct Case {
        std::string term, file, message;
    };
    const std::vector<Case> cases = {
        {"fobs-fcal", "", "No reflections in the file (x.hkl, line 1)"},
        {"fobs-fcal", "\n\n", "No reflections in the file (x.hkl, line 2)"},
        {"fobs-fcal", "h k l Fobs sigma\n 1 0 0 10.0 0.1\n", "Error reading a reflection (x.hkl, line 1)"},
        // The file holds reflection records only: a "!" line is no comment
        // there, and is refused rather than read as an empty list.
        {"fobs-fcal", "! observed F\n 1 0 0 10.0 0.1\n", "Error reading a reflection (x.hkl, line 1)"},
        {"fobs-fcal", "\x89PNG\r\n\x1a\n", "Error reading a reflection (x.hkl, line 1)"},
        {"fobs-fcal", " 1 0 0 10.0 0.1\n 2 0 0 4.0\n", "Error reading a reflection (x.hkl, line 2)"},
        // A short line in the middle would take its sigma from the next
        // line and lose that reflection.
        {"fobs-fcal", " 1 0 0 10.0 0.1\n 2 0 0 4.0\n 3 0 0 2.0 0.1\n 4 0 0 1.0 0.1\n",
         "Error reading a reflection: values missing (x.hkl, line 2)"},
        {"fofc-powder", " 1 0 0 10.0 0.1 1\n 2 0\n 3 0 0 2.0 0.1 1\n",
         "Error reading a reflection: values missing (x.hkl, line 2)"},
        {"fobs-fcal", " 1 0 0 10.0 0.1\n 2 0 0 4.0 0.1\n end of the list\n",
         "Error reading a reflection (x.hkl, line 3)"},
        {"fobs-fcal", " 1 0 0 10.0 0.1\n 2147483647 -2147483648 0 4.0 0.1\n",
         "Reflection indices beyond sin(theta)/lambda = 6.0 (x.hkl, line 2)"},
        // In a 10 A cell sin(theta)/lambda is h / 20: 121 0 0 lies at 6.05.
        {"fobs-fcal", " 121 0 0 4.0 0.1\n", "Reflection indices beyond sin(theta)/lambda = 6.0 (x.hkl, line 1)"},
        {"fofc-powder", " 1 0 0 10.0 0.1 1\n-2147483648 0 0 4.0 0.1 1\n",
         "Reflection indices beyond sin(theta)/lambda = 6.0 (x.hkl, line 2)"},
        {"fofc-powder", " 1 0 0 0.0 0.0 1\n", "No observations in the file (x.hkl, line 1)"},
        // An index that is no whole number was truncated to another reflection.
        {"fobs-fcal", " 1 0 0 10.0 0.1\n 2 0 1e-30 4.0 0.1\n", "Error reading a reflection (x.hkl, line 2)"},
        {"fobs-fcal", " 1 0.0001 0 10.0 0.1\n", "Error reading a reflection (x.hkl, line 1)"},
        {"fofc-powder", " 1 0 0 10.0 0.1 1\n 2 0 0.5 4.0 0.1 1\n", "Error reading a reflection (x.hkl, line 2)"},
    };
    for (const Case& c : cases) {
        Work_Folder w("damaged_hkl");
        w.Write("abc.lcf", std::string(Two_Atoms) + "opti " + c.term + " 1\nHKL-OBS x.hkl\n" + Annealing);
        w.Write("x.hkl", c.file);
        Thermova_Job job;
        // CPU seconds only a hang reaches, on a loaded machine and under the sanitizers too.
        constexpr double Hang_Limit = 30.0;
        const std::clock_t start = std::clock();  // CPU time: a busy disk or machine does not count
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1) << c.message;
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, Hang_Limit) << c.message;
        EXPECT_NE(w.console.str().find(" => Error reading observations\n  " + c.message + "\n"), std::string::npos)
            << c.message << "\n" << w.console.str();
        EXPECT_FALSE(fs::exists("abc_sol.lcf")) << c.message;
        EXPECT_EQ(w.console.str().find("Normal End"), std::string::npos) << c.message;
    }
    // 119 0 0, at 5.95, is still a reflection.
    Thermova_Job edge;
    Prepare(edge, Two_Atoms);
    std::istringstream file(" 119 0 0 4.0 0.1\n");
    Read_Fobs_Lines(edge, file, "x.hkl", true, edge.Hkl);
    EXPECT_FALSE(edge.ERR_Obs) << edge.ERR_Obs_Mess;
    ASSERT_EQ(edge.Hkl.NRef, 1);
    EXPECT_NEAR(edge.Hkl.Ref[0].SinTh_Lda, 5.95f, 1e-5f);
}

// Keyword values that do not read, or that no run can take, and a named
// file lost to a cut name: each stops the run at its line of the job file,
// before any annealing (they were a default, the clock's seed, or a file
// named without its line).
TEST(Run, KeywordValuesThatNoJobMeansStopTheRunAtTheirLine) {
    struct Case {
        std::string lines, hkl, message;
        int line;  // of abc.lcf
        std::string term = "fobs-fcal";
    };
    const std::string hkl = " 1 0 0 10.0 0.1\n 2 0 0 4.0 0.1\n 3 0 0 2.0 0.1\n";
    // Two groups of overlapped peaks, the first of two reflections: a limit
    // above every d-spacing keeps the first reflection and no whole group.
    const std::string groups = " 1 0 0 0.0 0.0 1\n 2 0 0 4.0 0.1 1\n 3 0 0 2.0 0.1 1\n";
    const std::vector<Case> cases = {
        {"HKL-OBS x\n", hkl, "The file named on the HKL-OBS line does not exist: ", 9},
        {"HKL-OBS x.hkl\nMIN-DSPACING 1.x5\n", hkl, "The MIN-DSPACING value must lie from 0 to 100 angstroms", 10},
        {"HKL-OBS x.hkl\nMIN-DSPACING 2147483648\n", hkl, "The MIN-DSPACING value must lie from 0 to 100", 10},
        {"HKL-OBS x.hkl\nMIN-DSPACING nan\n", hkl, "The MIN-DSPACING value must lie from 0 to 100", 10},
        {"HKL-OBS x.hkl\nMIN-DSPACING 50\n", groups, "The MIN-DSPACING value keeps no observation of ", 10, "fofc-powder"},
        {"HKL-OBS x.hkl\nSEEDVAL 9e18\n", hkl, "SEEDVAL needs the seed as a whole number", 14},
        {"HKL-OBS x.hkl\nSEEDVAL 2147483648\n", hkl, "SEEDVAL needs the seed as a whole number", 14},
        {"HKL-OBS x.hkl\nTHRESHO 2x5\n", hkl, "THRESHO needs the cost threshold as a number", 14},
        {"HKL-OBS x.hkl\nTHRESHOLD inf\n", hkl, "THRESHO needs the cost threshold as a number", 14},
    };
    for (const Case& c : cases) {
        Work_Folder w("keywords_refused");
        // SEEDVAL and THRESHO lines stand after the annealing block's own.
        const bool after = c.lines.find("SEEDVAL") != std::string::npos || c.lines.find("THRESHO") != std::string::npos;
        const std::string head = c.lines.substr(0, c.lines.find('\n') + 1), rest = c.lines.substr(head.size());
        w.Write("abc.lcf", std::string(Two_Atoms) + "opti " + c.term + " 1\n" + head + (after ? "" : rest) + Annealing +
                               (after ? rest : ""));
        w.Write("x.hkl", c.hkl);
        Thermova_Job job;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1) << c.lines;
        const std::string place = "abc.lcf, line " + std::to_string(c.line) + ")";
        const std::string& out = w.console.str();
        const std::size_t at = out.find(c.message);
        ASSERT_NE(at, std::string::npos) << c.lines << out;
        EXPECT_NE(out.find(place, at), std::string::npos) << c.lines << out.substr(at);
        EXPECT_FALSE(fs::exists("abc_sol.lcf")) << c.lines;
    }
}

// An atom whose species no scattering table holds (a damaged symbol) is
// refused at its atom line, for neutrons and X-rays alike.
TEST(Run, AnAtomOfNoTabulatedSpeciesIsRefusedAtItsLine) {
    const std::string hkl = " 1 0 0 10.0 0.1\n 2 0 0 4.0 0.1\n 3 0 0 2.0 0.1\n";
    for (const std::string radiation : {"", "radi x-ray\n"}) {
        Work_Folder w("species_refused");
        std::string atoms = Two_Atoms;
        atoms.replace(atoms.find("C2  C "), 6, "C2  Qx ");
        w.Write("abc.lcf", atoms + "opti fobs-fcal 1\n" + radiation + "HKL-OBS x.hkl\n" + Annealing);
        w.Write("x.hkl", hkl);
        Thermova_Job job;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1) << radiation;
        const std::string& out = w.console.str();
        // The structure reader refuses the species before any table is asked.
        EXPECT_NE(out.find("The species Qx of atom C2 names no chemical element (abc.lcf, line 5)"), std::string::npos)
            << radiation << out;
        EXPECT_FALSE(fs::exists("abc_sol.lcf"));
    }
}

// A job whose opti lines leave no term to compute annealed a cost of
// nothing ("Unnamed Cost Function", "<Step>: -Infinity") and ended 0.
TEST(Run, AJobWithoutACostTermIsRefused) {
    std::string no_opti = Two_Atoms;
    no_opti.replace(no_opti.find("opti dis-restr\n"), 15, "");
    for (const std::string& job : {no_opti, no_opti + "opti fobs-fcal\n", no_opti + "opxi dis-restr\n"}) {
        Work_Folder w("no_cost");
        w.Write("abc.lcf", job + Annealing);
        Thermova_Job t;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &t), 1) << job;
        EXPECT_NE(w.console.str().find(" => No cost term to optimise: no opti line of " +
                                       (fs::current_path() / "abc.lcf").string() + " names a term the job can compute"),
                  std::string::npos)
            << w.console.str();
        EXPECT_FALSE(fs::exists("abc_sol.lcf"));
    }
}

// A 2theta of the .int layout beyond 0 to 180 degrees is no reflection: it
// was kept, with a sin(theta)/lambda below 0.
TEST(Observations, IntLayoutRefusesATwoThetaBeyondItsRange) {
    Work_Folder w("int_tth");
    for (const char* tth : {"561.0", "-20.0", "180.0"}) {
        Thermova_Job job;
        Prepare(job, Two_Atoms);
        std::istringstream file("title\n(3i4,2f14.4,i5,4f8.2)\n 1.5406 0 0\n   1   0   0  10.0 0.1 1 0 0 " +
                                std::string(tth) + "\n");
        Read_Fobs_Lines(job, file, "x.int", true, job.Hkl);
        EXPECT_TRUE(job.ERR_Obs) << tth;
        EXPECT_NE(job.ERR_Obs_Mess.find("The 2theta of a reflection must lie between 0 and 180 degrees (x.int, line 4)"),
                  std::string::npos)
            << job.ERR_Obs_Mess;
    }
}

// ---- the scene file ------------------------------------------------------------------------

TEST(SceneFile, CommandsAndAtomsReadByTheViewer) {
    Work_Folder w("kvw");
    w.Write("abc.lcf", std::string(Two_Atoms) + "dfix 1.5 0.01 C1 C2\nKVW_CMD CONN C C 0 2.2;POLY C ! a comment\n" +
                           Annealing);
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 0);
    ASSERT_TRUE(fs::exists("abc.kvw"));
    std::ifstream in("abc.kvw");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "TITLE  KVW-file generated with Write_KVW");
    EXPECT_EQ(lines[1], "SPACEG P 1");
    EXPECT_EQ(lines[2], "CELL     10.00000    10.00000    10.00000  90.000  90.000  90.000");
    EXPECT_EQ(lines[4].substr(0, 31), "Atom C1                   C    ");
    EXPECT_EQ(lines[6], "  CONN C C 0 2.2");
    EXPECT_EQ(lines[7], "POLY C");
    EXPECT_EQ(lines[8], "!");
    // The file shows the best configuration: its x of C2 is the solution's.
    EXPECT_NEAR(std::stof(lines[5].substr(30, 12)), 0.25f, 0.002f);
    // The viewer reads the same cell and atoms.
    LTCX_UI::Recording_Kit kit;
    Vistaro::Viewer_State s{kit};
    ASSERT_TRUE(Vistaro::Read_Scene_File(s, "abc.kvw"));
    EXPECT_FLOAT_EQ(s.crystal_cell.lengths[0], 10.0f);
    EXPECT_FLOAT_EQ(s.crystal_cell.angles[2], 90.0f);
    ASSERT_EQ(s.atoms.size(), 2u);
    EXPECT_EQ(LTCX_Text::Trimmed(s.atoms[1].label), "C2");
    EXPECT_EQ(LTCX_Text::Trimmed(s.atoms[1].symbol), "C");
    EXPECT_NEAR(s.atoms[1].xyz[0], job.Atm.Atom[1].X[0], 1e-5);
    EXPECT_NEAR(s.atoms[0].xyz[1], 0.1f, 1e-5);
}

// A group given by a Hall symbol with a change of basis has no H-M symbol
// of its setting: the scene gives its operators, and the viewer builds the
// group the run held (not the P 1 of "SPACEG Unknown").
TEST(SceneFile, GroupInAnotherSettingReadsBackAsItsGroup) {
    Work_Folder w("kvw_setting");
    std::string input(Two_Atoms);
    input.replace(input.find("Spgr  P 1"), 9, "Spgr  -P 4n 2n (y,z,x)");
    w.Write("abc.lcf", input + "dfix 1.5 0.01 C1 C2\nKVW_CMD CONN C C 0 2.2\n" + Annealing);
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 0);
    ASSERT_EQ(job.SpG.Multiplicity, 16);
    LTCX_UI::Recording_Kit kit;
    Vistaro::Viewer_State s{kit};
    ASSERT_TRUE(Vistaro::Read_Scene_File(s, "abc.kvw"));
    ASSERT_TRUE(s.space_group);
    std::ifstream in("abc.kvw");
    EXPECT_TRUE(LTCX_Crystallographic_Symmetry::Same_Group_Operators(*s.space_group, job.SpG))
        << std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SceneFile, CommandPieces) {
    EXPECT_EQ(Scene_Commands(""), std::vector<std::string>{""});
    EXPECT_EQ(Scene_Commands("  a;b;"), (std::vector<std::string>{"  a", "b", ""}));
    EXPECT_EQ(Scene_Commands(std::string(40, 'x'))[0].size(), 30u);
    EXPECT_EQ(Scene_Commands("1;2;3;4;5;6;7;8;9;10;11;12").size(), 12u);  // no limit of ten
}

// ---- reflection listings ----------------------------------------------------------------

TEST(Listings, FobsFcalUsesTheScaleOfItsOwnTerm) {
    Thermova_Job job;
    LTCX_Reflections_Utilities::Reflection_Type r;
    r.H = {1, 2, 3};
    r.Mult = 4;
    r.SinTh_Lda = 0.25f;
    r.Fobs = 10.0f;
    r.SFobs = 0.5f;
    r.Fc = 4.0f;
    job.Hkl.Ref = {r};
    job.Hkl.NRef = 1;
    job.Sum_Obs = 8.0f;       // scale 8 / 4 = 2
    job.Profile_Scale = 7.0f; // left by another term: not used
    std::ostringstream out;
    Write_Fobs_Fcal_List(job, out);
    EXPECT_NE(out.str().find("   1   2   3    4     0.25000     5.00000     0.50000     4.00000     2.00000     4.00000\n"),
              std::string::npos) << out.str();
    EXPECT_NE(out.str().find("LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n    ======"), std::string::npos);
    EXPECT_NE(out.str().find("  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} =     20.00000"), std::string::npos);
    job.Radiation = "Nuc";
    job.Hkl.Ref[0].SFobs = 0.0f;
    std::ostringstream xr;
    Write_Fobs_Fcal_List(job, xr);
    EXPECT_NE(xr.str().find("STRUCTURE FACTORS(X-RAYS)"), std::string::npos);
    EXPECT_NE(xr.str().find("20000.00000"), std::string::npos);  // 2 / 1.0e-4
}

TEST(Listings, GobsFcalListsEveryContributingReflection) {
    Thermova_Job job;
    job.Hkl.Ref.resize(2);
    job.Hkl.NRef = 2;
    job.Hkl.Ref[0].Fc = 0.0f;
    job.Hkl.Ref[1].Fc = 0.0f;
    Obs_Group_Type g;
    g.Ncont = 3;
    g.P = {1, 2, 2};
    g.Gobs = 25.0f;
    g.SGobs = 0.5f;
    job.Obs_Groups.Ob = {g};
    job.Obs_Groups.Nobs = 1;
    job.Sum_Obs = 25.0f;
    std::ostringstream out;
    Write_Gobs_Fcal_List(job, out);
    EXPECT_FLOAT_EQ(job.Profile_Scale, 1.0f);
    std::istringstream in(out.str());
    int reflection_lines = 0;
    for (std::string l; std::getline(in, l);)
        if (l.size() == 65 && l.substr(29, 24) == std::string(24, ' ')) ++reflection_lines;
    EXPECT_EQ(reflection_lines, 3);
    EXPECT_NE(out.str().find(std::string(29, ' ') + "    25.00000     0.50000     0.00000    25.00000    50.00000"),
              std::string::npos) << out.str();
}

// ---- the VESTA file -------------------------------------------------------------------------

std::vector<std::string> File_Lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(VestaFile, BoxBondsAndPolyhedraFromTheViewerCommands) {
    struct Case {
        std::string kvw;  // empty: no KVW_CMD line
        std::string bound, bond;
        char polys;
    };
    const std::vector<Case> cases = {
        {"", "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ", "", '0'},
        {"BOX -0.5 1.5 -0.5 1.5 0 1;CONN Fe O 0 2.3;POLY Fe", " -0.5 1.5 -0.5 1.5 0 1", "  1   Fe O 0 2.3  0  1  1  0  1", '1'},
        {"box -0.5 1.5 -0.5 1.5 0 1;conn Fe O 0 2.3;poly O", " -0.5 1.5 -0.5 1.5 0 1", "  1   Fe O 0 2.3  0  1  0  0  1", '1'},
    };
    for (const Case& c : cases) {
        Work_Folder w("vesta");
        Thermova_Job job;
        job.Job_Code = "abc";
        job.Kvw_Given = !c.kvw.empty();
        job.Kvw_Cmd = c.kvw;
        std::string error;
        ASSERT_TRUE(Write_Vesta_Import(job, " CIF file generated by Thermova ", error)) << error;
        const std::vector<std::string> l = File_Lines("abc.vesta");
        ASSERT_GE(l.size(), 20u);
        EXPECT_EQ(l[0], "#VESTA_FORMAT_VERSION 3.1.9");
        EXPECT_EQ(l[8], "abc_gen.cif");
        EXPECT_EQ(l[11], c.bound) << c.kvw;
        EXPECT_EQ(l[13], "SBOND");
        EXPECT_EQ(l[14], c.bond.empty() ? "  0 0 0 0" : c.bond) << c.kvw;
        EXPECT_EQ(l.back(), std::string("POLYS  ") + c.polys);
    }
}

TEST(VestaFile, AFileThatCannotBeWrittenEndsTheRunWithAnError) {
    Work_Folder w("vestabad");
    w.Write("abc.lcf", std::string(Two_Atoms) + "dfix 1.5 0.01 C1 C2\n" + Annealing);
    fs::create_directory("abc.vesta");  // a folder in the way of the file
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1);
    EXPECT_EQ(w.console.str().find("Normal End"), std::string::npos);
}

// ---- the profile files ----------------------------------------------------------------------

std::string Point_Line(int ir1, int ir2, float yobs, float var, float ycal, float x) {
    std::ostringstream t;
    t << "1 0 " << ir1 << ' ' << ir2 << ' ' << yobs << ' ' << var << ' ' << ycal << " 0 " << x << '\n';
    return t.str();
}

std::string Coefficient_Line(const std::vector<std::string>& fields) {
    std::string l(24, ' ');
    for (const std::string& f : fields) l += std::string(12 - f.size(), ' ') + f;
    return l + '\n';
}

void Reflections(Thermova_Job& job, int n) {
    job.Hkl.Ref.assign(std::size_t(n), {});
    job.Hkl.NRef = n;
}

TEST(ProfileFile, PointsCoefficientsAndTheReflectionLimit) {
    Work_Folder w("spr");
    std::string text = "title\n 8 120 rest\nheading\nheading\n";
    text += Point_Line(5, 13, 10.0f, 2.0f, 9.0f, 10.5f);
    text += Coefficient_Line({"12345", "0.5", "", "1", "2", "3", "4", "5"}) + Coefficient_Line({"7"});
    for (int i = 2; i <= 6; ++i) text += Point_Line(1, 1, float(i), 4.0f, 0.0f, 10.0f + i) + Coefficient_Line({"10000"});
    text += Point_Line(40, 41, 99.0f, 9.0f, 0.0f, 20.0f) + "not read\n";
    text += "garbage that is never read\n";
    w.Write("pattern.spr", text);
    Thermova_Job job;
    Reflections(job, 60);
    job.Nref_Cut = 40;
    Read_Profile_File(job, "pattern");
    ASSERT_FALSE(job.ERR_Obs) << job.ERR_Obs_Mess;
    const Profile_Obs_Type& p = job.Profile_Obs;
    EXPECT_EQ(p.Npts, 6);
    EXPECT_EQ(p.Pt[0].Nc, 9);
    EXPECT_FLOAT_EQ(p.Pt[0].Coef[0], 1.2345f);
    EXPECT_FLOAT_EQ(p.Pt[0].Coef[1], 0.5f);
    EXPECT_FLOAT_EQ(p.Pt[0].Coef[2], 0.0f);
    EXPECT_FLOAT_EQ(p.Pt[0].Coef[8], 0.0007f);
    EXPECT_FLOAT_EQ(p.Pt[1].Coef[0], 1.0f);
    EXPECT_FLOAT_EQ(p.Sum_Yobs, 10.0f + 2 + 3 + 4 + 5 + 6);
    EXPECT_FLOAT_EQ(p.Mean_Var, (2.0f + 5 * 4.0f) / 6.0f);
    // Without a cut the file's count is the limit.
    Thermova_Job other;
    Reflections(other, 200);
    Read_Profile_File(other, "pattern.spr");
    EXPECT_EQ(other.Nref_Cut, 120);
    EXPECT_TRUE(other.ERR_Obs);  // point 8 is no point line
    EXPECT_NE(other.ERR_Obs_Mess.find("point 8"), std::string::npos) << other.ERR_Obs_Mess;
}

TEST(ProfileFile, UnreadableLinesAreErrorsNamingFileAndLine) {
    Work_Folder w("sprbad");
    struct Case {
        std::string text, where;
    };
    const std::vector<Case> cases = {
        {"title\n n m\n", "bad.spr, line 2"},
        {"title\n 1 5\nheading\n", "bad.spr, line 3"},
        {"title\n 1 5\nh\nh\n" + Point_Line(1, 2, 1, 1, 1, 1) + std::string(24, ' ') + "        abc\n", "bad.spr, line 6"},
        // A reflection range that starts below 1 is no range (it was cut silently).
        {"title\n 1 5\nh\nh\n" + Point_Line(0, 2, 1, 1, 1, 1) + "\n", "bad.spr, line 5"},
    };
    for (const Case& c : cases) {
        w.Write("bad.spr", c.text);
        Thermova_Job job;
        Reflections(job, 5);
        Read_Profile_File(job, "bad.spr");
        EXPECT_TRUE(job.ERR_Obs) << c.text;
        EXPECT_NE(job.ERR_Obs_Mess.find(c.where), std::string::npos) << job.ERR_Obs_Mess;
    }
    Thermova_Job none;
    Read_Profile_File(none, "missing");
    EXPECT_EQ(none.ERR_Obs_Mess, " Error reading the profile intensity file: missing.spr");
}

TEST(ProfileFile, ProfileTermScalesToTheObservedTotal) {
    RC::Allocate_RefCodes_Vectors(0);  // no refined parameter
    Thermova_Job job;
    Reflections(job, 2);
    job.Hkl.Ref[0].Fc = 1.0f;
    job.Hkl.Ref[1].Fc = 2.0f;
    job.Profile_Obs.Npts = 2;
    job.Profile_Obs.Pt.resize(2);
    auto& p = job.Profile_Obs.Pt;
    p[0].Nc = 1, p[0].Ir1 = 1, p[0].Coef = {1.0f}, p[0].Yobs = 12.0f, p[0].Var = 4.0f;
    p[1].Nc = 2, p[1].Ir1 = 1, p[1].Coef = {1.0f, 0.5f}, p[1].Yobs = 18.0f, p[1].Var = 9.0f;
    job.Profile_Obs.Sum_Yobs = 30.0f;
    job.Profile_Obs.Mean_Var = 6.5f;
    // Unit-scale profile 1 and 3: scale 30 / 4, ycal 7.5 and 22.5.
    EXPECT_NEAR(Cost_Powder_Profile(job), 100.0f * 9.0f / 30.0f, 1e-4);
    EXPECT_FLOAT_EQ(job.Profile_Scale, 7.5f);
    EXPECT_FLOAT_EQ(p[1].Ycal, 22.5f);
    // Weighted: chi2 over 2 points and no parameter, |yobs - ycal| = 4.5 at
    // both. Scheme 2 adds 4% of the squared (yobs + 2 ycal) / 3, that is
    // 9 and 21 here; a scheme of no name takes the points' variances.
    job.Weight_Given = true;
    struct Case { int scheme; double v1, v2; };
    for (const Case c : {Case{0, 4.0, 9.0}, Case{1, 6.5, 6.5}, Case{2, 0.04 * 81 + 4.0, 0.04 * 441 + 9.0},
                         Case{3, 4.0, 9.0}, Case{-1, 4.0, 9.0}}) {
        job.Weight_Scheme = c.scheme;
        EXPECT_NEAR(Cost_Powder_Profile(job), (4.5 * 4.5 / c.v1 + 4.5 * 4.5 / c.v2) / 2.0, 1e-4) << c.scheme;
    }
}

// WEIGHT lines count only above the PROFILE-OBS line, the last of them
// giving the scheme; without one the profile cost is unweighted.
TEST(ProfileFile, WeightLinesAboveTheProfileLineChooseTheScheme) {
    struct Case {
        std::string lines;
        bool given;
        int scheme;
    };
    for (const Case& c : {Case{"PROFILE-OBS p.spr\n", false, 0}, Case{"WEIGHT 2\nPROFILE-OBS p.spr\n", true, 2},
                          Case{"weight 1 ! mean variance\nPROFILE-OBS p.spr\n", true, 1},
                          Case{"WEIGHT 1\nWEIGHT 2\nPROFILE-OBS p.spr\n", true, 2},
                          Case{"PROFILE-OBS p.spr\nWEIGHT 2\n", false, 0},
                          Case{"WEIGHT 1\nPROFILE-OBS p.spr\nWEIGHT 2\n", true, 1}}) {
        Work_Folder w("weight");
        w.Write("abc.lcf", std::string(Two_Atoms) + "opti powder_profile 1 dis-restr 1\nHKL-OBS x.hkl\n" + c.lines +
                               "dfix 1.5 0.01 C1 C2\n" + Annealing);
        w.Write("x.hkl", " 1 0 0 10.0 0.1\n 2 0 0 4.0 0.1\n");
        std::string spr = "title\n 3 2 rest\nheading\nheading\n";
        spr += Point_Line(1, 1, 30.0f, 4.0f, 0.0f, 10.0f) + Coefficient_Line({"10000"});
        spr += Point_Line(1, 2, 12.0f, 9.0f, 0.0f, 15.0f) + Coefficient_Line({"5000", "5000"});
        spr += Point_Line(2, 2, 5.0f, 1.0f, 0.0f, 20.0f) + Coefficient_Line({"10000"});
        w.Write("p.spr", spr);
        Thermova_Job job;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 0) << c.lines << w.console.str();
        EXPECT_EQ(job.Profile_Obs.Npts, 3) << c.lines;
        EXPECT_EQ(job.Weight_Given, c.given) << c.lines;
        if (c.given) {
            EXPECT_EQ(job.Weight_Scheme, c.scheme) << c.lines;
        }
    }
}

TEST(ProfileFile, PrfLayoutAndScaling) {
    Work_Folder w("prf");
    Thermova_Job job;
    job.Job_Code = "abc";
    job.Lambda_Obs = 1.5406f;
    Reflections(job, 3);
    job.Hkl.Ref[2].H = {1, -2, 3};
    job.Refl_Two_Theta = {10.0f, 20.0f, 30.0f};
    job.Profile_Obs.Npts = 2;
    job.Profile_Obs.Pt.resize(2);
    job.Profile_Obs.Pt[0] = {10.0f, 5000.0f, 5200.0f, 1.0f, 0, 0, 0, {}};
    job.Profile_Obs.Pt[1] = {10.1f, 1000.0f, 900.0f, 1.0f, 0, 0, 0, {}};
    std::string error;
    ASSERT_TRUE(Write_Profiles_Prf(job, error)) << error;
    std::vector<std::string> l = File_Lines("abc.prf");
    ASSERT_EQ(l.size(), 4u + 2u + 3u);
    EXPECT_EQ(l[0], " Observed and calculated profiles at the end of Therm");
    EXPECT_EQ(l[1], "  1      2     1.54060     1.54060     0.00000     0.00000     0.00000    0");
    EXPECT_EQ(l[2], "     3     0     0");
    // ymax 5200: two decimals, the difference lowered by 1300, background -250.
    EXPECT_EQ(l[4], "     10.0000\t 5000.00\t 5200.00\t-1500.00\t -250.00");
    EXPECT_EQ(l[8], "     30.0000\t        \t        \t        \t        \t       0\t(  1 -2  3)\t  0  1");
    job.Profile_Obs.Pt[0].Ycal = 2.5e6f;
    ASSERT_TRUE(Write_Profiles_Prf(job, error));
    l = File_Lines("abc.prf");
    // One pass: f = 0.1, ymax 250000: no decimals of its own, one for the
    // power of ten taken off, which line 1 names; 0.1 (5000 - 2.5e6) - 62500.
    EXPECT_EQ(l[0], " Observed and calculated profiles at the end of Therm   YSCALE: 1E-01");
    EXPECT_EQ(l[4], "     10.0000\t   500.0\t250000.0\t-312000.\t   -25.0");
    job.Profile_Obs.Pt[0].Ycal = 2.0e7f;  // two passes: f = 0.01, ymax 200000
    ASSERT_TRUE(Write_Profiles_Prf(job, error));
    l = File_Lines("abc.prf");
    EXPECT_EQ(l[0], " Observed and calculated profiles at the end of Therm   YSCALE: 1E-02");
    // The background -2.5 (-250 counts) kept, where "-3." gave -300.
    EXPECT_EQ(l[4], "     10.0000\t   50.00\t200000.0\t-249950.\t   -2.50");
    // Read back by the suite's reader: the run's own counts.
    std::ifstream in("abc.prf");
    LTCX_Diffraction_Patterns::Prf_Profile prf;
    ASSERT_TRUE(LTCX_Diffraction_Patterns::Read_Prf_Profile(in, "abc.prf", prf, error)) << error;
    EXPECT_EQ(prf.y_scale, 0.01);
    EXPECT_NEAR(prf.yobs[0] / prf.y_scale, 5000.0, 1e-3);
    EXPECT_NEAR(prf.back[0] / prf.y_scale, -250.0, 1e-3);
}

// Intensities at the edges of the F8 columns read back held by the suite's
// own profile reader: below the last decimal (the maximum 50 gives F8.4),
// far beyond the width, negative; the background column is -ymin / 4.
TEST(ProfileFile, EdgeIntensitiesReadBackHeld) {
    struct Case { float yobs0, ycal0, yobs1, ycal1; };
    for (const Case c : {Case{3.2e-5f, 50.0f, 50.0f, 2.5e-7f}, Case{-1.0e9f, 50.0f, 50.0f, 40.0f},
                         Case{-99.5f, 50.0f, 1.0e-4f, 49.0f}}) {
        Work_Folder w("prf_edges");
        Thermova_Job job;
        job.Job_Code = "abc";
        job.Lambda_Obs = 1.5406f;
        Reflections(job, 0);
        job.Profile_Obs.Npts = 2;
        job.Profile_Obs.Pt = {{10.0f, c.yobs0, c.ycal0, 1.0f, 0, 0, 0, {}}, {10.1f, c.yobs1, c.ycal1, 1.0f, 0, 0, 0, {}}};
        std::string error;
        ASSERT_TRUE(Write_Profiles_Prf(job, error)) << error;
        std::ifstream in("abc.prf");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        std::istringstream again(text);
        LTCX_Diffraction_Patterns::Prf_Profile prf;
        ASSERT_TRUE(LTCX_Diffraction_Patterns::Read_Prf_Profile(again, "abc.prf", prf, error)) << error << text;
        ASSERT_EQ(prf.npts, 2);
        // ymax 50 in every case: no scaling, the difference lowered by 12.5.
        const double ymin = std::min(c.yobs0, c.yobs1);
        const double want[2][4] = {{c.yobs0, c.ycal0, double(c.yobs0) - c.ycal0 - 12.5, -ymin / 4.0},
                                   {c.yobs1, c.ycal1, double(c.yobs1) - c.ycal1 - 12.5, -ymin / 4.0}};
        for (std::size_t i = 0; i < 2; ++i) {
            const float got[4] = {prf.yobs[i], prf.ycalc[i], prf.diff[i], prf.back[i]};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], want[i][k], std::max(1e-3 * std::fabs(want[i][k]), 5e-5 * std::fabs(want[i][k]) + 1e-10))
                    << "point " << i << " column " << k << "\n" << text;
        }
        EXPECT_NE(prf.yobs[0], 0.0f);
        EXPECT_NE(prf.back[0], 0.0f);
    }
}

// A profile whose largest intensity is not finite keeps its scale: the file
// ends, and the finite counts are written as they are.
TEST(ProfileFile, NonFiniteMaximumEnds) {
    for (const float bad : {INFINITY, -INFINITY, NAN}) {
        Work_Folder w("prf_inf");
        Thermova_Job job;
        job.Job_Code = "abc";
        Reflections(job, 1);
        job.Refl_Two_Theta = {10.05f};
        job.Profile_Obs.Npts = 2;
        job.Profile_Obs.Pt = {{10.0f, 5000.0f, bad, 1.0f, 0, 0, 0, {}}, {10.1f, 1000.0f, 900.0f, 1.0f, 0, 0, 0, {}}};
        std::string error;
        ASSERT_TRUE(Write_Profiles_Prf(job, error)) << error;
        const std::vector<std::string> l = File_Lines("abc.prf");
        ASSERT_EQ(l.size(), 4u + 2u + 1u) << bad;
        ASSERT_GE(l[5].size(), 21u) << bad;
        EXPECT_EQ(l[5].substr(0, 13), "     10.1000\t") << bad;
        EXPECT_EQ(std::stod(l[5].substr(13, 8)), 1000.0) << l[5];
        EXPECT_EQ(l[6].substr(49), "       0\t(  0  0  0)\t  0  1") << bad;
        for (const std::string& s : l) EXPECT_EQ(s.find('*'), std::string::npos) << s;
    }
}

// ---- the bond-valence term ---------------------------------------------------------------

TEST(BondValence, RutileOxygenGoesToItsBondValenceMinimum) {
    // Ti at 2a, O at 4f (x, x, 0): Ti has two apical bonds sqrt(2) x a and
    // four equatorial ones sqrt(2 (1/2 - x)^2 a^2 + c^2 / 4), each O three;
    // the mismatch 4 |V(Ti) - 4| / 6 (O carries half of V(Ti)) with
    // V = sum exp((1.815 - d) / 0.37) (Brown and Altermatt) is least at the
    // x of least V(Ti), since V stays above 4.
    const double a = 4.594, c = 2.959;
    double best_x = 0.0, best_v = 1e9;
    for (int i = 0; i <= 200000; ++i) {
        const double x = 0.25 + 0.1 * i / 200000.0;
        const double dap = std::sqrt(2.0) * x * a;
        const double deq = std::sqrt(2.0 * (0.5 - x) * (0.5 - x) * a * a + c * c / 4.0);
        const double v = 2.0 * std::exp((1.815 - dap) / 0.37) + 4.0 * std::exp((1.815 - deq) / 0.37);
        if (v < best_v) best_v = v, best_x = x;
    }
    Work_Folder w("rutile");
    // LCF occupancies are site multiplicity over that of the general position.
    w.Write("rutile.lcf", "Title  rutile\nCell  4.594 4.594 2.959 90 90 90\nSpgr  P 42/m n m\n"
                          "Atom  Ti1  TI+4  0.0 0.0 0.0 0.5 0.125\nAtom  O1  O-2  0.27 0.27 0.0 0.5 0.25\n"
                          "opti bond-valence\nvary xyz O1 0.25 0.35 0.01\n"
                          "SIM_ANN\nTEMPARM 1.0 0.9 20\nALGOR_T 0 1 40 5 0.01\nSEEDVAL 9\n");
    Thermova_Job job;
    ASSERT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "rutile"}, &job), 0);
    ASSERT_EQ(RC::Vectors.Num_Refined, 1);  // x = y, z fixed by the site
    EXPECT_NEAR(job.Vs.best_conf[0], best_x, 2e-3);
    EXPECT_NEAR(job.Vs.cost, 100.0 * 4.0 * (best_v - 4.0) / 6.0, 0.05);
}

TEST(BondValence, WithCoulombAlsoActiveTheMismatchCountsOnce) {
    Work_Folder w("coulomb");
    Thermova_Job job;
    Prepare(job, "Title  rutile\nCell  4.594 4.594 2.959 90 90 90\nSpgr  P 42/m n m\n"
                 "Atom  Ti1  TI+4  0.0 0.0 0.0 0.5 0.125\nAtom  O1  O-2  0.29 0.29 0.0 0.5 0.25\n"
                 "opti bond-valence 1 bvs_coulomb 1 1\nvary xyz O1 0.25 0.35 0.01\n");
    ASSERT_FALSE(job.Err_Cost) << job.Err_Cost_Mess;
    ASSERT_EQ(job.Icost[C_BVS] + job.Icost[C_Coulomb], 2);
    float cost = 0.0f;
    General_Cost_Function(job, std::vector<float>{0.29f}, cost);
    float mismatch = 0.0f, repulsion = 0.0f;
    LTCX_BVS_Energy_Calc::Cost_BVS_CoulombRep(job.Bv_Conf_List, mismatch, repulsion);
    EXPECT_NEAR(job.Cost_Part[C_Coulomb], repulsion, 1e-5 * std::fabs(repulsion));
    EXPECT_GT(job.Cost_Part[C_BVS], 0.0f);
    EXPECT_NEAR(cost, 0.5f * job.Cost_Part[C_BVS] + 0.5f * job.Cost_Part[C_Coulomb],
                1e-5 * std::fabs(cost));
}

// ---- program keywords -----------------------------------------------------------------------

TEST(Keywords, BvsRestrKvwCmdAndLocalOpt) {
    const std::string rutile = "Title  rutile\nCell  4.594 4.594 2.959 90 90 90\nSpgr  P 42/m n m\n"
                               "Atom  Ti1  TI+4  0.0 0.0 0.0 0.5 0.125\nAtom  O1  O-2  0.29 0.29 0.0 0.5 0.25\n"
                               "opti bond-valence\n";
    Work_Folder w("keywords");
    {
        Thermova_Job job;
        Prepare(job, rutile + "BVS_RESTR 0 1\nkvw_cmd ! only a comment\n");
        Set_Restraints_And_BVS_Flags(job);
        Set_Program_Keywords(job);
        EXPECT_FLOAT_EQ(job.Bv_Conf_List.Atom[1].Free[4], 1.0f);
        EXPECT_FLOAT_EQ(job.Atm.Atom[1].Free[4], 1.0f);
        EXPECT_TRUE(job.Kvw_Given);
        EXPECT_EQ(job.Kvw_Cmd, "");
        EXPECT_FALSE(job.Local_Opt);
    }
    {
        Thermova_Job job;
        Prepare(job, rutile + "BVS_RESTR 0 0\nlocal_opt please\n");
        Set_Restraints_And_BVS_Flags(job);
        Set_Program_Keywords(job);
        EXPECT_FLOAT_EQ(job.Bv_Conf_List.Atom[0].Free[4], 0.0f);
        EXPECT_FALSE(job.Kvw_Given);
        EXPECT_TRUE(job.Local_Opt);
    }
    // One integer for two atoms, or one that does not read, is refused at
    // its line: dropped, it would leave every atom in the sum.
    for (const char* line : {"BVS_RESTR 1\n", "BVS_RESTR 0 1x\n"}) {
        Thermova_Job job;
        EXPECT_THROW(Prepare(job, rutile + line), LTCX_Messages_Console::Program_Finished) << line;
        EXPECT_NE(w.console.str().find("The BVS_RESTR line needs one whole number for each of the 2 atoms"),
                  std::string::npos)
            << w.console.str();
        EXPECT_NE(w.console.str().find(", line 7)"), std::string::npos) << w.console.str();
    }
}

// The viewer commands' bond rules go into the scene and VESTA files as
// written: distances that do not read are refused at the KVW_CMD line.
TEST(Keywords, ABondRuleWhoseDistancesDoNotReadIsRefusedAtItsLine) {
    for (const char* rule : {"CONN TI O 0 nan", "CONN TI O 0 inf;POLY TI", "BOX 0 1 0 1 0 1;CONN TI O 2.3",
                             "CONN TI O 3 2.3", "CONN TI O 0 1e39"}) {
        Work_Folder w("kvwcmd");
        w.Write("abc.lcf", std::string(Two_Atoms) + "dfix 1.5 0.01 C1 C2\nKVW_CMD " + rule + "\n" + Annealing);
        Thermova_Job job;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1) << rule;
        const std::string place = (fs::current_path() / "abc.lcf").string() + ", line ";
        const std::size_t at = w.console.str().find(" => The KVW_CMD line cannot be used: ");
        ASSERT_NE(at, std::string::npos) << rule << w.console.str();
        EXPECT_NE(w.console.str().find(place, at), std::string::npos) << w.console.str().substr(at);
        EXPECT_FALSE(fs::exists("abc.kvw")) << rule;
        EXPECT_FALSE(fs::exists("abc_sol.lcf")) << rule;
    }
}

TEST(Keywords, RestraintsFromARestraintsFile) {
    Work_Folder w("restrfile");
    w.Write("restr.txt", "dfix 1.5 0.01 C1 C2\n");
    w.Write("abc.lcf", std::string(Two_Atoms) + "RESTR_FILE restr.txt\n" + Annealing);
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 0);
    EXPECT_TRUE(job.Restr_File_Given);
    EXPECT_EQ(RC::Restraints.Num_DFIX, 1);
    EXPECT_NEAR(job.Atm.Atom[1].X[0], 0.25f, 0.002f);
    w.Write("bad.lcf", std::string(Two_Atoms) + "RESTR_FILE none.txt\n" + Annealing);
    Thermova_Job bad;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "bad"}, &bad), 1);
}

}  // namespace

// ---- the keyword table ------------------------------------------------------------------

namespace {

const fs::path Source_Root = (fs::path(KORVEL_TEST_DATA) / ".." / ".." / "..").lexically_normal();

// A line that the program passes over but that looks like one of its
// keywords is named on the screen and in the listing, with its file and
// line, and the run goes on; a keyword written whole, an indented
// instruction and the words other programs read from LCF files pass in
// silence.
TEST(Keywords, ALineThatLooksLikeAKeywordIsNamedAtItsLine) {
    struct Case {
        std::string line, like;  // like: the keyword named ("" none)
    };
    for (const Case& c : {Case{"MIN-DSPACNG 1.6", "MIN-DSPACING"}, Case{"TEMPRAM 5.0 0.9 20", "TEMPARM"},
                          Case{"BVS_RETSR 0 0", "BVS_RESTR"}, Case{"LOCAL-OPT", "LOCAL_OPT"},
                          Case{"PROFILE-OB x.spr", "PROFILE-OBS"}, Case{"MIN-DSPACING 1.6", ""},
                          Case{"GVARY Scalef", ""}, Case{"QMAX 25", ""}, Case{"DMIN 1.5", ""},
                          Case{"COLOR 1 0 0 1", ""}, Case{"! MIN-DSPACNG 1.6", ""}}) {
        Work_Folder w("lookalike");
        w.Write("abc.lcf", std::string(Two_Atoms) + "dfix 1.5 0.01 C1 C2\n" + c.line + "\n" + Annealing);
        Thermova_Job job;
        EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 0) << c.line;
        const std::string screen = w.console.str();
        const std::string named = " => The line \"" + c.line +
                                  "\" is passed over: it is no keyword of Thermova (is it " + c.like +
                                  "?) (" + (fs::current_path() / "abc.lcf").string() + ", line 9)";
        if (c.like.empty()) {
            EXPECT_EQ(screen.find("is passed over"), std::string::npos) << screen;
        } else {
            EXPECT_NE(screen.find(named), std::string::npos) << screen;
            std::ifstream out("abc.out");
            const std::string listing{std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()};
            EXPECT_NE(listing.find(named), std::string::npos) << c.line;
        }
    }
}

// A keyword given twice: the page's rule for each (the first MIN-DSPACING,
// the last dmax and SEEDVAL) holds, and the line that does not count is
// named at its line; a comment inside the SIM_ANN block is a comment.
TEST(Keywords, AKeywordGivenTwiceNamesTheLineThatDoesNotCount) {
    Work_Folder w("twice");
    w.Write("abc.lcf", std::string(Two_Atoms) + "dfix 1.5 0.01 C1 C2\ndmax 3.0\ndmax 2.5\n" +
                           "SIM_ANN\nTEMPARM 5.0 0.9 20\n! a comment inside the block: TEMPARM 9 9 9\n"
                           "ALGOR_T 0 1 30 5 0.01\nSEEDVAL 11\nSEEDVAL 12\n");
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 0);
    const std::string screen = w.console.str();
    const std::string file = (fs::current_path() / "abc.lcf").string();
    for (const std::string& named :
         {" => The line \"dmax 3.0\" is passed over: dmax is given again, and its last line counts (" + file + ", line 9)",
          " => The line \"SEEDVAL 11\" is passed over: SEEDVAL is given again, and its last line counts (" + file +
              ", line 15)"})
        EXPECT_NE(screen.find(named), std::string::npos) << screen;
    EXPECT_EQ(screen.find("TEMPARM"), std::string::npos) << screen;
    EXPECT_FLOAT_EQ(job.Dmax, 2.5f);
    EXPECT_EQ(job.Conditions.seed, 12);
    EXPECT_FLOAT_EQ(job.Conditions.t_ini, 5.0f);
    // The first MIN-DSPACING counts; the table and the page say which.
    EXPECT_EQ(Keyword("MIN-DSPACING").twice, LTCX_Keyword_Table::Twice::first);
    const std::vector<std::string> lines{"MIN-DSPACING 0.8", "MIN-DSPACING 1.5"};
    const auto named = LTCX_Keyword_Table::Repeated_Lines(All_Keywords, lines, [](std::size_t i) {
        return " (line " + std::to_string(i + 1) + ")";
    });
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0],
              " => The line \"MIN-DSPACING 1.5\" is passed over: MIN-DSPACING is given again, and its first line counts "
              "(line 2)");
}

// The LCF files of the suite (its examples, tests and fuzz seeds) hold the
// lines of every program that reads them: none looks like a keyword of
// Thermova but for the damaged ones that are meant to.
TEST(Keywords, NoLineOfTheSuitesLcfFilesLooksLikeAKeyword) {
    const auto files = LTCX_Testing::Tree_Files(Source_Root, ".lcf");
    for (const auto& path : files) {
        std::ifstream in(path);
        int n = 0;
        for (std::string l; std::getline(in, l);) {
            ++n;
            if (!l.empty() && l.back() == '\r') l.pop_back();
            EXPECT_EQ(LTCX_Keyword_Table::Looks_Like(All_Keywords, l, Shared_Lcf_Words), nullptr)
                << path << ", line " << n << ": " << l;
        }
    }
    EXPECT_GT(files.size(), 20u);
}

// The page lists the table.
TEST(Keywords, ThePageListsTheTable) {
    LTCX_Testing::Expect_Page_Block(Source_Root / "docs" / "programs" / "thermova.md", "keywords",
                                    LTCX_Keyword_Table::Page_Table(All_Keywords));
}

// An indented vary line is one: its box is checked as any other's (it was
// taken by the codes' reader, but not checked).
TEST(Keywords, AnIndentedVaryLineHasItsBoxChecked) {
    Work_Folder w("indented");
    std::string text = std::string(Two_Atoms) + "dfix 1.5 0.01 C1 C2\n" + Annealing;
    text.replace(text.find("vary x_C2 0.1 0.5 0.05"), std::strlen("vary x_C2 0.1 0.5 0.05"),
                 "   vary x_C2 0.5 0.1 0.05");
    w.Write("abc.lcf", text);
    Thermova_Job job;
    EXPECT_EQ(THERMOVA_MAIN(std::vector<std::string>{"--no-wait", "abc"}, &job), 1);
    EXPECT_NE(w.console.str().find("No box low < high with a step above 0 to anneal X_C2: line 7 of "),
              std::string::npos)
        << w.console.str();
}

}  // namespace
