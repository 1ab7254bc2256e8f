// The atoms dialogs of a phase: dialog 174 (crystal structures: positions,
// displacement, occupancy, the kind of thermal factor with the betas or
// form-factor parameters of the second grid) and dialog 183 (conical
// magnetic structures). Every row is read before anything is stored; a new
// atom count moves the atoms of the later phases with all their records.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "math/fixed_format.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"

namespace Tabrell {

using namespace LTCX_UI;
namespace MW = LTCX_Message_Windows;

namespace {

using K = Form_Control_Kind;
// A control number means something only together with its dialog: 1357 is the main grid of dialog
// 178 below, and also the "Number of Atoms:" label in dialogs 174 and 183. Count_Spin, by
// contrast, is the atom count in every dialog here except 167, which has two spins of its own.
constexpr int Nuclear_Dialog = 174, Conical_Dialog = 183;
constexpr int Atoms_Grid = 1353, Aniso_Grid = 1354, Special_Grid = 1355, Count_Spin = 1356;
constexpr int Conical_Grid = 1360, Moment_Grid = 1440;
constexpr int Magnetic_Dialog = 178, Magnetic_Main_Grid = 1357, Magnetic_Grid = 1358, Other_Grid = 1272;
// The usual ceiling of the atom grids, not a hard one: each view raises its own limit to the
// phase's atom count when that is larger, so a phase of 620 atoms opens with 620 rows and a limit
// of 620.
constexpr int Max_Atoms = 500;
// Five decimals are shown, which can be fewer than the model's float holds. That is why the views
// note the cells they put and hand the model's value along when a cell is read back.
const char* const Cell_Format = "(f10.5)";

// The options of the "Therm. Fact." column and the N_t each stores.
const std::array<const char*, 4> Kind_Texts{"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"};
// Runs parallel to Kind_Texts, so a new option needs an entry at the same place in both. -2
// differs from 2 on purpose: both give the atom a row of betas in the second grid, but just 2
// locks the B cell, so the isotropic B stays editable while it is being converted.
const std::array<int, 4> Kind_Values{0, 2, 4, -2};

std::string Row_Label(int r) { return "Atom #" + LTCX_Format::Fmt_I(r, 3); }

// The phase number is padded with blanks to four characters. The std::min keeps the unsigned
// subtraction from wrapping round when the number is longer than that: 5 characters give 4 - 4 = 0
// blanks, where 4 - 5 would ask for a huge string.
std::string Atoms_Caption(const std::string& caption, int phase) {
    std::string number = LTCX_Format::Fmt_I(phase, 2);
    return caption + "Phase " + number + std::string(4 - std::min<std::size_t>(4, number.size()), ' ');
}

// Real columns start with the five-decimal format. Grids that need another one, such as the SASH
// matrix or the mode amplitudes, overwrite the format after this call.
Grid_Column Column(const std::string& title, Grid_Column_Kind kind, int width) {
    Grid_Column c;
    c.title = title, c.kind = kind, c.width = width;
    if (kind == Grid_Column_Kind::Real) c.format = Cell_Format;
    return c;
}

// Value columns each with its refine box.
void Add_Code_Columns(Form_Control& g, const std::vector<std::string>& titles) {
    // Each title takes two columns, the value and the box right after it. With two text columns in
    // front, X falls in column 3 and its box in 4, and Occ in 11 and 12. The column numbers
    // written out in the handlers and readers rest on this pairing.
    for (const std::string& t : titles) {
        g.columns.push_back(Column(t, Grid_Column_Kind::Real, 44));
        g.columns.push_back(Column("", Grid_Column_Kind::Check_Box, 12));
    }
}

// Decides what Spc means to the user: when true, column 14 of the nuclear grid is open and read on
// OK; when false it is locked and the model's Spc is carried through unread.
bool Bond_Valence_Species(const Korvel::Phase_Entry& ph) {
    return (ph.Jdi == 3 || ph.Jdi == 4) && ph.BV_Calc == "BVS";
}

// The result is an offset, not an index: row r of the phase is atom first + r in the 1-based
// tables. With 3 and 5 atoms in phases 1 and 2, phase 3 gets 8, so its row 1 is atom 9. A negative
// count in an earlier phase is taken as 0 and cannot pull the offset back.
int First_Atom(const Korvel::Job_State& job, int phase) {
    int first = 0;
    for (int q = 1; q < phase; ++q) first += std::max(job.phase.phase[std::size_t(q - 1)].Nat, 0);
    return first;
}

// A text cell read back as shown keeps the model's text; an edited one is
// cut to the field's width.
std::string Read_Text(Kit& kit, int grid, int column, int row, const std::string& model, bool shown,
                      std::size_t width) {
    // The comparison comes before trimming and cutting, so an untouched label longer than `width`
    // goes back whole. For a new row `shown` is false, and the typed text is taken even when it is
    // blank.
    std::string t = kit.Grid_Get_Text(grid, column, row);
    if (shown && t == model) return model;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t.substr(0, width);
}

// The dialog's own state: the phase, its atoms as the model holds them,
// the texts shown, and the rows of the second grid.
struct Atoms_View {
    Editor& e;
    // `old_nat` is the count in the model at opening and stays put while the dialog runs; `rows`
    // follows the spin. A row above old_nat has no atom in the model, so Atom gives 0 for it and
    // the lookups built on Atom answer 0.
    int phase = 0, first = 0, old_nat = 0, rows = 0, limit = Max_Atoms;
    int atoms_grid = Atoms_Grid, aniso_grid = Aniso_Grid;  // dialog 115 shows the atoms in grids of its own
    Shown_Fields fields;
    // Kept as the grid gave it back after it was put, so that Row_Nt can tell an untouched cell
    // from an edited one by plain comparison.
    std::vector<std::string> shown_kind;   // by row, what column 13 was given
    std::vector<int> aniso_atoms;          // rows of grid 1354: atom rows of kind 2 or 4
    // Holds absolute values, so a row changed between 2 and -2 counts as laid out the same way:
    // both show six betas.
    std::vector<int> aniso_kinds;          // and the kind each row was laid out for
    // sash_record is indexed by row - 1 and gives a 0-based place in the job's list of
    // descriptions, or -1 when the model's atom in that row is no SASH atom.
    std::vector<int> sash_rows, sash_record;  // atom rows of grid 1355; the model's description of a row
    std::vector<std::string> sash_kind_shown;
    int sash_first = 0, sash_old = 0;         // descriptions before the phase's, and its own
    Atoms_View(Editor& ed, int p) : e(ed), phase(p), fields(ed.kit) {}
    Korvel::Atom_Tables& A() { return e.job->atoms; }
    // Atom index (1-based) of row r when the model holds it, else 0.
    int Atom(int r) const { return r >= 1 && r <= old_nat ? first + r : 0; }
    // Atom_Tables::Index takes the 1-based atom and parameter numbers. The test on Atom(r) comes
    // first because a new row would otherwise ask for atom 0.
    float Value(int r, int k) { return Atom(r) ? A().value[Korvel::Atom_Tables::Index(Atom(r), k)] : 0.0f; }
    float Code(int r, int k) { return Atom(r) ? A().code[Korvel::Atom_Tables::Index(Atom(r), k)] : 0.0f; }
    int Model_Nt(int r) { return Atom(r) ? A().N_t[std::size_t(Atom(r) - 1)] : 0; }
    // The N_t row r stands for: the option chosen, or the model's when the
    // cell is as shown (an N_t without an option stays).
    int Row_Nt(int r) {
        // The untouched cell has to be tested first. An atom with N_t 5 has no option and shows an
        // empty text; the search below would turn it into 0, while this test returns the model's
        // 5. Once the user picks "Isotropic", the text differs from what was shown and the result
        // is 0.
        const std::string t = e.kit.Grid_Get_Text(atoms_grid, 13, r);
        if (r <= int(shown_kind.size()) && t == shown_kind[std::size_t(r - 1)]) return Model_Nt(r);
        for (std::size_t o = 0; o < Kind_Texts.size(); ++o)
            if (t == Kind_Texts[o]) return Kind_Values[o];
        // A text that matches no option, for example a cell cleared by the user, counts as
        // isotropic.
        return 0;
    }
};

// What the rows of a grid hold, by the atom row each block of `height` grid
// rows shows (its texts, or the tick of a check-box column), so that the
// grid laid out again for other atoms keeps what was typed in the others.
struct Typed_Blocks {
    // The map key is the atom row, and the cells lie in the vector row by row and column by
    // column. Put_Typed has to walk the block in that same order, since no cell positions are
    // stored.
    std::map<int, std::vector<std::string>> texts;
    std::map<int, std::vector<bool>> ticks;
};

// Must run while the grid still has its old layout and `atoms` still lists what it shows; the
// callers therefore take the typed cells first and change their lists and the row count
// afterwards.
Typed_Blocks Take_Typed(Kit& kit, int grid, const std::vector<int>& atoms, int height, int columns,
                        bool (*is_check)(int column)) {
    Typed_Blocks t;
    for (std::size_t a = 0; a < atoms.size(); ++a)
        for (int j = 1; j <= height; ++j)
            for (int c = 1; c <= columns; ++c) {
                // Blocks lie one after another: with a height of 3 the second atom (a = 1) owns
                // grid rows 4, 5 and 6.
                const int row = int(a) * height + j;
                if (is_check(c)) t.ticks[atoms[a]].push_back(kit.Grid_Get_Check(grid, c, row));
                else t.texts[atoms[a]].push_back(kit.Grid_Get_Text(grid, c, row));
            }
    // Called for its effect, with the result dropped: failures noted by the reads above are
    // cleared, so that a later check tells of the reads that follow it. The same bare call stands
    // before and after reads throughout these dialogs.
    kit.Form_Read_Failed();
    return t;
}

// The blocks of the atoms shown before put back where they are now.
void Put_Typed(Kit& kit, int grid, const Typed_Blocks& t, const std::vector<int>& atoms, int height, int columns,
               bool (*is_check)(int column), const std::function<bool(int atom)>& same_layout = {}) {
    // Looks the typed cells up by atom row and not by position, so an atom whose block moved up or
    // down in the grid gets its own texts back. If atoms 2 and 5 were listed and now 2, 3 and 5
    // are, atom 5's cells go from row 2 to row 3.
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        const auto texts = t.texts.find(atoms[a]);
        const auto ticks = t.ticks.find(atoms[a]);
        // An atom that was not listed before, or whose layout changed, keeps the values just
        // filled in from the model.
        if ((texts == t.texts.end() && ticks == t.ticks.end()) || (same_layout && !same_layout(atoms[a]))) continue;
        // Texts and ticks are kept in separate lists, so each has its own counter; the size tests
        // below stop the walk when fewer cells were taken than the block has now.
        std::size_t next_text = 0, next_tick = 0;
        for (int j = 1; j <= height; ++j)
            for (int c = 1; c <= columns; ++c) {
                const int row = int(a) * height + j;
                if (is_check(c)) {
                    if (ticks != t.ticks.end() && next_tick < ticks->second.size())
                        kit.Grid_Put_Check(grid, c, row, ticks->second[next_tick++]);
                } else if (texts != t.texts.end() && next_text < texts->second.size()) {
                    kit.Grid_Put_Text(grid, c, row, texts->second[next_text++]);
                }
            }
    }
}

// In a grid made only of value and box pairs the boxes are the even columns. The grids with text
// columns in front or an odd shift cannot use this rule.
bool Even_Column(int c) { return c % 2 == 0; }
bool No_Check_Column(int) { return false; }

// The cell is noted straight after it is put, under the same grid, column and row with which
// Get_Cell later asks for it. A put that leaves out the note would make the reading on OK work
// from an older one.
void Put_Value(Atoms_View& v, const Code_Counts& counts, int grid, int column, int row, float value, float code) {
    Put_Code_Cell(v.e.kit, grid, column, row, value, Code_State(counts, code), Cell_Format);
    v.fields.Note_Cell(grid, column, row);
}

// The B cell of an anisotropic atom is locked at 0; others are editable.
void Lock_B(Kit& kit, int grid, int row, bool aniso) {
    if (aniso) {
        kit.Grid_Put_Real(grid, 9, row, 0.0, Cell_Format);
        kit.Grid_Put_Check(grid, 10, row, false);
    }
    // The state is set both ways, so a row turned back to an isotropic kind can be edited again.
    // The 0 put while it was locked stays in the cell then; the model's B is not fetched back
    // here.
    const Field_State s = aniso ? Field_State::Read_Only : Field_State::Enabled;
    kit.Grid_Cell_State(grid, 9, row, s);
    kit.Grid_Cell_State(grid, 10, row, s);
}

// Column 14 follows the phase and not the row, but it has to be set row by row, since rows added
// by the spin need the state too.
void Species_State(Atoms_View& v, int row) {
    const bool bvs = Bond_Valence_Species(v.e.job->phase.phase[std::size_t(v.phase - 1)]);
    v.e.kit.Grid_Cell_State(v.atoms_grid, 14, row, bvs ? Field_State::Enabled : Field_State::Read_Only);
}

// Grid 1354 for the rows whose N_t is 2 or 4 (in row order), from the model;
// an atom it showed before, of the same kind, keeps what its row held.
void Fill_Second_Grid(Atoms_View& v, const Code_Counts& counts) {
    Kit& kit = v.e.kit;
    // Taken before aniso_atoms is cleared, as that list says which atom each grid row belongs to
    // at this moment.
    const Typed_Blocks typed = Take_Typed(kit, v.aniso_grid, v.aniso_atoms, 1, 28, Even_Column);
    // The kind is remembered per atom because betas and form factors share the first six value
    // columns: without it a typed B11 would come back as F1 after the kind changed.
    std::map<int, int> kind_before;
    for (std::size_t k = 0; k < v.aniso_atoms.size() && k < v.aniso_kinds.size(); ++k)
        kind_before[v.aniso_atoms[k]] = v.aniso_kinds[k];
    v.aniso_atoms.clear();
    v.aniso_kinds.clear();
    // Goes by what the main grid shows now, not by the model, so an atom just switched to
    // "Anisotropic" gets a row and one switched away loses it. The absolute value brings in -2
    // beside 2.
    for (int r = 1; r <= v.rows; ++r)
        if (const int nt = std::abs(v.Row_Nt(r)); nt == 2 || nt == 4) v.aniso_atoms.push_back(r), v.aniso_kinds.push_back(nt);
    const int n = int(v.aniso_atoms.size());
    kit.Grid_Rows(v.aniso_grid, n);
    kit.Form_Field_State(v.aniso_grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
    for (int k = 1; k <= n; ++k) {
        const int r = v.aniso_atoms[std::size_t(k - 1)];
        const bool betas = std::abs(v.Row_Nt(r)) == 2;
        kit.Grid_Label_Row(v.aniso_grid, k, Row_Label(r));
        // The betas are parameters 13 to 18, the form factors F1 to F14 are 19 to 32. In a betas
        // row m = 6 ends at column 11 with its box in 12, and columns 13 to 28 are blanked and
        // locked below.
        const int count = betas ? 6 : 14, first_param = betas ? 13 : 19;
        for (int m = 1; m <= 14; ++m) {
            const Field_State s = m <= count ? Field_State::Enabled : Field_State::Read_Only;
            if (m <= count) {
                Put_Value(v, counts, v.aniso_grid, 2 * m - 1, k, v.Value(r, first_param + m - 1),
                          v.Code(r, first_param + m - 1));
            } else {
                kit.Grid_Put_Text(v.aniso_grid, 2 * m - 1, k, "");
                kit.Grid_Put_Check(v.aniso_grid, 2 * m, k, false);
            }
            kit.Grid_Cell_State(v.aniso_grid, 2 * m - 1, k, s);
            kit.Grid_Cell_State(v.aniso_grid, 2 * m, k, s);
        }
    }
    // Put back last, over the model's values. The states and row labels set above are not touched
    // by it, and the noted cells keep what the model gave, so typed values still count as edits on
    // OK.
    Put_Typed(kit, v.aniso_grid, typed, v.aniso_atoms, 1, 28, Even_Column, [&](int r) {
        const auto before = kind_before.find(r);
        return before != kind_before.end() && before->second == std::abs(v.Row_Nt(r));
    });
}

// ---- grid 1355: the harmonics descriptions of SASH atoms, three rows each.
// The descriptions of all phases form one list in atom order.
bool Sash_Atom(const std::string& species, int nt) {
    // Four leading characters are enough, and substr copes with shorter names. N_t 5 has no option
    // in the nuclear dialog, so there it reaches this test only from a kind cell left as it was
    // shown.
    return species.substr(0, 4) == "SASH" && (std::abs(nt) == 4 || std::abs(nt) == 5);
}

// Sixty rows make room for twenty atoms of three rows. Read_Special refuses more than that, so the
// grid never has to show part of a block.
constexpr int Max_Sash_Rows = 60, Max_Harmonics = 12;
const char* const Sash_Format = "(f8.4)";

// The descriptions before the phase's and the phase's own, by atom row.
void Number_Sash(Atoms_View& v) {
    // Works on the model, not on the grids, and has to run before Model_Sash is used. If earlier
    // phases hold 2 SASH atoms and rows 1 and 3 of this phase's 3 atoms are SASH, the results are
    // sash_first 2, sash_record {2, -1, 3} and sash_old 2.
    const Korvel::Atom_Tables& A = v.A();
    v.sash_first = 0;
    for (int i = 1; i <= v.first; ++i) v.sash_first += Sash_Atom(A.Species[std::size_t(i - 1)], A.N_t[std::size_t(i - 1)]);
    v.sash_record.assign(std::size_t(v.old_nat), -1);
    v.sash_old = 0;
    for (int r = 1; r <= v.old_nat; ++r)
        if (Sash_Atom(A.Species[std::size_t(v.first + r - 1)], A.N_t[std::size_t(v.first + r - 1)]))
            v.sash_record[std::size_t(r - 1)] = v.sash_first + v.sash_old++;
}

// The counterpart of Number_Sash for what is on the screen: species text and kind as they stand in
// the main grid, so a block appears or goes as soon as either cell changes.
std::vector<int> Sash_Rows(Atoms_View& v) {
    std::vector<int> rows;
    for (int r = 1; r <= v.rows; ++r)
        if (Sash_Atom(v.e.kit.Grid_Get_Text(v.atoms_grid, 2, r), v.Row_Nt(r))) rows.push_back(r);
    return rows;
}

// Gives nullptr for an added row, for a row that was no SASH atom when the dialog opened, and for
// a record number outside the table. Callers treat these alike, as a description still to be
// entered.
const Korvel::Sash_Description* Model_Sash(Atoms_View& v, int r) {
    if (r < 1 || r > v.old_nat) return nullptr;
    const int k = v.sash_record[std::size_t(r - 1)];
    return k >= 0 && k < Korvel::N_SASH ? &v.e.job->formf.Sash[std::size_t(k)] : nullptr;
}

// Grid 1355 from the model; an atom it showed before keeps what its three
// rows held.
void Fill_Special(Atoms_View& v) {
    Kit& kit = v.e.kit;
    // Again taken first, while sash_rows still matches the grid's blocks.
    const Typed_Blocks typed = Take_Typed(kit, Special_Grid, v.sash_rows, 3, 19, No_Check_Column);
    v.sash_rows = Sash_Rows(v);
    // A multiple of 3 on either side of the minimum, so n / 3 further down is the exact number of
    // blocks laid out.
    const int n = std::min(int(v.sash_rows.size()) * 3, Max_Sash_Rows);
    kit.Grid_Rows(Special_Grid, n);
    kit.Form_Field_State(Special_Grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
    v.sash_kind_shown.assign(v.sash_rows.size(), "");
    for (std::size_t a = 0; 3 * a + 3 <= std::size_t(n); ++a) {
        const int r = v.sash_rows[a], top = int(3 * a) + 1;
        const Korvel::Sash_Description* d = Model_Sash(v, r);
        // Whatever is not "klj" is laid out as spherical, including an atom without a description.
        const bool ylmp = !d || d->Kind != "klj";
        const int count = d ? std::clamp(d->N_Harm, 0, Max_Harmonics) : 0;
        kit.Grid_Label_Row(Special_Grid, top, Row_Label(r));
        for (int j = 0; j < 3; ++j) {
            const int row = top + j;
            if (j > 0) kit.Grid_Label_Row(Special_Grid, row, "");
            const std::string kind = !d ? "" : d->Kind == "ylmp" ? "Spherical" : d->Kind == "klj" ? "Cubic" : "";
            kit.Grid_Put_Text(Special_Grid, 1, row, kind);
            kit.Grid_Put_Text(Special_Grid, 2, row, "");
            kit.Grid_Cell_State(Special_Grid, 2, row, Field_State::Read_Only);
            for (int c = 0; c < 3; ++c) {
                if (d) v.fields.Put_Cell(Special_Grid, 3 + c, row, d->Matrix[std::size_t(j)][std::size_t(c)], Sash_Format);
                else kit.Grid_Put_Text(Special_Grid, 3 + c, row, "");
            }
            if (j == 0) {
                kit.Grid_Put_Integer(Special_Grid, 6, row, count);
                // Read back before the typed cells are restored at the end. A kind the user had
                // already changed therefore still differs from this text, and Read_Special takes
                // it as a change.
                v.sash_kind_shown[a] = kit.Grid_Get_Text(Special_Grid, 1, row);
            } else {
                kit.Grid_Put_Text(Special_Grid, 6, row, "");
                for (int c : {1, 6}) kit.Grid_Cell_State(Special_Grid, c, row, Field_State::Read_Only);
            }
            kit.Grid_Put_Text(Special_Grid, 7, row, j == 0 ? "l" : j == 1 ? (ylmp ? "m" : "j") : (ylmp ? "m" : ""));
            kit.Grid_Cell_State(Special_Grid, 7, row, Field_State::Read_Only);
            // A spherical description uses three index rows, a cubic one just two, l and j; the
            // third row of a cubic block stays blank and locked.
            const bool used_row = ylmp || j < 2;
            for (int m = 1; m <= Max_Harmonics; ++m) {
                if (d && m <= count && used_row) kit.Grid_Put_Integer(Special_Grid, 7 + m, row, d->Indices[std::size_t(m - 1)][std::size_t(j)]);
                else kit.Grid_Put_Text(Special_Grid, 7 + m, row, "");
                kit.Grid_Cell_State(Special_Grid, 7 + m, row,
                                    d && m <= count && used_row ? Field_State::Enabled : Field_State::Read_Only);
            }
        }
    }
    // The list is cut to the blocks that were laid out, so nothing is put into rows the grid does
    // not have.
    Put_Typed(kit, Special_Grid, typed, std::vector<int>(v.sash_rows.begin(), v.sash_rows.begin() + n / 3), 3, 19,
              No_Check_Column);
}

// The phase's descriptions read from grid 1355; false when a cell does not read.
bool Read_Special(Atoms_View& v, std::vector<Korvel::Sash_Description>& out) {
    Kit& kit = v.e.kit;
    out.clear();
    if (Sash_Rows(v) != v.sash_rows || int(v.sash_rows.size()) * 3 > Max_Sash_Rows) return v.sash_rows.empty();
    bool ok = true;
    kit.Form_Read_Failed();
    for (std::size_t a = 0; a < v.sash_rows.size(); ++a) {
        const int r = v.sash_rows[a], top = int(3 * a) + 1;
        const Korvel::Sash_Description* model = Model_Sash(v, r);
        // Starting from a copy of the model's record keeps the parts that are not read: index sets
        // past the count and the third index row of a cubic description. A new atom starts as
        // "ylmp" with no harmonics.
        Korvel::Sash_Description d = model ? *model : Korvel::Sash_Description{"ylmp", 0, {}, {}};
        const std::string kind = kit.Grid_Get_Text(Special_Grid, 1, top);
        // Just an edited kind is translated, so a Kind that is neither of the two and was shown as
        // empty survives an OK.
        if (kind != v.sash_kind_shown[a]) {
            if (kind == "Spherical") d.Kind = "ylmp";
            else if (kind == "Cubic") d.Kind = "klj";
        }
        int count = 0;
        ok = kit.Grid_Get_Integer(Special_Grid, 6, top, count) && ok;
        // The record holds twelve index sets; a cubic line at most eleven.
        ok = ok && count >= 0 && count <= (d.Kind == "klj" ? Max_Harmonics - 1 : Max_Harmonics);
        // Leaves before the index loops, because `count` bounds the access to Indices, which has
        // room for twelve sets.
        if (!ok) break;
        d.N_Harm = count;
        for (int j = 0; j < 3; ++j) {
            for (int c = 0; c < 3; ++c) {
                float& x = d.Matrix[std::size_t(j)][std::size_t(c)];
                ok = v.fields.Get_Cell(Special_Grid, 3 + c, top + j, model ? x : 0.0f, x) && ok;
            }
            // The third row of a cubic block is locked and blank; reading its cells as integers
            // would fail.
            if (j == 2 && d.Kind != "ylmp") continue;
            for (int m = 1; m <= count; ++m)
                ok = kit.Grid_Get_Integer(Special_Grid, 7 + m, top + j, d.Indices[std::size_t(m - 1)][std::size_t(j)]) && ok;
        }
        out.push_back(d);
    }
    return !kit.Form_Read_Failed() && ok;
}

// The phase's descriptions replaced by `recs`: the later phases' follow and
// every SASH atom's Spc numbers its description again. False when the list is full.
bool Store_Special(Atoms_View& v, const std::vector<Korvel::Sash_Description>& recs) {
    Korvel::Formf_Tables& f = v.e.job->formf;
    // Example: with 5 descriptions, sash_first 2, sash_old 1 and 2 new ones, the total is 6. Entry
    // 2 is taken out, the two new ones go in at 2 and 3, and the later phases' entries 3 and 4 end
    // up at 4 and 5.
    const int total = f.N_Sash - v.sash_old + int(recs.size());
    // Nothing is written when the new list would not fit, or when the model's list is shorter than
    // its SASH atoms call for; in the second case the iterators below would run past its end.
    if (total > Korvel::N_SASH || v.sash_first + v.sash_old > f.N_Sash) return int(recs.size()) == v.sash_old && recs.empty();
    std::vector<Korvel::Sash_Description> all(f.Sash.begin(), f.Sash.begin() + f.N_Sash);
    all.erase(all.begin() + v.sash_first, all.begin() + v.sash_first + v.sash_old);
    all.insert(all.begin() + v.sash_first, recs.begin(), recs.end());
    std::copy(all.begin(), all.end(), f.Sash.begin());
    // Empties the slots freed when the list got shorter. This needs the old N_Sash, so the new
    // total is stored after the loop.
    for (std::size_t k = all.size(); k < std::size_t(f.N_Sash); ++k) f.Sash[k] = {};
    f.N_Sash = total;
    return true;
}

void Renumber_Sash(Korvel::Job_State& job) {
    // Has to run after the rows are stored, since it goes by the species and N_t in the tables. It
    // walks all atoms of the job, because descriptions added or removed in one phase shift the
    // numbers in the later ones. Numbers start at 1 and stop at N_Sash.
    int k = 0;
    for (int i = 1; i <= Korvel::NATS; ++i)
        if (Sash_Atom(job.atoms.Species[std::size_t(i - 1)], job.atoms.N_t[std::size_t(i - 1)]) && k < job.formf.N_Sash)
            job.atoms.Spc[std::size_t(i - 1)] = ++k;
}

void Fill_Atoms_Nuclear(Atoms_View& v) {
    Kit& kit = v.e.kit;
    // Counted over the whole job and passed down, as the state shown for a code depends on these
    // counts and counting for each cell would repeat that work.
    const Code_Counts counts = Count_Codes(*v.e.job);
    const bool bvs = Bond_Valence_Species(v.e.job->phase.phase[std::size_t(v.phase - 1)]);
    // The special grid is on dialog 174 alone. Dialog 115 comes through here with an atoms grid of
    // its own, and that difference is the test used wherever grid 1355 is touched.
    if (v.atoms_grid == Atoms_Grid) kit.Form_Field_State(Special_Grid, Field_State::Disabled);
    kit.Form_Field_State(v.aniso_grid, Field_State::Disabled);
    kit.Form_Put_Integer(Count_Spin, v.rows);
    kit.Grid_Rows(v.atoms_grid, v.rows);
    kit.Form_Field_State(v.atoms_grid, v.rows > 0 ? Field_State::Enabled : Field_State::Disabled);
    v.shown_kind.assign(std::size_t(v.rows), "");
    for (int r = 1; r <= v.rows; ++r) {
        const int i = v.Atom(r);
        kit.Grid_Label_Row(v.atoms_grid, r, Row_Label(r));
        kit.Grid_Put_Text(v.atoms_grid, 1, r, v.A().Label[std::size_t(i - 1)]);
        kit.Grid_Put_Text(v.atoms_grid, 2, r, v.A().Species[std::size_t(i - 1)]);
        // Parameters 1 to 5 go to columns 3, 5, 7, 9 and 11, that is 2 * k + 1; the boxes are one
        // column further.
        for (int k = 1; k <= 5; ++k) Put_Value(v, counts, v.atoms_grid, 2 * k + 1, r, v.Value(r, k), v.Code(r, k));
        // Option_Of counts from 1, and a result that is not positive means that no option stands
        // for this N_t; the cell is then left empty and Row_Nt keeps the model's value.
        const int option = Option_Of(Kind_Values, v.Model_Nt(r));
        const std::string kind = option > 0 ? Kind_Texts[std::size_t(option - 1)] : "";
        kit.Grid_Put_Text(v.atoms_grid, 13, r, kind);
        v.shown_kind[std::size_t(r - 1)] = kit.Grid_Get_Text(v.atoms_grid, 13, r);
        // Has to follow the value loop, because for kind 2 it puts 0 over the B just shown. OK
        // does not read that cell, so the model's B is not lost.
        Lock_B(kit, v.atoms_grid, r, v.Model_Nt(r) == 2);
        Species_State(v, r);
        if (bvs) kit.Grid_Put_Integer(v.atoms_grid, 14, r, v.A().Spc[std::size_t(i - 1)]);
    }
    // Everything from the model: nothing typed before is put back.
    v.aniso_atoms.clear(), v.sash_rows.clear();
    // With both lists emptied, Take_Typed has no atoms to read and the second grid comes purely
    // from the model.
    Fill_Second_Grid(v, counts);
    // The numbering goes first: Fill_Special finds each atom's description through sash_record.
    if (v.atoms_grid == Atoms_Grid) Number_Sash(v), Fill_Special(v);
}

// A new count: rows added blank, rows after it deleted.
void Atom_Count_Changed(Atoms_View& v, int n) {
    Kit& kit = v.e.kit;
    kit.Grid_Rows(v.atoms_grid, n);
    // Just the rows beyond the old count are touched, so cells typed in the rows before them stay.
    // With a smaller count the loop does not run and Grid_Rows alone drops the tail.
    for (int r = v.rows + 1; r <= n; ++r) {
        kit.Grid_Label_Row(v.atoms_grid, r, Row_Label(r));
        for (int c = 1; c <= 12; ++c) {
            // Columns 4, 6, 8, 10 and 12 are boxes. Column 2 is even as well but holds the species
            // text, hence the lower bound.
            if (c >= 4 && c % 2 == 0) kit.Grid_Put_Check(v.atoms_grid, c, r, false);
            else kit.Grid_Put_Text(v.atoms_grid, c, r, "");
        }
        kit.Grid_Put_Text(v.atoms_grid, 13, r, Kind_Texts[0]);
        Species_State(v, r);
    }
    // Set before the two fills below, which list atoms up to v.rows.
    v.rows = n;
    kit.Form_Field_State(v.atoms_grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
    Fill_Second_Grid(v, Count_Codes(*v.e.job));
    if (v.atoms_grid == Atoms_Grid) Fill_Special(v);
}

// A change in grid 1353: the B cells follow the kinds; grid 1354 is built
// again when the atoms it lists changed.
void Kinds_Changed(Atoms_View& v) {
    std::vector<int> listed;
    for (int r = 1; r <= v.rows; ++r) {
        const int nt = v.Row_Nt(r);
        // Done for all rows, whichever cell changed: the message need not be taken apart, and a
        // row of another kind simply gets its B cells enabled again. Kind -2 is not locked.
        Lock_B(v.e.kit, v.atoms_grid, r, nt == 2);
        if (std::abs(nt) == 2 || std::abs(nt) == 4) listed.push_back(r);
    }
    if (listed != v.aniso_atoms) Fill_Second_Grid(v, Count_Codes(*v.e.job));
    // Typing a species that begins with SASH alters this list without altering the one above, so
    // the two grids are checked apart.
    if (v.atoms_grid == Atoms_Grid && Sash_Rows(v) != v.sash_rows) Fill_Special(v);
}

// Holds a row between reading and storing. As nothing goes into the job until all rows have been
// read, a cell that does not read leaves the model as it was.
struct Atom_Row {
    std::string label, species;
    std::array<float, 5> value{}, code{};
    int nt = 0, spc = 0;
    // For betas the first six entries are used and the rest stay 0; Store_Atoms_Nuclear works out
    // the same count from `nt`, so the unused ones are not written.
    std::array<float, 14> extra{}, extra_code{};  // betas or F1..F14
};

// Every row read into `rows`; false when a cell does not read.
bool Read_Atoms_Nuclear(Atoms_View& v, int n, std::vector<Atom_Row>& rows) {
    Kit& kit = v.e.kit;
    const bool bvs = Bond_Valence_Species(v.e.job->phase.phase[std::size_t(v.phase - 1)]);
    rows.assign(std::size_t(n), {});
    // Clears older failures, so the check at the end speaks for the cells read here.
    kit.Form_Read_Failed();
    bool ok = true;
    // Counts the atoms of kind 2 or 4 met so far, which is the row of the second grid the current
    // atom should have.
    int second = 0;
    for (int r = 1; r <= n; ++r) {
        Atom_Row& a = rows[std::size_t(r - 1)];
        const int i = v.Atom(r);
        a.label = Read_Text(kit, v.atoms_grid, 1, r, i ? v.A().Label[std::size_t(i - 1)] : "", i > 0, 6);
        a.species = Read_Text(kit, v.atoms_grid, 2, r, i ? v.A().Species[std::size_t(i - 1)] : "", i > 0, 4);
        a.nt = v.Row_Nt(r);
        for (int k = 1; k <= 5; ++k) {
            // Both start from the model: the B skipped below keeps that value, and Get_Code_Cell
            // is given the code held so far to change.
            a.value[std::size_t(k - 1)] = v.Value(r, k);
            a.code[std::size_t(k - 1)] = v.Code(r, k);
            // The locked B of an anisotropic atom is not the user's: kept.
            if (k == 4 && a.nt == 2) continue;
            ok = v.fields.Get_Cell(v.atoms_grid, 2 * k + 1, r, v.Value(r, k), a.value[std::size_t(k - 1)]) && ok;
            Get_Code_Cell(kit, v.atoms_grid, 2 * k + 2, r, a.code[std::size_t(k - 1)]);
        }
        // Kept from the model unless the column is open to the user. For SASH atoms the number is
        // given anew after storing.
        a.spc = i ? v.A().Spc[std::size_t(i - 1)] : 0;
        if (bvs) ok = kit.Grid_Get_Integer(v.atoms_grid, 14, r, a.spc) && ok;
        const int kind = std::abs(a.nt);
        if (kind != 2 && kind != 4) continue;
        ++second;
        if (second > int(v.aniso_atoms.size()) || v.aniso_atoms[std::size_t(second - 1)] != r) {
            ok = false;  // the second grid lists other atoms: not built for these kinds
            continue;
        }
        const int count = kind == 2 ? 6 : 14, first_param = kind == 2 ? 13 : 19;
        for (int m = 1; m <= count; ++m) {
            const int k = first_param + m - 1;
            a.extra_code[std::size_t(m - 1)] = v.Code(r, k);
            ok = v.fields.Get_Cell(v.aniso_grid, 2 * m - 1, second, v.Value(r, k), a.extra[std::size_t(m - 1)]) && ok;
            Get_Code_Cell(kit, v.aniso_grid, 2 * m, second, a.extra_code[std::size_t(m - 1)]);
        }
    }
    // The cells were gathered with "&& ok" behind the call, so a failure does not stop later cells
    // from being read; here both signs of failure are joined.
    return !kit.Form_Read_Failed() && ok;
}

void Store_Atoms_Nuclear(Atoms_View& v, const std::vector<Atom_Row>& rows) {
    Korvel::Atom_Tables& A = v.A();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Atom_Row& a = rows[r];
        // Valid once Set_Atom_Count has made room: row index 0 is atom first + 1, and the rows
        // added lie after the phase's former atoms.
        const int i = v.first + int(r) + 1;
        A.Label[std::size_t(i - 1)] = a.label;
        A.Species[std::size_t(i - 1)] = a.species;
        for (int k = 1; k <= 5; ++k) {
            A.value[Korvel::Atom_Tables::Index(i, k)] = a.value[std::size_t(k - 1)];
            A.code[Korvel::Atom_Tables::Index(i, k)] = a.code[std::size_t(k - 1)];
        }
        A.Spc[std::size_t(i - 1)] = a.spc;
        A.N_t[std::size_t(i - 1)] = a.nt;
        const int kind = std::abs(a.nt);
        // An atom of another kind leaves its slots for betas and form factors as they are;
        // switching to isotropic does not erase them from the tables.
        if (kind != 2 && kind != 4) continue;
        const int count = kind == 2 ? 6 : 14, first_param = kind == 2 ? 13 : 19;
        for (int m = 1; m <= count; ++m) {
            A.value[Korvel::Atom_Tables::Index(i, first_param + m - 1)] = a.extra[std::size_t(m - 1)];
            A.code[Korvel::Atom_Tables::Index(i, first_param + m - 1)] = a.extra_code[std::size_t(m - 1)];
        }
    }
}

// "Refine Positions", "Refine B_iso", "Refine B_aniso": readable cells re-put as refined.
void Refine_Columns(Kit& kit, int grid, int first, int last, const std::vector<int>& columns,
                    const char* state = "refin") {
    // Puts the value that is in the cell again with the new state. A cell that does not read as a
    // number, such as a blank one, is left alone and its failure cleared, so it does not spoil a
    // later check. "Fix All" uses the same loop with the state "fixed".
    for (int r = first; r <= last; ++r)
        for (int c : columns) {
            kit.Form_Read_Failed();
            double value = 0;
            if (kit.Grid_Get_Real(grid, c, r, value) && !kit.Form_Read_Failed())
                Put_Code_Cell(kit, grid, c, r, value, state, Cell_Format);
            kit.Form_Read_Failed();
        }
}

// A count that cannot be read is taken as 0, and one outside the range is brought to the nearest
// end, so callers can size vectors and grids with the result directly.
int Spin_Count(Kit& kit, int limit) {
    int n = 0;
    if (!kit.Form_Get_Integer(Count_Spin, n)) n = 0;
    kit.Form_Read_Failed();
    return std::clamp(n, 0, limit);
}

// What all atoms dialogs do on OK after reading: the new count (the later
// phases' atoms moved), then the rows. False with the message shown.
bool Set_Atom_Count(Editor& e, int phase, int n) {
    // The count is compared first, so an unchanged one moves nothing. Callers must have read all
    // their cells before this: the resize shifts the atoms of the later phases, and on false they
    // store nothing.
    if (n != e.job->phase.phase[std::size_t(phase - 1)].Nat &&
        Korvel::RESIZE_PHASE_ATOMS(*e.job, phase, n) != Korvel::Slot_Status::done) {
        MW::Show_Error_Message(e.kit, e.boxes, "Too many atoms in the job");
        return false;
    }
    return true;
}

}  // namespace

Form_Template Atoms_Nuclear_Form(int phase) {
    Form_Template t;
    t.id = Nuclear_Dialog;
    t.caption = Atoms_Caption("Atoms Information: ", phase);
    t.width = 640;
    t.height = 420;
    Form_Control atoms = Form_Item(Atoms_Grid, K::Grid, "List of Atoms", 6, 30, 628, 170);
    atoms.columns = {Column("Label", Grid_Column_Kind::Text, 40), Column("Ntyp", Grid_Column_Kind::Text, 34)};
    // Together with the two text columns these fill columns 1 to 12, so the kind is column 13 and
    // Species 14, the numbers used by Row_Nt and Species_State.
    Add_Code_Columns(atoms, {"X", "Y", "Z", "B", "Occ"});
    Grid_Column kind = Column("Therm. Fact.", Grid_Column_Kind::Combo, 70);
    kind.items.assign(Kind_Texts.begin(), Kind_Texts.end());
    atoms.columns.push_back(kind);
    atoms.columns.push_back(Column("Species", Grid_Column_Kind::Integer, 36));
    Form_Control second =
        Form_Item(Aniso_Grid, K::Grid, "Anisotropic Thermal Factors / Form Factors", 6, 206, 628, 100);
    // Fourteen pairs make the 28 columns that Fill_Second_Grid saves and restores. The double
    // titles are there because a betas row and a form-factor row use the same cells.
    Add_Code_Columns(second, {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6", "F 7", "F 8", "F 9",
                              "F10", "F11", "F12", "F13", "F14"});
    Form_Control special = Form_Item(Special_Grid, K::Grid, "Special Form Factors", 6, 312, 628, 80);
    Grid_Column sash_kind = Column("SASH-Type", Grid_Column_Kind::Combo, 50);
    sash_kind.items = {"Spherical", "Cubic"};
    special.columns = {sash_kind, Column("Matrix", Grid_Column_Kind::Text, 30)};
    for (const char* j : {"j=1", "j=2", "j=3"}) {
        special.columns.push_back(Column(j, Grid_Column_Kind::Real, 36));
        special.columns.back().format = Sash_Format;
    }
    special.columns.push_back(Column("N. Coeff.", Grid_Column_Kind::Integer, 34));
    special.columns.push_back(Column("Indices", Grid_Column_Kind::Text, 30));
    // Seven columns stand before these, so harmonic m is column 7 + m and the grid ends at 19, the
    // width passed to Take_Typed and Put_Typed.
    for (int m = 1; m <= Max_Harmonics; ++m) special.columns.push_back(Column("#" + std::to_string(m), Grid_Column_Kind::Integer, 22));
    t.controls = {Form_Item(1357, K::Label, "Number of Atoms:", 6, 10, 70, 10),
                  Form_Item(Count_Spin, K::Integer_Spin, "", 80, 8, 40, 14),
                  Form_Item(1269, K::Push_Button, "Refine Positions", 140, 8, 70, 16),
                  Form_Item(1509, K::Push_Button, "Refine B_iso", 214, 8, 60, 16),
                  Form_Item(1510, K::Push_Button, "Refine B_aniso", 278, 8, 64, 16),
                  atoms,
                  second,
                  special,
                  Form_Item(1343, K::Push_Button, "Fix All", 6, 398, 56, 16)};
    Add_Ok_Cancel(t, 398);
    return t;
}

namespace {

// Loads dialog 174 for the view's phase and fills it.
bool Load_Atoms_Nuclear(Atoms_View& v) {
    Kit& kit = v.e.kit;
    v.first = First_Atom(*v.e.job, v.phase);
    // The upper bound is what is left of the atom tables after the earlier phases, so first + r
    // stays inside them even if the stored count is too large.
    v.old_nat = std::clamp(v.e.job->phase.phase[std::size_t(v.phase - 1)].Nat, 0, Korvel::NATS - v.first);
    // A phase of more atoms than the grids are made for shows them all: none is dropped on OK.
    v.limit = std::max(Max_Atoms, v.old_nat);
    v.rows = v.old_nat;
    if (!kit.Form_Load(Atoms_Nuclear_Form(v.phase))) return false;
    kit.Form_Field_Colour(Count_Spin, Count_Spin_Colour);
    // The range goes in before the count is put, and its top is at least the phase's own count.
    kit.Form_Integer_Range(Count_Spin, 0, v.limit);
    Fill_Atoms_Nuclear(v);
    return true;
}

}  // namespace

bool Open_Atoms_Nuclear(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return false;
    Atoms_View v(e, phase);
    // Fills the form and returns without running a frame, so no handlers are attached. The view
    // ends here too, and with it the record of what was shown.
    return Load_Atoms_Nuclear(v);
}

void Edit_Atoms_Nuclear(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return;
    Kit& kit = e.kit;
    Atoms_View v(e, phase);
    if (!Load_Atoms_Nuclear(v)) return;
    // The handlers hold v, e and kit by reference. They must therefore not be used after this
    // function has returned.
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        if (m.control == Atoms_Grid || m.control == Aniso_Grid) {
            // The click is worked into the cell first; Kinds_Changed then looks at the grid as it
            // stands after it.
            Grid_Code_Click(e, m, 2, Cell_Format);
            if (m.control == Atoms_Grid) Kinds_Changed(v);
        } else if (m.control == 0 && m.value1 == Count_Spin) {
            // The rebuild is tied to a real change of the count, so a message that repeats the
            // same number leaves the typed rows alone.
            if (const int n = Spin_Count(kit, v.limit); n != v.rows) Atom_Count_Changed(v, n);
        }
    };
    // Fix All: every value cell of the enabled grids.
    h.set_all = [&](bool refine) {
        if (refine) return;
        Set_All_Codes(kit, Atoms_Grid, 2, 12, false, Cell_Format);
        // The second grid is disabled when it lists no atoms, and is then passed over.
        if (kit.Form_Get_Field_State(Aniso_Grid) == Field_State::Enabled)
            Set_All_Codes(kit, Aniso_Grid, 2, 28, false, Cell_Format);
    };
    h.button = [&](int id) {
        if (id == 1269) {
            Refine_Columns(kit, Atoms_Grid, 1, v.rows, {3, 5, 7});
        } else if (id == 1509) {
            // B is offered for refinement just for kinds 0 and -2. Kind 2 has its B locked at 0
            // and is described by betas, and form-factor atoms are left out as well, so each row
            // is tested before its column 9 is set.
            for (int r = 1; r <= v.rows; ++r)
                if (const int nt = v.Row_Nt(r); nt == 0 || nt == -2) Refine_Columns(kit, Atoms_Grid, r, r, {9});
        } else if (id == 1510 && kit.Form_Get_Field_State(Aniso_Grid) == Field_State::Enabled) {
            Set_All_Codes(kit, Aniso_Grid, 2, 28, true, Cell_Format);
        }
    };
    h.ok = [&] {
        // The order matters: both grids are read, then the room for descriptions is checked, then
        // the count is changed, and storing comes last. Up to Set_Atom_Count a refusal leaves the
        // job untouched.
        const int n = Spin_Count(kit, v.limit);
        std::vector<Atom_Row> rows;
        if (!Read_Atoms_Nuclear(v, n, rows)) {
            kit.Form_Select(Nuclear_Dialog);
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some cells are undefined (II)"));
            kit.Form_Select(Nuclear_Dialog);
            return false;
        }
        std::vector<Korvel::Sash_Description> sash;
        if (!Read_Special(v, sash)) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some cells are undefined (III)"));
            kit.Form_Select(Nuclear_Dialog);
            return false;
        }
        // Tested here because Store_Special would find out too late, after the atoms had been
        // moved and written.
        if (int(sash.size()) != v.sash_old && e.job->formf.N_Sash - v.sash_old + int(sash.size()) > Korvel::N_SASH) {
            MW::Show_Error_Message(kit, e.boxes, "Too many SASH atoms");
            return false;
        }
        if (!Set_Atom_Count(e, phase, n)) return false;
        Store_Atoms_Nuclear(v, rows);
        // Comes after the atoms are stored, as the renumbering reads the new species and kinds.
        // Store_Special itself still works with the places counted when the dialog opened.
        if (Store_Special(v, sash)) Renumber_Sash(*e.job);
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Nuclear_Dialog, "dialog_refphaatm1.htm", h);
}

