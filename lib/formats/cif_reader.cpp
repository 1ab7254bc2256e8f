// Crystal structures and single items read from CIF files, through the CIF
// tokenizer: names are compared without case, values may be quoted or not,
// loop rows may run over several lines.
#include <cmath>
#include <unordered_map>

#include "formats/cif_items.hpp"
#include "formats/cif_tokenizer.hpp"
#include "formats/cif_reader.hpp"
#include "formats/structure_files_common.hpp"
#include "formats/structure_frame.hpp"
#include "math/keyword_lines.hpp"
#include "math/narrowing.hpp"
#include "symmetry/orbits.hpp"
#include "symmetry/rhombohedral_axes.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

namespace LTCX_Structure_Files {

using namespace Detail;
using namespace LTCX_CIF;
using LTCX_Text::Trimmed;

namespace {

using Lines = std::span<const std::string>;

// The parse of a range, its failure kept in the range and not reported.
bool Parse_Into(Lines lines, int first, int last, CIF_Range& range, std::string_view file_name,
                int max_atoms = -1) {
    range.file_name = file_name;
    range.first = first;
    range.last = last;
    range.error.clear();
    range.error_line = 0;
    CIF_Syntax_Error error;
    // A caller that takes at most max_atoms atoms stops the parse at the
    // first row beyond them: its time and memory follow what it takes.
    const CIF_Loop_Limit limit{"_atom_site_label", max_atoms};
    range.parsed = Parse_CIF(lines, first, last, range.doc, error, max_atoms >= 0 ? &limit : nullptr);
    if (range.parsed) return true;
    range.error = error.over_limit ? " => Too many atoms: the atom loop holds more than " +
                                         std::to_string(max_atoms) + ", the most that can be taken"
                                   : " CIF syntax error: " + error.message;
    range.error_line = error.line;
    return false;
}

// The failure of a range's parse, reported (false).
bool Parse_Failure(const CIF_Range& range) { return Report(range.error, range.file_name, range.error_line); }

// A range parsed (true), or its failure reported.
bool Parsed(const CIF_Range& range) { return range.parsed || Parse_Failure(range); }

bool Parse(Lines lines, int first, int last, CIF_Range& range, std::string_view file_name,
           int max_atoms = -1) {
    return Parse_Into(lines, first, last, range, file_name, max_atoms) || Parse_Failure(range);
}

// The text of a value, empty for an absent or null ('?', '.') one.
std::string_view Text_Of(const CIF_Document& doc, const CIF_Value* v) {
    if (!v || doc.Is_Null(*v)) return {};
    return doc.Text(*v);
}

// The first line of a text field, or the stripped text of any other value.
std::string Line_Text(const CIF_Document& doc, const CIF_Value* v) {
    std::string_view t = Text_Of(doc, v);
    if (v && v->kind == CIF_Value_Kind::Text_Field) {
        while (!t.empty()) {
            const std::size_t nl = t.find('\n');
            const std::string_view first = Strip(t.substr(0, nl));
            if (!first.empty() || nl == std::string_view::npos) return std::string(first);
            t.remove_prefix(nl + 1);
        }
        return {};
    }
    return std::string(Strip(t));
}

// The first value of the name in the blocks of the document.
const CIF_Value* Find_Any(const CIF_Document& doc, std::string_view name) {
    for (const CIF_Block& block : doc.blocks)
        if (const CIF_Value* v = block.Find_Value(name)) return v;
    return nullptr;
}

// A number by CIF's rule ("+0.5", "5.4307(12)", "1.2E-3(4)").
bool Value_Std(const CIF_Document& doc, const CIF_Value* v, float& value, float& sigma) {
    const std::string_view t = Text_Of(doc, v);
    return !t.empty() && v->kind != CIF_Value_Kind::Text_Field && CIF_Number(Strip(t), value, sigma);
}

// The cell items, each found in either spelling; the dotted one is named
// when neither is there.
constexpr const auto& Cell_Names = LTCX_CIF::Cell_Item_Names;
constexpr std::array<std::string_view, 3> Dotted_Lengths = {"_cell.length_a", "_cell.length_b",
                                                            "_cell.length_c"};

// Where an item that is not there was looked for: the block and its first line.
std::string In_Block(const CIF_Block& block) {
    return (block.name.empty() ? std::string(" in the text") : " in data block " + block.name) +
           " starting at line " + std::to_string(block.first_line);
}

// A symbol written without blanks, as it must be when it is not quoted
// ("Pm-3m", "P21/c"), takes the blanks of the settings-table row it packs
// to; "P21/c:b1" keeps its choice. A screw axis written with its subscript
// marked ("P2_1/c", "P6_3mc", "I4_1/amd", as some programs write it) is the
// same symbol.
std::string Spaced_HM(std::string_view written) {
    namespace Tab = LTCX_Symmetry_Tables;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string unmarked;
    for (std::size_t k = 0; k < written.size(); ++k)
        if (!(written[k] == '_' && k > 0 && k + 1 < written.size() && digit(written[k - 1]) && digit(written[k + 1])))
            unmarked += written[k];
    const std::string_view symbol = unmarked;
    if (symbol.find(' ') != std::string_view::npos) return std::string(symbol);
    const std::size_t colon = symbol.find(':');
    const std::string_view body = symbol.substr(0, colon);
    const std::string_view choice =
        colon == std::string_view::npos ? std::string_view{} : symbol.substr(colon);
    Tab::Set_Spgr_Info();
    std::string spaced;
    for (const Tab::Spgr_Info_Type& row : Tab::Spgr_Info) {
        std::size_t k = 0;
        bool same = true;
        spaced.clear();
        for (char c : Trimmed(row.HM_Symbol)) {
            if (c == ' ') {
                spaced += ' ';
                continue;
            }
            if (k >= body.size() || Upper(body[k]) != Upper(c)) {
                same = false;
                break;
            }
            spaced += body[k++];  // the file's letter case
        }
        if (same && k == body.size()) return spaced + std::string(choice);
    }
    return std::string(symbol);
}

// The H-M symbol as the file writes it, blanks restored.
std::string HM_Text(const CIF_Document& doc, const CIF_Block& block, int& line) {
    for (std::string_view name : {"_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt"})
        if (const CIF_Value* v = block.Find_Value(name); v && !Line_Text(doc, v).empty()) {
            line = v->line;
            return Spaced_HM(Line_Text(doc, v));
        }
    return {};
}

std::string HM_Of(const CIF_Document& doc, const CIF_Block& block, int& line) {
    const std::string text = HM_Text(doc, block, line);
    return text.empty() ? text : Normalise_CIF_HM(text);
}

std::string Hall_Of(const CIF_Document& doc, const CIF_Block& block, int& line) {
    for (std::string_view name : {"_symmetry_space_group_name_hall", "_space_group_name_hall"})
        if (const CIF_Value* v = block.Find_Value(name); v && !Line_Text(doc, v).empty()) {
            line = v->line;
            return Line_Text(doc, v);
        }
    return {};
}

void Symops_Of(const CIF_Document& doc, const CIF_Block& block, std::vector<std::string>& ops, int& line) {
    ops.clear();
    for (std::string_view name : {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"}) {
        int column;
        if (const CIF_Loop* loop = block.Find_Loop(name, column)) {
            for (int r = 0; r < loop->Rows(); ++r)
                if (const std::string op = Line_Text(doc, &loop->At(r, column)); !op.empty()) {
                    if (ops.empty()) line = loop->At(r, column).line;
                    ops.push_back(op);
                }
        } else if (const CIF_Item* item = block.Find_Item(name)) {
            if (const std::string op = Line_Text(doc, &item->value); !op.empty()) {
                line = item->line;
                ops.push_back(op);
            }
        }
        if (!ops.empty()) return;
    }
}

bool Bad_Atom_Value(std::string_view what, std::string_view label, const CIF_Document& doc,
                    const CIF_Value& v, std::string_view file_name) {
    return Report(" Error reading atoms: " + std::string(what) + " '" +
                      std::string(doc.Text(v).substr(0, std::min<std::size_t>(doc.Text(v).size(), 20))) +
                      "' of atom " + std::string(label),
                  file_name, v.line);
}

// The _atom_site_ loop and the _atom_site_aniso_ loop of a block.
bool Atoms_Of_Block(const CIF_Document& doc, const CIF_Block& block, Atom_List_Type& atoms,
                    std::string_view file_name, int& loop_line, std::vector<int>* row_lines = nullptr,
                    std::vector<char>* tensor_only = nullptr) {
    atoms.N_Atoms = 0;
    atoms.Atom.clear();  // its room kept for the records below
    int c_label;
    const CIF_Loop* loop = block.Find_Loop("_atom_site_label", c_label);
    if (!loop)
        return Report(
            " Error reading atoms: no _atom_site_label loop (or _atom_site.label)" + In_Block(block),
            file_name, 0);
    loop_line = loop->line;
    const int c_type = loop->Column("_atom_site_type_symbol");
    const int c_x[3] = {loop->Column("_atom_site_fract_x"), loop->Column("_atom_site_fract_y"),
                        loop->Column("_atom_site_fract_z")};
    const int c_occ = loop->Column("_atom_site_occupancy");
    const int c_u = loop->Column("_atom_site_u_iso_or_equiv"),
              c_b = loop->Column("_atom_site_b_iso_or_equiv");
    if (c_x[0] < 0 || c_x[1] < 0 || c_x[2] < 0)
        return Report(" Error reading atoms: the atom loop lacks _atom_site_fract_x, _y or _z", file_name,
                      loop->line);
    // The formula, against which a label's element is checked where no type names it.
    const std::string_view formula = Text_Of(doc, block.Find_Value("_chemical_formula_sum"));
    const int rows = loop->Rows();
    // A loop cut after its names is a file cut short, not a structure.
    if (rows == 0) return Report(" Error reading atoms: the atom loop holds no atom", file_name, loop->line);
    atoms.Atom.resize(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        Atom_Type& atom = atoms.Atom[std::size_t(r)];
        const std::string_view label = doc.Text(loop->At(r, c_label));
        atom.Label = std::string(label.substr(0, std::min<std::size_t>(label.size(), 20)));
        const std::string_view type = c_type >= 0 ? Text_Of(doc, &loop->At(r, c_type)) : std::string_view{};
        if (!type.empty()) {
            atom.Scatt_Symbol = std::string(type.substr(0, std::min<std::size_t>(type.size(), 4)));
            atom.Chem_Symbol = Chem_Symbol_Of(type);
            // A type naming no element (Open Babel's "*" for an atom it could
            // not place) is no scattering type either: the label's element is both.
            if (atom.Chem_Symbol.empty()) {
                atom.Chem_Symbol = Chem_Symbol_Of(label);
                atom.Scatt_Symbol = atom.Chem_Symbol;
            }
        } else {
            atom.Chem_Symbol = Chem_Symbol_Of(label);
            if (const std::string why = Check_Label_Element(label, atom.Chem_Symbol, formula); !why.empty())
                return Report(" Error reading atoms: " + why, file_name, loop->At(r, c_label).line);
            atom.Scatt_Symbol = atom.Chem_Symbol;
        }
        if (atom.Chem_Symbol.empty())
            return Report(" Error reading atoms: neither the label " + atom.Label +
                              (type.empty() ? std::string(" (and no _atom_site_type_symbol)")
                                            : " nor the type symbol " + std::string(type)) +
                              " begins with a chemical element",
                          file_name, loop->At(r, c_label).line);
        for (int k = 0; k < 3; ++k) {
            const CIF_Value& v = loop->At(r, c_x[k]);
            if (!Value_Std(doc, &v, atom.X[k], atom.X_Sigma[k]))
                return Bad_Atom_Value("coordinate", atom.Label, doc, v, file_name);
        }
        if (!Fractional_Position(atom.X, atom.Label, file_name, loop->At(r, c_x[0]).line)) return false;
        if (row_lines) row_lines->push_back(loop->At(r, c_label).line);
        atom.Occ = 1.0f;
        if (c_occ >= 0 && !doc.Is_Null(loop->At(r, c_occ)) &&
            !Value_Std(doc, &loop->At(r, c_occ), atom.Occ, atom.Occ_Sigma))
            return Bad_Atom_Value("occupancy", atom.Label, doc, loop->At(r, c_occ), file_name);
        const int c_iso = c_u >= 0 ? c_u : c_b;
        if (c_iso >= 0 && !doc.Is_Null(loop->At(r, c_iso))) {
            float value, sigma;
            if (!Value_Std(doc, &loop->At(r, c_iso), value, sigma))
                return Bad_Atom_Value("displacement parameter", atom.Label, doc, loop->At(r, c_iso),
                                      file_name);
            if (c_iso == c_u) {
                atom.Uequiv = value;
                atom.Biso = Eight_Pi2 * value;
                atom.Biso_Sigma = Eight_Pi2 * sigma;
            } else {
                atom.Uequiv = value / Eight_Pi2;
                atom.Biso = value;
                atom.Biso_Sigma = sigma;
            }
        }
        atom.Aniso_Kind = "u_ij";
        const int line = c_occ >= 0 && !(std::fabs(atom.Occ) <= Max_Atom_Value) ? loop->At(r, c_occ).line
                         : c_iso >= 0                                           ? loop->At(r, c_iso).line
                                                                                : loop->At(r, c_x[0]).line;
        if (!Atom_Values_In_Range(atom, file_name, line)) return false;
    }
    atoms.N_Atoms = rows;
    if (tensor_only) tensor_only->assign(std::size_t(rows), 0);
    const int c_iso = c_u >= 0 ? c_u : c_b;

    int c_alabel;
    const CIF_Loop* aniso = block.Find_Loop("_atom_site_aniso_label", c_alabel);
    if (!aniso) return true;
    static constexpr std::array<std::string_view, 6> U = {"_atom_site_aniso_u_11", "_atom_site_aniso_u_22",
                                                          "_atom_site_aniso_u_33", "_atom_site_aniso_u_12",
                                                          "_atom_site_aniso_u_13", "_atom_site_aniso_u_23"};
    static constexpr std::array<std::string_view, 6> B = {"_atom_site_aniso_b_11", "_atom_site_aniso_b_22",
                                                          "_atom_site_aniso_b_33", "_atom_site_aniso_b_12",
                                                          "_atom_site_aniso_b_13", "_atom_site_aniso_b_23"};
    int c_aniso[6];
    std::string_view kind = "u_ij";
    bool all = true;
    for (int k = 0; k < 6; ++k) all = (c_aniso[k] = aniso->Column(U[k])) >= 0 && all;
    if (!all) {
        kind = "b_ij";
        all = true;
        for (int k = 0; k < 6; ++k) all = (c_aniso[k] = aniso->Column(B[k])) >= 0 && all;
    }
    if (!all) return true;
    // Labels through a map, so a large structure costs one look-up per row;
    // a repeated label goes to the next atom of that label.
    std::unordered_map<std::string_view, int> first_of;
    first_of.reserve(std::size_t(rows) * 2);
    std::vector<int> next_same(std::size_t(rows), -1);
    for (int i = rows - 1; i >= 0; --i) {
        auto [it, inserted] = first_of.try_emplace(atoms.Atom[std::size_t(i)].Label, i);
        if (!inserted) {
            next_same[std::size_t(i)] = it->second;
            it->second = i;
        }
    }
    for (int r = 0; r < aniso->Rows(); ++r) {
        const std::string_view label = doc.Text(aniso->At(r, c_alabel));
        const auto it = first_of.find(label.substr(0, std::min<std::size_t>(label.size(), 20)));
        if (it == first_of.end()) continue;
        int i = it->second;
        while (i >= 0 && atoms.Atom[std::size_t(i)].Thermal_Kind == "aniso") i = next_same[std::size_t(i)];
        if (i < 0) continue;
        Atom_Type& atom = atoms.Atom[std::size_t(i)];
        for (int k = 0; k < 6; ++k) {
            const CIF_Value& v = aniso->At(r, c_aniso[k]);
            if (!Value_Std(doc, &v, atom.Aniso[k], atom.Aniso_Sigma[k]))
                return Bad_Atom_Value("anisotropic parameter", atom.Label, doc, v, file_name);
        }
        atom.Aniso_Kind = std::string(kind);
        atom.Thermal_Kind = "aniso";
        // The tensor carries the displacement: an isotropic B beside it
        // would be counted twice by the structure factors.
        atom.Biso = 0.0f;
        atom.Biso_Sigma = 0.0f;
        // Without U_iso_or_equiv the structure reader makes U_eq from the
        // tensor once the cell is known.
        if (tensor_only && (c_iso < 0 || doc.Is_Null(loop->At(i, c_iso)))) (*tensor_only)[std::size_t(i)] = 1;
    }
    return true;
}

// The item or loop by which a block describes its structure with a
// superspace group (a modulated structure): a name of the _ssg_ items, or
// a modulation dimension above 0. Empty when there is none.
std::string Superspace_Name(const CIF_Document& doc, const CIF_Block& block, int& line) {
    for (const CIF_Item& item : block.items)
        if (item.name.find("_ssg_") != std::string::npos) {
            line = item.line;
            return item.name;
        }
    for (const CIF_Loop& loop : block.loops)
        for (const std::string& name : loop.names)
            if (name.find("_ssg_") != std::string::npos) {
                line = loop.line;
                return name;
            }
    if (const CIF_Item* d = block.Find_Item("_cell_modulation_dimension")) {
        float dim = 0.0f, sigma;
        if (CIF_Number(Strip(doc.Text(d->value)), dim, sigma) && dim > 0.0f) {
            line = d->line;
            return d->name;
        }
    }
    return {};
}

// The blocks a structure may be read from: every data block but data_global.
std::vector<const CIF_Block*> Structure_Blocks(const CIF_Document& doc) {
    std::vector<const CIF_Block*> out;
    for (const CIF_Block& block : doc.blocks)
        if (!block.name.empty() && !Equal_No_Case(block.name, "global")) out.push_back(&block);
    if (out.empty())
        for (const CIF_Block& block : doc.blocks) out.push_back(&block);
    return out;
}

// Scratch range of the line readers, reused from call to call.
CIF_Range& Scratch() {
    thread_local CIF_Range range;
    return range;
}

}  // namespace

std::string Normalise_CIF_HM(std::string_view symbol) {
    std::string s(Strip(symbol));
    const std::size_t l = s.size();
    if (l < 2) return s;
    const char last = Upper(s[l - 1]), prev = Upper(s[l - 2]);
    // Without a choice the symbol loses its trailing blanks; a choice is
    // appended to what is left ("R 3 R" gives "R 3 :R").
    auto cut = [&](std::size_t n) { return std::string(Strip(s.substr(0, l - n))); };
    auto with = [&](std::size_t n, const char* choice) { return s.substr(0, l - n) + choice; };
    switch (last) {
        case '1':
            return prev == 'Z' || prev == 'S' ? with(2, ":1") : s;
        case 'S':
        case 'Z':
            if (prev == 'H' || prev == ':') return cut(2);
            if (prev == 'R') return with(2, ":R");
            return cut(1);
        case 'R':
            if (prev == ':') return s;  // already ":R"
            if (prev == 'H') return cut(2);
            return with(1, ":R");
        case 'H':
            return prev == ':' ? cut(2) : cut(1);
        default:
            return s;
    }
}

namespace {

// The structure of data block iphase of a parsed range.
void Structure_Of(const CIF_Range& range, Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms,
                  std::optional<char> cartesian_frame, int iphase) {
    const CIF_Document& doc = range.doc;
    const std::string_view file_name = range.file_name;
    const std::vector<const CIF_Block*> blocks = Structure_Blocks(doc);
    if (blocks.empty()) {
        Report(" => The file holds no data block", file_name, 0);
        return;
    }
    if (iphase < 1 || iphase > int(blocks.size())) {
        Report(" => Data block " + std::to_string(iphase) + " asked for, but the file holds " +
                   std::to_string(blocks.size()),
               file_name, 0);
        return;
    }
    const CIF_Block& block = *blocks[std::size_t(iphase - 1)];

    // Cell: lengths are required, angles default to 90.
    float par[6] = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f}, sig[6] = {};
    int cell_line = block.first_line;
    for (int k = 0; k < 6; ++k) {
        const CIF_Value* v = block.Find_Value(Cell_Names[std::size_t(k)]);
        if (k == 0 && v) cell_line = v->line;
        if (Value_Std(doc, v, par[k], sig[k])) {
            // Each edge at its own line.
            if (k < 3 && !Cell_Length_In_Range(par[k], std::string(Cell_Names[std::size_t(k)]), file_name, v->line))
                return;
            if (k >= 3 && v && !(par[k] > 0.0f && par[k] < 180.0f)) {
                Report(" Bad cell parameters: the cell angle " + std::string(Cell_Names[std::size_t(k)]) +
                           " must lie between 0 and 180 degrees",
                       file_name, v->line);
                return;
            }
            continue;
        }
        if (k < 3 && !v) {
            Report(" => No " + std::string(Cell_Names[std::size_t(k)]) + " or " +
                       std::string(Dotted_Lengths[std::size_t(k)]) + In_Block(block),
                   file_name, 0);
            return;
        }
        if (v && (k < 3 || !doc.Is_Null(*v))) {  // angles may be absent or unknown, never unreadable
            Report(std::string(k < 3 ? " => Unreadable cell length " : " => Unreadable cell angle ") +
                       std::string(Cell_Names[std::size_t(k)]),
                   file_name, v->line);
            return;
        }
    }
    const LTCX_Math::Vec3<float> lengths{par[0], par[1], par[2]}, angles{par[3], par[4], par[5]};
    const LTCX_Math::Vec3<float> ls{sig[0], sig[1], sig[2]}, as{sig[3], sig[4], sig[5]};
    if (!Build_Cell(lengths, angles, cartesian_frame.value_or('A'), &ls, &as, cell, file_name, cell_line))
        return;

