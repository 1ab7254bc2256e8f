// The indexing programs' front ends. Every input file goes beside the data
// file it comes from, is replaced only after a question, is written whole
// or not at all, and a program starts only on Yes.
#include "math/narrowing.hpp"
#include "math/string_utilities.hpp"
#include "spectrel/shell/indexing.hpp"

#include <cstdlib>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "math/files.hpp"
#include "math/fixed_format.hpp"
#include "math/number_text.hpp"
#include "math/fixed_text.hpp"
#include "math/number_words.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/seq/seq_curves.hpp"
#include "spectrel/shell/shell.hpp"

namespace Spectrel {

namespace {

namespace fs = std::filesystem;
using LTCX_Format::Fmt_F;
// The inputs of the indexing programs: their free-format lines keep every
// value (beyond its field after a blank, a small one with its figures), the
// fixed columns of ITO keep their width.
using LTCX_Format::Fmt_F_Figures_After;
using LTCX_String_Utilities::Fixed_Field_Text;
using LTCX_Format::Fmt_I;

std::string Trim(std::string_view t) { return std::string(LTCX_Text::Trimmed(t)); }
std::string Strip(std::string_view t) { return std::string(LTCX_Text::Stripped(t)); }

// Pattern numbers count from 1. The selected pattern goes first, then the first plotted one, and
// the result is at least 1, so the callers can subtract 1 and use it as an index.
int First_Shown(const Spectrel_Params& st) { return st.current_pattern >= 1 ? st.current_pattern : std::max(1, st.plot_first); }

// The name in data_file is preferred and pattern_file_names is the second choice. The result is
// empty when neither has a name for the pattern.
std::string Data_Path(const Session& s) {
    const Spectrel_Params& st = s.st;
    const std::size_t p = std::size_t(First_Shown(st) - 1);
    std::string path = p < st.data_file.size() ? Trim(st.data_file[p].file_name) : std::string();
    if (path.empty() && p < st.pattern_file_names.size()) path = Trim(st.pattern_file_names[p]);
    return path;
}
std::string Data_Name(const Session& s) { return LTCX_Files::To_Path(Data_Path(s)).filename().string(); }
int Data_Format(const Session& s) {
    const std::size_t p = std::size_t(First_Shown(s.st) - 1);
    return p < s.st.data_file.size() ? s.st.data_file[p].format : 0;
}
// Gives write access to the shown pattern's wavelength and lengthens the list with zeros when it
// is too short. Use the reference at once: a later call that lengthens the list can leave it
// dangling.
double& Wavelength(Session& s) {
    std::vector<double>& w = s.st.wavelength;
    const std::size_t p = std::size_t(First_Shown(s.st) - 1);
    if (w.size() <= p) w.resize(p + 1, 0.0);
    return w[p];
}
// The reading counterpart: it leaves the list alone and answers 0.0 for a pattern without an
// entry. The dialogs treat such a small value as not set.
double Wavelength_Of(const Session& s) {
    const std::size_t p = std::size_t(First_Shown(s.st) - 1);
    return p < s.st.wavelength.size() ? s.st.wavelength[p] : 0.0;
}

// A field's number as it is typed (the dialog's fields are checked first,
// each refused naming it, by Typed_Numbers_Read).
bool Read_Real(std::string_view text, float& value) {
    double v = 0;
    // A number can be a valid double and still not fit a float: 1e60 is refused here rather than
    // turned into infinity. On refusal value keeps what it held.
    if (!LTCX_UI::Read_Real_Text(text, v) || !LTCX_Narrow::Fits<float>(v)) return false;
    value = float(v);
    return true;
}
bool Read_Int(std::string_view text, int& value) { return LTCX_UI::Read_Integer_Text(text, value); }

std::string Num(double v) { return transf_variable_text_formate(float(v)); }

// The "! WAVE:" line of the K-alpha choice (none outside 1 to 5).
std::string Wave_Line(const Session& s, double wave) {
    const int c = s.st.doublet_choice;
    if (c < 1 || c > 5) return {};
    // Choice 1 writes the typed wavelength twice with 1.0. Choices 2 to 5 take entries 0 to 3 of
    // the table, so choice 3 reads entry 1, and write its two wavelengths with 0.5.
    const double w1 = c == 1 ? wave : K_Alpha_Table[c - 2].alpha1, w2 = c == 1 ? wave : K_Alpha_Table[c - 2].alpha2;
    return "! WAVE:  " + Fmt_F_Figures_After(w1, 8, 5) + " " + Fmt_F_Figures_After(w2, 8, 5) + (c == 1 ? "  1.0" : "   0.5") + "\n";
}

// Writes the first `values` numbers of each row. A row holds position, intensity and background,
// so values must not exceed 3; the callers pass isup + 1.
std::string Peak_Lines(const Peak_Entries& e, int values) {
    std::string t;
    for (const auto& r : e.rows) {
        for (int k = 0; k < values; ++k) t += "  " + Fmt_F_Figures_After(r[std::size_t(k)], 15, 5);
        t += "\n";
    }
    return t;
}

Dialog_Item Heading(int id, const std::string& text, int x, int y) {
    Dialog_Item i = Placed_Item(Item_Kind::Text, id, text, x, y, 200);
    i.bold = true;
    return i;
}
Dialog_Item Field(int id, int x, int y, int width = 40) {
    Dialog_Item i = Placed_Item(Item_Kind::Edit, id, "", x, y, width, 10);
    i.default_text.clear();
    return i;
}

// Writes `text` to `path` after asking when it exists; false when not
// written (No, or a failure, then shown).
bool Write_Input(Session& s, const std::string& path, const std::string& text) {
    std::error_code ec;
    const fs::path target = LTCX_Files::To_Path(path);
    const std::string name = target.filename().string();
    // A No here returns without any message; only a failed write is reported.
    if (fs::exists(target, ec) &&
        !Seq_Yes(s, "The file " + path + " exists: replace it ?", "Spectrel message: "))
        return false;
    LTCX_Files::Output_File out(target);
    if (out) out.Stream() << text;
    // A file that could not be opened and one that could not be completed share this message. The
    // false result then keeps the DICVOL and TREOR dialogs from offering to run the program.
    if (!out || !out.Commit()) {
        Box(s, "! " + path + " can not be written: " + out.Error() + " !", "Spectrel message: ", true);
        return false;
    }
    Box(s, name + " file has been created", "Spectrel message:");
    return true;
}

// The closing questions of DICVOL06 and TREOR: edit, then run on Yes only.
void Edit_And_Run(Session& s, const std::string& program_label, int line, const std::string& program,
                  const std::string& file) {
    // The edit question comes first, so the user is offered a look at the file before being asked
    // to run the program on it.
    if (Seq_Yes(s, "Edit " + program_label + " input file ?", "")) edition_fichier(s, file);
    if (Seq_Yes(s, "Run " + program_label + " ?", "")) execute(s, line, program, file);
}

// The title, wavelength and zero-shift dialog of ITO and McMaille.
bool Short_Dialog(Session& s, const std::string& routine, int form, const std::string& title, std::string& text,
                  float& zero) {
    Dialog_Table& d = Dialog_Of(s, routine);
    using K = Item_Kind;
    // The items are laid out on the first opening and kept in the session's table; later openings
    // only renew the three texts below.
    if (!d.built) {
        d.form = form, d.title = title, d.width = 300, d.height = 100;
        d.items = {Heading(1, "* TITLE:", 5, 5),
                   Field(2, 5, 17, 280),
                   Heading(3, "* EXPERIMENTAL PARAMETERS:", 5, 35),
                   Placed_Item(K::Text, 4, "Wavelength (\u00c5):", 5, 50, 70),
                   Field(5, 80, 50),
                   Placed_Item(K::Text, 6, "zero_shift:", 140, 50, 50),
                   Field(7, 195, 50),
                   Placed_Item(K::OK, 8, "OK", 60, 75),
                   Placed_Item(K::Cancel, 9, "Cancel", 160, 75)};
        d.built = true;
    }
    d.Find(2)->text = Trim(s.st.main_title).substr(0, 64);
    d.Find(5)->text = Num(Wavelength_Of(s));
    d.Find(7)->text = Num(zero);
    if (dialog_box(s, d) != 1 || !Typed_Numbers_Read(s, d, {5, 7}, {})) return false;
    // The title is cut to 64 characters, both when it is offered and when it is read back.
    text = Trim(d.Find(2)->text).substr(0, 64);
    float wave = 0, z = 0;
    if (!Read_Real(d.Find(5)->text, wave)) return false;
    // The wavelength goes into the session as soon as it is read, while zero changes only after
    // both numbers have been read.
    Wavelength(s) = wave;
    if (!Read_Real(d.Find(7)->text, z)) return false;
    zero = z;
    return true;
}

}  // namespace

// Creates the module on first use and keeps it in the session, so accepted parameters and zero
// shifts survive between openings. The cast relies on the key "indexing_module" being used for
// this type alone, since the slot does not carry the type.
Indexing_Module& Indexing_Of(Session& s) {
    auto& slot = s.dialog_tables["indexing_module"];
    if (!slot) slot = std::make_shared<Indexing_Module>();
    return *static_cast<Indexing_Module*>(slot.get());
}

// Collects the peak list for the input files. isup tells how many numbers follow the position: 2
// for searched peaks, which go first when there are any, 1 for points with an intensity, 0 for
// positions alone. No usable curve gives an empty list.
Peak_Entries Current_Peaks(const Spectrel_Params& st) {
    Peak_Entries e;
    if (st.peaks_from_search && !st.peak_list.empty()) {
        e.isup = 2;
        for (const auto& p : st.peak_list) e.rows.push_back({p.position, p.intensity, p.background});
        return e;
    }
    // The picked or selected points are the curve after the loaded patterns.
    const int slot = st.nb_patterns;
    if (slot < 1 || std::size_t(slot) > st.X.size()) return e;
    const std::vector<float>& x = st.X[std::size_t(slot - 1)];
    // The intensities may be absent or shorter than the positions; each position without one gets
    // 0.
    const std::vector<float>* y = std::size_t(slot) <= st.Y.size() ? &st.Y[std::size_t(slot - 1)] : nullptr;
    e.isup = st.point_mode == 2 ? 1 : 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        e.rows.push_back({x[i], y && i < y->size() ? (*y)[i] : 0.0f, 0.0f});
    return e;
}

// extension is simply appended to the stem, so it may carry more than an extension: for
// /data/ni.10K.dat, ".dic" gives /data/ni.10K.dic and "_mcmy.dat" gives /data/ni.10K_mcmy.dat.
std::string Input_File_Of(const Session& s, const std::string& extension) {
    const fs::path data = LTCX_Files::To_Path(Data_Path(s));
    // The data file's name less its own extension: "ni.10K.dat" gives ni.10K.
    const std::string stem = LTCX_String_Utilities::Without_Extension(data.filename().string());
    // A data file given by its bare name has no folder of its own, so the working folder takes its
    // place.
    const fs::path folder = data.has_parent_path() ? data.parent_path() : LTCX_Files::To_Path(Trim(s.st.working_directory));
    return (folder / (stem + extension)).string();
}

// Builds the whole input as text and writes nothing itself. The order of the values is the format:
// each parameter line ends with a comment naming its values in that order, and the two must be
// changed together. The time stamp is passed in, so the same arguments give the same text.
std::string Dicvol_Text(const Session& s, const Dicvol_Parameters& d, const std::string& title, const Peak_Entries& e,
                        const std::string& stamp) {
    // Begins with a blank, so neighbouring values stay apart even when a number fills its three
    // places.
    auto i3 = [](int v) { return " " + Fmt_I(v, 3); };
    std::string t = "# Input file for WDICVOL06 (created by Spectrel)\n# created by Spectrel: " + stamp + "\n";
    t += "! DATA FILE: " + Data_Name(s) + "\n! INSTRM:" + Fmt_I(Data_Format(s), 3) + "\n";
    t += Wave_Line(s, d.WAVE);
    t += " " + Trim(title) + "\n";
    for (int v : {d.N, d.ITYPE, d.JC, d.JT, d.JH, d.JO, d.JM, d.JTR}) t += i3(v);
    t += std::string(22, ' ') + "! N,ITYPE,JC,JT,JH,JO,JM,JTR \n";
    for (float v : {d.AMAX, d.BMAX, d.CMAX}) t += " " + Fmt_F_Figures_After(v, 5, 1);
    for (float v : {d.VOLMIN, d.VOLMAX}) t += " " + Fmt_F_Figures_After(v, 8, 1);
    for (float v : {d.BEMIN, d.BEMAX}) t += " " + Fmt_F_Figures_After(v, 5, 1);
    t += std::string(6, ' ') + "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX\n";
    t += " " + Fmt_F_Figures_After(d.WAVE, 8, 5);
    for (float v : {d.POIMOL, d.DENS, d.DELDEN}) t += " " + Fmt_F_Figures_After(v, 8, 3);
    t += std::string(18, ' ') + "! WAVE,POIMOL,DENS,DELDEN\n";
    t += " " + Fmt_F_Figures_After(d.EPS, 8, 3) + " " + Fmt_F_Figures_After(d.FOM, 8, 3);
    // isup is written as the last value of this line and also decides how many columns the peak
    // lines below have; the two must agree or the list would be misread.
    for (int v : {d.N_IMP, d.ZERO_search, d.ZERO_refinement, d.DV06_option, e.isup}) t += i3(v);
    t += std::string(16, ' ') + "! EPS, FOM, N_IMP, ZERO_search, ZERO_refinement, DV06_option, ISUP\n";
    return t + Peak_Lines(e, e.isup + 1);
}

std::string Treor_Text(const Session& s, const Treor_Parameters& p, const std::string& title, const Peak_Entries& e) {
    const double wave = Wavelength_Of(s);
    std::string t = "! DATA FILE: " + Data_Name(s) + "\n! INSTRM:" + Fmt_I(Data_Format(s), 3) + "\n";
    // The line holding a single blank separates the peak list from the keywords that follow.
    t += Wave_Line(s, wave) + " " + Trim(title) + "\n" + Peak_Lines(e, e.isup + 1) + " \n";
    t += "  CHOICE=" + Fmt_I(p.CHOICE, 1) + ",\n  WAVE=" + Fmt_F_Figures_After(wave, 8, 5) + ",\n";
    // MONO and MERIT are written only when positive. VOL is written in every case, and CEM is
    // replaced by 20 when it is zero or negative, so those two keywords are present whatever was
    // typed.
    if (p.MONO > 0) t += "  MONO=" + Fmt_F_Figures_After(p.MONO, 6, 2) + ",\n";
    t += "  VOL=" + Fmt_F_Figures_After(p.VOL, 7, 0) + ",\n  CEM=" + Fmt_F_Figures_After(p.CEM > 0 ? p.CEM : 20.0f, 5, 0) + ",\n";
    if (p.MERIT > 0) t += "  MERIT=" + Fmt_F_Figures_After(p.MERIT, 5, 0) + ",\n";
    return t + "  END*\n";
}

// The first values stand in fixed columns without separators, so each width here is part of the
// format; changing one would shift every value after it.
std::string Ito_Text(const Session& s, float zero, const std::string& title, const Peak_Entries& e) {
    const double wave = Wavelength_Of(s);
    std::string t = "NAME= " + Trim(title) + "\n";
    // Without a usable wavelength the whole parameter line is replaced by the single figure 9.
    if (wave >= 0.001) {
        t += Fmt_I(0, 1) + "0" + " " + Fmt_I(4, 1) + Fmt_I(0, 2) + Fmt_I(0, 2) + Fmt_I(0, 2) + Fmt_F(3.0, 5, 2) +
             Fmt_F(4.5, 5, 2) + Fixed_Field_Text(wave, 10, 5, 5) + Fmt_I(0, 2) + Fmt_I(0, 1) + Fmt_I(0, 1);
        for (int v : {3, 6, 6, 6, 0}) t += Fmt_I(v, 2);
        t += "\n";
    } else {
        t += "9\n";
    }
    t += Fixed_Field_Text(zero, 10, 5, 5) + Fmt_F(4.0, 10, 5) + Fmt_F(14.0, 10, 5) + Fmt_F(0.0, 10, 5) + "\n";
    // Only the position of each peak is used; intensity and background are left out.
    for (const auto& r : e.rows) t += Fixed_Field_Text(r[0], 15, 5, 5) + "\n";
    // The value 0.0 closes the peak list, ahead of the END line.
    return t + "0.0 \nEND\n";
}

std::string Mcmaille_Text(const Session& s, float zero, const std::string& title, const Peak_Entries& e) {
    std::string t = Trim(title) + "\n! Wavelength, zeropoint and NGRID (NGRID=3: black box mode)\n";
    t += Fmt_F_Figures_After(Wavelength_Of(s), 10, 6) + "  " + Fmt_F_Figures_After(zero, 6, 3) + "  3\n";
    t += "! List of 2theta positions, intensity (min.=20)\n";
    // Positions alone have no intensity to give, so each gets 100.0, which is above the minimum of
    // 20 named in the heading line. Otherwise the second number of the row is written.
    for (const auto& r : e.rows)
        t += e.isup == 0 ? Fmt_F_Figures_After(r[0], 15, 5) + "   100.0\n" : "  " + Fmt_F_Figures_After(r[0], 12, 5) + "  " + Fmt_F_Figures_After(r[1], 12, 5) + "\n";
    return t;
}

// Runs from the dialog to the started program: set the fields, read them back into the session's
// DICVOL parameters, write the .dic file, then offer to edit and run. dialog_ok turns true only
// once the file is written, so a refusal on the way leaves it false.
void dialog_box_dicvol06(Session& s) {
    Spectrel_Params& st = s.st;
    Indexing_Module& m = Indexing_Of(s);
    Dicvol_Parameters& p = m.dicvol;
    // The defaults are set once per session; afterwards the limits and tolerances keep what the
    // user last entered.
    if (m.dicvol_first_use) {
        p = Dicvol_Parameters{};
        p.WAVE = float(K_Alpha_Table[0].alpha1);
        // The tolerance of 0.03 applies only when cw_data is the one flag set of the three; any
        // other combination starts from 0.
        p.EPS = st.cw_data && !st.tof_data && !st.energy_data ? 0.03f : 0.0f;
        m.dicvol_first_use = false;
    }
    if (st.help_files_on) Call(s, "windic_ins_affichage");
    Dialog_Table& d = Dialog_Of(s, "dialog_box_dicvol06");
    using K = Item_Kind;
    if (!d.built) {
        d.form = 4110, d.title = "Input parameters for DICVOL", d.width = 450, d.height = 285;
        d.items = {Heading(1, "* TITLE:", 5, 5), Field(2, 5, 15, 300), Heading(3, "* NUMBER OF LINES USED:", 5, 30),
                   Field(4, 130, 30), Heading(5, "* SPACING DATA TYPE:", 5, 45)};
        const char* types[4] = {"1:  Theta bragg in degrees", "2:  2-theta angle in degrees",
                                "3:  d-spacing in angstroms", "4:  Q specified in Q-units as E+04/d**2"};
        for (int k = 0; k < 4; ++k) d.items.push_back(Placed_Item(K::Radio, 6 + k, types[k], 10 + 110 * k, 57, 105));
        d.items.push_back(Heading(10, "* TESTED CRYSTAL SYMMETRY:", 5, 72));
        const char* systems[6] = {"cubic", "tetragonal", "hexagonal", "orthorhombic", "monoclinic", "triclinic"};
        for (int k = 0; k < 6; ++k) d.items.push_back(Placed_Item(K::Check, 11 + k, systems[k], 10 + 70 * k, 84, 65));
        d.items.push_back(Heading(17, "* UNIT CELL LIMITS:", 5, 99));
        const char* cell[5] = {"Amax (\u00c5):", "Bmax (\u00c5):", "Cmax (\u00c5):", "BEmin (\u00b0):", "BEmax (\u00b0):"};
        // Labels take the even identifiers 18 to 26 and fields the odd ones 19 to 27. The lists of
        // identifiers further down rely on this numbering.
        for (int k = 0; k < 5; ++k) {
            d.items.push_back(Placed_Item(K::Text, 18 + 2 * k, cell[k], 10 + 88 * k, 111, 45));
            d.items.push_back(Field(19 + 2 * k, 55 + 88 * k, 111, 35));
        }
        d.items.push_back(Placed_Item(K::Text, 28, "VOLmin (\u00c53):", 10, 125, 50));
        d.items.push_back(Field(29, 60, 125));
        d.items.push_back(Placed_Item(K::Text, 30, "VOLmax (\u00c53):", 120, 125, 50));
        d.items.push_back(Field(31, 170, 125));
        d.items.push_back(Heading(32, "* EXPERIMENTAL PARAMETERS:", 5, 140));
        const char* experiment[4] = {"Wavelength (\u00c5):", "Mol. weight (g):", "Density (g/cm3):", "Density error:"};
        for (int k = 0; k < 4; ++k) {
            d.items.push_back(Placed_Item(K::Text, 33 + 2 * k, experiment[k], 10 + 110 * k, 152, 60));
            d.items.push_back(Field(34 + 2 * k, 70 + 110 * k, 152, 35));
        }
        d.items.push_back(Heading(41, "* DICVOL PARAMETERS:", 5, 167));
        d.items.push_back(Placed_Item(K::Text, 42, "Data absolute error (EPS):", 10, 179, 100));
        d.items.push_back(Field(43, 110, 179));
        d.items.push_back(Placed_Item(K::Text, 44, "Lower figure of merit (FOM):", 170, 179, 100));
        d.items.push_back(Field(45, 275, 179));
        d.items.push_back(Placed_Item(K::Text, 46, "Max. number of impurity lines (eg 3 or -3):", 10, 193, 160));
        d.items.push_back(Field(47, 175, 193));
        d.items.push_back(Placed_Item(K::Check, 48, "A priori search of zero_shift", 10, 208, 150));
        d.items.push_back(Placed_Item(K::Check, 49, "Zero shift refinement", 10, 220, 150));
        d.items.push_back(Placed_Item(K::Check, 50, "DICVOL06 option", 10, 232, 150));
        d.items.push_back(Placed_Item(K::OK, 51, "OK", 150, 260));
        d.items.push_back(Placed_Item(K::Cancel, 52, "Cancel", 250, 260));
        d.built = true;
    }
    // Every opening: lines, symmetry, options and title afresh; the rest as
    // the last accepted dialog left it.
    d.Find(2)->text = Trim(st.main_title).substr(0, 64);
    const int points = int(Current_Peaks(st).rows.size());
    // Offers at most 20 lines: 35 peaks give 20, while 12 peaks give 12.
    d.Find(4)->text = std::to_string(std::min(points, 20));
    // All four buttons are cleared first, then one is set from X_space. For an X_space other than
    // 1 or 3 none is set, and ITYPE then keeps its earlier value unless the user picks one.
    for (int id = 6; id <= 9; ++id) d.Find(id)->value = 0;
    if (st.X_space == 1) d.Find(7)->value = 1;
    if (st.X_space == 3) d.Find(8)->value = 1;
    for (int id = 11; id <= 16; ++id) d.Find(id)->value = 0;
    if (Wavelength_Of(s) < 0.01) Wavelength(s) = K_Alpha_Table[0].alpha1;
    // Each value pairs with the identifier at the same place in ids. This list has the angles
    // before the volumes, while the one used for reading has the volumes first; each is right only
    // with its own identifiers.
    const float values[13] = {p.AMAX, p.BMAX, p.CMAX, p.BEMIN, p.BEMAX, p.VOLMIN, p.VOLMAX, float(Wavelength_Of(s)),
                              p.POIMOL, p.DENS, p.DELDEN, p.EPS, p.FOM};
    const int ids[13] = {19, 21, 23, 25, 27, 29, 31, 34, 36, 38, 40, 43, 45};
    for (int k = 0; k < 13; ++k) d.Find(ids[k])->text = Num(values[k]);
    d.Find(47)->text = std::to_string(p.N_IMP);
    d.Find(48)->value = 0, d.Find(49)->value = 1, d.Find(50)->value = 0;
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1 ||
        !Typed_Numbers_Read(s, d, {19, 21, 23, 25, 27, 29, 31, 34, 36, 38, 40, 43, 45}, {4, 47}))
        return;
    const std::string title = Trim(d.Find(2)->text).substr(0, 64);
    if (!Read_Int(d.Find(4)->text, p.N)) return;
    // The user may ask for fewer lines than there are peaks but not for more, so the count written
    // never exceeds the rows that follow.
    p.N = std::min(p.N, points);
    for (int k = 0; k < 4; ++k)
        if (d.Find(6 + k)->value) {
            p.ITYPE = k + 1;
            break;
        }
    int* sym[6] = {&p.JC, &p.JT, &p.JH, &p.JO, &p.JM, &p.JTR};
    bool any = false;
    // The assignment stands to the left of the || on purpose: with any first, the first ticked
    // system would end the evaluation and the remaining flags would keep old values.
    for (int k = 0; k < 6; ++k) any = (*sym[k] = d.Find(11 + k)->value ? 1 : 0) || any;
    // With no symmetry ticked, cubic is tested.
    if (!any) p.JC = 1;
    float* targets[13] = {&p.AMAX, &p.BMAX, &p.CMAX, &p.VOLMIN, &p.VOLMAX, &p.BEMIN, &p.BEMAX,
                          &p.WAVE, &p.POIMOL, &p.DENS, &p.DELDEN, &p.EPS, &p.FOM};
    const int read_ids[13] = {19, 21, 23, 29, 31, 25, 27, 34, 36, 38, 40, 43, 45};
    for (int k = 0; k < 13; ++k) {
        if (!Read_Real(d.Find(read_ids[k])->text, *targets[k])) return;
        // WAVE was read at k = 7, so it already holds the typed wavelength here. A number refused
        // up to this point leaves the session's wavelength unchanged.
        if (k == 10) Wavelength(s) = p.WAVE;
    }
    if (!Read_Int(d.Find(47)->text, p.N_IMP)) return;
    // N_IMP may be negative, so its size is compared: 20 lines with -3 pass, 3 lines with -3 do
    // not. An empty peak list gives N = 0 and stops here whatever N_IMP is.
    if (p.N <= std::abs(p.N_IMP))
        return Box(s, "! Number of impurity lines = Number of peaks !", "Spectrel message: DICVOL input file");
    p.ZERO_search = d.Find(48)->value ? 1 : 0, p.ZERO_refinement = d.Find(49)->value ? 1 : 0;
    p.DV06_option = d.Find(50)->value ? 1 : 0;
    const std::string file = Input_File_Of(s, ".dic");
    // Remembered before writing, so calcul_dicvol opens its selector on this name even if the user
    // declines to replace the file.
    s.run.dicvol_input_file = file;
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    // The stamp, such as 05-03-2020  at 14:07:09, takes 23 characters and its closing zero, which
    // fits the 32 bytes.
    std::strftime(stamp, sizeof stamp, "%d-%m-%Y  at %H:%M:%S", std::localtime(&now));
    const std::string text =
        Dicvol_Text(s, p, Trim(title).empty() ? " DICVOL input parameters: " : title, Current_Peaks(st), stamp);
    if (!Write_Input(s, file, text)) return;
    st.dialog_ok = true;
    Edit_And_Run(s, "DICVOL06", s.run.fixed_program_line[3], st.program_dicvol, file);
}

