// The atom list of a phase: the choice of format by Jbt, the plain atoms,
// the cell-transformation lines and the CONN normalisation; the label helpers.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/atom_lines.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/kvc_frame.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "math/ascii.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {


// Upper-cases c1, and lower-cases c2 for two-letter symbols, of the first two
// element symbols after CONN; a charge after a symbol becomes blanks.
void Normalise_Conn(std::string& text) {
    const std::string up = LTCX_String_Utilities::U_Case(text);
    const std::size_t k = up.find("CONN");
    if (k == std::string::npos) return;
    const long len = long(LTCX_Text::Len_Trim(text));
    // Counts the characters after CONN up to the last non-blank one, the most steps the loop may
    // take. For "CONN FE O" k is 0 and len 9, so steps is 5: the blank is skipped, FE becomes Fe,
    // the next blank is skipped, and O is the second symbol, which ends the loop.
    long steps = len - long(k + 1) - 3;
    // Places beyond the end read as blank, and the three writers below leave them alone, because
    // the loop looks at pos + 1 and pos + 2 and blanks up to pos + 3 without testing the length
    // itself.
    const auto at = [&](long i) { return i < long(text.size()) ? text[std::size_t(i)] : ' '; };
    const auto upper = [&](long i) { if (i < long(text.size())) text[std::size_t(i)] = LTCX_Ascii::Upper(text[std::size_t(i)]); };
    const auto lower = [&](long i) { if (i < long(text.size())) text[std::size_t(i)] = LTCX_Ascii::Lower(text[std::size_t(i)]); };
    const auto blank = [&](long i) { if (i < long(text.size())) text[std::size_t(i)] = ' '; };
    long pos = long(k) + 3;   // on the last letter of CONN
    int symbols = 0;
    while (steps-- > 0 && symbols < 2) {
        ++pos;
        const char c1 = at(pos), c2 = at(pos + 1);
        if (c1 == ' ') continue;
        ++symbols;
        if (c2 == ' ') {
            upper(pos);
        } else if (c2 == '+' || c2 == '-') {
            upper(pos);
            blank(pos + 1);
            blank(pos + 2);
            pos += 2;
        } else {
            upper(pos);
            lower(pos + 1);
            // With "FE+3 O-2" and pos on F, the sign and the digit are blanked and pos moves on by
            // 4, to the blank between the symbols, so that the next step starts at O. A charge is
            // taken to be a sign and one character.
            if (at(pos + 2) == '+' || at(pos + 2) == '-') {
                blank(pos + 2);
                blank(pos + 3);
                pos += 4;
            } else {
                pos += 1;
            }
        }
    }
}

}  // namespace

// The most operators a space group has, centrings included.
constexpr int Max_Operator_Number = 192;

// The atoms of all phases stand one after another in the job's tables, so the sum of the earlier
// Nat is the offset of this phase. With Nat 3 and 5 in phases 1 and 2, phase 3 gets 8 and its
// first atom has number 9.
int First_Atom_Of_Phase(const Job_State& job, int phase) {
    int n = 0;
    for (int q = 1; q < phase; ++q) n += job.phase.phase[std::size_t(q - 1)].Nat;
    return n;
}

// A failure is not returned: the reading just stops at the atom concerned, and READ_KVC_ATOMS asks
// in.Failed() afterwards.
void READ_KVC_PLAIN_ATOMS(Job_State& job, Kvc_Lines& in, int p, int first) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        if (!Atom_Lines::Room(in, i, p)) return;
        auto v = [&](int k) -> float& { return Atom_Lines::V(at, i, k); };
        auto c = [&](int k) -> float& { return Atom_Lines::C(at, i, k); };
        if (!Atom_Lines::Read_First_Line(in, at, i, "64fffffiiii", v(1), v(2), v(3), v(4), v(5), at.In[i - 1], at.Fin[i - 1],
                                         at.N_t[i - 1], at.Spc[i - 1]))
            return;
        if (!Atom_Lines::Fractional_Coordinates(in, at, i, ph.Layer_Axis)) return;
        // In and Fin number the first and last operators summed for the
        // atom (0: all of them); no group has more than 192.
        if (std::min(at.In[i - 1], at.Fin[i - 1]) < 0 || std::max(at.In[i - 1], at.Fin[i - 1]) > Max_Operator_Number) {
            in.Fail({" => The operators In, Fin of atom " + std::string(Trimmed(at.Label[i - 1])) + " must be 0 to " +
                     std::to_string(Max_Operator_Number) + ": " + std::to_string(at.In[i - 1]) + ", " +
                     std::to_string(at.Fin[i - 1])});
            return;
        }
        Atom_Lines::Position_Warnings(job, i, ph.Layer_Axis == 0, Atom_Lines::Coordidate);
        if (!in.Items("fffff", c(1), c(2), c(3), c(4), c(5))) return;
        if (!Read_Plain_Further_Lines(job, in, p, i)) return;
        // The code words are read like those of other phases and then set to 0. The number is the
        // whole part of a tenth of the magnitude: -31.0 gives 3 and is listed, 5.0 gives 0 and is
        // cleared without an entry.
        if (jbt == 2 || jbt == 3)
            for (int k = 1; k <= NAT_P; ++k) {
                // Dropped: said with its parameter when its number is missing.
                if (const int number = int(std::fabs(c(k)) / 10.0f); number > 0)
                    job.codes.Dropped_Codes.push_back({number, "", i, k, p, c(k)});
                c(k) = 0.0f;
            }
    }
}

