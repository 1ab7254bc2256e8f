// Bond-valence-energy parameters of every cation-anion pair: the oxide
// table, the derivation from the soft bond-valence table, and user lines.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "bond_valence/bvel_tables.hpp"
#include "bond_valence/bvs_maps.hpp"
#include "math/fixed_text.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Error::Set_Error;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// Derived_Pair and the oxide branch of Set_BVEL_Table fill this by position, and the first six
// members are all floats, so a changed order would compile and silently swap parameters.
struct Energy_Pair {
    float Nc = 0, R0 = 0, Cutoff = 0, D0 = 0, Rmin = 0, Alpha = 0;
    int Ref = 0;
};

// A whole word as a finite number; false for anything else ("1.7x", "", "nan").
bool Word_Real(std::string_view word, float& value) {
    return LTCX_Number_Words::Read_Real(Trimmed(word), value, LTCX_Number_Words::Exponents::E);
}

// Takes species numbers from 1 and writes both (i, j) and (j, i), so a reader finds the pair
// whichever ion is central: species 1 and 3 fill cells (0, 2) and (2, 0). The matrices must
// already be sized for both numbers.
void Store(int i, int j, const Energy_Pair& p) {
    for (auto [a, b] : {std::pair{i - 1, j - 1}, std::pair{j - 1, i - 1}}) {
        const std::size_t r = std::size_t(a), c = std::size_t(b);
        BVEL_Nc(r, c) = p.Nc;
        BVEL_R0(r, c) = p.R0;
        BVEL_Cutoff(r, c) = p.Cutoff;
        BVEL_D0(r, c) = p.D0;
        BVEL_Rmin(r, c) = p.Rmin;
        BVEL_Alpha(r, c) = p.Alpha;
        Pair_Ref(r, c) = p.Ref;
    }
}

// R0, b and Nc of the pair (cation, anion) from the first user bond-valence
// line whose two species are that pair. Species are compared as species, so
// "B+3" never takes a line about NB+3. false with the error set when a
// matching line is unusable; found false when no line names the pair.
bool User_BV_Pair(const Atoms_Conf_List& conf, int cation, int anion, std::span<const std::string> lines,
                  bool& found, float& r0, float& b, float& nc) {
    found = false;
    std::array<std::string, 5> words;
    for (const std::string& line : lines) {
        int count = 0;
        LTCX_String_Utilities::GetWord(line, words, count);
        if (count < 2) continue;
        // An unknown word gives 0, which matches neither ion because species count from 1; lines
        // about other species are passed over without an error.
        const int p = Species_Number(conf, words[0]), q = Species_Number(conf, words[1]);
        if (!((p == cation && q == anion) || (p == anion && q == cation))) continue;
        // Only a line that names the pair has its numbers tested, so a malformed line about
        // another pair does not stop this one.
        if (count < 5 || !Word_Real(words[2], r0) || !Word_Real(words[3], b) || !Word_Real(words[4], nc))
            return Set_Error(
                ERR_BVS, ERR_BVS_Mess,
                "A bond-valence line needs the numbers R0, b and Nc: " + std::string(Trimmed(line)));
        // alpha = 1/b: a softness of 0 has no energy landscape.
        if (!(b > 0.0f))
            return Set_Error(
                ERR_BVS, ERR_BVS_Mess,
                "The softness b of a bond-valence line must be positive: " + std::string(Trimmed(line)));
        // The first matching line wins here, whereas in Set_BVEL_User_Pairs a later line
        // overwrites an earlier one.
        found = true;
        return true;
    }
    // No match is not a failure at this level; the caller sees found false and words its own
    // error.
    return true;
}

// Rmin and D0 of the Morse term from the bond-valence parameters and the ion
// properties of both ions.
Energy_Pair Derived_Pair(float r0, float b, float nc, float cutoff, int ref,
                         const LTCX_BV_Tables::Atomic_Properties_Type& cat,
                         const LTCX_BV_Tables::Atomic_Properties_Type& an) {
    // An unknown coordination counts as 6, which keeps the division in the logarithm below finite;
    // the 6 is also what gets stored as Nc.
    if (nc < 0.1f) nc = 6.0f;
    const double vc = cat.Oxidation_State, va = std::abs(an.Oxidation_State);
    // The logarithm is negative when nc exceeds vc, which lengthens Rmin. With r0 2.0, b 0.37, a
    // softness difference of 0.1, vc 2 and nc 6: 2.0 x 0.94135 + 0.37 x 1.0986 = 2.289. vc must be
    // positive, or the logarithm has no finite value.
    const double rmin = double(r0) * (0.9185 + 0.2285 * std::abs(double(cat.Softness) - an.Softness)) -
                        double(b) * std::log(vc / nc);
    const double qn = std::sqrt(double(cat.Quantum_N) * an.Quantum_N);
    // Hydrogen, pseudo-ions and main-group cations take half the product of the charges,
    // transition and f-block cations the square root of it. Charges 3 and 2 give a factor of 3 in
    // the first case and 2.449 in the second; charges 2 and 2 give 2 in both.
    const double d0 = (cat.Block_Kind <= 1) ? 14.4 * b * b * vc * va / (2.0 * rmin * qn)
                                            : 14.4 * b * b * std::sqrt(vc * va) / (rmin * qn);
    // The cutoff is never below 4.5, so the 0 passed for a pair taken from a user's bond-valence
    // line becomes 4.5.
    return {nc, r0, std::max(cutoff, 4.5f), float(d0), float(rmin), 1.0f / b, ref};
}

}  // namespace

