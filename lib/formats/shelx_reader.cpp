// SHELX instruction and result files (.ins, .res): CELL, ZERR, LATT, SYMM,
// SFAC, FVAR and the atom lines, with the free-variable coding of
// coordinates, occupancies and U, and riding hydrogen U.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "formats/shelx_reader.hpp"
#include "formats/structure_files_common.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Structure_Files {

using namespace Detail;

namespace {

using Lines = std::span<const std::string>;

// SHELXS/SHELXL instruction names, and those of the dual-space search
// (FIND, NTRY, ...) that a structure-solution input holds in place of atoms;
// an atom may not be named like one.
constexpr std::string_view Instructions[] = {
    "ABIN", "ACTA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BEDE", "BIND", "BLOC", "BOND", "BUMP", "CELL",
    "CGLS", "CHIV", "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "DSUL", "EADP", "EGEN",
    "END",  "EQIV", "ESEL", "EXTI", "EXYZ", "FEND", "FIND", "FLAT", "FMAP", "FRAG", "FREE", "FVAR", "GRID",
    "GROP", "HFIX", "HKLF", "HOPE", "HTAB", "INIT", "ISOR", "L.S.", "LATT", "LAUE", "LIST", "LONE", "MERG",
    "MIND", "MOLE", "MORE", "MOVE", "MPLA", "NCSY", "NEUT", "NTRY", "OMIT", "PART", "PATS", "PATT", "PHAN",
    "PLAN", "PLOP", "PRIG", "REM",  "RESI", "RIGU", "RTAB", "SADI", "SAME", "SEED", "SFAC", "SHEL", "SIMU",
    "SIZE", "SKIP", "SPEC", "STIR", "SUMP", "SWAT", "SYMM", "TANG", "TEMP", "TEXP", "TIME", "TITL", "TREF",
    "TWIN", "TWST", "UNIT", "VECT", "WEED", "WGHT", "WIGL", "WPDB", "XNPD", "ZERR"};

std::string Key_Of(std::string_view word) {
    std::string key(word.substr(0, std::min(word.find('_'), word.size())));
    for (char& c : key) c = Upper(c);
    if (key.size() > 4) key.resize(4);
    return key;
}

bool Is_Instruction(std::string_view word) {
    const std::string key = Key_Of(word);
    if (key.starts_with("REM")) return true;
    return std::find(std::begin(Instructions), std::end(Instructions), key) != std::end(Instructions);
}

// Q1, Q2 ...: the difference-map peaks of a .res file.
bool Is_Q_Peak(std::string_view word) {
    if (word.size() < 2 || Upper(word[0]) != 'Q') return false;
    return std::all_of(word.begin() + 1, word.end(), Is_Digit);
}

// A word that is a whole number, as an SFAC number or a LATT code must be
// ("2.5", "12x5", "nan" and "1E39" are none).
bool Whole_Number(std::string_view word, int& value) {
    float v[2];
    int iv[2];
    if (Numbers(word, v, iv) != 1 || !std::isfinite(v[0]) || std::fabs(v[0]) > 1.0e6f || v[0] != std::floor(v[0]))
        return false;
    value = int(v[0]);
    return true;
}

// SHELX's values of an atom line that leaves them out (sof 11: the site
// fixed full; U 0.05 A^2).
constexpr float Default_Sof = 11.0f, Default_U = 0.05f;
// The written form of that default: SHELXL takes it as the full site,
// whatever the position, and constrains it to m/M on a special one.
constexpr double Full_Site_Sof = 11.0;

// One instruction or atom, its '=' continuation lines joined.
struct Logical_Line {
    std::string text;
    int line = 0;  // first physical line
    int last = 0;  // last physical line
    // Where each physical line's text starts in `text`, with its number:
    // a word is named at the line it stands on.
    std::vector<std::pair<std::size_t, int>> parts;
    // The physical line of a word of `text`.
    int Line_Of(std::string_view word) const {
        const std::size_t at = std::size_t(word.data() - text.data());
        int n = line;
        for (const auto& [from, l] : parts)
            if (from <= at) n = l;
        return n;
    }
};

// SHELX reads 80 columns of a line; what stands beyond them is no data,
// and neither is a comment: a '!' ends the text of every instruction and
// atom (a title and a remark are text, and keep theirs).
std::string_view Columns(std::string_view line) {
    std::string_view s = Strip(line.substr(0, std::min<std::size_t>(line.size(), 80)));
    const std::size_t bang = s.find('!');
    if (bang == std::string_view::npos || bang == 0) return s;
    const std::string key = Key_Of(First_Word(s));
    if (key == "TITL" || key.starts_with("REM")) return s;
    return Strip(s.substr(0, bang));
}

// The logical line that starts at physical line i (from 1); false at the end.
// The continuation of a line ending in '=' is the next line that holds
// text: a line of blanks and tabs, or a comment, between them is passed
// over (taken as the continuation, it would end the atom without its U_ij).
bool Next_Logical(Lines lines, int& i, int end, Logical_Line& out) {
    while (i <= end) {
        const std::string_view s = Columns(lines[std::size_t(i - 1)]);
        if (s.empty() || s[0] == '!') {
            ++i;
            continue;
        }
        out.line = i;
        out.text.assign(s);
        out.parts.clear();
        out.parts.emplace_back(0, i);
        while (!out.text.empty() && out.text.back() == '=' && i < end) {
            int next = i + 1;
            std::string_view more;
            for (; next <= end; ++next) {
                more = Columns(lines[std::size_t(next - 1)]);
                if (!more.empty() && more[0] != '!') break;
            }
            if (next > end) break;
            out.text.pop_back();
            out.text += ' ';
            out.parts.emplace_back(out.text.size(), next);
            out.text.append(more);
            i = next;
        }
        if (!out.text.empty() && out.text.back() == '=') out.text.pop_back();
        out.last = i;
        ++i;
        return true;
    }
    return false;
}

// The first line of start..end whose first word is the instruction.
int Find_Instruction(Lines lines, int start, int end, std::string_view name, std::string_view& rest) {
    end = std::min<int>(end, int(lines.size()));
    for (int i = std::max(start, 1); i <= end; ++i)
        if (Key_Of(First_Word(Columns(lines[std::size_t(i - 1)]), &rest)) == name) return i;
    rest = {};
    return 0;
}

// The number a word of the line holds, in double where it reads as one
// (the writers' fixed values, 10.083333336, keep their digits beside 10);
// the float read otherwise.
double Whole_Value(std::string_view word, float read) {
    if (!word.empty() && word[0] == '+') word.remove_prefix(1);
    double d = 0.0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), d);
    const bool same = ec == std::errc() && end == word.data() + word.size() &&
                      std::fabs(d - double(read)) <= 1.0e-6 * std::max(1.0, std::fabs(d));
    return same ? d : double(read);
}

