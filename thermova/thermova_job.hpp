// Thermova: crystal structures optimised by simulated annealing against a
// weighted sum of cost terms (diffraction, restraints, bond valence,
// contacts) described in the job's LCF file.
//
// Everything one run owns lives in one Thermova_Job: the structure, the
// cost description, the observations, the annealing conditions and vectors.
// The refinable-parameter vectors, the restraint lists and the neighbour
// tables are the library modules' own state (LTCX_Refcodes::Vectors,
// LTCX_Refcodes::Restraints, LTCX_Distances_Angles::Coord_Tables), which a
// run fills and the cost function rewrites on every call.
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "annealing/simulated_annealing.hpp"
#include "crystal/atoms.hpp"
#include "crystal/reflections.hpp"
#include "formats/structure_records.hpp"
#include "math/files.hpp"
#include "structure_factors/strfac_state.hpp"

namespace Thermova {

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Atom_Lists::Atoms_Conf_List;
using LTCX_Reflections_Utilities::Refl_List_Type;
using LTCX_Structure_Files::File_Lines_Type;

inline constexpr int N_Cost = 12;
// sin(theta)/lambda at the end of the tables of scattering factors: no
// measured reflection lies beyond it, so an index that puts one there is
// damage (its arithmetic would also overflow the symmetry loops).
inline constexpr float Max_Sin_Theta_Lambda = 6.0f;
// The largest MIN-DSPACING (angstroms): no crystal has a reflection beyond.
inline constexpr float Max_Dmin = 100.0f;
// The names of the terms in an "opti" line, by index.
inline constexpr std::array<std::string_view, N_Cost> Cost_Names = {
    "f2obs-f2cal", "fobs-fcal",   "dis-restr",    "ang-restr", "tor-restr",      "bond-valence",
    "bvs_coulomb", "fofc-powder", "coordination", "anti_bump", "powder_profile", "powder_wprofile"};
enum Cost_Index {
    C_F2 = 0, C_Fobs = 1, C_Dis = 2, C_Ang = 3, C_Tor = 4, C_BVS = 5,
    C_Coulomb = 6, C_FoFc = 7, C_Coord = 8, C_Bump = 9, C_Prof = 10, C_WProf = 11
};

struct Anti_Bump_Type {
    std::string Spec1 = "  ", Spec2 = "  ";  // two characters each
    float Dmin = 0.0f;
    int Power = 0;
};

// One observation of the FoFc-Powder term: overlapped reflections with one
// observed value; P are indices (from 1) into the reflection list.
struct Obs_Group_Type {
    int Ncont = 0;
    std::vector<LTCX_Math::Vec3<int>> H;
    std::vector<int> Icod, P;
    float Gobs = 0.0f, SGobs = 0.0f;
};
struct Obs_Group_List_Type {
    int Nobs = 0;
    std::vector<Obs_Group_Type> Ob;
};

// A point of a powder profile with the reflections contributing to it:
// reflections Ir1 .. Ir1 + Nc - 1 with the profile coefficients Coef.
struct Profile_Point_Type {
    float X = 0.0f, Yobs = 0.0f, Ycal = 0.0f, Var = 1.0f;
    int Nc = 0, Ir1 = 0, Ir2 = 0;
    std::vector<float> Coef;
};
struct Profile_Obs_Type {
    int Npts = 0;
    std::vector<Profile_Point_Type> Pt;
    float Sum_Yobs = 0.0f, Mean_Var = 1.0f;
};

struct Thermova_Job {
    std::string Job_Code;
    std::ostream* lst = nullptr;  // the listing xx.out; the console until it is open
    std::unique_ptr<LTCX_Files::Output_File> listing;
    // Result files not written, each named with its reason: the others are
    // written and the run ends in error.
    std::vector<std::string> Unwritten;
    File_Lines_Type Lcf_Lines;

    LTCX_Crystal_Metrics::Cell_Type Cell;
    LTCX_Crystallographic_Symmetry::Space_Group_Type SpG;
    Atom_List_Type Atm, Atm_Sol;

    // ---- cost description
    std::array<int, N_Cost> Icost{};
    std::array<float, N_Cost> Wcost{}, Cost_Part{};
    std::vector<Anti_Bump_Type> Anti_Bump_Relation;
    float Dmax = 3.2f;
    std::optional<float> Bvs_Tol;
    std::string Radiation = "NUC";
    float Lambda = 0.0f;
    float Coord_Norm = 0.0f;
    Atoms_Conf_List Bv_Conf_List;
    int Max_Coor = 0;
    bool Err_Cost = false;
    std::string Err_Cost_Mess;

    // ---- program keywords
    bool Restr_File_Given = false;
    std::string Restr_File;
    File_Lines_Type Restr_Lines;
    bool Kvw_Given = false;
    std::string Kvw_Cmd;
    bool Local_Opt = false;

    // ---- observations
    std::string Hkl_File;
    Refl_List_Type Hkl;
    LTCX_Structure_Factors::Structure_Factor_Tables Hkl_Tables;  // the structure-factor tables of Hkl
    Obs_Group_List_Type Obs_Groups;
    float Sum_Obs = 0.0f, Lambda_Obs = 0.0f;
    std::vector<float> Refl_Two_Theta;
    int Nref_Cut = 0;
    bool ERR_Obs = false;
    std::string ERR_Obs_Mess;
    std::string Profile_File;
    Profile_Obs_Type Profile_Obs;
    bool Weight_Given = false;
    int Weight_Scheme = 0;

