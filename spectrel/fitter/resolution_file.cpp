// The resolution file chosen by the user: its kind asked, the file read
// through the suite's resolution reader into the fitter's resolution data
// and start values, and the information window of what was read.
#include <filesystem>

#include "math/fixed_format.hpp"
#include "patterns/resolution_file.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/fitter/fitter.hpp"
#include "spectrel/text/text.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
namespace RF = LTCX_Resolution_File;

namespace {

// Takes the user from a file name to resolution values ready for a fit. The file name, the bank
// and the kind in s.st.iresol must be set before reading, because the kind decides which layout
// the reader expects and which fields are filled. Values go both to s.fitter.irf, used by the
// width formulas and the information text, and to the parameter arrays of the constant-wavelength
// or time-of-flight fit. select_irf_file runs the steps in order and stops at the first one
// cancelled or failed.
constexpr int Form_Ireso = 3725;

// Ties a radio button's item number to the IRESO value it stands for.
struct Ireso_Choice {
    int id, value;
    const char* label;
};
// No entry has the value 0, because select_ireso_value uses 0 for "nothing chosen". The item
// numbers 2 to 8 lie between the group (1) and the buttons (9 and 10) and must stay distinct from
// them.
constexpr Ireso_Choice Ireso_Choices[7] = {
    {2, -1, "IRESO = -1                                      "},
    {3, 1, "IRESO =  1                                      "},
    {4, 2, "IRESO =  2                                      "},
    {5, 3, "IRESO =  3                                      "},
    {6, 4, "IRESO =  4                                      "},
    {7, 5, "IRESO =  5 (TOF data)                           "},
    {8, 8, "IRESO =  8 (idem IRESO=4 with S_L, D_L)         "},
};

std::string Where(const RF::Read_Error& e) { return "(line " + std::to_string(e.line) + ")"; }

}  // namespace

// Reports through st.dialog_ok. The button marked at the start follows the current data: 5 for
// time-of-flight, otherwise 4.
void select_ireso_value(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Fresh(s, "select_ireso_value", Form_Ireso, "IRESO value:", 200);
    d.items.push_back(Group(1, "", 5, 4, 190, false));
    for (int k = 0; k < 7; ++k)
        d.items.push_back(Radio(Ireso_Choices[k].id, Ireso_Choices[k].label,
                                Ireso_Choices[k].value == (st.tof_data ? 5 : 4), 10, 14 + 12 * k, 180));
    d.items.push_back(Button(Item_Kind::OK, 9, 30, 104));
    d.items.push_back(Button(Item_Kind::Cancel, 10, 110, 104));
    st.dialog_ok = false;
    // Cleared before the dialog is shown, so after Cancel the kind is 0 and not the one chosen
    // earlier.
    st.iresol = 0;
    if (dialog_box(s, d) != 1) return;
    for (const Ireso_Choice& c : Ireso_Choices)
        if (Item_Value(d, c.id) != 0) st.iresol = c.value;
    if (st.iresol == 0) return;
    // The two data flags are set as opposites: kind 5 means time-of-flight, the other kinds
    // constant wavelength.
    st.tof_data = st.iresol == 5;
    st.cw_data = !st.tof_data;
    s.fitter.irf.ireso = st.iresol;
    st.dialog_ok = true;
}

