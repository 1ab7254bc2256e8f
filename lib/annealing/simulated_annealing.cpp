/*
 * Prepares what an annealing run works on: the conditions, the state vectors and the random
 * generator. Conditions are read from the lines of an input block, vectors are filled from the
 * caller's arrays, and the two are checked together, with out-of-range settings replaced by usable
 * ones. Refusals are reported through the shared ERR_SimAnn and ERR_SimAnn_Mess, so a caller tests
 * the flag after the call. The checks belong directly before a run, since they also write
 * corrected values back into the conditions and the vector.
 */
#include "annealing/simulated_annealing.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "annealing/simann_keywords.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"

namespace LTCX_Simulated_Annealing {

using LTCX_Error::Set_Error;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// For a line that is absent or does not read as numbers. Values that read but lie out of range are
// refused with the message of the keyword's row instead.
constexpr std::string_view Temparm_Error =
    " => Unable to set Simulated Annealing conditions (Error in line: TemParM T_ini anneal num_temps "
    "num_therm)";
// What a start temperature <= 0 and a factor <= 0.001 stand for.
constexpr float Default_T_Ini = 5.0f, Default_Anneal = 0.9f;
constexpr std::string_view Algor_Error =
    " => Unable to set Simulated Annealing conditions (Error in line: Algor_T  nalgor  num_conf  nm_cycl   "
    "num_therm)";

// A cost threshold is listed in 8 columns with 2 decimals; none beyond is a cost.
constexpr float Max_Threshold = 1.0e5f;
// The keywords of the block, their refusals their rows' messages.
const LTCX_Keyword_Table::Keyword_Row &Header = SimAnn_Keyword("SIM_ANN"),
                                      &Temparm = SimAnn_Keyword("TEMPARM"),
                                      &Algor = SimAnn_Keyword("ALGOR_T"),
                                      &Seedval = SimAnn_Keyword("SEEDVAL"),
                                      &Thresho = SimAnn_Keyword("THRESHO"),
                                      &Initcon = SimAnn_Keyword("INITCON"),
                                      &Costnam = SimAnn_Keyword("COSTNAM");

// Columns from..to (from 1) of a line, as far as it reaches.
std::string_view Columns(std::string_view line, std::size_t from, std::size_t to) {
    // substr throws when it starts beyond the end, so a short line gives an empty view: from = 8
    // on a line of 3 characters. The lengths are unsigned, so to must not be less than from - 1.
    if (line.size() < from) return {};
    return line.substr(from - 1, std::min(line.size(), to) - (from - 1));
}

// List-directed items: separated by blanks or commas.
class Items {
public:
    explicit Items(std::string_view text) : text_(text) {}
    // Returns the next item, or an empty view at the end of the text. A run of blanks and commas
    // is one separator, so \"5.0,, 0.9\" gives 5.0 and 0.9 with no empty item between.
    std::string_view Next() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ',')) ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != ',') ++pos_;
        return text_.substr(start, pos_ - start);
    }
    // False both when no item is left and when the item is not an integer; in either case the
    // position has already moved on, so an item is not read twice.
    bool Read(int& v) {
        const std::string_view item = Next();
        if (item.empty()) return false;
        return LTCX_Number_Words::Read_Integer(item, v);
    }
    bool Read(float& v) {
        const std::string_view item = Next();
        if (item.empty()) return false;
        // A double-precision exponent reads as any other.
        return LTCX_Number_Words::Read_Real(item, v);
    }

private:
    // Only a view is held: the line it was cut from has to outlive the reader.
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Whether a value is written before the end of the line or its comment.
bool Written_Value(Items items) {
    // items is passed by value, so looking ahead here does not move the caller's position and the
    // value can still be read afterwards.
    const std::string_view word = items.Next();
    return !word.empty() && word[0] != '!';
}

