// Dunmoor's working state and the powder-pattern calculation: the atoms
// (optionally a randomly displaced P 1 supercell), the unique reflections
// with their structure factors, and the pseudo-Voigt profile on a constant
// 2theta grid.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "crystal/reflections.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "symmetry/symmetry_records.hpp"
#include "ui/message_windows.hpp"
#include "ui/saves.hpp"

namespace Dunmoor {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using LTCX_Diffraction_Patterns::Diffraction_Pattern;
using LTCX_Reflections_Utilities::Refl_List_Type;

struct Powder_Conditions {
    std::string title = "Default Powder Pattern (neutrons)";
    int radiation = 1;  // 0 X-rays, 1 neutrons
    float lambda = 1.56f;
    float U = 0.02f, V = -0.02f, W = 0.12f, X = 0.0015f;
    float Ls = 4900.0f, Gs = 4900.0f;
    float thmin = 1.0f, thmax = 140.0f, step = 0.05f;
    float scale = 0.0f;
    float bkg = 20.0f;
    float sintlmax = 0.0f;  // set by Set_Sintl_Max
};

// sin(theta)/lambda max from 2theta max and lambda: theta limit the smaller
// of (2theta max + 10)/2 and 90 degrees.
void Set_Sintl_Max(Powder_Conditions& cond);
Powder_Conditions Default_Conditions();

// The largest profile and reflection list a calculation makes: beyond them
// a run would not end in any time a user waits for, or not fit the memory.
inline constexpr double Max_Profile_Points = 1.0e6;
inline constexpr double Max_Reflections = 1.0e6;
// Why the values of one keyword of the conditions cannot be calculated
// with ("LAMBDA", "UVWX", "PATTERN", "BACKGD", "SIZE_LG"), empty when they
// can: each must keep its value in the field the input file writes it in
// (the wavelength and the sizes above 0 there; U, V, W and X in the f10.5
// of the form's grid, which must show what the file gave), the 2theta range
// lie in 0 to 180 degrees with a step above 0 (and not above 180) and hold
// at most Max_Profile_Points points.
std::string Condition_Fault(const Powder_Conditions& cond, std::string_view keyword);
// The same for every keyword, then the wavelength against a cell whose
// longest edge is `longest_edge` (A): no spacing of a lattice exceeds its
// longest edge, so a wavelength beyond twice that edge diffracts no
// reflection at all; then the reflections the wavelength, the range and a
// cell of `volume` (A^3) would give (at most Max_Reflections).
std::string Conditions_Fault(const Powder_Conditions& cond, double volume, double longest_edge);

struct Dunmoor_State {
    std::string file_name, job_code, profile_file, work_folder;
    // The input file as last read or written (its whole path, its stamp):
    // a save over it asks first when it has been changed on disk since.
    std::string stamp_file;
    LTCX_UI::File_Stamp stamp;
    int command_state = 0;     // 0 ok, 1 failed (message shown), -1 end
    std::string message;       // the text of the last failure
    Powder_Conditions cond = Default_Conditions();
    Cell_Type cell;
    Space_Group_Type spg;
    // The symbol the group was built from (the form's, the Spgr line's),
    // empty for a CIF's group.
    std::string spg_text;
    Atom_List_Type atoms;
    bool supercell = false;
    float distortion = 0.0f;  // R, Angstrom
    std::array<int, 3> multipliers{};
    bool atom_list_flag = false, reflection_list_flag = false;
    char path_separator = '/';

    // The random generator of the supercell displacements. Seeded from the
    // clock unless a seed was set, so a run can be repeated.
    bool seed_set = false;
    std::uint64_t seed = 0;

    // Results of the last calculation.
    Atom_List_Type work_atoms;
    Cell_Type super_cell;
    Space_Group_Type p1;
    std::array<float, 3> box{};
    Refl_List_Type reflections;
    Diffraction_Pattern pattern;
    bool calculated = false;

    // The window program's own: its message boxes, the plotter it starts on
    // the profile file (tests put a stand-in there) and the form's contents
    // when they were last read from or written to a file, so leaving can
    // tell whether anything would be lost.
    LTCX_Message_Windows::Message_Windows_State messages;
    std::vector<std::string> plotter = {"spectrel-2006"};
    std::string saved_form;
    // The box of the last read when the file was refused (blank after a
    // read that succeeded): Pattern Calculation on what the form then holds
    // tells that again rather than what the half-read group makes of it.
    std::string refused_read;

    // The values behind the form's real fields, which show them rounded:
    // each filled field or cell (key: field, column, row; 0, 0 for a single
    // field) with the text it was shown as. While that text stands, the form
    // reads the value itself, so a calculation or a save never works on the
    // rounding of the display; a text the user changed is read as typed.
    struct Shown_Real {
        std::string text;
        double value = 0.0;
    };
    std::map<std::array<int, 3>, Shown_Real> shown_reals;
};

// Whole calculation, then the profile file and the report; failure:
// command_state 1 and message set, nothing written.
void Calc_Powder_Pattern(Dunmoor_State& st);
// The supercell atoms into st.work_atoms (also st.super_cell, st.p1, st.box).
// Returns false with st.message on failure.
bool Generate_Supercell_Atoms(Dunmoor_State& st);
// Fills the pattern from the reflections (Fc and SinTh_Lda used).
void Calc_Profile(const Powder_Conditions& cond, const Refl_List_Type& reflections, Diffraction_Pattern& pat);

// The profile file (title, grid, intensities plus background eight to a
// line) under st.profile_file, written whole or not at all. False with
// command_state 1 and st.message when it cannot be written.
bool Write_Profile_File(Dunmoor_State& st);
// The report code.powder: banner, cell, group, the supercell section, the
// atoms used, the conditions and, under the flag, the reflections.
bool Write_Powder_Report(Dunmoor_State& st);

// The file named in the state (cif or lcf; a name without extension takes
// name.cif, then name.lcf). command_state 0, 1 (st.message) or -1 for a
// blank name.
void Read_Input_File(Dunmoor_State& st);
// The state as an LCF file under `path` (chosen by the caller); the file
// name follows it. False with command_state 1 when it cannot be written.
bool Write_Input_File(Dunmoor_State& st, const std::string& path);

// The symbol that builds the group held, for the form and the Spgr line:
// its H-M symbol, or where that names another setting (a Hall symbol with
// a change of basis), the symbol it was built from.
std::string Group_Symbol(const Dunmoor_State& st);
// The SrTiO3 example with the current conditions under `path`; sets the
// file name, job code and profile file name.
bool Write_Template(Dunmoor_State& st, const std::string& path);
// The name with the current folder before it when it is relative. The
// program keeps bare names (the selectors leave the chosen file's folder
// current); its boxes name each file whole.
std::string Whole_Name(const std::string& name);

}  // namespace Dunmoor
