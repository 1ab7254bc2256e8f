// A VR9 omega scan of `frames` frames (640 x 256 pixels) for a cubic cell
// of a = 5, with the VR9 detector and its UB matrix made current; shared
// by the tests and the benchmark.
#pragma once

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/vintor_instrm_data.hpp"

namespace Numfetch_Test {

inline LTCX_Vintor_Instrm_Data::SXTAL_Numor Vr9_Omega_Scan(int frames, float count_offset) {
    LTCX_Vintor_Instrm_Data::Matrix3 ub{};
    ub[0][0] = ub[1][1] = ub[2][2] = 0.2f;
    LTCX_Vintor_Instrm_Data::Update_Current_Instrm_UB(1.0f, ub);
    LTCX_Diffractometer_Geometry::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
    LTCX_Vintor_Instrm_Data::SXTAL_Numor r;
    r.Numor = 4711;
    r.Scan_Type = "omega";
    r.Angles = {0, 0, 30, 60, 0};
    r.N_Frames = frames;
    r.Per_Frame_Values.Allocate(4, frames);
    r.Counts.Allocate(640 * 256, frames);
    for (int f = 1; f <= frames; ++f) {
        r.Per_Frame_Values(4, f) = 20.0f + 0.2f * float(f);
        for (int p = 1; p <= 640 * 256; ++p) r.Counts(p, f) = float(p % 97) + count_offset;
    }
    return r;
}

}  // namespace Numfetch_Test
