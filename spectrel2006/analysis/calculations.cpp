// Sums, averages and differences of loaded profiles into a new profile
// after the last one, with the variances propagated.
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"

namespace Spectrel2006 {

using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

namespace {

constexpr float Huge = 3.4028235e38f;

void Y_Limits(Diffraction_Pattern& d) {
    // The range starts reversed, so the first ordinary value sets both ends. NaN values fail both
    // comparisons and are passed over. An empty y leaves the range reversed.
    float lo = Huge, hi = -Huge;
    for (float v : d.y) lo = std::min(lo, v), hi = std::max(hi, v);
    d.y_min = lo, d.y_max = hi;
}

double Variance(const Diffraction_Pattern& d, std::size_t k) {
    // The flag tells which form sigma holds. A stored 0.5 is returned as 0.5 when it is a
    // variance, and as 0.25 when it is a standard deviation. The index must lie inside sigma,
    // which Combine_Variances checks beforehand.
    const double s = d.sigma[k];
    return d.sigma_is_variance ? s : s * s;
}

// Slot k = nperfiles + 1 as a copy of `source`; false at the limit.
bool New_Slot(Profile_Store& st, int source, bool& err, std::string& msg) {
    // A full store is refused before anything changes. After a success the callers find the new
    // slot's number in nperfiles.
    if (st.nperfiles >= Max_Profiles) {
        msg = "The maximum number of profiles has been attained!";
        err = true;
        return false;
    }
    const int k = ++st.nperfiles;
    // The copy supplies the x values and the form of sigma, which the later steps keep; y, the
    // limits and the names are then overwritten.
    Copy_Profile_Data(st.Data(source), st.Data(k));
    Copy_Profile_Info(st.Info(source), st.Info(k));
    st.Profile_Shown[std::size_t(k - 1)] = 1;
    return true;
}

// The variances of `parts` combined with weight `w` into the new slot's
// sigma (in the source's own form); cleared when some part has none.
void Combine_Variances(Profile_Store& st, int k, const std::vector<int>& parts, double w) {
    Diffraction_Pattern& r = st.Data(k);
    const std::size_t n = r.y.size();
    // All parts are checked before anything is written, since a total with one variance missing
    // would look too precise. One short sigma array therefore removes the variances of the whole
    // result.
    for (int p : parts)
        if (st.Data(p).sigma.size() < n) {
            r.sigma.clear();
            r.has_sigma = r.sigma_allocated = false;
            return;
        }
    r.sigma.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Variances are added, not deviations. Parts with deviations 3 and 4 give 9 + 16 = 25, so
        // a sum (w = 1) has the deviation 5. Their average (w = 1/4) has the variance 6.25 and the
        // deviation 2.5.
        double v = 0;
        for (int p : parts) v += Variance(st.Data(p), i);
        v *= w;
        r.sigma[i] = float(r.sigma_is_variance ? v : std::sqrt(v));
    }
}

}  // namespace

