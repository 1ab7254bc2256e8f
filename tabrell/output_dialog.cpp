// Dialog 326, the output switches of the job, its patterns and its phases:
// a head of job-wide boxes and three pages of check-box grids, one column
// per pattern or per phase. Each page routine fills ('F'), stores ('S') or
// keeps its grids consistent after a change ('M').
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

#include "math/fixed_text.hpp"
#include "model/kvc_model.hpp"
#include "tabrell/editor.hpp"
#include "math/ascii.hpp"

namespace Tabrell {

using namespace LTCX_UI;
using K = Form_Control_Kind;
namespace MW = LTCX_Message_Windows;

namespace {

constexpr int Dialog = 326, General = 108, Patterns = 327, Phases = 328;
constexpr int Out_Page = 332, Sim_Page = 340, Sum_Page = 335;
constexpr int Bac_Page = 156, Fou_Page = 288, Hkl_Page = 157, Prf_Page = 141, Sub_Page = 155, Sav_Page = 315,
              Plot_Page = 352;
constexpr int Sch_Page = 350, Int_Page = 250, Dis_Page = 318, Atm_Page = 317;
// The check-box grids always have this many columns. Patterns or phases beyond the limit are
// neither shown nor stored, as Output_Run clamps its counts to these.
constexpr int Max_Patterns = 7, Max_Phases = 16;

// The row order carries meaning here and in the lists below: the row number is turned into a
// stored switch value, so moving a text changes what gets stored.
const std::vector<std::string> Out_Rows = {
    "Reflection list is written before starting cycle", "Corrected profile intensities are written",
    "Merged reflections list is written",               "Cal. and Obs. profile intensities are written",
    "Cal. and Obs. integrated intensities are written", "List reflec. from second wavelength is written"};
// Row 1 is stored as Ppl 2 and row 2 as Ppl 3; no tick is 0.
const std::vector<std::string> Bac_Rows = {"Background File", "Difference pattern File"};
// The row number is the value of Fou itself, 1 to 4.
const std::vector<std::string> Fou_Rows = {"CAMBRIDGE", "SHELX (hkl, ins)", "FOURIER (fou, inp)", "JORREN (fou,inp)"};
const std::vector<std::string> Hkl_Rows = {"Code, h,k,l,mult,d,2TH,FWHM, I_o, I_c, (I_o - I_c)",
                                           "h,k,l,mult,sin_TH/Lambda,2TH, FWHM,F**2,Sigm(F**2)",
                                           "h,k,l,mult,F_real,F_imag,2Theta,Intensity", "h,k,l,F**2,Sigma(F**2)",
                                           "h,k,l,mult,F_calc,T_hkl,d_hkl,Q_hkl"};
const std::vector<std::string> Prf_Rows = {"SPECTREL", "SPECTREL+IGOR", "SPECTREL+KALEINDAGRAPH", "PICSURE, XVGR",
                                           "XGRACE"};
// Row 1 is stored as Ipr 2 and row 2 as Ipr 3. Ipr 1 belongs to the fourth row of Out_Rows, so two
// pages share this one switch.
const std::vector<std::string> Sub_Rows = {"Calculate Profile for each Phase",
                                           "Calculate Profile + Backgrounf for each Phase"};
const std::vector<std::string> Sch_Rows = {"SCHAKAL Format", "STRUPLO Format"};
// Rows 1, 2 and 3 stand for Jdi 1, -1 and 2. Jdi 3 and 4 belong to the distance grid, so a phase
// using those has no row here.
const std::vector<std::string> Atm_Rows = {"Atoms within a primitive cell for magnetic phase",
                                           "Magnetic phase information for the magnetic-structure viewer",
                                           "Atoms inside a conventional cell"};

// One check-box column per pattern or phase, titled with its number. Shape later retitles the
// columns that have no pattern or phase behind them.
Form_Control Check_Grid(int id, int columns, int x, int y) {
    Form_Control g = Form_Item(id, K::Grid, "", x, y, 340, 100);
    for (int c = 1; c <= columns; ++c) {
        Grid_Column col;
        col.title = std::to_string(c);
        col.kind = Grid_Column_Kind::Check_Box;
        col.width = 14;
        g.columns.push_back(col);
    }
    return g;
}

Form_Template Page(int id, const char* caption, std::vector<Form_Control> controls) {
    Form_Template t;
    t.id = id;
    t.caption = caption;
    t.controls = std::move(controls);
    return t;
}

Grid_Column Column(const char* title, Grid_Column_Kind kind, const char* format = "", int width = 40) {
    Grid_Column c;
    c.title = title, c.kind = kind, c.format = format, c.width = width;
    return c;
}

// The columns of the distance grid: seven fixed ones, then a column per
// cation name and one per anion name.
std::vector<Grid_Column> Distance_Columns(int cations, int anions) {
    // The places are fixed by this order: cation name h stands in column 7 + h and anion name h in
    // column 7 + cations + h. With 2 cations and 3 anions the grid has 12 columns, and the second
    // anion is in column 11.
    std::vector<Grid_Column> columns = {Column("GC", Grid_Column_Kind::Check_Box, "", 14),
                                        Column("Max. Distance", Grid_Column_Kind::Real, "(f8.4)"),
                                        Column("Max. Distance (Angle)", Grid_Column_Kind::Real, "(f8.4)"),
                                        Column("BVS", Grid_Column_Kind::Check_Box, "", 14),
                                        Column("N. Cations", Grid_Column_Kind::Integer),
                                        Column("N. Anions", Grid_Column_Kind::Integer),
                                        Column("(%) Tolerance", Grid_Column_Kind::Real, "(f8.3)")};
    for (int h = 0; h < cations; ++h) columns.push_back(Column("Cation", Grid_Column_Kind::Text, "", 24));
    for (int h = 0; h < anions; ++h) columns.push_back(Column("Anion", Grid_Column_Kind::Text, "", 24));
    return columns;
}

// Caps both the columns of the distance grid and the counts read from it, so a large typed number
// cannot widen the grid without limit.
constexpr int Max_Names = 30;  // cation or anion names a phase holds

// State of one open dialog. The page routines work on the form they select, note what they filled,
// and write to the job directly when storing. Undoing a failed store is left to the OK handler,
// which copies the job's parts beforehand.
struct Output_Run {
    Editor& e;
    Kit& kit;
    Korvel::Job_State& job;
    // Const, yet its members are assigned in the store steps: they refer to values in the job, so
    // writing to values.Sho changes the job at once. It must stay declared before nph, which is
    // initialised from it.
    const Korvel::Job_Values values;
    // Here cations and anions count the name columns the distance grid has at present, not the
    // names of one phase. Rebuild_Distance_Grid changes them, and the column arithmetic reads
    // them.
    int npatt, nph, cations = 0, anions = 0;
    // The ticks as filled, by grid, column and row: a switch whose cells are
    // as they were filled keeps the model's value (one the grid cannot show
    // included), so an unchanged dialog changes nothing.
    std::map<std::array<int, 3>, bool> shown;

