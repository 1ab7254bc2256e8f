// The refinement instructions for atoms: fix, vary, equal and restraint
// lines of a structure file.
#include <algorithm>
#include <array>

#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "refinement_codes/refcodes_internal.hpp"

namespace LTCX_Refcodes {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Error::Set_Error;
using LTCX_Structure_Files::File_Lines_Type;
using LTCX_Text::Trimmed;
using namespace Detail;
namespace CS = LTCX_Crystallographic_Symmetry;

void Detail::Split_At_Option_Words(std::string_view text, std::span<const std::string> words, bool no_underscore,
                                   int& count, std::vector<std::string>& groups) {
    count = 0;
    groups.clear();
    const std::string copy = LTCX_Text::Fixed_Text(LTCX_String_Utilities::U_Case(text), 150);
    const std::string source = LTCX_Text::Fixed_Text(text, 150);
    std::vector<std::size_t> at;  // from 0
    for (const std::string& w : words) {
        // An occurrence whose word goes on to a '_' is part of a name: the
        // search goes on after it.
        std::size_t p = copy.find(w);
        while (no_underscore && p != std::string::npos) {
            const std::string piece = copy.substr(p, 10);
            if (piece.substr(0, piece.find(' ')).find('_') == std::string::npos) break;
            p = copy.find(w, p + 1);
        }
        if (p != std::string::npos) at.push_back(p);
    }
    auto add = [&](std::size_t from, std::size_t to) {
        groups.push_back(std::string(Trimmed(source.substr(from, to - from))));
        ++count;
    };
    if (at.empty()) {
        add(0, source.size());
        return;
    }
    std::sort(at.begin(), at.end());
    // The text before the first option word is a group of its own (the
    // options then apply to nothing but what follows them).
    if (at[0] > 0 && !Trimmed(source.substr(0, at[0])).empty()) add(0, at[0]);
    for (std::size_t k = 0; k < at.size(); ++k) add(at[k], k + 1 < at.size() ? at[k + 1] : source.size());
}

void Split_Option_Groups(std::string_view text, int& count, std::vector<std::string>& groups) {
    static const std::array<std::string, 8> option_words{"XYZ ", "OCC ", "BIS ", "BAN ", "ALL ",
                                                          "CEN ", "ORI ", "THE "};
    Split_At_Option_Words(text, option_words, false, count, groups);
}

void Detail::Parse_Vary_Group(std::string_view text, int count, const std::function<int(std::string_view)>& find,
                              const std::function<int(std::string_view)>& code_name,
                              const std::function<void(int, int, const Bounds&)>& set,
                              const std::function<std::size_t(std::string_view, int)>& label_at) {
    Init_Err_Codes();
    const std::string all(Trimmed(text));
    if (all.empty()) {
        for (int k = 1; k <= count; ++k) {
            set(k, 0, Bounds{});
            if (ERR_Codes) return;
        }
        return;
    }
    const Group_Words g = Split_Group(all);
    if (g.Only_Numbers()) {
        Bounds b;
        if (!Numbers_Only(all, g, b)) {
            Set_Error(ERR_Codes, ERR_Codes_Mess, "Only numbers in " + all);
            return;
        }
        for (int k = 1; k <= count; ++k) {
            set(k, 0, b);
            if (ERR_Codes) return;
        }
        return;
    }
    for (std::size_t k = 0; k < g.word.size(); ++k) {
        if (g.number[k]) continue;
        const std::string& word = g.word[k];
        int index = 0;
        std::string_view label = word;
        if (std::size_t u = word.find('_'); u != std::string::npos) {
            index = code_name(word);
            if (index == 0) {
                Set_Error(ERR_Codes, ERR_Codes_Mess, "Code-name not found for " + word);
                return;
            }
            label = std::string_view(word).substr(std::min(label_at ? label_at(word, index) : u + 1, word.size()));
        }
        const int object = find(label);
        if (object == 0) {
            Set_Error(ERR_Codes, ERR_Codes_Mess, " Atom label not found for " + all);
            return;
        }
        // The word after the numbers of a label, written as a number that
        // does not read, is one of its limits: the label is not varied
        // with the limits before it alone.
        if (const std::size_t after = Words_After_Numbers(g, k);
            after < g.word.size() && Damaged_Number(g.word[after]) && find(g.word[after]) == 0) {
            Set_Error(ERR_Codes, ERR_Codes_Mess,
                      "The limit or step " + g.word[after] + " does not read as a number in " + all);
            return;
        }
        set(object, index, Numbers_After(g, k));
        if (ERR_Codes) return;
    }
}

void Parse_Vary_Line_Atoms(int option, std::string_view mode, std::string_view text, Atom_List_Type& atoms,
                           const CS::Space_Group_Type& group) {
    Parse_Vary_Group(
        text, Atom_Count(atoms), [&](std::string_view label) { return Find_Atom(atoms, label); },
        Code_Name_Index,
        [&](int atom, int code_name, const Bounds& b) {
            Set_Codes_Atom(option, mode, atom, code_name, b, atoms, group);
        });
}

int Detail::Option_Number(std::string_view group) {
    static const std::array<std::string, 8> words{"xyz ", "occ ", "biso", "bani", "all ", "cent", "orie", "ther"};
    const std::string opt = LTCX_String_Utilities::L_Case(LTCX_Text::Fixed_Text(group.substr(0, 4), 4));
    for (std::size_t k = 0; k < words.size(); ++k)
        if (opt == words[k]) return int(k + 1);
    return 0;
}

std::string Detail::Line_Where(const File_Lines_Type& lines, int ln) {
    std::string where = "line " + std::to_string(ln);
    if (!Trimmed(lines.name).empty()) where += " of " + lines.name;
    return where;
}

void Detail::Read_Instructions(const File_Lines_Type& lines, int first, int last, const Fix_Vary_Reader& fix_vary,
                               const Other_Reader& other) {
    Init_Err_Codes();
    first = std::max(first, 1);
    last = std::min(last, std::clamp<int>(lines.nlines, 0, int(lines.line.size())));
    // The first error of an equal or restraint line is kept while reading
    // goes on; later lines would otherwise clear or replace it.
    std::string first_error;
    // Every refusal says where it stands: the routines that judge a group
    // of the line know its text, not its file and line.
    auto where = [&](int ln) {
        if (!ERR_Codes) return;
        const std::string place = Line_Where(lines, ln);
        if (ERR_Codes_Mess.find(place) == std::string::npos)
            Set_Error(ERR_Codes, ERR_Codes_Mess, std::string(Trimmed(ERR_Codes_Mess)) + " (" + place + ")");
    };
    auto keep = [&] {
        if (ERR_Codes && first_error.empty()) first_error = ERR_Codes_Mess;
    };
    for (int ln = first; ln <= last; ++ln) {
        std::string line = Instruction_Text(lines.line[std::size_t(ln - 1)]);
        if (line.empty()) continue;
        const std::string key = LTCX_String_Utilities::L_Case(LTCX_Text::Fixed_Text(line.substr(0, 4), 4));
        const std::string whole = line;
        LTCX_String_Utilities::Cutst(line);
        const bool fix_or_vary = key == "fix " || key == "fixe" || key == "vary";
        const bool instruction = fix_or_vary || key == "equa" || key == "afix" || key == "dfix" || key == "tfix";
        // A number no box, factor or restraint can use refuses its line
        // before any of it is taken (a box of [-0.1, 1e39] kept as its low
        // limit alone, or a limit of 9e18 the values wander to). The lines
        // of the program's own keywords are its own reader's to judge.
        if (const std::string_view bad = instruction ? Unusable_Number(line) : std::string_view{}; !bad.empty()) {
            Init_Err_Codes();
            Fail_Unusable_Number(bad, lines, ln, whole);
            keep();
            if (fix_or_vary) break;
            continue;
        }
        if (fix_or_vary) {
            if (!fix_vary(key == "vary" ? "var" : "fix", line, ln, whole)) {
                where(ln);
                keep();
                break;
            }
        } else {
            Init_Err_Codes();  // the first error is kept in first_error
            other(key, line, ln, whole);
            where(ln);
            keep();
        }
    }
    Init_Err_Codes();
    if (!first_error.empty()) Set_Error(ERR_Codes, ERR_Codes_Mess, first_error);
}

void Read_RefCodes_Atoms(const File_Lines_Type& lines, int first, int last, Atom_List_Type& atoms,
                         const CS::Space_Group_Type& group) {
    auto fix_vary = [&](std::string_view mode, std::string& line, int ln, const std::string&) {
        int n = 0;
        std::vector<std::string> groups;
        Split_Option_Groups(line, n, groups);
        for (std::string& g : groups) {
            const int option = Option_Number(g);
            if (option >= 6) {
                const std::string opt = LTCX_String_Utilities::L_Case(LTCX_Text::Fixed_Text(g.substr(0, 4), 4));
                Init_Err_Codes();
                Set_Error(ERR_Codes, ERR_Codes_Mess,
                          "Option " + opt + " does not apply to atoms: " + Line_Where(lines, ln) + ": " + line);
                return false;
            }
            if (option != 0) LTCX_String_Utilities::Cutst(g);
            Parse_Vary_Line_Atoms(option, mode, g, atoms, group);
            if (ERR_Codes) return false;
        }
        return true;
    };
    auto other = [&](std::string_view key, std::string& line, int, const std::string&) {
        if (key == "equa") {
            Read_Equal_Atoms(line, atoms);
        } else if (key == "afix" || key == "dfix" || key == "tfix") {
            Init_Err_Codes();
            if (key == "afix") Read_AFIX_Line(line, atoms);
            else if (key == "dfix") Read_DFIX_Line(line, atoms);
            else Read_TFIX_Line(line, atoms);
        }
    };
    Read_Instructions(lines, first, last, fix_vary, other);
}

}  // namespace LTCX_Refcodes
