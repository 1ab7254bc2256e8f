// Get_atompos_ctr: the position codes of an atom after the symmetry
// elements through its site.
#include <algorithm>
#include <cmath>
#include <string>

#include "codes/refinement_code.hpp"
#include "codes/site_constraints.hpp"
#include "math/norms.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/orbits.hpp"

namespace Korvel {

namespace CS = LTCX_Crystallographic_Symmetry;
using LTCX_Math::Vec3;

Site_Stabilizer Find_Stabilizer(const Vec3<float>& x, const CS::Space_Group_Type& group) {
    Site_Stabilizer s;
    // Room for a whole general position keeps the search from running short.
    std::array<int, 192> ops{};
    std::array<Vec3<float>, 192> trans{};
    CS::Get_Stabilizer(LTCX_Math_General::Modulo_Lat(x), group, s.order, ops, trans);
    s.order = std::clamp(s.order, 0, 48);
    std::copy_n(ops.begin(), s.order, s.ops.begin());
    std::copy_n(trans.begin(), s.order, s.trans.begin());
    return s;
}

namespace {

std::string Right3(std::string t) {
    t = t.substr(0, 3);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return std::string(3 - t.size(), ' ') + t;
}

bool Has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// One component of an element's location reduced to its letter part:
// "x+1/2" gives "x", "-x" stays, "1/4" gives nothing (fixed).
bool Clean_Component(std::string c, std::string& out) {
    for (char& ch : c)
        if (!(ch == ' ' || ch == 'x' || ch == 'y' || ch == 'z' || ch == '-' || ch == '2')) ch = ' ';
    if (c.find_first_of("xyz") == std::string::npos) return false;
    auto last = [&] { return c.find_last_not_of(' '); };
    if (std::size_t p = c.find('2'); p != std::string::npos && p == last()) c.erase(p);
    if (std::size_t p = c.find('-'); p != std::string::npos && p == last()) c.erase(p);
    const std::size_t first = c.find_first_not_of(' ');
    out = first == std::string::npos ? std::string() : c.substr(first);
    return true;
}

// An entry that a later element may not change. A free letter of its own
// still yields to a tie with an earlier coordinate: the site lies on every
// element of its stabiliser, so the tie holds whatever order the elements
// come in (otherwise a mirror x,y,0 seen before a mirror x,-x,z would leave
// y free).
bool Settled(int i, const std::string& s, const std::string& next) {
    const bool to_x = next.find('x') != std::string::npos, to_y = next.find('y') != std::string::npos;
    if (i == 1 && s == "  b" && to_x) return false;
    if (i == 2 && (s == "  b" || s == " -b" || s == "  c") && to_x) return false;
    if (i == 2 && s == "  c" && to_y) return false;
    static const char* keep1[] = {"  0", "  a"};
    static const char* keep2[] = {"  0", "  a", "  b", " -a", " 2a"};
    static const char* keep3[] = {"  0", "  a", "  b", "  c", " -a", " -b", " 2a", " 2b"};
    auto in = [&](auto& list) { return std::find(std::begin(list), std::end(list), s) != std::end(list); };
    return i == 0 ? in(keep1) : i == 1 ? in(keep2) : in(keep3);
}

}  // namespace

void Get_atompos_ctr(const Vec3<float>& x, const CS::Space_Group_Type& group, int& counter,
                     std::array<float, 3>& codes, const Site_Stabilizer* stab) {
    const Vec3<float> xr = LTCX_Math_General::Modulo_Lat(x);
    std::array<int, 3> N{};
    std::array<float, 3> M{};
    for (int i = 0; i < 3; ++i) {
        const Code_Parts c = Split_Code(codes[std::size_t(i)]);
        N[std::size_t(i)] = c.n;
        M[std::size_t(i)] = c.m;
        if (c.n == 0 && std::fabs(c.m) > 0.001f) N[std::size_t(i)] = ++counter;
    }
    const Site_Stabilizer own = stab ? Site_Stabilizer{} : Find_Stabilizer(xr, group);
    const Site_Stabilizer& st = stab ? *stab : own;

    std::array<std::string, 3> sym{"  x", "  y", "  z"};
    if (st.order < 2) sym = {"  a", "  b", "  c"};
    for (int k = 1; k < st.order; ++k) {
        const int opn = st.ops[std::size_t(k)];
        if (opn < 1 || opn > int(group.SymOp.size())) continue;
        const auto& op = group.SymOp[std::size_t(opn - 1)];
        Vec3<float> t = op.Translation;
        for (int i = 0; i < 3; ++i) t[i] += st.trans[std::size_t(k)][i];
        std::string symbol = CS::Symmetry_Symbol_Xyz(CS::Get_SymSymbI(op.Rotation, t));
        if (std::size_t semi = symbol.find(';'); semi != std::string::npos) {
            LTCX_Math::Mat3<int> rot{};
            Vec3<float> p{};
            CS::Read_Xsym(symbol.substr(semi + 1), 1, rot, p, false);
            if (std::fabs(xr[0] - p[0]) + std::fabs(xr[1] - p[1]) + std::fabs(xr[2] - p[2]) < 0.001f) {
                sym = {"  0", "  0", "  0"};
                continue;
            }
            symbol.erase(semi);
        }
        std::size_t from = symbol.find(')');
        if (from == std::string::npos) from = 0;
        const std::size_t blank = symbol.find(' ', from);
        const std::string loc = blank == std::string::npos ? std::string() : symbol.substr(blank + 1);
        std::array<std::string, 3> comp;
        const std::size_t c1 = loc.find(','), c2 = c1 == std::string::npos ? c1 : loc.find(',', c1 + 1);
        comp[0] = loc.substr(0, c1).substr(0, 10);
        if (c1 != std::string::npos) comp[1] = loc.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1).substr(0, 10);
        if (c2 != std::string::npos) comp[2] = loc.substr(c2 + 1).substr(0, 10);
        for (int i = 0; i < 3; ++i) {
            std::string cleaned;
            if (!Clean_Component(comp[std::size_t(i)], cleaned)) {
                sym[std::size_t(i)] = "  0";
                continue;
            }
            if (!Settled(i, sym[std::size_t(i)], cleaned)) sym[std::size_t(i)] = Right3(cleaned);
        }
        for (std::string& s : sym) {
            char& last = s.back();
            if (last == 'x') last = 'a';
            else if (last == 'y') last = 'b';
            else if (last == 'z') last = 'c';
        }
    }

