// The microstructure analysis of the end of a job: the .mic file of a phase
// in a pattern (per reflection the observed, instrumental and sample widths,
// integral breadths, apparent size and maximum strain, then the averages),
// the size and strain along every direction of a hemisphere (.siz, .str)
// and the diagram maps of those surfaces (.bin, .vts, .ggrid).
//
// EXPUT calls WRITE_MIC_HEAD before the reflections of a phase,
// WRITE_MIC_REFLECTION for each listed reflection and WRITE_MIC_SUMMARY
// after the last; the sums of the pass live in job.output.mic.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel {

struct Job_State;

// The conversion factors of the breadths, each the value of the expression
// beside it in single precision.
namespace Mic_Constants {
inline constexpr float Sqrt_Pi_Ln2 = 2.1289341f;    // sqrt(pi/ln2): FWHM to Gaussian breadth
inline constexpr float Deg_Half = 0.027415568f;     // (pi/180)(pi/2): Lorentzian breadth in radians
inline constexpr float Deg_Gauss = 0.018578455f;    // (pi/180) 0.5 sqrt(pi/ln2): Gaussian breadth in radians
inline constexpr float Deg_Rad = 0.017453292f;      // pi/180
inline constexpr float Half_Deg_Rad = 0.008726646f; // pi/360: a 2theta FWHM to half its angle in radians
inline constexpr float Sqrt_Pi = 1.7724539f;
inline constexpr float Half_Sqrt_Pi = 0.88622695f;  // sqrt(pi)/2
inline constexpr float dD_deta = 0.15140873f;       // 1/sqrt(pi/ln2) - 1/pi
inline constexpr float Strain_K = 21.816616f;       // (pi/180) 10000/8
inline constexpr float Fwhm_Sigma = 2.35482f;       // sqrt(8 ln2): Gaussian sigma to FWHM
}  // namespace Mic_Constants

// Widths of one reflection turned into breadths (reciprocal Angstroms), an
// apparent size and a maximum strain. Pure, so it can be checked alone.
struct Mic_Widths {
    float HGo = 0, HGi = 0, HLo = 0, HLi = 0;  // observed and instrumental FWHM
    float HpVo = 0, eta_o = 0;                  // total fitted pseudo-Voigt
    float two_theta = 0, lambda = 0;            // degrees, Angstroms
    float s = 0;                                // 1/d
    // Size and strain FWHM of the refined model (Hgs, Hls, Hgz, Hlz).
    float Hgs = 0, Hls = 0, Hgz = 0, Hlz = 0;
};
struct Mic_Breadths {
    float betaG = 0, betaL = 0, beta = 0, betaVo = 0, betaTCH = 0;  // 1/Angstrom
    float size = 99999.0f, strain = 0.0f;                           // Angstrom, 1e-4
    bool no_size = true, no_strain = true;
};
Mic_Breadths Mic_Breadths_Of(const Mic_Widths& w);

// Integral breadth of a pseudo-Voigt of FWHM h and mixing eta (h's units).
float Pseudo_Voigt_Breadth(float h, float eta);
// Integral breadth of the Voigt of Gaussian and Lorentzian breadths bg, bl.
float Voigt_Breadth(float bg, float bl);

void WRITE_MIC_HEAD(Job_State& job, int phase, int pattern);
void WRITE_MIC_REFLECTION(Job_State& job, int phase, int pattern, int r, float Icalc, float Iobs);
void WRITE_MIC_SUMMARY(Job_State& job, int phase, int pattern);

// The direction grids: 91 x 361 cells, theta (0..90) fastest, phi 0..360.
inline constexpr int Dir_Theta = 91, Dir_Phi = 361;
inline constexpr int Dir_Cells = Dir_Theta * Dir_Phi;

// The .siz and .str files of a phase; each ends with its diagram maps.
// The grid (normalised to at most 1/1.05) is returned for the caller's use.
std::vector<float> GEN_SIZEF(Job_State& job, int phase, int pattern, float size_cap);
std::vector<float> GEN_STRAINF(Job_State& job, int phase, int pattern);
// The base names: <code>_size_<phase> and <code>_strain_<phase>.
std::string Direction_File_Base(const Job_State& job, std::string_view kind, int phase);

// The voxel map of the closed surface of a grid (20 inside, 0 outside),
// 61 x 61 x 61 over the cube [-1, 1]^3, values[i + 61 (j + 61 k)] (the
// first index fastest, as the grid writers take it; the .bin file has k
// fastest).
inline constexpr int Map_Points = 61;
std::vector<float> Diagram_Voxels(std::span<const float> grid);
// base + ".bin", ".vts", ".ggrid"; kind "size" or "strain".
void WRITE_DIAGRAM_MAPS(Job_State& job, int phase, std::span<const float> grid, std::string_view base,
                        std::string_view kind);
}  // namespace Korvel
