// The synthesis, the peak search, the binary map and the density input.
#include "fourier/tests/fourier_test_support.hpp"

#include <cmath>
#include <numbers>

#include "crystal/atom_list_io.hpp"
#include "fourier/binary_map.hpp"
#include "math/fixed_format.hpp"
#include "symmetry/binary_record.hpp"

namespace {

using Fourier_Test::Scratch;
// Feeds small inputs whose results can be worked out by hand through the map calculation, the peak
// search, the binary map and the density reader, then compares the job with those results. The
// Scratch fixture writes the input files and Job_From turns keyword text into a job; the steps
// then work on that one job, filling its grid, densities, peaks or error state. Messages gather in
// console_, which the tests search for wording and print on failure. Densities lie with x running
// fastest, then y, then z.
constexpr double Two_Pi = 2.0 * std::numbers::pi;

class Synthesis : public Scratch {
protected:
    // Checks with EXPECT, since a gtest ASSERT cannot stand in a function that returns a value. A
    // job that failed to parse comes back without a map, in a test already marked as failed.
    Fourier::Fourier_Job_Type Map(const std::string& inp, const std::string& fou) {
        Write("m.fou", fou);
        auto job = Job_From(inp + "\nfile fou m.fou\n");
        EXPECT_FALSE(job.error) << console_.str();
        if (!job.error) Fourier::Calc_Fourier_Map(job);
        EXPECT_FALSE(job.error) << console_.str();
        return job;
    }
    // On an 8 x 8 x 8 grid the point (3, 1, 2) is 3 + 8 * (1 + 8 * 2) = 139. Indices must lie
    // inside the grid: nothing wraps them back into the cell.
    static float At(const Fourier::Fourier_Job_Type& j, int i, int k, int l) {
        return j.rho[std::size_t(i) + std::size_t(j.ngrid[0]) * (std::size_t(k) + std::size_t(j.ngrid[1]) * std::size_t(l))];
    }
};

TEST_F(Synthesis, OneReflectionGivesTheTextbookCosineWave) {
    // rho = (1/V) (F(h) e^{-2 pi i h.x} + F(-h) e^{2 pi i h.x}) = (2 |F|/V) cos(2 pi x).
    for (float f000 : {0.0f, 50.0f}) {
        // V = 10 * 10 * 1 = 100, so F = 10 gives the amplitude 2 * 10 / 100 = 0.2, and phase 0
        // puts the crest at x = 0.
        auto job = Map("cell 10 10 1 90 90 90\nspgr P 1\nfour fobs\nf000 " + std::to_string(f000), "1 0 0 10 10 0\n");
        // F(000) / V is a constant: 50 / 100 = 0.5 moves the extremes to 0.7 and 0.3.
        const float shift = f000 / 100.0f;
        EXPECT_NEAR(job.rho_max, 0.2f + shift, 1e-6f);
        EXPECT_NEAR(job.rho_min, -0.2f + shift, 1e-6f);
        for (int l = 0; l < job.ngrid[2]; ++l)
            for (int k = 0; k < job.ngrid[1]; ++k)
                for (int i = 0; i < job.ngrid[0]; ++i)
                    ASSERT_NEAR(At(job, i, k, l), shift + 0.2 * std::cos(Two_Pi * i / job.ngrid[0]), 1e-6)
                        << i << " " << k << " " << l;
        // The Friedel mate adds its half of the wave but is not counted.
        EXPECT_EQ(job.nref_used, 1);
    }
}

TEST_F(Synthesis, BothFriedelMatesOnAnEightPointGrid) {
    // h = (-3, 0, 1) and its mate (3, 0, -1) with the conjugate phase give the same map.
    for (const std::string fou : {"-3 0 1 10 10 30\n", "3 0 -1 10 10 -30\n"}) {
        auto job = Map("cell 2 2 2 90 90 90\nspgr P 1\nfour fobs\ngrid 8 8 8", fou);
        // The loops below run to 8 whatever the job holds, so another grid must stop the test
        // before At indexes it.
        ASSERT_EQ(job.ngrid, (LTCX_Math::Vec3<int>{8, 8, 8}));
        for (int l = 0; l < 8; ++l)
            for (int k = 0; k < 8; ++k)
                for (int i = 0; i < 8; ++i) {
                    // This is h.x for x = i / 8 and z = l / 8. The mate changes the sign of both
                    // h.x and the phase, which leaves the cosine as it was. V = 8 gives the
                    // amplitude 20 / 8 = 2.5.
                    const double hx = (-3.0 * i + l) / 8.0;
                    ASSERT_NEAR(At(job, i, k, l), 20.0 / 8.0 * std::cos(Two_Pi * hx - std::numbers::pi / 6.0), 1e-5)
                        << fou << i << " " << k << " " << l;
                }
    }
}

TEST_F(Synthesis, SigmaCutAndLimits) {
    // With sigm 3 the first line goes, as 10 < 3 * 4, and the last stays, as 10 >= 3 * 3. A sigma
    // of 0 sets no threshold, so even fo = 0 is kept.
    const std::string fou = "1 0 0 10 10 0 4\n2 0 0 10 10 0 0\n3 0 0 0 10 0 0\n4 0 0 10 10 0 3\n";
    struct Case { std::string refl; int used; };
    // The limits are in sin(theta)/lambda = h / (2 * 5), which is 0.1, 0.2, 0.3 and 0.4 for the
    // four lines, so 0.25 leaves two on either side.
    for (const Case& c : {Case{"refl sigm 3", 3}, Case{"", 4}, Case{"refl smax 0.25", 2}, Case{"refl smin 0.25", 2}}) {
        auto job = Map("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\nform h k l fo fc ph sf\n" + c.refl, fou);
        EXPECT_EQ(job.nref_used, c.used) << c.refl;
    }
}

TEST_F(Synthesis, NoReflectionUsedGivesZeroMap) {
    // The one reflection is cut, as 10 < 100 * 0.5. F(000) / V would be 50 / 125 = 0.4, yet the
    // map must be zero: the constant is not added on its own.
    auto job = Map("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs\nf000 50\nrefl sigm 100\nform h k l fo fc ph sf", "1 0 0 10 10 0 0.5\n");
    EXPECT_EQ(job.nref_used, 0);
    EXPECT_EQ(job.rho_max, 0.0f);
    EXPECT_EQ(job.rho_min, 0.0f);
}

TEST_F(Synthesis, PeakOnASpecialPositionTakesItsSiteOccupancy) {
    // P 4/m, general multiplicity 8: (0, 1/2, 0) has two images, 2 of 8.
    auto job = Job_From("cell 5 5 5 90 90 90\nspgr P 4/m\nscan 1\n", false);
    ASSERT_FALSE(job.error);
    // Grid and densities are set by hand, which tests the search apart from the synthesis; rho
    // must hold the product of the three counts.
    job.ngrid = {32, 32, 32};
    job.rho.assign(32 * 32 * 32, 0.0f);
    for (int l = 0; l < 32; ++l)
        for (int k = 0; k < 32; ++k)
            for (int i = 0; i < 32; ++i) {
                double v = 0.0;
                // Both images get a Gaussian, as the fourfold axis demands of the map.
                for (auto c : {std::array<double, 3>{0.0, 0.5, 0.0}, std::array<double, 3>{0.5, 0.0, 0.0}}) {
                    double r2 = 0.0;
                    for (int a = 0; a < 3; ++a) {
                        double d = std::array<int, 3>{i, k, l}[std::size_t(a)] / 32.0 - c[std::size_t(a)];
                        // Takes the nearest lattice translation, so a peak at 0 continues across
                        // the cell edge: 31/32 becomes -1/32.
                        d -= std::round(d);
                        r2 += 25.0 * d * d;
                    }
                    v += std::exp(-r2 / 0.18);
                }
                job.rho[std::size_t(i + 32 * (k + 32 * l))] = float(v);
            }
    job.peaks_wanted = 1;
    job.peaks_name = "t.pks";
    Fourier::Search_Map_Peaks(job);
    ASSERT_FALSE(job.error) << console_.str();
    // The two maxima are related by symmetry and count as one peak.
    ASSERT_EQ(job.npeaks, 1);
    const auto& p = job.pks[0];
    EXPECT_FLOAT_EQ(p[3], 0.25f);
    EXPECT_NEAR(p[4], 1.0f, 1e-3f);
    // Either image may be the one reported, so x and y may trade places.
    EXPECT_NEAR(std::min(std::fabs(p[0]), std::fabs(p[1])), 0.0f, 1e-4f);
    EXPECT_NEAR(std::max(p[0], p[1]), 0.5f, 1e-4f);
    const std::string file = Read("t.pks");
    EXPECT_EQ(file.substr(0, 31), "       Number of Peaks =     1\n");
    EXPECT_NE(file.find("\n       Peak    x/a       y/b       z/c      Occ      Density\n\n       Pk_1"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("    0.2500    1.0000\n"), std::string::npos) << file;

    // More peaks asked for than the map has points: the maxima it holds.
    job.peaks_wanted = 100000000;
    Fourier::Search_Map_Peaks(job);
    EXPECT_FALSE(job.error);
    EXPECT_EQ(job.npeaks, 1);

    // Comes last because it leaves the job in error.
    job.peaks_wanted = 0;
    Fourier::Search_Map_Peaks(job);
    EXPECT_TRUE(job.error);
    EXPECT_NE(console_.str().find("Number of peaks to found is zero"), std::string::npos);
}

TEST_F(Synthesis, BinaryMapReadsBackEveryField) {
    Write("m.fou", "1 0 0 10 10 0\n0 1 1 5 5 90\n");
    auto job = Job_From("titl binary map\ncell 6 6 6 90 90 90\nspgr P m m m\natom Fe1 0 0 0\natom O1 0.5 0.5 0.5\n"
                        "four fobs\nf000 20 2\nrefl sigm 1.5\nlist dist 3 1 70\nfile bin m\nfile fou m.fou\n");
    ASSERT_FALSE(job.error) << console_.str();
    job.binary_name = "m.bin";
    Fourier::Calc_Fourier_Map(job);
    // The pass without peaks comes first; the second leaves the file with a merged list that the
    // cuts below work on.
    for (int with_peaks : {0, 1}) {
        job.npeaks = with_peaks ? 2 : 0;
        job.pks = {{0.0f, 0.0f, 0.0f, 0.125f, 3.0f}, {0.25f, 0.1f, 0.0f, 0.25f, 1.0f}};
        // Keeps pks as long as npeaks says, so the first pass has an empty list.
        job.pks.resize(std::size_t(job.npeaks));
        Fourier::Write_Binary_Map(job);
        ASSERT_FALSE(job.error);
        std::ifstream in("m.bin", std::ios::binary);
        Fourier::Binary_Map_Header h;
        std::vector<float> rho;
        LTCX_Atom_Lists::Atom_List_Type merged;
        std::string message;
        ASSERT_TRUE(Fourier::Read_Binary_Map(in, h, rho, merged, message)) << message;
        EXPECT_EQ(h.title, "binary map");
        EXPECT_EQ(h.release, "04.06");
        EXPECT_EQ(h.cell.lengths, job.cell.lengths);
        EXPECT_EQ(h.spg.Multiplicity, 8);
        EXPECT_EQ(h.spg.HM_Symbol, job.spg.HM_Symbol);
        EXPECT_EQ(h.atoms.N_Atoms, 2);
        EXPECT_EQ(h.atoms.Atom[1].Label, "O1");
        EXPECT_EQ(h.input_name, "t.inp");
        EXPECT_EQ(h.binary_name, "m.bin");
        EXPECT_EQ(h.refl_name, "m.fou");
        EXPECT_EQ(h.atom_name, "");
        // The six columns of the reflection file appear as 1 to 6, and slots without a column as
        // 0.
        EXPECT_EQ(h.columns, (std::array<int, 9>{1, 2, 3, 4, 5, 0, 6, 0, 0}));
        EXPECT_EQ(h.list_state, 2);
        // The keyword line gives the upper distance first: 3, then 1, then the angle 70.
        EXPECT_EQ(h.dmin, 1.0f);
        EXPECT_EQ(h.dmax, 3.0f);
        EXPECT_EQ(h.angle_limit, 70.0f);
        EXPECT_EQ(h.f000, 20.0f);
        EXPECT_EQ(h.scale, 2.0f);
        EXPECT_EQ(h.kind, 1);
        EXPECT_EQ(h.smin, job.smin);
        EXPECT_EQ(h.smax, job.smax);
        EXPECT_EQ(h.sigma_factor, 1.5f);
        EXPECT_EQ(h.npeaks, job.npeaks);
        EXPECT_EQ(h.ngrid, job.ngrid);
        EXPECT_EQ(h.rho_min, job.rho_min);
        EXPECT_EQ(h.rho_max, job.rho_max);
        EXPECT_EQ(h.limits[2][1], 1.0f);
        EXPECT_EQ(h.steps[1], 1.0f / float(job.ngrid[1]));
        EXPECT_EQ(h.average, job.rho_mean);
        EXPECT_EQ(h.sigma, job.rho_sigma);
        EXPECT_EQ(rho, job.rho);
        std::ostringstream sg, at;
        LTCX_Crystallographic_Symmetry::Write_Bin_SpaceGroup(job.spg, sg);
        LTCX_Atom_Lists::Write_Bin_Atom_List(job.atoms, at);
        // The space-group and atom records are measured by writing them alone, so the sum follows
        // their content. Each density takes 4 bytes.
        const std::size_t plain = 85 + 297 + sg.str().size() + at.str().size() + 744 + 4 * rho.size();
        if (!with_peaks) {
            EXPECT_EQ(std::filesystem::file_size("m.bin"), plain);
            EXPECT_EQ(merged.N_Atoms, 0);
        } else {
            // Fe1 meets peak 1; O1 has none; peak 2 is near no atom: Pk_3.
            ASSERT_EQ(merged.N_Atoms, 3);
            EXPECT_EQ(merged.Atom[0].Label, "Fe1");
            EXPECT_EQ(merged.Atom[0].Info, "Peak: 1");
            EXPECT_EQ(merged.Atom[1].Label, "O1");
            // The 3 is its place in the merged list; the peak itself is number 2.
            EXPECT_EQ(merged.Atom[2].Label, "Pk_3");
            EXPECT_EQ(merged.Atom[2].Chem_Symbol, "**");
            EXPECT_FLOAT_EQ(merged.Atom[2].Occ, 0.25f);
            // Peaks add only the merged list: a 4-byte count and three atom records.
            EXPECT_EQ(std::filesystem::file_size("m.bin"), plain + 4 + 3 * LTCX_Atom_Lists::Bin_Atom_Record_Size);
        }
    }
    // A file cut short is refused, not read past its end.
    const std::string bytes = Read("m.bin");
    // The cuts fall near the start and near the end; even one missing byte must be noticed.
    for (std::size_t cut : {std::size_t(10), std::size_t(400), bytes.size() - 700, bytes.size() - 1}) {
        std::istringstream in(bytes.substr(0, cut));
        Fourier::Binary_Map_Header h;
        std::vector<float> rho;
        LTCX_Atom_Lists::Atom_List_Type merged;
        std::string message;
        EXPECT_FALSE(Fourier::Read_Binary_Map(in, h, rho, merged, message)) << cut;
    }
    // Grid counts whose product passes any integer are refused before the densities are sized.
    {
        std::istringstream in(bytes);
        Fourier::Binary_Map_Header h;
        std::vector<float> rho;
        LTCX_Atom_Lists::Atom_List_Type merged;
        std::string message;
        ASSERT_TRUE(Fourier::Read_Binary_Map(in, h, rho, merged, message)) << message;
        // The first product is 2^70, which would wrap to 0 in 64 bits and look like an empty map.
        // The third, 2^41, fits in 64 bits and must be refused all the same.
        for (const std::array<int, 3>& grid : {std::array<int, 3>{1 << 20, 1 << 20, 1 << 30},
                                               std::array<int, 3>{2147483647, 2147483647, 2147483647},
                                               std::array<int, 3>{1 << 20, 1 << 20, 2}}) {
            h.ngrid = grid;
            h.npeaks = 0;
            std::ostringstream out;
            // The writer takes a header without matching densities, which yields a short stream
            // with a huge grid.
            ASSERT_TRUE(Fourier::Write_Binary_Map_Stream(out, h, {}, nullptr));
            std::istringstream again(out.str());
            Fourier::Binary_Map_Header h2;
            EXPECT_FALSE(Fourier::Read_Binary_Map(again, h2, rho, merged, message));
            EXPECT_EQ(message, "Reading the binary map: grid larger than any map") << grid[2];
            // rho was filled by the good read above, so it is empty only if the refused read
            // cleared it.
            EXPECT_TRUE(rho.empty());
        }
    }
}

class Density : public Scratch {};

// Builds a file in fixed columns: title, counts, one line per axis with its limits and direction,
// a line to skip, then values eight to a line. x_to is the upper limit of the first file axis,
// whatever its direction.
std::string Mem_File(int p1, int p2, int p3, float x_to, const std::vector<float>& values, bool swap_xy = false) {
    std::string s = "MEM density\n" + LTCX_Format::Fmt_I(p1, 4) + LTCX_Format::Fmt_I(p2, 4) + LTCX_Format::Fmt_I(p3, 4) + "\n";
    const char* rows[3] = {" 1.000 0.000 0.000", " 0.000 1.000 0.000", " 0.000 0.000 1.000"};
    for (int j = 0; j < 3; ++j) {
        const int r = swap_xy && j < 2 ? 1 - j : j;
        s += " 0.000" + LTCX_Format::Fmt_F(j == 0 ? x_to : 1.0f, 6, 3) + "  " + rows[r] + "\n";
    }
    s += "skipped\n";
    for (std::size_t n = 0; n < values.size(); ++n) {
        s += LTCX_Format::Fmt_E(values[n], 10, 3);
        // Ends a full line or the last short one, never both, so no blank line follows the values.
        if (n % 8 == 7 || n + 1 == values.size()) s += "\n";
    }
    return s;
}

TEST_F(Density, WholeCellFileIsTheMap) {
    std::vector<float> v(8 * 8 * 8);
    // The period 17 does not divide into rows of 8, so shifted or exchanged rows show up. The
    // largest value is 16 * 0.5 = 8, the rho_max expected below.
    for (std::size_t n = 0; n < v.size(); ++n) v[n] = float(n % 17) * 0.5f;
    Write("d.mem", Mem_File(8, 8, 8, 1.0f, v));
    auto job = Job_From("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs mem d.mem\n");
    ASSERT_FALSE(job.error) << console_.str();
    Fourier::Read_MEM_Density(job);
    ASSERT_FALSE(job.error) << console_.str();
    EXPECT_EQ(job.ngrid, (LTCX_Math::Vec3<int>{8, 8, 8}));
    EXPECT_EQ(job.rho, v);
    EXPECT_EQ(job.rho_max, 8.0f);

    // Axes given in another order: file axis 1 is y.
    Write("s.mem", Mem_File(8, 8, 8, 1.0f, v, true));
    auto swapped = Job_From("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs mem s.mem\n");
    Fourier::Read_MEM_Density(swapped);
    ASSERT_FALSE(swapped.error) << console_.str();
    // Index 24 is (0, 3, 0) in the map. Without the exchange it would hold v[24] = 3.5 instead of
    // v[3] = 1.5.
    EXPECT_EQ(swapped.rho[8 * 3], v[3]);  // file point (3, 0, 0) is y = 3
}

TEST_F(Density, BrokenFilesAreRefusedWithTheirLine) {
    std::vector<float> v(8 * 8 * 8, 1.0f);
    std::string good = Mem_File(8, 8, 8, 1.0f, v);
    struct Case { std::string text, message; int line = 0; };  // line 0: not checked
    // Damage the columns show: a line cut inside a value, a value left
    // out, a value running into the next one's columns, a short count line.
    const std::size_t values_at = good.find("skipped\n") + 8;
    std::string cut = good.substr(0, good.size() / 2);
    // Cuts back to whole lines, so that only the number of values is wrong.
    cut = cut.substr(0, cut.rfind('\n') + 1);
    std::string left_out = good, run_over = good;
    // Blanks the third value, columns 21 to 30.
    left_out.replace(values_at + 20, 10, 10, ' ');
    // Makes the second value 11 characters long, so its last digit falls in the third value's
    // columns.
    run_over.insert(values_at + 19, "1");  // the line's values shifted by it
    std::string second_axis_negative = good, two_x_axes = good;
    // Only the second axis line matches the search text, and the replacement keeps its width.
    second_axis_negative.replace(good.find(" 0.000 1.000   0.000 1.000"), 12, " 0.000-0.875");
    two_x_axes.replace(two_x_axes.rfind(" 0.000 0.000 1.000"), 18, " 1.000 0.000 0.000");
    for (const Case& c : {Case{cut, "The density file ends before its values do"},
                          Case{cut + " 0.100E+01 0.1", "Reading the density values: a record cut short"},
                          Case{left_out, "Reading the density values: a field left empty"},
                          Case{run_over, "Reading the density values: a number longer than its columns"},
                          Case{"MEM density\n   8   8\n", "Reading the point counts of the density file: a record cut short"},
                          Case{Mem_File(0, 8, 8, 1.0f, {}), "Point counts of the density file must be positive"},
                          Case{"t\n", "Reading the point counts of the density file"},
                          Case{Mem_File(8, 8, 8, 0.0f, v), "Upper limit of an axis of the density file is not positive", 3},
                          // The checks after the three axis lines name the line they refuse.
                          Case{second_axis_negative, "Upper limit of an axis of the density file is not positive", 4},
                          Case{Mem_File(8, 0, 8, 1.0f, {}), "Point counts of the density file must be positive", 2},
                          Case{two_x_axes, "The axes of the density file do not span the cell", 5}}) {
        Write("b.mem", c.text);
        // Clears earlier messages, which could otherwise satisfy the searches below.
        console_.str("");
        auto job = Job_From("cell 5 5 5 90 90 90\nspgr P 1\nfour fobs mem b.mem\n");
        Fourier::Read_MEM_Density(job);
        EXPECT_TRUE(job.error) << c.message;
        EXPECT_NE(console_.str().find(c.message), std::string::npos) << console_.str();
        EXPECT_NE(console_.str().find("File: b.mem, line" + (c.line ? " " + std::to_string(c.line) + "\n" : "")),
                  std::string::npos)
            << console_.str();
    }
}

}  // namespace
