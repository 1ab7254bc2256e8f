// Any bytes as a step-scan (INSTRM 0 to 14), GSAS, multi-detector, TZ, TZA
// scan or XYY file.
#include "spectrel_slot_fuzz.hpp"

// Gives Load_Slots a table of format numbers with file names, a callback that sets sigma_arrays
// from a flag, and one that runs the reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Several formats share the name f.dat, so only the number tells those entries apart.
    static const Spectrel_Fuzz::Kind kinds[] = {
        {2, "f.dat"},  {3, "f.dat"},  {4, "f.dat"},  {5, "f.dat"},  {6, "f.dat"},  {7, "f.dat"},
        {8, "f.dat"},  {10, "f.dat"}, {14, "f.dat"}, {11, "f.gsa"}, {51, "f.dat"}, {52, "f.tz1"},
        {53, "f.tz9"}, {54, "f.00"},  {55, "f.tz0"}, {57, "f.tza"}, {-2, "f.xyy"}};
    return Spectrel_Fuzz::Load_Slots(
        data, size, kinds, "spectrel_scan_files_",
        [](Spectrel::Session& s, bool odd) { s.st.sigma_arrays = odd; },
        [](Spectrel::Session& s) {
            // Format_Xyy has its own reader; the other formats go through lecture_fichier.
            if (s.st.format_number == Spectrel::Format_Xyy)
                Spectrel::lecture_fichier_xyy(s);
            else
                Spectrel::lecture_fichier(s);
        });
}
