// Codes of one molecule: its atoms (coordinates through the site of the
// group they sit in, Biso, occupancy), its centre and orientation; the
// instructions, values back and listing.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "math/fixed_format.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "molecules/molecules.hpp"
#include "refinement_codes/refcodes_internal.hpp"

namespace LTCX_Refcodes {

using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Record;
using LTCX_Molecules::Molecule_Type;
using LTCX_Text::Trimmed;
using namespace Detail;
namespace CS = LTCX_Crystallographic_Symmetry;

namespace {

// Returns void, so a void function can report and leave in one statement with `return Fail(...)`;
// the lambdas that return bool call it and then return false.
void Fail(const std::string& m) { Set_Error(ERR_Codes, ERR_Codes_Mess, m); }

// The atom count that the loops and the range check here rely on: the smallest of N_Atoms and the
// sizes of the ten per-atom arrays, with a negative N_Atoms taken as 0. With N_Atoms 10 and an
// Atom_Occ_Code of 8 entries it gives 8, so indexing these arrays below it stays in range. The
// sigma arrays are not part of the count; Molecule_Back sizes them itself.
int Molecule_Atoms(const Molecule_Type& m) {
    return int(std::min({std::size_t(std::max(m.N_Atoms, 0)), m.Atom_Label.size(), m.Atom_Coords.size(),
                         m.Atom_Coord_Numbers.size(), m.Atom_Coord_Codes.size(), m.Atom_Biso.size(),
                         m.Atom_Biso_Number.size(), m.Atom_Biso_Code.size(), m.Atom_Occ.size(),
                         m.Atom_Occ_Number.size(), m.Atom_Occ_Code.size()}));
}

// Gives the number, from 1, of the first atom with this label, and 0 when there is none. A blank
// label is turned away first, as it would otherwise match an atom that has no label.
int Find_Molecule_Atom(const Molecule_Type& m, std::string_view label) {
    if (Trimmed(label).empty()) return 0;
    for (int k = 0; k < Molecule_Atoms(m); ++k)
        if (Same_Name(m.Atom_Label[std::size_t(k)], label)) return k + 1;
    return 0;
}

// A view of one parameter by pointers into the molecule, so writing through it changes the
// molecule. Mind the member names behind it: `code`, the entry in the refined vector (0 when
// fixed), comes from the ..._Number(s) members, and `mult` from the ..._Code(s) members. The
// pointers hold only while the atom arrays are not resized.
struct Field {
    int* code;
    float* mult;
    float* value;
};

// The parameter of code-name index 1 .. 5 of atom a (from 1), or 13 .. 18
// of the molecule itself.
Field Param(Molecule_Type& m, int a, int index) {
    // An atom number of 0 is taken as 1, so a name that belongs to no atom can be passed with atom
    // 0. The slot k is not used at all for indexes 13 .. 18, which therefore work for a molecule
    // without atoms.
    const std::size_t k = std::size_t(std::max(a, 1) - 1);
    if (index <= 3) {
        const std::size_t i = std::size_t(index - 1);
        return {&m.Atom_Coord_Numbers[k][i], &m.Atom_Coord_Codes[k][i], &m.Atom_Coords[k][i]};
    }
    // Index 4 is Biso and 5 the occupancy, although lists in this code often handle 5 before 4.
    if (index == 4) return {&m.Atom_Biso_Number[k], &m.Atom_Biso_Code[k], &m.Atom_Biso[k]};
    if (index == 5) return {&m.Atom_Occ_Number[k], &m.Atom_Occ_Code[k], &m.Atom_Occ[k]};
    // Index 13 gives centre element 0 and 15 element 2. Callers have to turn away 6 .. 12
    // beforehand: they would land in this branch with an offset below zero.
    if (index <= 15) {
        const std::size_t i = std::size_t(index - 13);
        return {&m.Centre_Numbers[i], &m.Centre_Codes[i], &m.Centre[i]};
    }
    // Index 16 gives angle 0 and 18 angle 2. The thermal indexes 19 .. 21 have no field here and
    // must not be passed in.
    const std::size_t i = std::size_t(index - 16);
    return {&m.Orientation_Numbers[i], &m.Orientation_Codes[i], &m.Orientation[i]};
}

// The code-name index of a word; the thermal names, whose code-names hold a
// '_' of their own, are taken whole.
int Molecule_Code_Index(std::string_view word) {
    // These three names are tried before the general lookup and compared as prefixes, so whatever
    // follows the name in the word does not matter. The length test skips words too short to hold
    // the name.
    for (int i = 19; i <= 21; ++i) {
        const std::string_view name = Trimmed(Atom_Code_Names[std::size_t(i - 1)]);
        if (word.size() >= name.size() && Same_Name(word.substr(0, name.size()), name)) return i;
    }
    return Code_Name_Index(word);
}

// Where the label of a word with code-name index starts.
std::size_t Molecule_Label_At(std::string_view word, int index) {
    // For the other names the label starts after the first '_'; a word with no '_' gives npos + 1,
    // which is 0, so the whole word counts as label. The two equality readers clamp the result to
    // the word's length, because substr throws for a start beyond the end.
    return index >= 19 ? 5 : word.find('_') + 1;
}

// The index counts from 1 while the table counts from 0, so index 0, which stands for "not found",
// must be dealt with before calling this.
std::string Code_Name(int index) { return std::string(Trimmed(Atom_Code_Names[std::size_t(index - 1)])); }

// The molecule's 27 own fields in listing order: centre, orientation, T,
// L, S row by row, with the names the listing shows.
struct Own_Field {
    // Unlike Field this holds copies, so it can be built from a const molecule but cannot be used
    // to change one.
    int code;
    float mult;
    std::string name;
    int index;  // code-name index for centre and orientation, 0 for tensor terms
};
// The order of the 3 + 3 + 6 + 6 + 9 entries is the order of the lines in the listing, both for
// parameters and for constraints.
std::vector<Own_Field> Own_Fields(const Molecule_Type& m) {
    std::vector<Own_Field> f;
    for (std::size_t i = 0; i < 3; ++i)
        f.push_back({m.Centre_Numbers[i], m.Centre_Codes[i], Code_Name(int(13 + i)) + "entre", int(13 + i)});
    for (std::size_t i = 0; i < 3; ++i)
        f.push_back({m.Orientation_Numbers[i], m.Orientation_Codes[i], Code_Name(int(16 + i)) + "Orient",
                     int(16 + i)});
    // The terms of one tensor share a single name, and their index 0 tells
    // Molecule_Constraint_Lines that there are no instruction names to compare.
    for (std::size_t i = 0; i < 6; ++i) f.push_back({m.T_Numbers[i], m.T_Codes[i], "Th_T_", 0});
    for (std::size_t i = 0; i < 6; ++i) f.push_back({m.L_Numbers[i], m.L_Codes[i], "Th_L_", 0});
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) f.push_back({m.S_Numbers[i][j], m.S_Codes[i][j], "Th_S_", 0});
    return f;
}

}  // namespace

