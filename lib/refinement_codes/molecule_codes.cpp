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

void Fail(const std::string& m) { Set_Error(ERR_Codes, ERR_Codes_Mess, m); }

int Molecule_Atoms(const Molecule_Type& m) {
    return int(std::min({std::size_t(std::max(m.N_Atoms, 0)), m.Atom_Label.size(), m.Atom_Coords.size(),
                         m.Atom_Coord_Numbers.size(), m.Atom_Coord_Codes.size(), m.Atom_Biso.size(),
                         m.Atom_Biso_Number.size(), m.Atom_Biso_Code.size(), m.Atom_Occ.size(),
                         m.Atom_Occ_Number.size(), m.Atom_Occ_Code.size()}));
}

int Find_Molecule_Atom(const Molecule_Type& m, std::string_view label) {
    if (Trimmed(label).empty()) return 0;
    for (int k = 0; k < Molecule_Atoms(m); ++k)
        if (Same_Name(m.Atom_Label[std::size_t(k)], label)) return k + 1;
    return 0;
}

struct Field {
    int* code;
    float* mult;
    float* value;
};

// The parameter of code-name index 1 .. 5 of atom a (from 1), or 13 .. 18
// of the molecule itself.
Field Param(Molecule_Type& m, int a, int index) {
    const std::size_t k = std::size_t(std::max(a, 1) - 1);
    if (index <= 3) {
        const std::size_t i = std::size_t(index - 1);
        return {&m.Atom_Coord_Numbers[k][i], &m.Atom_Coord_Codes[k][i], &m.Atom_Coords[k][i]};
    }
    if (index == 4) return {&m.Atom_Biso_Number[k], &m.Atom_Biso_Code[k], &m.Atom_Biso[k]};
    if (index == 5) return {&m.Atom_Occ_Number[k], &m.Atom_Occ_Code[k], &m.Atom_Occ[k]};
    if (index <= 15) {
        const std::size_t i = std::size_t(index - 13);
        return {&m.Centre_Numbers[i], &m.Centre_Codes[i], &m.Centre[i]};
    }
    const std::size_t i = std::size_t(index - 16);
    return {&m.Orientation_Numbers[i], &m.Orientation_Codes[i], &m.Orientation[i]};
}

// The code-name index of a word; the thermal names, whose code-names hold a
// '_' of their own, are taken whole.
int Molecule_Code_Index(std::string_view word) {
    for (int i = 19; i <= 21; ++i) {
        const std::string_view name = Trimmed(Atom_Code_Names[std::size_t(i - 1)]);
        if (word.size() >= name.size() && Same_Name(word.substr(0, name.size()), name)) return i;
    }
    return Code_Name_Index(word);
}

// Where the label of a word with code-name index starts.
std::size_t Molecule_Label_At(std::string_view word, int index) {
    return index >= 19 ? 5 : word.find('_') + 1;
}

std::string Code_Name(int index) { return std::string(Trimmed(Atom_Code_Names[std::size_t(index - 1)])); }

// The molecule's 27 own fields in listing order: centre, orientation, T,
// L, S row by row, with the names the listing shows.
struct Own_Field {
    int code;
    float mult;
    std::string name;
    int index;  // code-name index for centre and orientation, 0 for tensor terms
};
std::vector<Own_Field> Own_Fields(const Molecule_Type& m) {
    std::vector<Own_Field> f;
    for (std::size_t i = 0; i < 3; ++i)
        f.push_back({m.Centre_Numbers[i], m.Centre_Codes[i], Code_Name(int(13 + i)) + "entre", int(13 + i)});
    for (std::size_t i = 0; i < 3; ++i)
        f.push_back({m.Orientation_Numbers[i], m.Orientation_Codes[i], Code_Name(int(16 + i)) + "Orient",
                     int(16 + i)});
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
    const std::string all = index <= 15 ? "entre_Mol" : "Orient_Mol";
    return {Code_Name(index) + "Mol" + std::string(suffix), Code_Name(index) + all + std::string(suffix)};
}

