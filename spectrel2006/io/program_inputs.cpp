// The input files of DICVOL06, ITO15, TREOR90 and Vectrix from the picked
// peaks: the presets from slot 1 and the search's peak type, the four
// dialogs, and the fixed layouts the programs read.
#include "spectrel2006/io/program_inputs.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/number_text.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/analysis/peak_search.hpp"
#include "spectrel2006/io/io.hpp"
#include "math/string_utilities.hpp"
#include "math/ascii.hpp"
#include "ui/saves.hpp"

namespace Spectrel2006 {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Form_Place;
using K = LTCX_UI::Form_Control_Kind;

namespace {

// Trims as well as lower-casing, so a stored " 2Theta " still equals "2theta" in the comparisons
// of scattering variable and x-space below.
std::string Lower(std::string_view t) {
    std::string s = Trim(t);
    LTCX_Ascii::To_Lower(s);
    return s;
}

// The limit counts bytes. A text already within n comes back unchanged, so the same call serves
// for presets and for what the dialogs return.
std::string Cut(std::string t, std::size_t n) {
    if (t.size() > n) t.resize(n);
    return t;
}

// The three values of the "! WAVE:" line, one blank and F8.5 each.
std::string Wave_Line(const Peak_Input_Source& src) {
    float preset = 0, l1 = 0, l2 = 0, r = 0;
    // These values come from the peak type's table and not from the dialog, so a wavelength edited
    // there changes the WAVE parameter of the file but not this header line. The preset is fetched
    // because the shared routine returns it, and is left unused here.
    Peak_Input_Wavelengths(src, preset, l1, l2, r);
    using LTCX_Format::Fmt_F_Figures_After;
    return "! WAVE: " + Fmt_X(1) + Fmt_F_Figures_After(l1, 8, 5) + Fmt_X(1) + Fmt_F_Figures_After(l2, 8, 5) + Fmt_X(1) +
           Fmt_F_Figures_After(r, 8, 5);
}

}  // namespace

// Copies everything by value, so the presets, the dialogs and the writers all work on one snapshot
// of the state. The separator, x-space, peak type and picks are taken even when no pattern is
// loaded.
Peak_Input_Source Peak_Input_Source_Of(const S_State& s) {
    Peak_Input_Source src;
    // Slot 1 is index 0 of the store. Without a loaded pattern the pointers must not be followed;
    // the names and title then stay empty and lambda1 stays 0.
    if (s.store.nperfiles >= 1) {
        const Diffraction_Pattern& d = *s.store.data[0];
        const Profile_Info& pi = *s.store.info[0];
        src.file_name = pi.file_name;
        src.file_dir = pi.file_dir;
        src.instrument = d.instrument;
        src.title = d.title;
        src.scat_var = d.scattering_variable;
        src.lambda1 = d.conversion[0];
    }
    src.sep = s.config.Sep;
    src.xspace = s.plot.XSpace;
    src.peak_type = s.search_conditions.peak_type;
    // The count is held between 0 and Max_Fit_Peaks before it forms the end of the range: a count
    // of -1 gives an empty list instead of an end that lies before the beginning.
    src.peaks.assign(s.fit.Picked_Peaks.begin(), s.fit.Picked_Peaks.begin() + std::clamp(s.fit.Picked_Peak_Count, 0, Max_Fit_Peaks));
    return src;
}

// One table for the detection and for these forms: every program is
// offered the Kalpha1 line of the peak type.
void Peak_Input_Wavelengths(const Peak_Input_Source& src, float& preset, float& l1, float& l2, float& ratio) {
    // The table has to fill l1 first, because the preset is a copy of it.
    Peak_Type_Wavelengths(src.peak_type, src.lambda1, l1, l2, ratio);
    preset = l1;
}

// Sets just the title, the line count and the wavelength; the cell limits, symmetries and
// tolerances keep the defaults of Dicvol_Input.
Dicvol_Input Dicvol_Preset(const Peak_Input_Source& src) {
    Dicvol_Input in;
    in.title = Cut(Trim(src.title), 30);
    // Starts with every picked peak; the user can lower the number in the dialog.
    in.lines = int(src.peaks.size());
    float l1 = 0, l2 = 0, r = 0;
    // in.wave is passed in the place of the preset and so receives the first wavelength directly.
    // The other three results are needed for the call alone.
    Peak_Input_Wavelengths(src, in.wave, l1, l2, r);
    return in;
}

Ito_Input Ito_Preset(const Peak_Input_Source& src) {
    Ito_Input in;
    in.title = Cut(Trim(src.title), 30);
    float l1 = 0, l2 = 0, r = 0;
    Peak_Input_Wavelengths(src, in.wave, l1, l2, r);
    return in;
}

Treor_Input Treor_Preset(const Peak_Input_Source& src) {
    Treor_Input in;
    in.title = Cut(Trim(src.title), 30);
    float l1 = 0, l2 = 0, r = 0;
    Peak_Input_Wavelengths(src, in.wave, l1, l2, r);
    return in;
}

// Takes the title apart at the marks "CELL:" and "SPGR:", which are matched with their case.
// "Sample CELL: 5 5 6 90 90 90 SPGR: I" gives the title "Sample", the cell " 5 5 6 90 90 90" and
// the lattice " I".
Vectrix_Input Vectrix_Preset(const Peak_Input_Source& src) {
    Vectrix_Input in;
    const std::string& t = src.title;
    const std::size_t cell = t.find("CELL:"), spgr = t.find("SPGR:");
    // The title ends where the cell begins; without a "CELL:" mark it is kept whole.
    in.title = Trim_Right(cell == std::string::npos ? t : t.substr(0, cell));
    // The 5 steps over the mark "SPGR:" itself. Without the mark the lattice falls back to a
    // primitive one.
    in.lattice = spgr == std::string::npos ? " P" : Trim_Right(t.substr(spgr + 5));
    if (cell == std::string::npos) {
        // No cell in the title: a complete cell of three edges and three angles is offered for
        // editing, so the field does not start empty.
        in.cell = "   5.5000  5.5000  6.0000   90.0   90.0   90.0";
    } else if (spgr != std::string::npos && spgr < cell) {
        // With the marks in the reverse order no cell text is cut out, and the field is left for
        // the user to fill.
        in.cell.clear();
    } else {
        const std::size_t from = cell + 5;
        // The cell runs up to "SPGR:", or for at most 60 characters when that mark is absent. In
        // this branch a found spgr lies behind the five characters of "CELL:", so spgr - from
        // cannot go below zero.
        in.cell = Trim_Right(spgr == std::string::npos ? t.substr(from, 60) : t.substr(from, spgr - from));
    }
    const std::string sv = Lower(src.scat_var);
    // The tolerance depends on the scattering variable: one value for 2theta, another for time of
    // flight. For other variables it stays empty, and Write_Vectrix_Input then writes no tolerance
    // line.
    in.tolerance = sv == "2theta" ? "  0.300 " : sv == "tof" ? " 2000.00 " : "";
    in.k_range = "   0.0  0.5    0.0  0.5    0.0  0.5 ";
    in.k_div = "      100         100         100 ";
    // The wavelength is held as text here, like the other Vectrix fields, and comes straight from
    // the pattern's lambda1 instead of the peak type's table used by the other three presets.
    in.wave = LTCX_Format::Fmt_F_Figures(src.lambda1, 14, 5);
    // The same limit of 80 is applied again to what the dialog returns.
    for (std::string* f : {&in.title, &in.lattice, &in.cell}) *f = Cut(*f, 80);
    return in;
}

std::string Input_Date_Text(const std::tm& t) {
    // std::tm counts months from 0 and years from 1900, hence the two corrections: tm_mon 2 prints
    // as month 3, and tm_year 100 as 2000. The blank at the end is removed by the writers with
    // Trim_Right.
    return Fmt_I(t.tm_mday, 2) + "/" + Fmt_I(t.tm_mon + 1, 2) + "/" + Fmt_I(t.tm_year + 1900, 4) + " at " +
           Fmt_I(t.tm_hour, 2) + ":" + Fmt_I(t.tm_min, 2) + ":" + Fmt_I(t.tm_sec, 2) + " ";
}

void Write_Dicvol_Input(std::ostream& o, const Peak_Input_Source& src, const Dicvol_Input& in,
                        const std::string& date) {
    // The announced count never exceeds the picks at hand: 40 lines asked for with 25 peaks gives
    // N = 25. Asking for fewer lowers N alone, and the list below still carries every peak.
    const int n = std::min(in.lines, int(src.peaks.size()));
    o << "# Input file for WDICVOL06" << '\n';
    o << "# created by Spectrel-2006:" << Trim_Right(date) << '\n';
    o << "! DATA FILE: " << Trim(src.file_name) << '\n';
    o << "! INSTRM: " << Trim(src.instrument) << '\n';
    o << Wave_Line(src) << '\n';
    o << " " << Trim_Right(in.title) << '\n';
    // The order must follow the names in the trailing label. Eight values of four columns make 32,
    // and the 22 blanks after them put the label at column 55, where the labels of the next three
    // lines also begin while the values fit their fields.
    for (int v : {n, in.itype, in.symmetry[0], in.symmetry[1], in.symmetry[2], in.symmetry[3], in.symmetry[4],
                  in.symmetry[5]})
        o << Fmt_X(1) << Fmt_I(v, 3);
    o << Fmt_X(22) << "! N,ITYPE,JC,JT,JH,JO,JM,JTR" << '\n';
    // Here the volumes come before the beta limits, while the dialog lists beta first. The two
    // orders are independent, so a change in one must not be carried over to the other.
    o << LTCX_Format::Fmt_F_Figures(in.amax, 6, 1) << LTCX_Format::Fmt_F_Figures(in.bmax, 6, 1) << LTCX_Format::Fmt_F_Figures(in.cmax, 6, 1) << LTCX_Format::Fmt_F_Figures(in.volmin, 9, 1)
      << LTCX_Format::Fmt_F_Figures(in.volmax, 9, 1) << LTCX_Format::Fmt_F_Figures(in.bemin, 6, 1) << LTCX_Format::Fmt_F_Figures(in.bemax, 6, 1) << Fmt_X(6)
      << "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX" << '\n';
    o << Fmt_X(1) << LTCX_Format::Fmt_F_Figures_After(in.wave, 8, 5);
    for (float v : {in.poimol, in.dens, in.delden}) o << Fmt_X(1) << LTCX_Format::Fmt_F_Figures_After(v, 8, 3);
    o << Fmt_X(18) << "! WAVE,POIMOL,DENS,DELDEN" << '\n';
    o << Fmt_X(1) << LTCX_Format::Fmt_F_Figures_After(in.eps, 8, 3) << Fmt_X(1) << LTCX_Format::Fmt_F_Figures_After(in.fom, 8, 3);
    // The three switches are written as 0 or 1. The last value, ISUP in the label, is the constant
    // 2 and has no field in the dialog.
    for (int v : {in.n_imp, int(in.zero_search), int(in.zero_refinement), int(in.dicvol06), 2}) o << Fmt_I(v, 4);
    o << Fmt_X(16) << "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, DICVOL06_OPTION, ISUP" << '\n';
    for (const Picked_Peak& p : src.peaks)
        o << LTCX_Format::Fmt_F_Figures(p.position, 14, 5) << LTCX_Format::Fmt_F_Figures(p.intensity, 16, 3) << LTCX_Format::Fmt_F_Figures(p.background, 16, 3) << '\n';
}

// Writes the title, the control line, a line of four values, one position per line and the closing
// lines. Intensities and backgrounds are not passed on to this program.
void Write_Ito_Input(std::ostream& o, const Peak_Input_Source& src, const Ito_Input& in) {
    // A title of nothing but blanks is replaced, so the first line always holds text.
    o << (Trim(in.title).empty() ? std::string("ITO input parameters") : Trim_Right(in.title)) << '\n';
    // Below 0.001 the wavelength counts as not given, and a short line "9" takes the place of the
    // whole control line. The four values and the peaks follow in both cases.
    if (in.wave < 0.001f) {
        o << "9" << '\n';
    } else {
        // Columns 1 to 44 of the control line.
        o << Fmt_I(0, 1) << "0" << Fmt_X(1) << Fmt_I(4, 1) << Fmt_I(0, 2) << Fmt_I(0, 2) << Fmt_I(0, 2)
          << Fmt_F(3.0, 5, 2) << Fmt_F(4.5, 5, 2) << LTCX_String_Utilities::Fixed_Field_Text(in.wave, 10, 5, 5) << Fmt_I(0, 2) << Fmt_I(0, 1)
          << Fmt_I(0, 1);
        // The items before this loop fill 34 columns, with the wavelength in columns 21 to 30;
        // these five numbers of two columns bring the line to 44. Changing one width shifts
        // everything to its right.
        for (int v : {3, 6, 6, 6, 0}) o << Fmt_I(v, 2);
        o << '\n';
    }
    // Of the four ten-column values just the first, the zero shift, comes from the dialog; the
    // others are constants of this writer.
    for (double v : {double(in.zero), 4.0, 14.0, 0.0}) o << LTCX_String_Utilities::Fixed_Field_Text(v, 10, 5, 5);
    o << '\n';
    // ITO reads its columns: a value beyond them keeps their width.
    for (const Picked_Peak& p : src.peaks) o << LTCX_String_Utilities::Fixed_Field_Text(p.position, 10, 5, 5) << '\n';
    // A zero position and the word END close the list, so they must come after the last peak.
    o << "0.0 " << '\n' << "END" << '\n';
}

// Comment lines and title come first, then the peaks, then the keywords. Some keywords are left
// out when their value is zero, so the number of lines varies.
void Write_Treor_Input(std::ostream& o, const Peak_Input_Source& src, const Treor_Input& in) {
    o << "! DATA FILE: " << Trim(src.file_name) << '\n';
    o << "! INSTRM: " << Trim(src.instrument) << '\n';
    o << Wave_Line(src) << '\n';
    o << (Trim(in.title).empty() ? std::string("Treor input parameters") : Trim_Right(in.title)) << '\n';
    for (const Picked_Peak& p : src.peaks)
        o << Fmt_X(2) << LTCX_Format::Fmt_F_Figures_After(p.position, 12, 5) << Fmt_X(2) << LTCX_Format::Fmt_F_Figures_After(p.intensity, 12, 5) << Fmt_X(2)
          << LTCX_Format::Fmt_F_Figures(p.background, 12, 5) << '\n';
    // The line with a single blank separates the peak list from the keyword block.
    o << " " << '\n';
    o << "  CHOICE=" << Fmt_I(in.choice, 1) << "," << '\n';
    o << "  WAVE=" << LTCX_Format::Fmt_F_Figures_After(in.wave, 8, 5) << "," << '\n';
    // A limit of zero or less leaves MONO out altogether, while the default of 125 writes it.
    if (in.beta_max > 0.0f) o << "  MONO=" << LTCX_Format::Fmt_F_Figures_After(in.beta_max, 6, 2) << "," << '\n';
    o << "  VOL=" << LTCX_Format::Fmt_F_Figures_After(in.vol_max, 7, 0) << "," << '\n';
    // Unlike MONO and MERIT this keyword is always written: an edge of 0.001 or less is replaced
    // by 20, the same value as the default in Treor_Input.
    o << "  CEM=" << LTCX_Format::Fmt_F_Figures_After(in.cell_edge > 0.001f ? in.cell_edge : 20.0f, 5, 0) << "," << '\n';
    if (in.fom > 0.001f) o << "  MERIT=" << LTCX_Format::Fmt_F_Figures_After(in.fom, 5, 0) << "," << '\n';
    // Every keyword above ends in a comma; this one closes the block and has to stay last.
    o << "  END*" << '\n';
}

void Write_Vectrix_Input(std::ostream& o, const Peak_Input_Source& src, const Vectrix_Input& in,
                         const std::string& date) {
    o << "! Input file for VECTRIX" << '\n';
    o << "! created by Spectrel-2006:" << Trim_Right(date) << '\n';
    o << "! Data file : " << Trim(src.file_dir) << src.sep << Trim(src.file_name) << '\n';
    o << "TITLE " << Trim_Right(in.title) << '\n';
    o << "SPGR    " << Trim_Right(in.lattice) << '\n';
    o << "CELL    " << Trim_Right(in.cell) << '\n';
    // The index is Vectrix_Input::output. Entry 0 stands for no choice and is a null pointer,
    // which must not reach the stream; the range test on the next line prevents that.
    static const char* const outputs[4] = {nullptr, "SHORT-OUTPUT", "LONG-OUTPUT", "NO-OUTPUT"};
    if (in.output >= 1 && in.output <= 3) o << outputs[in.output] << '\n';
    if (in.special_k) o << "K_COMMENSURATE" << '\n';
    const std::string sv = Lower(src.scat_var);
    // The tolerance keyword follows the scattering variable of the pattern, while the list keyword
    // further down follows the x-space of the plot. A 2theta pattern shown in d-space therefore
    // gets CWTOL together with D_LIST.
    if (sv == "2theta" || sv == "tof")
        o << (sv == "tof" ? "TOFTOL " : "CWTOL ") << Trim_Right(in.wave) << "  " << Trim_Right(in.tolerance) << '\n';
    o << "K_RANGE " << Trim_Right(in.k_range) << '\n';
    o << "K_DIV   " << Trim_Right(in.k_div) << '\n';
    o << "! peak_position  peak_intensity  peak_background" << '\n';
    // The x-space names are compared without their case ("Q-space").
    const std::string xs = Lower(src.xspace);
    // "----", the default x-space of Peak_Input_Source, is treated as 2theta. A name not listed
    // gives a null pointer, which the next statement tests before printing.
    const char* list = xs == "2theta" || xs == "----" ? "2THETA_LIST  "
                       : xs == "tof"                  ? "TOF_LIST  "
                       : xs == "d-space"              ? "D_LIST  "
                       : xs == "q-space"              ? "Q_LIST  "
                       : xs == "s-space"              ? "D*_LIST  "
                                                      : nullptr;
    // The count and the rows below both come from src.peaks, so they agree.
    if (list) o << list << Fmt_I(int(src.peaks.size()), 5) << '\n';
    for (const Picked_Peak& p : src.peaks)
        o << LTCX_Format::Fmt_F_Figures(p.position, 15, 5) << LTCX_Format::Fmt_F_Figures(p.intensity, 15, 5) << LTCX_Format::Fmt_F_Figures(p.background, 15, 5) << '\n';
}

// ------------------------------------------------------------ the dialogs

namespace {

constexpr const char* F_Len = "(F8.2)";
// Wavelengths need the five decimals: 1.54056 would appear as 1.54 under F_Len, and the fields are
// read back after OK.
constexpr const char* F_Wave = "(F10.5)";

// Shows the loaded form until OK or Cancel: true for OK (the form stays
// selected for reading; the caller unloads it). An OK while one of its
// real or whole-number fields holds no number is refused naming the field,
// the form staying.
bool Run_Until_Exit(Kit& kit, int form, std::initializer_list<int> reals = {}, std::initializer_list<int> integers = {}) {
    // The form is shown without blocking the rest of the program, so messages of other forms can
    // also arrive in the loop below and have to be filtered.
    kit.Form_Show(Form_Place::Semi_Modeless);
    for (;;) {
        Form_Message m;
        do {
            // Waits past everything except a request to close or button 1 or 2 of this very form,
            // the numbers given by Exit_Buttons. The form is compared as well, because another
            // form may use the same button numbers.
            m = kit.Wait_Form_Message();
        } while (m.kind != Form_Message_Kind::Close_Request &&
                 !(m.kind == Form_Message_Kind::Push_Button && m.form == form && (m.value1 == 1 || m.value1 == 2)));
        // Selected again after the wait, so that the number check here and the reads in the caller
        // address this form.
        kit.Form_Select(form);
        const bool ok = m.kind == Form_Message_Kind::Push_Button && m.value1 == 1;
        // Cancel and closing leave before the number check, so a half-typed field cannot keep the
        // user in the dialog. After a refused OK the outer loop waits again.
        if (!ok || LTCX_UI::Numbers_Held(kit, reals, integers, "Spectrel-2006")) return ok;
    }
}

void Exit_Buttons(std::vector<Form_Control>& c, int x, int y) {
    // Run_Until_Exit recognises the buttons by the numbers 1 for OK and 2 for Cancel, so these
    // must change together.
    c.push_back(Form_Ctl(1, K::Push_Button, "OK", x, y, 50, 14));
    c.push_back(Form_Ctl(2, K::Push_Button, "Cancel", x + 56, y, 50, 14));
}

// Reads a real field into v; a field that cannot be read keeps the preset.
void Get(Kit& kit, int id, float& v) {
    double d = 0;
    // Infinity and NaN are treated like unreadable text: v is assigned after both tests, and
    // otherwise keeps its value.
    if (kit.Form_Get_Real(id, d) && std::isfinite(d)) v = float(d);
}

// Shows the values in in and writes to them only after OK, so a cancelled dialog leaves the
// presets as they were. Labels have the number of their field plus 1000, as 1384 and 2384.
bool Dicvol_Dialog(Kit& kit, Dicvol_Input& in) {
    Form_Template t;
    t.id = 150;
    t.caption = "Input parameters for DICVOL";
    t.width = 330;
    t.height = 300;
    auto& c = t.controls;
    c.push_back(Form_Ctl(1386, K::Group_Box, "Title", 6, 4, 318, 26));
    c.push_back(Form_Ctl(1385, K::Edit_Field, {}, 12, 14, 300, 12));
    c.push_back(Form_Ctl(1384, K::Integer_Spin, {}, 12, 36, 40, 12));
    c.push_back(Form_Ctl(2384, K::Label, "# of lines used", 56, 38, 80, 10));
    c.push_back(Form_Ctl(1019, K::Group_Box, "Spacing Data:", 6, 52, 150, 60));
    // The position in this array plus one is ITYPE, and the numbers are not in sequence: 1023, the
    // d-spacing, stands third and gives 3, while 1022 gives 4.
    const int radios[4] = {1020, 1021, 1023, 1022};
    const char* const rlabels[4] = {"Theta Bragg", "2-theta angle", "d-spacing", "Q specified"};
    for (int k = 0; k < 4; ++k) c.push_back(Form_Ctl(radios[k], K::Radio_Button, rlabels[k], 12, 62 + 12 * k, 120, 10));
    c.push_back(Form_Ctl(1055, K::Group_Box, "Tested Crystal Symmetry:", 166, 52, 158, 84));
    const char* const sym[6] = {"Cubic", "Tetragonal", "Hexagonal", "Orthorhombic", "Monoclinic", "Triclinic"};
    for (int k = 0; k < 6; ++k) c.push_back(Form_Ctl(1360 + k, K::Check_Box, sym[k], 172, 62 + 12 * k, 120, 10));
    // Label k belongs to control 1366 + k and to entry k of the pointer table further down. The
    // three must keep one order, and k = 7 must remain the wavelength, which has its own format.
    const char* const labels[13] = {": Amax (A)", ": Bmax (A)", ": Cmax (A)", ": BEmin (o)", ": BEmax (o)",
                                    ": VOLmin (A3)", ": VOLmax (A3)", ": Wavelength (A)", ": Mol. weight (g)",
                                    ": Density (g/cm3)", ": Density error", ": Data absolute error (EPS)",
                                    ": Lower figure of merit (FOM)"};
    for (int k = 0; k < 13; ++k) {
        // Seven fields go in the left column and six in the right, where the rows start again from
        // the top: k = 6 lies at x 6, y 226, and k = 7 at x 166, y 142.
        const int x = k < 7 ? 6 : 166, y = 142 + 14 * (k < 7 ? k : k - 7);
        c.push_back(Form_Ctl(1366 + k, K::Edit_Field, {}, x, y, 44, 12));
        c.push_back(Form_Ctl(2366 + k, K::Label, labels[k], x + 48, y + 2, 100, 10));
    }
    c.push_back(Form_Ctl(1379, K::Integer_Spin, {}, 166, 240, 44, 12));
    c.push_back(Form_Ctl(2379, K::Label, ": # Max. impurity lines (eg. 3 or -3)", 214, 242, 110, 10));
    c.push_back(Form_Ctl(1380, K::Check_Box, "A priori search of zero shift", 6, 244, 140, 10));
    c.push_back(Form_Ctl(1381, K::Check_Box, "Zero shift refinement", 6, 256, 140, 10));
    c.push_back(Form_Ctl(1593, K::Check_Box, "DicVOL06 option", 6, 268, 140, 10));
    Exit_Buttons(c, 214, 280);
    kit.Form_Load(t);
    kit.Form_Put_Text(1385, Trim(in.title));
    kit.Form_Put_Integer(1384, in.lines);
    // The resource's state of the spacing choice: 2-theta.
    kit.Form_Put_Radio(1021);
    // Theta and Q are shown but cannot be chosen, which leaves ITYPE at 2 or 3.
    kit.Form_Field_State(1020, LTCX_UI::Field_State::Disabled);
    kit.Form_Field_State(1022, LTCX_UI::Field_State::Disabled);
    for (int k = 0; k < 6; ++k) kit.Form_Put_Check(1360 + k, in.symmetry[std::size_t(k)] != 0);
    // Pointers into the input let one table both fill the fields and take the values back. The
    // beta limits stand before the volumes, as in the labels.
    float* const reals[13] = {&in.amax,  &in.bmax,   &in.cmax, &in.bemin,  &in.bemax, &in.volmin, &in.volmax,
                              &in.wave,  &in.poimol, &in.dens, &in.delden, &in.eps,   &in.fom};
    for (int k = 0; k < 13; ++k) kit.Form_Put_Real(1366 + k, *reals[k], k == 7 ? F_Wave : F_Len);
    kit.Form_Put_Integer(1379, in.n_imp);
    kit.Form_Put_Check(1380, in.zero_search);
    kit.Form_Put_Check(1381, in.zero_refinement);
    kit.Form_Put_Check(1593, in.dicvol06);
    // The numbers must cover the thirteen real fields and both spin fields; one left out would not
    // be checked on OK.
    const bool ok = Run_Until_Exit(kit, 150, {1366, 1367, 1368, 1369, 1370, 1371, 1372, 1373, 1374, 1375, 1376, 1377, 1378},
                                   {1384, 1379});
    if (ok) {
        // The field may hold more than the preset did, so the limit of 30 is applied again.
        in.title = Cut(kit.Form_Get_Text(1385), 30);
        kit.Form_Get_Integer(1384, in.lines);
        // Any change of choice is found by asking through one button of the group; the answer is
        // the number of the chosen button, which the loop looks up in radios.
        const int r = kit.Form_Get_Radio(1021);
        for (int k = 0; k < 4; ++k)
            if (r == radios[k]) in.itype = k + 1;
        for (int k = 0; k < 6; ++k) in.symmetry[std::size_t(k)] = kit.Form_Get_Check(1360 + k) ? 1 : 0;
        for (int k = 0; k < 13; ++k) Get(kit, 1366 + k, *reals[k]);
        kit.Form_Get_Integer(1379, in.n_imp);
        in.zero_search = kit.Form_Get_Check(1380);
        in.zero_refinement = kit.Form_Get_Check(1381);
        in.dicvol06 = kit.Form_Get_Check(1593);
        kit.Form_Read_Failed();
    }
    // Reached after OK and after Cancel alike, and placed behind the reads because they need the
    // form loaded.
    kit.Form_Unload();
    return ok;
}

bool Ito_Dialog(Kit& kit, Ito_Input& in) {
    Form_Template t;
    t.id = 167;
    t.caption = "Input parameters for ITO";
    t.width = 260;
    t.height = 110;
    auto& c = t.controls;
    c.push_back(Form_Ctl(1001, K::Group_Box, "Title", 6, 4, 248, 26));
    c.push_back(Form_Ctl(1594, K::Edit_Field, {}, 12, 14, 236, 12));
    c.push_back(Form_Ctl(1019, K::Group_Box, "Experimental Parameters", 6, 34, 248, 46));
    c.push_back(Form_Ctl(2598, K::Label, "Wavelength (A):", 12, 46, 80, 10));
    c.push_back(Form_Ctl(1598, K::Edit_Field, {}, 100, 44, 60, 12));
    c.push_back(Form_Ctl(2602, K::Label, "zero shift:", 12, 62, 80, 10));
    c.push_back(Form_Ctl(1602, K::Edit_Field, {}, 100, 60, 60, 12));
    Exit_Buttons(c, 144, 88);
    kit.Form_Load(t);
    kit.Form_Put_Text(1594, Trim(in.title));
    kit.Form_Put_Real(1598, in.wave, F_Wave);
    // The zero shift shares the wavelength's format, since the writer also gives it five decimals.
    kit.Form_Put_Real(1602, in.zero, F_Wave);
    const bool ok = Run_Until_Exit(kit, 167, {1598, 1602});
    if (ok) {
        in.title = Cut(kit.Form_Get_Text(1594), 30);
        Get(kit, 1598, in.wave);
        Get(kit, 1602, in.zero);
        kit.Form_Read_Failed();
    }
    kit.Form_Unload();
    return ok;
}

bool Treor_Dialog(Kit& kit, Treor_Input& in) {
    Form_Template t;
    t.id = 168;
    t.caption = "Input paramaters for TREOR";
    t.width = 300;
    t.height = 200;
    auto& c = t.controls;
    c.push_back(Form_Ctl(1001, K::Group_Box, "Title", 6, 4, 288, 26));
    c.push_back(Form_Ctl(1603, K::Edit_Field, {}, 12, 14, 276, 12));
    c.push_back(Form_Ctl(1019, K::Group_Box, "Spacing data type", 6, 34, 140, 50));
    c.push_back(Form_Ctl(1604, K::Radio_Button, "Theta Bragg (\xC2\xBA)", 12, 44, 120, 10));
    c.push_back(Form_Ctl(1605, K::Radio_Button, "2Theta angle (\xC2\xBA)", 12, 56, 120, 10));
    c.push_back(Form_Ctl(1606, K::Radio_Button, "d- spacing (A)", 12, 68, 120, 10));
    c.push_back(Form_Ctl(1055, K::Group_Box, "Unit cell limits", 152, 34, 142, 60));
    // Ordered by place on the form and not by number: 1611, the wavelength, comes before 1610, the
    // zero shift. Labels and pointers follow this order.
    const int ids[6] = {1607, 1608, 1609, 1611, 1610, 1613};
    const char* const labels[6] = {"Cell edge max (A):", "Vol_max (A**3):", "Beta_max (\xC2\xBA):",
                                   "Wavelength (A):",    "Zero shift:",     "F.O.M.:"};
    for (int k = 0; k < 6; ++k) {
        // The single step of 16 carries the fields through three group boxes: k = 0 to 2 lie in
        // the cell limits, k = 3 at y 92 begins the experimental parameters, and k = 5 at y 124 is
        // the stop condition.
        const int y = 44 + 16 * k;
        c.push_back(Form_Ctl(ids[k] + 1000, K::Label, labels[k], 158, y + 2, 70, 10));
        c.push_back(Form_Ctl(ids[k], K::Edit_Field, {}, 232, y, 56, 12));
    }
    c.push_back(Form_Ctl(1056, K::Group_Box, "Experimental parameters", 152, 92, 142, 36));
    c.push_back(Form_Ctl(1111, K::Group_Box, "Stop condition", 152, 124, 142, 20));
    Exit_Buttons(c, 184, 176);
    kit.Form_Load(t);
    kit.Form_Put_Text(1603, Trim(in.title));
    // Any choice other than 2 or 4 is shown as 2theta, and the reading after OK applies the same
    // fallback to 3.
    kit.Form_Put_Radio(in.choice == 2 ? 1604 : in.choice == 4 ? 1606 : 1605);
    float* const reals[6] = {&in.cell_edge, &in.vol_max, &in.beta_max, &in.wave, &in.zero, &in.fom};
    for (int k = 0; k < 6; ++k) kit.Form_Put_Real(ids[k], *reals[k], k == 3 ? F_Wave : F_Len);
    const bool ok = Run_Until_Exit(kit, 168, {ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]});
    if (ok) {
        in.title = Cut(kit.Form_Get_Text(1603), 30);
        const int r = kit.Form_Get_Radio(1605);
        in.choice = r == 1604 ? 2 : r == 1606 ? 4 : 3;
        for (int k = 0; k < 6; ++k) Get(kit, ids[k], *reals[k]);
        kit.Form_Read_Failed();
    }
    kit.Form_Unload();
    return ok;
}

bool Vectrix_Dialog(Kit& kit, Vectrix_Input& in) {
    Form_Template t;
    t.id = 164;
    t.caption = "Input parameters for VECTRIX";
    t.width = 320;
    t.height = 200;
    auto& c = t.controls;
    // All seven values are strings, since some fields hold several numbers at once, such as the
    // six of the cell. That is why Run_Until_Exit gets no lists here and checks no numbers.
    std::string* const texts[7] = {&in.title, &in.lattice, &in.cell, &in.tolerance, &in.k_range, &in.k_div, &in.wave};
    const int ids[7] = {1565, 1566, 1567, 1568, 1569, 1570, 1575};
    const char* const labels[7] = {"Title", "Lattice Type", "Cell Parameters", "Tolerance (TOF/2theta)",
                                   "K range (kxmin,kxmax, ...)", "Number of Points (Na* Nb* Nc*)",
                                   "Wavelength (CW) / Dtt1(TOF)"};
    for (int k = 0; k < 7; ++k) {
        const int y = 6 + 16 * k;
        c.push_back(Form_Ctl(ids[k] + 1000, K::Label, labels[k], 6, y + 2, 110, 10));
        c.push_back(Form_Ctl(ids[k], K::Edit_Field, {}, 120, y, 194, 12));
    }
    c.push_back(Form_Ctl(1571, K::Radio_Button, "Short Output", 6, 122, 100, 10));
    c.push_back(Form_Ctl(1572, K::Radio_Button, "Long Output", 6, 134, 100, 10));
    c.push_back(Form_Ctl(1573, K::Radio_Button, "No output of intermediate calculations", 6, 146, 180, 10));
    c.push_back(Form_Ctl(1574, K::Check_Box, "Search only special k-vectors", 6, 160, 160, 10));
    Exit_Buttons(c, 204, 178);
    kit.Form_Load(t);
    for (int k = 0; k < 7; ++k) kit.Form_Put_Text(ids[k], *texts[k]);
    kit.Form_Put_Check(1574, in.special_k);
    const bool ok = Run_Until_Exit(kit, 164);
    if (ok) {
        for (int k = 0; k < 7; ++k) *texts[k] = Cut(kit.Form_Get_Text(ids[k]), 80);
        const int r = kit.Form_Get_Radio(1571);
        // The buttons 1571 to 1573 become 1 to 3, the index of the output table in
        // Write_Vectrix_Input. No button is set beforehand, and any other answer becomes 0, for
        // which no output line is written.
        in.output = r >= 1571 && r <= 1573 ? r - 1570 : 0;
        in.special_k = kit.Form_Get_Check(1574);
    }
    kit.Form_Unload();
    return ok;
}

// The profile's file name with the extension of the form.
std::string With_Extension(const std::string& file_name, const char* ext) {
    // A profile "scan.dat" becomes "scan.dic" for DICVOL; the caller's ext has to bring its own
    // dot.
    return LTCX_String_Utilities::Without_Extension(Trim(file_name)) + ext;
}

std::string Now_Text() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm t{};
    // Gives local time and fills the t of this function, whereas std::localtime would return a
    // pointer to shared storage.
    localtime_r(&now, &t);
    return Input_Date_Text(t);
}

}  // namespace

