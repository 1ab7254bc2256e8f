/*
 * Re-expresses a space group on a new basis M and origin o, and copies such a group back to an
 * ordinary record when its rotations are integral. The change first settles the centring of the
 * new cell, then transforms the reduced set, then finds the centre, and only then builds the full
 * operator list from these three. That list is ordered as reduced set, inversion images and
 * centring blocks, and later steps pick operators by their position in it. The lattice results
 * pass through the module variables Nlat, Lat_Tr and Inlat, so no other lattice call may come
 * between setting and reading them.
 */
#include "symmetry/nonconventional.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/math_general.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/generator_symbols.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/setting_math.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

using namespace Setting_Math;

// Only the first two characters count, so "IT" with any tail selects columns. An empty text, mixed
// case such as "It" or a leading blank selects rows.
bool Column_Kind(std::string_view matkind) {
    return matkind.size() >= 2 && (matkind.substr(0, 2) == "IT" || matkind.substr(0, 2) == "it");
}

Mat3<float> Transpose(const Mat3<float>& a) {
    Mat3<float> t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
    return t;
}

// Entries are compared within Epss because the matrices come from products with a computed
// inverse, where rounding would defeat an exact test.
bool Equal_Matrix(const Mat3<float>& a, const Mat3<float>& b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(a[i][j] - b[i][j]) > LTCX_Math_General::Epss) return false;
    return true;
}

Mat3<float> As_Real(const Mat3<int>& r) {
    Mat3<float> f{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f[i][j] = static_cast<float>(r[i][j]);
    return f;
}

}  // namespace

// A row-wise mat whose first row is (1,1,0), meaning a' = a+b, comes back with (1,1,0) as its
// first column. The transformation formulas of this file rely on that column form.
Mat3<float> Setting_Matrix(const Mat3<float>& mat, std::string_view matkind) {
    return Column_Kind(matkind) ? mat : Transpose(mat);
}

void Get_Setting_Info(const Mat3<float>& mat, const Vec3<float>& orig, std::string& setting,
                      std::string_view matkind, std::size_t width) {
    // The symbol writer gives one expression per row, so here the basis vectors must be rows, the
    // opposite of the working matrix.
    const Mat3<float> rows = Column_Kind(matkind) ? Transpose(mat) : mat;
    std::string s = Get_SymSymbR(rows, Vec3<float>{});
    const std::size_t i = s.find(',');
    // Taking "x+y,-x+y,z": the first comma gives "a'=x+y, b'=-x+y,z", the last comma then gives
    // "a'=x+y, b'=-x+y, c'=z", and the letter loop turns x, y, z into a, b, c.
    if (i != std::string::npos) s = "a'=" + s.substr(0, i + 1) + " b'=" + s.substr(i + 1);
    const std::size_t j = s.rfind(',');
    if (j != std::string::npos) s = s.substr(0, j + 1) + " c'=" + s.substr(j + 1);
    for (char& c : s) {
        if (c == 'x') c = 'a';
        else if (c == 'y') c = 'b';
        else if (c == 'z') c = 'c';
    }
    s = std::string(LTCX_Text::Trimmed(s)) + "  -> Origin: " +
        std::string(LTCX_Text::Stripped(LTCX_String_Utilities::Frac_Trans_2Dig(orig)));
    if (s.size() > width) s.resize(width);
    setting = std::string(LTCX_Text::Trimmed(s));
}