void Set_Codes_Molecule(int option, std::string_view mode, int atom, int code_name, float lower, float upper,
                        float step, int condition, Molecule_Type& molecule, const CS::Space_Group_Type& group) {
    Init_Err_Codes();
    if (atom < 1 || atom > Molecule_Atoms(molecule)) return Fail("Number of atom no defined");
    const bool fix = Trimmed(mode) == "fix", vary = Trimmed(mode) == "var";
    if (!fix && !vary) return;
    std::vector<int> params;
    switch (option) {
        case 0:
            if (code_name == 0 || (code_name >= 6 && code_name <= 12)) return Fail("Option not defined");
            if ((code_name >= 1 && code_name <= 5) || (code_name >= 13 && code_name <= 18)) params = {code_name};
            break;
        case 1: params = {1, 2, 3}; break;
        case 2: params = {5}; break;
        case 3: params = {4}; break;
        case 4: return Fail("Option not defined");
        case 5: params = {1, 2, 3, 5, 4, 13, 14, 15, 16, 17, 18}; break;
        case 6: params = {13, 14, 15}; break;
        case 7: params = {16, 17, 18}; break;
        default: return;
    }
    Register_Codes(molecule);
    const std::size_t k = std::size_t(atom - 1);
    const std::string label(Trimmed(molecule.Atom_Label[k]));
    for (int p : params) {
        const Field f = Param(molecule, atom, p);
        if (fix) {
            if (*f.code != 0) Remove_Code_Molecule(*f.code, molecule);
            continue;
        }
        if (p <= 3) {
            Vary_Site_Coordinate(std::size_t(p - 1), molecule.Atom_Coords[k], molecule.Atom_Coord_Numbers[k],
                                 molecule.Atom_Coord_Codes[k], label, atom, lower, upper, step, condition, group);
            continue;
        }
        if (*f.code != 0) continue;
        const std::string name =
            p <= 5 ? Code_Name(p) + label : Molecule_Entry_Names(p, {})[option == 5 ? 1 : 0];
        *f.mult = 1.0f;
        *f.code = Append_Refined_Param(*f.value, name, lower, upper, step, condition, p <= 5 ? atom : 0);
    }
}

void Remove_Code_Molecule(int c, Molecule_Type& molecule) {
    if (c < 1) return;
    Register_Codes(molecule);
    bool found = false;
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
    if (found) Remove_Refined_Param(c);
}

void Parse_Vary_Line_Molecule(int option, std::string_view mode, std::string_view text, Molecule_Type& molecule,
                              const CS::Space_Group_Type& group) {
    Parse_Vary_Group(
        text, Molecule_Atoms(molecule), [&](std::string_view label) { return Find_Molecule_Atom(molecule, label); },
        Molecule_Code_Index, [&](int atom, int code_name, const Bounds& b) {
            Set_Codes_Molecule(option, mode, atom, code_name, b.lower, b.upper, b.step, b.condition, molecule,
                               group);
        },
        Molecule_Label_At);
}