std::string Where(const LTCX_Structure_Files::File_Lines_Type& lines, int line_number) {
    std::string w = " (" + (lines.name.empty() ? std::string("input") : lines.name);
    if (line_number > 0) w += ", line " + std::to_string(line_number);
    return w + ")";
}

// nconf: the configurations of a multi-state vector, 0 for a single one.
template <class Vector>
bool Check_Vector(SimAnn_Conditions_Type& cond, Vector& v, int nconf) {
    // The refusals stand before the first assignment, so conditions and vector are unchanged when
    // one of them applies.
    if (v.npar < 1)
        return Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                         " Zero parameters for the vector state: PROVIDE a number > 0 for variable: NPAR");
    if (v.npar > Max_SimAnn_Par)
        return Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                         " Too many parameters for the vector state: PROVIDE a number < 1025 for variable: NPAR");
    if (cond.nm_cycl < 2)
        return Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                         " Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 for variable: "
                         "NM_CYCL");
    // No counted cycle would be left for the statistics of a temperature.
    if (cond.num_therm >= cond.nm_cycl)
        return Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                         " Too many thermalization cycles per Temp : PROVIDE a number < NM_CYCL for variable: "
                         "NUM_THERM");
    // The work tables hold 30 configurations.
    if (nconf != 0 && (nconf < 1 || nconf > Max_SimAnn_Conf))
        return Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                         " Wrong number of configurations for the multi-state vector: PROVIDE a number from 1 to 30 "
                         "for variable: NCONF");
    // Reached only when no test has refused; the corrections from here on adjust values without
    // reporting an error.
    Init_Err_SimAnn();
    cond.num_temps = std::max(cond.num_temps, 1);
    // A negative count passes the test against nm_cycl above and becomes 0 here, which makes every
    // cycle a counted one.
    cond.num_therm = std::max(cond.num_therm, 0);
    cond.initconfig = std::max(cond.initconfig, 0);
    cond.nalgor = std::max(cond.nalgor, 0);
    if (cond.anneal <= 0.001f) cond.anneal = Default_Anneal;
    if (cond.t_ini <= 0.0f) cond.t_ini = Default_T_Ini;
    if (cond.accept <= 0.0f) cond.accept = 0.01f;
    if (Trimmed(cond.cost_function_name).empty()) cond.cost_function_name = "Unnamed Cost_function";
    for (int i = 1; i <= v.npar; ++i) {
        std::string& name = v.name[i - 1];
        // A blank name is replaced by one made from the parameter's number: the seventh becomes
        // Par_7, padded to the usual name length.
        if (Trimmed(name).empty()) name = Fixed_Text("Par_" + std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_I(i, 3))),
                                                     SimAnn_Name_Length);
        // Coinciding limits leave no room to move, so the parameter is fixed: the
        // multi-configuration engine skips code 0 and spends no cost evaluation on it.
        if (std::abs(v.low_lim[i - 1] - v.high_lim[i - 1]) < 1e-12f) v.code[i - 1] = 0;
    }
    return true;
}

// Name cut or padded to 15 characters, then right-adjusted.
std::string Right_Adjusted_Name(std::string_view given) {
    // Cutting comes first, so t is never longer than the field and the unsigned subtraction below
    // cannot wrap. \"Scale\" becomes ten blanks followed by the name.
    const std::string fixed = Fixed_Text(given, SimAnn_Name_Length);
    const std::string_view t = Trimmed(fixed);
    return std::string(SimAnn_Name_Length - t.size(), ' ') + std::string(t);
}

