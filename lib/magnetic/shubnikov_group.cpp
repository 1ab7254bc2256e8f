// Shubnikov groups: the space group of a symbol without primes, with
// time-reversal flags found from the primes of the symbol.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "magnetic/magnetic_k_structures.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/space_group_builder.hpp"

namespace LTCX_Magnetic_Symmetry {

namespace {

using LTCX_Crystallographic_Symmetry::Symmetry_Operator_Type;

struct Element {
    std::string text;  // "2", "21", "m", "-1", "4"
    int dir = 0;       // 0 lattice part, 1..3 the direction positions
    bool primed = false;
};

bool Has(const std::string& t, std::string_view s) { return t.find(s) != std::string::npos; }

// Whether the operator is a two-fold along v (two) or a mirror or glide
// normal to v whose symbol begins with `letter`.
bool Side_Axis(const std::string& t, const LTCX_Math::Mat3<int>& rot, std::array<int, 3> v, bool two,
               const std::string& letter) {
    const int sign = two ? 1 : -1;
    for (int i = 0; i < 3; ++i)
        if (rot[i][0] * v[0] + rot[i][1] * v[1] + rot[i][2] * v[2] != sign * v[i]) return false;
    const int tr = rot[0][0] + rot[1][1] + rot[2][2];
    return two ? tr == -1 && Has(t, "2") : tr == 1 && Has(t, letter);
}

// Whether the operator of geometric symbol t realises element e in a group
// of crystal system crys (first four characters).
bool Realises(const std::string& t, const LTCX_Math::Mat3<int>& rot, const Element& el, std::string_view crys) {
    const std::string& e = el.text;
    const int d = el.dir;
    if (e.empty()) return false;
    if (e[0] == '-') {
        if (e.size() < 2 || !Has(t, e.substr(0, 2) + "+")) return false;
        return crys != "Cubi" || Has(t, "x,x,x");
    }
    const bool glide = e == "m" || e == "a" || e == "b" || e == "c" || e == "d" || e == "n";
    const bool two = e == "2" || e == "21";
    const std::string first(1, e[0]);
    if (crys == "Mono") return e != "1" && Has(t, first);
    if (crys == "Orth") {
        static constexpr std::string_view axis[] = {"", "x", "y", "z"};
        if (d < 1 || d > 3) return false;
        if (two) return Has(t, "2") && Has(t, axis[d]);
        if (glide) return Has(t, first) && !Has(t, axis[d]);
        return false;
    }
    if (crys == "Tetr") {
        if (e == "4" || e == "41" || e == "42" || e == "43") return Has(t, "4+");
        // Side axes by the matrix, as for hexagonal groups: [110] and [1-10]
        // are equivalent in every tetragonal group with side positions.
        if ((two || glide) && (d == 2 || d == 3))
            return d == 2 ? Side_Axis(t, rot, {1, 0, 0}, two, first)
                          : Side_Axis(t, rot, {1, -1, 0}, two, first) || Side_Axis(t, rot, {1, 1, 0}, two, first);
        if (two) return Has(t, "2") && ((d == 2 && Has(t, "x")) || (d == 3 && Has(t, "-x")));
        if (glide)
            return Has(t, first) && ((d == 1 && !Has(t, "z")) || (d == 2 && !Has(t, "x")) || (d == 3 && !Has(t, "-x")));
        return false;
    }
    // Trigonal groups share the axes and the rules of the hexagonal ones.
    if (crys == "Hexa" || crys == "Trig" || crys == "Rhom") {
        if (e == "6" || e == "61" || e == "62" || e == "63" || e == "64" || e == "65") return Has(t, "6+");
        if (e == "3" || e == "31" || e == "32") return Has(t, "3+");
        // The symbol texts of the side axes do not tell [100] from [1-10] or
        // a mirror normal to a from one normal to a*: decide by the matrix,
        // a two-fold keeping the direction, a mirror reversing it.
        if ((two || e == "m" || e == "c") && (d == 2 || d == 3))
            return Side_Axis(t, rot, {1, d == 2 ? 0 : -1, 0}, two, first);
        if (two) return Has(t, "2") && ((d == 2 && Has(t, "x,0")) || (d == 3 && Has(t, "-x")));
        if (e == "m" || e == "c")
            return Has(t, first) && ((d == 1 && !Has(t, "z")) || (d == 2 && !Has(t, "x")) || (d == 3 && !Has(t, "-x")));
        return false;
    }
    if (crys == "Cubi") {
        if (e == "4" || e == "41" || e == "42" || e == "43") return Has(t, "4+") && Has(t, "z");
        if (e == "3") return Has(t, "3+") && Has(t, "x,x,x");
        if (two) return Has(t, "2") && ((d == 1 && Has(t, "z")) || (d == 3 && Has(t, "-x")));
        if (glide) return Has(t, first) && ((d == 1 && Has(t, "x,y,0")) || (d == 3 && Has(t, "x,x,z")));
        return false;
    }
    return false;
}

// Translation differences count modulo the lattice translations.
bool Same_Op(const Symmetry_Operator_Type& a, const Symmetry_Operator_Type& b) {
    if (a.Rotation != b.Rotation) return false;
    for (int i = 0; i < 3; ++i) {
        const float d = a.Translation[i] - b.Translation[i];
        if (std::fabs(d - std::round(d)) > 1e-3f) return false;
    }
    return true;
}

// Flags of the whole group from the flags of generators (pairs of operator
// index and flag): the closure multiplies flags along with operators. False
// when two products of one operator carry different flags.
bool Close_Flags(const std::vector<Symmetry_Operator_Type>& ops, const std::vector<std::pair<int, int>>& gens,
                 std::vector<int>& flag) {
    const int n = int(ops.size());
    auto find = [&](const Symmetry_Operator_Type& o) {
        for (int k = 0; k < n; ++k)
            if (Same_Op(ops[k], o)) return k;
        return -1;
    };
    std::vector<int> queue;
    for (int k = 0; k < n; ++k)
        if (flag[k] != 0) queue.push_back(k);
    for (const auto& [g, f] : gens) {
        if (flag[g] != 0 && flag[g] != f) return false;
        if (flag[g] == 0) {
            flag[g] = f;
            queue.push_back(g);
        }
    }
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const int a = queue[q];
        for (int b = 0; b < n; ++b) {
            if (flag[b] == 0) continue;
            for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
                const int c = find(LTCX_Crystallographic_Symmetry::Product_SymOp(ops[x], ops[y]));
                if (c < 0) continue;
                const int f = flag[x] * flag[y];
                if (flag[c] == 0) {
                    flag[c] = f;
                    queue.push_back(c);
                } else if (flag[c] != f) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

void Set_Shubnikov_Group(std::string_view symbol, Shubnikov_Group_Type& group, MagSymm_k_Type& mag) {
    using namespace LTCX_Crystallographic_Symmetry;
    group = Shubnikov_Group_Type{};
    group.Time_Reversal.fill(1);
    INIT_MAGSYMM_K_TYPE(mag);
    auto fail = [&](std::string_view m) { LTCX_Error::Set_Error(ERR_MagSym, ERR_MagSym_Mess, m); };

    std::string s = std::string(LTCX_Text::Stripped(symbol));
    if (s.size() > 50) s.resize(50);
    s = std::string(LTCX_Text::Trimmed(s));
    // Only the lattice part keeps its case.
    const std::size_t p1 = std::min(s.find(' '), s.size());
    s = s.substr(0, p1) + LTCX_String_Utilities::L_Case(s.substr(p1));
    group.Shubnikov_Symbol = s;

    // Direction positions and elements, primed or not.
    std::vector<Element> elements;
    std::string work;
    int dir = 0, primes = 0;
    std::string token;
    auto close_token = [&](bool primed) {
        if (!token.empty() || primed) elements.push_back({token, dir, primed});
        token.clear();
    };
    for (char c : s) {
        if (c == ' ') {
            close_token(false);
            ++dir;
            work += c;
        } else if (c == '/') {
            close_token(false);
            work += c;
        } else if (c == '\'') {
            ++primes;
            if (token.size() > 4) return fail(" Shubnikov symbol: an element of more than 4 characters is primed");
            close_token(true);
        } else {
            token += c;
            work += c;
        }
    }
    close_token(false);
    if (dir > 3) return fail(" Shubnikov symbol: more than three blanks in \"" + s + "\"");
    if (primes > 10) return fail(" Shubnikov symbol: more than 10 primes in \"" + s + "\"");
    // A subscript of the lattice letter ("P_c", "Pc") is dropped.
    const std::size_t b = work.find(' ');
    if (b != std::string::npos && b >= 2) work.erase(1, b - 1);
    for (auto& el : elements)
        if (el.dir == 0) el = Element{};  // lattice part: never realised

    Set_SpaceGroup(work, group.SpG);
    if (ERR_Symm) return fail(" Shubnikov symbol \"" + s + "\" rejected: " + std::string(LTCX_Text::Trimmed(ERR_Symm_Mess)));

    const Space_Group_Type& g = group.SpG;
    const int n = g.Multiplicity;
    std::vector<std::string> geo(n);
    for (int w = 0; w < n; ++w) {
        geo[w] = Symmetry_Symbol_Xyz(g.SymopSymb[w]);
        if (geo[w].size() > 40) geo[w].resize(40);
    }
    const std::string crys = g.Crystal_System.substr(0, 4);

    // The first realiser of each element; -1' is the inversion after the reduced set.
    std::vector<std::pair<int, int>> gens;
    std::vector<bool> done(elements.size(), false);
    for (std::size_t j = 0; j < elements.size(); ++j) {
        if (elements[j].text == "-1" && elements[j].primed && g.Num_Ops < n) {
            gens.push_back({g.Num_Ops, -1});
            done[j] = true;
        }
    }
    // Operators in order, each given the first element of the symbol (primed
    // or not) that it realises and that no earlier operator took: an
    // unprimed element must hold its operator, or a looser rule of a later
    // position would take it for a primed one.
    std::vector<bool> taken(n, false);
    for (const auto& [w, f] : gens) taken[w] = true;
    for (int w = 1; w < n; ++w) {
        if (taken[w]) continue;
        for (std::size_t j = 0; j < elements.size(); ++j) {
            if (done[j] || !Realises(geo[w], g.SymOp[w].Rotation, elements[j], crys)) continue;
            gens.push_back({w, elements[j].primed ? -1 : 1});
            done[j] = taken[w] = true;
            break;
        }
    }
    // The centring translations carry no time reversal.
    std::vector<int> flag(n, 0);
    flag[0] = 1;
    Symmetry_Operator_Type id = g.SymOp[0];
    for (int l = 1; l < g.Num_Lattice; ++l) {
        Symmetry_Operator_Type c = id;
        c.Translation = g.Latt_trans[l];
        for (int k = 0; k < n; ++k)
            if (Same_Op(g.SymOp[k], c)) gens.push_back({k, 1});
    }
    bool ok = Close_Flags(g.SymOp, gens, flag);
    // Operators no element reached (a blank position, an implied axis) keep 1.
    for (int k = 0; ok && k < n; ++k)
        if (flag[k] == 0) ok = Close_Flags(g.SymOp, {{k, 1}}, flag);
    if (!ok) {
        group.Time_Reversal.fill(1);
        return fail(" Shubnikov symbol \"" + s + "\": the primes give contradictory time reversals");
    }
    for (int k = 0; k < n; ++k) group.Time_Reversal[k] = flag[k];
}

void Write_Shubnikov_Group(const Shubnikov_Group_Type& group, std::ostream* out) {
    using namespace LTCX_Crystallographic_Symmetry;
    std::ostream& o = out ? *out : std::cout;
    const Space_Group_Type& g = group.SpG;
    auto i3 = [](int v) { return LTCX_Format::Fmt_I(v, 3); };
    auto f63 = [](float v) { return LTCX_Format::Fmt_F(v, 6, 3); };
    o << "\n\n        Information on Space Group: \n        --------------------------- \n\n";
    o << " =>       Shubnikov Symbol: " << LTCX_Text::Fixed_Text(group.Shubnikov_Symbol, 50) << '\n';
    o << " =>  Number of Space group: " << i3(g.IT_Number) << '\n';
    o << " => Hermann-Mauguin Symbol: " << g.HM_Symbol << '\n';
    o << " =>            Hall Symbol: " << g.Hall_Symbol << '\n';
    o << " =>   Table Setting Choice: " << g.Setting_Code << '\n';
    o << " =>           Setting Type: " << g.Setting_Text << '\n';
    o << " =>         Crystal System: " << g.Crystal_System << '\n';
    o << " =>             Laue Class: " << g.Laue_Class << '\n';
    o << " =>            Point Group: " << g.Point_Group << '\n';
    o << " =>        Bravais Lattice: " << g.Lattice_Type << '\n';
    o << " =>         Lattice Symbol: " << g.Lattice_Symbol << '\n';
    o << " => Reduced Number of S.O.: " << i3(g.Num_Ops) << '\n';
    o << " =>   General multiplicity: " << i3(g.Multiplicity) << '\n';
    o << " =>         Centrosymmetry: " << g.Centre_Text << '\n';
    o << " => Generators (exc. -1&L): " << i3(g.Num_Gen) << '\n';
    o << " =>        Asymmetric unit: " << f63(g.Asym_Unit[0][0]) << " <= x <= " << f63(g.Asym_Unit[0][1]) << '\n';
    o << std::string(28, ' ') << f63(g.Asym_Unit[1][0]) << " <= y <= " << f63(g.Asym_Unit[1][1]) << '\n';
    o << std::string(28, ' ') << f63(g.Asym_Unit[2][0]) << " <= z <= " << f63(g.Asym_Unit[2][1]) << '\n';
    if (g.Centre_Code == 0)
        o << " =>              Centre at: " << std::string(LTCX_Text::Trimmed(LTCX_String_Utilities::Frac_Trans_1Dig(g.Centre_Coord))) << '\n';
    if (g.Lattice_Type == "Z")
        o << " => Non-conventional Centring vectors:" << i3(g.Num_Lattice) << '\n';
    else
        o << " => Centring vectors:" << i3(g.Num_Lattice - 1) << '\n';
    std::string line;
    int in_line = 0;
    for (int l = 2; l <= g.Num_Lattice; ++l) {
        line += LTCX_Text::Fixed_Text(" => Latt(" + LTCX_Format::Fmt_I(l - 1, 2) + "): " +
                                          std::string(LTCX_Text::Trimmed(LTCX_String_Utilities::Frac_Trans_1Dig(g.Latt_trans[l - 1]))),
                                      50);
        if (++in_line == 2) {
            o << line << '\n';
            line.clear();
            in_line = 0;
        }
    }
    o << LTCX_Text::Fixed_Text(line, 100) << '\n';
    o << "\n => List of all Symmetry Operators and Symmetry Symbols\n\n";
    for (int k = 1; k <= g.Multiplicity; ++k) {
        std::string l = " => SYMM(" + i3(k) + "): " + std::string(LTCX_Text::Trimmed(g.SymopSymb[k - 1]));
        l = LTCX_Text::Fixed_Text(l, 49);
        o << l << "Symbol: " << std::string(LTCX_Text::Trimmed(Symmetry_Symbol_Xyz(g.SymopSymb[k - 1]))) << '\n';
    }
}

}  // namespace LTCX_Magnetic_Symmetry
