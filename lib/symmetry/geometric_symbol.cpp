/*
 * Classifies an operator x' = Wx + t by the signed order that Axes_Rotation gives for W, then
 * finds its element from the fixed-point equation (W - I)x = -t. A screw or glide part is taken
 * out of t first, since with it no point stays fixed. Solve passes the solution to one of two
 * Get_String_Resolv forms, which write it as coordinates in x, y, z. The text entry point reads an
 * operator and hands it to the matrix one, which clears the shared error flag ERR_Symm.
 */
#include "symmetry/geometric_symbol.hpp"

#include <array>
#include <cmath>
#include <numeric>

#include "math/fixed_text.hpp"
#include "math/integer_systems.hpp"
#include "math/math_3d.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/operator_text.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

constexpr float Eps = 0.0002f;
// Three times Eps, because the identity test compares the sum of three absolute components with
// it, not each component.
constexpr float Eps_Identity = 0.0006f;
constexpr char Letters[] = {'x', 'y', 'z'};

std::string Fraction(float v) { return LTCX_String_Utilities::Get_Fraction_2Dig(v); }

std::string Without_Plus(std::string s) {
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    return s;
}

// A coefficient before a letter: "" for 1, "-" for -1, "2", "-1/2" ...
std::string Coefficient(float v) {
    std::string s = Fraction(v);
    // Only a value of size 1 may lose its digit: 1/2 is written "+1/2" and also starts with "+1",
    // so without this test it would shrink to "/2".
    if (std::fabs(std::fabs(v) - 1.0f) <= Eps) {
        if (s.rfind("+1", 0) == 0) return s.substr(2);
        if (s.rfind("-1", 0) == 0) return "-" + s.substr(2);
    }
    return Without_Plus(s);
}

// The factor that makes the coefficients of one free parameter the
// smallest whole numbers (1/2, 1 gives 2; 2, 2 gives 1/2): each parameter
// of a location on its own, as the International Tables write x,2x,z and
// 2x,x,z, never 2x,x,2z. 1 when no denominator up to 12 fits.
float Whole_Factor(const std::array<float*, 3>& c, std::size_t n) {
    if (n == 0) return 1.0f;
    // The first denominator that makes every value whole wins, and the gcd then removes a common
    // factor. For 2/3 and 4/3, d = 3 gives 2 and 4 with gcd 2, so the factor is 3/2 and the values
    // become 1 and 2. The tolerance grows with d because the rounding error is multiplied by it
    // too. The factor is positive, so signs are kept.
    for (int d = 1; d <= 12; ++d) {
        bool whole = true;
        int g = 0;
        for (std::size_t k = 0; k < n && whole; ++k) {
            const float v = *c[k] * static_cast<float>(d);
            const float r = std::round(v);
            whole = std::fabs(v - r) <= Eps * static_cast<float>(d) && r != 0.0f;
            g = std::gcd(g, static_cast<int>(std::fabs(r)));
        }
        if (whole) return static_cast<float>(d) / static_cast<float>(std::max(g, 1));
    }
    return 1.0f;
}

Mat3<int> Minus_Identity(Mat3<int> a) {
    for (int i = 0; i < 3; ++i) a[i][i] -= 1;
    return a;
}

Mat3<int> Product(const Mat3<int>& a, const Mat3<int>& b) {
    Mat3<int> c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

Vec3<float> Apply(const Mat3<int>& a, const Vec3<float>& v) {
    Vec3<float> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i] += static_cast<float>(a[i][j]) * v[j];
    return r;
}

Vec3<float> Negated(Vec3<float> v) {
    for (float& x : v) x = -x;
    return v;
}

bool Near(const Vec3<float>& v, float a, float b, float c) {
    return std::fabs(v[0] - a) <= Eps && std::fabs(v[1] - b) <= Eps && std::fabs(v[2] - c) <= Eps;
}

// The solutions of a x = b in both forms, and their text. A plane whose
// equation has three non-zero coefficients needs the full form.
struct Solution_Set {
    // s holds the constants, f the multipliers and p the number (from 1) of the parameter each
    // coordinate follows, 0 where it is fixed.
    Vec3<float> s{}, f{};
    Vec3<int> p{};
    std::string text;
};

