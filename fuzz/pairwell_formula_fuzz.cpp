// Pairwell's chemical-formula parser. A formula that parses has at most
// the limit of entries, each a one- or two-letter symbol with a finite,
// non-negative amount, and at least one distinct symbol per entry kind.
#include <cmath>
#include <string>

#include "fuzz_input.hpp"
#include "pairwell/pairwell_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Pairwell::Formula_Entry> e;
    int n = 0;
    std::string message;
    if (!Pairwell::Parse_Chemical_Formula(text, e, n, message)) {
        Korvel_Fuzz::Check(!message.empty(), "a refused formula without a message");
        return 0;
    }
    Korvel_Fuzz::Check(e.size() <= std::size_t(Pairwell::Max_Formula_Entries), "too many entries");
    Korvel_Fuzz::Check(n <= int(e.size()) && (n > 0) == !e.empty(), "distinct count out of range");
    for (const auto& x : e)
        Korvel_Fuzz::Check(!x.Symbol.empty() && x.Symbol.size() <= 2 && std::isfinite(x.Amount) && x.Amount >= 0.0f,
                           "bad entry");
    return 0;
}