namespace {

// A value of an atom in a grid of a dialog whose grids have a row for
// every atom: parameter `param` in `column`, its box in the next.
struct Param_Cell {
    // `column` is the value's column; the refine box is taken to be column + 1 wherever a cell is
    // filled or read.
    int grid, column, param;
};

// The layout of such a dialog: its main grid holds the label and species
// type in columns 1 and 2 (and Mag, Vek in 3 and 4 when `mag_columns`);
// the grids named in `grids` size with the count (a grid in `greyed` stays
// disabled and is neither filled nor read).
struct Row_Layout {
    // All that tells dialogs 178 and 183 apart is in here, so a further dialog of this sort needs
    // a layout and a form, not new code.
    int form = 0;
    std::string help, undefined;
    int main_grid = 0;
    bool mag_columns = false;
    std::vector<int> grids, greyed;
    std::vector<Param_Cell> cells;
    std::vector<int> positions;   // main-grid columns of X, Y, Z
    int b_column = 0;             // main-grid column of B
    bool Greyed(int grid) const { return std::find(greyed.begin(), greyed.end(), grid) != greyed.end(); }
};

// Fills, reads and stores through the list of cells alone. Each grid in the layout must have one
// row for each atom, since the same row number r is used in all of them.
void Run_Row_Atoms_Dialog(Editor& e, int phase, const Form_Template& form, const Row_Layout& L) {
    Kit& kit = e.kit;
    Atoms_View v(e, phase);
    v.first = First_Atom(*e.job, phase);
    v.old_nat = std::clamp(e.job->phase.phase[std::size_t(phase - 1)].Nat, 0, Korvel::NATS - v.first);
    // A phase of more atoms than the grids are made for shows them all: none is dropped on OK.
    v.limit = std::max(Max_Atoms, v.old_nat);
    v.rows = v.old_nat;
    if (!kit.Form_Load(form)) return;
    kit.Form_Field_Colour(Count_Spin, Count_Spin_Colour);
    kit.Form_Integer_Range(Count_Spin, 0, v.limit);
    auto& A = e.job->atoms;
    // Sizes and labels the grids for n rows but fills from `from` on. Going from 4 to 6 atoms is
    // put_rows(5, 6) and fills rows 5 and 6; going to 2 is put_rows(5, 2), which just cuts the
    // grids and keeps the typed rows.
    const auto put_rows = [&](int from, int n) {
        const Code_Counts counts = Count_Codes(*e.job);
        for (int grid : L.grids) {
            kit.Grid_Rows(grid, n);
            kit.Form_Field_State(grid, n > 0 && !L.Greyed(grid) ? Field_State::Enabled : Field_State::Disabled);
            for (int r = 1; r <= n; ++r) kit.Grid_Label_Row(grid, r, Row_Label(r));
        }
        for (int r = from; r <= n; ++r) {
            const int i = v.Atom(r);
            kit.Grid_Put_Text(L.main_grid, 1, r, i ? A.Label[std::size_t(i - 1)] : "");
            kit.Grid_Put_Text(L.main_grid, 2, r, i ? A.Species[std::size_t(i - 1)] : "");
            if (L.mag_columns) {
                kit.Grid_Put_Integer(L.main_grid, 3, r, i ? A.Mag[std::size_t(i - 1)] : 0);
                kit.Grid_Put_Integer(L.main_grid, 4, r, i ? A.Vek[std::size_t(i - 1)] : 0);
            }
            for (const Param_Cell& c : L.cells) {
                if (L.Greyed(c.grid)) continue;
                // A row without an atom in the model is blanked and not noted, so there is no
                // shown text for it.
                if (i) Put_Value(v, counts, c.grid, c.column, r, v.Value(r, c.param), v.Code(r, c.param));
                else kit.Grid_Put_Text(c.grid, c.column, r, ""), kit.Grid_Put_Check(c.grid, c.column + 1, r, false);
            }
        }
        v.rows = n;
    };
    kit.Form_Put_Integer(Count_Spin, v.rows);
    put_rows(1, v.rows);
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        if (m.control != 0 && std::find(L.grids.begin(), L.grids.end(), m.control) != L.grids.end())
            Grid_Code_Click(e, m, 2, Cell_Format);
        else if (m.control == 0 && m.value1 == Count_Spin)
            if (const int n = Spin_Count(kit, v.limit); n != v.rows) put_rows(v.rows + 1, n);
    };
    // Fix All: every value cell of the enabled grids.
    h.set_all = [&](bool refine) {
        if (refine) return;
        // Works by cell and not by grid, because the text and integer columns must not be given a
        // refinement state.
        for (const Param_Cell& c : L.cells)
            if (kit.Form_Get_Field_State(c.grid) == Field_State::Enabled)
                Refine_Columns(kit, c.grid, 1, v.rows, {c.column}, "fixed");
    };
    h.button = [&](int id) {
        if (id == 1269) Refine_Columns(kit, L.main_grid, 1, v.rows, L.positions);
        else if (id == 1509) Refine_Columns(kit, L.main_grid, 1, v.rows, {L.b_column});
    };
    h.ok = [&] {
        const int n = Spin_Count(kit, v.limit);
        const std::size_t count = std::size_t(n), per_row = L.cells.size();
        std::vector<std::string> labels(count), species(count);
        std::vector<int> mag(count), vek(count);
        // One flat list for values and one for codes, row after row: with the ten cells of the
        // conical dialog, row 3 and k = 2 is element 2 * 10 + 2 = 22. The store loop uses the same
        // formula.
        std::vector<float> values(count * per_row), codes(count * per_row);
        kit.Form_Read_Failed();
        bool ok = true;
        for (int r = 1; r <= n; ++r) {
            const std::size_t at = std::size_t(r - 1);
            const int i = v.Atom(r);
            labels[at] = Read_Text(kit, L.main_grid, 1, r, i ? A.Label[std::size_t(i - 1)] : "", i > 0, 6);
            species[at] = Read_Text(kit, L.main_grid, 2, r, i ? A.Species[std::size_t(i - 1)] : "", i > 0, 4);
            if (L.mag_columns) {
                ok = kit.Grid_Get_Integer(L.main_grid, 3, r, mag[at]) && ok;
                ok = kit.Grid_Get_Integer(L.main_grid, 4, r, vek[at]) && ok;
            }
            for (std::size_t k = 0; k < per_row; ++k) {
                const Param_Cell& c = L.cells[k];
                float& value = values[at * per_row + k];
                float& code = codes[at * per_row + k];
                // Set from the model before the greyed test, so a cell that is not read is written
                // back with the value it had.
                value = v.Value(r, c.param), code = v.Code(r, c.param);
                if (L.Greyed(c.grid)) continue;
                ok = v.fields.Get_Cell(c.grid, c.column, r, v.Value(r, c.param), value) && ok;
                Get_Code_Cell(kit, c.grid, c.column + 1, r, code);
            }
        }
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, L.undefined));
            return false;
        }
        if (!Set_Atom_Count(e, phase, n)) return false;
        for (int r = 1; r <= n; ++r) {
            const std::size_t at = std::size_t(r - 1);
            // For the rows the model already held this is the same index as before; added rows
            // take the slots the resize has opened behind them.
            const int i = v.first + r;
            A.Label[std::size_t(i - 1)] = labels[at];
            A.Species[std::size_t(i - 1)] = species[at];
            if (L.mag_columns) A.Mag[std::size_t(i - 1)] = mag[at], A.Vek[std::size_t(i - 1)] = vek[at];
            for (std::size_t k = 0; k < per_row; ++k) {
                A.value[Korvel::Atom_Tables::Index(i, L.cells[k].param)] = values[at * per_row + k];
                A.code[Korvel::Atom_Tables::Index(i, L.cells[k].param)] = codes[at * per_row + k];
            }
        }
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, L.form, L.help, h);
}

