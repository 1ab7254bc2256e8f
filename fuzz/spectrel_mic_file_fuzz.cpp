// Any bytes as a microstructure file (.mic, .whp, .ass, .ipc), either form.
#include "spectrel_slot_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Spectrel_Fuzz::Kind kinds[] = {{201, "f.mic"}, {202, "f.whp"}, {203, "f.ass"}, {204, "f.ipc"}};
    return Spectrel_Fuzz::Load_Slots(
        data, size, kinds, "spectrel_mic_file_", [](Spectrel::Session& s, bool odd) { s.st.ass_plot = odd; },
        [](Spectrel::Session& s) { Spectrel::lecture_mic_file(s); });
}
