/*
 * Job lines held in memory are parsed into annealing conditions, and the setters, checks and small
 * numeric steps of the annealing library are then tested one at a time. Failures are reported
 * through a shared flag, ERR_SimAnn, and its text, ERR_SimAnn_Mess, so tests call Init_Err_SimAnn
 * before the call they judge. Refused input is paired with the nearest accepted input to fix where
 * a limit lies. The random-number tests copy the generator first, so that the copy foretells what
 * the tested call will draw.
 */
#include "annealing/simulated_annealing.hpp"
#include "annealing/simann_listings.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace LTCX_Simulated_Annealing;
using LTCX_Structure_Files::File_Lines_Type;

namespace {

// The count is taken before the lines are moved away; in the other order nlines would be read from
// a moved-from vector.
File_Lines_Type Lines(std::vector<std::string> lines) {
    File_Lines_Type f;
    f.nlines = int(lines.size());
    f.line = std::move(lines);
    f.name = "job.lcf";
    return f;
}

// The expected texts begin with a blank, so the trimming has to leave leading blanks in place for
// the comparisons to hold.
std::string Message() { return std::string(LTCX_Text::Trimmed(ERR_SimAnn_Mess)); }

const std::string No_Conditions = " => No Simulated Annealing conditions in input file ";
const std::string Temparm_Text =
    " => Unable to set Simulated Annealing conditions (Error in line: TemParM T_ini anneal num_temps num_therm)";
const std::string Algor_Text =
    " => Unable to set Simulated Annealing conditions (Error in line: Algor_T  nalgor  num_conf  nm_cycl   num_therm)";

}  // namespace

// ---- the SIM_ANN block ---------------------------------------------------------------

TEST(SetSimAnnConditions, ReadsEveryKeyword) {
    Init_Err_SimAnn();
    SimAnn_Conditions_Type c;
    // The fourth number of TEMPARM, 99, is num_therm, but the later ALGOR_T line gives it as 5 and
    // that is what remains. The comma after 10.0 separates values just as a blank does, and the
    // text from the exclamation mark on is dropped from the cost name.
    Set_SimAnn_Conditions(Lines({"Title  test",
                                 "SIM_ANN",
                                 "COSTNAM   My own cost   ! a comment",
                                 "THRESHO   1.5",
                                 "TEMPARM  10.0, 0.8 50  99",
                                 "ALGOR_T  1 3 40 5 0.5",
                                 "SEEDVAL  -77",
                                 "INITCON  given"}),
                          c);
    EXPECT_FALSE(ERR_SimAnn);
    EXPECT_EQ(c.cost_function_name, "My own cost");
    EXPECT_FLOAT_EQ(c.threshold, 1.5f);
    EXPECT_FLOAT_EQ(c.t_ini, 10.0f);
    EXPECT_FLOAT_EQ(c.anneal, 0.8f);
    EXPECT_EQ(c.num_temps, 50);
    EXPECT_EQ(c.nalgor, 1);
    EXPECT_EQ(c.num_conf, 3);
    EXPECT_EQ(c.nm_cycl, 40);
    EXPECT_EQ(c.num_therm, 5);
    EXPECT_FLOAT_EQ(c.accept, 0.5f);
    EXPECT_EQ(c.seed, -77);
    EXPECT_EQ(c.initconfig, 1);
}

TEST(SetSimAnnConditions, KeepsDefaultsOfLinesNotGivenInEitherOrderAndCase) {
    SimAnn_Conditions_Type c;
    Init_Err_SimAnn();
    // ALGOR_T comes before TEMPARM here and both are in lower case. The unknown line between them
    // is passed over without an error.
    Set_SimAnn_Conditions(Lines({"SIM_ANN", "other line", "algor_t 0 1 20 2 0.01", "temparm 3 0.95 7"}), c);
    EXPECT_FALSE(ERR_SimAnn);
    SimAnn_Conditions_Type want;
    want.t_ini = 3.0f, want.anneal = 0.95f, want.num_temps = 7, want.nm_cycl = 20, want.num_therm = 2;
    EXPECT_EQ(c, want);
    EXPECT_EQ(c.cost_function_name, " Unnamed Cost Function");
}

