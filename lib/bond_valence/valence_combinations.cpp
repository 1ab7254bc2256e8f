// The second stage of the formal charges: candidate valences, neutral
// combinations (or one mixed-valence element restoring neutrality),
// penalties, energies and the final charges.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "bond_valence/ewald_energy.hpp"
#include "bond_valence/formal_charges.hpp"
#include "bond_valence/oxid_states.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/threads.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Error::Set_Error;
using LTCX_Format::Fmt_A;
using LTCX_Format::Fmt_ES;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;

namespace {

// The first count entries of v are one element's candidate valences. The rest stay zero, which the
// search relies on when it gives an element with no candidates a count of 1.
struct Candidates {
    int count = 0;
    std::array<int, LTCX_BV_Tables::Num_Reported_Oxid> v{};
};

// z is the atomic number, counted from 1, and is not checked here; the search rejects elements
// outside the tables before anything calls this.
const std::array<int, LTCX_BV_Tables::Num_Usual_Oxid>& Usual(int z) {
    return LTCX_BV_Tables::Usual_Oxid_States_Table[std::size_t(z - 1)];
}

// Compares exactly, so a fractional valence such as 2.67 is never usual. Zeros in the row are
// compared too, so valence 0 counts as usual wherever the row contains a 0.
bool Is_Usual(int z, float v) {
    for (int u : Usual(z))
        if (float(u) == v) return true;
    return false;
}

// Atomic numbers whose valence may be solved for as a fraction when no integer combination is
// neutral.
bool Mixed_Valence_Element(int z) {
    return (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 57 && z <= 80) || z >= 89;
}

// Distance of v from the nearest usual state of the element's sign,
// truncated; 100 when there is none.
int Element_Penalty(const Ion_Element_Type& e, float v) {
    // Truncating at each step still gives the whole part of the smallest distance. With usual
    // states 2 and 3, a valence of 2.67 gives 0.67 and so 0, while a valence of 5 gives 3 and then
    // 2. A fraction below one step therefore costs nothing, although the solution is still counted
    // as unusual.
    int p = 100;
    for (int u : Usual(e.Atomic_Number)) {
        // A zero ends the list of states in a row.
        if (u == 0) break;
        if ((e.Ion_Kind > 0 && u > 0) || (e.Ion_Kind < 0 && u < 0)) {
            // Compared as a real first: a valence made of a huge occupancy
            // has no int.
            const float d = std::fabs(v - float(u));
            if (d < float(p)) p = int(d);
        }
    }
    return p;
}

// The kept solutions: the first 101 found (enough to tell whether the cut
// applies) and those of the smallest penalty so far. This gives the result
// of scoring every solution without holding all of them.
struct Solution_Pool {
    int n_el = 0;
    // These count every solution added, including those whose valences are not stored, so they can
    // exceed the sizes of the vectors below.
    long long total = 0, usual = 0;
    // Valences lie flat, n_el per solution, in step with first_pen: solution i starts at i * n_el.
    std::vector<float> first_val;
    std::vector<int> first_pen;
    int min_pen = 0;
    std::vector<float> min_val;

