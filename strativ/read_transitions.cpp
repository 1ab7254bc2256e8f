// The TRANSITIONS section: probabilities, stacking vectors and uncertainty
// factors per pair of layer types, line by line (LT, FW) or as tables; and
// the number reader that takes fractions such as 1/3.
#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_numbers.hpp"
#include "strativ/list_input.hpp"
#include "strativ/section_lines.hpp"

namespace Strativ {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

// Reads a plain number or a fraction, split at the first slash: "1/3" gives num = 1, den = 3 and
// the value 0.3333333. On failure it returns false with the reason in message and leaves value as
// it was; on success message is not touched.
bool READ_NUMBER(std::string_view word, float& value, std::string& message) {
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    const std::size_t slash = word.find('/');
    if (slash == std::string_view::npos) {
        // Reading into a local keeps the caller's value unchanged when the word is refused.
        float v = 0;
        List_Input in(word);
        // A word that is only a slash or empty is no number either.
        if (word.empty() || !in.Get_Written(v)) {
            message = " Error reading a real number! ";
            return false;
        }
        value = v;
        return true;
    }
    float num = 0, den = 0;
    const std::string_view top = word.substr(0, slash), bottom = word.substr(slash + 1);
    if (!List_Input(top).Get_Written(num)) {
        message = " Error reading the numerator of a fraction! -> " + std::string(top);
        return false;
    }
    if (!List_Input(bottom).Get_Written(den)) {
        message = " Error reading the denominator of a fraction! -> " + std::string(bottom);
        return false;
    }
    // Tested before the division, which in floating point would not stop but give an infinity or
    // NaN that then enters the tables.
    if (den == 0.0f) {
        message = " Error: zero denominator of a fraction! -> " + std::string(word);
        return false;
    }
    value = num / den;
    return true;
}

namespace {

// A kind is the slot shared by trans_par_value and trans_par_code, and it differs from the
// position in the list below: A has kind 1 at position 0, ALPHA kind 0 at position 3.
// READ_TRANSITIONS uses both numbers.
struct Table_Kind {
    std::string_view word;
    int kind;  // index into trans_par_value: alpha 0, tx 1 ... FW_23 9
};
// TABLE words in the order of their kinds 1 to 10.
constexpr std::array<Table_Kind, 10> Table_Kinds = {{{"A", 1},
                                                     {"B", 2},
                                                     {"C", 3},
                                                     {"ALPHA", 0},
                                                     {"FW11", 4},
                                                     {"FW22", 5},
                                                     {"FW33", 6},
                                                     {"FW12", 7},
                                                     {"FW13", 8},
                                                     {"FW23", 9}}};

// Gives a reference into the input record, so the TABLE branch can read a number straight into
// place. Layers i and j count from 0, and kinds 1 to 3 become vector components 0 to 2. The
// default case stands for kind 9, so the caller must pass a kind from 0 to 9.
float& Transition_Field(STACK_INPUT& in, int i, int j, int kind) {
    switch (kind) {
        case 0:
            return in.alpha_ij[std::size_t(i)][std::size_t(j)];
        case 1:
        case 2:
        case 3:
            return in.R_ij[std::size_t(i)][std::size_t(j)][std::size_t(kind - 1)];
        case 4:
            return in.FW_11[std::size_t(i)][std::size_t(j)];
        case 5:
            return in.FW_22[std::size_t(i)][std::size_t(j)];
        case 6:
            return in.FW_33[std::size_t(i)][std::size_t(j)];
        case 7:
            return in.FW_12[std::size_t(i)][std::size_t(j)];
        case 8:
            // The 1-3 factor is stored under the name FW_31, though its TABLE word is FW13;
            // TRANSFER_INPUT_TO_MODEL copies it to C13.
            return in.FW_31[std::size_t(i)][std::size_t(j)];
        default:
            return in.FW_23[std::size_t(i)][std::size_t(j)];
    }
}

// What is wrong with the transition from layer i to j (from 0), if anything:
// a probability outside [0, 1], a stacking vector beyond what the
// integration along l can follow, an uncertainty factor that is no number.
const char* Transition_Fault(const STACK_INPUT& in, int i, int j) {
    const std::size_t I = std::size_t(i), J = std::size_t(j);
    if (!Detail::Within(in.alpha_ij[I][J], 0.0, 1.0)) return "ERROR: transition probabilities must lie between 0 and 1";
    for (float v : in.R_ij[I][J])
        if (!Detail::Within(v, -Max_Fraction, Max_Fraction))
            return "ERROR: stacking vector components must lie within -10 and 10 cell fractions";
    // Variances of the stacking vector (and their covariances): beyond 1000
    // every rod but (0, 0) is damped to nothing, a negative variance grows
    // the damping factor without bound.
    for (float v : {in.FW_11[I][J], in.FW_22[I][J], in.FW_33[I][J]})
        if (!Detail::Within(v, 0.0, Max_Uncertainty))
            return "ERROR: the uncertainty factors C11, C22 and C33 must lie between 0 and 1000, C12, C13 and C23 "
                   "within -1000 and 1000";
    // Covariances may be negative, so their range is symmetric, unlike that of the three variances
    // above.
    for (float v : {in.FW_12[I][J], in.FW_31[I][J], in.FW_23[I][J]})
        if (!Detail::Within(v, -Max_Uncertainty, Max_Uncertainty))
            return "ERROR: the uncertainty factors C11, C22 and C33 must lie between 0 and 1000, C12, C13 and C23 "
                   "within -1000 and 1000";
    return nullptr;
}

}  // namespace

// The input record and trans_par_value are filled side by side, and the slots must agree: 0
// probability, 1 to 3 stacking vector, 4 to 9 uncertainty factors. LT and FW lines work on a
// current transition (i, j), while a TABLE fills one kind for all pairs of layers. Once the
// section is read, the probabilities out of each layer must sum to 1.
bool READ_TRANSITIONS(Strativ_Job& job) {
    STACK_INPUT& in = job.input;
    auto& tv = job.tables.trans_par_value;
    auto& tc = job.tables.trans_par_code;
    const int n = job.model.n_layers;  // LAYER lines read
    // Both count from 1, and j = 0 means that no LT line has been taken yet.
    int i = 1, j = 0;
    // The last line that gave a probability out of each layer, for the sum's message.
    Layer_Table<int> alpha_line{};
    std::array<std::string, 30> words;
    Detail::Section_Reader r(job, S_Transitions);
    Detail::Keyword_Line kl;
    while (r.Next_Keyword(kl)) {
        if (kl.keyword == "LT") {
            // LT lines carry no layer numbers; their order gives them, with the target layer
            // running fastest. For two layers they mean 1-1, 1-2, 2-1 and 2-2, and a fifth line
            // moves i to 3 and is refused.
            if (j == n) ++i, j = 0;
            ++j;
            if (i > n)
                return r.Fail("ERROR: more LT lines than the " + std::to_string(n * n) + " transitions of " +
                              std::to_string(n) + " layer types");
            const std::size_t fi = std::size_t(i - 1), tj = std::size_t(j - 1);
            int nw = 0;
            // The array is shared by all lines of the section. Without clearing, a short line
            // could pick up words of an earlier one; an empty word is refused by READ_NUMBER
            // instead.
            for (auto& w : words) w.clear();
            LTCX_String_Utilities::GetWord(kl.args, words, nw);
            std::string message;
            // The probability is the first word, so the vector components are words 1 to 3, which
            // are also their slots in the table. "0.5 1/3 2/3 1" means probability 0.5 and the
            // vector (1/3, 2/3, 1).
            for (int q = 0; q < 3; ++q) {
                if (!READ_NUMBER(words[std::size_t(q + 1)], in.R_ij[fi][tj][std::size_t(q)], message)) {
                    job.Console() << " => ERROR reading transition vectors coordinates" << r.Where() << '\n';
                    job.Console() << message << '\n';
                    return false;
                }
                tv[fi][tj][std::size_t(q + 1)] = in.R_ij[fi][tj][std::size_t(q)];
            }
            if (!READ_NUMBER(words[0], in.alpha_ij[fi][tj], message)) {
                job.Console() << " => ERROR reading layer probabilities" << r.Where() << '\n';
                job.Console() << message << '\n';
                return false;
            }
            tv[fi][tj][0] = in.alpha_ij[fi][tj];
            alpha_line[fi] = r.Line();
            if (const char* why = Transition_Fault(in, int(fi), int(tj))) return r.Fail(why);
            // The code line is taken whatever it holds; codes it leaves out
            // keep their values, but a word that is no code is refused: it
            // would leave a value fixed that the line means to refine.
            std::string raw;
            // If the section ends directly after the LT line, there is no code line and the codes
            // stay as they are.
            if (r.Next_Raw(raw)) {
                List_Input codes(raw);
                for (int q = 0; q < 4; ++q) {
                    float& code = tc[fi][tj][std::size_t(q)];
                    if (!codes.Get_Written(code)) {
                        // An empty refused word means the line has run out, and a leading '!'
                        // starts a remark; both end the codes without an error.
                        if (codes.Refused_Word().empty() || codes.Refused_Word()[0] == '!') break;
                        return r.Fail("ERROR: " + codes.Refused_Word() + " on the code line of a transition is no "
                                      "refinement code");
                    }
                    if (!r.Code_Fits(code)) return false;
                }
            }
        } else if (kl.keyword == "FW") {
            // j is 0 at the start of the section and again after a TABLE, so in both places an FW
            // line has no transition to belong to.
            if (j < 1) return r.Fail("ERROR: an FW line must follow the LT line of its transition");
            const std::size_t fi = std::size_t(i - 1), tj = std::size_t(j - 1);
            // The order of the pointers is the order of the words on the line and of table slots 4
            // to 9; changing one without the others would attach codes to the wrong factor.
            float* f[6] = {&in.FW_11[fi][tj], &in.FW_22[fi][tj], &in.FW_33[fi][tj],
                           &in.FW_12[fi][tj], &in.FW_31[fi][tj], &in.FW_23[fi][tj]};
            // Factors left out keep their values; one that is written and
            // does not read is refused.
            List_Input list(kl.args);
            for (float* p : f)
                if (!list.Get_Written(*p)) {
                    if (list.Refused_Word().empty() || list.Refused_Word()[0] == '!') break;
                    return r.Fail("ERROR: " + list.Refused_Word() + " on the FW line is no finite number");
                }
            // All six are copied, including those the line left out, so the table agrees with the
            // input record.
            for (int q = 0; q < 6; ++q) tv[fi][tj][std::size_t(4 + q)] = *f[q];
            job.extras.fw_line[fi][tj] = r.Line();
            if (const char* why = Transition_Fault(in, int(fi), int(tj))) return r.Fail(why);
            auto& c = tc[fi][tj];
            if (!r.Code_Line({&c[4], &c[5], &c[6], &c[7], &c[8], &c[9]},
                             "ERROR reading fats waller parameters"))
                return false;
        } else if (kl.keyword == "TABLE") {
            int kind = -1, number = 0;
            // kind selects the field and the parameter slot, while number, the position in the
            // word list, marks the table as given.
            for (std::size_t q = 0; q < Table_Kinds.size(); ++q)
                if (kl.args == Table_Kinds[q].word) kind = Table_Kinds[q].kind, number = int(q);
            if (kind < 0)
                return r.Fail("ERROR: unknown table " + kl.args + " (A, B, C, ALPHA, FW11 ... FW23)");
            job.extras.table_given[std::size_t(number)] = true;
            // The header has no increment because empty lines and lines starting with '!' or '{'
            // go back to the top without using up a row; row advances after a complete one.
            for (int row = 0; row < n;) {
                std::string raw;
                if (!r.Next_Raw(raw))
                    return r.Fail(
                        "ERROR reading table of probabilities. Missing rows before the end of the section.");
                if (raw.empty() || raw[0] == '!' || raw[0] == '{') continue;
                int nw = 0;
                for (auto& w : words) w.clear();
                LTCX_String_Utilities::GetWord(raw, words, nw);
                // Rows are source layers and columns target layers. Each row must fit on one line,
                // since a row is not continued on the next.
                if (nw != n)
                    return r.Fail(
                        "ERROR reading table of probabilities. Number of columns is not equal to n_layers.");
                for (int col = 0; col < n; ++col) {
                    float& field = Transition_Field(in, row, col, kind);
                    std::string message;
                    if (!READ_NUMBER(words[std::size_t(col)], field, message))
                        return r.Fail("ERROR reading the table " + kl.args + ": " + std::string(LTCX_Text::Stripped(message)));
                    tv[std::size_t(row)][std::size_t(col)][std::size_t(kind)] = field;
                    // The check covers all ten values of the pair, not just the one read here, so
                    // a bad value set earlier would also be reported at this row.
                    if (const char* why = Transition_Fault(in, row, col)) return r.Fail(why);
                }
                if (kind == 0) alpha_line[std::size_t(row)] = r.Line();
                if (kind >= 4)
                    for (int col = 0; col < n; ++col) job.extras.fw_line[std::size_t(row)][std::size_t(col)] = r.Line();
                ++row;
            }
            // The LT count starts over: an LT line after a table describes transition 1-1 again,
            // whatever was reached before the table.
            i = 1, j = 0;
        } else {
            return r.Unknown(kl);
        }
    }
    // A bad sum does not end the loop, so a single run lists each layer whose probabilities need
    // correcting.
    bool ok = true;
    for (int from = 0; from < in.n_layers && from < Max_Layers; ++from) {
        // The sum runs over the target layers of one source layer. Three entries of 1/3 pass, but
        // three of 0.333 give 0.999, which is off by 0.001 against the 0.0001 allowed; fractions
        // avoid this.
        float s = 0.0f;
        for (int to = 0; to < in.n_layers && to < Max_Layers; ++to)
            s += in.alpha_ij[std::size_t(from)][std::size_t(to)];
        if (std::fabs(s - 1.0f) > 0.0001f) {
            // A layer whose probabilities were on no line of the section has 0 here; the message
            // then points to the start of the section or, failing that, just names the input file.
            const int line = alpha_line[std::size_t(from)] > 0 ? alpha_line[std::size_t(from)]
                                                                : job.section_pos[S_Transitions];
            job.Console() << " => Stacking probabilities from LAYER " << Fmt_I(from + 1, 3) << " do not sum  1."
                          << (line > 0 ? Input_Where(job, line) : " (" + job.input_file + ")") << '\n';
            job.Console() << " => The sum is " << Fmt_F(s, 10, 5) << '\n';
            ok = false;
        }
    }
    return ok;
}

}  // namespace Strativ
