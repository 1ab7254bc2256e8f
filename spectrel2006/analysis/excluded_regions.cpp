// Excluded regions: adding one to the ticked profiles (dialog 121) and the
// tree of all regions with its deletions (dialog 110).
#include <algorithm>
#include <cmath>

#include "math/fixed_format.hpp"
#include "spectrel2006/analysis/analysis.hpp"
#include "spectrel2006/analysis/dialog_forms.hpp"

namespace Spectrel2006 {

using LTCX_Message_Windows::Show_Error_Message;
using LTCX_UI::Form_Message;
using LTCX_UI::Form_Message_Kind;

namespace {

// Keeps the excluded x ranges of the loaded profiles, which are held in each Profile_Info as two
// parallel arrays with nexcl as the number in use. Dialog 121 appends one range to the ticked
// profiles; dialog 110 shows the ranges as a tree, deletes them and opens dialog 121 for its
// Insert button. A table of Region_Item, rebuilt together with the tree, leads from a selected
// tree item back to its profile and region. Both dialogs run their own message loop, so the wanted
// form must be selected again after a nested dialog or a redraw.
Form_Template Add_Region_Form() {
    Form_Template t;
    t.id = 121;
    t.caption = "Add exclude region";
    t.width = 260;
    t.height = 200;
    t.controls = {Form_Grid(1228,
                            {Grid_Col("Filename", Grid_Column_Kind::Text, 120), Grid_Col("Type", Grid_Column_Kind::Text, 40),
                             Grid_Col("Sel", Grid_Column_Kind::Check_Box, 20)},
                            5, 5, 250, 120),
                  Form_Ctl(1226, Form_Control_Kind::Label, "from", 5, 132, 20, 10),
                  Form_Ctl(1225, Form_Control_Kind::Edit_Field, {}, 28, 130, 50, 12),
                  Form_Ctl(1227, Form_Control_Kind::Label, "to", 85, 132, 15, 10),
                  Form_Ctl(1224, Form_Control_Kind::Edit_Field, {}, 103, 130, 50, 12),
                  Form_Ctl(1332, Form_Control_Kind::Push_Button, "Selec all", 5, 150, 60, 14),
                  Form_Ctl(1333, Form_Control_Kind::Push_Button, "Deselect all", 70, 150, 60, 14),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "OK", 140, 180, 50, 14),
                  Form_Ctl(2, Form_Control_Kind::Push_Button, "Cancel", 200, 180, 50, 14)};
    return t;
}

// The numbers of the tree and buttons are the ones Admin_Excluded_Regions tests for, and
// Fill_Excluded_Tree writes to tree 1319, so they must change together.
Form_Template Admin_Regions_Form() {
    Form_Template t;
    t.id = 110;
    t.caption = "Admin. Excluded Regions";
    t.width = 260;
    t.height = 200;
    t.controls = {Form_Ctl(1319, Form_Control_Kind::Tree_View, {}, 5, 5, 250, 160),
                  Form_Ctl(1324, Form_Control_Kind::Push_Button, "Insert", 5, 175, 50, 14),
                  Form_Ctl(1322, Form_Control_Kind::Push_Button, "Delete", 60, 175, 50, 14),
                  Form_Ctl(1323, Form_Control_Kind::Push_Button, "Delete all", 115, 175, 50, 14),
                  Form_Ctl(1, Form_Control_Kind::Push_Button, "Return", 200, 175, 50, 14)};
    return t;
}

std::string Trimmed_File(const Profile_Info& pi) { return Trim(pi.file_name); }

// The count alone empties the list; zeroing the arrays also removes the old limits from the unused
// entries.
void Clear_Regions(Profile_Info& pi) {
    pi.nexcl = 0;
    pi.excl_lo.fill(0);
    pi.excl_hi.fill(0);
}

// True only for Ok, so any other answer keeps the regions.
bool Confirm(Kit& kit, const std::string& text) {
    LTCX_UI::Message_Box box;
    box.text = text;
    box.caption = "Confirmation....";
    box.buttons = LTCX_UI::Buttons::Ok_Cancel;
    box.icon = LTCX_UI::Icon::Question;
    return kit.Show_Message_Box(box) == LTCX_UI::Answer::Ok;
}

}  // namespace