    void Add(const float* v, int pen, int unusual) {
        ++total;
        if (unusual == 0) ++usual;
        // The size is tested before the insertion, so 101 solutions are kept. When total is at
        // most 100 this list is therefore complete.
        if (first_pen.size() <= 100) {
            first_val.insert(first_val.end(), v, v + n_el);
            first_pen.push_back(pen);
        }
        // The first solution must set min_pen, since its initial 0 could never be undercut.
        // Penalties 3, 1, 1, 2 store the first, drop it for the second, append the third and
        // ignore the fourth, leaving two solutions of penalty 1.
        if (total == 1 || pen < min_pen) {
            min_pen = pen;
            min_val.clear();
        }
        if (pen == min_pen) min_val.insert(min_val.end(), v, v + n_el);
    }
};

// Scores blocks of candidate solutions: the penalty loop runs in parallel
// over a block (static schedule, each iteration writing only its own
// entries), then the block is merged into the pool in order.
class Block_Scorer {
  public:
    // Only views of the elements and weights are kept, so both must outlive the scorer. With
    // test_neutral false every pushed solution is accepted, which suits valences already solved
    // for neutrality.
    Block_Scorer(std::span<const Ion_Element_Type> el, std::span<const double> weight, bool test_neutral)
        : el_(el), weight_(weight), test_neutral_(test_neutral), n_el_(int(el.size())) {
        val_.resize(std::size_t(Block) * std::size_t(n_el_));
        keep_.resize(Block);
        pen_.resize(Block);
        unusual_.resize(Block);
        pool.n_el = n_el_;
    }
    // The caller fills all n_el values here and then calls Push. The slot belongs to the current
    // block and is reused after a flush, so the pointer must not be kept past Push.
    float* Slot() { return val_.data() + std::size_t(used_) * std::size_t(n_el_); }
    void Push() {
        if (++used_ == Block) Flush();
    }
    // Also has to be called once after the last Push, because a partly filled block is scored by
    // nothing else; until then the pool lacks those solutions. With no pending solutions it does
    // nothing.
    void Flush() {
        const int n = used_;
        const int n_el = n_el_;
        // A team costs more than scoring a few thousand solutions.
#pragma omp parallel for schedule(static) if (long(n) * (4 * n_el + 8) >= LTCX_Threads::Min_Parallel_Work) num_threads(LTCX_Threads::Threads_For(long(n) * (4 * n_el + 8)))
        for (int b = 0; b < n; ++b) {
            const float* v = val_.data() + std::size_t(b) * std::size_t(n_el);
            bool keep = true;
            // The charge sum uses the summed occupancies: valences 4 and -2 with weights 1 and 2
            // give 4 - 4 = 0 and pass. The tolerance absorbs rounding in the occupancies.
            if (test_neutral_) {
                double q = 0.0;
                for (int e = 0; e < n_el; ++e) q += double(v[e]) * weight_[std::size_t(e)];
                keep = std::fabs(q) < 1.0e-4;
            }
            int pen = 0, unusual = 0;
            if (keep)
                for (int e = 0; e < n_el; ++e) {
                    if (Is_Usual(el_[std::size_t(e)].Atomic_Number, v[e])) continue;
                    ++unusual;
                    pen += Element_Penalty(el_[std::size_t(e)], v[e]);
                }
            // keep_ holds char because the packed bits of a vector of bool share bytes, and
            // threads writing neighbouring entries would then race.
            keep_[std::size_t(b)] = keep;
            pen_[std::size_t(b)] = pen;
            unusual_[std::size_t(b)] = unusual;
        }
        // Merging serially in index order makes the first 101 solutions, and the order of ties
        // later on, independent of the number of threads.
        for (int b = 0; b < n; ++b)
            if (keep_[std::size_t(b)])
                pool.Add(val_.data() + std::size_t(b) * std::size_t(n_el), pen_[std::size_t(b)],
                         unusual_[std::size_t(b)]);
        used_ = 0;
    }
    Solution_Pool pool;

