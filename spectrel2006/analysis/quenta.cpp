// The embedded constant-wavelength peak fit (Quenta) of slot 1: the fit
// points, LM_Der with its convergence questions, the report, the
// resolution file, the fitted curve with its peaks and the .pik file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "math/files.hpp"
#include "math/line_ends.hpp"
#include "math/fixed_format.hpp"
#include "math/number_text.hpp"
#include "math/profile_finger.hpp"
#include "optimization/peak_limits.hpp"
#include "spectrel2006/analysis/peak_fit.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"

namespace Spectrel2006 {

namespace fs = std::filesystem;
using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_X;
using LTCX_Message_Windows::Ask_Yes_No;
using LTCX_Message_Windows::Show_Error_Message;
using LTCX_Message_Windows::Show_Info_Message;
using LTCX_Message_Windows::Write_Info_Window;

namespace {

// The nine entries of this table and of the two below follow the first nine places of the
// parameter vector: ratio, S_L, D_L, U, V, W, Z, Eta0, X. The loops use one index for label and
// value, so an entry moved in one place must be moved in all.
const char* const Global_Report_Labels[9] = {
    " => Kalph2/Kalph1 ratio    :", " => Asymmetry parameter S_L:", " => Asymmetry parameter D_L:",
    " => Parameter  U           :", " => Parameter  V           :", " => Parameter  W           :",
    " => Parameter  Z           :", " => Parameter Eta0         :", " => Parameter  X           :"};

const char* const Global_Pik_Labels[9] = {
    " <= Kalph2/Kalph1 ratio  &  Flag ", " <= Asymmetry-1(S_L)     &    '  ", " <= Asymmetry-2(D_L)     &    '  ",
    " <= Parameter  U         &    '  ", " <= Parameter  V         &    '  ", " <= Parameter  W         &    '  ",
    " <= Parameter  Z         &    '  ", " <= Parameter Eta0       &    '  ", " <= Parameter  X         &    '  "};

const char* const Global_Info_Labels[9] = {"Kalph2/Kalph1 ratio: ", "Asymmetry-1(S_L)   : ", "Asymmetry-2(D_L)   : ",
                                           "  U-Caglioti       : ", "  V-Caglioti       : ", "  W-Caglioti       : ",
                                           "  Z-(Z/cosTheta)   : ", "  Eta0(PV-function): ", "X(Eta=Eta0+X 2Theta: "};

std::string Info(const char* label, float v, float sd) {
    return label + LTCX_String_Utilities::SetNum_Std(v, sd);
}

// Writes the start values straight from the parameter vector, whose layout the whole fit shares: 9
// global values, nb background heights, then 4 values for each peak. The background positions are
// not parameters and come from the selection.
void Report_Start_Values(std::ostream& o, const Fit_Selection& f, const LSQ_State_Vector& v, int nb, int np) {
    o << " => Wave (A)               :" << Fmt_F(f.Fit_Lambda[0], 14, 6) << Fmt_F(f.Fit_Lambda[1], 14, 6) << '\n';
    o << '\n' << " => Global parameters                 Flag" << '\n';
    for (int k = 0; k < 3; ++k)
        o << Global_Report_Labels[k] << Fmt_F(v.pv[std::size_t(k)], 14, 6) << Fmt_I(v.code[std::size_t(k)], 3) << '\n';
    o << '\n'
      << "      Profile Parameters for Pseudo-Voigt" << '\n'
      << "        pV(x) = ETA* L(x) + (1-ETA)* G(x)" << '\n'
      << "    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT" << '\n'
      << "    ETA  = Eta0 + X * 2T " << '\n'
      << '\n';
    for (int k = 3; k < 9; ++k)
        o << Global_Report_Labels[k] << Fmt_F(v.pv[std::size_t(k)], 14, 6) << Fmt_I(v.code[std::size_t(k)], 3) << '\n';
    o << '\n' << " => Background parameters" << '\n' << "      Scatt. Variable     Background  Flag" << '\n';
    for (int k = 0; k < nb; ++k)
        o << Fmt_F(f.Fit_Background[std::size_t(k)].x, 18, 4) << Fmt_F(v.pv[std::size_t(9 + k)], 18, 4)
          << Fmt_I(v.code[std::size_t(9 + k)], 4) << '\n';
    o << '\n' << "      Position      Intensity      D-Gamma         D-Eta          Flags" << '\n' << '\n';
    for (int j = 0; j < np; ++j) {
        // Start of peak j in the vector. With two background points the first peak begins at 9 + 2
        // = 11 and the second at 15; the order inside is position, intensity, width shift, eta
        // shift.
        const std::size_t b = std::size_t(9 + nb + 4 * j);
        o << Fmt_F(v.pv[b], 14, 6) << Fmt_F(v.pv[b + 1], 14, 2) << Fmt_F(v.pv[b + 2], 14, 6)
          << Fmt_F(v.pv[b + 3], 14, 6) << Fmt_X(5);
        for (int q = 0; q < 4; ++q) o << Fmt_I(v.code[b + std::size_t(q)], 3);
        o << '\n';
    }
    // A nonzero code marks a refined parameter. Run_Quenta counts the same way for the fit's
    // conditions, so the printed total is the number of free parameters the fit is given.
    int nfree = 0;
    for (int k = 0; k < v.np; ++k)
        if (v.code[std::size_t(k)] != 0) ++nfree;
    o << '\n' << " => Total number of refined parameters: " << Fmt_I(nfree, 4) << '\n' << '\n';
}

// The text of a file as it stands, empty when there is none.
bool Read_Whole(const fs::path& p, std::string& text) {
    std::ifstream in(p, std::ios::binary);
    // On failure the caller's string is left as it was, so the caller has to empty it itself.
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

}  // namespace

// Merges the table of earlier runs with the rows of this fit and returns the complete new text; it
// touches no file. Empty old text gives a table of the new rows alone.
std::string Resolution_Table_Text(std::string_view old, std::span<const Resolution_Row> rows) {
    // The earlier rows: every line of five numbers; its comment lines (the
    // peaks that did not split) stay too. The header and the count line are
    // written anew.
    std::vector<Resolution_Row> all;
    std::vector<std::string> comments;
    std::istringstream in{std::string(old)};
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t at = line.find_first_not_of(' ');
        // Drops blank lines and the old count line, known by its "<<<<". The count is worked out
        // again from the merged rows.
        if (at == std::string::npos || line.find("<<<<") != std::string::npos) continue;
        if (line[at] == '!') {
            if (line.find("Resolution function (IRESO=8)") == std::string::npos) comments.push_back(line);
            continue;
        }
        std::istringstream values(line);
        // The classic locale fixes the point as decimal sign, so a global locale with a decimal
        // comma cannot change how the stored numbers are read.
        values.imbue(std::locale::classic());
        Resolution_Row r;
        // A line that does not yield five numbers is left out of the new table.
        if (LTCX_Number_Words::Read_Next(values, r.tth, r.hg, r.hl, r.sl, r.dl)) all.push_back(r);
    }
    for (const Resolution_Row& r : rows) {
        // A row without split widths becomes a comment line, so it does not enter the count and is
        // carried over as a comment by the next run. New rows are added after the old ones, and
        // the stable sort keeps that order where two have the same 2theta.
        if (r.split) {
            all.push_back(r);
            continue;
        }
        comments.push_back("!" + Fmt_F(r.tth, 12, 6) + Fmt_X(1) + "    ******" + "    ******" + Fmt_F(r.sl, 12, 6) +
                           Fmt_F(r.dl, 12, 6) + "   (width not split)");
    }
    // kv2k takes as many rows as the count line says, in ascending order.
    std::stable_sort(all.begin(), all.end(),
                     [](const Resolution_Row& a, const Resolution_Row& b) { return a.tth < b.tth; });
    // The count covers the merged rows without the comment lines: three earlier rows, two split
    // peaks and one unsplit give 5. The comments are written last, so the rows directly follow the
    // count line that announces them.
    std::string text = "! Resolution function (IRESO=8) : 2theta(deg.)   HG(deg.)   HL(deg.)   S_L   D_L\n" + Fmt_X(5) +
                       Fmt_I(long(all.size()), 3) + "    <<<< Include number of points in the following list\n";
    for (const Resolution_Row& r : all)
        text += Fmt_X(1) + Fmt_F(r.tth, 12, 6) + Fmt_X(1) + Fmt_F(r.hg, 12, 6) + Fmt_F(r.hl, 12, 6) +
                Fmt_F(r.sl, 12, 6) + Fmt_F(r.dl, 12, 6) + "\n";
    for (const std::string& c : comments) text += c + "\n";
    return text;
}

// This number fixes the length of the parameter vector. Fill_Quenta_State and the copy back at the
// end of Run_Quenta skip peaks by the same test, selected below 1; a different test in one of them
// would shift the peaks against their values.
int Selected_Peaks(const Fit_Selection& f) {
    int np = 0;
    for (int j = 0; j < f.Fit_Peak_Count; ++j)
        if (f.Fit_Peaks[std::size_t(j)].selected >= 1) ++np;
    return np;
}

// first is the vector index where the peaks begin and stride the number of values per peak;
// Run_Quenta passes 9 + nb and 4. No empty peak gives an empty list.
std::vector<std::string> Empty_Peak_Lines(const LSQ_State_Vector& v, int first, int stride) {
    std::vector<std::string> lines;
    for (int k : LTCX_Optimization_LSQ::Empty_Peaks(v, first, stride))
        lines.push_back(" => Peak " + std::to_string(k) +
                        " has no intensity left (0, its limit): it adds nothing to the fit");
    return lines;
}

// Right-aligns in 18 characters. A text of 18 or more gets one blank in front instead, so it still
// stands apart from the column before it: 12 characters get 6 blanks, 20 become 21.
std::string Field18(const std::string& t) {
    const std::string s = Trim(t);
    return s.size() >= 18 ? " " + s : std::string(18 - s.size(), ' ') + s;
}

// Gives the factor that brings the largest intensity down to 10000, and 1 when none is above that.
// A largest value of 50000 gives 0.2, one of 8000 gives 1, so intensities are never scaled up.
float Intensity_Scale(const LSQ_State_Vector& v, int first, int stride, int np) {
    float e = 10000.0f;
    for (int j = 0; j < np; ++j) e = std::max(e, v.pv[std::size_t(first + stride * j + 1)]);
    return e > 10000.0f ? 10000.0f / e : 1.0f;
}

// Makes room under the curves for the difference and the ticks, as shares of the height. For 100
// to 1100 the axis starts at -200, the band is 140 high, the difference offset is -40 and the
// ticks run from 90 down to 55.
void Fit_Plot_Layout(S_State& s, double ymin, double ymax) {
    Plot_State& p = s.plot;
    const double dy = ymax - ymin;
    p.Data_Range.ymin = ymin - 0.3 * dy;
    p.Diff_Band = 0.14 * dy;
    p.Diff_Offset = ymin - p.Diff_Band;
    s.store.Show_Ycalc = s.store.Show_Diff = s.store.Show_Refl = true;
    s.store.Show_Bgr = false;
    p.Phase_Count = 1;
    p.Tick_Top[0] = p.Diff_Band - 10.0 * p.Diff_Band / 28.0;
    p.Tick_Bottom[0] = p.Diff_Band - 17.0 * p.Diff_Band / 28.0;
}

void Publish_Fitted_Slot(S_State& s, int first, int stride, int np, double& ymin, double& ymax) {
    const Fit_Selection& f = s.fit;
    const Peak_Fit_Work& w = s.peakfit;
    Profile_Store& st = s.store;
    Diffraction_Pattern& d = st.Data(1);
    Profile_Info& pi = st.Info(1);
    // The smallest of the three sizes is taken, so the loops below stay inside both arrays even if
    // they do not match the stored count.
    const int m = std::min(w.nobs, int(std::min(w.y.size(), w.ycalc.size())));
    // The model inside the range, the data on and beyond its ends.
    const std::size_t npts = d.x.size();
    d.ycalc.resize(npts);
    d.has_ycalc = d.ycalc_allocated = true;
    // q steps on just at points strictly inside the range, the same test that filled the fit
    // arrays, so the q-th such point gets the q-th model value. Outside, the curve repeats the
    // data and the difference there is zero.
    for (std::size_t i = 0, q = 0; i < npts; ++i) {
        if (f.x_ini < d.x[i] && d.x[i] < f.x_fin && q < std::size_t(m))
            d.ycalc[i] = w.ycalc[q++];
        else
            d.ycalc[i] = i < d.y.size() ? d.y[i] : 0.0f;
    }
    // Drawn like a profile file, as its own state: its kind stays what it
    // is. A range without points keeps the profile's own limits.
    ymin = m >= 1 ? w.y[0] : d.y_min;
    ymax = m >= 1 ? w.y[0] : d.y_max;
    // The limits span the data and the model together, so a fitted peak higher than the measured
    // one is not cut off.
    for (int i = 0; i < m; ++i) {
        const double a = w.y[std::size_t(i)], b = w.ycalc[std::size_t(i)];
        ymin = std::min({ymin, a, b});
        ymax = std::max({ymax, a, b});
    }
    st.Fit_Shown = true;
    Fit_Plot_Layout(s, ymin, ymax);
    // The fitted peaks as the reflections of slot 1.
    const LSQ_State_Vector& v = f.Fit_State;
    // The reflection list of the slot is replaced: one phase and np entries, with all arrays
    // brought to the same length. The tick positions come from the fitted vector, not from the
    // start values of the selection.
    pi.nphases = 1;
    pi.nrefl = np;
    pi.refl_phase.assign(std::size_t(np), 1);
    pi.refl_code.assign(std::size_t(np), 1);
    pi.refl_kvec.assign(std::size_t(np), 0);
    pi.refl_pos.resize(std::size_t(np));
    pi.refl_label.resize(std::size_t(np));
    for (int j = 0; j < np; ++j) {
        pi.refl_pos[std::size_t(j)] = v.pv[std::size_t(first + stride * j)];
        pi.refl_label[std::size_t(j)] = "Peak #" + Fmt_I(j + 1, 4);
    }
}

// Gives the common stem of the report, resolution and .pik names. A name without an extension is
// just trimmed at its end.
std::string Fit_Base_Name(std::string_view file_name) {
    if (LTCX_String_Utilities::File_Extension(file_name).empty()) return Trim_Right(file_name);
    return LTCX_String_Utilities::Without_Extension(file_name);
}

std::string Pik_File_Name(std::string_view base, float x_ini, float x_fin) {
    // The upper end decides the factor for both numbers, so they stay comparable. Beyond 180 the
    // values are used without tenths.
    const float m = x_fin <= 180.0f ? 10.0f : 1.0f;
    // Four digits at least; a wider range keeps all of its digits.
    auto field = [](float v) {
        const long long n = static_cast<long long>(std::trunc(v));
        return n >= 0 && n < 10000 ? Fmt_I(n, 4, 4) : std::to_string(n);
    };
    return std::string(base) + "-" + field(x_ini * m) + "-" + field(x_fin * m) + ".pik";
}

// Turns the user's selection into the parameter vector and must come before Run_Quenta, which
// reads its values and codes from there. The background count and the selected peaks must not
// change in between, as they decide what each place means.
void Fill_Quenta_State(S_State& s) {
    Fit_Selection& f = s.fit;
    LSQ_State_Vector& v = f.Fit_State;
    const int nb = f.Fit_Background_Count;
    const int np = Selected_Peaks(f);
    v.np = Quenta_Param_Count(nb, np);
    v.numbered_codes = false;
    // The whole arrays are cleared, not just the first v.np places, so values, deviations and
    // codes of an earlier, larger fit do not remain behind the new ones.
    std::fill(v.pv.begin(), v.pv.end(), 0.0f);
    std::fill(v.spv.begin(), v.spv.end(), 0.0f);
    std::fill(v.code.begin(), v.code.end(), std::int16_t(0));
    v.pv[0] = f.Fit_Ka_Ratio;
    v.code[0] = std::int16_t(f.Fit_Ka_Ratio_Refine);
    for (int k = 0; k < 2; ++k) {
        v.pv[std::size_t(1 + k)] = f.Fit_Asym[std::size_t(k)];
        v.code[std::size_t(1 + k)] = std::int16_t(f.Fit_Asym_Refine[std::size_t(k)]);
    }
    for (int k = 0; k < 6; ++k) {
        v.pv[std::size_t(3 + k)] = f.Fit_Shape[std::size_t(k)];
        v.code[std::size_t(3 + k)] = std::int16_t(f.Fit_Shape_Refine[std::size_t(k)]);
    }
    for (int k = 0; k < nb; ++k) {
        v.pv[std::size_t(9 + k)] = f.Fit_Background[std::size_t(k)].y;
        v.code[std::size_t(9 + k)] = std::int16_t(f.Fit_Background_Refine[std::size_t(k)]);
    }
    // q moves on for selected peaks alone, so the vector has no gaps. With two background points
    // and the second of three peaks unselected, the first peak takes places 11 to 14 and the third
    // takes 15 to 18.
    int q = 9 + nb;
    for (int j = 0; j < f.Fit_Peak_Count; ++j) {
        const Fit_Peak& pk = f.Fit_Peaks[std::size_t(j)];
        if (pk.selected < 1) continue;
        const float vals[4] = {pk.position, pk.intensity, pk.shift_width, pk.shift_eta};
        for (int t = 0; t < 4; ++t, ++q) {
            v.pv[std::size_t(q)] = vals[t];
            v.code[std::size_t(q)] = std::int16_t(pk.refine[std::size_t(t)]);
        }
    }
    // Equal wavelengths, or a first one of zero, mean a single line with ratio 1; the zero test
    // also keeps the division below from being reached. 1.5406 and 1.5444 give a doublet with a
    // ratio of about 1.00247.
    if (std::fabs(f.Fit_Lambda[0] - f.Fit_Lambda[1]) < 1.0e-6f || f.Fit_Lambda[0] == 0.0f) {
        f.Fit_Inst = 0;
        f.Fit_Lambda_Ratio = 1.0f;
    } else {
        f.Fit_Inst = 1;
        f.Fit_Lambda_Ratio = f.Fit_Lambda[1] / f.Fit_Lambda[0];
    }
    f.Fit_Conditions.maxfun = f.Fit_Cycles;
    Set_Param_Names_CW(v, nb, np);
}

// The values and flags come from the vector passed in, while range, wavelengths and background
// positions come from the selection, so both must belong to the same fit. On failure false is
// returned and why holds the reason for the caller to show.
bool Write_Pik_CW(const S_State& s, const LSQ_State_Vector& v, int np, const fs::path& path, std::string& why) {
    const Fit_Selection& f = s.fit;
    const int nb = f.Fit_Background_Count;
    LTCX_Files::Output_File out(path);
    if (!out) {
        why = out.Error();
        return false;
    }
    std::ostream& o = out.Stream();
    // Every value with the figures that give back the float the fit holds:
    // a fit continued from the file starts where this one ended.
    const auto Field = LTCX_String_Utilities::Float_Field_Text;
    o << Trim_Right(s.store.nperfiles >= 1 ? s.store.data[0]->title : std::string()) << '\n';
    o << "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent" << '\n';
    o << Field(f.x_ini, 10, 4) << Field(f.x_fin, 10, 4) << Pik_Count_Fields(f, nb, np) << '\n';
    o << Field(f.Fit_Lambda[0], 12, 6) << Field(f.Fit_Lambda[1], 12, 6) << "  <=  Lambda1 & Lambda2" << '\n';
    o << "!  Global Profile Parameters:" << '\n';
    for (int k = 0; k < 9; ++k)
        o << Field(v.pv[std::size_t(k)], 14, 6) << Fmt_X(4) << Fmt_I(v.code[std::size_t(k)], 2) << Fmt_X(5)
          << Global_Pik_Labels[k] << '\n';
    o << "!  Background Parameters:" << '\n' << "!     2Theta        Background   Flag " << '\n';
    for (int k = 0; k < nb; ++k)
        o << Field(f.Fit_Background[std::size_t(k)].x, 14, 4) << Field(v.pv[std::size_t(9 + k)], 14, 4)
          << Fmt_I(v.code[std::size_t(9 + k)], 6) << '\n';
    o << "!  Reflection Parameters:" << '\n'
      << "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags " << '\n';
    for (int j = 0; j < np; ++j) {
        const std::size_t b = std::size_t(9 + nb + 4 * j);
        o << Field(v.pv[b], 14, 6) << Field(v.pv[b + 1], 14, 3) << Field(v.pv[b + 2], 14, 6)
          << Field(v.pv[b + 3], 14, 6);
        for (int q = 0; q < 4; ++q) o << Fmt_I(v.code[b + std::size_t(q)], 3);
        o << '\n';
    }
    o << "!  Chi2 = " << Field(s.peakfit.Fit_Chi2, 14, 6) << '\n';
    // The lines count as written once Commit succeeds; an error that shows up this late is
    // reported like one at opening.
    if (!out.Commit()) {
        why = out.Error();
        return false;
    }
    return true;
}

void Write_Quenta_Report(Kit& kit, S_State& s) {
    Fit_Selection& f = s.fit;
    const LSQ_State_Vector& v = f.Fit_State;
    // Marks that integrated results exist for this fit, set before the lines go to the information
    // window.
    f.Fit_Integrated = true;
    auto put = [&](const std::string& line) { Write_Info_Window(kit, s.messages, Trim_Right(line)); };
    put("  ----------------------------------------");
    put("  Final parameters and Standard Deviations");
    put("  ----------------------------------------");
    put("  ");
    put("  Global Profile Parameters:  ");
    for (int k = 0; k < 9; ++k) put(Info(Global_Info_Labels[k], v.pv[std::size_t(k)], v.spv[std::size_t(k)]));
    put(" ");
    put("  Background Parameters:");
    put("       2Theta        Background ");
    const int nb = f.Fit_Background_Count;
    for (int k = 0; k < nb; ++k)
        put(Fmt_F(f.Fit_Background[std::size_t(k)].x, 14, 4) + "   " +
            LTCX_String_Utilities::SetNum_Std(v.pv[std::size_t(9 + k)], v.spv[std::size_t(9 + k)]));
    // Gets the number of peaks back from the vector's length: 23 parameters with two background
    // points leave 12, which is 3 peaks of 4 values.
    const int np = (v.np - 9 - nb) / 4;
    const float scale = Intensity_Scale(v, 9 + nb, 4, np);
    // The scale changes just the printed intensities and their deviations, by the same factor, so
    // their ratio holds. The vector keeps the fitted values; the line is left out when nothing is
    // scaled.
    if (scale != 1.0f) {
        put(" ");
        put("  Scale factor applied to all integrated intensities:" + Fmt_F(scale, 12, 7));
        put(" ");
    }
    put(" ");
    put("  Reflection Parameters:");
    put("            2Theta         Intensity        Shift-FWHM         Shift-Eta");
    for (int j = 0; j < np; ++j) {
        const std::size_t b = std::size_t(9 + nb + 4 * j);
        using LTCX_String_Utilities::SetNum_Std;
        put(Field18(SetNum_Std(v.pv[b], v.spv[b])) + Field18(SetNum_Std(v.pv[b + 1] * scale, v.spv[b + 1] * scale)) +
            Field18(SetNum_Std(v.pv[b + 2], v.spv[b + 2])) + Field18(SetNum_Std(v.pv[b + 3], v.spv[b + 3])));
    }
}

// Runs the fit and repeats it from where it stopped while the user agrees. The results stay in the
// shared state: parameters in Fit_State, Chi2 in the work record. The returned text is the last
// pass's message; started tells whether a fit was made at all.
std::string Fit_With_Continuation(Kit& kit, S_State& s, int m, Fit_Residuals residuals,
                                  LTCX_Optimization_LSQ::LSQ_Limits& limits, bool& started) {
    Peak_Fit_Work& w = s.peakfit;
    auto& c = s.fit.Fit_Conditions;
    LSQ_State_Vector& v = s.fit.Fit_State;
    const LTCX_Optimization_LSQ::Lmder_Function<float> fcn =
        [&kit, &s, residuals](int mm, int n, std::span<const float> x, std::span<float> fvec,
                              LTCX_Math::Matrix<float>& fjac, int& iflag) { residuals(kit, s, mm, n, x, fvec, fjac, iflag); };
    std::string text;
    std::vector<std::string> moved;
    // The start values are brought within their limits before the first pass, and the lines about
    // moved values go to the information window. When no start is possible the text is still empty
    // and LM_Der is not called.
    started = LTCX_Optimization_LSQ::Enter_Limits(limits, v, moved);
    for (const std::string& line : moved) Write_Info_Window(kit, s.messages, line);
    if (!started) {
        Show_Error_Message(kit, s.messages,
                           "A peak has no positive width (time of flight: or no positive decay) with these start "
                           "values, whatever the values refined: no fit is made");
        return text;
    }
    LTCX_Optimization_LSQ::LM_Der(w.lsq, fcn, m, c, v, {w.Fit_Chi2, text}, &limits);
    // A value far above a usual Chi2, so the first comparison does not pass for a standstill and
    // the user is asked at least once about a fit that has not converged.
    float prev = 1.0e8f;
    // A failed fit (a parameter without effect) would fail again: its
    // message is the answer, not a question.
    while (!c.reached && !c.failed && !w.Nonfinite) {
        // Ends the questions when another pass no longer improves the fit: from 5.0 to 4.0 the
        // user is asked again, from 4.0 to 4.0 the loop stops. A refusal also keeps the parameters
        // reached so far.
        if (std::fabs(prev - w.Fit_Chi2) <= c.tol) break;
        prev = w.Fit_Chi2;
        if (Ask_Yes_No(kit, s.messages, "Convergence not reached!. Do you want continue?") != LTCX_UI::Answer::Yes)
            break;
        LTCX_Optimization_LSQ::LM_Der(w.lsq, fcn, m, c, v, {w.Fit_Chi2, text}, &limits);
    }
    return text;
}

// Carries one fit from the filled parameter vector to the plot and the files. status is set to 1
// when the memory for the points cannot be had and is otherwise left untouched, so the caller must
// set it beforehand.
void Run_Quenta(Kit& kit, S_State& s, int& status) {
    Fit_Selection& f = s.fit;
    Peak_Fit_Work& w = s.peakfit;
    Profile_Store& st = s.store;
    auto& c = f.Fit_Conditions;
    LSQ_State_Vector& v = f.Fit_State;
    if (st.nperfiles < 1) return;
    Diffraction_Pattern& d = st.Data(1);
    Profile_Info& pi = st.Info(1);

    // 1. A fresh start of the least-squares records, and of the iteration
    // lines and counters, whatever an earlier fit or a .pik left there.
    w.Fit_Chi2 = 0.0f;
    c.reached = false;
    c.corrmax = 70;
    c.tol = 1.0e-5f;
    Reset_Fit_Counters(s);
    const std::string eol = s.config.OS_Tag == "WIND" ? "\r\n" : "\n";

    // 2. The selected peaks and the background ends pinned to the range.
    const int np = Selected_Peaks(f);
    const int nb = f.Fit_Background_Count;
    // The outer background points must lie on the range ends so that the points cover the whole
    // range. With a single point both lines write the same entry and the upper end stays.
    if (nb >= 1) {
        f.Fit_Background[0].x = f.x_ini;
        f.Fit_Background[std::size_t(nb - 1)].x = f.x_fin;
    }
    const std::string base = Fit_Base_Name(pi.file_name);

    // 3, 4. The resolution file keeps what an earlier run wrote; both files
    // replace their targets only once complete.
    std::unique_ptr<LTCX_Files::Output_File> irf;
    std::string irf_old;
    if (f.Fit_Make_IRF) {
        const fs::path irf_path = base + "_pf.irf";
        // The old table is read before the output is committed over it, since the new text is
        // built from it. No earlier file is the normal first case and gives an empty table.
        if (!Read_Whole(irf_path, irf_old)) irf_old.clear();
        irf = std::make_unique<LTCX_Files::Output_File>(irf_path);
    }
    LTCX_Files::Output_File report(base + "_pf.out");
    std::ostream& o = report.Stream();
    o << " " << '\n' << " " << '\n';
    o << "            ------------------------------------ " << '\n'
      << "     --- PROGRAM: Quenta (Embedded in Spectrel-2006 ---" << '\n'
      << "                (version 5.0 November - 2015) " << '\n'
      << "            ------------------------------------ " << '\n';
    std::string title = d.title;
    // Brings the title to exactly 180 characters: a shorter one is padded with blanks, a longer
    // one is cut.
    title.resize(180, ' ');
    o << '\n' << " => TITLE: " << title << '\n';
    o << '\n' << " => 2Theta range, peaks and cycles read " << '\n';
    o << " => 2Theta(init)    :" << Fmt_X(1) << Fmt_F(f.x_ini, 12, 6) << '\n';
    o << " => 2Theta(fin )    :" << Fmt_X(1) << Fmt_F(f.x_fin, 12, 6) << '\n';
    o << " => Number of peaks :" << Fmt_X(1) << Fmt_I(np, 5) << '\n';
    o << " => Number of background points :" << Fmt_X(1) << Fmt_I(nb, 5) << '\n';
    o << " => Number of cycles:" << Fmt_X(1) << Fmt_I(c.maxfun, 5) << '\n';

    // 5, 6. Parameter count, single wavelength, asymmetry.
    v.np = Quenta_Param_Count(nb, np);
    // With a single wavelength there is no second line, so the ratio is zeroed and its flag taken
    // away. This has to come before the free parameters are counted, or the unused ratio would be
    // counted with them.
    if (f.Fit_Inst == 0 || f.Fit_Inst == 2) {
        v.pv[0] = 0.0f;
        v.code[0] = 0;
    }
    c.nfree = 0;
    for (int k = 0; k < v.np; ++k)
        if (v.code[std::size_t(k)] != 0) ++c.nfree;
    // S_L and D_L, places 1 and 2, decide the asymmetry. 0.02 and 0.02 set the first flag alone;
    // 0.02 and 0 set both; 0 and 0 set just the second. A D_L of 1.0e-5 or less is made exactly
    // zero.
    w.Use_Asym = v.pv[1] + v.pv[2] >= 1.0e-5f;
    w.Use_Hps = v.pv[2] <= 1.0e-5f;
    if (w.Use_Hps) v.pv[2] = 0.0f;
    w.Jobt = (f.Fit_Inst == 1 || f.Fit_Inst == 3) ? 1 : 0;
    w.Lambda_Ratio = f.Fit_Lambda_Ratio;
    w.Nbac = nb;
    // The model takes the background positions from this copy, so it is made after the end points
    // were moved to the range.
    w.xb.resize(std::size_t(nb));
    for (int k = 0; k < nb; ++k) w.xb[std::size_t(k)] = f.Fit_Background[std::size_t(k)].x;

    // 7.
    Report_Start_Values(o, f, v, nb, np);

    // 8. Fit points strictly inside the range; sigma 10 for a zero variance.
    int m = 0;
    for (std::size_t i = 0; i < d.x.size(); ++i)
        if (f.x_ini < d.x[i] && d.x[i] < f.x_fin) ++m;
    if (!Allocate_Fit_Points(w, std::size_t(m))) {
        Show_Error_Message(kit, s.messages, "Error allocating Space for Fitting Procedure!");
        status = 1;
        // The report keeps what it says of the start.
        if (!report.Commit()) Show_Error_Message(kit, s.messages, "Error writing file " + base + "_pf.out: " + report.Error());
        return;
    }
    m = 0;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        if (!(f.x_ini < d.x[i] && d.x[i] < f.x_fin)) continue;
        const float var = i < d.sigma.size() ? d.sigma[i] : 0.0f;
        // The stored value may be a variance or already a deviation. A negative variance is raised
        // to 0 before the root, so it ends up with the replacement below and not as NaN.
        float sg = d.sigma_is_variance ? std::sqrt(std::max(var, 0.0f)) : var;
        // Written as a negated comparison so that NaN also gets the value 10. This bounds the
        // weight below: a variance of 400 gives a deviation of 20 and weight 0.0025, a zero
        // variance gives 10 and weight 0.01.
        if (!(sg >= 1.0e-5f)) sg = 10.0f;
        w.x[std::size_t(m)] = d.x[i];
        w.y[std::size_t(m)] = d.y[i];
        w.sigma[std::size_t(m)] = sg;
        w.weight[std::size_t(m)] = 1.0f / (sg * sg);
        ++m;
    }
    if (v.deriv.size() < std::size_t(v.np)) v.deriv.resize(std::size_t(v.np));
    LTCX_PowderProfiles_Finger::Init_Prof_Val();

