// CELL_CONSTRAINTS: the cell of a phase in a pattern and its six codes
// after the phase's Laue class.
#include <algorithm>
#include <cmath>
#include <string>

#include "codes/codes.hpp"
#include "codes/refinement_code.hpp"
#include "crystal/cell.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/free_format.hpp"
#include "state/code_numbering.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/stfac_kernel_codes.hpp"
#include "state/work_arrays.hpp"
#include "symmetry/laue_point_group.hpp"
#include "symmetry/operator_algebra.hpp"

namespace Korvel {

namespace {

// The monoclinic unique axis named by the setting: its first character, or
// the second after a "-".
char Unique_Axis(const std::string& setting) {
    if (setting.empty()) return ' ';
    if (setting[0] == '-') return setting.size() > 1 ? setting[1] : ' ';
    return setting[0];
}

bool Bare(float c) { return int(std::fabs(c) / 10.0f) == 0 && std::fabs(c) >= 0.01f; }

using Rotation = LTCX_Math::Mat3<int>;

// Whether g holds r or -r (its Laue group holds the inversion).
bool Holds_Rotation(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g, const Rotation& r) {
    const Rotation minus = LTCX_Crystallographic_Symmetry::Negated(r);
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(g.Multiplicity, 0)), g.SymOp.size());
    for (std::size_t i = 0; i < n; ++i)
        if (g.SymOp[i].Rotation == r || g.SymOp[i].Rotation == minus) return true;
    return false;
}