// With `mag_columns` two integer columns come before the values, which moves X from column 3 to 5
// and B from 9 to 11. The positions and B column in each Row_Layout have to agree with this
// choice.
Form_Control Atom_Grid(int id, const std::string& title, int y, int height, bool mag_columns) {
    Form_Control g = Form_Item(id, K::Grid, title, 6, y, 508, height);
    g.columns = {Column("Label", Grid_Column_Kind::Text, 40), Column("NTyp", Grid_Column_Kind::Text, 34)};
    if (mag_columns) {
        g.columns.push_back(Column("Mag. Rot.", Grid_Column_Kind::Integer, 34));
        g.columns.push_back(Column("Prog. Vec.", Grid_Column_Kind::Integer, 34));
    }
    Add_Code_Columns(g, {"X", "Y", "Z", "B", "Occ"});
    return g;
}

// Parameters first .. first + count - 1 in the value columns of a grid from `column` on.
void Add_Cells(std::vector<Param_Cell>& cells, int grid, int column, int first, int count) {
    // Steps by two columns for each parameter, since a box stands between. Column 3, first 1 and
    // count 5 give parameters 1 to 5 in columns 3, 5, 7, 9 and 11.
    for (int k = 0; k < count; ++k) cells.push_back({grid, column + 2 * k, first + k});
}

}  // namespace