    // 9, 10. The fit, continued while the user asks for it, within the
    // limits of its parameters.
    LTCX_Optimization_LSQ::LSQ_Limits limits = Quenta_Limits(w, v);
    bool started = true;
    const std::string text = Fit_With_Continuation(kit, s, m, Quenta_Fcn, limits, started);
    // The report has not been committed here, nor the resolution file, so the files of an earlier
    // run keep their contents. The message was already shown by Fit_With_Continuation.
    if (!started) return;

    // The fitted curve and background from the final values: the last
    // evaluation inside the fit may have been a step it turned down.
    if (m >= 1 && !w.Nonfinite && v.np >= 1) {
        for (int i = 1; i <= m; ++i)
            Quenta_Model(w, i, w.x[std::size_t(i - 1)], w.ycalc[std::size_t(i - 1)], v, false);
    }

    // 11, 12. A peak the fit left without intensity is named.
    const std::vector<std::string> empty = Empty_Peak_Lines(v, 9 + nb, 4);
    std::string final_msg = Trim_Right(text) + eol;
    for (const std::string& l : empty) final_msg += l + eol;
    final_msg += " => Final   Chi2:" + Fmt_F(w.Fit_Chi2, 15, 5);
    Show_Info_Message(kit, s.messages, final_msg);
    // Leaves before the copy back, so the start values in the selection are not overwritten with
    // unusable numbers, and before the report, the .pik file and the plot are made.
    if (w.Nonfinite || !std::isfinite(w.Fit_Chi2) || final_msg.find("NaN") != std::string::npos) {
        Show_Info_Message(kit, s.messages,
                          "NaN has been detected, the initial parameters are surely wrong! Re-start with less peaks "
                          "or new parameters ....");
        return;
    }

