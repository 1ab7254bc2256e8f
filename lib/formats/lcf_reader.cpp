// The LCF structure file: phases, CELL, SPGR/SPACEG/GEN/SYMM, ATOM lines with
// their U_IJ / B_IJ / BETA lines, and the single-keyword readers.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "formats/lcf_reader.hpp"
#include "formats/structure_files_common.hpp"
#include "math/string_utilities.hpp"
#include "math/symmetry_text.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Structure_Files {

using namespace Detail;
using LTCX_Text::Trimmed;

namespace {

using Lines = std::span<const std::string>;

// Comment lines ('!', and '#' where asked) and blank lines are not keyword lines.
bool Comment_Or_Blank(std::string_view line, bool hash_too) {
    const std::string_view s = Strip(line);
    return s.empty() || s[0] == '!' || (hash_too && s[0] == '#');
}

// The first line of first..last whose first word starts with the keyword
// (any case: "Spacegroup" is SPACEG); 0 when none. `rest` is what follows
// that word. Only the first word counts: a title that mentions a cell is
// not a CELL line.
int Find_Keyword(Lines lines, int first, int last, std::string_view keyword, std::string_view& rest,
                 bool hash_too = false) {
    // Line numbers count from 1 and last is included, so line i sits at index i - 1. Clamping both
    // ends keeps a range wider than the file from indexing outside it, and an empty range returns
    // 0.
    last = std::min<int>(last, int(lines.size()));
    for (int i = std::max(first, 1); i <= last; ++i) {
        const std::string_view line = lines[std::size_t(i - 1)];
        if (Comment_Or_Blank(line, hash_too)) continue;
        // The keyword only has to begin the word, so TRANS also finds a line starting with TRANSF.
        if (Starts_No_Case(First_Word(line, &rest), keyword)) return i;
    }
    // First_Word has written the tail of each line tried into `rest`; clearing it lets callers
    // take an empty `rest` to mean that nothing was found.
    rest = {};
    return 0;
}

// The text of a number line before its comment.
std::string_view Before_Comment(std::string_view text) {
    const std::size_t at = text.find_first_of("!#");
    return at == std::string_view::npos ? text : text.substr(0, at);
}

// Where a keyword that is not there was looked for: the whole file, or
// the phase starting at `first`. No line is named, since none is at fault.
std::string Missing_In(int first) {
    return first > 1 ? " in the phase starting at line " + std::to_string(first) : std::string();
}

std::string Padded_Label(std::string_view label) { return LTCX_Text::Fixed_Text(label, 20); }

// Charge of a species such as Fe3+, O2-, Fe+3 or Na+: the digits next to the
// sign give the magnitude, a sign alone means 1.
float Charge_Of(std::string_view species) {
    std::size_t at = species.find('+');
    float sign = 1.0f;
    if (at == std::string_view::npos) {
        at = species.find('-');
        sign = -1.0f;
    }
    if (at == std::string_view::npos) return 0.0f;
    std::size_t b = at;
    while (b > 0 && Is_Digit(species[b - 1])) --b;
    // Digits before the sign win over digits after it. In Fe3+ the sign is at 3 and b steps back
    // to 2, giving "3" and +3; in Fe+3 nothing precedes the sign, so the digits after it are
    // taken.
    std::string_view digits = species.substr(b, at - b);
    if (digits.empty()) {
        std::size_t e = at + 1;
        while (e < species.size() && Is_Digit(species[e])) ++e;
        digits = species.substr(at + 1, e - at - 1);
    }
    if (digits.empty()) return sign;
    // More than two digits is not taken as a charge and gives 0, which also bounds what stoi has
    // to convert.
    if (digits.size() > 2) return 0.0f;
    return sign * float(std::stoi(std::string(digits)));
}

// Columns 1 to 4 of the line read ATOM: an indented ATOM line is no atom.
bool Is_Atom_Line(std::string_view line) { return line.size() >= 4 && Starts_No_Case(line, "ATOM"); }

// The anisotropic keyword of the line after an ATOM line: its kind, or empty.
std::string_view Aniso_Kind_Of(std::string_view line) {
    // Leading blanks are stripped here, so an anisotropic line may be indented although its ATOM
    // line may not.
    const std::string_view s = Strip(line);
    if (Starts_No_Case(s, "U_IJ")) return "u_ij";
    if (Starts_No_Case(s, "B_IJ")) return "b_ij";
    if (Starts_No_Case(s, "BETA")) return "beta";
    return {};
}

// ATOM lines of first..last (with their anisotropic lines) appended to
// `out`; stops at the first bad line, which is reported.
// With max_atoms >= 0, an atom beyond them is refused at its line.
bool Read_Atom_Range(Lines lines, int first, int last, std::vector<Atom_Type>& out,
                     std::string_view file_name, bool with_aniso, std::vector<int>* atom_lines = nullptr,
                     int max_atoms = -1) {
    last = std::min<int>(last, int(lines.size()));
    Atom_Type atom;
    for (int i = std::max(first, 1); i <= last; ++i) {
        const std::string_view line = lines[std::size_t(i - 1)];
        if (!Is_Atom_Line(line)) continue;
        // The test comes before the line is parsed, so a limit of 0 refuses the first ATOM line
        // and exactly max_atoms atoms are accepted.
        if (max_atoms >= 0 && int(out.size()) >= max_atoms) return Report_Too_Many_Atoms(max_atoms, file_name, i);
        Read_LCF_Atom_Line(line, atom, file_name, i);
        // The flag has to be tested after each call, because the next atom or anisotropic read
        // starts by resetting it and the error would be lost.
        if (ERR_Files) return false;
        if (with_aniso && i < int(lines.size())) {
            // Since i counts from 1, index i is the line directly after the ATOM line. A comment
            // or blank line between the two means that no anisotropic values are read for this
            // atom.
            const std::string_view next = lines[std::size_t(i)];
            if (const std::string_view kind = Aniso_Kind_Of(next); !kind.empty()) {
                Read_LCF_Aniso(next, atom, kind, file_name, i + 1);
                if (ERR_Files) return false;
            }
        }
        // An atom is appended only when its own line and its anisotropic line were both good, so
        // after a failure `out` holds just the atoms before the bad one. atom_lines grows in step,
        // keeping entry k the line of atom k.
        out.push_back(atom);
        if (atom_lines) atom_lines->push_back(i);
    }
    return true;
}

}  // namespace

