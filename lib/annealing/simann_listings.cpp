/*
 * Prints the annealing conditions and the single and multiple state vectors as fixed-width tables.
 * The functions only read their arguments and write to the caller's stream, so they can be called
 * before or after a run. Both state listings start with the shared Title and build each row in one
 * reused string from right-aligned number fields. Column headings are literal text, so a changed
 * field width needs a matching change there.
 */
#include "annealing/simann_listings.hpp"

#include <algorithm>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_Simulated_Annealing {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_I_Wide;
using LTCX_Format::Fmt_F_Wide;
using LTCX_Format::Put_F;
using LTCX_Format::Put_I;
using LTCX_Text::Trimmed;

namespace {

// The first w characters of a name shown from its first non-blank one.
std::string Left_Name(std::string_view name, std::size_t w) {
    // Leading blanks go first, so that they do not use up the width: with w = 8, "  Scale_factor"
    // shows as "Scale_fa".
    return LTCX_Text::Fixed_Text(LTCX_Text::Stripped(name), w);
}

// Only the caller's text is trimmed; head keeps its trailing blank, which separates it from the
// text.
void Title(std::ostream& ipr, std::string_view rule, std::string_view head, std::string_view text) {
    ipr << '\n' << rule << '\n' << head << Trimmed(text) << '\n' << rule << "\n\n";
}

}  // namespace

void Write_SimAnn_Conditions(std::ostream& ipr, const SimAnn_Conditions_Type& c) {
    ipr << "\n     ====================================\n"
        << "     =  SIMULATED ANNEALING CONDITIONS  =\n"
        << "     ====================================\n\n";
    ipr << " =>               Cost Function name: " << Trimmed(c.cost_function_name) << '\n';
    ipr << " =>              Initial Temperature: " << Fmt_F(c.t_ini, 8, 3) << '\n';
    ipr << " =>                 Annealing Factor: " << Fmt_F(c.anneal, 8, 3) << '\n';
    ipr << " =>   Maximum number of Temperatures: " << Fmt_I_Wide(c.num_temps, 4) << '\n';
    // 0 and 1 differ only in where the steps start, so they share a label.
    ipr << (c.nalgor == 0 || c.nalgor == 1 ? " => Corana's variable step algorithm  "
                                           : " => Const. step conventional algorithm ")
        << '\n';
    ipr << " =>  Number of Montecarlo cycles/Temp: " << Fmt_I_Wide(c.nm_cycl, 4) << '\n';
    ipr << " =>   Number of thermalization cycles: " << Fmt_I_Wide(c.num_therm, 4) << '\n';
    // The threshold is listed only for two or more configurations, although Simanneal_Gen also
    // compares its mean cost with it.
    if (c.num_conf >= 2) {
        ipr << " => Number of paralell configurations: " << Fmt_I(c.num_conf, 8) << '\n';
        ipr << " =>   Cost threshold for good configs: " << Fmt_F_Wide(c.threshold, 8, 3) << '\n';
    } else {
        ipr << " => Conventional SAnn single configuration " << '\n';
    }
    if (c.seed != 0)
        ipr << " =>     Initial Seed selected by user: " << Fmt_I_Wide(c.seed, 8) << '\n';
    else
        ipr << " => Random Seed selected from system clock " << '\n';
    ipr << (c.initconfig != 0 ? " =>    Initial configuration as given  " : " =>    Initial random configuration ")
        << '\n';
}

void Write_SimAnn_State(std::ostream& ipr, const State_Vector_Type& vs, std::string_view text) {
    const std::string_view rule = "     =================================================";
    Title(ipr, rule, "     => SIMULATED ANNEALING STATE VECTOR: ", text);
    ipr << "   Num    Name       Value     Low_lim    High_Lim    BCond      Step    Code   BestConf\n";
    // Caps the rows at the array limit even if npar is larger; with npar zero or below only the
    // headings appear.
    const int n = std::min(vs.npar, Max_SimAnn_Par);
    std::string line;
    for (int i = 0; i < n; ++i) {  // (i6,3x,a8,3f12.5,2(i7,f12.5))
        line.clear();
        Put_I(line, i + 1, 6);
        line += "   " + Left_Name(vs.name[i], 8);
        for (float v : {vs.value[i], vs.low_lim[i], vs.high_lim[i]}) Put_F(line, v, 12, 5);
        Put_I(line, vs.bcond[i], 7);
        Put_F(line, vs.step[i], 12, 5);
        Put_I(line, vs.code[i], 7);
        Put_F(line, vs.best_conf[i], 12, 5);
        ipr << line << '\n';
    }
}

void Write_SimAnn_MState(std::ostream& ipr, const MultiState_Vector_Type& vm, std::string_view text,
                         bool with_costs) {
    const std::string_view rule = "     =========================================================";
    Title(ipr, rule, "     => SIMULATED ANNEALING MULTI-STATE VECTOR: ", text);
    // Limits the configuration count before it is used as an index below. With 0 the rows end
    // after the best configuration.
    const int k = std::clamp(vm.nconf, 0, Max_SimAnn_Conf);
    std::string line = "   Num           Name     Low_lim    High_Lim  BCond Code    BestConf";
    // Each heading is 22 characters plus a two-digit number, 24 in all, which spans the two
    // 12-wide columns of value and step. The fixed part takes 69, so two configurations make rows
    // of 117.
    for (int j = 1; j <= k; ++j) line += "      Value&Step Conf#" + Fmt_I(j, 2);
    ipr << line << '\n';
    const int n = std::min(vm.npar, Max_SimAnn_Par);
    for (int i = 0; i < n; ++i) {  // (i6,3x,a12,2f12.5,2i6,(2k+1)f12.5)
        line.clear();
        Put_I(line, i + 1, 6);
        line += "   " + Left_Name(vm.name[i], 12);
        Put_F(line, vm.low_lim[i], 12, 5);
        Put_F(line, vm.high_lim[i], 12, 5);
        Put_I(line, vm.bcond[i], 6);
        Put_I(line, vm.code[i], 6);
        Put_F(line, vm.best_conf[i], 12, 5);
        // Value and Step count configurations from 1, whereas the cost array further down counts
        // from 0, hence its j - 1.
        for (int j = 1; j <= k; ++j) {
            Put_F(line, vm.Value(j)[i], 12, 5);
            Put_F(line, vm.Step(j)[i], 12, 5);
        }
        ipr << line << '\n';
    }
    if (!with_costs) return;
    ipr << "\n  ==> Cost Function values of the different configurations\n\n";
    line.clear();
    for (int j = 1; j <= k; ++j) {
        line += "      Cost#" + Fmt_I(j, 2) + ":";
        line += Fmt_F_Wide(vm.cost[j - 1], 10, 4);
    }
    ipr << line << '\n';
}

}  // namespace LTCX_Simulated_Annealing
