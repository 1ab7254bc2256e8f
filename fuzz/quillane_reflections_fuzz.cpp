// The reflection readers of Quillane: the first byte picks the layout, the
// rest is the file. Every observation kept has positive intensity and sigma
// and indices the cell can diffract.
#include <cmath>
#include <memory>
#include <sstream>

#include "crystal/reflections.hpp"
#include "fuzz_input.hpp"
#include "math/math_general.hpp"
#include "quillane/quillane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static std::ostringstream sink;
    sink.str("");
    auto st = std::make_unique<Quillane::Quillane_State>();
    st->Console = &sink;
    std::ostringstream intf;
    st->Int = &intf;
    auto& j = st->Job;
    j.Hkl_Type = data[0] % 11;
    j.Kvec_Given = (data[0] / 11) % 2 == 1;
    if (j.Kvec_Given) j.Kvec = {0.5f, 0.0f, 0.0f};
    j.Cell_Given = j.Wave_Given = true;
    j.Wavelength = 1.5f;
    LTCX_Crystal_Metrics::Set_Crystal_Cell({5, 6, 7}, {90, 95, 90}, j.Cell);
    LTCX_Math_General::Set_Epsg(0.01f);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        Quillane::Read_Reflections(*st, in, "fuzz");
    } catch (const Quillane::Run_Stop&) {
        return 0;
    }
    for (const auto& o : st->Table.Obs) {
        Korvel_Fuzz::Check(o.Intensity > 0.0f && o.Sigma > 0.0f, "positive intensity and sigma");
        const float lambda = j.Hkl_Type == 7 && o.Lambda > 0.0f ? o.Lambda : j.Wavelength;
        Korvel_Fuzz::Check(LTCX_Reflections_Utilities::Hs_R(o.Hr, j.Cell) <= 1.0001f / lambda,
                           "indices beyond what the cell can diffract");
    }
    Quillane::Order_By_Two_Theta(st->Table);
    return 0;
}
