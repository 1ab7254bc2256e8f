// Pairwell: the job model (patterns, phases, program-wide tables) in one
// object, the job reader, the pair model of G(r) and the result files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "crystal/atoms.hpp"
#include "crystal/cell.hpp"
#include "math/matrix.hpp"
#include "math/unset_allocator.hpp"
#include "optimization/lsq.hpp"
#include "pairwell/pair_frame.hpp"
#include "formats/lcf_reader.hpp"
#include "formats/vesta_writer.hpp"
#include "refinement_codes/refinement_codes.hpp"
#include "symmetry/symmetry_records.hpp"
#include "math/string_utilities.hpp"

namespace Pairwell {

// The range of a pattern's scale factor (a G(r) scale lies near 1).
inline constexpr float Min_Scale_Factor = 1.0e-6f, Max_Scale_Factor = 1000.0f;

using LTCX_Atom_Lists::Atom_List_Type;
using LTCX_Crystal_Metrics::Cell_Type;
using LTCX_Crystallographic_Symmetry::Space_Group_Type;
using Vec3f = std::array<float, 3>;

inline constexpr int Max_Patterns = 10, Max_Phases = 20, Max_Supercell_Atoms = 2000000;
// What one run can hold: the G(r) grid (points, largest r), Qmax, the global
// iterations and the lattice translations the pair search looks through
// (cells of the box around the sphere of the largest r and the supercell's
// diagonal). The job file is refused beyond them, with its line.
inline constexpr int Max_PDF_Points = 200000;
inline constexpr float Max_PDF_R = 1000.0f;            // angstroms
inline constexpr float Max_Qmax = 1000.0f;             // 1/angstrom
inline constexpr int Max_Global_Iterations = 1000;
inline constexpr int Max_LSQ_Cycles = 100000;          // MAXCYC, MAXFUN
inline constexpr double Max_Translation_Cells = 1.0e7;
// The phase values a job can mean: supercell multipliers, a mass density
// (the densest element holds 22.6 g/cm^3), the ratio of the widths below
// RCUT and a particle diameter.
inline constexpr int Max_Supercell_Multiplier = 100;
inline constexpr float Max_Mass_Density = 100.0f;   // g/cm^3
inline constexpr float Max_Width_Ratio = 100.0f;
inline constexpr float Max_Particle_Size = 1.0e6f;  // angstroms
inline constexpr float Max_G_Value = 1.0e6f;        // an observed G(r) or its sigma
inline constexpr float Max_Cell_Diagonal = 500.0f;   // angstroms, of a phase's supercell
inline constexpr float Max_Q_Damping = 1.0f;         // DAMP and BROAD, 1/angstrom
inline constexpr float Max_Delta_Correction = 100.0f;  // the DELTAS d1 (angstroms) and d2 (angstroms^2)

struct PDF_Pattern {
    std::string Title, Data_File, Data_Format = "pdfgui";
    std::string Block;  // "pattern 2 (job.lcf, line 9)": where its block begins, for messages
    int Radiation = 0;  // 0 X-rays, 1 neutrons
    float Weight = 1.0f;
    float Rmin = 0.1f, Dr = 0.01f, Rmax = 20.0f;
    int Npts = 0;
    float Scalef = 1.0f, Scalef_Std = 0.0f, Qdamp = 0.0f, Qdamp_Std = 0.0f, Qbroad = 0.0f, Qbroad_Std = 0.0f;
    float Qmax = 0.0f;
    bool Qmax_On = false, Modif_On = false;
    std::array<float, 3> Modif{0.95f, 10.0f, 0.0f};
    std::vector<float> R, G_Calc, G_Obs, Sigma;
    float Sum_Abs_G = 0.0f, G_Min = 0.0f, G_Max = 0.0f;  // sum of |G_Obs|, its extremes
};

struct PDF_Phase {
    std::string Title, Chem_Form, Pair_File, Restr_File;
    float xfract = 1.0f, xfract_Std = 0.0f;
    std::array<int, 3> Supcel{1, 1, 1};
    float Dns = -1.0f, Rho0 = 0.0f, Mass_Density = 0.0f;
    float Rcut = 0.0f, Sratio = 1.0f;
    float delta1 = 0.0f, delta2 = 0.0f, delta1_Std = 0.0f, delta2_Std = 0.0f;
    float Sharpf = 1.0f, Sharpf_Std = 0.0f;
    bool Sharp_On = false;
    std::string Sharp_Model = "Factor";
    int Dist_Mode = 2;
    bool Write_Dist_Sharp = false;
    float Size = 0.0f, Size_Std = 0.0f;
    int Size_Order = 5;
    bool Write_Pairs = false, NoRest_Angl = false, NoRest_Dist = false, Debug_On = false;
    bool Has_Restraints = false;  // a restraint file was named and read
    std::vector<float> Avg_Scatt;  // mean scattering power per pattern
    bool Formula_Given = false;    // CHEM_FORM set the concentrations
    int N_Pair_Kinds = 0;
};

// One kind of pair (two asymmetric-unit atoms) of a pattern and phase.
struct Pair_Scatt {
    std::string Label;
    float bi = 0.0f, bj = 0.0f, Amp = 0.0f;  // amplitude b_i b_j / <b>^2
};
struct Pair_Scatts {
    int nA = 0;
    std::vector<int> Kind;        // nA x nA, kind of (i, j), from 0
    std::vector<Pair_Scatt> Kinds;
    // Per kind W11, W22, W33, W12, W13, W23 (Calc_Width_Tensors).
    std::vector<std::array<float, 6>> Width_Tensor;
};

// A packed pair: j (bits 0-17), i (18-29), translation (30-47), a fourth
// field (48-63): kind in the key list, multiplicity in a histogram group.
using Pair_Key = std::uint64_t;
inline constexpr std::uint64_t Key_J_Max = (1u << 18) - 1, Key_I_Max = (1u << 12) - 1, Key_T_Max = (1u << 18) - 1,
                               Key_F_Max = (1u << 16) - 1;
inline Pair_Key Pack_Pair_Key(int j, int i, int t, int fourth) {
    return std::uint64_t(j) | std::uint64_t(i) << 18 | std::uint64_t(t) << 30 | std::uint64_t(fourth) << 48;
}
inline std::array<int, 4> Decode_Pair_Key(Pair_Key k) {
    return {int(k & Key_J_Max), int(k >> 18 & Key_I_Max), int(k >> 30 & Key_T_Max), int(k >> 48 & Key_F_Max)};
}
// Whether every pair of nA asymmetric atoms, nB supercell atoms, nT
// translations and `kinds` pair kinds fits the key's fields: known before
// any pair is made.
// The asymmetric atoms whose pair kinds the keys hold (n (n + 1) / 2 up
// to Key_F_Max + 1), and the cells of the supercell a translation of the
// refinement's pairs may span along an axis.
inline constexpr int Max_Key_Asym_Atoms = 361, Max_Key_Cells = 1 << 14;
static_assert(Max_Key_Asym_Atoms * (Max_Key_Asym_Atoms + 1) / 2 <= long(Key_F_Max) + 1 &&
              (Max_Key_Asym_Atoms + 1) * (Max_Key_Asym_Atoms + 2) / 2 > long(Key_F_Max) + 1);
inline bool Pair_Keys_Fit(long nA, long nB, long nT, long kinds) {
    return nA - 1 <= long(Key_I_Max) && nB - 1 <= long(Key_J_Max) && nT - 1 <= long(Key_T_Max) &&
           kinds - 1 <= long(Key_F_Max);
}

// One accepted pair of the last G(r) calculation: its distance and width,
// and its key (j, i, translation and kind); the multiplicity is that of
// atom i. Sixteen bytes: the pair list is most of a calculation's memory.
// Left unset by a resize of its lists (every pair is written before read).
struct Accepted_Pair {
    float r, W;
    Pair_Key key;
    int j() const { return int(key & Key_J_Max); }
    int i() const { return int(key >> 18 & Key_I_Max); }
    int l() const { return int(key >> 30 & Key_T_Max); }
    int kind() const { return int(key >> 48 & Key_F_Max); }
};
using Pair_List = std::vector<Accepted_Pair, LTCX_Memory::Unset_Allocator<Accepted_Pair>>;
// The pairs a calculation keeps: those whose Gaussian reaches the grid
// (3.75 FWHM of it within a step beyond either end, low and high the ends
// so widened) and those that a refinement's change of the cell (2 % of a
// distance) and of the atoms (0.5 A) can bring there; the rest add nothing
// to its G(r).
inline constexpr double Pair_Strain_Margin = 0.02, Pair_Move_Margin = 0.5;
inline bool Pair_Kept(double r, double W, double low, double high) {
    const double margin = Pair_Strain_Margin * r + Pair_Move_Margin;
    return !(r - 3.75 * W - margin > high || r + 3.75 * W + margin < low);
}
std::vector<std::array<int, 4>> Decode_Pair_Keys(const std::vector<Pair_Key>& keys);
// keys[k] = the key of (j[k], i[k], t[k], fourth[k]) for every k of j (the
// four of one length); an empty j leaves keys as they are.
void Pack_Pair_Keys(std::vector<Pair_Key>& keys, const std::vector<int>& j, const std::vector<int>& i,
                    const std::vector<int>& t, const std::vector<int>& fourth);

struct Pair_Kind_Hist {
    int N_Dist = 0, Kind = 0;
    std::vector<int> Mult;
    std::vector<Pair_Key> Keys;
    std::vector<float> Rij, Fwhm;
};
// What a list of pairs was made for (Pairs_Cover): the phase (from 0, -1
// none), the ends of the grid, the supercell's axes and the atoms'
// Cartesian positions as the pair sums take them (each brought into the
// supercell, asymmetric atoms first) with the translations that brought
// them there.
struct Pairs_Made {
    int Phase = -1;
    float Rmin = 0.0f, Rmax = 0.0f;
    LTCX_Math::Mat3<float> Axes{};
    std::vector<Vec3f> Asym_At, Super_At;
    std::vector<std::array<int, 3>> Asym_Shift, Super_Shift;
};
struct Pairs_PDF : Pairs_Made {
    int N_Kinds = 0;
    std::vector<Pair_Key, LTCX_Memory::Unset_Allocator<Pair_Key>> Keys;  // by increasing distance, fourth field the kind
    std::vector<Pair_Kind_Hist> Kinds;
};
// Widths beyond those a list of the refinement's pairs was made for that
// it still holds: the square of a pair's width bound may grow by this part.
inline constexpr double Pair_Width_Margin = 0.25;
// The pairs the refinement's pass (Compute_PDF_Derivatives) draws for one
// phase: made for every pattern's grid with the margins of Pair_Kept and
// Pair_Width_Margin, and kept from one call to the next while the cell,
// the atoms and the widths stay within them.
struct Derivative_Pairs {
    Pairs_Made Made;
    double Low = 0.0, High = 0.0;  // the lowest and highest reach of the grids
    // Per atom, asymmetric then supercell: sigma^2 bounds of an isotropic
    // and of an anisotropic pair's share; the bound of the widths'
    // r-dependent factor over the distances [F_Lo, F_Hi] a drawn pair may
    // have, the RCUT ratio's; the sharpened pairs (nB x nA), as made.
    std::vector<double> Iso_Width, Aniso_Width;
    double F_Bound = 0.0, Ratio_Bound = 0.0, F_Lo = 0.0, F_Hi = 0.0;
    std::vector<char> Sharp;
    int N_Asym = 0, N_Super = 0;
    // Per task of the pass (atom i, a run of supercell atoms j) its pairs:
    // supercell atom j and translation packed (Pack_Pair), by j and then
    // the translation's triple.
    std::vector<std::vector<std::uint64_t>> Found;
};

// The program-wide state of one run.
struct Job {
    std::string Code;
    int N_Patterns = 0, N_Phases = 0, Global_Iterations = 1;
    bool No_Write_Sigma = false, Just_Calc = false, Write_Supercell_Atoms = false;
    float Rmin_Job = 0.0f, Rmax_Job = 0.0f;
    std::vector<bool> Pattern_Active;
    std::vector<PDF_Pattern> Patterns;
    std::vector<PDF_Phase> Phases;
    std::vector<Cell_Type> Cells;        // unit cell of each phase (files, densities)
    std::vector<Cell_Type> Super_Cells;  // the supercell: frame of the pair sums
    std::vector<Space_Group_Type> SpGs;
    std::vector<Atom_List_Type> Asym_Atoms, Supercell_Atoms;
    std::vector<std::vector<int>> Gen_Operator;  // per phase, per supercell atom
    std::vector<std::vector<int>> Parent;        // per phase, asym atom of each supercell atom (from 0)
    std::vector<std::vector<Pair_Scatts>> Scatts;  // [pattern][phase]
    // Per phase, nB x nA (supercell atom j, asymmetric atom i at j * nA + i):
    // the pair takes the sharpening factor.
    std::vector<std::vector<char>> Sharp_Pairs;
    // Per phase: the number of its distance restraints (0 after NOREST_DIST).
    std::vector<int> N_Dist_Restraints;
    std::vector<std::vector<std::string>> Cmd_Lines;
    std::vector<LTCX_Structure_Files::File_Lines_Type> Restr_Lines;  // per phase, its restraint file
    LTCX_Structure_Files::File_Lines_Type Job_Lines;
    // Left by the last G(r) calculation.
    std::vector<Vec3f> Lattice_Translations;
    int N_Translations = 0;
    long N_Gaussians = 0;
    double PDF_Seconds = 0.0, Histogram_Seconds = 0.0;  // processor time of the last calculation
    Pair_List Pairs;
    Pairs_PDF PDF_Pairs;
    // The refinement pass's pairs, per phase; how often they were made.
    std::vector<Derivative_Pairs> Deriv_Pairs;
    long Deriv_Pairs_Made = 0;
    // Tests and benchmarks: the refinement pass draws every pair of its
    // widened range (each translation its pairs may take, for every pair of
    // atoms), as a check of the pairs it keeps.
    bool Every_Pair = false;
    // Work buffers of the pair sums, kept so that a repeated calculation
    // allocates little: per-task sums of G; the pairs as the tasks left them
    // (the sort's second buffer, then each kind's pairs together).
    struct Work_Buffers {
        std::vector<double> Task_G;
        Pair_List Pair_Slots;
        // The derivative pass: the G and column sums of each task of a wave
        // and their totals in double; per phase and pattern G_p, its
        // envelope and the envelope's derivative.
        std::vector<float> Deriv_Acc;
        std::vector<double> Deriv_Sum;
        double Wave_Bytes = 256.0 * 1048576.0;  // the most a wave's sums take
        std::vector<double> Phase_G, Env, dEnv, Dmp;
        LTCX_Math::Matrix<float> Jacobian;
        // The atoms of the phase in hand as the pair sums take them.
        Pair_Atoms Atoms;
    } Work;
    // The fit: the lowest chi2 accepted, the accepted evaluations, the values
    // of the evaluation in hand.
    struct Fit_State {
        float Best_Chi2 = 1.0e35f;
        int Iteration_Count = 0;
        std::vector<float> Saved;
    } Fit;
    std::vector<int> N_Angle_Restraints;  // per phase (0 after NOREST_ANGL)
    std::vector<int> N_Torsion_Restraints;
    // Per phase, where its distance, angle and torsion restraints begin in
    // the library's lists (the phases before it hold the entries ahead,
    // switched off or not).
    std::vector<std::array<int, 3>> Restraint_First;
    int Threads = 0;                      // 0: as many as OpenMP gives
    // The non-atomic refinable parameters: 3 per pattern, then 11 per phase.
    LTCX_Refcodes::NonAtomic_Parameter_List_Type NA_Params;
    int N_Refined = 0;  // columns of the Jacobian (the largest code)
    // Free flags: one per NA_Params record; per phase and atom, occupancy,
    // Biso, x, y, z, U11 .. U23. Free: refined, and the first of its group
    // to hold its code.
    std::vector<char> NA_Free;
    std::vector<std::vector<std::array<char, 11>>> Atom_Free;
    std::ostream* Listing = nullptr;
    std::ostream* Console = nullptr;
};

// Reads code.lcf into the job; false with a message in `message` (file and line).
bool Read_LCF_Job(Job& job, const std::string& code, std::string& message);
// Reads the job from lines already in memory (the file name is for messages).
bool Read_LCF_Lines(Job& job, const LTCX_Structure_Files::File_Lines_Type& lines, std::string& message);

// Every image of the asymmetric unit in the supercell, in supercell fractions.
void Expand_Supercell(Job& job, int iph);
// The multiplier of a refined occupancy: the refined value is the site
// fraction, the atom's occupancy that fraction times Mult / (general multiplicity).
inline float Occupancy_Multiplier(const LTCX_Atom_Lists::Atom_Type& a, const Space_Group_Type& g) {
    return float(a.Mult) / float(std::max(g.Multiplicity, 1));
}
// Every refined occupancy of every phase given that multiplier, and its
// refined value set to the atom's site fraction to match.
void Set_Occupancy_Parameters(Job& job);
// After the occupancies of phase p moved: the number density (unless DNS
// gave it) and, unless CHEM_FORM gave the concentrations, the mean
// scattering power and the pair amplitudes, as the reader derives them from
// the atoms; so the written job read again is the model refined.
void Follow_Occupancies(Job& job, int p);
// The phase holds a refined occupancy.
bool Occupancy_Refined(const Job& job, int p);
// The atoms present in one cell of a supercell of `cells` cells, the sum of
// the occupancies (the count of sites itself when every site is full): the
// pair sum and the number density are both per atom present.
double Occupied_Per_Cell(const Atom_List_Type& atoms, int cells);

// Builds the pair-kind tables of every pattern and phase; false with a message
// when a mean scattering power is zero or a radiation is neither 0 nor 1.
bool Set_Scattering_Factors(Job& job, std::string& message);
// The atomic number of the label's element (radiation 0, X-rays) or its
// neutron scattering length (1); 0 for any other radiation.
float Scattering_Power(int radiation, const std::string& label);
// Each chemical symbol in order of first appearance with the sum of
// occupancy x mult of its atoms written F10.3 and left-adjusted: Fe2.000O3.000.
void Formula_From_Atoms(const Atom_List_Type& atoms, int mult, std::string& formula);
// Atoms (occupancy x mult) per cubic Angstrom and g/cm^3 in the volume.
void Phase_Densities(const Atom_List_Type& atoms, int mult, float volume, float& number_density, float& mass_density);

// Translations with lengths in [max(rmin - D, 0.1), rmax + D], null first, by length.
// The cells of the box that Get_Lattice_Translations looks through for a
// supercell up to rmax (in double precision: it may be far beyond an int).
double Lattice_Translation_Cells(const Cell_Type& cell, float rmax);
// The longest body diagonal of the cell: atoms of two cells of a
// translation may lie that much nearer or farther than the translation
// itself, and the pair range is widened by it.
float Longest_Cell_Diagonal(const Cell_Type& cell);
void Get_Lattice_Translations(const Cell_Type& cell, float rmin, float rmax, std::vector<Vec3f>& list,
                              float* D = nullptr);
// The translations that a pair of distance within [rlo, rhi] may take, its
// two atoms anywhere in the supercell: lengths within [rlo - D, rhi + D]
// (Get_Lattice_Translations of that range, a hair wider for the
// rounding), null first, by length; the cells of the box it looks through.
void Pair_Translations(const Cell_Type& super, float rlo, float rhi, std::vector<Vec3f>& list);
double Pair_Translation_Cells(const Cell_Type& super, float rhi);
// How many translations Pair_Translations lists, counted without a list.
long Pair_Translation_Count(const Cell_Type& super, float rlo, float rhi);

// Particle-size envelope of order n >= 3 and its derivative with respect to D.
void Size_Envelope(const float* r, int n_r, float D, int n, float* E, float* dE = nullptr);
// Unit-area Gaussian of FWHM F at offsets x.
void Gaussian_Array(const float* x, int n, float F, float* g);

// G(r) of phase iph on the grid of pattern ipat (both from 0) into pat.G_Calc.
// Every pair within the range widened by the supercell's longest diagonal
// D, [max(Rmin - D, 0.1), Rmax + D], whose Gaussian can reach the grid is
// summed, whatever cell the job writes its atoms in; the pairs it keeps
// (job.Pairs, job.PDF_Pairs) are those Pair_Kept takes, found from the
// bins of the supercell's atoms near each asymmetric atom, their
// translations those of job.Lattice_Translations (Pair_Translations of
// the widened range) between atoms brought into the supercell, summed as
// the bins give them.
// False with a message naming the phase when the pairs exceed their keys
// or the memory, or the sums cannot be normalised.
bool Calc_Pairs_PDF(Job& job, int ipat, int iph, PDF_Pattern& pat, std::string& message, int threads = 0);

// Whether the pairs of the last calculation (job.PDF_Pairs) still hold every
// pair whose Gaussian reaches the grid of `pat` for phase iph as the job now
// stands: made for that phase and a grid that reaches as far, and since
// then the supercell strained by at most Pair_Strain_Margin (the Frobenius
// norm of new axes x old axes^-1 - 1) and the atoms moved by at most
// Pair_Move_Margin between them, the widths as they were. Else the pairs
// are to be made again (Calc_Pairs_PDF) before Update_PDF draws them.
bool Pairs_Cover(const Job& job, int iph, const PDF_Pattern& pat);
// The strain and moves of Pairs_Cover alone: the supercell of phase iph
// and its atoms as they now stand beside those `made` records.
bool Pairs_Cover_Moves(const Job& job, const Pairs_Made& made, int iph);
// Records phase iph's supercell axes and atoms in `made` (its phase too).
void Record_Pairs_Made(const Job& job, int iph, Pairs_Made& made);

// Sorts the accepted pairs by distance (job.Pairs, equal distances in the
// order of acceptance: asymmetric atom i, supercell atom j, the
// translation's place in the list), lists their keys and, when the phase writes its
// pairs, groups each kind's distances within half the r step of the first
// (the multiplicity of a pair that of its atom i). False with a message
// when a multiplicity exceeds its key field. With `slots`, the pairs are
// those it holds in order but the empty ones (a width below 0), and it is
// used as the sort's other buffer; else job.Pairs as it stands.
bool Build_Pair_Histogram(Job& job, int iph, float dr, std::string& message, int threads = 0,
                          Pair_List* slots = nullptr);

// The pairs file of phase iph with the kinds of pattern ipat; false with a message.
bool Write_Pairs_File(const Job& job, int ipat, int iph, const std::string& name, std::string& message);

// Fills Sharp_Pairs of every phase by its mode (modes[p], else the phase's
// Dist_Mode): 1 the distances of the phase's DFIX restraints (its
// N_Dist_Restraints entries of the list, after those of the phases before
// it), 2 intramolecular distances (pairs of the asymmetric unit, t before u,
// within 0.5 A of the copy made by the identity), 3 all distances; any other
// mode none. Atoms are matched by their numbers (a supercell atom by its
// recorded parent). With write_report, the report code_dist_sharp.out.
bool Write_Sharpened_Distances(Job& job, const std::vector<int>& modes, const std::string& code, bool write_report,
                               const LTCX_Refcodes::Restraint_Sets& restraints, std::string& message);
// The distances of every pair t < u of the asymmetric unit of phase p (from 0),
// in the order (1,2), (1,3), ..., (2,3), ... with the two labels.
void Get_Intra_Distances(const Job& job, int p, std::vector<float>& dist, int& n, std::vector<std::string>& lab1,
                         std::vector<std::string>& lab2);
// s = 1 - exp(-Sharpf d) for the model EXPONENT, else Sharpf.
float Sharpening_Factor(const PDF_Phase& ph, float d);

// Jacobian columns of the non-atomic parameters: entry of pattern k (from 0)
// and of phase p (from 0) in NA_Params.
inline constexpr int NA_Scalef = 0, NA_Qdamp = 1, NA_Qbroad = 2;
inline constexpr int NA_xfract = 0, NA_delta1 = 1, NA_delta2 = 2, NA_Cell = 3, NA_Size = 9, NA_Sharpf = 10;
inline int NA_Pattern_Entry(const Job& job, int k, int which) { (void)job; return 3 * k + which; }
inline int NA_Phase_Entry(const Job& job, int p, int which) { return 3 * job.N_Patterns + 11 * p + which; }
// NA_Params with the values and names of the job (codes 0, multipliers 1).
void Init_NonAtomic_Params(Job& job);
// N_Refined: the largest code of NA_Params and of the atoms.
void Count_Refined(Job& job);
// Sets the unit cell of phase p (and its supercell); the number density
// follows the volume.
void Set_Phase_Cell(Job& job, int p, const std::array<float, 3>& lengths, const std::array<float, 3>& angles);

// G_Calc of every pattern as the sum over all phases and, with J (rows: the
// points of every pattern in turn; column c - 1 for code c; passed cleared),
// the derivative of every point by every refined parameter added into J.
// The same bits for any thread count. It draws the pairs of the widened
// range [Rmin - D, Rmax + D] that can reach a grid, whatever cell the job
// writes its atoms in (job.Deriv_Pairs, made again when Pairs_Cover_Moves
// or the widths no longer hold them); the others add nothing, as
// Every_Pair shows. Each atom's pairs are drawn in the order of (j, t), t
// the translation's triple, whichever way they were found.
// plain: without the size envelope and the sharpening.
void Compute_PDF_Derivatives(Job& job, LTCX_Math::Matrix<float>* J = nullptr, int threads = 0, bool plain = false);
// The same without size envelope and sharpening (the eleven non-atomic
// entries of every phase, the rows of every pattern at its offset).
void Compute_PDF_Derivatives_Plain(Job& job, LTCX_Math::Matrix<float>* J = nullptr, int threads = 0);
// The Qmax termination of npts values on a grid of step dr (2 npts - 1 point
// transform, the bins from Qmax on zeroed); false when the transform fails.
bool Terminate_At_Qmax(float* g, int npts, float qmax, float dr);

// The refined values into the model: mode "v" sets every coded value from
// the refined value, "s" (or empty) moves it by the last shift; the cells
// forced by their crystal system, the last phase fraction 1 minus the
// others, the supercells expanded again.
void Apply_Cell_Constraints(Job& job, const std::string& mode = "s");
// The cell step alone for phase p, from the values of its six cell records.
void Apply_Phase_Cell_Constraint(Job& job, int p);
// The instructions of the job file into the library's vectors and the
// conditions; true when an LSQ_CONDITIONS block or a GVARY line was found.
// False with a message also for more than 50 GVARY lines or an unreadable
// condition value (then `message` is not empty).
bool Read_Refinement_Instructions(Job& job, LTCX_Optimization_LSQ::LSQ_Conditions& c, std::string& message,
                                  std::ostream* out = nullptr);
// Rebuilds NA_Free and Atom_Free and, with out, lists every parameter of the
// model with its value, code, multiplier and free status.
void Write_Model_Parameters(Job& job, std::ostream* out);
// Lines (from 1) where each PATTERN_ and PHASE_ block begins.
void Block_Starts(const LTCX_Structure_Files::File_Lines_Type& lines, std::vector<int>& pat, std::vector<int>& ph);
// The job file with the refined values (and their sigmas unless
// NO_WRITE_SIGMA), through Output_File; false with a message.
bool Write_Refined_LCF(const Job& job, const std::string& name, const float* chi2, std::string& message);
// The first of code000.lcf .. code999.lcf that does not exist; empty (with a
// warning) when all do.
std::string Numbered_Copy_Name(const std::string& job_code, std::ostream* console);
// The VESTA scene of phase 1 from its KVW_CMD lines: BOX (the first), CONN
// bonds (species cut to two characters), POLY species; the CIF out_code.cif.
LTCX_Structure_Files::VESTA_Import VESTA_Scene(const Job& job, const std::string& out_code);
// Rows of the fit: the points of the active patterns, then the restraint rows.
int Observation_Count(const Job& job);
// The model function of LM_DERV: iflag 1 residuals at x (the model kept on
// the best point, a progress line for each improvement), 2 the Jacobian at
// the last accepted point.
void PDF_Model_Function(Job& job, int m, int n, std::span<const float> x, std::span<float> fvec,
                        LTCX_Math::Matrix<float>& fjac, int iflag);
// Restraints first..last (from 0) of the lists of lib/refinement_codes for
// phase p, rows from `row`: with fvec the residuals (target - calc) / sigma
// and the calculated values (cost: their squares summed), else with fjac the
// derivatives of those residuals added into the rows.
void Distance_Restraint_Terms(Job& job, int p, int first, int last, int row, std::span<float>* fvec, float* cost,
                              LTCX_Math::Matrix<float>* fjac);
void Angle_Restraint_Terms(Job& job, int p, int first, int last, int row, std::span<float>* fvec, float* cost,
                           LTCX_Math::Matrix<float>* fjac);
void Torsion_Restraint_Terms(Job& job, int p, int first, int last, int row, std::span<float>* fvec, float* cost,
                             LTCX_Math::Matrix<float>* fjac);
// Sum of the squared weighted residuals of every torsion restraint (their
// calculated values written).
float Torsion_Restraint_Cost(Job& job, int p);
// Angle p1-p0-p2 in degrees in the metric g; 0 when an arm is below 1e-5.
float Angle_With_Metric(const LTCX_Math::Vec3<float>& p1, const LTCX_Math::Vec3<float>& p0,
                        const LTCX_Math::Vec3<float>& p2, const LTCX_Math::Mat3<float>& g);

// Observed G(r). The grid is the data's own (Rmin, Rmax, Dr, Npts from the
// points kept); a non-uniform grid, an unreadable data line or a sigma that
// is not positive is an error naming the file (and line).
void Allocate_PDF_Pattern(PDF_Pattern& pat, int n);
// PDFgui: a header up to "start data" ("#### start data" after column 1:
// r, G, dG(r)-column, sigma; else r, G with 5 % sigmas); rmin <= r <= rmax kept.
bool Read_GR_PDFGUI_Lines(PDF_Pattern& pat, const LTCX_Structure_Files::File_Lines_Type& lines, float rmin,
                          float rmax, std::string& message, std::ostream* console = nullptr);
// XYSIGMA: "!"/"#" comments, then r G [sigma]; at least 31 data lines; no range applied.
bool Read_GR_XYSigma_Lines(PDF_Pattern& pat, const LTCX_Structure_Files::File_Lines_Type& lines, std::string& message);
// Numeric columns; blank lines and comment lines (first character _ ; ! # or
// a letter) skipped wherever they stand; `at`, when given, the line (from
// 1) of each row.
bool Read_GR_Columns_Lines(const LTCX_Structure_Files::File_Lines_Type& lines, std::vector<std::vector<float>>& data,
                           std::string& message, std::vector<int>* at = nullptr);
// The plain-column pattern: r, G [, sigma], rmin <= r <= rmax kept.
bool Read_GR_Columns_Pattern(PDF_Pattern& pat, const LTCX_Structure_Files::File_Lines_Type& lines, float rmin,
                             float rmax, std::string& message);
// Data_File by Data_Format (PDFGUI, XYSIGMA, else columns).
bool Read_Observed_Pattern(PDF_Pattern& pat, std::string& message, std::ostream* console = nullptr);

// Fills R of a calculation grid.
void Make_Grid(PDF_Pattern& pat);

// The calculated G(r) file (XYDATA: seven header lines, then r, G, sigma); false with a message.
// An empty name: Data_File without its extension + "_gr.dat".
bool Write_GR_Calc(const PDF_Pattern& pat, const std::string& name, std::string& message);
// The name without the extension of its last component (a "." in a folder name is none).
using LTCX_String_Utilities::Without_Extension;

// Chemical formulas: element groups with amounts, "(" ")" groups with multipliers.
inline constexpr int Max_Formula_Entries = 20;
struct Formula_Entry {
    std::string Symbol;
    float Amount = 1.0f;
};
// Entries in formula order (a repeated symbol gives two entries); false with a message.
bool Parse_Chemical_Formula(const std::string& formula, std::vector<Formula_Entry>& entries, int& n_distinct,
                            std::string& message);
// One element group appended to `out` (no parentheses).
bool Parse_Plain_Formula(const std::string& group, std::vector<Formula_Entry>& out, std::string& message);
// Fields of the text between the delimiters; a backslash escapes one.
void Split_Into_Fields(const std::string& text, const std::string& delimiters, std::vector<std::string>& fields);

// The observed-calculated profile file (".prf" appended unless the name holds it).
bool Write_GR_Prf(const Job& job, const PDF_Pattern& pat, const std::string& name, std::string& message);

// G_Obs of the work pattern from d(Q) (columns Q, d; even Q step) by the sine
// transform, with the MODIF modification function when it is on.
bool Transform_Data_To_GR(PDF_Pattern& work, const std::vector<std::array<float, 2>>& data, std::ostream* console,
                          std::string& message);
// The same by row and column matrices.
bool Transform_Data_To_GR_Mat(PDF_Pattern& work, const std::vector<std::array<float, 2>>& data, std::ostream* console,
                              std::string& message);
std::vector<std::vector<float>> Outer_Product(const std::vector<float>& a, const std::vector<float>& b);

// Factor and unit word of an elapsed time: seconds below 60 s, hours above 3600 s, else minutes.
void Get_Time_Unit(double seconds, double& factor, std::string& unit);
// The text and the processor time t in its unit, by a printf format of a
// double and a string ("%10.2f%-8s").
std::string Time_Text(const char* text, double t, const char* format);

// A work state of one pattern, phase and pair-kind table, filled by the
// caller of Update_PDF (the run itself uses none of it).
struct PDF_Work_State {
    PDF_Pattern Pattern;
    PDF_Phase Phase;
    Pair_Scatts Scatt;                 // Amp and Width_Tensor of each kind
    Atom_List_Type Supercell_Atoms, Asym_Atoms;
    LTCX_Math::Mat3<float> Cr_Orth{};  // fractional to Cartesian (Angstrom)
};
// G_Calc of the work pattern again from the pair histogram `pairs` of the
// same phase: one Gaussian a distance group, its distance from the current
// positions, its width from the kind's width tensor. One timing line on
// the console.
void Update_PDF(PDF_Work_State& work, const Pairs_PDF& pairs, const std::vector<Vec3f>& translations,
                std::ostream* console);
// Width_Tensor of every kind (i <= j) of `atoms`: W = G N (U_i + U_j) N G,
// so that (d/r)T W (d/r) is the mean-square width along a pair of
// fractional difference d and length r.
void Calc_Width_Tensors(const Atom_List_Type& atoms, const Cell_Type& cell, Pair_Scatts& scatt);
// Releases the arrays G_Obs, G_Calc, R and Sigma of a pattern.
void Release_PDF_Pattern(PDF_Pattern& pat);
// Adds into G_Calc of the work pattern one unit-area Gaussian of each pair
// p < count[g] of each kind g: centre[g][p], fwhm[g][p], weight
// mult[g][p] amp[g], over the points within 5 FWHM of the centre (never
// none); with Debug_On of the phase, one timing line.
void Calc_All_Gaussians(PDF_Work_State& work, const std::vector<std::vector<float>>& centre,
                        const std::vector<std::vector<float>>& fwhm, const std::vector<float>& amp,
                        const std::vector<std::vector<int>>& mult, const std::vector<int>& count,
                        std::ostream* console);
// The unit-area Gaussian of FWHM F at the offsets x.
std::vector<float> Gaussian_Profile(const std::vector<float>& x, float F);
// The first n atoms of a cell as columns: label, chemical and scattering
// symbols, thermal kind, occupancy, position, Biso, U and the number of the
// operator that made each.
struct Cell_Atom_Columns {
    std::vector<std::string> labels, chem, sfac, thtype;
    std::vector<float> occ;
    std::vector<Vec3f> x;
    std::vector<float> biso;
    std::vector<std::array<float, 6>> u;
    std::vector<int> oper;
    int n = 0;
};
// The supercell of `ph` (Supcel) from the atoms of a cell: every atom once
// a cell, labels with the cell suffix, the operator numbers as phase p's
// Gen_Operator entries. Returns the number of atoms.
int Replicate_Supercell_Atoms(Job& job, int p, const Cell_Atom_Columns& atoms, const PDF_Phase& ph,
                              Atom_List_Type& list);

// The console program: exit 0, 1 on a failed run, 2 for a wrong command line.
int Pairwell_Main(const std::vector<std::string>& args);

}  // namespace Pairwell