// The names the instructions give a centre coordinate or orientation angle
// (code-name index 13 .. 18): one named field and the "all" form.
std::array<std::string, 2> Detail::Molecule_Entry_Names(int index, std::string_view suffix) {
    // For index 13 and suffix "2" the two results are Code_Name(13) + "Mol2" and Code_Name(13) +
    // "entre_Mol2". The functions that add an entry and the one that lists constraints both take
    // the names from here; if the spellings differed, the field an entry is named after would be
    // listed as its own follower.
    const std::string all = index <= 15 ? "entre_Mol" : "Orient_Mol";
    return {Code_Name(index) + "Mol" + std::string(suffix), Code_Name(index) + all + std::string(suffix)};
}

// Turns the option into a list of code-name indexes and then frees or varies them one by one. The
// atom number is checked first, so even options 6 and 7, which touch only the centre or the
// orientation, need a valid atom. A mode other than "fix" or "var" changes nothing and sets no
// error.
void Set_Codes_Molecule(int option, std::string_view mode, int atom, int code_name,
                        const Refinement_Limits& limits, Molecule_Type& molecule,
                        const CS::Space_Group_Type& group) {
    Init_Err_Codes();
    if (atom < 1 || atom > Molecule_Atoms(molecule)) return Fail("Number of atom no defined");
    const bool fix = Trimmed(mode) == "fix", vary = Trimmed(mode) == "var";
    if (!fix && !vary) return;
    std::vector<int> params;
    switch (option) {
        case 0:
            // Indexes 6 .. 12 are refused because Param has no field for them in a molecule. The
            // thermal names 19 .. 21 pass both tests and leave the list empty, so nothing changes
            // and no error is set.
            if (code_name == 0 || (code_name >= 6 && code_name <= 12)) return Fail("Option not defined");
            if ((code_name >= 1 && code_name <= 5) || (code_name >= 13 && code_name <= 18)) params = {code_name};
            break;
        case 1: params = {1, 2, 3}; break;
        case 2: params = {5}; break;
        case 3: params = {4}; break;
        case 4: return Fail("Option not defined");
        // The order of this list is the order in which new entries are appended to the refined
        // vector: occupancy before Biso, then centre, then orientation.
        case 5: params = {1, 2, 3, 5, 4, 13, 14, 15, 16, 17, 18}; break;
        case 6: params = {13, 14, 15}; break;
        case 7: params = {16, 17, 18}; break;
        default: return;
    }
    // Called before the first code is touched, as in the other functions here that change codes;
    // keep it ahead of the loop.
    Register_Codes(molecule);
    const std::size_t k = std::size_t(atom - 1);
    const std::string label(Trimmed(molecule.Atom_Label[k]));
    for (int p : params) {
        // The field is looked up and its code read again in each pass, because a removal in an
        // earlier pass may have cleared it when both shared an entry.
        const Field f = Param(molecule, atom, p);
        if (fix) {
            // This frees every field of the molecule that holds the same code. Fixing a parameter
            // thus also fixes the ones tied to it, and fixing a follower fixes its father.
            if (*f.code != 0) Remove_Code_Molecule(*f.code, molecule);
            continue;
        }
        // Coordinates do not get an entry directly: the site symmetry in the group has a say. The
        // call is given the atom's three codes and multipliers together, not just the ones of this
        // coordinate, and so comes before the test for an existing code.
        if (p <= 3) {
            Vary_Site_Coordinate(std::size_t(p - 1), molecule.Atom_Coords[k], molecule.Atom_Coord_Numbers[k],
                                 molecule.Atom_Coord_Codes[k], label, atom, limits, group);
            continue;
        }
        // A parameter that is already refined, or follows another, keeps its code and multiplier.
        // Varying it twice therefore adds no second entry.
        if (*f.code != 0) continue;
        // Atom parameters are named by code-name and label. The molecule's own take the "all" form
        // with option 5 and the short form otherwise, so options 6 and 7 also give short names.
        // The last argument of the append below is the atom number, or 0 for the molecule's own
        // parameters.
        const std::string name =
            p <= 5 ? Code_Name(p) + label : Molecule_Entry_Names(p, {})[option == 5 ? 1 : 0];
        *f.mult = 1.0f;
        *f.code = Append_Refined_Param(*f.value, name, limits, p <= 5 ? atom : 0);
    }
}

// The entry leaves the refined vector only if some field of this molecule held the code; a code
// the molecule does not use leaves the vector as it is. The code is taken by value, so clearing
// the field it was read from does not change it midway.
void Remove_Code_Molecule(int c, Molecule_Type& molecule) {
    if (c < 1) return;
    Register_Codes(molecule);
    if (Remove_Code_Molecule_Fields(c, molecule)) Remove_Refined_Param(c);
}

// Clears the fields but leaves the refined vector alone, and tells whether any field matched. That
// split lets Remove_Code_MolCrystal go through several molecules and drop the shared entry a
// single time afterwards.
bool Detail::Remove_Code_Molecule_Fields(int c, Molecule_Type& molecule) {
    bool found = false;
    // The multiplier is reset along with the code, so a freed field carries no factor left over
    // from an earlier tie.
    auto clear = [&](int& code, float& mult) {
        if (code != c) return;
        code = 0;
        mult = 0.0f;
        found = true;
    };
    for (std::size_t i = 0; i < 3; ++i) clear(molecule.Centre_Numbers[i], molecule.Centre_Codes[i]);
    for (std::size_t i = 0; i < 3; ++i) clear(molecule.Orientation_Numbers[i], molecule.Orientation_Codes[i]);
    for (std::size_t i = 0; i < 6; ++i) clear(molecule.T_Numbers[i], molecule.T_Codes[i]);
    for (std::size_t i = 0; i < 6; ++i) clear(molecule.L_Numbers[i], molecule.L_Codes[i]);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) clear(molecule.S_Numbers[i][j], molecule.S_Codes[i][j]);
    for (int a = 1; a <= Molecule_Atoms(molecule); ++a)
        for (int p = 1; p <= 5; ++p) {
            const Field f = Param(molecule, a, p);
            clear(*f.code, *f.mult);
        }
    return found;
}

