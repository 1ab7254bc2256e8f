// Codes of coordinates and betas of an atom on a special position.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "crystal/site_tensors.hpp"
#include "math/fixed_format.hpp"
#include "math/norms.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "symmetry/geometric_symbol.hpp"
#include "symmetry/operator_text.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Refcodes {

namespace CS = LTCX_Crystallographic_Symmetry;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Format::Fmt_T;
using LTCX_Format::Fmt_TR;
using LTCX_Format::Record;

namespace {

// Gives exactly three characters, as in "  x", " -x" or " 2x". Settled and the tests on "  0"
// compare whole strings, so this width has to be kept.
std::string Right3(std::string t) {
    t = t.substr(0, 3);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return std::string(3 - t.size(), ' ') + t;
}

bool Has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// One component of an element's location reduced to its letter part:
// "x+1/2" gives "x", "-x" stays, "1/4" gives nothing (fixed).
bool Clean_Component(std::string c, std::string& out) {
    // Every other character becomes a blank instead of being removed, so a shift such as +1/4
    // vanishes without moving the letter. A 2 survives because it may be a factor, as in 2x.
    for (char& ch : c)
        if (!(ch == ' ' || ch == 'x' || ch == 'y' || ch == 'z' || ch == '-' || ch == '2')) ch = ' ';
    if (c.find_first_of("xyz") == std::string::npos) return false;
    auto last = [&] { return c.find_last_not_of(' '); };
    // A 2 in last place is the rest of a shift like 1/2, not a factor. It must go before the minus
    // is tested: x-1/2 becomes x- with a trailing 2, then x-, and only then is the minus last and
    // dropped, leaving x.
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
    // The two strings use different letters: s is the entry so far, in a, b, c, while next is the
    // new component, still in x, y, z.
    const bool to_x = next.find('x') != std::string::npos, to_y = next.find('y') != std::string::npos;
    if (i == 1 && s == "  b" && to_x) return false;
    if (i == 2 && (s == "  b" || s == " -b" || s == "  c") && to_x) return false;
    if (i == 2 && s == "  c" && to_y) return false;
    // The starting entries "  x", "  y" and "  z" are in none of these lists, so the first element
    // handled replaces them. "  0" is in all three, so a fixed coordinate stays fixed.
    static const char* keep1[] = {"  0", "  a"};
    static const char* keep2[] = {"  0", "  a", "  b", " -a", " 2a"};
    static const char* keep3[] = {"  0", "  a", "  b", "  c", " -a", " -b", " 2a", " 2b"};
    auto in = [&](auto& list) { return std::find(std::begin(list), std::end(list), s) != std::end(list); };
    return i == 0 ? in(keep1) : i == 1 ? in(keep2) : in(keep3);
}

void Element_Line(std::ostream& out, int k, const std::string& op, const std::string& symbol, const char* word,
                  const std::array<std::string, 3>& c) {
    // Each code is followed by two blanks, but a record ends with its last
    // item, so the last two are not written.
    Record r;
    r << "     Operator " << Fmt_I(k, 2) << ": " << Fmt_T{20} << LTCX_Text::Trimmed(op) << Fmt_T{55}
      << LTCX_Text::Trimmed(symbol) << Fmt_T{90} << word << c[0] << Fmt_TR{2} << c[1] << Fmt_TR{2} << c[2];
    out << r << '\n';
}

}  // namespace

