/*
 * Moves a space group record between reference-book settings by conjugating its operators with an
 * exact affine map and rebuilding the record from the results. The table texts give maps out of
 * the IT setting, so the change is the inverse of the first followed by the second. Operators are
 * turned into fractions on the way in and back into integers and floats just before their texts
 * are written. Failures are reported through the shared ERR_Symm state, and spg is replaced in the
 * last step, so a failed change leaves it as it was.
 */
#include "symmetry/book_settings.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/rational.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/space_group_builder.hpp"
#include "symmetry/symmetry_tables.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

using LTCX_Rational::Rational;
using LTCX_Rational::Rational_Add;
using LTCX_Rational::Rational_Mul;
using LTCX_Rational::Rational_Sub;
using LTCX_Rational::Rational_Div;

// x -> R x + t with exact entries.
struct Affine {
    std::array<std::array<Rational, 3>, 3> r{};
    std::array<Rational, 3> t{};
};

Affine Identity_Affine() {
    Affine a;
    for (int i = 0; i < 3; ++i) a.r[i][i] = {1, 1};
    return a;
}

// The fraction a float translation stands for: the smallest denominator up
// to 96 that holds it (every table translation is one of these).
Rational Fraction_Of(float v) {
    // As d rises from 1, the first match has the smallest denominator. The tolerance grows with d,
    // which makes it a fixed 1e-4 on v itself: 0.333333 misses at d = 1 and d = 2 and gives 1/3 at
    // d = 3.
    for (std::int64_t d = 1; d <= 96; ++d) {
        const double n = std::nearbyint(double(v) * double(d));
        if (std::fabs(double(v) * double(d) - n) < 1.0e-4 * double(d))
            return LTCX_Rational::Rational_Reduce({static_cast<std::int64_t>(n), d});
    }
    // No denominator came within 1e-4, so the value is rounded to the nearest 96th instead of
    // being refused.
    return LTCX_Rational::Rational_Reduce({std::llround(double(v) * 96.0), 96});
}

Affine From_Operator(const Mat3<int>& rot, const Vec3<float>& tr) {
    Affine a;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) a.r[i][j] = {rot[i][j], 1};
        a.t[i] = Fraction_Of(tr[i]);
    }
    return a;
}

// a o b (b applied first).
Affine Compose(const Affine& a, const Affine& b) {
    // The matrix is a.r b.r and the translation a.t + a.r b.t; s gathers the latter over the same
    // j loop.
    Affine c;
    for (int i = 0; i < 3; ++i) {
        Rational s = a.t[i];
        for (int j = 0; j < 3; ++j) {
            Rational v{0, 1};
            for (int k = 0; k < 3; ++k) v = Rational_Add(v, Rational_Mul(a.r[i][k], b.r[k][j]));
            c.r[i][j] = v;
            s = Rational_Add(s, Rational_Mul(a.r[i][j], b.t[j]));
        }
        c.t[i] = s;
    }
    return c;
}

Rational Det(const std::array<std::array<Rational, 3>, 3>& m) {
    auto minor = [&](int i1, int j1, int i2, int j2) {
        return Rational_Sub(Rational_Mul(m[i1][j1], m[i2][j2]), Rational_Mul(m[i1][j2], m[i2][j1]));
    };
    // Expansion along the first row. The middle term is subtracted because its minor takes columns
    // 0 and 2 in rising order.
    Rational d = Rational_Mul(m[0][0], minor(1, 1, 2, 2));
    d = Rational_Sub(d, Rational_Mul(m[0][1], minor(1, 0, 2, 2)));
    return Rational_Add(d, Rational_Mul(m[0][2], minor(1, 0, 2, 1)));
}

// The exact inverse; false for a singular matrix.
bool Invert(const Affine& a, Affine& inv) {
    const Rational d = Det(a.r);
    if (d.Numerator == 0) return false;
    const auto& m = a.r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // cofactor of m[j][i]
            const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            // The cyclic indices already carry the cofactor's sign, so no (-1)^(i+j) is needed: i
            // = 0, j = 1 gives m21 m02 - m22 m01, which is the negated minor.
            const Rational cof =
                Rational_Sub(Rational_Mul(m[r1][c1], m[r2][c2]), Rational_Mul(m[r1][c2], m[r2][c1]));
            inv.r[i][j] = Rational_Div(cof, d);
        }
    // From y = R x + t follows x = R^-1 y - R^-1 t, so the sum starts at zero and subtracts. It
    // needs inv.r complete.
    for (int i = 0; i < 3; ++i) {
        Rational s{0, 1};
        for (int j = 0; j < 3; ++j) s = Rational_Sub(s, Rational_Mul(inv.r[i][j], a.t[j]));
        inv.t[i] = s;
    }
    return true;
}