Form_Template Atoms_Conical_Form(int phase) {
    Form_Template t;
    t.id = Conical_Dialog;
    t.caption = Atoms_Caption("Atoms Information: ", phase);
    t.width = 520;
    t.height = 360;
    Form_Control moments = Form_Item(Moment_Grid, K::Grid, "", 6, 186, 508, 150);
    Add_Code_Columns(moments, {"Moment", "Beta", "Phase", "Cone (Phi)", "Cone (Theta)"});
    t.controls = {Form_Item(1357, K::Label, "Number of Atoms:", 6, 10, 70, 10),
                  Form_Item(Count_Spin, K::Integer_Spin, "", 80, 8, 40, 14),
                  Form_Item(1269, K::Push_Button, "Refine Positions", 140, 8, 70, 16),
                  Form_Item(1509, K::Push_Button, "Refine B_iso", 214, 8, 60, 16),
                  Atom_Grid(Conical_Grid, "List of Atoms", 30, 150, false),
                  moments,
                  Form_Item(1343, K::Push_Button, "Fix All", 6, 340, 56, 16)};
    Add_Ok_Cancel(t, 340);
    return t;
}

// Dialog 183: each atom a row of both grids, parameters 1 to 5 and 6 to 10.
void Edit_Atoms_Conical(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return;
    Row_Layout L;
    L.form = Conical_Dialog, L.help = "dialog_refphaatm4.htm", L.undefined = "Some Cells are undefined";
    L.main_grid = Conical_Grid, L.grids = {Conical_Grid, Moment_Grid};
    Add_Cells(L.cells, Conical_Grid, 3, 1, 5);
    // This grid has no text columns, so its values begin at column 1. Parameters 6 to 10 are, in
    // the order of the titles, the moment, Beta, the phase and the two cone angles.
    Add_Cells(L.cells, Moment_Grid, 1, 6, 5);
    L.positions = {3, 5, 7}, L.b_column = 9;
    Run_Row_Atoms_Dialog(e, phase, Atoms_Conical_Form(phase), L);
}

Form_Template Atoms_Magnetic_Form(int phase, int jbt, int isy) {
    Form_Template t;
    t.id = Magnetic_Dialog;
    t.caption = Atoms_Caption("Atoms Information: ", phase);
    t.width = 520;
    t.height = 470;
    // The same test on Isy is made again in Edit_Atoms_Magnetic when the cells are listed. Titles
    // and cells come from the two places separately, so a change to one needs the other.
    const bool basis = isy == -2;
    Form_Control moments = Form_Item(Magnetic_Grid, K::Grid, "Magnetic Parameters", 6, 196, 508, 110);
    // A negative Jbt heads the columns with a length and two angles, another one with the
    // components along x, y and z. The parameters behind the columns are the same six either way,
    // with the phase in the seventh.
    Add_Code_Columns(moments, jbt < 0 ? std::vector<std::string>{"Re[M]", "Re[Phi]", "Re[Thet]", "Im[M]", "Im[Phi]",
                                                                 "Im[The]", "MPhase"}
                                      : std::vector<std::string>{"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"});
    // The grid has ten pairs in either case. Without basis functions just the first three carry
    // parameters, and the blank titles fill up the rest.
    Form_Control other = Form_Item(Other_Grid, K::Grid, "Other Parameters", 6, 326, 508, 110);
    if (basis) Add_Code_Columns(other, {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "MPhase"});
    else Add_Code_Columns(other, {"B11", "B22", "B33", " ", " ", " ", " ", " ", " ", " "});
    t.controls = {Form_Item(1359, K::Label, "Number of Atoms:", 6, 10, 70, 10),
                  Form_Item(Count_Spin, K::Integer_Spin, "", 80, 8, 40, 14),
                  Form_Item(1269, K::Push_Button, "Refine Positions", 140, 8, 70, 16),
                  Form_Item(1509, K::Push_Button, "Refine B_iso", 214, 8, 60, 16),
                  Atom_Grid(Magnetic_Main_Grid, "List of Atoms", 30, 150, true),
                  Form_Item(1406, K::Label, basis ? " " : "Magnetic Parameters", 6, 184, 200, 10),
                  moments,
                  Form_Item(1397, K::Label, basis ? "Basis Functions Coefficients" : "Other Parameters", 6, 314, 200, 10),
                  other,
                  Form_Item(1343, K::Push_Button, "Fix All", 6, 448, 56, 16)};
    Add_Ok_Cancel(t, 448);
    return t;
}

// Dialog 178: positions with the moment's matrix and vector, the moment
// components and phase, and the betas or (moments by basis functions) the
// coefficients C1 to C9.
void Edit_Atoms_Magnetic(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return;
    const Korvel::Stfac_Codes& codes = e.job->stfac.phase[std::size_t(phase - 1)];
    const bool basis = codes.Isy == -2;
    Row_Layout L;
    L.form = Magnetic_Dialog, L.help = "dialog_refphaatm2.htm", L.undefined = "Some Cells are undefined";
    L.main_grid = Magnetic_Main_Grid, L.mag_columns = true;
    L.grids = {Magnetic_Main_Grid, Magnetic_Grid, Other_Grid};
    // With basis functions the coefficients take over the parameters that this grid shows
    // otherwise, so it is greyed and gets no cells of its own.
    if (basis) L.greyed = {Magnetic_Grid};
    Add_Cells(L.cells, Magnetic_Main_Grid, 5, 1, 5);
    if (basis) {
        // C1 to C6 are parameters 6 to 11 in columns 1 to 11. C7 to C9 continue at 13 to 15,
        // because 12 is the magnetic phase; that one goes into the last pair, column 19. Three
        // calls are needed to get round the gap.
        Add_Cells(L.cells, Other_Grid, 1, 6, 6);
        Add_Cells(L.cells, Other_Grid, 13, 13, 3);
        Add_Cells(L.cells, Other_Grid, 19, 12, 1);
    } else {
        // Seven parameters in a row, 6 to 12: six components, then the phase in column 13.
        // Parameters 13 to 15 stand in the other grid as B11, B22 and B33.
        Add_Cells(L.cells, Magnetic_Grid, 1, 6, 7);
        Add_Cells(L.cells, Other_Grid, 1, 13, 3);
    }
    L.positions = {5, 7, 9}, L.b_column = 11;
    Run_Row_Atoms_Dialog(e, phase, Atoms_Magnetic_Form(phase, codes.Jbt, codes.Isy), L);
}