    // Counts from the job are clamped to what the grids can hold. The name columns are set by the
    // phase with the most names: phases with 2 and 5 cations give five cation columns.
    explicit Output_Run(Editor& ed)
        : e(ed), kit(ed.kit), job(*ed.job), values(Korvel::Job_Values_In(*ed.job)),
          npatt(std::clamp(ed.job->dims.NumPATT, 0, Max_Patterns)), nph(std::clamp(values.Nph, 0, Max_Phases)) {
        for (int p = 1; p <= nph; ++p) {
            cations = std::max(cations, std::clamp(Ph(p).N_cations, 0, Max_Names));
            anions = std::max(anions, std::clamp(Ph(p).N_anions, 0, Max_Names));
        }
    }
    // Takes a 1-based pattern number, as the grid columns count from one.
    Korvel::Pattern_Entry& P(int p) { return job.patt.pattern[std::size_t(p - 1)]; }
    Korvel::Phase_Entry& Ph(int p) { return job.phase.phase[std::size_t(p - 1)]; }
    int Jbt(int p) { return job.stfac.phase[std::size_t(p - 1)].Jbt; }
    // Decides whether the distance and atom pages are in use. Filling, storing and the enabling of
    // the tab pages all ask this, so they agree.
    bool Any_Atoms() {
        for (int p = 1; p <= nph; ++p)
            if (Ph(p).Nat != 0) return true;
        return false;
    }
    // Reads from the form that is selected, so the caller must have selected the grid's page
    // first; the same holds for the other small grid helpers.
    bool Check(int grid, int c, int r) { return kit.Grid_Get_Check(grid, c, r); }
    void Tick(int grid, int c, int r, bool on) { kit.Grid_Put_Check(grid, c, r, on); }
    // Records the ticks after a page is filled. It must run after the last Tick of the fill, or
    // Same would later report a change nobody made.
    void Note(int grid, int columns, int rows) {
        for (int c = 1; c <= columns; ++c)
            for (int r = 1; r <= rows; ++r) shown[{grid, c, r}] = Check(grid, c, r);
    }
    // Compares the present ticks of one column, from row first to last, with the noted ones. A
    // cell that was never noted counts as changed, so a grid without Note would always be stored.
    bool Same(int grid, int c, int first, int last) {
        for (int r = first; r <= last; ++r) {
            const auto it = shown.find({grid, c, r});
            if (it == shown.end() || it->second != Check(grid, c, r)) return false;
        }
        return true;
    }
    void Lock(int grid, int c, int r) { kit.Grid_Cell_State(grid, c, r, Field_State::Read_Only); }
    void Open(int grid, int c, int r) { kit.Grid_Cell_State(grid, c, r, Field_State::Enabled); }