    // 13. The report.
    if (w.Console) {
        *w.Console << " => " << text.substr(0, 26) << '\n';
        *w.Console << " => " << (text.size() > 30 ? Trim_Right(text.substr(30)) : std::string()) << '\n';
    }
    Write_Quenta_Report(kit, s);
    const std::string chi_line = " => Final   Chi2:" + Fmt_F(w.Fit_Chi2, 15, 5);
    if (w.Console) *w.Console << chi_line << '\n';
    for (const std::string& l : empty) o << l << '\n';
    o << chi_line << '\n';
    LTCX_Optimization_LSQ::Info_LSQ_Output(w.lsq, w.Fit_Chi2, 0.0f, {m, w.x, w.y, w.ycalc, w.weight}, o, c,
                                           v);
    if (!report.Commit()) Show_Error_Message(kit, s.messages, "Error writing file " + base + "_pf.out: " + report.Error());

    // 14, 15. The resolution file: each peak's Kalpha1 line split into its
    // Gaussian and Lorentzian widths, from the tables of the last pass.
    const float SL = v.pv[1], DL = v.pv[2];
    // Three cases: the file is wanted and open, wanted but could not be opened, or not wanted,
    // which leaves the pointer null and does nothing.
    if (irf && *irf) {
        std::vector<Resolution_Row> rows;
        // Bounded by the peaks in the work tables as well as by the selected ones, so no table
        // entry is read that the model did not set up.
        for (int j = 0; j < np && j < w.npeaks; ++j) {
            const Quenta_Line& l = w.cw[std::size_t(j)].ka1;
            Resolution_Row row{l.tth, 0.0f, 0.0f, SL, DL, true};
            // The result of the split goes into the row, and a failed one does not drop the peak:
            // Resolution_Table_Text then lists it as a comment line.
            row.split = Split_Pseudo_Voigt(w, l.fwhm, l.eta, row.hg, row.hl);
            rows.push_back(row);
        }
        irf->Stream() << Resolution_Table_Text(irf_old, rows);
        if (!irf->Commit()) Show_Error_Message(kit, s.messages, "Error writing file " + base + "_pf.irf: " + irf->Error());
    } else if (irf) {
        Show_Error_Message(kit, s.messages, "Error writing file " + base + "_pf.irf: " + irf->Error());
    }

