// Single-crystal frames binned into a reciprocal-space volume I(h, k, l):
// the box and the divisions asked for on the console, every pixel of every
// frame mapped through the current UB matrix and detector geometry.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <vector>

#include "instruments/vintor_instrm_data.hpp"

namespace Numfetch {

struct Numfetch_State;

struct Zhkl_Box {
    std::array<float, 3> Min{}, Max{};
    std::array<int, 3> Div{};
};

// The volume of the box: Z (averaged), h fastest.
struct Zhkl_Grid {
    Zhkl_Box Box;
    std::vector<float> Z, W;
};

// Smallest and largest (h, k, l) of the numors: their nominal ranges
// widened by the corner pixels of their first and last frames.
void Covered_HKL_Range(std::span<const LTCX_Vintor_Instrm_Data::SXTAL_Numor> num, std::array<float, 3>& lo,
                       std::array<float, 3>& hi);
// More than 0.5 GB for one array of the volume.
bool Volume_Too_Large(int nh, int nk, int nl);
// Sums, counts and averages the pixels of every frame (the same volume
// whatever the number of threads), then fills the interior holes.
void Bin_Zhkl(std::span<const LTCX_Vintor_Instrm_Data::SXTAL_Numor> num, Zhkl_Grid& g);
// The first step alone: Z the mean of each voxel's pixels, W their number.
void Average_Zhkl(std::span<const LTCX_Vintor_Instrm_Data::SXTAL_Numor> num, Zhkl_Grid& g);
// An interior voxel below 0.001 takes the mean of its six neighbours.
void Fill_Zhkl_Holes(Zhkl_Grid& g);
bool Write_Zhkl_File(const std::filesystem::path& file, const std::array<float, 6>& rcell, const Zhkl_Grid& g,
                     std::string& error);

// The dialogue and the file Z_hkl_<first>_<last>.bin. The end of the input
// ends the run (Pause_And_Stop, exit status 1).
void Build_Zhkl_Volume(Numfetch_State& st, int& read_status,
                       std::span<const LTCX_Vintor_Instrm_Data::SXTAL_Numor> num, int n);

}  // namespace Numfetch
