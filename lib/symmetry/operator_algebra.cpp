/*
 * Applies, compares, multiplies and inverts symmetry operators x -> R x + t, and builds the
 * multiplication table of a group from these pieces. Rotations are integers and compared exactly;
 * translations are compared either as they stand, within a tolerance, or modulo the lattice.
 * Products are not reduced to the cell unless asked for, so the choice of comparison matters to
 * callers. Routines that can fail report through ERR_Symm.
 */
#include "symmetry/operator_algebra.hpp"

#include <cmath>

#include "math/fixed_text.hpp"
#include "math/jacobi3.hpp"
#include "math/norms.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Error::Set_Error;

Vec3<float> ApplySO(const Symmetry_Operator_Type& op, const Vec3<float>& v) {
    Vec3<float> w;
    for (int i = 0; i < 3; ++i)
        w[i] = op.Rotation[i][0] * v[0] + op.Rotation[i][1] * v[1] + op.Rotation[i][2] * v[2] +
               op.Translation[i];
    return w;
}

// Translations 0 and 1 count as different here, although they are the same modulo the lattice.
bool Equal_SymOp(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a.Translation[i] - b.Translation[i]) > 0.0002f) return false;
    return a.Rotation == b.Rotation;
}

bool Equiv_SymOp(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b, std::string_view lattice,
                 std::span<const Vec3<float>> centring) {
    if (a.Rotation != b.Rotation) return false;
    const Vec3<float> d{a.Translation[0] - b.Translation[0], a.Translation[1] - b.Translation[1],
                        a.Translation[2] - b.Translation[2]};
    return Lattice_Trans(d, lattice, centring);
}

bool Equiv_SymOp(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b, std::string_view lattice) {
    if (a.Rotation != b.Rotation) return false;
    const Vec3<float> d{a.Translation[0] - b.Translation[0], a.Translation[1] - b.Translation[1],
                        a.Translation[2] - b.Translation[2]};
    return Lattice_Trans(d, lattice);
}

// The lattice "P" allows whole cell translations only, so operators that differ by a centring
// vector are told apart. The index counts from 0.
int Find_Operator(std::span<const Symmetry_Operator_Type> ops, const Symmetry_Operator_Type& op) {
    for (std::size_t k = 0; k < ops.size(); ++k)
        if (Equiv_SymOp(ops[k], op, "P")) return int(k);
    return -1;
}

// Looks at the first n entries at most. An operator shifted by a whole cell counts as new, so
// translations should be reduced the same way beforehand.
bool Is_New_Op(const Symmetry_Operator_Type& op, int n, std::span<const Symmetry_Operator_Type> list) {
    const int m = std::min<int>(n, static_cast<int>(list.size()));
    for (int k = 0; k < m; ++k)
        if (Equal_SymOp(op, list[k])) return false;
    return true;
}

// b acts first: {A|a}{B|b} = {AB | a + A b}. A twofold screw along z with t = (0,0,1/2),
// multiplied by itself, gives the identity rotation and t = (0,0,1), left unreduced.
Symmetry_Operator_Type Product_SymOp(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b) {
    Symmetry_Operator_Type c;
    for (int i = 0; i < 3; ++i) {
        float t = a.Translation[i];
        for (int j = 0; j < 3; ++j) {
            int r = 0;
            for (int k = 0; k < 3; ++k) r += a.Rotation[i][k] * b.Rotation[k][j];
            c.Rotation[i][j] = r;
            t += static_cast<float>(a.Rotation[i][j]) * b.Translation[j];
        }
        c.Translation[i] = t;
    }
    return c;
}

Symmetry_Operator_Type Sym_Prod(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b,
                                bool reduce_translation) {
    Symmetry_Operator_Type c = Product_SymOp(a, b);
    if (reduce_translation) c.Translation = LTCX_Math_General::Modulo_Lat(c.Translation);
    return c;
}

