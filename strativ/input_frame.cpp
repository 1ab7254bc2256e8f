// The input file's frame: the lines in memory, the section headers, the
// title, the section readers in order, then the refinement codes turned
// into numbers and multipliers and the list of refined items.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "math/files.hpp"
#include "math/text_files.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "math/number_text.hpp"
#include "strativ/keywords.hpp"
#include "strativ/section_lines.hpp"

namespace Strativ {

using Detail::Left;
using Detail::Upper;

// A job without a console stream of its own writes its messages to std::cout, so callers never
// have to test the pointer.
std::ostream& Strativ_Job::Console() const { return console ? *console : std::cout; }

// Resets the input part of the job only; the refinement tables and the error state are reset
// separately in READ_INPUT_LINES.
void INIT_STACK_INPUT(Strativ_Job& job) {
    job.input = STACK_INPUT{};
    job.input.max_atoms = Max_Atoms;
}

// Finds the headers in one forward pass. The search for each keyword starts on the line after the
// previous header, so the sections must stand in the order of the keys. If STRUCTURAL is absent,
// LAYER and the rest keep position 0 even when their headers are in the file.
void LOCATE_SECTIONS(Strativ_Job& job) {
    static constexpr std::array<std::string_view, 8> keys = {"TITLE",       "INSTRUMENTAL", "STRUCTURAL",
                                                             "LAYER",       "STACKING",     "TRANSITIONS",
                                                             "CALCULATION", "EXPERIMENTAL"};
    // Zero means "not located", which is why found positions are stored counted from 1.
    job.section_pos.fill(0);
    std::size_t from = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        bool found = false;
        for (std::size_t i = from; i < job.input_lines.size(); ++i) {
            const std::string work = Upper(Left(job.input_lines[i]));
            // Only the start of the line is compared, after Left and Upper, so a header may carry
            // more words: "INSTRUMENTAL  AND  SIZE  BROADENING" matches INSTRUMENTAL.
            if (work.compare(0, keys[k].size(), keys[k]) == 0) {
                job.section_pos[k] = int(i + 1);
                from = i + 1;
                found = true;
                break;
            }
        }
        if (!found) return;  // this section and every later one stay unlocated
    }
}

namespace {

// The loop does not stop at the first text it finds, so with several usable lines the last one
// becomes the title. If there is none, the title stays as INIT_STACK_INPUT left it.
void Take_Title(Strativ_Job& job) {
    const auto [first, last] = Detail::Section_Range(job, S_Title);
    for (int i = first; i < last; ++i) {
        std::string_view text = Left(job.input_lines[std::size_t(i)]);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        // Blank lines and lines starting with '!' or '{' are passed over as comments. The empty
        // test has to come first, because text[0] needs a character.
        if (text.empty() || text[0] == '!' || text[0] == '{') continue;
        job.input.title = std::string(text);
    }
}

// One refinable item: its value, its code (the multiplier once decoded), its
// refinement number and where it sits, for its name.
struct Item {
    // The value is a copy taken when the item is made, while code and number point into
    // job.tables. Writing through them changes the tables, and they dangle if the job goes away.
    float value;
    float* code;
    std::int16_t* number;
    int group;  // 0 global, 1 atom, 2 transition
    // Counted from 1, as they appear in the names: the global's position, or atom and layer, or
    // the layers a transition goes from and to. kind is the parameter's index from 0.
    int a, b, kind;
};

// The visiting order is part of the result: codes below 10 receive their numbers in this order,
// and items sharing a number are listed in it. Counts are cut to the array sizes, so too large a
// count cannot index past a table.
template <class F>
void For_Each_Item(Strativ_Job& job, F&& f) {
    Refinement_Tables& t = job.tables;
    for (int i = 0; i < std::min(t.n_global_par, Max_Global); ++i)
        f(Item{t.global_par_value[i], &t.global_par_code[i], &t.global_par_number[i], 0, i + 1, 0, 0});
    for (int l = 0; l < std::min(job.input.n_fund_layers, Max_Layers); ++l)
        for (int a = 0; a < std::min(job.input.layer_n_atoms[l], Max_Atoms); ++a)
            for (int k = 0; k < 5; ++k)
                f(Item{t.atom_par_value[l][a][k], &t.atom_par_code[l][a][k], &t.atom_par_number[l][a][k], 1,
                       a + 1, l + 1, k});
    // Transitions run over all layers, whereas the atoms above run over the fundamental layers
    // only, since a layer declared equal to another has no atoms of its own.
    const int n = std::min(job.input.n_layers, Max_Layers);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < 10; ++k)
                f(Item{t.trans_par_value[i][j][k], &t.trans_par_code[i][j][k], &t.trans_par_number[i][j][k],
                       2, i + 1, j + 1, k});
}