// Codes are first given out as if the coordinates were independent; the stabiliser's elements are
// then reduced to one short string per coordinate, and those strings finally decide which codes
// are zeroed or shared. On return codes and mult agree: a coordinate whose multiplier is below
// 0.001 in magnitude has code 0.
void Set_Site_Position_Codes(const Vec3<float>& x, const CS::Space_Group_Type& group, int& counter,
                             std::array<int, 3>& codes, std::array<float, 3>& mult,
                             const Site_Elements& site, std::ostream* out) {
    const int order = site.order;
    const std::span<const int> ops = site.ops;
    const std::span<const Vec3<float>> translations = site.translations;
    // Numbers dropped later by a tie or a fixed coordinate are not given back to counter. At x,x,0
    // with counter 0 and multipliers 1, the codes go from 1, 2, 3 to 1, 1, 0 while counter stays
    // at 3.
    for (int i = 0; i < 3; ++i)
        if (codes[std::size_t(i)] <= 0 && std::fabs(mult[std::size_t(i)]) > 0.001f) codes[std::size_t(i)] = ++counter;

    // Elements are found for the site brought into the cell, so that a
    // position written outside it is constrained as its image inside.
    const Vec3<float> xr = LTCX_Math_General::Modulo_Lat(x);
    int m = 0;
    std::array<int, 192> own_ops{};
    std::array<Vec3<float>, 192> own_trans{};
    // A supplied stabiliser is used only if both operators and translations are present, and is
    // cut to the shortest of order and the two sizes. Its translations have to suit xr, the site
    // inside the cell, because xr is what is compared below.
    if (!ops.empty() && !translations.empty()) {
        m = std::clamp(std::min({order, int(ops.size()), int(translations.size())}), 0, 192);
        std::copy_n(ops.begin(), m, own_ops.begin());
        std::copy_n(translations.begin(), m, own_trans.begin());
    } else {
        CS::Get_Stabilizer(xr, group, m, own_ops, own_trans);
        // No crystallographic point group has more than 48 operations, so neither does the
        // stabiliser of a site.
        m = std::clamp(m, 0, 48);
    }

    std::array<std::string, 3> sym{"  x", "  y", "  z"};
    if (out) {
        *out << '\n' << " => Atom Position:" << Fmt_F(x[0], 10, 5) << Fmt_F(x[1], 10, 5) << Fmt_F(x[2], 10, 5)
             << '\n';
    }
    // The count includes the identity, so fewer than two elements means a general position with
    // three free coordinates.
    if (m < 2) {
        sym = {"  a", "  b", "  c"};
    } else if (out) {
        *out << " => List of symmetry element of the stabilizer without identity:\n";
    }
    const int n_ops = int(group.SymOp.size());
    // Entry 0 is taken to be the identity and skipped; a supplied list must keep that order.
    for (int k = 1; k < m; ++k) {
        const int opn = own_ops[std::size_t(k)];
        // Operator numbers count from 1. One outside the group is passed over and constrains
        // nothing.
        if (opn < 1 || opn > n_ops) continue;
        const auto& op = group.SymOp[std::size_t(opn - 1)];
        Vec3<float> t = op.Translation;
        // The lattice translation that brings the image back onto the site is added, so that the
        // symbol describes the element through this site and not a parallel one elsewhere.
        for (int i = 0; i < 3; ++i) t[i] += own_trans[std::size_t(k)][i];
        const std::string op_text = CS::Get_SymSymbI(op.Rotation, t);
        const std::string symbol_text = CS::Symmetry_Symbol_Xyz(op_text);
        std::string symbol = symbol_text;
        // Text after a semicolon is read as a point of the element. If that point is the site
        // itself, all three coordinates are fixed; if not, it is cut off and the location before
        // it is used like any other.
        if (std::size_t semi = symbol.find(';'); semi != std::string::npos) {
            LTCX_Math::Mat3<int> rot{};
            Vec3<float> p{};
            CS::Read_Xsym(symbol.substr(semi + 1), 1, rot, p, false);
            if (std::fabs(xr[0] - p[0]) + std::fabs(xr[1] - p[1]) + std::fabs(xr[2] - p[2]) < 0.001f) {
                sym = {"  0", "  0", "  0"};
                if (out) Element_Line(*out, k + 1, op_text, symbol_text, "  ssymb:", sym);
                continue;
            }
            symbol.erase(semi);
        }
        // The search for the blank before the location starts at a closing parenthesis, so a
        // translation part such as (0,0,1/2) is not mistaken for the location.
        std::size_t from = symbol.find(')');
        if (from == std::string::npos) from = 0;
        const std::size_t blank = symbol.find(' ', from);
        const std::string loc = blank == std::string::npos ? std::string() : symbol.substr(blank + 1);
        std::array<std::string, 3> comp;
        const std::size_t c1 = loc.find(','), c2 = c1 == std::string::npos ? c1 : loc.find(',', c1 + 1);
        comp[0] = loc.substr(0, c1).substr(0, 10);
        if (c1 != std::string::npos)
            comp[1] = loc.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1).substr(0, 10);
        if (c2 != std::string::npos) comp[2] = loc.substr(c2 + 1).substr(0, 10);
        for (int i = 0; i < 3; ++i) {
            std::string cleaned;
            // A component without a letter fixes its coordinate whatever was there before, without
            // asking Settled. A missing component is empty and is handled the same way.
            if (!Clean_Component(comp[std::size_t(i)], cleaned)) {
                sym[std::size_t(i)] = "  0";
                continue;
            }
            // Mirrors x,x,z and x,y,0 show how elements combine. The first gives a, a, c; the
            // second keeps both a entries and fixes z, ending at a, a, 0. In the other order a, b,
            // 0 comes first, and Settled then lets b give way to the tie with x.
            if (!Settled(i, sym[std::size_t(i)], cleaned)) sym[std::size_t(i)] = Right3(cleaned);
        }
        // The letters are changed after each element, not once at the end, because Settled
        // recognises earlier results by a, b and c.
        for (std::string& s : sym) {
            char& last = s.back();
            if (last == 'x') last = 'a';
            else if (last == 'y') last = 'b';
            else if (last == 'z') last = 'c';
        }
        if (out) Element_Line(*out, k + 1, op_text, symbol_text, "  Ssymb:", sym);
    }

    for (int i = 0; i < 3; ++i)
        if (sym[std::size_t(i)] == "  0") codes[std::size_t(i)] = 0, mult[std::size_t(i)] = 0.0f;
    // Where x carries the letter a, any other coordinate with an a takes the code of x and a
    // multiple of its multiplier.
    if (Has(sym[0], "a")) {
        const float m1 = mult[0];
        for (int i = 1; i < 3; ++i) {
            // This test has to come first, since a string holding "-a" also holds "a".
            if (Has(sym[std::size_t(i)], "-a")) {
                codes[std::size_t(i)] = codes[0];
                mult[std::size_t(i)] = -m1;
            } else if (Has(sym[std::size_t(i)], "a")) {
                codes[std::size_t(i)] = codes[0];
                mult[std::size_t(i)] = m1;
                // With a multiplier of 1 on x, the entries a and 2a give the second coordinate 2.
                // If x itself is 2a, as at 2x,x,z, the follower moves half as far and gets 0.5.
                if (Has(sym[std::size_t(i)], "2")) mult[std::size_t(i)] = 2.0f * m1;
                else if (Has(sym[0], "2")) mult[std::size_t(i)] = 0.5f * m1;
            }
        }
    } else if (Has(sym[1], "b") && Has(sym[2], "b")) {
        // Reached when x has no a, as at 0,y,-y: z takes the code of y, here with the opposite
        // sign.
        codes[2] = codes[1];
        if (sym[1] == sym[2]) mult[2] = mult[1];
        else if ((sym[1] == "  b" && sym[2] == " -b") || (sym[1] == " -b" && sym[2] == "  b")) mult[2] = -mult[1];
    }
    // This runs after the ties because a follower may have inherited a zero multiplier: if x was
    // not to be varied, a y tied to it ends without a code too.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(mult[std::size_t(i)]) < 0.001f) codes[std::size_t(i)] = 0;

    if (out) {
        *out << "     Codes positions: " << Fmt_I(codes[0], 5) << Fmt_I(codes[1], 5) << Fmt_I(codes[2], 5) << '\n'
             << "     Multipliers    : " << Fmt_F(mult[0], 5, 1) << Fmt_F(mult[1], 5, 1) << Fmt_F(mult[2], 5, 1)
             << '\n'
             << "     Codes   string : ( " << sym[0] << sym[1] << sym[2] << " )\n";
    }
}

