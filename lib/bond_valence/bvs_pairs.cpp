// d0, B0 and source of every cation-anion pair: built-in tables and user lines.
#include <charconv>
#include <string>

#include "bond_valence/bvs_energy_calc.hpp"
#include "math/fixed_text.hpp"
#include "math/string_numbers.hpp"
#include "math/string_utilities.hpp"
#include "math/number_words.hpp"

namespace LTCX_BVS_Energy_Calc {

using LTCX_Error::Set_Error;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {

// A whole word as a number; false for anything else ("1.7x", "", "nan").
bool Read_Real(std::string_view word, float& value) {
    // The whole word must be a number, so trailing characters make the user's line fail rather
    // than being dropped.
    return LTCX_Number_Words::Read_Real(word, value, LTCX_Number_Words::Exponents::E);
}

// Writes both triangles of the three matrices, so a pair can be looked up with either the cation
// or the anion as central atom; Calc_BVS does both. i and j are species numbers counted from 1,
// hence the shift.
void Set_Pair(int i, int j, float d0, float b0, int ref) {
    const std::size_t a = std::size_t(i - 1), b = std::size_t(j - 1);
    BVS_d0(a, b) = BVS_d0(b, a) = d0;
    BVS_B0(a, b) = BVS_B0(b, a) = b0;
    Pair_Ref(a, b) = Pair_Ref(b, a) = ref;
}

}  // namespace

// Gives the species' number counted from 1, or 0 when the list has no such name. The word is cut
// to four characters and raised to upper case but the list entries are not, so "li+1" finds an
// entry "LI+1".
int Species_Number(const Atoms_Conf_List& conf, std::string_view word) {
    const std::string key(Trimmed(LTCX_String_Utilities::U_Case(Trimmed(word).substr(0, 4))));
    for (int k = 0; k < conf.N_Species && k < int(conf.Species.size()); ++k)
        if (Trimmed(conf.Species[std::size_t(k)]) == key) return k + 1;
    return 0;
}

// The first bad line ends the work with ERR_BVS set, and pairs from the lines before it stay
// changed. When a pair is named twice the later line wins. ERR_BVS is not cleared here:
// Set_BVS_Table and Calc_BVS do that before they call.
void Set_BV_User_Pairs(const Atoms_Conf_List& Conf, std::span<const std::string> Lines) {
    constexpr int max_words = 5;
    std::array<std::string, max_words> words;
    for (std::size_t line = 0; line < Lines.size(); ++line) {
        int count = 0;
        LTCX_String_Utilities::GetWord(Lines[line], words, count);
        if (count > max_words) count = max_words;  // words after the fifth are ignored
        if (count == 0) continue;
        for (auto& w : words) w = Fixed_Text(w, 10);
        // B0 is optional: without it the pair takes the usual 0.37.
        if (count < 3) {
            Set_Error(ERR_BVS, ERR_BVS_Mess, "Cation-Anion D0,b parameters must be provided");
            return;
        }
        const int p = Species_Number(Conf, words[0]);
        const int q = Species_Number(Conf, words[1]);
        if (Conf.N_Species < 1 || p == 0 || q == 0) {
            Set_Error(ERR_BVS, ERR_BVS_Mess, "The given Cation or Anion cannot be found in the atom list");
            return;
        }
        // Species are numbered cations first, so the user may name the two in either order: with
        // two cations, numbers 3 and 1 give lo 1 and hi 3. A lower number above N_Cations means
        // that both are anions.
        const int lo = std::min(p, q), hi = std::max(p, q);
        if (lo > Conf.N_Cations) {
            Set_Error(ERR_BVS, ERR_BVS_Mess, "One of the given cations is not found in the atom list");
            return;
        }
        // Set_Pair does not check its indices, so the matrices must already span every species.
        if (BVS_d0.rows() < std::size_t(Conf.N_Species) || BVS_d0.cols() < std::size_t(Conf.N_Species)) {
            Set_Error(ERR_BVS, ERR_BVS_Mess,
                      "The pair tables are not set for this atom list: run Set_BVS_Table first");
            return;
        }
        // b0 keeps its default unless a fourth word is present: "LI+1 O-2 1.5" gives d0 1.5 with
        // the default b.
        float d0 = 0.0f, b0 = Default_BV_B0;
        if (!Read_Real(Trimmed(words[2]), d0) || (count >= 4 && !Read_Real(Trimmed(words[3]), b0))) {
            Set_Error(
                ERR_BVS, ERR_BVS_Mess,
                "Cation-Anion D0,b parameters are not numbers in: " + std::string(Trimmed(Lines[line])));
            return;
        }
        // s = exp((d0 - d)/B0) needs a positive B0.
        if (!(b0 > 0.0f)) {
            Set_Error(ERR_BVS, ERR_BVS_Mess,
                      "Cation-Anion b parameter must be positive in: " + std::string(Trimmed(Lines[line])));
            return;
        }
        Set_Pair(lo, hi, d0, b0, 0);
    }
}

// Works cation by cation: the soft row if Soft is set and the row exists, else the classic row,
// else the user's lines. Lines are consulted here only when a cation is in neither table; Calc_BVS
// applies its own user lines over the finished tables.
void Set_BVS_Table(const Atoms_Conf_List& Conf, std::optional<std::span<const std::string>> Lines,
                   bool Soft) {
    // A stale error from an earlier call must not end this one early.
    Init_Err_BVS();
    const int n = Conf.N_Species;
    if (n <= 0) {
        Set_Error(ERR_BVS, ERR_BVS_Mess, " The number of different species is zero, tables cannot be set");
        return;
    }
    BVS_d0.resize(std::size_t(n), std::size_t(n), 0.0f);
    BVS_B0.resize(std::size_t(n), std::size_t(n), Default_BV_B0);
    Pair_Ref.resize(std::size_t(n), std::size_t(n), 0);

    // The classic table is loaded for a soft run too, since a cation without a soft row falls back
    // to it.
    LTCX_BV_Tables::Set_BV_Param_Table();
    if (Soft) LTCX_BV_Tables::Set_Soft_BVS_Table();

    for (int i = 1; i <= Conf.N_Cations; ++i) {
        const std::string& cation = Conf.Species[std::size_t(i - 1)];
        const LTCX_BV_Tables::Soft_BVS_Par_Type* soft = nullptr;
        const LTCX_BV_Tables::BV_Param_Type* classic = nullptr;
        if (Soft)
            if (const int row = LTCX_BV_Tables::Find_Soft_BVS_Row(cation); row > 0)
                soft = &LTCX_BV_Tables::Soft_BVS_Table[std::size_t(row - 1)];
        if (!soft)
            if (const int row = LTCX_BV_Tables::Find_BV_Param_Row(cation); row > 0)
                classic = &LTCX_BV_Tables::BV_Param_Table[std::size_t(row - 1)];
        if (!soft && !classic) {
            if (Lines) {
                Set_BV_User_Pairs(Conf, *Lines);
                if (ERR_BVS) return;
                continue;
            }
            Set_Error(ERR_BVS, ERR_BVS_Mess,
                      " Cation not found on the internal list: " + Fixed_Text(cation, 4));
            return;
        }
        for (int a = 1; a <= Conf.N_Anions; ++a) {
            // Anions follow the cations in the species list: with two cations, the first anion is
            // species 3, element 2 of Species.
            const int j = Conf.N_Cations + a;
            const std::string& anion = Conf.Species[std::size_t(j - 1)];
            const int slot = BV_Anion_Slot(anion);
            if (slot == 0) {
                Set_Error(ERR_BVS, ERR_BVS_Mess,
                          " Anion not found on the internal list: " + Fixed_Text(anion, 4));
                return;
            }
            const std::size_t k = std::size_t(slot - 1);
            if (soft) {
                // An empty soft slot has b 0; it gets the classic table's
                // 0.37 so that no bond valence divides by zero.
                const bool empty = soft->R0[k] == 0.0f && soft->B_Par[k] == 0.0f;
                // An empty slot keeps d0 = 0, so its valence is small but finite: at 2 A,
                // exp(-2/0.37) is about 0.0045.
                Set_Pair(i, j, soft->R0[k], empty ? 0.37f : soft->B_Par[k], soft->Ref_Num[k]);
            } else {
                Set_Pair(i, j, classic->R0[k], classic->B_Par[k], classic->Ref_Num[k]);
            }
        }
    }
    // soft and classic point into these tables, so the tables may go only after the last pair is
    // copied.
    LTCX_BV_Tables::Remove_BV_Param_Table();
    if (Soft) LTCX_BV_Tables::Remove_Soft_BVS_Table();
}

}  // namespace LTCX_BVS_Energy_Calc
