/*
 * Checks the store of loaded profiles at two levels. The plain tests call the record routines
 * directly on patterns built in memory: reset, copy, cut to length, sort. The fixture tests start
 * the program, add slots and then close them or leave the mode, reading the result from the shared
 * state s and from the recording kit. The kit's call list is cleared just before a close whose
 * calls are counted, because it also holds those of the start.
 */
#include "spectrel2006/modes.hpp"
#include "spectrel2006/tests/fixture.hpp"

namespace {

using namespace Spectrel2006;
using Testing::Spectrel_Test;
namespace fs = std::filesystem;

// Fills the fields with values other than zero or empty, so that a reset or a copy shows in each
// one checked. Without ycalc that array stays empty, which stands for "not allocated".
Diffraction_Pattern Pattern(int n, bool ycalc) {
    Diffraction_Pattern p;
    p.title = "t";
    p.scattering_variable = "2theta";
    p.file_name = "a.dat";
    p.kind = "fmt";
    p.npts = n;
    p.x_min = 1;
    p.conversion = {1.54f, 1.544f, 0, 0, 0};
    p.x.assign(std::size_t(n), 1.f);
    p.y.assign(std::size_t(n), 2.f);
    if (ycalc) p.ycalc.assign(std::size_t(n), 3.f);
    return p;
}

TEST(ProfileRecords, InitKeepsFileAndFormatNamesAndReleasesArrays) {
    Diffraction_Pattern p = Pattern(10, true);
    Init_Profile_Data(p);
    EXPECT_EQ(p.file_name, "a.dat");
    EXPECT_EQ(p.kind, "fmt");
    EXPECT_TRUE(p.title.empty());
    EXPECT_TRUE(p.scattering_variable.empty());
    EXPECT_EQ(p.npts, 0);
    EXPECT_EQ(p.x_min, 0);
    EXPECT_EQ(p.conversion[0], 0);
    // Capacity, not size: clear() alone would leave room for the 10 points and still pass a test
    // for emptiness.
    EXPECT_EQ(p.x.capacity(), 0u);
    EXPECT_TRUE(p.ycalc.empty());
}

TEST(ProfileRecords, CopyIsDeepAndKeepsAnUnallocatedArrayUnallocated) {
    const Diffraction_Pattern src = Pattern(4, false);
    // The target starts longer (9 points against 4) and with a ycalc that the source lacks, so a
    // copy that skipped empty arrays would leave the old ycalc behind.
    Diffraction_Pattern dst = Pattern(9, true);
    Copy_Profile_Data(src, dst);
    EXPECT_EQ(dst, src);
    EXPECT_TRUE(dst.ycalc.empty());
    EXPECT_NE(dst.x.data(), src.x.data());

    Profile_Info a;
    a.nrefl = 2;
    a.refl_pos = {10.f, 20.f};
    a.refl_label = {"(1 0 0)", "(1 1 0)"};
    Profile_Info b;
    Copy_Profile_Info(a, b);
    Init_Profile_Info(a);  // the source slot reset: the copy's labels stay
    EXPECT_EQ(b.refl_label[1], "(1 1 0)");
    EXPECT_EQ(b.refl_pos[0], 10.f);
    EXPECT_TRUE(a.refl_label.empty());
}

TEST(ProfileRecords, CopyArraysCutsToThePointsRead) {
    Diffraction_Pattern p = Pattern(1000, true);
    // The arrays hold 1000 points but only 800 count as read; npts decides the new length, not the
    // array size.
    p.npts = 800;
    Copy_Profile_Arrays(p);
    EXPECT_EQ(p.x.size(), 800u);
    EXPECT_EQ(p.y.size(), 800u);
    EXPECT_EQ(p.ycalc.size(), 800u);
}

TEST(ProfileRecords, SortIsStableInBothOrdersAndMovesRecordsWithKeys) {
    struct Case {
        int mode;
        std::vector<float> keys;
        std::vector<int> order;  // original slots, in the new order
    };
    // Mode 1 sorts upwards, mode 2 downwards, and mode 3 leaves the order alone. With keys 2, 1,
    // 2, 1 upwards, slots 2 and 4 come first in their old order, then 1 and 3. A NaN key goes
    // last.
    for (const Case& c : {Case{1, {3, 1, 2}, {2, 3, 1}}, Case{2, {3, 1, 2}, {1, 3, 2}},
                          Case{1, {2, 1, 2, 1}, {2, 4, 1, 3}}, Case{2, {2, 1, 2, 1}, {1, 3, 2, 4}},
                          Case{3, {3, 1, 2}, {1, 2, 3}}, Case{1, {NAN, 1, 0}, {3, 2, 1}}}) {
        Profile_Store st;
        st.nperfiles = int(c.keys.size());
        std::vector<Diffraction_Pattern*> was;
        for (int i = 1; i <= st.nperfiles; ++i) {
            st.Info(i).file_name = std::to_string(i);
            // The addresses are kept to show that the sort moves the records themselves: Data(i)
            // must be the same object as before under its new number, not a copy of its contents.
            was.push_back(&st.Data(i));
        }
        std::vector<float> key = c.keys;
        Sort_Profile_Slots(st, c.mode, key);
        for (int i = 1; i <= st.nperfiles; ++i) {
            EXPECT_EQ(st.Info(i).file_name, std::to_string(c.order[i - 1])) << "mode " << c.mode << " slot " << i;
            EXPECT_EQ(&st.Data(i), was[c.order[i - 1] - 1]);
            const float k = c.keys[c.order[i - 1] - 1];
            // NaN equals nothing, itself included, so its key cannot be compared.
            if (!std::isnan(k)) {
                EXPECT_EQ(key[i - 1], k);
            }
        }
    }
}

TEST_F(Spectrel_Test, CloseAllProfilesResetsEveryFlagAndIsIdempotent) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    Add_Slot();
    // Entries 5 and 1999 lie beyond the two loaded slots, so a reset that stopped at nperfiles
    // would miss them.
    s->store.Profile_Shown[5] = 0;
    s->store.Profile_Calc_Style[1999] = 1;
    s->store.Show_Ycalc = s->store.Show_Diff = s->store.Show_Refl = false;
    s->store.Show_Bgr = true;
    s->fit.Picked_Background_Count = 3;
    s->plot.HKLGen_Nref = 4;
    s->plot.HKLGen_On = s->plot.Clipboard_Open = true;
    LTCX_UI::Dialog_Template clipboard;
    clipboard.id = 128;
    s->plot.Clipboard_Win = kit.Modeless_Load(clipboard, 200, 100);
    s->prefs.QV_Show_Excl = false;
    LTCX_Message_Windows::Write_Info_Window(kit, s->messages, "line");
    kit.calls.clear();
    Close_All_Profiles(kit, *s);
    EXPECT_EQ(s->store.nperfiles, 0);
    EXPECT_EQ(s->store.Data(1).npts, 0);
    EXPECT_TRUE(s->store.Data(2).x.empty());
    EXPECT_TRUE(std::all_of(s->store.Profile_Shown.begin(), s->store.Profile_Shown.end(), [](char c) { return c; }));
    EXPECT_EQ(std::count(s->store.Profile_Calc_Style.begin(), s->store.Profile_Calc_Style.end(), 1), 0);
    EXPECT_TRUE(s->store.Show_Ycalc && s->store.Show_Diff && s->store.Show_Refl);
    EXPECT_TRUE(s->store.Show_Bgr);  // kept
    EXPECT_EQ(s->fit.Picked_Background_Count, 0);
    EXPECT_EQ(s->plot.HKLGen_Nref, 0);
    EXPECT_FALSE(s->plot.HKLGen_On || s->plot.Clipboard_Open);
    EXPECT_TRUE(s->prefs.QV_Show_Excl);
    EXPECT_FALSE(s->messages.Info_Window_Open);
    EXPECT_EQ(kit.Calls_Named("Close_Child_Window").size(), 1u);  // the info window
    EXPECT_EQ(kit.Calls_Named("Form_Unload").size(), 1u);         // the HKL dialog
    EXPECT_EQ(kit.Calls_Named("Modeless_Unload").size(), 1u);     // the clipboard
    EXPECT_FALSE(kit.Modeless_Loaded(s->plot.Clipboard_Win));
    EXPECT_EQ(kit.Status_Text(3), " ");
    EXPECT_FALSE(kit.Menu_Check(40111));