namespace {

constexpr int Rigid_Dialog = 167, Free_Grid = 1361, Block_Grid = 1407, Internal_Grid = 1408;
constexpr int Free_Spin = 1411, Block_Spin = 1409, Z_Matrix_Box = 1311;
// The block record: X0, Y0, Z0, THETA, PHI, CHI in grid 1407's columns 3 to 13.
constexpr std::array<int, 6> Block_Params{12, 13, 14, 7, 8, 15};
// Grid 1408: the internal coordinates, then B and Occ.
constexpr std::array<int, 5> Internal_Params{9, 10, 11, 4, 5};

// The number a label spells for the grouping into blocks: characters 2 to 4
// when the 2nd is a digit, else 3 and 4 when the 3rd is; -1 for none. Only
// the leading digits count ("C1a" is 1).
int Block_Number(const std::string& label) {
    // Positions in the code count from 0, so digit(1) is the label's second character. "C12" gives
    // 12, "Cl3" gives 3, "C1234" gives 123 because the loop ends with the fourth character, and
    // "Fe" gives -1.
    std::size_t from = 0;
    const auto digit = [&](std::size_t i) { return i < label.size() && label[i] >= '0' && label[i] <= '9'; };
    if (digit(1)) from = 1;
    else if (digit(2)) from = 2;
    else return -1;
    int n = 0;
    for (std::size_t i = from; i < std::min<std::size_t>(label.size(), 4) && digit(i); ++i) n = 10 * n + (label[i] - '0');
    return n;
}

// Made only together with its first atom, so atoms[0] exists for each block of the view.
struct Rigid_Block {
    std::string name;
    std::vector<int> atoms;  // atom indices, the block's first atom first
};

// What the dialog showed on opening, by row: the atom each row stands for.
struct Rigid_View {
    Editor& e;
    int phase = 0, first = 0, old_nat = 0, limit = Max_Atoms;
    Shown_Fields fields;
    // These lists record how the rows stood when the dialog opened and are not changed afterwards;
    // rows beyond them are new and get source 0.
    std::vector<int> free_atoms, internal_atoms;  // rows of grids 1361 and 1408
    std::vector<Rigid_Block> blocks;              // rows of grid 1407
    std::vector<int> internal_block;              // block of each row of 1408 on opening (0-based)
    std::vector<int> counts;                      // the working table: atoms by block
    Rigid_View(Editor& ed, int p) : e(ed), phase(p), fields(ed.kit) {}
    Korvel::Atom_Tables& A() { return e.job->atoms; }
    // Takes an index into the atom tables, not a grid row as in Atoms_View, because here the rows
    // of three grids stand for different atoms. Index 0 means no atom.
    float Value(int atom, int k) { return atom ? A().value[Korvel::Atom_Tables::Index(atom, k)] : 0.0f; }
    float Code(int atom, int k) { return atom ? A().code[Korvel::Atom_Tables::Index(atom, k)] : 0.0f; }
    std::string Label(int atom) { return atom ? A().Label[std::size_t(atom - 1)] : ""; }
    std::string Species(int atom) { return atom ? A().Species[std::size_t(atom - 1)] : ""; }
};

// The phase's atoms into free atoms and blocks. An atom numbered 2 or more
// before any block is opened belongs to none: it is shown as a free atom.
void Group_Atoms(Rigid_View& v) {
    // Example: the labels Fe, C1, C2, O3, H1, H2 give the free atom Fe, a block "C" of three atoms
    // and a block "H" of two. O3 joins the block opened last whatever its letters, and a label
    // with the number 0 or none is free wherever it stands.
    for (int i = v.first + 1; i <= v.first + v.old_nat; ++i) {
        const std::string& label = v.A().Label[std::size_t(i - 1)];
        const int n = Block_Number(label);
        if (n == 1) {
            Rigid_Block b;
            // The name is what precedes the first 1, at most six characters: "C1" and "C1a" both
            // give "C". A number of 1 means that there is a 1 in the label, so the search finds
            // one.
            b.name = label.substr(0, std::min(label.find('1'), std::size_t(6)));
            b.atoms.push_back(i);
            v.blocks.push_back(b);
        } else if (n >= 2 && !v.blocks.empty()) {
            v.blocks.back().atoms.push_back(i);
        } else {
            v.free_atoms.push_back(i);
        }
    }
    // Runs through the blocks in turn, so the internal grid holds the atoms of block 1 first, then
    // those of block 2, even where free atoms stood between them in the tables.
    for (std::size_t b = 0; b < v.blocks.size(); ++b)
        for (int i : v.blocks[b].atoms) v.internal_atoms.push_back(i), v.internal_block.push_back(int(b));
}

std::string Block_Row_Label(int b) { return "#" + std::to_string(b); }

// The block counts read from grid 1407 (unreadable ones 0); grid 1408 sized
// to their sum and relabelled by block. Cells are not refilled.
int Recount_Blocks(Rigid_View& v, int blocks) {
    // Takes the counts from the cells, so they must be in column 2 before it is called. Counts of
    // 3 and 2 give five rows labelled #1, #1, #1, #2, #2. Because the cells stay where they are,
    // raising the first count to 4 brings the former first row of block 2 under #1.
    Kit& kit = v.e.kit;
    v.counts.assign(std::size_t(blocks), 0);
    int sum = 0;
    for (int b = 1; b <= blocks; ++b) {
        int n = 0;
        if (!kit.Grid_Get_Integer(Block_Grid, 2, b, n) || n < 0) n = 0;
        kit.Form_Read_Failed();
        v.counts[std::size_t(b - 1)] = std::min(n, v.limit);
        sum += v.counts[std::size_t(b - 1)];
    }
    // The total is capped as well as the single counts; the labelling loop then stops at the last
    // row instead of writing past it.
    sum = std::min(sum, v.limit);
    kit.Grid_Rows(Internal_Grid, sum);
    kit.Form_Field_State(Internal_Grid, sum > 0 ? Field_State::Enabled : Field_State::Disabled);
    int row = 0;
    for (int b = 1; b <= blocks; ++b)
        for (int m = 1; m <= v.counts[std::size_t(b - 1)] && row < sum; ++m) kit.Grid_Label_Row(Internal_Grid, ++row, Block_Row_Label(b));
    return sum;
}

void Fill_Atoms_Rigid(Rigid_View& v) {
    Kit& kit = v.e.kit;
    const Code_Counts counts = Count_Codes(*v.e.job);
    // The same job as Put_Value but by atom index. The note after the put is what Get_Cell relies
    // on when OK reads the cell.
    const auto put = [&](int grid, int column, int row, int atom, int k) {
        Put_Code_Cell(kit, grid, column, row, v.Value(atom, k), Code_State(counts, v.Code(atom, k)), Cell_Format);
        v.fields.Note_Cell(grid, column, row);
    };
    const int nfree = int(v.free_atoms.size()), nblocks = int(v.blocks.size());
    kit.Form_Put_Integer(Free_Spin, nfree);
    kit.Grid_Rows(Free_Grid, nfree);
    kit.Form_Field_State(Free_Grid, nfree > 0 ? Field_State::Enabled : Field_State::Disabled);
    for (int r = 1; r <= nfree; ++r) {
        const int i = v.free_atoms[std::size_t(r - 1)];
        kit.Grid_Label_Row(Free_Grid, r, Row_Label(r));
        kit.Grid_Put_Text(Free_Grid, 1, r, v.Label(i));
        kit.Grid_Put_Text(Free_Grid, 2, r, v.Species(i));
        for (int k = 1; k <= 5; ++k) put(Free_Grid, 2 * k + 1, r, i, k);
    }
    kit.Form_Put_Integer(Block_Spin, nblocks);
    kit.Grid_Rows(Block_Grid, nblocks);
    const Field_State blocks_state = nblocks > 0 ? Field_State::Enabled : Field_State::Disabled;
    for (int id : {Block_Grid, Z_Matrix_Box}) kit.Form_Field_State(id, blocks_state);
    for (int b = 1; b <= nblocks; ++b) {
        const Rigid_Block& blk = v.blocks[std::size_t(b - 1)];
        kit.Grid_Label_Row(Block_Grid, b, Block_Row_Label(b));
        kit.Grid_Put_Text(Block_Grid, 1, b, blk.name);
        kit.Grid_Put_Integer(Block_Grid, 2, b, int(blk.atoms.size()));
        // The block's centre and angles are shown from its first atom; what the other atoms hold
        // for these parameters is not displayed.
        for (std::size_t k = 0; k < Block_Params.size(); ++k) put(Block_Grid, 3 + 2 * int(k), b, blk.atoms[0], Block_Params[k]);
    }
    kit.Form_Put_Check(Z_Matrix_Box, false);
    // Has to stand between the counts put above and the loop below, because it gives the internal
    // grid its rows. The listed atoms cannot exceed the limit, so each of them has a row.
    Recount_Blocks(v, nblocks);
    for (std::size_t j = 0; j < v.internal_atoms.size(); ++j) {
        const int row = int(j) + 1, i = v.internal_atoms[j];
        kit.Grid_Put_Text(Internal_Grid, 1, row, v.Species(i));
        for (std::size_t k = 0; k < Internal_Params.size(); ++k) put(Internal_Grid, 2 + 2 * int(k), row, i, Internal_Params[k]);
    }
}

// One atom of the new list: where it comes from (0 for a new one) and what OK sets.
struct Atom_Entry {
    // A 1-based index into the tables as they were before OK; it stays the key to the old records
    // even after the atoms have changed places.
    int source = 0;
    std::string label, species;
    // Holds just what the grids supplied. Parameters not listed here keep what the atom had, or 0
    // for a new atom.
    std::vector<std::pair<int, std::pair<float, float>>> set;  // parameter -> value, code
    std::vector<std::pair<int, std::pair<int, int>>> waves;   // wave -> Dep, Dvek
};

// Every slot of the phase's atoms from `order` (sources, 0 for blank) in
// every per-atom table, the old slots read from `saved`.
struct Atom_Placer {
    std::size_t first;
    const std::vector<int>& order;
    template <class T>
    void operator()(const char*, Korvel::Slot_Axis ax, Korvel::Compare_As, T& table, const T& saved) const {
        // Tables without an extent per atom, or too short to reach their first atom, are passed
        // over.
        if (ax.inner == 0 || table.size() <= ax.first) return;
        // A table is taken as `outer` repeats of `slots` atoms with `inner` elements each. For
        // first 0, inner 1, count 10 and 30 elements there are 3 repeats, and atom slot 4 (from 0)
        // lies at 4, 14 and 24.
        const std::size_t slots = ax.count ? ax.count : (table.size() - ax.first) / ax.inner;
        const std::size_t outer = (table.size() - ax.first) / (ax.inner * slots);
        for (std::size_t o = 0; o < outer; ++o)
            for (std::size_t k = 0; k < order.size() && first + k < slots; ++k)
                for (std::size_t i = 0; i < ax.inner; ++i) {
                    const std::size_t to = ax.first + i + ax.inner * (first + k + slots * o);
                    // Reads from the saved copy, not from `table`: when two atoms change places,
                    // the first one written would otherwise already have overwritten the source of
                    // the second. Sources count from 1, hence the - 1, and a source of 0 gives a
                    // blank element.
                    table[to] = order[k] ? saved[ax.first + i + ax.inner * (std::size_t(order[k] - 1) + slots * o)]
                                         : typename T::value_type{};
                }
    }
};

// The tables the placer visits, as they were before OK.
struct Saved_Atoms {
    // The members carry the names used in Job_State, as Visit_Atom_Tables is handed the job and
    // this copy side by side.
    Korvel::Atom_Tables atoms;
    Korvel::Formf_Tables formf;
};

// Reads the three grids; false with the message shown when a cell does not read.
bool Read_Atoms_Rigid(Rigid_View& v, std::vector<Atom_Entry>& out) {
    Kit& kit = v.e.kit;
    out.clear();
    int nfree = 0, nblocks = 0;
    if (!kit.Form_Get_Integer(Free_Spin, nfree)) nfree = 0;
    if (!kit.Form_Get_Integer(Block_Spin, nblocks)) nblocks = 0;
    kit.Form_Read_Failed();
    nfree = std::clamp(nfree, 0, v.limit), nblocks = std::clamp(nblocks, 0, v.limit);
    // Reads one value with its box and adds it to the entry, edited or not. Value and code start
    // from the source atom, which for a new row means 0.
    const auto get = [&](int grid, int column, int row, int atom, int k, Atom_Entry& a, bool& ok) {
        float value = v.Value(atom, k), code = v.Code(atom, k);
        ok = v.fields.Get_Cell(grid, column, row, v.Value(atom, k), value) && ok;
        Get_Code_Cell(kit, grid, column + 1, row, code);
        a.set.push_back({k, {value, code}});
    };
    bool ok = true;
    kit.Form_Read_Failed();
    for (int r = 1; r <= nfree; ++r) {
        Atom_Entry a;
        // The source follows from the row's position at opening: rows past the opening list are
        // new atoms.
        a.source = r <= int(v.free_atoms.size()) ? v.free_atoms[std::size_t(r - 1)] : 0;
        a.label = Read_Text(kit, Free_Grid, 1, r, v.Label(a.source), a.source > 0, 6);
        a.species = Read_Text(kit, Free_Grid, 2, r, v.Species(a.source), a.source > 0, 4);
        for (int k = 1; k <= 5; ++k) get(Free_Grid, 2 * k + 1, r, a.source, k, a, ok);
        out.push_back(std::move(a));
    }
    // Checked before the blocks are read, so the message can say that the trouble is among the
    // free atoms.
    if (kit.Form_Read_Failed() || !ok) {
        MW::Show_Error_Message(kit, v.e.boxes, LTCX_UI::With_Failed_Read(kit, "Some Cells are undefined in free atoms area"));
        return false;
    }
    const bool z_matrix = kit.Form_Get_Check(Z_Matrix_Box);
    const int rows = kit.Grid_Row_Count(Internal_Grid);
    int row = 0;
    for (int b = 1; b <= nblocks; ++b) {
        const Rigid_Block* old = b <= int(v.blocks.size()) ? &v.blocks[std::size_t(b - 1)] : nullptr;
        const int head = old ? old->atoms[0] : 0;
        int n = 0;
        // An unreadable or negative count leaves n at 0 or below, so the atom loop does not run
        // for this block; the other blocks are still read, and the error is reported at the end.
        if (!kit.Grid_Get_Integer(Block_Grid, 2, b, n) || n < 0) ok = false;
        const std::string name_text = kit.Grid_Get_Text(Block_Grid, 1, b);
        const bool same_name = old && name_text == old->name;
        // Blanks at both ends are dropped and three characters kept, which leaves room for the
        // number within the six of a label: the name "C" gives C1, C2 and so on.
        std::string key = same_name ? old->name : name_text;
        key.erase(0, std::min(key.find_first_not_of(' '), key.size()));
        key = key.substr(0, 3);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        // The block record, as the block's first atom held it when unchanged.
        std::array<float, 6> value{}, code{};
        std::array<bool, 6> changed{};
        for (std::size_t k = 0; k < Block_Params.size(); ++k) {
            const int column = 3 + 2 * int(k);
            value[k] = v.Value(head, Block_Params[k]), code[k] = v.Code(head, Block_Params[k]);
            ok = v.fields.Get_Cell(Block_Grid, column, b, v.Value(head, Block_Params[k]), value[k]) && ok;
            Get_Code_Cell(kit, Block_Grid, column + 1, b, code[k]);
            // Remembered for each parameter, because an edit of one, say X0, has to reach the
            // other atoms of the block without flattening the parameters left alone.
            changed[k] = value[k] != v.Value(head, Block_Params[k]) || code[k] != v.Code(head, Block_Params[k]);
        }
        for (int m = 1; m <= n; ++m) {
            // The counts ask for more rows than the internal grid has, as can happen while it is
            // out of step with them; refused, since there are no cells to read.
            if (++row > rows) {
                ok = false;
                break;
            }
            const std::size_t j = std::size_t(row - 1);
            Atom_Entry a;
            a.source = j < v.internal_atoms.size() ? v.internal_atoms[j] : 0;
            // The same atom at the same place of a block of the same name keeps its label.
            const bool same_place = same_name && old && m <= int(old->atoms.size()) &&
                                    old->atoms[std::size_t(m - 1)] == a.source;
            a.label = same_place ? v.Label(a.source) : (key + std::to_string(m)).substr(0, 6);
            a.species = Read_Text(kit, Internal_Grid, 1, row, v.Species(a.source), a.source > 0, 4);
            const int last = z_matrix ? 3 : 5;  // B and Occ are not shown with the Z matrix
            for (int k = 0; k < last; ++k) get(Internal_Grid, 2 + 2 * k, row, a.source, Internal_Params[std::size_t(k)], a, ok);
            // The block's centre and angles: its first atom always, the others when
            // they are edited or the atom is new to the block.
            for (std::size_t k = 0; k < Block_Params.size(); ++k)
                if (m == 1 || changed[k] || !same_place) a.set.push_back({Block_Params[k], {value[k], code[k]}});
            out.push_back(std::move(a));
        }
    }
    if (kit.Form_Read_Failed() || !ok) {
        MW::Show_Error_Message(kit, v.e.boxes, LTCX_UI::With_Failed_Read(kit, "Some Cells are undefined in ridig blocks area"));
        return false;
    }
    return true;
}

// The phase's atoms written anew: free atoms, then the blocks' atoms. Every
// per-atom record goes with its atom; a list of the same atoms as before
// keeps the file's order.
bool Store_Atoms_Rigid(Rigid_View& v, std::vector<Atom_Entry>& list) {
    Korvel::Job_State& job = *v.e.job;
    std::vector<int> sources;
    for (const Atom_Entry& a : list) sources.push_back(a.source);
    // The sorted copy shows whether the list is exactly the old atoms: with first = 10 and three
    // atoms the sources 12, 11, 13 sort to 11, 12, 13 and match. A new atom (0) or a missing one
    // breaks the match, and the list then stays as free atoms followed by blocks.
    std::vector<int> sorted = sources;
    std::sort(sorted.begin(), sorted.end());
    bool same_atoms = int(sorted.size()) == v.old_nat;
    for (std::size_t k = 0; same_atoms && k < sorted.size(); ++k) same_atoms = sorted[k] == v.first + int(k) + 1;
    if (same_atoms)
        std::sort(list.begin(), list.end(), [](const Atom_Entry& a, const Atom_Entry& b) { return a.source < b.source; });
    auto saved = std::make_unique<Saved_Atoms>();
    // Copied before the count changes: the sources number the old slots, and the resize may
    // already move or clear them.
    saved->atoms = job.atoms, saved->formf = job.formf;
    if (!Set_Atom_Count(v.e, v.phase, int(list.size()))) return false;
    std::vector<int> order;
    for (const Atom_Entry& a : list) order.push_back(a.source);
    // First the whole records are moved with their atoms, then the loop below writes the labels
    // and edited parameters over them. The other way round the move would undo the edits.
    Korvel::Visit_Atom_Tables(Atom_Placer{std::size_t(v.first), order}, job, *saved);
    Korvel::Atom_Tables& A = job.atoms;
    for (std::size_t r = 0; r < list.size(); ++r) {
        const Atom_Entry& a = list[r];
        const int i = v.first + int(r) + 1;
        A.Label[std::size_t(i - 1)] = a.label;
        A.Species[std::size_t(i - 1)] = a.species;
        for (const auto& [k, vc] : a.set) {
            A.value[Korvel::Atom_Tables::Index(i, k)] = vc.first;
            A.code[Korvel::Atom_Tables::Index(i, k)] = vc.second;
        }
    }
    return true;
}

}  // namespace

Form_Template Atoms_Rigid_Form(int phase) {
    Form_Template t;
    t.id = Rigid_Dialog;
    t.caption = Atoms_Caption("Atoms Information: ", phase);
    t.width = 560;
    t.height = 470;
    Form_Control free = Form_Item(Free_Grid, K::Grid, "Free Atoms", 6, 30, 548, 110);
    free.columns = {Column("Label", Grid_Column_Kind::Text, 40), Column("Ntyp", Grid_Column_Kind::Text, 34)};
    Add_Code_Columns(free, {"X", "Y", "Z", "B", "Occ"});
    Form_Control blocks = Form_Item(Block_Grid, K::Grid, "", 6, 166, 548, 110);
    blocks.columns = {Column("Name", Grid_Column_Kind::Text, 40), Column("N. Atoms", Grid_Column_Kind::Integer, 34)};
    Add_Code_Columns(blocks, {"X", "Y", "Z", "Theta", "Phi", "Chi"});
    Form_Control internal = Form_Item(Internal_Grid, K::Grid, "Internal Coordinates", 6, 300, 548, 140);
    // A single text column stands first here, so the values fall in the even columns 2 to 10 and
    // the boxes in the odd ones after them, opposite to the other grids.
    internal.columns = {Column("Type", Grid_Column_Kind::Text, 34)};
    Add_Code_Columns(internal, {"R", "Theta", "Phi", "B", "Occ"});
    internal.columns.push_back(Column("N", Grid_Column_Kind::Integer, 24));
    t.controls = {Form_Item(1410, K::Label, "Number of free Atoms:", 6, 10, 80, 10),
                  Form_Item(Free_Spin, K::Integer_Spin, "", 90, 8, 40, 14),
                  Form_Item(1269, K::Push_Button, "Refine Positions", 140, 8, 70, 16),
                  Form_Item(1509, K::Push_Button, "Refine B_iso", 214, 8, 60, 16),
                  free,
                  Form_Item(1412, K::Label, "Number of rigid blocks:", 6, 148, 80, 10),
                  Form_Item(Block_Spin, K::Integer_Spin, "", 90, 146, 40, 14),
                  blocks,
                  Form_Item(Z_Matrix_Box, K::Check_Box, "Z Matrix Representation", 6, 282, 120, 12),
                  internal,
                  Form_Item(1343, K::Push_Button, "Fix All", 6, 448, 56, 16)};
    Add_Ok_Cancel(t, 448);
    return t;
}

