/*
 * Looks an integer rotation up among 36 tabulated proper rotations and their negatives, and writes
 * symbols for rotations and whole operators. SearchOp returns a signed row, and Family_Row folds
 * the sign into the row numbering of the family that the shared flag Hex_Axes selects, so that
 * flag must be set for the group before the family routines run. A failed search leaves ERR_Symm
 * set and the text built from it blank. The Seitz routines start from a row number instead, and
 * the Shubnikov symbol is made from the matrices without any search.
 */
#include "symmetry/tabulated_rotations.hpp"

#include <cmath>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

// The matrix of a tabulated rotation text such as "(-x+y,-x  , z)": each
// component a signed sum of x, y and z.
Mat3<int> Matrix_Of_Text(std::string_view text) {
    // Starts from zeros, so letters missing from a component leave 0. "(-x+y,-x  , z)" gives the
    // rows -1 1 0, -1 0 0 and 0 0 1; the sign returns to plus after each letter and comma, and
    // other characters are skipped.
    Mat3<int> m{};
    int row = 0, sign = 1;
    for (char c : text) {
        if (c == ',') {
            ++row;
            sign = 1;
        } else if (c == '-') {
            sign = -1;
        } else if (c == '+') {
            sign = 1;
        } else if (c == 'x' || c == 'y' || c == 'z') {
            m[row][c - 'x'] = sign;
            sign = 1;
        }
    }
    return m;
}

constexpr std::string_view Try_Message = " Try to re-write your S.O. using a rotational part";

// The search shared by every routine of the tables: proper matches first,
// then the negatives, lower rows first. No error handling.
int Find(const Mat3<int>& sim, int first_row, int last_row) {
    // The range is not checked here; the caller must keep it within 1 to 36. The second pass
    // negates sim once rather than every row.
    const auto& table = Rotation_Table();
    for (int n = first_row; n <= last_row; ++n)
        if (table[n - 1] == sim) return n;
    const Mat3<int> neg = Negated(sim);
    for (int n = first_row; n <= last_row; ++n)
        if (table[n - 1] == neg) return -n;
    return 0;
}

void Set_Not_Found(int first_row, int last_row) {
    // This wording serves ranges that are not exactly one family, among them the full 1 to 36.
    std::string_view suffix = " identical to a S.O. of the space group P m -3 m or P 6/m m m";
    if (first_row == 1 && last_row == 24)
        suffix = " identical to a S.O. of the space group P m -3 m";
    else if (first_row == 25 && last_row == 36)
        suffix = " identical to a S.O. of the space group P 6/m m m";
    LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, std::string(Try_Message) + std::string(suffix));
}

// Writes text into s from position pos (from 0), growing s where needed.
void Put_At(std::string& s, std::size_t pos, std::string_view text) {
    // A gap before pos is filled with blanks, and characters beyond the written part stay as they
    // were.
    if (s.size() < pos + text.size()) s.resize(pos + text.size(), ' ');
    s.replace(pos, text.size(), text);
}

// A copy of a text with every occurrence of one character replaced.
std::string Replace_Char(std::string s, char from, char to) {
    for (char& c : s)
        if (c == from) c = to;
    return s;
}

// Empty components of an operator text become "0".
void Fill_Empty_Components(std::string& s) {
    // Trailing blanks go first, or they would hide a comma at the end. With both ends filled,
    // three components can leave only one empty place, so a single search is enough: ",," becomes
    // "0,,", then "0,,0", then "0,0,0".
    std::size_t len = LTCX_Text::Len_Trim(s);
    s.resize(len);
    if (!s.empty() && s.front() == ',') s.insert(0, "0");
    if (!s.empty() && s.back() == ',') s += '0';
    if (auto p = s.find(",,"); p != std::string::npos) s.insert(p + 1, "0");
}

std::string Without_Blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

}  // namespace

int Family_Row(const Mat3<int>& sim) {
    int isl = 0;
    if (Hex_Axes) {
        SearchOp(sim, 25, 36, isl);
        if (isl == 0) return 0;
        // Rows 25 to 36 become 1 to 12, and their negatives 13 to 24: -25 gives 13 and -36 gives
        // 24.
        return isl > 0 ? isl - 24 : -isl - 12;
    }
    SearchOp(sim, 1, 24, isl);
    if (isl == 0) return 0;
    // Negatives follow the 24 proper rows: -1 gives 25 and -24 gives 48.
    return isl > 0 ? isl : -isl + 24;
}

const std::array<Mat3<int>, 36>& Rotation_Table() {
    // Built on the first call and, by the rules for local statics, only once even when several
    // threads arrive together. Only the proper rows of each text table are parsed, because the
    // search covers the rest by sign.
    static const std::array<Mat3<int>, 36> table = [] {
        std::array<Mat3<int>, 36> t{};
        for (int n = 0; n < 24; ++n) t[n] = Matrix_Of_Text(Rotation_Texts_Cub[n]);
        for (int n = 0; n < 12; ++n) t[24 + n] = Matrix_Of_Text(Rotation_Texts_Hex[n]);
        return t;
    }();
    return table;
}

void SearchOp(const Mat3<int>& sim, int first_row, int last_row, int& isl) {
    Init_Err_Symm();
    isl = 0;
    // Find indexes the table directly, so a bad range must stop here; isl then stays 0 and is
    // reported like a rotation that was not found.
    if (first_row >= 1 && first_row <= last_row && last_row <= 36) isl = Find(sim, first_row, last_row);
    if (isl == 0) Set_Not_Found(first_row, last_row);
}