// Parses label, species and then numbers by position: x, y, z, Biso, occupancy, moment, charge.
// The atom is reset first, so nothing carries over from an earlier line. Failure is signalled only
// through the error state, and an atom left by an early return is partly filled.
void Read_LCF_Atom_Line(std::string_view line, Atom_Type& atom, std::string_view file_name, int line_number) {
    LTCX_Atom_Lists::Init_Atom(atom);
    Init_Err_Files();
    std::string_view rest;
    const std::string_view key = First_Word(line, &rest);
    if (key.size() < 4 || !Starts_No_Case(key, "ATOM")) {
        Report(" Error reading the ATOM keyword", file_name, line_number);
        return;
    }
    const std::size_t hash = line.find('#');
    // The text after the first '#' is kept as the atom's information, while the label, species and
    // numbers are taken from what precedes the comment.
    const std::string_view info = hash == std::string_view::npos ? std::string_view{} : line.substr(hash + 1);
    const std::string_view head = hash == std::string_view::npos ? rest : Before_Comment(rest);
    std::string_view numbers;
    const std::string_view label = First_Word(head, &numbers);
    const std::string_view species = First_Word(numbers, &numbers);
    atom.Label = std::string(label.substr(0, std::min<std::size_t>(label.size(), 20)));
    // The stored symbol is cut to 4 characters, but the element and the charge are worked out from
    // the uncut word. For Mn10+ the symbol kept is "Mn10" while the charge still comes out as +10.
    atom.Scatt_Symbol = std::string(species.substr(0, std::min<std::size_t>(species.size(), 4)));
    atom.Chem_Symbol = Chem_Symbol_Of(species);
    float v[10], s[10];
    const int n = Numbers_Std(Before_Comment(numbers), v, s);
    // A word that is no number ends the numbers: without this the values
    // after it (an occupancy behind a mistyped Biso) would be dropped unseen.
    const bool bad_word = LTCX_String_Utilities::ERR_String && n < int(std::size(v));
    // One or two numbers before a bad word pass this test and are reported below as a coordinate
    // error instead.
    if (n == 0 || species.empty() || (bad_word && n >= 3)) {
        Report("Error reading parameters of atom:" + Padded_Label(atom.Label), file_name, line_number);
        return;
    }
    if (atom.Chem_Symbol.empty()) {
        Report(" The species " + std::string(species) + " of atom " + atom.Label + " names no chemical element",
               file_name, line_number);
        return;
    }
    // This also refuses coordinates that parsed as infinity or not-a-number, before they reach the
    // position check.
    if (n < 3 || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
        Report("Error reading Coordinates of atom:" + Padded_Label(atom.Label), file_name, line_number);
        return;
    }
    if (!Fractional_Position({v[0], v[1], v[2]}, atom.Label, file_name, line_number)) return;
    for (int k = 0; k < 3; ++k) {
        atom.X[k] = v[k];
        atom.X_Sigma[k] = s[k];
    }
    // The optional values have no names, only places: to give an occupancy, the line must also
    // give Biso. Values left out keep what Init_Atom set.
    if (n > 3) atom.Biso = v[3], atom.Biso_Sigma = s[3];
    if (n > 4) atom.Occ = v[4], atom.Occ_Sigma = s[4];
    if (n > 5) atom.Moment = v[5];
    if (n > 6) atom.Charge = v[6];
    // A charge column of zero counts as not given, so the species decides: O2- then yields -2. A
    // nonzero column overrides the species.
    if (std::fabs(atom.Charge) < 1.0e-5f)
        atom.Charge = Charge_Of(species.substr(0, std::min<std::size_t>(species.size(), 5)));
    if (!info.empty()) atom.Info = std::string(info.substr(0, std::min<std::size_t>(info.size(), 40)));
    Atom_Values_In_Range(atom, file_name, line_number);
}

