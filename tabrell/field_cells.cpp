// The fields of the control file's described lines shown in a dialog: each
// binding names its row, which gives the value's place and its format.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "editor.hpp"
#include "math/fixed_text.hpp"

namespace Tabrell {

namespace {

// The result is dereferenced with no test for a missing row, so a new binding must spell the
// field's name exactly as its block lists it.
const Korvel::Kvc_Field& Row(const Field_Cell& c) {
    // A binding names a row of its block: its own test holds every binding to one.
    return *Korvel::Kvc_Field_Named(c.block, c.field);
}

}  // namespace

// Builds a Fortran-style edit descriptor from the row: width 8 with 4 decimals gives "(f8.4)", or
// "(g8.4)" when the row asks for general form.
std::string Field_Format(const Korvel::Kvc_Field& f) {
    return (f.g_form ? "(g" : "(f") + std::to_string(f.width) + "." + std::to_string(f.decimals) + ")";
}

// A binding's own format wins. With that left empty, the format is worked out from the row, so a
// change of the row's width carries over to such bindings by itself.
std::string Bound_Format(const Field_Cell& c) { return c.own_format.empty() ? Field_Format(Row(c)) : std::string(c.own_format); }

// Finds the cell's value inside the entry the caller hands over, which need not be the one the job
// holds for that pattern. The reference points into that entry, so it must not outlive it.
float& Cell_Real(Korvel::Job_State& job, int pattern, Korvel::Pattern_Entry& entry, const Field_Cell& c) {
    Korvel::Kvc_Records r = Korvel::Kvc_Records_In(job, pattern);
    // Only the local set of records is redirected. The job goes on pointing at its own entry, and
    // the row's place function then resolves against the caller's.
    r.pattern = &entry;
    // A binding of these dialogs names a real of the pattern's entry: its own test holds them to that.
    return *Row(c).place(r).real;
}

namespace {
using Korvel::Kvc_Block;
// One reason shared by the ratio and the two steps below, whose first format has four decimals
// against five or six in the second. In (f11.4) a step of 0.013126 comes out as 0.0131.
constexpr std::string_view Four_Decimals = "the dialog shows four decimals; a value read back unchanged keeps the file's";
}  // namespace

// Each binding gives the block, the row's name and the control's id; the formats and their reason
// follow only where the dialog departs from the row. The array's size is written out, so change it
// with the list: a size too large compiles, but leaves blank bindings at the end that name no row.
const std::array<Field_Cell, 4> Wavelength_Cells = {{
    {Kvc_Block::Wavelength_Line, "Lambda1", 1159},
    {Kvc_Block::Wavelength_Line, "Lambda2", 1160},
    {Kvc_Block::Wavelength_Line, "Ratio", 1161, "(f8.4)", "(f9.5)", Four_Decimals},
    {Kvc_Block::Wavelength_Line, "Wdt", 1168},
}};
// This uses control 1168, as the Wdt of the wavelength line does. The two lists are alternatives
// for one control, and putting both would leave the value of whichever came last.
const std::array<Field_Cell, 1> Tof_Cells = {{
    {Kvc_Block::Tof_Line, "Wdt", 1168, "(f8.4)", "(f8.2)", "the dialog shows the range of a peak alike for every pattern"},
}};
// The three range lists share controls 1165 to 1167 for start, end and step, so one set of
// controls serves whichever list is chosen. Sent0 belongs to this block too, but is bound with the
// geometry cells.
const std::array<Field_Cell, 4> Range_Angle_Cells = {{
    {Kvc_Block::Range_Angle, "PSD", 1169},
    {Kvc_Block::Range_Angle, "Thmin", 1165},
    {Kvc_Block::Range_Angle, "Thmax", 1166},
    {Kvc_Block::Range_Angle, "Step", 1167, "(f11.4)", "(f11.6)", Four_Decimals},
}};
// PSD is left out here and in the next list because those blocks keep it as read, as the table of
// editor rows below records.
const std::array<Field_Cell, 3> Range_Energy_Cells = {{
    {Kvc_Block::Range_Energy, "Thmin", 1165},
    {Kvc_Block::Range_Energy, "Thmax", 1166},
    {Kvc_Block::Range_Energy, "Step", 1167, "(f11.4)", "(f11.6)", Four_Decimals},
}};
constexpr std::string_view Range_Width = "the dialog shows every pattern's range in one width";
// All three cells carry the narrower format, not the step alone, so that they agree with the
// eleven characters used in the other two lists.
const std::array<Field_Cell, 3> Range_Tof_Cells = {{
    {Kvc_Block::Range_Tof, "Thmin", 1165, "(f11.4)", "(f12.4)", Range_Width},
    {Kvc_Block::Range_Tof, "Thmax", 1166, "(f11.4)", "(f12.4)", Range_Width},
    {Kvc_Block::Range_Tof, "Step", 1167, "(f11.4)", "(f12.4)", Range_Width},
}};
// The cells come from two different blocks. That works because each binding carries its own block,
// and the loops below look up every row separately.
const std::array<Field_Cell, 5> Geometry_Cells = {{
    {Kvc_Block::Range_Angle, "Sent0", 1183},
    {Kvc_Block::Wavelength_Line, "Rpolarz", 1095},
    {Kvc_Block::Wavelength_Line, "Cthm", 1096},
    {Kvc_Block::Wavelength_Line, "muR", 1036},
    {Kvc_Block::Wavelength_Line, "AsyLim", 1037},
}};

// Names the same row and control as the Rpolarz of the geometry cells and differs from it in
// format only. It stands apart from that list so that a loop over the list meets control 1095
// once.
const Field_Cell Synchrotron_Polarisation_Cell = {Kvc_Block::Wavelength_Line, "Rpolarz", 1095, "(g12.5)", "(f9.4)",
                                                  "a synchrotron's polarisation factor is shown in general notation"};

// Any value other than 1 or 2 falls through to the angle list, so there is always a list to show.
// The span views a constant array of this file and stays valid after the call.
std::span<const Field_Cell> Range_Cells(int uni) {
    if (uni == 1) return Range_Tof_Cells;
    if (uni == 2) return Range_Energy_Cells;
    return Range_Angle_Cells;
}

void Put_Field_Cells(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells) {
    for (const Field_Cell& c : cells) {
        const Korvel::Kvc_Field& f = Row(c);
        // The place tells the kind of value by which pointer is set: a real is tried first, then
        // an integer. With neither set the row holds a word, which is fetched by a lookup of its
        // own.
        const Korvel::Kvc_Value_Place v = Korvel::Kvc_Place(job, f, pattern);
        if (v.real) kit.Form_Put_Real(c.id, *v.real, Field_Format(f));
        else if (v.integer) kit.Form_Put_Integer(c.id, *v.integer);
        else kit.Form_Put_Text(c.id, *Korvel::Kvc_Word_Place(job, f, pattern));
    }
}

// A trial read that changes nothing in the job: the numbers go into scratch variables and only
// success is reported. Words are not tried, since any text will do for them, and an empty list
// counts as read.
bool Field_Cells_Read(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells) {
    bool all = true;
    for (const Field_Cell& c : cells) {
        const Korvel::Kvc_Value_Place v = Korvel::Kvc_Place(job, Row(c), pattern);
        if (v.real) {
            double x = 0;
            // The read stands before "&& all" on purpose. The other way round, the first failure
            // would short-circuit the test and the cells after it would not be read at all.
            all = kit.Form_Get_Real(c.id, x) && all;
        } else if (v.integer) {
            int n = *v.integer;
            all = kit.Form_Get_Integer(c.id, n) && all;
        }
    }
    return all;
}

// Stores cell by cell: a number that can't be read leaves its old value in the job while the
// others are still written, and nothing is reported. A caller that wants all or nothing has to ask
// Field_Cells_Read first. A word is cut to the row's width after stripping, so what is stripped
// takes up no width, and is trimmed again because the cut may end on a blank.
void Get_Field_Cells(LTCX_UI::Kit& kit, Korvel::Job_State& job, int pattern, std::span<const Field_Cell> cells) {
    for (const Field_Cell& c : cells) {
        const Korvel::Kvc_Value_Place v = Korvel::Kvc_Place(job, Row(c), pattern);
        if (v.real) {
            double x = 0;
            // The job holds single precision, about seven significant digits, so a longer number
            // is rounded here: 16777217 is stored as 16777216.
            if (kit.Form_Get_Real(c.id, x)) *v.real = float(x);
        } else if (v.integer) {
            int n = *v.integer;
            // The job's integer is assigned only after a successful read, so whatever a failed
            // read leaves in n goes no further.
            if (kit.Form_Get_Integer(c.id, n)) *v.integer = n;
        } else {
            // A word of at most the row's width, as the file holds it.
            const std::string typed = kit.Form_Get_Text(c.id);
            *Korvel::Kvc_Word_Place(job, Row(c), pattern) =
                std::string(LTCX_Text::Trimmed(LTCX_Text::Stripped(typed).substr(0, std::size_t(Row(c).width))));
        }
    }
}

// ---- the fields the dialogs edit by controls of their own --------------------------

namespace {

using Forms = std::vector<LTCX_UI::Form_Template>;
// Puts the dialog's main form ahead of its pages, which keep their order; with no pages the result
// is the form alone. Both arguments are taken by value, so the lists of the caller are left as
// they were.
Forms With_Pages(LTCX_UI::Form_Template form, Forms pages) {
    pages.insert(pages.begin(), std::move(form));
    return pages;
}
// These builders take no arguments and return the same type so that the table below can hold a
// pointer to any of them. The numbers a form needs are therefore fixed here.
Forms Profile_Data_Forms() { return With_Pages(Profile_Data_Form(1), Profile_Data_Pages()); }
Forms Geometry_Forms() { return With_Pages(Geometry_Form(1), Geometry_Pages()); }
Forms Refinement_Forms() { return With_Pages(Refinement_Form(), Refinement_Pages()); }
Forms Output_Forms() { return With_Pages(Output_Form(), Output_Pages()); }
// A dialog without pages becomes a list of one form, so that a reader of the table can go through
// every dialog in the same way.
Forms General_Forms() { return {General_Form()}; }
Forms Phases_Forms() { return {Phases_Form()}; }
Forms Points_Forms() { return {Background_Points_Form(2, 1)}; }
Forms Regions_Forms() { return {Excluded_Regions_Form(1)}; }
Forms Scattering_Forms() { return {Scattering_Sets_Form(1)}; }
Forms Restraints_Forms() { return With_Pages(Restraints_Form(), Restraints_Pages({})); }
Forms Background_Forms() { return {Background_Form()}; }
Forms Instrumental_Forms() { return {Instrumental_Form(0, 0, 1)}; }
Forms Microabs_Forms() { return {Microabs_Form(1)}; }

constexpr Kvc_Block Job = Kvc_Block::Job_Line, Out = Kvc_Block::Output_Flags;
constexpr Kvc_Block Wave = Kvc_Block::Wavelength_Line, Tof = Kvc_Block::Tof_Line;
constexpr Kvc_Block Range_E = Kvc_Block::Range_Energy, Range_T = Kvc_Block::Range_Tof;
constexpr Kvc_Block Zero = Kvc_Block::Zero_Angle, Zero_T = Kvc_Block::Zero_Tof, Zero_E = Kvc_Block::Zero_Energy;
// Control marks a row set through a control, Count one whose number follows from the entries
// listed in a dialog, and Kept one that no dialog changes.
constexpr Row_Edit Control = Row_Edit::Control, Count = Row_Edit::Count, Kept = Row_Edit::Kept;

// Covers rows that the cell lists above do not bind; a row given a plain cell there needs no line
// here. Several rows may name one control, as the grid 1415 does. Kept rows have id 0 and a null
// builder, so test the pointer before calling it; their text gives the reason why no dialog edits
// them.
const Row_In_Editor Editor_Rows[] = {
    {Job, "Job", Control, 1153, &Profile_Data_Forms, "the radiation of the pattern's data dialog"},
    {Job, "Npr", Control, 1107, &Profile_Data_Forms, "the peak shape of the pattern's data dialog"},
    {Job, "Nph", Count, 1138, &Phases_Forms, "the phases added and deleted in the phases dialog"},
    {Job, "Nba", Count, 1201, &Points_Forms, "the points of the background dialogs (the kind by their choice)"},
    {Job, "Nex", Count, 1181, &Regions_Forms, "the excluded regions of their dialog"},
    {Job, "Nsc", Count, 1188, &Scattering_Forms, "the scattering sets of their dialog"},
    {Job, "Nor", Control, 1110, &Geometry_Forms, "the preferred-orientation model of the geometry dialog"},
    {Job, "Dum", Control, 1041, &Refinement_Forms, "the stop of the refinement dialog"},
    {Job, "Iwg", Control, 1209, &Refinement_Forms, "the weights of the pattern's page"},
    {Job, "Ilo", Control, 1114, &Geometry_Forms, "the geometry of the geometry dialog"},
    {Job, "Ias", Control, 1212, &Refinement_Forms, "the ordering of the reflections"},
    {Job, "Res", Control, 1108, &Geometry_Forms, "the resolution file of the geometry dialog"},
    {Job, "Nre", Count, 1215, &Restraints_Forms, "the limits of the restraints dialog"},
    {Job, "Cry", Control, 1001, &General_Forms, "the kind of job of the general dialog"},
    {Job, "Uni", Control, 1162, &Profile_Data_Forms, "the x axis of the pattern's data dialog"},
    {Job, "Cor", Control, 1291, &Geometry_Forms, "the intensity corrections of the geometry dialog"},
    {Job, "Opt", Control, 1038, &General_Forms, "the optimised calculation of the general dialog"},
    {Job, "Aut", Kept, 0, nullptr,
     "set for a file made from a template; otherwise the codes stand as the user numbered them"},
    {Job, "Anm", Kept, 0, nullptr, "anomalous difference patterns are set up in the file, not in a dialog"},
    {Job, "Int", Kept, 0, nullptr, "a pattern of integrated intensities is one by its data, not by a choice"},
    {Out, "Ipr", Control, 1514, &Output_Forms, "the listing's grid of the output dialog, and its profile page"},
    {Out, "Ppl", Control, 1517, &Output_Forms, "the background file page of the output dialog"},
    {Out, "Ioc", Control, 1514, &Output_Forms, "the listing's grid of the output dialog"},
    {Out, "Mat", Control, 1032, &Output_Forms, "the correlation matrix of the output dialog"},
    {Out, "Kvc", Control, 1016, &Output_Forms, "the control file written by the run"},
    {Out, "Ls1", Control, 1514, &Output_Forms, "the listing's grid of the output dialog"},
    {Out, "Ls2", Control, 1514, &Output_Forms, "the listing's grid of the output dialog, and its plot range"},
    {Out, "Ls3", Control, 1514, &Output_Forms, "the listing's grid of the output dialog"},
    {Out, "NLI", Count, 1427, &Restraints_Forms, "the linear restraints of the restraints dialog"},
    {Out, "Prf", Control, 1520, &Output_Forms, "the profile file page of the output dialog"},
    {Out, "Ins", Control, 1100, &Profile_Data_Forms, "the data file's format of the pattern's data dialog"},
    {Out, "Rpa", Control, 1019, &Output_Forms, "the parameter files of the output dialog (the CIF check beside)"},
    {Out, "Sym", Control, 1018, &Output_Forms, "the symmetry file of the output dialog"},
    {Out, "Hkl", Control, 1519, &Output_Forms, "the reflection file page of the output dialog"},
    {Out, "Fou", Control, 1518, &Output_Forms, "the structure factor file page of the output dialog"},
    {Out, "Sho", Control, 1031, &Output_Forms, "the last cycle alone in the listing"},
    {Out, "Ana", Control, 1516, &Output_Forms, "the summary file page of the output dialog"},
    {Wave, "Bkpos", Control, 1180, &Background_Forms, "the origin of the polynomial in the background dialog"},
    {Wave, "2nd-muR", Kept, 0, nullptr, "a second absorption is one of the file alone; no dialog shows it"},
    {Tof, "Bkpos", Control, 1180, &Background_Forms, "the origin of the polynomial in the background dialog"},
    {Tof, "Iabscor", Control, 1109, &Geometry_Forms, "the absorption correction of the geometry dialog"},
    {Range_E, "PSD", Kept, 0, nullptr, "the dialogs show it for a 2theta pattern only; kept as read"},
    {Range_E, "Sent0", Kept, 0, nullptr, "the dialogs show it for a 2theta pattern only; kept as read"},
    {Range_T, "PSD", Kept, 0, nullptr, "the dialogs show it for a 2theta pattern only; kept as read"},
    {Range_T, "Sent0", Kept, 0, nullptr, "the dialogs show it for a 2theta pattern only; kept as read"},
    {Zero, "Zero", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero, "SyCos", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero, "SySin", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero, "Lambda", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero, "MORE", Control, 1344, &Microabs_Forms, "the microabsorption switch of its dialog"},
    {Zero_T, "Zero", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero_T, "Dtt1", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero_T, "Dtt2", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero_T, "2ThetaBank", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog (never refined)"},
    {Zero_T, "MORE", Control, 1344, &Microabs_Forms, "the microabsorption switch of its dialog"},
    {Zero_E, "Zero", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero_E, "StE1", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero_E, "StE2", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog, with its code"},
    {Zero_E, "2ThetaBank", Control, 1415, &Instrumental_Forms, "the grid of the instrumental dialog (never refined)"},
    {Zero_E, "MORE", Control, 1344, &Microabs_Forms, "the microabsorption switch of its dialog"},
};

}  // namespace

// The span takes its length from the array, so a row added to the table needs no count changed.
// The table lasts for the whole run, and so does the view.
std::span<const Row_In_Editor> Rows_In_Editor() { return Editor_Rows; }

}  // namespace Tabrell
