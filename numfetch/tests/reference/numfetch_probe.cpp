// Files of numfetch for the numpy references (numfetch_reference.py):
//   numfetch_probe vr3 DIR   VR3 counts from DIR/vr3_counts.f32 (float32,
//                            frame after frame, 16384 cells in file order)
//                            and DIR/vr3_angles.f32 (the angle of tube 128
//                            in each frame): one group, -per 50, into DIR
//   numfetch_probe cal DIR FILE   a VR3 group calibrated by FILE: calib_vr3.bin
//   numfetch_probe zhkl DIR  a VR6 omega scan binned into 4 x 3 x 2 voxels
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "numfetch/numfetch.hpp"
#include "numfetch/tests/synthetic_numors.hpp"
#include "numfetch/zhkl_volume.hpp"

namespace fs = std::filesystem;
using namespace Numfetch;

namespace {

std::vector<float> Floats(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<float> v(fs::file_size(p) / 4);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * 4));
    return v;
}

int Vr3_Group(const std::vector<float>& counts, const std::vector<float>& angles, const std::string& cal) {
    // The numpy counts in file order, frame after frame.
    const int nf = int(angles.size());
    auto r = Numfetch_Test::Vr3_Numor(nf, 0, 0, [](int, int, float) { return 0.0f; });
    r.Numor = 1;
    r.Title = "numpy cones";
    for (int f = 1; f <= nf; ++f) {
        r.Per_Frame_Values(4, f) = angles[std::size_t(f - 1)];
        for (int p = 1; p <= 16384; ++p) r.Counts(p, f) = counts[std::size_t(f - 1) * 16384 + std::size_t(p - 1)];
    }
    Numfetch_State st;
    st.Options.Instrument = "vr3";
    st.Options.Code_Name = "vr3";
    st.Options.Cell_Percent = 50;
    st.Options.Cal_File = cal;
    st.Powder_Numors = {r};
    st.Numors_Read = 1;
    st.Group_Index = {1};
    st.Active_Marks = std::make_unique<bool[]>(1);
    Add_And_Write_Group(st, 1, "vr3_0001.xys");
    return Instrm::ERR_InstrmData ? 1 : 0;
}

int Zhkl() {
    auto r = Numfetch_Test::Omega_Scan(false, 601, 10, 25.0f, 1.0f);
    for (int f = 1; f <= 10; ++f)
        for (int p = 1; p <= 1024; ++p) r.Counts(p, f) = 100;
    std::array<float, 3> lo{}, hi{};
    Covered_HKL_Range(std::span(&r, 1), lo, hi);
    std::ostringstream answers, out;
    answers.precision(9);
    answers << lo[0] << ' ' << lo[1] << ' ' << lo[2] << '\n' << hi[0] << ' ' << hi[1] << ' ' << hi[2] << "\n4 3 2\n";
    std::istringstream in(answers.str());
    Numfetch_State st;
    st.Screen = &out;
    st.Keyboard = &in;
    int status = 0;
    Build_Zhkl_Volume(st, status, std::span(&r, 1), 1);
    return fs::exists("Z_hkl_000601_000601.bin") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    fs::current_path(argv[2]);
    if (mode == "vr3") return Vr3_Group(Floats("vr3_counts.f32"), Floats("vr3_angles.f32"), "");
    if (mode == "cal" && argc > 3) {
        std::vector<float> counts(16384 * 3, 100.0f), angles = {160.0f, 160.05f, 160.1f};
        return Vr3_Group(counts, angles, argv[3]);
    }
    if (mode == "zhkl") return Zhkl();
    return 2;
}
