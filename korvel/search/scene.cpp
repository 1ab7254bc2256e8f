// The current structure of a symmetry-mode phase as a 3D-viewer scene
// (simann.kvw): the stored positions moved by the current mode amplitudes;
// the viewer generates the rest from the SPACEG line.
#include <algorithm>
#include <ostream>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/number_text.hpp"
#include "output/scene_file.hpp"
#include "search/search.hpp"
#include "state/atom_tables.hpp"
#include "state/job_state.hpp"
#include "state/phase_flags.hpp"
#include "structure_factors/stfac_contract.hpp"
#include "structure_factors/stfac_crystal.hpp"

namespace Korvel {

using LTCX_Format::Fmt_F;
using LTCX_Text::Fixed_Text;

void WRITE_SIMANN_SCENE(Job_State& job, int phase, std::ostream& out) {
    const Phase_Entry& ph = job.phase.phase[std::size_t(phase - 1)];
    const int off = Atom_Offset(job, phase), nat = std::max(ph.Nat, 0);
    if (nat < 1) return;
    const auto& cell = job.crystal.phase[std::size_t(phase - 1)].Cell;
    std::string cell_line = "CELL ";
    for (int q = 0; q < 3; ++q) cell_line += Fmt_F(cell.lengths[std::size_t(q)], 12, 5);
    for (int q = 0; q < 3; ++q) cell_line += Fmt_F(cell.angles[std::size_t(q)], 12, 3);
    out << "!Title: Current Structure output by Simulated Annealing\n"
        << Fixed_Text("SPACEG " + Fixed_Text(ph.SpaceGroup_Symbol, 20), 80) << '\n'
        << Fixed_Text(cell_line, 80) << '\n'
        << "box -0.29 1.29  -0.31 1.31 -0.25 1.25\n";
    const auto& at = job.atoms;
    for (int a = off + 1; a <= off + nat && a <= NATS; ++a) {
        std::string line = "Atom " + Fixed_Text(at.Label[std::size_t(a - 1)], 6) + " " + Fixed_Text(at.Species[std::size_t(a - 1)], 4);
        const std::array<double, 3> x = Mode_Displaced_Position(job, phase, a);
        // Each coordinate starts in column 17, 29 or 41 and cuts what stands beyond.
        for (int m = 0; m < 3; ++m) {
            line.resize(std::size_t(16 + 12 * m), ' ');
            std::string t = LTCX_String_Utilities::SetNum_Std(float(x[std::size_t(m)]), 0.0f);
            while (!t.empty() && t.back() == ' ') t.pop_back();
            line += t;
        }
        out << line << "  " << Scene_Display_Text(at.Comment_Text[std::size_t(a - 1)]) << '\n';
    }
    Scene_Keyword_Lines(job, off, nat, out);
}

}  // namespace Korvel
