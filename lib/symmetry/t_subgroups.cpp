/*
 * Finds the subgroups that keep the whole lattice of a space group, and the group common to
 * several groups. For the subgroups, the centring translations plus none, one or two operators of
 * the parent, each choice also tried with the inversion, go to Set_SpaceGroup, and the distinct
 * results fill the caller's span. Up to 64 point operators, a bit mask of the closed set tells
 * duplicates before a group is built. Membership and intersection compare operators as texts, so
 * the same operator must be written alike in the groups compared.
 */
#include "symmetry/t_subgroups.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "math/fixed_text.hpp"
#include "symmetry/hall_from_generators.hpp"
#include "symmetry/operator_algebra.hpp"
#include "symmetry/space_group_builder.hpp"

namespace LTCX_Crystallographic_Symmetry {

namespace {

constexpr std::size_t Gen_Text_Width = 40;
constexpr std::size_t Max_Gen = 192;

// Cut to 40 characters before trimming, so generator texts and the entries of the intersection
// sets have the same form.
std::string Gen_Text(const std::string& t) {
    return std::string(LTCX_Text::Trimmed(std::string_view(t).substr(0, std::min(t.size(), Gen_Text_Width))));
}

}  // namespace

void Get_T_Subgroups(const Space_Group_Type& spg, std::span<Space_Group_Type> subgroups, int& num_subgroups,
                     LTCX_Math::Matrix<int>* membership) {
    for (auto& s : subgroups) Init_Space_Group(s);
    num_subgroups = 0;
    const int n_max = static_cast<int>(subgroups.size());
    // The smaller of the two counts, so a record with fewer texts than its Multiplicity is never
    // indexed past its end.
    const int nops_parent = std::min<int>(spg.Multiplicity, static_cast<int>(spg.SymopSymb.size()));
    const bool centric = spg.Centre_Code != 1;
    // Size of the first operator block, before the centring copies: the reduced set, doubled by
    // the inverted half when centric. P 21/c has 2 reduced operators, so m is 4.
    const int m = std::min(centric ? 2 * spg.Num_Ops : spg.Num_Ops, nops_parent);
    const auto& T = spg.SymopSymb;

    // The identity leads the list, so that a primitive lattice still has a generator.
    std::vector<std::string> gen_list;
    gen_list.reserve(Max_Gen);
    gen_list.push_back("x,y,z");
    for (int i = 2; i <= spg.Num_Lattice; ++i) {
        // Each centring vector owns a block of m operators that begins with its pure translation:
        // with m = 4 the second vector is operator 5.
        const int k = 1 + (i - 1) * m;
        if (k <= nops_parent) gen_list.push_back(Gen_Text(T[k - 1]));
    }
    const std::size_t ng0 = gen_list.size();
    // The inverted half follows the reduced set, so its first entry, number Num_Ops + 1, is the
    // identity inverted.
    const std::string inversion = centric && spg.Num_Ops + 1 <= nops_parent ? Gen_Text(T[spg.Num_Ops]) : "";

    // The point-group part of a candidate, as a set of operator numbers
    // 1..m closed under the multiplication table: candidates already seen
    // are known without building them.
    LTCX_Math::Matrix<int> table(static_cast<std::size_t>(std::max(m, 1)), static_cast<std::size_t>(std::max(m, 1)));
    // One bit per operator in a 64-bit mask sets the limit. Larger groups, or a table that fails,
    // fall back on comparing built groups; that failure is cleared so it is not reported as the
    // caller's.
    bool use_table = m >= 1 && m <= 64;
    if (use_table) {
        Set_Spg_Mult_Table(spg, table);
        use_table = !ERR_Symm;
        Init_Err_Symm();
    }
    std::vector<int> picked;  // operator numbers (1..m) beside the centring
    // The list grows while it is walked: each new operator is multiplied in both orders with
    // itself and those before it, until no product is new. Bit k - 1 stands for operator k, so an
    // operator 2 that is its own inverse gives mask 3. Table entries below 1 are skipped.
    auto closure = [&]() {
        std::uint64_t mask = 1;  // the identity
        std::vector<int> list{1};
        for (int p : picked)
            if (!(mask >> (p - 1) & 1)) {
                mask |= std::uint64_t(1) << (p - 1);
                list.push_back(p);
            }
        for (std::size_t a = 0; a < list.size(); ++a)
            for (std::size_t b = 0; b <= a; ++b)
                for (int k : {table(list[a] - 1, list[b] - 1), table(list[b] - 1, list[a] - 1)})
                    if (k >= 1 && !(mask >> (k - 1) & 1)) {
                        mask |= std::uint64_t(1) << (k - 1);
                        list.push_back(k);
                    }
        return mask;
    };
    std::vector<std::uint64_t> known;  // closures of the accepted subgroups

    int nsg = 0;
    bool full = false;
    auto seen = [&](const Space_Group_Type& g) {
        for (int k = 0; k < nsg; ++k)
            if (Spgr_Equal(subgroups[k], g)) return true;
        return false;
    };
    // Builds from gen_list into the next slot; true when accepted.
    auto build = [&](bool always, bool divide_rule) {
        if (nsg == n_max) {
            full = true;
            return false;
        }
        std::uint64_t mask = 0;
        if (use_table) {
            mask = closure();
            if (!always && std::find(known.begin(), known.end(), mask) != known.end()) return false;
        }
        Space_Group_Type& g = subgroups[nsg];
        Init_Space_Group(g);
        Set_SpaceGroup(" ", g, gen_list, static_cast<int>(gen_list.size()), "gen");
        if (g.Multiplicity == 0) return false;
        // The order of a subgroup divides that of its group; testing for zero first keeps the
        // remainder from dividing by zero.
        if (divide_rule && (g.Num_Ops == 0 || m % g.Num_Ops != 0)) return false;
        if (!always && !use_table && seen(g)) return false;
        if (use_table) known.push_back(mask);
        ++nsg;
        return true;
    };
    const int inversion_number = spg.Num_Ops + 1;
    // Tried only after the same set without the inversion was accepted. Both lists are put back
    // afterwards, since the caller's loop goes on with them.
    auto with_inversion = [&] {
        if (!centric || inversion.empty()) return;
        gen_list.push_back(inversion);
        picked.push_back(inversion_number);
        build(false, false);
        picked.pop_back();
        gen_list.pop_back();
    };

    // The lattice group alone, then with the inversion.
    if (build(true, false)) with_inversion();
    for (int i = 2; i <= m && !full; ++i) {
        gen_list.resize(ng0);
        gen_list.push_back(Gen_Text(T[i - 1]));
        picked = {i};
        if (build(false, false)) with_inversion();
    }
    // With i below j each pair comes once: m = 4 gives (2,3), (2,4) and (3,4).
    for (int i = 2; i <= m - 1 && !full; ++i) {
        for (int j = i + 1; j <= m && !full; ++j) {
            gen_list.resize(ng0);
            gen_list.push_back(Gen_Text(T[i - 1]));
            gen_list.push_back(Gen_Text(T[j - 1]));
            picked = {i, j};
            if (build(false, true)) with_inversion();
        }
    }
    num_subgroups = nsg;
    // Errors left by refused candidates are cleared here, so the message about a full list has to
    // be set after this point.
    Init_Err_Symm();

    if (membership) {
        *membership = LTCX_Math::Matrix<int>(static_cast<std::size_t>(std::max(nops_parent, 0)),
                                             static_cast<std::size_t>(n_max), 0);
        // Column j marks the parent operators whose texts occur in subgroup j; columns past nsg
        // stay zero.
        for (int j = 0; j < nsg; ++j) {
            const auto& sub = subgroups[j];
            std::unordered_set<std::string> texts;
            const int ns = std::min<int>(sub.Multiplicity, static_cast<int>(sub.SymopSymb.size()));
            for (int l = 0; l < ns; ++l) texts.insert(std::string(LTCX_Text::Trimmed(sub.SymopSymb[l])));
            for (int i = 0; i < nops_parent; ++i)
                (*membership)(i, j) = texts.count(std::string(LTCX_Text::Trimmed(T[i]))) ? 1 : 0;
        }
    }
    if (full)
        LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess,
                              " More subgroups than room in the list: the list of t-subgroups is incomplete");
}

