// What a save asks before it writes over a file: a read-only one refused
// with another name offered, one changed on disk since it was read written
// over only on the user's word.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "math/files.hpp"
#include "math/tests/process_scratch.hpp"
#include "math/tests/two_users.hpp"
#include "ui/tests/save_plants.hpp"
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
        if (!boxes.empty()) { EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0]; }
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

// A job a run is refining (its lock held, as kv2k holds it): the save says
// so and asks, the easy answer keeping the file for the run; once the run
// has ended (the lock released, or left by a run killed) nothing is asked.
TEST(Saves, AJobARunHoldsIsAskedAboutFirst) {
    const fs::path dir = LTCX_Testing::Scratch_Path("ui_saves_held");
    fs::create_directories(dir);
    const fs::path job = dir / "corundum.kvc";
    { std::ofstream(job) << "COMM corundum\n"; }
    for (const Answer a : {Answer::No, Answer::Yes}) {
        const LTCX_Files::Job_Lock run(job);
        ASSERT_TRUE(run.Held()) << run.Error();
        Recording_Kit kit;
        kit.box_answers = {a};
        EXPECT_EQ(Before_Writing_Over(kit, job, Stamp_Of(job), "Tabrell"),
                  a == Answer::Yes ? Save_Road::Write : Save_Road::Cancel);
        const auto boxes = kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("The job " + job.string() + " is being refined"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find("default 2"), std::string::npos) << boxes[0];
    }
    Recording_Kit kit;
    EXPECT_EQ(Before_Writing_Over(kit, job, Stamp_Of(job), "Tabrell"), Save_Road::Write);
    { std::ofstream(dir / "corundum.kvc.lock") << ""; }  // ---- a killed run's, held by none
    EXPECT_EQ(Before_Writing_Over(kit, job, Stamp_Of(job), "Tabrell"), Save_Road::Write);
    EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    fs::remove_all(dir);
}

// A window save in a folder two users share: at the save's name the second
// user left a link to a private file of its own, a link of its own to the
// first's file, a pipe, a folder, a file of its own that the group may
// write. The first user's save (the editors' road: asked, then written
// through an Output_File) tells the user what stands there and offers
// another name; nothing is written through, nothing read (a pipe opened to
// read would hold the save until the time limit). The user's own file, and
// the user's own link to it, are written as ever. As two real users where
// the test may switch to them (root), else the cases of one user only.
TEST(Saves, ASaveNeverWritesThroughWhatAnotherUserLeftAtItsName) {
    const LTCX_Testing::Shared_Save_Folder shared("ui_saves_shared");
    const fs::path& dir = shared.dir;
    const bool two = shared.two;
    const uid_t first = shared.first, second = shared.second;
    const auto own = [&](const fs::path& p, uid_t user) { shared.Own(p, user); };
    const auto put = [&](const fs::path& p, const char* text, fs::perms mode, uid_t user) { shared.Put(p, text, mode, user); };
    const auto slurp = &LTCX_Testing::Shared_Save_Folder::Slurp;
    using P = fs::perms;
    const P rw = P::owner_read | P::owner_write, group_rw = rw | P::group_read | P::group_write;
    const fs::path secret = dir / "private.kvc", mine = dir / "mine.kvc";
    put(secret, "second's secret\n", rw, second);
    put(mine, "first's own\n", rw, first);
    using Case = LTCX_Testing::Save_Plant;
    const std::vector<Case> cases = {
        {"link_to_private", true, "is a link to another user's file",
         [&](const fs::path& p) { fs::create_symlink(secret, p), own(p, first); }},
        {"others_link", true, "is a link of another user's",
         [&](const fs::path& p) { fs::create_symlink(mine, p), own(p, second); }},
        {"pipe", false, "is a named pipe",
         [&](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0), own(p, second); }},
        {"folder", false, "is a folder", [&](const fs::path& p) { fs::create_directory(p), own(p, second); }},
        {"others_file", true, "is another user's file",
         [&](const fs::path& p) { put(p, "second's job\n", group_rw, second); }},
        {"own_file", false, "", [&](const fs::path& p) { put(p, "first's job\n", rw, first); }},
        {"own_link_to_own", false, "", [&](const fs::path& p) { fs::create_symlink(mine, p), own(p, first); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_two && !two) continue;  // ---- another user's file needs a second real user
        const fs::path at = dir / (std::string(c.name) + ".kvc");
        c.plant(at);
        // The save as the first user (an exit code): 0 written, 1 another
        // name asked for, 2 not written; +10 for each box, +50 when the box
        // does not say what stands there, +100 when the write failed.
        const auto save = [&] {
            Recording_Kit kit;
            kit.box_answers = {Answer::Yes};
            const Save_Road road = Before_Writing_Over(kit, at, std::nullopt, "Tabrell");
            int code = 10 * int(kit.Calls_Named("Show_Message_Box").size());
            if (road == Save_Road::Write) {
                LTCX_Files::Output_File out(at);
                if (out) out.Stream() << "first's save\n";
                if (!out || !out.Commit()) code += 100;
            }
            if (const auto boxes = kit.Calls_Named("Show_Message_Box"); !boxes.empty() && boxes[0].find(c.told) == std::string::npos)
                code += 50;
            return code + (road == Save_Road::Write ? 0 : road == Save_Road::Save_As ? 1 : 2);
        };
        const int code = two ? LTCX_Testing::As_User(first, save) : save();
        EXPECT_EQ(code, *c.told ? 11 : 0);
        // Nothing of the second user's changed, nothing written through.
        EXPECT_EQ(slurp(secret), "second's secret\n");
        EXPECT_EQ(slurp(mine), "first's own\n");
        struct stat st {};
        ASSERT_EQ(::lstat(at.c_str(), &st), 0);
        if (*c.told) {
            if (std::string(c.name) == "pipe") { EXPECT_TRUE(S_ISFIFO(st.st_mode)); }
            if (std::string(c.name) == "folder") { EXPECT_TRUE(S_ISDIR(st.st_mode)); }
            if (std::string(c.name) == "others_file") { EXPECT_EQ(slurp(at), "second's job\n"); }
            if (std::string(c.name).find("link") != std::string::npos) { EXPECT_TRUE(S_ISLNK(st.st_mode)); }
        } else {
            // The save is a file of the first user's own at the name (a link
            // of its own replaced, the file it named kept).
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_uid, first);
            EXPECT_EQ(slurp(at), "first's save\n");
        }
    }
    fs::remove_all(dir);
}

