// The detection commands of the Calculations menu: their conditions
// dialogs, the search on slot 1 within the requested plot limits and the
// points it finds taken into the peak or background selection.
#include <cmath>

#include "spectrel2006/analysis/dialog_forms.hpp"
#include "spectrel2006/analysis/peak_search.hpp"

namespace Spectrel2006 {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;
using LTCX_UI::Form_Place;
using K = LTCX_UI::Form_Control_Kind;

namespace {

constexpr const char* Real_Format = "(F10.4)";

Form_Template Conditions_Template(bool peaks) {
    Form_Template t;
    t.id = peaks ? 148 : 149;
    t.caption = peaks ? "Peaks detection condition" : "Background detect condition";
    t.width = 220;
    t.height = peaks ? 170 : 80;
    std::vector<Form_Control>& c = t.controls;
    int y = 8;
    auto field = [&](int id, K kind, const char* label) {
        c.push_back(Form_Ctl(id, kind, {}, 8, y, 60, 12));
        c.push_back(Form_Ctl(id + 1000, K::Label, label, 72, y + 2, 100, 10));
        y += 16;
    };
    if (peaks) {
        field(1356, K::Edit_Field, ": peak_threshold");
        field(1357, K::Edit_Field, ": shoulder_threshold");
    }
    field(1358, K::Edit_Field, ": bkg_threshold");
    field(1359, K::Integer_Spin, ": Iterations");
    if (peaks) {
        c.push_back(Form_Ctl(1001, K::Group_Box, "Peak type", 6, y, 140, 60));
        const char* const labels[4] = {"Single peaks", "doublets: (Cu-Ka)", "doublets: (Mo-Ka)", "doublets: (Co-Ka)"};
        for (int k = 0; k < 4; ++k) c.push_back(Form_Ctl(1020 + k, K::Radio_Button, labels[k], 12, y + 10 + 12 * k, 120, 10));
        y += 66;
    }
    c.push_back(Form_Ctl(1, K::Push_Button, "OK", 150, 8, 50, 14));
    c.push_back(Form_Ctl(2, K::Push_Button, "Cancel", 150, 26, 50, 14));
    return t;
}

// The conditions dialog on the program's search conditions: true on "OK"
// with the fields read back (a field that holds no number is refused,
// naming it, and the dialog stays).
bool Conditions_Dialog(Kit& kit, S_State& s, bool peaks) {
    Search_Conditions& c = s.search_conditions;
    const Form_Template t = Conditions_Template(peaks);
    kit.Form_Load(t);
    if (peaks) {
        kit.Form_Put_Real(1356, c.peak_threshold, Real_Format);
        kit.Form_Put_Real(1357, c.shoulder_threshold, Real_Format);
    }
    kit.Form_Put_Real(1358, c.bkg_threshold, Real_Format);
    kit.Form_Put_Integer(1359, c.iterations);
    if (peaks) kit.Form_Put_Radio(c.peak_type >= 2 && c.peak_type <= 4 ? 1019 + c.peak_type : 1020);
    kit.Form_Show(Form_Place::Semi_Modeless);
    bool ok = false;
    for (;;) {
        Form_Message m;
        do {
            m = kit.Wait_Form_Message();
        } while (m.kind != Form_Message_Kind::Close_Request &&
                 !(m.kind == Form_Message_Kind::Push_Button && m.form == t.id && (m.value1 == 1 || m.value1 == 2)));
        kit.Form_Select(t.id);
        ok = m.kind == Form_Message_Kind::Push_Button && m.form == t.id && m.value1 == 1;
        if (!ok) break;
        // Read whole into a copy: a field that holds no number is refused
        // naming it, nothing is taken and the dialog stays.
        Search_Conditions read = c;
        kit.Form_Read_Failed();
        double v = 0;
        if (peaks && kit.Form_Get_Real(1356, v)) read.peak_threshold = float(v);
        if (peaks && kit.Form_Get_Real(1357, v)) read.shoulder_threshold = float(v);
        if (kit.Form_Get_Real(1358, v)) read.bkg_threshold = float(v);
        int n = 0;
        if (kit.Form_Get_Integer(1359, n)) read.iterations = n;
        if (!LTCX_UI::Reads_Taken(kit, "Spectrel-2006")) continue;
        if (peaks) {
            const int r = kit.Form_Get_Radio(1020);
            if (r >= 1020 && r <= 1023) read.peak_type = r - 1019;
        }
        c = read;
        break;
    }
    kit.Form_Unload();
    return ok;
}

void Set_Fit_Wavelengths(S_State& s) {
    const float w1 = s.store.nperfiles >= 1 ? s.store.Data(1).conversion[0] : 0.0f;
    Fit_Selection& f = s.fit;
    Peak_Type_Wavelengths(s.search_conditions.peak_type, w1, f.Fit_Lambda[0], f.Fit_Lambda[1], f.Fit_Ka_Ratio);
}

// The search on slot 1 in the given mode into r: false with the message.
bool Search_Slot1(S_State& s, std::string_view mode, Detected_Points& r, std::string& message) {
    if (s.store.nperfiles < 1) {
        message = " No profile loaded";
        return false;
    }
    const Limits& l = s.plot.Plot_Limits;
    Search_Background_Peaks(s.search, s.search_conditions, s.store.Data(1), float(l.xmin), float(l.xmax), mode, r,
                            Search_Files_Of_Slot1(s));
    if (s.search.Err_Search) {
        message = s.search.Err_Search_Mess;
        return false;
    }
    return true;
}

// At most the table's 400 entries: the first of them, with the message.
int Capped(int np, const char* full, std::string& message) {
    if (np <= Max_Fit_Peaks) return np;
    message = full;
    return Max_Fit_Peaks;
}

// The detected peaks thinned to one per three steps into the picked peaks.
void Take_Peaks(S_State& s, const Detected_Points& r, int np, bool thin) {
    Fit_Selection& f = s.fit;
    const float step = s.store.Data(1).step;
    float last = 0.0f;
    int k = 0;
    for (int i = 0; i < np; ++i) {
        const float x = r.x[std::size_t(i)];
        if (thin && !(std::fabs(x - last) > 3.0f * step)) continue;
        last = x;
        f.Picked_Peaks[std::size_t(k++)] = {x, r.y[std::size_t(i)], r.bgr[std::size_t(i)]};
    }
    f.Picked_Peak_Count = k;
}

// One of the two peak commands; satellites are taken without thinning.
void Detect(Kit& kit, S_State& s, bool satellites, bool& error, std::string& message) {
    error = true;
    message = " ";
    if (!Conditions_Dialog(kit, s, true)) {
        message = "Cancelled";
        return;
    }
    if (!satellites) Set_Fit_Wavelengths(s);
    Detected_Points r;
    if (!Search_Slot1(s, satellites ? "satellites" : " ", r, message)) return;
    std::string full;
    const int np = Capped(r.np, "Maximum number of peaks reached!", full);
    Take_Peaks(s, r, np, !satellites);
    error = !full.empty();
    message = full.empty() ? std::string(" ") : full;
}

}  // namespace

void Peak_Type_Wavelengths(int peak_type, float wavel1, float& lambda1, float& lambda2, float& ratio) {
    switch (peak_type) {
    case 1: lambda1 = lambda2 = wavel1, ratio = 1.0f; break;
    case 2: lambda1 = 1.540599f, lambda2 = 1.54439f, ratio = 0.5f; break;
    case 3: lambda1 = 0.70926f, lambda2 = 0.71354f, ratio = 0.5f; break;
    case 4: lambda1 = 1.78892f, lambda2 = 1.79285f, ratio = 0.5f; break;
    default: lambda1 = lambda2 = 1.540599f, ratio = 1.0f; break;
    }
}

void Peak_Detection(Kit& kit, S_State& s, bool& error, std::string& message) {
    Detect(kit, s, false, error, message);
}

void Satellite_Detection(Kit& kit, S_State& s, bool& error, std::string& message) {
    Detect(kit, s, true, error, message);
}

void Background_Detection(Kit& kit, S_State& s, bool& error, std::string& message) {
    error = true;
    message = " ";
    if (!Conditions_Dialog(kit, s, false)) {
        message = "Cancelled";
        return;
    }
    Detected_Points r;
    if (!Search_Slot1(s, "background", r, message)) return;
    std::string full;
    const int np = Capped(r.np, "Max num. points for background", full);
    Fit_Selection& f = s.fit;
    for (int i = 0; i < np; ++i) f.Fit_Background[std::size_t(i)] = {r.x[std::size_t(i)], r.y[std::size_t(i)]};
    f.Picked_Background_Count = np;
    f.Fit_Background_Read = false;
    error = !full.empty();
    message = full.empty() ? std::string(" ") : full;
}

bool Detect_Peaks_For_Fitting(Kit& kit, S_State& s, std::string& message) {
    bool error = true;
    Peak_Detection(kit, s, error, message);
    // A full table still leaves its first 400 peaks to fit.
    return !error || s.fit.Picked_Peak_Count > 0;
}

}  // namespace Spectrel2006
