// The dialogs that give the instrument resolution to the fitter and to the
// resolution curves: the diffractometer presets, the user's own U, V, W, Z,
// the Caglioti parameters with a 2theta range, the parameters of the
// resolution kinds 1 and -1, and the 2theta range of the tabulated kinds.
// Each table is built at its first call and keeps what OK left in it.
#include <array>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/fitter/fitter.hpp"

namespace Spectrel {

using namespace Parts;
using LTCX_Format::Fmt_F;

namespace {

constexpr int Form_Diffractometer = 3720, Form_Uvwz = 3721, Form_Caglioti = 3722, Form_Irf_Hg_Hl = 3723,
              Form_Irf_Table = 3724;

struct Preset {
    const char* label;
    float u, v, w;
};
// The item of each radio button, its label and the U, V, W it sets.
constexpr std::array<std::pair<int, Preset>, 7> Presets = {{
    {102, {"  conventionnal diffractometer (U=0.008; V=-0.008; W=0.009)", 0.008f, -0.008f, 0.009f}},
    // The value its label shows.
    {103, {"  INEL CPS120 (U=0.016; V=-0.01; W=0.008)", 0.016f, -0.01f, 0.008f}},
    {104, {"  synchrotron radiation (U=0.0; V=0.0; W=0.002)", 0.0f, 0.0f, 0.002f}},
    {107, {"  TZ7 (Merlon) l=2.343A (U=0.113; V=-0.208; W=0.223)", 0.113f, -0.208f, 0.223f}},
    {108, {"  TZ5 (Merlon) l=2.42A  (U=0.81 ; V=-0.28 ; W=0.08)", 0.81f, -0.28f, 0.08f}},
    {109, {"  TZ1 (Merlon) l=1.225A (U=0.306; V=-0.468; W=0.236)", 0.306f, -0.468f, 0.236f}},
    {110, {"  VR3 (Vintor) l=1.59A  (U=0.086; V=-0.229; W=0.254)", 0.086f, -0.229f, 0.254f}},
}};
constexpr int Own_Values = 112;
const char* const Own_Label = "  other diffractometer (enter your own U,V,W values)";

// U, V, W, Z labels and fields at rows 34 .. 70 (items 103 .. 110).
void Uvwz_Rows(Dialog_Table& d, const std::array<float, 4>& v) {
    static const char* const labels[4] = {"U: ", "V: ", "W: ", "Z: "};
    for (int k = 0; k < 4; ++k) {
        // Each label ends where its field starts (the default width ran
        // over the field and its label seemed to name the field below).
        d.items.push_back(Text(103 + 2 * k, labels[k], 10, 34 + 12 * k, 14));
        d.items.push_back(Edit(104 + 2 * k, Number_Text(v[std::size_t(k)]), 25, 34 + 12 * k, 40));
        d.items.back().label = labels[k];
    }
}

std::string Field(Dialog_Table& d, int id) { return Item_Text(d, id); }
void Set_Field(Dialog_Table& d, int id, std::string text) {
    if (Dialog_Item* i = d.Find(id)) i->text = std::move(text);
}

// All the fields read "0.0": W (the item given) becomes 0.05.
void Default_Width(Dialog_Table& d, std::initializer_list<int> ids, int w_id) {
    for (int id : ids)
        if (Field(d, id) != "0.0") return;
    Set_Field(d, w_id, "0.05");
}

// Reads fields into floats, every one or none.
bool Read_Floats(Session& s, Dialog_Table& d, const std::vector<int>& ids, const std::vector<float*>& out) {
    std::vector<double> v(ids.size());
    std::vector<double*> to;
    for (double& x : v) to.push_back(&x);
    if (!Read_Numbers(s, d, ids, to)) return false;
    for (std::size_t k = 0; k < out.size(); ++k) *out[k] = float(v[k]);
    return true;
}

// The U, V, W, Z dialogs shown: blank fields 0.0 (all four: W = 0.05); on
// OK the fitter's values read, and the dialogs' own copied from them.
bool Run_Uvwz(Session& s, Dialog_Table& d) {
    Resolution_Data& r = s.fitter.irf;
    s.st.dialog_ok = false;
    const int end = dialog_box(s, d);
    Default_Width(d, {104, 106, 108, 110}, 108);
    if (end != 1 || !Read_Floats(s, d, {104, 106, 108, 110}, {&r.fit_U, &r.fit_V, &r.fit_W, &r.fit_Z})) return false;
    r.caglioti_U = r.fit_U, r.caglioti_V = r.fit_V, r.caglioti_W = r.fit_W, r.caglioti_Z = r.fit_Z;
    return true;
}

// The range rule of the last three dialogs.
void Range_Rule(float& lo, float& hi) {
    if (lo < -179.0f) lo = 0.0f;
    if (hi > 179.0f) hi = 179.0f;
    if (hi < lo || hi - lo < 1.0f) lo = 0.0f, hi = 179.0f;
}

// The two range rows (labels at 10, fields at 75) at y1 and y2.
void Range_Rows(Dialog_Table& d, int id, float lo, float hi, int y1, int y2) {
    d.items.push_back(Text(id, "2theta_min (deg.):", 10, y1, 64));
    d.items.push_back(Edit(id + 1, Number_Text(lo), 75, y1, 40, "0.0"));
    d.items.push_back(Text(id + 2, "2theta_max (deg.):", 10, y2, 64));
    d.items.push_back(Edit(id + 3, Number_Text(hi), 75, y2, 40, "179."));
}

Dialog_Table& Table(Session& s, const char* name, int form, const char* title, int width, bool& fresh) {
    Dialog_Table& d = Dialog_Of(s, name);
    fresh = !d.built;
    if (fresh) {
        d.items.clear();
        d.form = form, d.title = title, d.width = width;
        d.built = true;
    }
    return d;
}

}  // namespace

void dialog_box_diffractometer(Session& s) {
    Resolution_Data& r = s.fitter.irf;
    bool fresh = false;
    Dialog_Table& d = Table(s, "dialog_box_diffractometer", Form_Diffractometer,
                            "      Select your diffractometer:      ", 250, fresh);
    if (fresh) {
        d.place_x = 0.2, d.place_y = 0.05;
        // The radio buttons are one group: they come one after the other in
        // the table, the headings between them are placed by their rows.
        const int rows[8] = {16, 28, 40, 72, 84, 96, 108, 130};
        d.items.push_back(Group(101, "X-Rays powder diffractometer:", 5, 4, 240));
        for (std::size_t k = 0; k < Presets.size(); ++k)
            d.items.push_back(Radio(Presets[k].first, Presets[k].second.label, k == 0, 10, rows[k], 220));
        d.items.push_back(Radio(Own_Values, Own_Label, false, 10, rows[7], 220));
        d.items.push_back(Text(105, "", 5, 52));
        d.items.push_back(Text(106, "Neutron powder diffractometer:", 5, 60, 0, true));
        d.items.push_back(Text(111, "", 5, 120));
        d.items.push_back(Text(113, "", 5, 142));
        d.items.push_back(Button(Item_Kind::OK, 114, 60, 156));
        d.items.push_back(Button(Item_Kind::Cancel, 115, 150, 156));
    }
    r.instrument_choice = 0;
    if (dialog_box(s, d) != 1) return;
    std::string label;
    for (std::size_t k = 0; k < Presets.size(); ++k)
        if (Item_Value(d, Presets[k].first) != 0) {
            const Preset& p = Presets[k].second;
            r.fit_U = p.u, r.fit_V = p.v, r.fit_W = p.w;
            r.instrument_choice = int(k) + 1;
            label = p.label;
            break;
        }
    if (r.instrument_choice == 0 && Item_Value(d, Own_Values) != 0) {
        s.st.dialog_ok = false;
        dialog_box_u_v_w(s);
        if (s.st.dialog_ok) r.instrument_choice = 8, label = Own_Label;
    }
    r.diffractometer_defined = r.instrument_choice != 0;
    if (r.instrument_choice == 0) return;
    Log(s, " => diffractometer: " + label);
    Log(s, "    => instrumental resolution parameters: ");
    Log(s, "                 U:" + Fmt_F(r.fit_U, 10, 5));
    Log(s, "                 V:" + Fmt_F(r.fit_V, 10, 5));
    Log(s, "                 W:" + Fmt_F(r.fit_W, 10, 5));
}

void dialog_box_u_v_w(Session& s) {
    Resolution_Data& r = s.fitter.irf;
    bool fresh = false;
    Dialog_Table& d = Table(s, "dialog_box_u_v_w", Form_Uvwz, "Instrumental resolutions:", 200, fresh);
    if (fresh) {
        d.items.push_back(Text(101, "Enter U,V,W,Z instrumental parameters:", -4, -4, 200, true));
        d.items.push_back(
            Text(102, "(Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W  + Z/cos(q))", -4, -4, 200));
        Uvwz_Rows(d, {r.caglioti_U, r.caglioti_V, r.caglioti_W, r.caglioti_Z});
        d.items.push_back(Button(Item_Kind::OK, 111, 50, 82));
        d.items.push_back(Button(Item_Kind::Cancel, 112, 125, 82));
    }
    if (Run_Uvwz(s, d)) s.st.dialog_ok = true;
}

void dialog_box_caglioti_params(Session& s, float& tt_min, float& tt_max) {
    Resolution_Data& r = s.fitter.irf;
    const Cw_Diffraction_Pv& cw = s.fitter.cw;
    bool fresh = false;
    Dialog_Table& d = Table(s, "dialog_box_caglioti_params", Form_Caglioti, "Instrumental resolutions:", 250, fresh);
    if (fresh) {
        // After a fit that refined all four, the fitted values and range.
        const bool fitted = cw.vs.np > 6 && cw.vs.code[3] != 0 && cw.vs.code[4] != 0 && cw.vs.code[5] != 0 &&
                            cw.vs.code[6] != 0;
        const std::array<float, 4> v = fitted ? std::array<float, 4>{cw.vs.pv[3], cw.vs.pv[4], cw.vs.pv[5], cw.vs.pv[6]}
                                              : std::array<float, 4>{r.caglioti_U, r.caglioti_V, r.caglioti_W,
                                                                     r.caglioti_Z};
        d.items.push_back(Text(101, "Enter U,V,W,Z  instrumental parameters:", -4, -4, 250, true));
        d.items.push_back(
            Text(102, "[Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W +Z/cos(q)]", -4, -4, 250));
        Uvwz_Rows(d, v);
        Range_Rows(d, 111, fitted ? cw.Ang_init : tt_min, fitted ? cw.Ang_fin : tt_max, 94, 106);
        d.items.push_back(Button(Item_Kind::OK, 115, 75, 130));
        d.items.push_back(Button(Item_Kind::Cancel, 116, 150, 130));
    }
    if (!Run_Uvwz(s, d)) return;
    if (!Read_Floats(s, d, {112, 114}, {&tt_min, &tt_max})) return;
    Range_Rule(tt_min, tt_max);
    s.st.dialog_ok = true;
}

void dialog_box_irf_hg_hl(Session& s, float& tt_min, float& tt_max, int type) {
    Resolution_Data& r = s.fitter.irf;
    bool fresh = false;
    Dialog_Table& d = Table(s, "dialog_box_irf_hg_hl", Form_Irf_Hg_Hl, "Instrumental resolution:", 250, fresh);
    if (fresh) {
        const bool voigt = type != -1;
        d.items.push_back(Text(101, "Enter IRF parameters:", -4, -4, 250, true));
        d.items.push_back(Text(102, voigt ? "  HG**2 = U.tan**2(theta) + V.tan(theta) + W"
                                          : "  FWHM** = U.tan**2(theta) + V.tan(theta) + W",
                               -4, -4, 250));
        d.items.push_back(Text(103, voigt ? "  HL    = X.tan(theta) + Y/cos(theta) + Z"
                                          : "  ETA    = Eta0 + X.2theta + Y.2theta**",
                               -4, -4, 250));
        const std::array<const char*, 6> labels =
            voigt ? std::array<const char*, 6>{"U: ", "V: ", "W: ", "X: ", "Y: ", "Z: "}
                  : std::array<const char*, 6>{"U: ", "V: ", "W: ", "Eta0: ", "X: ", "Y: "};
        const std::array<float, 6> v = {r.caglioti_U, r.caglioti_V, r.caglioti_W, r.irf_X, r.irf_Y, r.caglioti_Z};
        for (int k = 0; k < 6; ++k) {
            const int x = 10 + 70 * (k % 3), y = k < 3 ? 58 : 70;
            d.items.push_back(Text(104 + 2 * k, labels[std::size_t(k)], x, y, 14));
            d.items.push_back(Edit(105 + 2 * k, Number_Text(v[std::size_t(k)]), x + 15, y, 40));
            d.items.back().label = labels[std::size_t(k)];
        }
        Range_Rows(d, 116, tt_min, tt_max, 94, 106);
        d.items.push_back(Button(Item_Kind::OK, 120, 75, 130));
        d.items.push_back(Button(Item_Kind::Cancel, 121, 150, 130));
    }
    s.st.dialog_ok = false;
    const int end = dialog_box(s, d);
    Default_Width(d, {105, 107, 109, 111}, 109);
    if (end != 1) return;
    if (!Read_Floats(s, d, {105, 107, 109, 111, 113, 115},
                     {&r.caglioti_U, &r.caglioti_V, &r.caglioti_W, &r.irf_X, &r.irf_Y, &r.caglioti_Z}))
        return;
    if (!Read_Floats(s, d, {117, 119}, {&tt_min, &tt_max})) return;
    Range_Rule(tt_min, tt_max);
    s.st.dialog_ok = true;
}

void dialog_box_irf_ireso_4(Session& s, float& tt_min, float& tt_max) {
    bool fresh = false;
    Dialog_Table& d = Table(s, "dialog_box_irf_ireso_4", Form_Irf_Table, "Instrumental resolution:", 250, fresh);
    if (fresh) {
        d.items.push_back(Text(101, "Enter 2theta limits for IRF calculation:", -4, -4, 250, true));
        Range_Rows(d, 102, tt_min, tt_max, 58, 70);
        d.items.push_back(Button(Item_Kind::OK, 106, 75, 94));
        d.items.push_back(Button(Item_Kind::Cancel, 107, 150, 94));
    }
    s.st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    if (!Read_Floats(s, d, {103, 105}, {&tt_min, &tt_max})) return;
    Range_Rule(tt_min, tt_max);
    s.st.dialog_ok = true;
}

}  // namespace Spectrel