    // 16 to 18. The curve, the layout and the ticks of slot 1.
    double ymin = 0.0, ymax = 0.0;
    // Has to come before the single peak curves: it writes the calculated curve of slot 1, which
    // the table file below prints, and finds the limits for the final drawing.
    Publish_Fitted_Slot(s, 9 + nb, 4, np, ymin, ymax);
    // The height sets the margins of the plot. For 100 to 1100 it is drawn from -200 to 1150; the
    // lower share, 0.3, matches the axis start set in Fit_Plot_Layout.
    const double dy = ymax - ymin;
    const std::size_t npts = d.x.size();

    // 19. The individual peaks; every slot the store gives up is blanked.
    const int old_n = st.nperfiles;
    const bool curves = f.Fit_Plot_Peaks && np < 16;
    // The peak curves take slots 2 to np + 1, replacing profiles that were loaded there. With five
    // slots in use and two peaks, three remain and slots 4 and 5 are blanked; without curves just
    // slot 1 stays.
    st.nperfiles = curves ? np + 1 : 1;
    for (int k = st.nperfiles + 1; k <= old_n; ++k) {
        Init_Profile_Data(st.Data(k));
        Init_Profile_Info(st.Info(k));
    }
    if (curves) {
        std::vector<float> prof(static_cast<std::size_t>(m)), prof2(static_cast<std::size_t>(m));
        for (int j = 0; j < np; ++j) {
            Copy_Profile_Data(d, st.Data(j + 2));
            Copy_Profile_Info(pi, st.Info(j + 2));
            st.Info(j + 2).file_name = "Peak_number: " + Fmt_I(j + 1, 2);
            // The copy brought along the reflections of slot 1. They are set to none here, so the
            // ticks belong to the first slot alone.
            st.Info(j + 2).nrefl = 0;
            st.Info(j + 2).nphases = 0;
            const Quenta_Peak_Work& pk = w.cw[std::size_t(j)];
            LTCX_PowderProfiles_Finger::Calc_Pseudo_Voigt(w.x, prof, pk.ka1.tth, pk.ka1.eta, pk.ka1.fwhm, SL, DL);
            const bool doublet = f.Fit_Inst == 1 || f.Fit_Inst == 3;
            if (doublet)
                LTCX_PowderProfiles_Finger::Calc_Pseudo_Voigt(w.x, prof2, pk.ka2.tth, pk.ka2.eta, pk.ka2.fwhm, SL, DL);
            Diffraction_Pattern& dj = st.Data(j + 2);
            // The copied curve is the sum of all peaks and does not belong to a single one; this
            // slot shows its peak in y instead.
            dj.ycalc.clear();
            std::size_t q = 0;
            for (std::size_t i = 0; i < dj.x.size(); ++i) {
                // Counts fit points as Publish_Fitted_Slot does, with q as the index into the
                // profile arrays. Points outside the range keep the measured values from the copy.
                if (!(f.x_ini < dj.x[i] && dj.x[i] < f.x_fin) || q >= std::size_t(m)) continue;
                // The profile is multiplied by the line's intensity and set on the fitted
                // background, so the curve lies at the height of the data. For a doublet the
                // second line is added with its own intensity.
                float y = pk.ka1.inten * prof[q] + w.bkg[q];
                if (doublet) y += pk.ka2.inten * prof2[q];
                dj.y[i] = y;
                ++q;
            }
        }
        // Columns are position, data, calculated curve and then one for each peak, over the whole
        // profile and not just the fitted range. The name has no folder, so the file lands in the
        // current one and the next fit with peak curves replaces it.
        LTCX_Files::Output_File oc("quenta_obscalc.xyy");
        std::ostream& r = oc.Stream();
        for (std::size_t i = 0; i < npts; ++i) {
            r << Fmt_F(d.x[i], 12, 4) << Fmt_F(d.y[i], 12, 2) << Fmt_F(d.ycalc[i], 12, 2);
            for (int k = 2; k <= st.nperfiles; ++k) r << Fmt_F(st.Data(k).y[i], 12, 2);
            r << '\n';
        }
        if (!oc.Commit()) Show_Error_Message(kit, s.messages, "Error writing file quenta_obscalc.xyy: " + oc.Error());
    }
    Find_PRF_Active(st);