// Offers a and b as starting limits, in either order, and returns after one attempt: limits that
// are unreadable or out of order, or a missing tick, close the dialog with err and msg set. Only
// the OK button clears err.
void Add_Excluded_Region(Kit& kit, S_State& s, double a, double b, bool& err, std::string& msg) {
    Profile_Store& st = s.store;
    double lo = std::min(a, b), hi = std::max(a, b);
    // Remembers the form selected on entry so that a caller with its own dialog gets it back on
    // return; 0 is taken as none.
    const int keep = kit.Form_Selected();
    const int n = st.nperfiles;
    kit.Form_Load(Add_Region_Form());
    kit.Grid_Rows(1228, n);
    for (int i = 1; i <= n; ++i) {
        kit.Grid_Label_Row(1228, i, std::to_string(i));
        kit.Grid_Put_Text(1228, 1, i, Trim(st.Info(i).file_name));
        kit.Grid_Put_Text(1228, 2, i, Trim(st.Info(i).profile_kind));
        kit.Grid_Put_Check(1228, 3, i, false);
    }
    kit.Form_Put_Real(1225, lo, "(F10.2)");
    kit.Form_Put_Real(1224, hi, "(F10.2)");
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    // Used on every way out, since the unload acts on the selected form and the caller's form has
    // to be restored after it.
    auto end = [&] {
        kit.Form_Select(121);
        kit.Form_Unload();
        if (keep) kit.Form_Select(keep);
    };
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(121);
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Refresh(kit, s);
            continue;
        }
        const bool cancel = (m.kind == Form_Message_Kind::Push_Button && m.form == 121 && m.value1 == 2) ||
                            m.kind == Form_Message_Kind::Close_Request;
        if (cancel) {
            msg = "Cancelled";
            err = true;
            return end();
        }
        if (m.kind != Form_Message_Kind::Push_Button || m.form != 121) continue;
        if (m.value1 == 1332 || m.value1 == 1333) {
            for (int i = 1; i <= n; ++i) kit.Grid_Put_Check(1228, 3, i, m.value1 == 1332);
            continue;
        }
        if (m.value1 != 1) continue;
        // Cleared before the checks, so a successful return reports false whatever the caller
        // passed in.
        err = false;
        // A limit that does not read is named, not taken for limits out of order.
        kit.Form_Read_Failed();
        if (!kit.Form_Get_Real(1225, lo) || !kit.Form_Get_Real(1224, hi)) {
            kit.Form_Read_Failed();
            msg = "ERROR: " + kit.Form_Read_Failure();
            err = true;
            return end();
        }
        // Unlike the arguments, limits typed in are not swapped: from 30 to 20 is refused. Equal
        // limits are refused too, so the 0 and 0 offered by the Insert button must be edited
        // first.
        if (lo >= hi) {
            msg = "ERROR: minimal X value >= maximal X value";
            err = true;
            return end();
        }
        std::vector<int> ticked;
        for (int i = 1; i <= n; ++i)
            if (kit.Grid_Get_Check(1228, 3, i)) ticked.push_back(i);
        if (ticked.empty()) {
            msg = "ERROR: No profile selected to add excluded region";
            err = true;
            return end();
        }
        for (int k : ticked) {
            Profile_Info& pi = st.Info(k);
            // A full profile is skipped with its own message while the other ticked profiles still
            // get the region; err stays false.
            if (pi.nexcl >= Max_Excluded_Regions) {
                Show_Error_Message(kit, s.messages,
                                   "Profile No " + LTCX_Format::Fmt_I(k, 5) + " has too many Excluded Regions");
                continue;
            }
            // The new range goes into the first unused entry and is counted last. Ranges are
            // neither sorted nor merged, so overlapping or repeated ones remain separate entries.
            pi.excl_lo[std::size_t(pi.nexcl)] = float(lo);
            pi.excl_hi[std::size_t(pi.nexcl)] = float(hi);
            ++pi.nexcl;
        }
        return end();
    }
}

// Rebuilds tree and table together, because the item numbers handed out by Tree_Add are the
// indexes into items. An entry holds the profile number and the region: 0 for the profile's own
// row, -1 for the placeholder, otherwise the region number from 1.
void Fill_Excluded_Tree(Kit& kit, const S_State& s, std::vector<Region_Item>& items) {
    const Profile_Store& st = s.store;
    kit.Tree_Clear(1319);
    items.assign(1, Region_Item{});  // item numbers of the kit run from 1
    for (int i = 1; i <= st.nperfiles; ++i) {
        // The info vector is indexed from 0, while profile numbers run from 1.
        const Profile_Info& pi = *st.info[std::size_t(i - 1)];
        const int top = kit.Tree_Add(1319, 0, Trimmed_File(pi));
        // Grows the table to reach the new item number and never shrinks it; entries in between
        // get a default Region_Item.
        items.resize(std::size_t(std::max<int>(top + 1, int(items.size()))));
        items[std::size_t(top)] = {i, 0};
        if (pi.nexcl == 0) {
            const int child = kit.Tree_Add(1319, top, "No excluded regions");
            items.resize(std::size_t(std::max<int>(child + 1, int(items.size()))));
            // The -1 marks a row that cannot be deleted; the Delete button ignores it.
            items[std::size_t(child)] = {i, -1};
            continue;
        }
        for (int k = 1; k <= pi.nexcl; ++k) {
            const std::string label = "(" + LTCX_Format::Fmt_I(k, 2) + ")" +
                                      LTCX_Format::Fmt_F_Wide(pi.excl_lo[std::size_t(k - 1)], 12, 4) + " /" +
                                      LTCX_Format::Fmt_F_Wide(pi.excl_hi[std::size_t(k - 1)], 12, 4);
            const int child = kit.Tree_Add(1319, top, label);
            items.resize(std::size_t(std::max<int>(child + 1, int(items.size()))));
            items[std::size_t(child)] = {i, k};
        }
    }
}