void dialog_box_treor(Session& s) {
    Spectrel_Params& st = s.st;
    Treor_Parameters& p = Indexing_Of(s).treor;
    // Unlike the DICVOL parameters, these return to fixed values at every opening, so earlier
    // entries for TREOR are not offered again.
    p.VOL = 1500, p.MONO = 125, p.CEM = 20, p.zero_shift = 0, p.MERIT = 10;
    if (st.help_files_on) Call(s, "treor_ins_affichage");
    Dialog_Table& d = Dialog_Of(s, "dialog_box_treor");
    using K = Item_Kind;
    if (!d.built) {
        d.form = 4120, d.title = "Input parameters for TREOR", d.width = 300, d.height = 185;
        d.items = {Heading(1, "* Title:", 5, 5),
                   Field(2, 5, 15, 280),
                   Heading(3, "* Spacing data type:", 5, 30),
                   Placed_Item(K::Radio, 4, "1:  Theta bragg in degrees", 10, 42, 130),
                   Placed_Item(K::Radio, 5, "2:  2-theta angle in degrees", 10, 52, 130),
                   Placed_Item(K::Radio, 6, "3:  d-spacing in angstroms", 10, 62, 130),
                   Heading(7, "* Unit cell limits:", 5, 77),
                   Placed_Item(K::Text, 8, "VOLmax (\u00c53)      :", 10, 89, 70),
                   Field(9, 80, 89),
                   Placed_Item(K::Text, 10, "BETAmax (\u00b0)      :", 140, 89, 70),
                   Field(11, 210, 89),
                   Placed_Item(K::Text, 12, "Cell edge max (A):", 10, 101, 70),
                   Field(13, 80, 101),
                   Heading(14, "* Experimental parameters:", 5, 116),
                   Placed_Item(K::Text, 15, "Wavelength (\u00c5):", 10, 128, 70),
                   Field(16, 80, 128),
                   Placed_Item(K::Text, 17, "zero_shift:", 140, 128, 70),
                   Field(18, 210, 128),
                   Heading(19, "* Figure of merit as stop limit:", 5, 143),
                   Placed_Item(K::Text, 20, "MERIT:", 10, 155, 70),
                   Field(21, 80, 155),
                   Placed_Item(K::OK, 22, "OK", 60, 168),
                   Placed_Item(K::Cancel, 23, "Cancel", 160, 168)};
        d.built = true;
    }
    d.Find(2)->text = Trim(st.main_title).substr(0, 64);
    for (int id = 4; id <= 6; ++id) d.Find(id)->value = 0;
    if (st.X_space == 1) d.Find(5)->value = 1;
    if (st.X_space == 3) d.Find(6)->value = 1;
    if (Wavelength_Of(s) < 0.01) Wavelength(s) = K_Alpha_Table[0].alpha1;
    d.Find(9)->text = Num(p.VOL), d.Find(11)->text = Num(p.MONO), d.Find(13)->text = Num(p.CEM);
    d.Find(16)->text = Num(Wavelength_Of(s)), d.Find(18)->text = Num(p.zero_shift), d.Find(21)->text = Num(p.MERIT);
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1 || !Typed_Numbers_Read(s, d, {9, 11, 13, 16, 18, 21}, {})) return;
    const std::string title = Trim(d.Find(2)->text).substr(0, 64);
    // The first button gives CHOICE 2, the second 3 and the third 4. With none set, CHOICE keeps
    // the value it had.
    for (int k = 0; k < 3; ++k)
        if (d.Find(4 + k)->value) {
            p.CHOICE = k + 2;
            break;
        }
    float wave = 0;
    // The chain stops at the first number refused; those read before it are already stored in p.
    if (!Read_Real(d.Find(9)->text, p.VOL) || !Read_Real(d.Find(11)->text, p.MONO) ||
        !Read_Real(d.Find(13)->text, p.CEM) || !Read_Real(d.Find(16)->text, wave))
        return;
    // A typed wavelength of zero, or a negative one, is replaced by 1.5406, so the WAVE keyword
    // gets a usable number.
    Wavelength(s) = wave < 0.000001f ? 1.5406 : wave;
    if (!Read_Real(d.Find(18)->text, p.zero_shift) || !Read_Real(d.Find(21)->text, p.MERIT)) return;
    const std::string file = Input_File_Of(s, ".inp");
    s.run.treor_input_file = file;
    if (!Write_Input(s, file, Treor_Text(s, p, Trim(title).empty() ? " TREOR input parameters: " : title, Current_Peaks(st))))
        return;
    st.dialog_ok = true;
    Edit_And_Run(s, "WTREOR90", s.run.fixed_program_line[5], st.program_treor, file);
}

