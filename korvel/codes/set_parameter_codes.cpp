// SET_PARAMETER_CODES and its pieces: split every code into a parameter
// number and a multiplier, number the bare codes, close the holes.
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "codes/codes.hpp"
#include "codes/unnumbered_codes.hpp"
#include "codes/slot_walk.hpp"
#include "math/data_lines.hpp"
#include "math/files.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "math/line_ends.hpp"
#include "state/atom_tables.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/mag_domains.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

using namespace Code_Slots;

namespace {

constexpr float Deg = 0.017453292f;

std::string List_Real(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return " " + s;
}

// The line of the control file that holds `code`, when one line alone
// holds a number of that value; 0 otherwise (the codes are set after the
// reading, which knows no line of any one of them).
int Line_Of_Code(const std::string& file, float code) {
    std::ifstream in(LTCX_Files::To_Path(file));
    int line_no = 0, found = 0;
    for (std::string line; LTCX_Lines::Get_Line(in, line);) {
        ++line_no;
        const std::string_view text = std::string_view(line).substr(0, line.find('!'));
        LTCX_Lines::Text_List list(text);
        for (float v; !list.At_End();) {
            if (!list.Next(v)) break;
            if (std::fabs(v - code) <= 1.0e-3f * std::max(1.0f, std::fabs(code))) {
                if (found != 0 && found != line_no) return 0;
                found = line_no;
            }
        }
    }
    return found;
}

// The error record of the run: code 100, the two lines naming the code and
// the control file, at the line that holds the code when one line alone does.
void Code_Error(Job_State& job, float code, int max_param) {
    auto& st = LTCX_String_Utilities::FindFMT_State;
    st.code = 100;
    st.report_count = 2;
    st.report[0] = LTCX_Text::Padded_Text("                        Error in a code: " + List_Real(code),
                                          LTCX_String_Utilities::FindFMT_Report_Length);
    st.report[1] =
        LTCX_Text::Padded_Text("    The maximum number of parameters is:  " + std::to_string(max_param),
                               LTCX_String_Utilities::FindFMT_Report_Length);
    const Run_Channel* channel = job.run.files.Find(1);
    const std::string job_code(LTCX_Text::Trimmed(job.shell.CODEFIL[0]));
    const std::string file = channel ? channel->Name() : job_code.empty() ? std::string() : job_code + ".kvc";
    if (!file.empty() && st.report_count < int(st.report.size())) {
        const int line = Line_Of_Code(file, code);
        st.report[std::size_t(st.report_count++)] = LTCX_Text::Padded_Text(
            " => Control file: " + file + (line > 0 ? ", line " + std::to_string(line) : std::string()),
            LTCX_String_Utilities::FindFMT_Report_Length);
    }
}

// One slot: number and multiplier apart; the first slot with a positive
// multiplier and a value gives the parameter its value (slot 0 of VALX
// takes the writes of unnumbered slots).
struct Splitter {
    Job_State& job;
    int& max_n;
    bool failed = false;
    bool operator()(const Slot& s) {
        if (failed) return false;
        if (s.code == 0.0f) {   // most slots: no number, no multiplier
            s.Set(0);
            s.code = 0.0f;
            return true;
        }
        const Code_Parts c = Split_Code(s.code);
        // With the numbering given by the user, a number above the declared
        // count has no row in the derivative arrays the cycle sizes by it.
        const int limit = job.kvc.Aut == 0 && job.kvc.Num_Refined > 0
                              ? std::min(job.kvc.Num_Refined, job.dims.MaxPARAM)
                              : job.dims.MaxPARAM;
        if (c.n > limit || c.n < 0) {
            if (c.n > job.dims.MaxPARAM) WRITE_DIMENSION_SOURCE(job, Dimension_Line::MaxPARAM);
            Code_Error(job, s.code, c.n > job.dims.MaxPARAM ? job.dims.MaxPARAM : limit);
            failed = true;
            return false;
        }
        max_n = std::max(max_n, c.n);
        s.Set(c.n);
        s.code = c.m;
        auto& valx = job.work.param.VALX;
        if (std::size_t(c.n) < valx.size() && std::fabs(valx(std::size_t(c.n))) <= 1e-6f && c.m > 0.0f)
            valx(std::size_t(c.n)) = s.value;
        return true;
    }
};

// Hel 1: the imaginary part of the moment kept perpendicular to the real
// part. A denominator of zero or an arccosine outside [-1, 1] leaves the
// moment and its code as they are, with a warning.
void Perpendicular_Moment(Job_State& job, int p, int atom) {
    auto& at = job.atoms;
    auto v = [&](int k) -> float& { return at.value[Atom_Tables::Index(atom, k)]; };
    auto clear = [&](int k) {
        at.code[Atom_Tables::Index(atom, k)] = 0.0f;
        at.number[Atom_Tables::Index(atom, k)] = 0;
    };
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const auto& ang = job.crystal.phase[std::size_t(p - 1)].Cell.angles;
    const float ca = std::cos(ang[0] * Deg), cb = std::cos(ang[1] * Deg), cg = std::cos(ang[2] * Deg);
    auto warn = [&] {
        WRITE_MESSAGE(job, " => W A R N I N G: moment of atom " + job.atoms.Label[std::size_t(atom - 1)] +
                               " not made perpendicular (undefined constraint)");
    };
    if (jbt == 1 && at.number[Atom_Tables::Index(atom, 8)] != 0) {
        const float R1 = v(6), R2 = v(7), R3 = v(8), I1 = v(9), I2 = v(10);
        const float den = R3 + R1 * cb + R2 * ca;
        const float i3 = -(R1 * I1 + R2 * I2 + (R1 * I2 + R2 * I1) * cg + (I1 * cb + I2 * ca) * R3) / den;
        if (std::fabs(den) < 1e-6f || !std::isfinite(i3)) return warn();
        v(11) = i3;
        clear(11);
    } else if (jbt == -1 && at.number[Atom_Tables::Index(atom, 7)] != 0) {
        const float tr = v(8), ti = v(11);
        if (std::fabs(tr - ti) > 90.0f) {
            v(10) = v(7);
            v(11) = tr + 90.0f;
        } else {
            const float arg = -std::cos(tr * Deg) / std::sin(tr * Deg) * std::cos(ti * Deg) / std::sin(ti * Deg);
            if (!std::isfinite(arg) || arg < -1.0f || arg > 1.0f) return warn();
            v(10) = v(7) + std::acos(arg) / Deg;
        }
        clear(10);
    }
}

}  // namespace