// Shared guard of the two setters, run before they touch their vector. An empty codes is allowed
// and means that every parameter gets code 1; a codes that is given but too short is refused.
bool Check_Setter_Input(int npar, std::span<const int> bcond, std::span<const std::array<float, 3>> lim,
                        std::span<const std::string> names, std::span<const float> values,
                        std::span<const int> codes) {
    if (npar > Max_SimAnn_Par)
        return Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                         " => Too many parameters! Simulated Anneling module limited to " +
                             LTCX_Format::Fmt_I(Max_SimAnn_Par, 4) + " parameters");
    // A negative npar cast directly would become a huge size; it is taken as 0 here and refused by
    // its own test in the next condition.
    const std::size_t n = std::size_t(std::max(npar, 0));
    if (npar < 0 || bcond.size() < n || lim.size() < n || names.size() < n || values.size() < n ||
        (!codes.empty() && codes.size() < n))
        return Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                         " => Simulated Annealing State Vector: fewer values given than the " +
                             std::to_string(npar) + " parameters");
    return true;
}

}  // namespace

// ---- the generator and the context ----------------------------------------------

void SimAnn_Random::Seed(std::span<const int> values) {
    // splitmix64 over the values: every value changes the whole state.
    std::uint64_t z = 0x9E3779B97F4A7C15ull;
    // Each call advances z by an amount that depends on v and returns a scrambled copy. Since z
    // carries over, the result depends on the values before it and on their order.
    auto mix = [&z](std::uint64_t v) {
        z += 0x9E3779B97F4A7C15ull ^ v;
        std::uint64_t t = z;
        t = (t ^ (t >> 30)) * 0xBF58476D1CE4E5B9ull;
        t = (t ^ (t >> 27)) * 0x94D049BB133111EBull;
        return t ^ (t >> 31);
    };
    // Starting with the count gives a list and the same list with a further 0 different
    // beginnings.
    std::uint64_t a = mix(values.size());
    // The cast through 32 bits stops the sign from spreading into the upper half: -1 enters as
    // 0xFFFFFFFF. The previous result is mixed in, which chains the values.
    for (int v : values) a = mix(std::uint64_t(std::uint32_t(v)) ^ a);
    const std::uint64_t b = mix(a);
    s_ = {std::uint32_t(a), std::uint32_t(a >> 32), std::uint32_t(b), std::uint32_t(b >> 32)};
    if (s_[0] == 0 && s_[1] == 0 && s_[2] == 0 && s_[3] == 0) s_[0] = 1;  // the one state that never moves
}

// Sizes the tables for the largest run, 1024 parameters by 30 configurations or 30720 entries
// each, so the engines index them without resizing. The cost is paid at construction, whatever the
// size of the actual run.
SimAnn_Context::SimAnn_Context()
    : current_conf(std::size_t(Max_SimAnn_Par) * Max_SimAnn_Conf),
      mean_conf(std::size_t(Max_SimAnn_Par) * Max_SimAnn_Conf),
      sigma_conf(std::size_t(Max_SimAnn_Par) * Max_SimAnn_Conf),
      par_accepted(std::size_t(Max_SimAnn_Par) * Max_SimAnn_Conf),
      x(Max_SimAnn_Par),
      sum1(Max_SimAnn_Par),
      sum2(Max_SimAnn_Par),
      accepted(Max_SimAnn_Par),
      directions(std::size_t(100) * Max_SimAnn_Par),
      trial(Max_SimAnn_Par),
      mean(Max_SimAnn_Par),
      sigma(Max_SimAnn_Par) {}

// Only the first value decides: an empty list or a leading 0 takes the seed from the clock, so
// such runs differ from one another. Any other list gives a repeatable sequence.
void Set_SimAnn_Seed(SimAnn_Context& ctx, std::span<const int> seed_values) {
    if (seed_values.empty() || seed_values[0] == 0) {
        const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        // The tick count is split into its lower and upper 32 bits, so both halves enter the seed.
        const int from_clock[2] = {int(std::uint32_t(ticks)), int(std::uint32_t(std::uint64_t(ticks) >> 32))};
        ctx.random.Seed(from_clock);
    } else {
        ctx.random.Seed(seed_values);
    }
}

// ---- the SIM_ANN block ------------------------------------------------------------