// Runs the dialog until OK or cancel, then checks the ticked profiles and only after that takes a
// new slot. Every refusal up to that point leaves the store as it was.
void Sum_Average_Profiles(Kit& kit, S_State& s, bool average, bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    const int n = st.nperfiles;
    LTCX_UI::Form_Template t;
    t.id = 141;
    t.caption = "Summation/Average of profiles";
    t.width = 260;
    t.height = 200;
    t.controls = {Form_Ctl(1338, Form_Control_Kind::Label, {}, 5, 5, 250, 10),
                  Form_Grid(1331,
                            {Grid_Col("Filename", Grid_Column_Kind::Text, 110), Grid_Col("Type", Grid_Column_Kind::Text, 30),
                             Grid_Col("Points", Grid_Column_Kind::Integer, 35),
                             Grid_Col("Sel", Grid_Column_Kind::Check_Box, 20)},
                            5, 18, 250, 150),
                  Form_Ctl(1332, Form_Control_Kind::Push_Button, "Selec. All", 5, 180, 50, 14),
                  Form_Ctl(1333, Form_Control_Kind::Push_Button, "Deselec. All", 60, 180, 50, 14),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 150, 180, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 205, 180, 50, 14)};
    kit.Form_Load(t);
    kit.Form_Put_Text(1338, average ? "Average of profiles" : "Sum of profiles");
    kit.Grid_Rows(1331, n);
    for (int i = 1; i <= n; ++i) {
        kit.Grid_Label_Row(1331, i, std::to_string(i));
        kit.Grid_Put_Text(1331, 1, i, Trim_Right(st.Info(i).file_name));
        kit.Grid_Put_Text(1331, 2, i, Trim_Right(st.Info(i).profile_kind));
        kit.Grid_Put_Integer(1331, 3, i, int(st.Data(i).x.size()));
        kit.Grid_Put_Check(1331, 4, i, false);
        // Profile-file slots cannot be ticked by hand. "Selec. All" and the reading of the ticks
        // test the kind again, so they stay out by every route.
        if (Is_Profile_File_Kind(st.Info(i).profile_kind)) kit.Grid_Cell_State(1331, 4, i, LTCX_UI::Field_State::Read_Only);
    }
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    // Form_Unload takes no form number, so form 141 has to be selected first.
    auto end = [&] {
        kit.Form_Select(141);
        kit.Form_Unload();
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(141);
        if (m.kind == Form_Message_Kind::Close_Request ||
            (m.kind == Form_Message_Kind::Push_Button && m.form == 141 && m.value1 == 2)) {
            msg = "Cancelled";
            err = true;
            return end();
        }
        if (m.kind != Form_Message_Kind::Push_Button || m.form != 141) continue;
        // Both buttons share one loop: "Selec. All" ticks the permitted rows and "Deselec. All"
        // clears every row.
        if (m.value1 == 1332 || m.value1 == 1333) {
            for (int i = 1; i <= n; ++i)
                kit.Grid_Put_Check(1331, 4, i, m.value1 == 1332 && !Is_Profile_File_Kind(st.Info(i).profile_kind));
            continue;
        }
        if (m.value1 == 1) break;
    }
    err = false;
    std::vector<int> chosen;
    for (int i = 1; i <= n; ++i)
        if (kit.Grid_Get_Check(1331, 4, i) && !Is_Profile_File_Kind(st.Info(i).profile_kind)) chosen.push_back(i);
    // Stays true through the checks, so a refusal only has to set its text. It is cleared once the
    // new profile is complete.
    err = true;
    if (chosen.empty()) {
        msg = "ERROR: No profile selected to make sum/average";
        return end();
    }
    if (chosen.size() == 1) {
        msg = "ERROR: Only one profile selected to make sum/average";
        return end();
    }
    const Diffraction_Pattern& src = st.Data(chosen[0]);
    for (std::size_t c = 1; c < chosen.size(); ++c) {
        const Diffraction_Pattern& o = st.Data(chosen[c]);
        // Equal lengths are established first, because the comparison below indexes both x arrays
        // with the same i.
        if (o.x.size() != src.x.size()) {
            msg = "ERROR: The selected profiles have different numbers of points";
            return end();
        }
        // Positions must agree exactly, with no tolerance: 10.0 against 10.001 is refused. The
        // negated equality also refuses NaN positions.
        for (std::size_t i = 0; i < src.x.size(); ++i)
            if (!(o.x[i] == src.x[i])) {
                msg = "ERROR: The points of selected profiles are at different positions ";
                return end();
            }
    }
    if (!New_Slot(st, chosen[0], err, msg)) return end();
    const int k = st.nperfiles;
    Diffraction_Pattern& r = st.Data(k);
    // Starts at the second choice because the new slot already holds the first one's y. For slots
    // 2, 4 and 5 the copy of 2 receives 4 and then 5.
    for (std::size_t c = 1; c < chosen.size(); ++c) {
        const Diffraction_Pattern& o = st.Data(chosen[c]);
        for (std::size_t i = 0; i < r.y.size() && i < o.y.size(); ++i) r.y[i] = o.y[i] + r.y[i];
    }
    const double nc = double(chosen.size());
    if (average)
        for (float& v : r.y) v = float(v / nc);
    // Dividing the sum by n divides its variance by n squared: three profiles with variance 9 each
    // give 27 / 9 = 3.
    Combine_Variances(st, k, chosen, average ? 1 / (nc * nc) : 1);
    // The limits copied from the source no longer fit, so they are taken again once y is final.
    Y_Limits(r);
    st.Info(k).profile_kind = average ? "AVER" : "SUMM";
    r.title = average ? "Average of profiles " : "Summation of profiles ";
    st.Info(k).file_name = average ? "<Average>" : "<summation>";
    err = false;
    end();
}

