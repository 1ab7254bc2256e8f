// kv2k on copies of the bundled corundum job with one number of one line
// replaced by a word that is no number its files write (hexadecimal, inf,
// nan, digit separators, other scripts' digits, a lone sign or point, a
// decimal comma, ...): every reader of the job refuses it at its file and
// line, never takes a value from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <omp.h>

#include "console/tests/examples.hpp"
#include "console/tests/run_kv2k.hpp"
#include "math/tests/damaged_number_words.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Contains;
using Testing::Read_File;
using Testing::Write_File;

// A number of a line of the job's files: the text around it, the number
// itself, and the place the refusal must name.
struct Number_Place {
    const char* name;
    const char* file;
    const char* before;  // the line up to the number
    const char* number;
    const char* after;   // the rest of the line
    const char* place;
};

const Number_Place Places[] = {
    // The plot range, read in free format.
    {"plot range", "corundum_xray.kvc", "      ", "10.000", "     120.000       1", "corundum_xray.kvc, line 51"},
    // The wavelength line and an atom's line, read by the line reader.
    {"wavelength ratio", "corundum_xray.kvc", " 1.540560 1.544390  ", "0.50000",
     "   60.000  8.0000  0.7998  0.0000    0.00    0.0000  0.0000", "corundum_xray.kvc, line 10"},
    {"atom coordinate", "corundum_xray.kvc", "Al     AL       ", "0.00000",
     "  0.00000  0.35000  0.50000   0.33333   0   0   0    0", "corundum_xray.kvc, line 33"},
    // A count of the data file.
    {"data count", "corundum_xray.dat", "    10.040        ", "227.0", "     15.067", "corundum_xray.dat, line 9"},
};

class Number_Words : public ::testing::Test {
protected:
    Testing::Temp_Folder folder{"number_words"};
    int threads = omp_get_max_threads();
    void SetUp() override { omp_set_num_threads(2); }
    void TearDown() override { omp_set_num_threads(threads); }
};

TEST_F(Number_Words, RefusedAtTheirFileAndLineByEveryReader) {
    for (const auto& e : fs::directory_iterator(Testing::Examples()))
        if (e.path().filename().string().rfind("corundum_xray", 0) == 0)
            fs::copy_file(e.path(), e.path().filename(), fs::copy_options::overwrite_existing);
    const std::string kvc = Read_File("corundum_xray.kvc"), dat = Read_File("corundum_xray.dat");
    for (const Number_Place& p : Places) {
        const std::string original = p.file == std::string("corundum_xray.kvc") ? kvc : dat;
        const std::string line = std::string(p.before) + p.number + p.after + "\n";
        ASSERT_NE(original.find(line), std::string::npos) << p.name;
        for (const auto& w : LTCX_Testing::Damaged_Number_Words) {
            SCOPED_TRACE(std::string(p.name) + ", " + w.name);
            std::string text = original;
            text.replace(text.find(line), line.size(), std::string(p.before) + std::string(w.word) + p.after + "\n");
            Write_File(p.file, text);
            const Testing::Run_Result r = Testing::Run_Kv2k("corundum_xray");
            EXPECT_EQ(r.exit, 1) << r.console;
            EXPECT_TRUE(Contains(r.console, p.place)) << r.console;
            EXPECT_FALSE(Contains(r.console, "Convergence reached")) << r.console;
        }
        Write_File(p.file, original);
    }
}

}  // namespace
}  // namespace Korvel
