#include "symmetry/hall_from_generators.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "math/fixed_text.hpp"
#include "math/math_3d.hpp"
#include "symmetry/crystal_system.hpp"
#include "symmetry/hall_symbol.hpp"
#include "symmetry/lattice.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

using Twelfths = std::array<int, 3>;

struct Axis_Matrix {
    std::string_view axis;  // first character: x y z * ' "; second: the principal direction
    int order;
    Mat3<int> m;
};

// The axis symbols of the Hall notation, in the order they are tried.
const std::array<Axis_Matrix, 19> Axis_Matrices = {{
    {"x", 2, {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},   {"y", 2, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}},
    {"z", 2, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},   {"'x", 2, {{{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}}},
    {"'y", 2, {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}}}, {"'z", 2, {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}},
    {"\"x", 2, {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}},  {"\"y", 2, {{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}}},
    {"\"z", 2, {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}},  {"x", 3, {{{1, 0, 0}, {0, 0, -1}, {0, 1, -1}}}},
    {"y", 3, {{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}},   {"z", 3, {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}},
    {"*", 3, {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}},     {"x", 4, {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}},
    {"y", 4, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}},    {"z", 4, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
    {"x", 6, {{{1, 0, 0}, {0, 1, -1}, {0, 1, 0}}}},    {"y", 6, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 1}}}},
    {"z", 6, {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
}};

struct Letter {
    char c;
    Twelfths v;
};
const std::array<Letter, 8> Hall_Letters = {{{'n', {6, 6, 6}},
                                             {'a', {6, 0, 0}},
                                             {'b', {0, 6, 0}},
                                             {'c', {0, 0, 6}},
                                             {'d', {3, 3, 3}},
                                             {'u', {3, 0, 0}},
                                             {'v', {0, 3, 0}},
                                             {'w', {0, 0, 3}}}};

struct Hall_Term {
    int Order = 0;
    std::string Axis;   // up to 2 characters
    std::string Trans;  // up to 3 characters
};

int Mod12(int v) { return ((v % 12) + 12) % 12; }

// The translation with the smallest component sum among t and t minus each
// centring vector of the lattice.
Twelfths Reduce_By_Lattice(const Twelfths& t, char lattice) {
    static const Twelfths A{0, 6, 6}, B{6, 0, 6}, C{6, 6, 0}, I{6, 6, 6}, R1{8, 4, 4}, R2{4, 8, 8};
    const Twelfths* alts[3] = {};
    int n = 0;
    switch (lattice) {
        case 'A':
            alts[n++] = &A;
            break;
        case 'B':
            alts[n++] = &B;
            break;
        case 'C':
            alts[n++] = &C;
            break;
        case 'I':
            alts[n++] = &I;
            break;
        case 'R':
            alts[n++] = &R1, alts[n++] = &R2;
            break;
        case 'F':
            alts[n++] = &C, alts[n++] = &B, alts[n++] = &A;
            break;
        default:
            return t;
    }
    Twelfths best = t;
    int best_sum = t[0] + t[1] + t[2];
    for (int k = 0; k < n; ++k) {
        Twelfths a;
        for (int i = 0; i < 3; ++i) a[i] = Mod12(t[i] - (*alts[k])[i] + 48);
        const int s = a[0] + a[1] + a[2];
        if (s < best_sum) best = a, best_sum = s;
    }
    return best;
}

// At most three letters; what no letter covers is dropped.
std::string Letters(Twelfths t) {
    std::string out;
    for (int pass = 0; pass < 3; ++pass) {
        if (t[0] == 0 && t[1] == 0 && t[2] == 0) break;
        for (const auto& l : Hall_Letters) {
            if (t[0] >= l.v[0] && t[1] >= l.v[1] && t[2] >= l.v[2]) {
                for (int i = 0; i < 3; ++i) t[i] -= l.v[i];
                out += l.c;
                break;
            }
        }
    }
    return out;
}

