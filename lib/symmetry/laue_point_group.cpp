#include "symmetry/laue_point_group.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/tabulated_rotations.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

// The first five characters of a left-adjusted text, blank-padded.
std::string Key5(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string(5, ' ');
    return LTCX_Text::Fixed_Text(text.substr(first), 5);
}

template <std::size_t N>
int Position(std::string_view text, const std::array<std::string_view, N>& list) {
    const std::string key = Key5(text);
    for (std::size_t k = 0; k < N; ++k)
        if (key == LTCX_Text::Fixed_Text(list[k], 5)) return static_cast<int>(k) + 1;
    return 0;
}

// The whole point group, at most 48 distinct matrices.
struct Point_Set {
    std::array<Mat3<int>, 48> m{};
    int n = 0;
    bool Has(const Mat3<int>& r) const { return std::find(m.begin(), m.begin() + n, r) != m.begin() + n; }
    bool Add(const Mat3<int>& r) {
        if (Has(r)) return true;
        if (n == 48) return false;
        m[n++] = r;
        return true;
    }
};

const Mat3<int>& Table_Row(int n) { return Rotation_Table()[n - 1]; }

bool Fail(std::string_view message, std::string& laue_text, std::string& pg_text) {
    laue_text.clear();
    pg_text.clear();
    return LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, message);
}

}  // namespace

int Get_Laue_Num(std::string_view laue_text) {
    const int k = Position(laue_text, Laue_Class_Symbols);
    return k == 15 ? 13 : k == 16 ? 14 : k;
}

int Get_PointGroup_Num(std::string_view pg_text) {
    const int k = Position(pg_text, Point_Group_Symbols);
    return k == 40 ? 36 : k == 41 ? 39 : k == 42 ? 23 : k;
}

void Get_Laue_Str(int laue_num, std::string& laue_text) {
    Init_Err_Symm();
    if (laue_num < 1 || laue_num > 16)
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Laue Number Incorrect"));
    laue_text.assign(LTCX_Text::Trimmed(Laue_Class_Symbols[laue_num - 1]));
}

void Get_PointGroup_Str(int pg_num, std::string& pg_text) {
    Init_Err_Symm();
    if (pg_num < 1 || pg_num > 41)
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Point Group Number Incorrect"));
    pg_text.assign(LTCX_Text::Trimmed(Point_Group_Symbols[pg_num - 1]));
}

bool Is_Hexa(int ng, std::span<const Mat3<int>> ss) {
    const int n = std::min<int>(ng, static_cast<int>(ss.size()));
    for (int k = 1; k < n; ++k)
        for (int col = 0; col < 2; ++col)
            if (std::abs(ss[k][0][col]) + std::abs(ss[k][1][col]) + std::abs(ss[k][2][col]) > 1) return true;
    return false;
}

