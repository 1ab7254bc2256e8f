// The peak search of the map and the peaks file (.pks).
#include <algorithm>
#include <iostream>

#include "fourier/fourier_job.hpp"
#include "maps/maps_calculations.hpp"
#include "math/fixed_format.hpp"
#include "messages_console/messages_console.hpp"
#include "symmetry/orbits.hpp"

namespace Fourier {

using namespace LTCX_Format;

// Takes the peaks the map library finds in job.rho into job.pks, each as position, site occupancy
// and density, and writes them as a fixed-column table. The search needs the map, its grid, the
// cell and the space group set beforehand. Writing only reads the job, and a null unit sends the
// table to the console stream.
void Write_Peaks_List(const Fourier_Job_Type& job, std::ostream* unit) {
    std::ostream& out = unit ? *unit : *LTCX_Messages_Console::Console().out;
    out << Fmt_X(7) << "Number of Peaks = " << Fmt_I(job.npeaks, 5) << "\n\n";
    Record titles;
    titles << Fmt_T{8} << "Peak" << Fmt_T{16} << "x/a" << Fmt_T{26} << "y/b" << Fmt_T{36} << "z/c" << Fmt_T{45}
           << "Occ" << Fmt_T{54} << "Density";
    out << titles << "\n\n";
    for (int i = 1; i <= job.npeaks; ++i) {
        const auto& p = job.pks[std::size_t(i - 1)];
        std::string line = Fmt_A("Pk_" + std::to_string(i), 11);
        for (float v : p) line += Fmt_F_Wide(v, 10, 4);
        out << line << '\n';
    }
}

void Search_Map_Peaks(Fourier_Job_Type& job) {
    // Emptied before any check, so an early return leaves no peaks of a previous search.
    job.pks.clear();
    job.npeaks = 0;
    if (job.peaks_wanted <= 0) return Step_Error(job, "Number of peaks to found is zero");
    // A map holds no more maxima than points: a larger request costs memory only.
    const long long points = (long long)job.ngrid[0] * job.ngrid[1] * job.ngrid[2];
    // On an 8 x 8 x 8 grid a request for 1000 becomes 512.
    const int wanted = int(std::min<long long>(job.peaks_wanted, std::max(1LL, points)));
    LTCX_Math::Matrix<float> table;
    try {
        table.resize(5, std::size_t(wanted));
    } catch (const std::exception&) {
        return Step_Error(job, "Allocating memory for PEAKS");
    }
    // Goes in as the number of columns in the table and comes back as the number of peaks held
    // there.
    int found = wanted;
    if (!LTCX_Maps_Calculations::SEARCH_PEAKS(job.rho, job.ngrid, job.spg, job.cell, found, table, true))
        return Step_Error(job, LTCX_Text::Trimmed(LTCX_Maps_Calculations::ERR_Maps_Mess));
    job.npeaks = found;
    job.pks.resize(std::size_t(found));
    for (int i = 0; i < found; ++i) {
        const LTCX_Math::Vec3<float> x{table(0, std::size_t(i)), table(1, std::size_t(i)), table(2, std::size_t(i))};
        // The occupancy goes in ahead of the density (row 3) to match the order of the titles Occ
        // and Density.
        job.pks[std::size_t(i)] = {x[0], x[1], x[2], LTCX_Crystallographic_Symmetry::Get_Occ_Site(x, job.spg),
                                   table(3, std::size_t(i))};
    }
    LTCX_Files::Output_File file(LTCX_Files::To_Path(job.peaks_name));
    const bool opened = bool(file);
    if (opened) Write_Peaks_List(job, &file.Stream());
    // Only a successful commit ends here; a failed opening or commit falls through to the error.
    if (opened && file.Commit()) return;
    // The peaks are found all the same: the binary map and the listing take them.
    Output_Error(job, std::string(opened ? "Writing" : "Opening") + " the Peaks Information File: " + file.Path_And_Reason());
}

}  // namespace Fourier