bool Is_Mark(char c) { return c == '\'' || c == '"'; }

// A group as the sorted set of its operators modulo whole cells (inverted
// half and centring copies included), translations in 24ths: two records of
// the same group in the same setting have the same key.
using Op_Key = std::array<int, 12>;
using Group_Key = std::vector<Op_Key>;

Group_Key Key_Of(std::span<const Symmetry_Operator_Type> ops, int centre_code, const Vec3<float>& centre,
                 std::span<const Vec3<float>> centring) {
    Group_Key key;
    key.reserve(ops.size() * 2 * std::max<std::size_t>(centring.size(), 1));
    const Vec3<float> zero{0.0f, 0.0f, 0.0f};
    auto add = [&](const Mat3<int>& r, const Vec3<float>& t) {
        for (const auto& l : centring.empty() ? std::span<const Vec3<float>>(&zero, 1) : centring) {
            Op_Key k{};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) k[3 * i + j] = r[i][j];
                k[9 + i] = ((static_cast<int>(std::lround(24.0f * (t[i] + l[i]))) % 24) + 24) % 24;
            }
            key.push_back(k);
        }
    };
    const Vec3<float> c = centre_code == 0 ? centre : zero;
    for (const auto& op : ops) {
        add(op.Rotation, op.Translation);
        if (centre_code == 0 || centre_code == 2) {
            Vec3<float> t;
            for (int i = 0; i < 3; ++i) t[i] = 2.0f * c[i] - op.Translation[i];
            add(Negated(op.Rotation), t);
        }
    }
    std::sort(key.begin(), key.end());
    key.erase(std::unique(key.begin(), key.end()), key.end());
    return key;
}

// The keys of the 612 settings, made once from their Hall symbols. The Hall
// reader sets the lattice and error states; both are restored.
const std::vector<Group_Key>& Setting_Keys() {
    static const std::vector<Group_Key> keys = [] {
        const std::string lat_ch = Lat_Ch;
        const int inlat = Inlat, nlat = Nlat;
        const auto lat_tr = Lat_Tr;
        const bool err = ERR_Symm;
        const std::string mess = ERR_Symm_Mess;
        using LTCX_Symmetry_Tables::Spgr_Info;
        if (Spgr_Info.empty()) LTCX_Symmetry_Tables::Set_Spgr_Info();
        std::vector<Group_Key> out;
        out.reserve(Spgr_Info.size());
        for (const auto& row : Spgr_Info) {
            const Hall_Result h = Get_SO_from_Hall(LTCX_Text::Trimmed(row.Hall_Symbol));
            const std::vector<Vec3<float>> centring =
                Conventional_Centring(h.Bravais.size() > 1 ? h.Bravais[1] : 'P');
            out.push_back(ERR_Symm ? Group_Key{} : Key_Of(h.Ops, h.Centre_Code, h.Centre_Coord, centring));
        }
        Lat_Ch = lat_ch, Inlat = inlat, Nlat = nlat, Lat_Tr = lat_tr;
        ERR_Symm = err, ERR_Symm_Mess = mess;
        return out;
    }();
    return keys;
}

}  // namespace

namespace {

Group_Key Key_Of_Record(std::span<const Symmetry_Operator_Type> ops, int centre_code, const Vec3<float>& centre,
                        char lattice, std::span<const Vec3<float>> centring) {
    std::vector<Vec3<float>> vectors;
    if (lattice == 'Z')
        vectors.assign(centring.begin(), centring.end());
    else
        vectors = Conventional_Centring(lattice);
    return Key_Of(ops, centre_code, centre, vectors);
}

int Row_Of_Key(const Group_Key& key) {
    const auto& keys = Setting_Keys();
    for (std::size_t r = 0; r < keys.size(); ++r)
        if (keys[r] == key) return static_cast<int>(r) + 1;
    return 0;
}

}  // namespace

