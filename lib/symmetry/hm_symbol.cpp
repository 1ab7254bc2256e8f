/*
 * Turns a Hermann-Mauguin symbol into the reduced operators of its group. The text is split into a
 * lattice letter and up to three directions of four characters, from which the crystal system is
 * chosen. After the character check and the lattice setup, the rule of that system fills the first
 * operators in the caller's arrays through a shared work state. A product with one further
 * operator doubles the set where the rule asks for it, and the translations are reduced last.
 * Failures are reported through ERR_Symm, and each stage runs only if the one before it succeeded.
 */
#include "symmetry/hm_symbol.hpp"

#include <cctype>

#include "math/fixed_text.hpp"
#include "math/norms.hpp"
#include "symmetry/hm_rules.hpp"
#include "symmetry/lattice.hpp"
#include "math/ascii.hpp"

namespace LTCX_Crystallographic_Symmetry {

using LTCX_Error::Set_Error;

bool Is_Axis(char c) { return c >= '1' && c <= '6'; }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
// Upper case only, so the symbol must be converted before it is tested.
bool Is_Plane(char c) { return std::string_view("ABCDMN").find(c) != std::string_view::npos && c != '\0'; }
bool Is_Xyz(char c) { return std::string_view("xXyYzZ").find(c) != std::string_view::npos && c != '\0'; }

// Clears the error state, then stops at the first broken rule, so the caller only has to test
// ERR_Symm.
void Check_Symbol_HM(const HM_Directions& d) {
    Init_Err_Symm();
    constexpr std::string_view allowed = "123456ABCDMNP/- ";
    for (const auto& dir : d)
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = dir[j];
            if (allowed.find(c) == std::string_view::npos || c == '\0')
                return void(
                    Set_Error(ERR_Symm, ERR_Symm_Mess, std::string(" The symbol: ") + c + " is not allowed"));
            // A 5 is refused only in first place, because "65" is a valid screw axis.
            if (c == '5' && j == 0)
                return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " The fivefold axis is not allowed"));
        }
    for (const auto& dir : d)
        for (std::size_t j = 0; j < 3; ++j) {
            const char c = dir[j];
            // Unused positions are blank and would otherwise count as repeats.
            if (c == ' ') continue;
            for (std::size_t k = j + 1; k < 4; ++k)
                if (dir[k] == c)
                    return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                                          std::string(" The symbol: ") + c +
                                              " has been repeated within the same symmetry direction"));
            const char n = dir[j + 1];
            // Only direct neighbours are refused: "4M" fails, while "4/M" passes because the slash
            // stands between.
            if (Is_Axis(c) && Is_Plane(n))
                return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                                      " A rotation axis cannot be immediately followed by a plane\r"
                                      " within the same symmetry direction"));
            if (Is_Plane(c) && Is_Axis(n))
                return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                                      " A mirror plane cannot be immediately followed by a rotation axis\r"
                                      " within the same symmetry direction"));
        }
    for (const auto& dir : d) {
        int planes = 0;
        for (char c : dir) planes += Is_Plane(c);
        if (planes > 1)
            return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                                  " There is more than one plane within the same symmetry direction"));
    }
    for (const auto& dir : d) {
        int axes = 0;
        for (char c : dir) axes += Is_Axis(c);
        // The screw digit must be smaller than the order of the axis: "63" passes, "23" is
        // refused.
        if (axes > 1 && static_cast<unsigned char>(dir[0]) < static_cast<unsigned char>(dir[1]))
            return void(Set_Error(ERR_Symm, ERR_Symm_Mess,
                                  std::string(" Screw axis: ") + dir[0] + " " + dir[1] + " not allowed"));
    }
}

// Final reduction of the first n translations, limited to the room in tr. A component that still
// reads 1 or more is set to 0, so that equal translations have one form. The centre code becomes 1
// for acentric = 1 and 2 for acentric = 0; a null pointer skips it.
void Mod_Trans(int n, int acentric, std::span<Vec3<float>> tr, int* centre_code) {
    const int m = std::min<int>(n, static_cast<int>(tr.size()));
    for (int k = 0; k < m; ++k) {
        tr[k] = LTCX_Math_General::Modulo_Lat(tr[k]);
        for (float& x : tr[k])
            if (x >= 1.0f) x = 0.0f;
    }
    if (centre_code) *centre_code = 2 - acentric;
}

