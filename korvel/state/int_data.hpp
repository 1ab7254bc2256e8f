// Integrated-intensity data of a pattern: the header values of each phase's
// intensity file, the statistics of its reflections, and the run-wide beam
// polarisation. The reflections themselves lie in the reflection arrays,
// the intensity phases of a pattern from slot MaxREFLX downwards (phase 1
// highest, then phase 2 ...).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "math/matrix.hpp"
#include "state/bounds.hpp"
#include "state/laue_data.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

struct Int_Phase_Data {
    float Lambda = 0.0f;
    int Itypdata = 0, iPow = 0, UB_mat = 0, iMosaic = 0;
    LTCX_Math::Mat3<float> UB{};
    int Nref = 0, Nobs = 0, Nobs_main = 0, Nobs_sat = 0;
    float SumF2 = 0, SumF2w = 0, SumF2main = 0, SumF2w_main = 0, SumF2sat = 0, SumF2w_sat = 0;
    float SumF = 0, SumFmain = 0, SumFsat = 0, SumFR = 0, SumFRw = 0, MeanVar = 0;
    float Chi2 = 0;
    // The agreement factors warned once that Nobs - P left no degree of freedom.
    bool Free_Warned = false;
    // The X-ray powder block: cos^2(2theta) of the monochromator, the
    // polarisation constant and muR of the absorption correction.
    float Cthm_Mono = 0, Pol_Const = 0, muR = 0;
    bool operator==(const Int_Phase_Data&) const = default;
};

struct Int_Data {
    explicit Int_Data(int npatt) : entry(std::size_t(NPHT) * npatt) {}
    std::vector<Int_Phase_Data> entry;
    Int_Phase_Data& At(int pattern, int phase) { return entry[std::size_t(phase - 1) + NPHT * std::size_t(pattern - 1)]; }
    const Int_Phase_Data& At(int pattern, int phase) const {
        return entry[std::size_t(phase - 1) + NPHT * std::size_t(pattern - 1)];
    }
    // One pair for the run: the last file read sets them.
    float polarp = 1.0f, polarm = 1.0f;
    int iNucSF = 0;
    // The agreement factors: the largest |delta/sigma| of the last report
    // call (the final call's bad-reflection threshold), and the domain
    // fractions of the phase last assessed (1..24).
    float MAX_DELTA_SIGMA = 0.0f;
    std::array<float, 25> DOMAIN_FRACTIONS{};
    Laue_Data laue;
    bool operator==(const Int_Data&) const = default;
};

// The phase parameters of the scale factors 1 to 24 (entry 0 is scale 1).
inline constexpr std::array<int, 25> SCALE_CODE_TABLE{1,  1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                                      26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// The packed identity of an intensity reflection: indices -128..127, the
// code bit 2^24 and the phase, negated for phases 9 to 16.
inline std::int64_t Pack_Int_Reflection(int h, int k, int l, int phase) {
    const bool high = phase >= 9;
    const std::int64_t c = Pack_IREFS({h, k, l, 1, high ? phase - 8 : phase});
    return high ? -c : c;
}
inline Reflection_Identity Unpack_Int_Reflection(std::int64_t code) {
    Reflection_Identity r = Unpack_IREFS(std::llabs(code));
    if (code < 0) r.phase += 8;
    return r;
}

}  // namespace Korvel