// A SHELX number coded as 10m + p (|p| < 5): m = 0 free, m = 1 fixed at p,
// m > 1 p x fv(m), m < -1 p x (fv(-m) - 1). Decoded from the word's text in
// double, so that the p written is the p read (a float of 10 + p has lost
// p's last figures).
bool Decode(float& v, std::string_view word, std::span<const float> fvar, int n_fvar, int& missing) {
    if (std::fabs(v) < 5.0f) return true;
    if (!(std::fabs(v) < 1.0e6f)) {  // no free variable of that number (or no number at all)
        missing = 0;
        return false;
    }
    const double d = Whole_Value(word, v);
    const int m = int(std::lround(d / 10.0));
    const double p = d - 10.0 * double(m);
    if (m == 1 || m == -1) {
        v = float(p);
        return true;
    }
    const int k = std::abs(m);
    if (k > n_fvar || k > int(fvar.size())) {
        missing = k;
        return false;
    }
    const double fv = fvar[std::size_t(k - 1)];
    v = float(m > 0 ? p * fv : p * (fv - 1.0));
    return true;
}

// The counts of a UNIT instruction, one per SFAC element: each a finite
// number of atoms, 0 or more. Empty `why` when they are, else what is wrong
// (a word would otherwise end the list, and the elements after it count 0).
std::string Unit_Counts(std::string_view rest, std::size_t n_elements, std::vector<float>& counts) {
    std::vector<std::string_view> words;
    Split_Words(rest, words);
    counts.clear();
    float v[2];
    int iv[2];
    for (std::string_view w : words) {
        if (Numbers(w, v, iv) != 1 || !std::isfinite(v[0]))
            return " Bad UNIT instruction: '" + std::string(w) + "' is no number";
        if (v[0] < 0.0f) return " Bad UNIT instruction: a count of " + std::string(w) + " atoms (0 or more)";
        counts.push_back(v[0]);
    }
    if (counts.size() != n_elements)
        return " Bad UNIT instruction: " + std::to_string(counts.size()) + " counts for the " +
               std::to_string(n_elements) + " elements of SFAC";
    return {};
}