// Dialog 167: free atoms, rigid blocks and the blocks' atoms, the blocks told by the labels.
void Edit_Atoms_Rigid(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return;
    Kit& kit = e.kit;
    Rigid_View v(e, phase);
    v.first = First_Atom(*e.job, phase);
    v.old_nat = std::clamp(e.job->phase.phase[std::size_t(phase - 1)].Nat, 0, Korvel::NATS - v.first);
    v.limit = std::max(Max_Atoms, v.old_nat);
    // The grouping needs just the labels and the offsets set above; it must be complete before the
    // fill, which takes its row counts from it.
    Group_Atoms(v);
    if (!kit.Form_Load(Atoms_Rigid_Form(phase))) return;
    for (int spin : {Free_Spin, Block_Spin}) {
        kit.Form_Field_Colour(spin, Count_Spin_Colour);
        kit.Form_Integer_Range(spin, 0, v.limit);
    }
    Fill_Atoms_Rigid(v);
    const auto block_count = [&] {
        int n = 0;
        if (!kit.Form_Get_Integer(Block_Spin, n)) n = 0;
        kit.Form_Read_Failed();
        return std::clamp(n, 0, v.limit);
    };
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        const int column = LTCX_UI::Cell_Column(m.value1);
        // Column 4 is the first box. The label and species columns, and X as typed, need no
        // treatment here.
        if (m.control == Free_Grid && column >= 4) {
            Grid_Code_Click(e, m, 2, Cell_Format);
        } else if (m.control == Block_Grid) {
            if (column >= 4) Grid_Code_Click(e, m, 2, Cell_Format);
            else if (column == 2) Recount_Blocks(v, block_count());
        } else if (m.control == Internal_Grid && column >= 3 && column % 2 == 1 && m.value1 == m.value2) {
            // The boxes of this grid follow their values (odd columns).
            const int row = LTCX_UI::Cell_Row(m.value1);
            kit.Form_Read_Failed();
            double value = 0;
            if (kit.Grid_Get_Real(Internal_Grid, column - 1, row, value) && !kit.Form_Read_Failed())
                Put_Code_Cell(kit, Internal_Grid, column - 1, row, value,
                              kit.Grid_Get_Check(Internal_Grid, column, row) ? "refin" : "fixed", Cell_Format);
            kit.Form_Read_Failed();
        } else if (m.control == 0 && m.value1 == Free_Spin) {
            int n = 0;
            if (!kit.Form_Get_Integer(Free_Spin, n)) n = 0;
            kit.Form_Read_Failed();
            n = std::clamp(n, 0, v.limit);
            // Rows are added or dropped at the end and labelled; cells already typed stay. On OK,
            // rows past the opening list have no source atom.
            kit.Grid_Rows(Free_Grid, n);
            kit.Form_Field_State(Free_Grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
            for (int r = 1; r <= n; ++r) kit.Grid_Label_Row(Free_Grid, r, "Atom #" + std::to_string(r));
        } else if (m.control == 0 && m.value1 == Block_Spin) {
            const int n = block_count();
            kit.Grid_Rows(Block_Grid, n);
            kit.Form_Field_State(Block_Grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
            for (int b = 1; b <= n; ++b) kit.Grid_Label_Row(Block_Grid, b, Block_Row_Label(b));
            if (n == 0) kit.Form_Field_State(Internal_Grid, Field_State::Disabled);
            else Recount_Blocks(v, n);
        } else if (m.control == 0 && m.value1 == Z_Matrix_Box) {
            Recount_Blocks(v, block_count());
        }
    };
    const auto internal_rows = [&] { return kit.Grid_Row_Count(Internal_Grid); };
    h.set_all = [&](bool refine) {
        if (refine) return;
        // The rows are counted from the grids and not from the view, since the spins may have
        // changed them after opening.
        Refine_Columns(kit, Free_Grid, 1, kit.Grid_Row_Count(Free_Grid), {3, 5, 7, 9, 11}, "fixed");
        Refine_Columns(kit, Block_Grid, 1, kit.Grid_Row_Count(Block_Grid), {3, 5, 7, 9, 11, 13}, "fixed");
        // With the Z matrix the B and Occ columns are left as they are, in line with OK, which
        // does not read them then.
        if (kit.Form_Get_Check(Z_Matrix_Box)) Refine_Columns(kit, Internal_Grid, 1, internal_rows(), {2, 4, 6}, "fixed");
        else Refine_Columns(kit, Internal_Grid, 1, internal_rows(), {2, 4, 6, 8, 10}, "fixed");
    };
    h.button = [&](int id) {
        if (id == 1269) {
            Refine_Columns(kit, Free_Grid, 1, kit.Grid_Row_Count(Free_Grid), {3, 5, 7});
            // Includes the three angles in columns 9, 11 and 13 beside the centre, as both
            // together place a block.
            Refine_Columns(kit, Block_Grid, 1, kit.Grid_Row_Count(Block_Grid), {3, 5, 7, 9, 11, 13});
            Refine_Columns(kit, Internal_Grid, 1, internal_rows(), {2, 4, 6});
        } else if (id == 1509) {
            Refine_Columns(kit, Free_Grid, 1, kit.Grid_Row_Count(Free_Grid), {9});
            if (kit.Form_Get_Check(Z_Matrix_Box)) Refine_Columns(kit, Internal_Grid, 1, internal_rows(), {2, 4, 6});
            else Refine_Columns(kit, Internal_Grid, 1, internal_rows(), {8});
        }
    };
    h.ok = [&] {
        std::vector<Atom_Entry> list;
        if (!Read_Atoms_Rigid(v, list)) {
            kit.Form_Select(Rigid_Dialog);
            return false;
        }
        // The list was read in full before this, and the copy inside is made before the count
        // changes, so a refused count leaves the job as it was.
        if (!Store_Atoms_Rigid(v, list)) return false;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Rigid_Dialog, "dialog_refphaatm3.htm", h);
}

namespace {

// Dialogs 185 and 189: the kind of each atom (column 15) tells which rows
// it has in the moments, betas (or form-factor) and, in 189, waves grids.
constexpr int Nuc_Mag_Dialog = 185, Modulated_Dialog = 189;
const std::array<const char*, 6> Mag_Kind_Texts{"Isotropic",   "Magnetic",    "Anisotropic",
                                                "Mag + Aniso", "Form Factor", "Biso -> BAniso"};
// Here a value is its position less one. 1 and 3 ask for a row of moments, 2 and 3 for a row of
// betas, and 4 for a row of F1 to F14 where the layout has form factors; Kind_Rows puts this into
// practice.
const std::array<int, 6> Mag_Kind_Values{0, 1, 2, 3, 4, 5};
// A wave w of a modulated atom: parameters Wave_Param(w) to Wave_Param(w) + 6.
int Wave_Param(int w) { return 19 + 7 * (w - 1); }

struct Kind_Layout {
    int form = 0;
    std::string help;
    // 0 stands for a grid the dialog does not have. wave_grid has a second role: when set, column
    // 16 of the main grid is the number of waves (Nki), otherwise it is Spc.
    int main_grid = 0, moment_grid = 0, beta_grid = 0, wave_grid = 0;
    bool form_factors = false;  // 185: kind "Form Factor" has F1..F14 in the betas grid
};

// A row of a secondary grid: the main-grid row it belongs to, its first
// parameter, its count, and (waves) the wave number.
struct Secondary_Row {
    int row, param, count, wave;
    // Lets the lists wanted for the present kinds be compared as a whole with those laid out, both
    // on a change and on OK.
    bool operator==(const Secondary_Row&) const = default;
};

struct Kind_View {
    Editor& e;
    // Held by reference, so the layout made by the caller has to outlive the view.
    const Kind_Layout& L;
    int phase = 0, first = 0, old_nat = 0, rows = 0, limit = Max_Atoms;
    Shown_Fields fields;
    std::vector<std::string> shown_kind;
    std::vector<Secondary_Row> moments, betas, waves;
    Kind_View(Editor& ed, const Kind_Layout& l, int p) : e(ed), L(l), phase(p), fields(ed.kit) {}
    Korvel::Atom_Tables& A() { return e.job->atoms; }
    int Atom(int r) const { return r >= 1 && r <= old_nat ? first + r : 0; }
    float Value(int r, int k) { return Atom(r) ? A().value[Korvel::Atom_Tables::Index(Atom(r), k)] : 0.0f; }
    float Code(int r, int k) { return Atom(r) ? A().code[Korvel::Atom_Tables::Index(Atom(r), k)] : 0.0f; }
    int Model_Nt(int r) { return Atom(r) ? A().N_t[std::size_t(Atom(r) - 1)] : 0; }
    int Model_Extra(int r) {
        if (!Atom(r)) return 0;
        return L.wave_grid ? A().Nki[std::size_t(Atom(r) - 1)] : A().Spc[std::size_t(Atom(r) - 1)];
    }
    int Row_Nt(int r) {
        const std::string t = e.kit.Grid_Get_Text(L.main_grid, 15, r);
        // As in Atoms_View, the untouched text is tested before the options, so an N_t that shows
        // as empty is kept.
        if (r <= int(shown_kind.size()) && t == shown_kind[std::size_t(r - 1)]) return Model_Nt(r);
        for (std::size_t o = 0; o < Mag_Kind_Texts.size(); ++o)
            if (t == Mag_Kind_Texts[o]) return Mag_Kind_Values[o];
        return 0;
    }
    // The waves of row r: -1 when column 16 does not read or holds more than fit.
    int Row_Waves(int r) {
        // Clears the form's failures before reading, including any noted for other cells. A caller
        // that reads many cells must therefore carry each result along itself.
        int n = 0;
        e.kit.Form_Read_Failed();
        if (!e.kit.Grid_Get_Integer(L.main_grid, 16, r, n) || e.kit.Form_Read_Failed()) return -1;
        return n >= 0 && n <= Korvel::MAX_NKI ? n : -1;
    }
};

void Kind_Rows(Kind_View& v, std::vector<Secondary_Row>& moments, std::vector<Secondary_Row>& betas,
               std::vector<Secondary_Row>& waves) {
    moments.clear(), betas.clear(), waves.clear();
    // Row 4 of kind "Mag + Aniso" gives moments {4, 6, 7, 0} and betas {4, 13, 6, 0}. The lists
    // are written to the arguments and not to the view, so a caller can work out what is wanted
    // and compare before laying anything out.
    for (int r = 1; r <= v.rows; ++r) {
        const int nt = v.Row_Nt(r);
        if (nt == 1 || nt == 3) moments.push_back({r, 6, 7, 0});
        if (nt == 2 || nt == 3) betas.push_back({r, 13, 6, 0});
        else if (nt == 4 && v.L.form_factors) betas.push_back({r, 19, 14, 0});
        // Wave 1 is parameters 19 to 25, wave 2 is 26 to 32, each in a grid row of its own. An
        // unreadable number of waves comes as -1 and gives no rows.
        if (v.L.wave_grid)
            for (int w = 1; w <= std::max(v.Row_Waves(r), 0); ++w) waves.push_back({r, Wave_Param(w), 7, w});
    }
}

// The secondary grids laid out for the kinds shown and filled from the
// model (typed values of a row that moves are not carried).
void Fill_Secondary(Kind_View& v) {
    Kit& kit = v.e.kit;
    const Code_Counts counts = Count_Codes(*v.e.job);
    // The view's own lists are renewed here, so from now on they describe the grids about to be
    // laid out.
    Kind_Rows(v, v.moments, v.betas, v.waves);
    const auto fill = [&](int grid, const std::vector<Secondary_Row>& list, int width) {
        if (!grid) return;
        const int n = int(list.size());
        kit.Grid_Rows(grid, n);
        kit.Form_Field_State(grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
        for (int k = 1; k <= n; ++k) {
            const Secondary_Row& s = list[std::size_t(k - 1)];
            kit.Grid_Label_Row(grid, k, "Atom #" + std::to_string(s.row));
            for (int m = 1; m <= width; ++m) {
                // Columns beyond the row's count are blanked and locked. In the betas grid of
                // dialog 185 that is columns 13 to 28 of an anisotropic atom, while a form-factor
                // atom uses them all.
                const bool used = m <= s.count;
                if (used && v.Atom(s.row)) {
                    Put_Code_Cell(kit, grid, 2 * m - 1, k, v.Value(s.row, s.param + m - 1),
                                  Code_State(counts, v.Code(s.row, s.param + m - 1)), Cell_Format);
                    v.fields.Note_Cell(grid, 2 * m - 1, k);
                } else {
                    kit.Grid_Put_Text(grid, 2 * m - 1, k, "");
                    kit.Grid_Put_Check(grid, 2 * m, k, false);
                }
                const Field_State st = used ? Field_State::Enabled : Field_State::Read_Only;
                kit.Grid_Cell_State(grid, 2 * m - 1, k, st);
                kit.Grid_Cell_State(grid, 2 * m, k, st);
            }
            if (s.wave) {
                const int i = v.Atom(s.row);
                // The index is worked out even for a row without an atom, so 0 is raised to 1 to
                // keep it valid; the two lines below do not use it in that case.
                const std::size_t c = Korvel::Atom_Tables::Component_Index(std::max(i, 1), s.wave);
                kit.Grid_Put_Integer(grid, 15, k, i ? v.A().Dep[c] : 0);
                kit.Grid_Put_Integer(grid, 16, k, i ? v.A().Dvek[c] : 0);
            }
        }
    };
    fill(v.L.moment_grid, v.moments, 7);
    // The betas grid of dialog 189 has seven pairs for six betas; the seventh has no title and
    // stays locked, as no row there has a count above six.
    fill(v.L.beta_grid, v.betas, v.L.form_factors ? 14 : 7);
    fill(v.L.wave_grid, v.waves, 7);
}

void Fill_Kind_Rows(Kind_View& v, int from, int n) {
    Kit& kit = v.e.kit;
    const Code_Counts counts = Count_Codes(*v.e.job);
    auto& A = v.A();
    kit.Grid_Rows(v.L.main_grid, n);
    kit.Form_Field_State(v.L.main_grid, n > 0 ? Field_State::Enabled : Field_State::Disabled);
    // Grows but does not shrink, so the entries of rows cut off by a smaller count remain until
    // those rows are filled again.
    v.shown_kind.resize(std::size_t(std::max(n, int(v.shown_kind.size()))));
    for (int r = 1; r <= n; ++r) kit.Grid_Label_Row(v.L.main_grid, r, Row_Label(r));
    for (int r = from; r <= n; ++r) {
        const int i = v.Atom(r);
        kit.Grid_Put_Text(v.L.main_grid, 1, r, i ? A.Label[std::size_t(i - 1)] : "");
        kit.Grid_Put_Text(v.L.main_grid, 2, r, i ? A.Species[std::size_t(i - 1)] : "");
        kit.Grid_Put_Integer(v.L.main_grid, 3, r, i ? A.Mag[std::size_t(i - 1)] : 0);
        kit.Grid_Put_Integer(v.L.main_grid, 4, r, i ? A.Vek[std::size_t(i - 1)] : 0);
        for (int k = 1; k <= 5; ++k) {
            if (i) {
                Put_Code_Cell(kit, v.L.main_grid, 2 * k + 3, r, v.Value(r, k), Code_State(counts, v.Code(r, k)), Cell_Format);
                v.fields.Note_Cell(v.L.main_grid, 2 * k + 3, r);
            } else {
                kit.Grid_Put_Text(v.L.main_grid, 2 * k + 3, r, ""), kit.Grid_Put_Check(v.L.main_grid, 2 * k + 4, r, false);
            }
        }
        // A new row opens as "Isotropic", the first option.
        const int option = i ? Option_Of(Mag_Kind_Values, v.Model_Nt(r)) : 1;
        // N_t 5 (and others) open without an option, as the model holds them.
        kit.Grid_Put_Text(v.L.main_grid, 15, r, option > 0 && option <= 5 ? Mag_Kind_Texts[std::size_t(option - 1)] : "");
        if (r <= v.old_nat) v.shown_kind[std::size_t(r - 1)] = kit.Grid_Get_Text(v.L.main_grid, 15, r);
        else v.shown_kind[std::size_t(r - 1)] = "\x01";  // a new row: its kind is what it shows
        kit.Grid_Put_Integer(v.L.main_grid, 16, r, v.Model_Extra(r));
    }
    // Set before the secondary grids are built, as Kind_Rows goes up to v.rows.
    v.rows = n;
    Fill_Secondary(v);
}

bool Read_Secondary(Kind_View& v, int grid, const std::vector<Secondary_Row>& list, std::vector<Atom_Entry>& out) {
    Kit& kit = v.e.kit;
    bool ok = true;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const Secondary_Row& s = list[k];
        const int row = int(k) + 1;
        // `list` must come from the same rows as `out`: s.row picks the atom entry, while k picks
        // the grid row, and the two differ as soon as one atom has no row here or has several.
        Atom_Entry& a = out[std::size_t(s.row - 1)];
        for (int m = 0; m < s.count; ++m) {
            const int p = s.param + m;
            float value = v.Value(s.row, p), code = v.Code(s.row, p);
            ok = v.fields.Get_Cell(grid, 2 * m + 1, row, v.Value(s.row, p), value) && ok;
            Get_Code_Cell(kit, grid, 2 * m + 2, row, code);
            a.set.push_back({p, {value, code}});
        }
        if (s.wave) {
            int dep = 0, dvek = 0;
            // Seven pairs fill columns 1 to 14, so Dep and Dvek stand in 15 and 16. Both have to
            // lie between 0 and 100.
            ok = kit.Grid_Get_Integer(grid, 15, row, dep) && kit.Grid_Get_Integer(grid, 16, row, dvek) && ok;
            ok = ok && dep >= 0 && dep <= 100 && dvek >= 0 && dvek <= 100;
            a.waves.push_back({s.wave, {dep, dvek}});
        }
    }
    return ok;
}

void Run_Kind_Atoms_Dialog(Editor& e, int phase, const Form_Template& form, const Kind_Layout& L) {
    Kit& kit = e.kit;
    Kind_View v(e, L, phase);
    v.first = First_Atom(*e.job, phase);
    v.old_nat = std::clamp(e.job->phase.phase[std::size_t(phase - 1)].Nat, 0, Korvel::NATS - v.first);
    v.limit = std::max(Max_Atoms, v.old_nat);
    if (!kit.Form_Load(form)) return;
    kit.Form_Field_Colour(Count_Spin, Count_Spin_Colour);
    kit.Form_Integer_Range(Count_Spin, 0, v.limit);
    kit.Form_Put_Integer(Count_Spin, v.old_nat);
    Fill_Kind_Rows(v, 1, v.old_nat);
    // Called when a kind or the number in column 16 changes. The grids are filled again only if
    // the rows wanted differ, so an edit that changes nothing in the layout keeps what was typed
    // in them.
    const auto relayout = [&] {
        std::vector<Secondary_Row> m, b, w;
        Kind_Rows(v, m, b, w);
        if (m != v.moments || b != v.betas || w != v.waves) Fill_Secondary(v);
    };
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        const int column = LTCX_UI::Cell_Column(m.value1);
        if (m.control == L.main_grid) {
            // Columns 5 to 14 are values and boxes; 15 and 16 are the kind and the number of waves
            // or species, which decide the layout of the other grids.
            if (column < 15) Grid_Code_Click(e, m, 2, Cell_Format);
            else relayout();
        } else if (m.control != 0 && (m.control == L.moment_grid || m.control == L.beta_grid || m.control == L.wave_grid)) {
            if (column < 15) Grid_Code_Click(e, m, 2, Cell_Format);
        } else if (m.control == 0 && m.value1 == Count_Spin) {
            if (const int n = Spin_Count(kit, v.limit); n != v.rows) Fill_Kind_Rows(v, v.rows + 1, n);
        }
    };
    const auto rows_of = [&](int grid, const std::vector<Secondary_Row>& list, const char* state) {
        if (!grid || kit.Form_Get_Field_State(grid) != Field_State::Enabled) return;
        // Goes row by row because the rows differ in their number of used columns; the blank,
        // locked ones are not offered a state.
        for (std::size_t k = 0; k < list.size(); ++k) {
            std::vector<int> columns;
            for (int c = 1; c <= list[k].count; ++c) columns.push_back(2 * c - 1);
            Refine_Columns(kit, grid, int(k) + 1, int(k) + 1, columns, state);
        }
    };
    h.set_all = [&](bool refine) {
        if (refine) return;
        Refine_Columns(kit, L.main_grid, 1, v.rows, {5, 7, 9, 11, 13}, "fixed");
        rows_of(L.moment_grid, v.moments, "fixed");
        rows_of(L.beta_grid, v.betas, "fixed");
        rows_of(L.wave_grid, v.waves, "fixed");
    };
    h.button = [&](int id) {
        if (id == 1269) Refine_Columns(kit, L.main_grid, 1, v.rows, {5, 7, 9});
        else if (id == 1509) Refine_Columns(kit, L.main_grid, 1, v.rows, {11});
        else if (id == 1510) rows_of(L.beta_grid, v.betas, "refin");
    };
    h.ok = [&] {
        const int n = Spin_Count(kit, v.limit);
        auto& A = e.job->atoms;
        std::vector<Atom_Entry> rows(static_cast<std::size_t>(n));
        std::vector<int> mag(rows.size()), vek(rows.size()), nt(rows.size()), extra(rows.size());
        kit.Form_Read_Failed();
        // The secondary lists were made for v.rows atoms, so a count that has not yet been carried
        // into the grids is refused.
        bool ok = n == v.rows;
        for (int r = 1; r <= n && ok; ++r) {
            const std::size_t at = std::size_t(r - 1);
            const int i = v.Atom(r);
            Atom_Entry& a = rows[at];
            a.label = Read_Text(kit, L.main_grid, 1, r, i ? A.Label[std::size_t(i - 1)] : "", i > 0, 6);
            a.species = Read_Text(kit, L.main_grid, 2, r, i ? A.Species[std::size_t(i - 1)] : "", i > 0, 4);
            ok = kit.Grid_Get_Integer(L.main_grid, 3, r, mag[at]) && ok;
            ok = kit.Grid_Get_Integer(L.main_grid, 4, r, vek[at]) && ok;
            for (int k = 1; k <= 5; ++k) {
                float value = v.Value(r, k), code = v.Code(r, k);
                ok = v.fields.Get_Cell(L.main_grid, 2 * k + 3, r, v.Value(r, k), value) && ok;
                Get_Code_Cell(kit, L.main_grid, 2 * k + 4, r, code);
                a.set.push_back({k, {value, code}});
            }
            nt[at] = v.Row_Nt(r);
            if (L.wave_grid) {
                extra[at] = v.Row_Waves(r);
                // More waves than an atom's parameters hold, or waves over form factors: refused.
                ok = extra[at] >= 0 && !(extra[at] > 0 && (nt[at] == 4 || nt[at] == 5)) && ok;
            } else {
                ok = kit.Grid_Get_Integer(L.main_grid, 16, r, extra[at]) && ok;
            }
        }
        std::vector<Secondary_Row> m, b, w;
        if (ok) Kind_Rows(v, m, b, w);
        // The secondary grids must show the rows these kinds ask for.
        ok = ok && m == v.moments && b == v.betas && w == v.waves;
        ok = ok && Read_Secondary(v, L.moment_grid, m, rows) && Read_Secondary(v, L.beta_grid, b, rows);
        ok = ok && (!L.wave_grid || Read_Secondary(v, L.wave_grid, w, rows));
        // `ok` is needed beside the form's own record, since Row_Waves clears that record while
        // the rows are being read.
        if (kit.Form_Read_Failed() || !ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some Cells are undefined"));
            kit.Form_Select(L.form);
            return false;
        }
        if (!Set_Atom_Count(e, phase, n)) return false;
        for (int r = 1; r <= n; ++r) {
            const std::size_t at = std::size_t(r - 1);
            const int i = v.first + r;
            const Atom_Entry& a = rows[at];
            A.Label[std::size_t(i - 1)] = a.label;
            A.Species[std::size_t(i - 1)] = a.species;
            A.Mag[std::size_t(i - 1)] = mag[at], A.Vek[std::size_t(i - 1)] = vek[at];
            A.N_t[std::size_t(i - 1)] = nt[at];
            (L.wave_grid ? A.Nki : A.Spc)[std::size_t(i - 1)] = extra[at];
            // Just the parameters of the atom's present kind are in `set`; those of a kind it had
            // before stay in the tables.
            for (const auto& [k, vc] : a.set) {
                A.value[Korvel::Atom_Tables::Index(i, k)] = vc.first;
                A.code[Korvel::Atom_Tables::Index(i, k)] = vc.second;
            }
            for (const auto& [wave, dd] : a.waves) {
                A.Dep[Korvel::Atom_Tables::Component_Index(i, wave)] = dd.first;
                A.Dvek[Korvel::Atom_Tables::Component_Index(i, wave)] = dd.second;
            }
        }
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, L.form, L.help, h);
}

Form_Control Kind_Main_Grid(int id, const char* last) {
    // The grid with magnetic columns has 14 columns, so the kind becomes column 15 and the last
    // integer 16, the numbers Row_Nt and Row_Waves use.
    Form_Control g = Atom_Grid(id, "List of Atoms", 30, 130, true);
    Grid_Column kind = Column("Therm. Fact.", Grid_Column_Kind::Combo, 70);
    kind.items.assign(Mag_Kind_Texts.begin(), Mag_Kind_Texts.end());
    g.columns.push_back(kind);
    g.columns.push_back(Column(last, Grid_Column_Kind::Integer, 36));
    return g;
}

std::vector<std::string> Moment_Titles(int jbt, int isy) {
    // Each list has seven titles to match the seven parameters of a moments row; a shorter one
    // would leave Fill_Secondary writing to columns that do not exist.
    if (jbt > 0) return {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]", "MPhase"};
    if (isy == -2 && jbt == -10) return {"C1", "C2", "C3", "C4", "C5", "C6", "MPhase"};
    return {"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]", "MPhase"};
}

// The control numbers of an atoms form's grids: the atoms, their moments,
// their betas and (0 for none) the modulation waves.
struct Kind_Grids {
    int main_grid = 0, moment_grid = 0, beta_grid = 0, wave_grid = 0;
};

Form_Template Kind_Atoms_Form(int id, int phase, const char* last, const Kind_Grids& grids,
                              const std::vector<std::string>& moment_titles,
                              const std::vector<std::string>& beta_titles) {
    // The binding goes by the order of the members in Kind_Grids, so reordering them there would
    // silently swap grids here.
    const auto [main_grid, moment_grid, beta_grid, wave_grid] = grids;
    Form_Template t;
    t.id = id;
    t.caption = Atoms_Caption("Atoms Information: ", phase);
    t.width = 560;
    t.height = wave_grid ? 560 : 450;
    Form_Control moments = Form_Item(moment_grid, K::Grid, "Magnetic Parameters", 6, 166, 548, 110);
    Add_Code_Columns(moments, moment_titles);
    Form_Control betas = Form_Item(beta_grid, K::Grid, "", 6, 282, 548, 110);
    Add_Code_Columns(betas, beta_titles);
    t.controls = {Form_Item(1359, K::Label, "Number of Atoms:", 6, 10, 70, 10),
                  Form_Item(Count_Spin, K::Integer_Spin, "", 80, 8, 40, 14),
                  Form_Item(1269, K::Push_Button, "Refine Positions", 140, 8, 70, 16),
                  Form_Item(1509, K::Push_Button, "Refine B_iso", 214, 8, 60, 16),
                  Form_Item(1510, K::Push_Button, "Refine B_aniso", 278, 8, 64, 16),
                  Kind_Main_Grid(main_grid, last),
                  moments,
                  betas};
    if (wave_grid) {
        Form_Control waves = Form_Item(wave_grid, K::Grid, "", 6, 398, 548, 110);
        // Seven pairs, then the two plain integers, which gives Dep column 15 and Dvek column 16
        // as the fill and the reading expect.
        Add_Code_Columns(waves, {"Dx", "Dy", "Dz", "Dxi", "Dyi", "Dzi", "DPhas"});
        waves.columns.push_back(Column("Dep", Grid_Column_Kind::Integer, 30));
        waves.columns.push_back(Column("Dvek", Grid_Column_Kind::Integer, 30));
        t.controls.push_back(waves);
    }
    const int y = t.height - 22;
    t.controls.push_back(Form_Item(1343, K::Push_Button, "Fix All", 6, y, 56, 16));
    Add_Ok_Cancel(t, y);
    return t;
}

}  // namespace

