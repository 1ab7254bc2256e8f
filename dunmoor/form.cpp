// The main form: its layout, the transfer to the working state (one
// message per group of fields) and back, New's clearing and the reactions
// to field changes.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "dunmoor/gui.hpp"
#include "math/fixed_text.hpp"
#include "symmetry/rhombohedral_axes.hpp"
#include "symmetry/space_group_builder.hpp"
#include "ui/frame.hpp"

namespace Dunmoor {

using LTCX_UI::Field_State;
using LTCX_UI::Form_Control_Kind;
using LTCX_UI::Grid_Column;
using LTCX_UI::Grid_Column_Kind;

namespace {

// The atom count takes 0 to 100, or as many as a file brought, so a
// larger structure is shown and saved whole.
constexpr int Atom_Rows_Max = 100;

// Returns an owned copy rather than the stripped view, so the result may outlive the text it was
// cut from.
std::string Trim(std::string_view s) { return std::string(LTCX_Text::Stripped(s)); }

std::string Current_Folder() {
    // The error_code overload reports a failure instead of throwing and then gives an empty path,
    // so a current folder that cannot be read comes back as an empty string.
    std::error_code ec;
    return std::filesystem::current_path(ec).string();
}

Field_State State_Of(bool on) { return on ? Field_State::Enabled : Field_State::Disabled; }

// A refusal of the form, with the field whose read failed named.
bool Fail(LTCX_UI::Kit& kit, Dunmoor_State& st, std::string_view message) {
    LTCX_Message_Windows::Show_Error_Message(kit, st.messages, LTCX_UI::With_Failed_Read(kit, message));
    st.command_state = 1;
    // The result is false in every case, so a reader of the form can report and leave in one
    // statement, `return Fail(...)`.
    return false;
}

// The form shows reals rounded to its formats; what it was filled with is
// kept beside the text shown (see Dunmoor_State::shown_reals).
void Put_Real(LTCX_UI::Kit& kit, Dunmoor_State& st, int id, double value, std::string_view format) {
    kit.Form_Put_Real(id, value, format);
    // The text kept here has to be what the field shows, hence the same format for both calls. An
    // edge held as 3.9051234 under (f14.5) shows 3.90512, and it is that text which later leads
    // back to 3.9051234. Column and row 0 mark a single field.
    st.shown_reals[{id, 0, 0}] = {LTCX_UI::Real_Field_Text(value, format), value};
}

void Put_Cell_Real(LTCX_UI::Kit& kit, Dunmoor_State& st, int id, int column, int row, double value,
                   std::string_view format) {
    kit.Grid_Put_Real(id, column, row, value, format);
    // Grid columns and rows count from 1, so a cell's key never meets the {id, 0, 0} of a single
    // field.
    st.shown_reals[{id, column, row}] = {LTCX_UI::Real_Field_Text(value, format), value};
}

// The value filled in when the field still shows the text it was filled
// with; otherwise `v` stays what the kit read from the text.
void Unless_Typed(const Dunmoor_State& st, const std::array<int, 3>& key, std::string_view text, double& v) {
    // Both texts are compared without their outer blanks, so the padding of a right-justified
    // number does not count as an edit. Typing the same digits again also gives the stored value.
    // A field with no entry, such as one filled in by hand after New, leaves `v` as the kit read
    // it.
    const auto it = st.shown_reals.find(key);
    if (it != st.shown_reals.end() && LTCX_Text::Stripped(text) == LTCX_Text::Stripped(it->second.text))
        v = it->second.value;
}

// A real field or grid cell as the user sees it; false (the kit's read
// failure kept) when its text is blank or no number.
bool Get_Real(LTCX_UI::Kit& kit, const Dunmoor_State& st, int id, double& v) {
    // The kit's own read comes first: it decides whether the text is a number at all, and only
    // then may the stored value replace the rounded one.
    if (!kit.Form_Get_Real(id, v)) return false;
    Unless_Typed(st, {id, 0, 0}, kit.Form_Get_Text(id), v);
    return true;
}

bool Get_Cell_Real(LTCX_UI::Kit& kit, const Dunmoor_State& st, int id, int column, int row, double& v) {
    if (!kit.Grid_Get_Real(id, column, row, v)) return false;
    Unless_Typed(st, {id, column, row}, kit.Grid_Get_Text(id, column, row), v);
    return true;
}

// The reals of grid row 1, columns 1 to n, each within [lo, hi].
template <std::size_t N>
bool Grid_Reals(LTCX_UI::Kit& kit, const Dunmoor_State& st, int grid, std::array<double, N>& v, double lo,
                double hi) {
    // The number of columns follows from the size of the array passed. The limits are tested as a
    // negated "within", so a NaN is refused as well. The loop stops at the first bad cell, so
    // after false only the leading elements of `v` have been read.
    for (std::size_t k = 0; k < N; ++k)
        if (!Get_Cell_Real(kit, st, grid, int(k) + 1, 1, v[k]) || !(v[k] >= lo && v[k] <= hi)) return false;
    return true;
}

void Supercell_Fields(LTCX_UI::Kit& kit, bool on) {
    // The atom list belongs to this set because Read_Main_Form reads its check box only for a
    // supercell.
    for (int id : {Id::Distortion, Id::Multipliers, Id::Atom_List}) kit.Form_Field_State(id, State_Of(on));
}

// Fields and commands enabled, the supercell fields and the atom grid
// disabled until their check box and count say otherwise.
void Enable_Main_Form(LTCX_UI::Kit& kit) {
    // Works on the dialog that is current: both callers select it first, whereas Disable_Main_Form
    // does so itself.
    for (int id : Structure_Commands) kit.Set_Menu_Enabled(id, true);
    for (int id : Plain_Fields) kit.Form_Field_State(id, Field_State::Enabled);
    for (int id : {Id::Distortion, Id::Multipliers, Id::Atoms}) kit.Form_Field_State(id, Field_State::Disabled);
}

void Atom_Rows_State(LTCX_UI::Kit& kit, int from, int to, bool on) {
    // Both ends are included, and a range with `from` above `to` does nothing. Fill_Main_Form
    // relies on that when it passes n + 1 to 5 for five atoms or more.
    for (int r = from; r <= to; ++r)
        for (int c = 1; c <= 7; ++c) kit.Grid_Cell_State(Id::Atoms, c, r, State_Of(on));
}

}  // namespace

// Builds a fresh template on each call and touches no window, which lets Form_Contents use it as
// the list of controls to walk. The order of the columns set here is a contract: the code below
// addresses grid cells by column number, counted from 1.
LTCX_UI::Form_Template Main_Dialog() {
    LTCX_UI::Form_Template t;
    t.id = Id::Dialog;
    t.width = 702;
    t.height = 267;
    using K = Form_Control_Kind;
    // Hands back the control just added, so that a grid can be given its columns in the same
    // statement.
    auto add = [&](int id, K k, std::string text, int x, int y, int w, int h) -> LTCX_UI::Form_Control& {
        return LTCX_UI::Add_Form_Control(t, id, k, std::move(text), x, y, w, h);
    };
    // The format given to a column is repeated in Fill_Main_Form, where it makes the text kept in
    // shown_reals. Change both together, or an untouched cell may no longer match its stored text
    // and would be read back rounded.
    auto real = [](std::string title, std::string format, int width) {
        return Grid_Column{std::move(title), Grid_Column_Kind::Real, std::move(format), width, {}};
    };
    add(1001, K::Group_Box, "Title", 4, 2, 694, 28);
    add(Id::Title, K::Edit_Field, "", 10, 13, 682, 12);
    add(1003, K::Group_Box, "Crystallographic parameters", 4, 32, 350, 52);
    add(1012, K::Label, "Space Group:", 10, 45, 50, 10);
    add(Id::Space_Group, K::Edit_Field, "", 62, 43, 130, 12);
    // Edges take columns 1 to 3 and angles 4 to 6, which is why the transfers below use k + 1 and
    // k + 4.
    add(Id::Cell, K::Grid, "", 10, 58, 338, 24).columns = {real("a", "(f14.5)", 56),     real("b", "(f14.5)", 56),
                                                          real("c", "(f14.5)", 56),     real("Alpha", "(f8.3)", 50),
                                                          real("Beta", "(f8.3)", 50), real("Gamma", "(f8.3)", 50)};
    add(1011, K::Group_Box, "Instrumental parameters", 4, 86, 350, 116);
    add(Id::X_Rays, K::Radio_Button, "X-Rays", 10, 98, 50, 10);
    add(Id::Neutrons, K::Radio_Button, "Neutrons", 62, 98, 50, 10);
    add(1016, K::Label, "Wavelength:", 124, 98, 44, 10);
    add(Id::Lambda, K::Edit_Field, "0.00000", 170, 96, 60, 12);
    add(1020, K::Label, "FWHM:", 10, 116, 30, 10);
    add(Id::UVWX, K::Grid, "", 44, 112, 300, 24).columns = {real("U", "(f10.5)", 60), real("V", "(f10.5)", 60),
                                                           real("W", "(f10.5)", 60), real("X", "(f10.5)", 60)};
    add(1021, K::Label, "Range:", 10, 142, 30, 10);
    // The step stands between the two limits, unlike in Powder_Conditions, where it follows both.
    // Column 2 is therefore the step wherever this grid is read or filled.
    add(Id::Range, K::Grid, "", 44, 138, 220, 24).columns = {real("T_min", "(f12.2)", 60),
                                                            real("Step", "(f12.4)", 60),
                                                            real("T_max", "(f12.2)", 60)};
    add(1022, K::Label, "Background level:", 10, 168, 62, 10);
    add(Id::Background, K::Edit_Field, "0.000", 74, 166, 60, 12);
    add(1024, K::Group_Box, "Size", 140, 160, 208, 38);
    add(1025, K::Label, "Lorentzian:", 146, 170, 40, 10);
    add(Id::Lorentzian, K::Edit_Field, "0.000", 188, 168, 56, 12);
    add(1026, K::Label, "Gaussian:", 146, 184, 40, 10);
    add(Id::Gaussian, K::Edit_Field, "0.000", 188, 182, 56, 12);
    add(1029, K::Group_Box, "Atoms Information", 358, 32, 340, 170);
    add(Id::Supercell, K::Check_Box, "Activate SuperCell calculations", 364, 43, 160, 10);
    add(1030, K::Label, "Random distortion:", 364, 58, 68, 10);
    add(Id::Distortion, K::Edit_Field, "0.00", 434, 56, 50, 12);
    add(1027, K::Label, "SuperCell:", 492, 58, 40, 10);
    auto spin = [](std::string title) { return Grid_Column{std::move(title), Grid_Column_Kind::Integer, "", 40, {}}; };
    add(Id::Multipliers, K::Grid, "", 534, 52, 158, 24).columns = {spin("N1"), spin("N2"), spin("N3")};
    add(1032, K::Label, "Number of Atoms:", 364, 82, 60, 10);
    add(Id::Atom_Count, K::Integer_Spin, "0", 426, 80, 40, 12);
    auto text = [](std::string title, int width) {
        return Grid_Column{std::move(title), Grid_Column_Kind::Text, "", width, {}};
    };
    // Columns 1 and 2 are text, 3 to 5 the coordinates, 6 the B value and 7 the occupancy. The
    // loops that clear rows or set their state count to 7, so a new column needs them changed too.
    add(Id::Atoms, K::Grid, "", 364, 96, 328, 102).columns = {
        text("Label", 56),           text("Chem", 30),           real("x/a", "(f10.4)", 44),
        real("y/b", "(f10.4)", 44), real("z/c", "(f10.4)", 44), real("Biso", "(f12.4)", 44),
        real("Occ", "(f10.4)", 44)};
    add(1040, K::Group_Box, "Output Information", 4, 204, 694, 60);
    add(1043, K::Label, "Work Directory:", 10, 217, 60, 10);
    add(Id::Work_Folder, K::Edit_Field, "", 72, 215, 300, 12);
    add(Id::Browse, K::Push_Button, "Browse...", 378, 214, 50, 14);
    add(1041, K::Label, "Output Data File:", 10, 235, 60, 10);
    add(Id::Profile_File, K::Edit_Field, "", 72, 233, 300, 12);
    add(Id::Atom_List, K::Check_Box, "Save a list for all Atoms generated", 440, 217, 200, 10);
    add(Id::Reflection_List, K::Check_Box, "Save a list of Reflections generated", 440, 235, 200, 10);
    return t;
}

void Disable_Main_Form(LTCX_UI::Kit& kit) {
    for (int id : Structure_Commands) kit.Set_Menu_Enabled(id, false);
    kit.Form_Select(Id::Dialog);
    for (int id : Plain_Fields) kit.Form_Field_State(id, Field_State::Disabled);
    for (int id : {Id::Distortion, Id::Multipliers, Id::Atoms}) kit.Form_Field_State(id, Field_State::Disabled);
}

std::string Group_Symbol(const Dunmoor_State& st) {
    const std::string hm = Trim(st.spg.HM_Symbol);
    // A group without a kept text has only its H-M symbol to offer, and equal symbols leave
    // nothing to choose. The test below, whether the H-M symbol gives back the group held, is
    // needed only when the two differ.
    if (st.spg_text.empty() || hm == st.spg_text) return hm;
    return LTCX_Crystallographic_Symmetry::Symbol_Builds_Group(hm, st.spg) ? hm : st.spg_text;
}

// Reads the fields group by group and stops at the first refusal. Groups already accepted stay
// stored in `st`, so after false a caller cannot take the state as unchanged; only the space group
// and the atoms are first built aside and then moved in.
bool Read_Main_Form(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    namespace Symm = LTCX_Crystallographic_Symmetry;
    kit.Form_Select(Id::Dialog);
    kit.Form_Read_Failed();
    auto& c = st.cond;
    // An overlong title is cut to 140 characters, not refused; the space group symbol is likewise
    // cut to 120.
    c.title = Trim(kit.Form_Get_Text(Id::Title)).substr(0, 140);

    // A group that cannot be built keeps the one held and says why.
    const std::string symbol = Trim(kit.Form_Get_Text(Id::Space_Group)).substr(0, 120);
    if (LTCX_Text::Stripped(symbol).empty()) return Fail(kit, st, "No space group is given");
    // Stays local until the symbol has also been matched to the cell, so a refusal on the way
    // leaves st.spg as it was.
    Space_Group_Type group;
    Symm::Set_SpaceGroup(symbol, group);
    if (Symm::ERR_Symm) {
        const std::string why = Trim(Symm::ERR_Symm_Mess);
        return Fail(kit, st, why.empty() ? "Wrong space group symbol: " + symbol : why);
    }
    // Each pass reads one edge and the angle in the same place: columns 1 and 4, then 2 and 5,
    // then 3 and 6. The chain of && ends at the first cell that fails. Its limits are only a first
    // sieve, since they admit 0 and 180; whether the six values make a cell is left to
    // Set_Crystal_Cell.
    std::array<double, 3> len{}, ang{};
    bool cell_ok = true;
    for (int k = 0; k < 3 && cell_ok; ++k) {
        cell_ok = Get_Cell_Real(kit, st, Id::Cell, k + 1, 1, len[std::size_t(k)]) &&
                  len[std::size_t(k)] >= 0.0 &&
                  Get_Cell_Real(kit, st, Id::Cell, k + 4, 1, ang[std::size_t(k)]) &&
                  ang[std::size_t(k)] >= 0.0 && ang[std::size_t(k)] <= 180.0;
    }
    // The order matters: Set_Crystal_Cell is given st.cell itself and is reached only when all six
    // values were read, so a bad text does not disturb the cell held.
    if (!cell_ok || kit.Form_Read_Failed() ||
        !LTCX_Crystal_Metrics::Set_Crystal_Cell({float(len[0]), float(len[1]), float(len[2])},
                                                {float(ang[0]), float(ang[1]), float(ang[2])}, st.cell))
        return Fail(kit, st, "Problems reading cell parameters!");
    // An R symbol without its axes takes those of the cell.
    std::string resolved, why;
    // This can come only after the cell has been set, because the choice of axes is made from
    // st.cell's lengths and angles.
    if (!Symm::Symbol_For_Cell(symbol, st.cell.lengths, st.cell.angles, resolved, why))
        return Fail(kit, st, Trim(why));
    // The group built above is kept when the symbol came back unchanged; otherwise it is built
    // again from the resolved one.
    if (resolved != LTCX_Text::Stripped(symbol)) {
        Symm::Set_SpaceGroup(resolved, group);
        if (Symm::ERR_Symm) return Fail(kit, st, Trim(Symm::ERR_Symm_Mess));
    }
    st.spg = std::move(group);
    // Keeps the symbol as typed, not the resolved one. Group_Symbol falls back on it when the
    // group's H-M symbol does not build the same group.
    st.spg_text = symbol;

    st.supercell = kit.Form_Get_Check(Id::Supercell);
    // With the box off, the distortion and multipliers held are left alone; Calc_Powder_Pattern
    // uses them only when `supercell` is set.
    if (st.supercell) {
        double r = 0;
        if (!Get_Real(kit, st, Id::Distortion, r) || kit.Form_Read_Failed())
            return Fail(kit, st, "Problem reading Random distortion parameter!");
        // The sign is not tested here: a negative distortion is refused later, by
        // Calc_Powder_Pattern.
        st.distortion = float(r);
        // Collected aside, so st.multipliers changes only when all three are within 1 to 200. The
        // upper limit already means 8,000,000 cells. From 101 on in one direction,
        // Generate_Supercell_Atoms writes ** for the cell indices above 99 in its labels.
        std::array<int, 3> n{};
        for (int k = 0; k < 3; ++k)
            if (!kit.Grid_Get_Integer(Id::Multipliers, k + 1, 1, n[std::size_t(k)]) || n[std::size_t(k)] < 1 ||
                n[std::size_t(k)] > 200) {
                kit.Form_Read_Failed();
                return Fail(kit, st, "Problem reading the SuperCell dimensions!");
            }
        st.multipliers = n;
    }

    int n = 0;
    if (!kit.Form_Get_Integer(Id::Atom_Count, n) || n <= 0) {
        kit.Form_Read_Failed();
        return Fail(kit, st, "No atoms was defined!");
    }
    // Read whole before it replaces the atoms held, so a bad row loses nothing.
    Atom_List_Type atoms;
    LTCX_Atom_Lists::Allocate_Atom_List(n, atoms);
    for (int i = 1; i <= n; ++i) {
        // Each atom starts from the new list and takes only the seven columns, so whatever else
        // the old atom held is not carried over. An atom given by a tensor thus comes back
        // isotropic, with the equivalent B the form showed.
        auto& a = atoms.Atom[std::size_t(i - 1)];
        a.Label = Trim(kit.Grid_Get_Text(Id::Atoms, 1, i)).substr(0, 20);
        a.Chem_Symbol = Trim(kit.Grid_Get_Text(Id::Atoms, 2, i)).substr(0, 2);
        // The form has a single column for the element, which serves as chemical and scattering
        // symbol alike.
        a.Scatt_Symbol = a.Chem_Symbol;
        std::array<double, 5> v{};
        // The count and the grid are separate controls, so a count larger than the rows present is
        // refused like an unreadable row.
        bool ok = i <= kit.Grid_Row_Count(Id::Atoms);
        // v[0] to v[2] are the coordinates from columns 3 to 5, v[3] the B value from 6 and v[4]
        // the occupancy from 7.
        for (int k = 0; k < 5 && ok; ++k) ok = Get_Cell_Real(kit, st, Id::Atoms, k + 3, i, v[std::size_t(k)]);
        if (!ok || kit.Form_Read_Failed()) return Fail(kit, st, "Problem reading atoms parameters!");
        a.X = {float(v[0]), float(v[1]), float(v[2])};
        a.Biso = float(v[3]);
        a.Occ = float(v[4]);
    }
    st.atoms = std::move(atoms);

    double lambda = 0;
    if (!Get_Real(kit, st, Id::Lambda, lambda) || kit.Form_Read_Failed())
        return Fail(kit, st, "Problem reading wavelength value!");
    c.lambda = float(lambda);
    // The pair is asked through its X-ray button and answers with an id; any answer other than
    // Neutrons counts as X-rays.
    c.radiation = kit.Form_Get_Radio(Id::X_Rays) == Id::Neutrons ? 1 : 0;

    // U, V, W and X may be negative (V is by default), so the limits serve only to keep out NaN,
    // infinities and values near the end of the float range. The narrower limits of the fields are
    // applied by Condition_Fault.
    std::array<double, 4> uvwx{};
    if (!Grid_Reals(kit, st, Id::UVWX, uvwx, -1e30, 1e30) || kit.Form_Read_Failed())
        return Fail(kit, st, "Problem reading UVW, X parameters!");
    c.U = float(uvwx[0]), c.V = float(uvwx[1]), c.W = float(uvwx[2]), c.X = float(uvwx[3]);
    std::array<double, 3> range{};
    if (!Grid_Reals(kit, st, Id::Range, range, 0.0, 1e30) || kit.Form_Read_Failed())
        return Fail(kit, st, "Problem reading Thmin, Step, Thmax parameters!");
    c.thmin = float(range[0]), c.step = float(range[1]), c.thmax = float(range[2]);
    // Needs both the wavelength and T_max, so it follows the reading of both. For 1.56 and 140
    // degrees theta is (140 + 10) / 2 = 75, and the limit is sin(75) / 1.56, about 0.619; from a
    // T_max of 170 on, theta stays at 90.
    Set_Sintl_Max(c);

    double bkg = 0;
    if (!Get_Real(kit, st, Id::Background, bkg) || kit.Form_Read_Failed())
        return Fail(kit, st, "Problem reading Background level!");
    c.bkg = float(bkg);
    double ls = 0, gs = 0;
    if (!Get_Real(kit, st, Id::Lorentzian, ls) || !Get_Real(kit, st, Id::Gaussian, gs) ||
        kit.Form_Read_Failed())
        return Fail(kit, st, "Problem reading Lorentzian/Gaussian size parameter!");
    c.Ls = float(ls), c.Gs = float(gs);

    st.work_folder = Trim(kit.Form_Get_Text(Id::Work_Folder));
    // A blank folder means staying in the current one. Entering a folder changes it for the whole
    // process, so this comes after the last field that can be refused: a bad number never moves
    // the program elsewhere.
    if (!st.work_folder.empty()) {
        // Every file of the state is named in this folder: one that cannot
        // be entered must not send them elsewhere unnoticed.
        std::error_code ec;
        std::filesystem::current_path(st.work_folder, ec);
        if (ec) return Fail(kit, st, "The work directory " + st.work_folder + " cannot be used!");
    }
    std::string profile = Trim(kit.Form_Get_Text(Id::Profile_File));
    // A blank name is made from the job code: `srtio3` gives srtio3_dunmoor.dat. The extension is
    // looked for anywhere in the name, so `scan` becomes scan.dat, while scan.dat.old stays as it
    // is.
    if (profile.empty()) profile = Trim(st.job_code) + "_dunmoor";
    if (profile.find(".dat") == std::string::npos) profile += ".dat";
    st.profile_file = profile;
    // Without a supercell the box is disabled, so the flag keeps its earlier value.
    if (st.supercell) st.atom_list_flag = kit.Form_Get_Check(Id::Atom_List);
    st.reflection_list_flag = kit.Form_Get_Check(Id::Reflection_List);
    return true;
}

void Fill_Main_Form(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    kit.Form_Select(Id::Dialog);
    // Comes before any field is filled: it disables the supercell fields and the atom grid, which
    // the branches below enable again where the state calls for them.
    Enable_Main_Form(kit);
    // Entries of the previous structure would otherwise survive for cells this one does not fill,
    // and could lend their values to a text typed there later.
    st.shown_reals.clear();
    const auto& c = st.cond;
    kit.Form_Put_Text(Id::Title, c.title);
    kit.Form_Put_Text(Id::Space_Group, Group_Symbol(st));
    for (int k = 0; k < 3; ++k) {
        Put_Cell_Real(kit, st, Id::Cell, k + 1, 1, st.cell.lengths[k], "(f14.5)");
        Put_Cell_Real(kit, st, Id::Cell, k + 4, 1, st.cell.angles[k], "(f8.3)");
    }
    if (st.supercell) {
        kit.Form_Put_Check(Id::Supercell, true);
        Supercell_Fields(kit, true);
        Put_Real(kit, st, Id::Distortion, st.distortion, "(f10.2)");
        for (int k = 0; k < 3; ++k) kit.Grid_Put_Integer(Id::Multipliers, k + 1, 1, st.multipliers[std::size_t(k)]);
    } else {
        Supercell_Fields(kit, false);
    }
    // A negative count is treated as no atoms.
    const int n = std::max(st.atoms.N_Atoms, 0);
    // The range is widened before the count is put in, so that the control can hold it: 250 atoms
    // raise the limit to 250, while 30 leave it at 100.
    kit.Form_Integer_Range(Id::Atom_Count, 0, std::max(n, Atom_Rows_Max));
    kit.Form_Put_Integer(Id::Atom_Count, n);
    kit.Grid_Rows(Id::Atoms, std::max(n, 5));
    for (int r = n + 1; r <= 5; ++r)  // no atom of an earlier structure left in view
        for (int k = 1; k <= 7; ++k) kit.Grid_Put_Text(Id::Atoms, k, r, "");
    if (n > 0) {
        kit.Form_Field_State(Id::Atoms, Field_State::Enabled);
        for (int i = 1; i <= n; ++i) {
            const auto& a = st.atoms.Atom[std::size_t(i - 1)];
            kit.Grid_Put_Text(Id::Atoms, 1, i, a.Label);
            kit.Grid_Put_Text(Id::Atoms, 2, i, a.Chem_Symbol);
            for (int k = 0; k < 3; ++k) Put_Cell_Real(kit, st, Id::Atoms, k + 3, i, a.X[k], "(f10.4)");
            // The form's atoms are isotropic: one given by its tensor shows its equivalent B.
            Put_Cell_Real(kit, st, Id::Atoms, 6, i, LTCX_Atom_Lists::Isotropic_B(a, st.cell), "(f12.4)");
            Put_Cell_Real(kit, st, Id::Atoms, 7, i, a.Occ, "(f10.4)");
        }
        Atom_Rows_State(kit, 1, n, true);
        // With three atoms this disables rows 4 and 5; from five atoms on the range is empty.
        Atom_Rows_State(kit, n + 1, 5, false);
    } else {
        kit.Form_Field_State(Id::Atoms, Field_State::Disabled);
    }
    Put_Real(kit, st, Id::Lambda, c.lambda, "(f12.5)");
    kit.Form_Put_Radio(c.radiation != 0 ? Id::Neutrons : Id::X_Rays);
    const std::array<float, 4> uvwx = {c.U, c.V, c.W, c.X};
    for (int k = 0; k < 4; ++k) Put_Cell_Real(kit, st, Id::UVWX, k + 1, 1, uvwx[std::size_t(k)], "(f10.5)");
    Put_Cell_Real(kit, st, Id::Range, 1, 1, c.thmin, "(f12.2)");
    Put_Cell_Real(kit, st, Id::Range, 2, 1, c.step, "(f12.4)");
    Put_Cell_Real(kit, st, Id::Range, 3, 1, c.thmax, "(f12.2)");
    Put_Real(kit, st, Id::Background, c.bkg, "(f12.3)");
    Put_Real(kit, st, Id::Lorentzian, c.Ls, "(f12.3)");
    Put_Real(kit, st, Id::Gaussian, c.Gs, "(f12.3)");
    // Taken from the process, not from the state, because choosing a file may have changed the
    // current folder since the state was last filled.
    st.work_folder = Current_Folder();
    kit.Form_Put_Text(Id::Work_Folder, st.work_folder);
    if (!Trim(st.profile_file).empty())
        kit.Form_Put_Text(Id::Profile_File, st.profile_file);
    else if (!Trim(st.job_code).empty())
        kit.Form_Put_Text(Id::Profile_File, Trim(st.job_code) + "_dunmoor.dat");
    kit.Form_Put_Check(Id::Atom_List, st.atom_list_flag);
    kit.Form_Put_Check(Id::Reflection_List, st.reflection_list_flag);
}

// Clears the names, conditions and fields, but not the cell, group and atoms held in the state;
// those stay until Read_Main_Form replaces them.
void Clear_Main_Form(LTCX_UI::Kit& kit, Dunmoor_State& st) {
    st.file_name.clear(), st.job_code.clear(), st.profile_file.clear(), st.work_folder.clear();
    st.cond = Default_Conditions();
    // Without this, a number typed into the empty form that happened to match an old text would be
    // read as the old unrounded value.
    st.shown_reals.clear();
    kit.Form_Select(Id::Dialog);
    Enable_Main_Form(kit);
    kit.Form_Put_Text(Id::Title, "");
    kit.Form_Put_Text(Id::Space_Group, "");
    for (int k = 1; k <= 6; ++k) kit.Grid_Put_Text(Id::Cell, k, 1, "");
    kit.Form_Put_Check(Id::Supercell, false);
    // The multipliers get 1 instead of a blank, the smallest value Read_Main_Form accepts.
    for (int k = 1; k <= 3; ++k) kit.Grid_Put_Integer(Id::Multipliers, k, 1, 1);
    kit.Form_Put_Text(Id::Distortion, "");
    kit.Form_Put_Integer(Id::Atom_Count, 0);
    // Runs over the rows the grid really has, as it may have grown well beyond the few that
    // Fill_Main_Form sets at least.
    for (int r = 1; r <= kit.Grid_Row_Count(Id::Atoms); ++r)
        for (int k = 1; k <= 7; ++k) kit.Grid_Put_Text(Id::Atoms, k, r, "");
    kit.Form_Field_State(Id::Atoms, Field_State::Disabled);
    kit.Form_Put_Text(Id::Lambda, "");
    kit.Form_Put_Radio(Id::X_Rays);
    for (int k = 1; k <= 4; ++k) kit.Grid_Put_Text(Id::UVWX, k, 1, "");
    for (int k = 1; k <= 3; ++k) kit.Grid_Put_Text(Id::Range, k, 1, "");
    for (int id : {Id::Background, Id::Lorentzian, Id::Gaussian, Id::Profile_File}) kit.Form_Put_Text(id, "");
    st.work_folder = Current_Folder();
    kit.Form_Put_Text(Id::Work_Folder, st.work_folder);
    kit.Form_Put_Check(Id::Atom_List, false);
    kit.Form_Put_Check(Id::Reflection_List, false);
}

void Main_Form_Field_Changed(LTCX_UI::Kit& kit, Dunmoor_State& st, int left, int entered) {
    // Only a call that names the same field twice is treated as a change of that field; a move
    // from one field to another is ignored.
    if (left != entered) return;
    kit.Form_Select(Id::Dialog);
    switch (left) {
    // Only the fields follow the box at once. st.supercell itself is set when the form is read,
    // unlike the two list flags below, which are stored straight away.
    case Id::Supercell: Supercell_Fields(kit, kit.Form_Get_Check(Id::Supercell)); break;
    case Id::Atom_Count: {
        int n = 0;
        if (!kit.Form_Get_Integer(Id::Atom_Count, n)) {
            kit.Form_Read_Failed();
            return;
        }
        if (n <= 0) {
            // The texts stay in the disabled grid, so raising the count again can bring the rows
            // back as they were.
            kit.Form_Field_State(Id::Atoms, Field_State::Disabled);
            return;
        }
        kit.Form_Field_State(Id::Atoms, Field_State::Enabled);
        kit.Grid_Rows(Id::Atoms, std::max(n, 9));
        const int rows = kit.Grid_Row_Count(Id::Atoms);
        // Forgets the values behind rows the grid no longer has; the key holds the field first and
        // the row last. If the grid goes from 12 rows to 10, the entries of rows 11 and 12 go, so
        // rows added later do not pick them up.
        std::erase_if(st.shown_reals,
                      [&](const auto& e) { return e.first[0] == Id::Atoms && e.first[2] > rows; });
        Atom_Rows_State(kit, 1, n, true);
        // The grid is asked for at least nine rows: with three atoms rows 4 to 9 are shown
        // disabled, and from nine atoms on there are no spare rows.
        if (n <= 8) Atom_Rows_State(kit, n + 1, 9, false);
        break;
    }
    case Id::Atom_List: st.atom_list_flag = kit.Form_Get_Check(Id::Atom_List); break;
    case Id::Reflection_List: st.reflection_list_flag = kit.Form_Get_Check(Id::Reflection_List); break;
    default: break;
    }
}

// Joins what the form shows into one string, so two states of the form can be compared as text.
// Labels, group boxes and buttons are left out, as the user cannot change them.
std::string Form_Contents(LTCX_UI::Kit& kit) {
    kit.Form_Select(Id::Dialog);
    std::string s;
    // The temporary template lives as long as the loop because the range binds directly to its
    // data member. An accessor returning a reference would not extend its life in the same way
    // before C++23.
    for (const auto& c : Main_Dialog().controls) {
        switch (c.kind) {
        case Form_Control_Kind::Edit_Field: s += kit.Form_Get_Text(c.id); break;
        case Form_Control_Kind::Integer_Spin: {
            int v = 0;
            // A count that cannot be read is recorded as ?, which differs from every number.
            s += kit.Form_Get_Integer(c.id, v) ? std::to_string(v) : "?";
            break;
        }
        case Form_Control_Kind::Check_Box: s += kit.Form_Get_Check(c.id) ? "1" : "0"; break;
        case Form_Control_Kind::Radio_Button: s += std::to_string(kit.Form_Get_Radio(c.id)); break;
        case Form_Control_Kind::Grid:
            // The tab after each cell keeps neighbours apart, so 1 and 23 do not read like 12 and
            // 3. Blank rows add their tabs too, so a change in the number of rows alone makes the
            // contents differ.
            for (int r = 1; r <= kit.Grid_Row_Count(c.id); ++r)
                for (int k = 1; k <= int(c.columns.size()); ++k) s += kit.Grid_Get_Text(c.id, k, r) + '\t';
            break;
        default: continue;
        }
        s += '\n';
    }
    // A failed read of the atom count is no refusal here, so it must not be left for the next
    // reader of the form to find.
    kit.Form_Read_Failed();
    return s;
}

}  // namespace Dunmoor
