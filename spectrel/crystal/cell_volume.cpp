// The volume of a cell typed in a dialog; the cell goes on to the hkl
// generation.
#include <cmath>
#include <numbers>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "spectrel/crystal/crystal.hpp"
#include "spectrel/dialogs/dialog_parts.hpp"

namespace Spectrel {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_X;

// Returns false on Cancel and on a refused field, and then no cell is stored: the six values go
// into v first and reach st.cell after all were read and found positive.
bool get_unit_cell_parameters(Session& s) {
    Spectrel_Params& st = s.st;
    using Parts::Edit;
    using Parts::Text;
    Dialog_Table& d = Parts::Fresh(s, "get_unit_cell_parameters", 3711, "Enter unit cell parameters:", 300);
    d.items = {Text(1, "a (A):", 10, 10, 100),        Edit(2, Fmt_F(st.cell[0], 10, 5), 35, 10, 50, ""),
               Text(3, "b (A):", 10, 21, 100),        Edit(4, Fmt_F(st.cell[1], 10, 5), 35, 21, 50, ""),
               Text(5, "c (A):", 10, 32, 100),        Edit(6, Fmt_F(st.cell[2], 10, 5), 35, 32, 50, ""),
               Text(7, "alpha (deg):", 100, 10, 100), Edit(8, Fmt_F(st.cell[3], 10, 3), 150, 10, 50, ""),
               Text(9, "beta (deg) :", 100, 21, 100), Edit(10, Fmt_F(st.cell[4], 10, 3), 150, 21, 50, ""),
               Text(11, "gamma (deg):", 100, 32, 100), Edit(12, Fmt_F(st.cell[5], 10, 3), 150, 32, 50, ""),
               Parts::Button(Item_Kind::OK, 13, 66, 54, 30), Parts::Button(Item_Kind::Cancel, 14, 133, 54, 30)};
    if (dialog_box(s, d) != 1) return false;
    double v[6] = {};
    if (!Parts::Read_Numbers(s, d, {2, 4, 6, 8, 10, 12}, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]}) ||
        !Positive_Fields(s, d, {2, 4, 6, 8, 10, 12}))
        return false;
    for (int k = 0; k < 6; ++k) st.cell[k] = v[k];
    // The hkl generation copies st.cell just once, at its first opening, so a cell typed here
    // later has to be put into its module directly, narrowed to float.
    Hkl_Gen_Module& h = Hkl_Gen_Of(s);
    for (int k = 0; k < 3; ++k)
        h.cell_lengths[std::size_t(k)] = float(st.cell[k]), h.cell_angles[std::size_t(k)] = float(st.cell[k + 3]);
    return true;
}

void volume_calculation(Spectrel_Params& st) {
    const auto cosine = [&](int k) { return float(std::cos(st.cell[k] * std::numbers::pi * (1.0 / 180.0))); };
    const float ca = cosine(3), cb = cosine(4), cg = cosine(5);
    // The square of the volume of a cell with unit edges. For 90, 90 and 120 degrees the cosines
    // are 0, 0 and -0.5, giving 0.75; edges 4, 4 and 5 then make a volume of about 69.28. For 30,
    // 30 and 120 degrees it is -1.5, and the volume becomes 0 without a square root being taken.
    const float root = 1 + 2 * ca * cb * cg - ca * ca - cb * cb - cg * cg;
    // Angles that close no cell leave no volume rather than a NaN.
    st.cell_volume = root > 0 ? float(st.cell[0] * std::sqrt(root) * st.cell[1] * st.cell[2]) : 0.0f;
}

void uc_volume(Session& s) {
    Spectrel_Params& st = s.st;
    if (!get_unit_cell_parameters(s)) return;
    volume_calculation(st);
    const double* c = st.cell;
    const std::string text = Fmt_X(25) + "--------- Unit cell volume calculation ---------------\n\n" + Fmt_X(15) +
                             "     a (A) = " + Fmt_F(c[0], 12, 5) + Fmt_X(15) + "alpha (deg) = " + Fmt_F(c[3], 12, 3) +
                             "\n" + Fmt_X(15) + "     b (A) = " + Fmt_F(c[1], 12, 5) + Fmt_X(15) +
                             "beta  (deg) = " + Fmt_F(c[4], 12, 3) + "\n" + Fmt_X(15) + "     c (A) = " +
                             Fmt_F(c[2], 12, 5) + Fmt_X(15) + "gamma (deg) = " + Fmt_F(c[5], 12, 3) + "\n\n" +
                             Fmt_X(30) + "           >>>> VOLUME (A3) = " + Fmt_F(st.cell_volume, 15, 3);
    // The 0 that volume_calculation leaves for such angles is caught here, so the formatted text
    // is not shown; the typed cell stays in st.cell and in the hkl module all the same.
    if (st.cell_volume <= 0) return Box(s, "! These angles close no cell: no volume !", "");
    Box(s, text, "");
}

}  // namespace Spectrel
