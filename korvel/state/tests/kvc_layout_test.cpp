// What the description of the control file's lines implies for every row:
// a name of its own on its line, a comment head that puts each name over
// its field, and the line on kv2k's page.
#include "state/kvc_layout.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "math/tests/page_block.hpp"
#include "state/pattern_flags.hpp"
#include "state/run_scalars.hpp"

namespace Korvel {
namespace {

constexpr Kvc_Line Lines[] = {Kvc_Line::Single, Kvc_Line::Multi_Job, Kvc_Line::Multi_Pattern};

TEST(KvcLayout, EveryRowHasANameOfItsOwnAndOnePlace) {
    for (Kvc_Block block : Kvc_Blocks) {
        std::set<std::string_view> names;
        for (const Kvc_Field& f : Kvc_Fields(block)) {
            EXPECT_TRUE(names.insert(f.name).second) << f.name;
            EXPECT_EQ(Kvc_Field_Named(block, f.name), &f);
            EXPECT_FALSE(f.meaning.empty()) << f.name;
            // A name wider than its field would run into the next head.
            EXPECT_LE(int(f.name.size()), f.width + f.blanks_after) << f.name;
            EXPECT_TRUE(On_Line(f, Kvc_Line::Single) || f.multi_only) << f.name;
            EXPECT_NE(On_Line(f, Kvc_Line::Multi_Job), On_Line(f, Kvc_Line::Multi_Pattern)) << f.name;
        }
    }
    EXPECT_EQ(Kvc_Field_Named(Kvc_Block::Job_Line, "Ipr"), nullptr);
}

// The head of a line has each name ending in its field's last column (the
// first one column further where it would take the '!'), so the value
// written under it stands under the name.
TEST(KvcLayout, HeadsPutEachNameOverItsField) {
    for (Kvc_Block block : Kvc_Blocks)
        for (Kvc_Line line : Lines) {
            const std::string head = Kvc_Head(block, line);
            std::size_t end = 0;
            bool first = true;
            for (const Kvc_Field& f : Kvc_Fields(block)) {
                if (!On_Line(f, line)) continue;
                end += std::size_t(f.width);
                const std::size_t last = first && end == f.name.size() ? end : end - 1;
                ASSERT_GE(last + 1, f.name.size()) << f.name;
                EXPECT_EQ(head.substr(last + 1 - f.name.size(), f.name.size()), f.name) << head;
                end += std::size_t(f.blanks_after);
                first = false;
            }
            if (!head.empty()) {
                EXPECT_EQ(head[0], '!');
            }
        }
    // The heads of the files kv2k writes.
    EXPECT_EQ(Kvc_Head(Kvc_Block::Job_Line, Kvc_Line::Multi_Job), "!Nph Dum Ias Nre Cry Opt Aut");
    EXPECT_EQ(Kvc_Head(Kvc_Block::Cycle_Line, Kvc_Line::Single), "!NCY  Eps  R_at  R_an  R_pr  R_gl");
}

// A field held with its sign apart is written as their product.
TEST(KvcLayout, HeldValuesAreThoseWritten) {
    Run_Scalars job;
    Pattern_Entry p;
    p.Nba = 6, p.Nba_Sign = -1, job.Eps = 0.25f, job.Nph = 3, p.Ste = 4;
    EXPECT_EQ(Kvc_Field_Named(Kvc_Block::Job_Line, "Nba")->Held(job, p), -6.0);
    EXPECT_EQ(Kvc_Field_Named(Kvc_Block::Job_Line, "Nph")->Held(job, p), 3.0);
    EXPECT_EQ(Kvc_Field_Named(Kvc_Block::Job_Line, "Ste")->Held(job, p), 4.0);
    EXPECT_EQ(Kvc_Field_Named(Kvc_Block::Cycle_Line, "Eps")->Held(job, p), 0.25);
}

// kv2k's page lists the rows, a line each.
TEST(KvcLayout, PageListsEveryField) {
    std::string block = "| line | field | held | meaning |\n| --- | --- | --- | --- |\n";
    for (Kvc_Block b : Kvc_Blocks)
        for (const Kvc_Field& f : Kvc_Fields(b)) {
            const char* line = b == Kvc_Block::Job_Line ? "job line" : b == Kvc_Block::Output_Flags ? "output flags" : "cycle line";
            const std::string held = !f.Per_Pattern() ? "per job"
                                     : f.multi_only   ? "per pattern, multi-pattern layout only"
                                                      : "per pattern";
            block += "| " + std::string(line) + " | `" + std::string(f.name) + "` | " + held + " | " +
                     std::string(f.meaning) + " |\n";
        }
    LTCX_Testing::Expect_Page_Block(
        std::filesystem::path(KORVEL_SOURCE_ROOT) / "docs" / "programs" / "kv2k.md", "control file fields", block);
}

}  // namespace
}  // namespace Korvel
