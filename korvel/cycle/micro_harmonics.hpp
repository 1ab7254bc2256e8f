// The angular functions of the harmonic strain and size models, in the
// normalisation that the refined coefficients have always had (Y00 = 1,
// Y20 = P2(z), the cubic K41 = 1 along the axes): polynomials of the unit
// scattering vector (x, y, z), z the polar axis. Internal to the cycle.
#pragma once

#include <array>
#include <span>

namespace Korvel::Micro_Harmonics {

enum Id : unsigned char {
    Y00,
    Y20,
    Y21p,
    Y21m,
    Y22p,
    Y22m,
    Y40,
    Y42p,
    Y42m,
    Y43p,
    Y43m,
    Y44p,
    Y44m,
    Y60,
    Y63m,
    Y64p,
    Y64m,
    Y66p,
    Y66m,
    K41,
    K61,
    K62,
    K81
};

inline float Eval(Id id, float x, float y, float z) {
    const float x2 = x * x, y2 = y * y, z2 = z * z;
    switch (id) {
        case Y00:
            return 1.0f;
        case Y20:
            return 0.5f * (3.0f * z2 - 1.0f);
        case Y21p:
            return 2.0f * x * z;
        case Y21m:
            return 2.0f * y * z;
        case Y22p:
            return x2 - y2;
        case Y22m:
            return 2.0f * x * y;
        case Y40:
            return (35.0f * z2 * z2 - 30.0f * z2 + 3.0f) / 8.0f;
        case Y42p:
            return 0.77778f * (7.0f * z2 - 1.0f) * (x2 - y2);
        case Y42m:
            return 0.77778f * (7.0f * z2 - 1.0f) * 2.0f * x * y;
        case Y43p:
            return 3.0792f * z * x * (x2 - 3.0f * y2);
        case Y43m:
            return 3.0792f * z * y * (3.0f * x2 - y2);
        case Y44p:
            return x2 * x2 - 6.0f * x2 * y2 + y2 * y2;
        case Y44m:
            return 4.0f * x * y * (x2 - y2);
        case Y60:
            return (((231.0f * z2 - 315.0f) * z2 + 105.0f) * z2 - 5.0f) / 16.0f;
        case Y63m:
            return 1.41685f * z * (11.0f * z2 - 3.0f) * y * (3.0f * x2 - y2);
        case Y64p:
            return 0.81675f * (11.0f * z2 - 1.0f) * (x2 * x2 - 6.0f * x2 * y2 + y2 * y2);
        case Y64m:
            return 0.81675f * (11.0f * z2 - 1.0f) * 4.0f * x * y * (x2 - y2);
        case Y66p:
            return (x2 - y2) * (x2 * x2 - 14.0f * x2 * y2 + y2 * y2);
        case Y66m:
            return 2.0f * x * y * (3.0f * x2 * x2 - 10.0f * x2 * y2 + 3.0f * y2 * y2);
        case K41:
            return 2.5f * (x2 * x2 + y2 * y2 + z2 * z2) - 1.5f;
        case K61: {
            const float s4 = x2 * x2 + y2 * y2 + z2 * z2, s6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
            return 21.65625f * s6 - 29.53125f * s4 + 8.4375f;
        }
        case K62:
            return 10.392304f * (x2 * x2 * (y2 - z2) + y2 * y2 * (z2 - x2) + z2 * z2 * (x2 - y2));
        case K81: {
            const float x4 = x2 * x2, y4 = y2 * y2, z4 = z2 * z2;
            const float s4 = x4 + y4 + z4, s6 = x4 * x2 + y4 * y2 + z4 * z2, s8 = x4 * x4 + y4 * y4 + z4 * z4;
            return (97.5f * s8 - 182.0f * s6 + 105.0f * s4 - 17.5f) / 3.0f;
        }
    }
    return 0.0f;
}

// A set of harmonics in parameter order; b_unique: y is the polar axis.
struct Set {
    std::span<const Id> ids;
    bool b_unique = false;
};

inline constexpr std::array<Id, 6> Triclinic{Y00, Y20, Y21p, Y21m, Y22p, Y22m};
inline constexpr std::array<Id, 9> Monoclinic{Y00, Y20, Y22p, Y22m, Y40, Y42p, Y42m, Y44p, Y44m};
inline constexpr std::array<Id, 6> Orthorhombic{Y00, Y20, Y22p, Y40, Y42p, Y44p};
inline constexpr std::array<Id, 8> Tetragonal_4m{Y00, Y20, Y40, Y44p, Y44m, Y60, Y64p, Y64m};
inline constexpr std::array<Id, 6> Tetragonal_4mmm{Y00, Y20, Y40, Y44p, Y60, Y64p};
inline constexpr std::array<Id, 5> Trigonal_3{Y00, Y20, Y40, Y43p, Y43m};
inline constexpr std::array<Id, 7> Trigonal_3m{Y00, Y20, Y40, Y43m, Y60, Y63m, Y66p};
inline constexpr std::array<Id, 6> Hexagonal_6m{Y00, Y20, Y40, Y60, Y66p, Y66m};
inline constexpr std::array<Id, 5> Hexagonal_6mmm{Y00, Y20, Y40, Y60, Y66p};
inline constexpr std::array<Id, 5> Cubic_m3{Y00, K41, K61, K62, K81};
inline constexpr std::array<Id, 4> Cubic_m3m{Y00, K41, K61, K81};

// The harmonics of a strain Laue code (1..14, -2); empty for any other code.
inline Set Strain_Set(int laue) {
    switch (laue) {
        case 1:
            return {Triclinic};
        case 2:
            return {Monoclinic, true};
        case -2:
            return {Monoclinic};
        case 3:
            return {Orthorhombic};
        case 4:
            return {Tetragonal_4m};
        case 5:
            return {Tetragonal_4mmm};
        case 6:
        case 8:
            return {Trigonal_3};
        case 7:
        case 9:
        case 10:
            return {Trigonal_3m};
        case 11:
            return {Hexagonal_6m};
        case 12:
            return {Hexagonal_6mmm};
        case 13:
            return {Cubic_m3};
        case 14:
            return {Cubic_m3m};
        default:
            return {};
    }
}

// The harmonics of the size-model codes 15..22.
inline Set Size_Set(int code) {
    switch (code) {
        case 15:
            return {Monoclinic, true};
        case 16:
            return {Trigonal_3m};
        case 17:
            return {Cubic_m3};
        case 18:
            return {Orthorhombic};
        case 19:
            return {Hexagonal_6m};
        case 20:
            return {Trigonal_3};
        case 21:
            return {Tetragonal_4m};
        case 22:
            return {Triclinic};
        default:
            return {};
    }
}

// Values of the set at the unit vector (x, y, z) into y_out; their count.
inline int Evaluate(const Set& set, float x, float y, float z, float* y_out) {
    // b unique: the roles z -> y, x -> z, y -> x.
    const float px = set.b_unique ? z : x, py = set.b_unique ? x : y, pz = set.b_unique ? y : z;
    int n = 0;
    for (Id id : set.ids) y_out[n++] = Eval(id, px, py, pz);
    return n;
}

}  // namespace Korvel::Micro_Harmonics
