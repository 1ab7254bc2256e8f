// Twofold axes of a lattice, the conventional cell chosen from them and the
// crystal family of a cell metric.
#include <algorithm>
#include <cmath>
#include <span>

#include "crystal/cell_reduction.hpp"
#include "math/degrees.hpp"
#include "math/fixed_format.hpp"
#include "math/integer_arithmetic.hpp"
#include "math/math_3d.hpp"
#include "math/sorting.hpp"
#include "math/tolerance_predicates.hpp"

namespace LTCX_Crystal_Metrics {

using LTCX_Error::Set_Error;
using LTCX_Math_General::Co_Prime;

namespace {

using V3 = Vec3<float>;

float Dot(const V3& u, const V3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }
float Norm(const V3& u) { return std::sqrt(Dot(u, u)); }
V3 Cross(const V3& u, const V3& v) { return LTCX_Math_3D::Cross_Product_Sp(u, v); }
bool Co_Prime3(const Vec3<int>& v) { return Co_Prime(std::span<const int>(v.data(), 3)); }

// Angle in degrees between two Cartesian vectors.
float Angle(const V3& u, const V3& v) {
    const float nu = Norm(u), nv = Norm(v);
    // A zero vector has no direction; returning 0 avoids the division.
    if (nu <= 0.0f || nv <= 0.0f) return 0.0f;
    return LTCX_Math_General::Acosd(Dot(u, v) / (nu * nv));
}

// Basis vectors in Cartesian axes, used to turn integer lattice directions into lengths and
// angles.
struct Lattice {
    V3 a, b, c;
    V3 Cart(const Vec3<int>& t) const {
        V3 r{};
        for (int i = 0; i < 3; ++i) r[i] = t[0] * a[i] + t[1] * b[i] + t[2] * c[i];
        return r;
    }
};

}  // namespace

// Finds twofold axes by pairing each direct direction [u v w] with a reciprocal direction (h k l)
// that is nearly parallel to it. The angle between the two, in degrees, must not exceed the
// tolerance. The record is reset first, and the axes are returned in ascending length.
void Get_Twofold_Axes(const Cell_Type& cell, float tolerance, Twofold_Axes_Type& tw) {
    tw = Twofold_Axes_Type{};
    for (int i = 0; i < 3; ++i) {
        tw.a[i] = cell.Cr_Orth_cel[i][0];
        tw.b[i] = cell.Cr_Orth_cel[i][1];
        tw.c[i] = cell.Cr_Orth_cel[i][2];
    }
    // Reciprocal basis without the factor 2 pi, so that a·a* = 1 and a·b* = 0. The volume must be
    // nonzero.
    V3 as = Cross(tw.b, tw.c), bs = Cross(tw.c, tw.a), cs = Cross(tw.a, tw.b);
    for (int i = 0; i < 3; ++i) {
        as[i] /= cell.volume;
        bs[i] /= cell.volume;
        cs[i] /= cell.volume;
    }
    std::array<V3, Max_Twofold_Axes> cart{};
    std::array<Vec3<int>, Max_Twofold_Axes> dir{}, rec{};
    std::array<int, Max_Twofold_Axes> dot{};
    std::array<float, Max_Twofold_Axes> ang{}, len{};
    int n = 0;
    // Negative u is left out because [u v w] and its opposite are the same axis. Indices end at 2,
    // so an axis with a larger index is not found and a strongly skewed cell may show fewer axes
    // than its lattice has.
    for (int u = 2; u >= 0 && n < Max_Twofold_Axes; --u)
        for (int v = 2; v >= -2 && n < Max_Twofold_Axes; --v)
            for (int w = 2; w >= -2 && n < Max_Twofold_Axes; --w) {
                const Vec3<int> uvw{u, v, w};
                if (!Co_Prime3(uvw)) continue;
                // An axis is stored once: skip directions already found.
                bool parallel = false;
                // Needed although u is never negative: with u = 0, both [0 1 0] and [0 -1 0] are
                // visited. An exact integer cross product decides.
                for (int k = 0; k < n && !parallel; ++k)
                    parallel = LTCX_Math_3D::Cross_Product_In(uvw, dir[k]) == Vec3<int>{0, 0, 0};
                if (parallel) continue;
                V3 d{};
                for (int i = 0; i < 3; ++i) d[i] = u * tw.a[i] + v * tw.b[i] + w * tw.c[i];
                bool stored = false;
                // The first matching (h k l) ends the search, so each direction is stored at most
                // once and n stays below the array size that the outer loops test.
                for (int h = 2; h >= 0 && !stored; --h)
                    for (int k = 2; k >= -2 && !stored; --k)
                        for (int l = 2; l >= -2 && !stored; --l) {
                            const Vec3<int> hkl{h, k, l};
                            // The product of direct and reciprocal vectors reduces to this
                            // integer. For a twofold axis it is 1 or 2 in magnitude: in a cube, [1
                            // 0 0] with (1 0 0) gives 1 and [1 1 0] with (1 1 0) gives 2.
                            const int m = u * h + v * k + w * l;
                            if (std::abs(m) != 1 && std::abs(m) != 2) continue;
                            if (!Co_Prime3(hkl)) continue;
                            V3 r{};
                            for (int i = 0; i < 3; ++i) r[i] = h * as[i] + k * bs[i] + l * cs[i];
                            // The cross product over the dot product is the tangent of the angle,
                            // and m already is the dot product.
                            const float angle =
                                LTCX_Math_General::Atand(Norm(Cross(d, r)) / float(std::abs(m)));
                            if (angle > tolerance) continue;
                            cart[n] = d;
                            dir[n] = uvw;
                            rec[n] = hkl;
                            dot[n] = std::abs(m);
                            ang[n] = angle;
                            len[n] = Norm(d);
                            ++n;
                            stored = true;
                        }
            }
    std::array<int, Max_Twofold_Axes> indx{};
    if (n > 0) LTCX_Math_General::Sort_R(std::span<const float>(len.data(), std::size_t(n)), n, indx);
    for (int k = 0; k < n; ++k) {
        // The sort returns positions counted from 1.
        const int j = indx[k] - 1;
        tw.cart_axes[k] = cart[j];
        tw.direct_axes[k] = dir[j];
        tw.reciprocal_axes[k] = rec[j];
        tw.dot[k] = dot[j];
        tw.angle[k] = ang[j];
        tw.length[k] = len[j];
    }
    tw.count = n;
    tw.tolerance = tolerance;
}

// Chooses conventional axes by the number of twofold axes and writes them as rows of trans, in
// components of the input basis. A failure before trans is assigned leaves both conv and trans
// untouched; a later one leaves just conv.
void Get_Conventional_Cell(const Twofold_Axes_Type& tw, Cell_Type& conv, Mat3<int>& trans,
                           std::string& message, bool& ok, float length_tolerance) {
    ok = true;
    const float t = tw.tolerance;
    // The cosine limit for being perpendicular: with a tolerance of 3 degrees it is about 0.052,
    // which accepts angles between 87 and 93 degrees.
    const float perp = LTCX_Math_General::Cosd(90.0f - t);
    const Lattice lat{tw.a, tw.b, tw.c};
    // Keeps loops inside the stored arrays whatever count says.
    const int n = std::clamp(tw.count, 0, Max_Twofold_Axes);
    const auto is_perp = [&](const V3& u, const V3& v) {
        return std::abs(Dot(u, v)) / (Norm(u) * Norm(v)) < perp;
    };
    const auto near = [&](float angle, float target) { return std::abs(angle - target) <= t; };
    const auto fail = [&](std::string_view text) {
        message = std::string(text);
        ok = false;
    };
    enum class Kind { Monoclinic, Orthorhombic, Rhombohedral, Tetragonal, Hexagonal, Cubic } kind;
    Vec3<int> A{}, B{}, C{};
    // Lattice vectors [i j k], i and j from -3 to 3, k from 0 to 3, co-prime.
    const auto for_small_vectors = [](auto&& f) {
        // The visitor stops the scan by returning true; one that merely collects returns false
        // throughout.
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                for (int k = 0; k <= 3; ++k) {
                    const Vec3<int> v{i, j, k};
                    if (Co_Prime3(v) && f(v)) return true;
                }
        return false;
    };
    switch (n) {
        case 1: {
            kind = Kind::Monoclinic;
            B = tw.direct_axes[0];
            const V3 bc = tw.cart_axes[0];
            // Room for all 7 x 7 x 4 = 196 index triples of the scan.
            std::array<Vec3<int>, 196> found{};
            int nf = 0;
            // Collects the directions lying in the plane normal to b, one per line. Collinear
            // repeats must go, or the two shortest could be the same direction and its opposite.
            for_small_vectors([&](const Vec3<int>& v) {
                if (!is_perp(lat.Cart(v), bc)) return false;
                for (int q = 0; q < nf; ++q)
                    if (LTCX_Math_General::Co_Linear_I(v, found[q], 3)) return false;
                if (nf < int(found.size())) found[nf++] = v;
                return false;
            });
            if (nf < 2) return fail("Monoclinic basis vectors a-c not found!");
            int ia = 0;
            for (int q = 1; q < nf; ++q)
                if (Norm(lat.Cart(found[q])) < Norm(lat.Cart(found[ia]))) ia = q;
            // Starts from any entry other than a, so that the loop compares the remaining ones and
            // ends at the second shortest.
            int ic = ia == 0 ? 1 : 0;
            for (int q = 0; q < nf; ++q)
                if (q != ia && Norm(lat.Cart(found[q])) < Norm(lat.Cart(found[ic]))) ic = q;
            A = found[ia];
            C = found[ic];
            // Changing the sign of b makes the basis right-handed; b stays along the twofold axis
            // either way.
            if (LTCX_Math_3D::Determ_A_I({A, B, C}) < 0)
                for (int& x : B) x = -x;
            if (Dot(lat.Cart(A), lat.Cart(C)) > 0.0f) {
                for (int& x : A) x = -x;
                for (int& x : C) x = -x;
            }
            break;
        }
        case 3: {
            int ia = 0, ib = 1, ic = 2;
            const auto& L = tw.length;
            // The lengths arrive sorted, so an orthorhombic cell comes out with a <= b <= c. Three
            // exactly equal lengths keep the stored order.
            if (!(L[0] == L[1] && L[1] == L[2])) {
                ia = 0;
                ic = L[2] > L[1] ? 2 : 1;
                ib = ic == 2 ? 1 : 2;
            }
            V3 a = tw.cart_axes[ia], b = tw.cart_axes[ib], c = tw.cart_axes[ic];
            A = tw.direct_axes[ia], B = tw.direct_axes[ib], C = tw.direct_axes[ic];
            // Three mutually perpendicular axes mean orthorhombic; otherwise the three are
            // expected in one plane, 60 or 120 degrees apart.
            if (is_perp(a, b) && is_perp(b, c) && is_perp(c, a)) {
                kind = Kind::Orthorhombic;
                break;
            }
            kind = Kind::Rhombohedral;
            // These are copies, so writing A and B inside the loop cannot disturb the pairs still
            // to be read.
            const std::array<std::pair<Vec3<int>, Vec3<int>>, 3> pairs{{{B, C}, {C, A}, {A, B}}};
            bool got = false;
            // A pair at 120 degrees is preferred. Failing that, a pair at 60 serves, because
            // reversing its second vector turns the angle into 120.
            for (float target : {120.0f, 60.0f}) {
                for (const auto& pr : pairs) {
                    if (near(Angle(lat.Cart(pr.first), lat.Cart(pr.second)), target)) {
                        A = pr.first;
                        B = pr.second;
                        if (target == 60.0f)
                            for (int& x : B) x = -x;
                        got = true;
                        break;
                    }
                }
                if (got) break;
            }
            if (!got) return fail("Trigonal/Rhombohedral test failed! Supply only one two-fold axis");
            a = lat.Cart(A);
            b = lat.Cart(B);
            // No twofold axis runs along c here, so it is searched for among small lattice
            // vectors. In a rhombohedral cell with a = [1 -1 0] and b = [0 1 -1] it is [1 1 1],
            // which gives determinant 3.
            const bool have_c = for_small_vectors([&](const Vec3<int>& v) {
                const V3 w = lat.Cart(v);
                if (is_perp(w, a) && is_perp(w, b)) {
                    C = v;
                    return true;
                }
                return false;
            });
            if (!have_c) return fail("Trigonal/Rhombohedral test failed! Supply only one two-fold axis");
            break;
        }
        case 5: {
            kind = Kind::Tetragonal;
            int ia = -1, ib = -1;
            std::array<bool, Max_Twofold_Axes> paired{};
            // Four of the axes lie in the basal plane at 45-degree steps, edges alternating with
            // diagonals. For a 4 x 4 x 7 cell the lengths are 4, 4, 5.66, 5.66 and 7. The pairs
            // come up as (0,2), (0,3), (1,2), (1,3), whose shorter members are 0, 0, 1, 1, so a is
            // axis 0 and b is axis 1.
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j) {
                    const float ang = Angle(tw.cart_axes[i], tw.cart_axes[j]);
                    if (!near(ang, 45.0f) && !near(ang, 135.0f)) continue;
                    paired[i] = paired[j] = true;
                    const int shorter = tw.length[j] < tw.length[i] ? j : i;
                    if (ia < 0) ia = shorter;
                    ib = shorter;
                }
            if (ia < 0 || ib < 0 || ia == ib) return fail("Basis vectors a-b not found!");
            int ic = -1;
            // The fourfold direction is at 90 degrees to the other four, so it is the one left
            // unpaired. Without one, ic stays -1 and must not be used as an index.
            for (int i = 0; i < n && ic < 0; ++i)
                if (!paired[i]) ic = i;
            if (ic < 0) return fail("The c-axis of a tetragonal cell was not found!");
            A = tw.direct_axes[ia], B = tw.direct_axes[ib], C = tw.direct_axes[ic];
            break;
        }
        case 7: {
            kind = Kind::Hexagonal;
            int ia = -1, ib = -1;
            // Six axes lie in the basal plane, in two sets of different length. Equal lengths keep
            // a pair within one set, and the ascending order meets the shorter set first.
            for (int i = 0; i < n && ia < 0; ++i)
                for (int j = i + 1; j < n; ++j)
                    if (near(Angle(tw.cart_axes[i], tw.cart_axes[j]), 120.0f) &&
                        std::abs(tw.length[i] - tw.length[j]) < length_tolerance) {
                        ia = i, ib = j;
                        break;
                    }
            if (ia < 0) return fail("Basis vectors a-b not found!");
            int ic = -1;
            for (int i = 0; i < n && ic < 0; ++i)
                if (near(Angle(tw.cart_axes[i], tw.cart_axes[ia]), 90.0f) &&
                    near(Angle(tw.cart_axes[i], tw.cart_axes[ib]), 90.0f))
                    ic = i;
            if (ic < 0) return fail("The c-axis of a hexagonal cell was not found!");
            A = tw.direct_axes[ia], B = tw.direct_axes[ib], C = tw.direct_axes[ic];
            break;
        }
        case 9: {
            kind = Kind::Cubic;
            bool got = false;
            // Nine axes are three cube edges and six face diagonals. Two diagonals of a face are
            // perpendicular too, but the third direction normal to them is an edge of another
            // length, so equal lengths leave just the edges.
            for (int i = 0; i < n && !got; ++i)
                for (int j = i + 1; j < n && !got; ++j)
                    for (int k = j + 1; k < n && !got; ++k) {
                        const auto& v = tw.cart_axes;
                        const auto& L = tw.length;
                        if (near(Angle(v[i], v[j]), 90.0f) && near(Angle(v[j], v[k]), 90.0f) &&
                            near(Angle(v[i], v[k]), 90.0f) && std::abs(L[i] - L[j]) < length_tolerance &&
                            std::abs(L[j] - L[k]) < length_tolerance &&
                            std::abs(L[i] - L[k]) < length_tolerance) {
                            A = tw.direct_axes[i], B = tw.direct_axes[j], C = tw.direct_axes[k];
                            got = true;
                        }
                    }
            if (!got) return fail("Pseudo-cubic but tolerance too small ... ");
            break;
        }
        default:
            // Reached for a triclinic lattice, with no axes, and for even counts, which a
            // tolerance that is too small or too large can produce. The count is printed
            // unclamped.
            return fail("Wrong number of two-fold axes! " + LTCX_Format::Fmt_I(tw.count, 3));
    }
    // Reversing one row changes the sign of the determinant. The monoclinic branch has already
    // done this through b, so det is never negative below.
    if (kind != Kind::Monoclinic && LTCX_Math_3D::Determ_A_I({A, B, C}) < 0)
        for (int& x : C) x = -x;
    trans = {A, B, C};
    // Number of lattice points in the conventional cell, which is its volume over that of the
    // input cell.
    const int det = LTCX_Math_3D::Determ_A_I(trans);
    const auto sum = [](const Vec3<int>& u, const Vec3<int>& v) {
        return Vec3<int>{u[0] + v[0], u[1] + v[1], u[2] + v[2]};
    };
    // Half of a sum of rows is a lattice vector: that face or the body is centred.
    const auto centring = [&](const char* family, bool with_b) {
        const std::pair<char, Vec3<int>> tests[] = {
            {'A', sum(B, C)}, {'I', sum(sum(A, B), C)}, {'C', sum(A, B)}, {'B', sum(A, C)}};
        // With A = [1 1 0], B = [-1 1 0] and C = [0 0 1], the determinant is 2 and A + B = [0 2 0]
        // has the common factor 2, so the cell is C-centred. The first match wins, which makes the
        // order of the tests matter.
        for (const auto& [letter, v] : tests) {
            if (letter == 'B' && !with_b) break;
            if (!Co_Prime3(v)) {
                message = std::string(family) + ", " + letter + "-centred cell";
                return;
            }
        }
    };
    switch (kind) {
        case Kind::Monoclinic:
            if (det == 1)
                message = "Monoclinic, primitive cell";
            else if (det == 2)
                centring("Monoclinic", false);
            else if (det > 2)
                return fail("Error in monoclinic cell");
            break;
        case Kind::Orthorhombic:
            if (det == 1)
                message = "Orthorhombic, Primitive cell";
            else if (det == 2)
                centring("Orthorhombic", true);
            else if (det > 2)
                message = "Orthorhombic, F-centred cell";
            break;
        case Kind::Rhombohedral:
            if (det == 1)
                message = "Primitive hexagonal cell";
            else if (det == 3)
                message = Co_Prime3(sum(sum(sum(A, A), B), C)) ? "Rhombohedral, reverse setting cell"
                                                               : "Rhombohedral, obverse setting cell";
            break;
        case Kind::Tetragonal:
            // Two lattice points are read as I-centring without a test: with C-centring, half the
            // face diagonal would be a shorter axis and would have been picked as a or b.
            if (det == 1)
                message = "Tetragonal, Primitive cell";
            else if (det == 2)
                message = "Tetragonal, I-centred cell";
            else if (det > 2)
                return fail("Error in tetragonal cell");
            break;
        case Kind::Hexagonal:
            if (det == 1)
                message = "Hexagonal, Primitive cell";
            else if (det > 1)
                message = "Hexagonal, centred cell? possible mistake";
            break;
        case Kind::Cubic:
            if (det == 0) return fail("Pseudo-cubic but tolerance too small ... ");
            if (det == 1)
                message = "Cubic, Primitive cell";
            else if (det == 2)
                centring("Cubic", true);
            else if (det > 2)
                message = "Cubic, F-centred cell";
            break;
    }
    // Dependent rows span no volume, so this must come before the metric is built.
    if (det == 0) return fail("The chosen axes are not independent!");
    const V3 a = lat.Cart(A), b = lat.Cart(B), c = lat.Cart(C);
    Set_Crystal_Cell({Norm(a), Norm(b), Norm(c)}, {Angle(b, c), Angle(c, a), Angle(a, b)}, conv);
    ok = true;
}