int Find_Setting_Row(std::span<const Symmetry_Operator_Type> ops, int centre_code, const Vec3<float>& centre,
                     char lattice, std::span<const Vec3<float>> centring) {
    return Row_Of_Key(Key_Of_Record(ops, centre_code, centre, lattice, centring));
}

bool Same_Setting(int r1, int r2) {
    const auto& keys = Setting_Keys();
    if (r1 < 1 || r2 < 1 || r1 > static_cast<int>(keys.size()) || r2 > static_cast<int>(keys.size()))
        return false;
    return keys[r1 - 1] == keys[r2 - 1];
}

void Get_HallSymb_from_Gener(Space_Group_Type& spg, std::string* hall_text) {
    const int nops = std::min<int>(spg.Num_Ops, static_cast<int>(spg.SymOp.size()));
    const char lattice = spg.Lattice_Type.empty() ? 'P' : spg.Lattice_Type[0];
    const bool centric = spg.Centre_Code == 0 || spg.Centre_Code == 2;
    const Vec3<float> centre = spg.Centre_Code == 0 ? spg.Centre_Coord : Vec3<float>{0.0f, 0.0f, 0.0f};

    std::array<Hall_Term, 4> terms{};
    int nterms = 0;
    std::string symbol;

    // Lattice part and centre term.
    if (spg.Centre_Code == 0 || spg.Centre_Code == 1) {
        symbol = std::string(1, lattice);
    } else if (spg.Centre_Code == 2) {
        symbol = "-" + std::string(1, lattice);
    }
    if (spg.Centre_Code == 0) {
        Twelfths t;
        for (int i = 0; i < 3; ++i) t[i] = static_cast<int>(std::lround(24.0f * spg.Centre_Coord[i]));
        terms[0] = Hall_Term{-1, "z", Letters(Reduce_By_Lattice(t, lattice))};
        nterms = 1;
    }

    // The operators that lie along a Hall axis, higher orders first, equal
    // orders in their given order. An improper operator of a centric group is
    // replaced by its product with the inversion, x -> -Rx + 2c - t.
    struct Candidate {
        int order;
        const Axis_Matrix* axis;
        Vec3<float> t;
    };
    std::array<Candidate, 192> cand{};
    int p = 0;
    int count[7] = {};
    for (int order = 6; order >= 1; --order) {
        for (int k = 0; k < nops && p < 192; ++k) {
            Mat3<int> r = spg.SymOp[k].Rotation;
            Vec3<float> t = spg.SymOp[k].Translation;
            if (centric && LTCX_Math_3D::Determ_A_I(r) < 0) {
                r = Negated(r);
                for (int i = 0; i < 3; ++i) t[i] = 2.0f * centre[i] - t[i];
            }
            const int o = Axes_Rotation(r);
            if (std::abs(o) != order) continue;
            const Mat3<int> proper = o < 0 ? Negated(r) : r;
            const Axis_Matrix* found = nullptr;
            for (const auto& a : Axis_Matrices)
                if (a.order == std::abs(o) && a.m == proper) {
                    found = &a;
                    break;
                }
            if (!found) continue;
            cand[p++] = Candidate{o, found, t};
            ++count[order];
        }
    }
    if (count[6] > 0) count[3] = 0;  // threefolds inside a sixfold axis are not terms
    if (p == 0) terms[nterms++] = Hall_Term{1, "z", ""};

    for (int k = 0; k < p; ++k) {
        const int o = cand[k].order, n = std::abs(o);
        if (count[n] == 0) continue;
        const std::string_view axis = cand[k].axis->axis;
        Twelfths t;
        for (int i = 0; i < 3; ++i) t[i] = Mod12(static_cast<int>(std::lround(12.0f * cand[k].t[i])) + 48);
        t = Reduce_By_Lattice(t, lattice);
        std::string trans;
        if ((n == 3 || n == 6) && (axis == "x" || axis == "y" || axis == "z")) {
            const int ax = axis[0] - 'x';
            if (t[(ax + 1) % 3] == 0 && t[(ax + 2) % 3] == 0) {
                const int v = t[ax];
                char digit = 0;
                if (n == 3) digit = v == 4 ? '1' : v == 8 ? '2' : 0;
                if (n == 6) digit = v == 2 ? '1' : v == 4 ? '2' : v == 8 ? '4' : v == 10 ? '5' : 0;
                if (digit) {
                    trans = std::string(1, digit);
                    t[ax] = 0;
                }
            }
        }
        trans += Letters(t);

        const int c2 = count[2], c3 = count[3], c4 = count[4], c6 = count[6];
        bool add = false, both = false;
        const char a0 = axis[0];
        const char a1 = axis.size() > 1 ? axis[1] : ' ';
        if (p == 1) {
            add = true;
        } else if (c6 > 0) {
            if (n == 6 && a0 == 'z') add = true;
            if (n == 2 && Is_Mark(a0) && a1 == 'z') add = both = true;
        } else if (c4 > 0) {
            add = (n == 4 && a0 == 'z') || (n == 3 && a0 == '*') || (n == 2 && a0 == 'x');
        } else if (c3 > 0) {
            if (n == 3 && (a0 == 'z' || a0 == '*')) add = true;
            // Of the marked twofolds only those about z are terms: on
            // rhombohedral axes the three 2' axes are images of each other
            // under 3*, and 2'z is the one the symbol names.
            if (n == 2 && (a0 == 'z' || a0 == 'x' || (Is_Mark(a0) && a1 == 'z'))) add = both = true;
        } else if (c2 > 0) {
            add = n == 2 && (a0 == 'z' || a0 == 'x');
        }
        if (!add) continue;
        if (nterms == 4) return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " Error in generators"));
        terms[nterms++] = Hall_Term{o, both ? std::string(axis) : std::string(1, a0), trans};
    }

    // A primed and a double-primed twofold name the same group: keep one.
    if (nterms >= 2) {
        int prime = -1, dprime = -1;
        for (int k = 0; k < nterms; ++k) {
            if (!terms[k].Axis.empty() && terms[k].Axis[0] == '\'') prime = k;
            if (!terms[k].Axis.empty() && terms[k].Axis[0] == '"') dprime = k;
        }
        if (prime >= 0 && dprime >= 0) {
            const bool prime_on_z = terms[prime].Axis.size() > 1 && terms[prime].Axis[1] == 'z';
            const int drop = prime_on_z ? dprime : prime;
            for (int k = drop; k + 1 < nterms; ++k) terms[k] = terms[k + 1];
            --nterms;
        }
    }

    auto ord = [&](int k) { return std::abs(terms[k].Order); };
    auto rotate = [&](int a, int b, int c) {  // (a, b, c) become (b, c, a)
        Hall_Term s = terms[a];
        terms[a] = terms[b];
        terms[b] = terms[c];
        terms[c] = s;
    };
    if (nterms == 4) {
        if (ord(0) == 1) {
            Hall_Term s = terms[0];
            terms[0] = terms[1], terms[1] = terms[2], terms[2] = terms[3], terms[3] = s;
        }
        if (ord(1) == 1) rotate(1, 2, 3);
        if (ord(2) == 1) std::swap(terms[2], terms[3]);
        if (ord(0) == 3) rotate(0, 1, 2);
        if (ord(1) == 3) std::swap(terms[1], terms[2]);
    } else if (nterms == 3) {
        if (ord(0) == 1 || ord(0) == 3) rotate(0, 1, 2);
        if (ord(1) == 1 || ord(1) == 3) std::swap(terms[1], terms[2]);
    }
    if (nterms >= 2 && (ord(0) < ord(1) || (ord(0) == ord(1) && terms[1].Axis.substr(0, 1) == "z")))
        std::swap(terms[0], terms[1]);

    for (int k = 0; k < nterms; ++k) {
        const Hall_Term& term = terms[k];
        const int n = std::abs(term.Order);
        const char a0 = term.Axis.empty() ? ' ' : term.Axis[0];
        bool write_axis = false;
        if (k == 0) {
            write_axis = a0 != 'z';
        } else if (k == 1) {
            const int n1 = ord(0);
            if (n == 2 && (n1 == 2 || n1 == 4))
                write_axis = a0 != 'x';
            else if (n == 2 && (n1 == 3 || n1 == 6))
                write_axis = a0 != '\'';
            else if (n == 2)
                write_axis = false;
            else
                write_axis = n != 1;
        } else if (k == 2) {
            write_axis = n != 3 && n != 1;
        }
        symbol += " " + std::to_string(term.Order);
        if (write_axis && a0 != ' ') symbol += a0;
        symbol += term.Trans;
    }

    // A centric symbol names its inversion once, in the lattice part; an
    // improper term left behind it loses its sign. An acentric symbol keeps
    // its improper terms ("P -4 -2" is another group than "P -4 2").
    if (!symbol.empty() && symbol[0] == '-') {
        const std::size_t last = symbol.rfind('-');
        if (last != 0) symbol.erase(last, 1);
    }

    // The settings table: a row names the group only when its operators, in
    // its setting, are exactly these (centre and centring included). The
    // symbol written has no change of basis and names the centring and the
    // centre in one way only, so a setting tabulated under another spelling
    // ("P 31 2c (0 0 1)", "-C 2a" for "-C 2b", "B 2ab 2c -1ac") is found by
    // its operators; a symbol that a row shares with a smaller or shifted
    // group (the 48 operators of a cubic F group on primitive axes write
    // "-P 3* 2", the symbol of R -3 m:r) names nothing.
    using LTCX_Symmetry_Tables::Spgr_Info;
    if (Spgr_Info.empty()) LTCX_Symmetry_Tables::Set_Spgr_Info();
    int found = 0;
    if (nops > 0) {
        const Group_Key key =
            Key_Of_Record(std::span(spg.SymOp).first(nops), spg.Centre_Code, spg.Centre_Coord, lattice, spg.Latt_trans);
        const auto& keys = Setting_Keys();
        for (int r = 1; r <= static_cast<int>(Spgr_Info.size()); ++r) {
            if (LTCX_Text::Trimmed(Spgr_Info[r - 1].Hall_Symbol) != symbol) continue;
            if (keys[r - 1] == key) found = r;
            break;
        }
        if (found == 0) found = Row_Of_Key(key);
    }
    if (!symbol.empty() && symbol[0] != '-') symbol.insert(0, " ");

    if (found > 0) {
        const auto& row = Spgr_Info[found - 1];
        spg.IT_Number = row.IT_Number;
        spg.HM_Symbol = Field_Text(row.HM_Symbol, Widths::HM_Symbol);
        spg.Hall_Symbol = Field_Text(row.Hall_Symbol, Widths::Hall_Symbol);
        spg.Setting_Code = Field_Text(row.Setting_Code, Widths::Setting_Code);
        const bool err = ERR_Symm;
        const std::string mess = ERR_Symm_Mess;
        Get_Laue_Str(row.Laue_Index, spg.Laue_Class);
        Get_PointGroup_Str(row.PG_Index, spg.Point_Group);
        ERR_Symm = err;  // an error left by an earlier call stays
        ERR_Symm_Mess = mess;
        spg.Setting_Text = "Tabulated Setting";
        for (int i = 0; i < 3; ++i) {
            spg.Asym_Unit[i][0] = row.Asu_Box[i] / 24.0f;
            spg.Asym_Unit[i][1] = row.Asu_Box[i + 3] / 24.0f;
        }
    } else {
        spg.HM_Symbol = "Unknown";
        spg.Setting_Code = "Gen.";
        spg.Setting_Text = "Non-standard Setting";
    }
    if (hall_text) *hall_text = LTCX_Text::Fixed_Text(symbol, 40);
}

}  // namespace LTCX_Crystallographic_Symmetry
