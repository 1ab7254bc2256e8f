// One run of the checker on a reflection file (free format), for the
// reference comparison: sievra_reference_run <file> <system letter> <code>
// writes code.spg in the current folder.
#include <cstdio>
#include <string>

#include "sievra/sievra.hpp"
#include "symmetry/symmetry_tables.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: sievra_reference_run file system code\n", stderr);
        return 2;
    }
    LTCX_Symmetry_Tables::Set_Spgr_Info();
    LTCX_UI::Recording_Kit kit;
    Sievra::Sievra_State s;
    s.settings.reflection_file = argv[1];
    s.settings.crystal_system = argv[2][0];
    s.settings.code = argv[3];
    s.settings.format_code = 1;
    Sievra::Check_Space_Groups(kit, s);
    return 0;
}