// Hands Parse_Vary_Group what is particular to a molecule: the number of atoms, the search for a
// label, the reading of a code-name, where the label starts, and what to do for an atom and
// code-name found. Option and mode reach Set_Codes_Molecule through the capture.
void Parse_Vary_Line_Molecule(int option, std::string_view mode, std::string_view text, Molecule_Type& molecule,
                              const CS::Space_Group_Type& group) {
    Parse_Vary_Group(
        text, Molecule_Atoms(molecule),
        [&](std::string_view label) { return Find_Molecule_Atom(molecule, label); }, Molecule_Code_Index,
        [&](int atom, int code_name, const Bounds& b) {
            Set_Codes_Molecule(option, mode, atom, code_name, b, molecule, group);
        },
        Molecule_Label_At);
}

// The first word is the father, the others are followers, each with an optional factor behind it.
// For the words F, A, 0.5, B the loop ties A with factor 0.5, steps over the number, and ties B
// with the father's own multiplier. Followers handled before an error stay tied.
void Read_Equal_Molecule(std::string_view text, Molecule_Type& molecule) {
    std::vector<std::string> w;
    if (!Equal_Words(text, w)) return;
    struct Named {
        int atom = 0, index = 0;
    };
    // False with the error set; a name of no atom parameter needs no atom.
    auto resolve = [&](const std::string& word, bool father, Named& p) {
        const std::size_t u = word.find('_');
        if (u == std::string::npos) {
            Fail_Unmarked_Name(word, father);
            return false;
        }
        // The code-name must be known before the label can be cut out, since where the label
        // starts depends on the index.
        p.index = Molecule_Code_Index(word);
        if (p.index == 0) {
            Fail((father ? "Code-name not found for parameter name: " : "Code-name not found for ") + word);
            return false;
        }
        p.atom = Find_Molecule_Atom(molecule,
                                    std::string_view(word).substr(std::min(Molecule_Label_At(word, p.index), word.size())));
        // Only indexes 1 .. 5 need an atom. For a centre or orientation name the atom may stay 0,
        // which Param accepts.
        if (p.index <= 5 && p.atom == 0) {
            Fail("Incompatible relation: " + word);
            return false;
        }
        // Keeps out the indexes for which Param has no field, so the calls below need no check of
        // their own.
        if (p.index >= 6 && p.index <= 12) {
            Fail((father ? "Incompatible Code-name for parameter name: " : "Incompatible Code-name for ") + word);
            return false;
        }
        return true;
    };
    Named father;
    if (!resolve(w[0], true, father)) return;
    // Of the three thermal names only index 21 gets through as father: 19 and 20 end in the error
    // below. With 21 the father's code counts as 0.
    const bool father_tensor = father.index >= 19;
    float m = 0.0f;
    if (!father_tensor) {
        // The father must already be refined; an equality never creates an entry. Its multiplier
        // becomes the default factor of the followers.
        const Field f = Param(molecule, father.atom, father.index);
        m = *f.mult;
        // A father Th_ name holds no code of its own: its followers are fixed.
        if (*f.code == 0) return Fail("No refinable parameter was selected for " + w[0]);
    } else if (father.index < 21) {
        return Fail("No refinable parameter was selected for " + w[0]);
    }
    Register_Codes(molecule);
    // Read afresh at every use rather than kept in a variable, so that a change made to the
    // father's code by a removal inside the loop is seen.
    auto father_code = [&] { return father_tensor ? 0 : *Param(molecule, father.atom, father.index).code; };
    for (std::size_t k = 1; k < w.size(); ++k) {
        Named d;
        if (!resolve(w[k], false, d)) return;
        float factor = m;
        // Bound before k moves on to a factor, so the error message below names the follower and
        // not the number after it.
        const std::string& word = w[k];
        // Is_Number writes the factor when the next word is a number, and that word is then
        // skipped; otherwise it is taken as the next follower.
        if (k + 1 < w.size() && Is_Number(w[k + 1], &factor)) ++k;
        // A thermal name has no field to tie, but it still counts as a constraint below.
        if (d.index < 19) {
            const Field f = Param(molecule, d.atom, d.index);
            // Removing a code the father holds would take the father's own parameter.
            if (*f.code != 0 && *f.code == father_code())
                return Fail("The parameter " + word + " already follows " + w[0]);
            // A follower with an entry of its own gives it up first. Other fields that shared this
            // entry are freed with it. The father's code is read after this step, not before.
            if (*f.code != 0) Remove_Code_Molecule(*f.code, molecule);
            *f.code = father_code();
            *f.mult = *f.code == 0 ? 0.0f : factor;
        }
        ++Vectors.Num_Constraints;
    }
}

// Passes Read_Instructions two handlers: one for the fix and vary lines, one for the remaining
// keywords, of which "equa" alone has an effect here.
void Read_RefCodes_Molecule(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                            Molecule_Type& molecule, const CS::Space_Group_Type& group) {
    auto fix_vary = [&](std::string_view mode, std::string& line, int ln, const std::string& whole) {
        int n = 0;
        std::vector<std::string> groups;
        Split_Option_Groups(line, n, groups);
        for (std::string& g : groups) {
            // Option 0 means that the group does not open with an option keyword; its first word
            // is then already part of the names and must not be cut off.
            const int option = Option_Number(g);
            if (option == 4) {
                // Set_Codes_Molecule would refuse option 4 as well, but here the line is at hand,
                // so the message can say where it stands. The error state is reset first, as this
                // path does not get to the call that would do so.
                Init_Err_Codes();
                Fail("Option bani does not apply to a molecule: " + Line_Where(lines, ln) + ": " + whole);
                return false;
            }
            if (option != 0) LTCX_String_Utilities::Cutst(g);
            Parse_Vary_Line_Molecule(option, mode, g, molecule, group);
            // Tested after every group, because setting codes for the next group resets the error
            // state and would hide a failure in this one.
            if (ERR_Codes) return false;
        }
        return true;
    };
    auto other = [&](std::string_view key, std::string& line, int, const std::string&) {
        if (key == "equa") Read_Equal_Molecule(line, molecule);
    };
    Read_Instructions(lines, first, last, fix_vary, other);
}

