// The .red control file of Quillane (with its twin-law block): a bad value
// stops the run with a message, never a crash; what is accepted is sane.
#include <cmath>
#include <memory>
#include <sstream>

#include "fuzz_input.hpp"
#include "quillane/quillane.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::ostringstream sink;
    sink.str("");
    auto st = std::make_unique<Quillane::Quillane_State>();
    st->Console = &sink;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        Quillane::Read_Control_File(*st, in, "fuzz.red");
    } catch (const Quillane::Run_Stop&) {
        return 0;
    }
    const auto& j = st->Job;
    Korvel_Fuzz::Check(j.Hkl_Type >= 0 && j.Hkl_Type <= 10, "HKL_TYPE range");
    Korvel_Fuzz::Check(j.Scale > 0.0f, "scale factor");
    if (j.Cell_Given) Korvel_Fuzz::Check(std::isfinite(j.Cell.volume) && j.Cell.volume > 0.0f, "cell volume");
    Korvel_Fuzz::Check(st->Twin.Law.N_Twin <= Quillane::Max_Domains || !st->Twin.Complete, "domain count");
    if (st->Twin.Complete && size < 4096) {
        std::ostringstream out;
        Quillane::Write_Twin_Law(*st, out, j.Cell_Given ? &j.Cell : nullptr);
    }
    return 0;
}
