// The two dialogs of the automatic searches: the background threshold and
// smoothing passes, and the peak, shoulder and background thresholds with
// the kind of peaks searched. Both keep what their last OK left in them.
#include <algorithm>

#include "math/data_lines.hpp"
#include "spectrel/calc/peak_search.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"
#include "spectrel/rendering/plot_state.hpp"

namespace Spectrel {

using namespace Parts;

namespace {

// The passes read from the field: outside 0 to 10 gives 3, noisy data 50.
bool Read_Passes(Session& s, Dialog_Table& d, int id, bool noisy) {
    int passes = 0;
    // A field that can't be read leaves smoothing_iterations as it was, and the caller then
    // returns with dialog_ok still false.
    if (!Read_Integer(s, d, id, passes)) return false;
    // A value out of range is replaced, not clamped to the nearest bound: 12 becomes 3, not 10.
    if (passes < 0 || passes > 10) passes = 3;
    if (noisy) passes = 50;
    Dialog_Values_Of(s).smoothing_iterations = passes;
    return true;
}

}  // namespace

// Runs the dialog and stores its two answers. dialog_ok tells the caller whether both were read.
// The threshold is stored before the passes are read, so a failed read of the passes still leaves
// the new threshold in place.
void dialog_box_background_threshold(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "dialog_box_background_threshold");
    // The items are built on the first opening only, so the parameters fill the fields just that
    // once; later openings start from the texts the table already holds.
    if (!d.built) {
        d.built = true;
        d.form = 3742, d.title = "", d.width = 250;
        Dialog_Values_Of(s).smoothing_iterations = 3;
        d.items = {Text(1, "Background threshold: [default= 0.05]: ", 10, 10, 250),
                   Edit(2, Number_Text(st.background_threshold), 200, 10, 20, "0.05"),
                   Text(3, "Iterations num. for smoothing [0-10 / default= 3]: ", 10, 36, 250),
                   Edit(4, "3", 200, 36, 20, "3"),
                   Check(5, "Noisy data", false, 10, 62, 200),
                   Button(Item_Kind::OK, 6, 50, 88),
                   Button(Item_Kind::Cancel, 7, 150, 88)};
    }
    // Cleared before the dialog opens, so that Cancel and every early return below report failure.
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    // An emptied field takes its default before it is read, so a blank counts as 0.05 and not as
    // an unreadable number.
    if (Item_Text(d, 2).empty()) d.Find(2)->text = "0.05";
    double threshold = 0;
    if (!Read_Numbers(s, d, {2}, {&threshold})) return;
    st.background_threshold = threshold;
    if (!Read_Passes(s, d, 4, Item_Value(d, 5) != 0)) return;
    st.dialog_ok = true;
}