namespace {

// Values back into every field of a molecule, its atoms first; false (the
// error set) at a code beyond the vectors.
bool Molecule_Back(Molecule_Type& molecule, char m) {
    // Since Molecule_Atoms does not look at the deviation arrays, they have to be sized before
    // references into them are taken. Taking the maximum with the present size means they only
    // ever grow.
    const int atoms = Molecule_Atoms(molecule);
    // A record built before it had deviations gets them here.
    molecule.Atom_Coord_Sigmas.resize(std::max(molecule.Atom_Coord_Sigmas.size(), std::size_t(atoms)));
    molecule.Atom_Biso_Sigma.resize(std::max(molecule.Atom_Biso_Sigma.size(), std::size_t(atoms)));
    molecule.Atom_Occ_Sigma.resize(std::max(molecule.Atom_Occ_Sigma.size(), std::size_t(atoms)));
    for (int a = 1; a <= atoms; ++a)
        for (int p = 1; p <= 5; ++p) {
            const Field f = Param(molecule, a, p);
            const std::size_t k = std::size_t(a - 1);
            // Picks the deviation that belongs to the same parameter as the field, as Param does
            // not supply it: 1 .. 3 a coordinate, 4 Biso, 5 the occupancy.
            float& sigma = p <= 3 ? molecule.Atom_Coord_Sigmas[k][std::size_t(p - 1)]
                           : p == 4 ? molecule.Atom_Biso_Sigma[k]
                                    : molecule.Atom_Occ_Sigma[k];
            // The first failure ends the whole transfer. Fields that come later, the molecule's
            // own included, are then not updated.
            if (!Value_Back(*f.code, *f.mult, *f.value, sigma, m)) return false;
        }
    auto back = [&](int code, float mult, float& value, float& sigma) {
        return Value_Back(code, mult, value, sigma, m);
    };
    for (std::size_t i = 0; i < 3; ++i)
        if (!back(molecule.Centre_Numbers[i], molecule.Centre_Codes[i], molecule.Centre[i], molecule.Centre_Sigmas[i]))
            return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!back(molecule.Orientation_Numbers[i], molecule.Orientation_Codes[i], molecule.Orientation[i],
                  molecule.Orientation_Sigmas[i]))
            return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (!back(molecule.T_Numbers[i], molecule.T_Codes[i], molecule.T_Tensor[i], molecule.T_Sigmas[i]))
            return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (!back(molecule.L_Numbers[i], molecule.L_Codes[i], molecule.L_Tensor[i], molecule.L_Sigmas[i]))
            return false;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            if (!back(molecule.S_Numbers[i][j], molecule.S_Codes[i][j], molecule.S_Tensor[i][j],
                      molecule.S_Sigmas[i][j]))
                return false;
    return true;
}

// The parameter lines of a molecule's atoms, a blank line, and those of its
// own fields.
void Molecule_Param_Lines(std::ostream& os, const Molecule_Type& molecule) {
    auto& mol = const_cast<Molecule_Type&>(molecule);  // read only: the field view is shared
    // A code of 0 marks a fixed parameter and gives no line. The upper bound keeps out codes that
    // no longer have an entry in the vector.
    auto valid = [](int p) { return p >= 1 && p <= Vectors.Num_Refined; };
    for (int a = 1; a <= Molecule_Atoms(molecule); ++a)
        for (int p : {1, 2, 3, 5, 4}) {
            const Field f = Param(mol, a, p);
            if (valid(*f.code))
                os << Param_Line(Code_Name(p) + std::string(Trimmed(molecule.Atom_Label[std::size_t(a - 1)])),
                                 *f.code, *f.mult)
                   << '\n';
        }
    // Written even when no atom line precedes it or no own field follows, so this line is present
    // for each molecule listed.
    os << " \n";
    for (const Own_Field& f : Own_Fields(molecule))
        if (valid(f.code)) os << Param_Line(f.name, f.code, f.mult) << '\n';
}

// Constraint lines of a molecule's own fields: those that share an entry
// with another of them and carry none of the names the instructions give
// its own field (the suffix ends them: the molecule number in a crystal).
void Molecule_Constraint_Lines(std::ostream& os, const Molecule_Type& molecule, std::string_view suffix, int p,
                               int& running) {
    // Take an entry named after centre index 13 and held by indexes 13 and 14. The count is 2;
    // index 13 matches one of its own names and is passed over, and index 14 gives one line with
    // its multiplier. An entry held by a single own field gives no line, even if an atom holds it
    // too.
    const std::vector<Own_Field> own = Own_Fields(molecule);
    const std::string_view father = Trimmed(Vectors.Refined_Name[std::size_t(p - 1)]);
    if (std::count_if(own.begin(), own.end(), [p](const Own_Field& f) { return f.code == p; }) < 2) return;
    for (const Own_Field& f : own) {
        if (f.code != p) continue;
        // Tensor terms can match by the listing name only; the instruction names, both short and
        // "all" form, are compared for centre and orientation, where the index is not 0.
        bool own_field = f.name == father;
        if (f.index != 0)
            for (const std::string& n : Molecule_Entry_Names(f.index, suffix)) own_field = own_field || n == father;
        if (!own_field) Constraint_Line(os, running, f.name, father, f.mult);
    }
}

void Constraint_Header(std::ostream& os) {
    os << " \n => Constraints relations: " << Fmt_I(Vectors.Num_Constraints, 5) << "\n \n"
       << "       N.Constr     Name      Father    Factor\n"
       << "    =============================================\n";
}

}  // namespace

// The result of Molecule_Back is dropped because a failure is already recorded; callers find it in
// ERR_Codes.
void Vector_To_Molecule_Params(Molecule_Type& molecule, std::string_view mode) {
    Init_Err_Codes();
    Molecule_Back(molecule, Mode_Char(mode));
}

// Writes to standard output when `out` is null. Parameters come first, then the constraints among
// the atoms, and last those among the molecule's own fields; each part appears only if its counter
// is at least 1.
void Write_Refinable_Params_Molecule(const Molecule_Type& molecule, std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    const Refinable_Vectors& v = Vectors;
    auto& mol = const_cast<Molecule_Type&>(molecule);  // read only: the field view is shared
    const int atoms = Molecule_Atoms(molecule);
    if (v.Num_Refined >= 1) {
        std::ostringstream header;
        Write_Param_Header(header);
        // This listing's title stands over two blank lines.
        std::string h = header.str();
        // The insertion falls just after the newline that ends the title: "T\n \n" becomes "T\n \n
        // \n". It relies on Write_Param_Header writing that sequence; without it, npos + 1 is 0
        // and the blank line would go to the very start.
        h.insert(h.find("\n \n") + 1, " \n");
        os << h;
        Molecule_Param_Lines(os, molecule);
    }
    if (v.Num_Constraints < 1) return;
    Constraint_Header(os);
    int running = 0;
    for (int p = 1; p <= v.Num_Refined; ++p) {
        const std::string_view father = Trimmed(v.Refined_Name[std::size_t(p - 1)]);
        // Counts the atom parameters that share entry p; the comparison adds 1 for each match.
        // With fewer than two there is no relation among atoms to list.
        int holders = 0;
        for (int a = 1; a <= atoms; ++a)
            for (int q = 1; q <= 5; ++q) holders += *Param(mol, a, q).code == p;
        if (holders < 2) continue;
        for (int a = 1; a <= atoms; ++a)
            for (int q : {1, 2, 3, 4, 5}) {
                const Field f = Param(mol, a, q);
                if (*f.code != p) continue;
                const std::string name =
                    Code_Name(q) + std::string(Trimmed(molecule.Atom_Label[std::size_t(a - 1)]));
                // The field whose name equals the entry's name is the father itself, so it gets no
                // line.
                if (name == father) {
                    if (q >= 4) break;  // Biso or occupancy: the rest of this atom is skipped
                    continue;
                }
                Constraint_Line(os, running, name, father, *f.mult);
            }
    }
    // A second pass for the own fields, with the running number carried on from the atoms. The
    // empty suffix matches the names Set_Codes_Molecule gives for a single molecule.
    for (int p = 1; p <= v.Num_Refined; ++p) Molecule_Constraint_Lines(os, molecule, {}, p, running);
}

