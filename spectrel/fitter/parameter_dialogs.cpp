// The starting-parameter dialogs of the fitter: every value of the job in a
// field, a box beside each refinable one for its code and a keep box a peak;
// OK (fit), Cancel, Add peak(s) (pick more) and Load IRF file (then again).
// On OK every field is read first and nothing changes unless all read.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/pseudo_voigt.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/fitter/fitter.hpp"

namespace Spectrel {

using namespace Parts;

namespace {

constexpr int Form_Cw = 3725, Form_Tof = 3726;
// A wavelength, an intensity ratio or a d to TOF coefficient below this counts as not given.
constexpr float Small_Value = 1.0e-6f;
constexpr int Load_Irf = int(Item_Kind::Abort);  // the button that ends with code 3

// The table as it is built: each item gets the next id from 101; the ids
// of the edit fields and boxes in reading order are kept.
struct Builder {
    // Holds the table by reference, so it must not outlive it. The order of the Field and Box
    // calls is a contract with the OK branch, which takes values and codes back by position in
    // `edits` and `boxes`: a field or box added or moved here must be moved there too.
    explicit Builder(Dialog_Table& table) : d(table) {}
    Dialog_Table& d;
    int next = 101;
    std::vector<int> edits, boxes;
    // Hands out the id rather than a reference, since a later push_back may move the items.
    int Add(Dialog_Item i) {
        i.id = next++;
        d.items.push_back(std::move(i));
        return d.items.back().id;
    }
    void Label(const std::string& t, int x, int y) { Add(Text(0, t, x, y)); }
    void Field(float v, int x, int y, int w = 50) { edits.push_back(Add(Edit(0, Number_Text(v), x, y, w))); }
    void Box(bool on, int x, int y) { boxes.push_back(Add(Check(0, "", on, x, y, 10))); }
    // The four buttons below the cycles row yc, then the keep boxes of the
    // n peaks (rows from `heads` + 11); their ids.
    std::vector<int> Endings(int yc, int n, int heads) {
        Add(Button(Item_Kind::OK, 0, 50, yc + 22, 50));
        Add(Button(Item_Kind::Cancel, 0, 150, yc + 22, 50));
        Dialog_Item add = Button(Item_Kind::Button, 0, 250, yc + 22, 50);
        add.label = "Add peak(s)";
        Add(add);
        Dialog_Item load = Button(Item_Kind::Abort, 0, 350, yc + 22, 50);
        load.label = "Load IRF file";
        Add(load);
        // The keep boxes are returned apart from `boxes`, so they do not shift the positions of
        // the code boxes. All start ticked.
        std::vector<int> keep;
        for (int k = 0; k < n; ++k) keep.push_back(Add(Check(0, "", true, 25, heads + 11 * (k + 1), 10)));
        return keep;
    }
};

bool Ticked(Dialog_Table& d, int id) { return Item_Value(d, id) != 0; }

// The values of every edit field (ids in order), or none when one does not
// read; the cycle count (the last field) must be an integer.
bool Read_All(Session& s, Dialog_Table& d, const std::vector<int>& ids, std::vector<double>& v) {
    // The vector gets its full size first because Read_Numbers writes through pointers to its
    // elements; a later resize would leave them dangling.
    v.assign(ids.size(), 0.0);
    std::vector<double*> to;
    for (double& x : v) to.push_back(&x);
    // Looks at the text of the last field, so `ids` must not be empty and the cycle count must be
    // the last field added. "30.5" and "30." are both refused here, before any number is read.
    if (Item_Text(d, ids.back()).find('.') != std::string::npos) return false;
    return Read_Numbers(s, d, ids, to);
}

// Peaks kept by their boxes, then those inside (lo, hi): their values and
// codes move to the first slots. per: parameters a peak; first: index of
// the first peak's first parameter.
int Keep_Peaks(LTCX_Optimization_LSQ::LSQ_State_Vector& vs, int first, int per, int n, const std::vector<bool>& keep,
               float lo, float hi, bool& none_inside) {
    // The peaks that pass the boxes are copied out first, so the second loop can write to the
    // front slots of `vs` without reading from them. Values and codes travel together and the
    // order of the peaks is preserved.
    std::vector<float> pv;
    std::vector<std::int16_t> code;
    // With no box ticked the selection is taken as not made, and every peak goes on to the range
    // test.
    const bool any_kept = std::count(keep.begin(), keep.end(), true) > 0;
    int kept = 0;
    for (int k = 0; k < n; ++k)
        if (!any_kept || keep[std::size_t(k)]) {
            for (int q = 0; q < per; ++q)
                pv.push_back(vs.pv[std::size_t(first + per * k + q)]), code.push_back(vs.code[std::size_t(first + per * k + q)]);
            ++kept;
        }
    int inside = 0;
    std::size_t to = std::size_t(first);
    for (int k = 0; k < kept; ++k) {
        const float pos = pv[std::size_t(per * k)];
        // Both bounds are exclusive, and a position that is not a number fails too. With lo = 10,
        // hi = 50 and peaks at 10, 20 and 60, only the one at 20 stays and moves to the first
        // slot. The slots after the last peak written keep their old contents, so the returned
        // count is what tells how many are valid.
        if (!(lo < pos && pos < hi)) continue;
        for (int q = 0; q < per; ++q, ++to)
            vs.pv[to] = pv[std::size_t(per * k + q)], vs.code[to] = code[std::size_t(per * k + q)];
        ++inside;
    }
    none_inside = inside == 0;
    return inside;
}

void No_Peak_Inside(Session& s, const char* text, const char* caption) {
    Box(s, text, caption);
    Log(s, std::string(" =>") + text);
    Log(s, " ");
}

// A resolution file that opens for reading.
bool Readable(const std::string& name) {
    // Tests by opening the file; the stream closes it again on return.
    std::ifstream in(LTCX_Files::To_Path(name));
    return bool(in);
}

}  // namespace

void cwl_dialog_box_quenta_parameters(Session& s) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    Cw_Diffraction_Pv& m = fs.cw;
    Resolution_Data& irf = fs.irf;
    auto& pv = m.vs.pv;
    auto& code = m.vs.code;
    const int n = m.nb_peaks;
    // Two background points put the first peak at index 9 + 2 = 11, the offset written out in the
    // rest of this routine. The two points are the ends of the range.
    m.nb_bg = 2;
    if (m.Ncyc == 0) m.Ncyc = 30;
    fs.create_irf_file_previous = fs.create_irf_file;
    // From here to the intensity ratio the job itself is adjusted before the table is built, so
    // these changes remain after Cancel too. Without a loaded resolution file U and V start at
    // zero and fixed.
    if (!irf.irf_loaded) pv[3] = pv[4] = 0.0f, code[3] = code[4] = 0;
    // Z is cleared each time the dialog is built, so a typed value lasts only until the next
    // showing.
    pv[6] = 0.0f, code[6] = 0;
    if (st.iresol != -1) pv[8] = 0.0f;
    code[8] = 0;
    // Eta0 gets a small positive floor, and a value that had to be raised is also fixed.
    if (pv[7] < 1.0e-4f) pv[7] = 1.0e-4f, code[7] = 0;
    if (pv[0] < Small_Value) pv[0] = float(st.default_intensity_ratio);

