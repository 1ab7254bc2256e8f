// Any bytes as a UXD file (one range or every range a slot) or a DQL file.
#include "spectrel_slot_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Spectrel_Fuzz::Kind kinds[] = {{9, "f.uxd"}, {56, "f.uxd"}, {9, "f.dql"}};
    return Spectrel_Fuzz::Load_Slots(
        data, size, kinds, "spectrel_uxd_file_", [](Spectrel::Session& s, bool odd) { s.st.data_cps = odd; },
        [](Spectrel::Session& s) { Spectrel::lecture_fichier(s); });
}