    // 20. Draw.
    plot_graph2d(kit, s, st.nperfiles, f.x_ini, f.x_fin, ymin - 0.3 * dy, ymax + 0.05 * dy);

    // 21. The result becomes the start of the next fit.
    f.Fit_Ka_Ratio = v.pv[0];
    f.Fit_Asym = {v.pv[1], v.pv[2]};
    for (int k = 0; k < 6; ++k) f.Fit_Shape[std::size_t(k)] = v.pv[std::size_t(3 + k)];
    for (int k = 0; k < nb; ++k) f.Fit_Background[std::size_t(k)].y = v.pv[std::size_t(9 + k)];
    if (nb >= 1) {
        f.bkg_ini = v.pv[9];
        f.bkg_fin = v.pv[std::size_t(9 + nb - 1)];
    }
    f.Fit_Done = true;
    {
        int j = 0;
        // j counts selected peaks and t the whole list; j moves on just after the test for
        // selection. Peaks left out of the fit keep their values, and each fitted peak gets back
        // the four values taken from it.
        for (int t = 0; t < f.Fit_Peak_Count && j < np; ++t) {
            Fit_Peak& pk = f.Fit_Peaks[std::size_t(t)];
            if (pk.selected < 1) continue;
            const std::size_t b = std::size_t(9 + nb + 4 * j++);
            pk.position = v.pv[b];
            pk.intensity = v.pv[b + 1];
            pk.shift_width = v.pv[b + 2];
            pk.shift_eta = v.pv[b + 3];
        }
    }

