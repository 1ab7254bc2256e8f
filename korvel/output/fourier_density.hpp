// The magnetisation (spin) density of a phase refined against flipping
// ratios: its Fourier coefficients up to sin(theta)/lambda = 1 (job_dens.fou)
// and the density synthesised on a grid by a 3D transform (job_dens.pgrid,
// with the coefficient grid listed in do_fft_Korvel.inf).
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "crystal/reflections.hpp"
#include "symmetry/symmetry_records.hpp"

namespace Korvel {

struct Job_State;

// Largest grid along an axis: a larger one would not pay for its memory.
inline constexpr int Max_Density_Grid = 256;

// Points along an axis of `length` for the step and the largest |index| m:
// at least 2m + 1 points so no index aliases onto another, then the next
// power of two from 64, at most Max_Density_Grid.
int Density_Grid_Points(float length, float step, int m);

// rho(i, j, k) = sum over the full sphere of F e^(-2 pi i h.r) with F =
// (A, B)/volume, r = (i/n1, j/n2, k/n3): every reflection of the list is
// expanded by the group's operators and completed by its Friedel mate (F000
// enters once). rho holds n1 n2 n3 values, the first index fastest. With
// `inf` the operator lines and the real parts of the coefficient grid are
// appended to it. Reflections with an index beyond the grid are skipped and
// counted in `left_out`. Returns Density_Ok, or why there is no density
// (rho is then empty).
enum Density_Status { Density_Ok = 0, Density_No_Rho, Density_No_Work, Density_Bad_Grid };
int DO_FFT(std::span<const LTCX_Reflections_Utilities::Reflection_Type> list, float volume,
           const LTCX_Crystallographic_Symmetry::Space_Group_Type& spg, const std::array<int, 3>& n,
           std::vector<float>& rho, std::string* inf, int& left_out);

// The density of a phase from its unique reflections up to s = 1
// (DENSITY_FCOEF): _dens.fou, do_fft_Korvel.inf and _dens.pgrid, no grid
// file without a density.
void GEN_FOURIER_DENSITY(Job_State& job, int pattern, int phase);

}  // namespace Korvel