// Classifies the cell as given, without reducing it: the primitive 60-degree cell of a
// face-centred cube has equal lengths and equal angles and is reported as Trigonal. On a bad
// metric the three strings stay empty and ERR_Crys is set.
void Get_Cryst_Family(const Cell_Type& cell, std::string& family, std::string& symbol, std::string& system) {
    family.clear();
    symbol.clear();
    system.clear();
    const auto& l = cell.lengths;
    const auto& g = cell.angles;
    // The comparisons are negated so that a NaN, which fails every comparison, is rejected as
    // well.
    for (int i = 0; i < 3; ++i)
        if (!(l[i] > 0.0f) || !std::isfinite(l[i]) || !(g[i] > 0.0f) || !(g[i] < 180.0f)) {
            Set_Error(ERR_Crys, ERR_Crys_Mess, " Error obtaining Crystal Familiy");
            return;
        }
    // One absolute tolerance serves for both lengths and degrees.
    const auto eq = [](float x, float y) { return std::abs(x - y) <= 1.0e-4f; };
    const auto set = [&](const char* f, const char* s, const char* y) {
        family = f;
        symbol = s;
        system = y;
    };
    // odd holds the last angle that is not 90 degrees, so it identifies a unique axis only when
    // n90 is 2.
    int n90 = 0, odd = -1;
    for (int i = 0; i < 3; ++i) {
        if (eq(g[i], 90.0f))
            ++n90;
        else
            odd = i;
    }
    // The metric decides, whichever axis is the unique one.
    if (n90 == 3) {
        if (eq(l[0], l[1]) && eq(l[1], l[2]))
            set("Cubic", "c", "Cubic");
        else if (eq(l[0], l[1]) || eq(l[1], l[2]) || eq(l[0], l[2]))
            set("Tetragonal", "t", "Tetragonal");
        else
            set("Orthorhombic", "o", "Orthorhombic");
    } else if (n90 == 2) {
        // The two axes that enclose the odd angle: for odd = 1 they are 0 and 2.
        const int i = odd == 0 ? 1 : 0, j = odd == 2 ? 1 : 2;
        // 60 degrees counts as hexagonal too, since reversing one of the two axes turns it into
        // 120.
        if ((eq(g[odd], 120.0f) || eq(g[odd], 60.0f)) && eq(l[i], l[j]))
            set("Hexagonal", "h", "Hexagonal");
        else
            set("Monoclinic", "m", "Monoclinic");
    } else if (eq(g[0], g[1]) && eq(g[1], g[2]) && eq(l[0], l[1]) && eq(l[1], l[2])) {
        set("Hexagonal", "h", "Trigonal");
    } else {
        set("Triclinic", "a", "Triclinic");
    }
}

}  // namespace LTCX_Crystal_Metrics
