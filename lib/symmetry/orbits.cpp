#include "symmetry/orbits.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "math/norms.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

Vec3<float> Reduced(const Vec3<float>& v) { return LTCX_Math_General::Modulo_Lat(v); }

Vec3<float> Image(const Symmetry_Operator_Type& op, const Vec3<float>& x) { return ApplySO(op, x); }

Vec3<float> Minus(const Vec3<float>& a, const Vec3<float>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Counts the distinct images of x (one per coset of the lattice lat), one
// point to Site_Tolerance.
int Distinct_Images(const Vec3<float>& x, const Space_Group_Type& g, std::string_view lat) {
    const LTCX_Math_General::Scoped_Epsg tolerance(Site_Tolerance);
    std::array<Vec3<float>, 192> kept{};
    int n = 1;
    kept[0] = x;
    const int mult = std::min<int>(g.Multiplicity, static_cast<int>(g.SymOp.size()));
    for (int m = 1; m < mult && n < static_cast<int>(kept.size()); ++m) {
        const Vec3<float> y = Reduced(Image(g.SymOp[m], x));
        bool known = false;
        for (int k = 0; k < n && !known; ++k) known = Lattice_Trans(Minus(kept[k], y), lat, g.Latt_trans);
        if (!known) kept[n++] = y;
    }
    return n;
}

// The lattice whose cosets the counting keeps once: the group's own
// centring vectors when it lists them, else its letter. The two agree for a
// group built from a symbol; the space group of a magnetic phase lists its
// anti-translations after its translations under the letter of its
// translations alone, and counted by the letter each anti-translated image
// came twice (once as an image, once as a centring).
std::string_view Counting_Lattice(const Space_Group_Type& g) {
    return g.Latt_trans.size() > 1 && g.Latt_trans.size() == std::size_t(std::max(g.Num_Lattice, 0))
               ? std::string_view("Z")
               : std::string_view(g.Lattice_Type);
}

}  // namespace

int Get_Multip_Pos(const Vec3<float>& x, const Space_Group_Type& g) {
    const int nl = std::max(g.Num_Lattice, 1);
    if (g.Multiplicity < 2) return nl;
    return Distinct_Images(x, g, Counting_Lattice(g)) * nl;
}

float Get_Occ_Site(const Vec3<float>& x, const Space_Group_Type& g) {
    if (g.Multiplicity <= 0) return 0.0f;
    return static_cast<float>(Get_Multip_Pos(x, g)) / static_cast<float>(g.Multiplicity);
}

void Get_Orbit(const Vec3<float>& x, const Space_Group_Type& g, int& mult, std::span<Vec3<float>> orb,
               std::span<int> op_index, bool use_group_lattice, bool symmetric_range, bool no_reduction) {
    const std::string_view lat = use_group_lattice ? std::string_view(g.Lattice_Type) : "P";
    mult = 0;
    if (orb.empty()) return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
    mult = 1;
    orb[0] = x;
    if (!op_index.empty()) op_index[0] = 1;
    const int n = std::min<int>(g.Multiplicity, static_cast<int>(g.SymOp.size()));
    for (int m = 1; m < n; ++m) {
        Vec3<float> y = Image(g.SymOp[m], x);
        if (!no_reduction) y = Reduced(y);
        bool known = false;
        for (int k = 0; k < mult && !known; ++k) known = Lattice_Trans(Minus(orb[k], y), lat, g.Latt_trans);
        if (known) continue;
        if (mult == static_cast<int>(orb.size()) ||
            (!op_index.empty() && mult == static_cast<int>(op_index.size())))
            return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
        orb[mult] = y;
        if (!op_index.empty()) op_index[mult] = m + 1;
        ++mult;
    }
    if (symmetric_range)
        for (int k = 0; k < mult; ++k)
            for (float& c : orb[k])
                if (c >= 0.5f) c -= 1.0f;
}

