// The keywords of the SIM_ANN block that Set_SimAnn_Conditions reads, as
// rows of a keyword table (math/keyword_table.hpp): the programs that read
// the block list them with their own.
#pragma once

#include <array>
#include <string_view>

#include "math/keyword_table.hpp"

namespace LTCX_Simulated_Annealing {

namespace SimAnn_Samples {
// Sample lines for the THRESHO row below, written as they would stand in an input block: the
// keyword, then its value. Being inline constexpr, the array has static storage and is usable in a
// constant expression, so the constexpr table can name it. It has to be declared before the table.
inline constexpr std::string_view Threshold[] = {"THRESHO 0.0"};
// One sample that spans two input lines, parted by the newline. INITCON stands without an
// argument, which asks for the given configuration; `INITCON RAN` would ask for a random one.
inline constexpr std::string_view Initcon[] = {"INITCON\nCOSTNAM a named cost"};
}  // namespace SimAnn_Samples

// clang-format off
inline constexpr std::array<LTCX_Keyword_Table::Keyword_Row, 7> SimAnn_Keywords = {{
    {"SIM_ANN", "", false, false, "", "starts the annealing block (it runs to the end of the file)",
     "it is not there", " => No Simulated Annealing conditions in input file ", "", {}, LTCX_Keyword_Table::Twice::first},
    {"TEMPARM", "", true, false, "T0 factor n",
     "initial temperature, the factor applied at each new temperature, the largest number of temperatures",
     "a value does not read, T0 lies above 9999.999 or its square below single precision, the factor above 1",
     " => TEMPARM beyond its range: 1.1E-19 <= T_ini <= 9999.999 (or <= 0: the default), anneal <= 1", "SIM_ANN",
     {}, LTCX_Keyword_Table::Twice::last},
    {"ALGOR_T", "", true, false, "alg nconf ncycles ntherm accept",
     "step algorithm (0 Corana steps from the full box, 1 from the given steps, 2 constant steps), configurations "
     "annealed together (1: one; more: the multi-configuration engine), Monte Carlo cycles per temperature, "
     "thermalisation cycles left out of the statistics, lowest acceptance (%) at which the run goes on",
     "a value does not read, nconf lies outside 1 to 30, ncycles below 2, ntherm not below ncycles",
     " => ALGOR_T beyond its range: 1 <= num_conf <= 30, nm_cycl >= 2, num_therm < nm_cycl", "SIM_ANN", {}, LTCX_Keyword_Table::Twice::last},
    {"SEEDVAL", "", true, false, "n", "the seed of the random numbers (0: from the clock)",
     "the seed is no whole number of at most 2147483647",
     " => SEEDVAL needs the seed as a whole number of at most 2147483647 (0: from the clock)", "SIM_ANN", {}, LTCX_Keyword_Table::Twice::last},
    {"THRESHO", "", true, false, "c", "the cost threshold", "the threshold is no number below 1E5 in magnitude",
     " => THRESHO needs the cost threshold as a number below 1E5 in magnitude", "SIM_ANN", SimAnn_Samples::Threshold, LTCX_Keyword_Table::Twice::last},
    {"INITCON", "", true, false, "", "start from the given configuration instead of a random one (`INITCON RAN`: a random one)",
     "", "", "SIM_ANN", SimAnn_Samples::Initcon},
    {"COSTNAM", "", true, false, "name", "the name of the cost in the listings", "", "", "SIM_ANN", {}, LTCX_Keyword_Table::Twice::last},
}};
// clang-format on

// The row of a keyword of the block, found at compile time.
consteval const LTCX_Keyword_Table::Keyword_Row& SimAnn_Keyword(std::string_view keyword) {
    // Compares whole keywords with regard to case and returns a reference to the table's own row,
    // not a copy. SEEDVAL, for example, is found at the fourth row. Should a keyword be listed
    // twice, the first row would win.
    for (const auto& r : SimAnn_Keywords)
        if (r.keyword == keyword) return r;
    // Reaching a throw is not allowed in a constant expression, so a misspelt keyword such as
    // SEEDVALUE stops the build and no exception can arise at run time. Renaming a row therefore
    // breaks every lookup of its old name visibly.
    throw "no such keyword of the SIM_ANN block";
}

}  // namespace LTCX_Simulated_Annealing
