/*
 * Finds the crystal system of a group by sorting its rotations into axis orders and comparing how
 * many of each there are. The public entry points differ in where the rotations come from:
 * matrices, operators, texts or ids into a table of known rotations. All but the id version pass
 * through one classifier, which can skip repeats and negatives before counting. Both routes end in
 * the same decision on the four counts.
 */
#include "symmetry/crystal_system.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "math/math_3d.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/seitz_table.hpp"

namespace LTCX_Crystallographic_Symmetry {

// Determinant and trace do not depend on the choice of axes, so hexagonal matrices need no special
// case. A proper rotation by angle a has trace 1 + 2 cos a: a quarter turn gives 1 and so order 4,
// a third of a turn gives 0 and so order 3.
int Axes_Rotation(const Mat3<int>& r) {
    const int d = LTCX_Math_3D::Determ_A_I(r);
    const int t = r[0][0] + r[1][1] + r[2][2];
    if (d == 1) {
        switch (t) {
            case 3:
                return 1;
            case 2:
                return 6;
            case 1:
                return 4;
            case 0:
                return 3;
            case -1:
                return 2;
            default:
                return 0;
        }
    }
    if (d == -1) {
        // An improper matrix is the negative of a proper one, so its trace is negated too: a
        // mirror has trace 1, its negative has -1, a twofold axis, hence -2.
        switch (t) {
            case 1:
                return -2;
            case 0:
                return -3;
            case -1:
                return -4;
            case -2:
                return -6;
            case -3:
                return -1;
            default:
                return 0;
        }
    }
    return 0;
}

namespace {

// The sign is dropped, since R and -R count as the same axis. Codes 1 and -1 add to no counter.
void Count_Axis(int code, int& n2, int& n3, int& n4, int& n6) {
    switch (code < 0 ? -code : code) {
        case 2:
            ++n2;
            break;
        case 3:
            ++n3;
            break;
        case 4:
            ++n4;
            break;
        case 6:
            ++n6;
            break;
        default:
            break;
    }
}

// The order of the tests matters. A cubic group has four threefold axes with two rotations each,
// hence 8. A sixfold axis also brings two threefold rotations, so n6 is tested before n3 == 2.
// Class 32 has three twofold axes and class 4 has one, so n2 must come last or they would pass as
// orthorhombic and monoclinic.
void System_Of_Counts(int n2, int n3, int n4, int n6, int& isystm, char& letter) {
    if (n3 == 8)
        isystm = 7, letter = 'c';
    else if (n6 == 2)
        isystm = 6, letter = 'h';
    else if (n3 == 2)
        isystm = 5, letter = 'h';
    else if (n4 == 2)
        isystm = 4, letter = 't';
    else if (n2 == 3)
        isystm = 3, letter = 'o';
    else if (n2 == 1)
        isystm = 2, letter = 'm';
    else
        isystm = 1, letter = 'a';
}

template <class Get>
void Classify(int ng, Get rotation, int& isystm, char& letter, bool distinct = false) {
    int n2 = 0, n3 = 0, n4 = 0, n6 = 0;
    // Rotations already counted; a group has at most 48 distinct ones (a
    // list with more is no group, and its extra rotations are all counted).
    // Compared by their keys (a rotation of a code has small entries, so it
    // has one), entry by entry for one without.
    std::array<Mat3<int>, 48> seen;
    std::array<std::uint64_t, 96> seen_keys;  // of seen and of their negatives
    std::size_t num_seen = 0;
    // Once a rotation has no key this stays false for the rest of the list. Later ones are then
    // compared with the matrices in seen, which is filled in both modes.
    bool keyed = true;
    for (int k = 0; k < ng; ++k) {
        const Mat3<int>& r = rotation(k);
        const int code = Axes_Rotation(r);
        if (code == 0) {
            LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Axes rotation wrong");
            return;
        }
        if (!distinct) {
            const Mat3<int> minus = Seitz::Negated(r);
            std::uint64_t key = 0, minus_key = 0;
            keyed = keyed && Seitz::Rotation_Key(r, key) && Seitz::Rotation_Key(minus, minus_key);
            bool counted = false;
            if (keyed) {
                for (std::size_t s = 0; s < 2 * num_seen; ++s) counted = counted || seen_keys[s] == key;
            } else {
                for (std::size_t s = 0; s < num_seen && !counted; ++s)
                    counted = Seitz::Same(seen[s], r) || Seitz::Same(seen[s], minus);
            }
            // For the list 1, 2, -1, m the last two are negatives of the first two and are
            // skipped, which leaves n2 = 1: monoclinic.
            if (counted) continue;
            if (num_seen < seen.size()) {
                seen_keys[2 * num_seen] = key;
                seen_keys[2 * num_seen + 1] = minus_key;
                seen[num_seen++] = r;
            }
        }
        Count_Axis(code, n2, n3, n4, n6);
    }
    System_Of_Counts(n2, n3, n4, n6, isystm, letter);
}

}  // namespace

// Does no search for repeats, so the ids must name distinct rotations with no R, -R pair among
// them. Each id indexes the table directly.
void Seitz::Get_Crystal_System_Known(std::span<const std::uint8_t> ids, int& isystm, char& letter) {
    const Seitz::Known_Rotations& known = Seitz::Known_Rotation_Table();
    int n2 = 0, n3 = 0, n4 = 0, n6 = 0;
    for (const std::uint8_t id : ids) Count_Axis(known.axes[id], n2, n3, n4, n6);
    System_Of_Counts(n2, n3, n4, n6, isystm, letter);
}

// The size test comes first because indexing a span is unchecked. With ng of zero or less nothing
// is counted and the result is triclinic.
void Get_Crystal_System_R_OP(int ng, std::span<const Mat3<int>> ss, int& isystm, char& letter) {
    if (ng > static_cast<int>(ss.size()))
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Fewer rotations given than asked for"));
    Classify(
        ng, [&](int k) -> const Mat3<int>& { return ss[k]; }, isystm, letter);
}

void Get_Crystal_System_Reduced(int ng, std::span<const Mat3<int>> ss, int& isystm, char& letter) {
    if (ng > static_cast<int>(ss.size()))
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Fewer rotations given than asked for"));
    Classify(
        ng, [&](int k) -> const Mat3<int>& { return ss[k]; }, isystm, letter, true);
}

void Get_Crystal_System_R_OP(int ng, std::span<const Symmetry_Operator_Type> ops, int& isystm, char& letter) {
    if (ng > static_cast<int>(ops.size()))
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Fewer rotations given than asked for"));
    Classify(
        ng, [&](int k) -> const Mat3<int>& { return ops[k].Rotation; }, isystm, letter);
}

void Get_Crystal_System_R_ST(int ng, std::span<const std::string> texts, int& isystm, char& letter) {
    if (ng > static_cast<int>(texts.size()))
        return void(
            LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Fewer operator texts given than asked for"));
    // A negative ng would turn into a huge size in the cast, so it is raised to zero first.
    std::vector<Mat3<int>> rot(static_cast<std::size_t>(std::max(ng, 0)));
    for (int k = 0; k < ng; ++k) {
        Read_Xsym(texts[k], 1, rot[k]);
        if (ERR_Symm) return;
    }
    Get_Crystal_System_R_OP(ng, rot, isystm, letter);
}

}  // namespace LTCX_Crystallographic_Symmetry
