// The atom list of a phase: the choice of format by Jbt, the plain atoms,
// the cell-transformation lines and the CONN normalisation; the label helpers.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "control_file/control_file.hpp"
#include "control_file/kvc_frame.hpp"
#include "control_file/phase/phase_sections.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "run/job_state.hpp"
#include "run/messages.hpp"

namespace Korvel {

using LTCX_Format::Fmt_I;
using LTCX_Text::Fixed_Text;
using LTCX_Text::Trimmed;

namespace {


void Warn(Job_State& job, std::string_view first, const std::string& label, std::string_view second) {
    WRITE_MESSAGE(job, std::string(first) + Fixed_Text(label, 6) + std::string(second));
}

template <std::size_t N, std::size_t... I>
bool Read_Ints(Kvc_Lines& in, std::array<int, N>& v, std::index_sequence<I...>) {
    return in.Items(std::string(N, 'i'), v[I]...);
}

// Upper-cases c1, and lower-cases c2 for two-letter symbols, of the first two
// element symbols after CONN; a charge after a symbol becomes blanks.
void Normalise_Conn(std::string& text) {
    const std::string up = LTCX_String_Utilities::U_Case(text);
    const std::size_t k = up.find("CONN");
    if (k == std::string::npos) return;
    const long len = long(LTCX_Text::Len_Trim(text));
    long steps = len - long(k + 1) - 3;
    const auto at = [&](long i) { return i < long(text.size()) ? text[std::size_t(i)] : ' '; };
    const auto upper = [&](long i) { if (i < long(text.size())) text[std::size_t(i)] = char(std::toupper((unsigned char)text[std::size_t(i)])); };
    const auto lower = [&](long i) { if (i < long(text.size())) text[std::size_t(i)] = char(std::tolower((unsigned char)text[std::size_t(i)])); };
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

int First_Atom_Of_Phase(const Job_State& job, int phase) {
    int n = 0;
    for (int q = 1; q < phase; ++q) n += job.phase.phase[std::size_t(q - 1)].Nat;
    return n;
}

void READ_KVC_PLAIN_ATOMS(Job_State& job, Kvc_Lines& in, int p, int first) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    Atom_Tables& at = job.atoms;
    const int jbt = std::abs(job.stfac.phase[std::size_t(p - 1)].Jbt);
    for (int n = 1; n <= ph.Nat; ++n) {
        const int i = first + n;
        if (i > NATS) {
            in.Fail({" Too many atoms: at most " + Fmt_I(NATS, 3) + " in all phases. Phase: " + Fmt_I(p, 3)});
            return;
        }
        auto v = [&](int k) -> float& { return at.value[Atom_Tables::Index(i, k)]; };
        auto c = [&](int k) -> float& { return at.code[Atom_Tables::Index(i, k)]; };
        std::string line, format, error;
        if (!in.Data("64fffffiiii", line, format)) return;
        std::string label, species;
        if (!LTCX_Format::Read_Formatted(line, format, error, label, species, v(1), v(2), v(3), v(4), v(5), at.In[i - 1],
                                         at.Fin[i - 1], at.N_t[i - 1], at.Spc[i - 1])) {
            in.Fail({" => Unreadable line: " + error});
            return;
        }
        at.Label[i - 1] = std::string(Trimmed(label));
        at.Species[i - 1] = std::string(Trimmed(species));
        if (const std::size_t h = line.find('#'); h != std::string::npos)
            at.Comment_Text[i - 1] = std::string(Trimmed(line.substr(h, 80)));
        const std::string& lab = at.Label[i - 1];
        if (ph.Layer_Axis == 0)
            for (int k = 1; k <= 3; ++k)
                if (std::abs(v(k)) > 1.2f) Warn(job, " Warning!!, Fractional coordidate of atom ", lab, " exceeds 1.2!");
        if (v(4) < -1.0f) Warn(job, " Warning!!, Isotropic temperature factor of atom ", lab, " is strongly negative !");
        if (v(5) < 0.0f) Warn(job, " Warning!!, Occupation factor of atom ", lab, " is negative !");
        if (!in.Items("fffff", c(1), c(2), c(3), c(4), c(5))) return;
        const int n_t = at.N_t[i - 1];
        if (Has_Form_Factor(n_t)) {
            for (int first_slot : {19, 26}) {
                int s = first_slot;
                if (!in.Items("fffffff", v(s), v(s + 1), v(s + 2), v(s + 3), v(s + 4), v(s + 5), v(s + 6))) return;
                if (!in.Items("fffffff", c(s), c(s + 1), c(s + 2), c(s + 3), c(s + 4), c(s + 5), c(s + 6))) return;
            }
            if (at.Species[i - 1] == "SASH") {
                Formf_Tables& f = job.formf;
                if (f.N_Sash >= N_SASH) {
                    in.Fail({" Too many SASH atoms: at most " + Fmt_I(N_SASH, 2) + " in all phases. Phase: " + Fmt_I(p, 3)});
                    return;
                }
                Sash_Description d;
                std::array<float, 9> m{};
                if (!in.Items("4ifffffffff", d.Kind, d.N_Harm, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]))
                    return;
                float sum = 0;
                for (float x : m) sum += std::abs(x);
                for (int col = 0; col < 3; ++col)
                    for (int row = 0; row < 3; ++row) d.Matrix[std::size_t(row)][std::size_t(col)] = m[std::size_t(3 * col + row)];
                if (int(sum) == 0)
                    for (int k = 0; k < 3; ++k) d.Matrix[std::size_t(k)][std::size_t(k)] = 1.0f;
                d.Kind = std::string(Trimmed(LTCX_String_Utilities::L_Case(d.Kind)));
                if (d.Kind != "ylmp" && d.Kind != "klj") {
                    in.Fail({" Error in the type of SASH! allowed types: ylmp or klj ! "});
                    return;
                }
                const int per = d.Kind == "ylmp" ? 3 : 2;
                if (d.N_Harm < 0 || d.N_Harm > 12 || (per == 2 && d.N_Harm > 11)) {
                    in.Fail({" Too many harmonics in a SASH description (at most " + Fmt_I(per == 3 ? 12 : 11, 2) +
                             "). Phase: " + Fmt_I(p, 3)});
                    return;
                }
                std::array<int, 36> idx{};
                if (!Read_Ints(in, idx, std::make_index_sequence<36>{})) return;
                for (int k = 0; k < d.N_Harm; ++k)
                    for (int j = 0; j < per; ++j) d.Indices[std::size_t(k)][std::size_t(j)] = idx[std::size_t(per * k + j)];
                f.Sash[std::size_t(f.N_Sash)] = d;
                ++f.N_Sash;
                at.Spc[i - 1] = f.N_Sash;
            }
        }
        if (Has_Betas(n_t)) {
            if (!in.Items("ffffff", v(13), v(14), v(15), v(16), v(17), v(18))) return;
            for (int k = 13; k <= 18; ++k)
                if (std::abs(v(k)) > 0.5f) Warn(job, " Warning!!, Some anisotropic Beta of atom ", lab, " exceeds 0.5!");
            if (!in.Items("ffffff", c(13), c(14), c(15), c(16), c(17), c(18))) return;
        }
        if (jbt == 2 || jbt == 3)
            for (int k = 1; k <= NAT_P; ++k) c(k) = 0.0f;
    }
}

void READ_KVC_ATOMS(Job_State& job, Kvc_Lines& in, int p) {
    Phase_Entry& ph = job.phase.phase[std::size_t(p - 1)];
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const int first = First_Atom_Of_Phase(job, p);
    if (jbt == 0 || jbt == 2 || jbt == -2) {
        READ_KVC_PLAIN_ATOMS(job, in, p, first);
    } else if (ph.Nat > 0) {
        in.Fail({" The atom format of Jbt = " + Fmt_I(jbt, 3) + " is not available yet. Phase: " + Fmt_I(p, 3)});
        return;
    }
    // The first error ends the reading, whatever the format.
    if (in.Failed()) return;
    ph.Cell_Transform = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ph.Cell_Origin = {};
    if (std::abs(ph.Jdi) == 2)
        for (int r = 0; r < 3; ++r) {
            auto& m = ph.Cell_Transform[std::size_t(r)];
            if (!in.Items("ffff", m[0], m[1], m[2], ph.Cell_Origin[std::size_t(r)])) return;
        }
    for (int n = 1; n <= ph.Nat; ++n) Normalise_Conn(job.atoms.Comment_Text[std::size_t(first + n - 1)]);
}

bool IS_FIRST_LABEL(std::string_view label) {
    const std::size_t len = LTCX_Text::Len_Trim(label);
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
    const std::size_t len = LTCX_Text::Len_Trim(label);
    for (std::size_t i = 0; i < len; ++i)
        if (label[i] >= '1' && label[i] <= '9') return false;
    return true;
}

}  // namespace Korvel
