// The VESTA file of a run: it imports the structure file the run writes
// (CIF, or the magnetic CIF of a phase) and its density grid, with the
// bounds, bond rules and polyhedra that the first phase's display texts ask for.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "exports/outside_programs.hpp"
#include "exports/vesta_file.hpp"
#include "formats/vesta_writer.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "exports/export_writers.hpp"
#include "state/atom_tables.hpp"
#include "state/int_data.hpp"
#include "state/job_state.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/profile_tables.hpp"
#include "state/run_files.hpp"
#include "state/run_scalars.hpp"
#include "state/run_state.hpp"

namespace Korvel {

using LTCX_Text::Trimmed;

namespace {

std::string Left(std::string_view s) {
    const auto k = s.find_first_not_of(' ');
    return k == std::string_view::npos ? std::string() : std::string(s.substr(k));
}

// The text after the first occurrence of a keyword, looked for in any
// letter case; nullopt without it.
std::optional<std::string> After_Keyword(const std::string& text, std::string_view key) {
    const std::string up = LTCX_String_Utilities::U_Case(text);
    const auto k = up.find(key);
    if (k == std::string::npos) return std::nullopt;
    return text.substr(k + key.size());
}

}  // namespace

std::string VESTA_Structure_Name(const Job_State& job, int phase) {
    const std::string code(Trimmed(job.shell.CODEFIL[0]));
    // A magnetic phase: the magnetic CIF the run writes right after.
    if (phase > 0) return code + std::to_string(phase) + ".mcif";
    // The report CIF under the name the run gives it.
    const int n = std::clamp(job.kvc.Pattern_to_plot, 1, Run_Patterns(job));
    if (job.kvc.Cry != 0) return code + ".cif";
    const bool by_data = job.kvc.Rpa == -4 || job.kvc.Rpa == -5;
    if (Run_Patterns(job) == 1) return (by_data ? std::string(Trimmed(job.shell.CODEFIL[1])) : code) + ".cif";
    return (by_data ? std::string(Trimmed(job.shell.CODEFIL[std::size_t(n)])) : code) + "_" + std::to_string(n) + ".cif";
}

LTCX_Structure_Files::VESTA_Import VESTA_Project(const Job_State& job, int phase) {
    LTCX_Structure_Files::VESTA_Import v;
    const std::string code(Trimmed(job.shell.CODEFIL[0]));
    v.Title = Export_Title(job.kvc.Title);
    v.Structure_File = VESTA_Structure_Name(job, phase);
    const int n = std::clamp(job.kvc.Pattern_to_plot, 1, Run_Patterns(job));
    if (job.int_data.At(1, 1).Itypdata == 2) v.Density_File = code + "_dens.pgrid";
    else if (Run_Patterns(job) == 1) v.Density_File = code + ".pgrid";
    else v.Density_File = code + "_" + std::to_string(n) + ".pgrid";
    const std::string box_text = LTCX_Text::Fixed_Text(job.profile.phase[0].Cell_Info, 80);
    if (auto b = After_Keyword(box_text, "BOX")) v.Bound = *b;
    // The bond rules (CONN) and polyhedron centres (POLY) of the atoms.
    const int nat = std::min(job.phase.phase[0].Nat, NATS);
    std::vector<std::string> centres;
    for (int a = 1; a <= nat; ++a) {
        const std::string text = LTCX_Text::Fixed_Text(job.atoms.Comment_Text[std::size_t(a - 1)], 80);
        if (Trimmed(text).empty()) continue;
        if (auto w = After_Keyword(text, "CONN")) {
            std::string W = Left(*w);
            const auto j = W.find(' ');
            const std::string s1 = LTCX_Text::Fixed_Text(W.substr(0, j), 2);
            W = Left(j == std::string::npos ? std::string() : W.substr(j));
            const auto m = W.find(' ');
            const std::string first = m == std::string::npos ? W : W.substr(0, m + 1);
            const std::string rest = m == std::string::npos ? std::string() : W.substr(m + 1);
            v.Bonds.push_back({s1 + "  " + first + "  " + rest, false});
        }
        if (auto w = After_Keyword(text, "POLY")) {
            centres.push_back(std::string(Trimmed(LTCX_Text::Fixed_Text(Left(*w), 2))));
            v.Polyhedra = true;
        }
    }
    for (auto& rule : v.Bonds) {
        const std::string first(Trimmed(rule.Rule.substr(0, 2)));
        rule.Polyhedra = !first.empty() && std::find(centres.begin(), centres.end(), first) != centres.end();
    }
    return v;
}

void WRITE_VESTA_FILE(Job_State& job, int phase) {
    const std::string code(Trimmed(job.shell.CODEFIL[0]));
    const std::string name = code + (phase > 0 ? std::to_string(phase) : std::string()) + ".vesta";
    std::vector<std::string> lines;
    std::string error;
    if (LTCX_Structure_Files::VESTA_File_Lines(name, VESTA_Project(job, phase), lines, error)) Write_Run_Output(job, name, lines);
    else FILE_NOT_WRITTEN(job, " => " + error);
}

}  // namespace Korvel
