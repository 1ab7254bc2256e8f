// The structure of one phase of a KVC refinement control file, the phases
// of such a file, and the locator that chooses by the file's extension.
#include <algorithm>
#include <cmath>

#include "formats/cif_reader.hpp"
#include "formats/kvc_reader.hpp"
#include "formats/structure_files_common.hpp"
#include "math/data_lines.hpp"
#include "symmetry/group_closure.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/user_operators.hpp"
#include "math/string_utilities.hpp"

namespace LTCX_Structure_Files {

using namespace Detail;
using LTCX_Text::Trimmed;

namespace {

using Lines = std::span<const std::string>;

// Looks at the first character only, so the caller strips the line first. An empty line is not a
// comment here, which Phase_Starts relies on for blank titles.
bool Comment(std::string_view s) { return !s.empty() && s[0] == '!'; }
bool Comment_Or_Blank(std::string_view line) {
    const std::string_view s = Strip(line);
    return s.empty() || s[0] == '!';
}
bool Contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Text from a '#' at the second character or later is a comment.
std::string_view Before_Hash(std::string_view s) {
    // The search starts at the second character, so a line that begins with '#' is kept whole,
    // while "4 1 # note" becomes "4 1 ". An empty text comes back unchanged.
    const std::size_t at = s.find('#', 1);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

// The title lines (first lines) of the phases, and the number of phases
// the file declares; false with ERR_Files set when they cannot be found.
bool Phase_Starts(Lines lines, int nlines, std::vector<int>& starts, int& declared,
                  std::string_view file_name, bool* many_patterns = nullptr) {
    // Works in two passes: the first finds the declared number of phases, the second collects one
    // title line for each. On success starts holds exactly `declared` line numbers, counted from
    // 1, which lets the callers index it by phase without a further check.
    starts.clear();
    declared = 0;
    bool multi = false;
    for (int i = 1; i <= nlines && !multi; ++i) {
        const std::string_view s = Strip(lines[std::size_t(i - 1)]);
        // One data line with NPATT and a blank after it settles the layout for the whole file. The
        // layout decides here where the number of phases stands, and in Read_Phase_Group where Isy
        // and Jbt stand.
        multi = !s.empty() && !Comment(s) && Contains(s, "NPATT ");
    }
    float v[30];
    int iv[30];
    if (multi) {
        // The loop stops one line short of the end because the numbers are taken from the line
        // after "!Nph". A count that is not positive is stored as -1: left at 0, it would let the
        // search go on and take the number from some later line.
        for (int i = 1; i < nlines && declared == 0; ++i)
            if (Strip(lines[std::size_t(i - 1)]).starts_with("!Nph") &&
                Numbers(Strip(lines[std::size_t(i)]), v, iv) >= 2)
                declared = iv[0] > 0 ? iv[0] : -1;
    } else {
        for (int i = 2; i <= nlines && declared == 0; ++i) {
            const std::string_view s = Strip(lines[std::size_t(i - 1)]);
            if (s.empty() || Comment(s)) continue;
            if (Numbers(s, v, iv) >= 4) declared = iv[2] > 0 ? iv[2] : -1;
        }
    }
    if (many_patterns) *many_patterns = multi;
    // The -1 of the search is turned back into 0, so a caller never sees a negative count.
    if (declared <= 0) {
        declared = 0;
        return Report(" No Phase information was found in this KVC file. Please, check it! ", file_name, 0);
    }
    // A line with "Data for PHASE" arms the search, and the next line that is no comment is the
    // title. A blank line counts as a title too, so an unnamed phase keeps its place. The marker
    // is looked for in comment lines as well. Markers beyond the declared number are not looked
    // at.
    bool taking = false;
    for (int i = 1; i <= nlines && int(starts.size()) < declared; ++i) {
        const std::string_view s = Strip(lines[std::size_t(i - 1)]);
        if (!taking) {
            taking = Contains(s, "Data for PHASE");
        } else if (!Comment(s)) {
            starts.push_back(i);
            taking = false;
        }
    }
    if (int(starts.size()) != declared)
        return Report(" Locating Phases failed in this KVC. Please, check it! (" +
                          std::to_string(starts.size()) + " of " + std::to_string(declared) +
                          " phases found)",
                      file_name, 0);
    return true;
}

// The first line of first..last that is neither blank nor a comment, after line `after`.
int Next_Data_Line(Lines lines, int after, int last) {
    // Lines are numbered from 1, so 0 can stand for "none". A caller must not pass that 0 back as
    // `after`: the scan would start again at the first line of the file.
    for (int i = after + 1; i <= last; ++i)
        if (!Comment_Or_Blank(lines[std::size_t(i - 1)])) return i;
    return 0;
}

// The group of the phase in first..last as the refinement program reads
// it: the symbol line (marked "<--Space", or a HALL line) and, with Isy
// -1 or 1, the count line and the operators after it (SYMM or GEN texts,
// or matrices), which make the group with the symbol's centring and, for
// Cen 2, the inversion. `multi`: the layout of several patterns, whose
// flag line holds Isy fifth (ninth in the layout of one pattern).
bool Read_Phase_Group(Lines lines, int first, int last, bool multi, const Cell_Type* cell, Space_Group_Type& spg,
                      std::string_view file_name) {
    namespace Sym = LTCX_Crystallographic_Symmetry;
    auto line_at = [&](int i) { return std::string_view(lines[std::size_t(i - 1)]); };
    // These defaults hold when there is no flag line or it is too short: Isy 0 then means that the
    // symbol alone gives the group.
    int isy = 0, jbt = 0, flags = 0;
    for (int i = first; i <= last && flags == 0; ++i)
        if (Strip(line_at(i)).starts_with("!Nat")) flags = Next_Data_Line(lines, i, last);
    if (flags > 0) {
        float v[30];
        int iv[30];
        const int n = Numbers(Before_Hash(Strip(line_at(flags))), v, iv);
        // Positions counted from 0. In the layout of one pattern a line of nine numbers just
        // reaches Isy at index 8; with eight numbers Isy stays 0 while Jbt at index 6 is still
        // read. The sign of Jbt is dropped.
        const int jbt_at = multi ? 3 : 6, isy_at = multi ? 4 : 8;
        if (n > isy_at) isy = iv[isy_at];
        if (n > jbt_at) jbt = std::abs(iv[jbt_at]);
    }
    // The symbol line, after the flags (the phase's name may start with
    // "Hall"): its first 20 characters, up to a '<', as the refinement
    // program takes them; a HALL line to its end, its Hall symbol whole.
    int at = 0;
    for (int i = flags > 0 ? flags + 1 : first; i <= last && at == 0; ++i) {
        const std::string_view s = Strip(line_at(i));
        if (s.empty() || Comment(s)) continue;
        if (Contains(s, "<--Space") || Equal_No_Case(First_Word(s), "HALL")) at = i;
    }
    if (at == 0)
        return Report(" => No space-group line (a symbol marked \"<--Space group symbol\" or a HALL line) for the"
                      " phase on KVC file ",
                      file_name, first);
    const bool hall_line = Equal_No_Case(First_Word(Strip(line_at(at))), "HALL");
    // The 20 characters are counted on the unstripped line, so leading blanks use up some of them.
    // "P 21 21 21  <--Space group symbol" is cut at the '<' and leaves the symbol with its blanks.
    std::string_view field = hall_line ? line_at(at) : line_at(at).substr(0, std::min<std::size_t>(20, line_at(at).size()));
    field = field.substr(0, field.find('<'));
    std::vector<std::string_view> words;
    Split_Words(field, words);
    std::string symbol;
    // Runs of blanks shrink to one: "P  n m   a" becomes "P n m a". The Hall branch below counts
    // on this when it drops a fixed number of characters.
    for (std::string_view w : words) symbol += (symbol.empty() ? "" : " ") + std::string(w);
    if (symbol.empty()) return Report(" => Problems reading Space group on KVC file ", file_name, at);
    if (isy == 0) {
        if (Equal_No_Case(words[0], "HALL")) {
            // Drops "HALL" and the one blank after it: "HALL -P 2ybc" gives "-P 2ybc". For a bare
            // "HALL" the position is limited to the length 4, since substr would throw for 5; the
            // text is then empty and reported.
            const std::string hall = symbol.substr(std::min<std::size_t>(5, symbol.size()));
            if (hall.empty()) return Report(" => A HALL line without its Hall symbol on KVC file ", file_name, at);
            return Build_Group(hall, spg, {}, 0, "HAL", file_name, at);
        }
        // The cell goes along when one was read, which is why the caller reads the cell before the
        // group.
        return cell ? Build_Group_In_Cell(symbol, *cell, spg, file_name, at)
                    : Build_Group(symbol, spg, {}, 0, {}, file_name, at);
    }
    // This test comes after the branch for Isy 0, so a phase with such a Jbt and Isy 0 is still
    // read from its symbol. Beyond this point Isy is -1 (operator texts) or 1 (matrices).
    const bool magnetic = jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15;
    if (magnetic || (isy != -1 && isy != 1))
        return Report(" => The group of a phase given by magnetic operators (Isy " + std::to_string(isy) +
                          ", Jbt " + std::to_string(jbt) + ") is not read as a structure from KVC file ",
                      file_name, flags);
    const int count = Next_Data_Line(lines, at, last);
    float v[30];
    int iv[30];
    if (count == 0 || Numbers(Before_Hash(Strip(line_at(count))), v, iv) < 2)
        return Report(" => The count line of the operators (Nsym Cen Laue MagMat) is missing on KVC file ", file_name,
                      count ? count : at);
    // A Cen below 1 counts as 1; only the value 2 adds the inversion later.
    const int nsym = iv[0], cen = std::max(iv[1], 1);
    // Checked before the reserve below, where a negative count turned into a size would ask for a
    // huge amount of memory.
    if (nsym < 1 || nsym > 384)
        return Report(" => The number of operators must be 1 to 384 on KVC file ", file_name, count);
    std::vector<std::string> texts;
    texts.reserve(std::size_t(nsym));
    int line = count;
    for (int k = 0; k < nsym; ++k) {
        line = Next_Data_Line(lines, line, last);
        // Must return here: with line at 0 the next search would start at the top of the file.
        if (line == 0)
            return Report(" => The phase declares " + std::to_string(nsym) + " operators but gives " +
                              std::to_string(k) + " on KVC file ",
                          file_name, count);
        const std::string_view s = Before_Hash(Strip(line_at(line)));
        LTCX_Math::Mat3<int> r{};
        LTCX_Math::Vec3<float> t{};
        // Cleared for each operator, so that an error found after the two branches belongs to this
        // line.
        Sym::Init_Err_Symm();
        if (isy == 1) {
            // Each row of the rotation followed by its translation.
            if (Numbers(s, v, iv) < 12)
                return Report(" => An operator matrix needs twelve numbers (three rows and translations) on KVC file ",
                              file_name, line);
            // Each row takes four numbers, three of the rotation and one translation. In "0 -1 0
            // 0.5 1 0 0 0 0 0 1 0.25" the second row is 1 0 0 with translation 0, from indexes 4
            // to 7. The rotation is taken from the integers and the translation from the floats.
            for (int row = 0; row < 3; ++row) {
                for (int j = 0; j < 3; ++j) r[std::size_t(row)][std::size_t(j)] = iv[4 * row + j];
                t[std::size_t(row)] = v[4 * row + 3];
            }
            if (!Sym::Unit_Entry_Rotation(r))
                return Report(" => An operator matrix is no crystallographic rotation (entries -1, 0 and 1,"
                              " determinant 1 or -1, finite order) on KVC file ",
                              file_name, line);
        } else {
            std::string_view op;
            // The leading word is dropped without a look at what it says; the rest, such as
            // "-x,-y,z+1/2", is the operator.
            First_Word(s, &op);
            Sym::Read_Xsym(op, 1, r, t);
        }
        if (Sym::ERR_Symm)
            return Report(" " + std::string(Trimmed(Sym::ERR_Symm_Mess)) + " in the symmetry operator of KVC file ",
                          file_name, line);
        // Matrices and texts end up in the same text form, so the group is built in one way for
        // both.
        texts.push_back(Sym::Get_SymSymbI(r, t));
    }
    std::vector<std::string> heads, built;
    bool whole = true;
    if (!Sym::Operator_Lines_Group(symbol, texts, cen == 2, heads, built, whole))
        return Report(" => The operators generate a group of more than 384 operators on KVC file ", file_name, count);
    return Build_Group(symbol, spg, built, int(built.size()), "FIX", file_name, count);
}

}  // namespace

// Reads cell, group and atoms in that order, because each needs the one before: the group may be
// built in the cell, and the multiplicity of an atom needs the group. The first error ends the
// read. Cell and group may then be filled already, but the atoms of the file are handed over only
// when the whole block was read. Without a cell line, cell keeps what the caller had in it.
void Read_KVC_Structure(Lines lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request) {
    const std::string_view file_name = request.file_name;
    const std::optional<char> cartesian_frame = request.cartesian_frame;
    // A negative max_atoms means no limit.
    const int iphase = request.iphase, max_atoms = request.max_atoms;
    Start_Structure_Read(spg, atoms);
    // A count larger than the lines held is cut, since every later index relies on nlines.
    nlines = std::min<int>(nlines, int(lines.size()));
    std::vector<int> starts;
    int declared = 0;
    bool multi = false;
    if (!Phase_Starts(lines, nlines, starts, declared, file_name, &multi)) return;
    // Phases count from 1. Past this test iphase - 1 is a valid index into starts.
    if (iphase < 1 || iphase > declared)
        return (void)Report(" Phase " + std::to_string(iphase) + " asked for, but the file holds " +
                                std::to_string(declared) + (declared == 1 ? " phase" : " phases"),
                            file_name, 0);
    const int first = starts[std::size_t(iphase - 1)];
    const int last = iphase < declared ? starts[std::size_t(iphase)] : nlines;
    auto line_at = [&](int i) { return std::string_view(lines[std::size_t(i - 1)]); };

    // Cell: the first data line after the line naming alpha and gamma.
    bool have_cell = false;
    int cell_line = 0;
    // Only the first line naming both angles is used. With no data line after it the cell counts
    // as absent, which is no error.
    for (int i = first; i <= last; ++i) {
        if (!Contains(line_at(i), "alpha") || !Contains(line_at(i), "gamma")) continue;
        const int at = Next_Data_Line(lines, i, last);
        if (at == 0) break;
        float v[8];
        int iv[8];
        // Exactly six numbers are wanted. The arrays are longer than that, so a seventh number is
        // noticed and refused.
        if (Numbers(Before_Hash(Strip(line_at(at))), v, iv) != 6)
            return (void)Report(" => Problems reading Cell Parameters on KVC file ", file_name, at);
        if (!Build_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cartesian_frame, nullptr, nullptr, cell,
                        file_name, at))
            return;
        have_cell = true;
        cell_line = at;
        break;
    }

