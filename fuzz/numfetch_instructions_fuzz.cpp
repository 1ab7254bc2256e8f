// The run texts of any instruction file: each is gathered in finite steps,
// holds no continuation mark and no more than 1024 characters.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.hpp"
#include "messages_console/messages_console.hpp"
#include "numfetch/numfetch.hpp"

// Runs Gather_Run_Text over the input as one instruction stream until it gives an empty run text,
// which ends the loop. The console is shared by the process, so its state is saved first and put
// back at the end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    auto& console = LTCX_Messages_Console::Console();
    const auto saved = console;
    console.out = &out;
    Numfetch::Numfetch_State st;
    st.Screen = &out;
    st.No_Wait = true;
    try {
        for (int runs = 0;; ++runs) {
            // Counting starts at 0, so an input of 3 bytes allows four calls, the last of them for
            // the empty text that ends the loop.
            Korvel_Fuzz::Check(runs <= int(size), "more run texts than lines");
            Numfetch::Gather_Run_Text(st, in);
            if (st.Run_Text.empty()) break;
            Korvel_Fuzz::Check(st.Run_Text.size() <= 1024, "run text beyond 1024 characters");
            Korvel_Fuzz::Check(st.Run_Text.find('&') == std::string::npos, "continuation mark left in a run text");
            // Cleared once a text has been gathered, so the handler below accepts a stop only on
            // the first call.
            st.First_Run = false;
        }
    } catch (const Numfetch::Numfetch_Stop& stop) {
        Korvel_Fuzz::Check(stop.exit_code == 1 && st.First_Run, "a stop other than the unreadable first run");
    }
    console = saved;
    return 0;
}