// Keeps the number part of a name two characters wide: 7 gives "07", and 100 gives "**".
std::string Two_Digits(int n) {
    if (n < 0 || n > 99) return "**";
    return std::string{char('0' + n / 10), char('0' + n % 10)};
}

// Globals 1 to 17 have fixed names; the Chebyshev coefficients follow, then the background scales.
// With n_cheb = 3, global 18 is ChebCoeff_01 and global 21 is Bkg_Scale_01. Atom 2 of layer 1 with
// kind 3 is Biso0201.
std::string Item_Name(const Strativ_Job& job, const Item& it) {
    static constexpr std::array<std::string_view, 17> globals = {
        "Scale_Factor", "zero_shift", "sycos",  "sysin",  "U",      "V",          "W",          "x",
        "Dg",           "Dl",         "cell_a", "cell_b", "cell_c", "cell_gamma", "diameter_a", "diameter_b",
        "num_layers"};
    static constexpr std::array<std::string_view, 5> atoms = {"pos_x", "pos_y", "pos_z", "Biso", "Occ"};
    static constexpr std::array<std::string_view, 10> trans = {"alpha", "tx",    "ty",    "tz",    "FW_11",
                                                               "FW_22", "FW_33", "FW_12", "FW_31", "FW_23"};
    switch (it.group) {
        case 0:
            if (it.a <= 17) return std::string(globals[std::size_t(it.a - 1)]);
            if (it.a <= 17 + job.input.n_cheb) return "ChebCoeff_" + Two_Digits(it.a - 17);
            return "Bkg_Scale_" + Two_Digits(it.a - 17 - job.input.n_cheb);
        case 1:
            return std::string(atoms[std::size_t(it.kind)]) + Two_Digits(it.a) + Two_Digits(it.b);
        default:
            return std::string(trans[std::size_t(it.kind)]) + Two_Digits(it.a) + Two_Digits(it.b);
    }
}

// Returns false so that a caller can record the error and leave in one return statement.
bool Refuse(Strativ_Job& job, std::string text) {
    job.read_error = true;
    job.error_message = std::move(text);
    return false;
}

}  // namespace

