// The last listing step of the set-up: the refined parameters with their
// symbolic names and initial values.
#include <algorithm>
#include <string>

#include "math/fixed_format.hpp"
#include "math/fixed_text.hpp"
#include "setup/listing.hpp"
#include "codes/param_names.hpp"
#include "setup/setup.hpp"
#include "state/code_numbering.hpp"
#include "state/messages.hpp"
#include "state/phase_flags.hpp"
#include "state/phase_params.hpp"
#include "state/profile_tables.hpp"
#include "state/run_scalars.hpp"
#include "state/work_arrays.hpp"

namespace Korvel {

namespace {

// Direct cell constants into the values of refined cell parameters; a number
// shared by several slots, phases or patterns keeps the last assignment.
void Cell_Start_Values(Job_State& job) {
    auto& valx = job.work.param.VALX;
    const int npatt = Job_Pattern_Count(job), nph = Job_Phase_Count(job);
    for (int n = 1; n <= npatt; ++n)
        for (int ph = 1; ph <= nph; ++ph) {
            // Phases count from 1 here and in Index, but the phase table starts at 0.
            const int laue = job.phase.phase[std::size_t(ph - 1)].Laue;
            // Trigonal and hexagonal classes refine a and c only.
            const bool hexagonal = laue >= 8 && laue <= 12;
            const auto& cell = job.profile.In_Pattern(ph, n).Cell;
            for (int k = 0; k < 6; ++k) {
                // Slot 0 is a and slot 2 is c. In these classes b and the three angles are passed
                // over, so they cannot overwrite the value of a parameter number they share with a
                // or c.
                if (hexagonal && k != 0 && k != 2) continue;
                // Only a positive number stands for a refined parameter. It indexes VALX directly,
                // whereas the name table is read at number - 1.
                const int p = job.phase_params.number[Phase_Params::Index(ph, Phase_Slot::Cell_A + k, n)];
                if (p > 0 && std::size_t(p) < valx.size()) valx(std::size_t(p)) = cell[std::size_t(k)];
            }
        }
}

}  // namespace

// With no refined parameters the table is left out, but the blank line and the closing message are
// still written.
void WRITE_REFINED_PARAMETERS(Job_State& job) {
    using namespace LTCX_Format;
    std::ostream& out = Setup_Listing::Out(job);
    const int n = job.codes.NUM_LSQ_PARAMS;
    if (n > 0) {
        // Has to precede the loop below, which shortens the names in place when Cry is not 0, and
        // the listing that reads them.
        PARAM_NAME(job, n);
        auto& names = job.work.param.NAMPAR;
        if (job.kvc.Cry != 0)
            for (int i = 1; i <= n && std::size_t(i - 1) < names.size(); ++i)
                names(std::size_t(i - 1)) = Shorten_Param_Name(names(std::size_t(i - 1)));
        const std::string dashes = "     " + std::string(62, '-');
        out << '\n'
            << dashes << "\n     "
            << " SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:\n"
            << dashes << "\n\n";
        // Must run before the table is printed, so that refined cell parameters are listed as
        // direct cell constants.
        Cell_Start_Values(job);
        const auto& valx = job.work.param.VALX;
        for (int i = 1; i <= n; ++i) {
            const std::string name =
                std::size_t(i - 1) < names.size() ? names(std::size_t(i - 1)) : std::string();
            const std::string field = LTCX_Text::Fixed_Text(name, Param_Name_Length);
            // The used length splits the field so that the blanks go in front and the name ends at
            // the right edge. Cutting the name to Param_Name_Length first keeps the unsigned
            // difference below from wrapping.
            const std::size_t used = LTCX_Text::Len_Trim(field);
            // A number beyond the end of VALX is still listed, with the value 0.
            const float value = std::size_t(i) < valx.size() ? valx(std::size_t(i)) : 0.0f;
            out << "     "
                << " ->  Parameter number " << Fmt_I(i, 4)
                << "   -> Symbolic Name: " << std::string(Param_Name_Length - used, ' ')
                << field.substr(0, used) << Fmt_G(value, 18, 8) << '\n';
        }
    }
    out << "  \n";
    WRITE_MESSAGE(job, " => End of preliminary calculations !");
}

}  // namespace Korvel