// ---- molecular crystal -----------------------------------------------------

namespace {

using LTCX_Atom_Lists::Atom_Type;
using LTCX_Molecules::Molecular_Crystal_Type;

// The stated count is held between 0 and the number of elements present, so the loops over free
// atoms cannot index beyond the vector. Mol_Count does the same for molecules.
int Free_Count(const Molecular_Crystal_Type& c) { return std::clamp<int>(c.N_Free, 0, int(c.Free_Atoms.size())); }
int Mol_Count(const Molecular_Crystal_Type& c) { return std::clamp<int>(c.N_Mol, 0, int(c.Molecules.size())); }

// A global atom number: a free atom (free from 1), or atom `atom` of
// molecule `mol` (both from 1); nothing when both are 0.
struct Crystal_Atom {
    int free = 0, mol = 0, atom = 0;
};
// With 2 free atoms and molecules of 3 and 4 atoms, number 6 becomes 4 after the free atoms and 1
// after molecule 1, which is atom 1 of molecule 2. Number 10 lies beyond the last atom and gives
// the empty result, as does any number below 1.
Crystal_Atom Decode(const Molecular_Crystal_Type& c, int n) {
    if (n < 1) return {};
    if (n <= Free_Count(c)) return {n, 0, 0};
    n -= Free_Count(c);
    for (int k = 1; k <= Mol_Count(c); ++k) {
        const int atoms = Molecule_Atoms(c.Molecules[std::size_t(k - 1)]);
        if (n <= atoms) return {0, k, n};
        n -= atoms;
    }
    return {};
}
// The global number of atom j of molecule k.
int Global(const Molecular_Crystal_Type& c, int k, int j) {
    // The inverse of Decode for molecule atoms: with the same crystal, atom 1 of molecule 2 is 2 +
    // 3 + 1 = 6. Both have to count through Free_Count and Molecule_Atoms, or the numbers would
    // drift apart.
    int n = Free_Count(c);
    for (int m = 1; m < k; ++m) n += Molecule_Atoms(c.Molecules[std::size_t(m - 1)]);
    return n + j;
}
// The molecules a selector names; false for -1 (free atoms only) or one
// beyond the crystal, with the error set.
bool Selected(const Molecular_Crystal_Type& c, int selector, std::vector<int>& mols) {
    // Selector 0 means every molecule, n molecule n alone. A selector below -1 is not reported and
    // leaves the list empty, so the caller tests for it itself.
    mols.clear();
    if (selector == -1) {
        Fail("Option Not defined");
        return false;
    }
    if (selector > Mol_Count(c)) {
        Fail("Number of molecule no defined: " + std::to_string(selector));
        return false;
    }
    if (selector == 0)
        for (int k = 1; k <= Mol_Count(c); ++k) mols.push_back(k);
    else if (selector >= 1)
        mols.push_back(selector);
    return true;
}

}  // namespace

// An entry may be shared by free atoms and molecules alike, so the whole crystal is searched
// before the entry is dropped, and it is dropped once however many fields held it.
void Remove_Code_MolCrystal(int c, Molecular_Crystal_Type& crystal) {
    if (c < 1) return;
    Register_Codes(crystal);
    bool found = false;
    for (int k = 0; k < Free_Count(crystal); ++k)
        for (const Atom_Field& f : Fields(crystal.Free_Atoms[std::size_t(k)]))
            if (*f.code == c) {
                *f.code = 0;
                *f.mult = 0.0f;
                found = true;
            }
    // The molecules' fields are cleared here; the entry is dropped once below.
    for (int k = 0; k < Mol_Count(crystal); ++k)
        found = Remove_Code_Molecule_Fields(c, crystal.Molecules[std::size_t(k)]) || found;
    if (found) Remove_Refined_Param(c);
}

