// A magnetic space group rewritten in another setting.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "magnetic/magnetic_group_support.hpp"
#include "magnetic/magnetic_symmetry.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "math/symmetry_text.hpp"
#include "symmetry/lattice.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using namespace detail;
using LTCX_Error::Set_Error;
using M3 = LTCX_Math::Mat3<double>;
using V3 = LTCX_Math::Vec3<double>;

// Bounds the working list of centrings, which is also padded to this length before
// Get_Centring_Vectors.
constexpr int Max_Centrings = 192;
// Compared with a sum of three absolute differences, whereas Op_Tol is applied to each component
// separately.
constexpr double Centring_Tol = 0.0002;
constexpr double Op_Tol = 1.0e-5;  // Epss, as the comparisons of operators elsewhere

constexpr char Multiplicity_Lost[] = " => Error! The total multiplicity has not been recovered";

// Brings x into [0, 1): -0.25 gives 0.75. Values within 1e-6 of either end become exactly 0, so
// 0.9999999 and 0.0 do not end up as two different translations.
double Mod1(double x) {
    double r = x - std::floor(x);
    if (r > 1.0 - 1.0e-6 || r < 1.0e-6) r = 0.0;
    return r;
}

V3 Mod1(const V3& v) { return {Mod1(v[0]), Mod1(v[1]), Mod1(v[2])}; }

// The rounded difference is taken off first, so translations that differ by whole cells compare
// equal: 0.999999 against 0.0 leaves -0.000001.
bool Same_Translation(const V3& a, const V3& b, double tol) {
    for (int i = 0; i < 3; ++i) {
        double d = a[i] - b[i];
        d -= std::round(d);
        if (std::abs(d) >= tol) return false;
    }
    return true;
}

// One operator in the new setting: rounded rotation, translation reduced by Mod1, and s = -1 with
// time reversal or +1 without.
struct Entry {
    LTCX_Math::Mat3<int> R;
    V3 T;
    int s;
};

// Appends the entry unless an equal one is collected; false when the list
// would grow past `room` (the search then cannot reach the expected count).
bool Collect(std::vector<Entry>& list, const Entry& e, std::size_t room) {
    for (const Entry& q : list)
        if (q.s == e.s && q.R == e.R && Same_Translation(q.T, e.T, Op_Tol)) return true;
    // Checked after the search for an equal entry, so a repeat is still accepted when the list is
    // full.
    if (list.size() >= room) return false;
    list.push_back(e);
    return true;
}

// False means only that the list is full; a zero vector or a detected repeat is skipped and counts
// as success. The comparison does not wrap around the cell, so v must already be reduced by Mod1.
bool Add_Centring(std::vector<Vec3<float>>& list, const V3& v, bool check_repeat) {
    if (std::abs(v[0]) + std::abs(v[1]) + std::abs(v[2]) < Centring_Tol) return true;
    if (check_repeat)
        for (const auto& u : list)
            if (std::abs(u[0] - v[0]) + std::abs(u[1] - v[1]) + std::abs(u[2] - v[2]) < Centring_Tol)
                return true;
    if (list.size() >= std::size_t(Max_Centrings)) return false;
    list.push_back({float(v[0]), float(v[1]), float(v[2])});
    return true;
}

std::string With_Det(std::string_view text, double det) {
    std::string s = std::string(LTCX_Text::Trimmed(text)) + " -> det: " + LTCX_Format::Fmt_F(det, 8, 4);
    return Clean_Field(s, 80);
}

}  // namespace

