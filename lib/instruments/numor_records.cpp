#include "instruments/vintor_instrm_data.hpp"

namespace LTCX_Vintor_Instrm_Data {

namespace {

template <class Numor>
void Init_Numor(Numor& num, std::optional<int> n_angles, std::optional<int> n_pixels, std::optional<int> n_frames) {
    num = Numor{};
    num.N_Angles = n_angles.value_or(0);
    num.N_Pixels = n_pixels.value_or(0);
    num.N_Frames = n_frames.value_or(0);
    if (n_angles && n_frames && *n_angles > 0 && *n_frames > 0) num.Per_Frame_Values.Allocate(*n_angles, *n_frames);
    if (n_pixels && n_frames && *n_pixels > 0 && *n_frames > 0) num.Counts.Allocate(*n_pixels, *n_frames);
}

template <class Numor>
void Allocate_Numors(int n, std::optional<int> n_pixels, std::optional<int> n_angles, std::optional<int> n_frames,
                     std::vector<Numor>& num) {
    num.clear();
    num.shrink_to_fit();
    num.resize(std::size_t(n > 0 ? n : 0));
    for (Numor& r : num) Init_Numor(r, n_angles, n_pixels, n_frames);
}

}  // namespace

void Allocate_Powder_Numors(int n, std::optional<int> n_pixels, std::optional<int> n_angles,
                            std::optional<int> n_frames, std::vector<Powder_Numor>& num) {
    Allocate_Numors(n, n_pixels, n_angles, n_frames, num);
}
void Allocate_SXTAL_Numors(int n, std::optional<int> n_pixels, std::optional<int> n_angles,
                           std::optional<int> n_frames, std::vector<SXTAL_Numor>& num) {
    Allocate_Numors(n, n_pixels, n_angles, n_frames, num);
}
void Init_Powder_Numor(Powder_Numor& num, std::optional<int> n_angles, std::optional<int> n_pixels,
                       std::optional<int> n_frames) {
    Init_Numor(num, n_angles, n_pixels, n_frames);
}
void Init_SXTAL_Numor(SXTAL_Numor& num, std::optional<int> n_angles, std::optional<int> n_pixels,
                      std::optional<int> n_frames) {
    Init_Numor(num, n_angles, n_pixels, n_frames);
}

}  // namespace LTCX_Vintor_Instrm_Data
