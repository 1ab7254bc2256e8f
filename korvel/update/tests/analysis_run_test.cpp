// The analysis blocks of the bundled two-pattern example (a copy with Ana
// set): the same bytes in two runs and in a run after another job, their
// rows in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <omp.h>

#include "console/kv2k_main.hpp"
#include "state/console_hooks.hpp"
#include "state/job_state.hpp"
#include "state/run_state.hpp"
#include "state/tests/temp_folder.hpp"

namespace Korvel {
namespace {

namespace fs = std::filesystem;
using Testing::Read_File;
using Testing::Write_File;

fs::path Examples() { return Testing::Examples_Folder(); }

// kv2k on a job with its input closed; the console text.
std::string Run_Kv2k(const std::string& code) {
    auto job = std::make_unique<Job_State>();
    std::ostringstream console;
    std::istringstream closed_input;
    job->run.hooks = std::make_unique<Console_Hooks>(console, closed_input);
    const int rc = KV2K_MAIN(*job, std::vector<std::string>{code}, console, Kv2k_Options{"LIN", true});
    EXPECT_EQ(rc, 0) << console.str();
    return console.str();
}

// The analysis blocks of a summary file: from the rule above each heading
// to the last line of its verdict.
std::vector<std::string> Blocks(const std::string& sum) {
    const std::string rule = "\n\n       ----------------------------------------------------\n";
    const std::string head = "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # ";
    std::vector<std::string> out;
    for (std::size_t at = sum.find(rule + head); at != std::string::npos; at = sum.find(rule + head, at + 1)) {
        const std::size_t last = sum.find("  -> The number of correlated parameters is :", at);
        if (last == std::string::npos) break;
        // The verdict lines follow, each starting with a blank.
        std::size_t end = sum.find('\n', last) + 1;
        while (end < sum.size() && (sum[end] == ' ' || sum[end] == '\n')) {
            const std::size_t nl = sum.find('\n', end);
            if (nl == std::string::npos) break;
            const std::string line = sum.substr(end, nl - end);
            if (!line.empty() && line.rfind(" => ", 0) != 0 && line.rfind("  ", 0) != 0) break;
            end = nl + 1;
        }
        out.push_back(sum.substr(at, end - at));
    }
    return out;
}

TEST(Analysis_Run, BundledJobGivesTheSameBlocks) {
    Testing::Temp_Folder folder{"analysis_run"};
    const int threads = omp_get_max_threads();
    omp_set_num_threads(2);
    for (const auto& e : fs::directory_iterator(Examples()))
        if (e.is_regular_file()) fs::copy_file(e.path(), e.path().filename());
    std::string kvc = Read_File("corundum_both.kvc");
    for (const char* patt : {"!-> Patt#: 1", "!-> Patt#: 2"}) {
        const std::string flags = "   0   0   1   0   0   0   3  10   0   0   0  " + std::string(patt);
        const std::size_t at = kvc.find(flags);
        ASSERT_NE(at, std::string::npos);
        kvc.replace(at, flags.size(), "   0   0   1   0   0   0   3  10   0   0   1  " + std::string(patt));
    }
    Write_File("corundum_both.kvc", kvc);
    const std::string console = Run_Kv2k("corundum_both");
    // The whole road is built: a run that reaches a pending step is a regression.
    if (console.find(" => Not yet built: ") != std::string::npos) {
        omp_set_num_threads(threads);
        FAIL() << console.substr(console.find(" => Not yet built: "));
    }
    const std::vector<std::string> first = Blocks(Read_File("corundum_both.sum"));
    ASSERT_EQ(first.size(), 2u) << Read_File("corundum_both.sum");
    // The rows of a block in their order.
    for (const std::string& b : first) {
        std::size_t at = 0;
        for (const char* row : {" => GLOBAL INDICATORS:", "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => ",
                                " => Sum(Yiobs-Yical): ", "  Expected Rp (background uncorrected): ",
                                "  Reduced Chi-square : ", " => Total number of \"independent\" reflections: ",
                                " =>             Number of global  refined parameters: ",
                                " => PHASE DEPENDENT INDICATORS:", "       1  ",
                                " => ANALYSIS OF STANDARD DEVIATIONS", " -> SCOR = ",
                                "    SCOR(expected Si) = ", " => ANALYSIS OF CORRELATED PARAMETERS "}) {
            const std::size_t f = b.find(row, at);
            ASSERT_NE(f, std::string::npos) << row << "\n" << b;
            at = f;
        }
        EXPECT_EQ(b.find("nan"), std::string::npos) << b;
        EXPECT_EQ(b.find("***"), std::string::npos) << b;
    }
    // The second run starts from the same control file (the first wrote the refined one back).
    Write_File("corundum_both.kvc", kvc);
    Run_Kv2k("corundum_both");
    EXPECT_EQ(Blocks(Read_File("corundum_both.sum")), first);
    // After another job of the same process.
    Run_Kv2k("corundum_xray");
    Write_File("corundum_both.kvc", kvc);
    Run_Kv2k("corundum_both");
    EXPECT_EQ(Blocks(Read_File("corundum_both.sum")), first);
    omp_set_num_threads(threads);
}

}  // namespace
}  // namespace Korvel