// Save As through the one road: a name refused brings the dialog back
// offering it, the next name is the one written; a refusal answered No, or
// the dialog left, gives no name.
TEST(Saves, ChoosingASaveNameAsksAgainAfterARefusal) {
    const fs::path dir = LTCX_Testing::Scratch_Path("ui_saves_choose");
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "pipe.xy").c_str(), 0666), 0);
    const auto with_xy = [](const std::string& p) { return p + ".xy"; };
    const File_Request request{"Export", "XY|*.xy|", "first", dir.string()};
    {
        Recording_Kit kit;
        kit.save_choices = {{true, (dir / "pipe").string()}, {true, (dir / "plain").string()}};
        kit.box_answers = {Answer::Yes};
        EXPECT_EQ(Choose_Save_Name(kit, request, "Spectrel", with_xy), (dir / "plain.xy").string());
        const auto asked = kit.Calls_Named("Select_Save_File");
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_NE(asked[1].find("pipe.xy"), std::string::npos) << asked[1];  // the refused name offered
        const auto boxes = kit.Calls_Named("Show_Message_Box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("is a named pipe: it is not written."), std::string::npos) << boxes[0];
    }
    for (const Answer a : {Answer::No, Answer::Yes}) {
        Recording_Kit kit;
        kit.save_choices = {{true, (dir / "pipe").string()}};  // then the dialog is left
        kit.box_answers = {a};
        EXPECT_EQ(Choose_Save_Name(kit, request, "Spectrel", with_xy), "");
        EXPECT_EQ(kit.Calls_Named("Select_Save_File").size(), a == Answer::Yes ? 2u : 1u);
    }
    {
        Recording_Kit kit;  // an empty name from `name_of`: nothing asked
        kit.save_choices = {{true, (dir / "pipe").string()}};
        EXPECT_EQ(Choose_Save_Name(kit, request, "Spectrel", [](const std::string&) { return std::string(); }), "");
        EXPECT_TRUE(kit.Calls_Named("Show_Message_Box").empty());
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace LTCX_UI