void Save_Program_Input(Kit& kit, S_State& s, const std::string& form, bool& error, std::string& message,
                        std::string* written_name) {
    // Assumed failed from the start, so each early return reports an error, a cancel included. It
    // is cleared at the very end, after the file has been committed.
    error = true;
    // Taken once, before the dialog opens: the presets and the written peaks come from the same
    // copy, even if the picks change while the form is shown.
    const Peak_Input_Source src = Peak_Input_Source_Of(s);
    Dicvol_Input dic;
    Ito_Input ito;
    Treor_Input tre;
    Vectrix_Input vec;
    bool ok = false;
    LTCX_UI::File_Request r;
    r.folder = Trim(src.file_dir);
    if (form == "DicvolFormat") {
        dic = Dicvol_Preset(src);
        ok = Dicvol_Dialog(kit, dic);
        r.title = "DicVol06 Data File";
        r.filter = "DicVol06 data file (*.dic)|*.dic;*.dic04;*.dic06|";
        r.initial_name = With_Extension(src.file_name, ".dic");
    } else if (form == "ItoFormat") {
        ito = Ito_Preset(src);
        ok = Ito_Dialog(kit, ito);
        r.title = "Ito15 Data File";
        r.filter = "Ito 15 data file (*.ito)|*.ito|";
        r.initial_name = With_Extension(src.file_name, ".ito");
    } else if (form == "TreorFormat") {
        tre = Treor_Preset(src);
        ok = Treor_Dialog(kit, tre);
        r.title = "Treor90 Data File";
        r.filter = "Treor90 data file (*.inp)|*.inp|";
        r.initial_name = With_Extension(src.file_name, ".inp");
    } else {
        // Reached by every form name not matched above, not just by "vectrixFormat".
        vec = Vectrix_Preset(src);
        ok = Vectrix_Dialog(kit, vec);
        r.title = "Save Satellites Data File";
        r.filter = "vectrix data file (*.sat)|*.sat|";
        r.initial_name = "vectrix.sat";
    }
    // The branches fill the file request even after a cancel; this test keeps the file chooser
    // from opening.
    if (!ok) {
        message = "Cancelled";
        return;
    }
    const std::string name = LTCX_UI::Choose_Save_Name(kit, r, r.title, [](const std::string& p) { return Trim(p); });
    // An empty name means that no file was chosen, and it is tested first so that the overwrite
    // question is not asked for it.
    if (name.empty() || !May_Replace(kit, name, "Over Write this file?", LTCX_UI::Icon::Question)) {
        message = "Cancelled";
        return;
    }
    // Opened after the dialog, the file name and the overwrite question are settled, so a cancel
    // at any of them touches no file.
    LTCX_Files::Output_File out(LTCX_Files::To_Path(name));
    if (out) {
        std::ostream& o = out.Stream();
        // The name tests must match those that chose the dialog, because just one of the four
        // inputs has been filled.
        if (form == "DicvolFormat")
            Write_Dicvol_Input(o, src, dic, Now_Text());
        else if (form == "ItoFormat")
            Write_Ito_Input(o, src, ito);
        else if (form == "TreorFormat")
            Write_Treor_Input(o, src, tre);
        else
            Write_Vectrix_Input(o, src, vec, Now_Text());
    }
    // A file that did not open is never committed, and a failed open and a failed commit share one
    // message with the path and reason.
    if (!out || !out.Commit()) {
        message = (form == "vectrixFormat" ? "Unable to write Satellites data file! " : "Unable to write peaks data file! ") +
                  out.Path_And_Reason();
        return;
    }
    // The caller may pass null when it does not need the name. After a cancel or a failure the
    // string is left untouched.
    if (written_name) *written_name = name;
    error = false;
    message = name;
}

}  // namespace Spectrel2006
