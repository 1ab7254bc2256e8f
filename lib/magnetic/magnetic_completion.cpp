// A magnetic space group completed from the operators of a file: ordered,
// split into centrings and anti-translations, reduced to representatives
// and rebuilt in the library's order.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "magnetic/magnetic_group_support.hpp"
#include "magnetic/magnetic_operators.hpp"
#include "math/fixed_format.hpp"
#include "math/norms.hpp"
#include "math/tolerance_predicates.hpp"
#include "symmetry/operator_algebra.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using detail::Is_Identity;
using detail::Is_Minus_Identity;
using LTCX_Error::Set_Error;
using LTCX_Math::Mat3;

constexpr float Zero_Key = 1.0e-4f;

float Key(const Vec3<float>& t) { return std::abs(t[0]) + std::abs(t[1]) + std::abs(t[2]); }
int Time(const Magnetic_Operator_Type& m) { return std::lround(m.Phase) < 0 ? -1 : 1; }

using LTCX_Crystallographic_Symmetry::Negated;

bool Fail(const std::string& text) {
    Set_Error(ERR_MagSym, ERR_MagSym_Mess, text);
    return false;
}

// The group's operators as one list, so that reordering moves all four
// arrays together.
struct Op {
    Symmetry_Operator_Type so;
    Magnetic_Operator_Type mo;
    std::string symb, msymb;
};

}  // namespace

bool Is_Lattice_Vector(const Vec3<float>& v, std::span<const Vec3<float>> list, int& index) {
    index = 0;
    if (LTCX_Math_General::Zbelongv(v)) return true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Vec3<float> d{v[0] - list[i][0], v[1] - list[i][1], v[2] - list[i][2]};
        if (LTCX_Math_General::Zbelongv(d)) {
            index = int(i) + 1;
            return true;
        }
    }
    return false;
}