Form_Template Atoms_Nuc_Mag_Form(int phase, int jbt, int isy) {
    // The grid numbers are repeated in the layout of Edit_Atoms_Nuc_Mag and must agree with it.
    // The last 0 means no waves, so the form is also the lower one.
    return Kind_Atoms_Form(Nuc_Mag_Dialog, phase, "Species", {1362, 1363, 1364, 0}, Moment_Titles(jbt, isy),
                           {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6", "F7", "F8", "F9", "F10",
                            "F11", "F12", "F13", "F14"});
}

Form_Template Atoms_Modulated_Form(int phase, int jbt) {
    // Isy is passed as 0, so the titles C1 to C6 cannot come up here. The blank seventh title
    // matches the width of 7 used for this betas grid.
    return Kind_Atoms_Form(Modulated_Dialog, phase, "Ndvk", {1365, 1366, 1367, 1368}, Moment_Titles(jbt, 0),
                           {"B11", "B22", "B33", "B12", "B13", "B23", " "});
}

// Dialog 185: nuclear and magnetic structure together (|Jbt| 10).
void Edit_Atoms_Nuc_Mag(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return;
    const Korvel::Stfac_Codes& codes = e.job->stfac.phase[std::size_t(phase - 1)];
    Kind_Layout L;
    L.form = Nuc_Mag_Dialog, L.help = "dialog_refphaatm5.htm";
    L.main_grid = 1362, L.moment_grid = 1363, L.beta_grid = 1364, L.form_factors = true;
    Run_Kind_Atoms_Dialog(e, phase, Atoms_Nuc_Mag_Form(phase, codes.Jbt, codes.Isy), L);
}

// Dialog 189: modulated magnetic structures with their displacement waves (|Jbt| 15).
void Edit_Atoms_Modulated(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return;
    Kind_Layout L;
    L.form = Modulated_Dialog, L.help = "dialog_refphaatm6.htm";
    L.main_grid = 1365, L.moment_grid = 1366, L.beta_grid = 1367, L.wave_grid = 1368;
    Run_Kind_Atoms_Dialog(e, phase, Atoms_Modulated_Form(phase, e.job->stfac.phase[std::size_t(phase - 1)].Jbt), L);
}

namespace {

constexpr int Modes_Dialog = 115, Modes_Atoms_Grid = 1028, Modes_Aniso_Grid = 1064;
constexpr int Vector_Grid = 1065, Amplitude_Grid = 1066, Vector_Spin = 1062, Amplitude_Spin = 1061;
constexpr int Mode_Rows = 500;
const char* const Mode_Format = "(f11.6)";

// Returns a reference, so the same call reads and stores. The dialog keeps amplitude m in
// parameter 97 + m of the phase: the first is 98.
float& Phase_Value(Korvel::Job_State& job, int p, int k) { return job.phase_params.value[Korvel::Phase_Params::Index(p, k, 1)]; }
float& Phase_Code(Korvel::Job_State& job, int p, int k) { return job.phase_params.code[Korvel::Phase_Params::Index(p, k, 1)]; }

int Spin_Value(Kit& kit, int id, int hi) {
    int n = 0;
    if (!kit.Form_Get_Integer(id, n)) n = 0;
    kit.Form_Read_Failed();
    return std::clamp(n, 0, hi);
}

// A real cell read as shown keeps the model's value.
bool Mode_Real(Kit& kit, int grid, int column, int row, const std::string& shown, float model, float& out) {
    // Six decimals are shown: a model value of 0.1234567 appears as 0.123457, and reading that
    // back would round it. An empty `shown` marks a new row and is not taken as unchanged, so a
    // blank cell there still has to pass as a number.
    if (kit.Grid_Get_Text(grid, column, row) == shown && !shown.empty()) {
        out = model;
        return true;
    }
    double x = 0;
    kit.Form_Read_Failed();
    // Infinities and NaN are refused too, although the grid may read them as numbers.
    if (!kit.Grid_Get_Real(grid, column, row, x) || kit.Form_Read_Failed() || !std::isfinite(x)) return false;
    out = float(x);
    return true;
}

}  // namespace

