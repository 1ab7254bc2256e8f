// Any bytes as an XRDML file, one scan or every scan a slot, counts or cps.
#include "spectrel_slot_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Spectrel_Fuzz::Kind kinds[] = {{13, "f.xrdml"}, {58, "f.xrdml"}};
    return Spectrel_Fuzz::Load_Slots(
        data, size, kinds, "spectrel_xrdml_file_", [](Spectrel::Session& s, bool odd) { s.st.data_cps = odd; },
        [](Spectrel::Session& s) { Spectrel::lecture_fichier(s); });
}