// The s, f, p form can tie a coordinate to one parameter only. A row of the full matrix with two
// non-zero entries, as in z = -x-y, would lose a term there, so the full form is written instead.
Solution_Set Solve(const Mat3<int>& a, const Vec3<float>& b) {
    Solution_Set sol;
    Mat3<float> full{};
    LTCX_Math_3D::Resolv_Sist_3x3(a, b, sol.s, sol.f, sol.p, &full);
    bool two_parameters = false;
    for (int i = 0; i < 3; ++i) {
        int count = 0;
        for (int k = 0; k < 3; ++k) count += full[i][k] != 0.0f;
        if (count > 1) two_parameters = true;
    }
    sol.text = two_parameters ? Get_String_Resolv(sol.s, full) : Get_String_Resolv(sol.s, sol.f, sol.p);
    return sol;
}

std::string Point_Text(const Vec3<float>& v) { return Get_String_Resolv(v, Vec3<float>{}, Vec3<int>{}); }

// '+' when the turn from a point off the axis to its image is positive
// about the axis direction chosen by the line form.
bool Positive_Turn(const Solution_Set& axis, const Mat3<int>& w, const Vec3<float>& t) {
    // Two points on the axis, with the free parameter at 0 and at 1. A dependent coordinate reads
    // these starting values through its parameter's index: for the axis x,x,0 the points become
    // (0,0,0) and (1,1,0).
    Vec3<float> p0{0, 0, 0}, p1{1, 1, 1};
    for (int i = 0; i < 3; ++i) {
        if (axis.p[i] == 0) {
            p0[i] = axis.s[i];
            p1[i] = axis.s[i];
        } else {
            p0[i] = axis.s[i] + axis.f[i] * p0[axis.p[i] - 1];
            p1[i] = axis.s[i] + axis.f[i] * p1[axis.p[i] - 1];
        }
    }
    // A trial point orthogonal to p1, found by dividing by the first positive component, so the
    // divisor is never zero. If no component is positive it stays at zero and the shifts below
    // move it.
    Vec3<float> x{};
    if (p1[0] > 0.0f) {
        x[2] = 0.5f * p1[2];
        x[1] = 0.7f * p1[1];
        x[0] = -(p1[1] * x[1] + p1[2] * x[2]) / p1[0];
    } else if (p1[1] > 0.0f) {
        x[0] = 0.5f * p1[0];
        x[2] = 0.7f * p1[2];
        x[1] = -(p1[0] * x[0] + p1[2] * x[2]) / p1[1];
    } else if (p1[2] > 0.0f) {
        x[0] = 0.5f * p1[0];
        x[1] = 0.7f * p1[1];
        x[2] = -(p1[0] * x[0] + p1[1] * x[1]) / p1[2];
    }
    // The trial point must leave the axis, or the determinant vanishes. For -y,x,z both p0 and x
    // are zero here, so x becomes (0.5,1,1.5) and its image (-1,0.5,1.5); with the axis row
    // (0,0,1) the determinant is 1.25, a positive turn.
    if (std::fabs(x[0] - p0[0]) <= Eps) x[0] = x[0] * x[0] + 0.5f;
    if (std::fabs(x[1] - p0[1]) <= Eps) x[1] = x[1] * x[1] + 1.0f;
    if (std::fabs(x[2] - p0[2]) <= Eps) x[2] = x[2] * x[2] + 1.5f;
    Vec3<float> y = Apply(w, x);
    for (int i = 0; i < 3; ++i) y[i] += t[i];
    Mat3<float> rows{};
    for (int j = 0; j < 3; ++j) {
        rows[0][j] = p1[j] - p0[j];
        rows[1][j] = x[j] - p0[j];
        rows[2][j] = y[j] - p0[j];
    }
    // A shift of the image along the axis only adds a multiple of the first row, which leaves the
    // determinant unchanged. That is why callers can pass t with its screw part still in it.
    return LTCX_Math_3D::Determ_A_R(rows) > 0.0f;
}

// Later tests override earlier ones, and 'g' remains when none matches.
std::string Glide_Letter(const Vec3<float>& g) {
    char letter = 'g';
    constexpr float h = 0.5f;
    if (Near(g, h, 0, 0)) letter = 'a';
    if (Near(g, 0, h, 0)) letter = 'b';
    if (Near(g, 0, 0, h)) letter = 'c';
    if (Near(g, h, h, 0) || Near(g, 0, h, h) || Near(g, h, 0, h) || Near(g, h, h, h) || Near(g, -h, h, h) ||
        Near(g, h, -h, h) || Near(g, h, h, -h))
        letter = 'n';
    // Brings each component into (-1/2, 1/2] for the quarter tests, so 3/4 counts as -1/4.
    Vec3<float> d{};
    for (int i = 0; i < 3; ++i) {
        const float v = g[i] + 10.0f;
        d[i] = v - std::floor(v);
        if (d[i] > 0.5f) d[i] -= 1.0f;
    }
    constexpr float q = 0.25f;
    auto is = [](float v, float want) { return std::fabs(v - want) <= Eps; };
    auto quarter = [](float v) { return std::fabs(std::fabs(v) - 0.25f) <= Eps; };
    const bool dglide =
        (is(d[0], q) && quarter(d[1]) && is(d[2], 0)) || (is(d[0], 0) && is(d[1], q) && quarter(d[2])) ||
        (quarter(d[0]) && is(d[1], 0) && is(d[2], q)) || (is(d[0], q) && is(d[1], q) && quarter(d[2])) ||
        (quarter(d[0]) && is(d[1], q) && is(d[2], q)) || (is(d[0], q) && quarter(d[1]) && is(d[2], q)) ||
        (is(d[0], -q) && is(d[1], q) && quarter(d[2])) || (quarter(d[0]) && is(d[1], -q) && is(d[2], q)) ||
        (is(d[0], q) && quarter(d[1]) && is(d[2], -q));
    if (dglide) letter = 'd';
    return std::string(1, letter);
}

}  // namespace