void Setting_Change_NonConv(const Mat3<float>& mat, const Vec3<float>& orig, const Space_Group_Type& spg,
                            NS_Space_Group_Type& spgn, std::string_view matkind) {
    spgn = NS_Space_Group_Type{};
    Init_Err_Symm();
    // Error exits go through here, so lattice fields already filled in do not survive a failure
    // and the caller finds a fresh record.
    auto fail = [&](std::string_view mess) {
        spgn = NS_Space_Group_Type{};
        LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, mess);
    };

    std::string info;
    Get_Setting_Info(mat, orig, info, matkind, 180);
    // Rows or columns make no difference to a determinant, so mat can be used as given. The sign
    // is kept in the setting text.
    const double det = Det(mat);
    const std::string setting = info + " det: " + LTCX_Format::Fmt_F(det, 6, 2);
    const std::string packed = LTCX_String_Utilities::Pack_String(spg.HM_Symbol);

    const Mat3<float> M = Setting_Matrix(mat, matkind);
    const Mat3<float> I3 = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const bool is_identity = Equal_Matrix(M, I3);
    Mat3<float> Mi{};
    if (!Inverse(M, Mi)) return fail("Inversion Matrix Failed on: Setting_Change_NonConv");

    // Centring of the new cell.
    std::array<Vec3<float>, Max_Lattice_Vectors> L{};
    int nl = 0;
    const bool room = New_Cell_Centring(spg, Mi, det, L, nl);
    if (!room) return fail(" More centring vectors than room in Setting_Change_NonConv");
    std::string letter;
    Get_Centring_Vectors(nl, L, letter);
    // The message is copied to a new string because fail receives a view and writes to
    // ERR_Symm_Mess, the very text it would otherwise be viewing.
    if (ERR_Symm) return fail(std::string(ERR_Symm_Mess));
    // Must come before the reads of Nlat, Lat_Tr and Inlat further down, which belong to the
    // module state and not to this function.
    Latsym(letter, nl, std::span<const Vec3<float>>(L.data(), static_cast<std::size_t>(nl)));
    spgn.Lattice_Type = letter.substr(0, 1);
    // The first letter of the old symbol stays and only the lattice letter changes: "mP" with a
    // new C cell becomes "mC".
    spgn.Lattice_Symbol = spg.Lattice_Symbol.substr(0, 1) + spgn.Lattice_Type;

    // Reduced set.
    auto transform = [&](const Symmetry_Operator_Type& op) {
        // With x = M x' + o, the operator x -> R x + t becomes x' -> M^-1 R M x' + M^-1 (t + R o -
        // o). The translation is then reduced to the cell.
        const Mat3<float> R = As_Real(op.Rotation);
        NS_Symmetry_Operator_Type t;
        t.Rotation = Mul(Mul(Mi, R), M);
        Vec3<float> shift = Mul(R, orig);
        Vec3<float> v{};
        for (int c = 0; c < 3; ++c) v[c] = op.Translation[c] + shift[c] - orig[c];
        t.Translation = Mod1(Mul(Mi, v));
        return t;
    };
    std::vector<NS_Symmetry_Operator_Type> kept;
    const int nred = std::min<int>(spg.Num_Ops, static_cast<int>(spg.SymOp.size()));
    // The first operator is copied without transformation. That is right for the identity, which
    // is the same on every basis and origin, and it keeps its entries free of rounding.
    if (nred >= 1) {
        NS_Symmetry_Operator_Type first;
        first.Rotation = As_Real(spg.SymOp[0].Rotation);
        first.Translation = spg.SymOp[0].Translation;
        kept.push_back(first);
    }
    for (int i = 2; i <= nred; ++i) {
        const auto t = transform(spg.SymOp[i - 1]);
        bool fresh = true;
        // Only rotations are compared, as the reduced set holds one operator per rotation; of two
        // with the same rotation the earlier one stays.
        for (const auto& k : kept) fresh = fresh && !Equal_Matrix(k.Rotation, t.Rotation);
        if (fresh) kept.push_back(t);
    }

    // Centre.
    const bool centric = spg.Centre_Code != 1;
    spgn.Centre_Code = spg.Centre_Code;
    spgn.Centre_Coord = spg.Centre_Coord;
    if (centric && spg.Num_Ops < static_cast<int>(spg.SymOp.size())) {
        // The operator just after the reduced set is the inversion itself, the image of the
        // identity.
        const auto inv = transform(spg.SymOp[spg.Num_Ops]);
        const Vec3<float>& t = inv.Translation;
        // An operator -1 with translation t sends x to t - x, so its fixed point is t/2. For an
        // unchanged cell and an origin moved to (1/4,0,0), an inversion at the old origin gets t =
        // -1/2, reduced to 1/2, and the centre lies at (1/4,0,0). The small threshold absorbs
        // rounding.
        if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) > 0.0006f) {
            spgn.Centre_Code = 0;
            spgn.Centre_Coord = {0.5f * t[0], 0.5f * t[1], 0.5f * t[2]};
        } else {
            spgn.Centre_Code = 2;
            spgn.Centre_Coord = {0, 0, 0};
        }
    }

    spgn.Num_Ops = static_cast<int>(kept.size());
    spgn.Num_Lattice = Nlat;
    spgn.Latt_trans.assign(Lat_Tr.begin(), Lat_Tr.begin() + Nlat);
    // For example, 4 reduced operators in a centric group with 2 lattice vectors give 4 * 2 * 2 =
    // 16.
    spgn.Multiplicity = spgn.Num_Ops * Nlat * (centric ? 2 : 1);
    spgn.SymOp = kept;
    spgn.SymOp.reserve(static_cast<std::size_t>(spgn.Multiplicity));
    if (centric) {
        // Inversion at c combined with {R|t} is {-R | 2c - t}. As k = 0 is the identity, the
        // inversion lands at index Num_Ops, where the generator list below looks for it.
        for (int k = 0; k < spgn.Num_Ops; ++k) {
            NS_Symmetry_Operator_Type t;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) t.Rotation[i][j] = -kept[k].Rotation[i][j];
                t.Translation[i] = 2.0f * spgn.Centre_Coord[i] - kept[k].Translation[i];
            }
            t.Translation = Mod1(t.Translation);
            spgn.SymOp.push_back(t);
        }
    }
    // The size is frozen before the loop because the list grows inside it. Vector 0 is the zero
    // vector and would only repeat the operators, so l starts at 1.
    const int m = static_cast<int>(spgn.SymOp.size());
    for (int l = 1; l < Nlat; ++l)
        for (int k = 0; k < m; ++k) {
            NS_Symmetry_Operator_Type t = spgn.SymOp[k];
            for (int i = 0; i < 3; ++i) t.Translation[i] += spgn.Latt_trans[l][i];
            t.Translation = Mod1(t.Translation);
            spgn.SymOp.push_back(t);
        }
    spgn.SymopSymb.resize(spgn.SymOp.size());
    for (std::size_t i = 0; i < spgn.SymOp.size(); ++i)
        spgn.SymopSymb[i] = Field_Text(Get_SymSymbR(spgn.SymOp[i].Rotation, spgn.SymOp[i].Translation), Widths::SymopSymb);

    spgn.Crystal_System = spg.Crystal_System;
    spgn.Setting_Text = Field_Text(setting, Widths::Setting_Text);
    spgn.Bravais_Text = Lattice_Texts[std::clamp(Inlat, 0, 8)];
    spgn.Centre_Text = spgn.Centre_Code == 1 ? std::string("Acentric")
                                             : "Centric, -1 at " + std::string(LTCX_Text::Stripped(
                                                                       LTCX_String_Utilities::Frac_Trans_2Dig(spgn.Centre_Coord)));
    // These are carried over from the old group, not derived from the new operators.
    spgn.Num_Gen = spg.Num_Gen;
    spgn.Point_Group = spg.Point_Group;
    spgn.Laue_Class = spg.Laue_Class;
    spgn.IT_Number = spg.IT_Number;

    spgn.Hall_Symbol = Field_Text("From:" + std::string(LTCX_Text::Trimmed(spg.Hall_Symbol)), Widths::Hall_Symbol);
    spgn.HM_Symbol = Field_Text("From:" + std::string(LTCX_Text::Trimmed(spg.HM_Symbol)), Widths::HM_Symbol);
    // The test looks at the basis alone, so a pure origin shift also keeps the symbol without
    // "From:".
    if (is_identity)
        spgn.HM_Symbol = Field_Text(packed, Widths::HM_Symbol);
    else if (spgn.IT_Number == 0)
        spgn.HM_Symbol = Field_Text("From:" + packed, Widths::HM_Symbol);

    std::vector<std::string> g;
    // A centre at the origin is expressed by the minus sign before the lattice letter; a centre
    // elsewhere needs its inversion operator as a generator of its own. Operators 2 and 3 follow,
    // the latter only when the reduced set has more than 3.
    if (spgn.Centre_Code == 2)
        g.push_back("-" + spgn.Lattice_Type);
    else
        g.push_back(spgn.Lattice_Type);
    if (spgn.Centre_Code == 0) g.push_back(spgn.SymopSymb[spgn.Num_Ops]);
    if (spgn.Num_Ops > 1) g.push_back(spgn.SymopSymb[1]);
    if (spgn.Num_Ops > 3) g.push_back(spgn.SymopSymb[2]);
    // The error state is saved so that an earlier error is still reported whatever the generator
    // call does to it.
    const bool err = ERR_Symm;
    const std::string mess = ERR_Symm_Mess;
    spgn.Gen_Hall_Symbol = Get_GenSymb_from_Gener(g, static_cast<int>(g.size()), Widths::Gen_Hall_Symbol);
    if (err) LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, mess);
}