    const bool fresh = !fs.interactive_fit_open;
    Dialog_Table& d = Fresh(s, "cwl_dialog_box_quenta_parameters", Form_Cw,
                            "Starting parameters for CWL data profile fitting procedure", 450);
    // The count is clamped at zero because a negative one cast to size_t would ask for an enormous
    // reservation. It is only a hint: the vector still grows when more items are added.
    d.items.reserve(std::size_t(std::max(0, fs.dialog_item_count)));
    Builder b{d};
    auto on = [&code](int k) { return code[std::size_t(k)] != 0; };
    b.Label("Xmin:", 10, 5), b.Field(m.Ang_init, 70, 5), b.Label("Xmax:", 145, 5), b.Field(m.Ang_fin, 205, 5);
    b.Label("lambda1 (\u00C5):", 10, 16), b.Field(float(st.default_wavelength), 70, 16);
    b.Label("lambda2 (\u00C5):", 145, 16), b.Field(float(st.default_wavelength2), 205, 16);
    b.Label("I(Ka2)/I(Ka1) ratio:", 280, 16), b.Field(pv[0], 340, 16), b.Box(on(0), 395, 16);
    b.Label("Left background:", 10, 27), b.Field(pv[9], 70, 27), b.Box(fresh || on(9), 125, 27);
    b.Label("Right background:", 145, 27), b.Field(pv[10], 205, 27), b.Box(fresh || on(10), 260, 27);
    b.Label("Asymmetry (S_L):", 10, 38), b.Field(pv[1], 70, 38), b.Box(on(1), 125, 38);
    b.Label("Asymmetry (D_L):", 145, 38), b.Field(pv[2], 205, 38), b.Box(on(2), 260, 38);
    b.Label("U:", 10, 49), b.Field(pv[3], 70, 49), b.Box(on(3), 125, 49);
    b.Label("V:", 145, 49), b.Field(pv[4], 205, 49), b.Box(on(4), 260, 49);
    // On a first showing W is ticked only when there are several peaks and iresol is 0. A single
    // peak gets its own Shift FWHM ticked instead, in the peak rows below.
    b.Label("W:", 280, 49), b.Field(pv[5], 340, 49), b.Box(on(5) || (fresh && n > 1 && st.iresol == 0), 395, 49);
    b.Label("Z:", 10, 60), b.Field(pv[6], 70, 60), b.Box(on(6), 125, 60);
    b.Label("Eta0:", 10, 71), b.Field(pv[7], 70, 71), b.Box(on(7) || (fresh && st.iresol != -1 && st.iresol != 1), 125, 71);
    b.Label("X:", 145, 71), b.Field(pv[8], 205, 71), b.Box(on(8), 260, 71);
    b.Label(" Peak", 5, 93), b.Label(" Position", 65, 93), b.Label(" Intensity", 140, 93);
    b.Label(" Shift FWHM", 225, 93), b.Label(" Shift eta", 305, 93);
    for (int k = 0; k < n; ++k) {
        // Four parameters a peak: position, intensity, Shift FWHM, Shift eta. The third peak (k =
        // 2) has its position at index 11 + 8 = 19 and its row at y = 93 + 33 = 126.
        const int y = 93 + 11 * (k + 1), j = 11 + 4 * k;
        b.Label(std::to_string(k + 1), 10, y);
        for (int q = 0; q < 4; ++q) {
            const bool forced = fresh && (q < 2 || (q == 2 && n == 1));
            b.Field(pv[std::size_t(j + q)], 50 + 80 * q, y);
            b.Box(on(j + q) || forced, 105 + 80 * q, y);
        }
    }
    // Leaves one empty row below the last peak: with two peaks the rows are at 104 and 115, the
    // cycles at 137 and the buttons at 159.
    const int yc = 115 + 11 * n;
    b.Label("Number of cycles:", 10, yc), b.Field(float(m.Ncyc), 70, yc, 20);
    const std::vector<int> keep_ids = b.Endings(yc, n, 93);
    // The id the first radio button is about to get. The three are added in a row, so radio + 1 is
    // the .IRF choice and radio + 2 the .IPC choice when they are read back.
    const int radio = b.next;
    // Exactly one radio button starts on: if both output options are set, .IRF wins.
    const bool none = !fs.create_irf_file && !fs.create_ipc_file;
    b.Add(Radio(0, "no .IRF/.IPC output file", none, 150, yc, 90));
    b.Add(Radio(0, "Create .IRF file", !none && fs.create_irf_file, 240, yc, 90));
    b.Add(Radio(0, "Create .IPC file", !none && !fs.create_irf_file && fs.create_ipc_file, 330, yc, 90));