// Works in two parts: first the parameters of the atom with this global number, then the centre
// and orientation of the molecules chosen by the selector. The selector plays no part in the
// first, the atom number does not choose the molecule in the second.
void Set_Codes_MolCrystal(int option, std::string_view mode, int atom, int code_name,
                          const Refinement_Limits& limits, Molecular_Crystal_Type& crystal, int selector) {
    Init_Err_Codes();
    if (atom < 1) return Fail("Number of atom no defined");
    const bool fix = Trimmed(mode) == "fix", vary = Trimmed(mode) == "var";
    if (!fix && !vary) return;
    if (option < 0 || option > 8 || (option == 0 && (code_name < 0 || code_name > 21))) return;
    if (option == 0 && code_name == 0) return Fail("Option Not defined");
    // Option 8 and the thermal names are accepted without error but change no code.
    if (option == 8 || (option == 0 && code_name >= 19)) return;
    Register_Codes(crystal);
    const Crystal_Atom at = Decode(crystal, atom);
    // True when the request involves an atom: options 0 .. 5, except for a single centre or
    // orientation name. For option 5 a number beyond the last atom thus also leaves the molecules'
    // own parameters alone.
    const bool atom_part = option <= 5 && !(option == 0 && code_name >= 13);
    if (atom_part && at.free == 0 && at.mol == 0) return;  // beyond the last atom
    // The atom's parameters (1 .. 11 single fields, 12 the six betas).
    std::vector<int> params;
    switch (option) {
        case 0: if (code_name <= 12) params = {code_name}; break;
        case 1: params = {1, 2, 3}; break;
        case 2: params = {5}; break;
        case 3: params = {4}; break;
        case 4: params = {12}; break;
        case 5: params = {1, 2, 3, 5, 4, 12}; break;
        default: break;
    }
    if (at.mol != 0) {
        // Atoms in molecules have no betas. Asking for them by option 4 or by name is an error,
        // while option 5 merely drops them: {1, 2, 3, 5, 4, 12} becomes {1, 2, 3, 5, 4}.
        const bool anisotropic = std::any_of(params.begin(), params.end(), [](int p) { return p >= 6; });
        if (anisotropic && option != 5) return Fail("Option Not defined");
        std::erase_if(params, [](int p) { return p >= 6; });
    }
    for (int p : params) {
        if (at.free != 0) {
            Atom_Type& a = crystal.Free_Atoms[std::size_t(at.free - 1)];
            if (fix) {
                const auto f = Fields(a);
                if (p == 12) {
                    // The six betas may hold different codes, so they are removed separately. Each
                    // is tested just before its turn, since an earlier removal has already cleared
                    // those that shared its code.
                    for (std::size_t j = 0; j < 6; ++j)
                        if (a.Aniso_Code[j] != 0) Remove_Code_MolCrystal(a.Aniso_Code[j], crystal);
                } else if (*f[std::size_t(p - 1)].code != 0) {
                    Remove_Code_MolCrystal(*f[std::size_t(p - 1)].code, crystal);
                }
            } else {
                Vary_Atom_Param(p, a, atom, limits, crystal.Crystal_SpG);
            }
            continue;
        }
        Molecule_Type& m = crystal.Molecules[std::size_t(at.mol - 1)];
        const Field f = Param(m, at.atom, p);
        if (fix) {
            // The crystal-wide removal is needed here: Remove_Code_Molecule would clear this
            // molecule only and leave the code in free atoms or other molecules tied to it.
            if (*f.code != 0) Remove_Code_MolCrystal(*f.code, crystal);
            continue;
        }
        const std::size_t k = std::size_t(at.atom - 1);
        const std::string label(Trimmed(m.Atom_Label[k]));
        // As for a single molecule, but what goes along with the entry is the global atom number,
        // not the number within the molecule.
        if (p <= 3) {
            Vary_Site_Coordinate(std::size_t(p - 1), m.Atom_Coords[k], m.Atom_Coord_Numbers[k],
                                 m.Atom_Coord_Codes[k], label, atom, limits, crystal.Crystal_SpG);
        } else if (*f.code == 0) {
            *f.mult = 1.0f;
            *f.code = Append_Refined_Param(*f.value, Code_Name(p) + label, limits, atom);
        }
    }
    // The molecules' own parameters (13 .. 18).
    std::vector<int> own;
    // Option 5 takes centre and orientation, 6 the centre, 7 the orientation. With no such
    // parameter asked for, the selector is never looked at.
    if (option == 0 && code_name >= 13) own = {code_name};
    if (option == 5 || option == 6) own.insert(own.end(), {13, 14, 15});
    if (option == 5 || option == 7) own.insert(own.end(), {16, 17, 18});
    if (own.empty()) return;
    std::vector<int> mols;
    if (selector < -1 || !Selected(crystal, selector, mols)) return;
    // Fixes or varies one own parameter p of molecule k. The atom number 1 given to Param is a
    // dummy, as these indexes do not use it.
    auto one = [&](int k, int p) {
        Molecule_Type& m = crystal.Molecules[std::size_t(k - 1)];
        const Field f = Param(m, 1, p);
        if (fix) {
            if (*f.code != 0) Remove_Code_MolCrystal(*f.code, crystal);
            return;
        }
        if (*f.code != 0) return;
        const auto names = Molecule_Entry_Names(p, std::to_string(k));
        // The short form is used only for a centre coordinate named singly for every molecule. For
        // molecule 2 and index 13 that gives Code_Name(13) + "Mol2"; when the selector is 2 the
        // name is Code_Name(13) + "entre_Mol2". The entry is stored with -k, which tells it from
        // the positive numbers of atoms.
        const bool short_name = p <= 15 && option == 0 && selector == 0;
        *f.mult = 1.0f;
        *f.code = Append_Refined_Param(*f.value, names[short_name ? 0 : 1], limits, -k);
    };
    // Varying all of every molecule numbers the centres before the orientations.
    if (vary && option == 5 && selector == 0) {
        // For two molecules this appends six centre coordinates and then six angles; the loop in
        // the other branch would append centre and angles of molecule 1 before those of molecule
        // 2. Fixing needs no such order.
        for (int k : mols)
            for (int p : {13, 14, 15}) one(k, p);
        for (int k : mols)
            for (int p : {16, 17, 18}) one(k, p);
    } else {
        for (int k : mols)
            for (int p : own) one(k, p);
    }
}

void Parse_Vary_Line_MolCrystal(int option, std::string_view mode, std::string_view text,
                                Molecular_Crystal_Type& crystal, int selector) {
    Init_Err_Codes();
    if (selector < -1 || selector > Mol_Count(crystal))
        return Fail("Number of molecule no defined: " + std::to_string(selector));
    // The atoms of the selection, numbered from 1 within it.
    const int first = selector == -1 ? 0 : Global(crystal, selector == 0 ? 1 : selector, 1) - 1;
    int count = Free_Count(crystal);
    if (selector == 0) {
        count = 0;
        for (int k = 1; k <= Mol_Count(crystal); ++k) count += Molecule_Atoms(crystal.Molecules[std::size_t(k - 1)]);
    } else if (selector >= 1) {
        count = Molecule_Atoms(crystal.Molecules[std::size_t(selector - 1)]);
    }
    // Returns a number within the selection, not a global one. Among free atoms the first match is
    // taken.
    auto find = [&](std::string_view label) {
        if (selector == -1) {
            for (int k = 1; k <= Free_Count(crystal); ++k)
                if (Same_Name(crystal.Free_Atoms[std::size_t(k - 1)].Label, label)) return k;
            return 0;
        }
        int found = 0;  // the last molecule holding the label wins
        for (int k = selector == 0 ? 1 : selector; k <= (selector == 0 ? Mol_Count(crystal) : selector); ++k) {
            const int j = Find_Molecule_Atom(crystal.Molecules[std::size_t(k - 1)], label);
            if (j != 0) found = Global(crystal, k, j) - first;
        }
        return found;
    };
    Parse_Vary_Group(
        text, count, find, Molecule_Code_Index,
        [&](int object, int code_name, const Bounds& b) {
            // Adding the offset turns the number within the selection into the global one that
            // Set_Codes_MolCrystal expects: object 1 of molecule 2 in the example becomes 6.
            Set_Codes_MolCrystal(option, mode, first + object, code_name, b, crystal, selector);
        },
        Molecule_Label_At);
}