// Parses the setting, derives the expected multiplicity from the determinant, then collects
// centrings and operators and requires exactly that many. After an error, out holds defaults or
// only part of the group, so ERR_MagSym must be checked before using it.
void Change_Magnetic_Setting(std::string_view setting, const Magnetic_Space_Group_Type& in,
                             Magnetic_Space_Group_Type& out, std::optional<bool> to_standard) {
    // out is cleared before in is read, so a shared object is copied first and the call repeated
    // with the copy.
    if (&in == &out) {
        const Magnetic_Space_Group_Type copy = in;
        return Change_Magnetic_Setting(setting, copy, out, to_standard);
    }
    out = Magnetic_Space_Group_Type{};
    Init_Err_MagSym();
    const std::string_view text = LTCX_Text::Stripped(setting);
    if (text.empty())
        return void(
            Set_Error(ERR_MagSym, ERR_MagSym_Mess, " => The string containing the setting change is empty!"));
    if (text.size() > 63)
        return void(
            Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                      " => The setting change is too long (at most 63 characters): " + std::string(text)));
    // The loops below index these arrays up to Multip and Num_Lat, so the counts must not exceed
    // the stored sizes.
    if (in.Multip < 1 || in.Num_Lat < 1 || int(in.SymOp.size()) < in.Multip ||
        int(in.MSymOp.size()) < in.Multip || int(in.Latt_trans.size()) < in.Num_Lat)
        return void(Set_Error(ERR_MagSym, ERR_MagSym_Mess, " => The magnetic group to transform is empty!"));

    LTCX_Math::Mat3<float> mf{};
    LTCX_Math::Vec3<float> pf{};
    // Cleared first, so that the test after Get_Transf reports this parse and not an earlier
    // failure.
    LTCX_String_Utilities::Init_Err_String();
    LTCX_String_Utilities::Get_Transf(text, mf, pf);
    if (LTCX_String_Utilities::ERR_String)
        return void(Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                              " => Wrong setting! " +
                                  std::string(LTCX_Text::Stripped(LTCX_String_Utilities::ERR_String_Mess)) +
                                  ": " + std::string(text)));
    // An empty result gives d = 0 and so ends in the singular-matrix error below, not in the one
    // for a negative determinant.
    const std::optional<Setting_Transformation> given = Setting_Transformation::From_Setting(mf, pf);
    const double d = given ? given->det : 0.0;
    if (d < -1.0e-6)
        return void(Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                              " => The transformation matrix should have a positive determinant!"));
    if (d < 1.0e-6)
        return void(Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                              " => Wrong setting! Inversion Matrix Failed in Set_Magnetic_Space_Group!"));
    // given holds a value here, because an empty one has already returned.
    const Setting_Transformation back = given->Inverse();

    // The inverse transformation as a text (its matrix rows: the old axes).
    LTCX_Math::Mat3<float> minv_f{};
    // The indices are swapped: the columns of back.P become the rows of the matrix written as
    // text.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) minv_f[i][j] = float(back.P[j][i]);
    std::string origin =
        LTCX_String_Utilities::Frac_Trans_2Dig({float(back.p[0]), float(back.p[1]), float(back.p[2])});
    // Parentheses and blanks are removed so that the shift can follow the semicolon as plain
    // comma-separated fractions.
    origin.erase(
        std::remove_if(origin.begin(), origin.end(), [](char c) { return c == '(' || c == ')' || c == ' '; }),
        origin.end());
    const std::string inverse = LTCX_String_Utilities::Get_Symb_From_Mat(minv_f, "abc") + ";" + origin;

    // The transformation applied: (P, p), or its inverse towards the standard.
    const bool towards_standard = to_standard.value_or(false);
    const Setting_Transformation& applied = towards_standard ? back : *given;
    const double dw = applied.det;
    const M3& Q = applied.Q;  // old coordinates to new ones
    if (towards_standard) {
        out.Trans_From_Standard = With_Det(inverse, 1.0 / d);
        out.Trans_To_Standard = With_Det(text, d);
    } else {
        out.Trans_To_Standard = With_Det(inverse, 1.0 / d);
        // Without an explicit false from the caller, Trans_From_Standard keeps its default.
        if (to_standard) out.Trans_From_Standard = With_Det(text, d);
    }

    // The new multiplicity follows from the volume change of the applied
    // transformation.
    const double multip_real = dw * in.Multip;
    const int multip = int(std::lround(multip_real));
    if (multip < 1 || std::abs(multip_real - multip) > 1.0e-3)
        return void(Set_Error(ERR_MagSym, ERR_MagSym_Mess, Multiplicity_Lost));
    out.Multip = multip;
    out.Mag_Point_Group = in.Mag_Point_Group;

    // Centrings of the new cell: images of the old ones, of the old axes,
    // and of the old lattice points inside a larger cell.
    std::vector<Vec3<float>> centrings;
    centrings.reserve(Max_Centrings);
    bool room = true;
    // Starts at 1 because entry 0 is the zero translation, the layout also written to out below.
    for (int j = 1; j < in.Num_Lat && room; ++j) {
        const V3 v{in.Latt_trans[j][0], in.Latt_trans[j][1], in.Latt_trans[j][2]};
        room = Add_Centring(centrings, Mod1(applied.Vector(v)), false);
    }
    // Column i of Q is old axis i in new coordinates. When a is doubled, the old a becomes (1/2,
    // 0, 0), a centring of the new cell.
    for (int i = 0; i < 3 && room; ++i)
        room = Add_Centring(centrings, Mod1(V3{Q[0][i], Q[1][i], Q[2][i]}), false);
    // For an integral change of volume ratio N, N steps along an old axis end on a new lattice
    // point, so indices 0 to N-1 reach every old point in the cell. Many of them coincide after
    // reduction, hence the repeat check.
    if (dw > 1.0 + 1.0e-6) {
        const int N = int(std::lround(dw));
        for (int u = 0; u < N && room; ++u)
            for (int w = 0; w < N && room; ++w)
                for (int x = 0; x < N && room; ++x)
                    if (u || w || x)
                        room = Add_Centring(centrings,
                                            Mod1(applied.Vector(V3{double(u), double(w), double(x)})), true);
    }
    // Taken before the padding: from here count, not centrings.size(), tells how many entries are
    // valid.
    int count = int(centrings.size());
    std::string letter;
    centrings.resize(Max_Centrings);
    LTCX_Crystallographic_Symmetry::Init_Err_Symm();
    LTCX_Crystallographic_Symmetry::Get_Centring_Vectors(count, centrings, letter);
    // Each centring, the zero one included, needs at least one operator, so count + 1 cannot
    // exceed multip.
    if (!room || LTCX_Crystallographic_Symmetry::ERR_Symm || count + 1 > multip)
        return void(Set_Error(ERR_MagSym, ERR_MagSym_Mess, Multiplicity_Lost));
    LTCX_Crystallographic_Symmetry::Latsym(
        letter, count, std::span<const Vec3<float>>(centrings.data(), std::size_t(count)));
    out.Lattice_Type = letter;
    out.Lattice_Symbol = letter;
    out.Num_Lat = count + 1;
    out.Latt_trans.assign(std::size_t(out.Num_Lat), Vec3<float>{});
    std::copy_n(centrings.begin(), count, out.Latt_trans.begin() + 1);

    // Operators: every input operator transformed, repeats dropped; then the
    // new centrings applied to them.
    std::vector<Entry> ops;
    ops.reserve(std::size_t(multip));
    bool integral = true;
    for (int t = 0; t < in.Multip && room; ++t) {
        const auto& R = in.SymOp[t].Rotation;
        const M3 Rn = applied.Rotation(R);
        Entry e{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Rounding alone would hide a cell that does not suit the group: an element of 0.5
                // rounds to 1, differs by 0.5 and clears integral.
                e.R[i][j] = int(std::lround(Rn[i][j]));
                if (std::abs(Rn[i][j] - e.R[i][j]) > 1.0e-3) integral = false;
            }
        const auto& tr = in.SymOp[t].Translation;
        // The rotation is passed too, since an origin shift changes the translation by an amount
        // that depends on it.
        e.T = Mod1(applied.Translation(R, V3{tr[0], tr[1], tr[2]}));
        e.s = in.MSymOp[t].Phase < 0.0f ? -1 : 1;
        // In a smaller cell, operators that differed by a centring can fold together: going from a
        // C cell to a primitive one, 8 become 4.
        room = Collect(ops, e, std::size_t(multip));
    }
    if (!integral)
        return void(
            Set_Error(ERR_MagSym, ERR_MagSym_Mess,
                      " => Wrong setting! The operators of the group are not integral in the new cell: " +
                          std::string(text)));
    // Fixed before the loop because ops grows inside it; only the transformed operators are
    // combined with the centrings.
    const std::size_t transformed = ops.size();
    for (int j = 0; j < count && room; ++j)
        for (std::size_t q = 0; q < transformed && room; ++q) {
            Entry e = ops[q];
            for (int i = 0; i < 3; ++i) e.T[i] = Mod1(e.T[i] + centrings[j][i]);
            room = Collect(ops, e, std::size_t(multip));
        }
    // Too few operators fail here as well as too many.
    if (!room || int(ops.size()) != multip)
        return void(Set_Error(ERR_MagSym, ERR_MagSym_Mess, Multiplicity_Lost));

    out.SymOp.resize(std::size_t(multip));
    out.MSymOp.resize(std::size_t(multip));
    out.SymopSymb.resize(std::size_t(multip));
    out.MSymopSymb.resize(std::size_t(multip));
    for (int k = 0; k < multip; ++k) {
        const Entry& e = ops[k];
        out.SymOp[k].Rotation = e.R;
        for (int i = 0; i < 3; ++i) out.SymOp[k].Translation[i] = float(e.T[i]);
        const int det = LTCX_Math_3D::Determ_A_I(e.R);
        // A moment is an axial vector, so its matrix is R times the determinant and the
        // time-reversal sign. For a mirror with time reversal both are -1 and the matrix equals R.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out.MSymOp[k].Rotation[i][j] = det * e.s * e.R[i][j];
        out.MSymOp[k].Phase = float(e.s);
        // An identity rotation with time reversal is a pure anti-translation.
        if (Is_Identity(e.R) && e.s < 0) out.aLatt_trans.push_back(out.SymOp[k].Translation);
    }
    out.Num_aLat = int(out.aLatt_trans.size());

    // The identifying numbers and symbols are carried over unchanged; only the setting differs.
    out.Shubnikov_Number = in.Shubnikov_Number;
    out.BNS_Number = in.BNS_Number;
    out.OG_Number = in.OG_Number;
    out.BNS_Symbol = in.BNS_Symbol;
    out.OG_Symbol = in.OG_Symbol;
    out.MagType = in.MagType;
    out.Parent_Number = in.Parent_Number;
    out.Parent_Symbol = in.Parent_Symbol;
    out.MCIF_Symbols = in.MCIF_Symbols;
    out.Crystal_System = in.Crystal_System;
    out.Standard_Setting = false;

    // Must precede the division below, which reads Centred. With multip 16, two lattice
    // translations and Centred 2, NumOps is 16 / 2 / 2 = 4.
    Classify_Centre(out, multip);
    out.NumOps = multip / out.Num_Lat;
    if (out.Centred == 2) out.NumOps /= 2;

    // Done last, since the texts are made from the final matrices and translations and the copied
    // MCIF_Symbols.
    for (int k = 0; k < multip; ++k)
        Operator_Texts(out.SymOp[k].Rotation, out.MSymOp[k].Rotation, out.SymOp[k].Translation,
                       out.MCIF_Symbols, out.SymopSymb[k], out.MSymopSymb[k]);
}

}  // namespace LTCX_Magnetic_Symmetry
