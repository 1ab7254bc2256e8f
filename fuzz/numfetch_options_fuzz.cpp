// Parse_Numfetch_Options on any text: an accepted run text always leaves
// options a run can use (an instrument, 1 to 5 valid blocks, a step of at
// least 1, a data folder, a code name).
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"

// Parses the input as one run text and, when it is accepted, checks the options left in the state.
// Messages go to a local stream through the shared console, whose saved state is put back before
// the result is looked at.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Cut to 1024 characters, the same limit the gathered run texts are held to.
    const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 1024));
    std::ostringstream out;
    auto& console = LTCX_Messages_Console::Console();
    const auto saved = console;
    console.out = &out;
    Numfetch::Numfetch_State st;
    st.Screen = &out;
    const bool failed = Numfetch::Parse_Numfetch_Options(st, text);
    // Restored ahead of the early return, or a refused text would leave the console pointing at a
    // stream that no longer exists.
    console = saved;
    if (failed) return 0;
    const auto& o = st.Options;
    Korvel_Fuzz::Check(!o.Instrument.empty() && !o.Code_Name.empty(), "accepted without instrument or code");
    Korvel_Fuzz::Check(o.Num_Blocks >= 1 && o.Num_Blocks <= 5, "block count out of range");
    // The count was checked just above, so the index stays below 5. A block of a single numor,
    // with start equal to end, passes.
    for (int b = 0; b < o.Num_Blocks; ++b)
        Korvel_Fuzz::Check(o.Block_Start[std::size_t(b)] >= 1 && o.Block_Start[std::size_t(b)] <= o.Block_End[std::size_t(b)] &&
                               o.Block_End[std::size_t(b)] <= Numfetch::Max_Numor,
                           "a block the numor loop cannot walk");
    Korvel_Fuzz::Check(o.Numor_Step >= 1, "step below 1 accepted");
    Korvel_Fuzz::Check(!o.Skip_Mode || o.Skip_Period >= 1, "skip period below 1 accepted");
    Korvel_Fuzz::Check(!o.Data_Dir.empty() && o.Data_Dir.back() == '\\', "data folder without its separator");
    Korvel_Fuzz::Check(o.Out_Format >= 0 && o.Out_Format <= 2, "an output format no writer has");
    return 0;
}