    const int end = dialog_box(s, d);
    if (end == 1) {
        std::vector<double> v;
        // This also skips the adjustments at the end of the routine and leaves the request flags
        // as they were.
        if (!Read_All(s, d, b.edits, v)) return;  // nothing changes
        std::size_t e = 0;
        m.Ang_init = float(v[e++]), m.Ang_fin = float(v[e++]);
        // The background points follow the range, so they always sit on its two ends as typed.
        m.bg_pos[0] = m.Ang_init, m.bg_pos[1] = m.Ang_fin;
        st.default_wavelength = v[e++], st.default_wavelength2 = v[e++];
        m.lambda1 = float(st.default_wavelength), m.lambda2 = float(st.default_wavelength2);
        pv[0] = float(v[e++]);
        st.default_intensity_ratio = pv[0];
        // The indices are in the order the fields were added, not in parameter order: both
        // backgrounds, S_L, D_L, U, V, W, Z, Eta0, X. The ratio was taken just before, next to the
        // wavelengths.
        for (int k : {9, 10, 1, 2, 3, 4, 5, 6, 7, 8}) pv[std::size_t(k)] = float(v[e++]);
        for (int k = 0; k < 4 * n; ++k) pv[std::size_t(11 + k)] = float(v[e++]);
        // `e` now stands on the last field, the cycles; more than 99 are cut to 99.
        m.Ncyc = std::min(int(v[e]), 99);
        // Every box is read, U, V, Z and X too: the codes are what it shows.
        std::size_t c = 0;
        // The boxes have their own order: the ratio comes first, and the range and wavelength
        // fields have none, so the positions here differ from those of the fields.
        for (int k : {0, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8}) code[std::size_t(k)] = Ticked(d, b.boxes[c++]) ? 1 : 0;
        for (int k = 0; k < 4 * n; ++k) code[std::size_t(11 + k)] = Ticked(d, b.boxes[c++]) ? 1 : 0;
        fs.create_irf_file = Ticked(d, radio + 1);
        fs.create_ipc_file = Ticked(d, radio + 2);
        if (fs.create_ipc_file) {
            if (!irf.irf_loaded) {
                Box(s, "!! I.R.F. missing : intrinsic components can not be calculated !!", "Spectrel message: ");
            } else if (!Readable(std::string(LTCX_Text::Stripped(irf.irf_file_name)))) {
                Box(s, "Problem reading the " + std::string(LTCX_Text::Stripped(irf.irf_file_name)) + " IRF file", "Spectrel message: ");
                irf.irf_loaded = false;
                fs.create_ipc_file = false;
            }
        }
        std::vector<bool> keep;
        for (int id : keep_ids) keep.push_back(Ticked(d, id));
        bool none_inside = false;
        // Must come after the values and codes are stored, since it moves both, and after the new
        // range is known, since it drops the peaks outside it.
        const int left = Keep_Peaks(m.vs, 11, 4, n, keep, m.Ang_init, m.Ang_fin, none_inside);
        if (none_inside) No_Peak_Inside(s, " !! No reflexions in the angular range !!", "Spectrel warning:");
        set_nampar(m, 2, left);
        // Two background ends and two points a peak: three peaks left give 8.
        fs.picked_points_count = 2 * left + 2;
        // A doublet needs both wavelengths and a ratio; if one is missing the fit uses one
        // wavelength and the division below is not reached. With 1.540598 and 1.54439 the ratio of
        // the wavelengths is about 1.00246.
        if (m.lambda1 < Small_Value || m.lambda2 < Small_Value || pv[0] < Small_Value) {
            m.fit_mode = 2, m.lambda_ratio = 1.0f;
        } else {
            m.fit_mode = 1, m.lambda_ratio = m.lambda2 / m.lambda1;
        }
        m.Cont = 0, m.Inte = 1;
        fs.fit_requested = true, fs.picking_active = false, fs.dialog_again = false;
        if (st.raw_data) Call(s, "save_as_quenta_cwl_file");
    } else if (end == 2) {
        fs.fit_requested = fs.picking_active = fs.dialog_again = false;
    } else if (end == Load_Irf) {
        fs.fit_requested = fs.picking_active = false, fs.dialog_again = true;
        Call(s, "select_irf_file", "fit");
    } else {
        fs.fit_requested = fs.picking_active = true, fs.dialog_again = false;
    }
    // Reached by every ending except an OK whose fields did not read. A typed Eta0 of 0 becomes
    // 2.0e-4, above the floor tested when the dialog opens, so its code survives the next showing.
    if (pv[7] < 1.0e-4f) pv[7] = 2.0e-4f;
    if (pv[1] > 1.0e-6f || pv[2] > 1.0e-6f) m.asymmetry_active = true;
    // With S_L = 0.02 and D_L = 0 the asymmetry is active in its sum mode, and D_L is made exactly
    // zero.
    if (pv[2] < 1.0e-6f) m.asymmetry_sum_mode = true, pv[2] = 0.0f;
}