// The order of the calls is the order of the lines in the file: form-factor groups, then the lines
// of a SASH species, then the betas. An atom whose N_t asks for none of them takes no line and
// gives true.
bool Read_Plain_Further_Lines(Job_State& job, Kvc_Lines& in, int p, int i) {
    const int n_t = job.atoms.N_t[std::size_t(i - 1)];
    if (Has_Form_Factor(n_t)) {
        if (!Atom_Lines::Read_Form_Factor_Groups(in, job.atoms, i, 2)) return false;
        if (job.atoms.Species[std::size_t(i - 1)] == "SASH" && !Atom_Lines::Read_Sash_Lines(job, in, p, i)) return false;
    }
    return !Has_Betas(n_t) || Atom_Lines::Read_Beta_Lines(job, in, i);
}

void READ_KVC_ATOMS(Job_State& job, Kvc_Lines& in, int p) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    // The sign is kept because it chooses the reader: 6 has plain atoms, -6 does not. A value that
    // no branch names, such as 1 or 5, goes to the magnetic reader.
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const int first = First_Atom_Of_Phase(job, p);
    if (jbt == 0 || jbt == 2 || jbt == -2 || jbt == 6) READ_KVC_PLAIN_ATOMS(job, in, p, first);
    else if (jbt == -6 || jbt == 10 || jbt == -10) READ_KVC_NUCMAG_ATOMS(job, in, p, first);
    else if (jbt == 4 || jbt == -4) READ_KVC_RIGID_ATOMS(job, in, p, first);
    else if (jbt == 15 || jbt == -15) READ_KVC_MOD_ATOMS(job, in, p, first);
    else READ_KVC_MAGNETIC_ATOMS(job, in, p, first);
    if (!in.Failed() && std::abs(jbt) == 6) READ_KVC_MODES(job, in, p);
    // The first error ends the reading, whatever the format.
    if (in.Failed()) return;
    // Identity and zero origin are set first, so a phase whose Jdi is not 2 or -2 keeps no
    // transformation from before.
    ph.Cell_Transform = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ph.Cell_Origin = {};
    if (std::abs(ph.Jdi) == 2)
        for (int r = 0; r < 3; ++r) {
            auto& m = ph.Cell_Transform[std::size_t(r)];
            if (!in.Items("ffff", m[0], m[1], m[2], ph.Cell_Origin[std::size_t(r)])) return;
        }
    for (int n = 1; n <= ph.Nat; ++n) {
        // A blanked charge at the end leaves no trailing blanks in the text.
        std::string& text = job.atoms.Comment_Text[std::size_t(first + n - 1)];
        Normalise_Conn(text);
        text = std::string(Trimmed(text));
    }
}

bool IS_FIRST_LABEL(std::string_view label) {
    const std::size_t len = LTCX_Text::Len_Trim(label);
    // The number starts at the second or third character and runs to the end of the label. "Fe1"
    // gives 1 and is a first label, "O12" gives 12 and is not. A 0 does not start a number, so
    // "O01" is read from its last character and counts as first.
    const auto digit = [&](std::size_t i) { return i < len && label[i] >= '1' && label[i] <= '9'; };
    std::size_t from;
    if (digit(1)) from = 1;
    else if (digit(2)) from = 2;
    else return false;
    int n = 0;
    if (!Read_Free(label.substr(from, len - from), std::span<int>(&n, 1))) return false;
    return n == 1;
}

bool NO_DIGIT_LABEL(std::string_view label) {
    // The digit 0 does not count as a digit here, as in IS_FIRST_LABEL; an empty label gives true.
    const std::size_t len = LTCX_Text::Len_Trim(label);
    for (std::size_t i = 0; i < len; ++i)
        if (label[i] >= '1' && label[i] <= '9') return false;
    return true;
}

}  // namespace Korvel