// The Z of a ZERR instruction (its first word): a whole number of formula
// units, 1 or more. Empty when it is one, else why not.
std::string Zerr_Z(std::string_view rest, int& z) {
    const std::string_view word = First_Word(rest);
    if (!Whole_Number(word, z) || z < 1)
        return " Bad ZERR instruction: Z '" + std::string(word) + "' is no whole number of formula units";
    return {};
}

constexpr std::array<const char*, 7> Lattice_Texts = {
    "", "X+1/2,Y+1/2,Z+1/2", "X+2/3,Y+1/3,Z+1/3", "", "X,Y+1/2,Z+1/2", "X+1/2,Y,Z+1/2", "X+1/2,Y+1/2,Z"};

}  // namespace

void Read_SHELX_Atoms(Lines lines, int& start, int end, const SHELX_Decoding& decoding, const Cell_Type& cell,
                      Atom_List_Type& atoms, const Structure_Read& request, std::vector<bool>* full_site) {
    const std::span<const float> fvar = decoding.fvar;
    const std::span<const std::string> elements = decoding.elements;
    const int n_fvar = int(fvar.size());
    const std::string_view file_name = request.file_name;
    const int max_atoms = request.max_atoms;
    atoms = Atom_List_Type{};
    if (full_site) full_site->clear();
    end = std::min<int>(end, int(lines.size()));
    Logical_Line l;
    std::vector<std::string_view> words;
    int i = std::max(start, 1);
    while (Next_Logical(lines, i, end, l)) {
        Split_Words(l.text, words);
        if (words.empty()) continue;  // a lone continuation mark
        const std::string key = Key_Of(words[0]);
        if (key == "HKLF" || key == "END") break;  // what follows is no part of the model
        if (Is_Instruction(words[0]) || Is_Q_Peak(words[0]) || words.size() < 2) continue;
        float v[13];
        int iv[13];
        // An atom: a label and numbers. A line whose third word on are
        // numbers is one even when its SFAC number is not (12x5, 2.5, nan):
        // refused at its line, never passed over as an instruction.
        const std::size_t n = words.size() - 1;  // numbers after the label
        bool atom_shape = n >= 4;
        for (std::size_t k = 2; atom_shape && k < std::min<std::size_t>(words.size(), 5); ++k)
            atom_shape = Numbers(words[k], std::span<float>(v, 1), std::span<int>(iv, 1)) == 1;
        int sfac = 0;
        if (!Whole_Number(words[1], sfac)) {
            if (!atom_shape) continue;  // not an atom: an instruction unknown here
            return (void)Report(" Bad atom line: the SFAC number '" + std::string(words[1]) + "' of atom " +
                                    std::string(words[0]) + " is no whole number",
                                file_name, l.Line_Of(words[1]));
        }
        // A word that is no number first, named at the line it stands on: two
        // values run together on a continuation line leave the count one
        // short, and the count alone would name the atom's first line.
        for (std::size_t k = 1; k <= std::min<std::size_t>(n, 13); ++k)
            if (Numbers(words[k], std::span<float>(v + k - 1, 1), std::span<int>(iv + k - 1, 1)) != 1)
                return (void)Report(" Bad atom line: '" + std::string(words[k]) + "' of atom " +
                                        std::string(words[0]) + " is no number",
                                    file_name, l.Line_Of(words[k]));
        if (n != 4 && n != 5 && n != 6 && n != 7 && n != 11)
            return (void)Report(" Bad atom line: " + std::to_string(n) + " numbers after the label " +
                                    std::string(words[0]) + " (4 to 7, or 11 for an anisotropic atom)",
                                file_name, l.line);
        if (max_atoms >= 0 && int(atoms.Atom.size()) >= max_atoms)
            return (void)Report_Too_Many_Atoms(max_atoms, file_name, l.line);
        Atom_Type atom;
        atom.Label = std::string(words[0].substr(0, std::min<std::size_t>(words[0].size(), 20)));
        if (sfac < 1 || sfac > int(elements.size()) || Strip(elements[std::size_t(sfac - 1)]).empty())
            return (void)Report(" SFAC number " + std::to_string(sfac) + " of atom " + atom.Label +
                                    " names no element of the SFAC list (" + std::to_string(elements.size()) +
                                    ")",
                                file_name, l.line);
        atom.Chem_Symbol = Chem_Symbol_Of(elements[std::size_t(sfac - 1)]);
        if (atom.Chem_Symbol.empty())
            return (void)Report(" SFAC " + std::string(Strip(elements[std::size_t(sfac - 1)])) + " of atom " +
                                    atom.Label + " names no chemical element",
                                file_name, l.line);
        atom.Aniso_Kind = "u_ij";
        atom.X = {v[1], v[2], v[3]};
        // A value the line gives is that value; one it leaves out takes
        // SHELX's default.
        atom.Occ = n >= 5 ? v[4] : Default_Sof;
        const bool default_sof = n < 5 || Whole_Value(words[5], v[4]) == Full_Site_Sof;
        atom.Uequiv = n == 6 || n == 7 ? v[5] : n == 11 ? 0.0f : Default_U;
        if (n == 11) {
            // The file's order U11 U22 U33 U23 U13 U12; ours U11 U22 U33 U12 U13 U23.
            atom.Aniso = {v[5], v[6], v[7], v[10], v[9], v[8]};
            atom.Thermal_Kind = "aniso";
        }
        // The first value that does not decode, named at the line it stands on.
        int missing = 0, bad_line = 0;
        const auto decode = [&](float& value, std::string_view word) {
            if (!Decode(value, word, fvar, n_fvar, missing) && bad_line == 0)
                bad_line = word.empty() ? l.line : l.Line_Of(word);
        };
        for (int k = 0; k < 3; ++k) decode(atom.X[k], words[std::size_t(k + 2)]);
        decode(atom.Occ, n >= 5 ? words[5] : std::string_view());
        if (n == 11) {
            // The words of U11 U22 U33 U23 U13 U12 in our order.
            constexpr std::size_t word_of[6] = {6, 7, 8, 11, 10, 9};
            for (int k = 0; k < 6; ++k) decode(atom.Aniso[k], words[word_of[k]]);
        } else if (atom.Uequiv >= 5.0f) {
            decode(atom.Uequiv, n == 6 || n == 7 ? words[6] : std::string_view());
        }
        if (bad_line != 0 && missing == 0)
            return (void)Report(" Coded value out of range on the line of atom " + atom.Label, file_name,
                                bad_line);
        if (bad_line != 0)
            return (void)Report(" Free variable " + std::to_string(missing) + " of atom " + atom.Label +
                                    " is not given on FVAR (" + std::to_string(n_fvar) + " values)",
                                file_name, bad_line);
        const int position_line = l.Line_Of(words[4]);
        if (!std::isfinite(atom.X[0]) || !std::isfinite(atom.X[1]) || !std::isfinite(atom.X[2]))
            return (void)Report(" Bad atom line: coordinates of atom " + atom.Label + " are no numbers",
                                file_name, position_line);
        if (!Fractional_Position(atom.X, atom.Label, file_name, position_line)) return;
        if (atom.Thermal_Kind == "aniso") {
            atom.Uequiv = LTCX_Crystal_Metrics::U_Equiv(cell, atom.Aniso);
        } else if (atom.Uequiv <= -0.5f && atom.Uequiv >= -5.0f) {
            // A riding atom: a multiple of the U_eq of the last atom that is no hydrogen.
            auto it = std::find_if(atoms.Atom.rbegin(), atoms.Atom.rend(),
                                   [](const Atom_Type& a) { return a.Chem_Symbol != "H"; });
            if (it == atoms.Atom.rend())
                return (void)Report(" Riding atom " + atom.Label + " has no atom before it to ride on",
                                    file_name, l.line);
            atom.Uequiv = -atom.Uequiv * it->Uequiv;
        }
        // The tensor carries an anisotropic atom's displacement: a B beside
        // it would be counted twice by the structure factors (U_eq is kept).
        atom.Biso = atom.Thermal_Kind == "aniso" ? 0.0f : Eight_Pi2 * atom.Uequiv;
        if (!Atom_Values_In_Range(atom, file_name, l.Line_Of(words[std::min<std::size_t>(n, 5)]))) return;
        atoms.Atom.push_back(std::move(atom));
        if (full_site) full_site->push_back(default_sof);
    }
    atoms.N_Atoms = int(atoms.Atom.size());
    start = i;
}

