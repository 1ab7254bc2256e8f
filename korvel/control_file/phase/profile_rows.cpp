// The Laue-class tables of the shift, strain and size coefficients: the one
// description both the reader and the writer walk, so a column cannot shift
// between them.
#include <cstdlib>

#include "control_file/phase/profile_block.hpp"

namespace Korvel {

namespace {

constexpr Param_Line D(const char* h, int start, int n) { return {h, start, n, n, 12, 5, 12, 2}; }
constexpr Param_Line S(const char* h, int start, int n, int read = 0) { return {h, start, n, read ? read : n, 14, 6, 14, 2}; }
constexpr Param_Line S13(const char* h, int start, int n) { return {h, start, n, n, 13, 6, 13, 2}; }
constexpr Param_Line Z(const char* h, int start, int n, int read) { return {h, start, n, read, 11, 6, 11, 2}; }

constexpr const char* D4_1 = "!   D4_400      D4_040      D4_004      D4_220      D4_202";
constexpr const char* D4_4 = "!   D4_400      D4_004      D4_220      D4_202 ";
constexpr const char* D4_6 = "!   D4_400      D4_004      D4_112      D4_211";
constexpr const char* D4_8 = "!   D4_400      D4_004      D4_112";
constexpr const char* D4_13 = "!   D4_400      D4_220    ";

constexpr Param_Line Shift_101[] = {
    D("!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   (Laue: -1)", 64, 6), D(D4_1, 70, 5),
    D("!   D4_022      D4_211      D4_121      D4_112      D4_310", 75, 5),
    D("!   D4_301      D4_130      D4_103      D4_013      D4_031", 80, 5)};
constexpr Param_Line Shift_102[] = {D("!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 64, 4), D(D4_1, 70, 5),
                                    D("!   D4_022      D4_121      D4_301      D4_103", 75, 4)};
constexpr Param_Line Shift_m102[] = {D("!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 64, 4), D(D4_1, 70, 5),
                                     D("!   D4_022      D4_112      D4_310      D4_130", 75, 4)};
constexpr Param_Line Shift_103[] = {
    D("!   D2_200      D2_020      D2_002    (Laue:mmm)", 64, 3),
    D("!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 70, 6)};
constexpr Param_Line Shift_104[] = {D("!   D2_200      D2_002     (Laue:4/m)", 64, 2), D(D4_4, 70, 4)};
constexpr Param_Line Shift_105[] = {D("!   D2_200      D2_002     (Laue:4/mmm) ", 64, 2), D(D4_4, 70, 4)};
constexpr Param_Line Shift_106[] = {D("!   D2_200      D2_002     (Laue:-3 R)  ", 64, 2), D(D4_6, 70, 4)};
constexpr Param_Line Shift_107[] = {D("!   D2_200      D2_002     (Laue:-3m R)", 64, 2), D(D4_6, 70, 4)};
constexpr Param_Line Shift_108[] = {D("!   D2_200      D2_002     (Laue:-3 H)", 64, 2), D(D4_8, 70, 3)};
constexpr Param_Line Shift_109[] = {D("!   D2_200      D2_002     (Laue:-3m1)", 64, 2), D(D4_8, 70, 3)};
constexpr Param_Line Shift_110[] = {D("!   D2_200      D2_002     (Laue:-31m)", 64, 2), D(D4_8, 70, 3)};
constexpr Param_Line Shift_111[] = {D("!   D2_200      D2_002     (Laue:6/m)", 64, 2), D(D4_8, 70, 3)};
constexpr Param_Line Shift_112[] = {D("!   D2_200      D2_002     (Laue:6/mmm)", 64, 2), D(D4_8, 70, 3)};
constexpr Param_Line Shift_113[] = {D("!   D2_200     (Laue: m3)", 64, 1), D(D4_13, 70, 2)};
constexpr Param_Line Shift_114[] = {D("!   D2_200     (Laue: m3m)", 64, 1), D(D4_13, 70, 2)};

constexpr Param_Line S_1[] = {S("!   S_400         S_040         S_004         S_220         S_202", 18, 5),
                              S("!   S_022         S_211         S_121         S_112         S_310", 23, 5),
                              S("!   S_301         S_130         S_103         S_013         S_031", 28, 5)};
constexpr Param_Line S_2[] = {{"!   S_400         S_040         S_004         S_220         S_202", 18, 5, 5, 14, 6, 14, 6},
                              S("!       S_022         S_121         S_301         S_103", 23, 4)};
constexpr Param_Line S_m2[] = {S("!       S_400         S_040         S_004         S_220         S_202", 18, 5),
                               S("!       S_022         S_112         S_310         S_130", 23, 4)};
constexpr Param_Line S_3[] = {S13("!      S_400        S_040        S_004        S_220        S_202        S_022", 18, 6)};
constexpr Param_Line S_4[] = {S("!       S_400         S_004         S_220         S_202", 18, 4)};
constexpr Param_Line S_6[] = {S("!       S_400         S_004         S_112         S_211", 18, 4)};
constexpr Param_Line S_8[] = {S("!       S_400         S_004         S_112", 18, 3)};
constexpr Param_Line S_13[] = {S("!       S_400         S_220", 18, 2, 5)};

constexpr Param_Line Y_1[] = {S("!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)", 18, 5),
                              S("!     Y22-                                                         (Strain)", 23, 1, 5)};
constexpr Param_Line Y_2[] = {S("!       Y00           Y20           Y22+          Y22-          Y40  (Strain)", 18, 5),
                              S("!       Y42+          Y42-          Y44+          Y44-               (Strain)", 23, 4)};
constexpr Param_Line Y_m2[] = {S("!     Y00           Y20          Y22+          Y22-           Y40  (Strain)", 18, 5),
                               S("!     Y42+          Y42-         Y44+          Y44-                (Strain)", 23, 4)};
constexpr Param_Line Y_3[] = {S13("!      Y00          Y20          Y22+         Y40          Y42+         Y44+  (Strain)", 18, 6)};
constexpr Param_Line Y_4[] = {S("!       Y00           Y20           Y40           Y44+  (Strain)", 18, 4),
                              S("!       Y44-          Y60           Y64+          Y64-  (Strain)", 22, 4)};
constexpr Param_Line Y_5[] = {S("!       Y00           Y20           Y40           Y44+   (Strain)", 18, 4),
                              S("!       Y60           Y64+                               (Strain)", 22, 2, 4)};
constexpr Param_Line Y_6[] = {S("!       Y00           Y20           Y40           Y43+   (Strain)", 18, 4),
                              S("!       Y43-                                             (Strain)", 22, 1, 4)};
constexpr Param_Line Y_7[] = {S("!       Y00           Y20           Y40           Y43-  (Strain)", 18, 4),
                              S("!       Y60           Y63-          Y66+                (Strain)", 22, 3, 4)};
constexpr Param_Line Y_11[] = {S("!       Y00           Y20           Y40           Y60     (Strain)", 18, 4),
                               S("!       Y66+          Y66-                                (Strain)", 22, 2, 4)};
constexpr Param_Line Y_12[] = {S("!       Y00           Y20           Y40           Y60      (Strain)", 18, 4),
                               S("!       Y66+                                               (Strain)", 22, 1, 4)};
constexpr Param_Line Y_13[] = {S("!         K00            K41           K61           K62           K81   (Strain)", 18, 5)};
constexpr Param_Line Y_14[] = {S("!          K00           K41           K61           K81   (Strain)", 18, 4, 5)};

constexpr Param_Line Z_15[] = {Z("!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 51, 6, 6),
                               Z("!   Y42-       Y44+        Y44-", 57, 3, 3)};
constexpr Param_Line Z_16[] = {Z("!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 51, 6, 6),
                               Z("!   Y66+ ", 57, 1, 3)};
constexpr Param_Line Z_17[] = {Z("!   K00        K41         K61        K62         K81 ", 51, 5, 6)};
constexpr Param_Line Z_18[] = {Z("!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 51, 6, 6)};
constexpr Param_Line Z_19[] = {Z("!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 51, 6, 6)};
constexpr Param_Line Z_20[] = {Z("!   Y00        Y20         Y40        Y43+        Y43- ", 51, 5, 6)};
constexpr Param_Line Z_21[] = {Z("!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 51, 6, 6),
                               Z("!   Y64+       Y64-+ ", 57, 2, 3)};
constexpr Param_Line Z_22[] = {Z("!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 51, 6, 6)};
// Models beyond the harmonics: six coefficients, so what is read is also written.
constexpr Param_Line Z_Other[] = {Z("!   Siz_1      Siz_2       Siz_3      Siz_4       Siz_5     Siz_6", 51, 6, 6)};

}  // namespace

std::span<const Param_Line> Shift_Row(int mods) {
    switch (mods) {
        case 101: return Shift_101;
        case 102: return Shift_102;
        case -102: return Shift_m102;
        case 103: return Shift_103;
        case 104: return Shift_104;
        case 105: return Shift_105;
        case 106: return Shift_106;
        case 107: return Shift_107;
        case 108: return Shift_108;
        case 109: return Shift_109;
        case 110: return Shift_110;
        case 111: return Shift_111;
        case 112: return Shift_112;
        case 113: return Shift_113;
        case 114: return Shift_114;
        default: return {};
    }
}

std::span<const Param_Line> Strain_Row(int str, int model) {
    if (str == 1 || str == -1) {
        switch (model) {
            case 1: return S_1;
            case 2: return S_2;
            case -2: return S_m2;
            case 3: return S_3;
            case 4: case 5: return S_4;
            case 6: case 7: return S_6;
            case 8: case 9: case 10: case 11: case 12: return S_8;
            case 13: case 14: return S_13;
            default: return {};
        }
    }
    if (str == 4) {
        switch (model) {
            case 1: return Y_1;
            case 2: return Y_2;
            case -2: return Y_m2;
            case 3: return Y_3;
            case 4: return Y_4;
            case 5: return Y_5;
            case 6: case 8: return Y_6;
            case 7: case 9: case 10: return Y_7;
            case 11: return Y_11;
            case 12: return Y_12;
            case 13: return Y_13;
            case 14: return Y_14;
            default: return {};
        }
    }
    return {};
}

std::span<const Param_Line> Size_Row(int model) {
    switch (std::abs(model)) {
        case 15: return Z_15;
        case 16: return Z_16;
        case 17: return Z_17;
        case 18: return Z_18;
        case 19: return Z_19;
        case 20: return Z_20;
        case 21: return Z_21;
        case 22: return Z_22;
        default: return std::abs(model) >= 23 && model != 30 ? std::span<const Param_Line>(Z_Other) : std::span<const Param_Line>{};
    }
}

}  // namespace Korvel