void Complete_Magnetic_Space_Group(Magnetic_Space_Group_Type& g) {
    using LTCX_Format::Fmt_I;
    const int n = g.Multip;
    if (n < 1 || g.SymOp.size() < std::size_t(n) || g.MSymOp.size() < std::size_t(n)) {
        Fail("The identity operator is not provided in the mCIF file");
        return;
    }
    g.SymopSymb.resize(std::max<std::size_t>(g.SymopSymb.size(), n));
    g.MSymopSymb.resize(std::max<std::size_t>(g.MSymopSymb.size(), n));

    // 1. Increasing translation key; equal keys keep the order of the list.
    // Translations are taken into the cell first: x+1 is the operator x.
    for (int k = 0; k < n; ++k)
        for (float& t : g.SymOp[k].Translation) {
            t = LTCX_Math_General::Modulo_Lat(t);
            if (t > 1.0f - 1.0e-5f) t = 0.0f;
        }
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::vector<float> key(n);
    for (int k = 0; k < n; ++k) key[k] = Key(g.SymOp[k].Translation);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key[a] < key[b]; });
    std::vector<Op> ops(n);
    for (int k = 0; k < n; ++k) {
        const int s = order[k];
        ops[k] = {g.SymOp[s], g.MSymOp[s], g.SymopSymb[s], g.MSymopSymb[s]};
    }
    auto store = [&](int count) {
        g.SymOp.resize(count);
        g.MSymOp.resize(count);
        g.SymopSymb.resize(count);
        g.MSymopSymb.resize(count);
        for (int k = 0; k < count; ++k) {
            g.SymOp[k] = ops[k].so;
            g.MSymOp[k] = ops[k].mo;
            g.SymopSymb[k] = ops[k].symb;
            g.MSymopSymb[k] = ops[k].msymb;
        }
    };
    const auto zero_key = [&](int k) { return Key(ops[k].so.Translation) < Zero_Key; };

    // 2. The identity carries no time reversal: 1' is an anti-translation
    // (a grey group), never the identity, whatever the sort put first.
    int id = -1;
    for (int k = 0; k < n && id < 0; ++k)
        if (Is_Identity(ops[k].so.Rotation) && zero_key(k) && Time(ops[k].mo) > 0) id = k;
    if (id < 0) {
        store(n);
        Fail("The identity operator is not provided in the mCIF file");
        return;
    }
    const Mat3<int> one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::swap(ops[0], ops[id]);
    ops[0] = {{one, {}}, {one, 1.0f}, "x,y,z", "mx,my,mz"};

    // 3. The time-reversed inversion at the origin goes to position 2.
    for (int k = 1; k < n; ++k) {
        if (Is_Minus_Identity(ops[k].so.Rotation) && zero_key(k) && ops[k].mo.Phase < 0.0f) {
            std::swap(ops[1], ops[k]);
            ops[1] = {{Negated(one), {}}, {Negated(one), -1.0f}, "-x,-y,-z", "-mx,-my,-mz"};
            break;
        }
    }
    Init_Err_MagSym();

    // 5-6. Pure translations, with and without time reversal.
    std::vector<Vec3<float>> centrings, anti;
    std::vector<char> redundant(n, 0);
    bool primed = false;
    for (int j = 1; j < n; ++j) {
        if (Time(ops[j].mo) < 0) primed = true;
        if (!Is_Identity(ops[j].so.Rotation)) continue;
        (Time(ops[j].mo) > 0 ? centrings : anti).push_back(ops[j].so.Translation);
        redundant[j] = 1;
    }
    bool grey = false;
    for (const auto& a : anti)
        if (LTCX_Math_General::Zbelongv(a)) grey = true;
    g.MagType = grey ? 2 : !anti.empty() ? 4 : primed ? 3 : 1;
    g.Latt_trans.assign(1, Vec3<float>{});
    g.Latt_trans.insert(g.Latt_trans.end(), centrings.begin(), centrings.end());
    g.Num_Lat = int(g.Latt_trans.size());
    // A grey group's anti-translations are its centrings times 1': the record
    // keeps none, as the database groups do.
    if (grey) {
        g.Num_aLat = 0;
        g.aLatt_trans.clear();
    } else {
        g.Num_aLat = int(anti.size());
        g.aLatt_trans = anti;
    }

    // 7-8. Inversions.
    int origin = -1, inversion = -1;
    for (int j = 1; j < n; ++j) {
        if (!Is_Minus_Identity(ops[j].so.Rotation)) continue;
        if (Time(ops[j].mo) > 0) {
            if (inversion < 0) inversion = j;
            if (origin < 0 && zero_key(j)) origin = j;
        } else if (!zero_key(j)) {
            int idx = 0;
            if (Is_Lattice_Vector(ops[j].so.Translation, centrings, idx) ||
                Is_Lattice_Vector(ops[j].so.Translation, anti, idx))
                redundant[j] = 1;
        }
    }
    if (origin >= 0) redundant[origin] = 1;
    const int factor = origin >= 0 ? 2 : 1;

    // 9. Operators equal to an earlier one times a translation (or the
    // inversion at the origin) are redundant. The identity takes part, so
    // that -1' of a grey centric group falls to -1 times 1'.
    Vec3<float> c{};
    if (origin >= 0) c = ops[origin].so.Translation;
    for (int i = 0; i < n - 1; ++i) {
        const Mat3<int> minus_i = Negated(ops[i].so.Rotation);
        for (int k = i + 1; k < n; ++k) {
            if (redundant[k]) continue;
            const bool same_time = Time(ops[k].mo) == Time(ops[i].mo);
            int idx = 0;
            if (ops[k].so.Rotation == ops[i].so.Rotation) {
                Vec3<float> v;
                for (int q = 0; q < 3; ++q) v[q] = ops[k].so.Translation[q] - ops[i].so.Translation[q];
                if (Is_Lattice_Vector(v, same_time ? std::span<const Vec3<float>>(centrings) : anti, idx))
                    redundant[k] = 1;
            } else if (origin >= 0 && ops[k].so.Rotation == minus_i) {
                Vec3<float> v;
                for (int q = 0; q < 3; ++q) v[q] = c[q] - ops[k].so.Translation[q] - ops[i].so.Translation[q];
                if (Is_Lattice_Vector(v, same_time ? std::span<const Vec3<float>>(centrings) : anti, idx))
                    redundant[k] = 1;
            }
        }
    }

    // 10-11. The reduced set and the multiplicity it implies.
    const Op centre_op = inversion >= 0 ? ops[inversion] : Op{};
    std::vector<Op> reduced;
    reduced.reserve(n);
    for (int k = 0; k < n; ++k)
        if (!redundant[k]) reduced.push_back(ops[k]);
    g.NumOps = int(reduced.size());
    const long expected = long(1 + centrings.size() + anti.size()) * factor * g.NumOps;
    if (expected != n) {
        store(n);
        Fail(" Warning! Multip=" + Fmt_I(n, 4) + " Calculated Multip: " + Fmt_I(expected, 4));
        return;
    }

    // 12-14. Rebuilt: reduced set, its inversion products, then every
    // anti-translation and every centring of those.
    std::vector<Op> full;
    full.reserve(n);
    full = reduced;
    if (origin >= 0) {
        g.Centrosymmetry = "Centric (-1 at origin)";
        g.Centred = 2;
        g.Centre_At = {};
        for (int m = 0; m < g.NumOps; ++m) {
            Op p = reduced[m];
            p.so.Rotation = Negated(p.so.Rotation);
            for (int q = 0; q < 3; ++q)
                p.so.Translation[q] = LTCX_Math_General::Modulo_Lat(c[q] - p.so.Translation[q]);
            full.push_back(p);
        }
    } else if (inversion >= 0) {
        g.Centrosymmetry = "Centric (-1 not at origin)";
        g.Centred = 0;
        for (int q = 0; q < 3; ++q) g.Centre_At[q] = 0.5f * centre_op.so.Translation[q];
    } else {
        g.Centrosymmetry = "Acentric";
        g.Centred = 1;
        g.Centre_At = {};
    }
    const std::size_t base = full.size();
    for (const auto& a : anti)
        for (std::size_t m = 0; m < base && full.size() < std::size_t(n) + 1; ++m) {
            Op p = full[m];
            for (int q = 0; q < 3; ++q)
                p.so.Translation[q] = LTCX_Math_General::Modulo_Lat(p.so.Translation[q] + a[q]);
            p.mo.Rotation = Negated(p.mo.Rotation);
            p.mo.Phase = -p.mo.Phase;
            full.push_back(p);
        }
    for (const auto& l : centrings)
        for (std::size_t m = 0; m < base && full.size() < std::size_t(n) + 1; ++m) {
            Op p = full[m];
            for (int q = 0; q < 3; ++q)
                p.so.Translation[q] = LTCX_Math_General::Modulo_Lat(p.so.Translation[q] + l[q]);
            full.push_back(p);
        }
    ops = std::move(full);
    if (ops.size() != std::size_t(n)) {
        store(int(std::min(ops.size(), std::size_t(n))));
        Fail(" => Problem! the multiplicity " + Fmt_I(n, 3) +
             " has not been recovered, value of ng=" + Fmt_I(int(ops.size()), 3));
        return;
    }

    // 16. Texts in the magnetic CIF notation.
    for (auto& p : ops) {
        p.mo.Phase = float(Time(p.mo));
        detail::Operator_Texts(p.so.Rotation, p.mo.Rotation, p.so.Translation, true, p.symb, p.msymb);
    }
    store(n);
}

}  // namespace LTCX_Magnetic_Symmetry