void Set_SimAnn_Conditions(const LTCX_Structure_Files::File_Lines_Type& lines, SimAnn_Conditions_Type& cond) {
    // Starts from the defaults, so nothing of an earlier block survives. After a refusal cond
    // holds the defaults plus whatever the lines before the refused one had set.
    cond = SimAnn_Conditions_Type{};
    // The smaller of the stated and the stored number of lines, which keeps the index i - 1 inside
    // the table.
    const int n = std::min<int>(lines.nlines, int(lines.line.size()));
    int header = 0;
    for (int i = 1; i <= n; ++i)
        if (LTCX_Keyword_Table::Is_Line_Of(Header, lines.line[i - 1])) {
            header = i;
            break;
        }
    if (header == 0) {
        Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                  std::string(Header.message) + std::string(Trimmed(lines.name)));
        return;
    }
    // The two lines the block must have; the remaining keywords are optional and leave their
    // defaults when absent.
    bool temparm = false, algor = false;
    int bad_line = 0;
    bool bad_temparm = false;
    // The keywords may come in any order after the header, and a repeated one overrides the
    // earlier. An unreadable TEMPARM or ALGOR_T line ends the loop through bad_line.
    for (int i = header + 1; i <= n && bad_line == 0; ++i) {
        const std::string& raw = lines.line[i - 1];
        // Upper case serves the values and words compared below; the cost name is taken from raw,
        // so it keeps its case.
        const std::string line = LTCX_String_Utilities::U_Case(Columns(raw, 1, 80));
        const LTCX_Keyword_Table::Keyword_Row* const key =
            LTCX_Keyword_Table::Row_Of(SimAnn_Keywords, Columns(raw, 1, 80));
        if (key == &Costnam) {
            const std::string_view first80 = Columns(raw, 1, 80);
            // bang counts from 0 and Columns from 1, so passing bang as the last column stops just
            // before the mark. Without a mark the name may run past column 80, and in both cases
            // it is cut to 60 characters.
            const std::size_t bang = first80.find('!');
            std::string_view name = bang == std::string_view::npos ? Trimmed(Columns(raw, 8, raw.size()))
                                                                    : Columns(raw, 8, bang);
            name = LTCX_Text::Stripped(name);
            cond.cost_function_name = std::string(Trimmed(Fixed_Text(name, 60)));
        } else if (key == &Thresho) {
            // THRESHO c or THRESHOLD c: the value is the word after the keyword.
            const std::string_view text = Columns(line, 1, 80);
            // Searching for the blank serves both spellings; reading from column 8, as for the
            // other keywords, would give \"LD\" for THRESHOLD.
            const std::size_t blank = text.find(' ');
            Items items(blank == std::string_view::npos ? std::string_view{} : text.substr(blank));
            if (!Written_Value(items)) {
                // The keyword alone, or followed only by a comment, selects this threshold.
                cond.threshold = 25.0f;
            } else if (!items.Read(cond.threshold) || !(std::fabs(cond.threshold) < Max_Threshold)) {
                // Reached for an unreadable value or one of 100000 or more in size. The negated
                // comparison also refuses a NaN, which would pass a plain >= test.
                Set_Error(ERR_SimAnn, ERR_SimAnn_Mess, std::string(Thresho.message) + Where(lines, i));
                return;
            }
        } else if (key == &Temparm) {
            Items items(Columns(line, 8, 80));
            // Read into locals, so a line that fails halfway changes none of the conditions.
            float t_ini = 0, anneal = 0;
            int num_temps = 0;
            if (items.Read(t_ini) && items.Read(anneal) && items.Read(num_temps)) {
                // The temperature is listed in 8 columns with 3 decimals and
                // its square divides the heat capacity: a start whose square
                // is below single precision, or a factor that heats, gives
                // no listing but asterisks and infinities.
                if ((t_ini > 0.0f && !(double(t_ini) * t_ini >= std::numeric_limits<float>::min())) ||
                    t_ini > 9999.999f || anneal > 1.0f) {
                    // The square is formed in double, because in single precision it would already
                    // have lost the value being tested: 1e-20 gives 1e-40 and is refused, 1e-18
                    // gives 1e-36 and passes. A start of 0 or less is no error and takes the
                    // default.
                    Set_Error(ERR_SimAnn, ERR_SimAnn_Mess, std::string(Temparm.message) + Where(lines, i));
                    return;
                }
                // The defaults taken where they are read, so that the
                // conditions listed are those the run uses.
                cond.t_ini = t_ini > 0.0f ? t_ini : Default_T_Ini;
                cond.anneal = anneal > 0.001f ? anneal : Default_Anneal;
                // Not tested here; Check_Vector raises a count below 1 to 1 before a run.
                cond.num_temps = num_temps;
                temparm = true;
            } else {
                bad_line = i, bad_temparm = true;
            }
        } else if (key == &Algor) {
            Items items(Columns(line, 8, 80));
            int nalgor = 0, num_conf = 0, nm_cycl = 0, num_therm = 0;
            float accept = 0;
            if (items.Read(nalgor) && items.Read(num_conf) && items.Read(nm_cycl) && items.Read(num_therm) &&
                items.Read(accept)) {
                // The engines refuse these later, where the file is no
                // longer known: refused here, at the line that holds them.
                if (num_conf < 1 || num_conf > Max_SimAnn_Conf || nm_cycl < 2 || num_therm >= nm_cycl) {
                    // These limits repeat those of Check_Vector and have to change together with
                    // them. With nm_cycl 20, a num_therm of 20 is refused and 19 leaves one
                    // counted cycle.
                    Set_Error(ERR_SimAnn, ERR_SimAnn_Mess, std::string(Algor.message) + Where(lines, i));
                    return;
                }
                cond.nalgor = nalgor, cond.num_conf = num_conf, cond.nm_cycl = nm_cycl;
                cond.num_therm = num_therm, cond.accept = accept;
                algor = true;
            } else {
                bad_line = i, bad_temparm = false;
            }
        } else if (key == &Seedval) {
            // A seed that does not read would be the clock's: another run
            // than the one the file asks for.
            Items items(Columns(line, 8, 80));
            if (!Written_Value(items)) {
                // Without a value the seed is 0, for which Set_SimAnn_Seed takes the clock.
                cond.seed = 0;
            } else if (!items.Read(cond.seed)) {
                Set_Error(ERR_SimAnn, ERR_SimAnn_Mess, std::string(Seedval.message) + Where(lines, i));
                return;
            }
        } else if (key == &Initcon) {
            const std::string_view value = LTCX_Text::Stripped(Columns(line, 8, 80));
            // Only a word beginning with RAN, in either case, leaves the field as it is; any other
            // text, even none, selects the start from the given configuration.
            if (value.substr(0, 3) != "RAN") cond.initconfig = 1;
        }
    }
    // Success needs both lines. The error state is not touched on this path, so a flag raised
    // before the call is still raised after it.
    if (temparm && algor) return;
    // An unreadable line names itself; at the end of the file the missing line is named.
    const bool temparm_text = bad_line != 0 ? bad_temparm : !temparm;
    // If both lines are missing, TEMPARM is the one named; bad_line is then 0 and the message
    // carries the input's name without a line number.
    Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
              std::string(temparm_text ? Temparm_Error : Algor_Error) + Where(lines, bad_line));
}