void Set_Intersection_SPG(std::span<const Space_Group_Type> groups, Space_Group_Type& intersection) {
    Init_Space_Group(intersection);
    if (groups.empty())
        return void(LTCX_Error::Set_Error(ERR_Symm, ERR_Symm_Mess, " No group given for the intersection"));
    // The common part cannot be larger than the smallest group, so only that group's operators are
    // tested. On a tie the first one serves.
    int r = 0;
    for (int g = 1; g < static_cast<int>(groups.size()); ++g)
        if (groups[g].Multiplicity < groups[r].Multiplicity) r = g;

    std::vector<std::unordered_set<std::string>> sets(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const int n = std::min<int>(groups[g].Multiplicity, static_cast<int>(groups[g].SymopSymb.size()));
        // Starts at 1 because the first operator is the identity, which already heads gen_list.
        for (int i = 1; i < n; ++i) sets[g].insert(Gen_Text(groups[g].SymopSymb[i]));
    }
    std::vector<std::string> gen_list{"x,y,z"};
    const auto& ref = groups[r];
    const int nr = std::min<int>(ref.Multiplicity, static_cast<int>(ref.SymopSymb.size()));
    for (int i = 1; i < nr && gen_list.size() < Max_Gen; ++i) {
        const std::string t = Gen_Text(ref.SymopSymb[i]);
        bool all = true;
        // The reference group is not looked up in its own set; one miss elsewhere ends the test.
        for (std::size_t g = 0; g < groups.size() && all; ++g) all = static_cast<int>(g) == r || sets[g].count(t);
        if (all) gen_list.push_back(t);
    }
    Set_SpaceGroup(" ", intersection, gen_list, static_cast<int>(gen_list.size()), "GEN");
}

}  // namespace LTCX_Crystallographic_Symmetry