// Reads into the local f first and copies from it after the failure switch, so a file that fails
// there leaves the resolution data as it was. Returns the same outcome it stores in st.read_ok;
// option "yes" also lists the values in the information window.
bool read_irf_file(Session& s, std::string_view option) {
    Spectrel_Params& st = s.st;
    Resolution_Data& r = s.fitter.irf;
    const std::string name = r.irf_file_name;
    const int kind = st.iresol;
    // Kinds 4 and 8 share the table layout; kinds other than 4, 5 and 8 are read as one set of six
    // coefficients.
    const RF::Layout layout = kind == 5                ? RF::Layout::Time_Of_Flight
                              : kind == 4 || kind == 8 ? RF::Layout::Table
                                                       : RF::Layout::Angular;
    RF::Resolution_File f;
    const RF::Read_Error e = RF::Read(name, layout, r.irf_bank, f);
    auto fail = [&](const std::string& text, const char* caption) {
        Box(s, text, caption);
        st.read_ok = false;
        return false;
    };
    switch (e.failure) {
        case RF::Failure::None: break;
        case RF::Failure::Open: return fail("! Error opening the " + name + " file !", "Spectrel message: ");
        case RF::Failure::No_Bank:
            return fail("! NO IRF defined for the BANK #" + Fmt_I(r.irf_bank, 1) + " in the " + name + " IRF file !",
                        "Spectrel message:");
        case RF::Failure::Number_Of_Points:
            return fail("Problem reading number of points in " + name + " file " + Where(e), "Spectrel message: ");
        case RF::Failure::Table_Values:
            return fail("Problem reading values of HG,HL in " + name + " file " + Where(e), "Spectrel message: ");
        case RF::Failure::Values: return fail("Problem reading " + name + " file " + Where(e), "Spectrel message: ");
    }
    // What was read replaces the last file's keyword lines.
    r.kept = f.kept;
    r.kept_given = f.kept_given;
    // Reset before the optional WAVE line, so that a file without one does not show the
    // wavelengths of the file before it.
    r.wave_read = false;
    if (f.wave_given && !read_wave(r, f.wave_text))
        return fail("Problem reading " + name + " file (WAVE)", "Spectrel message: ");
    r.asym_read = f.asym_given;
    Cw_Diffraction_Pv& cw = s.fitter.cw;
    auto& pv = cw.vs.pv;
    // Without an ASYM line the earlier S_L and D_L stay. Entries 1 and 2 of pv are the same two
    // parameters in the fit.
    if (f.asym_given) r.S_L = f.S_L, r.D_L = f.D_L, pv[1] = f.S_L, pv[2] = f.D_L;
    if (layout == RF::Layout::Time_Of_Flight) {
        r.d2tof = f.d2tof;
        s.fitter.tof.Dtt1 = f.d2tof;
        r.sig2 = f.sigma[0], r.sig1 = f.sigma[1], r.sig0 = f.sigma[2];
        r.gam2 = f.gamma[0], r.gam1 = f.gamma[1], r.gam0 = f.gamma[2];
        // The reader's order is alpha0, beta0, alpha1, beta1: both zero-order terms come first.
        r.alpha0 = f.alfbe[0], r.beta0 = f.alfbe[1], r.alpha1 = f.alfbe[2], r.beta1 = f.alfbe[3];
        r.alfbt = f.alfbt;
        auto& tp = s.fitter.tof.vs.pv;
        // Entries 2 to 4 of the time-of-flight parameters take the sigma terms from second order
        // down to zero.
        tp[2] = r.sig2, tp[3] = r.sig1, tp[4] = r.sig0;
    } else if (layout == RF::Layout::Angular) {
        const auto& c = f.coefficients;
        r.U = c[0], r.V = c[1], r.W = c[2], r.X = c[3], r.Y = c[4], r.Z = c[5];
        pv[3] = r.U, pv[4] = r.V, pv[5] = r.W;
        // For kind -1, X is the constant term of the mixing and Y its slope in 2theta, which the
        // fit keeps in entries 7 and 8.
        if (kind == -1) pv[7] = r.X, pv[8] = r.Y;
        // The picked peaks start from the resolution's widths.
        for (int i = 0; i < cw.nb_peaks; ++i) pv[std::size_t(Cw_Globals + cw.nb_bg + 4 * i + 2)] = 0.0f;
    } else {
        // The three columns are replaced together because they are read by a common index.
        r.tab_tth = std::move(f.tth), r.tab_hg = std::move(f.hg), r.tab_hl = std::move(f.hl);
    }
    // Code 0 means fixed, so the global parameters of the constant-wavelength fit are held until a
    // code is set again. A table gives no such parameters and leaves the codes alone.
    if (layout != RF::Layout::Table)
        for (int k = 0; k < Cw_Globals; ++k) cw.vs.code[std::size_t(k)] = 0;
    if (kind != 0) r.irf_loaded = true;
    st.read_ok = true;
    if (option == "yes") write_irf_info(s);
    return true;
}

// The chosen path is stored before the kind is asked, since read_irf_file takes it from r;
// cancelling the kind dialog therefore keeps the new path. Mode "calc" goes on to draw the curves,
// for the kinds irf_calculation accepts.
void select_irf_file(Session& s, std::string_view mode) {
    Spectrel_Params& st = s.st;
    Resolution_Data& r = s.fitter.irf;
    const LTCX_UI::File_Choice c =
        s.kit.Select_Open_File({"Select an IRF file:", "IRF files|*.IRF|", r.irf_file_name, st.working_directory});
    if (!c.confirmed) return;
    r.irf_file_name = c.path;
    select_ireso_value(s);
    if (!st.dialog_ok) return;
    if (!read_irf_file(s, "yes")) return;
    const int k = st.iresol;
    if ((k == 1 || k == -1 || k == 4 || k == 8) && mode == "calc") irf_calculation(s);
}