void Read_Equal_Molecule(std::string_view text, Molecule_Type& molecule) {
    Init_Err_Codes();
    const std::string all(Trimmed(text));
    int count = 0;
    const std::vector<std::string> w = Words(text, 30, count);
    if (w.size() < 2) return Fail("EQUAL keyword needs two labels: " + all);
    struct Named {
        int atom = 0, index = 0;
    };
    // False with the error set; a name of no atom parameter needs no atom.
    auto resolve = [&](const std::string& word, bool father, Named& p) {
        const std::size_t u = word.find('_');
        if (u == std::string::npos) {
            Fail(father ? "The name " + word + " does not fit any known code-name of Latticore "
                        : "No Latticore code-name was found for " + word);
            return false;
        }
        p.index = Molecule_Code_Index(word);
        if (p.index == 0) {
            Fail((father ? "Code-name not found for parameter name: " : "Code-name not found for ") + word);
            return false;
        }
        p.atom = Find_Molecule_Atom(molecule,
                                    std::string_view(word).substr(std::min(Molecule_Label_At(word, p.index), word.size())));
        if (p.index <= 5 && p.atom == 0) {
            Fail("Incompatible relation: " + word);
            return false;
        }
        if (p.index >= 6 && p.index <= 12) {
            Fail((father ? "Incompatible Code-name for parameter name: " : "Incompatible Code-name for ") + word);
            return false;
        }
        return true;
    };
    Named father;
    if (!resolve(w[0], true, father)) return;
    const bool father_tensor = father.index >= 19;
    float m = 0.0f;
    if (!father_tensor) {
        const Field f = Param(molecule, father.atom, father.index);
        m = *f.mult;
        // A father Th_ name holds no code of its own: its followers are fixed.
        if (*f.code == 0) return Fail("No refinable parameter was selected for " + w[0]);
    } else if (father.index < 21) {
        return Fail("No refinable parameter was selected for " + w[0]);
    }
    Register_Codes(molecule);
    auto father_code = [&] { return father_tensor ? 0 : *Param(molecule, father.atom, father.index).code; };
    for (std::size_t k = 1; k < w.size(); ++k) {
        Named d;
        if (!resolve(w[k], false, d)) return;
        float factor = m;
        const std::string& word = w[k];
        if (k + 1 < w.size() && Is_Number(w[k + 1], &factor)) ++k;
        if (d.index < 19) {
            const Field f = Param(molecule, d.atom, d.index);
            // Removing a code the father holds would take the father's own parameter.
            if (*f.code != 0 && *f.code == father_code())
                return Fail("The parameter " + word + " already follows " + w[0]);
            if (*f.code != 0) Remove_Code_Molecule(*f.code, molecule);
            *f.code = father_code();
            *f.mult = *f.code == 0 ? 0.0f : factor;
        }
        ++Vectors.Num_Constraints;
    }
}

void Read_RefCodes_Molecule(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                            Molecule_Type& molecule, const CS::Space_Group_Type& group) {
    Init_Err_Codes();
    first = std::max(first, 1);
    last = std::min(last, std::clamp<int>(lines.nlines, 0, int(lines.line.size())));
    std::string first_error;  // of an equal line, kept while reading goes on
    auto keep = [&] {
        if (ERR_Codes && first_error.empty()) first_error = ERR_Codes_Mess;
    };
    auto finish = [&] {
        Init_Err_Codes();
        if (!first_error.empty()) Set_Error(ERR_Codes, ERR_Codes_Mess, first_error);
    };
    for (int ln = first; ln <= last; ++ln) {
        std::string line = Instruction_Text(lines.line[std::size_t(ln - 1)]);
        if (line.empty()) continue;
        const std::string key = LTCX_String_Utilities::L_Case(LTCX_Text::Fixed_Text(line.substr(0, 4), 4));
        const std::string whole = line;
        LTCX_String_Utilities::Cutst(line);
        if (key == "fix " || key == "fixe" || key == "vary") {
            int n = 0;
            std::vector<std::string> groups;
            Split_Option_Groups(line, n, groups);
            for (std::string& g : groups) {
                const int option = Option_Number(g);
                if (option == 4) {
                    Init_Err_Codes();
                    Fail("Option bani does not apply to a molecule: " + Line_Where(lines, ln) + ": " + whole);
                    keep();
                    return finish();
                }
                if (option != 0) LTCX_String_Utilities::Cutst(g);
                Parse_Vary_Line_Molecule(option, key == "vary" ? "var" : "fix", g, molecule, group);
                if (ERR_Codes) {
                    keep();
                    return finish();
                }
            }
        } else if (key == "equa") {
            Read_Equal_Molecule(line, molecule);
            keep();
        }
    }
    finish();
}