void dialog_box_peak_thresholds(Session& s) {
    Spectrel_Params& st = s.st;
    Search_Values& sv = Search_Of(s);
    if (st.help_files_on) Call(s, "spectrel_ins_text", "4.1 Automatic peak search,4.4 Select background ");
    Dialog_Table& d = Dialog_Of(s, "dialog_box_peak_thresholds");
    static constexpr const char* kinds[5] = {"Search single peaks", "Search Cu Ka1/Ka2 doublets",
                                             "Search Mo Ka1/Ka2 doublets", "Search Co Ka1/Ka2 doublets",
                                             "Search Fe Ka1/Ka2 doublets"};
    if (!d.built) {
        d.built = true;
        d.form = 3743, d.title = "", d.width = 250;
        Dialog_Values_Of(s).smoothing_iterations = 3;
        d.items = {Text(1, "Peak threshold: [default= 0.02]:       ", 10, 10, 250),
                   Edit(2, Number_Text(st.peak_threshold), 200, 10, 40, "0.02"),
                   Text(3, "Shoulder threshold: [default= 2.]:     ", 10, 23, 250),
                   Edit(4, Number_Text(st.shoulder_threshold), 200, 23, 40, "2."),
                   Text(5, "Background threshold: [default= 0.05]: ", 10, 36, 250),
                   Edit(6, Number_Text(st.background_threshold), 200, 36, 40, "0.05")};
        // Item ids 7 to 11 stand for kinds 1 to 5, so the Mo doublets, kind 3, are item 9. The
        // reading loop after OK relies on the same offset.
        for (int k = 0; k < 5; ++k) d.items.push_back(Radio(7 + k, kinds[k], sv.search_kind == k + 1, 10, 59 + 10 * k, 150));
        d.items.push_back(Text(12, "Iterations num. for smoothing [0-10 /default= 3]: ", 10, 125, 250));
        d.items.push_back(Edit(13, "3", 200, 125, 40, "3"));
        d.items.push_back(Check(14, "Noisy data", false, 10, 138, 250));
        d.items.push_back(Check(15, "Display Bragg peaks positions", false, 10, 164, 250));
        d.items.push_back(Button(Item_Kind::OK, 16, 50, 190));
        d.items.push_back(Button(Item_Kind::Cancel, 17, 150, 190));
    }
    st.dialog_ok = false;
    if (dialog_box(s, d) != 1) return;
    for (const auto& [id, blank] : {std::pair<int, const char*>{2, "0.02"}, {4, "2."}, {6, "0.05"}})
        if (Item_Text(d, id).empty()) d.Find(id)->text = blank;
    double peak = 0, shoulder = 0, background = 0;
    // All three numbers go to locals first, so one bad field leaves all three thresholds
    // unchanged.
    if (!Read_Numbers(s, d, {2, 4, 6}, {&peak, &shoulder, &background})) return;
    st.peak_threshold = peak, st.shoulder_threshold = shoulder, st.background_threshold = background;
    // Single peaks are the fallback when no radio item reads as set.
    sv.search_kind = 1;
    for (int k = 0; k < 5; ++k)
        if (Item_Value(d, 7 + k)) sv.search_kind = k + 1;
    // The wavelength of the current pattern follows the doublet chosen.
    if (sv.search_kind > 1) {
        // The table has no entry for single peaks, hence the offset of 2: kind 2 uses entry 0 and
        // kind 5 uses entry 3.
        const K_Alpha& a = K_Alpha_Table[sv.search_kind - 2];
        // Patterns count from 1; a current pattern of 0 is taken as the first, which keeps the
        // index p - 1 valid.
        const int p = std::max(1, st.current_pattern);
        // Patterns added by the resize get 0, which the X-space conversions treat as a missing
        // wavelength and ask for.
        if (int(st.wavelength.size()) < p) st.wavelength.resize(std::size_t(p), 0.0);
        st.wavelength[std::size_t(p - 1)] = sv.search_kind == 2 ? a.alpha1 : a.alpha2;
    }
    const bool noisy = Item_Value(d, 14) != 0;
    if (!Read_Passes(s, d, 13, noisy)) return;
    if (noisy) {
        // Noisy data only raises the thresholds. A peak threshold of 0.02 becomes 0.05 while 0.08
        // stays; a shoulder threshold of 2 becomes 10 while 6 stays.
        st.peak_threshold = std::max(st.peak_threshold, 0.05);
        if (st.shoulder_threshold < 5.0) st.shoulder_threshold = 10.0;
    }
    sv.show_positions = Item_Value(d, 15) != 0;
    st.dialog_ok = true;
}

void Install_Search_Routines(Session& s) {
    auto& r = s.routines;
    using Plain = void (*)(Session&);
    // The init-capture copies the function pointer into each lambda, so the stored routine doesn't
    // depend on the temporary list. These routines ignore their text argument.
    for (const auto& [name, f] :
         {std::pair<const char*, Plain>{"automatic_search", automatic_search},
          {"background_points_selection", background_points_selection},
          {"remove_background_contribution", remove_background_contribution},
          {"data_moins_background", data_moins_background},
          {"dialog_box_background_threshold", dialog_box_background_threshold},
          {"dialog_box_peak_thresholds", dialog_box_peak_thresholds}})
        r[name] = [f = f](Session& ss, std::string_view) { f(ss); };
    // "j x y": the peak's number from 0, its position and intensity.
    r["fitter_put_peak"] = [](Session& ss, std::string_view arg) {
        int j = 0;
        float x = 0, y = 0;
        // The peak is written only when all three values could be read from the text.
        if (LTCX_Lines::Text_List(arg).Read(j, x, y)) fitter_put_peak(ss, j, x, y);
    };
}

}  // namespace Spectrel