Form_Template Atoms_Modes_Form(int phase) {
    Form_Template t = Atoms_Nuclear_Form(phase);
    t.id = Modes_Dialog;
    t.caption = Atoms_Caption("Atoms Information (Symmetry Modes): ", phase);
    t.height = 640;
    std::vector<Form_Control> kept;
    for (Form_Control c : t.controls) {
        // The special grid is not used here. The other three are buttons that this taller form
        // places anew, so the old ones have to go or the form would have two of each number.
        if (c.id == Special_Grid || c.id == 1 || c.id == 2 || c.id == 1343) continue;
        // The grids get numbers of their own; the view in Edit_Atoms_Modes is given the same two,
        // and the shared fill and read code works through the view.
        if (c.id == Atoms_Grid) c.id = Modes_Atoms_Grid;
        if (c.id == Aniso_Grid) c.id = Modes_Aniso_Grid;
        kept.push_back(c);
    }
    Form_Control vectors = Form_Item(Vector_Grid, K::Grid, "", 6, 330, 628, 120);
    vectors.columns = {Column("Mode Number", Grid_Column_Kind::Integer, 40), Column("Atom Label", Grid_Column_Kind::Text, 40),
                       Column("Irrep Label", Grid_Column_Kind::Text, 60)};
    for (const char* title : {"Vx", "Vy", "Vz", "Coefficient"}) {
        Grid_Column c = Column(title, Grid_Column_Kind::Real, 50);
        c.format = Mode_Format;
        vectors.columns.push_back(c);
    }
    Form_Control modes = Form_Item(Amplitude_Grid, K::Grid, "", 6, 480, 628, 120);
    Grid_Column amplitude = Column("Amplitude", Grid_Column_Kind::Real, 50);
    amplitude.format = Mode_Format;
    // The order gives the label column 1, the amplitude 2, its box 3 and the output switch 4.
    modes.columns = {Column("Label Amplitude", Grid_Column_Kind::Text, 70), amplitude,
                     Column("", Grid_Column_Kind::Check_Box, 12), Column("KVW Output", Grid_Column_Kind::Integer, 40)};
    kept.push_back(Form_Item(1343, K::Push_Button, "Fix All", 346, 8, 56, 16));
    kept.push_back(Form_Item(1067, K::Label, "Number of Polarisation Vectors", 6, 314, 120, 10));
    kept.push_back(Form_Item(Vector_Spin, K::Integer_Spin, "", 130, 312, 40, 14));
    kept.push_back(vectors);
    kept.push_back(Form_Item(1068, K::Label, "Number of Symmetry Modes", 6, 464, 120, 10));
    kept.push_back(Form_Item(Amplitude_Spin, K::Integer_Spin, "", 130, 462, 40, 14));
    kept.push_back(Form_Item(1060, K::Push_Button, "Refine Mode Amplitudes", 180, 462, 90, 16));
    kept.push_back(Form_Item(1063, K::Push_Button, "Fix All", 274, 462, 56, 16));
    kept.push_back(modes);
    t.controls = kept;
    Add_Ok_Cancel(t, 618);
    return t;
}

// Dialog 115 (|Jbt| 6): the atoms as in dialog 174, the polarisation
// vectors and the mode amplitudes with their output switches.
void Edit_Atoms_Modes(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return;
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    Atoms_View v(e, phase);
    // Must come before the fill. Besides naming the grids, an atoms grid other than 1353 switches
    // off the steps for the special grid, which this form does not have.
    v.atoms_grid = Modes_Atoms_Grid, v.aniso_grid = Modes_Aniso_Grid;
    v.first = First_Atom(job, phase);
    v.old_nat = std::clamp(job.phase.phase[std::size_t(phase - 1)].Nat, 0, Korvel::NATS - v.first);
    v.limit = std::max(Max_Atoms, v.old_nat);
    v.rows = v.old_nat;
    Korvel::Phase_Modes& pm = job.modes.phase[std::size_t(phase - 1)];
    const int nv = std::clamp(int(pm.Vector_Modes.size()), 0, Mode_Rows);
    const int nm = std::clamp(pm.N_amplitudes, 0, Mode_Rows);
    if (!kit.Form_Load(Atoms_Modes_Form(phase))) return;
    kit.Form_Field_Colour(Count_Spin, Count_Spin_Colour);
    kit.Form_Integer_Range(Count_Spin, 0, v.limit);
    Fill_Atoms_Nuclear(v);
    // The vectors and amplitudes as shown, for reading back unchanged cells.
    std::vector<std::array<std::string, 4>> shown_vectors(static_cast<std::size_t>(nv));
    std::vector<std::string> shown_amplitude(static_cast<std::size_t>(nm)), shown_flag(static_cast<std::size_t>(nm));
    const Code_Counts counts = Count_Codes(job);
    kit.Form_Integer_Range(Vector_Spin, 0, Mode_Rows);
    kit.Form_Integer_Range(Amplitude_Spin, 0, Mode_Rows);
    kit.Form_Put_Integer(Vector_Spin, nv);
    // Both grids get all their rows and labels at once, whatever the spins say; the spins decide
    // how many rows OK reads.
    kit.Grid_Rows(Vector_Grid, Mode_Rows);
    kit.Grid_Rows(Amplitude_Grid, Mode_Rows);
    for (int r = 1; r <= Mode_Rows; ++r) {
        kit.Grid_Label_Row(Vector_Grid, r, "Vector #" + LTCX_Format::Fmt_I(r, 3));
        kit.Grid_Label_Row(Amplitude_Grid, r, "Mode #" + LTCX_Format::Fmt_I(r, 3));
    }
    for (int r = 1; r <= nv; ++r) {
        const Korvel::Mode_Vector& m = pm.Vector_Modes[std::size_t(r - 1)];
        kit.Grid_Put_Integer(Vector_Grid, 1, r, m.Nm);
        kit.Grid_Put_Text(Vector_Grid, 2, r, m.Atm);
        kit.Grid_Put_Text(Vector_Grid, 3, r, m.Irrep);
        const std::array<float, 4> x{m.V[0], m.V[1], m.V[2], m.Coeff};
        for (int c = 0; c < 4; ++c) {
            kit.Grid_Put_Real(Vector_Grid, 4 + c, r, x[std::size_t(c)], Mode_Format);
            // The text is fetched back from the grid, so the later comparison is with what the
            // cell really shows.
            shown_vectors[std::size_t(r - 1)][std::size_t(c)] = kit.Grid_Get_Text(Vector_Grid, 4 + c, r);
        }
    }
    kit.Form_Put_Integer(Amplitude_Spin, nm);
    // The lists of switches and labels may be shorter than the number of amplitudes; a missing one
    // counts as 0 or as an empty text.
    const auto flag = [&](int m) { return m <= int(pm.Mode_Output_Flags.size()) ? int(pm.Mode_Output_Flags[std::size_t(m - 1)]) : 0; };
    const auto label = [&](int m) { return m <= int(pm.Further_Param_Labels.size()) ? pm.Further_Param_Labels[std::size_t(m - 1)] : ""; };
    for (int m = 1; m <= nm; ++m) {
        kit.Grid_Put_Text(Amplitude_Grid, 1, m, label(m));
        Put_Code_Cell(kit, Amplitude_Grid, 2, m, Phase_Value(job, phase, 97 + m), Code_State(counts, Phase_Code(job, phase, 97 + m)),
                      Mode_Format);
        shown_amplitude[std::size_t(m - 1)] = kit.Grid_Get_Text(Amplitude_Grid, 2, m);
        kit.Grid_Put_Integer(Amplitude_Grid, 4, m, flag(m));
        shown_flag[std::size_t(m - 1)] = kit.Grid_Get_Text(Amplitude_Grid, 4, m);
    }
    const auto amplitude_codes = [&](int rows, int box_rule) {  // 1 refine, 0 fix, -1 as the boxes say
        for (int m = 1; m <= rows; ++m) {
            kit.Form_Read_Failed();
            double x = 0;
            if (kit.Grid_Get_Real(Amplitude_Grid, 2, m, x) && !kit.Form_Read_Failed()) {
                // A negative rule follows the box of each row, which is how a click in this grid
                // is turned into a state; 1 and 0 come from the two buttons and overrule the
                // boxes.
                const bool refine = box_rule < 0 ? kit.Grid_Get_Check(Amplitude_Grid, 3, m) : box_rule == 1;
                Put_Code_Cell(kit, Amplitude_Grid, 2, m, x, refine ? "refin" : "fixed", Mode_Format);
            }
            kit.Form_Read_Failed();
        }
    };
    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        if (m.control == Modes_Atoms_Grid || m.control == Modes_Aniso_Grid) {
            Grid_Code_Click(e, m, 2, Cell_Format);
            if (m.control == Modes_Atoms_Grid) Kinds_Changed(v);
        } else if (m.control == Amplitude_Grid) {
            amplitude_codes(nm, -1);
        } else if (m.control == 0 && m.value1 == Count_Spin) {
            if (const int n = Spin_Count(kit, v.limit); n != v.rows) Atom_Count_Changed(v, n);
        }
    };
    h.set_all = [&](bool refine) {
        if (refine) return;
        Set_All_Codes(kit, Modes_Atoms_Grid, 2, 12, false, Cell_Format);
        if (kit.Form_Get_Field_State(Modes_Aniso_Grid) == Field_State::Enabled)
            Set_All_Codes(kit, Modes_Aniso_Grid, 2, 28, false, Cell_Format);
    };
    h.button = [&](int id) {
        if (id == 1509) {
            for (int r = 1; r <= v.rows; ++r)
                if (const int nt = v.Row_Nt(r); nt == 0 || nt == -2) Refine_Columns(kit, Modes_Atoms_Grid, r, r, {9});
        } else if (id == 1510 && kit.Form_Get_Field_State(Modes_Aniso_Grid) == Field_State::Enabled) {
            Set_All_Codes(kit, Modes_Aniso_Grid, 2, 28, true, Cell_Format);
        } else if (id == 1060 || id == 1063) {
            // Uses the spin and not the opening count, so amplitudes typed in added rows are
            // included.
            amplitude_codes(Spin_Value(kit, Amplitude_Spin, Mode_Rows), id == 1060 ? 1 : 0);
        }
    };
    h.ok = [&] {
        const int n = Spin_Count(kit, v.limit);
        std::vector<Atom_Row> rows;
        // As in dialog 174, everything is read before the count changes: atoms, vectors,
        // amplitudes. The three messages end in II, III and IV, which tells the user which part
        // did not read.
        if (!Read_Atoms_Nuclear(v, n, rows)) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some cells are undefined (II)"));
            kit.Form_Select(Modes_Dialog);
            return false;
        }
        const int new_nv = Spin_Value(kit, Vector_Spin, Mode_Rows), new_nm = Spin_Value(kit, Amplitude_Spin, Mode_Rows);
        std::vector<Korvel::Mode_Vector> vectors(static_cast<std::size_t>(new_nv));
        bool ok = true;
        for (int r = 1; r <= new_nv && ok; ++r) {
            Korvel::Mode_Vector& m = vectors[std::size_t(r - 1)];
            // A row the model did not hold starts from an empty record and has no shown texts, so
            // its cells must all be filled in.
            const bool old = r <= nv;
            const Korvel::Mode_Vector model = old ? pm.Vector_Modes[std::size_t(r - 1)] : Korvel::Mode_Vector{};
            kit.Form_Read_Failed();
            ok = kit.Grid_Get_Integer(Vector_Grid, 1, r, m.Nm) && !kit.Form_Read_Failed();
            m.Atm = Read_Text(kit, Vector_Grid, 2, r, model.Atm, old, 6);
            m.Irrep = Read_Text(kit, Vector_Grid, 3, r, model.Irrep, old, 12);
            const std::array<float, 4> was{model.V[0], model.V[1], model.V[2], model.Coeff};
            std::array<float, 4> x{};
            for (int c = 0; c < 4; ++c)
                ok = Mode_Real(kit, Vector_Grid, 4 + c, r, old ? shown_vectors[std::size_t(r - 1)][std::size_t(c)] : "",
                               was[std::size_t(c)], x[std::size_t(c)]) && ok;
            m.V = {x[0], x[1], x[2]}, m.Coeff = x[3];
        }
        if (!ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some cells are undefined (III)"));
            kit.Form_Select(Modes_Dialog);
            return false;
        }
        std::vector<std::string> labels(static_cast<std::size_t>(new_nm));
        std::vector<float> values(labels.size()), codes(labels.size());
        std::vector<int> flags(labels.size());
        for (int m = 1; m <= new_nm && ok; ++m) {
            const std::size_t at = std::size_t(m - 1);
            const bool old = m <= nm;
            labels[at] = Read_Text(kit, Amplitude_Grid, 1, m, label(m), old, 14);
            const float value = old ? Phase_Value(job, phase, 97 + m) : 0.0f;
            ok = Mode_Real(kit, Amplitude_Grid, 2, m, old ? shown_amplitude[at] : "", value, values[at]);
            codes[at] = old ? Phase_Code(job, phase, 97 + m) : 0.0f;
            Get_Code_Cell(kit, Amplitude_Grid, 3, m, codes[at]);
            // An untouched switch keeps the model's value, even one outside 0 to 2; the range is
            // asked just of an edited one.
            if (old && kit.Grid_Get_Text(Amplitude_Grid, 4, m) == shown_flag[at]) {
                flags[at] = flag(m);
            } else {
                kit.Form_Read_Failed();
                ok = kit.Grid_Get_Integer(Amplitude_Grid, 4, m, flags[at]) && !kit.Form_Read_Failed() && ok;
                ok = ok && flags[at] >= 0 && flags[at] <= 2;
            }
        }
        Korvel::Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
        // The magnetic and occupational amplitudes follow the displacive ones.
        const int later = std::max(ph.Furth - pm.N_amplitudes, 0);
        // The last parameter that would be used has to fit the table. With Furth 10 and 6
        // amplitudes, 4 parameters follow; 8 amplitudes would then end at 97 + 8 + 4 = 109.
        if (ok && 97 + new_nm + later > Korvel::MPAR) ok = false;
        if (!ok) {
            MW::Show_Error_Message(kit, e.boxes, LTCX_UI::With_Failed_Read(kit, "Some cells are undefined (IV)"));
            kit.Form_Select(Modes_Dialog);
            return false;
        }
        if (!Set_Atom_Count(e, phase, n)) return false;
        Store_Atoms_Nuclear(v, rows);
        pm.Vector_Modes = vectors;
        pm.N_vector_modes = new_nv;
        // With 6 amplitudes becoming 8 and 4 later ones, `from` is 103 and `to` 105: parameters
        // 104 to 107 move to 106 to 109. The old and new ranges overlap, so all are copied out
        // before the first is written.
        if (new_nm != pm.N_amplitudes && later > 0) {
            const int from = 97 + pm.N_amplitudes, to = 97 + new_nm;
            std::vector<float> lv, lc;
            std::vector<std::string> ll;
            for (int k = 1; k <= later; ++k) {
                lv.push_back(Phase_Value(job, phase, from + k)), lc.push_back(Phase_Code(job, phase, from + k));
                ll.push_back(label(pm.N_amplitudes + k));
            }
            // The labels are moved in step with the parameters, and the list has to be long enough
            // for the last of them.
            if (int(pm.Further_Param_Labels.size()) < new_nm + later) pm.Further_Param_Labels.resize(std::size_t(new_nm + later));
            for (int k = 1; k <= later; ++k) {
                Phase_Value(job, phase, to + k) = lv[std::size_t(k - 1)], Phase_Code(job, phase, to + k) = lc[std::size_t(k - 1)];
                pm.Further_Param_Labels[std::size_t(new_nm + k - 1)] = ll[std::size_t(k - 1)];
            }
            // Clears what a shorter list leaves behind: from 6 to 4 amplitudes the later ones end
            // at 105, and 106 and 107 are set to 0. When the list grows the range is empty.
            for (int k = to + later + 1; k <= from + later; ++k) Phase_Value(job, phase, k) = 0, Phase_Code(job, phase, k) = 0;
        }
        if (int(pm.Further_Param_Labels.size()) < new_nm) pm.Further_Param_Labels.resize(std::size_t(new_nm));
        if (int(pm.Mode_Output_Flags.size()) < new_nm) pm.Mode_Output_Flags.resize(std::size_t(new_nm), 0);
        // Has to follow the move: with 8 amplitudes this writes parameters 98 to 105, and 104 and
        // 105 held later ones until then.
        for (int m = 1; m <= new_nm; ++m) {
            const std::size_t at = std::size_t(m - 1);
            pm.Further_Param_Labels[at] = labels[at];
            Phase_Value(job, phase, 97 + m) = values[at], Phase_Code(job, phase, 97 + m) = codes[at];
            pm.Mode_Output_Flags[at] = flags[at];
        }
        // Changed last, since the move above and the labels it fetches go by the old number.
        pm.N_amplitudes = new_nm;
        ph.Furth = new_nm + later;
        // The phase's parameter total follows from Furth, so the two have to be set together.
        ph.N_phase_params = 97 + ph.Furth;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Modes_Dialog, "", h);
}

void Atoms_Dialog(Editor& e, int phase) {
    if (phase < 1 || phase > Korvel::Job_Phase_Count(*e.job)) return;
    // The sign is dropped because it does not choose the dialog: 1 and -1 both lead to dialog 178,
    // which looks at the sign itself for its titles. A value without a branch below opens nothing.
    const int j = std::abs(e.job->stfac.phase[std::size_t(phase - 1)].Jbt);
    if (j == 0 || j == 2) Edit_Atoms_Nuclear(e, phase);
    else if (j == 5) Edit_Atoms_Conical(e, phase);
    else if (j == 1) Edit_Atoms_Magnetic(e, phase);
    else if (j == 4) Edit_Atoms_Rigid(e, phase);
    else if (j == 10) Edit_Atoms_Nuc_Mag(e, phase);
    else if (j == 15) Edit_Atoms_Modulated(e, phase);
    else if (j == 6) Edit_Atoms_Modes(e, phase);
}

}  // namespace Tabrell