// Whether the cell relations of Laue class `laue`, written for its standard
// axes, follow from g's rotations on the axes they stand on. A Hall symbol
// with a change of basis ("-P 4n 2n (y,z,x)") names the class of the
// standard setting while its fourfold lies along a: b = a would be wrong.
bool Relations_Hold(const LTCX_Crystallographic_Symmetry::Space_Group_Type& g, int laue, char unique) {
    static constexpr Rotation Two_X{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, Two_Y{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
        Two_Z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, Three_Body{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        Three_Z{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, Four_Z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    switch (laue) {
        case 2:
            return unique == 'a' ? Holds_Rotation(g, Two_X)
                 : unique == 'b' ? Holds_Rotation(g, Two_Y)
                 : unique == 'c' ? Holds_Rotation(g, Two_Z)
                                 : true;
        case 3: return Holds_Rotation(g, Two_X) && Holds_Rotation(g, Two_Z);
        case 4: case 5: return Holds_Rotation(g, Four_Z);
        case 6: case 7: return Holds_Rotation(g, Three_Body);
        case 8: case 9: case 10: case 11: case 12: return Holds_Rotation(g, Three_Z);
        case 13: case 14: return Holds_Rotation(g, Three_Body) && Holds_Rotation(g, Two_Z);
        default: return true;
    }
}

}  // namespace

int Phase_Laue_Class(const Job_State& job, int phase) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
    // Operators given in the file may stand on any axes: their group's
    // class would assume the standard ones, the phase's says which hold.
    if (job.stfac.phase[std::size_t(phase - 1)].Isy != 0 && !ph.Magnetic_SG_Phase && ph.Laue >= 1 && ph.Laue <= 14)
        return ph.Laue;
    const auto& g = job.crystal.phase[std::size_t(phase - 1)].SpG;
    const int laue = LTCX_Crystallographic_Symmetry::Get_Laue_Num(g.Laue_Class);
    if (ph.Magnetic_SG_Phase || Relations_Hold(g, laue, Unique_Axis(g.Setting_Code))) return laue;
    // Axes moved off the class's own: the relations its rotations keep, the
    // three right angles of three twofolds along the axes, or none.
    return Relations_Hold(g, 3, ' ') ? 3 : 1;
}

void CELL_CONSTRAINTS(Job_State& job, int phase, int pattern, int* counter) {
    float* code = &job.phase_params.code[Phase_Params::Index(phase, Phase_Slot::Cell_A, pattern)];
    // Slots 6 to 11 of one phase are NPHT apart.
    auto C = [&](int k) -> float& { return code[std::size_t(NPHT) * std::size_t(k)]; };
    float &A = C(0), &B = C(1), &Cc = C(2), &D = C(3), &E = C(4), &F = C(5);
    if (counter && Bare(A)) A = 10.0f * float(++*counter) + 1.0f;

    auto& entry = job.crystal.phase[std::size_t(phase - 1)];
    auto& w = job.codes.Working_Cell;   // a b c alpha beta gamma
    // The codes as read: one the lattice replaces by another parameter's,
    // or fixes, refines nothing, and the hole it leaves in the numbering is
    // named after it.
    const std::array<float, 6> read{A, B, Cc, D, E, F};
    switch (Phase_Laue_Class(job, phase)) {
        case 2:
            switch (Unique_Axis(entry.SpG.Setting_Code)) {
                case 'b': w[3] = w[5] = 90.0f; D = F = 0.0f; break;
                case 'c': w[3] = w[4] = 90.0f; D = E = 0.0f; break;
                case 'a': w[4] = w[5] = 90.0f; E = F = 0.0f; break;
                default: break;
            }
            break;
        case 3: w[3] = w[4] = w[5] = 90.0f; D = E = F = 0.0f; break;
        case 4:
        case 5:
            w[1] = w[0];
            w[3] = w[4] = w[5] = 90.0f;
            B = A;
            D = E = F = 0.0f;
            break;
        case 6:
        case 7:
            w[1] = w[2] = w[0];
            w[4] = w[5] = w[3];
            if (counter && Bare(D)) D = 10.0f * float(++*counter) + 1.0f;
            B = Cc = A;
            E = F = D;
            break;
        case 8: case 9: case 10: case 11: case 12:
            w[1] = w[0];
            w[3] = w[4] = 90.0f;
            w[5] = 120.0f;
            B = A;
            D = E = 0.0f;
            F = A;
            break;
        case 13:
        case 14:
            w[1] = w[2] = w[0];
            w[3] = w[4] = w[5] = 90.0f;
            B = Cc = A;
            D = E = F = 0.0f;
            break;
        default: break;
    }
    if (!counter) {
        static constexpr const char* names[] = {"a", "b", "c", "alpha", "beta", "gamma"};
        const std::array<float, 6> now{A, B, Cc, D, E, F};
        const auto number = [](float c) { return int(std::fabs(c) / 10.0f); };
        for (std::size_t s = 1; s < 6; ++s) {
            const int was = number(read[s]);
            if (was == 0 || number(now[s]) == was) continue;
            // The parameter whose code it took (a for b, c and a hexagonal
            // gamma; alpha for the rhombohedral angles), or none.
            int to = -1;
            for (std::size_t t = 0; t < s && to < 0; ++t)
                if (now[s] != 0.0f && now[s] == read[t]) to = int(t);
            std::string why = " => Parameter " + std::to_string(was) + " is the code " +
                              std::string(LTCX_Text::Stripped(LTCX_Format::Fmt_F(read[s], 10, 2))) +
                              " of the cell parameter " + names[s] + " of phase " + std::to_string(phase) +
                              (job.dims.NumPATT > 1 ? " in pattern " + std::to_string(pattern) : std::string());
            why += to >= 0 ? std::string(": the lattice of the phase ties ") + names[s] + " to " + names[to] +
                                 ", which gives it its code (code it as " + names[to] + ", or 0)"
                           : std::string(": the lattice of the phase fixes it (code it 0)");
            auto& dropped = job.codes.Dropped_Codes;
            const Dropped_Code d{was, why};
            if (std::find(dropped.begin(), dropped.end(), d) == dropped.end()) dropped.push_back(d);
        }
    }
    if (counter) return;

    LTCX_Crystal_Metrics::Cell_Type cell;
    if (!LTCX_Crystal_Metrics::Set_Crystal_Cell({w[0], w[1], w[2]}, {w[3], w[4], w[5]}, cell, 'A')) {
        // An impossible cell must not reach the cycles: the reading ends.
        auto& st = LTCX_String_Utilities::FindFMT_State;
        st.code = 100;
        st.report_count = 2;
        st.report[0] = LTCX_Text::Padded_Text(" => Impossible cell of phase " + std::to_string(phase) +
                                                  " in pattern " + std::to_string(pattern),
                                              LTCX_String_Utilities::FindFMT_Report_Length);
        st.report[1] = LTCX_Text::Padded_Text(
            " => " + std::string(LTCX_Text::Trimmed(LTCX_Crystal_Metrics::ERR_Crys_Mess)),
            LTCX_String_Utilities::FindFMT_Report_Length);
        return;
    }
    auto& g = job.codes.Working_Metric;
    g = {};
    g[0][0] = cell.GR[0][0];
    g[1][1] = cell.GR[1][1];
    g[2][2] = cell.GR[2][2];
    g[0][1] = 2.0f * cell.GR[0][1];
    g[0][2] = 2.0f * cell.GR[0][2];
    g[1][2] = 2.0f * cell.GR[1][2];
    if (!job.codes.Cell_Set[std::size_t(phase - 1)]) {
        entry.Cell = cell;
        job.codes.Cell_Set[std::size_t(phase - 1)] = true;
    }
}

}  // namespace Korvel