void Read_SHELX_Structure(Lines lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                          Atom_List_Type& atoms, std::optional<char> cartesian_frame,
                          std::string_view file_name, int max_atoms) {
    Start_Structure_Read(spg, atoms);
    nlines = std::min<int>(nlines, int(lines.size()));

    float par[7] = {}, sig[7] = {};
    int cell_line = 0, latt = 1, latt_line = 0, find_line = 0, unit_line = 0;
    std::string unit_text;
    bool have_zerr = false;
    std::vector<std::string> gens, elements;
    std::vector<float> fvar;
    Logical_Line l;
    std::vector<std::string_view> words;
    float v[32];
    int iv[32];
    for (int i = 1; Next_Logical(lines, i, nlines, l);) {
        std::string_view rest;
        const std::string key = Key_Of(First_Word(l.text, &rest));
        if (key == "HKLF" || key == "END") break;
        if (key == "CELL" && cell_line == 0) {
            if (Numbers(rest, v, iv) != 7)
                return (void)Report(
                    " Bad CELL instruction: the wavelength and six cell parameters were expected", file_name,
                    l.line);
            std::copy(v, v + 7, par);
            cell_line = l.line;
        } else if (key == "ZERR" && !have_zerr) {
            if (Numbers(rest, v, iv) != 7)
                return (void)Report(" Bad ZERR instruction: Z and six standard deviations were expected",
                                    file_name, l.line);
            std::copy(v, v + 7, sig);
            int z = 0;
            if (std::string why = Zerr_Z(rest, z); !why.empty()) return (void)Report(why, file_name, l.line);
            have_zerr = true;
        } else if (key == "UNIT" && unit_line == 0) {
            unit_text.assign(rest);
            unit_line = l.line;
        } else if (key == "LATT" && latt_line == 0) {
            // A code of 2.5 is no lattice: refused, never read as 2.
            Split_Words(rest, words);
            if (words.size() != 1 || !Whole_Number(words[0], latt))
                return (void)Report(" Bad LATT instruction: one whole lattice code was expected", file_name,
                                    l.line);
            latt_line = l.line;
        } else if (key == "FIND" && find_line == 0) {
            find_line = l.line;
        } else if (key == "SYMM") {
            if (!rest.empty()) gens.emplace_back(rest);
        } else if (key == "SFAC") {
            // Symbols, or one symbol followed by its scattering-factor coefficients.
            Split_Words(rest, words);
            for (std::string_view w : words)
                if (Numbers(w, v, iv) != 1) elements.emplace_back(w);
        } else if (key == "FVAR") {
            Split_Words(rest, words);
            for (std::string_view w : words) {
                if (Numbers(w, v, iv) != 1)
                    return (void)Report(" Bad FVAR instruction: '" + std::string(w) + "' is no number",
                                        file_name, l.line);
                fvar.push_back(v[0]);
            }
        }
    }
    if (cell_line == 0) return (void)Report(" => No CELL instruction in this SHELX file", file_name, 0);
    const LTCX_Math::Vec3<float> lengths{par[1], par[2], par[3]}, angles{par[4], par[5], par[6]};
    const LTCX_Math::Vec3<float> ls{sig[1], sig[2], sig[3]}, as{sig[4], sig[5], sig[6]};
    if (!Build_Cell(lengths, angles, cartesian_frame.value_or('A'), &ls, &as, cell, file_name, cell_line))
        return;

    if (latt > 0) gens.emplace_back("-X,-Y,-Z");
    const int code = std::abs(latt);
    if (code == 4) {
        gens.emplace_back("X,Y+1/2,Z+1/2");
        gens.emplace_back("X+1/2,Y,Z+1/2");
        gens.emplace_back("X+1/2,Y+1/2,Z");
    } else if (code == 3) {
        gens.emplace_back("X+2/3,Y+1/3,Z+1/3");
        gens.emplace_back("X+1/3,Y+2/3,Z+2/3");
    } else if (code >= 2 && code <= 7) {
        gens.emplace_back(Lattice_Texts[std::size_t(code - 1)]);
    } else if (code != 1) {
        return (void)Report(
            " Bad LATT instruction: lattice code " + std::to_string(latt) + " is not one of 1 to 7 (or -1 to -7)",
            file_name, latt_line);
    }
    if (gens.empty()) gens.emplace_back("X,Y,Z");
    if (!Build_Group(" ", spg, gens, int(gens.size()), "gen", file_name, 0)) return;
    if (!Cell_Allowed_By_Group(cell, spg, file_name, cell_line)) return;

    if (fvar.empty()) fvar.push_back(1.0f);
    int start = 1;
    std::vector<bool> full_site;
    Read_SHELX_Atoms(lines, start, nlines, {fvar, elements}, cell, atoms,
                     {.file_name = file_name, .max_atoms = max_atoms}, &full_site);
    if (ERR_Files) {
        atoms = Atom_List_Type{};
        return;
    }
    // The counts of UNIT are checked against SFAC once every SFAC line is
    // read (after the atoms, so a damaged line before UNIT is named first);
    // a UNIT left blank (a template's) gives none to check.
    if (unit_line != 0 && !Strip(unit_text).empty()) {
        std::vector<float> counts;
        if (std::string why = Unit_Counts(unit_text, elements.size(), counts); !why.empty()) {
            atoms = Atom_List_Type{};
            return (void)Report(why, file_name, unit_line);
        }
    }
    // A structure is its atoms, as a CIF without an atom loop is refused:
    // a substructure search's input (FIND, NTRY) holds none.
    if (atoms.Atom.empty())
        return (void)Report(find_line > 0 ? " => No atom in this SHELX file: it is the input of a substructure "
                                            "search (FIND at line " + std::to_string(find_line) + "), whose atoms are "
                                            "yet to be found"
                                          : std::string(" => No atom in this SHELX file"),
                            file_name, 0);
    const LTCX_Crystallographic_Symmetry::Site_Multiplicities site_mult(spg);
    const float multip = float(std::max(spg.Multiplicity, 1));
    for (std::size_t k = 0; k < atoms.Atom.size(); ++k) {
        Atom_Type& atom = atoms.Atom[k];
        atom.Mult = site_mult(atom.X);
        // The default sof on a special position is the full site, m/M, as
        // SHELXL constrains it (an occupancy of 1 there would count the
        // site M/m times over); any other sof is the one written.
        if (full_site[k] && atom.Mult > 0 && float(atom.Mult) < multip) atom.Occ = float(atom.Mult) / multip;
        if (!std::isfinite(atom.X[0]) || !std::isfinite(atom.X[1]) || !std::isfinite(atom.X[2]))
            return (void)Report(" Bad atom line: coordinates of atom " + atom.Label + " are no numbers",
                                file_name, l.line);
        if (atom.Thermal_Kind == "aniso") {
            atom.Uequiv = LTCX_Crystal_Metrics::U_Equiv(cell, atom.Aniso);
            atom.Biso = 0.0f;
            Aniso_To_Betas(atom, cell);
        } else {
            atom.Biso = Eight_Pi2 * atom.Uequiv;
        }
    }
}