// ---- the state vectors --------------------------------------------------------------

void Set_SimAnn_StateV(int npar, std::span<const int> bcond, std::span<const std::array<float, 3>> lim,
                       std::span<const std::string> names, std::span<const float> values, State_Vector_Type& vs,
                       std::span<const int> codes) {
    // On refused input vs is left as it was; past this point it is reset, so no parameter of an
    // earlier, longer vector remains.
    if (!Check_Setter_Input(npar, bcond, lim, names, values, codes)) return;
    vs = State_Vector_Type{};
    vs.npar = npar;
    for (int i = 0; i < npar; ++i) {
        vs.code[i] = codes.empty() ? 1 : codes[i];
        vs.bcond[i] = bcond[i];
        vs.value[i] = values[i];
        // Each row of lim holds low limit, high limit and step, in that order.
        vs.low_lim[i] = lim[i][0];
        vs.high_lim[i] = lim[i][1];
        vs.step[i] = lim[i][2];
        vs.best_conf[i] = values[i];
        vs.name[i] = Right_Adjusted_Name(names[i]);
    }
}

void SET_SIMANN_MSTATEV(int npar, int nconf, std::span<const int> bcond, std::span<const std::array<float, 3>> lim,
                        std::span<const std::string> names, std::span<const float> values,
                        MultiState_Vector_Type& vm, std::span<const int> codes) {
    // Both tests come before the reset below, so a refusal leaves vm unchanged.
    if (!Check_Setter_Input(npar, bcond, lim, names, values, codes)) return;
    // The tables hold 30 configurations.
    if (nconf < 1 || nconf > Max_SimAnn_Conf)
        return void(Set_Error(ERR_SimAnn, ERR_SimAnn_Mess,
                              " => Wrong number of configurations! Simulated Anneling module limited to 1 - " +
                                  LTCX_Format::Fmt_I(Max_SimAnn_Conf, 2) + " configurations"));
    vm = MultiState_Vector_Type{};
    vm.npar = npar;
    vm.nconf = nconf;
    for (int i = 0; i < npar; ++i) {
        vm.code[i] = codes.empty() ? 1 : codes[i];
        vm.bcond[i] = bcond[i];
        vm.low_lim[i] = lim[i][0];
        vm.high_lim[i] = lim[i][1];
        // The given values also become the best configuration, from which the engine starts its
        // chains when initconfig is 1.
        vm.best_conf[i] = values[i];
        vm.name[i] = Right_Adjusted_Name(names[i]);
        // Every configuration receives the same values and steps; they part only when the engine
        // draws random starts or moves the chains.
        for (int j = 1; j <= nconf; ++j) {
            vm.Value(j)[i] = values[i];
            vm.Step(j)[i] = lim[i][2];
        }
    }
}

