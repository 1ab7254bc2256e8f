/*
 * Lays out the stored values of one cell as a single fixed-column text. Show_Cell_Metrics goes
 * from top to bottom, formats the numbers of each line and hands the line to a Report, which alone
 * adds the line ends. No value is computed here, so the cell must have been built completely
 * beforehand.
 */
#include "crystal/cell_metrics_report.hpp"

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"

namespace LTCX_Crystal_Metrics {

using LTCX_Format::Fmt_F;

namespace {

struct Report {
    std::string text;
    void Add(std::string_view line, bool empty_after = false) {
        text.resize(LTCX_Text::Len_Trim(text));
        text += LTCX_Text::Trimmed(line);
        text += "\r\n";
        if (empty_after) text += "\r\n";
    }
};

// The labels carry the gaps between the values, so a change of the width 12 has to go with a
// change of the labels.
std::string Three(const char* const names[3], const Vec3<float>& v, int decimals) {
    std::string s;
    for (int i = 0; i < 3; ++i) s += std::string(names[i]) + Fmt_F(v[std::size_t(i)], 12, decimals);
    return s;
}

std::string Row(const Mat3<float>& m, int i, int decimals) {
    std::string s;
    // A metric of a long edge (a supercell, a layer stack) is written whole.
    for (int j = 0; j < 3; ++j) s += LTCX_Format::Fmt_F_Wide(m[std::size_t(i)][std::size_t(j)], 12, decimals);
    return s;
}

// Rows of two matrices side by side, six blanks between.
void Pair(Report& r, const Mat3<float>& a, int da, const Mat3<float>& b, int db, bool empty_after) {
    // The empty line, when asked for, follows the third row only.
    for (int i = 0; i < 3; ++i) r.Add(Row(a, i, da) + "      " + Row(b, i, db), empty_after && i == 2);
}

}  // namespace

std::string Show_Cell_Metrics(const Cell_Type& cell) {
    static const char* const direct[3] = {"         a = ", "      b = ", "      c = "};
    static const char* const angles[3] = {"     alpha = ", "   beta = ", "  gamma = "};
    static const char* const recip[3] = {"         a*= ", "      b*= ", "      c*= "};
    static const char* const rangles[3] = {"     alpha*= ", "   beta*= ", "  gamma*= "};
    Report r;
    r.Add(" => Direct cell parameters:");
    r.Add(Three(direct, cell.lengths, 4));
    r.Add(Three(angles, cell.angles, 3));
    r.Add("                        Direct Cell Volume = " + LTCX_Format::Fmt_F_Wide(cell.volume, 12, 4), true);
    r.Add(" => Reciprocal cell parameters:");
    // Reciprocal values are small and get more decimals: a right-angled cell with a 10 A edge
    // shows a* as 0.100000 and its GR entry as 0.010000.
    r.Add(Three(recip, cell.rlengths, 6));
    r.Add(Three(rangles, cell.rangles, 3));
    r.Add("                    Reciprocal Cell Volume = " + Fmt_F(cell.rvolume, 12, 8), true);
    r.Add(" => Direct and Reciprocal Metric Tensors:");
    // Matrix headings are spaced by hand over two blocks of 36 columns with six blanks between
    // them.
    r.Add("                   GD                                       GR");
    Pair(r, cell.GD, 4, cell.GR, 6, true);
    // Any frame code other than 'A' is described as the z // c frame.
    r.Add(cell.frame_code == 'A' ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "
                                 : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
    r.Add("     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
    r.Add("              Cr_Orth_cel                               Orth_Cr_cel  ");
    Pair(r, cell.Cr_Orth_cel, 4, cell.Orth_Cr_cel, 6, true);
    r.Add("     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
    r.Add("                BL_M                                      BL_Minv  ");
    Pair(r, cell.BL_M, 6, cell.BL_Minv, 4, false);
    return r.text;
}

}  // namespace LTCX_Crystal_Metrics