void Read_SHELX_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                          Atom_List_Type& atoms, std::optional<char> cartesian_frame, int max_atoms) {
    Read_SHELX_Structure(file.line, file.nlines, cell, spg, atoms, cartesian_frame, file.name, max_atoms);
}

void Read_SHELX_Cell(Lines lines, int& start, int end, std::array<float, 6>& cell_par,
                     std::array<float, 6>* cell_sigma, float* lambda, int* z, std::string_view file_name) {
    cell_par.fill(0.0f);
    if (cell_sigma) cell_sigma->fill(0.0f);
    if (lambda) *lambda = 0.0f;
    if (z) *z = 0;
    float v[8];
    int iv[8];
    std::string_view rest;
    if (const int at = Find_Instruction(lines, start, end, "CELL", rest); at && Numbers(rest, v, iv) == 7) {
        if (lambda) *lambda = v[0];
        std::copy(v + 1, v + 7, cell_par.begin());
        start = at;
    }
    if (const int at = Find_Instruction(lines, start, end, "ZERR", rest); at && Numbers(rest, v, iv) == 7) {
        int whole = 0;
        if (std::string why = Zerr_Z(rest, whole); !why.empty()) return (void)Report(why, file_name, at);
        if (z) *z = whole;
        if (cell_sigma) std::copy(v + 1, v + 7, cell_sigma->begin());
        start = at;
    }
}