std::string Get_String_Resolv(const Vec3<float>& sol_const, const Vec3<float>& sol_mult,
                              const Vec3<int>& sol_free) {
    // Rescaling a parameter describes the same line, so only the multipliers change and the
    // constants stay. Multipliers 1/2 and 1 on parameter 1, with constants 0 and 1/4, become 1 and
    // 2 and are written "x,2x+1/4".
    Vec3<float> p = sol_mult;
    for (int j = 1; j <= 3; ++j) {
        std::array<float*, 3> own{};
        std::size_t n = 0;
        for (int i = 0; i < 3; ++i)
            if (sol_free[i] == j && std::fabs(p[i]) > Eps) own[n++] = &p[i];
        const float f = Whole_Factor(own, n);
        for (std::size_t k = 0; k < n; ++k) *own[k] *= f;
    }
    std::string symb;
    for (int i = 0; i < 3; ++i) {
        std::string part;
        if (std::fabs(p[i]) <= Eps) {
            part = Without_Plus(Fraction(sol_const[i]));
        } else {
            part = Coefficient(p[i]);
            if (sol_free[i] >= 1 && sol_free[i] <= 3) part += Letters[sol_free[i] - 1];
            if (std::fabs(sol_const[i]) > Eps) part += Fraction(sol_const[i]);
        }
        symb += part;
        if (i < 2) symb += ",";
    }
    return LTCX_String_Utilities::Pack_String(symb);
}

void Get_String_Resolv(const Vec3<float>& sol_const, const Vec3<float>& sol_mult, const Vec3<int>& sol_free,
                       std::string& symb) {
    symb = Get_String_Resolv(sol_const, sol_mult, sol_free);
}

std::string Get_String_Resolv(const Vec3<float>& sol_const, const Mat3<float>& full) {
    // Each column belongs to one parameter and is scaled by itself, as in the single-parameter
    // form.
    Mat3<float> m = full;
    for (int k = 0; k < 3; ++k) {
        std::array<float*, 3> own{};
        std::size_t n = 0;
        for (int i = 0; i < 3; ++i)
            if (std::fabs(m[i][k]) > Eps) own[n++] = &m[i][k];
        const float f = Whole_Factor(own, n);
        for (std::size_t q = 0; q < n; ++q) *own[q] *= f;
    }
    std::string symb;
    for (int i = 0; i < 3; ++i) {
        std::string part;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(m[i][k]) <= Eps) continue;
            // Coefficient drops the plus sign, so it has to be put back between terms: 1 and 1
            // give "x+y", while -1 and -1 give "-x-y" with no sign added.
            std::string c = Coefficient(m[i][k]);
            if (!part.empty() && c.empty())
                c = "+";
            else if (!part.empty() && c[0] != '-')
                c = "+" + c;
            part += c + Letters[k];
        }
        if (part.empty())
            part = Without_Plus(Fraction(sol_const[i]));
        else if (std::fabs(sol_const[i]) > Eps)
            part += Fraction(sol_const[i]);
        symb += part;
        if (i < 2) symb += ",";
    }
    return LTCX_String_Utilities::Pack_String(symb);
}