    // ---- the cost function's memory between calls
    float Profile_Scale = 1.0f;
    bool Full_Done = false;          // one full evaluation made (tables and Fc exist)
    std::vector<int> Code_Atom;      // per code (from 1): its only atom, 0 when shared or none
    std::vector<char> Code_Thermal;  // per code: 1 when it moves only occupancies or Biso
    long long Full_Calls = 0, Partial_Calls = 0;

    // ---- annealing
    LTCX_Simulated_Annealing::SimAnn_Conditions_Type Conditions;
    LTCX_Simulated_Annealing::State_Vector_Type Vs;
    LTCX_Simulated_Annealing::MultiState_Vector_Type Vm;

    std::ostream& Lst();
};

// The text of a line from a column (from 1) on; empty beyond its end.
inline std::string_view From_Column(std::string_view s, std::size_t column) {
    return column - 1 < s.size() ? s.substr(column - 1) : std::string_view{};
}

// ---- the run
int THERMOVA_MAIN(std::span<const std::string> args, Thermova_Job* given_job = nullptr);

// Steps 8 to 13 of a run on a structure already read: the vectors, the cost
// description, restraints, refinement codes and their listings. A fatal
// error ends through Finish_Program.
void Set_Cost_And_Codes(Thermova_Job& job);

// ---- cost description and reports
void Readn_Set_CostFunctPars(Thermova_Job& job, const File_Lines_Type& lines);
void Write_CostFunctPars(const Thermova_Job& job, std::ostream& out);
void Write_FinalCost(const Thermova_Job& job, std::ostream& out);

// ---- program keywords and observations (in the order the run uses them)
void Set_Restraints_And_BVS_Flags(Thermova_Job& job);
void Set_Program_Keywords(Thermova_Job& job);
void Set_Observations(Thermova_Job& job);
void Read_Fobs_File(Thermova_Job& job, std::string_view filename, bool friedel, Refl_List_Type& hkl);
void Read_Gobs_File(Thermova_Job& job, std::string_view filename, bool friedel, Obs_Group_List_Type& groups,
                    Refl_List_Type& hkl);
// The same on an open stream; name is the file's, for its layout and messages.
// A line that is no reflection, an index beyond Max_Sin_Theta_Lambda or a
// file without any reflection sets ERR_Obs with the file and line.
void Read_Fobs_Lines(Thermova_Job& job, std::istream& in, const std::string& name, bool friedel,
                     Refl_List_Type& hkl);
void Read_Gobs_Lines(Thermova_Job& job, std::istream& in, const std::string& name, bool friedel,
                     Obs_Group_List_Type& groups, Refl_List_Type& hkl);
// The profile intensity file (".spr" added to a name without a dot); a
// header, point or coefficient line that cannot be read is an error naming
// the file and line. The reflection limit is Nref_Cut (set to the file's
// count when 0).
void Read_Profile_File(Thermova_Job& job, std::string_view filename);
void Read_Profile_Lines(Thermova_Job& job, std::istream& in, const std::string& name);
// xx.prf: observed and calculated profiles and the reflection positions.
bool Write_Profiles_Prf(const Thermova_Job& job, std::string& error);
// Keeps the reflections with sin(theta)/lambda at or below 1/(2 d); the count kept.
int Resolution_Cut(Thermova_Job& job, float dmin);

// ---- the cost function
// Which atom each code moves (0 when several or none), from the atoms' codes.
void Set_Code_Owners(Thermova_Job& job);
void General_Cost_Function(Thermova_Job& job, std::span<const float> v, float& cost);
float Cost_F2obs_F2cal(Thermova_Job& job);
float Cost_Fobs_Fcal(Thermova_Job& job);
float Cost_FoFc_Powder(Thermova_Job& job);
float Cost_Powder_Profile(Thermova_Job& job);
// moved 0: every restraint; otherwise only those holding atom `moved`.
float Cost_Dis_Restr(Thermova_Job& job, int moved = 0);
float Cost_Ang_Restr(Thermova_Job& job, int moved = 0);
float Cost_Tor_Restr(Thermova_Job& job, int moved = 0);
float Cost_Coordination(const Thermova_Job& job);
float Cost_Anti_Bump(const Thermova_Job& job);

// ---- listings of the final configuration
// Fobs-Fcal with the scale of that term (Sum_Obs over the sum of |Fc|).
void Write_Fobs_Fcal_List(Thermova_Job& job, std::ostream& out);
// Sets Profile_Scale to the scale it uses.
void Write_Gobs_Fcal_List(Thermova_Job& job, std::ostream& out);

// ---- files for the viewers
// The pieces of a command text between ";" (each cut to 30 characters, the
// last one kept even when blank; as many as there are).
std::vector<std::string> Scene_Commands(std::string_view commands);
// scene: the file name up to ".kvw", then the viewer commands. The file is
// replaced whole; one that cannot be written is named once among the run's
// unwritten files.
void Write_KVW(Thermova_Job& job, std::string_view scene, std::span<const float> best_conf, float cost);

// xx.vesta importing xx_gen.cif, with the BOX, CONN and POLY commands of the
// KVW_CMD line; false with the reason when it cannot be written.
bool Write_Vesta_Import(const Thermova_Job& job, std::string_view cif_title, std::string& error);

}  // namespace Thermova
