/*
 * Works out which symmetry operators keep a propagation vector k unchanged up to a
 * reciprocal-lattice vector, and which distinct vectors the others turn it into. Set_Group_K comes
 * first: it copies the parent group into a Group_K_Type and fills the operator numerals, the arms
 * of the star and the operators leading to each arm. Hkl_Equiv_Gk, Set_SpaceGroup_Gk and
 * Write_Group_K then read that record, to compare reflections, to build a space group from the
 * kept operators and to print the result. Operator numerals are one-based, with 0 marking an empty
 * slot.
 */
#include "magnetic/k_vectors.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "crystal/reflections.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/tolerance_predicates.hpp"
#include "symmetry/space_group_builder.hpp"

namespace LTCX_K_Vectors {

using LTCX_Reflections_Utilities::Hkl_Equalr;
using LTCX_Reflections_Utilities::Hr_R;

namespace {

// Gives a blank for an empty symbol, which matches no lattice letter: Integral_Vector_Of_Lattice
// then answers false and Set_SpaceGroup_Gk adds no centring.
char Lattice_Letter(std::string_view lattice) {
    if (lattice.empty()) return ' ';
    const char c = lattice.front();
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Residue modulo 6 of the nearest integer (halves away from zero), exact for
// every finite component, so the parity and the threefold tests below hold
// for components too large for an integer type.
int Residue6(float x) {
    // fmod keeps the sign of its argument, so negative residues are lifted by 6: -7 gives -1, then
    // 5. Six is the least number divisible by both 2 and 3, so one residue serves both tests.
    const double r = std::fmod(std::round(double(x)), 6.0);
    return int(r < 0 ? r + 6.0 : r);
}

// Tells whether d is a vector of the reciprocal lattice: its components must be integers within
// the tolerance of Zbelong and obey the reflection condition of the centring. An unlisted letter
// gives false even for a zero vector.
bool Integral_Vector_Of_Lattice(const Vec3<float>& d, char letter) {
    if (!LTCX_Math_General::Zbelong(std::span<const float>(d.data(), 3))) return false;
    const int a = Residue6(d[0]), b = Residue6(d[1]), c = Residue6(d[2]);
    auto even = [](int n) { return n % 2 == 0; };
    switch (letter) {
        case 'P':
            return true;
        case 'A':
            return even(b + c);
        case 'B':
            return even(a + c);
        case 'C':
            return even(a + b);
        case 'I':
            return even(a + b + c);
        case 'R':
            // The condition -h+k+l = 3n. Adding 6 keeps the dividend positive, as a is at most 5:
            // (1,0,1) gives 6-1+0+1 = 6 and passes, (1,0,0) gives 5 and fails.
            return (6 - a + b + c) % 3 == 0;
        case 'F':
            return even(a + b) && even(a + c) && even(b + c);
        default:
            return false;
    }
}

Vec3<float> Minus(const Vec3<float>& v) { return {-v[0], -v[1], -v[2]}; }

// Returns a reference, so a numeral out of range is answered with a static blank that outlives the
// call.
const std::string& Op_Text(const Space_Group_Type& g, int numeral) {
    static const std::string blank;
    return numeral >= 1 && numeral <= int(g.SymopSymb.size()) ? g.SymopSymb[numeral - 1] : blank;
}

}  // namespace

bool K_Equiv_Modulo_Lattice(const Vec3<float>& k1, const Vec3<float>& k2, std::string_view lattice) {
    return Integral_Vector_Of_Lattice({k1[0] - k2[0], k1[1] - k2[1], k1[2] - k2[2]}, Lattice_Letter(lattice));
}

// k and -k differ by 2k, so that is the vector tested. For k = (1/2,0,0) it is (1,0,0): a lattice
// vector for P, but not for C, where 1+0 is odd.
bool K_Equiv_Minus_K(const Vec3<float>& k, std::string_view lattice) {
    return Integral_Vector_Of_Lattice({2.0f * k[0], 2.0f * k[1], 2.0f * k[2]}, Lattice_Letter(lattice));
}

// Sorts the operators by the vector they turn k into. Those giving k itself form G_k; the rest are
// grouped by arm in the columns of Coset_Ops. In P4 with k = (1/2,0,0), the twofold rotation keeps
// k and the two fourfold ones share one further arm, which makes two operators on each of two
// arms. Failures are reported in ERR_KVec with both counts at zero.
void Set_Group_K(const Vec3<float>& k, const Space_Group_Type& spg, Group_K_Type& gk,
                 std::optional<bool> extended) {
    Init_Err_KVec();
    gk = Group_K_Type{};
    gk.Parent_Group = spg;
    gk.Num_Gk_Ops = 1;
    gk.Op_Numerals[0] = 1;
    gk.Coset_Ops[0][0] = 1;
    gk.Num_Arms = 1;
    gk.Star_Arms[0] = k;
    gk.K_Is_Minus_K = true;

    const std::string_view lat = spg.Lattice_Type;
    const int n = spg.Num_Ops;
    const bool acentric = spg.Centre_Code == 1;
    // A centrosymmetric group takes twice Num_Ops, and the second half must start with the
    // inversion: numeral n + 1 is used below as the operator turning k into -k.
    const int considered = acentric ? n : 2 * n;
    // A record whose counts name operators it does not hold (or more than a
    // space group has) would give a truncated or overflowing star.
    if (!std::isfinite(k[0]) || !std::isfinite(k[1]) || !std::isfinite(k[2])) {
        gk.Num_Gk_Ops = 0;
        gk.Num_Arms = 0;
        LTCX_Error::Set_Error(ERR_KVec, ERR_KVec_Mess,
                              " => Set_Group_K: the propagation vector is not a finite vector");
        return;
    }
    // image() indexes SymOp without a check and filled has room for Max_Arms entries, so the
    // counts are verified before the first use.
    if (n < 1 || considered > int(spg.SymOp.size()) || considered > Max_Arms) {
        gk.Num_Gk_Ops = 0;
        gk.Num_Arms = 0;
        LTCX_Error::Set_Error(ERR_KVec, ERR_KVec_Mess,
                              " => Set_Group_K: the space group holds no complete list of " +
                                  std::to_string(considered) + " operators");
        return;
    }
    const Vec3<float> minus_k = Minus(k);
    auto image = [&](int j) { return Hr_R(k, spg.SymOp[j - 1].Rotation); };

    if (acentric) {
        gk.Minus_K_In_Star = false;
        for (int j = 2; j <= n; ++j)
            if (K_Equiv_Modulo_Lattice(image(j), minus_k, lat)) gk.Minus_K_In_Star = true;
        if (!K_Equiv_Modulo_Lattice(minus_k, k, lat)) gk.K_Is_Minus_K = false;
    } else {
        gk.Minus_K_In_Star = true;
        if (!K_Equiv_Modulo_Lattice(image(n + 1), k, lat)) gk.K_Is_Minus_K = false;
    }

    std::array<int, Max_Arms> filled{};
    // An arm is opened by one operator, so its column starts with one entry and the next operator
    // goes to the second row.
    filled.fill(1);
    for (int j = 2; j <= considered; ++j) {
        const Vec3<float> h = image(j);
        if (K_Equiv_Modulo_Lattice(h, k, lat)) {
            ++gk.Num_Gk_Ops;
            gk.Op_Numerals[gk.Num_Gk_Ops - 1] = j;
            gk.Coset_Ops[gk.Num_Gk_Ops - 1][0] = j;
            continue;
        }
        bool placed = false;
        for (int m = 1; m <= gk.Num_Arms && !placed; ++m) {
            if (!K_Equiv_Modulo_Lattice(h, gk.Star_Arms[m - 1], lat)) continue;
            ++filled[m - 1];
            gk.Coset_Ops[filled[m - 1] - 1][m - 1] = j;
            placed = true;
        }
        if (placed) continue;
        ++gk.Num_Arms;
        gk.Star_Arms[gk.Num_Arms - 1] = h;
        gk.Coset_Ops[0][gk.Num_Arms - 1] = j;
    }

    if (extended && !gk.K_Is_Minus_K && gk.Minus_K_In_Star && gk.Num_Arms >= 2) {
        for (int m = 2; m <= gk.Num_Arms; ++m) {
            if (!K_Equiv_Modulo_Lattice(gk.Star_Arms[m - 1], minus_k, lat)) continue;
            // The operators of the arm equivalent to -k are appended after those of G_k. A coset
            // is as large as G_k, so the numerals end at 2 * Num_Gk_Ops, the count the functions
            // below read.
            for (int j = 1; j <= Max_Arms && gk.Coset_Ops[j - 1][m - 1] != 0; ++j)
                gk.Op_Numerals[gk.Num_Gk_Ops + j - 1] = gk.Coset_Ops[j - 1][m - 1];
            break;
        }
    }
}

bool Hkl_Equiv_Gk(const Vec3<float>& h1, const Vec3<float>& h2, const Group_K_Type& gk,
                  std::optional<bool> friedel) {
    if (gk.Num_Gk_Ops <= 0) return false;
    const auto& ops = gk.Parent_Group.SymOp;
    // Friedel's law is applied on request, and then just when k is equivalent to -k and the
    // group's Centre_Code is not 2.
    const bool with_friedel = friedel.value_or(false) && gk.Parent_Group.Centre_Code != 2 && gk.K_Is_Minus_K;
    for (int i = 1; i <= gk.Num_Gk_Ops && i <= Max_Numerals; ++i) {
        const int numeral = gk.Op_Numerals[i - 1];
        if (numeral < 1 || numeral > int(ops.size())) continue;
        const Vec3<float> h = Hr_R(h1, ops[numeral - 1].Rotation);
        if (Hkl_Equalr(h, h2)) return true;
        if (with_friedel && Hkl_Equalr(Minus(h), h2)) return true;
    }
    return false;
}

void Set_SpaceGroup_Gk(const Group_K_Type& gk, Space_Group_Type& spg, std::optional<bool> extended) {
    using LTCX_Crystallographic_Symmetry::Init_Space_Group;
    using LTCX_Crystallographic_Symmetry::Set_SpaceGroup;
    Init_Space_Group(spg);
    const Space_Group_Type& parent = gk.Parent_Group;
    std::vector<std::string> generators;
    // A negative Multiplicity would turn into a huge size, hence the max. The two extra places are
    // for the centring, which needs at most two generators.
    generators.reserve(std::size_t(std::max(parent.Multiplicity, 0)) + 2);
    // Every operator of G_k is a generator: stopping at the first numeral
    // past the inversion would drop the products of the inversion with
    // operators that are in G_k when the inversion itself is not.
    for (int i = 2; i <= gk.Num_Gk_Ops && i <= Max_Numerals; ++i)
        generators.push_back(Op_Text(parent, gk.Op_Numerals[i - 1]));
    if (extended && !gk.K_Is_Minus_K)
        for (int i = gk.Num_Gk_Ops + 1; i <= 2 * gk.Num_Gk_Ops && i <= Max_Numerals; ++i)
            if (gk.Op_Numerals[i - 1] != 0) generators.push_back(Op_Text(parent, gk.Op_Numerals[i - 1]));
    switch (Lattice_Letter(parent.Lattice_Type)) {
        case 'A':
            generators.emplace_back("x,y+1/2,z+1/2");
            break;
        case 'B':
            generators.emplace_back("x+1/2,y,z+1/2");
            break;
        case 'C':
            generators.emplace_back("x+1/2,y+1/2,z");
            break;
        case 'I':
            generators.emplace_back("x+1/2,y+1/2,z+1/2");
            break;
        case 'F':
            // Two translations suffice: their sum (1,1/2,1/2) is the third face centring
            // (0,1/2,1/2) up to a whole cell.
            generators.emplace_back("x+1/2,y+1/2,z");
            generators.emplace_back("x+1/2,y,z+1/2");
            break;
        case 'R':
            // Twice this translation gives (4/3,2/3,2/3), that is (1/3,2/3,2/3), so one generator
            // yields both.
            generators.emplace_back("x+2/3,y+1/3,z+1/3");
            break;
        default:
            break;
    }
    // G_k = {1} in a primitive group is P1, not a missing list; a group of k
    // that was never built passes no generator and the builder's failure
    // stays in ERR_Symm.
    if (generators.empty() && gk.Num_Gk_Ops >= 1) generators.emplace_back("x,y,z");
    Set_SpaceGroup("", spg, generators, int(generators.size()), "GEN");
}

void Write_Group_K(const Group_K_Type& gk, std::ostream& out) {
    using LTCX_Format::Fmt_F;
    using LTCX_Format::Fmt_I;
    const Space_Group_Type& parent = gk.Parent_Group;
    const Vec3<float> k = gk.Star_Arms[0];
    const std::string_view lat = parent.Lattice_Type;
    auto text = [&](int numeral) { return std::string(LTCX_Text::Trimmed(Op_Text(parent, numeral))); };
    auto vec = [](const Vec3<float>& v) { return Fmt_F(v[0], 8, 4) + Fmt_F(v[1], 8, 4) + Fmt_F(v[2], 8, 4); };

    out << "\n      PROPAGATION VECTOR GROUP INFORMATION\n";
    out << "      ====================================\n\n";
    out << " => The input propagation vector is: K=(" << vec(k) << " )\n";
    if (gk.K_Is_Minus_K)
        out << " =>  K .. IS .. equivalent to -K, the extended little group is G(k) \n";
    else if (gk.Minus_K_In_Star)
        out << " =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) \n";
    else
        out << " => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) \n";
    out << " => The operators following the k-vectors constitute the co-set decomposition G[Gk]\n";
    out << "    The list of equivalent k-vectors are also given on the right of operators.     \n";

    const int count = (gk.K_Is_Minus_K || !gk.Minus_K_In_Star) ? gk.Num_Gk_Ops : 2 * gk.Num_Gk_Ops;
    out << " => Numerals of the extended little group operators:  {";
    if (count > 1) {
        for (int i = 1; i <= count && i <= Max_Numerals; ++i)
            out << (i > 1 ? "," : "") << Fmt_I(gk.Op_Numerals[i - 1], 3);
        out << " }\n";
    } else {
        out << Fmt_I(gk.Op_Numerals[0], 3) << "}\n";
    }
    out << " => The star of K is formed by the following " << Fmt_I(gk.Num_Arms, 3) << " vectors:\n\n";

    std::size_t width = 0;
    for (int j = 1; j <= parent.Multiplicity; ++j) width = std::max(width, text(j).size());
    const Vec3<float> minus_k = Minus(k);
    for (int m = 1; m <= gk.Num_Arms && m <= Max_Arms; ++m) {
        // Labels and prefixes keep a fixed width, 4 and 11 characters, so the vectors of different
        // arms align.
        const std::string label = m < 10 ? "k_" + Fmt_I(m, 1) + " " : "k_" + Fmt_I(m, 2);
        const std::string prefix =
            K_Equiv_Modulo_Lattice(minus_k, gk.Star_Arms[m - 1], lat) ? "  Eqv. -K: " : std::string(11, ' ');
        const int first = gk.Coset_Ops[0][m - 1];
        out << "\n"
            << prefix << label << " = (" << vec(gk.Star_Arms[m - 1]) << " )    Op: (" << Fmt_I(first, 3)
            << ") " << text(first) << "\n";
        for (int j = 2; j <= Max_Arms && gk.Coset_Ops[j - 1][m - 1] != 0; ++j) {
            const int c = gk.Coset_Ops[j - 1][m - 1];
            const bool known = c >= 1 && c <= int(parent.SymOp.size());
            // The image is computed afresh from k: it can differ from the arm's vector by a
            // lattice vector, as (-1/2,0,0) does from (1/2,0,0) in P.
            const Vec3<float> kr = known ? Hr_R(k, parent.SymOp[c - 1].Rotation) : Vec3<float>{};
            out << std::string(49, ' ') << "Op: (" << Fmt_I(c, 3) << ") "
                << LTCX_Text::Fixed_Text(text(c), width) << "  -> ( " << vec(kr) << " )\n";
        }
    }
    out << "\n => G_k has the following symmetry operators: \n\n";
    for (int i = 1; i <= gk.Num_Gk_Ops && i <= Max_Numerals; ++i)
        out << "    " << Fmt_I(i, 3) << " SYMM(" << Fmt_I(gk.Op_Numerals[i - 1], 3)
            << ") = " << text(gk.Op_Numerals[i - 1]) << "\n";
    if (!gk.K_Is_Minus_K && parent.Centre_Code == 1) {
        out << "\n => The original space group is non-centrosymmetric and K is not equivalent to -K\n"
            << "    If the vector k=-K does not appear within the arm of the K-vector, the propagation\n"
            << "    vector k=-K should be included in applications where final vector components have \n"
            << "    to be real values.   \n\n";
    }
}

}  // namespace LTCX_K_Vectors
