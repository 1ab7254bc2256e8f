// Codes of magnetic domain populations and of magnetic atoms (the Fourier
// components of their moments in the working slot, their phases and basis
// coefficients), their instructions, values back and listing.
#include <algorithm>
#include <iostream>

#include "magnetic/magnetic_k_structures.hpp"
#include "math/point_sets.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "refinement_codes/refcodes_internal.hpp"

namespace LTCX_Refcodes {

using LTCX_Atom_Lists::Magnetic_Atom_List_Type;
using LTCX_Atom_Lists::Magnetic_Atom_Type;
using LTCX_Error::Set_Error;
using LTCX_Magnetic_Symmetry::Magnetic_Domain_Type;
using LTCX_Magnetic_Symmetry::MagSymm_k_Type;
using LTCX_Text::Trimmed;
using namespace Detail;

// The position in this table, from 1, is the parameter's index throughout the magnetic code: 1 to
// 6 are Cartesian components, 7 to 12 their spherical forms, 13 the phase and 14 to 25 the basis
// coefficients. Magnetic_Param and the loops over parameters rely on these ranges, so entries
// cannot be moved or inserted without changing them too.
const std::array<std::string, N_Magnetic_Code_Names> Magnetic_Code_Names = {
    "Rx_   ", "Ry_   ", "Rz_   ", "Ix_   ", "Iy_   ", "Iz_   ", "Rm_   ", "Rphi_ ", "Rth_  ",
    "Im_   ", "Iphi_ ", "Ith_  ", "MagPh_", "C1_   ", "C2_   ", "C3_   ", "C4_   ", "C5_   ",
    "C6_   ", "C7_   ", "C8_   ", "C9_   ", "C10_  ", "C11_  ", "C12_  "};

namespace {

void Fail(const std::string& m) { Set_Error(ERR_Codes, ERR_Codes_Mess, m); }

// ---- domains ---------------------------------------------------------------

int Domain_Count(const Magnetic_Domain_Type& d) { return std::clamp(d.Num_Domains, 0, Magnetic_Domain_Type::Max_Domains); }
// Without chirality only the first population of a domain is looked at, whatever the second one
// holds.
int Populations(const Magnetic_Domain_Type& d) { return d.Chirality ? 2 : 1; }

struct Population_Ref {
    int domain = 0, population = 0;  // from 1; domain 0: none
};

// The population an EQUAL name designates: the name is cut eight
// characters after its first lower-case 'd'; the last domain with a
// matching label wins, its first population first.
Population_Ref Find_Population(const Magnetic_Domain_Type& d, std::string_view word) {
    Population_Ref r;
    const std::size_t p = word.find('d');
    if (p == std::string_view::npos) return r;
    // The cut keeps the 'd' itself and up to eight characters after it: with the 'd' at position
    // 3, counted from 0, the name is at most 12 characters long.
    const std::string_view name = word.substr(0, p + 9);
    for (int i = 1; i <= Domain_Count(d); ++i)
        for (int j = 1; j <= Populations(d); ++j)
            if (Same_Name(d.Domain_Label[std::size_t(i - 1)][std::size_t(j - 1)], name)) {
                // The break leaves only the loop over populations, so a later domain with the same
                // label still replaces this result.
                r = {i, j};
                break;
            }
    return r;
}

}  // namespace

// Every label in use is compared with every word, and a word that matches none is passed over
// without an error. No bounds are read from the line; each population gets the same fixed limits.
// A word given twice changes nothing the second time, because the code is by then already set or
// already cleared.
void Parse_Vary_Line_Magnetic_Domains(int option, std::string_view mode, std::string_view text,
                                      Magnetic_Domain_Type& domains) {
    Init_Err_Codes();
    int count = 0;
    const std::vector<std::string> w = Words(text, 30, count);
    for (int i = 1; i <= Domain_Count(domains); ++i)
        for (int j = 1; j <= Populations(domains); ++j)
            for (const std::string& word : w)
                if (Same_Name(domains.Domain_Label[std::size_t(i - 1)][std::size_t(j - 1)], word))
                    Set_Codes_Magnetic_Domain(option, mode, i, j, {0.0f, 1.0f, 0.01f, 1}, domains);
}

// Only option 4 does any work: option 1 and negative options are passed over in silence, like an
// unknown mode, while the others raise an error. The domain and population numbers count from 1
// and are checked before anything else.
void Set_Codes_Magnetic_Domain(int option, std::string_view mode, int domain, int population,
                               const Refinement_Limits& limits, Magnetic_Domain_Type& domains) {
    Init_Err_Codes();
    if (domain < 1 || domain > Domain_Count(domains) || population < 1 || population > Populations(domains))
        return Fail("Number of domains no defined");
    const bool fix = Trimmed(mode) == "fix", vary = Trimmed(mode) == "var";
    if (!fix && !vary) return;
    if (option == 0 || option == 2 || option == 3 || option >= 5) return Fail("Option not defined");
    if (option != 4) return;
    Register_Codes(domains);
    const std::size_t i = std::size_t(domain - 1), j = std::size_t(population - 1);
    int& code = domains.Pop_Code[i][j];
    if (fix) {
        // This removes the parameter itself, so the populations tied to the same code become fixed
        // along with this one.
        if (code != 0) Remove_Code_Magnetic_Domains(code, domains);
        return;
    }
    // A population that already has a code keeps it, whether it is free or follows another, so a
    // repeated vary adds no second parameter.
    if (code != 0) return;
    domains.Pop_Mult[i][j] = 1.0f;
    // The closing 0 stands where magnetic atoms pass their atom number, as a population belongs to
    // no single atom.
    code = Append_Refined_Param(domains.Population[i][j], Trimmed(domains.Domain_Label[i][j]), limits, 0);
}

// c must stay a copy: callers pass a Pop_Code entry that the loop itself sets to 0, and a
// reference would change in the middle of the search.
void Remove_Code_Magnetic_Domains(int c, Magnetic_Domain_Type& domains) {
    if (c < 1) return;
    Register_Codes(domains);
    bool found = false;
    for (int i = 0; i < Domain_Count(domains); ++i)
        for (int j = 0; j < Populations(domains); ++j)
            if (domains.Pop_Code[std::size_t(i)][std::size_t(j)] == c) {
                domains.Pop_Code[std::size_t(i)][std::size_t(j)] = 0;
                domains.Pop_Mult[std::size_t(i)][std::size_t(j)] = 0.0f;
                found = true;
            }
    // The parameter is removed once, after its holders are cleared, and not at all if no
    // population held the code. The removal lowers higher codes, so a code copied before this call
    // may be out of date after it.
    if (found) Remove_Refined_Param(c);
}

// The first name is the reference and the others follow it, each with an optional factor after its
// name. For a reference with multiplier 1, the words A, B, 0.5, C, where each name stands for a
// valid label, tie B with factor 0.5 and C with factor 1.
void Read_Equal_Magnetic_Domains(std::string_view text, Magnetic_Domain_Type& domains) {
    std::vector<std::string> w;
    if (!Equal_Words(text, w)) return;
    if (w[0].find('d') == std::string::npos) return Fail_Unmarked_Name(w[0], true);
    const Population_Ref ref = Find_Population(domains, w[0]);
    if (ref.domain == 0) return Fail("No magnetic domain was found for " + w[0]);
    // Every name is resolved before any population changes.
    struct Follower {
        Population_Ref at;
        float factor;
        std::string word;
    };
    std::vector<Follower> followers;
    const std::size_t ri = std::size_t(ref.domain - 1), rj = std::size_t(ref.population - 1);
    for (std::size_t k = 1; k < w.size(); ++k) {
        if (w[k].find('d') == std::string::npos) return Fail_Unmarked_Name(w[k], false);
        const Population_Ref f = Find_Population(domains, w[k]);
        if (f.domain == 0) return Fail("No magnetic domain was found for " + w[k]);
        // The reference's multiplier is the default when no number comes after the name.
        float factor = domains.Pop_Mult[ri][rj];
        // The name is kept before k moves on to the factor, because a later error message still
        // needs it.
        const std::string word = w[k];
        if (k + 1 < w.size() && Is_Number(w[k + 1], &factor)) ++k;
        followers.push_back({f, factor, word});
    }
    Register_Codes(domains);
    for (const Follower& f : followers) {
        int& code = domains.Pop_Code[std::size_t(f.at.domain - 1)][std::size_t(f.at.population - 1)];
        // Removing a code the reference holds would fix the reference too.
        if (code != 0 && code == domains.Pop_Code[ri][rj])
            return Fail("The parameter " + f.word + " already follows " + w[0]);
        if (code != 0) Remove_Code_Magnetic_Domains(code, domains);
        // The reference's code is read only now, because the removal above may have lowered it. If
        // the reference has code 5 and the follower had code 2, removing 2 turns the reference
        // into 4, and 4 is what the follower must take.
        code = domains.Pop_Code[ri][rj];
        domains.Pop_Mult[std::size_t(f.at.domain - 1)][std::size_t(f.at.population - 1)] = f.factor;
        ++Vectors.Num_Constraints;
    }
}

// ---- magnetic atoms --------------------------------------------------------

namespace {

// The clamp keeps N_Atoms within the atoms really present in the list.
int Magnetic_Count(const Magnetic_Atom_List_Type& atoms) {
    return std::clamp<int>(atoms.N_Atoms, 0, int(atoms.Atom.size()));
}

// Returns the atom number from 1, or 0 for none. A blank label is turned away first so that it
// cannot match an atom with a blank label. With duplicate labels the first atom wins, unlike the
// domain search.
int Find_Magnetic_Atom(const Magnetic_Atom_List_Type& atoms, std::string_view label) {
    if (Trimmed(label).empty()) return 0;
    for (int k = 0; k < Magnetic_Count(atoms); ++k)
        if (Same_Name(atoms.Atom[std::size_t(k)].Label, label)) return k + 1;
    return 0;
}

// Only the part up to and including the first underscore is compared, so the atom label has no
// influence: Rx_Fe1 gives 1 and C10_Fe1 gives 23. A result of 0 means that the name is unknown.
int Magnetic_Code_Index(std::string_view word) {
    const std::size_t u = word.find('_');
    if (u == std::string_view::npos) return 0;
    for (int i = 0; i < N_Magnetic_Code_Names; ++i)
        if (Same_Name(word.substr(0, u + 1), Magnetic_Code_Names[std::size_t(i)])) return i + 1;
    return 0;
}

// The working slot (from 0) of an atom, -1 when it has no Fourier
// coefficients (or more than a slot can hold).
int Working_Slot(const Magnetic_Atom_Type& a) {
    // The last coefficient in use is the one worked on: N_Vk of 2 gives slot 1.
    return a.N_Vk >= 1 && a.N_Vk <= Magnetic_Atom_Type::Max_Components ? a.N_Vk - 1 : -1;
}

bool Check_Slot(const Magnetic_Atom_Type& a) {
    if (Working_Slot(a) >= 0) return true;
    Fail("The magnetic atom " + std::string(Trimmed(a.Label)) + " has no Fourier coefficients");
    return false;
}

// The parameter of code-name index 1 .. 25 in slot s: its code and
// multiplier, and the value (and sigma) of the form the name gives.
struct Magnetic_Field {
    int* code;
    float* mult;
    float* value;
    float* sigma;
};

// index must lie in 1 .. 25 and s must be a valid slot; neither is checked. The result points into
// the atom, so writing through it changes the atom, and it must not be kept once the atom list is
// resized.
Magnetic_Field Magnetic_Param(Magnetic_Atom_Type& a, std::size_t s, int index) {
    if (index >= 14) {
        const std::size_t j = std::size_t(index - 14);
        return {&a.Basis_Coef_Code[s][j], &a.Basis_Coef_Mult[s][j], &a.Basis_Coef[s][j], &a.Basis_Coef_Sigma[s][j]};
    }
    if (index == 13) return {&a.Mag_Phase_Code[s], &a.Mag_Phase_Mult[s], &a.Mag_Phase[s], &a.Mag_Phase_Sigma[s]};
    const bool spherical = index >= 7;
    // Index 8 becomes k 2, the second real component, and index 12 becomes k 6, the third
    // imaginary one.
    const int k = spherical ? index - 6 : index;  // 1 .. 6: real then imaginary
    const bool real = k <= 3;
    const int i = real ? k - 1 : k - 4;
    // Codes and multipliers are shared by both forms, and only values and sigmas are separate.
    // Index 2 and index 8 therefore name the same code, and a component cannot be refined in both
    // forms at once.
    auto& codes = real ? a.SkR_Code[s] : a.SkI_Code[s];
    auto& mults = real ? a.SkR_Mult[s] : a.SkI_Mult[s];
    auto& values = real ? (spherical ? a.Spher_SkR[s] : a.SkR[s]) : (spherical ? a.Spher_SkI[s] : a.SkI[s]);
    auto& sigmas = real ? (spherical ? a.Spher_SkR_Sigma[s] : a.SkR_Sigma[s])
                        : (spherical ? a.Spher_SkI_Sigma[s] : a.SkI_Sigma[s]);
    return {&codes[i], &mults[i], &values[i], &sigmas[i]};
}

// Joins the code-name and the atom label in the form that Magnetic_Code_Index and
// Find_Magnetic_Atom take apart again, as long as the label fits within the 20 characters.
std::string Magnetic_Name(int index, const Magnetic_Atom_Type& a) {
    return (std::string(Trimmed(Magnetic_Code_Names[std::size_t(index - 1)])) + std::string(Trimmed(a.Label)))
        .substr(0, 20);
}

}  // namespace

// These words must match the tests in Read_RefCodes_Magnetic: a word added here without a branch
// there would be handled as option 0.
void Split_Magnetic_Option_Groups(std::string_view text, int& count, std::vector<std::string>& groups) {
    static const std::array<std::string, 4> option_words{"RXYZ", "IXYZ", "MXYZ", "MAGD"};
    Split_At_Option_Words(text, option_words, true, count, groups);
}

// The shared parser walks through the words, and the functions passed in supply the magnetic side:
// label to atom number, word to code-name index, and the action for each pair found.
void Parse_Vary_Line_Magnetic(int option, std::string_view mode, std::string_view text,
                              Magnetic_Atom_List_Type& atoms) {
    Parse_Vary_Group(
        text, Magnetic_Count(atoms), [&](std::string_view label) { return Find_Magnetic_Atom(atoms, label); },
        Magnetic_Code_Index,
        [&](int atom, int code_name, const Bounds& b) {
            Set_Codes_Magnetic(option, mode, atom, code_name, b, atoms);
        });
}

// Option 0 acts on the one parameter in code_name, 1 on the three real components, 2 on the three
// imaginary ones and 3 on all six. Only the working slot of the atom is touched. An unknown mode
// is ignored without an error, but an atom number out of range is reported first in either case.
void Set_Codes_Magnetic(int option, std::string_view mode, int atom, int code_name,
                        const Refinement_Limits& limits, Magnetic_Atom_List_Type& atoms) {
    Init_Err_Codes();
    if (atom < 1 || atom > Magnetic_Count(atoms)) return Fail("Number of atom no defined");
    const bool fix = Trimmed(mode) == "fix", vary = Trimmed(mode) == "var";
    if (!fix && !vary) return;
    if (option < 0 || (option == 0 && code_name < 0)) return;
    if (option >= 4)
        return Fail(fix ? "Incompatible information for this type of variable"
                        : "Option Not defined by this type of variables");
    if (option == 0 && (code_name == 0 || code_name > N_Magnetic_Code_Names)) return Fail("Option not defined");
    Magnetic_Atom_Type& a = atoms.Atom[std::size_t(atom - 1)];
    if (!Check_Slot(a)) return;
    const std::size_t s = std::size_t(Working_Slot(a));
    std::vector<int> params;
    // code_name counts only for option 0; with the other options it is ignored.
    if (option == 0) params = {code_name};
    if (option == 1 || option == 3) params.insert(params.end(), {1, 2, 3});
    if (option == 2 || option == 3) params.insert(params.end(), {4, 5, 6});
    Register_Codes(atoms);
    for (int p : params) {
        const Magnetic_Field f = Magnetic_Param(a, s, p);
        if (fix) {
            // Read again after each removal: a removal lowers higher codes.
            if (*f.code != 0) Remove_Code_Magnetic(*f.code, atoms);
        } else if (*f.code == 0) {
            *f.mult = 1.0f;
            *f.code = Append_Refined_Param(*f.value, Magnetic_Name(p, a), limits, atom);
        }
    }
}

// A code may be shared between atoms through EQUAL lines, so the whole list is searched. As with
// the domains, c has to be a copy, since callers pass the very field that is set to 0 here.
void Remove_Code_Magnetic(int c, Magnetic_Atom_List_Type& atoms) {
    if (c < 1) return;
    Register_Codes(atoms);
    bool found = false;
    for (int k = 0; k < Magnetic_Count(atoms); ++k) {
        Magnetic_Atom_Type& a = atoms.Atom[std::size_t(k)];
        const int slots = std::clamp(a.N_Vk, 0, Magnetic_Atom_Type::Max_Components);
        // All slots in use are searched, not just the working one. Indices 7 to 12 are left out
        // because they reach the same codes as 1 to 6.
        for (std::size_t s = 0; s < std::size_t(slots); ++s)
            for (int p : {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}) {
                const Magnetic_Field f = Magnetic_Param(a, s, p);
                if (*f.code != c) continue;
                *f.code = 0;
                *f.mult = 0.0f;
                found = true;
            }
    }
    if (found) Remove_Refined_Param(c);
}

// Unlike the domain version, this one resolves and ties each follower in turn, so when a later
// name fails, the earlier followers on the line are already tied.
void Read_Equal_Magnetic(std::string_view text, Magnetic_Atom_List_Type& atoms) {
    const std::string all(Trimmed(text));
    std::vector<std::string> w;
    if (!Equal_Words(text, w)) return;

    struct Named {
        int atom = 0, index = 0;
    };
    // Fills in atom and index from a name, or sets the error and returns false. The slot is
    // checked last, so that param can use the result without any test of its own.
    auto resolve = [&](const std::string& word, bool first, Named& p) {
        const std::size_t u = word.find('_');
        if (u == std::string::npos) {
            Fail_Unmarked_Name(word, first);
            return false;
        }
        p.atom = Find_Magnetic_Atom(atoms, std::string_view(word).substr(u + 1));
        if (p.atom == 0) {
            Fail(" Atom label not found for " + (first ? all : word));
            return false;
        }
        p.index = Magnetic_Code_Index(word);
        if (p.index == 0) {
            Fail((first ? "Code-name not found for parameter name: " : "Code-name not found for ") + word);
            return false;
        }
        return Check_Slot(atoms.Atom[std::size_t(p.atom - 1)]);
    };
    auto param = [&](const Named& p) {
        Magnetic_Atom_Type& a = atoms.Atom[std::size_t(p.atom - 1)];
        return Magnetic_Param(a, std::size_t(Working_Slot(a)), p.index);
    };

    Named ref;
    if (!resolve(w[0], true, ref)) return;
    // A follower copies the reference's code, and 0 means fixed, so the reference has to be
    // refined before the line can tie anything to it.
    if (*param(ref).code == 0) return Fail("No refinable parameter was selected for " + w[0]);
    Register_Codes(atoms);
    const float ref_mult = *param(ref).mult;
    for (std::size_t k = 1; k < w.size(); ++k) {
        Named f;
        if (!resolve(w[k], false, f)) return;
        float factor = ref_mult;
        // The reference stays bound to the name although k may move on to the factor in the next
        // step.
        const std::string& word = w[k];
        if (k + 1 < w.size() && Is_Number(w[k + 1], &factor)) ++k;
        const Magnetic_Field ff = param(f);
        // A follower holding the reference's code would take it away with it.
        if (*ff.code != 0 && *ff.code == *param(ref).code)
            return Fail("The parameter " + word + " already follows " + w[0]);
        // An old parameter of the follower goes first, or it would stay in the vectors with no
        // field holding it. The reference's code is read after this step, as the removal can lower
        // it.
        if (*ff.code != 0) Remove_Code_Magnetic(*ff.code, atoms);
        *ff.code = *param(ref).code;
        *ff.mult = factor;
        ++Vectors.Num_Constraints;
    }
}

// Fix and vary lines are split into groups, each handled by its leading option word, while EQUAL
// lines tie parameters set up earlier. The order of lines therefore matters, both for the codes
// and for deciding what an EQUAL line refers to.
void Read_RefCodes_Magnetic(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                            Magnetic_Atom_List_Type& atoms, Magnetic_Domain_Type& domains) {
    int last_option = -1;  // of the last fix or vary group; none yet
    auto fix_vary = [&](std::string_view mode, std::string& line, int, const std::string&) {
        int n = 0;
        std::vector<std::string> groups;
        Split_Magnetic_Option_Groups(line, n, groups);
        for (std::string& g : groups) {
            // Case does not matter for the option word, and a short word is padded so that four
            // characters are always compared. A group with no known option word stays at option 0
            // and names its parameters one by one.
            const std::string opt = LTCX_String_Utilities::L_Case(LTCX_Text::Fixed_Text(g.substr(0, 4), 4));
            int option = 0;
            if (opt == "rxyz") option = 1;
            else if (opt == "ixyz") option = 2;
            else if (opt == "mxyz") option = 3;
            else if (opt == "magd") option = 4;
            // The last group of a line decides how the next EQUAL line is read: after a magd group
            // its names are looked up as domain populations, and after any other group as
            // parameters of magnetic atoms.
            last_option = option;
            if (option == 4) {
                Parse_Vary_Line_Magnetic_Domains(option, mode, g, domains);
            } else {
                // The option word is cut off so that the parser sees only labels, names and
                // numbers. Domain groups keep theirs, since words that match no label are ignored
                // there.
                if (option != 0) LTCX_String_Utilities::Cutst(g);
                Parse_Vary_Line_Magnetic(option, mode, g, atoms);
            }
            if (ERR_Codes) return false;
        }
        return true;
    };
    auto other = [&](std::string_view key, std::string& line, int ln, const std::string& whole) {
        // Other keywords are passed over without an error.
        if (key != "equa") return;
        if (last_option < 0) {
            Init_Err_Codes();
            Fail("An EQUAL line needs a fix or vary line before it: " + Line_Where(lines, ln) + ": " + whole);
        } else if (last_option == 4) {
            Read_Equal_Magnetic_Domains(line, domains);
        } else {
            Read_Equal_Magnetic(line, atoms);
        }
    };
    Read_Instructions(lines, first, last, fix_vary, other);
}

// ---- values back and listing -----------------------------------------------

namespace {

// Any other frame name, a blank one included, counts as Cartesian.
bool Spherical(const MagSymm_k_Type& mag) { return Trimmed(mag.Coef_Frame) == "Spherical_Frame"; }

// The form not refined follows the refined one, so that both describe the
// same moment: spherical (modulus, phi, theta in degrees, theta from +z) and
// Cartesian components.
void Follow_Form(Vec3<float>& cartesian, Vec3<float>& spherical, bool from_spherical) {
    // The stored order is modulus, phi, theta, but the conversion takes theta before phi, hence
    // the indices 0, 2, 1. The other way, a Cartesian moment (2, 0, 0) is stored as (2, 0, 90).
    // Only values are converted; the sigmas of the other form stay as they were.
    if (from_spherical) {
        LTCX_Math_3D::Get_Cart_From_Spher_Sp(spherical[0], spherical[2], spherical[1], cartesian, "D");
    } else {
        float r = 0.0f, theta = 0.0f, phi = 0.0f;
        LTCX_Math_3D::Get_Spheric_Coord_Sp(cartesian, r, theta, phi, "D");
        spherical = {r, phi, theta};
    }
}

}  // namespace

// Only the working slot of each atom is updated, and atoms without one are skipped. A null domains
// leaves the populations alone. A bad code stops the run with the error set, and what was written
// before it stays written.
void Vector_To_Magnetic_Params(Magnetic_Atom_List_Type& atoms, const MagSymm_k_Type& mag,
                               Magnetic_Domain_Type* domains, std::string_view mode) {
    Init_Err_Codes();
    const char m = Mode_Char(mode);
    // The shift moves indices 1 .. 6 to 7 .. 12, so that refined components are written in the
    // spherical form: p 1 then updates the modulus instead of the x component.
    const int shift = Spherical(mag) ? 6 : 0;
    for (int k = 0; k < Magnetic_Count(atoms); ++k) {
        Magnetic_Atom_Type& a = atoms.Atom[std::size_t(k)];
        const int s = Working_Slot(a);
        if (s < 0) continue;
        const std::size_t w = std::size_t(s);
        // Notes which parts hold a refined component, so that a part with none keeps both of its
        // forms untouched and gathers no rounding from a conversion.
        std::array<bool, 2> moved{};  // real, imaginary part
        for (int p = 1; p <= N_Magnetic_Code_Names; ++p) {
            if (p > 6 && p <= 12) continue;
            const Magnetic_Field f = Magnetic_Param(a, w, p <= 6 ? p + shift : p);
            // Components change only in modes v and s, their sigmas too.
            const bool component = p <= 6;
            // Phases, basis coefficients and populations are not held back here: in another mode
            // they still get their new sigma from Value_Back.
            if (component && m != 'v' && m != 'V' && m != 's' && m != 'S') continue;
            if (!Value_Back(*f.code, *f.mult, *f.value, *f.sigma, m)) return;
            if (component && *f.code != 0) moved[p <= 3 ? 0 : 1] = true;
        }
        // The conversion waits until all three components are in place, since each one of the
        // other form may depend on all of them.
        if (moved[0]) Follow_Form(a.SkR[w], a.Spher_SkR[w], shift != 0);
        if (moved[1]) Follow_Form(a.SkI[w], a.Spher_SkI[w], shift != 0);
    }
    if (!domains) return;
    for (int i = 0; i < Domain_Count(*domains); ++i)
        for (int j = 0; j < Populations(*domains); ++j) {
            const std::size_t di = std::size_t(i), dj = std::size_t(j);
            if (!Value_Back(domains->Pop_Code[di][dj], domains->Pop_Mult[di][dj], domains->Population[di][dj],
                            domains->Pop_Std[di][dj], m))
                return;
        }
}

// With no refined parameters nothing is written, not even the header. A null out means standard
// output and a null domains leaves out the populations. Tied fields appear as lines of their own
// with the same parameter number and their own multiplier.
void Write_Refinable_Params_Magnetic(const Magnetic_Atom_List_Type& atoms, const Magnetic_Domain_Type* domains,
                                     const MagSymm_k_Type& mag, std::ostream* out) {
    std::ostream& os = out ? *out : std::cout;
    const Refinable_Vectors& v = Vectors;
    if (v.Num_Refined < 1) return;
    Write_Param_Header(os);
    auto line = [&](const std::string& name, int p, float mult) {
        // Param_Line does not check the number, so a code outside the vectors is dropped here.
        if (p >= 1 && p <= v.Num_Refined) os << Param_Line(name, p, mult) << '\n';
    };
    const int shift = Spherical(mag) ? 6 : 0;
    auto& list = const_cast<Magnetic_Atom_List_Type&>(atoms);  // read only: the field view is shared
    // The first pass lists components and phases of all atoms, the second their basis
    // coefficients, so the two kinds are not mixed atom by atom.
    for (int pass = 0; pass < 2; ++pass)
        for (int k = 0; k < Magnetic_Count(atoms); ++k) {
            Magnetic_Atom_Type& a = list.Atom[std::size_t(k)];
            const int s = Working_Slot(a);
            if (s < 0) continue;
            for (int p = pass == 0 ? 1 : 14; p <= (pass == 0 ? 13 : 25); ++p) {
                if (p > 6 && p <= 12) continue;
                // The name has to follow the frame as well as the field: with a spherical frame, p
                // 2 is listed under Rphi_ and not Ry_.
                const int named = p <= 6 ? p + shift : p;
                const Magnetic_Field f = Magnetic_Param(a, std::size_t(s), named);
                if (*f.code != 0) line(Magnetic_Name(named, a), *f.code, *f.mult);
            }
        }
    if (!domains) return;
    for (int i = 0; i < Domain_Count(*domains); ++i)
        for (int j = 0; j < Populations(*domains); ++j) {
            const std::size_t di = std::size_t(i), dj = std::size_t(j);
            if (domains->Pop_Code[di][dj] != 0)
                line(std::string(Trimmed(domains->Domain_Label[di][dj])), domains->Pop_Code[di][dj],
                     domains->Pop_Mult[di][dj]);
        }
}

}  // namespace LTCX_Refcodes