  private:
    // Bounds the working memory whatever the number of combinations. A million combinations fill
    // 15 blocks and leave 16960 solutions for the final Flush.
    static constexpr int Block = 1 << 16;
    std::span<const Ion_Element_Type> el_;
    std::span<const double> weight_;
    bool test_neutral_;
    int n_el_;
    int used_ = 0;
    std::vector<float> val_;
    std::vector<char> keep_;
    std::vector<int> pen_, unusual_;
};

// Visits every combination of candidate valences, the last element turning
// fastest; f(valences) for each.
template <class F>
void For_Each_Combination(std::span<const Candidates> cand, std::vector<int>& at, F&& f) {
    // at holds an index into each element's candidates, not a valence. Counts of 2 and 3 give
    // (0,0), (0,1), (0,2), (1,0), (1,1), (1,2). Each count must be at least 1, or the test for the
    // last candidate can never match.
    const std::size_t n = cand.size();
    at.assign(n, 0);
    while (true) {
        f(at);
        std::size_t e = n;
        while (e > 0 && at[e - 1] == cand[e - 1].count - 1) --e;
        if (e == 0) return;
        ++at[e - 1];
        // Everything right of the advanced index was at its last candidate and starts again from
        // the first.
        for (std::size_t k = e; k < n; ++k) at[k] = 0;
    }
}

// Nine dashes per element match the nine characters each element takes in both the heading and the
// value rows.
std::string Rule_Line(int n_el) {
    std::string s = "     ";
    for (int e = 0; e < n_el; ++e) s += "---------";
    return s + "---------------------";
}

}  // namespace