std::string Symmetry_Symbol_Str(const Mat3<int>& mat, const Vec3<float>& tr) {
    const int k = Axes_Rotation(mat);
    const Vec3<float> t = tr;
    Init_Err_Symm();
    const Mat3<int> w_minus_i = Minus_Identity(mat);

    if (k == 1) {
        if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) <= Eps_Identity) return "1";
        return "t (" + Point_Text(t) + ")";
    }
    if (k == -1) {
        // The fixed point of -x + t is t/2, so a translation of 1/2 along x puts the centre at
        // 1/4,0,0.
        const Vec3<float> centre{0.5f * t[0], 0.5f * t[1], 0.5f * t[2]};
        return "-1 " + Point_Text(centre);
    }
    if (k >= 2) {
        // W to the power k is the identity, so applying the operator k times leaves a pure
        // translation, k times the screw part. For -x,-y+1/2,z+1/2 the sum is (0,0,1), hence g =
        // (0,0,1/2); the remaining (0,1/2,0) puts the axis at 0,1/4,z.
        Vec3<float> sum = t, term = t;
        for (int n = 1; n < k; ++n) {
            term = Apply(mat, term);
            for (int i = 0; i < 3; ++i) sum[i] += term[i];
        }
        const bool screw = std::fabs(sum[0]) > Eps || std::fabs(sum[1]) > Eps || std::fabs(sum[2]) > Eps;
        Vec3<float> g{}, location = t;
        if (screw) {
            for (int i = 0; i < 3; ++i) {
                g[i] = sum[i] / static_cast<float>(k);
                location[i] = t[i] - g[i];
            }
        }
        const Solution_Set axis = Solve(w_minus_i, Negated(location));
        std::string symb = std::to_string(k);
        // Half turns in either sense are the same operation, so order 2 carries no sign.
        if (k != 2) symb += Positive_Turn(axis, mat, t) ? '+' : '-';
        if (screw) symb += " (" + Point_Text(g) + ")";
        return symb + " " + axis.text;
    }
    if (k <= -3) {
        // A rotoinversion fixes a single point, which this solves for. The axis comes from the
        // operator applied twice: that is a proper rotation about the same line, with no screw
        // part because the point stays fixed.
        const Solution_Set centre = Solve(w_minus_i, Negated(t));
        const Mat3<int> w2 = Product(mat, mat);
        Vec3<float> t2 = Apply(mat, t);
        for (int i = 0; i < 3; ++i) t2[i] += t[i];
        const Solution_Set axis = Solve(Minus_Identity(w2), Negated(t2));
        std::string symb = std::to_string(k);
        // The sign is reversed against the proper rotations because mat includes the inversion,
        // which turns the image to the opposite side of the axis. The symbol gives the sense of
        // the rotation alone.
        symb += Positive_Turn(axis, mat, t) ? '-' : '+';
        return symb + " " + axis.text + "; " + centre.text;
    }
    if (k == -2) {
        // A reflection applied twice leaves a pure translation, twice the glide part; zero means a
        // plain mirror. For x+1/2,y,-z+1/2 it is (1,0,0), so g = (1/2,0,0), and the remaining
        // (0,0,1/2) puts the plane at z = 1/4: "a x,y,1/4".
        Vec3<float> v = Apply(mat, t);
        for (int i = 0; i < 3; ++i) v[i] += t[i];
        if (std::fabs(v[0]) <= Eps && std::fabs(v[1]) <= Eps && std::fabs(v[2]) <= Eps)
            return "m " + Solve(w_minus_i, Negated(t)).text;
        Vec3<float> g{}, location{};
        for (int i = 0; i < 3; ++i) {
            g[i] = 0.5f * v[i];
            location[i] = t[i] - g[i];
        }
        const Solution_Set plane = Solve(w_minus_i, Negated(location));
        const std::string letter = Glide_Letter(g);
        std::string symb = letter + " ";
        // The letters a, b and c fix the glide vector by themselves; n, d and g each cover
        // several, so the vector is written out.
        if (letter == "n" || letter == "d" || letter == "g") symb += "(" + Point_Text(g) + ") ";
        return symb + plane.text;
    }
    // Only order 0 gets here, as the branches above take every other value.
    return {};
}

void Symmetry_Symbol_Str(const Mat3<int>& mat, const Vec3<float>& tr, std::string& symb) {
    symb = Symmetry_Symbol_Str(mat, tr);
}

std::string Symmetry_Symbol_Xyz(std::string_view strsym) {
    Mat3<int> rot{};
    Vec3<float> tr{};
    Read_Xsym(strsym, 1, rot, tr);
    // A text that does not read has no symbol; naming the part that was
    // read would label the operator wrongly, so the reader's error stays.
    if (ERR_Symm) return {};
    // The error test has to come before this call, which clears ERR_Symm.
    return Symmetry_Symbol_Str(rot, tr);
}

void Symmetry_Symbol_Xyz(std::string_view strsym, std::string& symb) { symb = Symmetry_Symbol_Xyz(strsym); }

}  // namespace LTCX_Crystallographic_Symmetry
