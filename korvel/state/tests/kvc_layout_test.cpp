// What the description of the control file's lines implies for every row:
// a name of its own on its line, one place of its type (the same for every
// row of that name), a comment head that puts each name over its field, and
// the line on kv2k's page.
#include "state/kvc_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "math/tests/page_block.hpp"
#include "state/job_state.hpp"
#include "state/pattern_flags.hpp"
#include "state/phase_flags.hpp"
#include "state/run_scalars.hpp"

namespace Korvel {
namespace {

constexpr Kvc_Line Lines[] = {Kvc_Line::Single, Kvc_Line::Multi_Job, Kvc_Line::Multi_Pattern};

// The job's blocks, whose head is made from the names of their fields.
bool Named_Head(Kvc_Block block) {
    const Kvc_Block_Description& d = Kvc_Block_Of(block);
    return d.head.text.empty() && d.single_head.text.empty();
}

const void* Address(Kvc_Value_Place v, const std::string* word) {
    return v.integer ? static_cast<const void*>(v.integer) : v.real ? static_cast<const void*>(v.real) : word;
}

TEST(KvcLayout, EveryRowHasANameOfItsOwnAndOnePlaceOfItsType) {
    Job_State job;
    // Rows of one name and holder in several blocks (Bkpos on either
    // instrument line) are one field: the comparison and the page name it
    // once.
    struct Row_Of {
        const void* place;
        std::string_view meaning;
    };
    std::map<std::pair<Kvc_Holder, std::string_view>, Row_Of> places;
    for (Kvc_Block block : Kvc_Blocks) {
        std::set<std::string_view> names;
        EXPECT_FALSE(Kvc_Block_Of(block).line.empty());
        for (const Kvc_Field& f : Kvc_Fields(block)) {
            EXPECT_TRUE(names.insert(f.name).second) << f.name;
            EXPECT_EQ(Kvc_Field_Named(block, f.name), &f);
            EXPECT_FALSE(f.meaning.empty()) << f.name;
            const Kvc_Value_Place v = Kvc_Place(job, f, 1, 1);
            EXPECT_EQ(v.integer != nullptr, f.type == Kvc_Type::Integer) << f.name;
            EXPECT_EQ(v.real != nullptr, f.type == Kvc_Type::Real) << f.name;
            const std::string* word = Kvc_Word_Place(job, f, 1, 1);
            EXPECT_EQ(word != nullptr, f.type == Kvc_Type::Text) << f.name;
            EXPECT_EQ(f.flag_place != nullptr, f.type == Kvc_Type::Flag) << f.name;
            // A text is no number: it has a word as written and no code.
            EXPECT_EQ(f.type == Kvc_Type::Text, f.held_word != nullptr && f.held == nullptr) << f.name;
            EXPECT_FALSE(f.type == Kvc_Type::Text && f.Coded()) << f.name;
            EXPECT_EQ(v.bound, f.bound) << f.name;
            if (f.Coded()) {
                EXPECT_NE(f.code_place(Kvc_Records_In(job, 1, 1)).real, nullptr) << f.name;
                EXPECT_GT(f.code_width, 0) << f.name;
            }
            const auto [at, added] = places.try_emplace({f.holder, f.name}, Row_Of{Address(v, word), f.meaning});
            EXPECT_TRUE(added || at->second.place == Address(v, word)) << f.name << " names two places";
            EXPECT_TRUE(added || at->second.meaning == f.meaning) << f.name << " means two things";
            if (!Named_Head(block)) continue;
            // A name wider than its field would run into the next head.
            EXPECT_LE(int(f.name.size()), f.width + f.blanks_after) << f.name;
            EXPECT_TRUE(On_Line(f, Kvc_Line::Single) || f.multi_only) << f.name;
            EXPECT_NE(On_Line(f, Kvc_Line::Multi_Job), On_Line(f, Kvc_Line::Multi_Pattern)) << f.name;
        }
    }
    EXPECT_EQ(Kvc_Field_Named(Kvc_Block::Job_Line, "Ipr"), nullptr);
}

// The head of a line made from its names has each name ending in its
// field's last column (the first one column further where it would take
// the '!'), so the value written under it stands under the name.
TEST(KvcLayout, HeadsPutEachNameOverItsField) {
    for (Kvc_Block block : Kvc_Blocks) {
        if (!Named_Head(block)) continue;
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
    }
    // The heads of the files kv2k writes; a given head takes the pattern's number.
    EXPECT_EQ(Kvc_Head(Kvc_Block::Job_Line, Kvc_Line::Multi_Job), "!Nph Dum Ias Nre Cry Opt Aut");
    EXPECT_EQ(Kvc_Head(Kvc_Block::Cycle_Line, Kvc_Line::Single), "!NCY  Eps  R_at  R_an  R_pr  R_gl");
    EXPECT_EQ(Kvc_Head(Kvc_Block::Tof_Line, Kvc_Line::Whole, 12), "!  Bkpos        Wdt    Iabscor for Pattern# 12");
    EXPECT_EQ(Kvc_Head(Kvc_Block::Range_Tof, Kvc_Line::Single), "    TOF-min      <Step>       TOF-max ");
    EXPECT_EQ(Kvc_Head(Kvc_Block::Range_Tof, Kvc_Line::Whole, 3), "!    TOF-min      <Step>       TOF-max  -> Patt#: 3");
}

// A field held with its sign apart is written with it: Nba times its sign,
// a ratio and a muR negative where their marks say so, the propagation
// vectors given negative as minus half of those held.
TEST(KvcLayout, HeldValuesAreThoseWritten) {
    Run_Scalars job;
    Pattern_Entry p;
    Phase_Entry ph;
    p.Nba = 6, p.Nba_Sign = -1, job.Eps = 0.25f, job.Nph = 3, p.Ste = 4;
    p.Ratio = 0.5f, p.Ratio_Sign = 1, p.muR = 0.3f, p.Iabscor = 4;
    ph.Nvk = 4, ph.Nvk_Sign = "Y";
    Kvc_Held r;
    r.job = &job, r.pattern = &p, r.phase = &ph;
    const auto held = [&](Kvc_Block b, std::string_view name) { return Kvc_Field_Named(b, name)->Held(r); };
    EXPECT_EQ(held(Kvc_Block::Job_Line, "Nba"), -6.0);
    EXPECT_EQ(held(Kvc_Block::Job_Line, "Nph"), 3.0);
    EXPECT_EQ(held(Kvc_Block::Job_Line, "Ste"), 4.0);
    EXPECT_EQ(held(Kvc_Block::Cycle_Line, "Eps"), 0.25);
    EXPECT_EQ(held(Kvc_Block::Wavelength_Line, "Ratio"), -0.5);
    EXPECT_EQ(held(Kvc_Block::Wavelength_Line, "muR"), double(-0.3f));
    EXPECT_EQ(held(Kvc_Block::Phase_Line, "Nvk"), -2.0);
    p.Ratio_Sign = 0, p.Iabscor = 2, ph.Nvk_Sign = "N";
    EXPECT_EQ(held(Kvc_Block::Wavelength_Line, "Ratio"), 0.5);
    EXPECT_EQ(held(Kvc_Block::Wavelength_Line, "muR"), double(0.3f));
    EXPECT_EQ(held(Kvc_Block::Phase_Line_Multi, "Nvk"), 4.0);
}

std::string Held_Text(const Kvc_Field& f) {
    std::string held = f.holder == Kvc_Holder::Job             ? "per job"
                       : f.holder == Kvc_Holder::Pattern       ? "per pattern"
                       : f.holder == Kvc_Holder::Pattern_Slot  ? "per pattern, a global parameter"
                       : f.holder == Kvc_Holder::Phase         ? "per phase"
                       : f.holder == Kvc_Holder::Search        ? "per job, its search"
                       : f.holder == Kvc_Holder::Sxtal         ? "per job, its single-crystal calculation"
                       : f.holder == Kvc_Holder::Phase_Slot    ? "per phase and pattern, a profile parameter"
                                                               : "per phase and pattern";
    if (f.Coded()) held += ", with its code";
    if (f.multi_only) held += ", multi-pattern layout only";
    return held;
}

// kv2k's page lists the fields, a line each, with the lines they stand on.
TEST(KvcLayout, PageListsEveryField) {
    struct Listed {
        const Kvc_Field* field;
        std::string lines;
    };
    std::vector<Listed> listed;
    for (Kvc_Block b : Kvc_Blocks)
        for (const Kvc_Field& f : Kvc_Fields(b)) {
            const std::string line(Kvc_Block_Of(b).line);
            auto at = std::find_if(listed.begin(), listed.end(), [&](const Listed& l) {
                return l.field->holder == f.holder && l.field->name == f.name;
            });
            if (at == listed.end()) listed.push_back({&f, line});
            else if (at->lines.find(line) == std::string::npos) at->lines += ", " + line;
        }
    std::string block = "| lines | field | held | meaning |\n| --- | --- | --- | --- |\n";
    for (const Listed& l : listed)
        block += "| " + l.lines + " | `" + std::string(l.field->name) + "` | " + Held_Text(*l.field) + " | " +
                 std::string(l.field->meaning) + " |\n";
    LTCX_Testing::Expect_Page_Block(
        std::filesystem::path(KORVEL_SOURCE_ROOT) / "docs" / "programs" / "kv2k.md", "control file fields", block);
}

}  // namespace
}  // namespace Korvel