// centre_code is written only on success, and crystal_code and bravais keep the caller's values
// when the text cannot be split, so test ERR_Symm before using the results.
void Get_SO_from_HMS(int& crystal_code, int& centre_code, int& ibravl, int& num_ops, std::span<Mat3<int>> rot,
                     std::span<Vec3<float>> tr, std::string& bravais, std::string_view symbol) {
    Init_Err_Symm();
    num_ops = 1;
    ibravl = 0;
    if (rot.size() < 24 || tr.size() < 24)
        return void(Set_Error(ERR_Symm, ERR_Symm_Mess, " No room for the operators of the group"));
    // The rules set only the components that differ from zero, so old contents of the arrays would
    // show up in the operators.
    for (std::size_t k = 0; k < 24; ++k) rot[k] = Mat3<int>{}, tr[k] = Vec3<float>{};
    rot[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

    HM_Rules::Work w;
    w.R = rot.first(24);
    w.t = tr.first(24);
    // Blank marks an absent character; the rules test for it.
    for (auto& dir : w.d) dir.fill(' ');
    auto wrong = [&] {
        Set_Error(ERR_Symm, ERR_Symm_Mess, " Wrong space-group symbol: " + std::string(LTCX_Text::Trimmed(symbol)));
    };
    // What the reader cannot hold is refused rather than dropped: a fourth
    // direction ("P 21/c 2 2 2") or a direction of more than four
    // characters.
    std::string copy = LTCX_Text::Fixed_Text(symbol, 20);
    LTCX_Ascii::To_Upper(copy);
    const std::size_t len = LTCX_Text::Len_Trim(copy);

    // dir is -1 until the lattice letter is read, then 0, then the current direction from 1. No
    // blank is needed after the letter: "P21/C" and "P 21/C" split alike.
    int dir = -1, pos = 0;
    bool in_part = false;
    for (std::size_t k = 0; k < len; ++k) {
        const char c = copy[k];
        if (c == ' ') {
            in_part = false;
            pos = 0;
            continue;
        }
        if (dir < 0) {
            constexpr std::string_view letters = "PABCFIR";
            constexpr int index[] = {1, 2, 3, 4, 7, 5, 6};
            const auto li = letters.find(c);
            if (li == std::string_view::npos) return wrong();
            ibravl = index[li];
            w.lattice = c;
            dir = 0;
            continue;
        }
        if (!in_part) ++dir;
        ++pos;
        if (dir > 3 || pos > 4) return wrong();
        w.d[static_cast<std::size_t>(dir - 1)][static_cast<std::size_t>(pos - 1)] = c;
        in_part = true;
        if (c == '/') w.acentric = 0;
    }
    if (dir < 0) return wrong();
    w.ndir = dir;

    enum class System { Triclinic, Monoclinic, Orthorhombic, Tetragonal, Trig_Hex, Cubic } system{};
    bool hit = false;
    // Position is the outer loop, so a main axis is found before a screw digit: "P 63/M M C" hits
    // the 6 at p = 1, not the 3 at p = 2. Direction 2 is tested first, which makes "P 43 3 2"
    // cubic rather than tetragonal.
    for (int p = 1; p <= 4 && !hit; ++p) {
        hit = true;
        if (w.c(2, p) == '3')
            crystal_code = 7, bravais = std::string("c") + w.lattice, system = System::Cubic;
        else if (w.c(1, p) == '3')
            crystal_code = 5, bravais = std::string("h") + w.lattice, system = System::Trig_Hex;
        else if (w.c(1, p) == '6')
            crystal_code = 6, bravais = "hP", system = System::Trig_Hex;
        else if (w.c(1, p) == '4')
            crystal_code = 4, bravais = std::string("t") + w.lattice, system = System::Tetragonal;
        else
            hit = false;
    }
    if (!hit) {
        if (w.ndir < 2) {
            if (w.c(1, 1) == '1' || w.c(1, 1) == '-') {
                crystal_code = 1, bravais = std::string("a") + w.lattice, system = System::Triclinic;
            } else {
                crystal_code = 2, bravais = std::string("m") + w.lattice, system = System::Monoclinic;
                // "P 21/C" is read as "P 1 21/C 1".
                w.d[1] = w.d[0];
                w.d[0].fill(' ');
                w.d[0][0] = '1';
                w.d[2].fill(' ');
                w.d[2][0] = '1';
            }
        } else if (w.c(1, 1) == '1' || w.c(2, 1) == '1') {
            crystal_code = 2, bravais = std::string("m") + w.lattice, system = System::Monoclinic;
        } else {
            crystal_code = 3, bravais = std::string("o") + w.lattice, system = System::Orthorhombic;
        }
    }

    // Must follow the split, as it reads the directions, and precede the rules, which do not check
    // for disallowed characters.
    Check_Symbol_HM(w.d);
    if (ERR_Symm) return;
    Latsym(std::string(1, w.lattice));
    if (ERR_Symm) return;

    bool ok = false;
    switch (system) {
        case System::Triclinic:
            ok = HM_Rules::Triclinic(w);
            break;
        case System::Monoclinic:
            ok = HM_Rules::Monoclinic(w);
            break;
        case System::Orthorhombic:
            ok = HM_Rules::Orthorhombic(w);
            break;
        case System::Tetragonal:
            ok = HM_Rules::Tetragonal(w);
            break;
        case System::Trig_Hex:
            ok = HM_Rules::Trigonal_Hexagonal(w);
            break;
        case System::Cubic:
            ok = HM_Rules::Cubic(w);
            break;
    }
    if (!ok) return;

    // The operators built so far, each followed by the doubling operator.
    // At most twelve products: not worth a parallel region.
    if (w.h > 0) {
        // Operator h + i is G times operator i, with translation G t + g. Reads stay in 1 to h and
        // writes in h + 1 to 2h, so no source is overwritten. Operator 1 is the identity, so
        // operator h + 1 is G with g itself.
        for (int i = 1; i <= w.h; ++i) {
            Mat3<int>& r = w.Rk(w.h + i);
            Vec3<float>& t = w.tk(w.h + i);
            const Mat3<int>& ri = w.Rk(i);
            const Vec3<float>& ti = w.tk(i);
            for (int a = 0; a < 3; ++a) {
                float s = w.g[a];
                for (int b = 0; b < 3; ++b) {
                    r[a][b] = w.G[a][0] * ri[0][b] + w.G[a][1] * ri[1][b] + w.G[a][2] * ri[2][b];
                    s += static_cast<float>(w.G[a][b]) * ti[b];
                }
                t[a] = s;
            }
        }
    }
    num_ops = w.n;
    // Needed for every system, since the rules leave values such as 5/3 or exactly 1.
    Mod_Trans(w.n, w.acentric, tr, &centre_code);
}

}  // namespace LTCX_Crystallographic_Symmetry
