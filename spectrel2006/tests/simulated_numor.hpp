// A simulated omega scan on a described detector, for the tests and the
// benchmark of the 2D window: the layout, wavelength and inverse UB set in
// the libraries' state, the numor shown in a fresh window state.
#pragma once

#include "spectrel2006/detector/detector2d.hpp"

namespace Spectrel2006 {

struct Simulated_Scan {
    int nc = 32, nr = 32, nf = 41, layout = 2;
    float dist = 200, gamma = 40, omega_step = 0.25f;
    float ub_diagonal = 5, ub_off = 0;  // the inverse UB
    int count_period = 17;
    float count_offset = 0.9f;
};

inline Detector2D_State Simulated_Numor(const Simulated_Scan& s = {}) {
    namespace G = LTCX_Diffractometer_Geometry;
    namespace V = LTCX_Vintor_Instrm_Data;
    G::SXTGeom.Detector_Layout = G::Detector_Layout_Type{0, 0, s.dist, 0, 2, 2, s.nc, s.nr, s.layout};
    V::Instrm_Data.Current_Orient.Orient_Wave = 1.2f;
    auto& ubi = V::Instrm_Data.Current_Orient.UBINV;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ubi[i][j] = i == j ? s.ub_diagonal : s.ub_off;
    SXTAL_Numor num;
    num.Numor = 4711;
    num.Scan_Type = "omega";
    num.Angles = {10, 25, 0, s.gamma, 0};
    num.N_Frames = s.nf;
    num.HKL_Min = {1e9f, 1e9f, 1e9f};
    num.HKL_Max = {-1e9f, -1e9f, -1e9f};
    num.Per_Frame_Values.Allocate(4, s.nf);
    for (int f = 1; f <= s.nf; ++f) {
        num.Per_Frame_Values(3, f) = float(f);
        num.Per_Frame_Values(4, f) = 20.0f + s.omega_step * float(f - 1);
    }
    num.Counts.Allocate(s.nc * s.nr, s.nf);
    for (std::size_t k = 0; k < num.Counts.v.size(); ++k)
        num.Counts.v[k] = float(k % std::size_t(s.count_period)) + s.count_offset;
    Detector2D_State d;
    d.Numors2D.push_back(std::move(num));
    d.Numor_Index = 1;
    return d;
}

}  // namespace Spectrel2006
