// Single-crystal profile files: one line a reflection, shown in one of
// three plot kinds, sorted by X on request.
#include <algorithm>
#include <numeric>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/line_ends.hpp"
#include "spectrel/dialogs/dialogs.hpp"
#include "spectrel/io/io.hpp"

namespace Spectrel {

// Reads single-crystal reflections and shows them as one of three plots, chosen in a dialog or, in
// command-line mode, by the parameters already set. The reader asks for the plot kind first, since
// it decides which columns become X and Y and how many slots are filled. It collects the
// reflections in local vectors and stores them only when the reading loop has ended without a
// refusal. Sorting comes last because it works on the stored slots and reflection list, which must
// keep the same order.
void select_plot_type(Session& s) {
    Spectrel_Params& st = s.st;
    Dialog_Table& d = Dialog_Of(s, "select_plot_type");
    // The items are added only once; later calls reuse the table. The parameters therefore set the
    // marks only at the first call.
    if (!d.built) {
        d.form = 3505;
        d.title = "Select your plot type:";
        const char* kinds[3] = {"F2calc = F2obs plot", "Intensity = f(sinTheta/lambda) plot", "Flipping ratio: I+/I-"};
        for (int k = 0; k < 3; ++k) {
            Dialog_Item r;
            // The absolute value is taken because the sign can carry a request to sort: -2 marks
            // the second kind.
            r.kind = Item_Kind::Radio, r.id = 201 + k, r.label = kinds[k], r.value = k + 1 == std::abs(st.sx_plot) ? 1 : 0;
            r.x = 10, r.y = 10 + 11 * k, r.width = 160;
            d.items.push_back(r);
        }
        Dialog_Item c, ok, cancel;
        c.kind = Item_Kind::Check, c.id = 204, c.label = "Sort data by increasing X values", c.x = 10, c.y = 48, c.width = 160;
        c.value = st.sx_sort_by_x ? 1 : 0;
        ok.kind = Item_Kind::OK, ok.id = 1, ok.x = 10, ok.y = 66;
        cancel.kind = Item_Kind::Cancel, cancel.id = 2, cancel.x = 60, cancel.y = 66;
        d.items.insert(d.items.end(), {c, ok, cancel});
        d.built = true;
    }
    st.dialog_ok = false;
    // Any result but 1, the id of the OK item, leaves dialog_ok false and the plot settings
    // untouched.
    if (dialog_box(s, d) != 1) return;
    for (int k = 0; k < 3; ++k)
        if (d.Find(201 + k)->value) st.sx_plot = k + 1;
    st.sx_sort_by_x = d.Find(204)->value != 0;
    s.plot.plot_f2obs_f2calc = st.sx_plot == 1;
    st.dialog_ok = true;
}

// Expects slot 1 and the reflection list to run in the same order, one reflection a point, and
// brings both into increasing X together.
void sort_single_crystal_data(Session& s) {
    Spectrel_Params& st = s.st;
    st.X_Of(4), st.Y_Of(2);  // every slot there before a reference into the tables is taken
    std::vector<float>& x = st.X_Of(1);
    const std::size_t n = x.size();
    // An index sort: equal X keep their file order.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Only indices are sorted, so one order can be applied to several tables: X = {3, 1, 2} gives
    // the order {1, 2, 0}. X itself must not change before this is done.
    std::stable_sort(order.begin(), order.end(), [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    auto permute = [&order, n](auto& v) {
        // A table with fewer than n entries, such as an empty second curve, is left alone; reading
        // it through the order would run past its end.
        if (v.size() < n) return;
        // The copy is needed because writing in place would overwrite values still to be read.
        auto copy = v;
        for (std::size_t i = 0; i < n; ++i) v[i] = copy[order[i]];
    };
    permute(x);
    permute(st.Y_Of(1));
    permute(st.Y_Of(2));
    // The list can be longer than the curve, as the reader only ever grows it, so just its first n
    // entries are reordered.
    std::vector<Reflection> head(st.H_ref.begin(), st.H_ref.begin() + long(std::min(n, st.H_ref.size())));
    permute(head);
    std::copy(head.begin(), head.end(), st.H_ref.begin());
    // Slots with as many points share the X of slot 1 and simply take the sorted one.
    for (int p = 2; p <= 4; ++p)
        if (st.X_Of(p).size() == n) st.X_Of(p) = x;
}

void lecture_fichier_prf_cristal(Session& s) {
    Spectrel_Params& st = s.st;
    const std::string file(LTCX_Text::Stripped(st.file_name));
    if (!st.command_line_mode) {
        select_plot_type(s);
        if (!st.dialog_ok) {
            // A cancelled dialog leaves no pattern and a failed read.
            st.nb_patterns = 0;
            st.read_ok = false;
            return;
        }
    } else {
        st.dialog_ok = true;
        // Without a dialog, a negative plot kind asks for the sort.
        if (st.sx_plot < 0) st.sx_sort_by_x = true;
    }
    // The kind is forced into 1 to 3: 0 becomes 1 and -7 becomes 3.
    const int kind = std::clamp(std::abs(st.sx_plot), 1, 3);
    st.prf_nb_phases = 1;
    std::vector<float> x, y1, y2;
    std::vector<Reflection> refl;
    std::string line, err;
    const std::size_t limit = std::size_t(std::max(st.Max_Points, 0));
    // A record cut short, a value left out, or a number run over its
    // columns, reads in pieces.
    LTCX_Format::Record_Check check("(F12.5,4F12.2,3I4)", 8);
    // The limit is tested before a line is taken, so reading stops once Max_Points reflections are
    // held.
    while (x.size() < limit && LTCX_Lines::Get_Line(s.unit1, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (LTCX_Text::Stripped(line).empty()) continue;
        float stl = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0;
        int h = 0, k = 0, l = 0;
        if (!LTCX_Format::Read_Formatted(line, "(F12.5,4F12.2,3I4)", err, stl, v2, v3, v4, v5, h, k, l) ||
            !check(line, s.unit1.eof()).empty()) {
            st.read_ok = false;
            Box(s, "! Problem !", "Spectrel message: " + file);
            if (st.log_file_on)
                write_log_file(s, " => Problem to read      file for single crystal data"), write_log_file(s, " ");
            return;
        }
        Reflection r;
        char t[32];
        std::snprintf(t, sizeof t, "(%3d%3d%3d)", h, k, l);
        r.h = h, r.k = k, r.l = l, r.phase = 1;
        // The fixed columns take 12 + 4 * 12 + 3 * 4 = 72 characters, and what follows joins the
        // label. The length test is needed because substr throws when it starts past the end.
        r.hkl_label = t + std::string(LTCX_Text::Stripped(line.size() > 72 ? std::string_view(line).substr(72) : ""));
        refl.push_back(std::move(r));
        if (kind == 1) {
            x.push_back(v2), y1.push_back(v3);
        } else {
            // Kind 3 numbers the points 1, 2, 3 in file order, and kind 2 uses the first column as
            // X. Both keep two curves where kind 1 has one.
            x.push_back(kind == 3 ? float(x.size() + 1) : stl), y1.push_back(v2), y2.push_back(v3);
        }
    }
    if (st.H_ref.size() < refl.size()) st.H_ref.resize(refl.size());
    std::copy(refl.begin(), refl.end(), st.H_ref.begin());
    // X is copied here, not moved, because the other slots and their sizes still need it.
    Set_Slot(s, 1, x, std::move(y1));
    if (kind != 1) {
        Set_Slot(s, 2, x, std::move(y2));
        Set_Slot(s, 3, x, std::vector<float>(x.size(), 0.0f));
        Set_Slot(s, 4, x, std::vector<float>(x.size(), 0.0f));
    }
    st.sxtal_data = true;
    st.sxtal_vs_stl = kind == 2;
    st.read_ok = true;
    if (st.sx_sort_by_x) sort_single_crystal_data(s);
}

}  // namespace Spectrel
