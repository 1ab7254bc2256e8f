// Any bytes as a Jana, Rietan, DEBVIN, XND or powder CIF profile file.
#include "spectrel_slot_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Spectrel_Fuzz::Kind kinds[] = {{102, "f.prf"}, {103, "f.pat"}, {104, "f.gra"}, {106, "f.PLG"}, {105, "f.cif"}};
    return Spectrel_Fuzz::Load_Slots(
        data, size, kinds, "spectrel_other_profile_", [](Spectrel::Session& s, bool odd) { s.st.jana_prf_xcorr = odd; },
        [](Spectrel::Session& s) { Spectrel::lecture_rietveld_file(s); });
}