    // 22. The .pik that reproduces the fit.
    std::string why;
    const std::string pik = Pik_File_Name(base, f.x_ini, f.x_fin);
    // A failure here is shown but takes nothing back: the plot, the report and the values in the
    // selection are already in place.
    if (!Write_Pik_CW(s, v, np, pik, why)) Show_Error_Message(kit, s.messages, "Error writing file " + pik + ": " + why);

    // 23.
    w.weight.clear();
}

// Gives either all six arrays with m zeros or none. Zero points also count as success, with empty
// arrays, so the caller cannot take true to mean that there is something to fit.
bool Allocate_Fit_Points(Peak_Fit_Work& w, std::size_t m) {
    const auto arrays = {&w.x, &w.y, &w.sigma, &w.ycalc, &w.bkg, &w.weight};
    // Swapping with an empty vector gives the memory back, which clear would not do. The old
    // arrays are gone before the new ones are asked for, so both sets need not fit at once.
    for (auto* a : arrays) std::vector<float>().swap(*a);
    bool ok = true;
    try {
        for (auto* a : arrays) a->assign(m, 0.0f);
    } catch (const std::bad_alloc&) {
        ok = false;
    } catch (const std::length_error&) {
        ok = false;
    }
    // A failure may come after some arrays were already made. Emptying all of them and setting the
    // count to 0 keeps sizes and count in step for later readers.
    if (!ok)
        for (auto* a : arrays) std::vector<float>().swap(*a);
    w.nobs = ok ? int(m) : 0;
    return ok;
}

}  // namespace Spectrel2006