    // With nothing loaded the modeless windows still close; a second call
    // in a row changes nothing.
    s->plot.Clipboard_Open = true;
    Close_All_Profiles(kit, *s);
    EXPECT_FALSE(s->plot.Clipboard_Open);
    // Counted after the first call on the empty store, so that only what the second call adds
    // could make a difference.
    const auto before = kit.Calls_Named("Close_Child_Window").size();
    const auto unloads = kit.Calls_Named("Modeless_Unload").size();
    Close_All_Profiles(kit, *s);
    EXPECT_EQ(kit.Calls_Named("Close_Child_Window").size(), before);
    EXPECT_EQ(kit.Calls_Named("Modeless_Unload").size(), unloads);
    EXPECT_TRUE(s->store.Show_Bgr);
}

TEST_F(Spectrel_Test, SetModeNoneLeavesNothingToDoButOpenFiles) {
    Write_Default_Preferences();
    Start();
    Add_Slot();
    Plot_ReMake(kit, *s);
    // Calculation mode and MoveMode are set to nonzero values first, so the zeros below can only
    // come from the reset.
    Set_Calculation_Mode(kit, *s, 2);
    s->plot.MoveMode = 3;
    Set_Mode_None(kit, *s);
    EXPECT_EQ(s->plot.Plot_Mode, "none");
    EXPECT_EQ(s->plot.Calc_Mode, 0);
    EXPECT_EQ(s->plot.MoveMode, 0);
    EXPECT_EQ(s->plot.XSpace, "----");
    EXPECT_EQ(s->store.nperfiles, 0);
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Top), 30101);
    EXPECT_EQ(kit.Toolbar_Shown(LTCX_UI::Toolbar_Place::Bottom), 0);
    EXPECT_EQ(kit.Status_Text(5), "none");
    EXPECT_EQ(kit.Cursor(), LTCX_UI::Cursor_Shape::Arrow);
    EXPECT_FALSE(kit.mouse_presses_reported() || kit.mouse_releases_reported() || kit.mouse_moves_reported());
    for (int id : {40014, 40016, 40015, 40157, 40006, 40095, 40096, 40138}) EXPECT_TRUE(kit.Menu_Enabled(id)) << id;
    for (int id : None_Disabled_Commands()) EXPECT_FALSE(kit.Menu_Enabled(id)) << id;
    for (int id : {40099, 40194, 40097, 40092, 40093, 40139, 40002, 40150, 40225, 40224})
        EXPECT_FALSE(kit.Menu_Enabled(id)) << id;
}

}  // namespace