namespace {

// The molecule number a word names after "MOL": -1 without "MOL", 0 for
// "MOL" alone, n for MOLn; -2 (the error set) for anything else after it
// or a molecule the crystal lacks.
int Word_Selector(std::string_view word, const Molecular_Crystal_Type& crystal) {
    // The search runs on an upper-case copy, so the case of the word does not matter. "MOL2" gives
    // 2 and "MOL2A" is an error. "MOL0" gives 0, the same as "MOL" alone.
    const std::string upper = LTCX_String_Utilities::U_Case(word);
    const std::size_t at = upper.find("MOL");
    if (at == std::string::npos) return -1;
    const std::string rest(Trimmed(std::string_view(upper).substr(at + 3)));
    const std::size_t lead = rest.find_first_not_of(' ');
    if (lead == std::string::npos) return 0;
    const std::string digits = rest.substr(lead);
    // The limit of six digits comes before std::stoi, which would throw for a number too large for
    // an int.
    if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        Fail("The molecule number of " + std::string(word) + " is no number");
        return -2;
    }
    const int n = std::stoi(digits);
    if (n > Mol_Count(crystal)) {
        Fail("No molecule " + std::to_string(n) + " in the crystal for " + std::string(word));
        return -2;
    }
    return n;
}

}  // namespace

// Same word order as Read_Equal_Molecule, a father and then followers with optional factors, but a
// name may reach free atoms, one molecule or every molecule, so one follower can stand for several
// fields.
void Read_Equal_MolCrystal(std::string_view text, Molecular_Crystal_Type& crystal) {
    std::vector<std::string> w;
    if (!Equal_Words(text, w)) return;
    struct Named {
        int selector = -1, index = 0;
        Crystal_Atom at;
    };
    auto resolve = [&](const std::string& word, bool father, Named& p) {
        if (word.find('_') == std::string::npos) {
            Fail_Unmarked_Name(word, father);
            return false;
        }
        // Done first, so that a bad molecule number is reported as such and not as a missing
        // label.
        p.selector = Word_Selector(word, crystal);
        if (p.selector == -2) return false;
        p.index = Molecule_Code_Index(word);
        if (p.index == 0) {
            Fail((father ? "Code-name not found for parameter name: " : "Code-name not found for ") + word);
            return false;
        }
        const std::string_view label = std::string_view(word).substr(std::min(Molecule_Label_At(word, p.index), word.size()));
        // Free atoms first; then the last molecule holding the label.
        int global = 0;
        // Running downwards lets the lowest-numbered of several free atoms with the label win.
        for (int k = Free_Count(crystal); k >= 1; --k)
            if (Same_Name(crystal.Free_Atoms[std::size_t(k - 1)].Label, label)) global = k;
        // A match in a molecule is stored negative, so the search goes on and a later molecule
        // replaces it; a positive number, from a free atom, stops the loop at once. With 2 free
        // atoms and molecules of 3 and 4, a label at atom 2 of molecule 1 and atom 1 of molecule 2
        // gives -4, then -6, hence 6.
        for (int m = 1; m <= Mol_Count(crystal) && global <= 0; ++m)
            if (const int j = Find_Molecule_Atom(crystal.Molecules[std::size_t(m - 1)], label); j != 0)
                global = -Global(crystal, m, j);
        global = std::abs(global);
        p.at = Decode(crystal, global);
        if (p.index <= 12 && global == 0) {
            Fail("Incompatible option for parameter name: " + word);
            return false;
        }
        // Betas exist on free atoms only, so the call to Param in `fields` never sees an index of
        // 6 .. 12.
        if (p.index >= 6 && p.index <= 12 && p.at.mol != 0) {
            Fail("Option no valid");
            return false;
        }
        // A centre or orientation name must say which molecule it means, through "MOL" or "MOLn"
        // in the word.
        if (p.index >= 13 && p.index <= 18 && (p.selector == -1 || Mol_Count(crystal) == 0)) {
            Fail("Option no valid");
            return false;
        }
        return true;
    };
    // The fields a name ties: one, the six betas, or a field of every molecule.
    auto fields = [&](const Named& p, int beta_term) {
        std::vector<std::pair<int*, float*>> f;
        if (p.index <= 12) {
            if (p.at.free != 0) {
                const auto af = Fields(crystal.Free_Atoms[std::size_t(p.at.free - 1)]);
                const int i = p.index == 12 ? beta_term : p.index;
                f.push_back({af[std::size_t(i - 1)].code, af[std::size_t(i - 1)].mult});
            } else {
                const Field mf = Param(crystal.Molecules[std::size_t(p.at.mol - 1)], p.at.atom, p.index);
                f.push_back({mf.code, mf.mult});
            }
        } else if (p.index <= 18) {
            for (int k = p.selector == 0 ? 1 : p.selector; k <= (p.selector == 0 ? Mol_Count(crystal) : p.selector); ++k) {
                const Field mf = Param(crystal.Molecules[std::size_t(k - 1)], 1, p.index);
                f.push_back({mf.code, mf.mult});
            }
        }
        return f;
    };
    Named father;
    if (!resolve(w[0], true, father)) return;
    // The father's field: molecule 1 for every molecule; Bns_ and thermal names hold none.
    auto father_field = [&](int beta_term) -> std::pair<int*, float*> {
        // Asked with beta_term 0, index 12 names no single field. The test below uses just that,
        // so a Bns_ father ends in the error for a missing refinable parameter.
        if (father.index >= 19 || (father.index == 12 && beta_term == 0)) return {nullptr, nullptr};
        Named one = father;
        if (one.selector == 0) one.selector = 1;
        const auto f = fields(one, beta_term);
        return f.empty() ? std::pair<int*, float*>{nullptr, nullptr} : f.front();
    };
    const auto ff = father_field(0);
    // The father must already be refined, except for index 21, which has no field and passes on
    // code 0.
    if ((ff.first == nullptr || *ff.first == 0) && father.index != 21)
        return Fail("No refinable parameter was selected for " + w[0]);
    const float m = ff.second ? *ff.second : 0.0f;
    Register_Codes(crystal);
    for (std::size_t k = 1; k < w.size(); ++k) {
        Named d;
        if (!resolve(w[k], false, d)) return;
        float factor = m;
        const std::string& word = w[k];
        if (k + 1 < w.size() && Is_Number(w[k + 1], &factor)) ++k;
        if (d.index >= 19) {
            ++Vectors.Num_Constraints;
            continue;
        }
        // The betas are copied from the father's atom, whichever single field of it the father
        // names, so that atom has to be a free one.
        if (d.index == 12 && father.at.free == 0) return Fail("Option no valid");
        const int terms = d.index == 12 ? 6 : 1;
        for (int t = 1; t <= terms; ++t) {
            // Term 1 is index 6 and term 6 is index 11; 0 means that the follower is not a Bns_
            // name.
            const int beta = d.index == 12 ? 5 + t : 0;
            // A Bns_ follower takes each beta from the same beta of the father atom.
            auto code_of_father = [&] {
                // Looked up again at each call, so a father's code changed by a removal between
                // two targets is not used in its old state.
                Named fb = father;
                fb.index = 12;
                const auto f = d.index == 12 ? fields(fb, beta).front() : father_field(0);
                return f.first ? *f.first : 0;
            };
            const auto targets = fields(d, beta);
            // The targets are tested together before the first is changed. If molecule 3 already
            // follows the father, molecules 1 and 2 are left as they were.
            for (const auto& [code, mult] : targets)
                if (*code != 0 && *code == code_of_father())
                    return Fail("The parameter " + word + " already follows " + w[0]);
            for (const auto& [code, mult] : targets) {
                // The old entry goes before the new code is written. If several targets shared it,
                // the first removal clears them all, and the test for 0 skips the rest.
                if (*code != 0) Remove_Code_MolCrystal(*code, crystal);
                *code = code_of_father();
                *mult = factor;
            }
            // Counts fields, not words: a centre name for every one of 3 molecules adds 3, and a
            // Bns_ follower adds 1 for each of its six terms.
            Vectors.Num_Constraints += std::max<int>(1, int(targets.size()));
        }
    }
}