std::string Difference_Item(int slot, const std::string& file_name) {
    std::string item = LTCX_Format::Fmt_I(slot, 5) + ". " + Trim_Right(file_name);
    // The number takes five places and ". " two, which leaves 13 for the name. Slot 7 with
    // "lab6.dat" gives "    7. lab6.dat", 15 characters, and is not cut.
    if (item.size() > 20) item.resize(20);
    return item;
}

// Computes A minus B into a copy of A. As with the sum, the store changes only after the choice,
// the kinds and the x values have passed.
void Difference_Profiles(Kit& kit, S_State& s, bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    const int n = st.nperfiles;
    std::vector<std::string> items;
    for (int i = 1; i <= n; ++i) items.push_back(Difference_Item(i, st.Info(i).file_name));
    LTCX_UI::Form_Template t;
    t.id = 139;
    t.caption = "Difference of profiles";
    t.width = 220;
    t.height = 150;
    t.controls = {Form_Ctl(1228, Form_Control_Kind::Label, "Profile A", 5, 5, 100, 10),
                  Form_Ctl(1226, Form_Control_Kind::List_Box, {}, 5, 17, 100, 100),
                  Form_Ctl(1229, Form_Control_Kind::Label, "Profile B", 110, 5, 100, 10),
                  Form_Ctl(1227, Form_Control_Kind::List_Box, {}, 110, 17, 100, 100),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 110, 130, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 165, 130, 50, 14)};
    kit.Form_Load(t);
    kit.Form_Put_Options(1226, items, 1);
    kit.Form_Put_Options(1227, items, 1);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    err = true;
    auto end = [&] {
        kit.Form_Select(139);
        kit.Form_Unload();
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(139);
        if (m.kind == Form_Message_Kind::Close_Request ||
            (m.kind == Form_Message_Kind::Push_Button && m.form == 139 && m.value1 == 2)) {
            msg = "Cancelled";
            return end();
        }
        if (m.kind == Form_Message_Kind::Push_Button && m.form == 139 && m.value1 == 1) break;
    }
    // The list boxes were filled in slot order from 1, so an option number is directly a slot
    // number. The range test also catches empty lists.
    const int a = kit.Form_Get_Option(1226), b = kit.Form_Get_Option(1227);
    if (a < 1 || a > n || b < 1 || b > n) {
        msg = "No profile selected";
        return end();
    }
    if (Is_Profile_File_Kind(st.Info(a).profile_kind) || Is_Profile_File_Kind(st.Info(b).profile_kind)) {
        msg = "Difference operation in PRF file is not permitted";
        return end();
    }
    const Diffraction_Pattern &da = st.Data(a), &db = st.Data(b);
    if (da.x.size() != db.x.size()) {
        msg = "Size of selected profiles must be the same";
        return end();
    }
    for (std::size_t i = 0; i < da.x.size(); ++i)
        if (!(da.x[i] == db.x[i])) {
            msg = "X arrays of each profiles are diferents";
            return end();
        }
    if (!New_Slot(st, a, err, msg)) return end();
    const int k = st.nperfiles;
    Diffraction_Pattern& r = st.Data(k);
    for (std::size_t i = 0; i < r.y.size() && i < db.y.size(); ++i) r.y[i] = st.Data(a).y[i] - db.y[i];
    // The variances of A and B add although the values are subtracted, hence the weight 1.
    Combine_Variances(st, k, {a, b}, 1);
    Y_Limits(r);
    st.Info(k).profile_kind = "DIFF";
    std::string title =
        "Difference of profiles: " + Trim_Right(st.Info(a).file_name) + " - " + Trim_Right(st.Info(b).file_name);
    if (title.size() > 180) title.resize(180);
    r.title = title;
    st.Info(k).file_name = "<difference>";
    err = false;
    end();
}

}  // namespace Spectrel2006
