// What a save asks before it writes over a file: a read-only one refused
// with another name offered, one changed on disk since it was read written
// over only on the user's word.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "math/tests/process_scratch.hpp"
#include "ui/recording_kit.hpp"
#include "ui/saves.hpp"

namespace LTCX_UI {
namespace {

namespace fs = std::filesystem;

TEST(Saves, AReadOnlyOrChangedFileIsAskedAboutFirst) {
    const fs::path dir = LTCX_Testing::Scratch_Path("ui_saves");
    fs::create_directories(dir);
    const fs::path file = dir / "twin.red";
    struct Case {
        const char* what;
        fs::perms mode;
        bool changed, gone;
        Answer answer;
        Save_Road road;
        const char* box;  // what the box says; none: no box
    };
    using P = fs::perms;
    const P rw = P::owner_read | P::owner_write, ro = P::owner_read | P::group_read | P::others_read;
    for (const Case& c : {Case{"as read", rw, false, false, Answer::No, Save_Road::Write, ""},
                          Case{"read-only, another name", ro, false, false, Answer::Yes, Save_Road::Save_As, "is read-only"},
                          Case{"read-only, no", ro, false, false, Answer::No, Save_Road::Cancel, "is read-only"},
                          Case{"changed, written over", rw, true, false, Answer::Yes, Save_Road::Write,
                               "has been changed on disk"},
                          Case{"changed, kept", rw, true, false, Answer::No, Save_Road::Cancel, "has been changed on disk"},
                          Case{"gone since", rw, false, true, Answer::No, Save_Road::Write, ""}}) {
        SCOPED_TRACE(c.what);
        { std::ofstream(file) << "TITLE t\n"; }
        fs::permissions(file, rw);
        const File_Stamp read = Stamp_Of(file);
        ASSERT_TRUE(read.exists);
        if (c.changed) std::ofstream(file, std::ios::app) << "WAVE 0.71\n";  // a second window's save
        if (c.gone) fs::remove(file);
        if (!c.gone) fs::permissions(file, c.mode);
        Recording_Kit kit;
        kit.box_answers = {c.answer};
        EXPECT_EQ(Before_Writing_Over(kit, file, read, "GQuillane"), c.road);
        const auto boxes = kit.Calls_Named("Show_Message_Box");
        EXPECT_EQ(boxes.size(), *c.box ? 1u : 0u);
        if (!boxes.empty()) EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
        if (!c.gone) fs::permissions(file, rw);
    }
    // A file given no stamp (Save As on another file) is asked about only
    // when read-only.
    { std::ofstream(file) << "other\n"; }
    Recording_Kit kit;
    EXPECT_EQ(Before_Writing_Over(kit, file, std::nullopt, "GQuillane"), Save_Road::Write);
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace LTCX_UI