    if (!Read_Phase_Group(lines, first, last, multi, have_cell ? &cell : nullptr, spg, file_name)) return;
    // Possible only now that both are known; the remembered cell line lets a report point to the
    // cell and not to the group.
    if (have_cell && !Cell_Allowed_By_Group(cell, spg, file_name, cell_line)) return;

    int n_atoms = 0, count_line = 0;
    for (int i = first; i <= last && count_line == 0; ++i)
        if (Strip(line_at(i)).starts_with("!Nat")) {
            count_line = Next_Data_Line(lines, i, last);
            if (count_line == 0) break;
            const std::string_view s = Strip(line_at(count_line));
            float v[2];
            int iv[2];
            // Only the first five characters are read, and the first number in them is the count:
            // "12   0   0" gives 12. Text that does not start with a number leaves the count at 0.
            if (Numbers(s.substr(0, std::min<std::size_t>(s.size(), 5)), v, iv) >= 1) n_atoms = iv[0];
        }
    // A phase without atoms is no error: the cell and the group are kept and the list stays empty.
    if (n_atoms < 1) return;
    // The count is the file's claim: more than the caller takes is refused
    // at its line, before the block is read.
    if (max_atoms >= 0 && n_atoms > max_atoms) return (void)Report_Too_Many_Atoms(max_atoms, file_name, count_line);