// Replaces each code in place by its multiplier and stores its number beside it. The sign belongs
// to the multiplier: 21.00 becomes number 2 with 1.0, and -30.50 becomes number 3 with -0.5. It
// expects codes as written in the file, so it must run once per reading.
bool Number_Refinement_Codes(Strativ_Job& job) {
    Refinement_Tables& t = job.tables;
    std::vector<Item> items;
    For_Each_Item(job, [&](const Item& it) { items.push_back(it); });
    // A. Number and multiplier of every code.
    int max_ref = 0;
    for (Item& it : items) {
        const float c = *it.code;
        const float ac = std::fabs(c);
        // Tested before the conversions to int and int16, so that a huge code is refused instead
        // of overflowing them.
        if (ac / 10.0f >= float(Max_Free + 1))
            return Refuse(job, "ERROR: the refinement code " + std::to_string(c) + " gives a number above " +
                                   std::to_string(Max_Free));
        // Split as written (the code's shortest text, in double), so the
        // multiplier keeps the file's figures.
        const double written = LTCX_String_Utilities::Written_Value(ac);
        // For 21.3 this gives 2 and leaves 1.3. Subtracting 20 from the float nearest to 21.3
        // would leave about 1.299999 instead.
        const int p = int(written / 10.0);
        const float m = std::copysign(float(written - 10.0 * double(p)), c);
        *it.number = std::int16_t(p);
        *it.code = m;
        max_ref = std::max(max_ref, p);
    }
    t.max_ref_number = max_ref;
    // B. Numbers that no code uses.
    std::vector<char> used(std::size_t(max_ref) + 1, 0);
    // Items without a number mark entry 0, which the count below skips by starting at 1.
    for (const Item& it : items) used[std::size_t(*it.number)] = 1;
    std::vector<int> gaps;
    int n_used = 0;
    for (int g = 1; g <= max_ref; ++g) {
        if (used[std::size_t(g)])
            ++n_used;
        else
            gaps.push_back(g);
    }
    // C. Codes below 10 get numbers of their own: the gaps first, then above.
    std::size_t next_gap = 0;
    int next_new = max_ref, last_auto = 0, n_auto = 0;
    for (Item& it : items) {
        if (*it.number != 0) continue;
        float& m = *it.code;
        // A multiplier this close to zero means the item is fixed, and it keeps number 0.
        if (std::fabs(m) <= 0.001f) continue;
        // Above 1 the leading 1 only asks for refinement and is taken off: 1.50 gives the
        // multiplier 0.5. A code of 1.00 stays 1.0, and 0.50 stays 0.5.
        if (std::fabs(m) > 1.001f) m = std::copysign(std::fabs(m) - 1.0f, m);
        // Every such item gets a separate number. With codes 21, 1 and 1 the highest number is 2
        // and the gap is 1, so the second item takes 1 and the third takes 3.
        const int p = next_gap < gaps.size() ? gaps[next_gap++] : ++next_new;
        if (p > Max_Free)
            return Refuse(job, "ERROR: more than " + std::to_string(Max_Free) + " refinement numbers");
        *it.number = std::int16_t(p);
        last_auto = p;
        ++n_auto;
    }
    // D. Close the gaps that are left by moving the highest numbers down.
    const int N = n_used + n_auto;
    // All gaps are filled, so the numbers run unbroken from 1. The last one handed out may have
    // been a gap below max_ref, hence the larger of the two.
    if (next_gap >= gaps.size()) {
        t.n_free = std::max(last_auto, max_ref);
    } else {
        t.n_free = N;
        // Codes 11, 51 and 1 use 1 and 5, and the third item takes gap 2, so N is 3. Number 5 then
        // moves down to 3, leaving 1, 2, 3. All items with the same number move together and stay
        // coupled.
        for (int m = max_ref; m > N && next_gap < gaps.size(); --m) {
            bool moved = false;
            for (Item& it : items)
                if (*it.number == m) {
                    *it.number = std::int16_t(gaps[next_gap]);
                    moved = true;
                }
            // A number that no item carries is itself a gap and must not use up a target.
            if (moved) ++next_gap;
        }
    }
    return true;
}