// Only writes the .ito file. Running is a separate step, calcul_ito, which asks for the input file
// itself.
void dialog_box_ito(Session& s) {
    Indexing_Module& m = Indexing_Of(s);
    std::string title;
    if (!Short_Dialog(s, "dialog_box_ito", 4130, "Input parameters for ITO", title, m.ito_zero_shift)) return;
    const std::string file = Input_File_Of(s, ".ito");
    s.run.ito_input_file = file;
    Write_Input(s, file, Ito_Text(s, m.ito_zero_shift, title.empty() ? " ITO input parameters: " : title,
                                  Current_Peaks(s.st)));
}

void dialog_box_mcmaille(Session& s) {
    Indexing_Module& m = Indexing_Of(s);
    std::string title;
    if (!Short_Dialog(s, "dialog_box_mcmaille", 4140, "Input parameters for McMaille", title, m.mcmaille_zero_shift))
        return;
    m.mcmaille_input_file = Input_File_Of(s, "_mcmy.dat");
    // Tested after the dialog, so a zero typed by the user is replaced too before the text is
    // built.
    if (Wavelength_Of(s) < 0.001) Wavelength(s) = K_Alpha_Table[0].alpha1;
    Write_Input(s, m.mcmaille_input_file,
                Mcmaille_Text(s, m.mcmaille_zero_shift, title.empty() ? " McMaille input parameters: " : title,
                              Current_Peaks(s.st)));
}

