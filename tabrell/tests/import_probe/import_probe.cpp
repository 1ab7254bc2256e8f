// The phase an import gives, for the reference check against gemmi and
// iotbx.shelx: "import_probe cif|shelx <file>" prints the cell, the
// operators of the group the model's symbol names, and per atom its label,
// position, occupancy, B and betas.
#include <cstdio>
#include <iostream>
#include <string>

#include "model/kvc_model.hpp"
#include "symmetry/space_group_builder.hpp"
#include "tabrell/editor.hpp"
#include "ui/recording_kit.hpp"

// Exit status 2 means a wrong argument count, 1 a failed import and 0 a printed phase.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: import_probe cif|shelx <file>\n";
        return 2;
    }
    LTCX_UI::Recording_Kit kit;
    Tabrell::Editor e(kit);
    const std::string kind = argv[1], path = argv[2];
    // The importers work from a name without its extension, so "dir/a.cif" is passed as "dir/a".
    // For SHELX an .ins of that name is taken before a .res.
    e.st.code = Tabrell::Without_Extension(path);
    const bool ok = kind == "cif" ? Tabrell::Import_CIF(e) : Tabrell::Import_SHELX(e);
    if (!ok) {
        // The importer's messages went to the recording kit, not a screen; standard error keeps
        // them out of the results.
        for (const std::string& c : kit.Calls_Named("Show_Message_Box")) std::cerr << c << '\n';
        return 1;
    }
    const Korvel::Job_State& job = *e.job;
    // An import makes one pattern and one phase, hence the fixed indices here and below.
    const auto& cell = job.profile.In_Pattern(1, 1).Cell;
    std::printf("CELL %.6f %.6f %.6f %.6f %.6f %.6f\n", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
    const Korvel::Phase_Entry& ph = job.phase.phase[0];
    std::printf("SYMBOL %s\n", ph.SpaceGroup_Symbol.c_str());
    LTCX_Crystallographic_Symmetry::Space_Group_Type g;
    // The operators are rebuilt from the symbol alone, so a symbol that lost the file's setting
    // shows up as different OP lines.
    LTCX_Crystallographic_Symmetry::Set_SpaceGroup(ph.SpaceGroup_Symbol, g);
    // Nine rotation integers row by row, then the translation: the identity starts "OP 1 0 0 0 1 0
    // 0 0 1".
    for (const auto& op : g.SymOp) {
        std::printf("OP");
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) std::printf(" %d", op.Rotation[i][j]);
        std::printf(" %.6f %.6f %.6f\n", op.Translation[0], op.Translation[1], op.Translation[2]);
    }
    std::printf("LAMBDA %.6f\n", job.patt.pattern[0].Lambda1);
    for (int i = 1; i <= ph.Nat; ++i) {
        // Index counts atoms from 1, while the Label, Species and N_t vectors count from 0, hence
        // the i - 1 below.
        auto v = [&](int k) { return job.atoms.value[Korvel::Atom_Tables::Index(i, k)]; };
        // Occupancy (5) is printed before B (4). An anisotropic atom has N_t 2 and B 0, its
        // displacement being in the betas.
        std::printf("ATOM %s %s %.7f %.7f %.7f %.7g %.7g %d", job.atoms.Label[std::size_t(i - 1)].c_str(),
                    job.atoms.Species[std::size_t(i - 1)].c_str(), v(1), v(2), v(3), v(5), v(4),
                    job.atoms.N_t[std::size_t(i - 1)]);
        for (int k = 13; k <= 18; ++k) std::printf(" %.7g", v(k));
        std::printf("\n");
    }
    return 0;
}