// Builds the text from the stored values without reading the file again, so it shows the current
// state of r and s.st.iresol.
std::vector<std::string> Irf_Info_Lines(const Session& s) {
    const Resolution_Data& r = s.fitter.irf;
    const int kind = s.st.iresol;
    std::vector<std::string> l = {" Instrumental Resolution Function:  ",
                                  " => Instrumental Resolution read from file: " + r.irf_file_name};
    if (r.wave_read) l.push_back(" WAVE " + Fmt_F(r.lambda1, 10, 5) + Fmt_F(r.lambda2, 10, 5) + Fmt_F(r.ratio, 10, 5));
    using RF::Kept;
    // Adds a keyword line only if the file gave that keyword, with its text as it was kept.
    auto kept = [&](Kept k, const char* label) {
        if (r.kept_given[std::size_t(k)]) l.push_back(label + r.kept[std::size_t(k)]);
    };
    kept(RF::JOBT, " JOBT "), kept(RF::THRG, " THRG "), kept(RF::CTHM, " CTHM "), kept(RF::RKK, " RKK  ");
    kept(RF::GEOM, " GEOM "), kept(RF::PROF, " PROF ");
    if (r.asym_read) l.push_back(" ASYM   " + Fmt_F(r.S_L, 8, 4) + "  " + Fmt_F(r.D_L, 8, 4));
    kept(RF::TOFRG, " TOFRG "), kept(RF::D2TOF, " D2TOT "), kept(RF::TWOTH, " TWOTH ");
    l.push_back(" => The resolution function is IRESOL:" + Fmt_I(kind, 4));
    l.push_back("    Input resolution parameters:");
    if (kind == 4 || kind == 8) {
        l.push_back("    2-Theta    Gaussian-HW   Lorentzian-HW");
        // The length of tab_tth rules the loop, so tab_hg and tab_hl must be at least as long.
        for (std::size_t i = 0; i < r.tab_tth.size(); ++i)
            l.push_back(Fmt_F(r.tab_tth[i], 12, 4) + "  " + Fmt_F(r.tab_hg[i], 12, 6) + "   " + Fmt_F(r.tab_hl[i], 12, 6));
    } else if (kind == 5) {
        l.push_back("        Dtt1_i");
        l.push_back(Fmt_F(r.d2tof, 14, 5));
        l.push_back("        Sig2          Sig1          Sig0");
        l.push_back(Fmt_F(r.sig2, 14, 5) + Fmt_F(r.sig1, 14, 5) + Fmt_F(r.sig0, 14, 5));
        l.push_back("      Gamma2        Gamma1        Gamma0");
        l.push_back(Fmt_F(r.gam2, 14, 5) + Fmt_F(r.gam1, 14, 5) + Fmt_F(r.gam0, 14, 5));
        l.push_back("      Alpha0         Beta0         Alpha1        Beta1");
        l.push_back(Fmt_F(r.alpha0, 14, 5) + Fmt_F(r.beta0, 14, 5) + Fmt_F(r.alpha1, 14, 5) + Fmt_F(r.beta1, 14, 5));
    } else {
        // Kinds 2 and 3 share this Lorentzian line and differ in the Gaussian one.
        const std::string hl2 = "   HL    = (XINS*2q+YINS)*2q+ZINS";
        switch (kind) {
            case -1:
                l.insert(l.end(), {"   H**2 = (UINS tan(q)+VINS)*tan(q)+WINS   ", "   ETA  = XINS +YINS *q +ZINS *q*q",
                                   "   (HG and HL are calculated for each reflection)"});
                break;
            case 1:
                l.insert(l.end(), {"   HG**2 = UINS tan2(q) + VINS*tan(q) + WINS   ",
                                   "   HL    = XINS*tan(q)  + YINS/cos(q) + ZINS"});
                break;
            case 2: l.insert(l.end(), {"   HG**2 = (UINS tan(q)+VINS)*tan(q)+WINS   ", hl2}); break;
            case 3: l.insert(l.end(), {"   HG**2 = (UINS*2q+VINS)*2q+WINS   ", hl2}); break;
            // A kind without a formula text still gets the six coefficients below.
            default: break;
        }
        l.push_back("");
        l.push_back("   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst");
        std::string v;
        for (float x : {r.U, r.V, r.W, r.X, r.Y, r.Z}) v += Fmt_F(x, 11, 5);
        l.push_back(v);
    }
    return l;
}

// The window is created on the first call and its number kept in the fitter; later calls add their
// lines below those already there.
void write_irf_info(Session& s) {
    LTCX_UI::Window_Id& win = s.fitter.irf_info_window;
    if (win == LTCX_UI::No_Window) win = Text_Window(s, "Instrumental Resolution Function", 0.5, 0.05, 0.45, 0.5);
    for (const std::string& l : Irf_Info_Lines(s)) s.kit.Append_Line(win, l);
}

}  // namespace Spectrel
