// Any bytes as the intensity-correction file of a pattern (fuzz.cor,
// READ_CORRECTION_FILE): the first byte chooses the pattern's Cor (1, a
// table of factors; 2, a correction function). The reading stops the run
// with its message, or gives a table within its bounds: for Cor 1, angles
// that ascend and factors above 0 that an instrument could give.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "korvel_job.hpp"
#include "setup/setup.hpp"
#include "state/pattern_flags.hpp"
#include "state/setup_tables.hpp"

using namespace Korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Job_State* job;   // static: the readers' lambdas take it without a capture
    job = &Korvel_Fuzz::Side_File_Job();
    const Korvel_Fuzz::Input_End end{*job};
    Korvel_Fuzz::Input in(data, size);
    const int cor = 1 + in.Byte() % 2;
    job->patt.pattern[0].Cor = cor;
    job->setup.correction[0] = Correction_Table{};
    Korvel_Fuzz::Write_Scratch_File("fuzz.cor", in.Rest());
    if (!Korvel_Fuzz::Run_Reader(*job, [] { READ_CORRECTION_FILE(*job, 1); })) return 0;
    Correction_Table& c = job->setup.correction[0];
    const int m = c.NUM_CORR_COEF();
    Korvel_Fuzz::Check(m >= 0 && m <= NPRC, "a table beyond its bounds");
    if (cor == 1)
        for (int i = 1; i <= m; ++i) {
            Korvel_Fuzz::Check(c.CORR_COEF(i) > 0.0f && c.CORR_COEF(i) <= 1.0e6f, "a factor no instrument gives");
            if (i > 1) Korvel_Fuzz::Check(!(c.CORR_SIGMA(i) < c.CORR_SIGMA(i - 1)), "angles out of order");
        }
    return 0;
}