TEST(SetSimAnnConditions, ValueRules) {
    struct Case {
        std::string line;
        float threshold;
        int seed, initconfig;
        std::string name;
    };
    const std::string name = " Unnamed Cost Function";
    // A bare THRESHO gives 25, while a bare SEEDVAL leaves 0. 2D-1 is the Fortran way to write
    // 0.2. INITCON gives 0 for words starting with "ran" in either case, and 1 when nothing
    // follows it. The long cost name is cut to 60 characters: the 12 of "R-factor of " and 48 of
    // the 60 x.
    for (const Case& k : {Case{"THRESHO", 25.0f, 0, 0, name}, Case{"THRESHO  2D-1", 0.2f, 0, 0, name},
                          Case{"THRESHO 3.5 ! the cost", 3.5f, 0, 0, name}, Case{"SEEDVAL", 0.0f, 0, 0, name},
                          Case{"SEEDVAL -7", 0.0f, -7, 0, name}, Case{"INITCON  random", 0.0f, 0, 0, name},
                          Case{"INITCON    Ran", 0.0f, 0, 0, name}, Case{"INITCON", 0.0f, 0, 1, name},
                          Case{"COSTNAM", 0.0f, 0, 0, ""}, Case{"COSTNAM  !only a comment", 0.0f, 0, 0, ""},
                          Case{"CostNam   R-factor of " + std::string(60, 'x'), 0.0f, 0, 0,
                               "R-factor of " + std::string(48, 'x')}}) {
        SimAnn_Conditions_Type c;
        Init_Err_SimAnn();
        Set_SimAnn_Conditions(Lines({"SIM_ANN", k.line, "TEMPARM 1 0.9 2", "ALGOR_T 0 1 4 0 1"}), c);
        EXPECT_FALSE(ERR_SimAnn) << k.line;
        EXPECT_FLOAT_EQ(c.threshold, k.threshold) << k.line;
        EXPECT_EQ(c.seed, k.seed) << k.line;
        EXPECT_EQ(c.initconfig, k.initconfig) << k.line;
        EXPECT_EQ(c.cost_function_name, k.name) << k.line;
    }
}

// A threshold or seed that is written and does not read is refused at its
// line: it was the default 25, or the clock's seed, in silence.
TEST(SetSimAnnConditions, AThresholdOrSeedThatDoesNotReadIsRefusedAtItsLine) {
    // The cases cover text, not-a-number, infinity, a fraction where a whole number is needed, and
    // values too large for their type: 1e39 exceeds a float, and 2147483648 is one more than a
    // 32-bit int can hold.
    for (const char* line : {"THRESHO  oops", "THRESHO  nan", "THRESHOLD 1e39", "THRESHO 2147483648", "SEEDVAL  1.5",
                             "SEEDVAL  99999999999", "SEEDVAL 9e18", "SEEDVAL inf"}) {
        SimAnn_Conditions_Type c;
        Init_Err_SimAnn();
        Set_SimAnn_Conditions(Lines({"SIM_ANN", "TEMPARM 1 0.9 2", line, "ALGOR_T 0 1 4 0 1"}), c);
        EXPECT_TRUE(ERR_SimAnn) << line;
        EXPECT_NE(ERR_SimAnn_Mess.find(std::string(line).starts_with("SEED") ? "SEEDVAL needs the seed as a whole number"
                                                                                : "THRESHO needs the cost threshold"),
                  std::string::npos)
            << ERR_SimAnn_Mess;
        // The bad line is the third of the block, after SIM_ANN and TEMPARM, and lines count from
        // 1.
        EXPECT_NE(ERR_SimAnn_Mess.find(", line 3)"), std::string::npos) << ERR_SimAnn_Mess;
    }
}