// The constraints come from Get_Site_Tensor_Constraints, again for the site moved into the cell;
// the code here chooses its input, handles a refusal and prints the result.
void Set_Site_Beta_Codes(const Vec3<float>& x, std::array<float, 6>& betas, const CS::Space_Group_Type& group,
                         int& counter, std::array<int, 6>& codes, std::array<float, 6>& mult,
                         const Site_Elements& site, std::ostream* out) {
    const int order = site.order;
    const std::span<const int> ops = site.ops;
    const Vec3<float> xr = LTCX_Math_General::Modulo_Lat(x);
    LTCX_Math::Mat3<double> total{};
    std::string letters = "abcdef";
    // Operators are handed on only with a positive order; otherwise both are left empty. The
    // translations in site are not used for betas.
    const bool given = order > 0 && !ops.empty();
    const bool done = LTCX_Atom_Lists::Get_Site_Tensor_Constraints(
        xr, betas, group, counter, codes, mult,
        {given ? std::optional<int>(order) : std::nullopt, given ? ops : std::span<const int>{}, nullptr, &total});
    if (done) {
        letters = LTCX_Atom_Lists::Site_Tensor_Code_Text;
    } else {
        // A stabiliser that cannot be used constrains nothing.
        for (int i = 0; i < 6; ++i) {
            // The multiplier is tested before the next statement overwrites it, so a beta that
            // came in with a zero multiplier gets no new number, although its multiplier becomes 1
            // as well.
            if (codes[std::size_t(i)] < 1 && std::fabs(mult[std::size_t(i)]) > 0.01f) codes[std::size_t(i)] = ++counter;
            mult[std::size_t(i)] = 1.0f;
        }
    }
    if (out) {
        *out << "     Codes on Betas       :  ";
        for (int c : codes) *out << Fmt_I(c, 5);
        *out << "\n     Codes and multipliers:  ";
        for (char l : letters) *out << l << ' ';
        for (float v : mult) *out << Fmt_F(v, 7, 3);
        *out << "\n     Beta_TOT matrix:  \n";
        for (int i = 0; i < 3; ++i)
            *out << std::string(22, ' ') << Fmt_F(total[i][0], 12, 4) << Fmt_F(total[i][1], 12, 4)
                 << Fmt_F(total[i][2], 12, 4) << '\n';
    }
}

}  // namespace LTCX_Refcodes