    int loop_line = 0;
    std::vector<int> row_lines;
    std::vector<char> tensor_only;
    if (!Atoms_Of_Block(doc, block, atoms, file_name, loop_line, &row_lines, &tensor_only)) {
        atoms = Atom_List_Type{};
        return;
    }

    // Group: the H-M symbol, else the Hall symbol, else the operators; a
    // source the group builder rejects gives way to the next one. Listed
    // operators are what the coordinates refer to: when the symbol names
    // another setting (an origin choice, other axes) they build the group.
    int hm_line = 0, hall_line = 0, ops_line = 0;
    // An R symbol that does not name its axes takes those of the cell
    // (before the choice letters are read: "R -3 c H" names them).
    std::string hm = HM_Text(doc, block, hm_line);
    const std::string hall = Hall_Of(doc, block, hall_line);
    std::vector<std::string> ops;
    Symops_Of(doc, block, ops, ops_line);
    // A symbol with a remark beside it gives way to the file's other
    // symmetry; alone, it is refused naming the remark.
    if (!LTCX_Crystallographic_Symmetry::Symbol_Annotation(hm).empty()) {
        if (hall.empty() && ops.empty()) {
            Build_Group(hm, spg, {}, 0, {}, file_name, hm_line);  // refused, naming the remark
            atoms = Atom_List_Type{};
            return;
        }
        hm.clear();
    }
    if (!hm.empty()) {
        std::string why;
        if (!LTCX_Crystallographic_Symmetry::Symbol_For_Cell(hm, cell.lengths, cell.angles, hm, why)) {
            Report(why, file_name, hm_line);
            atoms = Atom_List_Type{};
            return;
        }
        hm = Normalise_CIF_HM(hm);
    }
    if (hm.empty() && hall.empty() && ops.empty()) {
        // A modulated structure has its symmetry, in a superspace group:
        // said so, naming where, not that it has none.
        int ssg_line = 0;
        if (const std::string ssg = Superspace_Name(doc, block, ssg_line); !ssg.empty()) {
            Report(" => The structure is described by a superspace group (" + ssg +
                       "), which is not read: no three-dimensional symbol or operators" + In_Block(block),
                   file_name, ssg_line);
            atoms = Atom_List_Type{};
            return;
        }
        Report(" => No Space Group/No Symmetry information in this file: no symbol and no operators" +
                   In_Block(block),
               file_name, 0);
        return;
    }
    bool built = false;
    if (!hm.empty()) built = Build_Group(hm, spg, {}, 0, {}, file_name, hm_line);
    if (!built && !hall.empty()) {
        Init_Err_Files();
        LTCX_Crystallographic_Symmetry::Init_Space_Group(spg);
        built = Build_Group(hall, spg, {}, 0, {}, file_name, hall_line);
    }
    if (!built && !ops.empty()) {
        Init_Err_Files();
        LTCX_Crystallographic_Symmetry::Init_Space_Group(spg);
        built = Build_Group(" ", spg, ops, int(ops.size()), "GEN", file_name, ops_line);
    } else if (built && !ops.empty()) {
        Space_Group_Type listed;
        LTCX_Crystallographic_Symmetry::Init_Space_Group(listed);
        if (Build_Group(" ", listed, ops, int(ops.size()), "GEN", file_name, ops_line) &&
            !LTCX_Crystallographic_Symmetry::Same_Group_Operators(listed, spg)) {
            Warn_Files_Mess.push_back(" => W A R N I N G: the symmetry operators listed in " + std::string(file_name) +
                                      " (line " + std::to_string(ops_line) + ") are not those of the symbol '" +
                                      (hm.empty() ? hall : hm) +
                                      "' (another setting or origin): the group is built from the operators");
            spg = std::move(listed);
        }
        // Unusable operators leave the group of the symbol, as before.
        Init_Err_Files();
    }
    if (!built) return;
    if (!Cell_Allowed_By_Group(cell, spg, file_name, cell_line)) {
        atoms = Atom_List_Type{};
        return;
    }

