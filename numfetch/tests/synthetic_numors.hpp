// Synthetic numors shared by the tests, the reference probe and the
// benchmark.
#pragma once

#include <functional>

#include "instruments/diffractometer_geometry.hpp"
#include "instruments/vintor_instrm_data.hpp"

namespace Numfetch_Test {

namespace Instrm = LTCX_Vintor_Instrm_Data;

// An omega scan (frame f at omega0 + f x step) of a cubic cell of a = 5 on
// the detector of VR6 (32 x 32 pixels) or VR9 (640 x 256), that detector and
// the UB matrix made current; the counts are left at 0.
inline Instrm::SXTAL_Numor Omega_Scan(bool vr9, int numor, int frames, float omega0, float step) {
    Instrm::Matrix3 ub{};
    ub[0][0] = ub[1][1] = ub[2][2] = 0.2f;
    Instrm::Update_Current_Instrm_UB(1.0f, ub);
    if (vr9) LTCX_Diffractometer_Geometry::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
    else LTCX_Diffractometer_Geometry::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
    Instrm::SXTAL_Numor r;
    r.Numor = numor;
    r.Scan_Type = "omega";
    r.Angles = {0, 0, 30, 60, 0};
    r.N_Frames = frames;
    r.Per_Frame_Values.Allocate(4, frames);
    r.Counts.Allocate(vr9 ? 640 * 256 : 32 * 32, frames);
    for (int f = 1; f <= frames; ++f) r.Per_Frame_Values(4, f) = omega0 + step * float(f);
    return r;
}

// A VR3 numor of frames `step` degrees apart, tube 128 at theta0 in frame 1,
// monitor 1000 a frame; counts(row k, tube c, 2theta of the tube), the cells
// of even tubes stored the other way along the tube.
inline Instrm::Powder_Numor Vr3_Numor(int frames, float step, float theta0,
                                      const std::function<float(int, int, float)>& counts) {
    Instrm::Powder_Numor r;
    r.Numor = 321;
    r.Title = "VR3 model";
    r.Instrument = "VR3";
    r.N_Frames = frames;
    r.N_Pixels = 16384;
    r.Per_Frame_Values.Allocate(4, frames);
    r.Counts.Allocate(16384, frames);
    for (int f = 1; f <= frames; ++f) {
        const float theta = theta0 + float(f - 1) * step;
        r.Per_Frame_Values(1, f) = 10;
        r.Per_Frame_Values(2, f) = 1000;
        r.Per_Frame_Values(4, f) = theta;
        for (int c = 1; c <= 128; ++c)
            for (int k = 1; k <= 128; ++k)
                r.Counts((c - 1) * 128 + (c % 2 == 1 ? k : 129 - k), f) = counts(k, c, theta - 1.25f * float(128 - c));
    }
    return r;
}

}  // namespace Numfetch_Test