    // Rows labelled, the unused columns "-" and read-only.
    void Shape(int grid, const std::vector<std::string>& rows, int used, int columns) {
        // Must run before any tick is set, since it creates the rows. With 3 patterns in a grid of
        // 7 columns, columns 4 to 7 are titled "-" and locked.
        kit.Grid_Rows(grid, int(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r) kit.Grid_Label_Row(grid, int(r) + 1, rows[r]);
        for (int c = used + 1; c <= columns; ++c) {
            kit.Grid_Column_Title(grid, c, "-");
            for (int r = 1; r <= int(rows.size()); ++r) Lock(grid, c, r);
        }
    }
    // The ticked row of a column when exactly one is ticked, else 0.
    int Ticked_Row(int grid, int c, int rows) {
        // Two ticks in a column of alternatives are ambiguous and count as none.
        int found = 0, n = 0;
        for (int r = 1; r <= rows; ++r)
            if (Check(grid, c, r)) found = r, ++n;
        return n == 1 ? found : 0;
    }
    // Ticks one row and clears the others, so it also resets a column; row 0 would clear all of
    // them.
    void Put_Row(int grid, int c, int rows, int row) {
        for (int r = 1; r <= rows; ++r) Tick(grid, c, r, r == row);
    }
    // Ticking a row of an alternatives column unticks the others.
    void Alternatives(int grid, int c, int r, int rows) {
        // Only a tick clears the others. Unticking the marked row leaves the column empty, which
        // is stored as no choice.
        if (!Check(grid, c, r)) return;
        for (int k = 1; k <= rows; ++k)
            if (k != r) Tick(grid, c, k, false);
    }
    // The refusal of the first number cell that did not read as the pages
    // were stored: the OK is then refused and the job kept as it was.
    std::string refused;
    // With `blank_is_none`, a blank cell (as the grid shows a value not
    // given) is 0.
    float Cell_Real(int grid, int c, int r, bool blank_is_none = false) {
        // Reads a number cell during a store. On failure it returns 0 and notes the refusal
        // instead of stopping; that 0 may be written to the job, and the OK handler then puts the
        // job back.
        double v = 0;
        if (blank_is_none && LTCX_Text::Stripped(kit.Grid_Get_Text(grid, c, r)).empty()) return 0.0f;
        // Clears an older failure first, so that the test after the read concerns this cell alone.
        kit.Form_Read_Failed();
        if (!kit.Grid_Get_Real(grid, c, r, v) || kit.Form_Read_Failed() || !std::isfinite(v)) {
            // Only the first failure is kept for the message; later ones would replace the name of
            // the cell the user should look at first.
            if (refused.empty()) refused = kit.Form_Read_Failure();
            kit.Form_Read_Failed();
            return 0.0f;
        }
        return float(v);
    }

    // ---- general page
    void General_Page(char mode, int grid = 0, int c = 0, int r = 0) {
        switch (LTCX_Ascii::Upper(mode)) {
            case 'F':
                kit.Form_Select(Out_Page);
                kit.Form_Put_Check(1031, values.Sho > 0);
                // Values 0 to 2 map to items 1 to 3. Any other value leaves the box without a
                // choice.
                kit.Form_Put_Option(1032, values.Mat >= 0 && values.Mat <= 2 ? values.Mat + 1 : 0);
                Shape(1514, Out_Rows, npatt, Max_Patterns);
                for (int p = 1; p <= npatt; ++p) {
                    const Korvel::Pattern_Entry& q = P(p);
                    // A tick means exactly 1. An Ls2 of 4, set by the plot page, shows unticked
                    // here, and Same keeps it from being overwritten.
                    Tick(1514, p, 1, q.Ls1 == 1), Tick(1514, p, 2, q.Ls2 == 1), Tick(1514, p, 3, q.Ls3 == 1);
                    // Ioc 2 includes what Ioc 1 does, so it ticks rows 5 and 6 together, while 1
                    // ticks row 5 only.
                    Tick(1514, p, 4, q.Ipr == 1), Tick(1514, p, 5, q.Ioc == 1 || q.Ioc == 2);
                    Tick(1514, p, 6, q.Ioc == 2);
                }
                Note(1514, npatt, 6);
                kit.Form_Select(Sim_Page);
                Shape(1515, {"Simulation diffraction pattern File"}, npatt, Max_Patterns);
                for (int p = 1; p <= npatt; ++p) {
                    // A pattern whose Job is between -1 and 1 has no simulation file, so its cell
                    // is cleared and locked.
                    if (std::abs(P(p).Job) < 2) {
                        Tick(1515, p, 1, false);
                        Lock(1515, p, 1);
                    } else {
                        Tick(1515, p, 1, values.Dum == 1);
                    }
                }
                Note(1515, npatt, 1);
                kit.Form_Select(Sum_Page);
                Shape(1516, {"Analysis of the goodness of the refinement"}, npatt, Max_Patterns);
                for (int p = 1; p <= npatt; ++p) Tick(1516, p, 1, P(p).Ana != 0);
                Note(1516, npatt, 1);
                break;
            case 'S': {
                kit.Form_Select(Out_Page);
                values.Sho = kit.Form_Get_Check(1031) ? 1 : 0;
                // Item 3 gives 2 and item 1 gives 0. An unset box, item 0, would give -1 and is
                // raised to 0.
                values.Mat = std::max(kit.Form_Get_Option(1032) - 1, 0);
                for (int p = 1; p <= npatt; ++p) {
                    Korvel::Pattern_Entry& q = P(p);
                    // Each switch is written only if its cell changed since the fill, so a value
                    // the tick cannot express outlives an unrelated edit.
                    if (!Same(1514, p, 1, 1)) q.Ls1 = Check(1514, p, 1);
                    if (!Same(1514, p, 2, 2)) q.Ls2 = Check(1514, p, 2);
                    if (!Same(1514, p, 3, 3)) q.Ls3 = Check(1514, p, 3);
                    if (!Same(1514, p, 4, 4)) q.Ipr = Check(1514, p, 4);
                    // Rows 5 and 6 together encode Ioc, so they are compared as one. Row 6 decides
                    // first: with both ticked the value is 2, with row 5 alone it is 1.
                    if (!Same(1514, p, 5, 6)) q.Ioc = Check(1514, p, 6) ? 2 : Check(1514, p, 5) ? 1 : 0;
                }
                kit.Form_Select(Sim_Page);
                // Dum is one value for the whole job, so a tick in any simulated pattern sets it.
                for (int p = 1; p <= npatt; ++p)
                    if (std::abs(P(p).Job) >= 2 && Check(1515, p, 1)) values.Dum = 1;
                kit.Form_Select(Sum_Page);
                for (int p = 1; p <= npatt; ++p)
                    if (!Same(1516, p, 1, 1)) P(p).Ana = Check(1516, p, 1) ? 1 : 0;
                break;
            }
            case 'M':
                if (grid != 1514) break;
                // Rows 5 and 6 are kept consistent: clearing 5 clears 6, and ticking 6 ticks 5. A
                // state with only row 6 ticked has no value of its own in Ioc.
                if (r == 5 && !Check(1514, c, 5)) Tick(1514, c, 6, false);
                if (r == 6 && Check(1514, c, 6)) Tick(1514, c, 5, true);
                break;
            default: break;
        }
    }

    // ---- patterns page
    // A range cell read back as it was put keeps the model's value.
    std::map<std::array<int, 3>, std::string> range_text;
    // The cells show four decimals, so reading back an untouched one could round the model. A
    // limit of 10.12344 shows as 10.1234, and as the text has not changed the full value stays.
    void Read_Range(int grid, int p) {
        float* v[2] = {&P(p).Plot_Low, &P(p).Plot_High};
        for (int k = 0; k < 2; ++k) {
            // Column 2 holds the low limit and column 3 the high one. Cells that were locked at
            // the fill have no text on record and are therefore read; a blank is not taken as 0
            // here.
            const auto it = range_text.find({grid, k + 2, p});
            if (it != range_text.end() && it->second == kit.Grid_Get_Text(grid, k + 2, p)) continue;
            *v[k] = Cell_Real(grid, k + 2, p);
        }
    }
    // Unlike the check-box grids, patterns are rows here. At least four rows are shown, and those
    // without a pattern are blank and locked. The on_for function tells whether a pattern's range
    // is in use; only then are its limits shown.
    void Range_Grid(int grid, bool on_for(Output_Run&, int)) {
        kit.Grid_Rows(grid, std::max(npatt, 4));
        for (int p = 1; p <= std::max(npatt, 4); ++p) {
            if (p > npatt) {
                kit.Grid_Label_Row(grid, p, " ");
                for (int c = 1; c <= 3; ++c) Lock(grid, c, p);
                continue;
            }
            kit.Grid_Label_Row(grid, p, "Pattern " + std::to_string(p));
            const bool on = on_for(*this, p);
            Tick(grid, 1, p, on);
            if (on) {
                kit.Grid_Put_Real(grid, 2, p, P(p).Plot_Low, "(f10.4)");
                kit.Grid_Put_Real(grid, 3, p, P(p).Plot_High, "(f10.4)");
                // The text is taken back from the grid after the write, so the later comparison
                // uses the grid's own formatting.
                range_text[{grid, 2, p}] = kit.Grid_Get_Text(grid, 2, p);
                range_text[{grid, 3, p}] = kit.Grid_Get_Text(grid, 3, p);
            } else {
                Lock(grid, 2, p), Lock(grid, 3, p);
            }
        }
    }
    void Patterns_Page(char mode, int grid = 0, int c = 0, int r = 0) {
        switch (LTCX_Ascii::Upper(mode)) {
            case 'F':
                kit.Form_Select(Bac_Page);
                Shape(1517, Bac_Rows, npatt, Max_Patterns);
                kit.Form_Select(Fou_Page);
                Shape(1518, Fou_Rows, npatt, Max_Patterns);
                kit.Form_Select(Hkl_Page);
                Shape(1519, Hkl_Rows, npatt, Max_Patterns);
                kit.Form_Select(Prf_Page);
                Shape(1520, Prf_Rows, npatt, Max_Patterns);
                kit.Form_Select(Sub_Page);
                Shape(1521, Sub_Rows, npatt, Max_Patterns);
                for (int p = 1; p <= npatt; ++p) {
                    const Korvel::Pattern_Entry& q = P(p);
                    kit.Form_Select(Bac_Page);
                    // Ppl 2 and 3 are rows 1 and 2. Other values tick nothing and are kept as long
                    // as the column is not changed.
                    if (q.Ppl == 2 || q.Ppl == 3) Put_Row(1517, p, 2, q.Ppl - 1);
                    kit.Form_Select(Fou_Page);
                    if (q.Fou >= 1 && q.Fou <= 4) Put_Row(1518, p, 4, q.Fou);
                    kit.Form_Select(Hkl_Page);
                    // The sign of Hkl is not shown: -4 and 4 both tick row 4. An unchanged column
                    // keeps the sign, and a new choice is stored as positive.
                    const int hkl = std::abs(q.Hkl);
                    if (hkl >= 1 && hkl <= 5) Put_Row(1519, p, 5, hkl);
                    // For a pattern with |Job| above 1, the first format lists other quantities,
                    // so the text of row 1 is replaced.
                    if (hkl == 1 && std::abs(q.Job) > 1) kit.Grid_Label_Row(1519, 1, "h,k,l,mult,I_calc,2TH,d_hkl");
                    kit.Form_Select(Prf_Page);
                    // Prf -3 has no row of its own and is shown as row 1, as 1 is; it stays -3
                    // unless the column is changed.
                    if (q.Prf == -3) Put_Row(1520, p, 5, 1);
                    else if (q.Prf >= 1 && q.Prf <= 5) Put_Row(1520, p, 5, q.Prf);
                    kit.Form_Select(Sub_Page);
                    if (q.Ipr == 2 || q.Ipr == 3) Put_Row(1521, p, 2, q.Ipr - 1);
                }
                // Each grid is noted only after all patterns are filled, with its own page
                // selected, because Check reads the selected form.
                for (const auto& [page, grid, rows] : {std::tuple{Bac_Page, 1517, 2}, std::tuple{Fou_Page, 1518, 4},
                                                       std::tuple{Hkl_Page, 1519, 5}, std::tuple{Prf_Page, 1520, 5},
                                                       std::tuple{Sub_Page, 1521, 2}}) {
                    kit.Form_Select(page);
                    Note(grid, npatt, rows);
                }
                kit.Form_Select(Sav_Page);
                // Rpa is one value for the job, so the SAV ticks start out the same for every
                // pattern, while the plot ticks follow each pattern's own Ls2.
                Range_Grid(1525, [](Output_Run& o, int) { return o.values.Rpa == 2; });
                kit.Form_Select(Plot_Page);
                Range_Grid(1526, [](Output_Run& o, int p) { return o.P(p).Ls2 == 4; });
                break;
            case 'S': {
                for (int p = 1; p <= npatt; ++p) {
                    Korvel::Pattern_Entry& q = P(p);
                    kit.Form_Select(Bac_Page);
                    if (!Same(1517, p, 1, 2)) {
                        const int bac = Ticked_Row(1517, p, 2);
                        // Row 2 becomes 3; no row, or more than one, becomes 0.
                        q.Ppl = bac ? bac + 1 : 0;
                    }
                    kit.Form_Select(Fou_Page);
                    if (!Same(1518, p, 1, 4)) q.Fou = Ticked_Row(1518, p, 4);
                    kit.Form_Select(Hkl_Page);
                    if (!Same(1519, p, 1, 5)) q.Hkl = Ticked_Row(1519, p, 5);
                    kit.Form_Select(Prf_Page);
                    if (!Same(1520, p, 1, 5)) q.Prf = Ticked_Row(1520, p, 5);
                    kit.Form_Select(Sub_Page);
                    // Ipr is touched only when a row is ticked. Clearing this page must not undo
                    // the Ipr that the general page may have stored just before.
                    if (!Same(1521, p, 1, 2))
                        if (const int sub = Ticked_Row(1521, p, 2)) q.Ipr = sub + 1;
                }
                kit.Form_Select(Sav_Page);
                bool sav = false;
                // A tick in any row turns the SAV list on for the job, and the ranges of all
                // patterns are then read. This relies on the caller having set Rpa to 0
                // beforehand, as nothing here clears it.
                for (int p = 1; p <= npatt; ++p) sav = sav || Check(1525, 1, p);
                if (sav) {
                    values.Rpa = 2;
                    for (int p = 1; p <= npatt; ++p) Read_Range(1525, p);
                }
                kit.Form_Select(Plot_Page);
                // Runs after the general page has stored its own Ls2, so 4 replaces the 0 or 1
                // from there. The limits are the same two fields the SAV grid uses; when both
                // grids were edited, this later read decides.
                for (int p = 1; p <= npatt; ++p)
                    if (Check(1526, 1, p)) {
                        P(p).Ls2 = 4;
                        Read_Range(1526, p);
                    }
                break;
            }
            case 'M':
                if (grid == 1517 || grid == 1521) Alternatives(grid, c, r, 2);
                else if (grid == 1518) Alternatives(grid, c, r, 4);
                else if (grid == 1519 || grid == 1520) Alternatives(grid, c, r, 5);
                else if (grid == 1525 && c == 1) {
                    // The SAV switch is job-wide, so one tick is copied to every pattern and the
                    // limits are opened or locked for all of them.
                    const bool on = Check(1525, 1, r);
                    for (int p = 1; p <= npatt; ++p) {
                        Tick(1525, 1, p, on);
                        for (int k = 2; k <= 3; ++k) on ? Open(1525, k, p) : Lock(1525, k, p);
                    }
                } else if (grid == 1526 && c == 1) {
                    // The plot switch belongs to one pattern, so only the row that was ticked
                    // changes.
                    const bool on = Check(1526, 1, r);
                    for (int k = 2; k <= 3; ++k) on ? Open(1526, k, r) : Lock(1526, k, r);
                }
                break;
            default: break;
        }
    }

    // ---- phases page
    int Dis_Columns() const { return 7 + cations + anions; }
    // A count that does not read as an integer is taken as 0, and a large one is cut to Max_Names.
    // The failed read may remain on record, so callers clear it afterwards lest it be blamed on a
    // later cell.
    int Dis_Count(int k, int r) {
        int n = 0;
        return kit.Grid_Get_Integer(1524, k, r, n) ? std::clamp(n, 0, Max_Names) : 0;
    }
    void Dis_Row_Fixed(int r, bool gc, bool bvs) {
        // The two distances serve both calculations, so either tick opens them. Counts and
        // tolerance belong to BVS alone.
        for (int k = 2; k <= 3; ++k) (gc || bvs) ? Open(1524, k, r) : Lock(1524, k, r);
        for (int k = 5; k <= 7; ++k) bvs ? Open(1524, k, r) : Lock(1524, k, r);
        // The name cells up to the row's own counts.
        const int nc = bvs ? Dis_Count(5, r) : 0, na = bvs ? Dis_Count(6, r) : 0;
        // Clears a failed count before anything else reads: a blank count is normal in a row
        // without BVS.
        kit.Form_Read_Failed();
        // With a count of 2 in a grid of five cation columns, the first two name cells open and
        // three are locked. The other columns exist for phases with more names.
        for (int h = 1; h <= cations; ++h) h <= nc ? Open(1524, 7 + h, r) : Lock(1524, 7 + h, r);
        for (int h = 1; h <= anions; ++h) h <= na ? Open(1524, 7 + cations + h, r) : Lock(1524, 7 + cations + h, r);
    }
    // What each row of the distance grid said as filled: ticks, numbers by
    // value and names by their place among the cations and anions, so a
    // rebuild that moved the columns or wrote a number anew changes nothing.
    std::map<int, std::string> dis_shown;
    std::string Dis_Row(int p) {
        // Numbers are compared by value: "2.5" and "2.5000" both become "2.500000". Text that is
        // not a number is compared as it stands.
        auto cell = [&](int k) {
            const std::string t = kit.Grid_Get_Text(1524, k, p);
            double v = 0;
            return Read_Real_Text(t, v) ? std::to_string(v) : t;
        };
        // Blank names at the end are dropped, so columns added for another phase do not make this
        // row look changed. A blank between two names is kept, since it shifts the position of the
        // next one.
        auto names = [&](int first, int count) {
            std::vector<std::string> n;
            for (int h = 1; h <= count; ++h) n.push_back(kit.Grid_Get_Text(1524, first + h, p));
            while (!n.empty() && n.back().find_first_not_of(' ') == std::string::npos) n.pop_back();
            std::string t;
            for (const std::string& x : n) t += x + '\t';
            return t;
        };
        std::string t = std::string(Check(1524, 1, p) ? "1" : "0") + (Check(1524, 4, p) ? "1" : "0") + '\t';
        for (int k : {2, 3, 5, 6, 7}) t += cell(k) + '\t';
        // The bar separates cations from anions, so a name moved from the last cation to the first
        // anion still counts as a change.
        return t + names(7, cations) + '|' + names(7 + cations, anions);
    }
    // A row of the distance grid as a rebuild carries it over.
    struct Dis_Saved {
        bool gc = false, bvs = false;
        // Real values cannot be negative in use here, so -1 can mark an empty cell, and 0 remains
        // a value that is written back.
        double distance = -1, angle = -1, tolerance = -1;  // -1: no value
        int cations = 0, anions = 0;
        std::vector<std::string> cation_names, anion_names;
    };
    // Turns a blank, unreadable or non-finite cell into the -1 mark of Dis_Saved.
    double Dis_Value(int k, int r) {
        double v = -1;
        if (!kit.Grid_Get_Real(1524, k, r, v) || !std::isfinite(v)) v = -1;
        return v;
    }
    // Sets the columns of the distance grid for C cation and A anion names
    // and its rows (at least three; those for no phase blank and read-only).
    // Any mode but "ini" carries the rows over: saved first, put back in
    // the new columns after.
    void Rebuild_Distance_Grid(int C, int A, int n, std::string mode) {
        LTCX_Ascii::To_Lower(mode);
        const bool carry = mode != "ini";
        std::vector<Dis_Saved> rows;
        if (carry) {
            // Saving comes before the new counts are set: the anion names stand at 7 + the old
            // cation count, and that place is lost once cations changes.
            for (int r = 1; r <= n; ++r) {
                Dis_Saved d;
                d.gc = Check(1524, 1, r), d.bvs = Check(1524, 4, r);
                // With neither box ticked the distances are not saved, so they come back blank.
                if (d.gc || d.bvs) d.distance = Dis_Value(2, r), d.angle = Dis_Value(3, r);
                // Numbers and names of a row without BVS come along too: they
                // stay on view (read-only) for a BVS ticked again.
                d.cations = Dis_Count(5, r), d.anions = Dis_Count(6, r);
                if (d.cations + d.anions >= 1) d.tolerance = Dis_Value(7, r);
                auto names = [&](std::vector<std::string>& out, int count, int first, int columns) {
                    // The count may just have been raised above the columns that exist, so reading
                    // stops at the old column count; the new cells start empty.
                    for (int h = 1; h <= std::min(count, columns); ++h) {
                        std::string t = kit.Grid_Get_Text(1524, first + h, r).substr(0, 6);
                        while (!t.empty() && t.back() == ' ') t.pop_back();
                        out.push_back(t);
                    }
                };
                names(d.cation_names, d.cations, 7, cations);
                names(d.anion_names, d.anions, 7 + cations, anions);
                rows.push_back(d);
            }
            // Reading blank cells above may have left a failure on record; it is dropped so that
            // it does not reach a later check.
            kit.Form_Read_Failed();
        }
        // From here on the column arithmetic uses the new counts, in step with the columns set
        // next.
        cations = C, anions = A;
        kit.Grid_Columns(1524, Distance_Columns(C, A));
        const int shown = std::max(n, 3);
        kit.Grid_Rows(1524, shown);
        for (int r = 1; r <= shown; ++r) {
            // The name cells anew: the columns kept their places, not their names.
            for (int k = 8; k <= Dis_Columns(); ++k) kit.Grid_Put_Text(1524, k, r, "");
            // Filler rows up to the minimum of three have no phase behind them: no label, and
            // every cell locked.
            if (r > n) {
                kit.Grid_Label_Row(1524, r, " ");
                for (int k = 1; k <= Dis_Columns(); ++k) Lock(1524, k, r);
            }
        }
        // On the first fill there is nothing to carry; Phases_Page then labels the rows and writes
        // them from the model.
        if (!carry) return;
        for (int r = 1; r <= n; ++r) {
            const Dis_Saved& d = rows[std::size_t(r - 1)];
            kit.Grid_Label_Row(1524, r, "Phase " + std::to_string(r));
            Tick(1524, 1, r, d.gc);
            Tick(1524, 4, r, d.bvs);
            Open(1524, 1, r), Open(1524, 4, r);
            // The two distance columns share one rule: locked without either tick, otherwise open
            // and written only if a value was saved.
            for (const auto& [k, v] : {std::pair{2, d.distance}, std::pair{3, d.angle}}) {
                if (!d.gc && !d.bvs) {
                    Lock(1524, k, r);
                    continue;
                }
                // The comparison tells a true 0 from the -1 mark while leaving room for rounding.
                if (v > -0.0001) kit.Grid_Put_Real(1524, k, r, v, "(f8.4)");
                Open(1524, k, r);
            }
            kit.Grid_Put_Integer(1524, 5, r, d.cations);
            kit.Grid_Put_Integer(1524, 6, r, d.anions);
            if (d.cations + d.anions >= 1 && d.tolerance > -0.0001)
                kit.Grid_Put_Real(1524, 7, r, d.tolerance, "(f8.4)");
            // The saved names fit the new columns, because the caller takes the new count from the
            // largest count of all phases and leaves the other one as it was.
            for (int h = 1; h <= int(d.cation_names.size()); ++h)
                kit.Grid_Put_Text(1524, 7 + h, r, d.cation_names[std::size_t(h - 1)]);
            for (int h = 1; h <= int(d.anion_names.size()); ++h)
                kit.Grid_Put_Text(1524, 7 + C + h, r, d.anion_names[std::size_t(h - 1)]);
            for (int k = 5; k <= 7; ++k) d.bvs ? Open(1524, k, r) : Lock(1524, k, r);
            // A name cell is open up to the row's own counts.
            for (int h = 1; h <= C; ++h) d.bvs && h <= d.cations ? Open(1524, 7 + h, r) : Lock(1524, 7 + h, r);
            for (int h = 1; h <= A; ++h) d.bvs && h <= d.anions ? Open(1524, 7 + C + h, r) : Lock(1524, 7 + C + h, r);
        }
    }
    void Phases_Page(char mode, int grid = 0, int c = 0, int r = 0) {
        switch (LTCX_Ascii::Upper(mode)) {
            case 'F':
                kit.Form_Select(Sch_Page);
                Shape(1523, Sch_Rows, nph, Max_Phases);
                // Jvi serves two pages: 1 and 2 are the formats here, 11 is the overlapped peaks
                // list on the next one. A phase can therefore have only one of them.
                for (int p = 1; p <= nph; ++p)
                    if (Ph(p).Jvi == 1 || Ph(p).Jvi == 2) Put_Row(1523, p, 2, Ph(p).Jvi);
                kit.Form_Select(Int_Page);
                Shape(1513, {"Overlapped peaks"}, nph, Max_Phases);
                for (int p = 1; p <= nph; ++p) Tick(1513, p, 1, Ph(p).Jvi == 11);
                Note(1513, nph, 1);
                kit.Form_Select(Sch_Page);
                Note(1523, nph, 2);
                // Without atoms the distance and atom pages are not filled; their tabs are
                // disabled and the store skips them too.
                if (!Any_Atoms()) break;
                kit.Form_Select(Dis_Page);
                // The counts are the ones the page was built with, so this call shapes the rows
                // and clears the name cells without moving any column.
                Rebuild_Distance_Grid(cations, anions, nph, "ini");
                for (int p = 1; p <= nph; ++p) {
                    kit.Grid_Label_Row(1524, p, "Phase " + std::to_string(p));
                    const Korvel::Phase_Entry& ph = Ph(p);
                    // BVS is recorded in two places, the BV_Calc text and Jdi 4. With both
                    // calculations on, Jdi is 3 and only the text tells of BVS, so both are looked
                    // at.
                    const bool bvs = ph.BV_Calc == "BVS";
                    Tick(1524, 1, p, ph.Jdi == 3);
                    Tick(1524, 4, p, ph.Jdi == 4 || bvs);
                    if (ph.Jdi == 3 || ph.Jdi == 4) {
                        kit.Grid_Put_Real(1524, 2, p, ph.Max_dst, "(f8.4)");
                        kit.Grid_Put_Real(1524, 3, p, ph.Max_ang, "(f8.4)");
                    }
                    if (bvs) {
                        kit.Grid_Put_Integer(1524, 5, p, ph.N_cations);
                        kit.Grid_Put_Integer(1524, 6, p, ph.N_anions);
                        kit.Grid_Put_Real(1524, 7, p, ph.BV_Tolerance, "(f8.3)");
                        // A name is shown only if it is within the phase's count and the list
                        // really holds it. Other cells of the row are locked.
                        for (int h = 1; h <= cations; ++h)
                            if (h <= ph.N_cations && h <= int(ph.Cation_Names.size()))
                                kit.Grid_Put_Text(1524, 7 + h, p, ph.Cation_Names[std::size_t(h - 1)]);
                            else Lock(1524, 7 + h, p);
                        for (int h = 1; h <= anions; ++h)
                            if (h <= ph.N_anions && h <= int(ph.Anion_Names.size()))
                                kit.Grid_Put_Text(1524, 7 + cations + h, p, ph.Anion_Names[std::size_t(h - 1)]);
                            else Lock(1524, 7 + cations + h, p);
                    }
                    for (int k = 2; k <= 3; ++k)
                        if (ph.Jdi != 3 && ph.Jdi != 4) Lock(1524, k, p);
                    if (!bvs)
                        for (int k = 5; k <= Dis_Columns(); ++k) Lock(1524, k, p);
                }
                // Taken after the whole grid is filled; the store compares each row with this text
                // to see whether the user changed it.
                for (int p = 1; p <= nph; ++p) dis_shown[p] = Dis_Row(p);
                kit.Form_Select(Atm_Page);
                Shape(1522, Atm_Rows, nph, Max_Phases);
                for (int p = 1; p <= nph; ++p) {
                    const int jdi = Ph(p).Jdi;
                    if (jdi == 1) Put_Row(1522, p, 3, 1);
                    else if (jdi == -1) Put_Row(1522, p, 3, 2);
                    else if (jdi == 2) Put_Row(1522, p, 3, 3);
                    else if (jdi == 3 || jdi == 4) {
                        kit.Grid_Column_Title(1522, p, "-");
                        for (int k = 1; k <= 3; ++k) Lock(1522, p, k);
                    }
                }
                Note(1522, nph, 3);
                break;
            case 'S': {
                // Flags are indexed by phase number from 1, hence the extra element. The dis_same
                // flags start as true, because a job without atoms never compares those rows.
                std::vector<char> sch_same(std::size_t(nph) + 1), dis_same(std::size_t(nph) + 1, 1);
                kit.Form_Select(Sch_Page);
                for (int p = 1; p <= nph; ++p) sch_same[std::size_t(p)] = Same(1523, p, 1, 2);
                kit.Form_Select(Int_Page);
                for (int p = 1; p <= nph; ++p) {
                    // Jvi is rewritten only if one of its two pages changed. The check reads grid
                    // 1513, so the Int page must be selected at the top of each round; the loop
                    // body returns to it before it ends.
                    if (sch_same[std::size_t(p)] && Same(1513, p, 1, 1)) continue;
                    kit.Form_Select(Sch_Page);
                    // The graphic format is stored first, and the overlapped list then replaces it
                    // with 11 if it is ticked and the phase has Jbt 2.
                    Ph(p).Jvi = Ticked_Row(1523, p, 2);
                    kit.Form_Select(Int_Page);
                    if (Jbt(p) == 2 && Check(1513, p, 1)) Ph(p).Jvi = 11;
                }
                if (Any_Atoms()) {
                    kit.Form_Select(Dis_Page);
                    for (int p = 1; p <= nph; ++p) {
                        Korvel::Phase_Entry& ph = Ph(p);
                        // An untouched row keeps every field, including digits the cell format
                        // cannot show.
                        if (dis_shown[p] == Dis_Row(p)) continue;
                        dis_same[std::size_t(p)] = 0;
                        const bool gc = Check(1524, 1, p), bvs = Check(1524, 4, p);
                        ph.BV_Calc = bvs ? "BVS" : "   ";
                        // GC takes precedence: with both ticks Jdi is 3 and BVS lives on in
                        // BV_Calc; with BVS alone it is 4; with none it is 0.
                        ph.Jdi = gc ? 3 : bvs ? 4 : 0;
                        if (ph.Jdi == 3 || ph.Jdi == 4) {
                            // A blank counts as 0 and a negative number is raised to 0, while text
                            // that is not a number leads to a refusal.
                            ph.Max_dst = std::max(Cell_Real(1524, 2, p, true), 0.0f);
                            ph.Max_ang = std::max(Cell_Real(1524, 3, p, true), 0.0f);
                        }
                        if (bvs) {
                            int n = 0;
                            // A blank count is 0, but one that does not read is refused, unlike in
                            // Dis_Count, which lets it pass as 0 while the user is still typing.
                            const auto count = [&](int column) {
                                if (LTCX_Text::Stripped(kit.Grid_Get_Text(1524, column, p)).empty()) return 0;
                                if (kit.Grid_Get_Integer(1524, column, p, n)) return std::clamp(n, 0, Max_Names);
                                if (refused.empty()) refused = kit.Form_Read_Failure();
                                kit.Form_Read_Failed();
                                return 0;
                            };
                            ph.N_cations = count(5);
                            ph.N_anions = count(6);
                            ph.BV_Tolerance = std::max(Cell_Real(1524, 7, p, true), 0.0f);
                            // A name beyond the grid's columns (a count raised in the
                            // dialog) keeps what the model held, blank for a new one.
                            auto names = [&](std::vector<std::string>& out, int count, int first, int columns) {
                                // The list is resized to the count first: a smaller count drops
                                // the last names, and a larger one adds blanks of four characters.
                                // Cells that have a column are then rewritten, cut to four
                                // characters.
                                out.resize(std::size_t(count), "    ");
                                for (int h = 1; h <= std::min(count, columns); ++h) {
                                    out[std::size_t(h - 1)] = "    ";
                                    std::string t = kit.Grid_Get_Text(1524, first + h, p);
                                    while (!t.empty() && t.back() == ' ') t.pop_back();
                                    if (!t.empty()) out[std::size_t(h - 1)] = t.substr(0, 4);
                                }
                            };
                            names(ph.Cation_Names, ph.N_cations, 7, cations);
                            names(ph.Anion_Names, ph.N_anions, 7 + cations, anions);
                        }
                    }
                    kit.Form_Select(Atm_Page);
                    for (int p = 1; p <= nph; ++p) {
                        // A changed distance row has just set Jdi to 0, 3 or 4, so the atom choice
                        // must be applied again even if its own ticks did not change. With Jdi 1,
                        // an edited distance row without ticks gives 0, and the tick in row 1
                        // brings back 1.
                        if (dis_same[std::size_t(p)] && Same(1522, p, 1, 3)) continue;
                        const int row = Ticked_Row(1522, p, 3);
                        // With no single row ticked, Jdi stays as the distance step left it.
                        if (row) Ph(p).Jdi = row == 1 ? 1 : row == 2 ? -1 : 2;
                    }
                }
                // More is raised for each phase that has one of these outputs, and it is not
                // lowered here.
                for (int p = 1; p <= nph; ++p)
                    if (Ph(p).Jvi != 0 || Ph(p).Jdi != 0) Ph(p).More = 1;
                break;
            }
            case 'M':
                if (grid == 1523) Alternatives(1523, c, r, 2);
                else if (grid == 1522) Alternatives(1522, c, r, 3);
                else if (grid == 1524 && (c == 1 || c == 4)) Dis_Row_Fixed(r, Check(1524, 1, r), Check(1524, 4, r));
                else if (grid == 1524 && (c == 5 || c == 6)) {
                    // A column for every name of the phase that has most of them.
                    int most = 0;
                    // A wider count in one phase adds columns for all, and lowering the largest
                    // one removes them. Counts of 2, 4 and 3 give four columns.
                    for (int p = 1; p <= nph; ++p) most = std::max(most, Dis_Count(c, p));
                    kit.Form_Read_Failed();
                    Rebuild_Distance_Grid(c == 5 ? most : cations, c == 6 ? most : anions, nph, "modify");
                }
                break;
            default: break;
        }
    }
};

}  // namespace

// Templates that do not depend on the job. The distance page is missing here because its columns
// follow the name counts; Output_Dialog adds it before loading, as the phases tab already lists
// its id.
std::vector<Form_Template> Output_Pages() {
    std::vector<Form_Template> pages;
    Form_Control general_tab = Form_Item(1551, K::Tab_Control, "", 4, 4, 352, 160);
    general_tab.pages = {Out_Page, Sim_Page, Sum_Page};
    pages.push_back(Page(General, "General Output Information", {general_tab}));
    Form_Control patterns_tab = Form_Item(1552, K::Tab_Control, "", 4, 4, 352, 160);
    patterns_tab.pages = {Bac_Page, Fou_Page, Hkl_Page, Prf_Page, Sub_Page, Sav_Page, Plot_Page};
    pages.push_back(Page(Patterns, "Patterns Output Information", {patterns_tab}));
    Form_Control phases_tab = Form_Item(1553, K::Tab_Control, "", 4, 4, 352, 160);
    phases_tab.pages = {Sch_Page, Int_Page, Dis_Page, Atm_Page};
    pages.push_back(Page(Phases, "Phases Output Information", {phases_tab}));

    Form_Control mat = Form_Item(1032, K::Combo_Box, "", 150, 20, 150, 14);
    // The item order is Mat + 1, as General_Page assumes.
    mat.items = {"None", "Correlation Matrix", "Diagonal L.S. Matrix (every cycle)"};
    Form_Control out = Check_Grid(1514, Max_Patterns, 4, 40);
    pages.push_back(Page(Out_Page, "Output Information File (OUT)",
                         {Form_Item(1031, K::Check_Box, "Only Information from the last cycle is printed", 4, 4, 200, 10),
                          Form_Item(1033, K::Label, "Correlation Matrix Ouput:", 4, 22, 140, 10), mat, out}));
    pages.push_back(Page(Sim_Page, "Simulated Diffraction File (SIM)", {Check_Grid(1515, Max_Patterns, 4, 4)}));
    pages.push_back(Page(Sum_Page, "Summary Parameters File (SUM)", {Check_Grid(1516, Max_Patterns, 4, 4)}));
    pages.push_back(Page(Bac_Page, "Background File (BAC)", {Check_Grid(1517, Max_Patterns, 4, 4)}));
    pages.push_back(Page(Fou_Page, "Structure Factors File (FOU)", {Check_Grid(1518, Max_Patterns, 4, 4)}));
    pages.push_back(Page(Hkl_Page, "Reflections File (HKL)", {Check_Grid(1519, Max_Patterns, 4, 4)}));
    pages.push_back(Page(Prf_Page, "Refinement Profile File (PRF)", {Check_Grid(1520, Max_Patterns, 4, 4)}));
    pages.push_back(Page(Sub_Page, "Calculated Profile File (SUB)", {Check_Grid(1521, Max_Patterns, 4, 4)}));
    // The SAV and plot pages share one layout: the tick in column 1, the limits in columns 2 and
    // 3. Range_Grid and Read_Range serve both because of it.
    for (const auto& [id, grid, caption] : {std::tuple{Sav_Page, 1525, "List Reflections File (SAV)"},
                                            std::tuple{Plot_Page, 1526, "Refinement Plot on Screen"}}) {
        Form_Control g = Form_Item(grid, K::Grid, "", 4, 4, 300, 100);
        g.columns = {Column(" ", Grid_Column_Kind::Check_Box, "", 14), Column("TH_min", Grid_Column_Kind::Real, "(f10.4)"),
                     Column("TH_max", Grid_Column_Kind::Real, "(f10.4)")};
        pages.push_back(Page(id, caption, {g}));
    }
    pages.push_back(Page(Sch_Page, "Graphical Format (SCH)", {Check_Grid(1523, Max_Phases, 4, 4)}));
    pages.push_back(Page(Int_Page, "Overlapped peaks List (INT)", {Check_Grid(1513, Max_Phases, 4, 4)}));
    pages.push_back(Page(Atm_Page, "Atoms Information File (ATM)", {Check_Grid(1522, Max_Phases, 4, 4)}));
    return pages;
}

// The distance grid has a column per cation and per anion name of the
// phase that has most of them.
Form_Template Output_Distance_Page(int cations, int anions) {
    // The counts must be those held by Output_Run at loading, or the fill would write names into
    // the wrong columns.
    Form_Control g = Form_Item(1524, K::Grid, "", 4, 4, 344, 110);
    g.columns = Distance_Columns(cations, anions);
    return Page(Dis_Page, "Geometric Calculations (DIS)",
                {g, Form_Item(1527, K::Label, "GC= Active the Geometric Calculations", 4, 118, 200, 10),
                 Form_Item(1528, K::Label, "BVS= Active the Bond Valence Sum calculations", 4, 130, 200, 10)});
}

Form_Template Output_Form() {
    Form_Template t;
    t.id = Dialog;
    t.caption = "Output Information";
    t.width = 370;
    t.height = 290;
    Form_Control kvc = Form_Item(1016, K::Combo_Box, "", 70, 14, 120, 14);
    // Item 1 stands for Kvc 1 and item 2 for Kvc 2.
    kvc.items = {"Overwrite KVC File", "Create CODFIL.NEW"};
    Form_Control tab = Form_Item(1550, K::Tab_Control, "", 6, 86, 358, 180);
    tab.pages = {General, Patterns, Phases};
    t.controls = {Form_Item(1015, K::Group_Box, "KVC Input File", 6, 4, 190, 44),
                  Form_Item(1017, K::Label, "KVC Update:", 12, 16, 56, 10),
                  kvc,
                  Form_Item(1299, K::Check_Box, "Classical Output Format for a Single Pattern in KVC File", 12, 32,
                            180, 10),
                  Form_Item(1021, K::Group_Box, "Output Files", 200, 4, 164, 78),
                  Form_Item(1019, K::Check_Box, "Summary of refined parameters (RPA)", 206, 16, 150, 10),
                  Form_Item(1020, K::Check_Box, "Crystallographic Information File (CIF)", 206, 30, 150, 10),
                  Form_Item(1018, K::Check_Box, "List of Symmetry operators on file (SYM)", 206, 44, 150, 10),
                  tab};
    Add_Ok_Cancel(t, 270);
    return t;
}

void Output_Dialog(Editor& e) {
    Kit& kit = e.kit;
    Korvel::Job_State& job = *e.job;
    // Built before the forms, since its constructor works out how many name columns the distance
    // page needs.
    Output_Run o(e);
    std::vector<Form_Template> pages = Output_Pages();
    pages.push_back(Output_Distance_Page(o.cations, o.anions));
    if (!kit.Form_Load(Output_Form(), pages)) return;
    kit.Form_Put_Option(1016, o.values.Kvc == 1 ? 1 : 2);
    // The classical layout exists only for one pattern. The disabled state is also what the OK
    // handler checks before it touches the layout or the title.
    if (job.dims.NumPATT >= 2) kit.Form_Field_State(1299, Field_State::Disabled);
    else kit.Form_Put_Check(1299, job.kvc_frame.Single_Pattern_Layout);
    // One value holds three exclusive outputs: negative for CIF, 1 for RPA and 2 for the SAV list
    // on the patterns page.
    kit.Form_Put_Check(1020, o.values.Rpa < 0);
    kit.Form_Put_Check(1019, o.values.Rpa == 1);
    kit.Form_Put_Check(1018, o.values.Sym >= 1);
    o.General_Page('F');
    kit.Form_Select(Patterns);
    // RPA or CIF already occupies Rpa, so the SAV page is closed from the start; the handler below
    // opens it when both boxes are clear.
    if (std::abs(o.values.Rpa) == 1) kit.Form_Tab_Page_Enabled(1552, Sav_Page, false);
    o.Patterns_Page('F');
    kit.Form_Select(Phases);
    if (!o.Any_Atoms()) {
        kit.Form_Tab_Page_Enabled(1553, Dis_Page, false);
        kit.Form_Tab_Page_Enabled(1553, Atm_Page, false);
    }
    bool shifts = false;
    // The overlapped peaks list applies to phases with Jbt 2 only. Without such a phase its page
    // is closed, and the store ignores a tick for any other phase.
    for (int p = 1; p <= o.nph; ++p) shifts = shifts || o.Jbt(p) == 2;
    if (!shifts) kit.Form_Tab_Page_Enabled(1553, Int_Page, false);
    o.Phases_Page('F');
    kit.Form_Select(Dialog);

    Frame_Handlers h;
    h.field = [&](const Form_Message& m) {
        // Keeps the three uses of Rpa apart: ticking RPA or CIF unticks the other, and either one
        // closes the SAV page.
        if (m.form == Dialog && (m.value1 == 1019 || m.value1 == 1020) && m.value1 == m.value2) {
            kit.Form_Select(Dialog);
            if (kit.Form_Get_Check(m.value1)) kit.Form_Put_Check(m.value1 == 1019 ? 1020 : 1019, false);
            // Read after the other box was cleared, so it shows the final state of the pair.
            const bool either = kit.Form_Get_Check(1019) || kit.Form_Get_Check(1020);
            kit.Form_Select(Patterns);
            kit.Form_Tab_Page_Enabled(1552, Sav_Page, !either);
        }
        // A change counts only when it names one cell as both changed and current.
        if (m.control == 0 || m.value1 != m.value2) return;
        // A cell's column and row are packed into value1. The form named in the message is
        // selected next, because the page routines read their ticks from the selected form.
        const int c = Cell_Column(m.value1), r = Cell_Row(m.value1);
        kit.Form_Select(m.form);
        if (m.control == 1513 || m.control == 1522 || m.control == 1523 || m.control == 1524)
            o.Phases_Page('M', m.control, c, r);
        else if (m.control == 1514 || m.control == 1515) o.General_Page('M', m.control, c, r);
        else if ((m.control >= 1517 && m.control <= 1521) || m.control == 1525 || m.control == 1526)
            o.Patterns_Page('M', m.control, c, r);
    };
    h.ok = [&] {
        // The pages are stored whole or not at all: a number cell that does
        // not read is refused naming it, and the job is as it was.
        const Korvel::Job_Values_Kept kvc(job);
        const auto frame = job.kvc_frame;
        const auto patterns = job.patt.pattern;
        const auto phases = job.phase.phase;
        o.refused.clear();
        // Cleared first because Patterns_Page only ever sets it to 2. RPA or CIF is written over
        // it at the end.
        o.values.Rpa = 0;
        // The order matters: the general page writes Ipr and Ls2, and the patterns page may then
        // replace them with a profile choice or the plot value 4.
        o.General_Page('S');
        o.Patterns_Page('S');
        o.Phases_Page('S');
        // The stores run to the end even after a bad cell, so the job is already changed here and
        // must be put back before the message. Returning false refuses the OK.
        if (!o.refused.empty()) {
            kvc.Put_Back(job);
            job.kvc_frame = frame;
            job.patt.pattern = patterns;
            job.phase.phase = phases;
            MW::Show_Error_Message(kit, e.boxes, "Some cells are undefined\n" + o.refused);
            return false;
        }
        kit.Form_Select(Dialog);
        o.values.Kvc = kit.Form_Get_Option(1016) == 2 ? 2 : 1;
        if (kit.Form_Get_Field_State(1299) != Field_State::Disabled) {
            std::string& title = o.values.Title;
            if (kit.Form_Get_Check(1299)) {
                job.kvc_frame.Single_Pattern_Layout = true;
                // The mark is added only if the title does not contain it yet, so repeated OKs do
                // not pile it up. The longer title is cut to 150 characters.
                if (title.find("COMM") == std::string::npos) {
                    title = "COMM " + title;
                    if (title.size() > 150) title.resize(150);
                }
            } else {
                job.kvc_frame.Single_Pattern_Layout = false;
                // Takes off the mark, the character after it and anything before it: "COMM Test"
                // becomes "Test". A title with nothing after the mark becomes empty, which also
                // keeps substr within the string.
                if (const std::size_t i = title.find("COMM"); i != std::string::npos)
                    title = i + 5 < title.size() ? title.substr(i + 5) : std::string();
            }
        }
        // These come last and override a 2 left by the SAV ticks. If both boxes were ticked, CIF
        // would decide.
        if (kit.Form_Get_Check(1019)) o.values.Rpa = 1;
        if (kit.Form_Get_Check(1020)) o.values.Rpa = -1;
        // Any stored value of 1 or more shows as a tick and is written back as 1.
        o.values.Sym = kit.Form_Get_Check(1018) ? 1 : 0;
        e.st.modified = true;
        return true;
    };
    Run_Dialog_Frame(e, Dialog, "dialog_output.htm", h);
}

}  // namespace Tabrell
