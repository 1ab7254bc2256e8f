/*
 * Makes and caches operator texts, works out time reversal and the inversion centre, reads
 * free-form fields, and carries operators between settings. Operator_Texts and Xyz_Text look up
 * packed integer keys in per-thread maps and format directly when a key cannot hold the values.
 * Classify_Centre needs the phases already stored in the group, which the database builder gets
 * from Time_Reversal. From_Setting prepares both a matrix and its inverse, which the other
 * transformation methods rely on.
 */
#include "magnetic/magnetic_group_support.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/number_words.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace LTCX_Magnetic_Symmetry::detail {

namespace {

std::string Cut(std::string_view s) {
    return std::string(LTCX_Text::Trimmed(s.substr(0, std::min(s.size(), Op_Text_Width))));
}

// The items of a list-directed record: separated by blanks or one comma.
std::string_view Next_Item(std::string_view& text) {
    // The view is advanced to the separator, which the next call consumes. Two commas in a row
    // therefore yield an empty item: "1,,2" reads as 1, empty, 2.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == ',') {
        ++i;
        while (i < text.size() && text[i] == ' ') ++i;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',') ++j;
    const std::string_view item = text.substr(i, j - i);
    text.remove_prefix(j);
    return item;
}

// The texts of the same rotations and translations come up again and again
// (every group of a family, every centring copy): they are made once per
// thread and kept. Keys hold matrix entries in -3..3 and translations in
// 24ths; anything else is made afresh.
struct Text_Cache {
    std::unordered_map<std::uint64_t, std::string> xyz, moment;
};
thread_local Text_Cache text_cache;
constexpr std::size_t Cache_Limit = 200000;

bool Matrix_Key(const Mat3<int>& m, std::uint64_t& key) {
    key = 0;
    for (const auto& row : m)
        for (int x : row) {
            // Three bits hold 0 to 7, so an entry outside this range could spill into its
            // neighbour's bits and give two matrices one key.
            if (x < -3 || x > 3) return false;
            key = key << 3 | std::uint64_t(x + 3);
        }
    return true;
}

bool Xyz_Key(const Mat3<int>& rot, const Vec3<float>& tr, std::uint64_t& key) {
    if (!Matrix_Key(rot, key)) return false;
    for (float t : tr) {
        const float x = t * 24.0f;
        const float k = std::round(x);
        // A translation of 1/3 becomes 8. Five bits hold 0 to 31, so negative values and those
        // from 32/24 up are left uncached; with the 27 matrix bits the key takes 42 of 64.
        if (std::abs(x - k) > 1.0e-4f || k < 0.0f || k >= 32.0f) return false;
        key = key << 5 | std::uint64_t(k);
    }
    return true;
}

// The two parts of the Shubnikov text of an operator.
void Split_Texts(const Mat3<int>& rot, const Mat3<int>& mom, const Vec3<float>& tr, bool mcif,
                 std::string& symb, std::string& msymb) {
    std::string text;
    LTCX_Crystallographic_Symmetry::Get_Shubnikov_Operator_Symbol(rot, mom, tr, text, mcif);
    if (mcif) {
        const std::size_t b1 = text.find(' ');
        const std::size_t b2 = text.find(' ', b1 + 1);
        symb = Cut(std::string_view(text).substr(0, b1));
        msymb = Cut(std::string_view(text).substr(b1 + 1, b2 - b1 - 1));
    } else {
        const std::size_t semi = text.find(';');
        // In "(x,y,z;u,v,w)" the semicolon is at 6: five characters from 1 give x,y,z, and 13 - 6
        // - 2 = 5 characters after it give u,v,w without the closing bracket.
        symb = Cut(std::string_view(text).substr(1, semi - 1));
        msymb = Cut(std::string_view(text).substr(semi + 1, text.size() - semi - 2));
    }
}

const std::string& Cached(std::unordered_map<std::uint64_t, std::string>& map, std::uint64_t key,
                          bool part_xyz, const Mat3<int>& rot, const Mat3<int>& mom, const Vec3<float>& tr,
                          bool mcif) {
    if (auto it = map.find(key); it != map.end()) return it->second;
    // Clearing invalidates references returned earlier from this map, so callers must copy the
    // string at once.
    if (map.size() >= Cache_Limit) map.clear();
    std::string symb, msymb;
    Split_Texts(rot, mom, tr, mcif, symb, msymb);
    return map.emplace(key, part_xyz ? std::move(symb) : std::move(msymb)).first->second;
}

}  // namespace

void Operator_Texts(const Mat3<int>& rot, const Mat3<int>& mom, const Vec3<float>& tr, bool mcif,
                    std::string& symb, std::string& msymb) {
    std::uint64_t xyz_key = 0, mom_key = 0;
    if (!Xyz_Key(rot, tr, xyz_key) || !Matrix_Key(mom, mom_key))
        return Split_Texts(rot, mom, tr, mcif, symb, msymb);
    // The x,y,z part does not depend on the moment, nor the moment part on
    // the rotation and translation.
    symb = Cached(text_cache.xyz, xyz_key, true, rot, rot, tr, mcif);
    // The lowest bit keeps the u,v,w and mx,my,mz spellings apart; the x,y,z key has no such bit,
    // so both modes share its entry.
    msymb =
        Cached(text_cache.moment, mom_key << 1 | std::uint64_t(mcif), false, mom, mom, Vec3<float>{}, mcif);
}