// Adds the six values and their deviations to an atom already read from its ATOM line. The caller
// passes `kind`, and the keyword in the line is skipped without being checked. The atom is changed
// only once all six numbers are there.
void Read_LCF_Aniso(std::string_view line, Atom_Type& atom, std::string_view kind, std::string_view file_name,
                    int line_number) {
    Init_Err_Files();
    std::string_view rest;
    First_Word(line, &rest);
    float v[6], s[6];
    if (Numbers_Std(Before_Comment(rest), v, s) != 6) {
        Report("  Error reading the anisotropic thermal parameters of atom:" + Padded_Label(atom.Label),
               file_name, line_number);
        return;
    }
    for (int k = 0; k < 6; ++k) {
        atom.Aniso[k] = v[k];
        atom.Aniso_Sigma[k] = s[k];
    }
    atom.Aniso_Kind = std::string(kind);
    // Read_LCF_Structure looks for this mark to decide which atoms have their values converted to
    // betas.
    atom.Thermal_Kind = "aniso";
}

// Builds the cell from the first CELL line in the range, with the deviations given there. Later
// CELL lines in the same range are not looked at.
void Set_LCF_Cell(Lines lines, int first, int last, Cell_Type& cell, std::optional<char> cartesian_frame,
                  std::string_view file_name) {
    Init_Err_Files();
    std::string_view rest;
    const int at = Find_Keyword(lines, first, last, "CELL", rest);
    // The seventh slot lets a line with too many numbers be noticed: it gives a count other than 6
    // and is refused.
    float v[7], s[7];
    const int n = at > 0 ? Numbers_Std(Before_Comment(rest), v, s) : 0;
    if (at == 0) {
        Report(" Bad Cell Parameters... no CELL line" + Missing_In(first), file_name, 0);
        return;
    }
    if (n != 6) {
        Report(" Bad Cell Parameters...", file_name, at);
        return;
    }
    const LTCX_Math::Vec3<float> lengths{v[0], v[1], v[2]}, angles{v[3], v[4], v[5]};
    const LTCX_Math::Vec3<float> ls{s[0], s[1], s[2]}, as{s[3], s[4], s[5]};
    Build_Cell(lengths, angles, cartesian_frame.value_or('A'), &ls, &as, cell, file_name, at);
}