void Read_RefCodes_MolCrystal(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                              Molecular_Crystal_Type& crystal) {
    auto fix_vary = [&](std::string_view mode, std::string& line, int ln, const std::string& whole) {
        // The word after the keyword selects the atoms: MOLn, MOL, or the free atoms.
        const std::string word = line.substr(0, line.find(' '));
        int selector = -1;
        if (LTCX_String_Utilities::U_Case(word.substr(0, 3)) == "MOL") {
            Init_Err_Codes();
            selector = Word_Selector(word, crystal);
            if (selector == -2) {
                // Extends the message that Word_Selector has just set by the place in the input;
                // the new text is put together in full before Fail replaces the old one.
                Fail(std::string(Trimmed(ERR_Codes_Mess)) + ": " + Line_Where(lines, ln) + ": " + whole);
                return false;
            }
        }
        // The selecting word is cut in every case, also when it means the free atoms, so the
        // groups start at the word after it.
        LTCX_String_Utilities::Cutst(line);
        int n = 0;
        std::vector<std::string> groups;
        Split_Option_Groups(line, n, groups);
        for (std::string& g : groups) {
            const int option = Option_Number(g);
            if (option != 0) LTCX_String_Utilities::Cutst(g);
            // Option 4 is passed on here, unlike for a single molecule, since free atoms do have
            // betas; Set_Codes_MolCrystal decides by the atom.
            Parse_Vary_Line_MolCrystal(option, mode, g, crystal, selector);
            if (ERR_Codes) return false;
        }
        return true;
    };
    auto other = [&](std::string_view key, std::string& line, int, const std::string&) {
        if (key == "equa") Read_Equal_MolCrystal(line, crystal);
    };
    Read_Instructions(lines, first, last, fix_vary, other);
}

// Free atoms come first, then the molecules in order, and the first failure ends the transfer.
// What has been updated by then stays updated, so check ERR_Codes before using the crystal.
void Vector_To_MolCrystal_Params(Molecular_Crystal_Type& crystal, std::string_view mode) {
    Init_Err_Codes();
    const char m = Mode_Char(mode);
    for (int k = 0; k < Free_Count(crystal); ++k)
        for (const Atom_Field& f : Fields(crystal.Free_Atoms[std::size_t(k)]))
            if (!Value_Back(*f.code, *f.mult, *f.value, *f.sigma, m)) return;
    for (int k = 0; k < Mol_Count(crystal); ++k)
        if (!Molecule_Back(crystal.Molecules[std::size_t(k)], m)) return;
}

void Write_Refinable_Params_MolCrystal(const Molecular_Crystal_Type& crystal, std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    const Refinable_Vectors& v = Vectors;
    if (v.Num_Refined >= 1) {
        std::ostringstream header;
        Write_Param_Header(header);
        std::string h = header.str();
        h.insert(h.find("=>") + 2, " ");  // this listing's title has two blanks after the arrow
        os << h;
        // Positions in the result of Fields, from 0: the swapped 4 and 3 put the occupancy before
        // Biso, the same order as in the lines of molecule atoms.
        static constexpr std::array<std::size_t, 11> order{0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10};
        for (int k = 0; k < Free_Count(crystal); ++k) {
            const Atom_Type& a = crystal.Free_Atoms[std::size_t(k)];
            const auto f = Fields(a);
            for (std::size_t i : order) {
                // Fixed parameters hold 0 and give no line; the upper bound keeps to entries that
                // exist in the vector.
                const int p = *f[i].code;
                if (p >= 1 && p <= v.Num_Refined)
                    os << Param_Line(Code_Name(f[i].name) + std::string(Trimmed(a.Label)), p, *f[i].mult) << '\n';
            }
        }
        for (int k = 0; k < Mol_Count(crystal); ++k) Molecule_Param_Lines(os, crystal.Molecules[std::size_t(k)]);
    }
    if (v.Num_Constraints < 1) return;
    Constraint_Header(os);
    // Comes after the header, so constraints counted without a refined parameter still give the
    // heading with the count, but no lines.
    if (v.Num_Refined < 1) return;
    int running = 0;
    // The span ends at Free_Count, not at the size of the vector, so surplus elements beyond
    // N_Free are not listed.
    Atom_Constraint_Lines(os, std::span(crystal.Free_Atoms.data(), std::size_t(Free_Count(crystal))), running);
    // The lines are grouped by entry and then by molecule. The suffix k + 1 is the molecule number
    // from 1, as in the names Set_Codes_MolCrystal gives; any other numbering would list the
    // father as a follower.
    for (int p = 1; p <= v.Num_Refined; ++p)
        for (int k = 0; k < Mol_Count(crystal); ++k)
            Molecule_Constraint_Lines(os, crystal.Molecules[std::size_t(k)], std::to_string(k + 1), p, running);
}

}  // namespace LTCX_Refcodes