Rational Frac01(Rational q) {
    LTCX_Rational::Rational_Modulo_One(q);
    return q;
}

// Expects a reduced fraction: 4/2 would not count as an integer. Zero passes with any denominator.
bool Is_Integer(Rational q) { return q.Denominator == 1 || q.Numerator == 0; }

std::string Text_Of(const Affine& a) {
    Mat3<float> r{};
    Vec3<float> t{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(LTCX_Rational::Rational_Real(a.r[i][j]));
        t[i] = static_cast<float>(LTCX_Rational::Rational_Real(a.t[i]));
    }
    return Get_SymSymbR(r, t);
}

// The match is case-sensitive, so the caller converts codes to upper case first. "IT" also gives
// nullptr, being the reference the table starts from, and has to be accepted separately.
const std::string* Book_Text(const LTCX_Symmetry_Tables::System_Equiv_Type& e, std::string_view code) {
    if (code == "ML") return &e.ML;
    if (code == "KO") return &e.KO;
    if (code == "BC") return &e.BC;
    if (code == "ZA") return &e.ZA;
    return nullptr;
}

bool Fail(std::string_view mess) { return LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, mess); }

// Reads a table text into the transformation from IT coordinates.
bool Read_Book(const std::string& text, Affine& a) {
    Mat3<int> rot{};
    Vec3<float> tr{};
    Read_Xsym(text, 1, rot, tr);
    if (ERR_Symm) return false;
    a = From_Operator(rot, tr);
    return true;
}

}  // namespace

