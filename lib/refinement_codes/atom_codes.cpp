// Codes of atom parameters: vary, fix and EQUAL relations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"
#include "refinement_codes/refcodes_internal.hpp"

namespace LTCX_Refcodes {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atom_Type;
using LTCX_Error::Set_Error;
using LTCX_Text::Trimmed;
namespace CS = LTCX_Crystallographic_Symmetry;

// Keeps the link between atom parameters and refined parameters: a non-zero code in an atom's
// field ties it to a registered entry, fields with equal codes share that entry, and a multiplier
// stands beside each code. Set_Codes_Atom hands out codes or withdraws them, and Read_Equal_Atoms
// makes one field follow another. Both go through Register_Codes before they change a code, and
// Vectors.Num_Refined is the running count that new codes are numbered from. The code-name table
// has the same order as the array made by Fields, so one index counted from 1 serves both for
// entries 1 to 11.
const std::array<std::string, N_Atom_Code_Names> Atom_Code_Names = {
    "X_    ", "Y_    ", "Z_    ", "B_    ", "Occ_  ", "B11_  ", "B22_  ", "B33_  ", "B12_  ", "B13_  ", "B23_  ",
    "Bns_  ", "Xc_   ", "Yc_   ", "Zc_   ", "Theta_", "Phi_  ", "Chi_  ", "Th_L_ ", "Th_T_ ", "Th_S_ "};

namespace Detail {

// Folds only the ASCII letters a to z and ignores padding, so the padded table entry "Occ_  "
// matches "occ_". Two blank names count as equal, which is why Find_Atom refuses a blank label
// first.
bool Same_Name(std::string_view a, std::string_view b) {
    a = Trimmed(a);
    b = Trimmed(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The stated number of atoms is held to the size of the vector, so loops up to this count stay
// inside it even when N_Atoms is larger or negative.
int Atom_Count(const Atom_List_Type& atoms) { return std::clamp<int>(atoms.N_Atoms, 0, int(atoms.Atom.size())); }

// Atom numbers count from 1, leaving 0 free for "not found". With duplicate labels the first atom
// wins.
int Find_Atom(const Atom_List_Type& atoms, std::string_view label) {
    if (Trimmed(label).empty()) return 0;
    for (int k = 0; k < Atom_Count(atoms); ++k)
        if (Same_Name(atoms.Atom[std::size_t(k)].Label, label)) return k + 1;
    return 0;
}

// The whole text must yield exactly one finite number. On failure the outputs are left untouched,
// and Read_Equal_Atoms relies on this to keep its default factor.
bool Is_Number(std::string_view word, float* value, int* ivalue) {
    std::array<float, 5> v{};
    std::array<int, 5> iv{};
    int n = 0;
    LTCX_String_Utilities::GetNum(word, v, iv, n);
    if (n != 1 || !std::isfinite(v[0])) return false;
    if (value) *value = v[0];
    if (ivalue) *ivalue = iv[0];
    return true;
}

// At least one slot is given to GetWord, even for a room of 0. The count goes back to the caller
// as GetWord set it, while the vector is cut to the words that can be used.
std::vector<std::string> Words(std::string_view text, int room, int& count) {
    std::vector<std::string> w(std::size_t(std::max(room, 1)));
    LTCX_String_Utilities::GetWord(text, w, count);
    w.resize(std::size_t(std::min(count, room)));
    return w;
}

// True for an empty group as well, so Parse_Vary_Group deals with blank text before it asks.
bool Group_Words::Only_Numbers() const {
    return std::all_of(number.begin(), number.end(), [](bool b) { return b; });
}

// The two vectors run in parallel: number[k] tells whether word[k] reads as a number.
Group_Words Split_Group(std::string_view text) {
    Group_Words g;
    g.word = Words(text, 30, g.count);
    g.number.resize(g.word.size());
    for (std::size_t k = 0; k < g.word.size(); ++k) g.number[k] = Is_Number(g.word[k]);
    return g;
}

namespace {
void Take_Number(Bounds& b, int n, float v, int iv) {
    // The first number sets both limits, so a lone 0.2 gives lower = upper = 0.2. For "0.1 0.9
    // 0.05 1" the second number then moves upper to 0.9, the third is the step, and the fourth is
    // taken as the integer condition.
    if (n == 0) b.lower = b.upper = v;
    else if (n == 1) b.upper = v;
    else if (n == 2) b.step = v;
    else if (n == 3) b.condition = iv;
}
}  // namespace

Bounds Numbers_After(const Group_Words& g, std::size_t k) {
    Bounds b;
    for (std::size_t j = k + 1, n = 0; j < g.word.size() && g.number[j]; ++j, ++n) {
        float v = 0.0f;
        int iv = 0;
        Is_Number(g.word[j], &v, &iv);
        Take_Number(b, int(n), v, iv);
    }
    return b;
}

// Returns the first offending word, or an empty view when there is none. The result points into
// the text passed in, so that text must outlive it.
std::string_view Unusable_Number(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size()) {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        const std::size_t start = p;
        while (p < text.size() && text[p] != ' ' && text[p] != '\t') ++p;
        const std::string_view word = text.substr(start, p - start);
        // An empty word comes only from blanks at the end of the text, where p has already reached
        // the end and the loop stops.
        if (word.empty()) continue;
        // An infinity or a not-a-number is no finite value; any other word
        // that is no number is a label, a name.
        if (LTCX_Number_Words::Is_Not_Finite_Word(word)) return word;
        if (!LTCX_Number_Words::Is_Real(word, LTCX_Number_Words::Exponents::E)) continue;
        double v = 0.0;
        // The comparison is negated so that a value that compares false with everything is refused
        // too. A magnitude equal to the limit is also refused.
        if (!LTCX_Number_Words::Read_Real(word, v, LTCX_Number_Words::Exponents::E) || !(std::fabs(v) < Max_Instruction_Number)) return word;
    }
    return {};
}

// Only sets the error. Read_Instructions decides what follows: it stops at a bad fix or vary line
// and goes on after the other kinds.
void Fail_Unusable_Number(std::string_view word, const LTCX_Structure_Files::File_Lines_Type& lines, int ln,
                          std::string_view whole) {
    Set_Error(ERR_Codes, ERR_Codes_Mess,
              "The number " + std::string(word) + " is no finite value below 1e6 in magnitude: " +
                  Line_Where(lines, ln) + ": " + std::string(whole));
}

// Tells a misspelt number from a name by its start: up to two signs or points are skipped and a
// digit must follow. In "-.5x" the skip passes "-." and finds 5, while "Fe1" fails at its first
// letter. A label that begins with a digit also passes, so Parse_Vary_Group looks the word up
// among the labels as well.
bool Damaged_Number(std::string_view word) {
    if (word.empty() || Is_Number(word)) return false;
    std::size_t k = 0;
    while (k < word.size() && k < 2 && (word[k] == '+' || word[k] == '-' || word[k] == '.')) ++k;
    return k < word.size() && word[k] >= '0' && word[k] <= '9';
}

// Gives the index of the first word behind the numbers of word k, or the number of words when the
// numbers run to the end. Compare it with the size before using it as an index.
std::size_t Words_After_Numbers(const Group_Words& g, std::size_t k) {
    std::size_t j = k + 1;
    while (j < g.word.size() && g.number[j]) ++j;
    return j;
}

bool Numbers_Only(std::string_view text, const Group_Words& g, Bounds& b) {
    std::array<float, 5> v{};
    std::array<int, 5> iv{};
    int n = 0;
    LTCX_String_Utilities::GetNum(text, v, iv, n);
    // More than four numbers have no place in Bounds, and Split_Group sorts no more than 30 words.
    // In both cases b is left as it was.
    if (n < 1 || n > 4 || g.count > 30) return false;
    b = Bounds{};
    for (int k = 0; k < n; ++k) Take_Number(b, k, v[std::size_t(k)], iv[std::size_t(k)]);
    return true;
}

// Gives the part of a line that holds an instruction: up to 132 characters from the first
// non-blank, without a comment begun by '!'. Blank lines and pure comment lines give an empty
// string, which Read_Instructions skips.
std::string Instruction_Text(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::string t(line.substr(first, 132));
    if (t[0] == '!') return {};
    if (std::size_t bang = t.find('!'); bang != std::string::npos) t.erase(bang);
    // The text starts with a non-blank, so its trimmed length is also the place where the trailing
    // blanks begin.
    t.erase(Trimmed(t).size());
    return t;
}

// Compares the word up to and including its first '_', which keeps "B_" apart from "B11_". For
// "y_O1" the piece is "y_" and the result is 2; 0 means no match.
int Code_Name_Index(std::string_view word) {
    const std::size_t u = word.find('_');
    if (u == std::string_view::npos) return 0;
    for (int i = 0; i < N_Atom_Code_Names; ++i)
        if (Same_Name(word.substr(0, u + 1), Atom_Code_Names[std::size_t(i)])) return i + 1;
    return 0;
}

// The entries hold pointers into the atom, so writing through them changes the atom itself, and
// they are valid only while it stays in place. Entry k belongs to code-name k + 1.
std::array<Atom_Field, 11> Fields(Atom_Type& a) {
    std::array<Atom_Field, 11> f{};
    for (int i = 0; i < 3; ++i) f[std::size_t(i)] = {&a.X_Code[i], &a.X_Mult[i], &a.X[i], &a.X_Sigma[i], i + 1};
    f[3] = {&a.Biso_Code, &a.Biso_Mult, &a.Biso, &a.Biso_Sigma, 4};
    f[4] = {&a.Occ_Code, &a.Occ_Mult, &a.Occ, &a.Occ_Sigma, 5};
    for (std::size_t j = 0; j < 6; ++j)
        f[5 + j] = {&a.Aniso_Code[j], &a.Aniso_Mult[j], &a.Aniso[j], &a.Aniso_Sigma[j], int(6 + j)};
    return f;
}

std::array<Atom_Field, 11> Fields(const Atom_Type& a) { return Fields(const_cast<Atom_Type&>(a)); }

// Clears any earlier error before it splits the text. Two words are the least that make a
// relation: the reference and one follower.
bool Equal_Words(std::string_view text, std::vector<std::string>& words) {
    Init_Err_Codes();
    int count = 0;
    words = Words(text, 30, count);
    if (words.size() >= 2) return true;
    Set_Error(ERR_Codes, ERR_Codes_Mess, "EQUAL keyword needs two labels: " + std::string(Trimmed(text)));
    return false;
}

void Fail_Unmarked_Name(const std::string& word, bool reference) {
    Set_Error(ERR_Codes, ERR_Codes_Mess,
              reference ? "The name " + word + " does not fit any known code-name of Latticore "
                        : "No Latticore code-name was found for " + word);
}

// An entry may be shared by several fields, so it goes only when no registered code still equals
// it. Code 0 and numbers beyond the count are ignored, which lets callers pass old codes
// unchecked.
void Drop_If_Unused(int code) {
    if (code < 1 || code > Vectors.Num_Refined) return;
    const std::vector<int> held = Registered_Codes();
    if (std::find(held.begin(), held.end(), code) == held.end()) Remove_Refined_Param(code);
}

}  // namespace Detail

using namespace Detail;

namespace {

// Joins name and label without their padding: code-name 1 and label "Fe1" give "X_Fe1". The index
// must be at least 1.
std::string Entry_Name(int code_name, std::string_view label) {
    return std::string(Trimmed(Atom_Code_Names[std::size_t(code_name - 1)])) + std::string(Trimmed(label));
}
std::string Entry_Name(int code_name, const Atom_Type& atom) { return Entry_Name(code_name, atom.Label); }

// After a site routine handed out numbers above c0: the parameter asked for
// (field `want`) keeps one new entry, the fields tied to it share it, and
// numbers given to fields nobody asked for are withdrawn. Codes the routine
// took away from earlier fields lose their entries when nothing holds them.
// The fields of an atom that take one code each: the atom, the fields'
// numbers in the code-name table and their values.
template <std::size_t N>
struct Atom_Fields {
    // A view, not a copy: the label it was made from must live until the new entry has been added.
    std::string_view label;
    int atom_number = 0;
    std::array<int, N> names{};
    std::array<float, N> values{};
};

template <std::size_t N>
void Settle_New_Codes(int c0, std::array<int, N>& codes, std::array<float, N>& mult, std::size_t want,
                      const std::array<int, N>& before, const Atom_Fields<N>& fields,
                      const Refinement_Limits& limits) {
    // The count must stand at c0 before the append, so that the new entry gets the number c0 + 1
    // written into the codes below. With c0 = 7, codes {8, 8, 9} and want = 0 become {8, 8, 0};
    // with want = 2 they become {0, 0, 8}.
    Vectors.Num_Refined = c0;
    // Kept apart because the loop overwrites codes[want] while later fields must still be compared
    // with the number handed out.
    const int t = codes[want];
    for (std::size_t j = 0; j < N; ++j) {
        if (codes[j] <= c0) continue;
        if (codes[j] == t) {
            codes[j] = c0 + 1;
        } else {
            codes[j] = 0;
            mult[j] = 0.0f;
        }
    }
    // Nothing is added when the site leaves the wanted field without a code or ties it to an
    // earlier one.
    if (t > c0)
        Append_Refined_Param(fields.values[want], Entry_Name(fields.names[want], fields.label), limits,
                             fields.atom_number);
    for (int c : before)
        if (std::find(codes.begin(), codes.end(), c) == codes.end()) Drop_If_Unused(c);
}

}  // namespace

void Detail::Vary_Site_Coordinate(std::size_t i, const Vec3<float>& x, std::array<int, 3>& codes,
                                  std::array<float, 3>& mult, std::string_view label, int object,
                                  const Refinement_Limits& limits, const CS::Space_Group_Type& group) {
    // A coordinate that already has a code keeps it, so varying it twice adds no second entry.
    if (codes[i] != 0) return;
    mult[i] = 1.0f;
    // Taken before the site routine runs, since that routine may overwrite codes of the other
    // coordinates and their entries must then be checked.
    const std::array<int, 3> before = codes;
    const int c0 = Vectors.Num_Refined;
    // The site routine counts on this copy; the shared count is settled afterwards.
    int counter = c0;
    Set_Site_Position_Codes(x, group, counter, codes, mult);
    Settle_New_Codes<3>(c0, codes, mult, i, before, {label, object, {1, 2, 3}, x}, limits);
}

namespace {

void Vary_Coordinate(std::size_t i, Atom_Type& a, int atom_number, const Refinement_Limits& limits,
                     const CS::Space_Group_Type& group) {
    Vary_Site_Coordinate(i, a.X, a.X_Code, a.X_Mult, a.Label, atom_number, limits, group);
}

// Works as Vary_Site_Coordinate does, on the six betas. Here j counts from 0, and the betas have
// code-names 6 to 11.
void Vary_Beta(std::size_t j, Atom_Type& a, int atom_number, const Refinement_Limits& limits,
               const CS::Space_Group_Type& group) {
    if (a.Aniso_Code[j] != 0) return;
    a.Aniso_Mult[j] = 1.0f;
    const std::array<int, 6> before = a.Aniso_Code;
    const int c0 = Vectors.Num_Refined;
    int counter = c0;
    Set_Site_Beta_Codes(a.X, a.Aniso, group, counter, a.Aniso_Code, a.Aniso_Mult);
    Settle_New_Codes<6>(c0, a.Aniso_Code, a.Aniso_Mult, j, before, {a.Label, atom_number, {6, 7, 8, 9, 10, 11}, a.Aniso},
                        limits);
}

// Unlike Vary_Beta it has no early return for betas that already hold a code, and it keeps every
// new number instead of one.
void Vary_All_Betas(Atom_Type& a, int atom_number, const Refinement_Limits& limits,
                    const CS::Space_Group_Type& group) {
    a.Aniso_Mult.fill(1.0f);
    const std::array<int, 6> before = a.Aniso_Code;
    const int c0 = Vectors.Num_Refined;
    int counter = c0;
    Set_Site_Beta_Codes(a.X, a.Aniso, group, counter, a.Aniso_Code, a.Aniso_Mult);
    Vectors.Num_Refined = c0;
    // New numbers become entries in the order of the betas; betas tied to
    // one another by the site share theirs.
    std::map<int, int> renumber;
    // With c0 = 7 and codes {9, 8, 8, 0, 0, 0}, the first beta gets entry 8 and the next two share
    // entry 9. The map is keyed by the number the site routine gave, and each field is read once,
    // before it is replaced.
    for (std::size_t j = 0; j < 6; ++j) {
        int& c = a.Aniso_Code[j];
        if (c <= c0) continue;
        auto it = renumber.find(c);
        if (it == renumber.end())
            it = renumber
                     .emplace(
                         c, Append_Refined_Param(a.Aniso[j], Entry_Name(int(6 + j), a), limits, atom_number))
                     .first;
        c = it->second;
    }
    // All multipliers were set to 1 above, so betas left without a code must be put back to 0.
    for (std::size_t j = 0; j < 6; ++j)
        if (a.Aniso_Code[j] == 0) a.Aniso_Mult[j] = 0.0f;
    for (int c : before)
        if (std::find(a.Aniso_Code.begin(), a.Aniso_Code.end(), c) == a.Aniso_Code.end()) Drop_If_Unused(c);
}

// For fields that are varied without regard to the site. A field that already has a code is left
// alone, its multiplier included.
void Vary_Single(int* code, float* mult, float value, const std::string& name,
                 const Refinement_Limits& limits, int atom_number) {
    if (*code != 0) return;
    *code = Append_Refined_Param(value, name, limits, atom_number);
    *mult = 1.0f;
}

}  // namespace

// Option 0 acts on the single code_name, options 1 to 5 on fixed sets of parameters. Errors are
// cleared on entry, so the caller must look at ERR_Codes after each call.
void Set_Codes_Atom(int option, std::string_view mode, int atom, int code_name,
                    const Refinement_Limits& limits, Atom_List_Type& atoms,
                    const CS::Space_Group_Type& group) {
    Init_Err_Codes();
    if (atom < 1 || atom > Atom_Count(atoms)) {
        Set_Error(ERR_Codes, ERR_Codes_Mess, "Number of atom no defined");
        return;
    }
    const bool fix = Trimmed(mode) == "fix", vary = Trimmed(mode) == "var";
    // An unknown mode, or a negative option or code-name, changes nothing and sets no error.
    if (!fix && !vary) return;
    if (option < 0 || (option == 0 && code_name < 0)) return;
    // The parameters named: 1 .. 11 single fields, 12 the six betas.
    std::vector<int> params;
    switch (option) {
        case 0:
            if (code_name == 0) {
                Set_Error(ERR_Codes, ERR_Codes_Mess, "Option not defined");
                return;
            }
            // Code-names from 13 on have no field in the array made by Fields, so they must not
            // reach the lookup below.
            if (code_name >= 13) {
                Set_Error(ERR_Codes, ERR_Codes_Mess,
                          fix ? "Option not defined for this type of variable "
                              : "Option Not defined by this type of variables");
                return;
            }
            params = {code_name};
            break;
        case 1: params = {1, 2, 3}; break;
        case 2: params = {5}; break;
        case 3: params = {4}; break;
        case 4: params = {12}; break;
        // The order of this list is the order in which new entries are added: coordinates,
        // occupancy, B, then betas.
        case 5: params = {1, 2, 3, 5, 4, 12}; break;
        default:
            Set_Error(ERR_Codes, ERR_Codes_Mess,
                      fix ? "Incompatible information for this type of variable "
                          : "Option Not defined by this type of variables");
            return;
    }
    Register_Codes(atoms);
    Atom_Type& a = atoms.Atom[std::size_t(atom - 1)];
    if (fix) {
        for (int p : params) {
            const auto f = Fields(a);
            if (p == 12) {
                for (std::size_t j = 0; j < 6; ++j)
                    if (a.Aniso_Code[j] != 0) Remove_Code_Atoms(a.Aniso_Code[j], atoms);
            } else {
                // Fixing withdraws the code from every atom field that shares it, not just the one
                // named. If x and y share code 5, fixing x clears both, and the pass for y reads 0
                // and does nothing. The code must therefore be read anew for each parameter.
                const int c = *f[std::size_t(p - 1)].code;
                if (c != 0) Remove_Code_Atoms(c, atoms);
            }
        }
        return;
    }
    for (int p : params) Vary_Atom_Param(p, a, atom, limits, group);
}

// Takes the numbering built in Set_Codes_Atom, where 12 stands for the six betas together.
// Coordinates and betas go through the site routines; B and occupancy do not.
void Detail::Vary_Atom_Param(int p, Atom_Type& a, int object, const Refinement_Limits& limits,
                             const CS::Space_Group_Type& group) {
    if (p <= 3)
        Vary_Coordinate(std::size_t(p - 1), a, object, limits, group);
    else if (p == 4)
        Vary_Single(&a.Biso_Code, &a.Biso_Mult, a.Biso, Entry_Name(4, a), limits, object);
    else if (p == 5)
        Vary_Single(&a.Occ_Code, &a.Occ_Mult, a.Occ, Entry_Name(5, a), limits, object);
    else if (p <= 11)
        Vary_Beta(std::size_t(p - 6), a, object, limits, group);
    else
        Vary_All_Betas(a, object, limits, group);
}

// The code is taken by value because callers pass the very field that the loop sets to 0; through
// a reference the search would lose its number halfway.
void Remove_Code_Atoms(int c, Atom_List_Type& atoms) {
    if (c < 1) return;
    Register_Codes(atoms);
    bool found = false;
    for (int k = 0; k < Atom_Count(atoms); ++k)
        for (const Atom_Field& f : Fields(atoms.Atom[std::size_t(k)]))
            if (*f.code == c) {
                *f.code = 0;
                *f.mult = 0.0f;
                found = true;
            }
    // The entry goes after the fields are cleared, and only if an atom held the code, so a number
    // unknown to the atoms removes nothing.
    if (found) Remove_Refined_Param(c);
}

namespace {

struct Named_Param {
    int atom = 0;  // from 1
    int index = 0; // code-name index
};

// The field of a code-name index 1 .. 11: the fields stand in the order of
// the code-names.
Atom_Field Field_Of(Atom_Type& a, int index) {
    const auto f = Fields(a);
    return f[std::size_t(index - 1)];
}

}  // namespace

// The first word is the reference, the others follow it, each with an optional factor. In "x_Fe1
// y_O1 0.5 z_O2", y_O1 takes the code of x_Fe1 with multiplier 0.5, and z_O2 takes it with the
// multiplier of x_Fe1. Followers are handled one by one, so an error leaves the earlier ones
// already tied.
void Read_Equal_Atoms(std::string_view text, Atom_List_Type& atoms) {
    const std::string all(Trimmed(text));
    std::vector<std::string> w;
    if (!Equal_Words(text, w)) return;
    auto fail = [](const std::string& m) { Set_Error(ERR_Codes, ERR_Codes_Mess, m); };

    // Turns a word such as "x_Fe1" into an atom number and a code-name index, or sets the error
    // and returns false. Index 12 passes here, because a follower may name all six betas.
    auto resolve = [&](const std::string& word, bool first, Named_Param& p) {
        const std::size_t u = word.find('_');
        if (u == std::string::npos) {
            Fail_Unmarked_Name(word, first);
            return false;
        }
        p.atom = Find_Atom(atoms, std::string_view(word).substr(u + 1));
        if (p.atom == 0) {
            fail(" Atom label not found for " + (first ? all : word));
            return false;
        }
        p.index = Code_Name_Index(word);
        if (p.index == 0) {
            fail((first ? "Code-name not found for parameter name: " : "Code-name not found for ") + word);
            return false;
        }
        if (p.index >= 13) {
            fail("Incompatible Code-name for parameter name: " + word);
            return false;
        }
        return true;
    };

    Named_Param ref;
    if (!resolve(w[0], true, ref)) return;
    Atom_Type& ra = atoms.Atom[std::size_t(ref.atom - 1)];
    // The index is tested first, since 12 has no single field to look up. The reference must
    // already be varied, as the followers borrow its code.
    if (ref.index == 12 || *Field_Of(ra, ref.index).code == 0)
        return fail("No refinable parameter was selected for " + w[0]);
    Register_Codes(atoms);
    const float ref_mult = *Field_Of(ra, ref.index).mult;

    for (std::size_t k = 1; k < w.size(); ++k) {
        Named_Param f;
        if (!resolve(w[k], false, f)) return;
        float factor = ref_mult;
        // A number behind the name is used as the factor and skipped as a word. When the next word
        // is a name, factor keeps the multiplier of the reference.
        if (k + 1 < w.size() && Is_Number(w[k + 1], &factor)) ++k;
        Atom_Type& fa = atoms.Atom[std::size_t(f.atom - 1)];
        // A follower already holding the reference's code would take the
        // reference's own code away with it.
        auto tied = [&](int index, int ref_index) {
            const int c = *Field_Of(fa, index).code;
            return c != 0 && c == *Field_Of(ra, ref_index).code;
        };
        if (f.index == 12) {
            // Each beta takes the code its partner holds after the removals,
            // so none of them may share a code with a beta of the reference.
            for (int j = 6; j <= 11; ++j)
                for (int r = 6; r <= 11; ++r)
                    if (tied(j, r)) return fail("The parameter " + w[k] + " already follows " + w[0]);
            for (int j = 6; j <= 11; ++j) {
                Atom_Field ff = Field_Of(fa, j);
                // The old code of the follower is withdrawn from all fields that share it before
                // the new one is written. A partner beta without a code leaves this one at 0 with
                // multiplier 0.
                if (*ff.code >= 1) Remove_Code_Atoms(*ff.code, atoms);
                *ff.code = *Field_Of(ra, j).code;
                *ff.mult = *ff.code == 0 ? 0.0f : factor;
            }
            Vectors.Num_Constraints += 6;
        } else {
            if (tied(f.index, ref.index)) return fail("The parameter " + w[k] + " already follows " + w[0]);
            Atom_Field ff = Field_Of(fa, f.index);
            // The code of the reference is read after this removal, not saved before it, so the
            // follower gets the number the reference holds at that moment.
            if (*ff.code >= 1) Remove_Code_Atoms(*ff.code, atoms);
            *ff.code = *Field_Of(ra, ref.index).code;
            *ff.mult = factor;
            ++Vectors.Num_Constraints;
        }
    }
}

}  // namespace LTCX_Refcodes