// Works on decoded codes, so it belongs after Number_Refinement_Codes and before any encoding. It
// returns the first fault found, or an empty text when each number leaves its rows' sums
// unchanged, as with codes 11 and -11 in one row.
std::string Row_Sum_Moved(Strativ_Job& job) {
    // The multipliers of each number in the alpha of each row: the shifts
    // of a number move the row's sum by their total.
    const int n = std::min(job.input.n_layers, Max_Layers);
    std::vector<Item> row;
    for (int i = 1; i <= n; ++i) {
        row.clear();
        For_Each_Item(job, [&](const Item& it) {
            if (it.group == 2 && it.kind == 0 && it.a == i) row.push_back(it);
        });
        for (const Item& it : row) {
            const int p = *it.number;
            if (p <= 0) continue;
            float total = 0.0f;
            for (const Item& other : row)
                if (*other.number == p) total += *other.code;
            // The tolerance absorbs float rounding, for example when 0.7 and 0.3 are balanced
            // against -1.
            if (std::fabs(total) <= 1.0e-4f) continue;
            // A fixed probability of the row that could take the opposite
            // shift.
            std::string hint;
            for (const Item& other : row)
                if (*other.number == 0 && other.value > 0.0f) {
                    // The suggested code carries the same number with the opposite total: for
                    // number 1 and a total of 1.0 it is -11.00.
                    const float code = -std::copysign(10.0f * float(p) + std::fabs(total), total);
                    hint = " (code " + Item_Name(job, other) + " " + std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_F(code, 10, 2))) + ")";
                    break;
                }
            return "ERROR: " + Item_Name(job, it) + " (parameter " + std::to_string(p) +
                   ") cannot move: the stacking probabilities from layer " + std::to_string(i) +
                   " must sum to 1, and the others of the row do not follow it" + hint;
        }
    }
    return "";
}

// Flattens the refinable items into the ref_ arrays and keeps one start value per number. It needs
// the final numbers, after the gaps are closed. With nothing free it succeeds and leaves an empty
// list.
bool BUILD_REFINED_LIST(Strativ_Job& job, int n_free) {
    STACK_INPUT& in = job.input;
    in.n_refined = 0;
    if (n_free <= 0) return true;
    std::vector<Item> items;
    For_Each_Item(job, [&](const Item& it) {
        if (*it.number > 0 && *it.number <= n_free) items.push_back(it);
    });
    // Checked before anything is stored, so the loop below cannot run past the ref_ arrays.
    if (items.size() > std::size_t(Max_Refined))
        return Refuse(job, "ERROR: " + std::to_string(items.size()) + " refined items; at most " +
                               std::to_string(Max_Refined) + " can be refined");
    // Ordered by number; within a number, in the order of the groups.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return *a.number < *b.number; });
    auto& names = job.calc.lsq_state.nampar;
    for (const Item& it : items) {
        const int k = in.n_refined++;
        const int p = *it.number;
        in.ref_value[std::size_t(k)] = it.value;
        in.ref_number[std::size_t(k)] = p;
        in.ref_multiplier[std::size_t(k)] = *it.code;
        job.tables.ref_name[std::size_t(k)] = Item_Name(job, it);
        // Items sharing a number overwrite each other here, so the start value and the name of
        // that number come from its last item in the list.
        in.free_value[std::size_t(p - 1)] = it.value;
        if (std::size_t(p) <= names.size())
            names[std::size_t(p - 1)] = LTCX_Text::Fixed_Text(job.tables.ref_name[std::size_t(k)], 40);
    }
    return true;
}

