/*
 * Finds which components of a symmetric tensor a site leaves free: a fixed integer test tensor is
 * summed over the operators that keep the site in place, and equalities, signs, halves and zeros
 * are read off the sum. The operators come from the caller or from Get_Stabilizer and are checked
 * before the caller's data are changed. The matching case then rewrites tensor values and codes in
 * step, and the symbols, multipliers and final codes are stored last. Site_Tensor_Code_Text is
 * shared state that a successful call overwrites.
 */
#include "crystal/site_tensors.hpp"

#include <cmath>
#include <ostream>

#include "math/fixed_format.hpp"
#include "symmetry/orbits.hpp"

namespace LTCX_Atom_Lists {

using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;

namespace {

// A fixed tensor without any symmetry of its own: its average over the
// stabiliser shows every relation the site imposes.
constexpr double Test_Tensor[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};

// One outcome of the case analysis: six symbols in the order 11, 22, 33, 12, 13, 23 and the factor
// of each component relative to the independent one it follows (1 for a free one, 0 for one that
// vanishes).
struct Case_Result {
    const char* text;
    std::array<float, 6> mult;
};

}  // namespace

bool Get_Site_Tensor_Constraints(const Vec3<float>& x, std::array<float, 6>& tensor,
                                 const LTCX_Crystallographic_Symmetry::Space_Group_Type& g, int& counter,
                                 std::array<int, 6>& codes, std::array<float, 6>& multipliers,
                                 const Site_Tensor_Options& options) {
    const std::optional<int> order = options.order;
    const std::span<const int> stabilizer = options.stabilizer;
    std::ostream* const out = options.out;
    LTCX_Math::Mat3<double>* const total = options.total;
    namespace CS = LTCX_Crystallographic_Symmetry;
    // The stabiliser: a point group has at most 48 operators; the room of a
    // whole general position keeps Get_Stabilizer from ever running short.
    std::array<int, 192> ops{};
    int m = 0;
    // The smaller of the declared count and the stored list bounds the operator numbers, so the
    // later lookup in SymOp stays inside the vector even when the two disagree.
    const int n_ops = std::min<int>(g.Multiplicity, int(g.SymOp.size()));
    // Both must be given: an order with an empty stabilizer falls through to the search.
    if (order && !stabilizer.empty()) {
        if (*order < 1 || std::size_t(*order) > stabilizer.size() || *order > 48)
            return LTCX_Error::Set_Error(ERR_Atoms, ERR_Atoms_Mess,
                                         "Site tensor constraints: stabiliser order out of range");
        m = *order;
        for (int k = 0; k < m; ++k) ops[std::size_t(k)] = stabilizer[std::size_t(k)];
    } else {
        std::array<Vec3<float>, 192> shifts{};
        CS::Get_Stabilizer(x, g, m, ops, shifts);
        if (m < 1)
            return LTCX_Error::Set_Error(ERR_Atoms, ERR_Atoms_Mess,
                                         "Site tensor constraints: the stabiliser of the site was not found");
    }
    // Numbers run from 1, so 0 would index before the start of SymOp once 1 is subtracted. This is
    // the last check; counter, codes and tensor are still as the caller passed them.
    for (int k = 0; k < m; ++k)
        if (ops[std::size_t(k)] < 1 || ops[std::size_t(k)] > n_ops)
            return LTCX_Error::Set_Error(ERR_Atoms, ERR_Atoms_Mess,
                                         "Site tensor constraints: stabiliser operator " +
                                             std::to_string(ops[std::size_t(k)]) + " not in the group");

    // New codes for components that are to be refined but have none yet.
    std::array<double, 6> c{};
    for (int i = 0; i < 6; ++i) {
        c[std::size_t(i)] = codes[std::size_t(i)];
        // With counter at 10, six zero codes and multipliers of 1, the components get 11 to 16 and
        // counter ends at 16. This comes before the ties, so a component tied later drops its
        // number for that of its source, which leaves gaps in the codes used.
        if (c[std::size_t(i)] < 1.0 && std::fabs(multipliers[std::size_t(i)]) > 0.01f)
            c[std::size_t(i)] = ++counter;
    }

    // Sum of R T0 R^T over the stabiliser (the identity is the first operator).
    double tot[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) tot[i][j] = Test_Tensor[i][j];
    // Starts at 1 because tot already holds the identity's share, the test tensor itself; hence
    // the identity has to be the first entry. The sum is not divided by m, since the cases compare
    // elements with each other or with 0, where a common factor changes nothing.
    for (int k = 1; k < m; ++k) {
        const LTCX_Math::Mat3<int>& r = g.SymOp[std::size_t(ops[std::size_t(k)] - 1)].Rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double s = 0.0;
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q) s += r[i][p] * Test_Tensor[p][q] * r[j][q];
                tot[i][j] += s;
            }
    }
    if (total)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) (*total)[i][j] = tot[i][j];
    // Rotations and test tensor are whole numbers, so the scaled sums are exact multiples of 1000:
    // they can be compared with == and halved in integer division without loss. A twofold axis
    // along z gives 34000, 26000, 22000, 14000, 0, 0 and ends as abcd00.
    auto scaled = [&](int i, int j) { return long(std::lround(1000.0 * tot[i][j])); };
    const long n11 = scaled(0, 0), n22 = scaled(1, 1), n33 = scaled(2, 2);
    const long n12 = scaled(0, 1), n13 = scaled(0, 2), n23 = scaled(1, 2);

    auto& t = tensor;
    const std::array<float, 6> one{1, 1, 1, 1, 1, 1};
    // Stands when no case matches, as for a site with the identity alone: 17, 13, 11, 7, 3, 5 meet
    // none of the conditions, so the tensor passes unchanged.
    Case_Result res{"abcdef", one};
    // Copies of values and codes: t[j] := f * t[i], c[j] := c[i].
    auto tie = [&](int j, int i, float f) {
        // The source value wins, without averaging: 11 = 0.01 and 22 = 0.03 tied as aa both become
        // 0.01. The shared code makes the two refine as one parameter.
        t[std::size_t(j)] = f * t[std::size_t(i)];
        c[std::size_t(j)] = c[std::size_t(i)];
    };
    auto zero = [&](int j) {
        t[std::size_t(j)] = 0.0f;
        c[std::size_t(j)] = 0.0;
    };
    // These factors must agree with the ones passed to tie in the same case: tie applies them to
    // the values, while these are returned as multipliers.
    auto set = [&](const char* text, std::array<float, 6> mult) { res = {text, mult}; };

    if (n11 == n22) {
        if (n11 == n33) {
            if (n12 == 0 && n13 == 0 && n23 == 0) {
                set("aaa000", {1, 1, 1, 0, 0, 0});
                tie(1, 0, 1), tie(2, 0, 1), zero(3), zero(4), zero(5);
            } else if (n12 == n13 && n12 == n23) {
                set("aaaddd", one);
                // A threefold axis that cycles x, y and z lands here, with 41000 for each diagonal
                // sum and 15000 for each of the others.
                tie(1, 0, 1), tie(2, 0, 1), tie(4, 3, 1), tie(5, 3, 1);
            } else if (n12 == -n13 && n12 == -n23) {
                set("aaaddd", {1, 1, 1, 1, -1, -1});
                tie(1, 0, 1), tie(2, 0, 1), tie(4, 3, -1), tie(5, 3, -1);
            } else if (n12 == -n13 && n12 == n23) {
                set("aaaddd", {1, 1, 1, 1, -1, 1});
                tie(1, 0, 1), tie(2, 0, 1), tie(4, 3, -1), tie(5, 3, 1);
            } else if (n12 == n13 && n12 == -n23) {
                set("aaaddd", {1, 1, 1, 1, 1, -1});
                tie(1, 0, 1), tie(2, 0, 1), tie(4, 3, 1), tie(5, 3, -1);
            }
        } else if (n12 == 0 && n13 == 0 && n23 == 0) {
            set("aac000", {1, 1, 1, 0, 0, 0});
            tie(1, 0, 1), zero(3), zero(4), zero(5);
        } else if (n13 == 0 && n23 == 0 && n12 == n11 / 2) {
            set("aaca00", {1, 1, 1, 0.5f, 0, 0});
            // A threefold axis along z in hexagonal axes sums to 46000, 46000, 33000, 23000, 0, 0,
            // so 12 is half of 11. This case has to precede aacd00, whose condition holds too and
            // would leave 12 free.
            tie(1, 0, 1), tie(3, 0, 0.5f), zero(4), zero(5);
        } else if (n13 == 0 && n23 == 0) {
            set("aacd00", {1, 1, 1, 1, 0, 0});
            tie(1, 0, 1), zero(4), zero(5);
        } else if (n13 == n23) {
            set("aacdee", one);
            tie(1, 0, 1), tie(5, 4, 1);
        } else if (n23 == -n13) {
            set("aacdee", {1, 1, 1, 1, 1, -1});
            tie(1, 0, 1), tie(5, 4, -1);
        }
    } else if (n11 == n33) {
        // Reached only when 11 and 22 differ, so 22 stays free in this block.
        if (n12 == 0 && n23 == 0 && n13 == 0) {
            set("aba000", {1, 1, 1, 0, 0, 0});
            tie(2, 0, 1), zero(3), zero(4), zero(5);
        } else if (n12 == 0 && n23 == 0) {
            set("aba0e0", {1, 1, 1, 0, 1, 0});
            tie(2, 0, 1), zero(3), zero(5);
        } else if (n12 == n23) {
            set("abaded", one);
            tie(2, 0, 1), tie(5, 3, 1);
        } else if (n12 == -n23) {
            set("abaded", {1, 1, 1, 1, 1, -1});
            tie(2, 0, 1), tie(5, 3, -1);
        }
    } else if (n22 == n33) {
        if (n12 == 0 && n13 == 0 && n23 == 0) {
            set("abb000", {1, 1, 1, 0, 0, 0});
            tie(2, 1, 1), zero(3), zero(4), zero(5);
        } else if (n12 == 0 && n13 == 0) {
            set("abb00f", {1, 1, 1, 0, 0, 1});
            tie(2, 1, 1), zero(3), zero(4);
        } else if (n12 == n13) {
            set("abbddf", one);
            tie(2, 1, 1), tie(4, 3, 1);
        } else if (n13 == -n12) {
            set("abbddf", {1, 1, 1, 1, -1, 1});
            tie(2, 1, 1), tie(4, 3, -1);
        }
    } else if (n12 == 0 && n13 == 0 && n23 == 0) {
        set("abc000", {1, 1, 1, 0, 0, 0});
        zero(3), zero(4), zero(5);
    } else if (n12 == 0 && n13 == 0) {
        set("abc00f", {1, 1, 1, 0, 0, 1});
        // A mirror that reverses x gives 34000, 26000, 22000, 0, 0, 10000: only 23 survives off
        // the diagonal.
        zero(3), zero(4);
    } else if (n13 == 0 && n23 == 0 && n12 == n11 / 2) {
        set("abca00", {1, 1, 1, 0.5f, 0, 0});
        tie(3, 0, 0.5f), zero(4), zero(5);
    } else if (n13 == 0 && n23 == 0 && n12 == n22 / 2) {
        set("abcb00", {1, 1, 1, 0.5f, 0, 0});
        tie(3, 1, 0.5f), zero(4), zero(5);
    } else if (n13 == 0 && n23 == 0) {
        set("abcd00", {1, 1, 1, 1, 0, 0});
        zero(4), zero(5);
    } else if (n12 == 0 && n23 == 0) {
        set("abc0e0", {1, 1, 1, 0, 1, 0});
        zero(3), zero(5);
    } else if (n12 == n11 / 2 && n13 == 0) {
        set("abca0f", {1, 1, 1, 0.5f, 0, 1});
        tie(3, 0, 0.5f), zero(4);
    } else if (n12 == n22 / 2 && n23 == 0) {
        set("abcbe0", {1, 1, 1, 0.5f, 1, 0});
        tie(3, 1, 0.5f), zero(5);
    } else if (n12 == n22 / 2 && n13 == n23 / 2) {
        set("abcbff", {1, 1, 1, 0.5f, 0.5f, 1});
        // Here the second f is the independent component: 13 takes half the value of 23 and its
        // code, not the other way round.
        tie(3, 1, 0.5f), tie(4, 5, 0.5f);
    } else if (n12 == n11 / 2 && n23 == n13 / 2) {
        set("abcaee", {1, 1, 1, 0.5f, 1, 0.5f});
        tie(3, 0, 0.5f), tie(5, 4, 0.5f);
    }

    Site_Tensor_Code_Text = res.text;
    multipliers = res.mult;
    for (int i = 0; i < 6; ++i) {
        // Uses the magnitude, so a multiplier of -1 keeps its code and only a vanishing component
        // gets 0.
        const bool fixed = std::fabs(multipliers[std::size_t(i)]) < 0.01f || res.text[i] == '0';
        codes[std::size_t(i)] = fixed ? 0 : int(std::lround(c[std::size_t(i)]));
    }

    if (out) {
        *out << "     Codes on TensVal       :  ";
        for (int i = 0; i < 6; ++i) *out << Fmt_I(codes[std::size_t(i)], 5);
        *out << "\n     Codes and multipliers:  ";
        for (int i = 0; i < 6; ++i) *out << res.text[i] << ' ';
        for (int i = 0; i < 6; ++i) *out << Fmt_F(multipliers[std::size_t(i)], 7, 3);
        *out << "\n     Tensor_TOT matrix:  \n";
        for (int i = 0; i < 3; ++i)
            *out << std::string(22, ' ') << Fmt_F(tot[i][0], 12, 4) << Fmt_F(tot[i][1], 12, 4)
                 << Fmt_F(tot[i][2], 12, 4) << '\n';
    }
    return true;
}

}  // namespace LTCX_Atom_Lists