void Setting_Change_Conv(std::string_view from_code, std::string_view to_code, Space_Group_Type& spg,
                         std::string& trans_text, std::string& inv_trans_text) {
    Init_Err_Symm();
    LTCX_Symmetry_Tables::Set_System_Equiv();
    trans_text.clear();
    inv_trans_text.clear();
    const std::string from(LTCX_Text::Stripped(LTCX_String_Utilities::U_Case(from_code)));
    const std::string to(LTCX_Text::Stripped(LTCX_String_Utilities::U_Case(to_code)));
    if (from.empty() || to.empty()) return void(Fail(" Blank Option"));
    if (spg.IT_Number < 1 || spg.IT_Number > 230) return void(Fail(" Space Group Not Defined..."));
    // The table is indexed from 0 and group numbers from 1; the range test above must come first.
    const auto& entry = LTCX_Symmetry_Tables::System_Equiv[spg.IT_Number - 1];
    auto known = [&](const std::string& c) { return c == "IT" || Book_Text(entry, c) != nullptr; };
    if (!known(from) || !known(to)) return void(Fail(" Unknown setting code: " + (known(from) ? to : from)));

    const std::string setting = Field_Text("Changed from " + from + " to " + to, Widths::Setting_Text);
    if (from == to) {
        spg.Setting_Text = setting;
        return;
    }

    // from_it: IT -> starting book, to_it: IT -> wanted book.
    Affine from_it = Identity_Affine(), to_it = Identity_Affine();
    if (from != "IT") {
        trans_text = *Book_Text(entry, from);
        if (!Read_Book(trans_text, from_it)) return;
    }
    if (to != "IT") {
        trans_text = *Book_Text(entry, to);
        if (!Read_Book(trans_text, to_it)) return;
    }
    Affine from_inv, to_inv;
    if (!Invert(from_it, from_inv) || !Invert(to_it, to_inv)) return void(Fail("Inversion Matrix Failed"));
    // Follows the same choice as trans_text: ML to KO leaves the KO text and its inverse, ML to IT
    // the ML text and its inverse.
    inv_trans_text = Text_Of(to != "IT" ? to_inv : from_inv);

    // p: starting setting -> wanted setting; an operator W becomes p W p^-1.
    const Affine p = Compose(to_it, from_inv);
    Affine p_inv;
    if (!Invert(p, p_inv)) return void(Fail("Inversion Matrix Failed"));

    // The edges of the new cell must be lattice translations of the group,
    // or no record with whole-cell periodicity describes it there.
    for (int c = 0; c < 3; ++c) {
        // Column c of p^-1 is new edge c in old coordinates. If p doubles x, edge 0 is (1/2, 0,
        // 0), which has to be a centring vector of the old lattice.
        Vec3<float> edge{};
        for (int r = 0; r < 3; ++r) edge[r] = static_cast<float>(LTCX_Rational::Rational_Real(p_inv.r[r][c]));
        if (!Lattice_Trans(edge, "Z", spg.Latt_trans))
            return void(Fail(" The cell of the " + to + " setting is not a cell of the lattice of this group"));
    }

    LTCX_Rational::Init_Err_Rational();
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(spg.Multiplicity) + 3);
    const int nops = std::min<int>(spg.Multiplicity, static_cast<int>(spg.SymOp.size()));
    // The reduced set, the inversion and the centring operators generate the
    // group; the rest would only slow the rebuild.
    std::vector<int> wanted;
    // m is the number of operators per lattice point. The list is taken to hold the reduced set,
    // then its inverted half, then one block of m per centring vector: with Num_Ops = 4, an
    // inversion and 16 operators, m is 8 and the indices wanted are 0 to 3, 4 and 8.
    const int m = spg.Centre_Code == 1 ? spg.Num_Ops : 2 * spg.Num_Ops;
    for (int i = 0; i < std::min(spg.Num_Ops, nops); ++i) wanted.push_back(i);
    if (spg.Centre_Code != 1 && spg.Num_Ops < nops) wanted.push_back(spg.Num_Ops);
    for (int l = 1; m > 0 && l * m < nops; ++l) wanted.push_back(l * m);
    // Without usable counts the blocks cannot be located, so the whole list is taken.
    if (spg.Num_Ops <= 0 || m <= 0)
        for (int i = 0; i < nops; ++i) wanted.push_back(i);
    for (int i : wanted) {
        const auto& op = spg.SymOp[i];
        Affine w = Compose(Compose(p, From_Operator(op.Rotation, op.Translation)), p_inv);
        Mat3<int> rot{};
        Vec3<float> tr{};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // The operator text is written from an integer matrix, so a fractional entry has
                // to stop the change here, not be cut by the cast below.
                if (!Is_Integer(w.r[r][c]))
                    return void(Fail(" Operator " + spg.SymopSymb[i] + " is not integral in the " + to + " setting"));
                rot[r][c] = static_cast<int>(w.r[r][c].Numerator);
            }
            tr[r] = static_cast<float>(LTCX_Rational::Rational_Real(Frac01(w.t[r])));
        }
        texts.push_back(Get_SymSymbI(rot, tr));
    }
    // Old cell edges that are fractions of the new cell are centring translations there.
    for (int c = 0; c < 3; ++c) {
        Vec3<float> v{};
        bool fractional = false;
        for (int r = 0; r < 3; ++r) {
            // Column c of p is old edge c in new coordinates. If p halves x, the old first edge
            // becomes (1/2, 0, 0); without it as a generator the rebuilt group would lose that
            // translation. A column of integers reduces to zero and adds nothing.
            const Rational q = Frac01(p.r[r][c]);
            fractional = fractional || q.Numerator != 0;
            v[r] = static_cast<float>(LTCX_Rational::Rational_Real(q));
        }
        if (fractional) texts.push_back(Get_SymSymbI({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, v));
    }
    // Tested before the rebuild, so that texts made from overflowed fractions never reach it.
    if (LTCX_Rational::ERR_Rational) return void(Fail(" Overflow in the setting change: " + LTCX_Rational::ERR_Rational_Mess));

    Space_Group_Type rebuilt;
    // Built in a separate record from the generator texts alone; on an error the return below
    // discards it and spg keeps its old contents.
    Set_SpaceGroup(" ", rebuilt, texts, static_cast<int>(texts.size()), "GEN");
    if (ERR_Symm) return;
    // Still the same group type, whatever setting the lookup found.
    rebuilt.IT_Number = spg.IT_Number;
    if (rebuilt.Laue_Class.empty()) rebuilt.Laue_Class = spg.Laue_Class;
    if (rebuilt.Point_Group.empty()) rebuilt.Point_Group = spg.Point_Group;
    rebuilt.Setting_Text = setting;
    spg = std::move(rebuilt);
}

}  // namespace LTCX_Crystallographic_Symmetry