// Each line reads "species species Nc R0 Cutoff D0 Rmin alpha", the species in either order. Lines
// are stored as they are read: a later one for the same pair wins, and an error stops the run with
// the earlier lines already in the matrices.
void Set_BVEL_User_Pairs(const Atoms_Conf_List& Conf, int N_Lines, std::span<const std::string> Lines) {
    std::array<std::string, 9> words;
    // A count above the number of lines present is cut to it, and one of 0 or less applies
    // nothing.
    const int n = std::min<int>(N_Lines, int(Lines.size()));
    for (int i = 0; i < n; ++i) {
        const std::string& line = Lines[std::size_t(i)];
        int count = 0;
        for (auto& w : words) w.clear();
        LTCX_String_Utilities::GetWord(line, words, count);
        if (count == 0) continue;
        if (count < 8)
            return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  "Cation-Anion {Nc,R0,Cutoff,D0,Rmin,alpha} parameters must be provided"));
        for (auto& w : words) w = Fixed_Text(w, 12);
        const int p = Species_Number(Conf, words[0]), q = Species_Number(Conf, words[1]);
        if (Conf.N_Species < 1 || p == 0 || q == 0)
            return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  "The given Cation or Anion cannot be found in the atom list"));
        // Cations are numbered before anions, so sorting the two makes the order of the words
        // irrelevant: with two cations, "O-2 LI+1" as species 3 and 1 gives lo 1 and hi 3. If even
        // lo lies above N_Cations, both are anions.
        const int lo = std::min(p, q), hi = std::max(p, q);
        if (lo > Conf.N_Cations)
            return void(
                Set_Error(ERR_BVS, ERR_BVS_Mess, "One of the given cations is not found in the atom list"));
        // Keeps Store from writing past the matrices. Set_BVEL_Table sizes all six BVEL_ matrices
        // together, so one stands for the rest.
        if (BVEL_D0.rows() < std::size_t(Conf.N_Species))
            return void(
                Set_Error(ERR_BVS, ERR_BVS_Mess,
                          "The energy pair tables are not set for this atom list: run Set_BVEL_Table"));
        // All six numbers are read before anything is stored, so a bad word leaves the pair as it
        // was.
        Energy_Pair e;
        if (!Word_Real(words[2], e.Nc) || !Word_Real(words[3], e.R0) || !Word_Real(words[4], e.Cutoff) ||
            !Word_Real(words[5], e.D0) || !Word_Real(words[6], e.Rmin) || !Word_Real(words[7], e.Alpha))
            return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  "Cation-Anion {Nc,R0,Cutoff,D0,Rmin,alpha} are not numbers in: " +
                                      std::string(Trimmed(line))));
        e.Ref = 0;
        Store(lo, hi, e);
    }
}

