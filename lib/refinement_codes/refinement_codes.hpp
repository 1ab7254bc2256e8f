// Refinement codes: the vectors of refinable parameters, the codes and
// multipliers that atoms and non-atomic parameters hold into them, the
// free-format instructions that give and take codes (fix, vary, equal,
// gfix, gvary), the distance, angle and torsion restraints, the values
// back into the objects and the listings.
//
// Code n (1 .. Num_Refined) names entry n of the vectors; code 0 means not
// refined. Every object a reader or setter gives codes to is registered in
// the module's code registry, so that a removal lowers the higher codes of
// every object, whatever its kind; the caller keeps a registered object
// alive while the vectors exist (Allocate_RefCodes_Vectors empties the
// registry).
//
// Module state, one instance per program; everything runs on the caller's
// thread.
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.hpp"
#include "formats/structure_records.hpp"
#include "math/error_state.hpp"
#include "symmetry/symmetry_records.hpp"

namespace LTCX_Magnetic_Symmetry { struct Magnetic_Domain_Type; struct MagSymm_k_Type; }
namespace LTCX_Molecules { struct Molecule_Type; struct Molecular_Crystal_Type; }

namespace LTCX_Refcodes {

using LTCX_Math::Vec3;

LTCX_MODULE_ERR_STATE(ERR_Codes, ERR_Codes_Mess, Init_Err_Codes)

// ---- refinable-parameter vectors -------------------------------------------

struct NonAtomic_Parameter_List_Type;

// Entry n of every vector is element n - 1. The vectors hold Max_Refined
// entries and grow when a code beyond it is given out.
struct Refinable_Vectors {
    int Num_Refined = 0;
    int Max_Refined = 0;
    int Num_Constraints = 0;  // EQUAL relations made (six for a "Bns_" name)
    std::vector<float> Refined_Value;
    std::vector<std::string> Refined_Name;               // at most 20 characters
    std::vector<std::array<float, 3>> Refined_Limits;    // lower, upper, step
    std::vector<int> Refined_Condition;
    std::vector<int> Refined_Object;                     // atom or record number, 0 for none
    std::vector<float> Refined_Shift;                    // written by the caller
    std::vector<float> Refined_Sigma;                    // written by the caller
    // The code registry: the objects holding codes into these vectors.
    std::vector<LTCX_Atom_Lists::Atom_List_Type*> Coded_Atom_Lists;
    std::vector<NonAtomic_Parameter_List_Type*> Coded_NonAtomic_Lists;
    std::vector<LTCX_Atom_Lists::Magnetic_Atom_List_Type*> Coded_Magnetic_Lists;
    std::vector<LTCX_Magnetic_Symmetry::Magnetic_Domain_Type*> Coded_Domains;
    std::vector<LTCX_Molecules::Molecule_Type*> Coded_Molecules;
    std::vector<LTCX_Molecules::Molecular_Crystal_Type*> Coded_Crystals;  // free atoms and molecules
};
inline Refinable_Vectors Vectors;

// Fresh zeroed vectors of n entries (none for n <= 0); the counters start
// again at 0 and the code registry is emptied.
void Allocate_RefCodes_Vectors(int n);
// Drops entry n (1 .. Num_Refined) and closes the gap: in every registered
// object a code n is cleared (multiplier 0) and higher codes drop by one.
// Refined_Shift and Refined_Sigma are not moved. Other n: nothing.
void Remove_Refined_Param(int n);
// The box, step and condition a varied parameter is refined with.
struct Refinement_Limits {
    float lower = 0.0f, upper = 0.0f, step = 0.0f;
    int condition = 0;
};
// Appends an entry (growing the vectors when full) and returns its number.
int Append_Refined_Param(float value, std::string_view name, const Refinement_Limits& limits, int object);

// ---- code registry ---------------------------------------------------------

void Register_Codes(LTCX_Atom_Lists::Atom_List_Type& atoms);
void Register_Codes(NonAtomic_Parameter_List_Type& list);
void Register_Codes(LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms);
void Register_Codes(LTCX_Magnetic_Symmetry::Magnetic_Domain_Type& domains);
void Register_Codes(LTCX_Molecules::Molecule_Type& molecule);
void Register_Codes(LTCX_Molecules::Molecular_Crystal_Type& crystal);
// Every code held by the registered objects, once per field, in no order.
std::vector<int> Registered_Codes();

// ---- special-position constraints ------------------------------------------

// The symmetry elements through a site as given: its first `order`
// operators (numbers from 1, the identity first) and their translations.
struct Site_Elements {
    int order = 0;
    std::span<const int> ops;
    std::span<const Vec3<float>> translations;
};

// Codes and multipliers of the three coordinates of an atom at x after the
// symmetry elements through its site (reduced into the cell): fixed ones
// get 0, tied ones the code of the coordinate they follow with 1, -1, 2 or
// 0.5 times its multiplier. A coordinate with code <= 0 and |multiplier| >
// 0.001 first takes a new number from counter. A stabiliser given as its
// operators (from 1, the identity first) and translations is used for its
// first `order` elements; without one it is found. With out, the analysis
// is listed.
void Set_Site_Position_Codes(const Vec3<float>& x,
                             const LTCX_Crystallographic_Symmetry::Space_Group_Type& group, int& counter,
                             std::array<int, 3>& codes, std::array<float, 3>& multipliers,
                             const Site_Elements& given = {}, std::ostream* out = nullptr);
// The same for the six betas (11 22 33 12 13 23), which are also made to
// obey the site; the relations are those of Get_Site_Tensor_Constraints
// (a stabiliser given needs no translations).
void Set_Site_Beta_Codes(const Vec3<float>& x, std::array<float, 6>& betas,
                         const LTCX_Crystallographic_Symmetry::Space_Group_Type& group, int& counter,
                         std::array<int, 6>& codes, std::array<float, 6>& multipliers,
                         const Site_Elements& given = {}, std::ostream* out = nullptr);

// ---- codes of atom parameters ----------------------------------------------

inline constexpr int N_Atom_Code_Names = 21;
extern const std::array<std::string, N_Atom_Code_Names> Atom_Code_Names;  // six characters each

// option: 0 none, 1 xyz, 2 occ, 3 biso, 4 bani, 5 all; mode "fix" or "var";
// atom from 1; code_name 0 none or 1 .. 21.
void Set_Codes_Atom(int option, std::string_view mode, int atom, int code_name,
                    const Refinement_Limits& limits, LTCX_Atom_Lists::Atom_List_Type& atoms,
                    const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);
// Takes code c out of every field of the list (and of every registered
// object) and drops its entry; nothing when no field of the list holds c.
void Remove_Code_Atoms(int c, LTCX_Atom_Lists::Atom_List_Type& atoms);
// One EQUAL instruction (the text after its keyword).
void Read_Equal_Atoms(std::string_view text, LTCX_Atom_Lists::Atom_List_Type& atoms);

// ---- restraints ------------------------------------------------------------

struct DFIX_Record {
    float Target_Value = 0.0f, Calc_Value = 0.0f, Sigma = 0.0f;
    std::array<int, 2> Atom_Numbers{};
    std::array<std::string, 1> Sym_Codes{};  // at most 8 characters, empty for none
};
struct AFIX_Record {
    float Target_Value = 0.0f, Calc_Value = 0.0f, Sigma = 0.0f;
    std::array<int, 3> Atom_Numbers{};
    std::array<std::string, 2> Sym_Codes{};
};
struct TFIX_Record {
    float Target_Value = 0.0f, Calc_Value = 0.0f, Sigma = 0.0f;
    std::array<int, 4> Atom_Numbers{};
    std::array<std::string, 3> Sym_Codes{};
};
// The lists hold Num_ records; they are sized by the allocation routines
// and grow when a reader needs more. Before any allocation the readers
// store nothing.
struct Restraint_Sets {
    bool Allocated = false;
    std::vector<DFIX_Record> DFIX_Restraints;
    int Num_DFIX = 0;
    std::vector<AFIX_Record> AFIX_Restraints;
    int Num_AFIX = 0;
    std::vector<TFIX_Record> TFIX_Restraints;
    int Num_TFIX = 0;
};
inline Restraint_Sets Restraints;

void Allocate_Restraints_Arrays(const LTCX_Structure_Files::File_Lines_Type& text);
// The per-text numbers of DFIX, AFIX and TFIX lines; texts.size() of them.
void Allocate_Restraints_Arrays_Multi(std::span<const LTCX_Structure_Files::File_Lines_Type> texts,
                                      std::span<int> dfix_lines, std::span<int> afix_lines,
                                      std::span<int> tfix_lines);
// One restraint line each (the text after its keyword). A failing line
// stores nothing; ERR_Codes is set but never cleared here.
void Read_DFIX_Line(std::string_view text, const LTCX_Atom_Lists::Atom_List_Type& atoms);
void Read_AFIX_Line(std::string_view text, const LTCX_Atom_Lists::Atom_List_Type& atoms);
void Read_TFIX_Line(std::string_view text, const LTCX_Atom_Lists::Atom_List_Type& atoms);

// ---- instructions for atoms ------------------------------------------------

// Lines first .. last (from 1) of fix, vary, equa, afix, dfix and tfix
// instructions. A fix or vary error ends the reading; an error of an
// equal or restraint line is kept (the first one) while reading goes on.
void Read_RefCodes_Atoms(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                         LTCX_Atom_Lists::Atom_List_Type& atoms,
                         const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);
// The option groups of a fix or vary instruction (without its keyword).
void Split_Option_Groups(std::string_view text, int& count, std::vector<std::string>& groups);
void Parse_Vary_Line_Atoms(int option, std::string_view mode, std::string_view text,
                           LTCX_Atom_Lists::Atom_List_Type& atoms,
                           const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);

// ---- values back and listings ----------------------------------------------

// mode: first character v/V sets multiplier x value, s/S (default) adds
// multiplier x shift, any other changes no value; sigmas are |multiplier| x
// sigma in every mode.
void Vector_To_Atom_Params(LTCX_Atom_Lists::Atom_List_Type& atoms, std::string_view mode = "s");
void Write_Refinable_Params(const LTCX_Atom_Lists::Atom_List_Type& atoms,
                            const LTCX_Crystallographic_Symmetry::Space_Group_Type& group,
                            std::ostream* out = nullptr);
void Write_Restraint_Costs(const LTCX_Atom_Lists::Atom_List_Type& atoms, std::ostream* out = nullptr);
// The same for one phase's share of the lists: its distance, angle and
// torsion restraints from first[k] (from 0), count[k] of each, numbered
// from 1.
void Write_Restraint_Costs(const LTCX_Atom_Lists::Atom_List_Type& atoms, std::ostream* out,
                           const std::array<int, 3>& first, const std::array<int, 3>& count);

// ---- non-atomic parameters -------------------------------------------------

struct NonAtomic_Parameter_Type {
    float Value = 0.0f;
    float Sigma = 0.0f;
    int Code = 0;
    float Multiplier = 0.0f;
    std::string Name;  // at most 20 characters, compared without case
};
struct NonAtomic_Parameter_List_Type {
    int Num_Parameters = 0;
    std::vector<NonAtomic_Parameter_Type> Par;  // record k is Par[k - 1]
};

inline constexpr int N_NonAtomic_Code_Names = 87;
extern const std::array<std::string, N_NonAtomic_Code_Names> NonAtomic_Code_Names;

// crystal: the crystal system, a blank and a setting text (a monoclinic
// unique axis); phase 0 for none.
void Read_RefCodes_NonAtomic(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                             NonAtomic_Parameter_List_Type& list, std::string_view crystal = {}, int phase = 0);
void Split_NonAtomic_Groups(std::string_view text, int& count, std::vector<std::string>& groups);
void Parse_Vary_Line_NonAtomic(int group, std::string_view mode, std::string_view text, std::string_view name,
                               NonAtomic_Parameter_List_Type& list, std::string_view crystal = {},
                               int phase = 0);
void Set_Codes_NonAtomic(int group, std::string_view mode, std::string_view name,
                         const Refinement_Limits& limits, NonAtomic_Parameter_List_Type& list,
                         std::string_view crystal = {}, int phase = 0);
// Codes record k (from 1): a new entry, or (new_number false) the code
// Num_Refined given out just before.
void Add_Code_NonAtomic(const Refinement_Limits& limits, NonAtomic_Parameter_List_Type& list, int k,
                        bool new_number = true);
void Remove_Code_NonAtomic(int code, NonAtomic_Parameter_List_Type& list);

void Vector_To_NonAtomic_Params(NonAtomic_Parameter_List_Type& list, std::string_view mode = "s");
void Write_NonAtomic_Params(const NonAtomic_Parameter_List_Type& list, std::ostream* out = nullptr);
void Write_Refined_Count(std::ostream* out = nullptr);

// ---- magnetic domains ------------------------------------------------------

// Populations are named by their labels; a "magd" group (its option word
// included) varies or fixes them with bounds 0 .. 1, step 0.01, condition 1.
void Parse_Vary_Line_Magnetic_Domains(int option, std::string_view mode, std::string_view text,
                                      LTCX_Magnetic_Symmetry::Magnetic_Domain_Type& domains);
// option 4 (magd); domain from 1, population 1 or 2 (the second with chirality).
void Set_Codes_Magnetic_Domain(int option, std::string_view mode, int domain, int population,
                               const Refinement_Limits& limits,
                               LTCX_Magnetic_Symmetry::Magnetic_Domain_Type& domains);
// An EQUAL instruction between populations; every name is resolved before
// anything changes.
void Read_Equal_Magnetic_Domains(std::string_view text, LTCX_Magnetic_Symmetry::Magnetic_Domain_Type& domains);
void Remove_Code_Magnetic_Domains(int c, LTCX_Magnetic_Symmetry::Magnetic_Domain_Type& domains);

// ---- magnetic atoms --------------------------------------------------------

// Rx_ .. Iz_ (Cartesian), Rm_ .. Ith_ (spherical, sharing the Cartesian
// codes), MagPh_, C1_ .. C12_; six characters each. The codes of an atom
// are those of its working slot, its count of Fourier coefficients.
inline constexpr int N_Magnetic_Code_Names = 25;
extern const std::array<std::string, N_Magnetic_Code_Names> Magnetic_Code_Names;

// Lines first .. last of fix, vary and equa instructions for magnetic atoms
// and (option word magd) domain populations. An equa line goes to the kind
// of the last fix or vary group read.
void Read_RefCodes_Magnetic(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                            LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                            LTCX_Magnetic_Symmetry::Magnetic_Domain_Type& domains);
// The groups at the words rxyz, ixyz, mxyz and magd (a word going on with
// a '_' is no option word).
void Split_Magnetic_Option_Groups(std::string_view text, int& count, std::vector<std::string>& groups);
// option: 0 none, 1 rxyz, 2 ixyz, 3 mxyz.
void Parse_Vary_Line_Magnetic(int option, std::string_view mode, std::string_view text,
                              LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms);
void Set_Codes_Magnetic(int option, std::string_view mode, int atom, int code_name,
                        const Refinement_Limits& limits, LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms);
void Remove_Code_Magnetic(int c, LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms);
void Read_Equal_Magnetic(std::string_view text, LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms);

// Values back (mode as Vector_To_Atom_Params) into the form the frame text
// of mag names ("Spherical_Frame": the spherical components, modulus, phi,
// theta in degrees); the other form of a moved part follows it. Domains may
// be null.
void Vector_To_Magnetic_Params(LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                               const LTCX_Magnetic_Symmetry::MagSymm_k_Type& mag,
                               LTCX_Magnetic_Symmetry::Magnetic_Domain_Type* domains = nullptr,
                               std::string_view mode = "s");
void Write_Refinable_Params_Magnetic(const LTCX_Atom_Lists::Magnetic_Atom_List_Type& atoms,
                                     const LTCX_Magnetic_Symmetry::Magnetic_Domain_Type* domains,
                                     const LTCX_Magnetic_Symmetry::MagSymm_k_Type& mag,
                                     std::ostream* out = nullptr);

// ---- one molecule ----------------------------------------------------------

// The molecule's atoms (x, y, z, Biso, occupancy), centre and orientation;
// the space group is the one its atoms sit in. Option: 0 none, 1 xyz, 2 occ,
// 3 biso, 4 bani (refused), 5 all, 6 cent, 7 orie, 8 ther; code-names as
// Atom_Code_Names (Xc_ .. Chi_ the centre and orientation).
void Read_RefCodes_Molecule(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                            LTCX_Molecules::Molecule_Type& molecule,
                            const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);
void Parse_Vary_Line_Molecule(int option, std::string_view mode, std::string_view text,
                              LTCX_Molecules::Molecule_Type& molecule,
                              const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);
void Set_Codes_Molecule(int option, std::string_view mode, int atom, int code_name,
                        const Refinement_Limits& limits, LTCX_Molecules::Molecule_Type& molecule,
                        const LTCX_Crystallographic_Symmetry::Space_Group_Type& group);
void Remove_Code_Molecule(int c, LTCX_Molecules::Molecule_Type& molecule);
void Read_Equal_Molecule(std::string_view text, LTCX_Molecules::Molecule_Type& molecule);
// Values back (mode as Vector_To_Atom_Params); the molecule record holds
// no standard deviations.
void Vector_To_Molecule_Params(LTCX_Molecules::Molecule_Type& molecule, std::string_view mode = "s");
void Write_Refinable_Params_Molecule(const LTCX_Molecules::Molecule_Type& molecule, std::ostream* out = nullptr);

// ---- molecular crystal ----------------------------------------------------

// Atoms are numbered across the crystal: the free atoms, then the atoms of
// molecule 1, 2, ... Selector: -1 the free atoms, 0 every molecule, k
// molecule k. Parameters of molecule k itself are entries of object -k,
// named with k in full (Xc_entre_Mol3, Theta_Orient_Mol3; Xc_Mol3 when one
// code-name is given to every molecule).
void Set_Codes_MolCrystal(int option, std::string_view mode, int atom, int code_name,
                          const Refinement_Limits& limits, LTCX_Molecules::Molecular_Crystal_Type& crystal,
                          int selector);
void Remove_Code_MolCrystal(int c, LTCX_Molecules::Molecular_Crystal_Type& crystal);
// An EQUAL instruction; MOLn inside a name selects molecule n (MOL alone:
// every molecule).
void Read_Equal_MolCrystal(std::string_view text, LTCX_Molecules::Molecular_Crystal_Type& crystal);
// fix and vary lines: the word after the keyword is always the selector
// (MOLn, MOL, or any other word for the free atoms).
void Read_RefCodes_MolCrystal(const LTCX_Structure_Files::File_Lines_Type& lines, int first, int last,
                              LTCX_Molecules::Molecular_Crystal_Type& crystal);
void Parse_Vary_Line_MolCrystal(int option, std::string_view mode, std::string_view text,
                                LTCX_Molecules::Molecular_Crystal_Type& crystal, int selector);
// Values back; free atoms get their sigmas, the molecule records keep none.
void Vector_To_MolCrystal_Params(LTCX_Molecules::Molecular_Crystal_Type& crystal, std::string_view mode = "s");
void Write_Refinable_Params_MolCrystal(const LTCX_Molecules::Molecular_Crystal_Type& crystal,
                                       std::ostream* out = nullptr);

// ---- clearing --------------------------------------------------------------

// Every code and multiplier of the objects given (null: skipped) to 0.
void Clear_RefCodes_Objects(LTCX_Atom_Lists::Atom_List_Type* atoms = nullptr,
                            LTCX_Atom_Lists::Magnetic_Atom_List_Type* magnetic_atoms = nullptr,
                            LTCX_Magnetic_Symmetry::Magnetic_Domain_Type* domains = nullptr,
                            LTCX_Molecules::Molecular_Crystal_Type* crystal = nullptr,
                            LTCX_Molecules::Molecule_Type* molecule = nullptr,
                            NonAtomic_Parameter_List_Type* nonatomic = nullptr);

}  // namespace LTCX_Refcodes
