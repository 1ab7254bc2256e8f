// The frames of VR3's two-dimensional detector (128 tubes of 128 cells)
// integrated into an image on a 2theta grid and, along the Debye-Scherrer
// cones, into a powder pattern.
#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <vector>

#include "instruments/vintor_instrm_data.hpp"

namespace Numfetch {

inline constexpr int VR3_Tubes = 128, VR3_Rows = 128;

// Kept for the life of the program: once a calibration has been passed its
// efficiencies, active cells and tube positions stay in force.
struct VR3_Detector_Tables {
    std::vector<float> Efficiency = std::vector<float>(VR3_Rows * VR3_Tubes, 1.0f);  // (row, tube), row fastest
    std::vector<char> Active = std::vector<char>(VR3_Rows * VR3_Tubes, 1);
    std::array<float, VR3_Tubes> Positions{};
    bool Calibrated = false;
    std::array<float, VR3_Rows> Cos_Gamma{};
};

// How the frames are summed: the monitor to normalise to (the first active
// numor's without one), the percentage of the cells kept, the detector
// calibration if any, and the file the image goes to.
struct VR3_Integration {
    std::optional<float> norm = std::nullopt, percent = std::nullopt;
    const LTCX_Vintor_Instrm_Data::Calibration_Detector_Type* cal = nullptr;
    std::filesystem::path image_file = "vr3.bin";
};
// Sums the active numors into `pat` and writes the image; on failure
// ERR_InstrmData is set and the pattern is left empty. `excluded` is
// indexed from 1 (tube numbers).
void Integrate_VR3_Frames(VR3_Detector_Tables& tables,
                          std::span<const LTCX_Vintor_Instrm_Data::Powder_Numor> num, int n,
                          std::span<const bool> active, std::span<const bool> excluded,
                          LTCX_Diffraction_Patterns::Diffraction_Pattern& pat, const VR3_Integration& how,
                          std::ostream& out);

// The little-endian int32 stream of the VR3 files: the two sizes, then the values.
bool Write_Int32_Image(const std::filesystem::path& file, int rows, int cols, std::span<const std::int32_t> values,
                       std::string& error);

// Nearest integer, halves away from zero.
inline std::int32_t Nint(double v) { return std::int32_t(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

}  // namespace Numfetch
