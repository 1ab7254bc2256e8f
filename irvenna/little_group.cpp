// The driver of the little-group calculation: membership of the coset
// representatives in G_k, the choice of generators along a chain of normal
// subgroups, the reports and the hand-over of the irreps to the tables of
// the basis-function step.
#include <cmath>
#include <cstdint>
#include <string>

#include "irvenna/irvenna_detail.hpp"
#include "irvenna/little_group.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "symmetry/operator_text.hpp"

namespace Irvenna {

namespace CS = LTCX_Crystallographic_Symmetry;
using Detail::Fail;
using LTCX_Format::Fmt_F;
using LTCX_Format::Fmt_I;
using LTCX_Math::Vec3;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

// Finds which coset representatives belong to G_k, picks generators among them, has the irreps
// computed along the resulting chain and copies the outcome to state.tables. Calc_Irreps_Gk drives
// it, and the order of its steps matters: In_Little_Group filters Coset_Ops into Candidates, the
// choice of generators fills Gk_Ops and Gen_Pos from these, and Irreps_Little_Group then works on
// both. The tables are written after the last step that can fail. Phases are in 24ths of a turn
// until the hand-over divides them by 24.
float Translation_Phase(const Vec3<float>& k, const Seitz& a, const Seitz& b) {
    float x = 0.0f;
    // The translations are widened to 64 bits before the subtraction, so the difference cannot
    // wrap in a narrower type.
    for (int j = 1; j <= 3; ++j)
        x += k[std::size_t(j - 1)] * static_cast<float>(std::int64_t(a.T(j)) - std::int64_t(b.T(j)));
    x = std::fmod(x, 24.0f);  // a remainder with the sign of x
    // With k = (0.5, 0, 0) and a first translation difference of -12, x is -6 and becomes 18,
    // three quarters of a turn.
    if (x < 0.0f) x += 24.0f;
    // Rounding can leave a tiny negative x, and adding 24 to it may give 24.0 exactly, outside the
    // half-open range. Snapping to 0 also keeps a zero phase from looking like almost a full turn.
    if (24.0f - x < 1.0e-4f) x = 0.0f;
    return x;
}

namespace {

bool Even(int n) { return n % 2 == 0; }

// Whether (h1, h2, h3) is a vector of the reciprocal lattice of the centred
// cell named by the upper-case lattice symbol.
bool Reciprocal_Lattice_Vector(std::string_view symbol, int h1, int h2, int h3) {
    // This must precede the switch, where 'R' would fall to the default and accept every vector.
    // (1, 1, 0) gives 0 and passes; (1, 0, 0) gives -1 and fails.
    if (symbol == "HR") return (-h1 + h2 + h3) % 3 == 0;
    switch (symbol.size() > 1 ? symbol[1] : ' ') {
        case 'A': return Even(h2 + h3);
        case 'B': return Even(h1 + h3);
        case 'C': return Even(h1 + h2);
        // Two sums are enough: if both are even, h1 + h3 is even too, so the three indices share
        // one parity. (1, 1, 1) passes, (1, 1, 0) does not.
        case 'F': return Even(h1 + h2) && Even(h2 + h3);
        case 'I': return Even(h1 + h2 + h3);
        default: return true;
    }
}

std::string Element_Text(const Seitz& s) {
    return Fixed_Text(CS::Get_SymSymbI(Rotation_Of(s), Translation_Of(s)), 40);
}

Candidate Candidate_Of(const Seitz& s) {
    Candidate c;
    c.op = s;
    const auto r = Rotation_Of(s);
    c.diagonal = r[0][1] == 0 && r[0][2] == 0 && r[1][0] == 0 && r[1][2] == 0 && r[2][0] == 0 && r[2][1] == 0;
    const int trace = r[0][0] + r[1][1] + r[2][2];
    const int det = Seitz_Det(s);
    c.trace0 = trace == 0;
    // The determinant is needed as well as the trace, because a four-fold rotoinversion also has
    // trace -1 but determinant -1.
    c.twofold = trace == -1 && det == 1;
    c.available = true;
    c.proper = det > 0;
    return c;
}

bool Criterion(const Candidate& c, int criterion) {
    switch (criterion) {
        case 0: return c.diagonal;
        case 1: return c.trace0;
        case 2: return c.twofold;
        default: return c.available;
    }
}

}  // namespace

bool In_Little_Group(const Vec3<float>& k, const Seitz& s, std::string_view lattice_symbol) {
    int h[3];
    for (int j = 1; j <= 3; ++j) {
        const float d = k[0] * float(s(1, j)) + k[1] * float(s(2, j)) + k[2] * float(s(3, j)) - k[std::size_t(j - 1)];
        h[j - 1] = static_cast<int>(std::lround(d));
        // Written as a negated "less than" so that a NaN difference also counts as not belonging
        // to G_k.
        if (!(std::fabs(d - float(h[j - 1])) < 1.0e-4f)) return false;
    }
    return Reciprocal_Lattice_Vector(lattice_symbol, h[0], h[1], h[2]);
}

bool Calc_Irreps_Gk(Irvenna_State& state, std::ostream& unit, const Vec3<float>& k, std::string_view label,
                    std::string_view group_text, bool gen_list, std::optional<std::string_view> symbol) {
    Detail::Clear_Error(state);
    // The membership test needs integers to 1e-4 in single precision.
    for (float c : k)
        if (!std::isfinite(c) || std::fabs(c) >= Max_K_Component)
            return Fail(state, " => The k-vector " + Detail::K_Text(k) + " has a component that is not a number below " +
                                   std::to_string(int(Max_K_Component)) + " in size");
    auto& A = state.irreps;
    A.Clear();
    A.Mat_Mod(1, 1, 1, 1, 1) = 1.0f;
    state.Gk_Ops.fill(Seitz{});
    // Position 1 must be the identity: the free position p starts at 2 on that basis, and the
    // hand-over measures translation phases against this element.
    state.Gk_Ops[0] = Seitz_Identity();
    const std::string point = Fixed_Text(label, 5).substr(0, 2);

    unit << "\n\n";
    if (!Get_Coset_Reps(state, unit, group_text, gen_list, symbol)) return false;
    const int n_c = state.Num_Coset_Ops;

    const std::string stored = Fixed_Text(state.Analysis_SpG.Lattice_Symbol, 2);
    unit << "\n => The lattice symbol is " << stored << '\n';
    state.Lattice_Symbol = LTCX_String_Utilities::U_Case(stored);

    unit << "\n\n  The conventional k-vector is\n";
    for (int j = 0; j < 3; ++j) unit << "   " << Fmt_F(k[std::size_t(j)], 9, 5);
    unit << "\n\n THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " << point << "\n\n";

    // Membership: k R - k must be a vector of the centred reciprocal lattice.
    for (auto& c : state.Candidates) c = Candidate{};
    // The identity is entered by hand and its available flag stays false, so it can never be
    // picked as a generator. The loop below therefore starts at the second coset representative.
    state.Candidates[0].op = Seitz_Identity();
    state.Candidates[0].diagonal = state.Candidates[0].proper = true;
    int n_k = 1;
    state.Inversion_Pos = 0;
    for (int i = 2; i <= n_c; ++i) {
        const Seitz& s = state.Coset_Ops[std::size_t(i - 1)];
        if (!In_Little_Group(k, s, state.Lattice_Symbol)) continue;
        Candidate c = Candidate_Of(s);
        state.Candidates[std::size_t(n_k)] = c;
        ++n_k;
        const int trace = s(1, 1) + s(2, 2) + s(3, 3);
        // Trace -3 with a negative determinant is the inversion. n_k has already been advanced, so
        // it is the 1-based position of the entry just stored.
        if (!c.proper && trace == -3) state.Inversion_Pos = n_k;
    }
    state.Num_Candidates = n_k;

    // Generators: two-fold axes along the cell axes, three-fold axes, other
    // two-fold axes, any proper element left; the improper half last.
    int p = 2;
    int found = 0;
    state.Gen_Pos.fill(0);
    state.Gen_Pos[0] = 1;
    // Adds candidate m to the chain. p is the next free position of Gk_Ops, so p - 1 is the order
    // reached so far, and the generator's position is p before the extension moves it. Two
    // successive two-fold axes take p from 2 to 3 to 5 and give Gen_Pos = 1, 2, 3.
    const auto choose = [&](int m) {
        // Gen_Pos has Max_Generators + 1 entries, the first taken by the identity, so one more
        // generator would be written past its end.
        if (found == Max_Generators)
            return Fail(state, " => The little group of " + Detail::K_Text(k) + " needs more than " +
                                   std::to_string(Max_Generators) + " generators");
        state.Gen_Pos[std::size_t(++found)] = p;
        const int p_old = p;
        if (const auto s = Extend_Group(state.Candidates[std::size_t(m - 1)].op, state.Gk_Ops, p); s != Extend_Status::Ok)
            return Fail(state, " => The little group of " + Detail::K_Text(k) + ": " + Extend_Failure(s));
        // Candidates matched by the elements just added lose their available flag, so a later pick
        // has to bring in something new.
        for (int e = 1; e <= n_k; ++e)
            for (int pos = p_old - 1; pos <= p - 1; ++pos)
                if (Seitz_Rot_Equal(3, state.Candidates[std::size_t(e - 1)].op, state.Gk_Ops[std::size_t(pos - 1)]))
                    state.Candidates[std::size_t(e - 1)].available = false;
        return true;
    };
    // The criterion is the outer loop, so all diagonal elements are tried before any three-fold
    // axis; this keeps each subgroup normal in the next. For the rotation group 432 the order
    // grows 4, 12, 24.
    for (int criterion = 0; criterion < 4; ++criterion)
        for (int m = 2; m <= n_k; ++m) {
            const Candidate& c = state.Candidates[std::size_t(m - 1)];
            if (Criterion(c, criterion) && c.available && c.proper && !choose(m)) return false;
        }
    // The last criterion has used up the proper elements, so what remains is the improper half,
    // and a single improper generator doubles the group. In mmm the inversion takes it from 4 to
    // 8.
    if (p - 1 != n_k) {
        if (state.Inversion_Pos > 0) {
            if (!choose(state.Inversion_Pos)) return false;
        } else {
            // Without an inversion the first improper candidate by the same ranking serves, and
            // the flag ends both loops. In mm2 one mirror completes 2 elements to 4.
            bool last = false;
            for (int criterion = 0; criterion < 4 && !last; ++criterion)
                for (int m = 2; m <= n_k && !last; ++m) {
                    const Candidate& c = state.Candidates[std::size_t(m - 1)];
                    if (Criterion(c, criterion) && c.available) {
                        if (!choose(m)) return false;
                        last = true;
                    }
                }
        }
    }
    // The irreps are computed for order n_k, so the chain must reproduce exactly the number of
    // members found.
    if (p - 1 != n_k)
        return Fail(state, " => The generators chosen give " + std::to_string(p - 1) + " of the " +
                               std::to_string(n_k) + " elements of the little group of " + Detail::K_Text(k));
    state.Num_Gen_Found = found;
    int count = found;
    // Irreps_Little_Group needs at least one generator, so the identity stands in. found stays 0,
    // and the listing below prints no generator.
    if (found == 0) {
        state.Gen_Pos[1] = 1;
        count = 1;
    }

    if (found <= 1)
        unit << " The little group can be " << "generated from the following elements: " << "\n\n";
    else
        unit << " The little group can " << "be generated from the following " << Fmt_I(found, 1) << " elements:-"
             << "\n\n";
    for (int i = 1; i <= found; ++i)
        unit << "  => GENk(" << Fmt_I(i, 1) << "): "
             << Trimmed(Element_Text(state.Gk_Ops[std::size_t(state.Gen_Pos[std::size_t(i)] - 1)])) << '\n';

    int n_r = 1;
    if (!Irreps_Little_Group(state, k, count, n_k, n_r)) return false;

    unit << "\n REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " << point << "\n\n";
    for (int i = 1; i <= n_r; ++i)
        unit << "  Operator of Gk Number(" << Fmt_I(i, 2) << "): " << Trimmed(Element_Text(state.Gk_Ops[std::size_t(i - 1)]))
             << '\n';

    // Hand-over to the tables of the basis-function step.
    const int L = state.Irrep_Level;
    // Irrep_Level selects which of the two slots to copy, so it is read only after the irreps have
    // been built.
    const int n_irr = A.Num_Irreps(L);
    // The matrix tables are read up to the counts only, so entries beyond
    // them stay as they were (clearing 2 x 10 MB would cost more than the
    // calculation); the leading 6 x 6 block of every entry written is whole.
    auto& T = state.tables;
    T.Irrep_Dim_K.fill(0);
    T.Op_Rot_K.fill({});
    T.Op_Trans_K.fill({});
    T.Op_Phase_K.fill(0.0f);
    T.Op_Name_K.fill({});
    for (auto& row : T.Irrep_Char_Mod_K) row.fill(0.0f);
    for (auto& row : T.Irrep_Char_Phase_K) row.fill(0.0f);

    T.Num_Read_Irreps = n_irr;
    T.Num_Read_Ops = n_r;
    for (int j = 1; j <= n_irr; ++j) T.Irrep_Dim_K[std::size_t(j - 1)] = A.Irrep_Dim(j, L);
    for (int i = 1; i <= n_r; ++i) {
        const Seitz& s = state.Gk_Ops[std::size_t(i - 1)];
        // The phase is that of k.t relative to the identity. For k = (0.5, 0, 0) and a first
        // translation of 12 it is 6 / 24 = 0.25 of a turn.
        T.Op_Phase_K[std::size_t(i - 1)] = Translation_Phase(k, s, state.Gk_Ops[0]) / 24.0f;
        T.Op_Rot_K[std::size_t(i - 1)] = Rotation_Of(s);
        T.Op_Trans_K[std::size_t(i - 1)] = Translation_Of(s);
        T.Op_Name_K[std::size_t(i - 1)] = "SYMM_K(" + Fmt_I(i, 2) + ")";
        for (int j = 1; j <= n_irr; ++j) {
            T.Irrep_Char_Mod_K[std::size_t(j - 1)][std::size_t(i - 1)] = A.Char_Mod(j, i, L);
            T.Irrep_Char_Phase_K[std::size_t(j - 1)][std::size_t(i - 1)] = A.Char_Phase(j, i, L) / 24.0f;
            for (int b = 1; b <= Max_Dim; ++b)
                for (int a = 1; a <= Max_Dim; ++a) {
                    T.Mod(a, b, j, i) = A.Mat_Mod(a, b, j, i, L);
                    T.Phase(a, b, j, i) = A.Mat_Phase(a, b, j, i, L) / 24.0f;
                }
        }
    }
    return true;
}

}  // namespace Irvenna
