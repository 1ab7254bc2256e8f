// A maximum-entropy density read in place of a synthesis: its axes matched
// to the cell's, extended to the whole cell and completed by symmetry.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "fourier/fourier_job.hpp"
#include "fourier/text_input.hpp"
#include "maps/maps_calculations.hpp"
#include "math/fixed_format.hpp"
#include "math/line_ends.hpp"
#include "math/text_files.hpp"
#include "math/tolerance_predicates.hpp"
#include "symmetry/orbits.hpp"

namespace Fourier {

void Read_MEM_Density(Fourier_Job_Type& job) {
    std::ifstream in(LTCX_Files::To_Path(job.mem_name));
    if (!in) return Step_Error(job, "File with Maximum Entropy Density doesn't exist!");
    if (const std::string why = LTCX_Text_Files::Refusal(job.mem_name); !why.empty()) return Step_Error(job, why);
    Read_MEM_Density(job, in);
}

// Reads the whole file into local variables and touches the job's map only once every value is in,
// so a damaged file leaves ngrid, limits and rho as they were. job.spg must be filled already: its
// multiplicity decides whether a partial map can be completed.
void Read_MEM_Density(Fourier_Job_Type& job, std::istream& in) {
    int line_no = 0;
    std::string line, err;
    auto next_line = [&]() {
        if (!LTCX_Lines::Get_Line(in, line)) return false;
        ++line_no;
        line = Detail::Input_Line(line);
        return true;
    };
    auto fail_at = [&](std::string_view text, int line) { Input_Error(job, text, job.mem_name, line); };
    auto fail = [&](std::string_view text) { fail_at(text, line_no); };
    // A line read by its columns that holds its `required` fields whole:
    // not cut short, no field left empty, no number run over its columns.
    auto read = [&](std::string_view format, int required, auto&... v) {
        if (!LTCX_Format::Read_Formatted(line, format, err, v...)) return false;
        err = LTCX_Format::Record_Damage(line, format, required, in.eof());
        return err.empty();
    };
    // err is empty again after every successful read, so when the next line is simply missing the
    // message is the bare text.
    auto fail_with = [&](std::string_view text) {
        fail(err.empty() ? std::string(text) : std::string(text) + ": " + err);
    };

    int P[3] = {0, 0, 0};
    float lim[3][2] = {}, D[3][3] = {};
    // The first line is passed over; the second holds the counts. The order of the conditions
    // matters, as read works on the line next_line has just fetched.
    if (!next_line() || !next_line() || !read("(3i4)", 3, P[0], P[1], P[2]))
        return fail_with("Reading the point counts of the density file");
    // The checks after the axes name the line of what they refuse, not the
    // last line read.
    const int counts_line = line_no;
    int axis_line[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j) {
        if (!next_line() || !read("(2f6.3,2x,3f6.3)", 5, lim[j][0], lim[j][1], D[j][0], D[j][1], D[j][2]))
            return fail_with("Reading the axes of the density file");
        axis_line[j] = line_no;
    }
    // A count of 0 would later divide by zero in the steps and the remainders, and a NaN direction
    // would make the sum test below come out false.
    for (int j = 0; j < 3; ++j) {
        if (P[j] < 1) return fail_at("Point counts of the density file must be positive", counts_line);
        for (float v : {lim[j][0], lim[j][1], D[j][0], D[j][1], D[j][2]})
            if (!std::isfinite(v)) return fail_at("Reading the axes of the density file", axis_line[j]);
    }

    // File axis j is cell axis axis_of[j].
    int axis_of[3] = {0, 1, 2};
    // Unit vectors along three axes sum to 3, a block of zeros to 0. At 1.5 or less the directions
    // are ignored and the file's axes are taken in the order of the cell's.
    float sum = 0.0f;
    for (auto& row : D)
        for (float v : row) sum += std::fabs(v);
    if (sum > 1.5f) {
        bool taken[3] = {false, false, false};
        for (int j = 0; j < 3; ++j) {
            const float a[3] = {std::fabs(D[j][0]), std::fabs(D[j][1]), std::fabs(D[j][2])};
            // Imaxloc_R counts from 1: the row (0, -1, 0) gives 2 - 1 = 1, the second cell axis.
            // Only the size of a component counts, not its sign. No axis may be taken twice, or
            // another would be left with a count of 0.
            axis_of[j] = LTCX_Math_General::Imaxloc_R(a) - 1;
            if (taken[axis_of[j]]) return fail_at("The axes of the density file do not span the cell", axis_line[j]);
            taken[axis_of[j]] = true;
        }
    }
    LTCX_Math::Vec3<int> count{};
    std::array<std::array<float, 2>, 3> limits{};
    int line_of_axis[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j) {
        // With axis_of = {1, 0, 2}, P = {32, 64, 16} becomes count = {64, 32, 16}. From here on
        // count and limits go by cell axis, P and lim still by file axis.
        count[axis_of[j]] = P[j];
        limits[axis_of[j]] = {lim[j][0], lim[j][1]};
        line_of_axis[axis_of[j]] = axis_line[j];
    }
    // Only part of the cell: the counts are raised to cover it all.
    bool extended = false;
    for (int a = 0; a < 3; ++a)
        if (limits[a][1] < 1.0f) extended = true;
    if (extended) {
        for (int a = 0; a < 3; ++a) {
            if (!(limits[a][1] > 0.0f))
                return fail_at("Upper limit of an axis of the density file is not positive", line_of_axis[a]);
            // An upper limit of 0.5 gives factor 2, so 32 points become 64 over the full edge. A
            // limit of 3 rounds to 0, which max turns into 1. The product is made in 64 bits and
            // checked before it is narrowed to int.
            const long long factor = std::lround(1.0 / double(limits[a][1]));
            const long long n = (long long)count[a] * std::max(1LL, factor);
            if (n > Max_Grid_Side) return fail_at("Grid of the density file too large", line_of_axis[a]);
            count[a] = int(n);
            limits[a][1] = 1.0f;
        }
    }
    // Widening the first factor makes the whole product 64-bit; sides of at most 2^20 keep it
    // within 2^60.
    const long long file_points = (long long)P[0] * P[1] * P[2];
    const long long points = (long long)count[0] * count[1] * count[2];
    if (file_points > Max_Grid_Points || points > Max_Grid_Points)
        return Step_Error(job, "Allocating memory for RHO array");
    // The rest of the cell can only come from the images of the file's points.
    if (points > file_points * std::max(1, job.spg.Multiplicity))
        return fail_at("The density file covers too little of the cell for its group", counts_line);

    // The values, eight a line; the file must hold them all.
    if (!next_line()) return fail("Reading the density values");
    std::vector<float> values;
    // The vector grows with the lines read instead of being sized from the counts, so a file that
    // promises more values than it holds does not claim memory for them.
    while ((long long)values.size() < file_points) {
        if (!next_line()) return fail("The density file ends before its values do");
        float v[8] = {};
        // For 20 points the three lines must hold 8, 8 and 4 values.
        const int wanted = int(std::min<long long>(8, file_points - (long long)values.size()));
        if (!read("(8e10.3)", wanted, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]))
            return fail_with("Reading the density values");
        for (int k = 0; k < 8 && (long long)values.size() < file_points; ++k) {
            if (!std::isfinite(v[k])) return fail("Reading the density values");
            values.push_back(v[k]);
        }
    }