void Get_Stabilizer(const Vec3<float>& x, const Space_Group_Type& g, int& order, std::span<int> op_index,
                    std::span<Vec3<float>> lattice_shift) {
    std::fill(op_index.begin(), op_index.end(), 0);
    std::fill(lattice_shift.begin(), lattice_shift.end(), Vec3<float>{0, 0, 0});
    order = 0;
    if (op_index.empty() || lattice_shift.empty())
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Stabilizer arrays too small"));
    const std::size_t room = std::min(op_index.size(), lattice_shift.size());
    op_index[0] = 1;
    order = 1;
    const int n = std::min<int>(g.Multiplicity, static_cast<int>(g.SymOp.size()));
    // The images once, not once per lattice shift; the order of the results
    // is that of the shifts, then the operators.
    std::array<Vec3<float>, 192> image_room;
    std::vector<Vec3<float>> image_heap;
    Vec3<float>* images = image_room.data();
    if (n > int(image_room.size())) {
        image_heap.resize(std::size_t(n));
        images = image_heap.data();
    }
    for (int m = 1; m < n; ++m) images[m] = Image(g.SymOp[m], x);
    for (int l1 = -1; l1 <= 1; ++l1)
        for (int l2 = -1; l2 <= 1; ++l2)
            for (int l3 = -1; l3 <= 1; ++l3) {
                const Vec3<float> l{static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)};
                for (int m = 1; m < n; ++m) {
                    const Vec3<float>& y = images[m];
                    // Each coordinate to the tolerance the multiplicity is
                    // counted with, so that the order of the stabiliser is
                    // always the group's over the multiplicity.
                    if (std::fabs(y[0] + l[0] - x[0]) > Site_Tolerance ||
                        std::fabs(y[1] + l[1] - x[1]) > Site_Tolerance ||
                        std::fabs(y[2] + l[2] - x[2]) > Site_Tolerance)
                        continue;
                    if (static_cast<std::size_t>(order) == room)
                        return void(
                            LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Stabilizer arrays too small"));
                    op_index[order] = m + 1;
                    lattice_shift[order] = l;
                    ++order;
                }
            }
}

void Get_SubOrbits(const Vec3<float>& x, const Space_Group_Type& g, std::span<const int> op_list, int& mult,
                   std::span<Vec3<float>> orb, std::span<int> sub_orbit, bool primitive_lattice,
                   bool no_reduction) {
    const std::string_view lat = primitive_lattice ? std::string_view("P") : std::string_view(g.Lattice_Type);
    // The orbit with the lattice of the sub-orbits.
    mult = 0;
    std::fill(sub_orbit.begin(), sub_orbit.end(), 0);
    if (orb.empty()) return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
    mult = 1;
    orb[0] = x;
    const int n = std::min<int>(g.Multiplicity, static_cast<int>(g.SymOp.size()));
    for (int m = 1; m < n; ++m) {
        Vec3<float> y = Image(g.SymOp[m], x);
        if (!no_reduction) y = Reduced(y);
        bool known = false;
        for (int k = 0; k < mult && !known; ++k) known = Lattice_Trans(Minus(orb[k], y), lat, g.Latt_trans);
        if (known) continue;
        if (mult == static_cast<int>(orb.size()))
            return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
        orb[mult++] = y;
    }
    if (static_cast<int>(sub_orbit.size()) < mult)
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Sub-orbit array too small"));
    int label = 1;
    const int nlist = std::min<int>(static_cast<int>(op_list.size()), std::max(g.Multiplicity, 0));
    for (int i = 0; i < mult; ++i) {
        if (sub_orbit[i] != 0) continue;
        for (int h = 0; h < nlist && op_list[h] != 0; ++h) {
            if (op_list[h] < 1 || op_list[h] > n) continue;
            Vec3<float> y = Image(g.SymOp[op_list[h] - 1], orb[i]);
            if (!no_reduction) y = Reduced(y);
            for (int j = 0; j < mult; ++j)
                if (sub_orbit[j] == 0 && Lattice_Trans(Minus(orb[j], y), lat, g.Latt_trans)) {
                    sub_orbit[j] = label;
                    break;
                }
        }
        ++label;
    }
}

void Wyckoff_Orbit(const Space_Group_Type& g, std::string_view position_text, int& n_orbit,
                   std::span<std::string> orbit_texts) {
    for (auto& t : orbit_texts) t.clear();
    n_orbit = 0;
    std::string first(position_text);
    LTCX_Text::Adjust_Left(first);
    first = std::string(LTCX_Text::Trimmed(first));
    if (first.empty()) return;
    if (orbit_texts.empty())
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
    n_orbit = 1;
    orbit_texts[0] = first;
    Mat3<int> w{};
    Vec3<float> wt{};
    Read_Xsym(position_text, 1, w, wt);
    ERR_Symm = false;  // a special position reads as a singular operator; the message is kept
    auto frac = [](float v) { return v + 10.0f - std::floor(v + 10.0f); };
    const int nl = std::max(g.Num_Lattice, 1);
    const int nrep = std::min<int>(g.Multiplicity / nl, static_cast<int>(g.SymOp.size()));
    auto known = [&](const std::string& t) {
        for (int k = 0; k < n_orbit; ++k)
            if (orbit_texts[k] == t) return true;
        return false;
    };
    for (int j = 1; j < nrep; ++j) {
        const auto& op = g.SymOp[j];
        Mat3<float> m{};
        Vec3<float> t{};
        for (int a = 0; a < 3; ++a) {
            t[a] = op.Translation[a];
            for (int b = 0; b < 3; ++b) {
                int v = 0;
                for (int c = 0; c < 3; ++c) v += op.Rotation[a][c] * w[c][b];
                m[a][b] = static_cast<float>(v);
                t[a] += op.Rotation[a][b] * wt[b];
            }
            t[a] = frac(t[a]);
        }
        std::string text(LTCX_Text::Trimmed(Get_SymSymbR(m, t)));
        LTCX_Text::Adjust_Left(text);
        if (known(text)) continue;
        bool dup = false;
        for (int c = 1; c < g.Num_Lattice && !dup; ++c) {
            const auto& v = g.Latt_trans[c];
            Vec3<float> tc{frac(t[0] + v[0]), frac(t[1] + v[1]), frac(t[2] + v[2])};
            std::string tt(LTCX_Text::Trimmed(Get_SymSymbR(m, tc)));
            LTCX_Text::Adjust_Left(tt);
            dup = known(tt);
        }
        if (dup) continue;
        if (n_orbit == static_cast<int>(orbit_texts.size()))
            return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Orbit array too small"));
        orbit_texts[n_orbit++] = text;
    }
}