void Read_SHELX_Sfac_Unit(Lines lines, int& start, int end, int& n_elements,
                          std::vector<std::string>& elements, std::vector<float>* counts,
                          std::string_view file_name) {
    n_elements = 0;
    elements.clear();
    if (counts) counts->clear();
    std::string_view rest;
    std::vector<std::string_view> words;
    float v[2];
    int iv[2];
    if (const int at = Find_Instruction(lines, start, end, "SFAC", rest)) {
        Split_Words(rest, words);
        for (std::string_view w : words)
            if (Numbers(w, v, iv) != 1) elements.emplace_back(w);
        start = at;
    }
    n_elements = int(elements.size());
    if (!counts) return;
    counts->assign(elements.size(), 0.0f);
    if (const int at = Find_Instruction(lines, start, end, "UNIT", rest)) {
        std::vector<float> read;
        if (!rest.empty()) {
            if (std::string why = Unit_Counts(rest, elements.size(), read); !why.empty())
                return (void)Report(why, file_name, at);
            *counts = std::move(read);
        }
        start = at;
    }
}

void Read_SHELX_Fvar(Lines lines, int& start, int end, int& n_fvar, std::vector<float>& fvar) {
    fvar.assign(1, 1.0f);
    n_fvar = 1;
    std::string_view rest;
    std::vector<std::string_view> words;
    float v[2];
    int iv[2];
    const int at = Find_Instruction(lines, start, end, "FVAR", rest);
    if (!at) return;
    Split_Words(rest, words);
    std::vector<float> read;
    for (std::string_view w : words) {
        if (Numbers(w, v, iv) != 1) break;
        read.push_back(v[0]);
    }
    if (read.empty()) return;
    fvar = std::move(read);
    n_fvar = int(fvar.size());
    start = at;
}

void Read_SHELX_Latt(Lines lines, int& start, int end, int& latt) {
    latt = 1;
    std::string_view rest;
    float v[2];
    int iv[2];
    int code = 1;
    if (const int at = Find_Instruction(lines, start, end, "LATT", rest);
        at && Numbers(rest, v, iv) == 1 && Whole_Number(Strip(rest), code)) {
        latt = code;
        start = at;
    }
}

void Read_SHELX_Symm(Lines lines, int& start, int end, int& n_symm, std::vector<std::string>& symm) {
    symm.clear();
    n_symm = 0;
    std::string_view rest;
    int from = start, last = 0;
    while (const int at = Find_Instruction(lines, from, end, "SYMM", rest)) {
        if (rest.empty()) break;
        symm.emplace_back(rest);
        last = at;
        from = at + 1;
    }
    n_symm = int(symm.size());
    start = last > 0 ? last + 1 : 1;
}

void Read_SHELX_Titl(Lines lines, int& start, int end, std::string& title) {
    title.clear();
    std::string_view rest;
    if (const int at = Find_Instruction(lines, start, end, "TITL", rest)) {
        title = std::string(rest);
        start = at;
    }
}

}  // namespace LTCX_Structure_Files