bool SPLIT_ATOM_CODES(Job_State& job, int p, int n_atoms, int atom_offset, int& max_n, bool clear) {
    Splitter split{job, max_n};
    const int jbt = job.stfac.phase[std::size_t(p - 1)].Jbt;
    const bool hel = job.stfac.phase[std::size_t(p - 1)].Hel == 1;
    int& level = job.codes.Atom_Level[std::size_t(p - 1)];
    level = 0;
    auto& at = job.atoms;
    for (int i = atom_offset + 1; i <= std::min(atom_offset + n_atoms, NATS); ++i) {
        const int nt = job.atoms.N_t[std::size_t(i - 1)];
        if (nt == 2 || nt == 3 || std::abs(jbt) == 4) level = std::max(level, 1);
        if (nt == 4 || nt == 5) level = std::max(level, 3);
        for (int k = 1; k <= NAT_P; ++k) {
            const std::size_t ix = Atom_Tables::Index(i, k);
            if (clear) at.code[ix] = 0.0f;
            if (!split(Slot{at.value[ix], at.code[ix], &at.number[ix]})) return false;
            if (k >= 9 && k <= 11 && std::fabs(at.value[ix]) >= 1e-9f && jbt != 4) level = std::max(level, 2);
        }
        if (hel) Perpendicular_Moment(job, p, i);
    }
    if (std::abs(jbt) == 4) level = std::max(level, 1);
    return true;
}

bool SPLIT_CODES(Job_State& job, int& max_n) {
    const int np = Patterns(job), nph = Phases(job);
    const auto& use = job.codes.Pattern_Use;
    auto used = [&](int k) { return std::size_t(k - 1) < use.size() ? use[std::size_t(k - 1)] : 0; };
    for (int p = 1; p <= nph; ++p) {
        bool active = false;
        for (int k = 1; k <= np && !active; ++k) active = job.phase.In_Pattern(p, k).Contribution + used(k) == 2;
        job.codes.Phase_Excluded[std::size_t(p - 1)] = !active;
    }
    max_n = 0;
    Splitter split{job, max_n};
    for (int p = 1; p <= nph; ++p) {
        const bool excluded = job.codes.Phase_Excluded[std::size_t(p - 1)];
        if (Atoms_Split(job, p) &&
            !SPLIT_ATOM_CODES(job, p, Atom_Count(job, p), Atom_Offset(job, p), max_n, excluded))
            return false;
        bool ok = true;
        Kvecs(job, p, [&](const Slot& s) {
            if (excluded) s.code = 0.0f;
            ok = ok && split(s);
        });
        if (!ok) return false;
        if (Mag_Domain_Set* set = Domain_Set(job, p)) {
            const int nd = std::clamp(set->N_Dom, 0, N_DOMAINS);
            if (nd > 0) {
                // Populations that can never be refined: the last domain's
                // (its population follows from the others) and, without
                // chirality, every chirality population.
                if (!set->Chirality) {
                    for (int d = 0; d < nd; ++d) set->Domain[std::size_t(d)].Pop_Code[1] = 0.0f;
                    set->Domain[std::size_t(nd - 1)].Pop_Code[0] = 0.0f;
                } else {
                    set->Domain[std::size_t(nd - 1)].Pop_Code[1] = 0.0f;
                }
                for (int d = 0; d < nd && ok; ++d)
                    for (int q = 0; q < (set->Chirality ? 2 : 1) && ok; ++q) {
                        Mag_Domain& dom = set->Domain[std::size_t(d)];
                        ok = split(Slot{dom.Pop[std::size_t(q)], dom.Pop_Code[std::size_t(q)], nullptr,
                                        &dom.Pop_Number[std::size_t(q)]});
                    }
                if (!ok) return false;
            }
        }
    }
    for (int k = 1; k <= np; ++k) {
        const bool idle = used(k) == 0;
        bool ok = true;
        auto f = [&](const Slot& s) {
            if (idle) s.code = 0.0f;
            ok = ok && split(s);
        };
        for (int p = 1; p <= nph && ok; ++p) Phase_Slots(job, p, k, f);
        if (ok) Globals(job, k, f);
        if (!ok) return false;
    }
    return true;
}