// The start values of a new time-of-flight job from the resolution file's
// coefficients at the d-spacing of the middle of the range.
void Tof_Start_Values(const Resolution_Data& r, Tof_Diffraction& m) {
    auto& pv = m.vs.pv;
    // The d-spacing is the middle of the range over Dtt1, so the caller must make sure Dtt1 is not
    // zero. A range of 2000 to 18000 with Dtt1 = 5000 gives d = 2, hence alpha1 / 2 and beta1 / 16
    // below. Only alpha, beta and the mixing are set: Sig_2, Sig_1 and Sig_0 of the job are not
    // touched.
    const float d = (m.TOF_init + m.TOF_fin) / (2.0f * m.Dtt1);
    const float d2 = d * d;
    pv[0] = r.alpha0 + r.alpha1 / d;
    pv[1] = r.beta0 + r.beta1 / (d2 * d2);
    // Turns the Gaussian variance into a full width at half maximum, sqrt(8 ln 2) or about 2.355
    // times sigma. With sig1 = 25 alone and d = 2 the variance is 100 and the width about 23.5.
    // The absolute value keeps the root real when the coefficients give a negative variance.
    const float hg = std::sqrt(std::fabs(8.0f * std::log(2.0f) * (r.sig2 * d2 * d2 + r.sig1 * d2 + r.sig0)));
    const float hl = r.gam2 * d2 + r.gam1 * d + r.gam0;
    // Without widths in the file the mixing has no value: it stays.
    if (hg + std::fabs(hl) <= 0.0f) return;
    float h = 0.0f, eta = 0.0f;
    LTCX_Pseudo_Voigt::TCH_Width(hg, hl, h, eta);
    const float q = hl / h;
    // The Thompson-Cox-Hastings mixing as a cubic in the Lorentzian share q of the width: q = 0
    // gives 0, q = 0.5 about 0.578 and q = 1 gives 1.
    pv[5] = ((0.11116f * q - 0.47719f) * q + 1.36603f) * q;
}

