// The scene file of the 3D viewer, rewritten each time an engine's best
// cost falls: group, cell, box, the atoms as the cost function left them
// and the viewer commands of the KVW_CMD line. The file is replaced whole,
// so a viewer that re-reads it never sees half a file.
#include <algorithm>
#include <cctype>
#include <iostream>

#include "formats/vesta_writer.hpp"
#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "math/string_utilities.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/space_group_builder.hpp"
#include "thermova/thermova_job.hpp"

namespace Thermova {

using LTCX_Format::Fmt_F;
using LTCX_Text::Fixed_Text;

std::vector<std::string> Scene_Commands(std::string_view commands) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semi = commands.find(';', start);
        const std::string_view piece =
            commands.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        pieces.emplace_back(piece.substr(0, std::min<std::size_t>(piece.size(), 30)));
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return pieces;
}

void Write_KVW(Thermova_Job& job, std::string_view scene, std::span<const float> /*best_conf*/, float cost) {
    // The atoms are those of the vector the cost function evaluated last,
    // which during annealing is the new best one.
    const std::size_t at = scene.find(".kvw");
    const std::string name(at == std::string_view::npos
                               ? scene.substr(0, std::min<std::size_t>(scene.size(), 3))
                               : scene.substr(0, at + 4));
    std::string_view rest = at == std::string_view::npos ? scene.substr(std::min<std::size_t>(scene.size(), 3))
                                                         : scene.substr(at + 4);
    rest = rest.substr(0, std::min<std::size_t>(rest.size(), 132));
    if (cost < -1.0e30f) *LTCX_Messages_Console::Console().out << '?' << std::flush;
    const std::vector<std::string> commands = Scene_Commands(rest);
    LTCX_Files::Output_File file(name);
    // Rewritten at each improvement: a refusal is named once.
    const auto refused = [&] {
        if (std::find(job.Unwritten.begin(), job.Unwritten.end(), file.Error()) == job.Unwritten.end())
            job.Unwritten.push_back(file.Error());
    };
    if (!file) return refused();
    std::ostream& out = file.Stream();
    out << "TITLE  KVW-file generated with Write_KVW\n";
    // A group whose H-M symbol does not build it in this setting (a Hall
    // symbol with a change of basis) goes as its operators.
    if (const std::string hm(LTCX_Text::Trimmed(job.SpG.HM_Symbol));
        LTCX_Crystallographic_Symmetry::Symbol_Builds_Group(hm, job.SpG)) {
        out << "SPACEG " << hm << '\n';
    } else {
        const std::size_t n =
            std::min<std::size_t>(std::size_t(std::max(job.SpG.Multiplicity, 0)), job.SpG.SymopSymb.size());
        for (std::size_t k = 0; k < n; ++k) out << "SYMM  " << LTCX_Text::Trimmed(job.SpG.SymopSymb[k]) << '\n';
    }
    out << "CELL ";
    for (int i = 0; i < 3; ++i) out << LTCX_Format::Fmt_F_Wide(job.Cell.lengths[i], 12, 5);
    for (int i = 0; i < 3; ++i) out << LTCX_Format::Fmt_F_Wide(job.Cell.angles[i], 8, 3);
    out << "\nBOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 \n";
    for (int i = 0; i < job.Atm.N_Atoms; ++i) {
        const auto& a = job.Atm.Atom[std::size_t(i)];
        // A blank between label and symbol: the viewer reads words.
        out << "Atom " << Fixed_Text(a.Label, 20) << ' ' << Fixed_Text(a.Scatt_Symbol, 4);
        for (int k = 0; k < 3; ++k) out << Fmt_F(a.X[k], 12, 5);
        out << "    " << Fixed_Text(a.Info, 40) << '\n';
    }
    for (const std::string& c : commands) out << LTCX_Text::Trimmed(c) << '\n';
    out << "!\n";
    if (!file.Commit()) refused();
}

}  // namespace Thermova

namespace Thermova {

LTCX_Structure_Files::VESTA_Import Vesta_Import_Of(const Thermova_Job& job, std::string_view cif_title) {
    LTCX_Structure_Files::VESTA_Import v;
    v.Title = std::string(cif_title.substr(std::min<std::size_t>(4, cif_title.size())));
    v.Structure_File = std::string(LTCX_Text::Trimmed(job.Job_Code)) + "_gen.cif";
    const std::vector<std::string> pieces = Scene_Commands(job.Kvw_Given ? job.Kvw_Cmd : std::string(" "));
    bool box_seen = false;
    std::vector<std::string> species;
    for (const std::string& p : pieces) {
        const std::string u = LTCX_String_Utilities::U_Case(p);
        if (const std::size_t at = u.find("BOX"); at != std::string::npos && !box_seen) {
            v.Bound = p.substr(at + 3);
            box_seen = true;
        }
        if (const std::size_t at = u.find("CONN"); at != std::string::npos) {
            v.Bonds.push_back({p.substr(at + 4), false});
        } else if (const std::size_t at2 = u.find("POLY"); at2 != std::string::npos) {
            v.Polyhedra = true;
            std::string_view rest = std::string_view(p).substr(at2 + 4);
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
            species.emplace_back(rest.substr(0, std::min<std::size_t>(2, rest.size())));
        }
    }
    for (auto& b : v.Bonds) {
        std::string_view first = b.Rule;
        first.remove_prefix(std::min(first.find_first_not_of(' '), first.size()));
        const std::string word(first.substr(0, std::min<std::size_t>({2, first.size(), first.find(' ')})));
        for (const std::string& s : species)
            if (LTCX_Text::Trimmed(s) == LTCX_Text::Trimmed(word) && !word.empty()) b.Polyhedra = true;
    }
    return v;
}

bool Write_Vesta_Import(const Thermova_Job& job, std::string_view cif_title, std::string& error) {
    return LTCX_Structure_Files::Write_VESTA_Import(std::string(LTCX_Text::Trimmed(job.Job_Code)) + ".vesta",
                                                     Vesta_Import_Of(job, cif_title), error);
}

}  // namespace Thermova