    int header = 0;
    for (int i = first; i <= last && header == 0; ++i)
        if (Contains(line_at(i), "!Atom") && Contains(line_at(i), "Typ")) header = i;
    if (header == 0)
        return (void)Report(" => No atom block (!Atom ... Typ) for the " + std::to_string(n_atoms) +
                                " atoms of this phase on KVC file ",
                            file_name, count_line);

    // The atom block: each atom line is followed by its codes line, and an
    // atom given with betas (eighth number 2) by a betas line and its codes.
    std::vector<Atom_Type> read;  // stored only when the block is complete
    LTCX_Lines::Reserve_Claimed(std::size_t(n_atoms), read);  // a count of the file
    std::vector<std::string_view> words;
    int i = header;
    // i is the last line used so far; each turn goes on from it and handles one atom with the
    // lines that belong to it.
    while (int(read.size()) < n_atoms) {
        const int at = Next_Data_Line(lines, i, last);
        if (at == 0)
            return (void)Report(" => The phase declares " + std::to_string(n_atoms) +
                                    " atoms but its atom block holds " + std::to_string(read.size()),
                                file_name, last);
        Split_Words(Before_Hash(Strip(line_at(at))), words);
        float v[30];
        int iv[30];
        int n = 0;
        // Label and type must both begin with a letter, which keeps a line of plain numbers from
        // passing as an atom.
        if (words.size() >= 2 && Is_Letter(words[0][0]) && Is_Letter(words[1][0])) {
            const std::string_view s = Before_Hash(Strip(line_at(at)));
            // words holds views into the same line as s, so the difference of the pointers is the
            // place where the type ends: 6 in "Fe1 FE 0.25 0 0.5 0.3 1.0". Copied words would make
            // this subtraction meaningless.
            const std::size_t from = std::size_t(words[1].data() + words[1].size() - s.data());
            n = Numbers(s.substr(from), v, iv);
            // Every value of an atom line is a number: one that is not would
            // end them and leave the flags after it unread.
            if (n < int(words.size()) - 2) n = 0;
        }
        // The five numbers are x, y, z, Biso and Occ. The count is tested first because v has no
        // starting values and must not be looked at when fewer were read.
        if (n < 5 || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
            return (void)Report(" => The phase declares " + std::to_string(n_atoms) +
                                    " atoms but its atom block holds " + std::to_string(read.size()) +
                                    ": this line is no atom line",
                                file_name, at);
        Atom_Type atom;
        atom.Label = std::string(words[0].substr(0, std::min<std::size_t>(words[0].size(), 20)));
        if (!Fractional_Position({v[0], v[1], v[2]}, atom.Label, file_name, at)) return;
        atom.Chem_Symbol = Chem_Symbol_Of(words[1]);
        if (atom.Chem_Symbol.empty())
            return (void)Report(" The type " + std::string(words[1]) + " of atom " + atom.Label +
                                    " names no chemical element",
                                file_name, at);
        atom.X = {v[0], v[1], v[2]};
        // Needs the finished group. Occ, in contrast, stays the number of the file and is not
        // scaled by the multiplicity.
        atom.Mult = LTCX_Crystallographic_Symmetry::Get_Multip_Pos(atom.X, spg);
        atom.Biso = v[3];
        atom.Occ = v[4];
        if (!Atom_Values_In_Range(atom, file_name, at)) return;
        atom.Thermal_Kind = "isotr";
        atom.Aniso_Kind = "beta";
        // The codes line is passed over without being read. If the block ends here, i falls back
        // to the atom line, because a 0 would send the next search to the top of the file.
        i = Next_Data_Line(lines, at, last);  // the codes line
        if (i == 0) i = at;
        // The eighth number is at index 7: in "Fe1 FE 0 0 0 0.3 1 0 0 2" it is 2, so a line of
        // betas follows.
        if (n >= 8 && iv[7] == 2) {
            const int betas = Next_Data_Line(lines, i, last);
            float b[8];
            int ib[8];
            if (betas == 0 || Numbers(Before_Hash(Strip(line_at(betas))), b, ib) < 6)
                return (void)Report(" => Six betas were expected for atom " + atom.Label + " on KVC file ",
                                    file_name, betas ? betas : at);
            // The six betas keep the order of the file; further numbers on the line are ignored.
            std::copy(b, b + 6, atom.Aniso.begin());
            atom.Thermal_Kind = "aniso";
            i = Next_Data_Line(lines, betas, last);
            if (i == 0) i = betas;
        }
        read.push_back(std::move(atom));
    }
    // Reached only when as many atoms were read as declared, so a broken block never leaves a
    // partial list.
    atoms.Atom = std::move(read);
    atoms.N_Atoms = int(atoms.Atom.size());
}

void Read_KVC_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request) {
    Read_KVC_Structure(file.line, file.nlines, cell, spg, atoms, Named_Read(request, file));
}

void Locate_KVC_Phases(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                       std::vector<std::array<int, 2>>& line_ranges) {
    // The outputs are emptied before the file is opened, and n_phases is set last, so any failure
    // leaves 0 phases and empty lists.
    Init_Err_Files();
    n_phases = 0;
    block_names.clear();
    line_ranges.clear();
    File_Lines_Type file;
    if (!Read_Located_File(filename, file)) return;
    std::vector<int> starts;
    int declared = 0;
    if (!Phase_Starts(file.line, file.nlines, starts, declared, file.name)) return;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        block_names.emplace_back(Strip(file.line[std::size_t(starts[k] - 1)]));
        // Ranges are inclusive and run up to the line before the next title. Titles at 40 and 120
        // in a file of 300 lines give 40 to 119 and 120 to 300.
        line_ranges.push_back({starts[k], k + 1 < starts.size() ? starts[k + 1] - 1 : file.nlines});
    }
    n_phases = declared;
}

void Locate_Phases_In_File(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                           std::vector<std::array<int, 2>>& line_ranges) {
    Init_Err_Files();
    n_phases = 0;
    block_names.clear();
    line_ranges.clear();
    const std::string_view name = Trimmed(filename);
    const std::string own = LTCX_String_Utilities::File_Extension(name);
    if (own.empty())
        return (void)LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess,
                                           "No extension was found in the name of the file!");
    // Skips the dot and takes three characters at most, so ".cif" and ".cif_old" both give "CIF".
    // A lone dot gives an empty text and ends in the error below.
    std::string ext = own.substr(1, 3);
    for (char& c : ext) c = Upper(c);
    if (ext == "CIF") return Locate_CIF_Blocks(name, n_phases, block_names, line_ranges);
    if (ext == "KVC") return Locate_KVC_Phases(name, n_phases, block_names, line_ranges);
    LTCX_Error::Set_Error(ERR_Files, ERR_Files_Mess, "Extension for this file not valid!");
}

}  // namespace LTCX_Structure_Files