void Sym_B_Relations_Op(const Mat3<int>& r, std::array<int, 6>& b_codes,
                        std::array<float, 6>& b_multipliers) {
    Init_Err_Symm();
    // Component j <-> index pair (i, k).
    static constexpr int P[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    // Row j of m: (R b R^T)_j - b_j as a combination of b_1..b_6.
    int m[6][6] = {};
    for (int j = 0; j < 6; ++j) {
        const int i = P[j][0], k = P[j][1];
        for (int c = 0; c < 6; ++c) {
            const int a = P[c][0], b = P[c][1];
            m[j][c] = a == b ? r[i][a] * r[k][a] : r[i][a] * r[k][b] + r[i][b] * r[k][a];
        }
        m[j][j] -= 1;
    }
    // The solutions of m b = 0: reduced row echelon form with the columns
    // taken from the last, so that the free components are the first ones
    // (b11 before b22, b12 tied to b11) and every other follows one of them.
    double a[6][6];
    for (int j = 0; j < 6; ++j)
        for (int c = 0; c < 6; ++c) a[j][c] = m[j][5 - c];
    int pivot_col[6];
    int rank = 0;
    for (int c = 0; c < 6 && rank < 6; ++c) {
        int best = -1;
        for (int j = rank; j < 6; ++j)
            if (std::fabs(a[j][c]) > 1e-9 && (best < 0 || std::fabs(a[j][c]) > std::fabs(a[best][c])))
                best = j;
        if (best < 0) continue;
        std::swap(a[best], a[rank]);
        const double p = a[rank][c];
        for (double& v : a[rank]) v /= p;
        for (int j = 0; j < 6; ++j)
            if (j != rank && std::fabs(a[j][c]) > 1e-12) {
                const double f = a[j][c];
                for (int k = 0; k < 6; ++k) a[j][k] -= f * a[rank][k];
            }
        pivot_col[rank++] = c;
    }
    b_codes.fill(-1);
    b_multipliers.fill(0.0f);
    bool is_pivot[6] = {};
    for (int r = 0; r < rank; ++r) is_pivot[5 - pivot_col[r]] = true;
    for (int j = 0; j < 6; ++j)
        if (!is_pivot[j]) b_codes[j] = j + 1, b_multipliers[j] = 1.0f;
    for (int r = 0; r < rank; ++r) {
        const int j = 5 - pivot_col[r];
        // b_j = -sum over free components f of a[r][f] b_f; at most one may occur.
        int nfree = 0;
        for (int c = 0; c < 6; ++c)
            if (c != pivot_col[r] && std::fabs(a[r][c]) > 1e-9) {
                ++nfree;
                b_codes[j] = 5 - c + 1;
                b_multipliers[j] = static_cast<float>(-a[r][c]);
            }
        if (nfree == 0) b_codes[j] = j + 1, b_multipliers[j] = 0.0f;  // the component is zero
        if (nfree > 1) b_codes[j] = -1;
    }
    for (int j = 0; j < 6; ++j)
        if (b_codes[j] == -1)
            return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess,
                                              "Symmetry relations in B Factors are wrong! "));
}

void Sym_B_Relations_St(std::string_view op_text, std::array<int, 6>& b_codes,
                        std::array<float, 6>& b_multipliers) {
    Mat3<int> r{};
    Read_Xsym(op_text, 1, r);
    Sym_B_Relations_Op(r, b_codes, b_multipliers);
}

}  // namespace LTCX_Crystallographic_Symmetry