void NUMBER_BARE_CODES(Job_State& job, int N) {
    N = std::max(N, 0);
    // One counting pass gives the holes; the walks never visit a slot once
    // per number.
    std::vector<int> count(std::size_t(N) + 1, 0);
    Any_Order_Walk(job, [&](const Slot& s) {
        const int m = s.Get();
        if (m >= 1 && m <= N) ++count[std::size_t(m)];
    });
    std::vector<int> holes;
    for (int m = 1; m <= N; ++m)
        if (count[std::size_t(m)] == 0) holes.push_back(m);
    const int in_use = N - int(holes.size());
    auto& valx = job.work.param.VALX;
    auto set_valx = [&](int n, float v) {
        if (std::size_t(n) < valx.size()) valx(std::size_t(n)) = v;
    };
    std::size_t next_hole = 0;
    int beyond = 0, numbered = 0;
    Numbering_Walk(job, [&](const Slot& s) {
        if (!(std::fabs(s.code) > 0.001f) || s.Get() != 0) return;
        if (std::fabs(s.code) > 1.001f) s.code = s.code > 0.0f ? s.code - 1.0f : s.code + 1.0f;
        int n;
        if (next_hole < holes.size()) {
            n = holes[next_hole++];
            ++count[std::size_t(n)];
        } else {
            n = N + ++beyond;
        }
        s.Set(n);
        set_valx(n, s.value);
        ++numbered;
    });
    int npar;
    if (next_hole >= holes.size()) {
        npar = N + beyond;
    } else {
        npar = in_use + numbered;
        // Numbers above npar move down into the free holes, the highest
        // first, so the numbers in use become exactly 1 to npar.
        std::vector<int> remap(std::size_t(N) + 1, 0);
        for (int m = N; m > npar && next_hole < holes.size(); --m)
            if (count[std::size_t(m)] > 0) remap[std::size_t(m)] = holes[next_hole++];
        std::vector<char> valued(std::size_t(N) + 1, 0);
        Numbering_Walk(job, [&](const Slot& s) {
            const int m = s.Get();
            if (m < 1 || m > N || remap[std::size_t(m)] == 0) return;
            const int h = remap[std::size_t(m)];
            s.Set(h);
            if (s.code > 0.0f && !valued[std::size_t(h)]) {
                set_valx(h, s.value);
                valued[std::size_t(h)] = 1;
            }
        });
    }
    job.kvc.Num_Refined = npar;
    job.codes.NUM_LSQ_PARAMS = npar;
}

int COUNT_UNNUMBERED_CODES(Job_State& job) {
    int count = 0;
    Any_Order_Walk(job, [&](const Slot& s) { count += s.Get() == 0 && std::fabs(s.code) > 0.001f; });
    return count;
}

void SET_PARAMETER_CODES(Job_State& job) {
    const bool calc_only = job.kvc.Aut == 0 && job.kvc.Num_Refined == 0;
    const int aut = job.kvc.Aut;
    const int np = Patterns(job);
    int in_use = 0;
    for (int k = 1; k <= np; ++k)
        in_use += std::size_t(k - 1) < job.codes.Pattern_Use.size() ? job.codes.Pattern_Use[std::size_t(k - 1)] : 0;
    if (in_use < np) job.kvc.Aut = 1;
    int N = 0;
    const bool ok = SPLIT_CODES(job, N);
    job.codes.Codes_Split = true;
    if (!ok) {
        job.kvc.Aut = aut;
        return;
    }
    if (job.kvc.Aut != 0) NUMBER_BARE_CODES(job, N);
    job.codes.NUM_LSQ_PARAMS = job.kvc.Num_Refined;
    job.codes.Maximum_Lcode = N;
    if (calc_only) {
        job.kvc.Num_Refined = 0;
        job.codes.NUM_LSQ_PARAMS = 0;
        job.kvc.Aut = 0;
    }
}

}  // namespace Korvel