bool Search_Valence_Combinations(std::span<const Ion_Element_Type> Elements,
                                 std::span<const int> Element_Index, LTCX_Atom_Lists::Atom_List_Type& A,
                                 const Site_Entries& entries, LTCX_Atom_Lists::Cell_Atoms_Type& Site_Set,
                                 const LTCX_Crystal_Metrics::Cell_Type& Cell, std::ostream& Lun,
                                 bool& Non_Integer) {
    const std::span<const int> Entry_Site = entries.Entry_Site;
    const std::span<const float> Site_Occupancy = entries.Site_Occupancy;
    // Reset before any return, so the caller gets a defined value on the error paths too.
    Non_Integer = false;
    const int n_el = int(Elements.size());
    const int n_atoms = int(Element_Index.size());
    // With no elements there is nothing to assign: the call succeeds, prints nothing and leaves
    // the charges alone.
    if (n_el == 0) return true;
    // The tables have columns 1 to 108 only.
    for (const Ion_Element_Type& el : Elements)
        if (el.Atomic_Number < 1 || el.Atomic_Number > LTCX_BV_Tables::Num_Oxid_Elements)
            return Set_Error(
                ERR_Charges, ERR_Charges_Mess,
                " => No oxidation states for element \"" + el.Symbol + "\". Unable to set charges");
    // Element indices count from 1. Checking them here lets the later loops subtract 1 and index
    // without further tests.
    for (int i = 0; i < n_atoms; ++i)
        if (Element_Index[std::size_t(i)] < 1 || Element_Index[std::size_t(i)] > n_el ||
            i >= int(A.Atom.size()))
            return Set_Error(ERR_Charges, ERR_Charges_Mess,
                             " => Element index out of range for atom " + Fmt_I(i + 1, 0));
    {
        const int n_sites = Site_Set.N_Atoms;
        bool sound = n_sites >= 0 && Site_Set.X.size() >= std::size_t(n_sites) &&
                     Site_Set.Charge.size() >= std::size_t(n_sites) &&
                     Site_Occupancy.size() >= std::size_t(n_sites);
        // Entry_Site is read atom by atom, Mult entries for each, with sites counted from 1.
        // Multiplicities 2 and 1 use entries 0 and 1 for the first atom and entry 2 for the
        // second. The site weights below walk it in the same order without checks.
        std::size_t entry = 0;
        for (int i = 0; i < n_atoms && sound; ++i)
            for (int m = 0; m < A.Atom[std::size_t(i)].Mult && sound; ++m, ++entry)
                sound = entry < Entry_Site.size() && Entry_Site[entry] >= 1 && Entry_Site[entry] <= n_sites;
        if (!sound)
            return Set_Error(ERR_Charges, ERR_Charges_Mess,
                             " => The sites do not match the atoms. Unable to set charges");
    }
    // Both tables must be set before the candidates, the Is_Usual marks and the penalties read
    // them.
    LTCX_BV_Tables::Set_Reported_Oxid_States_Table();
    LTCX_BV_Tables::Set_Usual_Oxid_States_Table();
    const std::string dashes(46, '-');

    // Candidate valences of every element.
    std::vector<Candidates> cand(static_cast<std::size_t>(n_el));
    for (int e = 0; e < n_el; ++e) {
        const Ion_Element_Type& el = Elements[std::size_t(e)];
        Candidates& c = cand[std::size_t(e)];
        for (int v : LTCX_BV_Tables::Reported_Oxid_States_Table[std::size_t(el.Atomic_Number - 1)]) {
            if (v == 0) break;
            if ((el.Ion_Kind > 0 && v > 0) || (el.Ion_Kind < 0 && v < 0)) c.v[std::size_t(c.count++)] = v;
        }
        if (c.count == 0) c.count = 1;  // the single valence 0
        // Atomic number 8 keeps just the first listed state of its sign, which also cuts the
        // number of combinations.
        if (el.Atomic_Number == 8) c.count = 1;
    }

    Lun << " => Extracting valences from Oxidation States Table....\n\n";
    Lun << "    " << dashes << "\n    Ion, Usual / (Reported) valences\n    " << dashes << '\n';
    for (int e = 0; e < n_el; ++e) {
        const Ion_Element_Type& el = Elements[std::size_t(e)];
        std::string line = "    " + Fmt_A(Fixed_Text(el.Symbol, 2), 4);
        for (int k = 0; k < cand[std::size_t(e)].count; ++k) {
            const int v = cand[std::size_t(e)].v[std::size_t(k)];
            line +=
                Is_Usual(el.Atomic_Number, float(v)) ? "   " + Fmt_I(v, 2) + " " : "  (" + Fmt_I(v, 2) + ")";
        }
        Lun << line << '\n';
    }
    Lun << "    " << dashes << "\n\n";
    Lun << " => Searching for combinations that fulfill the electroneutrality rule...\n\n";

    long long n_comb = 1;
    // Capping after each factor keeps the product from overflowing, and since every count is at
    // least 1, a product that has passed the limit stays above it.
    for (const Candidates& c : cand) n_comb = std::min(n_comb * c.count, Max_Valence_Combinations + 1);
    if (n_comb > Max_Valence_Combinations) {
        // The exact count, for the message (it may exceed any integer type).
        double exact = 1.0;
        for (const Candidates& c : cand) exact *= c.count;
        const std::string count = exact < 1.0e18 ? Fmt_I((long long)exact, 0) : Fmt_ES(exact, 10, 3);
        return Set_Error(
            ERR_Charges, ERR_Charges_Mess,
            " => Too many valence combinations: " + count + " (at most 1000000). Unable to set charges");
    }

    // Summed Occ of the atoms of each element: the neutrality weights.
    std::vector<double> weight(std::size_t(n_el), 0.0);
    // Occ is added as it stands, without a factor of Mult. An element with no atoms keeps weight 0
    // and has no influence on neutrality.
    for (int i = 0; i < n_atoms; ++i)
        weight[std::size_t(Element_Index[std::size_t(i)] - 1)] += double(A.Atom[std::size_t(i)].Occ);

    std::vector<int> at;
    Block_Scorer integer(Elements, weight, true);
    For_Each_Combination(cand, at, [&](const std::vector<int>& k) {
        float* v = integer.Slot();
        for (int e = 0; e < n_el; ++e) v[e] = float(cand[std::size_t(e)].v[std::size_t(k[std::size_t(e)])]);
        integer.Push();
    });
    integer.Flush();
    Solution_Pool pool = std::move(integer.pool);

    if (pool.total == 0) {
        Lun << "    No solution found with integer valences \n"
            << "    Trying solutions with non-integer valences (mixed valence)\n\n";
        bool any = false;
        for (const Ion_Element_Type& el : Elements) any = any || Mixed_Valence_Element(el.Atomic_Number);
        if (!any)
            return Set_Error(ERR_Charges, ERR_Charges_Mess,
                             " => No transition / earth-rare ion found. Unable to set charges");
        // No neutrality test: the valence of element t is computed to cancel the others. A single
        // scorer serves all choices of t, so their solutions compete in one pool.
        Block_Scorer mixed(Elements, weight, false);
        for (int t = 0; t < n_el; ++t) {
            // No atom of it occupies the cell: it cannot restore neutrality.
            if (!Mixed_Valence_Element(Elements[std::size_t(t)].Atomic_Number) ||
                weight[std::size_t(t)] == 0.0)
                continue;
            For_Each_Combination(cand, at, [&](const std::vector<int>& k) {
                float* v = mixed.Slot();
                double s = 0.0;
                for (int e = 0; e < n_el; ++e) {
                    v[e] = float(cand[std::size_t(e)].v[std::size_t(k[std::size_t(e)])]);
                    if (e != t) s += double(v[e]) * weight[std::size_t(e)];
                }
                // Solves the charge sum for element t. With weight 3 for t and weight 4 at valence
                // -2 for the other element, s is -8 and v[t] becomes 8/3, about 2.67.
                v[t] = float(-s / weight[std::size_t(t)]);
                mixed.Push();
            });
        }
        mixed.Flush();
        pool = std::move(mixed.pool);
        // Reached when every mixed-valence element has zero weight and was skipped.
        if (pool.total == 0)
            return Set_Error(ERR_Charges, ERR_Charges_Mess, " => No solution found. Unable to set charges");
    }

    Lun << "    " << Fmt_I(pool.total, 10) << " solutions found\n";
    Lun << "    " << Fmt_I(pool.usual, 10) << " solutions with usual formal charges (penalty = 0)\n\n";

    std::vector<float> val;
    std::vector<int> pen;
    // The total decides, not the stored size: 100 solutions are all kept with their own penalties,
    // while 101 or more leave just those of the minimum penalty.
    if (pool.total > 100) {
        Lun << "    number of solutions too large\n"
            << "    work only with solutions with the minimum penalty\n\n";
        val = std::move(pool.min_val);
        pen.assign(val.size() / std::size_t(n_el), pool.min_pen);
    } else {
        val = std::move(pool.first_val);
        pen = std::move(pool.first_pen);
    }
    const std::size_t n_sol = pen.size();

    // Site charges are weighted means of the valences of the atoms on each
    // site; a site whose atoms carry no occupancy at all stays neutral.
    const int n_sites = Site_Set.N_Atoms;
    // One row per site and one column per element, so a site charge is the product of its row with
    // a solution's valences.
    std::vector<double> site_w(std::size_t(n_sites) * std::size_t(n_el), 0.0);
    {
        std::size_t entry = 0;
        for (int i = 0; i < n_atoms; ++i) {
            const LTCX_Atom_Lists::Atom_Type& atom = A.Atom[std::size_t(i)];
            for (int m = 0; m < atom.Mult; ++m) {
                const int s = Entry_Site[entry++] - 1;
                const float occ = Site_Occupancy[std::size_t(s)];
                // Avoids dividing by zero; the row stays zero and so does the charge. On a site of
                // occupancy 1 shared by Occ 0.25 at valence 2 and 0.75 at valence 3, the weights
                // give 0.5 + 2.25 = 2.75.
                if (occ != 0.0f)
                    site_w[std::size_t(s) * n_el + std::size_t(Element_Index[std::size_t(i)] - 1)] +=
                        double(atom.Occ / occ);
            }
        }
    }

    // Penalty order, then energies.
    std::vector<std::size_t> order(n_sol);
    // Only indices are sorted. val, pen and energy keep their places, so one index s addresses the
    // same solution in all three.
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pen[a] < pen[b]; });

    Lun << " => Computing energies...\n\n";
    // The geometry depends on the cell and site positions alone, so it is built once and reused
    // while the charges change.
    Ewald_Geometry geometry;
    Set_Ewald_Geometry(Cell.Cr_Orth_cel, Cell.volume, std::span(Site_Set.X).first(std::size_t(n_sites)),
                       geometry);
    std::vector<double> energy(n_sol, 0.0);
    for (std::size_t s : order) {
        const float* v = val.data() + s * std::size_t(n_el);
        for (int k = 0; k < n_sites; ++k) {
            double q = 0.0;
            for (int e = 0; e < n_el; ++e) q += double(v[e]) * site_w[std::size_t(k) * n_el + std::size_t(e)];
            // Site_Set.Charge serves as work space here: afterwards it holds the charges of the
            // last solution evaluated, not those of the chosen one.
            Site_Set.Charge[std::size_t(k)] = float(q);
        }
        energy[s] = Ewald_Energy(geometry, std::span(Site_Set.Charge).first(std::size_t(n_sites)));
    }
    // Within each run of equal penalty, by energy (both sorts keep the order of ties).
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Penalty outranks energy: penalties 0, 0, 1 with energies -5, -7, -9 put the second
        // solution first, then the first, then the third.
        return pen[a] < pen[b] || (pen[a] == pen[b] && energy[a] < energy[b]);
    });

    const std::string rule = Rule_Line(n_el);
    Lun << rule << '\n';
    {
        std::string head;
        for (const Ion_Element_Type& el : Elements) head += "     " + Fmt_A(Fixed_Text(el.Symbol, 2), 4);
        Lun << head << "  Energy (eV/atom) Penalty\n" << rule << '\n';
    }
    for (std::size_t s : order) {
        std::string line = "    ";
        for (int e = 0; e < n_el; ++e)
            line += Fmt_F(val[s * std::size_t(n_el) + std::size_t(e)], 5, 2) + "    ";
        Lun << line << "     " << Fmt_F(energy[s], 8, 3) << Fmt_I(pen[s], 9) << '\n';
    }
    Lun << rule << "\n\n";

    // At least one solution exists here, as an empty pool has already returned an error.
    const std::size_t best = order[0];
    int k_eq = 1;
    for (std::size_t j = 1; j < n_sol; ++j) {
        const std::size_t s = order[j];
        // The sort places these matches directly after the best solution, so the first k_eq
        // entries of order are exactly the ones averaged below. Energies -7.0000, -6.9996 and
        // -6.9000 at equal penalty give k_eq = 2.
        if (pen[s] == pen[best] && std::fabs(energy[s] - energy[best]) < double(0.001f)) ++k_eq;
    }
    if (k_eq >= 2)
        Lun << "     " << Fmt_I(k_eq, 2) << " equivalent solutions found.\n"
            << "        final solution = average of equivalent solutions\n\n";

    // Averaging keeps neutrality, because the charge sum is linear in the valences. Solutions (2,
    // 3) and (3, 2) give 2.5 for both elements.
    std::vector<double> mean(std::size_t(n_el), 0.0);
    for (int j = 0; j < k_eq; ++j)
        for (int e = 0; e < n_el; ++e)
            mean[std::size_t(e)] += val[order[std::size_t(j)] * n_el + std::size_t(e)];
    for (double& m : mean) m /= k_eq;
    for (int i = 0; i < n_atoms; ++i) {
        float& q = A.Atom[std::size_t(i)].Charge;
        q = float(mean[std::size_t(Element_Index[std::size_t(i)] - 1)]);
        // One fractional charge, from mixed valence or from averaging, sets the flag for the whole
        // structure. The margin ignores rounding, so 2.0004 still counts as an integer.
        if (std::fabs(q - std::round(q)) > 0.001f) Non_Integer = true;
    }
    return true;
}

}  // namespace LTCX_BVS_Energy_Calc
