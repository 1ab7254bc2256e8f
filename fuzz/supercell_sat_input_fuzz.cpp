// supercell's positional .sat reader: an accepted file has 1 to 40 lines
// with positive, finite d* and windows, a bounded solution count, steps of
// at least one on given k ranges, and the whole echo.
#include <cmath>
#include <memory>
#include <sstream>

#include "fuzz_input.hpp"
#include "supercell/supercell.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream sup;
    auto s = std::make_unique<Supercell::Supercell_State>();  // no kit: the window lines go nowhere
    s->supercell_var.input_name = "fuzz.sat";
    s->sup = &sup;
    if (!Supercell::input_data(*s, in)) return 0;
    const auto& v = s->supercell_var;
    Korvel_Fuzz::Check(v.NOBS >= 1 && v.NOBS <= Supercell::Max_Obs, "line count out of range");
    Korvel_Fuzz::Check(v.Nsol >= 0 && v.Nsol <= Supercell::Max_Rows, "solution count out of range");
    for (int i = 0; i < v.NOBS; ++i)
        Korvel_Fuzz::Check(v.dstar[i] > 0 && std::isfinite(v.dstar[i]) && v.window[i] > 0 && std::isfinite(v.window[i]),
                           "an accepted line that is no number");
    Korvel_Fuzz::Check(std::isfinite(v.R_exp) && std::isfinite(v.S_max), "derived values that are no numbers");
    if (v.Kvt == 1 && v.Conditions != 0)
        Korvel_Fuzz::Check(v.ndiv_a >= 1 && v.ndiv_b >= 1 && v.ndiv_c >= 1, "a k range without steps");
    Korvel_Fuzz::Check(sup.str().find(" => Writing partial results ...") != std::string::npos, "echo cut short");
    return 0;
}