    const float multip = float(std::max(spg.Multiplicity, 1));
    const LTCX_Crystallographic_Symmetry::Site_Multiplicities site_mult(spg);
    for (std::size_t k = 0; k < atoms.Atom.size(); ++k) {
        Atom_Type& atom = atoms.Atom[k];
        atom.Mult = site_mult(atom.X);
        // The site occupancy given is that occupancy, 0 and 1E-5 too (a
        // vacancy, a trace); a missing one was taken as 1 above.
        atom.Occ_Sigma = float(atom.Mult) * atom.Occ_Sigma / multip;
        atom.Occ = float(atom.Mult) * atom.Occ / multip;
        if (atom.Thermal_Kind == "aniso") {
            // A file that gives U_iso_or_equiv (or B) keeps its value; one
            // that gives the tensor alone gets U_eq, a third of the trace of
            // the Cartesian tensor, for the programs that want one value.
            if (tensor_only[k])
                atom.Uequiv = LTCX_Crystal_Metrics::U_Equiv(
                    cell, atom.Aniso_Kind == "b_ij" ? LTCX_Crystal_Metrics::Convert_B_U(atom.Aniso) : atom.Aniso);
            Aniso_To_Betas(atom, cell);
        } else {
            atom.Biso = Eight_Pi2 * atom.Uequiv;
            atom.Thermal_Kind = "isotr";
        }
    }
    Atoms_On_Distinct_Places(atoms.Atom, row_lines, cell, spg, file_name);
}

}  // namespace

void Read_CIF_Structure(Lines lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request) {
    Start_Structure_Read(spg, atoms);
    nlines = std::min<int>(nlines, int(lines.size()));
    CIF_Range& range = Scratch();
    if (!Parse(lines, 1, nlines, range, request.file_name, request.max_atoms)) return;
    Structure_Of(range, cell, spg, atoms, request.cartesian_frame, request.iphase);
}

void Read_CIF_Structure(const CIF_Range& file, Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms,
                        const Structure_Read& request) {
    Start_Structure_Read(spg, atoms);
    if (!Parsed(file)) return;
    Structure_Of(file, cell, spg, atoms, request.cartesian_frame, request.iphase);
}

void Read_CIF_Structure(const File_Lines_Type& file, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, const Structure_Read& request) {
    Read_CIF_Structure(file.line, file.nlines, cell, spg, atoms, Named_Read(request, file));
}

bool Read_CIF_Displacements_Given(const File_Lines_Type& file, int iphase, std::vector<char>& given) {
    given.clear();
    CIF_Range& range = Scratch();
    if (!Parse_Into(file.line, 1, file.nlines, range, file.name)) return false;
    return Read_CIF_Displacements_Given(range, iphase, given);
}

bool Read_CIF_Displacements_Given(const CIF_Range& file, int iphase, std::vector<char>& given) {
    given.clear();
    if (!file.parsed) return false;
    const CIF_Document& doc = file.doc;
    const std::vector<const CIF_Block*> blocks = Structure_Blocks(doc);
    if (iphase < 1 || iphase > int(blocks.size())) return false;
    const CIF_Block& block = *blocks[std::size_t(iphase - 1)];
    int c_label;
    const CIF_Loop* loop = block.Find_Loop("_atom_site_label", c_label);
    if (!loop) return false;
    const int c_u = loop->Column("_atom_site_u_iso_or_equiv"), c_b = loop->Column("_atom_site_b_iso_or_equiv");
    const int c_iso = c_u >= 0 ? c_u : c_b;
    given.assign(std::size_t(loop->Rows()), 0);
    std::unordered_map<std::string_view, std::vector<int>> rows_of;
    for (int r = 0; r < loop->Rows(); ++r) {
        given[std::size_t(r)] = c_iso >= 0 && !doc.Is_Null(loop->At(r, c_iso));
        rows_of[doc.Text(loop->At(r, c_label))].push_back(r);
    }
    int c_alabel;
    if (const CIF_Loop* aniso = block.Find_Loop("_atom_site_aniso_label", c_alabel))
        for (int r = 0; r < aniso->Rows(); ++r)
            if (const auto it = rows_of.find(doc.Text(aniso->At(r, c_alabel))); it != rows_of.end())
                for (int row : it->second) given[std::size_t(row)] = 1;
    return true;
}

void Read_CIF_Atoms(const CIF_Range& file, int& start, int& n_atoms, Atom_List_Type& atoms) {
    n_atoms = 0;
    atoms = Atom_List_Type{};
    if (!Parsed(file)) return;
    const CIF_Document& doc = file.doc;
    int column;
    const CIF_Block* found = nullptr;
    for (const CIF_Block& block : doc.blocks)
        if (block.Find_Loop("_atom_site_label", column)) {
            found = &block;
            break;
        }
    if (!found) {
        Report(" Error reading atoms: no _atom_site_label loop (or _atom_site.label)" +
                   (file.first > 1 ? " from line " + std::to_string(file.first) + " on" : std::string()),
               file.file_name, 0);
        return;
    }
    int loop_line = 0;
    if (!Atoms_Of_Block(doc, *found, atoms, file.file_name, loop_line)) {
        atoms = Atom_List_Type{};
        return;
    }
    start = loop_line;
    n_atoms = atoms.N_Atoms;
}

namespace {
// The first symbol of the range by `symbol_of` (H-M or Hall); start moves to its line.
void Range_Symbol(const CIF_Range& file, int& start, std::string& symbol,
                  std::string (*symbol_of)(const CIF_Document&, const CIF_Block&, int&)) {
    symbol.clear();
    if (!Parsed(file)) return;
    for (const CIF_Block& block : file.doc.blocks) {
        int line = 0;
        if (std::string s = symbol_of(file.doc, block, line); !s.empty()) {
            symbol = std::move(s);
            start = line;
            return;
        }
    }
}
}  // namespace

void Read_CIF_HM(const CIF_Range& file, int& start, std::string& symbol) {
    Range_Symbol(file, start, symbol, HM_Of);
}

void Read_CIF_Hall(const CIF_Range& file, int& start, std::string& symbol) {
    Range_Symbol(file, start, symbol, Hall_Of);
}

void Read_CIF_Symops(const CIF_Range& file, int& start, int& n_ops, std::vector<std::string>& ops) {
    ops.clear();
    n_ops = 0;
    if (!Parsed(file)) return;
    for (const CIF_Block& block : file.doc.blocks) {
        int line = 0;
        Symops_Of(file.doc, block, ops, line);
        if (!ops.empty()) {
            n_ops = int(ops.size());
            start = line;
            return;
        }
    }
}

void Read_CIF_Cell(const CIF_Range& file, int& start, std::array<float, 6>& cell_par,
                   std::array<float, 6>* cell_sigma) {
    cell_par = {1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
    std::array<float, 6> sig{};
    if (Parsed(file)) {
        int last_line = start;
        for (std::size_t k = 0; k < 6; ++k) {
            const CIF_Value* v = Find_Any(file.doc, Cell_Names[k]);
            float value, sigma;
            if (Value_Std(file.doc, v, value, sigma)) cell_par[k] = value, sig[k] = sigma;
            if (v) last_line = v->line;
        }
        start = last_line;
    }
    if (cell_sigma) *cell_sigma = sig;
}

void Read_CIF_ChemName(const CIF_Range& file, int& start, std::string& name) {
    name.clear();
    if (!Parsed(file)) return;
    for (std::string_view key : {"_chemical_name_common", "_chemical_name_systematic"})
        if (const CIF_Value* v = Find_Any(file.doc, key); v && !Line_Text(file.doc, v).empty()) {
            name = Line_Text(file.doc, v);
            start = v->line;
            return;
        }
}

void Read_CIF_Formula(const CIF_Range& file, int& start, int& n_elements, std::vector<std::string>& elements,
                      std::vector<float>* counts) {
    n_elements = 0;
    elements.clear();
    if (counts) counts->clear();
    if (!Parsed(file)) return;
    const CIF_Value* v = Find_Any(file.doc, "_chemical_formula_sum");
    const std::string text = Line_Text(file.doc, v);
    if (text.empty()) return;
    start = v->line;
    std::vector<std::string_view> words;
    Split_Words(text, words);
    for (std::string_view w : words) {
        // Symbol: one letter, or two when the second is a letter; the rest the count.
        std::size_t n = Is_Letter(w[0]) ? 1 : 0;
        if (n == 1 && w.size() > 1 && Is_Letter(w[1])) n = 2;
        float count = 1.0f, sigma;
        if (n < w.size() && !One_Value_Std(w.substr(n), count, sigma)) count = 1.0f;
        elements.emplace_back(w.substr(0, n == 0 ? w.size() : n));
        if (counts) counts->push_back(count);
    }
    n_elements = int(elements.size());
}

void Read_CIF_Title(const CIF_Range& file, int& start, std::string& title) {
    title.clear();
    if (!Parsed(file)) return;
    if (const CIF_Value* v = Find_Any(file.doc, "_publ_section_title")) {
        title = Line_Text(file.doc, v);
        start = v->line;
    }
}

namespace {
// One value(sigma) item of the range, the first of the names found; false
// (defaults kept) when absent.
bool Range_Value(const CIF_Range& file, int& start, std::initializer_list<std::string_view> names,
                 float& value, float& sigma) {
    if (!Parsed(file)) return false;
    for (std::string_view name : names)
        if (const CIF_Value* v = Find_Any(file.doc, name)) {
            float a, s;
            if (!Value_Std(file.doc, v, a, s)) return false;
            value = a;
            sigma = s;
            start = v->line;
            return true;
        }
    return false;
}
}  // namespace

void Read_CIF_Wavelength(const CIF_Range& file, int& start, float& lambda) {
    lambda = 0.71073f;
    float sigma;
    // The newer dictionaries make the value an attribute of the category.
    Range_Value(file, start,
                {"_diffrn_radiation_wavelength", "_diffrn_radiation_wavelength.value",
                 "_diffrn_radiation_wavelength.wavelength"},
                lambda, sigma);
}

void Read_CIF_Pressure(const CIF_Range& file, int& start, float& pressure, float& sigma) {
    pressure = 0.0f;
    sigma = 1.0e-5f;
    if (Range_Value(file, start, {"_diffrn_ambient_pressure"}, pressure, sigma)) {
        pressure *= 1.0e-6f;  // kPa to GPa
        sigma *= 1.0e-6f;
    }
}

void Read_CIF_Temperature(const CIF_Range& file, int& start, float& temperature, float& sigma) {
    temperature = 298.0f;
    sigma = 1.0f;
    Range_Value(file, start, {"_diffrn_ambient_temperature"}, temperature, sigma);
}

void Read_CIF_Z(const CIF_Range& file, int& start, int& z) {
    z = 0;
    float value = 0.0f, sigma;
    if (Range_Value(file, start, {"_cell_formula_units_z"}, value, sigma) && !LTCX_Narrow::Narrow(value, z))
        z = 0;
}

// The line readers: the range start..end parsed (into the thread's scratch
// range), then read as above.
namespace {
const CIF_Range& Range_Of(Lines lines, int start, int end, std::string_view file_name = {}) {
    CIF_Range& range = Scratch();
    Parse_Into(lines, start, end, range, file_name);
    return range;
}
}  // namespace

void Read_CIF_Atoms(Lines lines, int& start, int end, int& n_atoms, Atom_List_Type& atoms,
                    std::string_view file_name) {
    Read_CIF_Atoms(Range_Of(lines, start, end, file_name), start, n_atoms, atoms);
}
void Read_CIF_HM(Lines lines, int& start, int end, std::string& symbol) {
    Read_CIF_HM(Range_Of(lines, start, end), start, symbol);
}
void Read_CIF_Hall(Lines lines, int& start, int end, std::string& symbol) {
    Read_CIF_Hall(Range_Of(lines, start, end), start, symbol);
}
void Read_CIF_Symops(Lines lines, int& start, int end, int& n_ops, std::vector<std::string>& ops) {
    Read_CIF_Symops(Range_Of(lines, start, end), start, n_ops, ops);
}
void Read_CIF_Cell(Lines lines, int& start, int end, std::array<float, 6>& cell_par,
                   std::array<float, 6>* cell_sigma) {
    Read_CIF_Cell(Range_Of(lines, start, end), start, cell_par, cell_sigma);
}
void Read_CIF_ChemName(Lines lines, int& start, int end, std::string& name) {
    Read_CIF_ChemName(Range_Of(lines, start, end), start, name);
}
void Read_CIF_Formula(Lines lines, int& start, int end, int& n_elements, std::vector<std::string>& elements,
                      std::vector<float>* counts) {
    Read_CIF_Formula(Range_Of(lines, start, end), start, n_elements, elements, counts);
}
void Read_CIF_Title(Lines lines, int& start, int end, std::string& title) {
    Read_CIF_Title(Range_Of(lines, start, end), start, title);
}
void Read_CIF_Wavelength(Lines lines, int& start, int end, float& lambda) {
    Read_CIF_Wavelength(Range_Of(lines, start, end), start, lambda);
}
void Read_CIF_Pressure(Lines lines, int& start, int end, float& pressure, float& sigma) {
    Read_CIF_Pressure(Range_Of(lines, start, end), start, pressure, sigma);
}
void Read_CIF_Temperature(Lines lines, int& start, int end, float& temperature, float& sigma) {
    Read_CIF_Temperature(Range_Of(lines, start, end), start, temperature, sigma);
}
void Read_CIF_Z(Lines lines, int& start, int end, int& z) {
    Read_CIF_Z(Range_Of(lines, start, end), start, z);
}

bool Parse_CIF_Range(Lines lines, int first, int last, CIF_Range& range, std::string_view file_name,
                     int max_atoms) {
    return Parse(lines, first, last, range, file_name, max_atoms);
}

bool Parse_CIF_Range(const File_Lines_Type& file, CIF_Range& range, int max_atoms) {
    return Parse(file.line, 1, std::min<int>(file.nlines, int(file.line.size())), range, file.name,
                 max_atoms);
}

void Locate_CIF_Blocks(std::string_view filename, int& n_phases, std::vector<std::string>& block_names,
                       std::vector<std::array<int, 2>>& line_ranges) {
    Init_Err_Files();
    n_phases = 0;
    block_names.clear();
    line_ranges.clear();
    File_Lines_Type file;
    if (!Read_Located_File(filename, file)) return;
    CIF_Range& range = Scratch();
    if (!Parse(file.line, 1, file.nlines, range, file.name)) return;
    for (const CIF_Block& block : range.doc.blocks) {
        if (block.name.empty() || Equal_No_Case(block.name, "global")) continue;
        block_names.push_back(block.name);
        line_ranges.push_back({block.first_line, block.last_line});
    }
    n_phases = int(block_names.size());
}

}  // namespace LTCX_Structure_Files