// Soft false copies oxide rows; Soft true derives each pair from the soft bond-valence and ion
// tables. Lines serves two purposes: energy lines counted by N_Lines, or bond-valence lines
// counted by N_BV_Lines. An error returns at once with the matrices partly filled, so ERR_BVS must
// be tested before they are used.
void Set_BVEL_Table(const Atoms_Conf_List& Conf, std::optional<int> N_Lines,
                    std::span<const std::string> Lines, bool Soft, std::optional<int> N_BV_Lines) {
    namespace T = LTCX_BV_Tables;
    // A stale error from an earlier call must not end this one early.
    Init_Err_BVS();
    const int n = Conf.N_Species;
    if (n <= 0)
        return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                              " The number of different species is zero, tables cannot be set"));
    for (auto* m : {&BVEL_Nc, &BVEL_R0, &BVEL_Cutoff, &BVEL_D0, &BVEL_Rmin, &BVEL_Alpha})
        m->resize(std::size_t(n), std::size_t(n), 0.0f);
    Pair_Ref.resize(std::size_t(n), std::size_t(n), 0);

    // User energy lines fill the gaps of the built-in source; applied once,
    // they are applied again at the end so that they win for every pair they
    // name, also over a table row stored after the gap.
    bool applied = false;
    // Call only when N_Lines has a value, since it is dereferenced here. Each call stores all the
    // energy lines, not just those for the current gap; repeating it is harmless. If the tables
    // leave no gap it never runs, and the energy lines go unused.
    const auto apply_user = [&]() {
        applied = true;
        Set_BVEL_User_Pairs(Conf, *N_Lines, Lines);
        return !ERR_BVS;
    };
    const auto symbol = [&](int s) -> const std::string& { return Conf.Species[std::size_t(s - 1)]; };

    if (!Soft) {
        T::Set_BVEL_Oxide_Table();
        for (int c = 1; c <= Conf.N_Cations; ++c) {
            const int row = T::Find_BVEL_Oxide_Row(symbol(c));
            if (row == 0) {
                if (!N_Lines)
                    return void(
                        Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  " Cation not found on the internal list: " + Fixed_Text(symbol(c), 4)));
                if (!apply_user()) return;
                continue;
            }
            const T::BVEL_Oxide_Param_Type& r = T::BVEL_Oxide_Table[std::size_t(row - 1)];
            for (int a = 1; a <= Conf.N_Anions; ++a) {
                // Anions follow the cations in the numbering: with two cations, the first anion is
                // species 3.
                const int v = Conf.N_Cations + a;
                if (Trimmed(symbol(v)) == "O-2") {
                    Store(c, v, {r.Nc, r.R0, r.Cutoff, r.D0, r.Rmin, r.Alpha, r.Ref_Num});
                } else if (N_Lines) {
                    if (!apply_user()) return;
                } else {
                    return void(
                        Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  " Anion not found on the internal list: " + Fixed_Text(symbol(v), 4)));
                }
            }
        }
        if (applied && !apply_user()) return;
        T::Remove_BVEL_Oxide_Table();
        return;
    }

    T::Set_Atomic_Properties_Table();
    T::Set_Soft_BVS_Table();
    // The count is clamped because first() must not be asked for more than the span holds: 5 with
    // three lines gives 3, and a missing or negative count gives none.
    const std::span<const std::string> bv_lines =
        Lines.first(std::size_t(std::clamp(N_BV_Lines.value_or(0), 0, int(Lines.size()))));
    for (int c = 1; c <= Conf.N_Cations; ++c) {
        const int soft_row = T::Find_Soft_BVS_Row(symbol(c));
        const int cat_row = T::Find_Atomic_Properties_Row(symbol(c));
        // Both rows are needed: one holds R0, b, Nc and the cutoff, the other the charge,
        // softness, quantum number and block that Derived_Pair uses.
        if (soft_row == 0 || cat_row == 0) {
            if (!N_Lines)
                return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                      " Cation not found on the internal list: " + Fixed_Text(symbol(c), 4)));
            if (!apply_user()) return;
            continue;
        }
        const T::Soft_BVS_Par_Type& soft = T::Soft_BVS_Table[std::size_t(soft_row - 1)];
        const T::Atomic_Properties_Type& cat = T::Atomic_Properties_Table[std::size_t(cat_row - 1)];
        for (int a = 1; a <= Conf.N_Anions; ++a) {
            const int v = Conf.N_Cations + a;
            const int slot = BV_Anion_Slot(symbol(v));
            // An anion outside the 14 slots is treated like one missing from the ion table, so
            // slot is at least 1 wherever it is used as an index below.
            const int an_row = slot > 0 ? T::Find_Atomic_Properties_Row(symbol(v)) : 0;
            if (an_row == 0) {
                if (!N_Lines)
                    return void(
                        Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  " Anion not found on the internal list: " + Fixed_Text(symbol(v), 4)));
                if (!apply_user()) return;
                continue;
            }
            const T::Atomic_Properties_Type& an = T::Atomic_Properties_Table[std::size_t(an_row - 1)];
            const std::size_t j = std::size_t(slot - 1);
            float r0 = soft.R0[j], b = soft.B_Par[j], nc = soft.Nc[j];
            float cutoff = soft.Cutoff[j];
            int ref = soft.Ref_Num[j];
            // Empty slots hold 0 for both values, so their sum falls under this limit.
            if (r0 + b < 1.0e-5f) {
                const std::string pair =
                    std::string(Trimmed(symbol(c))) + "-" + Fixed_Text(BV_Anion_List[j], 4);
                // Bond-valence lines take precedence: once N_BV_Lines is given, an empty slot must
                // be filled from them, and the energy lines are not tried for it.
                if (!N_BV_Lines && N_Lines) {
                    if (!apply_user()) return;
                    continue;
                }
                if (!N_BV_Lines)
                    return void(Set_Error(ERR_BVS, ERR_BVS_Mess,
                                          " Bond-Valence parameters not found for pair: " + pair));
                bool found = false;
                if (!User_BV_Pair(Conf, c, v, bv_lines, found, r0, b, nc)) return;
                if (!found)
                    return void(
                        Set_Error(ERR_BVS, ERR_BVS_Mess,
                                  " In the user-provided bond-Valence parameters there's no pair: " + pair));
                cutoff = 0.0f;
                ref = 0;
            }
            Store(c, v, Derived_Pair(r0, b, nc, cutoff, ref, cat, an));
        }
    }
    // Runs after the last table row is stored, because rows of later cations may have overwritten
    // pairs the user named.
    if (applied && !apply_user()) return;
    T::Remove_Soft_BVS_Table();
    T::Remove_Atomic_Properties_Table();
}

}  // namespace LTCX_BVS_Energy_Calc