// Records in file_read_ok whether one table file is present and shows a message when it is not.
// The caller does the disk test and passes the answer in. A path without any separator counts as
// failure, without a message.
void mcmaille_hkl_exist(Session& s, const std::string& path, bool exists) {
    const std::size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) {
        s.st.file_read_ok = false;
        return;
    }
    s.st.file_read_ok = exists;
    if (!exists)
        Box(s, "! " + Trim(path.substr(cut + 1)) + " file is missing in the current directory!",
            "Spectrel message: launching McMaille");
}

// Checks the seven files in turn and stops at the first one absent, so the user sees one message
// at most. When file_read_ok is true on return, all seven were found.
void test_mcmaille_files(Session& s) {
    for (const char* name : {"cub.hkl", "hex.hkl", "mon.hkl", "ort.hkl", "rho.hkl", "tet.hkl", "tri.hkl"}) {
        // The name is appended directly, so the working folder has to end with its separator.
        const std::string path = Trim(s.st.working_directory) + name;
        std::error_code ec;
        mcmaille_hkl_exist(s, path, fs::is_regular_file(LTCX_Files::To_Path(path), ec));
        if (!s.st.file_read_ok) return;
    }
}

namespace {

// Chooses an input file; its folder becomes the working folder.
bool Choose_Input(Session& s, const char* title, const char* filter, std::string& remembered) {
    // The last file used opens the selector; a cancelled choice leaves both that name and the
    // working folder unchanged.
    const LTCX_UI::File_Choice c = s.kit.Select_Open_File({title, filter, remembered, s.st.working_directory});
    if (!c.confirmed) return false;
    remembered = c.path;
    Split_Path(s, c.path);
    return true;
}

}  // namespace