// Reads one phase in a fixed order: range, job description, cell, space group, atoms. The cell
// must precede the group, which is built and checked against it, and the atoms need both for
// multiplicities and betas. Each step returns on failure, leaving the error reported.
void Read_LCF_Structure(Lines lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request) {
    const std::string_view file_name = request.file_name;
    const std::optional<char> cartesian_frame = request.cartesian_frame;
    const int iphase = request.iphase, max_atoms = request.max_atoms;
    Job_Description_Type* const job_info = request.job_info;
    // Cleared before the phase is located, so that a failed read does not leave an earlier
    // description in place.
    if (job_info) *job_info = Job_Description_Type{};
    Start_Structure_Read(spg, atoms);
    int first = 0, last = 0;
    if (!LCF_Phase_Range(lines, nlines, iphase, file_name, first, last)) return;

    if (job_info) {
        Get_Job_Description(lines, first, last, *job_info, file_name);
        // This has to leave before Set_LCF_Cell, which resets the error state on entry.
        if (ERR_Files) return;
    }
    Set_LCF_Cell(lines, first, last, cell, cartesian_frame, file_name);
    if (ERR_Files) return;

    std::string_view rest;
    int at = Find_Keyword(lines, first, last, "SPGR", rest);
    const int spgr_line = at;
    // An SPGR line without text does not end the search: SPACEG is tried next, then the GEN and
    // SYMM lines.
    if (at == 0 || rest.empty()) at = Find_Keyword(lines, first, last, "SPACEG", rest);
    // With no SPACEG line, the SPGR line number is restored so that the error for a missing symbol
    // can name it; `rest` is empty by now.
    if (at == 0) at = spgr_line;
    if (at > 0 && !rest.empty()) {
        if (!Build_Group_In_Cell(rest, cell, spg, file_name, at)) return;
    } else {
        // Generators (GEN) or the complete list of operators (SYMM), one a line.
        std::vector<std::string> gens, ops;
        int gen_line = 0, sym_line = 0;
        // These lines are indexed without clamping, so the loop relies on LCF_Phase_Range having
        // set a range inside the file.
        for (int i = first; i <= last; ++i) {
            const std::string_view line = lines[std::size_t(i - 1)];
            if (Comment_Or_Blank(line, false)) continue;
            std::string_view text;
            const std::string_view word = First_Word(line, &text);
            // The whole word must match here, unlike in Find_Keyword, so a word that merely begins
            // with GEN is not a generator.
            if (Equal_No_Case(word, "GEN")) {
                gens.push_back(LTCX_String_Utilities::L_Case(text));
                if (!gen_line) gen_line = i;
            } else if (Equal_No_Case(word, "SYMM")) {
                ops.push_back(LTCX_String_Utilities::L_Case(text));
                if (!sym_line) sym_line = i;
            }
        }
        // Generators take precedence: when GEN lines are present, any SYMM lines of the phase are
        // ignored.
        if (!gens.empty()) {
            if (!Build_Group(" ", spg, gens, int(gens.size()), "gen", file_name, gen_line)) return;
        } else if (!ops.empty()) {
            if (!Build_Group(" ", spg, ops, int(ops.size()), "fix", file_name, sym_line)) return;
        } else if (at > 0) {  // a SPGR line without its symbol
            Report(" Problems reading the Space Group symbol/number", file_name, at);
            return;
        } else {
            Report(" Problems reading the Space Group symbol/number: no SPGR, SPACEG, GEN or SYMM line" +
                       Missing_In(first),
                   file_name, 0);
            return;
        }
    }
    {
        std::string_view cell_rest;
        // The CELL line is looked up again only for its number, so that a cell that does not suit
        // the group is reported where it was written.
        if (!Cell_Allowed_By_Group(cell, spg, file_name, Find_Keyword(lines, first, last, "CELL", cell_rest))) return;
    }

    std::vector<Atom_Type> read;
    std::vector<int> atom_lines;
    const bool ok = Read_Atom_Range(lines, first, last, read, file_name, true, &atom_lines, max_atoms);
    // The atoms read before a bad line are still handed over, though the steps below are skipped
    // for them. The count must be taken before the move empties `read`.
    atoms.N_Atoms = int(read.size());
    atoms.Atom = std::move(read);
    if (!ok || atoms.Atom.empty()) return;
    // At least 1, so that the division below cannot be by zero.
    const float multip = float(std::max(spg.Multiplicity, 1));
    const LTCX_Crystallographic_Symmetry::Site_Multiplicities site_mult(spg);
    for (Atom_Type& atom : atoms.Atom) {
        atom.Mult = site_mult(atom.X);
        // An occupancy below the threshold stands for a full site and becomes the site's share of
        // the general multiplicity: a site of 4 in a group of 8 gets 0.5.
        if (atom.Occ < LCF_Full_Site_Below) atom.Occ = float(atom.Mult) / multip;
        if (atom.Thermal_Kind == "aniso") Aniso_To_Betas(atom, cell);
    }
    Atoms_On_Distinct_Places(atoms.Atom, atom_lines, cell, spg, file_name);
}

