// Distance, angle and torsion restraints: sizing the lists from the text of
// an input and reading the restraint lines.
#include <algorithm>

#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "refinement_codes/refcodes_internal.hpp"

namespace LTCX_Refcodes {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Structure_Files::File_Lines_Type;
using LTCX_Text::Trimmed;
using namespace Detail;

namespace {

// Items after the keyword of a line whose first word begins with key.
int Restraint_Items(std::string_view line, std::string_view key) {
    // A result of -1 means the line is of another kind, while 0 means the keyword stands alone,
    // and Count_Kind counts only the second as a line of its kind. No more than 132 characters
    // from the first non-blank are looked at, and key must be in capitals because the line's first
    // word is upper-cased before the comparison.
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return -1;
    std::string t(line.substr(first, 132));
    if (LTCX_String_Utilities::U_Case(std::string_view(t).substr(0, 4)) != key) return -1;
    LTCX_String_Utilities::Cutst(t);
    int n = 0;
    Words(t, 40, n);
    return n;
}

// Atoms come in groups of three, two or four after a target value and an optional sigma. For
// angles and torsions the division drops those one or two leading numbers: 109.5 2 O1 C1 O2 has n
// = 5 and 5 / 3 = 1. For distances an even n means a sigma is present, and the two numbers fill
// the place of one pair: 1.5 0.02 O1 O2 has n = 4 and 4 / 2 - 1 = 1.
int Restraints_Counted(char kind, int n) {
    if (n <= 0) return 0;
    switch (kind) {
        case 'A': return n / 3;
        case 'D': return n % 2 == 0 ? n / 2 - 1 : (n - 1) / 2;
        default: return n / 4;
    }
}

// The clamp keeps the loop in Count_Kind inside the vector when nlines is negative or larger than
// the number of stored lines.
int File_Line_Count(const File_Lines_Type& f) { return std::clamp<int>(f.nlines, 0, int(f.line.size())); }

// One pass over the lines of one text for one kind: the restraints it can
// hold, and its number of lines of that kind.
int Count_Kind(const File_Lines_Type& text, char kind, int& lines) {
    const std::string key = kind == 'A' ? "AFIX" : kind == 'D' ? "DFIX" : "TFIX";
    int total = 0;
    // The count is started afresh here, so a caller gets the lines of this text alone, not a
    // running sum.
    lines = 0;
    for (int k = 0; k < File_Line_Count(text); ++k) {
        const int n = Restraint_Items(text.line[std::size_t(k)], key);
        if (n < 0) continue;
        ++lines;
        total += Restraints_Counted(kind, n);
    }
    return total;
}

// These sizes are room, not the number of restraints read; the Num_ counters track that
// separately.
void Size_Lists(int n_afix, int n_dfix, int n_tfix) {
    Restraints.AFIX_Restraints.assign(std::size_t(n_afix), AFIX_Record{});
    Restraints.DFIX_Restraints.assign(std::size_t(n_dfix), DFIX_Record{});
    Restraints.TFIX_Restraints.assign(std::size_t(n_tfix), TFIX_Record{});
}

}  // namespace

// Call this before reading restraint lines: it discards every restraint held so far and sets the
// flag without which Read_Restraint_Line returns at once.
void Allocate_Restraints_Arrays(const File_Lines_Type& text) {
    Restraints = Restraint_Sets{};
    Restraints.Allocated = true;
    int lines = 0;
    // The three calls share one scratch variable and may run in any order; that does no harm,
    // since each resets it and its value is not used here.
    Size_Lists(Count_Kind(text, 'A', lines), Count_Kind(text, 'D', lines), Count_Kind(text, 'T', lines));
}

// The lists get the summed room of the texts, while the spans receive the line counts of each text
// separately.
void Allocate_Restraints_Arrays_Multi(std::span<const File_Lines_Type> texts, std::span<int> dfix_lines,
                                      std::span<int> afix_lines, std::span<int> tfix_lines) {
    Restraints = Restraint_Sets{};
    Restraints.Allocated = true;
    std::fill(dfix_lines.begin(), dfix_lines.end(), 0);
    std::fill(afix_lines.begin(), afix_lines.end(), 0);
    std::fill(tfix_lines.begin(), tfix_lines.end(), 0);
    // The shortest span sets how many texts are counted; entries past that keep the zero filled in
    // above.
    const std::size_t m = std::min({dfix_lines.size(), afix_lines.size(), tfix_lines.size(), texts.size()});
    int a = 0, d = 0, t = 0;
    for (std::size_t k = 0; k < m; ++k) {
        a += Count_Kind(texts[k], 'A', afix_lines[k]);
        d += Count_Kind(texts[k], 'D', dfix_lines[k]);
        t += Count_Kind(texts[k], 'T', tfix_lines[k]);
    }
    Size_Lists(a, d, t);
}

namespace {

// What differs between the three kinds for the shared reader: the message openings, the most items
// a line may hold, and the sigma used when none is given or when the given one is too small.
struct Restraint_Kind {
    const char* bad_target;
    const char* illegal;
    const char* first_atom;
    const char* not_found;
    int room;
    float default_sigma;
    float least_sigma;
};

constexpr Restraint_Kind DFIX_Kind{"Error in DFIX line: ", "Illegal DFIX command  ",
                                   " The first atom in DFIX command must belong to the asymmetric unit: ",
                                   "  Some atom names in", 20, 0.02f, 0.0001f};
constexpr Restraint_Kind AFIX_Kind{"Error in AFIX line: ", "Illegal AFIX command  ",
                                   " The first atom in AFIX command must belong to the asymmetric unit: ",
                                   "  Some atom names in ", 30, 0.2f, 0.001f};
constexpr Restraint_Kind TFIX_Kind{"Error in TFIX line: ", "Illegal TFIX command  ",
                                   " The first atom in TFIX must belong to the asymmetric unit: ",
                                   "  Some atom names in", 30, 0.5f, 0.02f};

// Reads one line of groups of N atoms; all of the line or nothing.
template <std::size_t N, class Rec>
void Read_Restraint_Line(std::string_view text, const Atom_List_Type& atoms, const Restraint_Kind& kind,
                         std::vector<Rec>& list, int& num) {
    // A blank line, or a call before allocation, is ignored without raising an error.
    if (Trimmed(text).empty() || !Restraints.Allocated) return;
    const std::string all(Trimmed(text));
    auto fail = [&](const char* m, const char* after = "") {
        LTCX_Error::Set_Error(ERR_Codes, ERR_Codes_Mess, m + all + after);
    };
    int n = 0;
    std::vector<std::string> item = Words(text, kind.room, n);
    for (std::string& s : item) s = s.substr(0, 30);
    float target = 0.0f, sigma = kind.default_sigma;
    if (item.empty() || !Is_Number(item[0], &target)) return fail(kind.bad_target);
    // More items than the line may hold: none of them is taken.
    if (n > kind.room) return fail(kind.illegal);
    std::size_t first = 1;
    // The second item is a sigma only if it reads as a number; otherwise the atoms start there and
    // the default stands. With DFIX, 1.5 0 O1 O2 gets sigma 0.0001, the least allowed.
    if (item.size() > 1 && Is_Number(item[1], &sigma)) {
        sigma = std::max(sigma, kind.least_sigma);
        first = 2;
    }
    if (item.size() <= first) return fail(kind.illegal);
    // Groups are gathered here first and copied to the list only after the last one is resolved,
    // so a failure midway leaves the list and its counter untouched.
    struct Group {
        std::array<int, N> atom{};
        std::array<std::string, N - 1> code{};
    };
    std::vector<Group> groups;
    for (std::size_t i = first; i < item.size(); i += N) {
        if (item[i].find('_') != std::string::npos) return fail(kind.first_atom);
        Group g;
        std::array<std::string, N> label;
        label[0] = item[i];
        for (std::size_t j = 1; j < N; ++j) {
            if (i + j >= item.size()) continue;  // missing: an empty name, never found
            const std::string& it = item[i + j];
            // O2_1.555 is split into the label O2 and the code _1.555; the underscore stays with
            // the code, which is cut at eight characters.
            if (std::size_t u = it.find('_'); u != std::string::npos) {
                g.code[j - 1] = it.substr(u, 8);
                label[j] = it.substr(0, u);
            } else {
                label[j] = it;
            }
        }
        // Atom numbers are stored from 1, so 0 can mean not found. One atom may fill several
        // places of a group, as O1 does in the pair O1 O1_2.555.
        for (int k = 0; k < Atom_Count(atoms); ++k) {
            for (std::size_t j = 0; j < N; ++j)
                if (!Trimmed(label[j]).empty() && Same_Name(atoms.Atom[std::size_t(k)].Label, label[j]))
                    g.atom[j] = k + 1;
            if (std::all_of(g.atom.begin(), g.atom.end(), [](int a) { return a > 0; })) break;
        }
        if (std::any_of(g.atom.begin(), g.atom.end(), [](int a) { return a == 0; }))
            return fail(kind.not_found, " not found in the asymmetric unit");
        groups.push_back(std::move(g));
    }
    // The room counted beforehand is only an estimate, so the list grows when needed and is never
    // shrunk here.
    if (list.size() < std::size_t(num) + groups.size()) list.resize(std::size_t(num) + groups.size());
    for (const Group& g : groups) {
        Rec& r = list[std::size_t(num++)];
        r = Rec{};
        r.Target_Value = target;
        r.Sigma = sigma;
        r.Atom_Numbers = g.atom;
        for (std::size_t j = 0; j + 1 < N; ++j) r.Sym_Codes[j] = g.code[j];
    }
}

}  // namespace

void Read_DFIX_Line(std::string_view text, const Atom_List_Type& atoms) {
    Read_Restraint_Line<2>(text, atoms, DFIX_Kind, Restraints.DFIX_Restraints, Restraints.Num_DFIX);
}
void Read_AFIX_Line(std::string_view text, const Atom_List_Type& atoms) {
    Read_Restraint_Line<3>(text, atoms, AFIX_Kind, Restraints.AFIX_Restraints, Restraints.Num_AFIX);
}
void Read_TFIX_Line(std::string_view text, const Atom_List_Type& atoms) {
    Read_Restraint_Line<4>(text, atoms, TFIX_Kind, Restraints.TFIX_Restraints, Restraints.Num_TFIX);
}

}  // namespace LTCX_Refcodes