void Sym_Prod_St(std::string_view text_a, std::string_view text_b, std::string& text_product,
                 bool reduce_translation) {
    Symmetry_Operator_Type a, b;
    Read_Xsym(text_a, 1, a.Rotation, a.Translation);
    // The second text is read only when the first was good, so the first error stays the one
    // reported.
    if (!ERR_Symm) Read_Xsym(text_b, 1, b.Rotation, b.Translation);
    if (ERR_Symm) {
        text_product.clear();
        return;
    }
    const Symmetry_Operator_Type c = Sym_Prod(a, b, reduce_translation);
    Get_SymSymbI(c.Rotation, c.Translation, text_product);
}

// Compares the operator texts and not the matrices, so both groups must spell them alike. A group
// without operators equals nothing, not even itself.
bool Spgr_Equal(const Space_Group_Type& g1, const Space_Group_Type& g2) {
    const int m = g1.Multiplicity;
    if (m == 0 || g2.Multiplicity == 0 || m != g2.Multiplicity) return false;
    if (static_cast<int>(g1.SymopSymb.size()) < m || static_cast<int>(g2.SymopSymb.size()) < m) return false;
    return LTCX_String_Utilities::Equal_Sets_Text(g1.SymopSymb, m, g2.SymopSymb, m);
}

// Solving x' = R x + t for x gives R^-1 and -R^-1 t. The outputs are zeroed before the inputs are
// read, so they must not be the same objects; after a failure they stay zero.
void Inverse_Symm(const Mat3<int>& r, const Vec3<float>& t, Mat3<int>& r_inv, Vec3<float>& t_inv) {
    Init_Err_Symm();
    r_inv = Mat3<int>{};
    t_inv = Vec3<float>{};
    Mat3<float> a, b;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = static_cast<float>(r[i][j]);
    int ifail = 0;
    LTCX_Math_3D::Matrix_Inverse(a, b, ifail);
    if (ifail != 0) {
        Set_Error(ERR_Symm, ERR_Symm_Mess, "Inversion Matrix Failed");
        return;
    }
    for (int i = 0; i < 3; ++i) {
        float s = 0.0f;
        for (int j = 0; j < 3; ++j) {
            r_inv[i][j] = static_cast<int>(std::lround(b[i][j]));
            s += b[i][j] * t[j];
        }
        t_inv[i] = -s;
    }
}

void Set_Spg_Mult_Table(const Space_Group_Type& g, LTCX_Math::Matrix<int>& table, bool full_table) {
    table.fill(0);
    std::string lattice = g.Lattice_Type.empty() ? std::string("P") : g.Lattice_Type;
    // Without full_table only the reduced set and its inversion images are multiplied, and
    // products are matched modulo the centring. With it, "P" keeps centring copies distinct: 4
    // operators, centric, on a C lattice give n = 8 or n = 16.
    int n = g.Centre_Code == 1 ? g.Num_Ops : 2 * g.Num_Ops;
    if (full_table) {
        lattice = "P";
        n = g.Multiplicity;
    }
    if (n < 1) return;
    if (n > static_cast<int>(g.SymOp.size()))
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " The group holds fewer operators than it counts"));
    if (static_cast<int>(table.rows()) < n || static_cast<int>(table.cols()) < n)
        return void(
            Set_Error(ERR_Symm, ERR_Symm_Mess, " The multiplication table is too small for the group"));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Symmetry_Operator_Type p = Product_SymOp(g.SymOp[i], g.SymOp[j]);
            int found = 0;
            for (int k = 0; k < n && found == 0; ++k)
                if (Equiv_SymOp(p, g.SymOp[k], lattice, g.Latt_trans)) found = k + 1;
            // No match means the listed operators are not closed under multiplication. Entries
            // filled so far stay and the rest remain 0.
            if (found == 0) {
                Set_Error(ERR_Symm, ERR_Symm_Mess,
                          " Problems constructing the multiplication Table of the space group: " +
                              std::string(LTCX_Text::Trimmed(g.HM_Symbol)));
                return;
            }
            // Entry (i, j) is the number, from 1, of the operator that applies j first and then i.
            table(i, j) = found;
        }
}

}  // namespace LTCX_Crystallographic_Symmetry
