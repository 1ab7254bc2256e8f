// Which file of the job each program is started on.
#include <gtest/gtest.h>

#include "tkr/tests/tkr_fixture.hpp"

using namespace tkr_test;
using Argv = std::vector<std::string>;

TEST(Variants, FirstExistingNameWins) {
    struct Case {
        std::string code;
        std::vector<std::string> files;
        int which;  // 0 Spectrel-2006, 1 Spectrel, 2 VESTA, 3 Vistaro
        bool on_request;
        Argv expected;  // empty: nothing started
    };
    const std::vector<Case> cases = {
        {"job", {"job.dat"}, 0, false, {"spectrel-2006", "job.dat"}},
        {"job", {"job.dat"}, 1, false, {"spectrel", "job.dat"}},
        {"job", {"job_NP01.prf"}, 0, false, {"spectrel-2006", "job_NP01.prf"}},
        {"job", {"job_NP01.prf"}, 1, false, {}},
        {"job", {"job_NP01.prf"}, 1, true, {"spectrel"}},
        {"abc_new", {"abc.prf"}, 0, false, {"spectrel-2006", "abc.prf"}},
        {"abc_new", {"abc.prf"}, 1, false, {}},
        // A "_new" code whose base has a .vesta file but no CIF: only an
        // existing name is passed.
        {"abc_new", {"abc.vesta"}, 2, false, {}},
        {"abc_new", {"abc.vesta"}, 2, true, {"/v/VESTA"}},
        {"abc_new", {"abc.vesta", "abc_new.vesta"}, 2, false, {"/v/VESTA", "abc_new.vesta"}},
        {"abc_new", {"abc.vesta", "abc.cif"}, 2, false, {"/v/VESTA", "abc.vesta"}},
        {"job", {"job.vesta", "job.cif"}, 2, false, {"/v/VESTA", "job.vesta"}},
        {"job", {"job2.mcif"}, 2, false, {"/v/VESTA", "job2.mcif"}},
        {"job", {"job.lcf", "job1.kvw"}, 3, false, {"vistaro", "job1.kvw"}},
        {"job", {}, 3, false, {}},
    };
    for (const Case& c : cases) {
        Toolbar_Fixture f("variants");
        f.Init();
        f.st.vesta_program = "/v/VESTA";
        f.st.code_file = c.code;
        for (const std::string& n : c.files) f.Touch(n);
        if (c.which == 0) TKR::Start_Spectrel2006(f.kit, f.st, c.on_request);
        if (c.which == 1) TKR::Start_Spectrel(f.kit, f.st, c.on_request);
        if (c.which == 2) TKR::Start_Vesta(f.kit, f.st, c.on_request);
        if (c.which == 3) TKR::Start_Vistaro(f.kit, f.st, c.on_request);
        if (c.expected.empty()) {
            EXPECT_TRUE(f.starts.empty()) << c.code << " " << c.which;
        } else {
            ASSERT_EQ(f.starts.size(), 1u) << c.code << " " << c.which;
            EXPECT_EQ(f.starts[0], c.expected) << c.code << " " << c.which;
        }
        // Only the Spectrel starters on request say that nothing was found.
        EXPECT_EQ(f.Boxes().size(), c.on_request && c.which == 1 ? 1u : 0u) << c.code;
    }
}