int SearchOp(const Mat3<int>& sim, int first_row, int last_row) {
    int isl = 0;
    SearchOp(sim, first_row, last_row, isl);
    return isl;
}

void DecodMatMag(const Mat3<int>& sim, std::string& xyzop) {
    int isl = 0;
    SearchOp(sim, 1, 36, isl);
    xyzop.clear();
    if (isl == 0) return;
    const int n = std::abs(isl);
    int entry;  // from 1, into the 72 moment texts
    // Row 25 gives entry 49 and -25 gives 61, after the 48 cubic entries. A rotation that belongs
    // to both families is found at its cubic row first, so it never reaches this branch.
    if (n >= 25)
        entry = 48 + (isl > 0 ? n - 24 : n - 12);  // a hexagonal-only rotation names its hexagonal row
    else
        entry = isl > 0 ? n : n + 24;
    xyzop = std::string(Moment_Texts[entry - 1]);
}

void Get_SymEl(const Mat3<int>& sim, std::string& symbel) {
    const int row = Family_Row(sim);
    symbel.clear();
    if (row == 0) return;
    symbel = std::string(Hex_Axes ? Element_Symbols_Hex[row - 1] : Element_Symbols_Cub[row - 1]);
}

void Get_SymKov(const Mat3<int>& sim, std::string& symbkov) {
    const int row = Family_Row(sim);
    symbkov.clear();
    if (row == 0) return;
    symbkov = std::string(Hex_Axes ? Element_Symbols_Hex[row - 1] : Element_Symbols_Cub[row - 1]) + " -> " +
              std::string(Hex_Axes ? Kovalev_Numbers_Hex[row - 1] : Kovalev_Numbers_Cub[row - 1]);
}

void Get_Seitz(int rot_row, const Vec3<float>& tr, std::string& seitz) {
    const int rows = Hex_Axes ? 24 : 48;
    if (rot_row < 1 || rot_row > rows) return;
    std::string_view rot = Hex_Axes ? Rotation_Texts_Hex[rot_row - 1] : Rotation_Texts_Cub[rot_row - 1];
    // Drops the first and last character of the rotation text, its parentheses.
    std::string head = "{" + std::string(rot.substr(1, rot.size() - 2)) + "|";
    Put_At(seitz, 0, head);
    std::size_t p = head.size();
    for (int i = 0; i < 3; ++i) {
        const float a = std::fabs(tr[i]);
        for (std::size_t j = 0; j < Fraction_Values.size(); ++j) {
            // The size is matched within 0.0002 and the sign written apart, so each match takes
            // four characters: -0.5 becomes "-1/2". Without a match p does not move, and the next
            // component closes up.
            if (std::fabs(Fraction_Values[j] - a) < 0.0002f) {
                Put_At(seitz, p, std::string(tr[i] < 0.0f ? "-" : " ") + std::string(Fraction_Texts[j]));
                p += 4;
                break;
            }
        }
    }
    Put_At(seitz, p, "}");
}

void Get_Seitz_Symbol(int seitz_row, int time_rev, const Vec3<float>& tr, std::string& seitz) {
    const int rows = Hex_Axes ? 24 : 48;
    seitz.clear();
    if (seitz_row < 1 || seitz_row > rows) return;
    std::string_view sy = Hex_Axes ? Seitz_Symbols_Hex[seitz_row - 1] : Seitz_Symbols_Cub[seitz_row - 1];
    std::string tt;
    for (int i = 0; i < 3; ++i)
        tt += std::string(LTCX_Text::Trimmed(LTCX_String_Utilities::Get_Fraction_2Dig(tr[i]))) + ",";
    tt.pop_back();
    // A plus sign turned into a blank disappears with the other blanks in the next step.
    tt = Replace_Char(tt, '+', ' ');
    seitz = Without_Blanks("(" + std::string(LTCX_Text::Trimmed(sy)) + " | " + tt + ")");
    if (time_rev == -1) seitz += '\'';
}

void Get_Shubnikov_Operator_Symbol(const Mat3<int>& mat, const Mat3<int>& mom, const Vec3<float>& tr,
                                   std::string& shubsymb, bool moment_form, int* inv) {
    std::string sr = Get_SymSymbI(mat, tr);
    std::string sm = Get_SymSymbI(mom, Vec3<float>{0.0f, 0.0f, 0.0f});
    // The moment part is written with x, y and z first, then renamed so that the two halves of the
    // symbol can be told apart.
    sm = Replace_Char(Replace_Char(Replace_Char(sm, 'x', 'u'), 'y', 'v'), 'z', 'w');
    Fill_Empty_Components(sr);
    Fill_Empty_Components(sm);
    sr = Without_Blanks(sr);
    sm = Without_Blanks(sm);
    // Without time reversal the moment turns as an axial vector: det(R) R.
    const int d = LTCX_Math_3D::Determ_A_I(mat);
    bool axial = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (mom[i][j] != d * mat[i][j]) axial = false;
    const std::string_view sign = axial ? "+1" : "-1";
    if (moment_form) {
        // Only the letters are replaced, so signs and commas carry over: "-u,v,-w" becomes
        // "-mx,my,-mz".
        std::string m;
        for (char c : sm) {
            if (c == 'u')
                m += "mx";
            else if (c == 'v')
                m += "my";
            else if (c == 'w')
                m += "mz";
            else
                m += c;
        }
        shubsymb = sr + " " + m + " " + std::string(sign);
    } else {
        shubsymb = "(" + sr + ";" + sm + ")";
    }
    if (inv) *inv = axial ? 1 : -1;
}

}  // namespace LTCX_Crystallographic_Symmetry
