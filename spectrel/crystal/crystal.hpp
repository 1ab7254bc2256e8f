// The crystal tools of the plotter: the hkl generation from a cell, a
// wavelength and a space group, the space-group list and reports, the
// items taken from a control file, the molecular weight and the cell
// volume.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "crystal/cell.hpp"
#include "spectrel/spectrel.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Spectrel {

struct Dialog_Table;

// What the hkl generation keeps for the whole run; the space-group report,
// the control-file reader and the cell-volume dialog share it.
struct Hkl_Gen_Module {
    std::array<float, 3> cell_lengths{0, 0, 0}, cell_angles{0, 0, 0};
    float wavelength = 0, two_theta_min = 0, two_theta_max = 180, stl_min = 0, stl_max = 0;
    std::string spg_symbol;  // handed to Set_SpaceGroup (20 characters at most)
    int spg_number = 0;      // 1 to 230 (0 at start: the first)
    LTCX_Crystallographic_Symmetry::Space_Group_Type space_group;
    LTCX_Crystal_Metrics::Cell_Type cell;
    int num_ref = 0;
    std::string title;  // 32 characters at most
    std::string out_file, txt_file;
    bool initialised = false;
    LTCX_UI::Window_Id window = LTCX_UI::No_Window;
    // The space-group report, its input window and the molecular-weight window.
    LTCX_UI::Window_Id report_window = LTCX_UI::No_Window, input_window = LTCX_UI::No_Window,
                       weight_window = LTCX_UI::No_Window;
};
Hkl_Gen_Module& Hkl_Gen_Of(Session& s);

// The short Hermann-Mauguin symbols of the 230 groups by number (from 1),
// in capitals with one blank between the parts.
const std::array<const char*, 230>& spg_table();
// The element table: symbol and atomic weight (g/mol) of slots 1 to 103
// and of deuterium (slot 201); 0 for an empty slot.
struct Element_Weight {
    const char* symbol;
    float weight;
};
const std::array<Element_Weight, 104>& atomic_weights();
// The slot (1 to 103, 201 for D) of a symbol, 0 when none matches.
int Element_Slot(std::string_view symbol);

void hkl_generation(Session& s);
void init_hkl_generation_parameters(Session& s);
bool get_hkl_generation_parameters(Session& s);
void verif_cell_parameters(Hkl_Gen_Module& h);
// The generation from the module's values as the dialog left them: the
// cell forced to the group's system, the reflections and the two files in
// the working folder; false (with a box) when the files cannot be written.
bool Generate_Hkl_Lists(Session& s);
float calcul_2theta(float s, float wavelength);

// "KVC": the report of the group last built; otherwise the typed symbols.
void get_spg_info(Session& s, std::string_view code);
// "CELL", "WAVE" or "SPACE_GROUP" from a control file.
void read_kvc_file(Session& s, const std::string& file_name, std::string_view item);
void molecular_weight(Session& s);
void uc_volume(Session& s);
bool get_unit_cell_parameters(Session& s);
void volume_calculation(Spectrel_Params& st);

// After Read_Numbers of the dialog: each of the fields holds a number not
// below the session's eps (a length, an angle, a wavelength); else the
// first that does not is refused naming it, and false.
bool Positive_Fields(Session& s, Dialog_Table& d, std::initializer_list<int> ids);

// These routines in the table of routines by name.
void Install_Crystal_Routines(Session& s);

}  // namespace Spectrel
