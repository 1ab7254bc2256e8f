// Chemical formulas: element groups, parenthesised groups and multipliers.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "formats/element_tables.hpp"
#include "math/fixed_text.hpp"
#include "pairwell/pairwell_job.hpp"
#include "pairwell/text_utilities.hpp"
#include "math/ascii.hpp"

namespace Pairwell {

namespace {

bool Is_Number_Start(char c) { return LTCX_Ascii::Is_Digit(c) || c == '.'; }

// A run of digits and points (its first six characters) as a number.
bool Read_Amount(const std::string& t, std::size_t& p, float& value, std::string& message) {
    const std::size_t start = p;
    while (p < t.size() && Is_Number_Start(t[p])) ++p;
    const std::string text = t.substr(start, std::min<std::size_t>(p - start, 6));
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || text == ".") {
        message = "Bad amount '" + t.substr(start, p - start) + "' in the chemical formula";
        return false;
    }
    value = float(v);
    return true;
}

}  // namespace

bool Parse_Plain_Formula(const std::string& group, std::vector<Formula_Entry>& out, std::string& message) {
    std::size_t p = 0;
    while (p < group.size()) {
        const char c = group[p];
        if (c == ' ' || c == '\t') {
            ++p;
            continue;
        }
        if (Is_Number_Start(c)) {
            if (out.empty()) {
                message = "The chemical formula begins with a number: " + group;
                return false;
            }
            if (!Read_Amount(group, p, out.back().Amount, message)) return false;
            continue;
        }
        if (!LTCX_Ascii::Is_Letter(c)) {
            message = "Unexpected character '" + std::string(1, c) + "' in the chemical formula";
            return false;
        }
        // A symbol begins with its capital ("f" is no fluorine); a capital
        // with a small letter is one element of the table ("Ff" is none).
        // A capital alone stays one symbol, as NACL reads N, A, C, L.
        if (!(c >= 'A' && c <= 'Z')) {
            message = "An element symbol begins with a capital letter: '" + group.substr(p, 2) +
                      "' in the chemical formula";
            return false;
        }
        std::string symbol(1, c);
        ++p;
        if (p < group.size() && group[p] >= 'a' && group[p] <= 'z') {
            symbol += group[p++];
            std::string normal;
            int z = 0;
            LTCX_Element_Tables::Get_Element_Z(symbol, normal, z);
            // The lookup reads the leading letters of a label (Ff1 is F):
            // here both letters must be the symbol.
            if (z == 0 || LTCX_Text::Trimmed(normal).size() != 2) {
                message = "'" + symbol + "' in the chemical formula is no element symbol";
                return false;
            }
        }
        out.push_back({symbol, 1.0f});
    }
    return true;
}

bool Parse_Chemical_Formula(const std::string& formula, std::vector<Formula_Entry>& entries, int& n_distinct,
                            std::string& message) {
    entries.clear();
    n_distinct = 0;
    // A multiplier closes a group: a ')' without its '(' (or a '(' never
    // closed) leaves nothing for it to multiply, and a run of them grew an
    // amount to infinity.
    int depth = 0;
    for (std::size_t i = 0; i < formula.size(); ++i) {
        if (formula[i] == '\\') {
            ++i;
            continue;
        }
        if (formula[i] == '(') ++depth;
        if (formula[i] == ')' && --depth < 0) {
            message = "A ')' without its '(' in the chemical formula " + formula;
            return false;
        }
    }
    if (depth != 0) {
        message = "A '(' without its ')' in the chemical formula " + formula;
        return false;
    }
    std::vector<std::string> fields;
    Split_Into_Fields(formula, "()", fields);
    std::size_t group_start = 0;
    bool have_group = false;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        std::string t = fields[k];
        while (!t.empty() && t.back() == ' ') t.pop_back();
        while (!t.empty() && t.front() == ' ') t.erase(t.begin());
        if (t.empty()) continue;
        std::size_t p = 0;
        if (Is_Number_Start(t[0])) {
            if (!have_group) {
                message = "The chemical formula begins with a number: " + formula;
                return false;
            }
            float m = 1.0f;
            if (!Read_Amount(t, p, m, message)) return false;
            for (std::size_t e = group_start; e < entries.size(); ++e) {
                entries[e].Amount *= m;
                if (!std::isfinite(entries[e].Amount)) {
                    message = "The amount of " + entries[e].Symbol + " in the chemical formula " + formula +
                              " is beyond single precision";
                    return false;
                }
            }
            t = t.substr(p);  // what follows the multiplier, as in (NH4)2SO4, is a new group
            if (t.empty()) continue;
        }
        group_start = entries.size();
        if (!Parse_Plain_Formula(t, entries, message)) return false;
        have_group = true;
    }
    if (entries.size() > std::size_t(Max_Formula_Entries)) {
        message = " Formula is too long! Limited to " + std::to_string(Max_Formula_Entries) + " elements";
        entries.clear();
        return false;
    }
    for (std::size_t e = 0; e < entries.size(); ++e) {
        bool seen = false;
        for (std::size_t f = 0; f < e && !seen; ++f) seen = entries[f].Symbol == entries[e].Symbol;
        if (!seen) ++n_distinct;
    }
    return true;
}

void Split_Into_Fields(const std::string& text, const std::string& delimiters, std::vector<std::string>& fields) {
    namespace TU = Text_Utilities;
    std::string copy(LTCX_Text::Trimmed(text));
    TU::Compact_Blanks(copy);
    fields.clear();
    while (LTCX_Text::Len_Trim(copy) > 0) {
        std::string field;
        TU::Split_At_Delimiter(copy, delimiters, field);
        TU::Remove_Backslashes(field);
        fields.emplace_back(LTCX_Text::Trimmed(field));
    }
}

}  // namespace Pairwell
