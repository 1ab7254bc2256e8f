// Operator rules of the H-M reader, one per crystal system. Each fills
// operators 2 to n from the direction table with the screw and glide
// translations of the standard settings (the inversion, where there is one,
// at the origin) and, for the higher systems, the doubling operator that the
// product step applies.
#include <cmath>

#include "symmetry/hm_rules.hpp"

namespace LTCX_Crystallographic_Symmetry::HM_Rules {

using LTCX_Error::Set_Error;

namespace {

// Tolerance for comparing sums of halves with 0 or 1.
constexpr float Eps = 2.0e-4f;

Mat3<int> Diag(int a, int b, int c) { return {{{a, 0, 0}, {0, b, 0}, {0, 0, c}}}; }

Mat3<int> Mul(const Mat3<int>& a, const Mat3<int>& b) {
    Mat3<int> c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

// Turns v by r only. Neither this nor Add folds the result back into the cell, so a 43 axis
// reaches z = 9/4 in Tetragonal; Mod_Trans folds it at the end.
Vec3<float> Apply(const Mat3<int>& r, const Vec3<float>& v) {
    Vec3<float> w{};
    for (int i = 0; i < 3; ++i) w[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2];
    return w;
}

Vec3<float> Add(const Vec3<float>& a, const Vec3<float>& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// The screw rule and the glide letters of direction i (from 1) on t.
void Direction_Translation(const Work& w, int i, Vec3<float>& t, bool with_d, bool& d_glide) {
    // Components are assigned, not added, so two letters asking for the same half still give 1/2.
    // Monoclinic depends on this, as its three directions write to one vector.
    if (w.c(i, 1) == '2' && w.c(i, 2) == '1') t[i - 1] = 0.5f;
    for (int j = 1; j <= 4; ++j) {
        switch (w.c(i, j)) {
            case 'A':
                t[0] = 0.5f;
                break;
            case 'B':
                t[1] = 0.5f;
                break;
            case 'C':
                t[2] = 0.5f;
                break;
            case 'N':
                // The halves go on both axes other than i: i = 2 gives (1/2, 0, 1/2).
                for (int k = 1; k <= 3; ++k)
                    if (k != i) t[k - 1] = 0.5f;
                break;
            case 'D':
                if (!with_d) break;
                d_glide = true;
                // An acentric group takes the quarter on all three axes, a centrosymmetric one
                // only on the two in the plane: i = 1 gives (0, 1/4, 1/4).
                for (int k = 1; k <= 3; ++k)
                    if (w.acentric == 1 || k != i) t[k - 1] = 0.25f;
                break;
            default:
                break;
        }
    }
}

}  // namespace

// Only the identity is stored. A leading '-' is passed on through acentric, which Mod_Trans turns
// into centre code 2.
bool Triclinic(Work& w) {
    w.n = 1;
    if (w.c(1, 1) == '-') w.acentric = 0;
    return true;
}

bool Monoclinic(Work& w) {
    w.n = 2;
    int u = 0;
    // The last direction that does not start with '1' wins: "1 21/C 1" gives u = 2.
    if (w.c(1, 1) != '1') u = 1;
    if (w.c(2, 1) != '1') u = 2;
    if (w.c(3, 1) != '1') u = 3;
    if (u == 0) return Set_Error(ERR_Symm, ERR_Symm_Mess, " Monoclinic symbol without a unique direction");
    // For u = 2 an axis gives diag(-1, 1, -1) and a plane diag(1, -1, 1). For "2/M" only the axis
    // is stored, since the plane is its product with the inversion.
    const int s = w.c(u, 1) == '2' ? -1 : 1;
    Mat3<int> r = Diag(s, s, s);
    r[u - 1][u - 1] = -r[u - 1][u - 1];
    w.Rk(2) = r;
    bool d_glide = false;
    // "21/C" in direction 2 gives a screw half on y and a glide half on z: (0, 1/2, 1/2).
    for (int i = 1; i <= 3; ++i) Direction_Translation(w, i, w.tk(2), false, d_glide);
    return true;
}

bool Orthorhombic(Work& w) {
    w.n = 4;
    // Without a written axis, e = -1 marks the group centrosymmetric and turns each plane into the
    // twofold axis normal to it: direction 1 gives diag(1, -1, -1). In "M M 2" e = 1 and direction
    // 1 stays the mirror diag(-1, 1, 1).
    int e = -1;
    if (w.c(1, 1) == '2' || w.c(2, 1) == '2' || w.c(3, 1) == '2') e = 1;
    if (e == -1) w.acentric = 0;
    for (int i = 1; i <= 3; ++i) {
        const int s = (w.c(i, 1) == '2' ? -1 : 1) * e;
        Mat3<int> r = Diag(s, s, s);
        r[i - 1][i - 1] = -r[i - 1][i - 1];
        w.Rk(i + 1) = r;
    }
    bool d_glide = false;
    for (int i = 1; i <= 3; ++i) Direction_Translation(w, i, w.tk(i + 1), true, d_glide);
    // The completion below reasons in halves, so quarter translations must leave before it.
    if (d_glide) return true;
    Vec3<float>&t2 = w.tk(2), &t3 = w.tk(3), &t4 = w.tk(4);
    auto sum = [](float a, float b) {
        const float s = a + b;
        return std::abs(s - 1.0f) < Eps ? 0.0f : s;
    };
    if (w.acentric == 0) {
        // The glide letters leave the component along each stored axis open; it follows from the
        // product of the other two operators. "P N M A" starts with (0, 1/2, 1/2), (0, 0, 0),
        // (1/2, 0, 0) and ends with (1/2, 1/2, 1/2), (0, 1/2, 0), (1/2, 0, 1/2).
        t2[0] = sum(t3[0], t4[0]);
        t3[1] = sum(t4[1], t2[1]);
        t4[2] = sum(t2[2], t3[2]);
        if (w.lattice == 'P' || w.lattice == 'F') return true;
        int flag[3] = {0, 0, 0};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 4; ++j)
                if (w.c(i, j) == 'M') flag[i - 1] = 1;
        const int m = flag[0] + flag[1] + flag[2];
        Vec3<float> shift{0.25f, 0.25f, 0.25f};
        bool apply = false;
        if (w.lattice == 'I' && m == 2) {
            apply = true;
        } else if ((m == 1 || m == 2) && (w.lattice == 'A' || w.lattice == 'B' || w.lattice == 'C')) {
            // The axis of the lattice letter, 1 for A to 3 for C. A mirror normal to it needs no
            // shift; otherwise the shift has no part along it, so "C M C A" takes (1/4, 1/4, 0).
            const int f = w.lattice - 'A' + 1;
            if (flag[f - 1] == 1) return true;
            shift[f - 1] = 0.0f;
            apply = true;
        }
        if (apply)
            for (int k = 2; k <= 4; ++k) {
                const Mat3<int>& r = w.Rk(k);
                Vec3<float>& t = w.tk(k);
                // A move of the origin by shift adds (1 - r) shift to t: a quarter on an axis that
                // r reverses adds 1/2, and one on an axis it keeps adds nothing. A component of
                // exactly 1 passes both tests and is left to Mod_Trans.
                for (int j = 0; j < 3; ++j) {
                    float v = t[j];
                    for (int l = 0; l < 3; ++l)
                        v += static_cast<float>((j == l ? 1 : 0) - r[j][l]) * shift[l];
                    if (v > 1.0f) v -= 1.0f;
                    if (v < 0.0f) v += 1.0f;
                    t[j] = v;
                }
            }
        return true;
    }
    int d[5] = {};
    // The matrices are diagonal, so this product is the determinant: 1 for an axis, -1 for a
    // plane.
    for (int k = 2; k <= 4; ++k) d[k] = w.Rk(k)[0][0] * w.Rk(k)[1][1] * w.Rk(k)[2][2];
    if (d[2] != -1 && d[3] != -1 && d[4] != -1) {
        // Each screw axis adds 1/2, so sigma counts them: 0, 1/2, 1 or 3/2. The halves set below
        // place the axes so that the three operators close into a group.
        const float sigma = t2[0] + t3[1] + t4[2];
        if (std::abs(sigma) < Eps) {
        } else if (sigma <= 0.5f) {
            // One screw axis: "P 2 2 21" has only t4[2] = 1/2, and t3 becomes (0, 0, 1/2).
            if (std::abs(t2[0]) >= Eps) t4[0] = 0.5f;
            if (std::abs(t3[1]) >= Eps) t2[1] = 0.5f;
            if (std::abs(t4[2]) >= Eps) t3[2] = 0.5f;
        } else if (sigma <= 1.0f) {
            // Two screw axes, found by the one that has none: "P 21 21 2" gives t2 = t3 = (1/2,
            // 1/2, 0).
            if (std::abs(t2[0]) < 1e-6f) t3[2] = 0.5f, t4[1] = 0.5f;
            if (std::abs(t3[1]) < 1e-6f) t4[0] = 0.5f, t2[2] = 0.5f;
            if (std::abs(t4[2]) < 1e-6f) t2[1] = 0.5f, t3[0] = 0.5f;
        } else {
            // Three screw axes: t2 = (1/2, 1/2, 0), t3 = (0, 1/2, 1/2), t4 = (1/2, 0, 1/2).
            t2[1] = 0.5f, t3[2] = 0.5f, t4[0] = 0.5f;
        }
        return true;
    }
    int twofold = 0;
    for (int k = 2; k <= 4; ++k)
        if (d[k] == 1) twofold = k;
    const bool mn = (w.c(1, 1) == 'M' && w.c(2, 1) == 'N') || (w.c(2, 1) == 'M' && w.c(3, 1) == 'N') ||
                    (w.c(3, 1) == 'M' && w.c(1, 1) == 'N');
    // The product of the three operators must be the identity, so on each axis their halves must
    // add up to a whole number. Where they do not, a half is added.
    for (int j = 0; j < 3; ++j) {
        const float s = t2[j] + t3[j] + t4[j];
        if (std::abs(s) < Eps || std::abs(s - 1.0f) < Eps) continue;
        // "P M N 21" has only the half of N on x, and the half goes to the twofold axis: t4 =
        // (1/2, 0, 1/2).
        if (mn) {
            if (j == 0) t4[0] = 0.5f;
            if (j == 1) t2[1] = 0.5f;
            if (j == 2) t3[2] = 0.5f;
        } else {
            for (int k = 2; k <= 4; ++k) {
                // Otherwise the planes receive it and the axis stays put: "P N A 21" gives t2 =
                // (1/2, 1/2, 1/2), t3 = (1/2, 1/2, 0) and keeps t4 = (0, 0, 1/2).
                if (k == twofold) continue;
                if (std::abs(w.tk(k)[j] - 0.5f) >= Eps) w.tk(k)[j] = 0.5f;
            }
        }
    }
    return true;
}

bool Tetragonal(Work& w) {
    w.n = w.ndir == 3 ? 8 : 4;
    const bool centric = w.acentric == 0;
    Mat3<int> r2{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    Vec3<float>& t2 = w.tk(2);
    if (w.c(1, 1) == '-') {
        r2 = Mat3<int>{{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}};
    } else {
        // The plane letter sits at position 3 in "4/N" but at 4 in "42/N", where the screw digit
        // takes position 2.
        const char p2 = w.c(1, 2), p3 = w.c(1, 3), p4 = w.c(1, 4);
        if (p2 == '1') t2[2] = 0.25f;
        if (p2 == '2') t2[2] = 0.5f;
        if (p2 == '3') t2[2] = 0.75f;
        enum class Step { N1, N2, N3, S, C, B, End } step;
        if (p3 == 'N')
            step = Step::N1;
        else if (p4 == 'N')
            step = w.ndir == 3 ? Step::N1 : Step::N2;
        else
            step = Step::S;
        // Each step leads only to later ones, so the walk ends. "P 4/N" runs N1, S, B and gives
        // (1/2, 0, 0); "P 42/N" runs N2, N3, B and gives (0, 1/2, 1/2).
        while (step != Step::End) {
            switch (step) {
                case Step::N1:
                    t2[0] = 0.5f;
                    step = p4 == 'N' ? Step::N2 : Step::S;
                    break;
                case Step::N2:
                    step = w.ndir == 1 ? Step::N3 : Step::S;
                    break;
                case Step::N3:
                    t2[1] = 0.5f;
                    step = p2 == '1' ? Step::C : Step::B;
                    break;
                case Step::S:
                    if (p2 == '1')
                        step = centric ? Step::C : w.lattice == 'I' ? Step::N3 : Step::B;
                    else
                        step = Step::B;
                    break;
                case Step::C:
                    // The inversion stays at the origin, which needs quarters in x and y: "I 41/A"
                    // gives (3/4, 1/4, 1/4), "I 41/A M D" gives (1/4, 3/4, 1/4).
                    if (centric && w.lattice == 'I') {
                        t2[0] = 0.25f;
                        if (w.ndir == 1)
                            t2[0] = 0.75f, t2[1] = 0.25f;
                        else
                            t2[1] = 0.75f;
                        step = Step::End;
                    } else {
                        step = Step::B;
                    }
                    break;
                case Step::B:
                    if (w.c(2, 2) == '1' || (p4 != 'N' && w.c(2, 1) == 'N' && w.c(3, 1) == 'M'))
                        t2[0] = 0.5f, t2[1] = 0.5f;
                    step = Step::End;
                    break;
                case Step::End:
                    break;
            }
        }
    }
    w.Rk(2) = r2;
    w.Rk(3) = Diag(-1, -1, 1);
    // Operators 3 and 4 are the square and cube of operator 2, so their translations follow from
    // t2 and must be built in this order.
    w.tk(3) = Add(Apply(r2, t2), t2);
    w.Rk(4) = Mul(r2, w.Rk(3));
    w.tk(4) = Add(Apply(r2, w.tk(3)), t2);
    // h stays 0, so the four powers are the whole set.
    if (w.ndir == 1) return true;
    w.g = {0, 0, 0};
    const char d21 = w.c(2, 1), d31 = w.c(3, 1);
    if (centric) {
        w.G = Diag(-1, 1, 1);
        if (d21 == 'C') w.g = {0, 0, 0.5f};
        if (d21 == 'N') w.g = {0.5f, 0.5f, 0.5f};
        if (d21 == 'B') w.g = {0.5f, 0.5f, 0};
        // With an N plane across the axis the x part moves by 1/2. For B and N this makes 1, which
        // Mod_Trans folds to 0.
        if (w.c(1, 3) == 'N' || w.c(1, 4) == 'N') w.g[0] = 0.5f + ((d21 == 'B' || d21 == 'N') ? 0.5f : 0.0f);
    } else if (d21 == '2' && d31 == '2') {
        w.G = Mat3<int>{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
        // For a primitive lattice g[2] is minus the screw part modulo 1: 41 gives 3/4, 43 gives
        // 1/4. With "21" in direction 2 it stays 0.
        if (w.c(2, 2) == ' ' && w.lattice != 'I' && w.c(1, 2) != ' ') {
            if (w.c(1, 2) == '1') w.g[2] = 0.75f;
            if (w.c(1, 2) == '2') w.g[2] = 0.5f;
            if (w.c(1, 2) == '3') w.g[2] = 0.25f;
        }
    } else if (d21 == '2') {
        w.G = Diag(1, -1, -1);
        if (d31 == 'C') w.g[2] = 0.5f;
        if (d31 == 'D') w.g[2] = 0.25f, w.g[1] = 0.5f;
        if (w.c(2, 2) == '1') w.g[0] = 0.5f, w.g[1] = 0.5f;
    } else {
        w.G = Diag(-1, 1, 1);
        if (d21 == 'C' || d21 == 'N') w.g[2] = 0.5f;
        if (d21 == 'N' || d21 == 'B') w.g[0] = 0.5f, w.g[1] = 0.5f;
    }
    w.h = 4;
    return true;
}

bool Trigonal_Hexagonal(Work& w) {
    w.n = 3;
    // Number of operators before doubling. A group with -3 counts 3, as its inverted half is not
    // stored.
    const int h = (w.c(1, 1) == '3' || (w.c(1, 1) == '-' && w.c(1, 2) == '3')) ? 3 : 6;
    if (w.c(1, 1) == '6') {
        w.Rk(2) = Mat3<int>{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
        const char p2 = w.c(1, 2);
        if (p2 >= '1' && p2 <= '5') w.tk(2)[2] = static_cast<float>(p2 - '0') / 6.0f;
        // Powers of the sixfold operator, each built from the one before. For 62 the z parts run
        // 1/3, 2/3, 1, 1/3, 2/3; a full 1 may remain for Mod_Trans.
        for (int k = 2; k <= 5; ++k) {
            w.Rk(k + 1) = Mul(w.Rk(2), w.Rk(k));
            const Vec3<float> rt = Apply(w.Rk(2), w.tk(k));
            for (int j = 0; j < 3; ++j) {
                float s = rt[j] + w.tk(2)[j];
                if (s > 1.0f) s -= 1.0f;
                w.tk(k + 1)[j] = s;
            }
        }
        w.n = 6;
        if (w.ndir == 1) return true;
    } else {
        if (w.c(1, 1) == '-' && w.c(1, 2) == '3') w.acentric = 0;
        w.Rk(2) = Mat3<int>{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
        if (w.c(1, 2) == '1') w.tk(2)[2] = 1.0f / 3.0f;
        if (w.c(1, 2) == '2') w.tk(2)[2] = 2.0f / 3.0f;
        w.Rk(3) = Mat3<int>{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
        float t3 = 2.0f * w.tk(2)[2];
        if (t3 >= 1.0f) t3 -= 1.0f;
        w.tk(3)[2] = t3;
        // -6 is a threefold axis with a mirror across it, so operators 4 to 6 are the first three
        // with z reversed. The group stays acentric.
        if (w.c(1, 2) == '6') {
            w.n = 6;
            for (int k = 1; k <= 3; ++k) {
                Mat3<int> r = w.Rk(k);
                r[2][2] = -1;
                w.Rk(3 + k) = r;
                w.tk(3 + k) = {0, 0, 0};
            }
            // With a C glide the mirror across the axis lies at z = 1/4, which puts 1/2 in the
            // translation.
            if (w.ndir >= 2 && (w.c(2, 1) == 'C' || w.c(3, 1) == 'C'))
                for (int k = 4; k <= 6; ++k) w.tk(k)[2] = 0.5f;
        }
        if (w.ndir == 1) return true;
    }
    w.n = 2 * h;
    w.g = {0, 0, 0};
    const char d21 = w.c(2, 1), d31 = w.c(3, 1);
    const float twice = 2.0f * w.tk(2)[2];
    // A '1' in direction 2 moves the element to direction 3, and G differs from the other cases by
    // the sign of x and y. "P 31 1 2" gets g[2] = 2/3, "P 32 1 2" gets 4/3 - 1 = 1/3.
    if (d21 == '1' && d31 == '2') {
        w.G = Mat3<int>{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};
        w.g[2] = twice > 1.0f ? twice - 1.0f : twice;
    } else if (d21 == '1') {
        w.G = Mat3<int>{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
        if (d31 == 'C') w.g[2] = 0.5f;
    } else if (d21 == '2') {
        w.G = Mat3<int>{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
        // Screw threefold axes need no shift here, sixfold ones twice the screw part: 1/3 for 61,
        // and 5/3 for 65, folded later.
        w.g[2] = (w.c(1, 1) == '3' && (w.c(1, 2) == '1' || w.c(1, 2) == '2')) ? 0.0f : twice;
    } else {
        w.G = Mat3<int>{{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}};
        if (d21 == 'C') w.g[2] = 0.5f;
    }
    w.h = h;
    return true;
}

bool Cubic(Work& w) {
    w.n = w.ndir == 3 ? 24 : 12;
    const char p1 = w.c(1, 1), p2 = w.c(1, 2), d31 = w.c(3, 1);
    if (p1 != '2' && p1 != '4' && p1 != '-') w.acentric = 0;
    w.Rk(2) = Diag(1, -1, -1);
    w.Rk(3) = Diag(-1, 1, -1);
    w.Rk(4) = Diag(-1, -1, 1);
    const float q = p1 == 'N' ? 0.5f : p1 == 'D' ? 0.25f : 0.0f;
    w.tk(2) = {0, q, q};
    w.tk(3) = {q, 0, q};
    w.tk(4) = {q, q, 0};
    // Gives the three twofold axes the screw form (1/2, 1/2, 0), (0, 1/2, 1/2), (1/2, 0, 1/2).
    // With F these are lattice translations, so nothing is set.
    if ((p1 == 'A' || d31 == 'D' || p2 == '1' || p2 == '3') && w.lattice != 'F') {
        w.tk(2)[0] = w.tk(2)[1] = 0.5f;
        w.tk(3)[1] = w.tk(3)[2] = 0.5f;
        w.tk(4)[2] = w.tk(4)[0] = 0.5f;
    }
    const Mat3<int> p{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
    const Mat3<int> p_sq = Mul(p, p);
    // p maps (x, y, z) to (y, z, x). Multiplying the first four operators by p and its square
    // gives 5 to 8 and 9 to 12, their translations permuted in the same way.
    for (int k = 1; k <= 4; ++k) {
        const Vec3<float> t = w.tk(k);
        w.Rk(4 + k) = Mul(p, w.Rk(k));
        w.tk(4 + k) = {t[1], t[2], t[0]};
        w.Rk(8 + k) = Mul(p_sq, w.Rk(k));
        w.tk(8 + k) = {t[2], t[0], t[1]};
    }
    if (w.ndir != 3) return true;
    w.G = Mat3<int>{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    w.g = {0, 0, 0};
    if (d31 == '2')
        w.G[2][2] = -1;
    else if (d31 == 'C')
        w.g[2] = 0.5f;
    for (int j = 0; j < 3; ++j) {
        if (d31 == 'N' || p2 == '2') w.g[j] = 0.5f;
        if (d31 == 'D' || p2 == '1' || p2 == '3') w.g[j] = 0.25f;
    }
    if (p2 == '1') {
        if (w.lattice == 'P') w.g[0] = 0.75f;
        if (w.lattice == 'I') w.g[1] = w.g[2] = 0.75f;
    } else if (p2 == '3' && w.lattice == 'P') {
        w.g[1] = w.g[2] = 0.75f;
    }
    w.h = 12;
    return true;
}

}  // namespace LTCX_Crystallographic_Symmetry::HM_Rules