namespace {

// Values back into every field of a molecule, its atoms first; false (the
// error set) at a code beyond the vectors.
bool Molecule_Back(Molecule_Type& molecule, char m) {
    float no_sigma = 0.0f;  // the record keeps no standard deviations
    for (int a = 1; a <= Molecule_Atoms(molecule); ++a)
        for (int p = 1; p <= 5; ++p) {
            const Field f = Param(molecule, a, p);
            if (!Value_Back(*f.code, *f.mult, *f.value, no_sigma, m)) return false;
        }
    auto back = [&](int code, float mult, float& value) { return Value_Back(code, mult, value, no_sigma, m); };
    for (std::size_t i = 0; i < 3; ++i)
        if (!back(molecule.Centre_Numbers[i], molecule.Centre_Codes[i], molecule.Centre[i])) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!back(molecule.Orientation_Numbers[i], molecule.Orientation_Codes[i], molecule.Orientation[i]))
            return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (!back(molecule.T_Numbers[i], molecule.T_Codes[i], molecule.T_Tensor[i])) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (!back(molecule.L_Numbers[i], molecule.L_Codes[i], molecule.L_Tensor[i])) return false;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            if (!back(molecule.S_Numbers[i][j], molecule.S_Codes[i][j], molecule.S_Tensor[i][j])) return false;
    return true;
}

// The parameter lines of a molecule's atoms, a blank line, and those of its
// own fields.
void Molecule_Param_Lines(std::ostream& os, const Molecule_Type& molecule) {
    auto& mol = const_cast<Molecule_Type&>(molecule);  // read only: the field view is shared
    auto valid = [](int p) { return p >= 1 && p <= Vectors.Num_Refined; };
    for (int a = 1; a <= Molecule_Atoms(molecule); ++a)
        for (int p : {1, 2, 3, 5, 4}) {
            const Field f = Param(mol, a, p);
            if (valid(*f.code))
                os << Param_Line(Code_Name(p) + std::string(Trimmed(molecule.Atom_Label[std::size_t(a - 1)])),
                                 *f.code, *f.mult)
                   << '\n';
        }
    os << " \n";
    for (const Own_Field& f : Own_Fields(molecule))
        if (valid(f.code)) os << Param_Line(f.name, f.code, f.mult) << '\n';
}

// Constraint lines of a molecule's own fields: those that share an entry
// with another of them and carry none of the names the instructions give
// its own field (the suffix ends them: the molecule number in a crystal).
void Molecule_Constraint_Lines(std::ostream& os, const Molecule_Type& molecule, std::string_view suffix,
                               int& running) {
    const std::vector<Own_Field> own = Own_Fields(molecule);
    for (int p = 1; p <= Vectors.Num_Refined; ++p) {
        const std::string_view father = Trimmed(Vectors.Refined_Name[std::size_t(p - 1)]);
        if (std::count_if(own.begin(), own.end(), [p](const Own_Field& f) { return f.code == p; }) < 2) continue;
        for (const Own_Field& f : own) {
            if (f.code != p) continue;
            bool own_field = f.name == father;
            if (f.index != 0)
                for (const std::string& n : Molecule_Entry_Names(f.index, suffix)) own_field = own_field || n == father;
            if (!own_field) Constraint_Line(os, running, f.name, father, f.mult);
        }
    }
}

void Constraint_Header(std::ostream& os) {
    os << " \n => Constraints relations: " << Fmt_I(Vectors.Num_Constraints, 5) << "\n \n"
       << "       N.Constr     Name      Father    Factor\n"
       << "    =============================================\n";
}

}  // namespace

void Vector_To_Molecule_Params(Molecule_Type& molecule, std::string_view mode) {
    Init_Err_Codes();
    Molecule_Back(molecule, Mode_Char(mode));
}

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
        h.insert(h.find("\n \n") + 1, " \n");
        os << h;
        Molecule_Param_Lines(os, molecule);
    }
    if (v.Num_Constraints < 1) return;
    Constraint_Header(os);
    int running = 0;
    for (int p = 1; p <= v.Num_Refined; ++p) {
        const std::string_view father = Trimmed(v.Refined_Name[std::size_t(p - 1)]);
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
                if (name == father) {
                    if (q >= 4) break;  // Biso or occupancy: the rest of this atom is skipped
                    continue;
                }
                Constraint_Line(os, running, name, father, *f.mult);
            }
    }
    Molecule_Constraint_Lines(os, molecule, {}, running);
}

}  // namespace LTCX_Refcodes
