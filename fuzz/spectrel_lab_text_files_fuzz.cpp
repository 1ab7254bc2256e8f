// Any bytes as a CPI, Rigaku, PANalytical text or old Philips file.
#include "spectrel_slot_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Spectrel_Fuzz::Kind kinds[] = {{12, "f.cpi"}, {15, "f.txt"}, {15, "f.asc"}, {13, "f.udf"}, {13, "f.jcp"}, {13, "f.csv"}, {13, "f"}};
    return Spectrel_Fuzz::Load_Slots(
        data, size, kinds, "spectrel_lab_text_files_", [](Spectrel::Session& s, bool odd) { s.st.data_cps = odd; },
        [](Spectrel::Session& s) { Spectrel::lecture_fichier(s); });
}
