// Vectrix's keyword .sat reader: an accepted file has 1 to 80 observations
// with positive, finite d* and windows, a full echo, and a grid within the
// limits of a search.
#include <cmath>
#include <memory>
#include <sstream>

#include "fuzz_input.hpp"
#include "vectrix/vectrix.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream con, kup;
    auto s = std::make_unique<Vectrix::Vectrix_State>();
    s->input_name = "fuzz.sat";
    s->console = &con;
    s->kup = &kup;
    if (Vectrix::Read_Sat_Stream(*s, in)) return 0;
    const auto& v = s->input;
    Korvel_Fuzz::Check(v.n_obs >= 1 && v.n_obs <= Vectrix::Max_Observations, "observation count out of range");
    for (int i = 0; i < v.n_obs; ++i)
        Korvel_Fuzz::Check(v.dstar[i] > 0 && std::isfinite(v.dstar[i]) && std::isfinite(v.window[i]),
                           "an accepted observation that is no number");
    Korvel_Fuzz::Check(kup.str().find(" => Writing partial results ...") != std::string::npos, "echo cut short");
    long long points = 1;
    for (int a = 0; a < 3; ++a) {
        Korvel_Fuzz::Check(v.k_div[a] <= Vectrix::Max_Divisions, "accepted divisions above the limit");
        if (v.k_range[2 * a + 1] - v.k_range[2 * a] >= 1e-6f) points *= v.k_div[a] + 1LL;
    }
    Korvel_Fuzz::Check(v.commensurate_only || points <= Vectrix::Max_Grid_Points, "accepted grid above the limit");
    return 0;
}