void calcul_dicvol(Session& s) {
    if (Choose_Input(s, "Select DICVOL input file:", "DICVOL input files|*.DIC;*.DIC04;*.in|", s.run.dicvol_input_file))
        execute(s, s.run.fixed_program_line[3], s.st.program_dicvol, Trim(s.run.dicvol_input_file));
}

void calcul_treor(Session& s) {
    if (Choose_Input(s, "Select TREOR input file:", "TREOR input files|*.INP|", s.run.treor_input_file))
        execute(s, s.run.fixed_program_line[5], s.st.program_treor, Trim(s.run.treor_input_file));
}

void calcul_ito(Session& s) {
    if (!Choose_Input(s, "Select ITO input file:", "ITO input files|*.ITO|", s.run.ito_input_file)) return;
    // ITO reads its input under one fixed name in the folder it runs in.
    std::string error;
    // Built after the choice, because choosing a file moves the working folder to the folder of
    // that file.
    const fs::path target = LTCX_Files::To_Path(Trim(s.st.working_directory)) / "ito_inp.dat";
    Indexing_Of(s).copy_status =
        LTCX_Files::Copy_Safely(LTCX_Files::To_Path(Trim(s.run.ito_input_file)), target, error);
    if (!Indexing_Of(s).copy_status) Box(s, "! " + target.string() + ": " + error + " !", "Spectrel message: ", true);
    // No file name is passed, unlike for DICVOL and TREOR, because the program finds its input by
    // the fixed name.
    execute(s, s.run.fixed_program_line[6], s.st.program_ito);
}

void calcul_supercell(Session& s) { execute(s, s.run.fixed_program_line[4], s.st.program_supercell); }

void Install_Indexing_Routines(Session& s) {
    for (const auto& [name, f] : {std::pair<const char*, void (*)(Session&)>{"dialog_box_dicvol06", dialog_box_dicvol06},
                                  {"dialog_box_treor", dialog_box_treor}, {"dialog_box_ito", dialog_box_ito},
                                  {"dialog_box_mcmaille", dialog_box_mcmaille}, {"test_mcmaille_files", test_mcmaille_files},
                                  {"calcul_dicvol", calcul_dicvol}, {"calcul_treor", calcul_treor},
                                  {"calcul_ito", calcul_ito}, {"calcul_supercell", calcul_supercell}})
        s.routines[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    // The text is copied into a string because atoi needs a closing zero, which a string_view does
    // not promise. Text that does not start with a number gives 0.
    s.routines["run_progr"] = [](Session& ss, std::string_view n) { run_progr(ss, std::atoi(std::string(n).c_str())); };
}

}  // namespace Spectrel