void Get_Laue_PG(const Space_Group_Type& g, std::string& laue_text, std::string& pg_text) {
    laue_text.clear();
    pg_text.clear();
    Init_Err_Symm();
    const int nops = std::min<int>(g.Num_Ops, static_cast<int>(g.SymOp.size()));
    if (nops <= 0) return void(Fail(" No symmetry operators are given", laue_text, pg_text));

    // The point group: the rotations of the reduced set, with their negatives
    // for a centric group.
    Point_Set pg;
    const bool centric = g.Centre_Code != 1;
    for (int k = 0; k < nops; ++k) {
        const Mat3<int>& r = g.SymOp[k].Rotation;
        if (Axes_Rotation(r) == 0) return void(Fail(" Rotation Not Determined", laue_text, pg_text));
        if (!pg.Add(r) || (centric && !pg.Add(Negated(r))))
            return void(Fail(" Rotation Not Determined", laue_text, pg_text));
    }
    // Close it, so that a reduced set listing only part of the group still
    // names the group it generates.
    for (int i = 0; i < pg.n; ++i)
        for (int j = 0; j < pg.n; ++j) {
            Mat3<int> p{};
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    for (int c = 0; c < 3; ++c) p[a][b] += pg.m[i][a][c] * pg.m[j][c][b];
            if (Axes_Rotation(p) == 0 || !pg.Add(p))
                return void(Fail(" Rotation Not Determined", laue_text, pg_text));
        }

    // Counts by signed order, and the proper rotations det(R) R (the rotation
    // group of the Laue class) with their twofold axes.
    int count[13] = {};  // index order + 6
    Point_Set proper;
    for (int k = 0; k < pg.n; ++k) {
        ++count[Axes_Rotation(pg.m[k]) + 6];
        proper.Add(LTCX_Math_3D::Determ_A_I(pg.m[k]) > 0 ? pg.m[k] : Negated(pg.m[k]));
    }
    auto N = [&](int order) { return count[order + 6]; };
    const bool has_inversion = N(-1) > 0;
    const int nq = proper.n;
    // Axes of the rotation group by order (each proper rotation once).
    int q[7] = {};
    for (int k = 0; k < proper.n; ++k) ++q[Axes_Rotation(proper.m[k])];
    const int n3 = q[3], n4 = q[4], n6 = q[6];
    // On hexagonal axes some rotation is not one of the cubic table.
    bool hex_axes = false;
    for (int k = 0; k < proper.n; ++k)
        if (std::find(Rotation_Table().begin(), Rotation_Table().begin() + 24, proper.m[k]) ==
            Rotation_Table().begin() + 24)
            hex_axes = true;
    // Twofold axes of the 312 family (along a-b and its images) against 321 (along a).
    const bool axes_312 = proper.Has(Table_Row(34));

    std::string_view laue, point;
    if (n3 == 8 && nq == 12) {
        laue = "m-3";
        point = has_inversion ? "m-3" : "23";
    } else if (n3 == 8 && nq == 24) {
        laue = "m-3m";
        point = has_inversion ? "m-3m" : N(4) == 6 ? "432" : "-43m";
    } else if (n6 == 2 && nq == 6) {
        laue = "6/m";
        point = has_inversion ? "6/m" : N(6) == 2 ? "6" : "-6";
    } else if (n6 == 2 && nq == 12) {
        laue = "6/mmm";
        if (has_inversion)
            point = "6/mmm";
        else if (N(6) == 2)
            point = N(2) == 7 ? "622" : "6mm";
        else
            point = pg.Has(Table_Row(31)) ? "-62m" : "-6m2";  // the proper twofolds along a, b, a+b
    } else if (n3 == 2 && n6 == 0 && nq == 3) {
        laue = hex_axes ? "-3" : "-3 R";
        point = has_inversion ? "-3" : "3";
    } else if (n3 == 2 && n6 == 0 && nq == 6) {
        if (!hex_axes) {
            laue = "-3m R";
            point = has_inversion ? "-3m" : N(2) == 3 ? "32" : "3m";
        } else if (axes_312) {
            laue = "-31m";
            point = has_inversion ? "-31m" : N(2) == 3 ? "312" : "31m";
        } else {
            laue = "-3m1";
            point = has_inversion ? "-3m" : N(2) == 3 ? "32" : "3m";
        }
    } else if (n4 == 2 && nq == 4) {
        laue = "4/m";
        point = has_inversion ? "4/m" : N(4) == 2 ? "4" : "-4";
    } else if (n4 == 2 && nq == 8) {
        laue = "4/mmm";
        if (has_inversion)
            point = "4/mmm";
        else if (N(4) == 2)
            point = N(2) == 5 ? "422" : "4mm";
        else {
            // -4m2 holds the mirrors -x,y,z and x,-y,z, -42m the twofolds along
            // x and y; a C or F cell is turned by 45 degrees from the
            // conventional P or I cell its symbol refers to.
            bool mirrors_on_axes = pg.Has(Negated(Table_Row(4)));
            if (g.Lattice_Type == "C" || g.Lattice_Type == "F") mirrors_on_axes = !mirrors_on_axes;
            point = mirrors_on_axes ? "-4m2" : "-42m";
        }
    } else if (q[2] == 3 && nq == 4) {
        laue = "mmm";
        if (has_inversion)
            point = "mmm";
        else if (N(2) == 3)
            point = "222";
        else
            point = pg.Has(Table_Row(4)) ? "2mm" : pg.Has(Table_Row(3)) ? "m2m" : "mm2";
    } else if (q[2] == 1 && nq == 2) {
        laue = "2/m";
        point = has_inversion ? "2/m" : N(2) == 1 ? "2" : "m";
    } else if (nq == 1) {
        laue = "-1";
        point = has_inversion ? "-1" : "1";
    } else {
        return void(Fail(" Rotation Not Determined", laue_text, pg_text));
    }
    laue_text = std::string(laue);
    pg_text = std::string(point);
}

}  // namespace LTCX_Crystallographic_Symmetry