// A start temperature <= 0 and a factor <= 0.001 stand for the defaults
// (5 and 0.9): those are what is kept and listed, not the values written,
// which no listing field holds.
TEST(SetSimAnnConditions, DefaultTemperatureAndFactorAreTheOnesListed) {
    for (const char* line : {"TEMPARM -99999999 0.9 2", "TEMPARM 0 -2147483649 2", "TEMPARM -1e30 0.0005 2"}) {
        SimAnn_Conditions_Type c;
        Init_Err_SimAnn();
        Set_SimAnn_Conditions(Lines({"SIM_ANN", line, "ALGOR_T 0 1 4 0 1"}), c);
        ASSERT_FALSE(ERR_SimAnn) << line << ERR_SimAnn_Mess;
        EXPECT_FLOAT_EQ(c.t_ini, 5.0f) << line;
        EXPECT_FLOAT_EQ(c.anneal, 0.9f) << line;
        std::ostringstream out;
        Write_SimAnn_Conditions(out, c);
        EXPECT_NE(out.str().find("Initial Temperature:    5.000"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find("Annealing Factor:    0.900"), std::string::npos) << out.str();
        // A number too wide for its fixed field is listed as asterisks, so finding none shows that
        // the value written in the job, such as -99999999, did not reach the listing.
        EXPECT_EQ(out.str().find('*'), std::string::npos) << out.str();
    }
}

TEST(SetSimAnnConditions, LaterLinesWinAndAnUnreadableLineAfterACompleteBlockEndsTheReading) {
    SimAnn_Conditions_Type c;
    Init_Err_SimAnn();
    // The second TEMPARM replaces the first, and a repeated SIM_ANN does no harm. The broken
    // ALGOR_T is no error because both required lines have been read by then, but it stops the
    // reading: SEEDVAL 5 is kept and SEEDVAL 6 is never reached.
    Set_SimAnn_Conditions(Lines({"SIM_ANN", "TEMPARM 1 0.9 2", "ALGOR_T 0 1 4 0 1", "TEMPARM 2 0.5 9",
                                 "SIM_ANN", "SEEDVAL 5", "ALGOR_T 0 1 x", "SEEDVAL 6"}),
                          c);
    EXPECT_FALSE(ERR_SimAnn);
    EXPECT_FLOAT_EQ(c.t_ini, 2.0f);
    EXPECT_EQ(c.num_temps, 9);
    EXPECT_EQ(c.seed, 5);
}

TEST(SetSimAnnConditions, FailureTextsNameTheFileAndLine) {
    struct Case {
        std::vector<std::string> lines;
        std::string text;
    };
    // The block header must be in capitals, unlike the keywords inside the block, so "sim_ann"
    // counts as no block at all. A required line that is absent is reported with the file name
    // alone; one that is present but short or unreadable also gets its line number. When both are
    // absent, TEMPARM is the one named.
    for (const Case& k :
         {Case{{"TITLE", "TEMPARM 1 0.9 2", "ALGOR_T 0 1 4 0 1"}, No_Conditions + "job.lcf"},
          Case{{"sim_ann", "TEMPARM 1 0.9 2", "ALGOR_T 0 1 4 0 1"}, No_Conditions + "job.lcf"},
          Case{{}, No_Conditions + "job.lcf"},
          Case{{"SIM_ANN"}, Temparm_Text + " (job.lcf)"},
          Case{{"SIM_ANN", "TEMPARM 1 0.9 2"}, Algor_Text + " (job.lcf)"},
          Case{{"x", "SIM_ANN", "ALGOR_T 0 1 4 0 1"}, Temparm_Text + " (job.lcf)"},
          Case{{"SIM_ANN", "TEMPARM 1 0.9", "ALGOR_T 0 1 4 0 1"}, Temparm_Text + " (job.lcf, line 2)"},
          Case{{"SIM_ANN", "TEMPARM inf 0.9 3", "ALGOR_T 0 1 4 0 1"}, Temparm_Text + " (job.lcf, line 2)"},
          Case{{"SIM_ANN", "TEMPARM 1 0.9 2", "ALGOR_T 0 1 4.5 0 1"}, Algor_Text + " (job.lcf, line 3)"}}) {
        SimAnn_Conditions_Type c;
        Init_Err_SimAnn();
        Set_SimAnn_Conditions(Lines(k.lines), c);
        EXPECT_TRUE(ERR_SimAnn) << k.text;
        EXPECT_EQ(Message(), k.text.substr(0, 150));
    }
}

// The temperature is listed as f8.3 and its square divides the heat
// capacity; a factor above 1 heats without bound. Zero or a negative start
// takes the default later, as before.
TEST(SetSimAnnConditions, TemperaturesBeyondTheirRangeAreRefusedAtTheirLine) {
    // The lower limit keeps the square of the temperature a normal float: 1.1E-19 squared is about
    // 1.21E-38, just above the smallest normal value of about 1.18E-38, while 1E-20 squared falls
    // below it. At the top, 9999.999 fills the eight characters of f8.3 and 10000.000 would need
    // nine.
    const std::string range = " => TEMPARM beyond its range: 1.1E-19 <= T_ini <= 9999.999 (or <= 0: the default), "
                              "anneal <= 1 (job.lcf, line 2)";
    for (const char* line : {"TEMPARM 1e-45 0.9 3", "TEMPARM 1e-20 0.9 3", "TEMPARM 1e4 0.9 3", "TEMPARM 9e18 0.9 3",
                             "TEMPARM 20 1.01 3", "TEMPARM 20 9e18 3"}) {
        SimAnn_Conditions_Type c;
        Init_Err_SimAnn();
        Set_SimAnn_Conditions(Lines({"SIM_ANN", line, "ALGOR_T 0 1 4 0 1"}), c);
        EXPECT_TRUE(ERR_SimAnn) << line;
        EXPECT_EQ(Message(), range) << line;
    }
    // Values just inside the limits pass, a factor of exactly 1 among them. Zero or negative
    // temperatures also pass, since they ask for the default and are not held to the lower limit.
    for (const char* line : {"TEMPARM 1.2e-19 0.9 3", "TEMPARM 9999 1 3", "TEMPARM 0 0.9 3", "TEMPARM -4 0 3"}) {
        SimAnn_Conditions_Type c;
        Init_Err_SimAnn();
        Set_SimAnn_Conditions(Lines({"SIM_ANN", line, "ALGOR_T 0 1 4 0 1"}), c);
        EXPECT_FALSE(ERR_SimAnn) << line << ": " << Message();
    }
}

// Counts that no annealing can run are refused at the ALGOR_T line (the
// engines would refuse them later without the file); a long run asked for
// is taken as written.
TEST(SetSimAnnConditions, AlgorithmCountsBeyondTheirRangeAreRefusedAtTheirLine) {
    const std::string range =
        " => ALGOR_T beyond its range: 1 <= num_conf <= 30, nm_cycl >= 2, num_therm < nm_cycl (job.lcf, line 3)";
    // Each line breaks one limit by a small or a large amount; the last has num_therm equal to
    // nm_cycl, which would leave no cycle after thermalization.
    for (const char* line : {"ALGOR_T 0 0 40 5 0.01", "ALGOR_T 0 31 40 5 0.01", "ALGOR_T 0 99999999 40 5 0.01",
                             "ALGOR_T 0 -1 40 5 0.01", "ALGOR_T 0 1 1 0 0.01", "ALGOR_T 0 1 -1 5 0.01",
                             "ALGOR_T 0 1 40 40 0.01"}) {
        SimAnn_Conditions_Type c;
        Init_Err_SimAnn();
        Set_SimAnn_Conditions(Lines({"SIM_ANN", "TEMPARM 1 0.9 2", line}), c);
        EXPECT_TRUE(ERR_SimAnn) << line;
        EXPECT_EQ(Message(), range) << line;
    }
    // These sit on the limits: 2 cycles with 1 for thermalization, and 30 configurations with 39
    // of 40 cycles. A negative num_therm is accepted at this stage; Check_SimAnn_State later turns
    // it into 0.
    for (const char* line : {"ALGOR_T 0 1 2 1 0.01", "ALGOR_T 0 30 40 39 0.01", "ALGOR_T 0 1 99999999 5 0.01",
                             "ALGOR_T 0 1 40 -3 0.01"}) {
        SimAnn_Conditions_Type c;
        Init_Err_SimAnn();
        Set_SimAnn_Conditions(Lines({"SIM_ANN", "TEMPARM 1 0.9 2", line}), c);
        EXPECT_FALSE(ERR_SimAnn) << line << ": " << Message();
    }
}

TEST(SetSimAnnConditions, FieldsReadBeforeAFailureKeepTheirValues) {
    SimAnn_Conditions_Type c;
    // ALGOR_T stops after two numbers, so the call fails, yet the seed and temperature from the
    // lines above it stay set. A caller must therefore look at the flag and not judge by the
    // fields.
    Set_SimAnn_Conditions(Lines({"SIM_ANN", "SEEDVAL 31", "TEMPARM 7 0.5 3", "ALGOR_T 1 2"}), c);
    EXPECT_TRUE(ERR_SimAnn);
    EXPECT_EQ(c.seed, 31);
    EXPECT_FLOAT_EQ(c.t_ini, 7.0f);
    EXPECT_EQ(c.nm_cycl, 0);
}

// ---- setters and checks ---------------------------------------------------------------

namespace {
// Three parameters that differ in kind: a bounded one, a periodic one (bcond 1) with a name too
// long for its field, and one with equal limits and no name.
struct Given {
    std::vector<int> bcond{0, 1, 0};
    std::vector<std::array<float, 3>> lim{{0.0f, 1.0f, 0.1f}, {-180.0f, 180.0f, 10.0f}, {2.0f, 2.0f, 0.5f}};
    std::vector<std::string> names{"x1", "a rather long parameter name", ""};
    std::vector<float> values{0.5f, 10.0f, 2.0f};
};
}  // namespace

TEST(SetSimAnnStateV, StoresTheParametersWithRightAdjustedNames) {
    Given g;
    State_Vector_Type vs;
    const std::vector<int> codes{1, 0, 2};
    Init_Err_SimAnn();
    Set_SimAnn_StateV(3, g.bcond, g.lim, g.names, g.values, vs, codes);
    EXPECT_FALSE(ERR_SimAnn);
    EXPECT_EQ(vs.npar, 3);
    // Names are stored in exactly 15 characters: "x1" gets 13 blanks in front, a longer name keeps
    // its first 15 characters, and an empty one becomes all blanks.
    EXPECT_EQ(vs.name[0], "             x1");
    EXPECT_EQ(vs.name[1], "a rather long p");
    EXPECT_EQ(vs.name[2], std::string(15, ' '));
    EXPECT_EQ(vs.code[1], 0);
    EXPECT_EQ(vs.code[2], 2);
    EXPECT_EQ(vs.bcond[1], 1);
    EXPECT_FLOAT_EQ(vs.low_lim[1], -180.0f);
    EXPECT_FLOAT_EQ(vs.high_lim[1], 180.0f);
    EXPECT_FLOAT_EQ(vs.step[1], 10.0f);
    EXPECT_FLOAT_EQ(vs.best_conf[1], 10.0f);
    EXPECT_FLOAT_EQ(vs.value[1], 10.0f);
    // Index 3 is the first slot past the three parameters and must hold the defaults, code 1 and
    // value 0.
    EXPECT_EQ(vs.code[3], 1);
    EXPECT_EQ(vs.value[3], 0.0f);
    EXPECT_EQ(vs.cost, 0.0f);
}

TEST(SetSimAnnStateV, RefusesTooManyParametersAndLeavesTheVector) {
    std::vector<int> bcond(1025, 0);
    std::vector<std::array<float, 3>> lim(1025, {0.0f, 1.0f, 0.1f});
    std::vector<std::string> names(1025, "p");
    std::vector<float> values(1025, 0.5f);
    State_Vector_Type vs;
    // The 7 is a marker: if it is still there after a refused call, the setter checked its input
    // before writing to the vector.
    vs.npar = 7;
    Init_Err_SimAnn();
    Set_SimAnn_StateV(1025, bcond, lim, names, values, vs);
    EXPECT_TRUE(ERR_SimAnn);
    EXPECT_EQ(Message(), " => Too many parameters! Simulated Anneling module limited to 1024 parameters");
    EXPECT_EQ(vs.npar, 7);
    Init_Err_SimAnn();
    // The count says 4 but the span holds 3 values, so accepting it would mean reading past the
    // end of the span.
    Set_SimAnn_StateV(4, bcond, lim, names, std::span(values).first(3), vs);
    EXPECT_TRUE(ERR_SimAnn) << "fewer values than parameters";
    EXPECT_EQ(vs.npar, 7);
}

TEST(SetSimAnnMStateV, FillsEveryConfigurationAndRefusesCountsOutside1To30) {
    Given g;
    MultiState_Vector_Type vm;
    Init_Err_SimAnn();
    SET_SIMANN_MSTATEV(3, 30, g.bcond, g.lim, g.names, g.values, vm);
    EXPECT_FALSE(ERR_SimAnn);
    EXPECT_EQ(vm.nconf, 30);
    // Configurations count from 1, so 1 and 30 are the first and last columns; parameters count
    // from 0, so index 3 lies just past the three given.
    for (int j : {1, 30}) {
        EXPECT_FLOAT_EQ(vm.Value(j)[1], 10.0f);
        EXPECT_FLOAT_EQ(vm.Step(j)[1], 10.0f);
        EXPECT_EQ(vm.Value(j)[3], 0.0f);
    }
    for (int nconf : {0, 31, -1}) {
        // The whole vector is compared with a copy taken before the call, so a partly written
        // refusal would show up too.
        MultiState_Vector_Type before = vm;
        Init_Err_SimAnn();
        SET_SIMANN_MSTATEV(3, nconf, g.bcond, g.lim, g.names, g.values, vm);
        EXPECT_TRUE(ERR_SimAnn) << nconf;
        EXPECT_TRUE(vm == before) << nconf;
    }
}

TEST(CheckSimAnnState, RefusesWhatCannotRun) {
    struct Case {
        int npar, nm_cycl, num_therm, nconf;
        std::string text;
    };
    for (const Case& k :
         {Case{0, 10, 0, 1, " Zero parameters for the vector state: PROVIDE a number > 0 for variable: NPAR"},
          Case{3, 1, 0, 1,
               " Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 for variable: NM_CYCL"},
          Case{3, 10, 10, 1,
               " Too many thermalization cycles per Temp : PROVIDE a number < NM_CYCL for variable: NUM_THERM"},
          Case{3, 10, 12, 1,
               " Too many thermalization cycles per Temp : PROVIDE a number < NM_CYCL for variable: NUM_THERM"},
          Case{3, 10, 0, 0,
               " Wrong number of configurations for the multi-state vector: PROVIDE a number from 1 to 30 for "
               "variable: NCONF"},
          Case{3, 10, 0, 31,
               " Wrong number of configurations for the multi-state vector: PROVIDE a number from 1 to 30 for "
               "variable: NCONF"}}) {
        SimAnn_Conditions_Type c;
        c.nm_cycl = k.nm_cycl;
        c.num_therm = k.num_therm;
        // A factor of 0 would be replaced by 0.9 if the defaults were put in, so finding it
        // unchanged proves that the check stopped at the failure.
        c.anneal = 0.0f;
        MultiState_Vector_Type vm;
        vm.npar = k.npar;
        vm.nconf = k.nconf;
        Init_Err_SimAnn();
        Check_SimAnn_MState(c, vm);
        EXPECT_TRUE(ERR_SimAnn) << k.text;
        EXPECT_EQ(Message(), k.text.substr(0, 150));
        EXPECT_EQ(c.anneal, 0.0f) << "no defaults after a failure";
        // The single-state check has no configuration count to test. The cases with a valid nconf
        // of 1 are run through it as well and must give the same text.
        if (k.nconf == 1) {
            State_Vector_Type vs;
            vs.npar = k.npar;
            Init_Err_SimAnn();
            Check_SimAnn_State(c, vs);
            EXPECT_EQ(Message(), k.text.substr(0, 150));
        }
    }
}

TEST(CheckSimAnnState, PutsDefaultsNamesAndFixesParametersWithoutRange) {
    SimAnn_Conditions_Type c;
    c.nm_cycl = 2;
    c.num_temps = 0, c.num_therm = -3, c.initconfig = -1, c.nalgor = -2;
    c.anneal = 0.001f, c.t_ini = 0.0f, c.accept = -1.0f, c.cost_function_name = "   ";
    State_Vector_Type vs;
    // The full 1024 parameters are used so that the default names run past number 999, where the
    // three-digit field overflows: index 998 gives Par_999 and index 999 gives Par_***.
    vs.npar = 1024;
    vs.name[0] = "         given";
    // Equal limits leave nothing to vary, so the check must set code 0 for index 5. Index 6 gets a
    // range by its upper limit alone and keeps code 1.
    vs.low_lim[5] = vs.high_lim[5] = 3.0f;
    vs.high_lim[6] = 1.0f;
    // The flag is raised beforehand to show that the check itself clears an old error.
    ERR_SimAnn = true;
    Check_SimAnn_State(c, vs);
    EXPECT_FALSE(ERR_SimAnn);
    EXPECT_EQ(c.num_temps, 1);
    EXPECT_EQ(c.num_therm, 0);
    EXPECT_EQ(c.initconfig, 0);
    EXPECT_EQ(c.nalgor, 0);
    EXPECT_FLOAT_EQ(c.anneal, 0.9f);
    EXPECT_FLOAT_EQ(c.t_ini, 5.0f);
    EXPECT_FLOAT_EQ(c.accept, 0.01f);
    EXPECT_EQ(c.cost_function_name, "Unnamed Cost_function");
    EXPECT_EQ(vs.name[0], "         given");
    EXPECT_EQ(vs.name[1], "Par_2          ");
    EXPECT_EQ(vs.name[6], "Par_7          ");
    EXPECT_EQ(vs.name[998], "Par_999        ");
    EXPECT_EQ(vs.name[999], "Par_***        ");
    EXPECT_EQ(vs.name[1023], "Par_***        ");
    EXPECT_EQ(vs.code[5], 0);
    EXPECT_EQ(vs.code[6], 1);
}

// ---- moves, acceptance, bounds, seeds ---------------------------------------------------

TEST(MetropolisAccept, FallsDrawNothingRisesDrawOneAndHugeRisesNeverOverflow) {
    SimAnn_Random r, copy;
    const int seed[1] = {3};
    r.Seed(seed);
    copy = r;
    EXPECT_TRUE(Metropolis_Accept(-1.0f, 1.0f, r));
    EXPECT_TRUE(Metropolis_Accept(0.0f, 1.0f, r));
    EXPECT_TRUE(r == copy) << "a fall draws no random number";
    // The copy is in the same state as r, so u is the number the next call will compare with
    // exp(-0.5 / 1).
    const float u = copy.Uniform();
    EXPECT_EQ(Metropolis_Accept(0.5f, 1.0f, r), u < std::exp(-0.5f));
    EXPECT_TRUE(r == copy) << "a rise draws exactly one";
    // Floating-point exception flags stay raised until cleared, so earlier arithmetic could
    // otherwise trip the overflow test after the loop.
    std::feclearexcept(FE_ALL_EXCEPT);
    // With a temperature of 1e-30 the ratio for 1e30 is 1e60, beyond a float. The middle rise over
    // 2 gives 88.7229, just past the largest argument whose exponential fits a float, so computing
    // exp(+x) in float would overflow.
    for (float delta : {1e30f, 88.7229f * 2.0f, 3.4e38f}) {
        copy = r;
        copy.Uniform();
        EXPECT_FALSE(Metropolis_Accept(delta, delta > 1e29f ? 1e-30f : 2.0f, r)) << delta;
        EXPECT_TRUE(r == copy) << "the number is drawn also when p is 0";
    }
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
}

TEST(TrialValue, RedrawsInsideTheBoundsAndWrapsPeriodicOnce) {
    SimAnn_Random r;
    int at_bound = 0;
    for (int k = 0; k < 10000; ++k) {
        // The draw spans -4.01 to 5.99 while only 0 to 1 is allowed, so about nine in ten raw
        // trials fall outside. Clamping would pile thousands of the 10000 results on the bounds;
        // redrawing leaves next to none there.
        const float v = Trial_Value(0.99f, 5.0f, 0.0f, 1.0f, 0, r);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        at_bound += v == 0.0f || v == 1.0f;
    }
    EXPECT_LT(at_bound, 3) << "redrawn uniformly, never clamped";
    // Periodic: the draw decides the trial, which is then wrapped at either end.
    for (float x : {-170.0f, 170.0f}) {
        SimAnn_Random copy = r;
        // One uniform number in 0 to 1 is stretched to a move of -30 to 30. From 170 a move of 20
        // gives 190, which wraps to -170.
        const float raw = x + (2.0f * copy.Uniform() - 1.0f) * 30.0f;
        const float want = raw < -180.0f ? raw + 360.0f : raw > 180.0f ? raw - 360.0f : raw;
        EXPECT_FLOAT_EQ(Trial_Value(x, 30.0f, -180.0f, 180.0f, 1, r), want);
    }
}

TEST(ApplyBounds, ClampsBoundedAndWrapsPeriodicAtBothBounds) {
    std::vector<float> v{-0.5f, 1.5f, 0.3f, -200.0f, 200.0f, 10.0f};
    const std::vector<float> low{0, 0, 0, -180, -180, -180}, high{1, 1, 1, 180, 180, 180};
    const std::vector<int> bcond{0, 0, 0, 1, 1, 1};
    // Bounded values stop at the nearer limit, so -0.5 becomes 0. Periodic ones shift by the full
    // range of 360, so -200 becomes 160 and 200 becomes -160.
    Apply_Bounds(6, v, low, high, bcond);
    const std::vector<float> want{0.0f, 1.0f, 0.3f, 160.0f, -160.0f, 10.0f};
    EXPECT_EQ(v, want);
    // A count of 0 must leave the values as they are.
    Apply_Bounds(0, v, low, high, bcond);
    EXPECT_EQ(v, want);
}

TEST(SetSimAnnSeed, ANonZeroSeedRepeatsAndZeroTakesTheClock) {
    SimAnn_Context a, b;
    const int seed[1] = {1234};
    Set_SimAnn_Seed(a, seed);
    Set_SimAnn_Seed(b, seed);
    for (int k = 0; k < 100; ++k) ASSERT_EQ(a.random.Uniform(), b.random.Uniform());
    const int other[1] = {1235};
    Set_SimAnn_Seed(b, other);
    Set_SimAnn_Seed(a, seed);
    EXPECT_NE(a.random.Uniform(), b.random.Uniform());
    const int zero[1] = {0};
    Set_SimAnn_Seed(a, zero);
    const SimAnn_Random first = a.random;
    // Two clock seeds taken back to back must still give different generator states.
    Set_SimAnn_Seed(a, zero);
    EXPECT_FALSE(a.random == first);
    double sum = 0;
    for (int k = 0; k < 100000; ++k) {
        const float u = a.random.Uniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        sum += u;
    }
    // The mean of 100000 uniform numbers scatters by about 0.0009, so the margin of 0.005 is more
    // than five times that and rarely fails by chance.
    EXPECT_NEAR(sum / 100000, 0.5, 0.005);
}

TEST(CoranaStep, FollowsTheAcceptanceRatio) {
    struct Case { float step, ratio, range, want; };
    // 1 + 2 (0.8 - 0.6)/0.4 = 2; 1 + 2 (0.4 - 0.2)/0.4 = 2; ratio 0 divides by 3.
    for (const Case& k : {Case{1.0f, 0.8f, 10.0f, 2.0f}, Case{1.0f, 0.2f, 10.0f, 0.5f}, Case{0.9f, 0.0f, 10.0f, 0.3f},
                          Case{1.0f, 0.5f, 10.0f, 1.0f}, Case{4.0f, 1.0f, 10.0f, 10.0f}, Case{1.0f, 0.6f, 10.0f, 1.0f},
                          Case{1.0f, 0.4f, 10.0f, 1.0f}})
        EXPECT_FLOAT_EQ(Corana_Step(k.step, k.ratio, 2.0f, k.range), k.want) << k.ratio;
}