bool READ_INPUT_FILE(Strativ_Job& job, std::string_view name) {
    const std::string file(name);
    std::ifstream in(LTCX_Files::To_Path(file), std::ios::binary);
    // A folder, a device, UTF-16 or a hole after the text is named as what
    // it is (a hole read as one line of 2 GiB took all memory).
    const std::string why = LTCX_Text_Files::Not_Text(LTCX_Files::To_Path(file), true);
    // A file that cannot be opened and gives no other reason is reported as not existing. The
    // input is reset first, so no earlier title or atoms remain after the failure.
    if (!in || !why.empty()) {
        INIT_STACK_INPUT(job);
        job.read_error = true;
        job.error_message = "ERROR :  The file " + LTCX_Files::Whole_Path(file) + " " +
                            (!why.empty() && !LTCX_Text_Files::Not_There(why) ? why : std::string("doesn't exist"));
        return false;
    }
    std::vector<std::string> lines;
    std::string line;
    while (LTCX_Lines::Get_Line(in, line)) {
        // The stream is binary, so the carriage return of a CR LF ending may still be there and
        // would become part of the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return READ_INPUT_LINES(job, name, std::move(lines));
}

// Expects a line number counted from 1; callers holding an index add 1 themselves.
std::string Input_Where(const Strativ_Job& job, int line) {
    return " (" + job.input_file + ", line " + std::to_string(line) + ")";
}

bool READ_INPUT_LINES(Strativ_Job& job, std::string_view name, std::vector<std::string> lines) {
    job.input_file = std::string(name);
    INIT_STACK_INPUT(job);
    job.tables = Refinement_Tables{};
    job.read_error = false;
    job.error_message.clear();
    if (lines.empty()) {
        job.read_error = true;
        job.error_message = "ERROR :  The file " + std::string(name) + " contains nothing";
        return false;
    }
    job.input_lines = std::move(lines);
    LOCATE_SECTIONS(job);
    Take_Title(job);
    // A keyword that counts once, given again: the line that does not count
    // is named (the title's text is no keyword line).
    if (const int first = Detail::Section_Range(job, S_Instrumental).first;
        job.section_pos[S_Instrumental] > 0 && first < int(job.input_lines.size()))
        for (const std::string& text : LTCX_Keyword_Table::Repeated_Lines(
                 All_Keywords, std::span(job.input_lines).subspan(std::size_t(first)),
                 [&](std::size_t i) { return Input_Where(job, first + int(i) + 1); }))
            job.Console() << text << '\n';

    // Always false, so it can be returned directly; it prints only when a reader has set
    // read_error.
    auto failed = [&]() {
        if (job.read_error) job.Console() << " => " << job.error_message << '\n';
        return false;
    };
    // The chain stops at the first reader that fails, so later sections are not read after an
    // error.
    if (!READ_INSTRUMENTAL(job) || !READ_STRUCTURAL(job) || !READ_LAYERS(job) || !READ_STACKING(job) ||
        !READ_TRANSITIONS(job) || !READ_CALCULATION(job))
        return failed();
    if (job.calc.opt_mode != Simulation && !READ_EXPERIMENTAL(job)) return failed();
    // A powder range given here is checked at once against the cell (a
    // refinement's range from its observed pattern, when that is read).
    if (job.calc.calc_type == Powder && job.calc.th2_max > 0.0) {
        const STACK_INPUT& in = job.input;
        const std::string fault = Powder_Reach_Fault(in.cell_a, in.cell_b, in.cell_c, in.lambda, job.calc.th2_max);
        if (!fault.empty()) {
            job.read_error = true;
            job.error_message = fault + Input_Where(job, job.extras.cell_line);
            return failed();
        }
    }

    // Runs after all readers, because the item walk depends on their counts of layers, atoms and
    // globals. The || also ensures that n_free is read only after the numbering has set it.
    if (!Number_Refinement_Codes(job) || !BUILD_REFINED_LIST(job, job.tables.n_free)) return failed();

    if (job.calc.opt_mode == LMA) {
        // An empty refinement is reported but is not an error; the function still returns true.
        if (job.input.n_refined == 0) job.Console() << " => WARNING: No parameters are being refined!\n";
        const int n_free = job.tables.n_free;
        auto& st = job.calc.lsq_state;
        job.calc.lsq_conditions.nfree = n_free;
        for (int p = 0; p < n_free; ++p) st.pv[std::size_t(p)] = job.input.free_value[std::size_t(p)];
        // Marks each number that has at least one item; ref_number counts from 1 and the solver
        // arrays from 0.
        for (int k = 0; k < job.input.n_refined; ++k)
            st.code[std::size_t(job.input.ref_number[std::size_t(k)] - 1)] = 1;
        st.np = n_free;
    }
    return true;
}

}  // namespace Strativ