std::string Xyz_Text(const Mat3<int>& rot, const Vec3<float>& tr) {
    std::uint64_t key = 0;
    if (!Xyz_Key(rot, tr, key)) {
        std::string symb, msymb;
        Split_Texts(rot, rot, tr, false, symb, msymb);
        return symb;
    }
    return Cached(text_cache.xyz, key, true, rot, rot, tr, false);
}

// For an inversion the determinant is -1, so a moment matrix equal to the identity gives 1. Any
// mismatch gives -1, even a zero matrix, so the database builder has to replace the moment
// matrices of grey groups before calling.
int Time_Reversal(const Mat3<int>& rot, const Mat3<int>& mom) {
    const int d = LTCX_Math_3D::Determ_A_I(rot) > 0 ? 1 : -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (mom[i][j] != d * rot[i][j]) return -1;
    return 1;
}

void Classify_Centre(Magnetic_Space_Group_Type& g, int count) {
    g.Centred = 1;
    int off_origin = -1;
    for (int k = 0; k < count; ++k) {
        if (!Is_Minus_Identity(g.SymOp[k].Rotation) || !(g.MSymOp[k].Phase > 0.0f)) continue;
        const Vec3<float>& t = g.SymOp[k].Translation;
        // No lattice reduction is done, so a translation of (1, 0, 0) counts as off the origin.
        if (std::abs(t[0]) + std::abs(t[1]) + std::abs(t[2]) < 0.001f) {
            g.Centred = 2;
            break;
        }
        g.Centred = 0;
        off_origin = k;
    }
    g.Centre_At = {};
    if (g.Centred == 2) {
        g.Centrosymmetry = "Centrosymmetric, -1@the origin";
    } else if (g.Centred == 0) {
        g.Centrosymmetry = "Centrosymmetric, -1 not @the origin";
        // The fixed point of -x + t is t/2: a translation of 0.5 puts the centre at 0.25.
        for (int i = 0; i < 3; ++i) g.Centre_At[i] = 0.5f * g.SymOp[off_origin].Translation[i];
    } else {
        g.Centrosymmetry = "Non-Centrosymmetric";
    }
}

bool Read_Int(std::string_view text, int& value) {
    const std::string_view item = Next_Item(text);
    if (item.empty()) return false;
    return LTCX_Number_Words::Read_Integer(item, value);
}

// On failure the values read before the bad item stay written, so the array may be partly filled.
bool Read_Reals(std::string_view text, float* values, int n) {
    for (int i = 0; i < n; ++i) {
        const std::string_view item = Next_Item(text);
        if (item.empty()) return false;
        if (!LTCX_Number_Words::Read_Real(item, values[i], LTCX_Number_Words::Exponents::E)) return false;
    }
    return true;
}

std::string Clean_Field(std::string_view text, std::size_t width) {
    std::string_view s = LTCX_Text::Stripped(text);
    if (s.size() > width) s = LTCX_Text::Trimmed(s.substr(0, width));
    return std::string(s);
}

namespace {

// Transformation coefficients are simple fractions: snap what the float
// parser left (0.33333334) to the fraction, so products stay exact.
double Snap(double x) {
    const double k = std::round(x * 24.0);
    return std::abs(x * 24.0 - k) < 1.0e-3 ? k / 24.0 : x;
}

}  // namespace

std::optional<Setting_Transformation> Setting_Transformation::From_Setting(const Mat3<float>& rows,
                                                                           const Vec3<float>& origin) {
    Setting_Transformation t;
    for (int i = 0; i < 3; ++i) {
        // The input has one axis per row and P needs them as columns, hence the swapped indices.
        for (int j = 0; j < 3; ++j) t.P[i][j] = Snap(rows[j][i]);
        t.p[i] = Snap(origin[i]);
    }
    t.det = LTCX_Math_3D::Determ_V(t.P[0], t.P[1], t.P[2]);
    // The negated test also refuses a NaN determinant.
    if (!(std::abs(t.det) > 1.0e-12)) return std::nullopt;
    t.Q = LTCX_Math_3D::Invert(t.P);
    return t;
}

Setting_Transformation Setting_Transformation::Inverse() const {
    Setting_Transformation r;
    r.P = Q;
    r.Q = P;
    r.det = 1.0 / det;
    for (int i = 0; i < 3; ++i) {
        double x = 0.0;
        for (int k = 0; k < 3; ++k) x -= Q[i][k] * p[k];
        r.p[i] = x == 0.0 ? 0.0 : x;  // no negative zero in the texts
    }
    return r;
}

Mat3<double> Setting_Transformation::Rotation(const Mat3<int>& W) const {
    Mat3<double> w{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) w[i][j] = W[i][j];
    // The product is returned unrounded, so a setting that does not suit the operator shows up as
    // non-integer entries.
    return Mat_Product(Mat_Product(Q, w), P);
}

Vec3<double> Setting_Transformation::Translation(const Mat3<int>& W, const Vec3<double>& t) const {
    Vec3<double> shift{};
    for (int i = 0; i < 3; ++i) {
        shift[i] = t[i];
        // With W = -I, t = 0 and p = (0.25, 0, 0) the shift is -0.5 along the first axis, before Q
        // puts it in the new basis. The result is not reduced to the cell.
        for (int k = 0; k < 3; ++k) shift[i] += (W[i][k] - (i == k ? 1.0 : 0.0)) * p[k];
    }
    return Vector(shift);
}

// The origin p plays no part, because a lattice vector is a difference of two points.
Vec3<double> Setting_Transformation::Vector(const Vec3<double>& v) const {
    Vec3<double> r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) r[i] += Q[i][k] * v[k];
    return r;
}

}  // namespace LTCX_Magnetic_Symmetry::detail