// The 0 tells Check_Vector that there is no configuration count to test. The result is dropped
// here, so callers look at ERR_SimAnn.
void Check_SimAnn_State(SimAnn_Conditions_Type& cond, State_Vector_Type& vs) { Check_Vector(cond, vs, 0); }

void Check_SimAnn_MState(SimAnn_Conditions_Type& cond, MultiState_Vector_Type& vm) {
    // 0 would read as a single vector: any count outside 1..30 is refused.
    Check_Vector(cond, vm, vm.nconf >= 1 ? vm.nconf : -1);
}

void Apply_Bounds(int n, std::span<float> v, std::span<const float> low, std::span<const float> high,
                  std::span<const int> bcond) {
    // The count is cut to the shortest span, and a negative n becomes 0, so no element outside the
    // spans is touched.
    n = int(std::min({std::size_t(std::max(n, 0)), v.size(), low.size(), high.size(), bcond.size()}));
    for (int i = 0; i < n; ++i) {
        if (bcond[i] == 0) {
            v[i] = std::min(std::max(v[i], low[i]), high[i]);
        } else {
            // A periodic parameter is shifted by one range: with limits 0 and 360, 370 becomes 10
            // and -20 becomes 340. There is one shift and no loop, so a value has to lie within
            // one range of the limits to end up between them.
            const float range = high[i] - low[i];
            if (v[i] < low[i]) v[i] += range;
            if (v[i] > high[i]) v[i] -= range;
        }
    }
}

}  // namespace LTCX_Simulated_Annealing