void Read_LCF_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request) {
    Read_LCF_Structure(file.line, file.nlines, cell, spg, atoms, Named_Read(request, file));
}

// Takes a single line whose first word must be exactly CELL. The six values are zeroed first and
// stay zero on failure.
void Read_LCF_Cell_Keyword(std::string_view line, std::array<float, 6>& cell_values) {
    Init_Err_Files();
    cell_values.fill(0.0f);
    std::string_view rest;
    if (!Equal_No_Case(First_Word(line, &rest), "CELL")) {
        Report(" Error reading the CELL keyword", {}, 0);
        return;
    }
    float v[7];
    int iv[7];
    if (Numbers(Before_Comment(rest), v, iv) != 6) {
        Report(" Error reading the Cell Parameters", {}, 0);
        return;
    }
    std::copy(v, v + 6, cell_values.begin());
}

void Read_LCF_Cell_Values(Lines lines, int first, int last, std::array<float, 6>& cell_values) {
    Init_Err_Files();
    cell_values.fill(0.0f);
    std::string_view rest;
    const int at = Find_Keyword(lines, first, last, "CELL", rest);
    float v[7];
    int iv[7];
    if (at == 0 || Numbers(Before_Comment(rest), v, iv) != 6) {
        Report(" Bad Cell Parameters...", {}, at);
        return;
    }
    std::copy(v, v + 6, cell_values.begin());
}

// A missing WAVE line, or one without numbers, is no error and leaves the defaults. One number
// sets both wavelengths with ratio 0, two set them with ratio 0.5, and a third replaces that
// ratio.
void Read_LCF_Wave(Lines lines, int first, int last, float& lambda1, float& lambda2, float& ratio) {
    Init_Err_Files();
    lambda1 = lambda2 = 1.54056f;
    ratio = 0.0f;
    std::string_view rest;
    if (!Find_Keyword(lines, first, last, "WAVE", rest)) return;
    float v[3];
    int iv[3];
    const int n = Numbers(Before_Comment(rest), v, iv);
    if (n == 1) lambda1 = lambda2 = v[0];
    if (n == 2) lambda1 = v[0], lambda2 = v[1], ratio = 0.5f;
    if (n >= 3) lambda1 = v[0], lambda2 = v[1], ratio = v[2];
}

void Read_LCF_Rngsl(Lines lines, int first, int last, float& stl_min, float& stl_max) {
    Init_Err_Files();
    stl_min = 0.0f;
    stl_max = 1.0f;
    std::string_view rest;
    if (!Find_Keyword(lines, first, last, "RNGSL", rest)) return;
    float v[2];
    int iv[2];
    const int n = Numbers(Before_Comment(rest), v, iv);
    // A single number is the upper limit, with the lower one staying at 0; with two, the lower
    // limit comes first.
    if (n == 1) stl_max = v[0];
    if (n >= 2) stl_min = v[0], stl_max = v[1];
}