void Copy_NS_SpG_to_SpG(const NS_Space_Group_Type& spgn, Space_Group_Type& spg) {
    // Fields that the other record lacks, such as the Wyckoff positions, keep the values set here.
    // The rotations are checked before anything is copied, so a refusal leaves no half-filled
    // group.
    Init_Space_Group(spg);
    Init_Err_Symm();
    for (int i = 0; i < spgn.Multiplicity && i < static_cast<int>(spgn.SymOp.size()); ++i)
        for (const auto& row : spgn.SymOp[i].Rotation)
            for (float r : row)
                if (std::fabs(r - std::nearbyint(r)) > 0.005f)
                    return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, "No copy was possible for SpgN to Spg "));
    spg.IT_Number = spgn.IT_Number;
    spg.HM_Symbol = spgn.HM_Symbol;
    spg.Hall_Symbol = spgn.Hall_Symbol;
    spg.Gen_Hall_Symbol = spgn.Gen_Hall_Symbol;
    spg.Crystal_System = spgn.Crystal_System;
    spg.Laue_Class = spgn.Laue_Class;
    spg.Point_Group = spgn.Point_Group;
    spg.Setting_Code = spgn.Setting_Code;
    spg.Setting_Text = spgn.Setting_Text;
    spg.Lattice_Type = spgn.Lattice_Type;
    spg.Lattice_Symbol = spgn.Lattice_Symbol;
    spg.Num_Lattice = spgn.Num_Lattice;
    spg.Latt_trans = spgn.Latt_trans;
    spg.Bravais_Text = spgn.Bravais_Text;
    spg.Centre_Text = spgn.Centre_Text;
    spg.Centre_Code = spgn.Centre_Code;
    spg.Centre_Coord = spgn.Centre_Coord;
    spg.Num_Ops = spgn.Num_Ops;
    spg.Multiplicity = spgn.Multiplicity;
    spg.Num_Gen = spgn.Num_Gen;
    spg.SymopSymb = spgn.SymopSymb;
    spg.SymOp.resize(spgn.SymOp.size());
    for (std::size_t i = 0; i < spgn.SymOp.size(); ++i) {
        // Rounding is needed, since a plain cast would turn 0.999 into 0.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                spg.SymOp[i].Rotation[r][c] = static_cast<int>(std::lround(spgn.SymOp[i].Rotation[r][c]));
        spg.SymOp[i].Translation = spgn.SymOp[i].Translation;
    }
}

}  // namespace LTCX_Crystallographic_Symmetry