void tof_dialog_box_quenta_parameters(Session& s) {
    Spectrel_Params& st = s.st;
    Fitter_State& fs = s.fitter;
    Tof_Diffraction& m = fs.tof;
    auto& pv = m.vs.pv;
    auto& code = m.vs.code;
    const int n = m.nb_peaks;
    // With six globals and two background points the peaks start at index 8, which the rest of the
    // routine relies on.
    m.nb_bg = 2;
    if (m.Ncyc == 0) m.Ncyc = 30;
    const bool fresh = !fs.interactive_fit_open;
    // Only a new job takes its start values from the file: a fitted job
    // keeps its refined values.
    if (m.Dtt1 > Small_Value && fresh) Tof_Start_Values(fs.irf, m);

    Dialog_Table& d = Fresh(s, "tof_dialog_box_quenta_parameters", Form_Tof,
                            "Starting parameters for TOF data profile fitting procedure", 550);
    d.items.reserve(std::size_t(std::max(0, fs.dialog_item_count)));
    Builder b(d);
    auto on = [&code](int k) { return code[std::size_t(k)] != 0; };
    b.Label("Xmin:", 10, 5), b.Field(m.TOF_init, 70, 5), b.Label("Xmax:", 145, 5), b.Field(m.TOF_fin, 205, 5);
    b.Label("d to TOF coeff.:", 10, 16), b.Field(m.Dtt1, 70, 16);
    b.Label("Left background:", 10, 27), b.Field(pv[6], 70, 27), b.Box(fresh || on(6), 125, 27);
    b.Label("Right background:", 145, 27), b.Field(pv[7], 205, 27), b.Box(fresh || on(7), 260, 27);
    b.Label("Global-Alpha:", 10, 38), b.Field(pv[0], 70, 38), b.Box(on(0), 125, 38);
    b.Label("Global-Beta:", 145, 38), b.Field(pv[1], 205, 38), b.Box(on(1), 260, 38);
    b.Label("Sig_2:", 10, 49), b.Field(pv[2], 70, 49), b.Box(on(2), 125, 49);
    b.Label("Sig_1:", 145, 49), b.Field(pv[3], 205, 49), b.Box(on(3), 260, 49);
    b.Label("Sig_0:", 280, 49), b.Field(pv[4], 340, 49), b.Box(on(4), 395, 49);
    b.Label("Global_eta:", 10, 60), b.Field(pv[5], 70, 60), b.Box(on(5), 125, 60);
    int x = 5;
    for (const char* head : {" Peak", " TOF-bragg", " Intensity", " Shift_sigma", " Shift_alpha", " Shift_beta",
                             " Shift_Eta"}) {
        b.Label(head, x, 82);
        // The headings land at 5, 65, 140 and then every 80, to stand over columns whose fields
        // begin at 50 and are 80 apart.
        x = x == 5 ? 65 : x == 65 ? 140 : x + 80;
    }
    for (int k = 0; k < n; ++k) {
        const int y = 82 + 11 * (k + 1), j = 8 + 6 * k;
        b.Label(std::to_string(k + 1), 10, y);
        for (int q = 0; q < 6; ++q) {
            b.Field(pv[std::size_t(j + q)], 50 + 80 * q, y);
            // On a first showing only position and intensity are ticked; the four shifts start
            // fixed unless their codes are already set.
            b.Box(on(j + q) || (fresh && q < 2), 105 + 80 * q, y);
        }
    }
    const int yc = 104 + 11 * n;
    b.Label("Number of cycles:", 10, yc), b.Field(float(m.Ncyc), 70, yc, 20);
    const std::vector<int> keep_ids = b.Endings(yc, n, 82);

    const int end = dialog_box(s, d);
    // Unlike the constant-wavelength dialog, nothing follows the branches here, so each ending
    // other than OK can return at once.
    if (end == 2) {
        fs.fit_requested = fs.picking_active = fs.dialog_again = false;
        return;
    }
    if (end == Load_Irf) {
        fs.fit_requested = fs.picking_active = false, fs.dialog_again = true;
        Call(s, "select_irf_file", "fit");
        return;
    }
    // What is left is Add peak(s): the fit request and the picking flag are set together.
    if (end != 1) {
        fs.fit_requested = fs.picking_active = true, fs.dialog_again = false;
        return;
    }
    std::vector<double> v;
    if (!Read_All(s, d, b.edits, v)) return;  // nothing changes
    std::size_t e = 0;
    m.TOF_init = float(v[e++]), m.TOF_fin = float(v[e++]);
    m.bg_pos[0] = m.TOF_init, m.bg_pos[1] = m.TOF_fin;
    m.Dtt1 = float(v[e++]);
    const int cur = st.current_pattern;
    // The pattern number counts from 1; the coefficient is also stored with the current pattern,
    // if there is one.
    if (cur >= 1 && cur <= int(st.p1.size())) st.p1[std::size_t(cur - 1)] = m.Dtt1;
    // By now the range, the background points and the coefficient are stored, but the parameters
    // and codes are not, so the dialog comes back with the earlier values of those.
    if (m.Dtt1 < Small_Value) {
        Box(s, " d to TOF coefficient must absolutely be entered !", "Spectrel warning!");
        // The run shows the dialog again.
        fs.fit_requested = fs.picking_active = false, fs.dialog_again = true;
        return;
    }
    // Same rule as for the fields above: backgrounds first, then the six globals in their own
    // order. Each of these has a box, so the codes below use the same list.
    for (int k : {6, 7, 0, 1, 2, 3, 4, 5}) pv[std::size_t(k)] = float(v[e++]);
    for (int k = 0; k < 6 * n; ++k) pv[std::size_t(8 + k)] = float(v[e++]);
    m.Ncyc = std::min(int(v[e]), 99);
    std::size_t c = 0;
    for (int k : {6, 7, 0, 1, 2, 3, 4, 5}) code[std::size_t(k)] = Ticked(d, b.boxes[c++]) ? 1 : 0;
    for (int k = 0; k < 6 * n; ++k) code[std::size_t(8 + k)] = Ticked(d, b.boxes[c++]) ? 1 : 0;
    std::vector<bool> keep;
    for (int id : keep_ids) keep.push_back(Ticked(d, id));
    bool none_inside = false;
    const int left = Keep_Peaks(m.vs, 8, 6, n, keep, m.TOF_init, m.TOF_fin, none_inside);
    if (none_inside) No_Peak_Inside(s, " !! No reflexions in the TOF range !!", "Spectrel warning!");
    set_nampar(m, 2, left);
    fs.picked_points_count = 2 * left + 2;
    m.Cont = 0;
    fs.fit_requested = true, fs.picking_active = false, fs.dialog_again = false;
    // Comes last, when the peaks kept, the counts and the flags are already set.
    if (st.raw_data) Call(s, "save_as_quenta_tof_file");
}

}  // namespace Spectrel