    for (int i = 0; i < 3; ++i)
        if (sym[std::size_t(i)] == "  0") N[std::size_t(i)] = 0, M[std::size_t(i)] = 0.0f;
    if (Has(sym[0], "a")) {
        for (int i = 1; i < 3; ++i) {
            if (Has(sym[std::size_t(i)], "-a")) {
                N[std::size_t(i)] = N[0];
                M[std::size_t(i)] = -M[0];
            } else if (Has(sym[std::size_t(i)], "a")) {
                N[std::size_t(i)] = N[0];
                M[std::size_t(i)] = M[0];
                if (Has(sym[std::size_t(i)], "2")) M[std::size_t(i)] = 2.0f * M[0];
                else if (Has(sym[0], "2")) M[std::size_t(i)] = 0.5f * M[0];
            }
        }
    } else if (Has(sym[1], "b") && Has(sym[2], "b")) {
        N[2] = N[1];
        if (sym[1] == sym[2]) M[2] = M[1];
        else if ((sym[1] == "  b" && sym[2] == " -b") || (sym[1] == " -b" && sym[2] == "  b")) M[2] = -M[1];
    }
    for (int i = 0; i < 3; ++i) {
        const float m = M[std::size_t(i)];
        codes[std::size_t(i)] = std::fabs(m) < 0.001f ? 0.0f : (m < 0 ? -1.0f : 1.0f) * (std::fabs(m) + 10.0f * N[std::size_t(i)]);
    }
}

}  // namespace Korvel
