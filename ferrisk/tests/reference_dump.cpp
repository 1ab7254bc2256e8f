// Prints Ferrisk's reports on the recording kit for the reference check
// against pymatgen and numpy (reference_check.py):
//   reference_dump lists                      every system list of every type
//   reference_dump orbit SYMBOL x y z mx my mz the orbit after a look-up
//   reference_dump operators SYMBOL SETTING    the operators in a setting
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ferrisk/ferrisk.hpp"
#include "magnetic/magnetic_database.hpp"
#include "ui/recording_kit.hpp"

int main(int argc, char** argv) {
    using namespace Ferrisk;
    if (argc < 2) return 2;
    LTCX_Magnetic_Database::Read_Magnetic_Data();
    if (LTCX_Magnetic_Database::ERR_MagDB) {
        std::fprintf(stderr, "the magnetic database could not be read\n");
        return 1;
    }
    LTCX_UI::Recording_Kit kit;
    Ferrisk_State s;
    kit.Open_Main_Window({});
    if (!kit.Form_Load(Ferrisk_Dialog())) return 1;
    const std::string what = argv[1];
    if (what == "lists") {
        for (int sys = 1; sys <= 7; ++sys)
            for (int type = 1; type <= 5; ++type) {
                List_Groups_By_Class(kit, s, sys, type);
                std::fputs(s.text.c_str(), stdout);
                std::fputs("\n", stdout);
            }
        return 0;
    }
    if (what == "orbit" && argc == 9) {
        kit.Form_Put_Text(Id::Symbol, argv[2]);
        Handle_Ferrisk_Button(kit, s, Id::Go);
        if (!s.group_set) return 1;
        std::string atom;
        for (int k = 3; k < 9; ++k) atom += std::string(argv[k]) + " ";
        kit.Form_Put_Text(Id::Atom, atom);
        Handle_Ferrisk_Button(kit, s, Id::Orbit);
        std::fputs(s.text.c_str(), stdout);
        std::fputs("\n", stdout);
        return 0;
    }
    if (what == "operators" && argc == 4) {
        kit.Form_Put_Text(Id::Symbol, argv[2]);
        kit.Form_Put_Text(Id::Setting, argv[3]);
        Handle_Ferrisk_Button(kit, s, Id::Go);
        if (!s.group_set) return 1;
        Handle_Ferrisk_Button(kit, s, Id::Symbol_Operators);
        std::fputs(s.text.c_str(), stdout);
        std::fputs("\n", stdout);
        return 0;
    }
    return 2;
}
