/*
 * Checks Read_Pattern from the outside: each test writes a small text file into a scratch folder,
 * reads it with or without a mode name, then compares the filled Diffraction_Pattern. Success or
 * failure is not returned but left in ERR_Patterns and Message(), so both are looked at straight
 * after the call they belong to. Several tests reuse one record for successive reads, and a fresh
 * one is taken where values left from an earlier read would blur the result. The last tests go
 * through the multi-bank reader and the writers as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "math/tests/file_kinds.hpp"
#include "math/text_files.hpp"
#include "patterns/diffraction_patterns.hpp"
#include "pattern_test_support.hpp"

using namespace LTCX_Diffraction_Patterns;
using Pattern_Test::Message;
using Pattern_Test::Write_File;

namespace {
// One line of n intensities of 16, a square whose root 4 is exact in float, so sigma can be
// compared with EXPECT_EQ. The caller's header must ask for the same n.
std::string Counts(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "16 ";
    return s + "\n";
}
}  // namespace

TEST(ReadPattern, FreeFormatHeaderCompletionAndPaths) {
    // The range fixes the point count: (15 - 10) / 0.5 + 1 = 11, hence Counts(11).
    const std::string file = Write_File("free.dat", "10 0.5 15\n" + Counts(11));
    Diffraction_Pattern p;
    Read_Pattern(file, p);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.instrument, "  0  - Free format");
    EXPECT_EQ(p.kind, "unknown");
    EXPECT_EQ(p.x_legend, "2theta(degrees)");
    EXPECT_EQ(p.y_legend, "Intensity (arb. units)");
    EXPECT_TRUE(p.constant_step);
    // A Linux path is split at its last '/'.
    EXPECT_EQ(p.file_name, "free.dat");
    // The path keeps its closing '/', so joining the two parts gives the name back unchanged.
    EXPECT_EQ(p.file_path + p.file_name, file);
    // Last x of 180 stays 2theta, above it is time of flight.
    Read_Pattern(Write_File("a.dat", "170 1 180\n" + Counts(11)), p, "XY");
    EXPECT_EQ(p.scattering_variable, "2theta");
    // (a fresh record: the reader keeps the caller's legends)
    p = Diffraction_Pattern{};
    Read_Pattern(Write_File("b.dat", "190.5 1 200.5\n" + Counts(11)), p);
    EXPECT_EQ(p.scattering_variable, "TOF");
    EXPECT_EQ(p.x_legend, "TOF(micro-seconds)");
}

TEST(ReadPattern, SquareRootOnlyOfVariances) {
    const std::string file = Write_File("sq.dat", "10 0.5 15\n" + Counts(11));
    Diffraction_Pattern p;
    Read_Pattern(file, p, {}, nullptr, true);
    EXPECT_EQ(p.sigma[0], 4.0f);
    EXPECT_FALSE(p.sigma_is_variance);
    // Reading into the same record without the flag gives 16 again: sigma is filled anew from the
    // file, not carried over from the rooted 4.
    Read_Pattern(file, p);
    EXPECT_EQ(p.sigma[0], 16.0f);
    // The variance of a negative intensity is its magnitude: |-9| = 9, root 3. With the ten counts
    // after it the line still holds 11 values.
    Read_Pattern(Write_File("neg.dat", "10 0.5 15\n-9 " + Counts(10)), p, {}, nullptr, true);
    EXPECT_EQ(p.sigma[0], 3.0f);
}

TEST(ReadPattern, ExtensionComesFromTheFileNameOnly) {
    // A folder with a point in its name gives no extension to a file without one.
    std::filesystem::create_directories(Pattern_Test::Scratch("run.csv"));
    // The content is valid as the start of a CSV scan, so the refusal can come only from the
    // missing extension.
    const std::string file = Write_File("run.csv/scan", "[Scan points]\nAngle,Counts\n");
    Diffraction_Pattern p;
    Read_Pattern(file, p, "PANALYTICAL");
    // No reader chosen: refused, never a pattern of no points.
    EXPECT_EQ(Message(), " Error in Intensity file, no PANalytical format has the extension of " + file +
                             " (.csv, .udf, .jcp or .xrdml)");
    EXPECT_EQ(p.file_name, "scan");
    EXPECT_TRUE(p.x.empty());
    // The extension is matched whatever its case, here .CSV.
    Read_Pattern(Write_File("run.csv/scan.CSV", "No. of points,1\n[Scan points]\nAngle,Counts\n10,5\n"), p,
                 "PANALYTICAL");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.y[0], 5.0f);
}

TEST(ReadPattern, XYSigmaModeAndPanalyticalWithAnotherExtension) {
    Diffraction_Pattern p;
    // The mode is matched whatever its case, while instrument keeps the caller's spelling. The
    // last x of 200 lies above 180, which makes the variable TOF.
    Read_Pattern(Write_File("p.xy", "t\n10 5 1\n200 6 1\n"), p, "xysigma");
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.instrument, " 10  - xysigma");
    EXPECT_EQ(p.scattering_variable, "TOF");
    // A fresh record shows that the refused read itself sets instrument and kind before it fails,
    // leaving x empty.
    Diffraction_Pattern q;
    const std::string txt = Write_File("p.txt", "anything\n");
    Read_Pattern(txt, q, "PANALYTICAL");
    EXPECT_NE(Message().find("no PANalytical format has the extension of " + txt), std::string::npos) << Message();
    EXPECT_EQ(q.instrument, " 13  - PANALYTICAL");
    EXPECT_EQ(q.kind, "xrays_cw");
    EXPECT_TRUE(q.x.empty());
}

TEST(ReadPattern, GrFilesByTheirExtension) {
    Diffraction_Pattern p;
    std::string header;
    // The .gr extension outranks the mode passed: XYSIGMA leaves no trace in instrument.
    Read_Pattern(Write_File("ni.gr", "# title= Ni\n#L r(A) G(r)\n1.0 5 0 0.1\n1.2 6 0 0.1\n"), p, "XYSIGMA", &header);
    ASSERT_FALSE(ERR_Patterns) << Message();
    EXPECT_EQ(p.scattering_variable, "Distance");
    EXPECT_TRUE(p.kind.empty());
    EXPECT_TRUE(p.instrument.empty());
    // Each header line ends in a null character, so the length must be given: 11 + 1 + 12 + 1 =
    // 25. Without it the string would stop after "Ni".
    EXPECT_EQ(header, std::string("# title= Ni\0#L r(A) G(r)\0", 25));
}

TEST(ReadPattern, MissingFileChangesNothing) {
    Diffraction_Pattern p;
    Read_Pattern("/no/such/file.dat", p);
    EXPECT_EQ(Message(), " The file /no/such/file.dat doesn't exist");
    // Unlike a refused extension, a missing file leaves even instrument and file_name untouched.
    EXPECT_EQ(p, Diffraction_Pattern{});
}

// A file that is no text (a folder, which opened as a stream of a size no
// memory holds, a device, UTF-16, a hole after the counts) is refused as
// what it is, through every reader and the multi-bank one.
TEST(ReadPattern, FilesThatAreNoTextAreNamedAsWhatTheyAre) {
    const std::string text = "10 1 20\n" + Counts(11);
    for (const LTCX_Testing::File_Kind_Row& row : LTCX_Testing::File_Kinds()) {
        if (row.kind == LTCX_Testing::File_Kind::Empty) continue;  // each reader's own
        if (row.kind == LTCX_Testing::File_Kind::Sparse && !LTCX_Testing::Holes_Kept(Pattern_Test::Scratch("")))
            continue;
        // Every kind is planted at this one path, so it has to be removed at the end of each pass;
        // remove_all also copes with a folder.
        const std::string file = Pattern_Test::Scratch("kind.dat").string();
        LTCX_Testing::Plant_File_Kind(file, row.kind, text);
        for (const char* mode : {"", "XY", "XYSIGMA", "PANALYTICAL"}) {
            Diffraction_Pattern p;
            // The empty entry stands for a call without a mode.
            Read_Pattern(file, p, *mode ? std::optional<std::string_view>(mode) : std::nullopt);
            EXPECT_EQ(Message(), " The file " + file + " " + LTCX_Text_Files::Not_Text(file)) << row.name << mode;
            EXPECT_NE(Message().find(row.said), std::string::npos) << row.name << mode;
            EXPECT_EQ(p, Diffraction_Pattern{}) << row.name << mode;
        }
        std::vector<Diffraction_Pattern> banks(2);
        int n = 0;
        Read_Multiple_Patterns(file, banks, n, "ISIS");
        EXPECT_NE(Message().find(row.said), std::string::npos) << row.name;
        std::filesystem::remove_all(file);
    }
}

TEST(ReadPattern, WritersFilesReadBackWithTheirStep) {
    Diffraction_Pattern p;
    Allocate_Diffraction_Pattern(p, 15);
    p.title = "round trip";
    p.kind = "neutrons_cw";
    p.scattering_variable = "2theta";
    p.constant_step = true;
    p.step = 0.05f;
    // Variance equals intensity here, which is also what a reader assigns when the file holds no
    // deviations, so one comparison serves all three formats.
    for (int i = 0; i < 15; ++i) p.x[i] = 20 + 0.05f * float(i), p.y[i] = float(300 + 7 * i), p.sigma[i] = p.y[i];
    struct Case { const char* file; const char* mode; };
    for (auto c : {Case{"rt.dat", "DEFAULT"}, Case{"rt.xys", "XYSIGMA"}, Case{"rt.tz5", "TZ5"}}) {
        const std::string file = Pattern_Test::Scratch(c.file).string();
        if (std::string(c.mode) == "DEFAULT") Write_Pattern_FreeFormat(file, p);
        else if (std::string(c.mode) == "XYSIGMA") Write_Pattern_XYSigma(file, p);
        else Write_Pattern_INSTRM5(file, p, {}, {}, {}, true);
        ASSERT_FALSE(ERR_Patterns) << Message();
        Diffraction_Pattern q;
        Read_Pattern(file, q, c.mode);
        ASSERT_FALSE(ERR_Patterns) << c.file << ": " << Message();
        // Stops the test before the loop indexes points that were not read.
        ASSERT_EQ(q.npts, 15) << c.file;
        EXPECT_TRUE(q.constant_step) << c.file;
        // Roots are compared because rounding acts on the deviation: 0.005 on 17.32 would already
        // be about 0.17 in the variance of 300.
        for (int i = 0; i < 15; ++i) {
            EXPECT_NEAR(q.x[i], p.x[i], 1e-5) << c.file << " " << i;
            EXPECT_EQ(q.y[i], p.y[i]) << c.file << " " << i;
            // Deviations to the printed digits (two decimals in the monitor format).
            EXPECT_NEAR(std::sqrt(q.sigma[i]), std::sqrt(p.sigma[i]), 0.0051) << c.file << " " << i;
        }
    }
}