void Read_LCF_Spg(Lines lines, int first, int last, std::string& symbol, bool subgroup) {
    Init_Err_Files();
    symbol.clear();
    std::string_view rest;
    int at = Find_Keyword(lines, first, last, subgroup ? "SUBG" : "SPGR", rest);
    // SPACEG is the fallback for either keyword, so a subgroup request without a usable SUBG line
    // returns the SPACEG symbol.
    if (at == 0 || rest.empty()) at = Find_Keyword(lines, first, last, "SPACEG", rest);
    if (at == 0 || rest.empty()) {
        Report(" Problems reading the Space Group symbol/number", {}, 0);
        return;
    }
    symbol = std::string(rest);
}

// Accepts twelve plain numbers or a symbolic setting. Matrix and origin start as identity and
// zero, which is also the result when there is no TRANS line; that is not an error. Lines starting
// with '#' are skipped in this search too.
void Read_LCF_Transf(Lines lines, int first, int last, LTCX_Math::Mat3<float>& matrix,
                     LTCX_Math::Vec3<float>& origin) {
    Init_Err_Files();
    matrix = {};
    origin = {};
    for (int i = 0; i < 3; ++i) matrix[i][i] = 1.0f;
    std::string_view rest;
    const int at = Find_Keyword(lines, first, last, "TRANS", rest, true);
    if (at == 0) return;
    float v[13];
    int iv[13];
    if (Numbers(Before_Comment(rest), v, iv) == 12) {
        // The first nine numbers fill the matrix row by row, so v[5] goes to matrix[1][2]; the
        // last three are the origin.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) matrix[i][j] = v[3 * i + j];
        origin = {v[9], v[10], v[11]};
        return;
    }
    const std::string text =
        LTCX_String_Utilities::L_Case(rest.substr(0, std::min<std::size_t>(rest.size(), 80)));
    if (Strip(text).empty()) {
        Report(" Bad matrix/origin setting...", {}, at);
        return;
    }
    // The attempt to read numbers above may have set the string error on a symbolic text, so it is
    // cleared to let the test below see only the result of Get_Transf.
    LTCX_String_Utilities::Init_Err_String();
    LTCX_String_Utilities::Get_Transf(text, matrix, origin);
    if (LTCX_String_Utilities::ERR_String)
        Report(" Bad matrix/origin setting in string: " + std::string(Trimmed(text)) + " -> " +
                   std::string(Trimmed(LTCX_String_Utilities::ERR_String_Mess)),
               {}, at);
}

// The caller must size atoms.Atom beforehand, since its size is the limit and an empty list
// refuses the first atom. Reading goes through a separate vector, so on failure the list and its
// count stay as they were.
void Read_LCF_Atoms(Lines lines, int first, int last, Atom_List_Type& atoms, std::string_view file_name) {
    Init_Err_Files();
    std::vector<Atom_Type> read;
    // A bad line, or the first atom beyond the list's room, stays reported.
    if (!Read_Atom_Range(lines, first, last, read, file_name, true, nullptr, int(atoms.Atom.size()))) return;
    std::copy(read.begin(), read.end(), atoms.Atom.begin());
    atoms.N_Atoms = int(read.size());
}

// Fills a presized point list with labels and positions, ignoring anisotropic lines. A bad line
// ends the reading and stays reported, but the atoms before it are still copied.
void Read_LCF_Atom_Lines(Lines lines, int first, int last, LTCX_Distances_Angles::Point_List_Type& points,
                         std::string_view file_name) {
    Init_Err_Files();
    std::vector<Atom_Type> read;
    Read_Atom_Range(lines, first, last, read, file_name, false);
    // The three arrays are filled side by side, so the shortest sets the room. Too many atoms are
    // refused before anything is written, and the list is left unchanged.
    const std::size_t room = std::min({points.Label.size(), points.Orbit.size(), points.X.size()});
    if (read.size() > room) {
        Report(" The point list has room for " + std::to_string(room) + " points, the lines hold " +
                   std::to_string(read.size()),
               file_name, 0);
        return;
    }
    for (std::size_t k = 0; k < read.size(); ++k) {
        points.Label[k] = read[k].Label;
        points.Orbit[k] = 0;
        points.X[k] = read[k].X;
    }
    points.N_Points = int(read.size());
}

}  // namespace LTCX_Structure_Files
