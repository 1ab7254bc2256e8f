// The profile store: blanking, deep copies, exchanges and the stable sort
// of the slots; emptying the store and the window state of no profiles.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "spectrel2006/analysis/hkl_gen.hpp"
#include "spectrel2006/spectrel2006.hpp"
#include "spectrel2006/modes.hpp"

namespace Spectrel2006 {

// All Max_Profiles records are allocated here and stay allocated, so nperfiles alone tells how
// many slots are in use. Loading, sorting and emptying reuse the records and never change the
// length of these vectors.
Profile_Store::Profile_Store()
    : Profile_Shown(Max_Profiles, 1), Profile_Calc_Style(Max_Profiles, 0), Profile_Diff_Style(Max_Profiles, 0) {
    data.reserve(Max_Profiles);
    info.reserve(Max_Profiles);
    for (int i = 0; i < Max_Profiles; ++i) {
        data.push_back(std::make_unique<Diffraction_Pattern>());
        info.push_back(std::make_unique<Profile_Info>());
    }
}

void Init_Profile_Data(Diffraction_Pattern& pd) {
    pd.title.clear();
    pd.scattering_variable.clear();
    pd.npts = 0;
    pd.x_min = pd.x_max = pd.y_min = pd.y_max = 0;
    pd.x_allocated = pd.y_allocated = pd.ycalc_allocated = pd.bgr_allocated = pd.sigma_allocated = false;
    pd.conversion = {};
    // Swapping with an empty temporary hands the memory back at once; clear() would keep the
    // capacity of a long pattern in an idle slot.
    for (auto* v : {&pd.x, &pd.y, &pd.sigma, &pd.ycalc, &pd.bgr}) std::vector<float>().swap(*v);
    std::vector<int>().swap(pd.status);
    std::vector<int>().swap(pd.n_summed);
}

void Init_Profile_Info(Profile_Info& pi) { pi = Profile_Info{}; }

void Copy_Profile_Data(const Diffraction_Pattern& src, Diffraction_Pattern& dst) {
    if (&src == &dst) return;
    dst = src;  // every field and a deep copy of every array; empty stays empty
}

void Copy_Profile_Info(const Profile_Info& src, Profile_Info& dst) {
    if (&src == &dst) return;
    dst = src;
}

void Swap_Profile_Data(Diffraction_Pattern& a, Diffraction_Pattern& b) { std::swap(a, b); }
void Swap_Profile_Info(Profile_Info& a, Profile_Info& b) { std::swap(a, b); }

// Sorts the slots in use by key, ascending for mode 1 and descending for mode 2; another mode
// changes nothing. key[i] belongs to the 0-based slot i and is reordered with it. With keys 3, 1,
// 2 and mode 1, order becomes 1, 2, 0, and a ProfilePRFactive of 1 becomes 3.
void Sort_Profile_Slots(Profile_Store& store, int mode, std::span<float> key) {
    if (mode != 1 && mode != 2) return;
    // A key span shorter than the store limits the sort to that many leading slots; the slots
    // after them keep their places.
    const int n = std::min<int>(store.nperfiles, int(key.size()));
    if (n < 2) return;
    // The order of the neighbour-exchange sort (stable, equal keys kept in
    // place), reached by moving the records' handles once each.
    const auto count = static_cast<std::size_t>(n);
    // order[i] is the old 0-based slot of the record that ends in slot i.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // A key that is not a number goes last in either order (it compares
    // with nothing, so no order of exchanges could place it).
    auto before = [&](int a, int b) {
        const float ka = key[a], kb = key[b];
        // True only for a number against a NaN. Two NaN compare as equal, which keeps the strict
        // weak ordering that std::stable_sort requires.
        if (std::isnan(ka) || std::isnan(kb)) return !std::isnan(ka) && std::isnan(kb);
        // Descending swaps the operands instead of negating the result, so that equal keys are
        // false both ways and keep their slot order.
        return mode == 1 ? ka < kb : kb < ka;
    };
    std::stable_sort(order.begin(), order.end(), before);
    std::vector<std::unique_ptr<Diffraction_Pattern>> data(count);
    std::vector<std::unique_ptr<Profile_Info>> info(count);
    std::vector<float> keys(count);
    // The shown flags, the curve styles and the profile-file slot go with
    // their profiles.
    std::vector<char> shown(count), calc(count), diff(count);
    int prf = 0;
    for (int i = 0; i < n; ++i) {
        // The handles go through temporaries because writing straight into the store would
        // overwrite ones still to be moved. Between the two loops the first n handles of the store
        // are null, so nothing may read a profile there.
        data[i] = std::move(store.data[order[i]]);
        info[i] = std::move(store.info[order[i]]);
        keys[i] = key[order[i]];
        shown[i] = store.Profile_Shown[order[i]];
        calc[i] = store.Profile_Calc_Style[order[i]];
        diff[i] = store.Profile_Diff_Style[order[i]];
        // ProfilePRFactive counts from 1, with 0 for no profile, while order counts from 0.
        if (order[i] + 1 == store.ProfilePRFactive) prf = i + 1;
    }
    for (int i = 0; i < n; ++i) {
        store.data[i] = std::move(data[i]);
        store.info[i] = std::move(info[i]);
        key[i] = keys[i];
        store.Profile_Shown[i] = shown[i];
        store.Profile_Calc_Style[i] = calc[i];
        store.Profile_Diff_Style[i] = diff[i];
    }
    // A number outside the sorted slots, 0 included, stays as it is, since its profile did not
    // move.
    if (store.ProfilePRFactive >= 1 && store.ProfilePRFactive <= n) store.ProfilePRFactive = prf;
}

// Brings x, y and ycalc to exactly npts values. With npts 4, an array of 6 loses its last two and
// an array of 2 gains two zeros.
void Copy_Profile_Arrays(Diffraction_Pattern& pd) {
    const std::size_t n = std::size_t(std::max(pd.npts, 0));
    for (auto* v : {&pd.x, &pd.y, &pd.ycalc}) {
        // An absent curve stays absent instead of turning into npts zeros.
        if (v->empty()) continue;
        std::vector<float> exact(v->begin(), v->begin() + std::ptrdiff_t(std::min(n, v->size())));
        exact.resize(n);
        v->swap(exact);
    }
}

// Takes the first slot whose kind matches. Both fields are cleared beforehand, so a store without
// a match ends with 0 and false whatever it held earlier.
void Find_PRF_Active(Profile_Store& st) {
    st.PRF_Loaded = false;
    st.ProfilePRFactive = 0;
    for (int i = 1; i <= st.nperfiles; ++i) {
        const std::string kind = st.Info(i).profile_kind.substr(0, 10);
        if (kind == "PRF" || kind == "MONO") {
            st.ProfilePRFactive = i;
            st.PRF_Loaded = true;
            return;
        }
    }
}

void Close_All_Profiles(Kit& kit, S_State& s) {
    Profile_Store& st = s.store;
    // Blanks the slots in use, so nperfiles may be zeroed only after this loop.
    for (int i = 1; i <= st.nperfiles; ++i) {
        Init_Profile_Data(st.Data(i));
        Init_Profile_Info(st.Info(i));
    }
    st.nperfiles = 0;
    st.Fit_Shown = false;
    st.PRF_Loaded = false;
    st.ProfilePRFactive = 0;
    // The whole vectors are reset, not just the used slots, giving the values of the constructor
    // to whichever slot is filled next.
    std::fill(st.Profile_Shown.begin(), st.Profile_Shown.end(), 1);
    std::fill(st.Profile_Calc_Style.begin(), st.Profile_Calc_Style.end(), 0);
    std::fill(st.Profile_Diff_Style.begin(), st.Profile_Diff_Style.end(), 0);
    st.Show_Ycalc = st.Show_Diff = st.Show_Refl = true;

    Plot_State& p = s.plot;
    s.fit.Picked_Background_Count = 0;
    p.HKLGen_Nref = 0;
    p.HKLGen_Refl.clear();
    p.Mouse_Selection = {};
    p.Shift_Last_X = p.Shift_Last_Y = 0;
    p.Raw_Data_Option = 0;
    s.io.Efficiency_On = false;
    p.Load_Numors_2D = false;
    p.Refresh_QuickView = false;
    p.Handler_Counter = 0;
    s.prefs.QV_Show_Excl = true;

    kit.Set_Menu_Check(40111, false);
    p.Target_At_Centre = false;
    kit.Set_Status_Text(3, " ");
    kit.Set_Status_Text(4, " ");

    HKLGen_Unload(kit, s);
    // Clearing the flag keeps a second call from unloading the same window again.
    if (p.Clipboard_Open) {
        kit.Modeless_Unload(p.Clipboard_Win);
        p.Clipboard_Open = false;
    }
    LTCX_Message_Windows::Close_Info_Window(kit, s.messages);
}

// Sets the count to zero without blanking the records. Close_All_Profiles has to come first if
// they are to be emptied, because its loop runs up to nperfiles.
void Set_Mode_None(Kit& kit, S_State& s) {
    for (int id : {40024, 40091, 40120}) kit.Set_Menu_Check(id, false);
    for (int id : {40099, 40194, 40146, 40150, 40225, 40224, 40097, 40092, 40180, 40147, 40093, 40094, 40139, 40159,
                   40148, 40144, 40145, 40002, 40154})
        kit.Set_Menu_Enabled(id, false);
    for (int id : {40096, 40138, 40095}) kit.Set_Menu_Enabled(id, true);
    Plot_State& p = s.plot;
    p.Calc_Mode = 0;
    p.Plot_Mode = "none";
    p.MoveMode = 0;
    s.store.nperfiles = 0;
    s.store.PRF_Loaded = false;
    s.store.ProfilePRFactive = 0;
    p.Mixed_Scat_Var = false;
    p.XSpace = "----";
    p.X_Axis_Label.clear();
    p.Y_Axis_Label.clear();

    kit.Set_Cursor(LTCX_UI::Cursor_Shape::Arrow);
    // Shows the mode just stored, so it must follow the assignment of Plot_Mode.
    kit.Set_Status_Text(5, p.Plot_Mode);
    kit.Report_Mouse(false, false, false);

    kit.Show_Toolbar(LTCX_UI::Toolbar_Place::Top, Toolbar_Resource(30101));
    kit.Remove_Toolbar(LTCX_UI::Toolbar_Place::Bottom);

    for (int id : {40014, 40016, 40015, 40157, 40006}) kit.Set_Menu_Enabled(id, true);
    // Comes after the enabling calls, so a command that is in both lists ends disabled.
    for (int id : None_Disabled_Commands()) kit.Set_Menu_Enabled(id, false);
}

}  // namespace Spectrel2006
