/*
 * Chooses one representative of each set of symmetry-equivalent reflections by testing indices
 * against the asymmetric unit of a Laue class. A group is first reduced to a class, from its
 * number or its symbol, and Rule then answers with the triple, its opposite, or zero when neither
 * lies in the unit. Asu_Selector holds the class so that many triples can be tested without
 * working it out again, and converts rhombohedral indices on the way. Get_Hequiv_Asu runs the
 * operators until an image passes, but only after Asu_Rule_Fits has confirmed that the group's
 * axes are those the rule assumes.
 */
#include "crystal/reciprocal_asu.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "math/fixed_text.hpp"

namespace LTCX_Reflections_Utilities {

using LTCX_Error::Set_Error;
using LTCX_Text::Trimmed;

namespace {

// The answer for "not in the unit". The triple (0,0,0) gives the same answer, so callers can't
// tell the two apart.
constexpr Vec3<int> Zero{0, 0, 0};

// h or -h, whichever has its first non-zero index (in the order a, b, c)
// positive. Every Laue class holds the inversion, so both are equivalent.
Vec3<int> Canonical(const Vec3<int>& h, int a, int b, int c) {
    // With the order 2, 0, 1 the triple (-1,2,0) has l = 0, so h = -1 leads and the result is
    // (1,-2,0).
    const int lead = h[a] != 0 ? h[a] : (h[b] != 0 ? h[b] : h[c]);
    return lead < 0 ? Vec3<int>{-h[0], -h[1], -h[2]} : h;
}

// None means that no rule applies: Rule then gives zero for every triple, and Asu_Rule_Fits and
// Write_Asu test for it explicitly.
enum class Laue { None, Tric, Mono_a, Mono_b, Mono_c, Orth, T4m, T4mmm, T3, T3m, T31m, H6m, H6mmm, Cm3, Cm3m };

// The spelling must match exactly once outer blanks are trimmed. "2/m" names no axis and is read
// as b unique; an unknown symbol gives None.
Laue Laue_Of_Symbol(std::string_view laue) {
    static constexpr std::array<std::pair<std::string_view, Laue>, 12> Symbols{{{"-1", Laue::Tric},
                                                                                 {"2/m", Laue::Mono_b},
                                                                                 {"mmm", Laue::Orth},
                                                                                 {"4/m", Laue::T4m},
                                                                                 {"4/mmm", Laue::T4mmm},
                                                                                 {"-3", Laue::T3},
                                                                                 {"-3m", Laue::T3m},
                                                                                 {"-31m", Laue::T31m},
                                                                                 {"6/m", Laue::H6m},
                                                                                 {"6/mmm", Laue::H6mmm},
                                                                                 {"m-3", Laue::Cm3},
                                                                                 {"m-3m", Laue::Cm3m}}};
    const std::string_view s = Trimmed(laue);
    for (const auto& [name, cls] : Symbols)
        if (s == name) return cls;
    // The symmetry module spells the trigonal classes with their axes.
    if (s == "-3m1") return Laue::T3m;
    return Laue::None;
}

bool In_List(int n, std::initializer_list<int> list) {
    for (int v : list)
        if (v == n) return true;
    return false;
}

// The class of a group: by its number when it has one (the monoclinic axis
// from the setting), otherwise by its Laue symbol. Numbers outside 1..230,
// 231 included, have no tabulated class and go by the symbol.
Laue Laue_Of_Group(const Space_Group_Type& spg) {
    const int n = spg.IT_Number;
    if (n < 1 || n > 230) return Laue_Of_Symbol(spg.Laue_Class);
    if (n <= 2) return Laue::Tric;
    if (n <= 15) {
        // A setting code without a recognised axis letter, an empty one included, falls back to b
        // unique.
        switch (Unique_Axis_Letter(spg.Setting_Code)) {
            case 'c': return Laue::Mono_c;
            case 'a': return Laue::Mono_a;
            default: return Laue::Mono_b;
        }
    }
    if (n <= 74) return Laue::Orth;
    if (n <= 88) return Laue::T4m;
    if (n <= 142) return Laue::T4mmm;
    if (n <= 148) return Laue::T3;
    // The listed groups have their two-fold axes or mirrors in the other orientation relative to
    // the hexagonal axes: 149 goes to T31m and 150 to T3m.
    if (n <= 167) return In_List(n, {149, 151, 153, 157, 159, 162, 163}) ? Laue::T31m : Laue::T3m;
    if (n <= 176) return Laue::H6m;
    if (n <= 194) return Laue::H6mmm;
    if (n <= 206) return Laue::Cm3;
    return Laue::Cm3m;
}

// Indices whose sums of two could overflow lie in no unit: no cell diffracts
// them, and the rules below add and negate indices.
bool Within(long long h) { return h >= -Max_Asu_Index && h <= Max_Asu_Index; }

// The result can be the opposite of the input, so a caller that needs to know which one was chosen
// has to compare. The range test comes first because Canonical already negates indices.
Vec3<int> Rule(const Vec3<int>& hin, Laue cls) {
    if (!Within(hin[0]) || !Within(hin[1]) || !Within(hin[2])) return Zero;
    switch (cls) {
        // The inversion is the only symmetry here, so fixing the sign is enough and every non-zero
        // triple within range has an answer.
        case Laue::Tric: return Canonical(hin, 2, 0, 1);
        case Laue::Mono_b: {
            // After this l is not negative. For (1,-2,3) the sign stays and k < 0 rejects it; its
            // two-fold mate (-1,-2,-3) becomes (1,2,3) and is accepted, so one of the pair
            // remains.
            const Vec3<int> c = Canonical(hin, 2, 1, 0);
            const int h = c[0], k = c[1], l = c[2];
            return (l != 0 && k >= 0) || (l == 0 && h >= 0) ? c : Zero;
        }
        case Laue::Mono_c: {
            // The two-fold axis along c keeps l and reverses h and k, so k decides, and h when k =
            // 0: (2,-1,3) is rejected and its mate (-2,1,3) accepted.
            const Vec3<int> c = Canonical(hin, 2, 1, 0);
            const int h = c[0], k = c[1];
            return k > 0 || (k == 0 && h >= 0) ? c : Zero;
        }
        case Laue::Mono_a: {
            // h > 0 holds both (h, k, l) and (h, -k, -l): l decides, and k
            // when l = 0; with h = 0 the canonical sign already chose one.
            const Vec3<int> c = Canonical(hin, 0, 2, 1);
            const int h = c[0], k = c[1], l = c[2];
            return h == 0 || l > 0 || (l == 0 && k >= 0) ? c : Zero;
        }
        default: break;
    }
    // The remaining classes make the first non-zero of h, k, l positive, so h is never negative
    // below. Changing this order would change which triples the conditions accept.
    const Vec3<int> c = Canonical(hin, 0, 1, 2);
    const int h = c[0], k = c[1], l = c[2];
    bool in = false;
    switch (cls) {
        case Laue::Orth: in = h >= 0 && k >= 0 && l >= 0; break;
        // The boundary k = 0 with h > 0 is left out because a four-fold turn carries it onto h =
        // 0: (2,0,1) is rejected and (0,2,1) accepted.
        case Laue::T4m: in = (h == 0 && k >= 0 && l >= 0) || (h >= 1 && k >= 1 && l >= 0); break;
        case Laue::T4mmm: in = h >= 0 && k >= 0 && l >= 0 && h >= k; break;
        case Laue::T3: in = (h == 0 && k == 0 && l > 0) || (h + k > 0 && l > 0) || (h >= 1 && k >= 0 && l == 0); break;
        // Above the plane l = 0 the unit is the sector between a* and b*,
        // in the plane half of it; nothing below, as the generators expect.
        case Laue::T3m: in = l >= 0 && ((k >= 0 && k <= h) || (k > 0 && l > 0)); break;
        // Where k > 0 the sign of l is free, unlike in T3m: (2,1,-3) is accepted here and rejected
        // there.
        case Laue::T31m: in = (h >= k && k > 0) || (k == 0 && h >= 0 && l >= 0); break;
        case Laue::H6m: in = (h >= 1 && k >= 1 && l >= 0) || (h == 0 && k >= 0 && l >= 0); break;
        case Laue::H6mmm: in = k >= 0 && k <= h && l >= 0; break;
        // Keeps one of the three cyclic permutations. Of (3,2,1), (2,1,3) and (1,3,2) only the
        // first passes; of (3,1,1), (1,3,1) and (1,1,3) only the first, through the k = l branch.
        case Laue::Cm3: in = l >= 0 && ((k == l && l <= h) || (l < h && l < k)); break;
        case Laue::Cm3m: in = l >= 0 && l <= k && k <= h; break;
        default: break;
    }
    return in ? c : Zero;
}

// Wording for Write_Asu alone. Rule doesn't read it, so a changed condition there needs its text
// changed here by hand.
std::string_view Condition_Text(Laue cls) {
    switch (cls) {
        case Laue::Tric: return "hkl: l >=0    hk0: h >=0    0k0: k >=0";
        case Laue::Mono_b: return "hkl: k >=0, l >=0   hk0: h >=0";
        case Laue::Mono_c: return "hkl: k >=0, l >=0   h0l: h >=0";
        case Laue::Mono_a: return "hkl: h >=0, l >=0   0kl: l >=0";
        case Laue::Orth: return "hkl: h >=0, k >=0, l >=0";
        case Laue::T4m: return "hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0";
        case Laue::T4mmm: return "hkl: h >=0, k >=0, l >=0 and h >=k";
        case Laue::T3: return "hkl: h+k>0, l>0    hk0: h>0, k>=0";
        case Laue::T31m: return "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0";
        case Laue::T3m: return "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0 ";
        case Laue::H6m: return "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0 ";
        case Laue::H6mmm: return "hkl: h >=0, k >=0, l >=0 with h >=k";
        case Laue::Cm3: return "hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k";
        case Laue::Cm3m: return "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l";
        default: return {};
    }
}

}  // namespace

// Either the Laue symbol carries the R suffix, or a trigonal number comes with the setting code
// "R". A trigonal group without either is treated as having hexagonal axes.
bool Rhombohedral_Axes(const Space_Group_Type& spg) {
    const std::string_view laue = Trimmed(spg.Laue_Class);
    if (laue == "-3 R" || laue == "-3m R") return true;
    return spg.IT_Number >= 143 && spg.IT_Number <= 167 && Trimmed(spg.Setting_Code) == "R";
}

// A leading minus is skipped: "b1" gives b and "-c1" gives c. An empty code or a lone minus gives
// a blank.
char Unique_Axis_Letter(std::string_view setting_code) {
    if (setting_code.empty()) return ' ';
    if (setting_code[0] == '-') return setting_code.size() > 1 ? setting_code[1] : ' ';
    return setting_code[0];
}

Vec3<int> Asu_Hkl_Triclinic(const Vec3<int>& h) { return Rule(h, Laue::Tric); }

// A blank axis means b. Any axis other than a, b or c gives zero, the same answer as a triple
// outside the unit.
Vec3<int> Asu_Hkl_Monoclinic(const Vec3<int>& h, std::string_view axis) {
    const std::string_view a = Trimmed(axis);
    if (a.empty() || a == "b") return Rule(h, Laue::Mono_b);
    if (a == "c") return Rule(h, Laue::Mono_c);
    if (a == "a") return Rule(h, Laue::Mono_a);
    return Zero;
}

Vec3<int> Asu_Hkl_Orthorhombic(const Vec3<int>& h) { return Rule(h, Laue::Orth); }

namespace {
// A symbol from another family gives zero instead of being tested by its own rule, so "mmm" passed
// to the tetragonal function accepts nothing.
Vec3<int> Rule_Of_Family(const Vec3<int>& h, std::string_view laue, std::initializer_list<Laue> allowed) {
    const Laue cls = Laue_Of_Symbol(laue);
    for (Laue a : allowed)
        if (a == cls) return Rule(h, cls);
    return Zero;
}
}  // namespace

Vec3<int> Asu_Hkl_Tetragonal(const Vec3<int>& h, std::string_view laue) {
    return Rule_Of_Family(h, laue, {Laue::T4m, Laue::T4mmm});
}
// The indices are taken on hexagonal axes. The spellings "-3 R" and "-3m R" are not in the symbol
// table and give zero here; groups with rhombohedral axes go through Asu_Selector.
Vec3<int> Asu_Hkl_Trigonal(const Vec3<int>& h, std::string_view laue) {
    return Rule_Of_Family(h, laue, {Laue::T3, Laue::T3m, Laue::T31m});
}
Vec3<int> Asu_Hkl_Hexagonal(const Vec3<int>& h, std::string_view laue) {
    return Rule_Of_Family(h, laue, {Laue::H6m, Laue::H6mmm});
}
Vec3<int> Asu_Hkl_Cubic(const Vec3<int>& h, std::string_view laue) {
    return Rule_Of_Family(h, laue, {Laue::Cm3, Laue::Cm3m});
}

namespace {

// The R spellings are resolved here because Laue_Of_Symbol doesn't know them. Otherwise the usual
// route applies, by which group 146 gives T3 and 166 gives T3m.
Laue Laue_Of_Rhombohedral(const Space_Group_Type& spg) {
    const std::string_view laue = Trimmed(spg.Laue_Class);
    if (laue == "-3 R") return Laue::T3;
    if (laue == "-3m R") return Laue::T3m;
    return Laue_Of_Group(spg);
}

// Works out the class again on each call; a loop over many triples is better served by one
// Asu_Selector.
Vec3<int> Group_Rule(const Vec3<int>& h, const Space_Group_Type& spg) { return Asu_Selector(spg)(h); }

// Generators of the Laue group each rule is made for, in the axes the rule
// expects (direct-space matrices; -1 is in every Laue group).
using M3 = Mat3<int>;
constexpr M3 Two_X{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, Two_Y{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
    Two_Z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, Four_Z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
    Three_Z{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, Six_Z{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
    Two_110{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, Two_1m10{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}},
    Three_111{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};

// With rhombohedral axes the three-fold axis permutes the three cell axes, so other matrices are
// needed for the same class. An empty list for Tric means that nothing beyond the inversion is
// required.
std::vector<M3> Rule_Generators(Laue cls, bool rhombohedral) {
    if (rhombohedral) {
        if (cls == Laue::T3) return {Three_111};
        if (cls == Laue::T3m) return {Three_111, Two_1m10};
        return {};
    }
    switch (cls) {
        case Laue::Tric: return {};
        case Laue::Mono_a: return {Two_X};
        case Laue::Mono_b: return {Two_Y};
        case Laue::Mono_c: return {Two_Z};
        case Laue::Orth: return {Two_Z, Two_Y};
        case Laue::T4m: return {Four_Z};
        case Laue::T4mmm: return {Four_Z, Two_X};
        case Laue::T3: return {Three_Z};
        case Laue::T3m: return {Three_Z, Two_110};
        case Laue::T31m: return {Three_Z, Two_1m10};
        case Laue::H6m: return {Six_Z};
        case Laue::H6mmm: return {Six_Z, Two_110};
        case Laue::Cm3: return {Two_Z, Three_111};
        case Laue::Cm3m: return {Four_Z, Three_111};
        default: return {};
    }
}

}  // namespace

// The initialiser of cls_ reads rhombohedral_, so the class must declare rhombohedral_ first,
// since members are initialised in order of declaration.
Asu_Selector::Asu_Selector(const Space_Group_Type& spg)
    : rhombohedral_(Rhombohedral_Axes(spg)),
      cls_(int(rhombohedral_ ? Laue_Of_Rhombohedral(spg) : Laue_Of_Group(spg))) {}

// With rhombohedral axes the indices are taken to hexagonal ones and the
// answer back.
Vec3<int> Asu_Selector::operator()(const Vec3<int>& h) const {
    if (!rhombohedral_) return Rule(h, Laue(cls_));
    // (1,0,0) becomes H = 1, K = 0, L = 1, which the T3 rule accepts. The sums are formed in long
    // long so that large indices reach the range test without overflowing.
    const long long H = (long long)h[0] - h[1], K = (long long)h[1] - h[2], L = (long long)h[0] + h[1] + h[2];
    if (!Within(H) || !Within(K) || !Within(L)) return Zero;
    const Vec3<int> hex{int(H), int(K), int(L)};
    const Vec3<int> r = Rule(hex, Laue(cls_));
    if (r == Zero) return Zero;
    // Rule hands back either its input or the opposite, so the comparison alone tells which sign
    // to give the original triple, and no back transformation is needed. For (-1,0,0) the rule
    // turns (-1,0,-1) into (1,0,1), and the answer is (1,0,0).
    return r == hex ? h : Vec3<int>{-h[0], -h[1], -h[2]};
}

Vec3<int> Asu_Hkl(const Vec3<int>& h, const Space_Group_Type& spg) { return Group_Rule(h, spg); }

bool Asu_Rule_Fits(const Space_Group_Type& spg) {
    const bool rhombohedral = Rhombohedral_Axes(spg);
    const Laue cls = rhombohedral ? Laue_Of_Rhombohedral(spg) : Laue_Of_Group(spg);
    if (cls == Laue::None) return false;
    // Multiplicity is cut to the operators present; with none there is nothing to compare and the
    // rule is refused.
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(spg.Multiplicity, 0)), spg.SymOp.size());
    if (n == 0) return false;
    // A generator counts as present with either sign, because a group without a centre may hold
    // only the rotation multiplied by the inversion, as with a mirror in place of a two-fold axis.
    const auto in_group = [&](const M3& r) {
        for (std::size_t i = 0; i < n; ++i) {
            const M3& g = spg.SymOp[i].Rotation;
            bool same = true, minus = true;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    same = same && g[a][b] == r[a][b];
                    minus = minus && g[a][b] == -r[a][b];
                }
            if (same || minus) return true;
        }
        return false;
    };
    // The group's Laue class has the rule's order: holding the rule's
    // generators, the two Laue groups are one.
    for (const M3& r : Rule_Generators(cls, rhombohedral))
        if (!in_group(r)) return false;
    return true;
}

Vec3<int> Get_Hequiv_Asu(const Vec3<int>& h, const Space_Group_Type& spg) {
    const int n = std::min<int>(spg.Num_Ops, int(spg.SymOp.size()));
    if (!Asu_Rule_Fits(spg)) {
        // The rule is made for other axes: the largest image of h (and of
        // -h) is the one every equivalent of h gives.
        Vec3<int> best = h;
        // This branch runs through the full multiplicity, not only the reduced operators, and
        // tries both signs. The largest is taken by h, then k, then l, so (1,-2,0) is preferred to
        // (-1,2,0).
        const int all = std::min<int>(spg.Multiplicity, int(spg.SymOp.size()));
        for (int i = 0; i < std::max(n, all); ++i)
            for (const int sign : {1, -1}) {
                Vec3<int> k = Hr_I(h, spg.SymOp[i].Rotation);
                if (sign < 0) k = {-k[0], -k[1], -k[2]};
                if (std::lexicographical_compare(best.begin(), best.end(), k.begin(), k.end())) best = k;
            }
        return best;
    }
    // Built once before the loop, so the class is not derived again for every operator.
    const Asu_Selector rule(spg);
    Vec3<int> k = h;
    for (int i = 0; i < n; ++i) {
        k = Hr_I(h, spg.SymOp[i].Rotation);
        const Vec3<int> r = rule(k);
        // The first image that passes is returned. The opposite needs no separate attempt, since
        // the rule already considers it.
        if (r != Zero) return r;
    }
    // Reached when no image passes, as for (0,0,0): the result is the last image tried, or h
    // itself when there are no operators. It is not marked as a failure.
    return k;
}

void Write_Asu(const Space_Group_Type& spg, std::ostream& out) {
    const Laue cls = Rhombohedral_Axes(spg) ? Laue_Of_Rhombohedral(spg) : Laue_Of_Group(spg);
    // Without a class the error is set and nothing is written to out.
    if (cls == Laue::None) {
        Set_Error(ERR_Refl, ERR_Refl_Mess, " SpaceGroup Laue Wrong");
        return;
    }
    using LTCX_Text::Fixed_Text;
    out << " => Reciprocal Asymmetric Unit \n";
    out << "    [" << Fixed_Text(spg.Laue_Class, 5) << "]  " << Fixed_Text(Condition_Text(cls), 110) << '\n';
}

}  // namespace LTCX_Reflections_Utilities