    job.ngrid = count;
    job.limits = limits;
    job.steps = {1.0f / float(count[0]), 1.0f / float(count[1]), 1.0f / float(count[2])};
    std::vector<char> mask;
    try {
        job.rho.assign(std::size_t(points), 0.0f);
        mask.assign(std::size_t(points), 0);
    } catch (const std::exception&) {
        // If the mask is what fails, rho is already allocated; it is emptied so that no blank map
        // stays behind.
        job.rho.clear();
        return Step_Error(job, "Allocating memory for RHO array");
    }
    // The zero-based form of the job's Rho(i, j, k) layout, the first axis running fastest.
    auto offset = [&](const LTCX_Math::Vec3<int>& i) {
        return std::size_t(i[0]) + std::size_t(count[0]) * (std::size_t(i[1]) + std::size_t(count[1]) * std::size_t(i[2]));
    };
    // A file axis that starts past the origin starts as many steps in.
    LTCX_Math::Vec3<int> start{};
    // A lower limit of 0.25 on 64 points starts at step 16. The count must be that of the full
    // cell, so this has to follow the extension.
    for (int a = 0; a < 3; ++a) start[a] = int(std::lround(double(limits[a][0]) * count[a]));
    std::size_t n = 0;
    for (int p3 = 0; p3 < P[2]; ++p3)
        for (int p2 = 0; p2 < P[1]; ++p2)
            for (int p1 = 0; p1 < P[0]; ++p1, ++n) {
                const int p[3] = {p1, p2, p3};
                LTCX_Math::Vec3<int> i{};
                for (int j = 0; j < 3; ++j) {
                    const int a = axis_of[j];
                    // The second remainder wraps negatives: -4 on 64 points gives 60. As count is
                    // never below the file's own count, no two file points land on one grid point.
                    i[a] = ((start[a] + p[j]) % count[a] + count[a]) % count[a];
                }
                job.rho[offset(i)] = values[n];
                mask[offset(i)] = 1;
            }

    if (extended) {
        // Each point holding a value gives it to the grid points nearest to
        // its images that hold none yet; none is ever overwritten.
        const int mult = std::max(1, job.spg.Multiplicity);
        std::vector<LTCX_Math::Vec3<float>> orbit(static_cast<std::size_t>(mult));
        for (int ix = 0; ix < count[0]; ++ix)
            for (int iy = 0; iy < count[1]; ++iy)
                for (int iz = 0; iz < count[2]; ++iz) {
                    const std::size_t here = offset({ix, iy, iz});
                    // The scan also meets points filled earlier in it, and these pass their value
                    // on in turn. A point that no image reaches keeps 0.
                    if (!mask[here]) continue;
                    const LTCX_Math::Vec3<float> x{float(ix) * job.steps[0], float(iy) * job.steps[1],
                                                   float(iz) * job.steps[2]};
                    int m = 0;
                    LTCX_Crystallographic_Symmetry::Get_Orbit(x, job.spg, m, orbit);
                    for (int k = 1; k < m; ++k) {
                        LTCX_Math::Vec3<int> g{};
                        // An image at -0.25 on 64 points rounds to -16 and wraps to 48; one at 1.0
                        // wraps to 0.
                        for (int a = 0; a < 3; ++a)
                            g[a] = int(((std::lround(orbit[std::size_t(k)][a] / job.steps[a])) % count[a] + count[a]) % count[a]);
                        const std::size_t there = offset(g);
                        if (mask[there]) continue;
                        job.rho[there] = job.rho[here];
                        mask[there] = 1;
                    }
                }
    }
    // Taken last, since before the images are filled in the zeros of the empty points would count
    // in the mean and sigma.
    if (!LTCX_Maps_Calculations::Map_Statistics(job.rho, job.ngrid, job.rho_max, job.rho_min, job.rho_mean,
                                                 job.rho_sigma))
        return Step_Error(job, LTCX_Text::Trimmed(LTCX_Maps_Calculations::ERR_Maps_Mess));
}

}  // namespace Fourier