// Runs the tree dialog until it is closed. Deletions and insertions act on the store at once, so
// leaving the dialog does not undo them.
void Admin_Excluded_Regions(Kit& kit, S_State& s) {
    Profile_Store& st = s.store;
    kit.Form_Load(Admin_Regions_Form());
    std::vector<Region_Item> items;
    Fill_Excluded_Tree(kit, s, items);
    kit.Form_Show(LTCX_UI::Form_Place::Semi_Modeless);
    for (;;) {
        const Form_Message m = kit.Wait_Form_Message();
        kit.Form_Select(110);
        if (m.kind == Form_Message_Kind::Expose && m.form == 0) {
            Plot_Refresh(kit, s);
            continue;
        }
        if (m.kind == Form_Message_Kind::Close_Request ||
            (m.kind == Form_Message_Kind::Push_Button && m.form == 110 && (m.value1 == 1 || m.value1 == 2)))
            break;
        if (m.kind != Form_Message_Kind::Push_Button || m.form != 110) continue;
        bool changed = false;
        if (m.value1 == 1324) {
            bool err = false;
            std::string text;
            // Opens dialog 121 on top of this one. Form 110 is selected again afterwards, before
            // the tree is touched.
            Add_Excluded_Region(kit, s, 0, 0, err, text);
            kit.Form_Select(110);
            if (err) {
                // A cancelled insertion is passed over silently; other errors are shown, and the
                // tree stays as it is.
                if (text != "Cancelled") Show_Error_Message(kit, s.messages, text);
                continue;
            }
            changed = true;
        } else if (m.value1 == 1322) {
            const int item = kit.Tree_Selected(1319);
            // Item 0 is the unused first entry of the table, so a valid selection starts at 1.
            if (item < 1 || item >= int(items.size())) continue;
            const auto [p, r] = items[std::size_t(item)];
            // Ignores placeholder rows, and also the row of a profile that has no regions, before
            // a question is asked.
            if (p < 1 || p > st.nperfiles || st.Info(p).nexcl < 1 || r < 0) continue;
            Profile_Info& pi = st.Info(p);
            if (r > 0) {
                if (!Confirm(kit, "Do you want to delete the excluded region\rNo " + LTCX_Format::Fmt_I(r, 3) +
                                      " of profile: " + Trimmed_File(pi) + " ?"))
                    continue;
                // Closes the gap by moving later ranges down one place: deleting region 2 of 4
                // copies 3 to 2 and 4 to 3, and the count becomes 3. Both arrays must move
                // together to keep the limits paired. Deleting the last region moves nothing.
                for (int k = r; k < pi.nexcl; ++k) {
                    pi.excl_lo[std::size_t(k - 1)] = pi.excl_lo[std::size_t(k)];
                    pi.excl_hi[std::size_t(k - 1)] = pi.excl_hi[std::size_t(k)];
                }
                --pi.nexcl;
            } else {
                // Region 0 is the profile's own row, so deleting it means all of its regions.
                if (!Confirm(kit, "Do you want to delete ALL excluded regions\rof profile: " + Trimmed_File(pi) +
                                      " ?"))
                    continue;
                Clear_Regions(pi);
            }
            changed = true;
        } else if (m.value1 == 1323) {
            if (!Confirm(kit, "Do you want to delete ALL excluded regions\rof ALL profiles?")) continue;
            for (int i = 1; i <= st.nperfiles; ++i) Clear_Regions(st.Info(i));
            changed = true;
        }
        if (changed) {
            kit.Form_Select(110);
            // Regions after a deleted one have new numbers, so the tree and its table are filled
            // again before another selection is used.
            Fill_Excluded_Tree(kit, s, items);
            Plot_Graph(kit, s);
            kit.Form_Select(110);
        }
    }
    // The last message may have left another form selected, and the unload acts on the selected
    // one.
    kit.Form_Select(110);
    kit.Form_Unload();
}

}  // namespace Spectrel2006
