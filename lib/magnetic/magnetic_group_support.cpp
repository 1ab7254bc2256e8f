#include "magnetic/magnetic_group_support.hpp"

#include <charconv>
#include <cmath>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "symmetry/tabulated_rotations.hpp"

namespace LTCX_Magnetic_Symmetry::detail {

namespace {

std::string Cut(std::string_view s) {
    return std::string(LTCX_Text::Trimmed(s.substr(0, std::min(s.size(), Op_Text_Width))));
}

// The items of a list-directed record: separated by blanks or one comma.
std::string_view Next_Item(std::string_view& text) {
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

}  // namespace

void Operator_Texts(const Mat3<int>& rot, const Mat3<int>& mom, const Vec3<float>& tr, bool mcif,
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
        symb = Cut(std::string_view(text).substr(1, semi - 1));
        msymb = Cut(std::string_view(text).substr(semi + 1, text.size() - semi - 2));
    }
}

int Time_Reversal(const Mat3<int>& rot, const Mat3<int>& mom) {
    const int d = LTCX_Math_3D::Determ_A_I(rot) > 0 ? 1 : -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (mom[i][j] != d * rot[i][j]) return -1;
    return 1;
}

std::string Xyz_Text(const Mat3<int>& rot, const Vec3<float>& tr) {
    std::string symb, msymb;
    Operator_Texts(rot, rot, tr, false, symb, msymb);
    return symb;
}

void Classify_Centre(Magnetic_Space_Group_Type& g, int count) {
    g.Centred = 1;
    int off_origin = -1;
    for (int k = 0; k < count; ++k) {
        if (!Is_Minus_Identity(g.SymOp[k].Rotation) || !(g.MSymOp[k].Phase > 0.0f)) continue;
        const Vec3<float>& t = g.SymOp[k].Translation;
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
        for (int i = 0; i < 3; ++i) g.Centre_At[i] = 0.5f * g.SymOp[off_origin].Translation[i];
    } else {
        g.Centrosymmetry = "Non-Centrosymmetric";
    }
}

bool Read_Int(std::string_view text, int& value) {
    const std::string_view item = Next_Item(text);
    if (item.empty()) return false;
    const char* begin = item.data() + (item[0] == '+' ? 1 : 0);
    int read = 0;
    const auto [end, ec] = std::from_chars(begin, item.data() + item.size(), read);
    if (ec != std::errc() || end != item.data() + item.size()) return false;
    value = read;
    return true;
}

bool Read_Reals(std::string_view text, float* values, int n) {
    for (int i = 0; i < n; ++i) {
        const std::string_view item = Next_Item(text);
        if (item.empty()) return false;
        const char* begin = item.data() + (item[0] == '+' ? 1 : 0);
        const auto [end, ec] = std::from_chars(begin, item.data() + item.size(), values[i]);
        if (ec != std::errc() || end != item.data() + item.size() || !std::isfinite(values[i])) return false;
    }
    return true;
}

std::string Clean_Field(std::string_view text, std::size_t width) {
    std::string_view s = LTCX_Text::Stripped(text);
    if (s.size() > width) s = LTCX_Text::Trimmed(s.substr(0, width));
    return std::string(s);
}

}  // namespace LTCX_Magnetic_Symmetry::detail
